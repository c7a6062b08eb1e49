#pragma once
// Small meshes for the shell-modelling feature tests.

#include "model/core/kuSysCoreUnit.h"

namespace featurefix {

// A square plate of side 2 Half in the plane z = 0, facing +z.
inline void MakePlate(TSysModel& m, float half) {
  TSysVertex* a = m.AddVertex({-half, -half, 0});
  TSysVertex* b = m.AddVertex({half, -half, 0});
  TSysVertex* c = m.AddVertex({half, half, 0});
  TSysVertex* d = m.AddVertex({-half, half, 0});
  m.AddFacet(a, b, c);
  m.AddFacet(a, c, d);
}

}  // namespace featurefix
