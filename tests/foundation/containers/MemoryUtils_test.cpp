#include "foundation/containers/MemoryUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/ApplicationIdle.h"
#include "platform/Exceptions.h"

namespace {

class TPlainElement : public TObject {
 public:
  TPlainElement() = default;
  explicit TPlainElement(int* destroyed) : destroyed_(destroyed) {}
  ~TPlainElement() override {
    if (destroyed_) ++*destroyed_;
  }
  int32_t Payload[5];  // zeroed by the pool
  int* destroyed_ = nullptr;
};

class TPooledElement : public TPlainElement, public TStaticPooled<TPooledElement> {
 public:
  using TPlainElement::TPlainElement;
};

TEST(StaticMemoryManager, BlockSizesFollowTheInitialAndGrowSizes) {
  TStaticMemoryManager small(4, 1000, /*zeroFill=*/false);
  EXPECT_EQ(small.BlockSize(), 8);
  ASSERT_EQ(small.BlockCount(), 1);
  EXPECT_EQ(small.BlockDataSize(0), 8u);
  small.Alloc(12);
  ASSERT_EQ(small.BlockCount(), 2);
  EXPECT_EQ(small.BlockDataSize(0), 12u);

  TStaticMemoryManager big(1000, 100, /*zeroFill=*/false);
  EXPECT_EQ(big.BlockSize(), 100);
  big.Alloc(1000);
  EXPECT_EQ(big.BlockCount(), 1);
  big.Alloc(40);
  EXPECT_EQ(big.BlockCount(), 2);
  EXPECT_EQ(big.BlockDataSize(0), 100u);
  big.Alloc(150);  // 60 left is not enough: the 100-byte block is trimmed to 40
  ASSERT_EQ(big.BlockCount(), 3);
  EXPECT_EQ(big.BlockDataSize(0), 150u);
  EXPECT_EQ(big.BlockDataSize(1), 40u);
  EXPECT_EQ(big.BlockDataSize(2), 1000u);
}

TEST(StaticMemoryManager, PiecesAreAdjacentAndTrimmingNeedsThirteenFreeBytes) {
  TStaticMemoryManager pool(100, 100, /*zeroFill=*/false);
  auto* a = static_cast<uint8_t*>(pool.Alloc(16));
  auto* b = static_cast<uint8_t*>(pool.Alloc(16));
  EXPECT_EQ(b - a, 16);
  pool.Alloc(100 - 32 - 12);
  EXPECT_EQ(pool.Remaining(), 12u);
  pool.TrimBlock();
  EXPECT_EQ(pool.Remaining(), 12u);

  TStaticMemoryManager other(100, 100, /*zeroFill=*/false);
  other.Alloc(100 - 13);
  other.TrimBlock();
  EXPECT_EQ(other.Remaining(), 0u);
  EXPECT_EQ(other.BlockDataSize(0), 87u);
  auto* c = static_cast<uint8_t*>(other.Alloc(1));  // a trimmed block takes nothing more
  EXPECT_EQ(other.BlockCount(), 2);
  EXPECT_EQ(c, other.Current() - 1);
}

TEST(StaticMemoryManager, ZeroFillGivesZeroedPieces) {
  // Dirty the heap first so that a reused chunk would show old bytes.
  for (int i = 0; i < 8; ++i) {
    void* junk = std::malloc(4096 + 64);
    std::memset(junk, 0xAB, 4096 + 64);
    std::free(junk);
  }
  TStaticMemoryManager pool(4096, 4096, /*zeroFill=*/true);
  auto* piece = static_cast<uint8_t*>(pool.Alloc(4096));
  size_t nonZero = 0;
  for (int i = 0; i < 4096; ++i) nonZero += piece[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

TEST(StaticMemoryManager, PooledObjectsComeFromTheCurrentPoolOnly) {
  EXPECT_EQ(CurrentStaticMemoryManager(), nullptr);
  EXPECT_THROW(new TPooledElement(), EInvalidOperation);
  int destroyed = 0;
  TStaticMemoryManager pool(1024, 1024, /*zeroFill=*/false);
  std::vector<TPlainElement*> made;
  {
    TStaticMemoryScope use(pool);
    EXPECT_EQ(CurrentStaticMemoryManager(), &pool);
    for (int i = 0; i < 3; ++i) made.push_back(new TPooledElement(&destroyed));
  }
  EXPECT_EQ(CurrentStaticMemoryManager(), nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(made[1]) - reinterpret_cast<uint8_t*>(made[0]),
            static_cast<ptrdiff_t>(sizeof(TPooledElement)));
  for (int32_t v : made[2]->Payload) EXPECT_EQ(v, 0);
  EXPECT_EQ(pool.Remaining(), 0u);         // the scope's end trimmed the block
  for (TPlainElement* e : made) delete e;  // through the base: the destructor runs, nothing is freed
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(pool.LiveObjects(), 0);
}

// Records that may be pooled or plain are freed alike, so the answer must
// follow the blocks as they come and go (a freed pool's addresses may be the
// heap's next).
TEST(StaticMemoryManager, PiecesOfLivePoolsAreToldFromHeapPieces) {
  void* pooled = nullptr;
  void* inner = nullptr;
  void* heap = ::operator new(64);
  {
    TStaticMemoryManager pool(4096, 4096, /*zeroFill=*/false);
    {
      TStaticMemoryScope use(pool);
      pooled = StaticPoolNew(64, alignof(std::max_align_t));
      inner = StaticPoolNew(64, alignof(std::max_align_t));
    }
    EXPECT_TRUE(IsStaticPoolPiece(pooled));
    EXPECT_TRUE(IsStaticPoolPiece(inner));  // from the thread's cache of the last block
    EXPECT_FALSE(IsStaticPoolPiece(heap));
    FreePooledOrHeap(inner, 64);
    FreePooledOrHeap(pooled, 64);
    EXPECT_EQ(pool.LiveObjects(), 0);
    EXPECT_TRUE(IsStaticPoolPiece(pooled));  // a pool gives nothing back before it goes
  }
  EXPECT_FALSE(IsStaticPoolPiece(pooled));
  EXPECT_FALSE(IsStaticPoolPiece(inner));
  FreePooledOrHeap(heap, 64);  // through the heap: the address sanitizer checks the match
  FreePooledOrHeap(nullptr, 64);
}

// An owner that drops its pooled records in bulk asks its own pool's blocks
// and tells the pool how many it dropped.
TEST(StaticMemoryManager, AnOwnerTellsItsPiecesFromHeapPiecesAndDropsThemAtOnce) {
  TStaticMemoryManager pool(64, 64, /*zeroFill=*/false);
  TStaticMemoryManager other(64, 64, /*zeroFill=*/false);
  std::vector<void*> pieces;
  void* foreign = nullptr;
  {
    TStaticMemoryScope use(pool);
    for (int i = 0; i < 7; ++i) pieces.push_back(StaticPoolNew(40, alignof(std::max_align_t)));
  }
  {
    TStaticMemoryScope use(other);
    foreign = StaticPoolNew(40, alignof(std::max_align_t));
  }
  ASSERT_GE(pool.BlockCount(), 7);
  void* heap = ::operator new(40);
  TStaticPoolBlocks blocks(&pool);
  for (void* p : {pieces[3], pieces[0], pieces[6], pieces[5]}) EXPECT_TRUE(blocks.Holds(p));
  EXPECT_TRUE(blocks.Holds(static_cast<uint8_t*>(pieces[2]) + 39));
  EXPECT_FALSE(blocks.Holds(heap));
  EXPECT_FALSE(blocks.Holds(foreign));
  EXPECT_FALSE(TStaticPoolBlocks(nullptr).Holds(pieces[0]));
  ::operator delete(heap);
  pool.ForgetObjects(static_cast<int64_t>(pieces.size()));
  EXPECT_EQ(pool.LiveObjects(), 0);
  FreePooledOrHeap(foreign, 40);
}

// A raw piece of odd size before a pooled object leaves the block's rest
// unaligned: the object is padded where the padding fits and otherwise taken
// from a new block, never handed out misaligned.
TEST(StaticMemoryManager, PooledObjectsAfterOddPiecesAreAligned) {
  static_assert(sizeof(TPooledElement) == 40);
  struct TCase {
    int64_t blockSize;
    int32_t blocksAfter;
  } cases[] = {{1 + 40, 2}, {1 + 7 + 40, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.blockSize);
    TStaticMemoryManager pool(c.blockSize, c.blockSize, /*zeroFill=*/false);
    TPlainElement* e = nullptr;
    {
      TStaticMemoryScope use(pool);
      pool.Alloc(1);
      e = new TPooledElement();
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(TPooledElement), 0u);
    EXPECT_EQ(pool.BlockCount(), c.blocksAfter);
    delete e;
  }
}

// A closed model's memory goes back to the system: large blocks are kept
// for the next builds only as long as no fresh block needs their room
// (beyond a few tens of MiB), and only until the application goes idle.
TEST(KeptMemory, TheCacheNeverGrowsTheProcessAndIsEmptiedAtIdle) {
  constexpr size_t kMiB = size_t(1) << 20;
  bool before = SetMemoryKeepingForTesting(/*keep=*/true);
  ReleaseKeptMemory();
  const uint8_t* largeData = nullptr;
  {
    TStaticMemoryManager large(96 * kMiB, 96 * kMiB, /*zeroFill=*/false);
    largeData = large.Current();
    std::memset(large.Alloc(96 * kMiB), 1, 96 * kMiB);
  }
  EXPECT_GE(KeptMemoryBytes(), 96 * kMiB) << "a large block is kept for the next build";
  {
    // Too small to take the kept block: as many of its pages go back as the
    // fresh one has, no more.
    const size_t kept = KeptMemoryBytes();
    TStaticMemoryManager other(40 * kMiB, 40 * kMiB, /*zeroFill=*/false);
    EXPECT_LE(KeptMemoryBytes() + 40 * kMiB, kept);
    EXPECT_GE(KeptMemoryBytes() + 44 * kMiB, kept);
  }
  {
    // The block of the first size again, its given-back part fresh memory.
    TStaticMemoryManager again(96 * kMiB, 96 * kMiB, /*zeroFill=*/false);
    EXPECT_EQ(again.Current(), largeData);
    std::memset(again.Alloc(96 * kMiB), 2, 96 * kMiB);
  }
  for (int i = 0; i < 12; ++i) {
    TStaticMemoryManager a(4 * kMiB, 4 * kMiB, /*zeroFill=*/false), b(6 * kMiB, 6 * kMiB, /*zeroFill=*/false),
        c(8 * kMiB, 8 * kMiB, /*zeroFill=*/false);
  }
  EXPECT_GT(KeptMemoryBytes(), 0u);
  ApplicationIdle();
  EXPECT_EQ(KeptMemoryBytes(), 0u);
  SetMemoryKeepingForTesting(before);
}

TEST(StaticMemoryManager, EndWithoutTrimKeepsTheBlockOpenAndReleasesTheLock) {
  TStaticMemoryManager pool(1024, 1024, /*zeroFill=*/false);
  pool.BeginUse();
  pool.Alloc(24);
  EndStaticMemoryManager(/*trim=*/false);
  EXPECT_EQ(pool.Remaining(), 1000u);
  EXPECT_EQ(CurrentStaticMemoryManager(), nullptr);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    TStaticMemoryScope use(pool);
    entered = true;
  });
  other.join();
  EXPECT_TRUE(entered);
}

TEST(StaticMemoryManager, TheLockIsHeldFromBeginUseToTheEnd) {
  TStaticMemoryManager first(1024, 1024, /*zeroFill=*/false);
  TStaticMemoryManager second(1024, 1024, /*zeroFill=*/false);
  std::atomic<bool> secondBegan{false};
  std::atomic<TStaticMemoryManager*> currentSeenBySecond{nullptr};
  first.BeginUse();
  std::thread other([&] {
    second.BeginUse();
    secondBegan = true;
    currentSeenBySecond = CurrentStaticMemoryManager();
    delete new TPooledElement();
    EndStaticMemoryManager(/*trim=*/true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(secondBegan);
  EXPECT_EQ(CurrentStaticMemoryManager(), &first);
  EndStaticMemoryManager(/*trim=*/true);
  other.join();
  EXPECT_TRUE(secondBegan);
  EXPECT_EQ(currentSeenBySecond.load(), &second);
}

TEST(StaticMemoryManager, ThousandsOfBulkCreationCycles) {
  for (int cycle = 0; cycle < 3000; ++cycle) {
    TStaticMemoryManager pool(64 + cycle % 7 * 40, 512, cycle % 2 == 0);
    std::vector<TPlainElement*> made;
    {
      TStaticMemoryScope use(pool);
      for (int i = 0; i < 20 + cycle % 50; ++i) {
        made.push_back(new TPooledElement());
        made.back()->Payload[4] = i;
        if (i % 9 == 0) pool.Alloc(static_cast<size_t>(i % 5));  // odd raw pieces in between
      }
    }
    for (size_t i = 0; i < made.size(); ++i) {
      ASSERT_EQ(made[i]->Payload[4], static_cast<int32_t>(i));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(made[i]) % alignof(TPooledElement), 0u);
    }
    for (TPlainElement* e : made) delete e;
  }
}

void* NoMemory(size_t) { return nullptr; }
int gRefusals = 0;
void* RefuseLargeBlocks(size_t bytes) {
  if (bytes > 1024) {
    ++gRefusals;
    return nullptr;
  }
  return std::malloc(bytes);
}

TEST(StaticMemoryManager, OutOfMemoryRetriesWithTheSizeAskedForThenRaises) {
  SetStaticBlockAllocatorForTesting(NoMemory);
  TStaticMemoryManager none(100, 100, /*zeroFill=*/false);  // the failed first block is swallowed
  EXPECT_EQ(none.BlockCount(), 0);
  EXPECT_THROW(none.Alloc(10), EOutOfMemory);

  SetStaticBlockAllocatorForTesting(RefuseLargeBlocks);
  TStaticMemoryManager pool(2000, 2000, /*zeroFill=*/false);
  EXPECT_EQ(pool.BlockCount(), 0);
  gRefusals = 0;
  pool.Alloc(100);  // 2000 bytes refused, exactly 100 granted
  EXPECT_EQ(gRefusals, 1);
  ASSERT_EQ(pool.BlockCount(), 1);
  EXPECT_EQ(pool.BlockDataSize(0), 100u);
  EXPECT_THROW(pool.Alloc(1500), EOutOfMemory);
  EXPECT_EQ(gRefusals, 2) << "a pool short of memory once does not retry";
  EXPECT_EQ(pool.BlockCount(), 1);

  // Without the end it went on in blocks of one piece each, as long as the
  // heap gave them: a build of millions of facets then took minutes to fail.
  TStaticMemoryManager starved(2000, 2000, /*zeroFill=*/false);
  int granted = 0;
  try {
    for (; granted < 100000; ++granted) starved.Alloc(100);
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  EXPECT_EQ(granted, 1);
  SetStaticBlockAllocatorForTesting(nullptr);
}

// Each block's going rescanned every block left: a pool of 200,000 blocks
// took minutes to free.
TEST(StaticMemoryManager, ManyBlocksAreFreedInLinearTime) {
  auto pool = std::make_unique<TStaticMemoryManager>(16, 16, /*zeroFill=*/false);
  std::vector<uint8_t*> pieces;
  for (int i = 0; i < 200000; ++i) pieces.push_back(static_cast<uint8_t*>(pool->Alloc(16)));
  EXPECT_EQ(pool->BlockCount(), 200000);
  EXPECT_TRUE(IsStaticPoolPiece(pieces.front()));
  EXPECT_TRUE(IsStaticPoolPiece(pieces.back() + 15));
  pool.reset();
  EXPECT_FALSE(IsStaticPoolPiece(pieces.front()));
  EXPECT_FALSE(IsStaticPoolPiece(pieces.back()));
}

// Sizes near the top of the address space are refused like any other block
// that cannot be had, not rounded up past zero into a tiny one.
TEST(StaticMemoryManager, SizesNoHeapCanHoldAreRefused) {
  const size_t huge = std::numeric_limits<size_t>::max() - 64;
  TStaticMemoryManager pool(100, 100, /*zeroFill=*/true);
  pool.AllocBlock(huge, 0);
  EXPECT_EQ(pool.BlockCount(), 1);
  pool.AllocBlock(huge, 64);
  ASSERT_EQ(pool.BlockCount(), 2);
  EXPECT_EQ(pool.Remaining(), 64u);
  EXPECT_THROW(pool.AllocBlock(huge, huge), EOutOfMemory);
  EXPECT_THROW(AllocateScratch(huge), EOutOfMemory);
}

// Blocks large enough to have their pages mapped by a helper while they
// are filled: each way the helper is stopped (the build's end, a newer
// block, the pool going without a build, a build ended early) leaves every
// piece intact, and no helper outlives its block.
TEST(StaticMemoryManager, LargeBlocksStayIntactWhileTheirPagesAreMapped) {
  constexpr size_t kBlock = size_t(40) << 20;
  constexpr size_t kPiece = 4096;
  auto fill = [](TStaticMemoryManager& pool, size_t pieces) {
    std::vector<uint8_t*> made;
    for (size_t i = 0; i < pieces; ++i) {
      auto* p = static_cast<uint8_t*>(pool.Alloc(kPiece));
      std::memset(p, static_cast<int>(i & 0xFF), kPiece);
      made.push_back(p);
    }
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i][0] != (i & 0xFF) || made[i][kPiece - 1] != (i & 0xFF)) return false;
    return true;
  };
  const size_t whole = kBlock / kPiece;
  struct TCase {
    const char* Name;
    size_t Pieces;  // made within the build
  } cases[] = {{"the whole block", whole}, {"into a second block", whole + 10}, {"no build", 0}, {"a few", 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStaticMemoryManager pool(static_cast<int64_t>(kBlock), static_cast<int64_t>(kBlock), /*zeroFill=*/false);
    if (c.Pieces == 0) continue;
    TStaticMemoryScope use(pool);
    EXPECT_TRUE(fill(pool, c.Pieces));
  }
}

// A child forked while a helper maps a block has no helper thread: it frees
// the pool without waiting for one.
TEST(StaticMemoryManager, AChildForkedWhileABlockIsMappedFreesItsPool) {
  auto* pool = new TStaticMemoryManager(int64_t(64) << 20, int64_t(64) << 20, /*zeroFill=*/false);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    delete pool;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  delete pool;
}

#ifndef NDEBUG
TEST(StaticMemoryManagerDeathTest, APooledObjectMustNotOutliveItsPool) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto* pool = new TStaticMemoryManager(1024, 1024, false);
        pool->BeginUse();
        new TPooledElement();
        EndStaticMemoryManager(true);
        delete pool;
      },
      "pooled objects made from it were alive");
}

TEST(StaticMemoryManager, OnlyTheThreadThatBeganTheUseCreatesPooledObjects) {
  TStaticMemoryManager pool(1024, 1024, /*zeroFill=*/false);
  TStaticMemoryScope use(pool);
  bool refused = false;
  std::thread other([&] {
    try {
      delete new TPooledElement();
    } catch (const EInvalidOperation&) {
      refused = true;
    }
  });
  other.join();
  EXPECT_TRUE(refused);
}
#endif

// Objects of three and a half slabs, freed and made again in mixed order:
// every live object keeps its bytes and no two share memory.
TEST(SlabAllocator, ObjectsStayIntactThroughMixedFreeingAndReuse) {
  struct TObj {
    uint64_t Stamp;
    uint8_t Fill[96];
  };
  TSlabAllocator slabs(sizeof(TObj));
  auto make = [&](uint64_t stamp) {
    auto* o = static_cast<TObj*>(slabs.Allocate());
    o->Stamp = stamp;
    std::memset(o->Fill, static_cast<int>(stamp & 0xFF), sizeof(o->Fill));
    return o;
  };
  auto intact = [](const TObj* o) {
    for (uint8_t b : o->Fill)
      if (b != (o->Stamp & 0xFF)) return false;
    return true;
  };
  const size_t n = 70000;
  std::vector<TObj*> live;
  for (size_t i = 0; i < n; ++i) live.push_back(make(i));
  for (size_t i = 0; i < n; i += 2) slabs.Free(live[i]);
  for (size_t i = 0; i < n; i += 2) live[i] = make(n + i);
  for (size_t i = 0; i < n / 2; ++i) slabs.Free(live[i]);  // empties whole slabs
  for (size_t i = 0; i < n / 2; ++i) live[i] = make(2 * n + i);
  std::vector<uintptr_t> starts;
  for (TObj* o : live) {
    ASSERT_TRUE(intact(o));
    starts.push_back(reinterpret_cast<uintptr_t>(o));
  }
  std::sort(starts.begin(), starts.end());
  for (size_t i = 1; i < starts.size(); ++i) ASSERT_GE(starts[i] - starts[i - 1], sizeof(TObj));
  for (TObj* o : live) slabs.Free(o);
#if !defined(__SANITIZE_ADDRESS__)
  // Once everything is freed, what is made next lies in order again.
  TObj* a = make(1);
  TObj* b = make(2);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b) - reinterpret_cast<uint8_t*>(a), static_cast<ptrdiff_t>(sizeof(TObj)));
  slabs.Free(a);
  slabs.Free(b);
#endif
}

TEST(SlabAllocator, ThreadsMakeAndFreeAtTheSameTime) {
  TSlabAllocator slabs(24);
  auto work = [&](uint64_t seed) {
    std::vector<uint64_t*> mine;
    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < 3000; ++i) {
        auto* p = static_cast<uint64_t*>(slabs.Allocate());
        p[0] = p[1] = p[2] = seed + static_cast<uint64_t>(i);
        mine.push_back(p);
      }
      for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i][0] != mine[i][2]) return false;
      std::vector<uint64_t*> kept;
      for (size_t i = 0; i < mine.size(); ++i)
        if (i % 2)
          slabs.Free(mine[i]);
        else
          kept.push_back(mine[i]);
      mine.swap(kept);
    }
    for (uint64_t* p : mine) slabs.Free(p);
    return true;
  };
  bool ok[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { ok[t] = work(uint64_t(t) << 40); });
  for (std::thread& t : threads) t.join();
  for (bool b : ok) EXPECT_TRUE(b);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(StaticMemoryManagerDeathTest, UsingAPooledObjectAfterItsDestructionIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TStaticMemoryManager pool(1024, 1024, false);
  TPlainElement* element;
  {
    TStaticMemoryScope use(pool);
    element = new TPooledElement();
  }
  delete element;
  EXPECT_DEATH({ [[maybe_unused]] volatile int32_t v = element->Payload[0]; }, "use-after-poison");
}
#endif

}  // namespace
