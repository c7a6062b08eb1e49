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
// of memory. A small table of recently welded corners answers a corner met
// again at exactly the same position without a search: such a corner always
// gets the vertex its first occurrence got, because vertices never move and
// are only ever appended behind the one that matched.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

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
  // Appends every vertex to List in cell order; the grid keeps none.
  void MoveInto(TSysVertexList& List);
  size_t VertexCount() const { return count_; }

 private:
  struct TPoint {
    float X, Y, Z;
    TSysVertex* Vertex;
  };
  struct TCell {
    uint32_t Key[3];  // bits of the rounded x, y, z (negative zero made positive)
    std::vector<TPoint> Points;
  };
  struct TRecent {
    uint32_t Key[3];  // bits of the corner's x, y, z
    TSysVertex* Vertex;
  };

  size_t FindOrAddCell(const uint32_t Key[3]);
  void GrowCells();

  float tolerance_;
  size_t count_ = 0;
  std::vector<TCell> cells_;
  std::vector<int32_t> cellSlots_;  // cell index, -1 for empty; size a power of two
  size_t lastCell_ = std::numeric_limits<size_t>::max();
  std::vector<TRecent> recent_;     // direct-mapped by the hash of the corner
};
