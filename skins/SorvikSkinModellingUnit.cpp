// The skin of the last modelling edition.

#include "skins/SorvikSkinModellingUnit.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

// Guides a last from opening the scanned model through top cut, spline adjustment, centre lines,
// alignment and cross sections to four saved outputs, either by toolbar clicks or from a batch
// parameter file. Start builds the toolbars, loads a tree and binds its items by text to the form
// pointers that the steps use; BindTreeItems first upgrades older trees. A click on a step button
// goes through ProcessButtonClick, which rebuilds the intermediate forms when the user advances
// and then opens the step's own form. A batch run enters the same steps through ClickStepButton
// and ends in BatchSave. Form pointers may be null when the tree lacks the item, so the helpers
// check them before use.
WB_REGISTER_CLASS(TSorvikSkinModelling);

namespace {

// The values are positions in ProcessButtons and in the reach list, and their order is compared:
// "current > kModellingPlaneCut" means that the cut parts exist. Inserting or moving a step
// changes those comparisons and the Reach numbers in the table below.
enum : int32_t {
  kModellingLoadTree = 0,
  kModellingSaveTree = 1,
  kModellingOpenPointCloud = 2,
  kModellingOpenModel = 3,
  kModellingTopCut = 4,
  kModellingAdjust = 5,
  kModellingCentreLines = 6,
  kModellingAlignment = 7,
  kModellingPlaneCut = 8,
  kModellingInspect = 9,
  kModellingSave = 10,
  kModellingDimSave = 11,
  kModellingMeasureSave = 12,
  kModellingTransformSave = 13,
};

// One toolbar step. Hint is the English text and doubles as the language key when Translated is
// set; otherwise it is shown as it stands and is not registered for translation.
struct TModellingStepButton {
  int32_t Step;
  const char* Name;
  int32_t Image;
  const char* Hint;
  bool Translated;
  // The furthest step the user may go to from this one. Opening a model reaches 4, the top cut;
  // Start raises that to 5 when the top cut is skipped, since its button is then hidden and the
  // adjustment has to follow directly.
  int32_t Reach;
};
// In the order they are made: the workflow, a separator, then load and save.
constexpr TModellingStepButton kModellingStepButtons[] = {
    {kModellingOpenPointCloud, "btnSorvikOpen", 2, "Open model", false, 4},
    {kModellingOpenModel, "btnSorvikOpen", 2, "Open model", false, 4},
    {kModellingTopCut, "btnSorvikTopCut", 14, "Mark last top part", false, 5},
    {kModellingAdjust, "btnSorvikAdjust", 3, "Spline adjustment", true, 10},
    {kModellingCentreLines, "btnSorvikCentreLines", 16, "Plane centre lines", true, 10},
    {kModellingAlignment, "btnSorvikAlignment", 15, "Last alignment", true, 10},
    {kModellingPlaneCut, "btnSorvikPlaneCut", 4, "Cross sections", true, 10},
    {kModellingInspect, "btnSorvikInspect", 12, "Inspect last parts", true, 10},
    {kModellingSave, "btnSorvikSave", 5, "Save model", true, 11},
    {kModellingDimSave, "btnSorvikDimSave", 6, "Dimensions VRML export", false, 12},
    {kModellingMeasureSave, "btnSorvikMeasureSave", 5, "Save measurement input model", false, 13},
    {kModellingTransformSave, "btnSorvikTransformSave", 5, "Save transformation", false, 13},
    {kModellingLoadTree, "btnSorvikLoadTree", 0, "Load tree", false, 2},
    {kModellingSaveTree, "btnSorvikSaveTree", 1, "Save tree", false, 2},
};

struct TModellingViewButton {
  const char* Name;
  int32_t Group;
  int32_t Image;
  const char* Hint;
};
// The order is fixed by CreateToolbars, which assigns the named button pointers by position, 0 for
// splines to 5 for details, and by UpdateSkinLanguage, which pairs ViewButtons[i] with entry i. A
// new button belongs at the end.
constexpr TModellingViewButton kModellingViewButtons[] = {
    {"btnSorvikViewSplines", 1, 7, "Show/hide splines"},
    {"btnSorvikViewBottom", 3, 8, "Show/hide bottom model"},
    {"btnSorvikViewInner", 4, 9, "Show/hide inner model"},
    {"btnSorvikViewOuter", 5, 10, "Show/hide outer model"},
    {"btnSorvikViewPointCloud", 2, 11, "Show/hide point cloud"},
    {"btnSorvikViewDetails", 6, 13, "View last details"},
};

// The translated texts that are neither hints nor step captions.
constexpr const char* kModellingOtherKeys[] = {
    "Preparing cross sections", "Find centre lines", "preparing",  "Spline adjustment",
    "Last alignment",           "Cross sections",    "Save model", "Mark last top part"};

// The step captions by item text.
struct TModellingStepCaption {
  // Compared with the tree item's text exactly, case and spaces included, so renaming an item in a
  // tree loses its caption. The caption is also the language key.
  const char* Item;
  const char* Caption;
};
constexpr TModellingStepCaption kModellingStepCaptions[] = {
    {"Input model", "Reading model file"},
    {"Point cloud", "Reading point cloud"},
    {"Copy 1", "Copying model"},
    {"Copy 2", "Copying model"},
    {"Copy 3", "Copying model"},
    {"Scale 1", "Scaling"},
    {"Scale 2", "Scaling"},
    {"DeleteSplines", "Deleting splines"},
    {"Last Top Cut 1", "Marking top part"},
    {"Last Plane Cut 1", "Creating cross sections"},
    {"Spline Extraction 1", "Extracting profile"},
    {"Spline Extraction 2", "Extracting profile"},
    {"Save Model", "Saving model"},
    {"DimTransform", "Transforming model"},
    {"Transform 2", "Transforming model"},
    {"Transform 3", "Transforming model"},
    {"Transform 4", "Transforming model"},
    {"DimSave", "Exporting Dimensions VRML file"},
    {"MeasureSave", "Saving measurement model"},
    {"SaveTransform", "Saving transformation"},
    {"TransformFromFile", "Loading transformation"},
    {"AlignmentCopy", "Transforming"},
    {"Cut bottom", "Cutting bottom model"},
    {"Cut inner", "Cutting inner model"},
    {"Cut outer", "Cutting outer model"},
    {"Simplify Bottom", "Updating bottom spline"},
    {"BottomToPolyline", "Updating bottom spline"},
    {"Spline Adjust2", "Adjusting bottom spline"},
    {"CentreLines", "Creating centre lines"},
    {"FrontBackToPolyline", "Updating centre lines"},
    {"Alignment", "Aligning last"},
};

// Marks a tree of the older layout. It stays out of BindTable because there a null pointer means
// an incomplete tree, while this item is expected to be absent once RepairTree has replaced it.
constexpr const char* kModellingOldAdjustText = "Last Spline Adjust 1";

// The key prefix has to agree with the "LastModelPrepare_" that RegisterSkinLanguageKeys puts
// before each text, or the registered translations would not be found.
TLastSkinOptions ModellingSkinOptions() {
  TLastSkinOptions o;
  o.KeyPrefix = "LastModelPrepare";
  // Every rebuild would reach the saves at the end of the tree and write
  // the outputs before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  o.PresentationKinds = {afPMeasure};
  o.AcceptedKinds = {afSFile,          afOScale,         afOSaveModel,        afOTransform,
                     afOSplineExtract, afOLastSplineCut, afOLastSplineAdjust, afOLastSplineAdjust2,
                     afOLastTopCut,    afOLastPlaneCut,  afOLastCentreLine,   afOLastMeasure,
                     afOAppend,        afODelete,        afOSimpleOperation};
  // Not the same set as the accepted kinds: append, delete and simple operation are accepted but
  // not listed here, while afPMeasure is listed here without being accepted. A new kind of form
  // may need an entry in both.
  o.CancelledKinds = {afPMeasure,      afSFile,          afOTransform,        afOScale,
                      afOSaveModel,    afOLastSplineCut, afOLastSplineAdjust, afOLastSplineAdjust2,
                      afOLastTopCut,   afOLastPlaneCut,  afOLastCentreLine,   afOLastMeasure,
                      afOSplineExtract};
  return o;
}

// A batch number written with "," or "." as its decimal separator, as the
// calling program may write either.
std::optional<double> ModellingBatchNumber(const std::string& text) { return ParseFloat(text, /*acceptComma=*/true); }

// Brings a number into the form the controls and the result file use: "12,5" becomes "12.5". Every
// comma is replaced, so the text should be a plain number without thousands separators;
// ApplyBatchParameters checks that with ModellingBatchNumber first.
std::string ModellingPointText(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

}  // namespace

// The button arrays are sized before anything indexes them. The reach list is filled by step
// number and not by table position, because the table is in toolbar order with load and save tree
// at its end. A step without a table row would keep reach 0, and a Step at or above
// kProcessButtonCount would write outside the list.
TSorvikSkinModelling::TSorvikSkinModelling() : TBrenmarkSkin(ModellingSkinOptions()) {
  SizeButtonArrays();
  std::vector<int32_t> reach(kProcessButtonCount, 0);
  for (const TModellingStepButton& b : kModellingStepButtons) reach[static_cast<size_t>(b.Step)] = b.Reach;
  InitSteps(reach);
  ButtonImageFolder = IconModule.Folder;
}

TSorvikSkinModelling::~TSorvikSkinModelling() = default;

// ---- Toolbars

void TSorvikSkinModelling::CreateToolbars() {
  TBrenmarkSkin::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TModellingStepButton& b : kModellingStepButtons) {
    // The separator's handle is kept because a batch run hides it together with the load and save
    // buttons behind it.
    if (b.Step == kModellingLoadTree) FTreeSeparator = process.AddSeparator(40);
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Image, b.Translated ? GetText(b.Hint) : b.Hint,
                                           /*processButton=*/true);
    // Stored by step number, so that ProcessButtons can be indexed with the step constants
    // although the buttons are made in another order.
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  // Load tree is enabled but not shown: the step exists for the engine and for code, while the
  // user has no button for it.
  ProcessButtons[kModellingLoadTree]->SetEnabled(/*enabled=*/true);
  ProcessButtons[kModellingLoadTree]->SetVisible(/*visible=*/false);
  TSkinToolbar& view = *GetViewToolbar();
  for (size_t i = 0; i < std::size(kModellingViewButtons); ++i) {
    const TModellingViewButton& b = kModellingViewButtons[i];
    ViewButtons[i] = &AddToolbarButton(view, b.Name, b.Group, b.Image, GetText(b.Hint), /*processButton=*/false);
  }
  btnSorvikViewSplines = ViewButtons[0];
  btnSorvikViewBottom = ViewButtons[1];
  btnSorvikViewInner = ViewButtons[2];
  btnSorvikViewOuter = ViewButtons[3];
  btnSorvikViewPointCloud = ViewButtons[4];
  btnSorvikViewDetails = ViewButtons[5];
  // The spline button starts in the state of the global setting, which ViewButtonClick writes
  // back; without this the first click could leave the button and the view disagreeing.
  btnSorvikViewSplines->SetDown(GlobalBaseProperty().ShowSplines);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  FloatViewToolbar();
}

// ---- Captions and binding

void TSorvikSkinModelling::GetStepCaption(TObject* form, std::string& text) const {
  // The text stays empty for a null form, a form without a tree item or an item not in the table.
  // BatchSave tests for that and puts "saving" in its place.
  text.clear();
  TFeatureTreeItem* item = form ? ItemOfFeature(form) : nullptr;
  if (!item) return;
  const std::string& name = item->GetText();
  for (const TModellingStepCaption& c : kModellingStepCaptions)
    if (name == c.Item) {
      text = GetText(c.Caption);
      return;
    }
}

// Pairs each item text with the address of the member that receives its form. The addresses point
// into this object, so a table must not outlive the skin. An entry added here becomes required: a
// tree without that item brings up the incompatible-tree warning.
std::vector<std::pair<std::string, TObject**>> TSorvikSkinModelling::BindTable() {
  return {{"Input model", &InputModel},
          {"Point cloud", &PointCloud},
          {"Model 1", &Model1},
          {"Model 8", &Model8},
          {"Model 9", &Model9},
          {"ModelAligned", &ModelAligned},
          {"Copy 1", &Copy1},
          {"Copy 2", &Copy2},
          {"Copy 3", &Copy3},
          {"Scale 1", &Scale1},
          {"Scale 2", &Scale2},
          {"DeleteSplines", &DeleteSplines},
          {"Last Top Cut 1", &LastTopCut1},
          {"Combine TopBottom", &CombineTopBottom},
          {"Delete FrontBack", &DeleteFrontBack},
          {"Simplify Bottom", &SimplifyBottom},
          {"BottomToPolyline", &BottomToPolyline},
          {"FrontBackToPolyline", &FrontBackToPolyline},
          {"Spline Adjust2", &SplineAdjust2},
          {"CentreLines", &CentreLines},
          {"Alignment", &Alignment},
          {"TransformFromFile", &TransformFromFile},
          {"AlignmentCopy", &AlignmentCopy},
          {"Cut bottom", &CutBottom},
          {"Cut inner", &CutInner},
          {"Cut outer", &CutOuter},
          {"bottomMdl", &BottomMdl},
          {"innerMdl", &InnerMdl},
          {"outerMdl", &OuterMdl},
          {"bottom", &Bottom},
          {"inner", &Inner},
          {"outer", &Outer},
          {"Transform 2", &Transform2},
          {"Transform 3", &Transform3},
          {"Transform 4", &Transform4},
          {"DimTransform", &DimTransform},
          {"Last Plane Cut 1", &LastPlaneCut1},
          {"Spline Extraction 1", &SplineExtraction1},
          {"Spline Extraction 2", &SplineExtraction2},
          {"Save Model", &SaveModel},
          {"DimSave", &DimSave},
          {"MeasureSave", &MeasureSave},
          {"SaveTransform", &SaveTransform}};
}

// Binds twice: the first pass tells RepairTree which items are absent, the second picks up the
// items it inserted, most of which it does not assign itself.
void TSorvikSkinModelling::BindTreeItems() {
  auto table = BindTable();
  const auto bindAll = [&] {
    // Cleared first so that no pointer into a previously loaded tree survives when the new tree
    // lacks the item.
    for (const auto& entry : table) *entry.second = nullptr;
    LastSplineAdjust1 = nullptr;
    TAssyForm* document = Document();
    // Walks the items as one chain from the root and matches by text. When two items carry the
    // same text, the later one is bound.
    for (TFeatureTreeItem* item = document ? document->GetRootItem() : nullptr; item; item = item->GetNext()) {
      for (const auto& entry : table)
        if (item->GetText() == entry.first) *entry.second = item->GetData();
      if (item->GetText() == kModellingOldAdjustText) LastSplineAdjust1 = item->GetData();
    }
  };
  bindAll();
  if (Document()) {
    RepairTree();
    bindAll();
  }
  // An incomplete tree is reported but still used, and the steps pass over the forms that are
  // null. With no document every entry is null, so the warning appears then too.
  const bool complete =
      std::all_of(table.begin(), table.end(), [](const auto& entry) { return *entry.second != nullptr; });
  if (!complete || LastSplineAdjust1) ShowSkinMessage("Warning: Incompatible tree file!");
  SetBoundCaptions();
}

// Titles the forms that the user sees as steps. The service is optional, and an unbound form is
// passed over.
void TSorvikSkinModelling::SetBoundCaptions() {
  const auto& setCaption = LastSkinServices().SetFormCaption;
  if (!setCaption) return;
  const std::pair<TObject*, std::string> captions[] = {{InputModel, "Open input model"},
                                                       {PointCloud, "Open point cloud"},
                                                       {LastTopCut1, "Mark last top part"},
                                                       {SplineAdjust2, GetText("Spline adjustment")},
                                                       {CentreLines, GetText("Find centre lines")},
                                                       {Alignment, GetText("Last alignment")},
                                                       {LastPlaneCut1, GetText("Cross sections")},
                                                       {SaveModel, GetText("Save model")},
                                                       {DimSave, "Export Dimensions VRML file"},
                                                       {MeasureSave, "Save measurement model"},
                                                       {SaveTransform, "Save transformation"}};
  for (const auto& [form, caption] : captions)
    if (form) setCaption(form, caption);
}

// Brings an older tree to the current layout in numbered parts. Each part is guarded by a pointer
// that is null only while its items are absent, so a tree already up to date passes through
// unchanged. The parts build on one another and have to keep their order: 4 links to the alignment
// that 3 may create, and 6 edits the names that 5 sets.
void TSorvikSkinModelling::RepairTree() {
  TAssyForm* document = Document();
  ISkinHost* host = GetHost();
  // Each insertion goes directly behind the item given and takes its text
  // from the table, not the document's numbering.
  const auto insertAfter = [document](TFeatureTreeItem* after, TAssyFeature kind, const std::string& text) {
    TObject* made = document->AddFeature(kind, after, text, /*asChild=*/false, /*ensureOutput=*/false);
    TFeatureTreeItem* item = made ? ItemOfFeature(made) : nullptr;
    if (item) item->SetText(text);
    return item;
  };
  // Check boxes take "-1" for on and "0" for off, here and in the other methods. A null item is
  // ignored, so a failed insertion does not stop the repair at this point.
  const auto set = [host](TFeatureTreeItem* item, const std::string& control, const std::string& value) {
    if (item && host) host->Forms().SetControlValue(item->GetData(), control, value);
  };
  const auto setNames = [](TFeatureTreeItem* item, const std::vector<std::string>& names) {
    if (item && LastSkinServices().SetSplineNames) LastSkinServices().SetSplineNames(item->GetData(), names);
  };
  // Ties an item to the form whose result it uses. Does nothing unless both the item and the
  // target's tree item exist.
  const auto link = [](TFeatureTreeItem* item, TObject* target) {
    IFeatureInterface* feature = item ? GetItemFeatureInterface(item) : nullptr;
    if (feature && target && ItemOfFeature(target)) feature->AddFeatureLink(ItemOfFeature(target));
  };
  bool changed = false;

  // 1. The second profile extraction, a contour seen along -Y.
  if (!SplineExtraction2 && SplineExtraction1) {
    TFeatureTreeItem* first = Item(SplineExtraction1);
    set(first, "CheckBoxKeepPointCloud", "-1");
    // Inserted directly behind the first extraction, so the two run in tree order. Only the first
    // one is set to keep the point cloud; the second has it switched off.
    TFeatureTreeItem* second = insertAfter(first, afOSplineExtract, "Spline Extraction 2");
    set(second, "ComboBoxSplineType", "2");
    set(second, "CheckBoxKeepPointCloud", "0");
    set(second, "EditContourX", "0");
    set(second, "EditContourY", "-1");
    set(second, "EditContourZ", "0");
    changed = true;
  }
  // 2. The top cut, skipped until the start decides.
  if (!LastTopCut1 && Scale1) {
    TFeatureTreeItem* next = Item(Scale1)->GetNext();
    if (next) {
      // Both insertions use the same anchor, so the one made last stands first: the result is
      // next, "Last Top Cut 1", "Model TopCutOut", with the operation ahead of its output model.
      insertAfter(next, afPModel, "Model TopCutOut");
      TFeatureTreeItem* topCut = insertAfter(next, afOLastTopCut, "Last Top Cut 1");
      set(topCut, "chboxSkip", "-1");
      set(topCut, "chboxCreateSplineOnly", "-1");
      changed = true;
    }
  }
  // 3. The older spline adjustment replaced by the curve chain of the
  // current layout.
  if (!SplineAdjust2 && LastSplineAdjust1) {
    TFeatureTreeItem* old = Item(LastSplineAdjust1);
    // The predecessor is taken before the deletion, because the old item cannot be asked for its
    // neighbours afterwards. The whole chain then grows from there, each insertion returning the
    // anchor for the next.
    TFeatureTreeItem* at = old->GetPrev();
    document->DeleteItem(old);
    // Cleared at once, as the form went with its item; the pointer must not be used between here
    // and the second binding.
    LastSplineAdjust1 = nullptr;
    at = insertAfter(at, afOSimpleOperation, "Combine TopBottom");
    set(at, "ComboBoxOperation", "19");
    // No model item is inserted between combining, deleting and simplifying; the first one follows
    // "Simplify Bottom". The adjustment step runs these three forms in just this order, so the
    // tree and ProcessButtonClick have to be changed together.
    at = insertAfter(at, afOLastSplineCut, "Delete FrontBack");
    setNames(at, {"centreCrv", "heelCrv"});
    set(at, "chboxDeleteAllSplines", "0");
    set(at, "chboxDeleteSplines", "-1");
    at = insertAfter(at, afOLastSplineCut, "Simplify Bottom");
    setNames(at, {"feathCrv"});
    set(at, "chboxDeleteAllSplines", "0");
    set(at, "chboxSetSplineParameter", "-1");
    set(at, "chboxSimplify", "-1");
    set(at, "chboxSmooth", "-1");
    set(at, "editSmoothParameter", "0.05");
    at = insertAfter(at, afPModel, "Model SimplifyBottomOut");
    at = insertAfter(at, afOLastSplineAdjust2, "Spline Adjust2");
    at = insertAfter(at, afPModel, "Model Adjust2Out");
    // The bottom curve becomes a polyline only after the user's adjustment, which works on the
    // spline. The centre-line step runs this form before it opens its own.
    at = insertAfter(at, afOLastSplineCut, "BottomToPolyline");
    setNames(at, {"feathCrv"});
    set(at, "chboxDeleteAllSplines", "0");
    set(at, "chboxConvertToPolylines", "-1");
    at = insertAfter(at, afPModel, "Model BottomToPolylineOut");
    at = insertAfter(at, afOLastCentreLine, "CentreLines");
    at = insertAfter(at, afPModel, "Model CentreLinesOut");
    // Treats the front and back curves that "CentreLines" makes, hence its place behind that item
    // and ahead of the alignment. The alignment step runs it on entry.
    at = insertAfter(at, afOLastSplineCut, "FrontBackToPolyline");
    setNames(at, {"centreCrv", "heelCrv"});
    set(at, "chboxDeleteAllSplines", "0");
    set(at, "chboxSetSplineParameter", "-1");
    set(at, "chboxSimplify", "-1");
    set(at, "chboxConvertToPolylines", "-1");
    at = insertAfter(at, afPModel, "Model FrontBackToPolylineOut");
    at = insertAfter(at, afOTransform, "Alignment");
    set(at, "ComboBoxType", "8");
    // Assigned here and not left to the second binding, because part 4 links the saved
    // transformation and the point cloud copy to this form within the same pass.
    Alignment = at ? at->GetData() : nullptr;
    changed = true;
  }
  // 4. The saved transformation, the transformation read from a file and
  // the aligned point cloud.
  if (!SaveTransform) {
    // The absence of "SaveTransform" stands for the absence of this whole group. The item behind
    // the measurement save serves as anchor, so the new save comes after that save and what
    // follows it.
    TFeatureTreeItem* next = MeasureSave ? Item(MeasureSave)->GetNext() : nullptr;
    if (next) {
      TFeatureTreeItem* save = insertAfter(next, afOSaveModel, "SaveTransform");
      // Inserted at the same anchor after the save, so it ends up in front of it: next,
      // "TransformSaveOut", "SaveTransform".
      insertAfter(next, afPModel, "TransformSaveOut");
      set(save, "chboxSaveModel", "0");
      set(save, "ChBoxOverWrite", "-1");
      link(save, Alignment);
      changed = true;
    }
    if (Scale2) {
      TFeatureTreeItem* fromFile = insertAfter(Item(Scale2), afOTransform, "TransformFromFile");
      set(fromFile, "ComboBoxType", "13");
      changed = true;
    }
    if (Model9) {
      // Here the anchors follow one another, giving "Model 9", "AlignmentCopy", "ModelAligned".
      // The copy is linked to the alignment so that the point cloud can be moved the same way as
      // the last.
      TFeatureTreeItem* copy = insertAfter(Item(Model9), afOTransform, "AlignmentCopy");
      set(copy, "ComboBoxType", "3");
      link(copy, Alignment);
      insertAfter(copy, afPModel, "ModelAligned");
      changed = true;
    }
    // Changes only a setting and inserts nothing, so it does not count as a change that needs the
    // models assigned anew.
    if (DimSave) set(Item(DimSave), "chboxVRMLforDimensions", "-1");
  }
  // 5. The curves of the scanned last that the preparation makes again.
  if (!DeleteSplines && Scale1) {
    TFeatureTreeItem* cut = insertAfter(Item(Scale1), afOLastSplineCut, "DeleteSplines");
    // Seven names are set, and part 6 takes the first two out again in the same pass. What remains
    // is centreCrv, heelCrv, machineCentreCrv, symmetricCentreCrv and opticalCentreCrv.
    setNames(cut, {"inTopCrv", "outTopCrv", "centreCrv", "heelCrv", "machineCentreCrv", "symmetricCentreCrv",
                   "opticalCentreCrv"});
    set(cut, "chboxDeleteAllSplines", "0");
    set(cut, "chboxDeleteSplines", "-1");
    // Assigned at once because part 6 below reads it; without this a newly inserted item would
    // keep the two top halves in its list until the tree was loaded again.
    DeleteSplines = cut ? cut->GetData() : nullptr;
    changed = true;
  }
  // 6. The top halves are the top curve's material, which the top-curve
  // rule joins: they must stay.
  std::vector<std::string> names;
  // Covers trees that already had the item as well as the one just inserted. The names are written
  // back only when inTopCrv was found, so a list already trimmed is left alone.
  if (DeleteSplines && LastSkinServices().GetSplineNames && LastSkinServices().GetSplineNames(DeleteSplines, names) &&
      std::find(names.begin(), names.end(), "inTopCrv") != names.end()) {
    std::erase_if(names, [](const std::string& n) { return n == "inTopCrv" || n == "outTopCrv"; });
    LastSkinServices().SetSplineNames(DeleteSplines, names);
  }
  // 7. The models flow through the new items.
  if (changed) document->AssignModels();
}

// ---- Helpers

TFeatureTreeItem* TSorvikSkinModelling::Item(TObject* form) const { return form ? ItemOfFeature(form) : nullptr; }

// An empty result may mean an empty control, a null form or no host; callers that need to tell
// these apart have to test the form themselves.
std::string TSorvikSkinModelling::FormValue(TObject* form, const std::string& control) const {
  ISkinHost* host = GetHost();
  return form && host ? host->Forms().ControlValue(form, control) : std::string();
}

// Returns false when the form or the host is null. The callers here ignore the result, so a
// setting for an item that the tree lacks is dropped without a message.
bool TSorvikSkinModelling::SetFormValue(TObject* form, const std::string& control, const std::string& value) {
  ISkinHost* host = GetHost();
  return form && host && host->Forms().SetControlValue(form, control, value);
}

// Gives a form its share of the progress bar, so that several forms run in a row fill it once. The
// service is asked first and reports whether it knew the form; only when it did not is the range
// set on the feature.
void TSorvikSkinModelling::SetProgress(TObject* form, int32_t start, int32_t end) {
  if (!form) return;
  if (LastSkinServices().SetProgressRange && LastSkinServices().SetProgressRange(form, start, end)) return;
  // The other forms (the saves) report their progress within their
  // feature's range.
  if (IFeatureInterface* feature = GetFeatureInterface(form)) {
    feature->SetProgressMin(start);
    feature->SetProgressMax(end);
  }
}

// An expanded item is a visible one in this skin: SetModelVisibility and ShowCutParts show and
// hide models through this call alone.
void TSorvikSkinModelling::SetExpanded(TObject* form, bool expanded) {
  if (TFeatureTreeItem* item = Item(form)) item->SetExpanded(expanded);
}

bool TSorvikSkinModelling::Expanded(TObject* form) const {
  TFeatureTreeItem* item = Item(form);
  return item && item->GetExpanded();
}

// A null form gives false, the same as a failed rebuild. Most steps ignore the result and go on,
// while CutPart and BatchSave stop on it.
bool TSorvikSkinModelling::RunForm(TObject* form) { return form && RebuildStepFeature(form); }

// ---- Start

bool TSorvikSkinModelling::Start() {
  // Only the first call does anything. The flag is set before the work, so a start that failed is
  // not repeated by a second call.
  if (Started) return false;
  Started = true;
  // An empty name means an interactive run. The dimension save step decides by it between
  // BatchSave and its form, and WriteResults refuses to write without it.
  ParameterFileName.clear();
  // Off before the tree is read as well as after: the reading reloads the
  // file items, and the template's empty sources would otherwise rebuild
  // every later step on a last without its curves (the centre lines then
  // report that they find no top or bottom curve).
  GlobalMordanaProperty().AutoRebuild = false;
  CreateToolbars();
  ISkinHost* host = GetHost();
  const std::vector<std::string>& arguments = SkinArguments();
  // Both switches need a second argument. A lone "-i" or "-s" therefore falls through to the last
  // branch and loads the default tree.
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    // Hidden, but still used by code: ApplyBatchParameters clicks the open-model step and SaveYes
    // the dimension save. Only the user is kept from starting them.
    for (int32_t step : {kModellingLoadTree, kModellingSaveTree, kModellingOpenPointCloud, kModellingOpenModel,
                         kModellingDimSave, kModellingMeasureSave, kModellingTransformSave})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    GetProcessToolbar()->SetSeparatorVisible(FTreeSeparator, /*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    // The language comes before the tree, so that texts fetched from here on, such as the captions
    // SetBoundCaptions sets, are already in the caller's language.
    if (!Parameters->Lookup("MULTILANGUAGEFILE").empty()) {
      LoadBatchLanguageFile();
      UpdateSkinLanguage();
    }
    // Without a TREEPATH no tree is loaded and none of the batch parameters are applied, but the
    // start itself still succeeds.
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty()) {
      ShowLastDetails(*Parameters);
      if (!LoadTree(tree)) return false;
      ExtractBatchLanguageFile();
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      // A value that is not a number or a definition file that cannot be read ends the start with
      // a message. Settings made before the exception stay in the forms.
      try {
        ApplyBatchParameters();
      } catch (const std::exception& e) {
        ShowSkinMessage(e.what());
        return false;
      }
    }
  } else if (arguments.size() >= 2 && arguments[0] == "-s") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    if (!LoadTree(arguments[1])) return false;
  } else if (!LoadTree("")) {
    return false;
  }
  // The skip box comes from the tree or, in a batch run, from ApplyTopCurveRule, which has run by
  // now. With the top cut hidden, both open steps would still end at reach 4, so they are raised
  // to 5 before the adjustment is clicked; the other order could leave the click without effect.
  if (LastTopCut1 && FormValue(LastTopCut1, "chboxSkip") == "-1") {
    ProcessButtons[kModellingTopCut]->SetVisible(/*visible=*/false);
    Engine().SetStepReach(kModellingOpenPointCloud, kModellingAdjust);
    Engine().SetStepReach(kModellingOpenModel, kModellingAdjust);
    ClickStepButton(kModellingAdjust);
  } else if (GetCurrentStep() >= 1) {
    // Without a tree no step has forms to work on.
    ClickStepButton(GetCurrentStep() + 1);
  }
  for (TSkinButton* button :
       {btnSorvikViewSplines, btnSorvikViewBottom, btnSorvikViewInner, btnSorvikViewOuter, btnSorvikViewDetails})
    button->SetEnabled(/*enabled=*/true);
  btnSorvikViewPointCloud->SetEnabled(PointCloudKnown);
  return true;
}

// Carries the batch file into the forms. The order matters: the point cloud name is set before the
// model is opened, the output settings after it, and the top-curve rule last because it examines
// the model that was read.
void TSorvikSkinModelling::ApplyBatchParameters() {
  // Two separate runs of the progress bar: reading uses 0 to 50 and 50 to 100, and saving divides
  // the same bar into 0, 35, 70, 90 and 100. Changing one bound means changing its neighbour.
  SetProgress(PointCloud, 0, 50);
  SetProgress(InputModel, 50, 100);
  SetProgress(SaveModel, 0, 35);
  SetProgress(DimSave, 35, 70);
  SetProgress(MeasureSave, 70, 90);
  SetProgress(SaveTransform, 90, 100);
  // The path stored in the tree is cleared first, so that a batch file without INPUTTRANSFORMPATH
  // does not apply the transformation of an earlier last. The point cloud below is treated the
  // same way.
  SetFormValue(TransformFromFile, "editFilename", "");
  if (const std::string path = BatchPath("INPUTTRANSFORMPATH"); !path.empty())
    SetFormValue(TransformFromFile, "editFilename", path);
  SetFormValue(PointCloud, "EditSFile", "");
  if (const std::string path = BatchPath("INPUTMODELPATH2"); !path.empty()) SetFormValue(PointCloud, "EditSFile", path);
  // The settings below reach the forms only after the last is read; the
  // reading's rebuilds stop at the saves, whose settings come next.
  if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kModellingOpenModel);
  // Yes on the save form leads through SaveYes to BatchSave, and No ends the program. The
  // callbacks hold this skin's pointer, so the form must not call them after the skin is gone.
  if (SaveModel && LastSkinServices().SetSaveBeforeClose)
    LastSkinServices().SetSaveBeforeClose(
        SaveModel, [this] { SaveYes(); }, [this] { SaveNo(); });
  const std::pair<TObject*, const char*> outputs[] = {{SaveModel, "OUTPUTMODELPATH"},
                                                      {DimSave, "OUTPUTMODELPATH_DIMENSIONS"},
                                                      {MeasureSave, "MODELPATH_MEASUREMENT"},
                                                      {SaveTransform, "TRANSFORMPATH"}};
  // An output whose key is absent or empty keeps the file name and the overwrite setting it has in
  // the tree.
  for (const auto& [form, key] : outputs)
    if (const std::string path = BatchPath(key); !path.empty()) {
      SetFormValue(form, "EditFileName", path);
      // The calling program names the file to write; Yes is the answer to
      // the overwrite question too.
      SetFormValue(form, "ChBoxOverWrite", "-1");
    }
  ISkinHost* host = GetHost();
  if (const std::string size = Parameters->Lookup("SHOESIZE"); !size.empty()) {
    const std::optional<double> value = ParseFloat(size);
    if (!value) throw Exception("The batch file's SHOESIZE '" + size + "' is not a number");
    // Passing through float and printing seven digits gives a short, uniform text: 41.3 is held as
    // about 41.299999 and comes out as 41.3 again. All the size controls below receive this same
    // text.
    const std::string text = FormatGeneral(static_cast<float>(*value), 7);
    SetFormValue(LastPlaneCut1, "editShoeSize", text);
    SetFormValue(CentreLines, "editShoeSize", text);
    SetFormValue(Alignment, "EditShoeSize", text);
    SetFormValue(Alignment, "PBNumEdit1", text);
    // The caller has fixed the size, so the size fields and their labels disappear from the plane
    // cut and alignment forms, where the user could otherwise enter a different one.
    if (host) {
      if (LastPlaneCut1) {
        host->Forms().SetControlVisible(LastPlaneCut1, "editShoeSize", false);
        host->Forms().SetControlVisible(LastPlaneCut1, "Label2", false);
      }
      if (Alignment) {
        host->Forms().SetControlVisible(Alignment, "PBNumEdit1", false);
        host->Forms().SetControlVisible(Alignment, "Label30", false);
      }
    }
  }
  // Only the exact text "YES" counts; an absent key or "yes" means that the toe spring is known.
  // Both boxes are written in either case, so a setting left in the tree does not carry over, and
  // the toe height entry is locked while the value is unknown.
  const bool toeSpringUnknown = Parameters->Lookup("ToeSpringUnknown") == "YES";
  SetFormValue(Alignment, "chboxToeSpringUnknown", toeSpringUnknown ? "-1" : "0");
  SetFormValue(Alignment, "CheckBox2", toeSpringUnknown ? "-1" : "0");
  if (Alignment && host) host->Forms().SetControlEnabled(Alignment, "PBNumEdit3", !toeSpringUnknown);
  const std::pair<const char*, std::pair<const char*, const char*>> springs[] = {
      {"TOESPRING", {"EditToeHeight", "PBNumEdit3"}}, {"HEELSPRING", {"EditHeelHeight", "PBNumEdit2"}}};
  // Each value goes into two controls of the alignment form, which have to agree. For example,
  // TOESPRING "12,5" passes the number check and is written as "12.5" to EditToeHeight and
  // PBNumEdit3. An absent key leaves the tree's value; WriteResults later reads the first control
  // of each pair.
  for (const auto& [key, controls] : springs) {
    const std::string text = Parameters->Lookup(key);
    if (text.empty()) continue;
    if (!ModellingBatchNumber(text))
      throw Exception(std::string("The batch file's ") + key + " '" + text + "' is not a number");
    SetFormValue(Alignment, controls.first, ModellingPointText(text));
    SetFormValue(Alignment, controls.second, ModellingPointText(text));
  }
  if (const std::string file = BatchPath("MEASURE_DEF_FILENAME");
      !file.empty() && CentreLines && LastSkinServices().ApplyMeasurementDefinitions) {
    // The definitions are destroyed at the end of this block, so the service must not keep a
    // reference to them.
    auto definitions = std::make_unique<TniLastMeasurementDefinitions>();
    definitions->LoadFromFile(file);
    LastSkinServices().ApplyMeasurementDefinitions(CentreLines, *definitions);
  }
  // Comes last because it needs the vertices or facets read by the open-model click above. Start
  // reads the skip box it sets to choose the first step.
  ApplyTopCurveRule();
}

// Decides whether the user has to mark the top part. The top cut is skipped when there is no model
// to examine or when EnsureTopCurve reports success; otherwise it is switched on and the inner and
// outer cuts are prepared to use the marked curve.
void TSorvikSkinModelling::ApplyTopCurveRule() {
  TAssyForm* document = Document();
  TSysModel* last = document && Item(Model1) ? document->GetItemModel(Item(Model1)) : nullptr;
  const bool hasModel = last && (last->Vertices.Count > 0 || last->Facets.Count > 0);
  if (!hasModel || EnsureTopCurve(last)) {
    SetFormValue(LastTopCut1, "chboxSkip", "-1");
    return;
  }
  SetFormValue(LastTopCut1, "chboxSkip", "0");
  const std::pair<TObject*, const char*> cuts[] = {{CutInner, "inTopCrv"}, {CutOuter, "outTopCrv"}};
  for (const auto& [cut, name] : cuts) {
    if (!cut) continue;
    SetFormValue(cut, "chboxCutLastTopPart", "0");
    std::vector<std::string> names;
    // The count guards against adding the curve twice: a list of three names grows to four, and a
    // tree saved with four is left as it is on the next run.
    if (LastSkinServices().GetSplineNames && LastSkinServices().GetSplineNames(cut, names) && names.size() == 3) {
      names.emplace_back(name);
      LastSkinServices().SetSplineNames(cut, names);
    }
  }
}

// ---- Steps

void TSorvikSkinModelling::ProcessButtonClick(TSkinButton& button) {
  // GoToStep decides whether the step may be entered and reports through "advanced" whether the
  // intermediate forms have to run. Reopening a step without an advance shows its form with the
  // results already there. Cases that break out refresh the buttons at the end; those that return
  // do not.
  const int32_t step = ProcessStepOf(button);
  if (step < 0) return;
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    // Saving the tree is no step of the workflow, so it returns without touching the current step
    // or the button states.
    case kModellingSaveTree:
      SaveTreeWithDialog();
      return;
    case kModellingOpenPointCloud:
      if (GoToStep(step, advanced)) OpenPointCloudStep();
      break;
    case kModellingOpenModel: {
      SetModelVisibility(false, false, false, false, false);
      // The file name is set aside, cleared while the model is read and put back even when the
      // step was refused. SetModelVisibility needs it later, when the user first asks for the
      // cloud. PointCloudKnown also requires that the file exists, so a stale name does not enable
      // the button.
      const std::string cloud = FormValue(PointCloud, "EditSFile");
      PointCloudKnown = !cloud.empty() && FileExists(cloud);
      // The point cloud is read only when the user asks to see it.
      SetFormValue(PointCloud, "EditSFile", "");
      if (GoToStep(step, advanced)) OpenInputModelStep();
      SetFormValue(PointCloud, "EditSFile", cloud);
      break;
    }
    case kModellingTopCut:
      if (GoToStep(step, advanced)) OpenStepForm(LastTopCut1);
      break;
    case kModellingAdjust:
      if (GoToStep(step, advanced)) {
        // The forms run in tree order, each on the result of the one before: mark the top, combine
        // the curves, drop the front and back ones, simplify the bottom. On a mere return to this
        // step they are not run again, which keeps the user's adjusted curve from being built
        // over.
        if (advanced) {
          RunForm(LastTopCut1);
          RunForm(CombineTopBottom);
          RunForm(DeleteFrontBack);
          RunForm(SimplifyBottom);
        }
        OpenStepForm(SplineAdjust2);
      }
      break;
    case kModellingCentreLines:
      if (GoToStep(step, advanced)) {
        if (advanced) RunForm(BottomToPolyline);
        OpenStepForm(CentreLines);
      }
      break;
    case kModellingAlignment:
      if (GoToStep(step, advanced)) {
        if (advanced) {
          RunForm(FrontBackToPolyline);
          // Default points are placed only when there are none, so points set by the user or
          // stored in the tree are kept.
          if (Alignment && LastSkinServices().AlignmentPointCount &&
              LastSkinServices().AlignmentPointCount(Alignment) == 0 && LastSkinServices().PlaceDefaultAlignmentPoints)
            LastSkinServices().PlaceDefaultAlignmentPoints(Alignment);
        }
        OpenStepForm(Alignment);
      }
      break;
    case kModellingPlaneCut:
      if (GoToStep(step, advanced)) {
        // On failure CutPart has already clicked the alignment step, and that click has updated
        // the buttons. Going on to the update below would repeat it, so the method returns here.
        if (advanced && !PrepareCrossSections()) return;
        // The preparation left this form with the range 80 to 100. From now on it is rebuilt alone
        // and gets the whole bar.
        SetProgress(LastPlaneCut1, 0, 100);
        OpenStepForm(LastPlaneCut1);
      }
      break;
    case kModellingInspect:
      if (GoToStep(step, advanced)) {
        ShowCutParts();
        if (advanced) {
          SetProgress(SplineExtraction1, 0, 50);
          SetProgress(SplineExtraction2, 50, 100);
          RunForm(SplineExtraction1);
          RunForm(SplineExtraction2);
          // The two extractions have filled the bar to 100; it is emptied here because no form is
          // opened in this step.
          if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetProgress(0);
          SetModelVisibility(true, true, true, false, true);
        }
      }
      break;
    case kModellingSave:
      if (GoToStep(step, advanced)) {
        ShowCutParts();
        if (advanced) SetModelVisibility(true, true, true, false, true);
        OpenStepForm(SaveModel);
      }
      break;
    case kModellingDimSave:
      if (GoToStep(step, advanced)) {
        // The dimension model and the three further transforms are brought up to date before any
        // export. The measurement and transformation saves come later in the reach order, so they
        // rely on this advance having happened.
        if (advanced) {
          RunForm(DimTransform);
          RunForm(Transform2);
          RunForm(Transform3);
          RunForm(Transform4);
        }
        // A batch run writes all the remaining outputs in one go here, without opening their forms
        // unless one fails.
        if (!ParameterFileName.empty())
          BatchSave();
        else
          OpenStepForm(DimSave);
      }
      break;
    case kModellingMeasureSave:
      if (GoToStep(step, advanced)) OpenStepForm(MeasureSave);
      break;
    case kModellingTransformSave:
      if (GoToStep(step, advanced)) OpenStepForm(SaveTransform);
      break;
    default:
      break;
  }
  UpdateProcessButtons(GetCurrentStep(), /*pressed=*/true);
}

void TSorvikSkinModelling::OpenPointCloudStep() {
  TFeatureTreeItem* item = Item(PointCloud);
  if (!item || !Document()) return;
  DeselectAllItems();
  item->SetSelected(/*value=*/true);
  // Scaling and transforming the cloud has to wait until the file is chosen, so it is hung on the
  // closing of the form. In the batch branch below no form is opened, and PointCloudLoaded is
  // called directly.
  if (LastSkinServices().SetFormClosed) LastSkinServices().SetFormClosed(PointCloud, [this] { PointCloudLoaded(); });
  if (ISkinHost* host = GetHost())
    host->PresetFileDialog("OpenDialogModel", {"*.pta", "*.pta", "pta file (*.pta)|*.pta", ""});
  if (!BatchPath("INPUTMODELPATH2").empty()) {
    RunForm(PointCloud);
    PointCloudLoaded();
  } else {
    OpenStepForm(PointCloud);
  }
}

void TSorvikSkinModelling::OpenInputModelStep() {
  TFeatureTreeItem* item = Item(InputModel);
  if (!item || !Document()) return;
  DeselectAllItems();
  item->SetSelected(/*value=*/true);
  if (LastSkinServices().SetFormClosed) LastSkinServices().SetFormClosed(InputModel, [this] { InputModelLoaded(); });
  if (ISkinHost* host = GetHost())
    host->PresetFileDialog("OpenDialogModel", {"*.wrl", "*.wrl", "VRML file (*.wrl)|*.wrl", ""});
  const std::string input = BatchPath("INPUTMODELPATH");
  if (input.empty()) {
    OpenStepForm(InputModel);
    return;
  }
  // A form that is not a file source keeps the name it has. With a name given, the form is rebuilt
  // without being shown, so InputModelLoaded has to be called here and not by the closing.
  if (auto* source = dynamic_cast<IFileSourceForm*>(InputModel)) source->SetFileName(input);
  RunForm(InputModel);
  InputModelLoaded();
}

// Makes one of the three parts: renews its copy of the last, cuts it and colours the result. When
// the cut fails, the user is sent back to the alignment, and false tells the callers to stop.
bool TSorvikSkinModelling::CutPart(TObject* copy, TObject* cut, TObject* part, uint32_t colour) {
  RunForm(copy);
  if (!RunForm(cut)) {
    ClickStepButton(kModellingAlignment);
    return false;
  }
  TAssyForm* document = Document();
  if (TSysModel* model = document && Item(part) ? document->GetItemModel(Item(part)) : nullptr) {
    model->Color = colour;
    // The flag is added with an or so that the model's other display flags stay as they are.
    // RenderInvalid is set after the colour change, as PointCloudLoaded does for the cloud.
    model->DisplayFlags = static_cast<uint8_t>(model->DisplayFlags | 8u);
    model->RenderInvalid = 1;
  }
  return true;
}

// Everything between alignment and cross sections: the aligned copy of the point cloud, the three
// cut parts and the first placing of the planes. The first failed cut ends it, leaving the later
// parts uncut.
bool TSorvikSkinModelling::PrepareCrossSections() {
  RunForm(AlignmentCopy);
  // The ranges rise in the order in which the forms run and end with the plane cut at 80 to 100.
  // They must not overlap, or the bar would jump back.
  SetProgress(CutBottom, 40, 50);
  SetProgress(CutInner, 55, 65);
  SetProgress(CutOuter, 70, 75);
  SetProgress(LastPlaneCut1, 80, 100);
  if (!CutPart(Copy1, CutBottom, BottomMdl, kBottomColour)) return false;
  if (!CutPart(Copy2, CutInner, InnerMdl, kInnerColour)) return false;
  if (!CutPart(Copy3, CutOuter, OuterMdl, kOuterColour)) return false;
  ShowProgressLabel(GetText("Preparing cross sections"));
  // Planes are placed automatically only when the form has none, so a return to the alignment and
  // forward again keeps the planes the user has set.
  if (LastPlaneCut1 && LastSkinServices().PlaneCutPointCount &&
      LastSkinServices().PlaneCutPointCount(LastPlaneCut1) == 0 && LastSkinServices().AutoPlacePlanes)
    LastSkinServices().AutoPlacePlanes(LastPlaneCut1);
  return true;
}

void TSorvikSkinModelling::BatchSave() {
  // Only a run whose every output was written is reported as completed; a
  // failed save stops here with its form's message, the batch file as it
  // was, so that the calling program does not take a missing file for a
  // result.
  IFeatureInterface* model = GetFeatureInterface(SaveModel);
  // The model itself was saved by its own form before SaveYes brought control here, so its result
  // is checked and the save is not run again.
  if (model && !model->GetRebuildSucceeded()) {
    ShowSkinMessage("The model was not saved.");
    return;
  }
  // The order matches the progress ranges from 35 to 100 set in ApplyBatchParameters. A save form
  // that the tree lacks also counts as failed, because RunForm returns false for null.
  const std::pair<TObject*, int32_t> saves[] = {
      {DimSave, kModellingDimSave}, {MeasureSave, kModellingMeasureSave}, {SaveTransform, kModellingTransformSave}};
  for (const auto& [form, step] : saves) {
    if (!RunForm(form)) {
      std::string caption;
      GetStepCaption(form, caption);
      ShowSkinMessage("Unable to complete the step \"" + (caption.empty() ? std::string("saving") : caption) +
                      "\"; the results are not written.");
      if (form) OpenStepForm(form);
      return;
    }
  }
  // The tree is written after the outputs and the batch file last, so COMPLETED=YES appears only
  // when all the rest is on disk. If either write fails, the program stays open.
  if (const std::string tree = BatchPath("TREEPATH"); !tree.empty() && !SaveTree(tree)) return;
  if (!WriteResults()) return;
  if (GetHost()) GetHost()->Terminate();
}

void TSorvikSkinModelling::SaveYes() { ClickStepButton(kModellingDimSave); }

// Ends the program without writing results: the batch file keeps its input and gets no COMPLETED
// entry, by which the caller can tell the run was given up.
void TSorvikSkinModelling::SaveNo() {
  if (GetHost()) GetHost()->Terminate();
}

bool TSorvikSkinModelling::WriteResults() {
  if (ParameterFileName.empty()) return false;
  // Read back from the form and not from the batch parameters, so changes the user made during the
  // alignment are reported. Commas become points for the calling program.
  const std::string toe = ModellingPointText(FormValue(Alignment, "EditToeHeight"));
  const std::string heel = ModellingPointText(FormValue(Alignment, "EditHeelHeight"));
  // Drops the input keys, so the file written holds just the three result entries. Anything still
  // needed from the parameters, such as TREEPATH in BatchSave, has to be read before this call.
  Parameters->Clear();
  Parameters->SetValue("COMPLETED", "YES");
  Parameters->SetValue("TOESPRING", toe);
  Parameters->SetValue("HEELSPRING", heel);
  try {
    WriteBatchFile(ParameterFileName, *Parameters);
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
    return false;
  }
  return true;
}

// ---- Views

void TSorvikSkinModelling::SetModelVisibility(bool bottom, bool inner, bool input, bool pointCloud, bool outer) {
  // Mind the argument order: bottom, inner, input, point cloud, outer. The outer part comes last,
  // so (true, true, true, false, true) shows all but the cloud.
  SetExpanded(InputModel, input);
  SetExpanded(Copy1, bottom);
  SetExpanded(Copy2, inner);
  SetExpanded(Copy3, outer);
  if (pointCloud && PointCloudKnown) {
    if (LastSkinServices().SetFormClosed && PointCloud)
      LastSkinServices().SetFormClosed(PointCloud, [this] { PointCloudLoaded(); });
    // The cloud is read the first time it is shown. PointCloudLoaded then sets PointCloudRead, so
    // later toggles only expand the item.
    if (!PointCloudRead && PointCloud) {
      RunForm(PointCloud);
      PointCloudLoaded();
    }
    SetExpanded(PointCloud, true);
  } else {
    SetExpanded(PointCloud, false);
  }
  const bool cloudButton = btnSorvikViewPointCloud && btnSorvikViewPointCloud->GetEnabled();
  // The two clouds exclude each other by step: up to step 7 the cloud before alignment can be
  // shown, from step 8 the aligned one. Both depend on the button being enabled, not on its being
  // pressed.
  SetExpanded(Model9, GetCurrentStep() <= kModellingAlignment && cloudButton);
  SetExpanded(ModelAligned, GetCurrentStep() >= kModellingPlaneCut && cloudButton);
  const std::pair<TSkinButton*, bool> downs[] = {{btnSorvikViewBottom, bottom},
                                                 {btnSorvikViewInner, inner},
                                                 {btnSorvikViewOuter, outer},
                                                 {btnSorvikViewPointCloud, pointCloud}};
  // The buttons follow the models, as this method is also called by the steps and not only from a
  // click.
  for (const auto& [button, down] : downs)
    if (button) button->SetDown(down);
  if (TAssyForm* document = Document()) document->Redraw();
}

void TSorvikSkinModelling::ApplyViewToggles() {
  // The input model has no button of its own, so its present state is passed through unchanged.
  SetModelVisibility(btnSorvikViewBottom->GetDown(), btnSorvikViewInner->GetDown(), Expanded(InputModel),
                     btnSorvikViewPointCloud->GetDown(), btnSorvikViewOuter->GetDown());
}

void TSorvikSkinModelling::ViewButtonClick(TSkinButton& button) {
  // Splines are a global display setting and the details a separate window; the other buttons all
  // show or hide models and are handled together from their pressed states.
  if (&button == btnSorvikViewSplines) {
    GlobalBaseProperty().ShowSplines = button.GetDown();
  } else if (&button == btnSorvikViewDetails) {
    if (LastDetailsForm) LastDetailsForm->SetVisible(button.GetDown());
  } else {
    ApplyViewToggles();
  }
  if (TAssyForm* document = Document()) document->Redraw();
}

// Shows the model nodes of the three cut parts and collapses the items "bottom", "inner" and
// "outer".
void TSorvikSkinModelling::ShowCutParts() {
  for (TObject* hidden : {Bottom, Inner, Outer}) SetExpanded(hidden, false);
  for (TObject* shown : {BottomMdl, InnerMdl, OuterMdl}) SetExpanded(shown, true);
}

void TSorvikSkinModelling::UpdateProcessButtons(int32_t current, bool pressed) {
  TBrenmarkSkin::UpdateProcessButtons(current, pressed);
  // Up to and including step 8 the parts are hidden and their buttons disabled; both are released
  // from step 9 on. The input model keeps the state it has.
  if (current <= kModellingPlaneCut) SetModelVisibility(false, false, Expanded(InputModel), false, false);
  for (TSkinButton* button : {btnSorvikViewBottom, btnSorvikViewInner, btnSorvikViewOuter})
    if (button) button->SetEnabled(current > kModellingPlaneCut);
  if (btnSorvikViewPointCloud) btnSorvikViewPointCloud->SetEnabled(current > 0 && PointCloudKnown);
}

// ---- Callbacks

void TSorvikSkinModelling::InputModelLoaded() {
  // The callback is removed once it has served, so closing the form again later does not scale the
  // model and delete its curves a second time.
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  SetExpanded(Model1, false);
  // Scaling comes first, as "DeleteSplines" stands behind "Scale 1" in the tree and works on its
  // result.
  RunForm(Scale1);
  RunForm(DeleteSplines);
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
  SetModelVisibility(false, false, true, false, false);
}

void TSorvikSkinModelling::PointCloudLoaded() {
  // An empty file name means that nothing was read, so the cloud still counts as unread and the
  // next request to show it runs the form again.
  PointCloudRead = !FormValue(PointCloud, "EditSFile").empty();
  TAssyForm* document = Document();
  if (TSysModel* model = document && Item(Model8) ? document->GetItemModel(Item(Model8)) : nullptr) {
    model->Color = 0;
    model->RenderInvalid = 1;
  }
  RunForm(Scale2);
  RunForm(TransformFromFile);
  // Before the cross sections the aligned copy is not needed, and PrepareCrossSections makes it on
  // the way there. A cloud read later than that has to be aligned here, or it would appear in its
  // unaligned position.
  if (GetCurrentStep() > kModellingAlignment) RunForm(AlignmentCopy);
}

// ---- Language

void TSorvikSkinModelling::UpdateSkinLanguage() {
  TSkin::UpdateLanguage();
  // The buttons exist only after Start has begun, and each is still tested for null because the
  // flag is set before the toolbars are made. Hints without a translation are left as they are.
  if (!Started) return;
  for (const TModellingStepButton& b : kModellingStepButtons)
    if (b.Translated && ProcessButtons[static_cast<size_t>(b.Step)])
      ProcessButtons[static_cast<size_t>(b.Step)]->SetHint(GetText(b.Hint));
  for (size_t i = 0; i < std::size(kModellingViewButtons); ++i)
    if (ViewButtons[i]) ViewButtons[i]->SetHint(GetText(kModellingViewButtons[i].Hint));
  // Kept in a member, so it has to be fetched again at each change of language, unlike the texts
  // that are looked up when they are shown.
  PreparingText = GetText("preparing");
  if (LastDetailsForm)
    LastDetailsForm->Translate(
        [this](const std::string& key, const std::string& text) { return LanguageText(key, text); });
}

void TSorvikSkinModelling::RegisterSkinLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  // The English text serves as the end of the key and as the default translation. A new GetText
  // call in this skin needs its text in one of the tables below or in kModellingOtherKeys, or it
  // cannot be translated.
  const auto key = [&](const char* text) {
    document->RegisterText(std::string("LastModelPrepare_") + text, text, filter);
  };
  for (const TModellingStepButton& b : kModellingStepButtons)
    if (b.Translated) key(b.Hint);
  for (const TModellingViewButton& b : kModellingViewButtons) key(b.Hint);
  // Several items share a caption, "Scaling" and "Copying model" among them, so the same key is
  // registered more than once with the same text.
  for (const TModellingStepCaption& c : kModellingStepCaptions) key(c.Caption);
  for (const char* text : kModellingOtherKeys) key(text);
  RegisterCommonLastKeys(filter);
}
