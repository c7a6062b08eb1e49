// The records of the model node and the file, copy and new-model sources:
// a tree file built here straight from the record layouts is read with its
// controls, model attributes and link, and written back byte for byte.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <cstring>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"

namespace {

// Puts tree files together byte by byte, reads them into a document and compares what is written
// back. A record is a head of 288 bytes, this constant, followed by a data block whose length
// depends on its kind. The builder fills in the head, the tests set the fields of the block, and
// the fixture supplies the header and root record that must come first. Items are numbered in file
// order with the root as 0, and a copy's link is such a number, so the order in which records are
// appended decides what a link means.
constexpr size_t H = 288;

// One record from the layout tables: frame, name field, data block.
class TRecordBuilder {
 public:
  // The bytes start as zeros, so a field that is not set reads as 0. The size at offset 2 covers
  // head and block together: a model node with a block of 224 gives 288 + 224 = 512.
  TRecordBuilder(uint16_t group, uint16_t kind, uint16_t version, const std::string& name, size_t blockSize)
      : bytes_(H + blockSize, 0) {
    PutU16(0, 1);
    PutU32(2, static_cast<uint32_t>(H + blockSize));
    PutU16(6, group);
    PutU16(8, kind);
    PutU16(10, version);
    PutText(32, name);
  }
  // Low byte first, whatever the byte order of the machine that runs the test.
  void PutU16(size_t at, uint16_t v) {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PutU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // One length byte and then the characters, with no end mark. The text may have at most 255 bytes
  // and must fit in the record, which does not grow here.
  void PutText(size_t at, const std::string& text) {
    bytes_[at] = static_cast<uint8_t>(text.size());
    std::memcpy(bytes_.data() + at + 1, text.data(), text.size());
  }
  // Counts from the start of the data block, while the Put methods count from the start of the
  // record. That is why their callers add H.
  void Data(size_t at, uint8_t v) { bytes_[H + at] = v; }
  // Makes the record longer but leaves the size at offset 2 as it was; the caller has to write it
  // again.
  void Append(const std::vector<uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class PartSourceRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    savedApp = GlobalMordanaProperty();
    // The names in these records lead to no real files, and a load on reading would fail with
    // messages that the tests count.
    GlobalMordanaProperty().AutoLoad = false;
    doc.InitFeatureTree();
  }
  void TearDown() override { GlobalMordanaProperty() = savedApp; }

  // The header and root record this build writes, for the records to follow.
  std::vector<uint8_t> HeaderAndRoot() {
    // Written from a second, empty document under the same settings, so the bytes match what a
    // fuller document starts with. Its length is also the offset of the first record after the
    // root.
    TAssyForm empty;
    empty.InitFeatureTree();
    return BuildTreeFile(empty, GlobalMordanaProperty());
  }
  TTreeFileReadResult Read(TAssyForm& into, const std::vector<uint8_t>& file) {
    return ReadTreeFileBytes(into, file, GlobalMordanaProperty(), "test");
  }
  TFeatureTreeItem* Item(TAssyForm& d, int32_t index) { return d.FeatureTree.GetItem(index); }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TAssyForm doc;
};

// The model attributes of the tables' afPModel record.
void PutModelAttributes(TRecordBuilder& r) {
  r.PutU32(H + 0, 0x00123456);
  // In order: colour flags, smooth angle, transparency, edge width, boundary width, point size and
  // display flags, at offsets 4 to 10 behind the four colour bytes. 0x0B is 1 + 2 + 8: visible,
  // triangle edges and back face.
  const uint8_t attributes[] = {1, 35, 20, 3, 4, 5, 0x0B};
  for (size_t i = 0; i < 7; ++i) r.Data(4 + i, attributes[i]);
}

TEST_F(PartSourceRecords, AFileBuiltFromTheTablesReadsAndWritesBackUnchanged) {
  std::vector<uint8_t> file = HeaderAndRoot();
  // Item 1: File 1 (afSFile) with swap normals, not centred.
  TRecordBuilder source(2, 1, 1, "File 1", 288);
  source.PutText(H, "c:\\scans\\ear.stl");
  // The name field takes 256 bytes, a length byte and up to 255 characters, so the first flag
  // after it sits at 256.
  source.Data(256, 1);
  // Item 2: its model node.
  TRecordBuilder node(1, 1, 1, "Model 1", 224);
  PutModelAttributes(node);
  // Item 3: a copy of item 2, clearing the reference model.
  TRecordBuilder copy(2, 4, 2, "Copy 1", 480);
  // Item 2 is the node built just above. The link is resolved by position, so a record put in
  // front of it would change its target.
  copy.PutU32(H, 2);
  copy.Data(4, 1);
  // Item 4: a new model, its form's component state as the block.
  TSNewModelFeatureForm blank(&doc);
  TMemoryStream state;
  WriteComponentState(blank, state);
  TRecordBuilder fresh(2, 8, 1, "New Model 1", 0);
  fresh.Append(state.Bytes());
  // The length of the component state is not known until it has been written, so the record starts
  // with an empty block and its size is put right here.
  fresh.PutU32(2, static_cast<uint32_t>(fresh.Bytes().size()));
  // Item 5: an older file's record of a model-node object under it.
  TRecordBuilder object(1, 12, 1, "Model 2", 12);
  PutModelAttributes(object);
  // The records name no parent. In this file the reader hangs a model node below the source before
  // it, so item 2 goes under 1 and item 5 under 4.
  for (const TRecordBuilder* r : {&source, &node, &copy, &fresh, &object})
    file.insert(file.end(), r->Bytes().begin(), r->Bytes().end());

  TTreeFileReadResult read = Read(doc, file);
  ASSERT_TRUE(read.Complete) << (read.Problems.empty() ? "" : read.Problems.front());
  ASSERT_EQ(doc.FeatureTree.Count(), 6);
  auto* fileForm = dynamic_cast<TSFileFeatureForm*>(Item(doc, 1)->GetData());
  ASSERT_NE(fileForm, nullptr);
  EXPECT_EQ(fileForm->EditSFile->text().toStdString(), "c:\\scans\\ear.stl");
  EXPECT_TRUE(fileForm->ChBoxSwapNormals->isChecked());
  EXPECT_FALSE(fileForm->ChBoxBringToCenter->isChecked());
  auto* nodeForm = dynamic_cast<TPFacetmodelFeatureForm*>(Item(doc, 2)->GetData());
  ASSERT_NE(nodeForm, nullptr);
  EXPECT_EQ(Item(doc, 2)->GetParent(), Item(doc, 1));
  const TSysModel& model = *nodeForm->GetModel();
  EXPECT_EQ(model.Color, 0x00123456u);
  EXPECT_EQ(model.ColorFlags, 1);
  EXPECT_EQ(model.SmoothAngle, 35);
  EXPECT_EQ(model.TransparencyLevel, 20);
  EXPECT_EQ(model.EdgeLineWidth, 3);
  EXPECT_EQ(model.BoundaryLineWidth, 4);
  EXPECT_EQ(model.PointSize, 5);
  EXPECT_EQ(model.DisplayFlags, 0x0B);
  // The controls follow the model.
  EXPECT_EQ(nodeForm->TrackBarSmoothAngle->value(), 35);
  EXPECT_TRUE(nodeForm->ChBoxShowBackFace->isChecked());
  EXPECT_FALSE(nodeForm->ChBoxShowTrianglePoints->isChecked());
  EXPECT_TRUE(nodeForm->ChBoxShowTriangleEdges->isChecked());
  auto* copyForm = dynamic_cast<TSCopyFeatureForm*>(Item(doc, 3)->GetData());
  ASSERT_NE(copyForm, nullptr);
  EXPECT_EQ(copyForm->LinkedItem(), Item(doc, 2));
  EXPECT_TRUE(copyForm->ChBoxClearRefModel->isChecked());
  // The link has been resolved, so no stored index is left waiting.
  EXPECT_EQ(copyForm->ParkedReference, 0);
  auto* objectNode = dynamic_cast<TPModelFeature*>(Item(doc, 5)->GetData());
  ASSERT_NE(objectNode, nullptr);
  EXPECT_EQ(Item(doc, 5)->GetParent(), Item(doc, 4));
  EXPECT_EQ(objectNode->GetModel()->SmoothAngle, 35);
  EXPECT_EQ(objectNode->GetModel()->DisplayFlags, 0x0B);

  // Written again, every form record equals the tables; the model-node
  // object is stored as an object record now.
  const std::vector<uint8_t> again = BuildTreeFile(doc, GlobalMordanaProperty());
  // Leaves out the last record, whose kind changes on writing, and compares the bytes up to there.
  const size_t formsEnd = file.size() - object.Bytes().size();
  // Stops the test if the new file is too short, since the range taken from it below would run
  // past its end.
  ASSERT_GE(again.size(), formsEnd);
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(formsEnd)),
            std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(formsEnd)));
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(PartSourceRecords, AModelNodeAsLastRecordKeepsItsFullBlock) {
  auto* node = dynamic_cast<TPFacetmodelFeatureForm*>(
      doc.AddFeature(afPModel, doc.GetRootItem(), "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(node, nullptr);
  node->GetModel()->Color = 0xFFFFFF;
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t start = HeaderAndRoot().size();
  // With no record behind it to show a gap, the length is the proof: 288 + 224 = 512 bytes after
  // the root, unused zeros at the end included.
  ASSERT_EQ(file.size(), start + H + 224);
  EXPECT_EQ(file[start + H + 223], 0);
  EXPECT_EQ(file[start + H + 0], 0xFF);
}

TEST_F(PartSourceRecords, AFileNameLongerThanTheFieldIsCutWithAWarning) {
  auto* form = dynamic_cast<TSFileFeatureForm*>(
      doc.AddFeature(afSInputFile, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(form, nullptr);
  // 6 + 300 + 4 = 310 characters. The cut at 255 falls among the letters, so the extension is lost
  // in the stored name.
  const std::string longName = "/data/" + std::string(300, 'a') + ".stl";
  form->SetFileName(longName);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t start = HeaderAndRoot().size();
  EXPECT_EQ(file[start + H], 255);
  ASSERT_EQ(messages.Count(), 1u);
  // The warning carries the item's label, so the user can tell which source is meant.
  EXPECT_NE(messages.LastText().find(form->GetTreeItem()->GetText()), std::string::npos);
  // The form itself keeps the whole name.
  EXPECT_EQ(form->GetFileName(), longName);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(Read(back, file).Complete);
  auto* read = dynamic_cast<TSInputFileFeatureForm*>(Item(back, 1)->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetFileName(), longName.substr(0, 255));
}

TEST_F(PartSourceRecords, AVersionOneCopyRecordReadsItsReferenceAndADeletedLinkStoresZero) {
  std::vector<uint8_t> file = HeaderAndRoot();
  TRecordBuilder node(1, 1, 1, "Model 1", 224);
  // A version 1 block is the four bytes of the link and nothing more. The clear setting is absent,
  // and the box must come up unchecked.
  TRecordBuilder copy(2, 4, 1, "Copy 1", 4);
  copy.PutU32(H, 1);
  for (const TRecordBuilder* r : {&node, &copy}) file.insert(file.end(), r->Bytes().begin(), r->Bytes().end());
  ASSERT_TRUE(Read(doc, file).Complete);
  auto* copyForm = dynamic_cast<TSCopyFeatureForm*>(Item(doc, 2)->GetData());
  ASSERT_NE(copyForm, nullptr);
  EXPECT_EQ(copyForm->LinkedItem(), Item(doc, 1));
  EXPECT_FALSE(copyForm->ChBoxClearRefModel->isChecked());

  // Deleting the node has to clear the form's link, or the next write would store an index that
  // now belongs to another item.
  doc.DeleteItem(Item(doc, 1));
  EXPECT_EQ(copyForm->LinkedItem(), nullptr);
  const std::vector<uint8_t> again = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t start = HeaderAndRoot().size();
  // The copy is the one record left after the root, and it is written with the full block of 480
  // even though it was read from one of 4.
  ASSERT_EQ(again.size(), start + H + 480);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(again[start + H + i], 0);
}

}  // namespace
