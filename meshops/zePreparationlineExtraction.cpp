/*
 * Finds one kink point per angular slice of a model around the Y axis. The constructor sorts the
 * vertices into slices; Run then colours them and has FitSlice slide a window up each slice,
 * fitting two lines to radius over height. The fit calls back into ComputeResiduals, which reads
 * the sorted heights, radii and window that FitSlice has just stored in members, so slices cannot
 * be fitted in parallel on one object. The kink with the largest slope drop becomes a new red
 * vertex.
 */
#include "meshops/zePreparationlineExtraction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr double kPreparationlineExtractionTwoPi = 2 * std::numbers::pi;
constexpr uint32_t kBlue = 0xFF0000;  // red in the low byte
constexpr uint32_t kPreparationlineExtractionRed = 0x0000FF;

}  // namespace

double TzePreparationlineExtraction::AngleAboutY(double X, double Z) {
  // X = 0 is answered apart to avoid the division. Elsewhere atan covers only the right half
  // plane, so the other cases shift it into 0 to 2 pi: (-1, -1) gives pi/4 + pi = 5 pi/4, and (1,
  // -1) gives -pi/4 + 2 pi = 7 pi/4.
  if (X == 0) return Z >= 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  double a = std::atan(Z / X);
  if (X < 0)
    a += std::numbers::pi;
  else if (Z < 0)
    a += kPreparationlineExtractionTwoPi;
  return a;
}

TzePreparationlineExtraction::TzePreparationlineExtraction(TSysModel& Model, float DTheta)
    : model_(Model), dTheta_(DTheta) {
  // Written as a negation so that NaN is refused as well.
  if (!(DTheta > 0) || !std::isfinite(DTheta)) throw EInvalidArgument("The angle step must be a positive number");
  const int32_t n = static_cast<int32_t>(std::floor(kPreparationlineExtractionTwoPi / DTheta));
  if (n < 1) throw Exception("No points found in one slice. Increase dTheta.");
  slices_.resize(static_cast<size_t>(n));
  // Slice i takes the angles within half a step of i dTheta, modulo 2 pi:
  // the first slice also takes what lies just below 2 pi.
  for (TSysVertex* v : Model.Vertices) {
    const double a = AngleAboutY(v->X, v->Z);
    int64_t i = static_cast<int64_t>(std::floor((a + DTheta / 2.0) / DTheta));
    // With DTheta 1 there are 6 slices. Angle 6 computes index 6 but lies only 0.28 below 2 pi, so
    // it joins slice 0; angle 5.6 lies 0.68 below, more than half a step, and belongs to no slice.
    if (i >= n) {
      if (a - kPreparationlineExtractionTwoPi < -DTheta / 2.0) continue;
      i = 0;
    }
    TSlice& s = slices_[static_cast<size_t>(i)];
    s.Vertices.push_back(v);
    s.MaxY = std::max(s.MaxY, v->Y);
    s.MinY = std::min(s.MinY, v->Y);
  }
  for (const TSlice& s : slices_)
    if (s.Vertices.empty()) throw Exception("No points found in one slice. Increase dTheta.");
}

void TzePreparationlineExtraction::Run(float Border, float Width) {
  // A window that does not move would never end the walk up the slice.
  if (!(Width > 0) || !std::isfinite(Width) || !std::isfinite(Border))
    throw EInvalidArgument("The window width must be a positive number");
  for (TSysVertex* v : model_.Vertices) v->VertexColor = kBlue;
  // The red vertices added here come after the colouring, so they keep their colour, and they are
  // in no slice, so later fits do not see them.
  for (int32_t i = 0; i < SliceCount(); ++i) FitSlice(i, Border, Width);
}

void TzePreparationlineExtraction::FitSlice(int32_t I, float Border, float Width) {
  TSlice& slice = slices_[static_cast<size_t>(I)];
  const size_t n = slice.Vertices.size();
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<float> ys(n), rs(n);
  for (size_t k = 0; k < n; ++k) {
    const TSysVertex* v = slice.Vertices[k];
    ys[k] = v->Y;
    rs[k] = std::sqrt(v->X * v->X + v->Z * v->Z);
  }
  // Only the index order is sorted, which keeps heights and radii paired. Ascending heights make
  // the front and back of a window its lowest and highest point.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return ys[a] < ys[b]; });
  y_.resize(n);
  r_.resize(n);
  for (size_t k = 0; k < n; ++k) y_[k] = ys[order[k]], r_[k] = rs[order[k]];

  double bestDrop = -999;
  double bestY = 0, bestR = 0;
  bool found = false;
  float centre = slice.MinY + Border;
  // At least one window is tried, even when Border leaves no room in the slice. Windows reach
  // Width to both sides and advance by half of it, so they overlap: with Width 2, centre 5 covers
  // 3 to 7 and centre 6 covers 4 to 8.
  do {
    window_.clear();
    for (size_t k = 0; k < n; ++k)
      if (y_[k] > centre - Width && y_[k] < centre + Width) window_.push_back(static_cast<int32_t>(k));
    const size_t count = window_.size();
    // The start lines need three points at distinct heights.
    const int32_t first = count ? window_.front() : 0, middle = count ? window_[count / 2] : 0,
                  last = count ? window_.back() : 0;
    if (count >= 3 && y_[first] != y_[middle] && y_[middle] != y_[last]) {
      // The start lines run through the first, middle and last point. For (height, radius) pairs
      // (0, 5), (1, 5), (2, 3) the slopes are 0 and -2 and the offsets 5 and 7, so the lines meet
      // at height (7 - 5) / 2 = 1 and radius 5.
      const double s1 = (r_[middle] - r_[first]) / (y_[middle] - y_[first]);
      const double s2 = (r_[last] - r_[middle]) / (y_[last] - y_[middle]);
      const TParameterVector start = {s1, r_[first] - s1 * y_[first], s2, r_[middle] - s2 * y_[middle]};
      DataCount = static_cast<int32_t>(count);
      Sigma.assign(count, 1.0);
      try {
        TijOptimization fit(this, start);
        fit.MaxIterations = 100;
        const TParameterVector p = fit.Optimize();
        const double drop = p[0] - p[2];
        // The drop is the lower slope minus the upper one. Zero means parallel lines with no
        // crossing, and it would be the divisor below.
        if (drop > bestDrop && drop != 0 && std::isfinite(drop)) {
          const double yk = (p[3] - p[1]) / drop;
          if (std::isfinite(yk)) {
            bestDrop = drop;
            bestY = yk;
            bestR = p[0] * yk + p[1];
            found = true;
          }
        }
      } catch (const EOptimizationError&) {
        // A window whose fit cannot go on says nothing about the kink.
      }
    }
    centre += Width / 2;
  } while (centre < slice.MaxY - Border);
  // A slice without a usable fit gets no vertex and its Found is not set.
  if (!found) return;
  // The point lies at the nominal angle of the slice, not at the mean angle of its vertices.
  const double angle = I * static_cast<double>(dTheta_);
  slice.Point = {static_cast<float>(std::cos(angle) * bestR), static_cast<float>(bestY),
                 static_cast<float>(std::sin(angle) * bestR)};
  slice.Found = true;
  model_.AddVertex(slice.Point)->VertexColor = kPreparationlineExtractionRed;
}

void TzePreparationlineExtraction::ComputeResiduals(const TParameterVector& Params, TResiduals& Residuals) {
  const double s1 = Params[0], o1 = Params[1], s2 = Params[2], o2 = Params[3];
  // The height at which both lines have the same radius. FitSlice admits only windows with
  // distinct first and last heights, so the division by their distance below is not by zero.
  const double yk = (o2 - o1) / (s1 - s2);
  const double yFirst = y_[window_.front()], yLast = y_[window_.back()];
  const double t = (yk - yFirst) / (yLast - yFirst);
  // k is 0 at the middle of the window and 1 at its ends. Up to 0.5, the middle half, the weight
  // is 1; just past that it jumps to about 5 and reaches 7.5 at the ends.
  const double k = std::abs(t - 0.5) * 2;
  // Keeps the kink near the middle of the window.
  const double weight = k > 0.5 ? (k + 0.5) * 5 : 1.0;
  for (size_t j = 0; j < window_.size(); ++j) {
    const double y = y_[window_[j]], r = r_[window_[j]];
    // Points at or above the kink are measured against the second line, those below it against the
    // first.
    const double d = yk <= y ? r - (s2 * y + o2) : r - (s1 * y + o1);
    Residuals[j] = d * d * weight;
  }
}
