#pragma once
// Quick answers from an order file for the editions and the main window:
// which ear it is for, the ear's order fields, and the paths of the tree and
// model files of the scanning, modelling and milling steps. Every
// "HearingAid" element of the file is looked at; later ones overwrite what
// earlier ones set. A missing order file is reported through the message
// sink and changes nothing.

#include <string>
#include <string_view>

#include "hearing/orders/HollinItemsUnit.h"

namespace pugi {
class xml_node;
}

// True when the name's extension is ".xml" in any letter case.
bool IsXMLFileName(std::string_view FileName);
// True for exactly "Yes", false for exactly "No", Default otherwise.
bool YesNoToBool(std::string_view Text, bool Default);

void ReadEarFromOrderFile(const std::string& FileName, THNItem_Ear& Ear, std::string& HAClass);
// Document is the document node (or any node below which to look).
void ReadEarFromOrderXML(const pugi::xml_node& Document, THNItem_Ear& Ear, std::string& HAClass);
// Sets one ear field from one child node of a "HearingAid" element.
void ReadEarFields(THNItem_Ear& Ear, const pugi::xml_node& Node);

bool IsRightEarOrderFile(const std::string& FileName);
// Reads the ear of the file; the look-up finds no faceplate system and
// answers the empty text.
std::string LookUpOrderElectronics(const std::string& FileName);

// The path outputs are the order file's folder joined with the element's
// text, "\" or "/" taken as separators; an output whose element is missing
// keeps the value passed in.
void ReadOrderFileTreePaths(const std::string& FileName, std::string& MillTree, std::string& MillModel);
void ReadOrderFileModelTree(const std::string& FileName, std::string& ModelTree);
void ReadOrderFileScanPaths(const std::string& FileName, std::string& ScanTree, std::string& ScanModel);
// The job file of a scanning run ("-f" on the command line) names its
// scanning tree and the model to save the same way an order file does.
void ReadJobFile(const std::string& FileName, std::string& ScanTree, std::string& ScanModel);
std::string GetModelTreeFromOrderFile(const std::string& FileName);
std::string GetScanModelFromOrderFile(const std::string& FileName);
// The order's milling tree when that file exists, else the empty text. With
// PatchTree the order's milling model is first written into the tree, but
// only when the tree lies in the order file's folder or below it.
std::string GetMillTreeFromOrderFile(const std::string& FileName, bool PatchTree);

// Makes a milling tree load ModelPath and open without automatic rebuild:
// clears the stored rebuild flag and writes ModelPath into the path field of
// the record named "File 1". Only a feature-tree file of revision 4 to 7 is
// touched, and only when its whole record chain is sound; otherwise the file
// is left as it is and false is answered. The file is held exclusively while
// it is patched; errors of opening, reading and writing raise.
bool SetTreeFileInputPath(const std::string& TreeFile, const std::string& ModelPath);

// ShowMessageWide: the text with an OK button.
void ReportMessage(const std::string& Text);
