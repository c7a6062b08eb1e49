#include "meshops/ocAverageSubscansComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "MeshopsFixtures.h"
#include "TriangulateFixtures.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

constexpr double kAverageSubscansComponentARadius = 10;  // a 20 mm sphere

// One sub-scan of the sphere: a Fibonacci set turned by Turn about a
// tilted axis (so that the sub-scans' points interleave), the points whose
// direction lies within about 154 degrees of Axis, with Gaussian noise of
// 0.03 along the radius.
void AddSubscan(TSysModel& m, int16_t subscan, const TVector3d& axis, double turn, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 0.03);
  const int n = 3000;
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  const double c = std::cos(turn), s = std::sin(turn);
  for (int i = 0; i < n; ++i) {
    const double y = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - y * y), a = golden * i;
    const TVector3d d0{r * std::cos(a), y, r * std::sin(a)};
    // Turned about (1, 1, 0) / sqrt 2 by Rodrigues' formula.
    const TVector3d k{std::sqrt(0.5), std::sqrt(0.5), 0};
    const TVector3d d = VectorAdd3d(VectorAdd3d(VectorScale3d(d0, c), VectorScale3d(VectorCross3d(k, d0), s)),
                                    VectorScale3d(k, VectorDot3d(k, d0) * (1 - c)));
    if (VectorDot3d(d, axis) < -0.9) continue;
    const TVector3f p = Vector3dTo3f(VectorScale3d(d, kAverageSubscansComponentARadius + noise(rng)));
    TSysVertex* v = m.AddVertex(p);
    v->SetExtendedScanData(Vector3dTo3f(d), {}, 0, 1, subscan, 0, 0);
  }
}

double RmsToSphere(TSysModel& m) {
  double sum = 0;
  for (TSysVertex* v : m.Vertices) {
    const double e = VectorLength3f(v->Position()) - kAverageSubscansComponentARadius;
    sum += e * e;
  }
  return std::sqrt(sum / m.Vertices.Count);
}

void Triangulate(TSysModel& m, double radius) {
  TijTriangulateComponentA t;
  t.OModel = &m;
  t.MaxTriangulateRadius = radius;
  // The closing swap smooths; the input keeps its measured positions.
  t.IsCloseSmallHoles = false;
  ASSERT_EQ(t.Execute(), 0) << t.MessageText;
}

// Three sub-scans triangulated each on its own (the sub-scan facets) and
// all their points merged and triangulated together.
struct TSphereScan {
  TSysModel Subscans, Merged;
  TSphereScan() {
    const TVector3d axes[3] = {{1, 0, 0}, {-0.5, 0, 0.8660254}, {-0.5, 0, -0.8660254}};
    for (int16_t k = 0; k < 3; ++k) {
      TSysModel one;
      AddSubscan(one, k, axes[k], 0.7 * k, 11 + k);
      Merged.AppendModel(one, false);
      Triangulate(one, 1.5);
      Subscans.AppendModel(one, false);
    }
    Triangulate(Merged, 1.0);
    Merged.FreeVertexFacetLinks();
  }
};

TEST(AverageSubscans, ThreeNoisySubscansAverageTowardsTheSphere) {
  TSphereScan scan;
  ASSERT_GT(scan.Merged.Facets.Count, 10000);
  ASSERT_EQ(trifix::Topology(scan.Merged).Overfull, 0);
  const double before = RmsToSphere(scan.Merged);
  TocAverageSubscansComponentA c;
  c.OModel = &scan.Merged;
  c.SubscanModel = &scan.Subscans;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const double after = RmsToSphere(scan.Merged);
  EXPECT_LE(after, 0.6 * before) << before << " -> " << after;
  EXPECT_EQ(trifix::Topology(scan.Merged).Overfull, 0);
  meshopsfix::ExpectOpen3dManifold(scan.Merged, "averaged");
  for (TSysFacet* f : scan.Merged.Facets) EXPECT_EQ(f->Flags & 1, 0u) << "selection cleared";
  for (TSysVertex* v : scan.Merged.Vertices) ASSERT_EQ(v->LinkTarget, nullptr) << "records given back";

  // Five iterations act as three, and a second run gathers afresh.
  TSysModel three, five;
  TocAverageSubscansComponentA c3, c5;
  c3.IModel = c5.IModel = &scan.Merged;
  c3.OModel = &three;
  c5.OModel = &five;
  c3.SubscanModel = c5.SubscanModel = &scan.Subscans;
  c5.AverageSubscansIterations = 5;
  ASSERT_EQ(c3.Execute(), 0) << c3.MessageText;
  ASSERT_EQ(c5.Execute(), 0) << c5.MessageText;
  ASSERT_EQ(three.Vertices.Count, five.Vertices.Count);
  TSysVertex* b = five.Vertices.First;
  for (TSysVertex* a : three.Vertices) {
    ASSERT_TRUE(a->X == b->X && a->Y == b->Y && a->Z == b->Z);
    b = b->Next;
  }
  EXPECT_GE(c.FreshGatherCount(), scan.Merged.Vertices.Count);
  const int32_t gathers = c3.FreshGatherCount();
  ASSERT_EQ(c3.Execute(), 0);
  EXPECT_EQ(c3.FreshGatherCount(), gathers);
}

// A flat fan in z = 0: the centre at the origin, six corners at radius 1.
void MakeFan(TSysModel& m) {
  TSysVertex* centre = m.AddVertex({0, 0, 0});
  std::vector<TSysVertex*> ring;
  for (int i = 0; i < 6; ++i) {
    const double a = i * std::numbers::pi / 3;
    ring.push_back(m.AddVertex({float(std::cos(a)), float(std::sin(a)), 0}));
  }
  for (int i = 0; i < 6; ++i) m.AddFacet(centre, ring[i], ring[(i + 1) % 6]);
}

TSysVertex* AddSubscanVertex(TSysModel& m, const TVector3f& p) {
  TSysVertex* v = m.AddVertex(p);
  v->SetExtendedScanData({0, 0, 1}, {}, 0, 1, 0, 0, 0);
  return v;
}

TEST(AverageSubscans, AFacetAlmostAlongTheNormalLineContributesNothing) {
  // One component for both: the second run, on other models, gathers afresh.
  TocAverageSubscansComponentA c;
  for (const bool steep : {true, false}) {
    SCOPED_TRACE(steep);
    TSysModel fan, sub;
    MakeFan(fan);
    // A large facet through (0, 0, 0.1): turned 87 degrees off the fan, or parallel to it.
    const TVector3f u = steep ? TVector3f{0.05f, 0, -0.9987f} : TVector3f{1, 0, 0};
    const TVector3f up{0, 0, 0.1f}, w{0, 1, 0};
    const auto at = [&](float a, float b) {
      return VectorAdd3f(up, VectorAdd3f(VectorScale3f(u, a), VectorScale3f(w, b)));
    };
    TSysVertex* p0 = AddSubscanVertex(sub, at(-5, -5));
    TSysVertex* p1 = AddSubscanVertex(sub, at(5, -5));
    TSysVertex* p2 = AddSubscanVertex(sub, at(0, 8));
    TSysFacet* f = sub.AddFacet(p0, p1, p2);
    sub.RecalcNormals(nullptr, true, false);
    if (f->Normal.Z < 0) f->Flip();
    c.OModel = &fan;
    c.SubscanModel = &sub;
    c.MinFacetDot = -1;  // the facet is stored; only its angle weight decides
    c.AverageSubscansIterations = 1;
    c.AverageSubscansStepLength1 = 1;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    const float z = fan.Vertices.First->Z;
    if (steep)
      EXPECT_NEAR(z, 0, 1e-6);
    else
      EXPECT_GT(z, 0.03);
  }
}

TEST(AverageSubscansEdgeCases, NoIterationsMoveNothingButTheCleanUpRuns) {
  // Without gathering every vertex counts as weakly supported: the result
  // is that of the two edge-swap runs over the whole mesh alone.
  TSysModel input, averaged, reference;
  meshopsfix::MakeBumpySphere(input, 3);
  TocAverageSubscansComponentA c;
  c.IModel = &input;
  c.OModel = &averaged;
  c.AverageSubscansIterations = 0;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.FreshGatherCount(), 0);

  reference.Assign(input);
  reference.BuildVertexFacetLinks(true);
  reference.RecalcNormals(nullptr, true, true);
  TijEdgeSwapComponentA swap;
  swap.OModel = &reference;
  ASSERT_EQ(swap.Execute(), 0);
  reference.Facets.OrFlags(1);
  TijEdgeSwapComponentA smooth;
  smooth.OModel = &reference;
  smooth.Selection = true;
  smooth.Level = 0.2f;
  smooth.OnlyEdgeSwapping = false;
  ASSERT_EQ(smooth.Execute(), 0);
  ASSERT_EQ(averaged.Vertices.Count, reference.Vertices.Count);
  ASSERT_EQ(averaged.Facets.Count, reference.Facets.Count);
  int32_t moved = 0;
  TSysVertex* r = reference.Vertices.First;
  TSysVertex* in = input.Vertices.First;
  for (TSysVertex* v : averaged.Vertices) {
    EXPECT_NEAR(VectorLength3f(VectorSub3f(v->Position(), r->Position())), 0, 1e-5);
    moved += VectorLength3f(VectorSub3f(v->Position(), in->Position())) > 1e-4;
    r = r->Next;
    in = in->Next;
  }
  EXPECT_GT(moved, 0) << "the smoothing of the weak regions ran";

  TocAverageSubscansComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "output model is nil");
}

TEST(AverageSubscansEdgeCases, TheOutputsFacetListenerHearsRemovalsAgainAfterTheRun) {
  TSysModel input, averaged;
  meshopsfix::MakeBumpySphere(input, 3);
  int32_t heard = 0;
  averaged.OnFacetRemoving = [&heard](TSysFacet*) { ++heard; };
  TocAverageSubscansComponentA c;
  c.IModel = &input;
  c.OModel = &averaged;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_TRUE(averaged.OnFacetRemoving) << "the listener was cleared";
  const int32_t before = heard;
  averaged.DeleteFacet(averaged.Facets.First, true);
  EXPECT_EQ(heard, before + 1);
}

}  // namespace
