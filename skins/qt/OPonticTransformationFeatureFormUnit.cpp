#include "skins/qt/OPonticTransformationFeatureFormUnit.h"

#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/FeatureEditor.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

TUpDown::TUpDown(QWidget* parent, const char* name, TPBNumEdit* associate, int32_t min, int32_t max)
    : QWidget(parent), FAssociate(associate), FMin(min), FMax(max) {
  setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  BtnUp = new QToolButton(this);
  BtnUp->setObjectName(QString::fromLatin1(name) + QStringLiteral("Up"));
  BtnUp->setArrowType(Qt::UpArrow);
  BtnDown = new QToolButton(this);
  BtnDown->setObjectName(QString::fromLatin1(name) + QStringLiteral("Down"));
  BtnDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {BtnUp, BtnDown}) {
    b->setFixedSize(17, 11);
    column->addWidget(b);
  }
  connect(BtnUp, &QToolButton::clicked, this, [this] { Step(1); });
  connect(BtnDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::Step(int32_t delta) {
  if (!FAssociate) return;
  const double current = static_cast<double>(FAssociate->GetValue());
  const double rounded = std::isfinite(current) ? std::nearbyint(current) : 0.0;
  const double next = std::clamp(rounded + delta, static_cast<double>(FMin), static_cast<double>(FMax));
  FAssociate->SetValue(static_cast<long double>(next));
  if (OnStep) OnStep();
}

TOPonticTransformationFeatureForm::TOPonticTransformationFeatureForm(TComponent* owner, QWidget* window)
    : TOTransformationFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Transform Pontic"));
  // Only the turn is the operator's: the pontic stays where the scan put it.
  GroupTrans->hide();
  auto* grid = qobject_cast<QGridLayout*>(GroupRot->layout());
  const struct {
    TPBNumEdit* Edit;
    const char* Name;
    TUpDown** Field;
  } rows[] = {{editRotX, "UpDownRotX", &UpDownRotX},
              {editRotY, "UpDownRotY", &UpDownRotY},
              {editRotZ, "UpDownRotZ", &UpDownRotZ}};
  int row = 0;
  for (const auto& r : rows) {
    r.Edit->SetFormatString("0");
    auto* upDown = new TUpDown(GroupRot, r.Name, r.Edit, -10000, 10000);
    // Each click turns the pontic at once.
    upDown->OnStep = [this] { BtnApplyClick(); };
    if (grid) grid->addWidget(upDown, row, 2);
    *r.Field = upDown;
    ++row;
  }
  BtnCancel->setEnabled(false);
  GroupTransCollapse();
}

void TOPonticTransformationFeatureForm::FormShow() {
  TOTransformationFeatureBaseForm::FormShow();
  BtnCancel->setEnabled(false);
}

void RegisterPonticTransformationEditor() {
  RegisterEditingEditor<TOPonticTransformationFeatureForm>("TOPonticTransformationFeatureForm");
}

namespace {
const bool kRegistered = (RegisterPonticTransformationEditor(), true);
}  // namespace
