// Edge points of scanned point clouds, for the spline extractor.

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/util/GaugeUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puUtilUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

// Finds the points on the rim of a scanned cloud and tests rays against models. Both marking
// passes work alike: a search cube yields the neighbourhood of a point, Partner gives each
// neighbour a base direction, and MarkNeighbour looks for cover around it. Verdicts live in the
// vertices' flags, where kDone closes a point for the rest of the pass and kEdge is the result.
// RemoveOccludedEdgePoints reads kEdge, so a marking pass has to come first: without any marks it
// would empty the list.
constexpr uint32_t kEdge = wfMark80;
constexpr uint32_t kDone = wfMark40;
// About 0.7071. A neighbour covers a direction only when it lies less than 45 degrees off it.
const float kCosLimit = static_cast<float>(std::cos(std::numbers::pi / 4));

TSysVertex* At(const TList& list, int32_t i) { return static_cast<TSysVertex*>(list.Get(i)); }

// A cube of cells of size 1 over the list's bounds.
std::unique_ptr<TVertexSearchCube> UnitCube(TSysVertexList& list) {
  TpuBoundBox3f box;
  list.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  auto cube = std::make_unique<TVertexSearchCube>(list, 1.0f, &box);
  if (!cube->HasCells()) throw Exception("The point cloud spans too large a box for the edge search grid");
  return cube;
}

// Touches the gauge at every 2000th point only. Count must not be zero; both callers return early
// on an empty list.
void ShowProgress(TGauge* gauge, int32_t from, int32_t to, int32_t done, int32_t count) {
  if (gauge && done % 2000 == 0) SetGaugeFraction(from, to, gauge, float(done) / float(count));
}

// Neighbour H (index h of the neighbourhood, positions Pos) is inside the
// cloud when in each of the three directions some other neighbour K lies so
// that R . unit(H - K) > cos 45 degrees; otherwise it is an edge point.
void MarkNeighbour(const TList& near, const std::vector<TVector3f>& pos, int32_t h,
                   const std::array<TVector3f, 3>& directions) {
  // The fourth direction needs no test: it is the one that the partner covers itself. Example: for
  // R = (1, 0, 0) and H at the origin, K at (-1, 0.5, 0) gives 0.894 and covers R, while K at (-1,
  // -1.5, 0) gives 0.555 and does not.
  for (const TVector3f& r : directions) {
    bool covered = false;
    for (int32_t k = 0; k < near.Count() && !covered; ++k)
      if (k != h) covered = VectorDot3f(r, VectorNormalize3f(VectorSub3f(pos[size_t(h)], pos[size_t(k)]))) > kCosLimit;
    if (!covered) {
      // An edge verdict leaves kDone unset, so a later neighbourhood may test the point again and
      // clear the mark.
      At(near, h)->Flags |= kEdge;
      return;
    }
  }
  // An inside verdict is final for these tests: kDone keeps the point from being tested again and
  // spares it a search of its own.
  At(near, h)->Flags = (At(near, h)->Flags | kDone) & ~kEdge;
}

// The neighbour that a neighbour's directions are taken from.
int32_t Partner(int32_t i, int32_t n) { return (i + 1) % (n - 1); }

// The neighbours mapped into the frame of the plane fitted to them, so that
// directions can be turned within that plane; false when no plane fits.
bool MapIntoFittedPlane(const TList& near, std::vector<TVector3f>& pos) {
  TPlaneCoef coef;
  if (FitPlaneZ(near, coef, /*UseSVD=*/false) != kFitUsable) return false;
  const float a = coef[0], b = coef[1], c = coef[2];
  const TVector3f origin{0, 0, c};
  // The plane's points over (0, 0), (1, 1) and (-1, 1) have the heights c, a + b + c and b - a +
  // c, so both differences lie in the plane and their cross product is its normal. On a tilted
  // plane the two need not be at right angles, hence y is taken from x and z.
  const TVector3f x = VectorNormalize3f(VectorSub3f(origin, {1, 1, a + b + c}));
  const TVector3f z = VectorNormalize3f(VectorCross3f(x, VectorNormalize3f(VectorSub3f(origin, {-1, 1, b - a + c}))));
  const TVector3f y = VectorNormalize3f(VectorCross3f(x, z));
  TMatrix4x4f m, toFrame;
  MatrixFromAxes(x, y, z, m, toFrame, origin);
  // Refilled in the order of the neighbour list, because MarkNeighbour uses one index for both.
  // When no plane fits, the positions of the previous neighbourhood remain and must not be used.
  pos.clear();
  for (void* item : near) {
    TVector3f onPlane;
    ProjectPointOntoPlane(static_cast<TSysVertex*>(item)->Position(), z, origin, onPlane);
    pos.push_back(PointTransform4x4f(onPlane, toFrame));
  }
  return true;
}

}  // namespace

void MarkEdgePointsLocalPlane(TSysModel* Cloud, TGauge* Gauge, const TVector3f& Eye, bool UseEye,
                              const TVector3f& Facing, float Radius) {
  TSysVertexList& list = Cloud->Vertices;
  if (list.Count == 0) return;
  // Built before anything is cleared, so that a raise here leaves the vertices as they were.
  const auto cube = UnitCube(list);
  for (TSysVertex* v : list) {
    v->Flags = 0;
    v->VertexColor = 0;
    v->LinkTarget = nullptr;
  }
  if (Gauge) Gauge->SetProgress(0);
  TClearMarksOnExit done(list, kDone);
  std::vector<TVector3f> pos;
  int32_t index = 0;
  for (TSysVertex* v : list) {
    ShowProgress(Gauge, 0, 100, index++, list.Count);
    // A point left out also loses an edge mark that an earlier neighbourhood gave it, yet it still
    // serves as cover for its neighbours. With Eye at the origin and Facing (0, 0, 1), (0, 0, 5)
    // is left out and (0, 0, -5) is tested.
    if (UseEye && VectorDot3f(VectorNormalize3f(VectorSub3f(v->Position(), Eye)), Facing) > 0)
      v->Flags = (v->Flags | kDone) & ~kEdge;
    if (v->Flags & kDone) continue;
    TList near;
    FindVerticesInSphere(v->Position(), near, *cube, Radius);
    const int32_t n = near.Count();
    if (n <= 4) {
      // Too few points to judge: they are closed with no new edge mark, but one set earlier stays.
      for (void* item : near) static_cast<TSysVertex*>(item)->Flags |= kDone;
      continue;
    }
    // A neighbourhood no plane z = a x + b y + c fits (a wall along z) is
    // left untested.
    if (MapIntoFittedPlane(near, pos))
      for (int32_t i = 0; i < n; ++i) {
        if (At(near, i)->Flags & kDone) continue;
        const TVector3f t = VectorNormalize3f(VectorSub3f(pos[size_t(i)], pos[size_t(Partner(i, n))]));
        // In the fitted frame the plane's directions use X and Y alone, so swapping them and
        // changing one sign is a quarter turn.
        MarkNeighbour(near, pos, i, {VectorScale3f(t, -1), TVector3f{-t.Y, t.X, 0}, TVector3f{t.Y, -t.X, 0}});
      }
    // Ends the point's turn whatever the verdict, so an edge mark it carries now stays.
    v->Flags |= kDone;
  }
}

// Unlike the local-plane pass, this one does not reset the flags first, so an edge mark from
// before survives unless a test clears it.
void MarkEdgePointsView(TSysVertexList& List, const TVector3f& ViewDir, TGauge* Gauge, int32_t ProgressEnd,
                        int32_t ProgressStart, float Radius) {
  if (List.Count == 0) return;
  const auto cube = UnitCube(List);
  TClearMarksOnExit done(List, kDone);
  int32_t index = 0;
  for (TSysVertex* v : List) {
    ShowProgress(Gauge, ProgressStart, ProgressEnd, index++, List.Count);
    if (v->Flags & kDone) continue;
    TList near;
    FindVerticesInSphere(v->Position(), near, *cube, Radius);
    const int32_t n = near.Count();
    if (n <= 4) {
      // Here a sparse neighbourhood makes edge points of all its members, even of those found
      // inside before.
      for (void* item : near) static_cast<TSysVertex*>(item)->Flags |= kDone | kEdge;
      continue;
    }
    std::vector<TVector3f> pos;
    for (void* item : near) pos.push_back(static_cast<TSysVertex*>(item)->Position());
    for (int32_t i = 0; i < n; ++i) {
      if (At(near, i)->Flags & kDone) continue;
      const TVector3f d = VectorNormalize3f(VectorSub3f(pos[size_t(i)], pos[size_t(Partner(i, n))]));
      // At right angles to both the base direction and the view, so this direction and its
      // opposite run across the view.
      const TVector3f r1 = VectorNormalize3f(VectorCross3f(d, ViewDir));
      MarkNeighbour(near, pos, i, {r1, VectorScale3f(d, -1), VectorScale3f(r1, -1)});
    }
    v->Flags |= kDone;
  }
  // Coloured only after the whole walk, since edge marks can still be cleared during it.
  for (TSysVertex* v : List)
    if (v->Flags & kEdge) v->VertexColor = 0x008000;
  if (Gauge) Gauge->SetProgress(ProgressEnd);
}

void RemoveOccludedEdgePoints(TSysVertexList& List, TSysModel* Model, const TVector3f& ViewDir) {
  const float dx = ViewDir.X, dy = ViewDir.Y, dz = ViewDir.Z;
  TVector3f u;
  // Each branch builds a vector at right angles to ViewDir and divides by a component that is not
  // close to zero; ViewDir itself must not be zero. For (0, 0, 1), u becomes (1, 0, 0) and w
  // points along (0, -1, 0).
  if (std::fabs(dz) > 1e-4f)
    u = {dz, dx, -(dx * dy + dx * dz) / dz};
  else if (std::fabs(dy) <= 1e-4f)
    u = {-(dx * dy + dz * dy) / dx, dx, dy};
  else
    u = {dy, -(dx * dy + dx * dz) / dy, dx};
  u = VectorNormalize3f(u);
  const TVector3f w = VectorScale3f(VectorNormalize3f(VectorCross3f(u, ViewDir)), 0.01f);
  u = VectorScale3f(u, 0.01f);
  const bool circular = List.Circular;
  List.SetCircular(/*Value=*/false);
  for (TSysVertex* v : List) {
    bool keep = false;
    if (v->Flags & kEdge) {
      const TVector3f p = v->Position();
      for (const TVector3f& start : {VectorAdd3f(p, u), VectorAdd3f(p, w), VectorSub3f(p, u), VectorSub3f(p, w)})
        if (!RayHitsModel(start, ViewDir, Model)) {
          keep = true;
          break;
        }
    }
    // Deletes the vertex the loop stands on, so the walk depends on the list's iterator allowing
    // that.
    if (!keep) List.Delete(v);
  }
  List.SetCircular(circular);
}

bool RayHitsModel(const TVector3f& P, const TVector3f& D, TSysModel* Model) {
  // Reaches both ways, so facets behind P count too. The reach scales with D: a length of 0.5
  // gives 500 on each side.
  const TVector3f a = VectorSub3f(P, VectorScale3f(D, 1000)), b = VectorAdd3f(P, VectorScale3f(D, 1000));
  TList facets;
  // The cube only narrows the choice; the exact test below decides.
  Model->Facets.GetSearchCube()->CollectAlongSegment(a, b, facets);
  for (void* item : facets) {
    TVector3d x;
    if (SegmentFacetIntersection(a, b, static_cast<const TSysFacet*>(item), 1e-6, x) == 1) return true;
  }
  return false;
}

TSysFacet* NearestFacetAlongRay(TSysFacetList& Facets, const TVector3f& P, const TVector3f& D, uint8_t Flags) {
  const TVector3f far = VectorAdd3f(P, VectorScale3f(D, 1000));
  TSysFacet* nearest = nullptr;
  double best = 1000000;
  // Tests every facet of the list without a search cube, and looks forwards from P only.
  for (TSysFacet* f : Facets) {
    TVector3d x;
    if (SegmentFacetIntersection(P, far, f, 1e-6, x) != 1) continue;
    const double d = VectorDistance3d(x, Vector3fTo3d(P));
    if (d < best) {
      best = d;
      nearest = f;
    }
  }
  if (nearest) nearest->Flags |= Flags;
  return nearest;
}
