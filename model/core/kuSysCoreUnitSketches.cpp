// Sketches and the sketch list.

#include "model/core/kuSysCoreUnitSketches.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysNamedChain.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/PaintTarget.h"

namespace {

// Keeps flat sketches placed in space and the linked list that owns them. A sketch stores its
// plane as an origin and two axes, and rebuilds a matrix from them whenever its primitives need
// one for mouse rays, handles or contours. Drawing in the 3-D view goes out through DrawHook,
// while canvas painting projects world x and y straight to pixels. Width and height are mirrored
// into the primitive list, so they must change through their setters. The list walks its sketches
// first to last for drawing and last to first for the mouse.
TVector3f Along(const TVector3f& P, const TVector3f& Axis, float D) { return VectorAdd3f(P, VectorScale3f(Axis, D)); }

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

// One family of grid lines: From-To shifted by multiples of Spacing along
// Shift, n on each side; the centre line split at Centre for its axis colour.
struct TGridFamily {
  TVector3f From, To, Shift;
  int32_t N;
};

// Tells the shared chain helpers which members hold head, tail, count, next and previous; Add,
// Contains and Delete all go through it.
constexpr syschain::TChain<TSysSketchList, TSysSketch> kChain{&TSysSketchList::FirstSketch, &TSysSketchList::LastSketch,
                                                              &TSysSketchList::SketchCount, &TSysSketch::NextSketch,
                                                              &TSysSketch::PrevSketch};

}  // namespace

// The primitive list must exist before the setters run, because they pass the size on to it.
TSysSketch::TSysSketch() : SketchPrimitives(std::make_unique<T2DPrimitiveList>()) {
  SetWidth(50);
  SetHeight(50);
}

// The caller owns the result. The links to neighbours are not copied, so the copy belongs to no
// list until it is added to one.
TSysSketch* TSysSketch::CreateCopy(const TSysSketch& S) {
  auto* c = new TSysSketch();
  // The setters are used here rather than the fields so that the new primitive list learns the
  // area size too.
  c->SetWidth(S.SketchWidth);
  c->SetHeight(S.SketchHeight);
  c->PlaneOrigin = S.PlaneOrigin;
  c->AxisU = S.AxisU;
  c->AxisV = S.AxisV;
  c->BorderColor = S.BorderColor;
  c->BorderWidth = S.BorderWidth;
  c->ShowAxes = S.ShowAxes;
  c->ShowGrid = S.ShowGrid;
  c->SetGridSpacing(S.GridSpacing);
  c->GridColor = S.GridColor;
  c->SketchVisible = S.SketchVisible;
  c->SketchTransparency = S.SketchTransparency;
  c->SketchPrimitives->Assign(*S.SketchPrimitives);
  return c;
}

// Defined here because the header only forward-declares T2DPrimitiveList, and unique_ptr needs the
// complete type to delete it.
TSysSketch::~TSysSketch() = default;

// The test is written so that NaN also falls back to 50, as zero and negative widths do.
void TSysSketch::SetWidth(float W) {
  SketchWidth = W > 0 ? W : 50;
  SketchPrimitives->SetAreaWidth(SketchWidth);
}

void TSysSketch::SetHeight(float H) {
  SketchHeight = H > 0 ? H : 50;
  SketchPrimitives->SetAreaHeight(SketchHeight);
}

// Keeping the spacing above zero matters to PaintGridToCanvas, which divides by it.
void TSysSketch::SetGridSpacing(float S) { GridSpacing = S > 0 ? S : 0.5f; }

// Subtracting the transformed origin removes M's translation from the axes, and normalizing
// removes its scale. The identity gives U = (0, 0, 1) and V = (0, 1, 0), the default axes;
// GetPlaneMatrix, in contrast, lays local x along AxisU.
void TSysSketch::SetPlaneMatrix(const TMatrix4x4f& M) {
  PlaneOrigin = PointTransform4x4f({0, 0, 0}, M);
  AxisU = VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, 0, 1}, M), PlaneOrigin));
  AxisV = VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, 1, 0}, M), PlaneOrigin));
}

void TSysSketch::GetPlaneMatrix(TMatrix4x4f& M) const {
  TMatrix4x4f inverse;
  MatrixFromAxes(AxisU, AxisV, VectorCross3f(AxisU, AxisV), M, inverse, PlaneOrigin);
}

// Each axis is carried as a point one unit from the origin and turned back into a direction. A
// move by (5, 0, 0) thus shifts the origin and leaves the axes alone. Width and height stay as
// they are even when M scales.
void TSysSketch::Transform(const TMatrix4x4f& M) {
  // The old origin is kept because PlaneOrigin is overwritten before the axis end points are
  // worked out.
  const TVector3f old = PlaneOrigin;
  PlaneOrigin = PointTransform4x4f(old, M);
  AxisU = VectorNormalize3f(VectorSub3f(PointTransform4x4f(VectorAdd3f(old, AxisU), M), PlaneOrigin));
  AxisV = VectorNormalize3f(VectorSub3f(PointTransform4x4f(VectorAdd3f(old, AxisV), M), PlaneOrigin));
}

void TSysSketch::Draw(const TVector3f& V, bool TransparentPass, bool UsePlaneMatrix, uint8_t Transparency) const {
  if (DrawHook) DrawHook(*this, V, TransparentPass, UsePlaneMatrix, Transparency);
}

void TSysSketch::DrawHandles(const TVector3f& /*V*/, int32_t /*Mode*/, bool UsePlaneMatrix, bool Flag) const {
  // The primitives draw their handles in the pass the flag names.
  if (UsePlaneMatrix) {
    TMatrix4x4f m;
    GetPlaneMatrix(m);
    SketchPrimitives->DrawHandlesInPlane(Flag, m, 0);
  } else {
    SketchPrimitives->DrawHandles(Flag, 0);
  }
}

// The ray is passed on in world space together with the plane matrix, leaving the hit test to the
// primitives. The matrix is built afresh on each call, so a moved plane needs no cache update.
bool TSysSketch::MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D) {
  TMatrix4x4f m;
  GetPlaneMatrix(m);
  return SketchPrimitives->MouseDown(Button, Shift, R0, D, m);
}

bool TSysSketch::MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D) {
  TMatrix4x4f m;
  GetPlaneMatrix(m);
  return SketchPrimitives->MouseUp(Button, Shift, R0, D, m);
}

bool TSysSketch::MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D) {
  TMatrix4x4f m;
  GetPlaneMatrix(m);
  return SketchPrimitives->MouseMove(Shift, R0, D, m);
}

bool TSysSketch::HighlightByRay(const TVector3f& R0, const TVector3f& D) {
  TMatrix4x4f m;
  GetPlaneMatrix(m);
  return SketchPrimitives->HighlightByRay(R0, D, m);
}

void TSysSketch::ClearHighlight() { SketchPrimitives->ClearHighlight(); }

// The result tells whether the sketch holds primitives, not whether anything was painted: a
// primitive without contours still counts.
bool TSysSketch::PaintToCanvas(TPaintTarget& Canvas, const TVector3f& Offset, float Scale) const {
  TMatrix4x4f m;
  GetPlaneMatrix(m);
  for (const T2DPrimitive* p : *SketchPrimitives) {
    Canvas.SetPen(p->Colour, 1);
    std::unique_ptr<T3DCountourList> contours = p->ToContours(m);
    if (!contours) continue;
    const bool thin = p->GetDrawLineWidth() == 1;
    for (const T3DCountour* c : *contours) {
      std::vector<TPaintPoint> points;
      // Y is negated to turn world y up into canvas y down. With Scale 10 and Offset (1, 2), a
      // vertex at (3, 5) lands on (20, -30).
      for (const T3DCountourVertex* v : *c)
        points.push_back({Round(Scale * (v->Position.X - Offset.X)), Round(-Scale * (v->Position.Y - Offset.Y))});
      if (points.empty()) continue;
      // Polyline joins only successive points, so a closed contour repeats its first one.
      if (c->Closed) points.push_back(points.front());
      if (thin) {
        Canvas.Polyline(points);
      } else {
        // Wider lines come as outlines to be filled in the pen colour. The canvas brush is
        // borrowed for that and put back after each contour, including the state of having no
        // brush.
        const bool hadBrush = Canvas.HasBrush();
        const TColor oldBrush = Canvas.BrushColour();
        Canvas.SetBrush(Canvas.PenColour());
        Canvas.Polygon(points);
        if (hadBrush)
          Canvas.SetBrush(oldBrush);
        else
          Canvas.ClearBrush();
      }
    }
  }
  return SketchPrimitives->Count > 0;
}

void TSysSketch::PaintGridToCanvas(TPaintTarget& Canvas, const TVector3f& Offset, float Scale, int32_t Width,
                                   int32_t Height) const {
  if (!ShowGrid) return;
  const float w2 = SketchWidth / 2, h2 = SketchHeight / 2;
  // Corners by their signs along U and V: k1 (+, +), k2 (+, -), k3 (-, -), k4 (-, +).
  const TVector3f k1 = Along(Along(PlaneOrigin, AxisU, w2), AxisV, h2);
  const TVector3f k2 = Along(Along(PlaneOrigin, AxisU, w2), AxisV, -h2);
  const TVector3f k3 = Along(Along(PlaneOrigin, AxisU, -w2), AxisV, -h2);
  const TVector3f k4 = Along(Along(PlaneOrigin, AxisU, -w2), AxisV, h2);
  // The first family runs along U and is shifted along V, the second the other way round. Rounding
  // the count down keeps lines inside the rectangle: height 50 with spacing 0.5 gives N = 50, so
  // 101 lines reaching 25 to either side.
  const TGridFamily families[2] = {{VectorMidpoint3f(k3, k4), VectorMidpoint3f(k1, k2), AxisV,
                                    static_cast<int32_t>(std::floor(SketchHeight / GridSpacing / 2))},
                                   {VectorMidpoint3f(k2, k3), VectorMidpoint3f(k1, k4), AxisU,
                                    static_cast<int32_t>(std::floor(SketchWidth / GridSpacing / 2))}};
  auto map = [&](const TVector3f& P) {
    return TPaintPoint{Round(Scale * (P.X - Offset.X)), Round(Scale * (P.Y + Offset.Y))};
  };
  for (int f = 0; f < 2; ++f) {
    const TGridFamily& g = families[f];
    for (int32_t k = -g.N; k <= g.N; ++k) {
      const TPaintPoint a = map(Along(g.From, g.Shift, k * GridSpacing));
      const TPaintPoint b = map(Along(g.To, g.Shift, k * GridSpacing));
      // Only the start point is tested, on the axis across the line: y for the first family, x for
      // the second.
      if (f == 0 ? !(a.Y > 0 && a.Y < Height) : !(a.X > 0 && a.X < Width)) continue;
      // Every fifth line from the centre is heavier, the centre line included; negative multiples
      // such as -5 also leave remainder 0.
      if (k % 5 == 0)
        Canvas.SetPen(0x808080, 2);
      else
        Canvas.SetPen(GridColor, 1);
      // The start is raised to at least 10 on both axes and the end lowered to at most 10 short of
      // the canvas size, which takes a as the low end of the line.
      Canvas.Line({std::max(10, a.X), std::max(10, a.Y)}, {std::min(Width - 10, b.X), std::min(Height - 10, b.Y)});
    }
  }
}

// ---------------------------------------------------------------------------
// The list

TSysSketchList::~TSysSketchList() { Clear(); }

void TSysSketchList::Clear() {
  while (FirstSketch) {
    TSysSketch* s = FirstSketch;
    // The successor must be read before the sketch that holds the link is deleted.
    FirstSketch = s->NextSketch;
    delete s;
  }
  LastSketch = nullptr;
  SketchCount = 0;
}

void TSysSketchList::Assign(const TSysSketchList& Source) {
  // Without this test, assigning a list to itself would clear the very sketches to be copied.
  if (&Source == this) return;
  Clear();
  for (TSysSketch* s : Source) Add(TSysSketch::CreateCopy(*s));
}

// The list takes ownership and later frees the sketch with delete, so it must come from new and be
// in no other list.
void TSysSketchList::Add(TSysSketch* Sketch) { syschain::LinkLast(*this, Sketch, kChain); }

bool TSysSketchList::Contains(const TSysSketch* Sketch) const { return syschain::Contains(*this, Sketch, kChain); }

void TSysSketchList::Delete(TSysSketch* Sketch) {
  // A sketch of another list, or one already unlinked, must not reach Unlink or delete.
  if (!Contains(Sketch)) return;
  syschain::Unlink(*this, Sketch, kChain);
  delete Sketch;
}

void TSysSketchList::Draw(const TVector3f& V, bool TransparentPass, bool UsePlaneMatrix, uint8_t Transparency) const {
  for (TSysSketch* s : *this)
    if (s->SketchVisible) s->Draw(V, TransparentPass, UsePlaneMatrix, Transparency);
}

void TSysSketchList::DrawHandles(const TVector3f& V, int32_t Mode, bool UsePlaneMatrix, bool Flag) const {
  for (TSysSketch* s : *this)
    if (s->SketchVisible) s->DrawHandles(V, Mode, UsePlaneMatrix, Flag);
}

// Drawing runs first to last, so the sketch drawn latest is asked first; the first one to return
// true ends the search.
bool TSysSketchList::MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D) {
  for (TSysSketch* s = LastSketch; s; s = s->PrevSketch)
    if (s->SketchVisible && s->MouseUp(Button, Shift, R0, D)) return true;
  return false;
}

bool TSysSketchList::MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D) {
  for (TSysSketch* s = LastSketch; s; s = s->PrevSketch)
    if (s->SketchVisible && s->MouseMove(Shift, R0, D)) return true;
  return false;
}

// Hidden sketches are included, so none comes back into view with an old highlight.
void TSysSketchList::ClearHighlight() {
  for (TSysSketch* s : *this) s->ClearHighlight();
}

// Hidden sketches move too and so keep their place relative to the visible ones.
void TSysSketchList::Transform(const TMatrix4x4f& M) {
  for (TSysSketch* s : *this) s->Transform(M);
}
