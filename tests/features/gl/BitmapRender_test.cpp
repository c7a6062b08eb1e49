// Models drawn into pictures without a window: the picture's size and
// depth with oversampling, a sphere's colour at the centre and the
// background at the corners, a textured model, a file that cannot be
// loaded, and the user's lighting settings left as they were.

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/niOpenGLBitmapRenderUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"

namespace {

// Channels sit in the byte order PixelAt reads, blue first. As ints, their differences can go
// negative and products such as 3 * centre.R cannot wrap.
struct TBGR {
  int B, G, R;
};

// Steps three bytes a pixel, so it suits only 24-bit pictures, which the renders below leave even
// when handed a 32-bit one. Neither x nor y is checked against the size.
TBGR PixelAt(const TPicture& p, int x, int y) {
  const uint8_t* q = p.ScanLine(y) + x * 3;
  return {q[0], q[1], q[2]};
}

// Takes red first, unlike TBGR's field order. The tolerance is inclusive and applies to each
// channel alone: 250 with tolerance 2 accepts 248 to 252.
bool Near(const TBGR& c, int r, int g, int b, int tolerance) {
  return std::abs(c.R - r) <= tolerance && std::abs(c.G - g) <= tolerance && std::abs(c.B - b) <= tolerance;
}

class BitmapRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    PinGLDriverModules();
    // Copied before the first change below, so TearDown can put everything back even when an
    // ASSERT ends a test early.
    saved = GlobalBaseProperty();
    // The user's own settings, which no render may change.
    GlobalBaseProperty().LightingType = lt_POINT;
    GlobalBaseProperty().TwoSidedLighting = tsl_HARDWARE;
    GlobalBaseProperty().LightDiffuse = 0.55f;
    GlobalBaseProperty().MaterialShininess = 12;
    GlobalBaseProperty().UseAcceleration = true;
    meshfix::MakeSphere(sphere, 3);
    for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 20));
    sphere.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    sphere.Color = RGBColor(30, 60, 210);
  }
  void TearDown() override { GlobalBaseProperty() = saved; }

  // Repeats the values stored in SetUp, so change both together. Exact float equality works
  // because the number is only stored, not computed.
  void ExpectSettingsKept() {
    const TGlobalBaseProperty& s = GlobalBaseProperty();
    EXPECT_EQ(s.LightingType, lt_POINT);
    EXPECT_EQ(s.TwoSidedLighting, tsl_HARDWARE);
    EXPECT_EQ(s.LightDiffuse, 0.55f);
    EXPECT_EQ(s.MaterialShininess, 12.0f);
    EXPECT_TRUE(s.UseAcceleration);
  }

  TGlobalBaseProperty saved;
  TSysModel sphere;
};

TEST_F(BitmapRenderTest, EmptyPictureMakesNoContext) {
  TniOpenGLBitmapRender render;
  TPicture empty(0, 0, 32);
  render.RenderModel(empty, &sphere);
  EXPECT_EQ(render.ContextsMade, 0);
  // The depth stays at 32 here, whereas a render with pixels to fill turns the picture to 24 bits.
  EXPECT_EQ(empty.BitCount(), 32);
  EXPECT_TRUE(empty.Empty());
}

TEST_F(BitmapRenderTest, OversampledSphereShowsItsColourOnTheBackground) {
  TniOpenGLBitmapRender render;
  render.Oversampling = 2;
  render.Zoom = 0.5f;
  render.Perspective = 1;
  render.BackgroundColor = RGBColor(250, 240, 200);
  render.ViewDirection = {1, -1, 1};
  TPicture picture(100, 100, 32);
  render.RenderModel(picture, &sphere);
  EXPECT_EQ(render.ContextsMade, 1);
  // 100 pixels a side times Oversampling 2 gives 200 rendered, while the caller's picture keeps
  // its 100.
  EXPECT_EQ(render.RenderedWidth, 200);
  EXPECT_EQ(render.RenderedHeight, 200);
  ASSERT_EQ(picture.Width(), 100);
  ASSERT_EQ(picture.Height(), 100);
  EXPECT_EQ(picture.BitCount(), 24);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {99, 0}, {0, 99}, {99, 99}})
    EXPECT_TRUE(Near(PixelAt(picture, x, y), 250, 240, 200, 2)) << x << "," << y;
  const TBGR centre = PixelAt(picture, 50, 50);
  // Lighting alters brightness, so the checks compare channels instead of expecting 30, 60, 210.
  // At half brightness, 15, 30, 105 would still pass: 105 is above 100, 2 * 15 and 30 + 40.
  EXPECT_GT(centre.B, 100);
  EXPECT_GT(centre.B, 2 * centre.R);
  EXPECT_GT(centre.B, centre.G + 40);
  ExpectSettingsKept();
  QDir().mkpath(testsupport::TestOutputDir());
  picture.SaveToFile(std::string(testsupport::TestOutputDir()) + "/bitmap-render-sphere.bmp");
}

TEST_F(BitmapRenderTest, TexturedModelShowsItsTextureThroughItsOwnHandler) {
  // A flat square textured green, shown from both sides.
  TTextureHandler handler;
  // Declared after the handler, so it is destroyed before the handler it is given.
  TSysModel square;
  TSysVertex* a = square.AddVertex({-5, -5, 0});
  TSysVertex* b = square.AddVertex({5, -5, 0});
  TSysVertex* c = square.AddVertex({5, 5, 0});
  TSysVertex* d = square.AddVertex({-5, 5, 0});
  TSysFacet* f1 = square.AddFacet(a, b, c);
  TSysFacet* f2 = square.AddFacet(a, c, d);
  // Coordinates follow the corner order passed to AddFacet: a (0,0), b (1,0), c (1,1), d (0,1).
  // Both facets agree along the shared diagonal from a to c.
  f1->SetTexCoords(new TSysTexture(0, {0, 0}, {1, 0}, {1, 1}));
  f2->SetTexCoords(new TSysTexture(0, {0, 0}, {1, 1}, {0, 1}));
  for (TSysFacet* f : {f1, f2})
    for (TVector3f& n : f->CornerNormals) n = {0, 0, 1};
  square.DisplayFlags |= 8;
  // White has equal channels, so a green cast at the centre must come from the texture.
  square.Color = 0xFFFFFF;
  std::vector<uint8_t> green(8 * 8 * 4);
  // Green is the second of the four bytes and both neighbours are low, so the checks below hold
  // whichever end is red.
  for (size_t i = 0; i < green.size(); i += 4) green[i] = 20, green[i + 1] = 220, green[i + 2] = 30, green[i + 3] = 255;
  square.SetTexture(green.data(), static_cast<int32_t>(green.size()), /*KeepFacetTexCoords=*/true, &handler, 8, 8);
  TniOpenGLBitmapRender render;
  TPicture picture(64, 64, 24);
  render.RenderModel(picture, &square);
  const TBGR centre = PixelAt(picture, 32, 32);
  EXPECT_GT(centre.G, 120);
  EXPECT_GT(centre.G, 3 * centre.R);
  EXPECT_GT(centre.G, 3 * centre.B);
  // The names made in the render's context went with it.
  EXPECT_TRUE(handler.Names.empty());
  EXPECT_EQ(handler.RCHandler, nullptr);
  square.ClearTextures(/*KeepFacetTexCoords=*/false);
}

TEST_F(BitmapRenderTest, FilesAreLoadedAndAnUnloadableOneRaises) {
  TTempDir dir;
  sphere.SaveToSTLFile(dir.File("ball.stl"), nullptr);
  TniOpenGLBitmapRender render;
  TPicture picture(60, 60, 32);
  render.RenderFile(picture, dir.File("ball.stl"), /*ACenterModel=*/true, nullptr);
  EXPECT_EQ(picture.BitCount(), 24);
  const TBGR centre = PixelAt(picture, 30, 30);
  // Passes once a single channel differs from white by more than 10; the ball's own colour is not
  // checked.
  EXPECT_FALSE(Near(centre, 255, 255, 255, 10)) << "the ball covers the centre";
  EXPECT_TRUE(Near(PixelAt(picture, 0, 0), 255, 255, 255, 1));

  // No reader knows the extension.
  const std::string bad = dir.File("notes.nomodel");
  {
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("nothing but words", f);
    // Closing flushes the text to disk before RenderFile opens the path.
    std::fclose(f);
  }
  // Unequal sides would reveal a swapped width and height.
  TPicture again(40, 30, 32);
  try {
    render.RenderFile(again, bad, false, nullptr);
    // Records the failure without throwing, so the checks after the catch still run.
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to load file " + bad);
  }
  // A failed load still leaves the picture at 24 bits with its size unchanged.
  EXPECT_EQ(again.BitCount(), 24);
  EXPECT_EQ(again.Width(), 40);
  EXPECT_EQ(again.Height(), 30);
  ExpectSettingsKept();
}

}  // namespace
