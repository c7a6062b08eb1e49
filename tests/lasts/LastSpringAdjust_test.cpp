/*
 * Checks how a last's side view is bent to a heel standard and a toe spring. A synthetic standard
 * profile and the last fixture go into the line builder, which fills matching polylines: Source
 * from the last, Standard from the standard, and Target, whose toe end carries the toe spring.
 * Source and Target then yield the line pairs that displace a model's vertices, so the lines have
 * to be generated before anything is morphed. The error cases check the message and the state left
 * behind, and one test compares the displacements with numpy.
 */
#include "lasts/LastSpringAdjustUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "meshops/niMorphUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tests/lasts/LastFixtures.h"

namespace {

// A heel standard's profile in the last's side view: along the seat from
// the front back to a sharp heel corner at the given height, then up the
// back; the points run top first when Reversed.
std::unique_ptr<TSysSpline> SpringStandardProfile(float height, bool reversed = false) {
  // With height 2.4 this gives ten seat points from x = -12 to -25.5, the corner at (-27, 2.4),
  // and seven back points from y = 3.9 to 12.9. The back leans slightly, so the turn at the corner
  // is about 69 degrees, still far sharper than the 18 or so at the next point.
  std::vector<TVector3f> points;
  for (float x = -12; x > -26.5f; x -= 1.5f) points.push_back({x, height, 0});
  points.push_back({-27, height, 0});
  for (float y = height + 1.5f; y < height + 12; y += 1.5f) points.push_back({-27.5f - 0.05f * (y - height), y, 0});
  auto s = std::make_unique<TSysSpline>();
  if (reversed) std::reverse(points.begin(), points.end());
  for (const TVector3f& p : points) s->AddPoint(p);
  return s;
}

// Entry i stands for primitive i: one that is not a polyline stays in the list as null, so indexes
// keep their meaning. The pointers are borrowed from the sketch, which is why the tests fetch them
// again after each build.
std::vector<T2DPrimitivePolyLine*> SpringLines(const TSysSketch& sketch) {
  std::vector<T2DPrimitivePolyLine*> lines;
  for (T2DPrimitive* p : *sketch.SketchPrimitives) lines.push_back(dynamic_cast<T2DPrimitivePolyLine*>(p));
  return lines;
}

// An empty result means the build went through. Only Exception is turned into text; anything else
// thrown reaches gtest and fails the test.
std::string SpringBuildError(TSysModel& last, const TSysSpline& standard, TLastSpringLines& lines) {
  try {
    lines.BuildHeelLines(last, standard);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// The fixture last moved so that it lies centred along X in the side view's
// area, as a last does in this edition (heel end at x = -27).
void SpringCentredLast(TSysModel& m) {
  // As made, the fixture reaches x = 54. Taking off half its length, 27, puts the heel end at x =
  // -27, right where SpringStandardProfile has its corner.
  lastfix::MakeLast(m);
  for (TSysVertex* v : m.Vertices) v->X -= lastfix::kLastLength / 2;
  // Curve points need their own pass; otherwise heelCrv and inFeathCrv would stay 27 away from the
  // shifted skin.
  for (TSysSpline* s : *m.Splines)
    for (TSysVertex* v : s->Points()) v->X -= lastfix::kLastLength / 2;
}

// gtest constructs a new fixture object for each test, so lines filled or cleared by one test
// never reach the next.
class LastSpringAdjust : public ::testing::Test {
 protected:
  void SetUp() override { SpringCentredLast(last); }
  TSysModel last;
  TLastSpringLines lines;
};

}  // namespace

// The millimetres in a caption and in the file name differ for the same index: 7 is captioned 10mm
// but names the 12mm file, while the 10mm file belongs to index 8. Neither number can stand in for
// the index.
TEST(LastSpringAdjustTable, CaptionsAndFileNames) {
  EXPECT_EQ(LastHeelStandardCaption(7), std::string(kLastHeelStandardCode) + " Heel 10mm");
  // One-digit heights are padded to two places, hence the double space.
  EXPECT_EQ(LastHeelStandardCaption(8), std::string(kLastHeelStandardCode) + " Heel  7mm");
  EXPECT_EQ(LastHeelStandardCaption(0), std::string(kLastHeelStandardCode) + " Heel 31mm");
  EXPECT_EQ(std::string(kLastHeelStandardCode).size(), 7u);
  EXPECT_EQ(LastHeelStandardFileName("", 7), "heelstandard_qs37std_12mm.wrl");
  // A missing separator is added, here a backslash; the next case shows that a trailing slash is
  // not doubled.
  EXPECT_EQ(LastHeelStandardFileName("c:\\std", 0), "c:\\std\\heelstandard_qs37std_26mm.wrl");
  EXPECT_EQ(LastHeelStandardFileName("/data/std/", 8), "/data/std/heelstandard_qs37std_10mm.wrl");
  EXPECT_EQ(LastToeSpringCaption(0), "15 mm");
  EXPECT_EQ(LastToeSpringCaption(10), "5 mm");
  EXPECT_EQ(LastToeSpringCaption(kLastToeSpringCount - 1), "3 mm");
}

TEST(LastSpringAdjustTable, StandardHeelPointIsTheSharpestBend) {
  std::unique_ptr<TSysSpline> s = SpringStandardProfile(2.4f);
  TSysVertex* heel = FindStandardHeelPoint(*s);
  ASSERT_NE(heel, nullptr);
  EXPECT_FLOAT_EQ(heel->X, -27);
  // Three points, the last two coincident: the result is null, so callers must check it before
  // use.
  TSysSpline three;
  for (float x : {0.0f, 1.0f, 1.0f}) three.AddPoint({x, x > 0.5f ? 1.0f : 0.0f, 0});
  EXPECT_EQ(FindStandardHeelPoint(three), nullptr);
}

TEST_F(LastSpringAdjust, HeelLinesPairTheStandardWithTheLast) {
  // The same lines object is rebuilt in the second pass, so the counts of two below also show that
  // a build replaces the old polylines instead of adding to them.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "standard top first" : "standard bottom first");
    std::unique_ptr<TSysSpline> standard = SpringStandardProfile(2.4f, reversed);
    lines.GenerateFromStandard(last, *standard, 5);
    const auto source = SpringLines(*lines.Source);
    const auto target = SpringLines(*lines.Standard);
    ASSERT_EQ(source.size(), 2u);
    ASSERT_EQ(target.size(), 2u);
    // Source and target are matched by position, so a difference in point count would break the
    // pairing.
    EXPECT_EQ(source[0]->PointCount(), target[0]->PointCount());
    EXPECT_GT(source[0]->PointCount(), 3);
    // The tops pair: the standard's back top and the last's heelCrv top.
    const TVector3f standardTop = target[0]->GetPoint(0);
    EXPECT_NEAR(standardTop.Y, 2.4f + 10.5f, 1e-4);
    const TSysSpline* back = last.Splines->FindByName("heelCrv");
    // The test does not rely on which way heelCrv runs, so it takes the higher of its two ends.
    const float top = std::max(back->FirstPoint->Y, back->LastPoint->Y);
    EXPECT_NEAR(source[0]->GetPoint(0).Y, top, 1e-4);
    // The standard's heel point pairs with the start of the last's bottom.
    EXPECT_NEAR(target[0]->GetPoint(1).X, -27, 1e-3);
    EXPECT_NEAR(target[0]->GetPoint(1).Y, 2.4f, 1e-3);
    // The anchor lines are identical and end at the toe end of inFeathCrv.
    ASSERT_EQ(source[1]->PointCount(), 3);
    // Exact equality matters: a pair with the same source and destination displaces nothing, and
    // that holds the forepart in place.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(source[1]->GetPoint(i).X, target[1]->GetPoint(i).X);
      EXPECT_EQ(source[1]->GetPoint(i).Y, target[1]->GetPoint(i).Y);
    }
    EXPECT_NEAR(source[1]->GetPoint(2).X, last.Splines->FindByName("inFeathCrv")->LastPoint->X, 1e-3);
    EXPECT_TRUE(lines.JointFound());
    EXPECT_GT(lines.JointTop.Y, lines.JointBottom.Y);
    // The target's toe end took the toe spring.
    EXPECT_FLOAT_EQ(SpringLines(*lines.Target)[1]->GetPoint(2).Y, 1.0f);
    EXPECT_EQ(SpringLines(*lines.Profile).size(), 1u);
    EXPECT_EQ(SpringLines(*lines.MorphedProfile).size(), 1u);
  }
}

TEST_F(LastSpringAdjust, ToeSpringMovesOnlyTheAnchorsToeEnd) {
  std::unique_ptr<TSysSpline> standard = SpringStandardProfile(2.4f);
  lines.GenerateFromStandard(last, *standard, 5);
  // Held by value, so the call below cannot change it.
  const TVector3f before = SpringLines(*lines.Target)[1]->GetPoint(2);
  lines.ApplyToeSpring(LastToeSpringValue(0));
  const TVector3f after = SpringLines(*lines.Target)[1]->GetPoint(2);
  // 15 / 5 = 3. The height is set, not added to the 1 left by the build, which would give 4.
  EXPECT_FLOAT_EQ(after.Y, 3.0f);
  EXPECT_FLOAT_EQ(after.X, before.X);
  // One target polyline: nothing to move.
  TLastSpringLines single;
  // The anchor is the second polyline. With only one present, the call has to return without
  // touching it.
  NewLastSpringPolyLine(*single.Target, 0);
  single.ApplyToeSpring(15);
  EXPECT_EQ(SpringLines(*single.Target)[0]->PointCount(), 0);
}

TEST_F(LastSpringAdjust, BuildErrorsLeaveTheLinesCleared) {
  std::unique_ptr<TSysSpline> standard = SpringStandardProfile(2.4f);
  // Fills the sketches first, so the zero counts below prove that a failed build clears earlier
  // results.
  lines.GenerateFromStandard(last, *standard, 5);
  TSysSpline three;
  for (float x : {0.0f, 1.0f, 2.0f}) three.AddPoint({x, x * x, 0});
  EXPECT_EQ(SpringBuildError(last, three, lines), "Unable to detect standard heel point");
  EXPECT_EQ(lines.Source->SketchPrimitives->Count, 0);
  EXPECT_EQ(lines.Standard->SketchPrimitives->Count, 0);

  // Each of these models lacks a single curve, which ties the message to that curve.
  TSysModel noBack;
  SpringCentredLast(noBack);
  lastfix::DropCurve(noBack, "heelCrv");
  EXPECT_EQ(SpringBuildError(noBack, *standard, lines), "Unable to find back curve");
  TSysModel noFeather;
  SpringCentredLast(noFeather);
  lastfix::DropCurve(noFeather, "inFeathCrv");
  EXPECT_EQ(SpringBuildError(noFeather, *standard, lines), "Unable to detect last heel point");
  EXPECT_EQ(lines.Source->SketchPrimitives->Count, 0);
}

TEST_F(LastSpringAdjust, UnequalSketchesGiveNoPairsAndLeaveTheLast) {
  std::unique_ptr<TSysSpline> standard = SpringStandardProfile(2.4f);
  lines.GenerateFromStandard(last, *standard, 15);
  // Target now has three polylines against Source's two. The whole pairing is refused, rather than
  // the first two being matched.
  NewLastSpringPolyLine(*lines.Target, 0)->UpdateCompleteness(true);
  EXPECT_EQ(lines.NewMorph(*lines.Source, *lines.Target)->Count, 0);
  TSysModel copy;
  copy.Assign(last);
  lines.MorphModel(copy);
  // Both lists are walked in step, relying on Assign keeping the vertex order. The comparison is
  // exact because without pairs no arithmetic may touch a point.
  TSysVertex* a = last.Vertices.First;
  for (TSysVertex* b : copy.Vertices) {
    ASSERT_EQ(a->Position().X, b->Position().X);
    ASSERT_EQ(a->Position().Y, b->Position().Y);
    a = a->Next;
  }
}

TEST_F(LastSpringAdjust, MorphRaisesTheHeelTowardsTheStandard) {
  // A standard whose heel corner stands above the last's seat lifts the
  // heel end and keeps the forepart.
  std::unique_ptr<TSysSpline> standard = SpringStandardProfile(10.0f);
  lines.GenerateFromStandard(last, *standard, 5);
  const TSysSpline* feather = last.Splines->FindByName("inFeathCrv");
  const TVector3f heel = feather->FirstPoint->Position();
  TSysModel copy;
  // The lines were built from the original but are applied to a copy, so the original still
  // supplies the starting height.
  copy.Assign(last);
  lines.MorphModel(copy);
  const TSysSpline* moved = copy.Splines->FindByName("inFeathCrv");
  EXPECT_GT(moved->FirstPoint->Y - heel.Y, 1.0f);
  lines.UpdateGrid(true);
  // Switching the grid on gives 22 primitives; switching it off empties the sketch.
  EXPECT_EQ(lines.Grid->SketchPrimitives->Count, 7 + 15);
  lines.UpdateGrid(false);
  EXPECT_EQ(lines.Grid->SketchPrimitives->Count, 0);
}

TEST(LastSpringAdjustArea, ALastOutsideTheSideViewIsAnError) {
  // The fixture as made reaches x = 54: its toe end would be dropped from
  // the anchor line, and the toe spring would move the joint instead.
  TSysModel last;
  lastfix::MakeLast(last);
  TLastSpringLines lines;
  std::unique_ptr<TSysSpline> standard = SpringStandardProfile(2.4f);
  EXPECT_EQ(SpringBuildError(last, *standard, lines), kLastSpringOutsideArea);
  EXPECT_EQ(lines.Source->SketchPrimitives->Count, 0);
}

TEST_F(LastSpringAdjust, DisplacementIsTheLinePairFormulaOfNumpy) {
  std::unique_ptr<TSysSpline> standard = SpringStandardProfile(4.0f);
  lines.GenerateFromStandard(last, *standard, 15);
  std::unique_ptr<TniMorph_LinePairs> morph = lines.NewMorph(*lines.Source, *lines.Target);
  ASSERT_GT(morph->Count, 4);
  // The order here must match the script's reads: A, B, P and the pair count, eight numbers per
  // pair, then the point count and two numbers per point.
  std::vector<double> input{lines.A, lines.B, lines.P, double(morph->Count)};
  for (TniMorphLinePair* q = morph->FirstPair; q; q = q->Next)
    for (const TVector3f& v : {q->SourceStart, q->SourceEnd, q->DestinationStart, q->DestinationEnd})
      input.insert(input.end(), {v.X, v.Y});
  std::vector<TVector3f> before;
  // Integer division can leave more than 20 candidates: 1050 vertices give a step of 52 and 21
  // hits, so the size test below drops the last. Fewer than 20 vertices would make the step zero
  // and the modulo invalid.
  const int32_t step = last.Vertices.Count / 20;
  int32_t i = 0;
  for (TSysVertex* v : last.Vertices)
    if (i++ % step == 0 && before.size() < 20) before.push_back(v->Position());
  input.push_back(double(before.size()));
  for (const TVector3f& p : before) input.insert(input.end(), {p.X, p.Y});
  TTempDir dir;
  // Each pair carries a point along its line in proportion but keeps the sideways distance. With a
  // source length of 2 and a destination length of 4, a point 1 along and 0.5 across lands 2 along
  // and still 0.5 across. The weighted mean of these moves is the displacement; past a line's end,
  // the distance is measured to the end point.
  const std::vector<double> expected =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
a, b, p = num(), num(), num()
n = int(num())
pairs = np.array([num() for _ in range(8 * n)]).reshape(n, 4, 2)
k = int(num())
q = np.array([num() for _ in range(2 * k)]).reshape(k, 2)
perp = lambda v: np.stack([-v[..., 1], v[..., 0]], axis=-1)
s0, s1, d0, d1 = pairs[:, 0], pairs[:, 1], pairs[:, 2], pairs[:, 3]
ds, dd = s1 - s0, d1 - d0
ls = np.linalg.norm(ds, axis=1)
ld = np.linalg.norm(dd, axis=1)
us, ud = ds / ls[:, None], dd / ld[:, None]
for x in q:
    r = x - s0
    along = np.sum(r * us, axis=1)
    across = np.sum(r * perp(us), axis=1)
    moved = d0 + (along * ld / ls)[:, None] * ud + across[:, None] * perp(ud)
    t = np.clip(along / ls, 0, 1)
    dist = np.linalg.norm(x - (s0 + t[:, None] * ds), axis=1)
    w = (ls ** p / (a + dist)) ** b
    d = np.sum(w[:, None] * (moved - x), axis=0) / np.sum(w)
    print(d[0], d[1])
)",
                                    input);
  ASSERT_EQ(expected.size(), 2 * before.size());
  for (size_t j = 0; j < before.size(); ++j) {
    // Apply changes its argument in place, so it works on a copy and before[j] remains the
    // reference.
    TVector3f p = before[j];
    morph->Apply(p);
    EXPECT_NEAR(p.X - before[j].X, expected[2 * j], 1e-4) << "vertex " << j;
    EXPECT_NEAR(p.Y - before[j].Y, expected[2 * j + 1], 1e-4) << "vertex " << j;
    EXPECT_EQ(p.Z, before[j].Z);
  }
}

TEST(LastSpringAdjustJoint, APlaneThatCutsNothingTwiceIsAnError) {
  // Points without facets: neither the plane through the lowest point nor
  // the one 2 further back leaves a section.
  TSysModel cloud;
  // The lowest point is the one at x = 10, so the planes tried lie at x = 10 and x = 8.
  for (float x : {-10.0f, 0.0f, 10.0f}) cloud.AddVertex({x, x > 0 ? 0.0f : 3.0f, 0});
  TLastSpringLines lines;
  try {
    lines.FindLastJoint(cloud);
    // Records the failure without throwing, so the handler below is not entered by it.
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to find last joint");
  }
  EXPECT_FALSE(lines.JointFound());
}
