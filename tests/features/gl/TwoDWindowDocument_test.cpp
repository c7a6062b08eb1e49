// The 2-D drawing window and the colour-scale window in a real document
// window on the X server, driven by real X input (xdotool): edge drags,
// moving by the title bar, pan and zoom with the right button, the two-point
// measure on sketch lines, the area of the loop under the cursor and the
// legend drag; the legends read back as pixels; the window's metafile
// converted by emf2svg.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "features/gl/DocumentWindowFixture.h"
#include "features/gl/TwoDWindowTestForm.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/math/ColorScaleUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/ImageHelpersUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/ibRenderer.h"

namespace {

using twod_test::TTwoDFeature;
using twod_test::TTwoDTestForm;

constexpr TColor kTwoDWindowDocumentBackground = 0xF0E0D0;

// The sketch: a closed pentagon and an open polyline beside it, in the
// plane z = 0 with the sketch's axes along x and y.
const std::vector<TVector2f> kPentagon = {{-12, -8}, {-2, -9}, {0, -1}, {-6, 4}, {-13, 0}};
const std::vector<TVector2f> kLine = {{2, -8}, {6, 0}, {8, 6}};

float ShoelaceArea(const std::vector<TVector2f>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TVector2f& u = p[i];
    const TVector2f& v = p[(i + 1) % p.size()];
    a += double(u.X) * v.Y - double(v.X) * u.Y;
  }
  return static_cast<float>(std::fabs(a) / 2);
}

void AddPolyline(TSysSketch& sketch, const std::vector<TVector2f>& points, bool closed, TColor colour) {
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector2f& p : points) line->AddPoint2D(p);
  line->SetClosed(closed);
  line->SetLineWidth(0);  // thin lines, painted as polylines
  line->SetDrawLineWidth(1);
  line->UpdateCompleteness(/*Allow=*/true);
  line->Colour = colour;
  sketch.SketchPrimitives->Add(std::move(line));
}

bool Same(const QColor& c, uint32_t colour, int tolerance = 1) {
  return std::abs(c.red() - static_cast<int>(colour & 0xFF)) <= tolerance &&
         std::abs(c.green() - static_cast<int>((colour >> 8) & 0xFF)) <= tolerance &&
         std::abs(c.blue() - static_cast<int>((colour >> 16) & 0xFF)) <= tolerance;
}

std::string Hex(const QColor& c) { return c.name().toStdString(); }

class TwoDWindowDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    saved = GlobalBaseProperty();
    GlobalBaseProperty().BackgroundColour = kTwoDWindowDocumentBackground;
    window = std::make_unique<TAssyFormWindow>();
    window->move(0, 0);
    ShowDocumentWindow(*window, 1100, 760);
    ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
    LoadSphere();

    auto* feature = new TTwoDFeature(&Doc());
    TFeatureTreeItem* item = Doc().FeatureTree.Add(nullptr, "Section 1");
    item->SetImageIndex(afP2DSlice);
    item->SetData(feature);
    feature->SetTreeItem(item);
    auto form = std::make_unique<TTwoDTestForm>(&Doc());
    form->SetTreeItem(item);
    this->form = form.get();
    std::unique_ptr<IFeatureEditor> editor = std::move(form);
    feature->SetForm(editor);
    Doc().SetActiveFeatureForm(this->form);

    BuildSketchModel(this->form->Sketches);
    Tni2DWindow& w = Win();
    w.View = &View();
    w.MeasureEnabled = true;
    w.AreaEnabled = true;
    w.ShowColorScale = true;
    w.SetCaption("Section");
    w.SetLeft(20);
    w.SetTop(View().GetViewHeight() - 400);
    w.SetWidth(460);
    w.SetHeight(370);
    w.BuildAreaGraph();

    TniColorMap& map = Map();
    map.View = &View();
    map.ColoredModel = sphere;
    map.TextureHandler = Doc().GetRenderer()->TextureHandler;
    map.PlaceRight();
    map.UpdateColors();
    Pump();
  }
  void TearDown() override {
    Doc().SetActiveFeatureForm(nullptr);
    if (sphere) sphere->ClearTextures(/*KeepFacetTexCoords=*/false);
    window.reset();
    GlobalBaseProperty() = saved;
  }

  TAssyForm& Doc() { return window->Document(); }
  TwyOpenGLWindowComponentA& View() { return *Doc().GetView(); }
  Tni2DWindow& Win() { return form->Window; }
  TniColorMap& Map() { return form->Map; }

  void LoadSphere() {
    sphere = LoadBallFeature(Doc(), tmp.File("ball.stl"))->GetModel();
    // Drawn in its vertex colours, which the colour map makes grey under
    // the scale texture.
    sphere->ColorFlags = 4;
    // Values from -2 at the lowest vertex to 0.5 at the highest.
    float lo = 1e9f, hi = -1e9f;
    for (TSysVertex* v : sphere->Vertices) lo = std::min(lo, v->Z), hi = std::max(hi, v->Z);
    for (TSysVertex* v : sphere->Vertices) v->Value = -2 + 2.5f * (v->Z - lo) / (hi - lo);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
  }

  static void BuildSketchModel(TSysModel& m) {
    auto* sketch = new TSysSketch();
    sketch->AxisU = {1, 0, 0};
    sketch->AxisV = {0, 1, 0};
    sketch->SetWidth(40);
    sketch->SetHeight(30);
    sketch->SetGridSpacing(1);
    AddPolyline(*sketch, kPentagon, /*closed=*/true, RGBColor(0, 0, 160));
    AddPolyline(*sketch, kLine, /*closed=*/false, RGBColor(160, 0, 0));
    m.Sketches->Add(sketch);
  }

  void Pump(int ms = 80) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // One xdotool command, then the events it caused are handled.
  void X(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Pump();
  }
  // View pixels as screen positions.
  void MoveTo(int x, int y) {
    const QPoint g = window->GLWin->mapToGlobal(QPoint(x, y));
    X("mousemove " + std::to_string(g.x()) + " " + std::to_string(g.y()));
  }
  void Drag(int button, QPoint from, QPoint to, int steps, const char* key = nullptr) {
    MoveTo(from.x(), from.y());
    if (key) X(std::string("keydown ") + key);
    X("mousedown " + std::to_string(button));
    for (int i = 1; i <= steps; ++i)
      MoveTo(from.x() + (to.x() - from.x()) * i / steps, from.y() + (to.y() - from.y()) * i / steps);
    X("mouseup " + std::to_string(button));
    if (key) X(std::string("keyup ") + key);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    X("click 1");
  }
  QImage Picture(const char* name = nullptr) {
    Doc().InvalidateView();
    window->GLWin->update();
    Pump(50);
    QImage img = window->GLWin->grabFramebuffer();
    if (name) {
      QDir().mkpath(testsupport::TestOutputDir());
      img.save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
    }
    return img;
  }
  // The pixel of a legend row (counted from the view's bottom) in column X.
  static QColor RowPixel(const QImage& img, int x, int rowFromBottom) {
    return img.pixelColor(x, img.height() - 1 - rowFromBottom);
  }

  // The model point at view pixel (X, Y) at zoom 1 and no pan, from the
  // same camera.
  TVector2f ExpectedModel(int x, int y) {
    const Tni2DWindow& w = Win();
    const double half = std::tan(w.Height * 25.0 / 1000.0 / 2 * M_PI / 180) * 250;
    const double cx = w.Left + w.Width / 2.0;
    const double cy = w.Top + w.TitleHeight + (w.Height - w.TitleHeight) / 2.0;
    return {static_cast<float>((x - cx) * 2 * half / w.Height),
            static_cast<float>((cy - y) * 2 * half / (w.Height - w.TitleHeight))};
  }
  // Where the content shows model point (x, y) at zoom 1 and no pan:
  // worked out from the window's camera (25 degrees per 1000 pixels of
  // height, the eye 250 from the plane) and viewport, not from the window.
  QPoint ExpectedPixel(float x, float y) {
    const Tni2DWindow& w = Win();
    const double half = std::tan(w.Height * 25.0 / 1000.0 / 2 * M_PI / 180) * 250;
    const double perColumn = 2 * half / w.Height;                 // units per pixel across
    const double perRow = 2 * half / (w.Height - w.TitleHeight);  // and down
    const double cx = w.Left + w.Width / 2.0;
    const double cy = w.Top + w.TitleHeight + (w.Height - w.TitleHeight) / 2.0;
    return QPoint(static_cast<int>(std::lround(cx + x / perColumn)), static_cast<int>(std::lround(cy - y / perRow)));
  }

  TGlobalBaseProperty saved;
  TTempDir tmp;
  std::unique_ptr<TAssyFormWindow> window;
  TTwoDTestForm* form = nullptr;
  TSysModel* sphere = nullptr;
};

TEST_F(TwoDWindowDocumentTest, EdgesTitleBarPanAndZoomByRealInput) {
  Tni2DWindow& w = Win();
  Picture("twodwindow-start");
  // Hovering the right edge shows the sizing cursor.
  const int midY = w.Top + w.Height / 2;
  MoveTo(w.Left + w.Width, midY);
  EXPECT_EQ(View().GetCursor(), TViewCursor::SizeWE);
  EXPECT_EQ(window->GLWin->cursor().shape(), Qt::SizeHorCursor);
  MoveTo(w.Left + w.Width - 1, w.Top + w.Height);
  EXPECT_EQ(window->GLWin->cursor().shape(), Qt::SizeFDiagCursor) << "the bottom-right corner";

  const int width = w.Width, left = w.Left;
  Drag(1, {w.Left + w.Width, midY}, {w.Left + w.Width + 60, midY}, 3);
  EXPECT_EQ(w.Width, width + 60);
  EXPECT_EQ(w.Left, left);
  EXPECT_EQ(w.RightMargin, View().GetViewWidth() - w.Left - w.Width);
  // The left edge dragged past the right one: the right edge stays.
  const int right = w.Left + w.Width;
  Drag(1, {w.Left, midY}, {right + 50, midY}, 2);
  EXPECT_EQ(w.Width, w.MinWidth);
  EXPECT_EQ(w.Left + w.Width, right);
  w.SetLeft(left);
  w.SetWidth(width);

  // Moving by the title bar.
  ASSERT_GT(w.TitleHeight, 6) << "the caption was rendered";
  const int top = w.Top;
  Drag(1, {w.Left + 40, w.Top + w.TitleHeight / 2}, {w.Left + 70, w.Top + w.TitleHeight / 2 - 25}, 2);
  EXPECT_EQ(w.Left, left + 30);
  EXPECT_EQ(w.Top, top - 25);
  EXPECT_EQ(w.BottomMargin, View().GetViewHeight() - w.Top - w.Height);
  MoveTo(5, 5);
  EXPECT_EQ(View().GetCursor(), TViewCursor::Default) << "the cursor is given back outside";
  EXPECT_FALSE(w.ChangedCursor());

  // Panning: the model point under the grab follows the mouse.
  const QPoint from(w.Left + 150, w.Top + 150), to(w.Left + 190, w.Top + 130);
  TVector3f grabbed;
  ASSERT_TRUE(w.WindowToModel(from.x(), from.y(), grabbed));
  Drag(3, from, to, 4);
  EXPECT_NE(w.TranslationX, 0.0f);
  const TVector2f now = w.ModelToWindow(grabbed);
  EXPECT_NEAR(now.X, to.x(), 1.0f);
  EXPECT_NEAR(now.Y, to.y() - w.Top, 1.0f);
  EXPECT_EQ(View().NavigationMode, 0) << "the view did not navigate on the same drag";

  // Zooming with Shift: the model point at the content's centre stays put.
  const double cx = w.Left + w.Width / 2.0, cy = w.TitleHeight + (w.Height - w.TitleHeight) / 2.0;
  TVector3f centre;
  ASSERT_TRUE(w.WindowToModel(static_cast<int>(cx), static_cast<int>(cy) + w.Top, centre));
  const TVector2f at = w.ModelToWindow(centre);
  Drag(3, {w.Left + 100, w.Top + 100}, {w.Left + 100, w.Top + 130}, 3, "shift");
  EXPECT_NEAR(w.Scale, 0.9f * 0.9f * 0.9f, 1e-4f);
  // The centre stays; a point beside it (the pixel's corner is half a pixel
  // off) moves toward it by the zoom factor.
  TVector2f now2 = w.ModelToWindow(centre);
  EXPECT_NEAR(now2.X - cx, (at.X - cx) * 0.729, 0.02);
  EXPECT_NEAR(now2.Y - cy, (at.Y - cy) * 0.729, 0.02);
  // One long step is clamped: the content shrinks and never flips.
  const float scale = w.Scale;
  Drag(3, {w.Left + 100, w.Top + 60}, {w.Left + 100, w.Top + 260}, 1, "shift");
  EXPECT_NEAR(w.Scale, scale * 0.1f, 1e-5f);
  EXPECT_GT(w.Scale, 0.0f);
  now2 = w.ModelToWindow(centre);
  EXPECT_NEAR(now2.X - cx, (at.X - cx) * 0.0729, 0.02);
  EXPECT_NEAR(now2.Y - cy, (at.Y - cy) * 0.0729, 0.02);
  Picture("twodwindow-zoomed");
}

TEST_F(TwoDWindowDocumentTest, MeasureOnSketchLinesAndAreaOfTheLoopUnderTheCursor) {
  Tni2DWindow& w = Win();
  // The window's own conversions agree with the camera worked out apart.
  const QPoint corner = ExpectedPixel(-12, -8);
  TVector3f p;
  ASSERT_TRUE(w.WindowToModel(corner.x(), corner.y(), p));
  EXPECT_NEAR(p.X, -12, 0.12f);
  EXPECT_NEAR(p.Y, -8, 0.12f);

  // Two clicks beside the open polyline place two points on it.
  const TVector3f a{3, -6, 0}, b{7, 3, 0};  // on its first and second segment
  const QPoint pa = ExpectedPixel(a.X, a.Y), pb = ExpectedPixel(b.X, b.Y);
  Click(pa.x() + 3, pa.y());
  ASSERT_EQ(w.MeasureLine->PointCount, 1);
  EXPECT_EQ(w.GetMeasureText(), "");
  Click(pb.x(), pb.y() - 2);
  ASSERT_EQ(w.MeasureLine->PointCount, 2);
  std::vector<TVector3f> points;
  for (const TSysVertex* v : w.MeasureLine->Points()) points.push_back(v->Position());
  for (const TVector3f& q : points) {
    float d = 0;
    TVector3f s;
    ClosestSketchPointDist(*form->Sketches.Sketches, q, d, s);
    EXPECT_LT(d, 1e-4f) << "on a sketch line";
    EXPECT_EQ(q.Z, 0.0f);
  }
  EXPECT_NEAR(points[0].X, a.X, 0.4f);
  EXPECT_NEAR(points[0].Y, a.Y, 0.4f);
  EXPECT_NEAR(points[1].X, b.X, 0.4f);
  EXPECT_NEAR(points[1].Y, b.Y, 0.4f);
  const float distance = VectorDistance3f(points[0], points[1]);
  EXPECT_EQ(w.GetMeasureText(), Format("%2.2f mm", {distance}));
  EXPECT_NEAR(distance, VectorDistance3f(a, b), 0.6f);
  // A click far from every line adds nothing; a third near a point drags it.
  const QPoint empty = ExpectedPixel(0, 10);
  Click(empty.x(), empty.y());
  EXPECT_EQ(w.MeasureLine->PointCount, 2);
  const TVector3f c{4, -4, 0};
  const QPoint pc = ExpectedPixel(c.X, c.Y);
  const TVector2f first = w.ModelToWindow(points[0]);
  Drag(1, {static_cast<int>(first.X), static_cast<int>(first.Y) + w.Top}, pc, 3);
  ASSERT_EQ(w.MeasureLine->PointCount, 2);
  const TVector3f moved = w.MeasureLine->FirstPoint->Position();
  EXPECT_NEAR(moved.X, c.X, 0.3f);
  EXPECT_NEAR(moved.Y, c.Y, 0.3f);
  EXPECT_EQ(w.GetMeasureText(), Format("%2.2f mm", {VectorDistance3f(moved, points[1])}));

  // Hovering the pentagon gives its area.
  const QPoint inside = ExpectedPixel(-6.5f, -3);
  MoveTo(inside.x(), inside.y());
  ASSERT_NE(w.AreaModel, nullptr);
  const float expected = ShoelaceArea(kPentagon);
  EXPECT_NEAR(w.AreaValue(), expected, expected * 0.001f);
  EXPECT_EQ(w.GetInfoText(), Format("%5.1f mm\xC2\xB2", {w.AreaValue()}));
  const QImage img = Picture("twodwindow-measure-area");
  window->grab().toImage().save(QString(testsupport::TestOutputDir()) + "/twodwindow-window.png");
  const QPoint fill = ExpectedPixel(-6.5f, 1.5f);  // between grid lines
  EXPECT_TRUE(Same(img.pixelColor(fill), 0x80E0FF, 2)) << Hex(img.pixelColor(fill)) << ": the loop is filled";
  // Leaving the window removes the loop and its label.
  MoveTo(w.Left + w.Width + 40, w.Top - 30);
  EXPECT_EQ(w.AreaModel, nullptr);
  EXPECT_EQ(w.GetInfoText(), "");
}

TEST_F(TwoDWindowDocumentTest, LegendBandsRampAndDragAndTheSpheresScale) {
  TniColorMap& map = Map();
  // The range follows the sphere's values; the texture runs from -M to +M.
  EXPECT_FLOAT_EQ(map.ColorScale_Max, 2);
  EXPECT_FLOAT_EQ(map.ColorScale_Legal, 0.2f);
  bool low = false, high = false;
  for (TSysFacet* f : sphere->Facets)
    for (int c = 0; c < 3; ++c) {
      ASSERT_NE(f->GetTexCoords(), nullptr);
      if (f->Vertex[c]->Value == -2) {
        low = true;
        EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[c].Y, 0);
      }
      if (f->Vertex[c]->Value == 0.5f) {
        high = true;
        EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[c].Y, 2.5f / 4);
      }
    }
  EXPECT_TRUE(low && high);
  const uint8_t* top = sphere->Textures.at(0)->Data + static_cast<size_t>(2047) * 8 * 4;
  EXPECT_TRUE(Same(QColor(top[0], top[1], top[2]), map.AboveColor, 0)) << "coordinate 1 is +M";

  // Ten bands, each one flat colour: the colour of its middle value.
  QImage img = Picture("colormap-banded");
  T2DLegendGeometry g = map.LegendGeometry();
  ASSERT_TRUE(g.Drawn);
  const int x = g.BarX + 10;
  for (int i = 0; i < map.ColorScale_Bands; ++i) {
    for (const float sign : {1.0f, -1.0f}) {
      const float lo = BandLimit(i, map.ColorScale_Bands, g.L, g.M),
                  hi = BandLimit(i + 1, map.ColorScale_Bands, g.L, g.M);
      const uint32_t colour = map.GetScaleColor(0, 0.3f, g.M, g.L, sign * (lo + hi) / 2);
      const int r0 = std::min(g.RowOf(sign * lo), g.RowOf(sign * hi)),
                r1 = std::max(g.RowOf(sign * lo), g.RowOf(sign * hi));
      ASSERT_GT(r1 - r0, 2);
      for (int r = r0 + 1; r < r1 - 1; ++r)
        ASSERT_TRUE(Same(RowPixel(img, x, r), colour, 0))
            << "band " << i << " sign " << sign << " row " << r << ": " << Hex(RowPixel(img, x, r));
    }
  }
  EXPECT_TRUE(Same(RowPixel(img, x, g.RowOf(0)), map.ToleranceColor, 0));
  EXPECT_TRUE(Same(RowPixel(img, x, g.BarTop - 2), map.AboveColor, 0)) << "over range";
  // The sphere shows the scale's colours, not its own blue: its front pole
  // (value 0.5) lies in the first band above the tolerance.
  Win().Visible = false;
  const QImage ball = Picture("colormap-sphere");
  Win().Visible = true;
  const QColor pole = ball.pixelColor(ball.width() / 2, ball.height() / 2);
  EXPECT_GT(pole.red(), pole.blue() + 40) << Hex(pole);

  // No bands: a continuous ramp, each row in the colour of its value.
  map.ColorScale_Bands = 0;
  map.UpdateColors();
  img = Picture("colormap-continuous");
  std::set<QRgb> colours;
  int rows = 0;
  for (int r = g.RowOf(g.L) + 1; r < g.RowOf(g.M) - 1; ++r, ++rows) {
    const QColor c = RowPixel(img, x, r);
    colours.insert(c.rgb());
    ASSERT_TRUE(Same(c, map.GetScaleColor(0, 0.3f, g.M, g.L, g.ValueAtRow(static_cast<float>(r))), 0))
        << "row " << r << ": " << Hex(c);
  }
  EXPECT_GT(colours.size(), static_cast<size_t>(rows) / 2) << "a ramp, not bands";

  // Dragging the bar stretches the scale and recolours the sphere.
  map.AutoRange = false;
  const int y0 = map.Top + map.Height / 2 - 40, y1 = y0 - 30;
  const float grabbed = map.ScaleValueAtY(y0);
  const float expected = map.DraggedScaleMax(y1, grabbed);
  Drag(1, {map.Left + 30, y0}, {map.Left + 30, y1}, 3);
  EXPECT_FLOAT_EQ(map.ColorScale_Max, expected);
  EXPECT_LT(map.ColorScale_Max, 2.0f) << "dragging the grabbed value up shrinks the scale";
  EXPECT_GE(form->scaleChanges, 1);
  for (TSysFacet* f : sphere->Facets)
    for (int c = 0; c < 3; ++c)
      if (f->Vertex[c]->Value == 0.5f) {
        EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[c].Y, (0.5f + expected) / (2 * expected));
      }
  Picture("colormap-dragged");
}

// The numbers of the SVG's element attribute Name, for each element Tag
// whose text contains Part.
std::vector<std::string> Elements(const std::string& svg, const std::string& tag) {
  std::vector<std::string> out;
  for (size_t at = svg.find("<" + tag); at != std::string::npos; at = svg.find("<" + tag, at + 1))
    out.push_back(svg.substr(at, svg.find('>', at) - at));
  return out;
}

double Attribute(const std::string& element, const std::string& name) {
  const size_t at = element.find(" " + name + "=\"");
  return at == std::string::npos ? NAN : std::atof(element.c_str() + at + name.size() + 3);
}

std::string FillOf(TColor c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(c & 0xFF),
                static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
  return text;
}

TEST_F(TwoDWindowDocumentTest, MetafileOfSketchesAndLegendReadByEmf2svg) {
  if (!testsupport::HaveTool("emf2svg-conv")) GTEST_SKIP() << "emf2svg is not installed";
  Tni2DWindow& w = Win();
  // Without a model, or zoomed in below half a unit, nothing is exported.
  TEnhancedMetafile kept;
  kept.Width = 7;
  kept.Height = 9;
  kept.Bytes = {1, 2, 3};
  w.Model = nullptr;
  EXPECT_FALSE(w.ExportToMetafile(kept));
  w.Model = &form->Sketches;
  w.Scale = 200;
  EXPECT_FALSE(w.ExportToMetafile(kept));
  EXPECT_EQ(kept.Width, 7);
  EXPECT_EQ(kept.Height, 9);
  EXPECT_EQ(kept.Bytes, (std::vector<uint8_t>{1, 2, 3}));
  w.Scale = 1;

  TEnhancedMetafile emf;
  ASSERT_TRUE(w.ExportToMetafile(emf));
  EXPECT_NEAR(std::max(emf.Width, emf.Height), 10000, 100);
  const std::string out = testsupport::TestOutputDir();
  QDir().mkpath(QString::fromStdString(out));
  WriteWholeFile(out + "/twodwindow-export.emf", emf.Bytes);
  testsupport::RunCommand("emf2svg-conv -i " + out + "/twodwindow-export.emf -o " + out + "/twodwindow-export.svg");
  const std::vector<uint8_t> bytes = ReadWholeFile(out + "/twodwindow-export.svg");
  const std::string svg(bytes.begin(), bytes.end());
  ASSERT_FALSE(svg.empty());
  const std::vector<std::string> svgTag = Elements(svg, "svg");
  ASSERT_EQ(svgTag.size(), 1u);
  EXPECT_EQ(Attribute(svgTag[0], "width"), emf.Width);
  EXPECT_EQ(Attribute(svgTag[0], "height"), emf.Height);

  // The sketch's polylines at the mapped points: the window's top-left
  // corner at (0, 0), model y upwards, s units per model unit.
  TVector3f a, b;
  ASSERT_TRUE(w.WindowToModel(w.Left, w.Top, a));
  ASSERT_TRUE(w.WindowToModel(w.Left + w.Width, w.Top + w.Height, b));
  EXPECT_NEAR(a.X, ExpectedModel(w.Left, w.Top).X, 0.06f);
  const double s = std::min(10000 / std::nearbyint(std::fabs(a.Y - b.Y)), 10000 / std::nearbyint(std::fabs(a.X - b.X)));
  auto path = [&](const std::vector<TVector2f>& points, bool closed) {
    std::string d = "d=\"";
    for (size_t i = 0; i <= points.size() - (closed ? 0 : 1); ++i) {
      const TVector2f& p = points[i % points.size()];
      char step[64];
      std::snprintf(step, sizeof step, "%s %ld.0000,%ld.0000 ", i == 0 ? "M" : "L",
                    std::lround(static_cast<float>(s) * (p.X - a.X)),
                    -std::lround(static_cast<float>(s) * (p.Y - a.Y)));
      d += step;
    }
    return d + "\"";
  };
  EXPECT_NE(svg.find(path(kPentagon, true) + " stroke=\"#0000A0\""), std::string::npos) << path(kPentagon, true);
  EXPECT_NE(svg.find(path(kLine, false) + " stroke=\"#A00000\""), std::string::npos) << path(kLine, false);

  // The legend's zones in their colours, the larger values higher up.
  const T2DLegendGeometry g = w.LegendGeometry();
  const std::vector<std::string> rects = Elements(svg, "rect");
  auto zoneTop = [&](TColor colour) {
    double top = NAN;
    for (const std::string& r : rects)
      if (r.find("fill=\"" + FillOf(colour) + "\"") != std::string::npos) top = Attribute(r, "y");
    return top;
  };
  double above = zoneTop(w.GetScaleColor(0, 0.3f, g.M, g.L, g.M + 1));
  EXPECT_FALSE(std::isnan(above)) << "over range";
  for (int i = w.ColorScale_Bands - 1; i >= 0; --i) {
    const float lo = BandLimit(i, w.ColorScale_Bands, g.L, g.M), hi = BandLimit(i + 1, w.ColorScale_Bands, g.L, g.M);
    const double top = zoneTop(w.GetScaleColor(0, 0.3f, g.M, g.L, (lo + hi) / 2));
    ASSERT_FALSE(std::isnan(top)) << "band " << i;
    EXPECT_GT(top, above) << "band " << i;
    above = top;
  }
  EXPECT_FALSE(std::isnan(zoneTop(w.ToleranceColor)));
  EXPECT_FALSE(std::isnan(zoneTop(w.GetScaleColor(0, 0.3f, g.M, g.L, -(g.M + 1))))) << "below range";
  // The tick labels with the texts on the screen.
  int32_t n = 5;
  const double step = NiceScaleStep(n, g.M / 0.9);
  ASSERT_GT(n, 1);
  for (int32_t u = 0; u < n; ++u)
    for (const float v : {static_cast<float>(u * step), -static_cast<float>(u * step)}) {
      if (u == 0 && v < 0) continue;
      const std::string text = Format("%2.2f mm", {v});
      EXPECT_NE(svg.find("<![CDATA[" + text + "]]>"), std::string::npos) << text;
    }
}

}  // namespace
