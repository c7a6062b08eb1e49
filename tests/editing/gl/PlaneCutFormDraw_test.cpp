// The plane-cut form's drawing read back from an off-screen view looking
// down on a sphere: its balls and the section, and a ball whose shot missed
// is left out of the picture but stays until the next rebuild drops it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

#include "EditorDrawFixtures.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

constexpr int kPlaneCutFormDrawSize = 160;

using drawfix::Dominant;

}  // namespace

TEST(PlaneCutFormDraw, BallsAndSectionShowAndAMissedBallWaitsForTheRebuild) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterPlaneCutForm();
  TTempDir dir;
  {
    drawfix::TEditorDrawView view(kPlaneCutFormDrawSize, 1);
    TDrawingDocument& doc = view.Document();
    doc.InitFeatureTree();
    TSysModel sphere;
    planecutfix::MakeSphere(sphere);
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("sphere.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form =
        dynamic_cast<TOPlaneCutFeatureForm*>(doc.InsertFeature(afOPlaneCut, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    // Rays down the view, wide apart so that the balls show.
    for (int i = 0; i < 3; ++i) {
      const float a = 0.3f + 2 * planecutfix::kPi * static_cast<float>(i) / 3;
      ASSERT_NE(form->Operation().AddBall(*form->GetOutputModel(), {6 * std::cos(a), 6 * std::sin(a), 100}, {0, 0, -1}),
                nullptr);
    }
    form->ComputeFormPlane();
    // Balls blue ($FF0000 in this colour order) and the section green, in
    // the opaque pass; the see-through pass adds the disc and the model.
    const auto draw = [form] { form->OpenGLDraw(0); };
    RenderOffscreen(
        view.View(),
        [form] {
          form->OpenGLDraw(0);
          form->OpenGLDraw(1);
        },
        "plane-cut-form");
    // Seen from above, the plane's arrows stand on the balls.
    form->ChBoxShowCuttingPlane->setChecked(false);
    const QImage all = RenderOffscreen(view.View(), draw, "plane-cut-form-balls");
    const int blue = Dominant(all, 2);
    EXPECT_GT(blue, 30);
    EXPECT_GT(Dominant(all, 1), 30);
    // A missed ball: not drawn, still there until the rebuild.
    form->Operation().Ball(1)->Found = false;
    const QImage missed = RenderOffscreen(view.View(), draw);
    EXPECT_LT(Dominant(missed, 2), blue);
    EXPECT_EQ(form->Operation().BallCount(), 3) << "the drawing changes nothing";
    form->Rebuild();
    EXPECT_EQ(form->Operation().BallCount(), 2);
    EXPECT_EQ(form->ListBoxSelectionItems->count(), 2);
    form->BtnCancel->click();
  }
}
