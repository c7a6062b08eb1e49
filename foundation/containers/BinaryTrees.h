#pragma once
// Ordered sets of nodes keyed by a pointer-sized value compared unsigned: a
// plain binary search tree and its self-balancing red-black descendant.
// Equal keys go to the right, so duplicates stay in insertion order. The tree
// owns its nodes: Delete and Clear free them. Callers derive nodes to carry
// their payload; deletion relinks node objects and never copies payloads.

#include <cstdint>

#include "platform/ObjectRoot.h"

class TBinaryTree;

class TRBTreeNode : public TObject {
 public:
  explicit TRBTreeNode(uintptr_t key) : Key(key) {}
  explicit TRBTreeNode(const void* key) : Key(reinterpret_cast<uintptr_t>(key)) {}

  TRBTreeNode* Parent = nullptr;
  TRBTreeNode* Left = nullptr;
  TRBTreeNode* Right = nullptr;
  bool Black = false;  // a new node is red; nil counts as black
  uintptr_t Key;
  TBinaryTree* Tree = nullptr;
};

class TBinaryTree : public TObject {
 public:
  TBinaryTree() = default;
  ~TBinaryTree() override { Clear(); }
  TBinaryTree(const TBinaryTree&) = delete;
  TBinaryTree& operator=(const TBinaryTree&) = delete;

  // Links Node in by its key; answers Node.
  virtual TRBTreeNode* Insert(TRBTreeNode* node);
  // Unlinks and frees Node, which must belong to this tree.
  virtual void Delete(TRBTreeNode* node);

  // The first node on the search path with Key (the one nearest the root),
  // nil when none.
  TRBTreeNode* Find(uintptr_t key) const;
  TRBTreeNode* Find(const void* key) const { return Find(reinterpret_cast<uintptr_t>(key)); }
  // The leftmost node below Node, of the whole tree for nil; nil when empty.
  TRBTreeNode* Minimum(TRBTreeNode* node) const;
  // The next node in key order, nil after the last.
  TRBTreeNode* Successor(TRBTreeNode* node) const;
  // Frees every node, children before parents.
  void Clear();

  int32_t Count = 0;
  TRBTreeNode* Root = nullptr;

 protected:
  void LinkIn(TRBTreeNode* node);
  // Takes Node out without freeing it. Removed is the node that left its
  // position (Node itself, or its successor that took Node's place), Child
  // the node that took Removed's position (maybe nil) and ChildParent the
  // parent of that position; RemovedBlack the colour that left the tree.
  struct TUnlinked {
    TRBTreeNode* Child;
    TRBTreeNode* ChildParent;
    bool RemovedBlack;
  };
  TUnlinked Unlink(TRBTreeNode* node);
  void RotateLeft(TRBTreeNode* x);
  void RotateRight(TRBTreeNode* x);
};

class TRedBlackTree : public TBinaryTree {
 public:
  TRBTreeNode* Insert(TRBTreeNode* node) override;
  void Delete(TRBTreeNode* node) override;
};
