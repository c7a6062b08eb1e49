#pragma once
// A wavy sheet of uneven triangles for the homogenise-mesh tests: Rows x
// Columns cells, each split into two facets, the columns growing wider
// from left to right so that areas, sides and angles spread.

#include <cmath>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace homtest {

inline void MakeUnevenSheet(TSysModel& m, int rows, int columns, float width = 40.0f) {
  std::vector<TSysVertex*> v;
  const float height = width / 2;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(columns);
      const float x = width * u * u;
      const float y = height * static_cast<float>(r) / static_cast<float>(rows);
      v.push_back(m.AddVertex({x, y, 1.5f * std::sin(x / 6) * std::cos(y / 5)}));
    }
  const auto at = [&](int r, int c) { return v[static_cast<size_t>(r * (columns + 1) + c)]; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      m.AddFacet(at(r, c), at(r, c + 1), at(r + 1, c + 1));
      m.AddFacet(at(r, c), at(r + 1, c + 1), at(r + 1, c));
    }
  m.RecalcNormals(nullptr, true, true);
}

}  // namespace homtest
