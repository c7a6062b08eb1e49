#pragma once
// The mesh model: a ring of vertices and a list of triangles, both intrusive
// doubly linked lists (the elements are the nodes), plus the vertex-facet
// links and the edge list that are built on demand and kept current by the
// editing operations until they are freed.
//
// Invariants the rest of the system relies on:
//  - list order is append order; algorithms downstream depend on it;
//  - a facet's corners run counter-clockwise seen from its normal's side;
//  - while LinksBuilt, every vertex's Facets list holds each facet that uses
//    the vertex once per corner it occupies, in the order they were linked;
//  - an edge's Facet[k] is the facet whose directed side ends at Vertex[k];
//    a facet's Edge[j] is the edge of its side from corner j-1 to corner j.
//
// Links, edges, edge rings and facet edge data of a bulk build come
// from static pools that are freed in one piece; a pooled object never
// outlives its pool.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/containers/MemoryUtils.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "model/core/SysEvent.h"
#include "model/core/SysFacetReflectance.h"
#include "model/core/SysLinkedList.h"
#include "model/core/SysRef.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreAbstractUnit.h"
#include "platform/ClassIdentity.h"
#include "platform/ObjectRoot.h"

class TSysVertex;
class TSysFacet;
class TSysFacetList;
class TSysEdge;
class TSysModel;
class TVeDataPermBase;
class TSysTexture;
class TTextureHandler;
class TTextureImage;
class TCoreRenderer;
class TObjectTransform;
class TStream;
class TGauge;
class TpuBoundBox3f;
class TSysSplineList;
class TSysSketchList;
class TSysObjectList;
template <class T>
class TPropertyTable;
// The lists' search cubes (model/search/SysSearchCubes.h).
class TVertexSearchCubeAbstract;
class TFacetSearchCubeAbstract;

// ---------------------------------------------------------------------------
// Pointer lists: small doubly linked lists of nodes that reference elements.
// The list owns its nodes, never the elements.

// What the walks over lists of element references say of themselves: they
// hand out Item pointers, forward only.
template <class Item>
struct TSysItemIteratorTraits {
  using iterator_category = std::forward_iterator_tag;
  using value_type = Item*;
  using difference_type = std::ptrdiff_t;
  using pointer = Item**;
  using reference = Item*;
};

// Range-for over a pointer list's items: for (TSysFacet* F : *List); with
// no Field, over its nodes. The successor is read after the loop body, so
// nodes appended meanwhile are reached; the body must not delete the node it
// is on.
template <class Node, class Item = Node, Item* Node::*Field = nullptr>
class TSysPtrIterator : public TSysItemIteratorTraits<Item> {
 public:
  explicit TSysPtrIterator(Node* node) : node_(node) {}
  Item* operator*() const {
    if constexpr (Field == nullptr)
      return node_;
    else
      return node_->*Field;
  }
  TSysPtrIterator& operator++() {
    node_ = node_->Next;
    return *this;
  }
  bool operator!=(const TSysPtrIterator& other) const { return node_ != other.node_; }
  bool operator==(const TSysPtrIterator& other) const { return node_ == other.node_; }
  // The node the iterator stands on.
  Node* NodeAt() const { return node_; }

 private:
  Node* node_;
};

// A part of a pointer list, from a node to the end.
template <class Iterator, class Node>
struct TSysPtrRange {
  Node* From;
  Iterator begin() const { return Iterator(From); }
  Iterator end() const { return Iterator(nullptr); }
  // What follows the position At of a walk over this range.
  TSysPtrRange After(const Iterator& At) const { return {At.NodeAt()->Next}; }
};

// Records that a bulk build makes by the million in its pool and editing
// makes one by one on the heap (the links' and edges' nodes and lists, a
// facet's edge data). They carry no virtual table, which keeps a pointer
// node at 24 bytes; delete frees either kind, asking the pools whether the
// record is theirs.
template <class T>
struct TSysPooledOrHeap {
  static void* operator new(size_t Size) { return ::operator new(Size); }
  static void operator delete(void* P, size_t Size) noexcept { FreePooledOrHeap(P, Size); }
  static void* operator new[](size_t) = delete;
  static void operator delete[](void*) = delete;
  // A record made in the current pool (see StaticPoolNew).
  template <class... A>
  static T* NewPooled(A&&... Args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "pooled records are not over-aligned");
    return ::new (staticpool_detail::TFastNew<T>::New(sizeof(T))) T(std::forward<A>(Args)...);
  }
};

// The list operations every pointer list shares; Field names the node's
// item member.
template <class Node, class Item, Item* Node::*Field>
class TSysPtrListOf {
 public:
  TSysPtrListOf() = default;
  ~TSysPtrListOf() { Clear(); }
  TSysPtrListOf(const TSysPtrListOf&) = delete;
  TSysPtrListOf& operator=(const TSysPtrListOf&) = delete;

  Node* Add(Item* AItem) { return LinkLast(new Node(AItem)); }
  // Unlinks and frees the node.
  void Delete(Node* ANode) {
    Unlink(ANode);
    delete ANode;
  }
  // The first node that holds the item; nil when absent.
  Node* NodeOf(const Item* AItem) const {
    for (Node* n = First; n; n = n->Next)
      if (n->*Field == AItem) return n;
    return nullptr;
  }
  // Removes and frees the first node that holds the item; nothing when absent.
  void Remove(const Item* AItem) {
    if (Node* n = NodeOf(AItem)) Delete(n);
  }
  bool Contains(const Item* AItem) const { return NodeOf(AItem) != nullptr; }
  // Appends unless already listed; true when appended.
  bool AddUnique(Item* AItem) {
    if (Contains(AItem)) return false;
    Add(AItem);
    return true;
  }
  // Appends the items of Other (which may be this list) in order.
  void AddList(const TSysPtrListOf& Other) {
    for (Node* node : syslist::TNodeRange<Node>{Other.First, Other.Count}) Add(node->*Field);
  }
  // Frees every node (pooled nodes give nothing back).
  void Clear() { syslist::DeleteAll(*this); }
  // Links an already made node at the end.
  Node* LinkLast(Node* ANode) {
    syslist::LinkLast(*this, ANode);
    return ANode;
  }

  using iterator = TSysPtrIterator<Node, Item, Field>;
  iterator begin() const { return iterator(First); }
  iterator end() const { return iterator(nullptr); }
  // for (TSysFacetPtr* N : List.Nodes())
  TSysPtrRange<TSysPtrIterator<Node>, Node> Nodes() const { return {First}; }
  // The items behind ANode.
  TSysPtrRange<iterator, Node> After(const Node* ANode) const { return {ANode->Next}; }

  int32_t Count = 0;
  Node* First = nullptr;
  Node* Last = nullptr;

 protected:
  void Unlink(Node* ANode) { syslist::Unlink(*this, ANode); }
};

class TSysVertexPtr : public TObject {
 public:
  explicit TSysVertexPtr(TSysVertex* AVertex) : Vertex(AVertex) {}
  TSysVertexPtr* Next = nullptr;
  TSysVertexPtr* Prev = nullptr;
  TSysVertex* Vertex;
  // The number of the loop the node belongs to, once loops are numbered.
  int32_t Tag = 0;
};

class TSysVertexPtrList : public TSysPtrListOf<TSysVertexPtr, TSysVertex, &TSysVertexPtr::Vertex>, public TObject {
 public:
  TSysVertexPtr* AddFirst(TSysVertex* Vertex);
  // After Node; appends when Node is nil or Last.
  TSysVertexPtr* InsertAfter(TSysVertex* Vertex, TSysVertexPtr* Node);
  // Mean position of the listed vertices; the list must not be empty.
  TVector3f GetCenter() const;
};

class TSysFacetPtr : public TSysPooledOrHeap<TSysFacetPtr> {
 public:
  explicit TSysFacetPtr(TSysFacet* AFacet) : Facet(AFacet) {}
  TSysFacetPtr* Next = nullptr;
  TSysFacetPtr* Prev = nullptr;
  TSysFacet* Facet;
};

// The pooled kinds of the link and edge records are the records themselves,
// made in the current pool: TStaticSysFacetPtr::New(F) and so on.
struct TStaticSysFacetPtr {
  static TSysFacetPtr* New(TSysFacet* Facet) { return TSysFacetPtr::NewPooled(Facet); }
};

class TSysFacetPtrList : public TSysPtrListOf<TSysFacetPtr, TSysFacet, &TSysFacetPtr::Facet>,
                         public TSysPooledOrHeap<TSysFacetPtrList> {
 public:
  // The node comes from the current static pool.
  TSysFacetPtr* AddPooled(TSysFacet* Facet) { return LinkLast(TStaticSysFacetPtr::New(Facet)); }
};

struct TStaticSysFacetPtrList {
  static TSysFacetPtrList* New() { return TSysFacetPtrList::NewPooled(); }
};

class TSysEdgePtr : public TSysPooledOrHeap<TSysEdgePtr> {
 public:
  explicit TSysEdgePtr(TSysEdge* AEdge) : Edge(AEdge) {}
  TSysEdgePtr* Next = nullptr;
  TSysEdgePtr* Prev = nullptr;
  TSysEdge* Edge;
};

struct TStaticSysEdgePtr {
  static TSysEdgePtr* New(TSysEdge* Edge) { return TSysEdgePtr::NewPooled(Edge); }
};

class TSysEdgePtrList : public TSysPtrListOf<TSysEdgePtr, TSysEdge, &TSysEdgePtr::Edge>,
                        public TSysPooledOrHeap<TSysEdgePtrList> {
 public:
  TSysEdgePtr* AddPooled(TSysEdge* Edge) { return LinkLast(TStaticSysEdgePtr::New(Edge)); }
};

struct TStaticSysEdgePtrList {
  static TSysEdgePtrList* New() { return TSysEdgePtrList::NewPooled(); }
};

// A vertex's links (the facets that use it) and its edge ring (the edges
// that end at it), each in the order they were added: an array of entries
// Items()[0 .. Count() - 1], held in one word of the vertex. A bulk build
// lays every vertex's entries one after the other in one array of its pool,
// exactly as long as each vertex needs, and the word holds where the
// vertex's entries start and how many there are; no record per vertex. A
// list changed by editing beyond that (or one made by editing) has a small
// record of its own on the heap with an array that grows.
struct TSysFacetLink {
  TSysRef<TSysFacet> Facet;
};

struct TSysEdgeLink {
  TSysRef<TSysEdge> Edge;
};

template <class L, class Item>
class TSysLinkIterator;
template <class L, class Item>
struct TSysLinkRange;

template <class Derived, class Entry, class Item, auto Field>
class TSysLinkSlot {
 public:
  static constexpr auto kField = Field;

  TSysLinkSlot() = default;
  ~TSysLinkSlot() { Free(); }
  TSysLinkSlot(const TSysLinkSlot&) = delete;
  TSysLinkSlot& operator=(const TSysLinkSlot&) = delete;

  // Whether there is a list (it may be empty).
  explicit operator bool() const { return bits_ != 0; }
  bool operator==(std::nullptr_t) const { return bits_ == 0; }

  int32_t Count() const {
    return (bits_ & kCompact) ? static_cast<int32_t>(bits_ >> kCountShift) : bits_ ? Heap()->Count : 0;
  }
  // The entries; nil when there are none to read.
  Entry* Items() const {
    return (bits_ & kCompact) ? reinterpret_cast<Entry*>(bits_ & kPointerBits) : bits_ ? Heap()->First : nullptr;
  }
  // Gives the slot an empty list when it has none.
  void Create() {
    if (bits_ == 0) bits_ = kCompact;
  }
  // Appends; a slot without a list gets one.
  void Add(Item* AItem);
  // The first entry that holds AItem; nil when absent.
  Entry* NodeOf(const Item* AItem) const {
    for (Entry *at = Items(), *end = at + Count(); at != end; ++at)
      if (at->*Field == AItem) return at;
    return nullptr;
  }
  bool Contains(const Item* AItem) const { return NodeOf(AItem) != nullptr; }
  // Takes out the first entry that holds AItem, keeping the order of the
  // rest; nothing when absent.
  void Remove(const Item* AItem);
  // Empties the list; the slot keeps a list.
  void Clear();
  // Makes the list hold exactly Items, in order; a slot without a list gets one.
  void Assign(const Item* const* Items, size_t ACount);
  // Takes the list away (frees what lies on the heap).
  void Free();
  // Takes the list away and answers whether it lay on the heap (then it is
  // freed); a bulk release of the compact lists only forgets them.
  bool Drop() {
    const bool heap = bits_ != 0 && (bits_ & kCompact) == 0;
    Free();
    return heap;
  }
  // Makes the slot hold the Count entries at Entries, which lie in a pool of
  // the model and are not freed with the slot. Frees an old list.
  void SetCompact(Entry* Entries, int32_t ACount);

  TSysLinkIterator<Derived, Item> begin() const { return {Self(), 0}; }
  TSysLinkIterator<Derived, Item> end() const { return {Self(), TSysLinkRange<Derived, Item>::kEnd}; }
  TSysLinkRange<Derived, Item> Range() const { return {Self(), 0}; }

 private:
  // A list with an array of its own.
  struct THeapList {
    Entry* First = nullptr;
    int32_t Count = 0;
    uint32_t Capacity = 0;
  };
  // The word: 0 without a list; a THeapList address (8-byte aligned, bit 0
  // clear); or compact: bit 0 set, the address of the entries (entries may
  // be 4 bytes) in bits 2 to 47 and their count in bits 48 to 63. An array
  // that does not fit that (a count above 65535, an address above 2^48) is
  // kept as a heap list.
  static constexpr uintptr_t kCompact = 1;
  static constexpr int kCountShift = 48;
  static constexpr uintptr_t kPointerBits = ((uintptr_t{1} << kCountShift) - 1) & ~uintptr_t{3};
  static constexpr int32_t kMaxCompact = 0xFFFF;

  THeapList* Heap() const { return reinterpret_cast<THeapList*>(bits_); }
  const Derived* Self() const { return static_cast<const Derived*>(this); }
  void SetCompactBits(Entry* Entries, int32_t ACount) {
    bits_ = (reinterpret_cast<uintptr_t>(Entries) & kPointerBits) | (static_cast<uintptr_t>(ACount) << kCountShift) |
            kCompact;
  }
  // Makes the list a heap list with room for at least Needed entries,
  // keeping its entries.
  THeapList* Grow(uint32_t Needed);

  uintptr_t bits_ = 0;
};

// A position in such a list. The list is read anew at every step, so that a
// walk reaches entries appended meanwhile and ends at the list's end as it is
// then.
template <class L, class Item>
class TSysLinkIterator : public TSysItemIteratorTraits<Item> {
 public:
  TSysLinkIterator() = default;
  TSysLinkIterator(const L* List, int32_t At) : list_(List), at_(At) {}
  Item* operator*() const { return list_->Items()[at_].*L::kField; }
  TSysLinkIterator& operator++() {
    ++at_;
    return *this;
  }
  TSysLinkIterator operator++(int) {
    TSysLinkIterator before = *this;
    ++at_;
    return before;
  }
  // Positions at or past the end are all the end.
  bool operator==(const TSysLinkIterator& Other) const { return Position() == Other.Position(); }
  bool operator!=(const TSysLinkIterator& Other) const { return Position() != Other.Position(); }
  // The entry the iterator stands on.
  auto* NodeAt() const { return list_->Items() + at_; }
  // The index of the entry, the list's count at the end.
  int32_t Position() const {
    const int32_t count = list_ ? list_->Count() : 0;
    return at_ < count ? at_ : count;
  }

 private:
  const L* list_ = nullptr;
  int32_t at_ = 0;
};

// Such a list from an entry to the end.
template <class L, class Item>
struct TSysLinkRange {
  static constexpr int32_t kEnd = INT32_MAX;
  const L* List = nullptr;
  int32_t From = 0;
  TSysLinkIterator<L, Item> begin() const { return {List, From}; }
  TSysLinkIterator<L, Item> end() const { return {List, kEnd}; }
  // What follows the position At of a walk over this range.
  TSysLinkRange After(const TSysLinkIterator<L, Item>& At) const { return {List, At.Position() + 1}; }
};

class TSysFacetLinks : public TSysLinkSlot<TSysFacetLinks, TSysFacetLink, TSysFacet, &TSysFacetLink::Facet> {};
using TSysFacetLinkIterator = TSysLinkIterator<TSysFacetLinks, TSysFacet>;
using TSysFacetLinkRange = TSysLinkRange<TSysFacetLinks, TSysFacet>;

class TSysEdgeLinks : public TSysLinkSlot<TSysEdgeLinks, TSysEdgeLink, TSysEdge, &TSysEdgeLink::Edge> {};
using TSysEdgeLinkIterator = TSysLinkIterator<TSysEdgeLinks, TSysEdge>;
using TSysEdgeLinkRange = TSysLinkRange<TSysEdgeLinks, TSysEdge>;

class TSysPtr : public TObject {
 public:
  explicit TSysPtr(void* AData) : Data(AData) {}
  TSysPtr* Next = nullptr;
  TSysPtr* Prev = nullptr;
  void* Data;
};

class TSysPtrList : public TSysPtrListOf<TSysPtr, void, &TSysPtr::Data>, public TObject {};

// One boundary loop or path: a chain of vertex nodes, a ring when Circular
// (then Last has no meaning and the last node is First->Prev).
class TSysEdgeVertexPtrList : public TObject {
 public:
  TSysEdgeVertexPtrList() = default;
  ~TSysEdgeVertexPtrList() override { Clear(); }
  TSysEdgeVertexPtrList(const TSysEdgeVertexPtrList&) = delete;
  TSysEdgeVertexPtrList& operator=(const TSysEdgeVertexPtrList&) = delete;

  void SetCircular(bool Value);
  TSysVertexPtr* Add(TSysVertex* Vertex);
  TSysVertexPtr* AddFirst(TSysVertex* Vertex);
  // Nothing when Cursor or First is nil; Cursor stays where it was.
  void InsertAfterCursor(TSysVertex* Vertex);
  void Delete(TSysVertexPtr* Node);
  void Clear();
  void AssignList(const TSysEdgeVertexPtrList& Source);
  // The first of equal distances; nil for an empty chain.
  TSysVertexPtr* FindNearest(const TVector3f& P) const;

  // for (TSysVertex* V : Loop) and for (TSysVertexPtr* Node : Loop.Nodes()):
  // once round the ring, or along the path.
  syslist::TNodeItemIterator<TSysVertexPtr, TSysVertex, &TSysVertexPtr::Vertex> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }
  syslist::TNodeRange<TSysVertexPtr> Nodes() const { return {First, Count}; }
  TSysVertexPtr* LastNode() const { return Circular ? (First ? First->Prev : nullptr) : Last; }

  bool Circular = false;
  TSysEdgeVertexPtrList* NextLoop = nullptr;
  TSysEdgeVertexPtrList* PrevLoop = nullptr;
  int32_t Count = 0;
  uint8_t Highlighted = 0;
  TSysVertexPtr* First = nullptr;
  TSysVertexPtr* Last = nullptr;
  TSysVertexPtr* Cursor = nullptr;
  // The loop's position in its boundary list, once loops are numbered.
  int32_t Index = 0;

 private:
  void LinkAtEnd(TSysVertexPtr* Node);
};

class TSysBoundaryList : public TObject {
 public:
  TSysBoundaryList() = default;
  ~TSysBoundaryList() override { Clear(); }
  TSysBoundaryList(const TSysBoundaryList&) = delete;
  TSysBoundaryList& operator=(const TSysBoundaryList&) = delete;

  TSysEdgeVertexPtrList* AddLoop();
  TSysEdgeVertexPtrList* AddLoopCopy(const TSysEdgeVertexPtrList& Loop);
  void Delete(TSysEdgeVertexPtrList* Loop);
  void Clear();
  void Assign(const TSysBoundaryList& Other);
  void AddList(const TSysBoundaryList& Other);

  // for (TSysEdgeVertexPtrList* Loop : Boundaries)
  syslist::TNodeIterator<TSysEdgeVertexPtrList, &TSysEdgeVertexPtrList::NextLoop> begin() const {
    return {First, Count};
  }
  syslist::TEnd end() const { return {}; }

  int32_t Count = 0;
  TSysEdgeVertexPtrList* First = nullptr;
  TSysEdgeVertexPtrList* Last = nullptr;
};

// ---------------------------------------------------------------------------
// Elements

// Persistent in property files as its position (a vector named "p"). Its
// XML hooks are registered for the class rather than inherited, which keeps
// a second virtual table pointer out of every vertex.
class TSysVertex : public TSysVertexAbstract {
  WB_CLASS(TSysVertex, TSysVertexAbstract)
  TSysVertex() = default;
  explicit TSysVertex(const TVector3f& P);
  TSysVertex(float AX, float AY, float AZ);
  static TSysVertex* CreateCopy(const TSysVertex& Source);
  // Frees the data object (scan data first leaves its neighbours' link
  // lists), the facet list and the edge list.
  ~TSysVertex() override;
  // Vertices come from slabs of their own: made one after the other (as a
  // load makes them, in ring order) they lie one after the other.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  TSysVertex(const TSysVertex&) = delete;
  TSysVertex& operator=(const TSysVertex&) = delete;

  TVector3f Position() const { return {X, Y, Z}; }
  void SetPosition(const TVector3f& P) {
    X = P.X;
    Y = P.Y;
    Z = P.Z;
  }

  // Copies position, Flags, VertexColor, Value, Tag and the spares, and a
  // deep copy of the data object chosen by its kind; the copy is not linked
  // (Facets nil) and Edges and LinkTarget are left alone.
  void Assign(const TPersistent& Source) override;
  // -1, 0 or 1 by Value.
  virtual int32_t CompareValue(const TSysVertex& Other) const;
  void WriteToXML(pugi::xml_node Node) const;
  void ReadFromXML(pugi::xml_node Node);
  // VertexColor is the one published property.
  static void DeclareProperties(TPropertyTable<TSysVertex>& p);

  // Per-vertex data (kinds of the per-vertex data family).
  void SetScanData(const TVector3f& Direction, float Value);
  void SetExtendedScanData(const TVector3f& Direction, const TVector3f& AuxVector, uint8_t AuxByte, uint8_t AuxByte2,
                           int16_t AuxWord1, int16_t AuxWord2, float Value);
  void SetCalibData(int32_t CalibInt1, int32_t CalibInt2, int16_t CalibWord, uint8_t CalibByte1, uint8_t CalibByte2,
                    uint8_t CalibByte3, const TVector3f& AuxVector, uint8_t AuxByte, int32_t CalibIndex,
                    float CalibValue, const TVector3f& CalibPosition);
  void SetSplineVertexData(const TVector3f& Origin, const TVector3f& Direction);
  void CopySplineVertexData(const TSysVertex& Source);
  void FreeData();
  // Gives the vertex a data object it owns from now on (the old one is freed).
  void SetData(TVeDataPermBase* AData);

  // The vertex's edges, an empty list given when absent.
  TSysEdgeLinks& GetEdgeList();
  // Appends the edge, giving the vertex a list when it has none (the bulk
  // build lays the rings out itself).
  void AddEdgePooled(TSysEdge* Edge);

  // Flags first: it fills the room behind the position; the words and
  // pointers follow, then the 32-bit fields, so that no padding lies between
  // them. The position, Flags, the links and the edges, which walks over the
  // mesh read, share the record's first 40 bytes. The data object is a
  // record reference (its classes come from the records' range), so it
  // pairs with VertexColor in one word.
  uint32_t Flags = 0;
  TSysFacetLinks Facets;
  TSysEdgeLinks Edges;
  TSysRef<TSysVertex> Next;
  TSysRef<TSysVertex> Prev;
  void* LinkTarget = nullptr;
  TSysRef<TVeDataPermBase> Data;
  uint32_t VertexColor = 0;
  float Value = 0.0f;
  int32_t Tag = 0;
  uint32_t Spare1 = 0;
  uint32_t Spare2 = 0;
};

class TSysFacet : public TSysFacetAbstract {
 public:
  TSysFacet() = default;
  // Frees the owned object and the whole texture chain.
  ~TSysFacet() override;
  // Facets made one by one (by edits, and by loads without a pool) come
  // from slabs shared by every model: a place freed by one model is taken
  // again by the next facet made anywhere, and a slab lives as long as the
  // program, so no facet outlives the memory it lies in. A bulk build's
  // pooled facets (TStaticSysFacet) take their model's pool instead.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  TSysFacet(const TSysFacet&) = delete;
  TSysFacet& operator=(const TSysFacet&) = delete;

  // The edge of side AIndex (see Edge), nil when it has none. The bulk
  // build's SetEdgePooled writes the same field as SetEdge.
  // Inline, as the edge build sets every side of every facet.
  TSysEdge* GetEdge(int32_t AIndex) {
    assert(AIndex >= 0 && AIndex < 3 && "corner index outside the facet");
    return Edge[AIndex];
  }
  void SetEdge(int32_t AIndex, TSysEdge* AEdge) {
    assert(AIndex >= 0 && AIndex < 3 && "corner index outside the facet");
    Edge[AIndex] = AEdge;
  }
  void SetEdgePooled(int32_t AIndex, TSysEdge* AEdge) { SetEdge(AIndex, AEdge); }
  // The corner index of V, 3 when V is not a corner.
  int32_t IndexOfVertex(const TSysVertex* V) const {
    return Vertex[0] == V ? 0 : Vertex[1] == V ? 1 : Vertex[2] == V ? 2 : 3;
  }
  bool HasVertex(const TSysVertex* V) const { return Vertex[0] == V || Vertex[1] == V || Vertex[2] == V; }
  // Turns the facet over: negated normals, corners 0 and 1 exchanged with
  // their corner normals and first texture pairs.
  void Flip();

  // The fields few facets carry, each read as its default while the facet
  // has no side record. A write of anything else makes the record; a write
  // that leaves every one of them at its default frees it again, so that the
  // scratch use of an operation leaves nothing behind.
  TSysTexture* GetTexCoords() const { return cold_ ? cold_->TexCoords : nullptr; }
  // The facet owns the chain from now on (the old one is not freed).
  void SetTexCoords(TSysTexture* T) {
    if (T) {
      Cold().TexCoords = T;
    } else if (cold_) {
      cold_->TexCoords = nullptr;
      DropColdIfDefault();
    }
  }
  TObject* GetOwnedObject() const { return cold_ ? cold_->OwnedObject : nullptr; }
  // The facet frees the object with itself (the old one is not freed).
  void SetOwnedObject(TObject* O) {
    if (O) {
      Cold().OwnedObject = O;
    } else if (cold_) {
      cold_->OwnedObject = nullptr;
      DropColdIfDefault();
    }
  }
  // Frees the owned object and clears it.
  void FreeOwnedObject() {
    if (cold_ == nullptr) return;
    delete cold_->OwnedObject;
    cold_->OwnedObject = nullptr;
    DropColdIfDefault();
  }
  void* GetTraceData() const { return cold_ ? cold_->TraceData : nullptr; }
  void SetTraceData(void* D) {
    if (D) {
      Cold().TraceData = D;
    } else if (cold_) {
      cold_->TraceData = nullptr;
      DropColdIfDefault();
    }
  }
  TVector3f GetCentroid() const { return cold_ ? cold_->Centroid : TVector3f{}; }
  void SetCentroid(const TVector3f& C);
  uint32_t GetColor() const { return cold_ ? cold_->Color : kDefaultColor; }
  void SetColor(uint32_t C) {
    if (C != kDefaultColor) {
      Cold().Color = C;
    } else if (cold_) {
      cold_->Color = C;
      DropColdIfDefault();
    }
  }
  // The spare word lies in the record itself (see spare1_).
  uint32_t GetSpare1() const { return spare1_; }
  void SetSpare1(uint32_t S) { spare1_ = S; }
  // Whether the facet has its side record (only tests and measurements ask).
  bool HasColdFields() const { return cold_ != nullptr; }

  static constexpr uint32_t kDefaultColor = 0x808080;

  // The fields that walks over the mesh touch come first, in one cache line;
  // the corner normals stay in the record because every load and normal
  // recompute writes them on every facet.
  // Edge[j] is the edge of the side from corner j-1 to corner j, nil while
  // the side has none (every side of a facet before the edge build and once
  // the edge list is freed).
  TSysRef<TSysVertex> Vertex[3];
  TSysRef<TSysFacet> Next;
  TSysRef<TSysEdge> Edge[3];
  TSysRef<TSysFacet> Prev;
  uint32_t Flags = 0;
  int32_t Index = 0;
  TVector3f Normal{};
  TVector3f CornerNormals[3] = {};

 private:
  // The side record lies among the mesh records (slabs of its size), so
  // that the facet names it by a reference as small as the others.
  struct TColdFields {
    static void* operator new(size_t Size);
    static void operator delete(void* P, size_t Size) noexcept;
    TSysTexture* TexCoords = nullptr;
    TObject* OwnedObject = nullptr;
    void* TraceData = nullptr;
    TVector3f Centroid{};
    uint32_t Color = kDefaultColor;
  };
  TColdFields& Cold() {
    if (cold_ == nullptr) cold_ = new TColdFields();
    return *cold_;
  }
  void DropColdIfDefault();
  TSysRef<TColdFields> cold_;
  // Fills the room behind the 32-bit reference. Operations number whole
  // meshes in it, and the native library's record handshake writes it, which
  // must not make a side record in memory the module does not manage.
  uint32_t spare1_ = 0;
};

class TStaticSysFacet : public TSysFacet, public TStaticPooled<TStaticSysFacet> {
 public:
  using TStaticPooled<TStaticSysFacet>::operator new;
  using TStaticPooled<TStaticSysFacet>::operator delete;
};

// The comparer that an edge may carry as its user data.
class TSysBaseCompare : public TObject {
 public:
  virtual int32_t Compare(const TSysBaseCompare& Other) const = 0;
};

// A class reference for edges: the model and the edge list create their
// edges through it, so a component can have the edges made as its own
// descendant of TSysEdge with extra fields.
struct TSysEdgeClassInfo {
  const char* Name;
  TSysEdge* (*Construct)();
};
using TSysEdgeClass = const TSysEdgeClassInfo*;

template <class E>
TSysEdgeClass SysEdgeClassOf();

// An edge's user data. Few edges carry one, so it is kept in a table beside
// the edges, keyed by the edge, instead of in every edge record; the member
// takes no room in the edge and reads like the pointer it stands for
// (e->UserData compared with nil or handed on as a TObject*). The edge
// writes it through SetUserData and frees it with itself.
class TSysEdgeUserData {
 public:
  TSysEdgeUserData() = default;
  TSysEdgeUserData(const TSysEdgeUserData&) = delete;
  TSysEdgeUserData& operator=(const TSysEdgeUserData&) = delete;

  operator TObject*() const { return Get(); }
  TObject* operator->() const { return Get(); }
  // Nil when the edge carries none.
  TObject* Get() const;

 private:
  friend class TSysEdge;
  // Stores Obj, nil takes the entry out; frees nothing.
  void Set(TObject* Obj);
};

class TSysEdge : public TObject {
 public:
  TSysEdge() = default;
  // Frees the user data.
  ~TSysEdge() override;
  TSysEdge(const TSysEdge&) = delete;
  TSysEdge& operator=(const TSysEdge&) = delete;
  // Edges of every class come from slabs (see TSysVertex).
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // A new edge of the class (nil: TSysEdge) between V0 and V1. Raises
  // "Edge vertices are not valid" when a vertex is nil or both are the same.
  static TSysEdge* CreateBetween(TSysEdgeClass Class, TSysVertex* V0, TSysVertex* V1);

  // Stores Facet in the slot of EndVertex ("Edge facet 0 is not nil",
  // "Edge facet 1 is not nil" when taken, "Wrong edge vertex" otherwise).
  virtual void SetFacet(TSysFacet* AFacet, TSysVertex* EndVertex);
  // Clears the slot holding Facet ("Facet not part of edge" when none does).
  virtual void RemoveFacet(TSysFacet* AFacet);
  // Told when an end vertex moved; edges with cached geometry override it.
  virtual TSysEdge* VertexMoved(TSysVertex* AVertex);
  // Copies facet slots, links, end vertices, Flags and Color. The user data
  // is not shared: this edge frees its own and keeps none, because two edges
  // holding one object would both free it.
  virtual void Assign(const TSysEdge& Source);
  // 0 unless the user data is a comparer; then its Compare with Other's
  // (which must be a comparer too, else EConvertError).
  virtual int32_t Compare(const TSysEdge& Other) const;

  void SetUserData(TObject* Obj);

  int32_t FacetCount() const { return (Facet[0] ? 1 : 0) + (Facet[1] ? 1 : 0); }
  TSysFacet* GetFacet(int32_t AIndex) const;
  TSysFacet* GetFacetAt(const TSysVertex* V) const {
    return V == Vertex[0] ? Facet[0] : V == Vertex[1] ? Facet[1] : nullptr;
  }
  TSysVertex* GetVertexOfFacet(const TSysFacet* F) const {
    return F == nullptr ? nullptr : F == Facet[0] ? Vertex[0] : F == Facet[1] ? Vertex[1] : nullptr;
  }
  TSysFacet* OtherFacet(const TSysFacet* F) const {
    return F == Facet[0] ? Facet[1] : F == Facet[1] ? Facet[0] : nullptr;
  }
  TSysVertex* OtherVertex(const TSysVertex* V) const {
    return V == Vertex[0] ? Vertex[1] : V == Vertex[1] ? Vertex[0] : nullptr;
  }
  bool HasEnds(const TSysVertex* A, const TSysVertex* B) const {
    return (Vertex[0] == A && Vertex[1] == B) || (Vertex[0] == B && Vertex[1] == A);
  }
  // For an edge with exactly one facet, the end vertex of the filled slot.
  TSysVertex* GetBoundaryVertex() const;

  // Takes no room (see TSysEdgeUserData); first, so that it lies inside the
  // record and no two edges share its address.
  [[no_unique_address]] TSysEdgeUserData UserData;
  TSysRef<TSysFacet> Facet[2];
  TSysRef<TSysEdge> Next;
  TSysRef<TSysEdge> Prev;
  TSysRef<TSysVertex> Vertex[2];
  uint32_t Flags = 0;
  uint32_t Color = 0x808080;
};

class TStaticSysEdge : public TSysEdge, public TStaticPooled<TStaticSysEdge> {
 public:
  using TStaticPooled<TStaticSysEdge>::operator new;
  using TStaticPooled<TStaticSysEdge>::operator delete;
};

template <class E>
TSysEdgeClass SysEdgeClassOf() {
  static const TSysEdgeClassInfo info{typeid(E).name(), []() -> TSysEdge* { return new E(); }};
  return &info;
}

class TSysEdgeList : public TObject {
 public:
  TSysEdgeList();
  // Frees every edge, then the pool.
  ~TSysEdgeList() override;
  TSysEdgeList(const TSysEdgeList&) = delete;
  TSysEdgeList& operator=(const TSysEdgeList&) = delete;

  // Nil stands for TSysEdge.
  void SetEdgeClass(TSysEdgeClass NewClass);
  TSysEdge* AddEdge(TSysVertex* V0, TSysVertex* V1);
  void Append(TSysEdge* Edge);
  // Unlinks and frees the edge.
  void Delete(TSysEdge* Edge);
  void Clear();
  void AndFlags(uint32_t Mask);

  // for (TSysEdge* E : *Model.EdgeList)
  syslist::TNodeIterator<TSysEdge, &TSysEdge::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  std::unique_ptr<TStaticMemoryManager> Pool;
  TSysEdgeClass EdgeClass;
  int32_t Count = 0;
  TSysEdge* First = nullptr;
  TSysEdge* Last = nullptr;
};

// ---------------------------------------------------------------------------
// Element lists

class TSysVertexList : public TSysVertexListAbstract {
 public:
  TSysVertexList();
  ~TSysVertexList() override;
  TSysVertexList(const TSysVertexList&) = delete;
  TSysVertexList& operator=(const TSysVertexList&) = delete;

  TSysVertexAbstract* GetFirst() const override { return First; }
  TSysVertexAbstract* GetLast() const override { return Last; }
  // Frees the search cube and every vertex; Circular keeps its value.
  void Clear() override;
  // A copy of every vertex in order with the scan-data neighbour links
  // re-made between the copies; the LinkTarget fields of both lists end as
  // the source's were. Raises EConvertError for another kind of list.
  void Assign(const TSysVertexListAbstract& Source) override;

  void SetCircular(bool Value);
  TSysVertex* Add(const TVector3f& P);
  TSysVertex* AddXYZ(int32_t ATag, float AX, float AY, float AZ);
  TSysVertex* AddCopy(const TSysVertex& Vertex);
  TSysVertex* Append(TSysVertex* Vertex);
  void AddListCopy(const TSysVertexList& Source);
  // Unlinks, leaves the search cube and frees the vertex.
  void Delete(TSysVertex* Vertex);
  // Takes the vertex out of the list without freeing it.
  void Unlink(TSysVertex* Vertex);

  // The first vertex whose X, Y and Z each differ from P's by less than
  // Tolerance; nil when none.
  TSysVertex* FindNear(const TVector3f& P, float Tolerance) const;
  void AndFlags(uint32_t Mask);
  void OrFlags(uint32_t Mask);
  void XorFlags(uint32_t Mask);
  TVector3f GetCenter();
  // Leaves the outputs untouched when empty.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const;
  // Over the vertices with bit 0 set (infinite bounds when none is).
  void GetMarkedBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const;

  // The search cube, built over the whole list with the automatic box and
  // cell size when there is none.
  TVertexSearchCubeAbstract* GetSearchCube();
  // Frees the old cube and builds a new one over the list; a nil Box takes
  // the vertices' bounds, a cell size of 0 the automatic size.
  void CreateSearchCube(const TpuBoundBox3f* Box, float CellSize);
  void FreeSearchCube();
  // Nothing without a cube.
  void SearchCubeInsert(TSysVertex* Vertex);
  void SearchCubeRemove(TSysVertex* Vertex);

  // Point files (model/files/kuSysCoreUnitPointFiles.cpp), chosen by extension:
  // PTA (binary, with per-point data), PTS and SCP (text lines), ASC (free
  // text), TBS (binary after a text header). Loading empties the list first
  // and leaves it empty when the file is refused; a missing file or another
  // extension reads nothing. Saving an unknown extension raises.
  void LoadFromFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  void SaveToFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  void LoadFromPTA(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  void LoadFromASC(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  void LoadFromTBS(const std::string& FileName);
  // Raises "Try to save empty point list" for an empty list.
  void SaveToPTA(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  void SaveToPTS(const std::string& FileName, TGauge* Gauge);
  void SaveToSCP(const std::string& FileName, TGauge* Gauge);
  void SaveToASC(const std::string& FileName, TGauge* Gauge);
  void SaveToASCStream(TStream& Stream, TGauge* Gauge);
  void SaveToTBS(const std::string& FileName);

  void MoveCenterToOrigin();
  void TranslateXYZ(float DX, float DY, float DZ);
  void Translate(const TVector3f& V);
  void FreeVertexData();
  // The facet list whose search cube files facets over these vertices (the
  // model's own), told when the list moves its vertices; nil for a list of
  // its own.
  TSysFacetList* FacetsOver = nullptr;

  // Walk helpers for both shapes: the successor of V, nil at the end.
  TSysVertex* NextOf(const TSysVertex* V) const {
    TSysVertex* n = V->Next;
    return n == First ? nullptr : n;
  }
  TSysVertex* LastVertex() const { return Circular ? (First ? First->Prev.Get() : nullptr) : Last; }

  // for (TSysVertex* V : Model.Vertices): once round the ring (model/core/
  // SysLinkedList.h says what the loop body may change).
  syslist::TNodeIterator<TSysVertex, &TSysVertex::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  bool Circular = false;
  std::unique_ptr<TVertexSearchCubeAbstract> SearchCube;
  int32_t Count = 0;
  TSysVertex* First = nullptr;
  TSysVertex* Last = nullptr;
  TVector3f Center{};

 private:
  void Link(TSysVertex* Vertex);
};

class TSysFacetList : public TSysFacetListAbstract {
 public:
  TSysFacetList();
  ~TSysFacetList() override;
  TSysFacetList(const TSysFacetList&) = delete;
  TSysFacetList& operator=(const TSysFacetList&) = delete;

  TSysFacetAbstract* GetFirst() const override { return First; }
  TSysFacetAbstract* GetLast() const override { return Last; }
  // Frees the search cube, every facet and the pool.
  void Clear() override;

  void CreatePool(int32_t ExpectedCount);
  // A new facet without corners: pooled when the list's pool is current.
  TSysFacet* AddEmpty();
  // With corners and the unit normal of (V2 - V1) x (V3 - V2); enters the
  // search cube.
  TSysFacet* Add(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3);
  // Normal, flags, spare, corner normals, colour and the first texture
  // record; no corners, no search-cube entry.
  TSysFacet* AddCopy(const TSysFacet& Facet);
  // Takes the facet out of the list without freeing it.
  void Unlink(TSysFacet* Facet);

  void SetFlags(uint32_t AValue);
  void AndFlags(uint32_t Mask);
  void OrFlags(uint32_t Mask);
  void XorFlags(uint32_t Mask);
  void SetColor(uint32_t AColor);
  void FlipFacets();
  void ClearTraceData();

  // As for the vertex list; a cube marked stale is built again first, with
  // the cell size it was made with and its box while that still holds every
  // facet (else the facets' bounds).
  TFacetSearchCubeAbstract* GetSearchCube();
  void CreateSearchCube(const TpuBoundBox3f* Box, float CellSize);
  void FreeSearchCube();
  // Nothing without a cube or while it is stale.
  void SearchCubeInsert(TSysFacet* Facet);
  void SearchCubeRemove(TSysFacet* Facet);
  // For code that moves corners in place rather than taking their facets
  // out of the cube and back: the cube files facets where their corners
  // were, so it is rebuilt on the next GetSearchCube.
  void MarkSearchCubeStale() { SearchCubeStale = SearchCube != nullptr; }
  bool IsSearchCubeStale() const { return SearchCubeStale; }

  void GetMeanEdgeLength(float& Mean) const;
  void GetEdgeLengthStats(float& Mean, float& StdDev) const;
  void GetMeanMaxEdgeLength(float& Mean, float& Max) const;
  float GetArea() const;
  TVector3f GetCenter();
  void MoveCenterToOrigin();

  // The facet whose crossing with the line Origin + t Direction lies nearest
  // to Origin (below 1000000; forward of Origin only with ForwardOnly), the
  // first of equal ones; MarkFlags are ORed into its flags. Nil when none.
  TSysFacet* PickFacet(const TVector3f& Origin, const TVector3f& Direction, uint8_t MarkFlags, bool ForwardOnly);

  // With links: the facets in both vertices' lists (F1 first, F2 second);
  // false when none is shared and also when a third turns up.
  bool GetEdgeFacets(TSysVertex* V1, TSysVertex* V2, TSysFacet*& F1, TSysFacet*& F2) const;
  // The node of V2's list whose facet also lies in V1's list and is not
  // Facet, V1's list scanned in order; nil when none.
  // The entry stays valid until V2's links change.
  static TSysFacetLink* FindNeighbour(const TSysFacet* Facet, TSysVertex* V1, TSysVertex* V2);

  // for (TSysFacet* F : Model.Facets), as for the vertex list.
  syslist::TNodeIterator<TSysFacet, &TSysFacet::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  std::unique_ptr<TFacetSearchCubeAbstract> SearchCube;
  std::unique_ptr<TStaticMemoryManager> Pool;
  // Marked stale (see MarkSearchCubeStale); the box (nil: automatic) and
  // cell size the cube was made with.
  bool SearchCubeStale = false;
  std::unique_ptr<TpuBoundBox3f> SearchCubeBox;
  float SearchCubeCellSize = 0;
  TVector3f Center{};
  int32_t Count = 0;
  TSysFacet* First = nullptr;
  TSysFacet* Last = nullptr;
};

// ---------------------------------------------------------------------------
// The model

using TSysFacetEvent = TSysEvent<TSysFacet*>;
using TSysVertexEvent = TSysEvent<TSysVertex*>;

class TSysModel : public TSysModelAbstract {
 public:
  TSysModel();
  ~TSysModel() override;
  TSysModel(const TSysModel&) = delete;
  TSysModel& operator=(const TSysModel&) = delete;

  void Clear() override;
  // Frees links and edges, then empties facets, vertices and boundaries.
  void ClearMesh();
  void FreeRenderData();
  // The level the model is drawn with: its own, or the display settings'
  // minimum when that is higher.
  uint8_t GetTransparencyLevel() const;
  // The model's display flags ORed with the display settings' global ones.
  uint8_t GetDisplayFlags() const;
  void ClearTextures(bool KeepFacetTexCoords);
  // Takes Data (Size bytes of RGBA pixels, copied) as the model's only
  // texture image, registered in Handler.
  TTextureImage* SetTexture(const void* AData, int32_t Size, bool KeepFacetTexCoords, TTextureHandler* Handler,
                            int32_t Width, int32_t Height);

  // Vertex-facet links.
  void BuildVertexFacetLinks(bool UsePool);
  void FreeVertexFacetLinks();
  // The links in one piece from what the caller that made the facets knows:
  // Corners holds the ring positions of every facet's corners, three a
  // facet in list order. The lists are the ones BuildVertexFacetLinks(true)
  // makes, without its look at each corner's vertex; links built before
  // are replaced. Raises EInvalidOperation, the links left as they were,
  // when Count is not the list's count or a position lies outside the ring.
  void LayOutVertexFacetLinks(const uint32_t* Corners, size_t Count);

  // Edges.
  void BuildEdgeList();
  TSysEdgeList* GetEdgeList();
  bool HasEdgeList() const { return EdgeList != nullptr; }
  void FreeEdgeList();
  void SetEdgeClass(TSysEdgeClass NewClass);
  void AttachEdge(TSysEdge* Edge);
  void DetachEdge(TSysEdge* Edge);
  void AddFacetEdges(TSysFacet* Facet);
  void RemoveFacetEdges(TSysFacet* Facet);
  // Raises "Edge list not created" without edge list.
  bool CanAddFacet(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3) const;
  TSysEdge* FindEdge(TSysVertex* V1, TSysVertex* V2) const;

  // Adding and deleting.
  TSysVertex* AddVertex(const TVector3f& P);
  TSysVertex* AddVertexXYZ(int32_t ATag, float AX, float AY, float AZ);
  TSysVertex* AddVertexCopy(const TSysVertex& Vertex);
  TSysVertex* AppendVertex(TSysVertex* Vertex);
  TSysFacet* AddEmptyFacet();
  TSysFacet* AddFacetCopy(const TSysFacet& Facet);
  TSysFacet* AddFacet(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3);
  void DeleteFacet(TSysFacet* Facet, bool DeleteIsolatedVertices);
  void DeleteVertex(TSysVertex* Vertex, bool DeleteIsolated);
  bool IsPointCloud() const { return Facets.Count == 0 && Vertices.Count > 0; }

  // Moving and local topology changes.
  void MoveVertex(TSysVertex* Vertex, const TVector3f& P);
  // After vertices were moved in place (SetPosition, not MoveVertex): the
  // facet cube is marked stale and the vertex cube freed, so that the next
  // query builds them over the present positions.
  void VerticesMoved();
  TSysVertex* SplitEdge(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, bool UpdateNormals);
  TSysVertex* SplitEdgeFacets(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, bool UpdateNormals, TSysFacet* F1,
                              TSysFacet* F2);
  // Collapses the side Keep-Remove onto Keep moved to P. Result is 0 when it
  // happened and -1 when it was refused, in which case nothing changed.
  // Returns Next moved off the facets that went.
  TSysFacet* ContractEdge(TSysVertex* Keep, TSysVertex* Remove, const TVector3f& P, int32_t& Result, TSysFacet* Next,
                          bool DeleteIsolated, bool Force);
  void FlipNormals();

  // Normals.
  void RecalcNormals(void* Reserved, bool FacetNormals, bool VertexNormals) override;
  // The crease rule with the facet's own normal counted twice.
  void CalcVertexCornerNormals(TSysVertex* Vertex, float CosCrease);

  // Copies, merging and placement (kuSysCoreUnitCopies.cpp).
  // The display attributes and the placement, nothing of the mesh.
  void AssignAttributes(const TSysModel& Source);
  // Clears the model and makes it a copy of Source (facets pooled); with
  // AttributesOnly only the attributes and textures. The copy has neither
  // links nor edges; an inconsistent Source leaves the model empty. Source's
  // links are built for the copy (and freed again when it had none) and its
  // facets' Index fields are overwritten.
  void Assign(TSysModel& Source, int32_t Reserved = 0, bool CopySplineModels = false, bool AttributesOnly = false);
  // A copy of the facets of Source with bit 0 set and of their corners; with
  // no such facet, of the vertices with bit 0.
  void AssignSelected(TSysModel& Source, int32_t Reserved, bool ClearVertexMarks);
  // Adds copies of Source's vertices and facets (only the selected ones and
  // their corners with SelectedOnly) behind the model's own.
  void AppendModel(TSysModel& Source, bool SelectedOnly);
  // Rebuilds the model from Source's facets with coincident corners welded
  // and every winding made to agree with the facet's stored normal.
  void AssignWelded(const TSysModel& Source, TGauge* Gauge);
  // Moves the model by M (row-major, translation in the last column);
  // normals are turned by its 3 x 3 part and not renormalised. Named apart
  // from the placement field Transform, which C++ cannot share a name with.
  void TransformBy(const TMatrix4x4f& M, bool TransformCornerNormals);
  void MoveCenterToOrigin();
  void SortFacetsByDepth(const TVector3f& ViewDir);
  // The inverse of the displayed placement, for points and for directions.
  void WorldToModel(const TVector3f& P, TVector3f& Q) const;
  void WorldToModelVector(const TVector3f& V, TVector3f& W) const;
  // Bounds of everything the model holds; six zeros when it holds nothing.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const;

  // Boundary loops (kuSysCoreUnitBoundaries.cpp); all need the vertex-facet links.
  // Marks every vertex with an open side with Flag (a bit below 0x80) + 2, answers how many; 0x80 is left clear.
  int32_t MarkBoundaryVertices(uint8_t Flag);
  // Appends the neighbours of Vertex that carry all of Flags and are met an
  // odd number of times over its facets, in order of their last meeting.
  void GetMarkedNeighbours(uint8_t Flags, TSysVertex* Vertex, TSysVertexPtrList& List);
  // Rebuilds Boundaries: one ring per traced loop of boundary vertices.
  void FindBoundaries();
  void TraceBoundary(TSysVertex* StartVertex);
  bool IsBoundaryEnd(TSysVertex* Start, TSysVertex* Previous, TSysVertex* Candidate);
  // With an edge list: the boundary edge that goes on from Edge's boundary
  // vertex with the smallest (largest) turn around the vertex normal; nil
  // without edge list or when Edge does not have exactly one facet.
  TSysEdge* GetNextBoundaryEdgeMinAngle(TSysEdge* Edge);
  TSysEdge* GetNextBoundaryEdgeMaxAngle(TSysEdge* Edge);

  // Model files (model/files). Saving replaces the file only once it is
  // completely written.
  void SaveToSTLFile(const std::string& FileName, TGauge* Gauge);
  void SaveToSTLStream(TStream& Stream, TGauge* Gauge);
  // Binary STL from a stream holding the whole file, text STL otherwise.
  // Raises on a file that is neither; the model is then empty.
  void LoadFromSTLStream(TStream& Stream, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo, bool Repair);
  void SavePointFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  // By extension. Raises for a missing file, an unknown extension and a
  // format whose reader or writer this build does not have.
  void LoadFromFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo, bool Repair);
  void SaveToFile(const std::string& FileName, TGauge* Gauge);
  // Clears the model and reads a VRML 2.0 file (plain or zipped) into it;
  // raises on a file that cannot be read.
  void LoadFromVRML(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  // The splines, mesh or points as a VRML 2.0 file, the texture as a JPEG of
  // the same name beside it.
  void SaveToVRML(const std::string& FileName, const std::string& NodeName, int32_t ProgressFrom, int32_t ProgressTo,
                  TGauge* Gauge);
  // The splines (two points or more) as polylines and polygons of an
  // enhanced metafile; raises when the file cannot be written.
  void SaveToEMF(const std::string& FileName);

  std::unique_ptr<TSysEdgeList> EdgeList;
  std::unique_ptr<TStaticMemoryManager> LinkPool;
  bool LinksBuilt = false;
  TSysEdgeClass EdgeClass = nullptr;
  TSysFacetEvent OnFacetRemoving;
  TSysFacetEvent OnFacetAdded;
  TSysVertexEvent OnVertexRemoving;
  std::unique_ptr<TObjectTransform> Transform;
  TObject* RenderObjects[7] = {};
  uint8_t RenderInvalid = 0;
  uint8_t RenderRefresh = 0;
  TCoreRenderer* Renderer = nullptr;
  bool KeepOwnColor = false;
  std::array<char, 20> HeaderText{};
  uint16_t AttributeVersion = 4;
  uint32_t Color = 0x808080;
  uint8_t ColorFlags = 1;
  uint8_t SmoothAngle = 40;
  uint8_t TransparencyLevel = 0;
  uint8_t TransparencyMode = 0;
  uint8_t EdgeLineWidth = 1;
  uint8_t BoundaryLineWidth = 4;
  uint8_t PointSize = 2;
  uint8_t DisplayFlags = 1;
  // How surfaces among the objects draw: 1 through GLU NURBS, 2 trimmed
  // tessellations and trimming curves, 4 knot lines, 8 only the boundary lines.
  uint8_t ObjectDisplayFlags = 6;
  uint32_t TextureFlags = 0;
  uint32_t VertexProgramFlags = 0;
  TSysFacetList Facets;
  TSysVertexList Vertices;
  TSysBoundaryList Boundaries;
  TTextureHandler* TextureHandler = nullptr;
  std::vector<TTextureImage*> Textures;
  TObject* VertexProgram = nullptr;

  // Reflectance (VertexProgramFlags bit 0 draws it): the material of each
  // facet that carries one, copied and freed with the facets, and the
  // model's definitions, owned.
  TSysBRDF* GetFacetBRDF(const TSysFacet* Facet) const { return reflectance_ ? reflectance_->Get(Facet) : nullptr; }
  void SetFacetBRDF(const TSysFacet* Facet, std::unique_ptr<TSysBRDF> BRDF);
  bool HasFacetBRDFs() const { return reflectance_ && reflectance_->HasFacets(); }
  std::vector<std::unique_ptr<TBRDFDefinition>>& BRDFDefinitions();
  // The first definition; null without one.
  TBRDFDefinition* FirstBRDFDefinition() const;
  // What the model carries besides its mesh; never nil.
  std::unique_ptr<TSysSplineList> Splines;
  std::unique_ptr<TSysSketchList> Sketches;
  std::unique_ptr<TSysObjectList> SysObjects;

 private:
  void FireFacetRemoving(TSysFacet* F) {
    if (OnFacetRemoving) OnFacetRemoving(F);
  }
  void FireFacetAdded(TSysFacet* F) {
    if (OnFacetAdded) OnFacetAdded(F);
  }
  void FireVertexRemoving(TSysVertex* V) {
    if (OnVertexRemoving) OnVertexRemoving(V);
  }
  // Frees the vertices' rings (pooled ones go with the edge pool) and
  // clears the facets' side edges.
  void FreeEdgeStructures();
  void LinkFacetToCorners(TSysFacet* F);
  void BuildPooledLinks();
  // Takes every ring vertex's link list away (links built or not).
  void DropLinkLists();
  // Each facet material of Source whose facet has a copy here goes with it.
  void CopyFacetBRDFs(const TSysModel& Source, const std::vector<TSysFacet*>& CopiesByIndex);

  std::unique_ptr<TSysReflectanceData> reflectance_;
};

// Sets the variable to nil, then frees the object through its destructor.
template <class T>
void SysFreeAndNil(T*& Obj) {
  T* p = Obj;
  Obj = nullptr;
  delete p;
}

// The same for a record reference (a vertex's data object).
template <class T, bool Compact>
void SysFreeAndNil(TSysRef<T, Compact>& Obj) {
  T* p = Obj.Get();
  Obj = nullptr;
  delete p;
}

// The (u, v) of the vertex in the first facet of its list that carries
// texture coordinates; false when there is none.
bool GetVertexTexCoord(const TSysVertex* Vertex, TVector2f& UV);
