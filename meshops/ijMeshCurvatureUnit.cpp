#include "meshops/ijMeshCurvatureUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "foundation/math/lyLaPackUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/operations/MeshCleanUpSupport.h"

namespace ijMeshCurvatureUnit {

namespace {

constexpr uint32_t kFacetSelected = 0x01;
// Ring directions this short take the previous direction: their own is noise.
constexpr double kShortRingSide = 1e-5;
constexpr double kFitRegularisation = 0.001;

TSysVertex* CornerAfter(const TSysFacet* F, const TSysVertex* V) {
  const int32_t k = F->IndexOfVertex(V);
  return F->Vertex[(k + 1) % 3];
}
TSysVertex* CornerBefore(const TSysFacet* F, const TSysVertex* V) {
  const int32_t k = F->IndexOfVertex(V);
  return F->Vertex[(k + 2) % 3];
}

// Appends to Ring from its last vertex X on: the remaining facet at X gives
// its corner that is neither V nor X, until no remaining facet holds X.
// Answers the last facet used (Start when none).
TSysFacet* WalkFan(TSysVertex* V, std::vector<TSysFacet*>& Remaining, std::vector<TSysVertex*>& Ring,
                   TSysFacet* Start) {
  TSysFacet* last = Start;
  for (;;) {
    TSysVertex* x = Ring.back();
    auto next = std::find_if(Remaining.begin(), Remaining.end(), [x](const TSysFacet* f) { return f->HasVertex(x); });
    if (next == Remaining.end()) return last;
    last = *next;
    Remaining.erase(next);
    Ring.push_back(cleanup::ThirdCorner(last, V, x));
  }
}

bool IsFree(const TijVertexData* D) { return D != nullptr && D->Index >= 0; }

// Working storage of the ring walks and the fits, kept from one vertex to the
// next: a pass sets up thousands of vertices, and each walk and fit would
// otherwise allocate its tables anew.
struct TRingScratch {
  std::vector<TSysFacet*> All, Remaining;
};

struct TFitScratch {
  std::vector<TVector3d> D;
  std::vector<double> W, Beta;
  TMatrix A, Inverse;
};

void FitOne(TijVertexData& D, TFitScratch& S) {
  const auto n = static_cast<int32_t>(D.Ring.size());
  D.Positions.SetSizeZeroed(n + 1, 3);
  const TVector3d p = Vector3fTo3d(D.Position);
  D.Positions.SetValue(0, 0, p.X);
  D.Positions.SetValue(0, 1, p.Y);
  D.Positions.SetValue(0, 2, p.Z);
  TVector3d mean{};
  std::vector<TVector3d>& d = S.D;
  d.resize(static_cast<size_t>(n));
  int32_t k = 0;
  for (TSysVertex* q : D.Ring) {
    const TVector3d qd = Vector3fTo3d(q->Position());
    D.Positions.SetValue(k + 1, 0, qd.X);
    D.Positions.SetValue(k + 1, 1, qd.Y);
    D.Positions.SetValue(k + 1, 2, qd.Z);
    mean = VectorAdd3d(mean, qd);
    d[k++] = VectorSub3d(qd, p);
  }
  D.RingMean = Vector3dTo3f(VectorScale3d(mean, 1.0 / n));

  // Polar parameters: ring distance as radius, the angles between successive
  // ring directions as the angular steps, stretched to a full turn for a
  // closed fan.
  std::vector<double>& w = S.W;
  std::vector<double>& beta = S.Beta;
  w.resize(static_cast<size_t>(n));
  beta.resize(static_cast<size_t>(n));
  TVector3d previous = VectorNormalize3d(d[0]);
  double sum = 0;
  for (k = 0; k < n; ++k) {
    w[k] = VectorLength3d(d[k]);
    const TVector3d u = w[k] > kShortRingSide ? VectorScale3d(d[k], 1.0 / w[k]) : previous;
    beta[k] = std::acos(std::clamp(VectorDot3d(u, previous), -1.0, 1.0));
    sum += beta[k];
    previous = u;
  }
  // A closed fan's turn also holds the step from the last ring direction
  // back to the first; without it the last ring vertex would be stretched
  // onto the first one's direction.
  if (D.RingType == rtClosedFan && n > 1)
    sum += std::acos(std::clamp(VectorDot3d(previous, VectorNormalize3d(d[0])), -1.0, 1.0));
  constexpr double kTurn = 2 * std::numbers::pi;
  // A ring whose directions all coincide has no angles to rescale.
  double scale = 1;
  if (sum > 0) scale = D.RingType == rtClosedFan ? kTurn / sum : std::min(sum, kTurn) / sum;

  TMatrix& a = S.A;
  a.SetSizeZeroed(n, 5);
  double theta = 0;
  for (k = 0; k < n; ++k) {
    if (k > 0) theta += beta[k];
    const double x = w[k] * std::cos(theta * scale), y = w[k] * std::sin(theta * scale);
    a.SetValue(k, 0, x);
    a.SetValue(k, 1, y);
    a.SetValue(k, 2, x * x / 2);
    a.SetValue(k, 3, x * y);
    a.SetValue(k, 4, y * y / 2);
  }
  // B = (A^T A + 0.001 I)^-1 A^T goes straight into the operator's rows 1
  // to 5, each element summed over the inverse's columns in order, and the
  // fitted coefficients are those rows times the positions: the sums of the
  // matrix products, term by term in their order, without the products'
  // general loops. The fitted point (row 0 times the positions) is not used.
  RegularizedNormalInverseTo(a, kFitRegularisation, S.Inverse);
  const double* inverse = S.Inverse.GetData().data();
  const double* design = a.GetData().data();
  D.Operator.SetSizeZeroed(6, n + 1);
  double* op = D.Operator.GetData().data();
  op[0] = 1;
  for (k = 0; k < n; ++k)
    for (int32_t r = 0; r < 5; ++r) {
      double e = 0;
      for (int32_t c = 0; c < 5; ++c) e += inverse[r + 5 * c] * design[k + static_cast<size_t>(n) * c];
      op[(r + 1) + 6 * static_cast<size_t>(k + 1)] = e;
    }
  for (int32_t r = 1; r < 6; ++r) {
    double sum = 0;
    for (k = 0; k < n; ++k) sum += op[r + 6 * static_cast<size_t>(k + 1)];
    op[r] = -sum;
  }
  const double* positions = D.Positions.GetData().data();
  double coefficients[6][3] = {};
  for (int32_t r = 1; r < 6; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      double e = 0;
      for (k = 0; k <= n; ++k) e += op[r + 6 * static_cast<size_t>(k)] * positions[k + static_cast<size_t>(n + 1) * c];
      coefficients[r][c] = e;
    }
  auto row = [&](int32_t r) { return MakeVector3d(coefficients[r][0], coefficients[r][1], coefficients[r][2]); };
  D.Normal = VectorNormalize3d(VectorCross3d(row(1), row(2)));
  const double f = VectorDot3d(row(3), D.Normal), h = VectorDot3d(row(4), D.Normal), j = VectorDot3d(row(5), D.Normal);
  D.Curvature = f * f + 2 * h * h + j * j;
}

}  // namespace

std::unique_ptr<TijVertexData> TCurvatureDataPool::Take() {
  if (spare_.empty()) return std::make_unique<TijVertexData>();
  std::unique_ptr<TijVertexData> d = std::move(spare_.back());
  spare_.pop_back();
  d->Ring.clear();
  d->Index = 0;
  d->StencilCount = 0;
  d->RingType = rtClosedFan;
  d->Area = 0;
  d->Operator.SetSizeZeroed(0, 0);
  d->Positions.SetSizeZeroed(0, 0);
  d->EnergyForm.SetSizeZeroed(0, 0);
  d->RingMean = {};
  d->Position = {};
  d->Normal = {};
  d->Curvature = 0;
  return d;
}

TijVertexData* VertexData(const TSysVertex* V) {
  auto* o = static_cast<TObject*>(V->LinkTarget);
  // The class is final: comparing the exact type answers what a cast would,
  // for the many lookups of a pass, without the cast's walk.
  return o != nullptr && typeid(*o) == typeid(TijVertexData) ? static_cast<TijVertexData*>(o) : nullptr;
}

namespace {

void CollectRing(TSysVertex* V, std::vector<TSysVertex*>& Ring, int32_t& RingType, TRingScratch& S) {
  Ring.clear();
  RingType = rtClosedFan;
  if (FacetCountOf(V) == 0) return;
  std::vector<TSysFacet*>& all = S.All;
  const auto links = FacetsOf(V);
  all.assign(links.begin(), links.end());
  std::vector<TSysFacet*>& remaining = S.Remaining;
  remaining.assign(all.begin() + 1, all.end());
  TSysFacet* first = all.front();
  std::vector<TSysVertex*>& ring = Ring;
  // A fan has at most one neighbour more than facets.
  ring.reserve(all.size() + 1);
  ring.assign({CornerAfter(first, V), CornerBefore(first, V)});
  TSysFacet* last = WalkFan(V, remaining, ring, first);
  if (remaining.empty() && ring.size() > 2 && ring.back() == ring.front()) {
    // The walk came round to its first vertex.
    ring.pop_back();
  } else if (remaining.empty()) {
    // Started at a rim end, the walk reached the other end in one go.
    RingType = rtOpenFan;
  } else {
    // A rim stopped the walk: walk again from the end it reached, so the ring
    // runs from one rim end to the other.
    TSysVertex* end = ring.back();
    TSysVertex* beforeEnd = ring[ring.size() - 2];
    remaining = all;
    std::erase(remaining, last);
    ring.assign({end, beforeEnd});
    WalkFan(V, remaining, ring, last);
    RingType = remaining.empty() ? rtOpenFan : rtComplex;
  }
}

// Lists the facets that Visit offers (only the selected ones when
// SelectedOnly) and their distinct vertices, whose marks 0x40 are clear, and
// gives each listed vertex its data.
template <class TVisit>
int32_t ListCurvatureData(TVisit&& Visit, TSysVertexPtrList& Vertices, TSysFacetPtrList& Facets, bool SelectedOnly,
                          TCurvatureDataPool* Pool) {
  {
    TScopedMarks<TSysVertex> listed(wfMark40);
    Visit([&](TSysFacet* f) {
      if (SelectedOnly && (f->Flags & kFacetSelected) == 0) return;
      Facets.Add(f);
      for (TSysVertex* v : f->Vertex)
        if (listed.MarkOnce(v)) Vertices.Add(v);
    });
  }
  int32_t free = 0, fixed = 0;
  TRingScratch scratch;
  for (TSysVertex* v : Vertices) {
    std::unique_ptr<TijVertexData> data = Pool ? Pool->Take() : std::make_unique<TijVertexData>();
    data->Position = v->Position();
    CollectRing(v, data->Ring, data->RingType, scratch);
    bool isFree = true;
    if (SelectedOnly)
      for (TSysFacet* f : FacetsOf(v))
        if ((f->Flags & kFacetSelected) == 0) isFree = false;
    data->Index = isFree ? free++ : -(++fixed);
    v->LinkTarget = static_cast<TObject*>(data.release());
  }
  for (TSysVertex* v : Vertices) {
    TijVertexData* data = VertexData(v);
    data->StencilCount = IsFree(data) ? 1 : 0;
    for (TSysVertex* q : data->Ring)
      if (IsFree(VertexData(q))) ++data->StencilCount;
  }
  return free;
}

}  // namespace

void CollectVertexRing(TSysVertex* V, TSysVertexPtrList& Ring, int32_t& RingType) {
  TRingScratch scratch;
  std::vector<TSysVertex*> ring;
  CollectRing(V, ring, RingType, scratch);
  Ring.Clear();
  for (TSysVertex* q : ring) Ring.Add(q);
}

int32_t SetUpCurvatureData(TSysModel* Model, TSysVertexPtrList& Vertices, TSysFacetPtrList& Facets, bool SelectedOnly,
                           TCurvatureDataPool* Pool) {
  for (TSysVertex* v : Model->Vertices) {
    v->LinkTarget = nullptr;
    v->Flags &= ~wfMark40;
  }
  return ListCurvatureData(
      [&](auto&& add) {
        for (TSysFacet* f : Model->Facets) add(f);
      },
      Vertices, Facets, SelectedOnly, Pool);
}

int32_t SetUpCurvatureDataAmong(const std::vector<TSysFacet*>& Among, TSysVertexPtrList& Vertices,
                                TSysFacetPtrList& Facets, bool SelectedOnly, TCurvatureDataPool* Pool) {
  for (TSysFacet* f : Among)
    for (TSysVertex* v : f->Vertex) {
      v->LinkTarget = nullptr;
      v->Flags &= ~wfMark40;
    }
  return ListCurvatureData(
      [&](auto&& add) {
        for (TSysFacet* f : Among) add(f);
      },
      Vertices, Facets, SelectedOnly, Pool);
}

void FreeCurvatureData(TSysVertexPtrList& Vertices, TCurvatureDataPool* Pool) {
  for (TSysVertex* v : Vertices) {
    std::unique_ptr<TijVertexData> d(VertexData(v));
    v->LinkTarget = nullptr;
    if (Pool && d) Pool->Give(std::move(d));
  }
}

void AccumulateVertexAreas(TSysVertexPtrList& Vertices, TSysFacetPtrList& Facets) {
  for (TSysVertex* v : Vertices)
    if (TijVertexData* d = VertexData(v)) d->Area = 0;
  for (TSysFacet* f : Facets) {
    const double third = FacetArea(f) / 3.0;
    for (TSysVertex* v : f->Vertex)
      if (TijVertexData* d = VertexData(v)) d->Area += third;
  }
}

void FitVertexCurvature(TSysVertexPtrList& Vertices, bool StencilsOnly) {
  TFitScratch scratch;
  for (TSysVertex* v : Vertices) {
    TijVertexData* d = VertexData(v);
    if (d == nullptr || d->RingType >= rtComplex || d->Ring.empty() || (StencilsOnly && d->StencilCount <= 0)) continue;
    FitOne(*d, scratch);
  }
}

void AssembleCurvatureGradient(TSysVertexPtrList& Vertices, TDArray& Gradient) {
  int32_t freeCount = 0;
  for (TSysVertex* v : Vertices)
    if (IsFree(VertexData(v))) ++freeCount;
  Gradient.assign(freeCount, 0.0);
  std::vector<const TijVertexData*> stencil;
  std::vector<double> c, h;
  for (TSysVertex* v : Vertices) {
    TijVertexData* p = VertexData(v);
    if (p == nullptr || p->Operator.Rows() != 6 || p->StencilCount <= 0) continue;
    const int32_t m = p->Operator.Cols();
    stencil.assign(1, p);
    for (TSysVertex* q : p->Ring) stencil.push_back(VertexData(q));
    c.assign(m, 0.0);
    h.assign(m, 0.0);
    c[0] = 1;
    for (int32_t i = 1; i < m; ++i)
      if (stencil[i]) c[i] = VectorDot3d(p->Normal, stencil[i]->Normal);
    for (int32_t i = 0; i < m; ++i)
      h[i] = p->Normal.X * p->Positions.GetValue(i, 0) + p->Normal.Y * p->Positions.GetValue(i, 1) +
             p->Normal.Z * p->Positions.GetValue(i, 2);

    // EnergyForm = F^T F + 2 H^T H + J^T J over the rows of the second
    // derivatives.
    p->EnergyForm.SetSizeZeroed(m, m);
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < m; ++j) {
        const double e = p->Operator.GetValue(3, i) * p->Operator.GetValue(3, j) +
                         2 * p->Operator.GetValue(4, i) * p->Operator.GetValue(4, j) +
                         p->Operator.GetValue(5, i) * p->Operator.GetValue(5, j);
        p->EnergyForm.SetValue(i, j, e);
      }
    for (int32_t i = 0; i < m; ++i) {
      if (!IsFree(stencil[i])) continue;
      double g = 0;
      for (int32_t j = 0; j < m; ++j) g += p->EnergyForm.GetValue(i, j) * h[j];
      Gradient[stencil[i]->Index] += c[i] * g * p->Area;
    }
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < m; ++j)
        if (IsFree(stencil[i]) && IsFree(stencil[j]))
          p->EnergyForm.SetValue(i, j, p->EnergyForm.GetValue(i, j) * c[i] * c[j] * p->Area);
  }
}

float VertexCurvature(TSysVertex* V) {
  if (V == nullptr) return 0;
  auto data = std::make_unique<TijVertexData>();
  data->Position = V->Position();
  TRingScratch ringScratch;
  CollectRing(V, data->Ring, data->RingType, ringScratch);
  V->LinkTarget = static_cast<TObject*>(data.get());
  if (data->RingType < rtComplex && !data->Ring.empty()) {
    TFitScratch scratch;
    FitOne(*data, scratch);
  }
  const float value = static_cast<float>(data->Curvature);
  V->LinkTarget = nullptr;
  return value;
}

}  // namespace ijMeshCurvatureUnit
