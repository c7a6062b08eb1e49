// The teeth setup and teeth measure nodes in an off-screen view looking down
// -Z with a fixed camera at an arch of eight boxes side by side (tops at
// z = 10): the tooth editor takes the clicks the setup form hands on at the
// window places of known points and draws them as blue spheres with the
// black width arrow; the measure draws a counted width as a green arrow and
// its arch curve as a tube.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRadioButton>
#include <QStatusBar>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/PTeethExtraFormUnit.h"
#include "inspection/qt/PTeethMeasureFeatureFormUnit.h"
#include "inspection/qt/PTeethSetupFeatureFormUnit.h"
#include "inspection/voTeethSetupComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"

namespace {

constexpr int kTeethDrawSize = 200;

class TeethDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPartAndSourceForms();
    drawfix::LookDownZ(GL());
    Document().InitFeatureTree();
    Document().SetView(&GL());
    GL().MakeCurrent();
    for (int i = 0; i < 8; ++i) {
      TSysModel box;
      ifeaturefix::MakeBox(box, {-40.0f + 10.0f * float(i), -20, 0}, {-30.0f + 10.0f * float(i), 20, 10});
      const std::string path = dir.File("tooth" + std::to_string(i) + ".stl");
      box.SaveToSTLFile(path, nullptr);
      Document().AddFileFeatureForm(path);
    }
    setup =
        dynamic_cast<TPTeethSetupFeatureForm*>(Document().InsertTeethSetupFeature(Document().FeatureTree.GetLast()));
    ASSERT_NE(setup, nullptr);
    setup->RefreshPickModel();
    setup->ToothEditor().SetDocument(&Document());
  }
  void TearDown() override { Document().SetView(nullptr); }
  TwyOpenGLWindowComponentA& GL() { return view.View().View(); }
  TDrawingDocument& Document() { return view.Document(); }

  // The mouse position (y from the top) of a world point.
  void MouseAt(const TVector3f& p, int& x, int& y) {
    double wx = 0, wy = 0;
    inspfix::ProjectToWindow(GL(), p, wx, wy);
    x = static_cast<int>(std::lround(wx));
    y = kTeethDrawSize - static_cast<int>(std::lround(wy));
  }
  // A left click on the form at the window place of P.
  void Click(TFeatureForm& form, const TVector3f& p, bool doubleClick = false) {
    int x = 0, y = 0;
    MouseAt(p, x, y);
    TShiftState left;
    left.Include(ssLeft);
    if (doubleClick) left.Include(ssDouble);
    form.MouseDown(mbLeft, left, x, y);
    form.MouseUp(mbLeft, TShiftState{}, x, y);
  }
  QImage Render(const std::function<void()>& draw, const char* name) {
    return RenderOffscreen(
        view.View(),
        [&draw] {
          glClearColor(1, 1, 1, 1);
          glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
          draw();
        },
        name);
  }
  static int Count(const QImage& picture, const std::function<bool(const QColor&)>& is) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += is(picture.pixelColor(x, y)) ? 1 : 0;
    return n;
  }

  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view{kTeethDrawSize, 1, /*accelerated=*/false};
  TTempDir dir;
  TPTeethSetupFeatureForm* setup = nullptr;
};

TEST_F(TeethDraw, EditorTakesTheClicksOfTheViewAndDrawsTheWidth) {
  setup->ToothButtonClick(0, 1);
  TPTeethExtraForm& editor = setup->ToothEditor();
  editor.AutoShift = false;
  const TVector3f a{-20, 5, 10}, b{15, -5, 10};
  Click(*setup, a);
  Click(*setup, b);
  ASSERT_TRUE(editor.Setup().HasToothWidth(0, 1));
  // Within the world size of a few pixels (the view spans about 100 units).
  EXPECT_NEAR(editor.Setup().GetToothWidth(0, 1), std::hypot(35.0, 10.0), 1.5);
  EXPECT_EQ(editor.StatusBar->currentMessage().toStdString(), "Edit the points defining the tooth width.");

  const QImage picture = Render([this] { setup->OpenGLDraw(0); }, "teeth-editor-width");
  EXPECT_GT(Count(picture, [](const QColor& c) { return c.blue() > 100 && c.red() < 60 && c.green() < 60; }), 0)
      << "the two points";
  EXPECT_GT(Count(picture, [](const QColor& c) { return c.lightness() < 40; }), 10) << "the black width arrow";
  editor.hide();
}

TEST_F(TeethDraw, MeasureDrawsTheCountedWidthGreenAndTheCurveAsATube) {
  TvoTeethSetupComponentA& teeth = setup->Setup();
  teeth.SetToothPoint(0, 1, 0, {-30, 10, 50}, {0, 0, -1}, {-30, 10, 10});
  teeth.SetToothPoint(0, 1, 1, {0, 10, 50}, {0, 0, -1}, {0, 10, 10});
  auto* measure =
      dynamic_cast<TPTeethMeasureFeatureForm*>(Document().InsertTeethMeasureFeature(Document().FeatureTree.GetLast()));
  ASSERT_NE(measure, nullptr);
  measure->RefillPickModel();
  for (int32_t i = 0; i < Document().FeatureTree.Count(); ++i)
    if (Document().FeatureTree.GetItem(i)->GetData() == setup)
      measure->AddFeatureLink(Document().FeatureTree.GetItem(i));
  ASSERT_EQ(measure->LinkedTeethSetup(), setup);
  measure->RBRightPlus[0]->setChecked(true);
  const auto green = [](const QColor& c) { return c.green() > 60 && c.red() < 40 && c.blue() < 40; };
  const QImage arrow = Render([measure] { measure->OpenGLDraw(0); }, "teeth-measure-width");
  EXPECT_GT(Count(arrow, green), 10) << "R1's width counted plus";

  Click(*measure, {-30, -12, 10});
  Click(*measure, {0, -16, 10});
  Click(*measure, {30, -12, 10});
  Click(*measure, {30, -12, 10}, /*doubleClick=*/true);
  EXPECT_EQ(measure->ControlPoints().Count, 3);
  ASSERT_EQ(measure->SplineOperations().Count, 1);
  measure->RBRightNul[0]->setChecked(true);
  const QImage tube = Render([measure] { measure->OpenGLDraw(0); }, "teeth-measure-tube");
  EXPECT_GT(measure->GetTubeModel().Facets.Count, 0);
  EXPECT_GT(measure->MeasuredSplineLength, 60.0f);
  EXPECT_GT(Count(tube, [](const QColor& c) { return c.red() == c.green() && c.green() == c.blue() && c.red() < 200; }),
            20)
      << "the grey tube";
  EXPECT_EQ(Count(tube, green), 0) << "no width counted";
}

}  // namespace
