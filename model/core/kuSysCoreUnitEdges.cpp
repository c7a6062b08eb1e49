// Vertex-facet links and the edge list: building, freeing and keeping them
// current facet by facet.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "model/core/SysLinkedList.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysWeldGrid.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr int64_t kPoolBlock = kSysPoolGrowBlock;
using syslist::FirstPoolBlock;

// Count records of T in one piece of Pool, aligned for T. The pool hands
// out pieces exactly as long as asked, wherever the last one ended, so the
// piece is padded only when that end is not aligned; a piece that does not
// fit goes to a new block, which starts aligned.
template <class T>
T* AlignedPiece(TStaticMemoryManager& Pool, int64_t Count) {
  static_assert(alignof(T) <= alignof(std::max_align_t), "pool blocks start aligned for T");
  const size_t bytes = static_cast<size_t>(Count) * sizeof(T);
  const size_t pad = (0 - reinterpret_cast<uintptr_t>(Pool.Current())) & (alignof(T) - 1);
  if (Pool.Current() && Pool.Remaining() >= bytes + pad)
    return reinterpret_cast<T*>(static_cast<uint8_t*>(Pool.Alloc(bytes + pad)) + pad);
  return static_cast<T*>(Pool.Alloc(bytes));
}

// The pooled links of the facets Order, whose corners are given as places in
// Ring (three a facet, -1 for a corner left unlinked); Counts holds every
// ring vertex's number of entries. Every vertex's entries lie one after the
// other, in ring order, so that later walks over the vertices and their
// facets read the array front to back.
void LayOutLinks(TSysModel& Model, const TScratchVector<TSysVertex*>& Ring, const TScratchVector<TSysFacet*>& Order,
                 const int32_t* Corners, const TScratchVector<int32_t>& Counts) {
  TScratchVector<int64_t> at(Ring.size());
  int64_t total = 0;
  for (size_t i = 0; i < Ring.size(); ++i) {
    at[i] = total;
    total += Counts[i];
  }
  const int64_t bytes = total * static_cast<int64_t>(sizeof(TSysFacetLink));
  // The pool holds this one array: its first block is exactly as long.
  Model.LinkPool = std::make_unique<TStaticMemoryManager>(bytes, kPoolBlock, false);
  TSysFacetLink* entries = AlignedPiece<TSysFacetLink>(*Model.LinkPool, total);
  const int32_t* corner = Corners;
  for (TSysFacet* f : Order)
    for (int k = 0; k < 3; ++k, ++corner)
      if (*corner >= 0) entries[at[static_cast<size_t>(*corner)]++].Facet = f;
  for (size_t i = 0; i < Ring.size(); ++i) Ring[i]->Facets.SetCompact(entries + (at[i] - Counts[i]), Counts[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Vertex-facet links

void TSysModel::BuildVertexFacetLinks(bool UsePool) {
  if (LinksBuilt) return;
  if (Vertices.Count > 0) {
    if (UsePool)
      BuildPooledLinks();
    else {
      for (TSysVertex* v : Vertices) {
        if (v->Facets)
          v->Facets.Clear();
        else
          v->Facets.Create();
      }
      for (TSysFacet* f : Facets)
        for (TSysVertex* c : f->Vertex)
          if (c && c->Facets) c->Facets.Add(f);
    }
  }
  LinksBuilt = true;
}

void TSysModel::BuildPooledLinks() {
  // The ring is walked once, into an array: its order is rarely its order in
  // memory, and every later step then reads the vertices independently
  // instead of chasing one pointer after the other. While the lists are
  // built, each ring vertex carries its ring index in its Flags, and the
  // flags come back afterwards; a corner whose flags do not name it in the
  // ring lies outside the ring and is not linked.
  TScratchVector<TSysVertex*> ring;
  ring.reserve(static_cast<size_t>(Vertices.Count));
  TScratchVector<uint32_t> savedFlags;
  savedFlags.reserve(static_cast<size_t>(Vertices.Count));
  for (TSysVertex* v : Vertices) {
    v->Facets.Free();
    savedFlags.push_back(v->Flags);
    v->Flags = static_cast<uint32_t>(ring.size());
    ring.push_back(v);
  }
  auto ringIndex = [&](const TSysVertex* c, size_t& index) {
    index = c->Flags;
    return index < ring.size() && ring[index] == c;
  };
  auto restoreFlags = [&]() {
    for (size_t i = 0; i < ring.size(); ++i) ring[i]->Flags = savedFlags[i];
  };

  LinkPool.reset();
  try {
    // The ring index of every corner (-1 outside the ring), so that the
    // second pass over the facets reads no vertex again.
    TScratchVector<int32_t> counts(ring.size(), 0);
    TScratchVector<int32_t> corners;
    corners.reserve(3 * static_cast<size_t>(std::max(Facets.Count, 0)));
    // The facets in list order as well, so that the second pass reads them
    // from an array instead of waiting for each facet's next pointer.
    TScratchVector<TSysFacet*> order;
    order.reserve(static_cast<size_t>(std::max(Facets.Count, 0)));
    size_t index;
    for (TSysFacet* f : Facets) {
      order.push_back(f);
      for (TSysVertex* c : f->Vertex)
        if (c && ringIndex(c, index)) {
          ++counts[index];
          corners.push_back(static_cast<int32_t>(index));
        } else {
          corners.push_back(-1);
        }
    }
    restoreFlags();
    LayOutLinks(*this, ring, order, corners.data(), counts);
  } catch (...) {
    restoreFlags();
    for (TSysVertex* v : ring) v->Facets.Free();
    LinkPool.reset();
    throw;
  }
}

namespace {

// Every ring vertex's number of entries among Corners (three a facet of the
// list, places in the ring, -1 for a corner left unlinked); false when a
// place lies outside the ring.
bool CountPlaces(const int32_t* Corners, size_t Facets, size_t RingSize, TScratchVector<int32_t>& Counts) {
  Counts.assign(RingSize, 0);
  for (size_t i = 0; i < 3 * Facets; ++i) {
    if (Corners[i] >= static_cast<int64_t>(RingSize)) return false;
    if (Corners[i] >= 0) ++Counts[static_cast<size_t>(Corners[i])];
  }
  return true;
}

// The links of the facet list laid out from places that CountPlaces has
// checked, in place of any the model had.
void LayOutFromPlaces(TSysModel& Model, const int32_t* Corners, const TScratchVector<int32_t>& Counts) {
  // The places are known, so no corner's vertex is read: in a file whose
  // facets are not in scan order those reads went anywhere in memory.
  TScratchVector<TSysVertex*> ring;
  ring.reserve(static_cast<size_t>(Model.Vertices.Count));
  for (TSysVertex* v : Model.Vertices) {
    v->Facets.Free();
    ring.push_back(v);
  }
  TScratchVector<TSysFacet*> order;
  order.reserve(static_cast<size_t>(std::max(Model.Facets.Count, 0)));
  for (TSysFacet* f : Model.Facets) order.push_back(f);
  Model.LinkPool.reset();
  try {
    LayOutLinks(Model, ring, order, Corners, Counts);
  } catch (...) {
    for (TSysVertex* v : ring) v->Facets.Free();
    Model.LinkPool.reset();
    Model.LinksBuilt = false;
    throw;
  }
  Model.LinksBuilt = true;
}

}  // namespace

void BuildLinksFromRingPlaces(TSysModel& Model, const int32_t* Corners) {
  if (Model.LinksBuilt) return;
  TScratchVector<int32_t> counts;
  const auto facets = static_cast<size_t>(std::max(Model.Facets.Count, 0));
  if (!CountPlaces(Corners, facets, static_cast<size_t>(Model.Vertices.Count), counts))
    throw Exception("Corner place outside the vertex ring");
  LayOutFromPlaces(Model, Corners, counts);
}

void TSysModel::LayOutVertexFacetLinks(const uint32_t* Corners, size_t Count) {
  if (Count != static_cast<size_t>(std::max(Facets.Count, 0)))
    throw EInvalidOperation("The facets to link are not the model's facet list");
  // Checked before anything changes, so that a refusal leaves the links as
  // they were; a place within the ring reads the same as a signed one.
  const auto n = static_cast<size_t>(std::max(Vertices.Count, 0));
  for (size_t k = 0; k < 3 * Count; ++k)
    if (Corners[k] >= n) throw EInvalidOperation("A facet's corner lies outside the vertex ring");
  const auto* places = reinterpret_cast<const int32_t*>(Corners);
  TScratchVector<int32_t> counts;
  CountPlaces(places, Count, n, counts);
  LayOutFromPlaces(*this, places, counts);
}

void TSysModel::FreeVertexFacetLinks() {
  FreeEdgeList();
  if (LinksBuilt) DropLinkLists();
  LinkPool.reset();
  LinksBuilt = false;
}

void TSysModel::DropLinkLists() {
  // What lies in the model's own pool goes with the pool in one piece; only
  // the lists that editing made on the heap are freed one by one.
  for (TSysVertex* v : Vertices) v->Facets.Free();
}

template <class Derived, class Entry, class Item, auto Field>
typename TSysLinkSlot<Derived, Entry, Item, Field>::THeapList* TSysLinkSlot<Derived, Entry, Item, Field>::Grow(
    uint32_t Needed) {
  const bool onHeap = bits_ != 0 && (bits_ & kCompact) == 0;
  if (onHeap && Needed <= Heap()->Capacity) return Heap();
  // A compact array has exactly the room of its entries.
  const uint32_t room = onHeap ? Heap()->Capacity : static_cast<uint32_t>(Count());
  const uint32_t next = std::max({Needed, room * 2, 4u});
  std::unique_ptr<THeapList> made;
  THeapList* list = onHeap ? Heap() : (made = std::make_unique<THeapList>()).get();
  auto* items = static_cast<Entry*>(::operator new(next * sizeof(Entry)));
  const int32_t count = Count();
  if (count > 0) std::memcpy(items, Items(), static_cast<size_t>(count) * sizeof(Entry));
  if (onHeap) ::operator delete(list->First);
  list->First = items;
  list->Count = count;
  list->Capacity = next;
  made.release();
  bits_ = reinterpret_cast<uintptr_t>(list);
  return list;
}

template <class Derived, class Entry, class Item, auto Field>
void TSysLinkSlot<Derived, Entry, Item, Field>::Add(Item* AItem) {
  const bool room = bits_ != 0 && (bits_ & kCompact) == 0 && Heap()->Count < static_cast<int32_t>(Heap()->Capacity);
  THeapList* list = room ? Heap() : Grow(static_cast<uint32_t>(Count()) + 1);
  list->First[list->Count++].*Field = AItem;
}

template <class Derived, class Entry, class Item, auto Field>
void TSysLinkSlot<Derived, Entry, Item, Field>::Remove(const Item* AItem) {
  Entry* at = NodeOf(AItem);
  if (at == nullptr) return;
  Entry* first = Items();
  const int32_t count = Count();
  std::memmove(at, at + 1, static_cast<size_t>(first + count - at - 1) * sizeof(Entry));
  if (bits_ & kCompact)
    SetCompactBits(first, count - 1);
  else
    --Heap()->Count;
}

template <class Derived, class Entry, class Item, auto Field>
void TSysLinkSlot<Derived, Entry, Item, Field>::Clear() {
  if (bits_ & kCompact)
    SetCompactBits(Items(), 0);
  else if (bits_ != 0)
    Heap()->Count = 0;
}

template <class Derived, class Entry, class Item, auto Field>
void TSysLinkSlot<Derived, Entry, Item, Field>::Assign(const Item* const* AItems, size_t ACount) {
  const bool onHeap = bits_ != 0 && (bits_ & kCompact) == 0;
  const size_t room = onHeap ? Heap()->Capacity : static_cast<size_t>(Count());
  if (bits_ == 0 || ACount > room) {
    // Nothing of the old entries is kept.
    Clear();
    Grow(static_cast<uint32_t>(ACount));
  }
  Entry* first = Items();
  for (size_t i = 0; i < ACount; ++i) first[i].*Field = const_cast<Item*>(AItems[i]);
  if (bits_ & kCompact)
    SetCompactBits(first, static_cast<int32_t>(ACount));
  else
    Heap()->Count = static_cast<int32_t>(ACount);
}

template <class Derived, class Entry, class Item, auto Field>
void TSysLinkSlot<Derived, Entry, Item, Field>::Free() {
  if (bits_ != 0 && (bits_ & kCompact) == 0) {
    ::operator delete(Heap()->First);
    delete Heap();
  }
  bits_ = 0;
}

template <class Derived, class Entry, class Item, auto Field>
void TSysLinkSlot<Derived, Entry, Item, Field>::SetCompact(Entry* Entries, int32_t ACount) {
  Free();
  if (ACount <= kMaxCompact && (reinterpret_cast<uintptr_t>(Entries) & ~kPointerBits) == 0) {
    SetCompactBits(Entries, ACount);
    return;
  }
  THeapList* list = Grow(static_cast<uint32_t>(ACount));
  if (ACount > 0) std::memcpy(list->First, Entries, static_cast<size_t>(ACount) * sizeof(Entry));
  list->Count = ACount;
}

template class TSysLinkSlot<TSysFacetLinks, TSysFacetLink, TSysFacet, &TSysFacetLink::Facet>;
template class TSysLinkSlot<TSysEdgeLinks, TSysEdgeLink, TSysEdge, &TSysEdgeLink::Edge>;

void TSysModel::LinkFacetToCorners(TSysFacet* F) {
  for (TSysVertex* c : F->Vertex)
    if (c) c->Facets.Add(F);
}

void AddFacetLink(TSysVertex* V, TSysFacet* F) { V->Facets.Add(F); }

void RemoveFacetLink(TSysVertex* V, const TSysFacet* F) { V->Facets.Remove(F); }

void SetFacetLinks(TSysVertex* V, const TSysFacet* const* Facets, size_t Count) { V->Facets.Assign(Facets, Count); }

// ---------------------------------------------------------------------------
// Edge list

void TSysModel::FreeEdgeStructures() {
  // Rings in the edge pool go with it in one piece; only the rings that
  // editing moved to the heap are freed one by one.
  for (TSysVertex* v : Vertices) v->Edges.Free();
  for (TSysFacet* f : Facets)
    for (auto& e : f->Edge) e = nullptr;
}

namespace {

// Whether the neighbours of the first ring vertices lie far from them in the
// ring, as where every vertex of a file in random facet order lies in one
// unit cell of the weld and the ring runs in the order of first appearance.
// The ring's vertices carry their ring index with the bit Unvisited set.
bool NeighboursLieFarInRing(const TScratchVector<TSysVertex*>& Ring, uint32_t Unvisited) {
  constexpr size_t kSample = 2048;
  constexpr int64_t kFar = 1 << 16;
  int64_t far = 0, all = 0;
  for (size_t r = 0; r < std::min(Ring.size(), kSample); ++r)
    for (const TSysFacet* f : Ring[r]->Facets)
      for (const TSysVertex* c : f->Vertex)
        if (c && c != Ring[r] && (c->Flags & Unvisited)) {
          ++all;
          far += std::abs(static_cast<int64_t>(c->Flags & ~Unvisited) - static_cast<int64_t>(r)) > kFar;
        }
  return 4 * far > all;
}

}  // namespace

void TSysModel::BuildEdgeList() {
  if (EdgeList) return;
  const bool hadLinks = LinksBuilt;

  // The build numbers the vertices in their flag words; the flags come back
  // afterwards, also when the build fails. The ring is walked once, into an
  // array, so that the walk below can fetch ahead.
  TScratchVector<TSysVertex*> ring;
  ring.reserve(static_cast<size_t>(Vertices.Count));
  TScratchVector<uint32_t> savedFlags;
  savedFlags.reserve(static_cast<size_t>(Vertices.Count));
  // Whether a ring vertex had a ring of edges already (it then gets its new
  // edges as editing adds them).
  TScratchVector<uint8_t> hadRing;
  hadRing.reserve(static_cast<size_t>(Vertices.Count));
  bool anyHadRing = false;
  for (TSysVertex* v : Vertices) {
    ring.push_back(v);
    savedFlags.push_back(v->Flags);
    hadRing.push_back(v->Edges ? 1 : 0);
    anyHadRing |= hadRing.back() != 0;
  }
  // A vertex not visited yet carries its ring index with the sign bit set, a
  // visited one its number (index + 1).
  constexpr uint32_t kUnvisited = 0x80000000u;
  if (ring.size() >= kUnvisited) throw Exception("Too many vertices for an edge list");
  for (size_t i = 0; i < ring.size(); ++i) ring[i]->Flags = kUnvisited | static_cast<uint32_t>(i);
  auto restoreFlags = [&]() {
    for (size_t i = 0; i < ring.size(); ++i) ring[i]->Flags = savedFlags[i];
  };

  auto list = std::make_unique<TSysEdgeList>();
  list->SetEdgeClass(EdgeClass);
  try {
    BuildVertexFacetLinks(/*UsePool=*/true);
    int64_t perVertex = static_cast<int64_t>(3 * sizeof(TStaticSysEdge) + 6 * sizeof(TSysEdgeLink));
    int64_t initial = FirstPoolBlock(perVertex * Vertices.Count);
    list->Pool = std::make_unique<TStaticMemoryManager>(initial, kPoolBlock, false);
    TStaticMemoryScope scope(*list->Pool);
    // Plain edges come from the pool while it is current; a component's own
    // edge class is used as it is.
    TRestoreOnExit restoreClass(list->EdgeClass);
    if (list->EdgeClass == SysEdgeClassOf<TSysEdge>()) list->EdgeClass = SysEdgeClassOf<TStaticSysEdge>();

    // Each vertex V gets its number b when its turn comes; a neighbour Q not
    // yet visited and not yet joined to V gets the edge V-Q, so every side
    // is created once, by its end visited first, without any search. Every
    // facet of the side V-Q is in V's list, so the facets are hung on their
    // edges in the same walk (what AttachEdge does by walking the lists
    // again). The neighbours joined to V are few and looked up in a short
    // list, so that Q's flags keep its ring index.
    //
    // The rings are made afterwards, from the edges in the order they were
    // made (the order in which each ring would have got its edges), so that
    // each ring lies in the pool exactly as long as its vertex needs. The
    // list holds the edges in the order they were made, so it stands for the
    // array of them; the end that made an edge is its first, V, and the
    // edges V made follow each other, so only the far end's ring index is
    // kept (-1 for an end that gets its ring as editing does), so that this
    // needs no vertex read again. at[i + 1] counts ring i's entries.
    const size_t rings = ring.size();
    std::vector<std::pair<TSysVertex*, TSysEdge*>> joined;
    TScratchVector<int32_t> farEnds;
    farEnds.reserve(3 * static_cast<size_t>(Vertices.Count));
    TScratchVector<int64_t> at(rings + 1, 0);
    const bool scattered = NeighboursLieFarInRing(ring, kUnvisited);
    constexpr size_t kVertexAhead = 24, kFacetsAhead = 12, kCornersAhead = 6, kPlacesAhead = 3;
    for (size_t r = 0; r < ring.size(); ++r) {
      // A vertex, then its facets, then their corners are asked of memory
      // ahead of their turn: the walk reads each of them once, in an order
      // that is seldom their order in memory. Where the neighbours lie far
      // apart in the ring, so do the corners' ring entries, and they are
      // asked for too.
      if (r + kVertexAhead < ring.size()) __builtin_prefetch(&ring[r + kVertexAhead]->Facets);
      if (r + kFacetsAhead < ring.size())
        for (const TSysFacet* f : ring[r + kFacetsAhead]->Facets) {
          // The fields read and written may lie in the record's second line.
          __builtin_prefetch(&f->Vertex[0]);
          __builtin_prefetch(&f->Edge[2]);
        }
      if (r + kCornersAhead < ring.size())
        for (const TSysFacet* f : ring[r + kCornersAhead]->Facets)
          for (const TSysVertex* c : f->Vertex) __builtin_prefetch(c, 1);
      if (scattered && r + kPlacesAhead < ring.size())
        for (const TSysFacet* f : ring[r + kPlacesAhead]->Facets)
          for (const TSysVertex* c : f->Vertex)
            if (c && (c->Flags & kUnvisited) && (c->Flags & ~kUnvisited) < ring.size())
              __builtin_prefetch(&ring[c->Flags & ~kUnvisited]);
      TSysVertex* v = ring[r];
      const int32_t b = static_cast<int32_t>(r) + 1;
      const bool vEnd = !hadRing[r];
      v->Flags = static_cast<uint32_t>(b);
      joined.clear();
      for (TSysFacet* f : v->Facets) {
        const int iv = f->IndexOfVertex(v);
        for (int i = 0; i < 3; ++i) {
          TSysVertex* q = f->Vertex[i];
          if (i == iv || q == nullptr || q == v || !q->Facets) continue;
          const uint32_t mark = q->Flags;
          const size_t qi = mark & ~kUnvisited;
          TSysEdge* e = nullptr;
          if ((mark & kUnvisited) && qi < ring.size() && ring[qi] == q) {
            for (auto& [w, edge] : joined)
              if (w == q) e = edge;
            if (e == nullptr) {
              e = list->AddEdge(v, q);
              // Read only where some vertex had a ring: in a ring order that
              // is not spatial, Q's entry lies anywhere in the array.
              const bool qEnd = !(anyHadRing && hadRing[qi]);
              farEnds.push_back(qEnd ? static_cast<int32_t>(qi) : -1);
              at[r + 1] += vEnd;
              at[qi + 1] += qEnd;
              joined.emplace_back(q, e);
            }
          } else if (static_cast<int32_t>(mark) > 0) {
            continue;  // visited: the side has its edge already
          } else {
            // A corner outside the ring, marked in its own flags when joined.
            if (static_cast<int32_t>(mark) != -b) {
              e = list->AddEdge(v, q);
              farEnds.push_back(-1);
              at[r + 1] += vEnd;
              q->Flags = static_cast<uint32_t>(-b);
              joined.emplace_back(q, e);
            } else {
              for (auto& [w, edge] : joined)
                if (w == q) e = edge;
            }
          }
          // The side ends at V when V follows Q in the facet.
          TSysVertex* end = f->Vertex[(i + 1) % 3] == v ? v : q;
          e->SetFacet(f, end);
          f->SetEdgePooled(end == v ? iv : i, e);
        }
      }
    }
    // The rings lie one after the other in one array of the pool, in ring
    // order: at[i] becomes where ring i starts; filling moves it to where
    // ring i ends, which is where ring i + 1 starts.
    for (size_t i = 0; i < rings; ++i) at[i + 1] += at[i];
    TSysEdgeLink* entries = AlignedPiece<TSysEdgeLink>(*list->Pool, at[rings]);
    size_t k = 0, r = 0;
    for (TSysEdge* e : *list) {
      while (ring[r] != e->Vertex[0]) ++r;
      if (!hadRing[r])
        entries[at[r]++].Edge = e;
      else
        e->Vertex[0]->Edges.Add(e);
      if (const int32_t w = farEnds[k]; w >= 0)
        entries[at[static_cast<size_t>(w)]++].Edge = e;
      else
        e->Vertex[1]->Edges.Add(e);
      ++k;
    }
    for (size_t i = 0; i < rings; ++i) {
      const int64_t from = i == 0 ? 0 : at[i - 1];
      if (at[i] > from) ring[i]->Edges.SetCompact(entries + from, static_cast<int32_t>(at[i] - from));
    }
  } catch (...) {
    // A non-manifold or inconsistently turned mesh: leave the model as it was.
    FreeEdgeStructures();
    list.reset();
    restoreFlags();
    if (!hadLinks) FreeVertexFacetLinks();
    throw;
  }
  restoreFlags();
  EdgeList = std::move(list);
}

TSysEdgeList* TSysModel::GetEdgeList() {
  BuildEdgeList();
  return EdgeList.get();
}

void TSysModel::FreeEdgeList() {
  if (EdgeList == nullptr) return;
  FreeEdgeStructures();
  EdgeList.reset();
}

void TSysModel::SetEdgeClass(TSysEdgeClass NewClass) {
  auto normal = [](TSysEdgeClass c) { return c ? c : SysEdgeClassOf<TSysEdge>(); };
  if (normal(NewClass) == normal(EdgeClass)) return;
  EdgeClass = NewClass;
  if (EdgeList) {
    FreeEdgeList();
    BuildEdgeList();
  }
}

void TSysModel::AttachEdge(TSysEdge* Edge) {
  TSysVertex* v0 = Edge->Vertex[0];
  TSysVertex* v1 = Edge->Vertex[1];
  if (v0->Facets && v1->Facets && v0->Facets.Count() > 0 && v1->Facets.Count() > 0) {
    TSysVertex* a = v0->Facets.Count() >= v1->Facets.Count() ? v1 : v0;
    TSysVertex* b = a == v0 ? v1 : v0;
    for (TSysFacet* f : a->Facets)
      for (int i = 0; i < 3; ++i)
        if (f->Vertex[i] == b) Edge->SetFacet(f, f->Vertex[(i + 1) % 3] == a ? a : b);
  }
  for (int k = 0; k < 2; ++k)
    if (TSysFacet* f = Edge->Facet[k]) f->SetEdgePooled(f->IndexOfVertex(Edge->Vertex[k]), Edge);
  v0->AddEdgePooled(Edge);
  v1->AddEdgePooled(Edge);
}

void TSysModel::DetachEdge(TSysEdge* Edge) {
  for (TSysVertex* v : Edge->Vertex)
    if (v && v->Edges) v->Edges.Remove(Edge);
  while (TSysFacet* f = Edge->GetFacet(0)) {
    for (auto& e : f->Edge)
      if (e == Edge) e = nullptr;
    Edge->RemoveFacet(f);
  }
}

void TSysModel::AddFacetEdges(TSysFacet* Facet) {
  if (EdgeList == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    TSysVertex* a = Facet->Vertex[i];
    TSysVertex* b = Facet->Vertex[(i + 1) % 3];
    TSysEdge* edge = nullptr;
    for (TSysEdge* e : a->GetEdgeList())
      if (e->HasEnds(a, b)) {
        edge = e;
        break;
      }
    if (edge == nullptr) {
      edge = EdgeList->AddEdge(a, b);
      a->GetEdgeList().Add(edge);
      b->GetEdgeList().Add(edge);
    }
    edge->SetFacet(Facet, b);
    Facet->SetEdge((i + 1) % 3, edge);
  }
}

void TSysModel::RemoveFacetEdges(TSysFacet* Facet) {
  if (EdgeList == nullptr) return;
  TSysRef<TSysEdge>* edges = Facet->Edge;
  for (int j = 0; j < 3; ++j) {
    TSysEdge* e = edges[j];
    if (e == nullptr) continue;
    for (int k = j; k < 3; ++k)
      if (edges[k] == e) edges[k] = nullptr;
    // An edge left without facets goes; otherwise it only loses this one.
    while (e->Facet[0] == Facet || e->Facet[1] == Facet) e->RemoveFacet(Facet);
    if (e->FacetCount() == 0) {
      DetachEdge(e);
      EdgeList->Delete(e);
    }
  }
}

bool TSysModel::CanAddFacet(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3) const {
  if (EdgeList == nullptr) throw Exception("Edge list not created");
  if (!V1 || !V2 || !V3 || V1 == V2 || V2 == V3 || V1 == V3) return false;
  TSysVertex* corners[3] = {V1, V2, V3};
  for (int i = 0; i < 3; ++i) {
    TSysVertex* a = corners[i];
    TSysVertex* b = corners[(i + 1) % 3];
    if (a->Edges == nullptr) continue;
    for (TSysEdge* e : a->Edges)
      if (e->HasEnds(a, b) && e->GetFacetAt(b)) return false;
  }
  return true;
}

TSysEdge* TSysModel::FindEdge(TSysVertex* V1, TSysVertex* V2) const {
  if (EdgeList == nullptr || V1->Edges == nullptr || V2->Edges == nullptr) return nullptr;
  const TSysEdgeLinks& shorter = V1->Edges.Count() < V2->Edges.Count() ? V1->Edges : V2->Edges;
  for (TSysEdge* e : shorter)
    if (e->HasEnds(V1, V2)) return e;
  return nullptr;
}
