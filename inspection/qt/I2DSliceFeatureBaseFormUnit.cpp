/*
 * Turns a scroll bar, three buttons and the mouse events of the view into calls on the
 * TI2DSliceFeature being edited. The offset exists twice, as a float in the feature and as a whole
 * position from 0 to 100 in the scroll bar, and GetOffset and SetOffset convert between them with
 * the feature's own step. A change of the offset or of the area switch is stored first, then
 * UpdatePlane and ComputeSection run, and the redraw comes last. The feature is looked up anew in
 * each handler and may be null, so it is tested before use.
 */
#include "inspection/qt/I2DSliceFeatureBaseFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "platform/Rounding.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"

// Keeps one decimal and pads to four characters, so an offset of 9 is shown as 9.0 behind one
// extra space; the rounding affects the label only.
WB_RESOURCESTRING(I2DSliceFeatureBaseFormUnit, rsPlaneOffset, "Plane offset: %4.1f mm");

namespace {

// The scroll bar position of offset zero and also the number of steps on either side of it, so the
// range of 0 to 100 set in the constructor must stay twice this value.
constexpr int kMiddle = 50;

// Holds a flag at true for one scope and then puts back the value it had before, not simply false,
// so guards on the same flag can nest. The destructor also runs on an early return or an
// exception. The flag is held by reference and must outlive the guard.
struct TFlagGuard {
  explicit TFlagGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TFlagGuard() { Flag = Saved; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;
  bool& Flag;
  bool Saved;
};

}  // namespace

TI2DSliceFeatureBaseForm::TI2DSliceFeatureBaseForm(TComponent* owner, QWidget* window)
    : TIFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("2D cross section"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!2DSlice_Settings");
  auto* settings = new QVBoxLayout(GroupSettings);
  lblOffset = NewLabel(GroupSettings, "lblOffset", "Plane offset", "!2DSlice_PlaneOffset");
  ScrollBarOffset = new QScrollBar(Qt::Horizontal, GroupSettings);
  ScrollBarOffset->setObjectName(QStringLiteral("ScrollBarOffset"));
  ScrollBarOffset->setRange(0, 100);
  ScrollBarOffset->setValue(kMiddle);
  // With a page step of zero a click beside the handle leaves the position as it is.
  ScrollBarOffset->setPageStep(0);
  btnClear = NewButton(GroupSettings, "btnClear", "Clear", "!2DSlice_Clear");
  btnClearMeasure = NewButton(GroupSettings, "btnClearMeasure", "Clear meas.", "!2DSlice_ClearMeasure");
  btnArea = new QToolButton(GroupSettings);
  btnArea->setObjectName(QStringLiteral("btnArea"));
  btnArea->setText(QStringLiteral("Area"));
  btnArea->setCheckable(true);
  SetHelpKeyword(btnArea, QStringLiteral("!2DSlice_Area"));
  settings->addWidget(lblOffset);
  settings->addWidget(ScrollBarOffset);
  auto* row = new QHBoxLayout();
  row->addWidget(btnClear);
  row->addWidget(btnClearMeasure);
  row->addWidget(btnArea);
  settings->addLayout(row);
  client->addWidget(GroupSettings);
  client->addStretch(1);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });

  // Connected after the range and the middle position are set, so building the form does not run
  // the handler. Unlike clicked below, valueChanged is also emitted when code moves the bar.
  connect(ScrollBarOffset, &QScrollBar::valueChanged, this, [this] { ScrollBarOffsetChange(); });
  // setChecked does not emit clicked, so GetSettingsFromFeature and FormShow can set the button
  // without starting a new section.
  connect(btnArea, &QToolButton::clicked, this, [this] { btnAreaClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnClearMeasure, &QPushButton::clicked, this, [this] { btnClearMeasureClick(); });
  resize(201, 173);
  UpdateLanguage();
}

TI2DSliceFeature* TI2DSliceFeatureBaseForm::SliceFeature() const {
  return dynamic_cast<TI2DSliceFeature*>(GetFeature());
}

void TI2DSliceFeatureBaseForm::Invalidate() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Stores the control values only; the plane and the section are not recomputed here.
void TI2DSliceFeatureBaseForm::CopySettingsToFeature() {
  TIFeatureBaseForm::CopySettingsToFeature();
  TI2DSliceFeature* f = SliceFeature();
  if (FLoadingSettings || !f) return;
  f->PlaneOffset = GetOffset();
  f->SetShowArea(btnArea->isChecked());
}

void TI2DSliceFeatureBaseForm::GetSettingsFromFeature() {
  TIFeatureBaseForm::GetSettingsFromFeature();
  TI2DSliceFeature* f = SliceFeature();
  if (!f) return;
  // While the controls are being filled, CopySettingsToFeature returns early, so the not yet
  // loaded area button cannot overwrite the feature's value.
  TFlagGuard loading(FLoadingSettings);
  SetOffset(f->PlaneOffset);
  btnArea->setChecked(f->GetShowArea());
}

// The offset that one scroll bar position stands for. A PlaneOffsetMax of 150 gives steps of 3 and
// ends at -150 and 150; without a feature the ends are -100 and 100.
float TI2DSliceFeatureBaseForm::Step() const {
  TI2DSliceFeature* f = SliceFeature();
  return f ? f->PlaneOffsetMax / kMiddle : 2.0f;
}

float TI2DSliceFeatureBaseForm::GetOffset() { return static_cast<float>(ScrollBarOffset->value() - kMiddle) * Step(); }

void TI2DSliceFeatureBaseForm::ShowOffset(float offset) {
  lblOffset->setText(QString::fromStdString(FormatTranslatedResString(rsPlaneOffset, {offset})));
}

void TI2DSliceFeatureBaseForm::SetOffset(float offset) {
  const float step = Step();
  // A zero half range would make every offset the middle position.
  const double position = step != 0 ? offset / step + kMiddle : kMiddle;
  // With a step of 3 an offset of 10 gives position 53.33, rounded to 53, which reads back as 9.
  // The bar limits positions outside its range, so an offset of 200 ends at 100, that is 150. If
  // the position changes, ScrollBarOffsetChange runs inside this call and stores the rounded
  // offset in the feature.
  ScrollBarOffset->setValue(static_cast<int>(RoundHalfEven(position)));
  // Needed although the handler also sets the label, because no signal comes when the position
  // stays the same.
  ShowOffset(GetOffset());
}

// Runs for moves by the user and by SetOffset alike. The label is set before the null test, so it
// follows the bar even without a feature.
void TI2DSliceFeatureBaseForm::ScrollBarOffsetChange() {
  TI2DSliceFeature* f = SliceFeature();
  const float offset = GetOffset();
  ShowOffset(offset);
  if (!f) return;
  f->PlaneOffset = offset;
  f->UpdatePlane();
  f->ComputeSection();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TI2DSliceFeatureBaseForm::btnAreaClick() {
  TI2DSliceFeature* f = SliceFeature();
  if (!f) return;
  f->SetShowArea(btnArea->isChecked());
  f->UpdatePlane();
  f->ComputeSection();
  Invalidate();
}

// If the bar was off the middle, SetOffset already stores offset zero and recomputes the section
// through ScrollBarOffsetChange, while the points still exist. ClearPoints follows in either case.
void TI2DSliceFeatureBaseForm::btnClearClick() {
  SetOffset(0);
  if (TI2DSliceFeature* f = SliceFeature()) f->ClearPoints();
  Invalidate();
}

void TI2DSliceFeatureBaseForm::btnClearMeasureClick() {
  if (TI2DSliceFeature* f = SliceFeature()) f->ClearMeasure();
  Invalidate();
}

void TI2DSliceFeatureBaseForm::GroupSettingsCollapse() {
  // The buttons stay below the groups, folded or not.
  FitToGroups();
}

void TI2DSliceFeatureBaseForm::FormShow() {
  TI2DSliceFeature* f = SliceFeature();
  // The theme and the window placement are applied on the first show only, so reopening the editor
  // does not place the section window again.
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    if (f) f->PlaceWindow();
  }
  btnArea->setChecked(false);
  TIFeatureBaseForm::FormShow();
  // The shown models may have changed while the editor was closed.
  if (f) f->Refresh();
}

void TI2DSliceFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TI2DSliceFeature* f = SliceFeature();
  if (!f) return;
  // The || stops at the first taker: a press the section window accepts does not reach the
  // markers. The view is redrawn only when one of the two returns true.
  if (f->Window().MouseDown(button, shift, x, y) || f->MarkerMouseDown(button, shift, x, y)) Invalidate();
}

bool TI2DSliceFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TI2DSliceFeature* f = SliceFeature();
  // False tells the caller that neither the window nor a marker used the move, and then nothing is
  // redrawn.
  if (!f || !(f->Window().MouseMove(shift, x, y) || f->MarkerMouseMove(shift, x, y))) return false;
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

void TI2DSliceFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureBaseForm::UserMouseUp(button, shift, x, y);
  TI2DSliceFeature* f = SliceFeature();
  if (!f) return;
  if (f->Window().MouseUp(button, shift, x, y) || f->MarkerMouseUp(button, shift, x, y)) Invalidate();
}

void RegisterI2DSliceFeatureEditor() {
  RegisterFeatureEditorClass("TI2DSliceFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TI2DSliceFeatureBaseForm>(document);
                             });
}

namespace {
// Registers the editor during static initialisation, before main in an ordinary program. The order
// between source files is not fixed there, so RegisterFeatureEditorClass must not rely on globals
// of other files being set up.
const bool kRegistered = (RegisterI2DSliceFeatureEditor(), true);
}  // namespace
