#pragma once
// Welds the corners of a triangle soup into shared vertices. A corner takes
// the first vertex of its unit cell (each coordinate rounded to the nearest
// integer, halves to even) that lies within the tolerance on every axis, or
// else a new vertex appended to that cell. Handed over, the vertices come in
// ascending cell order (z first, then y, then x) and, within a cell, in the
// order they were made.
//
// A unit cell of a few tens of points keeps them side by side and is
// searched point by point, one short run of memory. A crowded cell is
// searched by fine cells a few tolerances wide instead, found through one
// hash table for the whole grid: a corner is compared only with the points
// of its own fine cell and of the neighbours within reach of the tolerance
// (a match in another unit cell does not count), and a corner met again at
// exactly the position of a point gets that point without looking further,
// since a point is only made where no earlier one was near. A fine cell
// holds about one point for any mesh whose vertices lie some tolerances
// apart, so the cost of a corner grows neither with the points of its unit
// cell (a mesh in metres puts them all in one) nor with the facet order. A
// small table of recently welded corners answers repeats first.
//
// A reader that can pass over its corners twice may first Place every
// corner (which welds positions and makes no vertex), then MakeVertices,
// which makes them in the order they will be handed over, so that the
// vertex ring runs through memory front to back; each corner's vertex is
// then VertexOf the number Place gave it. A reader that holds all its
// corners may PlaceAll of them instead: since corners of different unit
// cells never weld, it welds cell by cell, and a crowded cell block by
// block where no corner lies near another block's, each group's corners in
// their own order, so that whatever the order of the facets the tables a
// corner reads are in the cache. The welding is the same every way.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/containers/MemoryUtils.h"
#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysVertex;
class TSysVertexList;

class TSysWeldGrid {
 public:
  // ExpectedCorners sizes the tables; they grow as needed.
  TSysWeldGrid(float Tolerance, size_t ExpectedCorners);
  // Frees the vertices that were not handed over.
  ~TSysWeldGrid();
  TSysWeldGrid(const TSysWeldGrid&) = delete;
  TSysWeldGrid& operator=(const TSysWeldGrid&) = delete;

  // The vertex of a corner; Created tells whether it is new. A corner with a
  // coordinate that is no finite number never welds: it gets a vertex of its
  // own (file readers refuse such corners before they come here).
  TSysVertex* Weld(const TVector3f& P, bool& Created);

  // The number of the corner's welded point (numbered in the order they are
  // made), without making its vertex. Not to be mixed with Weld.
  uint32_t Place(const TVector3f& P);
  // Places Count corners as Place would one after the other (the same
  // welding and the same hand-over order), writing each corner's point to
  // Points; only the numbers given to the points differ. Once, on a grid
  // that holds no point (else they are placed one by one); no Place
  // follows it.
  void PlaceAll(const TVector3f* Corners, size_t Count, uint32_t* Points);
  // Makes the vertex of every point placed, in the order MoveInto hands them
  // over, and frees the search tables: no corner is placed after it.
  void MakeVertices();
  TSysVertex* VertexOf(uint32_t Point) const { return vertices_[Point]; }
  // By point, its place in the hand-over order.
  TScratchVector<uint32_t> HandOverPlaces() const;
  // Asks memory ahead for VertexOf and PositionOf of Point.
  void PrefetchPoint(uint32_t Point) const {
    __builtin_prefetch(&vertices_[Point]);
    __builtin_prefetch(&positions_[Point]);
  }
  // The position of a point: that of the corner that made it.
  const TVector3f& PositionOf(uint32_t Point) const { return positions_[Point]; }

  // Appends every vertex to List in cell order; the grid keeps none. After
  // Place, MakeVertices comes first.
  void MoveInto(TSysVertexList& List);
  size_t VertexCount() const { return positions_.size(); }

 private:
  struct TPoint {
    float X, Y, Z;
    uint32_t Id;
  };
  struct TCell {
    uint32_t Key[3];             // bits of the rounded x, y, z (negative zero made positive)
    uint32_t Count = 0;          // its points
    bool Split = false;          // searched by the fine cells
    std::vector<TPoint> Points;  // until split, in the order they were made
  };
  // A fine cell: the latest point made in it, whose position names the cell
  // and answers most corners without another read; the others follow
  // through next_.
  struct TFineSlot {
    TVector3f Position;
    uint32_t Head;  // kNone for an empty slot
  };
  struct TRecent {
    uint32_t Key[3];  // bits of the corner's x, y, z
    uint32_t Id;      // the point, kNone for an empty slot
  };
  struct TFineKey {
    int64_t I[3];
    bool operator==(const TFineKey&) const = default;
  };
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  // The earliest made point of P's unit cell within the tolerance of P, or
  // kNone. P is finite.
  uint32_t Search(const TVector3f& P) const;
  // Appends a point at P to the unit cell Cell; all or nothing.
  uint32_t Add(const TVector3f& P, uint32_t Cell, bool Finite);
  // Puts a point of a split cell at the head of its fine cell's chain.
  void LinkIntoFine(uint32_t Id);
  // The cell of Key, or kNone.
  uint32_t FindCell(const uint32_t Key[3]) const;
  // The point of P, made (with its vertex when MakeVertex) when none is near
  // enough; Created tells whether it is new.
  uint32_t Find(const TVector3f& P, bool MakeVertex, bool& Created);
  uint32_t FindOrAddCell(const uint32_t Key[3]);
  void GrowCells();
  static TFineKey FineKeyOf(const TVector3f& P);
  // The slot of the fine cell Key (of which P is a point, when Own), or the
  // empty slot where it goes.
  const TFineSlot& FineSlot(const TFineKey& Key, uint64_t Hash, const TVector3f& P, bool Own) const;
  // The bit of a fine cell's hash in a table of Words words; it takes other
  // bits of the hash than the slot's index.
  static uint64_t OccupiedBit(uint64_t Hash, size_t Words) { return (Hash >> 20) & (Words * 64 - 1); }
  bool MayHold(uint64_t Hash) const {
    const uint64_t bit = OccupiedBit(Hash, occupied_.size());
    return (occupied_[bit >> 6] >> (bit & 63)) & 1;
  }
  void MarkHeld(uint64_t Hash) {
    const uint64_t bit = OccupiedBit(Hash, occupied_.size());
    occupied_[bit >> 6] |= uint64_t(1) << (bit & 63);
  }
  void ResetFineCells(size_t Slots);
  void GrowFineCells();
  void ReleaseSearch();
  // Whether the corners of Count, grouped into blocks (Group, sorted),
  // may be placed block by block: no corner lies within the tolerance of
  // another of its unit cell in another block. Edge lists the corners that
  // reach over their block's border.
  bool BlocksKeepNearCornersTogether(const TVector3f* Sorted, const uint32_t* Group, const uint32_t* Cell,
                                     const std::vector<uint32_t>& Edge) const;
  // The points in hand-over order.
  std::vector<uint32_t> HandOverOrder() const;

  float tolerance_;
  double reach_;  // how far a match can lie from a corner on one axis
  std::vector<TCell> cells_;
  std::vector<uint32_t> cellSlots_;  // cell index, kNone for empty; size a power of two
  uint32_t lastCell_ = kNone;
  std::vector<TRecent> recent_;  // direct-mapped by the hash of the corner
  std::vector<TFineSlot> fine_;  // open addressing; size a power of two
  // One bit per hash of a fine cell, set for every cell with points: most
  // cells a search looks at are empty, and this small table, unlike fine_,
  // stays in the cache. Eight bits a slot of fine_.
  std::vector<uint64_t> occupied_;
  size_t fineCount_ = 0;
  size_t fineSlots_;  // the size of fine_ once a unit cell is split
  // By point: the point made before it in its fine cell, its unit cell, its
  // position and its vertex (nil until made and after the hand-over).
  std::vector<uint32_t> next_;
  TScratchVector<uint32_t> cellOf_;
  TScratchVector<TVector3f> positions_;
  TScratchVector<TSysVertex*> vertices_;
  // After PlaceAll: by point, the corner that made it, the point's place
  // within its unit cell when handed over.
  TScratchVector<uint32_t> maker_;
  bool madeByBlocks_ = false;  // some cell's points were made block by block
};

// The pooled vertex-facet links of a model whose vertices are in the order a
// grid handed them over, from each corner's place in that order (Corners,
// three a facet in list order; -1 leaves a corner unlinked), as
// BuildVertexFacetLinks would lay them out. Raises on a place outside the
// ring. Nothing is done when the links are built already.
void BuildLinksFromRingPlaces(TSysModel& Model, const int32_t* Corners);
