#pragma once
// The customisation file "Custom.xml" of a material set. The file is read
// section by section: every section (a direct child of the root element,
// whose name does not matter) has a reader class of its own, derived from
// TCustomXML, whose constructor reads the file and loads its section at
// once. A missing section leaves its reader empty.
//
// Each section carries its version in the attribute "ver". A present but
// empty "ver" selects the section's older element-per-field layout; the
// versions a reader knows select the persistence layer's layout (the
// section element playing the object node); anything else, a missing "ver"
// included, skips the section silently.
//
// In Utf8 mode a stored text holds the UTF-8 bytes of its value, one
// Windows-1252 character per byte; otherwise it is the value itself.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Exceptions.h"

namespace pugi {
class xml_document;
}

// Errors of the customisation readers' own layouts ("cannot find ...").
WB_DECLARE_EXCEPTION(ECustomXMLError, Exception);

// Three-way choices of the older layouts: always, never, offered on, offered off.
WB_ENUM(TOptionalType, uint8_t, ot_Yes, ot_No, ot_OptionalYes, ot_OptionalNo);
// How a boolean shape's normal is found.
WB_ENUM(TBoolNormalType, uint8_t, bnt_Unknown, bnt_Surface);

// One customisation file in memory. A file that cannot be read raises its
// file error from the constructor; a document that is not well-formed
// raises the parser's reason when a section is asked for, so that each
// reader treats it like its other reading errors.
class TXMLSourceLines;

class TCustomXMLDocument {
 public:
  explicit TCustomXMLDocument(const std::string& fileName);
  ~TCustomXMLDocument();
  TCustomXMLDocument(const TCustomXMLDocument&) = delete;
  TCustomXMLDocument& operator=(const TCustomXMLDocument&) = delete;

  // The first child element of the root named Name; empty when none.
  pugi::xml_node Section(std::string_view name) const;
  // The parsed document; raises the parser's reason as Section does.
  pugi::xml_document& Document();
  // Writes the document to FileName through a file beside it that replaces
  // it only once complete. A declared encoding becomes UTF-8, which is what
  // is written.
  void SaveToFile(const std::string& fileName);

 private:
  void CheckParsed() const;
  std::unique_ptr<pugi::xml_document> document_;
  // Where its nodes stand in the file, for the messages of values that
  // cannot be read.
  std::unique_ptr<TXMLSourceLines> lines_;
  std::string parseError_;
};

enum class TSectionLayout { slSkipped, slUnversioned, slVersioned };

// The layout that the section's "ver" selects among Versions; Version gets
// the attribute's text. An empty section node is skipped.
TSectionLayout SectionLayout(pugi::xml_node section, std::initializer_list<std::string_view> versions,
                             std::string* version = nullptr);

class TCustomXML : public TVirtualPersistent {
  WB_CLASS(TCustomXML, TVirtualPersistent)
  // Stores the file name; the section readers read their section in their
  // own constructors.
  explicit TCustomXML(std::string fileName) : FileName(std::move(fileName)) {}

  // The full path of the file the section was read from.
  std::string FileName;
  // The syntax errors of the older layout, one after another.
  std::string ErrorText;

  const std::string& GetStartDir() const { return startDir_; }
  const std::string& GetFaceplateDir() const { return faceplateDir_; }
  // The folders that "#START_DIR" and "#FACEPLATE_DIR" stand for.
  virtual void SetStartDir(const std::string& dir);
  virtual void SetFaceplateDir(const std::string& dir);

  // Replaces every occurrence of the start folder, then of the faceplate
  // folder, by its macro; letter case does not count and "\" and "/" are the
  // same separator. An empty folder is not replaced.
  void CollapseMacros(std::string& text) const;
  // Replaces every "#START_DIR", then every "#FACEPLATE_DIR" (any letter
  // case), by its folder; a macro whose folder is empty stays.
  void ExpandMacros(std::string& text) const;

  // Field conversions of the older layouts. The text is compared in upper
  // case; a text outside the allowed words gives the fallback value and
  // appends "Syntax error: cannot read <Field><allowed list>" to ErrorText.
  bool YesNoValue(const std::string& text, const std::string& field);                  // empty, YES: True
  TOptionalType OptionalTypeValue(const std::string& text, const std::string& field);  // empty: ot_Yes
  TBoolNormalType BoolNormalValue(const std::string& text, const std::string& field);

 private:
  void SyntaxError(const std::string& field, const char* allowed);
  std::string startDir_;
  std::string faceplateDir_;
};

// ---------------------------------------------------------------------------
// Reading the older layouts: a field is the first child element of its name,
// its text the value; a run of repeated elements goes from the first element
// of its name to the end of the parent, every following element counting as
// one more of the run whatever its name.

// The first child element named Name; empty when none.
pugi::xml_node CustomXMLField(pugi::xml_node parent, std::string_view name);
// The text of that field (surrounding white space dropped); empty when the
// field is missing.
std::string CustomXMLFieldText(pugi::xml_node parent, std::string_view name);
// As CustomXMLFieldText; a missing field raises ECustomXMLError "cannot find <Name>".
std::string CustomXMLRequiredText(pugi::xml_node parent, std::string_view name);
// The elements of the run that starts at the first child named Name.
std::vector<pugi::xml_node> CustomXMLRun(pugi::xml_node parent, std::string_view name);
// A number with "." or "," as decimal separator; EConvertError for a text
// that is no number, the empty text included.
double CustomXMLNumber(const std::string& text);
// A decimal integer; EConvertError otherwise.
int32_t CustomXMLInteger(const std::string& text);
// The value of a text stored in Utf8 mode.
std::string CustomXMLUtf8Text(const std::string& stored);

// Makes sure that the classes a versioned section names can be created by
// name before the section is read; registering a class twice is harmless.
void RegisterCustomXMLClasses(std::initializer_list<const TClassInfo*> classes);

// ---------------------------------------------------------------------------
// The two sections of plain settings

// "CustomFolders", versions "1.0" (Utf8) and "1.1".
class TCustomFoldersXML : public TCustomXML {
  WB_CLASS(TCustomFoldersXML, TCustomXML)
  // Reads the section; errors end it silently. FileName is afterwards the
  // path given here, whatever the file stores.
  explicit TCustomFoldersXML(const std::string& fileName);

  std::string LoadImpressionDir;
  std::string SaveDir;
  std::string SavePrintModelDir;
  std::string OptionsDir;

  static void DeclareProperties(TPropertyTable<TCustomFoldersXML>& p) {
    WB_FIELD(LoadImpressionDir);
    WB_FIELD(SaveDir);
    WB_FIELD(SavePrintModelDir);
    WB_FIELD(OptionsDir);
    WB_FIELD(FileName);
  }
};

// How printer models for SLA and SLS printing are turned.
WB_ENUM(TSLASLSModelsRotation, uint8_t, HorizontalFaceplate, VerticalTransducerExit);

// "SLASLSModels", versions "1.0" (Utf8) and "1.1".
class TSLASLSModelsCustomXML : public TCustomXML {
  WB_CLASS(TSLASLSModelsCustomXML, TCustomXML)
  // Reads the section; errors end it silently.
  explicit TSLASLSModelsCustomXML(const std::string& fileName);

  TSLASLSModelsRotation SLARotation = HorizontalFaceplate;
  TSLASLSModelsRotation SLSRotation = HorizontalFaceplate;

  static void DeclareProperties(TPropertyTable<TSLASLSModelsCustomXML>& p) {
    WB_FIELD(SLARotation);
    WB_FIELD(SLSRotation);
  }
};
