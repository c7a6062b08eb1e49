// Closing planar holes: prisms open at the top (walls around a polygon with
// islands) are capped in the plane z = 0; the caps are checked against
// shapely (same area, covering the polygon, no facet outside it), for their
// normals, and for closing the solid when the bottom is capped as well.

#include "meshops/kuClosePlanarHoleComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

using TRing = std::vector<TVector2f>;

// Walls of Depth below each ring, facing away from the region; the region
// lies left of every ring (outer rings counter-clockwise, islands
// clockwise). The model is open at z = 0 and at z = -Depth.
void MakeWalls(TSysModel& m, const std::vector<TRing>& rings, float depth) {
  for (const TRing& ring : rings) {
    std::vector<TSysVertex*> top, bottom;
    for (const TVector2f& p : ring) {
      top.push_back(m.AddVertex({p.X, p.Y, 0}));
      bottom.push_back(m.AddVertex({p.X, p.Y, -depth}));
    }
    for (size_t i = 0; i < ring.size(); ++i) {
      const size_t j = (i + 1) % ring.size();
      m.AddFacet(top[i], bottom[i], bottom[j]);
      m.AddFacet(top[i], bottom[j], top[j]);
    }
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

TRing Circle(TVector2f c, float r, int n, bool clockwise) {
  TRing ring;
  for (int i = 0; i < n; ++i) {
    const double a = (clockwise ? -1 : 1) * 2 * std::numbers::pi * i / n;
    ring.push_back({static_cast<float>(c.X + r * std::cos(a)), static_cast<float>(c.Y + r * std::sin(a))});
  }
  return ring;
}

// The cap: the facets with every corner at height Z (the walls' splits
// make new facets too, but those stand upright).
std::vector<TSysFacet*> CapFacets(TSysModel& m, float z) {
  std::vector<TSysFacet*> out;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z == z && f->Vertex[1]->Z == z && f->Vertex[2]->Z == z) out.push_back(f);
  return out;
}

// Each new facet carries the plane's normal and is wound to face along it.
void ExpectFacingAlong(const std::vector<TSysFacet*>& facets, const TVector3f& n) {
  for (TSysFacet* f : facets) {
    TVector3f g;
    CalcFacetNormalPrecise(f, g);
    EXPECT_GT(VectorDot3f(g, n), 0.999f);
    EXPECT_GT(VectorDot3f(f->Normal, n), 0.999f);
    for (const TVector3f& c : f->CornerNormals) EXPECT_GT(VectorDot3f(c, n), 0.999f);
  }
}

void SetUpCap(TkuClosePlanarHoleComponentA& c, TSysModel& m, float z, float nz, float edge) {
  c.OModel = &m;
  c.PlanePoint = {0, 0, z};
  c.PlaneNormal = {0, 0, nz};
  c.MaxEgdeLength = edge;
}

}  // namespace

TEST(ClosePlanarHole, TriangleBecomesOneFacet) {
  TSysModel m;
  MakeWalls(m, {{{0, 0}, {3, 0}, {1, 2}}}, 1);
  TkuClosePlanarHoleComponentA c;
  SetUpCap(c, m, 0, 1, 10);
  int appended = 0;
  c.OnFacetAppended = [&](TSysFacet*) { ++appended; };
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(m.Facets.Count, 7);
  EXPECT_EQ(appended, 1);
  const std::vector<TSysFacet*> cap = CapFacets(m, 0);
  ASSERT_EQ(cap.size(), 1u);
  ExpectFacingAlong(cap, {0, 0, 1});
  EXPECT_EQ(m.Boundaries.Count, 0);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
}

// Sides of 4 x MaxEgdeLength are split first, and the front then needs
// vertices inside; the marks go on exactly the new elements.
TEST(ClosePlanarHole, SquareGetsSplitSidesAndInnerVertices) {
  TSysModel m;
  MakeWalls(m, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, 1);
  const int32_t corners = m.Vertices.Count;
  TkuClosePlanarHoleComponentA c;
  SetUpCap(c, m, 0, 1, 1);
  c.VertexMark = 0x100;
  c.FacetMark = 0x200;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const std::vector<TSysFacet*> cap = CapFacets(m, 0);
  ExpectFacingAlong(cap, {0, 0, 1});
  double area = 0;
  for (TSysFacet* f : cap) {
    area += FacetArea(f);
    EXPECT_TRUE(f->Flags & 0x200);
  }
  EXPECT_NEAR(area, 16, 1e-4);
  int inner = 0;
  for (TSysVertex* v : m.Vertices)
    if (v->Flags & 0x100) {
      ++inner;
      EXPECT_GT(std::min({v->X, v->Y, 4 - v->X, 4 - v->Y}), 0.0f) << v->X << " " << v->Y;
    }
  EXPECT_GT(inner, 0);
  // Each side was split three times (at the walls as well).
  EXPECT_EQ(m.Vertices.Count - inner, corners + 12);
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
  EXPECT_EQ(holefix::BoundaryCount(m), 1);  // only the bottom rim is left
}

// Far from the origin a rim edge can be a few float steps long; halving
// stops at one step instead of splitting for ever. The front cannot work
// at that scale, so the closer fails cleanly and puts the model back.
TEST(ClosePlanarHole, SplitsEndAtOneFloatStep) {
  const float u = std::nextafter(1000.0f, 2000.0f) - 1000.0f;
  for (bool newVertices : {false, true}) {
    SCOPED_TRACE(newVertices);
    TSysModel input, m;
    MakeWalls(input, {{{1000, 1000}, {1000 + 4 * u, 1000}, {1000, 1000 + 4 * u}}}, 1);
    m.Assign(input);
    TkuClosePlanarHoleComponentA c;
    SetUpCap(c, m, 0, 1, 1e-12f);
    c.IModel = &input;
    c.CreateNewVertices = newVertices;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "Failed to close planar hole.");
    EXPECT_EQ(m.Facets.Count, input.Facets.Count);
    EXPECT_EQ(m.Vertices.Count, input.Vertices.Count);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  }
}

// A polygon with two islands: both caps (top along +z, bottom along -z)
// close the prism into a solid, and the top cap is exactly shapely's
// polygon.
TEST(ClosePlanarHole, PolygonWithIslandsMatchesShapely) {
  const TRing outer = {{0, 0}, {9, 0}, {9, 6}, {5, 6}, {5, 3.5f}, {3.5f, 3.5f}, {3.5f, 6}, {0, 6}};
  const TRing square = {{1, 1}, {1, 2.5f}, {2.5f, 2.5f}, {2.5f, 1}};  // clockwise
  const TRing round = Circle({7, 2.5f}, 1.2f, 13, /*clockwise=*/true);
  TSysModel m;
  MakeWalls(m, {outer, square, round}, 2);
  TkuClosePlanarHoleComponentA top;
  SetUpCap(top, m, 0, 1, 0.7f);
  ASSERT_EQ(top.Execute(), 0) << top.MessageText;
  const std::vector<TSysFacet*> cap = CapFacets(m, 0);
  ExpectFacingAlong(cap, {0, 0, 1});

  std::vector<double> input;
  auto ring = [&](const TRing& r) {
    input.push_back(double(r.size()));
    for (const TVector2f& p : r) input.insert(input.end(), {p.X, p.Y});
  };
  ring(outer);
  ring(square);
  ring(round);
  input.push_back(double(cap.size()));
  for (TSysFacet* f : cap)
    for (TSysVertex* v : f->Vertex) input.insert(input.end(), {v->X, v->Y});
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys
from shapely.geometry import Polygon
from shapely.ops import unary_union
d = [float(x) for x in open(sys.argv[1]).read().split()]
k = 0
def ring():
    global k
    n = int(d[k]); k += 1
    r = [(d[k + 2 * i], d[k + 2 * i + 1]) for i in range(n)]; k += 2 * n
    return r
poly = Polygon(ring(), [ring(), ring()])
n = int(d[k]); k += 1
tris = [Polygon([(d[k + 6 * i + 2 * j], d[k + 6 * i + 2 * j + 1]) for j in range(3)]) for i in range(n)]
outside = sum(1 for t in tris if not poly.buffer(1e-4).contains(t))
print(poly.area, sum(t.area for t in tris), unary_union(tris).symmetric_difference(poly).area, outside)
)",
                                                                input);
  ASSERT_EQ(ref.size(), 4u);
  EXPECT_NEAR(ref[1], ref[0], 1e-4 * ref[0]);  // no overlaps
  EXPECT_LT(ref[2], 1e-4 * ref[0]);            // covers the polygon, nothing beyond
  EXPECT_EQ(ref[3], 0);                        // no facet outside

  TkuClosePlanarHoleComponentA bottom;
  SetUpCap(bottom, m, -2, -1, 0.7f);
  ASSERT_EQ(bottom.Execute(), 0) << bottom.MessageText;
  EXPECT_TRUE(IsModelClosed(&m));
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
  EXPECT_NEAR(ModelVolume(&m), 2 * ref[0], 1e-3 * ref[0]);
}

// A rim that leaves the plane for a stretch: the nodes off the plane go and
// their gap is bridged by a chord, here along the square's own side.
TEST(ClosePlanarHole, OffPlaneStretchIsBridged) {
  TRing square;
  for (int i = 0; i < 3; ++i) square.push_back({2.0f * i, 0});
  for (int i = 0; i < 3; ++i) square.push_back({6, 2.0f * i});
  for (int i = 0; i < 3; ++i) square.push_back({6 - 2.0f * i, 6});
  for (int i = 0; i < 3; ++i) square.push_back({0, 6 - 2.0f * i});
  TSysModel m;
  MakeWalls(m, {square}, 1);
  m.Vertices.First->Next->Next->SetPosition({2, 0, 0.5f});  // the top of (2, 0)
  TkuClosePlanarHoleComponentA c;
  SetUpCap(c, m, 0, 1, 1);
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  double area = 0;
  for (TSysFacet* f : CapFacets(m, 0)) area += FacetArea(f);
  EXPECT_NEAR(area, 36, 1e-3);
  ExpectFacingAlong(CapFacets(m, 0), {0, 0, 1});
}

TEST(ClosePlanarHole, EdgeLengthFromStatistics) {
  TSysModel m;
  MakeWalls(m, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, 1);
  float mean = 0, sd = 0;
  m.Facets.GetEdgeLengthStats(mean, sd);
  TkuClosePlanarHoleComponentA c;
  SetUpCap(c, m, 0, 1, 0.1f);
  c.EdgeLengthStatistics = elsCalculatedValues;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_FLOAT_EQ(c.MaxEgdeLength, mean + 2 * sd);
}

// Failures: the text, the result, and what happens to the output model.
TEST(ClosePlanarHole, Failures) {
  struct Case {
    const char* name;
    float nz;
    bool tilted, newVertices, dontRaise, withInput, mixed;
    float edge;
    const char* message;
  } cases[] = {
      // The rim touches the tilted plane at one of its 20 vertices only.
      {"touching", 1, true, true, false, false, false, 1, "No closed boundary loop in the given plane."},
      // Beside the rim a smaller one runs the other way round (its walls
      // face into the region it rings): that front has nowhere to go.
      {"reversed", 1, false, false, false, true, true, 10, "Failed to close planar hole."},
      {"reversed, silent", 1, false, false, true, true, true, 10, ""},
      // With new vertices the front walks outwards until it leaves the grid.
      {"reversed, growing", 1, false, true, false, true, true, 1,
       "Can not close due to improper boundary properties such as open boundaries"},
      {"no length", 1, false, true, false, false, false, 0, "The maximum edge length must be a positive number."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSysModel input, m;
    std::vector<TRing> rings{Circle({0, 0}, 10, 20, /*clockwise=*/false)};
    if (k.mixed) rings.push_back(Circle({30, 0}, 5, 12, /*clockwise=*/true));
    MakeWalls(input, rings, 1);
    m.Assign(input);
    TkuClosePlanarHoleComponentA c;
    SetUpCap(c, m, 0, k.nz, k.edge);
    if (k.tilted) {
      c.PlanePoint = {10, 0, 0};
      c.PlaneNormal = {1, 0, 1};
    }
    if (k.withInput) c.IModel = &input;
    c.CreateNewVertices = k.newVertices;
    c.DontRaiseException = k.dontRaise;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, k.message);
    EXPECT_EQ(m.Facets.Count, input.Facets.Count);
    EXPECT_EQ(m.Vertices.Count, input.Vertices.Count);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  }
  TkuClosePlanarHoleComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "The OModel variabe must never be NIL.");
}

// A rim vertex read as NaN lies in no plane: it is left out like a vertex
// off the plane (its plane point sent the grid walks round for ever), and
// no new facet takes it.
TEST(ClosePlanarHole, RimVertexThatIsNoNumberIsLeftOut) {
  TSysModel m;
  TSysEdgeVertexPtrList* loop = m.Boundaries.AddLoop();
  for (const TVector2f& p : Circle({0, 0}, 3, 20, /*clockwise=*/true)) loop->Add(m.AddVertex({p.X, p.Y, 0}));
  loop->SetCircular(/*Value=*/true);
  TSysVertex* bad = loop->First->Next->Vertex;
  bad->Y = std::numeric_limits<float>::quiet_NaN();
  TkuClosePlanarHoleComponentA c;
  SetUpCap(c, m, 0, 1, 1);
  c.CreateBoundaryList = false;
  c.SplitLongEdges = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_GT(m.Facets.Count, 0);
  for (TSysFacet* f : m.Facets) EXPECT_FALSE(f->HasVertex(bad));
}

// Random star-shaped rims, with and without an island, at several edge
// lengths: every one closes, with the area of its polygon and only the
// bottom rims left open.
TEST(ClosePlanarHole, RandomRimsClose) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> radius(3, 6);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    const int n = 8 + 5 * k % 30;
    TRing outer;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      const float r = radius(rng);
      outer.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    std::vector<TRing> rings = {outer};
    double area = PolygonSignedArea2D(outer, n);
    if (k % 2) {
      rings.push_back(Circle({0.3f, -0.2f}, 1.3f, 5 + k % 9, /*clockwise=*/true));
      area += PolygonSignedArea2D(rings[1], int32_t(rings[1].size()));
    }
    TSysModel m;
    MakeWalls(m, rings, 1);
    TkuClosePlanarHoleComponentA c;
    SetUpCap(c, m, 0, 1, 0.2f + 0.1f * (k % 7));
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    double capArea = 0;
    for (TSysFacet* f : CapFacets(m, 0)) capArea += FacetArea(f);
    EXPECT_NEAR(capArea, area, 1e-4 * area);
    EXPECT_EQ(holefix::BoundaryCount(m), int(rings.size()));
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
  }
}

// Two shells through each other (a rod through a disc, as a model's parts
// that were made apart and overlap): the plane meets them in two rims, both
// wound as outer rims, the rod's inside the disc's or across its side (a
// leg that enters a body). Each bounds a cap of its own; one front over
// both cannot fill them.
TEST(ClosePlanarHole, ShellsThroughEachOtherGetACapEach) {
  for (const float rodAt : {0.5f, 2.8f}) {
    SCOPED_TRACE(rodAt);
    TSysModel m;
    const TRing disc = Circle({0, 0}, 3, 24, false), rod = Circle({rodAt, 0}, 1, 12, false);
    MakeWalls(m, {disc, rod}, 1);
    TkuClosePlanarHoleComponentA c;
    SetUpCap(c, m, 0, 1, 0.5f);
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    const std::vector<TSysFacet*> cap = CapFacets(m, 0);
    ExpectFacingAlong(cap, {0, 0, 1});
    double area = 0;
    for (TSysFacet* f : cap) area += FacetArea(f);
    auto polygonArea = [](const TRing& r) {
      double a = 0;
      for (size_t i = 0; i < r.size(); ++i) {
        const TVector2f &p = r[i], &q = r[(i + 1) % r.size()];
        a += (double(p.X) * q.Y - double(q.X) * p.Y) / 2;
      }
      return a;
    };
    EXPECT_NEAR(area, polygonArea(disc) + polygonArea(rod), 1e-3);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    EXPECT_EQ(holefix::BoundaryCount(m), 2);  // only the bottom rims are left
  }
}

// Rims that run the other way round the normal (a model inside out, or a
// normal given from the other side) bound their cap on the far side of it:
// the cap is closed facing against the normal, wound as the walls along it,
// and the caller's normal is left as it was.
TEST(ClosePlanarHole, RimsWoundAgainstTheNormalAreClosedFacingAgainstIt) {
  struct Case {
    const char* name;
    std::vector<TRing> rings;
    float nz;
  } cases[] = {
      {"seen from below", {Circle({0, 0}, 10, 20, false)}, -1},
      {"walls inside out", {Circle({0, 0}, 10, 20, true)}, 1},
      {"inside out with an island", {Circle({0, 0}, 10, 24, true), Circle({1, 0}, 3, 12, false)}, 1},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSysModel m;
    MakeWalls(m, k.rings, 1);
    const int32_t before = m.Facets.Count;
    TkuClosePlanarHoleComponentA c;
    SetUpCap(c, m, 0, k.nz, 1);
    c.CloseReversedLoops = true;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(c.PlaneNormal.Z, k.nz);
    const std::vector<TSysFacet*> cap = CapFacets(m, 0);
    EXPECT_GT(m.Facets.Count, before);
    ExpectFacingAlong(cap, {0, 0, -k.nz});
    double area = 0, rings = 0;
    for (TSysFacet* f : cap) area += FacetArea(f);
    for (const TRing& r : k.rings)
      for (size_t i = 0; i < r.size(); ++i) {
        const TVector2f &p = r[i], &q = r[(i + 1) % r.size()];
        rings += (double(p.X) * q.Y - double(q.X) * p.Y) / 2;
      }
    EXPECT_NEAR(area, std::fabs(rings), 1e-3);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    // No side is run the same way by two facets: the cap is wound as the walls.
    std::set<std::pair<const TSysVertex*, const TSysVertex*>> sides;
    int twice = 0;
    for (TSysFacet* f : m.Facets)
      for (int i = 0; i < 3; ++i) twice += !sides.insert({f->Vertex[i], f->Vertex[(i + 1) % 3]}).second;
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(holefix::BoundaryCount(m), int(k.rings.size()));  // only the bottom rims are left
  }
}

// Rims that wind as islands with no rim round them (the cut of a fold where
// the surface passes through itself): with CloseReversedLoops each gets a
// cap facing against the normal, wound with the facets around it, beside
// the ordinary caps. The thin lens is the shape a plane shaving such a fold
// leaves: far narrower than the edge length.
TEST(ClosePlanarHole, ReversedLoopsGetCapsFacingBack) {
  auto lens = [](TVector2f c, float length, float width, int n) {
    TRing ring;
    for (int i = 0; i < n; ++i) {
      const double a = -2 * std::numbers::pi * i / n;
      ring.push_back(
          {static_cast<float>(c.X + length / 2 * std::cos(a)), static_cast<float>(c.Y + width / 2 * std::sin(a))});
    }
    return ring;
  };
  struct Case {
    const char* name;
    std::vector<TRing> reversed, outer;
    float edge;
  } cases[] = {
      {"thin lens", {lens({0, 0}, 2.4f, 0.3f, 24)}, {}, 1.35f},
      {"thin lens beside a disc", {lens({6, 0}, 2.4f, 0.3f, 24)}, {Circle({0, 0}, 3, 24, false)}, 1.35f},
      {"round, inner vertices", {Circle({0, 0}, 2, 24, true)}, {}, 0.5f},
      {"two beside a disc",
       {Circle({6, 0}, 1, 12, true), lens({0, 5}, 2.4f, 0.3f, 20)},
       {Circle({0, 0}, 3, 24, false)},
       1.0f},
  };
  auto ringArea = [](const TRing& r) {
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i)
      a += (double(r[i].X) * r[(i + 1) % r.size()].Y - double(r[(i + 1) % r.size()].X) * r[i].Y) / 2;
    return std::fabs(a);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<TRing> rings = k.reversed;
    rings.insert(rings.end(), k.outer.begin(), k.outer.end());
    TSysModel m;
    MakeWalls(m, rings, 1);
    TkuClosePlanarHoleComponentA c;
    SetUpCap(c, m, 0, 1, k.edge);
    c.CloseReversedLoops = true;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    double up = 0, down = 0;
    for (TSysFacet* f : CapFacets(m, 0)) {
      TVector3f g;
      CalcFacetNormalPrecise(f, g);
      EXPECT_GT(std::fabs(g.Z), 0.999f);
      EXPECT_EQ(f->Normal.Z > 0, g.Z > 0);
      (g.Z > 0 ? up : down) += FacetArea(f);
    }
    double upWanted = 0, downWanted = 0;
    for (const TRing& r : k.outer) upWanted += ringArea(r);
    for (const TRing& r : k.reversed) downWanted += ringArea(r);
    EXPECT_NEAR(up, upWanted, 1e-3);
    EXPECT_NEAR(down, downWanted, 1e-3);
    // Only the bottom rims are left, and every edge is met once each way.
    EXPECT_EQ(holefix::BoundaryCount(m), int(rings.size()));
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    EXPECT_EQ(holefix::CountEdgesRunTwice(m), 0);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  }
}
