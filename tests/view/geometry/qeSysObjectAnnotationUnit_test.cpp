// The point annotation's menu in a view: a right press on the marker opens
// it at the screen position of the press in the window of the renderer's
// view, which the view's hook gives.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/qeSysObjectAnnotationUnit.h"
#include "platform/PopupMenu.h"
#include "view/ibRenderer.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// A window 100 pixels right of and 200 below the screen's corner.
class TShiftedHost : public IOpenGLViewHost {
 public:
  TGLCanvas* WindowCanvas() override { return nullptr; }
  void RepaintNow() override {}
  void Invalidate() override {}
  void ApplySize(int32_t, int32_t) override {}
  TPoint ClientToScreen(TPoint P) override { return {P.X + 100, P.Y + 200}; }
};

TEST(AnnotationMenu, OpensAtTheScreenPositionInTheRenderersWindow) {
  std::vector<std::pair<int, int>> shown;
  SetPopupMenuPresenter([&](const TPopupMenu&, int32_t x, int32_t y) { shown.emplace_back(x, y); });
  TShiftedHost host;
  TwyOpenGLWindowComponentA view;
  view.SetHost(&host);
  TRenderer renderer;
  renderer.SetView(&view);
  TSysObjectAnnotationPoint a;
  a.UserCP->Position = {0, 0, 0};
  a.UserCP->HasBeenSet = true;

  const TVector3f origin{0, 0, 10}, down{0, 0, -1};
  a.MouseDown(mbRight, TShiftState{ssRight}, 12, 34, origin, down, nullptr, &renderer);
  // A renderer without a view leaves the window point.
  TRenderer alone;
  a.MouseDown(mbRight, TShiftState{ssRight}, 12, 34, origin, down, nullptr, &alone);
  SetPopupMenuPresenter({});
  renderer.SetView(nullptr);
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{112, 234}, {12, 34}}));
}

}  // namespace
