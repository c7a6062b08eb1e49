// The skin of the net-to-gross edition.

#include "skins/SorvikSkinNettoBruttoUnit.h"

#include <exception>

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

// Turns a net last into a gross one by walking the user, or a batch file, through the steps of a
// template tree. Loading a tree binds its items by their text to form pointers; a toolbar click
// then moves the step and opens the bound form. A batch run sends its open through the same step
// buttons and hangs FinishJob on the save form. Automatic rebuild is kept off because the save
// stands at the end of the tree, so the preparation forms are rebuilt by explicit calls. A form
// pointer is null when the tree lacks the item.
WB_REGISTER_CLASS(TSorvikSkinNettoBrutto);

namespace {

// The numbers index ProcessButtons and the list given to InitSteps in the constructor, so a step
// added or moved here has to be added or moved there too.
enum : int32_t {
  kNetGrossLoadTree = 0,
  kNetGrossSaveTree = 1,
  kNetGrossOpen = 2,
  kNetGrossConvert = 3,
  kNetGrossSave = 4,
};

// Translated tells whether the hint goes through GetText. With false the English text is used as
// it stands, and UpdateLanguage leaves that button alone.
struct TNetGrossStepButton {
  int32_t Step;
  const char* Name;
  int32_t Picture;
  const char* Hint;
  bool Translated;
};
// The buttons are made in this order, and the separator is put in before the open row. Pictures
// are not step numbers: the save is step 4 but takes picture 5.
constexpr TNetGrossStepButton kNetGrossStepButtons[] = {
    {kNetGrossLoadTree, "btnSorvikLoadTree", 0, "Load tree", false},
    {kNetGrossSaveTree, "btnSorvikSaveTree", 1, "Save tree", false},
    {kNetGrossOpen, "btnSorvikOpen", 2, "Open model", true},
    {kNetGrossConvert, "btnSorvikNettoBrutto", 3, "Change last net to gross", true},
    {kNetGrossSave, "btnSorvikSave", 5, "Save model", true},
};

// The texts that this skin asks GetText for, spelled letter for letter as at the calls. "Save
// model" stands twice because it is both a button hint and a form caption.
constexpr const char* kNetGrossKeys[] = {"Open model",
                                         "Change last net to gross",
                                         "Save model",
                                         "Show/hide modified model",
                                         "Show/hide original model",
                                         "Show/hide splines",
                                         "View Last Details",
                                         "Reading model file",
                                         "Scaling",
                                         "Modifying last",
                                         "Saving model",
                                         "preparing",
                                         "Open input model",
                                         "Net/gross",
                                         "Save model"};

constexpr uint32_t kNetGrossModifiedColour = 0xC08000;

TLastSkinOptions NetGrossSkinOptions() {
  TLastSkinOptions o;
  // RegisterLanguageKeys spells this prefix out as "LastNetGross_", so the two have to change
  // together.
  o.KeyPrefix = "LastNetGross";
  // Every rebuild would reach the save at the end of the tree and write the
  // file before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  o.PresentationKinds = {afPMeasure};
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
                     afOSimpleOperation,
                     afOLastSpringAdjust,
                     afOLastNettoBrutto,
                     afOCleanup,
                     afOTransform,
                     afOPlaneCut,
                     afORemoveCracks,
                     afOSplineExtract,
                     afOLastSplineCut,
                     afOLastSplineAdjust,
                     afOLastPlaneCut,
                     afOLastMeasure};
  o.CancelledKinds = {afPMeasure,         afSFile,
                      afOSelection,       afOLastSplineCut,
                      afOLastMeasure,     afOTransform,
                      afODelete,          afOAppend,
                      afOScale,           afOSaveModel,
                      afOSimpleOperation, afOLastSplineAdjust,
                      afOLastPlaneCut,    afOLastSpringAdjust,
                      afOLastNettoBrutto};
  return o;
}

}  // namespace

TSorvikSkinNettoBrutto::TSorvikSkinNettoBrutto() : TLastSkinFrame(NetGrossSkinOptions()) {
  // Which buttons each step enables: up to the open step from the tree
  // steps, the conversion once a model is open, the save with it.
  InitSteps({2, 2, 3, 4, 4});
  // Gives the list its four entries as nulls until CreateToolbars puts the real buttons in.
  ViewButtons.assign(kViewButtonCount, nullptr);
  ButtonImageFolder = "Images/Sorvik/NettoBrutto";
}

TSorvikSkinNettoBrutto::~TSorvikSkinNettoBrutto() = default;

// The base call comes first, because both toolbars are dereferenced right after it.
void TSorvikSkinNettoBrutto::CreateToolbars() {
  TLastSkinFrame::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TNetGrossStepButton& b : kNetGrossStepButtons) {
    // The entry number is kept so that a batch run can hide the separator together with the tree
    // buttons around it.
    if (b.Step == kNetGrossOpen) FSeparator = process.AddSeparator(40);
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Picture, b.Translated ? GetText(b.Hint) : b.Hint,
                                           /*processButton=*/true);
    // Filed under the step number and not under the position, since the rest of the class looks
    // buttons up by step.
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  // The one process button enabled here; the others wait for the step that the tree and the model
  // reach.
  ProcessButtons[kNetGrossLoadTree]->SetEnabled(/*enabled=*/true);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewModified =
      &AddToolbarButton(view, "btnSorvikViewModified", 9, 9, GetText("Show/hide modified model"), false);
  // Modified starts pressed and original released, the same state that InputModelLoaded sets again
  // after a model is read.
  btnSorvikViewModified->SetDown(/*down=*/true);
  btnSorvikViewOriginal =
      &AddToolbarButton(view, "btnSorvikViewOriginal", 8, 8, GetText("Show/hide original model"), false);
  btnSorvikViewSplines = &AddToolbarButton(view, "btnSorvikViewSplines", 6, 6, GetText("Show/hide splines"), false);
  btnSorvikViewSplines->SetDown(/*down=*/true);
  // Set together with the pressed button, so that the button and the global setting agree from the
  // start.
  GlobalBaseProperty().ShowSplines = true;
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 7, 7, GetText("View Last Details"), false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  ViewButtons = {btnSorvikViewModified, btnSorvikViewOriginal, btnSorvikViewSplines, btnSorvikViewDetails};
  FloatViewToolbar();
}

std::string TSorvikSkinNettoBrutto::StepCaption(TObject* form) const {
  // An unbound member is null as well. Without this test a null form would equal an unbound
  // InputModel and get the caption of the reading step.
  if (!form) return std::string();
  if (form == InputModel) return GetText("Reading model file");
  if (form == Scale1) return GetText("Scaling");
  if (form == NettoBrutto1) return GetText("Modifying last");
  if (form == Save) return GetText("Saving model");
  return std::string();
}

// The item texts are compared as they stand in the tree and are not translated: an item renamed in
// the template leaves its pointer null, and the steps that use it are passed over. The captions
// are set after the bind because they need the pointers.
void TSorvikSkinNettoBrutto::BindTreeItems() {
  BindItemsByText({{"InputModel", &InputModel},
                   {"Copy 1", &Copy1},
                   {"Model 1", &Model1},
                   {"Model 2", &Model2},
                   {"Scale 1", &Scale1},
                   {"Combine top/bottom", &CombineTopBottom},
                   {"Delete front/back", &DeleteFrontBack},
                   {"Delete top", &DeleteTop},
                   {"Last netto to brutto 1", &NettoBrutto1},
                   {"Save", &Save}});
  SetBoundCaptions();
  if (btnSorvikViewSplines) btnSorvikViewSplines->SetEnabled(/*enabled=*/true);
  if (btnSorvikViewDetails) btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
}

// Puts the translated captions on the forms that the user sees; forms missing from the tree are
// skipped.
void TSorvikSkinNettoBrutto::SetBoundCaptions() {
  ISkinHost* host = GetHost();
  if (!host) return;
  if (InputModel) host->Forms().SetControlCaption(InputModel, "", GetText("Open input model"));
  if (NettoBrutto1) host->Forms().SetControlCaption(NettoBrutto1, "", GetText("Net/gross"));
  if (Save) host->Forms().SetControlCaption(Save, "", GetText("Save model"));
}

bool TSorvikSkinNettoBrutto::Start() {
  // A second call answers false and changes nothing. The flag is set before the work, so a start
  // that failed half way is not run again either.
  if (Started) return false;
  Started = true;
  ParameterFileName.clear();
  CreateToolbars();
  ISkinHost* host = GetHost();
  // Off before the tree loads: a rebuild at load would reach the save.
  GlobalMordanaProperty().AutoRebuild = false;
  const std::vector<std::string>& arguments = SkinArguments();
  // Both the switch and a file name are needed: "-i" alone falls through to the plain start with
  // LoadTree("").
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    // Hidden buttons still serve the code: ApplyBatchParameters clicks the open step although its
    // button is not shown.
    for (int32_t step : {kNetGrossLoadTree, kNetGrossSaveTree, kNetGrossOpen})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    GetProcessToolbar()->SetSeparatorVisible(FSeparator, /*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    const std::string tree = BatchPath("TREEPATH");
    // Without TREEPATH no tree is loaded and no batch value is applied, yet the start does not
    // fail for it.
    if (!tree.empty()) {
      ShowLastDetails(*Parameters);
      if (!LoadTree(tree)) return false;
      ExtractBatchLanguageFile();
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      ApplyBatchParameters();
    }
  } else if (!LoadTree("")) {
    return false;
  }
  // Moves on by one step from where the start ended. With the open step 2 current it clicks 3, the
  // conversion; at step 0 it clicks nothing.
  if (GetCurrentStep() >= 1) ClickStepButton(GetCurrentStep() + 1);
  return true;
}

void TSorvikSkinNettoBrutto::ApplyBatchParameters() {
  ISkinHost* host = GetHost();
  // Only the exact "NO" keeps the top: "no" cuts it, as an absent key does.
  if (DeleteTop && host)
    host->Forms().SetControlValue(DeleteTop, "ChBoxDoNothing", Parameters->Lookup("CUTTOPPART") == "NO" ? "-1" : "0");
  // Has to follow the checkbox above: opening the model rebuilds DeleteTop with the preparation,
  // and by then the form must hold the batch file's choice.
  if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kNetGrossOpen);
  // Bound with or without a model path. The first handler finishes the job, the second closes the
  // main window without finishing it.
  BindBatchSaveForm(
      Save, [this] { FinishJob(); }, [this] { CloseMainWindow(); });
}

void TSorvikSkinNettoBrutto::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  // GoToStep needs this as its second argument; nothing in this skin depends on the answer.
  bool advanced = false;
  switch (step) {
    case kNetGrossLoadTree:
      LoadTree("");
      break;
    case kNetGrossSaveTree:
      SaveTreeWithDialog();
      break;
    case kNetGrossOpen:
      // The model is opened whatever the move answered.
      GoToStep(step, advanced);
      OpenModelStep();
      break;
    case kNetGrossConvert:
      // A refused move opens nothing. If the move is allowed but the tree has no such form, the
      // step changes and no form appears.
      if (GoToStep(step, advanced) && NettoBrutto1) OpenStepForm(NettoBrutto1);
      break;
    case kNetGrossSave:
      if (GoToStep(step, advanced) && Save) OpenStepForm(Save);
      break;
    default:
      break;
  }
}

// Runs the four preparation forms in the order of the list: scale, combine, delete front and back,
// delete top. With stepCaptions they go through RebuildStepFeature, otherwise each feature is
// rebuilt directly.
void TSorvikSkinNettoBrutto::RebuildPreparation(bool stepCaptions) {
  for (TObject* form : {Scale1, CombineTopBottom, DeleteFrontBack, DeleteTop}) {
    if (stepCaptions) {
      RebuildStepFeature(form);
    } else if (IFeatureInterface* feature = GetFeatureInterface(form)) {
      feature->Rebuild();
    }
  }
}

void TSorvikSkinNettoBrutto::OpenModelStep() {
  // Set before and again after the open, so that automatic rebuild is off on leaving, whatever the
  // form did in between.
  GlobalMordanaProperty().AutoRebuild = false;
  if (OpenInputModel(InputModel, [this] { InputModelLoaded(); })) RebuildPreparation(/*stepCaptions=*/true);
  GlobalMordanaProperty().AutoRebuild = false;
}

// The two model buttons show and hide through this: expanding an item stands for showing its
// model. A form without a tree item is ignored.
void TSorvikSkinNettoBrutto::ExpandItem(TObject* form, bool expanded) {
  if (TFeatureTreeItem* item = ItemOfFeature(form)) item->SetExpanded(expanded);
}

void TSorvikSkinNettoBrutto::InputModelLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // Hands the form an empty close handler, so that closing it later does not lead back here.
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  if (IFeatureInterface* model = GetFeatureInterface(Model1)) model->SetVisible(false);
  document->Redraw();
  RebuildPreparation(/*stepCaptions=*/false);
  // The tree items and the two buttons below must tell the same story: InputModel open with
  // modified pressed, Copy1 closed with original released.
  ExpandItem(InputModel, true);
  ExpandItem(Copy1, false);
  for (TSkinButton* b : {btnSorvikViewModified, btnSorvikViewOriginal})
    if (b) b->SetEnabled(/*enabled=*/true);
  if (btnSorvikViewModified) btnSorvikViewModified->SetDown(/*down=*/true);
  if (btnSorvikViewOriginal) btnSorvikViewOriginal->SetDown(/*down=*/false);
  // Automatic rebuild is off, so the copy is brought up to date by hand.
  if (IFeatureInterface* copy = GetFeatureInterface(Copy1)) copy->Rebuild();
  // The cast gives null for an unbound Model2 and for an item that is no model node; the colour is
  // then left alone.
  auto* node = dynamic_cast<IModelNodeForm*>(Model2);
  if (node && node->GetNodeModel()) node->GetNodeModel()->Color = kNetGrossModifiedColour;
  // The front view is set before the zoom, so that the zoom fits the last as seen from that side.
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
  // The whole last in the view, whatever size it was made in.
  document->ZoomAll();
}

void TSorvikSkinNettoBrutto::ViewButtonClick(TSkinButton& button) {
  // The button's state is the wish: pressed expands the item, released collapses it. Each click is
  // then handed on to ClickViewToggle, which gets the splines and details buttons.
  if (&button == btnSorvikViewOriginal) {
    ExpandItem(Copy1, button.GetDown());
  } else if (&button == btnSorvikViewModified) {
    ExpandItem(InputModel, button.GetDown());
  }
  ClickViewToggle(button, btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinNettoBrutto::UpdateLanguage() {
  TSkin::UpdateLanguage();
  // Before Start there are no buttons whose hints could be changed.
  if (!Started) return;
  for (const TNetGrossStepButton& b : kNetGrossStepButtons)
    if (b.Translated && ProcessButtons[static_cast<size_t>(b.Step)])
      ProcessButtons[static_cast<size_t>(b.Step)]->SetHint(GetText(b.Hint));
  if (btnSorvikViewModified) btnSorvikViewModified->SetHint(GetText("Show/hide modified model"));
  if (btnSorvikViewOriginal) btnSorvikViewOriginal->SetHint(GetText("Show/hide original model"));
  TranslateViewToggles(btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinNettoBrutto::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  // Each text is its own key behind the prefix: "Scaling" is registered as "LastNetGross_Scaling"
  // with the text "Scaling".
  for (const char* text : kNetGrossKeys) document->RegisterText(std::string("LastNetGross_") + text, text, filter);
  RegisterCommonLastKeys(filter);
}

// Save is handed over as the form whose result counts, and the flag asks for the tree to be
// written back too.
void TSorvikSkinNettoBrutto::FinishJob() { FinishBatchJob(Save, /*saveTree=*/true); }
