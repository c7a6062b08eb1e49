// The spline select form in a real document window on the X server, driven
// by real X input (xdotool): a first click starts a rectangle that follows
// the mouse (drawn in front of the last), a second click makes it a region
// whose four corner rays are the view's pick rays through the rectangle's
// corners, and the output's curves are selected inside it.

#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qt/OSplineSelectFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

class SplineSelectWindow : public TEditorWindowTest {
 protected:
  SplineSelectWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterSplineSelectForm();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    GlobalMordanaProperty().UserLevel = 1;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    lastfix::MakeLast(last);
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("last.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    // The file keeps the mesh alone: the curves go on the opened model.
    TSysModel* opened = Doc().GetItemModel(model);
    ASSERT_NE(opened, nullptr);
    for (TSysSpline* s : *last.Splines) opened->Splines->Add(TSysSpline::CreateCopy(*s, false));
    form = dynamic_cast<TOSplineSelectFeatureForm*>(
        Doc().InsertFeature(afOSplineSelect, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }
  void TearDown() override {
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  void MoveTo(QPoint local) {
    const QPoint at = window->GLWin->mapToGlobal(local);
    X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()));
  }
  void ExpectRay(const TVector3f& p, const TVector3f& d, QPoint pixel, const char* what) {
    TVector3f origin{}, direction{};
    Doc().GetMouseRay(pixel.x(), pixel.y(), origin, direction);
    EXPECT_LT(VectorLength3f(VectorSub3f(p, origin)), 1e-3f) << what;
    EXPECT_LT(VectorLength3f(VectorSub3f(d, direction)), 1e-4f) << what;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel last;
  TOSplineSelectFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(SplineSelectWindow, TwoClicksMakeARegionOfTheViewsCornerRaysThatSelectsTheCurvesInside) {
  Doc().EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->move(710, 0);
  Pump(200);
  ASSERT_NE(form->GetOutputModel(), nullptr);
  int points = 0;
  for (const TSysSpline* s : *form->GetOutputModel()->Splines) points += s->PointCount;
  ASSERT_GT(points, 0);
  Picture("spline-select-window-open");

  // Round the heel end of the last, in the side view.
  const QPoint a = PixelOf({-2, 28, 0}), b = PixelOf({12, -3, 0});
  MoveTo(a);
  X("click 1");
  Pump(150);
  EXPECT_TRUE(form->RectanglePending());
  EXPECT_EQ(form->Regions().Count, 0);
  MoveTo(QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2));
  MoveTo(b);
  Pump(150);
  const QImage pending = Picture("spline-select-window-pending");
  // The rectangle's top edge, drawn in red over whatever lies behind it.
  int red = 0;
  for (int x = std::min(a.x(), b.x()) + 5; x < std::max(a.x(), b.x()) - 5; ++x) {
    const QColor c = pending.pixelColor(x, a.y());
    red += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
  }
  EXPECT_GT(red, (std::abs(b.x() - a.x()) - 10) / 2) << "the pending rectangle drawn";

  X("click 1");
  Pump(200);
  EXPECT_FALSE(form->RectanglePending());
  ASSERT_EQ(form->Regions().Count, 1);
  TniSplineSelectEntry& region = *form->Regions().First;
  ExpectRay(region.P0, region.D0, a, "corner 1 (x1, y1)");
  ExpectRay(region.P1, region.D1, QPoint(a.x(), b.y()), "corner 2 (x1, y2)");
  ExpectRay(region.P2, region.D2, b, "corner 3 (x2, y2)");
  ExpectRay(region.P3, region.D3, QPoint(b.x(), a.y()), "corner 4 (x2, y1)");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();

  // Every control point inside the region is selected (a curve's last point
  // is never the first of a walked pair).
  region.ComputeNormals();
  int after = 0, inside = 0;
  for (const TSysSpline* s : *form->GetOutputModel()->Splines) {
    after += s->PointCount;
    for (const TSysVertex* v : s->Points()) {
      if (v == s->LastPoint) continue;
      const bool in = region.IsInside(v->Position());
      inside += in ? 1 : 0;
      if (in) {
        EXPECT_TRUE(v->Flags & 1) << s->Name << " at " << v->X << "," << v->Y;
      }
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_GT(after, points) << "entry and exit points inserted";
  Picture("spline-select-window-region");
  SaveForm(*form, "spline-select-window-form");
}
