/*
 * Fits trimmed B-spline surfaces to the mesh of a last and leaves them in the work model in place
 * of the mesh and its splines. Execute prepares the work model, checks the named guide curves and
 * runs a build of four or of nine patches. Both builds begin with CommonStart, which finds the end
 * points and fills Curves; then, patch by patch, section curves are gathered in Rows and AddPatch
 * turns them into a surface and empties Rows again. Curves are looked up by name, so a step must
 * follow the one that adds its curves. The mesh has to last until the final patch, as the rows are
 * cut from it.
 */
#include "lasts/qeSysObjectLastItemUnit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/niSysObjectMiscUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionCurveUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qeNurbsSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"

namespace {

using TLastItemPoints = std::vector<TVector3f>;

TLastItemPoints LastItemPointsOf(const TSysSpline& S) {
  TLastItemPoints p;
  p.reserve(S.PointCount);
  for (const TSysVertex* v : S.Points()) p.push_back(v->Position());
  return p;
}

// The caller takes the new spline over; here it goes into a spline list, to SetCurve or into a
// unique_ptr.
TSysSpline* LastItemSplineOf(const TLastItemPoints& P, bool Closed, const std::string& Name) {
  auto* s = new TSysSpline();
  for (const TVector3f& p : P) s->AddPoint(p);
  s->SetClosed(Closed);
  s->Name = Name;
  return s;
}

// The polygon's length, a closing segment included when Closed.
float LastItemLength(const TLastItemPoints& P, bool Closed) {
  float length = 0.0f;
  for (size_t i = 1; i < P.size(); ++i) length += VectorDistance3f(P[i - 1], P[i]);
  // The size check keeps back() and front() off an empty polygon, whose length is 0.
  if (Closed && P.size() > 1) length += VectorDistance3f(P.back(), P.front());
  return length;
}

// The point at fraction F of the open polygon's length.
TVector3f LastItemPointAt(const TLastItemPoints& P, float F) {
  if (P.empty()) return {0, 0, 0};
  // rest is the length still to walk. With points at 0, 2 and 6 on a line and F = 0.5 it starts at
  // 3, is 1 after the first segment, and a quarter of the second segment gives the point at 3.
  float rest = std::clamp(F, 0.0f, 1.0f) * LastItemLength(P, false);
  for (size_t i = 1; i < P.size(); ++i) {
    const float d = VectorDistance3f(P[i - 1], P[i]);
    // Segments of no length are passed over, which keeps the division by d off zero where points
    // repeat.
    if (rest <= d && d > 0.0f) return VectorAdd3f(P[i - 1], VectorScale3f(VectorSub3f(P[i], P[i - 1]), rest / d));
    rest -= d;
  }
  // Rounding can leave a little of rest over after the last segment; the end point is then the
  // answer.
  return P.back();
}

// The part of the open polygon between the fractions F0 and F1, starting
// and ending exactly there.
TLastItemPoints LastItemPart(const TLastItemPoints& P, float F0, float F1) {
  TLastItemPoints out;
  const float total = LastItemLength(P, false);
  const float a = F0 * total, b = F1 * total;
  out.push_back(LastItemPointAt(P, F0));
  float at = 0.0f;
  for (size_t i = 0; i < P.size(); ++i) {
    if (i > 0) at += VectorDistance3f(P[i - 1], P[i]);
    // Strict on both sides, so that a vertex lying right at a cut is not added beside the
    // interpolated end point. On a polygon 100 long, the fractions 0.01 and 0.99 keep the vertices
    // between 1 and 99.
    if (at > a && at < b) out.push_back(P[i]);
  }
  out.push_back(LastItemPointAt(P, F1));
  return out;
}

// Count points Step apart before the first point along StartDir and after
// the last along EndDir (both unit), leading outwards.
void LastItemLengthen(TLastItemPoints& P, int32_t Count, float Step, const TVector3f& StartDir,
                      const TVector3f& EndDir) {
  if (P.empty()) return;
  const TVector3f first = P.front(), last = P.back();
  TLastItemPoints out;
  out.reserve(P.size() + 2 * size_t(Count));
  // Counted down so that the farthest point comes first: Count 5 and Step 0.1 put points 0.5, 0.4,
  // 0.3, 0.2 and 0.1 before the old first one.
  for (int32_t k = Count; k >= 1; --k) out.push_back(VectorAdd3f(first, VectorScale3f(StartDir, Step * float(k))));
  out.insert(out.end(), P.begin(), P.end());
  for (int32_t k = 1; k <= Count; ++k) out.push_back(VectorAdd3f(last, VectorScale3f(EndDir, Step * float(k))));
  P = std::move(out);
}

// Lengthened along the directions from the points at fractions F and 1 - F
// of its length to its ends.
void LastItemLengthenRow(TLastItemPoints& P, int32_t Count, float Step, float F) {
  if (P.size() < 2) return;
  // The direction is taken over a stretch of the row and not from its last segment, which may be
  // very short or bent. On a row 200 long, F = 0.025 measures it over 5.
  const TVector3f a = VectorNormalize3f(VectorSub3f(P.front(), LastItemPointAt(P, F)));
  const TVector3f b = VectorNormalize3f(VectorSub3f(P.back(), LastItemPointAt(P, 1.0f - F)));
  LastItemLengthen(P, Count, Step, a, b);
}

// The model's section in the plane through A with normal N from A to B.
std::unique_ptr<TSysSpline> LastItemSection(TSysModel* Model, const TVector3f& A, const TVector3f& B,
                                            const TVector3f& N) {
  TSysSpline* curve = nullptr;
  if (!SectionCurveBetweenPoints(Model, A, B, N, curve, /*ByPlaneCut=*/false) || !curve) {
    // This also frees a curve handed back together with a false result; with a null pointer the
    // delete does nothing.
    delete curve;
    return nullptr;
  }
  return std::unique_ptr<TSysSpline>(curve);
}

// The model's section between the crossings of two guides with a plane,
// each the next one along Dir; nil when a crossing or the section is missing.
std::unique_ptr<TSysSpline> LastItemRowBetween(TSysModel* Model, const TSysSpline& GuideA, const TSysSpline& GuideB,
                                               const TVector3f& PlanePoint, const TVector3f& Normal,
                                               const TVector3f& Dir) {
  TVector3f xa{}, xb{};
  if (!NextSplinePlaneIntersection(GuideA, PlanePoint, Normal, Dir, xa) ||
      !NextSplinePlaneIntersection(GuideB, PlanePoint, Normal, Dir, xb))
    return nullptr;
  return LastItemSection(Model, xa, xb, Normal);
}

// The point of P nearest to Mid's polygon, as a fraction of P's length.
float LastItemFractionNearest(const TLastItemPoints& P, const TSysSpline& Mid) {
  const float total = LastItemLength(P, false);
  // A polygon without length has no fractions, and the division at the end would be by zero.
  if (P.empty() || total <= 0.0f) return 0.0f;
  float best = 1e30f, bestAt = 0.0f, at = 0.0f;
  // The vertices of P are tried, not the points between them, so the answer is as fine as their
  // spacing. at is the length walked up to vertex i, and of equally near vertices the first is
  // kept.
  for (size_t i = 0; i < P.size(); ++i) {
    if (i > 0) at += VectorDistance3f(P[i - 1], P[i]);
    TSysVertex* v = nullptr;
    float dist = 0.0f, length = 0.0f;
    TVector3f q{};
    ClosestPointOnSplineEx(Mid, P[i], v, dist, length, q);
    if (dist < best) {
      best = dist;
      bestAt = at;
    }
  }
  return bestAt / total;
}

// Gives 0 for an empty polygon too, so a caller must rule that out before using the index. Of
// equally near points the first wins.
size_t LastItemNearestIndex(const TLastItemPoints& P, const TVector3f& X) {
  size_t best = 0;
  for (size_t i = 1; i < P.size(); ++i)
    if (VectorSqrDistance3f(P[i], X) < VectorSqrDistance3f(P[best], X)) best = i;
  return best;
}

// The loop's points from the one nearest X1 forward (round the end) to the
// one nearest X2.
TLastItemPoints LastItemLoopPiece(const TLastItemPoints& Loop, const TVector3f& X1, const TVector3f& X2) {
  TLastItemPoints out;
  if (Loop.empty()) return out;
  const size_t a = LastItemNearestIndex(Loop, X1), b = LastItemNearestIndex(Loop, X2);
  // The index wraps at the end: with 10 points, a = 8 and b = 1 give the points 8, 9, 0 and 1.
  // Where both ends fall on the same point the piece is that single point.
  for (size_t i = a;; i = (i + 1) % Loop.size()) {
    out.push_back(Loop[i]);
    if (i == b) break;
  }
  return out;
}

// N turned about the unit axis D by Angle.
TVector3f LastItemRotate(const TVector3f& N, const TVector3f& D, float Angle) {
  // Rodrigues' rotation formula: N cos + (D x N) sin + D (D . N)(1 - cos). D must have unit
  // length, or the result is scaled as well as turned.
  const float c = std::cos(Angle), s = std::sin(Angle);
  const TVector3f cross = VectorCross3f(D, N);
  const float along = VectorDot3f(D, N) * (1.0f - c);
  return VectorAdd3f(VectorAdd3f(VectorScale3f(N, c), VectorScale3f(cross, s)), VectorScale3f(D, along));
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// plane counts drawn from DataPointsV depend on this.
int32_t LastItemRound(double X) { return int32_t(std::nearbyint(X)); }

// The fan of planes about Centre: plane k at angle Extent k / (N - 1) has
// the normal Along cos + W sin and searches along W cos - Along sin.
template <class AddRow>
void LastItemFan(int32_t N, float Extent, const TVector3f& Along, const TVector3f& W, AddRow&& Add) {
  for (int32_t k = 0; k < N; ++k) {
    // Both ends of the extent get a plane: N = 5 over half a turn stands at 0, 45, 90, 135 and 180
    // degrees. A single plane stands at 0, which avoids dividing by N - 1 = 0, and an N of 0 or
    // less adds nothing.
    const float theta = N > 1 ? Extent * float(k) / float(N - 1) : 0.0f;
    const TVector3f normal = VectorAdd3f(VectorScale3f(Along, std::cos(theta)), VectorScale3f(W, std::sin(theta)));
    const TVector3f dir = VectorSub3f(VectorScale3f(W, std::cos(theta)), VectorScale3f(Along, std::sin(theta)));
    Add(normal, dir);
  }
}

// A closed curve's points without a repeated first point at the end.
TLastItemPoints LastItemLoopPoints(const TSysSpline& S) {
  TLastItemPoints p = LastItemPointsOf(S);
  // AddOffsetCurve ends its loops with a copy of their first point. Left in, it would make a
  // segment of no length and count twice in averages over the loop.
  if (p.size() > 1 && VectorDistance3f(p.front(), p.back()) <= 1e-5f) p.pop_back();
  return p;
}

// Where a polygon crosses a plane: the point, and its place along the
// polygon as segment index plus fraction.
struct TLastItemCrossing {
  TVector3f X{};
  // 3.25 is a quarter of the way from point 3 to point 4. On a closed polygon of n points the
  // segment n - 1 leads back to point 0, so places run up to n.
  double Place = 0;
};

std::vector<TLastItemCrossing> LastItemCrossings(const TLastItemPoints& P, bool Closed, const TVector3f& PlanePoint,
                                                 const TVector3f& Normal) {
  std::vector<TLastItemCrossing> out;
  const size_t n = P.size();
  const size_t segments = n < 2 ? 0 : Closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const TVector3f& a = P[i];
    const TVector3f& b = P[(i + 1) % n];
    const float da = VectorDot3f(VectorSub3f(a, PlanePoint), Normal);
    const float db = VectorDot3f(VectorSub3f(b, PlanePoint), Normal);
    // Half open, so that a point lying in the plane counts once.
    if (!((da <= 0 && db > 0) || (da > 0 && db <= 0))) continue;
    // da and db lie on different sides here, so the divisor is not zero. With da = -1 and db = 3,
    // t is -1 / -4 = 0.25.
    const float t = da / (da - db);
    out.push_back({VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), t)), double(i) + double(t)});
  }
  return out;
}

// A closed loop that crosses a plane does so at least twice, and Reference tells which crossing is
// wanted, such as the one at the heel or the one at the toe. C is written only when a crossing is
// found.
bool LastItemNearestCrossing(const TLastItemPoints& P, bool Closed, const TVector3f& PlanePoint,
                             const TVector3f& Normal, const TVector3f& Reference, TLastItemCrossing& C) {
  bool found = false;
  float best = 0;
  for (const TLastItemCrossing& c : LastItemCrossings(P, Closed, PlanePoint, Normal)) {
    const float d = VectorSqrDistance3f(c.X, Reference);
    if (!found || d < best) {
      C = c;
      best = d;
      found = true;
    }
  }
  return found;
}

// The closed polygon from crossing A forward to crossing B, starting and
// ending exactly at them.
TLastItemPoints LastItemLoopBetween(const TLastItemPoints& Loop, const TLastItemCrossing& A,
                                    const TLastItemCrossing& B) {
  const double n = double(Loop.size());
  // The way forward round the loop: with 10 points, from 8.5 to 2.25 it is -6.25 + 10 = 3.75.
  auto forward = [n](double From, double To) {
    double d = To - From;
    while (d < 0) d += n;
    return d;
  };
  const double span = forward(A.Place, B.Place);
  TLastItemPoints out{A.X};
  const size_t first = size_t(std::floor(A.Place));
  for (size_t k = 1; k <= Loop.size(); ++k) {
    const size_t j = (first + k) % Loop.size();
    // first + k is not wrapped here, so at grows by one with each vertex. From 8.5 to 2.25 on 10
    // points the vertices 9, 0, 1 and 2 come at 0.5, 1.5, 2.5 and 3.5, within the span of 3.75.
    const double at = forward(A.Place, double(first + k));
    // A vertex right at B's place is left out as well, since B.X is added after the loop.
    if (at >= span) break;
    out.push_back(Loop[j]);
  }
  out.push_back(B.X);
  return out;
}

// The open polygon up to its first crossing of the plane (ending in it), or
// from there on (starting in it); false without a crossing.
bool LastItemCutAtFirstCrossing(const TLastItemPoints& P, const TVector3f& PlanePoint, const TVector3f& Normal,
                                TLastItemPoints& Before, TLastItemPoints& After, TVector3f& X) {
  const std::vector<TLastItemCrossing> c = LastItemCrossings(P, false, PlanePoint, Normal);
  if (c.empty()) return false;
  X = c.front().X;
  // A Place of 3.25 puts the points 0 to 3 and X into Before, and X and the points from 4 on into
  // After. Both parts hold X, so pieces made from them meet exactly.
  const size_t segment = size_t(std::floor(c.front().Place));
  Before.assign(P.begin(), P.begin() + std::ptrdiff_t(segment + 1));
  Before.push_back(X);
  After.assign(1, X);
  After.insert(After.end(), P.begin() + std::ptrdiff_t(segment + 1), P.end());
  return true;
}

// Appends B to A, leaving out B's first point when it repeats A's last.
void LastItemJoin(TLastItemPoints& A, const TLastItemPoints& B) {
  size_t from = 0;
  if (!A.empty() && !B.empty() && VectorDistance3f(A.back(), B.front()) <= 1e-5f) from = 1;
  A.insert(A.end(), B.begin() + std::ptrdiff_t(std::min(from, B.size())), B.end());
}

// Turned to start at the end nearer P.
void LastItemStartNear(TLastItemPoints& P, const TVector3f& Q) {
  if (P.size() > 1 && VectorSqrDistance3f(P.back(), Q) < VectorSqrDistance3f(P.front(), Q))
    std::reverse(P.begin(), P.end());
}

// The sum over the points of Of of their distances to the polygon To.
float LastItemSummedDistance(const TLastItemPoints& Of, const TLastItemPoints& To) {
  // The distance routine works on splines, so both polygons become working curves that are freed
  // on return.
  std::unique_ptr<TSysSpline> a(LastItemSplineOf(Of, false, "")), b(LastItemSplineOf(To, false, ""));
  return SplineDeviationSum(a.get(), b.get());
}

float LastItemSmallestDistance(const TLastItemPoints& Of, const TSysSpline& To) {
  std::unique_ptr<TSysSpline> a(LastItemSplineOf(Of, false, ""));
  TSysVertex* segment = nullptr;
  return MinSplineDistance(a.get(), &To, segment);
}

// Both ways round the model's section contour between A and B in the plane
// through A with normal N; false when the contour is not found.
bool LastItemSectionArcs(TSysModel* Model, const TVector3f& A, const TVector3f& B, const TVector3f& N,
                         TLastItemPoints& Shorter, TLastItemPoints& Longer) {
  TSysSpline* s = nullptr;
  TSysSpline* l = nullptr;
  const bool ok = SectionCurveBetweenPointsByFacets(Model, A, B, N, true, s) && s &&
                  SectionCurveBetweenPointsByFacets(Model, A, B, N, false, l) && l;
  // The points are copied out before the curves are deleted. The deletes run whatever the outcome,
  // so that one arc found without the other is freed too.
  if (ok) {
    Shorter = LastItemPointsOf(*s);
    Longer = LastItemPointsOf(*l);
  }
  delete s;
  delete l;
  return ok && Shorter.size() >= 2 && Longer.size() >= 2;
}

// The closed polygon seen along Up: twice its signed area in the plane of
// Along and W, and whether X lies inside it (crossing count).
struct TLastItemFootprint {
  std::vector<std::pair<float, float>> P;
  double TwiceArea = 0;

  TLastItemFootprint(const TLastItemPoints& Loop, const TVector3f& Along, const TVector3f& W) {
    for (const TVector3f& q : Loop) P.push_back({VectorDot3f(q, Along), VectorDot3f(q, W)});
    for (size_t i = 0; i < P.size(); ++i) {
      const auto& [a, b] = P[i];
      const auto& [c, d] = P[(i + 1) % P.size()];
      // The shoelace sum; its sign tells which way round the loop runs. A unit square walked from
      // Along towards W gives 2.
      TwiceArea += double(a) * d - double(c) * b;
    }
  }
  bool Inside(float X, float Y) const {
    bool in = false;
    for (size_t i = 0, j = P.size() - 1; i < P.size(); j = i++) {
      const auto& [xi, yi] = P[i];
      const auto& [xj, yj] = P[j];
      // Counts the edges met going from the point towards larger X. The test on Y is half open, so
      // a vertex at the height Y is not counted for both its edges, and an edge with yi equal to
      // yj is never divided by.
      if ((yi > Y) != (yj > Y) && X < xj + (xi - xj) * (Y - yj) / (yi - yj)) in = !in;
    }
    return in;
  }
};

constexpr float kLastItemPi = 3.14159265358979f;

}  // namespace

TqeSysObjectBaseItem::TqeSysObjectBaseItem()
    : RequiredSplines(std::make_unique<TStringList>()),
      Curves(std::make_unique<TSysSplineList>()),
      Rows(std::make_unique<TSysSplineList>()) {}

TqeSysObjectBaseItem::~TqeSysObjectBaseItem() = default;

TqeSysObjectLastItem::TqeSysObjectLastItem() = default;
TqeSysObjectLastItem::~TqeSysObjectLastItem() = default;

void TqeSysObjectLastItem::SetProgress(int32_t Value) {
  if (Gauge) Gauge->SetProgress(Value);
}

// Looks in Curves, which holds the copies and derived curves of this run, and not among the work
// model's own splines. A name is found only once the step that adds it has run.
TSysSpline* TqeSysObjectLastItem::NamedCurve(const char* Name) const { return Curves->FindByName(Name); }

void TqeSysObjectLastItem::GetRequiredSplineNames(TStringList& List) {
  List.Clear();
  // Any method but these two is refused here, which lets Execute treat whatever is not 4 as the
  // build of nine patches.
  if (ExtractionMethod != 4 && ExtractionMethod != 5) throw ELastItemError("extraction method not defined");
  for (const char* name :
       {"inTopCrv", "inFeathCrv", "opticalCentreCrv", "outFeathCrv", "outTopCrv", "centreCrv", "heelCrv"})
    List.Add(name);
}

// Runs before anything is built, because later steps use the named curves without testing for
// null.
void TqeSysObjectLastItem::CheckRequiredSplines() {
  if (RequiredSplines->Count() == 0) throw ELastItemError("spline name list is empty");
  for (int32_t i = 0; i < RequiredSplines->Count(); ++i) {
    const std::string& name = RequiredSplines->Get(i);
    if (!WorkModel || !WorkModel->Splines->FindByName(name))
      throw ELastItemError("specified spline (" + name + ") is not available in model");
  }
}

void TqeSysObjectLastItem::CopyRequiredSplines(const TVector3f& Reference) {
  Curves->Clear();
  for (int32_t i = 0; i < RequiredSplines->Count(); ++i) {
    TSysSpline* s = WorkModel->Splines->FindByName(RequiredSplines->Get(i));
    if (!s) continue;
    // The work model's own spline is oriented first and then copied, so that it and the copy run
    // the same way. With a common starting end, the in and out curves can be joined and paired by
    // fractions of their length.
    OrientSplineFromPoint(Reference, s);
    Curves->Add(TSysSpline::CreateCopy(*s, /*CopyModel=*/false));
  }
}

void TqeSysObjectLastItem::ConfigureSurface() {
  // The surface object is kept from run to run and its settings are written anew each time.
  // SamplesU is left to the two builds, and SamplesV to AddPatch.
  if (!Surface) Surface = std::make_unique<TqeNurbsSurface>();
  Surface->DegreeU = DegreeU;
  Surface->DegreeV = DegreeV;
  Surface->SpansU = PatchesU;
  Surface->SpansV = PatchesV;
  Surface->Gauge = Gauge;
}

int32_t TqeSysObjectLastItem::Execute() {
  try {
    SetProgress(0);
    // When both pointers name the same model the build works on the input itself, whose mesh and
    // splines are cleared at the end. Without an input model, it works on what the work model
    // already holds.
    if (InputModel && WorkModel && InputModel != WorkModel) WorkModel->Assign(*InputModel);
    if (!WorkModel) throw ELastItemError("input model is empty");
    ConfigureSurface();
    SetProgress(5);
    GetRequiredSplineNames(*RequiredSplines);
    CheckRequiredSplines();
    if (ExtractionMethod == 4)
      BuildFourPatches();
    else
      BuildNinePatches();
    SetProgress(100);
    ErrorText.clear();
    return 0;
  } catch (const std::exception& e) {
    // The gauge stays where the failure left it, and patches added before the failure remain in
    // the work model.
    ErrorText = e.what();
    return -1;
  }
}

// The order is fixed: the end points come first, since the required curves are oriented from
// HeelPoint, and PrepareCurves then needs those copies as well as Up.
void TqeSysObjectLastItem::CommonStart() {
  TVector3f featherFar{}, featherNear{}, topFar{}, topNear{};
  const TSysSpline* inFeath = WorkModel->Splines->FindByName("inFeathCrv");
  const TSysSpline* inTop = WorkModel->Splines->FindByName("inTopCrv");
  if (!inFeath || !inTop || inFeath->PointCount < 2 || inTop->PointCount < 2 ||
      !GetFeatherAndTopEnds(WorkModel, featherFar, featherNear, topFar, topNear))
    throw ELastItemError("toe and heel points not found");
  HeelPoint = featherNear;
  ToePoint = featherFar;
  TopBackPoint = topNear;
  TopFrontPoint = topFar;
  // Height is measured along Y and length along X. BandRows relies on X growing from heel to toe
  // when it picks the back and front points of a loop.
  Up = {0, 1, 0};
  Along = {1, 0, 0};
  CopyRequiredSplines(HeelPoint);
  PrepareCurves();
  SetProgress(15);
}

void TqeSysObjectLastItem::PrepareCurves() {
  const TSysSpline* inTop = NamedCurve("inTopCrv");
  if (!inTop || inTop->PointCount < 2) throw ELastItemError("spline not found (inTopCrv)");
  const TVector3f first = inTop->FirstPoint->Position(), last = inTop->LastPoint->Position();
  // Square to both the line between the ends of inTopCrv and Up, so the section plane stands
  // vertical and holds both end points.
  const TVector3f normal = VectorNormalize3f(VectorCross3f(VectorNormalize3f(VectorSub3f(first, last)), Up));
  std::unique_ptr<TSysSpline> centreTop = LastItemSection(WorkModel, first, last, normal);
  if (!centreTop) throw ELastItemError("spline not found");
  centreTop->Name = "centreTopCrv";
  // The points are taken while the curve is still owned here; it is released to Curves further
  // down.
  const TLastItemPoints ct = LastItemPointsOf(*centreTop);
  CentreTop10 = LastItemPointAt(ct, 0.1f);
  CentreTop90 = LastItemPointAt(ct, 0.9f);
  Curves->Add(centreTop.release());
  const TLastItemPoints oc = LastItemPointsOf(*NamedCurve("opticalCentreCrv"));
  // These marks place the later planes: 10 and 90 percent serve as fan centres for the bands, 66
  // for the toe cap, and 70 and 80 for the cuts across the toe.
  Optical10 = LastItemPointAt(oc, 0.1f);
  Optical90 = LastItemPointAt(oc, 0.9f);
  Optical66 = LastItemPointAt(oc, 0.66f);
  Optical70 = LastItemPointAt(oc, 0.7f);
  Optical80 = LastItemPointAt(oc, 0.8f);
  auto combine = [this](const char* In, const char* Out, const char* Name) {
    TLastItemPoints p = LastItemPointsOf(*NamedCurve(In));
    const TLastItemPoints o = LastItemPointsOf(*NamedCurve(Out));
    // The in curve is walked forward and the out curve backward, since both copies start at the
    // heel. Joined this way they make one loop, from heel to toe and back.
    p.insert(p.end(), o.rbegin(), o.rend());
    Curves->Add(LastItemSplineOf(p, true, Name));
  };
  combine("inTopCrv", "outTopCrv", "combTopCrv");
  combine("inFeathCrv", "outFeathCrv", "combFeathCrv");
}

// Cuts the rows of one side from GuideA to GuideB in three groups: a half-turn fan about
// CentreTop10, parallel planes on to CentreTop90, and planes round the toe set by equal fractions
// of both guides. With DataPointsV = 20 that is 5, 3 and 10 planes. A plane without a section adds
// no row, so Rows can end up with fewer.
void TqeSysObjectLastItem::SideRows(int32_t Side, const TSysSpline& GuideA, const TSysSpline& Mid,
                                    const TSysSpline& GuideB) {
  const int32_t n = DataPointsV;
  TVector3f w = VectorNormalize3f(VectorCross3f(Up, Along));
  // Up x Along is (0, 0, -1), so side 0 has w along -Z and the other side has it along +Z. The
  // same steps then work mirrored.
  if (Side != 0) w = VectorNegate3f(w);
  std::vector<std::unique_ptr<TSysSpline>> rows;
  auto addBetween = [&](const TVector3f& PlanePoint, const TVector3f& Normal, const TVector3f& Dir) {
    if (std::unique_ptr<TSysSpline> row = LastItemRowBetween(WorkModel, GuideA, GuideB, PlanePoint, Normal, Dir))
      rows.push_back(std::move(row));
  };
  // These count the planes tried, not the rows found.
  SideFanPlanes = SideMiddlePlanes = SideToePlanes = 0;
  LastItemFan(LastItemRound(n / 4.0), kLastItemPi, Along, w, [&](const TVector3f& Normal, const TVector3f& Dir) {
    ++SideFanPlanes;
    addBetween(CentreTop10, Normal, Dir);
  });
  const int32_t q = LastItemRound(n / 4.0) - 1;
  // Both ends are left out: at i = 0 the plane would be the last one of the fan again, and i = q
  // stands at CentreTop90, where the toe rows take over. The fan ends searching along -w, and
  // these planes go on in that direction.
  for (int32_t i = 1; i <= q - 1; ++i) {
    ++SideMiddlePlanes;
    const TVector3f p =
        VectorAdd3f(CentreTop10, VectorScale3f(VectorSub3f(CentreTop90, CentreTop10), float(i) / float(q)));
    addBetween(p, Along, VectorNegate3f(w));
  }
  // Toe: the pieces of both guides round the front between their crossings
  // on either side of the plane through CentreTop90; the second side walks
  // the guides the other way.
  auto piece = [&](const TSysSpline& Guide, TLastItemPoints& Out) {
    TVector3f x1{}, x2{};
    if (!NextSplinePlaneIntersection(Guide, CentreTop90, Along, VectorNegate3f(w), x1) ||
        !NextSplinePlaneIntersection(Guide, CentreTop90, Along, w, x2))
      return false;
    TLastItemPoints loop = LastItemPointsOf(Guide);
    if (Side != 0) std::reverse(loop.begin(), loop.end());
    Out = LastItemLoopPiece(loop, x1, x2);
    // A piece of one point has no length to place rows along, and the toe rows are then left out.
    return Out.size() >= 2;
  };
  TLastItemPoints pa, pb;
  if (piece(GuideA, pa) && piece(GuideB, pb)) {
    const float fa = LastItemFractionNearest(pa, Mid), fb = LastItemFractionNearest(pb, Mid);
    // The rows go a fifth further round the toe than the centre curve, so that the surface reaches
    // beyond that edge. Fractions of 0.5 and 0.45 give m = 0.6, and 1 is the limit since the
    // pieces end there.
    const float m = std::min(1.2f * std::max(fa, fb), 1.0f);
    const int32_t o = LastItemRound(n / 2.0);
    for (int32_t k = 0; k < o; ++k) {
      ++SideToePlanes;
      const float f = o > 1 ? m * float(k) / float(o - 1) : 0.0f;
      const TVector3f xa = LastItemPointAt(pa, f), xb = LastItemPointAt(pb, f);
      const TVector3f d = VectorNormalize3f(VectorSub3f(xb, xa));
      // This plane passes through xa, xb and CentreTop90, and may lean.
      TVector3f normal = VectorNormalize3f(VectorCross3f(d, VectorSub3f(xb, CentreTop90)));
      const float y = VectorDot3f(normal, Up);
      // Rounding can bring y to 1 or past it, outside what asin takes; such a normal is left as it
      // is.
      if (std::fabs(y) < 1.0f) {
        // Turned about D until the plane stands vertical; the sense of the
        // turn that gets there depends on the sides.
        const float angle = -std::asin(y);
        // d runs along the line from xa to xb, so turning about it keeps both points in the plane.
        // Of the two turns, the one whose normal has the smaller part along Up is kept.
        const TVector3f a = LastItemRotate(normal, d, angle), b = LastItemRotate(normal, d, -angle);
        normal = std::fabs(VectorDot3f(a, Up)) <= std::fabs(VectorDot3f(b, Up)) ? a : b;
      }
      if (std::unique_ptr<TSysSpline> row = LastItemSection(WorkModel, xa, xb, normal)) rows.push_back(std::move(row));
    }
  }
  // The second side's rows then run from toe to heel. This agrees with the loop tables, where v =
  // 0.1 is the heel curve on side 0 and the centre curve on side 1.
  if (Side != 0) std::reverse(rows.begin(), rows.end());
  for (auto& row : rows) Rows->Add(row.release());
}

void TqeSysObjectLastItem::ExtendRows(int32_t Count, float Step) {
  std::vector<TLastItemPoints> rows;
  // The points are copied before Rows is emptied, as the longer rows are built from them.
  for (const TSysSpline* s : *Rows) rows.push_back(LastItemPointsOf(*s));
  Rows->Clear();
  for (TLastItemPoints& p : rows) {
    // SideRows ends its rows on the guides, which in the build of four patches are also the trim
    // edges. Five points 0.1 apart carry each end 0.5 further, so that the fitted surface reaches
    // past the trim loop.
    LastItemLengthenRow(p, Count, Step, 0.025f);
    Rows->Add(LastItemSplineOf(p, false, ""));
  }
}

// Lays rows from A to B like rungs, in parallel planes spaced along Mid, with a cap at either end
// that follows the outlines of A and B themselves. Together that is at most DataPointsV rows. A, B
// and Mid must run the same way.
void TqeSysObjectLastItem::LadderRows(const TSysSpline& A, const TSysSpline& B, const TSysSpline& Mid) {
  const int32_t n = DataPointsV;
  const TLastItemPoints mid = LastItemPointsOf(Mid);
  // The outermost hundredth at either end is cut off, because the curves close in on each other
  // there and a plane may find no proper crossing. d, the line between the two cuts, is the normal
  // of all the rungs.
  const TLastItemPoints midPart = LastItemPart(mid, 0.01f, 0.99f);
  const TVector3f p1 = midPart.front(), p99 = midPart.back();
  const TVector3f d = VectorNormalize3f(VectorSub3f(p99, p1));
  const TLastItemPoints a = LastItemPointsOf(A), b = LastItemPointsOf(B);
  struct TCrossing {
    TVector3f X{};
    int32_t Index = 0;  // of the segment's end point
  };
  auto firstCrossing = [&](const TSysSpline& S, const TVector3f& P, TCrossing& C) {
    float length = 0.0f;
    TSysVertex* v = nullptr;
    // Without a vertex there is no index to start the cap from, so such a crossing counts as
    // missing.
    if (!FirstSplinePlaneCrossing(S, P, d, C.X, length, v) || !v) return false;
    C.Index = SplineVertexIndex(S, v);
    return true;
  };
  // The cap starts at A's crossing, follows A to its end, and comes back along B to B's crossing.
  auto cap = [&](const TVector3f& P, bool Start) {
    TCrossing ca, cb;
    if (!firstCrossing(A, P, ca) || !firstCrossing(B, P, cb)) return;
    TLastItemPoints row{ca.X};
    if (Start) {
      for (int32_t i = ca.Index - 1; i >= 0; --i) row.push_back(a[i]);
      // b[0] is left out, as B is taken to start where A does. With crossings at index 3 on A and
      // 2 on B the row is ca.X, a[2], a[1], a[0], b[1], cb.X.
      for (int32_t i = 1; i < cb.Index; ++i) row.push_back(b[i]);
    } else {
      for (int32_t i = ca.Index; i < int32_t(a.size()); ++i) row.push_back(a[i]);
      // The same at the far end: b's last point is skipped as a repeat of a's last, and B is
      // walked back to its crossing.
      for (int32_t i = int32_t(b.size()) - 2; i >= cb.Index; --i) row.push_back(b[i]);
    }
    row.push_back(cb.X);
    // A cap bends round the end of the outline, so its ends are lengthened away from the point on
    // Mid and not along the row itself.
    const TVector3f s = VectorNormalize3f(VectorSub3f(row.front(), P));
    const TVector3f e = VectorNormalize3f(VectorSub3f(row.back(), P));
    LastItemLengthen(row, 5, 0.1f, s, e);
    Rows->Add(LastItemSplineOf(row, false, ""));
  };
  cap(p1, true);
  // The caps stand in for m = 0 and m = n - 1. A rung whose crossing or section is missing is
  // skipped.
  for (int32_t m = 1; m <= n - 2; ++m) {
    const TVector3f p = LastItemPointAt(midPart, float(m) / float(n - 1));
    TCrossing ca, cb;
    if (!firstCrossing(A, p, ca) || !firstCrossing(B, p, cb)) continue;
    std::unique_ptr<TSysSpline> section = LastItemSection(WorkModel, ca.X, cb.X, d);
    if (!section) continue;
    TLastItemPoints row = LastItemPointsOf(*section);
    LastItemLengthenRow(row, 5, 0.1f, 0.05f);
    Rows->Add(LastItemSplineOf(row, false, ""));
  }
  cap(p99, false);
}

// Carries the surface past both ends of Mid by repeating the first and last row, shifted outwards.
// Count 5 and Step 0.1 add five rows and a reach of 0.5 at each end.
void TqeSysObjectLastItem::AddEndRows(const TSysSpline& Mid, int32_t Count, float Step) {
  if (Rows->SplineCount == 0 || Mid.PointCount < 2) return;
  const TLastItemPoints mid = LastItemPointsOf(Mid);
  // The outward direction at an end is taken over the last hundredth of Mid, and is scaled to one
  // step so that k times it gives the k-th shift.
  const TVector3f d1 = VectorScale3f(VectorNormalize3f(VectorSub3f(mid.front(), LastItemPointAt(mid, 0.01f))), Step);
  const TVector3f d2 = VectorScale3f(VectorNormalize3f(VectorSub3f(mid.back(), LastItemPointAt(mid, 0.99f))), Step);
  auto moved = [](const TLastItemPoints& P, const TVector3f& By) {
    TLastItemPoints out = P;
    for (TVector3f& p : out) p = VectorAdd3f(p, By);
    return out;
  };
  const TLastItemPoints first = LastItemPointsOf(*Rows->FirstSpline);
  const TLastItemPoints last = LastItemPointsOf(*Rows->LastSpline);
  TSysSplineList before;
  // The farthest row comes first, so that the rows stay in order along Mid. The fit takes the
  // order of the list as its v direction.
  for (int32_t k = Count; k >= 1; --k)
    before.Add(LastItemSplineOf(moved(first, VectorScale3f(d1, float(k))), false, ""));
  before.AddList(*Rows);
  Rows->AddList(before);
  for (int32_t k = 1; k <= Count; ++k) Rows->Add(LastItemSplineOf(moved(last, VectorScale3f(d2, float(k))), false, ""));
}

// Makes one patch out of what Rows holds: the named curves become the trim loop, the surface is
// fitted through the rows, and the result goes to the work model. Rows and the trim curves are
// emptied at the end for the next patch. A missing curve raises the text in Missing before the
// surface object is touched.
void TqeSysObjectLastItem::AddPatch(const TLoopCurve* Loop, int32_t Count, const TVector3f* FirstFrom,
                                    const char* Missing, int32_t Patches, bool Project) {
  for (int32_t i = 0; i < Count; ++i)
    if (!NamedCurve(Loop[i].Name)) throw ELastItemError(Missing);
  // The first curve alone needs turning: AddTrimCurve turns each later one so that it joins on to
  // the curve before it. Without FirstFrom the curve is used the way it runs.
  if (FirstFrom) OrientSplineFromPoint(*FirstFrom, NamedCurve(Loop[0].Name));
  Surface->ClearTrimCurves();
  for (int32_t i = 0; i < Count; ++i)
    Surface->AddTrimCurve(*NamedCurve(Loop[i].Name), Loop[i].U0, Loop[i].U1, Loop[i].V0, Loop[i].V1);
  // Projected curves are replaced by samples on the mesh and lose their places from the table, so
  // BuildTrimCurves starts from (0.5, 0.5) for them. Unprojected curves keep the table's places as
  // starting values.
  if (Project) Surface->ProjectTrimCurves(WorkModel);
  Surface->SamplesV = Rows->SplineCount;
  const int32_t start = Gauge ? Gauge->GetProgress() : 0;
  // The builds start at 15 and share out 85: four patches take 21 each and end at 99, nine take 9
  // each and end at 96. Execute then sets 100.
  const int32_t end = start + LastItemRound(85.0 / Patches);
  // With fewer than two rows there is no surface; the patch is left out without an error and the
  // gauge still moves on.
  if (TSysObjectTrimmedSurface* trimmed = Surface->CreateTrimmedSurface(*Rows, false, end))
    WorkModel->SysObjects->Add(trimmed);
  SetProgress(end);
  Rows->Clear();
  Surface->ClearTrimCurves();
}

// Two side patches, then the bottom between the feather curves, then the top between the top
// curves. Rows must be complete before each AddPatch, which uses them up.
void TqeSysObjectLastItem::BuildFourPatches() {
  CommonStart();
  // Ten more samples in a row than DataPointsU, matching the five points added to each end of a
  // row.
  Surface->SamplesU = DataPointsU + 10;
  Surface->SpansU = PatchesU;
  Surface->SpansV = PatchesV;
  const TSysSpline* combTop = NamedCurve("combTopCrv");
  const TSysSpline* combFeath = NamedCurve("combFeathCrv");
  const TSysSpline* centre = NamedCurve("centreCrv");
  constexpr const char* kMissing = "trim curves not found";
  // Each entry gives a curve and its u and v from start to end, and the entries lead once round
  // the parameter square. Here u grows from the top edge at 0.1 to the feather edge at 0.9, and v
  // from the heel to the centre curve.
  static constexpr TLoopCurve kPatch0[] = {{"heelCrv", 0.1f, 0.9f, 0.1f, 0.1f},
                                           {"inFeathCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"centreCrv", 0.9f, 0.1f, 0.9f, 0.9f},
                                           {"inTopCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  // On this side v runs from the centre curve to the heel, as SideRows turns the order of the
  // second side's rows.
  static constexpr TLoopCurve kPatch1[] = {{"centreCrv", 0.1f, 0.9f, 0.1f, 0.1f},
                                           {"outFeathCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"heelCrv", 0.9f, 0.1f, 0.9f, 0.9f},
                                           {"outTopCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch2[] = {{"outFeathCrv", 0.1f, 0.1f, 0.1f, 0.9f},
                                           {"inFeathCrv", 0.9f, 0.9f, 0.9f, 0.1f}};
  // AddTrimCurve clamps to 0.05, so the u of 0.0 given for outTopCrv becomes 0.05.
  static constexpr TLoopCurve kPatch3[] = {{"inTopCrv", 0.9f, 0.9f, 0.1f, 0.9f}, {"outTopCrv", 0.0f, 0.0f, 0.9f, 0.1f}};
  for (int32_t side = 0; side < 2; ++side) {
    SideRows(side, *combTop, *centre, *combFeath);
    ExtendRows(5, 0.1f);
    AddPatch(side == 0 ? kPatch0 : kPatch1, 4, &TopBackPoint, kMissing, 4);
  }
  LadderRows(*NamedCurve("inFeathCrv"), *NamedCurve("outFeathCrv"), *NamedCurve("opticalCentreCrv"));
  AddEndRows(*NamedCurve("opticalCentreCrv"), 5, 0.1f);
  AddPatch(kPatch2, 2, &TopBackPoint, kMissing, 4);
  LadderRows(*NamedCurve("outTopCrv"), *NamedCurve("inTopCrv"), *NamedCurve("centreTopCrv"));
  AddEndRows(*NamedCurve("centreTopCrv"), 5, 0.1f);
  AddPatch(kPatch3, 2, &TopBackPoint, kMissing, 4);
  // The mesh and splines go last, since each patch cuts its rows from the mesh. What the build
  // leaves behind are the surfaces in SysObjects.
  WorkModel->ClearMesh();
  WorkModel->Splines->Clear();
}

// Takes Curve over and makes it the one curve of that name. Pointers from NamedCurve to a replaced
// curve are dangling afterwards, so they must be fetched again.
void TqeSysObjectLastItem::SetCurve(const char* Name, TSysSpline* Curve) {
  Curve->Name = Name;
  while (TSysSpline* old = Curves->FindByName(Name)) {
    // Removed from the list before it is deleted, so that the list never holds a freed curve.
    Curves->Remove(old);
    delete old;
  }
  Curves->Add(Curve);
}

// Makes a loop beside K on the mesh. Each point is shifted from its place, folds are taken out,
// and the result is projected, smoothed, projected again and stored under Name. K is read before
// SetCurve runs, and the loop it leaves has its first point repeated at the end.
void TqeSysObjectLastItem::AddOffsetCurve(const TSysSpline& K, float D, bool Upward, const char* Name) {
  const TLastItemPoints p = LastItemLoopPoints(K);
  const size_t n = p.size();
  TLastItemPoints q;
  q.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The tangent from the nearest distinct neighbours round the loop.
    size_t prev = i, next = i;
    // Repeated points are stepped over, since a neighbour at the same place would give a tangent
    // of no length and so no sideways direction.
    for (size_t k = 1; k < n; ++k)
      if (VectorDistance3f(p[(i + n - k) % n], p[i]) > 0.00001f) {
        prev = (i + n - k) % n;
        break;
      }
    for (size_t k = 1; k < n; ++k)
      if (VectorDistance3f(p[(i + k) % n], p[i]) > 0.00001f) {
        next = (i + k) % n;
        break;
      }
    // Level and square to the loop. Which way it points depends on the sense in which the loop
    // runs, so loops passed in must keep the order of in curve forward, out curve backward.
    const TVector3f side = VectorNormalize3f(VectorCross3f(Up, VectorSub3f(p[next], p[prev])));
    // Upward lifts the point by D and moves it one unit against side, whatever D is; otherwise it
    // moves by D along side and keeps its height.
    q.push_back(Upward ? VectorSub3f(VectorAdd3f(p[i], VectorScale3f(Up, D)), side)
                       : VectorAdd3f(p[i], VectorScale3f(side, D)));
  }
  // A point where the offset folds back is dropped with the one after it.
  for (size_t i = 1; i + 1 < q.size();) {
    // A negative product means a turn of more than a right angle. The point after the turn is
    // erased and i stays put, so that the next point is tested against the same segment.
    if (VectorDot3f(VectorSub3f(q[i], q[i - 1]), VectorSub3f(q[i + 1], q[i])) < 0)
      q.erase(q.begin() + std::ptrdiff_t(i + 1));
    else
      ++i;
  }
  auto* curve = LastItemSplineOf(q, true, Name);
  curve->ProjectPoints(WorkModel, false, false);
  if (Upward) curve->RemoveKinks(0.2f);
  // Averaging pulls points off the mesh, which is why the curve is projected a second time.
  SmoothSplineMovingAverage(*curve, 3);
  curve->ProjectPoints(WorkModel, false, false);
  // The repeated first point closes the loop for users that walk the points alone;
  // LastItemLoopPoints takes it off again.
  if (curve->FirstPoint) curve->AddPoint(curve->FirstPoint->Position());
  SetCurve(Name, curve);
}

// Adds the loops and trim curves that bound the nine patches. The steps build on each other by
// name and through the point members, so their order matters, and a curve or crossing that cannot
// be found ends the build with an exception.
void TqeSysObjectLastItem::PrepareNinePatchCurves() {
  // Along x Up is (0, 0, 1), the normal of the vertical planes that run lengthwise through the
  // last.
  const TVector3f across = VectorCross3f(Along, Up);
  // 1. Two inward top loops, a quarter of the top's smallest radius apart.
  const TSysSpline* combTop = NamedCurve("combTopCrv");
  const TLastItemPoints top = LastItemLoopPoints(*combTop);
  TVector3f centre{0, 0, 0};
  for (const TVector3f& v : top) centre = VectorAdd3f(centre, v);
  if (!top.empty()) centre = VectorScale3f(centre, 1.0f / float(top.size()));
  float r = 1e30f;
  for (const TVector3f& v : top) r = std::min(r, VectorDistance3f(v, centre));
  // The second loop is offset from the first, so it lies about half of r inwards: with r = 20 the
  // loops are 5 and 10 in, which keeps both short of the centre.
  AddOffsetCurve(*combTop, r / 4, false, "combTopInwCrv");
  AddOffsetCurve(*NamedCurve("combTopInwCrv"), r / 4, false, "combTop2InwCrv");

  // 2. Loops a little below the top, between the heel and the centre line.
  float h0 = 1e30f;
  // The lowest point of the top sets the height, so that the level planes stay below the whole top
  // edge. Heights count from the origin: h0 = 100 gives planes at 98, 96 and 94.
  for (const TVector3f& v : top) h0 = std::min(h0, std::fabs(VectorDot3f(v, Up)));
  const TLastItemPoints inTop = LastItemPointsOf(*NamedCurve("inTopCrv"));
  const std::pair<float, const char*> lowered[] = {
      {0.98f, "combTopDownwCrv"}, {0.96f, "combTop2DownwCrv"}, {0.94f, "combTop3DownwCrv"}};
  for (const auto& [f, name] : lowered) {
    const TVector3f planePoint = VectorScale3f(Up, f * h0);
    TVector3f xh{}, xc{};
    float length = 0;
    TSysVertex* v = nullptr;
    if (!FirstSplinePlaneCrossing(*NamedCurve("heelCrv"), planePoint, Up, xh, length, v) ||
        !FirstSplinePlaneCrossing(*NamedCurve("centreCrv"), planePoint, Up, xc, length, v))
      throw ELastItemError("spline-plane intersection not found");
    TLastItemPoints a, b;
    if (!LastItemSectionArcs(WorkModel, xh, xc, Up, a, b)) throw ELastItemError("spline not found (offset top down)");
    // Of the two ways round the contour, a becomes the one nearer the in curve, whichever of them
    // is the shorter.
    if (LastItemSummedDistance(inTop, b) < LastItemSummedDistance(inTop, a)) std::swap(a, b);
    LastItemStartNear(a, TopBackPoint);
    LastItemStartNear(b, TopBackPoint);
    // a runs from back to front and b is turned to run from front to back, which gives the loop
    // the same sense as combTopCrv.
    std::reverse(b.begin(), b.end());
    LastItemJoin(a, b);
    SetCurve(name, LastItemSplineOf(a, true, name));
  }

  // 3. Offsets of the feather loop.
  AddOffsetCurve(*NamedCurve("combFeathCrv"), OffsetDistance, true, "combFeathUpCrv");
  AddOffsetCurve(*NamedCurve("combFeathCrv"), OffsetDistance, false, "combFeathInwCrv");
  // These start from the loops of the two lines above and lie one more offset out on either side.
  // FeatherBandRows uses them as guides, so that its rows reach beyond the trim loops.
  AddOffsetCurve(*NamedCurve("combFeathUpCrv"), OffsetDistance, true, "combFeath2UpCrv");
  AddOffsetCurve(*NamedCurve("combFeathInwCrv"), OffsetDistance, false, "combFeath2InwCrv");

  // 4. Where the offsets pass the heel and the toe.
  auto bandPoint = [&](const char* Loop, const TVector3f& Through, TVector3f& X) {
    TLastItemCrossing c;
    // The loop also crosses this plane at its other end; taking the crossing nearest Through keeps
    // to the heel or the toe.
    if (!LastItemNearestCrossing(LastItemLoopPoints(*NamedCurve(Loop)), true, Through, across, Through, c))
      throw ELastItemError("spline-spline intersection point not found");
    X = c.X;
  };
  bandPoint("combFeathUpCrv", HeelPoint, HeelUpPoint);
  bandPoint("combFeathInwCrv", HeelPoint, HeelInwPoint);
  bandPoint("combFeathUpCrv", ToePoint, ToeUpPoint);
  bandPoint("combFeathInwCrv", ToePoint, ToeInwPoint);

  // 5. The back and front trim curves in the lengthwise planes.
  struct TTrim {
    const char* Name;
    const TVector3f* Through;
    const char* FromLoop;
    const TVector3f* FromNear;
    const char* ToLoop;
    const TVector3f* ToNear;
    // The finished curve ends at its end nearer this point.
    const TVector3f* TurnedFrom;
  };
  // The entries point at members, among them the four that step 4 has just set.
  const TTrim trims[] = {
      {"trimBackTopCrv", &TopBackPoint, "combTopInwCrv", &TopBackPoint, "combTop2DownwCrv", &TopBackPoint, &HeelPoint},
      {"trimBackCrv", &TopBackPoint, "combTop2DownwCrv", &TopBackPoint, "combFeathUpCrv", &HeelUpPoint, &HeelPoint},
      {"trimBackFeathCrv", &TopBackPoint, "combFeathUpCrv", &HeelUpPoint, "combFeathInwCrv", &HeelInwPoint,
       &TopBackPoint},
      {"trimfrontTopCrv", &TopFrontPoint, "combTopInwCrv", &TopFrontPoint, "combTop2DownwCrv", &TopFrontPoint,
       &ToePoint},
      {"trimfrontCrv", &TopFrontPoint, "combTop2DownwCrv", &TopFrontPoint, "combFeathUpCrv", &ToeUpPoint, &ToePoint},
      {"trimfrontFeathCrv", &TopFrontPoint, "combFeathUpCrv", &ToeUpPoint, "combFeathInwCrv", &ToeInwPoint, &ToePoint}};
  for (const TTrim& t : trims) {
    const std::string missing = std::string("spline not found (") + t.Name + ")";
    TLastItemCrossing a, b;
    if (!LastItemNearestCrossing(LastItemLoopPoints(*NamedCurve(t.FromLoop)), true, *t.Through, across, *t.FromNear,
                                 a) ||
        !LastItemNearestCrossing(LastItemLoopPoints(*NamedCurve(t.ToLoop)), true, *t.Through, across, *t.ToNear, b))
      throw ELastItemError(missing);
    std::unique_ptr<TSysSpline> section = LastItemSection(WorkModel, a.X, b.X, across);
    if (!section) throw ELastItemError(missing);
    TLastItemPoints p = LastItemPointsOf(*section);
    // Turned to start near TurnedFrom and then reversed, so that the curve runs towards that
    // point.
    LastItemStartNear(p, *t.TurnedFrom);
    std::reverse(p.begin(), p.end());
    SetCurve(t.Name, LastItemSplineOf(p, false, t.Name));
  }

  // 6. Each loop cut into its in and out pieces at the back and front planes.
  struct TPieces {
    const char* Loop;
    const TVector3f* BackNear;
    const TVector3f* FrontNear;
    const char* InCurve;
    const char* OutCurve;
    const char* InName;
    const char* OutName;
    const TVector3f* StartNear;
  };
  const TPieces pieces[] = {{"combTopInwCrv", &TopBackPoint, &TopFrontPoint, "inTopCrv", "outTopCrv", "triminTopInwCrv",
                             "trimoutTopInwCrv", &TopBackPoint},
                            {"combTop2DownwCrv", &TopBackPoint, &TopFrontPoint, "inTopCrv", "outTopCrv",
                             "triminTopDownwCrv", "trimoutTopDownwCrv", &TopBackPoint},
                            {"combFeathInwCrv", &HeelInwPoint, &ToeInwPoint, "inFeathCrv", "outFeathCrv",
                             "triminFeathInwCrv", "trimoutFeathInwCrv", &HeelPoint},
                            {"combFeathUpCrv", &HeelUpPoint, &ToeUpPoint, "inFeathCrv", "outFeathCrv",
                             "triminFeathUpwCrv", "trimoutFeathUpwCrv", &HeelPoint}};
  for (const TPieces& c : pieces) {
    const TLastItemPoints loop = LastItemLoopPoints(*NamedCurve(c.Loop));
    TLastItemCrossing back, front;
    if (!LastItemNearestCrossing(loop, true, TopBackPoint, across, *c.BackNear, back) ||
        !LastItemNearestCrossing(loop, true, TopFrontPoint, across, *c.FrontNear, front))
      throw ELastItemError("spline not found (trim curve)");
    // The two pieces share their end points exactly and together make up the whole loop, one
    // running from back to front and the other from front to back.
    TLastItemPoints one = LastItemLoopBetween(loop, back, front), two = LastItemLoopBetween(loop, front, back);
    const TLastItemPoints in = LastItemPointsOf(*NamedCurve(c.InCurve));
    const TLastItemPoints out = LastItemPointsOf(*NamedCurve(c.OutCurve));
    // one is to be the in piece: the pieces change places unless the in curve lies closer to it
    // than the out curve does.
    if (!(LastItemSummedDistance(in, one) < LastItemSummedDistance(out, one))) std::swap(one, two);
    // Both pieces then run from heel to toe, like the in and out curves they belong to.
    LastItemStartNear(one, *c.StartNear);
    LastItemStartNear(two, *c.StartNear);
    SetCurve(c.InName, LastItemSplineOf(one, false, c.InName));
    SetCurve(c.OutName, LastItemSplineOf(two, false, c.OutName));
  }

  // 7. The toe curves, in planes across the last.
  const TLastItemPoints inFeath = LastItemPointsOf(*NamedCurve("inFeathCrv"));
  const TLastItemPoints outFeath = LastItemPointsOf(*NamedCurve("outFeathCrv"));
  {
    TLastItemPoints inBefore, inAfter, outBefore, outAfter;
    TVector3f xi{}, xo{};
    // The feather curves run from the heel, so the After parts are those round the toe.
    if (!LastItemCutAtFirstCrossing(inFeath, Optical70, Along, inBefore, inAfter, xi) ||
        !LastItemCutAtFirstCrossing(outFeath, Optical70, Along, outBefore, outAfter, xo))
      throw ELastItemError("spline-plane intersection not found");
    TLastItemPoints a, b;
    if (!LastItemSectionArcs(WorkModel, xi, xo, Along, a, b)) throw ELastItemError("spline not found");
    const TSysSpline& front = *NamedCurve("trimfrontCrv");
    // The section plane cuts a closed contour; the arc wanted is the one that passes nearer the
    // front trim curve. That curve still has its full length here and is shortened further down.
    if (LastItemSmallestDistance(b, front) < LastItemSmallestDistance(a, front)) std::swap(a, b);
    LastItemStartNear(a, xi);
    SetCurve("toeCrv", LastItemSplineOf(a, false, "toeCrv"));
    TLastItemPoints feathToe = inAfter;
    // Turned round, the out part leads from the toe back to its cut, so the joined curve goes
    // round the toe from xi to xo.
    std::reverse(outAfter.begin(), outAfter.end());
    LastItemJoin(feathToe, outAfter);
    LastItemStartNear(feathToe, xi);
    SetCurve("feathToeCrv", LastItemSplineOf(feathToe, false, "feathToeCrv"));
  }
  TLastItemPoints inSub, inRest, outSub, outRest, frontSub, frontRest;
  TVector3f yi{}, yo{}, yf{};
  if (!LastItemCutAtFirstCrossing(LastItemPointsOf(*NamedCurve("triminFeathUpwCrv")), Optical80, Along, inSub, inRest,
                                  yi) ||
      !LastItemCutAtFirstCrossing(LastItemPointsOf(*NamedCurve("trimoutFeathUpwCrv")), Optical80, Along, outSub,
                                  outRest, yo) ||
      !LastItemCutAtFirstCrossing(LastItemPointsOf(*NamedCurve("trimfrontCrv")), Optical80, Along, frontSub, frontRest,
                                  yf))
    throw ELastItemError("spline-plane intersection not found");
  SetCurve("triminSubFeathUpwCrv", LastItemSplineOf(inSub, false, "triminSubFeathUpwCrv"));
  SetCurve("trimoutSubFeathUpwCrv", LastItemSplineOf(outSub, false, "trimoutSubFeathUpwCrv"));
  // Replaces the front curve by its part up to the plane through Optical80. The old curve is
  // freed, so no reference to it may be kept across this line.
  SetCurve("trimfrontCrv", LastItemSplineOf(frontSub, false, "trimfrontCrv"));
  TLastItemPoints lower = inRest;
  std::reverse(outRest.begin(), outRest.end());
  // Goes from yi round the toe to yo; it is the lower edge of the toe patch.
  LastItemJoin(lower, outRest);
  LastItemStartNear(lower, yi);
  SetCurve("trimLowerToeCrv", LastItemSplineOf(lower, false, "trimLowerToeCrv"));
  auto upper = [&](const TVector3f& From, const char* Name) {
    // yi, yo and the end of frontSub were all cut in the plane through Optical80, so a section
    // square to Along joins them.
    std::unique_ptr<TSysSpline> section = LastItemSection(WorkModel, From, frontSub.back(), Along);
    if (!section) throw ELastItemError("spline not found");
    TLastItemPoints p = LastItemPointsOf(*section);
    LastItemStartNear(p, From);
    SetCurve(Name, LastItemSplineOf(p, false, Name));
    return p;
  };
  TLastItemPoints upperToe = upper(yi, "triminUpperToeCrv");
  TLastItemPoints upperOut = upper(yo, "trimoutUpperToeCrv");
  // The out half is reversed to lead from the front curve down to yo. The joined curve then runs
  // from yi to yo like trimLowerToeCrv, and the two close the loop of the toe patch.
  std::reverse(upperOut.begin(), upperOut.end());
  LastItemJoin(upperToe, upperOut);
  SetCurve("trimUpperToeCrv", LastItemSplineOf(upperToe, false, "trimUpperToeCrv"));
}

// Cuts the rows of a band that runs between two loops: a half-turn fan at the heel, parallel
// planes to the middle point, and a fan at the toe. The centres are passed by value because they
// may be moved here.
void TqeSysObjectLastItem::BandRows(int32_t Side, const TSysSpline& GuideA, const TSysSpline& GuideB,
                                    TVector3f HeelCentre, int32_t HeelPlanes, TVector3f MiddleTo, int32_t MiddleQ,
                                    TVector3f ToeCentre, int32_t ToePlanes) {
  TVector3f w = VectorNormalize3f(VectorCross3f(Up, Along));
  if (Side != 0) w = VectorNegate3f(w);
  // Every plane of the fans and the middle run stands on a vertical line
  // through its centre and must cross both guides beyond it. A centre that
  // lies outside either guide seen from above (the top band's heel and toe
  // centres can) leaves the band's ends without rows, and the trim loop's
  // end curves then fall off the fitted surface: such a centre is moved
  // halfway from the inner guide's middle to its end on that side.
  {
    const TLastItemPoints a = LastItemLoopPoints(GuideA), b = LastItemLoopPoints(GuideB);
    const TLastItemFootprint fa(a, Along, w), fb(b, Along, w);
    // The inner loop is the one with the smaller area; the sign is dropped because the loops may
    // run either way round.
    const bool aInner = std::fabs(fa.TwiceArea) <= std::fabs(fb.TwiceArea);
    const TLastItemPoints& inner = aInner ? a : b;
    auto within = [&](const TVector3f& C) {
      const float x = VectorDot3f(C, Along), y = VectorDot3f(C, w);
      // A loop of fewer than three points encloses nothing, so any centre counts as outside it.
      return fa.P.size() >= 3 && fb.P.size() >= 3 && fa.Inside(x, y) && fb.Inside(x, y);
    };
    if (!inner.empty()) {
      TVector3f middle{0, 0, 0};
      size_t back = 0, front = 0;
      for (size_t i = 0; i < inner.size(); ++i) {
        middle = VectorAdd3f(middle, inner[i]);
        if (VectorDot3f(inner[i], Along) < VectorDot3f(inner[back], Along)) back = i;
        if (VectorDot3f(inner[i], Along) > VectorDot3f(inner[front], Along)) front = i;
      }
      middle = VectorScale3f(middle, 1.0f / float(inner.size()));
      // With the middle at 130 along the last and the end at 30, the centre moves to 80, between
      // the two.
      auto halfway = [&](size_t End) { return VectorScale3f(VectorAdd3f(middle, inner[End]), 0.5f); };
      if (!within(HeelCentre)) HeelCentre = halfway(back);
      if (!within(MiddleTo)) MiddleTo = halfway(front);
      if (!within(ToeCentre)) ToeCentre = halfway(front);
    }
  }
  std::vector<std::unique_ptr<TSysSpline>> rows;
  auto addBetween = [&](const TVector3f& PlanePoint, const TVector3f& Normal, const TVector3f& Dir) {
    if (std::unique_ptr<TSysSpline> row = LastItemRowBetween(WorkModel, GuideA, GuideB, PlanePoint, Normal, Dir))
      rows.push_back(std::move(row));
  };
  LastItemFan(HeelPlanes, kLastItemPi, Along, w,
              [&](const TVector3f& Normal, const TVector3f& Dir) { addBetween(HeelCentre, Normal, Dir); });
  // The planes at both ends are left out, as they stand where the fans stand. A MiddleQ of 1 or
  // less adds none.
  for (int32_t i = 1; i <= MiddleQ - 1; ++i) {
    const TVector3f p =
        VectorAdd3f(HeelCentre, VectorScale3f(VectorSub3f(MiddleTo, HeelCentre), float(i) / float(MiddleQ)));
    addBetween(p, Along, VectorNegate3f(w));
  }
  // The toe fan searches the other way round: from -W over the toe.
  LastItemFan(ToePlanes, 0.75f * kLastItemPi, Along, w, [&](const TVector3f& Normal, const TVector3f& Dir) {
    // Turned round, the search starts along -w where the middle planes left off, points along
    // Along after a quarter turn, and ends 45 degrees past it on the w side.
    addBetween(ToeCentre, Normal, VectorNegate3f(Dir));
  });
  // The second side is ordered from toe to heel, as its loop has the front curve at v = 0.1 and
  // the back curve at 0.9.
  if (Side != 0) std::reverse(rows.begin(), rows.end());
  for (auto& row : rows) Rows->Add(row.release());
}

void TqeSysObjectLastItem::FeatherBandRows(int32_t Side) {
  const int32_t n = DataPointsV;
  // With DataPointsV = 24 this gives 6 heel planes, 6 middle planes from a MiddleQ of 7, and 10
  // toe planes.
  BandRows(Side, *NamedCurve("combFeath2UpCrv"), *NamedCurve("combFeath2InwCrv"), Optical10,
           LastItemRound(3.0 * n / 12.0), Optical90, LastItemRound(4.0 * n / 12.0) - 1, Optical90,
           LastItemRound(5.0 * n / 12.0));
}

void TqeSysObjectLastItem::TopBandRows(int32_t Side) {
  const int32_t n = DataPointsV;
  // Both guides lie one step beyond the loops that trim the band. With DataPointsV = 24 there are
  // 6 heel planes, 10 middle planes and 6 toe planes.
  BandRows(Side, *NamedCurve("combTop2InwCrv"), *NamedCurve("combTop3DownwCrv"), Optical10, LastItemRound(n / 4.0),
           CentreTop90, LastItemRound(n / 2.0) - 1, CentreTop90, LastItemRound(n / 4.0));
}

// Joins points at equal fractions of the two curves by sections in vertical planes. The curves
// must run the same way, or the rows would cross one another.
void TqeSysObjectLastItem::PairRows(const TSysSpline& First, const TSysSpline& Second) {
  const int32_t n = DataPointsV;
  const TLastItemPoints a = LastItemPointsOf(First), b = LastItemPointsOf(Second);
  for (int32_t k = 0; k < n; ++k) {
    const float f = n > 1 ? float(k) / float(n - 1) : 0.0f;
    const TVector3f p = LastItemPointAt(a, f), q = LastItemPointAt(b, f);
    // Where the curves meet, as they can at their ends, the two points define no plane and no row
    // is made.
    if (VectorDistance3f(p, q) < 0.000001f) continue;
    const TVector3f normal = VectorNormalize3f(VectorCross3f(VectorSub3f(q, p), Up));
    if (std::unique_ptr<TSysSpline> row = LastItemSection(WorkModel, p, q, normal)) Rows->Add(row.release());
  }
}

// The rows start on the in curve, which agrees with kPatch4, where the in curve has u = 0.1. They
// reach out to the feather curves while the loop lies further in, so the surface overlaps its
// trim.
void TqeSysObjectLastItem::BottomRows() { PairRows(*NamedCurve("inFeathCrv"), *NamedCurve("outFeathCrv")); }

// The other way round than the bottom: the rows start on the out curve, which has u = 0.1 in
// kPatch7.
void TqeSysObjectLastItem::TopCapRows() { PairRows(*NamedCurve("outTopCrv"), *NamedCurve("inTopCrv")); }

void TqeSysObjectLastItem::ToeCapRows() {
  const int32_t n = DataPointsV;
  const TSysSpline& a = *NamedCurve("toeCrv");
  const TSysSpline& b = *NamedCurve("feathToeCrv");
  const TVector3f w = VectorNormalize3f(VectorCross3f(Up, Along));
  // k runs up to n, so n + 1 planes are spread over the half turn, searching from -w over Along to
  // w. Their centre at 66 percent lies behind the toe curves, which start at 70, so planes near
  // either end may miss them and add no row.
  for (int32_t k = 0; k <= n; ++k) {
    const float theta = n > 0 ? kLastItemPi * float(k) / float(n) : 0.0f;
    const TVector3f normal = VectorAdd3f(VectorScale3f(Along, std::cos(theta)), VectorScale3f(w, std::sin(theta)));
    const TVector3f dir = VectorSub3f(VectorScale3f(Along, std::sin(theta)), VectorScale3f(w, std::cos(theta)));
    std::unique_ptr<TSysSpline> row = LastItemRowBetween(WorkModel, a, b, Optical66, normal, dir);
    // Rows of fewer than six points are dropped, as short pieces near the corners would crowd the
    // grid; the unique_ptr frees them.
    if (row && row->PointCount >= 6) Rows->Add(row.release());
  }
}

// Builds two sides without their toe part, two feather bands, the bottom, two top bands, the top
// cap and the toe cap, in that order of calls. The patches share the single Surface object, so a
// setting changed for one patch holds for the next.
void TqeSysObjectLastItem::BuildNinePatches() {
  CommonStart();
  PrepareNinePatchCurves();
  // No extra samples here, as the rows are not lengthened: their guides already lie beyond the
  // trim loops.
  Surface->SamplesU = DataPointsU;
  constexpr const char* kUpper = "trim curves not found (upper part)";
  constexpr const char* kBottom = "trim curves not found (bottom part)";
  constexpr const char* kToe = "trim curves not found (toe part)";
  // Five curves instead of four: triminUpperToeCrv cuts off the corner at the toe, from (0.9, 0.5)
  // to (0.5, 0.9), and leaves it to the toe cap.
  static constexpr TLoopCurve kPatch0[] = {{"trimBackCrv", 0.1f, 0.9f, 0.1f, 0.1f},
                                           {"triminSubFeathUpwCrv", 0.9f, 0.9f, 0.1f, 0.5f},
                                           {"triminUpperToeCrv", 0.9f, 0.5f, 0.5f, 0.9f},
                                           {"trimfrontCrv", 0.5f, 0.1f, 0.9f, 0.9f},
                                           {"triminTopDownwCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch1[] = {{"trimfrontCrv", 0.1f, 0.5f, 0.1f, 0.1f},
                                           {"trimoutUpperToeCrv", 0.5f, 0.9f, 0.1f, 0.5f},
                                           {"trimoutSubFeathUpwCrv", 0.9f, 0.9f, 0.5f, 0.9f},
                                           {"trimBackCrv", 0.9f, 0.1f, 0.9f, 0.9f},
                                           {"trimoutTopDownwCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  // Patches 2, 3, 5 and 6 share one placement of their four curves.
  auto band = [](const char* A, const char* B, const char* C, const char* D) {
    // A and C are the long edges at u = 0.9 and 0.1, B and D the short ends at v = 0.9 and 0.1.
    // The short ends are swapped between the two sides, because the second side's rows run from
    // toe to heel.
    return std::vector<TLoopCurve>{{A, 0.9f, 0.9f, 0.1f, 0.9f},
                                   {B, 0.9f, 0.1f, 0.9f, 0.9f},
                                   {C, 0.1f, 0.1f, 0.9f, 0.1f},
                                   {D, 0.1f, 0.9f, 0.1f, 0.1f}};
  };
  const std::vector<TLoopCurve> patch2 =
      band("triminFeathInwCrv", "trimfrontFeathCrv", "triminFeathUpwCrv", "trimBackFeathCrv");
  const std::vector<TLoopCurve> patch3 =
      band("trimoutFeathInwCrv", "trimBackFeathCrv", "trimoutFeathUpwCrv", "trimfrontFeathCrv");
  const std::vector<TLoopCurve> patch5 =
      band("triminTopDownwCrv", "trimfrontTopCrv", "triminTopInwCrv", "trimBackTopCrv");
  const std::vector<TLoopCurve> patch6 =
      band("trimoutTopDownwCrv", "trimBackTopCrv", "trimoutTopInwCrv", "trimfrontTopCrv");
  static constexpr TLoopCurve kPatch4[] = {{"trimoutFeathInwCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"triminFeathInwCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch7[] = {{"triminTopInwCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"trimoutTopInwCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch8[] = {{"trimLowerToeCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"trimUpperToeCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  // Fetched after PrepareNinePatchCurves, which creates the first of them and may free curves that
  // it replaces.
  const TSysSpline* combTopDown = NamedCurve("combTopDownwCrv");
  const TSysSpline* centre = NamedCurve("centreCrv");
  const TSysSpline* combFeath = NamedCurve("combFeathCrv");
  for (int32_t side = 0; side < 2; ++side) {
    SideRows(side, *combTopDown, *centre, *combFeath);
    AddPatch(side == 0 ? kPatch0 : kPatch1, 5, &TopBackPoint, kUpper, 9, true);
  }
  FeatherBandRows(0);
  AddPatch(patch2.data(), 4, &HeelPoint, kUpper, 9, true);
  FeatherBandRows(1);
  // On this side the long edge is walked from toe to heel, so its first curve is turned to start
  // at the toe.
  AddPatch(patch3.data(), 4, &ToePoint, kUpper, 9, true);
  BottomRows();
  // The bottom is fitted with half the spans: 10 becomes 5, and 5 becomes 2, as 2.5 rounds to
  // even.
  Surface->SpansU = LastItemRound(PatchesU / 2.0);
  Surface->SpansV = LastItemRound(PatchesV / 2.0);
  AddPatch(kPatch4, 2, nullptr, kBottom, 9, true);
  // The full spans are set again for the patches that follow.
  Surface->SpansU = PatchesU;
  Surface->SpansV = PatchesV;
  TopBandRows(0);
  AddPatch(patch5.data(), 4, &HeelPoint, kUpper, 9, true);
  TopBandRows(1);
  AddPatch(patch6.data(), 4, &ToePoint, kUpper, 9, true);
  TopCapRows();
  AddPatch(kPatch7, 2, nullptr, kBottom, 9, true);
  ToeCapRows();
  AddPatch(kPatch8, 2, nullptr, kToe, 9, true);
  // Cleared only after the toe cap, whose rows are the last to be cut from the mesh.
  WorkModel->ClearMesh();
  WorkModel->Splines->Clear();
}
