// The surface-following grid hole closer: a flat hole gives a flat patch, a
// hole in a sphere follows the sphere about as closely as CGAL's refined and
// faired filling, the closed result passes admesh and Open3D, one pass
// without connecting, and the failures that restore the model.

#include "meshops/qeCloseHolesComponentC.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "support/TempDir.h"

namespace {

// A flat square of N x N vertices, Spacing apart, in the plane z = 0 with
// its facets facing +z, centred on the origin.
void CloseHolesComponentCMakePlane(TSysModel& m, int n, float spacing) {
  std::vector<TSysVertex*> v;
  const float half = (n - 1) * spacing / 2;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v.push_back(m.AddVertex({j * spacing - half, i * spacing - half, 0}));
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      TSysVertex* a = v[i * n + j];
      TSysVertex* b = v[i * n + j + 1];
      TSysVertex* c = v[(i + 1) * n + j];
      TSysVertex* d = v[(i + 1) * n + j + 1];
      m.AddFacet(a, b, d);
      m.AddFacet(a, d, c);
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// Facets and vertex positions as they were, for "restored" checks.
struct TSnapshot {
  int Facets = 0, Vertices = 0;
  double PositionSum = 0;
  explicit TSnapshot(TSysModel& m) : Facets(m.Facets.Count), Vertices(m.Vertices.Count) {
    for (TSysVertex* v : m.Vertices) PositionSum += v->X + 2.0 * v->Y + 3.0 * v->Z;
  }
  bool operator==(const TSnapshot&) const = default;
};

constexpr float kSphere = 10.0f;

void MakeHoledSphere(TSysModel& m, const TVector3f& centre, float radius) {
  holefix::MakeRoundSphere(m, 4, kSphere);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, centre, radius);
  ASSERT_EQ(holefix::BoundaryCount(m), 1);
}

}  // namespace

// Both pass grids give the plane, so every new vertex lies in it; the patch
// is zipped in (the hole is gone, the outer rim stays) and the selection is
// cleared.
TEST(GridHoleClosing, PlanarCircularHoleGivesAFlatPatch) {
  TSysModel m;
  CloseHolesComponentCMakePlane(m, 61, 0.5f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, {0.1f, -0.2f, 0}, 5.0f);
  ASSERT_EQ(holefix::BoundaryCount(m), 2);
  const int facets = m.Facets.Count;
  TqeCloseHolesComponentC c;
  c.OModel = &m;
  c.SetHolePoint({5.2f, 0, 0});
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(holefix::BoundaryCount(m), 1);
  EXPECT_GT(m.Facets.Count, facets + 100);
  float worst = 0;
  for (TSysVertex* v : m.Vertices) worst = std::max(worst, std::fabs(v->Z));
  EXPECT_LT(worst, 1e-4f);
  EXPECT_EQ(holefix::CountFlagged(m, 1), 0);
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
  meshfix::ExpectConsistent(m);
  meshopsfix::ExpectOpen3dManifold(m, "plane");
}

// The hole chosen by a line through it, and by a user frame whose P4 looks
// at it through the centroid of P1 to P3, the frame's axes standing in for
// the loop's own: the same flat patch, the outer rim left open.
TEST(GridHoleClosing, HoleLineAndUserFrameChooseTheHole) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "hole line" : "user frame");
    TSysModel m;
    CloseHolesComponentCMakePlane(m, 61, 0.5f);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    holefix::CutHole(m, {0, 0, 0}, 5.0f);
    TqeCloseHolesComponentC c;
    c.OModel = &m;
    if (mode == 0) {
      c.SetHoleLine({0, 0, 5}, {0, 0, -5});
    } else {
      c.HoleCloseType = stUserSingle;
      c.SetUserFrame({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0.33f, 0.33f, 5});
    }
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(holefix::BoundaryCount(m), 1);
    float worst = 0;
    for (TSysVertex* v : m.Vertices) worst = std::max(worst, std::fabs(v->Z));
    EXPECT_LT(worst, 1e-4f);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
  }
}

// Without ConnectBoundaries one pass lays a grey, untagged, deselected patch
// into the hole without zipping it: the hole's rim stays open and the patch
// adds a rim of its own.
TEST(GridHoleClosing, WithoutConnectingOnePassLeavesALoosePatch) {
  TSysModel m;
  CloseHolesComponentCMakePlane(m, 61, 0.5f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, {0, 0, 0}, 5.0f);
  const int facets = m.Facets.Count;
  TqeCloseHolesComponentC c;
  c.OModel = &m;
  c.ConnectBoundaries = false;
  c.ColorAddedFacets = false;
  c.SetHolePoint({5, 0, 0});
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.GetPassCount(), 0);
  EXPECT_EQ(holefix::BoundaryCount(m), 3);
  int k = 0;
  for (TSysFacet* f : m.Facets) {
    EXPECT_EQ(f->Flags & 1, 0u);
    if (k++ < facets) continue;
    EXPECT_EQ(f->GetColor(), 0x808080u);
    EXPECT_EQ(f->Index, 0);
  }
  EXPECT_GT(k - facets, 100);
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
}

// A hole in a sphere is closed by a patch that follows the sphere; its
// distance to the sphere before the hole was cut is compared with CGAL's
// triangulate_refine_and_fair_hole on the same hole. The result is closed
// for admesh and manifold for Open3D.
TEST(GridHoleClosing, SphereHoleFollowsTheSphereLikeCgal) {
  TTempDir dir;
  const std::string reference = dir.File("sphere.off");
  {
    TSysModel whole;
    holefix::MakeRoundSphere(whole, 4, kSphere);
    holefix::WriteOff(whole, reference);
  }
  TSysModel m;
  const TVector3f centre = VectorScale3f(VectorNormalize3f({0.3f, 0.5f, 0.8f}), kSphere);
  MakeHoledSphere(m, centre, 3.5f);
  holefix::WriteOff(m, dir.File("holed.off"));
  TqeCloseHolesComponentC c;
  c.OModel = &m;
  c.SetHolePoint(m.Boundaries.First->First->Vertex->Position());
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(holefix::BoundaryCount(m), 0);
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
  meshfix::ExpectConsistent(m);
  meshopsfix::ExpectOpen3dManifold(m, "sphere");
  EXPECT_EQ(meshopsfix::CountTurnedFacets(m, m), 0);
  const std::string tool = holefix::CgalHoles();
  if (!tool.empty()) {
    holefix::WriteOff(m, dir.File("ours.off"));
    const double ours = holefix::CgalDistance(tool, dir.File("ours.off"), reference);
    testsupport::RunCommand("'" + tool + "' fill '" + dir.File("holed.off") + "' '" + dir.File("cgal.off") + "'");
    const double cgal = holefix::CgalDistance(tool, dir.File("cgal.off"), reference);
    ASSERT_GT(cgal, 0);
    ASSERT_GE(ours, 0);
    std::printf("grid %.4f  CGAL %.4f\n", ours, cgal);
    RecordProperty("GridDistance", std::to_string(ours));
    RecordProperty("CgalDistance", std::to_string(cgal));
    EXPECT_LT(ours, 3 * cgal + 0.02) << "ours " << ours << " CGAL " << cgal;
  }
  meshopsfix::ExpectAdmeshClosed(m);
}

// A region numbered as the hole wrappers number it (facets in Spare1,
// vertices in Spare2): with OnlyChangedCornerNormals every facet the run made
// or re-cornered has the corner normals of a full recompute, and the rest of
// the model comes out the same.
TEST(GridHoleClosing, OnlyChangedCornerNormalsKeepThoseOfTheChangedFacets) {
  const TVector3f centre = VectorScale3f(VectorNormalize3f({0.3f, 0.5f, 0.8f}), kSphere);
  TSysModel full, only;
  std::vector<std::array<uint32_t, 3>> corners;
  for (TSysModel* m : {&full, &only}) {
    MakeHoledSphere(*m, centre, 3.5f);
    uint32_t k = 0;
    for (TSysVertex* v : m->Vertices) v->Spare2 = ++k;
    k = 0;
    corners.clear();
    for (TSysFacet* f : m->Facets) {
      f->SetSpare1(++k);
      corners.push_back({f->Vertex[0]->Spare2, f->Vertex[1]->Spare2, f->Vertex[2]->Spare2});
    }
    TqeCloseHolesComponentC c;
    c.OModel = m;
    c.OnlyChangedCornerNormals = m == &only;
    c.SetHolePoint(m->Boundaries.First->First->Vertex->Position());
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  }
  ASSERT_EQ(full.Vertices.Count, only.Vertices.Count);
  ASSERT_EQ(full.Facets.Count, only.Facets.Count);
  const auto same = [](const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
  std::vector<TSysFacet*> theirs;
  for (TSysFacet* g : only.Facets) theirs.push_back(g);
  int changed = 0, kept = 0;
  size_t i = 0;
  for (TSysFacet* f : full.Facets) {
    const TSysFacet* g = theirs[i++];
    const uint32_t k = f->GetSpare1();
    ASSERT_EQ(k, g->GetSpare1());
    bool found = k != 0;
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(f->Vertex[c]->Spare2, g->Vertex[c]->Spare2);
      EXPECT_TRUE(same(f->Vertex[c]->Position(), g->Vertex[c]->Position()));
      found = found && f->Vertex[c]->Spare2 == corners[k - 1][c];
    }
    EXPECT_TRUE(same(f->Normal, g->Normal));
    if (found) {
      ++kept;
      continue;
    }
    ++changed;
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(same(f->CornerNormals[c], g->CornerNormals[c])) << "facet " << i;
  }
  EXPECT_GT(changed, 100);
  EXPECT_GT(kept, 100);
}

// Failures restore the model and answer -1: a closed model (nothing to
// stitch, no message); a loop of 5 vertices, which is never closed (three
// passes, no message); a cell so small that the grid would be too large (a
// message that says so).
TEST(GridHoleClosing, FailuresRestoreTheModel) {
  {
    TSysModel m;
    holefix::MakeRoundSphere(m, 2, kSphere);
    const TSnapshot before(m);
    TqeCloseHolesComponentC c;
    c.OModel = &m;
    c.SetHolePoint({0, 0, kSphere});
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "");
    EXPECT_EQ(c.GetStatus(), 4);
    EXPECT_TRUE(TSnapshot(m) == before);
  }
  {
    // An icosphere's first vertex has five neighbours: its star leaves a
    // loop of five vertices. A wide cell keeps the rim from being split.
    TSysModel m;
    holefix::MakeRoundSphere(m, 3, kSphere);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TSysVertex* pole = m.Vertices.First;
    const TVector3f at = pole->Position();
    m.DeleteVertex(pole, /*DeleteIsolated=*/false);
    ASSERT_EQ(holefix::BoundaryCount(m), 1);
    ASSERT_EQ(m.Boundaries.First->Count, 5);
    const TSnapshot before(m);
    TqeCloseHolesComponentC c;
    c.OModel = &m;
    c.PercentageEdgeLength = 300;
    c.SetHolePoint(at);
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "");
    EXPECT_EQ(c.GetPassCount(), 3);
    EXPECT_TRUE(TSnapshot(m) == before);
    EXPECT_EQ(holefix::BoundaryCount(m), 1);
  }
  {
    TSysModel m;
    MakeHoledSphere(m, {0, 0, kSphere}, 3);
    const TSnapshot before(m);
    TqeCloseHolesComponentC c;
    c.OModel = &m;
    c.PercentageEdgeLength = 0.2f;
    c.SetHolePoint({0, 0, kSphere});
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_NE(c.MessageText.find("needs a grid of"), std::string::npos) << c.MessageText;
    EXPECT_TRUE(TSnapshot(m) == before);
    EXPECT_EQ(holefix::BoundaryCount(m), 1);
    // A run that is not to restore its model fails alike.
    TSysModel n;
    MakeHoledSphere(n, {0, 0, kSphere}, 3);
    TqeCloseHolesComponentC d;
    d.OModel = &n;
    d.PercentageEdgeLength = 0.2f;
    d.RestoreOnFailure = false;
    d.SetHolePoint({0, 0, kSphere});
    EXPECT_EQ(d.Execute(), -1);
    EXPECT_EQ(d.MessageText, c.MessageText);
  }
  TqeCloseHolesComponentC none;
  EXPECT_EQ(none.Execute(), -1);
}

// A plane turned a hair off z = 0 gives the loop's frame axes a hair off the
// coordinate axes; the patch must still lie in the plane and inside the
// square.
TEST(GridHoleClosing, HoleInAPlaneAHairOffTheAxesGivesAFlatPatch) {
  for (double turn : {1e-6, 1e-4}) {
    SCOPED_TRACE(turn);
    const double cx = std::cos(turn), sx = std::sin(turn), cy = std::cos(2 * turn), sy = std::sin(2 * turn);
    auto turned = [&](const TVector3f& p) {
      const double y = p.Y * cx - p.Z * sx, z = p.Y * sx + p.Z * cx;
      return TVector3f{static_cast<float>(p.X * cy + z * sy), static_cast<float>(y),
                       static_cast<float>(-p.X * sy + z * cy)};
    };
    TSysModel m;
    CloseHolesComponentCMakePlane(m, 61, 0.5f);
    for (TSysVertex* v : m.Vertices) v->SetPosition(turned(v->Position()));
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    holefix::CutHole(m, turned({0.1f, -0.2f, 0}), 5.0f);
    ASSERT_EQ(holefix::BoundaryCount(m), 2);
    TqeCloseHolesComponentC c;
    c.OModel = &m;
    c.SetHolePoint(turned({5.2f, 0, 0}));
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(holefix::BoundaryCount(m), 1);
    const TVector3f n = turned({0, 0, 1});
    float off = 0, reach = 0;
    for (TSysVertex* v : m.Vertices) {
      off = std::max(off, std::fabs(VectorDot3f(v->Position(), n)));
      reach = std::max({reach, std::fabs(v->X), std::fabs(v->Y)});
    }
    EXPECT_LT(off, 1e-3f);
    EXPECT_LT(reach, 15.01f);
  }
}

// Two holes of a scan-like sphere (latitude rings) whose rims run about a
// facet apart: regularising the rim of the one chosen collapses sides next
// to the other's rim, whose vertices may go. The hole is chosen again on
// loops found anew, never on the stale list.
TEST(GridHoleClosing, AHoleBesideAnotherIsClosedAlone) {
  const auto point = [](int i, int j) {
    const double t = 3.14159265358979 * i / 48, p = 2 * 3.14159265358979 * j / 96;
    return TVector3f{static_cast<float>(10 * std::sin(t) * std::cos(p)),
                     static_cast<float>(10 * std::sin(t) * std::sin(p)), static_cast<float>(10 * std::cos(t))};
  };
  const TVector3f holes[2] = {VectorScale3f(VectorNormalize3f({0.3f, 0.1f, 1.0f}), 10),
                              VectorScale3f(VectorNormalize3f({0.55f, -0.45f, 0.7f}), 10)};
  const float radii[2] = {3.5f, 2.5f};
  for (int chosen = 0; chosen < 2; ++chosen) {
    SCOPED_TRACE(chosen);
    TSysModel m;
    std::vector<TSysVertex*> v;
    for (int i = 0; i <= 48; ++i)
      for (int j = 0; j < 96; ++j)
        v.push_back(i == 0 || i == 48 ? (j == 0 ? m.AddVertex(point(i, 0)) : v[i * 96]) : m.AddVertex(point(i, j)));
    const auto at = [&](int i, int j) { return v[i * 96 + j % 96]; };
    const auto keep = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
      const TVector3f g =
          VectorScale3f(VectorAdd3f(VectorAdd3f(a->Position(), b->Position()), c->Position()), 1 / 3.0f);
      for (int k = 0; k < 2; ++k)
        if (VectorDistance3f(g, holes[k]) <= radii[k]) return;
      m.AddFacet(a, b, c);
    };
    for (int i = 0; i < 48; ++i)
      for (int j = 0; j < 96; ++j) {
        if (i > 0) keep(at(i, j), at(i + 1, j), at(i, j + 1));
        if (i < 47) keep(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
      }
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    ASSERT_EQ(holefix::BoundaryCount(m), 2);
    TqeCloseHolesComponentC c;
    c.OModel = &m;
    c.HoleCloseType = stAutomaticSingle;
    const TVector3f origin = VectorScale3f(holes[chosen], 3);
    c.SetHoleLine(origin, VectorAdd3f(origin, VectorScale3f(VectorNormalize3f(holes[chosen]), -1)));
    c.Execute();
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    EXPECT_EQ(holefix::BoundaryCount(m), 1) << "the other hole stays";
  }
}
