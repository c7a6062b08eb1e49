#pragma once
// A facet search cube for heavy query loads. Its cells hold facet records
// instead of facets: one record per facet in a chain of arrays that never
// move, caching the facet's plane and edge planes in double precision the
// first time a query needs them. A query stores its parameters in the cube
// and sets a query mode, and the cells evaluate each record in place, so
// the closest-point and crossing searches build no candidate lists. A record
// already met by the running query carries the query's stamp, so clearing
// the marks costs one increment. Removal finds a facet's record through a
// red-black tree built on the first removal.
//
// A record is prepared from the facet's corners and normal as they are when
// a query first meets it; a facet is removed before its corners move.
// Searches that find nothing answer a nil facet: 1e20 for the closest-point
// searches and IntersectLine, +infinity for IntersectSegment and
// IntersectLineNearest. One query at a time: the query state lives here.

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/containers/BinaryTrees.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

// Aligned to cache lines: a record (three lines) is read whole by a measure.
struct alignas(64) TFacetRecord {
  TSysFacet* Facet = nullptr;  // nil once the facet has been removed
  TVector3d Normal{};
  TVector3d EdgeDir[3] = {};     // corner a to corner a + 1, unit; (0, 1, 0) for a null edge
  TVector3d EdgeNormal[3] = {};  // EdgeDir[a] x Normal: out of the triangle across edge a
  double PlaneOffset = 0;
  int32_t Stamp = 0;
  bool Prepared = false;
};

// Zeroed memory of Bytes aligned to Alignment, large pieces straight from
// the system; raises std::bad_alloc.
void* AllocateZeroPages(size_t Bytes, size_t Alignment);
void FreeZeroPages(void* Piece, size_t Bytes, size_t Alignment) noexcept;

// Record arrays are sized for growth but come as the system's zero pages,
// mapped only where a record is written: a default record is all zero bits,
// so value-initialising a fresh array needs no writes. For arrays that only
// grow, as the cube's do: a slot given back and taken again is not cleared.
template <class T>
struct TZeroPageAllocator {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  using value_type = T;
  TZeroPageAllocator() = default;
  template <class U>
  TZeroPageAllocator(const TZeroPageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateZeroPages(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeZeroPages(p, n * sizeof(T), alignof(T)); }
  // Value-initialisation: the fresh memory already reads as a default T.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
  template <class U>
  bool operator==(const TZeroPageAllocator<U>&) const {
    return true;
  }
};
using TFacetArray = std::vector<TFacetRecord, TZeroPageAllocator<TFacetRecord>>;

class TFacetNode : public TRBTreeNode {
 public:
  TFacetNode(TSysFacet* Facet, TFacetRecord* ARecord) : TRBTreeNode(Facet), Record(ARecord) {}
  TFacetRecord* Record;
};

class TijFacetSearchCube : public TFacetSearchCubeAbstract {
 public:
  // Box nil: the bounds of the indexed facets' corners. A cell size of 0
  // cuts the longest side into Max(30, 15 ln(count of the whole list) - 100)
  // cells. With SelectedOnly only facets with flag bit 0 are entered. An
  // empty list gives a cube without cells that finds nothing.
  TijFacetSearchCube(TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box, bool SelectedOnly);
  ~TijFacetSearchCube() override;

  bool CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) override;
  // Ends the running query's marks.
  void UnmarkList(TList& List) override;
  // As the base's, but -1 when no occupied cell lies within MaxDist.
  float EstimateDistance(const TVector3f& P, float MaxDist) override;

  void Insert(TSysFacet* Facet) override;
  // Nothing for a facet that has no record.
  void Remove(TSysFacet* Facet) override;
  // The closest surface point: the signed distance (negative behind the
  // facet), the facet and the point.
  float FindClosest(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float MaxDist) override;
  // The same over the cells within Radius.
  float FindClosestInRadius(const TVector3f& P, TSysFacet*& Facet, TVector3f& Point, float Radius) override;
  // The nearest crossing of the ray from P along Dir: answers its ray
  // parameter (the distance for a unit Dir).
  float IntersectSegment(const TVector3f& P, const TVector3f& Dir, TSysFacet*& Facet, TVector3f& Point) override;
  // Appends the facets with one corner (all three, with AllCorners) strictly
  // nearer than Radius; answers the list's count.
  int32_t FindInRadius(const TVector3f& P, TList& List, float Radius, bool AllCorners) override;
  // The crossing of the segment P + T1 Dir to P + T2 Dir nearest to P and its
  // distance from P.
  float IntersectLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TSysFacet*& Facet,
                      TVector3f& Point) override;
  // Appends the facets that the segment crosses (whatever ExactOnly says);
  // answers the list's count.
  int32_t CollectAlongLine(const TVector3f& P, const TVector3f& Dir, float T1, float T2, TList& List,
                           bool ExactOnly) override;
  float IntersectLineNearest(const TVector3f& Ref, const TVector3f& P, const TVector3f& Dir, float T1, float T2,
                             TSysFacet*& Facet, TVector3f& Point) override;

  // The number of records handed out (removed ones included).
  int64_t RecordCount() const;

  static constexpr int kArraySlots = 51;

  uint8_t QueryMode = 0;
  TVector3d QueryPoint{};
  TVector3d QueryEnd{};
  TVector3d QueryDir{};
  double QueryRange = 0;
  int32_t StrideY = 0, StrideZ = 0;
  double BestSqrDist = 1.7e308;
  TFacetRecord* BestRecord = nullptr;
  double BestParam = 1.7e308;
  TVector3d BestPoint{};
  TVector3d RefPoint{};
  double RadiusSqr = 0;
  TVector3d RadiusCentre{};
  bool AllCorners = false;
  TFacetArray* CurrentArray = nullptr;
  std::array<TFacetArray, kArraySlots> Arrays;
  int32_t UsedInCurrent = 0;
  // Raised after each query; the records are renumbered before it wraps.
  int32_t VisitStamp = 1;
  std::unique_ptr<TRedBlackTree> Tree;

 private:
  static TGridSetup Setup(TSysFacetList& List, float ACellSize, const TpuBoundBox3f* Box, bool SelectedOnly);
  TijFacetSearchCube(TSysFacetList& List, const TGridSetup& S, bool SelectedOnly);

  TFacetRecord* NewRecord(TSysFacet* Facet);
  // The records' keys: a bounding sphere of the facet, made endless where
  // the record's measure could come out below the facet's distance.
  void ItemKeys(const void* Item, float* Keys) const override;
  // The closest-point walk over one cell's records.
  void ClosestInCell(const TVector3f& P, const TSearchCubeCell& Cell);
  // Evaluates one record in the running query's mode; true when the facet
  // belongs in the collected list.
  bool Evaluate(TFacetRecord& R);
  void ResetBest();
  void EndQuery();
  // Mode 2 over the cells within Radius of P, then the answer.
  float Closest(const TVector3f& P, double Radius, TSysFacet*& Facet, TVector3f& Point);
  // The closest-point walk over the cells in use within R of P (G: P in
  // grid units, R in grid units), nearest first, ending at the first cell
  // that lies beyond the best record. The sorted walk gathers and sorts
  // them all; the nearest walk takes them one at a time and answers false,
  // its visits void, where two cells in use lie equally far.
  void WalkSortedCells(const TVector3f& P, const double* G, double R);
  bool WalkNearestCells(const TVector3f& P, const double* G, double R);
  // Modes 1, 3 and 4: the query's line from S along Dir.
  void SetLine(const TVector3d& S, const TVector3f& Dir, double Range);

  struct TNearCell {
    double SqrDist;  // grid units
    int32_t I, J, K;
  };
  std::vector<TNearCell> NearCells_;
  // NearCells_ for the cells in use within R of P (grid units), in the
  // order of ForEachCellInRadius.
  void GatherCellsInRadius(const double* P, double R);
  struct TAxisShare {
    double Sqr;     // the axis's share of the squared box distance
    int64_t Index;  // and of the linear cell index
  };
  std::vector<TAxisShare> AxisShares_[3];
  struct TFrontCell {
    double SqrDist;  // grid units
    int32_t At[3];   // places in the axes' lists of cells
  };
  // The records of a cell that the closest-point walk may measure, with
  // the squared distance to their triangles.
  struct TCandidate {
    int32_t Slot;
    double Triangle;
  };
  std::vector<TCandidate> Candidates_;
  // The first corner key of the best record's slot in the closest-point
  // walk (the others TSlotTriangles::kCornerStride apart); nil when none.
  const float* BestCorners_ = nullptr;
};
