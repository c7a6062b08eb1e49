#pragma once
// The error whose message reaches the user as it stands, made from a text or
// from a translatable resource string, either of them also as a pattern of
// the system's own format routine (platform/FormatText.h).

#include <initializer_list>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/FormatText.h"

struct TResourceString;

class WideException : public Exception {
 public:
  using Exception::Exception;
  // The resource string's text in the display language. Defined beside the
  // translation store (foundation/language), which code raising it links.
  explicit WideException(const TResourceString& rs);
  const char* ClassName() const noexcept override { return "WideException"; }

  // Pattern formatted with Args. Patterns are often translated texts: one
  // that asks for more arguments than given, or for other kinds, raises
  // EConvertError naming the pattern instead.
  static WideException CreateFmt(std::string_view pattern, std::initializer_list<TFormatArg> args);
  // The resource string in the display language as the pattern. Defined
  // beside the translation store, as the constructor above.
  static WideException CreateResFmt(const TResourceString& rs, std::initializer_list<TFormatArg> args);
};
