// The step-vent editor in a document with an off-screen view that looks at
// the canal's tip from above and in front: Define by real clicks (a miss
// keeps Define down and changes nothing, a hit places the step vent), the
// tilt and scale handles dragged by pixels to their limits, a press away
// from every handle, Apply, and the registry value of "Show step model"
// written only in the hearing-shell edition. The view and the form are
// pictured.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/gl/DrawingView.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/StepVentFixtures.h"
#include "hearing/features/qt/OStepVentFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kStepVentViewSize = 400;

struct TStepVentViewDocument {
  explicit TStepVentViewDocument(TOffscreenGLView& off) : Doc(std::make_unique<TAssyForm>()) {
    Doc->InitFeatureTree();
    setenv("WB_PROGRAM_DIR", ProgramDir.Path().c_str(), 1);
    Doc->SetView(&off.View());
    unsetenv("WB_PROGRAM_DIR");
    TCamera& camera = *off.View().Camera;
    camera.Eye = {0, 180, 160};
    camera.Target = {0, 0, 0};
    camera.Up = {0, 1, 0};
    camera.FieldOfView = 25;
    camera.Aspect = 1;
    camera.Perspective = false;
    off.View().ObjectTransform->Scale = {6, 6, 6};
    off.View().ObjectTransform->Translation = {0, -60, 0};
  }
  TTempDir ProgramDir;
  std::unique_ptr<TAssyForm> Doc;
};

struct TStepVentConfigHome {
  TTempDir Dir;
  std::string Saved;
  bool HadSaved = false;
  TStepVentConfigHome() {
    if (const char* s = std::getenv("XDG_CONFIG_HOME")) {
      Saved = s;
      HadSaved = true;
    }
    setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
  }
  ~TStepVentConfigHome() {
    if (HadSaved)
      setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
};

bool StepVentRegistryValue(const std::string& edition, bool& value) {
  TRegistry r;
  if (!r.OpenKeyReadOnly("SOFTWARE\\Quorin\\" + edition) || !r.ValueExists("ShowStepVentModel")) return false;
  value = r.ReadBool("ShowStepVentModel");
  return true;
}

}  // namespace

TEST(StepVentEditor, DefineHandlesApplyAndTheRegistryValue) {
  drawfix::TFormTestScope scope;
  QtTestApp();
  TStepVentConfigHome config;
  struct TRestore {
    TGlobalBaseProperty Saved = GlobalBaseProperty();
    ~TRestore() { GlobalBaseProperty() = Saved; }
  } restore;
  GlobalBaseProperty().UseAcceleration = false;
  auto off = std::make_unique<TOffscreenGLView>(kStepVentViewSize, kStepVentViewSize);
  PinGLDriverModules();
  {
    TStepVentViewDocument real(*off);
    TwyOpenGLWindowComponentA& view = off->View();
    stepventfix::TStepVentScene scene;
    TOStepVentFeature& f = scene.Feature;
    f.SetAssemblyForm(real.Doc.get());
    TOStepVentFeatureBaseForm form(real.Doc.get());
    form.SetFeature(&f);
    form.Show();
    ASSERT_EQ(form.ComboBoxStepVentType->count(), 2);
    EXPECT_EQ(form.ComboBoxStepVentType->currentIndex(), 0);
    EXPECT_EQ(f.GetStepVentID(), "SV-CYL");
    EXPECT_TRUE(form.BtnOstravaStepVentDefine->isChecked()) << "not placed: Define is down";
    ASSERT_NE(form.DisplayModel(), nullptr);
    EXPECT_EQ(form.DisplayModel()->Color, 0x808000u);
    EXPECT_EQ(form.DisplayModel()->TransparencyLevel, 200);

    const auto press = [&](const TVector3f& p) {
      int x, y;
      drawfix::ModelPointPixel(view, p, x, y);
      form.UserMouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    };
    const auto release = [&] { form.UserMouseUp(mbLeft, TShiftState{}, 0, 0); };
    const auto moveTo = [&](const TVector3f& p) {
      int x, y;
      drawfix::ModelPointPixel(view, p, x, y);
      return form.UserMouseMove(TShiftState{ssLeft}, x, y);
    };

    // Beside the canal: nothing hit.
    f.YScale = 1.6f;
    press({9, 10, 0});
    release();
    EXPECT_TRUE(form.BtnOstravaStepVentDefine->isChecked());
    EXPECT_FALSE(f.IsPlaced());
    EXPECT_EQ(f.YScale, 1.6f);
    EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);

    // On the tip.
    press({1.5f, 10, 0.5f});
    release();
    EXPECT_FALSE(form.BtnOstravaStepVentDefine->isChecked());
    ASSERT_TRUE(f.IsPlaced());
    EXPECT_EQ(f.YScale, 1.0f);
    EXPECT_EQ(f.Tilt, 0.0f);
    EXPECT_NEAR(f.Position.Y, 10.5f, 1e-3f);
    EXPECT_NEAR(f.Position.X, 1.5f, 0.15f);
    EXPECT_NEAR(f.Position.Z, 0.5f, 0.15f);
    TStepVentHandles& h = form.Handles();
    EXPECT_NEAR(h.SurfacePoint().Y, 10.0f, 1e-3f);

    // A press well away from every handle activates none.
    press(VectorAdd3f(h.SurfacePoint(), {-3, 0, 2}));
    EXPECT_EQ(h.ActiveHandle, 0);
    EXPECT_FALSE(moveTo({0, 12, 0}));
    release();

    // The tilt handle swung 60 degrees towards Direction: held at MaxTilt.
    const TVector3f n{0, 1, 0};
    const TVector3f d = f.Direction;
    press(h.Handle(3));
    ASSERT_EQ(h.ActiveHandle, 3);
    const float a = 60.0f * 3.14159265f / 180;
    const TVector3f u = VectorAdd3f(VectorScale3f(n, std::cos(a)), VectorScale3f(d, std::sin(a)));
    EXPECT_TRUE(moveTo(VectorAdd3f(h.SurfacePoint(), VectorScale3f(u, 4))));
    EXPECT_NEAR(f.Tilt, 20.0f, 1e-4f);
    const TVector3f tiltAt20 = h.Handle(3);
    // And back to a tilt within the limits.
    const float b = 10.0f * 3.14159265f / 180;
    const TVector3f w = VectorAdd3f(VectorScale3f(n, std::cos(b)), VectorScale3f(d, std::sin(b)));
    EXPECT_TRUE(moveTo(VectorAdd3f(h.SurfacePoint(), VectorScale3f(w, 4))));
    EXPECT_NEAR(f.Tilt, 10.0f, 1.0f);
    EXPECT_GT(VectorLength3f(VectorSub3f(tiltAt20, h.Handle(3))), 0.3f);
    release();
    EXPECT_EQ(h.ActiveHandle, 0);

    // The scale handle dragged to t = 3.1 and t = 1.1 along the axis from S.
    press(h.Handle(4));
    ASSERT_EQ(h.ActiveHandle, 4);
    const TVector3f s = h.SurfacePoint();
    const TVector3f axis = VectorNormalize3f(VectorSub3f(h.Handle(3), f.Position));
    EXPECT_TRUE(moveTo(VectorAdd3f(s, VectorScale3f(axis, 3.1f))));
    EXPECT_NEAR(f.YScale, 0.5f, 0.03f);
    EXPECT_TRUE(moveTo(VectorAdd3f(s, VectorScale3f(axis, 1.1f))));
    EXPECT_NEAR(f.YScale, 2.0f, 0.03f);
    EXPECT_TRUE(moveTo(VectorAdd3f(s, VectorScale3f(axis, 2.1f))));
    release();
    EXPECT_GT(h.CollisionCount(), 0);

    // Apply cuts the step vent into the output; the uncut shell shows.
    form.BtnApply->click();
    ASSERT_TRUE(f.GetRebuildSucceeded()) << scope.Sink.LastText();
    EXPECT_GT(scene.Output.Facets.Count, scene.Input.Facets.Count);
    EXPECT_TRUE(form.ShowShell());

    // The check box writes the registry only in the hearing-shell edition.
    bool stored = false;
    form.ChBoxShowStepModel->click();
    EXPECT_FALSE(StepVentRegistryValue("Ostrava", stored));
    f.EditionKey = "Ostrava";
    form.ChBoxShowStepModel->click();
    ASSERT_TRUE(StepVentRegistryValue("Ostrava", stored));
    EXPECT_EQ(stored, form.ChBoxShowStepModel->isChecked());
    form.ChBoxShowStepModel->click();
    ASSERT_TRUE(StepVentRegistryValue("Ostrava", stored));
    EXPECT_EQ(stored, form.ChBoxShowStepModel->isChecked());

    const TVector3f viewDirection = VectorNormalize3f({0, -180, -160});
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(&scene.Output, viewDirection, 0, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(0);
      form.OpenGLDraw(1);
    };
    const QImage picture = RenderOffscreen(*off, draw, "step-vent-view").mirrored();
    std::filesystem::create_directories(testsupport::TestOutputDir());
    picture.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/step-vent-view.png"));
    form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/step-vent-form.png"));
    // The handles' spheres sit in the middle of the picture above the tip.
    int x4, y4;
    drawfix::ModelPointPixel(view, h.Handle(4), x4, y4);
    const QColor handle = picture.pixelColor(x4, y4);
    const QColor corner = picture.pixelColor(2, 2);
    EXPECT_NE(handle, corner);
    EXPECT_GT(handle.red(), handle.blue()) << "the scale handle is red";

    // In the edition the form opens without OK, Cancel and links, and takes
    // the stored check box state.
    form.hide();
    {
      TRegistry r;
      ASSERT_TRUE(r.OpenKey("SOFTWARE\\Quorin\\Ostrava", true));
      r.WriteBool("ShowStepVentModel", false);
    }
    form.ChBoxShowStepModel->setChecked(true);
    form.Show();
    EXPECT_FALSE(form.BtnOK->isVisible());
    EXPECT_FALSE(form.BtnCancel->isVisible());
    EXPECT_FALSE(form.ChBoxShowStepModel->isChecked());
    EXPECT_TRUE(f.IsPlaced());
    EXPECT_FALSE(form.BtnOstravaStepVentDefine->isChecked()) << "placed: Define stays up";
    // Opened without a materials file (as a reopened tree is before the
    // skin hands it over), the placement stays as stored.
    form.hide();
    const TVector3f kept = f.Position;
    f.MaterialsFile = nullptr;
    f.SetStepVentID("");
    f.SetStepVentID("SV-CYL");
    f.vnStepVentSel = {0, -1, 0};
    f.ForgetOfferedStepVents();
    {
      // A new editor, whose handles were never placed.
      TOStepVentFeatureBaseForm fresh(real.Doc.get());
      fresh.SetFeature(&f);
      fresh.Show();
      EXPECT_EQ(fresh.ComboBoxStepVentType->count(), 0);
      EXPECT_EQ(f.Position.X, kept.X);
      EXPECT_EQ(f.Position.Y, kept.Y);
      EXPECT_EQ(f.Position.Z, kept.Z);
      fresh.hide();
    }
    f.MaterialsFile = &scene.Materials;
    f.ForgetOfferedStepVents();
    form.Show();
    form.BtnOstravaStepVentClearClick();
    EXPECT_FALSE(f.IsPlaced());
    EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
    form.hide();
  }
  off.reset();
}
