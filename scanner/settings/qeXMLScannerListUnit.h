#pragma once
// The scanner list: the scan-server PCs the lab can scan with and the
// current one, kept in "PelvaraPrefScannerList.xml" in the program folder.
//
//   <document element>
//     <Scanners>
//       <DefaultScannerName>name of the current scanner</DefaultScannerName>
//       <ScannerList>
//         <Scanner><ScannerName>network name of a scan-server PC</ScannerName></Scanner>
//         ...

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "foundation/persistence/XMLUtilUnit.h"

// An XML file of the scanner side read and written as a whole.
class TqeXMLFileBase : public TXMLHandler {
 public:
  virtual void ReadFromXML(const std::string& versionText) = 0;
  virtual void WriteToXML() = 0;

  // The document element; with Create a missing one is made, named
  // RootNodeName.
  pugi::xml_node DocumentElement(bool create);

  std::string RootNodeName = "RootNode";
  std::string VersionText;
};

class TqeXMLScannerListFile : public TqeXMLFileBase {
 public:
  // Missing elements are created in memory with empty texts.
  void ReadFromXML(const std::string& versionText) override;
  // Replaces the list in the document by ScannerNames, and the default name
  // when its element exists.
  void WriteToXML() override;

  // Loads FileName into the document. False (and an empty document whose
  // element will be named after the file) when the file does not exist or
  // cannot be read; Error then says why, empty for a missing file.
  bool LoadListFile(const std::string& fileName, std::string& error);
  // WriteToXML, then the document to FileName through a temporary file, so
  // that a failed save leaves the previous file.
  void SaveListFile(const std::string& fileName);

  std::string DefaultScannerName;
  std::vector<std::string> ScannerNames;

 private:
  // The section the last reading used; compared with the document's nodes
  // only, never followed.
  pugi::xml_node FScanners;
};

// "PelvaraPrefScannerList.xml" in the program folder.
std::string ScannerListFileName();
