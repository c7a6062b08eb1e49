#pragma once
// Static memory pools: a bump allocator that hands out consecutive pieces of
// large heap blocks and frees nothing until it is destroyed. Element classes
// created by the hundred thousand (facets, edges, link nodes, cell
// references) have pooled variants that take their memory from the pool that
// is current when they are created.
//
// Making a pool current takes the one process-wide lock of the pools, held
// until EndStaticMemoryManager; a second thread that begins a bulk creation
// waits. A pooled object must be created while its pool is current and must
// never outlive its pool; debug builds check both and stop the program with a
// message when the second is broken.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/ObjectRoot.h"

class TStaticMemoryManager;

namespace staticpool_detail {
// The pool that the calling thread has made current and not yet ended, nil
// otherwise. Only the thread that holds the pools' lock has one, so the
// inline allocation below reads it without atomics (which would cost every
// includer of this header <atomic>).
inline constinit thread_local TStaticMemoryManager* gThreadCurrent = nullptr;
template <class Derived>
struct TFastNew;
}  // namespace staticpool_detail

class TStaticMemoryManager : public TObject {
 public:
  // InitialSize is raised to at least 8; later blocks hold min(InitialSize,
  // GrowSize) bytes (or the size asked for, when larger). A first block that
  // cannot be had is not an error: the first Alloc tries again.
  TStaticMemoryManager(int64_t initialSize, int64_t growSize, bool zeroFill);
  ~TStaticMemoryManager() override;
  TStaticMemoryManager(const TStaticMemoryManager&) = delete;
  TStaticMemoryManager& operator=(const TStaticMemoryManager&) = delete;

  // Opens a block of Size data bytes as the newest one. When the heap has no
  // room it retries with MinSize bytes (a second failure raises EOutOfMemory),
  // once in the pool's life: a later failure raises at once. With MinSize 0 a
  // failure changes nothing.
  void AllocBlock(size_t size, size_t minSize);
  // Size bytes, exactly as asked (no rounding): the free rest of the newest
  // block, or the start of a new block of max(BlockSize, Size) bytes.
  void* Alloc(size_t size);
  // Closes the newest block when 13 or more bytes are left free in it, so
  // later pieces go to a new block. Pieces already handed out stay where they
  // are; the free tail stays allocated with its block.
  void TrimBlock();
  // Takes the pools' lock and makes this pool the current one.
  void BeginUse();

  bool ZeroFill() const { return zeroFill_; }
  int64_t BlockSize() const { return blockSize_; }
  size_t Remaining() const { return remaining_; }
  const uint8_t* Current() const { return current_; }
  // Data sizes of the blocks, newest first (a trimmed block counts its used
  // part only).
  int32_t BlockCount() const;
  size_t BlockDataSize(int32_t newestFirstIndex) const;

  // Debug builds: pooled objects constructed in this pool and not yet
  // destroyed (always 0 in release builds).
  int64_t LiveObjects() const;
  // The owner drops Count of its pooled objects at once instead of
  // destroying them one by one (their destructors have nothing to free and
  // the pool goes next): debug builds stop counting them as alive.
  void ForgetObjects(int64_t count);

 private:
  struct TBlock;
  friend struct TStaticPoolAccess;
  friend class TStaticPoolBlocks;
  // Trims the newest block and opens one of max(BlockSize, Size) bytes.
  void OpenBlockFor(size_t size);
  template <class Derived>
  friend struct staticpool_detail::TFastNew;

  bool zeroFill_;
  int64_t blockSize_ = 0;
  TBlock* newest_ = nullptr;
  uint8_t* current_ = nullptr;
  size_t remaining_ = 0;
  bool shortOfMemory_ = false;  // a block of the size asked for was taken instead
  // Counted through std::atomic_ref, since pooled objects may go on any thread.
  int64_t live_ = 0;
};

// The blocks of one pool as they are when this is made, for an owner that
// releases in bulk the records it made there: what lies in them goes with
// the pool, and only the rest (made on the heap meanwhile) is freed one by
// one. Answers from the pool's own blocks, without the registry of all
// pools; records side by side are answered by the block found last.
class TStaticPoolBlocks {
 public:
  // A nil pool holds nothing.
  explicit TStaticPoolBlocks(const TStaticMemoryManager* pool);
  bool Holds(const void* piece) {
    auto address = reinterpret_cast<uintptr_t>(piece);
    if (last_ < ranges_.size() && address >= ranges_[last_].Start && address < ranges_[last_].End) return true;
    return Find(address);
  }

 private:
  struct TRange {
    uintptr_t Start, End;
  };
  bool Find(uintptr_t address);
  std::vector<TRange> ranges_;  // by start
  size_t last_ = 0;
};

// Ends the current pool's use: trims its newest block when Trim is set,
// clears the current pool and releases the lock taken by BeginUse.
void EndStaticMemoryManager(bool trim);

// The pool that is current, nil when none. Any thread may ask.
TStaticMemoryManager* CurrentStaticMemoryManager();

// BeginUse for the lifetime of the guard; the end trims, also when an error
// leaves the bulk creation early.
class TStaticMemoryScope {
 public:
  explicit TStaticMemoryScope(TStaticMemoryManager& pool) { pool.BeginUse(); }
  ~TStaticMemoryScope() { EndStaticMemoryManager(/*trim=*/true); }
  TStaticMemoryScope(const TStaticMemoryScope&) = delete;
  TStaticMemoryScope& operator=(const TStaticMemoryScope&) = delete;
};

// The allocation of pooled objects. StaticPoolNew raises EInvalidOperation
// when no pool is current (and, in debug builds, when the calling thread does
// not hold the pools' lock); the memory comes back zeroed. StaticPoolDelete
// releases nothing.
void* StaticPoolNew(size_t size, size_t alignment);
void StaticPoolDelete(void* piece, size_t size) noexcept;

// Whether Piece lies in a block of a live static pool.
bool IsStaticPoolPiece(const void* piece) noexcept;
// Frees a piece of Size bytes made either by StaticPoolNew or by the global
// operator new, whichever it was.
void FreePooledOrHeap(void* piece, size_t size) noexcept;

namespace staticpool_detail {

// Bulk builds create pooled objects by the million, so release builds take
// the piece inline when the current block has room for it; the rest (no
// pool, a new block, padding) and every checked build go through
// StaticPoolNew. Both hand out the same pieces, zeroed.
template <class Derived>
struct TFastNew {
  static void* New(size_t size) {
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    TStaticMemoryManager* pool = gThreadCurrent;
    if (pool && pool->remaining_ >= size &&
        (reinterpret_cast<uintptr_t>(pool->current_) & (alignof(Derived) - 1)) == 0) {
      void* piece = pool->current_;
      pool->current_ += size;
      pool->remaining_ -= size;
      std::memset(piece, 0, size);
      return piece;
    }
#endif
    return StaticPoolNew(size, alignof(Derived));
  }
};

}  // namespace staticpool_detail

// Mixed into a pooled element class: class TStaticSysFacet : public TSysFacet,
// public TStaticPooled<TStaticSysFacet> {...}. Deleting through a base pointer
// reaches these through the virtual destructor.
template <class Derived>
class TStaticPooled {
 public:
  static void* operator new(size_t size) {
    static_assert(alignof(Derived) <= alignof(std::max_align_t), "pooled classes are not over-aligned");
    return staticpool_detail::TFastNew<Derived>::New(size);
  }
  static void operator delete(void* piece, size_t size) noexcept { StaticPoolDelete(piece, size); }
  static void* operator new[](size_t) = delete;
  static void operator delete[](void*) = delete;
};

// Working arrays of bulk builds, backed like the pools' blocks (large ones by
// huge pages, and kept for the next build once given back); raises
// EOutOfMemory. FreeScratch takes the size that was asked for.
void* AllocateScratch(size_t bytes);
void FreeScratch(void* piece, size_t bytes) noexcept;
// NOLINTBEGIN(bugprone-sizeof-expression): T is often a pointer type; sizeof(T) is then the element size.
template <class T>
struct TScratchAllocator {
  using value_type = T;
  TScratchAllocator() = default;
  template <class U>
  TScratchAllocator(const TScratchAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateScratch(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeScratch(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TScratchAllocator<U>&) const {
    return true;
  }
};
// NOLINTEND(bugprone-sizeof-expression)
// A std::vector over scratch memory.
template <class T>
using TScratchVector = std::vector<T, TScratchAllocator<T>>;

// Objects of one size made and freed one by one by the hundred thousand
// (the model's vertices). They are carved in order from 2 MiB slabs, so
// objects made one after the other lie one after the other in memory; a
// freed object's place is reused first; a slab whose objects are all freed
// goes back (kept for the next bulk build like the pools' blocks). Any
// thread may allocate and free. Address-sanitized builds use the heap, so
// that a use after free is still reported.
class TSlabAllocator {
 public:
  // With ReleaseWhenEmpty the last object freed gives back every slab, the
  // one carved from and the spare too; otherwise those two stay for the next
  // objects.
  explicit TSlabAllocator(size_t objectSize, bool releaseWhenEmpty = false);
  // Every object must have been freed.
  ~TSlabAllocator();
  TSlabAllocator(const TSlabAllocator&) = delete;
  TSlabAllocator& operator=(const TSlabAllocator&) = delete;
  // Raises std::bad_alloc when no memory is left.
  void* Allocate();
  void Free(void* object) noexcept;

 private:
  struct TSlab;
  struct TState;
  TState* state_;
};

// Large blocks given back by pools, slabs and scratch arrays are kept for the next bulk builds; a fresh
// block first gives back kept pages of its size (all but 32 MiB), so keeping never makes the process larger
// by more than that.
// The first idle pass of the application after a block went back releases them all and trims the heap,
// so memory of a closed model goes back to the system. KeptMemoryBytes counts the pages still kept.
size_t KeptMemoryBytes();
void ReleaseKeptMemory();
// For tests: turns keeping on or off (address-sanitized builds start with it
// off, so that a use after free stays visible); off releases what is kept.
// Answers the previous setting.
bool SetMemoryKeepingForTesting(bool keep);

// For tests: replaces the heap allocation behind the blocks (nil restores
// malloc). The replacement answers nil for "no memory".
using TStaticBlockAllocator = void* (*)(size_t);
void SetStaticBlockAllocatorForTesting(TStaticBlockAllocator allocator);
