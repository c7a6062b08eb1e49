// The cavity cut between two closed meshes: the booleans of crossing pairs
// beside CGAL's corefinement (closed, manifold, free of crossings, the same
// volume), the one-sided methods, the containment table of meshes that do
// not cross, the cut limits, and the record lists freed once however a run
// ends.

#include "meshops/puCavityComponentB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "SmoothFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/puCutLimitUnit.h"
#include "meshops/SplinePathUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

double Volume(TSysModel& m) { return ModelVolume(&m); }

// A box from Lo to Hi, each face an N x N grid of squares.
void MakeBox(TSysModel& m, TVector3f lo, TVector3f hi, int n) {
  std::map<std::tuple<int, int, int>, TSysVertex*> at;
  auto vertex = [&](int i, int j, int k) {
    TSysVertex*& v = at[{i, j, k}];
    if (!v)
      v = m.AddVertex({lo.X + (hi.X - lo.X) * float(i) / float(n), lo.Y + (hi.Y - lo.Y) * float(j) / float(n),
                       lo.Z + (hi.Z - lo.Z) * float(k) / float(n)});
    return v;
  };
  // Each face by its fixed axis and side; (u, v) span it so that u x v
  // points outward.
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int u = side ? (axis + 1) % 3 : (axis + 2) % 3, w = side ? (axis + 2) % 3 : (axis + 1) % 3;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
          auto corner = [&](int da, int db) {
            int c[3];
            c[axis] = side * n;
            c[u] = a + da;
            c[w] = b + db;
            return vertex(c[0], c[1], c[2]);
          };
          m.AddFacet(corner(0, 0), corner(1, 0), corner(1, 1));
          m.AddFacet(corner(0, 0), corner(1, 1), corner(0, 1));
        }
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

void Move(TSysModel& m, TVector3f d) {
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), d));
  m.RecalcNormals(nullptr, true, false);
}

// A turn about the axis (1, 2, 3), so that no facet of one mesh lies in a
// grid plane of the other.
void Turn(TSysModel& m, float angle) {
  const TVector3f k = VectorNormalize3f({1, 2, 3});
  const float c = std::cos(angle), s = std::sin(angle);
  for (TSysVertex* v : m.Vertices) {
    const TVector3f p = v->Position();
    const TVector3f r = VectorAdd3f(VectorAdd3f(VectorScale3f(p, c), VectorScale3f(VectorCross3f(k, p), s)),
                                    VectorScale3f(k, VectorDot3f(k, p) * (1 - c)));
    v->SetPosition(r);
  }
  m.RecalcNormals(nullptr, true, false);
}

struct TPair {
  const char* Name;
  std::function<void(TSysModel&, TSysModel&)> Make;
};

const TPair kCrossingPairs[] = {
    {"spheres",
     [](TSysModel& a, TSysModel& b) {
       holefix::MakeRoundSphere(a, 3, 10);
       holefix::MakeRoundSphere(b, 3, 7);
       Turn(b, 0.37f);
       Move(b, {8.3f, 1.1f, 0.7f});
     }},
    {"torus and box",
     [](TSysModel& a, TSysModel& b) {
       smoothfix::MakeTorus(a, 64, 24, 10, 3);
       MakeBox(b, {-4.1f, -14.3f, -5.2f}, {5.3f, 2.9f, 1.7f}, 6);
       Turn(b, 0.05f);
     }},
};

using holefix::CgalSelfIntersects;

void Configure(TpuCavityComponentB& c, TSysModel& a, TSysModel& b, TSysModel& out, TCavityMethod method) {
  c.IModel = &a;
  c.ProbeModel = &b;
  c.OModel = &out;
  c.CavityMethod = method;
}

int32_t RunCavity(TSysModel& a, TSysModel& b, TSysModel& out, TCavityMethod method, std::string* message = nullptr) {
  TpuCavityComponentB c;
  Configure(c, a, b, out, method);
  const int32_t r = c.Execute();
  if (message) *message = c.MessageText;
  for (TSysFacet* f : a.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
  for (TSysFacet* f : b.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
  return r;
}

void ExpectNear(double ours, double theirs, const std::string& what) {
  EXPECT_NEAR(ours, theirs, 1e-3 * std::fabs(theirs)) << what;
}

TEST(CavityCut, BooleansOfCrossingMeshesMatchCgal) {
  for (const TPair& pair : kCrossingPairs) {
    TSysModel a, b;
    pair.Make(a, b);
    const holefix::TCgalVolumes cgal = holefix::CgalVolumes(a, b);
    ASSERT_FALSE(std::isnan(cgal.Union + cgal.Difference + cgal.Intersection)) << pair.Name;
    // The pair really crosses: every boolean differs from both meshes.
    ASSERT_LT(cgal.Intersection, 0.9 * std::min(Volume(a), Volume(b))) << pair.Name;
    const std::pair<TCavityMethod, double> cases[] = {
        {cmOR, cgal.Union}, {cmSUB, cgal.Difference}, {cmAND, cgal.Intersection}, {cmInsideAnd, NAN}};
    for (const auto& [method, expected] : cases) {
      const std::string what = std::string(pair.Name) + " method " + std::to_string(int(method));
      TSysModel out;
      std::string message;
      ASSERT_EQ(RunCavity(a, b, out, method, &message), 0) << what << ": " << message;
      ASSERT_GT(out.Facets.Count, 0) << what;
      EXPECT_FALSE(CgalSelfIntersects(out)) << what;
      meshopsfix::ExpectOpen3dManifold(out, what);
      if (method == cmInsideAnd) continue;
      meshopsfix::ExpectAdmeshClosed(out);
      ExpectNear(Volume(out), expected, what);
    }
  }
}

// The one-sided methods cut only A and keep the output's facets: the part of
// A inside B and the part of B inside A, gathered in one output, enclose the
// intersection, and the outside parts the union.
TEST(CavityCut, OneSidedMethodsGiveTheSidesOfA) {
  for (const TPair& pair : kCrossingPairs) {
    TSysModel a, b;
    pair.Make(a, b);
    const holefix::TCgalVolumes cgal = holefix::CgalVolumes(a, b);
    const std::string what = pair.Name;
    TSysModel inside, outside;
    ASSERT_EQ(RunCavity(a, b, inside, cmInside), 0) << what;
    const int32_t insideOfA = inside.Facets.Count;
    ASSERT_EQ(RunCavity(b, a, inside, cmInside), 0) << what;
    EXPECT_GT(inside.Facets.Count, insideOfA) << what;
    ExpectNear(Volume(inside), cgal.Intersection, what + " inside");
    ASSERT_EQ(RunCavity(a, b, outside, cmOutside), 0) << what;
    ASSERT_EQ(RunCavity(b, a, outside, cmOutside), 0) << what;
    ExpectNear(Volume(outside), cgal.Union, what + " outside");
    // cmInsideAnd clears the output first and keeps the same side as cmInside.
    TSysModel one, cleared;
    ASSERT_EQ(RunCavity(a, b, one, cmInside), 0);
    holefix::MakeRoundSphere(cleared, 1, 1);
    ASSERT_EQ(RunCavity(a, b, cleared, cmInsideAnd), 0);
    EXPECT_EQ(cleared.Facets.Count, one.Facets.Count) << what;
    // Each side of A is an open surface whose rim is the cut curve, and
    // together they cover A.
    TSysModel sideOut;
    ASSERT_EQ(RunCavity(a, b, sideOut, cmOutside), 0);
    for (TSysModel* side : {&one, &sideOut}) {
      EXPECT_FALSE(CgalSelfIntersects(*side)) << what;
      meshopsfix::ExpectOpen3dManifold(*side, what);
      EXPECT_FALSE(meshopsfix::RimPositions(*side).empty()) << what;
    }
    EXPECT_NEAR(one.Facets.GetArea() + sideOut.Facets.GetArea(), a.Facets.GetArea(), 1e-3 * a.Facets.GetArea()) << what;
  }
}

// Meshes that do not cross: a small cube in a big one (either way round) and
// two cubes apart, each method with the mesh or meshes it gives, by facets
// and signed volume.
TEST(CavityCut, ContainmentTableWithoutCrossings) {
  enum TCase { kBInA, kAInB, kNeither };
  auto make = [](TCase c, TSysModel& a, TSysModel& b) {
    if (c == kNeither) {
      MakeBox(a, {0, 0, 0}, {10, 10, 10}, 3);
      MakeBox(b, {20, 1, 2}, {26, 7, 8}, 2);
      return;
    }
    TSysModel& big = c == kBInA ? a : b;
    TSysModel& small = c == kBInA ? b : a;
    MakeBox(big, {-10, -10, -10}, {10, 10, 10}, 3);
    MakeBox(small, {-2, -3, -1}, {3, 2, 4}, 2);
    Turn(small, 0.2f);
  };
  enum TGives { kNothing, kA, kB, kBFlipped, kAAndB };
  struct TRow {
    TCase Case;
    TCavityMethod Method;
    TGives Gives;
  } rows[] = {
      {kBInA, cmOR, kA},
      {kAInB, cmOR, kB},
      {kNeither, cmOR, kAAndB},
      {kBInA, cmSUB, kBFlipped},
      {kAInB, cmSUB, kNothing},
      {kNeither, cmSUB, kA},
      {kBInA, cmAND, kB},
      {kAInB, cmAND, kA},
      {kNeither, cmAND, kNothing},
      {kBInA, cmInsideAnd, kNothing},
      {kNeither, cmInsideAnd, kNothing},
  };
  for (const TRow& row : rows) {
    TSysModel a, b, out;
    make(row.Case, a, b);
    // What was there before goes for every method but cmInside and cmOutside.
    holefix::MakeRoundSphere(out, 1, 1);
    const std::string what = "case " + std::to_string(row.Case) + " method " + std::to_string(int(row.Method));
    ASSERT_EQ(RunCavity(a, b, out, row.Method), 0) << what;
    const double va = Volume(a), vb = Volume(b);
    const std::map<TGives, std::pair<int, double>> expected = {
        {kNothing, {0, 0}},
        {kA, {a.Facets.Count, va}},
        {kB, {b.Facets.Count, vb}},
        {kBFlipped, {b.Facets.Count, -vb}},
        {kAAndB, {a.Facets.Count + b.Facets.Count, va + vb}},
    };
    EXPECT_EQ(out.Facets.Count, expected.at(row.Gives).first) << what;
    EXPECT_NEAR(Volume(out), expected.at(row.Gives).second, 1e-3) << what;
  }
  // Nothing is cut off A by a mesh that does not cross it: the one-sided
  // methods leave the output as it was.
  for (TCavityMethod method : {cmInside, cmOutside}) {
    TSysModel a, b, out;
    make(kBInA, a, b);
    holefix::MakeRoundSphere(out, 1, 1);
    const int32_t before = out.Facets.Count;
    ASSERT_EQ(RunCavity(a, b, out, method), 0);
    EXPECT_EQ(out.Facets.Count, before);
  }
}

TEST(CavityCut, MissingMeshesAndEmptyCuttingMesh) {
  TSysModel a, b, out;
  holefix::MakeRoundSphere(a, 2, 5);
  TpuCavityComponentB c;
  c.OModel = &out;
  c.IModel = &a;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_TRUE(c.MessageText.empty());
  c.IModel = nullptr;
  c.ProbeModel = &b;
  EXPECT_EQ(c.Execute(), -1);
  // B without facets: the output is a copy of A.
  c.IModel = &a;
  c.CavityMethod = cmAND;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(out.Facets.Count, a.Facets.Count);
  EXPECT_NEAR(Volume(out), Volume(a), 1e-3);
}

// The output given as one of the meshes: that mesh is read from a copy, so
// the result is what a separate output gets.
TEST(CavityCut, OutputMayBeOneOfTheMeshes) {
  TSysModel a, b, out;
  kCrossingPairs[0].Make(a, b);
  ASSERT_EQ(RunCavity(a, b, out, cmSUB), 0);
  for (bool intoA : {true, false}) {
    TSysModel a2, b2;
    kCrossingPairs[0].Make(a2, b2);
    TSysModel& into = intoA ? a2 : b2;
    ASSERT_EQ(RunCavity(a2, b2, into, cmSUB), 0) << intoA;
    EXPECT_EQ(into.Facets.Count, out.Facets.Count) << intoA;
    EXPECT_NEAR(Volume(into), Volume(out), 1e-3) << intoA;
  }
}

TEST(CavityCut, AutoMinVertexDistScalesWithTheCuttingMesh) {
  for (float size : {1.0f, 100.0f}) {
    TSysModel a, b, out;
    MakeBox(a, {0, 0, 0}, {1, 1, 1}, 1);
    MakeBox(b, {5 * size, 0, 0}, {6 * size, size, 2 * size}, 1);
    TpuCavityComponentB c;
    Configure(c, a, b, out, cmSUB);
    ASSERT_EQ(c.Execute(), 0);
    EXPECT_NEAR(c.MinVertexDist, 1e-7 * ModelVertexDiagonal(b), 1e-12 * size);
    c.AutoMinVertexDist = false;
    c.MinVertexDist = 0.5;
    ASSERT_EQ(c.Execute(), 0);
    EXPECT_EQ(c.MinVertexDist, 0.5);
  }
}

// Two crossing facets with their record in both facets' lists: the limit
// keeps the record only when an end reaches beyond the upper limit point.
TEST(CavityCut, CutLimitsKeepOnlyRecordsBeyondTheUpperPoint) {
  for (float upper : {-5.0f, 0.5f, 5.0f}) {
    TSysModel a, b;
    TSysFacet* fa = a.AddFacet(a.AddVertex({-2, -2, 0}), a.AddVertex({2, -2, 0}), a.AddVertex({0, 2, 0}));
    TSysFacet* fb = b.AddFacet(b.AddVertex({0, -1, -1}), b.AddVertex({0, 1, -1}), b.AddVertex({0, 0, 1}));
    auto* r = new TpuFacetIntersect;
    r->FacetA = fa;
    r->FacetB = fb;
    ASSERT_TRUE(r->Compute());
    // The segment runs along y from about -0.5 to 0.5.
    fb->SetTraceData(new TpuFacetIntersectList(true));
    FacetIntersections(fb)->Add(r);
    fa->SetTraceData(new TpuFacetIntersectList(false));
    FacetIntersections(fa)->Add(r);
    CutLimitIntersections(a, {0, 1, 0}, {0, -100, 0}, {0, upper, 0});
    const bool kept = upper < 0.5f;
    EXPECT_EQ(fa->GetTraceData() != nullptr, kept) << upper;
    EXPECT_EQ(fb->GetTraceData() != nullptr, kept) << upper;
    FreeFacetIntersectLists(b);
    for (TSysFacet* f : a.Facets) {
      if (auto* l = FacetIntersections(f)) {
        l->OwnsObjects = false;
        delete l;
        f->SetTraceData(nullptr);
      }
    }
  }
}

// Limits that every record reaches beyond change nothing; limits that none
// reaches leave nothing to cut along, and the lists go all the same.
TEST(CavityCut, CutLimitsBoundTheCut) {
  TSysModel a, b, full;
  kCrossingPairs[0].Make(a, b);
  ASSERT_EQ(RunCavity(a, b, full, cmOR), 0);
  for (float upper : {-100.0f, 100.0f}) {
    TSysModel limited;
    TpuCavityComponentB c;
    Configure(c, a, b, limited, cmOR);
    c.UseCutLimits = true;
    c.LimitDirection = {0, 0, 1};
    c.UpperLimitPoint = {0, 0, upper};
    EXPECT_EQ(c.Execute(), 0);
    for (TSysFacet* f : a.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
    for (TSysFacet* f : b.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
    if (upper < 0) {
      EXPECT_EQ(limited.Facets.Count, full.Facets.Count);
    } else {
      EXPECT_NE(limited.Facets.Count, full.Facets.Count);
    }
  }
}

// A gauge that cancels in the middle of the search or after it, before the
// cut: every list and record is freed once (AddressSanitizer checks), no
// facet keeps a pointer, the text is the message and, asked, the output is
// emptied.
TEST(CavityCut, FailureBetweenSearchAndCutFreesTheRecordListsOnce) {
  for (int32_t at : {20, 40}) {
    for (bool clear : {false, true}) {
      TSysModel a, b, out;
      kCrossingPairs[0].Make(a, b);
      holefix::MakeRoundSphere(out, 1, 1);
      meshopsfix::TCancellingGauge gauge(at, "cancelled here");
      TpuCavityComponentB c;
      // cmInside leaves the output as it is until the cut.
      Configure(c, a, b, out, cmInside);
      c.ClearByException = clear;
      c.ProgressGauge = &gauge;
      EXPECT_EQ(c.Execute(), -1);
      EXPECT_EQ(c.MessageText, "cancelled here");
      if (at == 40) {
        EXPECT_TRUE(c.IntersectionsFound);
      }
      EXPECT_EQ(c.GetIntersections().Count(), 0);
      for (TSysFacet* f : a.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
      for (TSysFacet* f : b.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
      EXPECT_EQ(out.Facets.Count == 0, clear) << at;
      // The meshes are fit for another run.
      c.ProgressGauge = nullptr;
      EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    }
  }
}

}  // namespace
