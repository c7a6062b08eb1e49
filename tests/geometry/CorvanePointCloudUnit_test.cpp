// Sliced point clouds of closed models: points per section, the seam, the
// running direction, equal spacing, the fine zone, and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "geometry/CorvanePointCloudUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/SectionFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

using sectionfix::kPi;

// An ellipsoid about Centre with semi-axes A (x), B (y), C (z); its rings lie
// across x so that the test's integer planes run between them.
void MakeEllipsoid(TSysModel& m, float a, float b, float c, TVector3f centre = {}, int rings = 41, int segments = 64) {
  const TVector3f first{centre.X - a, centre.Y, centre.Z}, last{centre.X + a, centre.Y, centre.Z};
  sectionfix::MakeRingMesh(
      m, rings, segments,
      [&](int i, int j) {
        const double th = kPi * (rings - i) / (rings + 1), ph = 2 * kPi * j / segments;
        return TVector3f{float(centre.X + a * std::cos(th)), float(centre.Y + b * std::sin(th) * std::cos(ph)),
                         float(centre.Z + c * std::sin(th) * std::sin(ph))};
      },
      &first, &last);
}

// The cloud's points grouped by section (their common x).
std::map<float, std::vector<TVector3f>> Sections(const TSysModel& cloud) {
  std::map<float, std::vector<TVector3f>> out;
  for (TSysVertex* v : cloud.Vertices) out[std::nearbyint(v->X * 1000.0f) / 1000.0f].push_back(v->Position());
  return out;
}

TEST(ConvertToCorvanePointCloud, EllipsoidSectionsStartAtTheSeamAndRunEvenly) {
  TSysModel model, cloud;
  MakeEllipsoid(model, 50, 20, 10);
  cloud.AddVertex({1, 2, 3});  // cleared first
  TGauge gauge;
  const int n = 40;
  ConvertToCorvanePointCloud(model, cloud, n, 10, 0, 0, &gauge, 10, 90);
  EXPECT_EQ(gauge.GetProgress(), 90);
  EXPECT_EQ(cloud.Facets.Count, 0);
  const auto sections = Sections(cloud);
  ASSERT_EQ(sections.size(), 9u);  // x = -40 .. 40; 45 is within CoarseStep / 2 of the end
  float expectX = -40;
  for (const auto& [x, pts] : sections) {
    EXPECT_FLOAT_EQ(x, expectX);
    expectX += 10;
    ASSERT_EQ(pts.size(), size_t(n));
    // The first point is the lowest crossing with y = 0.
    EXPECT_NEAR(pts[0].Y, 0.0f, 1e-4f);
    for (const TVector3f& p : pts) EXPECT_LE(pts[0].Z, p.Z + 1e-4f);
    // Counter-clockwise seen from +x, and evenly spaced: on a fine polygon
    // consecutive chords are equal to within the polygon's curvature.
    double area = 0, minChord = 1e9, maxChord = 0;
    for (int k = 0; k < n; ++k) {
      const TVector3f &p = pts[size_t(k)], &q = pts[size_t((k + 1) % n)];
      area += double(p.Y) * q.Z - double(p.Z) * q.Y;
      const double chord = std::hypot(q.Y - p.Y, q.Z - p.Z);
      minChord = std::fmin(minChord, chord);
      maxChord = std::fmax(maxChord, chord);
    }
    EXPECT_GT(area, 0.0) << "x " << x;
    EXPECT_LT(maxChord - minChord, 0.02 * maxChord) << "x " << x;
  }
}

TEST(ConvertToCorvanePointCloud, FineZoneSpacesTheFirstSectionsCloser) {
  TSysModel model, cloud;
  MakeEllipsoid(model, 50, 20, 10);
  ConvertToCorvanePointCloud(model, cloud, 8, 10, 20, 2, nullptr, 0, 100);
  std::vector<float> xs;
  for (const auto& [x, pts] : Sections(cloud)) {
    xs.push_back(x);
    EXPECT_EQ(pts.size(), 8u);
  }
  std::vector<float> expect;
  for (float x = -48; x <= -30; x += 2) expect.push_back(x);
  for (float x = -20; x <= 40; x += 10) expect.push_back(x);
  EXPECT_EQ(xs, expect);
}

TEST(ConvertToCorvanePointCloud, TakesTheLongerContourAndItsPointNearestToYZero) {
  // Two separate bodies; the larger one lies wholly at y > 0, so the plane
  // y = 0 never crosses the chosen section.
  TSysModel model, cloud;
  MakeEllipsoid(model, 50, 5, 5, {0, -30, 0});
  MakeEllipsoid(model, 50, 15, 15, {0, 30, 0});
  ConvertToCorvanePointCloud(model, cloud, 16, 20, 0, 0, nullptr, 0, 100);
  const auto sections = Sections(cloud);
  ASSERT_EQ(sections.size(), 4u);
  for (const auto& [x, pts] : sections) {
    float minAbsY = 1e9f;
    for (const TVector3f& p : pts) {
      EXPECT_GT(p.Y, 10.0f);  // the larger body's
      minAbsY = std::fmin(minAbsY, std::fabs(p.Y));
    }
    // The seam is a control point of the section, at most one polygon
    // segment from the samples.
    EXPECT_LT(std::fabs(pts[0].Y) - minAbsY, 1e-3f);
  }
}

TEST(ConvertToCorvanePointCloud, ShortModelGivesNoSection) {
  TSysModel model, cloud;
  geomfix::MakeBox(model, {0, 0, 0}, {14, 5, 5});
  ConvertToCorvanePointCloud(model, cloud, 10, 10, 0, 0, nullptr, 0, 100);
  EXPECT_EQ(cloud.Vertices.Count, 0);
}

TEST(ConvertToCorvanePointCloud, FailuresKeepTheSectionsMadeBefore) {
  {
    // A stray vertex far along x: the planes beyond the body meet nothing.
    TSysModel model, cloud;
    MakeEllipsoid(model, 52, 20, 10);
    model.AddVertex({200, 0, 0});
    try {
      ConvertToCorvanePointCloud(model, cloud, 5, 10, 0, 0, nullptr, 0, 100);
      FAIL() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Error: Unable to convert to Corvane point cloud (No slice found)");
    }
    EXPECT_EQ(cloud.Vertices.Count, 10 * 5);  // x = -42 .. 48 made it, 58 failed
  }
  {
    TSysModel model, cloud;
    geomfix::MakeGrid(model, 10, 4);  // open: every section is an open line
    try {
      ConvertToCorvanePointCloud(model, cloud, 5, 2.5f, 0, 0, nullptr, 0, 100);
      FAIL() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Error: Unable to convert to Corvane point cloud (No closed slice found)");
    }
  }
}

TEST(ConvertToCorvanePointCloud, RefusesStepsThatWouldNeverEnd) {
  TSysModel model;
  MakeEllipsoid(model, 50, 20, 10);
  struct Case {
    float coarse, zone, fine;
    bool ok;
  } cases[] = {{0, 0, 1, false},   {-1, 0, 1, false},    {NAN, 0, 1, false}, {10, 5, 0, false},
               {10, 5, -2, false}, {1e-7f, 0, 1, false}, {10, 0, 0, true}};
  for (const Case& c : cases) {
    TSysModel cloud;
    cloud.AddVertex({1, 1, 1});
    if (c.ok) {
      EXPECT_NO_THROW(ConvertToCorvanePointCloud(model, cloud, 4, c.coarse, c.zone, c.fine, nullptr, 0, 100));
    } else {
      EXPECT_THROW(ConvertToCorvanePointCloud(model, cloud, 4, c.coarse, c.zone, c.fine, nullptr, 0, 100), Exception)
          << c.coarse << " " << c.zone << " " << c.fine;
      EXPECT_EQ(cloud.Vertices.Count, 1);  // untouched
    }
  }
}

}  // namespace
