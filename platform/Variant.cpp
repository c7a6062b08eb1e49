#include "platform/Variant.h"

#include <cmath>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

bool SameTextAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

[[noreturn]] void CannotConvert(const TVariant& v, const char* to) {
  throw EConvertError(std::string("Could not convert variant of type (") + v.TypeText() + ") into type (" + to + ")");
}

}  // namespace

TVariant TVariant::Null() {
  TVariant v;
  v.value_ = TNull{};
  return v;
}

const char* TVariant::TypeText() const {
  switch (VarType()) {
    case TVarType::varEmpty:
      return "Empty";
    case TVarType::varNull:
      return "Null";
    case TVarType::varBoolean:
      return "Boolean";
    case TVarType::varInteger:
      return "Int64";
    case TVarType::varDouble:
      return "Double";
    case TVarType::varDate:
      return "Date";
    case TVarType::varString:
      return "String";
  }
  return "Unknown";
}

bool TVariant::AsBoolean() const {
  switch (VarType()) {
    case TVarType::varBoolean:
      return std::get<bool>(value_);
    case TVarType::varInteger:
      return std::get<int64_t>(value_) != 0;
    case TVarType::varDouble:
      return std::get<double>(value_) != 0;
    case TVarType::varString: {
      const std::string& s = std::get<std::string>(value_);
      if (SameTextAscii(s, "True")) return true;
      if (SameTextAscii(s, "False")) return false;
      if (auto n = ParseFloat(s)) return *n != 0;
      break;
    }
    default:
      break;
  }
  CannotConvert(*this, "Boolean");
}

int64_t TVariant::AsInt64() const {
  switch (VarType()) {
    // A true Boolean is -1 as an integer, as stored files of the system show.
    case TVarType::varBoolean:
      return std::get<bool>(value_) ? -1 : 0;
    case TVarType::varInteger:
      return std::get<int64_t>(value_);
    case TVarType::varDouble:
    case TVarType::varDate: {
      double d = VarType() == TVarType::varDouble ? std::get<double>(value_) : std::get<TDateTime>(value_).Value;
      if (std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(std::nearbyint(d));
      break;
    }
    case TVarType::varString:
      if (auto n = ParseInt(std::get<std::string>(value_))) return *n;
      break;
    default:
      break;
  }
  CannotConvert(*this, "Int64");
}

double TVariant::AsDouble() const {
  switch (VarType()) {
    case TVarType::varBoolean:
      return std::get<bool>(value_) ? -1 : 0;
    case TVarType::varInteger:
      return static_cast<double>(std::get<int64_t>(value_));
    case TVarType::varDouble:
      return std::get<double>(value_);
    case TVarType::varDate:
      return std::get<TDateTime>(value_).Value;
    case TVarType::varString:
      if (auto n = ParseFloat(std::get<std::string>(value_))) return *n;
      break;
    default:
      break;
  }
  CannotConvert(*this, "Double");
}

TDateTime TVariant::AsDateTime() const {
  if (VarType() == TVarType::varDate) return std::get<TDateTime>(value_);
  if (VarType() == TVarType::varDouble || VarType() == TVarType::varInteger) return {AsDouble()};
  CannotConvert(*this, "Date");
}

std::string TVariant::AsString() const {
  switch (VarType()) {
    case TVarType::varEmpty:
      return std::string();
    case TVarType::varBoolean:
      return std::get<bool>(value_) ? "True" : "False";
    case TVarType::varInteger:
      return IntToStr(std::get<int64_t>(value_));
    case TVarType::varDouble:
      return FormatGeneral(std::get<double>(value_));
    case TVarType::varDate:
      return FormatGeneral(std::get<TDateTime>(value_).Value);
    case TVarType::varString:
      return std::get<std::string>(value_);
    default:
      break;
  }
  CannotConvert(*this, "String");
}
