// The inspection report: its screen captures with the tree's state, replayed
// on a tree that has grown since; the difference-map link and "Enable"; the
// record of the report inspection (block, items from the 1280th byte, each
// layout back byte for byte, older versions, damaged items) and the shared
// quality-report item layout on its own.

#include "inspection/qt/IGenerateReportFeatureFormUnit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"
#include "inspection/qt/niQualityReportRecordUnit.h"
#include "inspection/qt/niQuickReportUnit.h"
#include "inspection/qt/niReportComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Streams.h"
#include "support/TestPaths.h"
#include "view/ibCamera.h"

namespace {

// Copies the bytes because the fields need not be aligned, such as the one at 1286. There is no
// range check: at + 4 must not pass the end of b.
int32_t IReportI32(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// The two-byte counterpart, used for the item types; at + 2 must lie within b.
int16_t IReportI16(const std::vector<uint8_t>& b, size_t at) {
  int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The report inspection's record in a tree file: its frame holds group 4,
// kind code 14 and the version at +6, +8 and +10, its length at +2.
size_t IReportRecordStart(const std::vector<uint8_t>& file, uint16_t version = 3) {
  // The three fields as they lie in the file, low byte first. Only the low byte of version is
  // used, so it must stay below 256.
  const uint8_t pattern[] = {4, 0, 14, 0, static_cast<uint8_t>(version), 0};
  // Starts at 6 because the pattern sits six bytes into the record, which keeps i - 6 from
  // wrapping below zero. This is a plain byte search, not a walk over the frames, and the first
  // match wins.
  for (size_t i = 6; i + sizeof pattern <= file.size(); ++i)
    if (std::memcmp(file.data() + i, pattern, sizeof pattern) == 0) return i - 6;
  // 0 stands for "not found"; Record checks for it.
  return 0;
}

// Two box models, a difference map and a report in one document. The tests change the report and
// then compare the bytes it writes or the form read back from them.
struct TIReportFixture {
  TIReportFixture() {
    TSysModel a, b;
    extfix::MakeFineBox(a, 2, 1.0f);
    extfix::MakeFineBox(b, 2, 1.1f);
    reference = extfix::AddModel(doc, a, dir.Path().string(), "a.stl");
    input = extfix::AddModel(doc, b, dir.Path().string(), "b.stl");
    // Leaves the second model as the one selected item at the time the map and the report are
    // added.
    doc.DeselectAll();
    input->SetSelected(true);
    map = extfix::AddInspection<TIDifferenceMapFeatureForm>(doc, afIDifferenceMap, "Difference map");
    report = extfix::AddInspection<TIGenerateReportFeatureForm>(doc, afIGenerateReport, "Report");
  }
  // Builds the whole file from the document's present state, so a test must call it again after
  // each change it wants to see in the bytes.
  std::vector<uint8_t> File() { return BuildTreeFile(doc, GlobalMordanaProperty()); }
  // Cuts one record out of the file. The length at +2 counts from the record's own first byte,
  // frame included, so start + length is its end.
  std::vector<uint8_t> Record(const std::vector<uint8_t>& file, uint16_t version = 3) {
    const size_t start = IReportRecordStart(file, version);
    EXPECT_NE(start, 0u);
    return {file.begin() + start, file.begin() + start + IReportI32(file, start + 2)};
  }
  // Reads file into copy and answers the first report form in its tree, or null. The form belongs
  // to copy, which must outlive the pointer. An incomplete read counts as a failure here.
  TIGenerateReportFeatureForm* ReadBack(extfix::TExtractionDocument& copy, const std::vector<uint8_t>& file) {
    const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
    EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
    for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i)
      if (auto* f = dynamic_cast<TIGenerateReportFeatureForm*>(copy.FeatureTree.GetItem(i)->GetData())) return f;
    return nullptr;
  }

  // The member order matters: the setting and the folder are made before the document and outlive
  // it, and the form pointers below refer to objects of that document.
  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TFeatureTreeItem* reference = nullptr;
  TFeatureTreeItem* input = nullptr;
  TIDifferenceMapFeatureForm* map = nullptr;
  TIGenerateReportFeatureForm* report = nullptr;
};

TEST(InspectionReport, ScreenCapturesKeepTheTreeAndNewItemsAreNotShown) {
  TIReportFixture f;
  ASSERT_NE(f.report, nullptr);
  EXPECT_EQ(f.report->windowTitle().toStdString(), "Generate Report");
  IFeatureInterface* referenceNode = GetFeatureInterface(f.reference->GetData());
  // Hidden before the capture is taken, so the recorded flags hold one false among the shown
  // items.
  referenceNode->SetVisible(false);
  f.report->BtnAddReportItemClick();
  TReportItemPtr* capture = f.report->Report().GetItem(0);
  ASSERT_NE(capture, nullptr);
  const int32_t count = f.doc.FeatureTree.Count();
  // One flag for each tree item, in tree order, which is why AbsoluteIndex serves as the index
  // below.
  ASSERT_EQ(static_cast<int32_t>(capture->TreeRecord->Visible.size()), count);
  EXPECT_FALSE(capture->TreeRecord->Visible[size_t(f.reference->AbsoluteIndex())]);
  EXPECT_TRUE(capture->TreeRecord->Visible[size_t(f.input->AbsoluteIndex())]);
  EXPECT_EQ(f.report->ListBoxReportItems->item(0)->text().toStdString(), "Screen capture");
  EXPECT_EQ(f.report->ListBoxReportItems->currentRow(), 0);
  // Listed, not laid out.
  f.report->Report().BuildReport(100, "");
  EXPECT_TRUE(f.report->Report().Report().ChainedBands().empty());

  // A model node added since, shown now, is hidden by the replay; the
  // hidden one stays hidden, the shown one shown.
  TSysModel c;
  extfix::MakeFineBox(c, 2, 0.5f);
  TFeatureTreeItem* added = extfix::AddModel(f.doc, c, f.dir.Path().string(), "c.stl");
  IFeatureInterface* addedNode = GetFeatureInterface(added->GetData());
  // Both nodes are set to the opposite of what the replay should give, so the false values below
  // can only come from the replay.
  addedNode->SetVisible(true);
  referenceNode->SetVisible(true);
  f.report->RestoreScreenCapture(0);
  EXPECT_FALSE(addedNode->GetVisible());
  EXPECT_FALSE(referenceNode->GetVisible());
  EXPECT_TRUE(GetFeatureInterface(f.input->GetData())->GetVisible());
  // The replay also lengthens the recorded flags to the size of the grown tree.
  EXPECT_EQ(static_cast<int32_t>(capture->TreeRecord->Visible.size()), f.doc.FeatureTree.Count());
  // Only screen captures replay.
  f.report->Report().AddPageBreakItem();
  // Item 1 is a page break and there is no item 7; both calls must come back without doing
  // anything.
  f.report->RestoreScreenCapture(1);
  f.report->RestoreScreenCapture(7);
}

TEST(InspectionReport, EnableShowsTheLinkedMapsScaleAndNothingWithoutOne) {
  TIReportFixture f;
  // Nothing linked: nothing to show, zeros for the report.
  f.report->ChBoxEnableDiffMap->setChecked(true);
  // setChecked changes the box without emitting clicked, so the handler is called by hand here and
  // below.
  f.report->ChBoxEnableDiffMapClick();
  EXPECT_FALSE(f.map->ColorMap().isVisible());
  f.report->Report().AddDifferenceItem(10);
  // The values start at 1, so a sum of 0 shows that the callback wrote them even with no map
  // linked.
  float max = 1, mean = 1, absMean = 1;
  f.report->Report().DifferenceCallback(max, mean, absMean);
  EXPECT_EQ(max + mean + absMean, 0);
  // Other kinds are not linked.
  f.report->AddFeatureLink(f.reference);
  // A file source is not a difference map, so the offer is ignored and the list stays empty.
  EXPECT_EQ(f.report->ListBoxDiffMap->count(), 0);
  f.report->AddFeatureLink(f.map->GetTreeItem());
  EXPECT_EQ(f.report->LinkedDiffMap(), f.map);
  EXPECT_EQ(f.report->ListBoxDiffMap->item(0)->text().toStdString(), f.map->GetTreeItem()->GetText());
  // The box is still checked from above; what has changed is that a map is now linked.
  f.report->ChBoxEnableDiffMapClick();
  EXPECT_TRUE(f.map->ColorMap().isVisible());
  f.report->ChBoxEnableDiffMap->setChecked(false);
  f.report->ChBoxEnableDiffMapClick();
  EXPECT_FALSE(f.map->ColorMap().isVisible());
  // Pictures of both pages among the test output, to be looked at.
  f.report->BtnAddReportItemClick();
  f.report->resize(320, 560);
  f.report->show();
  // QPixmap::save does not create folders, so the output folder has to exist first.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  for (int page = 0; page < 2; ++page) {
    f.report->PageControl1->setCurrentWidget(page == 0 ? f.report->TabSheetSettings : f.report->TabSheetAdvanced);
    EXPECT_TRUE(f.report->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) +
                                                             "/inspection-report-" + std::to_string(page) + ".png")));
  }
  f.report->hide();
}

TEST(InspectionReport, TheRecordsLayoutsGoBackByteForByte) {
  TIReportFixture f;
  // No items: 1280 bytes, a count of 0.
  std::vector<uint8_t> file = f.File();
  std::vector<uint8_t> record = f.Record(file);
  // Without items the record ends exactly where the first item would begin. The count is the last
  // field of the 276-byte block, at 272.
  ASSERT_EQ(record.size(), 1280u);
  EXPECT_EQ(IReportI32(record, kTreeFileDataOffset + 272), 0);

  // A text of five characters at 12 points, then a screen capture.
  f.report->AddFeatureLink(f.map->GetTreeItem());
  f.report->ChBoxEnableDiffMap->setChecked(true);
  f.report->EditMeasurementFile->setText("m.txt");
  f.report->Report().AddTextItem("Hello", 12);
  f.report->BtnAddReportItemClick();
  // Two file sources with their nodes, the folder, the map and the report.
  const int32_t n = f.doc.FeatureTree.Count();
  // Two sources, two model nodes, one folder, the map and the report: 2 + 2 + 1 + 1 + 1 = 7. The
  // sizes below are computed from this n.
  ASSERT_EQ(n, 7);
  file = f.File();
  record = f.Record(file);
  EXPECT_EQ(IReportI32(record, kTreeFileDataOffset + 272), 2);
  EXPECT_EQ(record[kTreeFileDataOffset + 8], 1);
  // The link is stored as the linked item's position in the tree, not as a name or a pointer.
  EXPECT_EQ(IReportI32(record, kTreeFileDataOffset + 12), f.map->GetTreeItem()->AbsoluteIndex());
  // The measurement file follows the block as a string with its length in front: "m.txt" has five
  // characters.
  EXPECT_EQ(record[kTreeFileDataOffset + 276], 5);
  // A text item is 4 bytes of size, 2 of type, 4 of value and a 256-byte string field: 266 in all.
  // So the type is at 1284, the points at 1286 and the string's length byte at 1290.
  EXPECT_EQ(IReportI32(record, 1280), 266);
  EXPECT_EQ(IReportI16(record, 1284), 1);
  EXPECT_EQ(IReportI32(record, 1286), 12);
  EXPECT_EQ(record[1290], 5);
  const size_t capture = 1280 + 266;
  // The capture carries two lists of n one-byte flags, each behind its own count, on top of 292
  // fixed bytes. With n = 7 that makes 306, and the second count sits at 98 + 7 = 105 from the
  // item's start.
  EXPECT_EQ(IReportI32(record, capture), 292 + 2 * n);
  EXPECT_EQ(IReportI16(record, capture + 4), 6);
  EXPECT_EQ(IReportI32(record, capture + 94), n);
  EXPECT_EQ(IReportI32(record, capture + 98 + size_t(n)), n);
  // Nothing follows the last item: 1280 + 266 + 306 = 1852 bytes.
  EXPECT_EQ(record.size(), capture + 292 + 2 * size_t(n));

  extfix::TExtractionDocument copy;
  TIGenerateReportFeatureForm* read = f.ReadBack(copy, file);
  ASSERT_NE(read, nullptr);
  // Writing the copy again and comparing whole files also covers the fields that have no check of
  // their own here.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);
  EXPECT_EQ(read->Report().GetCount(), 2);
  EXPECT_EQ(read->Report().GetItem(0)->Text, "Hello");
  EXPECT_EQ(read->ListBoxDiffMap->count(), 1);
  EXPECT_NE(read->LinkedDiffMap(), nullptr);
  EXPECT_EQ(read->EditMeasurementFile->text().toStdString(), "m.txt");

  // Version 2 knows types 1 to 5: the screen capture is skipped.
  std::vector<uint8_t> v2 = file;
  // Only the low byte of the version in the frame changes; the rest of the file stays as version 3
  // wrote it.
  v2[IReportRecordStart(file) + 10] = 2;
  extfix::TExtractionDocument older;
  read = f.ReadBack(older, v2);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Report().GetCount(), 1);
  EXPECT_EQ(read->Report().GetItem(0)->Kind, niText);
}

TEST(InspectionReport, VersionOneHasTheShortBlockAndItsItemsFromThe768thByte) {
  TIReportFixture f;
  f.report->AddFeatureLink(f.map->GetTreeItem());
  f.report->ChBoxEnableDiffMap->setChecked(true);
  f.report->Report().AddTextItem("Old", 11);
  f.report->Report().AddImageItem("p.png");
  const std::vector<uint8_t> file = f.File();
  const size_t start = IReportRecordStart(file);
  const std::vector<uint8_t> record = f.Record(file);
  // The same frame and block, the measurement-file fields gone, the items
  // moved up to the 768th byte.
  std::vector<uint8_t> old(record.begin(), record.begin() + kTreeFileDataOffset + 276);
  // The slice above stops after the count at 272, which drops the measurement file. The gap up to
  // 768 is filled with zeros.
  old.resize(768, 0);
  old.insert(old.end(), record.begin() + 1280, record.end());
  const int32_t length = static_cast<int32_t>(old.size());
  // The record is now 1280 - 768 = 512 bytes shorter. Its length field must say so, or the reader
  // would look for the next record in the wrong place.
  std::memcpy(old.data() + 2, &length, 4);
  old[10] = 1;
  // Puts the shortened record in place of the old one; the bytes before and after it are copied
  // unchanged.
  std::vector<uint8_t> v1(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
  v1.insert(v1.end(), old.begin(), old.end());
  v1.insert(v1.end(), file.begin() + static_cast<std::ptrdiff_t>(start + record.size()), file.end());
  extfix::TExtractionDocument copy;
  TIGenerateReportFeatureForm* read = f.ReadBack(copy, v1);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Report().GetCount(), 2);
  EXPECT_EQ(read->Report().GetItem(0)->Text, "Old");
  EXPECT_EQ(read->Report().GetItem(0)->Value, 11);
  EXPECT_EQ(read->Report().GetItem(1)->Text, "p.png");
  EXPECT_TRUE(read->ChBoxEnableDiffMap->isChecked());
  EXPECT_NE(read->LinkedDiffMap(), nullptr);
}

TEST(InspectionReport, AnItemBelowItsHeadEndsTheReadWithAMessage) {
  TIReportFixture f;
  // Goes first so that one sound item stands before the damaged one. It takes 6 bytes, which puts
  // the text item's size field at 1280 + 6.
  f.report->Report().AddPageBreakItem();
  f.report->Report().AddTextItem("Lost", 10);
  std::vector<uint8_t> file = f.File();
  const size_t start = IReportRecordStart(file);
  // The text item's size becomes 3.
  const int32_t three = 3;
  // An item's head, size and type, already takes 6 bytes, so a size of 3 is impossible.
  std::memcpy(file.data() + start + 1280 + 6, &three, 4);
  extfix::TExtractionDocument copy;
  // Read directly, because the fixture's ReadBack expects a complete result.
  ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  TIGenerateReportFeatureForm* read = nullptr;
  for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i)
    if (auto* r = dynamic_cast<TIGenerateReportFeatureForm*>(copy.FeatureTree.GetItem(i)->GetData())) read = r;
  ASSERT_NE(read, nullptr);
  // The page break read before the damage is kept; the text item is given up.
  ASSERT_EQ(read->Report().GetCount(), 1);
  EXPECT_EQ(read->Report().GetItem(0)->Kind, niPageBreak);
  bool named = false;
  // The message has to name the report by its caption and call it damaged, both within the same
  // text.
  for (const TMessageRequest& m : copy.Messages.Requests())
    named = named || (m.Text.find("\"Report 1\"") != std::string::npos && m.Text.find("damaged") != std::string::npos);
  EXPECT_TRUE(named) << copy.Messages.LastText();
  // One message: the record is not reported again for the bytes left.
  EXPECT_EQ(copy.Messages.Count(), 1u);
}

TEST(QualityReportItems, SizesOfEveryTypeTheOperationLayoutAndARoundTrip) {
  extfix::TExtractionSetting setting;
  TniReportComponentA report;
  report.AddTextItem("Hello", 12);
  auto camera = std::make_unique<TCamera>();
  camera->Eye = {1, 2, 3};
  auto transform = std::make_unique<TObjectTransform>();
  transform->Translation = {4, 5, 6};
  report.AddImageCaptureItemWithView(std::move(camera), std::move(transform));
  report.AddPageBreakItem();
  report.AddDifferenceItem(9);
  report.AddImageItem("picture.png");
  report.AddScreenCaptureItem()->TreeRecord->Visible = {true, false, true};
  int32_t count = 0;
  // Six items were added, but the screen capture is left out, and count gives the number written,
  // which is 5.
  const std::vector<uint8_t> items = WriteQualityReportItems(report, /*WithScreenCaptures=*/false, count);
  EXPECT_EQ(count, 5);
  // Sizes and types one after the other.
  size_t at = 0;
  // Each size leads to the next item. A page break is the bare 6-byte head, a difference item adds
  // a 4-byte value and an image a 256-byte string. Together they give 266 + 292 + 6 + 10 + 262 =
  // 836 bytes.
  for (const auto& [size, type] :
       std::vector<std::pair<int32_t, int16_t>>{{266, 1}, {292, 2}, {6, 3}, {10, 4}, {262, 5}}) {
    // Makes sure the 6 bytes of the next head lie within the buffer before they are read.
    ASSERT_LT(at + 6, items.size() + 1);
    EXPECT_EQ(IReportI32(items, at), size);
    EXPECT_EQ(IReportI16(items, at + 4), type);
    at += size_t(size);
  }
  EXPECT_EQ(at, items.size());

  // The operation's layout: the block at the data offset, items from the
  // 768th byte; without items 768 bytes with a count of 0.
  const auto layout = [](const std::vector<uint8_t>& itemBytes, int32_t itemCount) {
    TQualityReportSettings s;
    s.Title = "Bracket";
    s.ImageHeight = 150;
    s.ShowGauge = true;
    std::vector<uint8_t> record(768, 0);
    const std::vector<uint8_t> block = WriteQualityReportBlock(s, itemCount);
    std::memcpy(record.data() + kTreeFileDataOffset, block.data(), block.size());
    record.insert(record.end(), itemBytes.begin(), itemBytes.end());
    return record;
  };
  const std::vector<uint8_t> empty = layout({}, 0);
  EXPECT_EQ(empty.size(), 768u);
  EXPECT_EQ(IReportI32(empty, kTreeFileDataOffset + 272), 0);

  const std::vector<uint8_t> full = layout(items, count);
  int32_t readCount = 0;
  const TQualityReportSettings s = ReadQualityReportBlock(std::span(full).subspan(kTreeFileDataOffset, 276), readCount);
  EXPECT_EQ(s.Title, "Bracket");
  EXPECT_EQ(s.ImageHeight, 150);
  EXPECT_TRUE(s.ShowGauge);
  EXPECT_EQ(readCount, 5);
  TMemoryStream stream(full);
  TniReportComponentA back;
  // The answer is the stream position behind the last item, here 768 + 836 = 1604, which is the
  // end of the record.
  EXPECT_EQ(ReadQualityReportItems(stream, 768, readCount, 5, true, "Report", back), int64_t(full.size()));
  EXPECT_EQ(back.GetItem(1)->Camera->Eye.Y, 2);
  EXPECT_EQ(back.GetItem(1)->ObjectTransform->Translation.Z, 6);
  int32_t again = 0;
  const std::vector<uint8_t> backItems = WriteQualityReportItems(back, false, again);
  // Items read and written again give the same bytes, so neither direction loses a field.
  EXPECT_EQ(layout(backItems, again), full);
  // Image captures skipped when asked (older operation records).
  stream.SetPosition(0);
  TniReportComponentA skipped;
  ReadQualityReportItems(stream, 768, readCount, 5, false, "Report", skipped);
  // The image capture is passed over by its size, so the three items behind it are still found.
  EXPECT_EQ(skipped.GetCount(), 4);
}

}  // namespace
