/*
 * Reads the context's version text and cuts the major and minor numbers out of it, with a strict
 * integer conversion for each.
 */
#include "geometry/ViewRenderingUnit.h"

#include <GL/gl.h>

#include <charconv>
#include <string>

#include "platform/Exceptions.h"

namespace {

int32_t ToInt(std::string_view digits) {
  int32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  // from_chars stops at the first foreign character without an error, so "4x" is caught only by
  // ptr falling short of end.
  if (digits.empty() || ec != std::errc() || ptr != end)
    throw EConvertError("'" + std::string(digits) + "' is not a valid integer value");
  return value;
}

}  // namespace

void ParseGLVersion(std::string_view Version, int32_t& Major, int32_t& Minor) {
  Major = 0;
  Minor = 0;
  const size_t dot = Version.find('.');
  if (dot == std::string_view::npos) return;
  Major = ToInt(Version.substr(0, dot));
  const std::string_view rest = Version.substr(dot + 1);
  // "4.6.0 x" leaves "6.0 x" here, cut to "6"; with neither mark, npos keeps the whole rest.
  Minor = ToInt(rest.substr(0, rest.find_first_of(". ")));
}

void GetGLVersion(int32_t& Major, int32_t& Minor) {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ParseGLVersion(text != nullptr ? std::string_view(text) : std::string_view(), Major, Minor);
}
