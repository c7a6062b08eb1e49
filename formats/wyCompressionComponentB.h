#pragma once
// Packed geometry streams (schema "CA"): a vertex stream of exact positions
// (three little-endian singles each, in order of first use) and a facet
// stream of walk codes, a code byte each with little-endian 32-bit vertex
// numbers where a code needs them:
//   0 new vertex (the next of the vertex stream), 1 previous, 2 next,
//   3 ignore, 4 start facet of the next three vertices, 5 (6) start facet of
//   three numbered vertices, 7 (8) apex by number, 9 remove the ring node,
//   10 skip one vertex of the vertex stream (placed by the code 5 before).
//
// Packing numbers the vertices in their Tag fields (the stream number, -1
// for a vertex without facets) and leaves the working marks clear; positions
// and normals stay as they are. Facets with a repeated corner, which have no
// area, are not packed. Unpacking replaces the model's mesh and raises
// EReadError, leaving the model empty, on streams that make no mesh.

#include <cstdint>
#include <string>

#include "model/operations/OperationComponentUnit.h"

class TGauge;
class TMemoryStream;
class TSysModel;

class TwyCompressionComponentB : public TOperationComponent {
  WB_CLASS(TwyCompressionComponentB, TOperationComponent)
  TwyCompressionComponentB() = default;

  // Writes both streams from their current positions.
  void PackModel(TSysModel* Model, TMemoryStream& VertexStream, TMemoryStream& FacetStream);
  // Reads both streams from their starts.
  void UnpackModel(TMemoryStream& VertexStream, TMemoryStream& FacetStream, TSysModel* Model);

  const std::string& GetMessageString() const { return MessageString; }

  // Neither is used by the packing; kept for the files that store them.
  float Accuracy = 0.01f;
  TGauge* Gauge = nullptr;

  static void DeclareProperties(TPropertyTable<TwyCompressionComponentB>& p) { WB_FIELD(Accuracy); }

 private:
  std::string MessageString;
};
