// The texture handler in real contexts: an image above the largest texture
// size reduced by whole steps, reference counts that free the names, an
// image whose pixels were replaced, and a context the view adds that gets
// every image, so that a textured model's off-screen picture shows its
// texture.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/ibSysTextureGL.h"
#include "view/niRenderingContext.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kTexturesSize = 96;

class TexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    saved = GlobalBaseProperty();
    off = OpenTestView(kTexturesSize, renderer);
    handler = renderer->TextureHandler;
  }
  void TearDown() override {
    renderer.reset();
    off.reset();
    GlobalBaseProperty() = saved;
  }
  TRenderingContext* RC() { return off->View().CurrentRC(); }

  // An RGBA image whose pixel (x, y) holds x and y in its red and green
  // bytes (mod 256) and their high parts in blue.
  static uint8_t* CoordinateImage(int w, int h) {
    auto* data = new uint8_t[static_cast<size_t>(w) * h * 4];
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = data + (static_cast<size_t>(y) * w + x) * 4;
        p[0] = static_cast<uint8_t>(x & 0xFF);
        p[1] = static_cast<uint8_t>(y & 0xFF);
        p[2] = static_cast<uint8_t>(((x >> 8) << 4) | (y >> 8));
        p[3] = 255;
      }
    return data;
  }

  static uint8_t* Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto* data = new uint8_t[static_cast<size_t>(w) * h * 4];
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      data[i * 4] = r;
      data[i * 4 + 1] = g;
      data[i * 4 + 2] = b;
      data[i * 4 + 3] = 255;
    }
    return data;
  }

  // A white square of two facets filling most of the view, its texture
  // coordinates spanning the whole image.
  static void SquareModel(TSysModel& m) {
    TSysVertex* a = m.AddVertex({-5, -5, 0});
    TSysVertex* b = m.AddVertex({5, -5, 0});
    TSysVertex* c = m.AddVertex({5, 5, 0});
    TSysVertex* d = m.AddVertex({-5, 5, 0});
    TSysFacet* f1 = m.Facets.Add(a, b, c);
    TSysFacet* f2 = m.Facets.Add(a, c, d);
    f1->SetTexCoords(new TSysTexture(0, {0, 0}, {1, 0}, {1, 1}));
    f2->SetTexCoords(new TSysTexture(0, {0, 0}, {1, 1}, {0, 1}));
    for (TSysFacet* f : {f1, f2})
      for (TVector3f& n : f->CornerNormals) n = {0, 0, 1};
    m.Color = 0xFFFFFF;
    m.SmoothAngle = 0;
  }

  TGlobalBaseProperty saved;
  std::unique_ptr<TOffscreenGLView> off;
  std::unique_ptr<TRenderer> renderer;
  TTextureHandler* handler = nullptr;
};

TEST_F(TexturesTest, ImageAboveTheLargestSizeIsReducedByWholeSteps) {
  handler->MaxTextureSizeLimit = 2048;
  TTextureImage* image = handler->CreateImage2D(CoordinateImage(4096, 3000), 4096, 3000, GL_RGBA8_VALUE);
  UploadTextureImage(*handler, RC(), image);
  ASSERT_NE(handler->GetName(RC(), image), 0u);
  off->View().MakeCurrent();
  glBindTexture(GL_TEXTURE_2D, handler->GetName(RC(), image));
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 2048);
  EXPECT_EQ(h, 2048);
  std::vector<uint8_t> texels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Texel (x, y) is pixel (2x, y): every second pixel of the first 2048 rows.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {700, 5}, {2047, 2047}, {1024, 1500}}) {
    const uint8_t* t = &texels[(static_cast<size_t>(y) * w + x) * 4];
    const int sx = 2 * x, sy = y;
    EXPECT_EQ(t[0], sx & 0xFF) << x << "," << y;
    EXPECT_EQ(t[1], sy & 0xFF) << x << "," << y;
    EXPECT_EQ(t[2], ((sx >> 8) << 4) | (sy >> 8)) << x << "," << y;
  }
}

TEST_F(TexturesTest, SecondReleaseFreesTheImageAndItsNamesInEveryContext) {
  TTextureImage* image = handler->CreateImage2D(Solid(8, 8, 10, 20, 30), 8, 8, GL_RGBA8_VALUE);
  handler->AddImageRef(image);
  TRenderingContext* first = RC();
  UploadTextureImage(*handler, first, image);
  // A second context of the view (an off-screen picture) gets the image as
  // it is added.
  TOffscreenGLCanvas canvas(16, 16);
  off->View().CreateRenderingContext(&canvas, /*DoubleBuffered=*/false);
  TRenderingContext* second = off->View().CurrentRC();
  ASSERT_NE(second, first);
  const GLuint inSecond = handler->GetName(second, image);
  ASSERT_NE(inSecond, 0u);
  handler->ReleaseImage(image);
  EXPECT_TRUE(handler->IsRegistered(image));
  EXPECT_NE(handler->GetName(first, image), 0u);
  ASSERT_TRUE(second->Activate());
  EXPECT_TRUE(glIsTexture(inSecond));
  handler->ReleaseImage(image);
  EXPECT_TRUE(handler->Images.empty());
  EXPECT_TRUE(handler->Names.empty());
  ASSERT_TRUE(second->Activate());
  EXPECT_FALSE(glIsTexture(inSecond));
  off->View().GetRCHandler()->Delete(off->View().GetRCHandler()->GetCurrentIndex());
}

TEST_F(TexturesTest, ReplacedPixelsShowAndAddedContextsShowTheTexture) {
  TSysModel m;
  SquareModel(m);
  std::vector<uint8_t> red(16 * 16 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 230, red[i + 1] = 20, red[i + 2] = 20, red[i + 3] = 255;
  TTextureImage* image =
      m.SetTexture(red.data(), static_cast<int32_t>(red.size()), /*KeepFacetTexCoords=*/true, handler, 16, 16);
  // Drawn unlit, so the picture shows the texels themselves.
  auto draw = [&] {
    for (uint8_t pass : {0, 1}) DrawSysModel(&m, {0, 0, -1}, pass, false, 1, nullptr, /*Lighting=*/false, 1);
  };
  auto centre = [](const QImage& img) { return img.pixelColor(kTexturesSize / 2, kTexturesSize / 2); };
  const QColor before = centre(RenderOffscreen(*off, draw, "textures_before"));
  EXPECT_GT(before.red(), 200);
  EXPECT_LT(before.green(), 60);
  // New pixels in the same image: the contexts take them at the next bind.
  for (size_t i = 0; i < static_cast<size_t>(16 * 16); ++i) {
    image->Data[i * 4] = 20;
    image->Data[i * 4 + 1] = 200;
    image->Data[i * 4 + 2] = 40;
  }
  handler->ReplaceImage(image);
  EXPECT_TRUE(handler->IsRegistered(image));
  const QColor after = centre(RenderOffscreen(*off, draw, "textures_replaced"));
  EXPECT_LT(after.red(), 60);
  EXPECT_GT(after.green(), 180);

  // The off-screen picture's context is added to the view and gets the
  // image with it.
  TPicture picture(kTexturesSize, kTexturesSize, 24);
  RenderViewToBitmap(picture, *renderer, /*SuspendDisplaySwitch=*/false, [&] {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
  });
  const uint8_t* p = picture.ScanLine(kTexturesSize / 2) + (kTexturesSize / 2) * 3;
  EXPECT_LT(p[2], 60) << "red";
  EXPECT_GT(p[1], 180) << "green";
  EXPECT_LT(p[0], 80) << "blue";
  m.ClearTextures(/*KeepFacetTexCoords=*/false);
}

}  // namespace
