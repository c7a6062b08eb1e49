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

// The curves of a selection's operations drawn together; a rim's contours
// only once they are fixed.
TEST(SplineSelectionDraw, EveryCurveOfASelection) {
  TOffscreenDrawing d;
  TvoSelectionComponentA sel;
  TvoSelectionComponentA points;
  sel.StoreSpline(/*Closed=*/false, points, 0.1f, 0.25f, false, 0, 0.1f, 0.3f, 0.01f);
  TssaSelectionPtr* rim = sel.StoreRim({0, 0, 5}, {0, 0, -1}, 0.9f, 0.5f, 0.5f, 0.25f);
  auto* r = rim->DataAs<TssaRimSelection>();
  auto line = [](float y) {
    auto c = TssaSplineSelection::Create();
    for (float x : {-2.0f, 2.0f}) {
      auto p = std::make_unique<TssaClosestSelection>();
      p->HitPoint = {x, y, 0};
      c->Points.push_back(std::move(p));
    }
    c->RebuildSpline(nullptr);
    c->Spline->Color = RGBColor(0, 0, 255);
    return c;
  };
  sel.First->DataAs<TssaSplineSelection>()->Assign(*line(-1));
  r->InnerCurve = line(0);
  r->OuterCurve = line(1);
  DrawSelectionCurves(sel, {0, 0, -1}, 0, false, 1, 0, nullptr);
  d.Finish("selection_curves_loose.png");
  EXPECT_GT(d.At(0, -1).blue(), 2 * d.At(0, -1).red());
  EXPECT_EQ(d.At(0, 0), QColor(255, 255, 255)) << "a rim's contours are drawn once fixed";

  TOffscreenDrawing fixed;
  r->CurvesFixed = true;
  DrawSelectionCurves(sel, {0, 0, -1}, 0, false, 1, 0, nullptr);
  fixed.Finish("selection_curves.png");
  for (float y : {-1.0f, 0.0f, 1.0f}) EXPECT_GT(fixed.At(0, y).blue(), 2 * fixed.At(0, y).red()) << y;
}

}  // namespace
