// The measurement definitions, their expression evaluator and readers.

#include "lasts/LastMeasurementDefinitionsUnit.h"

#include <cmath>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "model/files/niUtilUnitNumbers.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Registry.h"

// Holds the table of default measure switches and distance expressions, and the evaluator that
// turns such expressions into numbers. EvaluateExpression takes tokens one at a time from
// TTokenizer and folds them into a stack of parenthesis levels, asking the definitions table for
// the names it meets. The Get readers pass the same table twice through EvaluateKey, as the source
// of the key's text and of the names inside it. The defaults contain no SHOESIZE, so that key must
// be set before the distances that mention it are read.
void TniLastMeasurementDefinitions::SetDefaults() {
  Clear();
  for (const char* key : {"LAST_MEASURE_BOTTOMLENGTH", "LAST_MEASURE_SHANKLENGTH", "LAST_MEASURE_BOTTOMWIDTH",
                          "LAST_MEASURE_ENTRANCEVOLUME", "LAST_MEASURE_JOINTGIRTH", "LAST_MEASURE_JOINTVOLUME",
                          "LAST_MEASURE_LOWERINSTEPGIRTH", "LAST_MEASURE_BOTTOMSHANKLENGTH", "LAST_MEASURE_ANATOMYHEEL",
                          "LAST_MEASURE_ANATOMYBALL", "LAST_MEASURE_TOEHEIGHT", "LAST_MEASURE_INSTEPGIRTH"})
    Add(key, "Y");
  // Degrees. GetJointGirthPlane subtracts 90 from it, so the default tilts the plane normal by
  // -27.5 degrees.
  Add("GIRTHANGLE", "62.5");
  // For SHOESIZE 38 this gives (38-1)*4.0 = 148 millimetres.
  Add("SHANKLENGTH", "(SHOESIZE-1)*4.0");
  Add("JOINTGIRTH_LOWERINSTEP_DISTANCE", "(SHOESIZE-1)*1.5/2");
  Add("LOWERINSTEP_INSTEP_DISTANCE", "(SHOESIZE-1)*1.5/2");
  // For SHOESIZE 38 this gives 38*7-20 = 246 millimetres, measured from the low-X feather end.
  Add("TOEHEIGHT_DISTANCE", "SHOESIZE*7-20");
  Add("JOINTGIRTH_VERTICAL_OFFSET", "5.0");
}

void TniLastMeasurementDefinitions::LoadFromFile(const std::string& FileName) { TniLookup::LoadFromFile(FileName); }

namespace {

// A run such as "1.2.3" passes as one token here and is rejected only when it is converted to a
// number.
bool IsDigitOrDot(char c) { return (c >= '0' && c <= '9') || c == '.'; }
// Digits do not belong to names, so a name ends at the first digit and the rest becomes a separate
// number token.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

class TTokenizer {
 public:
  explicit TTokenizer(const std::string& text) : text_(text) {}

  // Reads the next token into Token; empty at the end of the text.
  void Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
    // Cleared before the end test, so the end of the text shows up as an empty token, which the
    // evaluator relies on.
    Token.clear();
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    size_t end = pos_ + 1;
    if (IsDigitOrDot(c)) {
      while (end < text_.size() && IsDigitOrDot(text_[end])) ++end;
    } else if (IsLetter(c)) {
      while (end < text_.size() && IsLetter(text_[end])) ++end;
    } else if (c != '(' && c != ')' && c != '*' && c != '+' && c != '-' && c != '/') {
      // A tab also lands here, because only blanks, CR and LF are skipped.
      throw Exception("Invalid character");
    }
    Token.assign(text_, pos_, end - pos_);
    pos_ = end;
  }

  std::string Token;

 private:
  // A reference, not a copy: the text must outlive the tokenizer.
  const std::string& text_;
  size_t pos_ = 0;
};

float Apply(char op, float a, float b) {
  switch (op) {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    // Only "/" gets here, since the evaluator stores no operators other than the four.
    default:
      // Floating-point traps are masked here, so a zero divisor would pass
      // on an infinity as if it were a distance.
      if (b == 0) throw Exception("Division by zero");
      return a / b;
  }
}

float IdentifierValue(const std::string& name, const TniLastMeasurementDefinitions* defs) {
  // A missing table and a missing name both give an empty value and so the same error.
  const std::string value = defs ? defs->Lookup(name) : std::string();
  if (value.empty()) throw Exception("Unable to evaluate identifier " + name);
  return static_cast<float>(StrToFloat(value));
}

// One level of parentheses: the sum so far with its pending operator, the
// product so far with its pending operator, and the negations in front of
// the parenthesis that opened the level.
struct TLevel {
  float Sum = 0;
  // Zero means nothing is pending, so the next finished product becomes the sum itself instead of
  // being combined with the initial 0.
  char SumOp = 0;
  float Product = 0;
  char ProductOp = 0;
  bool NegateResult = false;
};

}  // namespace

float EvaluateExpression(const std::string& Text, const TniLastMeasurementDefinitions* Definitions) {
  TTokenizer t(Text);
  t.Next();
  if (t.Token.empty()) throw Exception("Unable to evaluate empty expression");
  // The grammar (expression = term {+- term}, term = factor {*/ factor},
  // factor = "-" factor | number | "(" expression ")" | identifier) run
  // with an explicit stack of open parentheses instead of recursion.
  std::vector<TLevel> levels(1);
  // Each pass reads one factor. In 2*(3+4) the outer level keeps product 2 with "*" pending, the
  // parenthesis opens a second level that sums to 7, and closing it feeds 7 back as a factor,
  // giving 14.
  for (;;) {
    // A factor: its leading negations, then a value or an opening parenthesis.
    bool negate = false;
    while (t.Token == "-") {
      negate = !negate;
      t.Next();
    }
    if (t.Token == "(") {
      TLevel inner;
      // The value in the parentheses is not known yet, so the sign waits in the level until it
      // closes.
      inner.NegateResult = negate;
      levels.push_back(inner);
      t.Next();
      continue;
    }
    float value;
    // Whatever is not a number is treated as a name, so a missing operand, as in "2*", is also
    // reported as an unknown identifier.
    if (!t.Token.empty() && IsDigitOrDot(t.Token[0]))
      value = static_cast<float>(StrToFloat(t.Token));
    else
      value = IdentifierValue(t.Token, Definitions);
    t.Next();
    if (negate) value = -value;
    // Fold the factor in and close every level that ends here.
    for (;;) {
      // Fetched anew on each pass, because the pop below ends the life of the previous level.
      TLevel& level = levels.back();
      level.Product = level.ProductOp ? Apply(level.ProductOp, level.Product, value) : value;
      level.ProductOp = 0;
      if (t.Token == "*" || t.Token == "/") {
        level.ProductOp = t.Token[0];
        t.Next();
        break;
      }
      // The product is complete only here, which gives "*" and "/" their precedence: in 10-2*3 the
      // sum holds 10 with "-" pending until the product reaches 6, giving 4.
      level.Sum = level.SumOp ? Apply(level.SumOp, level.Sum, level.Product) : level.Product;
      level.SumOp = 0;
      if (t.Token == "+" || t.Token == "-") {
        level.SumOp = t.Token[0];
        t.Next();
        break;
      }
      if (levels.size() == 1) {
        if (!t.Token.empty()) throw Exception("Characters after end of expression");
        return level.Sum;
      }
      if (t.Token != ")") throw Exception("Missing \")\"");
      // Read past the parenthesis first, so the next pass can see the operator that follows it in
      // the outer level.
      t.Next();
      // Must be taken before the pop, which destroys the level.
      value = level.NegateResult ? -level.Sum : level.Sum;
      levels.pop_back();
    }
  }
}

namespace {

float EvaluateKey(const TniLastMeasurementDefinitions* defs, const char* key) {
  return EvaluateExpression(defs ? defs->Lookup(key) : std::string(), defs);
}

}  // namespace

float GetLastScalingFactor(const TniLastMeasurementDefinitions* Definitions) {
  // Division by this factor turns millimetres into model units: at 5, a distance of 148 becomes
  // 29.6.
  if (!Definitions || !Definitions->IsPresent("LASTSCALINGFACTOR")) return 5.0f;
  return EvaluateKey(Definitions, "LASTSCALINGFACTOR");
}

float GetShankLength(const TniLastMeasurementDefinitions* Definitions) {
  return EvaluateKey(Definitions, "SHANKLENGTH");
}
float GetShoeSize(const TniLastMeasurementDefinitions* Definitions) { return EvaluateKey(Definitions, "SHOESIZE"); }
float GetJointGirthLowerInstepDistance(const TniLastMeasurementDefinitions* Definitions) {
  return EvaluateKey(Definitions, "JOINTGIRTH_LOWERINSTEP_DISTANCE");
}
float GetLowerInstepInstepDistance(const TniLastMeasurementDefinitions* Definitions) {
  return EvaluateKey(Definitions, "LOWERINSTEP_INSTEP_DISTANCE");
}
float GetToeHeightDistance(const TniLastMeasurementDefinitions* Definitions) {
  return EvaluateKey(Definitions, "TOEHEIGHT_DISTANCE");
}
float GetJointGirthVerticalOffset(const TniLastMeasurementDefinitions* Definitions) {
  return EvaluateKey(Definitions, "JOINTGIRTH_VERTICAL_OFFSET");
}

float GetGirthAngle(const TniLastMeasurementDefinitions* Definitions) {
  // The -1 stands for an absent key, so absence and a negative angle share the check below.
  const float angle =
      Definitions && Definitions->IsPresent("GIRTHANGLE") ? EvaluateKey(Definitions, "GIRTHANGLE") : -1.0f;
  if (angle < 0) throw Exception("Error: Unable to find GIRTHANGLE in the measurement definitions");
  return angle;
}

float GetOpticalSymDist(const TniLastMeasurementDefinitions* Definitions) {
  if (!Definitions || !Definitions->IsPresent("OPTICAL_SYMDIST")) return 15.0f;
  return EvaluateKey(Definitions, "OPTICAL_SYMDIST");
}

float ConvertShoeSize(int32_t System, float Size) {
  // Size 5 maps to 38 and size 6 to about 39.27.
  if (System == 1) return static_cast<float>((double(Size) - 5.0) * 8.47 / 6.66 + 38.0);
  return Size;
}

// The text must be readable by StrToFloat, because IdentifierValue converts a stored value such as
// SHOESIZE that way.
std::string DefinitionNumberText(float Value) { return FormatGeneral(Value, 7); }

std::string GradingDefinitionsFileName() {
  const std::string set = ReadInstallationSetting("LastMeasurementDefinitionsFile");
  return set.empty() ? UserProgramFileName("measurements.ini") : NativePath(set);
}
