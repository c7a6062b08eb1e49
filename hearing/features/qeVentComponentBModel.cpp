// The vent solid alone for previews and placement, and the resampling of
// the vent spline on the surface.

#include <memory>

#include "geometry/kuUtilUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/qeVentComponentB.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "tools/puCollisionDetectionComponentA.h"

// Builds a vent solid for display without joining it to the shell, and respaces the points of the
// spline. Data runs from the spline through Prepare, BuildSections and ResetVentModels into
// BuildModels, whose inner or outer solid is copied to a work model, clipped against a reference
// surface and, on request, given distances as vertex values. An exception from these steps ends as
// a false result. The progress gauge and WantWall are members that outlive the call, so both are
// put back on the success path and on the failure path.
bool TqeVentComponentB::BuildVentModel(TSysModel*& Model, TpuCollisionDetectionComponentA* Collision, bool InnerOnly,
                                       bool WithValues) {
  if (!IModel) return false;
  if (!OModel) return false;
  if (OModel != IModel) OModel->Assign(*IModel);
  bool result = false;
  bool cavityFailed = false;
  TGauge* gauge = ProgressGauge;
  ProgressGauge = nullptr;
  try {
    if (Model)
      Model->Clear();
    else
      Model = new TSysModel();
    TSysModel work;
    if (VentSpline && VentSpline->PointCount > 1 && Vent) {
      Prepare(false, false);
      BuildSections();
      ResetVentModels();
      // BuildModels reads this member and leaves the wall out when it is false, which saves that
      // work when just the channel is shown.
      WantWall = !InnerOnly;
      try {
        BuildModels(false);
      } catch (...) {
        WantWall = true;
        throw;
      }
      WantWall = true;
      TSysModel* solid = InnerOnly ? InnerVentModel.get() : OuterVentModel.get();
      if (solid->Facets.Count > 0) work.Assign(*solid);
    }
    const TVentKind kind = VentKindOf(Vent);
    TSysModel* reference = SolidModel ? IModel : ReferenceModel;
    // An open or empty solid skips the collision check and the plane sections, but still reaches
    // the clipping below if it has facets.
    if (work.Facets.Count > 0 && IsModelClosed(&work)) {
      // The solid of the preview itself is cut short; the model build left
      // its own models whole for it.
      if (kind == TVentKind::Half) HalfVentCut(&work);
      if (Collision && kind != TVentKind::Tube) {
        Collision->CollisionMethod = cmFacetIntersect;
        Collision->IModel = reference;
        Collision->ProbeModel = &work;
        Collision->TestModel = &work;
        Collision->Execute();
      }
      if (PlaneControlMode() && PlaneControls && SectionDisplay)
        for (int32_t k = 0; k < PlaneControls->Count(); ++k) {
          TPlaneControl* control = PlaneControls->Get(k);
          TSysSpline* cut = nullptr;
          if (!PlaneSectionSpline(work, control->GetPosition(), control->GetNormal(), cut, false) || !cut) continue;
          // A section with more than two points is handed to SectionDisplay; a shorter one
          // encloses nothing and is deleted here.
          if (cut->PointCount > 2) {
            cut->Color = 0xFF0000;
            cut->Name = "GridIntersection_SplineInPlane";
            SectionDisplay->Add(cut);
          } else {
            delete cut;
          }
        }
    }
    // A tube is shown whole; the other kinds are clipped to the part they share with the
    // reference.
    if (kind == TVentKind::Tube) {
      Model->Assign(work);
    } else if (work.Facets.Count > 0 && reference) {
      TpuCavityComponentB cavity;
      cavity.CreateCutBoundaries = true;
      cavity.IModel = reference;
      cavity.ProbeModel = &work;
      cavity.OModel = Model;
      cavity.CavityMethod = cmAND;
      cavityFailed = cavity.Execute() < 0;
    }
    if (WithValues && reference) {
      ColourControlPoints(InnerVentModel.get(), reference);
      TFacetSearchCubeAbstract* cube = (kind == TVentKind::Tube ? ReferenceModel : reference)->Facets.GetSearchCube();
      for (TSysVertex* v : Model->Vertices) {
        TSysFacet* f = nullptr;
        TVector3f q{};
        const float d = cube ? cube->FindClosest(v->Position(), f, q, 1e30f) : 0;
        // The distance d is negative inside the reference. With d = -0.5 and DistToSurface = 0.7
        // the offset form gives 0.2 and the plain form 0.5; negative results become 0.
        float value = OffsetDistanceValues ? d + Vent->DistToSurface : -d;
        if (value < 0) value = 0;
        v->Value = value;
      }
    }
    ReleaseWorkState();
    result = true;
  } catch (...) {
    result = false;
  }
  ProgressGauge = gauge;
  // Handled after the try block so that the gauge is already back; the half-made preview is
  // emptied and the output is again a copy of the input.
  if (cavityFailed) {
    if (OModel != IModel) OModel->Assign(*IModel);
    if (Model) Model->Clear();
  }
  return result;
}

bool TqeVentComponentB::BuildVentModelPlain(TSysModel*& Model, TSysModel* /*Reference*/) {
  return BuildVentModel(Model, nullptr, false, false);
}

void TqeVentComponentB::ResampleSpline(float Step) {
  if (!VentSpline || VentSpline->PointCount == 0 || !VentSpline->AllSet || !ReferenceModel) return;
  Prepare(true, true);
  // Step applies to this sampling alone; the spline's own parameter is restored below, before its
  // length is measured again.
  const float old = VentSpline->GetSplineParameter();
  VentSpline->SetSplineParameter(Step);
  VentSpline->UpdateLength(ReferenceModel);
  std::unique_ptr<TSysSpline> samples(VentSpline->SampledOnSurface(ReferenceModel, true));
  // The samples are a separate spline, so they survive this and refill the emptied one.
  VentSpline->Clear();
  for (TSysVertex* v : samples->Points()) VentSpline->AddPoint(v->Position())->VertexColor = 0xFF0000;
  VentSpline->SetSplineParameter(old);
  VentSpline->UpdateLength(ReferenceModel);
}
