/*
 * Turns a surface given as a function of U and V into facets, refining where it bends more than a
 * tolerance. One route is a quadtree, run from start to finish by TessellateParametricSurface; the
 * other is a binary tree of boxes that halves one direction at a time and can also yield edge
 * curves and a copy laid out in parameter space. In both, boxes link to their neighbours so that a
 * split reuses the vertex already made on a shared edge, and a coarse box fans to the finer points
 * beside it, leaving no gaps. Refinement must therefore finish before triangulation starts.
 * Vertices belong to the model; the trees only point to them.
 */
#include "geometry/niSurfaceUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

// The two corners of edge k in rising parameter order (U along edges 0 and
// 2, V along edges 1 and 3).
constexpr int32_t kEdgeCorners[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};

TVector3f Evaluate(const TSurfaceEvalMethod& Eval, float U, float V) {
  TVector3f p{};
  Eval(p, U, V);
  return p;
}

}  // namespace

// Measures the surface at the middle of the square and of its four sides against a plane through
// the mean of the corners. The plane's normal averages the normals of the four triangles between
// that mean and the sides, so a square whose corners are not flat still gets a balanced plane.
// With corners at z = 0, a middle at z = 0.2 and Tol 0.1, the answer is true. M is set whatever
// the answer, so the caller can reuse it as the centre vertex.
bool SquareNeedsSplit(const TSurfaceEvalMethod& Eval, const TVector3f (&C)[4], float U0, float U1, float V0, float V1,
                      float Tol, TVector3f& M) {
  const float um = (U0 + U1) / 2, vm = (V0 + V1) / 2;
  M = Evaluate(Eval, um, vm);
  TVector3f a{};
  for (const TVector3f& c : C) a = VectorAdd3f(a, VectorScale3f(c, 0.25f));
  TVector3f n{};
  for (int k = 0; k < 4; ++k) {
    const TVector3f q = VectorNormalize3f(VectorCross3f(VectorSub3f(C[k], a), VectorSub3f(C[(k + 1) % 4], a)));
    n = VectorAdd3f(n, q);
  }
  n = VectorScale3f(n, 0.25f);
  if (std::fabs(PointPlaneDistance3f(M, n, a)) > Tol) return true;
  const float edges[4][2] = {{um, V0}, {um, V1}, {U0, vm}, {U1, vm}};
  for (const auto& uv : edges)
    if (std::fabs(PointPlaneDistance3f(Evaluate(Eval, uv[0], uv[1]), n, a)) > Tol) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Quadtree

TniSubdividedSquare::TniSubdividedSquare(TSysVertex* C0, TSysVertex* C1, TSysVertex* C2, TSysVertex* C3, float AU0,
                                         float AU1, float AV0, float AV1)
    : Corners{C0, C1, C2, C3}, U0(AU0), U1(AU1), V0(AV0), V1(AV1) {}

TniSubdividedSquare::~TniSubdividedSquare() = default;

std::unique_ptr<TniSubdividedSquare> TniSubdividedSquare::NewChild() const {
  return std::make_unique<TniSubdividedSquare>();
}

// Sets both directions at once. Edge k runs from corner k to corner k + 1, so the other square
// sees the shared edge as k + 2. With nil, only this side changes.
void TniSubdividedSquare::SetNeighbour(int32_t Edge, TniSubdividedSquare* Square) {
  Neighbours[Edge] = Square;
  if (Square != nullptr) Square->Neighbours[(Edge + 2) % 4] = this;
}

void TniSubdividedSquare::Refine(TSysModel* Model, float Tol, const TSurfaceEvalMethod& Eval, int32_t Depth,
                                 int32_t& Squares, int32_t MaxSquares) {
  // Each split adds four to a count that includes the squares already split: with MaxSquares 10 it
  // goes 1, 5, 9 and stops. The count is shared and children are refined depth first, so when it
  // runs out the later children stay coarse.
  if (Depth >= kSquareMaxDepth || Squares > MaxSquares - 4) return;
  const TVector3f c[4] = {Corners[0]->Position(), Corners[1]->Position(), Corners[2]->Position(),
                          Corners[3]->Position()};
  TVector3f m;
  if (!SquareNeedsSplit(Eval, c, U0, U1, V0, V1, Tol, m)) return;
  Split(Model, Eval, m);
  Squares += 4;
  for (auto& child : Children) child->Refine(Model, Tol, Eval, Depth + 1, Squares, MaxSquares);
}

// Gives the vertex halfway along an edge. If the neighbour has split, it has already made that
// vertex: for edge 1 it is corner 0 of the neighbour's child 3. Making a second one on the spot
// would open a seam between the squares.
TSysVertex* TniSubdividedSquare::EdgeMidVertex(TSysModel* Model, const TSurfaceEvalMethod& Eval, int32_t Edge) {
  TniSubdividedSquare* n = Neighbours[Edge];
  if (n != nullptr && n->IsSplit()) return n->Children[(Edge + 2) % 4]->Corners[(Edge + 3) % 4];
  const float um = (U0 + U1) / 2, vm = (V0 + V1) / 2;
  const float uv[4][2] = {{um, V0}, {U1, vm}, {um, V1}, {U0, vm}};
  return Model->AddVertex(Evaluate(Eval, uv[Edge][0], uv[Edge][1]));
}

void TniSubdividedSquare::Split(TSysModel* Model, const TSurfaceEvalMethod& Eval, const TVector3f& M) {
  TSysVertex* centre = Model->AddVertex(M);
  TSysVertex* e[4];
  for (int32_t k = 0; k < 4; ++k) e[k] = EdgeMidVertex(Model, Eval, k);
  const float um = (U0 + U1) / 2, vm = (V0 + V1) / 2;
  // Child k sits at corner k and keeps the parent's corner order, so edge numbers mean the same on
  // each level.
  TSysVertex* const corners[4][4] = {{Corners[0], e[0], centre, e[3]},
                                     {e[0], Corners[1], e[1], centre},
                                     {centre, e[1], Corners[2], e[2]},
                                     {e[3], centre, e[2], Corners[3]}};
  const float ranges[4][4] = {{U0, um, V0, vm}, {um, U1, V0, vm}, {um, U1, vm, V1}, {U0, um, vm, V1}};
  for (int32_t k = 0; k < 4; ++k) {
    Children[k] = NewChild();
    TniSubdividedSquare& c = *Children[k];
    for (int32_t j = 0; j < 4; ++j) c.Corners[j] = corners[k][j];
    c.U0 = ranges[k][0];
    c.U1 = ranges[k][1];
    c.V0 = ranges[k][2];
    c.V1 = ranges[k][3];
  }
  TniSubdividedSquare* ch[4] = {Children[0].get(), Children[1].get(), Children[2].get(), Children[3].get()};
  ch[0]->SetNeighbour(1, ch[1]);
  ch[1]->SetNeighbour(2, ch[2]);
  ch[2]->SetNeighbour(3, ch[3]);
  ch[3]->SetNeighbour(0, ch[0]);
  // Across each of this square's edges: the two children along it with the
  // neighbour's two children facing them (nil links while it is unsplit).
  constexpr int32_t along[4][2][2] = {{{0, 3}, {1, 2}}, {{1, 0}, {2, 3}}, {{2, 1}, {3, 0}}, {{3, 2}, {0, 1}}};
  // Links join only squares of equal size. While the neighbour is unsplit the children get nil
  // here; when it splits later, its own pass through this loop links both sides.
  for (int32_t k = 0; k < 4; ++k) {
    TniSubdividedSquare* n = Neighbours[k];
    if (n == nullptr) continue;
    for (const auto& pair : along[k]) ch[pair[0]]->SetNeighbour(k, n->Children[pair[1]].get());
  }
}

void TniSubdividedSquare::Triangulate(TSysModel* Model) {
  if (IsSplit()) {
    for (auto& child : Children) child->Triangulate(Model);
    return;
  }
  // The fan's centre is the mean of the corners, not a point evaluated on the surface.
  TVector3f mean{};
  for (TSysVertex* c : Corners) mean = VectorAdd3f(mean, VectorScale3f(c->Position(), 0.25f));
  TSysVertex* centre = Model->AddVertex(mean);
  for (int32_t k = 0; k < 4; ++k) FanEdge(Model, centre, /*Reversed=*/false, k);
}

// Adds the facets between Centre and one edge, following whichever side of the edge is divided
// more finely. Reversed tells that the edge belongs to the square across, whose corners run along
// it the other way; swapping a and b keeps the facets turned alike.
void TniSubdividedSquare::FanEdge(TSysModel* Model, TSysVertex* Centre, bool Reversed, int32_t Edge) {
  if (IsSplit()) {
    // Children Edge and Edge + 1 are the two that touch this edge.
    Children[Edge]->FanEdge(Model, Centre, Reversed, Edge);
    Children[(Edge + 1) % 4]->FanEdge(Model, Centre, Reversed, Edge);
    return;
  }
  TniSubdividedSquare* n = Neighbours[Edge];
  if (n == nullptr || !n->IsSplit()) {
    TSysVertex* a = Corners[Edge];
    TSysVertex* b = Corners[(Edge + 1) % 4];
    if (Reversed)
      Model->AddFacet(Centre, a, b);
    else
      Model->AddFacet(Centre, b, a);
    return;
  }
  const int32_t j = (Edge + 2) % 4;
  // The neighbour's children have nil on this side because this square is unsplit, so the walk
  // cannot bounce back here.
  n->Children[j]->FanEdge(Model, Centre, !Reversed, j);
  n->Children[(j + 1) % 4]->FanEdge(Model, Centre, !Reversed, j);
}

void TessellateParametricSurface(TSysModel* Model, uint8_t /*Option1*/, uint8_t /*Option2*/,
                                 const TSurfaceEvalMethod& Eval, float Tol, float U0, float U1, float V0, float V1,
                                 int32_t MaxSquares) {
  // Whatever the model held is lost. The root has no neighbours, so its outer edges get exactly
  // the points its own squares make.
  Model->Clear();
  TniSubdividedSquare root(Model->AddVertex(Evaluate(Eval, U0, V0)), Model->AddVertex(Evaluate(Eval, U1, V0)),
                           Model->AddVertex(Evaluate(Eval, U1, V1)), Model->AddVertex(Evaluate(Eval, U0, V1)), U0, U1,
                           V0, V1);
  int32_t squares = 1;
  root.Refine(Model, Tol, Eval, 0, squares, MaxSquares);
  root.Triangulate(Model);
}

// ---------------------------------------------------------------------------
// Binary tree

TniBinaryDividedBox::~TniBinaryDividedBox() {
  // The halves go first and unlink themselves; then each neighbour is told nil on its facing edge.
  // SetNeighbour passes that nil down to the neighbour's halves, so boxes that outlive this one
  // keep no pointer to it.
  Left.reset();
  Right.reset();
  for (int32_t k = 0; k < 4; ++k)
    if (TniBinaryDividedBox* n = Neighbours[k]) {
      Neighbours[k] = nullptr;
      n->SetNeighbour((k + 2) % 4, nullptr);
    }
}

void TniBinaryDividedBox::SetCorners(TSysVertex* C0, TSysVertex* C1, TSysVertex* C2, TSysVertex* C3) {
  Corners[0] = C0;
  Corners[1] = C1;
  Corners[2] = C2;
  Corners[3] = C3;
}

bool TniBinaryDividedBox::HalvesTouch(int32_t Edge) const {
  // A split across V leaves halves of low and high V, which both reach the U0 and U1 sides (edges
  // 3 and 1); a split across U leaves both on edges 0 and 2. False for an unsplit box.
  return SplitV ? (Edge == 1 || Edge == 3) : SplitU && (Edge == 0 || Edge == 2);
}

TniBinaryDividedBox* TniBinaryDividedBox::HalfOnEdge(int32_t Edge) const {
  if (!IsSplit() || HalvesTouch(Edge)) return nullptr;
  // Left is the lower half in either kind of split, so it holds edge 0 after a V split and edge 3
  // after a U split; Right holds edges 2 and 1.
  return Edge == 0 || Edge == 3 ? Left.get() : Right.get();
}

// Sets this side only, unlike the quadtree's version, and carries the link down to the halves
// along the edge. Where both halves touch it, each gets its counterpart from Box, or nil if Box is
// not divided there; otherwise the one half on the edge gets Box itself.
void TniBinaryDividedBox::SetNeighbour(int32_t Edge, TniBinaryDividedBox* Box) {
  Neighbours[Edge] = Box;
  if (!IsSplit()) return;
  if (HalvesTouch(Edge)) {
    TniBinaryDividedBox *first = nullptr, *second = nullptr;
    SplitPairAlongEdge(Box, (Edge + 2) % 4, first, second);
    Left->SetNeighbour(Edge, first);
    Right->SetNeighbour(Edge, second);
  } else {
    HalfOnEdge(Edge)->SetNeighbour(Edge, Box);
  }
}

// Finds the two boxes that divide Box along Edge, First being the one with the lower parameter.
// Both stay nil when Box is nil or undivided along that edge.
void TniBinaryDividedBox::SplitPairAlongEdge(TniBinaryDividedBox* Box, int32_t Edge, TniBinaryDividedBox*& First,
                                             TniBinaryDividedBox*& Second) {
  First = Second = nullptr;
  // The halves that touch the edge alternate with the other kind of split,
  // so the walk ends at a leaf or a pair within the tree's depth.
  while (Box != nullptr && Box->IsSplit()) {
    if (Box->HalvesTouch(Edge)) {
      First = Box->Left.get();
      Second = Box->Right.get();
      return;
    }
    Box = Box->HalfOnEdge(Edge);
  }
}

void TniBinaryDividedBox::NeighbourPair(int32_t Edge, TniBinaryDividedBox*& First, TniBinaryDividedBox*& Second) const {
  SplitPairAlongEdge(Neighbours[Edge], (Edge + 2) % 4, First, Second);
}

void TniBinaryDividedBox::Refine(TSysModel* Model, float Tol) {
  int32_t boxes = 1;
  RefineBounded(Model, Tol, boxes, MaxBoxes);
}

void TniBinaryDividedBox::RefineBounded(TSysModel* Model, float Tol, int32_t& Boxes, int32_t Max) {
  bool acrossV = true;
  // The limits are tested first, so NeedsSplit evaluates nothing once they are reached. A split
  // adds two boxes: with Max 5 the count goes 1, 3, 5 and stops.
  if (Level < kBoxMaxLevel && Boxes <= Max - 2 && NeedsSplit(acrossV, Tol)) {
    if (acrossV)
      SplitAcrossV(Model, Tol, Boxes, Max);
    else
      SplitAcrossU(Model, Tol, Boxes, Max);
    return;
  }
  // Only leaves get a centre vertex, and Triangulate needs it, so Refine has to run first.
  CenterVertex = MakeVertex(Model, -1);
}

// Halves the U range. The halves must have their ranges and callback from Split before MakeVertex
// is called on them, while their corners can be filled in only once the two middle vertices are
// known.
void TniBinaryDividedBox::SplitAcrossU(TSysModel* Model, float Tol, int32_t& Boxes, int32_t Max) {
  std::unique_ptr<TniBinaryDividedBox> l, r;
  Split(/*AcrossV=*/false, l, r);
  TniBinaryDividedBox *p0f, *p0s, *p2f, *p2s;
  NeighbourPair(0, p0f, p0s);
  NeighbourPair(2, p2f, p2s);
  // The neighbour below, if divided here, already has the middle vertex as corner 2 of its low-U
  // half; reusing it keeps the edge closed. Otherwise the left half makes it at its own corner 1.
  TSysVertex* e0 = p0f ? p0f->Corners[2] : l->MakeVertex(Model, 1);
  TSysVertex* e2 = p2f ? p2f->Corners[1] : l->MakeVertex(Model, 2);
  l->SetCorners(Corners[0], e0, e2, Corners[3]);
  r->SetCorners(e0, Corners[1], Corners[2], e2);
  // The owning pointers are nil after the moves below, so plain ones are kept for linking and
  // refining.
  TniBinaryDividedBox* lb = l.get();
  TniBinaryDividedBox* rb = r.get();
  lb->Neighbours[0] = p0f;
  lb->Neighbours[1] = rb;
  lb->Neighbours[2] = p2f;
  // The left half holds all of edge 3 and takes over the link. The box across may go on pointing
  // at this box, since the later walks descend from it to the half.
  lb->Neighbours[3] = Neighbours[3];
  rb->Neighbours[0] = p0s;
  rb->Neighbours[1] = Neighbours[1];
  rb->Neighbours[2] = p2s;
  rb->Neighbours[3] = lb;
  Left = std::move(l);
  Right = std::move(r);
  SplitU = true;
  Boxes += 2;
  // The neighbours' links are updated before refining, so that splits further down find each
  // other's middle vertices.
  if (p0f) p0f->SetNeighbour(2, lb);
  if (p0s) p0s->SetNeighbour(2, rb);
  if (p2f) p2f->SetNeighbour(0, lb);
  if (p2s) p2s->SetNeighbour(0, rb);
  lb->RefineBounded(Model, Tol, Boxes, Max);
  rb->RefineBounded(Model, Tol, Boxes, Max);
}

// The same steps as SplitAcrossU for the V range: the middle vertices lie on edges 1 and 3, and
// Left is the low-V half.
void TniBinaryDividedBox::SplitAcrossV(TSysModel* Model, float Tol, int32_t& Boxes, int32_t Max) {
  std::unique_ptr<TniBinaryDividedBox> l, r;
  Split(/*AcrossV=*/true, l, r);
  TniBinaryDividedBox *p1f, *p1s, *p3f, *p3s;
  NeighbourPair(1, p1f, p1s);
  NeighbourPair(3, p3f, p3s);
  TSysVertex* e1 = p1f ? p1f->Corners[3] : l->MakeVertex(Model, 2);
  TSysVertex* e3 = p3f ? p3f->Corners[2] : l->MakeVertex(Model, 3);
  l->SetCorners(Corners[0], Corners[1], e1, e3);
  r->SetCorners(e3, e1, Corners[2], Corners[3]);
  TniBinaryDividedBox* lb = l.get();
  TniBinaryDividedBox* rb = r.get();
  lb->Neighbours[0] = Neighbours[0];
  lb->Neighbours[1] = p1f;
  lb->Neighbours[2] = rb;
  lb->Neighbours[3] = p3f;
  rb->Neighbours[0] = lb;
  rb->Neighbours[1] = p1s;
  rb->Neighbours[2] = Neighbours[2];
  rb->Neighbours[3] = p3s;
  Left = std::move(l);
  Right = std::move(r);
  SplitV = true;
  Boxes += 2;
  if (p1f) p1f->SetNeighbour(3, lb);
  if (p1s) p1s->SetNeighbour(3, rb);
  if (p3f) p3f->SetNeighbour(1, lb);
  if (p3s) p3s->SetNeighbour(1, rb);
  lb->RefineBounded(Model, Tol, Boxes, Max);
  rb->RefineBounded(Model, Tol, Boxes, Max);
}

void TniBinaryDividedBox::Triangulate(TSysModel* Model) {
  if (IsSplit()) {
    Left->Triangulate(Model);
    Right->Triangulate(Model);
    return;
  }
  for (int32_t k = 0; k < 4; ++k) {
    // Nil means there is no box across or it is coarser here, so this box's own edge is the
    // finest. The corners are passed in the opposite order to the quadtree's fan, so the two
    // routes turn their facets opposite ways.
    if (Neighbours[k] == nullptr)
      Model->AddFacet(CenterVertex, Corners[k], Corners[(k + 1) % 4]);
    else
      FanNeighbourEdge(Model, Neighbours[k], (k + 2) % 4);
  }
}

void TniBinaryDividedBox::FanNeighbourEdge(TSysModel* Model, TniBinaryDividedBox* Box, int32_t Edge) {
  if (!Box->IsSplit()) {
    // The box across runs along the shared edge the other way, hence its corners are taken last to
    // first.
    Model->AddFacet(CenterVertex, Box->Corners[(Edge + 1) % 4], Box->Corners[Edge]);
  } else if (Box->HalvesTouch(Edge)) {
    FanNeighbourEdge(Model, Box->Left.get(), Edge);
    FanNeighbourEdge(Model, Box->Right.get(), Edge);
  } else {
    FanNeighbourEdge(Model, Box->HalfOnEdge(Edge), Edge);
  }
}

// With IncludeFirst false the run leaves out its starting point, so several edges can be chained
// into one curve without doubling the joints.
void TniBinaryDividedBox::CollectEdgePoints(int32_t Edge, TSysSpline* Spline, bool ParamSpace, bool IncludeFirst) {
  bool first = IncludeFirst;
  CollectEdge(Edge, Spline, ParamSpace, first, /*HopNeighbours=*/true);
}

void TniBinaryDividedBox::CollectEdge(int32_t Edge, TSysSpline* Spline, bool ParamSpace, bool& First,
                                      bool HopNeighbours) {
  if (IsSplit()) {
    if (HalvesTouch(Edge)) {
      Left->CollectEdge(Edge, Spline, ParamSpace, First, HopNeighbours);
      Right->CollectEdge(Edge, Spline, ParamSpace, First, HopNeighbours);
    } else {
      HalfOnEdge(Edge)->CollectEdge(Edge, Spline, ParamSpace, First, HopNeighbours);
    }
    return;
  }
  // If the box across is halved along this edge, the facets use its extra points, so the curve
  // must too: a leaf from U 0 to 1 beside two halves gives 0, 0.5 and 1. Hopping is switched off
  // for the far side, or it would lead straight back.
  if (HopNeighbours) {
    TniBinaryDividedBox *f = nullptr, *s = nullptr;
    NeighbourPair(Edge, f, s);
    if (f != nullptr) {
      const int32_t facing = (Edge + 2) % 4;
      f->CollectEdge(facing, Spline, ParamSpace, First, /*HopNeighbours=*/false);
      s->CollectEdge(facing, Spline, ParamSpace, First, /*HopNeighbours=*/false);
      return;
    }
  }
  AppendLeafEdge(Edge, Spline, ParamSpace, First);
}

void TniBinaryDividedBox::AppendLeafEdge(int32_t Edge, TSysSpline* Spline, bool ParamSpace, bool& First) {
  auto point = [&](int32_t corner) { return ParamSpace ? EdgeParamPoint(corner) : Corners[corner]->Position(); };
  // Only the first leaf of a run adds its starting point; for later leaves it is the end of the
  // one before.
  if (First) Spline->AddPoint(point(kEdgeCorners[Edge][0]));
  First = false;
  Spline->AddPoint(point(kEdgeCorners[Edge][1]));
}

TSysModel* TniBinaryDividedBox::ParamSpaceCopy(TSysModel* Model) { return ParamSpaceCopy(Model, {this}); }

TSysModel* TniBinaryDividedBox::ParamSpaceCopy(TSysModel* Model, const std::vector<TniBinaryDividedBox*>& Roots) {
  // The caller owns the returned model. The copy is released only at the end, so an exception on
  // the way frees it.
  auto copy = std::make_unique<TSysModel>();
  copy->Assign(*Model);
  TSysVertex* d = copy->Vertices.First;
  // Pairs the vertices by position in their lists, so the copy must list them in the source's
  // order.
  for (TSysVertex* s : Model->Vertices) {
    s->LinkTarget = d;
    d = d ? d->Next : nullptr;
  }
  // The source's scratch pointers go back to nil however the walk ends.
  struct TClear {
    TSysModel* M;
    ~TClear() {
      for (TSysVertex* v : M->Vertices) v->LinkTarget = nullptr;
    }
  } clear{Model};
  for (TniBinaryDividedBox* root : Roots)
    if (root != nullptr) root->MoveToParams(copy.get());
  return copy.release();
}

// Moves the copies of this box's vertices to their (U, V) positions, through the links
// ParamSpaceCopy has set. A vertex shared by several boxes is written by each, and the last one
// stands; vertices that are no corner or centre keep their place.
void TniBinaryDividedBox::MoveToParams(TSysModel* Copy) {
  for (int32_t k = 0; k < 4; ++k)
    if (Corners[k] != nullptr)
      if (auto* v = static_cast<TSysVertex*>(Corners[k]->LinkTarget)) v->SetPosition(EdgeParamPoint(k));
  if (CenterVertex != nullptr)
    if (auto* v = static_cast<TSysVertex*>(CenterVertex->LinkTarget)) v->SetPosition(EdgeParamPoint(-1));
  if (Left) Left->MoveToParams(Copy);
  if (Right) Right->MoveToParams(Copy);
}

// Cuts the curve along the lines between boxes; the flags say which of this box's own edges to use
// as well. A V split passes on its middle line as edge 2 of Left and edge 0 of Right, a U split as
// edges 1 and 3. For the unit square split at V = 0.5, both halves hand over the line from U 0 to
// 1 at that V. The outer border is used only if the caller sets its flags.
void TniBinaryDividedBox::SplitTrimCurve(TSysSpline* Spline, bool Edge0, bool Edge1, bool Edge2, bool Edge3) {
  if (SplitV) {
    Left->SplitTrimCurve(Spline, /*Edge0=*/false, /*Edge1=*/false, /*Edge2=*/true, /*Edge3=*/false);
    Right->SplitTrimCurve(Spline, /*Edge0=*/true, /*Edge1=*/false, /*Edge2=*/false, /*Edge3=*/false);
  } else if (SplitU) {
    Left->SplitTrimCurve(Spline, /*Edge0=*/false, /*Edge1=*/true, /*Edge2=*/false, /*Edge3=*/false);
    Right->SplitTrimCurve(Spline, /*Edge0=*/false, /*Edge1=*/false, /*Edge2=*/false, /*Edge3=*/true);
  }
  const bool flags[4] = {Edge0, Edge1, Edge2, Edge3};
  for (int32_t k = 0; k < 4; ++k) {
    if (!flags[k]) continue;
    const TVector3f a = EdgeParamPoint(k), b = EdgeParamPoint((k + 1) % 4);
    SplitSplineAtSegment(*Spline, {a.X, a.Y}, {b.X, b.Y});
  }
}

// ---------------------------------------------------------------------------
// Boxes over a callback

TniBinaryDividedBox_FuncST::TniBinaryDividedBox_FuncST(TSysVertex* C0, TSysVertex* C1, TSysVertex* C2, TSysVertex* C3,
                                                       float AU0, float AU1, float AV0, float AV1)
    : U0(AU0), U1(AU1), V0(AV0), V1(AV1) {
  SetCorners(C0, C1, C2, C3);
}

bool TniBinaryDividedBox_FuncST::NeedsSplit(bool& AcrossV, float Tol) {
  AcrossV = true;
  const float a = VectorDistance3f(Corners[0]->Position(), Corners[1]->Position());
  const float b = VectorDistance3f(Corners[0]->Position(), Corners[3]->Position());
  // Stops splitting where the box is already smaller than the tolerance both ways, however curved
  // the surface is.
  if (a < Tol && b < Tol) return false;
  const TVector3f c[4] = {Corners[0]->Position(), Corners[1]->Position(), Corners[2]->Position(),
                          Corners[3]->Position()};
  TVector3f m;
  // A box more than five times longer than wide is split even if flat. Sides 12 and 2 give 12 >
  // 10, so the long one is halved; at 6 and 2 only flatness decides. Where one side has shrunk to
  // a point this test stays true until the other drops below Tol or a limit is reached.
  const bool split = std::max(a, b) > 5 * std::min(a, b) || SquareNeedsSplit(Eval, c, U0, U1, V0, V1, Tol, m);
  // Halves the longer side; on a tie the V range is split.
  if (split && a > b) AcrossV = false;
  return split;
}

std::unique_ptr<TniBinaryDividedBox_FuncST> TniBinaryDividedBox_FuncST::NewHalf() const {
  return std::make_unique<TniBinaryDividedBox_FuncST>();
}

// Makes the halves with their ranges only; corners and neighbours are left to the caller. The
// raised Level is what lets RefineBounded stop at its depth limit.
void TniBinaryDividedBox_FuncST::Split(bool AcrossV, std::unique_ptr<TniBinaryDividedBox>& ALeft,
                                       std::unique_ptr<TniBinaryDividedBox>& ARight) {
  std::unique_ptr<TniBinaryDividedBox_FuncST> halves[2] = {NewHalf(), NewHalf()};
  for (auto& h : halves) {
    h->Level = Level + 1;
    h->Eval = Eval;
    h->U0 = U0;
    h->U1 = U1;
    h->V0 = V0;
    h->V1 = V1;
  }
  if (AcrossV) {
    const float vm = (V0 + V1) / 2;
    halves[0]->V1 = vm;
    halves[1]->V0 = vm;
  } else {
    const float um = (U0 + U1) / 2;
    halves[0]->U1 = um;
    halves[1]->U0 = um;
  }
  ALeft = std::move(halves[0]);
  ARight = std::move(halves[1]);
}

// Gives the corner's parameters as a point with U in X and V in Y; -1 stands for the middle of the
// box.
TVector3f TniBinaryDividedBox_FuncST::EdgeParamPoint(int32_t Index) const {
  switch (Index) {
    case 0:
      return {U0, V0, 0};
    case 1:
      return {U1, V0, 0};
    case 2:
      return {U1, V1, 0};
    case 3:
      return {U0, V1, 0};
    case -1:
      return {(U0 + U1) / 2, (V0 + V1) / 2, 0};
    default:
      throw Exception("Invalid vertex index");
  }
}

// Adds a new vertex on each call without looking for one at the same place, so callers first check
// whether a neighbour already has it.
TSysVertex* TniBinaryDividedBox_FuncST::MakeVertex(TSysModel* Model, int32_t Index) {
  const TVector3f uv = EdgeParamPoint(Index);
  return Model->AddVertex(Evaluate(Eval, uv.X, uv.Y));
}
