// Vertex edge data and the sharp-edge chain test.

#include "geometry/VertexEdgeDataUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr int32_t kMaxFanSteps = 100;
constexpr uint32_t kSharpChain = 2;

float ClampedArcCos(double c) { return static_cast<float>(std::acos(std::clamp(c, -1.0, 1.0))); }

TVertexEdgeData* DataOf(const TSysVertex* v) { return static_cast<TVertexEdgeData*>(v->LinkTarget); }

// Frees the records however the marking ends.
class TEdgeDataOwner {
 public:
  explicit TEdgeDataOwner(TSysModel& model) : model_(model) {}
  ~TEdgeDataOwner() {
    for (TSysVertex* v : model_.Vertices) {
      delete DataOf(v);
      v->LinkTarget = nullptr;
    }
  }
  TEdgeDataOwner(const TEdgeDataOwner&) = delete;
  TEdgeDataOwner& operator=(const TEdgeDataOwner&) = delete;

 private:
  TSysModel& model_;
};

// The chain's next vertex: the partner of Current that is not Previous; nil
// when neither partner leads back to Previous (the chain breaks there).
TSysVertex* ChainStep(const TSysVertex* previous, const TSysVertex* current) {
  const TVertexEdgeData* d = DataOf(current);
  if (d->Partner1 == previous) return d->Partner2;
  if (d->Partner2 == previous) return d->Partner1;
  return nullptr;
}

bool OnSharpChains(TSysVertex* x, int32_t count, float threshold) {
  TSysVertex* prev1 = x;
  TSysVertex* cur1 = DataOf(x)->Partner1;
  TSysVertex* prev2 = x;
  TSysVertex* cur2 = DataOf(x)->Partner2;
  for (int32_t step = 0; step < count; ++step) {
    if (!(DataOf(cur1)->Value > threshold) || !(DataOf(cur2)->Value > threshold)) return false;
    TSysVertex* next1 = ChainStep(prev1, cur1);
    TSysVertex* next2 = ChainStep(prev2, cur2);
    if (next1 == nullptr || next2 == nullptr) return false;
    prev1 = cur1;
    cur1 = next1;
    prev2 = cur2;
    cur2 = next2;
  }
  return true;
}

}  // namespace

void CalcVertexEdgeData(TSysVertex* Vertex) {
  auto* data = new TVertexEdgeData(Vertex);
  Vertex->LinkTarget = data;
  const TSysFacet* f0 = FirstFacetOf(Vertex);
  if (f0 == nullptr) return;

  // The fan in walking order, each facet with the far end of the side that
  // leads to the next one.
  std::vector<const TSysFacet*> fan;
  std::vector<TSysVertex*> far;
  const TSysFacet* f = f0;
  for (int32_t steps = 0; steps < kMaxFanSteps; ++steps) {
    const int32_t b = f->IndexOfVertex(Vertex);
    if (b > 2) return;
    TSysVertex* e = f->Vertex[(b + 2) % 3];
    const auto* across = FindNeighbourFacet(f, e, Vertex);
    // On a rim the fan does not close: the record keeps its initial values.
    if (across == nullptr) return;
    fan.push_back(f);
    far.push_back(e);
    f = across->Facet;
    if (f == f0) break;
  }
  const size_t n = fan.size();
  for (size_t j = 0; j < n; ++j) {
    const float k = VectorDot3f(fan[j]->Normal, fan[(j + 1) % n]->Normal);
    if (!(k < data->Cos2)) continue;
    if (k >= data->Cos1) {
      data->Cos2 = k;
      data->Partner2 = far[j];
    } else {
      data->Cos2 = data->Cos1;
      data->Partner2 = data->Partner1;
      data->Cos1 = k;
      data->Partner1 = far[j];
    }
  }
  const TVector3f u1 = VectorNormalize3f(VectorSub3f(data->Partner1->Position(), Vertex->Position()));
  const TVector3f u2 = VectorNormalize3f(VectorSub3f(data->Partner2->Position(), Vertex->Position()));
  const double bend = (ClampedArcCos(data->Cos1) + ClampedArcCos(data->Cos2)) / (2 * std::numbers::pi);
  data->Value = static_cast<float>(bend * (ClampedArcCos(VectorDot3f(u1, u2)) / std::numbers::pi));
}

void MarkSharpEdgeChains(TSysModel& Model, int32_t Count, float Threshold) {
  if (Model.Vertices.Count == 0) return;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Model.Vertices) v->LinkTarget = nullptr;
  TEdgeDataOwner owner(Model);
  for (TSysVertex* v : Model.Vertices) CalcVertexEdgeData(v);
  for (TSysVertex* x : Model.Vertices)
    if (DataOf(x)->Value > Threshold && OnSharpChains(x, Count, Threshold)) x->Flags |= kSharpChain;
}
