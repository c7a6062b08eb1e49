#pragma once
// What the selection handler's tests share: a flat grid to pick on and a
// count of its marked facets.

#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace selfix {

// A 10 x 10 grid of unit cells over -5 .. 5 in the plane z = Z, its facets
// facing +Z or away.
inline void FillGrid(TSysModel& model, bool facingPlusZ = true, float z = 0) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 10; ++i)
      v.push_back(model.AddVertex({static_cast<float>(i - 5), static_cast<float>(j - 5), z}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * 11 + i)]; };
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      if (facingPlusZ) {
        model.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        model.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      } else {
        model.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        model.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      }
    }
}

inline int SelectedFacets(const TSysModel& model) {
  int n = 0;
  for (const TSysFacet* f : model.Facets) n += (f->Flags & 1) ? 1 : 0;
  return n;
}

}  // namespace selfix
