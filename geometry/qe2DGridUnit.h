#pragma once
// Rectangular grids of mesh vertices that callers fill row by row (rings of a
// patch, layers of an extrusion) and turn into facets in one call; a closed
// grid wraps its last column round to the first, as a tube does.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysLinkedList.h"
#include "platform/ObjectRoot.h"

class TSysModel;
class TSysVertex;

class T2DBaseGrid : public TObject {
 public:
  // Rows x Cols cells; with CreateVertices each cell gets a new vertex of
  // Model (tag -1, at (-20000, -20000, -20000)), row by row, else the cells
  // are empty. Negative sizes make an empty grid.
  T2DBaseGrid(TSysModel* Model, int32_t Rows, int32_t Cols, bool CreateVertices);
  // The vertices belong to the model and stay.
  ~T2DBaseGrid() override = default;
  T2DBaseGrid(const T2DBaseGrid&) = delete;
  T2DBaseGrid& operator=(const T2DBaseGrid&) = delete;

  int32_t GetRows() const { return rows; }
  int32_t GetCols() const { return cols; }
  // Err: -1 outside the grid, 1 for an empty cell, else 0 (P then set).
  void GetPosition(int32_t Row, int32_t Col, TVector3f& P, int32_t& Err) const;
  // Err as GetPosition; on 0 the cell's vertex moves to P and its tag
  // becomes 0.
  void SetPosition(int32_t Row, int32_t Col, int32_t& Err, const TVector3f& P);
  // Err -1 outside the grid (nothing stored), else 0.
  void SetNode(int32_t Row, int32_t Col, int32_t& Err, TSysVertex* Vertex);
  // The cell's vertex; nil outside the grid or for an empty cell.
  TSysVertex* GetNode(int32_t Row, int32_t Col) const;
  void SetColour(uint32_t AColour) { Colour = AColour; }
  // Two facets per cell between consecutive rows, in the grid's colour: a
  // closed grid cuts each cell from (i, j) to (i + 1, j + 1), an open one
  // from (i, j + 1) to (i + 1, j). A facet that would use an empty cell is
  // left out.
  void Triangulate(TSysModel* Model);

  T2DBaseGrid* Next = nullptr;
  T2DBaseGrid* Prev = nullptr;
  bool Closed = false;
  uint32_t Colour = 0xC0C0C0;

 private:
  bool Inside(int32_t Row, int32_t Col) const { return Row >= 0 && Row < rows && Col >= 0 && Col < cols; }
  size_t Cell(int32_t Row, int32_t Col) const { return static_cast<size_t>(Row) * static_cast<size_t>(cols) + Col; }

  std::vector<TSysVertex*> nodes;
  int32_t rows = 0;
  int32_t cols = 0;
};

// Owns its grids, freed from the first on.
class T2DGridList : public TObject {
 public:
  T2DGridList() = default;
  ~T2DGridList() override { syslist::DeleteAll(*this); }
  T2DGridList(const T2DGridList&) = delete;
  T2DGridList& operator=(const T2DGridList&) = delete;

  // Appends Grid, which the list owns from now on.
  void Add(T2DBaseGrid* Grid) { syslist::LinkLast(*this, Grid); }

  int32_t Count = 0;
  T2DBaseGrid* First = nullptr;
  T2DBaseGrid* Last = nullptr;
};
