/*
 * Holds the state of a text label, its rendered picture, offsets and drag, and extends it with a
 * marker and a popup menu. A left press inside the label's last screen box starts a drag, moves
 * add the cursor's steps to the offsets, and a release ends it. The point version lets the label
 * handle each event first and then turns to its marker. Drawing goes through static hooks and does
 * nothing while they are unset; the screen box is only read and copied here.
 */
#include "geometry/qeSysObjectAnnotationUnit.h"

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TSysObjectAnnotation);
WB_REGISTER_CLASS(TSysObjectAnnotationPoint);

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
  // The old picture and its size go first, so that an empty text does not keep showing the
  // previous one.
  TextImage.clear();
  TextImageWidth = TextImageHeight = 0;
  if (!Text.empty())
    TextToRGBAImage(Text, TextImage, TextImageWidth, TextImageHeight, 0x000000, kAnnotationTextSize, 0, 0,
                    /*rightToLeft=*/false);
}

TSysObject* TSysObjectAnnotation::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  TSysObject::Assign(Source);
  // A source of another class hands over only what the base Assign copies. OnEdit and OnDelete are
  // not copied, so whoever makes a copy has to connect them again.
  if (auto* a = dynamic_cast<const TSysObjectAnnotation*>(&Source)) {
    // Goes through SetText so that the picture is rendered anew for this label along with the
    // text.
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

void TSysObjectAnnotation::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

bool TSysObjectAnnotation::Inside(int32_t X, int32_t Y) const {
  const auto x = static_cast<float>(X), y = static_cast<float>(Y);
  // The borders count as inside. Before the first placement both corners are zero, so only the
  // pixel (0, 0) hits.
  return ScreenMin.X <= x && x <= ScreenMax.X && ScreenMin.Y <= y && y <= ScreenMax.Y;
}

bool TSysObjectAnnotation::MouseMove(TShiftState /*Shift*/, int32_t X, int32_t Y, const TVector3f& /*RayA*/,
                                     const TVector3f& /*RayB*/, TSysModelAbstract* /*Model*/,
                                     TCoreRenderer* /*Renderer*/) {
  if (!Dragging || (X == DragX && Y == DragY)) return false;
  // A drag from (100, 100) to (105, 90) turns offsets of 10 and 10 into 15 and 20. A fixed label
  // keeps its offsets, yet the move still counts as taken.
  if (BillBoardLocation == bbDynamic) {
    OffsetX_SAVE += X - DragX;
    OffsetY_SAVE += DragY - Y;  // window Y runs down, the offset up
  }
  // The last position is stored each time because the offsets grow by steps; measuring from the
  // press point would add the earlier steps again.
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
    // A double click opens the editor and starts no drag, so no drag is left open if the editor
    // swallows the release.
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
  // The button is not looked at: any release ends the drag, and the highlight goes with it.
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
  // The base constructor's call of Reset reaches only the base version, as this class is not yet
  // built then. This second call fills the menu and needs UserCP and PopupMenu, which the
  // initialisers have made by now.
  Reset();
}

TSysObjectAnnotationPoint::~TSysObjectAnnotationPoint() = default;

void TSysObjectAnnotationPoint::Reset() {
  TSysObjectAnnotation::Reset();
  UserCP->HasBeenSet = false;
  PopupMenu->Clear();
  // The menu items capture this object, so the menu must not outlive it or pass to another label.
  // A clone builds its own menu in its constructor, and Assign leaves the menu alone.
  PopupMenu->Add("Edit", [this] { DoEdit(); });
  PopupMenu->Add("Delete", [this] { DoDelete(); });
}

void TSysObjectAnnotationPoint::SetUserCP(std::unique_ptr<TniUserControlledPoint> Value) {
  // Ignoring null keeps UserCP filled, which the other methods rely on when they use it without a
  // test.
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
    // The values are copied into this label's own marker, so source and copy never share one.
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
  // This is the hook of the point class, which hides the base's hook of the same name; each has to
  // be installed separately.
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectAnnotationPoint::PopupAt(int32_t X, int32_t Y) { PopupMenu->Popup(X, Y); }

bool TSysObjectAnnotationPoint::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                          const TVector3f& RayA, const TVector3f& RayB, TSysModelAbstract* Model,
                                          TCoreRenderer* Renderer) {
  // The label is asked even for a right press, but it takes left presses only.
  const bool taken = TSysObjectAnnotation::MouseDown(Button, Shift, X, Y, RayA, RayB, Model, Renderer);
  auto* model = dynamic_cast<TSysModel*>(Model);
  if (Shift.Contains(ssRight)) {
    // The marker gets ssLeft in place of the real shift state, and its answer tells whether the
    // press hit it. Since this call may begin a drag, it is undone below.
    if (UserCP->DoMouseDown(Button, TShiftState{ssLeft}, RayA, RayB, model)) {
      // The marker's drag ends before the menu shows: a presenter may run the
      // picked item at once, and Delete frees this object, so nothing of it
      // is touched once the menu is up.
      UserCP->DoMouseUp();
      TPoint p{X, Y};
      if (ClientToScreenHook) p = ClientToScreenHook(Renderer, p);
      PopupAt(p.X, p.Y);
    }
    // Opening the menu does not count as taking the event; the label's answer is returned. It
    // comes from a local variable, which stays valid even when the menu has freed this object.
    return taken;
  }
  if (model != nullptr && !taken) return UserCP->DoMouseDown(Button, Shift, RayA, RayB, model);
  return taken;
}

bool TSysObjectAnnotationPoint::MouseMove(TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayA,
                                          const TVector3f& RayB, TSysModelAbstract* Model, TCoreRenderer* Renderer) {
  // While the label is being dragged the marker does not see the move, so the two never travel
  // together.
  if (TSysObjectAnnotation::MouseMove(Shift, X, Y, RayA, RayB, Model, Renderer)) return true;
  auto* model = dynamic_cast<TSysModel*>(Model);
  // The marker is dragged along the same ray as it was grabbed with.
  return model != nullptr && UserCP->DoMouseMove(RayA, RayB, model);
}

bool TSysObjectAnnotationPoint::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
                                        const TVector3f& RayA, const TVector3f& RayB, TSysModelAbstract* Model,
                                        TCoreRenderer* Renderer) {
  // The label's answer is always false and can be dropped; the call is needed to end its drag. The
  // marker is told of every release as well, and its answer is the result.
  TSysObjectAnnotation::MouseUp(Button, Shift, X, Y, RayA, RayB, Model, Renderer);
  return UserCP->DoMouseUp();
}
