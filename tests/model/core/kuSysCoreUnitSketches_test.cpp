// Sketches and the box mapping without a window: defaults, setters and the
// plane matrix, the list's ownership and mouse order, canvas painting of the
// primitives and the grid, and the box's pixel mapping and circle culling.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/RecordingPaintTarget.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/core/wyBoxUnit.h"

namespace {

// The default plane has its first axis along world Z: its matrix takes (1, 0, 0) to (0, 0, 1).
// Later checks reuse this one sketch, so the order of the setter calls matters.
TEST(Sketch, DefaultsSettersAndPlane) {
  TSysSketch s;
  EXPECT_FLOAT_EQ(s.GetWidth(), 50);
  EXPECT_FLOAT_EQ(s.GetHeight(), 50);
  EXPECT_FLOAT_EQ(s.GetGridSpacing(), 0.5f);
  EXPECT_EQ(s.BorderWidth, 1);
  EXPECT_EQ(s.BorderColor, 0);
  EXPECT_EQ(s.GridColor, 0x808080);
  TMatrix4x4f m;
  s.GetPlaneMatrix(m);
  const TVector3f p = PointTransform4x4f({1, 0, 0}, m);
  EXPECT_FLOAT_EQ(p.X, 0);
  EXPECT_FLOAT_EQ(p.Y, 0);
  EXPECT_FLOAT_EQ(p.Z, 1);

  // Zero and negative sizes are ignored rather than clamped, so the defaults 50, 50 and 0.5 are
  // still there afterwards.
  s.SetWidth(0);
  s.SetHeight(-2);
  s.SetGridSpacing(-1);
  EXPECT_FLOAT_EQ(s.GetWidth(), 50);
  EXPECT_FLOAT_EQ(s.GetHeight(), 50);
  EXPECT_FLOAT_EQ(s.GetGridSpacing(), 0.5f);
  s.SetWidth(20);
  // The primitive list keeps its own area width, which has to follow the sketch's.
  EXPECT_FLOAT_EQ(s.SketchPrimitives->GetAreaWidth(), 20);

  // A plane matrix set and read back, and a move of the placed sketch.
  TMatrix4x4f placed = IdentityMatrix4x4f;
  // Column 3 holds the translation. The rest stays identity, which stands for a plane with AxisU
  // along Z and AxisV along Y, not for the XY plane.
  placed[0][3] = 3;
  s.SetPlaneMatrix(placed);
  EXPECT_FLOAT_EQ(s.PlaneOrigin.X, 3);
  EXPECT_FLOAT_EQ(s.AxisU.Z, 1);
  EXPECT_FLOAT_EQ(s.AxisV.Y, 1);
  TMatrix4x4f turn = IdentityMatrix4x4f;  // a quarter turn about X
  turn[1][1] = 0;
  turn[1][2] = -1;
  turn[2][1] = 1;
  turn[2][2] = 0;
  // The turn maps (x, y, z) to (x, -z, y): AxisU (0, 0, 1) becomes (0, -1, 0) and AxisV (0, 1, 0)
  // becomes (0, 0, 1). The origin (3, 0, 0) lies on the turning axis and stays.
  s.Transform(turn);
  EXPECT_NEAR(s.AxisU.Y, -1, 1e-6);
  EXPECT_NEAR(s.AxisV.Z, 1, 1e-6);
  EXPECT_FLOAT_EQ(s.PlaneOrigin.X, 3);
}

TEST(SketchList, OwnershipAndMouseOrder) {
  TSysSketchList list, other;
  auto* a = new TSysSketch();
  auto* b = new TSysSketch();
  auto* foreign = new TSysSketch();
  list.Add(a);
  list.Add(b);
  other.Add(foreign);
  // A sketch held by another list must be left alone, or the other list would keep a pointer to a
  // sketch that is gone.
  list.Delete(foreign);
  EXPECT_EQ(list.SketchCount, 2);
  EXPECT_EQ(other.FirstSketch, foreign);

  // Both sketches hold a finished polyline through (1, 1) and both grab
  // that point; a move goes to the last visible sketch only.
  for (TSysSketch* s : {a, b}) {
    // With the axes on world X and Y, a ray straight down from (1, 1, 10) meets the plane at
    // sketch point (1, 1), so mouse and sketch coordinates agree.
    s->AxisU = {1, 0, 0};
    s->AxisV = {0, 1, 0};
    auto line = std::make_unique<T2DPrimitivePolyLine>();
    line->AddPoint2D({1, 1});
    line->AddPoint2D({3, 1});
    line->UpdateCompleteness(/*Allow=*/true);
    s->SketchPrimitives->Add(std::move(line));
    // The press goes to each sketch directly, not through the list, so both hold a grab before the
    // list has to choose between them.
    EXPECT_TRUE(s->MouseDown(mbLeft, TShiftState{ssLeft}, {1, 1, 10}, {0, 0, -1}));
  }
  EXPECT_TRUE(list.MouseMove(TShiftState{ssLeft}, {2, 2, 10}, {0, 0, -1}));
  const auto* lb = static_cast<const T2DPrimitivePolyLine*>(b->SketchPrimitives->First);
  const auto* la = static_cast<const T2DPrimitivePolyLine*>(a->SketchPrimitives->First);
  EXPECT_FLOAT_EQ(lb->GetPoint2D(0).X, 2);
  EXPECT_FLOAT_EQ(la->GetPoint2D(0).X, 1) << "the first sketch is not reached once the last took it";
  EXPECT_TRUE(list.MouseUp(mbLeft, TShiftState{ssLeft}, {2, 2, 10}, {0, 0, -1}));
  EXPECT_EQ(la->SelectedPoint, 0) << "still grabbed: the release went to the last sketch";
  // Hidden before the copy is made, so that the copy shows whether the flag is carried over.
  b->SketchVisible = false;
  TSysSketchList copy;
  copy.Assign(list);
  ASSERT_EQ(copy.SketchCount, 2);
  EXPECT_FALSE(copy.LastSketch->SketchVisible);
  EXPECT_EQ(copy.LastSketch->SketchPrimitives->Count, 1);
  // Deleting the head must move FirstSketch on and clear the back link of b. Neither a nor la may
  // be used from here on.
  list.Delete(a);
  EXPECT_EQ(list.FirstSketch, b);
  EXPECT_EQ(b->PrevSketch, nullptr);
}

TEST(Sketch, PaintToCanvas) {
  TSysSketch s;
  s.AxisU = {1, 0, 0};
  s.AxisV = {0, 1, 0};
  TRecordingPaintTarget canvas(200, 200);
  // Without primitives there is nothing to paint, and the result says so.
  EXPECT_FALSE(s.PaintToCanvas(canvas, {0, 0, 0}, 1));
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  line->AddPoint2D({1, 2});
  line->AddPoint2D({3, 2});
  line->AddPoint2D({3, 4});
  line->SetClosed(/*Value=*/true);
  line->SetDrawLineWidth(1);
  line->Colour = 0x0000FF;
  s.SketchPrimitives->Add(std::move(line));
  // The second argument is the world point at the canvas corner and the third the pixels per unit,
  // so (3, 4) lands at about (20, 0).
  EXPECT_TRUE(s.PaintToCanvas(canvas, {1, 4, 0}, 10));
  ASSERT_FALSE(canvas.Calls.empty());
  const TPaintCall& c = canvas.Calls[0];
  EXPECT_EQ(c.Kind, "polyline");
  EXPECT_EQ(c.Pen, 0x0000FF);
  ASSERT_GE(c.Points.size(), 2u);
  // x 10 (1 - 1), y -10 (2 - 4), up to the band's half width.
  EXPECT_NEAR(c.Points.front().X, 0, 2);
  EXPECT_NEAR(c.Points.front().Y, 20, 2);
  // Only three points were added, so the painter itself has to repeat the first one.
  EXPECT_EQ(c.Points.front(), c.Points.back()) << "a closed contour comes back to its start";
}

TEST(Sketch, PaintGridToCanvas) {
  TSysSketch s;
  s.AxisU = {1, 0, 0};
  s.AxisV = {0, 1, 0};
  s.SetWidth(10);
  s.SetHeight(10);
  s.SetGridSpacing(1);
  s.GridColor = 0x00FF00;
  TRecordingPaintTarget canvas(400, 400);
  // The corner (-20, 20) at 10 pixels per unit puts the line x = -5 at pixel 150 and x = 5 at 250.
  s.PaintGridToCanvas(canvas, {-20, 20, 0}, 10, 400, 400);
  // 11 lines per family, all inside the canvas.
  ASSERT_EQ(canvas.Calls.size(), 22u);
  int thick = 0;
  for (const TPaintCall& c : canvas.Calls) {
    EXPECT_EQ(c.Kind, "line");
    // Every fifth line is thick and keeps a fixed grey; GridColor reaches the thin lines only.
    if (c.PenWidth == 2) {
      ++thick;
      EXPECT_EQ(c.Pen, 0x808080);
    } else {
      EXPECT_EQ(c.Pen, 0x00FF00);
    }
    for (const TPaintPoint& p : c.Points) {
      EXPECT_GE(p.X, 10);
      EXPECT_LE(p.X, 390);
    }
  }
  EXPECT_EQ(thick, 6) << "k = -5, 0 and 5 in both families";
  s.ShowGrid = false;
  canvas.Calls.clear();
  s.PaintGridToCanvas(canvas, {-20, 20, 0}, 10, 400, 400);
  EXPECT_TRUE(canvas.Calls.empty());
}

TEST(BoxMapping, PixelsFitAndCircles) {
  TRecordingPaintTarget box(200, 100);
  TSingleBoxClass m(&box);
  EXPECT_EQ(m.WorldToPixelX(0), 0);
  EXPECT_EQ(m.WorldToPixelY(0), 100) << "bottom row when flipped";
  m.FlipY = 0;
  EXPECT_EQ(m.WorldToPixelY(0), 0);
  m.FlipY = 1;

  // Twice as wide as the box's aspect: the horizontal scale fits.
  m.FitToBox({0, 0}, {800, 200});
  EXPECT_FLOAT_EQ(m.BoxScale, 0.25f);
  m.FitToBox({0, 0}, {100, 100});
  EXPECT_FLOAT_EQ(m.BoxScale, 1.0f);
  // A flat rectangle keeps the scale instead of dividing by zero.
  m.FitToBox({5, 5}, {50, 5});
  EXPECT_FLOAT_EQ(m.BoxScale, 1.0f);
  EXPECT_FLOAT_EQ(m.BoxOriginX, 5);

  m.SetOrigin({0, 0});
  m.SetScale(3.7f);
  // Rounding to a pixel loses at most half a pixel, which is 0.5 / 3.7 in world units: 1.3 gives
  // 4.81, pixel 5, and comes back as about 1.351.
  for (float x : {0.0f, 1.3f, 17.77f, -4.2f}) EXPECT_NEAR(m.PixelToWorldX(m.WorldToPixelX(x)), x, 0.5f / 3.7f + 1e-5f);
  for (float y : {0.0f, 2.6f, 20.1f}) EXPECT_NEAR(m.PixelToWorldY(m.WorldToPixelY(y)), y, 0.5f / 3.7f + 1e-5f);
  m.SetScale(1);
  // Rounding halves up would give 3 here; 3.5 gives 4 under either rule.
  EXPECT_EQ(m.WorldToPixelX(2.5f), 2) << "halves go to even";
  EXPECT_EQ(m.WorldToPixelX(3.5f), 4);

  m.SetScale(1);
  m.DrawCircle({-10, 50}, 1, 10, 0xFF);
  EXPECT_EQ(box.Calls.size(), 1u) << "centre exactly one radius outside: drawn";
  EXPECT_FALSE(box.Calls[0].Filled);
  m.DrawCircle({-11, 50}, 1, 10, 0xFF);
  EXPECT_EQ(box.Calls.size(), 1u) << "one pixel further: not drawn";
  m.DrawLine({0, 0}, {10, 10}, 2, 0xFF00);
  ASSERT_EQ(box.Calls.size(), 2u);
  // The flipped row is 100 - 10 = 90.
  EXPECT_EQ(box.Calls[1].Points[1], (TPaintPoint{10, 90}));
  EXPECT_EQ(box.Calls[1].PenWidth, 2);
}

}  // namespace
