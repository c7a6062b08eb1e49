/*
 * Moves one item along a single path and writes it down once, where it comes to rest. Push appends
 * and climbs; Pop and Remove swap the wanted item with the last, shrink the array at its end, then
 * re-sort whatever filled the gap. Each move also rewrites HeapIndex.
 */
#include "foundation/containers/BinaryHeap.h"

void THeap::Push(THeapObject* item) {
  int32_t index = Add(item);
  item->HeapIndex = index;
  SiftUp(index);
}

THeapObject* THeap::Pop() {
  if (IsEmpty()) return nullptr;
  int32_t last = Count() - 1;
  SwapItems(0, last);
  THeapObject* item = List()[last];
  Delete(last);
  if (!IsEmpty()) SiftDown(0);
  return item;
}

THeapObject* THeap::Remove(int32_t index) {
  CheckIndex(index);
  int32_t last = Count() - 1;
  SwapItems(index, last);
  THeapObject* item = List()[last];
  Delete(last);
  // The item moved into Index may belong higher or lower.
  if (index != last) Update(index);
  return item;
}

void THeap::Update(int32_t index) {
  CheckIndex(index);
  THeapObject** a = List();
  // One direction is enough, as only this item is out of order. Position 4 is compared with
  // position (4 - 1) / 2 = 1.
  if (index > 0 && a[index]->Key > a[(index - 1) / 2]->Key) {
    SiftUp(index);
  } else {
    SiftDown(index);
  }
}

void THeap::SiftUp(int32_t index) {
  THeapObject** a = List();
  THeapObject* item = a[index];
  while (index > 0) {
    int32_t parent = (index - 1) / 2;
    if (!(a[parent]->Key < item->Key)) break;
    a[index] = a[parent];
    a[index]->HeapIndex = index;
    index = parent;
  }
  a[index] = item;
  item->HeapIndex = index;
}

void THeap::SiftDown(int32_t index) {
  THeapObject** a = List();
  THeapObject* item = a[index];
  const int32_t count = Count();
  for (;;) {
    int32_t child = 2 * index + 1;
    if (child >= count) break;
    // The larger child must move up, since it becomes the parent of the other one.
    if (child + 1 < count && a[child + 1]->Key > a[child]->Key) ++child;
    if (!(a[child]->Key > item->Key)) break;
    a[index] = a[child];
    a[index]->HeapIndex = index;
    index = child;
  }
  a[index] = item;
  item->HeapIndex = index;
}

void THeap::SwapItems(int32_t i, int32_t j) {
  THeapObject** a = List();
  THeapObject* t = a[i];
  a[i] = a[j];
  a[j] = t;
  a[i]->HeapIndex = i;
  a[j]->HeapIndex = j;
}
