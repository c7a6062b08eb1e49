// Reading VRML 2.0 text into the node tree: tokens, values, skipping, the
// nodes' fields and the file object's loading.

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/niVRMLFileFormatUnit.h"
#include "formats/niVRMLFileFormatUnitText.h"
#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/CodePage.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

namespace {

constexpr char kTextEnd = 26;
// VRML text deflates to a tenth or so; an entry that claims hundreds of
// times its archive is a bomb (917 KB had unpacked to 900 MiB, 2.7 GB peak).
constexpr int64_t kMaxZipExpansion = 200;

// A zero byte counts as blank, so zero bytes between tokens are skipped like spaces. The comma is
// missing here because it is a token of its own, which the list and vector readers step over with
// SkipComma.
bool VRMLFileFormatUnitReadIsBlank(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsSingle(char c) { return c == '(' || c == ')' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}'; }
// Looks at the first character only. It tells a number from a word or a bracket; whether the whole
// token is a valid number is settled in ReadFloat and ReadInt.
bool IsNumberStart(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Changes only a to z and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through unaltered.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// Names and strings of a file are UTF-8; bytes that are not become U+FFFD.
std::string ValidUtf8(std::string s) { return IsValidUtf8(s) ? s : Utf16ToUtf8(Utf8ToUtf16(s)); }

// A node of the types this system reads; nil for any other type.
TniVRMLNodePtr CreateNode(std::string_view UpperType) {
  // The comparison is exact, so the caller has to pass the type in upper case, as
  // ReadNodeAfterName does. A nil result makes that method skip the body instead of failing.
  if (UpperType == "TRANSFORM") return std::make_unique<TniVRMLNode_Transform>();
  if (UpperType == "COORDINATE") return std::make_unique<TniVRMLNode_Coordinate>();
  if (UpperType == "TEXTURECOORDINATE") return std::make_unique<TniVRMLNode_TextureCoordinate>();
  if (UpperType == "WORLDINFO") return std::make_unique<TniVRMLNode_WorldInfo>();
  if (UpperType == "GROUP") return std::make_unique<TniVRMLNode_Group>();
  if (UpperType == "SHAPE") return std::make_unique<TniVRMLNode_Shape>();
  if (UpperType == "APPEARANCE") return std::make_unique<TniVRMLNode_Appearance>();
  if (UpperType == "MATERIAL") return std::make_unique<TniVRMLNode_Material>();
  if (UpperType == "COLOR") return std::make_unique<TniVRMLNode_Color>();
  if (UpperType == "INDEXEDLINESET") return std::make_unique<TniVRMLNode_IndexedLineSet>();
  if (UpperType == "INDEXEDFACESET") return std::make_unique<TniVRMLNode_IndexedFaceSet>();
  if (UpperType == "POINTSET") return std::make_unique<TniVRMLNode_PointSet>();
  if (UpperType == "IMAGETEXTURE") return std::make_unique<TniVRMLNode_ImageTexture>();
  return nullptr;
}

// Being noreturn matters to the callers: in the material's ReadFields the code after the call
// relies on one of its two pointers being set.
[[noreturn]] void RaiseBody() { throw EVRMLError("Unable to read node body"); }

// Restores the depth counter on every way out of a nested read.
class TDepthScope {
 public:
  TDepthScope(int32_t& Depth) : depth_(Depth) {
    // The readers call each other recursively, so nesting in the file becomes stack depth here.
    // The limit turns input nested too deeply into an EVRMLError before the stack runs out. A node
    // inside a bracketed list costs two levels, one for the list and one for the node.
    if (++depth_ > kVRMLMaxNestingDepth)
      throw EVRMLError("Unable to read VRML file: nodes and lists nested deeper than " +
                       std::to_string(kVRMLMaxNestingDepth) + " levels");
  }
  ~TDepthScope() { --depth_; }
  // A copy would lower the counter a second time when it is destroyed.
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Tokens

TniVRMLReader::TniVRMLReader(std::string_view Text, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo)
    : begin_(Text.data()),
      p_(Text.data()),
      end_(Text.data() + Text.size()),
      gauge_(Gauge),
      from_(ProgressFrom),
      to_(ProgressTo) {
  // Whatever follows an end-of-text byte is not read.
  if (Text.empty()) return;
  if (const void* stop = std::memchr(p_, kTextEnd, Text.size())) end_ = static_cast<const char*>(stop);
}

// Moves to the next token and leaves it in Token as a view into the text, so the text must outlive
// the reader. A token is a single bracket or comma, a quoted string with its quotes, or a run of
// other characters. An empty Token means the end of the text; an empty string in the file is still
// two quotes long and cannot be mistaken for it.
void TniVRMLReader::Scan(bool Comments) {
  for (;;) {
    while (p_ < end_ && VRMLFileFormatUnitReadIsBlank(*p_)) ++p_;
    // With Comments false a '#' starts an ordinary word, which is how "#VRML" can be read as a
    // token. Otherwise the line is dropped and the loop runs again, as more blanks or another
    // comment may follow. A '#' in the middle of a word starts no comment.
    if (!Comments || p_ >= end_ || *p_ != '#') break;
    while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
  }
  const char* start = p_;
  if (p_ >= end_) {
    Token = {};
    return;
  }
  if (IsSingle(*p_)) {
    ++p_;
  } else if (*p_ == '"') {
    // A backslash takes the next character with it, so \" does not end the string. The test
    // against end_ keeps a backslash that is the last character from moving p_ past the end. A
    // string without a closing quote runs to the end of the text and is refused later by
    // ReadString.
    ++p_;
    while (p_ < end_ && *p_ != '"') p_ += (*p_ == '\\' && p_ + 1 < end_) ? 2 : 1;
    if (p_ < end_) ++p_;
  } else {
    while (p_ < end_ && !VRMLFileFormatUnitReadIsBlank(*p_) && !IsSingle(*p_)) ++p_;
  }
  Token = std::string_view(start, static_cast<size_t>(p_ - start));
}

void TniVRMLReader::SkipToLineEnd() {
  while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
}

// Ignores the case of the token but not of UpperWord, which must be given in upper case or it
// never matches a letter.
bool TniVRMLReader::Is(std::string_view UpperWord) const {
  if (Token.size() != UpperWord.size()) return false;
  for (size_t i = 0; i < Token.size(); ++i)
    if (UpperAscii(Token[i]) != UpperWord[i]) return false;
  return true;
}

void TniVRMLReader::SkipRoute() {
  // A route such as "ROUTE T.a TO S.b" is four tokens, since a dot does not split a word. Four
  // steps leave Token on what follows the route.
  for (int i = 0; i < 4; ++i) Next();
}

// The condition of the loops over a node's fields. Routes may stand between fields, and dropping
// them here keeps them from being taken for field names.
bool TniVRMLReader::AtFieldsEnd() {
  while (Is("ROUTE")) SkipRoute();
  return AtBodyEnd();
}

void TniVRMLReader::Progress() {
  // Without this an empty text would divide by zero below.
  if (gauge_ == nullptr || end_ <= begin_) return;
  // The product is formed in 64 bits because position times range can exceed 32 bits in a large
  // file: 50 million bytes times 100 is 5 billion. With a range of 0 to 100, byte 50 of 200 gives
  // 25. While a USE is read again the position lies further back, so the value can drop for a
  // time.
  gauge_->SetProgress(from_ + static_cast<int32_t>(static_cast<int64_t>(p_ - begin_) * (to_ - from_) /
                                                   static_cast<int64_t>(end_ - begin_)));
}

void TniVRMLReader::ProgressDone() {
  if (gauge_) gauge_->SetProgress(to_);
}

// ---------------------------------------------------------------------------
// Values

float TniVRMLReader::ReadFloat() {
  // Like the other value readers this starts with Token on the value and ends with Token on
  // whatever follows it. A token that is refused stays current.
  std::string_view t = Token;
  double value = 0;
  bool ok = !t.empty() && IsNumberStart(t.front());
  if (ok) {
    // from_chars accepts a minus but no plus, so a leading plus is cut off first. "+1.5" is parsed
    // as "1.5", while "+-1.5" is refused.
    std::string_view digits = t.front() == '+' ? t.substr(1) : t;
    // A second sign after a leading '+' is no number.
    ok = !digits.empty() && !(t.front() == '+' && (digits.front() == '-' || digits.front() == '+'));
    if (ok) {
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // The whole token must be used up; "1.5x" stops at the x and is refused. "-inf" and "-nan"
      // do get through from_chars, and the range test below rejects both, as it is written so that
      // a NaN fails it too.
      ok = error == std::errc() && end == digits.data() + digits.size();
    }
  }
  // A value that does not fit a single is refused like malformed text.
  if (!ok || !(std::abs(value) <= 3.4028234663852886e38))
    throw EConvertError("'" + TextExcerpt(t) + "' is not a valid floating point value");
  Next();
  return static_cast<float>(value);
}

int32_t TniVRMLReader::ReadInt() {
  std::string_view t = Token;
  std::string_view digits = !t.empty() && t.front() == '+' ? t.substr(1) : t;
  int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Out of range numbers such as 2147483648 fail by the error code, and "1.0" fails because
  // parsing stops at the dot. The test for empty digits comes first, so t.front() is not reached
  // with an empty token.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      (t.front() == '+' && digits.front() == '-'))
    throw EConvertError("'" + TextExcerpt(t) + "' is not a valid integer value");
  Next();
  return value;
}

// Fills Count consecutive floats. Callers pass the address of X, so the vector types must keep
// their components next to each other in the order X, Y, Z.
void TniVRMLReader::ReadFloats(float* Values, int Count) {
  for (int i = 0; i < Count; ++i) {
    Values[i] = ReadFloat();
    SkipComma();
  }
}

// Appends to Values and does not clear it. "[]" adds nothing, and a list whose last vector is
// incomplete fails in ReadFloat when that meets the closing bracket.
void TniVRMLReader::ReadVec3Array(TVectorArray& Values) {
  static const char* const kMessage = "Unable to read vector array";
  if (Token != "[") {
    // A single value may stand without brackets.
    if (Token.empty() || !IsNumberStart(Token.front())) throw EVRMLError(kMessage);
    TVector3f v;
    ReadFloats(&v.X, 3);
    Values.push_back(v);
    return;
  }
  Next();
  // An empty token ends the loop too, so a list that is never closed leads to the error below
  // instead of an endless loop.
  while (!Token.empty() && Token != "]") {
    TVector3f v;
    ReadFloats(&v.X, 3);
    Values.push_back(v);
    // The gauge is updated once per thousand values to keep its cost out of the loop.
    if (Values.size() % 1000 == 0) Progress();
  }
  if (Token != "]") throw EVRMLError(kMessage);
  Next();
}

void TniVRMLReader::ReadVec2Array(TVector2fArray& Values) {
  static const char* const kMessage = "Unable to read vector array (MFVec2f)";
  if (Token != "[") {
    // A single value may stand without brackets.
    if (Token.empty() || !IsNumberStart(Token.front())) throw EVRMLError(kMessage);
    TVector2f v;
    ReadFloats(&v.X, 2);
    Values.push_back(v);
    return;
  }
  Next();
  while (!Token.empty() && Token != "]") {
    TVector2f v;
    ReadFloats(&v.X, 2);
    Values.push_back(v);
    if (Values.size() % 1000 == 0) Progress();
  }
  if (Token != "]") throw EVRMLError(kMessage);
  Next();
}

// Follows the same pattern as the vector arrays: it appends, and takes either a bracketed list or
// one bare number.
void TniVRMLReader::ReadIntArray(TIntArray& Values) {
  static const char* const kMessage = "Unable to read integer array";
  if (Token != "[") {
    // A single value may stand without brackets.
    if (Token.empty() || !IsNumberStart(Token.front())) throw EVRMLError(kMessage);
    Values.push_back(ReadInt());
    return;
  }
  Next();
  while (!Token.empty() && Token != "]") {
    Values.push_back(ReadInt());
    SkipComma();
    if (Values.size() % 1000 == 0) Progress();
  }
  if (Token != "]") throw EVRMLError(kMessage);
  Next();
}

bool TniVRMLReader::ReadBool() {
  bool value;
  if (Is("TRUE"))
    value = true;
  else if (Is("FALSE"))
    value = false;
  else
    throw EVRMLError("Unable to read boolean value");
  Next();
  return value;
}

std::string TniVRMLReader::ReadString() {
  const std::string_view t = Token;
  // Both quotes, the closing one not escaped.
  bool closed = t.size() >= 2 && t.front() == '"' && t.back() == '"';
  if (closed) {
    // Counts the backslashes right before the last quote, stopping at the opening one. An odd
    // number means that quote is escaped and the string ran into the end of the text: "a\" has one
    // and is refused, "a\\" has two and is closed.
    size_t backslashes = 0;
    for (size_t i = t.size() - 1; i > 1 && t[i - 1] == '\\'; --i) ++backslashes;
    closed = backslashes % 2 == 0;
  }
  if (!closed) throw EVRMLError("Unable to read string");
  std::string s;
  s.reserve(t.size() - 2);
  // \" and \\ stand for the character; any other backslash stays, as paths
  // in older files hold them unescaped.
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    // In the text a\\b becomes a\b, while tex\wood.png keeps its backslash because a w follows it.
    // The bound on i keeps the closing quote out of the result.
    if (t[i] == '\\' && i + 2 < t.size() && (t[i + 1] == '"' || t[i + 1] == '\\')) ++i;
    s += t[i];
  }
  Next();
  return ValidUtf8(std::move(s));
}

void TniVRMLReader::ReadStringArray(std::vector<std::string>& Values) {
  static const char* const kMessage = "Unable to read string array";
  if (Token != "[") {
    // A single value may stand without brackets.
    if (Token.empty() || Token.front() != '"') throw EVRMLError(kMessage);
    Values.push_back(ReadString());
    return;
  }
  Next();
  while (!Token.empty() && Token != "]") {
    if (Token.front() != '"') throw EVRMLError(kMessage);
    Values.push_back(ReadString());
    SkipComma();
  }
  if (Token != "]") throw EVRMLError(kMessage);
  Next();
}

// The list can receive nil entries, since ReadVRMLNode returns nil for NULL and for types that are
// not read. Code that walks the list has to test for them.
void TniVRMLReader::ReadNodeArray(TniVRMLNodeList& Nodes) {
  static const char* const kMessage = "Unable to read node array";
  if (Token != "[") {
    // A single value may stand without brackets.
    if (AtBodyEnd() || Token == "]") throw EVRMLError(kMessage);
    Nodes.push_back(ReadVRMLNode());
    return;
  }
  TDepthScope depth(depth_);
  Next();
  while (!Token.empty() && Token != "]") {
    Nodes.push_back(ReadVRMLNode());
    SkipComma();
  }
  if (Token != "]") throw EVRMLError(kMessage);
  Next();
}

TniVRMLNodePtr TniVRMLReader::ReadVRMLNode() {
  TDepthScope depth(depth_);
  std::string name;
  if (Is("DEF")) {
    Next();
    // The name is kept byte for byte and in its own case, as it becomes the key that a later USE
    // is looked up by.
    name = Token;
    Next();
  } else if (Is("NULL")) {
    Next();
    return nullptr;
  } else if (Is("USE")) {
    return ReadUsedNode();
  }
  return ReadNodeAfterName(std::move(name));
}

// Expects Token on the node's type and leaves it behind the closing brace. Name is empty for a
// node without DEF and for one that is read again through USE.
TniVRMLNodePtr TniVRMLReader::ReadNodeAfterName(std::string Name) {
  const char* const start = Token.data();
  const std::string type = Upper(Token);
  Next();
  if (Token != "{") throw EVRMLError("Unable to read node " + type);
  Next();
  TniVRMLNodePtr node = CreateNode(type);
  if (node)
    node->ReadFields(*this);
  else
    SkipBody();
  if (Token != "}") throw EVRMLError("Unable to read node " + type);
  // Keeps the stretch of text from the type through the closing brace, and so has to run before
  // Next leaves the brace. As the entry is made after the body was read, a USE inside that body
  // finds an earlier node of the name or none. A later DEF of the same name replaces the entry.
  // Types that are not read are recorded too, so a USE of one gives nil and no error.
  if (!Name.empty()) defined_[Name] = {start, Token.data() + Token.size()};
  Next();
  if (node) node->Name = ValidUtf8(std::move(Name));
  return node;
}

TniVRMLNodePtr TniVRMLReader::ReadUsedNode() {
  Next();
  // Copied, because Token changes while the named text is read again.
  const std::string name(Token);
  const auto it = defined_.find(name);
  if (it == defined_.end()) throw EVRMLError("Unable to read node USE " + ValidUtf8(std::string(name)));
  const auto [start, stop] = it->second;
  // Nodes that contain USE of other nodes can multiply the work with each level, so the bytes read
  // again are added up over the whole file, nested ones included. The budget is four times the
  // text plus 1 MiB: a text of 1 MiB may repeat 5 MiB.
  usedBytes_ += stop - start;
  if (usedBytes_ > 4 * (end_ - begin_) + (int64_t{1} << 20))
    throw EVRMLError("The USE of the file's named nodes repeats far more than the file holds");
  // The named node's text is read again from its type on, then the reading
  // goes on behind the USE.
  const char* const resume = p_;
  p_ = start;
  Next();
  // Each USE builds a separate node, so no node has two owners. The copy has an empty Name, as
  // none is passed on.
  TniVRMLNodePtr node = ReadNodeAfterName(std::string());
  // Reading the named node has also fetched one token behind its brace. Going back to the saved
  // position and calling Next replaces it with the token after the USE name.
  p_ = resume;
  Next();
  return node;
}

void TniVRMLReader::ReadNodeField(TniVRMLNodePtr& Slot, const char* UpperField) {
  // Tests for a node, not for the field: after a NULL or a type that is not read the slot is still
  // empty, and a second field is accepted.
  if (Slot) throw EVRMLError(std::string("More than one ") + UpperField + " field");
  Slot = ReadVRMLNode();
}

// Steps over one value of unknown type, judging its kind by the first token. The depth scope is
// needed here as lists, DEF and node bodies all lead back to this method.
void TniVRMLReader::SkipValue() {
  static const char* const kMessage = "Unable to read field value";
  TDepthScope depth(depth_);
  if (Is("TRUE") || Is("FALSE") || Is("NULL") || (!Token.empty() && Token.front() == '"')) {
    // A value of one token: a keyword or a string.
    Next();
  } else if (Is("USE")) {
    Next();
    Next();
  } else if (Is("DEF")) {
    // The name, then the node it names.
    Next();
    Next();
    SkipValue();
  } else if (Token == "[") {
    Next();
    while (!Token.empty() && Token != "]") {
      SkipValue();
      SkipComma();
    }
    if (Token != "]") throw EVRMLError(kMessage);
    Next();
  } else if (!Token.empty() && IsNumberStart(Token.front())) {
    while (!Token.empty() && IsNumberStart(Token.front())) Next();
  } else {
    // A node of a type that is not read.
    Next();
    if (Token != "{") throw EVRMLError(kMessage);
    Next();
    SkipBody();
    if (Token != "}") throw EVRMLError(kMessage);
    Next();
  }
}

// Takes the body as pairs of field name and value. It stops without consuming the closing brace,
// which the callers check for.
void TniVRMLReader::SkipBody() {
  while (!AtFieldsEnd()) {
    Next();
    SkipValue();
  }
}

// ---------------------------------------------------------------------------
// The nodes' fields

void TniVRMLNode::ReadFields(TniVRMLReader&) { throw EVRMLError("Unable to read generic node"); }

void TniVRMLNode_Shape::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (R.Is("APPEARANCE")) {
      R.Next();
      R.ReadNodeField(appearance, "APPEARANCE");
    } else if (R.Is("GEOMETRY")) {
      R.Next();
      R.ReadNodeField(geometry, "GEOMETRY");
    } else {
      // An unknown field is an error in this node, in the appearance and in the material, whereas
      // the coordinate, set, grouping and info nodes skip what they do not know.
      RaiseBody();
    }
  }
}

void TniVRMLNode_Appearance::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (R.Is("MATERIAL")) {
      R.Next();
      R.ReadNodeField(material, "MATERIAL");
    } else if (R.Is("TEXTURE")) {
      R.Next();
      R.ReadNodeField(texture, "TEXTURE");
    } else if (R.Is("TEXTURETRANSFORM")) {
      R.Next();
      R.ReadNodeField(textureTransform, "TEXTURETRANSFORM");
    } else {
      RaiseBody();
    }
  }
}

void TniVRMLNode_Material::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    // At most one of the two pointers is set, and it names the member to fill. A field that is
    // absent leaves its member as it was, and one that is repeated overwrites it.
    float* single = R.Is("AMBIENTINTENSITY") ? &ambientIntensity
                    : R.Is("SHININESS")      ? &shininess
                    : R.Is("TRANSPARENCY")   ? &transparency
                                             : nullptr;
    TVector3f* colour = R.Is("DIFFUSECOLOR")    ? &diffuseColor
                        : R.Is("EMISSIVECOLOR") ? &emissiveColor
                        : R.Is("SPECULARCOLOR") ? &specularColor
                                                : nullptr;
    if (single == nullptr && colour == nullptr) RaiseBody();
    R.Next();
    if (single)
      *single = R.ReadFloat();
    else
      R.ReadFloats(&colour->X, 3);
  }
}

void TniVRMLNode_Color::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (!R.Is("COLOR")) throw EVRMLError("Unable to read COLOR node");
    R.Next();
    // Has to come before the read, because the array reader appends and would join two lists into
    // one.
    RequireFirst(colors, "COLOR");
    R.ReadVec3Array(colors);
  }
}

void TniVRMLNode_Coordinate::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    // The name is tested before Next, which replaces Token with the start of the value.
    const bool point = R.Is("POINT");
    R.Next();
    if (point) {
      RequireFirst(points, "POINT");
      R.ReadVec3Array(points);
    } else {
      R.SkipValue();
    }
  }
}

void TniVRMLNode_TextureCoordinate::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    const bool point = R.Is("POINT");
    R.Next();
    if (point) {
      RequireFirst(points, "POINT");
      R.ReadVec2Array(points);
    } else {
      R.SkipValue();
    }
  }
}

namespace {

// The fields that face sets and line sets share; false for any other name.
bool ReadSetField(TniVRMLReader& R, TniVRMLNodePtr& Coord, TIntArray& CoordIndex, bool& ColorPerVertex,
                  TIntArray& ColorIndex, TniVRMLNodePtr& Color) {
  // When this returns true the field and its value are consumed. When it returns false Token is
  // still on the field name, so the caller can test it further or skip it.
  if (R.Is("COORD")) {
    R.Next();
    R.ReadNodeField(Coord, "COORD");
  } else if (R.Is("COLOR")) {
    R.Next();
    R.ReadNodeField(Color, "COLOR");
  } else if (R.Is("COORDINDEX")) {
    R.Next();
    RequireFirst(CoordIndex, "COORDINDEX");
    R.ReadIntArray(CoordIndex);
  } else if (R.Is("COLORINDEX")) {
    R.Next();
    RequireFirst(ColorIndex, "COLORINDEX");
    R.ReadIntArray(ColorIndex);
  } else if (R.Is("COLORPERVERTEX")) {
    R.Next();
    ColorPerVertex = R.ReadBool();
  } else {
    return false;
  }
  return true;
}

}  // namespace

void TniVRMLNode_IndexedFaceSet::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (ReadSetField(R, coord, coordIndex, colorPerVertex, colorIndex, color)) continue;
    if (R.Is("TEXCOORD")) {
      R.Next();
      R.ReadNodeField(texCoord, "TEXCOORD");
    } else if (R.Is("TEXCOORDINDEX")) {
      R.Next();
      RequireFirst(texCoordIndex, "TEXCOORDINDEX");
      R.ReadIntArray(texCoordIndex);
    } else {
      // Fields that are not kept, such as creaseAngle or solid, are read past here.
      R.Next();
      R.SkipValue();
    }
  }
}

void TniVRMLNode_IndexedLineSet::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (ReadSetField(R, coord, coordIndex, colorPerVertex, colorIndex, color)) continue;
    R.Next();
    R.SkipValue();
  }
}

void TniVRMLNode_PointSet::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    const bool isCoord = R.Is("COORD");
    R.Next();
    if (isCoord)
      R.ReadNodeField(coord, "COORD");
    else
      R.SkipValue();
  }
}

void TniVRMLNode_ImageTexture::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    const bool isUrl = R.Is("URL");
    R.Next();
    if (isUrl)
      R.ReadStringArray(url);
    else
      R.SkipValue();
  }
}

void TniVRMLNode_Group::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    const bool isChildren = R.Is("CHILDREN");
    R.Next();
    // A second CHILDREN field adds to the list, as there is no check for repetition here.
    if (isChildren)
      R.ReadNodeArray(children);
    else
      R.SkipValue();
  }
}

void TniVRMLNode_Transform::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (R.Is("SCALE")) {
      R.Next();
      R.ReadFloats(&scale.X, 3);
    } else if (R.Is("TRANSLATION")) {
      R.Next();
      R.ReadFloats(&translation.X, 3);
    } else if (R.Is("ROTATION")) {
      R.Next();
      // VRML gives an axis and an angle in radians.
      float axisAngle[4] = {0, 0, 1, 0};
      R.ReadFloats(axisAngle, 4);
      // The rotation is kept as a quaternion, so the axis and angle of the file are not stored. "0
      // 1 0 1.5708" is a quarter turn about Y.
      rotation = VRMLAxisAngleToQuaternion(axisAngle[0], axisAngle[1], axisAngle[2], axisAngle[3]);
    } else if (R.Is("CHILDREN")) {
      R.Next();
      R.ReadNodeArray(children);
    } else {
      R.Next();
      R.SkipValue();
    }
  }
}

void TniVRMLNode_WorldInfo::ReadFields(TniVRMLReader& R) {
  while (!R.AtFieldsEnd()) {
    if (R.Is("TITLE")) {
      R.Next();
      // A repeated TITLE replaces the earlier one, while repeated INFO fields add up.
      title = R.ReadString();
    } else if (R.Is("INFO")) {
      R.Next();
      R.ReadStringArray(info);
    } else {
      R.Next();
      R.SkipValue();
    }
  }
}

// ---------------------------------------------------------------------------
// The file object's loading

void TniVRMLfile::LoadFromText(std::string_view Text, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  if (Gauge) Gauge->SetProgress(ProgressFrom);
  Clear();
  try {
    TniVRMLReader r(Text, Gauge, ProgressFrom, ProgressTo);
    // The header starts with '#' and would be lost as a comment to the normal token reading, hence
    // the separate call for its three words.
    r.NextHeaderToken();
    if (!r.Is("#VRML")) throw EVRMLError("Not a valid VRML file. File header missing.");
    r.NextHeaderToken();
    if (!r.Is("V2.0")) throw EVRMLError("VRML file version not supported.");
    r.NextHeaderToken();
    if (!r.Is("UTF8")) throw EVRMLError("VRML encoding not supported.");
    // The rest of the header line is free text and must not be taken for nodes.
    r.SkipToLineEnd();
    r.Next();
    while (!r.AtBodyEnd()) {
      r.Progress();
      // A USE at the top level is stepped over with its name and adds no node to the file object.
      if (r.Is("USE")) {
        r.Next();
        r.Next();
      } else if (r.Is("ROUTE")) {
        r.SkipRoute();
      } else if (TniVRMLNodePtr node = r.ReadVRMLNode()) {
        // Reached for actual nodes only; nil from NULL or a type that is not read is dropped.
        AddNode(std::move(node));
      }
    }
    r.ProgressDone();
  } catch (...) {
    // A failed load leaves the object empty, not holding the nodes read up to the error.
    Clear();
    throw;
  }
}

void TniVRMLfile::LoadFromFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  const std::string native = NativePath(FileName);
  std::vector<uint8_t> bytes = ReadWholeFile(native);
  // Zip archives start with the letters PK, so the content decides and not the file's extension.
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') {
    TZipComponent zip;
    zip.ZipFileName = native;
    const std::vector<TZipEntry> entries = zip.ReadDirectory();
    // An archive that holds nothing is no model, not an empty one.
    if (entries.empty()) throw EVRMLError("Not a valid VRML file. The zip archive holds no file.");
    // The decoder stops at the entry's stated size, so that size bounds it.
    const int64_t archive = static_cast<int64_t>(bytes.size());
    // An archive of 1,000 bytes may claim up to 200,000 bytes for its first entry, the one that is
    // loaded. The test runs before anything is unpacked.
    if (entries.front().UncompressedSize > kMaxZipExpansion * archive)
      throw EVRMLError("Not a valid VRML file. The zip entry of " + std::to_string(entries.front().UncompressedSize) +
                       " bytes is more than " + std::to_string(kMaxZipExpansion) + " times its archive of " +
                       std::to_string(archive) + " bytes.");
    // Swapping with an empty vector frees the memory, which clear() need not do. The size was
    // taken before, as the check and its message use it.
    std::vector<uint8_t>().swap(bytes);
    TniZipThread worker;
    // The worker holds a plain pointer, so zip must outlive it; zip is declared first and
    // therefore destroyed last.
    worker.Zip = &zip;
    worker.Extract = true;
    worker.EntryName = entries.front().FileName;
    worker.Start();
    // The error text and the unpacked stream are touched only after the worker has ended, so
    // neither needs a lock here.
    worker.WaitFor();
    // An exception that ended the thread counts only if the worker reported no error of its own.
    if (worker.ErrorText.empty()) worker.ErrorText = worker.FatalExceptionMessage();
    if (!worker.ErrorText.empty()) throw EZipError(worker.ErrorText);
    bytes = zip.ZipStream.TakeBytes();
  }
  LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), Gauge, ProgressFrom,
               ProgressTo);
  // Runs after the nodes exist and takes the folder of the model file as its base. It is not
  // reached when loading fails.
  ResolvePaths(ExtractFilePath(FileName));
}
