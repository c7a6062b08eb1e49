// Points, lines, arcs and composite curves.

#include "formats/niSysObjectMiscUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// Keeps exact points, lines, arcs, curve chains and trimmed surfaces, and copies, moves, scales,
// bounds and converts them. Curves share a parameter range, which lets a composite lay its members
// end to end and pass evaluation and spline conversion on to them. A curve on a surface pairs a
// parameter-plane curve, used for trimming, with a model-space curve, used for display and bounds.
// The trimmed surface takes the first of these from its outer boundary and hands it to its base
// surface to build the mesh. Drawing of the simple shapes and the trimmed surface goes through
// static hooks, and an unset hook draws nothing.
WB_REGISTER_CLASS(TSysObjectPoint);
WB_REGISTER_CLASS(TSysObjectLine);
WB_REGISTER_CLASS(TSysObjectCircularArc);
WB_REGISTER_CLASS(TSysObjectCompositeCurve);
WB_REGISTER_CLASS(TSysObjectCurveOnParametricSurface);
WB_REGISTER_CLASS(TSysObjectTrimmedSurface);

namespace {

// Builds a default T and fills it through Assign; the caller owns the result. T is the static
// type, so each class needs its own Clone override, or its objects would be copied as their base
// class.
template <class T>
TSysObject* CloneOf(const T& Self) {
  auto* o = new T();
  o->Assign(Self);
  return o;
}

// The parametric pieces a trim loop hands to GLU, in order.
std::vector<const TSysObjectParametricCurve*> TrimLoopPieces(const TSysObject* Boundary) {
  std::vector<const TSysObjectParametricCurve*> pieces;
  // A null Boundary, one of another class, or one whose parameter curve is not parametric ends in
  // an empty list. The pointers returned are borrowed from Boundary.
  const auto* c = dynamic_cast<const TSysObjectCurveOnParametricSurface*>(Boundary);
  const TSysObjectParametricCurve* curve = c ? c->ParametricParameterCurve() : nullptr;
  if (const auto* composite = dynamic_cast<const TSysObjectCompositeCurve*>(curve)) {
    // Only one level is opened up: a composite inside the composite is itself a parametric curve
    // and stays one piece.
    for (TSysObject* o : *composite->Curves)
      if (const auto* piece = dynamic_cast<const TSysObjectParametricCurve*>(o)) pieces.push_back(piece);
  } else if (curve != nullptr) {
    pieces.push_back(curve);
  }
  return pieces;
}

}  // namespace

bool TrimLoopCloses(const TSysObject* Boundary, float Tolerance) {
  const std::vector<const TSysObjectParametricCurve*> pieces = TrimLoopPieces(Boundary);
  // Without this check a boundary with no usable piece would pass the loop untested and count as
  // closed.
  if (pieces.empty()) return false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const TSysObjectParametricCurve& a = *pieces[i];
    // The index wraps, so the last piece is compared with the first: of three pieces, number 2
    // meets number 0. A single piece is compared with its own start.
    const TSysObjectParametricCurve& b = *pieces[(i + 1) % pieces.size()];
    // Both start at zero because Evaluate may leave its output untouched, as an empty composite
    // does.
    TVector3f end{}, start{};
    a.Evaluate(end, a.EndParameter());
    b.Evaluate(start, b.StartParameter());
    // Only X and Y count, being u and v of the parameter plane. The negated test makes a NaN
    // distance count as a gap, which a plain > would let through.
    if (!(std::hypot(end.X - start.X, end.Y - start.Y) <= Tolerance)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Point

TSysObject* TSysObjectPoint::Clone() const { return CloneOf(*this); }

TSysObject* TSysObjectPoint::Assign(const TSysObject& Source) {
  // A source of another class leaves Position alone, while the base class still takes over its
  // share. The other Assign methods follow the same pattern.
  if (auto* s = dynamic_cast<const TSysObjectPoint*>(&Source)) Position = s->Position;
  return TSysObject::Assign(Source);
}

void TSysObjectPoint::Transform(const TMatrix4x4f& M) { Position = PointTransform4x4f(Position, M); }

void TSysObjectPoint::Scale(float Factor) { Position = VectorScale3f(Position, Factor); }

void TSysObjectPoint::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  MinX = MaxX = Position.X;
  MinY = MaxY = Position.Y;
  MinZ = MaxZ = Position.Z;
}

void TSysObjectPoint::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                           TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

// ---------------------------------------------------------------------------
// Line

TSysObject* TSysObjectLine::Clone() const { return CloneOf(*this); }

TSysObject* TSysObjectLine::Assign(const TSysObject& Source) {
  if (auto* s = dynamic_cast<const TSysObjectLine*>(&Source)) {
    StartPoint = s->StartPoint;
    EndPoint = s->EndPoint;
  }
  return TSysObject::Assign(Source);
}

void TSysObjectLine::Transform(const TMatrix4x4f& M) {
  StartPoint = PointTransform4x4f(StartPoint, M);
  EndPoint = PointTransform4x4f(EndPoint, M);
}

void TSysObjectLine::Scale(float Factor) {
  StartPoint = VectorScale3f(StartPoint, Factor);
  EndPoint = VectorScale3f(EndPoint, Factor);
}

void TSysObjectLine::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  MinX = std::min(StartPoint.X, EndPoint.X), MaxX = std::max(StartPoint.X, EndPoint.X);
  MinY = std::min(StartPoint.Y, EndPoint.Y), MaxY = std::max(StartPoint.Y, EndPoint.Y);
  MinZ = std::min(StartPoint.Z, EndPoint.Z), MaxZ = std::max(StartPoint.Z, EndPoint.Z);
}

void TSysObjectLine::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                          TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectLine::AddToNurbsRenderer(GLUnurbs* Nurbs) {
  if (AddToNurbsRendererHook) AddToNurbsRendererHook(*this, Nurbs);
}

void TSysObjectLine::Evaluate(TVector3f& P, float T) const {
  // T is not clamped, so values outside 0 to 1 extend the line. From (0,0,0) to (8,0,0), T = 0.25
  // gives (2,0,0).
  P = VectorAdd3f(StartPoint, VectorScale3f(VectorSub3f(EndPoint, StartPoint), T));
}

TSysSpline* TSysObjectLine::ToSpline(float /*Tolerance*/) const {
  auto s = std::make_unique<TSysSpline>();
  // The values equal StartParameter and EndParameter; a composite relies on that when it shifts
  // them into its own range.
  s->AddPoint(StartPoint)->Value = 0.0f;
  s->AddPoint(EndPoint)->Value = 1.0f;
  return s.release();
}

TSysSpline* TSysObjectLine::ToMappedSpline(const TSysObjectParameterMapping& /*Mapping*/, float Tolerance) const {
  // The mapping has no effect here: the result is the same two points in the parameter plane, not
  // mapped ones.
  return ToSpline(Tolerance);
}

// ---------------------------------------------------------------------------
// Circular arc

TSysObjectCircularArc::TSysObjectCircularArc() : Placement(IdentityMatrix4x4f) {}

TSysObject* TSysObjectCircularArc::Clone() const { return CloneOf(*this); }

TSysObject* TSysObjectCircularArc::Assign(const TSysObject& Source) {
  if (auto* s = dynamic_cast<const TSysObjectCircularArc*>(&Source)) {
    Placement = s->Placement;
    StartAngle = s->StartAngle;
    EndAngle = s->EndAngle;
    Radius = s->Radius;
  }
  return TSysObject::Assign(Source);
}

// M stands on the left, so it acts after the existing placement. Radius and angles stay as they
// are, since they are measured in the placement's own plane.
void TSysObjectCircularArc::Transform(const TMatrix4x4f& M) { Placement = MatrixMultiply4x4f(M, Placement); }

void TSysObjectCircularArc::Scale(float Factor) {
  // Only the translation column is scaled. Scaling the axes as well would apply Factor twice,
  // because Radius already carries it. A centre at (2,0,0) with radius 1 becomes (6,0,0) with
  // radius 3 for Factor 3.
  for (int i = 0; i < 3; ++i) Placement[i].W *= Factor;
  Radius *= Factor;
}

void TSysObjectCircularArc::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                      float& MaxZ) const {
  // The box reaches Radius from the centre along each axis. The angles and the tilt of the plane
  // are not looked at, so it is usually larger than the arc itself.
  const TVector3f c = PointTransform4x4f(ZeroVector3f, Placement);
  MinX = c.X - Radius, MaxX = c.X + Radius;
  MinY = c.Y - Radius, MaxY = c.Y + Radius;
  MinZ = c.Z - Radius, MaxZ = c.Z + Radius;
}

std::vector<TVector3f> TSysObjectCircularArc::Polyline() const {
  constexpr double kTurn = 2 * std::numbers::pi;
  // Worked in double. With StartAngle 0 and EndAngle -7, the gap of 7 is 1.11 turns, rounded up to
  // 2, and e becomes about 5.57. Equal angles are not raised and give twenty equal points; a full
  // circle needs an end one turn above the start.
  double e = EndAngle;
  // Whole turns at once: a loop of single turns would run for ages on a
  // far-off angle from a file.
  if (e < StartAngle) e += std::ceil((double(StartAngle) - e) / kTurn) * kTurn;
  // Catches the case where rounding in the step above leaves e just below the start.
  if (e < StartAngle) e += kTurn;
  std::vector<TVector3f> out;
  out.reserve(20);
  for (int i = 0; i < 20; ++i) {
    // Dividing by 19 spaces twenty points over 19 steps, so i = 0 falls on the start angle and i =
    // 19 on the end angle.
    const double a = StartAngle + (e - StartAngle) * i / 19.0;
    const TVector3f p{static_cast<float>(Radius * std::cos(a)), static_cast<float>(Radius * std::sin(a)), 0.0f};
    out.push_back(PointTransform4x4f(p, Placement));
  }
  return out;
}

void TSysObjectCircularArc::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                 TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectCircularArc::AddToNurbsRenderer(GLUnurbs* Nurbs) {
  if (AddToNurbsRendererHook) AddToNurbsRendererHook(*this, Nurbs);
}

// ---------------------------------------------------------------------------
// Composite curve

namespace {

// Visits the members that are parametric curves, in list order, until f returns false. Range,
// evaluation and conversion all go through here, so they agree on which members count and their
// offsets match.
template <class F>
void ForEachCurve(const TSysObjectList& Curves, F&& f) {
  for (TSysObject* o : Curves)
    if (auto* c = dynamic_cast<TSysObjectParametricCurve*>(o))
      if (!f(*c)) return;
}

}  // namespace

// The list is created at once and must not become null, since the methods below use it without a
// check.
TSysObjectCompositeCurve::TSysObjectCompositeCurve() : Curves(std::make_unique<TSysObjectList>()) {}

TSysObjectCompositeCurve::~TSysObjectCompositeCurve() = default;

TSysObject* TSysObjectCompositeCurve::Clone() const { return CloneOf(*this); }

TSysObject* TSysObjectCompositeCurve::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  if (auto* s = dynamic_cast<const TSysObjectCompositeCurve*>(&Source)) Curves->Assign(*s->Curves);
  return TSysObject::Assign(Source);
}

void TSysObjectCompositeCurve::Transform(const TMatrix4x4f& M) { Curves->Transform(M); }

void TSysObjectCompositeCurve::Scale(float Factor) { Curves->ScaleAll(Factor); }

void TSysObjectCompositeCurve::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                         float& MaxZ) const {
  Curves->GetBounds(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

void TSysObjectCompositeCurve::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                    TCoreRenderer* Renderer) {
  Curves->Draw(ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectCompositeCurve::AddToNurbsRenderer(GLUnurbs* Nurbs) {
  // Goes to every member, including those that are no parametric curve and that ForEachCurve
  // passes over.
  for (TSysObject* o : *Curves) o->AddToNurbsRenderer(Nurbs);
}

float TSysObjectCompositeCurve::EndParameter() const {
  float sum = 0.0f;
  // Adds up the lengths of the member ranges, since the composite's own range starts at 0. A line
  // (0 to 1) followed by a curve from 2 to 5 gives 1 + 3 = 4.
  ForEachCurve(*Curves, [&](const TSysObjectParametricCurve& c) {
    sum += c.EndParameter() - c.StartParameter();
    return true;
  });
  return sum;
}

void TSysObjectCompositeCurve::Evaluate(TVector3f& P, float T) const {
  ForEachCurve(*Curves, [&](const TSysObjectParametricCurve& c) {
    // T is what remains after the members passed so far, moved here into the member's own range.
    // With a line (0 to 1) and a curve from 2 to 5, T = 2.5 overshoots the line, drops to 1.5 and
    // evaluates the curve at 3.5. A T exactly on a joint belongs to the earlier member, and a
    // negative T runs the first member below its start.
    const float l = T + c.StartParameter();
    if (l <= c.EndParameter()) {
      c.Evaluate(P, l);
      return false;
    }
    T -= c.EndParameter() - c.StartParameter();
    return true;
  });
}

// An empty mapping selects the plain conversion, so both forms share one treatment of the joints.
TSysSpline* TSysObjectCompositeCurve::ToSpline(float Tolerance) const { return ToMappedSpline(nullptr, Tolerance); }

TSysSpline* TSysObjectCompositeCurve::ToMappedSpline(const TSysObjectParameterMapping& Mapping, float Tolerance) const {
  auto s = std::make_unique<TSysSpline>();
  // Used only to measure the gap at a joint: with a mapping, Tolerance applies to the mapped
  // points and not to distances in u and v. The points stored in the result are not mapped.
  auto place = [&](const TVector3f& p) { return Mapping ? Mapping(p.X, p.Y) : p; };
  float offset = 0.0f;
  ForEachCurve(*Curves, [&](const TSysObjectParametricCurve& c) {
    const float start = c.StartParameter();
    const float end = c.EndParameter();
    std::unique_ptr<TSysSpline> piece(Mapping ? c.ToMappedSpline(Mapping, Tolerance) : c.ToSpline(Tolerance));
    if (piece) {
      // Moves the values from the member's range to its place in the composite, matching Evaluate.
      // A member from 2 to 5 after an offset of 1 gets values from 1 to 4.
      for (TSysVertex* v : piece->Points()) v->Value += offset - start;
      bool skipFirst = false;
      // Where two members meet, the later one's first point is dropped, so the joint appears once
      // and keeps the earlier value. A gap of Tolerance or more keeps both points. The first piece
      // added has nothing to compare with.
      if (s->PointCount > 0 && piece->PointCount > 0)
        skipFirst = VectorDistance3f(place(s->LastPoint->Position()), place(piece->FirstPoint->Position())) < Tolerance;
      bool first = true;
      for (TSysVertex* v : piece->Points()) {
        if (!(first && skipFirst)) s->AddPoint(v->Position())->Value = v->Value;
        first = false;
      }
    }
    // Advances even when the member gave no spline, so that the values of later members still
    // agree with Evaluate.
    offset += end - start;
    return true;
  });
  // Only positions and values were copied from the pieces, so the type is set here for the whole
  // spline.
  s->SetSplineType(3);
  return s.release();
}

// ---------------------------------------------------------------------------
// Curve on a parametric surface

TSysObject* TSysObjectCurveOnParametricSurface::Clone() const { return CloneOf(*this); }

TSysObject* TSysObjectCurveOnParametricSurface::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  if (auto* s = dynamic_cast<const TSysObjectCurveOnParametricSurface*>(&Source)) {
    // The copy owns its own curves, and a null curve in the source clears the one here. Clone runs
    // before reset deletes the old curve.
    ParameterCurve.reset(s->ParameterCurve ? s->ParameterCurve->Clone() : nullptr);
    ModelCurve.reset(s->ModelCurve ? s->ModelCurve->Clone() : nullptr);
  }
  return TSysObject::Assign(Source);
}

void TSysObjectCurveOnParametricSurface::Transform(const TMatrix4x4f& M) {
  // The parameter curve stays untouched: it is given in u and v, which do not change when the
  // surface moves in space. The same goes for Scale.
  if (ModelCurve) ModelCurve->Transform(M);
}

void TSysObjectCurveOnParametricSurface::Scale(float Factor) {
  if (ModelCurve) ModelCurve->Scale(Factor);
}

void TSysObjectCurveOnParametricSurface::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                                   float& MaxZ) const {
  // The outputs are set first so that the caller gets defined values when there is no model curve.
  MinX = MaxX = MinY = MaxY = MinZ = MaxZ = 0;
  if (ModelCurve) ModelCurve->GetBounds(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

void TSysObjectCurveOnParametricSurface::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner,
                                              bool Outline, TCoreRenderer* Renderer) {
  if (ModelCurve) ModelCurve->Draw(ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectCurveOnParametricSurface::AddToNurbsRenderer(GLUnurbs* Nurbs) {
  // The trim needs the curve in u and v, so the parameter curve goes to the renderer and not the
  // model curve.
  if (ParameterCurve) ParameterCurve->AddToNurbsRenderer(Nurbs);
}

const TSysObjectParametricCurve* TSysObjectCurveOnParametricSurface::ParametricParameterCurve() const {
  // The cast gives null both for a missing curve and for one of another class. The result is still
  // owned by ParameterCurve and dies with it.
  return dynamic_cast<const TSysObjectParametricCurve*>(ParameterCurve.get());
}

// ---------------------------------------------------------------------------
// Trimmed surface

TSysObjectTrimmedSurface::TSysObjectTrimmedSurface() : InnerBoundaries(std::make_unique<TSysObjectList>()) {}

TSysObjectTrimmedSurface::~TSysObjectTrimmedSurface() = default;

TSysObject* TSysObjectTrimmedSurface::Clone() const { return CloneOf(*this); }

TSysObject* TSysObjectTrimmedSurface::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  if (auto* s = dynamic_cast<const TSysObjectTrimmedSurface*>(&Source)) {
    BaseSurface.reset(s->BaseSurface ? s->BaseSurface->Clone() : nullptr);
    OuterBoundary.reset(s->OuterBoundary ? s->OuterBoundary->Clone() : nullptr);
    InnerBoundaries->Assign(*s->InnerBoundaries);
  }
  return TSysObject::Assign(Source);
}

void TSysObjectTrimmedSurface::Transform(const TMatrix4x4f& M) {
  if (BaseSurface) BaseSurface->Transform(M);
}

void TSysObjectTrimmedSurface::Scale(float Factor) {
  if (BaseSurface) BaseSurface->Scale(Factor);
  // A boundary that is a curve on a surface scales only its model curve, so the trim in u and v
  // stays in place.
  if (OuterBoundary) OuterBoundary->Scale(Factor);
  InnerBoundaries->ScaleAll(Factor);
}

void TSysObjectTrimmedSurface::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                         float& MaxZ) const {
  MinX = MaxX = MinY = MaxY = MinZ = MaxZ = 0;
  if (BaseSurface) BaseSurface->GetBounds(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

const TSysObjectParametricCurve* TSysObjectTrimmedSurface::OuterParameterCurve() const {
  const auto* outer = dynamic_cast<const TSysObjectCurveOnParametricSurface*>(OuterBoundary.get());
  return outer ? outer->ParametricParameterCurve() : nullptr;
}

// Returns a new model that the caller owns, empty and not null when nothing can be built. Although
// const, it changes the base surface, which is reached through a pointer. Inner boundaries take no
// part here.
TSysModel* TSysObjectTrimmedSurface::CreateModel() const {
  auto model = std::make_unique<TSysModel>();
  const TSysObjectParametricCurve* trim = OuterParameterCurve();
  auto* surface = dynamic_cast<TSysObjectParametricSurface*>(BaseSurface.get());
  // Keeps two cases apart: with no outer boundary the surface is used without a trim, but a
  // boundary that is present and unusable gives an empty model instead of an untrimmed surface.
  if ((OuterBoundary && trim == nullptr) || surface == nullptr) return model.release();
  // Comes before both build steps, so that the mesh is made at this object's accuracy and not at
  // the one the base surface had.
  surface->SetAccuracy(Accuracy);
  if (trim != nullptr) surface->BuildTrimmedModel(trim);
  std::unique_ptr<TSysModel> part(surface->CreateModel());
  if (part) model->AppendModel(*part, /*SelectedOnly=*/false);
  return model.release();
}

void TSysObjectTrimmedSurface::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                    TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}
