/*
 * Builds a small sculpting panel and turns slider moves, clicks and mouse drags into changes of an
 * add/remove material feature. The amplitude and display choices are written to the feature as the
 * controls change, while the brush radius waits in FBrushRadius until CopySettingsToFeature runs
 * just before a sample. A left press starts a stroke, moves add samples limited by Clock, and a
 * release closes it. FLoadingSettings tells slider moves made by the code from those of the user.
 * FormShow must rebuild the feature before it applies the colour switches, and FormHide takes the
 * colours and the legend away again.
 */
#include "hearing/shell/qt/OAddRemoveMaterialFeatureSimpleFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/niColorMapUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// These two values go into the output mesh's ColorFlags: this one while the difference colours are
// off, the next while they are on.
constexpr uint8_t kAddRemoveSimplePlainColours = 1;
constexpr uint8_t kAddRemoveSimpleVertexColours = 4;
constexpr int32_t kAddRemoveSimpleBands = 5;
// The removing range starts where the adding one does: slider position p
// takes 0.08 - p / 100 away.
constexpr float kAddRemoveSimpleAmplitudeBase = 0.08f;

// Rounds instead of truncating because 0.08f times 100 falls just below 8 and a plain cast could
// give 7. Comparisons and slider positions go through these whole hundredths, so float noise
// cannot move a value across a limit.
int32_t AddRemoveSimpleHundredths(float amplitude) {
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(amplitude) * 100.0));
}

}  // namespace

// Clock is a public member that starts as the steady clock, so a caller can replace it to control
// how drag samples are spaced.
TOAddRemoveMaterialFeatureSimpleForm::TOAddRemoveMaterialFeatureSimpleForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), Clock(AddRemoveMaterialSteadySeconds) {
  setObjectName(QStringLiteral("OAddRemoveMaterialFeatureSimpleForm"));
  setWindowTitle(QStringLiteral("Add/Remove Material"));
  // The panel works without confirmation: its handlers change the feature directly, so the base
  // form's buttons are hidden, where they exist.
  for (QPushButton* b : {BtnOK, BtnCancel, BtnApply})
    if (b) b->hide();
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Ostrava_AddRemove_Settings");
  auto* settings = new QGridLayout(GroupSettings);
  lblRadius = NewLabel(GroupSettings, "lblRadius", "Radius:", "!Ostrava_AddRemove_Radius");
  // Position p stands for a radius of (p + 1) / 2, so 0 gives 0.5 and 10 gives 5.5.
  TrackBarRadius = NewTrackBar(GroupSettings, "TrackBarRadius", 0, 10, 1, 0);
  TrackBarRadius->setPageStep(1);
  Label39 = NewLabel(GroupSettings, "Label39", "small", "!Ostrava_AddRemove_LabelSmall");
  Label40 = NewLabel(GroupSettings, "Label40", "medium", "!Ostrava_AddRemove_LabelMedium");
  Label41 = NewLabel(GroupSettings, "Label41", "large", "!Ostrava_AddRemove_LabelLarge");
  Label40->setAlignment(Qt::AlignHCenter);
  Label41->setAlignment(Qt::AlignRight);
  settings->addWidget(lblRadius, 0, 0, 1, 3);
  settings->addWidget(TrackBarRadius, 1, 0, 1, 3);
  settings->addWidget(Label39, 2, 0);
  settings->addWidget(Label40, 2, 1);
  settings->addWidget(Label41, 2, 2);
  lblAmplitude = NewLabel(GroupSettings, "lblAmplitude", "Amplitude:", "!Ostrava_AddRemove_Amplitude");
  RadioBtnAdd = new QRadioButton(QStringLiteral("Add"), GroupSettings);
  RadioBtnAdd->setObjectName(QStringLiteral("RadioBtnAdd"));
  RadioBtnAdd->setChecked(true);
  RadioBtnRemove = new QRadioButton(QStringLiteral("Remove"), GroupSettings);
  RadioBtnRemove->setObjectName(QStringLiteral("RadioBtnRemove"));
  // The same positions 8 to 20 serve both directions. Position 13 means 0.13 when adding and 0.08
  // - 0.13 = -0.05 when removing.
  TrackBarAmplitude = NewTrackBar(GroupSettings, "TrackBarAmplitude", 8, 20, 1, 8);
  TrackBarAmplitude->setPageStep(1);
  settings->addWidget(lblAmplitude, 3, 0);
  settings->addWidget(RadioBtnAdd, 3, 1);
  settings->addWidget(RadioBtnRemove, 3, 2);
  settings->addWidget(TrackBarAmplitude, 4, 0, 1, 3);
  BtnUndo = NewButton(GroupSettings, "BtnUndo", "Undo", "!Ostrava_AddRemove_Undo");
  BtnRedo = NewButton(GroupSettings, "BtnRedo", "Redo", "!Ostrava_AddRemove_Redo");
  BtnUndo->setEnabled(false);
  BtnRedo->setEnabled(false);
  settings->addWidget(BtnUndo, 5, 0);
  settings->addWidget(BtnRedo, 5, 2);
  client->addWidget(GroupSettings);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", "!Ostrava_AddRemove_Advanced");
  auto* advanced = new QVBoxLayout(GroupAdvanced);
  TntLabel1 = NewLabel(GroupAdvanced, "TntLabel1", "Transparency", "!Ostrava_AddRemove_Transparency");
  TransparencyTrackBar = NewTrackBar(GroupAdvanced, "TransparencyTrackBar", 0, 10, 1, 0);
  ChBoxShowColorMap =
      NewCheckBox(GroupAdvanced, "ChBoxShowColorMap", "Show color map", true, "!Ostrava_AddRemove_ShowColorMap");
  ChBoxUseBands = NewCheckBox(GroupAdvanced, "ChBoxUseBands", "Use bands", false, "!Ostrava_AddRemove_UseBands");
  ChBoxShowTargetArea =
      NewCheckBox(GroupAdvanced, "ChBoxShowTargetArea", "Show target area", true, "!Ostrava_AddRemove_ShowTargetArea");
  ChBoxShowLegend = NewCheckBox(GroupAdvanced, "ChBoxShowLegend", "Show legend", true, "!Ostrava_AddRemove_ShowLegend");
  for (QWidget* w : {static_cast<QWidget*>(TntLabel1), static_cast<QWidget*>(TransparencyTrackBar),
                     static_cast<QWidget*>(ChBoxShowColorMap), static_cast<QWidget*>(ChBoxUseBands),
                     static_cast<QWidget*>(ChBoxShowTargetArea), static_cast<QWidget*>(ChBoxShowLegend)})
    advanced->addWidget(w);
  client->addWidget(GroupAdvanced);

  auto* buttons = new QHBoxLayout;
  btnShowOriginal = NewButton(ClientPanel, "btnShowOriginal", "&Show orig.", "!Ostrava_AddRemove_ShowOriginal");
  btnClear = NewButton(ClientPanel, "btnClear", "C&lear", "!Ostrava_AddRemove_Clear");
  buttons->addWidget(btnShowOriginal);
  buttons->addWidget(btnClear);
  client->addLayout(buttons);
  // The call is virtual, so a derived form's override takes the later calls. While this
  // constructor runs, it would still reach this class's own version.
  FitGroups({GroupSettings, GroupAdvanced}, [this] { GroupSettingsCollapse(); });

  // The signals are connected after the controls exist and have their first values, so no handler
  // can run on a null control or react to the setup above.
  connect(TrackBarRadius, &QSlider::valueChanged, this, [this] { TrackBarRadiusChange(); });
  connect(TrackBarAmplitude, &QSlider::valueChanged, this, [this] { TrackBarAmplitudeChange(); });
  // clicked fires for the user but not for setChecked, so code may set the radio buttons and check
  // boxes freely. The sliders' valueChanged also fires on setValue, which is why they need
  // FLoadingSettings.
  connect(RadioBtnAdd, &QRadioButton::clicked, this, [this] { RadioBtnAddRemoveClick(); });
  connect(RadioBtnRemove, &QRadioButton::clicked, this, [this] { RadioBtnAddRemoveClick(); });
  connect(TransparencyTrackBar, &QSlider::valueChanged, this, [this] {
    // The loading test sits here and not in the handler because undo, redo and clear call the
    // handler directly to put the transparency back.
    if (!FLoadingSettings) TransparencyTrackBarChange();
  });
  connect(ChBoxShowColorMap, &QCheckBox::clicked, this, [this] { ChBoxShowColorMapClick(); });
  connect(ChBoxUseBands, &QCheckBox::clicked, this, [this] { ChBoxUseBandsClick(); });
  connect(ChBoxShowTargetArea, &QCheckBox::clicked, this, [this] { ChBoxShowTargetAreaClick(); });
  connect(ChBoxShowLegend, &QCheckBox::clicked, this, [this] { ChBoxShowLegendClick(); });
  connect(BtnUndo, &QPushButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnRedo, &QPushButton::clicked, this, [this] { BtnRedoClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  // Pressed and released are used in place of clicked, so the original shows just as long as the
  // button is held down.
  connect(btnShowOriginal, &QPushButton::pressed, this, [this] { btnShowOriginalMouseDown(); });
  connect(btnShowOriginal, &QPushButton::released, this, [this] { btnShowOriginalMouseUp(); });
  UpdateLanguage();
}

TOAddRemoveMaterialFeatureSimpleForm::~TOAddRemoveMaterialFeatureSimpleForm() = default;

// Gives null when there is no feature or it is of another class, so callers test the result before
// using it.
TOAddRemoveMaterialFeature* TOAddRemoveMaterialFeatureSimpleForm::Feature() const {
  return dynamic_cast<TOAddRemoveMaterialFeature*>(GetFeature());
}

void TOAddRemoveMaterialFeatureSimpleForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Works from the check boxes alone and keeps no state, so it can be called again after a change to
// either of them.
void TOAddRemoveMaterialFeatureSimpleForm::ApplyColorMapVisibility() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  f->GetColorMap()->Visible = ChBoxShowColorMap->isChecked() && ChBoxShowLegend->isChecked();
  f->ShowColorMap = ChBoxShowColorMap->isChecked();
}

// ---- Settings

void TOAddRemoveMaterialFeatureSimpleForm::GetSettingsFromFeature() {
  TOFeatureBaseForm::GetSettingsFromFeature();
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // Moving the sliders below emits valueChanged. Without the guard the amplitude handler would
  // write back a value using the radio buttons' old state, as these are set last.
  TAddRemoveMaterialLoadingGuard loading(FLoadingSettings);
  // Limits the radius first and then snaps it to the nearest half: 2.3 becomes 4.6, rounds to 5
  // and gives 2.5. The slider then goes to 5 - 1 = 4, and its handler, which has no loading test,
  // computes the same 2.5 again.
  FBrushRadius = static_cast<float>(std::nearbyint(std::clamp(f->Radius, 0.5f, 5.5f) * 2.0) * 0.5);
  TrackBarRadius->setValue(static_cast<int32_t>(std::nearbyint(FBrushRadius * 2.0)) - 1);
  TrackBarAmplitude->setRange(8, 20);
  // The sign is judged in hundredths, so an amplitude that rounds to zero takes the removing
  // range. A small positive one such as 0.03 is raised to 0.08, the least that can be added.
  if (AddRemoveSimpleHundredths(f->Amplitude) > 0) {
    f->AmplitudeMin = 0.08f;
    f->AmplitudeMax = 0.2f;
    if (AddRemoveSimpleHundredths(f->Amplitude) < 8) f->Amplitude = 0.08f;
    if (AddRemoveSimpleHundredths(f->Amplitude) > 20) f->Amplitude = 0.2f;
    TrackBarAmplitude->setValue(AddRemoveSimpleHundredths(f->Amplitude));
  } else {
    f->AmplitudeMin = -0.12f;
    f->AmplitudeMax = 0;
    f->Amplitude = std::max(-0.12f, f->Amplitude);
    // The amplitude is zero or negative here, so subtracting it moves the slider up: -0.05 gives 8
    // + 5 = 13, and the lower limit -0.12 gives 20.
    TrackBarAmplitude->setValue(8 - AddRemoveSimpleHundredths(f->Amplitude));
  }
  // Read after the limits have been applied. Zero counts as adding.
  const bool removing = AddRemoveSimpleHundredths(f->Amplitude) < 0;
  RadioBtnRemove->setChecked(removing);
  RadioBtnAdd->setChecked(!removing);
  TSysModel* output = f->OutputMesh();
  // The division drops the remainder, so a level of 100 shows as position 6. The loading test in
  // the slider's connection keeps the feature from being changed to 90 just by opening the
  // settings.
  TransparencyTrackBar->setValue(output ? output->GetTransparencyLevel() / 15 : 0);
}

void TOAddRemoveMaterialFeatureSimpleForm::CopySettingsToFeature() {
  TOFeatureBaseForm::CopySettingsToFeature();
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // The radius reaches the feature here and not when the slider moves. The mouse handlers call
  // this before adding a sample, so a new radius holds from the next sample on.
  f->Radius = FBrushRadius;
  ApplyColorMapVisibility();
}

// ---- Brush

void TOAddRemoveMaterialFeatureSimpleForm::TrackBarRadiusChange() {
  FBrushRadius = static_cast<float>(TrackBarRadius->value() + 1) * 0.5f;
  // The target area is drawn with FBrushRadius, so a repaint shows the new size even before a
  // sample is taken.
  Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::TrackBarAmplitudeChange() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  const float hundredths = static_cast<float>(TrackBarAmplitude->value()) / 100.0f;
  // With the slider at 15, adding gives 0.15 and removing gives 0.08 - 0.15 = -0.07.
  f->Amplitude = RadioBtnAdd->isChecked() ? hundredths : kAddRemoveSimpleAmplitudeBase - hundredths;
}

void TOAddRemoveMaterialFeatureSimpleForm::RadioBtnAddRemoveClick() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // Keeps the slider's own handler from writing the amplitude a second time, rounded to a whole
  // hundredth.
  TAddRemoveMaterialLoadingGuard loading(FLoadingSettings);
  const int32_t h = AddRemoveSimpleHundredths(f->Amplitude);
  // Clicking the button that is already checked must not flip the sign back, so the amplitude is
  // mirrored only if it still lies in the other range.
  if (RadioBtnAdd->isChecked() && h <= 0) {
    f->Amplitude = kAddRemoveSimpleAmplitudeBase - f->Amplitude;
    f->AmplitudeMin = 0.08f;
    f->AmplitudeMax = 0.2f;
    TrackBarAmplitude->setValue(AddRemoveSimpleHundredths(f->Amplitude));
  } else if (RadioBtnRemove->isChecked() && h >= 8) {
    // Mirroring about the base keeps the slider in place: 0.15 becomes -0.07, whose position is 8
    // + 7 = 15. The smallest added amount, 0.08, becomes zero at position 8.
    f->Amplitude = kAddRemoveSimpleAmplitudeBase - f->Amplitude;
    f->AmplitudeMin = -0.12f;
    f->AmplitudeMax = 0;
    TrackBarAmplitude->setValue(8 - AddRemoveSimpleHundredths(f->Amplitude));
  }
}

// ---- Display switches

void TOAddRemoveMaterialFeatureSimpleForm::ChBoxShowColorMapClick() {
  // Also called from FormShow, so it applies the check box's present state and does not rely on
  // that state having changed. The output mesh may be null, in which case just the feature and the
  // colour map are updated.
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  TSysModel* output = f->OutputMesh();
  TniColorMap& c = *f->GetColorMap();
  if (ChBoxShowColorMap->isChecked()) {
    if (output) output->ColorFlags = kAddRemoveSimpleVertexColours;
    f->UpdateDifferenceColours();
    ChBoxUseBands->setEnabled(true);
  } else {
    if (output) output->ColorFlags = kAddRemoveSimplePlainColours;
    // Bands are drawn through a texture, so switching the colours off also resets the band
    // settings in both the feature and the colour map before the mesh loses its textures.
    f->UseTexture = false;
    f->NumberOfBands = 0;
    c.UseTexture = false;
    c.ColorScale_Bands = 0;
    if (output) output->ClearTextures(/*KeepFacetTexCoords=*/false);
    f->RestoreModelColours();
    ChBoxUseBands->setEnabled(false);
    // setChecked emits no click, so ChBoxUseBandsClick does not run; the fields it would reset
    // were cleared above. Switching the colours on again therefore starts without bands.
    ChBoxUseBands->setChecked(false);
  }
  // Must follow the changes to the colour map's texture and band fields, which it is meant to take
  // up.
  c.UpdateColors();
  ChBoxShowLegend->setEnabled(ChBoxShowColorMap->isChecked());
  ApplyColorMapVisibility();
  Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::ChBoxUseBandsClick() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  const bool bands = ChBoxUseBands->isChecked();
  f->UseTexture = bands;
  f->NumberOfBands = bands ? kAddRemoveSimpleBands : 0;
  // The feature and its colour map each hold these two settings. They are copied across so that
  // the model and the legend agree.
  f->GetColorMap()->UseTexture = f->UseTexture;
  f->GetColorMap()->ColorScale_Bands = f->NumberOfBands;
  f->GetColorMap()->UpdateColors();
  Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::ChBoxShowLegendClick() {
  ApplyColorMapVisibility();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::ChBoxShowTargetAreaClick() { Redraw(); }

void TOAddRemoveMaterialFeatureSimpleForm::TransparencyTrackBarChange() {
  // Positions 0 to 10 give 0 to 150, which fits the byte without wrapping.
  if (TOAddRemoveMaterialFeature* f = Feature())
    f->SetTransparency(static_cast<uint8_t>(TransparencyTrackBar->value() * 15));
}

// ---- Buttons

void TOAddRemoveMaterialFeatureSimpleForm::BtnUndoClick() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  AddRemoveMaterialStrokeButton(*f, /*undo=*/true, BtnUndo, BtnRedo);
  // The rebuild copied the input's transparency.
  TransparencyTrackBarChange();
}

void TOAddRemoveMaterialFeatureSimpleForm::BtnRedoClick() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  AddRemoveMaterialStrokeButton(*f, /*undo=*/false, BtnUndo, BtnRedo);
  // As after undo, the slider's level is applied again to the rebuilt result.
  TransparencyTrackBarChange();
}

void TOAddRemoveMaterialFeatureSimpleForm::btnClearClick() {
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  AddRemoveMaterialClearButton(*f, BtnUndo, BtnRedo);
  TransparencyTrackBarChange();
  Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::btnShowOriginalMouseDown() {
  // Inputs and outputs are switched in opposite directions, so one of the two sets is shown at a
  // time; the release handler reverses both.
  ShowInputModels(true);
  ShowOutputModels(false);
  Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::btnShowOriginalMouseUp() {
  ShowInputModels(false);
  ShowOutputModels(true);
  Redraw();
}

void TOAddRemoveMaterialFeatureSimpleForm::ShowInputModels(bool visible) {
  if (TOAddRemoveMaterialFeature* f = Feature())
    ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/true, visible, /*olderNodes=*/false);
}

void TOAddRemoveMaterialFeatureSimpleForm::ShowOutputModels(bool visible) {
  if (TOAddRemoveMaterialFeature* f = Feature())
    ShowAddRemoveMaterialModelNodes(*f, /*inputs=*/false, visible, /*olderNodes=*/false);
}

void TOAddRemoveMaterialFeatureSimpleForm::GroupSettingsCollapse() { FitAddRemoveMaterialForm(*this, *ClientPanel); }

// ---- Show and hide

void TOAddRemoveMaterialFeatureSimpleForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  ApplyColorMapVisibility();
  // The legend is placed only once its colour map has a view.
  if (f->GetColorMap()->View) f->GetColorMap()->PlaceRight();
  // The rebuild comes before the colour switch below, which sets the colour flags on the output
  // mesh and computes its difference colours.
  f->Rebuild();
  // No click happens when the form opens, so the handler is called directly to bring the mesh, the
  // bands and the legend in line with the check box.
  ChBoxShowColorMapClick();
  ChBoxShowLegend->setEnabled(ChBoxShowColorMap->isChecked());
  // The feature may already hold strokes when the form opens, so both buttons take their state
  // from its stored entries.
  BtnUndo->setEnabled(f->GetSelection()->Count > 0);
  BtnRedo->setEnabled(f->RedoSelection().Count > 0);
  // Forgets the target and any drag left from an earlier showing, so nothing is drawn or sampled
  // until the mouse acts again.
  FTargetKnown = false;
  FLeftDown = false;
}

void TOAddRemoveMaterialFeatureSimpleForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  if (TOAddRemoveMaterialFeature* f = Feature()) {
    // Only the feature's display state is reset. The check boxes keep theirs, and FormShow applies
    // them again.
    f->RestoreModelColours();
    f->GetColorMap()->Visible = false;
    f->ShowColorMap = false;
  }
}

// ---- Mouse

void TOAddRemoveMaterialFeatureSimpleForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f || button != mbLeft) return;
  FLeftDown = true;
  // Puts the current radius into the feature before the first sample is taken with it.
  CopySettingsToFeature();
  f->AddStrokeSample(x, y);
  // The first sample is taken at once, so a plain click also sculpts. The waiting time for the
  // drag counts from here.
  FLastSampleTime = Clock();
  // The new stroke can be undone and leaves nothing to redo, so the buttons are set without asking
  // the feature.
  BtnRedo->setEnabled(false);
  BtnUndo->setEnabled(true);
  if (ChBoxShowColorMap->isChecked() && ChBoxShowLegend->isChecked() &&
      f->GetColorMap()->MouseDown(button, shift, x, y))
    Redraw();
}

bool TOAddRemoveMaterialFeatureSimpleForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return false;
  // Updated on each move, with or without a button held, so the target area follows the mouse
  // before a stroke begins.
  FTargetKnown = AddRemoveMaterialTarget(*f, x, y, FTarget);
  bool sampled = false;
  if (FLeftDown || shift.Contains(ssLeft)) {
    const double now = Clock();
    // Moves that arrive too soon are dropped, not queued, which keeps the number of samples
    // bounded however fast events come. The wait must be strictly longer than the interval.
    if (now - FLastSampleTime > kAddRemoveMaterialSampleInterval) {
      CopySettingsToFeature();
      f->AddStrokeSample(x, y);
      FLastSampleTime = now;
      sampled = true;
    }
  }
  bool mapTook = false;
  // The legend gets the move only while it is showing, and the model's colours are refreshed when
  // it reports that it used the event.
  if (ChBoxShowColorMap->isChecked() && ChBoxShowLegend->isChecked() && f->GetColorMap()->MouseMove(shift, x, y)) {
    mapTook = true;
    f->UpdateColorMap();
  }
  if (FTargetKnown || sampled || mapTook) Redraw();
  return false;
}

void TOAddRemoveMaterialFeatureSimpleForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  TOAddRemoveMaterialFeature* f = Feature();
  if (!f) return;
  // Cleared before the colour work, which is done on the release of any button and not just the
  // left one.
  if (button == mbLeft) FLeftDown = false;
  if (ChBoxShowColorMap->isChecked()) {
    if (ChBoxShowLegend->isChecked() && AddRemoveMaterialColorMapMouseUp(*f, button, shift, x, y)) {
      f->UpdateColorMap();
      Redraw();
    }
    // Brings the difference colours up to date with the shape the finished stroke has left.
    f->UpdateDifferenceColours();
    Redraw();
  }
  // Any button ends the stroke.
  f->CloseStroke();
}

void TOAddRemoveMaterialFeatureSimpleForm::DrawTarget() {
  TOAddRemoveMaterialFeature* f = Feature();
  // Uses the form's own radius instead of the feature's, which may lag behind the slider until the
  // next sample.
  if (f && FTargetKnown) DrawAddRemoveMaterialTargetArea(*f, FTarget, FBrushRadius);
}

void TOAddRemoveMaterialFeatureSimpleForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  // The target is drawn after the base form's drawing and in this one mode only, so it is not
  // repeated in the other drawing passes.
  if (mode == 1 && ChBoxShowTargetArea->isChecked()) DrawTarget();
}

void RegisterAddRemoveMaterialSimpleEditor() {
  // The editor is registered under its class name with a function that makes one for a document.
  // The document becomes the owner argument, the window stays null, and the caller owns the
  // returned editor.
  RegisterFeatureEditorClass("TOAddRemoveMaterialFeatureSimpleForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOAddRemoveMaterialFeatureSimpleForm>(document);
                             });
}

namespace {
// Initialising this constant runs the registration at program start. The comma expression discards
// the void call and yields true, so the constant exists just for that effect.
const bool kOAddRemoveMaterialFeatureSimpleFormRegistered = (RegisterAddRemoveMaterialSimpleEditor(), true);
}  // namespace
