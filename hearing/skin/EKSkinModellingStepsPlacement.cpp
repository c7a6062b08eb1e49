// The process steps from the initial electronics placement to the shell:
// the inner shell the components are placed in, the components put at the
// template's positions on the first visit, the second add/remove material
// under the placed electronics, the intersection cut between the finished
// ear and its top, and the loft, faceplate cut and shell that follow it.

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellFormServicesUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "skins/SkinHostUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"

// The step helpers of EKSkinModellingSteps.cpp.
namespace ModellingSteps {
std::string Text(const char* key, const char* defaultText);
bool IsBuilt(TObject* feature);
TSysModel* OutputModelOf(TObject* feature);
}  // namespace ModellingSteps

// A named namespace, as the skin's files are compiled together.
namespace ModellingPlacementSteps {

// Legacy vent points this far from the origin were stored off the surface.
constexpr float kLegacyPointReach = 200.0f;

THearingInstrumentInitialVentComponent* InitialVentOf(TOPlaceComponentsFeature* place) {
  if (!place) return nullptr;
  const int32_t index = place->Components().IndexOfType(ctCUSTOM3, 0);
  return index >= 0 ? dynamic_cast<THearingInstrumentInitialVentComponent*>(place->Components().GetComponent(index))
                    : nullptr;
}

// The tip plane a shell of the given wall keeps open: the canal tip moved
// along the tip direction to the tip plate's top less the wall. A zero
// normal (no plane) without a tip direction or a tip plate.
void TipPlaneOf(TObject* filletData, float wallThickness, TVector3f& point, TVector3f& normal) {
  point = {0, 0, 0};
  normal = {0, 0, 0};
  auto* fillet = dynamic_cast<TOFilletFeature*>(filletData);
  if (!fillet || VectorLength3f(fillet->PlaneNormal) <= 0.9f || fillet->TipPlate.empty()) return;
  const std::string file = NativePath(fillet->TipPlate);
  if (!FileExists(file)) return;
  TSysModel plate;
  try {
    plate.LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
  } catch (const std::exception&) {
    return;
  }
  if (plate.Vertices.Count == 0) return;
  float x0, x1, y0, y1, z0, z1;
  plate.GetBounds(x0, x1, y0, y1, z0, z1);
  const TVector3f d = fillet->PlaneNormal;
  point = VectorAdd3f(fillet->TipPoint, VectorScale3f(d, y1 - wallThickness - 0.2f));
  normal = d;
}

// Adds each stored point to Spline; one stored off the surface is moved
// onto Model along its direction first, and dropped when it misses.
void AddLegacyPoints(const std::vector<std::unique_ptr<TssaClosestSelection>>& points, TSysSpline& spline,
                     TSysModel* model) {
  for (const auto& stored : points) {
    if (!stored) continue;
    TVector3f p = stored->Point;
    if (VectorLength3f(p) > kLegacyPointReach) {
      TVector3f hit;
      if (!model || !IntersectRayWithModel(*model, p, stored->Direction, hit)) continue;
      p = hit;
    }
    spline.AddPoint(p);
  }
}

// The model of the model node right above (or below) a feature's item in
// the tree, of either design.
TSysModel* AdjacentNodeModel(TAssyForm* document, TObject* feature, bool below) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  TFeatureTreeItem* item = f ? f->GetTreeItem() : nullptr;
  if (!document || !item) return nullptr;
  for (TFeatureTreeItem* node = below ? item->GetNext() : item->GetPrev(); node;
       node = below ? node->GetNext() : node->GetPrev())
    if (IsModelNodeKind(TAssyForm::KindOf(node))) return document->GetItemModel(node);
  return nullptr;
}

// A feature the tree does not have fails nothing: an older tree without it
// has nothing there to build.
bool Failed(TObject* feature) { return feature && !ModellingSteps::IsBuilt(feature); }

}  // namespace ModellingPlacementSteps

// ---- Step 7: initial electronics placement

void TekSkinModelling::PrepareInitialPlacement(uint8_t shellTransparency, bool entry) {
  ISkinHost* host = entry ? GetHost() : nullptr;
  RebuildFeature(FCopyInnerShell, /*busy=*/!entry);
  if (IFeatureInterface* copy = FCopyInnerShell ? GetFeatureInterface(FCopyInnerShell) : nullptr)
    if (copy->GetTreeItem()) copy->GetTreeItem()->SetExpanded(false);
  if (TSysModel* inner = ModellingSteps::OutputModelOf(FShellInnerSurface)) {
    inner->Color = 0xC0C0C0;
    inner->TransparencyLevel = shellTransparency;
  }
  if (host) host->StepProgressWindow();
  if (auto* shell = dynamic_cast<IHearingShellTipPlane*>(FShellInnerSurface)) {
    TVector3f point, normal;
    ModellingPlacementSteps::TipPlaneOf(FNewFilletTip, shell->GetTipPlaneWallThickness(), point, normal);
    shell->SetTipPlane(point, normal);
  }
  RebuildFeature(FShellInnerSurface, /*busy=*/!entry);
  if (host) {
    host->StepProgressWindow();
    host->HideProgressWindow();
  }
  RebuildFeature(FCopyOuterShell, /*busy=*/!entry);
  UpdateInitialVentComponent();
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  // Only the first visit puts the components where the template has them;
  // after that they stay where the user moved them.
  if (!FPlaneCutValid) {
    if (place && FTemplatePlacement && FTemplatePlacement->FindItem(TemplateShellStyleName()))
      for (int32_t i = 0; i < place->Components().Count(); ++i)
        PlaceComponentAtTemplate(place->Components().GetComponent(i));
    FPlaneCutValid = true;
  }
  if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement); initial && place)
    initial->GetComponents().CopyPointersFrom(place->Components());
}

void TekSkinModelling::BuildStep7() {
  if (ISkinHost* host = GetHost())
    host->SetProgressInfo(
        ModellingSteps::Text("Ostrava_Skin_strInitialElectronicsPlacement", "Initial electronics placement"));
  PrepareInitialPlacement(/*shellTransparency=*/120, /*entry=*/false);
  if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement)) {
    THearingInstrumentComponentList& list = initial->GetComponents();
    const int32_t index = list.IndexOfType(ctCUSTOM1, 0);
    if (auto* electronics =
            index >= 0 ? dynamic_cast<THearingInstrumentMainElectronicsComponent*>(list.GetComponent(index)) : nullptr)
      electronics->LockToXZPlane = false;
  }
  RebuildFeature(FInitialPlacement, /*busy=*/true);
}

bool TekSkinModelling::EnterStep7() {
  SetViews(true, true, false, false, true, false, false, false, false, false, false, true);
  if (ISkinHost* host = GetHost())
    host->ShowProgressWindow(
        ModellingSteps::Text("Ostrava_Skin_strInitialElectronicsPlacement", "Initial electronics placement"),
        ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"), 2);
  PrepareInitialPlacement(/*shellTransparency=*/75, /*entry=*/true);
  if (auto* document = dynamic_cast<TAssyForm*>(GetDocument()); document && FInitialPlacement)
    document->EditFeature(FInitialPlacement, true);
  return true;
}

// ---- Step 8: second add/remove material

void TekSkinModelling::PrepareAddRemoveMaterial2() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents)) place->RefreshDisplayModels();
  UpdatePlacementMatrix();
  AlignFilletToTransducer();
}

void TekSkinModelling::BuildStep8() {
  PrepareAddRemoveMaterial2();
  if (ISkinHost* host = GetHost())
    host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strAddRemove", "Add/remove material"));
  RebuildFeature(FAddRemoveMaterial2, /*busy=*/true);
}

bool TekSkinModelling::EnterStep8() {
  PrepareAddRemoveMaterial2();
  SetViews(true, true, false, false, true, false, false, false, false, false, false, false);
  EditField(FAddRemoveMaterial2);
  return true;
}

// ---- Step 9: intersection cut

bool TekSkinModelling::PrepareIntersectionCut(bool entry) {
  if (ModellingSteps::IsBuilt(FKeepLargest)) return true;
  ISkinHost* host = GetHost();
  auto step = [host, entry] {
    if (host && entry) host->StepProgressWindow();
  };
  const bool fullConcha = GetShellStyle() == 2;
  // The copy is quick: no wait cursor for it even on the way.
  RebuildFeature(FCopyShell, /*busy=*/false);
  step();
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"));
  if (auto* close = dynamic_cast<IHearingShellClosingPlane*>(FCloseByPlaneCut)) close->SetCloseOption(!fullConcha);
  RebuildFeature(FCloseByPlaneCut, /*busy=*/!entry);
  step();
  if (ModellingPlacementSteps::Failed(FCloseByPlaneCut)) {
    ShowStepWarning("TCavityWarningElectronicsForm");
    return false;
  }
  if (auto* links = dynamic_cast<IHearingShellStepLinks*>(FCavityTopFullConcha)) links->ClearStepLinks();
  // Only a full concha's top is cut into the closed ear here; the other
  // styles append it after the cut.
  if (fullConcha)
    if (IFeatureInterface* cavity = FCavityTopFullConcha ? GetFeatureInterface(FCavityTopFullConcha) : nullptr)
      if (TFeatureTreeItem* top = TreeFieldItem("FModel7")) cavity->AddFeatureLink(top);
  RebuildFeature(FCavityTopFullConcha, /*busy=*/!entry);
  step();
  if (ModellingPlacementSteps::Failed(FCavityTopFullConcha)) {
    ShowStepWarning("TCavityWarningElectronicsForm");
    return false;
  }
  RebuildFeature(FKeepLargest, /*busy=*/!entry);
  step();
  return true;
}

void TekSkinModelling::BuildStep9() {
  ISkinHost* host = GetHost();
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strCopyShellModel", "Copy shell model"));
  if (!PrepareIntersectionCut(/*entry=*/false)) {
    FStopStep = 7;
    return;
  }
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strIntersectionCut", "Intersection cut"));
  if (auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull)) {
    cut->SetCutFullConcha(GetShellStyle() == 2);
    cut->ShowCutModel(50);
  }
  if (SplineCutOutdated()) {
    ShowStepWarning("TSplineCutErrorWarning2Form");
    FStopStep = 9;
    return;
  }
  RebuildFeature(FSplineCutFull, /*busy=*/true);
  if (ModellingPlacementSteps::Failed(FSplineCutFull)) {
    ShowStepWarning("TSplineCutErrorWarningForm");
    FStopStep = 9;
  }
}

bool TekSkinModelling::EnterStep9() {
  ISkinHost* host = GetHost();
  if (TSysModel* output = ModellingSteps::OutputModelOf(FAddRemoveMaterial2)) output->RenderRefresh = 1;
  if (host)
    host->ShowProgressWindow(
        ModellingSteps::Text("Ostrava_Skin_strPreparingIntersectionCut", "Preparing intersection cut..."),
        ModellingSteps::Text("Ostrava_Skin_strCopyShell", "Copy shell"), 4);
  if (!PrepareIntersectionCut(/*entry=*/true)) {
    GoBackToStep(7);
    return false;
  }
  if (host) host->HideProgressWindow();
  SetViews(false, true, false, true, false, false, false, false, false, false, false, false);
  if (auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull)) {
    cut->SetCutFullConcha(GetShellStyle() == 2);
    cut->ShowCutModel(0);
  }
  EditField(FSplineCutFull);
  FIntersectionCutOpened = true;
  return true;
}

bool TekSkinModelling::SplineCutOutdated() {
  auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull);
  if (!cut) return false;
  if (cut->CutIsFast()) {
    // The first check only records that the cut was placed on this model.
    if (!FIntersectionCutOpened) {
      FIntersectionCutOpened = true;
      return false;
    }
    return cut->CutSplinesOff();
  }
  const std::vector<std::vector<TVector3f>> before =
      FIntersectionCutOpened ? cut->CutSelectionPoints() : std::vector<std::vector<TVector3f>>{};
  cut->RetraceCutSelections();
  if (!FIntersectionCutOpened) {
    FIntersectionCutOpened = true;
    return false;
  }
  return SplineSelectionsMoved(before, cut->CutSelectionPoints());
}

// ---- Step 10: loft, faceplate cut and shell

uint8_t TekSkinModelling::PrepareShell(bool entry) {
  if (SplineCutOutdated()) {
    ShowStepWarning("TSplineCutErrorWarning2Form");
    return 9;
  }
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TSysModel* above = ModellingPlacementSteps::AdjacentNodeModel(document, FSplineCutFull, /*below=*/false);
  TSysModel* below = ModellingPlacementSteps::AdjacentNodeModel(document, FSplineCutFull, /*below=*/true);
  if ((above && below && above->Facets.Count == below->Facets.Count &&
       above->Vertices.Count == below->Vertices.Count) ||
      ModellingPlacementSteps::Failed(FSplineCutFull)) {
    ShowStepWarning("TSplineCutErrorWarningForm");
    return 9;
  }
  ISkinHost* host = GetHost();
  if (host && entry)
    host->ShowProgressWindow(ModellingSteps::Text("Ostrava_Skin_strBuildingShell", "Building Shell..."),
                             ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"), 3);
  else if (host)
    host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"));
  auto step = [host, entry] {
    if (host && entry) host->StepProgressWindow();
  };
  if (auto* links = dynamic_cast<IHearingShellStepLinks*>(FAppendTop)) links->ClearStepLinks();
  if (GetShellStyle() != 2)
    if (IFeatureInterface* append = FAppendTop ? GetFeatureInterface(FAppendTop) : nullptr)
      if (TFeatureTreeItem* top = TreeFieldItem("FModel7")) append->AddFeatureLink(top);
  RebuildFeature(FAppendTop, /*busy=*/!entry);
  step();
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strLoft", "Loft"));
  UpdateLoftOptimise();
  RebuildFeature(FLoft, /*busy=*/!entry);
  if (auto* loft = dynamic_cast<IHearingShellLoft*>(FLoft); loft && loft->GetBoundaryPointsAboveFaceplate())
    if (ShowStepWarning("TEKSkinLoftOptimizationInfoForm") == 1) return 9;
  if (ModellingPlacementSteps::Failed(FLoft)) return 9;
  step();
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"));
  if (!entry)
    if (auto* cache = dynamic_cast<IHearingShellCutCache*>(FCutFaceplate)) cache->ClearCutCaches();
  RebuildFeature(FCutFaceplate, /*busy=*/!entry);
  if (ModellingPlacementSteps::Failed(FCutFaceplate)) {
    ShowStepWarning("TCavityWarningElectronicsForm");
    return 7;
  }
  step();
  if (host) host->SetProgressInfo(ModellingSteps::Text("Ostrava_Skin_strShell", "Shell"));
  if (auto* shell = dynamic_cast<TOShellFeature*>(FShellFeature)) {
    ModellingPlacementSteps::TipPlaneOf(FNewFilletTip, shell->GetGlobalThickness(), shell->CutPlanePoint,
                                        shell->CutPlaneNormal);
  }
  return 0;
}

void TekSkinModelling::BuildStep10() {
  if (const uint8_t stop = PrepareShell(/*entry=*/false)) {
    FStopStep = stop;
    return;
  }
  RebuildFeature(FShellFeature, /*busy=*/true);
  if (ModellingPlacementSteps::Failed(FShellFeature)) {
    ShowStepWarning("TCavityWarningElectronicsSplineForm");
    FStopStep = 7;
    return;
  }
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement); initial && place) {
    initial->SyncDisplayModels();
    for (size_t i = 0; i < place->DisplayModels().size(); ++i)
      if (TSysModel* target = initial->DisplayModel(static_cast<int32_t>(i)); target && place->DisplayModels()[i])
        target->Assign(*place->DisplayModels()[i]);
  }
  if (TSysModel* output = ModellingSteps::OutputModelOf(FShellFeature)) output->DisplayFlags &= ~uint8_t{8};
}

bool TekSkinModelling::EnterStep10() {
  if (const uint8_t stop = PrepareShell(/*entry=*/true)) {
    GoBackToStep(stop);
    return false;
  }
  if (ISkinHost* host = GetHost()) host->HideProgressWindow();
  SetViews(false, false, false, true, false, false, false, false, false, false, false, false);
  EditField(FShellFeature);
  return true;
}

// ---- The initial vent and the vent points of older trees

void TekSkinModelling::UpdateInitialVentComponent() {
  THearingInstrumentInitialVentComponent* vent =
      ModellingPlacementSteps::InitialVentOf(dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents));
  if (!vent) return;
  vent->Spline->Clear();
  if (FLegacyVentPoints && !FLegacyVentPoints->empty()) {
    ApplyLegacyVentPointsToComponent(*vent);
  } else if (FVentFeature && FVentFeature->GetSpline()) {
    vent->Spline->Assign(*FVentFeature->GetSpline(), /*CopyModel=*/false);
    vent->Spline->AllSet = vent->Spline->PointCount > 1;
  }
  vent->VentSource = GetMaterialsFile();
  if (FVentFeature) vent->VentID = FVentFeature->GetSelectedVentID();
}

void TekSkinModelling::ApplyLegacyVentPointsToComponent(THearingInstrumentInitialVentComponent& vent) {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TFeatureTreeItem* node = TreeFieldItem("FNewModel93");
  if (FLegacyVentPoints)
    ModellingPlacementSteps::AddLegacyPoints(*FLegacyVentPoints, *vent.Spline,
                                             document && node ? document->GetItemModel(node) : nullptr);
}

void TekSkinModelling::ApplyLegacyVentPoints() {
  if (!FLegacyVentPoints) return;
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TFeatureTreeItem* node = TreeFieldItem("FNewModel86");
  if (FVentFeature && FVentFeature->GetSpline())
    ModellingPlacementSteps::AddLegacyPoints(*FLegacyVentPoints, *FVentFeature->GetSpline(),
                                             document && node ? document->GetItemModel(node) : nullptr);
  // The points are taken over once; from then on the vent keeps its own.
  FLegacyVentPoints.reset();
}
