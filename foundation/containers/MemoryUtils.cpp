#include "foundation/containers/MemoryUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#endif

#include "foundation/containers/RecordRegion.h"
#include "platform/ApplicationIdle.h"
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
  bool Kept;        // goes back to the kept blocks, not straight to the heap
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

// The pool that is current on whichever thread, nil when none; the thread
// that made it current also has it in staticpool_detail::gThreadCurrent.
constinit std::atomic<TStaticMemoryManager*> gCurrent{nullptr};

static_assert(alignof(int64_t) >= std::atomic_ref<int64_t>::required_alignment);

std::atomic<TStaticBlockAllocator> gAllocator{nullptr};

// Blocks of a bulk build over a large mesh run to hundreds of megabytes.
// Backed by huge pages they cost one page fault per 2 MiB instead of one per
// 4 KiB, which on a first touch is most of the build's time.
constexpr size_t kHugePage = size_t(2) << 20;

constexpr size_t RoundToHugePages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// No allocation can be larger (malloc refuses such sizes too); below it the
// rounding to huge pages cannot wrap.
constexpr size_t kMaxAllocation = static_cast<size_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Large blocks given back stay at hand for the next bulk build (the load's
// links and edges, the next cube, the next operation of a tree rebuild),
// which then finds its memory mapped instead of having the system clear
// fresh pages. Two rules keep this from holding memory the program would
// otherwise have given back:
// - A fresh block is taken only after kept pages of as many bytes went back
//   to the system (all but kKeptBytesLimit of them), so the process never
//   grows larger than it would without the cache by more than that limit.
// - The cache is emptied whenever the application goes idle, so between two
//   user actions nothing is kept and a closed model's memory is the
//   system's again.
// Kept blocks are marked free to the system, which takes their pages back
// without swapping when it runs short; they never exceed a quarter of the
// physical memory. Address-sanitized builds keep nothing unless a test
// asks, so that a use after free of a pooled object is still reported.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
std::atomic<bool> gKeepBlocks{true};
#else
std::atomic<bool> gKeepBlocks{false};
#endif
constexpr size_t kKeptBytesLimit = size_t(32) << 20;

size_t KeptBytesCap() {
  static const size_t cap = [] {
    size_t physical = 0;
#if defined(__linux__)
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) physical = static_cast<size_t>(pages) * static_cast<size_t>(page);
#endif
    return std::max(kKeptBytesLimit, physical / 4);
  }();
  return cap;
}

// Where records are named by offsets into their range, pool blocks, slabs
// and large scratch lie there (pools and slabs hold records); the testing
// hook's blocks and those of sanitized builds came from the heap.
void FreeRaw(void* raw, size_t bytes) noexcept {
  if (recordregion::Holds(raw))
    recordregion::Give(raw, bytes);
  else
    std::free(raw);
}

class TKeptBlocks {
 public:
  // A kept block of at least Bytes and not much more, nil when none. On
  // nil the caller takes fresh memory of Bytes, so kept pages of as many
  // bytes go back first.
  void* Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t best = blocks_.size();
    for (size_t i = 0; i < blocks_.size(); ++i) {
      size_t have = blocks_[i].Bytes;
      if (have >= bytes && have - bytes <= bytes / 4 && (best == blocks_.size() || have < blocks_[best].Bytes))
        best = i;
    }
    if (best == blocks_.size()) {
      MakeRoomFor(bytes);
      return nullptr;
    }
    void* raw = blocks_[best].Raw;
    kept_ -= blocks_[best].Resident;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
    return raw;
  }
  // Gives every kept block back to the system.
  void Release() {
    std::vector<TKept> blocks;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      blocks.swap(blocks_);
      kept_ = 0;
    }
    for (const TKept& b : blocks) FreeRaw(b.Raw, b.Bytes);
  }
  size_t Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
  }
  // Keeps the block (Bytes a multiple of kHugePage), giving back the oldest
  // ones beyond the cap.
  void Put(void* raw, size_t bytes) {
    if (bytes > KeptBytesCap()) {
      FreeRaw(raw, bytes);
      return;
    }
#if defined(__linux__)
    madvise(raw, bytes, MADV_FREE);
#endif
    std::lock_guard<std::mutex> lock(mutex_);
    while (!blocks_.empty() && kept_ + bytes > KeptBytesCap()) FreeAt(0);
    blocks_.push_back({raw, bytes, bytes});
    kept_ += bytes;
  }

 private:
  // [Raw, Raw + Resident) still holds its pages; the rest of the block gave
  // them back and reads as fresh memory.
  struct TKept {
    void* Raw;
    size_t Bytes;
    size_t Resident;
  };
  // Under the lock.
  void FreeAt(size_t i) {
    FreeRaw(blocks_[i].Raw, blocks_[i].Bytes);
    kept_ -= blocks_[i].Resident;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Gives back kept pages of Bytes for a fresh block of Bytes, keeping the
  // limit's worth. They come off the end of the block that holds
  // the most: dropping a whole block for a small fresh one would make the
  // next build that wants the block pay for all of it, where it now pays
  // for the pages given back.
  void MakeRoomFor(size_t bytes) {
    size_t wanted = RoundToHugePages(std::min(bytes, kMaxAllocation));
    while (wanted > 0 && kept_ > kKeptBytesLimit && !blocks_.empty()) {
      size_t pick = 0;
      for (size_t i = 1; i < blocks_.size(); ++i)
        if (blocks_[i].Resident > blocks_[pick].Resident) pick = i;
      TKept& b = blocks_[pick];
      const size_t drop = std::min({wanted, b.Resident, RoundToHugePages(kept_ - kKeptBytesLimit)});
      wanted -= drop;
      if (drop == b.Resident) {
        FreeAt(pick);
        continue;
      }
      b.Resident -= drop;
      kept_ -= drop;
#if defined(__linux__)
      madvise(static_cast<uint8_t*>(b.Raw) + b.Resident, drop, MADV_DONTNEED);
#endif
    }
  }
  std::mutex mutex_;
  std::vector<TKept> blocks_;
  size_t kept_ = 0;  // resident bytes of the kept blocks
};

TKeptBlocks& KeptBlocks() {
  static TKeptBlocks* kept = new TKeptBlocks();  // never destroyed: blocks may come back during exit
  return *kept;
}

// Rounded (a multiple of kHugePage) bytes, aligned so that the system may
// back them with huge pages: a kept block when one fits, else fresh memory;
// nil when there is none. They are not marked for huge pages here: the
// helpers that map long fresh blocks ask for them while that stays cheap
// (see gHugeSpans).
void* TakeHugePages(size_t rounded, bool* mapped = nullptr) {
  if (mapped) *mapped = true;
  if (gKeepBlocks.load(std::memory_order_relaxed))
    if (void* raw = KeptBlocks().Take(rounded)) return raw;
  if (mapped) *mapped = false;
  if constexpr (recordregion::kCompact) return recordregion::Take(rounded, kHugePage);
  return std::aligned_alloc(kHugePage, rounded);
}

// Whether helpers map huge pages. Mapped as huge pages, a fresh block costs
// a small part of what it costs in 4 KiB pages, whose faults were most of a
// bulk load (a 1 M-facet file 0.30 s against 0.66 s fresh). But where the
// system only gives huge pages on request and its memory is full of file
// cache or fragmented, each huge page first waits for the kernel to reclaim
// or compact memory, which made such a load several times slower (0.78 s
// against 0.14 s): when such waits start while a helper maps, the helpers
// map small pages only until the application's next idle pass.
constinit std::atomic<bool> gHugeSpans{true};

// Set when a large block went back since the last idle pass, so that an
// idle pass with nothing to give back costs one load.
constinit std::atomic<bool> gGivenBackSinceIdle{false};

void GiveHugePages(void* raw, size_t rounded) {
  gGivenBackSinceIdle.store(true, std::memory_order_relaxed);
  if (gKeepBlocks.load(std::memory_order_relaxed))
    KeptBlocks().Put(raw, rounded);
  else
    FreeRaw(raw, rounded);
}

// Installed once while the program starts (on its main thread, as the idle
// chain wants): each idle pass after large blocks went back empties the cache
// and returns the heap's free pages, so a closed model leaves no memory
// behind.
[[maybe_unused]] const TIdleHandlerId gReleaseAtIdle = AddApplicationIdleHandler([](TObject*, bool&) {
  if (gGivenBackSinceIdle.exchange(false, std::memory_order_relaxed)) ReleaseKeptMemory();
  gHugeSpans.store(true, std::memory_order_relaxed);
});

// Raw memory of Bytes; Kept tells whether it goes back through
// GiveHugePages (a huge-page block) or straight to free, Fresh whether it is
// a huge-page block that the system has not mapped yet.
void* AllocateRaw(size_t bytes, bool& kept, bool& fresh) {
  kept = false;
  fresh = false;
  TStaticBlockAllocator allocator = gAllocator.load();
  if (allocator) return allocator(bytes);
  if (bytes > kMaxAllocation) return nullptr;
#if defined(__linux__)
  if (bytes >= kHugePage) {
    bool mapped = false;
    if (void* raw = TakeHugePages(RoundToHugePages(bytes), &mapped)) {
      kept = true;
      fresh = !mapped;
      return raw;
    }
  }
#endif
  if constexpr (recordregion::kCompact) return recordregion::Take(bytes, alignof(std::max_align_t));
  return std::malloc(bytes);
}

void ReleaseRaw(void* raw, size_t bytes, bool kept) {
  if (kept)
    GiveHugePages(raw, RoundToHugePages(bytes));
  else
    FreeRaw(raw, bytes);
}

[[noreturn]] void Fatal(const char* message) {
  std::fprintf(stderr, "Static memory pool: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

// The pools' lock and the thread that holds it (the current pool is
// gCurrent).
struct TPoolState {
  std::recursive_mutex Mutex;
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
#else
constexpr bool kTrackObjects = false;
#endif

// Address ranges of all live blocks, so that the destruction of a pooled
// object finds its pool and records that may live in a pool or on the heap
// can tell where they are. Generation changes whenever a block goes, which
// invalidates the threads' caches of the last block found.
struct TBlockRegistry {
  std::mutex Mutex;
  std::map<uintptr_t, std::pair<uintptr_t, TStaticMemoryManager*>> Ranges;  // start -> end, pool
  std::atomic<uint64_t> Generation{1};
  // The span from the lowest block start to the highest block end: most heap
  // pieces lie outside it and are answered without the lock.
  std::atomic<uintptr_t> Low{UINTPTR_MAX};
  std::atomic<uintptr_t> High{0};
  // Under the lock. Blocks never overlap, so the last block by start ends
  // highest: a pool of a million blocks frees them without a scan each.
  void UpdateSpan() {
    const bool none = Ranges.empty();
    Low.store(none ? UINTPTR_MAX : Ranges.begin()->first, std::memory_order_release);
    High.store(none ? 0 : std::prev(Ranges.end())->second.first, std::memory_order_release);
  }
};

TBlockRegistry& Registry() {
  static TBlockRegistry* registry = new TBlockRegistry();  // never destroyed: pieces may go during exit
  return *registry;
}

void RegisterBlock(uint8_t* data, size_t capacity, TStaticMemoryManager* pool) {
  auto& r = Registry();
  std::lock_guard<std::mutex> lock(r.Mutex);
  auto start = reinterpret_cast<uintptr_t>(data);
  r.Ranges[start] = {start + capacity, pool};
  r.Low.store(std::min(r.Low.load(std::memory_order_relaxed), start), std::memory_order_release);
  r.High.store(std::max(r.High.load(std::memory_order_relaxed), start + capacity), std::memory_order_release);
}

void UnregisterBlock(uint8_t* data) {
  auto& r = Registry();
  std::lock_guard<std::mutex> lock(r.Mutex);
  r.Ranges.erase(reinterpret_cast<uintptr_t>(data));
  r.UpdateSpan();
  r.Generation.fetch_add(1, std::memory_order_release);
}

// The block holding Piece: its pool and range; a nil pool when none does.
struct TFoundBlock {
  uintptr_t Start = 0;
  uintptr_t End = 0;
  TStaticMemoryManager* Pool = nullptr;
};

TFoundBlock FindBlock(const void* piece) {
  auto& r = Registry();
  std::lock_guard<std::mutex> lock(r.Mutex);
  auto address = reinterpret_cast<uintptr_t>(piece);
  auto it = r.Ranges.upper_bound(address);
  if (it == r.Ranges.begin()) return {};
  --it;
  if (address >= it->second.first) return {};
  return {it->first, it->second.first, it->second.second};
}

[[maybe_unused]] TStaticMemoryManager* PoolOf(const void* piece) { return FindBlock(piece).Pool; }

// The kernel's count of allocations that waited for memory to be compacted
// or reclaimed; -1 when it cannot be read.
long AllocationStalls() {
#if defined(__linux__)
  FILE* f = std::fopen("/proc/vmstat", "r");
  if (!f) return -1;
  char line[128];
  long stalls = 0;
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    char name[64];
    long count = 0;
    if (std::sscanf(line, "%63s %ld", name, &count) != 2) continue;
    if (std::strcmp(name, "compact_stall") == 0 || std::strncmp(name, "allocstall_", 11) == 0) {
      stalls += count;
      found = true;
    }
  }
  std::fclose(f);
  return found ? stalls : -1;
#else
  return -1;
#endif
}

// A large fresh block costs the bulk build one page fault per page it
// fills, the kernel clearing each page: for a million facets that was most
// of a load. A helper thread maps the block's pages from the front while the
// build fills it, huge pages where it may (see gHugeSpans), so the build's
// writes mostly find them present. Only the
// kernel writes the memory (MADV_POPULATE_WRITE keeps present pages as they
// are), so the helper never races the build's stores. It stops when the
// block's build ends (EndStaticMemoryManager), when a newer block opens and
// before the pool frees its blocks, and is joined on each of these paths.
//
// Where mapping a page costs more than filling it, the build overtakes the
// helper. From then on both would fault the same span, each waiting for
// the other, and the two threads did the work of one; so the helper goes on
// from the block's end towards the build instead, until it meets pages the
// build has mapped. This happens on a virtual machine whose host takes back
// the memory the guest frees: a huge page the host has to supply again took
// 2 ms to map here against 0.15 ms for one at hand, and small pages 0.8 ms
// per 2 MiB; a block whose huge pages come mostly that slowly maps the rest
// of itself in small pages.
class TPrefault {
 public:
#if defined(__linux__)
  TPrefault(uint8_t* begin, size_t bytes) {
    // Advised before any of it is touched, so that the build's own faults,
    // where it overtakes the helper, map huge pages too.
    const uintptr_t first = HugeAligned(reinterpret_cast<uintptr_t>(begin) + kHugePage - 1);
    const uintptr_t last = HugeAligned(reinterpret_cast<uintptr_t>(begin) + bytes);
    huge_ = last > first && gHugeSpans.load(std::memory_order_relaxed) &&
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
    // Signals stay with the program's own threads.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      thread_ = std::thread([this, begin, bytes] { Run(begin, bytes); });
    } catch (...) {
      // No thread: the build maps its pages itself.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~TPrefault() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
  }
  TPrefault(const TPrefault&) = delete;
  TPrefault& operator=(const TPrefault&) = delete;

 private:
  static uintptr_t HugeAligned(uintptr_t at) { return at & ~(uintptr_t(kHugePage) - 1); }

  static double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  // A huge page cleared from memory at hand takes a fifth of a millisecond.
  static constexpr double kSlowHugeSpan = 0.8e-3;

  // Whether the page at At is mapped already (by the build's own writes).
  static bool Mapped(uintptr_t at) {
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(at), 1, &resident) == 0 && (resident & 1) != 0;
  }

  // A huge page's span at a time, on their boundaries, so that a stop waits
  // for one span's mapping at most: [at, back) is still to be mapped, from
  // the front while the build is behind, from the back once it overtook.
  void Run(uint8_t* begin, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t back = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
    uintptr_t at = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const long stalls = huge_ ? AllocationStalls() : -1;
    bool overtaken = false;
    int timed = 0, slow = 0;  // huge spans mapped, and those of them that were slow
    for (int spans = 1; at < back && !stop_.load(std::memory_order_relaxed); ++spans) {
      // The first span is the build's to map when it is there first; after
      // that a mapped front means it came past.
      if (!overtaken && spans > 1 && Mapped(at)) overtaken = true;
      const uintptr_t from = overtaken ? std::max(at, HugeAligned(back - 1)) : at;
      const uintptr_t to = overtaken ? back : std::min(back, HugeAligned(at + kHugePage));
      if (overtaken && Mapped(from)) return;  // met the build
      const double t0 = ThreadSeconds();
      // A kernel without the advice, or no memory left: the build's own
      // faults map the rest (and meet the memory failure, if any).
      if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) return;
      if (overtaken)
        back = from;
      else
        at = to;
      if (huge_ && to - from == kHugePage) {
        ++timed;
        if (ThreadSeconds() - t0 > kSlowHugeSpan) ++slow;
      }
      // Such waits are rare while free memory is at hand; a few of them in
      // some spans' time mean it is not, and the rest is better off in
      // small pages, also for the next helpers. So is the rest of a block
      // most of whose huge pages came slowly from the host; that says
      // nothing of the next block, which may get pages at hand, and a few
      // slow ones among many at hand are usual in a session.
      const bool stalled = huge_ && spans % 4 == 0 && stalls >= 0 && AllocationStalls() > stalls + 1;
      if (huge_ && (stalled || (timed >= 4 && 2 * slow > timed))) {
        huge_ = false;
        if (stalled) gHugeSpans.store(false, std::memory_order_relaxed);
        if (at < back) madvise(reinterpret_cast<void*>(at), back - at, MADV_NOHUGEPAGE);
      }
    }
  }

  bool huge_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
#else
 public:
  TPrefault(uint8_t*, size_t) {}
#endif
};

// Blocks from this size up get a helper.
constexpr size_t kPrefaultFrom = size_t(16) << 20;

// The helpers of the pools and slab allocators. A forked child has none of the threads:
// it forgets their handles (and takes the table's lock only when no thread
// of the parent held it across the fork).
struct TPrefaults {
  std::mutex Mutex;
  std::vector<std::pair<const void*, TPrefault*>> Running;  // by owner
  std::atomic<int> Count{0};
};

TPrefaults& Prefaults() {
  static TPrefaults* prefaults = [] {
    auto* p = new TPrefaults();  // never destroyed: pools may go during exit
#if defined(__linux__)
    pthread_atfork([] { Prefaults().Mutex.lock(); }, [] { Prefaults().Mutex.unlock(); },
                   [] {
                     TPrefaults& child = Prefaults();
                     child.Running.clear();
                     child.Count.store(0);
                     child.Mutex.unlock();
                   });
#endif
    return p;
  }();
  return *prefaults;
}

// Raises std::bad_alloc, having started no thread.
void StartPrefault(const void* owner, uint8_t* begin, size_t bytes) {
  TPrefaults& p = Prefaults();
  std::lock_guard<std::mutex> lock(p.Mutex);
  p.Running.reserve(p.Running.size() + 1);
  p.Running.emplace_back(owner, new TPrefault(begin, bytes));
  p.Count.fetch_add(1, std::memory_order_relaxed);
}

// Stops and joins the owner's helper, if it has one.
void StopPrefault(const void* owner) noexcept {
  TPrefaults& p = Prefaults();
  if (p.Count.load(std::memory_order_relaxed) == 0) return;
  TPrefault* helper = nullptr;
  {
    std::lock_guard<std::mutex> lock(p.Mutex);
    for (size_t i = 0; i < p.Running.size(); ++i)
      if (p.Running[i].first == owner) {
        helper = p.Running[i].second;
        p.Running.erase(p.Running.begin() + static_cast<std::ptrdiff_t>(i));
        p.Count.fetch_sub(1, std::memory_order_relaxed);
        break;
      }
  }
  delete helper;
}

}  // namespace

struct TStaticPoolAccess {
  static void* New(size_t size, size_t alignment) {
    TStaticMemoryManager* pool = gCurrent.load();
    if (!pool) throw EInvalidOperation("No static memory pool is current");
    if (kTrackObjects && !CallerHoldsLock())
      throw EInvalidOperation("Pooled object created by a thread that has not begun the pool's use");
    // Pooled sizes are multiples of their alignment, so a pool that holds only
    // pooled objects never pads; raw pieces of odd sizes before them might.
    // Where the padding does not fit beside the object, a new block (aligned
    // for any object) takes it. Alignments are powers of two; this runs once
    // per pooled object, so no division.
    auto address = reinterpret_cast<uintptr_t>(pool->current_);
    size_t pad = static_cast<size_t>(-address) & (alignment - 1);
    if (pad) {
      if (pool->remaining_ >= pad && pool->remaining_ - pad >= size)
        pool->Alloc(pad);
      else
        pool->OpenBlockFor(size);
    }
    void* piece = pool->Alloc(size);
    std::memset(piece, 0, size);
    if (kTrackObjects) std::atomic_ref<int64_t>(pool->live_).fetch_add(1, std::memory_order_relaxed);
    return piece;
  }

  static void Delete(void* piece, size_t size) {
    if (!piece) return;
    WB_POOL_POISON(piece, size);
#ifndef NDEBUG
    TStaticMemoryManager* pool = PoolOf(piece);
    if (!pool) Fatal("a pooled object was destroyed after its pool");
    std::atomic_ref<int64_t>(pool->live_).fetch_sub(1, std::memory_order_relaxed);
#endif
  }
};

TStaticMemoryManager::TStaticMemoryManager(int64_t initialSize, int64_t growSize, bool zeroFill) : zeroFill_(zeroFill) {
  if (initialSize < 8) initialSize = 8;
  blockSize_ = std::min(initialSize, growSize);
  AllocBlock(static_cast<size_t>(initialSize), 0);
}

TStaticMemoryManager::~TStaticMemoryManager() {
  if (kTrackObjects) {
    if (LiveObjects() != 0) Fatal("the pool was freed while pooled objects made from it were alive");
    if (gCurrent.load() == this) Fatal("the pool was freed while it was current");
  }
  if (gCurrent.load() == this) gCurrent.store(nullptr);
  if (staticpool_detail::gThreadCurrent == this) staticpool_detail::gThreadCurrent = nullptr;
  StopPrefault(this);
  while (newest_) {
    TBlock* previous = newest_->Previous;
    UnregisterBlock(newest_->Data());
    WB_POOL_UNPOISON(newest_->Data(), newest_->Capacity);
    ReleaseRaw(newest_, sizeof(TBlock) + newest_->Capacity, newest_->Kept);
    newest_ = previous;
  }
}

void TStaticMemoryManager::AllocBlock(size_t size, size_t minSize) {
  constexpr size_t kLimit = std::numeric_limits<size_t>::max() - sizeof(TBlock);
  bool kept = false, fresh = false;
  void* raw = size <= kLimit ? AllocateRaw(sizeof(TBlock) + size, kept, fresh) : nullptr;
  if (!raw) {
    if (minSize == 0) return;
    // One block of the size asked for may still be had; after that the pool
    // would go on in blocks of one piece each, slower and slower to fill and
    // to free, long after the heap is spent: the build ends instead.
    if (shortOfMemory_) throw EOutOfMemory("Out of memory");
    raw = minSize <= kLimit ? AllocateRaw(sizeof(TBlock) + minSize, kept, fresh) : nullptr;
    if (!raw) throw EOutOfMemory("Out of memory");
    shortOfMemory_ = true;
    size = minSize;
  }
  auto* block = static_cast<TBlock*>(raw);
  block->Previous = newest_;
  block->Size = size;
  block->Capacity = size;
  block->Kept = kept;
  newest_ = block;
  current_ = block->Data();
  remaining_ = size;
  // The helper of the block before has no more to do.
  StopPrefault(this);
  if (zeroFill_) {
    std::memset(current_, 0, size);
  } else if (fresh && size >= kPrefaultFrom) {
    try {
      StartPrefault(this, current_, size);
    } catch (const std::bad_alloc&) {
      // Without a helper the build maps its pages itself.
    }
  }
  WB_POOL_POISON(current_, size);
  RegisterBlock(current_, size, this);
}

void TStaticMemoryManager::OpenBlockFor(size_t size) {
  TrimBlock();
  size_t wanted = blockSize_ > 0 ? std::max(static_cast<size_t>(blockSize_), size) : size;
  AllocBlock(wanted, size);
}

void* TStaticMemoryManager::Alloc(size_t size) {
  if (remaining_ < size) OpenBlockFor(size);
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
  gCurrent.store(this);
  staticpool_detail::gThreadCurrent = this;
}

int64_t TStaticMemoryManager::LiveObjects() const {
  return std::atomic_ref<int64_t>(const_cast<int64_t&>(live_)).load(std::memory_order_relaxed);
}

void TStaticMemoryManager::ForgetObjects(int64_t count) {
  if (kTrackObjects) std::atomic_ref<int64_t>(live_).fetch_sub(count, std::memory_order_relaxed);
}

TStaticPoolBlocks::TStaticPoolBlocks(const TStaticMemoryManager* pool) {
  if (!pool) return;
  for (TStaticMemoryManager::TBlock* b = pool->newest_; b; b = b->Previous) {
    auto start = reinterpret_cast<uintptr_t>(b->Data());
    ranges_.push_back({start, start + b->Capacity});
  }
  std::sort(ranges_.begin(), ranges_.end(), [](const TRange& a, const TRange& b) { return a.Start < b.Start; });
}

bool TStaticPoolBlocks::Find(uintptr_t address) {
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                [](uintptr_t a, const TRange& r) { return a < r.Start; });
  if (after == ranges_.begin()) return false;
  --after;
  if (address >= after->End) return false;
  last_ = static_cast<size_t>(after - ranges_.begin());
  return true;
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
  TStaticMemoryManager* pool = gCurrent.load();
  if (trim && pool) pool->TrimBlock();
  // The build is over: pages it did not reach stay unmapped.
  if (pool) StopPrefault(pool);
  gCurrent.store(nullptr);
  staticpool_detail::gThreadCurrent = nullptr;
  if (--state.Depth == 0) state.Owner.store(std::thread::id());
  state.Mutex.unlock();
}

TStaticMemoryManager* CurrentStaticMemoryManager() { return gCurrent.load(); }

void* StaticPoolNew(size_t size, size_t alignment) { return TStaticPoolAccess::New(size, alignment); }

void StaticPoolDelete(void* piece, size_t size) noexcept { TStaticPoolAccess::Delete(piece, size); }

bool IsStaticPoolPiece(const void* piece) noexcept {
  // Records freed in bulk lie one after the other in one block, so the last
  // block found answers nearly every question without the registry's lock.
  struct TCache {
    uintptr_t Start = 0;
    uintptr_t End = 0;
    uint64_t Generation = 0;
  };
  thread_local TCache cache;
  auto address = reinterpret_cast<uintptr_t>(piece);
  TBlockRegistry& r = Registry();
  uint64_t generation = r.Generation.load(std::memory_order_acquire);
  if (cache.Generation == generation && address >= cache.Start && address < cache.End) return true;
  if (address < r.Low.load(std::memory_order_acquire) || address >= r.High.load(std::memory_order_acquire))
    return false;
  TFoundBlock found = FindBlock(piece);
  if (!found.Pool) return false;
  cache = {found.Start, found.End, generation};
  return true;
}

void FreePooledOrHeap(void* piece, size_t size) noexcept {
  if (!piece) return;
  if (IsStaticPoolPiece(piece))
    StaticPoolDelete(piece, size);
  else
    ::operator delete(piece);
}

void SetStaticBlockAllocatorForTesting(TStaticBlockAllocator allocator) { gAllocator.store(allocator); }

size_t KeptMemoryBytes() { return KeptBlocks().Bytes(); }

void ReleaseKeptMemory() {
  KeptBlocks().Release();
#if defined(__linux__)
  // Small pieces of a dropped model (below the huge-page blocks) return to
  // the heap, which keeps their pages until told.
  malloc_trim(0);
#endif
}

bool SetMemoryKeepingForTesting(bool keep) {
  if (!keep) ReleaseKeptMemory();
  return gKeepBlocks.exchange(keep);
}

namespace {

// Scratch memory is given back by its size alone, so the size decides its
// backing, both ways.
constexpr bool ScratchOnHugePages(size_t bytes) {
#if defined(__linux__)
  return bytes >= kHugePage;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace

void* AllocateScratch(size_t bytes) {
  if (bytes > kMaxAllocation) throw EOutOfMemory("Out of memory");
  // The same backing as pool blocks, without the testing hook. A large array
  // never falls back to malloc: given back, such a block would join the kept
  // ones without their alignment, which the slabs rely on.
  void* raw = ScratchOnHugePages(bytes) ? TakeHugePages(RoundToHugePages(bytes)) : std::malloc(bytes == 0 ? 1 : bytes);
  if (raw == nullptr) throw EOutOfMemory("Out of memory");
  return raw;
}

void FreeScratch(void* piece, size_t bytes) noexcept {
  if (piece == nullptr) return;
  if (ScratchOnHugePages(bytes))
    GiveHugePages(piece, RoundToHugePages(bytes));
  else
    std::free(piece);
}

// ---------------------------------------------------------------------------
// Slabs of one object size

struct TSlabAllocator::TSlab {
  TSlab* NextPartial;  // slabs that have freed places
  TSlab* PrevPartial;
  void* FreeList;   // freed places, each holding the next
  uint32_t Live;    // objects allocated and not freed
  uint32_t Carved;  // places handed out from the front so far
  bool Partial;
};

struct TSlabAllocator::TState {
  std::mutex Mutex;
  size_t ObjectSize = 0;
  size_t Offset = 0;  // of the first place from the slab's start
  uint32_t Capacity = 0;
  TSlab* Carving = nullptr;  // the slab new places are carved from
  TSlab* Partial = nullptr;
  TSlab* Ahead = nullptr;  // the next fresh slab, its pages being mapped
  size_t Live = 0;         // objects allocated and not freed, in all slabs
  bool ReleaseWhenEmpty = false;
  TSlab* Spare = nullptr;  // one empty slab held back, so that a slab
                           // emptied and needed again costs nothing

  // Objects made by the ten thousand fill a slab every few milliseconds,
  // each first touch of its pages a fault. Halfway through a slab the next
  // one is taken and a helper maps its pages (see TPrefault), so that the
  // run goes on into present pages.
  void TakeAhead();
  // The slab taken ahead, its helper joined; nil when there is none.
  TSlab* TakeAheadSlab() noexcept;
  void GiveAhead() noexcept;

  void UnlinkPartial(TSlab* slab) {
    if (slab->PrevPartial)
      slab->PrevPartial->NextPartial = slab->NextPartial;
    else
      Partial = slab->NextPartial;
    if (slab->NextPartial) slab->NextPartial->PrevPartial = slab->PrevPartial;
    slab->NextPartial = slab->PrevPartial = nullptr;
    slab->Partial = false;
  }
};

namespace {

constexpr size_t kSlabBytes = kHugePage;

}  // namespace

void TSlabAllocator::TState::TakeAhead() {
  bool mapped = false;
  void* raw = TakeHugePages(kSlabBytes, &mapped);
  if (raw == nullptr) return;
  Ahead = static_cast<TSlab*>(raw);
  if (mapped) return;
  try {
    StartPrefault(raw, static_cast<uint8_t*>(raw), kSlabBytes);
  } catch (const std::bad_alloc&) {
    // The run maps the slab itself.
  }
}

TSlabAllocator::TSlab* TSlabAllocator::TState::TakeAheadSlab() noexcept {
  TSlab* slab = Ahead;
  if (slab) StopPrefault(slab);
  Ahead = nullptr;
  return slab;
}

void TSlabAllocator::TState::GiveAhead() noexcept {
  if (TSlab* slab = TakeAheadSlab()) GiveHugePages(slab, kSlabBytes);
}

TSlabAllocator::TSlabAllocator(size_t objectSize, bool releaseWhenEmpty) : state_(new TState()) {
  constexpr size_t kAlign = alignof(std::max_align_t);
  state_->ReleaseWhenEmpty = releaseWhenEmpty;
  state_->ObjectSize = (std::max(objectSize, sizeof(void*)) + 7) / 8 * 8;
  state_->Offset = (sizeof(TSlab) + kAlign - 1) / kAlign * kAlign;
  state_->Capacity = static_cast<uint32_t>((kSlabBytes - state_->Offset) / state_->ObjectSize);
}

TSlabAllocator::~TSlabAllocator() {
#if !defined(__SANITIZE_ADDRESS__)
  // With every object freed, only the carving slab, the spare and the slab
  // taken ahead are left.
  if (state_->Carving) GiveHugePages(state_->Carving, kSlabBytes);
  if (state_->Spare) GiveHugePages(state_->Spare, kSlabBytes);
  state_->GiveAhead();
#endif
  delete state_;
}

void* TSlabAllocator::Allocate() {
#if defined(__SANITIZE_ADDRESS__)
  return ::operator new(state_->ObjectSize);
#else
  TState& st = *state_;
  std::lock_guard<std::mutex> lock(st.Mutex);
  if (TSlab* slab = st.Partial) {
    void* object = slab->FreeList;
    slab->FreeList = *static_cast<void**>(object);
    ++slab->Live;
    ++st.Live;
    if (slab->FreeList == nullptr) st.UnlinkPartial(slab);
    return object;
  }
  if (st.Carving == nullptr || st.Carving->Carved == st.Capacity) {
    TSlab* slab = st.Spare;
    st.Spare = nullptr;
    if (slab == nullptr) slab = st.TakeAheadSlab();
    if (slab == nullptr) {
      void* raw = TakeHugePages(kSlabBytes);
      if (raw == nullptr) throw std::bad_alloc();
      slab = static_cast<TSlab*>(raw);
    }
    *slab = TSlab{nullptr, nullptr, nullptr, 0, 0, false};
    st.Carving = slab;
  }
  TSlab* slab = st.Carving;
  void* object = reinterpret_cast<uint8_t*>(slab) + st.Offset + size_t(slab->Carved) * st.ObjectSize;
  ++slab->Carved;
  ++slab->Live;
  ++st.Live;
  if (slab->Carved == st.Capacity / 2 && st.Ahead == nullptr && st.Spare == nullptr) st.TakeAhead();
  return object;
#endif
}

void TSlabAllocator::Free(void* object) noexcept {
  if (object == nullptr) return;
#if defined(__SANITIZE_ADDRESS__)
  ::operator delete(object);
#else
  TState& st = *state_;
  std::lock_guard<std::mutex> lock(st.Mutex);
  auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<uintptr_t>(object) & ~(uintptr_t(kSlabBytes) - 1));
  --slab->Live;
  // With the last object gone the run is over; the slab taken for it goes.
  if (--st.Live == 0) st.GiveAhead();
  if (slab->Live == 0) {
    if (slab->Partial) st.UnlinkPartial(slab);
    // An empty slab starts afresh: what is made next lies in order again.
    *slab = TSlab{nullptr, nullptr, nullptr, 0, 0, false};
    if (st.Live == 0 && st.ReleaseWhenEmpty) {
      // Every slab is empty: the freed one, the carving one and the spare.
      if (slab != st.Carving) GiveHugePages(slab, kSlabBytes);
      if (st.Carving) GiveHugePages(st.Carving, kSlabBytes);
      if (st.Spare) GiveHugePages(st.Spare, kSlabBytes);
      st.Carving = st.Spare = nullptr;
      return;
    }
    if (slab == st.Carving) return;
    if (st.Spare == nullptr) {
      st.Spare = slab;
      return;
    }
    GiveHugePages(slab, kSlabBytes);
    return;
  }
  *static_cast<void**>(object) = slab->FreeList;
  slab->FreeList = object;
  if (!slab->Partial) {
    slab->Partial = true;
    slab->PrevPartial = nullptr;
    slab->NextPartial = st.Partial;
    if (st.Partial) st.Partial->PrevPartial = slab;
    st.Partial = slab;
  }
#endif
}
