#pragma once
// Plane-cut sections and the helpers over a model's boundary loops: the
// loops a plane cut leaves in its plane as slices, a closed slice filled
// into a flat patch, nearest loops and nearest points on loops, loop length,
// moving a run of one loop into another, and the rim plane that the scan
// motion planner rests on an impression's opening.
//
// Loops without nodes are passed over by every search here.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/PlaneCutSectionUnitLoops.h"

class TSysBoundaryList;
class TSysFacet;
class TSysEdgeVertexPtrList;
class TSysModel;
class TSysVertex;
class TSysVertexPtr;
class TvoSlice;
class TvoSliceLayer;

// The section contours as the closed boundary loops that cutting a copy of
// the model with the plane (the side the normal points to removed) leaves in
// the plane, running as the kept part's border runs; the caller owns the
// layer, empty for a model without facets or a plane that misses it. Raises
// the cut's text when the cut fails.
TvoSliceLayer* SliceModelByPlaneCut(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);
// The sections SliceModelByPlaneCut gives, for a run of parallel planes
// through one model, at a fraction of the cost: each cut takes only the
// facets that reach near its plane, which leaves every loop in the plane
// as the whole model's cut leaves it. The model must outlive the slicer and
// stay unchanged while it is used.
class TParallelPlaneSlicer {
 public:
  TParallelPlaneSlicer(TSysModel& Model, const TVector3f& PlaneNormal);
  // The layer SliceModelByPlaneCut (Model, PlanePoint, PlaneNormal) gives;
  // the caller owns it. Raises as that does.
  TvoSliceLayer* Slice(const TVector3f& PlanePoint) const;

 private:
  struct TFacetSpan {
    const TSysFacet* Facet;
    int32_t Corners[3];
    float Low, High;  // the corners' extent along the normal
  };
  TSysModel& Model_;
  TVector3f Given_, Normal_;  // as given, and of length 1 for the facets' extent
  float Extent_ = 0;
  std::vector<const TSysVertex*> Vertices_;
  std::vector<TFacetSpan> Facets_;
  bool Ready_ = false;
};
// The cut SliceModelByPlaneCut makes is the plane-cut component of the mesh
// operations, which registers it here at start: it cuts Model in place,
// removing the side the normal points to, and answers 0, or non-zero with
// the reason in MessageText. With none registered SliceModelByPlaneCut
// raises "Cutting a model by a plane needs the plane cut of the mesh
// operations, and none is registered." for a model with facets.
using TModelPlaneCut = int32_t (*)(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                   std::string& MessageText);
void RegisterModelPlaneCut(TModelPlaneCut Cut);
// Rebuilds the model's boundary loops (building its links), drops each loop
// with a vertex farther than Tolerance from the plane and hands the rest to
// the caller, who owns the list; the model keeps an empty boundary list.
TSysBoundaryList* KeepBoundariesInPlane(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                        float Tolerance);
// A new model filling the closed slice with triangles in the plane, facing
// along PlaneNormal whichever way the slice runs, with sides near 1 (the
// planar hole closer's default edge length): the rim runs through the
// slice's points, its sides longer than that halved, and vertices are added
// inside. An empty model for an open or empty slice. A slice that cannot be
// filled (not in the plane, or crossing itself) raises the closer's reason,
// such as "No closed boundary loop in the given plane.".
TSysModel* SliceToPlanarPatch(const TvoSlice& Slice, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);

// Mean of the loop's positions (double sums); the origin for an empty loop.
void BoundaryLoopCentroid(const TSysEdgeVertexPtrList& Loop, TVector3f& C);
// The loop of the model's current boundary list (not recomputed) holding
// the vertex nearest to P, the first of equal ones; nil without a vertex.
TSysEdgeVertexPtrList* NearestBoundaryToPoint(const TSysModel* Model, const TVector3f& P);
// The other loop whose centroid lies nearest to Loop's (the first of equal
// ones); nil when there is none.
TSysEdgeVertexPtrList* NearestOtherBoundary(const TSysModel* Model, const TSysEdgeVertexPtrList* Loop);
// Node to next node once along the loop, the closing side of a ring
// included.
float BoundaryLoopLength(const TSysEdgeVertexPtrList& Loop);
// Target takes Source's circular setting and the vertices of the nodes from
// FromNode to ToNode along the links (both included); the nodes strictly
// between them leave Source, so that the two become neighbours. On an open
// loop the run stops at its end, which then takes ToNode's place.
void MoveBoundaryRun(TSysEdgeVertexPtrList& Source, TSysEdgeVertexPtrList& Target, TSysVertexPtr* FromNode,
                     TSysVertexPtr* ToNode);
// A plane resting on the model's largest boundary loop, tilted to the loop,
// then raised along y in steps of 0.1 until more than MaxFraction of the
// loop lies on its normal's side or it has risen MaxRise; true when no loop
// vertex lay farther than MaxDepth on that side on the way. Of the model's
// loops only the largest stays in its boundary list. False without loops.
bool FindRimPlane(TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal, double MaxFraction, double MaxRise,
                  double MaxDepth);
