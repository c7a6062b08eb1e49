// The point and plane extractions drawn in an off-screen view looking down
// -Z: a plane rebuilt while its form is hidden fills its outline with the
// translucent inspection colour and draws the outline black; the points are
// cones standing on the surface, with their rings; the plane operation
// form's plane is a red fan until OK, its automatic planes go from red to
// yellow, its line is a blue arrow over the planes' discs and its hole a
// purple centre inside a green rim; the spline measure's points are blue
// spheres, a tube's end points teal, on a green tube. The pictures are
// saved.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <cmath>
#include <memory>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/ecHoleExtractionComponentA.h"
#include "inspection/ecLineExtractionComponentA.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "inspection/qt/OPlaneExtractionFeatureFormUnit.h"
#include "inspection/qt/OSplineMeasureFeatureFormUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

constexpr int kExtractionDrawSize = 200;

class ExtractionDraw : public ::testing::Test {
 protected:
  explicit ExtractionDraw(float scale) : view(kExtractionDrawSize, scale, /*accelerated=*/false) {}
  void SetUp() override {
    GlobalMordanaProperty().AutoLoad = false;
    RegisterPartAndSourceForms();
    RegisterInspectionFolderForms();
    drawfix::LookDownZ(GL());
    Document().InitFeatureTree();
    Document().SetView(&GL());
    GL().MakeCurrent();
    // A 10 x 10 plate around the origin, facing the camera.
    node = AddPlate("plate.stl", [](float, float) { return 0.0f; });
    ASSERT_NE(node, nullptr);
  }
  // The model node of a 10 x 10 plate around the origin at the height
  // Z(x, y), selected alone.
  template <class Z>
  TFeatureTreeItem* AddPlate(const char* name, Z z) {
    TSysModel grid;
    std::vector<TSysVertex*> v;
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) {
        const float x = float(i - 5), y = float(j - 5);
        v.push_back(grid.AddVertex({x, y, z(x, y)}));
      }
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        grid.AddFacet(v[size_t(j * 11 + i)], v[size_t(j * 11 + i + 1)], v[size_t(j * 11 + i + 12)]);
        grid.AddFacet(v[size_t(j * 11 + i)], v[size_t(j * 11 + i + 12)], v[size_t(j * 11 + i + 11)]);
      }
    const std::string path = dir.File(name);
    grid.SaveToSTLFile(path, nullptr);
    IFeatureInterface* source = GetFeatureInterface(Document().AddFileFeatureForm(path));
    if (!source) return nullptr;
    TFeatureTreeItem* item = source->GetTreeItem()->GetFirstChild();
    Document().DeselectAll();
    item->SetSelected(true);
    return item;
  }
  TOPlaneExtractionFeatureForm* InsertOperation(TFeatureTreeItem* on) {
    return dynamic_cast<TOPlaneExtractionFeatureForm*>(
        Document().InsertFeature(afOPlaneExtraction, on, "NONE", false, false, true));
  }
  void TearDown() override { Document().SetView(nullptr); }
  TwyOpenGLWindowComponentA& GL() { return view.View().View(); }
  TDrawingDocument& Document() { return view.Document(); }
  template <class F>
  F* Add(TAssyFeature kind) {
    IFeatureInterface* f =
        GetFeatureInterface(Document().AddFeature(kind, Document().FeatureTree.GetLast(), "NONE", false, false));
    return f ? dynamic_cast<F*>(f->GetTreeItem()->GetData()) : nullptr;
  }
  // Both passes of an overlay on the view, the plate itself not drawn.
  template <class F>
  QImage Draw(F& form, const char* name) {
    return RenderOffscreen(
        view.View(),
        [&form] {
          form.OpenGLDraw(0);
          form.OpenGLDraw(1);
        },
        name);
  }
  // A model point in window pixels (y up).
  QPoint Window(const TVector3f& p) {
    double x = 0, y = 0;
    inspfix::ProjectToWindow(GL(), p, x, y);
    return {int(std::lround(x)), int(std::lround(y))};
  }

  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view;
  TTempDir dir;
  TFeatureTreeItem* node = nullptr;
};

// The plate fills about half the view.
class PlaneExtractionDraw : public ExtractionDraw {
 protected:
  PlaneExtractionDraw() : ExtractionDraw(5) {}
};

// A unit about 70 pixels: a cone's ring some 18 pixels across.
class PointExtractionDraw : public ExtractionDraw {
 protected:
  PointExtractionDraw() : ExtractionDraw(40) {}
};

TEST_F(PlaneExtractionDraw, APlaneRebuiltWhileHiddenFillsItsOutlineTranslucentWithABlackOutline) {
  auto* plane = Add<TIPlaneExtractFeatureForm>(afIPlaneExtract);
  ASSERT_NE(plane, nullptr);
  plane->voSelectionHandlerComponentA1->SelectionComponent().AddAll(false, ssaef_Facets);
  plane->Rebuild();
  ASSERT_TRUE(plane->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_FALSE(plane->isVisible());
  // Its Visible item checked, as the tree's menu does.
  plane->SetVisible(true);
  ASSERT_TRUE(plane->PickVisible());
  const QImage img = Draw(*plane, "inspection-plane-extraction");
  // Inside: (32, 128, 128) at alpha 128 over white.
  const QPoint centre = Window({0, 0, 0});
  const QColor inside = img.pixelColor(centre);
  EXPECT_NEAR(inside.red(), 143, 3);
  EXPECT_NEAR(inside.green(), 191, 3);
  EXPECT_NEAR(inside.blue(), 191, 3);
  // Outside the plate: white; on its edge: black.
  EXPECT_EQ(img.pixelColor(Window({0, 7, 0})), QColor(Qt::white));
  const QPoint edge = Window({5, 0, 0});
  bool black = false;
  for (int dx = -1; dx <= 1; ++dx) black = black || img.pixelColor(edge.x() + dx, edge.y()).lightness() < 30;
  EXPECT_TRUE(black) << "no outline at " << edge.x() << ", " << edge.y();
}

TEST_F(PointExtractionDraw, PointsAreConesStandingOnTheSurfaceWithTheirRings) {
  auto* points = Add<TIPointExtractFeatureForm>(afIPointExtract);
  ASSERT_NE(points, nullptr);
  TvoSelectionComponentA& rays = points->voSelectionHandlerComponentA1->SelectionComponent();
  rays.StoreClosest({-0.8f, -0.6f, 10}, {0, 0, -1});
  rays.StoreClosest({0.7f, 0.5f, 10}, {0, 0, -1});
  points->Rebuild();
  ASSERT_TRUE(points->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_EQ(points->ExtractedPoints.size(), 2u);
  points->SetVisible(true);
  const QImage img = Draw(*points, "inspection-point-extraction");
  // Seen from above, each cone is a disc of the colour around its apex
  // inside a black ring; between the points the view stays white.
  for (const TVector3f& p : points->ExtractedPoints) {
    const QPoint at = Window(p);
    const QColor apex = img.pixelColor(at);
    EXPECT_NE(apex, QColor(Qt::white)) << at.x() << ", " << at.y();
    EXPECT_GT(apex.green(), apex.red() + 20) << "the inspection colour";
    const QPoint rim = Window({p.X + 0.23f, p.Y, p.Z});
    EXPECT_LT(img.pixelColor(rim).lightness(), 60) << "the ring at " << rim.x() << ", " << rim.y();
  }
  EXPECT_EQ(img.pixelColor(Window({0, 0, 0})), QColor(Qt::white));
}

TEST_F(PlaneExtractionDraw, TheOperationFormsPlaneIsARedFanUntilOk) {
  auto* form = InsertOperation(node);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->GetInputModel(), nullptr);
  for (TSysFacet* f : form->GetInputModel()->Facets) f->Flags |= 1;
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_TRUE(form->PlaneResult);
  // Red at alpha 0.5 over white inside the plate, white outside.
  const QImage img = Draw(*form, "inspection-plane-extraction-operation");
  const QColor inside = img.pixelColor(Window({1.5f, -2, 0}));
  EXPECT_NEAR(inside.red(), 255, 3);
  EXPECT_NEAR(inside.green(), 128, 3);
  EXPECT_NEAR(inside.blue(), 128, 3);
  EXPECT_EQ(img.pixelColor(Window({0, 7, 0})), QColor(Qt::white));

  form->BtnOKClick();
  const QImage after = Draw(*form, "inspection-plane-extraction-operation-after-ok");
  EXPECT_EQ(after.pixelColor(Window({1.5f, -2, 0})), QColor(Qt::white));
}

// Over white: red at alpha 0.5 is (255, 128, 128), yellow (255, 255, 128).
bool Reddish(const QColor& c) { return c.red() > 200 && c.green() < 170 && c.blue() < 170; }
bool Yellowish(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 170; }

TEST_F(PlaneExtractionDraw, AutomaticPlanesGoFromRedToYellowAndASingleOneIsRed) {
  // The flat plate: one plane, red.
  auto* flat = InsertOperation(node);
  ASSERT_NE(flat, nullptr);
  flat->ComboBoxExtractionMethod->setCurrentIndex(2);
  flat->Rebuild();
  ASSERT_TRUE(flat->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_EQ(flat->ecPlaneExtractionComponentA1->Planes.size(), 1u);
  const QImage one = Draw(*flat, "inspection-plane-operation-one-plane");
  EXPECT_TRUE(Reddish(one.pixelColor(Window({-2, 1, 0})))) << one.pixelColor(Window({-2, 1, 0})).name().toStdString();
  flat->BtnOKClick();

  // Folded along x = 0, its right half rising at 30 degrees: two planes,
  // the first red, the last yellow.
  TFeatureTreeItem* folded = AddPlate("folded.stl", [](float x, float) { return x > 0 ? 0.577f * x : 0.0f; });
  ASSERT_NE(folded, nullptr);
  auto* two = InsertOperation(folded);
  ASSERT_NE(two, nullptr);
  two->ComboBoxExtractionMethod->setCurrentIndex(2);
  two->Rebuild();
  ASSERT_TRUE(two->GetRebuildSucceeded()) << scope.Sink.LastText();
  ASSERT_EQ(two->ecPlaneExtractionComponentA1->Planes.size(), 2u);
  const QImage img = Draw(*two, "inspection-plane-operation-two-planes");
  const QColor left = img.pixelColor(Window({-3, 1, 0})), right = img.pixelColor(Window({3, 1, 0.577f * 3}));
  EXPECT_TRUE((Reddish(left) && Yellowish(right)) || (Yellowish(left) && Reddish(right)))
      << left.name().toStdString() << " " << right.name().toStdString();
}

TEST_F(PlaneExtractionDraw, TheOperationFormsLineIsABlueArrowOverTheFirstPlanesGreenDisc) {
  auto* form = InsertOperation(node);
  ASSERT_NE(form, nullptr);
  TecLineExtractionComponentA& line = *form->ecLineExtractionComponentA1;
  line.LineStart = {-4, 2, 1};
  line.LineEnd = {4, 2, 1};
  line.Plane1Point = {0, 0, 0};
  line.Plane1Normal = {0, 0, 1};
  // Seen edge-on.
  line.Plane2Point = {0, 0, 0};
  line.Plane2Normal = {1, 0, 0};
  form->LineResult = true;
  const QImage img = Draw(*form, "inspection-plane-operation-line");
  const QColor shaft = img.pixelColor(Window({0, 2, 1}));
  EXPECT_GT(shaft.blue(), shaft.red() + 60) << shaft.name().toStdString();
  EXPECT_GT(shaft.blue(), shaft.green() + 60) << shaft.name().toStdString();
  const QColor disc = img.pixelColor(Window({-3, -3, 0}));
  EXPECT_GT(disc.green(), disc.red() + 40) << disc.name().toStdString();
  EXPECT_GT(disc.green(), disc.blue() + 40) << disc.name().toStdString();
  EXPECT_EQ(img.pixelColor(Window({-3, -7, 0})), QColor(Qt::white)) << "beyond the disc's radius of 6";
}

TEST_F(PlaneExtractionDraw, TheOperationFormsHoleIsAPurpleCentreInsideAGreenRim) {
  auto* form = InsertOperation(node);
  ASSERT_NE(form, nullptr);
  TecHoleExtractionComponentA& hole = *form->ecHoleExtractionComponentA1;
  hole.HoleCenter = {0, 0, 0};
  hole.HoleAxis = {0, 0, 1};
  hole.HoleRadius = 3;
  form->HoleResult = true;
  const QImage img = Draw(*form, "inspection-plane-operation-hole");
  // Looking down the axis: the centre's sphere, the rim's discs around it
  // inside the open cylinder, white outside.
  const QColor centre = img.pixelColor(Window({0, 0, 0}));
  EXPECT_GT(centre.red(), centre.green() + 40) << centre.name().toStdString();
  EXPECT_GT(centre.blue(), centre.green() + 40) << centre.name().toStdString();
  const QColor rim = img.pixelColor(Window({2, 0, 0}));
  EXPECT_GT(rim.green(), rim.red() + 40) << rim.name().toStdString();
  EXPECT_GT(rim.green(), rim.blue() + 40) << rim.name().toStdString();
  EXPECT_EQ(img.pixelColor(Window({5, 0, 0})), QColor(Qt::white));
}

TEST_F(PlaneExtractionDraw, TheSplineMeasuresPointsAndTubeShowInTheirColours) {
  auto* form = dynamic_cast<TOSplineMeasureFeatureForm*>(
      Document().InsertFeature(afOSplineMeasure, node, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
  const TVector3f points[] = {{-3, -3, 0}, {0, -3, 0}, {3, -3, 0}, {3, 3, 0}};
  for (const TVector3f& p : points) form->PressAt({p.X, p.Y, 10}, {0, 0, -1}, false);
  form->PressAt({0, 0, 10}, {0, 0, -1}, /*doubleClick=*/true);
  ASSERT_TRUE(form->HasSpline());
  const QImage img = Draw(*form, "inspection-spline-measure");
  EXPECT_GT(form->TubeModel->Facets.Count, 0);
  // "Tube": the ends teal, the middle points blue, the tube between green.
  for (const TVector3f& p : {points[0], points[3]}) {
    const QColor c = img.pixelColor(Window(p));
    EXPECT_GT(c.green(), c.red() + 40) << c.name().toStdString();
    EXPECT_GT(c.blue(), c.red() + 40) << c.name().toStdString();
  }
  const QColor mid = img.pixelColor(Window(points[1]));
  EXPECT_GT(mid.blue(), mid.green() + 60) << mid.name().toStdString();
  const QColor tube = img.pixelColor(Window({3, 0, 0}));
  EXPECT_GT(tube.green(), tube.red() + 40) << tube.name().toStdString();
  EXPECT_GT(tube.green(), tube.blue() + 40) << tube.name().toStdString();
  EXPECT_EQ(img.pixelColor(Window({-3, 3, 0})), QColor(Qt::white));
}

TEST_F(PlaneExtractionDraw, TheSplineMeasuresClosingPointTurnsGreyWhenTheRayPassesNearIt) {
  auto* form = dynamic_cast<TOSplineMeasureFeatureForm*>(
      Document().InsertFeature(afOSplineMeasure, node, "NONE", false, false, true));
  ASSERT_NE(form, nullptr);
  form->Rebuild();
  form->RadioButtonClosedSpline->setChecked(true);
  for (const TVector3f& p : {TVector3f{-3, -3, 0}, TVector3f{3, -3, 0}, TVector3f{3, 3, 0}})
    form->PressAt({p.X, p.Y, 10}, {0, 0, -1}, false);
  const QPoint first = Window({-3, -3, 0});
  const QColor blue = Draw(*form, "inspection-spline-measure-open").pixelColor(first);
  EXPECT_GT(blue.blue(), blue.red() + 60) << blue.name().toStdString();
  form->HoverAt({-3.2f, -3, 10}, {0, 0, -1});
  ASSERT_TRUE(form->NearEndPoint);
  const QColor grey = Draw(*form, "inspection-spline-measure-closing").pixelColor(first);
  EXPECT_LT(std::abs(grey.red() - grey.blue()), 20) << grey.name().toStdString();
  EXPECT_LT(std::abs(grey.green() - grey.blue()), 20) << grey.name().toStdString();
  EXPECT_GT(grey.red(), 80) << grey.name().toStdString();
}

}  // namespace
