/*
 * Manages the chained vertex blocks of the model cache: freeing a chain, growing a block's
 * parallel arrays together and finding its buffers for a context. The reflectance vectors are kept
 * apart from the other arrays and may end before the last vertex.
 */
#include "view/ibVertexBuffers.h"

#include <algorithm>
#include <cstddef>

TVertexBufferList::~TVertexBufferList() {
  // Freed iteratively: a long chain must not recurse once per block.
  TVertexBufferList* next = Next;
  Next = nullptr;
  while (next != nullptr) {
    TVertexBufferList* after = next->Next;
    // Detached first, so the destructor started by the delete finds no chain of its own to free.
    next->Next = nullptr;
    delete next;
    next = after;
  }
}

// Does not test for room; callers ask HasRoom before. With 2 vertices it grows Positions from 6 to
// 9 floats and answers 2.
int32_t TVertexBufferList::AppendVertex() {
  Positions.resize(Positions.size() + 3);
  Colors.resize(Colors.size() + 4);
  Normals.resize(Normals.size() + 3);
  if (FWithTexCoords) TexCoords.resize(TexCoords.size() + 3);
  return VertexCount++;
}

void TVertexBufferList::SetBRDFFrames(int32_t Index, const float* Frame1, const float* Frame2) {
  const size_t at = static_cast<size_t>(Index) * 3;
  // Index 4 needs 15 floats; growing to that fills the vertices skipped before it with zeros. Both
  // arrays keep the same length, so testing one is enough.
  if (BRDFFrame1.size() < at + 3) {
    BRDFFrame1.resize(at + 3);
    BRDFFrame2.resize(at + 3);
  }
  std::copy_n(Frame1, 3, BRDFFrame1.begin() + static_cast<std::ptrdiff_t>(at));
  std::copy_n(Frame2, 3, BRDFFrame2.begin() + static_cast<std::ptrdiff_t>(at));
}

bool TVertexBufferList::SameBRDFFrames(int32_t Index, const float* Frame1, const float* Frame2) const {
  const size_t at = static_cast<size_t>(Index) * 3;
  if (BRDFFrame1.size() < at + 3)
    return std::all_of(Frame1, Frame1 + 3, [](float v) { return v == 0; }) &&
           std::all_of(Frame2, Frame2 + 3, [](float v) { return v == 0; });
  return std::equal(Frame1, Frame1 + 3, BRDFFrame1.begin() + static_cast<std::ptrdiff_t>(at)) &&
         std::equal(Frame2, Frame2 + 3, BRDFFrame2.begin() + static_cast<std::ptrdiff_t>(at));
}

// The pointer goes into Buffers and is invalid once that vector grows. Null means there was no
// upload in RC.
TVertexBufferList::TContextBuffers* TVertexBufferList::FindBuffers(const void* RC) {
  for (TContextBuffers& b : Buffers)
    if (b.RC == RC) return &b;
  return nullptr;
}
