/*
 * Shows the 3-D distance editor as a low strip that copies the base form's text. The base label
 * stays the source: UpdateDistanceLabel lets the base write it and then copies the result, while
 * the strip's Clear button calls the base's own handler. The editor is entered under its class
 * name during static initialisation.
 */
#include "hearing/shell/qt/I3DDistanceFeatureOstravaFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr int kDistanceOstravaClientHeight = 55;
constexpr int kDistanceOstravaWidth = 260;

}  // namespace

TI3DDistanceFeatureOstravaForm::TI3DDistanceFeatureOstravaForm(TComponent* owner, QWidget* window)
    : TI3DDistanceFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("I3DDistanceFeatureOstravaForm"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, GroupSettings})
    if (w) w->hide();
  Panel = new QWidget(ClientPanel);
  Panel->setObjectName(QStringLiteral("Panel"));
  auto* row = new QHBoxLayout(Panel);
  row->setContentsMargins(6, 6, 6, 6);
  // While the base constructor runs, a virtual call cannot reach this class's UpdateDistanceLabel,
  // so the text already present is copied here.
  LabelOstravaDistance = new QLabel(LabelDistance->text(), Panel);
  LabelOstravaDistance->setObjectName(QStringLiteral("LabelOstravaDistance"));
  SetHelpKeyword(LabelOstravaDistance, QStringLiteral("!Ostrava_Distance_LabelOstravaDistance"));
  BtnOstravaClear = NewButton(Panel, "BtnOstravaClear", "Clear", "!Ostrava_Distance_BtnOstravaClear");
  // At 260 wide, less margins of 12 and a button of 70, at most 178 is left for the text, so
  // longer text has to wrap.
  LabelOstravaDistance->setWordWrap(true);
  BtnOstravaClear->setFixedWidth(70);
  row->addWidget(LabelOstravaDistance, 1);
  row->addWidget(BtnOstravaClear);
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, Panel);
  connect(BtnOstravaClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // The strip keeps its height: the layouts do not lift it to their own
  // minimum.
  if (QLayout* own = layout()) own->setSizeConstraint(QLayout::SetNoConstraint);
  setFixedHeight(kDistanceOstravaClientHeight);
  // Only the height is fixed; the width is a starting size.
  resize(kDistanceOstravaWidth, kDistanceOstravaClientHeight);
}

void TI3DDistanceFeatureOstravaForm::UpdateDistanceLabel() {
  // The base must write its label first, or the strip would show the previous distance.
  TI3DDistanceFeatureBaseForm::UpdateDistanceLabel();
  LabelOstravaDistance->setText(LabelDistance->text());
}

void RegisterI3DDistanceFeatureOstravaEditor() {
  RegisterFeatureEditorClass("TI3DDistanceFeatureOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TI3DDistanceFeatureOstravaForm>(document);
                             });
}

namespace {
// Initialising this constant is what runs the registration; the value itself carries no
// information.
const bool kI3DDistanceFeatureOstravaFormRegistered = (RegisterI3DDistanceFeatureOstravaEditor(), true);
}  // namespace
