/*
 * Runs an OpenGL view: it sets up the rendering context, keeps the camera and lights, converts
 * points between window and model space, and finds what lies under the mouse.
 * CreateRenderingContext has to succeed first, because the drawing and reading methods need a
 * current context and many return quietly without one. SetupViewMatrices turns Camera and
 * ObjectTransform into GL matrices, and the point conversions and rays are built on those. Picking
 * takes a second route: BeginPickPass clears the buffer, NextPickColor hands out one colour per
 * call, and the pixel reads fetch the colour that was drawn.
 */
#include "view/wyOpenGLWindowComponentA.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/drawing/KernelDrawing.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TwyOpenGLWindowComponentA);

namespace {

void SetGrey(float (&v)[4], float grey) {
  v[0] = v[1] = v[2] = grey;
  v[3] = 1.0f;
}

void Set4(float (&v)[4], float a, float b, float c, float d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

// GL transforms the position by the modelview matrix in force at the time of the call, so the
// caller must load the matrix it wants before coming here. SetupLighting loads the identity for
// that reason.
void ApplyLight(GLenum light, const float* ambient, const float* diffuse, const float* specular,
                const float* position) {
  glLightfv(light, GL_AMBIENT, ambient);
  glLightfv(light, GL_DIFFUSE, diffuse);
  glLightfv(light, GL_SPECULAR, specular);
  glLightfv(light, GL_POSITION, position);
  glEnable(light);
}

std::unique_ptr<TObjectTransform> StandardView(const TVector3f& axis, float angle) {
  auto t = std::make_unique<TObjectTransform>();
  t->Rotation = QuaternionFromAxisAngle(axis, angle);
  return t;
}

}  // namespace

TwyOpenGLWindowComponentA::TwyOpenGLWindowComponentA(TComponent* AOwner)
    : TvoInfoCustomControl(AOwner),
      RCHandler(std::make_unique<TRenderingContextHandler>()),
      Camera(std::make_unique<TCamera>()),
      ObjectTransform(std::make_unique<TObjectTransform>()) {
  // What the model holds draws through hooks that the view installs.
  InstallKernelDrawing();
  ResetCamera();
}

TwyOpenGLWindowComponentA::~TwyOpenGLWindowComponentA() = default;

// ---------------------------------------------------------------------------
// Rendering contexts

void TwyOpenGLWindowComponentA::CreateRenderingContext(TGLCanvas* Canvas, bool DoubleBuffered) {
  // A null Canvas means the host's window canvas is used, and OwnsDC records that case. With a
  // caller's canvas it ends up false.
  bool own = false;
  if (Canvas == nullptr) {
    if (FHost == nullptr || FHost->WindowCanvas() == nullptr)
      throw EOpenGLError("The view has no window to create an OpenGL context on");
    Canvas = FHost->WindowCanvas();
    own = true;
  }
  TRenderingContextOptions options;
  if (DoubleBuffered) options.Include(opDoubleBuffered);
  RCHandler->Add(Canvas, options, 32, 8, 0, 0, 0);
  // On failure the entry is taken out of RCHandler before the throw, and OwnsDC and the channel
  // sizes keep their previous values.
  if (!MakeCurrent()) {
    RCHandler->Delete(RCHandler->GetCurrentIndex());
    throw EOpenGLError("Unable to make the OpenGL context current");
  }
  OwnsDC = own;
  // The sizes come from the live context because a pixel format may differ from what was
  // requested. NextPickColor and MaxPickColor pack their values by these numbers, so they must
  // match the buffer the pick pass draws into.
  GLint bits = 0;
  glGetIntegerv(GL_RED_BITS, &bits);
  RedBits = bits;
  glGetIntegerv(GL_GREEN_BITS, &bits);
  GreenBits = bits;
  glGetIntegerv(GL_BLUE_BITS, &bits);
  BlueBits = bits;
}

void TwyOpenGLWindowComponentA::DestroyRenderingContext() {
  RCHandler->Delete(RCHandler->GetCurrentIndex());
  OwnsDC = false;
}

int32_t TwyOpenGLWindowComponentA::RCIndex() const { return RCHandler ? RCHandler->GetCurrentIndex() : -1; }

TRenderingContext* TwyOpenGLWindowComponentA::CurrentRC() const {
  return RCHandler ? RCHandler->CurrentContext() : nullptr;
}

// The usual gate before GL calls: false means there is no handler or the activation failed, and
// callers then skip their GL work.
bool TwyOpenGLWindowComponentA::MakeCurrent() { return RCHandler && RCHandler->Activate(RCIndex()); }

void TwyOpenGLWindowComponentA::ReleaseCurrent() {
  if (RCHandler) RCHandler->Deactivate(RCIndex());
}

// Flat, unblended, untextured drawing with a depth test over the full 0 to 1 range. Blending,
// lighting or texturing would alter the exact colours that picking relies on. The context stays
// current afterwards.
void TwyOpenGLWindowComponentA::InitGLState() {
  if (!MakeCurrent()) return;
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthRange(0, 1);
}

TGLCanvas* TwyOpenGLWindowComponentA::GetRCCanvas() const {
  TRenderingContext* rc = CurrentRC();
  return rc ? rc->Canvas : nullptr;
}

// ---------------------------------------------------------------------------
// Sizes and frame

void TwyOpenGLWindowComponentA::SizeChanged() {
  if (FHost) FHost->ApplySize(GetWidth(), GetHeight());
}

void TwyOpenGLWindowComponentA::Resize() {
  // Without a usable context the base class still handles the resize, but the viewport and camera
  // stay as they are.
  if (CurrentRC() == nullptr || !MakeCurrent()) {
    TvoInfoCustomControl::Resize();
    return;
  }
  const int32_t w = GetViewWidth(), h = GetViewHeight();
  glViewport(0, 0, w, h);
  // A zero height gives aspect 1 instead of a division by zero. The field of view set below grows
  // with the height: 600 pixels give 600 * 25 / 1000 = 15, and 1000 pixels give 25, the value
  // ResetCamera starts with.
  Camera->Aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
  // A height of zero would give a field of view of zero, which neither
  // projection survives; the view keeps its last one until it is shown again.
  if (h > 0) Camera->FieldOfView = static_cast<float>(h) * 25.0f / 1000.0f;
  // Must follow the camera changes above, since the projection is loaded from Camera.
  SetupViewMatrices();
  CrossHairResized = true;
  TvoInfoCustomControl::Resize();
  ReleaseCurrent();
}

void TwyOpenGLWindowComponentA::Paint() {
  if (OnPaint) OnPaint(this);
}

void TwyOpenGLWindowComponentA::Repaint() {
  if (FHost)
    FHost->RepaintNow();
  else
    Paint();
}

void TwyOpenGLWindowComponentA::Invalidate() {
  if (FHost) FHost->Invalidate();
}

void TwyOpenGLWindowComponentA::SetCursor(TViewCursor Cursor) {
  FCursor = Cursor;
  if (FHost) FHost->SetViewCursor(Cursor);
}

void TwyOpenGLWindowComponentA::SwapGLBuffers() {
  CrossHairCapture = true;
  // Drawn before the swap so that the cross hair is part of the frame being shown.
  if (CrossHair) DrawCrossHair(LastMouseX, LastMouseY);
  if (TRenderingContext* rc = CurrentRC()) rc->RC->SwapBuffers();
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Now().time_since_epoch()).count();
  // The rate comes from the gap between two swaps in nanoseconds: 20,000,000 gives 50 frames per
  // second. If the clock has not advanced, the old rate stays, which also avoids dividing by zero.
  if (now > LastSwapCounter) FrameRate = static_cast<float>(1e9 / static_cast<double>(now - LastSwapCounter));
  LastSwapCounter = now;
}

// Only checks that a context exists and does not activate it, so the caller must already have made
// it current.
void TwyOpenGLWindowComponentA::EnableLighting() {
  if (CurrentRC() != nullptr) glEnable(GL_LIGHTING);
}

void TwyOpenGLWindowComponentA::SetColor(TColor Color) {
  if (!MakeCurrent()) return;
  glColor4ub(static_cast<GLubyte>(ColorRed(Color)), static_cast<GLubyte>(ColorGreen(Color)),
             static_cast<GLubyte>(ColorBlue(Color)), 0);
}

// Refreshes the aspect even without a context, then loads both matrices into whichever context is
// current. It overwrites the top of each stack, so code that needs the old matrices must push them
// first, as ConvertPointEx does.
void TwyOpenGLWindowComponentA::SetupViewMatrices() {
  const int32_t h = GetViewHeight();
  Camera->Aspect = h > 0 ? static_cast<float>(GetViewWidth()) / static_cast<float>(h) : 1.0f;
  if (CurrentRC() == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  Camera->LoadModelView();
  // Multiplied in after the camera matrix, so a vertex goes through the object transform first and
  // the camera second.
  MultGLMatrix(*ObjectTransform);
  glMatrixMode(GL_PROJECTION);
  Camera->LoadProjection();
  // The scale in ObjectTransform also stretches normals, and lighting would change with zoom if GL
  // did not bring them back to unit length.
  glEnable(GL_NORMALIZE);
}

// ---------------------------------------------------------------------------
// Point conversion

void TwyOpenGLWindowComponentA::ConvertPointEx(uint8_t Space, const TVector3d& P, bool SkipSetup, TVector3d& R) {
  // Set first so that each early exit, an unknown Space and a failed projection all hand back the
  // input point unchanged.
  R = P;
  // SkipSetup means the caller has already made the context current and loaded the matrices it
  // wants used.
  if (!SkipSetup && !MakeCurrent()) return;
  if (CurrentRC() == nullptr) return;
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  // Both stacks are saved because the setup below overwrites their tops. GL guarantees only two
  // entries on the projection stack, so a caller that has already pushed it may leave no room
  // here.
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  if (!SkipSetup) SetupViewMatrices();
  // Spaces 0 and 1 go from scene to window, 2 and 3 from window to scene. Spaces 4 and 5 apply
  // just the object transform or just the camera matrix, without projection or viewport.
  switch (Space) {
    case 4: {
      TMatrix4x4f m;
      ObjectTransform->GetMatrix(/*GLOrder=*/true, /*InvertRotation=*/false, m);
      MatrixTranspose4x4f(m);
      R = Vector3fTo3d(PointTransform4x4f(Vector3dTo3f(P), m));
      break;
    }
    case 5: {
      TMatrix4x4f m;
      Camera->GetModelViewMatrix(m);
      MatrixTranspose4x4f(m);
      R = Vector3fTo3d(PointTransform4x4f(Vector3dTo3f(P), m));
      break;
    }
    case 0:
    case 1:
    case 2:
    case 3: {
      // Reloading the camera alone drops ObjectTransform from the matrix, so 1 and 3 work in the
      // space outside the object transform, while 0 and 2 include it.
      if (Space == 1 || Space == 3) {
        glMatrixMode(GL_MODELVIEW);
        Camera->LoadModelView();
      }
      GLdouble model[16], proj[16];
      GLint viewport[4];
      glGetDoublev(GL_MODELVIEW_MATRIX, model);
      glGetDoublev(GL_PROJECTION_MATRIX, proj);
      glGetIntegerv(GL_VIEWPORT, viewport);
      GLdouble x = P.X, y = P.Y, z = P.Z;
      const GLint ok = Space <= 1 ? gluProject(P.X, P.Y, P.Z, model, proj, viewport, &x, &y, &z)
                                  : gluUnProject(P.X, P.Y, P.Z, model, proj, viewport, &x, &y, &z);
      // gluUnProject fails when the combined matrix cannot be inverted; the results are then
      // ignored and R stays equal to P.
      if (ok == GL_TRUE) R = MakeVector3d(x, y, z);
      break;
    }
    default:
      break;
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Restored last, because the pops above have to switch the matrix mode themselves.
  glMatrixMode(static_cast<GLenum>(mode));
}

void TwyOpenGLWindowComponentA::ConvertPoint(uint8_t Space, const TVector3f& P, TVector3f& R) {
  ConvertPointF(Space, P, /*SkipSetup=*/false, R);
}

// Calculates in double precision and narrows only the result.
void TwyOpenGLWindowComponentA::ConvertPointF(uint8_t Space, const TVector3f& P, bool SkipSetup, TVector3f& R) {
  TVector3d r;
  ConvertPointEx(Space, Vector3fTo3d(P), SkipSetup, r);
  R = Vector3dTo3f(r);
}

void TwyOpenGLWindowComponentA::ConvertPointD(uint8_t Space, const TVector3d& P, TVector3d& R) {
  ConvertPointEx(Space, P, /*SkipSetup=*/false, R);
}

// ---------------------------------------------------------------------------
// Pick rays

void TwyOpenGLWindowComponentA::GetPickRay(TVector3d& Origin, TVector3d& Dir, const TVector3d& W) {
  // Unprojects W and a second point 0.1 deeper in window depth, then takes the normalized
  // difference, so Dir runs away from the viewer. Space 2 puts the ray inside ObjectTransform. If
  // no context can be activated, both points come back unconverted and Dir is (0, 0, 1).
  ConvertPointEx(2, W, /*SkipSetup=*/false, Origin);
  TVector3d further = W;
  further.Z += 0.1;
  TVector3d p;
  ConvertPointEx(2, further, /*SkipSetup=*/false, p);
  Dir = VectorNormalize3d(VectorSub3d(p, Origin));
}

void TwyOpenGLWindowComponentA::GetPickRayF(TVector3f& Origin, TVector3f& Dir, const TVector3f& W) {
  TVector3d o, d;
  GetPickRay(o, d, Vector3fTo3d(W));
  Origin = Vector3dTo3f(o);
  Dir = Vector3dTo3f(d);
}

void TwyOpenGLWindowComponentA::GetMouseRay(TVector3f& Origin, TVector3f& Dir, int32_t X, int32_t Y) {
  // Mouse rows count from the top and GL rows from the bottom: in a view 600 high, Y = 10 becomes
  // 590. Depth 0 starts the ray on the near plane.
  GetPickRayF(Origin, Dir, MakeVector3f(static_cast<float>(X), static_cast<float>(GetViewHeight() - Y), 0.0f));
}

void TwyOpenGLWindowComponentA::GetMouseRayInModel(TVector3f& Origin, TVector3f& Dir, int32_t X, int32_t Y,
                                                   const TSysModel* Model) {
  GetMouseRay(Origin, Dir, X, Y);
  if (Model == nullptr || Model->Transform == nullptr) return;
  // The whole placement is undone (translation, per-axis scale, rotation),
  // so a model scaled unevenly is hit where it is drawn.
  const TObjectTransform& t = *Model->Transform;
  TMatrix4x4f m;
  QuaternionToMatrix4x4f(t.Rotation, /*transpose=*/true, m);
  MatrixTranspose4x4f(m);
  // A zero scale leaves that coordinate alone instead of dividing by it. With translation (10, 0,
  // 0) and scale (2, 1, 1), an origin of (30, 0, 5) becomes (20, 0, 5) and then (10, 0, 5) before
  // the rotation is undone.
  auto unscale = [&t](const TVector3f& v) {
    return MakeVector3f(t.Scale.X != 0 ? v.X / t.Scale.X : v.X, t.Scale.Y != 0 ? v.Y / t.Scale.Y : v.Y,
                        t.Scale.Z != 0 ? v.Z / t.Scale.Z : v.Z);
  };
  Origin = VectorRotate4x4f(unscale(VectorSub3f(Origin, t.Translation)), m);
  // A direction has no position, so the translation is not subtracted. Unscaling changes its
  // length, hence the new normalization.
  Dir = VectorNormalize3f(VectorRotate4x4f(unscale(Dir), m));
}

// ---------------------------------------------------------------------------
// Camera and standard views

void TwyOpenGLWindowComponentA::ResetCamera() {
  // The eye looks down the Z axis from 250, so the near plane lies at Z = 210 and the far plane at
  // Z = -750, with the origin between them. ObjectTransform is not reset here. The standard views
  // are rebuilt, which frees the previous objects, so no pointer to them may be kept across this
  // call.
  Camera->Eye = MakeVector3f(0, 0, 250);
  Camera->Target = MakeVector3f(0, 0, 0);
  Camera->Up = MakeVector3f(0, 1, 0);
  Camera->FieldOfView = 25;
  Camera->NearPlane = 40;
  Camera->FarPlane = 1000;
  Camera->Aspect = 1;
  RotationLocked = false;
  ZoomLocked = false;
  const float half = static_cast<float>(std::numbers::pi / 2);
  RightView = StandardView({0, 1, 0}, half);
  TopView = StandardView({1, 0, 0}, -half);
  FrontView = std::make_unique<TObjectTransform>();
  LeftView = StandardView({0, 1, 0}, -half);
  BottomView = StandardView({1, 0, 0}, half);
  RearView = StandardView({0, 1, 0}, static_cast<float>(std::numbers::pi));
}

// Holds each scale factor within 0.01 to 10000; zero and negative values become 0.01, so the
// transform can neither collapse nor mirror the scene. The rotation is normalized because repeated
// multiplication lets a quaternion drift from unit length.
void TwyOpenGLWindowComponentA::ClampObjectTransform() {
  auto clamp = [](float& s) {
    if (s > 10000.0f) s = 10000.0f;
    if (s < 0.01f) s = 0.01f;
  };
  clamp(ObjectTransform->Scale.X);
  clamp(ObjectTransform->Scale.Y);
  clamp(ObjectTransform->Scale.Z);
  ObjectTransform->Rotation = QuaternionNormalize(ObjectTransform->Rotation);
}

// ---------------------------------------------------------------------------
// Lights and materials

void TwyOpenGLWindowComponentA::SetupLighting(int32_t LightingType, bool DoRepaint) {
  const TGlobalBaseProperty& settings = GlobalBaseProperty();
  // The symmetric setting overrides the requested type, and FLightingType stores the type really
  // used.
  if (settings.TwoSidedLighting == tsl_SYMMETRIC_LIGHT) LightingType = 3;
  FLightingType = LightingType;
  // In GL a w of 1 makes the light a point at that position, while 0 makes it directional.
  const float w = settings.LightingType == lt_POINT ? 1.0f : 0.0f;
  float light0W = Light0Position[3];
  // The greys of light 0 and light 1 (ambient, diffuse, specular) and light
  // 1's position per type.
  struct TLightSet {
    float A0, D0, S0, A1, D1, S1, X1, Y1, Z1;
  };
  // Indexed by lighting type. The empty third entry only keeps type 3 at index 3; type 2 is never
  // looked up and so keeps the stored greys.
  const TLightSet sets[] = {
      {0.2f, 0.8f, 0.6f, 0.0f, 0.6f, 0.6f, -400, 100, 100},
      {0.2f, 0.5f, 0.1f, 0.2f, 0.5f, 0.1f, -400, 100, 100},
      {},
      {settings.LightAmbient, settings.LightDiffuse, settings.LightSpecular, 0.0f, settings.LightDiffuse,
       settings.LightSpecular, 0, -200, -200},
  };
  if (LightingType == 0 || LightingType == 1 || LightingType == 3) {
    const TLightSet& l = sets[LightingType];
    SetGrey(Light0Ambient, l.A0);
    SetGrey(Light0Diffuse, l.D0);
    SetGrey(Light0Specular, l.S0);
    SetGrey(Light1Ambient, l.A1);
    SetGrey(Light1Diffuse, l.D1);
    SetGrey(Light1Specular, l.S1);
    Set4(Light1Position, l.X1, l.Y1, l.Z1, w);
    light0W = w;
  } else if (LightingType == 4) {
    Light1Position[3] = w;
    light0W = w;
  }
  Set4(Light0Position, 200, 200, 200, light0W);
  if (MakeCurrent()) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Lights are placed in eye coordinates.
    glLoadIdentity();
    // Type 4 is one white diffuse light on a white diffuse material with everything else black, so
    // shading depends only on the angle to the light. Colour material is off, so glColor has no
    // influence.
    if (LightingType == 4) {
      static const float white[4] = {1, 1, 1, 1};
      static const float black[4] = {0, 0, 0, 1};
      glDisable(GL_LIGHT1);
      glDisable(GL_COLOR_MATERIAL);
      glEnable(GL_LIGHT0);
      glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
      glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
      glPopMatrix();
    } else {
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
      ApplyLight(GL_LIGHT0, Light0Ambient, Light0Diffuse, Light0Specular, Light0Position);
      ApplyLight(GL_LIGHT1, Light1Ambient, Light1Diffuse, Light1Specular, Light1Position);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, MaterialAmbient);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, MaterialDiffuse);
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, MaterialSpecular);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, MaterialShininess);
      // From here glColor drives the tracked material values, by GL's default ambient and diffuse.
      // Type 4 turns this off, so it has to be enabled again when leaving that type.
      glEnable(GL_COLOR_MATERIAL);
      glPopMatrix();
    }
  }
  // Skipped for type 4, whose black and white material would otherwise be overwritten.
  if (LightingType != 4) SetupMaterial(1);
  // The context is released before the repaint, so the paint code has to make it current itself.
  ReleaseCurrent();
  if (DoRepaint) Repaint();
}

// Kinds 0 and 1 load preset values; any other kind sends the stored material to GL again
// unchanged.
void TwyOpenGLWindowComponentA::SetupMaterial(uint8_t Kind) {
  if (Kind == 0) {
    Set4(MaterialAmbient, 0.3f, 0.3f, 0.3f, 1);
    Set4(MaterialDiffuse, 0.8f, 0.8f, 0.8f, 1);
    Set4(MaterialSpecular, 0.6f, 0.6f, 0.6f, 1);
    MaterialShininess = 100;
  } else if (Kind == 1) {
    Set4(MaterialAmbient, 0.8f, 0.8f, 0.8f, 1);
    Set4(MaterialDiffuse, 0.8f, 0.8f, 0.8f, 1);
    Set4(MaterialSpecular, 0.6f, 0.6f, 0.6f, 0.1f);
    MaterialShininess = 100;
  }
  if (!MakeCurrent()) return;
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, MaterialAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, MaterialDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, MaterialSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, MaterialShininess);
}

// ---------------------------------------------------------------------------
// Pick colours and pixel reads

void TwyOpenGLWindowComponentA::BeginPickPass() {
  // Restarting the counter makes colours repeat from pass to pass, so a colour has meaning only
  // within its own pass. The buffer is cleared to zero, and since the first number given out is 1,
  // a black pixel means nothing was hit. The clear colour stays zero afterwards.
  PickCounter = 0;
  if (!MakeCurrent()) return;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

uint32_t TwyOpenGLWindowComponentA::BitMask(int32_t N) {
  if (N <= 0) return 0;
  // Shifting a 32-bit value by 32 is undefined in C++, so the full mask is returned directly.
  if (N >= 32) return 0xFFFFFFFFu;
  return (1u << N) - 1u;
}

namespace {
// Channel bits beyond 8 cannot be placed in a byte.
int32_t ChannelBits(int32_t bits) { return std::clamp(bits, 0, 8); }

// Splits a number into blue (lowest bits), green and red, and moves each to the top of its byte,
// so a buffer with fewer bits per channel still keeps them apart. With 5, 6 and 5 bits, 33 gives
// blue 1 and green 1, which become 8 and 4: 0xFF080400. Red sits in the lowest byte.
uint32_t PlaceChannels(uint32_t value, int32_t r, int32_t g, int32_t b) {
  const uint32_t blue = value & TwyOpenGLWindowComponentA::BitMask(b);
  const uint32_t green = (value >> b) & TwyOpenGLWindowComponentA::BitMask(g);
  const uint32_t red = (value >> (b + g)) & TwyOpenGLWindowComponentA::BitMask(r);
  return ((red << (8 - r)) & 0xFFu) | (((green << (8 - g)) & 0xFFu) << 8) | (((blue << (8 - b)) & 0xFFu) << 16) |
         0xFF000000u;
}
}  // namespace

// Returns 0 once the numbers run out, which has to be treated as no colour. With 5, 6 and 5 bits
// the limit is 65535, so call 65536 gets 0. The counter still advances, so PickCounter remains the
// number of calls in the pass.
uint32_t TwyOpenGLWindowComponentA::NextPickColor() {
  ++PickCounter;
  const int32_t r = ChannelBits(RedBits), g = ChannelBits(GreenBits), b = ChannelBits(BlueBits);
  const uint64_t limit = (uint64_t{1} << (r + g + b)) - 1;
  if (PickCounter < 0 || static_cast<uint64_t>(PickCounter) > limit) return 0;
  return PlaceChannels(static_cast<uint32_t>(PickCounter), r, g, b);
}

// The colour with each usable bit set; 5, 6 and 5 bits give 0xFFF8FCF8.
uint32_t TwyOpenGLWindowComponentA::MaxPickColor() const {
  const int32_t r = ChannelBits(RedBits), g = ChannelBits(GreenBits), b = ChannelBits(BlueBits);
  return PlaceChannels(BitMask(r + g + b), r, g, b);
}

// X and Y are GL window coordinates counted from the bottom left. Color needs room for four bytes,
// either pointer may be null to skip that value, and without a context neither is written. The
// chosen read buffer stays selected.
void TwyOpenGLWindowComponentA::ReadPixelAt(uint8_t* Color, float* Depth, int32_t X, int32_t Y) {
  if (!MakeCurrent()) return;
  // The buffer a pick pass or a frame was just drawn into; the front buffer
  // never holds a pass that was not swapped.
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer(static_cast<GLenum>(drawn));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (Color != nullptr) glReadPixels(X, Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Color);
  if (Depth != nullptr) glReadPixels(X, Y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, Depth);
}

// Takes Y from the top as the mouse does: at height 600, Y = 10 reads GL row 589.
void TwyOpenGLWindowComponentA::ReadPickPixel(uint8_t* Color, int32_t X, int32_t Y) {
  float depth = 0;
  // Row 0 from the top is the last row from the bottom.
  ReadPixelAt(Color, &depth, X, GetHeight() - 1 - Y);
}

void TwyOpenGLWindowComponentA::ReadPixelBlock(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint8_t* Colors,
                                               float* Depths) {
  // Colors needs Width * Height * 4 bytes and Depths Width * Height floats, so a 10 by 5 block
  // takes 200 bytes and 50 floats. Rows arrive bottom first, without padding because of the pack
  // alignment of 1. The read buffer is the one last selected.
  if (Width <= 0 || Height <= 0 || !MakeCurrent()) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (Colors != nullptr) glReadPixels(X, Y, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Colors);
  if (Depths != nullptr) glReadPixels(X, Y, Width, Height, GL_DEPTH_COMPONENT, GL_FLOAT, Depths);
}
