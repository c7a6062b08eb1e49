/*
 * Hands out page-rounded blocks from one address range, reserved on the first request, and numbers
 * the addresses that lie outside it. Take looks through the free pieces first and only then raises
 * Top, making pages writable in large steps. Give joins a returned block with its free neighbours,
 * or lowers Top when the block ends there. Both change the same region state under its mutex,
 * while NameOutside has a lock and a table of its own.
 */
#include "foundation/containers/RecordRegion.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace recordregion {

namespace {

constexpr size_t kPage = 4096;
// Pages are made writable this many bytes at a time, so that the range stays
// one mapping for the system.
constexpr size_t kCommitStep = size_t(64) << 20;
// Nothing is handed out below this offset: offset 0 names nil.
constexpr size_t kFirst = size_t(2) << 20;
constexpr uint32_t kOutsideEntries = 1u << 20;

// Holds for powers of two only, since the mask clears the low bits: with 4096, 4097 becomes 8192
// and 4096 stays.
constexpr uintptr_t AlignUp(uintptr_t at, size_t align) { return (at + align - 1) & ~(uintptr_t(align) - 1); }

[[noreturn]] void Fatal(const char* message) {
  std::fprintf(stderr, "Mesh records: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

struct TRegion {
  std::mutex Mutex;
  bool Tried = false;
  bool Reserved = false;
  uintptr_t Top = kBase + kFirst;        // the first byte never handed out
  uintptr_t Committed = kBase + kFirst;  // writable below
  // Both maps hold the same pieces, by address for finding neighbours and by size for finding a
  // fit, so a change must reach both. No two pieces touch and none ends at Top.
  std::map<uintptr_t, size_t> FreeByStart;
  std::multimap<size_t, uintptr_t> FreeBySize;
  size_t InUse = 0;

  bool Reserve() {
    if (Tried) return Reserved;
    Tried = true;
#if defined(__linux__)
    // PROT_NONE claims addresses only; touching a page faults until Take opens it with mprotect.
    void* at = mmap(reinterpret_cast<void*>(kBase), kBytes, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (at == MAP_FAILED) return false;
    if (at != reinterpret_cast<void*>(kBase)) {
      // A system that takes the address as a hint only.
      munmap(at, kBytes);
      return false;
    }
    Reserved = true;
#endif
    return Reserved;
  }
  void AddFree(uintptr_t start, size_t bytes) {
    if (bytes == 0) return;
    FreeByStart.emplace(start, bytes);
    FreeBySize.emplace(bytes, start);
  }
  void EraseFree(std::map<uintptr_t, size_t>::iterator at) {
    // Several pieces may share a size, so the start address picks the right entry. The size entry
    // goes first because at is no longer valid after the last line.
    auto [first, last] = FreeBySize.equal_range(at->second);
    for (auto it = first; it != last; ++it)
      if (it->second == at->first) {
        FreeBySize.erase(it);
        break;
      }
    FreeByStart.erase(at);
  }
};

TRegion& Region() {
  static TRegion* region = new TRegion();  // never destroyed: records may go during exit
  return *region;
}

struct TOutside {
  std::mutex Mutex;
  std::unordered_map<const void*, uint32_t> Names;
  uint32_t Count = 0;
};

TOutside& Outside() {
  static TOutside* outside = new TOutside();  // never destroyed, as above
  return *outside;
}

}  // namespace

void* Take(size_t bytes, size_t align) {
  if (bytes == 0) bytes = 1;
  // Tested before rounding, so that a huge size cannot wrap around in AlignUp.
  if (bytes > kBytes) return nullptr;
  bytes = AlignUp(bytes, kPage);
  if (align < kPage) align = kPage;
  TRegion& r = Region();
  std::lock_guard<std::mutex> lock(r.Mutex);
  if (!r.Reserve()) return nullptr;
  // The smallest free piece that holds the block at its alignment.
  for (auto it = r.FreeBySize.lower_bound(bytes); it != r.FreeBySize.end(); ++it) {
    const uintptr_t start = it->second;
    const size_t length = it->first;
    const uintptr_t at = AlignUp(start, align);
    // Alignment can use up the slack: a 2 MiB piece starting 4 KiB past a 2 MiB boundary cannot
    // hold a 2 MiB block aligned to 2 MiB.
    if (at + bytes > start + length) continue;
    r.EraseFree(r.FreeByStart.find(start));
    r.AddFree(start, at - start);
    r.AddFree(at + bytes, start + length - (at + bytes));
    r.InUse += bytes;
    return reinterpret_cast<void*>(at);
  }
  const uintptr_t at = AlignUp(r.Top, align);
  if (at + bytes > kBase + kBytes) return nullptr;
  const uintptr_t top = at + bytes;
  // Committed never falls, even when Give lowers Top, so reused pages need no second mprotect. The
  // first 4 KiB block ends just above 2 MiB and opens the range up to 64 MiB.
  if (top > r.Committed) {
    uintptr_t to = AlignUp(top, kCommitStep);
    if (to > kBase + kBytes) to = kBase + kBytes;
#if defined(__linux__)
    if (mprotect(reinterpret_cast<void*>(r.Committed), to - r.Committed, PROT_READ | PROT_WRITE) != 0) return nullptr;
#endif
    r.Committed = to;
  }
  r.AddFree(r.Top, at - r.Top);
  r.Top = top;
  r.InUse += bytes;
  return reinterpret_cast<void*>(at);
}

void Give(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes == 0) bytes = 1;
  bytes = AlignUp(bytes, kPage);
#if defined(__linux__)
  // Must come before the block is listed as free: afterwards another thread could own it and lose
  // its data.
  madvise(p, bytes, MADV_DONTNEED);
#endif
  TRegion& r = Region();
  std::lock_guard<std::mutex> lock(r.Mutex);
  r.InUse -= bytes;
  uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t end = start + bytes;
  // The first free piece above the block; erasing the one before it leaves this iterator valid.
  auto next = r.FreeByStart.lower_bound(start);
  if (next != r.FreeByStart.begin()) {
    auto before = std::prev(next);
    if (before->first + before->second == start) {
      start = before->first;
      r.EraseFree(before);
    }
  }
  if (next != r.FreeByStart.end() && next->first == end) {
    end += next->second;
    r.EraseFree(next);
  }
  // The start may already include the piece below, so Top drops past both.
  if (end == r.Top) {
    r.Top = start;
    return;
  }
  r.AddFree(start, end - start);
}

size_t BytesInUse() {
  TRegion& r = Region();
  std::lock_guard<std::mutex> lock(r.Mutex);
  return r.InUse;
}

uint32_t NameOutside(const void* p) {
  TOutside& o = Outside();
  std::lock_guard<std::mutex> lock(o.Mutex);
  if (gOutside == nullptr) {
    gOutside = static_cast<const void**>(std::calloc(kOutsideEntries, sizeof(void*)));
    if (gOutside == nullptr) Fatal("no room for the table of records outside their range");
  }
  // A known address keeps its first number; a new one gets Count, so the third address is named
  // 0x80000002.
  auto [it, added] = o.Names.try_emplace(p, o.Count);
  if (added) {
    if (o.Count == kOutsideEntries) Fatal("too many records outside their range");
    gOutside[o.Count++] = p;
  }
  return kOutside | it->second;
}

}  // namespace recordregion
