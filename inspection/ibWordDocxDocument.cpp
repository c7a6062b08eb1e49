/*
 * Reads, edits and writes a .docx package that is held in memory as a list of named parts. Read
 * unpacks the parts from an archive and Blank makes them from constants; both then let
 * FindMainPart locate the main document and set the insertion point. Edits work on the parsed XML
 * at that point, which paragraph_ and before_ describe, and mark what they change. Write
 * serialises the marked parts from their trees and copies the rest as bytes. Trees are parsed on
 * first use and kept, so nodes may be held from one call to the next.
 */
#include "inspection/ibWordDocxDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>

#include "foundation/persistence/ZipComponent.h"
#include "inspection/ibWordComponentA.h"
#include "platform/Streams.h"

namespace {

// Elements are compared by the literal prefix "w:" throughout. FindMainPart accepts a main part
// only if it binds that prefix to this URI, which is what makes the plain comparison valid there.
constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kWpNs = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kPictureNs = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr const char* kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* kStylesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* kDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr const char* kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr const char* kMacroDocumentType = "application/vnd.ms-word.document.macroEnabled.main+xml";
constexpr const char* kMacroTemplateType = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
constexpr const char* kRelsType = "application/vnd.openxmlformats-package.relationships+xml";

// Page of a section without its own properties, and of a blank document:
// A4 portrait with margins of 25 mm, in twentieths of a point.
constexpr int64_t kA4WidthTwips = 11906;
// 25 mm are 25 / 25.4 * 1440 = 1417.3 twips. An A4 page therefore keeps 11906 - 2 * 1417 = 9072
// twips between its margins.
constexpr int64_t kMarginTwips = 1417;
// An inch has 914400 EMU and 1440 twips, and 914400 / 1440 = 635.
constexpr int64_t kEmuPerTwip = 635;
// The largest extent the drawing format allows.
constexpr double kMaxExtentEmu = 27273042316900.0;

// Package members read from a file keep their whitespace, comments and declaration, so
// that what is written back differs only where an edit was made. The
// document type is parsed only to be refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi;

// Callers rely on this not returning: after a failed test they use the pointer or node without
// asking again.
[[noreturn]] void Fail(const std::string& why) { throw EDocxError(why); }

// Only ASCII letters change, whatever the locale; the bytes of longer UTF-8 characters pass
// through as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

bool Is(pugi::xml_node node, const char* name) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

// The next node in document order below Root (its descendants first).
pugi::xml_node NextNode(pugi::xml_node node, pugi::xml_node root) {
  // Goes down first, then to the right, and otherwise climbs until an ancestor has a right
  // neighbour. The climb ends at root, so a walk does not leave the subtree, and a root without
  // children ends it at once.
  if (node.first_child()) return node.first_child();
  while (node && node != root) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
  }
  return pugi::xml_node();
}

// The next node in document order after Node and its descendants.
pugi::xml_node NextAfter(pugi::xml_node node, pugi::xml_node root) {
  while (node && node != root) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
  }
  return pugi::xml_node();
}

// The search begins at the parent, so a node is not its own ancestor, and with nested tables the
// innermost one is found.
pugi::xml_node Ancestor(pugi::xml_node node, const char* name) {
  for (pugi::xml_node n = node.parent(); n; n = n.parent())
    if (Is(n, name)) return n;
  return pugi::xml_node();
}

pugi::xml_node FirstDescendant(pugi::xml_node root, const char* name) {
  for (pugi::xml_node n = root.first_child(); n; n = NextNode(n, root))
    if (Is(n, name)) return n;
  return pugi::xml_node();
}

// Elements of a row or a table as the word processor counts them: direct
// children and those inside content controls.
std::vector<pugi::xml_node> ChildrenNamed(pugi::xml_node parent, const char* name) {
  std::vector<pugi::xml_node> out;
  // Cells are not entered, so the rows of a nested table are not counted with the outer ones. A
  // table with two w:tr and a content control around a third gives three rows.
  for (pugi::xml_node c : parent.children()) {
    if (Is(c, name)) {
      out.push_back(c);
    } else if (Is(c, "w:sdt")) {
      for (pugi::xml_node inner : c.child("w:sdtContent").children())
        if (Is(inner, name)) out.push_back(inner);
    }
  }
  return out;
}

// These elements mark places or ranges and hold no content, so LastBodyParagraph may pass over
// them when it looks for the end of the body.
bool IsRangeMarkup(pugi::xml_node n) {
  static const char* const kNames[] = {"w:bookmarkStart",    "w:bookmarkEnd",        "w:commentRangeStart",
                                       "w:commentRangeEnd",  "w:permStart",          "w:permEnd",
                                       "w:proofErr",         "w:moveFromRangeStart", "w:moveFromRangeEnd",
                                       "w:moveToRangeStart", "w:moveToRangeEnd"};
  for (const char* name : kNames)
    if (Is(n, name)) return true;
  return false;
}

// A part name as zip entries and relationship targets resolve to: "/"
// separated, no empty, "." or ".." segment, no control character.
bool SafePartName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  size_t start = 0;
  // The bound includes name.size() so that the last segment is tested too: "word/.." is refused at
  // its second segment.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  // On Windows a backslash separates folders and a colon follows a drive letter, so either could
  // give the name another meaning there.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  return true;
}

std::string FolderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "word/document.xml" gives "word/_rels/document.xml.rels", the place where the package format
// keeps the relationships of a part.
std::string RelsNameOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return FolderOf(part) + "_rels/" + file + ".rels";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The part a relationship target names, seen from the part in Folder;
// empty when it leaves the package.
std::string ResolveTarget(const std::string& folder, const std::string& target) {
  std::string decoded;
  for (size_t i = 0; i < target.size(); ++i) {
    // A percent sign counts as an escape only with two hex digits after it, so "a%20b" becomes "a
    // b" while "50%" stays as written. A "#" ends the name, since what follows it addresses a
    // place within the part.
    if (target[i] == '%' && i + 2 < target.size() && HexDigit(target[i + 1]) >= 0 && HexDigit(target[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(target[i + 1]) * 16 + HexDigit(target[i + 2]));
      i += 2;
    } else if (target[i] == '#') {
      break;
    } else {
      decoded += target[i];
    }
  }
  // A leading slash starts at the package root, anything else in the folder. From "word/", the
  // target "../media/a.png" loses "word" again and gives "media/a.png". Decoding came before this
  // split, so an escaped slash separates segments as well.
  const std::string path = !decoded.empty() && decoded.front() == '/' ? decoded.substr(1) : folder + decoded;
  std::vector<std::string> segments;
  std::stringstream in(path);
  for (std::string segment; std::getline(in, segment, '/');) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A step above the package root makes the whole target invalid; callers take the empty
      // result as no part.
      if (segments.empty()) return std::string();
      segments.pop_back();
    } else {
      segments.push_back(segment);
    }
  }
  std::string out;
  for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
  // The test is repeated on the result because decoding can bring in characters that the target
  // did not show, such as a backslash or a control character.
  return SafePartName(out) ? out : std::string();
}

std::string SerializeTree(pugi::xml_document& tree) {
  // Whatever the part was read in, it is written in UTF-8.
  for (pugi::xml_node n : tree.children())
    if (n.type() == pugi::node_declaration && n.attribute("encoding")) n.attribute("encoding").set_value("UTF-8");
  // Raw output adds no indentation, which would otherwise become new whitespace in the document.
  // The declaration flag only stops the library from adding a declaration; one that is in the tree
  // is still written.
  std::ostringstream out;
  tree.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// Text cleaned for XML: invalid UTF-8 becomes U+FFFD and characters that XML
// cannot carry are left out.
std::string CleanUtf8(const std::string& text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    int len = 0;
    uint32_t cp = 0;
    // The first byte gives the length. A stray continuation byte, or a first byte from 0xF8 up,
    // matches no case and leaves len at 0, which counts as invalid.
    if (c < 0x80) {
      len = 1, cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    }
    // The length is compared with the bytes that remain before the loop reads them, so a character
    // cut off at the end of the text is not read past it.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. The pair C0 AF
    // decodes to 0x2F, below 0x80, and is refused as an overlong form; its two bytes then give one
    // U+FFFD each.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF))
      ok = false;
    if (!ok) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character that follows a broken sequence is still
      // read.
      ++i;
      continue;
    }
    // The vertical tab passes although XML cannot carry it, because AddTextRuns needs to see it to
    // write a line break.
    if (cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v') out.append(text, i, len);
    i += len;
  }
  return out;
}

// Without xml:space the word processor may drop blanks at the ends of the text, and words split
// over two runs would close up.
pugi::xml_node AppendText(pugi::xml_node run, const std::string& text) {
  pugi::xml_node t = run.append_child("w:t");
  t.append_attribute("xml:space") = "preserve";
  t.text().set(text.c_str());
  return t;
}

std::string Number(int64_t v) { return std::to_string(v); }

// A length of the page setup: twentieths of a point, or a number with a
// unit ("25mm", "1in").
double Twips(pugi::xml_attribute a, double fallback) {
  if (!a) return fallback;
  const std::string text = a.value();
  char* end = nullptr;
  // strtod stops at the unit, which is what end then holds: "25mm" gives 25 * 1440 / 25.4 =
  // 1417.3. No number at all, or a unit that is not listed below, gives the fallback.
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v)) return fallback;
  const std::string unit = end;
  if (unit.empty()) return v;
  if (unit == "mm") return v * 1440.0 / 25.4;
  if (unit == "cm") return v * 1440.0 / 2.54;
  if (unit == "in") return v * 1440.0;
  if (unit == "pt") return v * 20.0;
  if (unit == "pc" || unit == "pi") return v * 240.0;
  return fallback;
}

void SetAlignment(pugi::xml_node paragraph, TRichTextAlignment alignment) {
  // Indexed by the value of TRichTextAlignment, so the order here has to follow that enumeration.
  static const char* const kValues[] = {"left", "center", "right", "both"};
  pugi::xml_node pPr = paragraph.child("w:pPr");
  // The properties must be the first child of a paragraph, hence prepend and not append.
  if (!pPr) pPr = paragraph.prepend_child("w:pPr");
  pugi::xml_node jc = pPr.child("w:jc");
  if (!jc) {
    // Its place in the schema's order of paragraph properties.
    static const char* const kAfter[] = {"w:textDirection", "w:textAlignment", "w:textboxTightWrap",
                                         "w:outlineLvl",    "w:divId",         "w:cnfStyle",
                                         "w:rPr",           "w:sectPr",        "w:pPrChange"};
    pugi::xml_node next;
    // The first property that belongs behind w:jc decides the place; when there is none, w:jc goes
    // last.
    for (pugi::xml_node c : pPr.children()) {
      for (const char* name : kAfter)
        if (Is(c, name)) next = c;
      if (next) break;
    }
    jc = next ? pPr.insert_child_before("w:jc", next) : pPr.append_child("w:jc");
  }
  jc.remove_attributes();
  jc.append_attribute("w:val") = kValues[static_cast<int>(alignment)];
}

void SetParagraphStyle(pugi::xml_node paragraph, const std::string& styleId) {
  pugi::xml_node pPr = paragraph.child("w:pPr");
  if (!pPr) pPr = paragraph.prepend_child("w:pPr");
  pugi::xml_node style = pPr.child("w:pStyle");
  // The schema puts w:pStyle before all other paragraph properties.
  if (!style) style = pPr.prepend_child("w:pStyle");
  style.remove_attributes();
  style.append_attribute("w:val") = styleId.c_str();
}

// Run properties of rich text, in the schema's order.
void FillRunProperties(pugi::xml_node rPr, const TRichTextRun& run) {
  if (!run.FontName.empty()) {
    const std::string font = CleanUtf8(run.FontName);
    pugi::xml_node f = rPr.append_child("w:rFonts");
    // The four attributes cover different scripts. Setting them all keeps one font for the whole
    // run, whatever characters it has.
    for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"}) f.append_attribute(a) = font.c_str();
  }
  if (run.Bold) rPr.append_child("w:b");
  if (run.Italic) rPr.append_child("w:i");
  char colour[8];
  // The colour is written for each run, black included, so the run does not take the colour of the
  // paragraph's style.
  std::snprintf(colour, sizeof colour, "%02X%02X%02X", ColorRed(run.Color), ColorGreen(run.Color),
                ColorBlue(run.Color));
  rPr.append_child("w:color").append_attribute("w:val") = colour;
  if (run.Size > 0 && std::isfinite(run.Size)) {
    // Word stores sizes in half points: 10.5 pt becomes 21. The limits stand for 1 and 1638 pt.
    // Infinity and NaN are kept out by the test above because llround has no defined result for
    // them.
    const int64_t halfPoints = std::clamp<int64_t>(std::llround(run.Size * 2), 2, 3276);
    rPr.append_child("w:sz").append_attribute("w:val") = Number(halfPoints).c_str();
    rPr.append_child("w:szCs").append_attribute("w:val") = Number(halfPoints).c_str();
  }
  if (run.Underline) rPr.append_child("w:u").append_attribute("w:val") = "single";
}

const char* const kBlankContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";

const char* const kBlankPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

const char* const kBlankDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// The empty w:p gives InitialPoint a paragraph to stand in, and w:sectPr has to be the last child
// of the body.
const char* const kBlankDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<w:body><w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>)"
    R"(</w:sectPr></w:body></w:document>)";

// The fragment declares no namespace, so it is only fit to be copied below a w:styles root that
// binds "w:". kBlankStyles contains the same style; a change to one belongs in the other too.
const char* const kCaptionStyle =
    R"(<w:style w:type="paragraph" w:styleId="Caption"><w:name w:val="caption"/><w:basedOn w:val="Normal"/>)"
    R"(<w:next w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="200"/></w:pPr>)"
    R"(<w:rPr><w:i/><w:iCs/><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr></w:style>)";

const char* const kBlankStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Sans" w:hAnsi="Liberation Sans" w:cs="Liberation Sans"/>)"
    R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-GB"/></w:rPr></w:rPrDefault>)"
    R"(<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)"
    R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>)"
    R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:semiHidden/>)"
    R"(<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/>)"
    R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Caption"><w:name w:val="caption"/><w:basedOn w:val="Normal"/>)"
    R"(<w:next w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="200"/></w:pPr>)"
    R"(<w:rPr><w:i/><w:iCs/><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr></w:style>)"
    R"(</w:styles>)";

std::vector<uint8_t> Bytes(const char* text) {
  const std::string s(text);
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

TDocxDocument::TDocxDocument() = default;
TDocxDocument::~TDocxDocument() = default;

std::unique_ptr<TDocxDocument> TDocxDocument::Read(std::span<const uint8_t> bytes) {
  static const uint8_t kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // This test comes before the one for a zip archive so that the old format gets a message of its
  // own.
  if (bytes.size() >= 8 && std::equal(kCompound, kCompound + 8, bytes.begin()))
    Fail("it is a Word 97-2003 document (.doc); only .docx documents can be read");
  if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') Fail("it is not a .docx document (no zip archive)");
  if (static_cast<int64_t>(bytes.size()) > kMaxPackageBytes) Fail("the file is larger than 1 GB");
  std::unique_ptr<TDocxDocument> doc(new TDocxDocument());
  doc->ReadParts(bytes);
  doc->FindMainPart();
  return doc;
}

// The constants take the same way through FindMainPart as a file does, so the members that later
// edits rely on are set in one place.
std::unique_ptr<TDocxDocument> TDocxDocument::Blank() {
  std::unique_ptr<TDocxDocument> doc(new TDocxDocument());
  doc->AddPart("[Content_Types].xml", Bytes(kBlankContentTypes));
  doc->AddPart("_rels/.rels", Bytes(kBlankPackageRels));
  doc->AddPart("word/document.xml", Bytes(kBlankDocument));
  doc->AddPart("word/_rels/document.xml.rels", Bytes(kBlankDocumentRels));
  doc->AddPart("word/styles.xml", Bytes(kBlankStyles));
  doc->FindMainPart();
  return doc;
}

void TDocxDocument::ReadParts(std::span<const uint8_t> bytes) {
  TReadOnlyMemoryStream stream(bytes);
  try {
    TZipReader zip(stream);
    if (zip.Count() > kMaxParts) Fail("the archive holds more than " + Number(kMaxParts) + " entries");
    int64_t total = 0;
    std::set<std::string> names;
    for (int32_t i = 0; i < zip.Count(); ++i) {
      const TZipEntry& entry = zip.Entries()[static_cast<size_t>(i)];
      if (entry.IsDirectory()) continue;
      if (!SafePartName(entry.FileName)) Fail("the archive holds an unsafe entry name \"" + entry.FileName + "\"");
      if (entry.Encrypted()) Fail("the entry \"" + entry.FileName + "\" is protected by a password");
      // The size is what the archive claims, tested before anything is unpacked or reserved. A
      // negative claim is refused too, as it would lower the total.
      if (entry.UncompressedSize < 0 || entry.UncompressedSize > kMaxPartBytes)
        Fail("the entry \"" + entry.FileName + "\" claims " + Number(entry.UncompressedSize) +
             " bytes, more than a document part may have");
      total += entry.UncompressedSize;
      if (total > kMaxPackageBytes) Fail("the archive unpacks to more than 1 GB");
      // Names are entered in lower case because FindPart ignores case: of "word/a.xml" and
      // "Word/A.xml" only the first could be found later.
      if (!names.insert(Lower(entry.FileName)).second)
        Fail("the archive holds the entry \"" + entry.FileName + "\" twice");
      zip.CheckEntry(i);
      std::vector<uint8_t> data;
      // The claimed size has passed the limit above, so this reservation is bounded; the data
      // itself is appended piece by piece as it is unpacked.
      data.reserve(static_cast<size_t>(entry.UncompressedSize));
      zip.Read(i, "", [&](const uint8_t* d, size_t n) { data.insert(data.end(), d, d + n); });
      TPart& part = AddPart(entry.FileName, std::move(data));
      // AddPart has stamped the current time; the entry's own time replaces it, and Write passes
      // it on.
      part.DosDateTime = entry.DosDateTime;
    }
  } catch (const EZipError& e) {
    // Callers need to handle just one kind of error, so a zip error is passed on with its text as
    // a document error.
    Fail(e.what());
  }
}

void TDocxDocument::FindMainPart() {
  pugi::xml_node types = Tree("[Content_Types].xml").document_element();
  if (!Is(types, "Types") || std::string_view(types.attribute("xmlns").value()) != kContentTypesNs)
    Fail("the part \"[Content_Types].xml\" is not a content-type list");
  pugi::xml_node rels = Tree("_rels/.rels").document_element();
  if (!Is(rels, "Relationships")) Fail("the part \"_rels/.rels\" is not a relationship list");
  for (pugi::xml_node r : rels.children("Relationship")) {
    const std::string type = r.attribute("Type").value();
    // Only the end of the type is compared, because the base of the URI differs between the
    // transitional and the strict form of the format. The first internal match names the main
    // part.
    if (type.size() >= 15 && type.ends_with("/officeDocument") &&
        std::string_view(r.attribute("TargetMode").value()) != "External") {
      mainName_ = ResolveTarget("", r.attribute("Target").value());
      break;
    }
  }
  if (mainName_.empty()) Fail("the package names no main document part");
  TPart* main = FindPart(mainName_);
  if (!main) Fail("the main document part \"" + mainName_ + "\" is missing");
  // FindPart ignores case, but Write compares part names with mainName_ exactly. Without taking
  // over the stored spelling, edits would be lost when the two differ in case.
  mainName_ = main->Name;
  const std::string type = ContentTypeOf(mainName_);
  if (type != kDocumentType && type != kTemplateType && type != kMacroDocumentType && type != kMacroTemplateType)
    Fail("the main part is not a Word document (content type \"" + type + "\")");
  pugi::xml_node root = Tree(*main).document_element();
  if (!Is(root, "w:document") || std::string_view(root.attribute("xmlns:w").value()) != kWordNs)
    Fail("the main part \"" + mainName_ + "\" is no WordprocessingML document");
  // body_ is a handle into the tree that the part owns, so it is valid as long as that part keeps
  // its tree.
  body_ = root.child("w:body");
  if (!body_) Fail("the main part \"" + mainName_ + "\" has no body");
  documentRelsName_ = RelsNameOf(mainName_);
  // A document without relationships is allowed; AddRelationship makes the part when it is needed.
  // One that is present is parsed now, so that a damaged list fails at opening and not in the
  // middle of an edit.
  if (TPart* r = FindPart(documentRelsName_)) {
    documentRelsName_ = r->Name;
    if (!Is(Tree(*r).document_element(), "Relationships"))
      Fail("the part \"" + documentRelsName_ + "\" is not a relationship list");
  }
  InitialPoint();
}

TDocxDocument::TPart* TDocxDocument::FindPart(const std::string& name) {
  // A null result is a normal answer here: it serves as the test for a free name as well as for a
  // missing part.
  for (auto& p : parts_)
    if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

const TDocxDocument::TPart* TDocxDocument::FindPart(const std::string& name) const {
  return const_cast<TDocxDocument*>(this)->FindPart(name);
}

TDocxDocument::TPart& TDocxDocument::AddPart(const std::string& name, std::vector<uint8_t> bytes) {
  auto part = std::make_unique<TPart>();
  part->Name = name;
  part->Bytes = std::move(bytes);
  part->DosDateTime = DosDateTimeOf(std::time(nullptr));
  // The list holds pointers, so the returned reference and others held by callers stay valid when
  // the list grows.
  parts_.push_back(std::move(part));
  return *parts_.back();
}

pugi::xml_document& TDocxDocument::Tree(TPart& part) const {
  // Returning the tree already made is more than a saving: a second parse would leave body_,
  // paragraph_ and before_ pointing into the old tree.
  if (part.Tree) return *part.Tree;
  auto tree = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result = tree->load_buffer(part.Bytes.data(), part.Bytes.size(), kParseOptions);
  if (!result)
    Fail("the part \"" + part.Name + "\" is not well-formed XML (" + result.description() + " at byte " +
         Number(result.offset) + ")");
  for (pugi::xml_node n : tree->children())
    if (n.type() == pugi::node_doctype)
      Fail("the part \"" + part.Name + "\" holds a document type declaration, which document parts may not");
  if (!tree->document_element()) Fail("the part \"" + part.Name + "\" holds no element");
  // The tree is kept only after all tests have passed, so a refused part stays unparsed and fails
  // again on the next request.
  part.Tree = std::move(tree);
  return *part.Tree;
}

pugi::xml_document& TDocxDocument::Tree(const std::string& name) {
  TPart* part = FindPart(name);
  if (!part) Fail("the part \"" + name + "\" is missing");
  return Tree(*part);
}

std::string TDocxDocument::ContentTypeOf(const std::string& partName) {
  pugi::xml_node types = Tree("[Content_Types].xml").document_element();
  // An override for the exact part wins over the default of its extension. Part names in the list
  // begin with a slash, names in parts_ do not.
  for (pugi::xml_node o : types.children("Override"))
    if (SameText(o.attribute("PartName").value(), "/" + partName)) return o.attribute("ContentType").value();
  const size_t dot = partName.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : partName.substr(dot + 1);
  for (pugi::xml_node d : types.children("Default"))
    if (SameText(d.attribute("Extension").value(), extension)) return d.attribute("ContentType").value();
  return std::string();
}

void TDocxDocument::EnsureDefaultContentType(const std::string& extension, const std::string& contentType,
                                             const std::string& partName) {
  if (ContentTypeOf(partName) == contentType) return;
  // The pointer needs no test: FindMainPart has already failed for a package without this part.
  TPart& part = *FindPart("[Content_Types].xml");
  pugi::xml_node types = Tree(part).document_element();
  bool haveDefault = false;
  for (pugi::xml_node d : types.children("Default"))
    if (SameText(d.attribute("Extension").value(), extension)) haveDefault = true;
  pugi::xml_node n;
  // An existing default must stay, since other parts may depend on it. In a package where "xml"
  // stands for "application/xml", a new styles part therefore gets an override; "png" in a package
  // without pictures gets a default.
  if (haveDefault) {
    n = types.append_child("Override");
    n.append_attribute("PartName") = ("/" + partName).c_str();
  } else {
    // Defaults come before overrides.
    pugi::xml_node firstOverride = types.child("Override");
    n = firstOverride ? types.insert_child_before("Default", firstOverride) : types.append_child("Default");
    n.append_attribute("Extension") = extension.c_str();
  }
  n.append_attribute("ContentType") = contentType.c_str();
  part.Changed = true;
}

void TDocxDocument::MakeDocumentOfTemplate() {
  TPart& part = *FindPart("[Content_Types].xml");
  pugi::xml_node types = Tree(part).document_element();
  const std::string type = ContentTypeOf(mainName_);
  const char* wanted = type == kTemplateType        ? kDocumentType
                       : type == kMacroTemplateType ? kMacroDocumentType
                                                    : nullptr;
  // Any other type is a document already, and the list stays unmarked.
  if (!wanted) return;
  pugi::xml_node o = types.find_child([&](pugi::xml_node n) {
    return Is(n, "Override") && SameText(n.attribute("PartName").value(), "/" + mainName_);
  });
  // Without an override the main part had its type from a default. Changing that default would
  // also change other parts, so the main part gets an entry of its own.
  if (!o) {
    o = types.append_child("Override");
    o.append_attribute("PartName") = ("/" + mainName_).c_str();
    o.append_attribute("ContentType");
  }
  o.attribute("ContentType").set_value(wanted);
  part.Changed = true;
}

std::vector<uint8_t> TDocxDocument::Write() {
  TMemoryStream out;
  TZipWriter zip(out);
  for (auto& part : parts_) {
    // Having a tree is not enough, as parts are also parsed just to be looked at. The marks are
    // not cleared afterwards: Bytes still hold the text as it was read, so each later Write must
    // serialise the tree again.
    if (part->Tree && (part->Changed || (mainChanged_ && part->Name == mainName_))) {
      const std::string text = SerializeTree(*part->Tree);
      zip.AddBuffer(part->Name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                    "", part->DosDateTime, 0);
    } else {
      zip.AddBuffer(part->Name, part->Bytes, "", part->DosDateTime, 0);
    }
  }
  zip.Close();
  return out.TakeBytes();
}

// FindMainPart has parsed the main part, so the tree is there once a document has been made.
const pugi::xml_document& TDocxDocument::MainPart() const { return *FindPart(mainName_)->Tree; }

std::string TDocxDocument::RelatedPart(const std::string& type) {
  TPart* rels = FindPart(documentRelsName_);
  if (!rels) return std::string();
  for (pugi::xml_node r : Tree(*rels).document_element().children("Relationship"))
    if (type == r.attribute("Type").value() && std::string_view(r.attribute("TargetMode").value()) != "External") {
      // Targets count from the folder of the main part. One that resolves to nothing, or to a part
      // the package lacks, is passed over and the next relationship of the type is tried.
      const std::string name = ResolveTarget(FolderOf(mainName_), r.attribute("Target").value());
      if (!name.empty() && FindPart(name)) return FindPart(name)->Name;
    }
  return std::string();
}

std::string TDocxDocument::AddRelationship(const std::string& type, const std::string& target) {
  TPart* rels = FindPart(documentRelsName_);
  if (!rels) {
    rels = &AddPart(documentRelsName_,
                    Bytes(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)"));
    EnsureDefaultContentType("rels", kRelsType, documentRelsName_);
  }
  pugi::xml_node root = Tree(*rels).document_element();
  int64_t highest = 0;
  for (pugi::xml_node r : root.children("Relationship")) {
    const std::string id = r.attribute("Id").value();
    // Fewer than 12 characters leave at most 8 digits, so stoll cannot overflow. With "rId7",
    // "rId12" and "image1" present, the highest is 12 and the new id "rId13".
    if (id.size() > 3 && id.starts_with("rId") && id.size() < 12 &&
        id.find_first_not_of("0123456789", 3) == std::string::npos)
      highest = std::max<int64_t>(highest, std::stoll(id.substr(3)));
  }
  std::string id;
  // Longer numbers were left out of the count above, so the candidate is still compared with the
  // ids that exist.
  for (int64_t n = highest + 1;; ++n) {
    id = "rId" + Number(n);
    if (!root.find_child_by_attribute("Relationship", "Id", id.c_str())) break;
  }
  pugi::xml_node r = root.append_child("Relationship");
  r.append_attribute("Id") = id.c_str();
  r.append_attribute("Type") = type.c_str();
  r.append_attribute("Target") = target.c_str();
  rels->Changed = true;
  return id;
}

namespace {

// Whether Name can stand before the colon of an element's name; a template's
// declaration of another (as "xmlns:-wp") would make the elements written
// with it unreadable.
bool IsNamespacePrefix(std::string_view name) {
  if (name.empty()) return false;
  // Bytes from 0x80 up belong to UTF-8 characters beyond ASCII and are accepted without looking at
  // which character they form.
  auto letter = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name.substr(1))
    if (!letter(c) && !std::isdigit(c) && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

std::string TDocxDocument::Namespace(const std::string& uri, const std::string& prefix) {
  auto known = namespaces_.find(uri);
  if (known != namespaces_.end()) return known->second;
  // The declarations are looked for on the root element only, as a prefix declared there is valid
  // everywhere in the part.
  pugi::xml_node root = body_.parent();
  for (pugi::xml_attribute a : root.attributes()) {
    const std::string name = a.name();
    if (name.starts_with("xmlns:") && uri == a.value() && IsNamespacePrefix(std::string_view(name).substr(6)))
      return namespaces_[uri] = name.substr(6);
  }
  std::string chosen = prefix;
  // A prefix that the root already uses for another URI must not be bound again: with "wp" taken,
  // the new declaration becomes "wp1".
  for (int n = 1; root.attribute(("xmlns:" + chosen).c_str()); ++n) chosen = prefix + std::to_string(n);
  // This adds to the root without marking the main part; InsertPicture does that with the run it
  // inserts afterwards.
  root.append_attribute(("xmlns:" + chosen).c_str()) = uri.c_str();
  return namespaces_[uri] = chosen;
}

// ---------------------------------------------------------------------------
// The insertion point

void TDocxDocument::SetPoint(pugi::xml_node paragraph, pugi::xml_node before) {
  // before_ has to be a direct child of paragraph_, or empty for the end of the paragraph;
  // InsertAtPoint depends on it.
  paragraph_ = paragraph;
  before_ = before;
}

void TDocxDocument::SetPointAtStart(pugi::xml_node paragraph) {
  // The paragraph properties must stay in front, so the point goes behind them. Text nodes are
  // skipped as well, since parsing keeps the whitespace between elements. A paragraph with nothing
  // else gives an empty node, which means its end.
  pugi::xml_node first = paragraph.first_child();
  while (first && (Is(first, "w:pPr") || first.type() != pugi::node_element)) first = first.next_sibling();
  SetPoint(paragraph, first);
}

void TDocxDocument::InitialPoint() {
  // The first paragraph in document order may lie in a table cell. A body without any gets one, so
  // the point has a paragraph from the start.
  pugi::xml_node p = FirstDescendant(body_, "w:p");
  if (!p) p = LastBodyParagraph(true);
  SetPointAtStart(p);
}

pugi::xml_node TDocxDocument::InsertAtPoint(const char* name) {
  // The point itself does not move: what is inserted lands in front of before_, so several inserts
  // follow each other in the order of the calls and the point stays behind them.
  Changed();
  return before_ ? paragraph_.insert_child_before(name, before_) : paragraph_.append_child(name);
}

void TDocxDocument::RemoveNode(pugi::xml_node node) {
  // before_ may be the node to be removed or lie inside it, and would then refer to freed memory.
  // It is moved to the following sibling while that link still exists.
  for (pugi::xml_node n = before_; n; n = n.parent())
    if (n == node) {
      before_ = node.next_sibling();
      break;
    }
  node.parent().remove_child(node);
}

pugi::xml_node TDocxDocument::LastBodyParagraph(bool make) {
  pugi::xml_node sectPr;
  // Searched from the end, passing over range marks and the section properties. Any other element,
  // such as a table, ends the search, and then the result is empty or a new paragraph, depending
  // on make.
  for (pugi::xml_node n = body_.last_child(); n; n = n.previous_sibling()) {
    if (n.type() != pugi::node_element || IsRangeMarkup(n)) continue;
    if (Is(n, "w:sectPr")) {
      sectPr = n;
      continue;
    }
    if (Is(n, "w:p")) return n;
    break;
  }
  if (!make) return pugi::xml_node();
  Changed();
  // The body must end in a paragraph (a table cannot be last).
  if (!sectPr) sectPr = body_.child("w:sectPr");
  // w:sectPr has to remain last, so the new paragraph goes in front of it.
  return sectPr ? body_.insert_child_before("w:p", sectPr) : body_.append_child("w:p");
}

pugi::xml_node TDocxDocument::StylesRoot() {
  const std::string name = RelatedPart(kStylesRel);
  if (name.empty()) return pugi::xml_node();
  pugi::xml_node root = Tree(name).document_element();
  return Is(root, "w:styles") ? root : pugi::xml_node();
}

std::string TDocxDocument::NextStyle(const std::string& styleId) {
  pugi::xml_node styles = StylesRoot();
  // A style that is unknown or names no next style is followed by itself. A heading whose w:next
  // is "Normal" gives "Normal".
  for (pugi::xml_node s : styles.children("w:style"))
    if (styleId == s.attribute("w:styleId").value()) {
      const std::string next = s.child("w:next").attribute("w:val").value();
      return next.empty() ? styleId : next;
    }
  return styleId;
}

std::string TDocxDocument::FindCaptionStyle() {
  // The style is found by its name because ids vary with the language of the word processor, while
  // the built-in name stays "caption".
  for (pugi::xml_node s : StylesRoot().children("w:style"))
    if (SameText(s.child("w:name").attribute("w:val").value(), "caption") &&
        std::string_view(s.attribute("w:type").value()) == "paragraph")
      return s.attribute("w:styleId").value();
  return std::string();
}

std::string TDocxDocument::CaptionStyle() {
  const std::string found = FindCaptionStyle();
  if (!found.empty()) return found;
  pugi::xml_node styles = StylesRoot();
  if (!styles) {
    // No style part: one is added with the blank document's styles.
    if (!RelatedPart(kStylesRel).empty()) return "Caption";
    // The target written to the relationship is relative to the main part: "word/styles.xml" is
    // entered as "styles.xml". The loop below takes "styles1.xml" and so on when the name is in
    // use.
    std::string name = FolderOf(mainName_) + "styles.xml";
    for (int n = 1; FindPart(name); ++n) name = FolderOf(mainName_) + "styles" + std::to_string(n) + ".xml";
    TPart& part = AddPart(name, Bytes(kBlankStyles));
    EnsureDefaultContentType("xml", kStylesType, name);
    AddRelationship(kStylesRel, name.substr(FolderOf(mainName_).size()));
    Tree(part);
    return "Caption";
  }
  // The word processor adds its built-in caption style where it is used.
  for (pugi::xml_node s : styles.children("w:style"))
    if (std::string_view(s.attribute("w:styleId").value()) == "Caption") return "Caption";
  // Reached only when neither the name nor the id is in use, so the copy cannot give two styles
  // the same id.
  pugi::xml_document style;
  style.load_string(kCaptionStyle);
  styles.append_copy(style.first_child());
  // The mark goes to the styles part itself, as mainChanged_ makes Write serialise only the main
  // part.
  FindPart(RelatedPart(kStylesRel))->Changed = true;
  return "Caption";
}

pugi::xml_node TDocxDocument::InheritedRunProperties() const {
  // New text looks like the nearest run before the point in the same paragraph. Picture runs are
  // passed over, but a run without properties ends the search, and the text is then plain as that
  // run is. The node still belongs to its run, so users copy it.
  pugi::xml_node n = before_ ? before_.previous_sibling() : paragraph_.last_child();
  for (; n; n = n.previous_sibling())
    if (Is(n, "w:r") && !n.child("w:drawing")) return n.child("w:rPr");
  return pugi::xml_node();
}

void TDocxDocument::SplitParagraph() {
  Changed();
  // With the point before C in a paragraph A B C, the old one keeps A B, the new one gets C, and
  // the point ends up before C in the new one.
  pugi::xml_node second = paragraph_.parent().insert_child_after("w:p", paragraph_);
  if (pugi::xml_node pPr = paragraph_.child("w:pPr")) {
    // Copied before any content is moved, since the properties have to come first in the new
    // paragraph as well.
    second.append_copy(pPr);
    // A section break stays with the end of the paragraph.
    if (pugi::xml_node sect = pPr.child("w:sectPr")) pPr.remove_child(sect);
  }
  pugi::xml_node first;
  // The next sibling is read before the move, because afterwards the node has other neighbours.
  // The first node moved becomes the new point; with the point at the paragraph's end nothing
  // moves and it stays at the end.
  while (before_) {
    pugi::xml_node next = before_.next_sibling();
    pugi::xml_node moved = second.append_move(before_);
    if (!first) first = moved;
    before_ = next;
  }
  SetPoint(second, first);
}

void TDocxDocument::AddTextRuns(const std::string& text, pugi::xml_node rPr, bool paragraphBreaks) {
  const std::string clean = CleanUtf8(text);
  pugi::xml_node run;
  std::string pending;
  // Characters are collected until a tab, a break or the end of the text, so one w:t holds a whole
  // stretch of them.
  auto flush = [&] {
    if (!pending.empty()) AppendText(run, pending);
    pending.clear();
  };
  auto newRun = [&] {
    run = InsertAtPoint("w:r");
    // The properties must precede the text in a run. They are copied because rPr may belong to
    // another run or to a temporary document.
    if (rPr) run.append_copy(rPr);
  };
  // With paragraph breaks, "a\tb\r\nc" gives a run with "a", a tab and "b", then a split, then a
  // run with "c" in the new paragraph. The pair "\r\n" counts as one break.
  for (size_t i = 0; i < clean.size(); ++i) {
    const char c = clean[i];
    if ((c == '\r' || c == '\n') && paragraphBreaks) {
      if (run) flush();
      if (c == '\r' && i + 1 < clean.size() && clean[i + 1] == '\n') ++i;
      SplitParagraph();
      // The old run belongs to the paragraph before. The next character opens a new one, and a
      // break at the very end leaves an empty paragraph without a run.
      run = pugi::xml_node();
      continue;
    }
    if (!run) newRun();
    if (c == '\t') {
      // What was collected has to be written first, or the tab would come before the text it
      // follows.
      flush();
      run.append_child("w:tab");
    } else if (c == '\v' || c == '\r' || c == '\n') {
      flush();
      run.append_child("w:br");
      if (c == '\r' && i + 1 < clean.size() && clean[i + 1] == '\n') ++i;
    } else {
      pending += c;
    }
  }
  if (run) flush();
}

// ---------------------------------------------------------------------------
// Bookmarks and paragraphs

bool TDocxDocument::BookmarkExists(const std::string& name) const {
  for (pugi::xml_node n = body_.first_child(); n; n = NextNode(n, body_))
    if (Is(n, "w:bookmarkStart") && SameText(n.attribute("w:name").value(), name)) return true;
  return false;
}

bool TDocxDocument::GoToBookmark(const std::string& name) {
  pugi::xml_node start;
  for (pugi::xml_node n = body_.first_child(); n && !start; n = NextNode(n, body_))
    if (Is(n, "w:bookmarkStart") && SameText(n.attribute("w:name").value(), name)) start = n;
  if (!start) return false;
  if (pugi::xml_node p = Ancestor(start, "w:p")) {
    // The mark may lie deeper, for instance in a hyperlink, but the point has to be a direct child
    // of the paragraph. It then goes before the child that contains the mark. Otherwise it goes
    // right behind the mark, so text typed there lies inside the bookmark.
    pugi::xml_node top = start;
    while (top.parent() != p) top = top.parent();
    SetPoint(p, top == start ? start.next_sibling() : top);
    return true;
  }
  // A bookmark between paragraphs, rows or cells: the next paragraph.
  for (pugi::xml_node n = NextAfter(start, body_); n; n = NextNode(n, body_))
    if (Is(n, "w:p")) {
      SetPointAtStart(n);
      return true;
    }
  // Nothing follows the mark, so the last paragraph of the body serves, made new if the body does
  // not end in one.
  SetPointAtStart(LastBodyParagraph(true));
  return true;
}

void TDocxDocument::AddBookmark(const std::string& name) {
  Changed();
  // Starting at -1 gives the first bookmark of a document the id 0. End marks are counted too, so
  // an id left over from a lone end is not given out again.
  int64_t highest = -1;
  std::vector<std::string> oldIds;
  std::vector<pugi::xml_node> starts;
  for (pugi::xml_node n = body_.first_child(); n; n = NextNode(n, body_)) {
    if (!Is(n, "w:bookmarkStart") && !Is(n, "w:bookmarkEnd")) continue;
    highest = std::max<int64_t>(highest, std::strtoll(n.attribute("w:id").value(), nullptr, 10));
    if (Is(n, "w:bookmarkStart") && SameText(n.attribute("w:name").value(), name)) {
      starts.push_back(n);
      oldIds.push_back(n.attribute("w:id").value());
    }
  }
  // A bookmark of that name elsewhere moves here, as in the word processor.
  std::vector<pugi::xml_node> gone = starts;
  // An end mark carries no name, only the id of its start. The nodes are collected first and
  // removed afterwards, because removing them during the walk would break it.
  for (pugi::xml_node n = body_.first_child(); n; n = NextNode(n, body_))
    if (Is(n, "w:bookmarkEnd") && std::find(oldIds.begin(), oldIds.end(), n.attribute("w:id").value()) != oldIds.end())
      gone.push_back(n);
  for (pugi::xml_node n : gone) RemoveNode(n);
  const std::string id = Number(std::clamp<int64_t>(highest + 1, 0, INT32_MAX));
  // Both marks go in front of the point, so the new bookmark is empty and text typed next follows
  // it. GoToBookmark puts the point between the two.
  pugi::xml_node start = InsertAtPoint("w:bookmarkStart");
  start.append_attribute("w:id") = id.c_str();
  start.append_attribute("w:name") = name.c_str();
  InsertAtPoint("w:bookmarkEnd").append_attribute("w:id") = id.c_str();
}

void TDocxDocument::AddParagraphs(int32_t count) {
  // A count of zero or less adds nothing. The last paragraph is looked up in each round, so the
  // second new paragraph takes its format from the first: after a heading followed by "Normal",
  // both are "Normal".
  for (int32_t i = 0; i < count; ++i) {
    pugi::xml_node last = LastBodyParagraph(false);
    pugi::xml_node sectPr = body_.child("w:sectPr");
    Changed();
    pugi::xml_node p = sectPr ? body_.insert_child_before("w:p", sectPr) : body_.append_child("w:p");
    // Formatted as the paragraph after the last one would be: its
    // properties, its style's next style, no section break.
    if (pugi::xml_node pPr = last.child("w:pPr")) {
      pugi::xml_node copy = p.append_copy(pPr);
      copy.remove_child("w:sectPr");
      if (pugi::xml_node style = copy.child("w:pStyle")) {
        const std::string next = NextStyle(style.attribute("w:val").value());
        // A caption style that names no following style would make every
        // later item a caption: the default paragraph style follows it, as
        // it does the word processor's own caption style.
        if (!next.empty() && next == FindCaptionStyle())
          copy.remove_child(style);
        else
          style.attribute("w:val").set_value(next.c_str());
      }
    }
  }
}

void TDocxDocument::GoToEnd(int32_t count) {
  AddParagraphs(count);
  SetPointAtStart(LastBodyParagraph(true));
}

void TDocxDocument::TypeText(const std::string& text) {
  if (text.empty()) return;
  // The properties are taken once, before any split, so all paragraphs made from the text carry
  // the format found at the point.
  AddTextRuns(text, InheritedRunProperties(), true);
}

// ---------------------------------------------------------------------------
// Pictures and captions

int64_t TDocxDocument::PrintableWidthEmu() const {
  pugi::xml_node sectPr;
  // The section properties at the end of the body describe the last section, and its page is used
  // for pictures anywhere. Without them the nodes below are empty and Twips returns the A4
  // defaults.
  for (pugi::xml_node n = body_.last_child(); n && !sectPr; n = n.previous_sibling())
    if (Is(n, "w:sectPr")) sectPr = n;
  const double width = Twips(sectPr.child("w:pgSz").attribute("w:w"), kA4WidthTwips);
  const pugi::xml_node margins = sectPr.child("w:pgMar");
  const double left = Twips(margins.attribute("w:left"), kMarginTwips);
  const double right = Twips(margins.attribute("w:right"), kMarginTwips);
  // For the default page this is 11906 - 1417 - 1417 = 9072 twips, or 9072 * 635 = 5760720 EMU.
  const double printable = width - left - right;
  // Written as a negation so that NaN is caught as well. The 0 tells InsertPicture that there is
  // no usable width.
  if (!(printable > 0) || printable > 31680 * 20.0) return 0;
  return std::llround(printable * kEmuPerTwip);
}

int32_t TDocxDocument::FiguresBefore(pugi::xml_node paragraph) const {
  // Only the first two words count, so " SEQ Figure \* ARABIC " is a figure and "SEQ Table" is
  // not. Case is ignored.
  auto isFigureField = [](std::string instruction) {
    std::istringstream words(instruction);
    std::string seq, label;
    words >> seq >> label;
    return SameText(seq, "SEQ") && SameText(label, "Figure");
  };
  int32_t count = 0;
  // The walk stops at the given paragraph, so a field inside it is not counted. Fields come in two
  // forms, with the instruction as text or as an attribute.
  for (pugi::xml_node n = body_.first_child(); n && n != paragraph; n = NextNode(n, body_)) {
    if (Is(n, "w:instrText") && isFigureField(n.text().get())) ++count;
    if (Is(n, "w:fldSimple") && isFigureField(n.attribute("w:instr").value())) ++count;
  }
  return count;
}

void TDocxDocument::InsertPicture(std::vector<uint8_t> bytes, const std::string& extension,
                                  const std::string& contentType, double width, double height,
                                  const std::string& caption, double scale) {
  // The arguments and the resulting size are tested before any part is added, so a picture refused
  // here leaves the package as it was. The negated comparisons catch NaN too.
  if (!(scale > 0) || !std::isfinite(scale)) Fail("the picture's scale must be above 0");
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) Fail("the picture is empty");
  const int64_t printable = PrintableWidthEmu();
  if (printable <= 0) Fail("the page has no printable width");
  // Half the default A4 width is 0.5 * 5760720 = 2880360 EMU; a picture of 800 by 600 then becomes
  // 2880360 * 600 / 800 = 2160270 EMU high.
  const double cxExact = scale * static_cast<double>(printable);
  const double cyExact = cxExact * height / width;
  if (cxExact > kMaxExtentEmu || cyExact > kMaxExtentEmu) Fail("the picture would be larger than a page may hold");
  // Rounding could turn a very flat or narrow picture into an extent of 0, so each side is at
  // least 1.
  const int64_t cx = std::max<int64_t>(1, std::llround(cxExact));
  const int64_t cy = std::max<int64_t>(1, std::llround(cyExact));

  const std::string folder = FolderOf(mainName_);
  std::string mediaName;
  // The first free number for this extension is taken: with "image1.png" present, a PNG becomes
  // "image2.png" and a metafile "image1.emf".
  for (int n = 1;; ++n) {
    mediaName = folder + "media/image" + std::to_string(n) + "." + extension;
    if (!FindPart(mediaName)) break;
  }
  EnsureDefaultContentType(extension, contentType, mediaName);
  AddPart(mediaName, std::move(bytes));
  const std::string rid = AddRelationship(kImageRel, mediaName.substr(folder.size()));

  int64_t docPrId = 0;
  // Drawing ids should be unique within the document. The names are compared by their ending
  // because the prefix may differ from "wp", and the walk covers the whole main part.
  for (pugi::xml_node n = body_.parent().first_child(); n; n = NextNode(n, body_.parent()))
    if (n.type() == pugi::node_element && std::string_view(n.name()).ends_with(":docPr"))
      docPrId = std::max<int64_t>(docPrId, std::strtoll(n.attribute("id").value(), nullptr, 10));
  docPrId = std::clamp<int64_t>(docPrId + 1, 1, INT32_MAX);

  // A document may bind these URIs to prefixes of its own, so the names below are built from what
  // Namespace returns and not from fixed prefixes.
  const std::string wp = Namespace(kWpNs, "wp"), a = Namespace(kDrawingNs, "a"), pic = Namespace(kPictureNs, "pic"),
                    r = Namespace(kRelNs, "r");
  auto el = [](pugi::xml_node parent, const std::string& prefix, const char* name) {
    return parent.append_child((prefix + ":" + name).c_str());
  };
  const std::string picName = "Picture " + Number(docPrId);
  // The run lands in front of the point, which therefore stands behind the picture afterwards.
  pugi::xml_node run = InsertAtPoint("w:r");
  pugi::xml_node inl = el(run.append_child("w:drawing"), wp, "inline");
  for (const char* d : {"distT", "distB", "distL", "distR"}) inl.append_attribute(d) = "0";
  pugi::xml_node extent = el(inl, wp, "extent");
  extent.append_attribute("cx") = Number(cx).c_str();
  extent.append_attribute("cy") = Number(cy).c_str();
  // The outline is drawn over the picture's edge: the extent keeps room for it.
  pugi::xml_node effect = el(inl, wp, "effectExtent");
  for (const char* d : {"l", "t", "r", "b"}) effect.append_attribute(d) = "0";
  pugi::xml_node docPr = el(inl, wp, "docPr");
  docPr.append_attribute("id") = Number(docPrId).c_str();
  docPr.append_attribute("name") = picName.c_str();
  el(el(inl, wp, "cNvGraphicFramePr"), a, "graphicFrameLocks").append_attribute("noChangeAspect") = "1";
  pugi::xml_node data = el(el(inl, a, "graphic"), a, "graphicData");
  data.append_attribute("uri") = kPictureNs;
  pugi::xml_node picture = el(data, pic, "pic");
  pugi::xml_node nv = el(picture, pic, "nvPicPr");
  pugi::xml_node cNvPr = el(nv, pic, "cNvPr");
  cNvPr.append_attribute("id") = Number(docPrId).c_str();
  cNvPr.append_attribute("name") = mediaName.substr(mediaName.rfind('/') + 1).c_str();
  el(nv, pic, "cNvPicPr");
  pugi::xml_node fill = el(picture, pic, "blipFill");
  // The picture is not in this part; the relationship id leads from here to the media part added
  // above.
  el(fill, a, "blip").append_attribute((r + ":embed").c_str()) = rid.c_str();
  el(el(fill, a, "stretch"), a, "fillRect");
  pugi::xml_node spPr = el(picture, pic, "spPr");
  pugi::xml_node xfrm = el(spPr, a, "xfrm");
  pugi::xml_node off = el(xfrm, a, "off");
  off.append_attribute("x") = "0";
  off.append_attribute("y") = "0";
  // The same size as in the extent above, so the picture fills the space that the line of text
  // reserves for it.
  pugi::xml_node ext = el(xfrm, a, "ext");
  ext.append_attribute("cx") = Number(cx).c_str();
  ext.append_attribute("cy") = Number(cy).c_str();
  el(el(spPr, a, "prstGeom"), a, "avLst");
  // el has returned the inner avLst, so its parent is fetched again by name to receive the
  // attribute.
  spPr.child((a + ":prstGeom").c_str()).append_attribute("prst") = "rect";
  // A single line around the picture, three quarters of a point wide.
  pugi::xml_node line = el(spPr, a, "ln");
  // A point has 12700 EMU, and 0.75 * 12700 = 9525.
  line.append_attribute("w") = "9525";
  el(el(line, a, "solidFill"), a, "srgbClr").append_attribute("val") = "000000";

  if (caption.empty()) return;
  // The caption paragraph below the picture's: the label, the figure's
  // number as a sequence field with its number as the shown result, then
  // the caption text directly.
  pugi::xml_node p = paragraph_.parent().insert_child_after("w:p", paragraph_);
  SetParagraphStyle(p, CaptionStyle());
  AppendText(p.append_child("w:r"), "Figure ");
  // A field is a fixed sequence of begin, instruction, separate, shown result and end; a word
  // processor that updates fields replaces only the part between separate and end.
  p.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = "begin";
  pugi::xml_node instr = p.append_child("w:r").append_child("w:instrText");
  instr.append_attribute("xml:space") = "preserve";
  instr.text().set(" SEQ Figure \\* ARABIC ");
  p.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = "separate";
  // The count stops before p, so the field just written is not included: after two earlier figures
  // the number is 3.
  AppendText(p.append_child("w:r"), Number(FiguresBefore(p) + 1));
  p.append_child("w:r").append_child("w:fldChar").append_attribute("w:fldCharType") = "end";
  // AddTextRuns writes at the insertion point, so the point is lent to the caption and then put
  // back behind the picture. Breaks in the caption become line breaks, which keeps all of it in
  // this paragraph.
  const pugi::xml_node keepParagraph = paragraph_, keepBefore = before_;
  SetPoint(p, pugi::xml_node());
  AddTextRuns(caption, pugi::xml_node(), false);
  SetPoint(keepParagraph, keepBefore);
}

// ---------------------------------------------------------------------------
// Rich text

void TDocxDocument::PasteRichText(const TRichText& text) {
  if (text.Empty()) return;
  for (size_t i = 0; i < text.Paragraphs.size(); ++i) {
    // Each split carries along what stood behind the point, so the rest of the original paragraph
    // ends up after the last pasted one.
    if (i > 0) SplitParagraph();
    const TRichTextParagraph& paragraph = text.Paragraphs[i];
    // This also applies to the first round, so the paragraph that held the point takes the
    // alignment of the first pasted one.
    SetAlignment(paragraph_, paragraph.Alignment);
    Changed();
    for (const TRichTextRun& run : paragraph.Runs) {
      if (run.Text.empty()) continue;
      // The properties are built in a document of their own that lives for this round only;
      // AddTextRuns copies them into each run it makes.
      pugi::xml_document holder;
      pugi::xml_node rPr = holder.append_child("w:rPr");
      FillRunProperties(rPr, run);
      // Paragraphs are given by the rich text itself, so a line feed within a run becomes a line
      // break and does not split.
      AddTextRuns(run.Text, rPr, false);
    }
  }
}

// ---------------------------------------------------------------------------
// Tables

std::vector<pugi::xml_node> TDocxDocument::AllTables() const {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node n = body_.first_child(); n; n = NextNode(n, body_))
    if (Is(n, "w:tbl")) out.push_back(n);
  return out;
}

std::vector<TWordTable> TDocxDocument::Tables(bool outer) const {
  std::vector<TWordTable> out;
  const std::vector<pugi::xml_node> all = AllTables();
  // The index counts all tables even if only outer ones are returned: an outer table with one
  // nested in it, followed by a second outer one, gives the indexes 0 and 2.
  for (size_t i = 0; i < all.size(); ++i)
    if (!outer || !Ancestor(all[i], "w:tbl"))
      out.push_back({static_cast<int32_t>(i), static_cast<int32_t>(ChildrenNamed(all[i], "w:tr").size())});
  return out;
}

bool TDocxDocument::TableAtPoint(TWordTable& table) const {
  const pugi::xml_node tbl = Ancestor(paragraph_, "w:tbl");
  if (!tbl) return false;
  const std::vector<pugi::xml_node> all = AllTables();
  // The table found above the point lies in the body and is thus in the list, so the search
  // succeeds.
  const auto at = std::find(all.begin(), all.end(), tbl);
  table = {static_cast<int32_t>(at - all.begin()), static_cast<int32_t>(ChildrenNamed(tbl, "w:tr").size())};
  return true;
}

void TDocxDocument::SelectCell(const TWordTable& table, int32_t row, int32_t column) {
  const std::vector<pugi::xml_node> all = AllTables();
  // The index comes from the caller and may stem from another document, so it is compared with the
  // tables present now. The message counts from 1, as rows and columns do.
  if (table.Index < 0 || static_cast<size_t>(table.Index) >= all.size())
    Fail("the document has no table " + Number(table.Index + 1));
  const std::vector<pugi::xml_node> rows = ChildrenNamed(all[static_cast<size_t>(table.Index)], "w:tr");
  if (row < 1 || static_cast<size_t>(row) > rows.size())
    Fail("the table has no row " + Number(row) + " (it has " + Number(static_cast<int64_t>(rows.size())) + ")");
  const std::vector<pugi::xml_node> cells = ChildrenNamed(rows[static_cast<size_t>(row - 1)], "w:tc");
  if (column < 1 || static_cast<size_t>(column) > cells.size())
    Fail("row " + Number(row) + " of the table has no cell " + Number(column));
  pugi::xml_node cell = cells[static_cast<size_t>(column - 1)];
  // This is the first paragraph in document order; if the cell begins with a nested table, it lies
  // in that table. A cell without any paragraph gets one, since the point cannot stand elsewhere.
  pugi::xml_node p = FirstDescendant(cell, "w:p");
  if (!p) {
    Changed();
    p = cell.append_child("w:p");
  }
  SetPointAtStart(p);
}

void TDocxDocument::AddTableRow() {
  const pugi::xml_node row = Ancestor(paragraph_, "w:tr");
  if (!row) Fail("the insertion point is not in a table");
  Changed();
  // The parent may be the table or a content control around the row; the new row goes to the same
  // place, directly below the old one.
  pugi::xml_node added = row.parent().insert_child_after("w:tr", row);
  // Both kinds of row properties are copied in this order because the schema wants them so, ahead
  // of the cells.
  for (const char* keep : {"w:tblPrEx", "w:trPr"})
    if (pugi::xml_node props = row.child(keep)) {
      pugi::xml_node copy = added.append_copy(props);
      // The new row is no tracked insertion or deletion of the old one.
      copy.remove_child("w:ins");
      copy.remove_child("w:del");
    }
  pugi::xml_node first;
  for (pugi::xml_node cell : ChildrenNamed(row, "w:tc")) {
    pugi::xml_node tc = added.append_child("w:tc");
    if (pugi::xml_node tcPr = cell.child("w:tcPr")) {
      // Width, borders and the number of grid columns a cell spans come along with the copy, so
      // the new row fits the table's grid.
      pugi::xml_node copy = tc.append_copy(tcPr);
      // Empty cells of their own, not continuations of a merge.
      copy.remove_child("w:vMerge");
    }
    // A cell must contain a paragraph, even an empty one. It takes the properties of the old
    // cell's first paragraph, so alignment and style continue down the column.
    pugi::xml_node p = tc.append_child("w:p");
    if (pugi::xml_node pPr = FirstDescendant(cell, "w:p").child("w:pPr")) p.append_copy(pPr);
    if (!first) first = p;
  }
  // A row without cells gives nothing to copy; one cell is made so that the point has a paragraph
  // to stand in.
  if (!first) first = added.append_child("w:tc").append_child("w:p");
  // The point is now in the new row, so the next call adds its row below this one and a table can
  // be filled from top to bottom.
  SetPointAtStart(first);
}
