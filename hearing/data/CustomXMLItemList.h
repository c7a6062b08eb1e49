#pragma once
// The owning item list behind the customisation readers' typed lists: range
// checked access and editing in the forms that the catalogue editors call,
// where an index outside the list is ignored rather than an error.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"

template <class T>
class TCustomXMLItemList : public TObjectListOf<T> {
 public:
  TCustomXMLItemList() : TObjectListOf<T>(true) {}

  bool ValidIndex(int32_t index) const { return index >= 0 && index < this->Count(); }
  // Nil outside 0 .. Count - 1.
  T* At(int32_t index) const { return ValidIndex(index) ? this->GetItem(index) : nullptr; }
  // Appends; nil is ignored.
  void Append(std::unique_ptr<T> item) {
    if (item) this->Add(item.release());
  }
  // Frees the item; an index outside the list is ignored.
  void DeleteAt(int32_t index) {
    if (ValidIndex(index)) this->Delete(index);
  }
  // Swaps two items when both indices are valid.
  void ExchangeAt(int32_t i, int32_t j) {
    if (ValidIndex(i) && ValidIndex(j)) this->Exchange(i, j);
  }
  // Swaps the item with the one before (0 < Index < Count) or after
  // (0 <= Index < Count - 1); other indices are ignored.
  void MoveUp(int32_t index) {
    if (index > 0 && index < this->Count()) this->Exchange(index, index - 1);
  }
  void MoveDown(int32_t index) {
    if (index >= 0 && index < this->Count() - 1) this->Exchange(index, index + 1);
  }
  // The first item whose ID equals ID exactly; nil when none.
  T* FindID(const std::string& id) const {
    for (int32_t i = 0; i < this->Count(); ++i)
      if (T* item = this->GetItem(i); item && item->ID == id) return item;
    return nullptr;
  }
};

// A new object of the first of Kinds that Source is (tried in order), else of
// Base, assigned from Source; nil for a nil Source. The customisation records
// copy their owned parts this way, so that a copy never shares a part.
template <class Base, class... Kinds>
std::unique_ptr<Base> NewCopyOfKind(const Base* source) {
  if (!source) return nullptr;
  std::unique_ptr<Base> copy;
  if constexpr (sizeof...(Kinds) > 0) {
    auto tryKind = [&]<class K>() {
      if (!copy && dynamic_cast<const K*>(source)) copy = std::make_unique<K>();
    };
    (tryKind.template operator()<Kinds>(), ...);
  }
  if (!copy) copy = std::make_unique<Base>();
  copy->Assign(*source);
  return copy;
}

// Source as a T when it is one and not Self; nil otherwise. The records'
// Assign copy from sources of their own kind only.
template <class T>
const T* AssignSource(const TPersistent& source, const TPersistent* self) {
  return &source == self ? nullptr : dynamic_cast<const T*>(&source);
}
