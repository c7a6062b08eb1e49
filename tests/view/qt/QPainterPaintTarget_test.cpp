// A sketch's grid and primitives and the box's figures painted through the
// painter target onto an image: the pixels are where the mapping puts them.

#include "view/qt/QPainterPaintTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <memory>

#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/core/wyBoxUnit.h"
#include "support/QtTestApp.h"

namespace {

TEST(QPainterPaintTarget, SketchAndBoxPaintWhereMapped) {
  QtTestApp();
  QImage image(400, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TQPainterPaintTarget target(painter, 400, 400);
    TSysSketch s;
    s.AxisU = {1, 0, 0};
    s.AxisV = {0, 1, 0};
    s.SetWidth(10);
    s.SetHeight(10);
    s.SetGridSpacing(1);
    s.GridColor = RGBColor(0, 0, 255);
    s.PaintGridToCanvas(target, {-20, 20, 0}, 10, 400, 400);

    auto band = std::make_unique<T2DPrimitivePolyLine>();
    band->AddPoint2D({-2, -2});
    band->AddPoint2D({2, -2});
    band->AddPoint2D({2, 2});
    band->AddPoint2D({-2, 2});
    band->SetClosed(/*Value=*/true);
    band->SetLineWidth(1);
    band->SetDrawLineWidth(3);
    band->UpdateCompleteness(/*Allow=*/true);
    band->Colour = RGBColor(255, 0, 0);
    s.SketchPrimitives->Add(std::move(band));
    EXPECT_TRUE(s.PaintToCanvas(target, {-20, 20, 0}, 10));

    TSingleBoxClass box(&target);
    box.DrawCircle({30, 30}, 3, 5, RGBColor(0, 160, 0));
    box.DrawLine({0, 0}, {10, 10}, 3, RGBColor(255, 0, 255));
  }
  // For a look at the result: the picture goes beside the others' output.
  const QString out = QString::fromStdString((std::filesystem::temp_directory_path() / "wb-test-output").string());
  QDir().mkpath(out);
  image.save(out + "/sketch_canvas.png");

  auto is = [&](int x, int y, int r, int g, int b) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60;
  };
  // Grid: x = 10 (w + 20), y = 10 (v + 20); thin lines at odd k, thick at 5.
  EXPECT_TRUE(is(210, 160, 0, 0, 255)) << "a thin grid line parallel to V at u = 1";
  EXPECT_TRUE(is(250, 170, 128, 128, 128)) << "a thick line at u = 5";
  EXPECT_TRUE(is(235, 165, 255, 255, 255)) << "between the lines";
  // The band is filled in its colour: its outline maps to x 180..220 and
  // y -10 (v - 20) = 180..220.
  EXPECT_TRUE(is(180, 200, 255, 0, 0)) << "the band's left side";
  EXPECT_TRUE(is(220, 200, 255, 0, 0)) << "the band's right side";
  // The box: circle about (30, 400 - 30) of radius 5, line from the
  // bottom-left corner.
  EXPECT_TRUE(is(35, 370, 0, 160, 0)) << "the circle";
  EXPECT_TRUE(is(30, 370, 255, 255, 255)) << "the circle is not filled";
  EXPECT_TRUE(is(5, 395, 255, 0, 255)) << "the line";
}

}  // namespace
