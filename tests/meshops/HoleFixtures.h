#pragma once
// Holes cut into generated meshes for the hole-filling and fairing tests, and
// the checks a filled mesh must pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace holefix {

// Deletes every facet with a corner within Radius of Centre, and the
// vertices left without facets. Needs the links.
inline void CutHole(TSysModel& m, const TVector3f& centre, float radius) {
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex)
      if (VectorDistance3f(c->Position(), centre) < radius) {
        m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
        break;
      }
}

// Centres on the unit sphere spread by the golden angle.
inline std::vector<TVector3f> SpherePoints(int count) {
  std::vector<TVector3f> p;
  for (int i = 0; i < count; ++i) {
    const double z = 1 - (2.0 * i + 1) / count, r = std::sqrt(1 - z * z), a = i * 2.399963229728653;
    p.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), static_cast<float>(z)});
  }
  return p;
}

// The model's loops, rebuilt.
inline int BoundaryCount(TSysModel& m) {
  BuildBoundaryLoops(&m, m.Boundaries);
  return m.Boundaries.Count;
}

// Facets with a corner twice, and facets over the same three corners as
// another: a filler must make neither.
inline int CountBadFacets(TSysModel& m) {
  std::set<std::array<const TSysVertex*, 3>> seen;
  int bad = 0;
  for (TSysFacet* f : m.Facets) {
    std::array<const TSysVertex*, 3> k = {f->Vertex[0], f->Vertex[1], f->Vertex[2]};
    std::sort(k.begin(), k.end());
    if (k[0] == k[1] || k[1] == k[2] || !seen.insert(k).second) ++bad;
  }
  return bad;
}

// Edges that two facets run the same way: their facets face against each
// other, which a closed, consistently wound model never has.
inline int CountEdgesRunTwice(TSysModel& m) {
  std::set<std::pair<const TSysVertex*, const TSysVertex*>> edges;
  int twice = 0;
  for (TSysFacet* f : m.Facets)
    for (int i = 0; i < 3; ++i) twice += !edges.insert({f->Vertex[i], f->Vertex[(i + 1) % 3]}).second;
  return twice;
}

// Facets carrying all of Bits.
inline int CountFlagged(TSysModel& m, uint32_t bits) {
  int n = 0;
  for (TSysFacet* f : m.Facets)
    if ((f->Flags & bits) == bits) ++n;
  return n;
}

// A sphere of Radius (an icosphere of Levels subdivisions), normals set.
inline void MakeRoundSphere(TSysModel& m, int levels, float radius) {
  meshfix::MakeSphere(m, levels);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), radius));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// A sphere of radius 10 with Count holes spread over it, of radius 2.5
// growing by Step, loops built.
inline void MakeHoledSphere(TSysModel& m, int count, float step) {
  MakeRoundSphere(m, 4, 10.0f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  const std::vector<TVector3f> centres = SpherePoints(count);
  for (int i = 0; i < count; ++i) CutHole(m, VectorScale3f(centres[i], 10.0f), 2.5f + step * i);
  ASSERT_EQ(BoundaryCount(m), count);
}

// The mesh as an OFF file, positions in full single precision.
inline void WriteOff(TSysModel& m, const std::string& file) {
  std::ofstream out(file);
  out.precision(9);
  out << "OFF\n" << m.Vertices.Count << ' ' << m.Facets.Count << " 0\n";
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : m.Vertices) {
    index[v] = static_cast<int>(index.size());
    out << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
  }
  for (TSysFacet* f : m.Facets)
    out << "3 " << index[f->Vertex[0]] << ' ' << index[f->Vertex[1]] << ' ' << index[f->Vertex[2]] << '\n';
}

// CGAL's self-intersection verdict on a model (the meshops tests'
// cgal_surface_check): "1\n" when two facets cross, "0\n" when none do,
// nothing when the tool is not built or could not read the mesh.
inline std::string CgalSurfaceCheck(TSysModel& m) {
  const std::string tool = testsupport::ToolPath("cgal_surface_check");
  if (tool.empty()) return {};
  TTempDir dir;
  const std::string off = dir.File("mesh.off");
  WriteOff(m, off);
  return testsupport::RunCommand("'" + tool + "' '" + off + "'");
}

inline bool CgalSelfIntersects(TSysModel& m) { return CgalSurfaceCheck(m) == "1\n"; }

// The CGAL reference program of the hole tests; empty when not built.
inline std::string CgalHoles() {
  const std::string tool = testsupport::ToolPath("cgal_holes");
  return !tool.empty() && std::filesystem::exists(tool) ? tool : "";
}

// CGAL's approximate Hausdorff distance from the mesh in one OFF file to the
// mesh in another; -1 when the tool gave no answer.
inline double CgalDistance(const std::string& tool, const std::string& from, const std::string& to) {
  std::istringstream answer(testsupport::RunCommand("'" + tool + "' distance '" + from + "' '" + to + "'"));
  double d = -1;
  answer >> d;
  return d;
}

// The largest distance from Result's vertices (or facet centroids) to
// Surface, by CGAL's AABB tree (the meshops tests' cgal_offset_distance);
// -1 without the tool.
inline double CgalLargestDistance(TSysModel& surface, TSysModel& result, bool centroids = false) {
  const std::string tool = testsupport::ToolPath("cgal_offset_distance");
  if (tool.empty()) return -1;
  TTempDir dir;
  WriteOff(surface, dir.File("surface.off"));
  WriteOff(result, dir.File("result.off"));
  std::istringstream answer(testsupport::RunCommand("'" + tool + "' '" + dir.File("surface.off") + "' '" +
                                                    dir.File("result.off") + "'" + (centroids ? " centroids" : "")));
  double lo = -1, mean = -1, hi = -1;
  answer >> lo >> mean >> hi;
  return hi;
}

// The volumes of CGAL's corefinement booleans of two closed meshes (the
// cgal_boolean reference program); NaN for those it gave no answer.
struct TCgalVolumes {
  double Union = NAN, Difference = NAN, Intersection = NAN;
};

inline TCgalVolumes CgalVolumes(TSysModel& a, TSysModel& b) {
  TTempDir dir;
  const std::string fa = dir.File("a.off"), fb = dir.File("b.off");
  WriteOff(a, fa);
  WriteOff(b, fb);
  std::istringstream in(
      testsupport::RunCommand(std::string(testsupport::ToolPath("cgal_boolean")) + " '" + fa + "' '" + fb + "'"));
  TCgalVolumes v;
  in >> v.Union >> v.Difference >> v.Intersection;
  return v;
}

}  // namespace holefix
