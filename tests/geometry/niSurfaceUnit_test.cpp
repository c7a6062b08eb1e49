// Adaptive tessellation, both schemes: flat cells stay whole, long boxes
// are halved across U, curved surfaces come out without cracks or
// T-junctions and within the tolerance at every facet centre, and the
// bounds stop tolerances of 0 and callbacks with jumps.

#include "geometry/niSurfaceUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

constexpr float kRadius = 2;

// A cap of the sphere of radius 2 over [-1, 1]^2 as a height field.
void SphereCap(TVector3f& P, float U, float V) { P = {U, V, std::sqrt(kRadius * kRadius - U * U - V * V)}; }
// A narrow bump on a plane over [0, 1]^2: fine cells near it, coarse ones
// elsewhere.
void Bump(TVector3f& P, float U, float V) {
  const float d = (U - 0.3f) * (U - 0.3f) + (V - 0.6f) * (V - 0.6f);
  P = {U, V, 0.4f * std::exp(-d / 0.01f)};
}

// A root box over the range with its corners already in the model.
std::unique_ptr<TniBinaryDividedBox_FuncST> MakeRoot(TSysModel& m, const TSurfaceEvalMethod& eval, float u0, float u1,
                                                     float v0, float v1) {
  auto at = [&](float u, float v) {
    TVector3f p;
    eval(p, u, v);
    return m.AddVertex(p);
  };
  auto root =
      std::make_unique<TniBinaryDividedBox_FuncST>(at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1), u0, u1, v0, v1);
  root->Eval = eval;
  return root;
}

// Every side is shared by two facets running it in opposite directions,
// except sides along the parameter border, which have one: no cracks, no
// T-junctions, one orientation.
void ExpectWatertightInside(TSysModel& m, float lo, float hi, float hiX = 0) {
  if (hiX == 0) hiX = hi;
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> directed;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++directed[{f->Vertex[k], f->Vertex[(k + 1) % 3]}];
  auto onBorder = [&](const TSysVertex* v) { return v->X == lo || v->X == hiX || v->Y == lo || v->Y == hi; };
  int open = 0;
  for (const auto& [side, count] : directed) {
    ASSERT_EQ(count, 1) << "a side used twice in one direction";
    if (directed.count({side.second, side.first}) == 0) {
      ++open;
      EXPECT_TRUE(onBorder(side.first) && onBorder(side.second))
          << "open side inside: " << side.first->X << " " << side.first->Y << " - " << side.second->X << " "
          << side.second->Y;
    }
  }
  EXPECT_GT(open, 0);
}

int MaxLevel(const TniBinaryDividedBox& b) {
  return b.IsSplit() ? std::max(MaxLevel(*b.Left), MaxLevel(*b.Right)) : b.Level;
}

template <class Visit>
void ForLeaves(const TniBinaryDividedBox& b, Visit&& visit) {
  if (!b.IsSplit()) {
    visit(static_cast<const TniBinaryDividedBox_FuncST&>(b));
    return;
  }
  ForLeaves(*b.Left, visit);
  ForLeaves(*b.Right, visit);
}

// Halves itself, alternately in U and V, whenever it holds the origin.
class TCornerBox : public TniBinaryDividedBox_FuncST {
 public:
  bool NeedsSplit(bool& AcrossV, float) override {
    AcrossV = Level % 2 == 1;
    return U0 == 0 && V0 == 0;
  }

 protected:
  std::unique_ptr<TniBinaryDividedBox_FuncST> NewHalf() const override { return std::make_unique<TCornerBox>(); }
};

}  // namespace

TEST(Tessellation, PlaneStaysOneCell) {
  const TSurfaceEvalMethod plane = [](TVector3f& P, float U, float V) { P = {2 * U, 3 * V, 1}; };
  TSysModel quad;
  TessellateParametricSurface(&quad, 0, 0, plane, 0.01f, 0, 1, 0, 1);
  EXPECT_EQ(quad.Facets.Count, 4);
  EXPECT_EQ(quad.Vertices.Count, 5);

  TSysModel m;
  auto root = MakeRoot(m, plane, 0, 1, 0, 1);
  root->Refine(&m, 0.01f);
  root->Triangulate(&m);
  EXPECT_FALSE(root->IsSplit());
  EXPECT_EQ(m.Facets.Count, 4);
  ASSERT_EQ(m.Vertices.Count, 5);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Vertex[0], root->CenterVertex);
  EXPECT_EQ(root->CenterVertex->X, 1);
  EXPECT_EQ(root->CenterVertex->Y, 1.5f);
}

// A flat box 30 long in U and 1 in V is halved across U only, until its
// sides are within 5 to 1, or until both are below Tol.
TEST(Tessellation, LongBoxesSplitAcrossU) {
  const TSurfaceEvalMethod strip = [](TVector3f& P, float U, float V) { P = {30 * U, V, 0}; };
  for (const auto& [tol, leaves] : {std::pair{0.001f, 8}, std::pair{10.0f, 4}}) {
    SCOPED_TRACE(tol);
    TSysModel m;
    auto root = MakeRoot(m, strip, 0, 1, 0, 1);
    root->Refine(&m, tol);
    root->Triangulate(&m);
    int count = 0;
    // A plain variable: clang 14's tools cannot capture a structured binding.
    const int expected = leaves;
    ForLeaves(*root, [&](const TniBinaryDividedBox_FuncST& b) {
      ++count;
      EXPECT_FLOAT_EQ(b.U1 - b.U0, 1.0f / expected);
      EXPECT_EQ(b.V1 - b.V0, 1);
    });
    EXPECT_EQ(count, leaves);
    EXPECT_EQ(m.Facets.Count, 4 * leaves);
    ExpectWatertightInside(m, 0, 1, 30);
  }
}

// Curved surfaces: no open side but on the border, and every facet centre
// within Tol of the sphere.
TEST(Tessellation, CurvedSurfacesWithoutCracks) {
  const float tol = 0.002f;
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary tree" : "quadtree");
    for (bool sphere : {true, false}) {
      SCOPED_TRACE(sphere ? "sphere" : "bump");
      const TSurfaceEvalMethod eval = sphere ? TSurfaceEvalMethod(SphereCap) : TSurfaceEvalMethod(Bump);
      const float lo = sphere ? -1 : 0, hi = 1;
      TSysModel m;
      if (binary) {
        auto root = MakeRoot(m, eval, lo, hi, lo, hi);
        root->Refine(&m, tol);
        root->Triangulate(&m);
      } else {
        TessellateParametricSurface(&m, 0, 0, eval, tol, lo, hi, lo, hi);
      }
      EXPECT_GT(m.Facets.Count, 100);
      ExpectWatertightInside(m, lo, hi);
      if (!sphere) continue;
      double worst = 0;
      for (TSysFacet* f : m.Facets) {
        TVector3f c{};
        for (TSysVertex* v : f->Vertex) c = VectorAdd3f(c, VectorScale3f(v->Position(), 1.0f / 3));
        worst = std::max(worst, std::fabs(double(kRadius) - VectorLength3f(c)));
      }
      EXPECT_LE(worst, tol);
    }
  }
}

// A tolerance of 0 and a callback with a jump would split without end: the
// bounds stop them, and the mesh stays crack-free.
TEST(Tessellation, BoundsStopEndlessSplitting) {
  const TSurfaceEvalMethod jumpy = [](TVector3f& P, float U, float V) {
    P = {U, V, (std::fmod(1000 * U, 1.0f) < 0.5f) ? 0.0f : 1.0f};
  };
  for (const TSurfaceEvalMethod& eval : {TSurfaceEvalMethod(SphereCap), jumpy}) {
    TSysModel quad;
    TessellateParametricSurface(&quad, 0, 0, eval, 0, -1, 1, -1, 1, 2000);
    EXPECT_LE(quad.Facets.Count, 4 * 2000);
    ExpectWatertightInside(quad, -1, 1);

    TSysModel m;
    auto root = MakeRoot(m, eval, -1, 1, -1, 1);
    root->MaxBoxes = 1000;
    root->Refine(&m, 0);
    root->Triangulate(&m);
    int leaves = 0;
    ForLeaves(*root, [&](const TniBinaryDividedBox_FuncST&) { ++leaves; });
    EXPECT_LE(2 * leaves - 1, 1000);
    ExpectWatertightInside(m, -1, 1);
  }
  // A box that always asks to be halved where it holds the origin: level 100
  // is the end of that path.
  TSysModel m;
  TCornerBox root;
  root.Eval = SphereCap;
  for (TSysVertex*& c : root.Corners) c = m.AddVertex({0, 0, 0});
  root.Refine(&m, 0.01f);
  EXPECT_EQ(MaxLevel(root), kBoxMaxLevel);
}

// Two patches side by side, linked across their shared edge: together they
// are crack-free, and either may be freed first.
TEST(Tessellation, LinkedPatchesShareTheirEdge) {
  for (bool firstGoesFirst : {true, false}) {
    TSysModel m;
    auto at = [&](float u, float v) {
      TVector3f p;
      Bump(p, u, v);
      return m.AddVertex(p);
    };
    TSysVertex *a = at(0, 0), *b = at(0.5f, 0), *c = at(1, 0), *d = at(0, 1), *e = at(0.5f, 1), *f = at(1, 1);
    auto left = std::make_unique<TniBinaryDividedBox_FuncST>(a, b, e, d, 0, 0.5f, 0, 1);
    auto right = std::make_unique<TniBinaryDividedBox_FuncST>(b, c, f, e, 0.5f, 1, 0, 1);
    left->Eval = right->Eval = Bump;
    left->SetNeighbour(1, right.get());
    right->SetNeighbour(3, left.get());
    left->Refine(&m, 0.002f);
    right->Refine(&m, 0.002f);
    left->Triangulate(&m);
    right->Triangulate(&m);
    ExpectWatertightInside(m, 0, 1);
    if (firstGoesFirst) left.reset();
    right.reset();
    left.reset();
  }
}

TEST(Tessellation, EdgePointsParamCopyAndTrimCurves) {
  TSysModel m;
  auto root = MakeRoot(m, Bump, 0, 1, 0, 1);
  root->Refine(&m, 0.002f);
  root->Triangulate(&m);

  // Edge 0 (V = 0) in rising U, in space and in the parameter plane.
  TSysSpline space, params;
  root->CollectEdgePoints(0, &space, /*ParamSpace=*/false, /*IncludeFirst=*/true);
  root->CollectEdgePoints(0, &params, /*ParamSpace=*/true, /*IncludeFirst=*/true);
  ASSERT_GT(space.PointCount, 2);
  ASSERT_EQ(params.PointCount, space.PointCount);
  float last = -1;
  for (TSysVertex *p = params.FirstPoint, *s = space.FirstPoint; p; p = p->Next, s = s->Next) {
    EXPECT_GT(p->X, last);
    last = p->X;
    EXPECT_EQ(p->Y, 0);
    EXPECT_FLOAT_EQ(s->X, p->X);  // the bump's U is its x
  }
  EXPECT_EQ(last, 1);
  TSysSpline noFirst;
  root->CollectEdgePoints(0, &noFirst, /*ParamSpace=*/true, /*IncludeFirst=*/false);
  EXPECT_EQ(noFirst.PointCount, params.PointCount - 1);

  // In the parameter copy the mesh covers the unit square exactly.
  std::unique_ptr<TSysModel> copy(root->ParamSpaceCopy(&m));
  ASSERT_EQ(copy->Facets.Count, m.Facets.Count);
  EXPECT_NEAR(copy->Facets.GetArea(), 1.0, 1e-5);
  for (TSysVertex* v : copy->Vertices) EXPECT_EQ(v->Z, 0);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);

  // A trimming line gains a point on every split line it crosses: each of
  // its pieces then lies in one leaf box.
  TSysSpline trim;
  trim.AddPoint({0.05f, 0.1f, 0});
  trim.AddPoint({0.9f, 0.85f, 0});
  root->SplitTrimCurve(&trim, /*Edge0=*/true, /*Edge1=*/true, /*Edge2=*/true, /*Edge3=*/true);
  EXPECT_GT(trim.PointCount, 10);
  for (TSysVertex* a = trim.FirstPoint; a && a->Next; a = a->Next) {
    int boxes = 0;
    ForLeaves(*root, [&](const TniBinaryDividedBox_FuncST& b) {
      auto holds = [&](const TSysVertex* p) {
        return b.U0 - 1e-6f <= p->X && p->X <= b.U1 + 1e-6f && b.V0 - 1e-6f <= p->Y && p->Y <= b.V1 + 1e-6f;
      };
      if (holds(a) && holds(a->Next)) ++boxes;
    });
    EXPECT_GE(boxes, 1) << "a piece crosses a split line at " << a->X << " " << a->Y;
  }

  TniBinaryDividedBox_FuncST box;
  EXPECT_THROW(box.MakeVertex(&m, 4), Exception);
}
