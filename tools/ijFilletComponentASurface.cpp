// The rolling-ball fillet surface: solutions, contour lines, contact curves,
// crossing chains, densified cross sections and the implicit function.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/math/wyAngleUnit.h"
#include "foundation/math/wySegment2DUnit.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/wySearchUnit.h"
#include "platform/PointerList.h"
#include "tools/ijFilletComponentA.h"

namespace {

// SegmentDistance returns this for a point outside its strip. It lies just under the largest
// float, so an ordinary distance compares smaller.
constexpr float kNoDistance = 3.4e38f;

TVector3f FilletComponentASurfaceSub(const TVector3f& a, const TVector3f& b) { return VectorSub3f(a, b); }
TVector3f FilletComponentASurfaceAdd(const TVector3f& a, const TVector3f& b) { return VectorAdd3f(a, b); }
TVector3f FilletComponentASurfaceScale(const TVector3f& a, double s) { return VectorScale3f(a, static_cast<float>(s)); }
// The differences are taken in double and rounded once at the end. The fraction is not clamped: a
// 2 and b 6 give 3 at f 0.25.
TVector3f Lerp(const TVector3f& a, const TVector3f& b, double f) {
  return {static_cast<float>(a.X + f * (double(b.X) - a.X)), static_cast<float>(a.Y + f * (double(b.Y) - a.Y)),
          static_cast<float>(a.Z + f * (double(b.Z) - a.Z))};
}
double FilletComponentASurfaceDot(const TVector3f& a, const TVector3f& b) {
  return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z;
}
TVector3f FilletComponentASurfaceCross(const TVector3f& a, const TVector3f& b) {
  return Vector3dTo3f(VectorCross3d(Vector3fTo3d(a), Vector3fTo3d(b)));
}
// A zero vector stays zero: the callers test for it.
TVector3f FilletComponentASurfaceUnit(const TVector3f& v) {
  const double l = std::sqrt(FilletComponentASurfaceDot(v, v));
  return l > 0 ? FilletComponentASurfaceScale(v, 1 / l) : TVector3f{0, 0, 0};
}

TVector3f Point3f(const TVector3d& p) { return Vector3dTo3f(p); }

// The signed distance of X from the cross-section plane of S.
double PlaneDistance(const TijSolution& S, const TVector3f& X) {
  // This is a true distance only for a unit normal. A zero normal, left when centre and contacts
  // lie in one line, gives 0 for every X.
  return FilletComponentASurfaceDot(FilletComponentASurfaceSub(X, S.Centre), S.PlaneNormal);
}

// Zero counts as either side, so a point exactly on a section's plane is accepted by the pair
// before it and by the pair after it.
bool OppositeSides(double a, double b) { return (a <= 0 && b >= 0) || (a >= 0 && b <= 0); }

// The index of the point of List nearest to P; 0 for an empty list.
int32_t NearestIndex(const TPointList& List, const TVector3f& P) {
  const TVector3d p = Vector3fTo3d(P);
  int32_t best = 0;
  double bestD = std::numeric_limits<double>::max();
  for (size_t i = 0; i < List.size(); ++i) {
    const double d = VectorSqrDistance3d(List[i], p);
    // Strictly nearer, so the first of several equally near points wins.
    if (d < bestD) {
      bestD = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// Crossing points From .. To of List (wrapping past the end when To < From),
// points within 0.001 of the one before dropped, at least two points.
void CrossingPolyline(const TPointList& List, int32_t From, int32_t To, std::vector<TVector3f>& Out) {
  Out.clear();
  const int32_t n = static_cast<int32_t>(List.size());
  if (n == 0) return;
  // With 10 points, From 8 and To 2 give 10 - 8 + 2 = 4 steps, visiting 8, 9, 0, 1, 2. Equal
  // indices give no step and a single point, not a full turn.
  const int32_t steps = To >= From ? To - From : n - From + To;
  for (int32_t k = 0; k <= steps; ++k) {
    const TVector3f p = Point3f(List[(From + k) % n]);
    if (!Out.empty() && VectorDistance3f(Out.back(), p) <= 0.001f) continue;
    Out.push_back(p);
  }
  // A lone point is doubled, so the line has a segment of length 0 and DensifyPair treats that
  // side as standing still.
  if (Out.size() < 2) Out.push_back(Out.back());
}

double PolylineLength(const std::vector<TVector3f>& P) {
  double l = 0;
  for (size_t i = 1; i < P.size(); ++i) l += VectorDistance3f(P[i - 1], P[i]);
  return l;
}

// The arc fractions of the interior points of P (0 < i < last).
std::vector<double> InteriorFractions(const std::vector<TVector3f>& P, double Length) {
  // Length must not be 0; DensifyPair calls this only for lines of at least 1e-5. Points at arc
  // lengths 0, 1, 3 and 4 give the fractions 0.25 and 0.75.
  std::vector<double> f;
  double run = 0;
  for (size_t i = 1; i + 1 < P.size(); ++i) {
    run += VectorDistance3f(P[i - 1], P[i]);
    f.push_back(run / Length);
  }
  return f;
}

// The point of polyline P at arc fraction F of its Length.
TVector3f PointAtFraction(const std::vector<TVector3f>& P, double Length, double F) {
  // Segments of length 1 and 3 with F 0.5 give target 2, which lies (2 - 1) / 3 of the way along
  // the second. If rounding keeps the running length below the target, the last point is the
  // answer.
  const double target = F * Length;
  double run = 0;
  for (size_t i = 1; i < P.size(); ++i) {
    const double l = VectorDistance3f(P[i - 1], P[i]);
    if (run + l >= target && l > 0) return Lerp(P[i - 1], P[i], (target - run) / l);
    run += l;
  }
  return P.back();
}

}  // namespace

// ---------------------------------------------------------------------------
// Solutions and lines

void TijSolution::AssignSection(const TijSolution& Source) {
  // Copies everything the section itself needs but leaves SubSolutions alone, so the dense
  // sections made from it do not drag nested lists along.
  Valid = Source.Valid;
  Centre = Source.Centre;
  Contact1 = Source.Contact1;
  Contact2 = Source.Contact2;
  EdgePoint = Source.EdgePoint;
  PlaneNormal = Source.PlaneNormal;
  Index1 = Source.Index1;
  Index2 = Source.Index2;
  Kind = Source.Kind;
  Facet1 = Source.Facet1;
  Facet2 = Source.Facet2;
}

void TijSolution::Assign(const TijSolution& Source) {
  // Without this test a self-assignment would clear the very list it is about to copy.
  if (&Source == this) return;
  AssignSection(Source);
  SubSolutions.clear();
  SubSolutions.reserve(Source.SubSolutions.size());
  // Copy calls Assign again, so the whole tree below is duplicated and the two solutions share no
  // sub-solution.
  for (const auto& s : Source.SubSolutions) SubSolutions.push_back(s->Copy());
}

std::unique_ptr<TijSolution> TijSolution::Copy() const {
  auto c = std::make_unique<TijSolution>();
  c->Assign(*this);
  return c;
}

void TijSolution::UpdatePlaneNormal() {
  // The sign follows the order of the contacts: seen from the centre, Contact1 along X and
  // Contact2 along Y give +Z. Contacts in line with the centre give a zero normal.
  PlaneNormal = FilletComponentASurfaceUnit(FilletComponentASurfaceCross(FilletComponentASurfaceSub(Contact1, Centre),
                                                                         FilletComponentASurfaceSub(Contact2, Centre)));
}

TijLine::TijLine(const TVector2f& AP1, const TVector2f& AP2, bool ABeforeNearest)
    : P1(AP1), P2(AP2), BeforeNearest(ABeforeNearest) {
  // N is D turned a quarter clockwise, so D (1, 0) gives N (0, -1). Points on the line satisfy N ·
  // x = Offset.
  D = VectorNormalize2f(VectorSub2f(P2, P1));
  N = {D.Y, -D.X};
  Offset = VectorDot2f(N, P1);
}

// The sign tells the side, positive towards N. For P1 (0, 0), P2 (4, 0) and A (7, -4) with H 4.5,
// e is 4 and t is 7, so Foot is P2 and the result 5: H bounds the offset from the line, not the
// result. Foot is left unset when kNoDistance is returned.
float TijLine::SegmentDistance(const TVector2f& A, float H, TVector2f& Foot) const {
  const TVector2f a = VectorSub2f(A, P1);
  const float e = VectorDot2f(a, N);
  if (std::fabs(e) >= H) return kNoDistance;
  const float t = VectorDot2f(a, D);
  const float l = VectorDot2f(VectorSub2f(P2, P1), D);
  if (t > 0 && t < l) {
    Foot = VectorAdd2f(P1, VectorScale2f(D, t));
    return e;
  }
  Foot = t <= 0 ? P1 : P2;
  const float d = VectorDistance2f(A, Foot);
  return e < 0 ? -d : d;
}

// ---------------------------------------------------------------------------
// The surface

TijImplicitFilletSurface::TijImplicitFilletSurface(TFilletShape AShape, TSysModel* AModel)
    : FilletShape(AShape), Model(AModel) {}

TijImplicitFilletSurface::~TijImplicitFilletSurface() = default;

void TijImplicitFilletSurface::AddSolution(const TijSolution& Solution) { Solutions.push_back(Solution.Copy()); }

std::unique_ptr<TSysSpline> TijImplicitFilletSurface::MakeContactSpline(bool First) {
  auto spline = std::make_unique<TSysSpline>();
  // The curve is closed, so the last kept contact joins the first. Without a model or solutions it
  // comes back empty.
  spline->SetClosed(true);
  if (!Model || Solutions.empty()) return spline;
  TFacetSearchCubeAbstract* cube = Model->Facets.GetSearchCube();
  TList found;
  bool any = false;
  TVector3f first{}, last{};
  for (const auto& s : Solutions) {
    const TVector3f c = First ? s->Contact1 : s->Contact2;
    // Contacts are thinned against the last kept point and also against the first, so that no tiny
    // span arises where the curve closes. Both are compared as projected points.
    if (any && (VectorDistance3f(c, first) < 0.1f || VectorDistance3f(c, last) < 0.1f)) continue;
    found.Clear();
    if (cube)
      cube->CollectInBox(FilletComponentASurfaceSub(c, {0.5f, 0.5f, 0.5f}),
                         FilletComponentASurfaceAdd(c, {0.5f, 0.5f, 0.5f}), found);
    TVector3f best{};
    float bestD = std::numeric_limits<float>::max();
    for (void* item : found) {
      const auto* f = static_cast<const TSysFacet*>(item);
      TVector3f q;
      PointTriangleClosestPoint3f(c, f->Normal, f->Vertex[0]->Position(), 10000, f->Vertex[1]->Position(),
                                  f->Vertex[2]->Position(), q);
      const float d = VectorDistance3f(c, q);
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
    // No facet near the contact, or no search cube at all, ends the run here; otherwise best would
    // still be the origin.
    if (found.Count() == 0) throw Exception(kFilletFailedText);
    spline->AddPoint(best);
    if (!any) first = best;
    last = best;
    any = true;
  }
  return spline;
}

TSysSpline* TijImplicitFilletSurface::ContactSpline1() {
  // Each call builds a new spline and lets the previous one go, so a pointer from an earlier call
  // must not be kept.
  Curve1 = MakeContactSpline(true);
  return Curve1.get();
}

TSysSpline* TijImplicitFilletSurface::ContactSpline2() {
  Curve2 = MakeContactSpline(false);
  return Curve2.get();
}

void TijImplicitFilletSurface::SetCrossings1(std::vector<TSysFacet*>* Crossed) { SetCrossings(true, Crossed); }
void TijImplicitFilletSurface::SetCrossings2(std::vector<TSysFacet*>* Crossed) { SetCrossings(false, Crossed); }

void TijImplicitFilletSurface::SetCrossings(bool First, std::vector<TSysFacet*>* Crossed) {
  // The contact curve is rebuilt from the current solutions, so crossings must be set again after
  // the solutions change.
  TSysSpline* curve = First ? ContactSpline1() : ContactSpline2();
  TPointList& out = First ? CrossingPoints1 : CrossingPoints2;
  out.clear();
  if (Crossed) Crossed->clear();
  TList path;
  TSysVertex* start = nullptr;
  const TSysFacet* end = curve->TraceOnModel(Model, path, /*SnapFirst=*/false, /*SnapLast=*/false, start, nullptr);
  // The elements: each stretch inside a facet, in path order.
  struct TElement {
    TVector3d A, B;
    bool Taken;
  };
  std::vector<TElement> elements;
  for (void* item : path) {
    auto* list = static_cast<TpuFacetIntersectList*>(item);
    // One facet per non-empty list, in the order of the trace. This order stays even when the
    // crossing points are reversed below.
    if (Crossed && list->Count() > 0) Crossed->push_back(list->GetItem(0)->FacetA);
    for (int32_t k = 0; k < list->Count(); ++k)
      elements.push_back({list->GetItem(k)->StartPoint, list->GetItem(k)->EndPoint, false});
  }
  if (!end || elements.empty()) throw Exception(kFilletFailedText);

  // A stretch of no length (a sample on a facet's side) has no direction:
  // begun there, the chain could take the closing stretch first and run
  // backwards.
  size_t first = 0;
  while (first + 1 < elements.size() && VectorSqrDistance3d(elements[first].A, elements[first].B) == 0) ++first;
  out.push_back(elements[first].A);
  out.push_back(elements[first].B);
  elements[first].Taken = true;
  size_t placed = 1;
  // Each pass hangs on every free stretch that meets the tail, in either direction. Stretches
  // stored in path order need a single pass; a pass that places none means the path is broken, and
  // the run fails rather than loop forever.
  while (placed < elements.size()) {
    bool added = false;
    for (TElement& e : elements) {
      if (e.Taken) continue;
      // Read anew for each stretch, because the tail moves with every point added. The match is
      // exact, with no tolerance, so joined stretches must carry identical coordinates.
      const TVector3d& tail = out.back();
      if (e.A.X == tail.X && e.A.Y == tail.Y && e.A.Z == tail.Z) {
        out.push_back(e.B);
      } else if (e.B.X == tail.X && e.B.Y == tail.Y && e.B.Z == tail.Z) {
        out.push_back(e.A);
      } else {
        continue;
      }
      e.Taken = true;
      ++placed;
      added = true;
    }
    if (!added) throw Exception(kFilletFailedText);
  }

  // Oriented like the curve: the list positions nearest to consecutive
  // control points vote for the way the list runs. A local comparison of
  // step directions at single points, where the chain may double back over
  // a sample lying on a facet's side, misled on a plain cylinder rim.
  std::vector<int32_t> at;
  // Needs the finished chain: the positions are indices into out, and the votes compare them along
  // it.
  for (const TSysVertex* p : curve->Points()) at.push_back(NearestIndex(out, p->Position()));
  const int32_t size = static_cast<int32_t>(out.size());
  int32_t votes = 0;
  // A closed curve gets one more vote, for the step from its last control point back to the first.
  for (size_t i = 0; i + 1 < at.size() + (curve->GetClosed() ? 1 : 0); ++i) {
    // The step is counted forwards round the list. With 100 points, 90 to 10 is 20 steps and votes
    // +1, while 10 to 90 is 80 steps and votes -1. Control points sharing an index do not vote.
    const int32_t step = ((at[(i + 1) % at.size()] - at[i]) % size + size) % size;
    if (step != 0) votes += 2 * step < size ? 1 : -1;
  }
  if (votes < 0) std::reverse(out.begin(), out.end());
}

void TijImplicitFilletSurface::Densify() {
  // Both crossing chains must be set by now. Normals and indices are completed for all solutions
  // first, because DensifyPair also reads those of the following solution.
  for (auto& s : Solutions) {
    s->UpdatePlaneNormal();
    s->Index1 = NearestIndex(CrossingPoints1, s->Contact1);
    s->Index2 = NearestIndex(CrossingPoints2, s->Contact2);
  }
  // The last solution is paired with the first, which closes the ring of sections.
  for (size_t i = 0; i < Solutions.size(); ++i) DensifyPair(*Solutions[i], *Solutions[(i + 1) % Solutions.size()]);
}

// Fills S with the sections from S to T: copies of both ends, and between them one section for
// each interior crossing point of either contact line. The result replaces any earlier
// SubSolutions.
void TijImplicitFilletSurface::DensifyPair(TijSolution& S, const TijSolution& T) {
  std::vector<TVector3f> line1, line2;
  CrossingPolyline(CrossingPoints1, S.Index1, T.Index1, line1);
  CrossingPolyline(CrossingPoints2, S.Index2, T.Index2, line2);
  const double l1 = line1.empty() ? 0 : PolylineLength(line1);
  const double l2 = line2.empty() ? 0 : PolylineLength(line2);

  std::vector<std::unique_ptr<TijSolution>> subs;
  auto first = std::make_unique<TijSolution>();
  first->AssignSection(S);
  subs.push_back(std::move(first));
  auto add = [&](const TVector3f& c1, const TVector3f& c2, double f) {
    auto x = std::make_unique<TijSolution>();
    // Kind, facets and indices stay those of S; the contacts, the centre, the normal and the edge
    // point are set anew.
    x->AssignSection(S);
    x->Contact1 = c1;
    x->Contact2 = c2;
    x->Centre = Lerp(S.Centre, T.Centre, f);
    x->UpdatePlaneNormal();
    const TVector3f e = Lerp(S.EdgePoint, T.EdgePoint, f);
    // The blended edge point need not lie in the new section's plane, so its offset along the
    // normal is taken off. This must follow UpdatePlaneNormal.
    x->EdgePoint = FilletComponentASurfaceSub(
        e, FilletComponentASurfaceScale(
               x->PlaneNormal, FilletComponentASurfaceDot(FilletComponentASurfaceSub(e, x->Centre), x->PlaneNormal)));
    subs.push_back(std::move(x));
  };
  // A shorter line counts as standing still: its contact stays at that of S, and no fraction is
  // formed by dividing by a length near 0. With both lines short, only the two end sections
  // remain.
  const bool long1 = l1 >= 1e-5, long2 = l2 >= 1e-5;
  if (long1 && !long2) {
    const std::vector<double> f = InteriorFractions(line1, l1);
    for (size_t i = 0; i < f.size(); ++i) add(line1[i + 1], S.Contact2, f[i]);
  } else if (long2 && !long1) {
    const std::vector<double> f = InteriorFractions(line2, l2);
    for (size_t i = 0; i < f.size(); ++i) add(S.Contact1, line2[i + 1], f[i]);
  } else if (long1 && long2) {
    const std::vector<double> f1 = InteriorFractions(line1, l1), f2 = InteriorFractions(line2, l2);
    size_t i = 0, j = 0;
    // Merges the two rising lists of fractions so the sections stay in order from S to T: 0.25 and
    // 0.75 against 0.5 give 0.25, 0.5, 0.75. The side without a point there is interpolated. Equal
    // fractions give two sections, the first line's ahead.
    while (i < f1.size() || j < f2.size()) {
      if (j >= f2.size() || (i < f1.size() && f1[i] <= f2[j])) {
        add(line1[i + 1], PointAtFraction(line2, l2, f1[i]), f1[i]);
        ++i;
      } else {
        add(PointAtFraction(line1, l1, f2[j]), line2[j + 1], f2[j]);
        ++j;
      }
    }
  }
  auto last = std::make_unique<TijSolution>();
  last->AssignSection(T);
  subs.push_back(std::move(last));
  S.SubSolutions = std::move(subs);
}

// Searches in two stages, first the pair of solutions around X and then the pair of dense sections
// inside it. Densify must have run, since a solution without sub-solutions ends in the exception.
void TijImplicitFilletSurface::FindCrossSection(const TVector3f& X, TijSolution& Section) const {
  const size_t n = Solutions.size();
  const TijSolution* pick = nullptr;
  double pickD = std::numeric_limits<double>::max();
  for (size_t i = 0; i < n; ++i) {
    const TijSolution& a = *Solutions[i];
    const TijSolution& b = *Solutions[(i + 1) % n];
    if (!OppositeSides(PlaneDistance(a, X), PlaneDistance(b, X))) continue;
    // On a closed edge the planes can also enclose X from the far side of the loop; the nearer
    // centre decides between such pairs.
    const double d = VectorSqrDistance3f(a.Centre, X);
    if (d < pickD) {
      pickD = d;
      pick = &a;
    }
  }
  if (!pick) throw Exception(kFilletFailedText);

  const auto& subs = pick->SubSolutions;
  const TijSolution* r = nullptr;
  const TijSolution* s = nullptr;
  double dr = 0, ds = 0;
  double best = std::numeric_limits<double>::max();
  // Written as i + 1 < size so that an empty list does not wrap the unsigned count.
  for (size_t i = 0; i + 1 < subs.size(); ++i) {
    const double a = PlaneDistance(*subs[i], X), b = PlaneDistance(*subs[i + 1], X);
    if (!OppositeSides(a, b)) continue;
    const double d = VectorSqrDistance3f(subs[i]->Centre, X);
    if (d < best) {
      best = d;
      r = subs[i].get();
      s = subs[i + 1].get();
      dr = a;
      ds = b;
    }
  }
  if (!r) throw Exception(kFilletFailedText);
  // Distances -1 to r and 3 to s give a sum of 4 and a weight of 0.25, so the section lies a
  // quarter of the way from r to s.
  const double sum = std::fabs(dr) + std::fabs(ds);
  // X on both planes at once: either end serves.
  const double ws = sum > 0 ? std::fabs(dr) / sum : 0;
  // Only the four points are blended afterwards; PlaneNormal, indices and facets remain those of
  // r.
  Section.AssignSection(*r);
  Section.Centre = Lerp(r->Centre, s->Centre, ws);
  Section.Contact1 = Lerp(r->Contact1, s->Contact1, ws);
  Section.Contact2 = Lerp(r->Contact2, s->Contact2, ws);
  Section.EdgePoint = Lerp(r->EdgePoint, s->EdgePoint, ws);
  // The blended centre is moved into the plane through X and both contacts. ValueAndGradient works
  // in two dimensions and relies on these four points sharing a plane.
  const TVector3f normal = FilletComponentASurfaceUnit(FilletComponentASurfaceCross(
      FilletComponentASurfaceSub(Section.Contact1, X), FilletComponentASurfaceSub(Section.Contact2, X)));
  Section.Centre = FilletComponentASurfaceSub(
      Section.Centre, FilletComponentASurfaceScale(
                          normal, FilletComponentASurfaceDot(FilletComponentASurfaceSub(Section.Centre, X), normal)));
}

// Negative nearer to the centre than the mean contact distance: at distance 3, with contacts at 4
// and 6, the value is 3 - 5 = -2. The fillet shape plays no part here.
double TijImplicitFilletSurface::Value(const TVector3f& p) {
  TijSolution section;
  FindCrossSection(p, section);
  const TVector3f& m = section.Centre;
  return VectorDistance3f(p, m) -
         (double(VectorDistance3f(m, section.Contact1)) + VectorDistance3f(m, section.Contact2)) / 2;
}

// Where a result is set, p + value * gradient is the surface point on the ray from the section's
// centre through p, so the sign of value has meaning only together with gradient. Early returns
// leave both at zero; a point without a section raises.
void TijImplicitFilletSurface::ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) {
  value = 0;
  gradient = {0, 0, 0};
  TijSolution section;
  FindCrossSection(p, section);
  const TVector3f m = section.Centre;
  const TVector3f e1 = FilletComponentASurfaceUnit(FilletComponentASurfaceSub(section.Contact1, m));
  // The double cross product is the part of Contact2 - m across e1, reversed. Contact2 therefore
  // has a Y of 0 or less in this frame, and Contact1 lies on the positive X axis.
  const TVector3f e2 = FilletComponentASurfaceUnit(FilletComponentASurfaceCross(
      e1, FilletComponentASurfaceCross(e1, FilletComponentASurfaceSub(section.Contact2, m))));
  auto plane = [&](const TVector3f& q) {
    const TVector3f d = FilletComponentASurfaceSub(q, m);
    return TVector2f{static_cast<float>(FilletComponentASurfaceDot(d, e1)),
                     static_cast<float>(FilletComponentASurfaceDot(d, e2))};
  };
  const TVector2f c1 = plane(section.Contact1), c2 = plane(section.Contact2), x = plane(p);
  const TVector2f xu = VectorNormalize2f(x);
  const double sector = double(VectorAngle2f(VectorNormalize2f(c1), xu)) + VectorAngle2f(xu, VectorNormalize2f(c2));
  if (sector < 2 * std::numbers::pi) return;

  double v = 0;
  TVector3f g{};
  if (FilletShape == fs_Round) {
    const double t = VectorDistance3f(section.Contact1, m);
    // An ellipse about the centre with half-axis t along e1 and semi along e2, passing through
    // both contacts; rho is its radius towards p. For t 5 and c2 (3, -4), semi is sqrt(16 / 0.64)
    // = 5, a circle.
    const double semi = std::sqrt(double(c2.Y) * c2.Y / (1 - double(c2.X) * c2.X / (t * t)));
    const double rho = 1 / std::sqrt(double(xu.X) * xu.X / (t * t) + double(xu.Y) * xu.Y / (semi * semi));
    v = VectorLength2f(x) - rho;
    g = FilletComponentASurfaceScale(
        FilletComponentASurfaceUnit(
            FilletComponentASurfaceAdd(FilletComponentASurfaceScale(e1, xu.X), FilletComponentASurfaceScale(e2, xu.Y))),
        -1);
  } else {
    TVector2f q{};
    bool ok = false;
    // The chamfer is the straight line between the contacts, met by the ray from the centre
    // through p. Without an intersection the zero result stands.
    LineIntersection2f(c1, c2, {0, 0}, x, 1e-8f, q, ok);
    if (!ok) return;
    const TVector3f qq = FilletComponentASurfaceAdd(
        m, FilletComponentASurfaceAdd(FilletComponentASurfaceScale(e1, q.X), FilletComponentASurfaceScale(e2, q.Y)));
    const TVector3f d = FilletComponentASurfaceSub(qq, p);
    const double len = std::sqrt(FilletComponentASurfaceDot(d, d));
    // Both branches lead p to the same point qq; value and gradient merely change sign together
    // once p is at least as far from the chord as from the centre.
    if (len >= VectorDistance3f(p, m)) {
      g = FilletComponentASurfaceScale(FilletComponentASurfaceUnit(d), -1);
      v = -len;
    } else {
      g = FilletComponentASurfaceUnit(d);
      v = len;
    }
  }
  // Catches degenerate sections, such as a c2.X beyond t, whose negative root makes the round case
  // NaN.
  if (std::isnan(v) || std::isnan(g.X) || std::isnan(g.Y) || std::isnan(g.Z)) return;
  value = static_cast<float>(v);
  gradient = g;
}

// ---------------------------------------------------------------------------
// The ball objective

double TijOffsetSurfaceEvaluation::Evaluate(const TParameterVector& params) {
  const TVector3f x{static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
  TSysFacet* f = nullptr;
  // A search that is not set counts as distance 0, which adds the constant 1000 * Radius² and does
  // not move the minimum.
  const double d1 = Search1 ? Search1->FindClosestFacet(x, 1000, f) : 0;
  const double d2 = Search2 ? Search2->FindClosestFacet(x, 1000, f) : 0;
  // The penalty vanishes where both signed distances equal -Radius, that is, a ball touching both
  // surfaces from their negative side. Among such centres the one nearest EdgePoint wins. With
  // Radius 2, a distance of -1.9 costs 1000 * 0.01 = 10.
  return VectorSqrDistance3f(x, EdgePoint) + 1000 * ((d1 + Radius) * (d1 + Radius) + (d2 + Radius) * (d2 + Radius));
}
