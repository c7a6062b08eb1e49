#include "meshops/ijMinCurvatureComponentA.h"

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshCurvatureUnit.h"
#include "meshops/wySmoothComponentA.h"

WB_REGISTER_CLASS(TijMinCurvatureComponentA);

using namespace ijMeshCurvatureUnit;

namespace {

constexpr double kPi = 3.14159265358979323846;

int32_t FreeIndex(const TSysVertex* V) {
  const TijVertexData* d = VertexData(V);
  return d ? d->Index : -1;
}

// Frees the pass's curvature data however the pass ends.
class TCurvatureDataGuard {
 public:
  explicit TCurvatureDataGuard(TSysVertexPtrList& AVertices) : vertices_(AVertices) {}
  ~TCurvatureDataGuard() { FreeCurvatureData(vertices_); }
  TCurvatureDataGuard(const TCurvatureDataGuard&) = delete;
  TCurvatureDataGuard& operator=(const TCurvatureDataGuard&) = delete;

 private:
  TSysVertexPtrList& vertices_;
};

}  // namespace

void TijFairingCrit::Prepare() const {
  stencils_.clear();
  indices_.clear();
  entries_.clear();
  std::vector<int32_t> index, free;
  size_t widest = 0;
  for (TSysVertex* v : *Vertices) {
    const TijVertexData* d = VertexData(v);
    if (d == nullptr) continue;
    const TMatrix& m = d->EnergyForm;
    const int32_t k = m.Rows();
    if (k == 0 || k != d->Ring.Count + 1) continue;
    index.assign(1, d->Index);
    for (TSysVertex* r : d->Ring) index.push_back(FreeIndex(r));
    free.clear();
    for (int32_t i = 0; i < k; ++i)
      if (index[i] >= 0) free.push_back(i);
    if (free.empty()) continue;
    widest = std::max(widest, free.size());
    stencils_.push_back({indices_.size(), static_cast<int32_t>(free.size()), entries_.size()});
    for (int32_t i : free) indices_.push_back(index[i]);
    for (int32_t i : free)
      for (int32_t j : free) entries_.push_back(m.GetValue(i, j));
  }
  gathered_.resize(widest);
  prepared_ = true;
}

void TijFairingCrit::Evaluate(const TDataVector& X, TDataVector& Y) const {
  // The solver asks for many products over the same forms: the entries
  // between free vertices are gathered once, in the order the sums take.
  if (!prepared_) Prepare();
  Y.assign(X.size(), 0.0);
  // The stencil's unknowns are gathered once, and four rows (then two) are
  // summed side by side, each in its own order, so that their sums overlap.
  // The gathering buffer holds the widest stencil: resized per stencil, it
  // would clear its tail again whenever a wider stencil follows a narrower.
  double* x = gathered_.data();
  for (const TStencil& s : stencils_) {
    const int32_t* index = indices_.data() + s.First;
    const double* entry = entries_.data() + s.Entries;
    const int32_t n = s.Count;
    for (int32_t j = 0; j < n; ++j) x[j] = X[index[j]];
    int32_t i = 0;
    for (; i + 3 < n; i += 4, entry += 4 * n) {
      double sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
      const double* e1 = entry + n;
      const double* e2 = e1 + n;
      const double* e3 = e2 + n;
      for (int32_t j = 0; j < n; ++j) {
        sum0 += entry[j] * x[j];
        sum1 += e1[j] * x[j];
        sum2 += e2[j] * x[j];
        sum3 += e3[j] * x[j];
      }
      Y[index[i]] += sum0;
      Y[index[i + 1]] += sum1;
      Y[index[i + 2]] += sum2;
      Y[index[i + 3]] += sum3;
    }
    for (; i + 1 < n; i += 2, entry += 2 * n) {
      double sum0 = 0, sum1 = 0;
      const double* e1 = entry + n;
      for (int32_t j = 0; j < n; ++j) {
        sum0 += entry[j] * x[j];
        sum1 += e1[j] * x[j];
      }
      Y[index[i]] += sum0;
      Y[index[i + 1]] += sum1;
    }
    if (i < n) {
      double sum = 0;
      for (int32_t j = 0; j < n; ++j) sum += entry[j] * x[j];
      Y[index[i]] += sum;
    }
  }
}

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
  FairingPass(l * 0.01f, 1.0);
  // The recompute below covers every facet and corner that a pass lists:
  // the last pass need not update the normals first.
  for (int round = 0; round < 2; ++round) {
    Smooth(1, 0.7f);
    FairingPass(l * 0.01f, 1.0, /*UpdateNormals=*/round == 0);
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
    if (v->Facets == nullptr || v->Facets->Count == 0) continue;
    bool inner = true;
    for (TSysFacet* f : *v->Facets)
      if (!(f->Flags & 1)) {
        inner = false;
        break;
      }
    if (inner) v->Flags |= 1;
  }
}

int32_t TijMinCurvatureComponentA::FairingPass(float Tolerance, double Step, bool UpdateNormals) {
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  int32_t free = 0;
  {
    TCurvatureDataGuard guard(vertices);
    const int32_t n = Tail.Known
                          ? SetUpCurvatureDataAmong(Tail.Facets(*OModel), vertices, facets, /*SelectedOnly=*/true)
                          : SetUpCurvatureData(OModel, vertices, facets, /*SelectedOnly=*/true);
    free = n;
    // Without free vertices (a freshly filled hole has only rim vertices
    // until the splits) the fits would serve no solve.
    if (n > 0) {
      FitVertexCurvature(vertices);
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
    if (!UpdateNormals) return free;
    for (TSysFacet* f : facets) CalcFacetNormalPrecise(f, f->Normal);
    const float cosCrease = static_cast<float>(std::cos(OModel->SmoothAngle * kPi / 180.0));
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
