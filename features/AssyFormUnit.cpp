/*
 * Runs a document's feature tree: it creates features by kind, places and deletes their items,
 * hands models from one to the next, and opens their editors. An item's image index is its kind,
 * and tables of kind ordinals decide the class name, the caption, the place in the tree and
 * whether neighbours are linked. An insert unlinks the neighbours, names and places the item,
 * creates its feature, adds a model node where asked, reassigns the models and links again; a
 * delete closes the editor and drops references before it frees anything. The tree holds the
 * features as raw pointers, which FreeFeature deletes. The bytes of the last marked tree are kept
 * to tell at closing whether there is work to save.
 */
#include "features/AssyFormUnit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "features/DocumentSkinUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUIService.h"
#include "features/IFeatureUnit.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SCopyFeatureUnit.h"
#include "features/SFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/SFileKVXFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TAssyForm);

namespace {

// ---- Creator registry

std::mutex& RegistryLock() {
  // Built at the first call, so a class registered while another unit's statics are being
  // initialised still finds a constructed mutex. The map below follows the same pattern.
  static std::mutex lock;
  return lock;
}

std::map<std::string, TFeatureCreator>& Registry() {
  // Callers hold RegistryLock while they use the map; it has no locking of its own.
  static std::map<std::string, TFeatureCreator> registry;
  return registry;
}

// Returns a copy of the creator, so the lock is released before the creator runs. The mutex is not
// recursive: a creator that looked up or registered a class under the lock would block itself. An
// empty function means that the name is unknown.
TFeatureCreator FindCreator(const std::string& className) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(className);
  return it == Registry().end() ? TFeatureCreator() : it->second;
}

// ---- Kind tables

using TKindRange = std::pair<int32_t, int32_t>;

// Both ends of a range belong to it, so {13, 13} is the single kind 13 and {22, 24} takes in 22,
// 23 and 24.
bool InRanges(int32_t kind, std::initializer_list<TKindRange> ranges) {
  for (const TKindRange& r : ranges)
    if (kind >= r.first && kind <= r.second) return true;
  return false;
}

// Kinds whose class is a plain feature object, for example 13 (afPModelFeature) and 22
// (afSFileFeature). The numbers are the enum's ordinals, and no kind stands both here and in
// IsFormKind. A kind in neither table, such as 1 (afPOrigin), gets no class name from
// FeatureClassName unless ClassExceptions has one.
bool IsObjectKind(int32_t k) {
  return InRanges(k, {{13, 13},
                      {22, 24},
                      {49, 49},
                      {51, 52},
                      {58, 58},
                      {82, 82},
                      {118, 118},
                      {139, 153},
                      {155, 158},
                      {160, 164},
                      {166, 167},
                      {170, 172},
                      {174, 174},
                      {177, 177},
                      {179, 191},
                      {193, 195}});
}

// Kinds whose feature is an editor form at the same time; FeatureClassName gives them the ending
// "FeatureForm". Kind 63 (afOPlaneCut) is one of them.
bool IsFormKind(int32_t k) {
  return InRanges(k, {{6, 6},
                      {10, 10},
                      {12, 12},
                      {14, 18},
                      {20, 21},
                      {25, 28},
                      {31, 47},
                      {53, 57},
                      {59, 60},
                      {63, 63},
                      {65, 81},
                      {83, 117},
                      {119, 119},
                      {121, 138}});
}

// Kinds whose item depends on the item before it.
bool IsLinkedKind(int32_t k) {
  // The sources 14 to 18 and 20 to 24 are left out, so a source starts a chain of its own. The
  // range from 53 on holds the operations and also 120 (afILogo) and 143 (afSFileKVX). A kind
  // listed here must not be listed in IsUnlinkSkipped, or its link would outlive a change of the
  // tree.
  return InRanges(k, {{0, 0}, {4, 6}, {13, 13}, {19, 19}, {29, 30}, {34, 38}, {48, 48}, {50, 50}, {53, 195}});
}

// Kinds the unlink walk passes over.
bool IsUnlinkSkipped(int32_t k) { return InRanges(k, {{1, 1}, {14, 18}, {20, 24}}); }

// Insert is true on the InsertFeature path and false on the AddFeature path: kinds 49, 51 and 52
// hide their state only when they were inserted.
bool ShowsNoState(int32_t k, bool insert) {
  if (InRanges(k, {{2, 3}, {7, 12}, {15, 16}, {25, 28}})) return true;
  return insert && InRanges(k, {{49, 49}, {51, 52}});
}

// For these inspection kinds PlaceNewItem sets state display mode 1 in every edition; the others
// get it only in the QC package.
bool ShowsStateAsStyle(int32_t k) { return InRanges(k, {{31, 47}, {49, 49}, {51, 52}}); }

// Sources and folders go to the end of the top level whatever item they were asked for, unless
// they are added as a child of an item. Kind 19 (afSMerge) is not among them. Inspections 49, 51
// and 52 join them on the insert path.
bool IsTopLevelKind(int32_t k, bool insert) {
  if (InRanges(k, {{14, 18}, {20, 28}})) return true;
  return insert && InRanges(k, {{49, 49}, {51, 52}});
}

// Class names that the rule in FeatureClassName would not produce: afOCleanup would become
// "TOCleanupFeatureForm", while the class is spelled with "CleanUp". The registry compares names
// letter by letter, so the case matters. Two kinds may share a class, as afORemSelfInt and
// afORemoveSelfInt do.
const std::map<int32_t, std::string>& ClassExceptions() {
  static const std::map<int32_t, std::string> table = {
      {afPModel, "TPFacetmodelFeatureForm"},
      {afOCleanup, "TOCleanUpFeatureForm"},
      {afOOffsetVe, "TOOffsetVerticesFeatureForm"},
      {afOOffsetFa, "TOOffsetSurfaceFeatureForm"},
      {afOMillPreview, "TOMillingPreviewFeatureForm"},
      {afORemSelfInt, "TORemoveSelfIntersectFeatureForm"},
      {afORemoveSelfInt, "TORemoveSelfIntersectFeatureForm"},
      {afONoiseReduct, "TONoiseReductionFeatureForm"},
      {afOMeshOpt, "TOMeshOptimizationFeatureForm"},
      {afOSplineExtract, "TOSplineExtractionFeatureForm"},
      {afOPointCloudQuality, "TOPointQualityFeature"},
      {afOPlaneSketch, "TOSketchFromPlaneIntersectionFeatureForm"},
      {afOPrinterSupports, "TOCreatePrinterSupportsFeatureForm"},
      {afOBooler, "TOBooleanFeature"},
      {afOAutoCarveFeature, "TOAutoCarvingFeature"},
      {afOShellAudiologistEdit, "TOShellAnnotationFeature"},
  };
  return table;
}

// Indexed by kind; "-" stands for "DEPRECATED" to keep the table readable.
const std::array<const char*, kAssyFeatureCount>& CaptionTable() {
  // The position in the list is the kind's ordinal, so a caption added or dropped in the middle
  // shifts those after it. With too few entries the array would end in null pointers, from which
  // GetFeatureCaption cannot build a string.
  static const std::array<const char*, kAssyFeatureCount> table = {"",
                                                                   "",
                                                                   "Measure",
                                                                   "Teeth setup",
                                                                   "-",
                                                                   "-",
                                                                   "Model",
                                                                   "Teeth measure",
                                                                   "Teeth slice",
                                                                   "Scale",
                                                                   "Scan preferences",
                                                                   "View 2D slice",
                                                                   "Generate report",
                                                                   "Model",
                                                                   "File",
                                                                   "Input model",
                                                                   "Reference model",
                                                                   "Shape",
                                                                   "Scan",
                                                                   "-",
                                                                   "Copy",
                                                                   "New Model",
                                                                   "File",
                                                                   "Place Vent",
                                                                   "Copy",
                                                                   "Measures",
                                                                   "Geometric features",
                                                                   "Alignment operations",
                                                                   "Difference maps",
                                                                   "",
                                                                   "",
                                                                   "Distance",
                                                                   "Angle",
                                                                   "Flatness",
                                                                   "Freehand align",
                                                                   "3 points align",
                                                                   "N points align",
                                                                   "Feature align",
                                                                   "Best fit align",
                                                                   "Plane",
                                                                   "Point",
                                                                   "Line",
                                                                   "Spline",
                                                                   "Hole",
                                                                   "Cylinder",
                                                                   "2D Slice",
                                                                   "Difference map",
                                                                   "Generate report",
                                                                   "",
                                                                   "Cross Section",
                                                                   "",
                                                                   "3D Distance",
                                                                   "Annotations",
                                                                   "Reduce",
                                                                   "Cleanup Mesh",
                                                                   "Refine",
                                                                   "Close holes",
                                                                   "Transform",
                                                                   "Register",
                                                                   "Triangulate",
                                                                   "Decimate",
                                                                   "-",
                                                                   "-",
                                                                   "Plane-Cut",
                                                                   "-",
                                                                   "Difference map",
                                                                   "Selection",
                                                                   "Delete",
                                                                   "Shell",
                                                                   "Offset Vertices",
                                                                   "Smooth",
                                                                   "Offset Surface",
                                                                   "Cavity",
                                                                   "Fillet",
                                                                   "Shape boolean",
                                                                   "Vent",
                                                                   "HA Fittings",
                                                                   "Loft",
                                                                   "Calibrate Lower laser",
                                                                   "Append",
                                                                   "Add/Remove material",
                                                                   "Spline-Cut",
                                                                   "Spline cut and extrude",
                                                                   "Spline-CutB",
                                                                   "Scale",
                                                                   "Spline Close",
                                                                   "Milling Preview",
                                                                   "Spline Measure",
                                                                   "Remove Artefacts",
                                                                   "Stop",
                                                                   "Save Model",
                                                                   "Remove Self Intersections",
                                                                   "Text/Logo",
                                                                   "Noise Reduction",
                                                                   "Mesh optimization",
                                                                   "Milling",
                                                                   "Extend Holes",
                                                                   "ID Tag",
                                                                   "Generate Report",
                                                                   "Motion Planning",
                                                                   "Spline Extraction",
                                                                   "Last Spline Cut",
                                                                   "Last Spline Adjust",
                                                                   "Remove Self Intersection",
                                                                   "Set Texture",
                                                                   "BRDF Material",
                                                                   "Last Plane Cut",
                                                                   "Compare models",
                                                                   "Last Measure",
                                                                   "Extract ear channel",
                                                                   "Auto fill trigger",
                                                                   "Auto Carving",
                                                                   "Close model by plane cut.",
                                                                   "Multiple Purpose",
                                                                   "Last Top Cut",
                                                                   "Twist",
                                                                   "Simple Operation",
                                                                   "Paint Texture",
                                                                   "Point Cloud Quality",
                                                                   "Paint Sketch",
                                                                   "-",
                                                                   "Plane Intersection Sketch",
                                                                   "Plane extraction",
                                                                   "Last spring adjustment",
                                                                   "Extrude sketch",
                                                                   "Best match",
                                                                   "Last combine",
                                                                   "Edge Fillet",
                                                                   "Calibrate Light",
                                                                   "Last netto to brutto",
                                                                   "Create Printer Supports",
                                                                   "Calculate BRDF",
                                                                   "Last Centre Line",
                                                                   "Last Spline Adjust",
                                                                   "Last standard align",
                                                                   "Spline select",
                                                                   "Square Selection",
                                                                   "Morph Silhouette",
                                                                   "Nurbs extraction",
                                                                   "Prepeare CAD Model",
                                                                   "No Operation",
                                                                   "Tip Fittings",
                                                                   "Fillet",
                                                                   "File",
                                                                   "Tavor Apply Texture",
                                                                   "Reduce Texture Size",
                                                                   "Extract Center Line",
                                                                   "Vent",
                                                                   "Bool shapes",
                                                                   "Add/Remove Material",
                                                                   "Modify Silhouette",
                                                                   "Repair Mesh",
                                                                   "Morph",
                                                                   "Curvature",
                                                                   "",
                                                                   "Plane Cut",
                                                                   "Ear Mould Offset",
                                                                   "Transformation",
                                                                   "Plane Cut Auto",
                                                                   "",
                                                                   "Warp",
                                                                   "Delete",
                                                                   "Scale",
                                                                   "Decimate",
                                                                   "Edge Mark",
                                                                   "",
                                                                   "Offset Surface",
                                                                   "Boolean",
                                                                   "",
                                                                   "",
                                                                   "Average Model",
                                                                   "Homogenise Mesh",
                                                                   "Spline Edit",
                                                                   "",
                                                                   "Fast Decimate",
                                                                   "",
                                                                   "",
                                                                   "Refine Mesh",
                                                                   "",
                                                                   "Teeth Register",
                                                                   "Teeth Scan Register",
                                                                   "Teeth Scan Merge",
                                                                   "Annotations",
                                                                   "Shell",
                                                                   "Spline Fit",
                                                                   "Plane Cut and Offset",
                                                                   "Step Vent",
                                                                   "Place Components",
                                                                   "Initial Placement",
                                                                   "Auto Carve",
                                                                   "Triangulate Container",
                                                                   "Extend and Close Holes",
                                                                   "Sculpt",
                                                                   "Multiple Point Registration",
                                                                   "Debug Operations",
                                                                   "Shell Editing by Audiologist"};
  return table;
}

// The first item in tree order after Item's branch; null at the end.
TFeatureTreeItem* AfterBranch(const TFeatureTreeItem* item) {
  // Climbs from Item towards the root until something on the way has a next sibling; the children
  // are not visited. For the last child of A with B after A the answer is B.
  for (const TFeatureTreeItem* it = item; it; it = it->GetParent())
    if (TFeatureTreeItem* next = it->GetNextSibling()) return next;
  return nullptr;
}

// Where the items of Item's branch end: after its parent's branch, or the
// end of the tree for a top-level item.
TFeatureTreeItem* BranchEnd(const TFeatureTreeItem* item) {
  // Differs from AfterBranch(item), which ends Item's own branch: this end lies behind Item's
  // siblings too. As null stands for the end of the tree, loops that use it test for null as well
  // as for the end.
  return item->GetParent() ? AfterBranch(item->GetParent()) : nullptr;
}

// Gives the extension without its dot: "case.qvm" becomes "QVM", and a name without an extension
// gives an empty string.
std::string UpperExtension(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
  // negative, hence the cast through unsigned char.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// A second registration under the same name replaces the first, so registering the same classes
// again for another document does no harm.
void RegisterFeatureClass(const std::string& className, TFeatureCreator creator) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry()[className] = std::move(creator);
}

void UnregisterFeatureClass(const std::string& className) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry().erase(className);
}

// A name registered with an empty function counts as not registered, because the test is on the
// creator and not on the map entry.
bool IsFeatureClassRegistered(const std::string& className) { return static_cast<bool>(FindCreator(className)); }

// Runs in the constructor of each TAssyForm. Whoever wants another creator under one of these
// names has to register it after the document is built, or this call overwrites it.
void RegisterDocumentFeatureClasses() {
  RegisterFeatureClass("TPModelFeature",
                       [](TAssyForm* document) { return std::make_unique<TPModelFeature>(document); });
  RegisterFeatureClass("TSFileFeature", [](TAssyForm* document) { return std::make_unique<TSFileFeature>(document); });
  RegisterFeatureClass("TSCopyFeature", [](TAssyForm* document) { return std::make_unique<TSCopyFeature>(document); });
  RegisterFeatureClass("TSFileKVXFeature",
                       [](TAssyForm* document) { return std::make_unique<TSFileKVXFeature>(document); });
}

bool IsFeatureObjectKind(TAssyFeature kind) { return IsObjectKind(kind); }

// The exceptions win, then come the form kinds, then the object kinds; other kinds get an empty
// name, which makes CreateFeature give up. Examples: afOPlaneCut gives "TOPlaneCutFeatureForm",
// afONoOperation gives "TONoOperationFeature", and afOFilletFeature gives "TOFilletFeature"
// because its name already ends in "Feature".
std::string FeatureClassName(TAssyFeature kind) {
  auto exception = ClassExceptions().find(kind);
  if (exception != ClassExceptions().end()) return exception->second;
  const std::string name = AssyFeatureName(kind);
  if (IsFormKind(kind)) return "T" + name + "FeatureForm";
  if (!IsObjectKind(kind)) return std::string();
  const std::string suffix = "Feature";
  // The length is tested first: for a name shorter than the suffix the unsigned subtraction would
  // wrap round to a huge position.
  const bool endsInFeature =
      name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  return "T" + name + (endsInFeature ? "" : suffix);
}

std::string GetFeatureCaption(TAssyFeature kind) {
  // The enum is a byte and can hold values up to 255, while the table ends at 195 and operator[]
  // does not check its index.
  if (kind >= kAssyFeatureCount) return std::string();
  const std::string caption = CaptionTable()[kind];
  return caption == "-" ? "DEPRECATED" : caption;
}

// ---------------------------------------------------------------------------

bool IsQCPackageEdition() { return GlobalMordanaProperty().Edition == kQCPackageEdition; }

// The feature classes are registered first, so that the document can create features as soon as it
// exists.
TAssyForm::TAssyForm(TComponent* owner) : TAssemblyForm(owner), TimerSortTriangles(CreateTimer()) {
  RegisterDocumentFeatureClasses();
  ConnectTreeFile(*this);
  FTimeMeasure.Start();
  // The timer stays off while its interval and handler are being set, and nothing in this
  // constructor turns it on.
  TimerSortTriangles->SetEnabled(/*value=*/false);
  TimerSortTriangles->SetInterval(200);
  TimerSortTriangles->OnTimer = [this](TObject*) { TimerSortTrianglesTimer(); };
  // The skin is looked up when the question comes, not now, so one set later through SetSkin takes
  // over the decision. Without a skin the user is asked about a changed tree.
  OnCloseQuery = [this](TObject*, bool& canClose) {
    if (FSkin) {
      FSkin->CloseQuery(canClose);
      return;
    }
    AskToSaveChangedTree(*this, canClose);
  };
  // Answers nanoseconds of a clock that does not jump when the system time is changed. Its zero
  // point is arbitrary, so only the difference of two readings means anything.
  PerformanceCounter = [] {
    return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1));
  };
}

// The order matters. The timer stops first because its handler uses the document, and the editor
// is hidden while its feature still exists, since the editor may be the feature object itself. The
// links go before the features, because the lists hold plain pointers to items and features.
TAssyForm::~TAssyForm() {
  TimerSortTriangles->SetEnabled(/*value=*/false);
  FOverlayHandler.reset();
  if (FActiveFeatureForm) FActiveFeatureForm->Hide();
  FActiveFeatureForm = nullptr;
  FActiveFeatureFormType = afNone;
  FSkin.reset();
  ClearAllLinks();
  // FreeFeature deletes an item's feature but leaves the item in place, so the count stays put
  // during the loop; Clear then removes the items.
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) FreeFeature(FeatureTree.GetItem(i));
  FeatureTree.Clear();
}

// The image index is the only record of an item's kind, so changing an item's image changes what
// the document takes it for. A null item is afNone, which lets callers pass the end of a walk
// without a test.
TAssyFeature TAssyForm::KindOf(const TFeatureTreeItem* item) {
  return item ? static_cast<TAssyFeature>(item->GetImageIndex()) : afNone;
}

// ---- Document contract

bool TAssyForm::GetAutoRebuild() const { return GlobalMordanaProperty().AutoRebuild; }

// Reaches objects derived from TFeature only. One that has no tree item ends at the null test in
// EditItem.
void TAssyForm::EditFeature(TObject* feature, bool /*flag*/) {
  if (auto* f = dynamic_cast<TFeature*>(feature)) EditItem(f->GetTreeItem());
}

// Opens the editor of the item's feature and notes it as the active one. Items without a feature
// interface are passed over.
void TAssyForm::EditItem(TFeatureTreeItem* item) {
  TAssemblyForm::EditItem(item);
  if (!item) return;
  TObject* data = item->GetData();
  IFeatureInterface* feature = GetFeatureInterface(data);
  if (!feature) return;
  // An inspection keeps its own editor beside whatever is open.
  if (dynamic_cast<TIFeature*>(data)) {
    feature->ShowForm();
    return;
  }
  // An open editor keeps its place: the request for a second one is dropped, so the document has
  // at most one active editor.
  if (FActiveFeatureForm) return;
  FActiveFeatureFormType = KindOf(item);
  if (auto* operation = dynamic_cast<TOFeature*>(data); operation && operation->GetInputModel()) {
    // The editor starts from the input, so its preview is not applied twice.
    operation->ResetOutputForEditor();
    // Brings the operation's output model into the picture and hides the models before and after
    // it in the branch.
    ShowOutputOf(item);
  }
  // Set ahead of ShowForm, so that code which ShowForm sets off already finds this editor as the
  // active one. A feature object names its form; otherwise the object on the item is itself the
  // editor.
  if (auto* object = dynamic_cast<TFeature*>(data))
    FActiveFeatureForm = object->GetForm();
  else
    FActiveFeatureForm = dynamic_cast<IFeatureEditor*>(data);
  // The answer of ShowForm replaces the pointer set above, so a form that comes into being only
  // now becomes known here.
  FActiveFeatureForm = feature->ShowForm();
}

// The editor is placed at the top left corner of the document's client area, given in screen
// coordinates.
void TAssyForm::PlaceFeatureForm(IFeatureEditor* form) {
  if (form) form->PlaceAt(ClientToScreen({0, 0}));
}

// A model node comes in two shapes, a TPModelFeature object or a form with IModelNodeForm, and
// both are served here so that callers need not tell them apart. A null item gives null, on which
// AssignModels relies when its search for the next node runs out.
TSysModel* TAssyForm::GetItemModel(TFeatureTreeItem* item) {
  if (!item || !IsModelNodeKind(KindOf(item))) return nullptr;
  if (auto* node = dynamic_cast<TPModelFeature*>(item->GetData())) return node->GetModel();
  auto* form = dynamic_cast<IModelNodeForm*>(item->GetData());
  return form ? form->GetNodeModel() : nullptr;
}

// Feature objects and the forms that are the feature alike.
int32_t TAssyForm::GetFeatureIndex(TObject* feature) {
  IFeatureInterface* f = GetFeatureInterface(feature);
  return f && f->GetTreeItem() ? f->GetTreeItem()->AbsoluteIndex() : -1;
}

void TAssyForm::GetFeatureName(TObject* feature, std::string& name) {
  IFeatureInterface* f = GetFeatureInterface(feature);
  name = f && f->GetTreeItem() ? f->GetTreeItem()->GetText() : std::string();
}

// Starts at the focused item, or at the first selected one when nothing has the focus, and climbs
// to the nearest item of the source family. With the focus on the model node below a file source
// the answer is that source.
TObject* TAssyForm::GetCurrentSourceFeature() {
  TFeatureTreeItem* item = FeatureTree.GetFocused();
  if (!item) {
    // The condition on Item ends the loop at the first selected item in index order.
    for (int32_t i = 0; i < FeatureTree.Count() && !item; ++i)
      if (FeatureTree.GetItem(i)->GetSelected()) item = FeatureTree.GetItem(i);
  }
  for (; item; item = item->GetParent())
    if (AssyFeatureFamily(KindOf(item)) == 'S') return item->GetData();
  return nullptr;
}

// Items without a feature, such as the root, are passed over, so callers may run it over a whole
// stretch of the tree.
void TAssyForm::RebuildItem(TFeatureTreeItem* item) {
  if (IFeatureInterface* f = GetItemFeatureInterface(item)) f->Rebuild();
}

// With the children A, op1, B, op2, C of one source, where the letters are model nodes, the output
// of op1 is shown by hiding A, showing B and hiding op2 and C. Item's own visibility is not
// changed.
void TAssyForm::ShowOutputOf(TFeatureTreeItem* item) {
  if (!item) return;
  for (TFeatureTreeItem* it = item->GetPrev(); it && it != item->GetParent(); it = it->GetPrev())
    if (IFeatureInterface* f = GetItemFeatureInterface(it)) f->SetVisible(/*value=*/false);
  // The search for the output node stops at the end of the parent's branch, so the model of
  // another source is not taken for the output.
  TFeatureTreeItem* end = BranchEnd(item);
  TFeatureTreeItem* node = item->GetNext();
  while (node && node != end && !IsModelNodeKind(KindOf(node))) node = node->GetNext();
  // Without a model node behind Item nothing is switched on; what lies before Item is hidden by
  // then.
  if (!node || node == end) return;
  if (IFeatureInterface* f = GetItemFeatureInterface(node)) f->SetVisible(/*value=*/true);
  HideItemsAfter(node);
}

// Starts with the next item in tree order, so Item's own children are hidden too, and stops where
// the parent's branch ends. For a top-level item it runs to the end of the tree.
void TAssyForm::HideItemsAfter(TFeatureTreeItem* item) {
  if (!item) return;
  TFeatureTreeItem* end = BranchEnd(item);
  for (TFeatureTreeItem* it = item->GetNext(); it && it != end; it = it->GetNext())
    if (IFeatureInterface* f = GetItemFeatureInterface(it)) f->SetVisible(/*value=*/false);
}

// A feature that has an item limits the list to what lies below that item; with anything else,
// null included, the whole tree is listed.
std::unique_ptr<TFeatureLinkList> TAssyForm::GetFeatureList(bool onlyVisible, TObject* feature) {
  auto list = std::make_unique<TFeatureLinkList>();
  TFeatureTreeItem* start = nullptr;
  auto* object = dynamic_cast<TFeature*>(feature);
  if (object && object->GetTreeItem()) {
    start = object->GetTreeItem()->GetFirstChild();
  } else {
    start = FRootItem ? FRootItem : FeatureTree.GetFirst();
    // The feature being edited is listed even while its result is hidden.
    auto* active = dynamic_cast<TFeature*>(GetActiveFeature());
    // With OnlyVisible the walk would pass over a hidden feature, so the edited one is put in
    // ahead of it.
    if (active && active->IsFormVisible() && !active->GetVisible()) list->Add(active);
  }
  // Goes along the siblings and down into the children. Starting at the root item therefore also
  // covers the other top-level items.
  std::function<void(TFeatureTreeItem*)> walk = [&](TFeatureTreeItem* item) {
    for (; item; item = item->GetNextSibling()) {
      IFeatureInterface* f = GetItemFeatureInterface(item);
      // With OnlyVisible false nothing is filtered: the data of an item without a feature, which
      // is null, is handed to Add as well.
      if (!onlyVisible || (f && f->GetVisible())) list->Add(item->GetData());
      // The children of a collapsed item are left out, whether they are visible or not.
      if (item->GetExpanded()) walk(item->GetFirstChild());
    }
  };
  walk(start);
  return list;
}

// ---- Model flow, links and lookups

void TAssyForm::AssignModels() {
  // One walk in tree order carries the pair of models between which the next operation works. Take
  // a source with the children A, op1, B, op2, C, where the letters are model nodes. The source
  // gets A as its output. At A the pair becomes A and B, so op1 reads A and writes B; at B it
  // becomes B and C for op2. If no node follows C, both are null from there on.
  TSysModel* input = nullptr;
  TSysModel* output = nullptr;
  TFeatureTreeItem* item = FeatureTree.GetFirst();
  while (item) {
    // Counts visited items, the steps of the inner searches included, so it measures the work that
    // passes over the tree cost.
    ++FTreePassCount;
    TObject* data = item->GetData();
    const TAssyFeature kind = KindOf(item);
    try {
      if (data && IsModelNodeKind(kind)) {
        TFeatureTreeItem* nextNode = item->GetNext();
        for (; nextNode && !IsModelNodeKind(KindOf(nextNode)); ++FTreePassCount) nextNode = nextNode->GetNext();
        // When no node follows, GetItemModel receives null and the output becomes null; the input
        // is then dropped too, so an operation gets either an output or neither model.
        output = GetItemModel(nextNode);
        input = output ? GetItemModel(item) : nullptr;
      } else if (data && AssyFeatureFamily(kind) == 'O') {
        // An operation is either a TOFeature object or a form that takes its models through
        // IOperationFormModels; one that is neither is left as it is.
        if (auto* operation = dynamic_cast<TOFeature*>(data)) {
          operation->SetInputModel(output ? input : nullptr);
          operation->SetOutputModel(output);
        } else if (auto* form = dynamic_cast<IOperationFormModels*>(data)) {
          form->AssignFormModels(output ? input : nullptr, output);
        }
        // A node's model feeds the first operation after it. A further operation before the next
        // node gets the same output, but a null input.
        if (output) input = nullptr;
      } else if (data && AssyFeatureFamily(kind) == 'S') {
        TFeatureTreeItem* node = item->GetFirstChild();
        for (; node && !IsModelNodeKind(KindOf(node)); ++FTreePassCount) node = node->GetNext();
        output = GetItemModel(node);
        if (auto* source = dynamic_cast<TSFeature*>(data)) source->SetOutputModel(output);
        // A source begins a new chain. Without this, the last model of the branch before could
        // still reach an operation of this one.
        input = nullptr;
      }
    } catch (const std::exception& e) {
      // The items after this one keep their previous models.
      ShowError(e.what());
      return;
    }
    item = item->GetNext();
  }
}

void TAssyForm::LinkTree() {
  // Each link joins an item to the neighbour it has now, so the links of an earlier order have to
  // be taken off with UnlinkTree first.
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) LinkToPrevious(FeatureTree.GetItem(i));
}

// The previous item in tree order is the sibling above or the last item of that sibling's branch,
// and for a first child it is the parent. A model node that is the first child of a source thus
// depends on the source, and the operation behind the node depends on the node.
void TAssyForm::LinkToPrevious(TFeatureTreeItem* item) {
  ++FTreePassCount;
  if (!GetItemFeatureInterface(item) || !IsLinkedKind(KindOf(item))) return;
  if (IFeatureInterface* previous = GetItemFeatureInterface(item->GetPrev())) previous->AddDependant(item);
}

// Opens the quick mode for filling an empty tree: as long as new items land at the end, each
// insert links only what is new. The answer tells whether the mode is on; EndAppendingItems closes
// it.
bool TAssyForm::BeginAppendingItems() {
  // One item is allowed because the root from InitFeatureTree may already be there. In a fuller
  // tree each insert unlinks and relinks everything.
  FAppendingItems = FeatureTree.Count() <= 1;
  FLinkedCount = 0;
  return FAppendingItems;
}

void TAssyForm::EndAppendingItems() { FAppendingItems = false; }

// Can only switch the mode off. After one insert elsewhere in the tree it stays off until the next
// BeginAppendingItems.
void TAssyForm::KeepAppending(bool appends) {
  if (!appends) FAppendingItems = false;
}

void TAssyForm::RelinkAfterInsert() {
  if (!FAppendingItems) return LinkTree();
  // Behind the last item nothing else moved: linking what came since the
  // last insert leaves what unlinking and relinking all would.
  const int32_t count = FeatureTree.Count();
  // With 5 items linked and 7 in the tree, only the items at 5 and 6 are linked now. Filling a
  // tree of n items thus costs about n links instead of a number that grows with the square of n.
  for (int32_t i = FLinkedCount; i < count; ++i) LinkToPrevious(FeatureTree.GetItem(i));
  FLinkedCount = count;
}

// Must run before items are inserted or removed. It finds the partner of each link through
// GetPrev, just as the linking did; after the change GetPrev names another neighbour, and the old
// link would stay behind.
void TAssyForm::UnlinkTree() {
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    ++FTreePassCount;
    // More kinds are visited here than LinkToPrevious links, but no linked kind is passed over, so
    // each neighbour link made there is looked for again.
    if (!GetItemFeatureInterface(item) || IsUnlinkSkipped(KindOf(item))) continue;
    if (IFeatureInterface* previous = GetItemFeatureInterface(item->GetPrev())) previous->RemoveDependant(item);
  }
}

// Empties both lists of each feature, including links that features made themselves, whereas
// UnlinkTree takes off only those between neighbours.
void TAssyForm::ClearAllLinks() {
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    if (IFeatureInterface* f = GetItemFeatureInterface(FeatureTree.GetItem(i))) {
      f->GetDependants()->Clear();
      f->GetInputs()->Clear();
    }
  }
}

TFeatureTreeItem* TAssyForm::FindItemOfKind(TAssyFeature kind) const {
  return FindNextItemOfKind(kind, FeatureTree.GetFirst());
}

// From itself can be the answer. To go on after a hit, pass the item behind it, or the same item
// is found again.
TFeatureTreeItem* TAssyForm::FindNextItemOfKind(TAssyFeature kind, TFeatureTreeItem* from) const {
  for (TFeatureTreeItem* it = from; it; it = it->GetNext())
    if (KindOf(it) == kind) return it;
  return nullptr;
}

// The same walk towards the start of the tree, From included. It is not held to one branch and can
// end up in an earlier source.
TFeatureTreeItem* TAssyForm::FindPrevItemOfKind(TAssyFeature kind, TFeatureTreeItem* from) const {
  for (TFeatureTreeItem* it = from; it; it = it->GetPrev())
    if (KindOf(it) == kind) return it;
  return nullptr;
}

TFeatureTreeItem* TAssyForm::FindChildOfKind(TAssyFeature kind, TFeatureTreeItem* parent) const {
  if (!parent) return nullptr;
  // Looks at the direct children from the last to the first, so among several of the kind the last
  // one is found.
  for (TFeatureTreeItem* it = parent->GetLastChild(); it; it = it->GetPrevSibling())
    if (KindOf(it) == kind) return it;
  return nullptr;
}

TAssyFeature TAssyForm::GetFocusedKind() const {
  TFeatureTreeItem* focused = FeatureTree.GetFocused();
  return focused ? KindOf(focused) : afNone;
}

void TAssyForm::InvalidateAllRenderData() {
  // Only marks the models; no redraw is asked for here.
  for (int32_t i = 0; i < FeatureTree.Count(); ++i)
    if (TSysModel* model = GetItemModel(FeatureTree.GetItem(i))) model->RenderInvalid = 1;
}

// ---- Factory and inserts

void TAssyForm::InitFeatureTree() {
  // Meant for an empty tree: a second call would add another root and FRootItem would forget the
  // first one.
  FRootItem = FeatureTree.Add(nullptr, "Assembly");
  // 120 is also the ordinal of afILogo, so KindOf answers that kind for the root. The root is
  // given no data, which is why AssignModels and FreeFeature pass it by.
  FRootItem->SetImageIndex(120);
}

// The caller owns the new object. Null comes back when the kind has no class name, when no creator
// is registered for that name, or when the creator itself gives none.
std::unique_ptr<TObject> TAssyForm::CreateFeature(TAssyFeature kind) {
  const std::string className = FeatureClassName(kind);
  if (className.empty()) return nullptr;
  TFeatureCreator creator = FindCreator(className);
  if (!creator) return nullptr;
  std::unique_ptr<TObject> feature = creator(this);
  if (IFeatureInterface* f = GetFeatureInterface(feature.get())) f->SetAssemblyForm(this);
  return feature;
}

std::string TAssyForm::MakeUniqueItemName(const std::string& caption, TAssyFeature kind) const {
  // Input and reference models and the folders are normally single: they
  // keep their plain caption while the first numbered name is free.
  const bool plain = InRanges(kind, {{15, 16}, {25, 28}});
  if (plain && !FeatureTree.HasText(caption + " 1")) return caption;
  // The blank belongs to the prefix, so the caption "Shell" leads to names like "Shell 1".
  return FeatureTree.FirstFreeNumberedText(caption + " ");
}

// Differs from InsertFeature in the insert flag. For afI3DDistance (51) with an item given and
// AsChild false, AddFeature puts the new item right after the given one, while InsertFeature puts
// it at the end of the top level.
TObject* TAssyForm::AddFeature(TAssyFeature kind, TFeatureTreeItem* item, const std::string& name, bool asChild,
                               bool ensureOutput) {
  return NewFeatureItem(kind, item, name, asChild, /*insertBefore=*/false, ensureOutput, /*insert=*/false);
}

TObject* TAssyForm::InsertFeature(TAssyFeature kind, TFeatureTreeItem* item, const std::string& name, bool asChild,
                                  bool insertBefore, bool ensureOutput) {
  return NewFeatureItem(kind, item, name, asChild, insertBefore, ensureOutput, /*insert=*/true);
}

TObject* TAssyForm::InsertTopLevelFeature(TAssyFeature kind, TFeatureTreeItem* before, const std::string& name) {
  // Only a top-level item can serve as the place. With null or a nested item the new feature goes
  // to the end of the top level instead.
  if (!before || before->GetParent()) return AddFeature(kind, nullptr, name, /*asChild=*/false, /*ensureOutput=*/false);
  // The items from Before on move back by one, so the quick mode ends and the old links come off
  // before the tree changes.
  KeepAppending(/*appends=*/false);
  UnlinkTree();
  // The name "NONE" is a marker: it asks for the caption of the kind.
  const std::string text = MakeUniqueItemName(name == "NONE" ? GetFeatureCaption(kind) : name, kind);
  return PlaceNewItem(kind, FeatureTree.InsertBefore(before, text), /*ensureOutput=*/false, /*insert=*/true);
}

TObject* TAssyForm::NewFeatureItem(TAssyFeature kind, TFeatureTreeItem* item, const std::string& name, bool asChild,
                                   bool insertBefore, bool ensureOutput, bool insert) {
  enum class TPlace { Child, TopLevelEnd, Before, After };
  // The cases are tried from the top. A child needs an item to hang on; asking for a child without
  // one leads to the end of the top level, as do the top-level kinds and a null item. InsertBefore
  // counts only after these.
  const TPlace place = asChild && item                                    ? TPlace::Child
                       : asChild || IsTopLevelKind(kind, insert) || !item ? TPlace::TopLevelEnd
                       : insertBefore                                     ? TPlace::Before
                                                                          : TPlace::After;
  // The new item ends up last in the tree when it goes to the end of the top level, or when it
  // becomes a child or follower of the last item. In these cases no existing neighbours are
  // parted, and appending may go on.
  KeepAppending(place == TPlace::TopLevelEnd || (place != TPlace::Before && item == FeatureTree.GetLast()));
  if (!FAppendingItems) UnlinkTree();
  // The name is chosen before the item exists, so the new item cannot clash with itself.
  const std::string text = MakeUniqueItemName(name == "NONE" ? GetFeatureCaption(kind) : name, kind);
  TFeatureTreeItem* newItem;
  switch (place) {
    case TPlace::Child:
      newItem = FeatureTree.Add(item, text);
      break;
    case TPlace::TopLevelEnd:
      newItem = FeatureTree.Add(nullptr, text);
      break;
    case TPlace::Before:
      newItem = FeatureTree.InsertBefore(item, text);
      break;
    default:
      newItem = FeatureTree.InsertAfter(item, text);
      break;
  }
  return PlaceNewItem(kind, newItem, ensureOutput, insert);
}

// The common end of the inserts: gives the bare item its kind, its feature and its links. The
// caller has already unlinked the tree, unless items are being appended.
TObject* TAssyForm::PlaceNewItem(TAssyFeature kind, TFeatureTreeItem* newItem, bool ensureOutput, bool insert) {
  newItem->SetImageIndex(kind);
  // From here the object is a plain pointer: either the item takes it over, to be deleted by
  // FreeFeature, or it is deleted below.
  TObject* data = CreateFeature(kind).release();
  if (IFeatureInterface* f = GetFeatureInterface(data)) {
    // Item and feature have to know each other before anything further, since the model lookup and
    // the model assignment start from the item's data.
    newItem->SetData(data);
    f->SetTreeItem(newItem);
    if (ShowsNoState(kind, insert)) f->SetShowState(/*value=*/false);
    const bool qc = IsQCPackageEdition();
    if (qc) {
      f->SetStateDisplayMode(1);
      if (TSysModel* model = GetItemModel(newItem)) model->RenderInvalid = 1;
    }
    if (ShowsStateAsStyle(kind)) f->SetStateDisplayMode(1);
    // The QC package's folders hold nothing to build.
    f->SetState(qc && InRanges(kind, {{25, 28}}) ? rsBuilt : rsNeedsRebuild);
    // A missing model node is inserted by a nested run of this method. The models are assigned
    // after that, so that the new node's model reaches this feature.
    if (ensureOutput) {
      EnsureModelNode(newItem);
      AssignModels();
    }
    // An inspection is tied to a model at birth; the link receives null when the tree has no model
    // node at all.
    if (auto* inspection = dynamic_cast<IInspectedModelLink*>(data); inspection && AssyFeatureFamily(kind) == 'I')
      inspection->LinkModelNode(ModelNodeForNewInspection());
  } else {
    // An object without a feature interface is thrown away and null is returned. The item stays in
    // the tree with its kind and no data, and the links are renewed all the same.
    delete data;
    data = nullptr;
  }
  RelinkAfterInsert();
  return data;
}

// The user's selection decides first: a selected model node, then a model node directly below a
// selected source. Otherwise the first model node in the tree is taken, or null when there is
// none.
TFeatureTreeItem* TAssyForm::ModelNodeForNewInspection() const {
  TFeatureTreeItem* selected = FeatureTree.GetSelected();
  if (selected && IsModelNodeKind(KindOf(selected))) return selected;
  if (selected && AssyFeatureFamily(KindOf(selected)) == 'S')
    for (TFeatureTreeItem* child = selected->GetFirstChild(); child; child = child->GetNextSibling())
      if (IsModelNodeKind(KindOf(child))) return child;
  for (int32_t i = 0; i < FeatureTree.Count(); ++i)
    if (IsModelNodeKind(KindOf(FeatureTree.GetItem(i)))) return FeatureTree.GetItem(i);
  return nullptr;
}

// Places a part form whose class name the caller spells out. FeatureClassName has none for several
// of these kinds, afPOrigin and afPMeasure among them, so CreateFeature could not make them.
TObject* TAssyForm::InsertPartForm(TAssyFeature kind, const std::string& className, TFeatureTreeItem* item,
                                   const std::string& baseName, bool topLevel) {
  // The number is put behind the base name as it stands, and the separator is the caller's matter:
  // "Teeth setup " brings a blank, "Origin" brings none.
  const std::string text = FeatureTree.FirstFreeNumberedText(baseName);
  KeepAppending(topLevel || !item || item == FeatureTree.GetLast());
  TFeatureTreeItem* newItem = topLevel || !item ? FeatureTree.Add(nullptr, text) : FeatureTree.InsertAfter(item, text);
  newItem->SetImageIndex(kind);
  TFeatureCreator creator = FindCreator(className);
  std::unique_ptr<TObject> form = creator ? creator(this) : nullptr;
  IFeatureInterface* f = GetFeatureInterface(form.get());
  // Here the unique_ptr still owns the form and deletes it on return. The new item stays in the
  // tree without data.
  if (!f) return nullptr;
  newItem->SetData(form.get());
  f->SetAssemblyForm(this);
  f->SetTreeItem(newItem);
  // Ownership passes to the item, which already holds the pointer; FreeFeature deletes the form
  // later.
  return form.release();
}

// The name argument is ignored here and in the wrappers that follow. The origin goes to the end of
// the top level; the others go behind Item, or to that end when Item is null.
TObject* TAssyForm::InsertOriginFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPOrigin, "TPOriginFeatureForm", item, "Origin", /*topLevel=*/true);
}
TObject* TAssyForm::InsertMeasureFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPMeasure, "TPMeasureFeatureForm", item, "Measure", /*topLevel=*/false);
}
TObject* TAssyForm::InsertView2DSliceFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afP2DSlice, "TP2DSliceFeatureForm", item, "View 2D slice", /*topLevel=*/false);
}
TObject* TAssyForm::InsertTeethSetupFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPTeethSetup, "TPTeethSetupFeatureForm", item, "Teeth setup ", /*topLevel=*/false);
}
TObject* TAssyForm::InsertTeethMeasureFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPTeethMeasure, "TPTeethMeasureFeatureForm", item, "Teeth measure ", /*topLevel=*/false);
}
TObject* TAssyForm::InsertTeethSliceFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPTeethSlice, "TPTeethSliceFeatureForm", item, "Teeth slice ", /*topLevel=*/false);
}
TObject* TAssyForm::InsertScaleFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPScale, "TPScaleFeatureForm", item, "Scale ", /*topLevel=*/false);
}
TObject* TAssyForm::InsertScanPreferencesFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPSkinScanPref, "TPSkinScanPrefFeatureForm", item, "Scan preferences", /*topLevel=*/false);
}
TObject* TAssyForm::InsertGenerateReportFeature(TFeatureTreeItem* item, const std::string&) {
  return InsertPartForm(afPGenerateReport, "TPGenerateReportFeatureForm", item, "Generate report", /*topLevel=*/false);
}

TSFileFeature* TAssyForm::AddFileFeature(const std::string& path) {
  // Takes two formats more than AddFileFeatureForm does, ASL and BMP. The entries are in capitals
  // because the extension is compared in capitals.
  static const std::unordered_set<std::string> kReadable = {"STL", "PTS", "PTA", "ASC", "WRL", "PLY",
                                                            "Z3",  "TBS", "IGS", "DAT", "DXF", "MOD",
                                                            "MPV", "MBF", "SEC", "ASL", "BMP", "HPS"};
  // Tested before an item is made, so a refused file leaves the tree as it was. The exception goes
  // to the caller.
  if (!kReadable.count(ExtractFileExtUpper(path)))
    throw Exception(Text("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported"));
  // The file name without its extension becomes the item's name: "scan.stl" gives "scan 1" when
  // that is free. EnsureOutput adds the model node that the rebuild is to fill.
  auto* source = dynamic_cast<TSFileFeature*>(
      AddFeature(afSFileFeature, nullptr, ExtractFileNameNoExt(path), /*asChild=*/false, /*ensureOutput=*/true));
  if (!source) return nullptr;
  // The name has to be set before Rebuild, which works from it. Expanding the item also matters to
  // GetFeatureList, which leaves out the children of collapsed items.
  source->SetFileName(path);
  source->GetTreeItem()->SetExpanded(/*value=*/true);
  source->Rebuild();
  return source;
}

TObject* TAssyForm::AddFileFeatureForm(const std::string& path) {
  static const std::unordered_set<std::string> kReadable = {"STL", "PTS", "PTA", "ASC", "WRL", "PLY", "Z3",  "TBS",
                                                            "IGS", "DAT", "DXF", "MOD", "MPV", "MBF", "SEC", "HPS"};
  if (!kReadable.count(ExtractFileExtUpper(path)))
    throw Exception(Text("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported"));
  // Cutting off the path leaves the file name with its extension, unlike in AddFileFeature:
  // "scan.stl" leads to "scan.stl 1".
  TObject* source = AddFeature(afSFile, nullptr, path.substr(ExtractFilePath(path).size()), /*asChild=*/false,
                               /*ensureOutput=*/true);
  auto* form = dynamic_cast<IFileSourceForm*>(source);
  IFeatureInterface* feature = GetFeatureInterface(source);
  if (!form || !feature || !feature->GetTreeItem()) return nullptr;
  TFeatureTreeItem* item = feature->GetTreeItem();
  // EnsureModelNode gives a node only to sources derived from TFeature, so a source that is a form
  // gets its afPModel child here, unless it has one.
  if (!FindChildOfKind(afPModel, item)) AddFeature(afPModel, item, "NONE", /*asChild=*/true, /*ensureOutput=*/false);
  form->SetFileName(path);
  item->SetExpanded(/*value=*/true);
  feature->Rebuild();
  return source;
}

// Replaces a model node form by a TPModelFeature that takes over its model, display settings and
// state. Null is returned, and Form keeps its value, when Form is no model node, has no item or
// the new feature cannot be made.
TObject* TAssyForm::ConvertModelFormToFeature(TObject*& form) {
  auto* node = dynamic_cast<IModelNodeForm*>(form);
  IFeatureInterface* old = GetFeatureInterface(form);
  if (!node || !old || !old->GetTreeItem()) return nullptr;
  // The new node is put directly behind the old one, so both exist while the contents are copied.
  auto* feature = dynamic_cast<TPModelFeature*>(InsertFeature(afPModelFeature, old->GetTreeItem(), "NONE",
                                                              /*asChild=*/false, /*insertBefore=*/false,
                                                              /*ensureOutput=*/false));
  if (!feature) return nullptr;
  if (TSysModel* model = node->GetNodeModel()) feature->GetModel()->Assign(*model);
  feature->ShowAsWireframe = node->GetNodeWireframe();
  feature->SetShowState(old->GetShowState());
  feature->SetStateDisplayMode(old->GetStateDisplayMode());
  feature->SetVisible(old->GetVisible());
  feature->SetRebuildSucceeded(old->GetRebuildSucceeded());
  feature->SetProgressMin(old->GetProgressMin());
  feature->SetProgressMax(old->GetProgressMax());
  feature->SetState(old->GetState());
  // Deleting the item also deletes the old form, so everything has to be copied by now. The
  // caller's pointer is cleared because its object is gone.
  DeleteItem(old->GetTreeItem());
  form = nullptr;
  return feature;
}

// Collects Branch itself and everything below it in tree order, adding to what Items already
// holds. The answer is the first item behind the branch, or null at the end of the tree.
TFeatureTreeItem* TAssyForm::BranchItems(TFeatureTreeItem* branch, std::vector<TFeatureTreeItem*>& items) const {
  TFeatureTreeItem* end = AfterBranch(branch);
  for (TFeatureTreeItem* it = branch; it && it != end; it = it->GetNext()) items.push_back(it);
  return end;
}

// Closes the active editor when its item is Branch or lies under it; an editor elsewhere in the
// tree stays open. Has to run before the features are freed, because the editor may belong to one
// of them or be one.
void TAssyForm::CloseEditorOfBranch(TFeatureTreeItem* branch) {
  if (!FActiveFeatureForm) return;
  TObject* edited = FActiveFeatureForm->GetFeature();
  TFeatureTreeItem* item = FActiveFeatureForm->GetTreeItem();
  // An editor that does not name its item is traced through the feature it edits.
  if (!item) {
    IFeatureInterface* f = GetFeatureInterface(edited);
    item = f ? f->GetTreeItem() : nullptr;
  }
  if (!item || (item != branch && !item->IsUnder(branch))) return;
  FActiveFeatureForm->Hide();
  FActiveFeatureForm = nullptr;
  FActiveFeatureFormType = afNone;
}

void TAssyForm::UnlinkBranch(TFeatureTreeItem* branch) {
  std::vector<TFeatureTreeItem*> items;
  BranchItems(branch, items);
  // Holds the items and their feature objects alike, because the link lists may contain either.
  std::unordered_set<const TObject*> gone;
  for (TFeatureTreeItem* it : items) {
    gone.insert(it);
    if (it->GetData()) gone.insert(it->GetData());
  }
  // Drop every entry that leads into the branch from the rest of the tree,
  // the explicit links that features made themselves included.
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* other = FeatureTree.GetItem(i);
    IFeatureInterface* f = GetItemFeatureInterface(other);
    if (!f || gone.count(other)) continue;
    // A feature object that keeps a link of its own (a copy's model node)
    // hears of the input's going.
    auto* object = dynamic_cast<TFeature*>(other->GetData());
    // Runs from the end, so an UnlinkFeature that takes the entry just read out of the list does
    // not shift those still to be looked at.
    for (int32_t k = f->GetInputs()->Count() - 1; object && k >= 0; --k)
      if (auto* input = dynamic_cast<TFeature*>(f->GetInputs()->Get(k)); input && gone.count(input))
        object->UnlinkFeature(input);
    // What remains in either list is removed by pointer comparison alone, again from the end
    // because Delete moves the later entries down.
    for (TFeatureLinkList* list : {f->GetDependants(), f->GetInputs()})
      for (int32_t k = list->Count() - 1; k >= 0; --k)
        if (gone.count(list->Get(k))) list->Delete(k);
  }
  // The features of the branch give up their own lists as well, so they hold no pointers to the
  // rest of the tree when they are destroyed.
  for (TFeatureTreeItem* it : items) {
    if (IFeatureInterface* f = GetItemFeatureInterface(it)) {
      f->GetDependants()->Clear();
      f->GetInputs()->Clear();
    }
  }
}

// Parts item, feature and document from each other before the delete, so that code running in the
// feature's destructor does not find a half-destroyed object through the tree. The item itself
// stays.
void TAssyForm::FreeFeature(TFeatureTreeItem* item) {
  TObject* data = item->GetData();
  if (!data) return;
  item->SetData(nullptr);
  if (IFeatureInterface* f = GetFeatureInterface(data)) {
    f->SetTreeItem(nullptr);
    f->SetAssemblyForm(nullptr);
  }
  delete data;
}

void TAssyForm::DeleteItem(TFeatureTreeItem* item) {
  // The root holds the tree together; it goes only with the document.
  if (!item || item == FRootItem) return;
  // The order is fixed from here on. The links come off while the old neighbours still stand. The
  // editor is closed and the user interface told while the branch is whole. Only then are
  // references dropped, features freed and the item deleted.
  KeepAppending(/*appends=*/false);
  UnlinkTree();
  // The focus moves to the sibling above, else to the parent, else to the root, so it does not
  // rest on an item about to vanish.
  TFeatureTreeItem* focus = item->GetPrevSibling();
  if (!focus) focus = item->GetParent();
  if (!focus) focus = FRootItem;
  FeatureTree.SetFocused(focus);
  CloseEditorOfBranch(item);
  GetFeatureUIService().ItemDeleting(item);
  UnlinkBranch(item);
  std::vector<TFeatureTreeItem*> items;
  BranchItems(item, items);
  // The features of the whole branch are freed here, before the tree is told to delete the top
  // item.
  for (TFeatureTreeItem* it : items) FreeFeature(it);
  FeatureTree.Delete(item);
  // Operations that stay behind may still hold the deleted models as input or output. Assigning
  // anew replaces these pointers, so nothing may rebuild between the freeing and this call.
  AssignModels();
  LinkTree();
  // The deleted models leave the picture now, not at the next redraw.
  IncTreeStateCounter();
  Redraw();
}

// Provides the model node a feature writes to: behind an operation, or as a child of a source.
// Other families get none, and this ends the nested insert, because a model node is of family 'P'.
void TAssyForm::EnsureModelNode(TFeatureTreeItem* item) {
  if (!item) return;
  const TAssyFeature kind = KindOf(item);
  if (AssyFeatureFamily(kind) == 'O') {
    // A node anywhere later in the same branch will do, even with other operations in between.
    TFeatureTreeItem* end = BranchEnd(item);
    for (TFeatureTreeItem* it = item->GetNext(); it && it != end; it = it->GetNext())
      if (IsModelNodeKind(KindOf(it))) return;
    InsertFeature(afPModelFeature, item, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true);
    // The new node was put right behind the operation, so it is the next sibling. It takes its
    // look from the node before it.
    CopyPreviousModelAttributes(item->GetNextSibling());
  } else if (AssyFeatureFamily(kind) == 'S' && dynamic_cast<TFeature*>(item->GetData())) {
    InsertFeature(afPModelFeature, item, "NONE", /*asChild=*/true, /*insertBefore=*/false, /*ensureOutput=*/false);
  }
}

// Copies the header text, colour and display settings of the nearest earlier node in the same
// branch, so that an operation's result looks like its input. The geometry is not touched.
void TAssyForm::CopyPreviousModelAttributes(TFeatureTreeItem* item) {
  TSysModel* model = GetItemModel(item);
  if (!model) return;
  const TAssyFeature kind = KindOf(item);
  for (TFeatureTreeItem* it = item->GetPrev(); it && it != item->GetParent(); it = it->GetPrev()) {
    // The kinds must be equal: an afPModel node does not serve an afPModelFeature node, although
    // both hold models.
    if (KindOf(it) != kind) continue;
    TSysModel* source = GetItemModel(it);
    // The nearest node decides. If it has no model, no older one is tried.
    if (!source) return;
    model->HeaderText = source->HeaderText;
    model->Color = source->Color;
    model->ColorFlags = source->ColorFlags;
    model->SmoothAngle = source->SmoothAngle;
    model->TransparencyLevel = source->TransparencyLevel;
    model->EdgeLineWidth = source->EdgeLineWidth;
    model->PointSize = source->PointSize;
    model->DisplayFlags = source->DisplayFlags;
    if (auto* form = dynamic_cast<IModelNodeForm*>(item->GetData())) form->GetSettingsFromModel();
    return;
  }
}

// Switched on, an operation whose next item is no model node gets one right behind it; an
// operation that is last in the tree gets none here. Switched off, the model nodes directly below
// Item are deleted.
void TAssyForm::UpdateKeyFeatureOutput(TFeatureTreeItem* item, bool on) {
  if (!item) return;
  if (on) {
    TFeatureTreeItem* next = item->GetNext();
    if (AssyFeatureFamily(KindOf(item)) == 'O' && next && !IsModelNodeKind(KindOf(next)))
      InsertFeature(afPModelFeature, item, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true);
  } else {
    TFeatureTreeItem* child = item->GetFirstChild();
    while (child) {
      // Fetched before DeleteItem frees the child, after which its sibling can no longer be asked
      // for.
      TFeatureTreeItem* following = child->GetNextSibling();
      if (IsModelNodeKind(KindOf(child))) DeleteItem(child);
      child = following;
    }
  }
  AssignModels();
}

// ---- Editing and rebuilding

bool TAssyForm::IsItemBuilt(TFeatureTreeItem* item) const {
  // Only operations, part items and afSCopy can count as built. A file source answers false even
  // when its state is rsBuilt.
  IFeatureInterface* f = GetItemFeatureInterface(item);
  if (!f) return false;
  const TAssyFeature kind = KindOf(item);
  const char family = AssyFeatureFamily(kind);
  return (family == 'O' || family == 'P' || kind == afSCopy) && f->GetState() == rsBuilt;
}

// Brings the input of Item up to date by rebuilding what lies between the nearest earlier model
// node of the branch and Item. With A, op1, op2, Item, where A is a node, op1 and then op2 are
// rebuilt; with the node directly before Item there is nothing to do.
void TAssyForm::RebuildSegmentBefore(TFeatureTreeItem* item) {
  if (!item) return;
  TFeatureTreeItem* next = item->GetNext();
  TFeatureTreeItem* previous = item->GetPrev();
  // The output model already holds what Item starts from.
  if (next && IsModelNodeKind(KindOf(next)) && !IsItemBuilt(item) && IsItemBuilt(previous)) return;
  TFeatureTreeItem* node = previous;
  while (node && node != item->GetParent() && !IsModelNodeKind(KindOf(node))) node = node->GetPrev();
  // Without a model node before Item in its branch there is no model to start from, and nothing is
  // rebuilt.
  if (!node || node == item->GetParent()) return;
  for (TFeatureTreeItem* it = node->GetNext(); it && it != item; it = it->GetNext()) RebuildItem(it);
}

// ---- Tree events

void TAssyForm::FeatureTreeMouseDown(TTreeMouseButton button, TFeatureTreeItem* itemAtPoint, TPoint screenPoint) {
  if (button == TTreeMouseButton::Left) {
    // A left click matters only while an editor is open: the clicked item is then offered to the
    // edited feature as a link.
    if (!FActiveFeatureForm) return;
    if (IFeatureInterface* edited = GetItemFeatureInterface(FActiveFeatureForm->GetTreeItem()))
      edited->AddFeatureLink(itemAtPoint);
  } else if (button == TTreeMouseButton::Right) {
    // The focus moves first, so menu commands that go by the focused item meet the one that was
    // clicked.
    FeatureTree.SetFocused(itemAtPoint);
    if (IFeatureInterface* f = GetItemFeatureInterface(itemAtPoint)) f->PopupMenu(screenPoint.X, screenPoint.Y);
  }
}

// Without a focused item EditItem receives null and does nothing.
void TAssyForm::FeatureTreeDblClick() { EditItem(FeatureTree.GetFocused()); }

void TAssyForm::FeatureTreeKeyDown(int32_t key, TShiftState shift) {
  // In the QC package keys belong to the skin. Delete and F2 below do not work there, even when no
  // skin is set.
  if (IsQCPackageEdition()) {
    if (FSkin) FSkin->FeatureTreeKeyDown(this, key, shift);
    return;
  }
  TFeatureTreeItem* focused = FeatureTree.GetFocused();
  // The root can be neither deleted nor renamed by key.
  if (!focused || focused == FRootItem) return;
  if (key == kVKDelete)
    DeleteItem(focused);
  else if (key == kVKF2)
    GetFeatureUIService().ShowRenameDialog(focused);
}

void TAssyForm::FeatureTreeItemExpand() {
  IncTreeStateCounter();
  TVector3f lo, hi;
  // LoadTreeFile leaves a fit waiting when no model was visible after loading. The flag is tested
  // first, so the bounds are worked out only while one is waiting.
  if (FFitWhenModelsShow && FView != nullptr && GetVisibleModelsBounds(lo, hi)) {
    // The fit happens once; later expanding leaves the view as the user has turned it.
    FFitWhenModelsShow = false;
    TObjectTransform fit;
    GetZoomAllTransform(fit, nullptr);
    FView->ObjectTransform->Assign(fit);
  }
  Redraw();
}

void TAssyForm::FeatureTreeItemCollapse() {
  IncTreeStateCounter();
  Redraw();
}

void TAssyForm::FeatureTreeItemSelectedChange() {
  // Takes back the colours of the previous selection from every item before new ones are given.
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    item->SetParentColors(/*value=*/true);
    item->SetBold(/*value=*/false);
  }
  Redraw();
  if (!IsQCPackageEdition()) return;
  // The QC package shows what the selected feature reads and what reads it.
  IFeatureInterface* focused = GetItemFeatureInterface(FeatureTree.GetFocused());
  if (!focused) return;
  // An entry in a link list is either a tree item or a feature object, and the latter is traced to
  // its item. Entries that lead to no item are skipped.
  auto colour = [](TFeatureLinkList* links, TColor color) {
    for (int32_t i = 0; i < links->Count(); ++i) {
      TObject* entry = links->Get(i);
      TFeatureTreeItem* item = dynamic_cast<TFeatureTreeItem*>(entry);
      if (!item)
        if (IFeatureInterface* f = GetFeatureInterface(entry)) item = f->GetTreeItem();
      if (!item) continue;
      item->SetParentColors(/*value=*/false);
      item->SetTextColor(color);
    }
  };
  colour(focused->GetInputs(), 0x0000FF);
  // Runs second, so an item found in both lists ends up with this colour.
  colour(focused->GetDependants(), 0x00AA00);
  Redraw();
}

// ---- The skin and the window's life cycle

void TAssyForm::SetSkin(std::unique_ptr<TDocumentSkin> skin) {
  // The previous skin is destroyed here, before the new one learns of the document. Passing null
  // removes the skin.
  FSkin = std::move(skin);
  if (FSkin) FSkin->SetDocument(this);
}

void TAssyForm::TntFormCloseQuery(bool& canClose) {
  // With no handler set, CanClose keeps the value it came with.
  if (OnCloseQuery) OnCloseQuery(this, canClose);
}

void TAssyForm::MarkTreeSaved() {
  try {
    // Keeps the tree as the bytes a file would hold; IsTreeChanged builds them again and compares.
    // An edit that is undone therefore no longer counts as a change.
    FSavedTree = BuildTreeFile(*this, GlobalMordanaProperty(), nullptr);
    FSavedTreeKnown = true;
  } catch (const std::exception&) {
    // Then the close query counts the tree as work, which it asks about.
    FSavedTree.clear();
    FSavedTreeKnown = false;
  }
}

void AskToSaveChangedTree(TAssyForm& document, bool& canClose) {
  // CanClose is left alone when there is nothing to save.
  if (!document.IsTreeChanged()) return;
  std::string question;
  document.GetText("Mordana_AssyForm_SaveChanges", "The feature tree has changed. Save the changes before closing?",
                   question);
  const int32_t answer = MessageDlgWide(question, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
  // After Yes the document closes only if a save handler is set and reports success, so a failed
  // or abandoned save keeps it open. No closes without saving; any other answer keeps the document
  // open.
  if (answer == mrYes)
    canClose = document.OnSaveAsked && document.OnSaveAsked(document);
  else
    canClose = answer == mrNo;
}

bool TAssyForm::IsTreeChanged() {
  // A document nobody marked holds work unless it has no item but the root.
  if (!FSavedTreeKnown) return FeatureTree.Count() > 1;
  try {
    // Builds the whole tree file in memory, so the cost of this question grows with the document.
    return BuildTreeFile(*this, GlobalMordanaProperty(), nullptr) != FSavedTree;
  } catch (const std::exception&) {
    return true;  // a tree that cannot be written now is asked about
  }
}

void TAssyForm::FormClose() {
  if (FActiveFeatureForm) FActiveFeatureForm->Hide();
  // The last step: nothing here touches the document once the handler has run.
  if (OnDocumentClosed) OnDocumentClosed(*this);
}

void TAssyForm::FormActivate() {
  if (OnDocumentActivated) OnDocumentActivated(*this);
  Redraw();
}

// ---- Language, saving and loading

void TAssyForm::UpdateLanguage() {
  TranslateForm(this);
  for (int32_t i = 0; i < FeatureTree.Count(); ++i)
    if (IFeatureInterface* f = GetItemFeatureInterface(FeatureTree.GetItem(i))) f->UpdateLanguage();
  if (FSkin) FSkin->UpdateLanguage();
}

void TAssyForm::RegisterLanguageKeys(const std::string& filter) {
  // Covers the tree file's texts, each feature, the skin and the document's own messages, with the
  // filter handed on to each of them.
  RegisterTreeFileTexts(*this, filter);
  for (int32_t i = 0; i < FeatureTree.Count(); ++i)
    if (IFeatureInterface* f = GetItemFeatureInterface(FeatureTree.GetItem(i))) f->RegisterLanguageKeys(filter);
  if (FSkin) FSkin->RegisterLanguageKeys(filter);
  // These keys and English texts repeat those given where the messages are shown in this unit. A
  // change of wording has to be made in both places.
  RegisterText("Mordana_AssyForm_UnsupportedFileFormat", "File format not supported", filter);
  RegisterText("Mordana_AssyForm_OverrideExistingFile", "Overwrite existing file?", filter);
  RegisterText("Mordana_AssyForm_ReportNotWritten",
               "The feature tree was saved; its modelling-time report was not written, because", filter);
  RegisterText("Mordana_AssyForm_ReportNotAReport", "exists and is not such a report.", filter);
  RegisterText("Mordana_AssyForm_SaveChanges", "The feature tree has changed. Save the changes before closing?",
               filter);
}

void TAssyForm::TranslateForm(TObject* control) { ShellOrDefault().TranslateDocumentControl(*this, control); }

// The base's Text calls this override, so the messages asked for through Text also come from the
// shell.
void TAssyForm::GetText(const std::string& key, const std::string& defaultText, std::string& text) {
  text = ShellOrDefault().LanguageText(key, defaultText);
}

void TAssyForm::RegisterFormTexts(TObject* form, const std::string& filter) {
  ShellOrDefault().RegisterDocumentFormTexts(*this, form, filter);
}

void TAssyForm::RegisterText(const std::string& key, const std::string& defaultText, const std::string& filter) {
  ShellOrDefault().RegisterLanguageText(key, defaultText, filter);
}

// Answers true once the tree itself is written, even when the time report beside it could not be.
// False means that the user declined, that no writer is set or that the writer refused.
bool TAssyForm::SaveTreeFile(const std::string& fileName) {
  std::error_code error;
  // The question comes for an existing file and also for any name whose extension is not QVM. With
  // the error code given, exists answers false on a path it cannot examine instead of throwing.
  if (UpperExtension(fileName) != "QVM" || std::filesystem::exists(fileName, error)) {
    if (!AskYesNo(Text("Mordana_AssyForm_OverrideExistingFile", "Overwrite existing file?"))) return false;
  }
  // The writer is a hook that may be empty, and calling an empty std::function would throw.
  if (!TreeFileWriter) {
    ShowError("Saving feature trees is not supported in this build");
    return false;
  }
  FTimeMeasure.Stop();
  // A tree that cannot be stored as it is (a parameter block beyond what a
  // record can frame) is refused whole: nothing of it is written.
  try {
    // Only EWriteError is reported here; other exceptions go on to the caller, and the tree is
    // then not marked as saved.
    TreeFileWriter(fileName, *this);
  } catch (const EWriteError& e) {
    ShowError(ExceptionMessage(e));
    return false;
  }
  // The report lies beside the tree under the same name: "case.qvm" gets "case.txt".
  const std::string report = std::filesystem::path(fileName).replace_extension(".txt").string();
  const bool reported = FTimeMeasure.SaveReport(report);
  // The tree is marked before the report's outcome is looked at, because a missing report does not
  // make the saved tree unsaved.
  MarkTreeSaved();
  if (!reported)
    ShowWarning(Text("Mordana_AssyForm_ReportNotWritten",
                     "The feature tree was saved; its modelling-time report was not written, because") +
                " " + report + " " + Text("Mordana_AssyForm_ReportNotAReport", "exists and is not such a report."));
  return true;
}

void TAssyForm::LoadTreeFile(const std::string& fileName) {
  std::error_code error;
  // A missing file is passed over in silence, and the present tree stays as it is.
  if (!std::filesystem::exists(fileName, error)) return;
  if (!TreeFileReader) {
    ShowError("Loading feature trees is not supported in this build");
    return;
  }
  TreeFileReader(fileName, *this);
  // The freshly read tree is the state to compare with, so closing it unchanged asks nothing. If
  // the reader throws, this mark is not reached.
  MarkTreeSaved();
  TVector3f lo, hi;
  // With no visible model there is nothing to fit the view to yet. The flag hands the fit to the
  // first expanding of an item that brings models into view.
  FFitWhenModelsShow = !GetVisibleModelsBounds(lo, hi);
  Redraw();
}
