// The difference map drawn in an off-screen view looking down -Z: the input
// sphere of radius 10 against one of 10.2 shows in the colour of its
// distance, and the colour map's in-view scale stands at the view's right
// edge with the colours beyond the range at its ends and the grey band in
// its middle. The picture is saved.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include "features/gl/DrawingView.h"
#include "geometry/RGBAImageUnit.h"
#include "inspection/gl/TubeDrawFixtures.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TempDir.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/TextRasterizerQt.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr int kDiffMapViewSize = 400;

void MakeDrawnSphere(TSysModel& m, float radius, int rings = 40, int segments = 80) {
  std::vector<TSysVertex*> v;
  TSysVertex* north = m.AddVertex({0, 0, radius});
  for (int j = 1; j <= rings; ++j) {
    const double theta = std::numbers::pi * j / (rings + 1);
    for (int i = 0; i < segments; ++i) {
      const double phi = 2 * std::numbers::pi * i / segments;
      v.push_back(m.AddVertex({float(radius * std::sin(theta) * std::cos(phi)),
                               float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta))}));
    }
  }
  TSysVertex* south = m.AddVertex({0, 0, -radius});
  auto at = [&](int j, int i) { return v[size_t(j * segments + (i % segments))]; };
  for (int i = 0; i < segments; ++i) {
    m.AddFacet(north, at(0, i), at(0, i + 1));
    m.AddFacet(south, at(rings - 1, i + 1), at(rings - 1, i));
  }
  for (int j = 0; j + 1 < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      m.AddFacet(at(j, i), at(j + 1, i), at(j + 1, i + 1));
      m.AddFacet(at(j, i), at(j + 1, i + 1), at(j, i + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

TFeatureTreeItem* OpenSphere(TDrawingDocument& document, const TTempDir& dir, const char* name, float radius) {
  TSysModel sphere;
  MakeDrawnSphere(sphere, radius);
  const std::string path = dir.File(name);
  sphere.SaveToSTLFile(path, nullptr);
  IFeatureInterface* source = GetFeatureInterface(document.AddFileFeatureForm(path));
  return source ? source->GetTreeItem()->GetFirstChild() : nullptr;
}

// The window's caption and tick labels drawn through Qt, as the program
// does; the other tests of the binary draw without.
struct TDiffMapTextScope {
  TDiffMapTextScope() { InstallQtTextRasterizer(); }
  ~TDiffMapTextScope() { SetTextRasterizer({}); }
};

TEST(DifferenceMapDraw, TheColouredSphereAndTheScaleAtTheRightEdge) {
  drawfix::TFormTestScope scope;
  TDiffMapTextScope text;
  drawfix::TEditorDrawView view(kDiffMapViewSize, 2.5f, /*accelerated=*/false);
  TTempDir dir;
  tubefix::PrepareDocument(view);
  TDrawingDocument& document = view.Document();
  TFeatureTreeItem* reference = OpenSphere(document, dir, "reference.stl", 10.2f);
  TFeatureTreeItem* input = OpenSphere(document, dir, "input.stl", 10.0f);
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(input, nullptr);
  document.DeselectAll();
  input->SetSelected(true);
  auto* form = tubefix::AddForm<TIDifferenceMapFeatureForm>(document, afIDifferenceMap);
  ASSERT_NE(form, nullptr);
  form->AddFeatureLink(reference);
  form->ChBoxAutoScale->setChecked(false);
  form->SetVisible(true);
  document.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  form->ColorMap().ShowInView();
  const Tni2DWindow& scale = form->ColorMap().ViewWindow();
  ASSERT_TRUE(scale.Visible);
  EXPECT_EQ(scale.Left, kDiffMapViewSize - 140);

  const QImage img = RenderOffscreen(
      view.View(),
      [form] {
        form->OpenGLDraw(0);
        form->OpenGLDraw(1);
      },
      "inspection-difference-map");
  // -0.2 against a range of 0.5 and a tolerance of 0.1: on the blue side.
  const QColor centre = img.pixelColor(kDiffMapViewSize / 2, kDiffMapViewSize / 2);
  EXPECT_GT(centre.blue(), centre.red() + 40) << centre.name().toStdString();
  // The scale's bar (rows from the bottom): beyond the range at both ends,
  // grey in the middle.
  const T2DLegendGeometry g = scale.LegendGeometry();
  ASSERT_TRUE(g.Drawn);
  const int x = g.BarX + 10;
  EXPECT_EQ(img.pixelColor(x, g.BarTop - 2), QColor(79, 0, 0));
  EXPECT_EQ(img.pixelColor(x, g.BarTop - g.BarHeight + 2), QColor(63, 0, 95));
  const QColor middle = img.pixelColor(x, g.RowOf(0) + 1);
  EXPECT_EQ(middle.red(), middle.blue());
  EXPECT_EQ(middle.red(), middle.green());
  form->hide();
}

// Slice mode: the slice form's two sections (circles of radius 5, the
// reference moved by 0.08) as the coloured difference band in the 2-D
// window, with the window's own colour scale since a plot exists.
TEST(DifferenceMapDraw, TheSliceBandInTheTwoDWindow) {
  drawfix::TFormTestScope scope;
  TDiffMapTextScope text;
  drawfix::TEditorDrawView view(kDiffMapViewSize, 2.5f, /*accelerated=*/false);
  TTempDir dir;
  tubefix::PrepareDocument(view);
  TDrawingDocument& document = view.Document();
  ASSERT_NE(OpenSphere(document, dir, "reference.stl", 10.2f), nullptr);
  TFeatureTreeItem* input = OpenSphere(document, dir, "input.stl", 10.0f);
  ASSERT_NE(input, nullptr);
  document.DeselectAll();
  input->SetSelected(true);
  auto* slice = tubefix::AddForm<TI2DSliceExtractFeatureForm>(document, afI2DSliceExtract);
  ASSERT_NE(slice, nullptr);
  auto circle = [](float cx, TColor colour) {
    auto list = std::make_unique<TSysSplineList>();
    auto* s = new TSysSpline();
    for (int i = 0; i < 120; ++i) {
      const double a = 2 * std::numbers::pi * i / 120;
      s->AddPoint({cx + float(5 * std::cos(a)), float(5 * std::sin(a)), 0});
    }
    s->SetClosed(true);
    s->Color = colour;
    list->Add(s);
    return list;
  };
  slice->InputSections = circle(0, 0x00A000);
  slice->ReferenceSections = circle(0.08f, 0x0000C0);
  slice->SetState(rsBuilt);
  auto* form = tubefix::AddForm<TIDifferenceMapFeatureForm>(document, afIDifferenceMap);
  ASSERT_NE(form, nullptr);
  form->ComboBoxDifferenceMapMethod->setCurrentIndex(1);
  form->AddFeatureLink(slice->GetTreeItem());
  document.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  Tni2DWindow& window = form->SliceWindow();
  ASSERT_TRUE(window.Visible);
  ASSERT_NE(form->GetPlotSketch(), nullptr);
  EXPECT_EQ(window.Width, kDiffMapViewSize / 2);
  const QImage img = RenderOffscreen(
      view.View(),
      [form] {
        form->OpenGLDraw(0);
        form->OpenGLDraw(1);
      },
      "inspection-difference-map-slice");
  EXPECT_TRUE(window.ShowColorScale) << "a plot exists";
  // The band's colours inside the window: more than the panel's grey.
  std::set<QRgb> colours;
  for (int row = kDiffMapViewSize - window.Top - window.Height + 4; row < kDiffMapViewSize - window.Top - 4; ++row)
    for (int col = window.Left + 4; col < window.Left + window.Width - 4; ++col) {
      const QColor c = img.pixelColor(col, row);
      if (std::abs(c.red() - c.green()) > 40 || std::abs(c.green() - c.blue()) > 40) colours.insert(c.rgb());
    }
  EXPECT_GT(colours.size(), 3u);
  form->hide();
}

}  // namespace
