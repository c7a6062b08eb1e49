#include "scanproc/ymUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Exceptions.h"

TymLookupTable::TymLookupTable(int32_t Count, const std::function<double(double)>& Function, double Max,
                               double Min)
    : min_(Min) {
  if (Count < 1 || Min > Max) throw Exception("Input parameter error.");
  step_ = (Max - Min) / Count;
  table_.resize(static_cast<size_t>(Count) + 2);
  for (int32_t i = 0; i <= Count; ++i) table_[static_cast<size_t>(i)] = Function(Min + step_ * i);
  table_.back() = table_[static_cast<size_t>(Count)];
}

double TableAngle(const TymLookupTable& ArcCos, double D) {
  D = std::clamp(D, -1.0, 1.0);
  return D >= 0 ? ArcCos.Lookup(D) : std::numbers::pi - ArcCos.Lookup(-D);
}
