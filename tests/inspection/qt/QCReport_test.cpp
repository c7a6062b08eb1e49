// The QC XML reports of a measures folder holding a distance of three point
// pairs and an angle: both documents pass xmllint and lxml's XPath checks of
// their elements; a measure left out of the report, or one with other than
// two bookmark names, writes nothing; a failing item is named in a message
// and the walk goes on.

#include "inspection/QCReportUnit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "inspection/InspectionReportData.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IAngleMeasureFeatureFormUnit.h"
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

using testsupport::RunCommand;

void RebuildQCReportTree(extfix::TExtractionDocument& document) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
    IFeatureInterface* f = GetItemFeatureInterface(item);
    if (!f || dynamic_cast<TIFeatureForm*>(item->GetData())) continue;
    if (f->GetState() == rsNeedsRebuild) f->Rebuild();
    f->SetState(rsBuilt);
  }
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TIFeatureForm*>(document.FeatureTree.GetItem(i)->GetData())) {
      f->Rebuild();
      f->SetState(rsBuilt);
    }
}

struct TQCReportTree {
  TQCReportTree() {
    TSysModel box;
    extfix::MakeFineBox(box, 8, 1.0f);
    node = extfix::AddModel(doc, box, dir.Path().string(), "box.stl");
    TFeatureTreeItem* features =
        GetFeatureInterface(doc.AddFeature(afNGeometricFeatures, doc.FeatureTree.GetLast(), "NONE", false, false))
            ->GetTreeItem();
    const auto inspectBox = [&] {
      doc.DeselectAll();
      node->SetSelected(true);
    };
    const auto point = [&](std::initializer_list<TVector3f> rays) {
      inspectBox();
      auto* form = extfix::AddInspection<TIPointExtractFeatureForm>(doc, afIPointExtract, "Point", features, true);
      doc.EditItem(form->GetTreeItem());
      for (const TVector3f& r : rays) {
        form->PressWithRay(r, {0, 0, -1});
        form->ReleasePress();
      }
      form->hide();
      return form;
    };
    const auto plane = [&](std::initializer_list<TVector3f> rays, const TVector3f& dir) {
      inspectBox();
      auto* form = extfix::AddInspection<TIPlaneExtractFeatureForm>(doc, afIPlaneExtract, "Plane", features, true);
      TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
      for (const TVector3f& r : rays) sel.MarkClosest(false, r, dir, ssaef_Facets);
      return form;
    };
    TIPointExtractFeatureForm* point1 = point({{1.5f, 2, 20}, {6, 3.5f, 20}, {3, 3, 20}});
    TIPointExtractFeatureForm* point2 = point({{2.5f, 5, 20}, {4, 7.25f, 20}, {5, 5, 20}});
    TIPlaneExtractFeatureForm* top = plane({{3.2f, 4.1f, 20}, {3.5f, 5.6f, 20}, {5.5f, 6.6f, 20}}, {0, 0, -1});
    TIPlaneExtractFeatureForm* side = plane({{20, 1.5f, 4.2f}, {20, 2.5f, 4.2f}, {20, 4.5f, 6.6f}}, {-1, 0, 0});
    measures = GetFeatureInterface(doc.AddFeature(afNMeasures, doc.FeatureTree.GetLast(), "NONE", false, false))
                   ->GetTreeItem();
    distance = extfix::AddInspection<TIDistMeasureFeatureForm>(doc, afIDistMeasure, "Distance", measures, true);
    angle = extfix::AddInspection<TIAngleMeasureFeatureForm>(doc, afIAngleMeasure, "Angle", measures, true);
    RebuildQCReportTree(doc);
    distance->AddFeatureLink(point1->GetTreeItem());
    distance->AddFeatureLink(point2->GetTreeItem());
    angle->AddFeatureLink(top->GetTreeItem());
    angle->AddFeatureLink(side->GetTreeItem());
    RebuildQCReportTree(doc);
  }
  // The report written to a file below the test's folder.
  std::string Write(uint8_t type, const std::string& name) {
    TQCXMLReport report;
    report.RootElementName = "QCReport";
    report.ReportType = type;
    report.TrendName = "Batch 7";
    pugi::xml_node root = report.GetRootElement();
    root.append_attribute("ver") = "1";
    root.append_attribute("type") = type == 0 ? "instant" : "trend";
    report.WriteTreeItems(doc.FeatureTree.GetItem(0));
    const std::string file = (dir.Path() / name).string();
    report.SaveToFile(file);
    return file;
  }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TFeatureTreeItem* node = nullptr;
  TFeatureTreeItem* measures = nullptr;
  TIDistMeasureFeatureForm* distance = nullptr;
  TIAngleMeasureFeatureForm* angle = nullptr;
};

// lxml's answers to XPath questions about a report, one line per treeitem:
// type, first column's name and value, table caption, column count, the
// bookmark attributes.
std::string QCReportXPath(const std::string& file) {
  const std::string script = R"(
import sys
from lxml import etree
t = etree.parse(sys.argv[1])
print('root', t.xpath('name(/*)'), t.xpath('string(/*/@type)'), t.xpath('string(/*/@ver)'))
for it in t.xpath('/QCReport/treeitem'):
    print('|'.join([it.get('type'), it.xpath('string(tablecolumn[1]/@name)'), it.xpath('string(tablecolumn[1]/@value)'),
                    it.xpath('string(tablecaption/@name)'), str(len(it.xpath('tablecolumn'))),
                    it.xpath('string(bookmarkparent/@name)'), it.xpath('string(bookmarkself/@name)'),
                    str(len(it.xpath('text()[normalize-space()]')))]))
)";
  const std::string scriptFile = file + ".py";
  std::ofstream(scriptFile) << script;
  return RunCommand("/usr/bin/python3 " + scriptFile + " " + file);
}

// A measure of the tree whose report data is scripted.
class TQCStubMeasure : public TObject, public IInspectionReportData {
 public:
  void UpdateBookmarkNames() override {}
  bool GetReportData(int32_t, std::string& caption, std::vector<std::string>& values, std::vector<std::string>& names,
                     std::vector<std::string>& bookmarks, std::string& tableCaption) override {
    if (Throws) throw Exception("broken");
    caption = "Stub";
    values = {"1"};
    names = {"V"};
    bookmarks = Bookmarks;
    tableCaption = "T";
    return true;
  }
  std::vector<std::string> Bookmarks;
  bool Throws = false;
};

TEST(QCReport, InstantAndTrendReportsOfAMeasuresFolder) {
  TQCReportTree t;
  ASSERT_NE(t.angle, nullptr);
  const std::string instant = t.Write(0, "XMLInstantCreated.xml");
  const std::string trend = t.Write(1, "XMLTrendCreated.xml");
  for (const std::string& file : {instant, trend})
    EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0) << RunCommand("cat " + file);
  // The folder without the leading "Name"; the measures with it, the item
  // text in the instant report and the form's caption as table caption.
  EXPECT_EQ(QCReportXPath(instant),
            "root QCReport instant 1\n"
            "Measures||||1|Parent|Self|0\n"
            "Distance measure|Name|Distance 1|Point to point distance|4|Parent|Self|0\n"
            "Angle measure|Name|Angle 1|Plane to plane angle|2|Parent|Self|0\n");
  // The trend name as "Name", the item text as table caption.
  EXPECT_EQ(QCReportXPath(trend),
            "root QCReport trend 1\n"
            "Measures||||1|Parent|Self|0\n"
            "Distance measure|Name|Batch 7|Distance 1|4|Parent|Self|0\n"
            "Angle measure|Name|Batch 7|Angle 1|2|Parent|Self|0\n");
}

TEST(QCReport, LeftOutMeasuresBookmarksOtherThanTwoAndAFailingItem) {
  TQCReportTree t;
  t.distance->ChBoxInstantIncludeInReport->setChecked(false);
  TQCStubMeasure one, broken;
  one.Bookmarks = {"BM_A"};
  broken.Throws = true;
  for (TQCStubMeasure* stub : {&one, &broken}) {
    TFeatureTreeItem* item = t.doc.FeatureTree.Add(t.measures, "Stub");
    item->SetImageIndex(afIDistMeasure);
    item->SetData(stub);
  }
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  const std::string instant = t.Write(0, "instant.xml");
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.Requests()[0].Text, "Unable to extract information from the macro to the xml file");
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(sink.Requests()[0].X, 400);
  EXPECT_EQ(sink.Requests()[0].Y, 400);
  // The walk went on past the failing item to the end; only the folder and
  // the angle are written.
  EXPECT_EQ(QCReportXPath(instant),
            "root QCReport instant 1\n"
            "Measures||||1|Parent|Self|0\n"
            "Angle measure|Name|Angle 1|Plane to plane angle|2|Parent|Self|0\n");
  for (int32_t i = t.doc.FeatureTree.Count() - 1; i >= 0; --i)
    if (t.doc.FeatureTree.GetItem(i)->GetText() == "Stub") t.doc.FeatureTree.GetItem(i)->SetData(nullptr);
}

}  // namespace
