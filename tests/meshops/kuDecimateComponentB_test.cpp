#include "meshops/kuDecimateComponentB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "platform/Gauge.h"

namespace {

using meshopsfix::MakeBumpySphere;

TkuDecimateComponentB Decimator(TSysModel* out, TkuDecimationBType type, float percentage, int32_t after) {
  TkuDecimateComponentB c;
  c.Selection = false;
  c.DecimationType = type;
  c.Percentage = percentage;
  c.TrianglesAfter = after;
  c.OModel = out;
  return c;
}

void ExpectNoScratchLeft(TSysModel& m) {
  for (TSysVertex* v : m.Vertices) {
    ASSERT_EQ(v->LinkTarget, nullptr);
    ASSERT_EQ(v->Flags & wfMark40, 0u);
  }
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->GetOwnedObject(), nullptr);
}

TEST(kuDecimateComponentB, PublishesItsSettingsWithTheirDefaults) {
  TkuDecimateComponentB c;
  EXPECT_EQ(c.TrianglesAfter, 10000);
  EXPECT_EQ(c.Percentage, 50.0f);
  EXPECT_EQ(c.DecimationType, dtPercentage);
  EXPECT_TRUE(c.DecimateBoundary);
  EXPECT_EQ(c.DecimationQuality, dqMax);
  EXPECT_EQ(c.SliverThreshold, 0.35f);
  EXPECT_FLOAT_EQ(c.GetMaxEdgeLength(), 5.0f);
  EXPECT_FALSE(c.EdgeLengthPenalty);
  EXPECT_TRUE(c.Selection);
  EXPECT_TRUE(c.CanExecute());
  c.SetMaxEdgeLength(-3);
  EXPECT_FLOAT_EQ(c.GetMaxEdgeLength(), 3.0f) << "kept as its square";
  const TClassInfo& info = TkuDecimateComponentB::StaticClassInfo();
  for (const char* name : {"TrianglesAfter", "Percentage", "DecimationType", "DecimateBoundary", "DecimationQuality",
                           "SliverThreshold", "MaxEdgeLength", "EdgeLengthPenalty", "Selection"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
}

TEST(kuDecimateComponentB, NothingToDoLeavesTheCopyAsItWas) {
  TSysModel input;
  MakeBumpySphere(input, 2);
  const int32_t n = input.Facets.Count;
  struct TCase {
    TkuDecimationBType Type;
    float Percentage;
    int32_t After;
  } cases[] = {{dtPercentage, 100, 0}, {dtTrianglesAfter, 50, n}, {dtTrianglesAfter, 50, n + 7}};
  for (const TCase& k : cases) {
    TSysModel out;
    TkuDecimateComponentB c = Decimator(&out, k.Type, k.Percentage, k.After);
    c.IModel = &input;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_EQ(out.Facets.Count, n);
    TSysVertex* a = input.Vertices.First;
    for (TSysVertex* b : out.Vertices) {
      EXPECT_EQ(meshopsfix::Key(a), meshopsfix::Key(b));
      a = a->Next;
    }
  }
}

TEST(kuDecimateComponentB, ReachesTheTargetCountAndNeverGoesBelowFour) {
  struct TCase {
    TkuDecimationBType Type;
    float Percentage;
    int32_t After;
    int32_t Expected;
  } cases[] = {{dtPercentage, 10, 0, 128},
               {dtPercentage, 33.3f, 0, 426},
               {dtTrianglesAfter, 0, 300, 300},
               {dtTrianglesAfter, 0, 1, 4}};
  for (const TCase& k : cases) {
    TSysModel m;
    MakeBumpySphere(m, 3);  // 1280 facets, closed: contractions take two
    TkuDecimateComponentB c = Decimator(&m, k.Type, k.Percentage, k.After);
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_LE(m.Facets.Count, k.Expected);
    EXPECT_GE(m.Facets.Count, std::max(4, k.Expected - 1));
    meshfix::ExpectConsistent(m);
    ExpectNoScratchLeft(m);
  }
}

TEST(kuDecimateComponentB, ScanToTenPercentStaysClosedManifoldAndFacingOut) {
  TSysModel input, m;
  MakeBumpySphere(input, 5);
  TkuDecimateComponentB c;
  c.Selection = false;
  c.Percentage = 10;
  meshopsfix::ExpectRunsToTheEnd(c, input, m);
  EXPECT_EQ(m.Facets.Count, 2048);
  EXPECT_EQ(m.Vertices.Count, 1026) << "a closed genus-0 mesh: V = F / 2 + 2, merged vertices deleted";
  meshfix::ExpectConsistent(m);
  EXPECT_EQ(meshopsfix::CountTurnedFacets(input, m), 0);
  for (TSysVertex* v : m.Vertices) {
    const float r = VectorLength3f(v->Position());
    ASSERT_TRUE(r > 8 && r < 12) << "back in model coordinates";
  }
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m);
}

// The top face of a box reduced as far as it goes: its border vertices slide
// along the box's edges, where their merged positions can fall onto the line
// through two corners of a side facet. No facet may come out flat, and each
// keeps a normal that its corners bear out.
TEST(kuDecimateComponentB, NoFacetIsSqueezedFlat) {
  TSysModel m;
  offsetfix::MakeGridCube(m, 18, 5);
  int32_t top = 0;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 4.99f && f->Vertex[1]->Z > 4.99f && f->Vertex[2]->Z > 4.99f) {
      f->Flags |= vfSelected;
      ++top;
    }
  ASSERT_EQ(top, 18 * 18 * 2);
  const int32_t n = m.Facets.Count;
  TkuDecimateComponentB c = Decimator(&m, dtPercentage, 0, 0);
  c.Selection = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(m.Facets.Count, n - top / 2);
  meshfix::ExpectConsistent(m);
  for (TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), d = f->Vertex[2]->Position();
    const float longest = std::max({VectorDistance3f(a, b), VectorDistance3f(b, d), VectorDistance3f(d, a)});
    const TVector3f cross = VectorCross3f(VectorSub3f(b, a), VectorSub3f(d, a));
    // Twice the area over the longest side squared: the height over that
    // side relative to it.
    ASSERT_GT(VectorLength3f(cross) / (longest * longest), 1e-5f) << "at " << a.X << ' ' << a.Y << ' ' << a.Z;
    ASSERT_GT(VectorDot3f(VectorNormalize3f(cross), f->Normal), 0.999f) << "at " << a.X << ' ' << a.Y << ' ' << a.Z;
  }
}

TEST(kuDecimateComponentB, RimKeepsEveryVertexWithoutBoundaryDecimation) {
  for (bool boundary : {false, true}) {
    TSysModel m;
    meshopsfix::MakeBumpyCap(m, 4);
    const meshopsfix::TPositionSet rim = meshopsfix::RimPositions(m);
    ASSERT_GT(rim.size(), 20u);
    TkuDecimateComponentB c;
    c.Selection = false;
    c.DecimateBoundary = boundary;
    c.Percentage = 10;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    meshfix::ExpectConsistent(m);
    meshopsfix::TPositionSet left;
    for (TSysVertex* v : m.Vertices) left.insert(meshopsfix::Key(v));
    const meshopsfix::TPositionSet rimAfter = meshopsfix::RimPositions(m);
    if (!boundary) {
      for (const auto& p : rim) EXPECT_TRUE(left.count(p)) << "a rim vertex moved or went";
      EXPECT_EQ(rimAfter, rim);
    } else {
      EXPECT_LT(rimAfter.size(), rim.size()) << "the rim is decimated too";
    }
    meshopsfix::ExpectOpen3dManifold(m, boundary ? "boundary decimated" : "boundary kept");
  }
}

TEST(kuDecimateComponentB, StripBetweenTwoRimsIsNotPinched) {
  // Every inner edge of a one-facet-wide band joins two rim vertices; taking
  // one would pinch the band into a bow-tie.
  TSysModel m;
  std::vector<TSysVertex*> lo, hi;
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * 3.14159265358979 * i / 40;
    lo.push_back(m.AddVertex({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0}));
    hi.push_back(m.AddVertex({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 1}));
  }
  for (int i = 0; i < 40; ++i) {
    const int j = (i + 1) % 40;
    m.AddFacet(lo[i], lo[j], hi[j]);
    m.AddFacet(lo[i], hi[j], hi[i]);
  }
  TkuDecimateComponentB c;
  c.Selection = false;
  c.Percentage = 10;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  meshfix::ExpectConsistent(m);
  EXPECT_LT(m.Facets.Count, 80) << "rim edges may still go";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : m.Vertices) {
    // One fan per vertex: its rim sides are exactly two.
    int rimSides = 0;
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* w : f->Vertex)
        if (w != v && ClassifyEdge(v, w) == ecBoundary) ++rimSides;
    EXPECT_EQ(rimSides, 2);
  }
}

TEST(kuDecimateComponentB, TextureCoordinatesFollowTheMergedVertices) {
  // A jittered flat grid whose (u, v) is its (x, y) scaled: interpolation at
  // the merged vertices keeps the mapping exact.
  TSysModel m;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  const int n = 20;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const bool inner = i > 0 && j > 0 && i < n && j < n;
      v.push_back(m.AddVertex({i + (inner ? jitter(rng) : 0), j + (inner ? jitter(rng) : 0), 0}));
    }
  auto uv = [](const TSysVertex* p) { return TVector2f{p->X / 20, p->Y / 20}; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      TSysVertex* a = v[j * (n + 1) + i];
      TSysVertex* b = a->Next;
      TSysVertex* d = v[(j + 1) * (n + 1) + i];
      TSysVertex* e = d->Next;
      for (TSysFacet* f : {m.AddFacet(a, b, e), m.AddFacet(a, e, d)})
        f->SetTexCoords(new TSysTexture(0, uv(f->Vertex[0]), uv(f->Vertex[1]), uv(f->Vertex[2])));
    }
  TkuDecimateComponentB c;
  c.Selection = false;
  // Off: a rim vertex's position is held on its rim line, off the segment
  // to its partner, where distances no longer interpolate exactly.
  c.DecimateBoundary = false;
  c.Percentage = 20;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_LE(m.Facets.Count, 160);
  for (TSysFacet* f : m.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(f->GetTexCoords()->UV[k].X, uv(f->Vertex[k]).X, 1e-4);
      EXPECT_NEAR(f->GetTexCoords()->UV[k].Y, uv(f->Vertex[k]).Y, 1e-4);
    }
  }
}

TEST(kuDecimateComponentB, SelectionReducesOnlyTheSelectedFacets) {
  TSysModel m;
  MakeBumpySphere(m, 4);
  std::unordered_set<TSysFacet*> outside;
  int32_t selected = 0;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z + f->Vertex[1]->Z + f->Vertex[2]->Z > 0) {
      f->Flags |= vfSelected;
      ++selected;
    } else {
      outside.insert(f);
    }
  const int32_t n = m.Facets.Count;
  TkuDecimateComponentB c;  // Selection is on by default
  c.Percentage = 30;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const int32_t expected = n - static_cast<int32_t>(std::nearbyint(selected * 0.7));
  EXPECT_LE(m.Facets.Count, expected);
  EXPECT_GE(m.Facets.Count, expected - 1);
  int32_t kept = 0;
  for (TSysFacet* f : m.Facets) kept += outside.count(f) != 0;
  EXPECT_EQ(kept, static_cast<int32_t>(outside.size())) << "no unselected facet went";
  meshfix::ExpectConsistent(m);
}

TEST(kuDecimateComponentB, CancelLeavesAValidMeshInModelCoordinates) {
  for (int32_t at : {20, 40}) {  // while making pairs, while contracting
    TSysModel m;
    MakeBumpySphere(m, 4, 50);
    for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {100, -20, 5}));
    const int32_t n = m.Facets.Count;
    TkuDecimateComponentB c;
    c.Selection = false;
    c.Percentage = 10;
    c.OModel = &m;
    meshopsfix::TCancellingGauge gauge(at);
    c.ProgressGauge = &gauge;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "Operation aborted");
    EXPECT_LE(m.Facets.Count, n);
    if (at == 40) {
      EXPECT_LT(m.Facets.Count, n);
    }
    meshfix::ExpectConsistent(m);
    ExpectNoScratchLeft(m);
    for (TSysVertex* v : m.Vertices) {
      const float r = VectorDistance3f(v->Position(), {100, -20, 5});
      ASSERT_TRUE(r > 40 && r < 60) << "vertex at " << v->X << ' ' << v->Y << ' ' << v->Z;
    }
  }
}

TEST(kuDecimateComponentB, CoincidentVerticesStayFinite) {
  TSysModel m;
  MakeBumpySphere(m, 2);
  for (TSysVertex* v : m.Vertices) v->SetPosition({3, 4, 5});
  TkuDecimateComponentB c;
  c.Selection = false;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  meshfix::ExpectConsistent(m);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(meshopsfix::Key(v), (std::array<float, 3>{3, 4, 5}));
}

// Work data a caller keeps on its facets: each one counts itself out.
class TCountedObject : public TObject {
 public:
  explicit TCountedObject(int* Freed) : freed_(Freed) {}
  ~TCountedObject() override { ++*freed_; }

 private:
  int* freed_;
};

TEST(kuDecimateComponentB, KeptFacetsKeepTheirOwnedObjects) {
  TSysModel m;
  MakeBumpySphere(m, 4);
  const int32_t n = m.Facets.Count;
  int freed = 0;
  for (TSysFacet* f : m.Facets) f->SetOwnedObject(new TCountedObject(&freed));
  TkuDecimateComponentB c = Decimator(&m, dtPercentage, 20, 0);
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_LT(m.Facets.Count, n);
  // The facets that went took their objects with them; the others kept theirs.
  EXPECT_EQ(freed, n - m.Facets.Count);
  for (TSysFacet* f : m.Facets) ASSERT_NE(dynamic_cast<TCountedObject*>(f->GetOwnedObject()), nullptr);
}

TEST(kuDecimateComponentB, FacetWithoutCornersIsRefusedAndTheMeshKept) {
  TSysModel m;
  MakeBumpySphere(m, 3);
  std::vector<std::array<float, 3>> before;
  for (TSysVertex* v : m.Vertices) before.push_back(meshopsfix::Key(v));
  m.AddEmptyFacet();
  const int32_t n = m.Facets.Count;
  TkuDecimateComponentB c = Decimator(&m, dtPercentage, 20, 0);
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_FALSE(c.MessageText.empty());
  EXPECT_EQ(m.Facets.Count, n);
  std::vector<std::array<float, 3>> after;
  for (TSysVertex* v : m.Vertices) after.push_back(meshopsfix::Key(v));
  EXPECT_EQ(after, before);
  for (TSysVertex* v : m.Vertices) ASSERT_EQ(v->LinkTarget, nullptr);
}

// Links that exist on entry come back as a rebuild lists them: each vertex
// with its facets in list order, a facet once for each corner the vertex
// holds, whatever order the lists had on entry and however the run ends.
TEST(kuDecimateComponentB, LinksComeBackInFacetListOrder) {
  const auto expectRebuiltOrder = [](TSysModel& m) {
    ASSERT_TRUE(m.LinksBuilt);
    std::unordered_map<const TSysVertex*, std::vector<const TSysFacet*>> want;
    for (TSysFacet* f : m.Facets)
      for (TSysVertex* c : f->Vertex) want[c].push_back(f);
    for (TSysVertex* v : m.Vertices) {
      ASSERT_TRUE(HasFacetLinks(v));
      std::vector<const TSysFacet*> have;
      for (TSysFacet* f : FacetsOf(v)) have.push_back(f);
      ASSERT_EQ(have, want[v]);
    }
  };
  struct TCase {
    bool Selection;
    int32_t CancelAt;  // 0: no cancel
    unsigned Grid;     // seed of a jittered grid with facets missing, reduced hard; 0: the sphere
  };
  // Seed 31 makes a kept vertex lose all its own facets and take over a list
  // that its partner had already taken from a third vertex, out of order.
  for (const TCase k : {TCase{false, 0, 0}, TCase{true, 0, 0}, TCase{false, 40, 0}, TCase{false, 0, 31}}) {
    SCOPED_TRACE(testing::Message() << k.Selection << ' ' << k.CancelAt << ' ' << k.Grid);
    TSysModel m;
    if (k.Grid) {
      std::mt19937 rng(k.Grid);
      std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), chance(0, 1);
      const int n = 10;
      std::vector<TSysVertex*> v;
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({i + jitter(rng), j + jitter(rng), jitter(rng)}));
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          TSysVertex* a = v[j * (n + 1) + i];
          if (chance(rng) < 0.85f) m.AddFacet(a, v[j * (n + 1) + i + 1], v[(j + 1) * (n + 1) + i + 1]);
          if (chance(rng) < 0.85f) m.AddFacet(a, v[(j + 1) * (n + 1) + i + 1], v[(j + 1) * (n + 1) + i]);
        }
    } else {
      MakeBumpySphere(m, 4);
    }
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    // Edits leave lists out of facet-list order: every other one is reversed,
    // and a vertex without facets has no list yet.
    int32_t i = 0;
    for (TSysVertex* v : m.Vertices) {
      if (i++ % 2 != 0) continue;
      std::vector<const TSysFacet*> facets;
      for (TSysFacet* f : FacetsOf(v)) facets.push_back(f);
      std::reverse(facets.begin(), facets.end());
      SetFacetLinks(v, facets.data(), facets.size());
    }
    m.AddVertex({0, 0, 0});
    if (k.Selection)
      for (TSysFacet* f : m.Facets)
        if (f->Vertex[0]->Z > 0) f->Flags |= vfSelected;
    const int32_t n = m.Facets.Count;
    TkuDecimateComponentB c = Decimator(&m, dtPercentage, k.Grid ? 5 : 20, 0);
    c.Selection = k.Selection;
    meshopsfix::TCancellingGauge gauge(k.CancelAt);
    if (k.CancelAt) c.ProgressGauge = &gauge;
    EXPECT_EQ(c.Execute(), k.CancelAt ? -1 : 0) << c.MessageText;
    EXPECT_LT(m.Facets.Count, n);
    expectRebuiltOrder(m);
    meshfix::ExpectConsistent(m);
  }
}

// The topology guard of a selection run, on the smallest meshes where its
// verdict decides the outcome. Each mesh is selected whole (or its listed
// facets) beside an unselected octahedron, so that the floor of four facets
// never stops the run first, and reduced as far as it goes.
TEST(kuDecimateComponentB, SelectionKeepsTheSurfaceItHad) {
  using TPoints = std::vector<std::array<float, 3>>;
  using TFacets = std::vector<std::array<int, 3>>;
  const TPoints octahedron = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const TFacets octahedronFacets = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                    {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  // The octahedron with its first facet split at a vertex put first, so that
  // its pairs are judged from the vertex of valence 3.
  TPoints split = {{0.45f, 0.45f, 0.45f}};
  split.insert(split.end(), octahedron.begin(), octahedron.end());
  TFacets splitFacets = {{1, 3, 0}, {3, 5, 0}, {5, 1, 0}};
  for (size_t i = 1; i < octahedronFacets.size(); ++i)
    splitFacets.push_back({octahedronFacets[i][0] + 1, octahedronFacets[i][1] + 1, octahedronFacets[i][2] + 1});
  struct TCase {
    const char* Name;
    TPoints Points;
    TFacets Facets;
    std::vector<int> Selected;  // empty: all
    int32_t Left;               // facets of the case left
  };
  const TCase cases[] = {
      // Every edge's ends have a further facet over both apexes.
      {"tetrahedron",
       {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}},
       {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}},
       {},
       4},
      // Goes down to a tetrahedron and stops there.
      {"octahedron", octahedron, octahedronFacets, {}, 4},
      // Only the facets over one equator edge of a bipyramid: its ends have
      // the third equator vertex for a common neighbour.
      {"bipyramid edge",
       {{1, 0, 0}, {-0.5f, 0.866f, 0}, {-0.5f, -0.866f, 0}, {0, 0, 1.5f}, {0, 0, -1.5f}},
       {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {1, 0, 4}, {2, 1, 4}, {0, 2, 4}},
       {0, 3},
       6},
      // A valence-3 vertex on a facet of the octahedron goes; the facet over
      // its two other neighbours is the octahedron's own.
      {"valence-3 vertex", split, splitFacets, {0, 1, 2}, 8},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSysModel m;
    std::vector<TSysVertex*> v;
    for (const auto& p : k.Points) v.push_back(m.AddVertex({p[0], p[1], p[2]}));
    for (size_t i = 0; i < k.Facets.size(); ++i) {
      const auto& c = k.Facets[i];
      TSysFacet* f = m.AddFacet(v[c[0]], v[c[1]], v[c[2]]);
      if (k.Selected.empty() || std::count(k.Selected.begin(), k.Selected.end(), static_cast<int>(i)))
        f->Flags |= vfSelected;
    }
    std::vector<TSysVertex*> pad;
    for (const auto& p : octahedron) pad.push_back(m.AddVertex({100 + 5 * p[0], 5 * p[1], 5 * p[2]}));
    for (const auto& c : octahedronFacets) m.AddFacet(pad[c[0]], pad[c[1]], pad[c[2]]);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TkuDecimateComponentB c = Decimator(&m, dtPercentage, 0, 0);
    c.Selection = true;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    meshfix::ExpectConsistent(m);
    ExpectNoScratchLeft(m);
    EXPECT_EQ(m.Facets.Count, k.Left + 8);
    std::set<std::array<const TSysVertex*, 3>> triples;
    std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> sides;
    for (TSysFacet* f : m.Facets) {
      std::array<const TSysVertex*, 3> t = {f->Vertex[0], f->Vertex[1], f->Vertex[2]};
      for (int j = 0; j < 3; ++j) ++sides[{t[j], t[(j + 1) % 3]}];
      std::sort(t.begin(), t.end());
      EXPECT_TRUE(t[0] != t[1] && t[1] != t[2]) << "a facet holds a vertex twice";
      EXPECT_TRUE(triples.insert(t).second) << "two facets on one vertex triple";
    }
    for (const auto& [side, n] : sides) {
      EXPECT_EQ(n, 1) << "a side twice in one direction";
      EXPECT_EQ(sides.count({side.second, side.first}), 1u) << "an edge with one facet";
    }
  }
}

}  // namespace
