/*
 * Keeps the enumeration name tables, the property lists of classes and the registry that finds
 * classes by name. WB_REGISTER_CLASS enters a class during static initialisation, but its
 * properties are described at the first Properties() call, the parent's before its own. Lookups
 * hold the registry's mutex just while they search; ancestry checks and creation through the
 * class's factory run after it is released. The registry stores bare pointers, so registered
 * information must outlive it.
 */
#include "platform/Reflection.h"

#include <map>
#include <mutex>

#include "platform/Exceptions.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// Orders names without regard to ASCII case, so names that differ in case alone share one registry
// key, in line with SameName. A name that begins another sorts first: "tab" comes before "TABLE".
struct TNameLess {
  bool operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

struct TReflectionRegistry {
  std::mutex lock;
  std::map<std::string, const TClassInfo*, TNameLess> classes;
};

// Built on first use, because registrations run from static initialisers of several source files,
// whose order is not fixed.
TReflectionRegistry& Registry() {
  static TReflectionRegistry registry;
  return registry;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

TEnumInfo::TEnumInfo(std::string typeName, int minValue, std::vector<std::string> names)
    : typeName_(std::move(typeName)), minValue_(minValue), names_(std::move(names)) {}

TEnumInfo::TEnumInfo(std::string typeName, int minValue, const char* declarationList)
    : typeName_(std::move(typeName)), minValue_(minValue) {
  std::string_view list(declarationList);
  size_t start = 0;
  // For "a, b" the passes start at 0 and 2; the second finds no comma, takes the rest, and start
  // becomes 5, past the size of 4. Blank pieces, as after a trailing comma, add no name and take
  // no ordinal.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string name = Trimmed(list.substr(start, comma - start));
    if (!name.empty()) names_.push_back(std::move(name));
    start = comma + 1;
  }
}

std::string TEnumInfo::Name(int64_t ordinal) const {
  // With minValue_ 1 and three names, ordinal 3 gives index 2, while 0 and 4 fall outside and give
  // an empty name.
  int64_t i = ordinal - minValue_;
  if (i < 0 || i >= static_cast<int64_t>(names_.size())) return std::string();
  return names_[static_cast<size_t>(i)];
}

int64_t TEnumInfo::Find(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (SameName(names_[i], name)) return minValue_ + static_cast<int64_t>(i);
  return -1;
}

const TEnumInfo& BooleanInfo() {
  static const TEnumInfo info("Boolean", 0, std::vector<std::string>{"False", "True"});
  return info;
}

TClassInfo::TClassInfo(std::string name, const std::type_info& type, const TClassInfo* parent, TFactory factory,
                       TDeclare declare)
    : name_(std::move(name)), type_(&type), parent_(parent), factory_(factory), declare_(declare) {}

void TClassInfo::Declared() const {
  // Concurrent first callers wait here until one of them has filled the lists. The parent's list
  // is copied first, which puts inherited properties ahead.
  std::call_once(declared_, [this] {
    if (parent_) all_ = parent_->Properties();
    // The table adds to this information while it is described once.
    if (declare_) declare_(const_cast<TClassInfo&>(*this));
  });
}

bool TClassInfo::InheritsFrom(const TClassInfo& base) const {
  // Compares addresses, which works because each class has a single TClassInfo.
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (c == &base) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TPropInfo* p : Properties())
    if (p->Name == name) return p;
  return nullptr;
}

const TPropInfo* TClassInfo::FindPropertyIgnoreCase(std::string_view name) const {
  for (const TPropInfo* p : Properties())
    if (SameName(p->Name, name)) return p;
  return nullptr;
}

std::unique_ptr<TObject> TClassInfo::Create() const {
  if (!factory_) throw EInvalidOperation("Cannot create an object of class " + name_);
  return std::unique_ptr<TObject>(factory_());
}

TPropInfo& TClassInfo::AddProperty(TPropInfo info) {
  // Reads all_ directly: Properties() would enter the running call_once again. Inherited names are
  // in the list too, so a descendant cannot publish one again.
  for (const TPropInfo* p : all_)
    if (SameName(p->Name, info.Name))
      throw EInvalidOperation("Property " + info.Name + " is published twice by " + name_);
  own_.push_back(std::move(info));
  // own_ is a deque, whose push_back leaves earlier elements in place, so the pointers here and in
  // descendants' copied lists stay valid.
  all_.push_back(&own_.back());
  return own_.back();
}

bool RegisterClassInfo(const TClassInfo& info) {
  TReflectionRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // emplace leaves an existing entry alone, so registering the same information twice is harmless
  // and a different one is refused.
  auto [it, added] = r.classes.emplace(info.Name(), &info);
  if (!added && it->second != &info) throw EInvalidOperation("A class named " + info.Name() + " is already registered");
  return true;
}

const TClassInfo* FindClassInfo(std::string_view name) {
  TReflectionRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.classes.find(std::string(name));
  return it == r.classes.end() ? nullptr : it->second;
}

const TClassInfo* FindClassInfo(std::string_view name, const TClassInfo& base) {
  const TClassInfo* info = FindClassInfo(name);
  return info && info->InheritsFrom(base) ? info : nullptr;
}

std::unique_ptr<TObject> CreateObjectByClassName(std::string_view name, const TClassInfo& base) {
  const TClassInfo* info = FindClassInfo(name);
  if (!info) throw EClassNotFound("Class " + std::string(name) + " not found");
  // Checked before creation, so no constructor runs for a class outside base.
  if (!info->InheritsFrom(base) || !info->CanCreate())
    throw EInvalidCast("Class " + info->Name() + " cannot be created as a " + base.Name());
  return info->Create();
}
