/*
 * Opens a customisation file, finds its sections by name and decides from the text of "ver" how
 * each one is read. A versioned section goes through the persistence layer into the reader's
 * published properties; an older one goes to a function supplied by the caller, which uses the
 * field helpers here. Parse errors are stored when the document is built and thrown at its first
 * use, so callers can treat them like any other reading error. Wrong choice values are collected
 * in the reader's ErrorText instead. The rest turns directory names in texts into macros and back,
 * and loads two plain settings sections.
 */
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"

#include <pugixml.hpp>

#include <sstream>

#include "foundation/persistence/XMLSourceLines.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "hearing/data/CustomXMLFields.h"
#include "platform/CodePage.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TCustomXML);
WB_REGISTER_CLASS(TCustomFoldersXML);
WB_REGISTER_CLASS(TSLASLSModelsCustomXML);

namespace {

// Declaration, comments and processing instructions are kept, so that a
// section written back leaves the rest of the file as it was.
constexpr unsigned int kKeepOptions = pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

const char* const kStartMacro = "#START_DIR";
const char* const kFaceplateMacro = "#FACEPLATE_DIR";

// Case folding for folder comparisons: ASCII and the Latin letters of the
// labs' code pages, one code unit to one, with both separators alike.
char16_t FoldPathUnit(char16_t c) {
  // Both separators become a backslash, so "C:/Labs" and "c:\labs" fold to the same text.
  if (c == u'/') return u'\\';
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // In this block a small letter lies 0x20 above its capital: 0xE9 becomes 0xC9. 0xF7 is the
  // division sign and has no capital, and 0xFF has its capital outside the block, hence the
  // separate line.
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
  if (c == 0x00FF) return 0x0178;
  // Further up, capitals and small letters alternate, but which of them is even depends on the
  // range. In the first group the small letter is odd (0x0101 becomes 0x0100), in the second it is
  // even (0x0142 becomes 0x0141). Either way the capital is one below.
  bool oddLower = (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
  bool evenLower = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
  if (oddLower && (c & 1)) return static_cast<char16_t>(c - 1);
  if (evenLower && !(c & 1)) return static_cast<char16_t>(c - 1);
  return c;
}

std::u16string FoldPath(std::u16string s) {
  for (char16_t& c : s) c = FoldPathUnit(c);
  return s;
}

// Every occurrence of What in Text, compared folded, replaced by With; the
// search goes on after each replacement.
void ReplaceFolded(std::string& text, const std::string& what, const std::string& with) {
  // An empty search text is found at every position without moving on, so the loop below would not
  // end. CollapseMacros relies on this check when a directory is not set.
  if (what.empty() || text.empty()) return;
  std::u16string original = Utf8ToUtf16(text);
  // Matches are looked up in the folded copy but the output is cut from the original. This works
  // because folding keeps the length, so a position in one is the same position in the other, and
  // text outside the matches keeps its case and separators.
  std::u16string folded = FoldPath(original);
  std::u16string needle = FoldPath(Utf8ToUtf16(what));
  std::u16string replacement = Utf8ToUtf16(with);
  std::u16string out;
  size_t from = 0;
  bool changed = false;
  // With "c:/labs/a.stl", the search text "C:\Labs" and "#START_DIR" as replacement, the match is
  // at 0, from becomes 7 and the result is "#START_DIR/a.stl". Replacements go to out and are not
  // searched again, so a replacement that contains the search text does no harm.
  for (size_t at = folded.find(needle); at != std::u16string::npos; at = folded.find(needle, from)) {
    out.append(original, from, at - from);
    out += replacement;
    from = at + needle.size();
    changed = true;
  }
  // Without a match the text keeps its exact bytes, with no trip through UTF-16 and back.
  if (!changed) return;
  out.append(original, from, std::u16string::npos);
  text = Utf16ToUtf8(out);
}

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text made up of white space alone gives an empty string, since b then meets e.
std::string TrimXMLSpace(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsXMLSpace(s[b])) ++b;
  while (e > b && IsXMLSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomXMLDocument

TCustomXMLDocument::TCustomXMLDocument(const std::string& fileName) : document_(new pugi::xml_document()) {
  // A file that cannot be read raises here, from the constructor, unlike a parse error.
  std::vector<uint8_t> bytes = ReadWholeFile(NativePath(fileName));
  lines_ = std::make_unique<TXMLSourceLines>(fileName, bytes.data(), bytes.size());
  // load_buffer parses a copy of its own, so the tree stays valid after bytes is gone.
  pugi::xml_parse_result result = document_->load_buffer(bytes.data(), bytes.size(), XMLParseOptions() | kKeepOptions);
  lines_->Attach(*document_, result);
  if (!result) {
    // pugixml keeps the part of the tree it parsed before an error. Clearing it prevents half a
    // file from being taken for a whole one.
    document_->reset();
    parseError_ = std::string("Unable to load XML document (") + result.description() + " at offset " +
                  IntToStr(result.offset) + ")";
  }
}

TCustomXMLDocument::~TCustomXMLDocument() = default;

void TCustomXMLDocument::CheckParsed() const {
  if (!parseError_.empty()) throw EReadError(parseError_);
}

pugi::xml_node TCustomXMLDocument::Section(std::string_view name) const {
  CheckParsed();
  // Looks at the direct children of the root element. A section that is not there gives an empty
  // node, which SectionLayout reports as skipped.
  return CustomXMLField(document_->document_element(), name);
}

pugi::xml_document& TCustomXMLDocument::Document() {
  CheckParsed();
  return *document_;
}

void TCustomXMLDocument::SaveToFile(const std::string& fileName) {
  CheckParsed();
  // The text is written as UTF-8 whatever the file was before, so an encoding named in the
  // declaration has to be changed to match.
  for (pugi::xml_node node : document_->children())
    if (node.type() == pugi::node_declaration && node.attribute("encoding"))
      node.attribute("encoding").set_value("UTF-8");
  // The whole text is built in memory before the target file is written.
  std::ostringstream out;
  document_->save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  std::string text = out.str();
  WriteWholeFile(NativePath(fileName),
                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TSectionLayout SectionLayout(pugi::xml_node section, std::initializer_list<std::string_view> versions,
                             std::string* version) {
  // For a missing section *version is left as the caller had it; for a missing "ver" it becomes
  // empty, so the returned layout is what tells that case from an empty "ver".
  if (!section) return TSectionLayout::slSkipped;
  pugi::xml_attribute ver = section.attribute("ver");
  if (version) *version = ver.value();
  // A missing "ver" is not an empty one.
  if (!ver) return TSectionLayout::slSkipped;
  std::string_view text = ver.value();
  if (text.empty()) return TSectionLayout::slUnversioned;
  // Versions are compared as text, not as numbers: "1.1" and "1.10" are different versions.
  for (std::string_view v : versions)
    if (text == v) return TSectionLayout::slVersioned;
  return TSectionLayout::slSkipped;
}

// ---------------------------------------------------------------------------
// TCustomXML

void TCustomXML::SetStartDir(const std::string& dir) { startDir_ = dir; }

void TCustomXML::SetFaceplateDir(const std::string& dir) { faceplateDir_ = dir; }

void TCustomXML::CollapseMacros(std::string& text) const {
  // The start directory goes first. With C:\Lab as start and C:\Lab\Plates as faceplate directory,
  // a path below Plates becomes "#START_DIR\Plates\..." and the second call finds nothing left to
  // replace.
  ReplaceFolded(text, startDir_, kStartMacro);
  ReplaceFolded(text, faceplateDir_, kFaceplateMacro);
}

void TCustomXML::ExpandMacros(std::string& text) const {
  // An unset directory leaves its macro in the text; replacing it with nothing would lose the
  // information that a directory belongs there.
  if (!startDir_.empty()) ReplaceFolded(text, kStartMacro, startDir_);
  if (!faceplateDir_.empty()) ReplaceFolded(text, kFaceplateMacro, faceplateDir_);
}

void TCustomXML::SyntaxError(const std::string& field, const char* allowed) {
  // Appends without throwing, so one pass can collect several errors. The texts passed as allowed
  // end in a comma and a space, which separates one entry from the next.
  ErrorText += "Syntax error: cannot read " + field + allowed;
}

bool TCustomXML::YesNoValue(const std::string& text, const std::string& field) {
  std::string upper = UpperCaseAscii(text);
  // Empty text means yes. Other unknown text means no and is recorded as an error.
  if (upper.empty() || upper == "YES") return true;
  if (upper != "NO") SyntaxError(field, " [Yes, No], ");
  return false;
}

TOptionalType TCustomXML::OptionalTypeValue(const std::string& text, const std::string& field) {
  std::string upper = UpperCaseAscii(text);
  if (upper.empty() || upper == "YES") return ot_Yes;
  if (upper == "NO") return ot_No;
  if (upper == "OPTIONALYES") return ot_OptionalYes;
  if (upper == "OPTIONALNO") return ot_OptionalNo;
  // Unreadable text falls back to ot_No, whereas empty text has already returned ot_Yes above.
  SyntaxError(field, ", [Yes, No, OptionalYes, OptionalNo], ");
  return ot_No;
}

TBoolNormalType TCustomXML::BoolNormalValue(const std::string& text, const std::string& field) {
  // Empty text has no default here: it is recorded as an error and gives bnt_Unknown.
  if (UpperCaseAscii(text) == "SURFACE") return bnt_Surface;
  SyntaxError(field, ", [SURFACE], ");
  return bnt_Unknown;
}

// ---------------------------------------------------------------------------
// Older layouts

pugi::xml_node CustomXMLField(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && name == child.name()) return child;
  return {};
}

std::string CustomXMLFieldText(pugi::xml_node parent, std::string_view name) {
  pugi::xml_node field = CustomXMLField(parent, name);
  // A missing field and an empty one both give an empty string; where the difference matters,
  // CustomXMLRequiredText throws for the missing one.
  return field ? TrimXMLSpace(XMLNodeText(field)) : std::string();
}

std::string CustomXMLRequiredText(pugi::xml_node parent, std::string_view name) {
  pugi::xml_node field = CustomXMLField(parent, name);
  if (!field) throw ECustomXMLError("cannot find " + std::string(name));
  return TrimXMLSpace(XMLNodeText(field));
}

std::vector<pugi::xml_node> CustomXMLRun(pugi::xml_node parent, std::string_view name) {
  std::vector<pugi::xml_node> run;
  // The name is used just to find the start. From there each following sibling element is taken
  // whatever it is called: for A, Item, B and the name Item, the run is Item and B. Comments in
  // between are left out.
  for (pugi::xml_node node = CustomXMLField(parent, name); node; node = node.next_sibling())
    if (node.type() == pugi::node_element) run.push_back(node);
  return run;
}

double CustomXMLNumber(const std::string& text) { return StrToFloatAnySeparator(text); }

int32_t CustomXMLInteger(const std::string& text) {
  std::optional<int64_t> value = ParseInt(text);
  // The text is parsed with 64 bits so that the range can be checked before narrowing:
  // "2147483648" parses but is one too large, and raises instead of wrapping round.
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(*value);
}

std::string CustomXMLUtf8Text(const std::string& stored) { return ReadUtf8SpelledAsSingleBytes(stored); }

std::string TCustomXMLFields::UpperText(std::string_view name) const { return UpperCaseAscii(Text(name)); }

// The choice readers go through the reader object, so that their errors end up in its ErrorText
// under the field's name.
bool TCustomXMLFields::YesNo(std::string_view name) const { return reader_.YesNoValue(Text(name), std::string(name)); }

TOptionalType TCustomXMLFields::Optional(std::string_view name) const {
  return reader_.OptionalTypeValue(Text(name), std::string(name));
}

TBoolNormalType TCustomXMLFields::BoolNormal(std::string_view name) const {
  return reader_.BoolNormalValue(Text(name), std::string(name));
}

pugi::xml_node TCustomXMLFields::Child(std::string_view name) const {
  pugi::xml_node child = CustomXMLField(element_, name);
  if (!child) throw ECustomXMLError("cannot find " + std::string(name));
  return child;
}

std::vector<pugi::xml_node> CustomXMLRequiredRun(pugi::xml_node parent, const char* name) {
  std::vector<pugi::xml_node> run = CustomXMLRun(parent, name);
  if (run.empty()) throw ECustomXMLError(std::string("cannot find first ") + name);
  return run;
}

void RegisterCustomXMLClasses(std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* cls : classes) RegisterClassInfo(*cls);
}

void ReadCustomXMLSection(TCustomXML& reader, pugi::xml_node section, const char* utf8Version, const char* plainVersion,
                          std::initializer_list<const TClassInfo*> classes, bool& utf8,
                          const std::function<void(pugi::xml_node)>& older) {
  std::string version;
  switch (SectionLayout(section, {utf8Version, plainVersion}, &version)) {
    case TSectionLayout::slUnversioned:
      // An empty std::function would throw when called, so a caller without a reader for the older
      // layout can pass none.
      if (older) older(section);
      break;
    case TSectionLayout::slVersioned:
      RegisterCustomXMLClasses(classes);
      // Set before the properties are read, since a reader may use the same flag while its lists
      // are being read. For an older or skipped section the flag keeps its value.
      utf8 = version == utf8Version;
      ReadPublishedProperties(reader, section, utf8);
      break;
    case TSectionLayout::slSkipped:
      break;
  }
}

// ---------------------------------------------------------------------------
// Plain settings

namespace {

// Reads a settings section of versions "1.0" (Utf8) and "1.1" into Reader's
// published properties; any error ends the reading silently.
void ReadSettingsSection(TCustomXML& reader, const char* section) {
  // Opens the file by the reader's FileName, which therefore has to be set before this call. Being
  // outside the try block, an unreadable file still raises.
  TCustomXMLDocument file(reader.FileName);
  try {
    pugi::xml_node node = file.Section(section);
    std::string version;
    // Just the versioned form is read; an empty "ver" is passed over like an unknown one, leaving
    // the defaults.
    if (SectionLayout(node, {"1.0", "1.1"}, &version) != TSectionLayout::slVersioned) return;
    ReadPublishedProperties(reader, node, version == "1.0");
  } catch (const std::exception&) {
    // What was read before the error stays.
  }
}

}  // namespace

TCustomFoldersXML::TCustomFoldersXML(const std::string& fileName) : TCustomXML(fileName) {
  ReadSettingsSection(*this, "CustomFolders");
  // Set once more after the reading, so that it names the file opened here whatever the section
  // contained.
  FileName = fileName;
}

TSLASLSModelsCustomXML::TSLASLSModelsCustomXML(const std::string& fileName) : TCustomXML(fileName) {
  // Called from the constructor body, when the members already have their initial values, so those
  // cannot overwrite what is read.
  ReadSettingsSection(*this, "SLASLSModels");
}
