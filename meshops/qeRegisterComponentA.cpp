#include "meshops/qeRegisterComponentA.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/RegistrationProgressUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TqeRegisterComponentA);

namespace {

constexpr double kRegisterComponentAPi = 3.14159265358979323846;
constexpr int32_t kFacetReach = 10000;
constexpr int32_t kRegisterComponentANoLimit = 10000000;
// A point behind the reference in point mode counts this far off.
constexpr float kBehindValue = -10.0f;
constexpr double kImprovement = 0.99999;
constexpr double kShrink = 0.6;
constexpr double kStartStep = 5.0;
constexpr double kRedrawPeriod = 0.005;
constexpr uint32_t kChartColour = 0x0000FF;
constexpr uint32_t kBehindColour = 255;
// The points of a measure go to the worker threads in blocks of this many;
// between blocks the measure looks whether it can stop.
constexpr size_t kRegisterComponentABlock = 8192;
// Fewer points than this are measured on one thread.
constexpr size_t kParallelFrom = 4096;
// Each worker holds its own search over the reference (about 75 MB for
// 200 k facets), so their number stays small.
constexpr int32_t kMostWorkers = 4;
// The margin by which the spread seen so far must pass the bound before a
// measure stops early: far above the rounding of the sums, so that a stop
// never drops a move the full measure would have kept.
constexpr double kBoundMargin = 1e-6;

int32_t ThreadIndex() {
#ifdef _OPENMP
  return omp_get_thread_num();
#else
  return 0;
#endif
}

int32_t AvailableWorkers() {
#ifdef _OPENMP
  return std::clamp(omp_get_max_threads(), 1, kMostWorkers);
#else
  return 1;
#endif
}

// Runs Body(k) for k in [From, To) on Workers threads, in runs of 256 k
// handed to whichever thread is free (a loaded machine stalls some); what a
// body computes must not depend on the thread. The first exception a body
// raised is raised again here once all are done (none may leave a parallel
// region).
template <class Body>
void ParallelFor(int32_t workers, size_t from, size_t to, Body&& body) {
  std::exception_ptr failure;
  [[maybe_unused]] const bool parallel = workers > 1;
#pragma omp parallel for num_threads(workers) schedule(dynamic, 256) if (parallel)
  for (int64_t k = int64_t(from); k < int64_t(to); ++k) {
    try {
      body(size_t(k));
    } catch (...) {
#pragma omp critical(qeRegisterFailure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from) { return std::chrono::duration<double>(TClock::now() - from).count(); }

TMatrix4x4f Turn(int32_t axis, double degrees) {
  const double r = degrees * kRegisterComponentAPi / 180;
  const float s = static_cast<float>(std::sin(r)), c = static_cast<float>(std::cos(r));
  return axis == 0 ? RotationMatrixX4x4f(s, c) : axis == 1 ? RotationMatrixY4x4f(s, c) : RotationMatrixZ4x4f(s, c);
}

// Move K (1..12) of size S on T: translations add to T's column, rotations
// turn about the model's own origin before T.
TMatrix4x4f Move(const TMatrix4x4f& t, int32_t k, double s) {
  const double sign = k % 2 == 1 ? 1 : -1;
  TMatrix4x4f m = t;
  if (k <= 6) {
    m[(k - 1) / 2][3] += static_cast<float>(sign * s);
    return m;
  }
  return MatrixMultiply4x4f(m, Turn((k - 7) / 2, sign * s));
}

template <class List>
bool AnySelected(const List& list) {
  for (const auto* e : list)
    if (e->Flags & 1) return true;
  return false;
}

TVector3f Centroid(const TSysFacet& f) {
  const TVector3f sum =
      VectorAdd3f(VectorAdd3f(f.Vertex[0]->Position(), f.Vertex[1]->Position()), f.Vertex[2]->Position());
  return VectorScale3f(sum, 1.0f / 3.0f);
}

}  // namespace

void TqeRegisterComponentA::DeclareProperties(TPropertyTable<TqeRegisterComponentA>& p) {
  WB_FIELD(ReferenceModel);
  WB_FIELD(MaxIterations);
  WB_FIELD(ErrorThreshold);
  WB_PROPERTY_RO(FinalError);
  WB_FIELD(Offset);
  WB_FIELD(StopStepDist);
  WB_FIELD(ReductionStart);
  WB_FIELD(ReductionEnd);
}

TqeRegisterComponentA::TqeRegisterComponentA() = default;
TqeRegisterComponentA::~TqeRegisterComponentA() = default;

int32_t TqeRegisterComponentA::Execute() {
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  return RunGuarded([&] {
    if (!IModel) return;
    OModel->Assign(*IModel);
    Transform = IdentityMatrix4x4f;
    FinalError = -1.0;
    Search(*OModel);
  });
}

int32_t TqeRegisterComponentA::ReductionFactor(int32_t i, int32_t n) const {
  if (n < 100) return ReductionEnd > 0 ? ReductionEnd : 1;
  const double share = MaxIterations > 0 ? double(i) / MaxIterations : 0.0;
  int64_t f = static_cast<int64_t>(std::floor(share * (ReductionEnd - ReductionStart) + ReductionStart));
  if (f <= 0 || n / f < 100) f = n / 100;
  return f < 1 ? 1 : static_cast<int32_t>(f);
}

void TqeRegisterComponentA::Thin(int32_t i, std::vector<TVector3f>& points, std::vector<int32_t>& chosen) const {
  const int32_t n = static_cast<int32_t>(elements_.size());
  const int32_t f = FacetMode_ && i > 0 ? 1 : ReductionFactor(i, n);
  points.clear();
  chosen.clear();
  for (int32_t k = 0; k < n; k += f) {
    points.push_back(elements_[static_cast<size_t>(k)]);
    chosen.push_back(k);
  }
}

bool TqeRegisterComponentA::Distance(TSearch3D& search, const TVector3f& p, float& d) const {
  if (ToFacets_) {
    TSysFacet* f = nullptr;
    d = search.FindClosestFacet(p, kFacetReach, f);
    return f != nullptr;
  }
  TSysVertex* v = nullptr;
  d = search.FindClosestVertex(p, kRegisterComponentANoLimit, v);
  return v != nullptr;
}

void TqeRegisterComponentA::BuildSearches(TSysModel& reference, bool selectedOnly, int32_t workers) {
  Searches_.assign(1, ToFacets_ ? FacetSearch_.get() : VertexSearch_.get());
  extraSearches_.clear();
  extraSearches_.resize(size_t(std::max(0, workers - 1)));
  // Each build only reads the reference, so they run side by side.
  ParallelFor(workers - 1, 0, extraSearches_.size(), [&](size_t w) {
    auto search = std::make_unique<TSearch3D>();
    if (ToFacets_)
      search->BuildForFacets(reference, selectedOnly, nullptr, 0, 100);
    else
      search->BuildForVertices(reference, selectedOnly);
    extraSearches_[w] = std::move(search);
  });
  for (const auto& search : extraSearches_) Searches_.push_back(search.get());
}

TqeRegisterComponentA::TMeasure TqeRegisterComponentA::Measure(const TMatrix4x4f& t,
                                                               const std::vector<TVector3f>& points,
                                                               double spreadBound) {
  TMeasure r;
  const size_t n = points.size();
  if (n == 0) return r;
  // Elements that find nothing count as 0: the list keeps its length.
  values_.assign(n, 0.0);
  distances_.resize(n);
  found_.resize(n);
  size_t found = 0;
  const int32_t workers = n >= kParallelFrom ? int32_t(Searches_.size()) : 1;
  // The values so far cannot have a larger sum of squared deviations about
  // their own mean than all values have about theirs: once it passes what S
  // at the bound allows, S cannot come below the bound.
  const double limit = spreadBound > 0 && n > 1 ? spreadBound * spreadBound * double(n - 1) * (1 + kBoundMargin)
                                                : std::numeric_limits<double>::infinity();
  double seenMean = 0, seenSquares = 0;
  size_t seen = 0;
  for (size_t from = 0; from < n; from += kRegisterComponentABlock) {
    const size_t to = std::min(n, from + kRegisterComponentABlock);
    ParallelFor(workers, from, to, [&](size_t k) {
      float d = 0;
      found_[k] = Distance(*Searches_[size_t(ThreadIndex())], PointTransform4x4f(points[k], t), d);
      distances_[k] = d;
    });
    // The values in the order of the points, as one thread would have
    // taken them, so the sums below do not depend on the thread count.
    const size_t blockStart = found;
    for (size_t k = from; k < to; ++k) {
      if (!found_[k]) continue;
      double d = distances_[k];
      if (!FacetMode_ && d < 0) d = kBehindValue;
      values_[found++] = d;
    }
    const size_t m = found - blockStart;
    if (std::isinf(limit) || to == n || m == 0) continue;
    // The block's mean and squared deviations, merged into those so far.
    double blockMean = 0, blockSquares = 0;
    for (size_t k = blockStart; k < found; ++k) blockMean += values_[k];
    blockMean /= double(m);
    for (size_t k = blockStart; k < found; ++k) blockSquares += (values_[k] - blockMean) * (values_[k] - blockMean);
    const double delta = blockMean - seenMean, total = double(seen + m);
    seenSquares += blockSquares + delta * delta * double(seen) * double(m) / total;
    seenMean += delta * double(m) / total;
    seen += m;
    if (seenSquares > limit) {
      r.Exceeded = true;
      return r;
    }
  }
  double sum = 0;
  for (double v : values_) sum += v;
  r.Mean = sum / static_cast<double>(n);
  double square = 0;
  for (double v : values_) square += (v - r.Mean) * (v - r.Mean);
  r.S = n > 1 ? std::sqrt(square / static_cast<double>(n - 1)) : 0.0;
  // A model that crossed the reference has a negative mean; its size still
  // says how far off the search is, so the root is taken of the magnitude.
  r.M = std::sqrt(std::fabs(r.Mean));
  return r;
}

void TqeRegisterComponentA::Search(TSysModel& output) {
  const auto start = TClock::now();
  TSysModel* reference = ReferenceModel;
  if (MaxIterations < 1 || ErrorThreshold < 0 || !reference || reference->Vertices.Count == 0 ||
      output.Vertices.Count == 0)
    return;

  FacetMode_ = output.Facets.Count > 0;
  elements_.clear();
  if (FacetMode_) {
    const bool selected = AnySelected(output.Facets);
    for (const TSysFacet* f : output.Facets)
      if (!selected || (f->Flags & 1)) elements_.push_back(Centroid(*f));
  } else {
    const bool selected = AnySelected(output.Vertices);
    for (const TSysVertex* v : output.Vertices)
      if (!selected || (v->Flags & 1)) elements_.push_back(v->Position());
  }
  if (elements_.empty()) return;

  const bool referenceSelection = AnySelected(reference->Facets) || AnySelected(reference->Vertices);
  VertexSearch_ = std::make_unique<TSearch3D>();
  VertexSearch_->BuildForVertices(*reference, referenceSelection);
  ToFacets_ = reference->Facets.Count > 0;
  FacetSearch_.reset();
  if (ToFacets_) {
    FacetSearch_ = std::make_unique<TSearch3D>();
    ToFacets_ = FacetSearch_->BuildForFacets(*reference, referenceSelection, nullptr, 0, 100) == 0;
  }
  BuildSearches(*reference, referenceSelection, elements_.size() >= kParallelFrom ? AvailableWorkers() : 1);

  // K: the model as it came, for the display and the end.
  TSysModel k;
  k.Assign(output);
  std::vector<TVector3f> r;
  std::vector<int32_t> chosen;
  Thin(0, r, chosen);

  double step = kStartStep;
  TMatrix4x4f t = IdentityMatrix4x4f;
  TMeasure last = Measure(t, r);
  if (last.Mean < 0)
    throw Exception(
        Format("Registration failed: the model lies behind the reference (mean distance %2.4f).", {last.Mean}));
  double bestM = last.M, bestS = last.S, largestM = bestM, previousM = bestM;
  TRegistrationProgress* window = GetRegistrationProgress();
  auto lastRepaint = TClock::now(), lastRedraw = TClock::now();
  bool improvedBefore = true;

  for (int32_t i = 0; last.M > ErrorThreshold && i < MaxIterations; ++i) {
    Thin(i, r, chosen);
    if (!improvedBefore) step *= kShrink;
    bool improved = false;
    for (int32_t move = 1; move <= 12; ++move) {
      const TMatrix4x4f trial = Move(t, move, step);
      // The last move's mean decides whether the search goes on, so it is
      // always measured in full; the others only as far as needed to show
      // that they cannot be kept.
      const TMeasure m = Measure(trial, r, move < 12 ? kImprovement * bestS : 0.0);
      if (m.Exceeded) continue;
      last = m;
      if (last.S < kImprovement * bestS) {
        bestM = last.M;
        bestS = last.S;
        t = trial;
        Transform = t;
        improved = true;
      }
    }
    improvedBefore = improved;
    largestM = std::max(largestM, bestM);
    if (step < StopStepDist) break;

    if (window) {
      window->SetLabelCaption(TRegistrationLabel::rlMeanDistance, "Mean cost");
      window->SetGauge(static_cast<int32_t>(std::nearbyint(102.0 * i / MaxIterations)));
      window->SetLabel(TRegistrationLabel::rlIterations, std::to_string(i));
      window->SetLabel(TRegistrationLabel::rlMeanDistance, Format("%2.3f", {bestM}));
      window->SetLabel(TRegistrationLabel::rlTotalDistance, Format("%2.3f", {bestM}));
      window->SetLabel(TRegistrationLabel::rlElapsedTime, FormatElapsedTime(Seconds(start)));
      window->SetLabel(TRegistrationLabel::rlStepSize, Format("%2.5f", {step}));
      if (i == 0) {
        window->ClearChart();
        window->SetChartXRange(MaxIterations);
        window->ShowWindow();
        window->SetGauge(0);
        window->SetLabel(TRegistrationLabel::rlIterations, "0");
        window->SetChartYRange(0.99 * bestM, 1.01 * largestM);
        window->SetChartVisible(true);
      } else {
        window->AddChartSegment(i - 1, previousM, i, bestM, kChartColour);
      }
      if (Seconds(lastRepaint) > kRedrawPeriod) {
        window->Repaint();
        lastRepaint = TClock::now();
      }
    }
    previousM = bestM;
    if (improved && CallBackUpdateGraphics && Seconds(lastRedraw) > kRedrawPeriod && i > 0) {
      // The display shows the working set where the search stands.
      if (FacetMode_) {
        output.Assign(k);
      } else {
        output.Clear();
        for (const TVector3f& p : r) output.AddVertex(p);
      }
      output.TransformBy(t, /*TransformCornerNormals=*/true);
      CallBackUpdateGraphics();
      lastRedraw = TClock::now();
    }
  }

  Transform = t;
  FinalError = bestM;
  output.Assign(k);
  output.TransformBy(Transform, /*TransformCornerNormals=*/true);
  if (ToFacets_) MarkPointsBehind(output);
  // The workers' copies and the measure's scratch are large; the run's own
  // two searches stay, as before.
  Searches_.resize(1);
  extraSearches_.clear();
  std::vector<float>().swap(distances_);
  std::vector<uint8_t>().swap(found_);
  std::vector<double>().swap(values_);
}

void TqeRegisterComponentA::MarkPointsBehind(TSysModel& output) {
  std::vector<TSysVertex*> vertices;
  vertices.reserve(size_t(output.Vertices.Count));
  for (TSysVertex* v : output.Vertices) vertices.push_back(v);
  const size_t n = vertices.size();
  distances_.resize(n);
  found_.resize(n);
  ParallelFor(n >= kParallelFrom ? int32_t(Searches_.size()) : 1, 0, n, [&](size_t k) {
    TSysFacet* f = nullptr;
    distances_[k] = Searches_[size_t(ThreadIndex())]->FindClosestFacet(vertices[k]->Position(), kFacetReach, f);
    found_[k] = f != nullptr;
  });
  int32_t count = 0;
  double sum = 0;
  for (size_t k = 0; k < n; ++k) {
    const float d = distances_[k];
    if (!found_[k] || d >= 0) continue;
    TSysVertex* v = vertices[k];
    v->VertexColor = kBehindColour;
    v->Flags |= 1;
    ++count;
    sum += d;
  }
  // With no point behind there is no average to give.
  std::string text = "Points behind surface: " + std::to_string(count);
  if (count > 0) text += ", avg. distance = " + Format("%2.4f", {sum / count});
  ShowMessageWide(text);
}
