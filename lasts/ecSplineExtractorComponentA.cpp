/*
 * Turns scattered points into ordered chains and fits the named splines to them. Execute runs one
 * extractor by SplineType. Three of them select candidate vertices, index them in a TUnitCube and
 * let BuildChains walk them with Trace; region growing instead floods the cloud from a seed and
 * orders its edge points itself. The walks share the kUsed bit: the cubes are not updated as
 * points are consumed, so the bit alone keeps a point from being taken again and ends the walks.
 * MakeSketch runs last and converts the model's last spline.
 */
#include "lasts/ecSplineExtractorComponentA.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "geometry/PlaneSectionUnit.h"
#include "geometry/ecPointCloudCurvesUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TecSplineExtractorComponentA);

namespace {

constexpr uint32_t kUsed = wfMark40;
constexpr uint32_t kCandidate = wfMark80;
// A trace radius above this gives no trace at all: such a neighbourhood
// would swallow the curve it is meant to follow.
constexpr float kMaxTraceRadius = 5.8f;

TSysVertex* At(const TList& list, int32_t i) { return static_cast<TSysVertex*>(list.Get(i)); }

// A search cube of unit cells over the box of the listed vertices, holding
// them; Holder keeps the (empty) list the cube was made over.
struct TUnitCube {
  // Declared before Cube, so it is destroyed after it and outlives whatever the cube still refers
  // to.
  TSysVertexList Holder;
  std::unique_ptr<TVertexSearchCube> Cube;

  explicit TUnitCube(const TList& Points) {
    // Starts inside out so that the first point sets both bounds of each axis; with no points it
    // stays that way.
    TpuBoundBox3f box{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (void* item : Points) {
      const TVector3f p = static_cast<TSysVertex*>(item)->Position();
      // std::min and std::max would silently skip a NaN here, and an infinite coordinate would
      // stretch the box without limit.
      if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
        throw Exception("The point cloud holds a point that is not a number");
      box.MinX = std::min(box.MinX, p.X), box.MaxX = std::max(box.MaxX, p.X);
      box.MinY = std::min(box.MinY, p.Y), box.MaxY = std::max(box.MaxY, p.Y);
      box.MinZ = std::min(box.MinZ, p.Z), box.MaxZ = std::max(box.MaxZ, p.Z);
    }
    Cube = std::make_unique<TVertexSearchCube>(Holder, 1.0f, &box);
    // An empty list has no real box, so a cube without cells is an error only when there are
    // points to hold.
    if (Points.Count() > 0 && !Cube->HasCells())
      throw Exception("The point cloud spans too large a box for the search grid");
    for (void* item : Points) Cube->Insert(static_cast<TSysVertex*>(item));
  }
};

void ListOf(const TSysVertexList& Vertices, TList& List) {
  for (TSysVertex* v : Vertices) List.Add(v);
}

// The points within Radius of P that are not used.
void UnusedNear(const TVector3f& P, TVertexSearchCubeAbstract& Cube, float Radius, TList& List) {
  CloudNeighbours(P, List, Cube, Radius);
  DeleteFlaggedFromList(List, kUsed);
}

// Vertices standing for chain points, for the list-based fits.
struct TPointVertices {
  // List holds bare pointers into Owned, so it is valid only as long as this object lives.
  std::vector<std::unique_ptr<TSysVertex>> Owned;
  TList List;
  explicit TPointVertices(const std::vector<TVector3f>& Points) {
    for (const TVector3f& p : Points) {
      Owned.push_back(std::make_unique<TSysVertex>(p));
      List.Add(Owned.back().get());
    }
  }
};

// N must have unit length. With P = (1, 2, 5), Q = (0, 0, 3) and N = (0, 0, 1) the distance is 2
// and the result (1, 2, 3). A zero N gives P back unchanged.
TVector3f ProjectOntoPlane(const TVector3f& P, const TVector3f& Q, const TVector3f& N) {
  return VectorSub3f(P, VectorScale3f(N, VectorDot3f(VectorSub3f(P, Q), N)));
}

bool IsZero(const TVector3f& V) { return V.X == 0 && V.Y == 0 && V.Z == 0; }

// The least-squares plane of the points: z = a x + b y + d where that
// height fit is well posed, else (a plane along z) the plane of least
// spread; Q a point on it, N its unit normal.
void FitChainPlane(const std::vector<TVector3f>& Points, TVector3f& Q, TVector3f& N) {
  TPointVertices vertices(Points);
  TPlaneCoef coef;
  if (FitPlaneZ(vertices.List, coef, /*UseSVD=*/true) == kFitUsable) {
    // z = a x + b y + d rewritten as a x + b y - z + d = 0 gives the normal (a, b, -1) and, at x =
    // y = 0, the point (0, 0, d).
    N = VectorNormalize3f({coef[0], coef[1], -1});
    Q = {0, 0, coef[2]};
    // Slopes of 1e4 or more count as a plane along z, where the height fit loses its precision,
    // and go on to the spread fit below.
    if (std::isfinite(N.X) && std::isfinite(Q.Z) && std::fabs(coef[0]) < 1e4f && std::fabs(coef[1]) < 1e4f) return;
  }
  float l1, l2, l3;
  TVector3f a1, a2;
  CalcPCAOfPointList(vertices.List, Q, l1, l2, l3, a1, a2, N);
  // Written as a negated comparison so that a NaN length also takes the fallback; the callers
  // project along N and need a unit vector.
  if (!(VectorLength3f(N) > 0.5f)) N = {0, 0, 1};
}

TSysSpline* AddSpline(TSysModel& Model, const char* Name, const std::vector<TVector3f>& Points, bool Closed) {
  auto spline = std::make_unique<TSysSpline>();
  spline->Name = Name;
  for (const TVector3f& p : Points) spline->AddPoint(p);
  spline->SetClosed(Closed);
  // The unique_ptr lets go only after Add has returned, so an exception up to then frees the
  // spline; afterwards it belongs to the model.
  Model.Splines->Add(spline.get());
  return spline.release();
}

// The plane normal of a neighbourhood (least spread); false for fewer than
// three points or no plane.
bool NeighbourhoodNormal(const TList& Points, TVector3f& N) {
  if (Points.Count() < 3) return false;
  TVector3f centre, a1, a2;
  float l1, l2, l3;
  CalcPCAOfPointList(Points, centre, l1, l2, l3, a1, a2, N);
  // A middle spread of nearly zero means the points lie on a line or on one spot, where any
  // direction across it would do as a normal.
  return l2 > 1e-12f && std::isfinite(N.X) && VectorLength3f(N) > 0.5f;
}

// Values of the cloud put back to 0 however the run ends.
struct TClearValuesOnExit {
  TSysVertexList& List;
  ~TClearValuesOnExit() {
    for (TSysVertex* v : List) v->Value = 0;
  }
};

}  // namespace

TecSplineExtractorComponentA::TecSplineExtractorComponentA() = default;
TecSplineExtractorComponentA::~TecSplineExtractorComponentA() = default;

int32_t TecSplineExtractorComponentA::Execute() {
  SetProgressPercent(0);
  int32_t result = -1;
  if (!OModel) {
    MessageText = "OModel = nil";
  } else {
    // Both go together: Polyline points into the sketch and would dangle if only Sketch were
    // reset.
    Sketch.reset();
    Polyline = nullptr;
    result = RunGuarded([&] {
      // Without IModel the run works in place on what OModel already holds.
      if (IModel) OModel->Assign(*IModel);
      TSysModel& model = *OModel;
      // The extractors return with kUsed still set on the points they took and leave the clearing
      // to this guard.
      TClearMarksOnExit flags(model.Vertices, kUsed | kCandidate);
      switch (SplineType) {
        case sptLastFrontBack:
          ExtractFrontBack(model);
          break;
        case sptLastBottom:
          ExtractBottomByCurvature(model);
          break;
        case sptLastBottomRegionGrow:
          ExtractBottomByRegionGrowing(model);
          break;
        case sptContour:
          ExtractContour(model);
          break;
      }
      if (CreateSketch) MakeSketch(model);
    });
  }
  SetProgressPercent(100);
  return result;
}

// ---------------------------------------------------------------------------
// Chains

double TecSplineExtractorComponentA::TurningValue(const TChain& Chain) {
  // The chain (0,0), (1,0), (1,1), (1,2) has one right angle (1) and one straight step (0), so it
  // gives 0.5. Because of the absolute value, a step straight back counts like a step straight on.
  if (Chain.size() < 3) return 0;
  double sum = 0;
  for (size_t i = 0; i + 2 < Chain.size(); ++i) {
    const TVector3d a = Vector3fTo3d(VectorSub3f(Chain[i + 1], Chain[i]));
    const TVector3d b = Vector3fTo3d(VectorSub3f(Chain[i + 2], Chain[i + 1]));
    const double la = std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z), lb = std::sqrt(b.X * b.X + b.Y * b.Y + b.Z * b.Z);
    // A repeated point makes no turn.
    const double c = la > 0 && lb > 0 ? (a.X * b.X + a.Y * b.Y + a.Z * b.Z) / (la * lb) : 1;
    // Rounding can push the cosine a little above 1, which would otherwise add a negative turn.
    sum += 1 - std::min(1.0, std::fabs(c));
  }
  return sum / double(Chain.size() - 2);
}

// Close to 0 for a straight chain and growing as it bows out sideways. The points (2,0,0),
// (-2,0,0), (0,1,0), (0,-1,0) have variances 2, 0.5 and 0, so the result is 0.5.
double TecSplineExtractorComponentA::MiddleSpread(const TChain& Chain) {
  TPointVertices vertices(Chain);
  TVector3f centre, a1, a2, a3;
  float l1, l2, l3;
  CalcPCAOfPointList(vertices.List, centre, l1, l2, l3, a1, a2, a3);
  return l2;
}

// Walks from K over unused neighbours and appends one point per step to Out. K's own position is
// not appended; BuildChains puts it in where it is wanted. K should already be marked used, or the
// first step would find it among its own neighbours.
void TecSplineExtractorComponentA::Trace(TSysVertex* K, TVertexSearchCubeAbstract& Cube, TTraceMode Mode, float A,
                                         float B, TChain& Out) const {
  if (TraceRadius > kMaxTraceRadius) return;
  TVector3f d{0, 0, 0};
  TList near, preferred, around;
  // One step per curve point; every step marks at least the point it goes
  // to, so the walk ends.
  for (;;) {
    const TVector3f k = K->Position();
    UnusedNear(k, Cube, TraceRadius, near);
    if (near.Count() < 2) return;
    preferred.Clear();
    for (void* item : near) {
      const TVector3f dir = VectorNormalize3f(VectorSub3f(static_cast<TSysVertex*>(item)->Position(), k));
      // Keeps the walk from turning back. The default cosine of 0.1 admits turns up to about 84
      // degrees, the contour's -0.2 up to about 101. On the first step d is zero and every
      // neighbour passes.
      if (IsZero(d) || VectorDot3f(dir, d) > MinTraceCosine) preferred.Add(item);
    }
    // At a corner sharper than the limit all unused neighbours are allowed, so the trace goes
    // round it instead of stopping.
    const TList& pool = preferred.Count() > 0 ? preferred : near;
    TSysVertex* n = nullptr;
    if (Mode == tmMaximumValue)
      n = PickStrongestVertex(pool, k, TraceRadius / 2);
    else if (B != 0)
      NearestToSquaredDistance(pool, k, n, A, B);
    else
      FarthestPoint(pool, k, n);
    if (!n) return;
    const TVector3f np = n->Position();
    // The stepping trace marks only the points along the segment just walked, so that another
    // stretch of the outline within TraceRadius stays free for a later step.
    if (B > 0 && Mode != tmMaximumValue) {
      ApplyFlagsInCylinder(near, kUsed, /*AndMode=*/false, B, np, k);
      // Marked by itself, whatever the cylinder test makes of its own end point; otherwise the
      // walk could step to the same vertex again.
      n->Flags |= kUsed;
    } else {
      ApplyFlagsToList(near, kUsed, /*AndMode=*/false);
    }
    if (B > 0) {
      Out.push_back(np);
    } else {
      // This neighbourhood includes used points, so the centroid averages the whole width of the
      // band of points. Only the output is smoothed: the walk goes on from the vertex n itself.
      CloudNeighbours(np, around, Cube, TraceRadius);
      TVector3f c;
      VertexListCentroid(around, c);
      Out.push_back(c);
    }
    d = VectorNormalize3f(VectorSub3f(np, k));
    K = n;
  }
}

std::vector<TecSplineExtractorComponentA::TChain> TecSplineExtractorComponentA::BuildChains(
    const TList& Candidates, TVertexSearchCubeAbstract& Cube, TTraceMode Mode, float A, float B) const {
  std::vector<TChain> chains;
  TList near;
  for (void* item : Candidates) {
    TSysVertex* q = static_cast<TSysVertex*>(item);
    // A point that an earlier chain took starts no chain of its own.
    if (q->Flags & kUsed) continue;
    // A small neighbourhood keeps the start local; the trace radius is tried only where the points
    // are too sparse for it.
    UnusedNear(q->Position(), Cube, 1, near);
    if (near.Count() < 3) UnusedNear(q->Position(), Cube, TraceRadius, near);
    if (near.Count() < 2) continue;
    TSysVertex* f1 = nullptr;
    TSysVertex* f2 = nullptr;
    FarthestPoint(near, q->Position(), f1);
    // Points on one spot (a duplicated scan point, a projection that folds
    // points together) have no farthest neighbour: any one of them will do.
    if (!f1) f1 = At(near, 0);
    // The point farthest from f1 lies roughly on the other side of q, so the two traces set out in
    // opposite directions.
    FarthestPoint(near, f1->Position(), f2);
    // near has at least two entries here, so the last one, or the first if the last is f1, differs
    // from f1.
    if (!f2) f2 = At(near, near.Count() - 1) == f1 ? At(near, 0) : At(near, near.Count() - 1);
    // The whole start is marked before either trace runs, so neither can go back through it. The
    // second trace also sees the marks of the first and gets only what that one left.
    ApplyFlagsToList(near, kUsed, /*AndMode=*/false);
    q->Flags |= kUsed;
    TChain l1, l2;
    if (Mode != tmMaximumValue) {
      l1 = {q->Position(), f1->Position()};
      l2 = {f2->Position()};
    }
    Trace(f1, Cube, Mode, A, B, l1);
    Trace(f2, Cube, Mode, A, B, l2);
    // With l1 = {q, f1, a} and l2 = {f2, b} the joined chain reads a, f1, q, f2, b.
    std::reverse(l1.begin(), l1.end());
    l1.insert(l1.end(), l2.begin(), l2.end());
    // In tmMaximumValue mode nothing is put in before the traces, so a chain can be empty; callers
    // must check before using front() or back().
    chains.push_back(std::move(l1));
  }
  return chains;
}

// ---------------------------------------------------------------------------
// Front and back

TecSplineExtractorComponentA::TFrontBackChoice TecSplineExtractorComponentA::ChooseFrontBack(
    const std::vector<TChain>& Chains) {
  // The choice points into Chains, which must stay alive and unchanged while it is used.
  TFrontBackChoice choice;
  std::vector<const TChain*> order;
  for (const TChain& c : Chains) order.push_back(&c);
  auto maxX = [](const TChain* c) {
    float m = -1e30f;
    for (const TVector3f& p : *c) m = std::max(m, p.X);
    return m;
  };
  auto minX = [](const TChain* c) {
    float m = 1e30f;
    for (const TVector3f& p : *c) m = std::min(m, p.X);
    return m;
  };
  // Equal extents keep the order in which the chains were built. An empty chain has the extent
  // -1e30 and sorts last; minX does the same with 1e30.
  std::stable_sort(order.begin(), order.end(), [&](const TChain* a, const TChain* b) { return maxX(a) > maxX(b); });
  const TChain* lastExamined = nullptr;
  for (const TChain* c : order) {
    lastExamined = c;
    if (TurningValue(*c) < 0.5 && MiddleSpread(*c) > 0.2 && c->size() >= 20) {
      choice.Centre = c;
      break;
    }
  }
  // When a centre was found this is the centre chain itself; otherwise it is the last in the
  // order, the one with the smallest largest X.
  if (lastExamined && !lastExamined->empty()) {
    choice.HasHeelExtra = true;
    choice.HeelExtra = lastExamined->front();
  }
  std::stable_sort(order.begin(), order.end(), [&](const TChain* a, const TChain* b) { return minX(a) < minX(b); });
  const size_t examined = std::min<size_t>(7, order.size());
  for (size_t i = 0; i < examined && !choice.Heel; ++i) {
    const TChain* c = order[i];
    if (TurningValue(*c) < 0.5 && MiddleSpread(*c) < 0.8 && c->size() > 7) choice.Heel = c;
  }
  return choice;
}

void TecSplineExtractorComponentA::ExtractFrontBack(TSysModel& Model) {
  if (Model.Vertices.Count == 0) return;
  const TVector3f restrictDir = VectorNormalize3f(RestrictDirection);
  MarkPointCloudEdgePoints(&Model, nullptr, RestrictPoint, RestrictToHalfSpace, restrictDir, EdgeRadius);
  SetProgressPercent(50);
  TList candidates;
  for (TSysVertex* v : Model.Vertices)
    if (v->Flags & kCandidate) {
      // The mark is taken off as the point is collected; from here on the list alone says which
      // points are candidates.
      v->Flags &= ~kCandidate;
      candidates.Add(v);
    }
  TUnitCube cube(candidates);
  std::vector<TChain> chains = BuildChains(candidates, *cube.Cube, tmFarthest, 0, 0);
  SetProgressPercent(80);

  // The extra point takes part only in the plane fit; the spline gets just the chain's points,
  // laid onto that plane.
  auto fit = [&](const TChain& chain, const TVector3f* extra, const char* name) {
    std::vector<TVector3f> pts = chain;
    if (extra) pts.push_back(*extra);
    TVector3f q, n;
    FitChainPlane(pts, q, n);
    std::vector<TVector3f> control;
    for (const TVector3f& p : chain) control.push_back(ProjectOntoPlane(p, q, n));
    if (RestrictToHalfSpace && !IsZero(restrictDir) && !chain.empty()) {
      const float dFirst = std::fabs(VectorDot3f(VectorSub3f(chain.front(), RestrictPoint), restrictDir));
      const float dLast = std::fabs(VectorDot3f(VectorSub3f(chain.back(), RestrictPoint), restrictDir));
      // Only the end nearer the restricting plane is lengthened; with equal distances neither is.
      if (dFirst != dLast) {
        const bool first = dFirst < dLast;
        const TVector3f end = first ? chain.front() : chain.back();
        const TVector3f onFit = ProjectOntoPlane(ProjectOntoPlane(end, RestrictPoint, restrictDir), q, n);
        TVector3f nearest;
        // Searches the whole cloud, not just the candidates, so the curve can reach a scanned
        // point that was not marked as an edge.
        NearestRingVertex(onFit, Model.Vertices, nearest);
        const TVector3f x = ProjectOntoPlane(nearest, q, n);
        // An end point more than 2 units from the chain's own end is not a plausible continuation
        // and is dropped.
        if (VectorDistance3f(x, ProjectOntoPlane(end, q, n)) <= 2) {
          if (first)
            control.insert(control.begin(), x);
          else
            control.push_back(x);
        }
      }
    }
    AddSpline(Model, name, control, false);
  };

  const TFrontBackChoice choice = ChooseFrontBack(chains);
  if (choice.Centre) fit(*choice.Centre, nullptr, "centreCrv");
  if (choice.Heel) fit(*choice.Heel, choice.HasHeelExtra ? &choice.HeelExtra : nullptr, "heelCrv");
  // Comes after the fits because they still search Model.Vertices for the end point.
  if (!KeepPointCloud) Model.ClearMesh();
}

// ---------------------------------------------------------------------------
// Bottom by curvature

void TecSplineExtractorComponentA::ExtractBottomByCurvature(TSysModel& Model) {
  if (Model.Vertices.Count == 0) return;
  TClearValuesOnExit values{Model.Vertices};
  for (TSysVertex* v : Model.Vertices) {
    v->Flags &= ~(kUsed | kCandidate);
    v->Value = 0;
  }
  TList all;
  ListOf(Model.Vertices, all);
  TUnitCube cloud(all);
  CurvatureOfPointCloud(Model.Vertices, *cloud.Cube, FittingRadius, MarkRadius, ProgressGauge, PercentToProgress(0),
                        PercentToProgress(60));
  const TVector3f restrictDir = VectorNormalize3f(RestrictDirection);
  TList candidates;
  for (TSysVertex* v : Model.Vertices) {
    // The negated comparison also leaves out a point whose curvature is NaN.
    if (!(v->Value > CurvatureThreshold)) continue;
    if (RestrictToHalfSpace &&
        !(VectorDot3f(VectorNormalize3f(VectorSub3f(v->Position(), RestrictPoint)), restrictDir) > 0))
      continue;
    candidates.Add(v);
  }
  TUnitCube cube(candidates);
  std::vector<TChain> chains = BuildChains(candidates, *cube.Cube, tmMaximumValue, 0, 0);
  SetProgressPercent(90);
  size_t longest = chains.size();
  for (size_t i = 0; i < chains.size(); ++i)
    if (longest == chains.size() || chains[i].size() > chains[longest].size()) longest = i;
  // If every turn were equal, 0.03 would allow about 14 degrees per step. A rougher chain adds no
  // curve and leaves the cloud in the model.
  if (longest == chains.size() || chains[longest].empty() || !(TurningValue(chains[longest]) < 0.03)) return;

  std::vector<TVector3f> points = chains[longest];
  const TVector3f f = points.front();
  TVector3f l = points.back();
  // Another chain bridges the gap when going over it is cheaper than the gap.
  const float gap = VectorDistance3f(f, l);
  size_t bridge = chains.size();
  // Starting from the plain gap means a bridge must be strictly shorter. With a gap of 10, a chain
  // whose ends lie 2 from F and 3 from L costs 5 and is taken; one with 6 and 6 costs 12 and is
  // not.
  float bestCost = gap;
  bool fromEnd = false;
  for (size_t i = 0; i < chains.size(); ++i) {
    if (i == longest || chains[i].size() <= 6) continue;
    const TVector3f s = chains[i].front(), e = chains[i].back();
    // F meets the nearer end; L the other one.
    const bool fAtStart = VectorDistance3f(f, s) <= VectorDistance3f(f, e);
    const float cost =
        (fAtStart ? VectorDistance3f(f, s) : VectorDistance3f(f, e)) + VectorDistance3f(l, fAtStart ? e : s);
    if (cost < bestCost) {
      bestCost = cost;
      bridge = i;
      fromEnd = VectorDistance3f(l, e) < VectorDistance3f(l, s);
    }
  }
  if (bridge != chains.size()) {
    const TChain& c = chains[bridge];
    // The bridge is appended beginning with its end nearer to L, so its points follow on from the
    // longest chain.
    if (fromEnd)
      points.insert(points.end(), c.rbegin(), c.rend());
    else
      points.insert(points.end(), c.begin(), c.end());
    l = points.back();
  }
  const float rest = VectorDistance3f(l, f);
  const TVector3f step = VectorScale3f(VectorNormalize3f(VectorSub3f(f, l)), 2);
  // Fills what is left of the gap with the cloud points nearest to places 2 units apart. A rest of
  // 5 gives places at 2 and 4 from l; a rest of 2 or less gives none. F is not repeated, since the
  // spline is closed.
  for (int k = 1; 2.0f * float(k) < rest; ++k) {
    TSysVertex* nearest = nullptr;
    cloud.Cube->FindClosest(VectorAdd3f(l, VectorScale3f(step, float(k))), nearest, 1e6f);
    if (nearest) points.push_back(nearest->Position());
  }
  // The cloud is needed up to here for FindClosest; points holds copied positions and does not
  // depend on it.
  if (!KeepPointCloud) Model.Clear();
  AddSpline(Model, "feathCrv", points, true);
}

// ---------------------------------------------------------------------------
// Bottom by region growing

void TecSplineExtractorComponentA::ExtractBottomByRegionGrowing(TSysModel& Model) {
  TSysVertexList& cloud = Model.Vertices;
  if (cloud.Count == 0) return;
  cloud.AndFlags(~(kUsed | kCandidate));
  TList all;
  ListOf(cloud, all);
  TUnitCube cube(all);
  TVertexSearchCubeAbstract& c = *cube.Cube;

  TSysVertex* seed = nullptr;
  for (int attempt = 0; attempt < 3 && !seed; ++attempt) {
    TList crossed;
    c.CollectAlongRay({0, -400, 0}, {0, 0, 0}, crossed);
    if (crossed.Count() > 0) seed = At(crossed, 0);
  }
  float seedRadius = 1;
  if (!seed) {
    // With no vertex on the ray, growth starts from the first vertex, and a wider neighbourhood
    // makes up for the arbitrary place when its normal is taken.
    seed = cloud.First;
    seedRadius = 7;
  }
  TList near;
  CloudNeighbours(seed->Position(), near, c, seedRadius);
  TVector3f reference{0, -1, 0};
  // The sign of a fitted normal is arbitrary, so it is turned towards -Y, the side the ray comes
  // from.
  if (NeighbourhoodNormal(near, reference) && reference.Y > 0) reference = VectorScale3f(reference, -1);

  // The normal of a neighbourhood turned to agree with the reference; the
  // reference itself for a neighbourhood without a plane.
  auto agreeing = [&](const TList& points) {
    TVector3f n;
    if (!NeighbourhoodNormal(points, n)) return reference;
    return VectorDot3f(n, reference) < 0 ? VectorScale3f(n, -1) : n;
  };

  std::vector<TSysVertex*> edge;
  std::deque<TSysVertex*> queue;
  TList own;
  TSysVertex* current = seed;
  current->Flags |= kUsed;
  int32_t processed = 0;
  while (current) {
    if (++processed % 50 == 0) SetProgressPercent(std::min(100.0f, 5000.0f * float(processed) / float(cloud.Count)));
    CloudNeighbours(current->Position(), near, c, 0.75f);
    // A normal tilted more than about 46 degrees from the reference means the growth has reached
    // the edge. The neighbours are then marked but not queued, so the region does not spread past
    // it.
    if (VectorDot3f(agreeing(near), reference) < 0.7f) {
      TSysVertex* best = nullptr;
      float bestDot = -2;
      for (void* item : near) {
        TSysVertex* v = static_cast<TSysVertex*>(item);
        v->Flags |= kUsed;
        CloudNeighbours(v->Position(), own, c, 0.75f);
        const float dot = VectorDot3f(agreeing(own), reference);
        // Of the neighbours tilted between about 46 and 60 degrees, the least tilted one stands
        // for the edge: dots of 0.82, 0.66 and 0.55 pick 0.66.
        if (dot < 0.7f && dot > 0.5f && dot > bestDot) {
          bestDot = dot;
          best = v;
        }
      }
      if (best) edge.push_back(best);
    } else {
      for (void* item : near) {
        TSysVertex* v = static_cast<TSysVertex*>(item);
        if (v->Flags & kUsed) continue;
        v->Flags |= kUsed;
        queue.push_back(v);
      }
    }
    current = nullptr;
    while (!queue.empty() && !current) {
      // Queued vertices are already marked, so the next one is an unused neighbour of the front,
      // not the front itself. The front stays until it has no such neighbour left; each pass marks
      // a vertex or shortens the queue, so the growth ends.
      UnusedNear(queue.front()->Position(), c, 0.75f, near);
      if (near.Count() > 0) {
        current = At(near, 0);
        current->Flags |= kUsed;
      } else {
        queue.pop_front();
      }
    }
  }

  // One point per cluster of edge points.
  cloud.AndFlags(~kUsed);
  std::vector<TVector3f> kept;
  for (TSysVertex* e : edge) {
    if (e->Flags & kUsed) continue;
    CloudNeighbours(e->Position(), near, c, 1.5f);
    ApplyFlagsToList(near, kUsed, /*AndMode=*/false);
    TVector3f centre;
    VertexListCentroid(near, centre);
    // The vertex nearest the centroid is kept rather than the centroid, so the curve runs through
    // scanned points.
    TVector3f nearest = e->Position();
    float best = 1e30f;
    for (void* item : near) {
      const TVector3f p = static_cast<TSysVertex*>(item)->Position();
      const float d = VectorSqrDistance3f(p, centre);
      if (d < best) best = d, nearest = p;
    }
    kept.push_back(nearest);
  }
  if (kept.empty()) return;
  // Visiting order by nearest neighbour.
  std::vector<TVector3f> ordered{kept.front()};
  std::vector<bool> visited(kept.size(), false);
  visited[0] = true;
  // Each step scans all the kept points, so the time grows with the square of their number. At
  // least one is still unvisited here, so next is always set.
  for (size_t step = 1; step < kept.size(); ++step) {
    size_t next = 0;
    float best = 1e30f;
    for (size_t i = 0; i < kept.size(); ++i)
      if (!visited[i] && VectorSqrDistance3f(kept[i], ordered.back()) < best)
        best = VectorSqrDistance3f(kept[i], ordered.back()), next = i;
    visited[next] = true;
    ordered.push_back(kept[next]);
  }
  AddSpline(Model, "feathCrv", ordered, true);
}

// ---------------------------------------------------------------------------
// Contour

void TecSplineExtractorComponentA::ExtractContour(TSysModel& Model) {
  const TVector3f v = VectorNormalize3f(ContourDirection);
  if (!(VectorLength3f(v) > 0.5f)) throw Exception("The contour direction is zero");
  Model.Facets.AndFlags(~uint32_t(0x01 | kUsed | kCandidate));
  Model.Vertices.AndFlags(~uint32_t(0x01 | kUsed | kCandidate));
  if (Model.Vertices.Count == 0) return;
  if (Model.Facets.Count > 0) Model.RecalcNormals(nullptr, true, true);
  // BuildChains and Trace read these as members, so the contour's values are set on the component
  // and put back on every way out. A trace radius of 4 stays below kMaxTraceRadius.
  TRestoreOnExit<float> edge(EdgeRadius, 0.8f), trace(TraceRadius, 4.0f), cosine(MinTraceCosine, -0.2f);

  TSysVertexList projected;
  projected.SetCircular(true);
  // The outline is traced on flattened copies; the model's own vertices keep their positions.
  for (TSysVertex* p : Model.Vertices) projected.Add(ProjectOntoPlane(p->Position(), {0, 0, 0}, v));
  {
    // The outline marking compares every pair of neighbours: a projection
    // that piles points up is refused before it starts.
    TList all, near;
    ListOf(projected, all);
    TUnitCube dense(all);
    for (TSysVertex* p : projected) CloudNeighbours(p->Position(), near, *dense.Cube, EdgeRadius);
  }
  MarkEdgePointsView(projected, v, nullptr, PercentToProgress(60), PercentToProgress(10), EdgeRadius);
  if (Model.Facets.Count > 0) RemoveOccludedEdgePoints(projected, &Model, v);
  // Everything still in projected is taken as outline, without looking at a flag, and BuildChains
  // needs kUsed clear.
  projected.AndFlags(~(kUsed | kCandidate));
  TList outline;
  ListOf(projected, outline);
  TUnitCube cube(outline);
  // With A and B both 0.05, a step is at least 0.05 long and its square as near as possible to
  // 0.05, so about 0.22.
  std::vector<TChain> chains = BuildChains(outline, *cube.Cube, tmFarthest, 0.05f, 0.05f);
  size_t longest = chains.size();
  for (size_t i = 0; i < chains.size(); ++i)
    if (longest == chains.size() || chains[i].size() > chains[longest].size()) longest = i;
  if (longest != chains.size()) {
    std::vector<TVector3f> moved;
    // The copies lie in the plane through the origin, so the profile ends up 20 units along v:
    // with v = (0, 0, 1) the point (3, 4, 9) becomes (3, 4, 20).
    for (const TVector3f& p : chains[longest]) moved.push_back(VectorAdd3f(p, VectorScale3f(v, 20)));
    AddSpline(Model, "ProfileSpline", moved, true);
  }
  if (!KeepPointCloud) Model.ClearMesh();
}

// ---------------------------------------------------------------------------
// Sketch

void TecSplineExtractorComponentA::MakeSketch(TSysModel& Model) {
  TSysSpline* last = Model.Splines->LastSpline;
  if (!last) return;
  // Simplifying a copy leaves the spline as it was in the model when too few points remain for a
  // sketch.
  std::unique_ptr<TSysSpline> copy(TSysSpline::CreateCopy(*last, false));
  copy->SimplifyTolerance(PolylineMaxDeviation);
  if (copy->PointCount <= 2) return;
  std::vector<TVector3f> points;
  for (TSysVertex* p : copy->Points()) points.push_back(p->Position());
  const TVector3f u = VectorNormalize3f(VectorSub3f(points[0], points[1]));
  // The cross product vanishes when the first segment runs along the contour direction. For u =
  // (1, 0, 0) and the direction (0, 0, 1), w is (0, -1, 0).
  const TVector3f w = VectorNormalize3f(VectorCross3f(u, ContourDirection));
  if (!(VectorLength3f(u) > 0.5f) || !(VectorLength3f(w) > 0.5f))
    throw Exception("The sketch plane cannot be set: the contour direction is zero or along the curve");
  TVector3f origin{0, 0, 0};
  for (const TVector3f& p : points) origin = VectorAdd3f(origin, p);
  origin = VectorScale3f(origin, 1.0f / float(points.size()));
  auto sketch = std::make_unique<TSysSketch>();
  sketch->PlaneOrigin = origin;
  sketch->AxisU = u;
  sketch->AxisV = w;
  std::vector<TVector3f> local;
  float width = 50, height = 50;
  for (const TVector3f& p : points) {
    const TVector3f d = VectorSub3f(p, origin);
    local.push_back({VectorDot3f(d, u), VectorDot3f(d, w), 0});
    // The area is centred on the origin, so it needs twice the largest coordinate, plus a margin
    // of 2: a point at 40 asks for 82, while one at 10 asks for 22 and the minimum of 50 stands.
    width = std::max(width, 2 * std::fabs(local.back().X) + 2);
    height = std::max(height, 2 * std::fabs(local.back().Y) + 2);
  }
  // A polyline takes only points inside its area: the sketch is made as
  // large as the curve, so that none is lost.
  sketch->SetWidth(width);
  sketch->SetHeight(height);
  auto polyline = std::make_unique<T2DPrimitivePolyLine>();
  polyline->SetAreaWidth(width);
  polyline->SetAreaHeight(height);
  for (const TVector3f& p : local)
    if (!polyline->AddPoint(p)) throw Exception("The sketch's polyline refused a point of the curve");
  polyline->SetClosed(last->GetClosed());
  polyline->SetLineWidth(0.3f);
  polyline->SetOutlineOnly(false);
  // Taken before the move below empties the unique_ptr; the sketch owns the object from then on.
  Polyline = polyline.get();
  sketch->SketchPrimitives->Add(std::move(polyline));
  Sketch = std::move(sketch);
  // The spline goes only once the sketch is complete, so an exception above leaves the curve in
  // the model. Remove only unlinks it, hence the delete.
  Model.Splines->Remove(last);
  delete last;
}
