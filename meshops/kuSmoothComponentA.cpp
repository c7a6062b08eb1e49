#include "meshops/kuSmoothComponentA.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TkuSmoothComponentA);

namespace {

constexpr double kMergeDistance = 0.001;
constexpr double kMinWeight = 0.001;
constexpr uint32_t kRed = 255;

double Distance(const TVector3f& a, const TVector3f& b) {
  const double x = double{a.X} - b.X, y = double{a.Y} - b.Y, z = double{a.Z} - b.Z;
  return std::sqrt(x * x + y * y + z * z);
}

TVector3f Midpoint(const TVector3f& a, const TVector3f& b) {
  return {static_cast<float>((double{a.X} + b.X) / 2), static_cast<float>((double{a.Y} + b.Y) / 2),
          static_cast<float>((double{a.Z} + b.Z) / 2)};
}

// The output model and its work copy share one topology, so the run keeps
// the mesh once and the two sets of positions in arrays (index 0 the
// output's, 1 the work copy's) that the steps move back and forth between;
// the output's positions go back into the model however the run ends.
class TLambdaMuSmoother {
 public:
  TLambdaMuSmoother(const TkuSmoothComponentA& C, TSysModel& M) : c_(C), m_(M), scratch_(&M) {}
  TLambdaMuSmoother(const TLambdaMuSmoother&) = delete;
  TLambdaMuSmoother& operator=(const TLambdaMuSmoother&) = delete;
  ~TLambdaMuSmoother() {
    if (indexed_) WriteBack();
  }

  void Run(double lambda, double mu);

 private:
  void Index();
  int32_t IndexOf(const TSysVertex* v) const { return *static_cast<const int32_t*>(v->LinkTarget); }
  bool MergeShortEdges(int from);
  bool MergeAround(size_t i, int from);
  void Step(int from, double t);
  // False, with nothing of the target marked, when StopAtShort and a side
  // of 0.001 or less was met.
  bool Umbrella(int from, double t, bool stopAtShort);
  // False as Umbrella is.
  bool SideWeights(int from, bool stopAtShort);
  void WriteBack();

  const TkuSmoothComponentA& c_;
  TSysModel& m_;
  TMeshWorkScratch scratch_;
  std::vector<TSysVertex*> vertices_;
  // Each vertex's scratch pointer points at its entry here.
  std::unique_ptr<int32_t[]> index_;
  std::vector<int32_t> first_, neighbours_;
  // Per neighbour slot: the slot of the same side at its other end (-1 when
  // that end does not list it), and the side's weight for the current step
  // (negative for a side too short to count).
  std::vector<int32_t> mirror_;
  std::vector<double> weight_;
  std::vector<uint8_t> movable_, dead_;
  std::vector<TVector3f> pos_[2];
  // Vertices a step left where they were for want of neighbours, per target.
  std::vector<uint8_t> red_[2];
  std::vector<size_t> stranded_;
  int output_ = 0;
  bool indexed_ = false;
};

void TLambdaMuSmoother::Index() {
  const size_t n = static_cast<size_t>(m_.Vertices.Count);
  std::vector<TSysVertex*> vertices;
  vertices.reserve(n);
  for (TSysVertex* v : m_.Vertices) vertices.push_back(v);
  std::vector<TVector3f> pos[2] = {std::vector<TVector3f>(n), std::vector<TVector3f>(n)};
  std::vector<uint8_t> red[2] = {std::vector<uint8_t>(n, 0), std::vector<uint8_t>(n, 0)};
  for (size_t i = 0; i < n; ++i) {
    TSysVertex* v = vertices[i];
    if (!indexed_) {
      pos[0][i] = pos[1][i] = v->Position();
      continue;
    }
    const int32_t old = IndexOf(v);
    for (int k = 0; k < 2; ++k) {
      pos[k][i] = pos_[k][static_cast<size_t>(old)];
      red[k][i] = red_[k][static_cast<size_t>(old)];
    }
  }
  auto index = std::make_unique<int32_t[]>(n);
  for (size_t i = 0; i < n; ++i) {
    index[i] = static_cast<int32_t>(i);
    vertices[i]->LinkTarget = &index[i];
  }
  vertices_ = std::move(vertices);
  index_ = std::move(index);
  for (int k = 0; k < 2; ++k) {
    pos_[k] = std::move(pos[k]);
    red_[k] = std::move(red[k]);
  }
  movable_.assign(n, 0);
  dead_.assign(n, 0);
  first_.assign(n + 1, 0);
  neighbours_.clear();
  std::vector<uint32_t> stamp(n, 0);
  for (size_t i = 0; i < n; ++i) {
    TSysVertex* v = vertices_[i];
    first_[i] = static_cast<int32_t>(neighbours_.size());
    bool allSelected = true;
    for (TSysFacet* f : FacetsOf(v)) {
      if (!(f->Flags & vfSelected)) allSelected = false;
      for (TSysVertex* w : f->Vertex) {
        const int32_t j = IndexOf(w);
        if (w == v || stamp[static_cast<size_t>(j)] == i + 1) continue;
        stamp[static_cast<size_t>(j)] = static_cast<uint32_t>(i + 1);
        neighbours_.push_back(j);
      }
    }
    movable_[i] = !c_.Selection || (v->Flags & vfSelected) != 0;
    if (!indexed_ && c_.Selection) {
      // Only vertices inside the selected area move; their bits say so.
      movable_[i] = allSelected;
      if (allSelected)
        v->Flags |= vfSelected;
      else
        v->Flags &= ~vfSelected;
    }
  }
  first_[n] = static_cast<int32_t>(neighbours_.size());
  mirror_.assign(neighbours_.size(), -1);
  weight_.assign(neighbours_.size(), 0.0);
  for (size_t i = 0; i < n; ++i)
    for (int32_t k = first_[i]; k < first_[i + 1]; ++k) {
      const auto j = static_cast<size_t>(neighbours_[static_cast<size_t>(k)]);
      if (j <= i) continue;
      for (int32_t m = first_[j]; m < first_[j + 1]; ++m)
        if (neighbours_[static_cast<size_t>(m)] == static_cast<int32_t>(i)) {
          mirror_[static_cast<size_t>(k)] = m;
          mirror_[static_cast<size_t>(m)] = k;
          break;
        }
    }
  indexed_ = true;
}

void TLambdaMuSmoother::Run(double lambda, double mu) {
  m_.BuildVertexFacetLinks(/*UsePool=*/true);
  scratch_.BorrowVertexPointers();
  scratch_.OnVertexRemoving([this](TSysVertex* v) {
    if (v->LinkTarget) dead_[static_cast<size_t>(IndexOf(v))] = 1;
  });
  Index();
  const int32_t iterations = c_.Iterations;
  for (int32_t i = 1; i <= iterations; ++i) {
    switch (c_.AntiShrinkage) {
      case asBandPass:
        Step(0, lambda);
        Step(1, mu);
        break;
      case asNone:
        Step(i % 2 == 1 ? 0 : 1, lambda);
        if (i == iterations && i % 2 == 1) output_ = 1;
        break;
      default:
        throw Exception("Unknown or not implemented shrinkage scheme");
    }
    c_.SetProgressPercent(static_cast<float>(i) * 100.0f / static_cast<float>(iterations));
  }
}

bool TLambdaMuSmoother::MergeAround(size_t i, int from) {
  TSysVertex* v = vertices_[i];
  bool merged = false;
  for (bool again = true; again;) {
    again = false;
    for (TSysFacet* f : FacetsOf(v)) {
      for (TSysVertex* w : f->Vertex) {
        const size_t j = static_cast<size_t>(IndexOf(w));
        if (w == v || Distance(pos_[from][i], pos_[from][j]) > kMergeDistance) continue;
        const TVector3f to = pos_[1 - from][j], at = pos_[1 - from][i];
        int32_t result = -1;
        m_.ContractEdge(v, w, Midpoint(pos_[from][i], pos_[from][j]), result, nullptr, /*DeleteIsolated=*/true,
                        /*Force=*/false);
        if (result != 0) continue;
        pos_[from][i] = v->Position();
        pos_[1 - from][i] = Midpoint(at, to);
        merged = again = true;
        break;
      }
      if (again || dead_[i]) break;
    }
    if (dead_[i]) break;
  }
  return merged;
}

bool TLambdaMuSmoother::MergeShortEdges(int from) {
  bool found = false;
  for (size_t i = 0; i < vertices_.size() && !found; ++i) {
    if (!movable_[i]) continue;
    for (int32_t k = first_[i]; k < first_[i + 1]; ++k)
      if (Distance(pos_[from][i], pos_[from][static_cast<size_t>(neighbours_[static_cast<size_t>(k)])]) <=
          kMergeDistance)
        found = true;
  }
  if (!found) return false;
  // Contraction judges the turn of the normals on the model itself.
  for (size_t i = 0; i < vertices_.size(); ++i) vertices_[i]->SetPosition(pos_[from][i]);
  RecalcFacetNormalsPrecise(&m_);
  bool merged = false;
  for (size_t i = 0; i < vertices_.size(); ++i)
    if (movable_[i] && !dead_[i]) merged |= MergeAround(i, from);
  // Movability survives the re-index through the selection bits.
  if (merged) Index();
  return merged;
}

void TLambdaMuSmoother::Step(int from, double t) {
  // Short sides are rare: the step looks for them as it goes and, when it
  // meets one, merges them all and starts again.
  if (!Umbrella(from, t, /*stopAtShort=*/true)) {
    MergeShortEdges(from);
    Umbrella(from, t, /*stopAtShort=*/false);
  }
}

// A side's length is the same from both ends (the differences only change
// sign), so its weight is worked out once for both.
bool TLambdaMuSmoother::SideWeights(int from, bool stopAtShort) {
  const std::vector<TVector3f>& s = pos_[from];
  const size_t n = vertices_.size();
  for (size_t i = 0; i < n; ++i) {
    const bool movable = movable_[i] != 0;
    for (int32_t k = first_[i]; k < first_[i + 1]; ++k) {
      const int32_t m = mirror_[static_cast<size_t>(k)];
      if (m >= 0 && m < k) continue;
      const auto j = static_cast<size_t>(neighbours_[static_cast<size_t>(k)]);
      // Only a movable end reads the weight.
      if (!movable && (m < 0 || !movable_[j])) continue;
      const double l = Distance(s[i], s[j]);
      double w = -1;
      if (l <= kMergeDistance) {
        if (stopAtShort) return false;
      } else {
        w = 1 / l;
      }
      weight_[static_cast<size_t>(k)] = w;
      if (m >= 0) weight_[static_cast<size_t>(m)] = w;
    }
  }
  return true;
}

bool TLambdaMuSmoother::Umbrella(int from, double t, bool stopAtShort) {
  if (c_.Weighting != wUniform && !SideWeights(from, stopAtShort)) return false;
  const std::vector<TVector3f>& s = pos_[from];
  std::vector<TVector3f>& d = pos_[1 - from];
  std::vector<uint8_t>& red = red_[1 - from];
  const bool uniform = c_.Weighting == wUniform;
  const size_t n = vertices_.size();
  stranded_.clear();
  for (size_t i = 0; i < n; ++i) {
    if (!movable_[i]) continue;
    const TVector3f& p = s[i];
    double sx = 0, sy = 0, sz = 0, total = 0;
    for (int32_t k = first_[i]; k < first_[i + 1]; ++k) {
      const TVector3f& q = s[static_cast<size_t>(neighbours_[static_cast<size_t>(k)])];
      double w = 1;
      if (!uniform) {
        w = weight_[static_cast<size_t>(k)];
        // A neighbour the merge could not take away counts for nothing.
        if (w < 0) continue;
      }
      sx += w * q.X, sy += w * q.Y, sz += w * q.Z;
      total += w;
    }
    if (total <= kMinWeight) {
      d[i] = p;
      stranded_.push_back(i);
      continue;
    }
    d[i] = {static_cast<float>((1 - t) * p.X + t * (sx / total)), static_cast<float>((1 - t) * p.Y + t * (sy / total)),
            static_cast<float>((1 - t) * p.Z + t * (sz / total))};
  }
  for (size_t i : stranded_) red[i] = 1;
  stranded_.clear();
  return true;
}

void TLambdaMuSmoother::WriteBack() {
  for (size_t i = 0; i < vertices_.size(); ++i) {
    vertices_[i]->SetPosition(pos_[output_][i]);
    if (red_[output_][i]) vertices_[i]->VertexColor = kRed;
  }
  RecalcFacetNormalsPrecise(&m_);
}

}  // namespace

TkuSmoothComponentA::TkuSmoothComponentA() {
  Selection = true;
  SetLambdaKpb(0.6f, 0.1f);
}

void TkuSmoothComponentA::SetLambdaKpb(float ALambda, float AKpb) {
  const double lambda = ALambda, kpb = AKpb;
  const float mu = static_cast<float>(1.0 / (kpb - 1.0 / lambda));
  if (AKpb >= 2) throw Exception("Kpb should be smaller than 2.");
  if (!(ALambda > 0 && ALambda < 1)) throw Exception("Lambda should fullfil 0 < Lambda < 1.");
  if (!(mu < -ALambda)) throw Exception("Mu should be smaller than -Lambda.");
  auto f = [&](double k) { return (1 - lambda * k) * (1 - double{mu} * k); };
  double r = std::max(f(1.999), f(kpb + 0.001));
  const double k0 = (lambda + mu) / (2 * lambda * mu);
  if (kpb < k0) r = f(k0 + 0.001);
  if (r >= 1) throw Exception("|f(k)| > 1. Cuases instability. Chose smaller values of Lambda or Kpb.");
  Lambda = ALambda;
  Kpb = AKpb;
  Mu = mu;
}

int32_t TkuSmoothComponentA::Execute() {
  MessageText.clear();
  try {
    SetProgressPercent(0);
    if (!OModel) throw Exception("The OModel variabe must never be NIL.");
    if (IModel && IModel != OModel) OModel->Assign(*IModel);
    TLambdaMuSmoother(*this, *OModel).Run(Lambda, Mu);
    return 0;
  } catch (const EAbort& e) {
    // A cancel is the user's own doing: no message box.
    MessageText = e.Message();
  } catch (const std::exception& e) {
    MessageText = ExceptionMessage(e);
    MessageDlgWide(MessageText, TMsgDlgType::mtError, mbOK);
  }
  return -1;
}
