// Net to gross on the fixture last and on a box: the bottom lowered by a
// fifth of the sole height, the top kept, the band weighted by the two
// blend lines (finite next to either line); the automatic blend sizes on a
// wall and on a flat bottom, the lower side held above the feather curve,
// and a cut line that parts nothing refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastNetGrossUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "tests/lasts/LastBoxFixture.h"
#include "tests/lasts/LastFixtures.h"

namespace {

// A closed loop round the box's walls at height Y.
void NetGrossWallLoop(TSysSpline& s, float y) {
  s.Clear();
  for (float x = -18; x <= 18; x += 2) s.AddPoint({x, y, 6});
  for (float x = 18; x >= -18; x -= 2) s.AddPoint({x, y, -6});
  s.SetClosed(true);
}

std::vector<TSysVertex*> NetGrossVertices(const TSysModel& m) {
  std::vector<TSysVertex*> v;
  for (TSysVertex* p : m.Vertices) v.push_back(p);
  return v;
}

float NetGrossMinY(const TSysSpline& s) {
  float y = 1e9f;
  for (const TSysVertex* v : s.Points()) y = std::min(y, v->Y);
  return y;
}
float NetGrossMaxY(const TSysSpline& s) {
  float y = -1e9f;
  for (const TSysVertex* v : s.Points()) y = std::max(y, v->Y);
  return y;
}

TEST(LastNetGross, TheBottomGoesDownByAFifthOfTheSoleHeightTheTopStaysAndTheBandIsWeighted) {
  TSysModel last;
  lastfix::MakeLast(last);
  ASSERT_TRUE(CombineLastFeatherCurves(&last));
  TSysModel net;
  net.Assign(last);
  TLastNetGrossSettings s;
  TSysSpline cut, upper, lower;
  PlaceLastCutLine(last, s, cut);
  ASSERT_GT(cut.PointCount, 10);
  // The lines the conversion uses (it clears its own).
  TSysModel probe;
  probe.Assign(last);
  TLastNetGrossSettings ps = s;
  UpdateLastBlendLines(probe, cut, ps, upper, lower);
  EXPECT_GE(ps.BlendMiddle, 10.0f);
  EXPECT_LE(ps.BlendMiddle, 40.0f);
  const float lowest = NetGrossMinY(lower), highest = NetGrossMaxY(upper);
  ASSERT_LT(lowest, highest);

  TSysSpline u2, l2;
  ApplyLastNetToGross(last, cut, s, u2, l2);
  EXPECT_EQ(u2.PointCount, 0);
  EXPECT_EQ(l2.PointCount, 0);
  ASSERT_EQ(last.Vertices.Count, net.Vertices.Count);
  int below = 0, above = 0, band = 0, halfway = 0;
  const std::vector<TSysVertex*> in = NetGrossVertices(net);
  size_t i = 0;
  for (const TSysVertex* v : last.Vertices) {
    const TSysVertex* w = in[i++];
    EXPECT_FLOAT_EQ(v->X, w->X);
    EXPECT_FLOAT_EQ(v->Z, w->Z);
    const float dy = w->Y - v->Y;
    ASSERT_TRUE(std::isfinite(dy));
    EXPECT_GE(dy, -1e-5f);
    EXPECT_LE(dy, 0.6f + 1e-5f);
    if (w->Y < lowest - 0.05f) {
      ++below;
      EXPECT_NEAR(dy, 0.6f, 1e-5f) << "below the lower blend line at " << w->X << ", " << w->Y;
    } else if (w->Y > highest + 0.05f) {
      ++above;
      EXPECT_EQ(dy, 0.0f) << "above the upper blend line at " << w->X << ", " << w->Y;
    } else if (dy > 1e-4f && dy < 0.6f - 1e-4f) {
      ++band;
      TVector3f q;
      ClosestPointOnSpline(upper, w->Position(), q);
      const float d1 = VectorDistance3f(q, w->Position());
      ClosestPointOnSpline(lower, w->Position(), q);
      const float d2 = VectorDistance3f(q, w->Position());
      if (std::fabs(d1 - d2) < 0.02f * (d1 + d2)) {
        ++halfway;
        EXPECT_NEAR(dy, 0.3f, 0.02f) << "halfway between the lines";
      }
    }
  }
  EXPECT_GT(below, 100);
  EXPECT_GT(above, 100);
  EXPECT_GT(band, 10);
  EXPECT_GT(halfway, 0);
  EXPECT_NE(last.Splines->FindByName("feathCrv"), nullptr);
  // The feather curve lies under the band: it goes down with the bottom.
  const TSysSpline* f0 = net.Splines->FindByName("feathCrv");
  const TSysSpline* f1 = last.Splines->FindByName("feathCrv");
  EXPECT_NEAR(f0->FirstPoint->Y - f1->FirstPoint->Y, 0.6f, 1e-4f);
  for (const TSysFacet* f : last.Facets) ASSERT_EQ(f->Flags, 0u) << "no working flag left";
}

TEST(LastNetGross, TheWeightTakesItsLimitsNextToTheLinesAndIsNeverUndefined) {
  struct TCase {
    double d1, d2, weight, tolerance;
  } cases[] = {
      {1, 1, 0.5, 1e-12},       // halfway
      {0.999, 0.001, 1, 1e-3},  // 0.001 from the lower line
      {0, 0.5, 0, 1e-12},       // on the upper line
      {0.5, 0, 1, 1e-12},       // on the lower line
      {0, 0, 0.5, 1e-12},       // both lines through the point
      {1e-7, 1e-6, 0.5, 0.5},   // both near: any weight, but a number
  };
  for (const TCase& c : cases) {
    const double w = LastSoleWeight(c.d1, c.d2);
    ASSERT_TRUE(std::isfinite(w)) << c.d1 << ", " << c.d2;
    EXPECT_NEAR(w, c.weight, c.tolerance) << c.d1 << ", " << c.d2;
  }
  TSysSpline upper, lower;
  upper.AddPoint({-10, 1, 0});
  upper.AddPoint({10, 1, 0});
  lower.AddPoint({-10, 0, 0});
  lower.AddPoint({10, 0, 0});
  const TVector3f moved = LastSoleDisplacement({0, 0.001f, 0}, 0, 3.0f, upper, lower);
  ASSERT_TRUE(std::isfinite(moved.Y));
  EXPECT_NEAR(0.001f - moved.Y, 0.6f, 1e-3f);
  EXPECT_EQ(LastSoleDisplacement({0, 5, 0}, 0x01, 3.0f, upper, lower).Y, 5.0f) << "above the upper line";
  EXPECT_FLOAT_EQ(LastSoleDisplacement({0, 5, 0}, 0x11, 3.0f, upper, lower).Y, 4.4f) << "below wins";
}

TEST(LastNetGross, AutomaticSizesStayAtTenOnAWallAndReachFortyOnAFlatBottom) {
  TSysModel box;
  lastfix::MakeLastBox(box);
  TSysSpline cut;
  NetGrossWallLoop(cut, 4);
  TLastNetGrossSettings s;
  LastAutoBlendSizes(box, cut, s);
  EXPECT_FLOAT_EQ(s.BlendToe, 10);
  EXPECT_FLOAT_EQ(s.BlendMiddle, 10);
  EXPECT_FLOAT_EQ(s.BlendHeel, 10);
  // A loop on the bottom face: the slope is flat under every point.
  cut.Clear();
  for (float x = -18; x <= 18; x += 2) cut.AddPoint({x, 0, 3});
  for (float x = 18; x >= -18; x -= 2) cut.AddPoint({x, 0, -3});
  cut.SetClosed(true);
  LastAutoBlendSizes(box, cut, s);
  EXPECT_FLOAT_EQ(s.BlendMiddle, 40);
  EXPECT_GT(s.BlendToe, 35);
  EXPECT_LE(s.BlendToe, 40);
  EXPECT_GT(s.BlendHeel, 35);
  EXPECT_LE(s.BlendHeel, 40);
}

TEST(LastNetGross, ABlendWiderThanTwiceTheDistanceToTheFeatherCurveShrinksOnlyBelow) {
  TSysModel box;
  lastfix::MakeLastBox(box);
  TSysSpline cut, upper, lower;
  NetGrossWallLoop(cut, 0.5f);  // 2.5 mm above the feather curve
  TLastNetGrossSettings s;
  s.AutoBlend = false;
  UpdateLastBlendLines(box, cut, s, upper, lower);
  EXPECT_NEAR(NetGrossMinY(upper), 1.5f, 1e-3f) << "the upper side keeps half of 10 mm";
  EXPECT_NEAR(NetGrossMaxY(upper), 1.5f, 1e-3f);
  EXPECT_GE(NetGrossMinY(lower), 0.05f - 1e-3f) << "the lower side stays above the feather curve";
  EXPECT_LT(NetGrossMaxY(lower), 0.5f);
  EXPECT_EQ(upper.Color, 13132800u);
  EXPECT_EQ(lower.Color, 13132800u);
  // Far enough above, both sides keep their size.
  NetGrossWallLoop(cut, 4);
  UpdateLastBlendLines(box, cut, s, upper, lower);
  EXPECT_NEAR(NetGrossMinY(lower), 3.0f, 1e-3f);
  EXPECT_NEAR(NetGrossMaxY(upper), 5.0f, 1e-3f);
}

TEST(LastNetGross, ACutLineThatPartsNothingAndALastWithoutFeathCrvAreRefused) {
  TSysModel box;
  lastfix::MakeLastBox(box);
  TSysModel before;
  before.Assign(box);
  // A small loop on one wall: the top and the bottom lie on one side of it.
  TSysSpline cut, upper, lower;
  for (const TVector3f& p : std::vector<TVector3f>{{-2, 3, 6}, {2, 3, 6}, {2, 5, 6}, {-2, 5, 6}}) cut.AddPoint(p);
  cut.SetClosed(true);
  TLastNetGrossSettings s;
  s.AutoBlend = false;
  s.BlendToe = s.BlendMiddle = s.BlendHeel = 2;
  try {
    ApplyLastNetToGross(box, cut, s, upper, lower);
    FAIL() << "a loop that parts nothing";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unable to place blending area. Please change the location of the cut curve.");
  }
  const std::vector<TSysVertex*> was = NetGrossVertices(before);
  size_t i = 0;
  for (const TSysVertex* v : box.Vertices) ASSERT_EQ(v->Y, was[i++]->Y);
  for (const TSysFacet* f : box.Facets) ASSERT_EQ(f->Flags, 0u);

  lastfix::DropCurve(box, "feathCrv");
  NetGrossWallLoop(cut, 4);
  for (int method : {0, 1}) {
    s.PlacementMethod = method;
    if (method == 1) {
      EXPECT_THROW(PlaceLastCutLine(box, s, cut), Exception);
    }
  }
  try {
    UpdateLastBlendLines(box, cut, s, upper, lower);
    FAIL() << "no feather curve";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unable to place cut line: feathCrv not found");
  }
}

TEST(LastNetGross, TheCutLineAtAFixedDistanceRunsThatHighAboveTheFeatherCurve) {
  TSysModel box;
  lastfix::MakeLastBox(box);
  TLastNetGrossSettings s;
  s.PlacementMethod = 1;
  s.ToeDist = s.MiddleDist = s.HeelDist = 10;  // 2 units
  TSysSpline cut;
  PlaceLastCutLine(box, s, cut);
  ASSERT_GT(cut.PointCount, 4);
  EXPECT_TRUE(cut.GetClosed());
  for (const TSysVertex* v : cut.Points()) {
    EXPECT_NEAR(v->Y, 2.05f, 0.05f);
    if (std::fabs(v->X) < 17) {
      EXPECT_NEAR(std::fabs(v->Z), 6.0f, 0.05f);
    }
  }
  // Feather points on the bottom face: their flat facet gives no side to
  // look along, and they are left out rather than cast along no direction.
  TSysModel flat;
  lastfix::MakeLastBox(flat);
  for (TSysVertex* v : flat.Splines->FindByName("feathCrv")->Points()) v->SetPosition({v->X, 0, v->Z * 0.5f});
  TSysSpline none;
  PlaceLastCutLine(flat, s, none);
  for (const TSysVertex* v : none.Points()) EXPECT_TRUE(std::isfinite(v->Y));
  // The most prominent line of the box runs round its widest outline.
  s.PlacementMethod = 0;
  PlaceLastCutLine(box, s, cut);
  ASSERT_GT(cut.PointCount, 4);
  for (const TSysVertex* v : cut.Points()) {
    TVector3f q;
    ClosestPointOnModel(v->Position(), box, q);
    EXPECT_LT(VectorDistance3f(q, v->Position()), 0.05f) << "on the surface";
  }
}

}  // namespace
