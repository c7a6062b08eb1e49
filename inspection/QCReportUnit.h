#pragma once
// The QC XML report: the report data of the measures folders and the
// measures of the feature tree as XML, one "treeitem" element each with its
// Word bookmark names and its table of named values. The QC editions write
// an instant and a trend report per run.

#include <cstdint>
#include <string>

#include "foundation/persistence/XMLUtilUnit.h"

class TFeatureTreeItem;

class TQCXMLReport : public TXMLHandler {
 public:
  TQCXMLReport() = default;

  std::string RootElementName = "TreeDefaults";
  // The "Name" value of the measures in a trend report.
  std::string TrendName;
  // 0 instant report, 1 trend report.
  uint8_t ReportType = 0;

  // The document's child of the root element's name, made when missing.
  pugi::xml_node GetRootElement();
  // Every measures folder and measure from First to the tree's end, in tree
  // order.
  void WriteTreeItems(TFeatureTreeItem* First);
  // Nothing unless the item is included in the report and gives exactly two
  // bookmark names. A failure shows an error at 400, 400 and writes nothing.
  void WriteTreeItem(TFeatureTreeItem* Item);
};
