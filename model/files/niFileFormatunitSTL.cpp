// ASCII STL text files.

#include "model/files/niFileFormatunitSTL.h"
#include "model/files/niUtilUnitNumbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/SysWeldGrid.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

constexpr float kStlWeldTolerance = 0.00001f;

// Tokens of the text separated by blanks, control characters and line ends.
class TSTLTokens {
 public:
  explicit TSTLTokens(std::span<const uint8_t> text) : text_(text) {}

  // False at the end of the text.
  bool Next(std::string_view& token) {
    while (pos_ < text_.size() && text_[pos_] <= ' ') ++pos_;
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] > ' ') ++pos_;
    token = std::string_view(reinterpret_cast<const char*>(text_.data()) + start, pos_ - start);
    return pos_ > start;
  }
  // Skips the rest of a line that names a solid, but not a keyword on it: a
  // file written on one line has its facets after the name.
  void SkipName(std::initializer_list<const char*> keywords) {
    for (;;) {
      while (pos_ < text_.size() && text_[pos_] <= ' ' && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
      if (pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n') return;
      const size_t start = pos_;
      std::string_view token;
      Next(token);
      for (const char* keyword : keywords)
        if (Is(token, keyword)) {
          pos_ = start;
          return;
        }
    }
  }
  void Expect(const char* keyword) {
    std::string_view token;
    if (!Next(token) || !Is(token, keyword))
      throw EReadError(std::string("Ascii STL file: Keyword ") + keyword + " missing");
  }
  // With NonFiniteAsNaN, the words writers print for a value that is no
  // finite number ("nan", "-inf", "1.#QNAN0e+000") give NaN instead of a
  // conversion error, so that a corner is refused by its facet's number.
  float Number(bool NonFiniteAsNaN = false) {
    std::string_view token;
    Next(token);
    float value;
    if (PlainNumber(token, value)) return value;
    if (NonFiniteAsNaN && SpellsNonFinite(token)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(StrToFloatCommaAsDot(token));
  }
  static bool SpellsNonFinite(std::string_view Token) {
    if (!Token.empty() && (Token.front() == '+' || Token.front() == '-')) Token.remove_prefix(1);
    std::string word;
    for (char c : Token) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word == "inf" || word == "infinity" || word == "nan" || (word.starts_with("nan(") && word.ends_with(")")))
      return true;
    // The run-time library of other systems: 1.#QNAN0, 1.#INF00, -1.#IND00.
    const size_t hash = word.find(".#");
    return hash != std::string::npos && hash > 0 &&
           std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(hash),
                       [](char c) { return c >= '0' && c <= '9'; });
  }
  // Numbers in the form writers print them ("-1.25e+01") go straight into a
  // float: a million-facet file holds twelve million of them. Anything else
  // (commas, a value out of range) takes the general reader and its errors.
  static bool PlainNumber(std::string_view Token, float& Value) {
    const char* p = Token.data();
    const char* const end = p + Token.size();
    auto digits = [&] {
      const char* from = p;
      while (p < end && *p >= '0' && *p <= '9') ++p;
      return p - from;
    };
    const bool plus = p < end && *p == '+';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    auto mantissa = digits();
    if (p < end && *p == '.') {
      ++p;
      mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      if (digits() == 0) return false;
    }
    if (p != end) return false;
    // from_chars takes a minus sign but no plus sign.
    const auto result = std::from_chars(Token.data() + (plus ? 1 : 0), end, Value);
    return result.ec == std::errc() && result.ptr == end;
  }
  TVector3f Vector(bool NonFiniteAsNaN = false) {
    TVector3f v;
    v.X = Number(NonFiniteAsNaN);
    v.Y = Number(NonFiniteAsNaN);
    v.Z = Number(NonFiniteAsNaN);
    return v;
  }
  // Keyword against a token in any case; keywords are upper case.
  static bool Is(std::string_view token, const char* keyword) {
    size_t i = 0;
    for (; keyword[i]; ++i) {
      if (i >= token.size()) return false;
      char c = token[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != keyword[i]) return false;
    }
    return i == token.size();
  }
  size_t Position() const { return pos_; }
  size_t Size() const { return text_.size(); }

 private:
  std::span<const uint8_t> text_;
  size_t pos_ = 0;
};

void AppendVectorLine(std::string& out, const char* prefix, const TVector3f& v) {
  out += prefix;
  for (float c : {v.X, v.Y, v.Z}) {
    out += ' ';
    out += FormatScientific(c, 7, 3, /*signBlank=*/false);
  }
  out += "\r\n";
}

}  // namespace

void SaveASCIISTL(const std::string& FileName, TSysModel* Model, TGauge* Gauge) {
  if (Gauge) Gauge->SetProgress(0);
  std::string out = "solid Model\r\n";
  out.reserve(static_cast<size_t>(Model->Facets.Count) * 260 + 32);
  for (TSysFacet* f : Model->Facets) {
    AppendVectorLine(out, "   facet normal", f->Normal);
    out += "      outer loop\r\n";
    for (TSysVertex* c : f->Vertex) AppendVectorLine(out, "         vertex", c->Position());
    out += "      endloop\r\n";
    out += "   endfacet\r\n";
  }
  out += "endsolid\r\n";
  WriteWholeFile(FileName, std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  if (Gauge) Gauge->SetProgress(100);
}

void LoadASCIISTL(TStream& Stream, TSysModel* Model, TGauge* Gauge) {
  Model->Clear();
  if (Gauge) Gauge->SetProgress(0);
  std::vector<uint8_t> holder;
  TSTLTokens tokens(StreamBytesFromPosition(Stream, holder));
  tokens.Expect("SOLID");
  tokens.SkipName({"FACET", "ENDSOLID"});

  // About 250 bytes of text a facet.
  TSysWeldGrid grid(kStlWeldTolerance, tokens.Size() / 80 + 3);
  try {
    Model->Facets.CreatePool(static_cast<int32_t>(std::min<size_t>(tokens.Size() / 250, INT32_MAX)));
    TStaticMemoryScope pooled(*Model->Facets.Pool);
    std::string_view token;
    int64_t facets = 0;
    bool more = tokens.Next(token);
    for (;;) {
      if (!more || !TSTLTokens::Is(token, "FACET")) {
        // Further solids of the file go into the same model.
        if (!more || !TSTLTokens::Is(token, "ENDSOLID")) break;
        tokens.SkipName({"SOLID"});
        if (!tokens.Next(token) || !TSTLTokens::Is(token, "SOLID")) break;
        tokens.SkipName({"FACET", "ENDSOLID"});
        more = tokens.Next(token);
        continue;
      }
      tokens.Expect("NORMAL");
      TVector3f normal = tokens.Vector();
      tokens.Expect("OUTER");
      tokens.Expect("LOOP");
      TVector3f p[3];
      for (TVector3f& corner : p) {
        tokens.Expect("VERTEX");
        corner = tokens.Vector(/*NonFiniteAsNaN=*/true);
      }
      tokens.Expect("ENDLOOP");
      tokens.Expect("ENDFACET");
      if (!FiniteCorners(p)) RaiseNonFiniteCorner("Ascii STL", facets);

      AddWeldedFacet(*Model, grid, normal, p);
      if (++facets % 1000 == 0 && Gauge)
        Gauge->SetProgress(
            static_cast<int32_t>(RoundHalfEven(double(tokens.Position()) / double(tokens.Size()) * 100.0)));
      more = tokens.Next(token);
    }
    // A file that holds text but no facet is no model, not an empty one.
    if (facets == 0) throw EReadError("Ascii STL file: no facet found");
  } catch (...) {
    Model->ClearMesh();
    throw;
  }
  if (Gauge) Gauge->SetProgress(100);
  Model->Vertices.SetCircular(/*Value=*/true);
  grid.MoveInto(Model->Vertices);
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
}
