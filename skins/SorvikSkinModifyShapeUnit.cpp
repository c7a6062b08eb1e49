// The skin of the heel-and-toe-spring edition.

#include "skins/SorvikSkinModifyShapeUnit.h"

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

WB_REGISTER_CLASS(TSorvikSkinModifyShape);

namespace {

enum : int32_t {
  kModifyShapeLoadTree = 0,
  kModifyShapeSaveTree = 1,
  kModifyShapeOpen = 2,
  kModifyShapeSpring = 3,
  kModifyShapeSave = 4,
};

struct TModifyShapeStepButton {
  int32_t Step;
  const char* Name;
  int32_t Picture;
  const char* Hint;
};
constexpr TModifyShapeStepButton kModifyShapeStepButtons[] = {
    {kModifyShapeLoadTree, "btnSorvikLoadTree", 0, "Load tree"},
    {kModifyShapeSaveTree, "btnSorvikSaveTree", 1, "Save tree"},
    {kModifyShapeOpen, "btnSorvikOpen", 2, "Open model"},
    {kModifyShapeSpring, "btnSorvikSpringAdjust", 3, "Adjust heel and toe spring"},
    {kModifyShapeSave, "btnSorvikSave", 5, "Save model"},
};

constexpr uint32_t kModifyShapeModifiedColour = 0xC08000;

TLastSkinOptions ModifyShapeSkinOptions() {
  TLastSkinOptions o;
  // No language keys: the texts are the English ones.
  o.KeyPrefix = "";
  // Every rebuild would reach the save at the end of the tree and write the
  // file before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  o.PresentationKinds = {afPMeasure};
  o.AcceptedKinds = {afSFile,          afOReduce,        afOTriangulate,      afODecimate,
                     afOSelection,     afODelete,        afOSmooth,           afOAppend,
                     afOScale,         afOSplineClose,   afOSaveModel,        afOLastSpringAdjust,
                     afOCleanup,       afOTransform,     afOPlaneCut,         afORemoveCracks,
                     afOSplineExtract, afOLastSplineCut, afOLastSplineAdjust, afOLastPlaneCut,
                     afOLastMeasure};
  o.CancelledKinds = {afPMeasure,          afSFile,         afOSelection,       afOLastSplineCut, afOLastMeasure,
                      afOTransform,        afODelete,       afOAppend,          afOScale,         afOSaveModel,
                      afOLastSplineAdjust, afOLastPlaneCut, afOLastSpringAdjust};
  return o;
}

}  // namespace

TSorvikSkinModifyShape::TSorvikSkinModifyShape() : TLastSkinFrame(ModifyShapeSkinOptions()) {
  // Which buttons each step enables: up to the open step from the tree
  // steps, the spring adjustment once a model is open, the save with it.
  InitSteps({2, 2, 3, 4, 4});
  ViewButtons.assign(kViewButtonCount, nullptr);
  ButtonImageFolder = "Images/Sorvik/ModifyShape";
}

TSorvikSkinModifyShape::~TSorvikSkinModifyShape() = default;

void TSorvikSkinModifyShape::CreateToolbars() {
  TLastSkinFrame::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TModifyShapeStepButton& b : kModifyShapeStepButtons) {
    if (b.Step == kModifyShapeOpen) FSeparator = process.AddSeparator(40);
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Picture, b.Hint, /*processButton=*/true);
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  ProcessButtons[kModifyShapeLoadTree]->SetEnabled(/*enabled=*/true);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewModified = &AddToolbarButton(view, "btnSorvikViewModified", 9, 9, "Show/hide modified model", false);
  btnSorvikViewModified->SetDown(/*down=*/true);
  btnSorvikViewOriginal = &AddToolbarButton(view, "btnSorvikViewOriginal", 8, 8, "Show/hide original model", false);
  btnSorvikViewSplines = &AddToolbarButton(view, "btnSorvikViewSplines", 6, 6, "Show/hide splines", false);
  GlobalBaseProperty().ShowSplines = false;
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 7, 7, "View Last Details", false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  ViewButtons = {btnSorvikViewModified, btnSorvikViewOriginal, btnSorvikViewSplines, btnSorvikViewDetails};
  FloatViewToolbar();
}

std::string TSorvikSkinModifyShape::StepCaption(TObject* form) const {
  if (!form) return std::string();
  if (form == InputModel) return "Reading model file";
  if (form == HeelStandard) return "Reading standard";
  if (form == Scale1) return "Scaling";
  if (form == SpringAdjust1) return "Adjusting spring";
  if (form == SaveModel1) return "Saving model";
  return std::string();
}

void TSorvikSkinModifyShape::BindTreeItems() {
  BindItemsByText({{"Input model", &InputModel},
                   {"heel standard", &HeelStandard},
                   {"Model 1", &Model1},
                   {"Model 2", &Model2},
                   {"Scale 1", &Scale1},
                   {"Last spring adjustment 1", &SpringAdjust1},
                   {"Save Model 1", &SaveModel1},
                   {"Copy 1", &Copy1},
                   {"Model 6", &Model6}});
  SetBoundCaptions();
  if (btnSorvikViewSplines) btnSorvikViewSplines->SetEnabled(/*enabled=*/true);
  if (btnSorvikViewDetails) btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
}

void TSorvikSkinModifyShape::SetBoundCaptions() {
  ISkinHost* host = GetHost();
  if (!host) return;
  if (InputModel) host->Forms().SetControlCaption(InputModel, "", "Open input model");
  if (SpringAdjust1) host->Forms().SetControlCaption(SpringAdjust1, "", "Spring adjustment");
  if (SaveModel1) host->Forms().SetControlCaption(SaveModel1, "", "Save model");
}

bool TSorvikSkinModifyShape::Start() {
  if (Started) return false;
  Started = true;
  ParameterFileName.clear();
  CreateToolbars();
  ISkinHost* host = GetHost();
  // Off before the tree loads: a rebuild at load would reach the save.
  GlobalMordanaProperty().AutoRebuild = false;
  const std::vector<std::string>& arguments = SkinArguments();
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    for (int32_t step : {kModifyShapeLoadTree, kModifyShapeSaveTree, kModifyShapeOpen})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    GetProcessToolbar()->SetSeparatorVisible(FSeparator, /*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty()) {
      ShowLastDetails(*Parameters);
      if (!LoadTree(tree)) return false;
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      ApplyBatchParameters();
    }
  } else if (!LoadTree("")) {
    return false;
  }
  if (GetCurrentStep() >= 1) ClickStepButton(GetCurrentStep() + 1);
  return true;
}

void TSorvikSkinModifyShape::ApplyBatchParameters() {
  if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kModifyShapeOpen);
  BindBatchSaveForm(
      SaveModel1, [this] { FinishJob(); }, [this] { CloseMainWindow(); });
}

void TSorvikSkinModifyShape::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    case kModifyShapeLoadTree:
      LoadTree("");
      break;
    case kModifyShapeSaveTree:
      SaveTreeWithDialog();
      break;
    case kModifyShapeOpen:
      // The model is opened whatever the move answered.
      GoToStep(step, advanced);
      OpenModelStep();
      break;
    case kModifyShapeSpring:
      if (!GoToStep(step, advanced)) break;
      // The standard is read only on the way forward: going back from the
      // save reopens the form with the standard it had.
      if (advanced && HeelStandard && RebuildStepFeature(HeelStandard)) {
        HeelStandardLoaded();
        ExpandItem(HeelStandard, false);
      }
      if (SpringAdjust1) OpenStepForm(SpringAdjust1);
      break;
    case kModifyShapeSave:
      if (GoToStep(step, advanced) && SaveModel1) OpenStepForm(SaveModel1);
      break;
    default:
      break;
  }
}

void TSorvikSkinModifyShape::OpenModelStep() {
  GlobalMordanaProperty().AutoRebuild = false;
  if (OpenInputModel(InputModel, [this] { InputModelLoaded(); }) && Scale1) RebuildStepFeature(Scale1);
  GlobalMordanaProperty().AutoRebuild = false;
}

void TSorvikSkinModifyShape::ExpandItem(TObject* form, bool expanded) {
  if (TFeatureTreeItem* item = ItemOfFeature(form)) item->SetExpanded(expanded);
}

void TSorvikSkinModifyShape::InputModelLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  if (IFeatureInterface* model = GetFeatureInterface(Model2)) model->SetVisible(false);
  document->Redraw();
  if (IFeatureInterface* scale = GetFeatureInterface(Scale1)) scale->Rebuild();
  ExpandItem(InputModel, true);
  ExpandItem(Copy1, false);
  for (TSkinButton* b : {btnSorvikViewModified, btnSorvikViewOriginal})
    if (b) b->SetEnabled(/*enabled=*/true);
  if (btnSorvikViewModified) btnSorvikViewModified->SetDown(/*down=*/true);
  if (btnSorvikViewOriginal) btnSorvikViewOriginal->SetDown(/*down=*/false);
  if (IFeatureInterface* copy = GetFeatureInterface(Copy1)) copy->Rebuild();
  auto* node = dynamic_cast<IModelNodeForm*>(Model6);
  if (node && node->GetNodeModel()) node->GetNodeModel()->Color = kModifyShapeModifiedColour;
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
}

void TSorvikSkinModifyShape::HeelStandardLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  if (LastSkinServices().SetFormClosed && HeelStandard) LastSkinServices().SetFormClosed(HeelStandard, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  if (IFeatureInterface* model = GetFeatureInterface(Model1)) model->SetVisible(false);
  ExpandItem(HeelStandard, false);
  document->Redraw();
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
}

void TSorvikSkinModifyShape::ViewButtonClick(TSkinButton& button) {
  if (&button == btnSorvikViewOriginal) {
    ExpandItem(Copy1, button.GetDown());
  } else if (&button == btnSorvikViewModified) {
    ExpandItem(InputModel, button.GetDown());
  }
  ClickViewToggle(button, btnSorvikViewSplines, btnSorvikViewDetails);
}

void TSorvikSkinModifyShape::FinishJob() { FinishBatchJob(SaveModel1, /*saveTree=*/true); }
