#pragma once
// The search object that mesh operations build per task: a self-sizing grid
// over a model's facets or vertices (or over points entered one by one) that
// answers the closest facet with a signed distance and the kind of feature
// hit, the closest vertex, and the items within a radius, optionally thinned
// so that no neighbour hides behind a nearer one. It can hand the whole
// search to the native mesh library instead.
//
// Inside, coordinates are world coordinates divided by CellSize, so the grid
// has cells of edge 1. A build (or InitPointGrid and entries) must come
// before any query; queries on an object without a grid find nothing.
// The search measures the elements as they were entered (the corners and
// normals of the facets, the positions of the vertices and point items),
// as it places them in its cells: a model that changes afterwards needs a
// new build. The sign of a facet distance still reads the model's links.
//
// Searches that find nothing answer 0 with a nil element; DistanceToFacet
// answers MaxDist + 1 for a facet out of reach. Callers' element data
// (flags, Value, scratch pointers) is never written.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/PointerList.h"

class TGauge;
class TSysModel;
class TSysVertex;
class TSysVertexList;
class TSysFacet;
class TpuSearchCube3D;

enum TSearchMode : uint8_t {
  sm_Exact = 0,  // each facet in every cell its triangle overlaps
  sm_Fast = 1,   // each facet only in the cell of its centroid
};

// A point item for AddPoint. The radius queries read an item's position from
// here; callers derive their own records from it and get the TSearchPoint
// pointers they entered back in the lists.
struct TSearchPoint {
  TVector3f Position;
};

class TSearch3D : public TObject {
 public:
  TSearch3D();
  ~TSearch3D() override;
  TSearch3D(const TSearch3D&) = delete;
  TSearch3D& operator=(const TSearch3D&) = delete;

  // Read by the next build, which then hands the search to the native mesh
  // library (loading it; its load errors pass on). The library holds one
  // cube for the whole process, so one such search at a time.
  void SetUseNativeLibrary(bool Value) { UseNativeLibrary = Value; }

  // 0 when built, -1 when there is no facet to index (no grid then). With
  // SelectedOnly only facets with flag bit 0 are indexed. The gauge, when
  // given, runs from ProgressFrom to ProgressTo.
  int32_t BuildForFacets(TSysModel& Model, bool SelectedOnly, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  // 0 when built, -1 when there is no vertex to index. With SelectedOnly only
  // vertices with flag bit 0.
  int32_t BuildForVertices(TSysModel& Model, bool SelectedOnly);
  // The grid that BuildForVertices makes, left empty, for a caller that
  // keeps its own table of the vertices by cell (CellOfPoint) and reads the
  // cells that FindCandidates would (CandidateCells). 0, or -1 without a
  // vertex (no grid then). Never the native library.
  int32_t SizeForVertices(TSysModel& Model, bool SelectedOnly);
  // The grid's cell count, and the linear index of the cell at which an entry
  // at P is made (-1 outside the grid or without one).
  size_t CellCount() const;
  int64_t CellOfPoint(const TVector3f& P) const;
  // Clears Cells and fills it with the grid cells that FindCandidates(P, ...,
  // Radius) reads, empty ones too, each once.
  void CandidateCells(const TVector3f& P, float Radius, std::vector<uint32_t>& Cells) const;
  // An empty point grid over the box, sized for Count points, for AddPoint
  // and AddVertex; answers 0.
  int32_t InitPointGrid(uint32_t Count, float MinX, float MaxX, float MinY, float MaxY, float MinZ, float MaxZ);
  // One grid holds either vertices or point items: entering the other kind
  // raises EInvalidOperation.
  void AddPoint(const TVector3f& P, TSearchPoint* Item);
  void AddVertex(TSysVertex* Vertex);

  // The signed distance to the nearest facet within about MaxDist (see
  // DistanceToFacet); 0 with a nil facet when none is in reach.
  float FindClosestFacet(const TVector3f& P, int32_t MaxDist, TSysFacet*& Facet);
  // The signed distance from P to the facet, negative behind the surface;
  // MaxDist + 1 when the facet lies MaxDist or farther away. Sets LastRegion.
  // With the model's vertex-facet links built, the sign at an edge or a
  // corner comes from the normals of all facets there.
  float DistanceToFacet(const TVector3f& P, const TSysFacet* Facet, float MaxDist);
  // The distance to the nearest vertex of a vertex grid; 0 with a nil vertex
  // when none.
  float FindClosestVertex(const TVector3f& P, int32_t MaxDist, TSysVertex*& Vertex);

  // Clears List and fills it with the items of the cells that the sphere
  // reaches, each once, in the order met. True when a reached cell held any.
  bool FindCandidates(const TVector3f& P, TList& List, float Radius);
  // The candidates no farther than Radius (an item at exactly Radius stays),
  // in the order met. Facets have no position: a facet grid lists none.
  void FindWithinRadius(const TVector3f& P, TList& List, float Radius);
  // The vertices or points within Radius of P, nearest first, without
  // Exclude. With FilterByAngle an entry is dropped when it lies behind a
  // nearer one, within AngleDeg of the direction from P to that one.
  void FindNeighbours(const TVector3f& P, float Radius, TList& List, const void* Exclude, bool FilterByAngle,
                      float AngleDeg);

  // Cell counts of the grid, or of the native library's cube while it is in
  // use; zeros without either.
  void GetGridSize(int32_t& NX, int32_t& NY, int32_t& NZ) const;
  int32_t GetGridSizeX() const;
  int32_t GetGridSizeY() const;
  int32_t GetGridSizeZ() const;

  std::unique_ptr<TpuSearchCube3D> Grid;
  float CellSize = 1;
  std::unique_ptr<TpuBoundBox3f> Bounds;
  TSearchMode SearchMode = sm_Exact;
  float CellsPerItem = 50;
  bool UsingNativeLibrary = false;
  bool UseNativeLibrary = false;
  // 0 before any build, 1 after a facet build, 2 after a vertex or point
  // grid.
  int32_t SearchType = 0;
  // The feature of the last DistanceToFacet: 0 inside the facet, 1 to 3 its
  // corners, 4 the edge first-second, 5 second-third, 6 third-first.
  int32_t LastRegion = 0;

 private:
  enum class TItemKind : uint8_t { None, Facets, Vertices, Points };

  // The native library when UseNativeLibrary is set (loaded here).
  void ChooseEngine();
  // Bounds := the box of the list's vertices (with SelectedOnly, of those
  // with flag bit 0); answers their count.
  int64_t TakeVertexBounds(TSysVertexList& List, bool SelectedOnly);
  // Sizes the grid for N elements over Bounds; false (no grid) when N < 1.
  bool SizeGrid(int64_t N);
  void MakeGrid();
  void SetItemKind(TItemKind Kind);
  bool ItemPosition(const void* Item, TVector3f& P) const;
  // The grid shells around P, nearest first: Scan(n, i, j, k, Best, Nearest)
  // searches cell n, which is (i, j, k), lowering Best (squared grid units) and setting
  // Nearest when it finds a nearer element.
  // Ahead(m, c) is called before shell m, c the centre cell.
  template <class Scan, class Ahead>
  void* ShellSearch(const TVector3f& P, int32_t MaxDist, double& Best, Scan&& scan, Ahead&& ahead);

  // The grid's cell lists copied into flat arrays, in the lists' order, with
  // a box per facet entry. CurrentTable answers nil while the grid has
  // changed since and a new copy does not pay yet; the scans then walk the
  // cell lists themselves.
  struct TCellTable;
  void RebuildTable();
  const TCellTable* CurrentTable();
  // Visit(item, position) for the entries of one cell, in the lists' order.
  template <class Visit>
  void ForEachInCell(const TCellTable* Table, size_t Cell, Visit&& visit);
  // The vertices or points within Radius of P, each once, in the order met.
  void CollectWithin(const TVector3f& P, TList& List, float Radius);

  std::unique_ptr<TCellTable> Table_;
  // DistanceToFacet on the given normal and corners (the facet's own, or
  // the copy a table holds of them).
  float DistanceToFacetFrom(const TVector3f& P, const TSysFacet* Facet, const TVector3f& Normal,
                            const TVector3f* Corners, float MaxDist);
  std::vector<float> BoxDistances_;
  std::vector<uint32_t> NearEntries_;
  std::vector<uint32_t> CellScratch_;
  std::vector<double> ShellShares_[3];
  TItemKind ItemKind_ = TItemKind::None;
  std::vector<std::pair<float, void*>> Scratch_;
  std::vector<TVector3f> ScratchPositions_;
};
