// The initial-placement feature drawn by a document with a renderer, read
// back from an off-screen view looking down Z: the display models of the
// visible components posed by their matrices, the current one green,
// nothing while DrawComponents is off, and the faceplate model carried by
// the module in the transparency pass while a faceplate is current.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/PModelFeatureUnit.h"
#include "features/gl/DrawingView.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"

namespace {

// Each test builds small STL boxes in a temporary folder, hands them to the feature as components,
// draws both passes off-screen and judges single pixels by colour. The fixture owns the components
// while the feature refers to them by raw pointer, so the feature has to go first. Test points are
// given in model coordinates and projected through the same view that drew the image. A component
// is chosen by its index, which follows the order in which it was added.
constexpr int kInitialDrawSize = 200;

bool InitialDrawWhite(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
// The margin between channels, not a fixed colour, decides, so shading may darken the surface:
// (210, 40, 40) passes, and so does (105, 20, 20), while any grey fails.
bool InitialDrawReddish(const QColor& c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; }
bool InitialDrawGreenish(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }

class InitialPlacementDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing = std::make_unique<drawfix::TEditorDrawView>(kInitialDrawSize, 5);
    drawfix::LookDownZ(drawing->View().View());
    f = std::make_unique<TOInitialPlacementFeature>(&drawing->Document());
    f->SetInputModel(&input);
    f->SetOutputModel(&output);
  }
  void TearDown() override {
    // The models go before the renderer, the renderer before its view.
    f.reset();
    // The feature's component list points into these objects, so they are released only after the
    // feature is gone.
    owned.clear();
    plate.reset();
    drawing.reset();
  }

  // T must derive from TdovComponent, since the cast back from the owning pointer is static. Names
  // must differ within a test, as each one becomes the file the box is written to. Display models
  // are not refreshed here; the test calls RefreshDisplayModels once its components are in place.
  template <class T>
  T* Add(const std::string& name, const TVector3f& lo, const TVector3f& hi, TColor colour) {
    const std::string file = dir.File(name + ".stl");
    component_test::WriteBox(file, lo, hi);
    owned.push_back(std::make_unique<T>());
    auto* c = static_cast<T*>(owned.back().get());
    c->SetVisualModel(file);
    c->GetVisualSysModel()->Color = colour;
    c->SetVisible(true);
    f->GetComponents().Add(c);
    return c;
  }

  QImage Render(const std::function<void()>& draw, const char* name = nullptr) {
    // The vertical flip brings the image's rows into line with the pixel coordinates that At looks
    // up.
    return RenderOffscreen(drawing->View(), draw, name).mirrored();
  }
  QImage Both(const char* name = nullptr) {
    // Both passes go into one image, so the transparent pass blends over what the first one left.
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
  std::vector<std::unique_ptr<TdovComponent>> owned;
  std::unique_ptr<TPModelFeature> plate;
  std::unique_ptr<TOInitialPlacementFeature> f;
};

TEST_F(InitialPlacementDraw, DrawsTheVisibleComponentsPosedAndTheCurrentOneGreen) {
  // A blank image would satisfy the white checks, so the test stops here if the renderer is
  // unusable.
  ASSERT_TRUE(drawing->Document().GetRenderer()->Usable);
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main", {-1, -1, -1}, {1, 1, 1}, RGBColor(210, 40, 40));
  auto* other = Add<THearingInstrumentFreeFloatingComponent>("other", {-1, -1, -1}, {1, 1, 1}, RGBColor(210, 40, 40));
  auto* hidden = Add<THearingInstrumentFreeFloatingComponent>("hidden", {3, -1, -1}, {5, 1, 1}, RGBColor(210, 40, 40));
  main->SetMatrix(TranslationMatrix4x4f(-3, 3, 0));
  other->SetMatrix(TranslationMatrix4x4f(-3, -3, 0));
  f->RefreshDisplayModels();
  f->SetCurrentComponent(0);
  // Switched off only after the refresh, so the flag was still on when the display models were
  // made.
  hidden->SetVisible(false);

  // All points lie on the plane of the boxes' top faces, z = 1. The main box, moved by (-3, 3),
  // covers x -4 to -2 and y 2 to 4, with its centre at (-3, 3); the origin is where both posed
  // boxes would appear if their matrices were ignored.
  const TVector3f current{-3, 3, 1}, posed{-3, -3, 1}, unposed{0, 0, 1}, away{4, 0, 1};
  const QImage plain = Both("initial-placement-draw");
  EXPECT_TRUE(InitialDrawGreenish(At(plain, current))) << "the current component";
  EXPECT_TRUE(InitialDrawReddish(At(plain, posed))) << "posed by its matrix in its own colour";
  EXPECT_TRUE(InitialDrawWhite(At(plain, unposed)));
  EXPECT_TRUE(InitialDrawWhite(At(plain, away))) << "a hidden component is not drawn";
  f->DrawComponents = false;
  const QImage none = Both();
  EXPECT_TRUE(InitialDrawWhite(At(none, current)));
  EXPECT_TRUE(InitialDrawWhite(At(none, posed)));
}

TEST_F(InitialPlacementDraw, TheFaceplateModelShowsWhileAFaceplateIsCurrent) {
  ASSERT_TRUE(drawing->Document().GetRenderer()->Usable);
  plate = std::make_unique<TPModelFeature>();
  component_test::WriteBox(dir.File("plate.stl"), {-2, -2, -1}, {2, 2, 0});
  plate->GetModel()->LoadFromFile(dir.File("plate.stl"), nullptr, 0, 100, false);
  plate->GetModel()->RecalcNormals(nullptr, true, true);
  plate->SetState(rsBuilt);
  ASSERT_TRUE(f->AddFeatureLinkFaceplate(plate.get()));
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main", {-0.5f, -0.5f, -3}, {0.5f, 0.5f, -2},
                                                               RGBColor(210, 40, 40));
  Add<THearingInstrumentFaceplateComponent>("face", {-0.5f, -0.5f, -3}, {0.5f, 0.5f, -2}, RGBColor(210, 40, 40));
  main->SetMatrix(TranslationMatrix4x4f(3, 3, 0));
  f->BuildFaceplateDisplayModel();
  f->RefreshDisplayModels();
  // Moved by (3, 3), the plate covers 1 to 5 in x and y, and the module only 2.5 to 3.5. So 4.5 is
  // on the moved plate but outside both the module and the unmoved plate, which ends at 2.
  const TVector3f carried{4.5f, 4.5f, 1};
  f->SetCurrentComponent(0);
  EXPECT_TRUE(InitialDrawWhite(At(Both(), carried))) << "not while the module is current";
  f->SetCurrentComponent(1);
  const QImage shown = Both("initial-placement-draw-faceplate");
  const QColor c = At(shown, carried);
  EXPECT_FALSE(InitialDrawWhite(c)) << "the faceplate model, moved with the module";
  // $FFFF00 has blue and green full and no red: cyan, blended with white.
  EXPECT_GT(c.blue(), c.red() + 20);
  EXPECT_GT(c.green(), c.red() + 20);
  // The point is inside the unmoved plate (-2 to 2), but outside the moved one and the faceplate
  // component's own box (-0.5 to 0.5).
  EXPECT_TRUE(InitialDrawWhite(At(shown, TVector3f{-1.5f, -1.5f, 1}))) << "not where the unmoved model lies";
}

}  // namespace
