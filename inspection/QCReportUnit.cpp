/*
 * Turns inspection items of the feature tree into "treeitem" elements under the report's root
 * element. WriteTreeItems walks the items and passes the measures group and the three measure
 * kinds to WriteTreeItem, which asks the item for its data and writes bookmarks, table columns and
 * a caption. ReportType and TrendName shape the output, so they have to be set before the walk.
 */
#include "inspection/QCReportUnit.h"

#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "inspection/InspectionReportData.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

bool QCReportMeasureKind(TAssyFeature kind) {
  return kind == afIDistMeasure || kind == afIAngleMeasure || kind == afIFlatnessMeasure;
}

}  // namespace

pugi::xml_node TQCXMLReport::GetRootElement() {
  // Looked up before it is created, so repeated calls share one root.
  pugi::xml_node root = Document().child(RootElementName.c_str());
  if (!root) root = Document().append_child(RootElementName.c_str());
  return root;
}

void TQCXMLReport::WriteTreeItems(TFeatureTreeItem* First) {
  // Called for its effect: the root exists even when no item qualifies.
  GetRootElement();
  for (TFeatureTreeItem* item = First; item != nullptr; item = item->GetNext()) {
    const TAssyFeature kind = TAssyForm::KindOf(item);
    if (kind == afNMeasures || QCReportMeasureKind(kind)) WriteTreeItem(item);
  }
}

void TQCXMLReport::WriteTreeItem(TFeatureTreeItem* Item) {
  if (Item == nullptr) return;
  const TAssyFeature kind = TAssyForm::KindOf(Item);
  const bool measure = QCReportMeasureKind(kind);
  if (kind != afNMeasures && !measure) return;
  try {
    auto* data = dynamic_cast<IInspectionReportData*>(Item->GetData());
    // Caught below like any other failure, so it ends in the message.
    if (data == nullptr) throw Exception("The item has no report data");
    data->UpdateBookmarkNames();
    std::string caption, tableCaption;
    std::vector<std::string> values, names, bookmarks;
    const bool included = data->GetReportData(ReportType, caption, values, names, bookmarks, tableCaption);
    // Both bookmarks are read by index further down. Leaving here, before the element is appended,
    // keeps excluded items out of the document entirely.
    if (!included || bookmarks.size() != 2) return;
    if (measure) {
      // Inserted at the front of both lists, which keeps names and values paired by index. A trend
      // row carries TrendName here and moves the item's text to the table caption; an instant row
      // carries the item's text.
      names.insert(names.begin(), "Name");
      values.insert(values.begin(), ReportType == 1 ? TrendName : Item->GetText());
      if (ReportType == 1) tableCaption = Item->GetText();
    }
    pugi::xml_node element = GetRootElement().append_child("treeitem");
    element.append_attribute("type") = caption.c_str();
    const auto child = [&](const char* name, const std::string& first, const std::string& second, bool withValue) {
      pugi::xml_node node = element.append_child(name);
      node.append_attribute("name") = first.c_str();
      if (withValue) node.append_attribute("value") = second.c_str();
    };
    child("bookmarkparent", "Parent", bookmarks[0], true);
    child("bookmarkself", "Self", bookmarks[1], true);
    // The names decide the number of columns; a name without a value gets an empty one.
    for (size_t i = 0; i < names.size(); ++i) child("tablecolumn", names[i], i < values.size() ? values[i] : "", true);
    child("tablecaption", tableCaption, "", false);
  } catch (const std::exception&) {
    // The exception ends here, so one failing item does not stop the walk over the others.
    MessageDlgAtWide("Unable to extract information from the macro to the xml file", TMsgDlgType::mtError, mbOK, 400,
                     400);
  }
}
