/*
 * Lets the user set the brush of an add/remove material feature and turns mouse strokes in the
 * view into samples on it. Slider positions are converted to values by the OfPosition methods,
 * within ranges held by the feature, and back by PositionOfValue. GetSettingsFromFeature fills the
 * controls; CopySettingsToFeature writes them back, also right before a stroke sample is added.
 * Radius and amplitude wait for that copy, while the colour scale settings act at once.
 * FLoadingSettings keeps changes made by the form itself from being taken for the user's.
 */
#include "hearing/shell/qt/OAddRemoveMaterialFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "view/niColorMapUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Shared by the label text and the key registration, so both use the same key and fallback.
constexpr const char* kAddRemoveMaterialFBFUnitKey = "Mordana_AddRemoveMaterialFBF_mm";
constexpr const char* kAddRemoveMaterialFBFUnitText = "mm";

// The format must take exactly one floating-point number. Output beyond 63 characters is cut off;
// " %4.2f " with 1.5 gives " 1.50 ".
std::string AddRemoveMaterialFBFFormat(const char* format, float value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

QScrollBar* AddRemoveMaterialFBFScrollBar(QWidget* parent, const char* name) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  // The literal 100 in AcceptOfPosition, MaxOfPosition and the PositionOfValue calls for these
  // bars relies on this range; change them together.
  bar->setRange(0, 100);
  return bar;
}

}  // namespace

// Creates the controls first and connects them near the end, so setting their start states calls
// no handler. Clock is a callable member giving seconds, and the spacing of stroke samples is
// measured through it.
TOAddRemoveMaterialFeatureBaseForm::TOAddRemoveMaterialFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), Clock(AddRemoveMaterialSteadySeconds) {
  setObjectName(QStringLiteral("OAddRemoveMaterialFeatureBaseForm"));
  setWindowTitle(QStringLiteral("Add/remove material"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Settings");
  auto* settings = new QGridLayout(GroupSettings);
  RadioBtnAdd = new QRadioButton(QStringLiteral("Add"), GroupSettings);
  RadioBtnAdd->setObjectName(QStringLiteral("RadioBtnAdd"));
  RadioBtnAdd->setChecked(true);
  RadioBtnRemove = new QRadioButton(QStringLiteral("Remove"), GroupSettings);
  RadioBtnRemove->setObjectName(QStringLiteral("RadioBtnRemove"));
  settings->addWidget(RadioBtnAdd, 0, 0);
  settings->addWidget(RadioBtnRemove, 0, 1);
  // This caption without a number stays until a feature is present, because only then does
  // UpdateLanguage write the value.
  lblRadius = NewLabel(GroupSettings, "lblRadius", "Radius:");
  TrackBarRadius = NewTrackBar(GroupSettings, "TrackBarRadius", 0, 10, 1, 0);
  lblAmplitude = NewLabel(GroupSettings, "lblAmplitude", "Amplitude:");
  TrackBarAmplitude = NewTrackBar(GroupSettings, "TrackBarAmplitude", 0, 10, 1, 0);
  settings->addWidget(lblRadius, 1, 0, 1, 2);
  settings->addWidget(TrackBarRadius, 2, 0, 1, 2);
  settings->addWidget(lblAmplitude, 3, 0, 1, 2);
  settings->addWidget(TrackBarAmplitude, 4, 0, 1, 2);
  BtnUndo = NewButton(GroupSettings, "BtnUndo", "&Undo", "!Mordana_Undo");
  BtnRedo = NewButton(GroupSettings, "BtnRedo", "&Redo", "!Mordana_Redo");
  // Both stay off until a stroke, or FormShow with strokes already in the feature, gives them
  // something to do.
  BtnUndo->setEnabled(false);
  BtnRedo->setEnabled(false);
  settings->addWidget(BtnUndo, 5, 0);
  settings->addWidget(BtnRedo, 5, 1);
  client->addWidget(GroupSettings);

  GroupColorScale = NewGroup(ClientPanel, "GroupColorScale", "Color scale", "!Mordana_ColorScale");
  auto* scale = new QVBoxLayout(GroupColorScale);
  chboxAutomatic = NewCheckBox(GroupColorScale, "chboxAutomatic", "Automatic", false, "!Mordana_Automatic");
  lblAccept = NewLabel(GroupColorScale, "lblAccept", "Acceptable value:");
  ScrollBarAccept = AddRemoveMaterialFBFScrollBar(GroupColorScale, "ScrollBarAccept");
  lblMax = NewLabel(GroupColorScale, "lblMax", "Maximum value:");
  ScrollBarMax = AddRemoveMaterialFBFScrollBar(GroupColorScale, "ScrollBarMax");
  // The casts give the list a single element type; a range-for cannot deduce one from mixed widget
  // pointers.
  for (QWidget* w :
       {static_cast<QWidget*>(chboxAutomatic), static_cast<QWidget*>(lblAccept), static_cast<QWidget*>(ScrollBarAccept),
        static_cast<QWidget*>(lblMax), static_cast<QWidget*>(ScrollBarMax)})
    scale->addWidget(w);
  client->addWidget(GroupColorScale);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", "!Mordana_Advanced");
  auto* advanced = new QHBoxLayout(GroupAdvanced);
  btnShowOriginal = NewButton(GroupAdvanced, "btnShowOriginal", "&Show orig.", "!Mordana_ShowOriginal");
  btnClear = NewButton(GroupAdvanced, "btnClear", "C&lear", "!Mordana_Clear");
  advanced->addWidget(btnShowOriginal);
  advanced->addWidget(btnClear);
  client->addWidget(GroupAdvanced);
  // The callback refits the form's size through GroupSettingsCollapse.
  FitGroups({GroupSettings, GroupColorScale, GroupAdvanced}, [this] { GroupSettingsCollapse(); });

  // valueChanged also fires when code sets a value, whereas clicked fires only for a user's click.
  // The scroll bar handlers therefore test FLoadingSettings, and the radio button and check box
  // handlers need no such test.
  connect(TrackBarRadius, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  connect(TrackBarAmplitude, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  connect(RadioBtnAdd, &QRadioButton::clicked, this, [this] { TrackBarChange(); });
  connect(RadioBtnRemove, &QRadioButton::clicked, this, [this] { TrackBarChange(); });
  connect(BtnUndo, &QPushButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnRedo, &QPushButton::clicked, this, [this] { BtnRedoClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(chboxAutomatic, &QCheckBox::clicked, this, [this] { chboxAutomaticClick(); });
  connect(ScrollBarAccept, &QScrollBar::valueChanged, this, [this] { ScrollBarAcceptChange(); });
  connect(ScrollBarMax, &QScrollBar::valueChanged, this, [this] { ScrollBarMaxChange(); });
  // Pressed and released are used in place of clicked, so the original is shown just as long as
  // the button is held down.
  connect(btnShowOriginal, &QPushButton::pressed, this, [this] { btnShowOriginalMouseDown(); });
  connect(btnShowOriginal, &QPushButton::released, this, [this] { btnShowOriginalMouseUp(); });
  UpdateLanguage();
}

TOAddRemoveMaterialFeatureBaseForm::~TOAddRemoveMaterialFeatureBaseForm() = default;

// Answers null when there is no feature and also when it is of another type; callers have to test
// for both through the one null check.
TOAddRemoveMaterialFeature* TOAddRemoveMaterialFeatureBaseForm::Feature() const {
  return dynamic_cast<TOAddRemoveMaterialFeature*>(GetFeature());
}

void TOAddRemoveMaterialFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Mappings

int32_t TOAddRemoveMaterialFeatureBaseForm::PositionOfValue(float value, float lo, float hi, int32_t min, int32_t max) {
  // Equal limits would divide by zero, so the middle is taken: 5 on a bar from 0 to 10.
  if (lo == hi) return static_cast<int32_t>(std::nearbyint((max - min) / 2.0));
  // Snaps to the nearest position. For value 2 in the range 1 to 5 on a 0 to 10 slider this is
  // 0.25 x 10 = 2.5, which the default rounding takes to the even 2; RadiusOfPosition turns that
  // back into 1.8.
  const double p = std::nearbyint((static_cast<double>(value) - lo) / (static_cast<double>(hi) - lo) * max);
  // Written as a negated comparison so that a NaN also ends at min and never reaches the integer
  // cast.
  if (!(p >= min)) return min;
  return p > max ? max : static_cast<int32_t>(p);
}

float TOAddRemoveMaterialFeatureBaseForm::RadiusOfPosition(int32_t position) const {
  const TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return 0;
  // Linear between the feature's limits: with 1 to 5 mm and a slider maximum of 10, position 5
  // gives 1 + 0.5 x 4 = 3 mm.
  return f->RadiusMin +
         static_cast<float>(position) / static_cast<float>(TrackBarRadius->maximum()) * (f->RadiusMax - f->RadiusMin);
}

float TOAddRemoveMaterialFeatureBaseForm::AmplitudeOfPosition(int32_t position) const {
  const TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return 0;
  const float a = f->AmplitudeMin + static_cast<float>(position) / static_cast<float>(TrackBarAmplitude->maximum()) *
                                        (f->AmplitudeMax - f->AmplitudeMin);
  // The slider holds only the size and the radio buttons the sign: a size of 1.5 becomes -1.5
  // while Remove is checked.
  return RadioBtnRemove->isChecked() ? -a : a;
}

float TOAddRemoveMaterialFeatureBaseForm::AcceptOfPosition(int32_t position) const {
  const TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return 0;
  // The position counts as a percentage of the range: with limits 0.1 and 0.5, position 25 gives
  // 0.2.
  return f->AcceptValueMin + (f->AcceptValueMax - f->AcceptValueMin) * static_cast<float>(position) / 100.0f;
}

float TOAddRemoveMaterialFeatureBaseForm::MaxOfPosition(int32_t position) const {
  const TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return 0;
  // MaxValueMin and MaxValueMax are the limits between which the maximum value itself can be set;
  // position 100 gives MaxValueMax.
  return f->MaxValueMin + (f->MaxValueMax - f->MaxValueMin) * static_cast<float>(position) / 100.0f;
}

// ---- Labels

std::string TOAddRemoveMaterialFeatureBaseForm::LabelText(const char* key, const char* caption, const char* format,
                                                          const char* fixed, float value) const {
  // Without a document there is nothing to translate with, so the complete English format is used.
  // Otherwise caption, number and unit are joined, as in "Radius:" + " 1.50 " + "mm"; the blanks
  // inside the number format separate the parts.
  if (!FAssemblyForm) return AddRemoveMaterialFBFFormat(fixed, value);
  return FAssemblyForm->Text(key, caption) + AddRemoveMaterialFBFFormat(format, value) +
         FAssemblyForm->Text(kAddRemoveMaterialFBFUnitKey, kAddRemoveMaterialFBFUnitText);
}

std::string TOAddRemoveMaterialFeatureBaseForm::RadiusLabelText() const {
  return LabelText("Mordana_OAddRemoveMaterialFBF_Radius", "Radius:", " %4.2f ", "Radius: %4.2f mm",
                   RadiusOfPosition(TrackBarRadius->value()));
}

std::string TOAddRemoveMaterialFeatureBaseForm::AmplitudeLabelText() const {
  // The number carries the sign from the radio buttons, so this label must also be refreshed when
  // Add or Remove is clicked.
  return LabelText("Mordana_OAddRemoveMaterialFBF_Amplitude", "Amplitude:", " %4.2f ", "Amplitude: %4.2f mm",
                   AmplitudeOfPosition(TrackBarAmplitude->value()));
}

void TOAddRemoveMaterialFeatureBaseForm::UpdateLabels() {
  lblRadius->setText(QString::fromStdString(RadiusLabelText()));
  lblAmplitude->setText(QString::fromStdString(AmplitudeLabelText()));
}

// Kept apart from UpdateLabels because the scale labels change with the scroll bars and with a
// drag in the colour map, not with the brush.
void TOAddRemoveMaterialFeatureBaseForm::UpdateScaleLabels() {
  lblAccept->setText(
      QString::fromStdString(LabelText("Mordana_OAddRemoveMaterialFBF_AcceptableValue", "Acceptable value:", " %3.2f ",
                                       "Acceptable value: %3.2f mm", AcceptOfPosition(ScrollBarAccept->value()))));
  lblMax->setText(
      QString::fromStdString(LabelText("Mordana_OAddRemoveMaterialFBF_MaximumValue", "Maximum value:", " %3.2f ",
                                       "Maximum value: %3.2f mm", MaxOfPosition(ScrollBarMax->value()))));
}

void TOAddRemoveMaterialFeatureBaseForm::UpdateLanguage() {
  TOFeatureBaseForm::UpdateLanguage();
  // The ranges come from the feature; without one each label would show 0.00, so the plain
  // captions are left standing.
  if (Feature()) {
    UpdateLabels();
    UpdateScaleLabels();
  }
}

void TOAddRemoveMaterialFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureBaseForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  FAssemblyForm->RegisterText(kAddRemoveMaterialFBFUnitKey, kAddRemoveMaterialFBFUnitText, filter);
  // These keys and captions repeat those in the label methods and must be changed together with
  // them.
  FAssemblyForm->RegisterText("Mordana_OAddRemoveMaterialFBF_Radius", "Radius:", filter);
  FAssemblyForm->RegisterText("Mordana_OAddRemoveMaterialFBF_Amplitude", "Amplitude:", filter);
  FAssemblyForm->RegisterText("Mordana_OAddRemoveMaterialFBF_AcceptableValue", "Acceptable value:", filter);
  FAssemblyForm->RegisterText("Mordana_OAddRemoveMaterialFBF_MaximumValue", "Maximum value:", filter);
}

// ---- Settings

void TOAddRemoveMaterialFeatureBaseForm::GetSettingsFromFeature() {
  TOFeatureBaseForm::GetSettingsFromFeature();
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // Setting a scroll bar emits valueChanged. Without the guard its handler would write the rounded
  // position back into the feature while the other controls still show old values.
  TAddRemoveMaterialLoadingGuard loading(FLoadingSettings);
  TrackBarRadius->setValue(
      PositionOfValue(f->Radius, f->RadiusMin, f->RadiusMax, TrackBarRadius->minimum(), TrackBarRadius->maximum()));
  // The slider covers sizes only, so the sign is removed here and shown by the radio buttons
  // below.
  TrackBarAmplitude->setValue(PositionOfValue(std::fabs(f->Amplitude), f->AmplitudeMin, f->AmplitudeMax,
                                              TrackBarAmplitude->minimum(), TrackBarAmplitude->maximum()));
  // An amplitude of 0 counts as Add. Qt does not let the checked button of an exclusive pair be
  // unchecked directly, so for a negative amplitude it is the next line that moves the mark.
  RadioBtnAdd->setChecked(f->Amplitude >= 0);
  RadioBtnRemove->setChecked(f->Amplitude < 0);
  ScrollBarAccept->setValue(PositionOfValue(f->AcceptValue, f->AcceptValueMin, f->AcceptValueMax, 0, 100));
  ScrollBarMax->setValue(PositionOfValue(f->MaxValue, f->MaxValueMin, f->MaxValueMax, 0, 100));
  chboxAutomatic->setChecked(f->AutoScale);
  // An automatic scale sets its own limits, so both bars are locked while it is on.
  ScrollBarAccept->setEnabled(!f->AutoScale);
  ScrollBarMax->setEnabled(!f->AutoScale);
  // Called explicitly because a bar that already stands at the right position emits nothing, and
  // setChecked does not emit clicked.
  UpdateLabels();
  UpdateScaleLabels();
}

void TOAddRemoveMaterialFeatureBaseForm::CopySettingsToFeature() {
  TOFeatureBaseForm::CopySettingsToFeature();
  TOAddRemoveMaterialFeature* f = Feature();
  // While the controls are being filled they hold a mix of old and new values, which must not
  // reach the feature.
  if (!f || FLoadingSettings) return;
  // The values written are those of the slider positions, so a value that lay between two steps
  // comes back as the nearer one.
  f->Radius = RadiusOfPosition(TrackBarRadius->value());
  f->Amplitude = AmplitudeOfPosition(TrackBarAmplitude->value());
  f->AcceptValue = AcceptOfPosition(ScrollBarAccept->value());
  f->MaxValue = MaxOfPosition(ScrollBarMax->value());
  f->AutoScale = chboxAutomatic->isChecked();
}

// ---- Handlers

void TOAddRemoveMaterialFeatureBaseForm::TrackBarChange() {
  // Refreshes the text only. The feature takes the new radius and amplitude at the next
  // CopySettingsToFeature, so moving a slider does not alter strokes already made.
  if (Feature()) UpdateLabels();
}

void TOAddRemoveMaterialFeatureBaseForm::BtnUndoClick() {
  // Undo and redo share one helper, told apart by the flag; it is given both buttons because a
  // step one way affects what is possible the other way.
  if (TOAddRemoveMaterialFeature* f = Feature()) AddRemoveMaterialStrokeButton(*f, /*undo=*/true, BtnUndo, BtnRedo);
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::BtnRedoClick() {
  if (TOAddRemoveMaterialFeature* f = Feature()) AddRemoveMaterialStrokeButton(*f, /*undo=*/false, BtnUndo, BtnRedo);
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::btnClearClick() {
  if (TOAddRemoveMaterialFeature* f = Feature()) AddRemoveMaterialClearButton(*f, BtnUndo, BtnRedo);
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::chboxAutomaticClick() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // Written to the feature before UpdateColorMap, so that the map is rebuilt for the mode just
  // chosen.
  f->AutoScale = chboxAutomatic->isChecked();
  ScrollBarAccept->setEnabled(!f->AutoScale);
  ScrollBarMax->setEnabled(!f->AutoScale);
  f->UpdateColorMap();
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::ScrollBarAcceptChange() {
  TOAddRemoveMaterialFeature* f = Feature();
  // A change made by the form itself ends here; the code that made it refreshes the labels and the
  // map.
  if (!f || FLoadingSettings) return;
  UpdateScaleLabels();
  // Unlike the brush settings this takes effect at once, because it changes only how the result is
  // coloured.
  f->AcceptValue = AcceptOfPosition(ScrollBarAccept->value());
  f->UpdateColorMap();
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::ScrollBarMaxChange() {
  TOAddRemoveMaterialFeature* f = Feature();
  // Dragging in the colour map also moves this bar, under the guard, so that the dragged value is
  // not replaced by the bar's rounded one.
  if (!f || FLoadingSettings) return;
  UpdateScaleLabels();
  f->MaxValue = MaxOfPosition(ScrollBarMax->value());
  f->UpdateColorMap();
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::btnShowOriginalMouseDown() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // Shows the inputs and hides the result while the button is held. The release handler makes the
  // same two calls with the flags reversed, so a change to one needs the same change in the other.
  ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/true, /*visible=*/true, /*olderNodes=*/false);
  ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/false, /*visible=*/false, /*olderNodes=*/false);
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::btnShowOriginalMouseUp() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/true, /*visible=*/false, /*olderNodes=*/false);
  ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/false, /*visible=*/true, /*olderNodes=*/false);
  Redraw();
}

void TOAddRemoveMaterialFeatureBaseForm::GroupSettingsCollapse() { FitAddRemoveMaterialForm(*this, *ClientPanel); }

// ---- Show and hide

void TOAddRemoveMaterialFeatureBaseForm::FormShow() {
  // Theme and collapsed groups are set at the first show only, so groups that the user has opened
  // are not closed again by a later one.
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    GroupColorScale->SetCollapsed(true);
    GroupAdvanced->SetCollapsed(true);
  }
  TOFeatureBaseForm::FormShow();
  TOAddRemoveMaterialFeature* f = Feature();
  if (f) {
    // Rebuilt before the colour map and the buttons are set, so that they reflect the feature's
    // current state.
    f->Rebuild();
    if (f->ColorModel) {
      f->GetColorMap()->Visible = true;
      // The map can be placed only once it belongs to a view.
      if (f->GetColorMap()->View) f->GetColorMap()->PlaceRight();
    }
    // The strokes are kept in the feature, so the buttons are set from its counts and not from
    // what this form last did.
    BtnUndo->setEnabled(f->GetSelection()->Count > 0);
    BtnRedo->setEnabled(f->RedoSelection().Count > 0);
  }
  SetApplyEnabled(false);
  // Forgets the target and mouse button of an earlier show: no target area is drawn until a mouse
  // move finds a new one, and a release that was missed while hidden cannot continue a stroke.
  FTargetKnown = false;
  FLeftDown = false;
}

void TOAddRemoveMaterialFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  if (TOAddRemoveMaterialFeature* f = Feature()) {
    // Undoes what the form shows in the view, so the difference colours and the map do not stay
    // behind after it closes.
    f->RestoreModelColours();
    f->GetColorMap()->Visible = false;
  }
}

// ---- Mouse

void TOAddRemoveMaterialFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  if (button == mbLeft) {
    FLeftDown = true;
    // The settings must be copied before the sample is added, or the stroke would begin with the
    // radius and amplitude of the previous one.
    CopySettingsToFeature();
    f->AddStrokeSample(x, y);
    // The time is taken so that the first mouse move waits a full interval before it adds another
    // sample.
    FLastSampleTime = Clock();
    // A new stroke ends the chance to redo earlier ones and is itself something to undo.
    BtnRedo->setEnabled(false);
    BtnUndo->setEnabled(true);
  }
  if (f->ColorModel && f->GetColorMap()->Visible && f->GetColorMap()->MouseDown(button, shift, x, y)) Redraw();
}

bool TOAddRemoveMaterialFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return false;
  bool sampled = false;
  // Either sign of a held left button is enough: the press seen by this form or the state sent
  // with the move.
  if (FLeftDown || shift.Contains(ssLeft)) {
    const double now = Clock();
    // Limits the samples by time, not distance, so many quick mouse events do not each add one;
    // moves inside the interval are skipped.
    if (now - FLastSampleTime > kAddRemoveMaterialSampleInterval) {
      CopySettingsToFeature();
      f->AddStrokeSample(x, y);
      FLastSampleTime = now;
      sampled = true;
    }
  }
  bool found = false;
  // A move that added a sample does not search for the target as well; FTarget then keeps its last
  // position until a later move.
  if (!sampled && f->DrawTargetSphere) {
    found = AddRemoveMaterialTarget(*f, x, y, FTarget);
    FTargetKnown = found;
  }
  bool mapTook = false;
  if (f->ColorModel && f->GetColorMap()->Visible && f->GetColorMap()->MouseMove(shift, x, y)) {
    mapTook = true;
    // Without the guard the bar's handler would overwrite the dragged maximum with its rounded
    // one: 1.234 in a range of 0 to 2 gives position 62, which reads back as 1.24.
    TAddRemoveMaterialLoadingGuard loading(FLoadingSettings);
    f->MaxValue = f->GetColorMap()->ColorScale_Max;
    ScrollBarMax->setValue(PositionOfValue(f->MaxValue, f->MaxValueMin, f->MaxValueMax, 0, 100));
    UpdateScaleLabels();
    f->UpdateColorMap();
  }
  // One redraw covers whatever happened in this move, and a move that changed nothing costs none.
  if (sampled || found || mapTook) Redraw();
  // Only a sample changes the feature's strokes; finding a target or dragging the map does not
  // count as a change of the tree.
  if (sampled && FAssemblyForm) FAssemblyForm->IncTreeStateCounter();
  return false;
}

void TOAddRemoveMaterialFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  if (f->ColorModel && f->GetColorMap()->Visible && AddRemoveMaterialColorMapMouseUp(*f, button, shift, x, y)) {
    // As in UserMouseMove, the bar follows the feature's maximum here and must not write its
    // rounded value back.
    TAddRemoveMaterialLoadingGuard loading(FLoadingSettings);
    ScrollBarMax->setValue(PositionOfValue(f->MaxValue, f->MaxValueMin, f->MaxValueMax, 0, 100));
    UpdateScaleLabels();
    f->UpdateColorMap();
    Redraw();
  }
  if (button == mbLeft) {
    // Cleared for any left release that reaches a feature, so later moves stop adding samples
    // unless their shift state still reports the button.
    FLeftDown = false;
    // The difference colours are brought up to date before the redraw, so that the finished stroke
    // appears with them.
    if (f->ColorModel) f->UpdateDifferenceColours();
    Redraw();
    // Ends the stroke begun by the press, so the next press starts one of its own.
    f->CloseStroke();
  }
}

void TOAddRemoveMaterialFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOAddRemoveMaterialFeature* f = Feature();
  // The target area is drawn in drawing mode 1 alone, and only after a mouse move has found a
  // target.
  if (!f || !FTargetKnown || !f->DrawTargetSphere || mode != 1) return;
  // Takes the radius from the slider and not from the feature, which learns of it only at the next
  // copy, so the area shows the size the next stroke will have.
  DrawAddRemoveMaterialTargetArea(*f, FTarget, RadiusOfPosition(TrackBarRadius->value()));
}

// Enters the form under its class name, with a function that creates it for a document and gives
// ownership to the caller.
void RegisterAddRemoveMaterialEditor() {
  RegisterFeatureEditorClass("TOAddRemoveMaterialFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOAddRemoveMaterialFeatureBaseForm>(document);
                             });
}

namespace {
// Calls the registration as a side effect of initialising the constant, so no other code has to
// name this form.
const bool kOAddRemoveMaterialFeatureBaseFormRegistered = (RegisterAddRemoveMaterialEditor(), true);
}  // namespace
