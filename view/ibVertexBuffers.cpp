#include "view/ibVertexBuffers.h"

TVertexBufferList::~TVertexBufferList() {
  // Freed iteratively: a long chain must not recurse once per block.
  TVertexBufferList* next = Next;
  Next = nullptr;
  while (next != nullptr) {
    TVertexBufferList* after = next->Next;
    next->Next = nullptr;
    delete next;
    next = after;
  }
}
