#pragma once
// Helpers that act on a whole 3-D view or its OpenGL context.

#include <cstdint>
#include <string_view>

// The major and minor numbers at the start of the current context's
// GL_VERSION string; 0 and 0 without a context or without a ".". Raises
// EConvertError when the digits are not a number.
void GetGLVersion(int32_t& Major, int32_t& Minor);
// The same for a given version string.
void ParseGLVersion(std::string_view Version, int32_t& Major, int32_t& Minor);
