// The place-components feature drawn by a document with a renderer, read
// back from an off-screen view looking down Z: the display models of the
// visible components only, a transparent one only in the transparency pass
// and sorted back to front there, and the current stage model (or the main
// electronics' cut model in its place) only while the edit form is shown
// and the stage model is to be drawn.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "features/FeatureTestSupport.h"
#include "features/gl/DrawingView.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"

namespace {

constexpr int kPlaceDrawSize = 200;

bool PlaceDrawWhite(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
bool PlaceDrawReddish(const QColor& c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; }
bool PlaceDrawGreenish(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
bool PlaceDrawBluish(const QColor& c) { return c.blue() > c.red() + 40 && c.blue() > c.green() + 40; }

class PlaceComponentsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing = std::make_unique<drawfix::TEditorDrawView>(kPlaceDrawSize, 5);
    drawfix::LookDownZ(drawing->View().View());
    f = std::make_unique<TOPlaceComponentsFeature>(&drawing->Document());
    // The shell: a flat box below the components.
    component_test::WriteBox(dir.File("shell.stl"), {-6, -6, -4}, {6, -3, -3});
    input.LoadFromFile(dir.File("shell.stl"), nullptr, 0, 100, false);
    input.RecalcNormals(nullptr, true, true);
    input.Color = RGBColor(40, 200, 40);
    f->SetInputModel(&input);
    f->SetOutputModel(&output);
  }
  void TearDown() override {
    // The models go before the renderer, the renderer before its view.
    f.reset();
    input.Clear();
    output.Clear();
    drawing.reset();
  }

  // A floating component whose visual model is a box, coloured Colour.
  THearingInstrumentFreeFloatingComponent* Add(const std::string& name, const TVector3f& lo, const TVector3f& hi,
                                               TColor colour) {
    const std::string file = dir.File(name + ".stl");
    component_test::WriteBox(file, lo, hi);
    auto* c = new THearingInstrumentFreeFloatingComponent();
    c->SetVisualModel(file);
    c->GetVisualSysModel()->Color = colour;
    c->SetVisible(true);
    f->Components().Add(c);
    return c;
  }

  QImage Render(const std::function<void()>& draw, const char* name = nullptr) {
    return RenderOffscreen(drawing->View(), draw, name).mirrored();
  }
  QImage Both(const char* name = nullptr) {
    return Render(
        [&] {
          f->OpenGLDraw(0);
          f->OpenGLDraw(1);
        },
        name);
  }
  QColor At(const QImage& img, const TVector3f& p) {
    int x = 0, y = 0;
    drawfix::ModelPointPixel(drawing->View().View(), p, x, y);
    return img.pixelColor(x, y);
  }

  TTempDir dir;
  std::unique_ptr<drawfix::TEditorDrawView> drawing;
  TSysModel input, output;
  std::unique_ptr<TOPlaceComponentsFeature> f;
};

TEST_F(PlaceComponentsDraw, DrawsTheVisibleComponentsAndTheStageModelWhileEditing) {
  ASSERT_TRUE(drawing->Document().GetRenderer()->Usable);
  Add("left", {-5, -1, -1}, {-3, 1, 1}, RGBColor(210, 40, 40));
  auto* hidden = Add("right", {3, -1, -1}, {5, 1, 1}, RGBColor(40, 40, 210));
  // Posed by its matrix: the display model sits 3 up from the visual one.
  auto* raised = Add("middle", {-1, -1, -1}, {1, 1, 1}, RGBColor(40, 40, 210));
  raised->SetMatrix(TranslationMatrix4x4f(0, 3, 0));
  f->RefreshDisplayModels();
  hidden->SetVisible(false);
  f->ResetStageModel(0);

  const TVector3f left{-4, 0, 1}, right{4, 0, 1}, raisedAt{0, 3, 1}, unposed{0, 0, 1}, shell{0, -4.5f, -3};
  const QImage plain = Both("place-components-draw");
  EXPECT_TRUE(PlaceDrawReddish(At(plain, left))) << "a visible component";
  EXPECT_TRUE(PlaceDrawWhite(At(plain, right))) << "a hidden component is not drawn";
  EXPECT_TRUE(PlaceDrawBluish(At(plain, raisedAt))) << "the display model is posed by the matrix";
  EXPECT_TRUE(PlaceDrawWhite(At(plain, unposed)));
  EXPECT_TRUE(PlaceDrawWhite(At(plain, shell))) << "no stage model without the edit form";
  EXPECT_TRUE(PlaceDrawWhite(plain.pixelColor(0, 0)));

  // The edit form shown: the current stage model too, unless it is not to
  // be drawn.
  std::unique_ptr<IFeatureEditor> editor = std::make_unique<feature_test::TTestEditor>();
  auto* shown = static_cast<feature_test::TTestEditor*>(editor.get());
  f->SetForm(editor);
  shown->visible = true;
  const QImage editing = Both("place-components-draw-editing");
  EXPECT_TRUE(PlaceDrawGreenish(At(editing, shell))) << "the current stage model";
  EXPECT_TRUE(PlaceDrawReddish(At(editing, left)));
  f->DrawStageModel = false;
  EXPECT_TRUE(PlaceDrawWhite(At(Both(), shell)));
  f->DrawStageModel = true;
  // No cut model yet: the stage model stands in for it.
  f->CutModelCurrent = true;
  EXPECT_TRUE(PlaceDrawGreenish(At(Both(), shell)));
  f->CutModelCurrent = false;
  shown->visible = false;
  EXPECT_TRUE(PlaceDrawWhite(At(Both(), shell)));
}

TEST_F(PlaceComponentsDraw, ATransparentDisplayModelIsDrawnSortedInTheTransparencyPass) {
  ASSERT_TRUE(drawing->Document().GetRenderer()->Usable);
  // Two boxes in one visual model, the upper (nearer the eye) first.
  const std::string file = dir.File("pair.stl");
  {
    TSysModel pair;
    component_test::WriteBox(dir.File("upper.stl"), {-1, -1, 2}, {1, 1, 3});
    component_test::WriteBox(dir.File("lower.stl"), {-1, -1, -3}, {1, 1, -2});
    TSysModel lower;
    pair.LoadFromFile(dir.File("upper.stl"), nullptr, 0, 100, false);
    lower.LoadFromFile(dir.File("lower.stl"), nullptr, 0, 100, false);
    pair.AppendModel(lower, false);
    pair.SaveToSTLFile(file, nullptr);
  }
  auto* c = new THearingInstrumentFreeFloatingComponent();
  c->SetVisualModel(file);
  c->GetVisualSysModel()->Color = RGBColor(210, 40, 40);
  c->SetVisible(true);
  f->Components().Add(c);
  f->RefreshDisplayModels();
  TSysModel* shown = f->DisplayModel(0);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->Facets.Count, 24);
  shown->TransparencyLevel = 50;
  shown->RenderInvalid = 1;
  const auto firstZ = [&] {
    TSysFacet* first = shown->Facets.First;
    return (first->Vertex[0]->Z + first->Vertex[1]->Z + first->Vertex[2]->Z) / 3;
  };
  ASSERT_GT(firstZ(), 1.5f) << "the upper box comes first as loaded";

  const TVector3f centre{0, 0, 3};
  EXPECT_TRUE(PlaceDrawWhite(At(Render([&] { f->OpenGLDraw(0); }), centre))) << "not in the opaque pass";
  EXPECT_GT(firstZ(), 1.5f) << "the opaque pass does not sort";
  const QImage blended = Render([&] { f->OpenGLDraw(1); }, "place-components-draw-transparent");
  const QColor c1 = At(blended, centre);
  EXPECT_FALSE(PlaceDrawWhite(c1));
  EXPECT_GT(c1.red(), c1.blue()) << "blended towards the component's red";
  EXPECT_LT(firstZ(), -1.5f) << "sorted back to front along the view";
  float last = -1e30f;
  for (TSysFacet* facet : shown->Facets) {
    const float z = (facet->Vertex[0]->Z + facet->Vertex[1]->Z + facet->Vertex[2]->Z) / 3;
    EXPECT_GE(z, last - 0.5f);
    last = std::max(last, z);
  }
}

// While the main electronics is current the editor shows the shell cut at
// its plane in place of the stage model.
TEST_F(PlaceComponentsDraw, TheCurrentCutModelStandsInForTheStageModel) {
  ASSERT_TRUE(drawing->Document().GetRenderer()->Usable);
  auto* main = new THearingInstrumentMainElectronicsComponent();
  f->Components().Add(main);
  // The plane y = -4.5 through the shell's band (y -6 .. -3), normal +Y.
  main->SetMatrix(TranslationMatrix4x4f(0, -4.5f, 0));
  f->ResetStageModel(0);
  f->BuildMainElectronicsCutModel();
  ASSERT_NE(f->MainElectronicsCutModel(), nullptr);
  ASSERT_GT(f->MainElectronicsCutModel()->Facets.Count, 0);
  std::unique_ptr<IFeatureEditor> editor = std::make_unique<feature_test::TTestEditor>();
  auto* shown = static_cast<feature_test::TTestEditor*>(editor.get());
  f->SetForm(editor);
  shown->visible = true;

  const TVector3f above{0, -3.5f, -3}, below{0, -5.5f, -3};
  const QImage stage = Both();
  EXPECT_TRUE(PlaceDrawGreenish(At(stage, above)));
  EXPECT_TRUE(PlaceDrawGreenish(At(stage, below)));
  f->CutModelCurrent = true;
  const QImage cut = Both("place-components-draw-cut");
  EXPECT_TRUE(PlaceDrawWhite(At(cut, above))) << "cut away above the plane";
  EXPECT_TRUE(PlaceDrawGreenish(At(cut, below)));
  shown->visible = false;
}

}  // namespace
