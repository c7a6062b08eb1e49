#include "platform/WideException.h"

WideException WideException::CreateFmt(std::string_view pattern, std::initializer_list<TFormatArg> args) {
  return WideException(Format(pattern, args));
}
