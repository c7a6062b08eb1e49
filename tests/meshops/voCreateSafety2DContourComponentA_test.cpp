// The safety contour: every point of the first polyline moves radially by
// one amount so that the nearest ends at MinRadius (radii checked with
// numpy), a point at the origin stays, the selected polyline is taken with
// Selection, and the failures.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "meshops/voCreateSafety2DContourComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

T2DPrimitivePolyLine* AddPolyLine(TSysModel& m, const std::vector<TVector3f>& points) {
  if (!m.Sketches) m.Sketches = std::make_unique<TSysSketchList>();
  if (m.Sketches->SketchCount == 0) m.Sketches->Add(new TSysSketch);
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector3f& p : points) line->AddPoint(p);
  return static_cast<T2DPrimitivePolyLine*>(m.Sketches->LastSketch->SketchPrimitives->Add(std::move(line)));
}

const T2DPrimitivePolyLine& Result(const TSysModel& m) {
  return *static_cast<const T2DPrimitivePolyLine*>(m.Sketches->LastSketch->SketchPrimitives->First);
}

TEST(SafetyContour, EveryPointMovesRadiallyByOneAmountAndTheNearestEndsAtMinRadius) {
  // The first point is the nearest, so that it is no "new maximum" case that
  // decides the smallest radius.
  const std::vector<TVector3f> points = {{3, 4, 0}, {0, 9, 0}, {-7, 0, 0}, {6, 6, 0}, {-4, -4, 0}};
  TSysModel in, out;
  AddPolyLine(in, points);
  TvoCreateSafety2DContourComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const T2DPrimitivePolyLine& moved = Result(out);
  ASSERT_EQ(moved.PointCount(), 5);
  EXPECT_EQ(out.Sketches->SketchCount, 1);
  std::vector<double> input;
  for (int i = 0; i < 5; ++i) {
    const TVector3f a = points[size_t(i)], b = moved.GetPoint(i);
    input.insert(input.end(), {a.X, a.Y, a.Z, b.X, b.Y, b.Z});
  }
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(-1, 2, 3)
ra = np.linalg.norm(p[:, 0], axis=1); rb = np.linalg.norm(p[:, 1], axis=1)
moving = ra > 1e-5
push = rb[moving] - ra[moving]
dirs = np.abs(np.cross(p[moving, 0], p[moving, 1])).max()
print(push.min(), push.max(), rb[moving].min(), dirs)
)";
  const std::vector<double> r = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[0], 3, 1e-4);  // 8 - 5
  EXPECT_NEAR(r[1], 3, 1e-4);
  EXPECT_NEAR(r[2], 8, 1e-4);
  EXPECT_NEAR(r[3], 0, 1e-3);  // along its own ray

  // Already at MinRadius: unchanged.
  TSysModel again;
  c.IModel = &out;
  c.OModel = &again;
  ASSERT_EQ(c.Execute(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(Result(again).GetPoint(i).X, moved.GetPoint(i).X, 1e-4);
}

TEST(SafetyContour, OnePointSelectionInPlaceAndFailures) {
  TvoCreateSafety2DContourComponentA c;
  c.SetMinRadius(-1);
  EXPECT_EQ(c.GetMinRadius(), 8);
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");

  // One point: its own radius is the smallest.
  TSysModel m;
  AddPolyLine(m, {{0, 2, 0}});
  c.OModel = &m;  // in place: the output's own sketch is the source
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_NEAR(Result(m).GetPoint(0).Y, 8, 1e-5);
  EXPECT_EQ(m.Sketches->SketchCount, 1);
  // A point at the origin stays there, and the others move by MinRadius.
  TSysModel withOrigin;
  AddPolyLine(withOrigin, {{0, 0, 0}, {3, 4, 0}});
  c.OModel = &withOrigin;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(Result(withOrigin).GetPoint(0).X, 0);
  EXPECT_NEAR(Result(withOrigin).GetPoint(1).X, 3.0f * 13 / 5, 1e-5);

  // With Selection the first marked polyline counts.
  TSysModel in, out;
  AddPolyLine(in, {{1, 0, 0}});
  AddPolyLine(in, {{0, 3, 0}})->Highlighted = true;
  c.IModel = &in;
  c.OModel = &out;
  c.Selection = true;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_NEAR(Result(out).GetPoint(0).Y, 8, 1e-5);
  in.Sketches->LastSketch->SketchPrimitives->Last->Highlighted = false;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "no 2D polylines found");

  TSysModel bare;
  c.IModel = &bare;
  c.Selection = false;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "no 2D polylines found");
  EXPECT_TRUE(!out.Sketches || out.Sketches->SketchCount == 0);
}

}  // namespace
