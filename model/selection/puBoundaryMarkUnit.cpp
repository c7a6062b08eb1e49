/*
 * Floods a bit over vertices and facets joined by the vertex-facet links or by shared sides, and
 * copies either the flooded part or the rest into another model. The vertex flood serves marking
 * and copying alike: CopyConnected copies a facet as the flood reaches it, while CopyUnconnected
 * floods to the end first and then copies what lacks the bit. The bit doubles as the visited mark,
 * so a facet that carries it beforehand stops the flood there.
 */
#include "model/selection/puBoundaryMarkUnit.h"

#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/voSysCoreListsUnit.h"

namespace {

// The vertex flood, handing each facet to Reached as it gets the bit. The
// list is its own queue: it grows while it is walked by index.
template <class Reached>
void FloodFromVertices(TSysVertexCoreList& Vertices, uint32_t Bit, Reached reached) {
  // Marking the start vertices before the walk keeps a facet between two of them from appending
  // either one again.
  for (int32_t i = 0; i < Vertices.Count(); ++i) Vertices.GetVertex(i)->Flags |= Bit;
  for (int32_t i = 0; i < Vertices.Count(); ++i) {
    TSysVertex* v = Vertices.GetVertex(i);
    for (TSysFacet* f : FacetsOf(v)) {
      if (f->Flags & Bit) continue;
      f->Flags |= Bit;
      reached(f);
      for (TSysVertex* c : f->Vertex)
        if (!(c->Flags & Bit)) {
          c->Flags |= Bit;
          Vertices.Add(c);
        }
    }
  }
}

}  // namespace

void TpuBoundaryMark::MarkFromVertices(TSysVertexCoreList& Vertices, uint32_t Bit) {
  FloodFromVertices(Vertices, Bit, [](TSysFacet*) {});
}

void TpuBoundaryMark::MarkFromVertex(TSysVertex* Vertex, uint32_t Bit) {
  TSysVertexCoreList list;
  list.Add(Vertex);
  MarkFromVertices(list, Bit);
}

void TpuBoundaryMark::MarkFromFacets(TSysFacetCoreList& Facets, uint32_t Bit) {
  for (int32_t i = 0; i < Facets.Count(); ++i) {
    TSysFacet* f = Facets.GetFacet(i);
    for (int j = 0; j < 3; ++j) {
      auto* n = FindNeighbourFacet(f, f->Vertex[j], f->Vertex[(j + 1) % 3]);
      if (n == nullptr || (n->Facet->Flags & Bit)) continue;
      n->Facet->Flags |= Bit;
      Facets.Add(n->Facet);
    }
  }
}

void TpuBoundaryMark::MarkFromFacet(TSysFacet* Facet, uint32_t Bit) {
  // Marked before the walk, or its first neighbour would find it unmarked and append it to the
  // list again.
  Facet->Flags |= Bit;
  TSysFacetCoreList list;
  list.Add(Facet);
  MarkFromFacets(list, Bit);
}

TSysVertex* TpuBoundaryCopy::CopyOf(TSysVertex* V) {
  auto* copy = static_cast<TSysVertex*>(V->LinkTarget);
  if (copy == nullptr) {
    copy = Target->AddVertex(V->Position());
    V->LinkTarget = copy;
  }
  // Refreshed on every call, so a corner shared by several facets ends with the flags its original
  // had at the last copy.
  copy->Flags = V->Flags;
  return copy;
}

void TpuBoundaryCopy::CopyFacet(TSysFacet* Facet) {
  TSysVertex* c0 = CopyOf(Facet->Vertex[0]);
  TSysVertex* c1 = CopyOf(Facet->Vertex[1]);
  TSysVertex* c2 = CopyOf(Facet->Vertex[2]);
  // Swapping two corners reverses the winding; texture pairs 0 and 1 have to swap with them to
  // stay on their corners.
  TSysFacet* g = Flip ? Target->AddFacet(c1, c0, c2) : Target->AddFacet(c0, c1, c2);
  if (const TSysTexture* t = Facet->GetTexCoords())
    g->SetTexCoords(Flip ? new TSysTexture(0, t->UV[1], t->UV[0], t->UV[2])
                         : new TSysTexture(0, t->UV[0], t->UV[1], t->UV[2]));
  g->Flags = Facet->Flags;
}

void TpuBoundaryCopy::CopyConnected(TSysModel* ASource, TSysModel* ATarget, TSysVertexCoreList& StartVertices,
                                    uint32_t Bit, bool AFlip) {
  Source = ASource;
  Target = ATarget;
  Flip = AFlip;
  FloodFromVertices(StartVertices, Bit, [this](TSysFacet* f) { CopyFacet(f); });
}

void TpuBoundaryCopy::CopyUnconnected(TSysModel* ASource, TSysModel* ATarget, TSysVertexCoreList& StartVertices,
                                      uint32_t Bit, bool AFlip) {
  Source = ASource;
  Target = ATarget;
  Flip = AFlip;
  TpuBoundaryMark().MarkFromVertices(StartVertices, Bit);
  // A skipped facet's flags end as flags AND (255 - Bit): the bits above
  // the low byte go first, the copy below clears Bit itself.
  const auto skip = static_cast<uint8_t>(Bit);
  // With Bit 0x80, flags of 0x181 become 0x81 here and 0x01 after the copy.
  for (TSysFacet* f : Source->Facets)
    if (f->Flags & skip) f->Flags &= 0xFFu;
  CopyFacetsIntoModel(Target, Source, skip, Flip);
}
