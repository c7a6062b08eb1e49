#pragma once
// The checks every generated solid must pass: no rim left; closed and
// consistently wound with the expected number of parts by admesh;
// edge- and vertex-manifold by Open3D; free of self-intersections by CGAL;
// and its enclosed volume and Euler characteristic.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace solidfix {

// The volume the facets enclose, positive when they face outward.
inline double Volume(const TSysModel& m) {
  double v = 0;
  for (const TSysFacet* f : m.Facets) {
    const TSysVertex *a = f->Vertex[0], *b = f->Vertex[1], *c = f->Vertex[2];
    v += (double(a->X) * (double(b->Y) * c->Z - double(b->Z) * c->Y) -
          double(a->Y) * (double(b->X) * c->Z - double(b->Z) * c->X) +
          double(a->Z) * (double(b->X) * c->Y - double(b->Y) * c->X)) /
         6;
  }
  return v;
}

// V - E + F over the vertices the facets use.
inline long EulerCharacteristic(const TSysModel& m) {
  std::set<const TSysVertex*> used;
  std::set<std::pair<const TSysVertex*, const TSysVertex*>> edges;
  for (const TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) {
      used.insert(f->Vertex[k]);
      edges.insert(std::minmax<const TSysVertex*>(f->Vertex[k], f->Vertex[(k + 1) % 3]));
    }
  return long(used.size()) - long(edges.size()) + long(m.Facets.Count);
}

inline void ExpectClosedSolid(TSysModel& m, long Parts, const std::string& What) {
  SCOPED_TRACE(What);
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 0);
  m.Boundaries.Clear();
  const std::string r = meshopsfix::AdmeshReport(m);
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of facets", false), m.Facets.Count) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Edges fixed", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), Parts) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Total disconnected facets", true), 0) << r;
  }
  meshopsfix::ExpectOpen3dManifold(m, What);
  if (testsupport::ToolPath("cgal_surface_check")[0] != 0) {
    EXPECT_EQ(holefix::CgalSurfaceCheck(m), "0\n") << "self-intersecting";
  }
  EXPECT_GT(Volume(m), 0) << "facets face inward";
}

}  // namespace solidfix
