// The last-measures window.

#include "lasts/qt/LastMeasureFormUnit.h"

#include <QGroupBox>

#include "geometry/niUtilUnitLookup.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr int kWidth = 248;
constexpr int kRowGap = 5;

// Copies the template's font and geometry, so a row needs only a move afterwards. The parent owns
// the label, which is how the next ShowMeasures can find and delete it.
QLabel* MakeLabel(QWidget* parent, const QLabel* like, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setFont(like->font());
  label->setGeometry(like->geometry());
  return label;
}

}  // namespace

TLastMeasureForm::TLastMeasureForm(QWidget* window) : TStayOnTopForm(window) {
  setObjectName(QStringLiteral("LastMeasureForm"));
  setWindowTitle(QStringLiteral("Last measures"));
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  GroupBoxMeasures = new QGroupBox(QStringLiteral("Measures"), this);
  GroupBoxMeasures->setObjectName(QStringLiteral("GroupBoxMeasures"));
  // The height 2 * 24 - 5 = 43 is what ShowMeasures computes for zero rows.
  GroupBoxMeasures->setGeometry(8, 0, kWidth - 16, 2 * 24 - kRowGap);
  QFont small = font();
  small.setPixelSize(11);
  lblMeasureName = new QLabel(QStringLiteral("lblMeasureName"), GroupBoxMeasures);
  lblMeasureName->setObjectName(QStringLiteral("lblMeasureName"));
  lblMeasureName->setFont(small);
  lblMeasureName->setGeometry(16, 24, 132, 13);
  lblMeasureName->hide();
  lblMeasureValue = new QLabel(QStringLiteral("lblMeasureValue"), GroupBoxMeasures);
  lblMeasureValue->setObjectName(QStringLiteral("lblMeasureValue"));
  lblMeasureValue->setFont(small);
  lblMeasureValue->setGeometry(152, 24, kWidth - 16 - 152 - 8, 13);
  lblMeasureValue->hide();
  setFixedSize(kWidth, GroupBoxMeasures->height());
}

TLastMeasureForm::~TLastMeasureForm() = default;

void TLastMeasureForm::ShowMeasures() {
  // The new measures stay local until the rows are built, so an exception from Compute leaves both
  // the old rows and FMeasures in place.
  auto measures = std::make_unique<TniLastMeasures>(Definitions);
  measures->ShoeSize = ShoeSize;
  // A copy takes the curves the measures leave, and lets the bottom shank
  // length find the bottom length curve measured just before it.
  TSysModel scratch;
  if (Model) {
    scratch.Assign(*Model);
    measures->TargetModel = &scratch;
  }
  measures->Compute();
  // The scratch copy goes with this call.
  for (const auto& m : measures->Items) m->Model = m->CurveTarget = nullptr;
  // The list is copied because deleting a child removes it from the group's own list, which would
  // upset a loop running over that one. The two templates are spared, since their font, place and
  // height shape the new rows.
  const QObjectList children = GroupBoxMeasures->children();
  for (QObject* child : children)
    if (child != lblMeasureName && child != lblMeasureValue && child->isWidgetType()) delete child;
  // A 13-pixel label and a gap of 5 give a step of 18, so row 2 sits at y = 24 + 36 = 60.
  const int step = lblMeasureName->height() + kRowGap;
  for (int32_t i = 0; i < measures->Count(); ++i) {
    const TniLastMeasure* m = measures->GetItem(i);
    QLabel* name = MakeLabel(GroupBoxMeasures, lblMeasureName, QString::fromStdString(m->Caption));
    name->move(lblMeasureName->x(), lblMeasureName->y() + step * i);
    name->setObjectName(QStringLiteral("MeasureName%1").arg(i));
    name->show();
    QLabel* value =
        MakeLabel(GroupBoxMeasures, lblMeasureValue, QString::fromStdString(FormatValueWithUnit(m->Value, 1, " mm")));
    value->move(lblMeasureValue->x(), lblMeasureValue->y() + step * i);
    value->setObjectName(QStringLiteral("MeasureValue%1").arg(i));
    value->show();
  }
  // The top margin is repeated below the rows, less the last row's gap: three rows give 54 + 48 -
  // 5 = 97 pixels.
  GroupBoxMeasures->resize(GroupBoxMeasures->width(), measures->Count() * step + 2 * lblMeasureName->y() - kRowGap);
  setFixedSize(kWidth, GroupBoxMeasures->height());
  // The measures are kept for Measures(); their model pointers were cleared above because the
  // scratch model dies when this method returns.
  FMeasures = std::move(measures);
}
