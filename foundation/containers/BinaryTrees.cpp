/*
 * Links, unlinks and rebalances the nodes. Both trees share LinkIn and Unlink, which look after
 * key order, parent links and Count but not balance; the red-black overrides then recolour and
 * rotate from the changed position towards the root. Those repairs keep two rules: a red node has
 * no red child, and each path from a node down to nil passes the same number of black nodes.
 */
#include "foundation/containers/BinaryTrees.h"

#include <cassert>

namespace {
bool IsBlack(const TRBTreeNode* n) { return !n || n->Black; }
}  // namespace

void TBinaryTree::LinkIn(TRBTreeNode* node) {
  TRBTreeNode* parent = nullptr;
  TRBTreeNode* current = Root;
  while (current) {
    parent = current;
    current = node->Key < current->Key ? current->Left : current->Right;
  }
  node->Parent = parent;
  node->Left = node->Right = nullptr;
  if (!parent) {
    Root = node;
  } else if (node->Key < parent->Key) {
    parent->Left = node;
  } else {
    parent->Right = node;
  }
  node->Tree = this;
  ++Count;
}

TRBTreeNode* TBinaryTree::Insert(TRBTreeNode* node) {
  LinkIn(node);
  return node;
}

TBinaryTree::TUnlinked TBinaryTree::Unlink(TRBTreeNode* node) {
  assert(node && node->Tree == this);
  // A node with two children gives up its place to its successor, which has no left child, so the
  // position y leaves has at most one child to pass on.
  TRBTreeNode* y = !node->Left || !node->Right ? node : Minimum(node->Right);
  TRBTreeNode* x = y->Left ? y->Left : y->Right;
  TRBTreeNode* xParent = y->Parent;
  // Read before y may take over Node's colour below: the balance depends on the colour lost at y's
  // old position.
  bool removedBlack = y->Black;
  // x takes y's position.
  if (x) x->Parent = y->Parent;
  if (!y->Parent) {
    Root = x;
  } else if (y == y->Parent->Left) {
    y->Parent->Left = x;
  } else {
    y->Parent->Right = x;
  }
  if (y != node) {
    // y takes Node's place: links and colour.
    if (xParent == node) xParent = y;
    y->Parent = node->Parent;
    y->Left = node->Left;
    // If y was Node's right child, the splice above has already set this link to x, so y does not
    // become its own child.
    y->Right = node->Right;
    y->Black = node->Black;
    if (y->Left) y->Left->Parent = y;
    if (y->Right) y->Right->Parent = y;
    if (!node->Parent) {
      Root = y;
    } else if (node == node->Parent->Left) {
      node->Parent->Left = y;
    } else {
      node->Parent->Right = y;
    }
  }
  --Count;
  node->Parent = node->Left = node->Right = nullptr;
  node->Tree = nullptr;
  return TUnlinked{x, xParent, removedBlack};
}

void TBinaryTree::Delete(TRBTreeNode* node) {
  Unlink(node);
  delete node;
}

TRBTreeNode* TBinaryTree::Find(uintptr_t key) const {
  TRBTreeNode* n = Root;
  while (n && n->Key != key) n = key < n->Key ? n->Left : n->Right;
  return n;
}

TRBTreeNode* TBinaryTree::Minimum(TRBTreeNode* node) const {
  TRBTreeNode* n = node ? node : Root;
  if (!n) return nullptr;
  while (n->Left) n = n->Left;
  return n;
}

TRBTreeNode* TBinaryTree::Successor(TRBTreeNode* node) const {
  if (node->Right) return Minimum(node->Right);
  TRBTreeNode* parent = node->Parent;
  // Climbs while coming from the right, since those ancestors have smaller or equal keys. With
  // root 5, left child 3 and its right child 4, the successor of 4 skips 3 and is 5.
  while (parent && node == parent->Right) {
    node = parent;
    parent = parent->Parent;
  }
  return parent;
}

void TBinaryTree::Clear() {
  // Iterative post-order: an unbalanced tree may be as deep as it is large.
  TRBTreeNode* n = Root;
  while (n) {
    if (n->Left) {
      n = n->Left;
    } else if (n->Right) {
      n = n->Right;
    } else {
      TRBTreeNode* parent = n->Parent;
      // Clearing the parent's link keeps the walk from descending into the freed node again.
      if (parent) (parent->Left == n ? parent->Left : parent->Right) = nullptr;
      delete n;
      n = parent;
    }
  }
  Root = nullptr;
  Count = 0;
}

// Needs a right child, which takes x's place. Its left subtree lies between the two in key order
// and so becomes x's right one.
void TBinaryTree::RotateLeft(TRBTreeNode* x) {
  TRBTreeNode* y = x->Right;
  x->Right = y->Left;
  if (y->Left) y->Left->Parent = x;
  y->Parent = x->Parent;
  if (!x->Parent) {
    Root = y;
  } else if (x == x->Parent->Left) {
    x->Parent->Left = y;
  } else {
    x->Parent->Right = y;
  }
  y->Left = x;
  x->Parent = y;
}

void TBinaryTree::RotateRight(TRBTreeNode* x) {
  TRBTreeNode* y = x->Left;
  x->Left = y->Right;
  if (y->Right) y->Right->Parent = x;
  y->Parent = x->Parent;
  if (!x->Parent) {
    Root = y;
  } else if (x == x->Parent->Right) {
    x->Parent->Right = y;
  } else {
    x->Parent->Left = y;
  }
  y->Right = x;
  x->Parent = y;
}

TRBTreeNode* TRedBlackTree::Insert(TRBTreeNode* node) {
  LinkIn(node);
  node->Black = false;
  TRBTreeNode* x = node;
  while (x != Root && !x->Parent->Black) {
    TRBTreeNode* parent = x->Parent;
    TRBTreeNode* grand = parent->Parent;  // a red parent is never the root
    bool parentIsLeft = parent == grand->Left;
    TRBTreeNode* uncle = parentIsLeft ? grand->Right : grand->Left;
    // With a red uncle, recolouring is enough here, but the now red grandparent may clash with its
    // own parent, so the check moves up two levels.
    if (!IsBlack(uncle)) {
      parent->Black = true;
      uncle->Black = true;
      grand->Black = false;
      x = grand;
      continue;
    }
    if (parentIsLeft) {
      if (x == parent->Right) {
        x = parent;
        RotateLeft(x);
        parent = x->Parent;
      }
      parent->Black = true;
      grand->Black = false;
      RotateRight(grand);
    } else {
      // An inner grandchild is first turned outward. Inserting 10, 20, 15 rotates 20 below 15,
      // then 10 below 15, leaving 15 black over two red nodes.
      if (x == parent->Left) {
        x = parent;
        RotateRight(x);
        parent = x->Parent;
      }
      parent->Black = true;
      grand->Black = false;
      RotateLeft(grand);
    }
  }
  Root->Black = true;
  return node;
}

void TRedBlackTree::Delete(TRBTreeNode* node) {
  TUnlinked u = Unlink(node);
  delete node;
  if (!u.RemovedBlack) return;
  // X may be nil only on the first pass: every later X is a former parent.
  TRBTreeNode* x = u.Child;
  while (x != Root && IsBlack(x)) {
    // A nil child has no Parent to read, so the one recorded by Unlink stands in.
    TRBTreeNode* parent = x ? x->Parent : u.ChildParent;
    if (x == parent->Left) {
      TRBTreeNode* w = parent->Right;
      // A red sibling is rotated above the parent, so that the cases below can count on a black
      // one.
      if (!IsBlack(w)) {
        w->Black = true;
        parent->Black = false;
        RotateLeft(parent);
        w = parent->Right;
      }
      // Reddening the sibling makes both sides equally short of one black node, which passes the
      // shortage to the parent.
      if (IsBlack(w->Left) && IsBlack(w->Right)) {
        w->Black = false;
        x = parent;
      } else {
        // The last rotation needs a red outer child, so a red inner one is turned outward first.
        if (IsBlack(w->Right)) {
          w->Left->Black = true;
          w->Black = false;
          RotateRight(w);
          w = parent->Right;
        }
        w->Black = parent->Black;
        parent->Black = true;
        if (w->Right) w->Right->Black = true;
        RotateLeft(parent);
        // The rotation made up the missing black node; this ends the loop.
        x = Root;
      }
    } else {
      TRBTreeNode* w = parent->Left;
      if (!IsBlack(w)) {
        w->Black = true;
        parent->Black = false;
        RotateRight(parent);
        w = parent->Left;
      }
      if (IsBlack(w->Right) && IsBlack(w->Left)) {
        w->Black = false;
        x = parent;
      } else {
        if (IsBlack(w->Left)) {
          w->Right->Black = true;
          w->Black = false;
          RotateLeft(w);
          w = parent->Left;
        }
        w->Black = parent->Black;
        parent->Black = true;
        if (w->Left) w->Left->Black = true;
        RotateRight(parent);
        x = Root;
      }
    }
  }
  // A red node reached by the loop absorbs the shortage by turning black.
  if (x) x->Black = true;
}
