#pragma once
// Small meshes for the shell-modelling feature tests.

#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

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

// A plate of Cells x Cells squares over [-Half, Half]^2 in z = 0, facing +z,
// fine enough for curves to be traced and cut across it.
inline void MakeGridPlate(TSysModel& m, float half, int cells) {
  std::vector<TSysVertex*> v;
  const float step = 2 * half / static_cast<float>(cells);
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      v.push_back(m.AddVertex({-half + static_cast<float>(i) * step, -half + static_cast<float>(j) * step, 0}));
  const auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (cells + 1) + i)]; };
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

// One figure numpy computes over the facets, as t (facets x corners x
// coordinates); Expression prints it.
inline double NumpyFacetFigure(TSysModel& m, const std::string& expression) {
  std::vector<double> input;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> out = testsupport::RunPythonNumbers(
      dir, std::string(testsupport::kPythonNumberReader) + "t = np.array(data).reshape(-1, 3, 3)\n" + expression,
      input);
  return out.empty() ? 0 : out[0];
}

// The volume the facets enclose, computed by numpy (absolute: either
// winding).
inline double NumpyVolume(TSysModel& m) {
  return NumpyFacetFigure(m, "print(abs(np.einsum('ij,ij->i', t[:, 0], np.cross(t[:, 1], t[:, 2])).sum()) / 6)\n");
}

// The facets' summed area, by numpy.
inline double NumpyArea(TSysModel& m) {
  return NumpyFacetFigure(m,
                          "print(np.linalg.norm(np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0]), axis=1).sum() / 2)\n");
}

}  // namespace featurefix
