/*
 * Puts a thin strip in front of the cross-section editor and keeps it in step with the base form's
 * hidden controls. The base bar ScrollBarOffset holds the offset that GetOffset reads; ScrollBar1
 * is its visible twin. A move of the strip's bar goes to the base bar, then to the base handler,
 * then to the label, while SetOffset goes from a value to both bars. The buttons pass their clicks
 * to the base handlers in the same way. Translated words are kept in members, so the label can be
 * rebuilt at each move.
 */
#include "hearing/shell/qt/I2DSliceFeatureOstravaFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "platform/FormatText.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The bar runs from 0 to twice this value, so with steps of 0.2 it covers -10 to 10 mm around the
// middle.
constexpr int kSliceOstravaMiddle = 50;
constexpr double kSliceOstravaStep = 0.2;
constexpr int kSliceOstravaClientHeight = 78;

constexpr TTextKey kSliceOstravaCaption{"Ostrava_CrossSection_Caption", "Cross Section"};
constexpr TTextKey kSliceOstravaWindow{"Ostrava_CrossSection_2DCrossSection", "2D Cross Section"};
constexpr TTextKey kSliceOstravaPlaneOffset{"Ostrava_CrossSection_PlaneOffset", "Plane offset"};
constexpr TTextKey kSliceOstravaMm{"Ostrava_CrossSection_mm", "mm"};

QToolButton* SliceOstravaSpeedButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  // A checkable button stays down after a click, so the handlers of the two clear buttons release
  // theirs again.
  b->setText(QString::fromLatin1(text));
  // Each button is a group of its own that may be all up: a checkable
  // button outside any exclusive group.
  b->setCheckable(true);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TI2DSliceFeatureOstravaForm::TI2DSliceFeatureOstravaForm(TComponent* owner, QWidget* window)
    : TI2DSliceFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("I2DSliceFeatureOstravaForm"));
  setWindowTitle(QString::fromLatin1(kSliceOstravaCaption.Text));
  // Changing the window flags of a visible window hides it, so this belongs here, before the first
  // show.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xD6, 0xE0, 0xF7));
  setPalette(palette);
  setAutoFillBackground(true);
  // The base still works through these controls, so they are hidden and not deleted.
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, GroupSettings})
    if (w) w->hide();

  Panel = new QWidget(ClientPanel);
  Panel->setObjectName(QStringLiteral("Panel"));
  auto* column = new QVBoxLayout(Panel);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(0);
  Label1 = new QLabel(QString::fromLatin1(kSliceOstravaPlaneOffset.Text), Panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  ScrollBar1 = new QScrollBar(Qt::Horizontal, Panel);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1->setRange(0, 2 * kSliceOstravaMiddle);
  ScrollBar1->setValue(kSliceOstravaMiddle);
  // With a page step of 0 a paging action does not move the plane; only single steps and dragging
  // do.
  ScrollBar1->setPageStep(0);
  SpeedButton1 = SliceOstravaSpeedButton(Panel, "SpeedButton1", "Area");
  SpeedButton2 = SliceOstravaSpeedButton(Panel, "SpeedButton2", "Clear meas.");
  SpeedButton3 = SliceOstravaSpeedButton(Panel, "SpeedButton3", "Clear");
  column->addWidget(Label1);
  column->addWidget(ScrollBar1);
  auto* row = new QHBoxLayout();
  row->addWidget(SpeedButton1);
  row->addWidget(SpeedButton2);
  row->addWidget(SpeedButton3);
  row->addStretch(1);
  column->addLayout(row);
  // Index 0 puts the strip above whatever the base has already placed in the client area.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, Panel);

  // Connected only after the range and start value are set, so building the bar does not run the
  // handler.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBarOffsetChange(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { btnAreaClick(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { btnClearMeasureClick(); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { btnClearClick(); });
  // The strip keeps its height: the layouts do not lift it to their own
  // minimum.
  if (QLayout* own = layout()) own->setSizeConstraint(QLayout::SetNoConstraint);
  setFixedHeight(kSliceOstravaClientHeight);
  UpdateLanguage();
  // UpdateLanguage returns early without a document, so the label gets its first offset text here.
  Label1->setText(QString::fromStdString(OffsetText(GetOffset())));
}

float TI2DSliceFeatureOstravaForm::GetOffset() {
  // Position 55 gives (55 - 50) x 0.2 = 1.00 mm, and position 50 gives 0.
  return static_cast<float>((ScrollBarOffset->value() - kSliceOstravaMiddle) * kSliceOstravaStep);
}

std::string TI2DSliceFeatureOstravaForm::OffsetText(float offset) const {
  // An offset of 1 gives "Plane offset 1.00 mm"; the spaces are added here, so the translated
  // words need none.
  return FPlaneOffsetText + " " + Format("%2.2f", {static_cast<double>(offset)}) + " " + FmmText;
}

void TI2DSliceFeatureOstravaForm::SetOffset(float offset) {
  TI2DSliceFeatureBaseForm::SetOffset(offset);
  // Rounds to the nearest step: 1.09 mm gives 55.45, so position 55, and the label then reads
  // 1.00.
  const int position = static_cast<int>(std::lround(offset / kSliceOstravaStep + kSliceOstravaMiddle));
  ScrollBarOffset->setValue(position);
  {
    // Without the blocker the strip's bar would call ScrollBarOffsetChange and run the base
    // handler from inside this method.
    const QSignalBlocker quiet(ScrollBar1);
    ScrollBar1->setValue(position);
  }
  // Beyond the bar's reach the plane stops at its end: the label tells where.
  Label1->setText(QString::fromStdString(OffsetText(GetOffset())));
}

void TI2DSliceFeatureOstravaForm::ScrollBarOffsetChange() {
  ScrollBarOffset->setValue(ScrollBar1->value());
  // The base bar may already stand there (no signal): the section follows
  // either way.
  TI2DSliceFeatureBaseForm::ScrollBarOffsetChange();
  Label1->setText(QString::fromStdString(OffsetText(GetOffset())));
}

void TI2DSliceFeatureOstravaForm::btnAreaClick() {
  // setChecked does not emit clicked, so the base button only takes over the state; the base
  // handler is then called once, directly.
  btnArea->setChecked(SpeedButton1->isChecked());
  TI2DSliceFeatureBaseForm::btnAreaClick();
}

void TI2DSliceFeatureOstravaForm::btnClearMeasureClick() {
  TI2DSliceFeatureBaseForm::btnClearMeasureClick();
  // Lets the button spring back, since clearing is a single action and not a state.
  SpeedButton2->setChecked(false);
}

void TI2DSliceFeatureOstravaForm::btnClearClick() {
  TI2DSliceFeatureBaseForm::btnClearClick();
  SpeedButton3->setChecked(false);
}

void TI2DSliceFeatureOstravaForm::FormShow() {
  // Done once, so a later show leaves the window's place, scale and grid as they are by then.
  if (FirstShow()) {
    if (TI2DSliceFeature* f = SliceFeature()) {
      f->PlaceWindow();
      f->Window().Scale = 1.0f;
      f->Sketch().SetGridSpacing(1.0f);
    }
    SpeedButton1->setChecked(false);
    // The strip keeps the place the skin gave it: the document does not
    // place the form at the base show.
    FFirstShow = false;
  }
  TI2DSliceFeatureBaseForm::FormShow();
  // The feature names its window in the general words; the edition's own
  // stand at every show.
  if (TI2DSliceFeature* f = SliceFeature()) f->Window().SetCaption(FWindowCaption);
}

void TI2DSliceFeatureOstravaForm::UpdateLanguage() {
  TI2DSliceFeatureBaseForm::UpdateLanguage();
  // Without a document the English words that the members start with stay in use.
  if (!FAssemblyForm) return;
  setWindowTitle(QString::fromStdString(FAssemblyForm->Text(kSliceOstravaCaption.Key, kSliceOstravaCaption.Text)));
  FPlaneOffsetText = FAssemblyForm->Text(kSliceOstravaPlaneOffset.Key, kSliceOstravaPlaneOffset.Text);
  FmmText = FAssemblyForm->Text(kSliceOstravaMm.Key, kSliceOstravaMm.Text);
  FWindowCaption = FAssemblyForm->Text(kSliceOstravaWindow.Key, kSliceOstravaWindow.Text);
  if (TI2DSliceFeature* f = SliceFeature()) f->Window().SetCaption(FWindowCaption);
  // The label joins translated words with a number, so it has to be rebuilt once the words have
  // changed.
  if (Label1) Label1->setText(QString::fromStdString(OffsetText(GetOffset())));
}

void TI2DSliceFeatureOstravaForm::RegisterLanguageKeys(const std::string& filter) {
  TI2DSliceFeatureBaseForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // The same constants serve UpdateLanguage, so the registered keys and the ones looked up cannot
  // drift apart.
  for (const TTextKey& t : {kSliceOstravaCaption, kSliceOstravaWindow, kSliceOstravaPlaneOffset, kSliceOstravaMm})
    FAssemblyForm->RegisterText(t.Key, t.Text, filter);
}

void RegisterI2DSliceFeatureOstravaEditor() {
  RegisterFeatureEditorClass("TI2DSliceFeatureOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               // The caller owns the new editor through the pointer; the document
                               // is passed on as its owner component.
                               return std::make_unique<TI2DSliceFeatureOstravaForm>(document);
                             });
}

namespace {
// The comma expression runs the registration during static initialisation; the value true only
// gives the constant something to hold.
const bool kI2DSliceFeatureOstravaFormRegistered = (RegisterI2DSliceFeatureOstravaEditor(), true);
}  // namespace
