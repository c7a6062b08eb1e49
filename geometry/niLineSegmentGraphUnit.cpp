/*
 * Builds a planar graph from drawn curves and finds the closed outline around a point. Curves
 * reach the graph as straight segments through AddSegment, which snaps both ends to what is
 * already there and lets AddEdgeSplitting cut the segment at its crossings. Edges hold plain
 * pointers into the vertex list, so they must be dropped before the vertices. EnclosingLoop works
 * on a copy: it joins the point to its nearest edge by a bridge, traces a loop from there and
 * tests the result. The vertex-to-edge links are a snapshot, built for one trace and freed after
 * it.
 */
#include "geometry/niLineSegmentGraphUnit.h"

#include <cmath>

#include "foundation/math/wyAngleUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

// A plain distance, not a squared one: FindNearest takes the roots before callers compare against
// it.
constexpr float kSnap = 1e-5f;
// Ends a walk that circles without meeting its start again in the same direction.
constexpr int32_t kMaxTraceSteps = 10000;

bool SameXY(const TVector3f& A, const TVector3f& B) { return A.X == B.X && A.Y == B.Y; }

TVector2f XY(const TVector3f& V) { return {V.X, V.Y}; }

}  // namespace

// ---------------------------------------------------------------------------

TniEdgeList::~TniEdgeList() { Clear(); }

// Takes ownership of Edge, so it must come from new and belong to no other list.
void TniEdgeList::Add(TniEdge* Edge) { items_.emplace_back(Edge); }

TniEdge* TniEdgeList::AddEdge(TSysVertex* V1, TSysVertex* V2) {
  // Each edge is its own heap object, so edge pointers held by callers stay valid while the array
  // grows, which happens in the middle of AddEdgeSplitting.
  items_.push_back(std::make_unique<TniEdge>(V1, V2));
  return items_.back().get();
}

void TniEdgeList::Clear() { items_.clear(); }

// ---------------------------------------------------------------------------

TniLineSegmentGraph::TniLineSegmentGraph()
    : Vertices(std::make_unique<TSysVertexList>()), Edges(std::make_unique<TniEdgeList>()) {
  Vertices->SetCircular(/*Value=*/false);
}

TniLineSegmentGraph::~TniLineSegmentGraph() = default;

// The links go first because they refer to both edges and vertices. Freeing them also resets
// LinksBuilt; otherwise the next BuildVertexEdgeLinks would return early and leave old pointers in
// use.
void TniLineSegmentGraph::Clear() {
  FreeVertexEdgeLinks();
  Edges->Clear();
  Vertices->Clear();
}

float TniLineSegmentGraph::FindNearest(const TVector3f& P, TVector3f& Q, TniEdge*& NearestEdge,
                                       TSysVertex*& NearestVertex, float& VertexDist) const {
  Q = {0, 0, 0};
  NearestEdge = nullptr;
  NearestVertex = nullptr;
  // These limits are squared distances, so an edge further off than about 3162 is not found
  // either. The strict comparisons below keep the earliest edge or end on a tie.
  float best = 10000000.0f, bestVertex = 10000000.0f;
  for (int32_t i = 0; i < Edges->Count(); ++i) {
    TniEdge* e = Edges->Get(i);
    float dq = 0, da = 0, db = 0;
    TVector3f foot{};
    ProjectPointOnSegmentEx(e->V1->Position(), e->V2->Position(), P, dq, da, db, foot);
    if (dq < best) {
      best = dq;
      Q = foot;
      NearestEdge = e;
    }
    if (da < bestVertex) {
      bestVertex = da;
      NearestVertex = e->V1;
    }
    if (db < bestVertex) {
      bestVertex = db;
      NearestVertex = e->V2;
    }
  }
  VertexDist = std::sqrt(bestVertex);
  return std::sqrt(best);
}

TSysVertex* TniLineSegmentGraph::FindOrAddVertex(const TVector3f& P) {
  TVector3f q{};
  TniEdge* e = nullptr;
  TSysVertex* v = nullptr;
  float dv = 0;
  const float d = FindNearest(P, q, e, v, dv);
  if (d <= kSnap && e) {
    if (dv <= kSnap) return v;
    // The edge e shrinks to w-V2 and keeps its index, while the V1-w part is appended as a new
    // edge. A loop running over the list by index therefore skips nothing and meets the new part
    // later.
    TSysVertex* w = Vertices->Add(q);
    Edges->AddEdge(e->V1, w);
    e->V1 = w;
    return w;
  }
  return Vertices->Add(P);
}

void TniLineSegmentGraph::AddSegment(const TVector3f& A, const TVector3f& B) {
  // Both ends would become separate vertices on one spot (an isolated vertex
  // is not found by the snapping), leaving an edge of no length.
  if (VectorDistance3f(A, B) <= kSnap) return;
  TSysVertex* v1 = FindOrAddVertex(A);
  TSysVertex* v2 = FindOrAddVertex(B);
  // Ends further apart than the snap distance can still land on one vertex, for instance from
  // either side of it.
  if (v1 == v2) return;
  AddEdgeSplitting(v1, v2, 0);
}

// Adds V1-V2, cut at the first crossing found from edge Start onwards; both parts then go on with
// the edges after it. With (0,0)-(10,0) in the graph, adding (5,-5)-(5,5) crosses at (5,0): the
// old edge becomes two, each half of the new segment is added by its own call, and four edges
// result.
void TniLineSegmentGraph::AddEdgeSplitting(TSysVertex* V1, TSysVertex* V2, int32_t Start) {
  // The count is read each step: splits append edges that must be met too.
  for (int32_t i = Start; i < Edges->Count(); ++i) {
    TniEdge* e = Edges->Get(i);
    TVector2f x{};
    if (!SegmentIntersectionXY(V1->Position(), V2->Position(), e->V1->Position(), e->V2->Position(), x)) continue;
    const TVector3f cross{x.X, x.Y, 0};
    // A crossing on one of the segment's own ends needs no cut. This also stops a half from being
    // cut again at the vertex where it was just split.
    if (SameXY(cross, V1->Position()) || SameXY(cross, V2->Position())) continue;
    TSysVertex* w = FindOrAddVertex(cross);
    // A crossing close to an end snaps to that end's vertex; cutting there would recurse with an
    // edge from a vertex to itself.
    if (w && w != V1 && w != V2) {
      AddEdgeSplitting(V1, w, i + 1);
      AddEdgeSplitting(w, V2, i + 1);
      return;
    }
  }
  Edges->AddEdge(V1, V2);
}

void TniLineSegmentGraph::AddSpline(const TSysSpline& Spline) {
  for (const TSysVertex* v = Spline.FirstPoint; v && v->Next; v = v->Next) {
    AddSegment(v->Position(), v->Next->Position());
    // In a ring of points, Next never becomes nil, so the walk stops once it is back at the first
    // point.
    if (v->Next == Spline.FirstPoint) break;
  }
  if (Spline.GetClosed() && Spline.FirstPoint && Spline.LastPoint && Spline.FirstPoint != Spline.LastPoint)
    AddSegment(Spline.FirstPoint->Position(), Spline.LastPoint->Position());
}

void TniLineSegmentGraph::AddSplineList(const TSysSplineList& List) {
  for (TSysSpline* s : List) AddSpline(*s);
}

void TniLineSegmentGraph::AddSketchList(const TSysSketchList& List) {
  for (TSysSketch* sketch : List) {
    if (!sketch->SketchPrimitives) continue;
    for (T2DPrimitive* p : *sketch->SketchPrimitives) {
      auto* line = dynamic_cast<T2DPrimitivePolyLine*>(p);
      if (!line || line->PointCount() < 3) continue;
      const int32_t n = line->PointCount();
      for (int32_t k = 0; k + 1 < n; ++k) AddSegment(line->GetPoint(k), line->GetPoint(k + 1));
      if (line->GetClosed()) AddSegment(line->GetPoint(n - 1), line->GetPoint(0));
    }
  }
}

// Source must be another graph, because this one is emptied first. Its edges may only use vertices
// from its own list, as the copies are found through LinkTarget.
void TniLineSegmentGraph::Assign(const TniLineSegmentGraph& Source) {
  Clear();
  for (TSysVertex* v : *Source.Vertices) v->LinkTarget = Vertices->Add(v->Position());
  for (int32_t i = 0; i < Source.Edges->Count(); ++i) {
    const TniEdge* e = Source.Edges->Get(i);
    Edges->AddEdge(static_cast<TSysVertex*>(e->V1->LinkTarget), static_cast<TSysVertex*>(e->V2->LinkTarget));
  }
}

// The links do not follow later changes: after edges are added or split they must be freed and
// built again.
void TniLineSegmentGraph::BuildVertexEdgeLinks() {
  if (LinksBuilt) return;
  links_.clear();
  for (int32_t i = 0; i < Edges->Count(); ++i) {
    TniEdge* e = Edges->Get(i);
    links_[e->V1].push_back(e);
    links_[e->V2].push_back(e);
  }
  LinksBuilt = true;
}

void TniLineSegmentGraph::FreeVertexEdgeLinks() {
  if (!LinksBuilt) return;
  links_.clear();
  LinksBuilt = false;
}

const std::vector<TniEdge*>* TniLineSegmentGraph::VertexEdges(const TSysVertex* V) const {
  if (!LinksBuilt) return nullptr;
  const auto it = links_.find(V);
  // A vertex without edges also gives nil.
  return it == links_.end() ? nullptr : &it->second;
}

std::unique_ptr<TSysSpline> TniLineSegmentGraph::TraceLoop(TniEdge* Start, bool Reverse) {
  if (!Start) return nullptr;
  BuildVertexEdgeLinks();
  auto spline = std::make_unique<TSysSpline>();
  TniEdge* e = Start;
  bool flip = Reverse;
  int32_t steps = 0;
  do {
    // Each step walks e to its far end and records that end, so the first point is the head of
    // Start and the last is its tail.
    TSysVertex* current = flip ? e->V1 : e->V2;
    TSysVertex* from = flip ? e->V2 : e->V1;
    spline->AddPoint(current->Position());
    // Points back along the edge just walked; turns are measured from this direction, so the
    // smallest angle is the sharpest turn.
    const TVector2f in = VectorNormalize2f(VectorSub2f(XY(from->Position()), XY(current->Position())));
    TniEdge* next = nullptr;
    float bestAngle = 0;
    if (const auto* around = VertexEdges(current)) {
      for (TniEdge* candidate : *around) {
        if (candidate == e) continue;
        const TSysVertex* far = candidate->V1 == current ? candidate->V2 : candidate->V1;
        const TVector2f dir = VectorNormalize2f(VectorSub2f(XY(far->Position()), XY(current->Position())));
        const float a = VectorAngle2f(in, dir);
        if (!next || a < bestAngle) {
          next = candidate;
          bestAngle = a;
        }
      }
    }
    if (next) {
      e = next;
      // Leaving from V2 means the next edge is walked backwards.
      flip = current == e->V2;
    } else {
      // At a dead end the same edge is walked back. The loop test compares direction as well as
      // edge, so meeting Start the other way round does not end the walk.
      flip = !flip;
    }
    ++steps;
  } while ((e != Start || flip != Reverse) && steps <= kMaxTraceSteps);
  FreeVertexEdgeLinks();
  if (e != Start || flip != Reverse) return nullptr;
  spline->SetClosed(/*Value=*/true);
  return spline;
}

std::unique_ptr<TSysSpline> TniLineSegmentGraph::EnclosingLoop(const TVector3f& P, float& Area, bool SkipInsideTest) {
  Area = 0;
  TniLineSegmentGraph work;
  // Splitting the nearest edge and adding the bridge would alter the drawn graph, so both are done
  // on a copy.
  work.Assign(*this);
  TVector3f q{};
  TniEdge* nearest = nullptr;
  TSysVertex* nearestVertex = nullptr;
  float dv = 0;
  const float d = work.FindNearest(P, q, nearest, nearestVertex, dv);
  // On the graph, or no graph to enclose anything.
  if (d <= kSnap || !nearest) return nullptr;
  // Counting before and after shows whether q was already a vertex, and so a true corner of the
  // outline, or was made here by splitting an edge.
  const int32_t count0 = work.Vertices->Count;
  TSysVertex* vq = work.FindOrAddVertex(q);
  const int32_t count1 = work.Vertices->Count;
  TSysVertex* vp = work.FindOrAddVertex(P);
  if (vp == vq) return nullptr;
  TniEdge* bridge = work.Edges->AddEdge(vp, vq);
  std::unique_ptr<TSysSpline> loop = work.TraceLoop(bridge, /*Reverse=*/false);
  if (!loop) return nullptr;
  // The walk ends Vq, P: drop P and the second visit of Vq, and Vq itself
  // where it only split an edge.
  if (loop->LastPoint && SameXY(loop->LastPoint->Position(), P)) {
    loop->DeleteVertex(loop->LastPoint);
    if (loop->LastPoint) loop->DeleteVertex(loop->LastPoint);
    // For a square of side 10 and P at (5,1), the walk gives (5,0), the four corners, (5,0) and P.
    // The last two points are dropped above and the first one here, as it only split the bottom
    // edge, which leaves the four corners.
    if (count1 != count0 && loop->FirstPoint) loop->DeleteVertex(loop->FirstPoint);
  }
  // For a point outside, the walk follows a boundary that does not surround it, and this test
  // rejects the loop.
  if (!SkipInsideTest && !PointInSplinePolygon(P, *loop)) return nullptr;
  const float signedArea = SplineSignedAreaXY(*loop);
  if (std::fabs(signedArea) <= 0.001f) return nullptr;
  if (signedArea > 0) loop->Reverse();
  Area = std::fabs(signedArea);
  return loop;
}

// Counts the edges met by a ray from P towards +x; an odd count means inside.
bool TniLineSegmentGraph::ContainsPoint(const TVector3f& P) const {
  int32_t count = 0;
  for (int32_t i = 0; i < Edges->Count(); ++i) {
    const TniEdge* e = Edges->Get(i);
    const float x1 = e->V1->X, y1 = e->V1->Y, x2 = e->V2->X, y2 = e->V2->Y;
    // The lower y is excluded and the upper one included, so a ray through a vertex shared by a
    // rising pair of edges counts once: at y = 5, an edge from 0 to 5 counts and one from 5 to 10
    // does not. Horizontal edges are skipped, which also keeps the division below from dividing by
    // zero.
    if (!(std::fmin(y1, y2) < P.Y && P.Y <= std::fmax(y1, y2) && P.X <= std::fmax(x1, x2) && y1 != y2)) continue;
    if (x1 == x2 || P.X <= x1 + (P.Y - y1) * (x2 - x1) / (y2 - y1)) ++count;
  }
  return count % 2 == 1;
}
