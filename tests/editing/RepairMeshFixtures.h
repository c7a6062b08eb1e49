#pragma once
// A scan with one planted fault of each kind the repair chain knows: a
// closed sphere carrying a facet over a repeated corner, a duplicate facet,
// a facet wound the wrong way, a facet picked up at one corner, a side
// shorter than the short-side limit, a sliver and a vertex pulled out into
// a flat fold (a blade); beside it an open patch with a facet hanging on by
// a corner of its rim and a two-facet flap forming a second fan at another
// rim vertex.

#include <cmath>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace repairfix {

inline void MakeFaultyScan(TSysModel& m) {
  meshfix::MakeSphere(m, 2);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10.0f));
  TSysFacet* f0 = meshfix::FacetAt(m, 0);
  TSysFacet* f1 = meshfix::FacetAt(m, 40);
  TSysFacet* f2 = meshfix::FacetAt(m, 80);
  TSysFacet* f3 = meshfix::FacetAt(m, 120);
  TSysFacet* f4 = meshfix::FacetAt(m, 160);
  TSysFacet* f5 = meshfix::FacetAt(m, 200);
  TSysFacet* f6 = meshfix::FacetAt(m, 240);
  // Repeated corner and duplicate.
  m.AddFacet(f0->Vertex[0], f0->Vertex[0], f0->Vertex[1]);
  m.AddFacet(f1->Vertex[0], f1->Vertex[1], f1->Vertex[2]);
  // Wound the wrong way.
  std::swap(f2->Vertex[1], f2->Vertex[2]);
  // Picked up at one corner, outside the sphere.
  {
    TSysVertex* v = f3->Vertex[0];
    const TVector3f p = VectorScale3f(v->Position(), 1.1f);
    m.AddFacet(v, m.AddVertex(VectorAdd3f(p, {0.5f, 0, 0})), m.AddVertex(VectorAdd3f(p, {0, 0.5f, 0})));
  }
  // A side of 0.001: a corner moved next to another.
  {
    TSysVertex* a = f4->Vertex[0];
    TSysVertex* b = f4->Vertex[1];
    b->SetPosition(VectorAdd3f(a->Position(),
                               VectorScale3f(VectorNormalize3f(VectorSub3f(b->Position(), a->Position())), 0.001f)));
  }
  // A sliver: the facet split at a point 0.0004 inside its first side.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  {
    const TVector3f a = f5->Vertex[0]->Position(), b = f5->Vertex[1]->Position(), c = f5->Vertex[2]->Position();
    const TVector3f mid = VectorMidpoint3f(a, b);
    const TVector3f inward = VectorNormalize3f(VectorSub3f(c, mid));
    SplitFacetAtPoint(&m, f5, VectorAdd3f(mid, VectorScale3f(inward, 0.0004f)));
  }
  // A blade: a vertex pulled far along the surface folds its facets flat
  // onto each other.
  {
    TSysVertex* v = f6->Vertex[0];
    const TVector3f r = VectorNormalize3f(v->Position());
    const TVector3f t = VectorNormalize3f(VectorCross3f(r, {0.3f, 0.9f, 0.1f}));
    v->SetPosition(VectorAdd3f(v->Position(), VectorScale3f(t, 12.0f)));
  }
  m.FreeVertexFacetLinks();

  // The open patch, far from the sphere: a 4 x 4 grid of unit squares.
  TSysVertex* g[5][5];
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) g[i][j] = m.AddVertex({100.0f + i, static_cast<float>(j), 0});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      m.AddFacet(g[i][j], g[i + 1][j], g[i + 1][j + 1]);
      m.AddFacet(g[i][j], g[i + 1][j + 1], g[i][j + 1]);
    }
  // Hanging on by the rim corner (100, 0).
  m.AddFacet(g[0][0], m.AddVertex({99.0f, -1.0f, 0.5f}), m.AddVertex({99.5f, -1.5f, 0.5f}));
  // A flap of two facets at the rim vertex (102, 4).
  {
    TSysVertex* v = g[2][4];
    TSysVertex* x = m.AddVertex({101.5f, 5.0f, 1.0f});
    TSysVertex* y = m.AddVertex({102.0f, 5.5f, 1.0f});
    TSysVertex* z = m.AddVertex({102.5f, 5.0f, 1.0f});
    m.AddFacet(v, x, y);
    m.AddFacet(v, y, z);
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

}  // namespace repairfix
