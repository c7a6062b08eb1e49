#pragma once
// The text side of the VRML unit: the token reader that the nodes read their
// fields with, and the writer they print themselves through. Private to the
// unit's sources and its tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "formats/niVRMLFileFormatUnit.h"

class TGauge;

WB_DECLARE_EXCEPTION(EVRMLError, Exception);

// Tokens over a text in memory: "(", ")", ",", "[", "]", "{", "}" alone; a
// quoted string with its quotes (a backslash takes the next character into
// the string); a word up to the next blank or single-character token. A "#"
// that begins a token starts a comment to the line end. The byte 26 ends the
// text like its real end; Token is empty there.
class TniVRMLReader {
 public:
  TniVRMLReader(std::string_view Text, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);

  std::string_view Token;

  void Next() { Scan(/*Comments=*/true); }
  // Without comments: the header line, whose first word begins with "#".
  void NextHeaderToken() { Scan(/*Comments=*/false); }
  void SkipToLineEnd();
  // The current token equals the upper-case Word in any letter case.
  bool Is(std::string_view UpperWord) const;
  bool IsOpenBrace() const { return Token == "{"; }
  bool AtBodyEnd() const { return Token.empty() || Token == "}"; }
  // The keyword ROUTE and the three tokens after it (source, TO, target).
  void SkipRoute();
  // AtBodyEnd for the loops over a node's fields, which first pass over the
  // ROUTE statements that exporters put between a node's fields.
  bool AtFieldsEnd();
  void SkipComma() {
    if (Token == ",") Next();
  }
  // The gauge at the read position.
  void Progress();
  void ProgressDone();

  // Value readers; each leaves the token after the value current.
  float ReadFloat();
  void ReadFloats(float* Values, int Count);
  void ReadVec3Array(TVectorArray& Values);
  void ReadVec2Array(TVector2fArray& Values);
  void ReadIntArray(TIntArray& Values);
  bool ReadBool();
  std::string ReadString();
  void ReadStringArray(std::vector<std::string>& Values);
  void ReadNodeArray(TniVRMLNodeList& Nodes);
  // A node, or nil for NULL and for a node type that is not read. "USE
  // Name" gives a fresh node read again from the text of the node that
  // "DEF Name" named before, unnamed.
  TniVRMLNodePtr ReadVRMLNode();
  // For a node field: refuses a second value with "More than one <FIELD>
  // field" when Slot already holds a node.
  void ReadNodeField(TniVRMLNodePtr& Slot, const char* UpperField);
  void SkipValue();
  void SkipBody();

 private:
  void Scan(bool Comments);
  int32_t ReadInt();

  TniVRMLNodePtr ReadNodeAfterName(std::string Name);
  TniVRMLNodePtr ReadUsedNode();

  // The nodes DEF named, once read whole: where the type begins and the
  // closing brace ends. Reading them again for USE is bounded by the text's
  // size, so that USEs of USEs cannot multiply a small file without end.
  std::unordered_map<std::string, std::pair<const char*, const char*>> defined_;
  int64_t usedBytes_ = 0;
  const char* begin_;
  const char* p_;
  const char* end_;
  TGauge* gauge_;
  int32_t from_;
  int32_t to_;
  int32_t depth_ = 0;
};

// Raises "More than one <Field> field" when the list already has entries.
template <class List>
void RequireFirst(const List& Values, const char* UpperField) {
  if (!Values.empty()) throw EVRMLError(std::string("More than one ") + UpperField + " field");
}

// The text the nodes print into: one indentation that grows and shrinks by
// two blanks per level, lines ended by CR LF.
class TniVRMLWriter {
 public:
  std::string Text;
  std::string Indent;

  void Put(std::string_view S) { Text.append(S); }
  void Line(std::string_view S) {
    Text.append(S);
    Text.append("\r\n");
  }
  void EndLine() { Text.append("\r\n"); }
  // The indentation, then S.
  void Field(std::string_view S) {
    Text.append(Indent);
    Text.append(S);
  }
  void Deeper() { Indent.append("  "); }
  void Shallower() { Indent.resize(Indent.size() >= 2 ? Indent.size() - 2 : 0); }

  // "DEF <name> " for a named node, then the keyword line "<Keyword> {".
  void Begin(const TniVRMLNode& Node, std::string_view Keyword);
  // The indentation and "}".
  void End();
  void Real(double Value, int Decimals);
  void Vec3(const TVector3f& V);  // "%3.8f %3.8f %3.8f "
  void IntList(const TIntArray& Values);
  void Vec3List(const TVectorArray& Values);
  void Vec2List(const TVector2fArray& Values);
  void String(std::string_view S);
  void StringList(const std::vector<std::string>& Values);
  void NodeList(const TniVRMLNodeList& Nodes);
  // The field name and a blank, then the node on the same line.
  void NodeField(std::string_view FieldName, TniVRMLNode* Node);
};
