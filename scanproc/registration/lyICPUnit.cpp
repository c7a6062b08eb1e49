#include "scanproc/registration/lyICPUnit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niUtilUnit.h"
#include "meshops/RegistrationProgressUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puUtilUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"

namespace lyicp {
double DisplayUpdatePeriod = 0.5;
}

namespace {

using TClock = std::chrono::steady_clock;
constexpr uint32_t kBorderMark = 0x40;
// Chart colours, $BBGGRR.
constexpr uint32_t kMaxColour = 0x0000FF;
constexpr uint32_t kMeanColour = 0x008000;
constexpr uint32_t kMeanSquareColour = 0xFF0000;

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

TMatrix Translation(double x, double y, double z) {
  TMatrix t(4, 4);
  t.SetIdentity();
  t.SetValue(0, 3, x);
  t.SetValue(1, 3, y);
  t.SetValue(2, 3, z);
  return t;
}

// L := A * L.
void PreMultiply(TMatrix& L, const TMatrix& A) {
  TMatrix product;
  A.MultiplyTo(L, product);
  L.Exchange(product);
}

TMatrix4x4d ToMatrix4x4d(const TMatrix& L) {
  TMatrix4x4d m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = L.GetValue(r, c);
  return m;
}

TMatrix4x4f ToMatrix4x4f(const TMatrix& L) {
  TMatrix4x4f m;
  L.ToMatrix4x4f(m);
  return m;
}

// The rotation step: about the origin, or about the pivot -T when the pass
// has one. U moves with the rotation; L takes it on.
void RotationStep(int32_t pass, const TpuBoundBox3f& box, TMatrix& U, TMatrix& W, TMatrix& L) {
  TVector3f t{};
  const bool shifted = RotationCentre(pass, box, t);
  if (shifted) {
    const TMatrix s = Translation(t.X, t.Y, t.Z);
    ApplyTransform(U, s);
    ApplyTransform(W, s);
  }
  std::unique_ptr<TMatrix> r = ProcrustesRotation(U, W);
  ApplyTransform(U, *r);
  PreMultiply(L, Translation(t.X, t.Y, t.Z));
  PreMultiply(L, *r);
  PreMultiply(L, Translation(-t.X, -t.Y, -t.Z));
}

void TranslationStep(TMatrix& U, const TMatrix& W, TMatrix& L) {
  std::unique_ptr<TMatrix> v = MeanDifference(W, U);
  ApplyTransform(U, *v);
  PreMultiply(L, Translation(v->GetValue(0, 0), v->GetValue(0, 1), v->GetValue(0, 2)));
}

// What a registration tells the progress window and the display, pass by
// pass, with the display throttled to DisplayUpdatePeriod.
class TPassReporter {
 public:
  TPassReporter(int32_t passes, bool show, bool chart, bool stepSizeShown)
      : passes_(passes),
        window_(show ? GetRegistrationProgress() : nullptr),
        chart_(chart),
        stepShown_(stepSizeShown),
        start_(TClock::now()),
        lastUpdate_(start_) {}

  void Report(int32_t i, double total, double max, double mean, double meanSquare) {
    if (window_ == nullptr) return;
    TRegistrationProgress& w = *window_;
    w.SetGauge(static_cast<int32_t>(std::nearbyint(static_cast<double>(i) / passes_ * 102)));
    w.SetLabel(TRegistrationLabel::rlIterations, std::to_string(i));
    w.SetLabel(TRegistrationLabel::rlTotalDistance, Format("%2.3f", {total}));
    if (i == 0) {
      w.SetChartVisible(chart_);
      w.ClearChart();
      w.SetChartXRange(passes_);
      w.ShowWindow();
      w.SetGauge(0);
      w.SetLabel(TRegistrationLabel::rlIterations, "0");
      low_ = std::min(mean, max);
      high_ = std::max(mean, max);
      w.SetChartYRange(low_, high_);
    } else {
      w.AddChartSegment(i - 1, prevMax_, i, max, kMaxColour);
      w.AddChartSegment(i - 1, prevMean_, i, mean, kMeanColour);
      w.AddChartSegment(i - 1, prevMeanSquare_, i, meanSquare, kMeanSquareColour);
      const double largest = std::max({max, mean, meanSquare});
      const double smallest = std::min({max, mean, meanSquare});
      if (largest > high_) high_ = 2 * largest;
      if (smallest < low_) low_ = smallest / 2;
      w.SetChartYRange(low_, high_);
    }
    prevMax_ = max;
    prevMean_ = mean;
    prevMeanSquare_ = meanSquare;
    w.SetLabel(TRegistrationLabel::rlMaxDistance, Format("%2.3f", {max}));
    w.SetLabel(TRegistrationLabel::rlMeanDistance, Format("%2.3f", {mean}));
    w.SetLabel(TRegistrationLabel::rlMeanSquare, Format("%2.4f", {meanSquare}));
    w.SetLabel(TRegistrationLabel::rlElapsedTime, FormatElapsedTime(Seconds(TClock::now() - start_)));
    w.SetLabel(TRegistrationLabel::rlStepSize, "-");
    w.SetStepSizeVisible(stepShown_);
    if (Due()) w.Repaint();
  }

  // The final report: everything reported so far onto the screen.
  void Finish() {
    if (window_ != nullptr) window_->Repaint();
  }

  bool Due() const { return Seconds(TClock::now() - lastUpdate_) > lyicp::DisplayUpdatePeriod; }
  // Called once per pass after the display work.
  void EndPass(bool wasDue) {
    if (wasDue) lastUpdate_ = TClock::now();
  }

 private:
  int32_t passes_;
  TRegistrationProgress* window_;
  bool chart_;
  bool stepShown_;
  TClock::time_point start_, lastUpdate_;
  double low_ = 0, high_ = 0;
  double prevMax_ = 0, prevMean_ = 0, prevMeanSquare_ = 0;
};

// Flag $40 on the reference's boundary vertices and on every facet with
// such a corner.
void MarkBorderFacets(TSysModel& Reference) {
  Reference.Vertices.AndFlags(~kBorderMark);
  Reference.Facets.AndFlags(~kBorderMark);
  if (Reference.Facets.Count == 0) return;
  TBorrowedVertexFacetLinks links(Reference);
  Reference.MarkBoundaryVertices(kBorderMark);
  for (TSysFacet* f : Reference.Facets)
    for (const TSysVertex* v : f->Vertex)
      if (v->Flags & kBorderMark) {
        f->Flags |= kBorderMark;
        break;
      }
}

TMatrix PointsMatrix(const std::vector<TVector3d>& points) {
  TMatrix m(3, static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    m.SetValue(0, static_cast<int32_t>(i), points[i].X);
    m.SetValue(1, static_cast<int32_t>(i), points[i].Y);
    m.SetValue(2, static_cast<int32_t>(i), points[i].Z);
  }
  return m;
}

// The reference searches of RegisterModelICP's passes. A search keeps
// scratch and stamps of its own while it answers, so every worker thread
// queries a search of its own, all built alike over the same reference and
// so giving the same answers; each holds as much as the first (about 150 MB
// for 400 k facets), so their number stays small. The first is built on the
// spot; the others one after the other on a helper thread while the passes
// already run (built side by side they took four times as long, each
// waiting for its fresh pages), and each takes part once it is ready.
class TReferenceSearches {
 public:
  static constexpr int32_t kMostWorkers = 4;
  // A run whose passes ask fewer queries than this in all, or a pass fewer
  // than kParallelPass, goes to one thread: the other searches' builds
  // would cost more than they save.
  static constexpr int64_t kParallelFrom = 50000;
  static constexpr int32_t kParallelPass = 1024;
  // A pass's queries go to the workers in runs of this many.
  static constexpr int32_t kRun = 256;

  TReferenceSearches() = default;
  TReferenceSearches(const TReferenceSearches&) = delete;
  TReferenceSearches& operator=(const TReferenceSearches&) = delete;
  ~TReferenceSearches() { FinishBuilds(true); }

  // The vertex grid only answers a reference without facets, so it is built
  // for such a reference alone.
  TSearch3D& Build(TSysModel& reference, bool selection) {
    facets_ = reference.Facets.Count > 0;
    searches_.push_back(std::make_unique<TSearch3D>());
    if (facets_)
      searches_[0]->BuildForFacets(reference, selection, nullptr, 0, 0);
    else
      searches_[0]->BuildForVertices(reference, selection);
    return *searches_[0];
  }

  // Starts building the other searches of a faceted reference, when the
  // run is long enough and OpenMP may use more threads. FirstPass and All
  // are the query counts of the first pass (the largest step, so the
  // fewest) and of all passes. The builds only read the reference (its
  // corners and the selection bit), which the passes do not change.
  void BuildHelpers(TSysModel& reference, bool selection, int64_t firstPass, int64_t all) {
    int32_t workers = 1;
#ifdef _OPENMP
    if (facets_ && firstPass >= kParallelPass && all >= kParallelFrom)
      workers = std::clamp(omp_get_max_threads(), 1, kMostWorkers);
#else
    (void)firstPass;
    (void)all;
#endif
    if (workers < 2) return;
    // Made here, so that the list no longer changes while the helper fills it.
    for (int32_t w = 1; w < workers; ++w) searches_.push_back(std::make_unique<TSearch3D>());
    builder_ = std::thread([this, &reference, selection] {
      for (size_t w = 1; w < searches_.size() && !stop_.load(std::memory_order_relaxed); ++w) {
        try {
          searches_[w]->BuildForFacets(reference, selection, nullptr, 0, 0);
        } catch (...) {
          // The helpers only speed the passes up: without one they go on
          // with those that are ready.
          return;
        }
        ready_.store(int32_t(w) + 1, std::memory_order_release);
      }
    });
  }

  // Waits for the helper thread (telling it to stop first when Abandon).
  void FinishBuilds(bool abandon) {
    if (!builder_.joinable()) return;
    if (abandon) stop_.store(true, std::memory_order_relaxed);
    builder_.join();
  }

  // For every point of a faceted reference's pass: Found[k] whether its
  // nearest reference facet within reach exists and lies off the border,
  // Targets[k] the closest point of that facet.
  void FindTargets(const std::vector<TVector3f>& points, uint32_t borderMark, std::vector<uint8_t>& found,
                   std::vector<TVector3f>& targets) {
    const int32_t n = int32_t(points.size());
    facetsFound_.resize(points.size());
    found.resize(points.size());
    targets.resize(points.size());
    const bool parallel = n >= kParallelPass;
    const int32_t workers = parallel ? ready_.load(std::memory_order_acquire) : 1;
    Run(workers, 0, n, [&](int32_t k) {
      TSysFacet* f = nullptr;
      searches_[size_t(ThreadIndex())]->FindClosestFacet(points[size_t(k)], lyicp::kSearchLimit, f);
      facetsFound_[size_t(k)] = f;
    });
    // The facets found lie all over the reference: asking for each some
    // points ahead lets their reads overlap instead of waiting one by one.
    // A facet is asked for twice as far ahead as its corners, which its own
    // read names.
    // These reads need no search: every planned worker takes part at once.
    const int32_t runs = (n + kRun - 1) / kRun;
    Run(parallel ? int32_t(searches_.size()) : 1, 0, runs, [&](int32_t run) {
      constexpr int32_t kAhead = 8;
      const int32_t from = run * kRun, to = std::min(n, from + kRun);
      const std::vector<TSysFacet*>& f = facetsFound_;
      for (int32_t k = from; k < std::min(to, from + 2 * kAhead); ++k)
        if (f[size_t(k)]) __builtin_prefetch(f[size_t(k)]);
      for (int32_t k = from; k < to; ++k) {
        if (k + 2 * kAhead < to && f[size_t(k + 2 * kAhead)]) __builtin_prefetch(f[size_t(k + 2 * kAhead)]);
        if (k + kAhead < to && f[size_t(k + kAhead)])
          for (const TSysVertex* c : f[size_t(k + kAhead)]->Vertex) __builtin_prefetch(c);
        const TSysFacet* facet = f[size_t(k)];
        found[size_t(k)] = facet != nullptr && (facet->Flags & borderMark) == 0;
        if (found[size_t(k)])
          PointTriangleClosestPoint3f(points[size_t(k)], facet->Normal, facet->Vertex[0]->Position(), 1e20f,
                                      facet->Vertex[1]->Position(), facet->Vertex[2]->Position(), targets[size_t(k)]);
      }
    });
  }

 private:
  static int32_t ThreadIndex() {
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
  }

  // Body(k) for k in [From, To) on Workers threads; what a body computes
  // must not depend on the thread. The first exception a body raised is
  // raised again once all are done (none may leave a parallel region).
  template <class Body>
  static void Run(int32_t workers, int32_t from, int32_t to, Body&& body) {
    std::exception_ptr failure;
    [[maybe_unused]] const bool parallel = workers > 1;
#pragma omp parallel for num_threads(workers) schedule(dynamic, kRun) if (parallel)
    for (int32_t k = from; k < to; ++k) {
      try {
        body(k);
      } catch (...) {
#pragma omp critical(lyicpFailure)
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
  }

  bool facets_ = false;
  std::vector<std::unique_ptr<TSearch3D>> searches_;
  std::vector<TSysFacet*> facetsFound_;
  std::thread builder_;
  std::atomic<int32_t> ready_{1};
  std::atomic<bool> stop_{false};
};

TVector3d Column(const TMatrix& m, int32_t i) { return {m.GetValue(0, i), m.GetValue(1, i), m.GetValue(2, i)}; }

// The pairs of one pass: samples, their targets and distances.
struct TPairs {
  std::vector<TVector3d> S, Q, N;
  std::vector<double> D;
  void Clear() {
    S.clear();
    Q.clear();
    N.clear();
    D.clear();
  }
  void Add(const TVector3d& s, const TVector3d& q, const TVector3d& n) {
    S.push_back(s);
    Q.push_back(q);
    N.push_back(n);
    D.push_back(VectorLength3d(VectorSub3d(q, s)));
  }
};

// Moves samples towards or away from their targets so that the surfaces end
// Offset apart; the side comes from the sample's normal.
void OffsetSamples(TPairs& pairs, double offset) {
  for (size_t i = 0; i < pairs.S.size(); ++i) {
    const TVector3d v = VectorSub3d(pairs.Q[i], pairs.S[i]);
    const double len = VectorLength3d(v);
    if (len == 0) continue;
    const TVector3d u = VectorScale3d(v, 1 / len);
    const TVector3d shift = VectorScale3d(u, offset);
    pairs.S[i] = VectorDot3d(u, pairs.N[i]) >= 0 ? VectorSub3d(pairs.S[i], shift) : VectorAdd3d(pairs.S[i], shift);
  }
}

// One pass's steps after the pairs are known; answers E (mean distance),
// with the statistics for the report.
struct TPassResult {
  double Mean = 0, Total = 0, Max = 0, MeanSquare = 0;
};

TPassResult RunSteps(int32_t pass, const TpuBoundBox3f& box, const TPairs& pairs, double fraction, TMatrix& L) {
  TMatrix U, W;
  TrimMatchPairs(pairs.D, PointsMatrix(pairs.S), PointsMatrix(pairs.Q), U, W, fraction);
  // Where the distances are all alike, the strict threshold keeps no pair:
  // a mean over nothing would read as a perfect fit and end the run.
  if (U.Cols() == 0) throw Exception("The trimming of the pairs left none to register: their distances are all alike.");
  if (pass % 2 == 1)
    RotationStep(pass, box, U, W, L);
  else
    TranslationStep(U, W, L);
  TPassResult r;
  r.MeanSquare = MatchStatistics(U, W, r.Total, r.Max);
  r.Mean = U.Cols() > 0 ? r.Total / U.Cols() : 0;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

bool ClosestPointOnModel(const TVector3f& P, TSearch3D& Search, TVector3f& Q) {
  TSysVertex* v = nullptr;
  Search.FindClosestVertex(P, lyicp::kSearchLimit, v);
  if (v == nullptr) return false;
  Q = v->Position();
  return true;
}

std::unique_ptr<TMatrix> ProcrustesRotation(const TMatrix& U, const TMatrix& W) {
  TMatrix h;
  U.MultiplyTransposedTo(W, h);
  TMatrix a, s, bt;
  if (LapackSVD(h, a, s, bt) != 0) throw EMathError("The singular value decomposition of a rotation failed");
  // R = B A^T; with a negative determinant it would be a mirror, so the
  // singular vector of the smallest singular value changes sign.
  auto rotation = [&](double lastSign) {
    auto r = std::make_unique<TMatrix>(4, 4);
    r->SetIdentity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += bt.GetValue(k, i) * (k == 2 ? lastSign : 1.0) * a.GetValue(j, k);
        r->SetValue(i, j, sum);
      }
    return r;
  };
  std::unique_ptr<TMatrix> r = rotation(1.0);
  std::unique_ptr<TMatrix> r3 = r->SubMatrix(0, 0, 3, 3);
  if (r3->Determinant() < 0) r = rotation(-1.0);
  return r;
}

std::unique_ptr<TMatrix> MeanDifference(const TMatrix& W, const TMatrix& U) {
  auto v = std::make_unique<TMatrix>(1, 4);
  const int32_t n = U.Cols();
  for (int r = 0; r < 3; ++r) {
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += W.GetValue(r, i) - U.GetValue(r, i);
    v->SetValue(0, r, n > 0 ? sum / n : 0);
  }
  v->SetValue(0, 3, 1);
  return v;
}

void ApplyTransform(TMatrix& Points, const TMatrix& T) {
  const int32_t n = Points.Cols();
  if (T.ElementCount() == 4) {
    const std::span<const double> t = T.GetData();
    for (int32_t i = 0; i < n; ++i)
      for (int r = 0; r < 3; ++r) Points.SetValue(r, i, Points.GetValue(r, i) + t[r]);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const TVector3d p = Column(Points, i);
    for (int r = 0; r < 3; ++r)
      Points.SetValue(r, i,
                      T.GetValue(r, 0) * p.X + T.GetValue(r, 1) * p.Y + T.GetValue(r, 2) * p.Z + T.GetValue(r, 3));
  }
}

double MatchStatistics(const TMatrix& U, const TMatrix& W, double& Total, double& Max) {
  Total = 0;
  Max = 0;
  double squares = 0;
  const int32_t n = U.Cols();
  for (int32_t i = 0; i < n; ++i) {
    const double d = VectorLength3d(VectorSub3d(Column(U, i), Column(W, i)));
    Total += d;
    squares += d * d;
    Max = std::max(Max, d);
  }
  return n > 0 ? squares / n : 0;
}

void TrimMatchPairs(const std::vector<double>& D, const TMatrix& S, const TMatrix& Q, TMatrix& U, TMatrix& W,
                    double Fraction) {
  if (Fraction >= 1) {
    U.CopyFrom(S);
    W.CopyFrom(Q);
    return;
  }
  const size_t n = D.size();
  size_t k = static_cast<size_t>(std::floor(n * Fraction));
  // Only the distance at index k of the sorted copy is needed.
  std::vector<double> sorted = D;
  double threshold = std::numeric_limits<double>::infinity();
  if (k < n) {
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    threshold = sorted[k];
  }
  std::vector<int32_t> kept;
  for (size_t i = 0; i < n; ++i)
    if (D[i] < threshold) kept.push_back(static_cast<int32_t>(i));
  U.SetSizeZeroed(3, static_cast<int32_t>(kept.size()));
  W.SetSizeZeroed(3, static_cast<int32_t>(kept.size()));
  for (size_t j = 0; j < kept.size(); ++j)
    for (int r = 0; r < 3; ++r) {
      U.SetValue(r, static_cast<int32_t>(j), S.GetValue(r, kept[j]));
      W.SetValue(r, static_cast<int32_t>(j), Q.GetValue(r, kept[j]));
    }
}

bool RotationCentre(int32_t Pass, const TpuBoundBox3f& Box, TVector3f& T) {
  const int32_t b = Pass / 2;
  T = {0, 0, 0};
  switch (b % 7) {
    case 0:
      return false;
    case 1:
      T.X = -Box.MaxX - lyicp::kPivotMargin;
      break;
    case 2:
      T.Y = -Box.MaxY - lyicp::kPivotMargin;
      break;
    case 3:
      T.Z = -Box.MaxZ - lyicp::kPivotMargin;
      break;
    case 4:
      T.X = Box.MinX + lyicp::kPivotMargin;
      break;
    case 5:
      T.Y = Box.MinY + lyicp::kPivotMargin;
      break;
    default:
      T.Z = Box.MinZ + lyicp::kPivotMargin;
      break;
  }
  return true;
}

double TrimFraction(int32_t Pass, int32_t Passes, double Offset) {
  const double share = static_cast<double>(Pass) / Passes;
  return std::fabs(Offset) < 1e-6 && share > lyicp::kTrimStart ? 1 - lyicp::kTrimRate * share : 1.0;
}

int32_t SampleStep(int32_t Count, int32_t Pass, int32_t Iterations) {
  if (Count < lyicp::kMinSampleCount) return 1;
  const int32_t step =
      static_cast<int32_t>(std::floor(lyicp::kMaxSampleStep * (1 - static_cast<double>(Pass) / (3.0 * Iterations))));
  if (step <= 0 || Count / step < lyicp::kMinSampleCount) return 1;
  return step;
}

// ---------------------------------------------------------------------------
// Registrations

double RegisterModelICP(TSysModel* Reference, TSysModel* Model, int32_t Iterations, double ErrorThreshold,
                        double Offset, TMatrix4x4f& M, bool ShowProgress, bool ShowProgressChart, bool Selection,
                        const TICPUpdateEvent& OnUpdate) {
  if (Reference == nullptr || Model == nullptr) throw EInvalidArgument("RegisterModelICP needs both models");
  if (Iterations < 1 || ErrorThreshold < 0 || Reference->Vertices.Count == 0 || Model->Vertices.Count == 0) return -1;

  // Sample positions (facet centroids with normals, or vertices) as the
  // model stands now; every pass takes one in Step of them.
  std::vector<TVector3d> samples, normals;
  const bool facetSamples = Model->Facets.Count > 0;
  if (facetSamples) {
    bool anySelected = false;
    for (const TSysFacet* f : Model->Facets)
      if (f->Flags & 1) {
        anySelected = true;
        break;
      }
    for (const TSysFacet* f : Model->Facets) {
      if (anySelected && (f->Flags & 1) == 0) continue;
      TVector3d c{};
      for (const TSysVertex* v : f->Vertex) c = VectorAdd3d(c, Vector3fTo3d(v->Position()));
      samples.push_back(VectorScale3d(c, 1.0 / 3));
      normals.push_back(Vector3fTo3d(f->Normal));
    }
  } else {
    bool anySelected = false;
    for (const TSysVertex* v : Model->Vertices)
      if (v->Flags & 1) {
        anySelected = true;
        break;
      }
    for (const TSysVertex* v : Model->Vertices)
      if (!anySelected || (v->Flags & 1)) samples.push_back(Vector3fTo3d(v->Position()));
    normals.resize(samples.size());
  }
  if (samples.empty()) return -1;

  double E = std::max(2 * ErrorThreshold, 1.0);
  // The display may move the model; this copy puts it back. Without a
  // display callback the model is never moved.
  TSysModel original;
  if (OnUpdate) original.Assign(*Model);
  bool movedForDisplay = false;
  // However the run ends, also by an exception.
  struct TPutBack {
    TSysModel& Model;
    TSysModel& Original;
    bool& Moved;
    ~TPutBack() {
      if (Moved) Model.Assign(Original);
    }
  } putBack{*Model, original, movedForDisplay};

  const bool facetReference = Reference->Facets.Count > 0;
  const int32_t count = static_cast<int32_t>(samples.size());
  auto passQueries = [&](int32_t pass) {
    const int32_t step = SampleStep(count, pass, Iterations);
    return (count + step - 1) / step;
  };
  int64_t queries = 0;
  for (int32_t p = 0; p < Iterations && queries < TReferenceSearches::kParallelFrom; ++p) queries += passQueries(p);
  TReferenceSearches searches;
  TSearch3D& search = searches.Build(*Reference, Selection);
  MarkBorderFacets(*Reference);
  searches.BuildHelpers(*Reference, Selection, passQueries(0), queries);
  TpuBoundBox3f box;
  CalcModelBoundBox(Reference, box, false);

  TMatrix L(4, 4);
  L.SetIdentity();
  TMatrix4x4d previous = IdentityMatrix4x4d;
  TPassReporter reporter(Iterations, ShowProgress, ShowProgressChart, true);
  TPairs pairs;
  std::vector<TVector3d> moved;
  std::vector<TVector3f> movedf;
  std::vector<uint8_t> found;
  std::vector<TVector3f> targets;
  int32_t i = 0;
  while (E > ErrorThreshold && i < Iterations) {
    const int32_t step = SampleStep(count, i, Iterations);
    const TMatrix4x4d l = ToMatrix4x4d(L);
    pairs.Clear();
    moved.clear();
    for (int32_t j = 0; j < count; j += step) moved.push_back(PointTransform4x4d(samples[j], l));
    if (facetReference) {
      movedf.resize(moved.size());
      for (size_t k = 0; k < moved.size(); ++k) movedf[k] = Vector3dTo3f(moved[k]);
      searches.FindTargets(movedf, kBorderMark, found, targets);
      for (size_t k = 0; k < moved.size(); ++k)
        if (found[k]) pairs.Add(moved[k], Vector3fTo3d(targets[k]), VectorRotate4x4d(normals[k * size_t(step)], l));
    } else {
      for (size_t k = 0; k < moved.size(); ++k) {
        TVector3f q;
        if (!ClosestPointOnModel(Vector3dTo3f(moved[k]), search, q)) continue;
        pairs.Add(moved[k], Vector3fTo3d(q), VectorRotate4x4d(normals[k * size_t(step)], l));
      }
    }
    if (pairs.S.empty()) {
      // Nothing within reach: no step can be taken.
      if (i == 0) return -1;
      break;
    }
    if (facetSamples && Offset > 0) OffsetSamples(pairs, Offset);
    const TPassResult r = RunSteps(i, box, pairs, TrimFraction(i, Iterations, Offset), L);
    E = r.Mean;
    const bool due = reporter.Due();
    reporter.Report(i, r.Total, r.Max, r.Mean, r.MeanSquare);
    if (i > 0 && OnUpdate && due) {
      // What the display does to the reference is its own: no helper reads
      // the reference meanwhile.
      searches.FinishBuilds(false);
      const TMatrix4x4d now = ToMatrix4x4d(L);
      TMatrix4x4d undo = previous;
      MatrixInvert4x4d(undo);
      Model->TransformBy(Matrix4x4dTo4x4f(MatrixMultiply4x4d(now, undo)), false);
      movedForDisplay = true;
      OnUpdate();
      previous = now;
    }
    reporter.EndPass(due);
    ++i;
  }
  reporter.Finish();
  M = ToMatrix4x4f(L);
  return E;
}

double RegisterPointsICP(std::span<const TVector3f> Reference, std::span<const TVector3f> Moving, int32_t Iterations,
                         double ErrorThreshold, double Offset, TMatrix4x4f& M, bool ShowProgress,
                         const TICPUpdateEvent& OnUpdate) {
  if (Reference.empty() || Moving.empty() || Iterations <= 0 || ErrorThreshold < 0) return -1;
  double E = std::max(2 * ErrorThreshold, 1.0);
  TpuBoundBox3f box;
  CalcPointArrayBoundBox(Reference, box, false);
  TMatrix L(4, 4);
  L.SetIdentity();
  TPassReporter reporter(Iterations, ShowProgress, true, false);
  TPairs pairs;
  int32_t i = 0;
  while (E > ErrorThreshold && i < Iterations) {
    const TMatrix4x4d l = ToMatrix4x4d(L);
    pairs.Clear();
    // ClosestPointsBrute: every reference point for every moving point.
    for (const TVector3f& p : Moving) {
      const TVector3d s = PointTransform3f4x4d(p, l);
      double best = std::numeric_limits<double>::infinity();
      TVector3d q{};
      for (const TVector3f& r : Reference) {
        const TVector3d d = VectorSub3d(Vector3fTo3d(r), s);
        const double d2 = VectorDot3d(d, d);
        if (d2 < best) {
          best = d2;
          q = Vector3fTo3d(r);
        }
      }
      pairs.Add(s, q, {});
    }
    const TPassResult r = RunSteps(i, box, pairs, TrimFraction(i, Iterations, Offset), L);
    E = r.Mean;
    const bool due = reporter.Due();
    reporter.Report(i, r.Total, r.Max, r.Mean, r.MeanSquare);
    if (i > 0 && OnUpdate && due) OnUpdate();
    reporter.EndPass(due);
    ++i;
  }
  reporter.Finish();
  M = ToMatrix4x4f(L);
  return E;
}

double RegisterSplinesICP(TSysSplineList& Moving, TSysSplineList& Reference, int32_t Iterations, double ErrorThreshold,
                          TMatrix4x4f& M, const TICPIterationEvent& OnIteration) {
  std::vector<TVector3d> points;
  for (TSysSpline* s : Moving)
    for (TSysVertex* v : s->Points())
      if (v->Flags & 1) points.push_back(Vector3fTo3d(v->Position()));
  double E = std::max(2 * ErrorThreshold, 1.0);
  TMatrix L(4, 4);
  L.SetIdentity();
  auto handOut = [&] {
    M = ToMatrix4x4f(L);
    M[2].Z = 1;
  };
  if (points.empty()) {
    M = IdentityMatrix4x4f;
    return E;
  }
  int32_t pass = 0;
  while (E > ErrorThreshold && pass < Iterations) {
    const TMatrix4x4d l = ToMatrix4x4d(L);
    std::vector<TVector3d> moved, targets;
    for (const TVector3d& p : points) {
      const TVector3d s = PointTransform4x4d(p, l);
      TSysSpline* spline = nullptr;
      TSysVertex* v = nullptr;
      float dist = 0;
      TVector3f q{};
      ClosestPointOnSplineList(Reference, Vector3dTo3f(s), spline, v, dist, q);
      // Without a reference point the target would be the origin, and the
      // points would be pulled there.
      if (spline == nullptr) throw Exception("The reference splines hold no point to register onto.");
      moved.push_back(s);
      targets.push_back(Vector3fTo3d(q));
    }
    TMatrix U = PointsMatrix(moved), W = PointsMatrix(targets);
    if (pass % 2 == 1) {
      TVector3d m{};
      for (const TVector3d& s : moved) m = VectorAdd3d(m, s);
      m = VectorScale3d(m, 1.0 / moved.size());
      const TMatrix toCentre = Translation(-m.X, -m.Y, -m.Z);
      ApplyTransform(U, toCentre);
      ApplyTransform(W, toCentre);
      std::unique_ptr<TMatrix> r = ProcrustesRotation(U, W);
      ApplyTransform(U, *r);
      PreMultiply(L, toCentre);
      PreMultiply(L, *r);
      PreMultiply(L, Translation(m.X, m.Y, m.Z));
      const TMatrix back = Translation(m.X, m.Y, m.Z);
      ApplyTransform(U, back);
      ApplyTransform(W, back);
    } else {
      TranslationStep(U, W, L);
    }
    if (OnIteration) {
      handOut();
      OnIteration(pass);
    }
    double total = 0, max = 0;
    MatchStatistics(U, W, total, max);
    E = total / U.Cols();
    ++pass;
  }
  handOut();
  return E;
}
