// The cylinder generator: the default's segments and levels, closed
// manifold solids whose facet centres lie within the precision of the
// analytic cylinder, cone frustum or rounded top, the apex case without a
// top cap, the refused inputs with their texts, and the placement along
// Normal from Origin.
#include "tools/qeCreateCylinderComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "SolidChecks.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

namespace {

struct TCylinderCase {
  const char* Name;
  float Dt, Db, H;
  int32_t Slices;
  bool Fillet;
  float R;
};

// The distance from (rho, z) to segment A-B in the profile half-plane.
double SegmentDistance(double rho, double z, double ar, double az, double br, double bz) {
  const double dr = br - ar, dz = bz - az, len2 = dr * dr + dz * dz;
  double t = len2 > 0 ? ((rho - ar) * dr + (z - az) * dz) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(rho - (ar + t * dr), z - (az + t * dz));
}

// The distance of P (axis along +Z, bottom at 0) from the solid's analytic
// surface: bottom disc, straight side, rounding and top disc.
double ProfileDistance(const TqeCreateCylinderComponentA& c, const TVector3f& P) {
  const double rho = std::hypot(double(P.X), double(P.Y)), z = P.Z;
  const double H = c.CylinderHeight, Dt = c.CylinderDiameterTop, Db = c.CylinderDiameterBottom;
  const double R = c.FilletCylinder ? double(c.FilletRadius) : 0.0, b = c.StartAngle;
  double rt = Dt / 2, topZ = H;
  if (c.FilletCylinder) {
    rt = Dt / 2 - (1 - std::fabs(std::cos(b))) * R;
    topZ = H - (1 - std::sin(b)) * R;
  }
  double d = SegmentDistance(rho, z, 0, 0, Db / 2, 0);
  d = std::min(d, SegmentDistance(rho, z, Db / 2, 0, rt, topZ));
  d = std::min(d, SegmentDistance(rho, z, 0, H, Dt / 2 - R, H));
  if (c.FilletCylinder) {
    const double cr = Dt / 2 - R, cz = H - R, a = std::atan2(z - cz, rho - cr);
    if (a >= b - 1e-9 && a <= M_PI / 2 + 1e-9) d = std::min(d, std::fabs(std::hypot(rho - cr, z - cz) - R));
  }
  return d;
}

TEST(qeCreateCylinderComponentA, SolidsLieOnTheirAnalyticSurfaces) {
  const TCylinderCase cases[] = {{"defaults", 6, 6, 8, 1, false, 1},   {"cone frustum", 4, 6, 8, 3, false, 1},
                                 {"rounded top", 6, 6, 8, 2, true, 1}, {"rounded cone", 5, 7, 6, 1, true, 1.5f},
                                 {"apex", 6, 6, 8, 1, true, 3},        {"widening cone", 7, 4, 5, 2, false, 1}};
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  for (const TCylinderCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSysModel m;
    TqeCreateCylinderComponentA c;
    c.Model = &m;
    c.Normal = {0, 0, 1};
    c.CylinderDiameterTop = k.Dt;
    c.CylinderDiameterBottom = k.Db;
    c.CylinderHeight = k.H;
    c.CylinderSlices = k.Slices;
    c.FilletCylinder = k.Fillet;
    c.FilletRadius = k.R;
    ASSERT_EQ(c.Execute(), 0) << c.GetMessageString();
    solidfix::ExpectClosedSolid(m, 1, k.Name);
    // The caps and the straight side keep within the precision; on the
    // rounding, which curves both ways, each of its two polygons keeps within
    // it of its own circle, so a facet centre keeps within twice it.
    double worstStraight = 0, worstRounded = 0;
    const double roundingFrom = k.H - (1 - std::sin(c.StartAngle)) * c.FilletRadius;
    for (TSysFacet* f : m.Facets) {
      const TVector3f centre = VectorScale3f(
          VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
          1.0f / 3);
      double& worst =
          k.Fillet && centre.Z > roundingFrom + 1e-4 && centre.Z < k.H - 1e-4 ? worstRounded : worstStraight;
      worst = std::max(worst, ProfileDistance(c, centre));
    }
    EXPECT_LE(worstStraight, c.Precision);
    EXPECT_LE(worstRounded, 2 * c.Precision);
    bool apexVertex = false;
    for (TSysVertex* v : m.Vertices)
      apexVertex = apexVertex || (v->X == 0 && v->Y == 0 && std::fabs(v->Z - k.H) < 1e-6f);
    EXPECT_EQ(c.EndsInApex, k.Fillet && k.R == k.Dt / 2);
    if (c.EndsInApex) {
      // No top cap: the facets at the top all meet in the apex.
      EXPECT_TRUE(apexVertex);
      int32_t atTop = 0;
      for (TSysVertex* v : m.Vertices) atTop += std::fabs(v->Z - k.H) < 1e-4f;
      EXPECT_EQ(atTop, 1);
    }
  }
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(qeCreateCylinderComponentA, DefaultsGive39SegmentsAndTwoLevels) {
  TSysModel m;
  TqeCreateCylinderComponentA c;
  c.Model = &m;
  ASSERT_EQ(c.Execute(), 0) << c.GetMessageString();
  EXPECT_EQ(c.Segments, 39);
  EXPECT_EQ(c.Levels, 2);
  EXPECT_EQ(c.GetMessageString(), "");
  solidfix::ExpectClosedSolid(m, 1, "defaults");
  // Along the default Normal (1, 0, 0) from the origin.
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : m.Vertices) lo = std::min(lo, v->X), hi = std::max(hi, v->X);
  EXPECT_NEAR(lo, 0, 1e-5);
  EXPECT_NEAR(hi, 8, 1e-5);
  EXPECT_NEAR(solidfix::Volume(m), M_PI * 9 * 8, M_PI * 9 * 8 * 0.01);
}

TEST(qeCreateCylinderComponentA, IsPlacedAlongNormalFromOrigin) {
  TSysModel m;
  TqeCreateCylinderComponentA c;
  c.Model = &m;
  c.Normal = {0, 2, 2};
  c.Origin = {5, -2, 3};
  c.CylinderDiameterTop = 4;
  ASSERT_EQ(c.Execute(), 0) << c.GetMessageString();
  solidfix::ExpectClosedSolid(m, 1, "placed");
  const TVector3f n = VectorNormalize3f(c.Normal);
  for (TSysVertex* v : m.Vertices) {
    const TVector3f d = VectorSub3f(v->Position(), c.Origin);
    const float along = VectorDot3f(d, n);
    const float radial = VectorLength3f(VectorSub3f(d, VectorScale3f(n, along)));
    EXPECT_GE(along, -1e-4f);
    EXPECT_LE(along, 8 + 1e-4f);
    // The side narrows from 3 at the bottom to 2 at the top.
    EXPECT_LE(radial, 3 - along / 8 + 1e-4f);
  }
}

TEST(qeCreateCylinderComponentA, RefusedInputsBuildNothingAndSayWhy) {
  struct TBad {
    const char* Text;
    void (*Set)(TqeCreateCylinderComponentA&);
  };
  const TBad cases[] = {
      {"Normal in plane is zero",
       [](TqeCreateCylinderComponentA& c) {
         c.Normal = {0, 0, 0};
       }},
      {"Top cylinder diameter is zero or negative", [](TqeCreateCylinderComponentA& c) { c.CylinderDiameterTop = 0; }},
      {"Bottom cylinder diameter is zero or negative",
       [](TqeCreateCylinderComponentA& c) { c.CylinderDiameterBottom = -1; }},
      {"Cylinder height is zero or negative", [](TqeCreateCylinderComponentA& c) { c.CylinderHeight = 0; }},
      {"Fillet radius is zero or negative",
       [](TqeCreateCylinderComponentA& c) {
         c.FilletCylinder = true;
         c.FilletRadius = 0;
       }},
      {"Fillet radius is larger than cylinder diameter",
       [](TqeCreateCylinderComponentA& c) {
         c.FilletCylinder = true;
         c.FilletRadius = 3.5f;
       }},
      {"Cylinder slices is zero or negative", [](TqeCreateCylinderComponentA& c) { c.CylinderSlices = 0; }},
      {"Precision is zero or negative", [](TqeCreateCylinderComponentA& c) { c.Precision = 0; }},
      {"Precision is larger than cylinder diameter", [](TqeCreateCylinderComponentA& c) { c.Precision = 7; }},
  };
  for (const TBad& k : cases) {
    SCOPED_TRACE(k.Text);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysModel m;
    m.AddVertex({1, 2, 3});
    TqeCreateCylinderComponentA c;
    c.Model = &m;
    k.Set(c);
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.GetMessageString(), k.Text);
    EXPECT_EQ(sink.LastText(), k.Text);
    EXPECT_EQ(m.Vertices.Count, 0);
    EXPECT_EQ(m.Facets.Count, 0);
  }
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TqeCreateCylinderComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.GetMessageString(), "OModel = nil");
}

}  // namespace
