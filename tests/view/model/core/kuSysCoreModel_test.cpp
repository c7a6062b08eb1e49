// The model's life cycle with the view's renderer: a model that drops its
// render data, or goes, leaves the renderer that holds it.

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "view/ibRenderer.h"

namespace {

TEST(SysModel, FreeRenderDataUnregistersFromTheRendererAndFreesTheRenderObjects) {
  TRenderer renderer;
  renderer.Usable = true;
  auto* m = new TSysModel();
  renderer.RegisterModel(m);
  renderer.RegisterModel(m);
  ASSERT_EQ(renderer.Models.size(), 1u);
  EXPECT_EQ(m->Renderer, &renderer);
  m->RenderObjects[3] = new TObject();
  m->FreeRenderData();
  EXPECT_TRUE(renderer.Models.empty());
  EXPECT_EQ(m->RenderObjects[3], nullptr);
  renderer.RegisterModel(m);
  delete m;  // the destructor unregisters as well
  EXPECT_TRUE(renderer.Models.empty());
}

}  // namespace
