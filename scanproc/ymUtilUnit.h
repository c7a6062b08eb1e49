#pragma once
// Small helpers of the scan processing: a lookup table that samples a
// function of one variable for fast interpolated evaluation.

#include <cstdint>
#include <functional>
#include <vector>

class TymLookupTable {
 public:
  // Samples Function at Count + 1 equally spaced arguments over [Min, Max];
  // raises "Input parameter error." when Count < 1 or Min > Max.
  TymLookupTable(int32_t Count, const std::function<double(double)>& Function, double Max, double Min);

  // Linear interpolation between the two samples around X. X must lie in
  // [Min, Max]; the table does not clamp it.
  double Lookup(double X) const {
    double a = (X - min_) / step_;
    auto i = static_cast<size_t>(a);
    return table_[i] + (table_[i + 1] - table_[i]) * (a - static_cast<double>(i));
  }

 private:
  double min_;
  double step_;
  // Count + 1 samples and a guard equal to the last, so that Lookup(Max)
  // reads no further than the table.
  std::vector<double> table_;
};

// The angle between two unit vectors whose dot product is D, through a table
// of the arc cosine over [0, 1].
double TableAngle(const TymLookupTable& ArcCos, double D);

class TSysFacet;

// The unit normal (c1 - c0) x (c2 - c0) of the facet in double precision;
// the facet's normal stays as it is when the length is at most 1e-8.
void FacetNormal3d(TSysFacet* Facet);
