/*
 * Builds the settings panel of the shell editor and turns left-button drags over the input model
 * into strokes on the feature. A drag runs through UserMouseDown, UserMouseMove and UserMouseUp,
 * which gather picked rays in FStroke and hand the stroke over on release. Strokes, undo and clear
 * then meet in StrokeChanged, where the feature updates its thickness colours before ShowThickness
 * maps them onto the output. Thickness edits go to the feature at once and are read back, with
 * FLoadingSettings blocking the echo. The output takes the mapped colours from FormShow on and
 * returns to the plain model colour after a rebuild or on FormHide.
 */
#include "tools/qt/OShellFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/OShellFeatureUnit.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr const char* kScaleKey = "Mordana_OShellFeatureBaseForm_ExtraThickness";
constexpr const char* kScaleText = "Extra Thickness";
constexpr uint8_t kModelColour = 1;
constexpr uint8_t kVertexColours = 4;
// Colour given to the output when the feature has no input model to take one from.
constexpr uint32_t kDefaultColour = 0x808080;

// The limits are set before the value, so that the starting value is judged against the final
// range. The lower limit differs by caller: thicknesses and radius start at 0.01, while the
// amplitude may go down to -99.99 because a stroke can also thin the wall.
TPBNumEdit* NewThicknessEdit(QWidget* parent, const char* name, double min, double value) {
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(min);
  edit->SetMaxValue(99.99L);
  edit->SetDecimals(2);
  edit->SetIncrement(0.01);
  edit->SetValue(value);
  return edit;
}

// Fills one grid row with caption, edit and unit. The unit label's object name is the caption's
// plus "Unit", so "LabelRadius" gives "LabelRadiusUnit".
void OShellFeatureBaseFormAddRow(QGridLayout& grid, int row, QWidget* parent, const char* name, const char* caption,
                                 const char* keyword, QWidget* edit) {
  grid.addWidget(NewLabel(parent, name, caption, keyword), row, 0);
  grid.addWidget(edit, row, 1);
  grid.addWidget(NewLabel(parent, (std::string(name) + "Unit").c_str(), "mm."), row, 2);
}

// Raises a flag for the length of a scope and then puts back the earlier value rather than false.
// A guard nested inside another therefore leaves the flag raised until the outer one ends.
struct TOShellFeatureBaseFormFlagGuard {
  explicit TOShellFeatureBaseFormFlagGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TOShellFeatureBaseFormFlagGuard() { Flag = Saved; }
  bool& Flag;
  bool Saved;
};

}  // namespace

TOShellFeatureBaseForm::TOShellFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), FColorMap(std::make_unique<TniColorMap>()) {
  setWindowTitle(QStringLiteral("Shell"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Settings");
  auto* grid = new QGridLayout(GroupSettings);
  EditGlobalThickness = NewThicknessEdit(GroupSettings, "EditGlobalThickness", 0.01, 0.6);
  OShellFeatureBaseFormAddRow(*grid, 0, GroupSettings, "LabelGlobalThickness", "Global thickness",
                              "!Mordana_OShellFeatureBaseForm_GlobalThickness", EditGlobalThickness);
  EditMinimumThickness = NewThicknessEdit(GroupSettings, "EditMinimumThickness", 0.01, 0.4);
  OShellFeatureBaseFormAddRow(*grid, 1, GroupSettings, "LabelMinimumThickness", "Minimum thickness",
                              "!Mordana_OShellFeatureBaseForm_MinimumThickness", EditMinimumThickness);
  EditAmplitude = NewThicknessEdit(GroupSettings, "EditAmplitude", -99.99, 0.01);
  OShellFeatureBaseFormAddRow(*grid, 2, GroupSettings, "LabelAmplitude", "Amplitude",
                              "!Mordana_OShellFeatureBaseForm_Amplitude", EditAmplitude);
  EditRadius = NewThicknessEdit(GroupSettings, "EditRadius", 0.01, 1.5);
  OShellFeatureBaseFormAddRow(*grid, 3, GroupSettings, "LabelRadius", "Radius", "!Mordana_OShellFeatureBaseForm_Radius",
                              EditRadius);
  ChBoxRelativeAmplitude = NewCheckBox(GroupSettings, "ChBoxRelativeAmplitude", "Relative amplitude", true,
                                       "!Mordana_OShellFeatureBaseForm_RelativeAmplitude");
  grid->addWidget(ChBoxRelativeAmplitude, 4, 0, 1, 3);
  BtnUndo = new QToolButton(GroupSettings);
  BtnUndo->setObjectName(QStringLiteral("BtnUndo"));
  BtnUndo->setText(QString(QChar(0x21B6)));
  BtnUndo->setToolTip(QStringLiteral("Undo!"));
  SetHelpKeyword(BtnUndo, QStringLiteral("!Mordana_Undo!"));
  BtnClear = NewButton(GroupSettings, "BtnClear", "Clear", "!Mordana_Clear");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtnUndo);
  buttons->addStretch(1);
  buttons->addWidget(BtnClear);
  grid->addLayout(buttons, 5, 0, 1, 3);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });

  // Both thickness edits share one handler because a change of either can move the other.
  // Amplitude and radius need none: AddStrokePoint reads them when a stroke begins.
  for (TPBNumEdit* e : {EditGlobalThickness, EditMinimumThickness})
    e->OnChangeValue = [this](TObject*) { EditMinimumThicknessChange(); };
  connect(ChBoxRelativeAmplitude, &QCheckBox::clicked, this, [this] { ChBoxRelativeAmplitudeClick(); });
  connect(BtnUndo, &QToolButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });

  // The scale of the extra thickness, hidden until the editor shows.
  if (FAssemblyForm)
    if (TRenderer* renderer = FAssemblyForm->GetRenderer()) FColorMap->View = renderer->View;
  // Moving the scale changes how values map to colours, not the values, so the handler recolours
  // the output without asking the feature for new ones.
  FColorMap->OnColorScaleChange = [this] { ColourScaleChanged(); };
  FColorMap->Visible = false;
  UpdateLanguage();
}

TOShellFeatureBaseForm::~TOShellFeatureBaseForm() = default;

// Null when no feature is attached or when it is of another class; the methods here test for that
// before using it.
TOShellFeature* TOShellFeatureBaseForm::Feature() const { return dynamic_cast<TOShellFeature*>(GetFeature()); }

void TOShellFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Also called at the end of the constructor, where the virtual call reaches this version even if a
// derived editor is being built. Without a document the English caption is used.
void TOShellFeatureBaseForm::UpdateLanguage() {
  TOFeatureBaseForm::UpdateLanguage();
  FScaleCaption = FAssemblyForm ? FAssemblyForm->Text(kScaleKey, kScaleText) : kScaleText;
  if (FColorMap) FColorMap->SetCaption(FScaleCaption);
}

void TOShellFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureBaseForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kScaleKey, kScaleText, filter);
}

// ---- Settings

void TOShellFeatureBaseForm::GetSettingsFromFeature() {
  TOFeatureBaseForm::GetSettingsFromFeature();
  TOShellFeature* f = Feature();
  if (!f) return;
  // Filling the edits may raise their change events. With the flag up, EditMinimumThicknessChange
  // and CopySettingsToFeature return early, so a half-loaded form is not written back to the
  // feature.
  TOShellFeatureBaseFormFlagGuard loading(FLoadingSettings);
  EditGlobalThickness->SetValue(f->GetGlobalThickness());
  EditMinimumThickness->SetValue(f->GetMinimumThickness());
  UpdateAmplitudeMinimum();
}

// Copies the two thicknesses alone. Amplitude and radius belong to the single stroke and travel
// with it, so changing them leaves earlier strokes as they were.
void TOShellFeatureBaseForm::CopySettingsToFeature() {
  TOFeatureBaseForm::CopySettingsToFeature();
  TOShellFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->SetGlobalThickness(static_cast<float>(EditGlobalThickness->GetValue()));
  f->SetMinimumThickness(static_cast<float>(EditMinimumThickness->GetValue()));
}

void TOShellFeatureBaseForm::EditMinimumThicknessChange() {
  if (FLoadingSettings) return;
  CopySettingsToFeature();
  // A minimum above the thickness lifted it: the edits show what the
  // feature keeps.
  if (TOShellFeature* f = Feature()) {
    // The guard stops the read-back from entering this handler again through the edits' change
    // events.
    TOShellFeatureBaseFormFlagGuard loading(FLoadingSettings);
    EditGlobalThickness->SetValue(f->GetGlobalThickness());
    EditMinimumThickness->SetValue(f->GetMinimumThickness());
  }
  if (TOShellFeature* f = Feature()) f->UpdateThicknessColours();
  ShowThickness();
  // Must follow the read-back, since the lower bound of the amplitude is worked out from the two
  // thickness edits.
  UpdateAmplitudeMinimum();
  SetApplyEnabled(true);
  Redraw();
}

void TOShellFeatureBaseForm::ChBoxRelativeAmplitudeClick() {
  const bool relative = ChBoxRelativeAmplitude->isChecked();
  // FRelative records the mode in which the amplitude is currently expressed. Returning when it
  // already matches keeps the value from being converted twice.
  if (relative == FRelative) return;
  FRelative = relative;
  const double global = EditGlobalThickness->GetValue();
  // Relative amplitudes count from the global thickness, absolute ones from zero. With a global
  // thickness of 0.6, a relative 0.01 becomes 0.61 when the box is cleared, and 0.61 becomes 0.01
  // when it is ticked again.
  const double amplitude = EditAmplitude->GetValue() + (relative ? -global : global);
  EditAmplitude->SetValue(amplitude);
  // The bound has to change between the two assignments. With thicknesses 0.6 and 0.4, an absolute
  // 0.5 becomes -0.1, which lies below the old bound of 0.4 but above the new one of -0.2.
  UpdateAmplitudeMinimum();
  // Once more: the old lower bound may have clipped the converted value.
  EditAmplitude->SetValue(amplitude);
}

// Keeps the painted wall from being set below the minimum thickness. With a global thickness of
// 0.6 and a minimum of 0.4, the bound is -0.2 in relative mode, since 0.6 - 0.2 = 0.4, and 0.4 in
// absolute mode.
void TOShellFeatureBaseForm::UpdateAmplitudeMinimum() {
  const double minimum = EditMinimumThickness->GetValue();
  EditAmplitude->SetMinValue(ChBoxRelativeAmplitude->isChecked() ? minimum - EditGlobalThickness->GetValue() : minimum);
}

void TOShellFeatureBaseForm::UpdateUndoButton() { BtnUndo->setEnabled(FUndoCount > 0); }

// Common end of a finished stroke, an undo and a clear. The feature's colours are updated first
// because ShowThickness displays what the feature last worked out.
void TOShellFeatureBaseForm::StrokeChanged() {
  UpdateUndoButton();
  if (TOShellFeature* f = Feature()) f->UpdateThicknessColours();
  ShowThickness();
  SetApplyEnabled(true);
  Redraw();
}

void TOShellFeatureBaseForm::BtnUndoClick() {
  if (TOShellFeature* f = Feature()) f->RemoveLastSequence();
  // The button is disabled at zero; the floor keeps the count valid for calls that reach this
  // method another way.
  FUndoCount = std::max(FUndoCount - 1, 0);
  StrokeChanged();
}

void TOShellFeatureBaseForm::BtnClearClick() {
  // Empties the feature's list, including strokes from before this showing, which FUndoCount does
  // not cover.
  if (TOShellFeature* f = Feature()) f->ClearSequences();
  FUndoCount = 0;
  StrokeChanged();
}

void TOShellFeatureBaseForm::GroupSettingsCollapse() {
  // The form as high as the group and the buttons below it, once the
  // layouts have taken the group's new height.
  ClientPanel->layout()->activate();
  ClientPanel->updateGeometry();
  if (QLayout* own = layout()) own->activate();
  adjustSize();
}

void TOShellFeatureBaseForm::RebuildFeature() {
  TOFeatureBaseForm::RebuildFeature();
  // The rebuilt output is shown in its plain colour until the next stroke, thickness edit or scale
  // change brings the thickness colours back. Apply goes off because the settings are now built
  // in.
  ShowModelColour();
  SetApplyEnabled(false);
}

// ---- Colours

void TOShellFeatureBaseForm::ShowModelColour() {
  TOShellFeature* f = Feature();
  TSysModel* output = f ? dynamic_cast<TSysModel*>(f->GetOutputModel()) : nullptr;
  if (!output) return;
  output->ColorFlags = kModelColour;
  output->Color = f->GetInputModel() ? f->GetInputModel()->Color : kDefaultColour;
  // Marks the model for redrawing; without it the changed colour settings might not reach the
  // screen.
  output->RenderInvalid = 1;
}

void TOShellFeatureBaseForm::ShowThickness() {
  TOShellFeature* f = Feature();
  TSysModel* output = f ? dynamic_cast<TSysModel*>(f->GetOutputModel()) : nullptr;
  if (!output || !FColorMap) return;
  output->ColorFlags = kVertexColours;
  output->TransparencyLevel = 0;
  output->BuildVertexFacetLinks(/*UsePool=*/true);
  FColorMap->ColoredModel = output;
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  // The output's own texture handler comes first, then the renderer's. Both the model and the
  // handler must be set before UpdateColors, which works on them.
  FColorMap->TextureHandler = output->TextureHandler ? output->TextureHandler
                              : renderer             ? renderer->TextureHandler
                                                     : nullptr;
  FColorMap->UpdateColors();
  output->RenderInvalid = 1;
}

void TOShellFeatureBaseForm::ColourScaleChanged() { ShowThickness(); }

void TOShellFeatureBaseForm::ComputeDifferenceMap() {
  TOShellFeature* f = Feature();
  TSysModel* output = f ? dynamic_cast<TSysModel*>(f->GetOutputModel()) : nullptr;
  if (!output) return;
  auto map = std::make_unique<TwyDifferenceMapComponentA>();
  map->IModel = nullptr;
  map->OModel = output;
  map->MaxDistance = 100000;
  map->Execute();
}

// ---- Show and hide

void TOShellFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  // Undo counts the strokes painted since the form was shown, so those the feature already holds
  // do not enable the button.
  FUndoCount = 0;
  UpdateUndoButton();
  FRelative = ChBoxRelativeAmplitude->isChecked();
  // The constructor may have run before a renderer existed, so the view is fetched again at each
  // showing.
  if (FAssemblyForm)
    if (TRenderer* renderer = FAssemblyForm->GetRenderer()) FColorMap->View = renderer->View;
  TniColorMap& c = *FColorMap;
  c.Visible = true;
  c.ShowColorScale = true;
  // A fixed range keeps a colour tied to the same thickness from one stroke to the next.
  c.AutoRange = false;
  c.UseTexture = true;
  c.SetCaption(FScaleCaption);
  c.ColorScale_Legal = 0.005f;
  c.ColorScale_Max = 2.5f;
  c.ColorScale_Bands = 20;
  c.TwoSidedScale = true;
  if (TOShellFeature* f = Feature()) f->UpdateThicknessColours();
  ShowThickness();
  c.PlaceRight();
  Redraw();
}

void TOShellFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  FColorMap->Visible = false;
  // A stroke still being drawn is dropped here; it has not reached the feature, which receives
  // strokes on mouse up.
  FStroke.reset();
  ShowModelColour();
}

// ---- Painting

bool TOShellFeatureBaseForm::AddStrokePoint(int32_t x, int32_t y) {
  TOShellFeature* f = Feature();
  TSysModel* input = f ? f->GetInputModel() : nullptr;
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  if (!input || !renderer || !renderer->View) return false;
  TVector3f origin, direction, hit;
  renderer->View->GetMouseRayInModel(origin, direction, x, y, input);
  direction = VectorNormalize3f(direction);
  if (!ShellPickFacet(*input, origin, direction, hit)) return false;
  // The stroke is created after the first hit, so a click beside the model leaves no empty stroke.
  // Its amplitude, radius and mode are fixed here; later changes to the edits apply to the next
  // stroke.
  if (!FStroke) {
    FStroke = std::make_unique<TOShellFeatureUserPointSequence>();
    FStroke->Amplitude = static_cast<float>(EditAmplitude->GetValue());
    FStroke->Radius = static_cast<float>(EditRadius->GetValue());
    FStroke->RelativeAmplitude = ChBoxRelativeAmplitude->isChecked();
  }
  const TOShellFeatureUserPoint point(origin, direction);
  FStroke->AddPoint(&point);
  return true;
}

void TOShellFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // An event taken by the colour scale goes no further, so dragging the scale over the model
  // neither paints nor reaches the base form.
  if (FColorMap->Visible && FColorMap->MouseDown(button, shift, x, y)) {
    Redraw();
    return;
  }
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  if (button == mbLeft && FAssemblyForm && AddStrokePoint(x, y)) SetApplyEnabled(true);
}

bool TOShellFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (FColorMap->Visible && FColorMap->MouseMove(shift, x, y)) {
    Redraw();
    return true;
  }
  bool handled = false;
  if (FStroke) {
    // The result is ignored on purpose: a drag that leaves the model adds no points there and goes
    // on with the same stroke when it returns. A drag that began beside the model has no stroke
    // and paints nothing.
    AddStrokePoint(x, y);
    handled = true;
  }
  TOFeatureBaseForm::UserMouseMove(shift, x, y);
  SetApplyEnabled(true);
  return handled;
}

void TOShellFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (FColorMap->Visible && FColorMap->MouseUp(button, shift, x, y)) {
    Redraw();
    return;
  }
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  if (!FStroke) return;
  // Taking the stroke out of FStroke first means none is in progress while the colours are
  // refreshed. The local keeps ownership, so the pointer passed to AddSequence is valid only until
  // this method returns.
  std::unique_ptr<TOShellFeatureUserPointSequence> stroke = std::move(FStroke);
  if (TOShellFeature* f = Feature()) f->AddSequence(stroke.get());
  ++FUndoCount;
  StrokeChanged();
}

void TOShellFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  // Drawn after the base form's own drawing, so that the scale comes on top.
  if (FColorMap && FColorMap->Visible) FColorMap->Draw(mode == 1);
}

void RegisterShellEditor() {
  RegisterFeatureEditorClass("TOShellFeatureBaseForm", [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
    return std::make_unique<TOShellFeatureBaseForm>(document);
  });
}

namespace {
// Registers the editor during static initialisation, before main in an ordinary program; the comma
// expression just supplies a value for the constant.
const bool kOShellFeatureBaseFormRegistered = (RegisterShellEditor(), true);
}  // namespace
