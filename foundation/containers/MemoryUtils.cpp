#include "foundation/containers/MemoryUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/Exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free and destroyed parts of a pool stay poisoned, so that the address
// sanitizer reports a pooled object used after its destruction or a piece
// overrun into the free rest of its block.
#define WB_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define WB_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define WB_POOL_POISON(address, size) ((void)(address), (void)(size))
#define WB_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Each block is one heap allocation: this header, then the data bytes. The
// header keeps the data aligned for any object the pooled classes hold.
struct alignas(alignof(std::max_align_t)) TStaticMemoryManager::TBlock {
  TBlock* Previous;
  size_t Size;      // data bytes in use or available (the used part once trimmed)
  size_t Capacity;  // data bytes allocated
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

std::atomic<TStaticBlockAllocator> gAllocator{nullptr};

// Blocks of a bulk build over a large mesh run to hundreds of megabytes.
// Backed by huge pages they cost one page fault per 2 MiB instead of one per
// 4 KiB, which on a first touch is most of the build's time.
constexpr size_t kHugePage = size_t(2) << 20;

void* AllocateRaw(size_t bytes) {
  TStaticBlockAllocator allocator = gAllocator.load();
  if (allocator) return allocator(bytes);
#if defined(__linux__)
  if (bytes >= kHugePage) {
    size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (void* raw = std::aligned_alloc(kHugePage, rounded)) {
      madvise(raw, rounded, MADV_HUGEPAGE);
      return raw;
    }
  }
#endif
  return std::malloc(bytes);
}

[[noreturn]] void Fatal(const char* message) {
  std::fprintf(stderr, "Static memory pool: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

// The pools' lock, the current pool and the thread that holds the lock.
struct TPoolState {
  std::recursive_mutex Mutex;
  std::atomic<TStaticMemoryManager*> Current{nullptr};
  std::atomic<std::thread::id> Owner{};
  int Depth = 0;  // BeginUse calls not yet ended, touched by the owner only
};

TPoolState& State() {
  static TPoolState state;
  return state;
}

bool CallerHoldsLock() { return State().Owner.load() == std::this_thread::get_id(); }

#ifndef NDEBUG
constexpr bool kTrackObjects = true;

// Address ranges of all live blocks, so that the destruction of a pooled
// object finds its pool.
struct TBlockRegistry {
  std::mutex Mutex;
  std::map<uintptr_t, std::pair<uintptr_t, TStaticMemoryManager*>> Ranges;  // start -> end, pool
};

TBlockRegistry& Registry() {
  static TBlockRegistry registry;
  return registry;
}

void RegisterBlock(uint8_t* data, size_t capacity, TStaticMemoryManager* pool) {
  auto& r = Registry();
  std::lock_guard<std::mutex> lock(r.Mutex);
  auto start = reinterpret_cast<uintptr_t>(data);
  r.Ranges[start] = {start + capacity, pool};
}

void UnregisterBlock(uint8_t* data) {
  auto& r = Registry();
  std::lock_guard<std::mutex> lock(r.Mutex);
  r.Ranges.erase(reinterpret_cast<uintptr_t>(data));
}

TStaticMemoryManager* PoolOf(const void* piece) {
  auto& r = Registry();
  std::lock_guard<std::mutex> lock(r.Mutex);
  auto address = reinterpret_cast<uintptr_t>(piece);
  auto it = r.Ranges.upper_bound(address);
  if (it == r.Ranges.begin()) return nullptr;
  --it;
  return address < it->second.first ? it->second.second : nullptr;
}
#else
constexpr bool kTrackObjects = false;
void RegisterBlock(uint8_t*, size_t, TStaticMemoryManager*) {}
void UnregisterBlock(uint8_t*) {}
#endif

}  // namespace

struct TStaticPoolAccess {
  static void* New(size_t size, size_t alignment) {
    TStaticMemoryManager* pool = State().Current.load();
    if (!pool) throw EInvalidOperation("No static memory pool is current");
    if (kTrackObjects && !CallerHoldsLock())
      throw EInvalidOperation("Pooled object created by a thread that has not begun the pool's use");
    // Pooled sizes are multiples of their alignment, so a pool that holds only
    // pooled objects never pads; raw pieces of odd sizes before them might.
    // Alignments are powers of two; this runs once per pooled object, so no
    // division.
    auto address = reinterpret_cast<uintptr_t>(pool->current_);
    size_t pad = static_cast<size_t>(-address) & (alignment - 1);
    if (pad && pool->remaining_ >= pad + size) pool->Alloc(pad);
    void* piece;
    if (pool->remaining_ >= size) {
      piece = pool->current_;
      WB_POOL_UNPOISON(piece, size);
      pool->current_ += size;
      pool->remaining_ -= size;
    } else {
      piece = pool->Alloc(size);
    }
    std::memset(piece, 0, size);
    if (kTrackObjects) pool->live_.fetch_add(1, std::memory_order_relaxed);
    return piece;
  }

  static void Delete(void* piece, size_t size) {
    if (!piece) return;
    WB_POOL_POISON(piece, size);
#ifndef NDEBUG
    TStaticMemoryManager* pool = PoolOf(piece);
    if (!pool) Fatal("a pooled object was destroyed after its pool");
    pool->live_.fetch_sub(1, std::memory_order_relaxed);
#endif
  }
};

TStaticMemoryManager::TStaticMemoryManager(int64_t initialSize, int64_t growSize, bool zeroFill)
    : zeroFill_(zeroFill) {
  if (initialSize < 8) initialSize = 8;
  blockSize_ = std::min(initialSize, growSize);
  AllocBlock(static_cast<size_t>(initialSize), 0);
}

TStaticMemoryManager::~TStaticMemoryManager() {
  if (kTrackObjects) {
    if (live_.load() != 0) Fatal("the pool was freed while pooled objects made from it were alive");
    if (State().Current.load() == this) Fatal("the pool was freed while it was current");
  }
  if (State().Current.load() == this) State().Current.store(nullptr);
  while (newest_) {
    TBlock* previous = newest_->Previous;
    UnregisterBlock(newest_->Data());
    WB_POOL_UNPOISON(newest_->Data(), newest_->Capacity);
    std::free(newest_);
    newest_ = previous;
  }
}

void TStaticMemoryManager::AllocBlock(size_t size, size_t minSize) {
  constexpr size_t kLimit = std::numeric_limits<size_t>::max() - sizeof(TBlock);
  void* raw = size <= kLimit ? AllocateRaw(sizeof(TBlock) + size) : nullptr;
  if (!raw) {
    if (minSize == 0) return;
    raw = minSize <= kLimit ? AllocateRaw(sizeof(TBlock) + minSize) : nullptr;
    if (!raw) throw EOutOfMemory("Out of memory");
    size = minSize;
  }
  auto* block = static_cast<TBlock*>(raw);
  block->Previous = newest_;
  block->Size = size;
  block->Capacity = size;
  newest_ = block;
  current_ = block->Data();
  remaining_ = size;
  if (zeroFill_) std::memset(current_, 0, size);
  WB_POOL_POISON(current_, size);
  RegisterBlock(current_, size, this);
}

void* TStaticMemoryManager::Alloc(size_t size) {
  if (remaining_ < size) {
    TrimBlock();
    size_t wanted = blockSize_ > 0 ? std::max(static_cast<size_t>(blockSize_), size) : size;
    AllocBlock(wanted, size);
  }
  void* piece = current_;
  WB_POOL_UNPOISON(piece, size);
  current_ += size;
  remaining_ -= size;
  return piece;
}

void TStaticMemoryManager::TrimBlock() {
  if (remaining_ >= 13 && newest_) {
    newest_->Size -= remaining_;
    remaining_ = 0;
  }
}

void TStaticMemoryManager::BeginUse() {
  TPoolState& state = State();
  state.Mutex.lock();
  state.Owner.store(std::this_thread::get_id());
  ++state.Depth;
  state.Current.store(this);
}

int32_t TStaticMemoryManager::BlockCount() const {
  int32_t count = 0;
  for (TBlock* b = newest_; b; b = b->Previous) ++count;
  return count;
}

size_t TStaticMemoryManager::BlockDataSize(int32_t newestFirstIndex) const {
  TBlock* b = newest_;
  for (int32_t i = 0; b && i < newestFirstIndex; ++i) b = b->Previous;
  return b ? b->Size : 0;
}

void EndStaticMemoryManager(bool trim) {
  TPoolState& state = State();
  if (!CallerHoldsLock()) {
    if (kTrackObjects) Fatal("EndStaticMemoryManager without a matching BeginUse");
    return;
  }
  TStaticMemoryManager* pool = state.Current.load();
  if (trim && pool) pool->TrimBlock();
  state.Current.store(nullptr);
  if (--state.Depth == 0) state.Owner.store(std::thread::id());
  state.Mutex.unlock();
}

TStaticMemoryManager* CurrentStaticMemoryManager() { return State().Current.load(); }

void* StaticPoolNew(size_t size, size_t alignment) { return TStaticPoolAccess::New(size, alignment); }

void StaticPoolDelete(void* piece, size_t size) noexcept { TStaticPoolAccess::Delete(piece, size); }

void SetStaticBlockAllocatorForTesting(TStaticBlockAllocator allocator) { gAllocator.store(allocator); }
