// Plane sections traced over the facets.

#include "geometry/PlaneSectionUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "foundation/math/wyLineUnit.h"
#include "geometry/FacetWalkUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The side test of PlaneSide with Q . N taken once. Sides are computed from
// the positions rather than kept in the vertices' flags, so nothing of the
// caller's marks is touched.
struct TSidePlane {
  TVector3f Q, N;
  float QN;
  TSidePlane(const TVector3f& q, const TVector3f& n) : Q(q), N(n), QN(VectorDot3f(q, n)) {}
  bool Positive(const TSysVertex* v) const { return VectorDot3f(v->Position(), N) - QN >= 0; }
  bool SameSide(const TSysVertex* a, const TSysVertex* b) const { return Positive(a) == Positive(b); }
  bool Straddles(const TSysFacet* f) const {
    const bool s0 = Positive(f->Vertex[0]);
    return s0 != Positive(f->Vertex[1]) || s0 != Positive(f->Vertex[2]);
  }
  // Where the side A-B, whose ends lie on different sides, meets the plane:
  // from the ends' signed distances, so that an end lying on the plane is
  // itself the crossing.
  TVector3f Crossing(const TSysVertex* a, const TSysVertex* b) const {
    const double da = (double(a->X) - Q.X) * N.X + (double(a->Y) - Q.Y) * N.Y + (double(a->Z) - Q.Z) * N.Z;
    const double db = (double(b->X) - Q.X) * N.X + (double(b->Y) - Q.Y) * N.Y + (double(b->Z) - Q.Z) * N.Z;
    const double t = da != db ? std::clamp(da / (da - db), 0.0, 1.0) : 0.5;
    return {float(a->X + t * (double(b->X) - a->X)), float(a->Y + t * (double(b->Y) - a->Y)),
            float(a->Z + t * (double(b->Z) - a->Z))};
  }
};

bool HasCorners(const TSysFacet* f) { return f->Vertex[0] && f->Vertex[1] && f->Vertex[2]; }

TvoSliceVertex* NewSliceVertex(const TVector3f& p, const TSysFacet* f) {
  auto* v = new TvoSliceVertex(p);
  v->Normal = f->Normal;
  return v;
}

// The contour through F. The walk first goes across the side V0-V1 and puts
// what it finds in front of the slice; at an open boundary it goes back to
// F and on across F's other crossing side, appending.
TvoSlice* TraceFrom(TSysFacet* F, const TSidePlane& plane, TScopedMarks<TSysFacet>& traced) {
  auto slice = std::make_unique<TvoSlice>();
  slice->Closed = true;
  TSysVertex* v0 = F->Vertex[0];
  TSysVertex* v1 = F->Vertex[1];
  TSysVertex* v2 = F->Vertex[2];
  if (plane.SameSide(v0, v1)) std::swap(v1, v2);
  traced.Mark(F);
  slice->Append(NewSliceVertex(plane.Crossing(v0, v1), F));
  TSysFacet* r = FindFacetAcrossEdge(v0, v1, v2);
  // F's other crossing side is K-V2, L its third corner.
  TSysVertex* k = plane.SameSide(v2, v0) ? v1 : v0;
  TSysVertex* l = k == v1 ? v0 : v1;
  TSysFacet* s = FindFacetAcrossEdge(k, v2, l);
  bool pending = true;
  TSysVertex* e1 = v0;
  TSysVertex* e2 = v1;
  while (r != F) {
    TSysVertex* b = nullptr;
    if (r != nullptr && !traced.Marked(r) && HasCorners(r))
      for (TSysVertex* c : r->Vertex)
        if (c != e1 && c != e2) b = c;
    if (b == nullptr) {
      // An open boundary, or a facet passed already (a mesh that would lead
      // the walk round in circles): the contour is open there.
      if (!pending) break;
      slice->Closed = false;
      slice->Append(NewSliceVertex(plane.Crossing(k, v2), F));
      r = s;
      e1 = k;
      e2 = v2;
      pending = false;
      continue;
    }
    traced.Mark(r);
    TSysVertex* remaining;
    if (plane.SameSide(b, e1)) {
      remaining = e1;
      e1 = b;
    } else {
      remaining = e2;
      e2 = b;
    }
    TvoSliceVertex* p = NewSliceVertex(plane.Crossing(e1, e2), r);
    if (pending)
      slice->Prepend(p);
    else
      slice->Append(p);
    r = FindFacetAcrossEdge(e1, e2, remaining);
  }
  return slice.release();
}

}  // namespace

int32_t PlaneSide(const TVector3f& P, const TVector3f& Q, const TVector3f& N) {
  return VectorDot3f(P, N) - VectorDot3f(Q, N) >= 0 ? 1 : -1;
}

TvoSliceLayer* SliceModelByPlane(TSysModel* Model, const TVector3f& Q, const TVector3f& N) {
  auto layer = std::make_unique<TvoSliceLayer>();
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  const TSidePlane plane(Q, N);
  TScopedMarks<TSysFacet> traced(wfMark80);
  for (TSysFacet* f : Model->Facets)
    if (HasCorners(f) && !traced.Marked(f) && plane.Straddles(f)) layer->Add(TraceFrom(f, plane, traced));
  return layer.release();
}

TPlaneSlicer::TPlaneSlicer(TSysModel& Model) : Model_(Model) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : Model.Facets)
    if (HasCorners(f)) Facets_.push_back(f);
  Boxes_.resize(Facets_.size());
  for (size_t i = 0; i < Facets_.size(); ++i) {
    std::array<float, 6>& b = Boxes_[i];
    bool finite = true;
    for (int a = 0; a < 3; ++a) {
      const float c0 = Facets_[i]->Vertex[0]->Position()[a], c1 = Facets_[i]->Vertex[1]->Position()[a],
                  c2 = Facets_[i]->Vertex[2]->Position()[a];
      finite = finite && std::isfinite(c0) && std::isfinite(c1) && std::isfinite(c2);
      b[size_t(a)] = std::min({c0, c1, c2});
      b[size_t(a) + 3] = std::max({c0, c1, c2});
    }
    if (!finite) {
      Always_.push_back(int32_t(i));
      continue;
    }
    Order_.push_back(int32_t(i));
    for (int a = 0; a < 6; ++a) Reach_ = std::max(Reach_, std::fabs(double(b[size_t(a)])));
  }
  if (!Order_.empty()) {
    Nodes_.emplace_back();
    Build(0, 0, int32_t(Order_.size()));
  }
}

// Fills node At for Order_[Begin, End) and its subtree, split at the median
// of the box centres along the box's longest side.
void TPlaneSlicer::Build(int32_t At, int32_t Begin, int32_t End) {
  TNode node;
  for (int a = 0; a < 3; ++a) {
    node.Lo[a] = std::numeric_limits<float>::max();
    node.Hi[a] = -std::numeric_limits<float>::max();
  }
  for (int32_t k = Begin; k < End; ++k) {
    const std::array<float, 6>& b = Boxes_[size_t(Order_[size_t(k)])];
    for (int a = 0; a < 3; ++a) {
      node.Lo[a] = std::min(node.Lo[a], b[size_t(a)]);
      node.Hi[a] = std::max(node.Hi[a], b[size_t(a) + 3]);
    }
  }
  constexpr int32_t kLeaf = 8;
  if (End - Begin <= kLeaf) {
    node.First = Begin;
    node.Count = End - Begin;
    Nodes_[size_t(At)] = node;
    return;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (node.Hi[a] - node.Lo[a] > node.Hi[axis] - node.Lo[axis]) axis = a;
  const int32_t middle = Begin + (End - Begin) / 2;
  std::nth_element(Order_.begin() + Begin, Order_.begin() + middle, Order_.begin() + End, [&](int32_t x, int32_t y) {
    const std::array<float, 6>&bx = Boxes_[size_t(x)], &by = Boxes_[size_t(y)];
    return bx[size_t(axis)] + bx[size_t(axis) + 3] < by[size_t(axis)] + by[size_t(axis) + 3];
  });
  node.First = int32_t(Nodes_.size());
  node.Count = 0;
  Nodes_[size_t(At)] = node;
  Nodes_.emplace_back();
  Nodes_.emplace_back();
  Build(node.First, Begin, middle);
  Build(node.First + 1, middle, End);
}

TvoSliceLayer* TPlaneSlicer::Slice(const TVector3f& Q, const TVector3f& N) {
  auto layer = std::make_unique<TvoSliceLayer>();
  Model_.BuildVertexFacetLinks(/*UsePool=*/true);
  const TSidePlane plane(Q, N);
  // A box lying farther from the plane than the singles' rounding of the
  // side test holds no facet that the test finds straddling.
  const double nx = N.X, ny = N.Y, nz = N.Z;
  const double margin =
      1e-5 * (Reach_ * (std::fabs(nx) + std::fabs(ny) + std::fabs(nz)) + std::fabs(double(plane.QN))) + 1e-30;
  Found_.clear();
  if (!Nodes_.empty()) {
    Stack_.clear();
    Stack_.push_back(0);
    while (!Stack_.empty()) {
      const TNode& node = Nodes_[size_t(Stack_.back())];
      Stack_.pop_back();
      const double c[3] = {0.5 * (double(node.Lo[0]) + node.Hi[0]), 0.5 * (double(node.Lo[1]) + node.Hi[1]),
                           0.5 * (double(node.Lo[2]) + node.Hi[2])};
      const double e[3] = {0.5 * (double(node.Hi[0]) - node.Lo[0]), 0.5 * (double(node.Hi[1]) - node.Lo[1]),
                           0.5 * (double(node.Hi[2]) - node.Lo[2])};
      const double d = nx * c[0] + ny * c[1] + nz * c[2] - double(plane.QN);
      const double r = std::fabs(nx) * e[0] + std::fabs(ny) * e[1] + std::fabs(nz) * e[2];
      if (std::fabs(d) > r + margin) continue;
      if (node.Count > 0) {
        for (int32_t k = node.First; k < node.First + node.Count; ++k) {
          const int32_t i = Order_[size_t(k)];
          if (plane.Straddles(Facets_[size_t(i)])) Found_.push_back(i);
        }
      } else {
        Stack_.push_back(node.First + 1);
        Stack_.push_back(node.First);
      }
    }
  }
  for (int32_t i : Always_)
    if (plane.Straddles(Facets_[size_t(i)])) Found_.push_back(i);
  // In list order, as the whole list's walk meets them.
  std::sort(Found_.begin(), Found_.end());
  TScopedMarks<TSysFacet> traced(wfMark80);
  for (int32_t i : Found_) {
    TSysFacet* f = Facets_[size_t(i)];
    if (!traced.Marked(f)) layer->Add(TraceFrom(f, plane, traced));
  }
  return layer.release();
}

TvoSlice* TraceSliceFromFacet(TSysFacet* F, const TVector3f& Q, const TVector3f& N) {
  TScopedMarks<TSysFacet> traced(wfMark80);
  return TraceFrom(F, TSidePlane(Q, N), traced);
}

bool FacetPlaneCrossing(const TSysFacet* F, const TVector3f& Q, const TVector3f& N, TVector3f& B, TVector3f& A) {
  const int sides[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  int found = 0;
  for (const auto& s : sides) {
    TVector3f hit;
    if (!SegmentPlaneIntersect3f(F->Vertex[s[0]]->Position(), F->Vertex[s[1]]->Position(), Q, N, hit)) continue;
    if (found++ == 0)
      A = hit;
    else {
      B = hit;
      return true;
    }
  }
  return false;
}
