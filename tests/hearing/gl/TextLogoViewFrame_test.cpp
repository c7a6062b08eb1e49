// The text/logo form in a document with an off-screen view looking down the
// z axis at a box shell: a point pressed and dragged on the top by pixels,
// released on the shown form, takes the view's screen right and up from the
// view's matrices, and the surface frame from them and the top's normal;
// with the camera turned a quarter about z both turn with it. A rebuild that
// is not a drag keeps the frames of the last one; a logo laid by the view
// rises towards the viewer.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/GeometryFixtures.h"
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"
#include "view/gl/OffscreenRender.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kTextLogoViewSize = 400;

void ExpectTextLogoAxis(const TVector3f& got, const TVector3f& want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << what << " " << k;
}

}  // namespace

TEST(TextLogoViewFrame, ADragOnTheShownFormTakesTheFramesFromTheView) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  TTempDir dir;
  SetMachineRegistryFolder(dir.File("machine"));
  struct TRestore {
    TGlobalBaseProperty Base = GlobalBaseProperty();
    TGlobalMordanaProperty App = GlobalMordanaProperty();
    ~TRestore() {
      GlobalBaseProperty() = Base;
      GlobalMordanaProperty() = App;
      SetMachineRegistryFolder("");
    }
  } restore;
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalMordanaProperty().Edition = 0;
  GlobalMordanaProperty().UserLevel = 1;
  RegisterPartAndSourceForms();
  RegisterTextLogoForm();

  TSysModel shell;
  geomfix::MakeBox(shell, {-7, -4, -4}, {7, 4, 4});
  geomfix::MakeBox(shell, {-6, -3, -3}, {6, 3, 3}, /*inward=*/true);
  shell.RecalcNormals(nullptr, true, true);
  shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);

  auto off = std::make_unique<TOffscreenGLView>(kTextLogoViewSize, kTextLogoViewSize);
  PinGLDriverModules();
  {
    TTempDir programDir;
    TAssyForm doc;
    doc.InitFeatureTree();
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc.SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
    TwyOpenGLWindowComponentA& view = off->View();
    drawfix::LookDownZ(view);
    view.ObjectTransform->Scale = {20, 20, 20};

    auto* file = doc.AddFileFeatureForm(dir.File("shell.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form =
        dynamic_cast<TOTextLogoFeatureForm*>(doc.InsertFeature(afOTextLogo, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());

    // The camera's up, and the screen right and up that it gives in the
    // model: looking down -z with up +y, right is +x; with up +x, right is
    // -y.
    const struct {
      TVector3f CameraUp, Right, Up;
    } cases[] = {{{0, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, -1, 0}, {1, 0, 0}}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "camera up " << c.CameraUp.X << " " << c.CameraUp.Y);
      view.Camera->Up = c.CameraUp;
      form->Selection().ClearSelections();
      int x = 0, y = 0;
      drawfix::ModelPointPixel(view, {2, 1, 4}, x, y);
      form->MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
      ASSERT_TRUE(form->IsDragging());
      EXPECT_NEAR(form->PickPoint().X, 2, 0.06f);
      drawfix::ModelPointPixel(view, {3, 1, 4}, x, y);
      form->FreeMouseMove(TShiftState{ssLeft}, x, y);
      EXPECT_NEAR(form->PickPoint().X, 3, 0.06f);
      EXPECT_NEAR(form->PickPoint().Z, 4, 1e-4f);
      form->MouseUp(mbLeft, TShiftState{}, x, y);
      EXPECT_FALSE(form->IsDragging());
      ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
      ExpectTextLogoAxis(form->ViewRight, c.Right, "right");
      ExpectTextLogoAxis(form->ViewUp, c.Up, "up");
      // A := U x n, B := n x A with the top's normal n = +z.
      const TVector3f n{0, 0, 1};
      const TVector3f a = VectorCross3f(c.Up, n);
      ExpectTextLogoAxis(form->A, a, "A");
      ExpectTextLogoAxis(form->B, VectorCross3f(n, a), "B");
    }

    // A rebuild that is no drag keeps the last frames, whatever the view.
    view.Camera->Up = {0, 1, 0};
    form->Rebuild();
    ExpectTextLogoAxis(form->ViewRight, cases[1].Right, "kept right");
    ExpectTextLogoAxis(form->A, {0, -1, 0}, "kept A");

    // Laid by the view: a logo cube's positive stamp rises towards the
    // viewer (R x U), by the logo depth.
    TSysModel cube;
    geomfix::MakeBox(cube, {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f});
    cube.RecalcNormals(nullptr, true, true);
    cube.SaveToSTLFile(dir.File("logo.stl"), nullptr);
    form->ChBoxSurfaceNormal->setChecked(false);
    form->RadioBtnLogo->setChecked(true);
    form->EditLogo->setText(QString::fromStdString(dir.File("logo.stl")));
    form->RadioBtnPositiveStamp->setChecked(true);
    int x = 0, y = 0;
    drawfix::ModelPointPixel(view, {3, 1, 4}, x, y);
    form->MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    ASSERT_TRUE(form->IsDragging()) << "the point is grabbed";
    drawfix::ModelPointPixel(view, {2, 1, 4}, x, y);
    form->FreeMouseMove(TShiftState{ssLeft}, x, y);
    form->MouseUp(mbLeft, TShiftState{}, x, y);
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    ExpectTextLogoAxis(VectorCross3f(form->ViewRight, form->ViewUp), {0, 0, 1}, "R x U");
    EXPECT_NEAR(solidfix::Volume(*form->GetOutputModel()), solidfix::Volume(shell) + 1.6 * 1.6 * 0.2, 0.01);
    form->BtnCancel->click();
  }
}
