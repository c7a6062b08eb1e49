// The skin of the IGES export edition.

#include "skins/SorvikSkinIGESExportUnit.h"

#include <exception>
#include <optional>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Runs a stepwise job that opens a model, scales it, converts it to a nurbs surface and saves the
// result, by toolbar or from a batch parameter file. Start builds the toolbars and loads the tree,
// and BindTreeItems fills the form pointers the steps work on. ProcessButtonClick then opens the
// form of the chosen step, and callbacks such as InputModelLoaded and NurbsConverted switch the
// visible model when that work ends. Automatic rebuild is kept off throughout, so dependent
// features are rebuilt explicitly where needed.
WB_REGISTER_CLASS(TSorvikSkinIGESExport);

namespace {

// The values index ProcessButtons and match the positions in the list given to InitSteps, so
// renumbering a step means changing that list too.
enum : int32_t {
  kIGESExportLoadTree = 0,
  kIGESExportSaveTree = 1,
  kIGESExportOpen = 2,
  kIGESExportConvert = 3,
  kIGESExportSave = 4,
};

struct TIGESExportStepButton {
  int32_t Step;
  const char* Name;
  int32_t Picture;
  const char* Hint;
};
// Step decides the slot in ProcessButtons, while the order of the rows decides the order in which
// buttons are added to the toolbar.
constexpr TIGESExportStepButton kIGESExportStepButtons[] = {
    {kIGESExportLoadTree, "btnSorvikLoadTree", 0, "Load tree"},
    {kIGESExportSaveTree, "btnSorvikSaveTree", 1, "Save tree"},
    {kIGESExportOpen, "btnSorvikOpen", 2, "Open model"},
    {kIGESExportConvert, "btnSorvikNurbsConvert", 7, "Convert to nurbs"},
    {kIGESExportSave, "btnSorvikSave", 4, "Save model"},
};

TLastSkinOptions IGESExportSkinOptions() {
  TLastSkinOptions o;
  // Every rebuild would reach the save at the end of the tree and write the
  // file before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  return o;
}

}  // namespace

TSorvikSkinIGESExport::TSorvikSkinIGESExport() : TBrenmarkSkin(IGESExportSkinOptions()) {
  // CreateToolbars writes ProcessButtons by index and never grows it, so the arrays need their
  // size before the toolbars are built.
  SizeButtonArrays();
  // Which buttons each step enables: up to the open step from the tree
  // steps, the conversion once a model is open, the save with it.
  InitSteps({2, 2, 3, 4, 4});
  ButtonImageFolder = "Images/Sorvik/IGESExport";
}

TSorvikSkinIGESExport::~TSorvikSkinIGESExport() = default;

void TSorvikSkinIGESExport::CreateToolbars() {
  TBrenmarkSkin::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TIGESExportStepButton& b : kIGESExportStepButtons) {
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Picture, b.Hint, /*processButton=*/true);
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  process.AddSeparator(40);
  // The load step has no case in ProcessButtonClick: a click on it falls through to the default
  // and opens no form.
  ProcessButtons[kIGESExportLoadTree]->SetEnabled(/*enabled=*/true);
  ProcessButtons[kIGESExportLoadTree]->SetVisible(/*visible=*/false);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewInputModel = &AddToolbarButton(view, "btnSorvikViewInputModel", 1, 6, "Show/hide input model", false);
  btnSorvikViewNurbsModel = &AddToolbarButton(view, "btnSorvikViewNurbsModel", 2, 7, "Show/hide nurbs model", false);
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 6, 5, "View last details", false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  // Start enables the view buttons by walking this list, so a new view button has to be added here
  // as well.
  ViewButtons = {btnSorvikViewInputModel, btnSorvikViewNurbsModel, btnSorvikViewDetails};
  FloatViewToolbar();
}

void TSorvikSkinIGESExport::GetStepCaption(TObject* form, std::string& text) const {
  text.clear();
  // Items missing from the tree leave their members null. Without this return a null form would
  // equal such a member and get its caption.
  if (!form) return;
  if (form == InputModel1) text = "Reading model file";
  if (form == Scale1) text = "Scaling";
  if (form == ExtractNurbs1) text = "Converting to nurbs surface";
  if (form == SaveModel1) text = "Saving model";
}

void TSorvikSkinIGESExport::GetPlainStepCaption(TObject* form, std::string& text) const {
  // The edition has no translations: both captions are the English ones.
  GetStepCaption(form, text);
}

void TSorvikSkinIGESExport::ShowFormStepCaption(TObject* form) {
  if (GetHost()) ShowProgressLabel(StepCaption(form));
}

void TSorvikSkinIGESExport::BindTreeItems() {
  // The texts are lookup keys and must match the item texts in the tree. Code that uses these
  // members tests them for null where an item may be absent.
  BindItemsByText({{"Input model 1", &InputModel1},
                   {"Model input", &ModelInput},
                   {"Model scaled", &ModelScaled},
                   {"Model nurbs", &ModelNurbs},
                   {"Model saved", &ModelSaved},
                   {"Scale 1", &Scale1},
                   {"Extract nurbs 1", &ExtractNurbs1},
                   {"Save model 1", &SaveModel1}});
  // Closing the input form runs the same handler that OpenModelStep passes on. InputModelLoaded
  // removes this hook again, so it serves one closing per binding.
  if (LastSkinServices().SetFormClosed && InputModel1)
    LastSkinServices().SetFormClosed(InputModel1, [this] { InputModelLoaded(); });
  if (TAssyForm* document = Document()) document->AssignModels();
  if (ISkinHost* host = GetHost()) {
    if (ExtractNurbs1) host->Forms().SetControlCaption(ExtractNurbs1, "", "Extract nurbs surface");
    if (SaveModel1) host->Forms().SetControlCaption(SaveModel1, "", "Save model");
  }
}

bool TSorvikSkinIGESExport::Start() {
  ISkinHost* host = GetHost();
  TAssyForm* active = host ? host->ActiveDocument() : nullptr;
  if (GlobalMordanaProperty().UserLevel == 0 && active && host) host->SetTreePanel(*active, 0, false);
  if (Started) return false;
  // Set before the steps that can fail, so a second call returns false and does not add the
  // toolbars twice, even after a failed load.
  Started = true;
  ParameterFileName.clear();
  CreateToolbars();
  // Off before the tree loads, not only after: a rebuild at load would run
  // the conversion on a tree whose model is not read yet and show its
  // failure before the run has begun.
  GlobalMordanaProperty().AutoRebuild = false;
  const std::vector<std::string> noArguments;
  const std::vector<std::string>& arguments = host ? host->Arguments() : noArguments;
  // The option is the first argument and the parameter file the second. With "-i" alone the run is
  // interactive and loads the default tree through LoadTree("").
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    for (int32_t step : {kIGESExportLoadTree, kIGESExportSaveTree, kIGESExportOpen})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty()) {
      ShowLastDetails(*Parameters);
      if (!LoadTree(tree)) return false;
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      // The array copies the form pointers as they are now, so it has to stay after LoadTree.
      // Reading ends at 80, where scaling takes over up to 100, so the two share one run of the
      // gauge; saving and converting each use the full range.
      const struct {
        TObject* Form;
        int32_t Min, Max;
      } ranges[] = {{InputModel1, 0, 80}, {Scale1, 80, 100}, {SaveModel1, 0, 100}, {ExtractNurbs1, 0, 100}};
      for (const auto& r : ranges)
        if (IFeatureInterface* feature = GetFeatureInterface(r.Form)) {
          feature->SetProgressMin(r.Min);
          feature->SetProgressMax(r.Max);
        }
      if (NurbsExportServices().SetAfterApply && ExtractNurbs1)
        NurbsExportServices().SetAfterApply(ExtractNurbs1, [this] { NurbsConverted(); });
      if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kIGESExportOpen);
      // Bound whether or not the batch file names an input model. FinishJob completes the job, and
      // the other handler closes the main window.
      BindBatchSaveForm(
          SaveModel1, [this] { FinishJob(); }, [this] { CloseMainWindow(); });
    }
  } else if (!LoadTree("")) {
    return false;
  }
  for (TSkinButton* button : ViewButtons)
    if (button) button->SetEnabled(/*enabled=*/true);
  return true;
}

// Buttons are matched by address, not by name. A button outside the process list, such as a view
// button, gives -1, which ProcessButtonClick ignores.
int32_t TSorvikSkinIGESExport::StepOf(const TSkinButton& button) const {
  for (size_t i = 0; i < ProcessButtons.size(); ++i)
    if (ProcessButtons[i] == &button) return static_cast<int32_t>(i);
  return -1;
}

void TSorvikSkinIGESExport::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = StepOf(button);
  if (step < 0) return;
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    case kIGESExportSaveTree:
      SaveTreeWithDialog();
      break;
    case kIGESExportOpen:
      // Hidden before GoToStep is asked, so the old models disappear even when the step is
      // refused.
      ShowModels(false, false);
      if (GoToStep(step, advanced)) OpenModelStep();
      break;
    case kIGESExportConvert:
      if (GoToStep(step, advanced) && ExtractNurbs1) {
        // An interactive run gets its conversion handler here, since Start sets it in a batch run
        // only. It must be in place before the form opens.
        if (NurbsExportServices().SetAfterApply)
          NurbsExportServices().SetAfterApply(ExtractNurbs1, [this] { NurbsConverted(); });
        OpenStepForm(ExtractNurbs1);
      }
      break;
    case kIGESExportSave:
      if (GoToStep(step, advanced)) {
        // The nurbs model is brought up only when GoToStep reports an advance; otherwise the
        // user's choice of visible models stays.
        if (advanced) ShowModels(false, true);
        ScaleSaveBack();
        if (SaveModel1) OpenStepForm(SaveModel1);
      }
      break;
    default:
      break;
  }
}

// Undoes the scaling of Scale1 in the saved model by entering the reciprocal in the save form. A
// factor of 2 gives 0.5, for example. It runs before the save form is opened, and text that cannot
// be parsed is handled like 0.
void TSorvikSkinIGESExport::ScaleSaveBack() {
  ISkinHost* host = GetHost();
  if (!Scale1 || !SaveModel1 || !host) return;
  const std::optional<double> factor = ParseFloat(host->Forms().ControlValue(Scale1, "EditScaleFactor"));
  if (!factor || *factor == 0) {
    // 1 / 0 is no scale: the surfaces would be saved at the scaled size
    // with a factor nobody chose, so the box stays as it is and the user is
    // told.
    host->Forms().SetControlValue(SaveModel1, "chboxScaleModel", "0");
    ShowSkinMessage("Unable to scale the saved model back: the scale factor is 0");
    return;
  }
  host->Forms().SetControlValue(SaveModel1, "chboxScaleModel", "-1");
  host->Forms().SetControlValue(SaveModel1, "editScalingFactor", FormatGeneral(1.0 / *factor));
}

// Automatic rebuild is switched off on both sides of the call, so it ends up off even if opening
// the model turned it on.
void TSorvikSkinIGESExport::OpenModelStep() {
  GlobalMordanaProperty().AutoRebuild = false;
  OpenInputModel(InputModel1, [this] { InputModelLoaded(); });
  GlobalMordanaProperty().AutoRebuild = false;
}

void TSorvikSkinIGESExport::InputModelLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // The hook goes first, so a later closing of the form does not repeat the rebuild and zoom
  // below.
  if (LastSkinServices().SetFormClosed && InputModel1) LastSkinServices().SetFormClosed(InputModel1, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  // With automatic rebuild off, nothing else here would bring the scaled model up to date with the
  // newly read one. The zoom below needs its result.
  if (IFeatureInterface* scale = GetFeatureInterface(Scale1)) scale->Rebuild();
  auto* scaled = dynamic_cast<IModelNodeForm*>(ModelScaled);
  if (TwyOpenGLWindowComponentA* view = document->GetView(); view && scaled && scaled->GetNodeModel())
    view->ZoomToModels({scaled->GetNodeModel()}, 0.01f, 1.0f);
  ShowModels(true, false);
}

void TSorvikSkinIGESExport::SetNodeVisible(TObject* node, bool visible) {
  if (IFeatureInterface* feature = GetFeatureInterface(node)) feature->SetVisible(visible);
}

// Sets model visibility and the Down state of both view buttons together, so they cannot drift
// apart. "Input" here means the scaled model, and the saved model is hidden in all cases. Showing
// the nurbs model also presses the wireframe button, which is not released when the model is
// hidden again.
void TSorvikSkinIGESExport::ShowModels(bool showInput, bool showNurbs) {
  if (TFeatureTreeItem* item = ItemOfFeature(InputModel1); item && !item->GetExpanded())
    item->SetExpanded(/*value=*/true);
  if (showNurbs && GetHost()) GetHost()->ClickControlDown("WireframeBtn", true);
  SetNodeVisible(ModelScaled, showInput);
  SetNodeVisible(ModelNurbs, showNurbs);
  SetNodeVisible(ModelSaved, false);
  if (btnSorvikViewInputModel) btnSorvikViewInputModel->SetDown(showInput);
  if (btnSorvikViewNurbsModel) btnSorvikViewNurbsModel->SetDown(showNurbs);
  if (TAssyForm* document = Document()) document->Redraw();
}

void TSorvikSkinIGESExport::NurbsConverted() {
  ShowModels(false, true);
  if (HasOpenForm()) ShowProgressLabel("");
}

void TSorvikSkinIGESExport::ViewButtonClick(TSkinButton& button) {
  if (&button == btnSorvikViewDetails) {
    if (LastDetailsForm) LastDetailsForm->SetVisible(button.GetDown());
  } else if (&button == btnSorvikViewInputModel || &button == btnSorvikViewNurbsModel) {
    // Both states are passed, so toggling one model keeps the other as its button shows it; both
    // may be visible at once.
    ShowModels(btnSorvikViewInputModel->GetDown(), btnSorvikViewNurbsModel->GetDown());
  }
}

// Returns true when no form is open or no feature can be found for it, so only a feature whose
// rebuild failed gives false. The feature is looked up on the editor first, then through its tree
// item.
bool TSorvikSkinIGESExport::AcceptActiveForm() {
  if (!HasOpenForm()) return true;
  IFeatureEditor* editor = Document()->GetActiveFeatureForm();
  editor->AcceptForm();
  IFeatureInterface* feature = GetFeatureInterface(editor);
  if (!feature) feature = GetItemFeatureInterface(editor->GetTreeItem());
  return feature == nullptr || feature->GetRebuildSucceeded();
}

void TSorvikSkinIGESExport::CancelActiveForm() {
  if (HasOpenForm()) Document()->GetActiveFeatureForm()->CancelForm();
}

// Start hands this to the batch save form as its finishing handler.
void TSorvikSkinIGESExport::FinishJob() { FinishBatchJob(SaveModel1, /*saveTree=*/false); }
