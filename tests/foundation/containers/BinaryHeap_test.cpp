/*
 * Checks a max-heap of pointers to objects that each carry their own Key and HeapIndex. The fixed
 * cases cover pop order, equal keys, re-sorting after a key change and removal by position. A long
 * random run then repeats the same operations beside a multiset, whose largest key must equal the
 * one popped. Valid ties the cases together by walking the heap's array and comparing each stored
 * HeapIndex with the real position, since Update and Remove are called with that index.
 */
#include "foundation/containers/BinaryHeap.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/Exceptions.h"

namespace {

class TItem : public THeapObject {
 public:
  TItem(float key, int id) : Id(id) { Key = key; }
  int Id;
};

// Heap order and every item's position.
::testing::AssertionResult Valid(const THeap& heap) {
  for (int32_t i = 0; i < heap.Count(); ++i) {
    THeapObject* item = heap.List()[i];
    if (item->HeapIndex != i) return ::testing::AssertionFailure() << "HeapIndex " << item->HeapIndex << " at " << i;
    // The parent of i is at (i - 1) / 2, so positions 1 and 2 both compare with 0. The strict
    // comparison lets a child equal its parent.
    if (i > 0 && heap.List()[(i - 1) / 2]->Key < item->Key)
      return ::testing::AssertionFailure() << "key above its parent at " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(BinaryHeap, PopsLargestFirstAndNilWhenEmpty) {
  THeap heap;
  EXPECT_EQ(heap.Pop(), nullptr);
  TItem a(1, 0), b(3, 1), c(2, 2);
  heap.Push(&a);
  heap.Push(&b);
  heap.Push(&c);
  EXPECT_EQ(heap.Pop(), &b);
  EXPECT_EQ(heap.Pop(), &c);
  EXPECT_EQ(heap.Pop(), &a);
  EXPECT_EQ(a.HeapIndex, 0);  // the position it left from
  EXPECT_EQ(heap.Pop(), nullptr);
}

TEST(BinaryHeap, EqualKeysAreNotReordered) {
  THeap heap;
  TItem first(5, 0), second(5, 1), low(1, 2);
  heap.Push(&first);
  heap.Push(&low);
  // It arrives at position 2, whose parent is (2 - 1) / 2 = 0. As 5 is not above 5, it stays
  // there.
  heap.Push(&second);  // stops below the equal first item
  EXPECT_EQ(heap.List()[0], &first);
  EXPECT_EQ(second.HeapIndex, 2);
  EXPECT_EQ(static_cast<TItem*>(heap.Pop())->Key, 5);
  EXPECT_EQ(static_cast<TItem*>(heap.Pop())->Key, 5);
  EXPECT_TRUE(Valid(heap));
}

TEST(BinaryHeap, UpdateMovesAChangedItemEitherWayAndRemoveTakesAnyItem) {
  THeap heap;
  std::vector<std::unique_ptr<TItem>> items;
  for (int i = 0; i < 7; ++i) {
    items.push_back(std::make_unique<TItem>(static_cast<float>(10 * i), i));
    heap.Push(items.back().get());
  }
  TItem* low = items[1].get();
  // Changing Key moves nothing by itself. HeapIndex still names the old place, which is what
  // Update needs.
  low->Key = 100;
  heap.Update(low->HeapIndex);
  EXPECT_EQ(low->HeapIndex, 0);
  EXPECT_TRUE(Valid(heap));
  low->Key = -1;
  heap.Update(0);  // at the top only sifting down
  // With -1 it is strictly the smallest of seven items, so it must end in a leaf, and the leaves
  // are positions 3 to 6.
  EXPECT_GT(low->HeapIndex, 2);
  EXPECT_TRUE(Valid(heap));

  THeapObject* last = heap.List()[heap.Count() - 1];
  std::vector<THeapObject*> before(heap.List(), heap.List() + heap.Count() - 1);
  EXPECT_EQ(heap.Remove(heap.Count() - 1), last);
  EXPECT_EQ(std::vector<THeapObject*>(heap.List(), heap.List() + heap.Count()), before);  // nothing re-ordered
  TItem* middle = items[3].get();
  EXPECT_EQ(heap.Remove(middle->HeapIndex), middle);
  EXPECT_TRUE(Valid(heap));
  EXPECT_THROW(heap.Remove(heap.Count()), EListError);
  EXPECT_THROW(heap.Remove(-1), EListError);
}

TEST(BinaryHeap, LongRandomSequencesMatchAMultiset) {
  std::mt19937 random(11);
  THeap heap;
  std::multiset<float> keys;
  std::vector<std::unique_ptr<TItem>> store;
  std::vector<TItem*> inHeap;
  auto forget = [&](THeapObject* item) {
    // Erasing through an iterator drops one entry. Erasing by value would drop every equal key and
    // break the Count comparison.
    keys.erase(keys.find(item->Key));
    for (auto& p : inHeap)
      if (p == item) {
        p = inHeap.back();
        inHeap.pop_back();
        break;
      }
  };
  for (int step = 0; step < 20000; ++step) {
    int op = static_cast<int>(random() % 10);
    // Only 200 values are possible, -100 to 99, so ties are frequent.
    float key = static_cast<float>(random() % 200) - 100;  // many equal keys
    if (op < 4 || inHeap.empty()) {
      store.push_back(std::make_unique<TItem>(key, step));
      heap.Push(store.back().get());
      inHeap.push_back(store.back().get());
      keys.insert(key);
    } else if (op < 6) {
      THeapObject* top = heap.Pop();
      ASSERT_EQ(top->Key, *keys.rbegin());
      // Among equal keys the heap may pop a different item than expected, so the one returned is
      // looked up by pointer.
      forget(top);
    } else if (op < 8) {
      TItem* item = inHeap[random() % inHeap.size()];
      // The old key has to leave the multiset before it is overwritten, or it could no longer be
      // found.
      keys.erase(keys.find(item->Key));
      item->Key = key;
      keys.insert(key);
      heap.Update(item->HeapIndex);
    } else {
      TItem* item = inHeap[random() % inHeap.size()];
      ASSERT_EQ(heap.Remove(item->HeapIndex), item);
      forget(item);
    }
    ASSERT_EQ(heap.Count(), static_cast<int32_t>(keys.size()));
    if (step % 97 == 0) {
      ASSERT_TRUE(Valid(heap)) << step;
    }
  }
  ASSERT_TRUE(Valid(heap));
  while (!keys.empty()) {
    ASSERT_EQ(heap.Pop()->Key, *keys.rbegin());
    keys.erase(std::prev(keys.end()));
  }
  EXPECT_TRUE(heap.IsEmpty());
}

}  // namespace
