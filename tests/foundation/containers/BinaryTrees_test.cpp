/*
 * Exercises a plain binary search tree and its red-black descendant through the same helpers.
 * Valid walks the nodes from Root and reports broken links, order, colours or Count, while InOrder
 * lists the keys by following Successor from the minimum. The fixed cases look at depth, clearing,
 * deletion of an inner node and duplicate keys. RandomRun takes either tree through the base class
 * and compares it with a multiset. Nodes are handed to the tree on Insert and are freed by Delete
 * or by the tree's destructor.
 */
#include "foundation/containers/BinaryTrees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// Adds one to the given counter on destruction, so a test can tell how many nodes the tree has
// freed. A null counter is skipped.
class TPayloadNode : public TRBTreeNode {
 public:
  TPayloadNode(uintptr_t key, int payload, int* freed) : TRBTreeNode(key), Payload(payload), freed_(freed) {}
  ~TPayloadNode() override {
    if (freed_) ++*freed_;
  }
  int Payload;

 private:
  int* freed_;
};

// Parent links, order, colours and black heights; answers the black height.
int Check(const TBinaryTree& tree, const TRBTreeNode* n, bool redBlack, int& nodes, std::string& fault) {
  // A missing child counts as height 1, so a node with one black child and one empty side fails
  // the height comparison below.
  if (!n) return 1;
  ++nodes;
  if (n->Tree != &tree) fault = "node of another tree";
  for (const TRBTreeNode* c : {n->Left, n->Right})
    if (c && c->Parent != n) fault = "broken parent link";
  // Equal keys pass on either side, because rebalancing may turn a duplicate into a left child.
  // Only direct children are compared here; the order of the whole tree is seen through InOrder.
  if (n->Left && n->Left->Key > n->Key) fault = "left child larger";
  if (n->Right && n->Right->Key < n->Key) fault = "right child smaller";
  if (redBlack && !n->Black && ((n->Left && !n->Left->Black) || (n->Right && !n->Right->Black))) fault = "red red";
  int l = Check(tree, n->Left, redBlack, nodes, fault), r = Check(tree, n->Right, redBlack, nodes, fault);
  if (redBlack && l != r) fault = "black heights differ";
  // The left height stands for both sides, since a difference has already been noted in fault. A
  // later fault overwrites an earlier one, so the message names the last one found.
  return l + (n->Black ? 1 : 0);
}

::testing::AssertionResult Valid(const TBinaryTree& tree, bool redBlack) {
  std::string fault;
  int nodes = 0;
  if (tree.Root && tree.Root->Parent) fault = "root has a parent";
  if (redBlack && tree.Root && !tree.Root->Black) fault = "red root";
  Check(tree, tree.Root, redBlack, nodes, fault);
  if (nodes != tree.Count) fault = "Count is " + std::to_string(tree.Count) + ", nodes " + std::to_string(nodes);
  if (!fault.empty()) return ::testing::AssertionFailure() << fault;
  return ::testing::AssertionSuccess();
}

std::vector<uintptr_t> InOrder(const TBinaryTree& tree) {
  std::vector<uintptr_t> keys;
  for (TRBTreeNode* n = tree.Minimum(nullptr); n; n = tree.Successor(n)) keys.push_back(n->Key);
  return keys;
}

int Depth(const TRBTreeNode* n) { return n ? 1 + std::max(Depth(n->Left), Depth(n->Right)) : 0; }

TEST(RedBlackTree, IncreasingKeysKeepTheDepthLogarithmic) {
  TRedBlackTree tree;
  const int n = 100000;
  for (int i = 0; i < n; ++i) tree.Insert(new TRBTreeNode(static_cast<uintptr_t>(i) * 16));
  EXPECT_TRUE(Valid(tree, true));
  // A red-black tree of n nodes is at most 2 * log2(n + 1) deep, here about 33. Without balancing
  // these rising keys would give a depth of 100000.
  EXPECT_LE(Depth(tree.Root), 2 * std::log2(n + 1));
  EXPECT_EQ(tree.Find(uintptr_t{16 * 777})->Key, 16u * 777);
  // All keys are multiples of 16, so 12433 falls between two of them.
  EXPECT_EQ(tree.Find(uintptr_t{16 * 777 + 1}), nullptr);
  EXPECT_EQ(tree.Minimum(nullptr)->Key, 0u);
}

TEST(BinaryTree, PlainTreeClearsEvenWhenDegenerate) {
  int freed = 0;
  const int n = 20000;
  {
    TBinaryTree tree;
    for (int i = 0; i < n; ++i) tree.Insert(new TPayloadNode(static_cast<uintptr_t>(n - i), i, &freed));
    int chain = 0;  // decreasing keys make a list of left children
    for (TRBTreeNode* node = tree.Root; node; node = node->Left) ++chain;
    EXPECT_EQ(chain, n);
    // Key 100 sits inside the chain, so its child has to be joined to its parent. The destructor
    // is then left with 19999 nodes.
    tree.Delete(tree.Find(uintptr_t{100}));
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(tree.Count, n - 1);
  }  // the destructor clears without recursing as deep as the tree
  EXPECT_EQ(freed, n);
}

TEST(RedBlackTree, DeletingANodeWithTwoChildrenMovesItsSuccessorObjectIntoPlace) {
  int freed = 0;
  TRedBlackTree tree;
  std::vector<TPayloadNode*> nodes;
  for (int k : {50, 30, 70, 20, 40, 60, 80, 65})
    nodes.push_back(
        static_cast<TPayloadNode*>(tree.Insert(new TPayloadNode(static_cast<uintptr_t>(k), k * 10, &freed))));
  TRBTreeNode* doomed = tree.Find(uintptr_t{50});
  ASSERT_TRUE(doomed->Left && doomed->Right);
  // The next key after 50 is 60. Its node object must take over the links of the deleted node, as
  // callers keep pointers to nodes; copying the contents across would leave such pointers on a
  // freed node.
  TRBTreeNode* successor = tree.Successor(doomed);
  TRBTreeNode* left = doomed->Left;
  TRBTreeNode* oldParent = doomed->Parent;
  tree.Delete(doomed);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(successor->Parent, oldParent);
  EXPECT_EQ(successor->Left, left);
  for (TPayloadNode* n : nodes) {
    // The deleted node is gone, so its pointer is only compared and never followed.
    if (n == doomed) continue;
    EXPECT_EQ(n->Payload, static_cast<int>(n->Key) * 10);  // payloads stay with their keys
    EXPECT_EQ(tree.Find(n->Key), n);
  }
  EXPECT_TRUE(Valid(tree, true));
}

TEST(RedBlackTree, DuplicatesKeysUnsignedAndFindNearestTheRoot) {
  TRedBlackTree tree;
  // The highest bit alone. Compared as signed numbers, such keys would be negative and sort before
  // 7.
  const uintptr_t top = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);
  tree.Insert(new TRBTreeNode(top + 5));
  tree.Insert(new TRBTreeNode(uintptr_t{7}));
  std::vector<TRBTreeNode*> same;
  for (int i = 0; i < 9; ++i) same.push_back(tree.Insert(new TRBTreeNode(uintptr_t{42})));
  EXPECT_EQ(InOrder(tree).back(), top + 5);  // the top bit set sorts last
  // Duplicates stay in insertion order.
  std::vector<TRBTreeNode*> walk;
  // 7 is the smallest key, so the walk from it passes each duplicate.
  for (TRBTreeNode* n = tree.Find(uintptr_t{7}); n; n = tree.Successor(n))
    if (n->Key == 42) walk.push_back(n);
  EXPECT_EQ(walk, same);
  // Find answers the duplicate nearest the root.
  TRBTreeNode* found = tree.Find(uintptr_t{42});
  auto depthOf = [](TRBTreeNode* n) {
    int d = 0;
    for (; n->Parent; n = n->Parent) ++d;
    return d;
  };
  // Rebalancing decides where the duplicates lie, so the test asks only that none is nearer the
  // root than the one found.
  for (TRBTreeNode* n : same) EXPECT_LE(depthOf(found), depthOf(n));
  EXPECT_EQ(tree.Find(uintptr_t{43}), nullptr);
}

// Random inserts and deletes compared with a multiset, for both trees.
void RandomRun(TBinaryTree& tree, bool redBlack, unsigned seed) {
  std::mt19937_64 random(seed);
  std::multiset<uintptr_t> expected;
  std::vector<TRBTreeNode*> nodes;
  for (int step = 0; step < 30000; ++step) {
    // Two steps in three insert, so the tree grows to roughly 10000 nodes by the end of the loop.
    if (nodes.empty() || random() % 3 != 0) {
      // About a quarter of the keys lie near the top of the unsigned range. The largest is the
      // maximum - 600 + 499, so the sum does not wrap round.
      uintptr_t key = random() % 500 + (random() % 4 == 0 ? ~uintptr_t{0} - 600 : 0);
      nodes.push_back(tree.Insert(new TRBTreeNode(key)));
      expected.insert(key);
    } else {
      size_t at = random() % nodes.size();
      // The key is read from the node, so this must come before Delete frees it.
      expected.erase(expected.find(nodes[at]->Key));
      tree.Delete(nodes[at]);
      nodes[at] = nodes.back();
      nodes.pop_back();
    }
    if (step % 500 == 0) {
      ASSERT_TRUE(Valid(tree, redBlack)) << step;
      ASSERT_EQ(InOrder(tree), std::vector<uintptr_t>(expected.begin(), expected.end())) << step;
      // Probes from 500 to 519 match no key, which makes sure that failed searches are tried too.
      uintptr_t probe = random() % 520;
      ASSERT_EQ(tree.Find(probe) != nullptr, expected.count(probe) > 0) << step;
    }
  }
  // Shuffling empties the tree in an order unrelated to insertion.
  std::shuffle(nodes.begin(), nodes.end(), random);
  for (TRBTreeNode* n : nodes) tree.Delete(n);
  EXPECT_EQ(tree.Count, 0);
  EXPECT_EQ(tree.Root, nullptr);
}

TEST(RedBlackTree, LongRandomSequencesKeepTheInvariants) {
  TRedBlackTree tree;
  RandomRun(tree, /*redBlack=*/true, 3);
  TBinaryTree plain;
  RandomRun(plain, /*redBlack=*/false, 4);
}

}  // namespace
