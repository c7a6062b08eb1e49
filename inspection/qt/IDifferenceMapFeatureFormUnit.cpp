/*
 * Compares the linked input with a reference, either as a coloured distance map between two models
 * or as a plot between two sets of 2D slices. DifferenceMode, set from the combo box, decides
 * which branch Rebuild takes. The model branch measures on a world-space copy, writes the values
 * back to the input's vertices, colours them through FColorMap and keeps a placed copy in
 * ResultModel for drawing. The slice branch borrows the sections of a slice form, and
 * PrepareSliceData must run before BuildPlot, which reads the scale that it leaves in
 * FSliceWindow. That window sees copies of the sketches, renewed by UpdateSliceWindowSketches.
 */
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "inspection/SliceDistanceSketchUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/ibRenderer.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIDifferenceMapFeatureForm);

namespace {

// Side length of the square sketch area; the primitive list and the polylines made from the
// splines are given the same size.
constexpr float kDiffMapSketchSize = 10000;
constexpr TColor kDiffMapSketchColour = 0xFF0000;  // blue
// Grey (192, 192, 192) at alpha 96.
constexpr uint32_t kDiffMapWindowColour = 0x60C0C0C0;
// Handed to both BeginRebuild and EndRebuild, which have to get the same value.
constexpr uint8_t kDiffMapRebuildMode = 4;
// Values for a model's ColorFlags: one colour for the whole model, or the colours of its vertices.
constexpr uint8_t kDiffMapOneColour = 1;
constexpr uint8_t kDiffMapVertexColours = 4;
// The plot's scale of maximum and tolerance, the whiskers' lengthening and
// the step along the curves.
constexpr float kPlotDivisor = 5;
constexpr float kWhiskerScale = 2;
constexpr float kPlotStep = 1;
// The component's grid parameters and its largest distance counted.
constexpr int32_t kReferenceGridFrom = 100;
constexpr int32_t kReferenceGridTo = 0;
constexpr float kDiffMapMaxDistance = 1000.0f;

// The values are the entry positions in the combo box, and those of the next enumeration are the
// positions in the radio group. Reordering the captions without these would swap the modes.
enum TDiffMapMethod : int { dmmModel, dmmSlice };
enum TDiffMapPlot : int { dmpBand, dmpWhiskers };

QGroupBox* DiffMapGroup(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Builds an edit with the range 0 to 1000000 and its label in a new grid row. The label's object
// name is derived from the edit's, so EditBands gets LabelEditBands.
TPBNumEdit* DiffMapEdit(QGroupBox* group, QGridLayout* grid, const char* name, const char* label, double value,
                        int decimals) {
  auto* edit = NewRangeEdit<TPBNumEdit>(group, name, 0, 1000000, value, decimals);
  AddRow(grid, (std::string("Label") + name).c_str(), label, edit);
  return edit;
}

// The row-major placement of a model's node; false for none.
bool DiffMapWorldMatrix(const TSysModel& model, TMatrix4x4f& m) {
  // The matrix is left unwritten on false, so a caller has to test the result before using it.
  if (!model.Transform) return false;
  model.Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  return true;
}

// Item's place in Document whose data is Data; null when none is.
TFeatureTreeItem* DiffMapItemOf(TAssemblyForm* document, const TObject* data) {
  if (!data || !document) return nullptr;
  // Compared, never followed, until found among the document's items.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = document->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == data) return item;
  }
}

}  // namespace

TIDifferenceMapFeatureForm::TIDifferenceMapFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window),
      FColorMap(std::make_unique<TColorMapForm>(window)),
      SliceSketch(std::make_unique<TSysSketch>()),
      FSliceWindowModel(std::make_unique<TSysModel>()),
      FSliceWindow(std::make_unique<Tni2DWindow>()),
      FDifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()) {
  setWindowTitle(QStringLiteral("Difference map"));
  auto* settings = new QVBoxLayout(TabSheetSettings);

  GroupBoxDifferenceBetween = DiffMapGroup(TabSheetSettings, "GroupBoxDifferenceBetween", "Difference between");
  auto* between = new QVBoxLayout(GroupBoxDifferenceBetween);
  ComboBoxDifferenceMapMethod =
      NewComboBox(GroupBoxDifferenceBetween, "ComboBoxDifferenceMapMethod",
                  {QStringLiteral("Input-Reference model"), QStringLiteral("Input-Reference 2D slice")}, dmmModel);
  between->addWidget(ComboBoxDifferenceMapMethod);

  GroupBoxReferences = DiffMapGroup(TabSheetSettings, "GroupBoxReferences", "References");
  auto* references = new QVBoxLayout(GroupBoxReferences);
  ListBoxDifferenceMapRefForm = new QListWidget(GroupBoxReferences);
  ListBoxDifferenceMapRefForm->setObjectName(QStringLiteral("ListBoxDifferenceMapRefForm"));
  ListBoxDifferenceMapRefForm->setSelectionMode(QAbstractItemView::MultiSelection);
  ListBoxDifferenceMapRefForm->setFixedHeight(40);
  BtnClearDifferenceRef = NewButton(GroupBoxReferences, "BtnClearDifferenceRef", "Clear", nullptr);
  references->addWidget(ListBoxDifferenceMapRefForm);
  references->addWidget(BtnClearDifferenceRef);

  GroupBoxGeneralSettings = DiffMapGroup(TabSheetSettings, "GroupBoxGeneralSettings", "General settings");
  auto* general = new QGridLayout(GroupBoxGeneralSettings);
  EditAcceptDist = DiffMapEdit(GroupBoxGeneralSettings, general, "EditAcceptDist", "Acceptable difference", 0.1, 3);
  EditMaxDist = DiffMapEdit(GroupBoxGeneralSettings, general, "EditMaxDist", "Max difference", 0.5, 3);
  EditBands = DiffMapEdit(GroupBoxGeneralSettings, general, "EditBands", "Number of bands", 4, 0);

  GroupBoxSliceSettings = DiffMapGroup(TabSheetSettings, "GroupBoxSliceSettings", "2D slice-2D slice settings");
  auto* slice = new QVBoxLayout(GroupBoxSliceSettings);
  RadioGroupDifferenceMapSlice = NewRadioGroup(GroupBoxSliceSettings, "RadioGroupDifferenceMapSlice", "Plot type",
                                               {QStringLiteral("Difference map"), QStringLiteral("Wisker plot")});
  RadioGroupDifferenceMapSlice->SetItemIndex(dmpBand);
  slice->addWidget(RadioGroupDifferenceMapSlice);

  GroupBoxModelSettings = DiffMapGroup(TabSheetSettings, "GroupBoxModelSettings", "Model-Model settings");
  auto* model = new QGridLayout(GroupBoxModelSettings);
  ChBoxAutoScale = NewCheckBox(GroupBoxModelSettings, "ChBoxAutoScale", "Automatic difference scale", true);
  ChBoxDetailed = NewCheckBox(GroupBoxModelSettings, "ChBoxDetailed", "Detailed", true);
  CheckBoxUseTexture = NewCheckBox(GroupBoxModelSettings, "CheckBoxUseTexture", "Use texture", false);
  chboxBand = NewCheckBox(GroupBoxModelSettings, "chboxBand", "Bands", false);
  for (QCheckBox* box : {ChBoxAutoScale, ChBoxDetailed, CheckBoxUseTexture, chboxBand})
    model->addWidget(box, model->rowCount(), 0, 1, 2);
  EditSearchCubeGridSize =
      DiffMapEdit(GroupBoxModelSettings, model, "EditSearchCubeGridSize", "Search cube grid size [mm]", 1.0, 2);
  EditLimitDist = DiffMapEdit(GroupBoxModelSettings, model, "EditLimitDist", "Distance limit [mm]", 4.0, 2);
  // Shown for the user's settings; no computation reads them.
  chboxRefine = NewCheckBox(GroupBoxModelSettings, "chboxRefine", "Refine", false);
  model->addWidget(chboxRefine, model->rowCount(), 0, 1, 2);
  EditRefineSize = DiffMapEdit(GroupBoxModelSettings, model, "EditRefineSize", "Refine edge size", 0.3, 2);

  for (QGroupBox* box : {GroupBoxDifferenceBetween, GroupBoxReferences, GroupBoxGeneralSettings, GroupBoxSliceSettings,
                         GroupBoxModelSettings})
    settings->addWidget(box);
  settings->addStretch(1);
  PageControl1->setCurrentWidget(TabSheetSettings);

  // While FLoading is set, changes made to the controls do not start the handlers.
  connect(ComboBoxDifferenceMapMethod, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) ComboBoxDifferenceMapMethodChange();
  });
  connect(RadioGroupDifferenceMapSlice, &TRadioGroup::ItemIndexChanged, this, [this] {
    if (!FLoading) RadioGroupDifferenceMapSliceClick();
  });
  connect(BtnClearDifferenceRef, &QPushButton::clicked, this, [this] { BtnClearDifferenceRefClick(); });
  KeyNewControls("IDifferenceMapFeatureForm");

  // The sketch lies in the plane x = 0 through the origin, with u along z and v along y.
  SliceSketch->PlaneOrigin = {0, 0, 0};
  SliceSketch->AxisU = {0, 0, 1};
  SliceSketch->AxisV = {0, 1, 0};
  SliceSketch->SetWidth(kDiffMapSketchSize);
  SliceSketch->SetHeight(kDiffMapSketchSize);
  SliceSketch->BorderColor = kDiffMapSketchColour;

  Tni2DWindow& w = *FSliceWindow;
  // The window gets a plain pointer; this form goes on owning the model.
  w.Model = FSliceWindowModel.get();
  w.PanelColor = kDiffMapWindowColour;
  // The size of 10 stands for not yet sized: FormShow replaces any width under 20 by one taken
  // from the view.
  w.SetWidth(10);
  w.SetHeight(10);
  // Start values for the scale; PrepareSliceData overwrites all three from the edits before a plot
  // is built.
  w.ColorScale_Legal = 0;
  w.ColorScale_Max = 10;
  w.ColorScale_Bands = 5;
  w.Visible = false;
  w.OnColorScaleChange = [] {};

  FColorMap->Document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // Called by hand because the first index was set before the signal was connected. It needs the
  // three settings groups, which exist by now.
  ComboBoxDifferenceMapMethodChange();
  // A new map shows its colours once computed, as a new extraction shows
  // its result; the base's setter, since nothing is computed yet.
  TIFeatureForm::SetVisible(true);
}

TIDifferenceMapFeatureForm::~TIDifferenceMapFeatureForm() {
  // The window's model holds copies of the sketches; nothing points back.
  FSliceWindow->OnColorScaleChange = nullptr;
}

// ---- Links

TSysModel* TIDifferenceMapFeatureForm::InputModel() const { return LinkedModelItem() ? LinkedModel() : nullptr; }

TFeatureTreeItem* TIDifferenceMapFeatureForm::ReferenceModelItem() const {
  return DiffMapItemOf(FAssemblyForm, RefFacetModelFeatureForm_SAVELINK);
}

// The link is matched against the document's items first, so the cast is made on data that a live
// item holds. It gives null when that data is not a slice form.
TI2DSliceExtractFeatureForm* TIDifferenceMapFeatureForm::ReferenceSliceForm() const {
  TFeatureTreeItem* item = DiffMapItemOf(FAssemblyForm, RefFeatureForm_SAVELINK);
  return item ? dynamic_cast<TI2DSliceExtractFeatureForm*>(item->GetData()) : nullptr;
}

void TIDifferenceMapFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || item == FTreeItem) return;
  ComboBoxDifferenceMapMethodChange();
  // Once a slice reference is listed, further links of either kind are ignored until the list is
  // cleared.
  if (ListBoxDifferenceMapRefForm->count() == 0) {
    const TAssyFeature kind = TAssyForm::KindOf(item);
    IFeatureInterface* f = GetItemFeatureInterface(item);
    if (f && kind == afPModel) {
      // The dependency moves along with the link: the old node lets go of this feature unless the
      // same node is linked again.
      if (TFeatureTreeItem* old = ReferenceModelItem(); old && old != item && FTreeItem)
        if (IFeatureInterface* o = GetItemFeatureInterface(old)) o->RemoveDependant(FTreeItem);
      if (FTreeItem) f->AddDependant(FTreeItem);
      RefFacetModelFeatureForm_SAVELINK = item->GetData();
    } else if (f && kind == afI2DSliceExtract) {
      if (FTreeItem) f->AddDependant(FTreeItem);
      RefFeatureForm_SAVELINK = item->GetData();
      // The list entry doubles as the mark that a slice reference is set; both this method and the
      // Clear button test the list's count.
      ListBoxDifferenceMapRefForm->addItem(QString::fromStdString(item->GetText()));
      if (f->GetVisible()) SetSliceFormHighlight(hlt_selected_medium);
    }
  }
  Redraw();
}

void TIDifferenceMapFeatureForm::BtnClearDifferenceRefClick() {
  if (ListBoxDifferenceMapRefForm->count() == 0) return;
  // The dependency is taken back while the link still leads to the item. Only the slice link is
  // cleared here; the link to the reference model stays.
  if (TFeatureTreeItem* item = DiffMapItemOf(FAssemblyForm, RefFeatureForm_SAVELINK); item && FTreeItem)
    if (IFeatureInterface* f = GetItemFeatureInterface(item)) f->RemoveDependant(FTreeItem);
  RefFeatureForm_SAVELINK = nullptr;
  ListBoxDifferenceMapRefForm->clear();
}

void TIDifferenceMapFeatureForm::SetSliceFormHighlight(THighLightType value) {
  if (TI2DSliceExtractFeatureForm* slice = ReferenceSliceForm()) slice->HighLight_SAVE = value;
}

// ---- Modes and visibility

void TIDifferenceMapFeatureForm::SetColouringMode(uint8_t mode) {
  // The input and the result copy are switched together, so the node and the form's own drawing
  // show the same colouring. Either may be missing.
  if (TSysModel* input = InputModel()) input->ColorFlags = mode;
  if (ResultModel) ResultModel->ColorFlags = mode;
}

void TIDifferenceMapFeatureForm::ShowInputNode(bool shown) {
  TFeatureTreeItem* node = LinkedModelItem();
  if (IFeatureInterface* f = node ? GetItemFeatureInterface(node) : nullptr) f->SetVisible(shown);
}

// Brings the settings groups, DifferenceMode and, when the form is visible, the windows into line
// with the combo box. It starts from all groups hidden and sets the state afresh, so Rebuild,
// FormShow and AddFeatureLink can call it without a change of method.
void TIDifferenceMapFeatureForm::ComboBoxDifferenceMapMethodChange() {
  GroupBoxModelSettings->hide();
  GroupBoxReferences->hide();
  GroupBoxSliceSettings->hide();
  if (ComboBoxDifferenceMapMethod->currentIndex() == dmmSlice) {
    GroupBoxReferences->show();
    GroupBoxSliceSettings->show();
    DifferenceMode = 1;
  } else {
    GroupBoxModelSettings->show();
    DifferenceMode = 0;
  }
  // A hidden form stops here: its mode and groups are up to date, but the colour map and the slice
  // window are left as they are.
  if (!isVisible()) return;
  if (DifferenceMode == 0) {
    SetColouringMode(kDiffMapVertexColours);
    FColorMap->show();
    FSliceWindow->Visible = false;
    SetSliceFormHighlight(hlt_none);
  } else {
    // The plot is drawn in its own window, so the input node comes back in one plain colour to go
    // with it.
    ShowInputNode(true);
    SetColouringMode(kDiffMapOneColour);
    FColorMap->hide();
    FSliceWindow->Visible = true;
    TFeatureTreeItem* slice = DiffMapItemOf(FAssemblyForm, RefFeatureForm_SAVELINK);
    IFeatureInterface* f = slice ? GetItemFeatureInterface(slice) : nullptr;
    if (f && f->GetVisible()) SetSliceFormHighlight(hlt_selected_medium);
  }
  Redraw();
}

void TIDifferenceMapFeatureForm::RadioGroupDifferenceMapSliceClick() {
  // Redraws the plot from the slices and the scale already fetched; a change of plot type needs no
  // new slice data.
  BuildPlot();
  Redraw();
}

void TIDifferenceMapFeatureForm::SetVisible(bool value) {
  TIFeatureForm::SetVisible(value);
  // Called from the base's construction too, before the windows exist.
  if (FColorMap && FSliceWindow) UpdateVisibility();
}

void TIDifferenceMapFeatureForm::ApplyColorMap() {
  TSysModel* input = InputModel();
  if (!input) return;
  TColorMapForm& map = *FColorMap;
  map.AutoRange = ChBoxAutoScale->isChecked();
  map.Tolerance = static_cast<float>(EditAcceptDist->GetValue());
  map.Range = static_cast<float>(EditMaxDist->GetValue());
  map.Model = input;
  input->RenderInvalid = 1;
  // Picks the colour scheme. Without texture, Detailed chooses between 1 and 0. With texture that
  // choice is overridden: 3 with bands, 2 without. Detailed, Use texture and Bands ticked together
  // therefore give 3.
  map.Scheme = ChBoxDetailed->isChecked() ? 1 : 0;
  if (CheckBoxUseTexture->isChecked()) map.Scheme = chboxBand->isChecked() ? 3 : 2;
  map.UpdateModelColors();
}

void TIDifferenceMapFeatureForm::UpdateVisibility() {
  if (PickVisible()) {
    if (DifferenceMode == 0) {
      // The node is hidden just while the form is open, when OpenGLDraw shows ResultModel in its
      // place. With the form closed the node stays and carries the colours itself.
      if (isVisible()) ShowInputNode(false);
      SetColouringMode(kDiffMapVertexColours);
      FColorMap->show();
      // The node's model as it is now: a reloaded node holds another one.
      FColorMap->Model = InputModel();
      if (FColorMap->Model) FColorMap->UpdateModelColors();
      FSliceWindow->Visible = false;
    } else {
      ShowInputNode(true);
      FColorMap->hide();
      FSliceWindow->Visible = true;
    }
  } else {
    // A map that is switched off must not leave its colours on the input, so the model goes back
    // to one colour and both windows disappear.
    SetColouringMode(kDiffMapOneColour);
    FColorMap->hide();
    FSliceWindow->Visible = false;
  }
  Redraw();
}

// ---- The slice comparison

void TIDifferenceMapFeatureForm::PrepareSliceData() {
  // Both pointers are borrowed from the slice form, which owns the lists. They are cleared first,
  // so a missing slice form leaves null and not the sections of an earlier one.
  InputSlices = nullptr;
  ReferenceSlices = nullptr;
  Tni2DWindow& w = *FSliceWindow;
  if (TI2DSliceExtractFeatureForm* slice = ReferenceSliceForm()) {
    InputSlices = slice->InputSections.get();
    ReferenceSlices = slice->ReferenceSections.get();
    // A slice form that never showed its window has stored no placement
    // (-1 each); the window then keeps its own.
    if (slice->i2DWindow_Width_SAVE > 0 && slice->i2DWindow_Height_SAVE > 0 && slice->i2DWindow_Top_SAVE > 0 &&
        slice->i2DWindow_Left_SAVE > 0) {
      w.SetWidth(slice->i2DWindow_Width_SAVE);
      w.SetHeight(slice->i2DWindow_Height_SAVE);
      w.SetTop(slice->i2DWindow_Top_SAVE);
      w.SetLeft(slice->i2DWindow_Left_SAVE);
    }
  }
  if (SliceSketch->SketchPrimitives) {
    T2DPrimitiveList& primitives = *SliceSketch->SketchPrimitives;
    primitives.Clear();
    primitives.SetAreaWidth(kDiffMapSketchSize);
    primitives.SetAreaHeight(kDiffMapSketchSize);
    // Both sets are needed for a comparison; with one missing the sketch stays empty. The
    // reference curves are added before the input curves.
    if (InputSlices && ReferenceSlices)
      for (TSysSplineList* list : {ReferenceSlices, InputSlices})
        for (TSysSpline* spline : *list)
          primitives.Add(SplineToNewPolyLine(*spline, spline->Color, /*BandWidth=*/1, /*DrawLineWidth=*/1,
                                             static_cast<int32_t>(kDiffMapSketchSize),
                                             static_cast<int32_t>(kDiffMapSketchSize), /*ThinLine=*/true,
                                             /*OutlineOnly=*/false));
  }
  // The window holds the working values of the scale: BuildPlot takes the limits and the band
  // count from there and not from the edits.
  w.ColorScale_Legal = static_cast<float>(EditAcceptDist->GetValue());
  w.ColorScale_Max = static_cast<float>(EditMaxDist->GetValue());
  // The edit returns a floating-point value, so it is rounded to a whole number of bands; a plain
  // cast would cut 3.9999 down to 3.
  w.ColorScale_Bands = static_cast<int32_t>(std::nearbyint(EditBands->GetValue()));
  UpdateSliceWindowSketches();
}

void TIDifferenceMapFeatureForm::BuildPlot() {
  // Dropped first, so that missing slices or an unset plot type leave no outdated plot. OpenGLDraw
  // then also leaves out the colour scale.
  PlotSketch.reset();
  if (InputSlices && ReferenceSlices) {
    const Tni2DWindow& w = *FSliceWindow;
    // Both limits are scaled down alike: the defaults of 0.5 and 0.1 go into the plot as 0.1 and
    // 0.02.
    const float max = w.ColorScale_Max / kPlotDivisor;
    const float tolerance = w.ColorScale_Legal / kPlotDivisor;
    const int plot = RadioGroupDifferenceMapSlice->GetItemIndex();
    if (plot == dmpBand)
      PlotSketch.reset(
          CreateDistanceLineSketch(*InputSlices, *ReferenceSlices, w.ColorScale_Bands, max, tolerance, kPlotStep));
    else if (plot == dmpWhiskers)
      PlotSketch.reset(CreateWhiskerSketch(*InputSlices, *ReferenceSlices, w.ColorScale_Bands, max, tolerance,
                                           kWhiskerScale, kPlotStep));
    if (PlotSketch) {
      PlotSketch->ShowAxes = false;
      PlotSketch->ShowGrid = false;
    }
  }
  // Runs even when no plot was made, because the window would otherwise go on showing its copy of
  // the old one.
  UpdateSliceWindowSketches();
}

void TIDifferenceMapFeatureForm::UpdateSliceWindowSketches() {
  // The window model's list frees what it holds, so it gets copies.
  TSysSketchList& sketches = *FSliceWindowModel->Sketches;
  // The copies do not follow their originals, so this has to run after PlotSketch or SliceSketch
  // has changed.
  sketches.Clear();
  if (PlotSketch) sketches.Add(TSysSketch::CreateCopy(*PlotSketch));
  sketches.Add(TSysSketch::CreateCopy(*SliceSketch));
}

// ---- Statistics

TDifferenceStatistics TIDifferenceMapFeatureForm::Statistics(bool selectedArea) const {
  // Read straight from the component, so the figures belong to its last run and do not follow a
  // later change of the settings. The braces fill the fields by position, so their order matters.
  const TwyDifferenceMapComponentA& c = *FDifferenceMap;
  if (selectedArea) return {c.SelectedMaxAbsDistance, c.SelectedMeanDistance, c.SelectedMeanAbsDistance};
  return {c.MaxAbsDistance, c.MeanDistance, c.MeanAbsDistance};
}

void TIDifferenceMapFeatureForm::GetDifferenceValues(float& max, float& mean, float& absMean) const {
  const TDifferenceStatistics s = Statistics(false);
  max = s.Max;
  mean = s.Mean;
  absMean = s.AbsMean;
}

void TIDifferenceMapFeatureForm::GetSelectedDifferenceValues(float& max, float& mean, float& absMean) const {
  const TDifferenceStatistics s = Statistics(true);
  max = s.Max;
  mean = s.Mean;
  absMean = s.AbsMean;
}

// ---- Rebuild

void TIDifferenceMapFeatureForm::RebuildModelDifference() {
  // Works in four steps: check both models, measure on a placed copy, carry the values back to the
  // input, and make the coloured copy for drawing. A missing model or a component error is thrown
  // and reported by Rebuild.
  TSysModel* input = InputModel();
  if (!input) throw EInspectionModel("model is nil");
  TFeatureTreeItem* refItem = ReferenceModelItem();
  TSysModel* reference = refItem && FAssemblyForm ? FAssemblyForm->GetItemModel(refItem) : nullptr;
  if (!reference) throw EInspectionModel("reference model is nil");
  TMatrix4x4f m;
  // When placed is false the matrix holds nothing usable, so both transforms below depend on it.
  const bool placed = DiffMapWorldMatrix(*input, m);
  // The distances are measured on a world-space copy: the input's own
  // positions are never written, so neither a failure nor a run of rebuilds
  // moves the user's mesh.
  auto world = std::make_unique<TSysModel>();
  world->Assign(*input);
  if (placed) world->TransformBy(m, /*TransformCornerNormals=*/false);
  // The placement is now part of the vertex positions, so the copied transform is swapped for a
  // fresh one. A vertex at 1 in a node shifted by 10 lies at 11; with the old transform kept, it
  // would count as 21.
  if (world->Transform) world->Transform = std::make_unique<TObjectTransform>();

  TwyDifferenceMapComponentA& c = *FDifferenceMap;
  // The component works in place: it has no separate input, and its results land in the vertices
  // of the copy.
  c.IModel = nullptr;
  c.OModel = world.get();
  c.GridSize = static_cast<float>(EditSearchCubeGridSize->GetValue());
  c.ProgressGauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  // Preparing the reference takes the first half of the progress bar, and measuring takes the
  // second half.
  c.ProgressStart = 0;
  c.ProgressEnd = 50;
  if (c.SetReferenceModel(reference, nullptr, kReferenceGridFrom, kReferenceGridTo) != 0) {
    // Cleared before the throw, because the copy is destroyed on the way out while the component
    // lives on with the form.
    c.OModel = nullptr;
    throw EInspectionModel(c.MessageText);
  }
  c.MaxDistance = kDiffMapMaxDistance;
  c.SetLimitDistance(static_cast<float>(EditLimitDist->GetValue()));
  input->ColorFlags = kDiffMapVertexColours;
  c.ProgressStart = 50;
  c.ProgressEnd = 100;
  const int32_t result = c.Execute();
  // The component keeps no pointer to a model that goes.
  c.OModel = nullptr;
  c.ProgressGauge = nullptr;
  if (result != 0) throw EInspectionModel(c.MessageText);
  // The copy holds the input's vertices in the input's order.
  TSysVertex* to = input->Vertices.First;
  for (const TSysVertex* from : world->Vertices) {
    // Ends the walk if the input runs out of vertices first.
    if (!to) break;
    to->Value = from->Value;
    to = to->Next;
  }
  // The colours have to be on the input before the result copy is taken, or the copy would lack
  // them.
  ApplyColorMap();
  ResultModel = std::make_unique<TSysModel>();
  ResultModel->Assign(*input);
  // Moved into world space like the measured copy, because OpenGLDraw passes it on without
  // applying the node's placement.
  if (placed) ResultModel->TransformBy(m, /*TransformCornerNormals=*/false);
  if (ResultModel->Transform) ResultModel->Transform = std::make_unique<TObjectTransform>();
}

void TIDifferenceMapFeatureForm::Rebuild() {
  // Leaves the present map untouched while an input is still out of date.
  if (AnInputNeedsRebuild()) return;
  try {
    BeginRebuild(kDiffMapRebuildMode);
    // Sets DifferenceMode from the combo box, which the branch below relies on.
    ComboBoxDifferenceMapMethodChange();
    if (DifferenceMode == 0) {
      RebuildModelDifference();
    } else {
      PrepareSliceData();
      BuildPlot();
    }
    // Runs after either branch, so that the node, the colour map and the slice window match the
    // new result.
    UpdateVisibility();
    EndRebuild(kDiffMapRebuildMode);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    // Whichever branch threw, the error ends here: the feature is marked as failed and the user
    // gets the message.
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to rebuild difference map (%s)", {e.Message()}));
  }
}

// ---- Showing, drawing, input

void TIDifferenceMapFeatureForm::FormShow() {
  TIFeatureForm::FormShow();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  FColorMap->Document = document;
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  Tni2DWindow& w = *FSliceWindow;
  // Sizes a window that still has its start size: a view of 1200 by 800 gives 600 by 400.
  // PrepareSliceData below may replace this with the placement stored by the slice form.
  if (view && w.Width < 20) {
    w.SetWidth(view->GetViewWidth() / 2);
    w.SetHeight(view->GetViewHeight() / 2);
  }
  w.View = view;
  ComboBoxDifferenceMapMethodChange();
  // The slices and the scale have to be fetched before the plot is built from them.
  PrepareSliceData();
  BuildPlot();
  Redraw();
}

void TIDifferenceMapFeatureForm::FormHide() {
  TIFeatureForm::FormHide();
  // Undoes what the open form changed: the input node is shown again and the slice reference loses
  // its highlight.
  ShowInputNode(true);
  SetSliceFormHighlight(hlt_none);
}

void TIDifferenceMapFeatureForm::OpenGLDraw(int32_t mode) {
  TIFeatureForm::OpenGLDraw(mode);
  const bool transparent = mode != 0;
  // The result is drawn in pass 0 and just while the form is open; otherwise the input node shows
  // the colours.
  if (!transparent && isVisible() && ResultModel) {
    GLdouble mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    // OpenGL stores the matrix by columns, so elements 2, 6 and 10 form the row with the eye's z
    // axis. The eye looks along negative z, hence the signs: an identity matrix gives (0, 0, -1).
    const TVector3f dir = VectorNormalize3f(
        MakeVector3f(-static_cast<float>(mv[2]), -static_cast<float>(mv[6]), -static_cast<float>(mv[10])));
    TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
    // The direct drawing is the fallback, both for a document without a renderer and for a
    // renderer that returns false.
    if (!renderer || !renderer->DrawModel(ResultModel.get(), dir, /*Wireframe=*/false))
      DrawSysModel(ResultModel.get(), dir, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  Tni2DWindow& w = *FSliceWindow;
  // Fetched at each draw, so the window follows the document's present view. Without a document it
  // keeps the one it had.
  if (document) w.View = document->GetView();
  // The scale explains the colours of the plot, so it is shown when there is one.
  w.ShowColorScale = PlotSketch != nullptr;
  w.Draw(transparent);
  FColorMap->DrawInView(mode);
}

void TIDifferenceMapFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The colour map is asked first. If it takes the click, the slice window is not asked, and the
  // base handles what both refuse. Release and move use the same order.
  if (FColorMap->ViewMouseDown(button, shift, x, y) || FSliceWindow->MouseDown(button, shift, x, y)) {
    Redraw();
    return;
  }
  TIFeatureForm::MouseDown(button, shift, x, y);
}

void TIDifferenceMapFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (FColorMap->ViewMouseUp(button, shift, x, y) || FSliceWindow->MouseUp(button, shift, x, y)) {
    Redraw();
    return;
  }
  TIFeatureForm::MouseUp(button, shift, x, y);
}

bool TIDifferenceMapFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // True tells the caller that the move was used up here; the redraw shows whatever it changed.
  if (FColorMap->ViewMouseMove(shift, x, y) || FSliceWindow->MouseMove(shift, x, y)) {
    Redraw();
    return true;
  }
  return TIFeatureForm::FreeMouseMove(shift, x, y);
}

// ---- Registration

void RegisterDifferenceMapForm() {
  const std::string name = "TIDifferenceMapFeatureForm";
  // The name is captured by value because the factory is kept and called after this function has
  // returned.
  RegisterFeatureClass(name, [name](TAssyForm* document) -> std::unique_ptr<TObject> {
    auto form = std::make_unique<TIDifferenceMapFeatureForm>(document);
    form->setObjectName(QString::fromStdString(InspectionFormName(name)));
    return form;
  });
  // Both links are part of the record, the reference model and the slice form, whichever method is
  // in use.
  RegisterTreeFileKind(
      afIDifferenceMap,
      InspectionFormRecord(
          afIDifferenceMap,
          {InspectionRecordLink<TIDifferenceMapFeatureForm>(
               "RefFacetModelFeatureForm_SAVELINK", &TIDifferenceMapFeatureForm::RefFacetModelFeatureForm_SAVELINK),
           InspectionRecordLink<TIDifferenceMapFeatureForm>("RefFeatureForm_SAVELINK",
                                                            &TIDifferenceMapFeatureForm::RefFeatureForm_SAVELINK)}));
}
