#pragma once
// Customisation files written by hand in the tests.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <array>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

inline void WriteTextFile(const std::string& fileName, const std::string& text) {
  std::ofstream out(fileName, std::ios::binary);
  out << text;
}

inline std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A customisation file holding the given sections below a root element.
inline std::string CustomFile(const std::string& sections) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CustomSettings>\n" + sections + "\n</CustomSettings>\n";
}

// An element of the older layouts: Name holding Text.
inline std::string El(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

// "Property" element of the persistence layer.
inline std::string Prop(const std::string& name, const std::string& value) {
  return "<Property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// A section element Name with the "ver" Version around Content.
inline std::string VersionedText(const std::string& name, const std::string& version, const std::string& content) {
  return "<" + name + " ver=\"" + version + "\">" + content + "</" + name + ">";
}

// A persistence-layer "List" named List of objects of class Type.
inline std::string Objects(const std::string& list, const std::string& type,
                           std::initializer_list<std::string> objects) {
  std::string text = "<List name=\"" + list + "\">";
  for (const std::string& o : objects) text += "<Object type=\"" + type + "\">" + o + "</Object>";
  return text + "</List>";
}

// The UTF-8 bytes of "Měření" spelled one Windows-1252 character per byte,
// as files in Utf8 mode store it.
inline const char* kMereniUtf8Spelled = "MÄ›Å™enÃ­";

// The published values of an object (nested objects and the class's own
// elements included) as the persistence layer writes them: two objects with
// equal values give equal texts.
inline std::string Values(const TObject& o) {
  pugi::xml_document doc;
  WritePublishedProperties(&o, doc.append_child("Object"), /*utf8=*/false);
  std::ostringstream out;
  doc.save(out);
  return out.str();
}

// A section element Name with the "ver" Version holding Reader in the
// persistence layer's form, as text.
inline std::string VersionedSection(const TObject& reader, const std::string& name, const std::string& version) {
  pugi::xml_document doc;
  pugi::xml_node section = doc.append_child(name.c_str());
  section.append_attribute("ver") = version.c_str();
  WritePublishedProperties(&reader, section, /*utf8=*/false);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration);
  return out.str();
}

// True when xmllint is missing or accepts the file as well-formed.
inline bool XmllintAccepts(const std::string& fileName) {
  if (!testsupport::HaveTool("xmllint")) return true;
  return std::system(("xmllint --noout --nonet '" + fileName + "' 2>/dev/null").c_str()) == 0;
}

// A vector's components, for comparisons in expectations.
inline std::array<float, 3> Xyz(const TVector3f& v) { return {v.X, v.Y, v.Z}; }

// A scratch folder with the file "Custom.xml" and a sink that records the
// messages of the readers.
class TCustomXMLFileTest : public ::testing::Test {
 protected:
  TTempDir dir_;
  TRecordingMessageSink sink_;
  TScopedMessageSink scope_{sink_};
  std::string file_ = dir_.File("Custom.xml");
};
