#include "meshops/ijMinCurvatureComponentA.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WB_FAIRING_AVX 1
#endif

#include "geometry/kuUtilUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshCurvatureUnit.h"
#include "meshops/wySmoothComponentA.h"
#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"

WB_REGISTER_CLASS(TijMinCurvatureComponentA);

using namespace ijMeshCurvatureUnit;

namespace {

int32_t FreeIndex(const TSysVertex* V) {
  const TijVertexData* d = VertexData(V);
  return d ? d->Index : -1;
}

// Frees the pass's curvature data however the pass ends, into the
// component's pool for the next pass.
class TCurvatureDataGuard {
 public:
  TCurvatureDataGuard(TSysVertexPtrList& AVertices, TCurvatureDataPool* APool) : vertices_(AVertices), pool_(APool) {}
  ~TCurvatureDataGuard() { FreeCurvatureData(vertices_, pool_); }
  TCurvatureDataGuard(const TCurvatureDataGuard&) = delete;
  TCurvatureDataGuard& operator=(const TCurvatureDataGuard&) = delete;

 private:
  TSysVertexPtrList& vertices_;
  TCurvatureDataPool* pool_;
};

}  // namespace

void TijFairingCrit::Prepare() const {
  stencils_.clear();
  indices_.clear();
  entries_.clear();
  std::vector<int32_t> index, free;
  for (TSysVertex* v : *Vertices) {
    const TijVertexData* d = VertexData(v);
    if (d == nullptr) continue;
    const TMatrix& m = d->EnergyForm;
    const int32_t k = m.Rows();
    if (k == 0 || k != static_cast<int32_t>(d->Ring.size()) + 1) continue;
    index.assign(1, d->Index);
    for (TSysVertex* r : d->Ring) index.push_back(FreeIndex(r));
    free.clear();
    for (int32_t i = 0; i < k; ++i)
      if (index[i] >= 0) free.push_back(i);
    if (free.empty()) continue;
    const auto n = static_cast<int32_t>(free.size());
    stencils_.push_back({indices_.size(), n, entries_.size()});
    for (int32_t i : free) indices_.push_back(index[i]);
    for (int32_t first = 0; first < n; first += kBlockRows) {
      const int32_t rows = std::min(kBlockRows, n - first);
      for (int32_t j : free) {
        for (int32_t r = 0; r < rows; ++r) entries_.push_back(m.GetValue(free[first + r], j));
        if (rows % 2 != 0) entries_.push_back(0.0);
      }
    }
  }
  prepared_ = true;
}

namespace {

// Y[Rows[r]] += row r of a block times X[Columns[0 ..]], for the block's
// Count rows in order (2 Pairs rows stored column by column from Entry,
// the last one a zero pad when Count is odd), each row's terms added in
// column order; answers the entry after the block.
template <int Pairs>
const double* AddBlockRows(const double* Entry, const double* X, const int32_t* Columns, int32_t ColumnCount,
                           const int32_t* Rows, int32_t Count, double* Y) {
#if defined(__SSE2__)
  // Named sums, not an array: they stay in registers.
  __m128d sum0 = _mm_setzero_pd(), sum1 = sum0, sum2 = sum0, sum3 = sum0;
  for (int32_t j = 0; j < ColumnCount; ++j, Entry += 2 * Pairs) {
    const __m128d x = _mm_set1_pd(X[Columns[j]]);
    sum0 = _mm_add_pd(sum0, _mm_mul_pd(_mm_loadu_pd(Entry), x));
    if constexpr (Pairs > 1) sum1 = _mm_add_pd(sum1, _mm_mul_pd(_mm_loadu_pd(Entry + 2), x));
    if constexpr (Pairs > 2) sum2 = _mm_add_pd(sum2, _mm_mul_pd(_mm_loadu_pd(Entry + 4), x));
    if constexpr (Pairs > 3) sum3 = _mm_add_pd(sum3, _mm_mul_pd(_mm_loadu_pd(Entry + 6), x));
  }
  double sums[8];
  _mm_storeu_pd(sums, sum0);
  if constexpr (Pairs > 1) _mm_storeu_pd(sums + 2, sum1);
  if constexpr (Pairs > 2) _mm_storeu_pd(sums + 4, sum2);
  if constexpr (Pairs > 3) _mm_storeu_pd(sums + 6, sum3);
#else
  double sums[8] = {};
  for (int32_t j = 0; j < ColumnCount; ++j, Entry += 2 * Pairs)
    for (int r = 0; r < 2 * Pairs; ++r) sums[r] += Entry[r] * X[Columns[j]];
#endif
  for (int r = 0; r < 2 * Pairs - 1; ++r) Y[Rows[r]] += sums[r];
  if (Count == 2 * Pairs) Y[Rows[2 * Pairs - 1]] += sums[2 * Pairs - 1];
  return Entry;
}

#if defined(WB_FAIRING_AVX)
// AddBlockRows with four rows to a register where the processor has AVX:
// every lane multiplies and adds as the two-row code does, in the same
// order, so the sums are the same.
template <int Pairs>
[[gnu::target("avx")]] const double* AddBlockRowsAvx(const double* Entry, const double* X, const int32_t* Columns,
                                                     int32_t ColumnCount, const int32_t* Rows, int32_t Count,
                                                     double* Y) {
  __m256d sum0 = _mm256_setzero_pd(), sum1 = sum0;
  __m128d half = _mm_setzero_pd();
  for (int32_t j = 0; j < ColumnCount; ++j, Entry += 2 * Pairs) {
    const double xj = X[Columns[j]];
    if constexpr (Pairs == 1) {
      half = _mm_add_pd(half, _mm_mul_pd(_mm_loadu_pd(Entry), _mm_set1_pd(xj)));
    } else {
      const __m256d x = _mm256_set1_pd(xj);
      sum0 = _mm256_add_pd(sum0, _mm256_mul_pd(_mm256_loadu_pd(Entry), x));
      if constexpr (Pairs == 3) half = _mm_add_pd(half, _mm_mul_pd(_mm_loadu_pd(Entry + 4), _mm_set1_pd(xj)));
      if constexpr (Pairs == 4) sum1 = _mm256_add_pd(sum1, _mm256_mul_pd(_mm256_loadu_pd(Entry + 4), x));
    }
  }
  double sums[8];
  if constexpr (Pairs == 1) {
    _mm_storeu_pd(sums, half);
  } else {
    _mm256_storeu_pd(sums, sum0);
    if constexpr (Pairs == 3) _mm_storeu_pd(sums + 4, half);
    if constexpr (Pairs == 4) _mm256_storeu_pd(sums + 4, sum1);
  }
  for (int r = 0; r < 2 * Pairs - 1; ++r) Y[Rows[r]] += sums[r];
  if (Count == 2 * Pairs) Y[Rows[2 * Pairs - 1]] += sums[2 * Pairs - 1];
  return Entry;
}

struct TAvxBlocks {
  template <int Pairs>
  [[gnu::target("avx")]] static const double* Add(const double* Entry, const double* X, const int32_t* Columns,
                                                  int32_t ColumnCount, const int32_t* Rows, int32_t Count, double* Y) {
    return AddBlockRowsAvx<Pairs>(Entry, X, Columns, ColumnCount, Rows, Count, Y);
  }
};
#endif

struct TPlainBlocks {
  template <int Pairs>
  static const double* Add(const double* Entry, const double* X, const int32_t* Columns, int32_t ColumnCount,
                           const int32_t* Rows, int32_t Count, double* Y) {
    return AddBlockRows<Pairs>(Entry, X, Columns, ColumnCount, Rows, Count, Y);
  }
};

}  // namespace

// Y += the stencils' products with X; Blocks gives the block sums.
template <class TBlocks>
[[gnu::always_inline]] inline void TijFairingCrit::AddProducts(const double* x, double* y) const {
  for (const TStencil& s : stencils_) {
    const int32_t* index = indices_.data() + s.First;
    const double* entry = entries_.data() + s.Entries;
    const int32_t n = s.Count;
    for (int32_t first = 0; first < n; first += kBlockRows) {
      const int32_t rows = std::min(kBlockRows, n - first);
      switch ((rows + 1) / 2) {
        case 1:
          entry = TBlocks::template Add<1>(entry, x, index, n, index + first, rows, y);
          break;
        case 2:
          entry = TBlocks::template Add<2>(entry, x, index, n, index + first, rows, y);
          break;
        case 3:
          entry = TBlocks::template Add<3>(entry, x, index, n, index + first, rows, y);
          break;
        default:
          entry = TBlocks::template Add<4>(entry, x, index, n, index + first, rows, y);
          break;
      }
    }
  }
}

#if defined(WB_FAIRING_AVX)
[[gnu::target("avx")]] void TijFairingCrit::AddProductsAvx(const double* x, double* y) const {
  AddProducts<TAvxBlocks>(x, y);
}
#endif

void TijFairingCrit::Evaluate(const TDataVector& X, TDataVector& Y) const {
  // The solver asks for many products over the same forms: the entries
  // between free vertices are gathered once, in the order the sums take.
  if (!prepared_) Prepare();
  Y.assign(X.size(), 0.0);
  // Y is never read by the sums: a block's sums reach it in row order,
  // block after block and stencil after stencil, as one row at a time would.
#if defined(WB_FAIRING_AVX)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) {
    AddProductsAvx(X.data(), Y.data());
    return;
  }
#endif
  AddProducts<TPlainBlocks>(X.data(), Y.data());
}

TijMinCurvatureComponentA::TijMinCurvatureComponentA() = default;
TijMinCurvatureComponentA::~TijMinCurvatureComponentA() = default;

int32_t TijMinCurvatureComponentA::Execute() {
  return RunGuarded([&] {
    TSysModel& model = PrepareOutputModel();
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    Fair();
    MessageText.clear();
  });
}

void TijMinCurvatureComponentA::Fair() {
  const float l = EdgeLength < 0 ? MeanEdgeLength() : EdgeLength;
  // The passes then clear only the tail's vertices: no other holds data.
  if (Tail.Known)
    for (TSysVertex* v = ClearBeforeTail ? Tail.FirstVertex(*OModel) : OModel->Vertices.First; v != nullptr;
         v = TModelTail::Next(*OModel, v)) {
      v->LinkTarget = nullptr;
      v->Flags &= ~wfMark40;
    }
  SelectInnerVertices();
  // A pass without free vertices moves nothing: a second one would list the
  // same and recompute the same normals again.
  for (int pass = 0; pass < 2; ++pass)
    if (FairingPass(l * 0.01f, 1.0) == 0) break;
  SplitLongFacetSides(2 * l);
  SwapEdges(/*OnlyEdgeSwapping=*/false, 2, 0.7f);
  SplitLongFacetSides(2 * l);
  Smooth(1, 0.7f);
  // The same tolerance as the other passes: the stored EdgeLength (-1 by
  // default) would make it negative and run the solver to its limit.
  // The recompute below covers every facet and corner that these passes
  // list (after the splits they list the same), and in between only the
  // smoothing reads normals, the facets' alone: the passes leave the corner
  // normals to it, the last pass all normals.
  FairingPass(l * 0.01f, 1.0, TPassNormals::Facets);
  for (int round = 0; round < 2; ++round) {
    Smooth(1, 0.7f);
    FairingPass(l * 0.01f, 1.0, round == 0 ? TPassNormals::Facets : TPassNormals::None);
  }
  if (Tail.Known)
    RecalcTailNormals(*OModel, Tail);
  else
    OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TijMinCurvatureComponentA::SelectInnerVertices() {
  const bool tailOnly = Tail.Known && ClearBeforeTail;
  if (!tailOnly) OModel->Vertices.AndFlags(254);
  for (TSysVertex* v = Tail.Known ? Tail.FirstVertex(*OModel) : OModel->Vertices.First; v != nullptr;
       v = TModelTail::Next(*OModel, v)) {
    if (tailOnly) v->Flags &= 254;
    if (FacetCountOf(v) == 0) continue;
    bool inner = true;
    for (TSysFacet* f : FacetsOf(v))
      if (!(f->Flags & 1)) {
        inner = false;
        break;
      }
    if (inner) v->Flags |= 1;
  }
}

int32_t TijMinCurvatureComponentA::FairingPass(float Tolerance, double Step, TPassNormals Normals) {
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  int32_t free = 0;
  {
    // The passes set up much the same region: their data objects are used
    // again from one pass to the next.
    if (!pool_) pool_ = std::make_unique<TCurvatureDataPool>();
    TCurvatureDataGuard guard(vertices, pool_.get());
    const int32_t n =
        Tail.Known ? SetUpCurvatureDataAmong(Tail.Facets(*OModel), vertices, facets, /*SelectedOnly=*/true, pool_.get())
                   : SetUpCurvatureData(OModel, vertices, facets, /*SelectedOnly=*/true, pool_.get());
    free = n;
    // Without free vertices (a freshly filled hole has only rim vertices
    // until the splits) the fits would serve no solve.
    if (n > 0) {
      FitVertexCurvature(vertices, /*StencilsOnly=*/true);
      AccumulateVertexAreas(vertices, facets);
      // The system is a discrete bi-Laplacian, whose conditioning grows with
      // the region: a fifth of the unknowns as the limit leaves a closed hole
      // almost flat, as many iterations as unknowns lets the passes converge
      // (they still stop at the tolerance first).
      const int32_t maxIterations = std::max(n, 10);
      SolveAndMove(vertices, n, Tolerance, maxIterations, Step);
    }
    // Only free vertices moved, and all their facets are listed: the normals
    // of the listed facets and the corner normals at the listed vertices are
    // all that changed. Fair recomputes the whole model's once at its end.
    if (Normals == TPassNormals::None) return free;
    for (TSysFacet* f : facets) CalcFacetNormalPrecise(f, f->Normal);
    if (Normals == TPassNormals::Facets) return free;
    const float cosCrease = CreaseCosine(*OModel);
    for (TSysVertex* v : vertices) CalcVertexCornerNormalsByAngle(v, cosCrease);
  }
  return free;
}

void TijMinCurvatureComponentA::SolveAndMove(TSysVertexPtrList& Vertices, int32_t Count, double Tolerance,
                                             int32_t MaxIterations, double Step) {
  TDataVector x;
  {
    TijFairingCrit crit(&Vertices);
    crit.RightHandSide.assign(Count, 0.0);
    AssembleCurvatureGradient(Vertices, crit.RightHandSide);
    crit.StartVector.assign(Count, 0.0);
    if (Count == 0) return;
    SolveConjugateGradient(crit, x, MaxIterations, Tolerance);
  }
  for (TSysVertex* v : Vertices) {
    const TijVertexData* d = VertexData(v);
    if (d == nullptr || d->Index < 0 || d->Index >= static_cast<int32_t>(x.size())) continue;
    const double s = Step * x[d->Index];
    v->SetPosition({static_cast<float>(v->X - s * d->Normal.X), static_cast<float>(v->Y - s * d->Normal.Y),
                    static_cast<float>(v->Z - s * d->Normal.Z)});
  }
}

int32_t TijMinCurvatureComponentA::SplitLongFacetSides(float Threshold) {
  int32_t count = 0;
  TSysFacet* last = OModel->Facets.Last;
  for (TSysFacet* f = Tail.Known ? Tail.FirstFacet(*OModel) : OModel->Facets.First; f != nullptr;) {
    TSysFacet* next = f == last ? nullptr : f->Next;
    if (f->Flags & 1) {
      int32_t longest = 0;
      float length = -1;
      for (int32_t k = 0; k < 3; ++k) {
        const float d = VectorDistance3f(f->Vertex[k]->Position(), f->Vertex[(k + 1) % 3]->Position());
        if (d > length) length = d, longest = k;
      }
      TSysVertex* a = f->Vertex[longest];
      TSysVertex* b = f->Vertex[(longest + 1) % 3];
      // A side on the selection's border also splits the unselected facet
      // beyond it, which may lie before the tail, where no later step
      // updates normals: its normal is updated here.
      TSysFacet* across[2] = {nullptr, nullptr};
      if (length > Threshold && Tail.Known) OModel->Facets.GetEdgeFacets(a, b, across[0], across[1]);
      if (length > Threshold &&
          OModel->SplitEdge(a, b, VectorMidpoint3f(a->Position(), b->Position()), /*UpdateNormals=*/false)) {
        ++count;
        for (TSysFacet* g : across)
          if (g != nullptr && !(g->Flags & 1)) CalcFacetNormalPrecise(g, g->Normal);
      }
    }
    f = next;
  }
  return count;
}

float TijMinCurvatureComponentA::MeanEdgeLength() {
  // The mean that the model's edge-length statistics give, without their
  // second walk for the deviation.
  float mean;
  OModel->Facets.GetMeanEdgeLength(mean);
  return mean;
}

void TijMinCurvatureComponentA::SwapEdges(bool OnlyEdgeSwapping, int32_t Iterations, float Level) {
  TijEdgeSwapComponentA c;
  c.OModel = OModel;
  c.Selection = true;
  c.KeepBoundary = true;
  c.OnlyEdgeSwapping = OnlyEdgeSwapping;
  c.Iterations = Iterations;
  c.Level = Level;
  c.Tail = Tail;
  // Only the tail's vertices have been selected since the caller's promise.
  c.ClearBeforeTail = Tail.Known && ClearBeforeTail;
  if (c.Execute() != 0) throw Exception(c.MessageText);
}

void TijMinCurvatureComponentA::Smooth(int32_t Iterations, float Level) {
  TwySmoothComponentA c;
  c.OModel = OModel;
  c.Selection = true;
  c.MeshOptimize = true;
  c.Iterations = Iterations;
  c.Level = Level;
  c.Tail = Tail;
  if (c.Execute() != 0) throw Exception(c.MessageText);
}
