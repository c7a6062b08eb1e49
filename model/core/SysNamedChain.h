#pragma once
// Linking for the model's owning chains whose ends, count and node links
// carry their own names (FirstSpline / NextSpline, FirstSketch, FirstObject
// ...): append, unlink with the ends fixed and the node's links cleared, and
// a membership test, over a description of those names.

#include <cstdint>

namespace syschain {

template <class L, class N>
struct TChain {
  N* L::*First;
  N* L::*Last;
  int32_t L::*Count;
  N* N::*Next;
  N* N::*Prev;
};

template <class L, class N>
void LinkLast(L& List, N* Node, const TChain<L, N>& C) {
  Node->*C.Next = nullptr;
  Node->*C.Prev = List.*C.Last;
  if (List.*C.Last)
    (List.*C.Last)->*C.Next = Node;
  else
    List.*C.First = Node;
  List.*C.Last = Node;
  ++(List.*C.Count);
}

template <class L, class N>
bool Contains(const L& List, const N* Node, const TChain<L, N>& C) {
  if (Node == nullptr) return false;
  for (const N* n = List.*C.First; n; n = n->*C.Next)
    if (n == Node) return true;
  return false;
}

// The node must be in the list. Its links are cleared, so that nothing it
// does later (its destructor relinking its neighbours) reaches the list.
template <class L, class N>
void Unlink(L& List, N* Node, const TChain<L, N>& C) {
  if (Node->*C.Prev)
    (Node->*C.Prev)->*C.Next = Node->*C.Next;
  else
    List.*C.First = Node->*C.Next;
  if (Node->*C.Next)
    (Node->*C.Next)->*C.Prev = Node->*C.Prev;
  else
    List.*C.Last = Node->*C.Prev;
  Node->*C.Next = Node->*C.Prev = nullptr;
  --(List.*C.Count);
}

}  // namespace syschain
