/*
 * Builds the teeth slice page and keeps a weak link to one teeth setup form. AddFeatureLink sets
 * the link and the name in the list together, and FormShow brings the list back in step once the
 * setup has been destroyed. The page goes into the panel, tabs and buttons of the base form, so
 * the base constructor has to run first.
 */
#include "inspection/qt/PTeethSliceFeatureFormUnit.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "inspection/qt/PTeethSetupFeatureFormUnit.h"

WB_REGISTER_CLASS(TPTeethSliceFeatureForm);

TTeethSlicePaintBox::TTeethSlicePaintBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaintBox"));
  setCursor(Qt::CrossCursor);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setMinimumSize(200, 200);
}

void TTeethSlicePaintBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  // The end point is fixed and matches the 200 by 200 minimum size, so on a larger box the line
  // stops short of the far corner.
  painter.drawLine(0, 0, 200, 200);
}

TPTeethSliceFeatureForm::TPTeethSliceFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Teeth slice"));
  TC1->setTabText(0, QStringLiteral("&Teeth Slice"));
  if (TC1->count() > 1) TC1->setTabText(1, QStringLiteral("&Options"));
  auto* page = new QVBoxLayout(PanelSettings);
  auto* group = new QGroupBox(QStringLiteral("Teeth Slice"), PanelSettings);
  auto* lines = new QVBoxLayout(group);
  PaintBox = new TTeethSlicePaintBox(group);
  lines->addWidget(PaintBox, 1);
  ListBoxOuterTeethSetup = new QListWidget(group);
  ListBoxOuterTeethSetup->setObjectName(QStringLiteral("ListBoxOuterTeethSetup"));
  ListBoxOuterTeethSetup->setMaximumHeight(40);
  lines->addWidget(ListBoxOuterTeethSetup);
  page->addWidget(group);
  BtnApply->setEnabled(false);
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
}

TPTeethSetupFeatureForm* TPTeethSliceFeatureForm::LinkedTeethSetup() const { return FLinkedTeethSetup.data(); }

void TPTeethSliceFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  // A rejected item leaves the earlier link and its name as they were.
  if (!item || TAssyForm::KindOf(item) != afPTeethSetup) return;
  auto* setup = dynamic_cast<TPTeethSetupFeatureForm*>(item->GetData());
  if (!setup) return;
  FLinkedTeethSetup = setup;
  // Clearing first keeps the list to one entry, that of the latest link.
  ListBoxOuterTeethSetup->clear();
  ListBoxOuterTeethSetup->addItem(QString::fromStdString(item->GetText()));
}

void TPTeethSliceFeatureForm::FormShow() {
  TPFeatureForm::FormShow();
  // The QPointer turns null by itself when the setup form is destroyed, but the list text does
  // not, so a stale name is removed here.
  if (!FLinkedTeethSetup) ListBoxOuterTeethSetup->clear();
  PaintBox->update();
}

void TPTeethSliceFeatureForm::BtnOKClick() { hide(); }

void RegisterTeethSliceForm() {
  // Teeth slices have no file code: they are kept in the program's own
  // records.
  RegisterFeatureClass("TPTeethSliceFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPTeethSliceFeatureForm>(document); });
}

namespace {
// The comma expression runs the registration during static initialisation and then gives the
// constant its value.
const bool kTeethSliceFeatureFormRegistered = (RegisterTeethSliceForm(), true);
}  // namespace
