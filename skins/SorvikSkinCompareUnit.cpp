// The skin of the last-compare edition.

#include "skins/SorvikSkinCompareUnit.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

// The registration lets CreateSkin build this skin from its class name alone.
WB_REGISTER_CLASS(TSorvikSkinCompare);

// An RTF text for the report that RepairTree inserts. RTF counts font sizes in half points, so
// fs32 makes the centred title 16 points and fs20 returns to 10 points for what follows.
const char* const TSorvikSkinCompare::kReportTitleText =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil Arial;}}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\lang1030\\fs32 Last compare report\\lang1033\\f1\\fs20\r\n"
    "\\par }";

namespace {

// The values are the slots of ProcessButtons and the numbers given to GoToStep and
// ClickStepButton, so their order matters: Start continues a tree by clicking the current step
// plus one. Load and save take 0 and 1, which leaves 2 to 10 for the workflow itself.
enum : int32_t {
  kCompareLoadTree = 0,
  kCompareSaveTree = 1,
  kCompareOpenReference = 2,
  kCompareOpen = 3,
  kCompareManual = 4,
  kCompareSelection = 5,
  kCompareRegister = 6,
  kCompareProfile = 7,
  kCompareDifferenceMap = 8,
  kCompareReport = 9,
  kCompareExit = 10,
};

// Step is the slot in ProcessButtons, not the row of the table, and Picture is numbered apart from
// it: the profile is step 7 with picture 13, the difference map step 8 with picture 7. A Hint
// marked Translated goes through GetText, the others are shown as written.
struct TCompareStepButton {
  int32_t Step;
  const char* Name;
  int32_t Picture;
  const char* Hint;
  bool Translated;
};
// In the order they are made: the workflow, a separator, then load and save.
constexpr TCompareStepButton kCompareStepButtons[] = {
    {kCompareOpenReference, "btnSorvikOpenReference", 2, "Open reference model", true},
    {kCompareOpen, "btnSorvikOpen", 3, "Open model", true},
    {kCompareManual, "btnSorvikManualRegister", 4, "Manual alignment", true},
    {kCompareSelection, "btnSorvikSelection", 5, "Selection", true},
    {kCompareRegister, "btnSorvikRegister", 6, "Automatic aligment", true},
    {kCompareProfile, "btnSorvik2DSlice", 13, "2D profile comparison", true},
    {kCompareDifferenceMap, "btnSorvikDifferenceMap", 7, "Difference map", true},
    {kCompareReport, "btnSorvikGenerateReport", 8, "Report", true},
    {kCompareExit, "btnSorvikExit", 11, "Exit", true},
    {kCompareLoadTree, "btnSorvikLoadTree", 0, "Load tree", false},
    {kCompareSaveTree, "btnSorvikSaveTree", 1, "Save tree", false},
};

// The English text is itself part of the language key (see RegisterLanguageKeys), so an edit here
// must be repeated wherever the text is passed on, as in kCompareStepButtons.
constexpr const char* kCompareButtonKeys[] = {"Open reference model",
                                              "Open model",
                                              "Manual alignment",
                                              "Selection",
                                              "Automatic aligment",
                                              "2D profile comparison",
                                              "Difference map",
                                              "Report",
                                              "Exit",
                                              "Add 2D screen capture to report",
                                              "Add 3D screen capture to report",
                                              "Add text to report",
                                              "Show/hide reference model",
                                              "Show/hide input model",
                                              "View Last Details"};
// The texts StepCaption returns, and "preparing".
constexpr const char* kCompareProgressKeys[] = {"Reading reference model file",
                                                "Reading model file",
                                                "Transforming model",
                                                "Scaling",
                                                "Selection",
                                                "Alignment",
                                                "Difference map",
                                                "Report",
                                                "2D profile",
                                                "preparing"};
// The texts SetBoundCaptions gives the forms. "2D Profile" here and "2D profile" among the
// progress texts differ in case and are two separate texts.
constexpr const char* kCompareCaptionKeys[] = {"Open reference model",
                                               "Open input model",
                                               "Manual alignment",
                                               "Selection",
                                               "Alignment",
                                               "Difference map",
                                               "2D Profile",
                                               "Report"};

// The report form's item-type entries.
constexpr int32_t kReportItem3DCapture = 0;
// The 3-D capture is 0 and the 2-D capture 1, although the 2-D button comes first on the toolbar.
constexpr int32_t kReportItem2DCapture = 1;
constexpr int32_t kReportItemText = 2;

// The reference model's colour ($00BBGGRR): red 0, green 128, blue 192.
constexpr uint32_t kCompareReferenceColour = 0xC08000;

// A free function because it runs in the constructor's initialiser list, before the frame exists;
// it can use static members such as kKeyPrefix but no object state.
TLastSkinOptions CompareSkinOptions() {
  TLastSkinOptions o;
  o.KeyPrefix = TSorvikSkinCompare::kKeyPrefix;
  o.EnableViewButtonsAtLoad = true;
  o.PresentationKinds = {afPMeasure, afP2DSlice, afPGenerateReport};
  // The lists are independent of each other: afPMeasure is a presentation kind and a cancelled
  // kind but not an accepted one, while afOReduce is accepted only. A new feature kind has to be
  // weighed for each list.
  o.AcceptedKinds = {afSFile,         afOReduce,         afOTriangulate,   afODecimate,      afOSelection,
                     afODelete,       afOSmooth,         afOAppend,        afOScale,         afOSplineClose,
                     afOSaveModel,    afOGenerateReport, afOCleanup,       afOTransform,     afOPlaneCut,
                     afODiffMap,      afORemoveCracks,   afOSplineExtract, afOLastSplineCut, afOLastSplineAdjust,
                     afOLastPlaneCut, afOLastMeasure};
  o.CancelledKinds = {afPMeasure,     afPGenerateReport, afSFile,      afOSelection,      afOLastSplineCut,
                      afOLastMeasure, afP2DSlice,        afOTransform, afODiffMap,        afODelete,
                      afOAppend,      afOScale,          afOSaveModel, afOGenerateReport, afOLastSplineAdjust,
                      afOLastPlaneCut};
  return o;
}

}  // namespace

// InitSteps gets one number per step constant, 0 to 10, in that order: entry 5, kCompareSelection,
// is 6. A new step needs an entry here, a row in kCompareStepButtons and a case in
// ProcessButtonClick.
TSorvikSkinCompare::TSorvikSkinCompare() : TLastSkinFrame(CompareSkinOptions()) {
  // Which buttons each step enables.
  InitSteps({2, 2, 3, 4, 5, 6, 9, 9, 9, 10, 10});
  // Three empty slots, which CreateToolbars fills with the reference, input and details toggles.
  ViewButtons.assign(3, nullptr);
  ButtonImageFolder = "Images/Sorvik/Compare";
}

// Takes back the two forms BindTreeItems handed to the service, so that it holds no alignment
// forms for a document whose skin is gone. The services are optional function members, hence the
// test before each call.
TSorvikSkinCompare::~TSorvikSkinCompare() {
  if (LastSkinServices().SetCompareAlignmentForms && GetDocument())
    LastSkinServices().SetCompareAlignmentForms(GetDocument(), nullptr, nullptr);
}

void TSorvikSkinCompare::CreateToolbars() {
  // Must come first: both toolbars are dereferenced below without a check.
  TLastSkinFrame::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TCompareStepButton& b : kCompareStepButtons) {
    // Added when the load row comes up, which puts the separator between Exit and Load tree; it
    // moves with that row.
    if (b.Step == kCompareLoadTree) process.AddSeparator(40);
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Picture, b.Translated ? GetText(b.Hint) : b.Hint,
                                           /*processButton=*/true);
    // Filed by step, not by creation: the reference button is made first but goes to slot 2, Load
    // tree is made tenth and goes to slot 0. The address stays good because the toolbar holds its
    // buttons by pointer.
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  // Enabled yet hidden: TSkinButton::Click ignores a hidden button, so enabling alone does not
  // make it clickable.
  ProcessButtons[kCompareLoadTree]->SetEnabled(/*enabled=*/true);
  ProcessButtons[kCompareLoadTree]->SetVisible(/*visible=*/false);
  // The report buttons are no steps: they are enabled at once.
  btnReport2DCapture =
      &AddToolbarButton(process, "btnReport2DCapture", 0, 14, GetText("Add 2D screen capture to report"), false);
  btnReport3DCapture =
      &AddToolbarButton(process, "btnReport3DCapture", 0, 15, GetText("Add 3D screen capture to report"), false);
  btnReportText = &AddToolbarButton(process, "btnReportText", 0, 16, GetText("Add text to report"), false);
  for (TSkinButton* b : {btnReport2DCapture, btnReport3DCapture, btnReportText}) b->SetEnabled(/*enabled=*/true);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewModel1 =
      &AddToolbarButton(view, "btnSorvikViewModel1", 1, 9, GetText("Show/hide reference model"), false);
  // Only sets the pressed look: SetDown does not run OnClick, so no model is shown or hidden here.
  btnSorvikViewModel1->SetDown(true);
  btnSorvikViewModel2 = &AddToolbarButton(view, "btnSorvikViewModel2", 2, 10, GetText("Show/hide input model"), false);
  btnSorvikViewModel2->SetDown(true);
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 6, 12, GetText("View Last Details"), false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  btnSorvikViewDetails->SetVisible(/*visible=*/false);
  ViewButtons = {btnSorvikViewModel1, btnSorvikViewModel2, btnSorvikViewDetails};
  // Replaces the caption the base class gives the view toolbar with this skin's own text.
  GetViewToolbar()->SetCaption(GetText("View"));
  FloatViewToolbar();
}

std::string TSorvikSkinCompare::StepCaption(TObject* form) const {
  // Must stay first: a form the tree lacks is a null member, so a null argument would match the
  // first unbound one and get its caption.
  if (!form) return std::string();
  if (form == ModelFile1) return GetText("Reading reference model file");
  if (form == ModelFile2) return GetText("Reading model file");
  if (form == Transform1 || form == Transform2) return GetText("Transforming model");
  if (form == Scale1 || form == Scale2) return GetText("Scaling");
  // Same result as for an unknown form; the spline cuts have no caption of their own.
  if (form == Splinecut1 || form == Splinecut2) return std::string();
  // Transform3 and RegisterTransform are the manual and the automatic alignment, so they share a
  // caption that Transform1 and Transform2 do not get.
  if (form == Transform3 || form == RegisterTransform) return GetText("Alignment");
  if (form == Selection1 || form == Selection2) return GetText("Selection");
  if (form == DifferenceMap1) return GetText("Difference map");
  if (form == Report) return GetText("Report");
  if (form == Slice2D) return GetText("2D profile");
  return std::string();
}

// Binds the form members to the tree by the text of its items. The order counts: clear, search,
// repair, check, and only then captions and the alignment service, because RepairTree may put new
// forms into the members those last steps read.
void TSorvikSkinCompare::BindTreeItems() {
  // Bound without a check first: the repair works on what the tree has.
  const std::vector<std::pair<std::string, TObject**>> group1 = {
      {"Model file 1", &ModelFile1}, {"Model file 2", &ModelFile2}, {"Transform 2", &Transform2},
      {"Transform 1", &Transform1},  {"Scale 1", &Scale1},          {"Scale 2", &Scale2},
      {"Splinecut 1", &Splinecut1},  {"Splinecut 2", &Splinecut2}};
  const std::vector<std::pair<std::string, TObject**>> group2 = {{"Transform 3", &Transform3},
                                                                 {"Selection 1", &Selection1},
                                                                 {"Selection 2", &Selection2},
                                                                 {"Register transform", &RegisterTransform},
                                                                 {"Difference map 1", &DifferenceMap1},
                                                                 {"Model 1", &Model1},
                                                                 {"Model 2", &Model2},
                                                                 {"2D Slice", &Slice2D}};
  const std::vector<std::pair<std::string, TObject**>> group3 = {{"Origin1", &Origin1}, {"Report", &Report}};
  std::vector<std::pair<std::string, TObject**>> all = group1;
  all.insert(all.end(), group2.begin(), group2.end());
  all.insert(all.end(), group3.begin(), group3.end());
  // In the search but in none of the three groups: this is the older trees' report item, so its
  // absence is no defect.
  all.emplace_back("Generate Report 1", &GenerateReport1);
  // Cleared first, so that binding another tree leaves no pointer to a form of the previous one.
  for (const auto& entry : all) *entry.second = nullptr;
  // Walks the whole tree without stopping at a match, so of two items with the same text the later
  // one is bound.
  if (TAssyForm* document = Document())
    for (TFeatureTreeItem* item = document->GetRootItem(); item; item = item->GetNext())
      for (const auto& entry : all)
        if (item->GetText() == entry.first) *entry.second = item->GetData();
  // Comes before the check because it can supply what is missing: a tree with "Origin1" and
  // "Generate Report 1" but no "2D Slice" or "Report" gets both and, if the rest is bound, passes
  // without a warning.
  RepairTree();
  const auto bound = [](const std::vector<std::pair<std::string, TObject**>>& group) {
    for (const auto& entry : group)
      if (!*entry.second) return false;
    return true;
  };
  // GenerateReport1 still being set means the repair could not replace it. The message only warns
  // and the partly bound tree stays in use, which is why the steps test their forms for null.
  if (!bound(group1) || !bound(group2) || !bound(group3) || GenerateReport1)
    ShowSkinMessage("Warning: Incompatible tree file!");
  SetBoundCaptions();
  // The transform forms show their compact panels for these two steps.
  if (LastSkinServices().SetCompareAlignmentForms && GetDocument())
    LastSkinServices().SetCompareAlignmentForms(GetDocument(), Transform3, RegisterTransform);
}

void TSorvikSkinCompare::SetBoundCaptions() {
  ISkinHost* host = GetHost();
  if (!host) return;
  // Lists the forms that the steps open; Selection2, which is rebuilt but never opened, is left
  // out. A form missing from the tree is passed over.
  const std::pair<TObject*, const char*> captions[] = {{ModelFile1, "Open reference model"},
                                                       {ModelFile2, "Open input model"},
                                                       {Transform3, "Manual alignment"},
                                                       {Selection1, "Selection"},
                                                       {RegisterTransform, "Alignment"},
                                                       {DifferenceMap1, "Difference map"},
                                                       {Slice2D, "2D Profile"},
                                                       {Report, "Report"}};
  for (const auto& [form, caption] : captions)
    if (form) host->Forms().SetControlCaption(form, "", GetText(caption));
}

void TSorvikSkinCompare::RepairTree() {
  TAssyForm* document = Document();
  if (!document) return;
  // The slice is repaired before the report because the report is inserted at the slice's item.
  // Without Origin1 there is no place for a slice, and the member stays null.
  if (!Slice2D && Origin1) {
    if (TFeatureTreeItem* origin = ItemOfFeature(Origin1)) {
      Slice2D = document->InsertView2DSliceFeature(origin);
      // The text BindTreeItems searches for, so a later bind finds this item and does not insert
      // another.
      if (TFeatureTreeItem* item = ItemOfFeature(Slice2D)) item->SetText("2D Slice");
      if (Slice2D && GetHost()) GetHost()->Forms().SetControlValue(Slice2D, "editScaling", "5");
    }
  }
  // Without a 2-D slice item there is no place for the new report: the
  // old item is kept and the check warns.
  if (TFeatureTreeItem* slice = ItemOfFeature(Slice2D); GenerateReport1 && slice) {
    TFeatureTreeItem* old = ItemOfFeature(GenerateReport1);
    // The follower is fetched and deleted while the old item still exists, since it can only be
    // reached through that item.
    if (TFeatureTreeItem* follower = old ? old->GetNext() : nullptr) document->DeleteItem(follower);
    if (old) document->DeleteItem(old);
    // Its item is gone, and BindTreeItems reads a value left here as a failed repair.
    GenerateReport1 = nullptr;
    Report = document->InsertGenerateReportFeature(slice);
    if (TFeatureTreeItem* item = ItemOfFeature(Report)) item->SetText("Report");
    // The older trees wrote no report: the new one is skipped until the
    // user adds to it, and starts with its title.
    ClickCheckBox(Report, "chboxSorvikSkinSkip");
    if (Report && LastSkinServices().AddReportRichText) LastSkinServices().AddReportRichText(Report, kReportTitleText);
    ClickCheckBox(DifferenceMap1, "checkboxLastUseBands");
  }
  // Runs on every bind that has a document, repaired or not, once the insertions and deletions are
  // done.
  document->AssignModels();
}

// Tries the service first, which answers whether it handled the box; if it is unset or returns
// false, the value "-1" is written through the host. A null form is allowed, so RepairTree can
// pass DifferenceMap1 unchecked.
void TSorvikSkinCompare::ClickCheckBox(TObject* form, const std::string& control) {
  if (!form) return;
  if (LastSkinServices().ClickCheckBox && LastSkinServices().ClickCheckBox(form, control, true)) return;
  if (ISkinHost* host = GetHost()) host->Forms().SetControlValue(form, control, "-1");
}

// Marks the batch file as completed. An exception becomes a message and a false result, so a
// failed write does not stop Start, which goes on either way.
bool TSorvikSkinCompare::WriteCompleted() {
  if (ParameterFileName.empty()) return false;
  try {
    WriteBatchCompleted(ParameterFileName);
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
    return false;
  }
  return true;
}

bool TSorvikSkinCompare::Start() {
  // A skin starts once; a second call returns false before it touches the toolbars of the first.
  if (Started) return false;
  // Set this early because UpdateLanguage skips the buttons until it is true, and the batch branch
  // below calls it.
  Started = true;
  ParameterFileName.clear();
  // Comes before the arguments are read, since the batch branch hides process buttons without
  // testing them for null.
  CreateToolbars();
  ISkinHost* host = GetHost();
  const std::vector<std::string>& arguments = SkinArguments();
  // "-i" names a batch parameter file and "-s" a tree file. With anything else, such as "-i"
  // without a file name, the last branch lets LoadTree run with an empty name.
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    for (int32_t step : {kCompareLoadTree, kCompareSaveTree, kCompareOpenReference, kCompareOpen})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    // The lines below dereference Parameters, so a file that could not be read ends the start
    // here.
    if (!ReadParameterFile(arguments[1])) return false;
    // The calling program waits for this before it goes on; the table in
    // memory keeps every entry for the run.
    WriteCompleted();
    if (!Parameters->Lookup("MULTILANGUAGEFILE").empty()) UpdateLanguage();
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty()) {
      ShowLastDetails(*Parameters);
      if (!LoadTree(tree)) return false;
      // From here on the batch values act on the document and the forms of the tree just loaded,
      // so none of this may move above LoadTree.
      ExtractBatchLanguageFile();
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      ApplyBatchParameters();
    }
  } else if (arguments.size() >= 2 && arguments[0] == "-s") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    if (!LoadTree(arguments[1])) return false;
  } else if (!LoadTree("")) {
    return false;
  }
  // Resumes a tree that already has progress: with current step 6, the automatic alignment, both
  // models are shown and step 7, the profile, is clicked. At step 0 nothing is clicked.
  if (GetCurrentStep() >= 1) {
    ShowReferenceModel(true);
    ShowInputModel(true);
    ClickStepButton(GetCurrentStep() + 1);
  }
  return true;
}

void TSorvikSkinCompare::ApplyBatchParameters() {
  ISkinHost* host = GetHost();
  // The entry ending in 2 is the reference, the plain one the input model. Only their presence is
  // tested here; OpenFileStep reads the path again and loads it without opening the form.
  if (!BatchPath("INPUTMODELPATH2").empty()) ClickStepButton(kCompareOpenReference);
  if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kCompareOpen);
  if (Report && host) host->Forms().SetControlValue(Report, "EditOutputDocumentPath", BatchPath("WORDDOCUMENTPATH"));
  const std::string definitions = BatchPath("MEASURE_DEF_FILENAME");
  std::error_code error;
  // The overload with an error code returns false for a path that cannot be examined, where the
  // other one would throw outside the try block.
  if (definitions.empty() || !std::filesystem::is_regular_file(definitions, error)) return;
  try {
    TniLookup table;
    table.Strict = false;
    table.LoadFromFile(definitions);
    // Only an exact "Y" shows the button; "y" or "Yes" hides it.
    const bool shown = table.Lookup("TAMSEL_AUTOALIGN_SAVEMODELBUTTON") == "Y";
    // The transform form's "Save model" of its compact automatic panel.
    if (RegisterTransform && host)
      host->Forms().SetControlVisible(RegisterTransform, "BtnSorvikSkinCompareSave", shown);
  } catch (const std::exception&) {
    // The definitions only choose a button; an unreadable file leaves the
    // form as it is.
  }
}

// Loads a model file in one of two ways: with a batch path it sets the name and rebuilds at once,
// without one it opens the form for the user. The callback loaded does the follow-up work in both,
// either when the form closes or directly after the rebuild.
void TSorvikSkinCompare::OpenFileStep(TObject* fileForm, const std::function<void()>& loaded,
                                      const std::string& batchName) {
  // Switched off at both ends, so nothing in between can leave automatic rebuilding on; the
  // earlier value is not restored.
  GlobalMordanaProperty().AutoRebuild = false;
  TFeatureTreeItem* item = ItemOfFeature(fileForm);
  if (Document() && item) {
    DeselectAllItems();
    item->SetSelected(/*value=*/true);
    // Must be set before the form opens. ReferenceLoaded and ModelLoaded remove it again when they
    // run.
    if (LastSkinServices().SetFormClosed) LastSkinServices().SetFormClosed(fileForm, loaded);
    if (ISkinHost* host = GetHost()) {
      TFileDialogPreset preset;
      preset.DefaultExt = "*.wrl";
      preset.FileName = "*.wrl";
      preset.Filter = "VRML file (*.wrl)|*.wrl";
      host->PresetFileDialog("OpenDialogModel", preset);
    }
    // The reference comes from its own entry of the batch file, the model
    // from the frame's usual one.
    const std::string input = BatchPath(batchName);
    if (input.empty()) {
      OpenStepForm(fileForm);
    } else {
      // A form without the file interface keeps its name and is still rebuilt.
      if (auto* file = dynamic_cast<IFileSourceForm*>(fileForm)) file->SetFileName(input);
      // The follow-up rebuilds other features from this one, so it is skipped when the rebuild
      // returns false.
      if (RebuildStepFeature(fileForm) && loaded) loaded();
    }
  }
  GlobalMordanaProperty().AutoRebuild = false;
}

// Runs the step that belongs to the button. GoToStep is the gate: from manual alignment on, a form
// opens only when it returns true, while the two file steps continue whatever it answers. It also
// fills advanced, which only the profile step reads.
void TSorvikSkinCompare::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  ISkinHost* host = GetHost();
  if (host && host->MainGauge()) host->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    case kCompareSaveTree:
      SaveTreeWithDialog();
      break;
    case kCompareOpenReference:
      // Shown before the file is opened, so the toggle and the tree item already stand for a
      // visible model when the new one arrives.
      ShowReferenceModel(true);
      GoToStep(step, advanced);
      OpenFileStep(
          ModelFile1, [this] { ReferenceLoaded(); }, "INPUTMODELPATH2");
      break;
    case kCompareOpen:
      ShowInputModel(true);
      GoToStep(step, advanced);
      OpenFileStep(
          ModelFile2, [this] { ModelLoaded(); }, "INPUTMODELPATH");
      break;
    case kCompareManual:
      if (GoToStep(step, advanced) && Transform3) {
        ShowInputModel(true);
        OpenStepForm(Transform3);
      }
      break;
    case kCompareSelection:
      if (GoToStep(step, advanced) && Selection1) {
        ShowInputModel(true);
        OpenStepForm(Selection1);
      }
      break;
    case kCompareRegister:
      if (GoToStep(step, advanced) && RegisterTransform) {
        ShowReferenceModel(true);
        ShowInputModel(true);
        OpenStepForm(RegisterTransform);
      }
      break;
    case kCompareProfile:
      if (GoToStep(step, advanced)) {
        // Selection2 has no button of its own, so entering the profile step is what rebuilds it.
        RebuildStepFeature(Selection2);
        // Going back to the step keeps the profile the user made.
        if (advanced && Slice2D && LastSkinServices().DefaultProfileWhenEmpty)
          LastSkinServices().DefaultProfileWhenEmpty(Slice2D);
        ShowReferenceModel(true);
        ShowInputModel(true);
        if (Slice2D) OpenStepForm(Slice2D);
      }
      break;
    case kCompareDifferenceMap:
      if (GoToStep(step, advanced) && DifferenceMap1) {
        // The one step that hides the reference, leaving the input model alone in view. The report
        // step does not bring it back.
        ShowReferenceModel(false);
        ShowInputModel(true);
        OpenStepForm(DifferenceMap1);
      }
      break;
    case kCompareReport:
      if (GoToStep(step, advanced) && Report) OpenStepForm(Report);
      break;
    case kCompareExit:
      // The conditions are tested from left to right: no question is asked when GoToStep refuses
      // or there is no host, and any answer but OK keeps the program running.
      if (GoToStep(step, advanced) && host &&
          host->MessageAtMainWindow(GetText(kExitQuestion), TMsgDlgType::mtConfirmation, mbOK | mbCancel) == mrOk)
        host->Terminate();
      break;
    default:
      break;
  }
}

// Follow-up to a loaded reference model: colours it, rebuilds the features that depend on it and
// resets the view.
void TSorvikSkinCompare::ReferenceLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // Removes the callback OpenFileStep set, so that closing the form at another time does not run
  // this again.
  if (LastSkinServices().SetFormClosed && ModelFile1) LastSkinServices().SetFormClosed(ModelFile1, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  // Model1 may be unbound; the cast of a null pointer gives null, and the colour is then skipped.
  if (auto* node = dynamic_cast<IModelNodeForm*>(Model1); node && node->GetNodeModel())
    node->GetNodeModel()->Color = kCompareReferenceColour;
  // The numbers cross: the reference goes with Transform2 and the input model with Transform1, see
  // ModelLoaded. The order is scale, spline cut, transform.
  for (TObject* form : {Scale1, Splinecut1, Transform2})
    if (IFeatureInterface* feature = GetFeatureInterface(form)) feature->Rebuild();
  // Only the reference resets the view; loading the input model leaves the user's view as it is.
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
}

// The counterpart of ReferenceLoaded for the input model, without a colour and without a new view.
void TSorvikSkinCompare::ModelLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  if (LastSkinServices().SetFormClosed && ModelFile2) LastSkinServices().SetFormClosed(ModelFile2, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  // Transform1 belongs to this chain although the other two forms carry a 2.
  for (TObject* form : {Scale2, Splinecut2, Transform1})
    if (IFeatureInterface* feature = GetFeatureInterface(form)) feature->Rebuild();
}

void TSorvikSkinCompare::ShowReferenceModel(bool show) {
  // A model is shown or hidden by expanding or collapsing its file item. The toggle is then set to
  // match, and since SetDown does not run OnClick, a call from ViewButtonClick does not come back
  // here.
  if (TFeatureTreeItem* item = ItemOfFeature(ModelFile1)) item->SetExpanded(show);
  if (btnSorvikViewModel1) btnSorvikViewModel1->SetDown(show);
}

// Works as ShowReferenceModel does; each tolerates a missing item or button, so either can be
// called before the tree is bound.
void TSorvikSkinCompare::ShowInputModel(bool show) {
  if (TFeatureTreeItem* item = ItemOfFeature(ModelFile2)) item->SetExpanded(show);
  if (btnSorvikViewModel2) btnSorvikViewModel2->SetDown(show);
}

void TSorvikSkinCompare::ViewButtonClick(TSkinButton& button) {
  // The report buttons: a 3-D or 2-D capture of what is shown, or a text
  // the user writes at once.
  const std::pair<TSkinButton*, int32_t> reportButtons[] = {{btnReport2DCapture, kReportItem2DCapture},
                                                            {btnReport3DCapture, kReportItem3DCapture},
                                                            {btnReportText, kReportItemText}};
  // Tested before the toggles, as these buttons share this handler but switch nothing on or off.
  // The last argument is true for the text item only, which the user writes at once.
  for (const auto& [reportButton, type] : reportButtons)
    if (&button == reportButton) {
      if (Report && LastSkinServices().AddReportItem)
        LastSkinServices().AddReportItem(Report, type, type == kReportItemText);
      // Leaves before the redraw at the end, which is for the display toggles.
      return;
    }
  if (&button == btnSorvikViewModel1) {
    // TSkinButton::Click changes the pressed state before it runs OnClick, so GetDown is the new
    // state: releasing the toggle arrives as false and hides the model.
    ShowReferenceModel(button.GetDown());
  } else if (&button == btnSorvikViewModel2) {
    ShowInputModel(button.GetDown());
  } else if (&button == btnSorvikViewDetails && LastDetailsForm) {
    LastDetailsForm->SetVisible(button.GetDown());
  }
  if (TAssyForm* document = Document()) document->Redraw();
}

void TSorvikSkinCompare::UpdateLanguage() {
  TSkin::UpdateLanguage();
  // Before Start the buttons are not made, so only the base's texts change. Started is set shortly
  // before CreateToolbars, hence the null tests below as well.
  if (!Started) return;
  for (const TCompareStepButton& b : kCompareStepButtons)
    if (b.Translated && ProcessButtons[static_cast<size_t>(b.Step)])
      ProcessButtons[static_cast<size_t>(b.Step)]->SetHint(GetText(b.Hint));
  const std::pair<TSkinButton*, const char*> others[] = {{btnReport2DCapture, "Add 2D screen capture to report"},
                                                         {btnReport3DCapture, "Add 3D screen capture to report"},
                                                         {btnReportText, "Add text to report"},
                                                         {btnSorvikViewModel1, "Show/hide reference model"},
                                                         {btnSorvikViewModel2, "Show/hide input model"}};
  for (const auto& [button, hint] : others)
    if (button) button->SetHint(GetText(hint));
  // The details toggle is missing from the table above because the frame's helper translates it.
  TranslateViewToggles(nullptr, btnSorvikViewDetails);
}

void TSorvikSkinCompare::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  const auto add = [&](const char* text) {
    // The key is the prefix, an underscore and the English text, which also serves as the default:
    // "Report" gets a key ending in "_Report" and the text "Report".
    document->RegisterText(std::string(kKeyPrefix) + "_" + text, text, filter);
  };
  // Some texts stand in several tables, "Report" in all three; each repeat registers the same key
  // with the same text.
  for (const char* text : kCompareButtonKeys) add(text);
  for (const char* text : kCompareProgressKeys) add(text);
  for (const char* text : kCompareCaptionKeys) add(text);
  // The exit question and "View" are used singly, in ProcessButtonClick and CreateToolbars, so
  // they are in none of the tables.
  add(kExitQuestion);
  add("View");
  RegisterCommonLastKeys(filter);
}
