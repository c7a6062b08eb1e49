#pragma once
// Matrices written row by row in the suite's numeric units, as their tables
// give them.

#include <cstdint>
#include <initializer_list>

#include "foundation/math/lyMatrixUnit.h"

using TTestMatrixRows = std::initializer_list<std::initializer_list<double>>;

// Rows x the first row's length; a shorter row leaves its last elements 0.
inline TMatrix TestMatrixFromRows(TTestMatrixRows rows) {
  TMatrix m(static_cast<int32_t>(rows.size()), rows.size() == 0 ? 0 : static_cast<int32_t>(rows.begin()->size()));
  int32_t i = 0;
  for (const auto& row : rows) {
    int32_t j = 0;
    for (double v : row)
      if (j < m.Cols()) m.SetValue(i, j++, v);
    ++i;
  }
  return m;
}
