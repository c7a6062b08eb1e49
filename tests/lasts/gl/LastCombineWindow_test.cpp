// The last combine form in a real document window on the X server: the
// previews with their curtains seen at a slant, the lock in 2D turning the
// view face-on to the side view's sketch over half a second and holding its
// rotation, and a boundary point dragged with real X input (xdotool)
// following the mouse in the sketch's plane.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRect>
#include <QToolButton>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastCombineBlendUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qt/OLastCombineFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/ViewTransformForSketch.h"

namespace {

class LastCombineWindow : public TEditorWindowTest {
 protected:
  LastCombineWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterLastCombineForm();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    // The last combine edition's panel, as a Normal User sees it.
    GlobalMordanaProperty().Edition = 19;
    GlobalMordanaProperty().UserLevel = 0;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TFeatureTreeItem* body = OpenLast("body.stl", 0);
    TFeatureTreeItem* toe = OpenLast("toe.stl", 1);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(toe, nullptr);
    form =
        dynamic_cast<TOLastCombineFeatureForm*>(Doc().InsertFeature(afOLastCombine, body, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    form->AddFeatureLink(toe);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
    Doc().EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    form->ComboBoxTemplate->setCurrentIndex(0);
    form->ComboBoxTemplateChange(form->ComboBoxTemplate);
    ASSERT_TRUE(form->IsBlendAreaValid());
    form->move(710, 0);
    Pump(200);
  }
  void TearDown() override {
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  // The model node of a fixture last read from a file, with the last's
  // named curves (the file keeps the mesh alone).
  TFeatureTreeItem* OpenLast(const char* name, int toeShape) {
    TSysModel last;
    lastfix::TLastOptions o;
    o.ToeShape = toeShape;
    lastfix::MakeLast(last, o);
    last.SaveToSTLFile(dir.File(name), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File(name));
    TFeatureTreeItem* item = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    TSysModel* opened = Doc().GetItemModel(item);
    if (!opened) return nullptr;
    for (TSysSpline* s : *last.Splines) opened->Splines->Add(TSysSpline::CreateCopy(*s, false));
    return item;
  }
  // A boundary point at a height in the world (the sketch's plane lies at
  // Z = 10, its axes along X and Y).
  static TVector3f At(const TVector3f& p, float z) { return {p.X, p.Y, z}; }
  void MoveTo(QPoint local) {
    const QPoint at = window->GLWin->mapToGlobal(local);
    X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()));
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TOLastCombineFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(LastCombineWindow, TheLockTurnsTheViewFaceOnToTheSketchOverHalfASecondAndHoldsItsRotation) {
  // At a slant from above the curtains stand over the boundaries.
  TQuaternion& turn = View().ObjectTransform->Rotation;
  turn = QuaternionMultiply(turn, QuaternionFromAxisAngle({1, 0, 0}, static_cast<float>(35 * M_PI / 180)));
  turn = QuaternionMultiply(turn, QuaternionFromAxisAngle({0, 1, 0}, static_cast<float>(-25 * M_PI / 180)));
  Doc().InvalidateView();
  Pump();
  const QImage slant = Picture("last-combine-window-slant");
  // Half way down a curtain, over the background: the curtain's colour
  // ($20 red, $80 green, $80 blue at half alpha) over it.
  const TVector3f a = form->Boundary(0)->Points().front(), b = form->Boundary(0)->Points()[1];
  const QPoint middle = PixelOf({(a.X + b.X) / 2, (a.Y + b.Y) / 2, form->FloorHeight() - 0.5f});
  const QColor curtain = slant.pixelColor(middle);
  const QColor plain = slant.pixelColor(5, 5);
  EXPECT_NEAR(curtain.red(), (plain.red() + 0x20) / 2, 12) << "curtain at " << middle.x() << "," << middle.y();
  EXPECT_NEAR(curtain.green(), (plain.green() + 0x80) / 2, 12);
  EXPECT_NEAR(curtain.blue(), (plain.blue() + 0x80) / 2, 12);
  SaveForm(*form, "last-combine-window-panel");

  TObjectTransform target;
  ViewTransformForSketch(View(), target, form->ContourSketch());
  ASSERT_FALSE(View().ObjectTransform->Equals(target));
  QElapsedTimer clock;
  clock.start();
  form->btnLockSketch->click();
  const qint64 took = clock.elapsed();
  Pump();
  EXPECT_GE(took, 450) << "animated, not jumped";
  EXPECT_TRUE(View().RotationLocked);
  const TObjectTransform& now = *View().ObjectTransform;
  const std::pair<float, float> pairs[] = {{now.Rotation.X, target.Rotation.X},
                                           {now.Rotation.Y, target.Rotation.Y},
                                           {now.Rotation.Z, target.Rotation.Z},
                                           {now.Rotation.W, target.Rotation.W},
                                           {now.Translation.X, target.Translation.X},
                                           {now.Translation.Y, target.Translation.Y},
                                           {now.Scale.X, target.Scale.X}};
  for (const auto& [got, want] : pairs) EXPECT_NEAR(got, want, 1e-4f);
  // Face-on, a boundary point at the sketch's height and the same point at
  // the floor fall on one pixel.
  for (const TVector3f& p : form->Boundary(1)->Points()) {
    const QPoint top = PixelOf(At(p, 10)), floor = PixelOf(At(p, form->FloorHeight() - 1));
    EXPECT_LE((top - floor).manhattanLength(), 1) << p.X << "," << p.Y;
  }
  Picture("last-combine-window-locked");

  // A right drag that turns the view unlocked leaves it as it is.
  View().NavigationMode = 2;
  const TQuaternion held = View().ObjectTransform->Rotation;
  MoveTo(QPoint(300, 300));
  X("mousedown 3");
  MoveTo(QPoint(360, 330));
  X("mouseup 3");
  Pump();
  EXPECT_EQ(View().ObjectTransform->Rotation.W, held.W);
  EXPECT_EQ(View().ObjectTransform->Rotation.Y, held.Y);
  form->btnLockSketch->click();
  EXPECT_FALSE(View().RotationLocked);
}

TEST_F(LastCombineWindow, ABoundaryPointDraggedWithTheMouseFollowsItInTheSketchPlane) {
  // The whole last in view, from the side.
  const std::vector<TVector3f> before = form->Boundary(1)->Points();
  ASSERT_GE(before.size(), 3u);
  const TVector3f p = before[1];
  const TVector3f to{p.X + 3, p.Y - 1.5f, 0};
  const int previewFacets = form->Preview(1)->Facets.Count;
  const QPoint a = PixelOf(At(p, 10)), b = PixelOf(At(to, 10));
  ASSERT_TRUE(QRect(0, 0, View().GetViewWidth(), View().GetViewHeight()).contains(b)) << "in view";
  MoveTo(a);
  X("mousedown 1");
  for (int step = 1; step <= 5; ++step)
    MoveTo(QPoint(a.x() + (b.x() - a.x()) * step / 5, a.y() + (b.y() - a.y()) * step / 5));
  X("mouseup 1");
  Pump(200);
  const std::vector<TVector3f> after = form->Boundary(1)->Points();
  ASSERT_EQ(after.size(), before.size());
  // Within the size of a pixel.
  EXPECT_NEAR(after[1].X, to.X, 0.2f);
  EXPECT_NEAR(after[1].Y, to.Y, 0.2f);
  EXPECT_EQ(after[0].X, before[0].X);
  EXPECT_EQ(after[2].Y, before[2].Y);
  EXPECT_NE(form->Preview(1)->Facets.Count, previewFacets) << "the previews cut again at the release";
  EXPECT_TRUE(form->btnLastApply->isEnabled());
  Picture("last-combine-window-dragged");
}
