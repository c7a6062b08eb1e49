/*
 * Turns a model's facet materials into definition text and back. Writing builds the whole text in
 * memory before the file is touched; reading walks the text line by line, and each line's words go
 * straight into the header or the facet materials. Both directions go through Model.Facets in the
 * same order, so a file only fits a model whose facets are in the order they had when it was
 * written.
 */
#include "production/BRDFDefinitionFileUnit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "foundation/util/StringUtils.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/voBRDFUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"

namespace {

void AppendBRDFDefinitionLine(std::string& text, const float* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += FloatToStrDigits(-1, values[i]);
  }
  text += "\r\n";
}

void AppendBRDFDefinitionTriple(std::string& text, const TVector3f& v) {
  const float values[3] = {v.X, v.Y, v.Z};
  AppendBRDFDefinitionLine(text, values, 3);
}

// The next line of Text from At (its end not included), At moved behind its
// ending; false at the end of the text.
bool NextBRDFDefinitionLine(std::string_view text, size_t& at, std::string_view& line) {
  // A line ending at the very end opens no further line: "a" with CR LF is one line, while two
  // endings in a row give an empty line between them.
  if (at >= text.size()) return false;
  size_t end = at;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line = text.substr(at, end - at);
  at = end;
  if (at < text.size() && text[at] == '\r') {
    ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  } else if (at < text.size()) {
    ++at;
  }
  return true;
}

bool IsBRDFDefinitionBlank(char c) { return c == ' ' || c == '\t'; }

// Up to three words of Line into Values[0..Count-1]; a missing word leaves
// its value.
void ReadBRDFDefinitionWords(std::string_view line, int32_t lineNumber, float* values, int32_t count) {
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    while (at < line.size() && IsBRDFDefinitionBlank(line[at])) ++at;
    // A short or empty line is no error; the remaining values stay as the caller filled them.
    if (at >= line.size()) return;
    size_t end = at;
    while (end < line.size() && !IsBRDFDefinitionBlank(line[end])) ++end;
    const std::string_view word = line.substr(at, end - at);
    at = end;
    std::string_view digits = word;
    // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole word must be consumed: "1.5x" stops at the x and is refused.
    const bool whole = ec == std::errc() && ptr == digits.data() + digits.size() && !digits.empty();
    // from_chars also accepts "inf" and "nan", and 1e39 fits a double but not a float; these tests
    // refuse them before the narrowing cast.
    if (!whole || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
      throw EConvertError(Format("'%s' is not a valid floating point value (line %d of the BRDF definition file)",
                                 {std::string(word), lineNumber}));
    values[i] = static_cast<float>(value);
  }
}

}  // namespace

std::string BRDFDefinitionText(const TSysModel& Model) {
  std::string text;
  const TSysBRDF defaults;
  TSysFacet* first = static_cast<TSysFacet*>(Model.Facets.GetFirst());
  const TSysBRDF* head = first ? Model.GetFacetBRDF(first) : nullptr;
  if (!head) head = &defaults;
  AppendBRDFDefinitionLine(text, &head->ParameterA, 1);
  AppendBRDFDefinitionLine(text, &head->ParameterB, 1);
  AppendBRDFDefinitionLine(text, &head->RefractiveIndex, 1);
  for (TSysFacet* f : Model.Facets) {
    const TSysBRDF* m = Model.GetFacetBRDF(f);
    if (!m) m = &defaults;
    for (int k = 0; k < 3; ++k) {
      AppendBRDFDefinitionTriple(text, m->CornerVectors1[k]);
      AppendBRDFDefinitionTriple(text, m->CornerVectors2[k]);
    }
  }
  return text;
}

void SaveBRDFDefinitionFile(const TSysModel& Model, const std::string& FileName) {
  const std::string text = BRDFDefinitionText(Model);
  WriteWholeFile(FileName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int32_t ReadBRDFDefinitionText(std::string_view Text, TBRDFDefinitionHeader& Header, TSysModel& Model) {
  size_t at = 0;
  std::string_view line;
  int32_t lineNumber = 0;
  TSysFacet* first = static_cast<TSysFacet*>(Model.Facets.GetFirst());
  TSysBRDF* head = first ? Model.GetFacetBRDF(first) : nullptr;
  // Entry i of both arrays belongs to line i + 1, so their order must match the order in which
  // BRDFDefinitionText writes the three lines.
  float* headerValues[3] = {&Header.Shine, &Header.PhongConst, &Header.Mu};
  float* facetValues[3] = {head ? &head->ParameterA : nullptr, head ? &head->ParameterB : nullptr,
                           head ? &head->RefractiveIndex : nullptr};
  for (int i = 0; i < 3; ++i) {
    if (!NextBRDFDefinitionLine(Text, at, line)) return lineNumber;
    ++lineNumber;
    ReadBRDFDefinitionWords(line, lineNumber, headerValues[i], 1);
    // The line is parsed a second time so that on an empty line the facet keeps its own old value
    // and not the header's. A bad word already raises in the first parse, before either target
    // changes.
    if (facetValues[i]) ReadBRDFDefinitionWords(line, lineNumber, facetValues[i], 1);
  }
  for (TSysFacet* f : Model.Facets) {
    TSysBRDF* m = Model.GetFacetBRDF(f);
    for (int k = 0; k < 6; ++k) {
      if (!NextBRDFDefinitionLine(Text, at, line)) return lineNumber;
      ++lineNumber;
      // The line is consumed before this test, which keeps the facets behind one without a
      // material aligned with their lines.
      if (!m) continue;
      TVector3f& v = k % 2 == 0 ? m->CornerVectors1[k / 2] : m->CornerVectors2[k / 2];
      // Starting from the present colour lets missing words keep their components.
      float values[3] = {v.X, v.Y, v.Z};
      // Each word lands as soon as it is read, so an error keeps the words
      // before it on the same line as well.
      try {
        ReadBRDFDefinitionWords(line, lineNumber, values, 3);
      } catch (...) {
        v = {values[0], values[1], values[2]};
        throw;
      }
      v = {values[0], values[1], values[2]};
    }
  }
  return lineNumber;
}

int32_t LoadBRDFDefinitionFile(const std::string& FileName, TBRDFDefinitionHeader& Header, TSysModel& Model) {
  const std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  return ReadBRDFDefinitionText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), Header,
                                Model);
}
