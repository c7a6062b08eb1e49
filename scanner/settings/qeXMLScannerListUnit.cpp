/*
 * Keeps the scanner names and the default one in step with an XML document in memory. LoadListFile
 * only fills the document; ReadFromXML must follow to fill the members, and SaveListFile puts the
 * members back through WriteToXML before saving. FScanners ties reading to writing, so that both
 * work on the same section.
 */
#include "scanner/settings/qeXMLScannerListUnit.h"

#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "scanner/settings/qeXMLScanSettingsUnit.h"

pugi::xml_node TqeXMLFileBase::DocumentElement(bool create) {
  pugi::xml_node root = Document().document_element();
  if (!root && create) root = Document().append_child(RootNodeName.c_str());
  return root;
}

void TqeXMLScannerListFile::ReadFromXML(const std::string& versionText) {
  pugi::xml_document& doc = Document();
  pugi::xml_node scanners =
      FindOrCreateChild(doc, DocumentElement(/*create=*/true), "Scanners", /*createWhenEmpty=*/true);
  FScanners = scanners;
  DefaultScannerName = ReadOrCreateValue(doc, scanners, "DefaultScannerName", "");
  pugi::xml_node list = FindOrCreateChild(doc, scanners, "ScannerList", /*createWhenEmpty=*/false);
  ScannerNames.clear();
  // Any element below the list counts as a scanner, whatever its tag. One without a "ScannerName"
  // gets an empty one and still takes a place in ScannerNames.
  for (pugi::xml_node scanner = list.first_child(); scanner; scanner = scanner.next_sibling())
    if (scanner.type() == pugi::node_element)
      ScannerNames.push_back(ReadOrCreateValue(doc, scanner, "ScannerName", ""));
  VersionText = versionText;
}

void TqeXMLScannerListFile::WriteToXML() {
  pugi::xml_document& doc = Document();
  pugi::xml_node root = DocumentElement(/*create=*/true);
  // The list goes where reading found it, and that section moves in front
  // of any other, since reading takes the first one.
  pugi::xml_node scanners;
  // No match, as before the first reading, leaves scanners null, and the look-up further down
  // takes the first section or makes one.
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    if (FScanners && child == FScanners) scanners = child;
  if (scanners) {
    // With an empty "Scanners" in front of the one that was read, the latter moves ahead, so the
    // next search by name finds the list and not the empty element.
    pugi::xml_node first = root.child("Scanners");
    if (first != scanners) root.insert_move_before(scanners, first);
  }
  if (!scanners) scanners = FindOrCreateChild(doc, root, "Scanners", /*createWhenEmpty=*/false);
  if (pugi::xml_node name = scanners.child("DefaultScannerName")) {
    while (name.first_child()) name.remove_child(name.first_child());
    if (!DefaultScannerName.empty()) name.append_child(pugi::node_pcdata).set_value(DefaultScannerName.c_str());
  }
  pugi::xml_node list = FindOrCreateChild(doc, scanners, "ScannerList", /*createWhenEmpty=*/false);
  while (list.first_child()) list.remove_child(list.first_child());
  for (const std::string& name : ScannerNames) {
    pugi::xml_node scanner = list.append_child("Scanner");
    pugi::xml_node text = scanner.append_child("ScannerName");
    if (!name.empty()) text.append_child(pugi::node_pcdata).set_value(name.c_str());
  }
}

bool TqeXMLScannerListFile::LoadListFile(const std::string& fileName, std::string& error) {
  error.clear();
  // Set before the file is looked for, so that a document built after a failed load already gets
  // this name for its element.
  RootNodeName = ExtractFileNameNoExt(fileName);
  if (RootNodeName.empty()) RootNodeName = "RootNode";
  FScanners = pugi::xml_node();
  if (!FileExists(fileName)) {
    Document().reset();
    return false;
  }
  try {
    if (LoadFromFile(fileName)) return true;
    error = LoadError();
  } catch (const std::exception& e) {
    error = ExceptionMessage(e);
  }
  // Drops whatever the failed load left, giving the same empty document as a missing file.
  Document().reset();
  FScanners = pugi::xml_node();
  return false;
}

void TqeXMLScannerListFile::SaveListFile(const std::string& fileName) {
  WriteToXML();
  SaveToFile(fileName);
}

std::string ScannerListFileName() { return GetApplicationDir() + "PelvaraPrefScannerList.xml"; }
