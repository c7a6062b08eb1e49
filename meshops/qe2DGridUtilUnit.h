#pragma once
// The regular grid of surface nodes over which the grid hole closer builds
// its patch: rows follow the X axis and columns the Z axis of the hole's own
// frame. In a Tqe2DGrid the nodes are vertex objects, so that finished nodes
// can be moved into the model as its vertices without copying. The closer's
// grids hold plain samples (Tqe2DSampleGrid), which cost a fraction of a
// vertex object to make: it makes vertices only of the result nodes that its
// patch takes, a small part of the grid. A
// node's Tag is its assign value, its Value the weight, its LinkTarget owns
// an optional texture coordinate (TvoTVector2fClass).
//
// Every accessor takes an error word: 0 on success, 1 when the row or the
// column lies outside the grid; setters then change nothing and getters
// answer -1, nil or zero.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ObjectRoot.h"

// Assign values.
constexpr int32_t gaUnassigned = -1;
constexpr int32_t gaSet = 0;
constexpr int32_t gaInside = 2;
constexpr int32_t gaModelVertex = 11;

// The position of a node that was never set.
constexpr float kGridNeverSet = -20000.0f;

// The fields of a vertex that a grid node uses, named as the vertex names
// them.
struct Tqe2DGridSample {
  Tqe2DGridSample(float AX, float AY, float AZ) : X(AX), Y(AY), Z(AZ) {}
  TVector3f Position() const { return {X, Y, Z}; }
  void SetPosition(const TVector3f& P) {
    X = P.X;
    Y = P.Y;
    Z = P.Z;
  }
  float X, Y, Z;
  float Value = 0.0f;
  int32_t Tag = 0;
  uint32_t VertexColor = 0;
  void* LinkTarget = nullptr;
};

template <class TNode>
class Tqe2DGridOf : public TObject {
 public:
  // Every node at the never-set marker, assign value -1, weight 1. Sizes
  // below 0 make an empty grid; the caller bounds the size (the table is
  // Rows x Cols nodes). With OneBlock (always for samples) the nodes are
  // made in one block, which costs a fraction of making each one on its own
  // on a large grid; none of them may then become a model vertex, and
  // freeing a node only forgets it (and frees its texture coordinate) until
  // the grid goes.
  Tqe2DGridOf(int32_t Rows, int32_t Cols, bool OneBlock = false);
  // Frees the nodes that did not become model vertices.
  ~Tqe2DGridOf() override;
  Tqe2DGridOf(const Tqe2DGridOf&) = delete;
  Tqe2DGridOf& operator=(const Tqe2DGridOf&) = delete;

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
  // deleted from Model with its facets, any other node is freed. Only for
  // vertex nodes.
  void FreeNodesAndModelVertices(TSysModel& Model);

  // Position (-1, -1, -1) and assign value Value; raises "Should not set
  // iAssign to 0 during hole-closing" for Value 0 (after storing it).
  void SetUnassigned(int32_t Row, int32_t Col, int32_t Value, int32_t& Err);
  void ReplaceAssign(int32_t OldValue, int32_t NewValue);
  // Raises "Should not go here!!" for a missing node inside the grid.
  int32_t GetAssign(int32_t Row, int32_t Col, int32_t& Err) const {
    if (!InGrid(Row, Col)) {
      Err = 1;
      return gaUnassigned;
    }
    Err = 0;
    const TNode* n = At(Row, Col);
    if (!n) MissingNode();
    return n->Tag;
  }
  // The column (row) of the nearest node with assign value 0, starting at
  // Col (Row) itself and stepping along the row (column) with wrap-round;
  // -1 when the row (column) holds none or lies outside.
  int32_t FindSetLeft(int32_t Row, int32_t Col) const;
  int32_t FindSetRight(int32_t Row, int32_t Col) const;
  int32_t FindSetUp(int32_t Row, int32_t Col) const;
  int32_t FindSetDown(int32_t Row, int32_t Col) const;

  TVector3f GetPosition(int32_t Row, int32_t Col, int32_t& Err) const {
    const TNode* n = Checked(Row, Col, Err);
    return n ? n->Position() : TVector3f{};
  }
  TNode* GetNode(int32_t Row, int32_t Col, int32_t& Err) const { return Checked(Row, Col, Err); }
  // These three set assign value 0 too.
  void SetPosition(int32_t Row, int32_t Col, const TVector3f& P, int32_t& Err) {
    if (TNode* n = Checked(Row, Col, Err)) {
      n->SetPosition(P);
      n->Tag = gaSet;
    }
  }
  void SetX(int32_t Row, int32_t Col, float X, int32_t& Err);
  void SetZ(int32_t Row, int32_t Col, float Z, int32_t& Err);
  // (0, 0) for a node without one.
  TVector2f GetTexCoord(int32_t Row, int32_t Col, int32_t& Err) const;
  bool HasTexCoord(int32_t Row, int32_t Col) const;
  void SetTexCoord(int32_t Row, int32_t Col, const TVector2f& UV, int32_t& Err);
  float GetWeight(int32_t Row, int32_t Col, int32_t& Err) const {
    const TNode* n = Checked(Row, Col, Err);
    return n ? n->Value : 0.0f;
  }
  void SetWeight(int32_t Row, int32_t Col, float Weight, int32_t& Err) {
    if (TNode* n = Checked(Row, Col, Err)) n->Value = Weight;
  }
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
  TNode*& At(int32_t Row, int32_t Col) { return nodes[static_cast<size_t>(Row) * cols + Col]; }
  TNode* At(int32_t Row, int32_t Col) const { return nodes[static_cast<size_t>(Row) * cols + Col]; }
  // The node inside the grid (Err 0), else nil with Err 1.
  TNode* Checked(int32_t Row, int32_t Col, int32_t& Err) const {
    if (!InGrid(Row, Col)) {
      Err = 1;
      return nullptr;
    }
    Err = 0;
    return At(Row, Col);
  }
  [[noreturn]] static void MissingNode();
  static void FreeTexCoord(TNode* Node);

  // Frees one node: in a block it only leaves the table.
  void FreeNode(TNode*& Node);

  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<TNode*> nodes;
  // The block of a grid made with OneBlock, with its node count.
  TNode* block = nullptr;
  size_t blockCount = 0;
};

// Nodes that are vertex objects.
using Tqe2DGrid = Tqe2DGridOf<TSysVertex>;
// Nodes that are plain samples, in one block.
using Tqe2DSampleGrid = Tqe2DGridOf<Tqe2DGridSample>;
