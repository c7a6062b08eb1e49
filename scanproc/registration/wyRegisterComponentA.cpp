#include "scanproc/registration/wyRegisterComponentA.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/RegistrationProgressUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"

WB_REGISTER_CLASS(TwyRegisterComponentA);

namespace {

constexpr double kWyRegisterPi = 3.14159265358979323846;
// The facet mode looks for the reference this far; a centroid with nothing
// in reach counts as one farther.
constexpr int32_t kFacetReach = 10;
constexpr float kOutOfReach = 11;
// The point mode has no distance limit.
constexpr int32_t kNoLimit = 10000000;
// A point behind the reference counts as at a tenth of the typical distance.
constexpr double kBehindShare = 0.1;
// A move must beat the best cost by more than one part in 100000.
constexpr double kImprovement = 0.99999;
constexpr double kShrink = 0.6;
constexpr float kThird = 0.33333333333333333f;
// The ratio terms divide by distances: a point exactly at the typical gap
// (or a typical gap of 0) would make a term infinite and stall the search,
// so the distances in the ratios are taken as at least this.
constexpr double kRatioFloor = 1e-6;
constexpr uint32_t kRegisterComponentAMaxColour = 0x0000FF;
constexpr uint32_t kRegisterComponentAMeanColour = 0x008000;

double Ratio(double a, double b) {
  a = std::max(a, kRatioFloor);
  b = std::max(b, kRatioFloor);
  return std::max(a / b, b / a);
}

TVector3f Centroid(const TSysFacet& f) {
  return VectorScale3f(
      VectorAdd3f(VectorAdd3f(f.Vertex[0]->Position(), f.Vertex[1]->Position()), f.Vertex[2]->Position()), kThird);
}

TMatrix4x4f Turn(int32_t axis, double degrees) {
  const double r = degrees * kWyRegisterPi / 180;
  const float s = static_cast<float>(std::sin(r)), c = static_cast<float>(std::cos(r));
  return axis == 0 ? RotationMatrixX4x4f(s, c) : axis == 1 ? RotationMatrixY4x4f(s, c) : RotationMatrixZ4x4f(s, c);
}

// The move that takes a model standing at From (moved by it from where it
// started) to To; To itself from the start.
TMatrix4x4f MoveFromTo(const TMatrix4x4f& From, const TMatrix4x4f& To) {
  TMatrix4x4d back = Matrix4x4fTo4x4d(From);
  if (!MatrixInvert4x4d(back)) throw Exception("The registration's transform cannot be inverted.");
  return Matrix4x4dTo4x4f(MatrixMultiply4x4d(Matrix4x4fTo4x4d(To), back));
}

// The elements that count are those with flag bit 0; with none marked, all.
template <class List>
void MarkAllWhenNoneMarked(List& list) {
  for (auto* e : list)
    if (e->Flags & 1) return;
  for (auto* e : list) e->Flags |= 1;
}

}  // namespace

void TwyRegisterComponentA::DeclareProperties(TPropertyTable<TwyRegisterComponentA>& p) {
  WB_FIELD(GridSize);
  WB_FIELD(Offset);
}

TwyRegisterComponentA::TwyRegisterComponentA() = default;
TwyRegisterComponentA::~TwyRegisterComponentA() = default;

bool TwyRegisterComponentA::AddObservation(TRegistrationHistogram& Histogram, int32_t List, float Weight, float Value) {
  return Histogram.AddObservation(List, Weight, Value);
}

int32_t TwyRegisterComponentA::BuildReferenceSearch(TSysModel& Reference) {
  return RunGuarded([&] {
    if (!ReferenceSearch_) ReferenceSearch_ = std::make_unique<TSearch3D>();
    if (ReferenceSearch_->BuildForFacets(Reference, /*SelectedOnly=*/false, nullptr, 0, 100) != 0) {
      // No grid was built: the search must not answer from an older one.
      ReferenceSearch_.reset();
      throw Exception("The reference model has no facets.");
    }
  });
}

float TwyRegisterComponentA::ReferenceDistance(const TVector3f& P, int32_t MaxDist, TSysFacet*& Facet) const {
  return ReferenceSearch_->FindClosestFacet(P, MaxDist, Facet);
}

bool TwyRegisterComponentA::Behind(const TVector3f& P, const TSysFacet& Facet) {
  TVector3f closest{};
  PointTriangleClosestPoint3f(P, Facet.Normal, Facet.Vertex[0]->Position(), std::numeric_limits<float>::max(),
                              Facet.Vertex[1]->Position(), Facet.Vertex[2]->Position(), closest);
  return VectorDot3f(VectorSub3f(closest, P), Facet.Normal) > 0;
}

TwyRegisterComponentA::TCost TwyRegisterComponentA::Cost(const TMatrix4x4f& T, double Normaliser) const {
  TCost c;
  double sum = 0, sumSquare = 0;
  auto add = [&](double g, double w) {
    sum += g * w;
    sumSquare += g * g * w * w;
    c.Weight += w;
    c.Max = c.Count == 0 ? g : std::max(c.Max, g);
    ++c.Count;
  };
  if (FacetMode) {
    for (size_t k = 0; k < facets_.size(); ++k) {
      if ((facets_[k]->Flags & 1) == 0) continue;
      TSysFacet* f = nullptr;
      float d = ReferenceDistance(PointTransform4x4f(data_[k].Start, T), kFacetReach, f);
      if (f == nullptr) d = kOutOfReach;
      add(std::fabs(double(d) - Offset), data_[k].Weight);
    }
  } else {
    for (size_t k = 0; k < vertices_.size(); ++k) {
      if ((vertices_[k]->Flags & 1) == 0) continue;
      const TVector3f p = PointTransform4x4f(data_[k].Start, T);
      TSysFacet* f = nullptr;
      const float d = ReferenceDistance(p, kNoLimit, f);
      if (f == nullptr) continue;
      const double g = Behind(p, *f) ? kBehindShare * Normaliser : std::fabs(double(d) - Offset);
      add(Ratio(Normaliser, g), 1.0);
    }
  }
  if (c.Weight > 0) {
    c.Mean = sum / c.Weight;
    c.MeanSquare = sumSquare / (c.Weight * c.Weight);
  } else {
    // Nothing counted (or weighs nothing): no trial can improve on that.
    c.Mean = c.MeanSquare = std::numeric_limits<double>::infinity();
  }
  return c;
}

void TwyRegisterComponentA::CompassSearch(TSysModel& Model) {
  facets_.clear();
  vertices_.clear();
  data_.clear();
  if (FacetMode) {
    for (TSysFacet* f : Model.Facets) {
      facets_.push_back(f);
      data_.push_back(
          {TriangleArea3f(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()), Centroid(*f)});
    }
  } else {
    for (TSysVertex* v : Model.Vertices) {
      vertices_.push_back(v);
      data_.push_back({1.0f, v->Position()});
    }
  }
  const auto start = std::chrono::steady_clock::now();
  Matrix = IdentityMatrix4x4f;
  TRegistrationProgress* window = ProgressWindow;
  if (window) {
    window->SetChartVisible(true);
    window->SetStepSizeVisible(true);
    window->ClearChart();
    window->SetChartXRange(MaxIterations);
    window->ShowWindow();
    window->SetGauge(0);
    window->SetLabel(TRegistrationLabel::rlIterations, "0");
  }
  double e = InitialStep;
  double best = 1e12, bestMeanSquare = 1e12, bestMax = 100.0;
  int32_t bestCount = 0;

  // The point mode's typical distance h and the normaliser s, from where the
  // points start.
  double s = 0;
  if (!FacetMode) {
    // Each counted point's distance from the gap, and whether it lies behind.
    std::vector<std::pair<double, bool>> start;
    for (TSysVertex* v : vertices_) {
      if ((v->Flags & 1) == 0) continue;
      TSysFacet* f = nullptr;
      const float d = ReferenceDistance(v->Position(), kNoLimit, f);
      if (f != nullptr) start.push_back({std::fabs(double(d) - Offset), Behind(v->Position(), *f)});
    }
    if (start.empty()) throw Exception("No point of the model to register finds the reference.");
    double h = 0;
    for (const auto& [g, behind] : start) h += g;
    h /= static_cast<double>(start.size());
    for (const auto& [g, behind] : start) s += Ratio(h, behind ? kBehindShare * h : g);
    s /= static_cast<double>(start.size());
  }

  // Where the display has put the output model so far, and whether the
  // search has moved on since.
  TMatrix4x4f shown = IdentityMatrix4x4f;
  bool displayed = false, unshown = false;
  const int32_t period = std::max(UpdatePeriod, 1);
  bool improvedBefore = true;
  double previousMax = 0, previousMean = 0;
  for (int32_t k = 1; k <= MaxIterations; ++k) {
    if (!improvedBefore) e *= kShrink;
    TMatrix4x4f base = Matrix;
    TMatrix4x4f bestTrial = base;
    bool improved = false;
    double lastWeight = 0;
    for (int32_t move = 0; move < 12; ++move) {
      const double sign = move % 2 == 0 ? 1 : -1;
      // A followed search takes each improvement at once, so that the view
      // shows every step the search made.
      if (ContinuousUpdate) base = bestTrial;
      TMatrix4x4f t = base;
      if (move < 6) {
        t[move / 2][3] += static_cast<float>(sign * e);
      } else {
        t = MatrixMultiply4x4f(t, Turn((move - 6) / 2, sign * e * AngleFactor));
      }
      const TCost c = Cost(t, s);
      lastWeight = c.Weight;
      if (best * kImprovement > c.Mean) {
        best = c.Mean;
        bestMeanSquare = c.MeanSquare;
        bestMax = c.Max;
        bestCount = c.Count;
        bestTrial = t;
        improved = true;
      }
    }
    if (improved) Matrix = bestTrial;
    improvedBefore = improved;
    MaxDistance = static_cast<float>(bestMax);
    MeanCost = static_cast<float>(best);
    if (window) {
      window->SetGauge(static_cast<int32_t>(std::nearbyint(double(k) / MaxIterations * 101)));
      window->SetLabel(TRegistrationLabel::rlIterations, std::to_string(k));
      window->SetLabel(TRegistrationLabel::rlTotalDistance, Format("%2.3f", {best * lastWeight}));
      if (k == 1)
        window->SetChartYRange(0.001, MaxDistance);
      else {
        window->AddChartSegment(k - 1, previousMax, k, MaxDistance, kRegisterComponentAMaxColour);
        window->AddChartSegment(k - 1, previousMean, k, MeanCost, kRegisterComponentAMeanColour);
      }
      window->SetLabel(TRegistrationLabel::rlMaxDistance, Format("%2.3f", {MaxDistance}));
      window->SetLabel(TRegistrationLabel::rlMeanDistance, Format("%2.3f", {MeanCost}));
      window->SetLabel(TRegistrationLabel::rlMeanSquare,
                       Format("%2.4f", {std::sqrt(bestMeanSquare / std::max(bestCount, 1))}));
      window->SetLabel(TRegistrationLabel::rlStepSize, Format("%2.4f", {e}));
      window->SetLabel(
          TRegistrationLabel::rlElapsedTime,
          FormatElapsedTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
      window->Repaint();
    }
    previousMax = MaxDistance;
    previousMean = MeanCost;
    unshown = unshown || improved;
    if (ContinuousUpdate && unshown && k % period == 0) {
      Model.TransformBy(displayed ? MoveFromTo(shown, Matrix) : Matrix, /*TransformCornerNormals=*/true);
      shown = Matrix;
      displayed = true;
      unshown = false;
      if (OnUpdate) OnUpdate();
    }
    if (e < StopStep) break;
  }
  if (!displayed)
    Model.TransformBy(Matrix, /*TransformCornerNormals=*/true);
  else if (unshown)
    Model.TransformBy(MoveFromTo(shown, Matrix), /*TransformCornerNormals=*/true);
  if (window) ReportFacetDistances(Model);
  facets_.clear();
  vertices_.clear();
  data_.clear();
}

void TwyRegisterComponentA::ReportFacetDistances(TSysModel& Model) {
  size_t k = 0;
  for (TSysFacet* f : Model.Facets) {
    TSysFacet* near = nullptr;
    float d = ReferenceDistance(Centroid(*f), kFacetReach, near);
    if (near == nullptr) d = kOutOfReach;
    const float w = k < data_.size() && FacetMode ? data_[k].Weight : 0;
    ++k;
    AddObservation(ProgressWindow->Histogram, 0, w, d);
    if (f->Flags & 1) AddObservation(ProgressWindow->Histogram, 1, w, d);
  }
}

int32_t TwyRegisterComponentA::Execute() {
  return RunGuarded([&] {
    if (IModel == nullptr) throw Exception("IModel = nil");
    if (OModel == nullptr) throw Exception("OModel = nil");
    if (!ReferenceSearch_) throw Exception("The reference search is not built.");
    if (OModel != IModel) OModel->Assign(*IModel);
    IModel->BuildVertexFacetLinks(/*UsePool=*/true);
    OModel->BuildVertexFacetLinks(/*UsePool=*/true);
    TSysModel& m = *OModel;
    if (m.Vertices.Count == 0) throw Exception("The model to register has no vertices");
    FacetMode = m.Facets.Count > 0;
    if (FacetMode)
      MarkAllWhenNoneMarked(m.Facets);
    else
      MarkAllWhenNoneMarked(m.Vertices);
    CompassSearch(m);
  });
}
