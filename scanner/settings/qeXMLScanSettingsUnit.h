#pragma once
// The general section of the scan server's own settings file and the two
// reading rules that the scanner's small XML files share: a child element
// that is missing is created at once, with its default text, in the
// document in memory, so that reading always yields a value; the document
// is written back only when its owner saves it.

#include <optional>
#include <string>

#include <pugixml.hpp>

#include "foundation/language/voMultiLanguageSupportUnit.h"

// The first child of Parent selected by the path Name. When there is none,
// or when CreateWhenEmpty is set and the one found has no child nodes, a new
// element Name is appended to Parent and returned. Name is a plain element
// name or a path of them ("Scanners/ScannerList"); a path is created one
// element at a time.
pugi::xml_node FindOrCreateChild(pugi::xml_document& document, pugi::xml_node parent, const std::string& name,
                                 bool createWhenEmpty);
// The text of the child element Name of Parent. When there is none, an
// element Name holding Default is appended to Parent (after an indentation
// of Parent when Indent is set) and Default is the answer.
std::string ReadOrCreateValue(pugi::xml_document& document, pugi::xml_node parent, const std::string& name,
                              const std::string& defaultText, bool indent = false);

// An element class of the scanner's XML files.
class TXMLbaseclass {
 public:
  virtual ~TXMLbaseclass() = default;
  // Reads the values below the document element; the version comes from
  // VersionText ('.' or ',' as separator).
  virtual void ReadFromXML(pugi::xml_document* document, const std::string& versionText) = 0;
  virtual void WriteToXML(pugi::xml_document* document, pugi::xml_node parent) = 0;

  float Version = 0;
};

// "ScanSettings/General" of the scan server's settings file.
class TScanSettingsGeneral : public TXMLbaseclass {
 public:
  TScanSettingsGeneral();

  // Nothing without a document. Missing elements (and a missing document
  // element, "ScanSettings" or "General") are created with their defaults.
  // A malformed "Priority" or number raises EConvertError, an unknown
  // "Language" EConvertError " is not a valid language".
  void ReadFromXML(pugi::xml_document* document, const std::string& versionText) override;
  // A new "General" below Parent with one element per value.
  void WriteToXML(pugi::xml_document* document, pugi::xml_node parent) override;

  int32_t Priority = 3;
  std::string SeqFileName;
  std::string ScanSavePath;
  // Always the current folder with a trailing "\" after reading.
  std::string GravikPath;
  std::string WorkingPath;
  // The scan server's super-user password: the default comes from the
  // settings store; never logged or shown.
  std::string SuperUserPW;
  float CylinderDiameter = 10;
  float CylinderBottom = 10;
  float CylinderHeight = 45;
  bool InitHardware = true;
  // Lower case.
  std::string ScannerName = "standard";
  TvoLanguage Language = voLanguage_English;
};

// The scan server's settings file: "../Gravik/Gravik.xml" beside the
// program folder.
std::string ScanServerSettingsFileName();
// The scanner name (lower case) that the scan server's settings file gives;
// nothing when the file does not exist. A file that cannot be read or whose
// values are malformed raises an Exception that names the file and the
// reason. The file itself is never written.
std::optional<std::string> ReadScanServerScannerName();
std::optional<std::string> ReadScanServerScannerName(const std::string& fileName);
