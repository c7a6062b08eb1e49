#include "tools/ecSketchFromPlaneIntersectionComponentA.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "geometry/FacetWalkUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

WB_REGISTER_CLASS(TecSketchFromPlaneIntersectionComponentA);

namespace {

constexpr uint32_t kSide = 0x40;
constexpr uint32_t kVisited = 0x80;

bool Side(const TSysVertex* v) { return (v->Flags & kSide) != 0; }

struct TEdge {
  TSysVertex* A = nullptr;
  TSysVertex* B = nullptr;
};

// The sides of F whose ends lie on different sides of the plane, in the
// order (0, the first corner on the other side), then the other one.
int CrossingEdges(TSysFacet* f, TEdge (&e)[2]) {
  int n = 0;
  for (int k = 0; k < 3 && n < 2; ++k) {
    TSysVertex *a = f->Vertex[k], *b = f->Vertex[(k + 1) % 3];
    if (Side(a) != Side(b)) e[n++] = {a, b};
  }
  if (n == 2 && e[0].A != f->Vertex[0] && e[0].B != f->Vertex[0]) std::swap(e[0], e[1]);
  return n;
}

TSysVertex* Third(const TSysFacet* f, const TEdge& e) {
  for (TSysVertex* v : f->Vertex)
    if (v != e.A && v != e.B) return v;
  return nullptr;
}

}  // namespace

int32_t TecSketchFromPlaneIntersectionComponentA::Execute() {
  MessageText.clear();
  return RunGuarded([this] { Run(PrepareOutputModel()); });
}

void TecSketchFromPlaneIntersectionComponentA::Run(TSysModel& model) {
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : model.Vertices) {
    v->Flags &= ~kSide;
    if (PlaneSide(v->Position(), PlanePoint, PlaneNormal) > 0) v->Flags |= kSide;
  }
  T3DCountourList contours;
  try {
    for (TSysFacet* f : model.Facets) f->Flags &= ~kVisited;
    for (TSysFacet* f : model.Facets) {
      const bool mixed = Side(f->Vertex[0]) != Side(f->Vertex[1]) || Side(f->Vertex[0]) != Side(f->Vertex[2]);
      if (mixed && !(f->Flags & kVisited))
        if (T3DCountour* c = TraceContour(f)) contours.Add(c);
    }
  } catch (...) {
    for (TSysVertex* v : model.Vertices) v->Flags &= ~kSide;
    for (TSysFacet* f : model.Facets) f->Flags &= ~kVisited;
    throw;
  }
  for (TSysVertex* v : model.Vertices) v->Flags &= ~kSide;
  for (TSysFacet* f : model.Facets) f->Flags &= ~kVisited;
  if (contours.Count == 0 || !(VectorLength3f(PlaneNormal) > 0.5f)) return;

  // The frame must be orthonormal for the polylines to keep their shape:
  // the first axis is taken into the plane, and replaced when it has no
  // direction there.
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  TVector3f x = VectorSub3f(XAxis, VectorScale3f(n, VectorDot3f(XAxis, n)));
  if (!(VectorLength3f(x) > 1e-3f * std::max(1.0f, VectorLength3f(XAxis))))
    x = VectorCross3f(std::fabs(n.X) < 0.9f ? TVector3f{1, 0, 0} : TVector3f{0, 1, 0}, n);
  x = VectorNormalize3f(x);
  TMatrix4x4f m, inverse;
  MatrixFromAxes(x, VectorNormalize3f(VectorCross3f(x, n)), n, m, inverse, PlanePoint);
  auto sketch = std::make_unique<TSysSketch>();
  // The sketch is placed in the frame its polylines are mapped into. Its
  // matrix setter reads the first axis from the matrix's third column, which
  // here is the normal: the polylines would be drawn turned out of the plane.
  sketch->PlaneOrigin = PlanePoint;
  sketch->AxisU = x;
  sketch->AxisV = VectorNormalize3f(VectorCross3f(x, n));
  float minX = 9999999, maxX = -9999999, minY = 9999999, maxY = -9999999;
  for (T3DCountour* c : contours) {
    auto line = std::make_unique<T2DPrimitivePolyLine>(*c, inverse);
    line->SetOutlineOnly(false);
    line->SetLineWidth(LineWidth);
    line->SetClosed(c->Closed);
    line->UpdateCompleteness(true);
    for (const TVector3f& p : line->Points()) {
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
    }
    sketch->SketchPrimitives->Add(std::move(line));
  }
  sketch->SetWidth(1.5f * (maxX - minX));
  sketch->SetHeight(1.5f * (maxY - minY));
  model.Sketches->Add(sketch.release());
}

T3DCountour* TecSketchFromPlaneIntersectionComponentA::TraceContour(TSysFacet* start) const {
  TEdge first[2];
  if (CrossingEdges(start, first) != 2) return nullptr;
  start->Flags |= kVisited;
  const auto crossing = [&](const TEdge& e) {
    // The sides differ, so the heights do and the point lies on the side.
    const float ha = VectorDot3f(VectorSub3f(e.A->Position(), PlanePoint), PlaneNormal);
    const float hb = VectorDot3f(VectorSub3f(e.B->Position(), PlanePoint), PlaneNormal);
    const float t = ha / (ha - hb);
    return VectorAdd3f(e.A->Position(), VectorScale3f(VectorSub3f(e.B->Position(), e.A->Position()), t));
  };
  std::deque<TVector3f> chain{crossing(first[0])};
  bool closed = false;
  // Walks on from Edge of F, adding the points in front or behind; true when
  // it comes back to the start facet.
  const auto walk = [&](TSysFacet* f, TEdge edge, bool front) {
    for (;;) {
      TSysFacet* g = FindFacetAcrossEdge(edge.A, edge.B, Third(f, edge));
      if (!g) return false;
      if (g == start) return true;
      if (g->Flags & kVisited) return false;
      g->Flags |= kVisited;
      TEdge e[2];
      if (CrossingEdges(g, e) != 2) return false;
      const bool same = (e[0].A == edge.A && e[0].B == edge.B) || (e[0].A == edge.B && e[0].B == edge.A);
      const TEdge next = same ? e[1] : e[0];
      if (front)
        chain.push_front(crossing(next));
      else
        chain.push_back(crossing(next));
      f = g;
      edge = next;
    }
  };
  closed = walk(start, first[0], /*front=*/true);
  if (!closed) {
    chain.push_back(crossing(first[1]));
    walk(start, first[1], /*front=*/false);
  }
  TSysSpline spline;
  for (const TVector3f& p : chain) spline.AddPoint(p);
  spline.SetClosed(closed);
  spline.SimplifyTolerance(MaxDeviation);
  auto contour = std::make_unique<T3DCountour>();
  for (TSysVertex* v : spline.Points()) contour->Add(v->Position());
  contour->Closed = closed;
  return contour->Count > 0 ? contour.release() : nullptr;
}
