#pragma once
// One address range for the mesh records (vertices, facets, edges) and for
// the slabs and pools they are carved from, so that a record can name
// another by a 32-bit offset into the range instead of a 64-bit pointer: a
// million-facet model then spends a good part less on its links. The range
// is reserved once and takes pages only as blocks are handed out.
//
// Address-sanitized builds keep plain pointers (Compact is false there): the
// sanitizer wants every record on its own heap allocation, which no single
// range could hold.
//
// A record that lies outside the range (one on the stack, or a member of
// another object) is named through a table of such addresses instead; each
// address takes one entry for the life of the program.

#include <cstddef>
#include <cstdint>

namespace recordregion {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCompact = false;
#else
inline constexpr bool kCompact = true;
#endif

// A fixed address far from where the system places heaps, libraries and
// stacks (and inside the sanitizer's high memory).
inline constexpr uintptr_t kBase = uintptr_t(0x3000) << 32;
// Offsets are counted in 8-byte units, and names with the top bit set are
// table entries, so 16 GiB can be named.
inline constexpr size_t kBytes = size_t(16) << 30;
inline constexpr size_t kUnit = 8;
inline constexpr uint32_t kOutside = 0x80000000u;

inline bool Holds(const void* p) { return reinterpret_cast<uintptr_t>(p) - kBase < kBytes; }

// Bytes (rounded up to whole pages) aligned to Align (a power of two of at
// most 2 MiB) inside the range; nil when the range has no such room left or
// cannot be reserved. The pages read as zero the first time.
void* Take(size_t bytes, size_t align);
// Gives back what Take handed out with the same Bytes; its pages go back to
// the system at once.
void Give(void* p, size_t bytes) noexcept;
// Bytes handed out and not given back (rounded to pages).
size_t BytesInUse();

// The table name of an address outside the range (kOutside or'ed with its
// entry). Stops the program when the table is full.
uint32_t NameOutside(const void* p);
inline const void** gOutside = nullptr;  // the table's entries
inline void* AtOutside(uint32_t name) { return const_cast<void*>(gOutside[name & ~kOutside]); }

}  // namespace recordregion
