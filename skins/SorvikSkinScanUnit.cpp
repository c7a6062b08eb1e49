// The skin of the last-scan edition.

#include "skins/SorvikSkinScanUnit.h"

#include <exception>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/files/niUtilUnitNumbers.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

// Leads a scanned last from point cloud to saved model and saved transformation, one toolbar step
// at a time. A loaded tree is bound by item names, rewritten by RepairTree into the layout this
// skin expects, and bound again. A click on a step first rebuilds the forms without a button that
// lie before it, then opens the step's own form. What the point cloud file holds decides which
// steps stay visible. In a batch run the save form's Yes leads through ClickSaveTransformation to
// the last step, which saves the tree, writes the results and ends the program.
WB_REGISTER_CLASS(TSorvikSkinScan);

namespace {

// The numbers index ProcessButtons and the InitSteps list. From 2 upwards they follow the order of
// the work, which GoToStep and the forward rebuilds rely on.
enum : int32_t {
  kScanLoadTree = 0,
  kScanSaveTree = 1,
  kScanOpen = 2,
  kScanReduce = 3,
  kScanBottomCurve = 4,
  kScanTriangulate = 5,
  kScanDecimate = 6,
  kScanRemoveArtefacts = 7,
  kScanSmooth = 8,
  kScanTopCut = 9,
  kScanSave = 10,
  kScanSaveTransform = 11,
};

// Image is a picture number, not a step: both save buttons use picture 12.
struct TScanStepButton {
  int32_t Step;
  const char* Name;
  int32_t Image;
  const char* Hint;
};
// In the order they are made: the workflow, a separator, then load and save.
constexpr TScanStepButton kScanStepButtons[] = {
    {kScanOpen, "btnSorvikOpen", 2, "Open point cloud"},
    {kScanReduce, "btnSorvikReduce", 3, "Reduce point cloud"},
    {kScanBottomCurve, "btnSorvikSplineExtract1", 4, "Find bottom curve"},
    {kScanTriangulate, "btnSorvikTriangulate", 5, "Triangulate"},
    {kScanDecimate, "btnSorvikDecimate", 6, "Decimate"},
    {kScanRemoveArtefacts, "btnSorvikRemoveArtefacts", 7, "Remove artefacts"},
    {kScanSmooth, "btnSorvikSmooth", 8, "Smooth"},
    {kScanTopCut, "btnSorvikLastTopCut", 9, "Cut top part"},
    {kScanSave, "btnSorvikSave", 12, "Save model"},
    {kScanSaveTransform, "btnSorvikSaveTransform", 12, "Save transformation"},
    {kScanLoadTree, "btnSorvikLoadTree", 0, "Load tree"},
    {kScanSaveTree, "btnSorvikSaveTree", 1, "Save tree"},
};

// The language keys in their order after the fourteen button texts.
constexpr const char* kScanProgressKeys[] = {"Reading point cloud",
                                             "Scaling",
                                             "Reducing",
                                             "PCA",
                                             "Extracting bottom spline",
                                             "Triangulating",
                                             "Cleaning mesh",
                                             "Decimating",
                                             "Cutting top part",
                                             "Removing artefacts",
                                             "Closing holes",
                                             "Selecting",
                                             "Smoothing",
                                             "Decimating",
                                             "Edge swap",
                                             "Removing selection",
                                             "Aligning",
                                             "Saving",
                                             "preparing",
                                             "Detecting holes"};
// The form captions that SetBoundCaptions asks for, letter for letter. Some repeat a button text,
// such as "Triangulate", and are then registered under the same key with the same text.
constexpr const char* kScanCaptionKeys[] = {
    "Open model file", "Reduce point cloud", "Find feather line curve",     "Triangulate",
    "Decimate",        "Remove artefacts",   "Select areas to be smoothed", "Cut last top part",
    "Alignment",       "Save model",         "Save transformation"};

// Shown at the save step when the aligned surface still has an open boundary. It only warns: the
// save form opens all the same.
constexpr const char* kScanHolesWarning =
    "Warning: Unable to close all holes in the last surface. This may cause future operations on the last to fail. "
    "Try to close the holes using the Remove Artifact tool.";

TLastSkinOptions ScanSkinOptions() {
  TLastSkinOptions o;
  // Taken from the class constant that RegisterLanguageKeys uses too, so the prefix has one
  // source.
  o.KeyPrefix = TSorvikSkinScan::kKeyPrefix;
  // Off during the load, because the steps would otherwise run on a tree whose scan has not been
  // read.
  o.AutoRebuildOffAtLoad = true;
  o.EnableViewButtonsAtLoad = true;
  o.AcceptedKinds = {afSFile,     afOReduce,       afOTriangulate,   afODecimate,  afOSelection, afOSmooth,
                     afOAppend,   afOScale,        afOSplineClose,   afOSaveModel, afOCleanup,   afOTransform,
                     afOPlaneCut, afORemoveCracks, afOSplineExtract, afOLastTopCut};
  o.CancelledKinds = {afSFile,        afOSelection, afORemoveCracks,  afOReduce,    afOCleanup, afOTransform,
                      afOTriangulate, afODecimate,  afOPlaneCut,      afOSmooth,    afOAppend,  afOScale,
                      afOSplineClose, afOSaveModel, afOSplineExtract, afOLastTopCut};
  return o;
}

// A number of the batch file ('.' or ',' as the decimal separator) as the
// text a numeric edit takes; empty for a text that is no number.
std::string ScanSkinNumber(const std::string& text) {
  // "2,5" and "2.5" both give the number 2.5. A text that cannot be read raises an exception, and
  // the empty answer tells the callers to leave the control as it is.
  try {
    return FormatGeneral(StrToFloatCommaAsDot(text));
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

TSorvikSkinScan::TSorvikSkinScan() : TLastSkinFrame(ScanSkinOptions()) {
  if (LastSkinServices().PlaceProgressWindow) LastSkinServices().PlaceProgressWindow();
  // Entry n is the last step that step n enables. After opening (2) it is 7, so the user can pass
  // over the steps that PointCloudLoaded hides, but smoothing (8) has to wait until step 7 is
  // reached. The top cut (9) enables the save (10), and the save enables the transformation (11).
  InitSteps({2, 2, 7, 7, 7, 7, 7, 9, 9, 10, 11, 11});
  ViewButtons.assign(kViewButtonCount, nullptr);
  ButtonImageFolder = "Images/Sorvik/Scan";
  // The step forms show their compact panels while this skin runs.
  LastSkinServices().IsScanStepForm = [this](const TObject* form) {
    // The members are read at each call, so the answer follows a tree that is bound anew. The null
    // test keeps an unbound step from matching a null form.
    for (const TObject* step : {Reduce1, BottomSpline, Triangulate1, Decimate1, RemoveArtefacts1, LastTopCut1})
      if (step && step == form) return true;
    return false;
  };
}

// The handler set in the constructor holds this object and sits in a shared service. Left there,
// it would be called on a skin that no longer exists.
TSorvikSkinScan::~TSorvikSkinScan() { LastSkinServices().IsScanStepForm = nullptr; }

// ---- Toolbars

void TSorvikSkinScan::CreateToolbars() {
  // The base call must come first, since both toolbars are dereferenced below.
  TLastSkinFrame::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TScanStepButton& b : kScanStepButtons) {
    // The load row follows the workflow rows in the table, so the separator falls between the
    // workflow and the two tree buttons. Its entry number is kept for hiding it in a batch run.
    if (b.Step == kScanLoadTree) FSeparator = process.AddSeparator(40);
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Image, GetText(b.Hint), /*processButton=*/true);
    // The table is not in step order, so the button is filed under its step; StepOf turns the
    // index back into the step.
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  ProcessButtons[kScanLoadTree]->SetEnabled(/*enabled=*/true);
  // Enabled but not shown: Start loads the tree in this edition, and ProcessButtonClick has no
  // case for the button.
  ProcessButtons[kScanLoadTree]->SetVisible(/*visible=*/false);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewSplines = &AddToolbarButton(view, "btnSorvikViewSplines", 13, 13, GetText("Show/hide splines"), false);
  btnSorvikViewSplines->SetEnabled(/*enabled=*/true);
  // Follows the global setting as it is found, while the details button always starts released.
  btnSorvikViewSplines->SetDown(GlobalBaseProperty().ShowSplines);
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 15, 15, GetText("View Last Details"), false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  btnSorvikViewDetails->SetDown(/*down=*/false);
  ViewButtons = {btnSorvikViewSplines, btnSorvikViewDetails};
  FloatViewToolbar();
}

// ---- Bound items

std::vector<TSorvikSkinScan::TBound> TSorvikSkinScan::BoundItems() {
  // Each row holds the item text, the member to fill, the check group and whether the item must be
  // absent. Group 0 is bound but not checked. Rows with true name what RepairTree removes: "Scale
  // 2" still found after the repair makes group 4 fail, while "PCA" fails group 1 when it is not
  // found.
  return {{"Point cloud", &PointCloud, 1, false},
          {"Model 1", &Model1, 1, false},
          {"Scale 1", &Scale1, 1, false},
          {"Reduce 1", &Reduce1, 1, false},
          {"PCA", &PCA, 1, false},
          {"Bottom spline", &BottomSpline, 1, false},
          {"Triangulate 1", &Triangulate1, 1, false},
          {"Cleanup Mesh 1", &CleanupMesh1, 1, false},
          {"Decimate 1", &Decimate1, 2, false},
          {"Last Top Cut 1", &LastTopCut1, 2, false},
          {"Remove Artefacts 1", &RemoveArtefacts1, 2, false},
          {"Spline Close 1", &SplineClose1, 2, false},
          {"Selection 1", &Selection1, 2, false},
          {"Smooth 1", &Smooth1, 2, false},
          {"Decimate 2", &Decimate2, 2, false},
          {"EdgeSwap", &EdgeSwap, 2, false},
          {"Selection 2", &Selection2, 3, false},
          {"Alignment", &Alignment, 3, false},
          {"Save Model 1", &SaveModel1, 3, false},
          {"Save transform", &SaveTransform, 3, false},
          {"PCA copy 2", &PCACopy2, 3, true},
          {"Alignment copy 2", &AlignmentCopy2, 3, true},
          {"Scale 3", &Scale3, 3, true},
          {"Scale 4", &Scale4, 4, true},
          {"Point cloud copy 2", &PointCloudCopy2, 4, true},
          {"Append FrontBack", &AppendFrontBack, 4, true},
          {"Scale copy", &ScaleCopy, 4, true},
          {"Point cloud copy", &PointCloudCopy, 4, true},
          {"PCA copy", &PCACopy, 4, true},
          {"FrontBack spline", &FrontBackSpline, 4, true},
          {"Scale 2", &Scale2, 4, true},
          {"Plane-Cut 1", &PlaneCut1, 0, false},
          {"Model 12", &Model12, 0, false}};
}

void TSorvikSkinScan::BindAll() {
  const std::vector<TBound> table = BoundItems();
  // Emptied first, so that no pointer from an earlier tree or to a deleted item survives a new
  // bind.
  for (const TBound& b : table) *b.Slot = nullptr;
  TAssyForm* document = Document();
  // Walks the tree once and compares each item with the whole table. If a name occurs twice, the
  // later item wins. Without a document the members stay null.
  for (TFeatureTreeItem* item = document ? document->GetRootItem() : nullptr; item; item = item->GetNext())
    for (const TBound& b : table)
      if (item->GetText() == b.Name) *b.Slot = item->GetData();
}

// Gives the lowest group with a row that is not as expected, or 0 when the rows of groups 1 to 4
// agree. The comparison covers both kinds of row: a wanted item that is missing gives false ==
// false, an unwanted one that is present gives true == true, and both count as failing.
int32_t TSorvikSkinScan::FailingBindGroup() {
  const std::vector<TBound> table = BoundItems();
  for (int32_t group = 1; group <= 4; ++group)
    for (const TBound& b : table)
      if (b.Group == group && (*b.Slot != nullptr) == b.Absent) return group;
  return 0;
}

// The second bind is needed because RepairTree deletes items that the first one stored and adds
// new ones such as "EdgeSwap". A tree that still does not fit brings a warning; the binding goes
// on and the missing forms stay null.
void TSorvikSkinScan::BindTreeItems() {
  BindAll();
  RepairTree();
  BindAll();
  if (FailingBindGroup() != 0) ShowSkinMessage("Warning: Incompatible tree file!");
  SetBoundCaptions();
}

void TSorvikSkinScan::SetBoundCaptions() {
  // The service is optional; without it the forms keep the captions they came with.
  if (!LastSkinServices().SetFormCaption) return;
  const std::pair<TObject*, const char*> captions[] = {{PointCloud, "Open model file"},
                                                       {Reduce1, "Reduce point cloud"},
                                                       {BottomSpline, "Find feather line curve"},
                                                       {Triangulate1, "Triangulate"},
                                                       {Decimate1, "Decimate"},
                                                       {RemoveArtefacts1, "Remove artefacts"},
                                                       {Selection1, "Select areas to be smoothed"},
                                                       {LastTopCut1, "Cut last top part"},
                                                       {Alignment, "Alignment"},
                                                       {SaveModel1, "Save model"},
                                                       {SaveTransform, "Save transformation"}};
  for (const auto& [form, text] : captions)
    if (form) LastSkinServices().SetFormCaption(form, GetText(text));
}

std::string TSorvikSkinScan::StepCaption(TObject* form) const {
  // Must come before the table: unbound members are null there too, and a null form would take the
  // caption of the first of them.
  if (!form) return std::string();
  const std::pair<TObject*, const char*> captions[] = {{PointCloud, "Reading point cloud"},
                                                       {Scale1, "Scaling"},
                                                       {Reduce1, "Reducing"},
                                                       {PCA, "PCA"},
                                                       {BottomSpline, "Extracting bottom spline"},
                                                       {Triangulate1, "Triangulating"},
                                                       {CleanupMesh1, "Cleaning mesh"},
                                                       {Decimate1, "Decimating"},
                                                       {Decimate2, "Decimating"},
                                                       {LastTopCut1, "Cutting top part"},
                                                       {RemoveArtefacts1, "Removing artefacts"},
                                                       {SplineClose1, "Closing holes"},
                                                       {Selection1, "Selecting"},
                                                       {Smooth1, "Smoothing"},
                                                       {EdgeSwap, "Edge swap"},
                                                       {Selection2, "Removing selection"},
                                                       {Alignment, "Aligning"},
                                                       {SaveModel1, "Saving"},
                                                       {SaveTransform, "Saving"}};
  // The first row with the form decides. The two decimations share one caption, as do the two save
  // forms, and a form without a row gives an empty text.
  for (const auto& [bound, text] : captions)
    if (bound == form) return GetText(text);
  return std::string();
}

// ---- Tree repair

namespace {

// Compares the whole text, so "Scale 1" does not find "Scale 10". The first item in tree order is
// taken, and null means that there is none.
TFeatureTreeItem* ScanSkinItemNamed(TAssyForm& document, const std::string& text) {
  for (TFeatureTreeItem* item = document.GetRootItem(); item; item = item->GetNext())
    if (item->GetText() == text) return item;
  return nullptr;
}

// A missing item is passed over, so the repair can name items that a given tree may lack.
void ScanSkinDelete(TAssyForm& document, const std::string& text) {
  if (TFeatureTreeItem* item = ScanSkinItemNamed(document, text)) document.DeleteItem(item);
}

// Takes the link from the item named first to the dependant. It is used before a dependant is
// deleted while the item it hangs on stays, and does nothing unless both are found.
void ScanSkinRemoveDependant(TAssyForm& document, const std::string& of, const std::string& dependant) {
  TFeatureTreeItem* item = ScanSkinItemNamed(document, of);
  TFeatureTreeItem* other = ScanSkinItemNamed(document, dependant);
  if (IFeatureInterface* feature = item ? GetItemFeatureInterface(item) : nullptr; feature && other)
    feature->RemoveDependant(other);
}

// The new item behind After with exactly Text; null for a kind without a
// class.
TFeatureTreeItem* ScanSkinAddAfter(TAssyForm& document, TAssyFeature kind, TFeatureTreeItem* after,
                                   const std::string& text) {
  TObject* made = document.AddFeature(kind, after, text, /*asChild=*/false, /*ensureOutput=*/false);
  IFeatureInterface* feature = GetFeatureInterface(made);
  if (!feature || !feature->GetTreeItem()) return nullptr;
  // BindAll and the later repair steps find items by their exact text, so the new item has to
  // carry this name and no variation of it.
  feature->GetTreeItem()->SetText(text);
  return feature->GetTreeItem();
}

// The model node an operation writes: the first model node after its item.
TFeatureTreeItem* ScanSkinModelBelow(TObject* operation) {
  TFeatureTreeItem* item = ItemOfFeature(operation);
  // The search starts behind the operation's own item, so the operation itself is not considered.
  // Without a model node further down the answer is null.
  for (item = item ? item->GetNext() : nullptr; item; item = item->GetNext())
    if (IsModelNodeKind(TAssyForm::KindOf(item))) return item;
  return nullptr;
}

}  // namespace

// Rewrites the tree into the layout that BoundItems describes. The numbered changes each test for
// the items they concern, so a tree already in that layout gets no more than its models assigned
// at the end. Items are looked up by name again after deletions rather than kept, because a kept
// pointer may belong to an item that is gone. The order matters: change 3 works on the top cut
// that change 1 may have made.
void TSorvikSkinScan::RepairTree() {
  TAssyForm* document = Document();
  ISkinHost* host = GetHost();
  if (!document) return;
  ISkinForms* forms = host ? &host->Forms() : nullptr;
  // 1. The plane cut of the top becomes a last top cut. Without "Model 12"
  // or "FrontBack spline" there is nothing to put it behind or link: the
  // plane cut then stays and the check warns.
  TFeatureTreeItem* model12 = ScanSkinItemNamed(*document, "Model 12");
  TFeatureTreeItem* frontBack = ScanSkinItemNamed(*document, "FrontBack spline");
  if (!ScanSkinItemNamed(*document, "Last Top Cut 1") && ScanSkinItemNamed(*document, "Plane-Cut 1") && model12 &&
      frontBack) {
    // The plane cut goes first; its replacement is put behind "Model 12", which is why that item
    // had to be found beforehand.
    ScanSkinDelete(*document, "Plane-Cut 1");
    if (TFeatureTreeItem* top = ScanSkinAddAfter(*document, afOLastTopCut, model12, "Last Top Cut 1")) {
      if (forms) {
        forms->SetControlValue(frontBack->GetData(), "TC1", "0");
        forms->SetControlValue(frontBack->GetData(), "ComboBoxSplineType", "0");
      }
      // Links the new top cut to the front/back spline. In a tree that also has "Point cloud
      // copy", change 3 takes the spline out again.
      if (IFeatureInterface* f = GetItemFeatureInterface(frontBack)) f->AddFeatureLink(top);
    }
  }
  // 2. The second scale and what follows it go; the alignment aligns the
  // last itself.
  if (TFeatureTreeItem* scale2 = ScanSkinItemNamed(*document, "Scale 2")) {
    // The item behind the scale is reached through the scale, so it has to go first. The scale is
    // then looked up anew, because the deletion has changed the tree.
    if (TFeatureTreeItem* next = scale2->GetNext()) document->DeleteItem(next);
    if ((scale2 = ScanSkinItemNamed(*document, "Scale 2"))) document->DeleteItem(scale2);
    // With the second scale gone the alignment is set to do the work and loses its own selection.
    // Both services are optional and are skipped when not set.
    if (TFeatureTreeItem* alignment = ScanSkinItemNamed(*document, "Alignment")) {
      if (LastSkinServices().SelectTransformType) LastSkinServices().SelectTransformType(alignment->GetData(), 12);
      if (LastSkinServices().ClearOwnSelection) LastSkinServices().ClearOwnSelection(alignment->GetData());
    }
  }
  // 3. The front/back copy of the point cloud goes.
  if (ScanSkinItemNamed(*document, "Point cloud copy")) {
    if (TFeatureTreeItem* append = ScanSkinItemNamed(*document, "Append FrontBack")) {
      // Taken through the append item and therefore deleted before it.
      if (TFeatureTreeItem* next = append->GetNext()) document->DeleteItem(next);
      ScanSkinDelete(*document, "Append FrontBack");
    }
    // PCA and the top cut stay in the tree, so their links to the copy and the spline are removed
    // before those items are deleted; otherwise they would go on naming items that no longer
    // exist.
    ScanSkinRemoveDependant(*document, "PCA", "PCA copy");
    ScanSkinRemoveDependant(*document, "Last Top Cut 1", "FrontBack spline");
    ScanSkinDelete(*document, "Point cloud copy");
    for (const char* gone : {"Scale copy", "PCA copy", "FrontBack spline"}) ScanSkinDelete(*document, gone);
  }
  // 4. The second copy goes; the transformation is saved by a save form of
  // its own.
  if (ScanSkinItemNamed(*document, "Point cloud copy 2")) {
    // As above, PCA and the alignment stay while their copies go, so the links are cut first.
    ScanSkinRemoveDependant(*document, "PCA", "PCA copy 2");
    ScanSkinRemoveDependant(*document, "Alignment", "Alignment copy 2");
    ScanSkinDelete(*document, "Point cloud copy 2");
    for (const char* gone : {"Scale 3", "Scale 4", "PCA copy 2", "Alignment copy 2"}) ScanSkinDelete(*document, gone);
    TFeatureTreeItem* save = ScanSkinItemNamed(*document, "Save Model 1");
    // The new form belongs behind the item that follows "Save Model 1", not directly behind the
    // save itself. If nothing follows it, no form is added and the check after the second bind
    // finds "Save transform" missing.
    TFeatureTreeItem* after = save ? save->GetNext() : nullptr;
    if (TFeatureTreeItem* transform =
            after ? ScanSkinAddAfter(*document, afOSaveModel, after, "Save transform") : nullptr) {
      // The same kind of form as the model save, with the saving of the model switched off, so
      // that it is left with the transformation.
      if (forms) forms->SetControlValue(transform->GetData(), "chboxSaveModel", "0");
      // The transformation comes from PCA and the alignment, so the form is linked to both, in
      // that order, as far as the tree has them.
      if (IFeatureInterface* f = GetItemFeatureInterface(transform))
        for (const char* input : {"PCA", "Alignment"})
          if (TFeatureTreeItem* item = ScanSkinItemNamed(*document, input)) f->AddFeatureLink(item);
      if (forms) forms->SetControlValue(transform->GetData(), "ChBoxOverWrite", "-1");
      // Gives the added save form a model node of its own behind it.
      ScanSkinAddAfter(*document, afPModel, transform, "SaveTransformOut");
    }
    if (TFeatureTreeItem* cloud = ScanSkinItemNamed(*document, "Point cloud"); cloud && forms)
      forms->SetControlValue(cloud->GetData(), "ChBoxBringToCenter", "0");
  }
  // 5. Edge swapping after the second decimation.
  if (!ScanSkinItemNamed(*document, "EdgeSwap")) {
    // Without the second decimation there is nothing to swap edges on, and the check then reports
    // the tree as not fitting.
    if (TFeatureTreeItem* decimate2 = ScanSkinItemNamed(*document, "Decimate 2")) {
      // The decimation gets a model node first and the swap goes behind that node, giving the
      // order "Decimate 2", "DecimateOut", "EdgeSwap".
      if (TFeatureTreeItem* out = ScanSkinAddAfter(*document, afPModel, decimate2, "DecimateOut")) {
        // Edge swapping is a smoothing form set to swap only, with two iterations.
        if (TFeatureTreeItem* swap = ScanSkinAddAfter(*document, afOSmooth, out, "EdgeSwap"); swap && forms) {
          forms->SetControlValue(swap->GetData(), "ComboBoxType", "2");
          forms->SetControlValue(swap->GetData(), "CheckBoxOnlyEdgeSwapping", "-1");
          forms->SetControlValue(swap->GetData(), "EditIterations", "2");
          forms->SetControlValue(swap->GetData(), "EditLevel", "0.625");
        }
      }
    }
  }
  // 6.
  document->AssignModels();
}

// ---- Start

bool TSorvikSkinScan::Start() {
  // Answers false to a second call, and also when the parameter file or the tree cannot be read.
  // The flag is set before the work because UpdateLanguage, called further down, needs it.
  if (Started) return false;
  Started = true;
  // An empty name marks a run without a batch file; the last step and WriteCompleted go by it.
  ParameterFileName.clear();
  CreateToolbars();
  // Off before the tree loads, not only after: the load's rebuild would run
  // the steps on a tree whose scan is not read yet, and the reduction's
  // "No points" failure would greet the batch run.
  GlobalMordanaProperty().AutoRebuild = false;
  ISkinHost* host = GetHost();
  // A named empty list, so that the reference below has something to refer to when there is no
  // host.
  const std::vector<std::string> noArguments;
  const std::vector<std::string>& arguments = host ? host->Arguments() : noArguments;
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    // The save of the transformation is hidden as well, because in a batch run the save form's Yes
    // clicks it from code.
    for (int32_t step : {kScanLoadTree, kScanSaveTree, kScanOpen, kScanSaveTransform})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    GetProcessToolbar()->SetSeparatorVisible(FSeparator, /*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    // The toolbars were made before the batch file was read, so the hints are set again once the
    // file names a language file.
    if (!Parameters->Lookup("MULTILANGUAGEFILE").empty()) UpdateLanguage();
    const std::string tree = BatchPath("TREEPATH");
    // A batch file without a tree is no failure: the start succeeds and leaves the rest undone.
    if (tree.empty()) return true;
    ShowLastDetails(*Parameters);
    if (!LoadTree(tree)) return false;
    ExtractBatchLanguageFile();
    const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
    if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
    // Has to follow LoadTree, since it writes into forms that exist only once the tree is bound.
    ApplyBatchParameters();
    return true;
  }
  // Loads the tree named after the switch with the skin toolbar hidden. No batch file is read, so
  // the last step opens its form as in a run by hand.
  if (arguments.size() >= 2 && arguments[0] == "-s") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    return LoadTree(arguments[1]);
  }
  return LoadTree("");
}

void TSorvikSkinScan::ApplyBatchParameters() {
  ISkinHost* host = GetHost();
  // The scan is opened before the output names and the alignment values are set, and also without
  // a host, which the rest needs.
  if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kScanOpen);
  if (!host) return;
  ISkinForms& forms = host->Forms();
  // Yes goes on to the transformation and the end of the run, No ends the program at once.
  if (SaveModel1 && LastSkinServices().SetSaveBeforeClose)
    LastSkinServices().SetSaveBeforeClose(
        SaveModel1, [this] { ClickSaveTransformation(); }, [this] { SaveNo(); });
  const std::string output = BatchPath("OUTPUTMODELPATH");
  // A path missing from the batch file leaves the file name that the tree brought along.
  if (!output.empty() && SaveModel1) forms.SetControlValue(SaveModel1, "EditFileName", output);
  const std::string transform = BatchPath("TRANSFORMPATH");
  if (!transform.empty() && SaveTransform) forms.SetControlValue(SaveTransform, "EditFileName", transform);
  // What follows goes into the alignment form.
  if (!Alignment) return;
  const std::string size = Parameters->Lookup("SHOESIZE");
  if (!size.empty()) {
    // A size that is no number is named and left out; the run goes on.
    const std::string number = ScanSkinNumber(size);
    if (number.empty()) {
      ShowSkinMessage("'" + size + "' is not a valid floating point value");
    } else {
      // The size goes into two controls, and the second is hidden with its label, so that the user
      // is not asked for a size the batch file has given. "42,5" arrives in both as the number
      // 42.5.
      forms.SetControlValue(Alignment, "EditShoeSize", number);
      forms.SetControlValue(Alignment, "PBNumEdit1", number);
      forms.SetControlVisible(Alignment, "PBNumEdit1", false);
      forms.SetControlVisible(Alignment, "Label30", false);
    }
  }
  // As written: "yes" leaves the toe spring known.
  const bool unknown = Parameters->Lookup("ToeSpringUnknown") == "YES";
  // "-1" ticks a checkbox and "0" clears it. Both boxes carry the same answer, and PBNumEdit3,
  // which takes the toe spring below, can be edited only while the spring is known.
  forms.SetControlValue(Alignment, "chboxToeSpringUnknown", unknown ? "-1" : "0");
  forms.SetControlValue(Alignment, "CheckBox2", unknown ? "-1" : "0");
  forms.SetControlEnabled(Alignment, "PBNumEdit3", !unknown);
  // Unlike the shoe size, a spring that is no number is left out without a message. The value is
  // written into its control even when that is disabled.
  if (const std::string toe = ScanSkinNumber(Parameters->Lookup("TOESPRING")); !toe.empty()) {
    forms.SetControlValue(Alignment, "EditToeHeight", toe);
    forms.SetControlValue(Alignment, "PBNumEdit3", toe);
  }
  if (const std::string heel = ScanSkinNumber(Parameters->Lookup("HEELSPRING")); !heel.empty()) {
    forms.SetControlValue(Alignment, "EditHeelHeight", heel);
    forms.SetControlValue(Alignment, "PBNumEdit2", heel);
  }
}

// ---- Steps

int32_t TSorvikSkinScan::StepOf(const TSkinButton& button) const {
  // The place in ProcessButtons is the step. A button that is not among them gives -1, which the
  // switch in ProcessButtonClick ignores.
  for (size_t i = 0; i < ProcessButtons.size(); ++i)
    if (ProcessButtons[i] == &button) return static_cast<int32_t>(i);
  return -1;
}

// Runs in the order of the list, which the callers give in the order the work needs; forms missing
// from the tree are skipped.
void TSorvikSkinScan::RebuildAll(std::initializer_list<TObject*> forms) {
  for (TObject* form : forms)
    if (form) RebuildStepFeature(form);
}

void TSorvikSkinScan::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = StepOf(button);
  ISkinHost* host = GetHost();
  if (host && host->MainGauge()) host->MainGauge()->SetVisible(/*value=*/true);
  // Set by GoToStep. The forms without a button are rebuilt only on a move forward, so going back
  // to look at a form does not run the work before it again.
  bool forward = false;
  switch (step) {
    case kScanSaveTree:
      SaveTreeWithDialog();
      break;
    case kScanOpen:
      // The answer is not asked for: a point cloud can be opened from wherever the user stands.
      GoToStep(step, forward);
      OpenPointCloudStep();
      break;
    case kScanReduce:
      if (!GoToStep(step, forward)) break;
      // The scale has no button, so it is brought up to date here, before the reduction form that
      // follows it.
      if (forward) RebuildAll({Scale1});
      if (Reduce1) OpenStepForm(Reduce1);
      break;
    case kScanBottomCurve:
      if (!GoToStep(step, forward)) break;
      // The principal axes are worked out before the form that looks for the bottom curve opens.
      if (forward) RebuildAll({PCA});
      if (BottomSpline) OpenStepForm(BottomSpline);
      break;
    case kScanTriangulate:
      if (GoToStep(step, forward) && Triangulate1) OpenStepForm(Triangulate1);
      break;
    case kScanDecimate:
      if (!GoToStep(step, forward)) break;
      // The triangulated mesh is cleaned before it is decimated.
      if (forward) RebuildAll({CleanupMesh1});
      if (Decimate1) OpenStepForm(Decimate1);
      break;
    case kScanRemoveArtefacts:
      if (!GoToStep(step, forward)) break;
      if (forward) {
        // The label stands while the holes are searched and is cleared afterwards, whether or not
        // the service is there. By its name the search is meant for a form that has no artefacts
        // listed yet.
        ShowProgressLabel(GetText("Detecting holes"));
        if (RemoveArtefacts1 && LastSkinServices().DetectArtefactsWhenEmpty)
          LastSkinServices().DetectArtefactsWhenEmpty(RemoveArtefacts1);
        ShowProgressLabel("");
      }
      if (RemoveArtefacts1) OpenStepForm(RemoveArtefacts1);
      break;
    case kScanSmooth:
      // Only the selection is opened here; the smoothing itself runs when the user moves on to the
      // top cut.
      if (GoToStep(step, forward) && Selection1) OpenStepForm(Selection1);
      break;
    case kScanTopCut:
      if (!GoToStep(step, forward)) break;
      // Works up the selection from the step before: smooth, decimate again, swap edges, then
      // remove the selection. Each form takes up the result of the one before, so the order must
      // stay.
      if (forward) RebuildAll({Smooth1, Decimate2, EdgeSwap, Selection2});
      if (LastTopCut1) OpenStepForm(LastTopCut1);
      break;
    case kScanSave:
      if (!GoToStep(step, forward)) break;
      if (forward) {
        // Holes are closed before the alignment, and the check below then looks at the aligned
        // model, the last result before the save form.
        RebuildAll({SplineClose1, Alignment});
        TAssyForm* document = Document();
        TSysModel* aligned = document ? document->GetItemModel(ScanSkinModelBelow(Alignment)) : nullptr;
        if (aligned) {
          // The links are built before the search for boundaries. A closed surface has no
          // boundary, so a count above 0 means that a hole is left.
          aligned->BuildVertexFacetLinks(true);
          aligned->FindBoundaries();
          // The boundary display flag.
          aligned->DisplayFlags |= 0x10;
          if (aligned->Boundaries.Count > 0) ShowSkinMessage(GetText(kScanHolesWarning));
        }
        // Redrawn so that the boundary flag set above becomes visible.
        if (document) document->Redraw();
      }
      if (SaveModel1) OpenStepForm(SaveModel1);
      break;
    case kScanSaveTransform:
      if (!GoToStep(step, forward)) break;
      // A batch run shows no form here: the transformation is rebuilt, the tree saved, the results
      // written and the program ended, in this order. A tree that cannot be saved stops before
      // COMPLETED is written, and a batch file that cannot be written stops before the end. An
      // empty TREEPATH skips only the saving of the tree.
      if (!ParameterFileName.empty()) {
        RebuildAll({SaveTransform});
        const std::string tree = BatchPath("TREEPATH");
        if (!tree.empty() && !SaveTree(tree)) break;
        if (!WriteCompleted()) break;
        if (host) host->Terminate();
      } else if (SaveTransform) {
        OpenStepForm(SaveTransform);
      }
      break;
    default:
      break;
  }
}

void TSorvikSkinScan::OpenPointCloudStep() {
  GlobalMordanaProperty().AutoRebuild = false;
  // PointCloudLoaded is reached either through the callback or, on a true answer, from the lines
  // below.
  if (OpenSourceStep(
          PointCloud, [this] { PointCloudLoaded(); }, "*.asc", "ASC point cloud file (*.asc)|*.asc")) {
    PointCloudLoaded();
    RebuildStepFeature(Scale1);
  }
  // Set once more, so that automatic rebuild is off on leaving whatever the opening did to it.
  GlobalMordanaProperty().AutoRebuild = false;
}

// Shows the scan and fits the later steps to what the file held. A feather curve already there
// makes the search for it needless, and a file with facets needs neither reduction nor
// triangulation.
void TSorvikSkinScan::PointCloudLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // Gives the form an empty close handler, so that closing it later does not run this again.
  if (LastSkinServices().SetFormClosed && PointCloud) LastSkinServices().SetFormClosed(PointCloud, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  TFeatureTreeItem* modelItem = ItemOfFeature(Model1);
  TSysModel* model = modelItem ? document->GetItemModel(modelItem) : nullptr;
  if (IFeatureInterface* node = modelItem ? GetItemFeatureInterface(modelItem) : nullptr) node->SetVisible(false);
  if (model) model->TransparencyLevel = 0;
  document->Redraw();
  // Automatic rebuild is off, so the scale is rebuilt by hand for the new cloud.
  RebuildStepFeature(Scale1);
  if (TFeatureTreeItem* item = ItemOfFeature(PointCloud)) item->SetExpanded(/*value=*/true);
  ISkinHost* host = GetHost();
  // A missing model, a model without splines and a model without this curve all count as not
  // found, and the bottom curve step then stays in view.
  const bool feather = model && model->Splines && model->Splines->FindByName("feathCrv");
  // The search for front and back is switched on only when the file brought no curve.
  if (host && BottomSpline) host->Forms().SetControlValue(BottomSpline, "chBoxFindFrontBack", feather ? "0" : "-1");
  ProcessButtons[kScanBottomCurve]->SetVisible(!feather);
  // A file with 5000 facets gets "-1", which sets the skip boxes, limits the second decimation to
  // the selection and hides two buttons. A plain cloud has 0 facets, gets "0" and keeps them.
  const bool mesh = model && model->Facets.Count > 0;
  if (host) {
    for (TObject* form : {Reduce1, Triangulate1, CleanupMesh1})
      if (form) host->Forms().SetControlValue(form, "chboxSkip", mesh ? "-1" : "0");
    if (Decimate2) host->Forms().SetControlValue(Decimate2, "ChBoxOnlySelected", mesh ? "-1" : "0");
  }
  // Set both ways and not only hidden, so that a cloud opened after a mesh brings the buttons
  // back.
  ProcessButtons[kScanReduce]->SetVisible(!mesh);
  ProcessButtons[kScanTriangulate]->SetVisible(!mesh);
}

// ---- View toggles and language

void TSorvikSkinScan::ViewButtonClick(TSkinButton& button) {
  ClickViewToggle(button, btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinScan::UpdateLanguage() {
  TSkin::UpdateLanguage();
  // There are no buttons before Start. Start itself calls this in a batch run that names a
  // language file.
  if (!Started) return;
  for (const TScanStepButton& b : kScanStepButtons)
    if (TSkinButton* button = ProcessButtons[static_cast<size_t>(b.Step)]) button->SetHint(GetText(b.Hint));
  TranslateViewToggles(btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinScan::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  const std::string prefix = std::string(kKeyPrefix) + "_";
  // The button hints, spelled as in kScanStepButtons and CreateToolbars; a hint changed there has
  // to be changed here as well.
  for (const char* text : {"Open point cloud", "Reduce point cloud", "Find bottom curve", "Triangulate", "Decimate",
                           "Remove artefacts", "Smooth", "Cut top part", "Save model", "Save transformation",
                           "Load tree", "Save tree", "Show/hide splines", "View Last Details"})
    document->RegisterText(prefix + text, text, filter);
  // "Decimating" is in the list twice and is registered twice with the same key and text.
  for (const char* text : kScanProgressKeys) document->RegisterText(prefix + text, text, filter);
  for (const char* text : kScanCaptionKeys) document->RegisterText(prefix + text, text, filter);
  RegisterCommonLastKeys(filter);
}

// ---- The end of a batch run

bool TSorvikSkinScan::WriteCompleted() {
  if (ParameterFileName.empty()) return false;
  ISkinHost* host = GetHost();
  // Reads a spring back from the alignment form, so the result is what the form holds at the end
  // and not what the batch file asked for. An empty or unreadable text, or a missing form, counts
  // as 0.
  const auto spring = [&](const char* control) -> double {
    const std::string text = host && Alignment ? host->Forms().ControlValue(Alignment, control) : std::string();
    try {
      return text.empty() ? 0.0 : static_cast<double>(StrToFloatCommaAsDot(text));
    } catch (const std::exception&) {
      return 0.0;
    }
  };
  const std::vector<std::pair<std::string, double>> results = {{"TOESPRING", spring("EditToeHeight")},
                                                               {"HEELSPRING", spring("EditHeelHeight")}};
  // From here on the parameters hold nothing but COMPLETED and the two springs. Whatever else is
  // needed from the batch file, such as TREEPATH, has to be read before this call, as the last
  // step does.
  Parameters->Clear();
  Parameters->SetValue("COMPLETED", "YES");
  for (const auto& [name, value] : results) Parameters->SetValue(name, FormatGeneral(value));
  try {
    WriteBatchResults(ParameterFileName, results);
  } catch (const std::exception& e) {
    // The false answer keeps the caller from ending the program, so the message stays readable.
    ShowSkinMessage(e.what());
    return false;
  }
  return true;
}

void TSorvikSkinScan::ClickSaveTransformation() {
  // The save form runs this after its OK whatever the save did; a failed
  // save keeps the run open with the form's error and the batch file as it
  // was, so that the user can correct it and save again.
  IFeatureInterface* save = GetFeatureInterface(SaveModel1);
  // A tree without the save form has no result to ask for, and the run goes on.
  if (save && !save->GetRebuildSucceeded()) return;
  // The button is hidden in a batch run, but the click still takes the usual way through
  // ProcessButtonClick.
  ClickStepButton(kScanSaveTransform);
}

// Ends the program without writing COMPLETED, so the batch file shows that the job was not done.
void TSorvikSkinScan::SaveNo() {
  if (GetHost()) GetHost()->Terminate();
}
