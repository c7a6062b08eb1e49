/*
 * Turns a node of a parsed document into a readable place by counting the line feeds that stand
 * before it. The constructor indexes the bytes and enters the object in a global registry, and the
 * destructor takes it out again. Attach ties the object to a document, and until then Place
 * answers nothing. XMLNodePlace asks the registered objects in turn, holding the same mutex that
 * guards their coming and going.
 */
#include "foundation/persistence/XMLSourceLines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Documents may be parsed on one thread and read on another; the registry
// is only searched when a message is made.
std::mutex registryMutex;
std::vector<const TXMLSourceLines*>& Registry() {
  static std::vector<const TXMLSourceLines*> registry;
  return registry;
}

}  // namespace

TXMLSourceLines::TXMLSourceLines(std::string name, const void* bytes, size_t size) : name_(std::move(name)) {
  // Offsets are kept in 32 bits; a larger document names only its file.
  if (size <= std::numeric_limits<uint32_t>::max()) {
    indexed_ = true;
    const char* const begin = static_cast<const char*>(bytes);
    const char* const end = begin + size;
    for (const char* p = begin; size > 0 && p < end;) {
      const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
      if (!found) break;
      const char* at = static_cast<const char*>(found);
      breaks_.push_back(static_cast<uint32_t>(at - begin));
      p = at + 1;
    }
  }
  std::lock_guard<std::mutex> lock(registryMutex);
  Registry().push_back(this);
}

TXMLSourceLines::~TXMLSourceLines() {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

void TXMLSourceLines::Parsed(const pugi::xml_parse_result& result) {
  // pugixml's offsets count in its UTF-8 buffer, so after a conversion they no longer match the
  // offsets gathered from the original bytes.
  if (result.encoding != pugi::encoding_utf8) indexed_ = false;
}

std::string TXMLSourceLines::Place(pugi::xml_node node) const {
  if (!document_ || node.root() != document_) return std::string();
  std::string line;
  const ptrdiff_t offset = node.offset_debug();
  if (indexed_ && offset >= 0) {
    const auto before = std::lower_bound(breaks_.begin(), breaks_.end(), static_cast<uint64_t>(offset),
                                         [](uint32_t b, uint64_t o) { return b < o; });
    line = "line " + std::to_string(before - breaks_.begin() + 1);
  }
  if (name_.empty()) return line;
  std::string place = "file \"" + name_ + "\"";
  return line.empty() ? place : place + ", " + line;
}

std::string XMLNodePlace(pugi::xml_node node) {
  std::lock_guard<std::mutex> lock(registryMutex);
  // Newest first, so the latest registration that knows the node answers.
  for (auto it = Registry().rbegin(); it != Registry().rend(); ++it) {
    std::string place = (*it)->Place(node);
    if (!place.empty()) return place;
  }
  return std::string();
}
