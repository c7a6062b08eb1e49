// The skin of the last measurement edition.

#include "skins/SorvikSkinMeasurementUnit.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

// Takes one last through opening, automatic measuring, manual measuring and saving, using forms
// found by their text in a hidden feature tree. Start loads the tree; in a batch run
// ApplyBatchParameters then puts output path, size and measurement definitions into the forms
// before it opens the model, since the rebuilds use those values. Results reads the measured
// values through a service hook. When the user answers Yes at the save, SaveYes checks the save,
// stores the tree, writes the results to the batch file and ends the program, stopping at the
// first of these that fails.
WB_REGISTER_CLASS(TSorvikSkinMeasurement);

// The position decides which measurement a name gets: entry 0 is measure 1 and entry 10 is measure
// 11. The strings are written as names to the batch file exactly as spelled, so a changed spelling
// changes what a reader of that file has to look for.
const std::array<const char*, 11> TSorvikSkinMeasurement::kResultNames = {
    "JointGirth",        "LowerInstepGirth", "LastBottomLength", "EntranceVolume", "JointVoume", "BottomWidth",
    "BottomShankLength", "AnatomyHeel",      "AnatomyBall",      "ToeHeight",      "InstepGirth"};

namespace {

// The numbers index ProcessButtons and also choose each button's picture. They do not give the
// toolbar order, which comes from the table below.
enum : int32_t {
  kMeasurementLoadTree = 0,
  kMeasurementSaveTree = 1,
  kMeasurementOpen = 2,
  kMeasurementMeasure = 3,
  kMeasurementManual = 4,
  kMeasurementSave = 5,
};

struct TMeasurementStepButton {
  int32_t Step;
  const char* Name;
  const char* Hint;
  bool Translated;
};
// In the order they are made: the workflow, a separator, then load and save.
constexpr TMeasurementStepButton kMeasurementStepButtons[] = {
    {kMeasurementOpen, "btnSorvikOpen", "Open model", false},
    {kMeasurementMeasure, "btnSorvikLastMeasure", "Measure", true},
    {kMeasurementManual, "btnSorvikManualMeasure", "Manual measure", true},
    {kMeasurementSave, "btnSorvikSave", "Save model", true},
    {kMeasurementLoadTree, "btnSorvikLoadTree", "Load tree", false},
    {kMeasurementSaveTree, "btnSorvikSaveTree", "Save tree", false},
};

// These are the texts this skin passes to GetText, plus "preparing". Hints marked as not
// translated, such as "Open model", are left out; a new translated text has to be added.
constexpr const char* kMeasurementKeys[] = {
    "Measure",   "Manual measure", "Save model", "Show/hide splines", "View Last Details", "Reading model file",
    "Measuring", "Saving model",   "preparing",  "Measurement",       "Manual measurement"};

TLastSkinOptions MeasurementSkinOptions() {
  TLastSkinOptions o;
  o.KeyPrefix = "LastMeasurement";
  o.TreeAlwaysHidden = true;
  // Every rebuild would reach the save at the end of the tree and write (or
  // ask to overwrite) the output before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  o.EnableViewButtonsAtLoad = true;
  o.PresentationKinds = {afPMeasure};
  o.AcceptedKinds = {afSFile,          afOReduce,        afOTriangulate,      afODecimate,     afOSelection,
                     afODelete,        afOSmooth,        afOAppend,           afOScale,        afOSplineClose,
                     afOSaveModel,     afOCleanup,       afOTransform,        afOPlaneCut,     afORemoveCracks,
                     afOSplineExtract, afOLastSplineCut, afOLastSplineAdjust, afOLastPlaneCut, afOLastMeasure};
  // Each kind here is also in AcceptedKinds except afPMeasure, which is listed as a presentation
  // kind.
  o.CancelledKinds = {afPMeasure,      afSFile,      afOTransform,     afODelete,
                      afOAppend,       afOScale,     afOSaveModel,     afOLastSplineAdjust,
                      afOLastPlaneCut, afOSelection, afOLastSplineCut, afOLastMeasure};
  return o;
}

}  // namespace

TSorvikSkinMeasurement::TSorvikSkinMeasurement() : TLastSkinFrame(MeasurementSkinOptions()) {
  // One limit for each step: at steps 0 and 1 the buttons go up to 2, the opening of the model.
  // From step 2 on they go up to 5, so measuring, manual measuring and saving can be done in any
  // order.
  InitSteps({2, 2, 5, 5, 5, 5});
  // Null entries stand in until CreateToolbars replaces the whole list, so code that looks at the
  // view buttons earlier must expect null.
  ViewButtons.assign(kViewButtonCount, nullptr);
  ButtonImageFolder = "Images/Sorvik/Measurement";
}

TSorvikSkinMeasurement::~TSorvikSkinMeasurement() = default;

void TSorvikSkinMeasurement::CreateToolbars() {
  TLastSkinFrame::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TMeasurementStepButton& b : kMeasurementStepButtons) {
    // Load tree is the first of the two tree buttons in the table, so the separator lands between
    // them and the workflow.
    if (b.Step == kMeasurementLoadTree) process.AddSeparator(40);
    TSkinButton& button =
        AddToolbarButton(process, b.Name, 0, b.Step, b.Translated ? GetText(b.Hint) : b.Hint, /*processButton=*/true);
    // Stored by step and not by position: the open button is made first but goes to index 2.
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  ProcessButtons[kMeasurementLoadTree]->SetEnabled(/*enabled=*/true);
  // The button still fills its place in ProcessButtons but is not offered: Start loads the tree,
  // and ProcessButtonClick has no case for this step.
  ProcessButtons[kMeasurementLoadTree]->SetVisible(/*visible=*/false);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewSplines = &AddToolbarButton(view, "btnSorvikViewSplines", 6, 6, GetText("Show/hide splines"), false);
  btnSorvikViewSplines->SetDown(GlobalBaseProperty().ShowSplines);
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 7, 7, GetText("View Last Details"), false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  ViewButtons = {btnSorvikViewSplines, btnSorvikViewDetails};
  FloatViewToolbar();
}

std::string TSorvikSkinMeasurement::StepCaption(TObject* form) const {
  // The null test must come first. An unbound form is a null pointer as well, so a null argument
  // would otherwise match the first one missing from the tree.
  if (!form) return std::string();
  if (form == InputModel) return GetText("Reading model file");
  if (form == LastMeasure1) return GetText("Measuring");
  if (form == SaveModel) return GetText("Saving model");
  if (form == Measure) return GetText("Manual measure");
  return std::string();
}

// An item missing from the tree leaves its pointer null, which the steps and ApplyBatchParameters
// test before using a form.
void TSorvikSkinMeasurement::BindTreeItems() {
  BindItemsByText({{"Input model", &InputModel},
                   {"Model 1", &Model1},
                   {"Measure", &Measure},
                   {"Scale 1", &Scale1},
                   {"Last Spline Cut 1", &LastSplineCut1},
                   {"Last Measure 1", &LastMeasure1},
                   {"Save Model", &SaveModel}});
  // The bound forms' captions; the input's is not translated.
  if (!LastSkinServices().SetFormCaption) return;
  const std::pair<TObject*, std::string> captions[] = {{InputModel, "Open input model"},
                                                       {Measure, GetText("Manual measurement")},
                                                       {LastMeasure1, GetText("Measurement")},
                                                       {SaveModel, GetText("Save model")}};
  for (const auto& [form, text] : captions)
    if (form) LastSkinServices().SetFormCaption(form, text);
}

bool TSorvikSkinMeasurement::Start() {
  if (Started) return false;
  Started = true;
  ParameterFileName.clear();
  CreateToolbars();
  ISkinHost* host = GetHost();
  const std::vector<std::string>& arguments = SkinArguments();
  // Three ways to start: "-i" with a batch file, "-s" with a tree file, or neither, where LoadTree
  // gets an empty name. An option without a second argument falls through to the last.
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    for (int32_t step : {kMeasurementLoadTree, kMeasurementSaveTree, kMeasurementOpen})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    // The hints were made by CreateToolbars before the batch file was read, so they are fetched
    // again when it names a language file.
    if (!Parameters->Lookup("MULTILANGUAGEFILE").empty()) UpdateLanguage();
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty()) {
      ShowLastDetails(*Parameters);
      if (!LoadTree(tree)) return false;
      ExtractBatchLanguageFile();
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      // Needs the loaded tree, because the values go straight into the bound forms.
      ApplyBatchParameters();
    }
  } else if (arguments.size() >= 2 && arguments[0] == "-s") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    if (!LoadTree(arguments[1])) return false;
  } else if (!LoadTree("")) {
    return false;
  }
  // Without a tree no step has forms to work on; the user waits at the
  // load step rather than being asked to save a tree that is not there.
  if (GetCurrentStep() >= 1) ClickStepButton(GetCurrentStep() + 1);
  return true;
}

void TSorvikSkinMeasurement::ApplyBatchParameters() {
  const std::string output = BatchPath("OUTPUTMODELPATH");
  ISkinHost* host = GetHost();
  if (!output.empty() && SaveModel && host) {
    host->Forms().SetControlValue(SaveModel, "EditFileName", output);
    // The calling program names the file to write; Yes is the answer to
    // the overwrite question too.
    host->Forms().SetControlValue(SaveModel, "ChBoxOverWrite", "-1");
    // Inside the test for an output path: the Yes and No endings are attached only when the batch
    // file names a file to save to.
    if (LastSkinServices().SetSaveBeforeClose)
      LastSkinServices().SetSaveBeforeClose(
          SaveModel, [this] { SaveYes(); }, [this] { SaveNo(); });
  }
  const std::string size = Parameters->Lookup("SHOESIZE");
  if (!size.empty() && LastMeasure1 && host) {
    // Checked before the text reaches the form. The exception is not caught here or in Start, so a
    // size that is not a number ends the start before any model is opened.
    if (!ParseFloat(size)) throw Exception("'" + size + "' is not a valid floating point value");
    host->Forms().SetControlValue(LastMeasure1, "editSize", size);
    // The size is fixed by the batch file, so its field and label are hidden from the user.
    // Without SHOESIZE both stay visible and the size can be typed in.
    host->Forms().SetControlVisible(LastMeasure1, "editSize", false);
    host->Forms().SetControlVisible(LastMeasure1, "Label1", false);
  }
  const std::string definitionsFile = BatchPath("MEASURE_DEF_FILENAME");
  if (!definitionsFile.empty() && LastMeasure1 && LastSkinServices().ApplyMeasurementDefinitions) {
    auto definitions = std::make_unique<TniLastMeasurementDefinitions>();
    // A definitions file that cannot be read is reported, and the run goes on with the definitions
    // the measure form already has. The apply call is not reached in that case.
    try {
      definitions->LoadFromFile(definitionsFile);
      LastSkinServices().ApplyMeasurementDefinitions(LastMeasure1, *definitions);
    } catch (const std::exception& e) {
      ShowSkinMessage(e.what());
    }
  }
  // Opened once the forms hold the run's settings, so that the rebuilds
  // that follow the model's reading already use them.
  if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kMeasurementOpen);
}

void TSorvikSkinMeasurement::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    case kMeasurementSaveTree:
      SaveTreeWithDialog();
      break;
    case kMeasurementOpen:
      // The model is opened whatever the move answered.
      GoToStep(step, advanced);
      OpenModelStep();
      break;
    case kMeasurementMeasure:
      if (GoToStep(step, advanced) && LastMeasure1) {
        OpenStepForm(LastMeasure1);
        // Pressed after the form is open, so the step shows measured values without the user
        // having to press Apply. Clicking the step again measures again.
        if (LastSkinServices().PressApply) LastSkinServices().PressApply(LastMeasure1);
      }
      break;
    case kMeasurementManual:
      if (GoToStep(step, advanced) && Measure) OpenStepForm(Measure);
      break;
    case kMeasurementSave:
      if (GoToStep(step, advanced) && SaveModel) OpenStepForm(SaveModel);
      break;
    default:
      break;
  }
}

void TSorvikSkinMeasurement::OpenModelStep() {
  // The callback covers the case where the user closes the input form; the two rebuilds below run
  // only when OpenInputModel answers true. Both routes redo the scaling before the spline cut.
  if (!OpenInputModel(InputModel, [this] { InputModelLoaded(); })) return;
  RebuildStepFeature(Scale1);
  RebuildStepFeature(LastSplineCut1);
}

void TSorvikSkinMeasurement::InputModelLoaded() {
  // Detached as soon as it runs, so a later closing of the input form does not reset the tree
  // display and the view.
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  if (TFeatureTreeItem* item = ItemOfFeature(InputModel)) item->SetExpanded(/*value=*/true);
  if (TFeatureTreeItem* model = ItemOfFeature(Model1)) model->SetExpanded(/*value=*/false);
  document->Redraw();
  RebuildStepFeature(Scale1);
  RebuildStepFeature(LastSplineCut1);
  // The view is set last, once scaling and cut have been redone for the new model.
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
}

void TSorvikSkinMeasurement::ViewButtonClick(TSkinButton& button) {
  ClickViewToggle(button, btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinMeasurement::UpdateLanguage() {
  // Names TSkin directly, so an override in a class between TSkin and this one is not run; the
  // hints of this skin are set below instead.
  TSkin::UpdateLanguage();
  if (!Started) return;
  for (const TMeasurementStepButton& b : kMeasurementStepButtons)
    if (b.Translated && ProcessButtons[static_cast<size_t>(b.Step)])
      ProcessButtons[static_cast<size_t>(b.Step)]->SetHint(GetText(b.Hint));
  TranslateViewToggles(btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinMeasurement::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  for (const char* text : kMeasurementKeys)
    document->RegisterText(std::string("LastMeasurement_") + text, text, filter);
  RegisterCommonLastKeys(filter);
}

std::vector<std::pair<std::string, double>> TSorvikSkinMeasurement::Results() const {
  std::vector<std::pair<std::string, double>> results;
  for (size_t i = 0; i < kResultNames.size(); ++i) {
    // Measure numbers start at 1, so index 3, "EntranceVolume", asks for measure 4. When the
    // measure form or the hook is missing every entry is -1, and the list still has all its names.
    const float value = LastMeasure1 && LastSkinServices().MeasureValue
                            ? LastSkinServices().MeasureValue(LastMeasure1, static_cast<int32_t>(i) + 1)
                            : -1.0f;
    results.emplace_back(kResultNames[i], static_cast<double>(value));
  }
  return results;
}

bool TSorvikSkinMeasurement::WriteResults() {
  if (ParameterFileName.empty()) return false;
  // Clears every parameter read from the batch file, including the paths. Whatever still needs
  // one, such as TREEPATH in SaveYes, has to look it up before this runs.
  Parameters->Clear();
  Parameters->SetValue("COMPLETED", "YES");
  const auto results = Results();
  for (const auto& [name, value] : results) Parameters->SetValue(name, FormatGeneral(value));
  try {
    WriteBatchResults(ParameterFileName, results);
  } catch (const std::exception& e) {
    ShowSkinMessage(e.what());
    // False makes SaveYes return without ending the program, so the user sees the message and the
    // session stays open.
    return false;
  }
  return true;
}

void TSorvikSkinMeasurement::SaveYes() {
  // The save form runs this after its OK whatever the save did; a failed
  // save keeps the run open with the form's error, and the batch file as it
  // was, so that the user can correct it and save again.
  IFeatureInterface* save = GetFeatureInterface(SaveModel);
  if (save && !save->GetRebuildSucceeded()) return;
  // The tree is stored before the results are written, and the path is read while the parameters
  // are still there. A tree that cannot be saved stops the run before the batch file is changed.
  const std::string tree = BatchPath("TREEPATH");
  if (!tree.empty() && !SaveTree(tree)) return;
  if (!WriteResults()) return;
  if (GetHost()) GetHost()->Terminate();
}

// Ends the program without writing results, so the batch file stays as the calling program left
// it.
void TSorvikSkinMeasurement::SaveNo() {
  if (GetHost()) GetHost()->Terminate();
}
