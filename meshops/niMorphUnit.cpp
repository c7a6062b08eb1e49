/*
 * Bends 3-D space by a few controls and carries models along. The base class blends each morphed
 * point with its start by Amount and walks vertices and spline control points, while the derived
 * classes say where a single point goes. Point pairs and line pairs both add a weighted mean of
 * the displacements their controls ask for. The spline morph cuts two splines into line pairs on
 * first use and passes points to that cached set, so a change to its input has to drop the cache.
 */
#include "meshops/niMorphUnit.h"

#include <cmath>
#include <numbers>

#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr TVector3f kOrigin{0, 0, 0};

TVector3f OntoPlane(const TVector3f& P, const TVector3f& N) {
  TVector3f r;
  ProjectPointOntoPlaneN(P, kOrigin, N, r);
  return r;
}

// cos(pi t) / 2 + 1/2: 1 at t = 0, 0 at t = 1.
float CosineFade(float T) { return std::cos(std::numbers::pi_v<float> * T) * 0.5f + 0.5f; }

// The turn of Dir onto +X (or of +X onto Dir with Back). Where the turn is
// undefined (Dir along the X axis or of no length) the identity stands for
// it when Dir's X is 0 or more, else the half turn about Z.
TMatrix4x4f TurnOntoX(const TVector3f& Dir, bool Back) {
  const TVector3f x{1, 0, 0};
  const TVector3f axis = VectorCross3f(Dir, x);
  // The cross product's length is |Dir| times the sine of the angle to X, so the first test is
  // relative to the length. Dir (-2, 0, 0) gives a zero axis and takes the half turn. Back needs
  // no case here, since the identity and the half turn are each their own inverse.
  if (VectorLength3f(axis) <= 1e-6f * std::max(VectorLength3f(Dir), 1e-30f) || VectorLength3f(Dir) <= 1e-8f)
    return Dir.X >= 0 ? IdentityMatrix4x4f : RotationMatrixZ4x4f(0, -1);
  // The axis-angle convention turns points the other way round: the matrix
  // made from (A, B) carries B onto A.
  return Back ? RotationBetweenVectors4x4f(Dir, x) : RotationBetweenVectors4x4f(x, Dir);
}

}  // namespace

// ---------------------------------------------------------------------------
// The base

void TniMorphBase::Apply(TVector3f& P) {
  // At amount 0 Morph is not called at all, so a spline morph builds no line pairs and raises
  // nothing. Amounts outside 0 to 1 extrapolate: 2 moves the point twice as far, -1 the opposite
  // way.
  if (Amount == 1.0f) {
    P = Morph(P);
  } else if (Amount != 0.0f) {
    const TVector3f m = Morph(P);
    P = VectorAdd3f(P, VectorScale3f(VectorSub3f(m, P), Amount));
  }
}

void TniMorphBase::ApplyToVertex(TSysVertex& V) {
  TVector3f p = V.Position();
  Apply(p);
  V.SetPosition(p);
}

void TniMorphBase::MorphModel(TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) ApplyToVertex(*v);
  Model.RecalcNormals(nullptr, true, true);
  if (Model.Splines)
    for (TSysSpline* s : *Model.Splines)
      for (TSysVertex* p : s->Points()) ApplyToVertex(*p);
}

// ---------------------------------------------------------------------------
// Point to point

TVector3f TniMorph_PointToPoint::Morph(const TVector3f& P) {
  // With both radius fields 0 every point returns here, before the division. Inside, with Radius
  // 20, a point 10 away gets cos(pi/2)/2 + 1/2 = 0.5 and moves by half of the
  // source-to-destination shift.
  const float d2 = VectorSqrDistance3f(P, SourcePoint);
  if (d2 >= SqrRadius) return P;
  const float f = CosineFade(std::sqrt(d2) / Radius);
  return VectorAdd3f(P, VectorScale3f(VectorSub3f(DestinationPoint, SourcePoint), f));
}

// Morph tests against SqrRadius but divides by Radius, so the two have to change together; writing
// Radius alone would leave the old cut-off in force.
void TniMorph_PointToPoint::SetRadius(float R) {
  Radius = R;
  SqrRadius = R * R;
}

// Vertices pair up by list order. As long as Target is another model, Source is only read, so
// repeated calls start from the same rest shape instead of piling one morph on another.
void TniMorph_PointToPoint::MorphModelInto(TSysModel& Source, TSysModel& Target) {
  if (Source.Vertices.Count == Target.Vertices.Count) {
    TSysVertex* s = Source.Vertices.First;
    for (TSysVertex* t : Target.Vertices) {
      t->SetPosition(s->Position());
      ApplyToVertex(*t);
      s = s->Next;
    }
  }
  Target.RecalcNormals(nullptr, true, true);
  if (!Source.Splines || !Target.Splines || Source.Splines->SplineCount != Target.Splines->SplineCount) return;
  for (TSysSpline *s = Source.Splines->FirstSpline, *t = Target.Splines->FirstSpline; s && t;
       s = s->NextSpline, t = t->NextSpline) {
    if (s->PointCount != t->PointCount) continue;
    TSysVertex* sp = s->FirstPoint;
    for (TSysVertex* tp : t->Points()) {
      tp->SetPosition(sp->Position());
      ApplyToVertex(*tp);
      sp = sp->Next;
    }
  }
}

// ---------------------------------------------------------------------------
// Point set

void TniMorph_PointToPointSet::AddPair(const TVector3f& Source, const TVector3f& Destination) {
  // Planar and PlaneNormal are read at this moment, so they have to be set before pairs are added.
  auto pair = std::make_unique<TniMorphPointPair>();
  pair->SourcePoint = Planar ? OntoPlane(Source, PlaneNormal) : Source;
  pair->DestinationPoint = Planar ? OntoPlane(Destination, PlaneNormal) : Destination;
  pair->Displacement = VectorSub3f(pair->DestinationPoint, pair->SourcePoint);
  Pairs.push_back(std::move(pair));
}

TVector3f TniMorph_PointToPointSet::Morph(const TVector3f& P) {
  const TVector3f q = Planar ? OntoPlane(P, PlaneNormal) : P;
  double d[3] = {0, 0, 0}, sum = 0;
  for (const auto& pair : Pairs) {
    // A keeps the weight finite when q lies on a source point. With A 0.01 and B 2 such a pair
    // weighs 10000 against about 0.98 for one at distance 1, so the point lands almost on its
    // destination.
    const double w = std::pow(double(A) + VectorDistance3f(q, pair->SourcePoint), -double(B));
    d[0] += w * pair->Displacement.X;
    d[1] += w * pair->Displacement.Y;
    d[2] += w * pair->Displacement.Z;
    sum += w;
  }
  if (sum > 1e-8)
    for (double& c : d) c /= sum;
  return {float(P.X + d[0]), float(P.Y + d[1]), float(P.Z + d[2])};
}

// ---------------------------------------------------------------------------
// Line pairs

void TniMorphLinePair::UpdateTransform() {
  const TVector3f ds = VectorSub3f(SourceEnd, SourceStart), dd = VectorSub3f(DestinationEnd, DestinationStart);
  const float ls = VectorLength3f(ds), ld = VectorLength3f(dd);
  TMatrix4x4f scale = IdentityMatrix4x4f;
  scale[0].X = ls <= 1e-8f ? 100.0f : ld / ls;
  // Each product puts the newer matrix on the left, so it acts last: start to origin, turn onto X,
  // stretch along X, turn to the destination, move to its start. Source (0,0,0)-(2,0,0) and
  // destination (5,0,0)-(5,6,0) give a scale of 3, and the midpoint (1,0,0) goes through (3,0,0)
  // and (0,3,0) to (5,3,0).
  TMatrix4x4f m = TranslationMatrix4x4f(-SourceStart.X, -SourceStart.Y, -SourceStart.Z);
  m = MatrixMultiply4x4f(TurnOntoX(ds, /*Back=*/false), m);
  m = MatrixMultiply4x4f(scale, m);
  m = MatrixMultiply4x4f(TurnOntoX(dd, /*Back=*/true), m);
  Transform = MatrixMultiply4x4f(TranslationMatrix4x4f(DestinationStart.X, DestinationStart.Y, DestinationStart.Z), m);
}

TniMorph_LinePairs::~TniMorph_LinePairs() {
  while (FirstPair) {
    TniMorphLinePair* p = FirstPair;
    Remove(p);
    delete p;
  }
}

TniMorphLinePair* TniMorph_LinePairs::AddPair(const TVector3f& SourceStart, const TVector3f& SourceEnd,
                                              const TVector3f& DestinationStart, const TVector3f& DestinationEnd) {
  auto* pair = new TniMorphLinePair();
  pair->SourceStart = SourceStart;
  pair->SourceEnd = SourceEnd;
  pair->DestinationStart = DestinationStart;
  pair->DestinationEnd = DestinationEnd;
  // Append makes the transform only for a planar list, so it is made here for the other case. The
  // list goes on owning the returned pair.
  pair->UpdateTransform();
  Append(pair);
  return pair;
}

void TniMorph_LinePairs::Append(TniMorphLinePair* Pair) {
  if (Planar) {
    for (TVector3f* p : {&Pair->SourceStart, &Pair->SourceEnd, &Pair->DestinationStart, &Pair->DestinationEnd}) {
      *p = OntoPlane(*p, PlaneNormal);
      Pair->UpdateTransform();
    }
  }
  Pair->Next = nullptr;
  Pair->Prev = LastPair;
  if (LastPair)
    LastPair->Next = Pair;
  else
    FirstPair = Pair;
  LastPair = Pair;
  ++Count;
}

void TniMorph_LinePairs::Remove(TniMorphLinePair* Pair) {
  if (Pair->Prev)
    Pair->Prev->Next = Pair->Next;
  else if (FirstPair == Pair)
    FirstPair = Pair->Next;
  else
    return;  // not in this list
  if (Pair->Next)
    Pair->Next->Prev = Pair->Prev;
  else
    LastPair = Pair->Prev;
  Pair->Next = Pair->Prev = nullptr;
  --Count;
}

TVector3f TniMorph_LinePairs::Morph(const TVector3f& Q) {
  const TVector3f q = Planar ? OntoPlane(Q, PlaneNormal) : Q;
  double d[3] = {0, 0, 0}, sum = 0;
  float nearest = 1000000.0f;
  for (TniMorphLinePair* pair = FirstPair; pair; pair = pair->Next) {
    TVector3f foot;
    ProjectPointOnSegment(pair->SourceStart, pair->SourceEnd, q, foot);
    const float dist = VectorDistance3f(q, foot);
    const double len = VectorDistance3f(pair->SourceStart, pair->SourceEnd);
    const TVector3f shift = VectorSub3f(PointTransform4x4f(q, pair->Transform), q);
    // P is the exponent member here, not the point. At its default 0 the length term is 1 and
    // segments compete by distance alone; with P 1 and B 2 a segment twice as long weighs four
    // times as much at the same distance.
    const double w = std::pow(std::pow(len, double(P)) / (double(A) + dist), double(B));
    d[0] += w * shift.X;
    d[1] += w * shift.Y;
    d[2] += w * shift.Z;
    sum += w;
    if (dist < nearest) nearest = dist;
  }
  if (sum > 1e-8)
    for (double& c : d) c /= sum;
  if (FalloffRadius > 1e-8f) {
    const double f = nearest >= FalloffRadius ? 0.0 : CosineFade(nearest / FalloffRadius);
    for (double& c : d) c *= f;
  }
  return {float(Q.X + d[0]), float(Q.Y + d[1]), float(Q.Z + d[2])};
}

void TniMorph_LinePairs::MorphPolyLine(T2DPrimitivePolyLine& Line) {
  for (int32_t i = 0; i < Line.PointCount(); ++i) {
    TVector3f p = Line.GetPoint(i);
    Apply(p);
    Line.SetPoint2D(i, {p.X, p.Y});
  }
}

// ---------------------------------------------------------------------------
// Spline to spline

TniMorph_SplineToSpline::~TniMorph_SplineToSpline() = default;

TVector3f TniMorph_SplineToSpline::Morph(const TVector3f& P) {
  // The set holds copies of A, B, P, the falloff, the plane settings and the control positions.
  // After changing one of those directly, call FreeLinePairs, or the old mapping stays in use.
  if (!LinePairs) BuildLinePairs();
  return LinePairs->Morph(P);
}

void TniMorph_SplineToSpline::SetSourceSpline(TSysSpline* S) {
  FreeLinePairs();
  SourceSpline = S;
}

void TniMorph_SplineToSpline::SetTargetSpline(TSysSpline* S) {
  FreeLinePairs();
  TargetSpline = S;
}

void TniMorph_SplineToSpline::SetStep(float S) {
  FreeLinePairs();
  Step = S;
}

void TniMorph_SplineToSpline::AddVertexPair(TSysVertex* SourceVertex, TSysVertex* TargetVertex) {
  FreeLinePairs();
  auto pair = std::make_unique<TniMorph_VertexPair>();
  pair->SourceVertex = SourceVertex;
  pair->TargetVertex = TargetVertex;
  VertexPairs.push_back(std::move(pair));
}

void TniMorph_SplineToSpline::ClearVertexPairs() {
  FreeLinePairs();
  VertexPairs.clear();
}

void TniMorph_SplineToSpline::BuildLinePairs() {
  if (!SourceSpline || !TargetSpline || SourceSpline->PointCount == 0 || TargetSpline->PointCount == 0)
    throw Exception("Cannot morph into empty spline");
  if (SourceSpline->GetClosed() != TargetSpline->GetClosed())
    throw Exception("Cannot morph open spline into closed spline");
  LinePairs = std::make_unique<TniMorph_LinePairs>();
  // The settings go in before any stretch: AddPair projects by Planar, which starts out true in
  // the new set.
  LinePairs->A = A;
  LinePairs->B = B;
  LinePairs->P = P;
  LinePairs->FalloffRadius = FalloffRadius;
  LinePairs->Planar = Planar;
  LinePairs->PlaneNormal = PlaneNormal;
  TSysSpline& s = *SourceSpline;
  TSysSpline& t = *TargetSpline;
  const bool closed = s.GetClosed();
  if (VertexPairs.empty()) {
    if (!closed)
      AddStretch(s.FirstPoint, s.LastPoint, t.FirstPoint, t.LastPoint, false);
    else if (s.PointCount >= 2 && t.PointCount >= 2)
      AddStretch(s.FirstPoint, s.FirstPoint, t.FirstPoint, t.FirstPoint, true);
    return;
  }
  // With n vertex pairs an open spline has up to n + 1 stretches and a closed one up to n, the
  // last running from the final pair round to the first. They are joined in the order they were
  // added.
  if (!closed)
    AddStretch(s.FirstPoint, VertexPairs[0]->SourceVertex, t.FirstPoint, VertexPairs[0]->TargetVertex, false);
  for (size_t i = 1; i < VertexPairs.size(); ++i)
    AddStretch(VertexPairs[i - 1]->SourceVertex, VertexPairs[i]->SourceVertex, VertexPairs[i - 1]->TargetVertex,
               VertexPairs[i]->TargetVertex, false);
  const TniMorph_VertexPair& last = *VertexPairs.back();
  if (!closed)
    AddStretch(last.SourceVertex, s.LastPoint, last.TargetVertex, t.LastPoint, false);
  else
    AddStretch(last.SourceVertex, VertexPairs[0]->SourceVertex, last.TargetVertex, VertexPairs[0]->TargetVertex, true);
}

void TniMorph_SplineToSpline::AddStretch(TSysVertex* S0, TSysVertex* S1, TSysVertex* T0, TSysVertex* T1,
                                         bool OnceAround) {
  if (S0 == S1 && T0 == T1 && !OnceAround) return;
  // A pair naming no control point has no stretch to map.
  if (!S0 || !S1 || !T0 || !T1) return;
  TSysSpline& s = *SourceSpline;
  TSysSpline& t = *TargetSpline;
  // Round the end of a closed spline the way forward wraps; a stretch that
  // goes once around from a point back to itself spans the whole spline. A
  // stretch that already runs forward is not lengthened by a round, or the
  // closing stretch between vertex pairs would map onto a spline and a half.
  float ls = SplineLengthToVertex(s, S1) - SplineLengthToVertex(s, S0);
  // On a closed spline of length 10, going from 8 to 3 gives -5 and wraps to 5; from a point back
  // to itself, 0 becomes 10 only with OnceAround.
  if (ls < 0 || (OnceAround && ls <= 0)) ls += SplineLength(s);
  float lt = SplineLengthToVertex(t, T1) - SplineLengthToVertex(t, T0);
  if (lt < 0 || (OnceAround && lt <= 0)) lt += SplineLength(t);
  // The target step is scaled so that both walks use up their stretch together: 10 along the
  // source against 20 along the target at Step 1 gives target steps of 2.
  const float dt = ls > 0 ? lt / ls * Step : 0.0f;
  TVector3f ps = S0->Position(), pt = T0->Position();
  TSysVertex *vs = S0, *vt = T0, *next = nullptr;
  // A step that does not shorten what is left would never end the walk.
  if (Step > 0) {
    while (ls > 1e-4f) {
      ls -= Step;
      lt -= dt;
      // The step that would reach the end is not taken here. With 2.5 left and Step 1 the loop
      // makes two pairs, and the remaining half goes straight to the stretch's end points below.
      if (ls > 1e-4f) {
        const TVector3f prevS = ps, prevT = pt;
        AdvanceAlongSpline(s, ps, vs, Step, next);
        AdvanceAlongSpline(t, pt, vt, dt, next);
        LinePairs->AddPair(prevS, ps, prevT, pt);
      }
    }
  }
  if (VectorDistance3f(ps, S1->Position()) > 1e-4f && VectorDistance3f(pt, T1->Position()) > 1e-4f)
    LinePairs->AddPair(ps, S1->Position(), pt, T1->Position());
}
