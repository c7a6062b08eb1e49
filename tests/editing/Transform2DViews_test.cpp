// The transform form's section views without a window: a drag to the right
// in "Front" moves the model along its own +x (also when it is turned), a
// turning drag turns it about the view's normal through its origin, the
// plane lock leaves only "Top" at the top, the sections of a cube lie in
// each view's frame, and an editor's own sketch and line settings reach the
// sketch and its polylines.

#include <gtest/gtest.h>

#include <memory>

#include "editing/OTransform2DViewsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

TVector3f Translation(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }
TVector3f Axis(const TMatrix4x4f& m, const TVector3f& e) {
  return VectorSub3f(PointTransform4x4f(e, m), Translation(m));
}

void ExpectNear(const TVector3f& a, const TVector3f& b, const char* what) {
  EXPECT_NEAR(a.X, b.X, 1e-4f) << what;
  EXPECT_NEAR(a.Y, b.Y, 1e-4f) << what;
  EXPECT_NEAR(a.Z, b.Z, 1e-4f) << what;
}

TEST(Transform2DViews, DragsMoveAndTurnTheModelInItsOwnFrame) {
  // Turned a quarter about z and moved: its own x axis is the world's y.
  TMatrix4x4f pose = RotationMatrixZ4x4f(1, 0);
  pose[0][3] = 5;
  const TMatrix4x4f right = DragIn2DView(vwFront, pose, {0, 0, 0}, {2, 0, 0}, false);
  ExpectNear(VectorSub3f(Translation(right), Translation(pose)), VectorScale3f(Axis(pose, {1, 0, 0}), 2), "front");
  // Up in "Side" and in "Top": the model goes down its own y and z axes,
  // so that the references rise in the window.
  const TMatrix4x4f up = DragIn2DView(vwSide, pose, {0, 0, 0}, {0, 1, 0}, false);
  ExpectNear(VectorSub3f(Translation(up), Translation(pose)), Axis(pose, {0, -1, 0}), "side");
  const TMatrix4x4f top = DragIn2DView(vwTop, pose, {0, 0, 0}, {0, 1, 0}, false);
  ExpectNear(VectorSub3f(Translation(top), Translation(pose)), Axis(pose, {0, 0, -1}), "top");

  // A quarter turn of the mouse about the window's origin in "Top" turns the
  // model a quarter about its own y axis and leaves its origin.
  const TMatrix4x4f turned = DragIn2DView(vwTop, pose, {1, 0, 0}, {0, 1, 0}, true);
  ExpectNear(Translation(turned), Translation(pose), "origin");
  ExpectNear(Axis(turned, {0, 1, 0}), Axis(pose, {0, 1, 0}), "y axis");
  EXPECT_NEAR(VectorDot3f(Axis(turned, {1, 0, 0}), Axis(pose, {1, 0, 0})), 0, 1e-5f);
}

TEST(Transform2DViews, LayoutAtTheTopRight) {
  struct TRow {
    int32_t Width, Height;
    bool Lock;
    int32_t Size, FrontTop, TopTop;
  };
  const TRow rows[] = {{1200, 1000, false, 250, 3, 509}, {400, 300, false, 160, 3, 329}, {1200, 1000, true, 250, 0, 3}};
  for (const TRow& r : rows) {
    const auto rects = Layout2DViews(r.Width, r.Height, r.Lock);
    EXPECT_EQ(rects[vwTop].Size, r.Size);
    EXPECT_EQ(rects[vwTop].Left, r.Width - r.Size - 3);
    EXPECT_EQ(rects[vwTop].Top, r.TopTop);
    EXPECT_TRUE(rects[vwTop].Visible);
    EXPECT_EQ(rects[vwFront].Visible, !r.Lock);
    EXPECT_EQ(rects[vwSide].Visible, !r.Lock);
    if (!r.Lock) {
      EXPECT_EQ(rects[vwFront].Top, r.FrontTop);
    }
  }
}

TEST(Transform2DViews, SectionsOfACubeLieInTheirFrames) {
  TSysModel cube;
  offsetfix::MakeGridCube(cube, 2, 1.0f, [](const TVector3f& p) { return TVector3f{p.X * 2, p.Y, p.Z * 3}; });
  cube.RecalcNormals(nullptr, true, true);
  // Front sees x (2) across and y (1) up, Side z (3) and y, Top x and z.
  const float across[3] = {2, 3, 2}, up[3] = {1, 1, 3};
  for (const T2DView view : {vwFront, vwSide, vwTop}) {
    std::unique_ptr<TSysSketch> sketch = NewViewSketch();
    ASSERT_EQ(AddSectionPolylines(*sketch, cube, ModelViewFrame(view), 0x123456, 2), 1) << int(view);
    const auto* line = static_cast<const T2DPrimitivePolyLine*>(sketch->SketchPrimitives->First);
    EXPECT_EQ(line->Colour, 0x123456u);
    float maxU = 0, maxV = 0;
    for (const TVector3f& p : line->Points()) {
      maxU = std::max(maxU, std::fabs(p.X));
      maxV = std::max(maxV, std::fabs(p.Y));
      EXPECT_EQ(p.Z, 0);
    }
    EXPECT_NEAR(maxU, across[view], 1e-4f) << int(view);
    EXPECT_NEAR(maxV, up[view], 1e-4f) << int(view);
  }
}

TEST(Transform2DViews, AnEditorsSettingsReachTheSketchAndItsLines) {
  // A cube wider than the polylines' own area of 50.
  TSysModel cube;
  offsetfix::MakeGridCube(cube, 2, 1.0f, [](const TVector3f& p) { return TVector3f{p.X * 40, p.Y, p.Z}; });
  cube.RecalcNormals(nullptr, true, true);
  T2DViewSketchStyle sketchStyle;
  sketchStyle.Border = 0x0000FF;
  sketchStyle.ShowAxes = false;
  sketchStyle.GridSpacing = 3;
  std::unique_ptr<TSysSketch> sketch = NewViewSketch(sketchStyle);
  EXPECT_EQ(sketch->BorderColor, 0x0000FFu);
  EXPECT_FALSE(sketch->ShowAxes);
  EXPECT_FLOAT_EQ(sketch->GetGridSpacing(), 3);
  EXPECT_FLOAT_EQ(sketch->GetWidth(), 10000);
  T2DSectionLineStyle lineStyle;
  lineStyle.Colour = 0x00FF00;
  lineStyle.DrawLineWidth = 2;
  lineStyle.AreaWidth = lineStyle.AreaHeight = 10000;
  lineStyle.ThinLine = true;
  lineStyle.CloseLoops = true;
  ASSERT_EQ(AddSectionPolylines(*sketch, cube, ModelViewFrame(vwFront), lineStyle), 1);
  const auto* line = static_cast<const T2DPrimitivePolyLine*>(sketch->SketchPrimitives->First);
  EXPECT_TRUE(line->GetClosed());
  EXPECT_TRUE(line->GetThinLine());
  EXPECT_FLOAT_EQ(line->GetLineWidth(), 0);
  EXPECT_FLOAT_EQ(line->GetDrawLineWidth(), 2);
  float maxU = 0;
  for (const TVector3f& p : line->Points()) maxU = std::max(maxU, std::fabs(p.X));
  EXPECT_NEAR(maxU, 40, 1e-3f) << "no point of the wide section is refused";
}

}  // namespace
