// The transform form's last alignment in a real document window: the toe
// and the heel point clicked on a ball with the X server's own mouse, the
// heel handle dragged round, and the points, the handle with its arrows,
// the dimensions, the shoe-size circle and the floor drawn. Pictures of
// the view and the settings panel are saved.

#include <gtest/gtest.h>

#include <QPushButton>
#include <string>

#include "editing/OTransformLastAlignmentUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

// Answers the identity, so that the picked points stay where they were
// clicked.
struct TDrawLastSystem final : ILastSystemServices {
  int Calls = 0;
  TLastAlignmentAnswer AlignLast(const TLastAlignmentRequest& r) override {
    ++Calls;
    return {IdentityMatrix4x4f, r.ToeSpring < 0 ? 3 : r.ToeSpring, 0};
  }
  TMatrix4x4f AutomaticLastAlignment(TSysModel&, float) override { return IdentityMatrix4x4f; }
  bool DefaultAlignmentPoints(TSysModel&, TLastDefaultPoints&) override { return false; }
  void RecordLandmarks(const std::string&, const std::array<TVector3f, 6>&) override {}
};

class TransformFormLastAlignmentDraw : public TEditorWindowTest {
 protected:
  TransformFormLastAlignmentDraw() : TEditorWindowTest(800, 700) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterTransformForm();
    InitGlobalSymbolTable();
    RegisterLastSystemServices(&lastSystem);
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TSysModel sphere;
    offsetfix::MakeSphere10(sphere, 3);
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("sphere.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    form = dynamic_cast<TOTransformFeatureForm*>(Doc().InsertFeature(afOTransform, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Doc().EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    form->move(810, 0);
    form->SelectTransformType(ttLastAlignment);
    Pump(200);
  }
  void TearDown() override {
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    RegisterLastSystemServices(nullptr);
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }

  TDrawLastSystem lastSystem;
  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TOTransformFeatureForm* form = nullptr;
};

TEST_F(TransformFormLastAlignmentDraw, ClickedPointsAndTheDraggedHeelHandleAreDrawn) {
  // Toe and heel on the side of the ball that faces the eye; their axis is
  // not across the line of sight, so the handle's plane meets the rays.
  const TVector3f toe{8, 0, 6}, heel{-3, 0, 9.5f};
  ClickAt(window->GLWin, PixelOf(toe));
  ClickAt(window->GLWin, PixelOf(heel));
  ASSERT_EQ(form->AlignmentSelection().Count, 2) << "both clicks picked";
  ASSERT_EQ(form->AlignPoints().size(), 2u);
  EXPECT_LT(VectorDistance3f(form->AlignPoints()[0], toe), 0.6f);
  EXPECT_LT(VectorDistance3f(form->AlignPoints()[1], heel), 0.6f);
  const QImage before = Picture("transform-last-alignment");

  const THeelFrame frame = form->HeelFrame();
  const QPoint from = PixelOf(frame.G);
  const THeelFrame turned = ComputeHeelFrame(form->AlignPoints()[0], form->AlignPoints()[1], 38, 0.6f);
  const QPoint to = window->GLWin->mapToGlobal(PixelOf(turned.G));
  const QPoint start = window->GLWin->mapToGlobal(from);
  X("mousemove " + std::to_string(start.x()) + " " + std::to_string(start.y()));
  X("mousedown 1");
  EXPECT_TRUE(form->TurningHeel()) << "the press took the handle";
  for (int step = 1; step <= 4; ++step) {
    const QPoint p = start + (to - start) * step / 4;
    X("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()));
  }
  X("mouseup 1");
  EXPECT_FALSE(form->TurningHeel());
  EXPECT_NEAR(form->HeelAngle, 0.6f / 2, 0.1f) << "half the mouse's turn";
  const QImage after = Picture("transform-last-alignment-turned");
  EXPECT_NE(before, after) << "the handle moved";
  SaveForm(*form, "transform-last-alignment-form");
}

}  // namespace
