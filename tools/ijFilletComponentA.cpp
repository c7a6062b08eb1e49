// The implicit fillet component: the run's frame, the region around the
// edge and the ball solutions along it.

#include "tools/ijFilletComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/lyLaPackBinding.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "tools/ijFilletRun.h"

WB_REGISTER_CLASS(TijFilletComponentA);

namespace {

TVector3f Sub(const TVector3f& a, const TVector3f& b) { return VectorSub3f(a, b); }
TVector3f Add(const TVector3f& a, const TVector3f& b) { return VectorAdd3f(a, b); }
TVector3f Scale(const TVector3f& a, double s) { return VectorScale3f(a, static_cast<float>(s)); }
// Summed in double, because the differences of nearby float coordinates that go in here nearly
// cancel.
double Dot(const TVector3f& a, const TVector3f& b) { return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z; }
TVector3f Cross(const TVector3f& a, const TVector3f& b) {
  return Vector3dTo3f(VectorCross3d(Vector3fTo3d(a), Vector3fTo3d(b)));
}
// A zero vector stays zero instead of becoming NaN; RefineCrossSection tests for that result.
TVector3f Unit(const TVector3f& v) {
  const double l = std::sqrt(Dot(v, v));
  return l > 0 ? Scale(v, 1 / l) : TVector3f{0, 0, 0};
}

[[noreturn]] void Fail(const char* Text = kFilletFailedText) { throw Exception(Text); }

}  // namespace

// ---------------------------------------------------------------------------
// The component

TijFilletComponentA::TijFilletComponentA() = default;
TijFilletComponentA::~TijFilletComponentA() = default;

// Works on a copy of IModel in OModel, so the two must be different models for the copying back to
// restore anything. Answers 0, or -1 with the reason in MessageText. The result arrays are emptied
// before the first check, so a run that fails early leaves nothing of the run before.
int32_t TijFilletComponentA::Execute() {
  MessageText.clear();
  EdgePoints.clear();
  ContactPoints1.clear();
  ContactPoints2.clear();
  BallCentres.clear();
  CrossingPoints1.clear();
  CrossingPoints2.clear();
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (!IModel) {
    MessageText = "IModel = nil";
    return -1;
  }
  surface_.reset();
  try {
    OModel->Assign(*IModel);
    OModel->BuildVertexFacetLinks(/*UsePool=*/true);
    {
      // The inner scope ends the run, and with it the work model, before OModel is assigned again.
      TRun run(*this, *OModel);
      run.Execute();
    }
    // The run cuts the region out and welds it back; the arrays are all
    // this mode is for, so the mesh is given back exactly as it came.
    if (OnlyCalcVectors) OModel->Assign(*IModel);
    return 0;
  } catch (const Exception& e) {
    MessageText = e.Message();
  } catch (const std::exception& e) {
    MessageText = e.what();
  }
  // Reached only after an exception: the region may be cut out of OModel by then, so the input is
  // copied in again.
  OModel->Assign(*IModel);
  return -1;
}

// Shares Count samples among Points consecutive groups of about g = Count / Points each. For 10
// samples and 4 points g is 2.5, and the groups are 0-2, 3-4, 5-7 and 8-9 with the base samples 1,
// 4, 6 and 9. Last is one past the group's end.
std::vector<TijFilletComponentA::TSimplifiedGroup> TijFilletComponentA::SimplifiedGroups(int32_t Count,
                                                                                         int32_t Points) {
  std::vector<TSimplifiedGroup> groups;
  if (Count <= 0 || Points <= 0) return groups;
  const double g = double(Count) / Points;
  int32_t used = 0;
  for (int32_t d = 0; d < Points; ++d) {
    // The sample nearest the middle of the group's share. The limit matters when samples are few:
    // with 1 sample for 4 points the last share would round to sample 1, which does not exist.
    const int32_t base = std::min(Count - 1, static_cast<int32_t>(std::nearbyint(g * (d + 0.5))));
    const double limit = g * (d + 1);
    const int32_t first = used;
    while (used < Count && used < limit) ++used;
    // With fewer samples than points some shares get none and are left out, so there may be fewer
    // groups than Points but no empty one.
    if (used > first) groups.push_back({base, first, used});
  }
  return groups;
}

// Finds the centre M at depth R below both planes, against their unit normals, and level with P
// along the line where the planes meet. These are three linear equations. With N1 = X, N2 = Y, R =
// 2 and V1, V2 and P at zero, M is (-2, -2, 0).
bool TijFilletComponentA::BallCentre(const TVector3f& N1, const TVector3f& V1, const TVector3f& N2, const TVector3f& V2,
                                     const TVector3f& P, float R, TVector3f& M) {
  // Planes within about a quarter of a degree of parallel have no usable common line, and the
  // system would be close to singular.
  if (std::fabs(std::fabs(Dot(N1, N2)) - 1) <= 1e-5) return false;
  const TVector3f A = Unit(Cross(N1, N2));
  // Column-major rows N1, N2, A.
  double a[9] = {N1.X, N2.X, A.X, N1.Y, N2.Y, A.Y, N1.Z, N2.Z, A.Z};
  double b[3] = {Dot(N1, V1) - R, Dot(N2, V2) - R, Dot(A, P)};
  const int32_t n = 3, one = 1;
  int32_t pivots[3] = {0, 0, 0};
  int32_t info = 0;
  // Replaces the matrix by its LU factors; a result above zero reports a zero pivot.
  dgetrf_(&n, &n, a, &n, pivots, &info);
  if (info != 0) return false;
  // The last argument is the length of the string "N", which Fortran expects after the other
  // arguments.
  dgetrs_("N", &n, &one, a, &n, pivots, b, &n, &info, 1);
  if (info != 0 || !std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2])) return false;
  M = {static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2])};
  const TVector3f away = Sub(M, P);
  const double d = std::sqrt(Dot(away, away));
  // On a sharp edge the centre runs far away from P. It is pulled back to four radii in the same
  // direction and then no longer lies at depth R below both planes.
  if (d > 4.0 * R) M = Add(P, Scale(away, 4.0 * R / d));
  return true;
}

// ---------------------------------------------------------------------------
// The run

TijFilletComponentA::TRun::TRun(TijFilletComponentA& AOwner, TSysModel& AOutput)
    : owner_(AOwner), output_(AOutput), facetSearch_(std::make_unique<TSearch3D>()) {}

TijFilletComponentA::TRun::~TRun() {
  // The work model goes with the run: nothing the component keeps may
  // point into it.
  if (surface_) {
    // The positions in the solutions stay usable after the run; only the pointers are cleared.
    surface_->Model = nullptr;
    for (auto& s : surface_->Solutions) {
      s->Facet1 = s->Facet2 = nullptr;
      for (auto& t : s->SubSolutions) t->Facet1 = t->Facet2 = nullptr;
    }
  }
}

// The order is fixed: SelectRegion marks the facets that ExtractWorkModel takes out of the output,
// SolveAlongEdge needs the facet search and the edge copies made there, and the weld joins the
// region to the output again. Each failure leaves by an exception, which the component turns into
// its message.
void TijFilletComponentA::TRun::Execute() {
  const TSysEdgeVertexPtrList* loop = owner_.EdgeVertexPtrList;
  if (!loop || loop->Count < 4) Fail("Too few edge points");
  if (!loop->Circular) Fail("The edge vertex pointer list should be cyclic.");

  owner_.SetProgressPercent(0);
  SelectRegion();
  ExtractWorkModel();
  // The component owns the surface, so the solutions outlive the run; surface_ in the run is only
  // a borrowed pointer.
  owner_.surface_ = std::make_unique<TijImplicitFilletSurface>(owner_.FilletShape, work_.get());
  surface_ = owner_.surface_.get();
  SolveAlongEdge();
  if (surface_->Solutions.size() <= 3) Fail("Too few circle points found.");
  owner_.SetProgressPercent(10);
  if (!owner_.OnlyCalcVectors) {
    if (owner_.Organic)
      MeshOrganic();
    else
      MeshStraight();
  }
  WeldBoundaryVertices(&output_, work_.get());
  // From here on the solutions' facet pointers must not be followed; the destructor only
  // overwrites them.
  work_.reset();
  output_.Facets.AndFlags(~1u);
  owner_.SetProgressPercent(100);
}

// Marks with flag 1 the facets around the edge and fills edge_ and edgeAt_ in loop order. From
// each edge vertex it walks over neighbouring facets as far as five radii, so a wall that is near
// in space but joined only by a longer way round is not taken in by this walk.
void TijFilletComponentA::TRun::SelectRegion() {
  TSearch3D vertices;
  if (vertices.BuildForVertices(output_, /*SelectedOnly=*/false) != 0) Fail();
  output_.Facets.AndFlags(~1u);
  // Holds for each vertex the number of the last edge vertex whose walk reached it. A mark from an
  // earlier walk counts as unvisited, so the map need not be emptied between walks.
  std::unordered_map<const TSysVertex*, int32_t> visit;
  visit.reserve(static_cast<size_t>(output_.Vertices.Count));
  const float reach = 5 * owner_.Radius;
  std::vector<TSysVertex*> stack;
  int32_t i = 0;
  const TSysVertex* previous = nullptr;
  for (TSysVertex* e : *owner_.EdgeVertexPtrList) {
    // A loop that repeats its start at its end (or any vertex twice in a
    // row) would make a segment without direction.
    if (e == previous ||
        (i > 0 && e == owner_.EdgeVertexPtrList->First->Vertex && e == owner_.EdgeVertexPtrList->LastNode()->Vertex))
      continue;
    previous = e;
    const TVector3f at = e->Position();
    TSysVertex* nearest = nullptr;
    vertices.FindClosestVertex(at, 1, nearest);
    // The edge is matched by place and not by pointer, since its vertices need not belong to the
    // output. One with no output vertex within a distance of 1 ends the run.
    if (!nearest || VectorDistance3f(nearest->Position(), at) > 1) Fail();
    edge_.push_back(nearest);
    edgeAt_.push_back(nearest->Position());
    stack.assign(1, nearest);
    while (!stack.empty()) {
      TSysVertex* v = stack.back();
      stack.pop_back();
      int32_t& mark = visit.try_emplace(v, -1).first->second;
      // A vertex out of reach ends the walk there, but the facet that led to it is already marked,
      // so the region goes slightly beyond the five radii.
      if (mark == i || VectorDistance3f(v->Position(), at) >= reach) continue;
      mark = i;
      for (TSysFacet* f : FacetsOf(v)) {
        f->Flags |= 1;
        for (TSysVertex* c : f->Vertex) {
          auto it = visit.find(c);
          if (it == visit.end() || it->second != i) stack.push_back(c);
        }
      }
    }
    ++i;
  }
  // Widens the selection once more, after all walks are done.
  ExtendFacetSelection(&output_, 5);
}

void TijFilletComponentA::TRun::ExtractWorkModel() {
  work_ = std::make_unique<TSysModel>();
  ExtractSelectedFacets(&output_, work_.get());
  work_->BuildVertexFacetLinks(/*UsePool=*/true);
  // Covers the region alone; all later nearest-facet questions are answered from the work model.
  if (facetSearch_->BuildForFacets(*work_, /*SelectedOnly=*/false, nullptr, 0, 0) != 0) Fail();
  // The edge as the work model's copies of its vertices.
  TSearch3D copies;
  if (copies.BuildForVertices(*work_, /*SelectedOnly=*/false) != 0) Fail();
  // The output's vertices may be gone with their facets: only their places
  // count.
  for (size_t i = 0; i < edge_.size(); ++i) {
    TSysVertex* w = nullptr;
    copies.FindClosestVertex(edgeAt_[i], 1, w);
    // The copies should lie exactly on the noted places, hence the much tighter limit than in
    // SelectRegion. It also catches an edge vertex that did not come along with the region.
    if (!w || VectorDistance3f(w->Position(), edgeAt_[i]) > 1e-5f) Fail();
    edge_[i] = w;
  }
}

// Takes the nearest facet and then the nearest point of that triangle, so Q may lie inside a
// facet, on a side or at a corner. False when the search finds no facet.
bool TijFilletComponentA::TRun::ClosestSurfacePoint(const TVector3f& P, TVector3f& Q) {
  TSysFacet* f = nullptr;
  facetSearch_->FindClosestFacet(P, 1000, f);
  if (!f) return false;
  PointTriangleClosestPoint3f(P, f->Normal, f->Vertex[0]->Position(), 10000, f->Vertex[1]->Position(),
                              f->Vertex[2]->Position(), Q);
  return true;
}

// Sets up the ball for one edge point from the two facets at its segment: the centre from their
// planes, the contacts from the real surface. False drops the sample.
bool TijFilletComponentA::TRun::SolveSample(int32_t Segment, const TVector3f& P, TijSolution& S) {
  const size_t n = edge_.size();
  TSysVertex* s = edge_[static_cast<size_t>(Segment)];
  TSysVertex* r = edge_[(static_cast<size_t>(Segment) + 1) % n];
  TSysFacet *fa = nullptr, *fb = nullptr;
  // Both facets are needed, so a segment on the mesh border, or one whose ends share no mesh edge,
  // has no solution.
  if (!work_->Facets.GetEdgeFacets(s, r, fa, fb) || !fb) return false;
  auto runsForward = [&](const TSysFacet* f) {
    const int32_t k = f->IndexOfVertex(s);
    return k < 3 && f->Vertex[(k + 1) % 3] == r;
  };
  // The facet that runs from s to r in its own corner order is the second one. In a consistently
  // oriented mesh this keeps each contact on the same side all along the loop.
  TSysFacet* f2 = runsForward(fa) ? fa : fb;
  TSysFacet* f1 = f2 == fa ? fb : fa;
  const TVector3f n1 = Unit(f1->Normal), n2 = Unit(f2->Normal);
  TVector3f m;
  if (!BallCentre(n1, f1->Vertex[0]->Position(), n2, f2->Vertex[0]->Position(), P, owner_.Radius, m)) return false;
  // The foot of the centre on the plane through P. With P at zero, n1 = X and the centre at (-2,
  // -2, 0) it is (0, -2, 0). On a curved surface this lies off the mesh, so ClosestSurfacePoint
  // moves it there.
  const TVector3f onPlane1 = Sub(m, Scale(n1, Dot(Sub(m, P), n1)));
  const TVector3f onPlane2 = Sub(m, Scale(n2, Dot(Sub(m, P), n2)));
  if (!ClosestSurfacePoint(onPlane1, S.Contact1) || !ClosestSurfacePoint(onPlane2, S.Contact2)) return false;
  S.Centre = m;
  S.EdgePoint = P;
  S.UpdatePlaneNormal();
  S.Kind = 2;
  S.Valid = true;
  S.Facet1 = f1;
  S.Facet2 = f2;
  return true;
}

bool TijFilletComponentA::TRun::BallIsValid(const TVector3f& M) {
  // Both searches are the one facet search of the work model.
  TSysFacet* f = nullptr;
  const float d = facetSearch_->FindClosestFacet(M, 1000, f);
  // The distance is negative below the surface, so a ball that just touches has -R. With R = 2 it
  // passes from about -2.02 to -1.98; a value nearer zero means that some facet cuts into the
  // ball.
  return f && std::fabs(d + owner_.Radius) <= 0.01f * owner_.Radius;
}

// Searches for a better centre from the present one, with first steps of a quarter radius. Only
// the centre changes: contacts and plane normal are out of date until RefineCrossSection sets them
// again.
void TijFilletComponentA::TRun::OptimiseBall(TijSolution& S) {
  TijOffsetSurfaceEvaluation evaluation;
  evaluation.EdgePoint = S.EdgePoint;
  evaluation.Search1 = facetSearch_.get();
  evaluation.Search2 = facetSearch_.get();
  evaluation.Radius = owner_.Radius;
  evaluation.Model = work_.get();
  TvoDownhillSimplex simplex(&evaluation, 0.25 * owner_.Radius, {S.Centre.X, S.Centre.Y, S.Centre.Z});
  simplex.MaxIterations = 50;
  simplex.Minimize();
  if (simplex.BestParameters.size() == 3)
    S.Centre = {static_cast<float>(simplex.BestParameters[0]), static_cast<float>(simplex.BestParameters[1]),
                static_cast<float>(simplex.BestParameters[2])};
}

// Finds the normal of the plane in which the loop bends near the segment, as the cross product of
// a chord ahead and a chord behind. Short chords say little: two of length 0.5 give at most 0.25,
// below the 0.3 asked for, so the chords are lengthened until the product is large enough.
bool TijFilletComponentA::BendingDirection(const std::vector<TVector3f>& Loop, int32_t Segment, const TVector3f& P,
                                           TVector3f& B) {
  const int32_t n = static_cast<int32_t>(Loop.size());
  if (n < 3) return false;
  // Wraps round the loop both ways. The remainder of a negative number is negative in C++, hence
  // the added n: -1 in a loop of 10 gives 9.
  auto at = [&](int32_t k) { return Loop[static_cast<size_t>(((k % n) + n) % n)]; };
  const TVector3f s = at(Segment);
  int32_t ahead = 1, behind = 1;
  // Once the two chords meet round the loop every pair has been tried: a
  // loop along a line or a sliver has no bending direction.
  while (ahead + behind < n) {
    const TVector3f c = Cross(Sub(at(Segment + ahead), s), Sub(at(Segment - behind), s));
    if (std::sqrt(Dot(c, c)) > 0.3) {
      B = Unit(c);
      return true;
    }
    // Lengthens the chord whose next vertex is nearer to P, which keeps the two about balanced
    // where vertices are unevenly spaced.
    if (VectorDistance3f(at(Segment + ahead + 1), P) <= VectorDistance3f(at(Segment - behind - 1), P))
      ++ahead;
    else
      ++behind;
  }
  return false;
}

// Replaces the contacts by the points nearest to the centre on the surface's section through the
// edge point, one on each side of the edge. The centre itself is kept. False when there is no
// bending direction, no section or nothing on one side.
bool TijFilletComponentA::TRun::RefineCrossSection(int32_t Segment, TijSolution& S) {
  const TVector3f p = S.EdgePoint, m3 = S.Centre;
  const TVector3f t = Unit(Sub(edge_[(static_cast<size_t>(Segment) + 1) % edge_.size()]->Position(),
                               edge_[static_cast<size_t>(Segment)]->Position()));
  TVector3f b;
  std::vector<TVector3f> loop(edge_.size());
  for (size_t i = 0; i < edge_.size(); ++i) loop[i] = edge_[i]->Position();
  if (!BendingDirection(loop, Segment, p, b)) return false;
  // The plane's normal is at right angles to both the bending direction and the line to the
  // centre, so the plane holds the edge point and the centre. It is zero when the centre lies on
  // the point or straight along b.
  TVector3f q = Unit(Cross(b, Sub(m3, p)));
  if (Dot(q, q) == 0) return false;
  // Turned to follow the loop, so that neighbouring samples get planes facing the same way.
  if (Dot(q, t) < 0) q = Scale(q, -1);
  // q + X has no part across q when q lies along X; Y serves then.
  const TVector3f w = std::fabs(q.X) > 0.9f ? Add(q, {0, 1, 0}) : Add(q, {1, 0, 0});
  // The part of w across q. For q = X, w is (1, 1, 0), which gives u1 = (0, 1, 0) and u2 = (0, 0,
  // -1).
  const TVector3f u1 = Unit(Sub(w, Scale(q, Dot(w, q))));
  const TVector3f u2 = Cross(u1, q);
  auto plane = [&](const TVector3f& v) {
    const TVector3f d = Sub(v, p);
    return TVector2f{static_cast<float>(Dot(u1, d)), static_cast<float>(Dot(u2, d))};
  };
  // The centre lies in the plane already, so nothing is lost by going to two dimensions.
  const TVector2f m = plane(m3);

  // The facet walk, not the plane cut: the work model is an open band, whose
  // section runs from border to border, and the cut's route keeps only the
  // closed loops that lie wholly in the plane.
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(work_.get(), p, q));
  if (!layer || layer->Count == 0) return false;
  const TvoSlice* contour = nullptr;
  const TvoSliceVertex* nearest = nullptr;
  float nearestD = std::numeric_limits<float>::max();
  for (const TvoSlice* slice : *layer)
    for (const TvoSliceVertex* v : *slice) {
      const float d = VectorDistance3f(v->Position, p);
      // The plane may also cross the region elsewhere; only the contour with the vertex nearest to
      // the edge point is used.
      if (d < nearestD) {
        nearestD = d;
        nearest = v;
        contour = slice;
      }
    }
  if (!contour || contour->Count < 2) return false;

  std::vector<const TvoSliceVertex*> walk;
  for (const TvoSliceVertex* v : *contour) walk.push_back(v);
  size_t start = 0;
  // A closed contour is opened at its farthest vertex, so that the artificial break lies away from
  // the edge. An open one starts at its first vertex.
  if (contour->Closed) {
    float far = -1;
    for (size_t k = 0; k < walk.size(); ++k) {
      const float d = VectorDistance3f(walk[k]->Position, p);
      if (d > far) {
        far = d;
        start = k;
      }
    }
  }
  // Five vertices make five segments when closed and four when open.
  const size_t count = contour->Closed ? walk.size() : walk.size() - 1;
  std::vector<TijLine> lines;
  lines.reserve(count);
  bool before = true;
  for (size_t k = 0; k < count; ++k) {
    const TvoSliceVertex* a = walk[(start + k) % walk.size()];
    const TvoSliceVertex* e = walk[(start + k + 1) % walk.size()];
    lines.emplace_back(plane(a->Position), plane(e->Position), before);
    // The segment that ends at the nearest vertex is the last one before the edge. If an open
    // contour starts at that vertex, no segment ends there and the second side stays empty.
    if (e == nearest) before = false;
  }
  Tij2DSolution flat{m, {}, {}};
  float best[2] = {3.4e38f, 3.4e38f};
  for (const TijLine& line : lines) {
    TVector2f foot;
    const float d = std::fabs(line.SegmentDistance(flat.Centre, 3.4e38f, foot));
    const int side = line.BeforeNearest ? 0 : 1;
    if (d < best[side]) {
      best[side] = d;
      (side == 0 ? flat.Contact1 : flat.Contact2) = foot;
    }
  }
  // A value still at its start means that this side had no segment, so there is no second contact.
  if (best[0] >= 3.4e38f || best[1] >= 3.4e38f) return false;
  S.Contact1 = Add(p, Add(Scale(u1, flat.Contact1.X), Scale(u2, flat.Contact1.Y)));
  S.Contact2 = Add(p, Add(Scale(u1, flat.Contact2.X), Scale(u2, flat.Contact2.Y)));
  S.UpdatePlaneNormal();
  S.Valid = true;
  return true;
}

// Places samples at equal arc lengths round the loop, solves each and hands the accepted ones on.
// Simplified takes five samples per wanted point, to be averaged later: 20 points make 100
// samples.
void TijFilletComponentA::TRun::SolveAlongEdge() {
  const int32_t k = owner_.Simplified ? 5 : 1;
  const size_t n = edge_.size();
  if (n < 2) Fail("Too few edge points");
  std::vector<double> start(n + 1, 0);
  // Element i is the length up to vertex i, and the last one includes the segment that closes the
  // loop.
  for (size_t i = 0; i < n; ++i)
    start[i + 1] = start[i] + VectorDistance3f(edge_[i]->Position(), edge_[(i + 1) % n]->Position());
  const double length = start[n];
  const int64_t samples = int64_t(std::max(owner_.NumberOfPoints, 0)) * k;
  std::vector<std::unique_ptr<TijSolution>> temporary;
  const TijSolution* accepted = nullptr;
  size_t segment = 0;
  // Counting from 1 puts the last sample on the loop's start, so that place is not sampled twice.
  for (int64_t a = 1; a <= samples && length > 0; ++a) {
    const double arc = double(a) * length / double(samples);
    while (segment + 1 < n && start[segment + 1] < arc) ++segment;
    const double l = start[segment + 1] - start[segment];
    // The clamp catches rounding at the segment's ends; a segment without length uses its first
    // vertex.
    const double f = l > 0 ? std::clamp((arc - start[segment]) / l, 0.0, 1.0) : 0;
    const TVector3f s = edge_[segment]->Position(), r = edge_[(segment + 1) % n]->Position();
    const TVector3f p = Add(s, Scale(Sub(r, s), f));

    auto solution = std::make_unique<TijSolution>();
    if (!SolveSample(static_cast<int32_t>(segment), p, *solution)) continue;
    if (!owner_.Simplified) {
      if (BallIsValid(solution->Centre)) {
        OptimiseBall(*solution);
      } else {
        // A ball that does not fit starts again from the last accepted one, its neighbour along
        // the loop. Before the first accepted sample there is none, and the sample is dropped.
        if (!accepted || !accepted->Valid) continue;
        solution->Assign(*accepted);
        // Assign has overwritten the edge point with the neighbour's.
        solution->EdgePoint = p;
        OptimiseBall(*solution);
        if (!BallIsValid(solution->Centre)) continue;
      }
      if (!RefineCrossSection(static_cast<int32_t>(segment), *solution)) continue;
    }
    temporary.push_back(std::move(solution));
    // Points at the solution and not into the vector, so it stays valid when the vector grows.
    accepted = temporary.back().get();
  }
  AddFinalSolutions(temporary);
  // The four arrays are filled together, so one index means the same solution in each.
  for (const auto& s : surface_->Solutions) {
    owner_.EdgePoints.push_back(s->EdgePoint);
    owner_.ContactPoints1.push_back(s->Contact1);
    owner_.ContactPoints2.push_back(s->Contact2);
    owner_.BallCentres.push_back(s->Centre);
  }
}

// Without Simplified the solutions move over as they are and Temporary is left with empty
// pointers. Otherwise each group of samples becomes one averaged solution.
void TijFilletComponentA::TRun::AddFinalSolutions(std::vector<std::unique_ptr<TijSolution>>& Temporary) {
  if (!owner_.Simplified) {
    for (auto& s : Temporary) surface_->Solutions.push_back(std::move(s));
    return;
  }
  for (const TSimplifiedGroup& g : SimplifiedGroups(static_cast<int32_t>(Temporary.size()), owner_.NumberOfPoints)) {
    TVector3d sum[4] = {};
    for (int32_t i = g.First; i < g.Last; ++i) {
      const TijSolution& s = *Temporary[static_cast<size_t>(i)];
      sum[0] = VectorAdd3d(sum[0], Vector3fTo3d(s.Contact1));
      sum[1] = VectorAdd3d(sum[1], Vector3fTo3d(s.Contact2));
      sum[2] = VectorAdd3d(sum[2], Vector3fTo3d(s.Centre));
      sum[3] = VectorAdd3d(sum[3], Vector3fTo3d(s.EdgePoint));
    }
    const double count = g.Last - g.First;
    auto mean = [&](int k) { return Vector3dTo3f(VectorScale3d(sum[k], 1 / count)); };
    // Facets and kind cannot be averaged, so they come from the group's base sample.
    auto s = Temporary[static_cast<size_t>(g.Base)]->Copy();
    s->Centre = mean(2);
    s->EdgePoint = mean(3);
    // The mean of points on a curved surface lies off it and is moved back; where no facet is
    // found the plain mean is kept.
    if (!ClosestSurfacePoint(mean(0), s->Contact1)) s->Contact1 = mean(0);
    if (!ClosestSurfacePoint(mean(1), s->Contact2)) s->Contact2 = mean(1);
    s->UpdatePlaneNormal();
    surface_->Solutions.push_back(std::move(s));
  }
}
