#pragma once
// Facet-facet intersection records: one short segment where two triangles
// cross, with the edges its end points lie on and the vertices a cut later
// makes there.

#include <cstdint>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;
class TSysVertex;
class TSysModel;

// Edge codes: -1 inside the facets, 0 to 2 the edge of facet A that starts
// at corner 0, 1 or 2, 3 to 5 the same edges of facet B.
class TpuFacetIntersect : public TObject {
 public:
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
