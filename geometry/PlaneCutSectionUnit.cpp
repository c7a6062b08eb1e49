// Plane-cut sections and boundary-loop helpers.

#include "geometry/PlaneCutSectionUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyAngleUnit.h"
#include "geometry/qeUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/PlanarHoleCloserService.h"
#include "platform/Exceptions.h"

namespace {

double SqrDistance(const TVector3f& a, const TVector3f& b) {
  const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return dx * dx + dy * dy + dz * dz;
}

TSysVertexPtr* NextAround(const TSysEdgeVertexPtrList& loop, const TSysVertexPtr* node) {
  return node->Next ? node->Next : loop.First;
}

TVector2f RadialDirection(const TSysVertex* v) { return VectorNormalize2f({v->X, v->Z}); }

// From Start on around the loop, the first node whose direction about the
// y axis lies From to From + pi / 3 from R; nil after 2 N nodes.
TSysVertexPtr* FindByAngle(const TSysEdgeVertexPtrList& loop, TSysVertexPtr* start, const TVector2f& r, double from) {
  TSysVertexPtr* node = start;
  for (int64_t passed = 0; passed <= 2 * int64_t(loop.Count); ++passed) {
    const double angle = VectorAngle2f(RadialDirection(node->Vertex), r);
    if (angle >= from && angle <= from + std::numbers::pi / 3) return node;
    node = NextAround(loop, node);
  }
  return nullptr;
}

constinit TModelPlaneCut gPlaneCut = nullptr;

}  // namespace

void RegisterModelPlaneCut(TModelPlaneCut Cut) { gPlaneCut = Cut; }

namespace {

// Cuts Work, a model of the caller's own, in place and turns the loops it
// leaves in the plane into slices.
TvoSliceLayer* SectionOfOwnCopy(TSysModel& Work, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  auto layer = std::make_unique<TvoSliceLayer>();
  if (Work.Facets.Count == 0) return layer.release();
  if (gPlaneCut == nullptr)
    throw Exception("Cutting a model by a plane needs the plane cut of the mesh operations, and none is registered.");
  std::string message;
  if (gPlaneCut(Work, PlanePoint, PlaneNormal, message) != 0) throw Exception(message);
  // The border the cut leaves lies in the plane up to the rounding of the
  // split points to singles, which grows with the coordinates.
  float extent = 0;
  for (const TSysVertex* v : Work.Vertices)
    extent = std::max({extent, std::fabs(v->X), std::fabs(v->Y), std::fabs(v->Z)});
  const float length = VectorLength3f(PlaneNormal);
  if (!(length > 0)) return layer.release();
  const std::unique_ptr<TSysBoundaryList> loops(
      KeepBoundariesInPlane(&Work, PlanePoint, VectorScale3f(PlaneNormal, 1 / length), 1e-4f + 1e-6f * extent));
  for (const TSysEdgeVertexPtrList* loop : *loops)
    if (loop->Circular && loop->First) layer->Add(TvoSlice::CreateFromBoundary(*loop));
  return layer.release();
}

}  // namespace

TvoSliceLayer* SliceModelByPlaneCut(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  if (Model == nullptr || Model->Facets.Count == 0) return new TvoSliceLayer;
  TSysModel copy;
  copy.Assign(*Model);
  return SectionOfOwnCopy(copy, PlanePoint, PlaneNormal);
}

TParallelPlaneSlicer::TParallelPlaneSlicer(TSysModel& Model, const TVector3f& PlaneNormal)
    : Model_(Model), Given_(PlaneNormal), Normal_(PlaneNormal) {
  // A normal of length 0 leaves every plane to the whole model's cut.
  if (!(VectorLength3f(Normal_) > 0)) return;
  Normal_ = VectorNormalize3f(Normal_);
  std::unordered_map<const TSysVertex*, int32_t> ordinal;
  ordinal.reserve(size_t(Model.Vertices.Count));
  for (const TSysVertex* v : Model.Vertices) {
    ordinal.emplace(v, int32_t(Vertices_.size()));
    Vertices_.push_back(v);
    Extent_ = std::max({Extent_, std::fabs(v->X), std::fabs(v->Y), std::fabs(v->Z)});
  }
  Facets_.reserve(size_t(Model.Facets.Count));
  for (const TSysFacet* f : Model.Facets) {
    TFacetSpan span{f, {}, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    bool whole = true;
    for (int i = 0; i < 3; ++i) {
      const TSysVertex* c = f->Vertex[i];
      const auto found = c ? ordinal.find(c) : ordinal.end();
      if (found == ordinal.end()) {
        whole = false;
        break;
      }
      span.Corners[i] = found->second;
      const float d = VectorDot3f(c->Position(), Normal_);
      span.Low = std::min(span.Low, d);
      span.High = std::max(span.High, d);
    }
    // A facet with a corner outside the model's vertex list cannot be
    // copied; such a model goes to the whole model's cut as it is.
    if (!whole) {
      Facets_.clear();
      return;
    }
    Facets_.push_back(span);
  }
  Ready_ = true;
}

TvoSliceLayer* TParallelPlaneSlicer::Slice(const TVector3f& PlanePoint) const {
  if (!Ready_) return SliceModelByPlaneCut(&Model_, PlanePoint, Given_);
  const float level = VectorDot3f(PlanePoint, Normal_);
  // Facets that keep every corner more than the margin below the plane
  // stay whole in the cut, those wholly above it go: neither touches a
  // loop in the plane, whose every facet reaches within the loops'
  // tolerance (1e-4 and a millionth of the coordinates) of it.
  const float margin = 1e-3f + 1e-5f * Extent_;
  std::vector<int32_t> used;
  std::vector<const TFacetSpan*> near;
  for (const TFacetSpan& span : Facets_)
    if (span.High >= level - margin && span.Low <= level + margin) {
      near.push_back(&span);
      used.insert(used.end(), span.Corners, span.Corners + 3);
    }
  if (near.empty()) return new TvoSliceLayer;
  TSysModel work;
  // The copy keeps the model's order of vertices and facets, so that its
  // loops come out as the whole model's would.
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::vector<TSysVertex*> copies(used.size());
  for (size_t i = 0; i < used.size(); ++i) copies[i] = work.AddVertexCopy(*Vertices_[size_t(used[i])]);
  auto copyOf = [&](int32_t corner) {
    return copies[size_t(std::lower_bound(used.begin(), used.end(), corner) - used.begin())];
  };
  for (const TFacetSpan* span : near) {
    TSysFacet* f = work.AddFacet(copyOf(span->Corners[0]), copyOf(span->Corners[1]), copyOf(span->Corners[2]));
    f->Normal = span->Facet->Normal;
  }
  // The cut takes the normal as given, as the whole model's would.
  return SectionOfOwnCopy(work, PlanePoint, Given_);
}

TSysBoundaryList* KeepBoundariesInPlane(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                        float Tolerance) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->FindBoundaries();
  auto kept = std::make_unique<TSysBoundaryList>();
  TSysBoundaryList& loops = Model->Boundaries;
  for (TSysEdgeVertexPtrList* loop : loops)
    for (const TSysVertex* v : *loop)
      if (std::fabs(VectorDot3f(VectorSub3f(v->Position(), PlanePoint), PlaneNormal)) > Tolerance) {
        loops.Delete(loop);
        break;
      }
  // The remaining loops change hands as they are.
  kept->First = loops.First;
  kept->Last = loops.Last;
  kept->Count = loops.Count;
  loops.First = loops.Last = nullptr;
  loops.Count = 0;
  return kept.release();
}

TSysModel* SliceToPlanarPatch(const TvoSlice& Slice, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  auto model = std::make_unique<TSysModel>();
  if (!Slice.Closed || Slice.Count == 0) return model.release();
  // The closer takes a loop as a hole's rim runs, clockwise about the
  // normal; a slice may run either way. Newell's sum along the chain (the
  // closing segment included) gives its turn about the normal.
  std::vector<TVector3f> points;
  for (const TvoSliceVertex* v : Slice) {
    const TVector3f& p = v->Position;
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
      throw Exception("The slice has a point that is not a finite number.");
    // A point repeated at once (a section through a mesh vertex, or a
    // closed slice that ends on its first point) makes a side of length 0,
    // on which the closer's front cannot stand.
    if (points.empty() || SqrDistance(points.back(), p) != 0) points.push_back(p);
  }
  while (points.size() > 1 && SqrDistance(points.back(), points.front()) == 0) points.pop_back();
  double turn = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const TVector3f& a = points[i];
    const TVector3f& b = points[(i + 1) % points.size()];
    turn += PlaneNormal.X * ((double(a.Y) - b.Y) * (double(a.Z) + b.Z)) +
            PlaneNormal.Y * ((double(a.Z) - b.Z) * (double(a.X) + b.X)) +
            PlaneNormal.Z * ((double(a.X) - b.X) * (double(a.Y) + b.Y));
  }
  if (turn > 0) std::reverse(points.begin(), points.end());
  const std::unique_ptr<TPlanarHoleCloser> madeCloser = MakePlanarHoleCloser();
  TPlanarHoleCloser& closer = *madeCloser;
  model->Boundaries.Clear();
  TSysEdgeVertexPtrList* loop = model->Boundaries.AddLoop();
  // The closer's front steps by MaxEgdeLength and cannot close a rim whose
  // sides are several times longer (about half the turns of an L of sides
  // 3 and 1 fail). A rim with facets it splits itself; the slice has none,
  // so its long sides are halved here as the closer would halve them,
  // until no piece is longer. Slices of meshes rarely have such sides.
  const double longest = closer.MaxEgdeLength;
  for (size_t i = 0; i < points.size(); ++i) {
    const TVector3f& a = points[i];
    const TVector3f& b = points[(i + 1) % points.size()];
    loop->Add(model->AddVertex(a));
    // At most 4096 pieces a side: a longer side is no section of a mesh in
    // this unit, and the closer refuses what is left too long.
    const double length = std::sqrt(SqrDistance(a, b));
    int32_t pieces = 1;
    while (length / pieces > longest && pieces < 4096) pieces *= 2;
    for (int32_t k = 1; k < pieces; ++k) {
      const double t = double(k) / pieces;
      loop->Add(model->AddVertex({float(a.X + t * (double(b.X) - a.X)), float(a.Y + t * (double(b.Y) - a.Y)),
                                  float(a.Z + t * (double(b.Z) - a.Z))}));
    }
  }
  loop->SetCircular(/*Value=*/true);
  closer.OModel = model.get();
  closer.PlanePoint = PlanePoint;
  closer.PlaneNormal = PlaneNormal;
  closer.CreateBoundaryList = false;
  closer.SplitLongEdges = false;
  if (closer.Execute() != 0) throw Exception(closer.MessageText);
  return model.release();
}

void BoundaryLoopCentroid(const TSysEdgeVertexPtrList& Loop, TVector3f& C) {
  C = {0, 0, 0};
  if (Loop.Count <= 0 || Loop.First == nullptr) return;
  double x = 0, y = 0, z = 0;
  for (const TSysVertex* v : Loop) {
    x += v->X;
    y += v->Y;
    z += v->Z;
  }
  C = {float(x / Loop.Count), float(y / Loop.Count), float(z / Loop.Count)};
}

TSysEdgeVertexPtrList* NearestBoundaryToPoint(const TSysModel* Model, const TVector3f& P) {
  TSysEdgeVertexPtrList* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (TSysEdgeVertexPtrList* loop : Model->Boundaries)
    for (const TSysVertex* v : *loop) {
      const double d = SqrDistance(v->Position(), P);
      if (d < best || nearest == nullptr) {
        best = d;
        nearest = loop;
      }
    }
  return nearest;
}

TSysEdgeVertexPtrList* NearestOtherBoundary(const TSysModel* Model, const TSysEdgeVertexPtrList* Loop) {
  if (Model->Boundaries.Count < 2 || Loop == nullptr) return nullptr;
  TVector3f centre;
  BoundaryLoopCentroid(*Loop, centre);
  TSysEdgeVertexPtrList* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (TSysEdgeVertexPtrList* other : Model->Boundaries) {
    if (other == Loop || other->First == nullptr) continue;
    TVector3f c;
    BoundaryLoopCentroid(*other, c);
    const double d = SqrDistance(c, centre);
    if (d < best || nearest == nullptr) {
      best = d;
      nearest = other;
    }
  }
  return nearest;
}

float BoundaryLoopLength(const TSysEdgeVertexPtrList& Loop) { return BoundaryLength(&Loop); }

void MoveBoundaryRun(TSysEdgeVertexPtrList& Source, TSysEdgeVertexPtrList& Target, TSysVertexPtr* FromNode,
                     TSysVertexPtr* ToNode) {
  Target.SetCircular(Source.Circular);
  if (FromNode == nullptr) return;
  TSysVertexPtr* node = FromNode;
  bool reached = false;
  for (;;) {
    Target.Add(node->Vertex);
    if (node == ToNode) {
      reached = true;
      break;
    }
    // The end of an open loop, or round a ring without meeting ToNode.
    if (node->Next == nullptr || node->Next == FromNode) break;
    node = node->Next;
  }
  // Round a ring that does not hold ToNode nothing is taken out.
  if (node == FromNode || !(reached || node->Next == nullptr)) return;
  while (FromNode->Next != node) Source.Delete(FromNode->Next);
}

bool FindRimPlane(TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal, double MaxFraction, double MaxRise,
                  double MaxDepth) {
  if (Model->Vertices.Count == 0) return false;
  float lowest = std::numeric_limits<float>::max();
  for (const TSysVertex* v : Model->Vertices) lowest = std::min(lowest, v->Y);
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->FindBoundaries();
  TSysBoundaryList& loops = Model->Boundaries;
  while (loops.Count > 1)
    loops.Delete(loops.First->NextLoop->Count < loops.First->Count ? loops.First->NextLoop : loops.First);
  if (loops.Count == 0 || loops.First->First == nullptr) return false;
  const TSysEdgeVertexPtrList& rim = *loops.First;
  const int32_t n = rim.Count;

  bool found = false;
  double height = 0;
  TVector3f normal{};
  for (TSysVertexPtr* v0 : rim.Nodes()) {
    const TVector2f r = RadialDirection(v0->Vertex);
    TSysVertexPtr* v1 = FindByAngle(rim, v0, r, 2 * std::numbers::pi / 3);
    if (v1 == nullptr) continue;
    TSysVertexPtr* v2 = FindByAngle(rim, NextAround(rim, v1), r, 4 * std::numbers::pi / 3);
    if (v2 == nullptr) continue;
    const TVector3f p0 = v0->Vertex->Position();
    const TVector3f nv = VectorNormalize3f(
        VectorCross3f(VectorSub3f(v2->Vertex->Position(), p0), VectorSub3f(v1->Vertex->Position(), p0)));
    const double h = double(VectorDot3f(nv, p0)) / nv.Y;
    if (std::isfinite(h) && h >= lowest && (!found || h < height)) {
      found = true;
      height = h;
      normal = nv;
    }
  }
  if (!found) return false;
  PlaneNormal = normal;
  PlanePoint = {0, float(height + 0.65), 0};
  double deepest = 0;
  for (;;) {
    PlanePoint.Y += 0.1f;
    int32_t above = 0;
    for (const TSysVertex* v : rim) {
      const double d = VectorDot3f(VectorSub3f(PlanePoint, v->Position()), PlaneNormal);
      if (d < 0) {
        ++above;
        deepest = std::min(deepest, d);
      }
    }
    // Written so that a NaN limit ends the search rather than running on.
    if (!(double(above) / n <= MaxFraction && PlanePoint.Y - height <= MaxRise)) break;
  }
  return std::fabs(deepest) <= std::fabs(MaxDepth);
}
