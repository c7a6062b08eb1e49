/*
 * Collects values, then sorts them for order statistics and counts them into equal steps between
 * two bounds. Compute can be repeated with other bounds on the same values, and GetPDF reads the
 * bins of the last call.
 */
#include "scanproc/quality/qeHistogramUtilUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/puMiscUtilUnit.h"

namespace {

int32_t RoundedIndex(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

}  // namespace

void TqeHistogram::Compute(int32_t ABins, double AUpper, double ALower) {
  Counts.clear();
  Cumulative.clear();
  InRange = 0;
  if (Values.empty()) return;
  Lower = ALower;
  Upper = AUpper;
  Width = AUpper - ALower;
  Bins = ABins;
  const int32_t n = static_cast<int32_t>(Values.size());
  Sorted.SetSize(1, n);
  for (int32_t i = 0; i < n; ++i) Sorted.SetValue(0, i, Values[static_cast<size_t>(i)]);
  SortMatrixRow0(Sorted);
  // With four values, index 1.5 rounds to 2 and picks the third; nothing is interpolated.
  Median = Sorted.GetValue(0, RoundedIndex((n - 1) / 2.0));
  Frac2_5 = Sorted.GetValue(0, RoundedIndex((n - 1) * 0.025));
  Frac97_5 = Sorted.GetValue(0, RoundedIndex((n - 1) * 0.975));
  Smallest = Sorted.GetValue(0, 0);
  Largest = Sorted.GetValue(0, n - 1);
  // Without bins the order statistics above are still valid.
  if (Bins <= 0) return;
  Counts.assign(static_cast<size_t>(Bins), 0);
  for (const float v : Values) {
    if (v < Lower || v > Upper) continue;
    // An empty range (all values equal) puts everything in the first bin.
    const double position = Width > 0 ? (v - Lower) / Width * (Bins - 1) : 0.0;
    // Lower maps to the first bin and Upper to the last. With 100 bins from -0.5 to 0.5, zero
    // lands at 49.5 and goes to bin 50.
    const int32_t bin = std::clamp(RoundedIndex(std::min<double>(Bins - 1, position)), 0, Bins - 1);
    ++Counts[static_cast<size_t>(bin)];
    ++InRange;
  }
  double running = 0;
  for (const int32_t c : Counts) {
    running += c;
    Cumulative.push_back(InRange > 0 ? running / InRange : 0.0);
  }
}

std::unique_ptr<TMatrix> TqeHistogram::GetPDF() const {
  if (Counts.empty()) return nullptr;
  auto pdf = std::make_unique<TMatrix>(Bins, 2);
  for (int32_t i = 0; i < Bins; ++i) {
    pdf->SetValue(i, 0, Lower + Width / Bins * (i + 0.5));
    const double c = Counts[static_cast<size_t>(i)];
    // Scaled so that density times bin width sums to 1: 10 of 40 values in one of 100 bins over
    // width 1 give 25.
    pdf->SetValue(i, 1, InRange > 0 && Width > 0 ? c / InRange / Width * Bins : 0.0);
  }
  return pdf;
}
