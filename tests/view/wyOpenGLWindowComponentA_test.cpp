// The view core without an OpenGL context: defaults, standard views, clamps,
// pick colours, the lighting table, the ratio rule, the context list and the
// camera arithmetic.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "view/ibCamera.h"
#include "view/ibVertexBuffers.h"
#include "view/niRenderingContext.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Restores the display settings a test changes.
class SettingsGuard {
 public:
  // Copies the whole global settings object, so a test may change any field; the destructor puts
  // it back even when an assertion leaves the test early.
  SettingsGuard() : saved_(GlobalBaseProperty()) {}
  ~SettingsGuard() { GlobalBaseProperty() = saved_; }

 private:
  TGlobalBaseProperty saved_;
};

TEST(Camera, ParallelHeightAndKeepScaleSwitch) {
  TwyOpenGLWindowComponentA view;
  TCamera& c = *view.Camera;
  // 2 * 250 * tan(12.5 degrees) = 110.85, half the field of view on either side of the axis.
  EXPECT_NEAR(c.ParallelViewHeight(), 110.85, 0.01) << "250 from the target at 25 degrees";
  // Narrowing the angle from 25 degrees to 1 has to move the eye back: 250 * tan(12.5) / tan(0.5)
  // is about 6351.
  c.SetFieldOfViewKeepScale(1.0f);
  const float distance = VectorLength3f(VectorSub3f(c.Eye, c.Target));
  EXPECT_NEAR(distance, 6351.0, 1.0);
  EXPECT_NEAR(distance / 250.0, std::tan(12.5 * M_PI / 180) / std::tan(0.5 * M_PI / 180), 1e-3);
  // Both clipping planes move by the same distance as the eye, so they keep their places relative
  // to the target.
  EXPECT_NEAR(c.NearPlane - 40, distance - 250, 0.01);
  EXPECT_NEAR(c.FarPlane - 1000, distance - 250, 0.01);
  EXPECT_EQ(c.FieldOfView, 1.0f);
  // The narrow perspective shows the target plane as large as before.
  EXPECT_NEAR(2 * distance * std::tan(0.5 * M_PI / 180), 2 * 250 * std::tan(12.5 * M_PI / 180), 0.01);

  std::unique_ptr<TCamera> copy(c.Clone());
  EXPECT_EQ(copy->Eye.Z, c.Eye.Z);
  // Translate carries eye and target together. Comparing with the untouched original also shows
  // that the clone shares no state with it.
  copy->Translate({1, 2, 3});
  EXPECT_EQ(copy->Target.Y, 2.0f);
  EXPECT_EQ(copy->Eye.Y, c.Eye.Y + 2);
  // A quarter turn about Y from the eye swings the target sideways.
  TCamera turned;
  turned.Eye = {0, 0, 10};
  turned.Up = {0, 1, 0};
  // The turn is about the eye: the target lay 10 in front along Z and ends 10 to one side, at the
  // eye's own Z. The side is not checked, only distance, Z and the unchanged up vector.
  turned.Rotate(QuaternionFromAxisAngle({0, 1, 0}, static_cast<float>(M_PI / 2)));
  EXPECT_NEAR(VectorLength3f(VectorSub3f(turned.Target, turned.Eye)), 10, 1e-4);
  EXPECT_NEAR(turned.Target.Z, 10, 1e-4);
  EXPECT_NEAR(turned.Up.Y, 1, 1e-6);
}

TEST(View, DefaultsAndStandardViews) {
  TwyOpenGLWindowComponentA view;
  EXPECT_EQ(view.Camera->Eye.Z, 250.0f);
  EXPECT_EQ(view.Camera->FieldOfView, 25.0f);
  EXPECT_EQ(view.Camera->NearPlane, 40.0f);
  EXPECT_EQ(view.Camera->FarPlane, 1000.0f);
  EXPECT_FALSE(view.Camera->Perspective);
  EXPECT_EQ(view.RectSelectState, -1);
  EXPECT_EQ(view.CircleSelectState, -1);
  EXPECT_EQ(view.AxisGlyphDivisor, 3.0f);
  // The colour holds blue in its highest byte and red in its lowest, the reverse of the usual RGB
  // notation.
  EXPECT_EQ(view.RectangleColor, 0xFF0000) << "clBlue";
  EXPECT_TRUE(view.CrossHairCapture && view.CrossHairResized);
  // No context has been created yet, so the index is -1, the current context is null and
  // MakeCurrent reports failure instead of throwing.
  EXPECT_EQ(view.RCIndex(), -1);
  EXPECT_EQ(view.CurrentRC(), nullptr);
  EXPECT_FALSE(view.MakeCurrent());

  // Each standard view turns that side of the model towards the camera (+Z):
  // the right view shows +X, the top view +Y, and so on.
  struct Case {
    // Two axis images are enough to fix a rotation, the third being their cross product. For the
    // top view, Z goes to (0, -1, 0) and X stays, so Y goes to (0, 0, 1), towards the camera.
    const char* name;
    TObjectTransform* view;
    TVector3f x;  // image of (1, 0, 0)
    TVector3f z;  // image of (0, 0, 1)
  };
  const Case cases[] = {
      {"right", view.RightView.get(), {0, 0, 1}, {-1, 0, 0}},  {"top", view.TopView.get(), {1, 0, 0}, {0, -1, 0}},
      {"front", view.FrontView.get(), {1, 0, 0}, {0, 0, 1}},   {"left", view.LeftView.get(), {0, 0, -1}, {1, 0, 0}},
      {"bottom", view.BottomView.get(), {1, 0, 0}, {0, 1, 0}}, {"rear", view.RearView.get(), {-1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    TMatrix4x4f m;
    c.view->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
    const TVector3f x = PointTransform4x4f({1, 0, 0}, m), z = PointTransform4x4f({0, 0, 1}, m);
    EXPECT_NEAR(VectorLength3f(VectorSub3f(x, c.x)), 0, 1e-5) << c.name;
    EXPECT_NEAR(VectorLength3f(VectorSub3f(z, c.z)), 0, 1e-5) << c.name;
    EXPECT_EQ(c.view->Translation.X, 0.0f);
    EXPECT_EQ(c.view->Scale.Y, 1.0f);
  }
  // Both locks are set first so that the check can see ResetCamera release them.
  view.RotationLocked = view.ZoomLocked = true;
  view.ResetCamera();
  EXPECT_FALSE(view.RotationLocked || view.ZoomLocked);
}

TEST(View, ScaleClampsPerAxisAndNormalisesRotation) {
  TwyOpenGLWindowComponentA view;
  // One axis above the range 0.01 to 10000, one below and one inside: each is clamped by itself,
  // so the proportions between axes may change.
  view.ObjectTransform->Scale = {20000, 0.001f, 5};
  // A quaternion of length 2; normalising halves it, giving Z = 1.
  view.ObjectTransform->Rotation = {0, 0, 2, 0};
  view.ClampObjectTransform();
  EXPECT_EQ(view.ObjectTransform->Scale.X, 10000.0f);
  EXPECT_EQ(view.ObjectTransform->Scale.Y, 0.01f);
  EXPECT_EQ(view.ObjectTransform->Scale.Z, 5.0f);
  EXPECT_FLOAT_EQ(view.ObjectTransform->Rotation.Z, 1.0f);
}

TEST(View, PickColours) {
  TwyOpenGLWindowComponentA view;
  view.RedBits = view.GreenBits = view.BlueBits = 8;
  // The counter is raised before it is turned into a colour, so id 0 is never handed out.
  view.PickCounter = 0;
  EXPECT_EQ(view.NextPickColor(), 0xFF010000u) << "counter 1 is blue byte 1, alpha on top";
  // The next id is 0x123456: 0x56 goes to blue, 0x34 to green and 0x12 to red, and the packed
  // value has blue above green above red.
  view.PickCounter = 0x123455;
  EXPECT_EQ(view.NextPickColor(), 0xFF563412u) << "blue the lowest bits, red the highest";
  EXPECT_EQ(view.MaxPickColor(), 0xFFFFFFFFu);
  view.PickCounter = 0xFFFFFF;
  // Zero can serve as the end mark because each real pick colour has its alpha byte set.
  EXPECT_EQ(view.NextPickColor(), 0u) << "beyond 24 bits the ids are used up";

  view.RedBits = view.GreenBits = view.BlueBits = 5;
  view.PickCounter = 0;
  std::set<uint32_t> colours;
  // Draws ids until they run out. The set drops duplicates, so its size proves that no two ids
  // share a colour: three fields of 5 bits give 32768 values, less the unused zero.
  for (;;) {
    const uint32_t c = view.NextPickColor();
    if (c == 0) break;
    EXPECT_EQ(c & 0x070707u, 0u) << "fields sit in the top bits of their bytes";
    colours.insert(c);
  }
  EXPECT_EQ(colours.size(), 32767u);
  // A full 5-bit field is 31, moved up three bits to 0xF8.
  EXPECT_EQ(view.MaxPickColor(), 0xFFF8F8F8u);
  EXPECT_EQ(TwyOpenGLWindowComponentA::BitMask(5), 31u);
  EXPECT_EQ(TwyOpenGLWindowComponentA::BitMask(0), 0u);
}

TEST(View, LightingTable) {
  SettingsGuard guard;
  TGlobalBaseProperty& s = GlobalBaseProperty();
  // The settings are global, hence the guard above. Without two-sided lighting the numbers come
  // from the table chosen by the type argument, not from the settings.
  s.TwoSidedLighting = tsl_NONE;
  s.LightingType = lt_POINT;
  TwyOpenGLWindowComponentA view;

  view.SetupLighting(0, /*DoRepaint=*/false);
  EXPECT_EQ(view.Light0Ambient[0], 0.2f);
  EXPECT_EQ(view.Light0Diffuse[1], 0.8f);
  EXPECT_EQ(view.Light0Specular[2], 0.6f);
  EXPECT_EQ(view.Light0Specular[3], 1.0f);
  EXPECT_EQ(view.Light1Ambient[0], 0.0f);
  EXPECT_EQ(view.Light1Diffuse[0], 0.6f);
  EXPECT_EQ(view.Light1Position[0], -400.0f);
  // The fourth component tells the light's kind: 1 for a point light, 0 for a directional one.
  EXPECT_EQ(view.Light1Position[3], 1.0f);
  EXPECT_EQ(view.Light0Position[0], 200.0f);
  EXPECT_EQ(view.Light0Position[3], 1.0f);
  EXPECT_EQ(view.MaterialAmbient[0], 0.8f) << "material kind 1 follows";
  EXPECT_EQ(view.MaterialSpecular[3], 0.1f);

  view.SetupLighting(1, /*DoRepaint=*/false);
  EXPECT_EQ(view.Light0Diffuse[0], 0.5f);
  EXPECT_EQ(view.Light1Ambient[0], 0.2f);
  EXPECT_EQ(view.Light1Specular[0], 0.1f);

  // Type 2 changes nothing but light 0's position, keeping its w.
  s.LightingType = lt_DIRECTIONAL;
  // A value out of place, to show that type 2 puts the position back to 200. The w stays 1
  // although the setting now says directional.
  view.Light0Position[0] = 7;
  view.SetupLighting(2, /*DoRepaint=*/false);
  EXPECT_EQ(view.Light0Diffuse[0], 0.5f);
  EXPECT_EQ(view.Light1Position[3], 1.0f);
  EXPECT_EQ(view.Light0Position[0], 200.0f);
  EXPECT_EQ(view.Light0Position[3], 1.0f);

  // Type 4 only renews w.
  view.SetupLighting(4, /*DoRepaint=*/false);
  EXPECT_EQ(view.Light0Diffuse[0], 0.5f);
  EXPECT_EQ(view.Light1Position[3], 0.0f);
  EXPECT_EQ(view.Light0Position[3], 0.0f);

  // Symmetric two-sided lighting always takes the settings' values.
  s.TwoSidedLighting = tsl_SYMMETRIC_LIGHT;
  // Values that differ from the table's 0.2, 0.8 and 0.6, so the checks can tell which source was
  // used. Light 1 still gets no ambient part.
  s.LightAmbient = 0.25f;
  s.LightDiffuse = 0.75f;
  s.LightSpecular = 0.5f;
  view.SetupLighting(0, /*DoRepaint=*/false);
  EXPECT_EQ(view.Light0Ambient[0], 0.25f);
  EXPECT_EQ(view.Light0Diffuse[2], 0.75f);
  EXPECT_EQ(view.Light1Ambient[0], 0.0f);
  EXPECT_EQ(view.Light1Diffuse[0], 0.75f);
  EXPECT_EQ(view.Light1Specular[0], 0.5f);
  EXPECT_EQ(view.Light1Position[1], -200.0f);
  EXPECT_EQ(view.Light1Position[3], 0.0f);

  view.SetupMaterial(0);
  EXPECT_EQ(view.MaterialAmbient[0], 0.3f);
  EXPECT_EQ(view.MaterialShininess, 100.0f);
  // Changed by hand, so that an unknown kind resetting the material would show.
  view.MaterialShininess = 5;
  view.SetupMaterial(9);
  EXPECT_EQ(view.MaterialShininess, 5.0f) << "other kinds keep the values";
}

TEST(View, RatioRule) {
  TwyOpenGLWindowComponentA view;
  EXPECT_EQ(view.GetHeight(), 200);
  view.SetBounds(300, 120);
  view.SetHeight(90);
  EXPECT_EQ(view.GetHeight(), 90);
  // With a ratio the height follows from the width, 300 * 0.5 = 150, and replaces the 90 set
  // before.
  view.SetRatio(0.5f);
  EXPECT_EQ(view.GetHeight(), 150);
  view.SetHeight(10);
  EXPECT_EQ(view.GetHeight(), 150) << "a ratio decides the height";
  view.SetWidth(101);
  EXPECT_EQ(view.GetHeight(), 50) << "round(50.5) to even";
  EXPECT_EQ(view.GetRequiredHeight(400), 200);
  // A negative ratio is stored as 0, which means no ratio: the required height is then the present
  // height of 50, whatever width is asked about.
  view.SetRatio(-2);
  EXPECT_EQ(view.GetRatio(), 0.0f);
  EXPECT_EQ(view.GetRequiredHeight(400), 50);
}

// A canvas whose contexts only count what is done with them.
class CountingCanvas : public TGLCanvas {
 public:
  struct Context : TGLContext {
    // Each context counts itself in and out through a pointer into the canvas, so the canvas has
    // to outlive its contexts. The test below declares it first for that reason.
    explicit Context(int* alive) : alive_(alive) { ++*alive_; }
    ~Context() override { --*alive_; }
    bool MakeCurrent() override { return true; }
    void DoneCurrent() override {}
    void SwapBuffers() override {}
    int* alive_;
  };
  std::unique_ptr<TGLContext> CreateContext(const TGLPixelFormat& f) override {
    // Throws before anything is counted, so a failed creation leaves the number alive unchanged.
    if (fail) throw EOpenGLError("no pixel format");
    last = f;
    return std::make_unique<Context>(&alive);
  }
  bool fail = false;
  int alive = 0;
  TGLPixelFormat last;
};

TEST(RenderingContexts, ListKeepsItsCurrentContext) {
  CountingCanvas canvas;
  TRenderingContextHandler h;
  EXPECT_EQ(h.GetCurrentIndex(), -1);
  EXPECT_EQ(h.CurrentContext(), nullptr);
  h.Add(&canvas, {opDoubleBuffered}, 32, 8, 0, 0, 0);
  EXPECT_TRUE(canvas.last.Options.Contains(opDoubleBuffered));
  EXPECT_EQ(canvas.last.StencilBits, 8);
  h.Add(&canvas, {}, 32, 8, 0, 0, 0);
  TRenderingContext* third = h.Add(&canvas, {}, 32, 8, 0, 0, 0);
  // A newly added context becomes the current one.
  EXPECT_EQ(h.GetCurrentIndex(), 2);
  EXPECT_EQ(canvas.alive, 3);
  h.SetCurrentIndex(7);
  EXPECT_EQ(h.GetCurrentIndex(), 2) << "outside the list is ignored";
  EXPECT_EQ(h.GetContext(-1), nullptr);
  EXPECT_FALSE(h.Activate(5));
  h.Delete(9);
  EXPECT_EQ(h.Count(), 3);
  // The third context moves from index 2 to 1; the current index has to follow it down.
  h.Delete(0);
  EXPECT_EQ(h.CurrentContext(), third) << "deleting an earlier context keeps the current one";
  h.Delete(h.GetCurrentIndex());
  EXPECT_EQ(h.GetCurrentIndex(), 0) << "the last remaining becomes current";
  h.Delete(0);
  EXPECT_EQ(h.GetCurrentIndex(), -1);
  EXPECT_EQ(canvas.alive, 0);

  canvas.fail = true;
  // A creation that throws must leave no empty entry in the list, as the count shows.
  EXPECT_THROW(h.Add(&canvas, {}, 32, 8, 0, 0, 0), EOpenGLError);
  EXPECT_EQ(h.Count(), 0);
  EXPECT_THROW(h.Add(nullptr, {}, 32, 8, 0, 0, 0), EOpenGLError);

  TwyOpenGLWindowComponentA view;
  EXPECT_THROW(view.CreateRenderingContext(nullptr, true), EOpenGLError) << "no window to draw on";
  canvas.fail = false;
  view.CreateRenderingContext(&canvas, /*DoubleBuffered=*/false);
  EXPECT_EQ(view.RCIndex(), 0);
  EXPECT_FALSE(view.OwnsDC);
  view.DestroyRenderingContext();
  EXPECT_EQ(view.CurrentRC(), nullptr);
}

TEST(VertexBuffers, RoomAndChain) {
  // The block is deleted by hand at the end, together with the chain hung on it.
  auto* block = new TVertexBufferList();
  EXPECT_TRUE(block->HasRoom());
  block->VertexCount = 9996;
  block->IndexCount = 9996;
  EXPECT_TRUE(block->HasRoom());
  // 9996 is the last count with room. Vertices and indices are tested one at a time, as either of
  // them alone closes the block.
  block->VertexCount = 9997;
  EXPECT_FALSE(block->HasRoom());
  block->VertexCount = 0;
  block->IndexCount = 9997;
  EXPECT_FALSE(block->HasRoom());
  // A long chain goes without deep recursion.
  TVertexBufferList* last = block;
  // Assignment runs from right to left: the new block is linked behind the last one, then becomes
  // the last.
  for (int i = 0; i < 200; ++i) last = last->Next = new TVertexBufferList();
  delete block;
}

TEST(Glyphs, ArrowHeadRadiusUsesTheArctangent) {
  // The angle is taken in radians and its arctangent scaled by the length: 10 * atan(0.349) =
  // 3.36, where the tangent would give 3.64.
  EXPECT_NEAR(ArrowHeadRadius(20, 10), 3.36, 0.005);
  EXPECT_NEAR(ArrowHeadRadius(30, 1), std::atan(M_PI / 6), 1e-9);
}

}  // namespace
