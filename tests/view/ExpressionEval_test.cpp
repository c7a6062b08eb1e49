/*
 * Checks the expression evaluator against fixed tables of texts and against values computed by
 * numpy and scipy. The fixed tests build TCase rows with Value or Fails and hand them to Check,
 * which evaluates the text and compares either the result or the message and position of the
 * EExpressionError. A symbol table keeps definitions between evaluations, so within a test the
 * order of the checks matters wherever a text defines a name. The cross-check at the end runs a
 * Python script from a temporary directory and evaluates the texts it prints, decoding most
 * expected values with FromBits.
 */
#include "view/ExpressionEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// Unknown names raise an error here instead of reading as 0, so a misspelt name in a row cannot
// pass unnoticed. The fixed seed makes rand and randn draw the same numbers in each run.
struct TTable : TSymbolTable {
  TTable() {
    UndefinedIsError = true;
    Seed(77);
  }
  long double Eval(const std::string& text) { return EvaluateExpression(text, this, /*valueRequired=*/true); }
};

// Takes the base class so that Check also works on a plain TSymbolTable, as in TheTable.
long double Eval(TSymbolTable& t, const std::string& text) {
  return EvaluateExpression(text, &t, /*valueRequired=*/true);
}

// A result: a value (NaN and infinities compare as themselves), or a failure
// with its message and 1-based position. Tolerance 0 asks for the exact value.
struct TCase {
  const char* Text;
  long double Value;
  // Null marks a row that expects a value; Check chooses its branch by this field alone.
  const char* Error;
  // 0 goes with failures that have no place in the text, such as a search without a solution or a
  // recursive reference.
  int32_t Position;
  long double Tolerance;
};

TCase Value(const char* text, long double value, long double tolerance = 0) {
  return {text, value, nullptr, 0, tolerance};
}
TCase Fails(const char* text, const char* error, int32_t position) { return {text, 0, error, position, 0}; }

// Only EExpressionError is caught. Another exception leaves Check and ends the running test as a
// failure, so the rows after it are not tried.
void Check(TSymbolTable& t, const TCase& c) {
  SCOPED_TRACE(std::string("\"") + c.Text + "\"");
  if (c.Error) {
    try {
      long double v = Eval(t, c.Text);
      ADD_FAILURE() << "gave " << static_cast<double>(v) << ", expected the error " << c.Error;
    } catch (const EExpressionError& e) {
      EXPECT_EQ(e.Message(), c.Error);
      EXPECT_EQ(e.Position, c.Position);
    }
    return;
  }
  long double v = 0;
  try {
    v = Eval(t, c.Text);
  } catch (const EExpressionError& e) {
    ADD_FAILURE() << "failed with " << e.Message() << " at " << e.Position;
    return;
  }
  // NaN is unequal to itself, so EXPECT_EQ would reject even the right result. Infinities of the
  // same sign do compare equal and can take the exact branch.
  if (std::isnan(c.Value)) {
    EXPECT_TRUE(std::isnan(v)) << static_cast<double>(v);
  } else if (c.Tolerance == 0) {
    EXPECT_EQ(v, c.Value) << static_cast<double>(v);
  } else {
    // Both sides are rounded to double first, so a tolerance far below the spacing of doubles asks
    // for the same double: around 2 the neighbours are at least 2.2e-16 away, and 1e-18 lets none
    // of them pass.
    EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.Value), static_cast<double>(c.Tolerance));
  }
}

TEST(ExpressionEval, TheLanguageAndItsFaults) {
  TTable t;
  // Some rows fix choices that are easy to change by accident. 2^3^2 is 64 because ^ groups from
  // the left, and -2^2 is -4 because the power binds before the sign. round takes halves to even,
  // so that row adds 2+4-3+3. In 80-bit arithmetic 1+1e-17 differs from 1, where the step is about
  // 1.1e-19, so = has to allow some slack. In (2+3 the missing parenthesis is accepted, while the
  // surplus one in 2)+3 ends the evaluation at 2.
  const TCase cases[] = {
      Fails("", "Expression is empty", 0),
      Fails("   ", "Value expected", 4),
      Fails("()", "Value expected", 2),
      Value("2+3*4", 14),
      Value("2^3^2", 64),
      Value("-2^2", -4),
      Value("7 % 2", 1),
      Value("-7 % 2", -1),
      Value("3 > 2 & 2 > 1", 1),
      Value("2 < 1 | 1 # 1", 0),
      Value("0.1+0.2 = 0.3", 1),
      Value("0.1+0.2 > 0.3", 0),
      Value("1+1e-17 = 1", 1),
      Value("1,5*2", 3),
      Value("$10", 16),
      Value("$ff+$1F", 286),
      Value("1e-3*1000", 1, 1e-18L),
      Value("2*-3", -6),
      Value("(2+3", 5),
      Value("2)+3", 2),
      Value("2;3", 2),
      Value(" 2 *\t( 1 +\r\n2 ) ", 6),
      Value("PI", 3.14159265358979323846264338327950288L),
      Value("pi-Pi", 0),
      Value("kb*Mb", 1073741824),
      Value("1/0", kInf),
      Value("-1/0", -kInf),
      Value("0/0", kNaN),
      Value("sqrt(-1)", kNaN),
      Value("ln(0)", -kInf),
      Value("0^-1", kInf),
      Value("0^0", 1),
      Value("(-2)^3", -8),
      Value("(-8)^(1/3)", kNaN),
      Value("4^0.5", 2, 1e-18L),
      Value("fac(5)", 120),
      Value("fac(0)+fac(1)", 2),
      Value("fac(3.0000001)", 6),
      Value("bin(1011)", 11),
      Value("bin(1111111111111111)", 65535),
      Value("round(2.5)+round(3.5)+floor(-2.5)+ceil(2.1)", 6),
      Value("frac(-2.75)", -0.75L),
      Value("abs(-3)+exp(0)+log2(8)+log10(100)", 9),
      Fails("1,5,3", "Invalid number format", 1),
      Fails("2*-x", "Invalid number format", 3),
      Fails("2*$", "Invalid number format", 3),
      Fails("1e+5", "Invalid number format", 1),
      Fails("2 3", "Operator expected", 3),
      Fails("*3", "Unexpected character: *", 1),
      Fails("2+*3", "Unexpected character: *", 3),
      Fails("2+?", "Unexpected character: ?", 3),
      Fails("2+", "Value expected", 3),
      Fails("(2+)", "Unexpected character: )", 4),
      Fails("foo+1", "Undefined symbol: foo", 1),
      Fails("sin 2", "( expected", 5),
      Fails("sqrt(", "Value expected", 6),
      Fails(":5=3", "Name expected", 2),
      Fails(":a+3", "= or ( expected", 3),
      Fails(":f(3)=1", "Name expected", 4),
      Fails(":f(x=1", ") expected", 5),
      Fails(":f()=  ", "Expression is empty", 8),
      Fails("fac(2.5)", "Undefined", 1),
      Fails("1+fac(-1)", "Undefined", 3),
      Fails("bin(12)", "Invalid binary number", 1),
      Fails("bin(-1)", "Invalid binary number", 1),
      Fails("bin(11111111111111111)", "Max 16 bits in binary number", 1),
      Fails("num.solve(x^2, x)", "= not found", 17),
      Fails("num.solve(x=1=2, x)", "Extra = found", 19),
      Fails("num.root(x^2+1, x)", "No solution found, try changing starting guess", 0),
      Fails("num.root(x^2 x)", ", expected", 15),
      Fails("num.root(x^2 x", ", expected", 15),
      Fails("num.root(x), x)", ", expected", 11),
      Fails("num.root(x, 3)", "Name expected", 13),
      Fails("num.min(x y, x)", "Unable to evaluate guess: Operator expected", 3),
      Fails("num.min(x, x", ") expected", 13),
  };
  // The rows share one table, so a row that completes a definition would be seen by the rows after
  // it. A position may lie one past the end, as for 2+, where the operand is missed at 3.
  for (const TCase& c : cases) Check(t, c);
}

TEST(ExpressionEval, DefinitionsStayForLaterEvaluations) {
  TTable t;
  Check(t, Value(":a=4; sqrt(a)", 2));
  Check(t, Value("a", 4));
  // Semicolons end the definitions and the last expression gives the result: area(2*r) is
  // pi*5^2/4, about 19.635.
  Check(t, Value(":r=2.5; :area(d)=pi*d^2/4; area(2*r)", 19.634954084936207740L, 1e-17L));
  Check(t, Value("area(2)", 3.14159265358979323846L, 1e-18L));
  Check(t, Value(":sq()=a*a; sq+1", 17));
  // The ) ends the definition as ; does elsewhere. sq was defined while a was 4, yet gives 5*5.
  Check(t, Value(":a=5) sq", 25));  // a stored expression reads the definitions of its time of use
  Check(t, Value(":pi=3; pi", 3));
  Check(t, Value("pi*2", 6));
  // A failed evaluation keeps the definitions that were completed.
  Check(t, Fails(":b=7; b+", "Value expected", 9));
  Check(t, Value("b", 7));
  Check(t, Fails(":f(x)=x*f(x); f(2)", "Recursive reference", 0));
  Check(t, Fails(":g()=g+1; g", "Recursive reference", 0));
  // The busy mark is cleared after the failure.
  Check(t, Value(":g()=3; g", 3));
  // A definition can replace the very symbol that is running.
  Check(t, Value(":h()=:h=5) 1; h", 1));
  // The body of h runs up to the semicolon, so the call above first set h to 5 and then gave 1.
  // From here on h is a plain value.
  Check(t, Value("h", 5));
  // x*3 is evaluated after k has been replaced by 2, so the argument 4 must outlive the function
  // it was passed to.
  Check(t, Value(":k(x)=:k=2) x*3; k(4)", 12));
  Check(t, Value("k", 2));
  // Parameters do not leak: f and k both bound x, f even in a call that failed, and it is
  // undefined again.
  Check(t, Fails("x", "Undefined symbol: x", 1));

  TSymbolTable lenient;  // UndefinedIsError clear: unknown names read as 0
  EXPECT_EQ(EvaluateExpression("nothing+2", &lenient), 2);
  // With valueRequired false a blank text is no error and gives NaN.
  EXPECT_TRUE(std::isnan(EvaluateExpression("  ", &lenient, /*valueRequired=*/false)));
}

TEST(ExpressionEval, TheTable) {
  // Construction alone supplies the standard symbols, since nothing is added before the lookups
  // below. Their mixed spellings also show that names ignore case.
  TSymbolTable t;
  EXPECT_NE(t.FindSymbol("SIN"), nullptr);
  auto* fac = dynamic_cast<TStandardFunction*>(t.FindSymbol("fac"));
  ASSERT_NE(fac, nullptr);
  EXPECT_EQ(fac->Description, "x!");
  auto* solve = dynamic_cast<TSymbolicFunction*>(t.FindSymbol("num.solve"));
  ASSERT_NE(solve, nullptr);
  EXPECT_EQ(solve->GetArguments(), "equation,x");
  EXPECT_EQ(dynamic_cast<TSymbolicFunction*>(t.FindSymbol("num.min"))->GetArguments(), "expression,x");
  EXPECT_EQ(solve->GetDescription(), "Solve equation in x");
  auto* guess = dynamic_cast<TParameterValue*>(t.FindSymbol("NUM.GUESS"));
  ASSERT_NE(guess, nullptr);
  EXPECT_EQ(guess->Value, 0.500000001L);

  size_t count = t.Count();
  t.AddStandardSymbols();  // names that are there already are kept
  EXPECT_EQ(t.Count(), count);
  // Replacing under another spelling must not add a second entry. The table takes ownership, so
  // mine is a bare pointer that must not be used once the symbol is deleted below.
  auto* mine = t.SetSymbol("Pi", std::make_unique<TSymbolValue>(3));
  EXPECT_EQ(t.FindSymbol("pi"), mine);
  EXPECT_EQ(t.Count(), count);
  t.DeleteSymbol("PI");
  EXPECT_EQ(t.FindSymbol("pi"), nullptr);
  // The EExpressionError handler stands first because C++ takes the first handler that matches;
  // after a matching handler for a base class it would never run.
  try {
    t.DeleteSymbol("pi");
    ADD_FAILURE() << "deleting a missing symbol succeeded";
  } catch (const EExpressionError&) {
    ADD_FAILURE() << "\"Symbol not found\" is a plain error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Symbol not found");
  }
  // The cast forces in a kind that evaluation does not handle. That must end in an error at the
  // symbol, which in 1+odd starts at position 3.
  t.SetSymbol("odd", std::make_unique<TSymbol>(static_cast<TSymbolKind>(9)));
  t.UndefinedIsError = true;
  Check(t, Fails("1+odd", "Unknown symbol type: odd", 3));

  // num.min takes its starting point from this symbol. Without it the call fails at its closing
  // parenthesis, position 15, after both arguments have been read.
  t.DeleteSymbol("num.Guess");
  Check(t, Fails("num.min(x^2, x)", "Guess undefined", 15));

  // EExpressionError is a silent cancel.
  EExpressionError error("x", 1);
  EXPECT_NE(dynamic_cast<const EAbort*>(&error), nullptr);
}

TEST(ExpressionEval, NumericSearches) {
  TTable t;
  Check(t, Value("num.solve(x^2=9, x)", 3, 1e-5L));
  // The guess is an ordinary definition, so the 3 stays in the table after this evaluation.
  Check(t, Value(":num.Guess=3; num.root(x^2-2, x)", 1.41421356237L, 1e-5L));
  Check(t, Value("num.min((x-1)^2+4, x)", 4, 1e-9L));
  // The place of a minimum is found less sharply than its value: near 1 a shift of 1e-5 in x
  // changes (x-1)^2+4 by only 1e-10. Hence 1e-4 here against 1e-9 above.
  Check(t, Value("num.argmin((x-1)^2+4, x)", 1, 1e-4L));
  Check(t, Value("num.argmin(1/x^2, x)", kInf));  // grows without bound: clamped
  Check(t, Value("num.min(abs(x)*1e-95, x)", 0));
  // The search variable is bound only during the search.
  Check(t, Fails("x", "Undefined symbol: x", 1));
  // The sum is 2+7, which needs the old x back as soon as the search ends; with the search's own x
  // left in place it would be about 4.
  Check(t, Value(":x=7; num.root(x-2, x)+x", 9, 1e-5L));
  Check(t, Value("x", 7));
  // Also after a failure.
  Check(t, Fails("num.root(x^2+1, x)", "No solution found, try changing starting guess", 0));
  Check(t, Value("x", 7));
  Check(t, Fails("num.solve(y, y)", "= not found", 15));
  // y had no value before the failing call, so cleaning up must remove it and not leave the last
  // trial value.
  Check(t, Fails("y", "Undefined symbol: y", 1));
}

TEST(ExpressionEval, MendedFaults) {
  TTable t;
  // The product stops at +inf instead of multiplying on for ever.
  Check(t, Value("fac(1e12)", kInf));
  // The stop must not come too early either: 1754! is about 2e4930, still below the 80-bit maximum
  // of about 1.2e4932, so the next check expects it to be finite.
  Check(t, Value("fac(1e300)", kInf));
  Check(t, Value("fac(1754) < inf", 1));
  // Deep nesting is refused before the stack runs out.
  std::string deep(100000, '(');
  // 256 open parentheses are accepted and the 257th is refused, which gives the position. TCase
  // keeps only the pointer, so the string has to be a named variable that lives until Check
  // returns.
  Check(t, Fails(deep.c_str(), "Expression too deeply nested", 257));
  std::string fine = std::string(200, '(') + "1" + std::string(200, ')');
  Check(t, Value(fine.c_str(), 1));
  // Integer functions out of their range fail instead of converting.
  Check(t, Value("ceil(2147483646.5)+floor(-2147483648)", -1));
  // ceil and floor are held to the 32-bit range. 2147483646.5 rounds up to 2147483647 and just
  // fits, while this argument would give 2147483648. NaN fails the same way.
  Check(t, Fails("ceil(2147483647.5)", "Integer overflow", 1));
  Check(t, Fails("floor(-2147483649)", "Integer overflow", 1));
  Check(t, Fails("floor(0/0)", "Integer overflow", 1));
  // round has the wider 64-bit range, up to about 9.22e18: 1e19 fails and 9e18 passes. The
  // position is that of the function name, after 2*.
  Check(t, Fails("2*round(1e19)", "Integer overflow", 3));
  Check(t, Value("round(9e18)", 9e18L));
  // A hexadecimal number too long for 64 bits.
  Check(t, Value("$FFFFFFFFFFFFFFFF", 18446744073709551615.0L));
  // The value counts and not the number of digits: these twenty digits pass, while a 1 followed by
  // sixteen zeros is 2^64, one more than 64 bits can hold.
  Check(t, Value("$00000000000000000001", 1));
  Check(t, Fails("$10000000000000000", "Invalid number format", 1));
}

TEST(ExpressionEval, RandomNumbersComeFromTheTablesGenerator) {
  TTable a, b;
  long double first = a.Eval("rand(10)");
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 10);
  EXPECT_EQ(b.Eval("rand(10)"), first);  // the same seed, the same numbers
  // The root mean square serves as the standard deviation because the mean is expected to be 0.
  // With a deviation of 2 the mean of 2000 draws strays by about 2/sqrt(2000) = 0.045, so 0.2
  // leaves more than four times that.
  double sum = 0, squares = 0;
  for (int i = 0; i < 2000; ++i) {
    double v = static_cast<double>(a.Eval("randn(2)"));
    sum += v;
    squares += v * v;
  }
  EXPECT_NEAR(sum / 2000, 0, 0.2);
  EXPECT_NEAR(std::sqrt(squares / 2000), 2, 0.2);
}

TEST(ExpressionEval, TheGlobalTable) {
  // Freeing first makes the test independent of what ran before it, and the call without a table
  // must then throw. Freeing again at the end keeps glob out of later tests.
  FreeGlobalSymbolTable();
  EXPECT_THROW(EvaluateExpression("1"), EExpressionError);
  InitGlobalSymbolTable();
  ASSERT_NE(GlobalSymbolTable(), nullptr);
  EXPECT_TRUE(GlobalSymbolTable()->UndefinedIsError);
  EXPECT_EQ(EvaluateExpression(":glob=6; glob*7"), 42);
  EXPECT_EQ(EvaluateExpression("glob"), 6);
  EXPECT_THROW(EvaluateExpression("nothing"), EExpressionError);
  FreeGlobalSymbolTable();
}

// --- cross-checks with numpy's 80-bit long double and scipy ---------------------

constexpr const char* kCrossCheckScript = R"(
import sys, random
import numpy as np
from scipy.optimize import brentq
np.seterr(all='ignore')
L = np.longdouble
random.seed(int(sys.argv[1]))
PREC = {'+': 3, '-': 3, '*': 4, '/': 4, '%': 4, '^': 5}
def frac(x): return x - np.trunc(x)
FUNCS = {'sin': np.sin, 'cos': np.cos, 'tan': np.tan, 'cot': lambda x: L(1) / np.tan(x),
         'arctan': np.arctan, 'arccos': np.arccos, 'arcsin': np.arcsin, 'sinh': np.sinh,
         'cosh': np.cosh, 'tanh': np.tanh, 'arccosh': np.arccosh, 'arcsinh': np.arcsinh,
         'arctanh': np.arctanh, 'log10': np.log10, 'log2': np.log2, 'ln': np.log,
         'sqrt': np.sqrt, 'exp': np.exp, 'abs': np.abs, 'frac': frac}

def power(x, y):
    if y == 0: return L(1)
    if x == 0 and y > 0: return L(0)
    if np.isfinite(y) and y == np.trunc(y): return np.power(x, y)
    return np.exp(y * np.log(x))

def apply(op, a, b):
    if op == '+': return a + b
    if op == '-': return a - b
    if op == '*': return a * b
    if op == '/': return a / b
    if op == '%':
        q = a / b
        return frac(q) * b
    return power(a, b)

def literal(negative_ok):
    r = random.random()
    if r < 0.4: s = str(random.randint(1, 20))
    elif r < 0.8: s = '%d.%02d' % (random.randint(0, 30), random.randint(0, 99))
    else: s = '%de-%d' % (random.randint(1, 9), random.randint(1, 3))
    if negative_ok and random.random() < 0.15: s = '-' + s
    return ('num', s)

def gen(depth, funcs, negative_ok=False):
    r = random.random()
    if depth == 0 or r < 0.25: return literal(negative_ok)
    if funcs and r < 0.4:
        return ('fn', random.choice(list(FUNCS)), gen(depth - 1, False))
    op = random.choice('+-*/%^')
    right = literal(True) if op == '^' and random.random() < 0.8 else gen(depth - 1, funcs, True)
    return ('op', op, gen(depth - 1, funcs), right)

def blank():
    return random.choice(['', '', ' ', '  '])

# The text and its value together. Every expression, group and argument
# starts from 0 + its first operand, which turns a -0 into +0.
def render(n):
    if n[0] == 'num': return n[1], L(n[1])
    if n[0] == 'fn':
        s, v = render(n[2])
        return n[1] + '(' + s + ')', FUNCS[n[1]](L(0) + v)
    op, a, b = n[1], n[2], n[3]
    ta, va = render(a)
    tb, vb = render(b)
    if (a[0] == 'op' and PREC[a[1]] < PREC[op]) or random.random() < 0.05:
        ta, va = '(' + ta + ')', L(0) + va
    # A negative number in parentheses would read as 0 - number.
    if (b[0] == 'op' and PREC[b[1]] <= PREC[op]) or (random.random() < 0.05 and not tb.startswith('-')):
        tb, vb = '(' + tb + ')', L(0) + vb
    return ta + blank() + op + blank() + tb, apply(op, va, vb)

def bits(v): return L(v).tobytes()[:10].hex()

for i in range(int(sys.argv[2])):
    funcs = i % 3 == 0
    t, v = render(gen(random.randint(1, 5), funcs))
    print('%s\t%s\t%s' % ('f' if funcs else 'a', bits(L(0) + v), t))

polys = [('x^3-2*x-5', 2, 3, 2.5), ('x^2-2', 1, 2, 1.2), ('x^3-x-1', 1, 2, 1.0),
         ('x^5+x-3', 1, 2, 1.0), ('x^3+4*x^2-10', 1, 2, 1.5)]
for p, a, b, guess in polys:
    f = lambda x: eval(p.replace('^', '**'))
    print('r\t%r\t:num.Guess=%r; num.root(%s, x)' % (brentq(f, a, b, xtol=1e-14), guess, p))
)";

// Reads two hex digits per byte, in memory order, as the script's bits function writes them. The
// ten bytes are the x87 extended format, lowest byte first: 1.0 is 0000000000000080ff3f, the
// significand followed by the exponent. Bytes missing from a short text stay 0.
long double FromBits(const std::string& hex) {
  unsigned char bytes[16] = {};
  for (size_t i = 0; i < 10 && 2 * i + 1 < hex.size(); ++i)
    bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  long double v = 0;
  std::memcpy(&v, bytes, 10);
  return v;
}

// Any two NaNs count as the same, whatever their payload. The sign test is needed because +0 == -0
// holds.
bool SameBits(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// nextafter moves a by one representable step toward b, so neighbours pass and anything farther
// apart fails. Zeros of either sign match here, unlike in SameBits.
bool WithinOneUlp(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b || std::nextafter(a, b) == b;
}

TEST(ExpressionEval, AgreesWithNumpyLongDouble) {
  // FromBits copies raw bytes into a long double, which has a meaning only if the type has this
  // format.
  static_assert(std::numeric_limits<long double>::digits == 64, "80-bit extended expected");
  TTempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python reads it.
  std::ofstream(dir.File("check.py")) << kCrossCheckScript;
  // 77 seeds the script's generator and 3000 is the number of random expressions. Each third one,
  // starting with the first, may use functions, which makes 1000 lines of kind f and 2000 of kind
  // a; five root lines follow.
  const std::string out =
      testsupport::RunCommand(std::string(testsupport::kSystemPython) + " '" + dir.File("check.py") + "' 77 3000");
  TTable t;
  std::istringstream lines(out);
  int arithmetic = 0, functions = 0, roots = 0, mismatches = 0;
  for (std::string line; std::getline(lines, line);) {
    // If there is no tab at all, npos + 1 wraps to 0 and the second search fails as well, so
    // testing tab2 covers both.
    size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    const std::string kind = line.substr(0, tab1), expected = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string text = line.substr(tab2 + 1);
    long double v;
    try {
      v = t.Eval(text);
    } catch (const EExpressionError& e) {
      ADD_FAILURE() << text << ": " << e.Message() << " at " << e.Position;
      // v has no value after a failure, so the line is skipped. It also goes uncounted, and the
      // totals below fail too.
      continue;
    }
    if (kind == "r") {
      ++roots;
      // Root lines carry a decimal number instead of hex bytes. Both sides come from iterative
      // searches, so they agree only within a tolerance.
      EXPECT_NEAR(static_cast<double>(v), std::stod(expected), 1e-5) << text;
      continue;
    }
    const long double want = FromBits(expected);
    bool ok = kind == "a" ? SameBits(v, want) : WithinOneUlp(v, want);
    (kind == "a" ? arithmetic : functions)++;
    // && evaluates the count only for a failed comparison. Ten mismatches are printed, the rest
    // are merely counted for the check after the loop.
    if (!ok && ++mismatches <= 10)
      ADD_FAILURE() << text << ": " << static_cast<double>(v) << " against " << static_cast<double>(want);
  }
  EXPECT_EQ(mismatches, 0);
  // Without these totals a script that stopped early or printed nothing would pass with zero
  // mismatches.
  EXPECT_EQ(arithmetic + functions, 3000);
  EXPECT_EQ(roots, 5);
}

}  // namespace
