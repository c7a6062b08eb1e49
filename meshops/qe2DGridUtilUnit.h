#pragma once
// The regular grid of surface nodes over which the grid hole closer builds
// its patch: rows follow the X axis and columns the Z axis of the hole's own
// frame. The nodes are vertex objects, so that finished nodes can be moved
// into the model as its vertices without copying. A node's Tag is its
// assign value, its Value the weight, its LinkTarget owns an optional
// texture coordinate (TvoTVector2fClass).
//
// Every accessor takes an error word: 0 on success, 1 when the row or the
// column lies outside the grid; setters then change nothing and getters
// answer -1, nil or zero.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TSysModel;
class TSysVertex;

// Assign values.
constexpr int32_t gaUnassigned = -1;
constexpr int32_t gaSet = 0;
constexpr int32_t gaInside = 2;
constexpr int32_t gaModelVertex = 11;

// The position of a node that was never set.
constexpr float kGridNeverSet = -20000.0f;

class Tqe2DGrid : public TObject {
 public:
  // Every node at the never-set marker, assign value -1, weight 1. Sizes
  // below 0 make an empty grid; the caller bounds the size (the table is
  // Rows x Cols nodes). With OneBlock the nodes are made in one block, which
  // costs a fraction of making each one on its own on a large grid; none of
  // them may then become a model vertex, and freeing a node only forgets it
  // (and frees its texture coordinate) until the grid goes.
  Tqe2DGrid(int32_t Rows, int32_t Cols, bool OneBlock = false);
  // Frees the nodes that did not become model vertices.
  ~Tqe2DGrid() override;
  Tqe2DGrid(const Tqe2DGrid&) = delete;
  Tqe2DGrid& operator=(const Tqe2DGrid&) = delete;

  int32_t GetRows() const { return rows; }
  int32_t GetCols() const { return cols; }

  // Forgets the node table without freeing the nodes; both sizes become 0.
  void Clear();
  // Frees every node with its texture coordinate.
  void FreeNodes();
  // Frees every node whose assign value is not 11; the others (model
  // vertices now) only lose their texture coordinate object.
  void FreeUnusedNodes();
  // Frees every texture coordinate object; a node with assign value 11 is
  // deleted from Model with its facets, any other node is freed.
  void FreeNodesAndModelVertices(TSysModel& Model);

  // Position (-1, -1, -1) and assign value Value; raises "Should not set
  // iAssign to 0 during hole-closing" for Value 0 (after storing it).
  void SetUnassigned(int32_t Row, int32_t Col, int32_t Value, int32_t& Err);
  void ReplaceAssign(int32_t OldValue, int32_t NewValue);
  // Raises "Should not go here!!" for a missing node inside the grid.
  int32_t GetAssign(int32_t Row, int32_t Col, int32_t& Err) const;
  // The column (row) of the nearest node with assign value 0, starting at
  // Col (Row) itself and stepping along the row (column) with wrap-round;
  // -1 when the row (column) holds none or lies outside.
  int32_t FindSetLeft(int32_t Row, int32_t Col) const;
  int32_t FindSetRight(int32_t Row, int32_t Col) const;
  int32_t FindSetUp(int32_t Row, int32_t Col) const;
  int32_t FindSetDown(int32_t Row, int32_t Col) const;

  TVector3f GetPosition(int32_t Row, int32_t Col, int32_t& Err) const;
  TSysVertex* GetNode(int32_t Row, int32_t Col, int32_t& Err) const;
  // These three set assign value 0 too.
  void SetPosition(int32_t Row, int32_t Col, const TVector3f& P, int32_t& Err);
  void SetX(int32_t Row, int32_t Col, float X, int32_t& Err);
  void SetZ(int32_t Row, int32_t Col, float Z, int32_t& Err);
  // (0, 0) for a node without one.
  TVector2f GetTexCoord(int32_t Row, int32_t Col, int32_t& Err) const;
  bool HasTexCoord(int32_t Row, int32_t Col) const;
  void SetTexCoord(int32_t Row, int32_t Col, const TVector2f& UV, int32_t& Err);
  float GetWeight(int32_t Row, int32_t Col, int32_t& Err) const;
  void SetWeight(int32_t Row, int32_t Col, float Weight, int32_t& Err);
  void SetColour(int32_t Row, int32_t Col, uint32_t Colour, int32_t& Err);

  // Each node in rows r .. rows - r - 1 (r = round((Window - 1) / 2)) and
  // in the columns likewise (all columns, wrapping round, with Wrap) gets
  // the mean position and texture coordinate of the nodes of its
  // (2r + 1)^2 window that were ever set; a node whose window holds none
  // becomes unassigned.
  void Smooth(int32_t Window, bool Wrap);
  // Gives Value to the unassigned nodes reachable from (Row, Col) in steps
  // up, left, right and down, counting them. Reaching outside the grid sets
  // Inside false and stops the fill (the caller undoes a leaked fill with
  // ReplaceAssign). An explicit stack: a hole of any size fills without
  // deep recursion.
  void FloodFill(int32_t Row, int32_t Col, int32_t& Count, bool& Inside, int32_t Value);

 private:
  bool InGrid(int32_t Row, int32_t Col) const { return Row >= 0 && Row < rows && Col >= 0 && Col < cols; }
  TSysVertex*& At(int32_t Row, int32_t Col) { return nodes[static_cast<size_t>(Row) * cols + Col]; }
  TSysVertex* At(int32_t Row, int32_t Col) const { return nodes[static_cast<size_t>(Row) * cols + Col]; }
  // The node inside the grid (Err 0), else nil with Err 1.
  TSysVertex* Checked(int32_t Row, int32_t Col, int32_t& Err) const;
  static void FreeTexCoord(TSysVertex* Node);

  // Frees one node: in a block it only leaves the table.
  void FreeNode(TSysVertex*& Node);

  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<TSysVertex*> nodes;
  // The block of a grid made with OneBlock, with its node count.
  TSysVertex* block = nullptr;
  size_t blockCount = 0;
};
