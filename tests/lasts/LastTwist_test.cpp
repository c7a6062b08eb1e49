// The twist of a last's side view: the offset curves generated over the
// last and beyond, the outline contours of a box, the t rule (upper outline
// by the top offset, lower by the bottom one, t = 0 where the outline has
// no height), the heel point of a standard's curve and its samples, and a
// dragged point kept between its neighbours.
#include <gtest/gtest.h>

#include <cmath>

#include "lasts/LastTwistUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/LastBoxFixture.h"

namespace {

void TwistSetAll(TSpline2D& c, float y) {
  for (int32_t i = 0; i < c.Count(); ++i) c.Point(i)->Y = y;
  c.Solve();
}

TEST(LastTwist, GenerateGivesElevenZeroPointsFromAThirdBeforeToAThirdBeyondTheLast) {
  TLastTwistCurves c;
  c.TopOffsetCurve.Add(3, 3);
  GenerateTwistOffsets(c, -20, 40);
  for (TSpline2D* s : {&c.TopOffsetCurve, &c.BottomOffsetCurve, &c.CommonOffsetCurve}) {
    ASSERT_EQ(s->Count(), 11);
    EXPECT_FLOAT_EQ(s->FirstKey(), -40);
    EXPECT_FLOAT_EQ(s->LastKey(), 60);
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(s->Point(i)->Y, 0.0f);
    EXPECT_EQ(s->Evaluate(10), 0.0f);
  }
}

TEST(LastTwist, ABoxBentByATopOffsetOfOneMovesItsTopByOneAndItsBottomNotAtAll) {
  TSysModel box;
  lastfix::MakeLastBox(box);
  TLastTwistCurves c;
  float x0, x1, y0, y1, z0, z1;
  box.GetBounds(x0, x1, y0, y1, z0, z1);
  GenerateTwistOffsets(c, x0, x1);
  BuildTwistContours(box, c);
  ASSERT_GE(c.TopContour.Count(), 75 + 6 - 2);
  EXPECT_NEAR(c.TopContour.Evaluate(3.3f), 8, 1e-3);
  EXPECT_NEAR(c.BottomContour.Evaluate(3.3f), 0, 1e-3);
  EXPECT_NEAR(c.BottomContour.Evaluate(x0 - 2), 0, 1e-3) << "extended by the first bottom value";
  TwistSetAll(c.TopOffsetCurve, 1);

  TSysModel before;
  before.Assign(box);
  TwistModel(box, c);
  std::vector<const TSysVertex*> in;
  for (const TSysVertex* v : before.Vertices) in.push_back(v);
  size_t i = 0;
  int top = 0, bottom = 0;
  for (const TSysVertex* v : box.Vertices) {
    const TSysVertex* w = in[i++];
    ASSERT_EQ(v->X, w->X);
    ASSERT_EQ(v->Z, w->Z);
    // The sections through the flat ends meet them edge on.
    if (std::fabs(w->X) > 17) continue;
    EXPECT_NEAR(v->Y - w->Y, w->Y / 8, 1e-3) << "t rule at " << w->X << ", " << w->Y;
    top += w->Y == 8 ? 1 : 0;
    bottom += w->Y == 0 ? 1 : 0;
  }
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);
  const TSysSpline* feather = box.Splines->FindByName("feathCrv");
  const TSysVertex* middle = nullptr;
  for (const TSysVertex* p : feather->Points())
    if (p->X == 0) middle = p;
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR(middle->Y, 0.05f + 0.05f / 8, 1e-3) << "curves are bent too";

  // Without a bottom offset point nothing moves; where the outline has no
  // height t is 0.
  TLastTwistCurves none;
  TSysModel same;
  same.Assign(before);
  TwistModel(same, none);
  EXPECT_EQ(same.Vertices.First->Y, before.Vertices.First->Y);
  TLastTwistCurves flat;
  GenerateTwistOffsets(flat, 0, 10);
  TwistSetAll(flat.TopOffsetCurve, 5);
  TwistSetAll(flat.BottomOffsetCurve, 2);
  TwistSetAll(flat.CommonOffsetCurve, 0.5f);
  EXPECT_FLOAT_EQ(TwistedY(flat, 3, 7), 7 + 2 + 0.5f) << "no contours: h = 0";
}

TEST(LastTwist, TheHeelPointIsTheSharpestTurnAndEveryTenthPointBackIsSampled) {
  TSysSpline s;
  for (int i = 0; i <= 30; ++i) s.AddPoint({float(i), 0, 0});
  for (int i = 1; i <= 20; ++i) s.AddPoint({30, float(i), 0});
  EXPECT_EQ(SharpestTurnIndex(s), 30);
  TLastTwistCurves c;
  SampleTwistHeelStandard(c, s, 30);
  ASSERT_EQ(c.BottomOffsetCurve.Count(), 3) << "the 10th, 20th and 30th point from the heel";
  EXPECT_FLOAT_EQ(c.BottomOffsetCurve.Point(0)->X, 1);
  EXPECT_FLOAT_EQ(c.BottomOffsetCurve.Point(2)->X, 21);

  TSysSpline three;
  for (int i = 0; i < 3; ++i) three.AddPoint({float(i), float(i * i), 0});
  EXPECT_EQ(SharpestTurnIndex(three), -1);
  TSysSpline zigzag;
  for (int i = 0; i < 6; ++i) zigzag.AddPoint({float(i), float(i % 2), 0});
  EXPECT_EQ(SharpestTurnIndex(zigzag), 1) << "the first of equal turns";

  TSysSpline longCurve;
  for (int i = 0; i < 1200; ++i) longCurve.AddPoint({float(i) * 0.01f, 0, 0});
  SampleTwistHeelStandard(c, longCurve, 1150);
  EXPECT_EQ(c.BottomOffsetCurve.Count(), TSpline2D::kMaxPoints);
}

TEST(LastTwist, ADraggedPointStaysStrictlyBetweenItsNeighbours) {
  TLastTwistCurves c;
  GenerateTwistOffsets(c, 0, 60);  // points every 10 from -20 to 80
  const TSpline2D& s = c.TopOffsetCurve;
  struct TCase {
    int32_t index;
    float x;
  } cases[] = {{3, 20}, {3, 0}, {3, 100}, {3, -100}, {0, -15}, {0, 90}, {10, -50}, {10, 1000}};
  for (const TCase& k : cases) {
    const float x = ClampTwistDragX(s, k.index, k.x);
    if (const TSpline2DControlPoint* p = s.Point(k.index - 1)) {
      EXPECT_GT(x, p->X) << k.index << " " << k.x;
    }
    if (const TSpline2DControlPoint* n = s.Point(k.index + 1)) {
      EXPECT_LT(x, n->X) << k.index << " " << k.x;
    }
  }
  EXPECT_FLOAT_EQ(ClampTwistDragX(s, 3, 12.5f), 12.5f) << "a free move is kept";
  EXPECT_FLOAT_EQ(ClampTwistDragX(s, 10, 1000), 1000) << "the last point has no right neighbour";
}

}  // namespace
