// Slices and slice layers.

#include "geometry/voSliceUnit.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/lyPCAUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// Builds slices from boundary loops or other slices, measures them, and turns slices and loops
// into splines. Walks follow the Next links from First, and Closed alone says that a segment from
// Last back to First is implied. The layer functions apply the same ideas to a list of slices: the
// nearest-slice search and the point distance share one squared-distance helper, and the spline
// list is made by calling ToSpline per slice. Slices, splines and lists returned as new objects
// belong to the caller.
TvoSlice* TvoSlice::CreateFromBoundary(const TSysEdgeVertexPtrList& Loop) {
  auto slice = std::make_unique<TvoSlice>();
  TSysVertexPtr* node = Loop.First;
  // The links decide, not Circular: a ring comes back to its first node.
  while (node) {
    auto* v = new TvoSliceVertex(node->Vertex->Position());
    v->Flags = static_cast<uint8_t>(node->Vertex->Flags);
    v->Colour = node->Vertex->VertexColor;
    slice->Append(v);
    node = node->Next;
    if (node == Loop.First) break;
    // A ring whose links lost their way would never end.
    if (slice->Count > Loop.Count) break;
  }
  // An empty or open loop ends with a null node, and the emergency stop above ends on a node other
  // than the first; in these cases the slice stays open.
  slice->Closed = node != nullptr && node == Loop.First;
  return slice.release();
}

TvoSlice* TvoSlice::CreateCopy(const TvoSlice* Source) {
  auto slice = std::make_unique<TvoSlice>();
  if (Source == nullptr) return slice.release();
  for (const TvoSliceVertex* s : *Source) {
    auto* v = new TvoSliceVertex(s->Position);
    v->Normal = s->Normal;
    v->Flags = s->Flags;
    v->Colour = s->Colour;
    v->Data = s->Data;
    slice->Append(v);
  }
  slice->Closed = Source->Closed;
  return slice.release();
}

bool TvoSlice::Contains(const TvoSliceVertex* V) const {
  for (const TvoSliceVertex* v : *this)
    if (v == V) return true;
  return false;
}

void TvoSlice::Unlink(TvoSliceVertex* V) {
  // The membership test walks the chain, so taking out many vertices one at a time costs time
  // quadratic in Count.
  if (V != nullptr && Contains(V)) syslist::Unlink(*this, V);
}

void TvoSlice::Reverse() {
  // After the swap v->Next leads backwards. The walk still goes forward because the iterator has
  // fetched the following vertex before the body runs.
  for (TvoSliceVertex* v : *this) std::swap(v->Next, v->Prev);
  std::swap(First, Last);
}

TVector3f TvoSlice::Centroid() const {
  if (Count == 0) return {0, 0, 0};
  double x = 0, y = 0, z = 0;
  for (const TvoSliceVertex* v : *this) {
    x += v->Position.X;
    y += v->Position.Y;
    z += v->Position.Z;
  }
  return {float(x / Count), float(y / Count), float(z / Count)};
}

float TvoSlice::Length() const {
  double length = 0;
  for (const TvoSliceVertex* v = First; v && v->Next; v = v->Next)
    length += std::sqrt(VectorSqrDistance3f(v->Position, v->Next->Position));
  return static_cast<float>(length);
}

void TvoSlice::MainAxis(TVector3f& Axis) const {
  // The analysis takes model vertices; these are made for it alone.
  std::vector<std::unique_ptr<TSysVertex>> points;
  TList list;
  for (const TvoSliceVertex* v : *this) {
    points.push_back(std::make_unique<TSysVertex>(v->Position));
    list.Add(points.back().get());
  }
  TVector3f centre, axis2, axis3;
  float e1, e2, e3;
  CalcPCAOfPoints(list, centre, e1, e2, e3, Axis, axis2, axis3, /*DoubleCentre=*/false);
}

TSysSpline* TvoSlice::ToSpline() const {
  auto* spline = new TSysSpline();
  for (const TvoSliceVertex* v : *this) spline->AddPoint(v->Position);
  spline->SetClosed(Closed);
  return spline;
}

void TvoSliceLayer::Remove(TvoSlice* Slice) {
  for (TvoSlice* s : *this)
    if (s == Slice) {
      syslist::Unlink(*this, Slice);
      return;
    }
}

namespace {

// The squared distance from P to the slice's nearest vertex; 1e30 when empty.
double NearestVertexSqrDistance(const TvoSlice& slice, const TVector3f& p) {
  double best = 1e30;
  for (const TvoSliceVertex* v : slice) best = std::min(best, double(VectorSqrDistance3f(v->Position, p)));
  return best;
}

}  // namespace

TvoSlice* NearestSliceInLayer(const TvoSliceLayer& Layer, const TVector3f& P) {
  TvoSlice* nearest = Layer.First;
  double best = 1e30;
  for (TvoSlice* s : Layer) {
    const double d = NearestVertexSqrDistance(*s, P);
    if (d < best) {
      best = d;
      nearest = s;
    }
  }
  return nearest;
}

float SliceDistanceToPoint(const TvoSlice& Slice, const TVector3f& P) {
  return static_cast<float>(std::sqrt(NearestVertexSqrDistance(Slice, P)));
}

float SliceWidthAlong(const TvoSlice& Slice, const TVector3f& P, const TVector3f& Direction) {
  const TVector3d d = VectorNormalize3d(Vector3fTo3d(Direction)), p = Vector3fTo3d(P);
  double bestAhead = -1, bestBehind = -1, footAhead = 0, footBehind = 0;
  for (const TvoSliceVertex* v = Slice.First; v; v = v->Next) {
    const TVector3d w = VectorSub3d(Vector3fTo3d(v->Position), p);
    const double t = VectorDot3d(w, d);
    // Squared distance of the vertex from the line: what is left of w once its part along d is
    // taken away.
    const double off = VectorSqrLength3d(VectorSub3d(w, VectorScale3d(d, t)));
    // A vertex level with P (t = 0) counts as ahead. The -1 marks a side without a vertex so far,
    // which no squared distance can equal.
    double& best = t >= 0 ? bestAhead : bestBehind;
    if (best < 0 || off < best) {
      best = off;
      (t >= 0 ? footAhead : footBehind) = t;
    }
  }
  if (bestAhead < 0 || bestBehind < 0) return 0;
  // With P at the origin and Direction +x, the vertices (5, 1), (3, 0.5) and (-4, 2) give the feet
  // 3 and -4, so the width is 7.
  return static_cast<float>(footAhead - footBehind);
}

void KeepLargestSlice(TvoSliceLayer& Layer) {
  TvoSlice* largest = nullptr;
  for (TvoSlice* s : Layer)
    if (largest == nullptr || s->Count > largest->Count) largest = s;
  for (TvoSlice* s : Layer)
    if (s != largest) {
      // Unlinking must come before the delete, which would otherwise leave the layer's links
      // pointing at freed memory.
      syslist::Unlink(Layer, s);
      delete s;
    }
}

// Slices weigh in by their vertex count: three vertices at x = 0 in one slice and one at x = 4 in
// another give 1, not 2.
TVector3f SliceLayerCentroid(const TvoSliceLayer& Layer) {
  double x = 0, y = 0, z = 0;
  int64_t n = 0;
  for (const TvoSlice* s : Layer)
    for (const TvoSliceVertex* v : *s) {
      x += v->Position.X;
      y += v->Position.Y;
      z += v->Position.Z;
      ++n;
    }
  if (n == 0) return {0, 0, 0};
  return {float(x / n), float(y / n), float(z / n)};
}

TSysSplineList* SliceLayerToSplineList(const TvoSliceLayer& Layer) {
  auto* list = new TSysSplineList();
  for (const TvoSlice* s : Layer) list->Add(s->ToSpline());
  return list;
}

TSysSpline* BoundaryToSpline(const TSysEdgeVertexPtrList& Loop) {
  auto* spline = new TSysSpline();
  for (const TSysVertex* v : Loop) spline->AddPoint(v->Position());
  // Closure is taken from the loop's Circular flag here, whereas CreateFromBoundary derives it
  // from the links.
  spline->SetClosed(Loop.Circular);
  return spline;
}
