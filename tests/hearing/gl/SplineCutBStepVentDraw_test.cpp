// The intersection cut form's step vent in an off-screen view looking
// obliquely down on the full-concha pair: Define by a mouse-down on the
// concha top, the tilt and direction handles dragged by mouse events
// through the view's rays, and the vent with its handles pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/StepVentFixtures.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/shell/OSplineCutBFixtures.h"
#include "hearing/shell/StepVentPlacementUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/ViewRenderingUnit.h"
#include "view/gl/OffscreenRender.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Exercises the step vent part of the cut form end to end: a box vent is registered, the joined
// model is loaded and the form is inserted on it, then the vent is placed, tilted, turned, drawn
// and cleared. Mouse positions are obtained by projecting model points into the view, so camera
// and zoom have to be final before the first click. The form's placement object is shared by
// reference, and each drag works out its target from the handles as the previous drag left them.
// Pictures taken before and after Clear use the same drawing code, which makes their pixel counts
// comparable.
constexpr int kStepVentDrawViewSize = 320;

// Pixels of the handles' purple ($800080) and the moving handle's red.
int StepVentDrawHandlePixels(const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // The two tests can't both hold, since purple needs blue above 60 and red needs it below 30.
      // Full purple (128, 0, 128) and a half-lit (70, 0, 70) both count, while grey (128, 128,
      // 128) fails on its green.
      const bool purple = c.red() > 60 && c.blue() > 60 && c.green() < 40;
      const bool red = c.red() > 60 && c.green() < 30 && c.blue() < 30;
      if (purple || red) ++count;
    }
  return count;
}

// Returns a + s * b, so s is a distance only when b has unit length.
TVector3f StepVentDrawAlong(const TVector3f& a, const TVector3f& b, float s) {
  return VectorAdd3f(a, VectorScale3f(b, s));
}

}  // namespace

TEST(SplineCutBStepVentDraw, DefineAndDragTheHandlesThroughTheView) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  RegisterPartAndSourceForms();
  RegisterSplineCutBForm();
  // Copies both property sets when constructed and writes them back in the destructor, so a failed
  // ASSERT, which returns early, restores them too. It has to be constructed before the
  // assignments below.
  struct TRestore {
    TGlobalBaseProperty Saved = GlobalBaseProperty();
    TGlobalMordanaProperty SavedApp = GlobalMordanaProperty();
    ~TRestore() {
      GlobalBaseProperty() = Saved;
      GlobalMordanaProperty() = SavedApp;
    }
  } restore;
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = true;
  GlobalMordanaProperty().Edition = 0;
  GlobalMordanaProperty().UserLevel = 1;
  auto off = std::make_unique<TOffscreenGLView>(kStepVentDrawViewSize, kStepVentDrawViewSize);
  PinGLDriverModules();
  {
    // The directories and the materials file are declared ahead of the document, so they outlive
    // it on an early return as well; the form is handed a pointer to the materials.
    TTempDir dir;
    TTempDir programDir;
    THearingInstrumentMaterialsFile materials;
    component_test::WriteBox(dir.File("box-vent.stl"), {-1, 0, -1}, {1, 3, 1});
    TStepVent* box = stepventfix::AddCadVent(materials, "SV-BOX", dir.File("box-vent.stl"));
    // These limits are what the later checks measure against: 10.5 comes back as the height of the
    // placed vent and 20 as the tilt at which the drag stops.
    box->PlaneHeight = 10.5f;
    box->MinTilt = -20;
    box->MaxTilt = 20;
    box->MinYScale = 0.5f;
    box->MaxYScale = 1.5f;
    auto doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    // The variable is set only while SetView runs, so whatever reads it then finds the temporary
    // directory, and later code doesn't see it.
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc->SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
    TwyOpenGLWindowComponentA& view = off->View();
    drawfix::LookDownZ(view);
    // Obliquely from above the concha top, towards the vent's spot.
    view.Camera->Eye = {90, 180, 160};
    view.Camera->Target = {0, 0, 0};

    splinecutbfix::TSplineCutBModels models;
    models.Joined->SaveToSTLFile(dir.File("joined.stl"), nullptr);
    auto* file = doc->AddFileFeatureForm(dir.File("joined.stl"));
    TFeatureTreeItem* joined = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form =
        dynamic_cast<TOSplineCutBFeatureForm*>(doc->InsertFeature(afOSplineCutB, joined, "NONE", false, false, true));
    // The cast gives null if the inserted feature has another form type, and everything after this
    // line dereferences the result.
    ASSERT_NE(form, nullptr);
    // The box encloses the spot clicked below, (10.2, 10, 0.4). Zooming after a pixel has been
    // computed would make that pixel point elsewhere.
    ZoomViewToBox(view, {5, 7, -5}, {15, 15, 5}, 0.05f, nullptr);
    form->SetMaterialsFile(&materials);
    form->show();
    // Filling the list comes after the materials file is set and before the change handler, which
    // is called directly here to take up the selected type.
    form->FillStepVentTypes();
    form->ComboBoxOstravaStepVentTypeChange();
    form->ChBoxShowStepModel->setChecked(true);

    // Define: a mouse-down on the concha top.
    int x, y;
    drawfix::ModelPointPixel(view, {10.2f, 10, 0.4f}, x, y);
    form->BtnOstravaStepVentDefine->setChecked(true);
    form->MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    form->MouseUp(mbLeft, TShiftState{}, x, y);
    TStepVentPlacement& p = form->StepVentPlacement();
    ASSERT_TRUE(p.IsPlaced()) << scope.Sink.LastText();
    EXPECT_FALSE(form->BtnOstravaStepVentDefine->isChecked());
    // The click aims at y = 10 on the concha top, yet the vent has to sit at its PlaneHeight of
    // 10.5. X follows the click, with 0.2 of slack because the mouse position is a whole pixel.
    EXPECT_NEAR(p.Position.Y, 10.5f, 1e-4f);
    EXPECT_NEAR(p.Position.X, 10.2f, 0.2f);

    const TVector3f up{0, 1, 0};
    // Presses on the projected centre of a handle, moves in two steps and releases. From x = 100
    // to x = 140 the first move goes to 120. Both pixels are fixed before the press, since the
    // handle moves during the drag. ActiveHandle is 0 when nothing is held.
    const auto drag = [&](int handle, const TVector3f& to) {
      int hx, hy, tx, ty;
      drawfix::ModelPointPixel(view, p.Handles[handle], hx, hy);
      drawfix::ModelPointPixel(view, to, tx, ty);
      form->MouseDown(mbLeft, TShiftState{ssLeft}, hx, hy);
      EXPECT_EQ(p.ActiveHandle, handle);
      form->FreeMouseMove(TShiftState{ssLeft}, (hx + tx) / 2, (hy + ty) / 2);
      form->FreeMouseMove(TShiftState{ssLeft}, tx, ty);
      form->MouseUp(mbLeft, TShiftState{}, tx, ty);
      EXPECT_EQ(p.ActiveHandle, 0);
    };
    // The tilt handle pulled far out along the direction: the upper limit.
    drag(3, StepVentDrawAlong(StepVentDrawAlong(p.Handles[2], up, 1), p.Direction, 10));
    // Seen from handle 2 the target lies 10 along Direction for 1 up, a lean of about 84 degrees,
    // far beyond MaxTilt, so the edit has to show exactly the limit.
    EXPECT_NEAR(form->EditStepVentRotation->GetValue(), 20, 1e-4);
    // The direction handle turned a quarter round in the plane through 4.
    const TVector3f side = VectorNormalize3f(VectorCross3f(up, p.Direction));
    drag(1, StepVentDrawAlong(p.Handles[4], side, 2));
    // side was computed from the old Direction and is perpendicular to it, so the product starts
    // at 0 and reaches 1 after a quarter turn. The tolerance of 0.02 allows about 11 degrees of
    // error.
    EXPECT_NEAR(VectorDot3f(p.Direction, side), 1, 0.02f);
    EXPECT_NEAR(p.Position.Y, 10.5f, 1e-3f) << "still on the plane";

    TSysModel* output = form->GetOutputModel();
    ASSERT_NE(output, nullptr);
    const TVector3f viewDirection = VectorNormalize3f(VectorSub3f(view.Camera->Target, view.Camera->Eye));
    // Captures by reference, so the second rendering shows the state after Clear.
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(output, viewDirection, 0, false, 1, nullptr, true, 1.0f);
      form->OpenGLDraw(0);
      form->OpenGLDraw(1);
    };
    std::filesystem::create_directories(testsupport::TestOutputDir());
    const std::string out = std::string(testsupport::TestOutputDir()) + "/";
    const QImage picture = RenderOffscreen(*off, draw, "spline-cut-b-step-vent").mirrored();
    picture.save(QString::fromStdString(out + "spline-cut-b-step-vent.png"));
    EXPECT_GT(StepVentDrawHandlePixels(picture), 40) << "the handles are drawn";
    form->BtnOstravaStepVentClear->click();
    const QImage cleared = RenderOffscreen(*off, draw, "spline-cut-b-step-vent-cleared").mirrored();
    // The limit is relative: 200 handle pixels before would allow at most 49 after. The check for
    // more than 40 keeps the quotient at 10 or above.
    EXPECT_LT(StepVentDrawHandlePixels(cleared), StepVentDrawHandlePixels(picture) / 4) << "cleared: no handles";
    form->BtnCancel->click();
    // The document was given a pointer to the view, so it is destroyed while the view still
    // exists.
    doc.reset();
  }
  off.reset();
}
