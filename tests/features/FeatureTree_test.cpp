/*
 * Checks a TFeatureTree through its public calls: order and indices, events, focus and selection,
 * and the search for free numbered texts. Several tests start from the six items of TSampleTree
 * and compare either the texts in tree order or a list of events gathered by handlers. The item
 * pointers belong to the tree, so after a delete the tests touch only items that remain.
 */
#include "features/FeatureTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks with GetNext, which visits an item, then its children, then its next sibling, so the
// result shows the order over all levels.
std::vector<std::string> TextsInOrder(const TFeatureTree& tree) {
  std::vector<std::string> texts;
  for (TFeatureTreeItem* item = tree.GetFirst(); item; item = item->GetNext()) texts.push_back(item->GetText());
  return texts;
}

// root, file (model 1, reduce, model 2), folder
struct TSampleTree {
  TSampleTree() {
    root = tree.Add(nullptr, "Assembly");
    file = tree.Add(nullptr, "File 1");
    model1 = tree.Add(file, "Model 1");
    model2 = tree.Add(file, "Model 2");
    // Added after "Model 2" but placed before it, so tree order differs from the order of
    // creation.
    reduce = tree.InsertAfter(model1, "Reduce 1");
    folder = tree.Add(nullptr, "Measures");
  }
  TFeatureTree tree;
  TFeatureTreeItem *root, *file, *model1, *reduce, *model2, *folder;
};

TEST(FeatureTreeTest, TreeOrderNavigationAndIndex) {
  TSampleTree s;
  EXPECT_EQ(TextsInOrder(s.tree),
            (std::vector<std::string>{"Assembly", "File 1", "Model 1", "Reduce 1", "Model 2", "Measures"}));
  EXPECT_EQ(s.tree.Count(), 6);
  // Counted from 0 over all levels: Assembly 0, File 1 is 1, Model 1 is 2, Reduce 1 is 3.
  EXPECT_EQ(s.reduce->AbsoluteIndex(), 3);
  EXPECT_EQ(s.tree.GetItem(3), s.reduce);
  // With six items the last index is 5; an index outside the range gives null.
  EXPECT_EQ(s.tree.GetItem(6), nullptr);
  EXPECT_EQ(s.tree.GetItem(-1), nullptr);
  // Next and previous cross branch ends.
  EXPECT_EQ(s.model2->GetNext(), s.folder);
  EXPECT_EQ(s.folder->GetPrev(), s.model2);
  EXPECT_EQ(s.root->GetPrev(), nullptr);
  EXPECT_EQ(s.folder->GetNext(), nullptr);
  EXPECT_EQ(s.model2->GetNextSibling(), nullptr);
  EXPECT_EQ(s.reduce->GetPrevSibling(), s.model1);
  EXPECT_EQ(s.reduce->GetParent(), s.file);
  // Levels start at 0 for top items.
  EXPECT_EQ(s.reduce->Level(), 1);
  EXPECT_TRUE(s.reduce->IsUnder(s.file));
  // An item does not count as being under itself.
  EXPECT_FALSE(s.file->IsUnder(s.file));
  EXPECT_EQ(s.file->ChildrenCount(), 3);
  EXPECT_EQ(s.tree.GetLast(), s.folder);

  // Inserting before an item and at a clamped index.
  TFeatureTreeItem* first = s.tree.InsertBefore(s.model1, "Smooth 1");
  // File 1 has four children by now, so 99 is cut to 4 and the item goes to the end.
  TFeatureTreeItem* end = s.tree.Insert(s.file, 99, "Smooth 2");
  EXPECT_EQ(first->Index(), 0);
  EXPECT_EQ(end, s.file->GetLastChild());
  // Smooth 1 pushes Model 1 from 2 to 3, and both inserts push Measures from 5 to 7.
  EXPECT_EQ(s.model1->AbsoluteIndex(), 3);
  EXPECT_EQ(s.folder->AbsoluteIndex(), 7);
}

TEST(FeatureTreeTest, DeletingABranchDropsFocusAndIsAnnounced) {
  TSampleTree s;
  std::vector<std::string> events;
  s.tree.OnBeforeDelete = [&](TFeatureTreeItem* item) { events.push_back("before " + item->GetText()); };
  s.tree.OnAfterDelete = [&](TFeatureTreeItem* parent, int32_t index) {
    events.push_back("after " + (parent ? parent->GetText() : std::string("-")) + " " + std::to_string(index));
  };
  // Focus and selection sit on children, not on the item deleted, so the tree must look through
  // the whole branch to drop them.
  s.reduce->SetFocused(/*value=*/true);
  s.model2->SetSelected(/*value=*/true);
  s.tree.Delete(s.file);
  EXPECT_EQ(TextsInOrder(s.tree), (std::vector<std::string>{"Assembly", "Measures"}));
  EXPECT_EQ(s.tree.GetFocused(), nullptr);
  EXPECT_EQ(s.tree.GetSelected(), nullptr);
  // One pair of events covers the branch; its children are not announced. The "-" stands for no
  // parent, and 1 is the place File 1 had among the top items.
  EXPECT_EQ(events, (std::vector<std::string>{"before File 1", "after - 1"}));
  EXPECT_EQ(s.folder->AbsoluteIndex(), 1);
}

TEST(FeatureTreeTest, ChangesAreReportedOnceAndSelectionIsSingle) {
  TSampleTree s;
  std::vector<std::pair<TFeatureTreeItem*, TTreeItemChange>> changes;
  s.tree.OnItemChange = [&](TFeatureTreeItem* item, TTreeItemChange change) { changes.emplace_back(item, change); };
  s.reduce->SetText("Reduce 1");  // unchanged: no event
  s.reduce->SetText("Decimate 1");
  s.reduce->SetItalic(/*value=*/true);
  s.reduce->SetItalic(/*value=*/true);
  s.reduce->SetExpanded(/*value=*/true);
  s.reduce->SetStateImageIndex(3);
  // Six calls give four events: the unchanged text and the second SetItalic(true) change nothing.
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].second, TTreeItemChange::Text);
  EXPECT_EQ(changes[1].second, TTreeItemChange::Style);
  EXPECT_EQ(changes[2].second, TTreeItemChange::Expanded);
  EXPECT_EQ(changes[3].second, TTreeItemChange::StateImage);

  s.model1->SetSelected(/*value=*/true);
  // Without MultiSelect, selecting an item deselects the one before.
  s.model2->SetSelected(/*value=*/true);
  EXPECT_FALSE(s.model1->GetSelected());
  EXPECT_EQ(s.tree.GetSelected(), s.model2);
  // From here a new selection joins the old one, so model2 stays selected.
  s.tree.MultiSelect = true;
  s.model1->SetSelected(/*value=*/true);
  EXPECT_TRUE(s.model2->GetSelected());
  s.tree.DeselectAll();
  EXPECT_EQ(s.tree.GetSelected(), nullptr);

  // The selection calls above may have added events, and the count below is about focus alone.
  changes.clear();
  s.model1->SetFocused(/*value=*/true);
  s.model2->SetFocused(/*value=*/true);
  EXPECT_FALSE(s.model1->GetFocused());
  EXPECT_EQ(s.tree.GetFocused(), s.model2);
  EXPECT_EQ(changes.size(), 3u);  // model1 on; model1 off, model2 on
}

TEST(FeatureTreeTest, InsertsAreAnnouncedWithTheirPlace) {
  TFeatureTree tree;
  std::vector<std::string> events;
  tree.OnBeforeInsert = [&](TFeatureTreeItem* parent, int32_t index) {
    events.push_back("before " + (parent ? parent->GetText() : std::string("-")) + " " + std::to_string(index));
  };
  tree.OnAfterInsert = [&](TFeatureTreeItem* item) { events.push_back("after " + item->GetText()); };
  TFeatureTreeItem* a = tree.Add(nullptr, "A");
  // B takes index 0 and moves A to 1. The event before an insert tells the place to be taken, as
  // the item does not exist yet.
  tree.InsertBefore(a, "B");
  tree.Add(a, "C");
  EXPECT_EQ(events,
            (std::vector<std::string>{"before - 0", "after A", "before - 0", "after B", "before A 0", "after C"}));
  // An item of another tree is refused.
  TFeatureTree other;
  // The refusal is a null result, not an exception.
  EXPECT_EQ(other.Add(a, "D"), nullptr);
}

TEST(FeatureTreeTest, NumberedTextsTakeTheFirstFreeNumber) {
  TFeatureTree tree;
  TFeatureTreeItem* first = tree.Add(nullptr, "Scale 1");
  TFeatureTreeItem* second = tree.Add(nullptr, "Scale 2");
  tree.Add(nullptr, "Scale 3");
  // The same text twice on purpose, for the check below that one of the two keeps it taken.
  tree.Add(nullptr, "Scale 3");
  tree.Add(nullptr, "Part11");
  TFeatureTreeItem* part12 = tree.Add(nullptr, "Part12");
  EXPECT_TRUE(tree.HasText("Scale 3"));
  EXPECT_FALSE(tree.HasText("Scale"));
  EXPECT_EQ(tree.FirstFreeNumberedText("Scale "), "Scale 4");
  // With the prefix "Part1", Part11 and Part12 hold the numbers 1 and 2, so 3 is free. With "Part"
  // they hold 11 and 12, so 1 is free.
  EXPECT_EQ(tree.FirstFreeNumberedText("Part1"), "Part13");
  EXPECT_EQ(tree.FirstFreeNumberedText("Part"), "Part1");
  // A number freed by a delete or a rename is the first free one again,
  // also where the prefix ends in a digit; a text two items carry stays
  // taken while one of them keeps it.
  tree.Delete(second);
  EXPECT_FALSE(tree.HasText("Scale 2"));
  EXPECT_EQ(tree.FirstFreeNumberedText("Scale "), "Scale 2");
  first->SetText("Ruler");
  // Now 1 and 2 are both free, and the lower one wins.
  EXPECT_EQ(tree.FirstFreeNumberedText("Scale "), "Scale 1");
  // After the delete the order is Ruler, Scale 3, Scale 3, Part11, Part012's later bearer, so
  // index 2 is the second "Scale 3".
  tree.GetItem(2)->SetText("Scale 1");
  EXPECT_TRUE(tree.HasText("Scale 3"));
  EXPECT_EQ(tree.FirstFreeNumberedText("Scale "), "Scale 2");
  // "Part012" does not begin with "Part1", so the rename frees the number 2 for that prefix.
  part12->SetText("Part012");
  EXPECT_EQ(tree.FirstFreeNumberedText("Part1"), "Part12");
  tree.Clear();
  EXPECT_FALSE(tree.HasText("Ruler"));
  EXPECT_EQ(tree.FirstFreeNumberedText("Scale "), "Scale 1");
}

TEST(FeatureTreeTest, DeepBranchesKeepTheirOrder) {
  TFeatureTree tree;
  TFeatureTreeItem* parent = nullptr;
  // Each item becomes the child of the one before, so in a chain of 2000 the last has both level
  // and absolute index 1999.
  for (int i = 0; i < 2000; ++i) parent = tree.Add(parent, std::to_string(i));
  EXPECT_EQ(tree.Count(), 2000);
  EXPECT_EQ(parent->AbsoluteIndex(), 1999);
  EXPECT_EQ(parent->Level(), 1999);
}

}  // namespace
