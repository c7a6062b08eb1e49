// The services the mesh operations give the core and the geometry through
// the interfaces those declare.

#include "meshops/MeshopsServices.h"

#include <memory>

#include "meshops/MeshCheckUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/SplineTubeService.h"
#include "model/operations/MeshCheckService.h"
#include "model/operations/PlanarHoleCloserService.h"
#include "model/selection/ProbeCutService.h"
#include "platform/LinkedRegistrar.h"

namespace {

// The checks the core and the geometry run over what they made: the mesh
// checks of this folder.
class TMeshCheckService : public IMeshCheckService {
 public:
  int32_t CheckInvalidBoundaryEdges(TSysModel* Model, bool Remove, bool Colour) override {
    return ::CheckInvalidBoundaryEdges(Model, Remove, Colour);
  }
  int32_t CleanSliverFacets(TSysModel* Model, bool Remove, bool Colour, const TSliverParams& Params) override {
    return ::CleanSliverFacets(Model, Remove, Colour, Params);
  }
};

TMeshCheckService gMeshChecks;

// The closer as the core's facet cut and the geometry's slice patches ask
// for it: the settings they give go to a closer of this class for the run,
// and what the run changes of them comes back.
class TRegisteredPlanarHoleCloser : public TPlanarHoleCloser {
 public:
  TRegisteredPlanarHoleCloser() {
    OModel = closer_.OModel;
    PlanePoint = closer_.PlanePoint;
    PlaneNormal = closer_.PlaneNormal;
    MaxEgdeLength = closer_.MaxEgdeLength;
    CreateBoundaryList = closer_.CreateBoundaryList;
    SplitLongEdges = closer_.SplitLongEdges;
    CreateNewVertices = closer_.CreateNewVertices;
    VertexMark = closer_.VertexMark;
    FacetMark = closer_.FacetMark;
    LinkTargetsClear = closer_.LinkTargetsClear;
  }

  int32_t Execute() override {
    closer_.OModel = OModel;
    closer_.PlanePoint = PlanePoint;
    closer_.PlaneNormal = PlaneNormal;
    closer_.MaxEgdeLength = MaxEgdeLength;
    closer_.CreateBoundaryList = CreateBoundaryList;
    closer_.SplitLongEdges = SplitLongEdges;
    closer_.CreateNewVertices = CreateNewVertices;
    closer_.VertexMark = VertexMark;
    closer_.FacetMark = FacetMark;
    closer_.LinkTargetsClear = LinkTargetsClear;
    closer_.OnFacetAppended = OnFacetAppended;
    const int32_t result = closer_.Execute();
    PlaneNormal = closer_.PlaneNormal;
    MessageText = closer_.MessageText;
    return result;
  }

 private:
  TkuClosePlanarHoleComponentA closer_;
};

std::unique_ptr<TPlanarHoleCloser> MakeRegisteredCloser() { return std::make_unique<TRegisteredPlanarHoleCloser>(); }

// The tubes of the core (a spline's display model, the selection's cutting
// tube): circular about points the core sampled itself, so the component
// takes them as they are, whatever the curve's type.
class TSplineTubeBuilder : public ISplineTubeBuilder {
 public:
  int32_t BuildTube(const TSplineTube& Tube) override {
    TqeCreateSplineCylinderComponentA tube;
    tube.OModel = Tube.OModel;
    tube.SplineCylinderDiameter = Tube.SplineCylinderDiameter;
    tube.CloseSplineEnd = Tube.CloseSplineEnd;
    tube.CloseSplineEndSphere = Tube.CloseSplineEndSphere;
    tube.Closed = Tube.Closed;
    tube.SplineType = stCatmullRom;
    tube.PerformSubdivision = false;
    tube.Precision = Tube.Precision;
    if (Tube.ImplicitCircular) tube.SplineSurfaceMethod = scmImplicitCircular;
    if (Tube.FilletLayer) tube.FilletLayer = *Tube.FilletLayer;
    tube.ReduceSelfIntersectionLevel =
        Tube.ReduceSelfIntersections ? stCylSelfIntersectAverage : stCylSelfIntersectNone;
    for (int32_t i = 0; i < Tube.ControlPoints.Count(); ++i) tube.ControlPoints.Add(Tube.ControlPoints.Get(i));
    const int32_t made = tube.Execute();
    // The points stay the caller's.
    tube.ControlPoints.Clear();
    return made;
  }
};

TSplineTubeBuilder gTubeBuilder;

// The selection's cut along a tube: one cavity component for all the runs
// of a cut, so that a later run finds what an earlier one built.
class TRegisteredProbeModelCut : public TProbeModelCut {
 public:
  int32_t Execute() override {
    cavity_.IModel = IModel;
    cavity_.ProbeModel = ProbeModel;
    cavity_.OModel = OModel;
    cavity_.CavityMethod = Inside ? cmInside : cmOutside;
    const int32_t result = cavity_.Execute();
    IntersectionsFound = cavity_.IntersectionsFound;
    MessageText = result < 0 ? cavity_.MessageText : std::string();
    return result;
  }

 private:
  TpuCavityComponentB cavity_;
};

std::unique_ptr<TProbeModelCut> MakeRegisteredCut() { return std::make_unique<TRegisteredProbeModelCut>(); }

}  // namespace

void RegisterMeshopsServices() {
  RegisterMeshCheckService(&gMeshChecks);
  RegisterPlanarHoleCloser(&MakeRegisteredCloser);
  RegisterSplineTubeBuilder(&gTubeBuilder);
  RegisterProbeModelCut(&MakeRegisteredCut);
}

WB_LINKED_REGISTRAR(MeshopsServices, RegisterMeshopsServices());
