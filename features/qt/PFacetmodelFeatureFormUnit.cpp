/*
 * Shows how one owned mesh model is drawn and lets the user change that, recolour the model and
 * save it. Moving a control changes only the form; ApplySettingsToModel, reached from Apply, OK
 * and SetFormState, copies the controls into FModel and marks its render data as out of date.
 * GetSettingsFromModel carries values the other way. The wireframe choice and its line width live
 * in the form rather than in the model, and are refreshed in the same apply step. The popup menu
 * acts on the model directly, without waiting for Apply.
 */
#include "features/qt/PFacetmodelFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TPFacetmodelFeatureForm);

namespace {

using namespace modeldisplay;

// The extensions the node's Save As writes.
bool HasNodeWriter(const std::string& ext) {
  // Upper case and without the dot, the shape that ExtractFileExtUpper answers. The comparison is
  // exact, so "STL" passes and "stl" would not. SaveModelAs refuses whatever is not named here
  // before any writer is called, so a new format has to be added here too.
  static const char* const kExtensions[] = {"STL", "TXT", "PLY", "PTS", "PTA", "ASC",
                                            "WRL", "EMF", "DXF", "IGS", "DAT", "Z3"};
  for (const char* known : kExtensions)
    if (ext == known) return true;
  return false;
}

// Answers Flags with the one bit set or cleared and the other bits untouched: flags 5 with bit 4
// off gives 1, and with bit 2 on gives 7. The cast is needed because the bit operators work on
// int.
uint8_t WithBit(uint8_t flags, uint8_t bit, bool on) {
  return static_cast<uint8_t>(on ? (flags | bit) : (flags & ~bit));
}

QWidget* AddPanel(QTabWidget* tabs, const char* name, const char* caption) {
  auto* panel = new QWidget(tabs);
  panel->setObjectName(QString::fromLatin1(name));
  tabs->addTab(panel, QString::fromUtf8(caption));
  return panel;
}

}  // namespace

// The model is made in the initializer list because the body already needs it: SetVisible at the
// end writes to its display flags. Signals are connected after the controls have their starting
// values, so building the window runs none of the handlers.
TPFacetmodelFeatureForm::TPFacetmodelFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window), FModel(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("Facetmodel feature"));
  PanelAccelerated = AddPanel(TC1, "PanelAccelerated", "Accelerated");
  PanelObjects = AddPanel(TC1, "PanelObjects", "Objects");

  auto* grid = new QGridLayout(PanelSettings);
  ChBoxEnableSmoothShading =
      NewCheckBox(PanelSettings, "ChBoxEnableSmoothShading", "Enable smooth shading", /*checked=*/true);
  // The starting angle of 70 appears three times: here, in the label's text and as the default of
  // FRememberedAngle. Change them together, since no signal is connected yet that would bring the
  // label in line.
  TrackBarSmoothAngle = NewTrackBar(PanelSettings, "TrackBarSmoothAngle", 0, 90, 10, 70);
  LabelSmoothAngle = NewLabel(PanelSettings, "LabelSmoothAngle", "70");
  // The two bytes are the degree sign in UTF-8.
  LabelDegree = NewLabel(PanelSettings, "LabelDegree", "\xC2\xB0");
  ChBoxShowBackFace = NewCheckBox(PanelSettings, "ChBoxShowBackFace", "Show back face", /*checked=*/true);
  ChBoxShowTrianglePoints =
      NewCheckBox(PanelSettings, "ChBoxShowTrianglePoints", "Show triangle points", /*checked=*/false);
  LabelSizeTrianglePoints = NewLabel(PanelSettings, "LabelSizeTrianglePoints", "Size ");
  EditSizeTrianglePoints = NewSpinEdit(PanelSettings, "EditSizeTrianglePoints", 1, 9, 2);
  ChBoxShowTriangleEdges =
      NewCheckBox(PanelSettings, "ChBoxShowTriangleEdges", "Show triangle edges", /*checked=*/false);
  LabelSizeTriangleEdges = NewLabel(PanelSettings, "LabelSizeTriangleEdges", "Size ");
  EditSizeTriangleEdges = NewSpinEdit(PanelSettings, "EditSizeTriangleEdges", 1, 9, 2);
  ChBoxShowAsWireframe = NewCheckBox(PanelSettings, "ChBoxShowAsWireframe", "Show as wireframe", /*checked=*/false);
  LabelSizeWireframeLines = NewLabel(PanelSettings, "LabelSizeWireframeLines", "Size ");
  EditSizeWireframeLines = NewSpinEdit(PanelSettings, "EditSizeWireframeLines", 1, 9, 2);
  ChBoxShowSplines = NewCheckBox(PanelSettings, "ChBoxShowSplines", "Show splines", /*checked=*/true);
  grid->addWidget(ChBoxEnableSmoothShading, 0, 0, 1, 3);
  grid->addWidget(TrackBarSmoothAngle, 1, 0, 1, 2);
  grid->addWidget(LabelSmoothAngle, 1, 2, Qt::AlignRight);
  grid->addWidget(LabelDegree, 1, 3);
  grid->addWidget(ChBoxShowBackFace, 2, 0, 1, 4);
  const std::pair<QCheckBox*, std::pair<QLabel*, TPBSpinEdit*>> sized[] = {
      {ChBoxShowTrianglePoints, {LabelSizeTrianglePoints, EditSizeTrianglePoints}},
      {ChBoxShowTriangleEdges, {LabelSizeTriangleEdges, EditSizeTriangleEdges}},
      {ChBoxShowAsWireframe, {LabelSizeWireframeLines, EditSizeWireframeLines}}};
  // The three boxes that have a size take rows 3 to 5, which leaves row 6 for the splines box
  // below. Their sizes start disabled to match the unchecked boxes; from then on SizeCheckBoxClick
  // keeps the two in step.
  int row = 3;
  for (const auto& [box, size] : sized) {
    grid->addWidget(box, row, 0);
    grid->addWidget(size.first, row, 1, Qt::AlignRight);
    grid->addWidget(size.second, row, 2, 1, 2);
    size.first->setEnabled(false);
    size.second->setEnabled(false);
    ++row;
  }
  grid->addWidget(ChBoxShowSplines, row, 0, 1, 4);

  auto* advanced = new QVBoxLayout(PanelAdvanced);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelTransparencyLevel", "Transparency"));
  TrackBarTransparencyLevel = NewTrackBar(PanelAdvanced, "TrackBarTransparencyLevel", 0, 100, 10, 0);
  advanced->addWidget(TrackBarTransparencyLevel);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelAmbient", "Ambient"));
  TrackBar1 = NewTrackBar(PanelAdvanced, "TrackBar1", 0, 100, 10, 0);
  advanced->addWidget(TrackBar1);
  RadioGroupColors = NewRadioGroup(PanelAdvanced, "RadioGroupColors", " Colors ", {"Default", "Facet", "Vertex"});
  advanced->addWidget(RadioGroupColors);
  ChBoxShowPointNormals = NewCheckBox(PanelAdvanced, "ChBoxShowPointNormals", "Show point normals", false);
  advanced->addWidget(ChBoxShowPointNormals);
  advanced->addStretch(1);

  RadioGroupTransparencyMode = AddTransparencyModes(PanelAccelerated);

  AddObjectDisplayBoxes(PanelObjects, chboxUseGLNurbsRenderer, chboxTrimmedSurfaces, chboxPatchwireframe);

  // The clicked signal comes from the user and not from setChecked. Code that sets this box
  // therefore calls the handler itself, as GetSettingsFromModel does, or sets the slider itself,
  // as SetFormState does.
  connect(ChBoxEnableSmoothShading, &QCheckBox::clicked, this, [this] { ChBoxEnableSmoothShadingClick(); });
  connect(TrackBarSmoothAngle, &QSlider::valueChanged, this, [this] { TrackBarSmoothAngleChange(); });
  // The splines box shares the edges handler, which looks at the edges box.
  for (QCheckBox* box : {ChBoxShowTrianglePoints, ChBoxShowTriangleEdges, ChBoxShowAsWireframe, ChBoxShowSplines})
    connect(box, &QCheckBox::toggled, this, [this] { SizeCheckBoxClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this] { TC1Change(); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });

  FPopupMenu.Add("PopupMenuMR_SetColor", "Set &Color...",
                 [this](TObject* sender) { PopupMenuMR_SetColorClick(sender); });
  FPopupMenu.Add("PopupMenuMR_SaveAs", "Save &As...", [this](TObject* sender) { PopupMenuMR_SaveAsClick(sender); });
  FPopupMenu.Add("PopupMenuMR_Separator", "-", nullptr);
  const std::pair<TFeatureMenuItem**, std::pair<const char*, const char*>> counts[] = {
      {&PopupMenuMR_FacetCount, {"PopupMenuMR_FacetCount", "Facets"}},
      {&PopupMenuMR_VertexCount, {"PopupMenuMR_VertexCount", "Vertices"}},
      {&PopupMenuMR_SplineCount, {"PopupMenuMR_SplineCount", "Splines"}},
      {&PopupMenuMR_SketchCount, {"PopupMenuMR_SketchCount", "Sketches"}},
      {&PopupMenuMR_ObjectCount, {"PopupMenuMR_ObjectCount", "Objects"}}};
  // Each new menu item is stored through the pointer to its member, so Rebuild can find it later.
  // The caption stays "---" until the first Rebuild puts a number there; the hint says what is
  // counted.
  for (const auto& [slot, texts] : counts) {
    *slot = FPopupMenu.Add(texts.first, "---", nullptr);
    (*slot)->Hint = texts.second;
  }

  SetShowState(/*value=*/false);
  // Inside the constructor this runs the SetVisible of this class, even when a derived form
  // overrides it.
  SetVisible(/*value=*/true);
  // Copies the starting values of the controls, so that GetNodeWireframe and GetWireframeLineWidth
  // agree with the window before anything has been applied.
  FWireframe = ChBoxShowAsWireframe->isChecked();
  FWireframeLineWidth = static_cast<int32_t>(EditSizeWireframeLines->GetValue());
}

// Defined here rather than in the header, which only forward-declares TSysModel: destroying the
// unique_ptr needs the complete type. The resets free the model and the list before the base
// destructor runs.
TPFacetmodelFeatureForm::~TPFacetmodelFeatureForm() {
  FModel.reset();
  FModelList.reset();
}

void TPFacetmodelFeatureForm::FormShow() {
  TPFeatureForm::FormShow();
  // The transparency modes can be chosen only with acceleration on and a model that is not fully
  // opaque (level other than 0). This is decided at showing time, so a level applied while the
  // window is open counts from the next showing.
  RadioGroupTransparencyMode->setEnabled(GlobalBaseProperty().UseAcceleration && FModel->TransparencyLevel != 0);
}

void TPFacetmodelFeatureForm::TC1Change() {
  // Qt's tab widget shows the page of each tab by itself.
}

void TPFacetmodelFeatureForm::SetVisible(bool value) {
  // Compared before the base call, while GetFeatureVisible still tells the old state. A call that
  // changes nothing leaves the flag and the render data alone, but still reaches the base.
  if (value != GetFeatureVisible()) {
    if (value) {
      FModel->DisplayFlags |= kShown;
    } else {
      // A hidden model gives up its render data as well as its shown flag. The complement is an
      // int, hence the cast back to the width of the flags.
      FModel->DisplayFlags &= static_cast<uint8_t>(~kShown);
      FModel->FreeRenderData();
    }
  }
  TPFeatureForm::SetVisible(value);
}

// Computes no geometry: the model is held ready-made, so this refreshes the counts and reports
// success at once. Callers that have changed the model run it to bring the menu up to date.
void TPFacetmodelFeatureForm::Rebuild() {
  const std::pair<TFeatureMenuItem*, int64_t> counts[] = {{PopupMenuMR_FacetCount, FModel->Facets.Count},
                                                          {PopupMenuMR_VertexCount, FModel->Vertices.Count},
                                                          {PopupMenuMR_SplineCount, FModel->Splines->SplineCount},
                                                          {PopupMenuMR_SketchCount, FModel->Sketches->SketchCount},
                                                          {PopupMenuMR_ObjectCount, FModel->SysObjects->ObjectCount}};
  for (const auto& [item, count] : counts) item->Caption = " " + IntToStrThousands(static_cast<int32_t>(count));
  SetRebuildSucceeded(/*value=*/true);
  EndRebuild(2);
  // Makes the next drawing build its render data from the present model.
  FModel->RenderInvalid = 1;
}

// The form owns the list and refills it with its single model on each call. Callers must not
// delete it, and the pointer is good only as long as the form lives.
TFeatureModelList* TPFacetmodelFeatureForm::GetModelList() {
  if (!FModelList) FModelList = std::make_unique<TFeatureModelList>();
  FModelList->Clear();
  FModelList->Add(FModel.get());
  return FModelList.get();
}

void TPFacetmodelFeatureForm::GetFormState(TFeatureFormState& state) {
  TPFeatureForm::GetFormState(state);
  // A state of another type gets only the base part; the same test guards SetFormState.
  auto* s = dynamic_cast<TPFacetModelFeatureFormState*>(&state);
  if (!s) return;
  // Taken from the applied value, not from the check box, so a wireframe tick that was never
  // applied is not stored. The other values come straight from the controls.
  s->ShowAsWireframe = FWireframe;
  s->ShowBackFace = ChBoxShowBackFace->isChecked();
  s->ShowTrianglePoints = ChBoxShowTrianglePoints->isChecked();
  s->ShowTriangleEdges = ChBoxShowTriangleEdges->isChecked();
  s->ShowSplines = ChBoxShowSplines->isChecked();
  s->EnableSmoothShading = ChBoxEnableSmoothShading->isChecked();
  s->SmoothAngle = TrackBarSmoothAngle->value();
  s->TransparencyLevel = TrackBarTransparencyLevel->value();
  s->Colors = RadioGroupColors->GetItemIndex();
  s->ShowPointNormals = ChBoxShowPointNormals->isChecked();
}

void TPFacetmodelFeatureForm::SetFormState(TFeatureFormState& state) {
  TPFeatureForm::SetFormState(state);
  auto* s = dynamic_cast<TPFacetModelFeatureFormState*>(&state);
  if (!s) return;
  ChBoxShowAsWireframe->setChecked(s->ShowAsWireframe);
  ChBoxShowBackFace->setChecked(s->ShowBackFace);
  ChBoxShowTrianglePoints->setChecked(s->ShowTrianglePoints);
  ChBoxShowTriangleEdges->setChecked(s->ShowTriangleEdges);
  ChBoxShowSplines->setChecked(s->ShowSplines);
  ChBoxEnableSmoothShading->setChecked(s->EnableSmoothShading);
  // Sets the stored angle directly. The smooth shading box was set without a click, so its handler
  // has not exchanged the angle for the remembered one.
  TrackBarSmoothAngle->setValue(s->SmoothAngle);
  TrackBarTransparencyLevel->setValue(s->TransparencyLevel);
  // An index outside the group's items falls back to the first choice: with three items, both -1
  // and 3 select item 0.
  RadioGroupColors->SetItemIndex(s->Colors >= 0 && s->Colors < RadioGroupColors->ItemCount() ? s->Colors : 0);
  ChBoxShowPointNormals->setChecked(s->ShowPointNormals);
  // Needed because setting the controls does not touch the model; the restored state would
  // otherwise show in the window only.
  ApplySettingsToModel();
}

void TPFacetmodelFeatureForm::BtnApplyClick() {
  ApplySettingsToModel();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Applies first, so that the rebuild and its final invalidation see the new settings, and hides
// the window last.
void TPFacetmodelFeatureForm::BtnOKClick() {
  BtnApplyClick();
  Rebuild();
  hide();
}

// Switching smoothing off is expressed as angle 0. With the slider at 55, off remembers 55 and
// moves the slider to 0; on again brings back 55.
void TPFacetmodelFeatureForm::ChBoxEnableSmoothShadingClick() {
  const bool on = ChBoxEnableSmoothShading->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(TrackBarSmoothAngle), static_cast<QWidget*>(LabelSmoothAngle),
                     static_cast<QWidget*>(LabelDegree)})
    w->setEnabled(on);
  if (on) {
    TrackBarSmoothAngle->setValue(FRememberedAngle);
  } else {
    // Must come before the slider is zeroed, or 0 would be remembered. The change handler that the
    // zeroing triggers does not touch the remembered angle.
    FRememberedAngle = TrackBarSmoothAngle->value();
    TrackBarSmoothAngle->setValue(0);
  }
  // Set here as well, because the slider sends no signal when its value stays the same.
  LabelSmoothAngle->setText(QString::number(TrackBarSmoothAngle->value()));
  FSettingsChanged = true;
}

void TPFacetmodelFeatureForm::TrackBarSmoothAngleChange() {
  LabelSmoothAngle->setText(QString::number(TrackBarSmoothAngle->value()));
  FSettingsChanged = true;
}

// Looks at all three boxes whichever one changed, so one handler serves them all and calling it
// again does no harm.
void TPFacetmodelFeatureForm::SizeCheckBoxClick() {
  LabelSizeTrianglePoints->setEnabled(ChBoxShowTrianglePoints->isChecked());
  EditSizeTrianglePoints->setEnabled(ChBoxShowTrianglePoints->isChecked());
  LabelSizeTriangleEdges->setEnabled(ChBoxShowTriangleEdges->isChecked());
  EditSizeTriangleEdges->setEnabled(ChBoxShowTriangleEdges->isChecked());
  LabelSizeWireframeLines->setEnabled(ChBoxShowAsWireframe->isChecked());
  EditSizeWireframeLines->setEnabled(ChBoxShowAsWireframe->isChecked());
}

void TPFacetmodelFeatureForm::PopupMenuMR_SetColorClick(TObject* /*sender*/) {
  TColor color = static_cast<TColor>(FModel->Color);
  // A cancelled choice leaves the model and the view as they were.
  if (!GetFeatureUIService().PickColor(color)) return;
  FModel->Color = static_cast<uint32_t>(color);
  FModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TPFacetmodelFeatureForm::PopupMenuMR_SaveAsClick(TObject* /*sender*/) {
  std::string fileName;
  if (AskModelSaveFile(fileName)) SaveModelAs(fileName);
}

bool TPFacetmodelFeatureForm::SaveModelAs(const std::string& chosen) {
  FModel->AttributeVersion = 4;
  std::string fileName = chosen;
  // A name without an extension gets ".stl", so "part" is written as "part.stl" and the extension
  // tested below is "STL". A name such as "part.obj" is kept and then refused.
  if (ExtractFileExtUpper(fileName).empty()) fileName += ".stl";
  const std::string ext = ExtractFileExtUpper(fileName);
  // The dialog also offers formats nothing writes: say so instead of
  // writing nothing silently.
  if (!HasNodeWriter(ext)) {
    ShowMessageWide(FAssemblyForm
                        ? FAssemblyForm->Text("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported")
                        : std::string("File format not supported"));
    return false;
  }
  // A writer that fails by throwing a standard exception ends in a message and the answer false;
  // other kinds of exception pass through to the caller.
  try {
    SaveModelByExtension(*FModel, fileName, "facetModel", 100, 0, FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr);
  } catch (const std::exception& e) {
    ::ShowError(e.what());
    return false;
  }
  return true;
}

// Touches only the model. The controls keep their values, so the next ApplySettingsToModel writes
// them into this model unless GetSettingsFromModel has run in between.
void TPFacetmodelFeatureForm::CopyModelFrom(TPFacetmodelFeatureForm& other) { FModel->Assign(*other.FModel); }

void TPFacetmodelFeatureForm::GetSettingsFromModel() {
  TrackBarTransparencyLevel->setValue(FModel->TransparencyLevel);
  ChBoxShowBackFace->setChecked(FModel->DisplayFlags & kBackFaces);
  ChBoxShowTrianglePoints->setChecked(FModel->DisplayFlags & kTrianglePoints);
  ChBoxShowTriangleEdges->setChecked(FModel->DisplayFlags & kTriangleEdges);
  ChBoxShowSplines->setChecked(FModel->Splines->Visible);
  EditSizeTrianglePoints->SetValue(FModel->PointSize);
  EditSizeTriangleEdges->SetValue(FModel->EdgeLineWidth);
  const int angle = FModel->SmoothAngle;
  ChBoxEnableSmoothShading->setChecked(angle != 0);
  // Called by hand because setChecked sends no click. It enables or disables the angle controls
  // and, when the box is on, moves the slider to the remembered angle.
  ChBoxEnableSmoothShadingClick();
  // Has to follow the handler, which may just have put another angle on the slider. For a model
  // angle of 45 and a remembered 70, the slider goes to 70 and then to 45.
  TrackBarSmoothAngle->setValue(angle);
  TrackBarSmoothAngleChange();
}

void TPFacetmodelFeatureForm::ApplySettingsToModel() {
  TSysModel& model = *FModel;
  // Stored before RecalcNormals, so that the new angle is in the model when the normals are worked
  // out. The slider's range of 0 to 90 fits the byte.
  model.SmoothAngle = static_cast<uint8_t>(TrackBarSmoothAngle->value());
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  model.TransparencyLevel = static_cast<uint8_t>(TrackBarTransparencyLevel->value());
  model.DisplayFlags = WithBit(model.DisplayFlags, kBackFaces, ChBoxShowBackFace->isChecked());
  FWireframe = ChBoxShowAsWireframe->isChecked();
  FWireframeLineWidth = static_cast<int32_t>(EditSizeWireframeLines->GetValue());
  model.DisplayFlags = WithBit(model.DisplayFlags, kTrianglePoints, ChBoxShowTrianglePoints->isChecked());
  model.PointSize = static_cast<uint8_t>(EditSizeTrianglePoints->GetValue());
  model.DisplayFlags = WithBit(model.DisplayFlags, kTriangleEdges, ChBoxShowTriangleEdges->isChecked());
  model.EdgeLineWidth = static_cast<uint8_t>(EditSizeTriangleEdges->GetValue());
  model.DisplayFlags = WithBit(model.DisplayFlags, kPointNormals, ChBoxShowPointNormals->isChecked());
  const int colors = RadioGroupColors->GetItemIndex();
  // Without a valid choice (index -1, for example) the first colour source is used, and the mode
  // below becomes 0 in the same way.
  model.ColorFlags = kColorSources[colors >= 0 && colors < 3 ? colors : 0];
  model.TransparencyMode = static_cast<uint8_t>(std::max(0, RadioGroupTransparencyMode->GetItemIndex()));
  // Built from zero, so the three boxes alone decide the whole byte; bits set elsewhere are not
  // carried over.
  uint8_t objectFlags = 0;
  if (chboxUseGLNurbsRenderer->isChecked()) objectFlags |= kNurbsRenderer;
  if (chboxTrimmedSurfaces->isChecked()) objectFlags |= kTrimmedSurfaces;
  if (chboxPatchwireframe->isChecked()) objectFlags |= kPatchWireframe;
  model.ObjectDisplayFlags = objectFlags;
  model.SysObjects->CallHookNoArgs();
  model.Splines->Visible = ChBoxShowSplines->isChecked();
  model.RenderInvalid = 1;
}
