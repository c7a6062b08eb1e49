// Tensor-product B-spline evaluation, projection, patches, drawing and the
// orientation pass.

#include "formats/niSysObjectBSplineSurfaceUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Knots from a damaged file can make the parameter range run backwards:
// there is then no interval to clamp to.
bool RangeRunsBackwards(const std::vector<float>& Knots, int32_t Degree, int32_t Count) {
  // Reads Knots[Degree] and Knots[Count], so the counts must have been checked against the vector
  // first. Equal ends are not backwards: the range is then one value, which std::clamp accepts,
  // while a low bound above the high one is undefined behaviour there.
  return Knots[Degree] > Knots[Count];
}

}  // namespace

// Sums the control points along U first, for each of the DegreeV + 1 rows that matter, and then
// combines those row sums along V. Only the (DegreeU + 1) x (DegreeV + 1) points around the spans
// take part.
void BSplineSurfaceDerivatives(const std::vector<float>& KnotsU, int32_t DegreeU, int32_t CountU,
                               const std::vector<float>& KnotsV, int32_t DegreeV, int32_t CountV,
                               const std::vector<TVector3f>& Points, int32_t Order, float U, float V,
                               TNurbsDerivPointArray& SKL) {
  const int32_t d = std::max(Order, 0);
  // Filled with zeros before the checks, so entries that the loops below skip are already right,
  // and after a raise SKL holds zeros, not the results of an earlier call.
  SKL.assign(d + 1, std::vector<TVector3f>(d + 1, TVector3f{0, 0, 0}));
  // Must come before the range tests and the clamps, which index the knots by degree and count.
  if (!BSplineCountsFit(KnotsU, DegreeU, CountU) || !BSplineCountsFit(KnotsV, DegreeV, CountV) ||
      Points.size() != static_cast<size_t>(CountU) * static_cast<size_t>(CountV))
    throw EBSplineError("B-spline surface: knot and control point counts do not match the degrees");
  // A NaN would pass through std::clamp unchanged and reach the span search.
  if (std::isnan(U) || std::isnan(V)) throw EBSplineError("B-spline surface: parameter is not a number");
  if (RangeRunsBackwards(KnotsU, DegreeU, CountU) || RangeRunsBackwards(KnotsV, DegreeV, CountV))
    throw EBSplineError("B-spline surface error: Descending knot values");
  // Outside the knots the span's polynomial would be extrapolated.
  U = std::clamp(U, KnotsU[DegreeU], KnotsU[CountU]);
  V = std::clamp(V, KnotsV[DegreeV], KnotsV[CountV]);
  // A polynomial of degree p has zero derivatives above order p, so the basis tables stop at the
  // degree and the higher entries keep their zeros.
  const int32_t du = std::min(d, DegreeU), dv = std::min(d, DegreeV);
  const int32_t spanU = BSplineFindSpan(KnotsU, DegreeU, CountU, U);
  const int32_t spanV = BSplineFindSpan(KnotsV, DegreeV, CountV, V);
  TNurbsDerivSingleArray nu, nv;
  BSplineBasisDerivatives(KnotsU, DegreeU, spanU, du, U, nu);
  BSplineBasisDerivatives(KnotsV, DegreeV, spanV, dv, V, nv);
  // One x, y, z sum per control row. Sums are kept in double and rounded to float only when stored
  // in SKL.
  std::vector<double> temp(3 * (DegreeV + 1));
  for (int32_t k = 0; k <= du; ++k) {
    for (int32_t s = 0; s <= DegreeV; ++s) {
      double x = 0, y = 0, z = 0;
      // Points run along U first, so a step in V is CountU entries. With CountU = 6, DegreeV = 3
      // and spanV = 3, the rows used start at 0, 6, 12 and 18.
      const size_t row = static_cast<size_t>(spanV - DegreeV + s) * CountU;
      for (int32_t r = 0; r <= DegreeU; ++r) {
        const TVector3f& p = Points[row + spanU - DegreeU + r];
        x += double(nu[k][r]) * p.X;
        y += double(nu[k][r]) * p.Y;
        z += double(nu[k][r]) * p.Z;
      }
      temp[3 * s] = x, temp[3 * s + 1] = y, temp[3 * s + 2] = z;
    }
    // Keeps k + l within Order. For Order 2 and degrees of at least 2, k = 0 gives l = 0 to 2, k =
    // 1 gives l = 0 to 1, and k = 2 gives l = 0 only.
    const int32_t dd = std::min(d - k, dv);
    for (int32_t l = 0; l <= dd; ++l) {
      double x = 0, y = 0, z = 0;
      for (int32_t s = 0; s <= DegreeV; ++s) {
        x += double(nv[l][s]) * temp[3 * s];
        y += double(nv[l][s]) * temp[3 * s + 1];
        z += double(nv[l][s]) * temp[3 * s + 2];
      }
      SKL[k][l] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
  }
}

namespace {

// Brings a stepped parameter back into Lo .. Hi: clamped in an open direction, wrapped in a closed
// one. A value already inside, either end included, is returned untouched, so Hi is not turned
// into Lo.
float KeepInRange(float X, float Lo, float Hi, bool Closed) {
  // An inverted range holds nothing: it is ignored, as evaluation does.
  if (!(Lo <= Hi) || (X >= Lo && X <= Hi)) return X;
  if (!Closed || !(Hi > Lo)) return std::clamp(X, Lo, Hi);
  // One or more whole turns at once, so a long step also lands inside.
  const float w = Hi - Lo;
  // For 0 .. 1, 2.25 becomes 2.25 - 2 = 0.25, and -0.25 becomes -0.25 + 1 = 0.75, since floor
  // rounds down. The outer clamp catches a result that rounding puts just past an end.
  return std::clamp(Lo + (X - Lo) - w * std::floor((X - Lo) / w), Lo, Hi);
}

}  // namespace

// Each round evaluates the surface, tests for convergence and then moves U and V by the solution
// of a 2 x 2 least-squares system. A step that increases the distance is halved instead. U and V
// serve as both the start values and the result.
bool ProjectPointOnSurface(const TSurfaceDerivatives& Derivatives, bool ClosedU, bool ClosedV, const TVector3f& P,
                           float& U, float Eps1, float Eps2, float& V, TVector3f& Q, int32_t MaxIterations,
                           float* Distance, const TSurfaceDomain& Domain) {
  TMatrix a(2, 2), b(2, 1), x(2, 1);
  // Infinite, so the first evaluation can't count as an overshoot.
  double prevDist = std::numeric_limits<double>::infinity();
  float uPrev = U, vPrev = V;
  int32_t i = 0;
  bool converged = false;
  TNurbsDerivPointArray skl;
  TVector3f s{}, su{}, sv{}, r{};
  double dist = 0.0;
  for (;;) {
    skl.assign(2, std::vector<TVector3f>(2, TVector3f{0, 0, 0}));
    Derivatives(U, V, skl);
    s = skl[0][0], su = skl[1][0], sv = skl[0][1];
    r = VectorSub3f(s, P);
    dist = VectorLength3f(r);
    if (dist > prevDist) {
      // The step overshot: back to half way, and no second halving next.
      U = (U + uPrev) / 2;
      V = (V + vPrev) / 2;
      // With no distance to compare against, the next round accepts the halved point even if it is
      // still farther away. That round therefore reaches the iteration limit below, which this
      // branch skips.
      prevDist = std::numeric_limits<double>::infinity();
      ++i;
      continue;
    }
    prevDist = dist;
    if (dist < Eps1) {
      converged = true;
    } else {
      const double lu = VectorLength3f(su), lv = VectorLength3f(sv);
      // Cosine of the angle between the offset and the tangent; 0 means perpendicular. A tangent
      // of zero length has no direction and gets 1.0, so it can't pass as perpendicular.
      const double cu = lu > 0 ? std::fabs(VectorDot3f(su, r)) / (lu * dist) : 1.0;
      const double cv = lv > 0 ? std::fabs(VectorDot3f(sv, r)) / (lv * dist) : 1.0;
      if (cu < Eps2 && cv < Eps2) converged = true;
      // Before the first step U equals uPrev, so the move would be zero and would wrongly count as
      // converged.
      if (!converged && i > 1) {
        const TVector3f move = VectorAdd3f(VectorScale3f(su, U - uPrev), VectorScale3f(sv, V - vPrev));
        converged = VectorLength3f(move) < Eps1;
      }
    }
    if (converged || i >= MaxIterations) break;
    // Normal equations of the linearised problem: the matrix holds the dot products of the
    // tangents, the right side those of the negated offset with each tangent. Parallel or
    // vanishing tangents make the matrix singular.
    a.SetValue(0, 0, VectorDot3f(su, su));
    a.SetValue(0, 1, VectorDot3f(su, sv));
    a.SetValue(1, 0, VectorDot3f(su, sv));
    a.SetValue(1, 1, VectorDot3f(sv, sv));
    b.SetValue(0, 0, -VectorDot3f(r, su));
    b.SetValue(1, 0, -VectorDot3f(r, sv));
    // A singular system gives no step: stepping with the old values would
    // only repeat the last move.
    if (LapackSolve(a, b, x) != 0) break;
    const double du = x.GetValue(0, 0), dv = x.GetValue(1, 0);
    // A nearly singular system can still yield infinite or NaN steps; stopping here keeps U and V
    // at the last evaluated point.
    if (!std::isfinite(du) || !std::isfinite(dv)) break;
    uPrev = U;
    vPrev = V;
    U = KeepInRange(static_cast<float>(U + du), Domain.U0, Domain.U1, ClosedU);
    V = KeepInRange(static_cast<float>(V + dv), Domain.V0, Domain.V1, ClosedV);
    ++i;
  }
  // r runs from P to the surface, so a positive product with the normal puts P behind the surface.
  // For a flat surface at z = 0 with normal +Z and P at z = -2, r is (0, 0, 2) and the distance is
  // -2.
  if (Distance) {
    const float d = static_cast<float>(dist);
    *Distance = VectorDot3f(r, VectorCross3f(su, sv)) > 0 ? -d : d;
  }
  // The loop is left only between an evaluation and the next change of U and V, so Q is the
  // surface point at the returned parameters.
  Q = s;
  return converged;
}

// ---------------------------------------------------------------------------
// Spans and patches

std::vector<int32_t> BSplineDistinctSpans(const std::vector<float>& Knots, int32_t Degree, int32_t Count) {
  std::vector<int32_t> spans;
  if (Knots.empty()) return spans;
  // Tested over the whole vector and before the counts, so descending knots are reported even when
  // the counts don't fit either; misfitting counts alone give an empty list.
  for (size_t i = 1; i < Knots.size(); ++i)
    if (Knots[i] < Knots[i - 1]) throw EBSplineError("B-spline surface error: Descending knot values");
  if (!BSplineCountsFit(Knots, Degree, Count)) return spans;
  // Only the spans of the parameter range: outside it the surface is the
  // clamped boundary, and patches there would be flat.
  for (int32_t i = Degree; i < Count; ++i)
    if (Knots[i] < Knots[i + 1]) spans.push_back(i);
  return spans;
}

// Eval captures the surface pointer by value and not the patch. The surface is not owned and must
// outlive the patch and its halves. With a null surface Eval is not set here.
TSysBSplineSurfacePatch::TSysBSplineSurfacePatch(TSysObjectBSplineSurface* ASurface) : Surface(ASurface) {
  if (Surface) Eval = [s = Surface](TVector3f& P, float U, float V) { s->Evaluate(P, U, V); };
}

// Delegates first so that Eval is bound, then sets the corners and the parameter rectangle.
TSysBSplineSurfacePatch::TSysBSplineSurfacePatch(TSysObjectBSplineSurface* ASurface, TSysVertex* C0, TSysVertex* C1,
                                                 TSysVertex* C2, TSysVertex* C3, float AU0, float AU1, float AV0,
                                                 float AV1)
    : TSysBSplineSurfacePatch(ASurface) {
  SetCorners(C0, C1, C2, C3);
  U0 = AU0, U1 = AU1, V0 = AV0, V1 = AV1;
}

// The new patch is bound to the same surface but has no corners or parameter range yet; the caller
// has to set them.
std::unique_ptr<TniBinaryDividedBox_FuncST> TSysBSplineSurfacePatch::NewHalf() const {
  return std::make_unique<TSysBSplineSurfacePatch>(Surface);
}

// ---------------------------------------------------------------------------
// The surface

WB_REGISTER_CLASS(TSysObjectBSplineSurface);

// The display mode is chosen at each drawing.
TSysObjectBSplineSurface::TSysObjectBSplineSurface() = default;

TSysObjectBSplineSurface::~TSysObjectBSplineSurface() = default;

// The caller owns the returned object.
TSysObject* TSysObjectBSplineSurface::Clone() const {
  auto* o = new TSysObjectBSplineSurface();
  o->Assign(*this);
  return o;
}

// A source of another class leaves the B-spline data and the tessellation alone and goes straight
// to the base class. Assigning to itself returns early, so the tessellation is kept.
TSysObject* TSysObjectBSplineSurface::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  if (auto* s = dynamic_cast<const TSysObjectBSplineSurface*>(&Source)) {
    KnotsU = s->KnotsU;
    KnotsV = s->KnotsV;
    ControlPoints = s->ControlPoints;
    DegreeU = s->DegreeU;
    DegreeV = s->DegreeV;
    CountU = s->CountU;
    CountV = s->CountV;
    ClosedU = s->ClosedU;
    ClosedV = s->ClosedV;
    FirstU = s->FirstU;
    LastU = s->LastU;
    FirstV = s->FirstV;
    LastV = s->LastV;
    FreeTessellation();
  }
  return TSysObject::Assign(Source);
}

void TSysObjectBSplineSurface::Transform(const TMatrix4x4f& M) {
  // Moving the control points is enough for an affine matrix: the basis functions sum to 1, so the
  // surface moves exactly with its points. Knots and domain stay valid.
  for (TVector3f& p : ControlPoints) p = PointTransform4x4f(p, M);
  FreeTessellation();
}

// The base class scales the tessellation and this adds the control points, so both stay in step
// and nothing is freed, unlike in Transform.
void TSysObjectBSplineSurface::Scale(float Factor) {
  TSysObjectParametricSurface::Scale(Factor);
  for (TVector3f& p : ControlPoints) p = VectorScale3f(p, Factor);
}

void TSysObjectBSplineSurface::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                         float& MaxZ) const {
  // Over its parameter range a B-spline surface stays within the convex hull of its control
  // points, so this box encloses it but may be larger than the surface.
  ControlPointBounds(ControlPoints, MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

void TSysObjectBSplineSurface::FlipNormals() {
  if (KnotsU.empty()) return;
  const size_t last = KnotsU.size() - 1;
  std::vector<float> knots(KnotsU.size());
  // Mirrors the knot spacing while keeping the first and last knot: 0 0 0 1 3 3 3 becomes 0 0 0 2
  // 3 3 3. A rising vector stays rising.
  for (size_t i = 0; i <= last; ++i) knots[i] = KnotsU[0] + (KnotsU[last] - KnotsU[last - i]);
  KnotsU = std::move(knots);
  // Each U row is reversed to match the mirrored knots. Both changes together keep the shape and
  // only reverse the direction of U; either one alone would give a different surface.
  if (CountU > 0 && CountV > 0 && ControlPoints.size() == size_t(CountU) * size_t(CountV))
    for (int32_t j = 0; j < CountV; ++j) {
      auto row = ControlPoints.begin() + ptrdiff_t(j) * CountU;
      std::reverse(row, row + CountU);
    }
  FreeTessellation();
}

void TSysObjectBSplineSurface::BuildPatches() {
  if (KnotsU.size() < 2 || KnotsV.size() < 2) {
    // An empty grid in place of an error, for a surface that has no knots yet.
    BuildPatchGrid({}, {});
    return;
  }
  const std::vector<int32_t> spansU = BSplineDistinctSpans(KnotsU, DegreeU, CountU);
  const std::vector<int32_t> spansV = BSplineDistinctSpans(KnotsV, DegreeV, CountV);
  // Comes after the span search, so descending knots get their own message, and before
  // KnotsU[CountU] and KnotsV[CountV] are read below.
  if (!HasValidData()) throw EBSplineError("B-spline surface: knot and control point counts do not match the degrees");
  std::vector<float> us, vs;
  for (int32_t i : spansU) us.push_back(KnotsU[i]);
  // The spans give only their start values, so the end of the range is added. Spans 3 and 5 of
  // knots 0 0 0 0 0.5 0.5 1 1 1 1 give 0, 0.5, 1: two patches along U.
  us.push_back(KnotsU[CountU]);
  for (int32_t i : spansV) vs.push_back(KnotsV[i]);
  vs.push_back(KnotsV[CountV]);
  BuildPatchGrid(us, vs, ClosedU, ClosedV, [this] { return std::make_unique<TSysBSplineSurfacePatch>(this); });
}

// On entry a vertex holds parameters in x and y; its z is ignored when the surface is evaluated.
// Normals are gathered per vertex first, because the facets need them after the positions have
// been replaced.
void TSysObjectBSplineSurface::MapParameterModel(TSysModel& Model) const {
  std::unordered_map<const TSysVertex*, TVector3f> normals;
  normals.reserve(Model.Vertices.Count);
  for (TSysVertex* v : Model.Vertices) {
    TVector3f p = v->Position(), n{1, 0, 0};
    if (HasValidData() && !std::isnan(p.X) && !std::isnan(p.Y)) EvaluateWithNormal(p, n, p.X, p.Y);
    v->SetPosition(p);
    normals[v] = n;
  }
  // Must run after the vertices have moved and before the corner normals are written, so that the
  // exact surface normals are what remains on the corners.
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  for (TSysFacet* f : Model.Facets)
    for (int32_t k = 0; k < 3; ++k)
      if (f->Vertex[k]) f->CornerNormals[k] = normals[f->Vertex[k]];
}

// Covers the sizes only, not the order of the knots; Evaluate and BoundaryWalk test that
// themselves. The counts are widened to size_t before they are multiplied.
bool TSysObjectBSplineSurface::HasValidData() const {
  return BSplineCountsFit(KnotsU, DegreeU, CountU) && BSplineCountsFit(KnotsV, DegreeV, CountV) &&
         ControlPoints.size() == size_t(CountU) * size_t(CountV);
}

void TSysObjectBSplineSurface::Derivatives(int32_t Order, TNurbsDerivPointArray& SKL, float U, float V) const {
  BSplineSurfaceDerivatives(KnotsU, DegreeU, CountU, KnotsV, DegreeV, CountV, ControlPoints, Order, U, V, SKL);
}

namespace {

// Degrees below this evaluate points with basis arrays on the stack.
constexpr int32_t kSmallDegree = 32;

// The Degree + 1 basis functions non-zero on Span at T.
void SmallBasis(const std::vector<float>& Knots, int32_t Degree, int32_t Span, double T, double* N) {
  // Entry 0 of both arrays is never set or read, since the indices below start at 1. The largest
  // index used is Degree, so Degree must be below kSmallDegree.
  double left[kSmallDegree], right[kSmallDegree];
  N[0] = 1.0;
  // Raises the degree by one per round, updating N in place. For degree 1, knots 0 0 1 1, Span 1
  // and T = 0.25, left[1] is 0.25 and right[1] is 0.75, which gives N = 0.75, 0.25, with sum 1.
  for (int32_t j = 1; j <= Degree; ++j) {
    left[j] = T - Knots[Span + 1 - j];
    right[j] = Knots[Span + j] - T;
    double saved = 0.0;
    for (int32_t r = 0; r < j; ++r) {
      const double den = right[r + 1] + left[j - r];
      // The denominator is a knot difference and is zero when those knots coincide; the term then
      // counts as zero, the usual convention for repeated knots.
      const double temp = den != 0.0 ? N[r] / den : 0.0;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}

}  // namespace

void TSysObjectBSplineSurface::Evaluate(TVector3f& P, float U, float V) const {
  // HasValidData has to come before the range tests, which index the knots by degree and count.
  if (std::isnan(U) || std::isnan(V) || !HasValidData() || RangeRunsBackwards(KnotsU, DegreeU, CountU) ||
      RangeRunsBackwards(KnotsV, DegreeV, CountV))
    return;
  // The domain may be narrower than the knot range, so it is applied first. An inverted domain is
  // ignored.
  if (FirstU <= LastU) U = std::clamp(U, FirstU, LastU);
  if (FirstV <= LastV) V = std::clamp(V, FirstV, LastV);
  // The stack arrays hold 32 values and a degree p needs p + 1, so degree 31 is the last that
  // fits. Higher degrees take the general route.
  if (DegreeU >= kSmallDegree || DegreeV >= kSmallDegree) {
    TNurbsDerivPointArray skl;
    Derivatives(0, skl, U, V);
    P = skl[0][0];
    return;
  }
  // The tessellation evaluates here many times per patch: the basis in
  // arrays on the stack, without the derivative tables.
  U = std::clamp(U, KnotsU[DegreeU], KnotsU[CountU]);
  V = std::clamp(V, KnotsV[DegreeV], KnotsV[CountV]);
  // The span must be that of the clamped parameter, because SmallBasis takes its knot differences
  // around it.
  const int32_t spanU = FindSpanU(U), spanV = FindSpanV(V);
  double nu[kSmallDegree], nv[kSmallDegree];
  SmallBasis(KnotsU, DegreeU, spanU, U, nu);
  SmallBasis(KnotsV, DegreeV, spanV, V, nv);
  double x = 0, y = 0, z = 0;
  for (int32_t l = 0; l <= DegreeV; ++l) {
    // Points at the first of the DegreeU + 1 points that count in this row. With DegreeU = 3 and
    // spanU = 5, row[0] to row[3] are columns 2 to 5.
    const TVector3f* row = &ControlPoints[size_t(spanV - DegreeV + l) * size_t(CountU) + size_t(spanU - DegreeU)];
    double tx = 0, ty = 0, tz = 0;
    for (int32_t k = 0; k <= DegreeU; ++k) {
      tx += nu[k] * row[k].X;
      ty += nu[k] * row[k].Y;
      tz += nu[k] * row[k].Z;
    }
    x += nv[l] * tx, y += nv[l] * ty, z += nv[l] * tz;
  }
  P = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Unlike Evaluate, this raises EBSplineError for NaN or unfit data, through Derivatives, and
// clamps to the knot range without looking at FirstU .. LastV.
void TSysObjectBSplineSurface::EvaluateWithNormal(TVector3f& P, TVector3f& N, float U, float V) const {
  TNurbsDerivPointArray skl;
  Derivatives(1, skl, U, V);
  P = skl[0][0];
  N = VectorNormalize3f(VectorCross3f(skl[1][0], skl[0][1]));
}

int32_t TSysObjectBSplineSurface::FindSpanU(float U) const { return BSplineFindSpan(KnotsU, DegreeU, CountU, U); }

int32_t TSysObjectBSplineSurface::FindSpanV(float V) const { return BSplineFindSpan(KnotsV, DegreeV, CountV, V); }

// Row 0 of the derivative table is the functions themselves. N[r] belongs to the control index
// Span - DegreeU + r, so Span should come from FindSpanU for the same U.
void TSysObjectBSplineSurface::BasisFunctionsU(int32_t Span, float U, std::vector<float>& N) const {
  TNurbsDerivSingleArray ders;
  BSplineBasisDerivatives(KnotsU, DegreeU, Span, 0, U, ders);
  N = ders[0];
}

void TSysObjectBSplineSurface::BasisFunctionsV(int32_t Span, float V, std::vector<float>& N) const {
  TNurbsDerivSingleArray ders;
  BSplineBasisDerivatives(KnotsV, DegreeV, Span, 0, V, ders);
  N = ders[0];
}

// Ders[k][r] is the derivative of order k of the function that belongs to control index Span -
// DegreeU + r.
void TSysObjectBSplineSurface::BasisDerivativesU(int32_t Span, int32_t Order, TNurbsDerivSingleArray& Ders,
                                                 float U) const {
  BSplineBasisDerivatives(KnotsU, DegreeU, Span, Order, U, Ders);
}

void TSysObjectBSplineSurface::BasisDerivativesV(int32_t Span, int32_t Order, TNurbsDerivSingleArray& Ders,
                                                 float V) const {
  BSplineBasisDerivatives(KnotsV, DegreeV, Span, Order, V, Ders);
}

void TSysObjectBSplineSurface::SetControlPoint(int32_t I, int32_t J, const TVector3f& P) {
  // The size test matters as well as the index: the counts are public and may have been changed
  // without a call to ResizeArrays.
  if (I < 0 || J < 0 || I >= CountU || J >= CountV || ControlPoints.size() != size_t(CountU) * size_t(CountV))
    throw EBSplineError("B-spline surface: control point index outside the grid");
  // U index first: with CountU = 6, I = 2 and J = 1 is entry 8. The tessellation is not freed
  // here.
  ControlPoints[size_t(I) + size_t(J) * size_t(CountU)] = P;
}

// The reference points into ControlPoints and is invalid once that vector is resized or replaced.
const TVector3f& TSysObjectBSplineSurface::GetControlPoint(int32_t I, int32_t J) const {
  if (I < 0 || J < 0 || I >= CountU || J >= CountV || ControlPoints.size() != size_t(CountU) * size_t(CountV))
    throw EBSplineError("B-spline surface: control point index outside the grid");
  return ControlPoints[size_t(I) + size_t(J) * size_t(CountU)];
}

void TSysObjectBSplineSurface::ResizeArrays() {
  // All checks come before the first resize. Bounding the degrees first also keeps the later sums
  // small.
  for (int32_t degree : {DegreeU, DegreeV})
    if (degree < 0 || degree >= kMaxBSplineOrder)
      throw EBSplineError("B-spline surface: degree " + std::to_string(degree) + " is not supported");
  // With degrees of at least 0 this also makes both counts positive, so the product below can't be
  // negative.
  if (CountU <= DegreeU || CountV <= DegreeV)
    throw EBSplineError("B-spline surface: too few control points for the degree");
  // Multiplied in 64 bits: 70000 x 70000 is 4.9 billion, which would overflow int32_t and could
  // slip under the limit.
  if (int64_t(CountU) * CountV > kMaxBSplineSurfacePoints)
    throw EBSplineError("B-spline surface: too many control points");
  // A count of 6 with degree 3 needs 10 knots. Resizing keeps old values in their flat order, so
  // after a change of CountU the old points belong to other grid positions.
  KnotsU.resize(size_t(CountU) + DegreeU + 1);
  KnotsV.resize(size_t(CountV) + DegreeV + 1);
  ControlPoints.resize(size_t(CountU) * size_t(CountV));
}

bool TSysObjectBSplineSurface::ProjectPoint(const TVector3f& P, float& U, float Eps1, float Eps2, float& V,
                                            TVector3f& Q, int32_t MaxIterations, float* Distance) const {
  // Order 1 gives the 2 x 2 table the projection reads. Unfit data or a NaN start value therefore
  // raises EBSplineError from here and does not return false.
  const TSurfaceDerivatives d = [this](float AU, float AV, TNurbsDerivPointArray& SKL) { Derivatives(1, SKL, AU, AV); };
  const TSurfaceDomain domain{FirstU, LastU, FirstV, LastV};
  return ProjectPointOnSurface(d, ClosedU, ClosedV, P, U, Eps1, Eps2, V, Q, MaxIterations, Distance, domain);
}

void TSysObjectBSplineSurface::AddToNurbsRenderer(GLUnurbs* Target) {
  if (AddToNurbsRendererHook) AddToNurbsRendererHook(*this, Target);
}

void TSysObjectBSplineSurface::DrawNurbs(TSysModel* Owner, bool Outline, uint8_t Flags) {
  if (DrawNurbsHook) DrawNurbsHook(*this, Owner, Outline, Flags);
}

void TSysObjectBSplineSurface::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                    TCoreRenderer* Renderer) {
  // Read afresh at each call, so a change of the owner's flags takes effect at the next drawing.
  // The GLU route is passed neither the pass nor the renderer.
  const uint8_t flags = SurfaceDisplayFlags(Owner);
  if (flags & kObjectDisplayGLUNurbs)
    DrawNurbs(Owner, Outline, flags);
  else
    DrawTessellation(ViewPosition, Pass, Owner, Outline, Renderer, /*KnotLinesInFront=*/true);
}

// ---------------------------------------------------------------------------
// Orientation of adjacent surfaces

namespace {

// The boundary of the domain as a closed walk through the distinct knot
// values: along V = first with rising U, U = last with rising V, V = last
// with falling U, U = first with falling V.
std::vector<TVector3f> BoundaryWalk(const TSysObjectBSplineSurface& S) {
  std::vector<TVector3f> walk;
  // Bad knots are reported when the surface is tessellated, not here.
  if (!S.HasValidData() || !std::is_sorted(S.KnotsU.begin(), S.KnotsU.end()) ||
      !std::is_sorted(S.KnotsV.begin(), S.KnotsV.end()))
    return walk;
  std::vector<float> us, vs;
  for (int32_t i : BSplineDistinctSpans(S.KnotsU, S.DegreeU, S.CountU)) us.push_back(S.KnotsU[i]);
  // All knots of the range are equal: there is no area and no boundary, and an empty walk matches
  // no other surface.
  if (us.empty()) return walk;
  us.push_back(S.KnotsU[S.CountU]);
  for (int32_t i : BSplineDistinctSpans(S.KnotsV, S.DegreeV, S.CountV)) vs.push_back(S.KnotsV[i]);
  if (vs.empty()) return walk;
  vs.push_back(S.KnotsV[S.CountV]);
  // Uses Derivatives and not Evaluate, so the corners of the knot range are reached even when
  // FirstU .. LastV is narrower.
  auto at = [&S](float U, float V) {
    TNurbsDerivPointArray skl;
    S.Derivatives(0, skl, U, V);
    return skl[0][0];
  };
  // Each side leaves out the corner the side before it ended on. With us = 0, 1 and vs = 0, 1 the
  // walk is (0,0), (1,0), (1,1), (0,1), (0,0): five points, four segments.
  for (size_t i = 0; i < us.size(); ++i) walk.push_back(at(us[i], vs.front()));
  for (size_t j = 1; j < vs.size(); ++j) walk.push_back(at(us.back(), vs[j]));
  // The test comes before the decrement, so the body runs from size - 2 down to 0 without the
  // unsigned index going below zero in use.
  for (size_t i = us.size() - 1; i-- > 0;) walk.push_back(at(us[i], vs.back()));
  for (size_t j = vs.size() - 1; j-- > 0;) walk.push_back(at(us.front(), vs[j]));
  return walk;  // ends at its first corner
}

bool Coincide(const TVector3f& A, const TVector3f& B) {
  const TVector3f d = VectorSub3f(A, B);
  // Compares squared lengths, so 1e-10 stands for a distance of 0.00001. The tolerance is absolute
  // and does not grow with the model.
  return double(d.X) * d.X + double(d.Y) * d.Y + double(d.Z) * d.Z < 1e-10;
}

// Only the end points of segments are compared, not the curve between them, so two surfaces match
// only where both have knot values at the same two places. The first match decides Same; without a
// match Same is not written.
bool WalksShareSegment(const std::vector<TVector3f>& A, const std::vector<TVector3f>& B, bool& Same) {
  for (size_t a = 0; a + 1 < A.size(); ++a) {
    const TVector3f &p = A[a], &q = A[a + 1];
    for (size_t b = 0; b + 1 < B.size(); ++b) {
      const TVector3f &r = B[b], &s = B[b + 1];
      if (Coincide(p, r) && Coincide(q, s)) {
        Same = true;
        return true;
      }
      if (Coincide(p, s) && Coincide(q, r)) {
        Same = false;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool BSplineSurfacesShareBoundary(const TSysObjectBSplineSurface& A, const TSysObjectBSplineSurface& B, bool& Same) {
  // WalksShareSegment leaves Same alone when nothing matches, so it gets its value here.
  Same = false;
  return WalksShareSegment(BoundaryWalk(A), BoundaryWalk(B), Same);
}

// The first surface of each connected group keeps its direction and the others are adapted to it.
// Each surface is reached once, so it is flipped at most once.
void OrientBSplineSurfacePatches(TSysModel& Model) {
  if (!Model.SysObjects) return;
  std::vector<TSysObjectBSplineSurface*> surfaces;
  for (TSysObject* o : *Model.SysObjects)
    if (auto* s = dynamic_cast<TSysObjectBSplineSurface*>(o)) surfaces.push_back(s);
  // Walks are computed once and redone for a flipped surface.
  std::vector<std::vector<TVector3f>> walks;
  walks.reserve(surfaces.size());
  // walks[i] belongs to surfaces[i]; the indices in marked and in the frames rely on the same
  // order.
  for (const TSysObjectBSplineSurface* s : surfaces) walks.push_back(BoundaryWalk(*s));
  std::vector<bool> marked(surfaces.size(), false);
  // Depth first from each unmarked surface, with an explicit stack: a frame
  // holds a reached surface and where its scan over the list goes on.
  struct TFrame {
    size_t Surface, Next;
  };
  std::vector<TFrame> stack;
  for (size_t start = 0; start < surfaces.size(); ++start) {
    if (marked[start]) continue;
    marked[start] = true;
    stack.push_back({start, 0});
    while (!stack.empty()) {
      TFrame& f = stack.back();
      bool same = false;
      // The mark is tested first, which saves the costly comparison for surfaces already reached.
      // When the loop stops at a surface, same holds the direction of the match just found.
      while (f.Next < surfaces.size() && (marked[f.Next] || !WalksShareSegment(walks[f.Surface], walks[f.Next], same)))
        ++f.Next;
      if (f.Next == surfaces.size()) {
        stack.pop_back();
        continue;
      }
      // Steps past b before the push below, which may move the stack's storage and leave f
      // dangling.
      const size_t b = f.Next++;
      // Neighbours facing the same side run their common edge in opposite directions. Two squares
      // side by side, both walked counterclockwise, go up and down their shared edge, so equal
      // directions mean that b faces the other way.
      if (same) {
        surfaces[b]->FlipNormals();
        // The flip reverses the walk. The neighbours of b are compared with this walk next, so the
        // old one would give the wrong direction.
        walks[b] = BoundaryWalk(*surfaces[b]);
      }
      marked[b] = true;
      // The scan for b starts at 0 again, because a surface earlier in the list may touch b
      // without touching the ones reached before.
      stack.push_back({b, 0});
    }
  }
}
