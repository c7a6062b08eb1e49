#pragma once
// A value of one of a few simple types, or empty, or Null: what a published
// property reads and writes when code handles properties of any type alike
// (copying objects, the database mapper). Conversions between the types follow
// the usual rules: numbers from their text, Booleans as True/False, Null
// converts to nothing and raises EConvertError.

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

// A date and time as days since 1899-12-30, the fraction giving the time of day.
struct TDateTime {
  double Value = 0;
  friend bool operator==(const TDateTime&, const TDateTime&) = default;
};

enum class TVarType { varEmpty, varNull, varBoolean, varInteger, varDouble, varDate, varString };

class TVariant {
 public:
  TVariant() = default;
  TVariant(bool value) : value_(value) {}
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>) TVariant(I value)
      : value_(static_cast<int64_t>(value)) {}
  TVariant(double value) : value_(value) {}
  TVariant(TDateTime value) : value_(value) {}
  TVariant(std::string value) : value_(std::move(value)) {}
  TVariant(const char* value) : value_(std::string(value)) {}

  static TVariant Null();

  TVarType VarType() const { return static_cast<TVarType>(value_.index()); }
  bool IsEmpty() const { return VarType() == TVarType::varEmpty; }
  bool IsNull() const { return VarType() == TVarType::varNull; }
  // A name of the type for messages ("Null", "Integer", "String", ...).
  const char* TypeText() const;

  // Conversions; each raises EConvertError when the value has no such form.
  bool AsBoolean() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;

  friend bool operator==(const TVariant&, const TVariant&) = default;

 private:
  struct TNull {
    friend bool operator==(const TNull&, const TNull&) = default;
  };
  std::variant<std::monostate, TNull, bool, int64_t, double, TDateTime, std::string> value_;
};
