#pragma once
// Where the triangles of meshes cross each other, as records: one short
// segment where two triangles cross, with the edges its end points lie on
// and the vertices a cut later makes there, and the exact triangle-triangle
// test that makes it. The core's curve traces and facet cut hang lists of
// them on the crossed facets (TraceData); the collision components of the
// mesh operations (meshops/puCollisionBaseComponentA.h) search for them.

#include <cstdint>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/ObjectRoot.h"

class TSysFacet;
class TSysVertex;
class TSysModel;

// Whether all three corners C lie on one side (> 0 or not) of the plane
// through Origin with normal N.
inline bool CornersOnOneSide(const TVector3f* C, const TVector3f& Origin, const TVector3f& N) {
  int32_t above = 0;
  for (int32_t k = 0; k < 3; ++k)
    if (VectorDot3f(N, VectorSub3f(C[k], Origin)) > 0) ++above;
  return above == 0 || above == 3;
}

// A facet's corners and its segment-test data, read once.
struct TCollisionFacet {
  explicit TCollisionFacet(const TSysFacet* F)
      : Test(F), C{F->Vertex[0]->Position(), F->Vertex[1]->Position(), F->Vertex[2]->Position()} {}
  TCollisionFacet(const TSysFacet* F, const TVector3f* Corners, const TVector3f& Normal)
      : Test(F, Corners, Normal), C{Corners[0], Corners[1], Corners[2]} {}
  bool HasCorner(const TVector3f& P) const {
    for (const TVector3f& c : C)
      if (c.X == P.X && c.Y == P.Y && c.Z == P.Z) return true;
    return false;
  }
  TFacetTestData Test;
  TVector3f C[3];
};

// Edge codes: -1 inside the facets, 0 to 2 the edge of facet A that starts
// at corner 0, 1 or 2, 3 to 5 the same edges of facet B.
class TpuFacetIntersect : public TObject {
 public:
  // The exact test of facets A and B: true with the segment's end points and
  // edge codes filled, oriented so that End - Start has a non-negative
  // component along nA x nB.
  bool Compute();
  // The same test for facets read beforehand (A from FacetA, B from FacetB),
  // so that a search reads its probe facet once.
  bool Compute(TCollisionFacet& A, TCollisionFacet& B);
  // False only when each facet lies wholly on one side of the other's plane.
  bool MayIntersect() const;
  // Facet B is linked to a corner (both corners of a side) of facet A. Need
  // the model's vertex-facet links.
  bool SharesVertex() const;
  bool SharesEdge() const;
  // The end point Index (0 start, 1 end) as singles.
  TVector3f GetEndPoint(int32_t Index) const;
  // Exchanges start and end: points, edge codes and vertices.
  void Reverse();
  // A new record with the same facets, points, codes, vertices, flags and
  // cluster number; the caller owns it.
  TpuFacetIntersect* Clone() const;
  float GetLength() const;
  // The facet across the edge that end point Which (0 or 1) lies on: the
  // neighbour of facet A for edge codes 0 to 2, of facet B for 3 to 5. Nil
  // for an end inside the facets or an edge without a second facet. Needs
  // the model's vertex-facet links.
  TSysFacet* NeighbourFacet(int32_t Which) const;
  TSysFacet* GetNeighbourFacet(int32_t Which) const { return NeighbourFacet(Which); }

  TSysFacet* FacetA = nullptr;
  TSysFacet* FacetB = nullptr;
  TVector3d StartPoint{};
  TVector3d EndPoint{};
  int32_t StartEdge = -1;
  int32_t EndEdge = -1;
  TSysVertex* StartVertex = nullptr;
  TSysVertex* EndVertex = nullptr;
  // For the cut's use; bit $20 is the line search cube's collection mark.
  uint8_t Flags = 0;
  // 0 while not clustered.
  int32_t Cluster = 0;
};

// Owns its records unless made otherwise: the collision search keeps its
// records in an owning list, while the per-facet lists that a curve trace
// hangs on the facets' TraceData only refer to them.
class TpuFacetIntersectList : public TObjectListOf<TpuFacetIntersect> {
 public:
  explicit TpuFacetIntersectList(bool OwnsRecords = true) : TObjectListOf<TpuFacetIntersect>(OwnsRecords) {}
};

// The record list a facet carries in its TraceData; nil when none.
TpuFacetIntersectList* FacetIntersections(const TSysFacet* Facet);

// Frees every facet's record list and each record in them once (a record
// may stand in the lists of both its facets), and clears the TraceData
// pointers.
void FreeFacetIntersectLists(TSysModel& Model);
