// A curve selection drawn in the view: its tube and its control points at
// the data's point size, read back.

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/OffscreenDrawing.h"

namespace {

TEST(SplineSelectionDraw, TubeAndControlPoints) {
  TOffscreenDrawing d;
  auto curve = TssaSplineSelection::Create();
  for (float x : {-2.0f, 0.0f, 2.0f}) {
    auto p = std::make_unique<TssaClosestSelection>();
    p->HitPoint = {x, 0, 0};
    curve->Points.push_back(std::move(p));
  }
  curve->RebuildSpline(nullptr);
  curve->SetRadius(0.1f);
  curve->SetPointSize(0.4f);
  curve->Spline->UseVertexColor = false;
  curve->Spline->PointColor = RGBColor(255, 0, 0);
  curve->Spline->Color = RGBColor(0, 0, 255);
  curve->DrawCurve({0, 0, -1}, /*Pass=*/0, /*Wireframe=*/false, /*LineWidth=*/1, /*Transparency=*/0, nullptr);
  d.Finish("spline_selection.png");
  ASSERT_NE(curve->Spline->GetModel(), nullptr) << "the tube was built for the drawing";
  // A control point in its colour at the point size, the tube between.
  for (float x : {-2.0f, 0.0f, 2.0f}) {
    const QColor c = d.At(x, 0.3f);
    EXPECT_GT(c.red(), 2 * c.blue()) << x;
    EXPECT_GT(c.red(), 2 * c.green()) << x;
  }
  const QColor tube = d.At(-1, 0);
  EXPECT_GT(tube.blue(), 2 * tube.red());
  EXPECT_EQ(d.At(-1, 0.3f), QColor(255, 255, 255)) << "the tube is thinner than the points";
  EXPECT_EQ(d.At(0, 1), QColor(255, 255, 255));
}

}  // namespace
