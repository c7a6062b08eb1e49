#pragma once
// Adaptive tessellation of parametric surfaces: a callback that evaluates a
// point for a parameter pair (U, V) becomes a triangle mesh whose density
// follows the surface's curvature. Two subdivision schemes share one
// flatness test: a quadtree of squares (TessellateParametricSurface) and a
// binary tree of boxes, each halved across U or V, whose callback form is
// the base of the B-spline surface patches. Both keep neighbour links
// between cells, so that a coarse cell next to finer ones is fanned to the
// finer cells' edge vertices: the mesh has no cracks and no T-junctions.
//
// A cell covers U0 <= U <= U1 and V0 <= V <= V1; its corners are numbered 0
// (U0, V0), 1 (U1, V0), 2 (U1, V1), 3 (U0, V1); edge k joins corner k and
// corner k + 1 mod 4, and faces edge k + 2 mod 4 of its neighbour.
//
// Both trees are bounded: a tolerance of 0 or below, or a callback with a
// jump, asks for splits without end. The quadtree stops at depth
// kSquareMaxDepth and after MaxSquares squares, the binary tree at level
// kBoxMaxLevel and after its root's MaxBoxes boxes; cells beyond the bound
// stay leaves, so the mesh stays crack-free, only coarser there.
//
// Vertices and facets are made in the model as the tree grows; freeing a
// tree removes no geometry.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TSysModel;
class TSysSpline;
class TSysVertex;

// Writes the surface point for (U, V) into P.
using TSurfaceEvalMethod = std::function<void(TVector3f& P, float U, float V)>;

constexpr int32_t kSquareMaxDepth = 20;
constexpr int32_t kDefaultMaxSquares = 1 << 18;
constexpr int32_t kBoxMaxLevel = 100;
constexpr int32_t kDefaultMaxBoxes = 1 << 19;

// The flatness test: true when the surface at the cell's centre or at one
// of its edge midpoints lies farther than Tol from the plane through the
// corners' mean with their mean normal. M gets the centre point.
bool SquareNeedsSplit(const TSurfaceEvalMethod& Eval, const TVector3f (&C)[4], float U0, float U1, float V0, float V1,
                      float Tol, TVector3f& M);

class TniSubdividedSquare : public TObject {
 public:
  TniSubdividedSquare() = default;
  TniSubdividedSquare(TSysVertex* C0, TSysVertex* C1, TSysVertex* C2, TSysVertex* C3, float AU0, float AU1, float AV0,
                      float AV1);
  // Frees the children (the vertices belong to the model).
  ~TniSubdividedSquare() override;
  TniSubdividedSquare(const TniSubdividedSquare&) = delete;
  TniSubdividedSquare& operator=(const TniSubdividedSquare&) = delete;

  // A square of the same class for a child.
  virtual std::unique_ptr<TniSubdividedSquare> NewChild() const;

  // Links both ways: this square's Neighbours[Edge] and, when Square is
  // not nil, its Neighbours[Edge + 2 mod 4].
  void SetNeighbour(int32_t Edge, TniSubdividedSquare* Square);
  bool IsSplit() const { return Children[0] != nullptr; }
  // Splits while the flatness test asks for it, children 0 to 3 in order.
  // Squares counts the squares made so far against MaxSquares.
  void Refine(TSysModel* Model, float Tol, const TSurfaceEvalMethod& Eval, int32_t Depth, int32_t& Squares,
              int32_t MaxSquares);
  // Splits in four around a centre vertex at M.
  void Split(TSysModel* Model, const TSurfaceEvalMethod& Eval, const TVector3f& M);
  // The vertex in the middle of edge Edge: the split neighbour's, else new.
  TSysVertex* EdgeMidVertex(TSysModel* Model, const TSurfaceEvalMethod& Eval, int32_t Edge);
  void Triangulate(TSysModel* Model);
  void FanEdge(TSysModel* Model, TSysVertex* Centre, bool Reversed, int32_t Edge);

  TSysVertex* Corners[4] = {};
  float U0 = 0, U1 = 0, V0 = 0, V1 = 0;
  // Child k contains corner k; all nil or all set.
  std::unique_ptr<TniSubdividedSquare> Children[4];
  // The square across edge k, of the same size, or nil.
  TniSubdividedSquare* Neighbours[4] = {};
};

// Clears the model and fills it with the quadtree tessellation of the
// surface over the range. The two option bytes have no effect.
void TessellateParametricSurface(TSysModel* Model, uint8_t Option1, uint8_t Option2, const TSurfaceEvalMethod& Eval,
                                 float Tol, float U0, float U1, float V0, float V1,
                                 int32_t MaxSquares = kDefaultMaxSquares);

class TniBinaryDividedBox : public TObject {
 public:
  TniBinaryDividedBox() = default;
  // Frees both halves, then clears every neighbour's link back.
  ~TniBinaryDividedBox() override;
  TniBinaryDividedBox(const TniBinaryDividedBox&) = delete;
  TniBinaryDividedBox& operator=(const TniBinaryDividedBox&) = delete;

  // Whether the box must be halved, and across which parameter.
  virtual bool NeedsSplit(bool& AcrossV, float Tol) = 0;
  // Two new boxes of the class one level down: across V the lower and upper
  // half in V, across U in U. They have no corners or links yet.
  virtual void Split(bool AcrossV, std::unique_ptr<TniBinaryDividedBox>& ALeft,
                     std::unique_ptr<TniBinaryDividedBox>& ARight) = 0;
  // A new model vertex at corner Index (0 to 3) or, for -1, at the centre.
  virtual TSysVertex* MakeVertex(TSysModel* Model, int32_t Index) = 0;
  // The parameter point (U, V, 0) of corner Index (0 to 3), -1 the centre.
  virtual TVector3f EdgeParamPoint(int32_t Index) const = 0;

  void SetCorners(TSysVertex* C0, TSysVertex* C1, TSysVertex* C2, TSysVertex* C3);
  void SetNeighbour(int32_t Edge, TniBinaryDividedBox* Box);
  bool IsSplit() const { return SplitU || SplitV; }
  // Halves the box while NeedsSplit asks for it, up to the bounds.
  void Refine(TSysModel* Model, float Tol);
  void Triangulate(TSysModel* Model);
  // Appends to the spline the points along the root's edge Edge in rising
  // parameter order: parameter points (U, V, 0) with ParamSpace, else the
  // vertex positions; the edge's first point only with IncludeFirst.
  void CollectEdgePoints(int32_t Edge, TSysSpline* Spline, bool ParamSpace, bool IncludeFirst);
  // A copy of the model (the caller owns it) with every vertex of the tree
  // moved to its parameter point (U, V, 0).
  TSysModel* ParamSpaceCopy(TSysModel* Model);
  // The same for a grid of trees sharing one model (the patches of a
  // surface).
  static TSysModel* ParamSpaceCopy(TSysModel* Model, const std::vector<TniBinaryDividedBox*>& Roots);
  // Inserts into a trimming curve in the parameter plane a point wherever
  // it crosses a split line, and the flagged edges of this box.
  void SplitTrimCurve(TSysSpline* Spline, bool Edge0, bool Edge1, bool Edge2, bool Edge3);

  // The two halves of Box along its edge Edge when both touch it; nil for a
  // leaf or a nil box; a box halved the other way asks its half on the edge.
  static void SplitPairAlongEdge(TniBinaryDividedBox* Box, int32_t Edge, TniBinaryDividedBox*& First,
                                 TniBinaryDividedBox*& Second);
  void NeighbourPair(int32_t Edge, TniBinaryDividedBox*& First, TniBinaryDividedBox*& Second) const;

  TSysVertex* CenterVertex = nullptr;
  std::unique_ptr<TniBinaryDividedBox> Left;
  std::unique_ptr<TniBinaryDividedBox> Right;
  bool SplitU = false;
  bool SplitV = false;
  int32_t Level = 0;
  TSysVertex* Corners[4] = {};
  TniBinaryDividedBox* Neighbours[4] = {};
  // Read from the root when its Refine starts: the most boxes the tree may
  // hold.
  int32_t MaxBoxes = kDefaultMaxBoxes;

 private:
  void RefineBounded(TSysModel* Model, float Tol, int32_t& Boxes, int32_t Max);
  void SplitAcrossU(TSysModel* Model, float Tol, int32_t& Boxes, int32_t Max);
  void SplitAcrossV(TSysModel* Model, float Tol, int32_t& Boxes, int32_t Max);
  // The half that touches Edge when only one does, else nil.
  TniBinaryDividedBox* HalfOnEdge(int32_t Edge) const;
  bool HalvesTouch(int32_t Edge) const;
  void FanNeighbourEdge(TSysModel* Model, TniBinaryDividedBox* Box, int32_t Edge);
  // Down to the leaves along Edge; at a leaf, with HopNeighbours, on into
  // the neighbour's finer boxes along the shared edge.
  void CollectEdge(int32_t Edge, TSysSpline* Spline, bool ParamSpace, bool& First, bool HopNeighbours);
  void AppendLeafEdge(int32_t Edge, TSysSpline* Spline, bool ParamSpace, bool& First);
  void MoveToParams(TSysModel* Copy);
};

class TniBinaryDividedBox_FuncST : public TniBinaryDividedBox {  // NOLINT(readability-identifier-naming)
 public:
  // The range 0 to 1 in U and V and no callback.
  TniBinaryDividedBox_FuncST() = default;
  TniBinaryDividedBox_FuncST(TSysVertex* C0, TSysVertex* C1, TSysVertex* C2, TSysVertex* C3, float AU0, float AU1,
                             float AV0, float AV1);

  // Halve across U (AcrossV false) when the U side is the longer one. Not
  // when both sides are below Tol; else when one side is more than five
  // times the other or the flatness test asks for it.
  bool NeedsSplit(bool& AcrossV, float Tol) override;
  void Split(bool AcrossV, std::unique_ptr<TniBinaryDividedBox>& ALeft,
             std::unique_ptr<TniBinaryDividedBox>& ARight) override;
  // Raises "Invalid vertex index" for an index other than -1 to 3.
  TSysVertex* MakeVertex(TSysModel* Model, int32_t Index) override;
  TVector3f EdgeParamPoint(int32_t Index) const override;

  TSurfaceEvalMethod Eval;
  float U0 = 0, U1 = 1, V0 = 0, V1 = 1;

 protected:
  // A box of this class for a half; descendants make their own class.
  virtual std::unique_ptr<TniBinaryDividedBox_FuncST> NewHalf() const;
};
