#pragma once
// The calculator language of the numeric fields: arithmetic, comparison and
// logic on 80-bit extended values, named constants, one-argument functions,
// definitions written inside the text (":r=2.5; :area(d)=pi*d^2/4; area(r)")
// and four numeric searches (num.argmin, num.min, num.root, num.solve).
//
// One process-wide symbol table holds the standard symbols and every
// definition a user makes; the program entry creates it before the first
// form and frees it at exit. Everything runs on the user-interface thread.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"

// A fault of an evaluation. It is a silent cancel, so the application's
// handler never shows it; Position is the 1-based index in the evaluated text
// where the parser stood (0 where no place applies; inside a stored
// definition, the index in the definition's text).
class EExpressionError : public EAbort {
 public:
  EExpressionError(std::string message, int32_t position) : EAbort(std::move(message)), Position(position) {}
  const char* ClassName() const noexcept override { return "EExpressionError"; }
  int32_t Position;
};

enum TSymbolKind : uint8_t { skFunction = 0, skValue = 1, skExpression = 2, skSymbolic = 3 };
enum TOptimizationMode : uint8_t { omArgMin = 0, omMin = 1, omRoot = 2, omSolve = 3 };

class TSymbolTable;

class TSymbol : public TObject {
 public:
  explicit TSymbol(TSymbolKind kind) : Kind(kind) {}
  TSymbolKind Kind;
};

class TSymbolValue : public TSymbol {
 public:
  explicit TSymbolValue(long double value = 0) : TSymbol(skValue), Value(value) {}
  long double Value;
};

// A tunable parameter ("num.Guess").
class TParameterValue : public TSymbolValue {
 public:
  using TSymbolValue::TSymbolValue;
};

// A function of one argument, written name(expression).
class TSymbolFunction : public TSymbol {
 public:
  TSymbolFunction() : TSymbol(skFunction) {}
  virtual long double Evaluate(TSymbolTable& table, long double x) = 0;
};

class TStandardFunction : public TSymbolFunction {
 public:
  using TFunction = long double (*)(long double);
  TStandardFunction(TFunction function, std::string description)
      : Function(function), Description(std::move(description)) {}
  long double Evaluate(TSymbolTable& table, long double x) override;
  TFunction Function;
  std::string Description;
};

// A function the user defined: ":f(x)=body".
class TExpressionFunction : public TSymbolFunction {
 public:
  TExpressionFunction(std::string parameter, std::string body)
      : Parameter(std::move(parameter)), Body(std::move(body)) {}
  // "Recursive reference" while it is being evaluated already.
  long double Evaluate(TSymbolTable& table, long double x) override;
  std::string Parameter;
  std::string Body;
  bool Busy = false;
};

// A parameterless expression the user defined: ":f()=body".
class TSymbolExpression : public TSymbol {
 public:
  explicit TSymbolExpression(std::string body) : TSymbol(skExpression), Body(std::move(body)) {}
  virtual long double Evaluate(TSymbolTable& table);
  std::string Body;
  bool Busy = false;
};

// A function that reads its own argument text.
class TSymbolicFunction : public TSymbol {
 public:
  TSymbolicFunction() : TSymbol(skSymbolic) {}
  // Reads the arguments from Text at Position (0-based), leaves Position
  // after them and answers the value.
  virtual long double Evaluate(std::string_view text, size_t& position, TSymbolTable& table) = 0;
  virtual std::string GetArguments() const = 0;
  virtual std::string GetDescription() const = 0;
};

class TOptimizationFunction : public TSymbolicFunction {
 public:
  explicit TOptimizationFunction(TOptimizationMode mode) : Mode(mode) {}
  long double Evaluate(std::string_view text, size_t& position, TSymbolTable& table) override;
  std::string GetArguments() const override;
  std::string GetDescription() const override;
  TOptimizationMode Mode;
};

// Names, compared without regard to case, with their symbols. The table owns
// its symbols; one that is being evaluated stays alive until its evaluation
// ends even when a definition inside it replaces or deletes it.
class TSymbolTable {
 public:
  // Empty, then the standard symbols.
  TSymbolTable();
  TSymbolTable(const TSymbolTable&) = delete;
  TSymbolTable& operator=(const TSymbolTable&) = delete;

  // Adds Symbol under Name, or puts it in place of the symbol there.
  TSymbol* SetSymbol(std::string_view name, std::unique_ptr<TSymbol> symbol);
  TSymbol* FindSymbol(std::string_view name) const;
  // A plain Exception "Symbol not found" when there is none.
  void DeleteSymbol(std::string_view name);
  void AddStandardSymbols();

  // The entry itself, which keeps a symbol alive while it runs.
  std::shared_ptr<TSymbol> SharedSymbol(std::string_view name) const;
  // Takes the entry out and answers it (null when there is none); PutBack
  // sets it again, or removes the name for null.
  std::shared_ptr<TSymbol> TakeSymbol(std::string_view name);
  void PutBack(std::string_view name, std::shared_ptr<TSymbol> symbol);

  size_t Count() const { return symbols_.size(); }

  // When set, a name the table does not hold is an error; when clear, it
  // reads as 0.
  bool UndefinedIsError = false;

  // The generator of "rand" and "randn".
  void Seed(uint64_t seed) { random_.seed(seed); }
  long double UniformRandom();   // [0, 1)
  long double GaussianRandom();  // mean 0, deviation 1

  // How deep the parsers of this table are nested right now; a bound keeps a
  // pasted text of many "(" from exhausting the stack.
  int Depth = 0;

 private:
  struct TNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
  };
  std::map<std::string, std::shared_ptr<TSymbol>, TNameLess> symbols_;
  std::mt19937_64 random_;
};

// Evaluates the whole Text against Table, or against the global table when
// Table is null. "Expression is empty" for an empty text; with ValueRequired
// an expression without an operand fails with "Value expected", without it
// answers a not-a-number value.
long double EvaluateExpression(std::string_view text, TSymbolTable* table = nullptr, bool valueRequired = true);

// The process-wide table: null until InitGlobalSymbolTable.
TSymbolTable* GlobalSymbolTable();
// Creates it with UndefinedIsError set (again, with fresh symbols, when one
// exists) and frees it.
void InitGlobalSymbolTable();
void FreeGlobalSymbolTable();

// The search behind the num.* functions, on the value symbol Variable that F
// reads.
long double NumericSearch(TOptimizationMode mode, std::string_view expression, TSymbolValue& variable,
                          long double guess, TSymbolTable& table);
