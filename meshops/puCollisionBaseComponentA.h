#pragma once
// Where triangles of meshes cross each other: the base of the components
// that search for facet-facet intersections, group them into small
// collisions and draw them. The intersection records and the exact
// triangle-triangle test that makes them belong to the mesh core
// (model/core/puCollisionBaseComponentARecords.h, included here): the core's
// curve traces and facet cut hang them on the facets.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/PointerList.h"

class TSysFacet;
class TSysVertex;
class TSysModel;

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

// A facet's corners and normal moved as TSysModel::TransformBy moves a
// model's (the same arithmetic, so that a placed probe meets exactly the
// facets its moved copy would).
void PlaceCollisionProbe(const TMatrix4x4f& M, TVector3f* Corners, TVector3f& Normal);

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
  // The same with the probe facet where Placement puts it (corners and
  // normal transformed as TSysModel::TransformBy moves them), so that a
  // caller testing a moved model need not copy it; nil tests it where it
  // is. The records name the facet itself.
  bool FindFacetIntersections(TSysFacet* Facet, bool IgnoreNeighbours, const TMatrix4x4f* Placement);
  // Every facet of Probe where Placement puts it (nil: where it is) in list
  // order, with the records FindFacetIntersections gives it without
  // IgnoreNeighbours, in the same order; Each(F, Found) runs after F's
  // records were appended, and true from it ends the search. Once searches
  // against the same IModel and cube contents have cost about as much as
  // making a tree of IModel, box trees over both meshes (IModel's kept, a
  // probe model's made when it comes again and refitted every time) pass
  // over whole groups of facet pairs that lie apart, so a part tested at
  // many poses meets only the facets near it.
  void FindModelIntersections(TSysModel& Probe, const TMatrix4x4f* Placement,
                              const std::function<bool(TSysFacet*, bool)>& Each);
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
  // The cube's candidates that FindFacetIntersections has met, which tells
  // FindModelIntersections what the search without trees costs.
  int64_t CandidatesSeen = 0;
  // The box trees of FindModelIntersections and what they were made for.
  struct TTreeCache;
  std::unique_ptr<TTreeCache> Trees;
};
