// The distance and angle measures drawn in an off-screen view looking down
// -Z: point pairs give one black line and one label each; the angle of two
// faces of a box stands at the middle of their common edge in the true
// display and at the first face's centre in the local one, moved by the
// display choice alone (the centres read back through gluProject). The
// pictures are saved.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/IAngleMeasureFeatureFormUnit.h"
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/TempDir.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

constexpr int kDistAngleMeasureDrawSize = 240;

class DistAngleMeasureDraw : public ::testing::Test {
 protected:
  DistAngleMeasureDraw() : view(kDistAngleMeasureDrawSize, 6, /*accelerated=*/false) {}
  void SetUp() override {
    GlobalMordanaProperty().AutoLoad = false;
    RegisterPartAndSourceForms();
    RegisterInspectionFolderForms();
    drawfix::LookDownZ(GL());
    Document().InitFeatureTree();
    Document().SetView(&GL());
    GL().MakeCurrent();
    // The box [-4, 4] x [-4, 4] x [0, 8] of unit cells.
    TSysModel box;
    std::vector<TSysVertex*> v;
    for (int k = 0; k <= 1; ++k)
      for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i) v.push_back(box.AddVertex({8.0f * i - 4, 8.0f * j - 4, 8.0f * k}));
    // Two triangles a side, facing out.
    const int quads[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    for (const auto& q : quads) {
      box.AddFacet(v[size_t(q[0])], v[size_t(q[1])], v[size_t(q[2])]);
      box.AddFacet(v[size_t(q[0])], v[size_t(q[2])], v[size_t(q[3])]);
    }
    const std::string path = dir.File("box.stl");
    box.SaveToSTLFile(path, nullptr);
    IFeatureInterface* source = GetFeatureInterface(Document().AddFileFeatureForm(path));
    ASSERT_NE(source, nullptr);
    node = source->GetTreeItem()->GetFirstChild();
    Document().DeselectAll();
    node->SetSelected(true);
  }
  void TearDown() override { Document().SetView(nullptr); }
  TwyOpenGLWindowComponentA& GL() { return view.View().View(); }
  TDrawingDocument& Document() { return view.Document(); }
  template <class F>
  F* Add(TAssyFeature kind) {
    Document().DeselectAll();
    node->SetSelected(true);
    IFeatureInterface* f =
        GetFeatureInterface(Document().AddFeature(kind, Document().FeatureTree.GetLast(), "NONE", false, false));
    return f ? dynamic_cast<F*>(f->GetTreeItem()->GetData()) : nullptr;
  }
  // A plane on the box's facets hit by rays along Dir through Points.
  TIPlaneExtractFeatureForm* Face(const std::vector<TVector3f>& points, const TVector3f& dir) {
    auto* form = Add<TIPlaneExtractFeatureForm>(afIPlaneExtract);
    TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
    for (const TVector3f& p : points) sel.MarkClosest(false, p, dir, ssaef_Facets);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    form->SetState(rsBuilt);
    return form;
  }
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
  QPoint Window(const TVector3f& p) {
    double x = 0, y = 0;
    inspfix::ProjectToWindow(GL(), p, x, y);
    return {int(std::lround(x)), int(std::lround(y))};
  }
  // Whether a pixel within R of P is dark (a black line).
  static bool DarkNear(const QImage& img, QPoint p, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const QColor c = img.pixelColor(p.x() + dx, p.y() + dy);
        if (c.red() < 90 && c.green() < 90 && c.blue() < 90) return true;
      }
    return false;
  }

  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view;
  TTempDir dir;
  TFeatureTreeItem* node = nullptr;
};

TEST_F(DistAngleMeasureDraw, PointPairsGiveALineAndALabelEach) {
  auto* first = Add<TIPointExtractFeatureForm>(afIPointExtract);
  auto* second = Add<TIPointExtractFeatureForm>(afIPointExtract);
  ASSERT_NE(second, nullptr);
  first->ExtractedPoints = {{-3, -3, 8}, {-3, 0, 8}, {-3, 3, 8}};
  second->ExtractedPoints = {{1, -3, 8}, {1, 0, 8}, {1, 3, 8}};
  first->ExtractedNormals = second->ExtractedNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  first->SetState(rsBuilt);
  second->SetState(rsBuilt);
  auto* form = Add<TIDistMeasureFeatureForm>(afIDistMeasure);
  form->SetVisible(true);
  form->AddFeatureLink(first->GetTreeItem());
  form->AddFeatureLink(second->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << scope.Sink.LastText();
  const QImage img = Draw(*form, "inspection-distance-measure-points");
  for (float y : {-3.0f, 0.0f, 3.0f}) {
    // The line, left of its label, which starts at the midpoint.
    EXPECT_TRUE(DarkNear(img, Window({-2, y, 8}))) << y;
    // The label: white inside its black frame, up and right of the middle.
    const QPoint mid = Window({-1, y, 8});
    EXPECT_EQ(img.pixelColor(mid.x() + 6, mid.y() + 4), QColor(Qt::white)) << y;
  }
  EXPECT_EQ(form->MemoDisplay->toPlainText().toStdString(), form->GetTreeItem()->GetText() + "\n4.00 mm");
  // Without a result nothing is drawn.
  form->AddFeatureLink(first->GetTreeItem());
  const QImage none = Draw(*form, "inspection-distance-measure-dropped");
  EXPECT_FALSE(DarkNear(none, Window({-2, 0, 8})));
}

TEST_F(DistAngleMeasureDraw, TheArcMovesWithTheDisplayChoiceWithoutARebuild) {
  TIPlaneExtractFeatureForm* top = Face({{-1, -1, 20}, {1, 1, 20}}, {0, 0, -1});
  TIPlaneExtractFeatureForm* side = Face({{20, -1, 3}, {20, 1, 5}}, {-1, 0, 0});
  auto* form = Add<TIAngleMeasureFeatureForm>(afIAngleMeasure);
  form->SetVisible(true);
  form->ChBoxDisplayBillboard->setChecked(false);
  form->AddFeatureLink(top->GetTreeItem());
  form->AddFeatureLink(side->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << scope.Sink.LastText();
  ASSERT_TRUE(form->GeometryValid);

  // True display: the middle of the common edge x = 4, z = 8.
  QImage img = Draw(*form, "inspection-angle-measure-true");
  ASSERT_TRUE(form->ArcDrawn);
  const TVector3f edgeMiddle = VectorScale3f(VectorAdd3f(form->SegmentA, form->SegmentB), 0.5f);
  EXPECT_NEAR(edgeMiddle.X, 4, 1e-3f);
  EXPECT_NEAR(edgeMiddle.Z, 8, 1e-3f);
  EXPECT_NEAR(VectorDistance3f(form->ArcCentre, edgeMiddle), 0, 1e-5f);
  // The legs run into the top face (-x) and down the side (-z).
  EXPECT_NEAR(form->ArcLeg1.X, -1, 1e-4f);
  EXPECT_NEAR(form->ArcLeg2.Z, -1, 1e-4f);
  std::vector<TVector3f> outline = top->OutlinePolygon();
  TVector3f centroid{};
  for (const TVector3f& p : outline) centroid = VectorAdd3f(centroid, VectorScale3f(p, 1.0f / float(outline.size())));
  const QPoint trueCentre = Window(edgeMiddle), localCentre = Window(centroid);
  EXPECT_GT(std::abs(trueCentre.x() - localCentre.x()), 10);
  // The top leg (width 2) from the edge inwards, and the arc a radius in.
  EXPECT_TRUE(DarkNear(img, Window(VectorAdd3f(edgeMiddle, {-1, 0, 0}))));
  EXPECT_TRUE(DarkNear(img, Window(VectorAdd3f(edgeMiddle, {-2, 0, 0}))));
  EXPECT_FALSE(DarkNear(img, localCentre));
  EXPECT_EQ(form->LabelAngle->text().toStdString(), "90.000");

  // Local display: the same references, the arc at the top's centre.
  form->RadioGroupIntersectionDisplay->SetItemIndex(1);
  img = Draw(*form, "inspection-angle-measure-local");
  EXPECT_NEAR(VectorDistance3f(form->ArcCentre, centroid), 0, 1e-4f);
  EXPECT_TRUE(DarkNear(img, localCentre));
  EXPECT_FALSE(DarkNear(img, Window(VectorAdd3f(edgeMiddle, {-0.2f, 0, 0}))));

  // "Show outer" changes the label as the view draws, without a rebuild
  // (the stored angle stays).
  form->RadioGroupAngleDisplay->SetItemIndex(1);
  Draw(*form, "inspection-angle-measure-outer");
  EXPECT_EQ(form->LabelAngle->text().toStdString(), "270.000");
  EXPECT_NEAR(form->Angle, 90.0, 1e-9);
}

TEST_F(DistAngleMeasureDraw, ParallelFacesHaveNoCommonEdgeAndStandAtTheFirstFace) {
  TIPlaneExtractFeatureForm* top = Face({{-1, -1, 20}, {1, 1, 20}}, {0, 0, -1});
  TIPlaneExtractFeatureForm* bottom = Face({{-1, -1, -20}, {1, 1, -20}}, {0, 0, 1});
  auto* form = Add<TIAngleMeasureFeatureForm>(afIAngleMeasure);
  form->ChBoxDisplayBillboard->setChecked(false);
  form->AddFeatureLink(top->GetTreeItem());
  form->AddFeatureLink(bottom->GetTreeItem());
  ASSERT_TRUE(form->ResultValid) << scope.Sink.LastText();
  EXPECT_NEAR(VectorLength3f(form->LineDirection), 0, 1e-6f);
  // The true display falls back to the local one.
  ASSERT_EQ(form->RadioGroupIntersectionDisplay->GetItemIndex(), 0);
  Draw(*form, "inspection-angle-measure-parallel");
  ASSERT_TRUE(form->ArcDrawn);
  std::vector<TVector3f> outline = top->OutlinePolygon();
  TVector3f centroid{};
  for (const TVector3f& p : outline) centroid = VectorAdd3f(centroid, VectorScale3f(p, 1.0f / float(outline.size())));
  EXPECT_NEAR(VectorDistance3f(form->ArcCentre, centroid), 0, 1e-4f);
}

}  // namespace
