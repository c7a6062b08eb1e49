/*
 * Checks a list of object pointers that may or may not own its items. Every TNamed writes its name
 * into the fixture's freed vector when destroyed, so a test reads from one string which items were
 * deleted and in what order. Names shows the list's present contents in the same form. Together
 * they separate operations that delete items from those that only move or drop pointers.
 */
#include "foundation/containers/CustomObjectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its destruction by name.
class TNamed : public TObject {
 public:
  TNamed(std::string name, std::vector<std::string>& freed) : Name(std::move(name)), freed_(freed) {}
  ~TNamed() override { freed_.push_back(Name); }
  std::string Name;

 private:
  std::vector<std::string>& freed_;
};

// The freed vector belongs to the fixture and so outlives the lists local to a test body; items
// destroyed with those lists can still record their names.
class CustomObjectList : public ::testing::Test {
 protected:
  TNamed* Make(const std::string& name) { return new TNamed(name, freed); }
  // A list (a, b, c, ...) of new items.
  void Fill(TCustomObjectList& list, const std::string& names) {
    for (char c : names) list.Add(Make(std::string(1, c)));
  }
  static std::string Names(const TCustomObjectList& list) {
    std::string s;
    // An empty slot shows as "-", so "b-" means b followed by a null item.
    for (TObject* item : list) s += item ? static_cast<TNamed*>(item)->Name : "-";
    return s;
  }
  std::string Freed() const {
    std::string s;
    for (auto& n : freed) s += n;
    return s;
  }
  std::vector<std::string> freed;
};

TEST_F(CustomObjectList, OwningListFreesOnDeleteRemoveClearAndCountButNotOnExtract) {
  TCustomObjectList list(/*ownsObjects=*/true);
  Fill(list, "abcdef");
  list.Delete(0);
  EXPECT_EQ(Freed(), "a");
  // With a gone the list is b, c, d, e, f, so index 1 is c. Once c is removed the same index gives
  // d.
  TObject* c = list.Get(1);
  EXPECT_EQ(list.Remove(c), 1);
  EXPECT_EQ(Freed(), "ac");
  TObject* d = list.Get(1);
  EXPECT_EQ(list.Extract(d), d);
  EXPECT_EQ(Freed(), "ac");
  EXPECT_EQ(Names(list), "bef");
  list.SetCount(2);  // every reduction of Count deletes
  EXPECT_EQ(Freed(), "acf");
  list.Clear();
  EXPECT_EQ(Freed(), "acfeb");  // from the end
  EXPECT_EQ(list.Count(), 0);
  // Extract handed d back without deleting it, so the test has to.
  delete d;
}

TEST_F(CustomObjectList, NonOwningListNeverFreesAndDestructionFreesOwnedOnly) {
  TNamed* keep[3];
  {
    TCustomObjectList shared(/*ownsObjects=*/false);
    for (int i = 0; i < 3; ++i) shared.Add(keep[i] = Make(std::string(1, char('x' + i))));
    shared.Delete(0);
    shared.Clear();
  }
  EXPECT_TRUE(freed.empty());
  {
    TCustomObjectList owning(/*ownsObjects=*/true);
    // The items survived the first list and now get an owner. Its destructor frees from the end
    // and passes over the null, giving z, y, x.
    for (TNamed* item : keep) owning.Add(item);
    owning.Add(nullptr);  // nil items are allowed and never freed
  }
  EXPECT_EQ(Freed(), "zyx");
}

TEST_F(CustomObjectList, DeleteFastMovesTheLastItemIntoTheGap) {
  TCustomObjectList list(/*ownsObjects=*/true);
  Fill(list, "abc");
  list.DeleteFast(0);
  EXPECT_EQ(Names(list), "cb");
  EXPECT_EQ(Freed(), "a");
  list.DeleteFast(1);  // the last index: nothing exchanged
  EXPECT_EQ(Names(list), "c");
  EXPECT_EQ(Freed(), "ab");
  // One item is left, so index 1 is already out of range.
  EXPECT_THROW(list.DeleteFast(1), EListError);
}

TEST_F(CustomObjectList, SetItemDoesNotFreeWhatItOverwrites) {
  TCustomObjectList list(/*ownsObjects=*/true);
  Fill(list, "ab");
  // SetItem below overwrites the only slot that holds a, so the pointer is kept here to delete it
  // later.
  TObject* a = list.GetItem(0);
  list.SetItem(0, list.GetItem(1));
  // After the previous line b stands in both slots. Clearing one keeps the owning list from
  // deleting it twice.
  list.SetItem(1, nullptr);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(Names(list), "b-");
  delete a;
  // Drops the record of a, so that the next check sees only what Put deletes.
  freed.clear();
  // Put, the checked store of the plain list, does delete the old item.
  list.Put(0, Make("n"));
  EXPECT_EQ(Freed(), "b");
}

TEST_F(CustomObjectList, CopyFromFreesOwnItemsAndSharesTheSourceItems) {
  TCustomObjectList source(/*ownsObjects=*/true);
  Fill(source, "xyz");
  {
    TCustomObjectList copy(/*ownsObjects=*/true);
    Fill(copy, "ab");
    copy.CopyFrom(source);
    EXPECT_EQ(Freed(), "ba");
    EXPECT_EQ(Names(copy), "xyz");
    EXPECT_EQ(copy.Get(1), source.Get(1));
    // Both lists hold the same x, y and z. If this one still owned them, they would be deleted
    // here and again by the source.
    copy.OwnsObjects = false;  // the copies still belong to the source
  }
  EXPECT_EQ(Freed(), "ba");
  TCustomObjectList appended(/*ownsObjects=*/false);
  appended.Add(source.Get(2));
  appended.AddList(source);
  // Appending a list to itself must add just the four items present at the start: z, x, y, z
  // becomes the same four twice.
  appended.AddList(appended);
  EXPECT_EQ(Names(appended), "zxyzzxyz");
}

TEST_F(CustomObjectList, CapacityGrowsTo16ThenDoubles) {
  // Owning must be off, as one object on the stack fills all 65 slots.
  TCustomObjectList list(/*ownsObjects=*/false);
  EXPECT_EQ(list.Capacity(), 0);
  std::vector<int32_t> capacities;
  TObject dummy;
  for (int i = 1; i <= 65; ++i) {
    list.Add(&dummy);
    // These counts lie at the first item, at a full list of 16 and just past 16, 32 and 64, where
    // the capacity has to grow.
    if (i == 1 || i == 16 || i == 17 || i == 33 || i == 65) capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{16, 16, 32, 64, 128}));
}

TEST_F(CustomObjectList, MoveItemShiftsTheItemsBetween) {
  struct Case {
    int32_t from, to;
    const char* result;
  } cases[] = {{0, 2, "bcad"}, {2, 0, "cabd"}, {1, 1, "abcd"}, {3, 0, "dabc"}, {0, 3, "bcda"}};
  for (const Case& c : cases) {
    TCustomObjectList list(/*ownsObjects=*/true);
    Fill(list, "abcd");
    // The target is the item's index in the finished list: moving 0 to 2 takes a out, leaving bcd,
    // and puts it back at index 2 for bcad.
    list.MoveItem(c.from, c.to);
    EXPECT_EQ(Names(list), c.result) << c.from << " -> " << c.to;
  }
  // Five cases of four items each give 20, so no item was lost or deleted twice.
  EXPECT_EQ(freed.size(), 20u);  // moving notifies nobody; the lists freed their items at the end
}

TEST_F(CustomObjectList, FreeItemsFreesEvenWhenNotOwningAndKeepsTheSlots) {
  TCustomObjectList list(/*ownsObjects=*/false);
  Fill(list, "abc");
  list.FreeItems();
  EXPECT_EQ(Freed(), "abc");
  EXPECT_EQ(list.Count(), 3);
  // The slots are set to null, so no pointer to a deleted item remains in the list.
  EXPECT_EQ(Names(list), "---");
}

TEST_F(CustomObjectList, CheckedOperationsRaiseTheListIndexError) {
  TCustomObjectList list(/*ownsObjects=*/true);
  Fill(list, "ab");
  EXPECT_THROW(list.Get(2), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  // Insert accepts an index equal to Count, which appends. With two items 2 is valid, as used
  // further down, and 3 is not.
  EXPECT_THROW(list.Insert(3, nullptr), EListError);
  // Capacity may not fall below the two items held.
  EXPECT_THROW(list.SetCapacity(1), EListError);
  try {
    list.Delete(5);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  list.Insert(2, Make("c"));
  list.Insert(0, Make("z"));
  // The list is z, a, b, c here, and swapping the ends gives c, a, b, z.
  list.Exchange(0, 3);
  EXPECT_EQ(Names(list), "cabz");
  // The comparison answers negative, zero or positive, as string compare does. Sorting only
  // rearranges pointers, so nothing is freed.
  list.Sort(
      [](TObject* x, TObject* y) { return static_cast<TNamed*>(x)->Name.compare(static_cast<TNamed*>(y)->Name); });
  EXPECT_EQ(Names(list), "abcz");
  EXPECT_TRUE(freed.empty());
}

}  // namespace
