#pragma once
// Where triangles of meshes cross each other: facet-facet intersection
// records (one short segment where two triangles cross, with the edges its
// end points lie on and the vertices a cut later makes there), the exact
// triangle-triangle test that makes them, and the base of the components
// that search for them, group them into small collisions and draw them.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/PointerList.h"

class TSysFacet;
class TSysVertex;
class TSysModel;
struct TCollisionFacet;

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

// One cluster of intersection segments: the mean of their start points and
// the sum of facet A's normal scaled by each segment's length.
class TpuSmallCollisionItem : public TObject {
 public:
  TVector3f MeanPoint{};
  TVector3f Direction{};
};

class TpuSmallCollisionItemList : public TObjectListOf<TpuSmallCollisionItem> {
 public:
  TpuSmallCollisionItemList() : TObjectListOf<TpuSmallCollisionItem>(true) {}
};

// The base of the components that find crossing triangles. A subclass runs
// the search (FindFacetIntersections per probe facet against IModel); the
// records stay in the list until cleared, for the forms to draw and read.
class TpuCollisionBaseComponentA : public TOperationComponent {
  WB_CLASS(TpuCollisionBaseComponentA, TOperationComponent)
  TpuCollisionBaseComponentA();
  ~TpuCollisionBaseComponentA() override;

  // Tests the probe facet against every facet of IModel whose search-cube
  // cells its triangle touches, appending each intersection. With
  // IgnoreNeighbours, facets sharing a side, and facets sharing a corner
  // with a segment shorter than 1e-5, are skipped. True when something was
  // appended.
  bool FindFacetIntersections(TSysFacet* Facet, bool IgnoreNeighbours);
  void ClearIntersections();
  bool GetCollisionFound() const { return CollisionFound; }
  // Clusters of segments whose ends lie closer than 1 to another's end.
  void BuildSmallCollisionItems();
  void ClearSmallCollisionItems();
  // Reorders the list so that each segment is followed by the one whose
  // start lies nearest to its end.
  void SortIntersectionsIntoChains();

  TpuFacetIntersectList& GetIntersections() { return *Intersections; }
  TpuSmallCollisionItemList* GetSmallCollisionItems() const { return SmallCollisionItems.get(); }

  // The search for one probe facet stops at its first intersection.
  bool CollisionSpeed = false;
  float SmallCollisionsLength = 0;
  // For the feature forms, which decide whether to draw the arrow.
  bool ShowSmallCollisions = false;
  // A second model whose facets subclasses test against IModel.
  TSysModel* ProbeModel = nullptr;

  static void DeclareProperties(TPropertyTable<TpuCollisionBaseComponentA>& p) {
    WB_FIELD(CollisionSpeed);
    WB_FIELD(SmallCollisionsLength);
    WB_FIELD(ShowSmallCollisions);
  }

 protected:
  bool CollisionFound = false;
  std::unique_ptr<TpuFacetIntersectList> Intersections;
  std::unique_ptr<TpuSmallCollisionItemList> SmallCollisionItems;

  // FindFacetIntersections for every facet of IModel in list order, with
  // the same records in the same order; Found(F) runs after the records of
  // a facet that found any were appended.
  void FindAllFacetIntersections(bool IgnoreNeighbours, const std::function<void(TSysFacet*)>& Found);

 private:
  // Kept between probe facets so that the search does not allocate per call.
  TList Candidates;
};
