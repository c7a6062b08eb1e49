/*
 * Shortens texts for messages and gives any exception a message and class name, asking the
 * program's own Exception type first.
 */
#include "platform/Exceptions.h"

#include <new>
#include <typeinfo>

std::string TextExcerpt(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t cut = limit;
  // Back to the start of a UTF-8 sequence (continuation bytes are 10xxxxxx).
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // With limit 5, "abcdé" (6 bytes) would be cut inside the "é", so cut moves to 4 and gives
  // "abcd..."; the dots come on top of limit.
  return std::string(text.substr(0, cut)) + "...";
}

std::string ExceptionMessage(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
  const char* text = e.what();
  return text ? std::string(text) : std::string();
}

std::string ExceptionClassName(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "EOutOfMemory";
  return typeid(e).name();
}
