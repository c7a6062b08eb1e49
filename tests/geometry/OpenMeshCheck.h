#pragma once
// An independent manifold check: OpenMesh refuses a facet that would make
// the mesh non-manifold.

// OpenMesh's property containers trip the optimiser's uninitialised-use
// warning inside the standard library when this is built with -O1.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <unordered_map>

#include "model/core/kuSysCoreUnit.h"

namespace geomfix {

inline int FacetsOpenMeshRefuses(TSysModel& m) {
  using TOpenMesh = OpenMesh::TriMesh_ArrayKernelT<>;
  TOpenMesh om;
  std::unordered_map<const TSysVertex*, TOpenMesh::VertexHandle> h;
  for (TSysVertex* v : m.Vertices) h[v] = om.add_vertex(TOpenMesh::Point(v->X, v->Y, v->Z));
  int refused = 0;
  for (TSysFacet* f : m.Facets)
    if (!om.add_face(h[f->Vertex[0]], h[f->Vertex[1]], h[f->Vertex[2]]).is_valid()) ++refused;
  return refused;
}

}  // namespace geomfix
