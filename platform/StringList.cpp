/*
 * Keeps an ordered list of strings, each with an object pointer, and reads and writes it as lines
 * of text or name=value pairs. Sorting and the binary search in Find both depend on
 * CompareStrings. Edits end in Changed, which calls OnChange or, during an update, notes the
 * change for EndUpdate. On a sorted list AddObject picks the place itself, while InsertObject and
 * Put are refused.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

// Only a to z are folded, so UTF-8 bytes above 0x7F compare as they are.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

[[noreturn]] void IndexError(int32_t index) {
  char text[64];
  std::snprintf(text, sizeof text, "List index out of bounds (%d)", index);
  throw EStringListError(text);
}

}  // namespace

// Letters fold upward, so without case sensitivity "ab" sorts before "a_" (B is 66, _ is 95). A
// prefix comes before the longer string.
int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(caseSensitive_ ? a[i] : FoldAscii(a[i]));
    auto y = static_cast<unsigned char>(caseSensitive_ ? b[i] : FoldAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void TStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) IndexError(index);
}

void TStringList::Changed() {
  if (updateCount_ > 0) {
    changedWhileUpdating_ = true;
    return;
  }
  if (OnChange) OnChange(*this);
}

void TStringList::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && changedWhileUpdating_) {
    // The flag is cleared before the call, so an update that the handler itself runs does not
    // report this change again.
    changedWhileUpdating_ = false;
    if (OnChange) OnChange(*this);
  }
}

int32_t TStringList::AddObject(const std::string& s, TObject* object) {
  int32_t index = Count();
  if (sorted_) {
    // Find sets index even when it fails: with "a" and "c" held, "b" goes in at 1. With dupIgnore
    // the new object is dropped. Unsorted lists accept duplicates whatever the setting.
    if (Find(s, index)) {
      if (Duplicates == dupIgnore) return index;
      if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  BeginUpdate();
  // Iterating over a copy lets a list be added to itself; inserting would otherwise invalidate the
  // loop.
  for (const TEntry& e : std::vector<TEntry>(other.items_)) AddObject(e.String, e.Object);
  EndUpdate();
}

void TStringList::InsertObject(int32_t index, const std::string& s, TObject* object) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count()) IndexError(index);
  InsertItem(index, s, object);
}

void TStringList::InsertItem(int32_t index, const std::string& s, TObject* object) {
  items_.insert(items_.begin() + index, TEntry{s, object});
  Changed();
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TStringList::Exchange(int32_t a, int32_t b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  Changed();
}

// newIndex is the entry's place after the move: Move(0, 2) turns a, b, c, d into b, c, a, d.
void TStringList::Move(int32_t curIndex, int32_t newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  TEntry e = std::move(items_[static_cast<size_t>(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, std::move(e));
  Changed();
}

const std::string& TStringList::Get(int32_t index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].String;
}

void TStringList::Put(int32_t index, const std::string& s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[static_cast<size_t>(index)].String = s;
  Changed();
}

TObject* TStringList::GetObject(int32_t index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].Object;
}

void TStringList::PutObject(int32_t index, TObject* object) {
  CheckIndex(index);
  // Objects play no part in the order, so this is allowed on a sorted list, unlike Put.
  items_[static_cast<size_t>(index)].Object = object;
  Changed();
}

int32_t TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int32_t index;
    return Find(s, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].String, s) == 0) return i;
  return -1;
}

int32_t TStringList::IndexOfObject(const TObject* object) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].Object == object) return i;
  return -1;
}

// Needs the entries in CompareStrings order. A match still moves hi down, so the search goes on
// leftwards: in a, b, b, c, looking for b tries 1, then 0, and ends with index 1. Without a match,
// index is where the string belongs.
bool TStringList::Find(std::string_view s, int32_t& index) const {
  // Lands on the first of equal entries.
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = CompareStrings(items_[static_cast<size_t>(mid)].String, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  index = lo;
  return found;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // Find relies on the order under the current rule: "B", "a" is sorted with case sensitivity but
  // not without.
  if (sorted_) Sort();
}

void TStringList::Sort() {
  CustomSort([](const TStringList& list, int32_t a, int32_t b) {
    return list.CompareStrings(list.items_[static_cast<size_t>(a)].String, list.items_[static_cast<size_t>(b)].String);
  });
}

// Equal entries keep their relative order. On a sorted list, compare must agree with
// CompareStrings, or Find may miss entries.
void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (Count() < 2) return;
  // The entries stay in place while the comparison reads them; the order found
  // is applied afterwards.
  std::vector<int32_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return compare(*this, a, b) < 0; });
  std::vector<TEntry> sorted;
  sorted.reserve(items_.size());
  for (int32_t i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
  items_ = std::move(sorted);
  Changed();
}

std::string TStringList::Names(int32_t index) const {
  const std::string& s = Get(index);
  // The first "=" splits the entry: "a=b=c" has the name a and the value b=c.
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int32_t index) const {
  const std::string& s = Get(index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int32_t TStringList::IndexOfName(std::string_view name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<size_t>(i)].String;
    size_t eq = s.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(s).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int32_t i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, const std::string& value) {
  int32_t i = IndexOfName(name);
  // An empty value deletes the entry, so Values answers the same for a missing name and one set to
  // empty.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string entry = std::string(name) + "=" + value;
  if (i < 0) {
    Add(entry);
  } else {
    // Overwriting in place keeps the entry's object.
    items_[static_cast<size_t>(i)].String = entry;
    Changed();
  }
}

std::string TStringList::GetText() const {
  std::string text;
  for (const TEntry& e : items_) {
    text += e.String;
    text += LineBreak;
  }
  return text;
}

// CR, LF and CRLF each end a line: "a\r\n\nb" gives a, an empty entry and b. A final line break
// adds no entry, which suits the one GetText puts after its last line. The text must not point
// into this list's own strings, since Clear runs before it is read.
void TStringList::SetText(std::string_view text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      Add(std::string(text.substr(start)));
      break;
    }
    Add(std::string(text.substr(start, end - start)));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  EndUpdate();
}

void TStringList::LoadFromFile(const std::string& fileName) {
  std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A byte order mark would otherwise become part of the first entry.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  SetText(text);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  std::string text = GetText();
  WriteWholeFile(fileName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
