#pragma once
// TXMLHandler: one XML document with a small vocabulary for hand-written XML
// files (calibrations, scan settings, agent files, language files, form
// defaults): elements with up to two attributes and a text, children found
// by name or attribute, texts read with or without the demand that they
// exist, and numbers, number lists and 3 x 3 matrices as child elements.
//
// Documents are parsed without document type processing: a DOCTYPE is
// skipped, no DTD and no external entity is ever loaded, and nothing is
// fetched from the network. Only the predefined and numeric character
// references are expanded.

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/ObjectRoot.h"

struct TVector3d;

class TXMLHandler : public TObject {
 public:
  TXMLHandler();
  ~TXMLHandler() override;
  TXMLHandler(const TXMLHandler&) = delete;
  TXMLHandler& operator=(const TXMLHandler&) = delete;

  // Descendants reach the document directly.
  pugi::xml_document& Document() { return *document_; }
  const pugi::xml_document& Document() const { return *document_; }

  // A missing file raises "The file <name> does not exist ". A file that is
  // not well-formed leaves an empty document, as callers expect, and answers
  // false with the parser's reason in LoadError.
  bool LoadFromFile(const std::string& fileName);
  // Parses the text; false (and an empty document) when it is not well-formed.
  bool LoadFromXML(const std::string& text);
  // The parser's reason of the last failed load; empty after a good one.
  const std::string& LoadError() const { return loadError_; }
  // Writes the document as it stands (no declaration is added).
  void SaveToFile(const std::string& fileName) const;
  std::string SaveToXML() const;

  // Creates element Name below Parent (below the document when Parent is
  // empty), with the attributes whose names are not empty and a text node
  // when Text is not empty.
  pugi::xml_node AddElement(pugi::xml_node parent, const std::string& name, const std::string& text = std::string(),
                            const std::string& attr1Name = std::string(), const std::string& attr1Value = std::string(),
                            const std::string& attr2Name = std::string(),
                            const std::string& attr2Value = std::string());
  // Adds or replaces an attribute; nothing for an empty element.
  void AddAttribute(pugi::xml_node element, const std::string& name, const std::string& value);
  // Sets an attribute that exists; nothing otherwise.
  void SetAttribute(pugi::xml_node node, const std::string& name, const std::string& value);
  // The attribute's text; empty when the node, the name or the attribute is missing.
  std::string GetAttribute(pugi::xml_node node, const std::string& name) const;
  // A CDATA section holding Text, appended to Parent. (Nodes of this library
  // always live in a tree: elements are made where they belong, with
  // AddElement or the node's own append functions.)
  pugi::xml_node AddCDATA(pugi::xml_node parent, const std::string& text);
  // After a child was added: a carriage return and one tab per level of the
  // node's depth plus one, as text nodes of Node.
  void AppendIndent(pugi::xml_node node);

  // The document's first child node (the root element).
  pugi::xml_node GetFirstChild() const;
  // The nodes matching an XPath pattern below Parent (a name selects the
  // children of that name); empty for an empty parent or a bad pattern.
  pugi::xpath_node_set SelectNodes(pugi::xml_node parent, const std::string& pattern) const;
  // The child element Name at position Index (from 0); empty when missing.
  pugi::xml_node FindChild(pugi::xml_node parent, const std::string& name, int index) const;
  pugi::xml_node FindChildByAttribute(pugi::xml_node parent, const std::string& name, const std::string& attrName,
                                      const std::string& attrValue) const;
  // The first element named TagName below the document element whose
  // attribute matches, in document order.
  pugi::xml_node FindElementByAttribute(const std::string& tagName, const std::string& attrName,
                                        const std::string& attrValue) const;
  // The text content of FindChild; empty when the child is missing.
  std::string ReadText(pugi::xml_node parent, const std::string& name, int index) const;
  // As ReadText; a missing child raises "The XML-field %s does not exist."
  // with the path grandparent/parent/name.
  std::string ReadRequiredText(pugi::xml_node parent, const std::string& name, int index) const;

 private:
  // Keeps a failed parse visible: an empty document and the reason.
  bool TakeResult(const pugi::xml_parse_result& result);

  pugi::xml_document* document_;
  std::string loadError_;
};

// All text of a node and its descendants, joined in document order.
std::string XMLNodeText(pugi::xml_node node);

// The parse options used for every document from outside: no document type
// processing, no entities beyond the predefined ones.
unsigned int XMLParseOptions();

// Typed helpers. Floats are written in the 23-character scientific form
// (" 1.50000000000000E+0000") and read with "." or "," as separator.
void XMLWriteInt(int32_t value, const std::string& name, TXMLHandler& handler, pugi::xml_node parent);
void XMLWriteFloat(const std::string& name, TXMLHandler& handler, pugi::xml_node parent, long double value);
void XMLWriteDoubles(const std::vector<double>& values, const std::string& name, TXMLHandler& handler,
                     pugi::xml_node parent);
void XMLWriteMatrix3x3(const double (&rowMajor)[9], const std::string& name, TXMLHandler& handler,
                       pugi::xml_node parent);

// Raises EConvertError for a text that is no integer, the missing-field
// error for a missing element.
int32_t XMLReadInt(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent);
double XMLReadFloat(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent);
// All child elements of the element Name, in order.
void XMLReadDoubleArray(std::vector<double>& values, const std::string& name, const TXMLHandler& handler,
                        pugi::xml_node parent);
// The first Count child elements; fewer raise EReadError.
void XMLReadDoubles(double* values, int count, const std::string& name, const TXMLHandler& handler,
                    pugi::xml_node parent);
void XMLReadVector3d(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent, TVector3d& v);

// 3 x 3 matrices of the math unit (M[row][col]), written row by row.
template <class M>
void XMLWriteMatrix3x3d(const M& m, const std::string& name, TXMLHandler& handler, pugi::xml_node parent) {
  double values[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) values[r * 3 + c] = m[r][c];
  XMLWriteMatrix3x3(values, name, handler, parent);
}
template <class M>
void XMLReadMatrix3x3d(const std::string& name, const TXMLHandler& handler, pugi::xml_node parent, M& m) {
  double values[9];
  XMLReadDoubles(values, 9, name, handler, parent);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = values[r * 3 + c];
}

// Validates a file against a document type: the document element must be
// RootName and the content must follow the DTD in DTDFile (a relative name is
// looked for beside the XML file). The DTD is the caller's own file; nothing
// that the XML file itself names is loaded. False with ErrorText "Error
// parsing XML document:", LF CR, the reason, LF CR and the offending line.
bool ValidateXMLFile(const std::string& rootName, const std::string& fileName, const std::string& dtdFile,
                     std::string& errorText);
