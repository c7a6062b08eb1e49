#pragma once
// A reference to one of the model's records (a vertex, facet or edge) as the
// records and their lists hold it: it reads and writes like the plain pointer
// it stands for. Where the records lie in their own address range (see
// foundation/containers/RecordRegion.h) it takes 32 bits, the record's
// offset in 8-byte units (0 is nil); a record outside the range is named by
// its entry in the range's table of such addresses.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/containers/RecordRegion.h"

// Compact is the program's choice; a test may name either form.
template <class T, bool Compact = recordregion::kCompact>
class TSysRef {
 public:
  TSysRef() = default;
  TSysRef(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  // Explicit, so that a choice between a reference and a pointer (c ? R : P)
  // is a pointer; assignment takes pointers as they are.
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  explicit TSysRef(U* P) : ref_(Name(static_cast<T*>(P))) {}
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  TSysRef& operator=(U* P) {
    ref_ = Name(static_cast<T*>(P));
    return *this;
  }
  TSysRef& operator=(std::nullptr_t) {
    ref_ = {};
    return *this;
  }

  operator T*() const { return Get(); }  // NOLINT(google-explicit-constructor)
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

  // The stored bits, for the record handshake with the native module, which
  // compares layouts and never follows these.
  uintptr_t Bits() const {
    if constexpr (Compact)
      return ref_;
    else
      return reinterpret_cast<uintptr_t>(ref_);
  }
  void SetBits(uintptr_t B) {
    if constexpr (Compact)
      ref_ = static_cast<uint32_t>(B);
    else
      ref_ = reinterpret_cast<T*>(B);
  }

  T* Get() const {
    if constexpr (Compact) {
      if (ref_ < recordregion::kOutside) [[likely]]
        return ref_ ? reinterpret_cast<T*>(recordregion::kBase + uintptr_t(ref_) * recordregion::kUnit) : nullptr;
      return static_cast<T*>(recordregion::AtOutside(ref_));
    } else {
      return ref_;
    }
  }

 private:
  using TStored = std::conditional_t<Compact, uint32_t, T*>;
  static TStored Name(T* P) {
    if constexpr (Compact) {
      const uintptr_t offset = reinterpret_cast<uintptr_t>(P) - recordregion::kBase;
      if (offset < recordregion::kBytes) [[likely]]
        return static_cast<uint32_t>(offset / recordregion::kUnit);
      return P ? recordregion::NameOutside(P) : 0;
    } else {
      return P;
    }
  }
  TStored ref_{};
};
