#include "model/core/vo2DPrimitiveUnit.h"

#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"

// ---------------------------------------------------------------------------
// Contour lists

namespace {

// Appends Item to the chain First .. Last through its Prev and Next links.
template <class T>
void AppendLinked(T*& First, T*& Last, int32_t& Count, T* Item) {
  Item->Prev = Last;
  Item->Next = nullptr;
  (Last != nullptr ? Last->Next : First) = Item;
  Last = Item;
  ++Count;
}

// Frees a chain from its first element along the next links.
template <class T>
void FreeChain(T* First) {
  while (First != nullptr) {
    T* next = First->Next;
    delete First;
    First = next;
  }
}

}  // namespace

T3DCountour::~T3DCountour() { FreeChain(First); }

void T3DCountour::Add(T3DCountourVertex* Vertex) { AppendLinked(First, Last, Count, Vertex); }

T3DCountourList::~T3DCountourList() { FreeChain(First); }

void T3DCountourList::Add(T3DCountour* Contour) { AppendLinked(First, Last, Count, Contour); }

// ---------------------------------------------------------------------------
// The primitive base

void T2DPrimitive::Translate(const TVector2f& Delta) {
  Offset.X += Delta.X;
  Offset.Y += Delta.Y;
}

void T2DPrimitive::Rotate(float A) { Angle += A; }

void T2DPrimitive::Scale(float Factor) { ScaleFactor *= Factor; }

void T2DPrimitive::SetAreaWidth(float W) { areaWidth_ = W > 0 ? W : 50; }
void T2DPrimitive::SetAreaHeight(float H) { areaHeight_ = H > 0 ? H : 50; }
void T2DPrimitive::SetDrawLineWidth(float W) { drawLineWidth_ = W > 0 ? W : 1; }
void T2DPrimitive::SetExtraLength(float Value) { extraLength_ = Value > 0 ? Value : 0.5f; }
void T2DPrimitive::SetPickTolerance(float Value) { pickTolerance_ = Value < 0 ? 0.01f : Value; }

void T2DPrimitive::SetMoveMode(bool Value) {
  moveMode_ = Value;
  if (Value) rotateMode_ = scaleMode_ = false;
}

void T2DPrimitive::SetRotateMode(bool Value) {
  rotateMode_ = Value;
  if (Value) moveMode_ = scaleMode_ = false;
}

void T2DPrimitive::SetScaleMode(bool Value) {
  scaleMode_ = Value;
  if (Value) moveMode_ = rotateMode_ = false;
}

void T2DPrimitive::CopySettings(const T2DPrimitive& Source) {
  Colour = Source.Colour;
  drawLineWidth_ = Source.drawLineWidth_;
  areaWidth_ = Source.areaWidth_;
  areaHeight_ = Source.areaHeight_;
  thinLine_ = Source.thinLine_;
  outlineOnly_ = Source.outlineOnly_;
  mode_ = Source.mode_;
  extraLength_ = Source.extraLength_;
  HandleColour = Source.HandleColour;
  SelectedHandleColour = Source.SelectedHandleColour;
  Lighting = Source.Lighting;
  moveMode_ = Source.moveMode_;
  rotateMode_ = Source.rotateMode_;
  scaleMode_ = Source.scaleMode_;
  pickTolerance_ = Source.pickTolerance_;
  Highlighted = Source.Highlighted;
  HighlightColour = Source.HighlightColour;
}

TVector3f T2DPrimitive::PlaneNormal(const TMatrix4x4f& M) const {
  return VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, 0, 0}, M), PointTransform4x4f({0, 0, 10}, M)));
}

namespace {

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

bool T2DPrimitive::PointNearSegment(const TVector2f& A, const TVector2f& B, const TVector2f& P) const {
  const double dx = double(B.X) - A.X, dy = double(B.Y) - A.Y;
  const double ax = double(P.X) - A.X, ay = double(P.Y) - A.Y;
  const double bx = double(P.X) - B.X, by = double(P.Y) - B.Y;
  if (std::fabs(dx * ay - dy * ax) > std::sqrt(dx * dx + dy * dy) * pickTolerance_) return false;
  return Sign(dx * ax + dy * ay) != Sign(dx * bx + dy * by);
}

bool T2DPrimitive::PointInTriangle(const TVector2f& T1, const TVector2f& T2, const TVector2f& T3,
                                   const TVector2f& P) const {
  auto side = [&P](const TVector2f& s, const TVector2f& e) {
    const double nx = -(double(e.Y) - s.Y), ny = double(e.X) - s.X;
    return Sign(nx * (double(P.X) - s.X) + ny * (double(P.Y) - s.Y));
  };
  const int s1 = side(T1, T2), s2 = side(T2, T3), s3 = side(T3, T1);
  return s1 == s2 && s2 == s3;
}

bool T2DPrimitive::UpdateHighlight(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
  TVector3f hit;
  const bool was = Highlighted;
  Highlighted = PickRay(R0, D, M, hit);
  return Highlighted != was;
}

bool T2DPrimitive::PlaneHit(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& H) const {
  const TVector3f n = PlaneNormal(M), o = PointTransform4x4f({0, 0, 0}, M);
  float t;
  if (!LinePlaneIntersectParam3f(R0, D, o, n, t)) return false;
  TMatrix4x4f inverse = M;
  if (!MatrixInvert4x4f(inverse)) return false;
  H = PointTransform4x4f(VectorAdd3f(R0, VectorScale3f(D, t)), inverse);
  return std::isfinite(H.X) && std::isfinite(H.Y) && std::isfinite(H.Z);
}

bool T2DPrimitive::InsideArea(float X, float Y) const {
  // Written so that a NaN coordinate is outside.
  return std::fabs(X) <= areaWidth_ / 2 && std::fabs(Y) <= areaHeight_ / 2;
}

bool T2DPrimitive::NearRay(const TVector3f& Q, const TVector3f& R0, const TVector3f& D, float& SqrDistance) {
  SqrDistance = PointLineSqrDistance3f(Q, R0, D);
  return SqrDistance < 0.5f;
}

// ---------------------------------------------------------------------------
// The primitive list

T2DPrimitiveList::~T2DPrimitiveList() { Clear(); }

void T2DPrimitiveList::SetAreaWidth(float W) {
  areaWidth_ = W > 0 ? W : 50;
  for (T2DPrimitive* p : *this) p->SetAreaWidth(areaWidth_);
}

void T2DPrimitiveList::SetAreaHeight(float H) {
  areaHeight_ = H > 0 ? H : 50;
  for (T2DPrimitive* p : *this) p->SetAreaHeight(areaHeight_);
}

void T2DPrimitiveList::Unlink(T2DPrimitive* Primitive) {
  (Primitive->Prev != nullptr ? Primitive->Prev->Next : First) = Primitive->Next;
  (Primitive->Next != nullptr ? Primitive->Next->Prev : Last) = Primitive->Prev;
  Primitive->Prev = Primitive->Next = nullptr;
  --Count;
}

T2DPrimitive* T2DPrimitiveList::Add(std::unique_ptr<T2DPrimitive> Primitive) {
  for (T2DPrimitive* p : *this) {
    p->UpdateCompleteness(/*Allow=*/true);
    if (!p->IsComplete()) Delete(p);
  }
  T2DPrimitive* added = Primitive.release();
  AppendLinked(First, Last, Count, added);
  added->SetAreaHeight(areaHeight_);
  added->SetAreaWidth(areaWidth_);
  return added;
}

void T2DPrimitiveList::Delete(T2DPrimitive* Primitive) {
  for (T2DPrimitive* p : *this)
    if (p == Primitive) {
      Unlink(p);
      delete p;
      return;
    }
}

void T2DPrimitiveList::Clear() {
  FreeChain(First);
  First = Last = nullptr;
  Count = 0;
}

void T2DPrimitiveList::Assign(const T2DPrimitiveList& Source) {
  if (&Source == this) return;
  Clear();
  for (const T2DPrimitive* p : Source) Add(p->Clone());
}

bool T2DPrimitiveList::MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                                 const TMatrix4x4f& M) {
  for (T2DPrimitive* p = Last; p != nullptr; p = p->Prev)
    if (p->MouseDown(Button, Shift, R0, D, M)) return true;
  return false;
}

bool T2DPrimitiveList::MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                               const TMatrix4x4f& M) {
  for (T2DPrimitive* p = Last; p != nullptr; p = p->Prev)
    if (p->MouseUp(Button, Shift, R0, D, M)) return true;
  return false;
}

bool T2DPrimitiveList::MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
  for (T2DPrimitive* p = Last; p != nullptr; p = p->Prev)
    if (p->MouseMove(Shift, R0, D, M)) return true;
  return false;
}

bool T2DPrimitiveList::UpdateHighlights(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
  for (T2DPrimitive* p = Last; p != nullptr; p = p->Prev)
    if (p->UpdateHighlight(R0, D, M)) return true;
  return false;
}

void T2DPrimitiveList::ClearHighlights() {
  for (T2DPrimitive* p : *this) p->Highlighted = false;
}

void T2DPrimitiveList::Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  for (const T2DPrimitive* p : *this) p->Draw(Transparent, M, Alpha);
}

void T2DPrimitiveList::DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  for (const T2DPrimitive* p : *this) p->DrawHandles(Transparent, M, Alpha);
}

void T2DPrimitiveList::DrawHandles(bool Transparent, uint8_t Alpha) const {
  DrawHandles(Transparent, IdentityMatrix4x4f, Alpha);
}
