// The combine of two lasts' named curves: cutting at a boundary, the
// crossings, the matching of band pieces, the blend and the join by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastCombineBlendUnit.h"
#include "lasts/LastCurveCombineUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

std::unique_ptr<T2DPrimitivePolyLine> CurveCombineLine(const std::vector<TVector2f>& Points) {
  auto l = std::make_unique<T2DPrimitivePolyLine>();
  l->SetAreaWidth(1000);
  l->SetAreaHeight(1000);
  for (const TVector2f& p : Points) EXPECT_TRUE(l->AddPoint2D(p));
  return l;
}

TSysSpline* AddCombineCurve(TSysModel& m, const std::string& Name, const std::vector<TVector3f>& Points, bool Closed) {
  auto* s = new TSysSpline();
  s->Name = Name;
  for (const TVector3f& p : Points) s->AddPoint(p);
  s->SetClosed(Closed);
  m.Splines->Add(s);
  return s;
}

std::vector<TVector3f> CombineCurvePoints(const TSysSpline& s) {
  std::vector<TVector3f> pts;
  for (TSysVertex* v : s.Points()) pts.push_back(v->Position());
  return pts;
}

// The boundaries of the tests: x = 10 (body kept below) and x = 20 (toe kept
// above), both drawn upwards, so the offset is 10 - x.
struct CurveCombineFixture : ::testing::Test {
  std::unique_ptr<T2DPrimitivePolyLine> First = CurveCombineLine({{10, -100}, {10, 100}});
  std::unique_ptr<T2DPrimitivePolyLine> Second = CurveCombineLine({{20, -100}, {20, 100}});
  TLastBlendArea Area = GetBlendFrame(*First, *Second);
  std::unique_ptr<TSysSplineList> Keep(const TSysSpline& s) {
    return CutSplineKeep(s, *First, Area.Max1, Area.Min1, Area.Frame);
  }
};

void ExpectCombinePoint(const TVector3f& P, float X, float Y, float Z) {
  EXPECT_NEAR(P.X, X, 1e-4);
  EXPECT_NEAR(P.Y, Y, 1e-4);
  EXPECT_NEAR(P.Z, Z, 1e-4);
}

TEST_F(CurveCombineFixture, BoundaryCrossing) {
  ExpectCombinePoint(BoundaryCrossing({5, 0, 1}, {15, 0, 3}, *First), 10, 0, 2);
  // Of two crossings the one nearest to B.
  const auto zigzag = CurveCombineLine({{10, -10}, {10, 10}, {14, 10}, {14, -10}});
  ExpectCombinePoint(BoundaryCrossing({5, 0, 0}, {20, 0, 0}, *zigzag), 14, 0, 0);
  ExpectCombinePoint(BoundaryCrossing({20, 0, 0}, {5, 0, 0}, *zigzag), 10, 0, 0);
  // None: B itself.
  ExpectCombinePoint(BoundaryCrossing({0, 0, 0}, {5, 1, 2}, *First), 5, 1, 2);
}

TEST_F(CurveCombineFixture, CutTable) {
  TSysModel m;
  // Wholly on the kept side: one equal piece, closed when the curve is.
  for (const bool closed : {false, true}) {
    TSysSpline* s = AddCombineCurve(m, "inside", {{0, 0, 0}, {2, 1, 0}, {0, 3, 1}}, closed);
    const auto pieces = Keep(*s);
    ASSERT_EQ(pieces->SplineCount, 1);
    EXPECT_EQ(pieces->FirstSpline->GetClosed(), closed);
    EXPECT_EQ(pieces->FirstSpline->Name, "inside");
    EXPECT_EQ(CombineCurvePoints(*pieces->FirstSpline).size(), 3u);
    EXPECT_EQ(CutSplineOther(*s, *First, Area.Max1, Area.Min1, Area.Frame)->SplineCount, 0);
  }
  // An open curve across: each run closed off at its crossings.
  TSysSpline* across = AddCombineCurve(m, "across", {{5, 0, 0}, {15, 0, 2}, {5, 4, 0}}, false);
  const auto runs = Keep(*across);
  ASSERT_EQ(runs->SplineCount, 2);
  auto pts = CombineCurvePoints(*runs->FirstSpline);
  ASSERT_EQ(pts.size(), 2u);
  ExpectCombinePoint(pts[1], 10, 0, 1);
  pts = CombineCurvePoints(*runs->LastSpline);
  ASSERT_EQ(pts.size(), 2u);
  ExpectCombinePoint(pts[0], 10, 2, 1);
  EXPECT_FALSE(runs->FirstSpline->GetClosed());
  const auto other = CutSplineOther(*across, *First, Area.Max1, Area.Min1, Area.Frame);
  ASSERT_EQ(other->SplineCount, 1);
  EXPECT_EQ(CombineCurvePoints(*other->FirstSpline).size(), 3u);
}

TEST_F(CurveCombineFixture, ClosedCurveEnds) {
  TSysModel m;
  // A circle round (10, 0) starting and ending on the kept side: one piece,
  // from the crossing before the curve's end round through its first point
  // to the crossing after it.
  std::vector<TVector3f> circle;
  for (int a = 185; a <= 535; a += 10)
    circle.push_back({10 + 5 * std::cos(float(a) * float(M_PI) / 180), 5 * std::sin(float(a) * float(M_PI) / 180), 0});
  TSysSpline* ring = AddCombineCurve(m, "ring", circle, true);
  const auto kept = Keep(*ring);
  ASSERT_EQ(kept->SplineCount, 1);
  const auto pts = CombineCurvePoints(*kept->FirstSpline);
  ASSERT_EQ(pts.size(), 20u);
  EXPECT_FALSE(kept->FirstSpline->GetClosed());
  EXPECT_NEAR(pts.front().X, 10, 1e-4);
  EXPECT_GT(pts.front().Y, 0);
  EXPECT_NEAR(pts.back().X, 10, 1e-4);
  EXPECT_LT(pts.back().Y, 0);
  ExpectCombinePoint(pts[10], circle[0].X, circle[0].Y, 0);
  for (size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_LT(pts[i].X, 10);
  const auto band = CutSplineOther(*ring, *First, Area.Max1, Area.Min1, Area.Frame);
  ASSERT_EQ(band->SplineCount, 1);
  EXPECT_EQ(CombineCurvePoints(*band->FirstSpline).size(), 20u);

  // Only the first point kept: the closing crossing goes before it.
  TSysSpline* firstIn = AddCombineCurve(m, "q", {{5, 0, 0}, {15, 0, 0}, {15, 5, 0}, {5, 5, 0}, {12, 3, 0}}, true);
  auto q = Keep(*firstIn);
  ASSERT_EQ(q->SplineCount, 2);
  auto qp = CombineCurvePoints(*q->FirstSpline);
  ASSERT_EQ(qp.size(), 3u);
  ExpectCombinePoint(qp[0], 10, 3 - 3 * 2 / 7.0f, 0);
  ExpectCombinePoint(qp[2], 10, 0, 0);
  // Only the last point kept: the closing crossing goes after it.
  TSysSpline* lastIn = AddCombineCurve(m, "r", {{12, 3, 0}, {5, 0, 0}, {15, 0, 0}, {15, 5, 0}, {5, 5, 0}}, true);
  q = Keep(*lastIn);
  ASSERT_EQ(q->SplineCount, 2);
  qp = CombineCurvePoints(*q->LastSpline);
  ASSERT_EQ(qp.size(), 3u);
  ExpectCombinePoint(qp[0], 10, 5, 0);
  ExpectCombinePoint(qp[2], 10, 3 + 2 * 2 / 7.0f, 0);
}

TEST_F(CurveCombineFixture, MatchingAndNearestPieces) {
  TSysModel m;
  TSysSpline* p = AddCombineCurve(m, "p", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
  TSysSplineList list;
  auto add = [&](std::vector<TVector3f> pts) {
    auto* s = new TSysSpline();
    for (const TVector3f& x : pts) s->AddPoint(x);
    list.Add(s);
    return s;
  };
  EXPECT_EQ(FindMatchingPiece(*p, list), nullptr);
  EXPECT_EQ(FindNearestPiece(*p, list), nullptr);
  TSysSpline* near = add({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
  // Farther points, but many of them: the score divides by their count.
  TSysSpline* many = add({{0, 1.5f, 0}, {0.5f, 1.5f, 0}, {1, 1.5f, 0}, {1.5f, 1.5f, 0}, {2, 1.5f, 0}, {2.5f, 1.5f, 0}});
  EXPECT_EQ(FindMatchingPiece(*p, list), many);
  add({});
  EXPECT_EQ(FindMatchingPiece(*p, list), many);
  // Ends: the piece whose end comes nearest to either end of p.
  TSysSpline* touching = add({{9, 0, 0}, {2.2f, 0, 0}});
  EXPECT_EQ(FindNearestPiece(*p, list), touching);
  list.Remove(touching);
  delete touching;
  EXPECT_EQ(FindNearestPiece(*p, list), near);
  // Nothing in reach.
  TSysSplineList far;
  auto* f = new TSysSpline();
  f->AddPoint({2e6f, 0, 0});
  far.Add(f);
  EXPECT_EQ(FindNearestPiece(*p, far), nullptr);
}

// Points along X at x = 0.5, 1.5, ... 29.5 (none on a boundary), at height
// Y and depth Z; reversed when asked.
std::vector<TVector3f> CombineRow(float Y, float Z, bool Reversed = false) {
  std::vector<TVector3f> pts;
  for (int i = 0; i < 30; ++i) pts.push_back({0.5f + float(i), Y, Z});
  if (Reversed) std::reverse(pts.begin(), pts.end());
  return pts;
}

std::vector<TSysSpline*> CurvesNamed(const TSysModel& m, const std::string& Name) {
  std::vector<TSysSpline*> found;
  for (TSysSpline* s : *m.Splines)
    if (s->Name == Name) found.push_back(s);
  return found;
}

TEST_F(CurveCombineFixture, CombineByName) {
  // The toe's curves run the other way (its pieces join at their last
  // points), or the body's (the others join before its first point).
  for (const int variant : {0, 1, 2}) {
    SCOPED_TRACE(variant);
    const bool reversed = variant == 1;
    TSysModel body, toe;
    AddCombineCurve(body, "crv", CombineRow(0, 1, variant == 2), false);
    AddCombineCurve(body, "bodyOnly", CombineRow(5, 0), false);
    AddCombineCurve(body, "", CombineRow(10, 0), false);
    AddCombineCurve(toe, " toeOnly", CombineRow(7, 0, reversed), false);
    AddCombineCurve(toe, "crv ", CombineRow(0, 3, reversed), false);
    AddCombineCurve(toe, "  ", CombineRow(10, 0, reversed), false);
    // A second curve of the name on the body side, so that its band part has
    // a toe piece to blend with but is matched case-sensitively only.
    AddCombineCurve(toe, "CRV", CombineRow(0, 9), false);
    CombineLastCurves(body, toe, Area);

    const auto crv = CurvesNamed(body, "crv");
    ASSERT_EQ(crv.size(), 1u);
    const auto pts = CombineCurvePoints(*crv[0]);
    ASSERT_EQ(pts.size(), 32u);
    const float direction = variant == 2 ? -1.0f : 1.0f;
    for (size_t i = 1; i < pts.size(); ++i) {
      EXPECT_GT(direction * (pts[i].X - pts[i - 1].X), 0);
      EXPECT_GE(VectorDistance3f(pts[i], pts[i - 1]), 0.1f);
    }
    for (const TVector3f& p : pts) {
      // The body's depth 1 below x = 10, the toe's 3 beyond 20, the cosine
      // blend between.
      const double w = p.X <= 10 ? 0 : p.X >= 20 ? 1 : 0.5 - std::cos(M_PI * (p.X - 10) / 10) / 2;
      EXPECT_NEAR(p.Z, 1 + 2 * w, 1e-4) << p.X;
    }
    // A curve of the body alone ends at the first boundary, one of the toe
    // alone starts at the second.
    const auto bodyOnly = CurvesNamed(body, "bodyOnly");
    ASSERT_EQ(bodyOnly.size(), 1u);
    EXPECT_EQ(bodyOnly[0]->PointCount, 11);
    EXPECT_NEAR(bodyOnly[0]->LastPoint->X, 10, 1e-4);
    const auto toeOnly = CurvesNamed(body, " toeOnly");
    ASSERT_EQ(toeOnly.size(), 1u);
    EXPECT_EQ(toeOnly[0]->PointCount, 11);
    for (TSysVertex* v : toeOnly[0]->Points()) EXPECT_GE(v->X, 20 - 1e-4);
    // Curves without a name are never joined.
    EXPECT_EQ(CurvesNamed(body, "").size(), 1u);
    EXPECT_EQ(CurvesNamed(body, "  ").size(), 1u);
    EXPECT_EQ(CurvesNamed(body, "CRV").size(), 1u);
  }
}

TEST_F(CurveCombineFixture, BandPointsSnapToTheBodySurface) {
  // A flat body surface at z = 0 under the curves: the blended band points
  // between a piece's ends move onto it; the ends stay.
  TSysModel body, toe;
  TSysVertex* a = body.AddVertex({-10, -10, 0});
  TSysVertex* b = body.AddVertex({40, -10, 0});
  TSysVertex* c = body.AddVertex({40, 10, 0});
  TSysVertex* d = body.AddVertex({-10, 10, 0});
  body.AddFacet(a, b, c);
  body.AddFacet(a, c, d);
  body.RecalcNormals(nullptr, true, true);
  AddCombineCurve(body, "crv", CombineRow(0, 1), false);
  AddCombineCurve(toe, "crv", CombineRow(0, 3), false);
  CombineLastCurves(body, toe, Area);
  const auto crv = CurvesNamed(body, "crv");
  ASSERT_EQ(crv.size(), 1u);
  for (TSysVertex* v : crv[0]->Points()) {
    if (v->X < 10 - 1e-4)
      EXPECT_FLOAT_EQ(v->Z, 1);
    else if (v->X > 20 + 1e-4)
      EXPECT_FLOAT_EQ(v->Z, 3);
    else if (std::fabs(v->X - 10) < 1e-4)
      EXPECT_NEAR(v->Z, 1, 1e-4);
    else if (std::fabs(v->X - 20) < 1e-4)
      EXPECT_NEAR(v->Z, 3, 1e-4);
    else
      EXPECT_NEAR(v->Z, 0, 1e-5) << v->X;
  }
}

}  // namespace
