#include "model/core/qeSysObjectAnnotationUnit.h"

#include "foundation/math/wyMath3DUnit.h"

WB_REGISTER_CLASS(TSysObjectAnnotation);
WB_REGISTER_CLASS(TSysObjectAnnotationPoint);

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

void TSysObjectAnnotationPoint::Reset() {
  TSysObjectAnnotation::Reset();
  UserCPSet = false;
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
    UserCPPosition = p->UserCPPosition;
    UserCPValue = p->UserCPValue;
    UserCPSet = p->UserCPSet;
  }
  return this;
}

void TSysObjectAnnotationPoint::Transform(const TMatrix4x4f& M) {
  UserCPPosition = PointTransform4x4f(UserCPPosition, M);
}

void TSysObjectAnnotationPoint::Scale(float Factor) {
  UserCPPosition.X *= Factor;
  UserCPPosition.Y *= Factor;
  UserCPPosition.Z *= Factor;
}

void TSysObjectAnnotationPoint::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                          float& MaxZ) const {
  MinX = MaxX = UserCPPosition.X;
  MinY = MaxY = UserCPPosition.Y;
  MinZ = MaxZ = UserCPPosition.Z;
}

void TSysObjectAnnotationPoint::Draw(const TVector3f& /*ViewPosition*/, uint8_t /*Pass*/, TSysModel* /*Owner*/,
                                     bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  Anchor = UserCPPosition;
}
