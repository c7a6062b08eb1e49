// The last curve operations on the shared fixture last: assembling the
// half curves, orienting them, detecting, removing and extracting the flat
// top, and trimming curves at a surface (checked with Open3D's distance).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

std::vector<TVector3f> LastCurvePointsOf(const TSysSpline& s) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : s.Points()) p.push_back(v->Position());
  return p;
}

TSysSpline* Curve(TSysModel& m, const char* name, std::vector<TVector3f> points, bool closed = false) {
  return lastfix::detail::AddCurve(m, name, points, closed);
}

bool Same(const TVector3f& a, const TVector3f& b, float tol = 1e-5f) { return VectorDistance3f(a, b) <= tol; }

// The fixture's own top: facets whose corners all lie on the flat cut.
std::set<const TSysFacet*> FlatTopFacets(TSysModel& m) {
  std::set<const TSysFacet*> s;
  for (const TSysFacet* f : m.Facets) {
    bool flat = true;
    for (int k = 0; k < 3; ++k) flat = flat && f->Vertex[k]->Y >= lastfix::kLastTopRimHeight - 1e-4f;
    if (flat) s.insert(f);
  }
  return s;
}

std::set<const TSysFacet*> MarkedFacets(TSysModel& m) {
  std::set<const TSysFacet*> s;
  for (const TSysFacet* f : m.Facets)
    if (f->Flags & 0x40) s.insert(f);
  return s;
}

std::string Corners(const TSysFacet* f) {
  std::string s;
  for (int k = 0; k < 3; ++k)
    s += " (" + std::to_string(f->Vertex[k]->X) + ", " + std::to_string(f->Vertex[k]->Y) + ", " +
         std::to_string(f->Vertex[k]->Z) + ")";
  return s;
}

// The largest distance of a point of A from the polygon of B.
float Deviation(const std::vector<TVector3f>& a, const TSysSpline& b) {
  float worst = 0;
  for (const TVector3f& p : a) {
    float best = 1e9f;
    const auto q = LastCurvePointsOf(b);
    for (size_t i = 0; i < q.size(); ++i) {
      const TVector3f u = q[i], v = q[(i + 1) % q.size()], d = VectorSub3f(v, u);
      const float len2 = VectorDot3f(d, d);
      const float t = len2 > 0 ? std::clamp(VectorDot3f(VectorSub3f(p, u), d) / len2, 0.0f, 1.0f) : 0.0f;
      best = std::min(best, VectorDistance3f(p, VectorAdd3f(u, VectorScale3f(d, t))));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// The fixture with a realistic opening: centreCrv ends at the front of the
// top rim (the fixture's runs on over the leg) and, with SharpTop, the flat
// top meets the sides at an edge: the points just below the cut are lowered
// by a unit, as on a last whose leg was sawn off.
void MakeLast(TSysModel& m, bool FlatTop, bool SharpTop) {
  lastfix::MakeLast(m, {.FlatTop = FlatTop});
  const float rim = lastfix::kLastTopRimHeight;
  TSysSpline* centre = m.Splines->FindByName("centreCrv");
  TSysVertex* end = centre->FirstPoint;
  while (end != centre->LastPoint && end->Y < rim) end = end->Next;
  while (centre->LastPoint != end) centre->DeleteVertex(centre->LastPoint);
  if (!SharpTop) return;
  for (TSysVertex* v : m.Vertices)
    if (v->Y < rim - 1e-4f && v->Y > rim - 1) v->SetPosition({v->X, rim - 1, v->Z});
  m.VerticesMoved();
  m.RecalcNormals(nullptr, true, true);
  // The rim runs along the mesh's edges: a polyline, not a smooth curve.
  m.Splines->FindByName("topCrv")->SetSplineType(3);
}

}  // namespace

TEST(LastCurveAssembly, EnsureTopCurveCases) {
  {
    TSysModel m;
    TSysSpline* cut = Curve(m, "planecut", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    EXPECT_TRUE(EnsureTopCurve(&m));
    EXPECT_EQ(m.Splines->FindByName("topCrv"), cut);
    EXPECT_EQ(FindTopCurve(&m), cut);
  }
  {
    TSysModel m;
    Curve(m, "inTopCrv", {{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(FindTopCurve(&m), m.Splines->FindByName("inTopCrv"));
    EXPECT_FALSE(EnsureTopCurve(&m));
    EXPECT_EQ(m.Splines->FindByName("topCrv"), nullptr);
  }
  // outTopCrv given both ways round: reversed exactly when its last point is
  // the one nearer inTopCrv's last point.
  const std::vector<TVector3f> in{{0, 0, 0}, {5, 1, 0}, {10, 0, 0}};
  const std::vector<TVector3f> out{{10, 0, 2}, {5, 1, 2}, {0, 0, 2}};
  for (bool outReversed : {false, true}) {
    TSysModel m;
    Curve(m, "inTopCrv", in);
    Curve(m, "outTopCrv", outReversed ? std::vector<TVector3f>(out.rbegin(), out.rend()) : out);
    ASSERT_TRUE(EnsureTopCurve(&m));
    EXPECT_EQ(m.Splines->SplineCount, 1);
    const TSysSpline* top = m.Splines->FindByName("topCrv");
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->GetClosed());
    std::vector<TVector3f> want = in;
    want.insert(want.end(), out.begin(), out.end());
    const auto got = LastCurvePointsOf(*top);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(Same(got[i], want[i])) << outReversed << " point " << i;
  }
}

TEST(LastCurveAssembly, JoinFeatherCurvesKeepsOrReversesTheInnerHalf) {
  const std::vector<TVector3f> in{{0, 0, 0}, {5, 0, 1}, {10, 0, 0}};
  TSysSpline out;
  for (const TVector3f& p : {TVector3f{10, 0, 0.1f}, TVector3f{5, 0, -1}, TVector3f{0, 0, -0.1f}}) out.AddPoint(p);
  struct TCase {
    bool InReversed;  // true: the halves meet start to start
  };
  for (const TCase c : {TCase{false}, TCase{true}}) {
    TSysSpline inCurve;
    for (size_t i = 0; i < in.size(); ++i) inCurve.AddPoint(in[c.InReversed ? in.size() - 1 - i : i]);
    std::unique_ptr<TSysSpline> j(JoinFeatherCurves(inCurve, out));
    EXPECT_EQ(j->Name, "feathCrv");
    EXPECT_TRUE(j->GetClosed());
    const auto got = LastCurvePointsOf(*j);
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Same(got[i], in[i])) << c.InReversed << " point " << i;
    EXPECT_TRUE(Same(got[3], out.FirstPoint->Position()));
  }
  // EnsureFeatherCurve replaces the halves by their join; without a half it
  // answers false.
  TSysModel m;
  lastfix::MakeLast(m);
  ASSERT_TRUE(EnsureFeatherCurve(&m));
  EXPECT_EQ(m.Splines->FindByName("inFeathCrv"), nullptr);
  EXPECT_EQ(m.Splines->FindByName("outFeathCrv"), nullptr);
  ASSERT_NE(m.Splines->FindByName("feathCrv"), nullptr);
  EXPECT_TRUE(EnsureFeatherCurve(&m));
  TSysModel half;
  Curve(half, "inFeathCrv", {{0, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(EnsureFeatherCurve(&half));
}

TEST(LastCurveAssembly, OrientLastCurvesUndoesAnyReversal) {
  const char* names[] = {"inFeathCrv", "outFeathCrv", "inTopCrv", "outTopCrv", "centreCrv", "heelCrv"};
  TSysModel ref;
  MakeLast(ref, false, false);
  OrientLastCurves(&ref);
  for (const char* reversed : names) {
    TSysModel m;
    MakeLast(m, false, false);
    m.Splines->FindByName(reversed)->Reverse();
    OrientLastCurves(&m);
    for (const char* name : names) {
      const auto a = LastCurvePointsOf(*m.Splines->FindByName(name)),
                 b = LastCurvePointsOf(*ref.Splines->FindByName(name));
      ASSERT_EQ(a.size(), b.size());
      EXPECT_TRUE(Same(a.front(), b.front())) << name << " after reversing " << reversed;
    }
  }
  // One curve missing: nothing changes.
  TSysModel m;
  lastfix::MakeLast(m);
  TSysSpline* heel = m.Splines->FindByName("heelCrv");
  m.Splines->Remove(heel);
  delete heel;
  TSysSpline* in = m.Splines->FindByName("inFeathCrv");
  in->Reverse();
  const TVector3f first = in->FirstPoint->Position();
  OrientLastCurves(&m);
  EXPECT_TRUE(Same(in->FirstPoint->Position(), first));
  // RemoveCentreAndHeelCurves takes what is there.
  RemoveCentreAndHeelCurves(&m);
  EXPECT_EQ(m.Splines->FindByName("centreCrv"), nullptr);
  EXPECT_NE(m.Splines->FindByName("inFeathCrv"), nullptr);
}

TEST(LastTopPart, BothDetectionsMarkTheFlatTop) {
  for (int mode : {0, 1}) {
    TSysModel m;
    MakeLast(m, true, true);
    const auto want = FlatTopFacets(m);
    ASSERT_GT(want.size(), 20u);
    ASSERT_TRUE(DetectTopPart(&m, mode)) << mode;
    // The rim runs through mesh vertices, so the facets of the edge that
    // touch it may go either way; nothing farther off may be marked.
    const auto got = MarkedFacets(m);
    for (const TSysFacet* f : want) EXPECT_TRUE(got.count(f)) << "mode " << mode << " leaves" << Corners(f);
    for (const TSysFacet* f : got) {
      // The selection's curve passes through the rim's vertices and takes in
      // some facets of the step below it; the rays' region stops at the edge.
      const float reach = mode == 0 ? 1e-4f : 1.01f;
      bool near = false;
      for (int k = 0; k < 3; ++k) near = near || f->Vertex[k]->Y >= lastfix::kLastTopRimHeight - reach;
      EXPECT_TRUE(near) << "mode " << mode << " marks" << Corners(f);
    }
  }
  // Without a closed topCrv the selection detection fails quietly.
  TSysModel m;
  MakeLast(m, true, true);
  m.Splines->FindByName("topCrv")->SetClosed(false);
  EXPECT_FALSE(DetectTopPart(&m, 1));
}

// The new rim follows topCrv: along the curve itself for the cut (mode 2;
// where a chord of the curve runs between rim points of two stations it
// crosses the edge, and its projection, which the cut follows, dips onto the
// wall below by up to 0.4), along the facets of the detected part otherwise
// (whose edge facets may go either way, see above).
TEST(LastTopPart, RemoveAndExtract) {
  for (int mode : {0, 1, 2}) {
    TSysModel m;
    MakeLast(m, true, true);
    const size_t top = FlatTopFacets(m).size();
    const int32_t facets = m.Facets.Count;
    const auto rim = LastCurvePointsOf(*m.Splines->FindByName("topCrv"));
    {
      TSysModel c;
      c.Assign(m);
      std::unique_ptr<TSysModel> t(ExtractTopPart(&c, mode));
      ASSERT_NE(t, nullptr) << mode;
      EXPECT_GE(size_t(t->Facets.Count), top);
      for (const TSysFacet* f : t->Facets)
        EXPECT_GE(std::max({f->Vertex[0]->Y, f->Vertex[1]->Y, f->Vertex[2]->Y}),
                  lastfix::kLastTopRimHeight - (mode == 1 ? 1.01f : 0.01f))
            << mode;
      EXPECT_EQ(t->Splines ? t->Splines->SplineCount : 0, 0);
      ASSERT_EQ(t->Boundaries.Count, 1);
      EXPECT_LT(Deviation(rim, *c.Splines->FindByName("topCrv")), mode == 2 ? 0.5f : 2.0f) << mode;
    }
    ASSERT_TRUE(RemoveTopPart(&m, mode)) << mode;
    EXPECT_GE(size_t(facets - m.Facets.Count), mode == 2 ? 0 : top);
    m.BuildVertexFacetLinks(true);
    m.FindBoundaries();
    ASSERT_EQ(m.Boundaries.Count, 1) << mode;
    std::vector<TVector3f> loop;
    for (const TSysVertex* v : *m.Boundaries.First) loop.push_back(v->Position());
    EXPECT_LT(Deviation(loop, *m.Splines->FindByName("topCrv")), mode == 2 ? 0.5f : 2.0f) << mode;
  }
}

// A cut that cannot leave one boundary loop (the sheet is open already)
// answers false after its attempts and leaves the model as it was.
TEST(LastTopPart, FailedCutRestoresTheModel) {
  TSysModel m;
  const int n = 10;
  std::vector<TSysVertex*> v;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) v.push_back(m.AddVertex({float(i), 0, float(j)}));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      TSysVertex *a = v[size_t(i * (n + 1) + j)], *b = v[size_t((i + 1) * (n + 1) + j)];
      m.AddFacet(a, v[size_t(i * (n + 1) + j + 1)], b);
      m.AddFacet(b, v[size_t(i * (n + 1) + j + 1)], v[size_t((i + 1) * (n + 1) + j + 1)]);
    }
  m.RecalcNormals(nullptr, true, true);
  Curve(m, "topCrv", {{3, 0, 3}, {7, 0, 3}, {7, 0, 7}, {3, 0, 7}}, true);
  // One side is the square (one loop), the other the sheet with a hole.
  int failed = 0;
  for (bool keep : {true, false}) {
    TSysModel c;
    c.Assign(m);
    if (CutTopPartBySpline(&c, keep)) continue;
    ++failed;
    EXPECT_EQ(c.Facets.Count, 2 * n * n);
    EXPECT_EQ(c.Vertices.Count, (n + 1) * (n + 1));
    EXPECT_NE(c.Splines->FindByName("topCrv"), nullptr);
  }
  EXPECT_EQ(failed, 1);
  TSysModel none;
  EXPECT_FALSE(CutTopPartBySpline(&none, true));
}

// Straight curves running into a sphere end at the given distance from it,
// measured by Open3D.
TEST(LastTrimCurves, EndsAtTheDistance) {
  TSysModel sphere;
  const int rings = 40, around = 80;
  const float r = 5;
  std::vector<TSysVertex*> v;
  TSysVertex* north = sphere.AddVertex({0, r, 0});
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < around; ++j) {
      const double t = M_PI * i / rings, p = 2 * M_PI * j / around;
      v.push_back(sphere.AddVertex(
          {float(r * std::sin(t) * std::cos(p)), float(r * std::cos(t)), float(r * std::sin(t) * std::sin(p))}));
    }
  TSysVertex* south = sphere.AddVertex({0, -r, 0});
  auto at = [&](int i, int j) { return v[size_t((i - 1) * around + (j % around))]; };
  for (int j = 0; j < around; ++j) {
    sphere.AddFacet(north, at(1, j + 1), at(1, j));
    for (int i = 1; i + 1 < rings; ++i) {
      sphere.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      sphere.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
    sphere.AddFacet(south, at(rings - 1, j), at(rings - 1, j + 1));
  }
  sphere.RecalcNormals(nullptr, true, true);

  TSysSplineList list;
  auto line = [&](TVector3f from, TVector3f to, bool reversed) {
    auto* s = new TSysSpline();
    for (int k = 0; k <= 20; ++k) {
      const int i = reversed ? 20 - k : k;
      s->AddPoint(VectorAdd3f(from, VectorScale3f(VectorSub3f(to, from), i / 20.0f)));
    }
    list.Add(s);
  };
  line({20, 0.3f, 0.2f}, {0, 0.3f, 0.2f}, false);
  line({1, 15, -1}, {0.2f, 0, -0.1f}, true);
  const float distance = 1.5f, tolerance = 1e-3f;
  TrimCurvesToSurface(list, &sphere, distance, tolerance);

  std::vector<TVector3f> ends;
  bool first = true;
  for (TSysSpline* s : list) {
    ends.push_back(first ? s->LastPoint->Position() : s->FirstPoint->Position());
    first = false;
  }
  // The sphere's triangles, then the query points.
  std::vector<double> tri;
  for (const TSysFacet* f : sphere.Facets)
    for (int k = 0; k < 3; ++k) tri.insert(tri.end(), {f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z});
  std::vector<double> all{double(sphere.Facets.Count)};
  all.insert(all.end(), tri.begin(), tri.end());
  all.push_back(double(ends.size()));
  for (const TVector3f& e : ends) all.insert(all.end(), {e.X, e.Y, e.Z});
  TTempDir dir;
  const auto d = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
n = int(num())
t = np.array([num() for _ in range(9 * n)], dtype=np.float32).reshape(-1, 3)
mesh = o3d.t.geometry.TriangleMesh()
mesh.vertex.positions = o3d.core.Tensor(t)
mesh.triangle.indices = o3d.core.Tensor(np.arange(3 * n, dtype=np.int32).reshape(-1, 3))
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(mesh)
k = int(num())
q = np.array([num() for _ in range(3 * k)], dtype=np.float32).reshape(-1, 3)
for x in scene.compute_distance(o3d.core.Tensor(q)).numpy():
    print(x)
)",
                                               all);
  ASSERT_EQ(d.size(), 2u);
  for (double x : d) EXPECT_NEAR(x, distance, 2 * tolerance);
  // The point order is kept: the reversed line still starts at its trimmed end.
  auto it = list.begin();
  const TSysSpline* second = *(++it);
  EXPECT_GT(second->LastPoint->Y, 14.0f);
}

namespace {

// A closed cylinder of radius 5 along X from 0 to 40.
void MakeCylinder(TSysModel& m) {
  const int along = 40, around = 120;
  std::vector<TSysVertex*> v;
  for (int i = 0; i <= along; ++i)
    for (int j = 0; j < around; ++j) {
      const double a = 2 * M_PI * j / around;
      v.push_back(m.AddVertex({40.0f * i / along, float(5 * std::cos(a)), float(5 * std::sin(a))}));
    }
  auto at = [&](int i, int j) { return v[size_t(i * around + (j % around))]; };
  TSysVertex* c0 = m.AddVertex({0, 0, 0});
  TSysVertex* c1 = m.AddVertex({40, 0, 0});
  for (int j = 0; j < around; ++j) {
    for (int i = 0; i < along; ++i) {
      m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
    m.AddFacet(c0, at(0, j + 1), at(0, j));
    m.AddFacet(c1, at(along, j), at(along, j + 1));
  }
  m.RecalcNormals(nullptr, true, true);
}

}  // namespace

// Points at the middle and near the ends move along their section by the
// middle offset and the ramped end offsets; the arc is measured by numpy on
// the exact cylinder.
TEST(LastOffsetCurve, MovesAlongTheSectionByTheRampedOffset) {
  TSysModel cyl;
  MakeCylinder(cyl);
  const TVector3f ref{20, 5, 100};
  const float xs[] = {20, 2, 38, 11};
  const float high = 2.0f, middle = 1.0f, low = 3.0f;
  for (bool inward : {true, false}) {
    TSysSpline curve;
    for (float x : xs) curve.AddPoint({x, 5, 0});
    OffsetCurveAlongSurface(curve, &cyl, ref, inward, high, middle, low);
    std::vector<double> input;
    std::vector<double> want;
    for (const TSysVertex* v : curve.Points()) {
      const float x = xs[want.size()];
      const TVector3f n = VectorCross3f({0, 1, 0}, VectorSub3f({x, 5, 0}, ref));
      input.insert(input.end(), {x, 5, 0, v->X, v->Y, v->Z, n.X, n.Y, n.Z});
      const double r = x < 20 ? -20 : 20, f = (std::sin(M_PI * (x - 20) / r - M_PI / 2) + 1) / 2;
      want.push_back((middle * (1 - f) + (x < 20 ? low : high) * f) * (inward ? 1 : -1));
      EXPECT_NEAR(std::hypot(v->Y, v->Z), 5, 0.01) << x;
    }
    TTempDir dir;
    const auto arcs = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
while pos < len(data):
    v = np.array([num(), num(), num()]); w = np.array([num(), num(), num()]); n = np.array([num(), num(), num()])
    t0, t1 = np.arctan2(v[2], v[1]), np.arctan2(w[2], w[1])
    t = np.linspace(t0, t1, 20001)
    y, z = 5 * np.cos(t), 5 * np.sin(t)
    x = v[0] - (n[1] * (y - v[1]) + n[2] * (z - v[2])) / n[0]
    p = np.stack([x, y, z], 1)
    print(np.sign(t1 - t0) * np.sum(np.linalg.norm(np.diff(p, axis=0), axis=1)))
)",
                                                    input);
    ASSERT_EQ(arcs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(arcs[i], want[i], 0.02) << "x " << xs[i] << " " << inward;
  }
}

TEST(LastCombineCurves, ProfilesAndCutLines) {
  TSysModel a, b;
  lastfix::MakeLast(a);
  lastfix::MakeLast(b, {.ToeShape = 1});
  TSysSpline *p1 = nullptr, *p2 = nullptr;
  ASSERT_TRUE(BuildCombineProfiles(&a, &b, p1, p2, false));
  std::unique_ptr<TSysSpline> o1(p1), o2(p2);
  float x0, x1, y0, y1, z0, z1;
  a.GetBounds(x0, x1, y0, y1, z0, z1);
  float bx0, bx1, by0, by1, bz0, bz1;
  b.GetBounds(bx0, bx1, by0, by1, bz0, bz1);
  x0 = std::min(x0, bx0);
  y0 = std::min(y0, by0);
  for (const TSysSpline* p : {p1, p2}) {
    ASSERT_EQ(p->PointCount, 4);
    EXPECT_NEAR(p->FirstPoint->X, x0 - 3, 1e-3);
    EXPECT_NEAR(p->LastPoint->Y, y0 - 3, 1e-3);
  }
  EXPECT_NEAR(p1->LastPoint->X, 0.618f * 1.1f * lastfix::kLastLength, 1e-3);
  EXPECT_NEAR(p2->LastPoint->X, 0.618f * 1.3f * lastfix::kLastLength, 1e-3);
  // The second profile runs above the first, both above the heel's bottom.
  EXPECT_GT(p2->FirstPoint->Y, p1->FirstPoint->Y);

  TSysSpline *l2 = nullptr, *l1 = nullptr;
  ASSERT_TRUE(BuildCombineCutLines(&a, &b, l2, l1, false));
  std::unique_ptr<TSysSpline> o3(l1), o4(l2);
  const TVector3f k = VectorNormalize3f({1, 4, 0});
  for (const TSysSpline* l : {l1, l2}) {
    ASSERT_EQ(l->PointCount, 4);
    const auto p = LastCurvePointsOf(*l);
    const TVector3f d = VectorSub3f(p[3], p[0]);
    EXPECT_LT(VectorLength3f(VectorCross3f(VectorNormalize3f(d), k)), 1e-4f);
    EXPECT_TRUE(Same(p[1], VectorAdd3f(p[0], VectorScale3f(d, 1 / 3.0f)), 1e-4f));
    // 15 units beyond the surface at both ends.
    TVector3f hit;
    ASSERT_TRUE(IntersectRayWithModel(a, p[0], k, hit));
    EXPECT_GT(VectorDistance3f(hit, p[0]), 14.9f);
  }
  EXPECT_GT(l2->FirstPoint->X, l1->FirstPoint->X);

  TSysModel half;
  lastfix::MakeLast(half);
  TSysSpline* out = half.Splines->FindByName("outFeathCrv");
  half.Splines->Remove(out);
  delete out;
  EXPECT_FALSE(BuildCombineProfiles(&a, &half, p1, p2, false));
  TSysModel bare;
  EXPECT_FALSE(BuildCombineCutLines(&a, &bare, l2, l1, true));
}
