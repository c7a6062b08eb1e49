#pragma once
// The boundary ring that the mesh coders walk along: a circular list of
// nodes kept in one array (a million-facet walk makes and drops nodes all the
// time), each with an item and a state tag.

#include <cstdint>
#include <vector>

template <class Item>
class TCodingRing {
 public:
  struct TNode {
    Item Value;
    int32_t Next;
    int32_t Prev;
    int32_t State;
  };

  void Clear() {
    nodes_.clear();
    free_ = -1;
    First = -1;
    Count = 0;
  }
  // At the end, before First.
  int32_t Append(Item Value) {
    if (First < 0) {
      const int32_t n = Make(Value);
      nodes_[n].Next = nodes_[n].Prev = n;
      First = n;
      Count = 1;
      return n;
    }
    return InsertAfter(nodes_[First].Prev, Value);
  }
  int32_t InsertAfter(int32_t At, Item Value) {
    const int32_t n = Make(Value);
    const int32_t after = nodes_[At].Next;
    nodes_[n].Prev = At;
    nodes_[n].Next = after;
    nodes_[At].Next = n;
    nodes_[after].Prev = n;
    ++Count;
    return n;
  }
  void Delete(int32_t Node) {
    TNode& node = nodes_[Node];
    if (--Count == 0) {
      First = -1;
    } else {
      nodes_[node.Prev].Next = node.Next;
      nodes_[node.Next].Prev = node.Prev;
      if (First == Node) First = node.Next;
    }
    node.Next = free_;
    free_ = Node;
  }

  TNode& operator[](int32_t Node) { return nodes_[Node]; }
  const TNode& operator[](int32_t Node) const { return nodes_[Node]; }
  int32_t Next(int32_t Node) const { return nodes_[Node].Next; }
  int32_t Prev(int32_t Node) const { return nodes_[Node].Prev; }
  const Item& ValueOf(int32_t Node) const { return nodes_[Node].Value; }

  int32_t First = -1;
  int32_t Count = 0;

 private:
  int32_t Make(Item Value) {
    int32_t n;
    if (free_ >= 0) {
      n = free_;
      free_ = nodes_[n].Next;
      nodes_[n] = TNode{Value, -1, -1, 0};
    } else {
      n = static_cast<int32_t>(nodes_.size());
      nodes_.push_back(TNode{Value, -1, -1, 0});
    }
    return n;
  }

  std::vector<TNode> nodes_;
  int32_t free_ = -1;
};
