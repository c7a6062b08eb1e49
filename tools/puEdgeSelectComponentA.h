#pragma once
// Selects the band of facets that lies within a radius of an edge line (a
// rim left by a cut, a spline, a list of points), splitting facets on the
// way so that the band's border follows the radius closely; and the border,
// boundary and deletion steps that the chamfer and fillet components build
// on. Facet flag bit 0 is the selection mark throughout.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/PointerList.h"

class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysModel;
class TSysSpline;
class TSysVertex;

// What ClassifyFacet found out about a facet near the edge.
enum class TEdgeFacetClass { Outside, Inside, Split, Failed };

class TpuEdgeSelectComponentA : public TOperationComponent {
  WB_CLASS(TpuEdgeSelectComponentA, TOperationComponent)
  TpuEdgeSelectComponentA();
  ~TpuEdgeSelectComponentA() override;

  // 1 "Radius = 0" for a radius not above 0, -1 "OModel = nil" without an
  // output model, 1 "cannot operate on point clouds", else the band stays
  // selected in the output model: 0.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The edge is given in one of three forms; setting one forgets the other
  // two and copies the points (a closed edge repeats its first point).
  void SetEdgeTSysEdge(TSysEdgeVertexPtrList* Edge);
  void SetEdgeTSysSpline(TSysSpline* Spline);
  void SetEdgeTList(TList* Points);
  TSysEdgeVertexPtrList* GetEdgeTSysEdge() const { return EdgeTSysEdge; }
  TSysSpline* GetEdgeTSysSpline() const { return EdgeTSysSpline; }
  TList* GetEdgeTList() const { return EdgeTList; }

  float Radius = 0;

  // --- Steps the subclasses use, all on OModel -------------------------
  // Selects the band within R of the edge points (at least two of them).
  void SelectEdgeRegion(float R);
  TEdgeFacetClass ClassifyFacet(TSysFacet* Facet, float R);
  // The vertices none of whose facets is unselected, into InnerVertices.
  void CollectInnerVertices();
  // Chains the vertices that have selected and unselected facets into
  // Boundary1 and Boundary2; true when no such vertex is left over.
  bool FindSelectionBorders();
  // Takes vertices out of Border into Chain, see the source.
  static void ChainBorder(std::vector<TSysVertex*>& Border, TSysEdgeVertexPtrList& Chain);
  // The positions of the nearest and second-nearest chain vertex to P;
  // false (A and B untouched) when fewer than two lie within 1000.
  static bool TwoNearest(const TVector3f& P, const TSysEdgeVertexPtrList& Chain, TVector3f& A, TVector3f& B);
  // Boundary1 and Boundary2 become the model's boundary loops nearest to
  // the edge points' centroid (borrowed from the model's list; nil when
  // there are not enough loops).
  void FindNearestBoundaries();
  // A new chain of the model's vertices at the positions of Chain's (within
  // 1e-5); Chain's closed flag is kept. The caller owns it.
  static std::unique_ptr<TSysEdgeVertexPtrList> MatchToModel(TSysModel& Model, const TSysEdgeVertexPtrList& Chain);
  void DeleteSelectedFacets(bool DeleteIsolatedVertices);
  // Frees Boundary1 and Boundary2 when this component made them, else
  // just forgets them.
  void DropBoundaries();
  // Clears the selection bit of every facet.
  void ClearSelection();

  // Copies of the edge's points.
  TObjectListOf<TSysVertex> EdgePoints{true};
  TSysEdgeVertexPtrList* Boundary1 = nullptr;
  TSysEdgeVertexPtrList* Boundary2 = nullptr;
  bool OwnsBoundaries = false;
  std::vector<TSysVertex*> InnerVertices;
  // Facets the last selection gave up on: splits the model refused, and
  // facets whose splits kept missing the radius.
  int32_t FailedFacets = 0;

  static void DeclareProperties(TPropertyTable<TpuEdgeSelectComponentA>& p) { WB_FIELD(Radius); }

 protected:
  // The shared opening of every Execute: the output model, copied from the
  // input when there is one; raises "OModel = nil" without it.
  TSysModel& PrepareModel();
  // Runs Work on the prepared output model, guarded: 1 "cannot operate on
  // point clouds" for a model of points only, -1 with the text of an
  // exception, else Work's answer (the message cleared before it runs).
  int32_t RunOnModel(const std::function<int32_t(TSysModel&)>& Work);
  // Frees OModel's facet and vertex search cubes.
  void FreeSearchStructures();

 private:
  void ClearEdge();
  void AddEdgePoint(const TSysVertex& V);
  // The band facet list with its membership.
  struct TBand;
  // Appends the selected facets around a fresh split vertex that the band
  // does not hold yet: a split of a band facet's side makes a selected half.
  static void TakeSplitHalves(TBand& Band, TSysVertex* NewVertex);

  TSysEdgeVertexPtrList* EdgeTSysEdge = nullptr;
  TSysSpline* EdgeTSysSpline = nullptr;
  TList* EdgeTList = nullptr;
  TSysVertex* LastSplitVertex = nullptr;
};
