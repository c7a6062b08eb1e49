// The shell steps of the hearing-shell workflow: the cavities of faceplate
// and lock, the vent, the collision test before the final shell, and what
// they compute between the features: the loft's optimisation, the fillet
// turned to the transducer, the integrated faceplate's copy and the
// electronics with or without their mandrel.

#include <cmath>
#include <memory>
#include <string>

#include "editing/BallPickingUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellFormServicesUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingInfoForms.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "skins/SkinHostUnit.h"
#include "tools/OFilletFeatureUnit.h"

// The step helpers that EKSkinModellingSteps.cpp defines for every step.
namespace ModellingSteps {
std::string Text(const char* key, const char* defaultText);
bool IsBuilt(TObject* feature);
TRebuildState StateOf(TObject* feature);
std::string SourceFileName(TObject* data);
TSysModel* NodeModel(TObject* data);
}  // namespace ModellingSteps

namespace {

using ModellingSteps::IsBuilt;

TSysObjectSysModel* FirstSysObjectModel(const TSysModel* model) {
  if (!model || !model->SysObjects) return nullptr;
  for (TSysObject* object : *model->SysObjects)
    if (auto* found = dynamic_cast<TSysObjectSysModel*>(object)) return found;
  return nullptr;
}

THearingInstrumentMainElectronicsComponent* MainElectronicsOf(TOPlaceComponentsFeature* place, int32_t& index) {
  index = -1;
  if (!place) return nullptr;
  THearingInstrumentComponentList& list = place->Components();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(list.GetComponent(i))) {
      index = i;
      return main;
    }
  return nullptr;
}

TdovComponent* FirstComponentOfType(TOPlaceComponentsFeature* place, TComponentType type) {
  if (!place) return nullptr;
  THearingInstrumentComponentList& list = place->Components();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (TdovComponent* c = list.GetComponent(i); c && c->GetComponentType() == type) return c;
  return nullptr;
}

// An opaque model that is drawn again.
void ShowOpaque(TSysModel* model) {
  if (!model) return;
  model->TransparencyLevel = 0;
  model->RenderInvalid = 1;
}

bool NamesAFile(const std::string& name) { return name.find_first_not_of(" \t\r\n") != std::string::npos; }

// A unit vector across Axis: Axis crossed with the coordinate axis that
// Axis runs least along (the first of equal ones). The axis it runs most
// along would give nothing for an axis along it.
TVector3f AcrossAxis(const TVector3f& axis) {
  int32_t k = 0;
  for (int32_t i = 1; i < 3; ++i)
    if (std::fabs(axis[i]) < std::fabs(axis[k])) k = i;
  TVector3f unit{0, 0, 0};
  unit[k] = 1.0f;
  return VectorNormalize3f(VectorCross3f(axis, unit));
}

}  // namespace

void TekSkinModelling::ClearFormLinks(TObject* form) {
  if (auto* links = dynamic_cast<IHearingShellLinkedModels*>(form)) links->ClearLinkedModels();
}

void TekSkinModelling::LinkField(TObject* feature, const char* fieldName) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  TFeatureTreeItem* item = TreeFieldItem(fieldName);
  if (f && item) f->AddFeatureLink(item);
}

void TekSkinModelling::BuildStep11() {
  if (ISkinHost* host = GetHost())
    host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"));
  if (!IsBuilt(FCopyLoftModel)) RebuildFeature(FCopyLoftModel, /*busy=*/false);
  ClearFormLinks(FCavityFaceplate);
  ClearFormLinks(FCavityLock);
  if (NamesAFile(ModellingSteps::SourceFileName(FFileLock))) {
    LinkField(FCavityFaceplate, "FModel69");
    LinkField(FCavityLock, "FModel74");
    RebuildFeature(FOffsetInside, /*busy=*/true);
    RebuildFeature(FCavityInsideFaceplate, /*busy=*/true);
    if (!IsBuilt(FOffsetInside) || !IsBuilt(FCavityInsideFaceplate)) {
      ShowStepWarning("TCavityWarningElectronicsSplineForm");
      FStopStep = 7;
      return;
    }
  }
  RebuildFeature(FCavityFaceplate, /*busy=*/true);
  if (IsBuilt(FCavityFaceplate)) {
    RebuildFeature(FLockTransformation, /*busy=*/false);
    RebuildFeature(FCavityLock, /*busy=*/false);
  }
  if (!IsBuilt(FCavityFaceplate) || !IsBuilt(FCavityLock)) {
    ShowStepWarning("TCavityWarningElectronicsSplineForm");
    FStopStep = 7;
  }
}

void TekSkinModelling::BuildStep12() {
  if (ISkinHost* host = GetHost()) host->SetProgressInfo(ModellingSteps::Text("Ostrava_strVent", "Vent"));
  UpdateFaceplateIntegration();
  RebuildFeature(FVentFeature, /*busy=*/true);
  if (!IsBuilt(FVentFeature)) {
    ShowStepWarning("TCavityWarningVentForm");
    FStopStep = VentStopStep();
  } else if (FVentFeature->HalfVentTooShort) {
    ShowStepWarning("TCICVentWarningForm");
    FStopStep = VentStopStep();
  }
}

void TekSkinModelling::EnterStep12() {
  UpdateFaceplateIntegration();
  SetViews(false, true, false, true, true, true, false, false, false, false, false, false);
  EditField(FVentFeature);
  if (TAssemblyForm* document = GetDocument()) document->Redraw();
}

void TekSkinModelling::BuildStep15() {
  ISkinHost* host = GetHost();
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"));
  if (FPlaceComponents && ModellingSteps::StateOf(FPlaceComponents) == rsNeedsRebuild)
    RebuildFeature(FPlaceComponents, /*busy=*/false);
  DropIntegratedFaceplateCopy();
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents); place && place->CheckAllCollisions()) {
    // Auto Carve is not offered here: carving belongs to the placement step.
    const int32_t answer = InfoForms ? InfoForms->ShowCollisionInfo(/*autoCarveEnabled=*/false, GetDocument())
                                     : ShowStepWarning("TEKSkinCollisionInfoForm");
    if (answer == 1) {
      FStopStep = 14;
      return;
    }
  }
  if (!IsBuilt(FCutFaceplate)) RebuildFeature(FCutFaceplate, /*busy=*/false);
  if (!IsBuilt(FCutFaceplate)) {
    ShowStepWarning("TCavityWarningElectronicsSplineForm");
    FStopStep = 14;
    return;
  }
  if (!IsBuilt(FSubtractVent)) RebuildFeature(FSubtractVent, /*busy=*/false);
  if (!IsBuilt(FSubtractVent)) {
    // A second try leaves the vent's subtraction as fresh as it can be for
    // the step the user is sent back to.
    RebuildFeature(FSubtractVent, /*busy=*/false);
    FStopStep = VentStopStep();
    return;
  }
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_strVolumeControl", "Volume Control"));
}

void TekSkinModelling::UpdateFaceplateIntegration() {
  TSysModel* target = ModellingSteps::NodeModel(FNewModel83);
  if (!target) return;
  THNItem_Ear* ear = GetOrderEar();
  TSysObjectSysModel* copy = FirstSysObjectModel(target);
  if (ear && ear->ShellType == hist_IntegratedFaceplate) {
    TSysModel* faceplate = ModellingSteps::NodeModel(FNewModel12);
    if (!faceplate) return;
    if (!copy) copy = static_cast<TSysObjectSysModel*>(target->SysObjects->Add(new TSysObjectSysModel));
    if (!copy->SysModel) copy->SysModel = std::make_unique<TSysModel>();
    copy->SysModel->Assign(*faceplate);
    copy->Visible = false;
  } else if (copy) {
    target->SysObjects->Delete(copy);
  }
}

void TekSkinModelling::DropIntegratedFaceplateCopy() {
  // Only when the copy has come through to "model 48" is it dropped at its
  // source; a "model 83" with several sys objects gives up its first model,
  // the one the faceplate integration put there.
  if (!FirstSysObjectModel(ModellingSteps::NodeModel(FNewModel48))) return;
  TSysModel* source = ModellingSteps::NodeModel(FNewModel83);
  if (TSysObjectSysModel* copy = FirstSysObjectModel(source)) source->SysObjects->Delete(copy);
}

void TekSkinModelling::UpdateLoftOptimise() {
  auto* loft = dynamic_cast<IHearingShellLoft*>(FLoft);
  if (!loft || !FPlaneCutAndOffset) return;
  const TVector3f origin = PointTransform4x4f({0, 0, 0}, FPlacementMatrix);
  const TVector3f normal = VectorNormalize3f(FPlaneCutAndOffset->PlaneNormal);
  const float distance = VectorDot3f(VectorSub3f(origin, FPlaneCutAndOffset->PlanePoint), normal);
  loft->SetOptimizeLoft(LoftNeedsOptimise(distance));
}

bool TekSkinModelling::AlignFilletToTransducer() {
  auto* fillet = dynamic_cast<TOFilletFeature*>(FNewFilletTip);
  if (!fillet || !fillet->TipFittingAlignsToTransducer()) return false;
  // The fillet keeps its cut as a plane: its normal is the one the three
  // placement points gave, already facing as the swap asked.
  if (VectorDot3f(fillet->PlaneNormal, fillet->PlaneNormal) <= 0.1f) return false;
  TdovComponent* transducer =
      FirstComponentOfType(dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents), ctCUSTOM2);
  if (!transducer) return false;
  const TVector3f n = VectorNormalize3f(fillet->PlaneNormal);
  const TMatrix4x4f t = transducer->GetMatrix();
  const TVector3f o = PointTransform4x4f({0, 0, 0}, t);
  const TVector3f v = VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, 1, 0}, t), o));
  if (!FilletAlignmentActs(n, v)) return false;

  TSysModel* canal = ModellingSteps::NodeModel(FModel65);
  if (!canal || canal->Facets.Count == 0) return false;
  // Where the fillet's plane meets the canal wall.
  TVector3f h;
  if (!FirstRayHit(*canal, fillet->PlanePoint, AcrossAxis(n), h)) return false;
  std::unique_ptr<TvoSliceLayer> section = TracePlaneSection(*canal, h, v, /*nearestOnly=*/true);
  TvoSlice* slice = section ? NearestSliceInLayer(*section, h) : nullptr;
  if (!slice || slice->Count == 0) return false;
  // The three points are shot from the section's centre, 120 degrees
  // apart across the transducer axis, so that they meet the wall in a plane
  // square to that axis; shot from the wall point the first would meet the
  // wall where it starts.
  const TVector3f centre = slice->Centroid();
  const TMatrix3x3f turn = AxisAngleMatrix3x3f(v, -2.0943952f);
  auto points = std::make_unique<TvoSelectionComponentA>();
  points->IModel = nullptr;
  points->OModel = nullptr;
  TVector3f u = AcrossAxis(v);
  for (int32_t i = 0; i < 3; ++i) {
    points->StoreClosest(centre, u);
    u = VectorTransform3x3f(u, turn);
  }
  fillet->LegacyControlPoints = std::move(points);
  fillet->UseCenterLine = false;
  for (uint8_t step : {4, 6, 7}) BuildStep(step);
  return true;
}

void TekSkinModelling::SetElectronicsMandrel(bool withMandrel) {
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  int32_t index = -1;
  THearingInstrumentMainElectronicsComponent* main = MainElectronicsOf(place, index);
  if (!main || main->GetMandrelMode() == withMandrel) return;
  main->SetMandrelMode(withMandrel && main->UseMandrel);
  place->SetCurrentComponent(index);
  if (TSysModel* visual = main->GetVisualSysModel()) {
    if (TSysModel* display = place->DisplayModel(index)) {
      display->Assign(*visual);
      TOPlaceComponentsFeature::PoseDisplayModel(*visual, *display, main->GetMatrix());
    }
  }
  if (TAssemblyForm* document = GetDocument()) document->Redraw();
}

void TekSkinModelling::PrepareCustomShapes() {
  if (!FBoolShapes) return;
  THNItem_Ear* ear = GetOrderEar();
  if (FCommandLineMode) {
    if (ear) FBoolShapes->SetShellTag(ear->BatchLabel);
  } else if (FBoolShapes->GetShellTag() == "xxxx" && FCustomization && FCustomization->GetIDTagSettings()) {
    const std::string impression = ModellingSteps::SourceFileName(FFileImpression);
    FBoolShapes->SetShellTag(FCustomization->GetIDTagSettings()->GetIDTagText(impression, "xxxx"));
  }
  // The shapes are placed in the frame of the main electronics.
  TwyCustomBoolShapesXMLComponentA& shapes = FBoolShapes->GetComponent();
  const TVector3f origin = PointTransform4x4f({0, 0, 0}, FPlacementMatrix);
  shapes.PlaneCutPoint = origin;
  shapes.PlaneCutNormal = VectorSub3f(PointTransform4x4f({0, 1, 0}, FPlacementMatrix), origin);
  shapes.PlaneCutRight = VectorSub3f(PointTransform4x4f({1, 0, 0}, FPlacementMatrix), origin);
  THearingInstrumentMaterialsFile* materials = GetMaterialsFile();
  TFaceplateSystems* systems = materials ? materials->GetFaceplateSystems() : nullptr;
  if (const TFaceplateSystem* system = systems && ear ? systems->Find(ear->ElectronicsID) : nullptr)
    FBoolShapes->SetFacePlateDir(system->GetSTLDir());
}

void TekSkinModelling::BuildStep16() {
  ISkinHost* host = GetHost();
  const std::string preparing = ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data");
  if (host) host->SetProgressInfo(preparing);
  PrepareCustomShapes();
  RebuildFeature(FBoolShapes, /*busy=*/true);
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strCopyDifferenceModel", "Copy difference model"));
  RebuildFeature(FCopyDifferenceMap, /*busy=*/false);
  ShowOpaque(ModellingSteps::NodeModel(FModel29));
}

void TekSkinModelling::EnterStep16() {
  ISkinHost* host = GetHost();
  const std::string preparing = ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data");
  SetViews(true, true, false, false, false, false, false, false, false, false, false, false);
  if (host) {
    host->ShowProgressWindow(ModellingSteps::Text("Ostrava_Skin_strFinalizing", "Finalizing..."), preparing, 5);
    host->StepProgressWindow();
  }
  if (FPlaceComponents && ModellingSteps::StateOf(FPlaceComponents) == rsNeedsRebuild) {
    ShowStepWarning("TCavityWarningElectronicsSplineForm");
    GoBackToStep(14);
    return;
  }
  // The initial placement shows the components where the final placement
  // left them.
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement);
  if (place && initial)
    for (size_t i = 0; i < place->DisplayModels().size() && i < initial->DisplayModels.size(); ++i)
      if (place->DisplayModels()[i] && initial->DisplayModels[i])
        initial->DisplayModels[i]->Assign(*place->DisplayModels()[i]);
  if (host) {
    host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strPlacingComponents", "Placing components"));
    host->StepProgressWindow();
  }
  SetViews(false, false, false, true, false, false, false, false, false, false, false, false);
  if (host) host->SetProgressInfo(preparing);
  // The difference map copies the finished shell, which a first visit of
  // this step has not built yet: without it the copy fails and the
  // difference view stays empty.
  if (FBoolShapes && ModellingSteps::StateOf(FBoolShapes) == rsNeedsRebuild)
    RebuildFeature(FBoolShapes, /*busy=*/false);
  RebuildFeature(FCopyDifferenceMap, /*busy=*/false);
  if (host) host->StepProgressWindow();
  if (auto* map = dynamic_cast<IHearingShellDrawnModel*>(FDifferenceMap)) ShowOpaque(map->GetDrawnModel());
  FDifferenceMapPending = true;
  if (host) host->HideProgressWindow();
  ShowOpaque(ModellingSteps::NodeModel(FModel29));
  PrepareCustomShapes();
  EditField(FBoolShapes);
}
