// The shape source in a document window on the X server: a text shape drawn
// in the view, and the spline tube's self-intersection marks that the form
// draws over it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cmath>
#include <memory>
#include <numbers>

#include "features/FeatureTree.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/SShapeFeatureFormUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "tools/ShapeBuildUnitTools.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

constexpr TColor kBackground = 0xF0E0D0;

class ShapeSourceView : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterShapeBuildTools();
    RegisterFeatureEditorForms();
    saved = GlobalBaseProperty();
    savedApp = GlobalMordanaProperty();
    GlobalBaseProperty().BackgroundColour = kBackground;
    GlobalMordanaProperty().AutoRebuild = false;
    window = std::make_unique<TAssyFormWindow>();
    ShowDocumentWindow(*window, 760, 460);
    form = dynamic_cast<TSShapeFeatureForm*>(Doc().AddFeature(afSShape, nullptr, "NONE", false, false));
    ASSERT_NE(form, nullptr);
    Doc().AddFeature(afPModel, form->GetTreeItem(), "NONE", /*asChild=*/true, false);
    node = form->GetTreeItem()->GetFirstChild();
    // A collapsed source hides its model node.
    form->GetTreeItem()->SetExpanded(/*value=*/true);
  }
  void TearDown() override {
    window.reset();
    GlobalBaseProperty() = saved;
    GlobalMordanaProperty() = savedApp;
  }
  TAssyForm& Doc() { return window->Document(); }
  void BuildAndFrame(const TObjectTransform* start = nullptr) {
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded());
    Doc().GetItemModel(node)->Color = RGBColor(30, 60, 210);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, start);
    Doc().GetView()->ObjectTransform->Assign(t);
  }
  QImage ViewPicture() {
    Doc().InvalidateView();
    window->GLWin->update();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window->GLWin->grabFramebuffer();
  }
  static int Drawn(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        count += c.red() != ColorRed(kBackground) || c.green() != ColorGreen(kBackground) ||
                 c.blue() != int((kBackground >> 16) & 0xFF);
      }
    return count;
  }
  void Save(const QImage& image, const char* name) {
    QDir().mkpath(testsupport::TestOutputDir());
    image.save(QString(testsupport::TestOutputDir()) + "/" + name);
  }

  TGlobalBaseProperty saved;
  TGlobalMordanaProperty savedApp;
  std::unique_ptr<TAssyFormWindow> window;
  TSShapeFeatureForm* form = nullptr;
  TFeatureTreeItem* node = nullptr;
};

TEST_F(ShapeSourceView, TextShapeIsDrawnInTheView) {
  ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
  form->ComboBoxType->setCurrentIndex(stpText);
  form->ComboBoxFont->setCurrentText(QStringLiteral("DejaVu Sans"));
  // The letters stand upright along Z and face +Y, seen from +Y with Z up.
  TObjectTransform reading;
  reading.Rotation = QuaternionFromAxisAngle({0, std::sqrt(0.5f), std::sqrt(0.5f)}, std::numbers::pi_v<float>);
  BuildAndFrame(&reading);
  ASSERT_GT(Doc().GetItemModel(node)->Facets.Count, 0);
  const QImage view = ViewPicture();
  Save(view, "shape-text-view.png");
  Save(window->grab().toImage(), "shape-text-window.png");
  // The word fills a good part of the view, the corners keep the background.
  EXPECT_GT(Drawn(view), view.width() * view.height() / 50);
  const QColor corner = view.pixelColor(1, 1);
  EXPECT_EQ(corner.red(), ColorRed(kBackground));
}

TEST_F(ShapeSourceView, TubeMarksItsSelfIntersectionsInTheView) {
  ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
  form->ComboBoxType->setCurrentIndex(stpCatmullRomSpline);
  form->ChBoxMinimizeSelfIntersection->setChecked(true);
  BuildAndFrame();
  TqeCreateSplineCylinderComponentA& tube = *form->Shapes.qeCreateSplineCylinderComponentA1;
  ASSERT_FALSE(tube.Crossings.empty());
  // The open form draws its marks; they lie inside the tube, so with the
  // tube hidden they show alone.
  form->ShowForm();
  GetItemFeatureInterface(node)->SetVisible(/*value=*/false);
  const QImage marks = ViewPicture();
  Save(marks, "shape-tube-marks.png");
  tube.Crossings.clear();
  tube.RingMoves.clear();
  // The view's own decorations (the logo) are in both pictures.
  const QImage plain = ViewPicture();
  ASSERT_EQ(plain.size(), marks.size());
  int differing = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) differing += plain.pixel(x, y) != marks.pixel(x, y);
  EXPECT_GT(differing, 20);
}

}  // namespace
