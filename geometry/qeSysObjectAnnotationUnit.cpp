#include "geometry/qeSysObjectAnnotationUnit.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/StringList.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TSysObjectAnnotation);
WB_REGISTER_CLASS(TSysObjectAnnotationPoint);

namespace {

constexpr TColor kFrameColour = 0x000000;
constexpr TColor kHighlightColour = 0xC0C0C0;

TwyOpenGLWindowComponentA* ViewOf(TCoreRenderer* Renderer) {
  auto* renderer = dynamic_cast<TRenderer*>(Renderer);
  return renderer != nullptr ? renderer->View : nullptr;
}

std::vector<std::string> TextLines(const std::string& Text) {
  TStringList list;
  list.SetText(Text);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (const auto& entry : list) lines.push_back(entry.String);
  return lines;
}

// The window position of P under the matrices the drawing has set.
TVector3f WindowPoint(TwyOpenGLWindowComponentA& View, const TVector3f& P) {
  TVector3f w;
  View.ConvertPointF(0, P, /*SkipSetup=*/true, w);
  return w;
}

void Colour(TColor C) { glColor3ub(ColorRed(C), ColorGreen(C), ColorBlue(C)); }
void Vertex(const TVector3f& P) { glVertex3f(P.X, P.Y, P.Z); }
void Line(const TVector3f& A, const TVector3f& B) {
  glBegin(GL_LINES);
  Vertex(A);
  Vertex(B);
  glEnd();
}

// Lighting comes back on and the stipple goes off however the label's
// drawing ends.
struct TLabelStateRestore {
  TLabelStateRestore() { glDisable(GL_LIGHTING); }
  ~TLabelStateRestore() {
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_LIGHTING);
  }
  TLabelStateRestore(const TLabelStateRestore&) = delete;
  TLabelStateRestore& operator=(const TLabelStateRestore&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------
// TSysObjectAnnotation

void TSysObjectAnnotation::Reset() {
  Anchor = TVector3f{};
  Dragging = false;
  OffsetX_SAVE = 10;
  OffsetY_SAVE = 10;
  Visible = true;
  BillBoardLocation = bbDynamic;
  Highlighted = false;
  Text.clear();
}

void TSysObjectAnnotation::SetText(const std::string& Value) {
  Text = Value;
  TextImage.clear();
  TextImageWidth = TextImageHeight = 0;
  if (!Text.empty())
    TextToRGBAImage(Text, TextImage, TextImageWidth, TextImageHeight, 0x000000, kAnnotationTextSize, 0, 0,
                    /*rightToLeft=*/false);
}

TSysObject* TSysObjectAnnotation::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  TSysObject::Assign(Source);
  if (auto* a = dynamic_cast<const TSysObjectAnnotation*>(&Source)) {
    SetText(a->Text);
    Anchor = a->Anchor;
    ScreenMin = a->ScreenMin;
    ScreenMax = a->ScreenMax;
    Dragging = a->Dragging;
    DragX = a->DragX;
    DragY = a->DragY;
    Highlighted = a->Highlighted;
    OffsetX_SAVE = a->OffsetX_SAVE;
    OffsetY_SAVE = a->OffsetY_SAVE;
    BillBoardLocation = a->BillBoardLocation;
  }
  return this;
}

void TSysObjectAnnotation::Draw(const TVector3f& /*ViewPosition*/, uint8_t /*Pass*/, TSysModel* /*Owner*/,
                                bool /*Outline*/, TCoreRenderer* Renderer) {
  TwyOpenGLWindowComponentA* view = ViewOf(Renderer);
  if (!Visible || view == nullptr || !GlobalBaseProperty().ShowAnnotations || Text.empty()) return;
  DrawLabel(*view);
}

void TSysObjectAnnotation::DrawLabel(TwyOpenGLWindowComponentA& View) {
  const TLabelStateRestore restore;
  const std::vector<std::string> lines = TextLines(Text);
  // The placement moves its anchor to where the text starts; the leader
  // line keeps pointing at the real one.
  TVector3f textPoint = Anchor;
  TVector3f ll, lr, ur, ul;
  if (BillBoardLocation == bbDynamic) {
    PlaceAnnotationLabel(View, lines, textPoint, OffsetY_SAVE, OffsetX_SAVE, ScreenMax, ScreenMin, ll, lr, ur, ul);
  } else {
    // A fixed box stays where it was last placed; one that never was goes
    // beside the anchor by the offsets, once.
    const bool placed = ScreenMin.X != ScreenMax.X || ScreenMin.Y != ScreenMax.Y;
    int32_t offsetX = OffsetX_SAVE, offsetY = OffsetY_SAVE;
    if (placed) {
      const TVector3f w = WindowPoint(View, Anchor);
      offsetX = static_cast<int32_t>(std::nearbyint(ScreenMin.X - w.X));
      offsetY = static_cast<int32_t>(std::nearbyint(static_cast<float>(View.GetViewHeight()) - ScreenMax.Y - w.Y));
    }
    TVector3f screenMin, screenMax;
    PlaceAnnotationLabel(View, lines, textPoint, offsetY, offsetX, screenMax, screenMin, ll, lr, ur, ul);
    if (!placed) {
      ScreenMin = screenMin;
      ScreenMax = screenMax;
    }
  }
  const TColor frame = Highlighted ? kHighlightColour : kFrameColour;

  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDepthRange(0, 0.01);
  Colour(0xFFFFFF);
  glBegin(GL_TRIANGLES);
  Vertex(ll);
  Vertex(lr);
  Vertex(ur);
  Vertex(ll);
  Vertex(ur);
  Vertex(ul);
  glEnd();

  glDepthRange(0, 0.0001);
  glDisable(GL_LINE_STIPPLE);
  glLineWidth(1);
  Colour(frame);
  glBegin(GL_LINE_LOOP);
  Vertex(ll);
  Vertex(lr);
  Vertex(ur);
  Vertex(ul);
  glEnd();

  const TVector3f a = WindowPoint(View, ll), b = WindowPoint(View, ur);
  const float left = std::min(a.X, b.X), right = std::max(a.X, b.X);
  const float bottom = std::min(a.Y, b.Y), top = std::max(a.Y, b.Y);
  const auto x =
      static_cast<int32_t>(std::floor(left + ((right - left) - static_cast<float>(TextImageWidth)) / 2 + 0.25f));
  const auto y =
      static_cast<int32_t>(std::floor(static_cast<float>(View.GetViewHeight()) -
                                      (top - ((top - bottom) - static_cast<float>(TextImageHeight)) / 2) + 0.25f));
  GLDrawRGBAImage(TextImage, x, y, TextImageHeight, TextImageWidth, View, 0.002f, 0, 0, -1, -1);

  glDepthRange(0, 1);
  const TVector3f mids[4] = {VectorMidpoint3f(ll, lr), VectorMidpoint3f(lr, ur), VectorMidpoint3f(ur, ul),
                             VectorMidpoint3f(ul, ll)};
  TVector3f nearest = mids[0];
  float best = VectorDistance3f(mids[0], Anchor);
  for (int i = 1; i < 4; ++i) {
    const float d = VectorDistance3f(mids[i], Anchor);
    if (d < best) {
      best = d;
      nearest = mids[i];
    }
  }
  // Dashed in front of everything, solid where the line is not hidden.
  glDisable(GL_BLEND);
  Colour(frame);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(3, 0xAAAA);
  glDepthRange(0, 0.0001);
  Line(Anchor, nearest);
  glDisable(GL_LINE_STIPPLE);
  glDepthRange(0.0001, 1);
  Line(Anchor, nearest);
}

bool TSysObjectAnnotation::Inside(int32_t X, int32_t Y) const {
  const auto x = static_cast<float>(X), y = static_cast<float>(Y);
  return ScreenMin.X <= x && x <= ScreenMax.X && ScreenMin.Y <= y && y <= ScreenMax.Y;
}

bool TSysObjectAnnotation::MouseMove(TShiftState /*Shift*/, int32_t X, int32_t Y, const TVector3f& /*RayA*/,
                                     const TVector3f& /*RayB*/, TSysModelAbstract* /*Model*/,
                                     TCoreRenderer* /*Renderer*/) {
  if (!Dragging || (X == DragX && Y == DragY)) return false;
  if (BillBoardLocation == bbDynamic) {
    OffsetX_SAVE += X - DragX;
    OffsetY_SAVE += DragY - Y;  // window Y runs down, the offset up
  }
  DragX = X;
  DragY = Y;
  return true;
}

bool TSysObjectAnnotation::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                     const TVector3f& /*RayA*/, const TVector3f& /*RayB*/, TSysModelAbstract* /*Model*/,
                                     TCoreRenderer* /*Renderer*/) {
  if (Button != mbLeft || !Inside(X, Y)) return false;
  if (Shift.Contains(ssDouble)) {
    // Without an editor the double click is left to the others.
    if (!OnEdit) return false;
    DoEdit();
    return true;
  }
  Highlighted = true;
  Dragging = true;
  DragX = X;
  DragY = Y;
  return true;
}

bool TSysObjectAnnotation::MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/,
                                   const TVector3f& /*RayA*/, const TVector3f& /*RayB*/, TSysModelAbstract* /*Model*/,
                                   TCoreRenderer* /*Renderer*/) {
  if (Dragging) {
    Dragging = false;
    Highlighted = false;
  }
  return false;
}

// The handlers are called through copies: deleting may free this object
// and its events with it.
void TSysObjectAnnotation::DoEdit() {
  if (const TNotifyEvent handler = OnEdit) handler(this);
}

void TSysObjectAnnotation::DoDelete() {
  if (const TNotifyEvent handler = OnDelete) handler(this);
}

// ---------------------------------------------------------------------------
// TSysObjectAnnotationPoint

TSysObjectAnnotationPoint::TSysObjectAnnotationPoint()
    : UserCP(std::make_unique<TniUserControlledPoint>()), PopupMenu(std::make_unique<TPopupMenu>()) {
  Reset();
}

TSysObjectAnnotationPoint::~TSysObjectAnnotationPoint() = default;

void TSysObjectAnnotationPoint::Reset() {
  TSysObjectAnnotation::Reset();
  UserCP->HasBeenSet = false;
  PopupMenu->Clear();
  PopupMenu->Add("Edit", [this] { DoEdit(); });
  PopupMenu->Add("Delete", [this] { DoDelete(); });
}

void TSysObjectAnnotationPoint::SetUserCP(std::unique_ptr<TniUserControlledPoint> Value) {
  if (Value) UserCP = std::move(Value);
}

TSysObject* TSysObjectAnnotationPoint::Clone() const {
  auto* o = new TSysObjectAnnotationPoint();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectAnnotationPoint::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  TSysObjectAnnotation::Assign(Source);
  if (auto* p = dynamic_cast<const TSysObjectAnnotationPoint*>(&Source)) {
    UserCP->Position = p->UserCP->Position;
    // The pick ray goes too, so that the copy can be placed again on a
    // rebuilt model.
    UserCP->RayOrigin = p->UserCP->RayOrigin;
    UserCP->RayDirection = p->UserCP->RayDirection;
    UserCP->HasBeenSet = p->UserCP->HasBeenSet;
  }
  return this;
}

void TSysObjectAnnotationPoint::Transform(const TMatrix4x4f& M) {
  UserCP->Position = PointTransform4x4f(UserCP->Position, M);
}

void TSysObjectAnnotationPoint::Scale(float Factor) { UserCP->Position = VectorScale3f(UserCP->Position, Factor); }

void TSysObjectAnnotationPoint::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                          float& MaxZ) const {
  MinX = MaxX = UserCP->Position.X;
  MinY = MaxY = UserCP->Position.Y;
  MinZ = MaxZ = UserCP->Position.Z;
}

void TSysObjectAnnotationPoint::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                     TCoreRenderer* Renderer) {
  Anchor = UserCP->Position;
  TSysObjectAnnotation::Draw(ViewPosition, Pass, Owner, Outline, Renderer);
  if (Pass == 0 && GlobalBaseProperty().ShowAnnotations) UserCP->Draw();
}

void TSysObjectAnnotationPoint::PopupAt(int32_t X, int32_t Y) { PopupMenu->Popup(X, Y); }

bool TSysObjectAnnotationPoint::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                          const TVector3f& RayA, const TVector3f& RayB, TSysModelAbstract* Model,
                                          TCoreRenderer* Renderer) {
  const bool taken = TSysObjectAnnotation::MouseDown(Button, Shift, X, Y, RayA, RayB, Model, Renderer);
  auto* model = dynamic_cast<TSysModel*>(Model);
  if (Shift.Contains(ssRight)) {
    if (UserCP->DoMouseDown(Button, TShiftState{ssLeft}, RayA, RayB, model)) {
      TPoint p{X, Y};
      if (TwyOpenGLWindowComponentA* view = ViewOf(Renderer)) p = view->ClientToScreen(p);
      PopupAt(p.X, p.Y);
      UserCP->DoMouseUp();
    }
    return taken;
  }
  if (model != nullptr && !taken) return UserCP->DoMouseDown(Button, Shift, RayA, RayB, model);
  return taken;
}

bool TSysObjectAnnotationPoint::MouseMove(TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                                          const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) {
  if (TSysObjectAnnotation::MouseMove(Shift, X, Y, RayA, RayB, Model, Renderer)) return true;
  auto* model = dynamic_cast<TSysModel*>(Model);
  // The marker is dragged along the same ray as it was grabbed with.
  return model != nullptr && UserCP->DoMouseMove(RayA, RayB, model);
}

bool TSysObjectAnnotationPoint::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                        const TVector3f& RayA, const TVector3f& RayB, TSysModelAbstract* Model,
                                        TCoreRenderer* Renderer) {
  TSysObjectAnnotation::MouseUp(Button, Shift, X, Y, RayA, RayB, Model, Renderer);
  return UserCP->DoMouseUp();
}
