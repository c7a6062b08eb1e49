// The point-extraction component on generated meshes: picked rays on a
// plate with a square hole (hit, facet normal, boundary normal, checked
// against numpy), the boundary match of a moved copy, the surface match on
// a sphere, and each failure the component reports.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qePointExtractionComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr float kSpacing = 0.5f;
constexpr int kCells = 40;      // 20 mm at 0.5 mm
constexpr float kHoleHalf = 3;  // the hole is |x|, |y| < 3

// The 20 x 20 mm plate around the origin in the xy-plane, facets facing +z,
// with the square hole cut out of its middle.
void MakePlate(TSysModel& m) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) v.push_back(m.AddVertex({-10 + kSpacing * i, -10 + kSpacing * j, 0}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (kCells + 1) + i)]; };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const float x = -10 + kSpacing * i, y = -10 + kSpacing * j;
      if (x >= -kHoleHalf && x < kHoleHalf && y >= -kHoleHalf && y < kHoleHalf) continue;
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // As a copy of a model comes: the runs build the links they need.
  m.FreeVertexFacetLinks();
}

// The same plate for numpy, the boundary normal at the rim vertex nearest
// to the hit, walking the loop one way (the sign of the answer depends on
// the way).
constexpr const char* kBoundaryNormalScript = R"(
hit = np.array([num(), num(), num()])
n = 40
P = np.array([[-10 + 0.5 * i, -10 + 0.5 * j, 0.0] for j in range(n + 1) for i in range(n + 1)])
F = []
for j in range(n):
    for i in range(n):
        x, y = -10 + 0.5 * i, -10 + 0.5 * j
        if -3 <= x < 3 and -3 <= y < 3:
            continue
        a, b, c, d = j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i
        F += [(a, b, c), (a, c, d)]
F = np.array(F)
side = np.linalg.norm(P[F[:, [1, 2, 0]]] - P[F], axis=2)
L = side.mean()
N = np.cross(P[F[:, 1]] - P[F[:, 0]], P[F[:, 2]] - P[F[:, 0]])
N /= np.linalg.norm(N, axis=1)[:, None]
count = {}
for f in F:
    for a, b in ((f[0], f[1]), (f[1], f[2]), (f[2], f[0])):
        k = (min(a, b), max(a, b))
        count[k] = count.get(k, 0) + 1
nb = {}
for (a, b), c in count.items():
    if c == 1:
        nb.setdefault(a, []).append(b)
        nb.setdefault(b, []).append(a)
rim = np.array(sorted(nb))
v = rim[np.argmin(np.linalg.norm(P[rim] - hit, axis=1))]
def walk(v, first):
    prev, at, s = v, first, np.linalg.norm(P[first] - P[v])
    while s <= L:
        nxt = [q for q in nb[at] if q != prev][0]
        prev, at = at, nxt
        s += np.linalg.norm(P[at] - P[prev])
    return at
def vn(x):
    m = N[np.any(F == x, axis=1)].mean(axis=0)
    return m / np.linalg.norm(m)
f, b = walk(v, nb[v][0]), walk(v, nb[v][1])
u = lambda w: w / np.linalg.norm(w)
c1 = np.cross(u(P[v] - P[b]), vn(b))
c2 = np.cross(u(P[f] - P[v]), vn(f))
r = u((c1 + c2) * 0.5)
print(*P[v], *r)
)";

// A latitude-longitude sphere of Radius around the origin,
// facets facing outwards.
void MakeSphere(TSysModel& m, float radius, int rings, int segments) {
  std::vector<TSysVertex*> v;
  TSysVertex* top = m.AddVertex({0, 0, radius});
  for (int r = 1; r < rings; ++r) {
    const double t = std::numbers::pi * r / rings;
    for (int s = 0; s < segments; ++s) {
      const double p = 2 * std::numbers::pi * s / segments;
      v.push_back(m.AddVertex({static_cast<float>(radius * std::sin(t) * std::cos(p)),
                               static_cast<float>(radius * std::sin(t) * std::sin(p)),
                               static_cast<float>(radius * std::cos(t))}));
    }
  }
  TSysVertex* bottom = m.AddVertex({0, 0, -radius});
  auto at = [&](int r, int s) { return v[static_cast<size_t>((r - 1) * segments + (s % segments))]; };
  for (int s = 0; s < segments; ++s) {
    m.AddFacet(top, at(1, s), at(1, s + 1));
    m.AddFacet(bottom, at(rings - 1, s + 1), at(rings - 1, s));
  }
  for (int r = 1; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      m.AddFacet(at(r, s), at(r + 1, s), at(r + 1, s + 1));
      m.AddFacet(at(r, s), at(r + 1, s + 1), at(r, s + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // As a copy of a model comes: the runs build the links they need.
  m.FreeVertexFacetLinks();
}

TVector3f Down() { return {0, 0, -1}; }

struct TRunOnPlate {
  TSysModel Plate;
  TvoSelectionComponentA Rays;
  TqePointExtractionComponentA Component;
  TRunOnPlate() {
    MakePlate(Plate);
    Component.OModel = &Plate;
    Component.SetSelectionSource(&Rays);
    Component.ExtractionMethod = emClosestSurfacePoint;
  }
  void Ray(float x, float y) { Rays.StoreClosest({x, y, 5}, Down()); }
};

TEST(PointExtractionComponent, RayGivesHitFacetNormalAndBoundaryNormalInThePlateAcrossTheRim) {
  TRunOnPlate run;
  // Beside the middle of the rim's x = 3 side, and one vertex off the
  // corner (3, 3), where the walk turns the corner.
  run.Ray(3.1f, 0.1f);
  run.Ray(3.1f, 2.6f);
  ASSERT_EQ(run.Component.Execute(), 0);
  ASSERT_EQ(run.Component.Points.size(), 2u);
  EXPECT_FLOAT_EQ(run.Component.Points[0].X, 3.1f);
  EXPECT_FLOAT_EQ(run.Component.Points[0].Y, 0.1f);
  EXPECT_FLOAT_EQ(run.Component.Points[0].Z, 0.0f);
  for (const TVector3f& n : run.Component.SurfaceNormals) {
    EXPECT_EQ(n.X, 0.0f);
    EXPECT_EQ(n.Y, 0.0f);
    EXPECT_EQ(n.Z, 1.0f);
  }
  // On the straight side the boundary normal lies in the plate, across the
  // rim (the rim runs along y there).
  const TVector3f b = run.Component.BoundaryNormals[0];
  EXPECT_NEAR(VectorLength3f(b), 1.0f, 1e-5f);
  EXPECT_LT(std::fabs(b.Z), 1e-6f);
  EXPECT_LT(std::fabs(VectorDot3f(b, {0, 1, 0})), 1e-3f);
  // The world results equal the model ones under the identity placement.
  EXPECT_FLOAT_EQ(run.Component.WorldPoints[1].Y, run.Component.Points[1].Y);
  // The links and loops the run built are gone again.
  EXPECT_FALSE(run.Plate.LinksBuilt);
  EXPECT_EQ(run.Plate.Boundaries.Count, 0);

  TTempDir dir;
  for (size_t i = 0; i < 2; ++i) {
    const TVector3f hit = run.Component.Points[i];
    const std::vector<double> py = testsupport::RunPythonNumbers(
        dir, std::string(testsupport::kPythonNumberReader) + kBoundaryNormalScript, {hit.X, hit.Y, hit.Z});
    ASSERT_EQ(py.size(), 6u);
    const TVector3f expected{float(py[3]), float(py[4]), float(py[5])};
    const TVector3f got = run.Component.BoundaryNormals[i];
    // numpy walked the loop one way; the component's way may be the other.
    EXPECT_NEAR(std::fabs(VectorDot3f(expected, got)), 1.0f, 1e-5f) << "hit " << i;
    EXPECT_NEAR(VectorLength3f(VectorCross3f(expected, got)), 0.0f, 1e-4f) << "hit " << i;
  }
}

TEST(PointExtractionComponent, RayThatMissesGivesNoEntryAndTheHitsKeepTheirOrder) {
  TRunOnPlate run;
  run.Ray(5, 5);
  run.Ray(0, 0);  // in the hole
  run.Ray(-6, 7);
  ASSERT_EQ(run.Component.Execute(), 0);
  for (const auto* a :
       {&run.Component.Points, &run.Component.BoundaryNormals, &run.Component.SurfaceNormals,
        &run.Component.WorldPoints, &run.Component.WorldBoundaryNormals, &run.Component.WorldSurfaceNormals})
    EXPECT_EQ(a->size(), 2u);
  EXPECT_FLOAT_EQ(run.Component.Points[0].X, 5);
  EXPECT_FLOAT_EQ(run.Component.Points[1].X, -6);
}

TEST(PointExtractionComponent, WorldResultsFollowThePlacement) {
  TRunOnPlate run;
  run.Plate.Transform->Rotation = {0, 0, std::sin(0.25f), std::cos(0.25f)};
  run.Plate.Transform->Translation = {1, 2, 3};
  run.Ray(4, 1);
  ASSERT_EQ(run.Component.Execute(), 0);
  ASSERT_EQ(run.Component.Points.size(), 1u);
  TVector3f back;
  run.Plate.WorldToModel(run.Component.WorldPoints[0], back);
  EXPECT_NEAR(VectorDistance3f(back, run.Component.Points[0]), 0, 1e-5f);
  // A direction turns as the difference of two placed points does.
  TVector3f tip;
  run.Plate.WorldToModel(VectorAdd3f(run.Component.WorldPoints[0], run.Component.WorldBoundaryNormals[0]), tip);
  EXPECT_NEAR(VectorDistance3f(VectorSub3f(tip, back), run.Component.BoundaryNormals[0]), 0, 1e-5f);
}

TEST(PointExtractionComponent, BoundaryMatchFindsTheMovedRimPoints) {
  // The first plate's rim points with their boundary normals.
  TRunOnPlate first;
  const std::vector<TVector2f> near = {{3.1f, 0.1f}, {-3.1f, 1.1f}, {0.6f, 3.1f}, {-1.4f, -3.1f}};
  for (const TVector2f& p : near) first.Ray(p.X, p.Y);
  ASSERT_EQ(first.Component.Execute(), 0);
  const std::vector<TVector3f> rim = {{3, 0, 0}, {-3, 1, 0}, {0.5f, 3, 0}, {-1.5f, -3, 0}};

  // The copy moved by 20 degrees about (1, 1, 1) and a shift.
  TSysModel moved;
  MakePlate(moved);
  const TVector3f axis = VectorNormalize3f({1, 1, 1});
  const float half = 10 * std::numbers::pi_v<float> / 180;
  moved.Transform->Rotation = {axis.X * std::sin(half), axis.Y * std::sin(half), axis.Z * std::sin(half),
                               std::cos(half)};
  moved.Transform->Translation = {4, -2, 7};
  TMatrix4x4f m;
  moved.Transform->GetMatrix(false, true, m);
  TMatrix3x3f r;
  moved.Transform->GetRotationMatrix(false, r);

  TqePointExtractionComponentA match;
  match.OModel = &moved;
  match.ExtractionMethod = emBestBoundaryMatch;
  // The references lie a little beside where the rim points went.
  for (size_t i = 0; i < rim.size(); ++i) {
    match.ReferencePoints.push_back(VectorAdd3f(PointTransform4x4f(rim[i], m), {0.15f, -0.1f, 0.05f}));
    match.ReferenceNormals.push_back(VectorTransform3x3f(first.Component.WorldBoundaryNormals[i], r));
  }
  ASSERT_EQ(match.Execute(), 0);
  ASSERT_EQ(match.Points.size(), rim.size());
  for (size_t i = 0; i < rim.size(); ++i) {
    EXPECT_LE(VectorDistance3f(match.Points[i], rim[i]), kSpacing) << "point " << i;
    EXPECT_LE(VectorDistance3f(match.WorldPoints[i], PointTransform4x4f(rim[i], m)), kSpacing) << "point " << i;
  }
  EXPECT_FALSE(moved.LinksBuilt);
}

TEST(PointExtractionComponent, SurfaceMatchProjectsRadiallyOntoTheSphere) {
  TSysModel sphere;
  MakeSphere(sphere, 10, 24, 48);
  sphere.Transform->Translation = {5, -3, 2};
  // Points straight out from some of the sphere's vertices (the vertex is
  // then the nearest surface point), in world coordinates.
  std::vector<TVector3f> model;
  int k = 0;
  for (TSysVertex* v : sphere.Vertices)
    if (k++ % 97 == 5) model.push_back(v->Position());
  TqePointExtractionComponentA match;
  match.OModel = &sphere;
  match.ExtractionMethod = emClosestSurfaceMatch;
  std::vector<double> input;
  for (size_t i = 0; i < model.size(); ++i) {
    const float out = 1.0f + 0.4f * static_cast<float>(i % 5);
    const TVector3f p = VectorAdd3f(VectorScale3f(model[i], out), sphere.Transform->Translation);
    match.ReferencePoints.push_back(p);
    for (float c : {p.X, p.Y, p.Z}) input.push_back(c);
  }
  ASSERT_EQ(match.Execute(), 0);
  EXPECT_EQ(match.SearchGrid, nullptr);
  TTempDir dir;
  const std::vector<double> py = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
c = np.array([5.0, -3.0, 2.0])
P = np.array(data).reshape(-1, 3) - c
Q = 10 * P / np.linalg.norm(P, axis=1)[:, None] + c
print(*Q.reshape(-1))
)",
                                                               input);
  ASSERT_EQ(py.size(), 3 * model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    const TVector3f expected{float(py[3 * i]), float(py[3 * i + 1]), float(py[3 * i + 2])};
    EXPECT_NEAR(VectorDistance3f(match.WorldPoints[i], expected), 0, 1e-4f) << "point " << i;
    EXPECT_NEAR(VectorDistance3f(match.Points[i], model[i]), 0, 1e-4f) << "point " << i;
    EXPECT_GT(VectorDot3f(match.WorldSurfaceNormals[i], model[i]), 0) << "point " << i;
  }
}

TEST(PointExtractionComponent, FirstSelectedTakesTheFirstMarkedVertex) {
  TSysModel plate;
  MakePlate(plate);
  TSysVertex* third = plate.Vertices.First->Next->Next;
  third->Flags |= 1;
  third->Next->Flags |= 1;
  TqePointExtractionComponentA c;
  c.OModel = &plate;
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_EQ(c.Points.size(), 1u);
  EXPECT_EQ(c.Points[0].X, third->X);
  EXPECT_TRUE(c.SurfaceNormals.empty());
}

// One row per failure the component reports.
struct TFailure {
  const char* Name;
  TPointExtractionMethod Method;
  const char* Text;
  enum { Result, Message, Raise } How;
};

class PointExtractionFailure : public ::testing::TestWithParam<TFailure> {};

TEST_P(PointExtractionFailure, IsReportedAndReleasesWhatTheRunBuilt) {
  const TFailure& row = GetParam();
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  TSysModel model;
  const std::string name = row.Name;
  if (name == "no_boundaries")
    MakeSphere(model, 10, 8, 12);
  else
    MakePlate(model);
  TqePointExtractionComponentA c;
  c.ExtractionMethod = row.Method;
  c.OModel = name == "no_output" ? nullptr : &model;
  c.Points = {{7, 7, 7}};
  c.ReferencePoints = {{3, 0, 0}};
  c.ReferenceNormals = {{1, 0, 0}};
  if (name == "zero_reference_normal") c.ReferenceNormals = {{0, 0, 0}};
  if (name == "too_far") c.ReferencePoints = {{0, 0, 150}};
  switch (row.How) {
    case TFailure::Result:
      EXPECT_EQ(c.Execute(), -1);
      EXPECT_EQ(c.MessageText, row.Text);
      break;
    case TFailure::Message:
      EXPECT_EQ(c.Execute(), 0);
      EXPECT_EQ(messages.LastText(), row.Text);
      // The arrays stay as they were.
      ASSERT_EQ(c.Points.size(), 1u);
      EXPECT_EQ(c.Points[0].X, 7);
      break;
    case TFailure::Raise:
      try {
        c.Execute();
        ADD_FAILURE() << "no exception";
      } catch (const EPointExtraction& e) {
        EXPECT_STREQ(e.what(), row.Text);
      }
      EXPECT_EQ(c.SearchGrid, nullptr);
      break;
  }
  EXPECT_FALSE(model.LinksBuilt);
  EXPECT_EQ(model.Boundaries.Count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PointExtractionFailure,
    ::testing::Values(TFailure{"no_output", emClosestSurfacePoint, "OModel = nil", TFailure::Result},
                      TFailure{"nothing_selected", emUseFirstSelected, "No points selected.", TFailure::Message},
                      TFailure{"unknown_method", static_cast<TPointExtractionMethod>(7),
                               "Extraction method not implemented.", TFailure::Message},
                      TFailure{"no_boundaries", emBestBoundaryMatch, "Model has no boundaries.", TFailure::Raise},
                      TFailure{"zero_reference_normal", emBestBoundaryMatch, "Reference boundary normal not defined.",
                               TFailure::Raise},
                      TFailure{"too_far", emClosestSurfaceMatch, "No closest surface match found.", TFailure::Raise}),
    [](const ::testing::TestParamInfo<TFailure>& info) { return std::string(info.param.Name); });

}  // namespace
