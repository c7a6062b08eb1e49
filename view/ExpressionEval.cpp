/*
 * Evaluates text while parsing it, without a syntax tree: TParser reads operands by recursive
 * descent and combines them on a small operator stack. EvaluateExpression picks the table and
 * starts a parser; names lead through the table to values, functions or stored bodies, and a
 * stored body goes back through EvaluateExpression with a new parser on the same table. That table
 * is the shared state, holding definitions, temporary bindings, nesting depth and the random
 * generator. Destructors put bindings, busy marks and depth back, so a thrown error does not leave
 * them changed.
 */
#include "view/ExpressionEval.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/NumberText.h"

namespace {

// Deeper nesting than any typed expression needs; each level costs a few
// stack frames of the parser.
constexpr int kMaxNesting = 256;

constexpr long double kTolerance = 1e-16L;

// The operators by precedence level, 1 binding loosest.
constexpr std::array<uint8_t, 256> MakePrecedence() {
  // Characters that stay at 0 are no operators, and the parser uses exactly that as its test.
  // Another level needs the loop bound raised together with the list.
  std::array<uint8_t, 256> p{};
  constexpr std::string_view kLevels[] = {"|&", "=#><", "+-", "/*%", "^"};
  for (uint8_t level = 1; level <= 5; ++level)
    for (char c : kLevels[level - 1]) p[static_cast<unsigned char>(c)] = level;
  return p;
}
constexpr std::array<uint8_t, 256> kPrecedence = MakePrecedence();

// Where char is signed, bytes above 127 are negative; the cast keeps them from indexing in front
// of the table.
int Precedence(char c) { return kPrecedence[static_cast<unsigned char>(c)]; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The tolerance is relative to the smaller magnitude but does not drop below 1e-16. At 1e6 it is
// 1e-10; near zero the floor applies, so 1e-17 equals 0.
bool Equal(long double a, long double b) {
  return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * kTolerance, kTolerance);
}

long double Frac(long double x) { return x - std::trunc(x); }

// Whole exponents go through pow, which accepts a negative base: (-2)^3 is -8. Other exponents use
// the logarithm, so a negative base gives not-a-number there. The first test makes x^0 equal 1 for
// x = 0 as well.
long double Power(long double x, long double y) {
  if (y == 0) return 1;
  if (x == 0 && y > 0) return 0;
  if (std::isfinite(y) && y == std::trunc(y)) return std::pow(x, y);
  return std::exp(y * std::log(x));
}

long double Apply(char op, long double a, long double b) {
  switch (op) {
    case '|':
      return (a != 0 || b != 0) ? 1 : 0;
    case '&':
      return (a != 0 && b != 0) ? 1 : 0;
    case '=':
      return Equal(a, b) ? 1 : 0;
    case '#':
      return Equal(a, b) ? 0 : 1;
    case '>':
      // Operands that count as equal are neither greater nor less, which keeps the three
      // comparisons from contradicting each other within the tolerance.
      return (a > b && !Equal(a, b)) ? 1 : 0;
    case '<':
      return (a < b && !Equal(a, b)) ? 1 : 0;
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '/':
      return a / b;
    case '*':
      return a * b;
    case '%':
      // The remainder takes the sign of a, because Frac truncates toward zero: 7.5%2 is 0.75*2 =
      // 1.5, and -7.5%2 is -1.5. A zero b gives not-a-number.
      return Frac(a / b) * b;
    default:  // '^'
      return Power(a, b);
  }
}

// The character at a place as a message shows it: a whole UTF-8 sequence.
std::string CharacterAt(std::string_view text, size_t at) {
  // Continuation bytes have the form 10xxxxxx. The limit of four bytes stops a malformed run from
  // pulling more text into the message.
  size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && end < at + 4) ++end;
  return std::string(text.substr(at, end - at));
}

// Puts a variable back to its value of the guard's making on every way out.
template <class T>
class TRestore {
 public:
  // The value is saved here, so the guard has to be made before the variable is changed.
  explicit TRestore(T& variable) : variable_(variable), saved_(variable) {}
  ~TRestore() { variable_ = saved_; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& variable_;
  T saved_;
};

// A name bound to a temporary value for the length of a call; the symbol it
// had goes back afterwards, or the name goes when it had none.
class TBinding {
 public:
  TBinding(TSymbolTable& table, std::string name, long double value) : table_(table), name_(std::move(name)) {
    // The old symbol is taken out first, since SetSymbol would otherwise overwrite the entry and
    // the table's hold on it would be lost.
    kept_ = table_.TakeSymbol(name_);
    variable_ = static_cast<TSymbolValue*>(table_.SetSymbol(name_, std::make_unique<TSymbolValue>(value)));
    held_ = table_.SharedSymbol(name_);
  }
  // This also discards whatever a definition inside the call stored under the same name.
  ~TBinding() { table_.PutBack(name_, std::move(kept_)); }
  TBinding(const TBinding&) = delete;
  TBinding& operator=(const TBinding&) = delete;
  TSymbolValue& Variable() { return *variable_; }

 private:
  TSymbolTable& table_;
  std::string name_;
  std::shared_ptr<TSymbol> kept_;
  std::shared_ptr<TSymbol> held_;  // the value outlives a redefinition inside the call
  TSymbolValue* variable_;
};

void CheckNotBusy(bool busy) {
  if (busy) throw EExpressionError("Recursive reference", 0);
}

class TParser {
 public:
  TParser(std::string_view text, TSymbolTable& table, bool valueRequired)
      : text_(text), table_(table), valueRequired_(valueRequired) {}

  // One expression up to the end of the text, a ')' or a ';' (the last two
  // consumed).
  long double ParseExpression() {
    // The depth lives in the table and not in the parser because stored bodies start parsers of
    // their own; parentheses, arguments and nested calls therefore count against one limit. The
    // guard lowers it on exceptions too, which matters to NumericSearch, as it goes on after
    // failed evaluations.
    if (table_.Depth >= kMaxNesting) Fail("Expression too deeply nested");
    TRestore<int> nesting(table_.Depth);
    ++table_.Depth;
    struct TEntry {
      char Op;
      long double Value;
    };
    // One entry per precedence level at most, above the sentinel.
    std::array<TEntry, 8> stack{};
    size_t top = 0;
    stack[0] = {'\0', 0};
    // Applies the waiting operators that bind at least as tightly as the coming one. What stays
    // below binds more loosely, so precedences rise strictly up the stack and five levels plus the
    // sentinel fit in eight slots. Equal levels are applied at once, which makes operators
    // left-associative: 2^3^2 is 8^2 = 64.
    auto reduce = [&](int precedence) {
      while (top > 0 && Precedence(stack[top].Op) >= precedence) {
        stack[top - 1].Value = Apply(stack[top].Op, stack[top - 1].Value, stack[top].Value);
        --top;
      }
    };
    SkipBlanks();
    // The first operand is added to the sentinel's 0, so a leading sign needs no case of its own:
    // a leading '-' simply replaces this '+' and gives 0 - value.
    char pending = '+';
    bool operand = false;
    while (!AtEnd() && Cur() != ')' && Cur() != ';') {
      if (Cur() == ':') {
        ReadDefinition();
      } else {
        if (Precedence(Cur()) != 0) {
          if (!operand && Cur() != '+' && Cur() != '-') Fail("Unexpected character: " + CharacterAt(text_, pos_));
          pending = Cur();
          ++pos_;
          SkipBlanks();
        } else if (operand) {
          Fail("Operator expected");
        }
        long double value = ReadOperand();
        // In -2^2 the '^' (level 5) does not reduce the waiting '-' (level 3), so the end computes
        // 2^2 = 4 and then 0 - 4 = -4. In 2+3*4 the '*' likewise leaves '+' waiting, and 12 is
        // added to 2.
        reduce(Precedence(pending));
        stack[++top] = {pending, value};
        operand = true;
      }
      SkipBlanks();
    }
    long double result = std::numeric_limits<long double>::quiet_NaN();
    if (!operand) {
      // Definitions do not count as operands. A text such as ":r=2;" has already stored r when it
      // arrives here, and with a required value it still fails.
      if (valueRequired_) Fail("Value expected");
    } else {
      reduce(1);
      result = stack[0].Value;
    }
    // Consuming the terminator here means callers that opened a parenthesis must not expect a ')'
    // afterwards.
    if (!AtEnd()) ++pos_;  // the ')' or ';'
    return result;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Cur() const { return AtEnd() ? '\0' : text_[pos_]; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }
  [[noreturn]] void Fail(std::string message) const { FailAt(std::move(message), pos_); }
  [[noreturn]] static void FailAt(std::string message, size_t at) {
    // Offsets are 0-based inside the parser and 1-based in the error, where 0 is kept for faults
    // without a place.
    throw EExpressionError(std::move(message), static_cast<int32_t>(at + 1));
  }
  void Expect(char c) {
    if (AtEnd() || Cur() != c) Fail(std::string(1, c) + " expected");
    ++pos_;
  }

  std::string ReadName() {
    if (AtEnd() || !IsLetter(Cur())) Fail("Name expected");
    size_t start = pos_;
    while (!AtEnd() && (IsLetter(Cur()) || IsDigit(Cur()) || Cur() == '.')) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  long double ReadOperand() {
    if (AtEnd()) Fail("Value expected");
    char c = Cur();
    // A '-' that arrives here follows an operator already read, as in 2*-3, and belongs to the
    // number itself. Before a name or a parenthesis it is not accepted in this place, because
    // ReadNumber finds no digits.
    if (IsDigit(c) || c == '.' || c == ',' || c == '-' || c == '$') return ReadNumber();
    if (c == '(') {
      ++pos_;
      return ParseExpression();
    }
    if (IsLetter(c)) return ReadSymbol();
    Fail("Unexpected character: " + CharacterAt(text_, pos_));
  }

  long double ReadNumber() {
    size_t start = pos_;
    char first = Cur();
    ++pos_;
    if (first == '$') {
      uint64_t value = 0;
      bool digits = false;
      for (; !AtEnd() && HexDigit(Cur()) >= 0; ++pos_) {
        // Too long for 64 bits is a fault of the text, not a wrapped value.
        if (value > (std::numeric_limits<uint64_t>::max() >> 4)) FailAt("Invalid number format", start);
        // Each digit shifts the value by four bits: $FF goes from 15 to 15*16 + 15 = 255. The
        // check before it refuses a value whose top four bits are in use, while leading zeros cost
        // nothing.
        value = value << 4 | static_cast<uint64_t>(HexDigit(Cur()));
        digits = true;
      }
      if (!digits) FailAt("Invalid number format", start);
      return static_cast<long double>(value);
    }
    while (!AtEnd()) {
      char c = Cur();
      // A '-' belongs to the number directly after an exponent letter, as in 1E-3; in 2-1 it ends
      // the number and becomes the operator. The first character is already consumed, so the index
      // stays inside the text.
      char previous = text_[pos_ - 1];
      if (IsDigit(c) || c == '.' || c == ',' || c == 'E' || c == 'e' ||
          (c == '-' && (previous == 'E' || previous == 'e')))
        ++pos_;
      else
        break;
    }
    std::string number(text_.substr(start, pos_ - start));
    // A decimal comma is read as a point, so 1,5 is 1.5. One comma is replaced; a second stays in
    // the text handed to ParseExtended.
    if (size_t comma = number.find(','); comma != std::string::npos) number[comma] = '.';
    std::optional<long double> value = ParseExtended(number);
    if (!value) FailAt("Invalid number format", start);
    return *value;
  }

  long double ReadSymbol() {
    size_t start = pos_;
    std::string name = ReadName();
    // The shared pointer keeps the symbol alive to the end of this method, even if its argument or
    // body redefines the same name. A raw pointer from FindSymbol could dangle here.
    std::shared_ptr<TSymbol> symbol = table_.SharedSymbol(name);
    if (!symbol) {
      if (table_.UndefinedIsError) FailAt("Undefined symbol: " + name, start);
      // The name reads as 0 and nothing after it is consumed, so a call of an unknown function
      // still fails at its '(' with "Operator expected".
      return 0;
    }
    switch (symbol->Kind) {
      case skValue:
        if (auto* value = dynamic_cast<TSymbolValue*>(symbol.get())) return value->Value;
        break;
      case skExpression:
        if (auto* expression = dynamic_cast<TSymbolExpression*>(symbol.get())) return expression->Evaluate(table_);
        break;
      case skFunction:
        if (auto* function = dynamic_cast<TSymbolFunction*>(symbol.get())) {
          SkipBlanks();
          Expect('(');
          try {
            // The argument is evaluated completely before the function runs, and ParseExpression
            // takes the closing ')' with it.
            long double x = ParseExpression();
            return function->Evaluate(table_, x);
          } catch (const EExpressionError&) {
            // These errors already carry the place where they arose. Other exceptions, such as
            // "Integer overflow", have none and get the start of the function name.
            throw;
          } catch (const Exception& e) {
            FailAt(e.Message(), start);
          }
        }
        break;
      case skSymbolic:
        if (auto* function = dynamic_cast<TSymbolicFunction*>(symbol.get())) {
          SkipBlanks();
          Expect('(');
          SkipBlanks();
          long double value = 0;
          try {
            // The function reads its own arguments and advances pos_ through the reference; the
            // ')' is left for the Expect below.
            value = function->Evaluate(text_, pos_, table_);
          } catch (const EExpressionError&) {
            throw;
          } catch (const Exception& e) {
            Fail(e.Message());
          }
          SkipBlanks();
          Expect(')');
          return value;
        }
        break;
    }
    FailAt("Unknown symbol type: " + name, start);
  }

  // The body of a stored definition: the text up to and including the next
  // ';', or the rest.
  std::string ReadBody() {
    // The body is cut out as text and not parsed, so a mistake in it shows up when the definition
    // is used. The search for ';' ignores parentheses, hence a body cannot contain one.
    size_t start = pos_;
    size_t end = text_.find(';', pos_);
    end = end == std::string_view::npos ? text_.size() : end + 1;
    pos_ = end;
    std::string_view body = text_.substr(start, end - start);
    while (!body.empty() && IsBlank(body.front())) body.remove_prefix(1);
    while (!body.empty() && IsBlank(body.back())) body.remove_suffix(1);
    if (body.empty()) Fail("Expression is empty");
    if (body.back() == ';') body.remove_suffix(1);
    std::string out(body);
    for (char& c : out)
      if (IsBlank(c)) c = ' ';
    return out;
  }

  // The form ":b=a;" evaluates at once and stores a number, while ":b()=a;" stores text that is
  // evaluated at each use. After ":a=2; :b=a; :a=3;" the name b gives 2; with ":b()=a;" it gives
  // 3. The second form is defined with parentheses but used by its name alone.
  void ReadDefinition() {
    ++pos_;  // ':'
    SkipBlanks();
    std::string name = ReadName();
    SkipBlanks();
    if (Cur() == '=' && !AtEnd()) {
      ++pos_;
      long double value = ParseExpression();
      table_.SetSymbol(name, std::make_unique<TSymbolValue>(value));
    } else if (Cur() == '(' && !AtEnd()) {
      ++pos_;
      SkipBlanks();
      if (Cur() == ')' && !AtEnd()) {
        ++pos_;
        SkipBlanks();
        Expect('=');
        SkipBlanks();
        table_.SetSymbol(name, std::make_unique<TSymbolExpression>(ReadBody()));
      } else {
        std::string parameter = ReadName();
        SkipBlanks();
        Expect(')');
        SkipBlanks();
        Expect('=');
        SkipBlanks();
        // ReadBody runs before SetSymbol, so a body that fails to read leaves an earlier
        // definition in place.
        table_.SetSymbol(name, std::make_unique<TExpressionFunction>(parameter, ReadBody()));
      }
    } else {
      Fail("= or ( expected");
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  TSymbolTable& table_;
  bool valueRequired_;
};

// --- standard functions ----------------------------------------------------

[[noreturn]] void IntegerOverflow() { throw Exception("Integer overflow"); }

// The library functions are overloaded, so these wrappers supply single functions of the TFunction
// type for the table. Angles are in radians, and arguments outside a function's domain, as in
// arccos(2), give not-a-number instead of an exception.
long double Sin(long double x) { return std::sin(x); }
long double Cos(long double x) { return std::cos(x); }
long double Tan(long double x) { return std::tan(x); }
long double Cot(long double x) { return 1 / std::tan(x); }
long double ArcTan(long double x) { return std::atan(x); }
long double ArcCos(long double x) { return std::acos(x); }
long double ArcSin(long double x) { return std::asin(x); }
long double Sinh(long double x) { return std::sinh(x); }
long double Cosh(long double x) { return std::cosh(x); }
long double Tanh(long double x) { return std::tanh(x); }
long double ArcCosh(long double x) { return std::acosh(x); }
long double ArcSinh(long double x) { return std::asinh(x); }
long double ArcTanh(long double x) { return std::atanh(x); }
long double Log10(long double x) { return std::log10(x); }
long double Log2(long double x) { return std::log2(x); }
long double Ln(long double x) { return std::log(x); }
long double Sqrt(long double x) { return std::sqrt(x); }
long double Exp(long double x) { return std::exp(x); }
long double Abs(long double x) { return std::fabs(x); }
long double FracFunction(long double x) { return Frac(x); }

// Taken as a 32-bit integer; out of its range (or not a number) is a fault,
// never an undefined conversion.
long double Int32Result(long double r) {
  // The condition is written as a negation so that not-a-number, for which both comparisons are
  // false, also ends in the overflow.
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) IntegerOverflow();
  return r;
}
long double Ceil(long double x) { return Int32Result(std::ceil(x)); }
long double Floor(long double x) { return Int32Result(std::floor(x)); }
long double Round(long double x) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // range is that of a signed 64-bit integer, wider than for ceil and floor, with 2^63 itself
  // excluded.
  long double r = std::nearbyint(x);
  if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) IntegerOverflow();
  return r;
}

long double Factorial(long double x) {
  long double n = std::nearbyint(x);
  // Arguments within 1e-6 of a whole number are accepted and rounded, so 4.9999999 gives 120.
  // Not-a-number fails the first test, and 0 skips the loop and gives 1.
  if (!(x >= 0) || !(std::fabs(x - n) <= 1e-6L)) throw Exception("Undefined");
  long double product = 1;
  // Past 1754 the product is +inf; it stays there, so the loop ends.
  for (long double i = 2; i <= n && std::isfinite(product); i += 1) product *= i;
  return product;
}

// The decimal digits of the argument are reread as binary digits: 1011 runs through 1, 2, 5 and
// 11. A minus sign is refused like any character other than 0 and 1.
long double Binary(long double x) {
  std::string digits = FormatFixed(x, 0);
  if (digits.size() > 16) throw Exception("Max 16 bits in binary number");
  long double value = 0;
  for (char c : digits) {
    if (c != '0' && c != '1') throw Exception("Invalid binary number");
    value = value * 2 + (c - '0');
  }
  return value;
}

// "rand" and "randn" draw from the table's own generator.
class TRandomFunction : public TStandardFunction {
 public:
  // The inherited Function pointer is null here, so code must go through Evaluate and not call
  // Function directly.
  TRandomFunction(bool gaussian, std::string description)
      : TStandardFunction(nullptr, std::move(description)), gaussian_(gaussian) {}
  long double Evaluate(TSymbolTable& table, long double x) override {
    return x * (gaussian_ ? table.GaussianRandom() : table.UniformRandom());
  }

 private:
  bool gaussian_;
};

// Hands out the owning pointer by reference so that creation and release can replace it. It is
// made on first use and starts out null.
std::unique_ptr<TSymbolTable>& GlobalTable() {
  static std::unique_ptr<TSymbolTable> table;
  return table;
}

}  // namespace

// --- symbols -----------------------------------------------------------------

long double TStandardFunction::Evaluate(TSymbolTable&, long double x) { return Function(x); }

// In f(f(2)) the inner call is finished before the outer one sets Busy, so it is no recursion; a
// body that reaches its own function is. The parameter hides a symbol of the same name for the
// length of the call, and other names are looked up in the table at that moment. The caller must
// hold the symbol, since the guard writes Busy after the body has run.
long double TExpressionFunction::Evaluate(TSymbolTable& table, long double x) {
  CheckNotBusy(Busy);
  TRestore<bool> busy(Busy);
  Busy = true;
  TBinding binding(table, Parameter, x);
  return EvaluateExpression(Body, &table, /*valueRequired=*/true);
}

long double TSymbolExpression::Evaluate(TSymbolTable& table) {
  CheckNotBusy(Busy);
  TRestore<bool> busy(Busy);
  Busy = true;
  return EvaluateExpression(Body, &table, /*valueRequired=*/true);
}

std::string TOptimizationFunction::GetArguments() const { return Mode == omSolve ? "equation,x" : "expression,x"; }

std::string TOptimizationFunction::GetDescription() const {
  switch (Mode) {
    case omArgMin:
      return "Find x that minimizes expression";
    case omMin:
      return "Minimum value for expression in x";
    case omRoot:
      return "Root of expression in x";
    default:
      return "Solve equation in x";
  }
}

// The expression is not evaluated in place: it is cut out as text up to the first comma outside
// parentheses, because the search has to evaluate it many times. A decimal comma at that level
// would therefore end it, while one in parentheses, as in x-(1,5), is passed over.
long double TOptimizationFunction::Evaluate(std::string_view text, size_t& position, TSymbolTable& table) {
  auto fail = [](const std::string& message, size_t at) {
    throw EExpressionError(message, static_cast<int32_t>(at + 1));
  };
  size_t i = position;
  int depth = 0;
  for (;; ++i) {
    if (i >= text.size()) fail(", expected", i);
    char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) fail(", expected", i);
      --depth;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  std::string expression(text.substr(position, i - position));
  ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t nameStart = i;
  while (i < text.size() && (IsLetter(text[i]) || (i > nameStart && (IsDigit(text[i]) || text[i] == '.')))) ++i;
  if (i == nameStart) fail("Name expected", i);
  std::string variable(text.substr(nameStart, i - nameStart));
  position = i;

  // A user sets the start with ":num.Guess=3;", which stores a plain value and passes this cast.
  // Defining the name as ":num.Guess()=..." stores an expression and ends in "Guess undefined".
  auto* guess = dynamic_cast<TSymbolValue*>(table.FindSymbol("num.Guess"));
  if (!guess) fail("Guess undefined", position);
  const long double start = guess->Value;
  long double result;
  {
    TBinding binding(table, variable, start);
    if (Mode == omSolve) {
      size_t equals = expression.find('=');
      if (equals == std::string::npos) fail("= not found", position);
      std::string right = expression.substr(equals + 1);
      if (right.find('=') != std::string::npos) fail("Extra = found", position);
      // Within an expression '=' is a comparison giving 0 or 1, so the equation is rewritten as a
      // difference to bring to zero. The parentheses keep each side whole: x=1+2 becomes
      // (x)-(1+2).
      expression = "(" + expression.substr(0, equals) + ")-(" + right + ")";
    }
    result = NumericSearch(Mode, expression, binding.Variable(), start, table);
  }
  // Tiny results become a clean 0 and huge ones infinity; not-a-number is answered as positive
  // infinity.
  if (std::fabs(result) < 1e-100L) return 0;
  if (result > 1e100L || std::isnan(result)) return std::numeric_limits<long double>::infinity();
  if (result < -1e100L) return -std::numeric_limits<long double>::infinity();
  return result;
}

long double NumericSearch(TOptimizationMode mode, std::string_view expression, TSymbolValue& variable,
                          long double guess, TSymbolTable& table) {
  // Roots and equations are searched as the minimum of the absolute value, which is 0 at a
  // solution.
  const bool absolute = mode == omRoot || mode == omSolve;
  auto f = [&](long double x) {
    variable.Value = x;
    long double v = EvaluateExpression(expression, &table, /*valueRequired=*/true);
    return absolute ? std::fabs(v) : v;
  };
  long double x = guess;
  long double best;
  try {
    // A start that cannot be evaluated ends the search, as there is no value to improve on. Later
    // failures are treated as steps that did not help.
    best = f(x);
  } catch (const EExpressionError& e) {
    throw EExpressionError("Unable to evaluate guess: " + e.Message(), e.Position);
  }
  // A failing evaluation counts as no improvement.
  auto tryAt = [&](long double at, long double& value) {
    try {
      value = f(at);
      return value < best;
    } catch (const Exception&) {
      return false;
    }
  };
  long double step = 1.0L;
  // Descends by trial steps without derivatives. For |x-3| from 0.5, the step 1 leads to 1.5 and
  // the step 1.1 to 2.6; then 1.21 overshoots both ways and is halved to 0.605. Each iteration
  // parses the expression up to twice, and the search settles in whatever minimum it reaches
  // first.
  for (int iteration = 0; iteration < 5000; ++iteration) {
    long double value;
    // The step has become too small to change x, so halving it further would gain nothing.
    if (x + step == x) break;
    if (tryAt(x + step, value)) {
      x += step;
      best = value;
      step *= 1.1L;
    } else if (tryAt(x - step, value)) {
      x -= step;
      best = value;
      // The negative factor turns the direction round, so the next iteration tries the side that
      // has just improved first.
      step *= -1.1L;
    } else {
      step /= 2;
    }
  }
  switch (mode) {
    case omMin:
      return best;
    case omArgMin:
      return x;
    default:
      // The limit applies to the remaining absolute value of the expression and not to the
      // accuracy of x. A minimum that stays above it is not taken for a root.
      if (best <= 1e-5L) return x;
      throw EExpressionError("No solution found, try changing starting guess", 0);
  }
}

// --- the table -----------------------------------------------------------------

bool TSymbolTable::TNameLess::operator()(std::string_view a, std::string_view b) const {
  // Only ASCII letters are folded, so Pi and PI find pi. If one name is the beginning of the
  // other, the shorter sorts first, which keeps the order consistent for the map.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    unsigned char x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

TSymbolTable::TSymbolTable() { AddStandardSymbols(); }

TSymbol* TSymbolTable::SetSymbol(std::string_view name, std::unique_ptr<TSymbol> symbol) {
  // The pointer is read before the move empties the unique_ptr. It is borrowed from the table and
  // is good only as long as something owns the symbol.
  TSymbol* raw = symbol.get();
  auto at = symbols_.find(name);
  if (at == symbols_.end())
    symbols_.emplace(std::string(name), std::move(symbol));
  else
    at->second = std::move(symbol);
  return raw;
}

TSymbol* TSymbolTable::FindSymbol(std::string_view name) const {
  auto at = symbols_.find(name);
  return at == symbols_.end() ? nullptr : at->second.get();
}

std::shared_ptr<TSymbol> TSymbolTable::SharedSymbol(std::string_view name) const {
  auto at = symbols_.find(name);
  return at == symbols_.end() ? nullptr : at->second;
}

void TSymbolTable::DeleteSymbol(std::string_view name) {
  auto at = symbols_.find(name);
  if (at == symbols_.end()) throw Exception("Symbol not found");
  symbols_.erase(at);
}

std::shared_ptr<TSymbol> TSymbolTable::TakeSymbol(std::string_view name) {
  auto at = symbols_.find(name);
  if (at == symbols_.end()) return nullptr;
  // The symbol is moved out before the entry is erased, so the caller receives the table's share
  // of it.
  std::shared_ptr<TSymbol> symbol = std::move(at->second);
  symbols_.erase(at);
  return symbol;
}

void TSymbolTable::PutBack(std::string_view name, std::shared_ptr<TSymbol> symbol) {
  auto at = symbols_.find(name);
  // Null stands for a name that had no symbol before; the entry goes, and an entry already gone is
  // accepted.
  if (!symbol) {
    if (at != symbols_.end()) symbols_.erase(at);
  } else if (at == symbols_.end()) {
    symbols_.emplace(std::string(name), std::move(symbol));
  } else {
    at->second = std::move(symbol);
  }
}

long double TSymbolTable::UniformRandom() {
  // 64 random bits fill the extended mantissa exactly.
  return static_cast<long double>(random_()) * 0x1p-64L;
}

long double TSymbolTable::GaussianRandom() {
  // Box-Muller; 1 - u keeps the logarithm's argument above 0.
  long double u = 1 - UniformRandom(), v = UniformRandom();
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi_v<long double> * v);
}

void TSymbolTable::AddStandardSymbols() {
  auto value = [this](const char* name, long double v) {
    // Names already present are left alone, so a repeated call restores deleted standard symbols
    // without overwriting a user's redefinition such as ":pi=3;".
    if (!FindSymbol(name)) SetSymbol(name, std::make_unique<TSymbolValue>(v));
  };
  auto function = [this](const char* name, TStandardFunction::TFunction f, const char* description) {
    if (!FindSymbol(name)) SetSymbol(name, std::make_unique<TStandardFunction>(f, description));
  };
  value("pi", std::numbers::pi_v<long double>);
  value("e", std::exp(1.0L));
  value("inf", std::numeric_limits<long double>::infinity());
  value("kb", 1024);
  value("Mb", 1048576);
  function("sin", Sin, "");
  function("cos", Cos, "");
  function("tan", Tan, "");
  function("cot", Cot, "");
  function("arctan", ArcTan, "");
  function("arccos", ArcCos, "");
  function("arcsin", ArcSin, "");
  function("sinh", Sinh, "");
  function("cosh", Cosh, "");
  function("tanh", Tanh, "");
  function("arccosh", ArcCosh, "");
  function("arcsinh", ArcSinh, "");
  function("arctanh", ArcTanh, "");
  function("log10", Log10, "Base 10 logarithm");
  function("log2", Log2, "Base 2 logarithm");
  function("ln", Ln, "Base e logarithm");
  function("sqrt", Sqrt, "Square root");
  function("exp", Exp, "e^x");
  function("fac", Factorial, "x!");
  function("abs", Abs, "|x|");
  function("ceil", Ceil, "Rounds up toward positive infinity");
  function("floor", Floor, "Rounds toward negative infinity");
  function("round", Round, "Round to nearest integer");
  function("frac", FracFunction, "Fractional part of real number");
  if (!FindSymbol("rand")) SetSymbol("rand", std::make_unique<TRandomFunction>(false, "Random number in [0;x["));
  if (!FindSymbol("randn"))
    SetSymbol("randn", std::make_unique<TRandomFunction>(true, "Gaussian random number, StdDev=x"));
  function("bin", Binary, "Convert binary number");
  const std::pair<const char*, TOptimizationMode> searches[] = {
      {"num.argmin", omArgMin}, {"num.min", omMin}, {"num.root", omRoot}, {"num.solve", omSolve}};
  for (const auto& [name, mode] : searches)
    if (!FindSymbol(name)) SetSymbol(name, std::make_unique<TOptimizationFunction>(mode));
  if (!FindSymbol("num.Guess")) SetSymbol("num.Guess", std::make_unique<TParameterValue>(0.500000001L));
}

// --- evaluation ------------------------------------------------------------------

long double EvaluateExpression(std::string_view text, TSymbolTable* table, bool valueRequired) {
  if (text.empty()) throw EExpressionError("Expression is empty", 0);
  if (!table) table = GlobalSymbolTable();
  if (!table) throw EExpressionError("No symbol table", 0);
  // The parser keeps a view and not a copy, so the text has to stay alive and unchanged until the
  // call returns.
  return TParser(text, *table, valueRequired).ParseExpression();
}

TSymbolTable* GlobalSymbolTable() { return GlobalTable().get(); }

void InitGlobalSymbolTable() {
  // Assigning destroys a previous table together with its definitions, so pointers obtained
  // earlier from GlobalSymbolTable become invalid.
  GlobalTable() = std::make_unique<TSymbolTable>();
  GlobalTable()->UndefinedIsError = true;
}

void FreeGlobalSymbolTable() { GlobalTable().reset(); }
