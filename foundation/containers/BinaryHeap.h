#pragma once
// The priority queue of the mesh algorithms: a binary max-heap of objects
// keyed by a single, each object knowing its own position, so that an item
// whose key changed can be re-sorted in place and any item can be removed.
// The heap does not own its items.

#include <cstdint>

#include "platform/ObjectRoot.h"
#include "platform/PointerList.h"

class THeapObject : public TObject {
 public:
  // Position in the heap array; an item taken out keeps its last position.
  // -1 for an object that has never been in a heap.
  int32_t HeapIndex = -1;
  float Key = 0;
};

// Children of position i are 2i + 1 and 2i + 2. No item's key is larger than
// its parent's; equal keys are not reordered.
class THeap : public TPointerList<THeapObject> {
 public:
  void Push(THeapObject* item);
  // The item with the largest key; nil when the heap is empty.
  THeapObject* Pop();
  // Takes out the item at Index (EListError outside 0 .. Count - 1).
  THeapObject* Remove(int32_t index);
  // Restores the order after the key of the item at Index changed.
  void Update(int32_t index);
  void SiftUp(int32_t index);
  void SiftDown(int32_t index);
  void SwapItems(int32_t i, int32_t j);

  THeapObject* Top() const { return IsEmpty() ? nullptr : List()[0]; }
};
