#pragma once
// Closed outer surfaces for the shell tests (an ellipsoid and a bumpy,
// impression-like body, both with sides of about 0.6 mm) and the checks a
// built wall must pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/SolidChecks.h"

namespace shellfix {

// Semi-axes 12, 8 and 7 mm.
inline void MakeEllipsoid(TSysModel& m, int levels = 4) {
  meshfix::MakeSphere(m, levels);
  for (TSysVertex* v : m.Vertices) v->SetPosition({v->X * 12, v->Y * 8, v->Z * 7});
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

inline void MakeEarLike(TSysModel& m, int levels = 4) { meshopsfix::MakeBumpySphere(m, levels, 9.0f); }

// The signed volume of the facets from First on (all when First is 0) up to
// Count of them.
inline double PartVolume(const TSysModel& m, int first, int count) {
  double v = 0;
  int i = 0;
  for (const TSysFacet* f : m.Facets) {
    if (i >= first && i < first + count) {
      const TSysVertex *a = f->Vertex[0], *b = f->Vertex[1], *c = f->Vertex[2];
      v += (double(a->X) * (double(b->Y) * c->Z - double(b->Z) * c->Y) -
            double(a->Y) * (double(b->X) * c->Z - double(b->Z) * c->X) +
            double(a->Z) * (double(b->X) * c->Y - double(b->Y) * c->X)) /
           6;
    }
    ++i;
  }
  return v;
}

// The distances from the inner part's vertices (those of the first
// InnerFacets facets) to Outer, sorted.
inline std::vector<float> InnerDistances(TSysModel& shell, int innerFacets, TSysModel& outer) {
  offsetfix::TSurfaceDistance distance(outer);
  std::vector<const TSysVertex*> seen;
  int i = 0;
  for (const TSysFacet* f : shell.Facets) {
    if (i++ >= innerFacets) break;
    for (const TSysVertex* v : f->Vertex) seen.push_back(v);
  }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  std::vector<float> d;
  for (const TSysVertex* v : seen) d.push_back(std::fabs(distance(v->Position())));
  std::sort(d.begin(), d.end());
  return d;
}

// The share of the sorted distances D within Lo .. Hi.
inline double FractionWithin(const std::vector<float>& d, float lo, float hi) {
  const auto from = std::lower_bound(d.begin(), d.end(), lo), to = std::upper_bound(d.begin(), d.end(), hi);
  return d.empty() ? 0 : double(to - from) / double(d.size());
}

// The shell of Outer: two closed, consistently wound, manifold parts free
// of self-intersections, the inner one first and reversed, enclosing less;
// 95 % of the inner vertices lie Thickness (within Tolerance, a fraction)
// from Outer unless Uneven (painted walls are checked by the caller).
inline void ExpectWall(TSysModel& shell, TSysModel& outer, float thickness, const std::string& what,
                       bool uneven = false, float tolerance = 0.1f) {
  SCOPED_TRACE(what);
  const int innerFacets = shell.Facets.Count - outer.Facets.Count;
  ASSERT_GT(innerFacets, 0);
  const double inner = PartVolume(shell, 0, innerFacets);
  const double whole = PartVolume(shell, innerFacets, outer.Facets.Count);
  EXPECT_LT(inner, 0) << "the inner part faces inward";
  EXPECT_LT(-inner, whole);
  solidfix::ExpectClosedSolid(shell, 2, what);
  if (uneven) return;
  const std::vector<float> d = InnerDistances(shell, innerFacets, outer);
  ASSERT_FALSE(d.empty());
  EXPECT_GE(FractionWithin(d, (1 - tolerance) * thickness, (1 + tolerance) * thickness), 0.95)
      << "5, 50 and 95 % of the distances: " << d[d.size() / 20] << ", " << d[d.size() / 2] << ", "
      << d[d.size() * 19 / 20];
}

}  // namespace shellfix
