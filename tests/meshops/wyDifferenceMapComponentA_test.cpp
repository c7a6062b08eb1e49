// The difference map of spheres against a reference sphere: values and
// statistics, far vertices, the selection through facets, the limits, and
// the values against Open3D's distances (signed by the winding number).

#include "meshops/wyDifferenceMapComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "platform/Gauge.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"

namespace {

// Scales the vertices about the origin, so the result has the given radius only while the
// fixture's sphere is centred there with radius 1. Facet normals are recomputed after the move;
// vertex normals are left alone.
void MakeSphereOfRadius(TSysModel& m, float radius, int levels = 3) {
  meshfix::MakeSphere(m, levels);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), radius));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Reference is declared before Map and is therefore destroyed after it, so the pointer handed to
// Map stays valid for Map's whole life.
struct TReferenced {
  TSysModel Reference;
  TwyDifferenceMapComponentA Map;
  TReferenced() {
    MakeSphereOfRadius(Reference, 1);
    // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a constructor. A
    // failed set-up is reported, but the test still runs on.
    EXPECT_EQ(Map.SetReferenceModel(&Reference, nullptr, 0, 100), 0) << Map.MessageText;
  }
};

TEST(DifferenceMap, WithoutReferenceChangesNothing) {
  TSysModel m;
  MakeSphereOfRadius(m, 1.1f);
  // The 7 here and the 5 below are marks: a run that wrote anything, even a zero, would change
  // them.
  for (TSysVertex* v : m.Vertices) v->Value = 7;
  TwyDifferenceMapComponentA map;
  map.OModel = &m;
  map.MeanDistance = 5;
  EXPECT_EQ(map.Execute(), 0);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Value, 7);
  EXPECT_EQ(map.MeanDistance, 5);
  EXPECT_EQ(map.DistanceToReference({0, 0, 0}), 0);
  EXPECT_EQ(map.SetReferenceModel(nullptr, nullptr, 0, 100), -1);
  EXPECT_EQ(map.MessageText, "DModel = nil");
}

TEST(DifferenceMap, IdenticalModelGivesZeros) {
  TReferenced r;
  TSysModel m;
  m.Assign(r.Reference);
  r.Map.OModel = &m;
  TGauge gauge;
  r.Map.ProgressGauge = &gauge;
  r.Map.ProgressStart = 20;
  r.Map.ProgressEnd = 60;
  EXPECT_EQ(r.Map.Execute(), 0);
  // The component fits its progress into the caller's range of 20 to 60, so a finished run leaves
  // the gauge at 60, not 100.
  EXPECT_EQ(gauge.GetProgress(), 60);
  for (TSysVertex* v : m.Vertices) EXPECT_NEAR(v->Value, 0, 1e-6);
  for (float s : {r.Map.MaxAbsDistance, r.Map.MeanDistance, r.Map.MeanAbsDistance, r.Map.Deviation, r.Map.RMS})
    EXPECT_NEAR(s, 0, 1e-6);
}

// A larger sphere with one far vertex on a facet of its own, and one facet
// selected.
struct TMeasured {
  TSysModel Model;
  TSysVertex* Far = nullptr;
  TSysFacet* Picked = nullptr;
  TMeasured() {
    MakeSphereOfRadius(Model, 1.25f);
    // This small facet shares no vertex with the sphere and stands about 5 from the reference (6 -
    // 1), so it can be out of reach while the sphere's vertices, at about 0.25, are within it.
    TSysVertex* a = Model.AddVertex({6, 0, 0});
    TSysVertex* b = Model.AddVertex({6, 0.1f, 0});
    TSysVertex* c = Model.AddVertex({6, 0, 0.1f});
    Model.AddFacet(a, b, c);
    Far = a;
    Picked = Model.Facets.First;
    Picked->Flags |= vfSelected;
  }
};

TEST(DifferenceMap, StatisticsFarVerticesAndSelection) {
  TReferenced r;
  TMeasured measured;
  TSysModel& m = measured.Model;
  r.Map.OModel = &m;
  ASSERT_EQ(r.Map.Execute(), 0);
  // The far vertices get ceiling(LimitDistance) + 1 and stay out of the means.
  EXPECT_EQ(measured.Far->Value, 3);
  // The marker does enter the maximum. The 3 comes from a default limit that rounds up to 2.
  EXPECT_EQ(r.Map.MaxAbsDistance, 3);
  EXPECT_NEAR(r.Map.MeanDistance, 0.25, 0.02);
  // The sphere's vertices lie outside the reference and have positive distances, so the signed and
  // the absolute mean agree.
  EXPECT_NEAR(r.Map.MeanAbsDistance, r.Map.MeanDistance, 1e-6);
  EXPECT_GT(r.Map.Deviation, 0);
  EXPECT_LT(r.Map.Deviation, 0.02);
  // RMS squared equals mean squared plus deviation squared when the deviation is taken about that
  // mean, over the same vertices, with their count as divisor.
  EXPECT_NEAR(r.Map.RMS, std::hypot(r.Map.MeanDistance, r.Map.Deviation), 1e-6);
  // The selection is the picked facet's three corners, none of them marked.
  double sum = 0;
  for (TSysVertex* c : measured.Picked->Vertex) {
    EXPECT_EQ(c->Flags & vfSelected, 0u);
    sum += c->Value;
  }
  EXPECT_NEAR(r.Map.SelectedMeanDistance, sum / 3, 1e-6);
  EXPECT_NEAR(r.Map.SelectedMaxAbsDistance,
              std::max({measured.Picked->Vertex[0]->Value, measured.Picked->Vertex[1]->Value,
                        measured.Picked->Vertex[2]->Value}),
              1e-7);

  // With MaxDistance above the limit the far vertices count.
  r.Map.MaxDistance = 5;
  ASSERT_EQ(r.Map.Execute(), 0);
  const double n = m.Vertices.Count;
  // Three far vertices at 3 lift the mean by about 3 * 2.75 / n, and one alone by 2.75 / n, so the
  // bound of 2.5 / n fails only if none of them counts.
  EXPECT_GT(r.Map.MeanDistance, 0.25 + 2.5 / n);

  // A limit beyond the models reaches the far vertices' facets.
  r.Map.SetLimitDistance(10);
  ASSERT_EQ(r.Map.Execute(), 0);
  // The true distance is now measured instead of the marker: from x = 6 to the unit sphere at x =
  // 1.
  EXPECT_NEAR(measured.Far->Value, 5, 1e-5);
}

TEST(DifferenceMap, Limits) {
  TReferenced r;
  TMeasured measured;
  r.Map.OModel = &measured.Model;
  ASSERT_EQ(r.Map.Execute(), 0);
  ASSERT_GT(r.Map.MeanDistance, 0.2f);
  // A run with no vertex inside MaxDistance shows zeros, not the last run's
  // figures.
  r.Map.MaxDistance = 0.01f;
  // The sphere's vertices at about 0.25 and the far ones at 3 all exceed 0.01, so the means have
  // no vertex to divide by.
  ASSERT_EQ(r.Map.Execute(), 0);
  for (float s : {r.Map.MeanDistance, r.Map.MeanAbsDistance, r.Map.Deviation, r.Map.RMS, r.Map.SelectedMeanDistance,
                  r.Map.SelectedRMS})
    EXPECT_EQ(s, 0);
  EXPECT_EQ(r.Map.MaxAbsDistance, 3);

  // A huge limit is held to the models' size; non-finite ones are refused.
  r.Map.SetLimitDistance(3e38f);
  ASSERT_EQ(r.Map.Execute(), 0);
  EXPECT_NEAR(measured.Far->Value, 5, 1e-5);
  EXPECT_LT(r.Map.ReachFor({0, 0, 0}, {6, 0.1f, 0.1f}), 10);
  r.Map.SetLimitDistance(-3e38f);
  EXPECT_LT(r.Map.ReachFor({0, 0, 0}, {1, 1, 1}), 0);
  // Puts back a known positive value, so that the last check can show that a refused call leaves
  // the earlier limit in place.
  r.Map.SetLimitDistance(3e38f);
  for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(ErrorOf([&] { r.Map.SetLimitDistance(bad); }), "LimitDistance must be a finite number");
  EXPECT_EQ(r.Map.GetLimitDistance(), 3e38f);
}

TEST(DifferenceMap, AgreesWithOpen3dSignedDistances) {
  if (!meshopsfix::HaveOpen3d()) GTEST_SKIP() << "no python3-open3d";
  TReferenced r;
  TSysModel m;
  // One level finer than the reference, so that many query points fall between the reference's
  // vertices; the random scaling then puts points on both sides of the surface.
  MakeSphereOfRadius(m, 1, 4);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> scale(0.7f, 1.3f);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), scale(rng)));
  r.Map.OModel = &m;
  r.Map.SetLimitDistance(0.2f);
  ASSERT_EQ(r.Map.Execute(), 0);

  // The script reads this flat list in the same order: three counts, reference coordinates, corner
  // indices, query points.
  std::vector<double> input{double(r.Reference.Vertices.Count), double(r.Reference.Facets.Count),
                            double(m.Vertices.Count)};
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : r.Reference.Vertices) {
    // Since C++17 the right side of an assignment is evaluated first, so size() is taken before
    // the new key goes in and the indices run 0, 1, 2.
    index[v] = int(index.size());
    input.insert(input.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : r.Reference.Facets)
    for (TSysVertex* c : f->Vertex) input.push_back(index[c]);
  for (TSysVertex* v : m.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> theirs =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv, nf, nq = int(num()), int(num()), int(num())
v = np.array([num() for _ in range(3 * nv)], dtype=np.float32).reshape(-1, 3)
t = np.array([num() for _ in range(3 * nf)], dtype=np.uint32).reshape(-1, 3)
q = np.array([num() for _ in range(3 * nq)], dtype=np.float32).reshape(-1, 3)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(t))
# The sign from the winding number: this Open3D's own inside test (its ray
# parity) answers outside for the centre of a closed sphere.
a, b, c = (v[t[:, k]].astype(np.float64) for k in range(3))
for p, d in zip(q.astype(np.float64), scene.compute_distance(o3d.core.Tensor(q)).numpy()):
    x, y, z = a - p, b - p, c - p
    lx, ly, lz = (np.linalg.norm(w, axis=1) for w in (x, y, z))
    det = np.einsum("ij,ij->i", x, np.cross(y, z))
    div = lx * ly * lz + np.einsum("ij,ij->i", x, y) * lz + np.einsum("ij,ij->i", y, z) * lx + \
        np.einsum("ij,ij->i", z, x) * ly
    winding = np.sum(2 * np.arctan2(det, div)) / (4 * np.pi)
    print("%.9g" % (-d if winding > 0.5 else d))
)",
                                    input);
  ASSERT_EQ(theirs.size(), size_t(m.Vertices.Count));
  size_t i = 0, compared = 0;
  for (TSysVertex* v : m.Vertices) {
    const double d = theirs[i++];
    // A limit of 0.2 rounds up to 1 and gives unreached vertices the marker 2, which is no
    // distance to compare. The scaling moves points by up to about 0.3, so some are skipped here.
    if (std::fabs(d) >= 1 || std::fabs(v->Value) >= 1) continue;
    ++compared;
    EXPECT_NEAR(v->Value, d, 1e-5) << v->X << ' ' << v->Y << ' ' << v->Z;
  }
  // Keeps the test from passing with nearly every vertex skipped.
  EXPECT_GT(compared, size_t(m.Vertices.Count) / 2);
}

}  // namespace
