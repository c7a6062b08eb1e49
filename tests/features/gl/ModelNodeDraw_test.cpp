// The model node drawn by a document with a renderer, read back from an
// off-screen view: its model in both passes, and its pick record with the
// flat pick colour.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <memory>

#include "DrawingView.h"
#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qeOpenGLIDUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

// Draws one sphere model node into a small off-screen view and checks the result by reading single
// pixels back. The fixture builds the drawing view first, then a node on its document, and the
// tests pass draw calls to Render and probe the image at the sphere's projected point and at a
// corner. The node depends on the document's renderer, so it has to be released before the drawing
// view.
constexpr int kModelNodeDrawSize = 120;

class ModelNodeDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing = std::make_unique<drawfix::TEditorDrawView>(kModelNodeDrawSize, 8);
    doc = &drawing->Document();
    off = &drawing->View();
    node = std::make_unique<TPModelFeature>(doc);
    meshfix::MakeSphere(*node->GetModel(), 3);
    node->GetModel()->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    node->GetModel()->Color = RGBColor(30, 60, 210);
  }
  void TearDown() override {
    // The models go before the renderer, the renderer before its view.
    node.reset();
    drawing.reset();
  }

  TwyOpenGLWindowComponentA& View() { return off->View(); }

  QImage Render(const std::function<void()>& draw, const char* name = nullptr) {
    return RenderOffscreen(*off, draw, name);
  }

  // Projects the point (0, 0, 1) through the view's current transform and cuts the result to whole
  // pixels, so the probe follows the camera instead of assuming the middle of the image.
  QColor Centre(const QImage& img) {
    TVector3f w;
    View().ConvertPoint(0, {0, 0, 1}, w);
    return img.pixelColor(static_cast<int>(w.X), static_cast<int>(w.Y));
  }

  // Exact match with no tolerance: a pixel blended even slightly with the model counts as drawn.
  static bool White(const QColor& c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }

  std::unique_ptr<drawfix::TEditorDrawView> drawing;
  // Both raw pointers borrow from drawing and dangle once TearDown has reset it.
  TDrawingDocument* doc = nullptr;
  TOffscreenGLView* off = nullptr;
  std::unique_ptr<TPModelFeature> node;
};

TEST_F(ModelNodeDrawTest, DrawsItsModelLitThroughTheRendererInItsPass) {
  ASSERT_TRUE(doc->GetRenderer()->Usable);
  const QImage both = Render(
      [&] {
        node->OpenGLDraw(0);
        node->OpenGLDraw(1);
      },
      "docmodel_node_draw");
  const QColor centre = Centre(both);
  EXPECT_GT(centre.blue(), 120);
  // The model colour has blue 210 against red 30, a ratio of 7, so a factor of 2 leaves room for
  // lighting to shift the channels.
  EXPECT_GT(centre.blue(), 2 * centre.red());
  EXPECT_TRUE(White(both.pixelColor(0, 0)));
  EXPECT_NE(node->GetModel()->RenderObjects[0], nullptr) << "drawn from the renderer's cache";

  // An opaque model belongs to the first pass only; a transparent one to the
  // second only.
  EXPECT_TRUE(White(Centre(Render([&] { node->OpenGLDraw(1); }))));
  node->GetModel()->TransparencyLevel = 50;
  // The draws above left a render object in the cache; this marks it stale after the transparency
  // change.
  node->GetModel()->RenderInvalid = 1;
  EXPECT_TRUE(White(Centre(Render([&] { node->OpenGLDraw(0); }))));
  EXPECT_FALSE(White(Centre(Render([&] { node->OpenGLDraw(1); }))));
}

TEST_F(ModelNodeDrawTest, PickingDrawsThePickNameOrHandsTheModelOver) {
  // The three bytes differ, so a swapped colour channel would show up in the pixel check.
  int32_t next = 0x102030;
  auto nextId = [&] { return next++; };
  TObjectListOf<TKVXOpenGLID> picks(true);
  const QImage img = Render([&] { node->AddPickObjects(&picks, 7, nullptr, nextId); });
  ASSERT_EQ(picks.Count(), 1);
  EXPECT_EQ(picks.Get(0)->Tag, 7);
  EXPECT_EQ(picks.Get(0)->PickId, 0x102030);
  EXPECT_EQ(picks.Get(0)->SubId, 0);
  // The lowest byte of the name is red: 0x102030 gives red 0x30, green 0x20, blue 0x10.
  EXPECT_EQ(Centre(img), QColor(0x30, 0x20, 0x10)) << "the pick name is the exact colour";
  EXPECT_TRUE(White(img.pixelColor(0, 0)));

  // With a model list the caller draws: the model is listed, nothing drawn.
  TFeatureModelList models;
  const QImage listed = Render([&] { node->AddPickObjects(&picks, 8, &models, nextId); });
  ASSERT_EQ(picks.Count(), 2);
  EXPECT_EQ(picks.Get(1)->PickId, 0x102031);
  ASSERT_EQ(models.Count(), 1);
  EXPECT_EQ(models.Get(0), node->GetModel());
  EXPECT_TRUE(White(Centre(listed)));

  // No pick list: no name is taken.
  node->AddPickObjects(nullptr, 9, nullptr, nextId);
  // Two names were handed out, 0x102030 and 0x102031, so the counter still stands at 0x102032
  // after the call without a list.
  EXPECT_EQ(next, 0x102032);
}

TEST_F(ModelNodeDrawTest, LoadedModelsUploadTheirTexturesThroughTheDocumentsRenderer) {
  TTempDir dir;
  node->GetModel()->SaveToSTLFile(dir.File("ball.stl"), nullptr);
  // A local, so it is destroyed when the test body ends, before TearDown releases the renderer
  // whose texture handler it shares.
  TPModelFeature loaded(doc);
  loaded.LoadFromFile(dir.File("ball.stl"));
  EXPECT_EQ(loaded.GetModel()->TextureHandler, doc->GetRenderer()->TextureHandler);
  EXPECT_EQ(loaded.GetModel()->Facets.Count, node->GetModel()->Facets.Count);
  EXPECT_EQ(loaded.GetState(), rsBuilt);

  doc->InitFeatureTree();
  TSFileFeature* source = doc->AddFileFeature(dir.File("ball.stl"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetOutputModel()->TextureHandler, doc->GetRenderer()->TextureHandler);
}

}  // namespace
