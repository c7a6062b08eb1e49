/*
 * Measures distances and crossings of points, lines, segments and facets, answers questions about
 * whole models, and deletes, turns over or refines a model's facets. The enclosure tests send rays
 * from a vertex along the coordinate axes, let the facet search cube gather candidates and confirm
 * each with an exact intersection. They skip facets that contain the vertex itself, because the
 * ray starts on those. The functions that change a model work through its selection flags and
 * vertex-facet links, so RefineModelEdges overwrites a selection that DeleteSelectedFacets would
 * read.
 */
#include "geometry/niGeometryHelpersUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/MeshCheckService.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puSearchCubeUnit.h"

namespace {

// Length of the segments that stand in for endless rays; a facet farther away than this is not
// met.
constexpr float kProbeReach = 1e6f;

double Cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Both ends count, and a and b may come in either order.
bool Between(float v, float a, float b) { return std::min(a, b) <= v && v <= std::max(a, b); }

}  // namespace

float SqrLength3f(const TVector3f& V) { return VectorSqrLength3f(V); }

float SqrDistance3f(const TVector3f& A, const TVector3f& B) { return VectorSqrDistance3f(A, B); }

void MidPointOf(const TVector3f& A, const TVector3f& B, TVector3f& M) {
  M = VectorAdd3f(A, VectorScale3f(VectorSub3f(B, A), 0.5f));
}

float AngleAt(const TVector3f& P, const TVector3f& Q, const TVector3f& R) {
  return AngleBetween(VectorSub3f(Q, P), VectorSub3f(R, P));
}

float LineLineDistance(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D) {
  const TVector3f n = VectorCross3f(VectorSub3f(B, A), VectorSub3f(D, C));
  const float l = VectorLength3f(n);
  if (l <= 1e-6f) return VectorDistance3f(C, A);
  // The projection of C - A on the common normal carries a sign. For the X axis from the origin
  // and a line along +Y through (0, 0, 2) it is 2, and with that line at z = -2 it is -2.
  return VectorDot3f(n, VectorSub3f(C, A)) / l;
}

TVector3f MeanOfPoints(std::span<const TVector3f> Points) {
  // Summed in double so that a long list does not lose the small digits; an empty list gives the
  // origin without dividing.
  TVector3d s{};
  for (const TVector3f& p : Points) s = VectorAdd3d(s, Vector3fTo3d(p));
  return Points.empty() ? ZeroVector3f : Vector3dTo3f(VectorScale3d(s, 1.0 / double(Points.size())));
}

void LinesClosestMidpoint(const TVector3f& P1, const TVector3f& D1, const TVector3f& P2, const TVector3f& D2,
                          float& Dist, TVector3f& M) {
  const TVector3f n = VectorCross3f(D1, D2);
  float t;
  // The plane holds the first line and the common normal n, so the second line meets it at its
  // point nearest to the first. Parallel lines have no such single point; then P1 is dropped onto
  // the second line instead.
  if (!LinePlaneIntersectParam3f(P2, D2, P1, VectorCross3f(n, D1), t)) {
    const TVector3f d = VectorNormalize3f(D2);
    const TVector3f foot = VectorAdd3f(P2, VectorScale3f(d, VectorDot3f(VectorSub3f(P1, P2), d)));
    Dist = VectorDistance3f(P1, foot);
    M = VectorMidpoint3f(P1, foot);
    return;
  }
  const TVector3f x2 = VectorAdd3f(P2, VectorScale3f(D2, t));
  // Going back along n from x2 reaches the first line. With the X axis as first line and P2 (0, 5,
  // 2), D2 (0, 1, 0), t is -5, x2 is (0, 0, 2), x1 the origin, Dist 2 and M (0, 0, 1).
  const TVector3f x1 = VectorSub3f(x2, VectorScale3f(n, VectorDot3f(VectorSub3f(x2, P1), n) / VectorSqrLength3f(n)));
  Dist = VectorDistance3f(x1, x2);
  M = VectorMidpoint3f(x1, x2);
}

// Zero when the segment meets the facet, else the smallest of several candidates: the corners
// against the segment, the segment's ends against the facet's face, and the facet's sides against
// the segment.
float SegmentFacetDistance(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet) {
  TVector3d x;
  if (SegmentFacetIntersection(A, B, Facet, 0, x) == 1) return 0;
  float d = 1e20f;
  for (const TSysVertex* c : Facet->Vertex) d = std::min(d, SegmentToPointDistance(A, B, c->Position()));
  for (const TVector3f& p : {A, B})
    for (float side : {1.0f, -1.0f}) {
      // The end may lie on either side of the facet, so it is probed both ways along the normal. A
      // probe that misses means the foot lies outside the facet, and the end adds no candidate
      // here.
      const TVector3f reach = VectorAdd3f(p, VectorScale3f(Facet->Normal, side * kProbeReach));
      if (SegmentFacetIntersection(p, reach, Facet, 0, x) == 1)
        d = std::min(d, static_cast<float>(VectorDistance3d(Vector3fTo3d(p), x)));
    }
  const TVector3f ab = VectorSub3f(B, A);
  // A segment shorter than 0.01 gives no dependable direction, so the comparison with the sides is
  // left out; the same limit applies to each side below.
  if (VectorSqrLength3f(ab) > 1e-4f) {
    const TVector3f g = VectorNormalize3f(ab);
    for (int i = 0; i < 3; ++i) {
      const TVector3f s = Facet->Vertex[i]->Position(), t = Facet->Vertex[(i + 1) % 3]->Position();
      const TVector3f st = VectorSub3f(t, s);
      if (!(VectorSqrLength3f(st) > 1e-4f)) continue;
      const TVector3f h = VectorNormalize3f(st);
      // Within about 4.4 degrees of parallel the cross product is too short to fix the common
      // perpendicular.
      if (std::fabs(VectorDot3f(g, h)) > 0.997f) continue;
      // The plane through the segment that contains the common perpendicular
      // of the segment's and the side's lines.
      const TVector3f m = VectorNormalize3f(VectorCross3f(g, VectorNormalize3f(VectorCross3f(g, h))));
      TVector3f hit;
      // The hit is where the side comes nearest to the segment's endless line. Measuring it
      // against the segment itself gives the right value when that place lies beyond A or B.
      if (SegmentPlaneIntersect3f(s, t, A, m, hit)) d = std::min(d, SegmentToPointDistance(A, B, hit));
    }
  }
  return d;
}

bool SegmentIntersection2D(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D,
                           TVector3f& P) {
  const bool cdFlat = std::fabs(D.Y - C.Y) <= 1e-4f, abFlat = std::fabs(B.Y - A.Y) <= 1e-4f;
  if (cdFlat && abFlat) {
    if (std::fabs(A.Y - C.Y) >= 1e-4f) return false;
    // Two level segments at the same height may share a whole stretch, and P is the first end
    // found inside the other segment, in the order C, D, A, B. With AB from x = 0 to 10 and CD
    // from 4 to 20, that is C.
    for (const TVector3f* q : {&C, &D})
      if (Between(q->X, A.X, B.X)) {
        P = *q;
        return true;
      }
    for (const TVector3f* q : {&A, &B})
      if (Between(q->X, C.X, D.X)) {
        P = *q;
        return true;
      }
    return false;
  }
  // A + s (B - A) = C + u (D - C) in x and y.
  const double ex = double(B.X) - A.X, ey = double(B.Y) - A.Y, fx = double(D.X) - C.X, fy = double(D.Y) - C.Y;
  const double gx = double(C.X) - A.X, gy = double(C.Y) - A.Y;
  const double det = Cross2(ex, ey, fx, fy);
  if (det == 0) return false;
  // For A (0, 0), B (4, 0), C (1, -1), D (1, 1) the determinant is 8, s is 0.25 and u is 0.5, so P
  // is (1, 0).
  const double s = (gx * fy - gy * fx) / det, u = (gx * ey - gy * ex) / det;
  // Written as a negated condition so that a NaN parameter is refused too.
  if (!(s >= 0 && s <= 1 && u >= 0 && u <= 1)) return false;
  // Taking P from a level CD keeps its height at that of CD. The z of P comes from the same
  // segment as its x and y.
  if (cdFlat)
    P = VectorAdd3f(C, VectorScale3f(VectorSub3f(D, C), static_cast<float>(u)));
  else
    P = VectorAdd3f(A, VectorScale3f(VectorSub3f(B, A), static_cast<float>(s)));
  return true;
}

TSysFacet* CommonFacetOfVertices(const TSysVertex* A, const TSysVertex* B) {
  for (TSysFacet* f : FacetsOf(A))
    if (IsLinkedFacet(B, f)) return f;
  return nullptr;
}

void VertexCornerNormal(const TSysVertex* V, TVector3f& N) {
  const TSysFacet* f = FirstFacetOf(V);
  if (f == nullptr) return;
  const int32_t corner = f->IndexOfVertex(V);
  // N keeps the caller's value when there is no facet or no matching corner. The normal is that of
  // the first linked facet, and other facets at V may hold a different one.
  if (corner < 3) N = f->CornerNormals[corner];
}

int32_t CountVerticesAbovePlane(const TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& Normal) {
  int32_t n = 0;
  // Only the sign of the product counts, so Normal may have any length; vertices exactly in the
  // plane are not counted.
  for (const TSysVertex* v : Model.Vertices) n += VectorDot3f(VectorSub3f(v->Position(), PlanePoint), Normal) > 0;
  return n;
}

void PlaneDistanceRange(const TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& Normal, float& MinDist,
                        float& MaxDist) {
  MinDist = MaxDist = 0;
  // The first vertex sets both limits, so a model wholly on one side keeps its true range:
  // distances 3 and 5 give 3 to 5, not 0 to 5. Normal must have unit length for the results to be
  // distances.
  bool first = true;
  for (const TSysVertex* v : Model.Vertices) {
    const float d = VectorDot3f(Normal, VectorSub3f(v->Position(), PlanePoint));
    MinDist = first ? d : std::min(MinDist, d);
    MaxDist = first ? d : std::max(MaxDist, d);
    first = false;
  }
}

void ModelBoxCentre(const TSysModel& Model, TVector3f& C) {
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  Model.Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  C = {(minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2};
}

bool RayHitsModelAhead(TSysModel& Model, const TSysVertex* V, const TVector3f& Dir) {
  if (VectorSqrLength3f(Dir) <= 1e-6f) return false;
  const TVector3f d = VectorNormalize3f(Dir), p = V->Position();
  const TVector3f far = VectorAdd3f(p, VectorScale3f(d, kProbeReach));
  TList facets;
  Model.Facets.GetSearchCube()->CollectAlongRay(p, far, facets);
  for (void* item : facets) {
    const TSysFacet* f = static_cast<const TSysFacet*>(item);
    // Facets at V contain the start of the ray and would otherwise count as hits.
    if (f->HasVertex(V)) continue;
    TVector3d x;
    if (SegmentFacetIntersection(p, far, f, 0, x) == 1 &&
        VectorDot3d(Vector3fTo3d(d), VectorSub3d(x, Vector3fTo3d(p))) > 0)
      return true;
  }
  return false;
}

bool VertexEnclosedOnFiveSides(TSysModel& Model, const TSysVertex* V) {
  // The direction +Z is left out: a vertex that is open upwards still passes.
  static constexpr TVector3f kDirections[5] = {{0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const TVector3f& d : kDirections)
    if (!RayHitsModelAhead(Model, V, d)) return false;
  return true;
}

namespace {

// RayHitsModelAhead probed over growing pieces of the ray, each piece's cells
// read once, so that a wall near V costs the cells up to it rather than every
// cell on the line through the grid.
bool RayHitsModelSoon(TSysModel& Model, const TSysVertex* V, const TVector3f& D) {
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  const TpuBoundBox3f* box = cube->GetBoundBox();
  if (!box) return false;
  const TVector3f p = V->Position();
  const float cell = cube->GetCellSize();
  // No point of the box is farther from p than the distance to its minimum corner plus the
  // diagonal, so a ray of this length leaves the box in every direction.
  const float reach = VectorLength3f({box->MaxX - box->MinX, box->MaxY - box->MinY, box->MaxZ - box->MinZ}) +
                      VectorDistance3f(p, {box->MinX, box->MinY, box->MinZ}) + cell;
  TList facets;
  // With a cell size of 2 the pieces run from 0 to 2, 2 to 8, 8 to 32 and so on, the last cut off
  // at reach. The length grows by multiplication, so the cell size must be positive for the loop
  // to end.
  for (float from = 0, length = cell;; from = length, length *= 4) {
    const float l = std::min(length, reach);
    const TVector3f near = VectorAdd3f(p, VectorScale3f(D, from));
    const TVector3f far = VectorAdd3f(p, VectorScale3f(D, l));
    facets.Clear();
    cube->CollectAlongSegment(near, far, facets);
    for (void* item : facets) {
      const TSysFacet* f = static_cast<const TSysFacet*>(item);
      if (f->HasVertex(V)) continue;
      TVector3d x;
      // The test starts at p, not at near, so a facet gathered from this piece counts even if the
      // ray meets it earlier. D must have unit length for the pieces to have their intended
      // lengths.
      if (SegmentFacetIntersection(p, far, f, 0, x) == 1 &&
          VectorDot3d(Vector3fTo3d(D), VectorSub3d(x, Vector3fTo3d(p))) > 0)
        return true;
    }
    if (l >= reach) return false;
  }
}

}  // namespace

bool IsVertexEnclosed(TSysModel& Model, const TSysVertex* V) {
  static constexpr TVector3f kDirections[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  // Every ray must meet the model, so the order does not change the answer:
  // the axis nearest to the surface's outward side goes first, as the ray
  // that most often leaves the model at once.
  TVector3f n{0, 0, 0};
  // The sum of the facet normals stands for the outward side; a sum of (0, 0, 3) picks the last
  // direction, +Z, with the product 3.
  for (const TSysFacet* f : FacetsOf(V)) n = VectorAdd3f(n, f->Normal);
  int first = 0;
  float best = -INFINITY;
  for (int k = 0; k < 6; ++k)
    if (const float d = VectorDot3f(n, kDirections[k]); d > best) {
      best = d;
      first = k;
    }
  if (!RayHitsModelSoon(Model, V, kDirections[first])) return false;
  for (int k = 0; k < 6; ++k)
    if (k != first && !RayHitsModelSoon(Model, V, kDirections[k])) return false;
  return true;
}

bool DeleteSelectedFacets(TSysModel& Model) {
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/false);
  bool any = false;
  for (TSysFacet* f : Model.Facets)
    if (f->Flags & vfSelected) {
      Model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      any = true;
    }
  return any;
}

void FixInsideOutModel(TSysModel& Model) {
  if (Model.Facets.Count == 0 || Model.Vertices.Count == 0) return;
  const TVector3f c = Model.Vertices.GetCenter();
  float minX, maxX, minY, maxY, minZ, maxZ;
  Model.Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // Probes 1000 out on the axes, farther where the model reaches past them,
  // so that they always see it from outside.
  const float extent =
      std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), std::fabs(minZ), std::fabs(maxZ)});
  const float reach = std::max(1000.0f, 2 * extent + 1);
  static constexpr TVector3f kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  int away = 0;
  for (const TVector3f& axis : kAxes) {
    const TVector3f probe = VectorScale3f(axis, reach);
    const TVector3f d = VectorNormalize3f(VectorSub3f(c, probe));
    const TSysFacet* hit = Model.Facets.PickFacet(probe, d, 0, /*ForwardOnly=*/true);
    // The ray runs inwards, so a facet whose normal points along it is seen from behind. A probe
    // that hits nothing does not count.
    if (hit && VectorDot3f(hit->Normal, d) > 0) ++away;
  }
  // At least four of the six probes must see a back side; a tie of three leaves the model as it
  // is.
  if (away > 3) {
    Model.Facets.FlipFacets();
    Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  }
}

void RefineModelEdges(TSysModel& Model, float CreaseAngle, float EdgeLength) {
  const float l = EdgeLength;
  Model.BuildVertexFacetLinks(/*UsePool=*/false);
  TSliverParams slivers;
  slivers.Filter = vfSelected;
  slivers.LineParam = 0.99f;
  // CreaseAngle is in degrees and is passed on as a cosine: 60 degrees becomes 0.5.
  slivers.CreaseParam = std::cos(CreaseAngle * std::numbers::pi_v<float> / 180);
  slivers.Ratio = 0.5f;
  auto clearSelection = [&] {
    Model.Facets.AndFlags(~vfSelected);
    Model.Vertices.AndFlags(~vfSelected);
  };
  // Three rounds close in on the length from above, the fourth goes a little
  // below it; each cleans the slivers its splits made (they carry bit 0).
  for (int round = 0; round < 4; ++round) {
    float mean = 0, max = 0;
    Model.Facets.GetMeanMaxEdgeLength(mean, max);
    // The square root takes large steps first: for a length of 1 and a longest edge of 10 the
    // target is 1 + 3 = 4. Once no edge exceeds the length, the target is 0.9 of it in any round.
    const float target = max > l && round < 3 ? l + std::sqrt(max - l) : 0.9f * l;
    // Cleared before each split, so that the sliver filter below does not pick up marks from an
    // earlier round or from the caller.
    clearSelection();
    SplitLongEdges(&Model, target);
    MeshCheckService().CleanSliverFacets(&Model, /*Remove=*/true, /*Colour=*/false, slivers);
  }
  SplitLongEdges(&Model, l);
  clearSelection();
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
