// The skin of the last combine edition.

#include "skins/SorvikSkinLastCombineUnit.h"

#include <exception>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/StringUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

// Runs a seven-step workflow on the forms of a loaded feature tree: open two lasts, pick curves
// for registration, combine, save. Start builds the toolbars, loads the tree and, in a batch run,
// replays the open steps as button clicks, so user and batch share ProcessButtonClick. That method
// moves the step with GoToStep and then opens or rebuilds forms that BindTreeItems found by item
// text; a missing item leaves its pointer null. The step number links the button array, the step
// limits and the choice of visible models. AutoRebuild is kept off, so the loaded callbacks
// rebuild the dependent features themselves.
WB_REGISTER_CLASS(TSorvikSkinLastCombine);

namespace {

// The values are used as indexes into ProcessButtons and as positions in the InitSteps list, and
// Start adds one to the current step to find the next. Renumbering a step means changing the
// button table and that list with it.
enum : int32_t {
  kLastCombineLoadTree = 0,
  kLastCombineSaveTree = 1,
  kLastCombineOpen1 = 2,
  kLastCombineOpen2 = 3,
  kLastCombineSelection = 4,
  kLastCombineCombine = 5,
  kLastCombineSave = 6,
};

// Hint is a lookup key for GetText when Translated is set and the finished text otherwise. Suffix
// is added after the lookup, so both open buttons share one translated text.
struct TLastCombineStepButton {
  int32_t Step;
  const char* Name;
  // The picture is independent of the step: the selection is step 4 with picture 5, while the
  // combine is step 5 with picture 4.
  int32_t Picture;
  const char* Hint;
  // " 1" or " 2" after the translation; the tree buttons are not
  // translated.
  const char* Suffix;
  bool Translated;
};
// Row order is toolbar order, and the separator is added right after the save tree row.
// TranslateButtons reads the same rows again, so a hint changed here changes in both places.
constexpr TLastCombineStepButton kLastCombineStepButtons[] = {
    {kLastCombineLoadTree, "btnSorvikLoadTree", 0, "Load tree", "", false},
    {kLastCombineSaveTree, "btnSorvikSaveTree", 1, "Save tree", "", false},
    {kLastCombineOpen1, "btnSorvikOpen1", 2, "Open last model", " 1", true},
    {kLastCombineOpen2, "btnSorvikOpen2", 3, "Open last model", " 2", true},
    {kLastCombineSelection, "btnSorvikSelection", 5, "Select area to use for registration", "", true},
    {kLastCombineCombine, "btnSorvikLastCombine", 4, "Combine lasts", "", true},
    {kLastCombineSave, "btnSorvikSave", 11, "Save", "", true},
};

constexpr TColor kLastCombineLast1Colour = 0x60A000;
constexpr TColor kLastCombineLast2Colour = 0xC08000;

// Evaluated while the base class is still being constructed, so it is a free function that touches
// no member of the skin.
TLastSkinOptions LastCombineSkinOptions() {
  TLastSkinOptions o;
  o.KeyPrefix = TSorvikSkinLastCombine::kKeyPrefix;
  o.SizeKey = kBatchShoeSizeName;
  // The save at the end of the tree must not run before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  o.EnableViewButtonsAtLoad = true;
  o.PresentationKinds = {afPMeasure};
  o.AcceptedKinds = {afSFile,          afOReduce,           afOTriangulate,  afODecimate,     afOSelection,
                     afODelete,        afOSmooth,           afOAppend,       afOScale,        afOSplineClose,
                     afOSaveModel,     afOGenerateReport,   afOLastCombine,  afOSplineSelect, afOCleanup,
                     afOTransform,     afOPlaneCut,         afODiffMap,      afORemoveCracks, afOSplineExtract,
                     afOLastSplineCut, afOLastSplineAdjust, afOLastPlaneCut, afOLastMeasure};
  // afPMeasure is the one kind here that AcceptedKinds lacks; it stands in PresentationKinds
  // instead. A new kind of form in the template has to be weighed for each list separately.
  o.CancelledKinds = {afPMeasure,          afSFile,         afOSelection,   afOLastSplineCut,
                      afOLastMeasure,      afOTransform,    afODiffMap,     afODelete,
                      afOAppend,           afOScale,        afOSaveModel,   afOGenerateReport,
                      afOLastSplineAdjust, afOLastPlaneCut, afOLastCombine, afOSplineSelect};
  return o;
}

}  // namespace

TSorvikSkinLastCombine::TSorvikSkinLastCombine() : TBrenmarkSkin(LastCombineSkinOptions()) {
  // CreateToolbars stores the step buttons by index, so the array needs an entry for every step
  // before that runs.
  SizeButtonArrays();
  // Which buttons each step enables: the second last once the first is
  // open, the selection and combine with both, the save with the combine.
  InitSteps({2, 2, 3, 5, 5, 6, 6});
  ButtonImageFolder = "Images/Sorvik/LastCombine";
}

TSorvikSkinLastCombine::~TSorvikSkinLastCombine() = default;

// ---- Toolbars

void TSorvikSkinLastCombine::CreateToolbars() {
  // Both toolbars are dereferenced without a test below, so they must exist once the base call
  // returns.
  TBrenmarkSkin::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TLastCombineStepButton& b : kLastCombineStepButtons) {
    // The "Open last model" row with suffix " 1" becomes the translated text followed by " 1",
    // while "Load tree" goes through unchanged.
    const std::string hint = (b.Translated ? GetText(b.Hint) : std::string(b.Hint)) + b.Suffix;
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Picture, hint, /*processButton=*/true);
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
    // The entry is kept because a batch run hides the two tree buttons, and Start then hides the
    // separator along with them.
    if (b.Step == kLastCombineSaveTree) FSeparator = process.AddSeparator(40);
  }
  ProcessButtons[kLastCombineLoadTree]->SetEnabled(/*enabled=*/true);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewModel1 =
      &AddToolbarButton(view, "btnSorvikViewModel1", 8, 8, GetText("Show/hide last model") + " 1", false);
  btnSorvikViewModel2 =
      &AddToolbarButton(view, "btnSorvikViewModel2", 9, 9, GetText("Show/hide last model") + " 2", false);
  btnSorvikViewCombined =
      &AddToolbarButton(view, "btnSorvikViewModel2", 10, 10, GetText("Show/hide combined model"), false);
  btnSorvikViewSplines = &AddToolbarButton(view, "btnSorvikViewSplines", 13, 13, GetText("Show/hide splines"), false);
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 12, 12, "View Last Details", false);
  // A starting state only: once a tree is bound, BindTreeItems sets these toggles again and leaves
  // the combined one up.
  for (TSkinButton* b : {btnSorvikViewModel1, btnSorvikViewModel2, btnSorvikViewCombined}) b->SetDown(/*down=*/true);
  // This toggle follows a global setting, not a tree item, so it starts from whatever that setting
  // holds.
  btnSorvikViewSplines->SetDown(GlobalBaseProperty().ShowSplines);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  btnSorvikViewDetails->SetDown(/*down=*/false);
  // Hidden although enabled. A click on it has an effect only when LastDetailsForm exists.
  btnSorvikViewDetails->SetVisible(/*visible=*/false);
  ViewButtons = {btnSorvikViewModel1, btnSorvikViewModel2, btnSorvikViewCombined, btnSorvikViewSplines,
                 btnSorvikViewDetails};
  FloatViewToolbar();
}

// ---- Bound items

void TSorvikSkinLastCombine::BindTreeItems() {
  // The strings are the item texts of the template tree and are not translated. Renaming an item
  // in the template leaves its pointer null, and the steps that use it then skip that form.
  BindItemsByText({{"InputModel1", &InputModel1},
                   {"InputModel2", &InputModel2},
                   {"Model 1", &Model1},
                   {"Model 4", &Model4},
                   {"Model 15", &Model15},
                   {"Scale 1", &Scale1},
                   {"Scale 2", &Scale2},
                   {"CutSplines1", &CutSplines1},
                   {"CutSplines2", &CutSplines2},
                   {"CopyModel1", &CopyModel1},
                   {"CopyModel2", &CopyModel2},
                   {"CopyModel1B", &CopyModel1B},
                   {"ExtractSpline1", &ExtractSpline1},
                   {"ExtractSpline2", &ExtractSpline2},
                   {"ToPolyline", &ToPolyline},
                   {"SplineSelect", &SplineSelect},
                   {"Registration", &Registration},
                   {"CopyRegistration", &CopyRegistration},
                   {"Combine", &Combine},
                   {"Save", &Save}});
  // The service hooks may be unset, so each is tested before it is called. The captions can be
  // made only here, since they need the pointers bound above.
  if (LastSkinServices().SetFormCaption) {
    const std::pair<TObject*, std::string> captions[] = {{InputModel1, GetText("Open last model") + " 1"},
                                                         {InputModel2, GetText("Open last model") + " 2"},
                                                         {SplineSelect, GetText("Select area to use for registration")},
                                                         {Combine, GetText("Combine lasts")},
                                                         {Save, GetText("Save last model")}};
    for (const auto& [form, text] : captions)
      if (form) LastSkinServices().SetFormCaption(form, text);
  }
  // These calls look up tree items through the bound pointers, so they must follow the binding.
  // The result is both lasts shown and the combined one hidden, with the toggles to match.
  ShowLast1(true);
  ShowLast2(true);
  ShowCombined(false);
}

void TSorvikSkinLastCombine::GetStepCaption(TObject* form, std::string& text) const {
  text.clear();
  // Leaving on a null form also keeps the loop below from matching an unbound pointer, which is
  // null too. A form that is not in the list gets an empty text.
  if (!form) return;
  const std::pair<TObject*, std::string> captions[] = {{InputModel1, GetText("Reading last model") + " 1"},
                                                       {InputModel2, GetText("Reading last model") + " 2"},
                                                       {Scale1, GetText("Scaling")},
                                                       {Scale2, GetText("Scaling")},
                                                       {Combine, GetText("Combine lasts")},
                                                       {Save, GetText("Saving last model")},
                                                       {SplineSelect, GetText("Curve selection")},
                                                       {Registration, GetText("Registration")}};
  for (const auto& [bound, caption] : captions)
    if (bound == form) {
      text = caption;
      return;
    }
}

void TSorvikSkinLastCombine::GetPlainStepCaption(TObject* form, std::string& text) const { GetStepCaption(form, text); }

// ---- Start

bool TSorvikSkinLastCombine::Start() {
  ISkinHost* host = GetHost();
  // A second call changes nothing and answers false. The flag also tells TranslateButtons that
  // there are buttons to work on.
  if (Started) return false;
  Started = true;
  ParameterFileName.clear();
  CreateToolbars();
  GlobalMordanaProperty().AutoRebuild = false;
  const std::vector<std::string>& arguments = SkinArguments();
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    // The batch file names the tree and the models, so the user gets no buttons for them. Hiding
    // does not take the steps away: the two open buttons are still clicked from code further down.
    for (int32_t step : {kLastCombineLoadTree, kLastCombineSaveTree, kLastCombineOpen1, kLastCombineOpen2})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    GetProcessToolbar()->SetSeparatorVisible(FSeparator, /*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    // The toolbars were made before the batch file was read, so their hints are looked up again
    // now that the file has named a language file.
    if (!Parameters->Lookup("MULTILANGUAGEFILE").empty()) TranslateButtons();
    const std::string tree = BatchPath("TREEPATH");
    // Without a tree there are no forms to fill, so the run stops here with the toolbars up and no
    // step started.
    if (tree.empty()) return true;
    ShowLastDetails(*Parameters);
    if (!LoadTree(tree)) return false;
    ExtractBatchLanguageFile();
    const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
    if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
    // Last 1 goes first because the step list enables the second open step only from the first one
    // on. Each click finds its path again in OpenLast and reads the file without showing a dialog.
    if (!BatchPath("INPUTMODELPATH2").empty()) ClickStepButton(kLastCombineOpen1);
    if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kLastCombineOpen2);
    // Both callbacks capture this, so the skin has to outlive the save form's use of them. They
    // are attached only in a batch run; an ordinary session just saves.
    if (Save && LastSkinServices().SetSaveBeforeClose)
      LastSkinServices().SetSaveBeforeClose(
          Save, [this] { FinishJob(); }, [this] { CloseMainWindow(); });
    const std::string output = BatchPath("OUTPUTMODELPATH");
    if (!output.empty() && Save && host) host->Forms().SetControlValue(Save, "EditFileName", output);
  } else if (!LoadTree("")) {
    return false;
  }
  // Goes on from wherever the steps above ended. With both lasts read the current step is 3 and
  // the selection, 4, opens; with only last 1 read it is 2, and step 3 asks the user for the
  // second last.
  const int32_t next = GetCurrentStep() + 1;
  if (next < kProcessButtonCount) ClickStepButton(next);
  return true;
}

// ---- Steps

void TSorvikSkinLastCombine::RebuildForm(TObject* form) {
  if (IFeatureInterface* feature = GetFeatureInterface(form)) feature->Rebuild();
}

// Shared by both open steps; source is the file form to fill and batchName the parameter holding
// its path. The answer of GoToStep is not used, so the model is opened even when the step does not
// move.
void TSorvikSkinLastCombine::OpenLast(int32_t step, TObject* source, const std::string& batchName) {
  bool advanced = false;
  GoToStep(step, advanced);
  // Set again after the step move and once more at the end, because it is a global switch that the
  // calls in between could have turned on. With it on, reading a model could run on to the save.
  GlobalMordanaProperty().AutoRebuild = false;
  TFeatureTreeItem* item = ItemOfFeature(source);
  if (!Document() || !item) return;
  DeselectAllItems();
  item->SetSelected(/*value=*/true);
  // The step picks the callback: kLastCombineOpen1 gets Last1Loaded and any other value
  // Last2Loaded.
  std::function<void()> loaded = step == kLastCombineOpen1 ? std::function<void()>([this] { Last1Loaded(); })
                                                           : std::function<void()>([this] { Last2Loaded(); });
  // Attached before the form opens, so that closing it finds the callback. The callback detaches
  // itself when it runs, which makes it good for one opening.
  if (LastSkinServices().SetFormClosed) LastSkinServices().SetFormClosed(source, loaded);
  if (ISkinHost* host = GetHost()) {
    TFileDialogPreset preset;
    preset.DefaultExt = "*.wrl";
    preset.FileName = "*.wrl";
    preset.Filter = "VRML file (*.wrl)|*.wrl";
    host->PresetFileDialog("OpenDialogModel", preset);
  }
  const std::string input = BatchPath(batchName);
  // Without a batch path the user picks the file and the callback runs when the form closes. With
  // a path no form is opened, so the feature is rebuilt here and the callback called directly.
  if (input.empty()) {
    OpenStepForm(source);
  } else {
    if (auto* file = dynamic_cast<IFileSourceForm*>(source)) file->SetFileName(input);
    RebuildStepFeature(source);
    loaded();
  }
  GlobalMordanaProperty().AutoRebuild = false;
}

void TSorvikSkinLastCombine::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  // A negative step means the button is not one of the process buttons.
  if (step < 0) return;
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    case kLastCombineLoadTree:
      LoadTree("");
      break;
    case kLastCombineSaveTree:
      SaveTreeWithDialog();
      break;
    case kLastCombineOpen1:
      ShowLast1(true);
      OpenLast(step, InputModel1, "INPUTMODELPATH2");
      break;
    case kLastCombineOpen2:
      ShowLast2(true);
      OpenLast(step, InputModel2, "INPUTMODELPATH");
      break;
    case kLastCombineSelection:
      if (!GoToStep(step, advanced)) break;
      // Must follow GoToStep: ShowPair looks at the current step and shows the copies instead of
      // the opened models only when that is already the selection.
      ShowLast1(true);
      ShowLast2(false);
      ShowCombined(false);
      // The default placement only the first time: a second visit keeps
      // what the user chose.
      if (!FSelectionPrepared && SplineSelect && LastSkinServices().ChooseFormTemplate) {
        FSelectionPrepared = true;
        LastSkinServices().ChooseFormTemplate(SplineSelect, 1);
      }
      if (SplineSelect) OpenStepForm(SplineSelect);
      break;
    case kLastCombineCombine:
      if (!GoToStep(step, advanced)) break;
      // The copy of the body last first, then the registration's copy that
      // moves it: the other way round the copy would undo the move.
      if (advanced)
        for (TObject* form : {Registration, CopyModel1B, CopyRegistration})
          if (form) RebuildStepFeature(form);
      ShowLast1(false);
      ShowLast2(false);
      ShowCombined(true);
      // Works like the selection's flag: template 0 is chosen on the first visit only, and only
      // once the Combine form is bound.
      if (!FCombinePrepared && Combine && LastSkinServices().ChooseFormTemplate) {
        FCombinePrepared = true;
        LastSkinServices().ChooseFormTemplate(Combine, 0);
      }
      if (Combine) OpenStepForm(Combine);
      break;
    case kLastCombineSave:
      if (GoToStep(step, advanced) && Save) OpenStepForm(Save);
      break;
    default:
      break;
  }
}

namespace {

// A dynamic_cast of a null pointer gives null, so an unbound node ends as a null model and the
// callers skip the colouring.
TSysModel* LastCombineNodeModel(TObject* node) {
  auto* model = dynamic_cast<IModelNodeForm*>(node);
  return model ? model->GetNodeModel() : nullptr;
}

}  // namespace

void TSorvikSkinLastCombine::Last1Loaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // Detached first, so that closing the input form again later does not repeat this work.
  if (LastSkinServices().SetFormClosed && InputModel1) LastSkinServices().SetFormClosed(InputModel1, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  if (TSysModel* model = LastCombineNodeModel(Model1)) model->Color = kLastCombineLast1Colour;
  // AutoRebuild is off, so the features that depend on last 1 are rebuilt by name, the scaling
  // first. ToPolyline belongs to this last only; Last2Loaded has no counterpart for it.
  for (TObject* form : {Scale1, CutSplines1, CopyModel1, ExtractSpline1, ToPolyline}) RebuildForm(form);
  ZoomAllInFrontView();
  document->Redraw();
}

void TSorvikSkinLastCombine::Last2Loaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  if (LastSkinServices().SetFormClosed && InputModel2) LastSkinServices().SetFormClosed(InputModel2, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  if (TSysModel* model = LastCombineNodeModel(Model4)) model->Color = kLastCombineLast2Colour;
  // The same chain for last 2, without a polyline step. The view is not zoomed here, so reading
  // the second last leaves the user's view alone.
  for (TObject* form : {Scale2, CutSplines2, CopyModel2, ExtractSpline2}) RebuildForm(form);
  document->Redraw();
}

// ---- Showing

void TSorvikSkinLastCombine::ShowPair(TObject* input, TObject* copy, bool show) {
  TFeatureTreeItem* inputItem = ItemOfFeature(input);
  TFeatureTreeItem* copyItem = ItemOfFeature(copy);
  // At the selection step the copies stand for the lasts.
  const bool selection = GetCurrentStep() == kLastCombineSelection;
  if (TFeatureTreeItem* hidden = selection ? inputItem : copyItem) hidden->SetExpanded(/*value=*/false);
  if (TFeatureTreeItem* shown = selection ? copyItem : inputItem) shown->SetExpanded(show);
}

void TSorvikSkinLastCombine::ShowLast1(bool show) {
  ShowPair(InputModel1, CopyModel1, show);
  if (btnSorvikViewModel1) btnSorvikViewModel1->SetDown(show);
}

void TSorvikSkinLastCombine::ShowLast2(bool show) {
  ShowPair(InputModel2, CopyModel2, show);
  if (btnSorvikViewModel2) btnSorvikViewModel2->SetDown(show);
}

// The combined last has no input and copy pair, so CopyModel1B is shown or hidden directly,
// whatever the step.
void TSorvikSkinLastCombine::ShowCombined(bool show) {
  if (TFeatureTreeItem* item = ItemOfFeature(CopyModel1B)) item->SetExpanded(show);
  if (btnSorvikViewCombined) btnSorvikViewCombined->SetDown(show);
}

// The button's down state is taken as the wanted state, and the Show methods write the same value
// back to it. The redraw at the end serves all the toggles, including the splines, which have no
// tree item here.
void TSorvikSkinLastCombine::ViewButtonClick(TSkinButton& button) {
  if (&button == btnSorvikViewSplines) {
    GlobalBaseProperty().ShowSplines = button.GetDown();
  } else if (&button == btnSorvikViewModel1) {
    ShowLast1(button.GetDown());
  } else if (&button == btnSorvikViewModel2) {
    ShowLast2(button.GetDown());
  } else if (&button == btnSorvikViewCombined) {
    ShowCombined(button.GetDown());
  } else if (&button == btnSorvikViewDetails && LastDetailsForm) {
    LastDetailsForm->SetVisible(button.GetDown());
  }
  if (TAssyForm* document = Document()) document->Redraw();
}

// ---- Language

void TSorvikSkinLastCombine::TranslateButtons() {
  // A language change can arrive before Start has made the buttons; CreateToolbars then fetches
  // the hints itself.
  if (!Started) return;
  for (const TLastCombineStepButton& b : kLastCombineStepButtons)
    if (TSkinButton* button = ProcessButtons[static_cast<size_t>(b.Step)]; button && b.Translated)
      button->SetHint(GetText(b.Hint) + b.Suffix);
  if (btnSorvikViewModel1) btnSorvikViewModel1->SetHint(GetText("Show/hide last model") + " 1");
  if (btnSorvikViewModel2) btnSorvikViewModel2->SetHint(GetText("Show/hide last model") + " 2");
  if (btnSorvikViewCombined) btnSorvikViewCombined->SetHint(GetText("Show/hide combined model"));
  if (btnSorvikViewSplines) btnSorvikViewSplines->SetHint(GetText("Show/hide splines"));
}

void TSorvikSkinLastCombine::UpdateLanguage() {
  TBrenmarkSkin::UpdateLanguage();
  TranslateButtons();
}

void TSorvikSkinLastCombine::ExtractLanguageKeys(const std::string& filter) {
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  // Each text is registered under its prefixed form, so "Scaling" becomes the key
  // "LastCombine_Scaling" with "Scaling" as its default. A text newly passed to GetText in this
  // skin belongs in the list too. Texts that occur twice just register the same pair again.
  const std::string prefix = std::string(kKeyPrefix) + "_";
  for (const char* text :
       {"Open last model", "Select area to use for registration", "Combine lasts", "Save", "Show/hide last model",
        "Show/hide combined model", "Show/hide splines", "Reading last model", "Scaling", "Combine lasts",
        "Saving last model", "Curve selection", "Registration", "preparing", "Open last model",
        "Select area to use for registration", "Combine lasts", "Save last model"})
    document->RegisterText(prefix + text, text, filter);
  RegisterCommonLastKeys(filter);
}

void TSorvikSkinLastCombine::RegisterLanguageKeys(const std::string& filter) {
  TBrenmarkSkin::RegisterLanguageKeys(filter);
  ExtractLanguageKeys(filter);
}

// ---- The end of a batch run

void TSorvikSkinLastCombine::FinishJob() { FinishBatchJob(Save, /*saveTree=*/false); }
