/*
 * Measures how far each vertex of a model lies from a stored reference and condenses the distances
 * into two sets of statistics. SetReferenceModel has to succeed first: it fills the copy, its
 * search index and its bounding box, from which ReachFor bounds the queries. Execute then writes
 * each distance into the vertex's Value and sums it in the same walk. The deviation takes a second
 * walk over those Values, because the mean is known only after the first.
 */
#include "meshops/wyDifferenceMapComponentA.h"

#include <algorithm>
#include <cmath>

#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TwyDifferenceMapComponentA);

namespace {

// Walks the vertex's ring, so the model's vertex-facet links must have been built and still be
// current.
bool IsSelected(const TSysVertex* v) {
  if (v->Flags & vfSelected) return true;
  for (const TSysFacet* f : FacetsOf(v))
    if (f->Flags & vfSelected) return true;
  return false;
}

// The sums of one group of vertices.
struct TSums {
  // Largest is taken over all vertices given to Add, so it can exceed MaxDistance; the other three
  // sums cover only those inside it.
  float Largest = 0;
  int64_t Inside = 0;
  double SumAbs = 0;
  double Sum = 0;
  void Add(float d, float maxDistance) {
    const float a = std::fabs(d);
    Largest = std::max(Largest, a);
    // Written as a negation so that a NaN distance is left out too. With a limit of 1, d = -0.4
    // adds 0.4 to SumAbs and -0.4 to Sum, while d = 1 reaches only Largest.
    if (!(a < maxDistance)) return;
    ++Inside;
    SumAbs += a;
    Sum += d;
  }
};

void Extend(TVector3f& lo, TVector3f& hi, const TVector3f& p) {
  lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
  hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
}

}  // namespace

TwyDifferenceMapComponentA::TwyDifferenceMapComponentA() = default;
TwyDifferenceMapComponentA::~TwyDifferenceMapComponentA() = default;

void TwyDifferenceMapComponentA::SetLimitDistance(float Value) {
  if (!std::isfinite(Value)) throw Exception("LimitDistance must be a finite number");
  LimitDistance = Value;
}

// With LimitDistance 2.3 and a diagonal of 50 the cap is 51 and the reach 3; with LimitDistance
// 1000 the reach is 51.
int32_t TwyDifferenceMapComponentA::ReachFor(const TVector3f& Lo, const TVector3f& Hi) const {
  TVector3f lo = Lo, hi = Hi;
  if (ReferenceModel && ReferenceModel->Facets.Count > 0) {
    Extend(lo, hi, ReferenceLo);
    Extend(lo, hi, ReferenceHi);
  }
  const double dx = double(hi.X) - lo.X, dy = double(hi.Y) - lo.Y, dz = double(hi.Z) - lo.Z;
  // A limit far beyond the models would overflow the whole number the search
  // takes; no facet lies farther than the diagonal anyway.
  const double cap = std::min(std::ceil(std::sqrt(dx * dx + dy * dy + dz * dz)) + 1, double(1 << 30));
  // Infinite or NaN coordinates can make the diagonal NaN, which std::min passes on from its first
  // argument; 2^30 then stands in, so that the conversion to int32_t stays defined.
  const double reach = std::min(std::ceil(double(LimitDistance)), std::isfinite(cap) ? cap : double(1 << 30));
  return static_cast<int32_t>(std::max(reach, -double(1 << 30)));
}

int32_t TwyDifferenceMapComponentA::SetReferenceModel(TSysModel* Model, TGauge* Gauge, int32_t ProgressFrom,
                                                      int32_t ProgressTo) {
  return RunGuarded([&] {
    if (Model == nullptr) throw Exception("DModel = nil");
    if (!ReferenceModel) ReferenceModel = std::make_unique<TSysModel>();
    ReferenceModel->Assign(*Model);
    ReferenceModel->BuildVertexFacetLinks(/*UsePool=*/true);
    // A fresh search: nothing of the old reference's grid may stay.
    ReferenceSearch = std::make_unique<TSearch3D>();
    ReferenceSearch->BuildForFacets(*ReferenceModel, /*SelectedOnly=*/false, Gauge, ProgressFrom, ProgressTo);
    // Seeded from a vertex rather than from zero, so that a model far from the origin does not get
    // a box stretched to it. A seed that belongs to no facet only enlarges the box, and the cap in
    // ReachFor still holds.
    ReferenceLo = ReferenceHi =
        ReferenceModel->Vertices.Count > 0 ? ReferenceModel->Vertices.First->Position() : TVector3f{0, 0, 0};
    for (const TSysFacet* f : ReferenceModel->Facets)
      for (const TSysVertex* c : f->Vertex) Extend(ReferenceLo, ReferenceHi, c->Position());
  });
}

float TwyDifferenceMapComponentA::DistanceToReference(const TVector3f& P) {
  if (!ReferenceModel || !ReferenceSearch || ReferenceModel->Facets.Count == 0) return 0;
  const int32_t reach = ReachFor(P, P);
  // The pointer, not the distance, tells whether the query found anything, so it must be nil
  // beforehand.
  TSysFacet* facet = nullptr;
  const float d = ReferenceSearch->FindClosestFacet(P, reach, facet);
  return facet ? d : float(reach) + 1;
}

void TwyDifferenceMapComponentA::UpdateVertexDistance(TSysVertex* Vertex) {
  Vertex->Value = DistanceToReference(Vertex->Position());
}

void TwyDifferenceMapComponentA::ComputeDeviation(float& ADeviation, float& ARMS, float Mean, bool SelectedOnly) const {
  ADeviation = 0;
  ARMS = 0;
  if (OModel == nullptr) return;
  int64_t n = 0;
  double sum = 0;
  for (const TSysVertex* v : OModel->Vertices) {
    const float d = v->Value;
    // The same test as in TSums::Add, so that the spread is taken over the vertices that made up
    // the mean.
    if (!(std::fabs(d) < MaxDistance)) continue;
    if (SelectedOnly && !IsSelected(v)) continue;
    ++n;
    sum += (double(d) - Mean) * (double(d) - Mean);
  }
  if (n < 1) return;
  ADeviation = static_cast<float>(std::sqrt(sum / double(n)));
  // Equals the root of the mean square only when Mean is the mean of these same values: 0.1 and
  // 0.3 give mean 0.2, deviation 0.1 and RMS 0.224.
  ARMS = static_cast<float>(std::sqrt(double(Mean) * Mean + double(ADeviation) * ADeviation));
}

int32_t TwyDifferenceMapComponentA::Execute() {
  if (ProgressGauge) ProgressGauge->SetProgress(ProgressStart);
  // Leaves before anything is written: Values and statistics keep what the last run stored.
  if (!ReferenceModel || !ReferenceSearch || ReferenceModel->Facets.Count == 0 || OModel == nullptr) return 0;
  TSysModel& m = *OModel;
  if (IModel) m.Assign(*IModel);
  m.BuildVertexFacetLinks(/*UsePool=*/true);

  TVector3f lo{0, 0, 0}, hi{0, 0, 0};
  if (m.Vertices.Count > 0) lo = hi = m.Vertices.First->Position();
  for (const TSysVertex* v : m.Vertices) Extend(lo, hi, v->Position());
  const int32_t reach = ReachFor(lo, hi);
  // The Value of a vertex without a facet in reach. At LimitDistance 2 it is 3, which raises the
  // largest distance but stays out of the means as long as MaxDistance is 3 or less.
  const float far = float(reach) + 1;

  // The facets' marks are read around every vertex only when some facet
  // carries one: a walk over a million vertices' rings costs about as much
  // as their queries' misses.
  bool facetsSelected = false;
  for (const TSysFacet* f : m.Facets)
    if (f->Flags & vfSelected) {
      facetsSelected = true;
      break;
    }

  TSums all, selected;
  const int64_t count = m.Vertices.Count;
  const double span = double(ProgressEnd) - ProgressStart;
  int64_t done = 0;
  int32_t shown = ProgressStart;
  for (TSysVertex* v : m.Vertices) {
    TSysFacet* facet = nullptr;
    const float found = ReferenceSearch->FindClosestFacet(v->Position(), reach, facet);
    const float d = facet ? found : far;
    v->Value = d;
    all.Add(d, MaxDistance);
    if (facetsSelected ? IsSelected(v) : (v->Flags & vfSelected) != 0) selected.Add(d, MaxDistance);
    ++done;
    if (ProgressGauge) {
      // The gauge is called only when the rounded position changes: from 10 to 60 over 1000
      // vertices, vertex 500 shows 35 and there are at most 50 calls.
      const int32_t at = static_cast<int32_t>(std::nearbyint(ProgressStart + span * double(done) / double(count)));
      if (at != shown) ProgressGauge->SetProgress(shown = at);
    }
  }

  // A run with nothing to average shows zeros rather than the statistics of
  // the model measured before.
  auto store = [this](const TSums& s, bool selectedOnly, float& largest, float& mean, float& meanAbs, float& deviation,
                      float& rms) {
    largest = s.Largest;
    mean = meanAbs = deviation = rms = 0;
    // The largest distance is already stored, so it survives when all vertices lie beyond
    // MaxDistance; the return avoids dividing by zero.
    if (s.Inside == 0) return;
    mean = static_cast<float>(s.Sum / double(s.Inside));
    meanAbs = static_cast<float>(s.SumAbs / double(s.Inside));
    ComputeDeviation(deviation, rms, mean, selectedOnly);
  };
  store(all, false, MaxAbsDistance, MeanDistance, MeanAbsDistance, Deviation, RMS);
  store(selected, true, SelectedMaxAbsDistance, SelectedMeanDistance, SelectedMeanAbsDistance, SelectedDeviation,
        SelectedRMS);
  if (ProgressGauge) ProgressGauge->SetProgress(ProgressEnd);
  return 0;
}
