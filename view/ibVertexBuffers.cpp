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

int32_t TVertexBufferList::AppendVertex() {
  Positions.resize(Positions.size() + 3);
  Colors.resize(Colors.size() + 4);
  Normals.resize(Normals.size() + 3);
  TexCoords.resize(TexCoords.size() + 3);
  return VertexCount++;
}

TVertexBufferList::TContextBuffers* TVertexBufferList::FindBuffers(const void* RC) {
  for (TContextBuffers& b : Buffers)
    if (b.RC == RC) return &b;
  return nullptr;
}
