/*
 * Moves the output model rigidly onto the reference by minimising distances at sampled vertices.
 * Execute builds the search cube over the reference facets, takes the samples and calls Optimise
 * once for each start transform; Optimise wraps the samples in an evaluator that the optimiser
 * calls back for residuals and derivatives. The samples are shared state: each start overwrites
 * their match fields. Their positions are computed from the output's own vertices, so the output
 * must not move until the last start is done.
 */
#include "scanproc/registration/ymRegistrationComponentA.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/math/RigidParamsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TymRegistrationComponentA);

namespace {

// Marks a sample without a match and a best RMS not yet found; it is so large that a real distance
// or RMS compares smaller.
constexpr double kNoDistance = 1.7e308;
constexpr double kSegmentTolerance = 1e-5;

// Three Euler angles, then the translation from the W column: the order RigidParamsToMatrix4x4d
// reads them back in.
TParameterVector ParamsOf(const TMatrix4x4d& t) {
  TParameterVector p(6, 0.0);
  MatrixToEuler4x4d(t, p[0], p[1], p[2]);
  p[3] = t[0].W;
  p[4] = t[1].W;
  p[5] = t[2].W;
  return p;
}

// The sampled vertices by address, for the pass over the output's facets
// that asks it about every corner: open addressing in a table at most half
// full, so that a vertex that is no sample costs one probe.
class TSampleIndex {
 public:
  explicit TSampleIndex(const std::vector<std::unique_ptr<TMappingObject>>& Samples) {
    size_t size = 16;
    Shift = 60;
    // Size stays a power of two so that Mask works, and Shift follows it: 100 samples need 200
    // slots, so size ends at 256 and Shift at 56, which leaves the 8 highest hash bits as the
    // index.
    while (size < 2 * Samples.size()) {
      size *= 2;
      --Shift;
    }
    Mask = size - 1;
    Slots.assign(size, {nullptr, -1});
    for (size_t i = 0; i < Samples.size(); ++i) {
      size_t at = Slot(Samples[i]->Vertex);
      while (Slots[at].first != nullptr) at = (at + 1) & Mask;
      Slots[at] = {Samples[i]->Vertex, static_cast<int32_t>(i)};
    }
  }
  // The sample of V; -1 when V is none.
  int32_t Find(const TSysVertex* V) const {
    if (V == nullptr) return -1;
    // At least half of the slots are empty, so the probing ends at V or at a gap.
    for (size_t at = Slot(V);; at = (at + 1) & Mask) {
      if (Slots[at].first == V) return Slots[at].second;
      if (Slots[at].first == nullptr) return -1;
    }
  }

 private:
  size_t Slot(const TSysVertex* V) const {
    // The high bits of a Fibonacci hash: vertex records lie at even strides.
    return static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(V)) * 0x9E3779B97F4A7C15ull) >>
                               Shift);
  }
  size_t Mask = 0;
  int Shift = 60;
  std::vector<std::pair<const TSysVertex*, int32_t>> Slots;
};

// The samples' vertex normals weighted by the facet angles. Without the
// output's links they come from one pass over its facets instead of links
// built for every vertex (a few in a hundred are sampled); the pass adds each
// vertex's facets in facet-list order, the order the links would list them,
// so the sums are the same to the last bit.
void TakeSampleNormals(TSysModel& Output, std::vector<std::unique_ptr<TMappingObject>>& Samples) {
  if (Output.LinksBuilt) {
    for (auto& s : Samples) {
      TVector3f n{};
      EstimateVertexNormalWeighted(s->Vertex, vnwAngle, n);
      s->VertexNormal = Vector3fTo3d(n);
    }
    return;
  }
  const TSampleIndex index(Samples);
  std::vector<TVector3d> sums(Samples.size(), TVector3d{});
  for (TSysFacet* f : Output.Facets)
    for (TSysVertex* c : f->Vertex) {
      const int32_t i = index.Find(c);
      if (i < 0) continue;
      // A facet counts by its angle at this corner, so a flat side cut into many thin facets
      // weighs no more than the same side in one piece.
      const double w = FacetCornerAngle(f, c);
      sums[static_cast<size_t>(i)] =
          VectorAdd3d(sums[static_cast<size_t>(i)], VectorScale3d(Vector3fTo3d(f->Normal), w));
    }
  for (size_t i = 0; i < Samples.size(); ++i)
    Samples[i]->VertexNormal = Vector3fTo3d(VectorNormalize3f(Vector3dTo3f(sums[i])));
}

}  // namespace

namespace ymreg {

// Samples is kept as a reference, so the caller's vector must outlive the evaluator and keep its
// size, which DataCount and Sigma are taken from.
TEvalRegistration::TEvalRegistration(std::vector<std::unique_ptr<TMappingObject>>& ASamples,
                                     TFacetSearchCubeAbstract* ACube)
    : Cube(ACube), Samples(ASamples) {
  DataCount = static_cast<int32_t>(Samples.size());
  Sigma.assign(Samples.size(), 1.0);
}

// Each sample first tries the facet it matched last time and asks the cube only when its segment
// misses that facet. OnlySelected and NormalThreshold are not part of the check for unchanged
// input, so they must be set before the first call.
void TEvalRegistration::UpdateMappingObjects(const TParameterVector& params) {
  // Matching again for the same parameters (bit for bit) and cut-off would
  // change nothing: a kept facet meets the same segment again, a search
  // gives the same answer.
  if (!MatchedParams.empty() && MatchedParams.size() == params.size() && CutOff == MatchedCutOff &&
      std::memcmp(MatchedParams.data(), params.data(), params.size() * sizeof(double)) == 0)
    return;
  // Emptied until the loop is through, so that an exception halfway does not leave half-matched
  // samples counted as done.
  MatchedParams.clear();
  const TMatrix4x4d m = RigidParamsToMatrix4x4d(params.data());
  const double h = CutOff;
  for (auto& s : Samples) {
    s->Position = PointTransform3f4x4d(s->Vertex->Position(), m);
    s->Normal = VectorRotate4x4d(s->VertexNormal, m);
    // The segment reaches h to either side of the moved point along its normal; with h = 2 it is 4
    // long.
    const TVector3f a = Vector3dTo3f(VectorSub3d(s->Position, VectorScale3d(s->Normal, h)));
    const TVector3f b = Vector3dTo3f(VectorAdd3d(s->Position, VectorScale3d(s->Normal, h)));
    TVector3d x{};
    if (s->Facet && SegmentFacetIntersection(a, b, s->Facet, kSegmentTolerance, x) == 1) {
      s->MatchPoint = x;
      s->Distance = VectorDot3d(VectorSub3d(x, s->Position), s->Normal);
      continue;
    }
    s->Facet = nullptr;
    s->Distance = kNoDistance;
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    const TVector3f p = Vector3dTo3f(s->Position);
    Cube->IntersectLineNearest(p, p, Vector3dTo3f(s->Normal), static_cast<float>(-h), static_cast<float>(h), facet,
                               hit);
    if (!facet) continue;
    if (OnlySelected && (facet->Flags & 1) == 0) continue;
    // With a threshold of 0 the two normals must lie less than 90 degrees apart, which keeps a
    // sample from matching the far side of a thin wall.
    if (!(VectorDot3d(Vector3fTo3d(facet->Normal), s->Normal) > NormalThreshold)) continue;
    // The cube only names the facet; the point comes from the same intersection test as for a kept
    // facet, so both paths give the same match point.
    if (SegmentFacetIntersection(a, b, facet, kSegmentTolerance, x) != 1) continue;
    const double d = VectorDot3d(VectorSub3d(x, s->Position), s->Normal);
    if (std::fabs(d) < std::fabs(s->Distance)) {
      s->Facet = facet;
      s->MatchPoint = x;
      s->Distance = d;
    }
  }
  MatchedParams = params;
  MatchedCutOff = CutOff;
}

void TEvalRegistration::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  Evaluate(params, residuals, nullptr);
}

void TEvalRegistration::ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                                       TdResid_da& derivatives) {
  Evaluate(params, residuals, &derivatives);
}

void TEvalRegistration::Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives) {
  UpdateMappingObjects(params);
  const double h = CutOff;
  TMatrix4x4d dm[6];
  if (derivatives) RigidParamsDerivatives4x4d(params.data(), dm);
  int32_t uncut = 0;
  for (size_t i = 0; i < Samples.size() && i < residuals.size(); ++i) {
    const TMappingObject& s = *Samples[i];
    const bool cut = !s.Facet || s.Distance > h || s.Distance < -h;
    // With h = 2 a distance of 0.5 stays 0.5, -3 becomes -2, and a sample without a facet gives 2.
    // Cut samples cost a constant, so their derivative row stays zero and they do not pull on the
    // fit.
    residuals[i] = !s.Facet || s.Distance > h ? h : (s.Distance < -h ? -h : s.Distance);
    if (!cut) ++uncut;
    if (!derivatives) continue;
    std::vector<double>& row = (*derivatives)[i];
    std::fill(row.begin(), row.end(), 0.0);
    if (cut) continue;
    const TVector3d p = Vector3fTo3d(s.Vertex->Position());
    const TVector3d diff = VectorSub3d(s.Position, s.MatchPoint);
    for (int j = 0; j < 6; ++j) {
      // The match point is held fixed while the sample moves by dp. With Distance 0.5, diff is
      // -0.5 times Normal, so a dp of 1 along Normal gives -1: the gap closes as fast as the point
      // advances.
      const TVector3d dp = PointTransform4x4d(p, dm[j]);
      // On the surface the quotient is 0 / 0; its limit is -Normal . dp.
      row[static_cast<size_t>(j)] =
          std::fabs(s.Distance) > 1e-12 ? VectorDot3d(diff, dp) / s.Distance : -VectorDot3d(s.Normal, dp);
    }
  }
  // Optimise reads this flag to tell a start that meets nothing from other failures of the
  // optimiser.
  if (uncut == 0) ErrorFlag = true;
}

}  // namespace ymreg

void TymRegistrationComponentA::DeclareProperties(TPropertyTable<TymRegistrationComponentA>& p) {
  WB_FIELD(NormalThreshold);
  WB_FIELD(SamplePercentage);
  WB_FIELD(SearchDistance);
}

TymRegistrationComponentA::TymRegistrationComponentA() = default;
TymRegistrationComponentA::~TymRegistrationComponentA() { ReferenceModel = nullptr; }

void TymRegistrationComponentA::TakeSamples(TSysModel& Output) {
  Samples.clear();
  auto add = [this](TSysVertex* v) {
    auto s = std::make_unique<TMappingObject>();
    s->Vertex = v;
    Samples.push_back(std::move(s));
  };
  if (Selection) {
    // The vertex marks are rebuilt from the facet selection, so earlier marks on vertices are
    // lost. Marking before adding takes a corner shared by several facets once.
    Output.Vertices.AndFlags(~1u);
    for (TSysFacet* f : Output.Facets)
      if (f->Flags & 1)
        for (TSysVertex* v : f->Vertex) v->Flags |= 1;
    for (TSysVertex* v : Output.Vertices)
      if (v->Flags & 1) add(v);
  } else {
    // Every step-th vertex is taken: 10 percent gives step 10, 30 gives 3 (a third of the
    // vertices), and anything above 50 gives 1, as do values of 0 or less.
    const int32_t step =
        SamplePercentage > 0 && SamplePercentage < 100 ? static_cast<int32_t>(std::floor(100.0 / SamplePercentage)) : 1;
    Samples.reserve(static_cast<size_t>(1.1 * Output.Vertices.Count * std::min(SamplePercentage, 100.0) / 100) + 1);
    int64_t k = 0;
    for (TSysVertex* v : Output.Vertices)
      if (k++ % step == 0) add(v);
  }
  TakeSampleNormals(Output, Samples);
}

TymRegistrationComponentA::TStats TymRegistrationComponentA::Optimise(TParameterVector& Params) {
  ymreg::TEvalRegistration eval(Samples, SearchCube_.get());
  eval.OnlySelected = UseSelectedReference;
  eval.NormalThreshold = NormalThreshold;
  // The doubled cut-off lets samples that start farther away take part in the first run; the
  // second run drops them again if they are still outside SearchDistance.
  eval.CutOff = 2 * SearchDistance;
  TStats stats;
  try {
    TijOptimization run1(&eval, Params);
    run1.AnalyticDerivatives = true;
    run1.MinRelativeImprovement = 0.001;
    run1.MaxNoImprovement = 0;
    run1.MaxIterations = 20;
    Params = run1.Optimize();
    // The new cut-off also makes UpdateMappingObjects match again, although the second run starts
    // at the parameters just found.
    eval.CutOff = SearchDistance;
    TijOptimization run2(&eval, Params);
    run2.AnalyticDerivatives = true;
    run2.MaxNoImprovement = 0;
    run2.MaxIterations = 10;
    Params = run2.Optimize();
  } catch (const EOptimizationError&) {
    // A start that matches nothing does not compete.
    if (eval.ErrorFlag) return stats;
    throw;
  }
  // The samples still hold the matches of the last point evaluated, which need not be the result,
  // so they are matched again before the statistics.
  eval.UpdateMappingObjects(Params);
  double sum = 0, sumAbs = 0, sumSq = 0;
  for (const auto& s : Samples) {
    // Samples at or beyond the cut-off do not enter the statistics, so RMS describes only the part
    // that fits; Count tells how many did.
    if (!s->Facet || !(std::fabs(s->Distance) < eval.CutOff)) continue;
    ++stats.Count;
    sum += s->Distance;
    sumAbs += std::fabs(s->Distance);
    sumSq += s->Distance * s->Distance;
  }
  if (stats.Count > 0) {
    stats.Mean = sum / stats.Count;
    stats.MeanAbs = sumAbs / stats.Count;
    stats.RMS = std::sqrt(sumSq / stats.Count);
  }
  return stats;
}

int32_t TymRegistrationComponentA::Execute() {
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (ReferenceModel == nullptr) {
    MessageText = "RefModel = nil";
    return -1;
  }
  try {
    // Neither model's links are built: the samples' normals are taken
    // without them, and the cube and the matching read only the facets.
    if (IModel) OModel->Assign(*IModel);
    SetProgressPercent(0);
    // The reference is limited to its selection only if it has a selected facet; otherwise all of
    // its facets take part.
    UseSelectedReference = false;
    if (Selection)
      for (TSysFacet* f : ReferenceModel->Facets)
        if (f->Flags & 1) {
          UseSelectedReference = true;
          break;
        }
    SearchCube_ = std::make_unique<TijFacetSearchCube>(ReferenceModel->Facets, 0.0f, nullptr, UseSelectedReference);
    TakeSamples(*OModel);
    if (StartTransforms.empty()) StartTransforms.push_back(IdentityMatrix4x4d);
    double bestRms = kNoDistance;
    Matched = false;
    TParameterVector best(6, 0.0);
    for (size_t k = 0; k < StartTransforms.size(); ++k) {
      TParameterVector params = ParamsOf(StartTransforms[k]);
      const TStats stats = Optimise(params);
      // The test of Count is needed because a start without matches reports an RMS of -1, which
      // would beat every real one.
      if (stats.Count > 0 && stats.RMS < bestRms) {
        bestRms = stats.RMS;
        Matched = true;
        RMS = stats.RMS;
        Mean = stats.Mean;
        MeanAbs = stats.MeanAbs;
        best = params;
      }
      SetProgressPercent(static_cast<float>(100.0 * static_cast<double>(k + 1) / StartTransforms.size()));
    }
    ResultTransform = RigidParamsToMatrix4x4d(best.data());
    OModel->TransformBy(Matrix4x4dTo4x4f(ResultTransform), /*TransformCornerNormals=*/true);
    SearchCube_.reset();
    MessageText.clear();
    return 0;
  } catch (const std::exception& e) {
    SearchCube_.reset();
    MessageText = ExceptionMessage(e);
    return -1;
  }
}
