#pragma once
// Node linking shared by the model's intrusive lists: every list has Count,
// First and Last, every node Next and Prev. Lists that can be rings (the
// vertex list, boundary loops) also have Circular; a ring keeps only First,
// its last node being First->Prev.

#include <cstddef>
#include <cstdint>

// The grow step of the model's static pools.
constexpr int64_t kSysPoolGrowBlock = 0x80000;

namespace syslist {

// The end of every walk below: a walk knows by itself when it is done. Our
// own type rather than std::default_sentinel_t, which would cost every
// includer <iterator>.
struct TEnd {};

// Range-for over a list's nodes, for either shape: the nodes that are in the
// list when the walk begins, each once, in list order. The successor is read
// before a node is handed out, so the loop body may unlink or free the node
// it is given (but no other); nodes it adds are not visited. Link names the
// node's successor field.
template <class N, auto Link>
class TNodeIterator {
 public:
  using value_type = N*;
  using difference_type = std::ptrdiff_t;

  TNodeIterator() = default;
  TNodeIterator(N* first, int32_t count) : node_(count > 0 ? first : nullptr), left_(count) {
    if (node_) next_ = node_->*Link;
  }
  N* operator*() const { return node_; }
  TNodeIterator& operator++() {
    node_ = --left_ > 0 ? next_ : nullptr;
    if (node_) next_ = node_->*Link;
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(TEnd) const { return node_ == nullptr; }

 private:
  N* node_ = nullptr;
  N* next_ = nullptr;
  int32_t left_ = 0;
};

// The range of a list with Count and First whose nodes link through Link.
template <class N, auto Link = &N::Next>
struct TNodeRange {
  N* First;
  int32_t Count;
  TNodeIterator<N, Link> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }
};

// The items a list's nodes reference, in the walk of TNodeIterator.
template <class N, class Item, auto Field>
class TNodeItemIterator {
 public:
  using value_type = Item*;
  using difference_type = std::ptrdiff_t;

  TNodeItemIterator() = default;
  TNodeItemIterator(N* first, int32_t count) : nodes_(first, count) {}
  Item* operator*() const { return (*nodes_)->*Field; }
  TNodeItemIterator& operator++() {
    ++nodes_;
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(TEnd s) const { return nodes_ == s; }

 private:
  TNodeIterator<N, &N::Next> nodes_;
};

// The successor of Node in either shape of list, nil at the end.
template <class L, class N>
inline N* NextIn(const L& list, const N* node) {
  if constexpr (requires { list.Circular; })
    if (list.Circular) return node->Next == list.First ? nullptr : node->Next;
  return node->Next;
}

// The first block of a pool estimated to need Estimate bytes. Small meshes
// start with at most one grow block; a large one gets its whole estimate at
// once, so that the pool can back it with huge pages (should that block not
// be had, the pool falls back to grow blocks by itself).
inline int64_t FirstPoolBlock(int64_t estimate) {
  return estimate > 8 * kSysPoolGrowBlock || estimate < kSysPoolGrowBlock ? estimate : kSysPoolGrowBlock;
}

template <class L, class N>
inline void LinkLast(L& list, N* node) {
  node->Next = nullptr;
  node->Prev = list.Last;
  if (list.Last)
    list.Last->Next = node;
  else
    list.First = node;
  list.Last = node;
  ++list.Count;
}

template <class L, class N>
inline void LinkFirst(L& list, N* node) {
  node->Prev = nullptr;
  node->Next = list.First;
  if (list.First)
    list.First->Prev = node;
  else
    list.Last = node;
  list.First = node;
  ++list.Count;
}

// After Node; at the end when After is nil or Last.
template <class L, class N>
inline void LinkAfter(L& list, N* node, N* after) {
  if (after == nullptr || after == list.Last) {
    LinkLast(list, node);
    return;
  }
  node->Prev = after;
  node->Next = after->Next;
  after->Next->Prev = node;
  after->Next = node;
  ++list.Count;
}

template <class L, class N>
inline void Unlink(L& list, N* node) {
  if (node->Prev)
    node->Prev->Next = node->Next;
  else
    list.First = node->Next;
  if (node->Next)
    node->Next->Prev = node->Prev;
  else
    list.Last = node->Prev;
  node->Next = nullptr;
  node->Prev = nullptr;
  --list.Count;
}

// Frees every node through its own class (pooled nodes give nothing back).
template <class L>
inline void DeleteAll(L& list) {
  auto* node = list.First;
  while (node) {
    decltype(node) next = node->Next;
    delete node;
    node = next;
  }
  list.First = nullptr;
  list.Last = nullptr;
  list.Count = 0;
}

// Turns a linear list into a ring or back.
template <class L>
inline void SetCircular(L& list, bool circular) {
  if (list.Circular == circular) return;
  list.Circular = circular;
  if (list.First == nullptr) {
    list.Last = nullptr;
    return;
  }
  if (circular) {
    list.Last->Next = list.First;
    list.First->Prev = list.Last;
    list.Last = nullptr;
  } else {
    list.Last = list.First->Prev;
    list.Last->Next = nullptr;
    list.First->Prev = nullptr;
  }
}

// At the end of either shape; in a ring that is just before First.
template <class L, class N>
inline void LinkAtEnd(L& list, N* node) {
  if (!list.Circular) {
    LinkLast(list, node);
    return;
  }
  if (list.First == nullptr) {
    node->Next = node;
    node->Prev = node;
    list.First = node;
  } else {
    N* last = list.First->Prev;
    node->Prev = last;
    node->Next = list.First;
    last->Next = node;
    list.First->Prev = node;
  }
  ++list.Count;
}

// Unlinks a node of either shape that is not the only one.
template <class L, class N>
inline void UnlinkFromEither(L& list, N* node) {
  if (!list.Circular) {
    Unlink(list, node);
    return;
  }
  if (list.First == node) list.First = node->Next;
  node->Prev->Next = node->Next;
  node->Next->Prev = node->Prev;
  node->Next = nullptr;
  node->Prev = nullptr;
  --list.Count;
}

}  // namespace syslist
