#pragma once
// A mesh as the comparison libraries take it (Eigen points and index
// triples, as Open3D's TriangleMesh holds them), and a model copied into
// one.

#include <Eigen/Core>
#include <cstdint>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace benchmesh {

struct TMesh {
  std::vector<Eigen::Vector3d> Points;
  std::vector<Eigen::Vector3i> Triangles;
};

// The model's vertices (numbered through their tags) and facets.
inline TMesh MeshOf(TSysModel& model) {
  TMesh mesh;
  int32_t index = 0;
  for (TSysVertex* v : model.Vertices) {
    v->Tag = index++;
    mesh.Points.emplace_back(v->X, v->Y, v->Z);
  }
  for (TSysFacet* f : model.Facets)
    mesh.Triangles.emplace_back(f->Vertex[0]->Tag, f->Vertex[1]->Tag, f->Vertex[2]->Tag);
  return mesh;
}

}  // namespace benchmesh
