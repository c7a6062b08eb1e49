#pragma once
// Marking and copying what is connected to a start set of vertices or
// facets, typically the boundary that a cut leaves, so that the two sides of
// the cut can be told apart and copied apart.
//
// The bit is the caller's (0x40 or 0x80) and stays on what was reached; the
// caller clears it. The floods walk the vertex-facet links, which must exist.

#include <cstdint>

#include "platform/ObjectRoot.h"

class TSysFacet;
class TSysFacetCoreList;
class TSysModel;
class TSysVertex;
class TSysVertexCoreList;

class TpuBoundaryMark : public TObject {
 public:
  // Marks every vertex and facet connected to the listed vertices; the list
  // ends with every vertex reached appended behind the start vertices.
  void MarkFromVertices(TSysVertexCoreList& Vertices, uint32_t Bit);
  void MarkFromVertex(TSysVertex* Vertex, uint32_t Bit);
  // Marks every facet reachable from the listed ones across shared sides
  // (the first other facet of a side with more); the listed facets are
  // neither marked nor required to be, and vertices are left alone. The
  // list ends with the facets reached appended.
  void MarkFromFacets(TSysFacetCoreList& Facets, uint32_t Bit);
  // Marks the facet and what MarkFromFacets reaches from it.
  void MarkFromFacet(TSysFacet* Facet, uint32_t Bit);
};

// Copies facets of Source into Target. The copy of a Source vertex is kept
// in its scratch pointer (LinkTarget), which must be nil before the first
// copy into a Target and stays set, so that further copies from the same
// Source share vertices along common corners; copies take their originals'
// flags.
class TpuBoundaryCopy : public TObject {
 public:
  // Every facet connected to the start vertices; they and the facets reached
  // keep Bit.
  void CopyConnected(TSysModel* ASource, TSysModel* ATarget, TSysVertexCoreList& StartVertices, uint32_t Bit,
                     bool AFlip);
  // Every facet not connected to them; the vertices reached keep Bit, no
  // facet does: a facet left out keeps only its low flag byte without Bit.
  void CopyUnconnected(TSysModel* ASource, TSysModel* ATarget, TSysVertexCoreList& StartVertices, uint32_t Bit,
                       bool AFlip);
  // One facet of Source; with Flip its first two corners (and their texture
  // pairs) change places, turning it over.
  void CopyFacet(TSysFacet* Facet);

  bool Flip = false;
  TSysModel* Target = nullptr;
  TSysModel* Source = nullptr;

 private:
  TSysVertex* CopyOf(TSysVertex* V);
};
