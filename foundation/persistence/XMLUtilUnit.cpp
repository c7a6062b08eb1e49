/*
 * Builds, searches, loads and saves an XML tree held in the one pugixml document that TXMLHandler
 * owns, and converts numbers to and from its elements. The write functions append an element and
 * then the white space that lays it out, since saving adds none. The read functions look children
 * up by name and throw when the wanted element is missing, where the handler's plain lookups
 * return an empty node or string. Node handles point into the document, so a new load makes the
 * earlier ones invalid.
 */
#include "foundation/persistence/XMLUtilUnit.h"

#include <filesystem>
#include <sstream>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

// pugixml's document-type handling stays off (parse_doctype is not set): the
// DOCTYPE is skipped unparsed and only predefined entities are known.
constexpr unsigned int kParseOptions = pugi::parse_default & ~pugi::parse_doctype;
// Raw output has no line breaks or indentation of its own; the layout is what AppendIndent put
// into the tree as text nodes.
constexpr unsigned int kSaveOptions = pugi::format_raw | pugi::format_no_declaration;

// Counts the ancestors, the document included: 0 for the document, 1 for the root element, 2 for
// its children.
int ElementDepth(pugi::xml_node node) {
  int depth = 0;
  for (pugi::xml_node p = node.parent(); p; p = p.parent()) ++depth;
  return depth;
}

std::string NodeName(pugi::xml_node node) {
  return node.type() == pugi::node_document ? "#document" : TextExcerpt(node.name());
}

}  // namespace

unsigned int XMLParseOptions() { return kParseOptions; }

// Joins the text and CDATA at every depth below the node, so <a>1<b>2</b>3</a> gives "123". A text
// node gives its own value, and a node without children gives an empty string.
std::string XMLNodeText(pugi::xml_node node) {
  auto isText = [](pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; };
  if (isText(node)) return node.value();
  // A walk in document order without recursion: a file may nest elements
  // deeper than the stack goes.
  std::string text;
  for (pugi::xml_node n = node.first_child(); n;) {
    if (isText(n)) text += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != node && !n.next_sibling()) n = n.parent();
    // The climb has come back to the starting node, so its subtree is done; going on would take in
    // the text of its siblings.
    if (n == node) break;
    n = n.next_sibling();
  }
  return text;
}

TXMLHandler::TXMLHandler() : document_(new pugi::xml_document()) {}

// Frees the tree, and with it everything that handed-out node handles refer to.
TXMLHandler::~TXMLHandler() { delete document_; }

bool TXMLHandler::LoadFromFile(const std::string& fileName) {
  std::error_code ec;
  // Checked before the reset, so a missing file or a directory throws and leaves the current
  // document as it was. A file that is found but cannot be parsed returns false instead, and by
  // then the old document is gone.
  if (!std::filesystem::is_regular_file(fileName, ec)) throw EFOpenError("The file " + fileName + " does not exist ");
  document_->reset();
  return TakeResult(document_->load_file(fileName.c_str(), kParseOptions));
}

bool TXMLHandler::LoadFromXML(const std::string& text) {
  document_->reset();
  return TakeResult(document_->load_buffer(text.data(), text.size(), kParseOptions));
}

bool TXMLHandler::TakeResult(const pugi::xml_parse_result& result) {
  if (result) {
    loadError_.clear();
    return true;
  }
  // pugixml keeps the part of the tree read before the error; dropping it makes later lookups find
  // an empty document rather than half a file. The result carries its own status and offset, so it
  // can still be described after the reset.
  document_->reset();
  loadError_ = std::string(result.description()) + " at offset " + IntToStr(result.offset);
  return false;
}

void TXMLHandler::SaveToFile(const std::string& fileName) const {
  // Written beside the old file and moved into place, so a failed save
  // leaves what was saved before.
  std::string text = SaveToXML();
  WriteWholeFile(fileName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string TXMLHandler::SaveToXML() const {
  std::ostringstream out;
  // The empty indent string has no effect with raw formatting, and no byte order mark is written
  // because the options do not ask for one.
  document_->save(out, "", kSaveOptions, pugi::encoding_utf8);
  return out.str();
}

pugi::xml_node TXMLHandler::AddElement(pugi::xml_node parent, const std::string& name, const std::string& text,
                                       const std::string& attr1Name, const std::string& attr1Value,
                                       const std::string& attr2Name, const std::string& attr2Value) {
  // An empty parent means the document itself, which is how the root element is made.
  pugi::xml_node owner = parent ? parent : static_cast<pugi::xml_node>(*document_);
  pugi::xml_node node = owner.append_child(name.c_str());
  if (!attr1Name.empty()) node.append_attribute(attr1Name.c_str()) = attr1Value.c_str();
  if (!attr2Name.empty()) node.append_attribute(attr2Name.c_str()) = attr2Value.c_str();
  // Empty text adds no child, so the element stays truly empty. Special characters are stored as
  // given and escaped on saving.
  if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.c_str());
  return node;
}

// Overwrites the attribute or creates it, so repeated calls leave one attribute of that name;
// SetAttribute changes an existing one and otherwise does nothing.
void TXMLHandler::AddAttribute(pugi::xml_node element, const std::string& name, const std::string& value) {
  if (!element) return;
  pugi::xml_attribute a = element.attribute(name.c_str());
  if (!a) a = element.append_attribute(name.c_str());
  a.set_value(value.c_str());
}

void TXMLHandler::SetAttribute(pugi::xml_node node, const std::string& name, const std::string& value) {
  if (!node) return;
  if (pugi::xml_attribute a = node.attribute(name.c_str())) a.set_value(value.c_str());
}

// A missing attribute and an empty one both give an empty string.
std::string TXMLHandler::GetAttribute(pugi::xml_node node, const std::string& name) const {
  if (!node || name.empty()) return std::string();
  return node.attribute(name.c_str()).value();
}

// Unlike AddElement, an empty parent does not fall back to the document: nothing is added and the
// returned node is empty.
pugi::xml_node TXMLHandler::AddCDATA(pugi::xml_node parent, const std::string& text) {
  pugi::xml_node node = parent.append_child(pugi::node_cdata);
  node.set_value(text.c_str());
  return node;
}

void TXMLHandler::AppendIndent(pugi::xml_node node) {
  if (!node) return;
  node.append_child(pugi::node_pcdata).set_value("\r");
  // One tab more than the node's depth: the root element, at depth 1, gets two. The default parse
  // options drop text that is only white space, so this layout does not come back when the file is
  // loaded again.
  std::string tabs(static_cast<size_t>(ElementDepth(node) + 1), '\t');
  node.append_child(pugi::node_pcdata).set_value(tabs.c_str());
}

pugi::xml_node TXMLHandler::GetFirstChild() const { return document_->first_child(); }

pugi::xpath_node_set TXMLHandler::SelectNodes(pugi::xml_node parent, const std::string& pattern) const {
  if (!parent) return {};
  try {
    return parent.select_nodes(pattern.c_str());
  } catch (const pugi::xpath_exception&) {
    // A malformed pattern gives the same empty set as one that matches nothing.
    return {};
  }
}

// The index starts at 0 and counts only children of the given name: among a, b, a, index 1 of "a"
// is the third child.
pugi::xml_node TXMLHandler::FindChild(pugi::xml_node parent, const std::string& name, int index) const {
  if (!parent || index < 0) return {};
  for (pugi::xml_node child : parent.children(name.c_str()))
    if (index-- == 0) return child;
  return {};
}

pugi::xml_node TXMLHandler::FindChildByAttribute(pugi::xml_node parent, const std::string& name,
                                                 const std::string& attrName, const std::string& attrValue) const {
  if (!parent) return {};
  for (pugi::xml_node child : parent.children(name.c_str())) {
    pugi::xml_attribute a = child.attribute(attrName.c_str());
    // The attribute must exist: a missing one reads as "" and would otherwise match an empty
    // attrValue.
    if (a && attrValue == a.value()) return child;
  }
  return {};
}

pugi::xml_node TXMLHandler::FindElementByAttribute(const std::string& tagName, const std::string& attrName,
                                                   const std::string& attrValue) const {
  pugi::xml_node root = document_->document_element();
  if (!root) return {};
  // Searches all levels below the root in document order and stops at the first match; the root
  // element itself is never returned.
  return root.find_node([&](pugi::xml_node n) {
    if (n == root || n.type() != pugi::node_element || tagName != n.name()) return false;
    pugi::xml_attribute a = n.attribute(attrName.c_str());
    return a && attrValue == a.value();
  });
}

// Cannot tell a missing element from an empty one; ReadRequiredText throws for the missing one.
std::string TXMLHandler::ReadText(pugi::xml_node parent, const std::string& name, int index) const {
  pugi::xml_node child = FindChild(parent, name, index);
  return child ? XMLNodeText(child) : std::string();
}

std::string TXMLHandler::ReadRequiredText(pugi::xml_node parent, const std::string& name, int index) const {
  pugi::xml_node child = FindChild(parent, name, index);
  if (!child) {
    std::string path = parent ? NodeName(parent) + "/" + name : name;
    // Names up to two levels above the field, as in "grid/cell/size"; directly under the root
    // element the path starts with "#document".
    if (parent && parent.parent()) path = NodeName(parent.parent()) + "/" + path;
    throw EReadError("The XML-field " + path + " does not exist.");
  }
  return XMLNodeText(child);
}

void XMLWriteInt(int32_t value, const std::string& name, TXMLHandler& handler, pugi::xml_node parent) {
  handler.AddElement(parent, name, IntToStr(value));
  handler.AppendIndent(parent);
}

void XMLWriteFloat(const std::string& name, TXMLHandler& handler, pugi::xml_node parent, long double value) {
  handler.AddElement(parent, name, FormatScientific(value));
  handler.AppendIndent(parent);
}

void XMLWriteDoubles(const std::vector<double>& values, const std::string& name, TXMLHandler& handler,
                     pugi::xml_node parent) {
  pugi::xml_node list = handler.AddElement(parent, name);
  handler.AppendIndent(parent);
  // Goes inside the list, ahead of the first value, where the call before it laid out the parent.
  // An empty list still gets this one.
  handler.AppendIndent(list);
  for (double v : values) {
    handler.AddElement(list, "Float", FormatScientific(v));
    handler.AppendIndent(list);
  }
}

void XMLWriteMatrix3x3(const double (&rowMajor)[9], const std::string& name, TXMLHandler& handler,
                       pugi::xml_node parent) {
  pugi::xml_node matrix = handler.AddElement(parent, name);
  handler.AppendIndent(parent);
  handler.AppendIndent(matrix);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) handler.AddElement(matrix, "Float", FormatScientific(rowMajor[r * 3 + c]));
    // Once for each row, so the file shows three values to a line. Row 1, column 2 is rowMajor[5].
    handler.AppendIndent(matrix);
  }
}

int32_t XMLReadInt(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent) {
  std::string text = handler.ReadRequiredText(parent, name, 0);
  auto value = ParseInt(text);
  // The range is tested before the cast, so 2147483648 is refused instead of wrapping to a
  // negative number.
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(text) + "' is not a valid integer value");
  return static_cast<int32_t>(*value);
}

double XMLReadFloat(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent) {
  return StrToFloatAnySeparator(handler.ReadRequiredText(parent, name, 0));
}

void XMLReadDoubleArray(std::vector<double>& values, const std::string& name, const TXMLHandler& handler,
                        pugi::xml_node parent) {
  pugi::xml_node list = handler.FindChild(parent, name, 0);
  if (!list) throw EReadError("The XML-field " + name + " does not exist.");
  // Cleared only once the list is found, so a missing field leaves the caller's values alone.
  values.clear();
  for (pugi::xml_node child : list.children())
    if (child.type() == pugi::node_element) values.push_back(StrToFloatAnySeparator(XMLNodeText(child)));
}

// Takes the first count child elements whatever their names, skipping other nodes, and ignores
// further ones. With too few it throws, but those already read have been stored in values.
void XMLReadDoubles(double* values, int count, const std::string& name, const TXMLHandler& handler,
                    pugi::xml_node parent) {
  pugi::xml_node list = handler.FindChild(parent, name, 0);
  if (!list) throw EReadError("The XML-field " + name + " does not exist.");
  int i = 0;
  for (pugi::xml_node child : list.children()) {
    if (i == count) break;
    if (child.type() == pugi::node_element) values[i++] = StrToFloatAnySeparator(XMLNodeText(child));
  }
  if (i < count)
    throw EReadError("The XML-field " + name + " holds " + IntToStr(i) + " values instead of " + IntToStr(count));
}

void XMLReadVector3d(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent, TVector3d& v) {
  // Read into a local array first, so v keeps its old value when a component is missing.
  double values[3];
  XMLReadDoubles(values, 3, name, handler, parent);
  v = {values[0], values[1], values[2]};
}
