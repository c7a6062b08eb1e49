#pragma once
// A histogram of single values with their median, 2.5 % and 97.5 % values and
// extremes, and its probability density.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "platform/ObjectRoot.h"

class TqeHistogram : public TObject {
 public:
  void Add(float Value) { Values.push_back(Value); }
  // Clears the bins and, with values, sorts them, takes the order statistics
  // at the rounded indices (halves to even) and counts each value inside
  // [Lower, Upper] in its bin.
  void Compute(int32_t ABins, double AUpper, double ALower);
  // Bins x 2: bin centre and density; nil without bins.
  std::unique_ptr<TMatrix> GetPDF() const;

  std::vector<float> Values;
  double Lower = 0, Upper = 0, Width = 0;
  int32_t Bins = 0;
  // The values ascending, one row.
  TMatrix Sorted;
  double Largest = 0, Smallest = 0, Median = 0, Frac2_5 = 0, Frac97_5 = 0;
  std::vector<int32_t> Counts;
  std::vector<double> Cumulative;
  int32_t InRange = 0;
};
