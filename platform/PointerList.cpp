/*
 * Formats the offending value into the caller's message and throws EListError.
 */
#include "platform/PointerList.h"

#include <cstdio>

void RaiseListError(const char* what, int64_t value) {
  char text[96];
  std::snprintf(text, sizeof text, what, static_cast<int>(value));
  throw EListError(text);
}
