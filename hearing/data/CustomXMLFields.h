#pragma once
// Field access for the section readers' older layouts (their source files
// only).

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "hearing/data/wyInterfaceToCustomXMLUnit.h"

// The required fields of one element of the older layouts, converted with
// Reader's rules (syntax errors of the word fields collect in its ErrorText).
// A missing field or child raises "cannot find <name>"; a bad number raises
// EConvertError.
class TCustomXMLFields {
 public:
  TCustomXMLFields(TCustomXML& reader, pugi::xml_node element) : reader_(reader), element_(element) {}
  // The fields of a nested element, read with the same reader.
  TCustomXMLFields(const TCustomXMLFields& outer, pugi::xml_node element) : reader_(outer.reader_), element_(element) {}
  pugi::xml_node Element() const { return element_; }
  std::string Text(std::string_view name) const { return CustomXMLRequiredText(element_, name); }
  std::string Utf8Text(std::string_view name) const { return CustomXMLUtf8Text(Text(name)); }
  std::string UpperText(std::string_view name) const;
  float Number(std::string_view name) const { return static_cast<float>(CustomXMLNumber(Text(name))); }
  int32_t Integer(std::string_view name) const { return CustomXMLInteger(Text(name)); }
  bool YesNo(std::string_view name) const;
  TOptionalType Optional(std::string_view name) const;
  TBoolNormalType BoolNormal(std::string_view name) const;
  // The child element of that name.
  pugi::xml_node Child(std::string_view name) const;

 private:
  TCustomXML& reader_;
  pugi::xml_node element_;
};

// Reads a section in the layout that its "ver" selects. Utf8Version (texts
// UTF-8 coded) and PlainVersion select the persistence layer's form: the
// classes are registered, Utf8 is set, and the section element is read as
// Reader. An empty "ver" goes to Older when given. Anything else is skipped.
// Errors are raised.
void ReadCustomXMLSection(TCustomXML& reader, pugi::xml_node section, const char* utf8Version, const char* plainVersion,
                          std::initializer_list<const TClassInfo*> classes, bool& utf8,
                          const std::function<void(pugi::xml_node)>& older = {});

// The run of elements Name below Parent; "cannot find first <Name>" when
// there is none.
std::vector<pugi::xml_node> CustomXMLRequiredRun(pugi::xml_node parent, const char* name);
