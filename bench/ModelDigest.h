#pragma once
// A digest of a whole model, for benchmarks that compare the results of two
// builds: FNV-1a over everything an operation may change, in list order.

#include <bit>
#include <cstdint>
#include <unordered_map>

#include "model/core/kuSysCoreUnit.h"

namespace benchdigest {

// Vertex positions, flags and values, facet corners (by vertex order),
// flags, normals and corner normals, bit for bit. Two builds that print the
// same digest made the same model.
inline uint64_t Digest(const TSysModel& M) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](uint32_t word) {
    for (int k = 0; k < 4; ++k) h = (h ^ ((word >> (8 * k)) & 0xff)) * 1099511628211ull;
  };
  auto addVector = [&add](const TVector3f& v) {
    add(std::bit_cast<uint32_t>(v.X));
    add(std::bit_cast<uint32_t>(v.Y));
    add(std::bit_cast<uint32_t>(v.Z));
  };
  std::unordered_map<const TSysVertex*, uint32_t> order;
  order.reserve(static_cast<size_t>(M.Vertices.Count));
  for (const TSysVertex* v : M.Vertices) {
    order.emplace(v, static_cast<uint32_t>(order.size()));
    addVector(v->Position());
    add(v->Flags);
    add(std::bit_cast<uint32_t>(v->Value));
  }
  for (const TSysFacet* f : M.Facets) {
    for (const TSysVertex* c : f->Vertex) add(order.at(c));
    add(f->Flags);
    addVector(f->Normal);
    for (const TVector3f& n : f->CornerNormals) addVector(n);
  }
  return h;
}

}  // namespace benchdigest
