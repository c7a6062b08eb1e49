#pragma once
// A "Calibrations" document for the calibration item tests: a model writes
// its items below one element, the text is parsed again by a second handler
// (as a file read from disk would be), and xmllint checks what was written.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace calibtest {

inline void ExpectNear3(const TVector3d& a, const TVector3d& b, double tol) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

// The document's element for one model, made by Fill (a model's WriteToXML).
template <class Fill>
std::string WriteItems(const std::string& element, Fill fill) {
  TXMLHandler handler;
  pugi::xml_node root = handler.AddElement({}, "Calibrations");
  handler.AppendIndent(root);
  pugi::xml_node node = handler.AddElement(root, element);
  handler.AppendIndent(root);
  handler.AppendIndent(node);
  fill(handler, node);
  return handler.SaveToXML();
}

// A parsed document and its element Name below the root.
struct TReadDocument {
  std::unique_ptr<TXMLHandler> Handler = std::make_unique<TXMLHandler>();
  pugi::xml_node Node;
};

inline TReadDocument ParseItems(const std::string& text, const std::string& element) {
  TReadDocument doc;
  EXPECT_TRUE(doc.Handler->LoadFromXML(text)) << doc.Handler->LoadError();
  doc.Node = doc.Handler->Document().document_element().child(element.c_str());
  return doc;
}

// xmllint's verdict on a text written to a file: empty when it is well formed.
inline std::string XmllintErrors(const TTempDir& dir, const std::string& text) {
  const std::string file = dir.File("items.xml");
  std::ofstream(file) << text;
  return testsupport::RunCommand("xmllint --noout '" + file + "' 2>&1 || echo FAILED");
}

// Replaces every "." inside element texts by "," (tags and attributes keep
// their text), the way a file from a comma locale is written.
inline std::string WithCommaDecimals(std::string text) {
  bool inTag = false;
  for (char& c : text) {
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (!inTag && c == '.')
      c = ',';
  }
  return text;
}

// Written items with the first element Name below Element removed (Text
// null) or given Text instead of its own.
inline std::string EditItems(const std::string& written, const std::string& element, const std::string& name,
                             const char* text) {
  TXMLHandler h;
  EXPECT_TRUE(h.LoadFromXML(written));
  pugi::xml_node node = h.Document().document_element().child(element.c_str());
  pugi::xml_node n = node.find_node([&](pugi::xml_node x) { return name == x.name(); });
  EXPECT_TRUE(n) << name;
  if (text == nullptr)
    n.parent().remove_child(n);
  else
    n.text().set(text);
  return h.SaveToXML();
}

}  // namespace calibtest
