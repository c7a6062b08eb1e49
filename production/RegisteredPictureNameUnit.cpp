#include "production/RegisteredPictureNameUnit.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kPictureNameMaxCamera = 32;

bool IsPictureNameDigit(char c) { return c >= '0' && c <= '9'; }

// The field at Text[At...] up to its closing "_": its characters, with At
// moved behind the "_". False (At unchanged) when the field is empty, holds
// a character it may not, or the name ends before the "_".
bool PictureNameField(std::string_view text, size_t& at, bool commas, std::string_view& field) {
  size_t end = at;
  while (end < text.size() && (IsPictureNameDigit(text[end]) || (commas && text[end] == ','))) ++end;
  if (end == at || end >= text.size() || text[end] != '_') return false;
  field = text.substr(at, end - at);
  at = end + 1;
  return true;
}

// A whole number; only whether it stays within the camera range matters,
// so the reading stops counting once it is above it (a name may hold
// hundreds of digits).
bool PictureNameCamera(std::string_view digits, int32_t& camera) {
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kPictureNameMaxCamera) return false;
  }
  camera = static_cast<int32_t>(value);
  return true;
}

// A number with "," as its decimal point; false for one that is no number
// (only commas, two decimal points) or too large for a single.
bool PictureNameDecimal(std::string_view field, double& value) {
  std::string text(field);
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    if (text.find(',', comma + 1) != std::string::npos) return false;
    text[comma] = '.';
  }
  if (text == ".") return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (!std::isfinite(static_cast<float>(parsed))) return false;
  value = parsed;
  return true;
}

}  // namespace

std::string_view PictureBaseName(std::string_view FileName) {
  const size_t slash = FileName.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return name;
}

TRegisteredPictureName ReadRegisteredPictureName(std::string_view FileName) {
  TRegisteredPictureName result;
  const std::string_view name = PictureBaseName(FileName);
  if (name.empty() || name[0] != '_') return result;
  size_t at = 1;
  std::string_view field;
  if (!PictureNameField(name, at, false, field) || !PictureNameCamera(field, result.Camera)) return result;
  // The picture's running number: read past, not kept.
  if (!PictureNameField(name, at, false, field)) return result;
  double degrees = 0;
  if (!PictureNameField(name, at, true, field) || !PictureNameDecimal(field, degrees)) return result;
  result.Rotation = static_cast<float>(degrees * std::numbers::pi / 180.0);
  double position = 0;
  if (!PictureNameField(name, at, true, field) || !PictureNameDecimal(field, position)) return result;
  result.Position = static_cast<float>(position);
  return result;
}
