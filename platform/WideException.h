#pragma once
// The error whose message reaches the user as it stands, made from a text or
// from a translatable resource string.

#include "platform/Exceptions.h"

struct TResourceString;

class WideException : public Exception {
 public:
  using Exception::Exception;
  // The resource string's text in the display language. Defined beside the
  // translation store (foundation/language), which code raising it links.
  explicit WideException(const TResourceString& rs);
  const char* ClassName() const noexcept override { return "WideException"; }
};
