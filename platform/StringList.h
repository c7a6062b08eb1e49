#pragma once
// The class library's string list: UTF-8 strings, each with an object slot,
// optionally kept sorted, with name=value access and line-wise text and files.
// Comparisons ignore the case of ASCII letters unless CaseSensitive is set.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ObjectRoot.h"

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
 public:
  TStringList() = default;
  ~TStringList() override = default;
  TStringList(const TStringList& other) = default;
  TStringList& operator=(const TStringList& other) = default;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  // Additions answer the new entry's index. On a sorted list the entry goes to
  // its place; a duplicate is then ignored (answering the existing index),
  // accepted, or refused with EStringListError, as Duplicates says.
  virtual int32_t Add(const std::string& s) { return AddObject(s, nullptr); }
  virtual int32_t AddObject(const std::string& s, TObject* object);
  void AddStrings(const TStringList& other);
  // Raises EStringListError on a sorted list and for an index outside 0 .. Count.
  void Insert(int32_t index, const std::string& s) { InsertObject(index, s, nullptr); }
  void InsertObject(int32_t index, const std::string& s, TObject* object);
  void Delete(int32_t index);
  void Clear();
  void Exchange(int32_t a, int32_t b);
  void Move(int32_t curIndex, int32_t newIndex);

  // Range-checked access (EStringListError "List index out of bounds (%d)").
  const std::string& Get(int32_t index) const;
  void Put(int32_t index, const std::string& s);
  const std::string& operator[](int32_t index) const { return Get(index); }
  TObject* GetObject(int32_t index) const;
  void PutObject(int32_t index, TObject* object);

  int32_t IndexOf(std::string_view s) const;
  int32_t IndexOfObject(const TObject* object) const;

  // Binary search of a sorted list: true when S is there; Index gets its
  // position, or the place where it would be inserted.
  bool Find(std::string_view s, int32_t& index) const;

  bool GetSorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool GetCaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  TDuplicates Duplicates = dupIgnore;

  // Sorts by string (CompareStrings).
  virtual void Sort();
  // Compare answers < 0, 0 or > 0 for the entries at two indices of List;
  // entries that compare equal end in no defined order.
  using TStringListSortCompare = std::function<int(const TStringList& list, int32_t a, int32_t b)>;
  void CustomSort(const TStringListSortCompare& compare);

  int CompareStrings(std::string_view a, std::string_view b) const;

  // "Name=Value" entries.
  std::string Names(int32_t index) const;
  std::string ValueFromIndex(int32_t index) const;
  std::string Values(std::string_view name) const;
  void SetValue(std::string_view name, const std::string& value);
  int32_t IndexOfName(std::string_view name) const;

  // Every entry followed by LineBreak; setting splits at CR LF, LF or CR.
  std::string GetText() const;
  void SetText(std::string_view text);
  std::string LineBreak = "\r\n";
  // EFOpenError / EFCreateError when the file cannot be read or written.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // Between BeginUpdate and the matching EndUpdate, OnChange is held back;
  // the last EndUpdate fires it once.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int32_t UpdateCount() const { return updateCount_; }
  std::function<void(TStringList&)> OnChange;

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  struct TEntry {
    std::string String;
    TObject* Object = nullptr;
  };

 protected:
  // Every addition and insertion passes here.
  virtual void InsertItem(int32_t index, const std::string& s, TObject* object);
  void Changed();
  void CheckIndex(int32_t index) const;
  std::vector<TEntry>& Entries() { return items_; }

 private:
  std::vector<TEntry> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  int32_t updateCount_ = 0;
  bool changedWhileUpdating_ = false;
};
