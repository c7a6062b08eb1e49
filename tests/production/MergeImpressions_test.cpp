// The merge preparation of two impressions on two half-cylinder shells whose
// second covers the first one's end by a known length.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "production/MergeImpressionsUnit.h"
#include "support/TempDir.h"

namespace {

constexpr float kMergeRadius = 10;
constexpr int kMergeSteps = 32;

// The upper half of a cylinder about z of radius 10 from Z0 to Z1 (steps of
// 1), its facets facing outwards.
void MergeHalfCylinder(TSysModel& m, int z0, int z1) {
  std::vector<TSysVertex*> v;
  for (int j = z0; j <= z1; ++j)
    for (int i = 0; i <= kMergeSteps; ++i) {
      const double t = std::numbers::pi * i / kMergeSteps;
      v.push_back(m.AddVertex({float(kMergeRadius * std::cos(t)), float(kMergeRadius * std::sin(t)), float(j)}));
    }
  const int row = kMergeSteps + 1;
  for (int j = 0; j < z1 - z0; ++j)
    for (int i = 0; i < kMergeSteps; ++i) {
      TSysVertex* a = v[j * row + i];
      TSysVertex* b = v[j * row + i + 1];
      TSysVertex* c = v[(j + 1) * row + i + 1];
      TSysVertex* d = v[(j + 1) * row + i];
      m.AddFacet(a, b, d);
      m.AddFacet(b, c, d);
    }
  m.RecalcNormals(nullptr, true, true);
}

struct MergeShells {
  TSysModel first, second;
  MergeShells(int secondFrom, int secondTo) {
    MergeHalfCylinder(first, 0, 40);
    MergeHalfCylinder(second, secondFrom, secondTo);
  }
};

float MergeImpressionsDistance(const TVector3f& a, const TVector3f& b) {
  return std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
}

TEST(MergeImpressions, OverlapGivesGuideSplineOnTheExposedRim) {
  MergeShells s(30, 60);  // the second covers z 30 to 40
  const int32_t facets = s.first.Facets.Count;
  TTempDir dir;
  const std::string pointFile = (dir.Path() / "rim" / "points.asc").string();
  const TMergeImpressionsResult r = MergeImpressions(s.first, s.second, pointFile);
  ASSERT_TRUE(r.Ran);
  // The overlap lies in the covered length, widened by the marking radius of
  // 3 at most, and reaches the covered end.
  const int32_t coveredFacets = 10 * 2 * kMergeSteps;
  EXPECT_GE(r.OverlapFacets, coveredFacets * 8 / 10);
  EXPECT_LE(r.OverlapFacets, 13 * 2 * kMergeSteps);
  EXPECT_GE(r.OverlapMin.Z, 27.0f);
  EXPECT_LE(r.OverlapMin.Z, 31.0f);
  EXPECT_GT(r.OverlapMax.Z, 39.0f);
  // The first impression keeps its facets; the second is not changed.
  EXPECT_EQ(s.first.Facets.Count, facets);
  EXPECT_EQ(s.second.Facets.Count, 30 * 2 * kMergeSteps);
  // Exposed rim points: on the new open end, their surface facing along y.
  ASSERT_FALSE(r.ExposedRimPoints.empty());
  for (const TVector3f& p : r.ExposedRimPoints) {
    EXPECT_GE(p.Z, 26.0f);
    EXPECT_LE(p.Z, 31.0f);
    EXPECT_GT(p.Y, 0.3f * kMergeRadius - 1.0f);
  }
  // Six guide points, each on an exposed rim point; the selected facets lie
  // within 2 of one of them.
  ASSERT_EQ(r.GuidePoints.size(), 6u);
  for (const TVector3f& g : r.GuidePoints) {
    float nearest = 1e9f;
    for (const TVector3f& p : r.ExposedRimPoints) nearest = std::min(nearest, MergeImpressionsDistance(g, p));
    EXPECT_LT(nearest, 1e-5f);
  }
  EXPECT_GT(r.SelectedFacets, 0);
  int32_t selected = 0;
  for (TSysFacet* f : s.first.Facets) {
    EXPECT_EQ(f->Flags & 0xC0u, 0u);
    if ((f->Flags & 1u) == 0) continue;
    ++selected;
    float nearest = 1e9f;
    for (const TVector3f& g : r.GuidePoints)
      for (int k = 0; k < 3; ++k) nearest = std::min(nearest, MergeImpressionsDistance(g, f->Vertex[k]->Position()));
    EXPECT_LT(nearest, 2.0f);
  }
  EXPECT_EQ(selected, r.SelectedFacets);
  for (TSysVertex* v : s.first.Vertices) EXPECT_EQ(v->Flags & 1u, 0u);
  // One open spline through the guide points, and the point file.
  std::vector<TSysSpline*> splines;
  for (TSysSpline* spline : *s.first.Splines) splines.push_back(spline);
  ASSERT_EQ(splines.size(), 1u);
  EXPECT_FALSE(splines[0]->GetClosed());
  EXPECT_TRUE(std::filesystem::exists(pointFile));
}

TEST(MergeImpressions, NoOverlapFailsAndLeavesTheFirstImpression) {
  MergeShells s(50, 80);
  std::vector<TVector3f> before;
  for (TSysVertex* v : s.first.Vertices) before.push_back(v->Position());
  const int32_t facets = s.first.Facets.Count;
  EXPECT_THROW(MergeImpressions(s.first, s.second, ""), Exception);
  EXPECT_EQ(s.first.Facets.Count, facets);
  ASSERT_EQ(s.first.Vertices.Count, int32_t(before.size()));
  size_t i = 0;
  for (TSysVertex* v : s.first.Vertices) EXPECT_EQ(MergeImpressionsDistance(v->Position(), before[i++]), 0.0f);
  for (TSysFacet* f : s.first.Facets) EXPECT_EQ(f->Flags & 0xC1u, 0u);
  for (TSysVertex* v : s.first.Vertices) EXPECT_EQ(v->Flags & 1u, 0u);
  for (TSysSpline* spline : *s.first.Splines) ADD_FAILURE() << "a spline was added: " << spline;
}

TEST(MergeImpressions, EmptyFirstImpressionDoesNothing) {
  TSysModel empty, second;
  MergeHalfCylinder(second, 0, 5);
  EXPECT_FALSE(MergeImpressions(empty, second, "").Ran);
}

}  // namespace
