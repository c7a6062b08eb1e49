#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FeatureTestSupport.h"
#include "TreeFileFixtures.h"
#include "features/AssyFormUnit.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/ByteIO.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using feature_test::WriteBinarySTL;
using namespace tree_file_test;

// A tree file put together byte by byte.
class TFileBuilder {
 public:
  // Lays out the 512-byte header; bytes not set here stay zero. From offset 256 come the revision,
  // the content flag and the edition code, two bytes each, then the rebuild flag at 262, six
  // characters of build stamp at 263, the load flag at 269 and the expansion state at 270. Records
  // are appended behind it.
  explicit TFileBuilder(uint16_t revision, uint8_t autoRebuild = 1, uint8_t autoLoad = 1, uint8_t expansion = 1,
                        uint16_t contentFlag = 1)
      : revision_(revision), bytes_(512) {
    // The first byte is the length of the text behind it: 0x0E is 14, the number of letters in the
    // magic.
    const std::string magic = "\x0EQUORINTREEFILE";
    std::copy(magic.begin(), magic.end(), bytes_.begin());
    Put16(256, revision);
    Put16(258, contentFlag);
    Put16(260, 3);
    bytes_[262] = autoRebuild;
    const std::string stamp = "051117";
    std::copy(stamp.begin(), stamp.end(), bytes_.begin() + 263);
    bytes_[269] = autoLoad;
    bytes_[270] = expansion;
  }

  // Where a record's data block starts, counted from the record's own start. 288 is the 32-byte
  // frame plus a 256-byte name field, one length byte and up to 255 characters; revision 3 has no
  // name field.
  int64_t DataOffset() const { return revision_ == 3 ? 32 : 288; }

  // A record with its frame, name and data block; Length 0 means its real
  // length.
  TFileBuilder& Record(uint16_t group, uint16_t code, uint16_t version, const std::string& name,
                       const std::vector<uint8_t>& data = {}, uint32_t length = 0, uint16_t valid = 1) {
    // The record's start is kept as an index because the vector grows below and may move its
    // storage. The resize adds the frame and name field as zeros, so fields not written stay zero.
    const size_t start = bytes_.size();
    bytes_.resize(start + static_cast<size_t>(DataOffset()));
    if (revision_ != 3) {
      // Revision 7 puts a 4-byte child count at 32 and moves the name to 36. As the data still
      // starts at 288, a name may have at most 251 bytes there, against 255 in the other revisions
      // with a name field.
      const size_t at = start + (revision_ == 7 ? 36 : 32);
      if (revision_ == 7) Put32(start + 32, 5);
      bytes_[at] = static_cast<uint8_t>(name.size());
      std::copy(name.begin(), name.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    Put16(start, valid);
    // Written after the data has been appended, so the size difference is the whole record, frame
    // included. A false length can be given to make a damaged file, but not zero, since that asks
    // for the real one; a zero length needs Raw().
    Put32(start + 2, length ? length : static_cast<uint32_t>(bytes_.size() - start));
    Put16(start + 6, group);
    Put16(start + 8, code);
    Put16(start + 10, version);
    return *this;
  }
  TFileBuilder& Root(const std::string& name) { return Record(4, 1, 1, name); }
  // An object record of version 2 for a kind name.
  TFileBuilder& Object(uint16_t group, const std::string& kindName, const std::string& name,
                       const std::vector<uint8_t>& data = {}, uint32_t length = 0) {
    // An object record has kind code 0 and names its kind in the data block instead: the class
    // name, the end byte 0xA3, then the object's properties.
    std::vector<uint8_t> block(kindName.begin(), kindName.end());
    block.push_back(0xA3);
    block.insert(block.end(), data.begin(), data.end());
    return Record(group, 0, 2, name, block, length);
  }
  // Appends bytes without a frame, for tails and headers that Record() cannot produce.
  TFileBuilder& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Drops the last Count bytes.
  TFileBuilder& CutBy(size_t count) {
    // The last record keeps the length it was given, so it now claims more bytes than the file
    // holds. count must not exceed the bytes present.
    bytes_.erase(bytes_.end() - static_cast<std::ptrdiff_t>(count), bytes_.end());
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void Put16(size_t at, uint16_t v) {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    // Lowest byte first, whatever the machine's own byte order; the lengths and codes in the file
    // are stored that way.
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  uint16_t revision_;
  std::vector<uint8_t> bytes_;
};

// The property block of a test operation with the given strength.
std::vector<uint8_t> StrengthBlock(int32_t strength) {
  // Uses the class's own property writer, so the block follows the declared properties when these
  // change. The other properties keep their defaults, and the link is 0.
  TTreeTestOperation op;
  op.Strength = strength;
  TMemoryStream stream;
  op.SaveProperties(stream);
  return stream.TakeBytes();
}

// Gives each test two documents, one to write from and one to read into, and catches messages in a
// sink. Members are destroyed in reverse order, so the documents go first and the sink they may
// report to goes last.
class TreeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class and handler registries outlive a test, and this callback holds the fixture's
    // address. TearDown must therefore take the registrations out again before the fixture is
    // gone.
    RegisterStandIns([this](int32_t strength) { reduceStrengths.push_back(strength); });
    doc.InitFeatureTree();
    target.InitFeatureTree();
  }
  void TearDown() override { UnregisterStandIns(); }

  static std::vector<std::string> Texts(const TAssyForm& d) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < d.FeatureTree.Count(); ++i) texts.push_back(d.FeatureTree.GetItem(i)->GetText());
    return texts;
  }
  static std::vector<int32_t> Kinds(const TAssyForm& d) {
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < d.FeatureTree.Count(); ++i) kinds.push_back(d.FeatureTree.GetItem(i)->GetImageIndex());
    return kinds;
  }
  // The parent's absolute index of each item, -1 for top-level items.
  static std::vector<int32_t> Parents(const TAssyForm& d) {
    std::vector<int32_t> parents;
    for (int32_t i = 0; i < d.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* parent = d.FeatureTree.GetItem(i)->GetParent();
      parents.push_back(parent ? parent->AbsoluteIndex() : -1);
    }
    return parents;
  }
  TTreeTestOperation* OperationAt(TAssyForm& d, int32_t index) {
    // Gives null when the item holds no object or one of another class, so callers check the
    // result before using it. The index must be that of an existing item.
    return dynamic_cast<TTreeTestOperation*>(d.FeatureTree.GetItem(index)->GetData());
  }

  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TGlobalMordanaProperty settings;
  std::vector<int32_t> reduceStrengths;
  TAssyForm doc;
  TAssyForm target;
};

TEST_F(TreeFileTest, RoundTripIsByteExactAndKeepsTheTree) {
  const std::string stl = dir.File("ear.stl");
  WriteBinarySTL(stl, 12);
  TSFileFeature* source = doc.AddFileFeature(stl);
  ASSERT_NE(source, nullptr);
  // The two flags get opposite values, so a reader that mixed them up would be noticed.
  source->LookForZ3 = false;
  source->SwapNormals = true;
  TFeatureTreeItem* model1 = source->GetTreeItem()->GetFirstChild();
  auto* op = dynamic_cast<TTreeTestOperation*>(
      doc.InsertFeature(kTestKind, model1, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
  ASSERT_NE(op, nullptr);
  op->Strength = -7;
  // 0.1 has no exact binary form, and its single-precision value differs from the double. The
  // exact comparison after reading thus shows that all 64 bits were stored.
  op->Depth = 0.1;
  op->Label = "Kante \xC3\xBC";
  // The link points back to an item that comes earlier in the file. It is stored as a number and
  // turned into a pointer again by ResolveReferences once the tree has been read.
  op->Linked = source;
  op->GetTreeItem()->SetText(
      "Pr\xC3\xBC"
      "fung");
  doc.GetRootItem()->SetText("Ohr links");
  settings.AutoRebuild = false;
  settings.AutoLoad = true;
  settings.ExpansionState = 1;
  settings.Build = "260101";
  settings.Edition = 5;

  const std::vector<uint8_t> first = BuildTreeFile(doc, settings);
  EXPECT_EQ(first[260], 4);  // the milling edition's code
  EXPECT_EQ(std::string(first.begin() + 263, first.begin() + 269), "260101");

  TGlobalMordanaProperty readSettings;
  // Starts from a value other than the one in the file, so that the 1 checked below must have come
  // from the header.
  readSettings.ExpansionState = 0;
  const TTreeFileReadResult result = ReadTreeFileBytes(target, first, readSettings);
  EXPECT_TRUE(result.Complete);
  // The root is not counted: the four are the source, Model 1, the operation and Model 2, at
  // indices 1 to 4. The checks below rely on these indices.
  EXPECT_EQ(result.ItemsAdded, 4);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  EXPECT_EQ(Texts(target), Texts(doc));
  EXPECT_EQ(Kinds(target), Kinds(doc));
  EXPECT_EQ(Parents(target), Parents(doc));
  EXPECT_FALSE(readSettings.AutoRebuild);
  EXPECT_EQ(readSettings.ExpansionState, 1);
  EXPECT_EQ(GetLastTreeFileBuildStamp(), "260101");

  auto* source2 = dynamic_cast<TSFileFeature*>(target.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(source2, nullptr);
  EXPECT_EQ(source2->GetFileName(), stl);
  EXPECT_FALSE(source2->LookForZ3);
  EXPECT_TRUE(source2->SwapNormals);
  EXPECT_TRUE(source2->GetTreeItem()->GetExpanded());
  // The source reloaded its file into its model node.
  ASSERT_NE(target.GetItemModel(target.FeatureTree.GetItem(2)), nullptr);
  EXPECT_EQ(target.GetItemModel(target.FeatureTree.GetItem(2))->Facets.Count, 12);

  TTreeTestOperation* op2 = OperationAt(target, 3);
  ASSERT_NE(op2, nullptr);
  EXPECT_EQ(op2->Strength, -7);
  EXPECT_EQ(op2->Depth, 0.1);
  EXPECT_EQ(op2->Label, "Kante \xC3\xBC");
  EXPECT_EQ(op2->Linked, source2);
  // ResolveReferences adds the operation to the dependants of its linked feature; the source must
  // then turn up among the operation's inputs as well.
  EXPECT_GE(op2->GetInputs()->IndexOf(source2), 0);
  // The model flow is wired: the operation reads Model 1 and writes Model 2.
  EXPECT_EQ(op2->GetInputModel(), target.GetItemModel(target.FeatureTree.GetItem(2)));
  EXPECT_EQ(op2->GetOutputModel(), target.GetItemModel(target.FeatureTree.GetItem(4)));

  // The same program writes the tree again.
  readSettings.Edition = settings.Edition;
  // Build stamp and edition are part of the header. Without the same two values the files would
  // differ there even with equal trees.
  readSettings.Build = settings.Build;
  const std::vector<uint8_t> second = BuildTreeFile(target, readSettings);
  // The sizes must match before the loop, which indexes both files up to the size of the first.
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(second[i], first[i]) << "at offset " << i;
}

TEST_F(TreeFileTest, DocumentSavesAndLoadsThroughTheTreeFile) {
  auto* op = dynamic_cast<TTreeTestOperation*>(doc.InsertFeature(
      kTestKind, doc.GetRootItem(), "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
  ASSERT_NE(op, nullptr);
  op->Strength = 3;
  const std::string file = dir.File("tree.qvm");
  ASSERT_TRUE(doc.SaveTreeFile(file));
  const std::vector<uint8_t> saved = ReadWholeFile(file);
  // The document saves with the global settings, so the comparison has to be built with those and
  // not with the fixture's own.
  EXPECT_EQ(saved, BuildTreeFile(doc, GlobalMordanaProperty()));
  target.LoadTreeFile(file);
  EXPECT_EQ(Texts(target), Texts(doc));
  ASSERT_NE(OperationAt(target, 1), nullptr);
  EXPECT_EQ(OperationAt(target, 1)->Strength, 3);
}

TEST_F(TreeFileTest, LinksCountOnlyTheStoredItems) {
  TSFileFeature* source = doc.AddFileFeature(dir.File("none.stl"));
  // The source names a file that does not exist. Whatever adding it reported is dropped, so the
  // text looked at below comes from the save.
  sink.Clear();
  TFeatureTreeItem* model1 = source->GetTreeItem()->GetFirstChild();
  // A kind that is no longer made (no class, no code): not stored.
  doc.AddFeature(afPPlane, model1, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  TFeatureTreeItem* holes = model1->GetNextSibling();
  ASSERT_EQ(TAssyForm::KindOf(holes), afPPlane);
  auto* op = dynamic_cast<TTreeTestOperation*>(
      doc.InsertFeature(kTestKind, holes, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
  TFeatureTreeItem* model2 = op->GetTreeItem()->GetNextSibling();
  // In the document the linked model node has index 5: root, source, Model 1, the plane, the
  // operation, Model 2. With the plane left out it is item 4 of the file, so a link stored as the
  // document's index would point past the end.
  op->Linked = dynamic_cast<TFeature*>(model2->GetData());
  ASSERT_NE(op->Linked, nullptr);

  const std::string file = dir.File("tree.qvm");
  WriteTreeFile(doc, file, settings);
  // The item without a place in the file is named.
  EXPECT_NE(sink.LastText().find("\"" + holes->GetText() + "\""), std::string::npos) << sink.LastText();
  sink.Clear();
  ReadTreeFile(target, file, settings);
  // One item fewer than in the document: the plane. The operation moves up from 4 to 3 and Model 2
  // from 5 to 4.
  EXPECT_EQ(target.FeatureTree.Count(), doc.FeatureTree.Count() - 1);
  TTreeTestOperation* op2 = OperationAt(target, 3);
  ASSERT_NE(op2, nullptr);
  EXPECT_EQ(op2->Linked, target.FeatureTree.GetItem(4)->GetData());
  EXPECT_EQ(target.FeatureTree.GetItem(4)->GetText(), model2->GetText());
}

// One read of a crafted file: what it leaves in the tree and the settings.
struct TFrameCase {
  // Shown as the trace text when a check fails. The cases fill this struct by position and leave
  // off trailing members that keep their defaults, so a new member belongs at the end.
  const char* Name;
  // Called when the case runs, not when the table is built, so it can first put files into the
  // test's folder and then name them in the tree.
  std::function<std::vector<uint8_t>(const std::string& folder)> File;
  std::vector<std::string> Texts;
  std::vector<int32_t> Kinds;
  // Problems reported in the damage message; -1 when the file is refused.
  int32_t Problems = 0;
  // Whether the file's settings may replace those of the program. Which ones are taken also
  // depends on the revision: revision 5 hands over AUTO LOAD, revision 6 EXPANSION STATE too.
  bool AllowFileReset = true;
  // Settings after the read, starting from AUTO LOAD 1 and EXPANSION STATE 2.
  bool AutoLoad = true;
  uint8_t ExpansionState = 2;
  std::vector<int32_t> ReduceStrengths = {};
  // Further checks on the read document, run last; null when the common checks are enough.
  std::function<void(TAssyForm&)> Check = nullptr;
};

TEST_F(TreeFileTest, FrameCases) {
  const std::string caption = GetFeatureCaption(kTestKind);
  const int32_t test = kTestKind;
  // Kind 120 is the root's. "Assembly" is the text the root has before a read, so it marks a read
  // that never got to a root name.
  const std::vector<TFrameCase> cases = {
      {"root only, renamed",
       [](const std::string&) { return TFileBuilder(6, 1, 1, 2).Root("Baugruppe").Bytes(); },
       {"Baugruppe"},
       {120}},
      {"revision 3: data at 32, captions kept",
       [](const std::string&) { return TFileBuilder(3).Root("").Object(8, "OMorph", "", StrengthBlock(9)).Bytes(); },
       {"Assembly", caption + " 1"},
       {120, test},
       0,
       true,
       true,
       2,
       {},
       [](TAssyForm& d) {
         auto* op = dynamic_cast<TTreeTestOperation*>(d.FeatureTree.GetItem(1)->GetData());
         ASSERT_NE(op, nullptr);
         // Strength can come out as 9 only if the kind name was looked for at 32; at 288 the
         // reader would be past this small record's data.
         EXPECT_EQ(op->Strength, 9);
       }},
      {"revision 7: name at 36, child count skipped",
       [](const std::string&) {
         // The builder writes a child count of 5 at 32 although the operation has no children.
         // Reading it as the start of the name would give a name of length 5 with wrong letters.
         return TFileBuilder(7).Root("R").Object(8, "OMorph", "Sieben", StrengthBlock(7)).Bytes();
       },
       {"R", "Sieben"},
       {120, test},
       0,
       true,
       true,
       1},
      {"revision 4, reset on: neither AUTO LOAD nor EXPANSION STATE taken",
       [](const std::string&) { return TFileBuilder(4, 1, 0, 0).Root("R").Bytes(); },
       {"R"},
       {120}},
      {"revision 5, reset on: AUTO LOAD taken, EXPANSION STATE not",
       [](const std::string&) { return TFileBuilder(5, 1, 0, 0).Root("R").Bytes(); },
       {"R"},
       {120},
       0,
       true,
       false,
       2},
      {"revision 5, reset off: nothing taken",
       [](const std::string&) { return TFileBuilder(5, 1, 0, 0).Root("R").Bytes(); },
       {"R"},
       {120},
       0,
       false},
      {"AUTO LOAD 0 in the file, reset off: the source still reloads",
       [](const std::string& folder) {
         // The file is created here, in the folder the case is given, because reading the tree
         // loads it. Its five facets identify it in the check below.
         const std::string stl = folder + "/cast.stl";
         WriteBinarySTL(stl, 5);
         TSFileFeature source;
         source.SetFileName(stl);
         // The source's own property writer makes the block, so the path and flags are stored as a
         // saved tree has them.
         TMemoryStream block;
         source.SaveProperties(block);
         return TFileBuilder(6, 1, 0, 0)
             .Root("R")
             .Object(7, "SFileFeature", "Abdruck", block.TakeBytes())
             .Object(6, "PModelFeature", "Modell")
             .Bytes();
       },
       {"R", "Abdruck", "Modell"},
       {120, afSFileFeature, afPModelFeature},
       0,
       false,
       true,
       2,
       {},
       [](TAssyForm& d) {
         TFeatureTreeItem* node = d.FeatureTree.GetItem(2);
         // The file holds no parent for the model node; the reader hangs it under the source in
         // front of it.
         EXPECT_EQ(node->GetParent(), d.FeatureTree.GetItem(1));
         ASSERT_NE(d.GetItemModel(node), nullptr);
         EXPECT_EQ(d.GetItemModel(node)->Facets.Count, 5);
       }},
      {"unknown kind name skipped and named, the rest read",
       [](const std::string&) {
         return TFileBuilder(6)
             .Root("R")
             .Object(8, "ONoSuchFeature", "Weg", StrengthBlock(1))
             .Object(8, "OMorph", "Da", StrengthBlock(2))
             .Bytes();
       },
       {"R", "Da"},
       {120, test},
       1,
       true,
       true,
       1,
       {},
       [this](TAssyForm&) {
         // The root record starts at 512 and is 288 bytes long, so the next record is at 800. The
         // message gives that offset and the name, which can be read even though the kind cannot.
         EXPECT_NE(sink.LastText().find("offset 800 (\"Weg\") is of the kind \"ONoSuchFeature\""), std::string::npos)
             << sink.LastText();
       }},
      {"an unknown form group and kind are skipped and named",
       [](const std::string&) {
         // The first record carries code 999 in the operation group, which no kind has. The reduce
         // record behind it must still be found through the first one's length.
         return TFileBuilder(6).Root("R").Record(3, 999, 1, "Fremd").Record(3, 1, 2, "Da", ReduceBlock(3)).Bytes();
       },
       {"R", "Da"},
       {120, afOReduce},
       1,
       true,
       true,
       1,
       {3}},
      {"a zero length before more records says what it left",
       [](const std::string&) {
         TFileBuilder file(6);
         file.Root("R").Object(8, "OMorph", "Eins", StrengthBlock(1));
         // A frame of 12 bytes with valid flag 1, length 0, group 8, code 0 and version 2. A zero
         // length leads to no next record, so reading stops here; "Zwei" is lost and that has to
         // be reported.
         file.Raw({1, 0, 0, 0, 0, 0, 8, 0, 0, 0, 2, 0}).Object(8, "OMorph", "Zwei", StrengthBlock(2));
         return file.Bytes();
       },
       {"R", "Eins"},
       {120, test},
       1,
       true,
       true,
       1},
      {"zeros behind the last record end the list cleanly",
       [](const std::string&) {
         // The eight zeros are too few for a record header and hold nothing, so they count as
         // padding. In the case before, the zero length stood in a frame with a valid flag and had
         // a record behind it.
         return TFileBuilder(6)
             .Root("R")
             .Object(8, "OMorph", "Eins", StrengthBlock(1))
             .Raw({0, 0, 0, 0, 0, 0, 0, 0})
             .Bytes();
       },
       {"R", "Eins"},
       {120, test},
       0,
       true,
       true,
       1},
      {"a root record whose length reaches past the file says what it hid",
       [](const std::string&) {
         // The length is the largest 32-bit value. It must not be taken as negative or wrap around
         // when it is added to the offset. The root keeps its name, but "Weg" now lies inside the
         // root record.
         return TFileBuilder(6)
             .Record(4, 1, 1, "R", {}, 0xFFFFFFFF)
             .Object(8, "OMorph", "Weg", StrengthBlock(1))
             .Bytes();
       },
       {"R"},
       {120},
       1,
       true,
       true,
       1},
      {"version-1 codes: the ordinal, less 3 in group 8",
       [](const std::string&) {
         // Neither record has a data block, so the kind must come from the number in the frame
         // alone. The two groups count differently, which is why one record of each is read.
         return TFileBuilder(6).Root("R").Record(8, 141, 1, "Textur").Record(7, 143, 1, "KVX").Bytes();
       },
       {"R", "Textur", "KVX"},
       {120, afOTavorApplyTexture, afSFileKVX},
       0,
       true,
       true,
       1},
      {"a last fixed-size record cut short ends cleanly",
       [](const std::string&) {
         // The frame says 352 bytes but 296 are there. The 8 bytes the reader needs are present,
         // so the strength 5 arrives and no problem is counted.
         return TFileBuilder(6).Root("R").Record(3, 1, 2, "Reduziert", ReduceBlock(5), 288 + 64).Bytes();
       },
       {"R", "Reduziert"},
       {120, afOReduce},
       0,
       true,
       true,
       1,
       {5}},
      {"a length past the end ends the load after that record",
       [](const std::string&) {
         // Here the length goes far beyond the file, for an object record. The operation is still
         // made from the bytes that exist, but the read counts as damaged because records could
         // have been hidden.
         return TFileBuilder(6).Root("R").Object(8, "OMorph", "Lang", StrengthBlock(4), 100000).Bytes();
       },
       {"R", "Lang"},
       {120, test},
       1,
       true,
       true,
       1},
      {"a valid flag other than 1 skips the record and names it",
       [](const std::string&) {
         TFileBuilder file(6);
         // The argument 0 asks for the real length and the 2 is the valid flag. Since the length
         // is right, the reader can step over the first record and read strength 2 from the
         // second.
         file.Root("R").Record(3, 1, 2, "Ungueltig", ReduceBlock(1), 0, 2).Record(3, 1, 2, "Gueltig", ReduceBlock(2));
         return file.Bytes();
       },
       {"R", "Gueltig"},
       {120, afOReduce},
       1,
       true,
       true,
       1,
       {2},
       [this](TAssyForm&) {
         EXPECT_NE(sink.LastText().find("offset 800 (\"Ungueltig\") carries the valid flag 2"), std::string::npos)
             << sink.LastText();
       }},
      {"a content flag that says no records follow, before records, says so",
       [](const std::string&) { return TFileBuilder(6, 1, 1, 1, 0).Root("R").Record(3, 1, 2, "Da").Bytes(); },
       {"Assembly"},
       {120},
       1,
       true,
       true,
       1},
      {"a content flag that says no records follow, before none",
       [](const std::string&) { return TFileBuilder(6, 1, 1, 1, 0).Raw(std::vector<uint8_t>(8, 0)).Bytes(); },
       {"Assembly"},
       {120},
       0,
       true,
       true,
       1},
      {"a stray byte behind the last record is a record cut short",
       [](const std::string&) {
         // A byte other than zero cannot be padding. It may be the start of a lost record, so it
         // makes one problem, while the zeros of the next case make none.
         return TFileBuilder(6).Root("R").Record(3, 1, 2, "Da", ReduceBlock(3)).Raw({1}).Bytes();
       },
       {"R", "Da"},
       {120, afOReduce},
       1,
       true,
       true,
       1,
       {3}},
      {"a few zeros behind the last record end the list cleanly",
       [](const std::string&) {
         return TFileBuilder(6).Root("R").Record(3, 1, 2, "Da", ReduceBlock(3)).Raw({0, 0, 0}).Bytes();
       },
       {"R", "Da"},
       {120, afOReduce},
       0,
       true,
       true,
       1,
       {3}},
      {"a length too short for the name field says so; its reader then runs out",
       [](const std::string&) {
         // Valid flag 1, length 100, group 3, code 1, version 2: a reduce record that ends inside
         // its name field, which would reach to 288. One problem is the short length, the other
         // the reader finding no data. The item stays with an empty text, and the next record is
         // found 100 bytes on.
         std::vector<uint8_t> frame = {1, 0, 100, 0, 0, 0, 3, 0, 1, 0, 2, 0};
         frame.resize(100);
         return TFileBuilder(6).Root("R").Raw(frame).Record(3, 1, 2, "Danach", ReduceBlock(4)).Bytes();
       },
       {"R", "", "Danach"},
       {120, afOReduce, afOReduce},
       2,
       true,
       true,
       1,
       {4}},
      {"a length that hides the records behind it names its item",
       [](const std::string&) {
         TFileBuilder file(6);
         // 288 + 8 is the record's true size and 296 the size of the whole record behind it.
         // "Versteckt" thus lies inside "Lang" and is never read, while "Danach" starts exactly
         // where the false length ends.
         file.Root("R").Record(3, 1, 2, "Lang", ReduceBlock(5), 288 + 8 + 296);
         return file.Record(3, 1, 2, "Versteckt", ReduceBlock(6)).Record(3, 1, 2, "Danach", ReduceBlock(7)).Bytes();
       },
       {"R", "Lang", "Danach"},
       {120, afOReduce, afOReduce},
       1,
       true,
       true,
       1,
       {5, 7},
       [this](TAssyForm&) {
         // The reader took its 8 bytes and left 296. Without this count of leftover bytes the
         // swallowed record would go unnoticed, because the lengths still add up to the end of the
         // file.
         EXPECT_NE(sink.LastText().find("offset 800 (\"Lang\") holds 296 bytes that its reader did not take"),
                   std::string::npos)
             << sink.LastText();
       }},
      {"an own record of a kind that has a file code is left out; the next is read",
       [](const std::string&) {
         // The valid flag 0x4F51 marks a record whose kind is named in the data and has no file
         // code. The reduce form has one, code 1 in group 3, so a record naming it this way
         // contradicts itself.
         std::vector<uint8_t> block{'O', 'R', 'e', 'd', 'u', 'c', 'e', 0xA3};
         return TFileBuilder(6)
             .Root("R")
             .Record(3, 0, 1, "Fremd", block, 0, 0x4F51)
             .Record(3, 1, 2, "Gueltig", ReduceBlock(5))
             .Bytes();
       },
       {"R", "Gueltig"},
       {120, afOReduce},
       1,
       true,
       true,
       1,
       {5}},
      {"an unknown revision is refused",
       [](const std::string&) { return TFileBuilder(8, 0, 0, 0).Root("R").Bytes(); },
       {"Assembly"},
       {120},
       -1},
      {"a file without the magic is refused",
       [](const std::string&) {
         std::vector<uint8_t> bytes = TFileBuilder(6, 0, 0, 0).Root("R").Bytes();
         // Changes one letter of the magic; byte 0 is its length.
         bytes[3] = 'X';
         return bytes;
       },
       {"Assembly"},
       {120},
       -1},
      {"a record shorter than its data stays inside its record",
       [](const std::string&) {
         // The first record holds two bytes of data where the reader wants a four-byte strength.
         // If it could read on, it would take the other two from the next record's frame. Instead
         // it runs out, so only the 8 is handed on.
         return TFileBuilder(6)
             .Root("R")
             .Record(3, 1, 2, "Kurz", {1, 0}, 0)
             .Record(3, 1, 2, "Danach", ReduceBlock(8))
             .Bytes();
       },
       {"R", "Kurz", "Danach"},
       {120, afOReduce, afOReduce},
       1,
       true,
       true,
       1,
       {8}},
      {"a file cut inside a record header keeps and wires what was read",
       [](const std::string&) {
         TFileBuilder file(6);
         file.Root("R").Object(7, "SFileFeature", "Quelle").Object(6, "PModelFeature", "Modell");
         // Five bytes of a header: the valid flag and three of the four length bytes. There is no
         // telling how long the record was meant to be, so the read ends here.
         return file.Raw({1, 0, 44, 1, 0}).Bytes();
       },
       {"R", "Quelle", "Modell"},
       {120, afSFileFeature, afPModelFeature},
       1,
       true,
       true,
       1,
       {},
       [](TAssyForm& d) {
         auto* source = dynamic_cast<TSFileFeature*>(d.FeatureTree.GetItem(1)->GetData());
         ASSERT_NE(source, nullptr);
         // Links and model flow are set up after the last record. The check shows that this step
         // still runs when the record list ends in damage.
         EXPECT_EQ(source->GetOutputModel(), d.GetItemModel(d.FeatureTree.GetItem(2)));
       }},
      {"a file cut inside a record's data keeps the item with what was read",
       [](const std::string&) {
         TFileBuilder file(6);
         file.Root("R").Object(8, "OMorph", "Halb", StrengthBlock(6));
         // The cut takes the end of the property block, while the length still covers it. The
         // strength is not checked, only that the item stays.
         return file.CutBy(3).Bytes();
       },
       {"R", "Halb"},
       {120, test},
       1,
       true,
       true,
       1},
  };
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAssyForm d;
    d.InitFeatureTree();
    TGlobalMordanaProperty s;
    s.AllowFileReset = c.AllowFileReset;
    s.AutoLoad = true;
    // The builder writes 1 unless told otherwise, so a 1 after the read was taken from the file
    // and a 2 is the program's own value.
    s.ExpansionState = 2;
    // Sink and strength list belong to the fixture and are shared by all cases, so what the case
    // before left in them must go.
    sink.Clear();
    reduceStrengths.clear();
    // The last argument is only the name used in messages; the bytes are already in memory.
    const TTreeFileReadResult result = ReadTreeFileBytes(d, c.File(dir.Path().string()), s, "case.qvm");
    EXPECT_EQ(Texts(d), c.Texts);
    EXPECT_EQ(Kinds(d), c.Kinds);
    EXPECT_EQ(s.AutoLoad, c.AutoLoad);
    EXPECT_EQ(s.ExpansionState, c.ExpansionState);
    EXPECT_EQ(reduceStrengths, c.ReduceStrengths);
    if (c.Problems < 0) {
      EXPECT_FALSE(result.Accepted);
      EXPECT_EQ(sink.Count(), 1u);
      // rfind with position 0 can match at the start alone, so this checks how the message begins.
      EXPECT_EQ(sink.LastText().rfind("Unable to load file (", 0), 0u) << sink.LastText();
    } else {
      EXPECT_TRUE(result.Accepted);
      EXPECT_EQ(static_cast<int32_t>(result.Problems.size()), c.Problems);
      // Accepted and Complete differ: a damaged file is accepted and read as far as possible, but
      // counts as complete only without problems.
      EXPECT_EQ(result.Complete, c.Problems == 0);
      if (c.Problems > 0) {
        EXPECT_NE(sink.LastText().find("\"case.qvm\" is damaged"), std::string::npos);
      }
    }
    if (c.Check) c.Check(d);
  }
}

TEST_F(TreeFileTest, FormRecordsArePlacedByTheirKind) {
  // Form records carry their kind as a pair of group and code, for example 3 and 1 for the reduce
  // form or 4 and 13 for the distance measure. Most have no data here, which does not make the
  // read incomplete.
  const std::vector<uint8_t> file = TFileBuilder(6)
                                        .Root("R")
                                        .Record(2, 1, 1, "Datei")
                                        .Record(1, 1, 1, "Modell")
                                        .Record(3, 1, 2, "Reduziert", ReduceBlock(3))
                                        .Record(1, 1, 1, "Modell 2")
                                        .Record(5, 5, 1, "Messungen")
                                        .Record(4, 13, 1, "Abstand")
                                        .Record(4, 17, 1, "Winkel")
                                        .Record(1, 4, 1, "Ursprung")
                                        .Bytes();
  const TTreeFileReadResult result = ReadTreeFileBytes(target, file, settings);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"R", "Datei", "Modell", "Reduziert", "Modell 2", "Messungen",
                                                     "Abstand", "Winkel", "Ursprung"}));
  EXPECT_EQ(Kinds(target), (std::vector<int32_t>{120, afSFile, afPModel, afOReduce, afPModel, afNMeasures,
                                                 afIDistMeasure, afIAngleMeasure, afPOrigin}));
  // A model node goes under the source before it, but after an operation;
  // the first inspection behind its folder goes into it, the next beside it.
  EXPECT_EQ(Parents(target), (std::vector<int32_t>{-1, -1, 1, 1, 1, -1, 5, 5, -1}));
}

TEST_F(TreeFileTest, FormKindsLinkThroughTheirReferenceHook) {
  // The copy source's stand-in stores a link to the last item and restores
  // it once the tree has been read.
  std::map<TFeatureTreeItem*, int32_t> parked;
  // Filled in by the hook. It stays empty if the hook is not called or finds no item, and the last
  // check then fails.
  std::string linkedText;
  TTreeFileKindHandler copy;
  copy.Write = [](TStream& stream, TFeatureTreeItem&, const TTreeFileWriteContext& context) {
    // The stream may already hold the header and other records, so the offsets are counted from
    // where this record starts.
    const int64_t start = stream.GetPosition();
    WriteRecordHeader(stream, kTreeFileDataOffset + 4, 2, 4, tgSourceForm);
    stream.SetPosition(start + kTreeFileDataOffset);
    TByteWriter out(stream);
    // The reference comes from the context because it has to count the items that are stored, not
    // those in the document.
    out.WriteI32(context.ReferenceOf(context.Document().FeatureTree.GetLast()));
    out.Flush();
  };
  copy.Read = [&](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TByteReader in(record);
    // The data offset is asked from the context, as it depends on the revision of the file being
    // read.
    in.Skip(static_cast<size_t>(context.DataOffset()));
    parked[&item] = in.ReadI32();
  };
  copy.ResolveReferences = [&](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    // The number is looked up here and not in Read because the target comes later in the file: the
    // copy is item 1, its target item 3, which does not exist yet while item 1 is read.
    if (TFeatureTreeItem* linked = context.ItemAt(parked[&item])) linkedText = linked->GetText();
  };
  // The handler's functions refer to local variables of this test, so the kind must be
  // unregistered before they go out of scope.
  RegisterTreeFileKind(afSCopy, copy);
  doc.AddFeature(afSCopy, nullptr, "Kopie", /*asChild=*/false, /*ensureOutput=*/false);
  doc.AddFeature(afOCloseHoles, doc.FeatureTree.GetLast(), "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  doc.AddFeature(afOSmooth, doc.FeatureTree.GetLast(), "Ziel", /*asChild=*/false, /*ensureOutput=*/false);
  ReadTreeFileBytes(target, BuildTreeFile(doc, settings), settings);
  UnregisterTreeFileKind(afSCopy);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"Assembly", "Kopie 1", "Close holes 1", "Ziel 1"}));
  EXPECT_EQ(linkedText, "Ziel 1");
}

TEST_F(TreeFileTest, RootOnlyTreeAndItemsWithoutAPlace) {
  doc.GetRootItem()->SetText("Baugruppe");
  std::vector<std::string> unsaved;
  const std::vector<uint8_t> bytes = BuildTreeFile(doc, settings, &unsaved);
  // The 512-byte header and one record without a data block, 288 bytes of frame and name field.
  ASSERT_EQ(bytes.size(), 512u + 288u);
  EXPECT_EQ(bytes[512], 1);
  // Lowest byte first: 32 + 1 * 256 = 288.
  EXPECT_EQ(bytes[512 + 2], 32);  // 288, the root record's length
  EXPECT_EQ(bytes[512 + 3], 1);
  EXPECT_EQ(bytes[512 + 6], 4);
  EXPECT_EQ(bytes[512 + 8], 1);
  // The length byte is at 32 of the record, so the nine letters fill 33 to 41.
  EXPECT_EQ(std::string(bytes.begin() + 512 + 33, bytes.begin() + 512 + 42), "Baugruppe");
  EXPECT_TRUE(unsaved.empty());

  // A kind that is no longer made (no class, no code): it and its text are
  // left out.
  doc.AddFeature(afPPlane, doc.GetRootItem(), "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  // The same bytes as before the plane was added: nothing of it may show, not even in the root
  // record or the header.
  EXPECT_EQ(BuildTreeFile(doc, settings, &unsaved), bytes);
  EXPECT_EQ(unsaved, std::vector<std::string>{doc.FeatureTree.GetItem(1)->GetText()});

  // A form kind with a code whose data block this build cannot write keeps
  // its text in a frame of version 0, which every reader leaves alone.
  doc.AddFeature(afOSmooth, doc.GetRootItem(), "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  const std::vector<uint8_t> withSmooth = BuildTreeFile(doc, settings);
  ASSERT_EQ(withSmooth.size(), 512u + 2 * 288u);
  // 800 is the start of the second record. Its code says which kind it is, and version 0 at offset
  // 10 says that no data follows.
  EXPECT_EQ(withSmooth[800 + 8], 15);
  EXPECT_EQ(withSmooth[800 + 10], 0);
  ReadTreeFileBytes(target, withSmooth, settings);
  // The kind comes back from the code alone, so the item is not lost although its settings are.
  EXPECT_EQ(Kinds(target), (std::vector<int32_t>{120, afOSmooth}));
}

// The property block of a test operation with a strength and a link.
std::vector<uint8_t> OperationBlock(int32_t strength, int32_t linkedItem) {
  TTreeTestOperation op;
  op.Strength = strength;
  op.LinkedItem = linkedItem;
  TMemoryStream stream;
  // SaveToStream would replace LinkedItem with a reference made from the empty Linked pointer.
  // Writing the properties directly keeps the number given.
  op.SaveProperties(stream);
  return stream.TakeBytes();
}

// Where each record of a file starts.
std::vector<size_t> RecordStarts(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> starts;
  // Steps from record to record by the stored lengths. It expects a well-formed file: each length
  // must be correct and not zero, or the walk would go wrong or stay where it is.
  for (size_t at = 512; at + 6 <= bytes.size();) {
    starts.push_back(at);
    at += bytes[at + 2] | (bytes[at + 3] << 8) | (bytes[at + 4] << 16) | (bytes[at + 5] << 24);
  }
  return starts;
}

// The form kinds without a file code (here without their classes, so their
// items hold no form) are kept in records of their own, which readers of the
// valid flag 1 alone skip; this reader adds them back in their place, links
// across them stay right, and a second save is byte-equal.
TEST_F(TreeFileTest, KindsWithoutAFileCodeGoInRecordsOfTheirOwn) {
  TSFileFeature* source = doc.AddFileFeature(dir.File("none.stl"));
  TFeatureTreeItem* model1 = source->GetTreeItem()->GetFirstChild();
  doc.AddFeature(afOCloseHoles, model1, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  TFeatureTreeItem* holes = model1->GetNextSibling();
  doc.AddFeature(afIFlatnessMeasure, holes, "Ebenheit", /*asChild=*/false, /*ensureOutput=*/false);
  // Behind the two kinds without a code comes an operation linked to the node after it. Its
  // reference is right only if writer and reader both count those two records as items.
  auto* op = dynamic_cast<TTreeTestOperation*>(doc.InsertFeature(
      kTestKind, holes->GetNextSibling(), "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
  ASSERT_NE(op, nullptr);
  TFeatureTreeItem* model2 = op->GetTreeItem()->GetNextSibling();
  op->Linked = dynamic_cast<TFeature*>(model2->GetData());
  ASSERT_NE(op->Linked, nullptr);
  sink.Clear();

  std::vector<std::string> unsaved;
  const std::vector<uint8_t> file = BuildTreeFile(doc, settings, &unsaved);
  EXPECT_TRUE(unsaved.empty());
  // Seven records for root, source, Model 1, close holes, flatness, the operation and Model 2,
  // numbered 0 to 6. Records 3 and 4 are the ones without a file code.
  const std::vector<size_t> starts = RecordStarts(file);
  ASSERT_EQ(starts.size(), 7u);
  // One byte of a record, given by its number and the offset inside it.
  const auto at = [&](size_t record, size_t offset) { return file[starts[record] + offset]; };
  EXPECT_EQ(at(3, 0) | (at(3, 1) << 8), 0x4F51) << "the own valid flag";
  EXPECT_EQ(at(3, 6), tgOperationForm);
  EXPECT_EQ(at(3, 8) | at(3, 9), 0) << "no kind code";
  EXPECT_EQ(at(3, 10), 1) << "version 1";
  EXPECT_EQ(std::string(file.begin() + starts[3] + 33, file.begin() + starts[3] + 33 + at(3, 32)), holes->GetText());
  // The data block ends right behind the 0xA3, as an item without a form has no settings to add.
  EXPECT_EQ(std::string(file.begin() + starts[3] + 288, file.begin() + starts[4]), "OCloseHoles\xA3");
  EXPECT_EQ(at(4, 6), tgInspectionForm);
  EXPECT_EQ(std::string(file.begin() + starts[4] + 288, file.begin() + starts[5]), "IFlatnessMeasure\xA3");

  const TTreeFileReadResult result = ReadTreeFileBytes(target, file, settings);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(Texts(target), Texts(doc));
  EXPECT_EQ(Kinds(target), Kinds(doc));
  EXPECT_EQ(Parents(target), Parents(doc));
  TTreeTestOperation* op2 = OperationAt(target, 5);
  ASSERT_NE(op2, nullptr);
  // The operation is item 5 and its link leads to item 6, on the far side of both own records.
  EXPECT_EQ(op2->Linked, target.FeatureTree.GetItem(6)->GetData());
  EXPECT_EQ(BuildTreeFile(target, settings), file) << "saved again byte for byte";

  // Saving names them for the readers of earlier versions, which skip them.
  WriteTreeFile(doc, dir.File("tree.qvm"), settings);
  EXPECT_EQ(sink.LastText(),
            "These items were saved, but earlier versions of this program cannot keep them and open the tree "
            "without them: \"" +
                holes->GetText() + "\", \"Ebenheit 1\".");
}

// Registers the test operation's class for a second kind while it lives.
struct TScopedOperationClass {
  explicit TScopedOperationClass(TAssyFeature kind) : Name(FeatureClassName(kind)) {
    RegisterFeatureClass(Name, [](TAssyForm* d) { return std::make_unique<TTreeTestOperation>(d); });
  }
  ~TScopedOperationClass() { UnregisterFeatureClass(Name); }
  std::string Name;
};

// Every change of one byte of a file that leaves an item out says so: one
// in thirty had lost items without a word.
TEST_F(TreeFileTest, NoSingleByteChangeLosesAnItemSilently) {
  TFileBuilder file(6);
  // Object and form records alternate, so a wrong length, group or code is tried in front of both
  // sorts.
  file.Root("R").Object(8, "OMorph", "Eins", StrengthBlock(1)).Record(3, 1, 2, "Zwei", ReduceBlock(2));
  file.Object(8, "OMorph", "Drei", StrengthBlock(3)).Record(3, 1, 2, "Vier", ReduceBlock(4));
  const std::vector<uint8_t> good = file.Bytes();
  int silent = 0;
  // Starts behind the 256 bytes that hold the magic and covers the other header fields, frames,
  // names and data.
  for (size_t at = 256; at < good.size(); ++at) {
    // All bits cleared, all bits set, and one bit flipped. A value equal to the present byte is
    // skipped, since it changes nothing.
    for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(good[at] ^ 0x10)}) {
      if (value == good[at]) continue;
      std::vector<uint8_t> bytes = good;
      bytes[at] = value;
      TAssyForm d;
      d.InitFeatureTree();
      TGlobalMordanaProperty s;
      sink.Clear();
      const TTreeFileReadResult result = ReadTreeFileBytes(d, bytes, s, "case.qvm");
      // The good file adds four items besides the root. Fewer are allowed if the result is marked
      // incomplete; the failure looked for is a loss in a read that calls itself complete. A
      // changed text or kind is not counted as a loss.
      if (result.Complete && result.ItemsAdded < 4) {
        ADD_FAILURE() << "byte " << at << " set to " << int{value} << ": " << result.ItemsAdded << " items";
        // Stops after five finds, which are enough to see the pattern without flooding the output.
        if (++silent == 5) return;
      }
    }
  }
}

TEST_F(TreeFileTest, RecordsThisBuildCannotReadSurviveOpenAndSave) {
  TGlobalMordanaProperty s;
  s.AllowFileReset = false;
  s.AutoLoad = false;
  std::vector<uint8_t> saved;
  {
    // A fuller build, which has the vent feature's class, writes the tree.
    TScopedOperationClass vent(afOVentFeature);
    // The vent is item 3 and the reduce form item 5. The operation at 6 links to item 7, so its
    // number is right only if the unread items keep their places.
    const std::vector<uint8_t> file = TFileBuilder(6)
                                          .Root("R")
                                          .Object(7, "SFileFeature", "Abdruck")
                                          .Object(6, "PModelFeature", "Modell 1")
                                          .Object(8, "OVentFeature",
                                                  "Entl\xFC"
                                                  "ftung",
                                                  StrengthBlock(5))
                                          .Object(6, "PModelFeature", "Modell 2")
                                          .Record(3, 1, 2, "Reduziert", ReduceBlock(7))
                                          .Object(8, "OMorph", "Verformung", OperationBlock(2, 7))
                                          .Object(6, "PModelFeature", "Modell 3")
                                          .Bytes();
    TAssyForm fuller;
    fuller.InitFeatureTree();
    ReadTreeFileBytes(fuller, file, s);
    saved = BuildTreeFile(fuller, s);
  }
  // What the fuller build leaves undefined need not be zero.
  const std::vector<size_t> starts = RecordStarts(saved);
  ASSERT_EQ(starts.size(), 8u);
  // Puts other values into bytes 12 to 31 of the frame and into the last byte of the name field,
  // for the two records that will be kept. Zeros there could be put back by a writer that rebuilds
  // the frame; these values survive only if the record itself was kept.
  for (const size_t record : {starts[3], starts[5]}) {
    for (size_t i = 12; i < 32; ++i) saved[record + i] = 0xEE;
    saved[record + 287] = 0x55;
  }

  // This build has neither the vent feature's class nor the reduce form's
  // reader: both records are kept, and the user is told once.
  UnregisterTreeFileKind(afOReduce);
  sink.Clear();
  const TTreeFileReadResult result = ReadTreeFileBytes(target, saved, s, "ohr.qvm");
  // Kept records are no damage: the read is complete and the kinds are listed separately, in file
  // order.
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(result.KeptUnread, (std::vector<std::string>{"OVentFeature", "OReduce"}));
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_NE(sink.LastText().find("OVentFeature, OReduce"), std::string::npos) << sink.LastText();
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"R", "Abdruck", "Modell 1",
                                                     "Entl\xC3\xBC"
                                                     "ftung",
                                                     "Modell 2", "Reduziert", "Verformung", "Modell 3"}));
  EXPECT_EQ(Parents(target), (std::vector<int32_t>{-1, -1, 1, 1, 1, 1, 1, 1}));
  // A link behind the kept items still finds its item.
  TTreeTestOperation* morph = OperationAt(target, 6);
  ASSERT_NE(morph, nullptr);
  // Two kept items lie in front of item 6, and its link must still lead to item 7.
  EXPECT_EQ(morph->Linked, target.FeatureTree.GetItem(7)->GetData());

  const std::vector<uint8_t> again = BuildTreeFile(target, s);
  ASSERT_EQ(again.size(), saved.size());
  // Includes the bytes changed above, so what this program does not understand is handed on as it
  // was.
  for (size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(again[i], saved[i]) << "at offset " << i;

  // A renamed kept item writes its new text and nothing else differs.
  target.FeatureTree.GetItem(3)->SetText("Vent");
  const std::vector<uint8_t> renamed = BuildTreeFile(target, s);
  ASSERT_EQ(renamed.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    // The name field takes bytes 32 to 287 of the record; outside it the frame, the data and the
    // other records must stay the same.
    if (i < starts[3] + 32 || i >= starts[3] + 288) {
      ASSERT_EQ(renamed[i], saved[i]) << "at offset " << i;
    }
  }
  EXPECT_EQ(std::string(renamed.begin() + starts[3] + 32, renamed.begin() + starts[3] + 37), "\x04Vent");
  // The old name was longer than the four letters of the new one, so its rest has to be cleared:
  // this is the first byte behind "Vent".
  EXPECT_EQ(renamed[starts[3] + 37], 0);

  // The fuller build reads back what it wrote.
  TScopedOperationClass vent(afOVentFeature);
  RegisterStandIns([this](int32_t strength) { reduceStrengths.push_back(strength); });
  reduceStrengths.clear();
  TAssyForm fuller;
  fuller.InitFeatureTree();
  ReadTreeFileBytes(fuller, renamed, s);
  TTreeTestOperation* ventOperation = OperationAt(fuller, 3);
  ASSERT_NE(ventOperation, nullptr);
  EXPECT_EQ(ventOperation->Strength, 5);
  EXPECT_EQ(fuller.FeatureTree.GetItem(3)->GetText(), "Vent");
  EXPECT_EQ(reduceStrengths, std::vector<int32_t>{42});
}

// Kept records of other revisions are written in this writer's layout.
struct TKeptCase {
  const char* Name;
  std::vector<uint8_t> File;
  // The file this program writes after reading it, or its start when
  // Parents are given (the model node behind writes its own properties).
  std::vector<uint8_t> Saved;
  std::vector<std::string> KeptUnread;
  // Kinds whose data block could not be carried over; their items stay in the tree with their
  // texts but are saved without settings.
  std::vector<std::string> NotKept = {};
  std::vector<int32_t> Parents = {};
};

TEST_F(TreeFileTest, KeptRecordsAreWrittenInThisWritersLayout) {
  const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // With the 32-byte frame of revision 3 the record is 600 bytes long, above the 512 named in the
  // case.
  std::vector<uint8_t> longBlock(600 - 32, 0x11);
  std::vector<uint8_t> cutBlock = {9, 8, 7, 6, 5, 4, 3, 2};
  std::vector<uint8_t> paddedBlock = cutBlock;
  // Eight bytes followed by 56 zeros, since resize fills with zeros. The record's length states
  // 288 + 64 bytes, and the saved record must really have that many.
  paddedBlock.resize(64);
  const std::vector<TKeptCase> cases = {
      {"revision 7: the name moves from 36 to 32, the data stays at 288",
       TFileBuilder(7).Root("R").Object(8, "OVentFeature", "Sieben", block).Bytes(),
       TFileBuilder(6).Root("R").Object(8, "OVentFeature", "Sieben", block).Bytes(),
       {"OVentFeature"}},
      {"revision 3: a name field goes in and the data moves from 32 to 288",
       TFileBuilder(3).Root("").Object(8, "OVentFeature", "", block).Record(3, 15, 3, "", block).Bytes(),
       TFileBuilder(6)
           .Root("Assembly")
           .Object(8, "OVentFeature", "Vent 1", block)
           .Record(3, 15, 3, "Smooth 1", block)
           .Bytes(),
       {"OVentFeature", "OSmooth"}},
      {"revision 3: a form record reaching 512 cannot be moved and is written without its settings",
       TFileBuilder(3).Root("").Record(3, 15, 3, "", longBlock).Bytes(),
       TFileBuilder(6).Root("Assembly").Record(3, 15, 0, "Smooth 1").Bytes(),
       {},
       {"OSmooth"}},
      {"a fixed-size last record cut short is completed with zeros",
       TFileBuilder(6).Root("R").Record(3, 15, 3, "Glatt", cutBlock, 288 + 64).Bytes(),
       TFileBuilder(6).Root("R").Record(3, 15, 3, "Glatt", paddedBlock).Bytes(),
       {"OSmooth"}},
      {"a length far past the end keeps what the file holds",
       TFileBuilder(6).Root("R").Object(8, "OVentFeature", "Lang", block, 100000).Bytes(),
       TFileBuilder(6).Root("R").Object(8, "OVentFeature", "Lang", block).Bytes(),
       {"OVentFeature"}},
      {"a model node behind an inspection object without its class goes into it",
       TFileBuilder(6).Root("R").Object(12, "I3DDistance", "Abstand").Object(6, "PModelFeature", "Modell").Bytes(),
       TFileBuilder(6).Root("R").Object(12, "I3DDistance", "Abstand").Bytes(),
       {"I3DDistance"},
       {},
       {-1, -1, 1}},
  };
  // The header as TFileBuilder writes it.
  TGlobalMordanaProperty s;
  // Keeps the reads from changing the settings, which are shared by all cases. Each save then
  // writes the header set up here, whatever header the input had.
  s.AllowFileReset = false;
  // Edition 4 is stored as code 3, the value TFileBuilder puts at offset 260.
  s.Edition = 4;
  s.Build = "051117";
  s.AutoRebuild = true;
  s.AutoLoad = true;
  s.ExpansionState = 1;
  for (const TKeptCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAssyForm d;
    d.InitFeatureTree();
    sink.Clear();
    const TTreeFileReadResult result = ReadTreeFileBytes(d, c.File, s);
    EXPECT_EQ(result.KeptUnread, c.KeptUnread);
    EXPECT_EQ(result.NotKept, c.NotKept);
    // The user must be told the kinds of both lists, those kept unread and those saved without
    // their settings.
    for (const std::string& kind : c.KeptUnread) EXPECT_NE(sink.LastText().find(kind), std::string::npos);
    for (const std::string& kind : c.NotKept) EXPECT_NE(sink.LastText().find(kind), std::string::npos);
    if (!c.Parents.empty()) {
      EXPECT_EQ(Parents(d), c.Parents);
    }
    const std::vector<uint8_t> saved = BuildTreeFile(d, s);
    if (c.Parents.empty()) {
      // With Parents given, the model node's own properties make the output longer than the
      // expected start, so the sizes are compared only for the other cases.
      ASSERT_EQ(saved.size(), c.Saved.size());
    }
    ASSERT_GE(saved.size(), c.Saved.size());
    for (size_t i = 0; i < c.Saved.size(); ++i) ASSERT_EQ(saved[i], c.Saved[i]) << "at offset " << i;
  }
}

// The work of a load (tree order, links, names, model flow) grows with its
// records: 16 times the records may cost a few times 16 times the work, not
// the 256 times that relinking, renaming or reassigning the whole tree for
// every record costs. The records carry the names a saved tree has.
TEST_F(TreeFileTest, LoadingWorkGrowsLinearlyWithTheRecords) {
  // Builds a file with the given number of records behind the root, reads it and returns the
  // counted work. The records come in pairs, so the number must be even.
  auto work = [&](int32_t records, bool sources) {
    TFileBuilder file(6, 0, 0, 0);
    file.Root("R");
    for (int32_t i = 1; i <= records / 2; ++i) {
      const std::string n = std::to_string(i);
      if (sources)
        file.Object(7, "SFileFeature", "File " + n).Object(6, "PModelFeature", "Model " + n);
      else
        file.Object(8, "OMorph", "Morph " + std::to_string(2 * i - 1), StrengthBlock(i))
            .Object(8, "OMorph", "Morph " + std::to_string(2 * i), StrengthBlock(i));
    }
    TAssyForm d;
    d.InitFeatureTree();
    TGlobalMordanaProperty s;
    s.AllowFileReset = false;
    // Keeps the loading of model files out of the measurement.
    s.AutoLoad = false;
    const TTreeFileReadResult result = ReadTreeFileBytes(d, file.Bytes(), s);
    EXPECT_TRUE(result.Complete);
    EXPECT_EQ(d.FeatureTree.Count(), 1 + records);
    // Counts the document's tree passes and the tree's own steps instead of taking the time, so
    // the result does not depend on the speed or load of the machine.
    return static_cast<double>(d.GetTreePassCount() + d.FeatureTree.GetWorkCount());
  };
  for (const bool sources : {false, true}) {
    SCOPED_TRACE(sources ? "sources with their model nodes" : "small operation records");
    // With 16 times the records, linear work gives a ratio near 16, and the limit is 48. Work that
    // grows with the square of the records would give about 256.
    EXPECT_LT(work(16000, sources) / work(1000, sources), 3 * 16.0);
  }
}

// The read items are linked each to the one before it, as relinking the
// whole tree after every insert links them.
TEST_F(TreeFileTest, ReadItemsAreLinkedAsAWholeRelinkLinksThem) {
  TFileBuilder file(6, 0, 0, 0);
  file.Root("R");
  // Three equal groups of source, model node, operation and model node: twelve items behind the
  // root, with the first operation at index 3.
  for (int32_t i = 0; i < 3; ++i)
    file.Object(7, "SFileFeature", "Datei")
        .Object(6, "PModelFeature", "Modell")
        .Object(8, "OMorph", "Verformung", StrengthBlock(i))
        .Object(6, "PModelFeature", "Modell");
  TGlobalMordanaProperty s;
  s.AllowFileReset = false;
  s.AutoLoad = false;
  ReadTreeFileBytes(target, file.Bytes(), s);
  auto links = [&] {
    std::vector<std::vector<TObject*>> all;
    for (int32_t i = 0; i < target.FeatureTree.Count(); ++i) {
      IFeatureInterface* f = GetItemFeatureInterface(target.FeatureTree.GetItem(i));
      // Two lists for each item, dependants and then inputs, so item i has them at 2 * i and 2 * i
      // + 1. An item without the interface, or without a list, still adds empty entries; otherwise
      // the positions of the later items would shift.
      for (TFeatureLinkList* list : {f ? f->GetDependants() : nullptr, f ? f->GetInputs() : nullptr}) {
        all.emplace_back();
        for (int32_t k = 0; list && k < list->Count(); ++k) all.back().push_back(list->Get(k));
      }
    }
    return all;
  };
  const std::vector<std::vector<TObject*>> read = links();
  // The operation reads the model node before it.
  ASSERT_EQ(read[2 * 3 + 1], std::vector<TObject*>{target.FeatureTree.GetItem(2)});
  // Unlinking first makes LinkTree start from nothing. Links left over from the read would hide
  // any that it does not set. The items are the same objects before and after, so pointers can be
  // compared.
  target.UnlinkTree();
  target.LinkTree();
  EXPECT_EQ(read, links());
}

TEST_F(TreeFileTest, AFileThatCannotBeCreatedRaises) {
  // The folder does not exist, so the file cannot be opened. The error has to reach the caller,
  // and the writer must not create the folder on its way.
  EXPECT_THROW(WriteTreeFile(doc, dir.File("missing/tree.qvm"), settings), EStreamError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

}  // namespace
