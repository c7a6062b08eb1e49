#pragma once
// Welds the corners of a triangle soup into shared vertices. A corner takes
// the first vertex of its unit cell (each coordinate rounded to the nearest
// integer, halves to even) that lies within the tolerance on every axis, or
// else a new vertex appended to that cell. Handed over, the vertices come in
// ascending cell order (z first, then y, then x) and, within a cell, in the
// order they were made.
//
// The cells are kept sparse, so coordinates far apart cost no memory. A
// corner met again at exactly the same position skips the cell search: it
// always gets the vertex its first occurrence got, because vertices never
// move and are only ever appended behind the one that matched.

#include <cstddef>
#include <cstdint>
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
  size_t VertexCount() const { return entries_.size(); }

 private:
  struct TEntry {
    float X, Y, Z;
    int32_t Next;  // next vertex of the same cell, -1 at the end
    TSysVertex* Vertex;
  };
  struct TCell {
    uint32_t Key[3];  // bits of the rounded x, y, z (negative zero made positive)
    int32_t Head, Tail;
  };
  struct TExactSlot {
    uint32_t Key[3];  // bits of the corner's x, y, z
    int32_t Entry;    // -1 for an empty slot
  };

  int32_t FindOrAddCell(const uint32_t Key[3]);
  void GrowCells();
  void GrowExact();

  float tolerance_;
  std::vector<TEntry> entries_;
  std::vector<TCell> cells_;
  std::vector<int32_t> cellSlots_;  // cell index, -1 for empty; size a power of two
  std::vector<TExactSlot> exactSlots_;
  size_t exactCount_ = 0;
};
