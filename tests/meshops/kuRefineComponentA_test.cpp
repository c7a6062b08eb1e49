#include "meshops/kuRefineComponentA.h"

#include <gtest/gtest.h>

// OpenMesh's property containers trip the optimiser's uninitialised-use
// warning inside the standard library when this file is built with -O1.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/LoopT.hh>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "SmoothFixtures.h"
#include "meshops/ComponentWrapperUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"

namespace {

using TOpenMesh = OpenMesh::TriMesh_ArrayKernelT<>;
using meshopsfix::Key;
using meshopsfix::TPositionSet;

// OpenMesh's Loop subdivision of the model: old vertices first, in order,
// then one new vertex per edge.
std::vector<TVector3f> OpenMeshLoop(TSysModel& m) {
  TOpenMesh om;
  std::unordered_map<const TSysVertex*, TOpenMesh::VertexHandle> handle;
  for (TSysVertex* v : m.Vertices) handle[v] = om.add_vertex(TOpenMesh::Point(v->X, v->Y, v->Z));
  for (TSysFacet* f : m.Facets) om.add_face(handle[f->Vertex[0]], handle[f->Vertex[1]], handle[f->Vertex[2]]);
  OpenMesh::Subdivider::Uniform::LoopT<TOpenMesh> loop;
  loop.attach(om);
  loop(1);
  loop.detach();
  std::vector<TVector3f> p;
  for (auto vh : om.vertices()) p.push_back({om.point(vh)[0], om.point(vh)[1], om.point(vh)[2]});
  return p;
}

double Gap(const TVector3f& a, const TVector3f& b) { return VectorDistance3f(a, b); }

// Every point of A has a point of B within Tol, and the other way round.
void ExpectSamePoints(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (int pass = 0; pass < 2; ++pass) {
    const auto& x = pass == 0 ? a : b;
    const auto& y = pass == 0 ? b : a;
    double worst = 0;
    for (const TVector3f& p : x) {
      double best = INFINITY;
      for (const TVector3f& q : y) best = std::min(best, Gap(p, q));
      worst = std::max(worst, best);
    }
    EXPECT_LT(worst, tol);
  }
}

int32_t Refine(TSysModel& m, float maxEdgeAngle = 180, bool selection = false) {
  TkuRefineComponentA c;
  c.Selection = selection;
  c.SetMaxEdgeAngle(maxEdgeAngle);
  c.OModel = &m;
  const int32_t result = c.Execute();
  EXPECT_EQ(result, 0) << c.MessageText;
  return result;
}

void RefineComponentAExpectNoScratchLeft(TSysModel& m) {
  for (TSysVertex* v : m.Vertices) {
    ASSERT_EQ(v->LinkTarget, nullptr);
    ASSERT_EQ(v->Flags & (wfMark40 | wfMark80), 0u);
  }
  for (TSysFacet* f : m.Facets) {
    ASSERT_EQ(f->GetOwnedObject(), nullptr);
    ASSERT_EQ(f->Flags & wfMark40, 0u);
  }
}

TEST(kuRefineComponentA, KeepsTheEdgeAngleAsACosine) {
  TkuRefineComponentA c;
  EXPECT_TRUE(c.Selection);
  EXPECT_FALSE(c.CanExecute());
  EXPECT_FLOAT_EQ(c.GetMaxEdgeAngle(), 180.0f);
  EXPECT_FLOAT_EQ(c.GetMaxEdgeCosine(), -1.0f);
  EXPECT_FLOAT_EQ(c.GetCurvatureCosine(), 0.93f);
  c.SetMaxEdgeAngle(30);
  EXPECT_NEAR(c.GetMaxEdgeCosine(), std::sqrt(3.0f) / 2, 1e-6);
  EXPECT_NEAR(c.GetMaxEdgeAngle(), 30.0f, 1e-4);
  for (float a : {180.0f, 250.0f}) {
    c.SetMaxEdgeAngle(a);
    EXPECT_EQ(c.GetMaxEdgeCosine(), -10.0f);
    EXPECT_EQ(c.GetMaxEdgeAngle(), 180.0f);
  }
  c.SetCurvatureAngle(60);
  EXPECT_NEAR(c.GetCurvatureCosine(), 0.5f, 1e-6);
  EXPECT_NE(TkuRefineComponentA::StaticClassInfo().FindProperty("MaxEdgeAngle"), nullptr);
  TkuRefineComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "The OModel variabe must never be NIL.");
}

// Where every vertex has three or six neighbours both vertex rules agree,
// so the whole result must be OpenMesh's; elsewhere only the new edge
// vertices are.
TEST(kuRefineComponentA, MatchesOpenMeshLoopSubdivision) {
  struct TCase {
    const char* What;
    void (*Make)(TSysModel&);
    bool AllVertices;
  } cases[] = {
      {"tetrahedron", [](TSysModel& m) { meshfix::MakeTetrahedron(m); }, true},
      {"torus grid", [](TSysModel& m) { smoothfix::MakeTorus(m, 12, 8); }, true},
      {"icosphere", [](TSysModel& m) { smoothfix::MakeNoisySphere(m, 2, 5, 0.05f); }, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TSysModel m;
    k.Make(m);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    const int32_t facets = m.Facets.Count, vertices = m.Vertices.Count;
    const std::vector<TVector3f> theirs = OpenMeshLoop(m);
    ASSERT_EQ(Refine(m), 0);
    EXPECT_EQ(m.Facets.Count, 4 * facets);
    const std::vector<TVector3f> ours = smoothfix::Positions(m);
    ASSERT_EQ(ours.size(), theirs.size());
    if (k.AllVertices) {
      for (int32_t i = 0; i < vertices; ++i) EXPECT_LT(Gap(ours[i], theirs[i]), 1e-5) << "vertex " << i;
    }
    ExpectSamePoints({ours.begin() + vertices, ours.end()}, {theirs.begin() + vertices, theirs.end()}, 1e-5);
    meshfix::ExpectConsistent(m);
    meshopsfix::ExpectAdmeshClosed(m);
    RefineComponentAExpectNoScratchLeft(m);
  }
}

TEST(kuRefineComponentA, SharpCubeEdgesKeepTheCorners) {
  TSysModel m;
  smoothfix::MakeCube(m);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  TPositionSet corners;
  for (TSysVertex* v : m.Vertices) corners.insert(Key(v));
  ASSERT_EQ(Refine(m, 30), 0);
  EXPECT_EQ(m.Facets.Count, 48);
  int onEdges = 0;
  int i = 0;
  for (TSysVertex* v : m.Vertices) {
    if (i++ < 8) {
      EXPECT_TRUE(corners.count(Key(v))) << "corner " << i - 1 << " moved";
      continue;
    }
    // Midpoints of cube edges lie on two faces at once.
    int onFaces = 0;
    for (float c : {v->X, v->Y, v->Z}) onFaces += c == 0 || c == 1;
    onEdges += onFaces >= 2 && (v->X == 0.5f || v->Y == 0.5f || v->Z == 0.5f);
  }
  EXPECT_EQ(onEdges, 12);
  meshopsfix::ExpectAdmeshClosed(m);
  // Without the limit the cube rounds off.
  TSysModel round;
  smoothfix::MakeCube(round);
  ASSERT_EQ(Refine(round), 0);
  EXPECT_FALSE(corners.count(Key(round.Vertices.First)));
}

TEST(kuRefineComponentA, RimsGetMidpointsAndTheRimRule) {
  TSysModel m;
  std::vector<TSysVertex*> fan = meshfix::MakeFan(m, 4, /*closed=*/false);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  std::vector<TVector3f> rim;
  for (size_t i = 1; i < fan.size(); ++i) rim.push_back(fan[i]->Position());
  ASSERT_EQ(Refine(m), 0);
  EXPECT_EQ(m.Facets.Count, 16);
  // Inner rim vertices: 3/4 of themselves and 1/8 of each rim neighbour.
  for (size_t i = 1; i + 1 < rim.size(); ++i) {
    const TVector3f want =
        VectorAdd3f(VectorScale3f(rim[i], 0.75f), VectorScale3f(VectorAdd3f(rim[i - 1], rim[i + 1]), 0.125f));
    EXPECT_LT(Gap(fan[i + 1]->Position(), want), 1e-6) << i;
  }
  // Rim sides get their midpoints.
  TPositionSet all;
  for (TSysVertex* v : m.Vertices) all.insert(Key(v));
  for (size_t i = 0; i + 1 < rim.size(); ++i) {
    const TVector3f mid = VectorMidpoint3f(rim[i], rim[i + 1]);
    EXPECT_TRUE(all.count({mid.X, mid.Y, mid.Z})) << i;
  }
}

TEST(kuRefineComponentA, ASelectedPatchSplitsWithoutACrack) {
  TSysModel m;
  smoothfix::MakeNoisySphere(m, 2, 5, 0.02f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int selected = 0;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 3.5f && f->Vertex[1]->Z > 3.5f && f->Vertex[2]->Z > 3.5f) f->Flags |= vfSelected, ++selected;
  ASSERT_GT(selected, 3);
  ASSERT_LT(selected, 40);
  // Vertices of unselected facets must not move.
  TPositionSet border;
  for (TSysFacet* f : m.Facets)
    if (!(f->Flags & vfSelected))
      for (TSysVertex* v : f->Vertex) border.insert(Key(v));
  const int32_t before = m.Facets.Count;
  ASSERT_EQ(Refine(m, 180, true), 0);
  EXPECT_GT(m.Facets.Count, before + 3 * selected);
  TPositionSet now;
  for (TSysVertex* v : m.Vertices) now.insert(Key(v));
  for (const auto& p : border) EXPECT_TRUE(now.count(p));
  int selectedNow = 0;
  for (TSysFacet* f : m.Facets) selectedNow += (f->Flags & vfSelected) != 0;
  EXPECT_EQ(selectedNow, 4 * selected);
  meshfix::ExpectConsistent(m);
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m, "selected patch");
  RefineComponentAExpectNoScratchLeft(m);
}

// On a selection, a corner's type may come from unselected facets alone:
// the fan's centre is on the rim through its first and last facets, so the
// side it shares with the rim vertex between the two selected facets takes
// the plain midpoint, not the interior rule.
TEST(kuRefineComponentA, ARimCornerOfTheSelectionKnownOnlyFromOutsideTakesTheRimRule) {
  TSysModel m;
  std::vector<TSysVertex*> fan = meshfix::MakeFan(m, 6, /*closed=*/false);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  int32_t i = 0;
  for (TSysFacet* f : m.Facets) {
    if (i == 2 || i == 3) f->Flags |= vfSelected;
    ++i;
  }
  const TVector3f c = fan[0]->Position(), b = fan[4]->Position();
  const TVector3f plain = VectorMidpoint3f(c, b);
  ASSERT_EQ(Refine(m, 180, /*selection=*/true), 0);
  double nearest = 1e9;
  for (TSysVertex* v : m.Vertices) nearest = std::min(nearest, Gap(v->Position(), plain));
  EXPECT_LT(nearest, 1e-6);
  meshfix::ExpectConsistent(m);
}

// A flat fan whose selection turns inward at the centre (three facets
// selected, the fourth not), with a far corner that would pull the Loop
// edge point of a side from the centre, (0, -0.875), across the border
// side: the sides at a frozen border corner take their midpoints and no
// piece folds.
TEST(kuRefineComponentA, NoPieceFoldsWhereTheSelectionBorderTurnsInward) {
  TSysModel m;
  TSysVertex* b = m.AddVertex({0, 0, 0});
  TSysVertex* p = m.AddVertex({1, 0, 0});
  TSysVertex* w1 = m.AddVertex({0, 1, 0});
  TSysVertex* w2 = m.AddVertex({-1, -10, 0});
  TSysVertex* q = m.AddVertex({0, -1, 0});
  for (TSysFacet* f : {m.AddFacet(b, p, w1), m.AddFacet(b, w1, w2), m.AddFacet(b, w2, q)}) f->Flags |= vfSelected;
  // Unselected facets all round keep every corner of the selection still.
  m.AddFacet(b, q, p);
  m.AddFacet(w1, p, m.AddVertex({2, 2, 0}));
  m.AddFacet(w2, w1, m.AddVertex({-3, 2, 0}));
  m.AddFacet(q, w2, m.AddVertex({-1, -12, 0}));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  ASSERT_EQ(Refine(m, 180, /*selection=*/true), 0);
  for (const TSysFacet* f : m.Facets) {
    const TVector3f n = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                      VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
    EXPECT_GT(n.Z, 0) << f->Vertex[0]->X << " " << f->Vertex[0]->Y << " / " << f->Vertex[1]->X << " " << f->Vertex[1]->Y
                      << " / " << f->Vertex[2]->X << " " << f->Vertex[2]->Y;
  }
  EXPECT_EQ(b->X, 0);
  EXPECT_EQ(b->Y, 0);
  meshfix::ExpectConsistent(m);
}

TEST(kuRefineComponentA, TexturedFacetsPassTheirCoordinatesOn) {
  TSysModel m;
  smoothfix::MakeGrid(m, 3);
  for (TSysFacet* f : m.Facets) {
    TVector2f uv[3];
    for (int k = 0; k < 3; ++k) uv[k] = {f->Vertex[k]->X / 3, f->Vertex[k]->Y / 3};
    f->SetTexCoords(new TSysTexture(2, uv[0], uv[1], uv[2]));
  }
  std::set<const TSysVertex*> old;
  for (TSysVertex* v : m.Vertices) old.insert(v);
  ASSERT_EQ(Refine(m), 0);
  int checked = 0;
  for (TSysFacet* f : m.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    EXPECT_EQ(f->GetTexCoords()->TextureIndex, 2);
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* v = f->Vertex[k];
      if (old.count(v)) continue;
      EXPECT_NEAR(f->GetTexCoords()->UV[k].X, v->X / 3, 1e-5);
      EXPECT_NEAR(f->GetTexCoords()->UV[k].Y, v->Y / 3, 1e-5);
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

// A vertex with a single one-facet side (the others shared by two or three
// facets) has no second rim neighbour: the run fails and gives the model
// back untouched.
TEST(kuRefineComponentA, AFailureOrACancelLeavesTheModelAsItWas) {
  auto make = [](TSysModel& m) {
    TSysVertex* v = m.AddVertex({0, 0, 0});
    TSysVertex* a = m.AddVertex({1, 0, 0});
    TSysVertex* b = m.AddVertex({0, 1, 0});
    TSysVertex* c = m.AddVertex({-1, 0, 0});
    TSysVertex* d = m.AddVertex({0, 0, 1});
    m.AddFacet(v, a, b);
    m.AddFacet(v, b, c);
    m.AddFacet(v, d, b);
    m.AddFacet(v, c, d);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  };
  {
    TSysModel m;
    make(m);
    const std::vector<TVector3f> before = smoothfix::Positions(m);
    TkuRefineComponentA c;
    c.Selection = false;
    c.OModel = &m;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText,
              "Illegal boundary with only one boundary edge at a vertex. This error is usually related to "
              "non-manifold surfaces.");
    EXPECT_EQ(m.Facets.Count, 4);
    ASSERT_EQ(smoothfix::Positions(m).size(), before.size());
    EXPECT_EQ(smoothfix::MaxDeviation(before,
                                      [&] {
                                        std::vector<double> d;
                                        for (TSysVertex* v : m.Vertices) d.insert(d.end(), {v->X, v->Y, v->Z});
                                        return d;
                                      }()),
              0.0);
    EXPECT_TRUE(m.LinksBuilt);
    RefineComponentAExpectNoScratchLeft(m);
  }
  for (int at : {20, 60, 90}) {
    TSysModel input, out;
    smoothfix::MakeNoisySphere(input, 3, 5, 0.02f);
    TkuRefineComponentA c;
    c.Selection = false;
    c.IModel = &input;
    c.OModel = &out;
    meshopsfix::TCancellingGauge gauge(at);
    c.ProgressGauge = &gauge;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(out.Facets.Count, input.Facets.Count) << at;
    EXPECT_EQ(out.Vertices.Count, input.Vertices.Count) << at;
    meshfix::ExpectConsistent(out);
    RefineComponentAExpectNoScratchLeft(out);
  }
}

// The run refines the model in place without a copy of it: a cancel in any
// pass, also after the last piece is made, takes its pieces and midpoints
// away again and puts the vertices back, with the whole and the selected
// refinement (whose fan pieces carry work data of their own).
TEST(kuRefineComponentA, ACancelInPlaceGivesTheModelBackExactly) {
  struct TSnapshot {
    std::vector<std::array<float, 3>> Positions;
    std::vector<std::array<int32_t, 3>> Corners;
    std::vector<std::array<float, 3>> Normals;
    bool operator==(const TSnapshot&) const = default;
  };
  auto snapshot = [](TSysModel& m) {
    TSnapshot s;
    int32_t i = 0;
    for (TSysVertex* v : m.Vertices) {
      s.Positions.push_back({v->X, v->Y, v->Z});
      v->Tag = i++;
    }
    for (TSysFacet* f : m.Facets) {
      s.Corners.push_back({f->Vertex[0]->Tag, f->Vertex[1]->Tag, f->Vertex[2]->Tag});
      s.Normals.push_back({f->Normal.X, f->Normal.Y, f->Normal.Z});
    }
    return s;
  };
  for (const bool selection : {false, true})
    for (int at : {20, 60, 90, 100}) {
      SCOPED_TRACE(std::to_string(at) + (selection ? " selected" : " whole"));
      TSysModel m;
      smoothfix::MakeNoisySphere(m, 2, 5, 0.02f);
      for (TSysFacet* f : m.Facets)
        if (f->Vertex[0]->Z > 3.5f || f->Vertex[1]->Z > 3.5f) f->Flags |= vfSelected;
      const TSnapshot before = snapshot(m);
      TkuRefineComponentA c;
      c.Selection = selection;
      c.OModel = &m;
      meshopsfix::TCancellingGauge gauge(at);
      c.ProgressGauge = &gauge;
      EXPECT_EQ(c.Execute(), -1);
      EXPECT_TRUE(snapshot(m) == before);
      EXPECT_TRUE(m.LinksBuilt);
      meshfix::ExpectConsistent(m);
      RefineComponentAExpectNoScratchLeft(m);
    }
}

// The run names each facet's work data by its Index: the facets left keep
// their own and the pieces start at 0. A whole refinement builds the links
// anew at its end, a selected one edits them; both leave every vertex's
// facets in the order of the facet list, as links built from the list
// before the run were.
TEST(kuRefineComponentA, FacetsKeepTheirIndexAndLinksFollowTheFacetList) {
  for (const bool selection : {false, true}) {
    SCOPED_TRACE(selection ? "selected" : "whole");
    TSysModel m;
    smoothfix::MakeNoisySphere(m, 2, 5, 0.02f);
    m.BuildVertexFacetLinks(/*UsePool=*/false);
    int32_t i = 0;
    for (TSysFacet* f : m.Facets) {
      f->Index = 1000 + i++;
      if (f->Vertex[0]->Z > 3.5f) f->Flags |= vfSelected;
    }
    ASSERT_EQ(Refine(m, 180, selection), 0);
    int32_t kept = 0;
    for (TSysFacet* f : m.Facets)
      if (f->Index != 0) {
        EXPECT_GE(f->Index, 1000);
        EXPECT_EQ(f->Flags & vfSelected, 0u);
        ++kept;
      }
    EXPECT_EQ(kept > 0, selection);
    std::unordered_map<const TSysVertex*, std::vector<const TSysFacet*>> expected;
    for (TSysFacet* f : m.Facets)
      for (TSysVertex* c : f->Vertex) expected[c].push_back(f);
    ASSERT_TRUE(m.LinksBuilt);
    for (TSysVertex* v : m.Vertices) {
      std::vector<const TSysFacet*> linked;
      for (TSysFacet* f : v->Facets) linked.push_back(f);
      ASSERT_EQ(linked, expected[v]);
    }
    RefineComponentAExpectNoScratchLeft(m);
  }
}

// The pieces come from the facet list's own pool, whether the list had one
// (a loaded model's) or not, also on a second run; the positions are those
// of a model made facet by facet, and the pooled pieces go with the model.
TEST(kuRefineComponentA, PiecesComeFromTheFacetListsOwnPool) {
  std::vector<std::vector<std::array<float, 3>>> positions;
  for (const bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "list with a pool" : "facets made one by one");
    TSysModel source, m;
    smoothfix::MakeNoisySphere(source, 2, 5, 0.02f);
    std::unordered_map<const TSysVertex*, TSysVertex*> copy;
    for (TSysVertex* v : source.Vertices) copy[v] = m.AddVertex(v->Position());
    if (pooled) m.Facets.CreatePool(source.Facets.Count);
    {
      std::optional<TStaticMemoryScope> scope;
      if (pooled) scope.emplace(*m.Facets.Pool);
      for (TSysFacet* f : source.Facets) m.AddFacet(copy[f->Vertex[0]], copy[f->Vertex[1]], copy[f->Vertex[2]]);
    }
    for (int run = 0; run < 2; ++run) {
      ASSERT_EQ(Refine(m), 0);
      ASSERT_TRUE(m.Facets.Pool);
      TStaticPoolBlocks blocks(m.Facets.Pool.get());
      for (TSysFacet* f : m.Facets) ASSERT_TRUE(blocks.Holds(f));
      meshfix::ExpectConsistent(m);
    }
    EXPECT_EQ(m.Facets.Count, 16 * source.Facets.Count);
    positions.emplace_back();
    for (TSysVertex* v : m.Vertices) positions.back().push_back({v->X, v->Y, v->Z});
  }
  EXPECT_TRUE(positions[0] == positions[1]);
}

TEST(kuRefineComponentA, RefineModelRefinesTheSelectionAndRenewsNormals) {
  TSysModel input, out;
  smoothfix::MakeNoisySphere(input, 1, 5, 0.0f);
  for (TSysFacet* f : input.Facets) f->Flags |= vfSelected;
  EXPECT_EQ(RefineModel(&input, &out, nullptr, true), 0);
  EXPECT_EQ(out.Facets.Count, 4 * input.Facets.Count);
  EXPECT_EQ(input.Facets.Count, 80) << "the input stays";
  for (TSysFacet* f : out.Facets) {
    TVector3f n;
    CalcFacetNormalPrecise(f, n);
    EXPECT_GT(VectorDot3f(n, f->Normal), 0.9999f);
  }
  TSysModel none;
  smoothfix::MakeNoisySphere(none, 1, 5, 0.0f);
  EXPECT_EQ(RefineModel(nullptr, &none, nullptr, true), 0);
  EXPECT_EQ(none.Facets.Count, 80) << "nothing selected, nothing refined";
  EXPECT_EQ(RefineModel(nullptr, nullptr, nullptr, false), -1);
}

}  // namespace
