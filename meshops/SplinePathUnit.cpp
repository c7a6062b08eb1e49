/*
 * Turns a spline into paths, bands and regions on a triangle mesh. Draping resamples the spline,
 * moves its points onto the mesh and lets the tracer add points where the path crosses edges or
 * meets vertices. Band and region selection flood outward from a start facet and leave their
 * result in facet flags. The segment closest-point routines serve both the tracing and the band.
 * Tag, LinkTarget, Value and the flags are scratch storage whose meaning depends on the operation:
 * on a draped point Tag says where it lies, in band selection it says which side a mesh vertex is
 * on.
 */
#include "meshops/SplinePathUnit.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_set>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/niUtilUnit.h"
#include "meshops/ImageFileUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/search/SysSearchCubes.h"

namespace {

TSysFacet* NeighbourAcross(const TSysFacet* F, TSysVertex* A, TSysVertex* B) {
  auto* across = FindNeighbourFacet(F, A, B);
  return across ? across->Facet : nullptr;
}

bool HasCorner(const TSysFacet* F, const TSysVertex* V) {
  return F->Vertex[0] == V || F->Vertex[1] == V || F->Vertex[2] == V;
}

// LinkTarget is untyped, so Tag must be checked before choosing a cast: 1 means a mesh vertex, 0
// and 2 mean a facet.
TSysFacet* ReferencedFacet(const TSysVertex* P) { return static_cast<TSysFacet*>(P->LinkTarget); }
TSysVertex* ReferencedVertex(const TSysVertex* P) { return static_cast<TSysVertex*>(P->LinkTarget); }

// A crossing found by a trace step, not yet a control point.
struct TCrossing {
  bool Found = false;
  TVector3f Point{};
  // 1 for a crossing on a mesh vertex, 2 for one on an edge; Reference then holds that vertex, or
  // the facet entered over the edge.
  int32_t Tag = 0;
  void* Reference = nullptr;
};

// The edge point nearest the segment, snapped onto a corner within the
// tolerance (the first corner tried first), else on the edge itself with
// the facet beyond as its reference; nothing for an edge without one.
TCrossing EdgeCrossing(const TSysFacet* F, TSysVertex* A, TSysVertex* B, const TVector3f& OnEdge, float TolSqr) {
  TCrossing c;
  for (TSysVertex* corner : {A, B})
    if (VectorSqrDistance3f(OnEdge, corner->Position()) < TolSqr) {
      c = {true, corner->Position(), 1, corner};
      return c;
    }
  if (TSysFacet* beyond = NeighbourAcross(F, A, B)) c = {true, OnEdge, 2, beyond};
  return c;
}

}  // namespace

void DeleteFlaggedFacets(TSysModel& Model, uint32_t Mask) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f = Model.Facets.First; f;) {
    // The successor is read first because f may be gone after the deletion.
    TSysFacet* next = f->Next;
    if (f->Flags & Mask) Model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    f = next;
  }
}

void FreeFacetTempObjects(TSysModel& Model) {
  for (TSysFacet* f : Model.Facets) {
    delete f->GetOwnedObject();
    // Clearing the pointer lets the function run again without deleting the same object twice.
    f->SetOwnedObject(nullptr);
  }
}

// Projects P onto the line A-B and clamps the parameter to the segment, returning the distance to
// that foot F. With A (0,0,0), B (10,0,0) and P (13,4,0), t is 1.3, clamped to 1, so F is B and
// the distance 5. A segment of no length gives A.
float PointSegmentFoot(const TVector3f& P, const TVector3f& A, const TVector3f& B, TVector3f& F) {
  const TVector3d a = Vector3fTo3d(A), ab = VectorSub3d(Vector3fTo3d(B), a);
  const double len = VectorDot3d(ab, ab);
  double t = len > 0 ? VectorDot3d(VectorSub3d(Vector3fTo3d(P), a), ab) / len : 0;
  t = std::fmin(1.0, std::fmax(0.0, t));
  F = Vector3dTo3f(VectorAdd3d(a, VectorScale3d(ab, t)));
  return VectorDistance3f(P, F);
}

// Finds S and T so that P + S*U and Q + T*V are the closest points of two infinite lines; nothing
// is clamped here. For P (0,0,0), U (2,0,0), Q (1,-1,0) and V (0,4,0) the lines meet at (1,0,0),
// with S 0.5 and T 0.25.
void LineLineClosestParameters(const TVector3f& P, const TVector3f& U, const TVector3f& Q, const TVector3f& V, float& S,
                               float& T) {
  const TVector3d p = Vector3fTo3d(P), u = Vector3fTo3d(U), q = Vector3fTo3d(Q), v = Vector3fTo3d(V);
  const TVector3d w = VectorCross3d(u, v);
  const TVector3d wv = VectorCross3d(w, v), wu = VectorCross3d(w, u);
  const double ds = VectorDot3d(u, wv), dt = VectorDot3d(v, wu);
  // Both denominators have the magnitude of the squared length of U x V, so this sorts out
  // parallel lines and vanishing directions before the division. The bound is absolute and
  // therefore depends on the lengths of U and V.
  if (std::fabs(ds) >= 1e-8 && std::fabs(dt) >= 1e-8) {
    S = float(VectorDot3d(VectorSub3d(q, p), wv) / ds);
    T = float(VectorDot3d(VectorSub3d(p, q), wu) / dt);
    return;
  }
  const double uu = VectorDot3d(u, u), vv = VectorDot3d(v, v);
  // Without a usable U the point P is projected onto the other line; otherwise, for parallel
  // lines, Q is projected onto the first and T stays 0.
  if (uu < 1e-10) {
    S = 0;
    T = vv < 1e-10 ? 0 : float(VectorDot3d(VectorSub3d(p, q), v) / vv);
  } else {
    T = 0;
    S = float(VectorDot3d(VectorSub3d(q, p), u) / uu);
  }
}

// Solves for the infinite lines first and then pulls a parameter outside its segment back to an
// end. The inclusive comparisons also catch the fallback values of 0 for parallel or zero-length
// input, which then go through the clamped projections.
float SegmentSegmentClosestPoints(const TVector3f& A0, const TVector3f& A1, const TVector3f& B0, const TVector3f& B1,
                                  TVector3f& OnA, TVector3f& OnB) {
  float s = 0, t = 0;
  LineLineClosestParameters(A0, VectorSub3f(A1, A0), B0, VectorSub3f(B1, B0), s, t);
  if (s <= 0 || s >= 1) {
    OnA = s <= 0 ? A0 : A1;
    PointSegmentFoot(OnA, B0, B1, OnB);
    // The first foot may itself have been clamped, so A's point is found again from it. For A from
    // (0,0) to (5,0) and B from (2,2) to (4,1), s is 1.2: OnA starts at (5,0), OnB becomes (4,1),
    // and this step moves OnA to (4,0), at distance 1.
    PointSegmentFoot(OnB, A0, A1, OnA);
  } else if (t <= 0 || t >= 1) {
    OnB = t <= 0 ? B0 : B1;
    PointSegmentFoot(OnB, A0, A1, OnA);
    PointSegmentFoot(OnA, B0, B1, OnB);
  } else {
    OnA = VectorAdd3f(A0, VectorScale3f(VectorSub3f(A1, A0), s));
    OnB = VectorAdd3f(B0, VectorScale3f(VectorSub3f(B1, B0), t));
  }
  return VectorDistance3f(OnA, OnB);
}

// Measures against the straight pieces between control points, not against a smooth curve. Node is
// the point that starts the nearest piece, the earlier one on a tie. A spline without points
// returns infinity with Node null and both output points untouched.
float SplineSegmentDistance(const TSysSpline& Spline, const TVector3f& P, const TVector3f& Q, TVector3f& OnSpline,
                            TVector3f& OnPQ, TSysVertex*& Node) {
  float best = std::numeric_limits<float>::infinity();
  Node = nullptr;
  for (TSysVertex* v : Spline.Points()) {
    TSysVertex* next = Spline.NextPoint(v);
    TVector3f onS, onPQ;
    float d;
    if (next) {
      d = SegmentSegmentClosestPoints(v->Position(), next->Position(), P, Q, onS, onPQ);
    } else {
      // A point without a successor is measured by itself, which gives a spline of a single point
      // a distance too.
      onS = v->Position();
      d = PointSegmentFoot(onS, P, Q, onPQ);
    }
    if (d < best) {
      best = d;
      OnSpline = onS;
      OnPQ = onPQ;
      Node = v;
    }
  }
  return best;
}

// Finds the side of F that has G beyond it and returns its ends as corners of F. G must not be
// null, since a side on the mesh border has a null neighbour and would match it.
bool FacetEdgeTowards(const TSysFacet* F, const TSysFacet* G, TSysVertex*& U, TSysVertex*& V) {
  static constexpr int kSides[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (const auto& s : kSides)
    if (NeighbourAcross(F, F->Vertex[s[0]], F->Vertex[s[1]]) == G) {
      U = F->Vertex[s[0]];
      V = F->Vertex[s[1]];
      return true;
    }
  U = V = nullptr;
  return false;
}

// V must be a corner of F, otherwise A gets the first corner and B the last one.
void OtherTwoCorners(const TSysFacet* F, const TSysVertex* V, TSysVertex*& A, TSysVertex*& B) {
  A = B = nullptr;
  for (TSysVertex* c : F->Vertex) {
    if (c == V) continue;
    (A ? B : A) = c;
  }
}

TSysVertex* ThirdCorner(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B) {
  return cleanup::ThirdCorner(F, A, B);
}

TSysFacet* FindFacetNearSplineCentre(TSysModel& Model, const TSysSpline& Spline) {
  if (Model.Facets.Count == 0) return nullptr;
  TVector3f centre, q;
  Spline.GetCenter(centre);
  TSysFacet* f = nullptr;
  // The huge search radius makes the nearest facet count however far the centre lies from the
  // surface.
  Model.Facets.GetSearchCube()->FindClosest(centre, f, q, 1e20f);
  return f;
}

float ModelVertexDiagonal(const TSysModel& Model) {
  if (Model.Vertices.Count == 0) return 0;
  float x0, x1, y0, y1, z0, z1;
  Model.Vertices.GetBounds(x0, x1, y0, y1, z0, z1);
  return VectorDistance3f({x0, y0, z0}, {x1, y1, z1});
}

// Walks the mesh from From towards To, adding one spline point per edge crossed or vertex met.
// Both ends must already carry Tag and LinkTarget, and the vertex-facet links must exist. Visited
// elements keep wfMark40 after the call, so a later trace in the same drape also stops at them.
void TraceSplinePath(TSysSpline& Spline, TSysVertex* From, TSysVertex* To, bool Reverse, float TolSqr) {
  TSysVertex* v = From;
  const TVector3f to = To->Position();
  bool loop = false;
  for (;;) {
    TCrossing n;
    const TVector3f p = v->Position();
    if (v->Tag == 1) {
      TSysVertex* mv = ReferencedVertex(v);
      float best = std::numeric_limits<float>::infinity();
      bool ends = false;
      for (TSysFacet* f : FacetsOf(mv)) {
        // The target lies in a facet around the current vertex, so the straight piece to it
        // already stays in that facet and needs no further point.
        if (To->Tag != 1 && ReferencedFacet(To) == f) {
          ends = true;
          break;
        }
        TSysVertex *a, *b;
        OtherTwoCorners(f, mv, a, b);
        TVector3f onEdge, onPath;
        const float d = SegmentSegmentClosestPoints(a->Position(), b->Position(), p, to, onEdge, onPath);
        if (!(d < best)) continue;
        const TCrossing c = EdgeCrossing(f, a, b, onEdge, TolSqr);
        // A border edge offers no way on. Updating best only after this test keeps such an edge
        // from shutting out a farther one that can be crossed.
        if (!c.Found) continue;
        best = d;
        n = c;
      }
      if (ends) return;
    } else {
      const TSysFacet* f = ReferencedFacet(v);
      float best = std::numeric_limits<float>::infinity();
      for (int32_t i = 0; i < 3; ++i) {
        TSysVertex *a = f->Vertex[i], *b = f->Vertex[(i + 1) % 3];
        if (!NeighbourAcross(f, a, b)) continue;
        TVector3f onEdge, onPath;
        SegmentSegmentClosestPoints(a->Position(), b->Position(), p, to, onEdge, onPath);
        // The edge the path has just come over touches the segment as well, so distance to the
        // segment could not tell it from the exit. The edges are ranked by how near their crossing
        // comes to the target.
        const float d = VectorSqrDistance3f(onEdge, to);
        if (!(d < best)) continue;
        best = d;
        n = EdgeCrossing(f, a, b, onEdge, TolSqr);
      }
    }
    if (!n.Found) {
      loop = true;
      break;
    }
    // The crossing is the target vertex itself, where To already stands; a point here would
    // duplicate it.
    if (To->Tag == 1 && n.Tag == 1 && n.Reference == To->LinkTarget) return;
    // An edge crossing into the target's facet is still inserted, but it ends the walk and is
    // exempt from the visited test.
    const bool last = To->Tag != 1 && n.Tag == 2 && n.Reference == To->LinkTarget;
    if (!last) {
      uint32_t& flags =
          n.Tag == 1 ? static_cast<TSysVertex*>(n.Reference)->Flags : static_cast<TSysFacet*>(n.Reference)->Flags;
      // Meeting a marked vertex or facet means the walk would circle, so it stops before adding
      // the point.
      if (flags & wfMark40) {
        loop = true;
        break;
      }
      flags |= wfMark40;
    }
    auto* point = new TSysVertex;
    point->SetPosition(n.Point);
    point->Tag = n.Tag;
    point->LinkTarget = n.Reference;
    // Traced back from the far end, each crossing goes before the one found
    // last, so that the chain keeps running from From to To.
    if (Reverse)
      Spline.InsertVertexAfter(Spline.PrevPoint(v), point);
    else
      Spline.InsertVertexAfter(v, point);
    if (last) return;
    v = point;
  }
  // A forward walk that got stuck at v is met by a second walk from To back to v. Reverse stops
  // the recursion there: if the second walk also gets stuck, the points found so far stay.
  if (loop && !Reverse) TraceSplinePath(Spline, To, v, true, TolSqr);
}

// Works in three stages: resample the spline, move each sample to the mesh while joining it to the
// one before, then drop the samples inside facets. What remains are points on mesh vertices and
// edges, plus the first and last point.
void DrapeSplineOnModel(TSysSpline& Spline, TSysModel& Model, float Step) {
  if (Spline.PointCount == 0 || Model.Facets.Count == 0) return;
  // The tracer takes these marks for visited elements, so leftovers from an earlier run would stop
  // it at once.
  for (TSysFacet* f : Model.Facets) f->Flags &= ~wfMark40;
  for (TSysVertex* v : Model.Vertices) v->Flags &= ~wfMark40;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  Spline.SetSplineParameter(Step / 2);
  Spline.ConvertToPolyline();
  float tolSqr = Step * Step;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();

  // The count is taken before the loop because joining inserts points. A closed spline visits its
  // first point a second time, which joins the last sample to it.
  const int32_t visits = Spline.PointCount + (Spline.GetClosed() ? 1 : 0);
  TSysVertex* prev = nullptr;
  TSysVertex* cur = Spline.FirstPoint;
  for (int32_t k = 0; k < visits && cur; ++k) {
    TSysVertex* next = cur->Next ? cur->Next : Spline.FirstPoint;
    TSysFacet* f = nullptr;
    TVector3f q;
    cube->FindClosest(cur->Position(), f, q, 1e20f);
    cur->SetPosition(q);
    TSysVertex* snap = nullptr;
    for (TSysVertex* c : f->Vertex)
      if (VectorSqrDistance3f(c->Position(), q) < tolSqr) {
        snap = c;
        break;
      }
    if (snap) {
      cur->SetPosition(snap->Position());
      cur->Tag = 1;
      cur->LinkTarget = snap;
      if (prev) {
        // Two vertices of one facet, or a facet and one of its corners, are joined by a straight
        // piece on the surface; other pairs have to be traced.
        const bool joined = prev->Tag == 1 ? FindCommonFacet(ReferencedVertex(prev), snap) != nullptr
                                           : HasCorner(ReferencedFacet(prev), snap);
        if (!joined) TraceSplinePath(Spline, prev, cur, false, tolSqr);
      }
    } else {
      cur->Tag = 0;
      cur->LinkTarget = f;
      if (prev && prev->Tag == 1) {
        if (!HasCorner(f, ReferencedVertex(prev))) TraceSplinePath(Spline, prev, cur, false, tolSqr);
      } else if (prev && ReferencedFacet(prev) != f) {
        TSysVertex *u, *w;
        if (FacetEdgeTowards(f, ReferencedFacet(prev), u, w)) {
          TVector3f onEdge, onPath;
          SegmentSegmentClosestPoints(u->Position(), w->Position(), prev->Position(), cur->Position(), onEdge, onPath);
          // Adjacent facets need just one point on their common edge. It refers to the facet being
          // entered, the same convention the tracer uses.
          TSysVertex* point = Spline.InsertPointAfter(prev, onEdge);
          point->Tag = 2;
          point->LinkTarget = f;
        } else {
          TraceSplinePath(Spline, prev, cur, false, tolSqr);
        }
      }
    }
    prev = cur;
    cur = next;
  }

  Spline.SetSplineParameter(Step);
  // The limit was Step squared; it now matches a distance of Step / 10000, so only points that
  // practically coincide are merged.
  tolSqr *= 1e-8f;
  // Starting at the second point keeps the first in place and guarantees that each point looked at
  // has a predecessor.
  for (TSysVertex* p = Spline.FirstPoint ? Spline.FirstPoint->Next : nullptr; p;) {
    TSysVertex* next = p->Next;
    TSysVertex* before = p->Prev;
    if (p->Tag != 0) {
      if (VectorSqrDistance3f(p->Position(), before->Position()) < tolSqr) {
        // Of two coinciding points the one on a mesh vertex outlives an edge crossing, unless the
        // crossing is the spline's first point.
        if (before->Tag != p->Tag && p->Tag != 2 && before != Spline.FirstPoint)
          Spline.DeleteVertex(before);
        else
          Spline.DeleteVertex(p);
      }
    } else if (p != Spline.LastPoint) {
      Spline.DeleteVertex(p);
    }
    p = next;
  }
}

namespace {

// The band's bookkeeping: each vertex's distance to the spline, computed
// once (Value, -1 until then).
class TBand {
 public:
  TBand(TSysModel& AModel, TSysSpline& ASpline, float AWidth) : Model(AModel), Spline(ASpline), Width(AWidth) {}

  // A distance cannot be negative, so -1 can stand for not yet computed. Value must be reset
  // before a band is used, since the cache sits in the mesh vertices and would otherwise serve
  // another spline.
  float Distance(TSysVertex* V) const {
    if (V->Value < 0) V->Value = PointDistance(V->Position());
    return V->Value;
  }
  float PointDistance(const TVector3f& P) const {
    TSysVertex* node = nullptr;
    float dist = 0, length = 0;
    TVector3f q;
    ClosestPointOnSplineEx(Spline, P, node, dist, length, q);
    return dist;
  }
  bool Near(TSysVertex* V) const { return Distance(V) < Width; }
  // Whether the segment comes within Width of the spline; a near end counts.
  bool Within(TSysVertex* A, TSysVertex* B) const {
    if (Near(A) || Near(B)) return true;
    TVector3f onS, onAB;
    TSysVertex* node;
    return SplineSegmentDistance(Spline, A->Position(), B->Position(), onS, onAB, node) < Width;
  }
  bool SegmentFar(const TVector3f& P, const TVector3f& Q) const {
    TVector3f onS, onPQ;
    TSysVertex* node;
    // A distance of exactly Width is not far here, and is not within the band in the strict tests
    // above.
    return !(SplineSegmentDistance(Spline, P, Q, onS, onPQ, node) <= Width);
  }
  // Whether the edge X-D of F leaves the band on the far side.
  bool LeavesFarSide(const TSysFacet* F, TSysVertex* X, TSysVertex* D) const {
    // Checks the lines from the edge's midpoint to the opposite corner on either side. Both must
    // stay farther than Width from the spline; an edge on the mesh border has no second side and
    // fails.
    const TVector3f m = VectorMidpoint3f(X->Position(), D->Position());
    TSysVertex* y = ThirdCorner(F, X, D);
    if (!y || !SegmentFar(y->Position(), m)) return false;
    TSysFacet* beyond = NeighbourAcross(F, X, D);
    TSysVertex* z = beyond ? ThirdCorner(beyond, X, D) : nullptr;
    return z && SegmentFar(m, z->Position());
  }
  // The edge's closest point to the spline.
  TVector3f Crossing(TSysVertex* A, TSysVertex* B) const {
    TVector3f onS, onAB;
    TSysVertex* node;
    SplineSegmentDistance(Spline, A->Position(), B->Position(), onS, onAB, node);
    return onAB;
  }

  TSysModel& Model;
  TSysSpline& Spline;
  float Width;
};

// A facet waiting to be visited, with the edge A-B over which the growth reaches it.
struct TBandEntry {
  TSysFacet* Facet;
  TSysVertex* A;
  TSysVertex* B;
};

// Splits are collected during the growth and done afterwards, since splitting replaces facets that
// the queue may still point to.
struct TBandSplit {
  TSysVertex* A;
  TSysVertex* D;
  TVector3f Point;
};

constexpr uint32_t kBandBit = 0x01;

}  // namespace

// Floods from the start facet up to the band around the spline. Tag is 1 for vertices on the
// start's side, 0 for those across the spline and -1 while undecided. Facets that carry the band
// bit on entry count as visited and are not entered. The result is 1 on every path, even when no
// start facet is found.
int32_t SelectSplineBand(TSysModel& Model, TSysSpline& Spline, bool SplitEdges, TSysFacet* StartFacet, float Width) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Model.Vertices) {
    v->Value = -1;
    v->Tag = -1;
  }
  TBand band(Model, Spline, Width);
  if (SplitEdges) {
    // With all three corners near, a large facet can still reach out of the band, which the corner
    // tests cannot see. Such facets are listed first because splitting changes the facet list.
    std::vector<TSysFacet*> near;
    for (TSysFacet* f : Model.Facets)
      if (band.Near(f->Vertex[0]) && band.Near(f->Vertex[1]) && band.Near(f->Vertex[2])) near.push_back(f);
    // Lets a listed pointer be checked by address before it is dereferenced, as splitting an edge
    // replaces the facets on both sides.
    std::unordered_set<TSysFacet*> alive;
    for (TSysFacet* f : Model.Facets) alive.insert(f);
    for (TSysFacet* f : near) {
      // A split may have replaced the facet already.
      if (!alive.count(f)) continue;
      int order[3] = {0, 1, 2};
      auto len = [&](int i) {
        return VectorSqrDistance3f(f->Vertex[i]->Position(), f->Vertex[(i + 1) % 3]->Position());
      };
      std::sort(order, order + 3, [&](int a, int b) { return len(a) > len(b); });
      for (int i : order) {
        TSysVertex *a = f->Vertex[i], *b = f->Vertex[(i + 1) % 3];
        const TVector3f m = VectorMidpoint3f(a->Position(), b->Position());
        const float d = band.PointDistance(m);
        // Longest edge first, the first one whose midpoint lies at Width or beyond is split. With
        // Width 2 a midpoint at distance 1.5 is passed over and one at 3 becomes a new vertex
        // outside the band.
        if (d < Width) continue;
        TSysFacet *f1 = nullptr, *f2 = nullptr;
        Model.Facets.GetEdgeFacets(a, b, f1, f2);
        alive.erase(f1);
        alive.erase(f2);
        TSysVertex* nv = Model.SplitEdge(a, b, m, /*UpdateNormals=*/true);
        if (nv) {
          nv->Value = d;
          nv->Tag = -1;
          for (TSysFacet* g : FacetsOf(nv)) alive.insert(g);
        }
        // After the split f may no longer exist, so its remaining edges must not be read.
        break;
      }
    }
  }
  TSysFacet* start = StartFacet ? StartFacet : FindFacetNearSplineCentre(Model, Spline);
  if (!start) return 1;
  for (TSysVertex* c : start->Vertex) c->Tag = 1;
  start->Flags |= kBandBit;
  // Without a width no vertex is near and no edge comes within the band, so
  // the growth below would never meet a border and would take the whole
  // connected mesh, which a later deletion of the band would wipe out.
  if (!(Width > 0)) return 1;

  std::deque<TBandEntry> queue;
  auto enqueue = [&](TSysFacet* F, TSysVertex* A, TSysVertex* B) {
    TSysFacet* g = NeighbourAcross(F, A, B);
    if (g && !(g->Flags & kBandBit)) queue.push_back({g, A, B});
  };
  for (int i = 0; i < 3; ++i) {
    TSysVertex *a = start->Vertex[i], *b = start->Vertex[(i + 1) % 3];
    if (!(band.Near(a) && band.Near(b))) enqueue(start, a, b);
  }
  std::vector<TBandSplit> splits;
  while (!queue.empty()) {
    const TBandEntry e = queue.front();
    queue.pop_front();
    TSysFacet* f = e.Facet;
    // A facet can be queued over two of its edges before its first visit, so the bit is tested
    // again here.
    if (f->Flags & kBandBit) continue;
    TSysVertex *a = e.A, *b = e.B, *d = ThirdCorner(f, a, b);
    if (!d) continue;
    f->Flags |= kBandBit;
    const bool nearA = band.Near(a), nearB = band.Near(b), nearD = band.Near(d);
    if (nearA && nearB) {
      d->Tag = 1;
      enqueue(f, a, d);
      enqueue(f, b, d);
    } else if (a->Tag == 1 && b->Tag == 1) {
      if (d->Tag == -1) {
        // If d is no farther from a than the spline is, the step cannot have passed the spline:
        // with a at distance 5 and d 3 away from a, at least 2 remain. The same holds from b.
        // Failing that, d is across only if it is not near and both edges to it come within Width.
        const bool inside = band.Distance(a) >= VectorDistance3f(a->Position(), d->Position()) ||
                            band.Distance(b) >= VectorDistance3f(b->Position(), d->Position()) || nearD ||
                            !band.Within(a, d) || !band.Within(b, d);
        d->Tag = inside ? 1 : 0;
      }
      if (SplitEdges && d->Tag == 0) {
        if (!nearA && !nearD) splits.push_back({a, d, band.Crossing(a, d)});
        if (!nearB && !nearD) splits.push_back({b, d, band.Crossing(b, d)});
      }
      if (d->Tag != 1) {
        if (!nearA) enqueue(f, a, d);
        if (!nearB) enqueue(f, b, d);
      } else if (nearD) {
        // An edge with both ends near is followed only where the surface on either side of it runs
        // clear of the band, which keeps the growth from slipping across the spline.
        if (!nearA || band.LeavesFarSide(f, a, d)) enqueue(f, a, d);
        if (!nearB || band.LeavesFarSide(f, b, d)) enqueue(f, b, d);
      } else {
        enqueue(f, a, d);
        enqueue(f, b, d);
      }
    } else {
      bool pA = false, pB = false;
      if (d->Tag == -1) {
        if (nearD) {
          d->Tag = 1;
        } else {
          pA = band.Within(a, d);
          pB = band.Within(b, d);
          // The side is carried over from an end tagged 1: if the edge from it to d comes within
          // Width, d is across and gets 0, else 1. When both edges pass the band the side stays
          // undecided and the growth does not continue from this facet.
          if (!(pA && pB)) d->Tag = a->Tag == 1 ? 1 - int32_t(pA) : 1 - int32_t(pB);
        }
      } else if (SplitEdges) {
        if (a->Tag != d->Tag) pA = band.Within(a, d);
        if (b->Tag != d->Tag) pB = band.Within(b, d);
      }
      if (SplitEdges) {
        if (a->Tag != d->Tag && pA) splits.push_back({a, d, band.Crossing(a, d)});
        if (b->Tag != d->Tag && pB) splits.push_back({b, d, band.Crossing(b, d)});
      }
      if (d->Tag == 1 && !nearD) {
        enqueue(f, a, d);
        enqueue(f, b, d);
      } else if (d->Tag == 0) {
        // Beyond the spline only edges that lead back to the start's side are followed, so the
        // growth runs along the band rather than out over the far side.
        if (a->Tag == 1) enqueue(f, a, d);
        if (b->Tag == 1) enqueue(f, b, d);
      }
    }
    d->VertexColor = nearD ? 0x0000FF : d->Tag == 0 ? 0xFF0000 : 0x008000;
  }
  for (const TBandSplit& s : splits) {
    TSysFacet *f1 = nullptr, *f2 = nullptr;
    // The same edge can be recorded from both of its facets; once split it is no longer found and
    // the second record is skipped.
    if (!Model.Facets.GetEdgeFacets(s.A, s.D, f1, f2)) continue;
    // The bit is taken off both facets so that the pieces can be judged one by one in the last
    // pass.
    if (f1) f1->Flags &= ~kBandBit;
    if (f2) f2->Flags &= ~kBandBit;
    if (TSysVertex* nv = Model.SplitEdgeFacets(s.A, s.D, s.Point, /*UpdateNormals=*/true, f1, f2)) {
      nv->Tag = 1;
      // A distance of 0 makes the new vertex count as near, so it does not by itself draw the
      // facets across the split into the selection.
      nv->Value = 0;
      nv->VertexColor = 0x00FFFF;
    }
  }
  if (!splits.empty())
    for (TSysFacet* f : Model.Facets) {
      // Takes back the pieces on the start's side, recognised by a corner tagged 1 that is not
      // near; pieces without such a corner stay out.
      if (f->Flags & kBandBit) continue;
      for (TSysVertex* c : f->Vertex)
        if (c->Tag == 1 && !band.Near(c)) {
          f->Flags |= kBandBit;
          break;
        }
    }
  return 1;
}

void LoadBitmapRGBA(const std::string& FileName, int32_t ColourA, int32_t ColourB, TRGBAPixels& Data, int32_t& Width,
                    int32_t& Height) {
  // The loader takes the height before the width. Both are int32_t references, so exchanging them
  // would still compile. Only the low eight bits of ColourB are passed on.
  LoadRGBAImage(FileName, ColourA, static_cast<uint8_t>(ColourB), Height, Width, Data);
}

namespace {

// The control polygon, closed or not, as its corner positions.
std::vector<TVector3f> PolygonOf(const TSysSpline& Spline) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : Spline.Points()) p.push_back(v->Position());
  return p;
}

}  // namespace

// Samples the control polygon at most Step apart and flags the facet nearest each sample, leaving
// flags set earlier in place. Facets narrower than the spacing can fall between two samples.
void SelectFacetsAlongSpline(const TSysSpline& Spline, TSysModel& Model, float Step) {
  if (!(Step > 0) || Model.Facets.Count == 0 || Spline.PointCount == 0) return;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  std::vector<TVector3f> p = PolygonOf(Spline);
  if (Spline.GetClosed() && p.size() > 2) p.push_back(p.front());
  auto select = [&](const TVector3f& P) {
    TSysFacet* f = nullptr;
    TVector3f q{};
    cube->FindClosest(P, f, q, 1e20f);
    if (f) f->Flags |= 1;
  };
  select(p.front());
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const float length = VectorDistance3f(p[i], p[i + 1]);
    // Rounding up keeps the spacing within Step: a side of 2.5 with Step 1 gets 3 steps of about
    // 0.83. Coinciding corners still get one step, so the division below is never by zero.
    const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length / Step)));
    for (int32_t k = 1; k <= steps; ++k)
      select(VectorAdd3f(p[i], VectorScale3f(VectorSub3f(p[i + 1], p[i]), float(k) / float(steps))));
  }
}

// Flattens the spline's polygon into its mean plane and floods from the seed over neighbouring
// facets whose centroids project inside it, returning the number newly flagged. Height above the
// plane is ignored, so only connectivity keeps other layers of the mesh out. Facets already
// carrying Flag block the flood.
int32_t SelectRegionBySpline(TSysModel& Model, const TSysSpline& Spline, uint32_t Flag, TSysFacet* Seed,
                             float Tolerance) {
  const std::vector<TVector3f> p = PolygonOf(Spline);
  // With Flag 0 no facet would ever read as visited and the flood would not end.
  if (p.size() < 3 || Model.Facets.Count == 0 || Flag == 0) return 0;
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(true);
  // The mean plane by Newell's sums, and two axes in it.
  TVector3f n{0, 0, 0}, centre{0, 0, 0};
  for (size_t i = 0; i < p.size(); ++i) {
    const TVector3f& a = p[i];
    const TVector3f& b = p[(i + 1) % p.size()];
    // The sum points along the normal with twice the enclosed area as its length: the unit square
    // (0,0), (1,0), (1,1), (0,1) gives (0,0,2). Collinear corners cancel to zero, which is refused
    // below because there is no plane to project into.
    n = VectorAdd3f(n, {(a.Y - b.Y) * (a.Z + b.Z), (a.Z - b.Z) * (a.X + b.X), (a.X - b.X) * (a.Y + b.Y)});
    centre = VectorAdd3f(centre, a);
  }
  if (VectorLength3f(n) == 0) return 0;
  n = VectorNormalize3f(n);
  centre = VectorScale3f(centre, 1.0f / float(p.size()));
  const TVector3f u = VectorNormalize3f(VectorPerpendicular3f(n));
  const TVector3f w = VectorCross3f(n, u);
  std::vector<std::pair<double, double>> poly;
  for (const TVector3f& a : p) {
    const TVector3f d = VectorSub3f(a, centre);
    poly.emplace_back(VectorDot3f(d, u), VectorDot3f(d, w));
  }
  auto inside = [&](const TVector3f& P) {
    const TVector3f d = VectorSub3f(P, centre);
    const double x = VectorDot3f(d, u), y = VectorDot3f(d, w);
    bool in = false;
    double nearest = 1e300;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const auto [xi, yi] = poly[i];
      const auto [xj, yj] = poly[j];
      // Counts the polygon sides to the right of the point; an odd number means inside. The two
      // comparisons differ only when the side's ends have different y, so the division is never by
      // zero and a corner shared by two sides is not counted twice.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      const double ex = xj - xi, ey = yj - yi, len = ex * ex + ey * ey;
      double t = len > 0 ? ((x - xi) * ex + (y - yi) * ey) / len : 0;
      t = std::clamp(t, 0.0, 1.0);
      nearest = std::min(nearest, std::hypot(x - (xi + t * ex), y - (yi + t * ey)));
    }
    // Tolerance widens the outline only: with 0.5, a centroid 0.3 outside the nearest side still
    // counts.
    return in || nearest <= Tolerance;
  };
  auto centroid = [](const TSysFacet* f) {
    return VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
  };
  TSysFacet* start = Seed ? Seed : FindFacetNearSplineCentre(Model, Spline);
  // A seed that is already flagged or has its centroid outside the outline selects nothing; no
  // other start is tried.
  if (!start || (start->Flags & Flag) != 0 || !inside(centroid(start))) return 0;
  std::deque<TSysFacet*> open{start};
  start->Flags |= Flag;
  int32_t count = 1;
  while (!open.empty()) {
    TSysFacet* f = open.front();
    open.pop_front();
    for (TSysFacet* g : NeighboursOf(f)) {
      if ((g->Flags & Flag) != 0 || !inside(centroid(g))) continue;
      // Flagging on entry to the queue, not on removal, keeps a facet reached from two neighbours
      // from being queued and counted twice.
      g->Flags |= Flag;
      ++count;
      open.push_back(g);
    }
  }
  return count;
}
