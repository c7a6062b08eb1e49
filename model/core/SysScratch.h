#pragma once
// The flag bits of the model's elements and the scope guards through which a
// running operation borrows scratch state.
//
// Bits 0x40 and 0x80 of every vertex's, facet's and edge's Flags are working
// marks (wfMark40, wfMark80): they belong to the operation that is running,
// which finds them clear and leaves them clear however it returns. Borrow a
// mark through a guard, so that an early return or an exception releases it:
//   TScopedMarks<TSysVertex> reached(wfMark80);    // marks what a walk reaches
//   reached.Mark(v); if (reached.Marked(w)) ...    // cleared on those at exit
//   TClearMarksOnExit clear(Model->Facets, wfMark40);  // cleared on a whole list
//   TRestoreOnExit keep(Model->EdgeClass, Other);  // a value put back at exit
// A mark is held by one routine at a time: do not call, while holding it,
// a routine that borrows the same bit. The scratch pointers (a vertex's
// LinkTarget, a facet's TraceData) are borrowed the same way, through
// TRestoreOnExit or by clearing them again on the way out.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Vertex flag bits that the model itself uses.
constexpr uint32_t vfSelected = 0x01;
constexpr uint32_t vfOpenBoundary = 0x02;
constexpr uint32_t vfSearchCubeMark = 0x20;
// The working marks, on vertices, facets and edges alike.
constexpr uint32_t wfMark40 = 0x40;
constexpr uint32_t wfMark80 = 0x80;

// Marks elements one by one and clears the bits again on each of them when it
// goes; for walks that mark only what they reach. Nothing marked may be freed
// while the guard lives.
template <class Element, class Allocator = std::allocator<Element*>>
class TScopedMarks {
 public:
  explicit TScopedMarks(uint32_t Bits) : bits_(Bits) {}
  ~TScopedMarks() {
    for (Element* e : Items) e->Flags &= ~bits_;
  }
  TScopedMarks(const TScopedMarks&) = delete;
  TScopedMarks& operator=(const TScopedMarks&) = delete;

  // Recorded before the bit is set: when recording runs out of memory the
  // element stays unmarked, never marked without the guard knowing it.
  void Mark(Element* e) {
    Items.push_back(e);
    e->Flags |= bits_;
  }
  // Marks E unless it is marked already; true when it was not.
  bool MarkOnce(Element* e) {
    if (Marked(e)) return false;
    Mark(e);
    return true;
  }
  bool Marked(const Element* e) const { return (e->Flags & bits_) != 0; }

  // What was marked, in marking order.
  std::vector<Element*, Allocator> Items;

 private:
  uint32_t bits_;
};

// Clears the bits on every element of Elements (a model list, a pointer list,
// a vector of elements) when it goes; Elements must outlive the guard. An
// unarmed guard clears nothing until Arm, so that a pass pays the walk only
// when it set marks; Release tells it that nothing is left to clear.
template <class Elements>
class TClearMarksOnExit {
 public:
  TClearMarksOnExit(const Elements& Items, uint32_t Bits, bool Armed = true)
      : items_(Items), bits_(Bits), armed_(Armed) {}
  ~TClearMarksOnExit() {
    if (armed_)
      for (auto* e : items_) e->Flags &= ~bits_;
  }
  TClearMarksOnExit(const TClearMarksOnExit&) = delete;
  TClearMarksOnExit& operator=(const TClearMarksOnExit&) = delete;

  void Arm() { armed_ = true; }
  void Release() { armed_ = false; }

 private:
  const Elements& items_;
  uint32_t bits_;
  bool armed_;
};

// Gives Target back the value it had when the guard was made, when it goes;
// the second form also sets a new value for the guard's life.
template <class T>
class TRestoreOnExit {
 public:
  explicit TRestoreOnExit(T& Target) : target_(Target), saved_(Target) {}
  TRestoreOnExit(T& Target, T Value) : target_(Target), saved_(std::move(Target)) { target_ = std::move(Value); }
  ~TRestoreOnExit() { target_ = std::move(saved_); }
  TRestoreOnExit(const TRestoreOnExit&) = delete;
  TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

  // The value that comes back.
  const T& Saved() const { return saved_; }

 private:
  T& target_;
  T saved_;
};
