// The difference map drawn in an off-screen view looking down -Z: the input
// sphere of radius 10 against one of 10.2 shows in the colour of its
// distance, and the colour map's in-view scale stands at the view's right
// edge with the colours beyond the range at its ends and the grey band in
// its middle. The picture is saved.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <cmath>
#include <numbers>
#include <vector>

#include "features/gl/DrawingView.h"
#include "inspection/gl/TubeDrawFixtures.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "geometry/RGBAImageUnit.h"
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

}  // namespace
