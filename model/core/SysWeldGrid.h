#pragma once
// Welds the corners of a triangle soup into shared vertices. A corner takes
// the first vertex of its unit cell (each coordinate rounded to the nearest
// integer, halves to even) that lies within the tolerance on every axis, or
// else a new vertex appended to that cell. Handed over, the vertices come in
// ascending cell order (z first, then y, then x) and, within a cell, in the
// order they were made.
//
// The cells are kept sparse, so coordinates far apart cost no memory, and
// each cell keeps its points side by side, so a search walks one short run
// of memory. A cell that grows crowded is cut into sub-cells a few
// tolerances wide, and a corner is then compared only with the points of its
// own sub-cell and of the neighbours within reach of the tolerance, never
// across the unit cell's border; so the cost of a corner does not grow with
// the number of points in a unit cell, and a mesh in metres welds as fast as
// the same mesh in millimetres. A
// small table of recently welded corners answers a corner met again at
// exactly the same position without a search: such a corner always gets the
// vertex its first occurrence got, because vertices never move and the first
// match is the earliest made one.
//
// A reader that can pass over its corners twice may first Place every
// corner (which welds positions and makes no vertex), then MakeVertices,
// which makes them in the order they will be handed over, so that the
// vertex ring runs through memory front to back; each corner's vertex is
// then VertexOf the number Place gave it. The welding is the same either way.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/containers/MemoryUtils.h"
#include "foundation/math/wyMath3DUnit.h"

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
  // Makes the vertex of every point placed, in the order MoveInto hands them
  // over, and frees the search tables: no corner is placed after it.
  void MakeVertices();
  TSysVertex* VertexOf(uint32_t Point) const { return vertices_[Point]; }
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
    bool Split = false;          // searched by its sub-cells
    std::vector<TPoint> Points;  // in the order they were made
  };
  // A sub-cell of a unit cell, with the latest point made in it; the others
  // follow through next_.
  struct TSubCell {
    uint64_t Offsets;  // the sub-cell's place inside its unit cell, x, y, z packed
    uint32_t Cell;     // its unit cell; kNone for an empty slot
    uint32_t Head;     // kNone while it holds no point
  };
  struct TRecent {
    uint32_t Key[3];  // bits of the corner's x, y, z
    uint32_t Id;      // the point, kNone for an empty slot
  };
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  // The earliest made point of the unit cell Cell within the tolerance of P,
  // or kNone.
  uint32_t Search(const TVector3f& P, uint32_t Cell);
  // Appends a point at P to the unit cell Cell; all or nothing.
  uint32_t Add(const TVector3f& P, uint32_t Cell, bool Finite);
  // The point of P, made (with its vertex when MakeVertex) when none is near
  // enough; Created tells whether it is new.
  uint32_t Find(const TVector3f& P, bool MakeVertex, bool& Created);
  size_t FindOrAddCell(const uint32_t Key[3]);
  void GrowCells();
  // The packed place of P's sub-cell inside its unit cell.
  uint64_t OffsetsOf(const TVector3f& P) const;
  // The slot of a sub-cell, or the empty slot where it goes.
  TSubCell& SubCellSlot(uint32_t Cell, uint64_t Offsets);
  void GrowSubCells();
  // Puts a point of a split cell at the head of its sub-cell's chain.
  void LinkIntoSubCell(uint32_t Cell, uint32_t Id);
  void ReleaseSearch();
  // The cells in hand-over order.
  std::vector<size_t> CellOrder() const;

  float tolerance_;
  std::vector<TCell> cells_;
  std::vector<int32_t> cellSlots_;  // cell index, -1 for empty; size a power of two
  size_t lastCell_ = std::numeric_limits<size_t>::max();
  std::vector<TRecent> recent_;     // direct-mapped by the hash of the corner
  double subScale_ = 1;             // sub-cells a unit cell is cut into on each axis, a power of two
  uint32_t lastSub_ = 0;            // the largest sub-cell index on an axis
  double reach_ = 0;                // how far a match can lie from a corner on one axis
  std::vector<TSubCell> subCells_;  // open addressing; size a power of two
  size_t subCellCount_ = 0;
  std::vector<uint32_t> next_;  // by point: the point made before it in its sub-cell
  // By point: its position and its vertex (nil until made and after the hand-over).
  TScratchVector<TVector3f> positions_;
  TScratchVector<TSysVertex*> vertices_;
};
