// The skin of the compare-with-standard edition.

#include "skins/SorvikSkinStdCompareUnit.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/StringUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "model/files/niUtilUnitNumbers.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "view/ViewRenderingUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Walks the user, or a batch file, through opening a scanned last, opening one or more standards,
// aligning each standard and filling a report. Start loads the tree and lets BindTreeItems bind
// the first standard by name; AddStandard binds or copies further ones, and CreateToolbars then
// rebuilds the step row, whose length depends on their number. Clicks reach ProcessButtonClick,
// which moves the step and opens a form or, in a batch run, rebuilds the source at once. Five
// parallel vectors hold the standards' forms under one index, and FCurrentStandard picks the
// standard that is shown and loaded.
WB_REGISTER_CLASS(TSorvikSkinStdCompare);

namespace {

// The steps whose numbers are fixed. Those from 6 on shift with the number of standards: n
// open-standard steps come first, then n alignments, the report and the exit, so later steps are
// reached through FirstAlignmentStep, ReportStep and ExitStep, not through constants.
enum : int32_t {
  kStdCompareLoadTree = 0,
  kStdCompareSaveTree = 1,
  kStdCompareCapture2D = 2,
  kStdCompareCapture3D = 3,
  kStdCompareText = 4,
  kStdCompareOpenLast = 5,
  kStdCompareFirstOpenStandard = 6,
};

// The report form's item kinds of the three report buttons.
constexpr int32_t kStdCompareReport3D = 0;
// The report kinds run 3D then 2D, while the step numbers run 2D (2) then 3D (3), so a step number
// can't be turned into a kind by subtracting an offset.
constexpr int32_t kStdCompareReport2D = 1;
constexpr int32_t kStdCompareReportText = 2;

// Each English text is both the tail of its language key and its default wording. A text newly
// passed to GetText in this skin needs an entry here too, or RegisterLanguageKeys won't register
// it.
constexpr const char* kStdCompareKeys[] = {"Open last model",
                                           "Open standard",
                                           "Standard alignment",
                                           "Generate report",
                                           "Exit",
                                           "Insert 3D screen capture in report",
                                           "Insert 2D screen capture in report",
                                           "Insert text in report",
                                           "Show/hide last model",
                                           "Show/hide standard",
                                           "View Last Details",
                                           "Reading model file",
                                           "Reading standard file",
                                           "Scaling",
                                           "Converting standard",
                                           "Aligning standard",
                                           "preparing",
                                           "Open standard model",
                                           "Standard alignment"};

// Gathered in a function because the base class constructor takes the options before this class
// has a body to fill them in.
TLastSkinOptions StdCompareSkinOptions() {
  TLastSkinOptions o;
  o.KeyPrefix = TSorvikSkinStdCompare::kKeyPrefix;
  o.PresentationKinds = {afPMeasure, afP2DSlice, afPGenerateReport};
  o.AcceptedKinds = {afSFile,
                     afOReduce,
                     afOTriangulate,
                     afODecimate,
                     afOSelection,
                     afODelete,
                     afOSmooth,
                     afOAppend,
                     afOScale,
                     afOSplineClose,
                     afOSaveModel,
                     afOGenerateReport,
                     afOCleanup,
                     afOTransform,
                     afOPlaneCut,
                     afODiffMap,
                     afORemoveCracks,
                     afOSplineExtract,
                     afOLastSplineCut,
                     afOLastSplineAdjust,
                     afOLastPlaneCut,
                     afOLastMeasure,
                     afOLastStandardAlignment,
                     afOSplineSelect};
  // Besides the three presentation kinds, everything listed here is also an accepted kind.
  // Accepted kinds such as reduce, triangulate, decimate and smooth are left out of this list.
  o.CancelledKinds = {afPMeasure,
                      afPGenerateReport,
                      afSFile,
                      afOSelection,
                      afOLastSplineCut,
                      afOLastMeasure,
                      afP2DSlice,
                      afOTransform,
                      afODiffMap,
                      afODelete,
                      afOAppend,
                      afOScale,
                      afOSaveModel,
                      afOGenerateReport,
                      afOLastSplineAdjust,
                      afOLastPlaneCut,
                      afOLastStandardAlignment,
                      afOSplineSelect};
  return o;
}

// Which buttons each step enables, for N standards: the open-standard steps
// one after the other, every alignment, the report and the exit once the
// last standard is open.
std::vector<int32_t> StdCompareStepReach(int32_t n) {
  // With n = 3 there are 14 entries, for steps 0 to 13. Entries 0 to 4 hold 5, entry 5 holds 6,
  // entries 6 to 8 hold 7, 8 and 9, and entries 9 to 13 keep the fill value 13, the exit step.
  std::vector<int32_t> reach(static_cast<size_t>(2 * n + 8), 2 * n + 7);
  for (int32_t i = 0; i <= 4; ++i) reach[static_cast<size_t>(i)] = 5;
  reach[kStdCompareOpenLast] = 6;
  // Opening standard k reaches just one step further, so the standards are opened in order; for
  // the last of them that next step is the first alignment.
  for (int32_t k = 0; k < n; ++k) reach[static_cast<size_t>(6 + k)] = 7 + k;
  return reach;
}

// Passes null through, so callers can hand over a form that the tree lacks and test the item
// alone.
TFeatureTreeItem* StdCompareItemOf(TObject* form) { return form ? ItemOfFeature(form) : nullptr; }

}  // namespace

// Starts with one standard: the five vectors need their element 0 from the beginning, because
// BindTreeItems takes its address. The step row is sized to match and grows later in
// CreateToolbars.
TSorvikSkinStdCompare::TSorvikSkinStdCompare() : TLastSkinFrame(StdCompareSkinOptions()) {
  InputStandard.assign(1, nullptr);
  StandardModel.assign(1, nullptr);
  StandardScale.assign(1, nullptr);
  SplineToPolyline.assign(1, nullptr);
  StandardAlign.assign(1, nullptr);
  InitSteps(StdCompareStepReach(1));
  ViewButtons.assign(3, nullptr);
  ButtonImageFolder = "Images/Sorvik/StdCompare";
}

TSorvikSkinStdCompare::~TSorvikSkinStdCompare() = default;

// ---- Toolbars

void TSorvikSkinStdCompare::ClearToolbars() {
  // The button pointers are dropped before the toolbars are emptied, so that no member still
  // refers to a button its toolbar has given up.
  std::fill(ProcessButtons.begin(), ProcessButtons.end(), nullptr);
  std::fill(ViewButtons.begin(), ViewButtons.end(), nullptr);
  btnSorvikViewModel1 = btnSorvikViewModel2 = btnSorvikViewDetails = nullptr;
  if (GetProcessToolbar()) GetProcessToolbar()->Clear();
  if (GetViewToolbar()) GetViewToolbar()->Clear();
}

// Can be run again whenever the number of standards has changed: it resizes the step row, empties
// both toolbars and fills them anew. AddStandard alone doesn't touch the buttons, so Start calls
// this after its last AddStandard.
void TSorvikSkinStdCompare::CreateToolbars() {
  // The step row is as long as the standards make it.
  const int32_t current = GetCurrentStep();
  InitSteps(StdCompareStepReach(FStandardCount));
  // The step is put back after InitSteps, so rebuilding the row doesn't move the user to another
  // step.
  Engine().CurrentStep = current;
  TLastSkinFrame::CreateToolbars();
  // Whatever the base class put on the toolbars is taken off again, as this edition places its own
  // buttons in its own order.
  ClearToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  // The step number is the index into ProcessButtons, while the order of the calls is the order on
  // the toolbar. The two differ: the tree and report-insert buttons, steps 0 to 4, stand after the
  // exit button.
  const auto add = [&](int32_t step, const char* name, int32_t picture, const std::string& hint) {
    ProcessButtons[static_cast<size_t>(step)] = &AddToolbarButton(process, name, 0, picture, hint, true);
  };
  add(kStdCompareOpenLast, "btnSorvikOpenModel", 2, GetText("Open last model"));
  // The open-standard buttons share one name, as do the alignment buttons and the two capture
  // buttons, so a button is told apart by its place in ProcessButtons and not by its name.
  for (int32_t k = 0; k < FStandardCount; ++k)
    add(kStdCompareFirstOpenStandard + k, "btnSorvikOpenStandard", 3, GetText("Open standard"));
  for (int32_t k = 0; k < FStandardCount; ++k)
    add(FirstAlignmentStep() + k, "btnSorvikStandardAlignment", 5, GetText("Standard alignment"));
  add(ReportStep(), "btnSorvikGenerateReport", 10, GetText("Generate report"));
  add(ExitStep(), "btnSorvikExit", 8, GetText("Exit"));
  process.AddSeparator(40);
  add(kStdCompareLoadTree, "btnSorvikLoadTree", 0, "Load tree");
  add(kStdCompareSaveTree, "btnSorvikSaveTree", 1, "Save tree");
  add(kStdCompareCapture3D, "btnSorvikInsertScreenshot", 13, GetText("Insert 3D screen capture in report"));
  add(kStdCompareCapture2D, "btnSorvikInsertScreenshot", 12, GetText("Insert 2D screen capture in report"));
  add(kStdCompareText, "btnSorvikInsertText", 14, GetText("Insert text in report"));
  // Enabled though hidden: the step exists in the row without being offered to the user.
  ProcessButtons[kStdCompareLoadTree]->SetEnabled(/*enabled=*/true);
  ProcessButtons[kStdCompareLoadTree]->SetVisible(/*visible=*/false);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewModel1 = &AddToolbarButton(view, "btnSorvikViewModel1", 1, 6, GetText("Show/hide last model"), false);
  btnSorvikViewModel1->SetDown(/*down=*/true);
  btnSorvikViewModel2 = &AddToolbarButton(view, "btnSorvikViewModel2", 2, 7, GetText("Show/hide standard"), false);
  btnSorvikViewModel2->SetDown(/*down=*/true);
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 6, 8, GetText("View Last Details"), false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  btnSorvikViewDetails->SetVisible(/*visible=*/false);
  // The same three pointers as the named members, in toolbar order; Start loops over this list to
  // enable them all.
  ViewButtons = {btnSorvikViewModel1, btnSorvikViewModel2, btnSorvikViewDetails};
  view.SetCaption("View");
  FloatViewToolbar();
}

// Allows the 2D capture during the alignment steps alone. With three standards these are steps 9
// to 11, as the report is step 12. The size test covers a row that hasn't been built yet.
void TSorvikSkinStdCompare::StepButtonsShown(int32_t current) {
  TSkinButton* capture = ProcessButtons.size() > kStdCompareCapture2D ? ProcessButtons[kStdCompareCapture2D] : nullptr;
  if (capture) capture->SetEnabled(current >= FirstAlignmentStep() && current < ReportStep());
}

// ---- Bound items

std::string TSorvikSkinStdCompare::StepCaption(TObject* form) const {
  // This test must come first: an unbound member or vector slot is null as well, and a null form
  // would otherwise match it and get its caption.
  if (!form) return std::string();
  if (form == InputModel) return GetText("Reading model file");
  if (form == Scale1) return GetText("Scaling");
  const auto holds = [form](const std::vector<TObject*>& forms) {
    return std::find(forms.begin(), forms.end(), form) != forms.end();
  };
  if (holds(InputStandard)) return GetText("Reading standard file");
  if (holds(StandardScale)) return GetText("Scaling");
  if (holds(SplineToPolyline)) return GetText("Converting standard");
  if (holds(StandardAlign)) return GetText("Aligning standard");
  return std::string();
}

// Binds the items of the first standard by their exact names. The blocks of further standards are
// bound by position in AddStandard.
void TSorvikSkinStdCompare::BindTreeItems() {
  // The table points into element 0 of the vectors, so none of them may grow while it is in use: a
  // push_back could move the elements and leave these pointers dangling.
  std::vector<std::pair<std::string, TObject**>> table = {{"InputModel", &InputModel},
                                                          {"Model 1", &Model1},
                                                          {"Scale 1", &Scale1},
                                                          {"InputStandard", &InputStandard[0]},
                                                          {"StandardModel", &StandardModel[0]},
                                                          {"StandardScale", &StandardScale[0]},
                                                          {"SplineToPolyline", &SplineToPolyline[0]},
                                                          {"StandardAlign", &StandardAlign[0]},
                                                          {"Generate report1", &GenerateReport1}};
  // Cleared first, so an item missing from the new tree leaves null instead of a form of the
  // previous tree. If a name occurs twice, the later item in the walk wins.
  for (const auto& entry : table) *entry.second = nullptr;
  FCurrentStandard = 0;
  if (TAssyForm* document = Document())
    for (TFeatureTreeItem* item = document->GetRootItem(); item; item = item->GetNext())
      for (const auto& entry : table)
        if (item->GetText() == entry.first) *entry.second = item->GetData();
  if (TAssyForm* document = Document()) document->AssignModels();
  // One missing item is enough for the warning, but binding goes on: the slots stay null and the
  // steps test for that before they open a form.
  const bool complete = std::all_of(table.begin(), table.end(), [](const auto& e) { return *e.second != nullptr; });
  if (!complete) ShowSkinMessage("Warning: Incompatible tree file!");
  if (InputModel && LastSkinServices().SetFormCaption)
    LastSkinServices().SetFormCaption(InputModel, "Open last input model");
  for (int32_t k = 0; k < FStandardCount; ++k) SetStandardCaptions(k);
}

// Called after binding and again for each added standard, since the captions belong to the
// individual forms.
void TSorvikSkinStdCompare::SetStandardCaptions(int32_t k) {
  if (!LastSkinServices().SetFormCaption) return;
  if (TObject* input = InputStandard[static_cast<size_t>(k)])
    LastSkinServices().SetFormCaption(input, GetText("Open standard model"));
  if (TObject* align = StandardAlign[static_cast<size_t>(k)])
    LastSkinServices().SetFormCaption(align, GetText("Standard alignment"));
}

// ---- Standards

void TSorvikSkinStdCompare::CopyFeatureSettings(TObject* source, TObject* target) {
  // Carries over what a new feature of the same kind doesn't get from being created: its control
  // values and, for two kinds, data kept outside the controls.
  if (!source || !target) return;
  if (LastSkinServices().CopyFormControls) LastSkinServices().CopyFormControls(source, target);
  TFeatureTreeItem* item = StdCompareItemOf(source);
  const TAssyFeature kind = item ? TAssyForm::KindOf(item) : afNone;
  // The chosen curve names are copied separately for a spline cut, and only if both services are
  // there and the source gives its names.
  if (kind == afOLastSplineCut && LastSkinServices().GetSplineNames && LastSkinServices().SetSplineNames) {
    std::vector<std::string> names;
    if (LastSkinServices().GetSplineNames(source, names)) LastSkinServices().SetSplineNames(target, names);
  }
  // The copied alignment is linked to the same reference item as the source, so all standards are
  // aligned against the one last instead of a copy of it.
  if (kind == afOLastStandardAlignment && LastSkinServices().StandardAlignmentReference)
    if (TFeatureTreeItem* reference = LastSkinServices().StandardAlignmentReference(source))
      if (IFeatureInterface* feature = GetFeatureInterface(target)) feature->AddFeatureLink(reference);
}

// Copies an item with everything below it, depth first, and returns the new item, or null if the
// feature couldn't be made. The new item goes directly after the given one, or becomes its first
// child.
TFeatureTreeItem* TSorvikSkinStdCompare::CopySubTree(TFeatureTreeItem* item, TFeatureTreeItem* after,
                                                     const std::string& suffix, bool asFirstChild) {
  TAssyForm* document = Document();
  if (!document || !item || !after) return nullptr;
  TObject* made = document->AddFeature(TAssyForm::KindOf(item), after, "NONE", asFirstChild, /*ensureOutput=*/false);
  IFeatureInterface* feature = GetFeatureInterface(made);
  if (!feature || !feature->GetTreeItem()) return nullptr;
  TFeatureTreeItem* copy = feature->GetTreeItem();
  // The suffix keeps the names distinct: a copy of InputStandard made with "_1" becomes
  // InputStandard_1, which the exact comparison in BindTreeItems doesn't take for the first
  // standard.
  copy->SetText(item->GetText() + suffix);
  CopyFeatureSettings(item->GetData(), made);
  TFeatureTreeItem* previous = nullptr;
  for (TFeatureTreeItem* child = item->GetFirstChild(); child; child = child->GetNextSibling()) {
    // The first child is hung below the copy, and later ones follow the sibling made last, which
    // keeps the order of the source. A child that couldn't be made is left out with its whole
    // branch, and the next goes after the last one that succeeded.
    TFeatureTreeItem* made2 =
        previous ? CopySubTree(child, previous, suffix, false) : CopySubTree(child, copy, suffix, true);
    if (made2) previous = made2;
  }
  return copy;
}

// Adds one standard, either from a block the tree already has or from a copy of the first. If
// neither is possible it returns with FStandardCount unchanged, which the batch loop in Start uses
// as its sign to stop.
void TSorvikSkinStdCompare::AddStandard() {
  TAssyForm* document = Document();
  TFeatureTreeItem* first = StdCompareItemOf(InputStandard[0]);
  if (!document || !first) return;
  // A tree saved with more standards holds their blocks after the first.
  TFeatureTreeItem* block = first;
  int32_t steps = 0;
  // Goes as many siblings past the first block as there are standards now. With two standards in
  // use the second sibling is taken as the third standard; if the siblings run out, block ends as
  // null and a copy is made.
  while (steps < FStandardCount && block) {
    block = block->GetNextSibling();
    if (block) ++steps;
  }
  if (steps < FStandardCount || !block) {
    // The suffix is the index of the new standard, because the count hasn't been raised yet: the
    // second standard gets "_1". The copy is placed right after the first block, ahead of earlier
    // copies.
    block = CopySubTree(first, first, "_" + std::to_string(FStandardCount), false);
    document->AssignModels();
  }
  if (!block) return;
  ++FStandardCount;
  // All five vectors grow together, so one index is valid in each of them. A form that isn't found
  // below stays null in its slot.
  for (std::vector<TObject*>* forms :
       {&InputStandard, &StandardModel, &StandardScale, &SplineToPolyline, &StandardAlign})
    forms->push_back(nullptr);
  const size_t k = static_cast<size_t>(FStandardCount - 1);
  InputStandard[k] = block->GetData();
  // The first block's items matched by position with the new block's.
  TFeatureTreeItem* stop = block;
  TFeatureTreeItem* mine = first;
  TFeatureTreeItem* theirs = block;
  // Both walks advance in step, which relies on the two blocks having the same items in the same
  // order. The walk ends where the new block begins, or at the end of the tree.
  for (; mine && theirs && mine != stop; mine = mine->GetNext(), theirs = theirs->GetNext()) {
    TObject* data = mine->GetData();
    if (data == StandardModel[0]) StandardModel[k] = theirs->GetData();
    if (data == StandardScale[0]) StandardScale[k] = theirs->GetData();
    if (data == SplineToPolyline[0]) SplineToPolyline[k] = theirs->GetData();
    if (data == StandardAlign[0]) StandardAlign[k] = theirs->GetData();
  }
  SetStandardCaptions(static_cast<int32_t>(k));
}

// ---- Start

void TSorvikSkinStdCompare::TranslateButtons() { TranslateViewToggles(nullptr, nullptr); }

// Runs once, in one of three ways: "-i" with a batch parameter file, "-s" with a tree file, or the
// default tree with three standards. False means that it had already started or that the parameter
// file or tree couldn't be read.
bool TSorvikSkinStdCompare::Start() {
  // Step 4 is the one before opening the last, so the click on the next step at the end begins
  // with step 5. It is set again after each LoadTree for the same reason.
  Engine().CurrentStep = 4;
  if (Started) return false;
  Started = true;
  ParameterFileName.clear();
  ISkinHost* host = GetHost();
  const std::vector<std::string>& arguments = SkinArguments();
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    // The parameters must be read before anything below, as the language, the tree path and the
    // model paths all come from them.
    if (!ReadParameterFile(arguments[1])) return false;
    FBatchRun = true;
    if (!Parameters->Lookup("MULTILANGUAGEFILE").empty()) TranslateButtons();
    ExitQuestion = GetText(kBatchExitQuestion);
    const std::string tree = BatchPath("TREEPATH");
    // Without a tree there is nothing to work on: the window stays empty.
    if (tree.empty()) return true;
    if (LastDetailsForm)
      LastDetailsForm->SetValues({BatchUtf8Value(*Parameters, kBatchLastIdName),
                                  BatchUtf8Value(*Parameters, kBatchShoeSizeName),
                                  BatchUtf8Value(*Parameters, kBatchManufacturerName),
                                  BatchUtf8Value(*Parameters, kBatchManufacturerNumberName)});
    if (!LoadTree(tree)) return false;
    Engine().CurrentStep = 4;
    ExtractBatchLanguageFile();
    // MODELARRAY0 belongs to the standard the tree brings along, so just the entries from 1 on
    // need an AddStandard.
    if (auto* file = dynamic_cast<IFileSourceForm*>(InputStandard[0])) file->SetFileName(BatchPath("MODELARRAY0"));
    for (int32_t k = 1;; ++k) {
      const std::string standard = BatchPath("MODELARRAY" + std::to_string(k));
      // The first empty entry ends the list: with MODELARRAY1 and MODELARRAY3 given but not
      // MODELARRAY2, the third isn't read.
      if (standard.empty()) break;
      const int32_t before = FStandardCount;
      AddStandard();
      if (FStandardCount == before) break;
      // Index k is the standard just added, because the count starts at 1 and grows by one in each
      // turn.
      if (auto* file = dynamic_cast<IFileSourceForm*>(InputStandard[static_cast<size_t>(k)]))
        file->SetFileName(standard);
    }
    // Has to wait until all standards are added, since their number decides how many buttons there
    // are and which index each has.
    CreateToolbars();
    if (host) host->SetControlVisible("ToolbarSkin", false);
    // Hides the tree buttons and all open steps, which a batch run performs itself. Steps 2 to 4,
    // the report inserts, are passed over and stay visible; with two standards, steps 0, 1, 5, 6
    // and 7 are hidden.
    for (int32_t step = kStdCompareLoadTree; step <= kStdCompareFirstOpenStandard + FStandardCount - 1; ++step)
      if (step <= kStdCompareSaveTree || step >= kStdCompareOpenLast)
        ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    ApplyBatchParameters();
  } else if (arguments.size() >= 2 && arguments[0] == "-s") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    if (!LoadTree(arguments[1])) return false;
    Engine().CurrentStep = 4;
    CreateToolbars();
  } else {
    if (!LoadTree("")) return false;
    Engine().CurrentStep = 4;
    // Two more on top of the one in the tree give three standards, either found in the default
    // tree or copied.
    AddStandard();
    AddStandard();
    CreateToolbars();
  }
  for (TSkinButton* button : ViewButtons)
    if (button) button->SetEnabled(/*enabled=*/true);
  ShowLastModel(true);
  ShowStandards(true);
  SetButtonStates(1, /*pressed=*/false);
  if (TAssyForm* document = Document()) document->Redraw();
  // Interactively this opens the last. In a batch run the open steps have already been clicked by
  // ApplyBatchParameters, so the next step is the first alignment.
  ClickStepButton(GetCurrentStep() + 1);
  return true;
}

// Needs the tree loaded, the standards added and the toolbars built, since it works by clicking
// the step buttons.
void TSorvikSkinStdCompare::ApplyBatchParameters() {
  ISkinHost* host = GetHost();
  const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
  if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
  // The path has to be in the form before the clicks below, because a batch run rebuilds the
  // source at once without showing its form.
  const std::string last = BatchPath("INPUTMODELPATH2");
  if (!last.empty())
    if (auto* file = dynamic_cast<IFileSourceForm*>(InputModel)) file->SetFileName(last);
  // The first of them opens the last first, through the step machine.
  for (int32_t k = 0; k < FStandardCount; ++k) ClickStepButton(kStdCompareFirstOpenStandard + k);
  const std::string size = Parameters->Lookup(kBatchShoeSizeName);
  if (!size.empty() && host) {
    try {
      const long double value = StrToFloatCommaAsDot(size);
      // Infinity and not-a-number are passed over here, and text that can't be converted ends in
      // the handler below, so a bad size never overwrites the value in the alignment forms.
      if (std::isfinite(static_cast<double>(value)))
        for (TObject* align : StandardAlign)
          if (align) host->Forms().SetControlValue(align, "editShoeSize", FloatToStrDigits(15, value));
    } catch (const std::exception&) {
      // A size that is no number leaves the forms' own.
    }
  }
  if (GenerateReport1 && host)
    host->Forms().SetControlValue(GenerateReport1, "EditOutputDocumentPath", BatchPath("WORDDOCUMENTPATH"));
}

// ---- Steps

void TSorvikSkinStdCompare::OpenSource(TObject* source, const std::function<void()>& loaded) {
  // Selects the source's item, prepares the file dialog and gets the file loaded. The callback
  // does the follow-up work: it runs when the form closes or, in a batch run, directly after the
  // rebuild.
  GlobalMordanaProperty().AutoRebuild = false;
  TFeatureTreeItem* item = StdCompareItemOf(source);
  if (Document() && item) {
    DeselectAllItems();
    item->SetSelected(/*value=*/true);
    if (LastSkinServices().SetFormClosed) LastSkinServices().SetFormClosed(source, loaded);
    if (ISkinHost* host = GetHost()) {
      TFileDialogPreset preset;
      preset.DefaultExt = "*.wrl";
      preset.FileName = "*.wrl";
      preset.Filter = "VRML file (*.wrl)|*.wrl";
      host->PresetFileDialog("OpenDialogModel", preset);
    }
    if (FBatchRun) {
      // No form is opened in a batch run, so nothing would ever close and trigger the callback; it
      // is called by hand instead.
      RebuildStepFeature(source);
      if (loaded) loaded();
    } else {
      OpenStepForm(source);
    }
  }
  // Set once more on the way out, so automatic rebuilding is off whatever the form, the rebuild or
  // the callback did with it.
  GlobalMordanaProperty().AutoRebuild = false;
}

void TSorvikSkinStdCompare::AddReportItem(int32_t type) {
  // The last argument is true for a text item and false for both kinds of capture.
  if (GenerateReport1 && LastSkinServices().AddReportItem)
    LastSkinServices().AddReportItem(GenerateReport1, type, type == kStdCompareReportText);
}

void TSorvikSkinStdCompare::ProcessButtonClick(TSkinButton& button) {
  // A negative step means the button isn't one of the process row, and the click is ignored.
  const int32_t step = ProcessStepOf(button);
  if (step < 0) return;
  ISkinHost* host = GetHost();
  if (host && host->MainGauge()) host->MainGauge()->SetVisible(/*value=*/true);
  // GoToStep sets this flag; the alignment branch uses it to tell a real advance from a repeated
  // click.
  bool advanced = false;
  if (step == kStdCompareSaveTree) {
    RestoreView();
    SaveTreeWithDialog();
  } else if (step == kStdCompareCapture2D) {
    // The save and insert buttons act without GoToStep, so using them in the middle of an
    // alignment doesn't change the current step.
    AddReportItem(kStdCompareReport2D);
  } else if (step == kStdCompareCapture3D) {
    AddReportItem(kStdCompareReport3D);
  } else if (step == kStdCompareText) {
    AddReportItem(kStdCompareReportText);
  } else if (step == kStdCompareOpenLast) {
    // Comes before the load because LastModelLoaded fits the view to the last: undoing the shrink
    // afterwards would spoil that fit.
    RestoreView();
    ShowLastModel(true);
    GoToStep(step, advanced);
    OpenSource(InputModel, [this] { LastModelLoaded(); });
  } else if (step >= kStdCompareFirstOpenStandard && step < FirstAlignmentStep()) {
    GoToStep(step, advanced);
    // Set after GoToStep, which may run earlier steps that change it, and before ShowStandards and
    // StandardLoaded, which both read it.
    FCurrentStandard = step - kStdCompareFirstOpenStandard;
    ShowStandards(true);
    OpenSource(InputStandard[static_cast<size_t>(FCurrentStandard)], [this] { StandardLoaded(); });
  } else if (step >= FirstAlignmentStep() && step < ReportStep()) {
    if (!GoToStep(step, advanced)) return;
    // With three standards the alignments begin at step 9, so step 10 gives k = 1, the second
    // standard.
    const int32_t k = step - FirstAlignmentStep();
    TObject* align = StandardAlign[static_cast<size_t>(k)];
    // A default plane is placed only on advancing to the step and only if the alignment has no
    // plane points yet, so points already set are kept when the user comes back.
    if (advanced && align && LastSkinServices().StandardPlanePointCount &&
        LastSkinServices().StandardPlanePointCount(align) == 0 && LastSkinServices().PlaceDefaultStandardPlane)
      LastSkinServices().PlaceDefaultStandardPlane(align);
    ShrinkViewForAlignment();
    FCurrentStandard = k;
    ShowLastModel(true);
    ShowStandards(true);
    if (align) OpenStepForm(align);
  } else if (step == ReportStep()) {
    if (!GoToStep(step, advanced)) return;
    // No index equals -1, so every standard is collapsed, and pressing the view button during the
    // report step doesn't expand one either.
    FCurrentStandard = -1;
    ShowLastModel(true);
    ShowStandards(false);
    RestoreView();
    if (GenerateReport1) OpenStepForm(GenerateReport1);
  } else if (step == ExitStep()) {
    // The question is asked only once the step has been reached, and the job is finished only on
    // OK; Cancel leaves the program on the exit step.
    if (GoToStep(step, advanced) && host &&
        host->MessageAtMainWindow(ExitQuestion, TMsgDlgType::mtConfirmation, mbOK | mbCancel) == mrOk)
      FinishJob();
  }
}

void TSorvikSkinStdCompare::LastModelLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // Removes the callback that OpenSource set, so closing this form again later doesn't repeat the
  // follow-up work.
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  RebuildStepFeature(Scale1);
  // The front view fitted to the whole last: the alignment steps move it
  // aside at half its size.
  ZoomAllInFrontView();
  document->Redraw();
}

void TSorvikSkinStdCompare::StandardLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // Refuses the -1 that the report step sets, and any index beyond the vectors.
  if (FCurrentStandard < 0 || FCurrentStandard >= FStandardCount) return;
  const size_t k = static_cast<size_t>(FCurrentStandard);
  if (LastSkinServices().SetFormClosed && InputStandard[k]) LastSkinServices().SetFormClosed(InputStandard[k], {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  // The scale is rebuilt before the cut, so that the cut finds the curves of the standard just
  // loaded at their scaled size.
  RebuildStepFeature(StandardScale[k]);
  if (TObject* cut = SplineToPolyline[k]) {
    // The cut names the curves of the model it last built: built once
    // first, so that it knows this standard's.
    if (IFeatureInterface* feature = GetFeatureInterface(cut)) feature->Rebuild();
    if (LastSkinServices().PickAllSplines) LastSkinServices().PickAllSplines(cut);
    // Built a second time because the first build only made the curve names known; the selection
    // of all curves takes effect with this one.
    RebuildStepFeature(cut);
  }
}

void TSorvikSkinStdCompare::FinishJob() {
  FinishBatchJob(nullptr, /*saveTree=*/true);
  // FinishBatchJob ends a batch run itself, once COMPLETED is written.
  if (!FBatchRun) CloseMainWindow();
}

// ---- View

void TSorvikSkinStdCompare::ShrinkViewForAlignment() {
  // The flag keeps the shrink from adding up: going from one alignment to the next would otherwise
  // halve the scale every time.
  if (FViewShrunk) return;
  TAssyForm* document = Document();
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (view && view->ObjectTransform) {
    const float w = float(view->GetViewWidth()), h = float(view->GetViewHeight());
    // In a view of 1000 by 500 the point at the centre, (500, 250), moves to (250, 400) and the
    // scale is halved, which leaves room beside the last.
    PanAndZoomView({w / 2, h / 2}, {w / 4, 4 * h / 5}, *view, view->ObjectTransform->Scale.X / 2);
  }
  FViewShrunk = true;
}

// Exact reverse of ShrinkViewForAlignment: the same two points swapped and the scale doubled. The
// fractions and the factor in both methods have to be changed together.
void TSorvikSkinStdCompare::RestoreView() {
  if (!FViewShrunk) return;
  TAssyForm* document = Document();
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (view && view->ObjectTransform) {
    const float w = float(view->GetViewWidth()), h = float(view->GetViewHeight());
    PanAndZoomView({w / 4, 4 * h / 5}, {w / 2, h / 2}, *view, view->ObjectTransform->Scale.X * 2);
  }
  FViewShrunk = false;
}

// Showing and hiding work through the expanded state of the model's tree item. The button is set
// as well, so it agrees when a step rather than the user makes the change.
void TSorvikSkinStdCompare::ShowLastModel(bool show) {
  if (TFeatureTreeItem* item = StdCompareItemOf(InputModel)) item->SetExpanded(show);
  if (btnSorvikViewModel1) btnSorvikViewModel1->SetDown(show);
}

// Expands at most one standard, the current one, and collapses the others. With three standards
// and FCurrentStandard at 1, just the second is expanded.
void TSorvikSkinStdCompare::ShowStandards(bool show) {
  for (int32_t k = 0; k < FStandardCount; ++k)
    if (TFeatureTreeItem* item = StdCompareItemOf(InputStandard[static_cast<size_t>(k)]))
      item->SetExpanded(show && k == FCurrentStandard);
  if (btnSorvikViewModel2) btnSorvikViewModel2->SetDown(show);
}

void TSorvikSkinStdCompare::ViewButtonClick(TSkinButton& button) {
  if (&button == btnSorvikViewModel1) {
    ShowLastModel(button.GetDown());
  } else if (&button == btnSorvikViewModel2) {
    ShowStandards(button.GetDown());
  } else if (&button == btnSorvikViewDetails && LastDetailsForm) {
    LastDetailsForm->SetVisible(button.GetDown());
  }
  // Redrawn here because ShowLastModel and ShowStandards change the tree items without redrawing.
  if (TAssyForm* document = Document()) document->Redraw();
}

// ---- Language

void TSorvikSkinStdCompare::UpdateLanguage() {
  TSkin::UpdateLanguage();
  // Before Start the language change stops at the base class; the toggles are translated once the
  // skin has started.
  if (Started) TranslateButtons();
}

void TSorvikSkinStdCompare::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  const auto add = [&](const char* text) {
    // The key is the edition's prefix, an underscore and the English text, so the text "Exit"
    // gives a key ending in "_Exit".
    document->RegisterText(std::string(kKeyPrefix) + "_" + text, text, filter);
  };
  add(kBatchExitQuestion);
  for (const char* text : kStdCompareKeys) add(text);
  RegisterCommonLastKeys(filter);
}
