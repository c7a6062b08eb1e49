// The older point-cloud quality form: its slot reset and its 48-byte record
// read through the document's tree reader from a file made byte by byte.

#include <gtest/gtest.h>

#include <QListWidget>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OPointCloudQualityFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/ValueEdits.h"

namespace {

using TQualityForm = TOPointCloudQualityFeatureForm;

// Counts how often slots free their working objects.
class TCountedSlotObject : public TObject {
 public:
  // The counter is taken by reference and must outlive the object, since the destructor writes to
  // it.
  explicit TCountedSlotObject(int& frees) : frees_(frees) {}
  ~TCountedSlotObject() override { ++frees_; }

 private:
  int& frees_;
};

// Stores the low byte first. The vector is not grown here, so both at and at + 1 must already lie
// inside it.
void PutPointCloudU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutPointCloudU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Byte i holds bits 8 * i and up, whatever the host's byte order: 336 (0x150) goes out as 50 01
  // 00 00.
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A revision-6 tree file: the root, then one record of group 3, kind 54
// (the point-cloud quality form) holding Block.
std::vector<uint8_t> OldQualityTree(const std::vector<uint8_t>& block) {
  // The header takes 512 zeroed bytes, and the first record starts right behind it.
  std::vector<uint8_t> bytes(512);
  // The first byte is the length of the text behind it: 0x0E is 14, the letters of QUORINTREEFILE.
  // The escape ends at Q because Q is no hex digit.
  const std::string magic = "\x0EQUORINTREEFILE";
  std::copy(magic.begin(), magic.end(), bytes.begin());
  PutPointCloudU16(bytes, 256, 6);
  PutPointCloudU16(bytes, 258, 1);
  PutPointCloudU16(bytes, 260, 3);
  auto record = [&bytes](uint16_t group, uint16_t code, const std::string& name, const std::vector<uint8_t>& data) {
    const size_t start = bytes.size();
    // The 288 bytes in front of a record's data start as zeros, so what is not set below stays
    // zero.
    bytes.resize(start + 288);
    // The name is stored as a length byte at 32 and its text from 33. At most 255 characters fit
    // before the data at 288.
    bytes[start + 32] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start) + 33);
    bytes.insert(bytes.end(), data.begin(), data.end());
    PutPointCloudU16(bytes, start, 1);
    // The length counts the 288 bytes and the data, so it can be written only once the data is in.
    // The root gives 288, a 48-byte block 336. Writing by index stays valid although the insert
    // may have moved the buffer.
    PutPointCloudU32(bytes, start + 2, static_cast<uint32_t>(bytes.size() - start));
    PutPointCloudU16(bytes, start + 6, group);
    PutPointCloudU16(bytes, start + 8, code);
    PutPointCloudU16(bytes, start + 10, 1);
  };
  // The root comes first and carries no data.
  record(4, 1, "Assembly", {});
  record(3, 54, "Point cloud quality 1", block);
  return bytes;
}

std::vector<uint8_t> QualityBlock(float distance, int32_t firstReference) {
  std::vector<uint8_t> block(kPointCloudQualityRecordSize);
  block[0] = 1;  // key feature
  block[1] = 0;  // show gauge
  block[2] = 1;  // only selected
  uint32_t bits = 0;
  // Copies the float's bits without reading it through a foreign pointer type. 1.25 is 0x3FA00000,
  // stored as 00 00 A0 3F at bytes 4 to 7.
  std::memcpy(&bits, &distance, sizeof bits);
  PutPointCloudU32(block, 4, bits);
  // Ten references of four bytes fill offsets 8 to 47, up to the end of the record. A first
  // reference of 3 gives 3 to 12.
  for (int32_t i = 0; i < 10; ++i)
    PutPointCloudU32(block, 8 + 4 * static_cast<size_t>(i), static_cast<uint32_t>(firstReference + i));
  return block;
}

class PointCloudQualityForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPointCloudQualityFormRecord();
    SetMessageSink(&messages);
  }
  void TearDown() override {
    // The registration outlasts the fixture object, so each test takes back what SetUp added.
    UnregisterTreeFileKind(afOPointCloudQuality);
    // The sink is a member of this fixture and is about to be destroyed, so no pointer to it may
    // stay behind.
    SetMessageSink(nullptr);
  }
  // Returns the first tree item whose data is a quality form, or null when there is none. Use the
  // pointer only while doc lives.
  TQualityForm* LoadedForm(TAssyForm& doc) {
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
      if (auto* form = dynamic_cast<TQualityForm*>(doc.FeatureTree.GetItem(i)->GetData())) return form;
    return nullptr;
  }
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary: it closes at the end of the statement, so the bytes are on disk
    // before a test loads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  TRecordingMessageSink messages;
  TTempDir dir;
};

TEST_F(PointCloudQualityForm, ResetClearsOneSlotPerEntryAndFreesOnce) {
  TAssyForm doc;
  TQualityForm form(&doc);
  int frees = 0;
  for (int32_t i = 0; i < 10; ++i) {
    TQualityForm::TRefModelSlot& slot = form.RefModelSlot(i);
    slot.Word1 = 7;
    slot.Word2 = 8;
    slot.StoredReference = 9;
    // Slot 1 stays without an object, which leaves nine objects for ten slots.
    if (i != 1) slot.WorkObject = std::make_unique<TCountedSlotObject>(frees);
  }
  // An empty list leaves every slot as it was.
  form.ResetRefModelSlots();
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(form.RefModelSlot(0).StoredReference, 9);

  // Three entries: slots 0 to 2 are cleared, slot 1 had no object to free.
  form.ListBoxRefModel->addItems({"Model 1", "Model 2", "Model 3"});
  form.ResetRefModelSlots();
  EXPECT_EQ(frees, 2);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(form.RefModelSlot(i).WorkObject, nullptr) << i;
    EXPECT_EQ(form.RefModelSlot(i).Word1 + form.RefModelSlot(i).Word2 + form.RefModelSlot(i).StoredReference, 0) << i;
  }
  // Slot 3 lies behind the three list entries and keeps its values and its object.
  EXPECT_EQ(form.RefModelSlot(3).StoredReference, 9);
  EXPECT_NE(form.RefModelSlot(3).WorkObject, nullptr);
  // A second run frees nothing again.
  form.ResetRefModelSlots();
  EXPECT_EQ(frees, 2);

  // Twelve entries reset the ten slots there are and no more.
  for (int32_t i = 3; i < 12; ++i) form.ListBoxRefModel->addItem(QString("Model %1").arg(i + 1));
  form.ResetRefModelSlots();
  // The two freed before and the seven from slots 3 to 9 make nine.
  EXPECT_EQ(frees, 9);
  EXPECT_EQ(form.RefModelSlot(9).StoredReference, 0);
}

TEST_F(PointCloudQualityForm, OldRecordRestoresSettingsAndAllTenReferences) {
  const std::string path = dir.File("old_quality.qvm");
  WriteFile(path, OldQualityTree(QualityBlock(1.25f, 3)));
  TAssyForm doc;
  doc.LoadTreeFile(path);
  TQualityForm* form = LoadedForm(doc);
  ASSERT_NE(form, nullptr) << "the older record is read into the form";
  EXPECT_EQ(form->GetTreeItem()->GetText(), "Point cloud quality 1");
  EXPECT_TRUE(form->GetKeyFeature());
  EXPECT_FALSE(form->GetShowGauge());
  EXPECT_TRUE(form->GetOnlySelected());
  EXPECT_FLOAT_EQ(static_cast<float>(form->PBNumEditMaxDistance->GetValue()), 1.25f);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(form->RefModelSlot(i).StoredReference, 3 + i) << i;

  // Saved again, the record goes out as it came in and reads the same.
  const std::string again = dir.File("again.qvm");
  ASSERT_TRUE(doc.SaveTreeFile(again));
  // A fresh document, so the references can only come from the saved file.
  TAssyForm reread;
  reread.LoadTreeFile(again);
  TQualityForm* second = LoadedForm(reread);
  ASSERT_NE(second, nullptr);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(second->RefModelSlot(i).StoredReference, 3 + i) << i;
}

TEST_F(PointCloudQualityForm, ShortRecordIsNamedAndTheLoadGoesOn) {
  std::vector<uint8_t> block = QualityBlock(0.5f, 1);
  // Twenty bytes keep the flags, the distance and three references (8 + 3 * 4). The record's
  // length is computed from the shortened block, so the frame still fits and only the data is too
  // short.
  block.resize(20);
  const std::string path = dir.File("short_quality.qvm");
  WriteFile(path, OldQualityTree(block));
  TAssyForm doc;
  doc.LoadTreeFile(path);
  // The form stays in the tree in spite of its short data, and the last message names its item.
  EXPECT_NE(LoadedForm(doc), nullptr);
  EXPECT_NE(messages.LastText().find("Point cloud quality 1"), std::string::npos) << messages.LastText();
}

}  // namespace
