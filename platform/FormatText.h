#pragma once
// Message and file texts built from a pattern, in the system's own format
// language: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d (decimal), u (unsigned), x (upper-case hex), e (scientific, 15 digits by
// default, 3-digit exponent), f (fixed, 2 decimals by default), g (general,
// 15 digits), n (fixed with "," thousands), s (text) and "%%". Width and
// precision may be "*", taken from the arguments. Numbers always use '.'.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class TFormatArg {
 public:
  enum class TKind { Integer, Unsigned, Real, Text };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  TFormatArg(T v) : kind_(TKind::Integer), integer_(v) {}
  template <class T,
            std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
  TFormatArg(T v) : kind_(TKind::Unsigned), unsigned_(v) {}
  TFormatArg(bool v) : kind_(TKind::Integer), integer_(v ? 1 : 0) {}
  TFormatArg(float v) : kind_(TKind::Real), real_(v) {}
  TFormatArg(double v) : kind_(TKind::Real), real_(v) {}
  TFormatArg(long double v) : kind_(TKind::Real), real_(v) {}
  TFormatArg(const char* v) : kind_(TKind::Text), text_(v ? v : "") {}
  TFormatArg(std::string_view v) : kind_(TKind::Text), text_(v) {}
  TFormatArg(const std::string& v) : kind_(TKind::Text), text_(v) {}

  TKind Kind() const { return kind_; }
  int64_t Integer() const { return integer_; }
  uint64_t Unsigned() const { return unsigned_; }
  long double Real() const { return real_; }
  std::string_view Text() const { return text_; }

 private:
  TKind kind_;
  int64_t integer_ = 0;
  uint64_t unsigned_ = 0;
  long double real_ = 0;
  std::string_view text_;
};

// Raises EConvertError "Format '<pattern>' invalid or incompatible with
// argument" for a bad pattern, a missing argument or a type mismatch.
std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args);
