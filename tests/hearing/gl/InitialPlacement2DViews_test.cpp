// The initial placement editor's section windows in a document window on
// the X server: their size and place for two view sizes, the module held in
// its initial plane showing only the top window, the sections of the scene
// and of the component (never the component in the scene's sketch), which
// presses start a drag, a move drag in the front window along the
// component's own axes and a turning drag about its depth axis, and the box unchecked letting presses through while
// the setting is still stored. Pictures of the form and the windows are
// saved.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "features/gl/DrawingView.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Registry.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ni2DWindowUnit.h"

namespace {

class InitialPlacement2DViews : public TEditorWindowTest {
 protected:
  InitialPlacement2DViews() : TEditorWindowTest(640, 480) {}
  void SetUp() override {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    hadConfig = saved != nullptr;
    if (saved) keptConfig = saved;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    drawfix::LookDownZ(View());
    View().ObjectTransform->Scale = {10, 10, 10};
    component_test::WriteBox(dir.File("scene.stl"), {-5, -5, -5}, {5, 5, 5});
    scene.LoadFromFile(dir.File("scene.stl"), nullptr, 0, 100, false);
    scene.RecalcNormals(nullptr, true, true);
    scene.Color = 0x808080;
    component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});
    f = new TOInitialPlacementFeature(&Doc());
    f->SetInputModel(&scene);
    f->SetOutputModel(&output);
  }
  void TearDown() override {
    if (form) form->hide();
    Doc().SetActiveFeatureForm(nullptr);
    TEditorWindowTest::TearDown();
    if (hadConfig)
      ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  template <class T>
  T* Add(const char* name, TColor colour, bool visual = true) {
    owned.push_back(std::make_unique<T>());
    auto* c = static_cast<T*>(owned.back().get());
    c->Name = name;
    if (visual) {
      c->SetVisualModel(dir.File("part.stl"));
      c->GetVisualSysModel()->Color = colour;
    }
    f->GetComponents().Add(c);
    f->SyncDisplayModels();
    return c;
  }
  void Open() {
    form = Edit<TOInitialPlacementFeatureBaseForm>(f, afOInitialPlacementFeature, "Initial Placement");
    form->move(650, 0);
    Pump();
  }
  // The colours of the polylines of a sketch.
  static std::vector<TColor> Colours(const TSysSketch& sketch) {
    std::vector<TColor> out;
    for (const T2DPrimitive* p : *sketch.SketchPrimitives) out.push_back(p->Colour);
    return out;
  }
  static float Extent(const TSysSketch& sketch) {
    float m = 0;
    for (const T2DPrimitive* p : *sketch.SketchPrimitives)
      if (auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(p))
        for (const TVector3f& q : line->Points()) m = std::max({m, std::fabs(q.X), std::fabs(q.Y)});
    return m;
  }
  TSysSketch& WindowSketch(int w) { return *form->View2DModel(w).Sketches->FirstSketch; }

  drawfix::TFormTestScope scope;
  TTempDir dir;
  TSysModel scene;
  TSysModel output;
  std::vector<std::unique_ptr<TdovComponent>> owned;
  TOInitialPlacementFeature* f = nullptr;
  TOInitialPlacementFeatureBaseForm* form = nullptr;
  bool hadConfig = false;
  std::string keptConfig;
};

TEST_F(InitialPlacement2DViews, WindowsTakeAQuarterOfTheViewAtTheTopRight) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main", 0x00FF00);
  Add<THearingInstrumentFreeFloatingComponent>("free", 0xFF00FF);
  Open();
  struct Case {
    int width, height;
    bool locked;
    int select;  // palette button
    int side, left;
    std::vector<bool> visible;
    std::vector<int> tops;  // of the visible windows
  } cases[] = {
      {500, 400, false, 2, 160, 500 - 163, {true, true, true}, {3, 166, 329}},
      {1200, 900, false, 2, 225, 972, {true, true, true}, {3, 231, 459}},
      {1200, 900, true, 1, 225, 972, {false, false, true}, {3}},
      {1200, 900, false, 1, 225, 972, {true, true, true}, {3, 231, 459}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.locked ? " locked" : ""));
    View().FixedViewWidth = c.width;
    View().FixedViewHeight = c.height;
    // The form's box is what the selection copies into the module.
    if (form->ChBoxLockToInitalPlaneCut->isChecked() != c.locked) form->ChBoxLockToInitalPlaneCut->click();
    form->ComponentButton(c.select)->click();
    if (form->ChBox2DViewsEnabled->isChecked()) form->ChBox2DViewsEnabled->click();
    form->ChBox2DViewsEnabled->click();
    ASSERT_TRUE(form->ChBox2DViewsEnabled->isChecked());
    size_t shown = 0;
    for (int w = 0; w < 3; ++w) {
      const Tni2DWindow& win = form->View2D(w);
      EXPECT_EQ(win.Visible, c.visible[size_t(w)]) << w;
      EXPECT_EQ(win.Width, c.side) << w;
      EXPECT_EQ(win.Height, c.side) << w;
      EXPECT_EQ(win.Left, c.left) << w;
      EXPECT_TRUE(win.Anchors.Contains(akRight) && win.Anchors.Contains(akTop)) << w;
      if (win.Visible) {
        EXPECT_EQ(win.Top, c.tops.at(shown++)) << w;
      }
    }
  }
  View().FixedViewWidth = 0;
  View().FixedViewHeight = 0;
  EXPECT_FALSE(main->LockToInitialPlane);
}

TEST_F(InitialPlacement2DViews, TheSceneIsCutAroundTheComponentWhichShowsOnlyAsItsOwnSection) {
  Add<THearingInstrumentFreeFloatingComponent>("edited", 0x00FF00);
  auto* other = Add<THearingInstrumentFreeFloatingComponent>("other", 0xFF00FF);
  other->SetMatrix(TranslationMatrix4x4f(0, 0, 0.5f));
  auto* vent = Add<THearingInstrumentInitialVentComponent>("vent", 0, /*visual=*/false);
  (void)vent;
  // Overlapping parts keep their own colours.
  f->SetCollisionDetection(false);
  Open();
  form->BtnComponent1->click();
  form->ChBox2DViewsEnabled->click();
  const TColor edited = f->DisplayModel(0)->Color;
  const TColor otherColour = f->DisplayModel(1)->Color;
  ASSERT_NE(edited, otherColour);
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    ASSERT_NE(form->ComponentSection(w), nullptr);
    EXPECT_EQ(form->ComponentSection(w)->BorderColor, 0xFF0000u);
    EXPECT_FALSE(form->ComponentSection(w)->ShowAxes);
    EXPECT_FALSE(Colours(*form->ComponentSection(w)).empty());
    // The scene's sketch alone, as the windows get it before the
    // component's own section joins it.
    TMatrix4x4f frame = IdentityMatrix4x4f;
    std::unique_ptr<TSysSketch> red = form->ViewSectionSketch({0, 0, 0},
                                                              w == 2   ? TVector3f{0, 1, 0}
                                                              : w == 1 ? TVector3f{-1, 0, 0}
                                                                       : TVector3f{0, 0, -1},
                                                              frame);
    EXPECT_EQ(red->BorderColor, 0x0000FFu);
    const std::vector<TColor> scene = Colours(*red);
    EXPECT_EQ(std::count(scene.begin(), scene.end(), edited), 0);
    EXPECT_GT(std::count(scene.begin(), scene.end(), otherColour), 0);
    EXPECT_GT(std::count(scene.begin(), scene.end(), TColor(0x808080)), 0);
    // In the window: the scene and the component's section in its display
    // colour, at the window's centre.
    const std::vector<TColor> shown = Colours(WindowSketch(w));
    EXPECT_GT(std::count(shown.begin(), shown.end(), edited), 0);
    EXPECT_NEAR(Extent(WindowSketch(w)), 5.0f, 1e-4f);
  }
  Picture("initial_placement_2d_windows");
  SaveForm(*form, "initial_placement_form_2d");

  // The vent is no floating component: no section of its own, and the scene
  // cut by the planes through the world origin.
  form->BtnComponent3->click();
  ASSERT_EQ(f->GetCurrentComponent(), 2);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(form->ComponentSection(w), nullptr) << w;
  form->Update2DViews();
  for (int w = 0; w < 3; ++w) {
    EXPECT_NEAR(Extent(WindowSketch(w)), 5.0f, 1e-4f) << w;
    const std::vector<TColor> shown = Colours(WindowSketch(w));
    EXPECT_GT(std::count(shown.begin(), shown.end(), TColor(0x808080)), 0) << w;
  }
}

TEST_F(InitialPlacement2DViews, PressesAndAFrontMoveDragFollowTheComponentsFrame) {
  auto* c = Add<THearingInstrumentFreeFloatingComponent>("part", 0x00FF00);
  Open();
  form->BtnComponent1->click();
  form->ChBox2DViewsEnabled->click();
  const Tni2DWindow& front = form->View2D(0);
  ASSERT_TRUE(front.Visible);
  const int cx = front.Left + front.Width / 2, cy = front.Top + front.Height / 2;
  struct Press {
    TMouseButton button;
    TShiftState shift;
    bool moving, rotating;
  } presses[] = {
      {mbMiddle, TShiftState{ssMiddle}, false, false},
      {mbRight, TShiftState{ssRight}, false, false},
      {mbLeft, TShiftState{ssLeft, ssCtrl}, false, true},
      {mbLeft, TShiftState{ssLeft}, true, false},
  };
  for (const Press& p : presses) {
    form->UserMouseDown(p.button, p.shift, cx, cy);
    EXPECT_EQ(form->TwoDMoving, p.moving) << int(p.button);
    EXPECT_EQ(form->TwoDRotating, p.rotating) << int(p.button);
    form->UserMouseUp(p.button, TShiftState{}, cx, cy);
    EXPECT_FALSE(form->TwoDMoving || form->TwoDRotating);
  }

  // Turned, so that its frame is not the world's.
  const TMatrix4x4f start =
      MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 3), RotationMatrixY4x4f(std::sin(0.5f), std::cos(0.5f)));
  c->SetMatrix(start);
  const TVector3f x0{start[0][0], start[1][0], start[2][0]};
  const TVector3f y0{start[0][1], start[1][1], start[2][1]};
  ASSERT_TRUE(form->Press2D(0, mbLeft, TShiftState{ssLeft}, {0, 0, 0}));
  form->Move2D(0, {1, 0.5f, 0});
  form->Move2D(0, {2, 1, 0});
  EXPECT_TRUE(form->EndTransformTimer->isActive());
  const TMatrix4x4f after = c->GetMatrix();
  const TVector3f moved = VectorSub3f({after[0][3], after[1][3], after[2][3]}, {1, 2, 3});
  EXPECT_NEAR(VectorDot3f(moved, x0), 2.0f, 1e-5f);
  EXPECT_NEAR(VectorDot3f(moved, y0), -1.0f, 1e-5f);
  EXPECT_NEAR(VectorLength3f(moved), std::sqrt(5.0f), 1e-5f);
  EXPECT_TRUE(form->Form2DMouseUpFront(mbLeft, TShiftState{}, 0, 0));

  // A turning drag a quarter round the front window's origin, counter-
  // clockwise: the component turns the other way about the window's depth
  // axis (-Z), its X axis going to where its Y axis was; its origin stays.
  const TMatrix4x4f before = c->GetMatrix();
  ASSERT_TRUE(form->Press2D(0, mbLeft, TShiftState{ssLeft, ssCtrl}, {1, 0, 0}));
  EXPECT_TRUE(form->TwoDRotating);
  form->Move2D(0, {0, 1, 0});
  const TMatrix4x4f turned = c->GetMatrix();
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(turned[r][0], before[r][1], 1e-5f) << r;
    EXPECT_NEAR(turned[r][3], before[r][3], 1e-5f) << r;
  }
  EXPECT_TRUE(form->Form2DMouseUpFront(mbLeft, TShiftState{}, 0, 0));
  Pump(400);
  EXPECT_FALSE(form->BtnUndo->isHidden()) << "the drag's end is an undo step";
}

TEST_F(InitialPlacement2DViews, UncheckedPressesReachTheViewAndTheSettingIsStillStored) {
  Add<THearingInstrumentFreeFloatingComponent>("part", 0x00FF00);
  f->RegistryKeyName = "TestEdition";
  Open();
  form->BtnComponent1->click();
  form->ChBox2DViewsEnabled->click();
  const Tni2DWindow& front = form->View2D(0);
  const int cx = front.Left + front.Width / 2, cy = front.Top + front.Height / 2;
  form->ChBox2DViewsEnabled->click();
  ASSERT_FALSE(form->ChBox2DViewsEnabled->isChecked());
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\TestEdition\\"));
    ASSERT_TRUE(registry.ValueExists(TOInitialPlacementFeatureBaseForm::k2DWindowsValue));
    EXPECT_FALSE(registry.ReadBool(TOInitialPlacementFeatureBaseForm::k2DWindowsValue));
  }
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, cx, cy);
  EXPECT_FALSE(form->TwoDMoving) << "the press went to the 3-D view";
  form->UserMouseUp(mbLeft, TShiftState{}, cx, cy);
}

}  // namespace
