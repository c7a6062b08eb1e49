// The feature-tree file against every cut and every changed byte, read with
// the program's own feature kinds: the trees the scanning edition ships
// (made by the build's tree maker) and a tree holding one item of every kind
// this build stores. No read may report a tree as complete while an item is
// missing, and a cut tree read as complete must hold the same settings as
// the whole one.
//
// A cut or a changed byte inside a record acts on that record and the few
// behind it; the records before it read the same whatever happens there.
// So each record is tried in a small tree of its own: the header, the root,
// the records before it that it needs to find its place, the record itself
// and, for changed bytes of its frame, the two behind it. Records with the
// same bytes (the shipped trees repeat most of theirs) are tried once. The
// header is tried in a whole tree.
//
// The records are shared out among a few tests of about the same work, so
// that a parallel test run finishes them together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using TBytes = std::vector<uint8_t>;

constexpr size_t kRecordsAt = 512;
constexpr size_t kNameAt = 32;
constexpr size_t kDataAt = 288;
// Valid flag, length, group, kind code and version.
constexpr size_t kFrameSize = 12;
// The records behind a changed one that a changed length may hide.
constexpr size_t kFollowers = 2;
// Shares run as tests of their own, side by side; each must end well within
// the test timeout on a loaded machine.
constexpr int kShards = 24;
// The bytes of a record that one piece of the work tries.
constexpr size_t kPiece = 256;

uint32_t U32At(const TBytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The records of a sound file.
std::vector<TBytes> RecordsOf(const TBytes& file) {
  std::vector<TBytes> records;
  for (size_t at = kRecordsAt; at + 6 <= file.size();) {
    const size_t end = std::min<size_t>(file.size(), at + U32At(file, at + 2));
    records.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return records;
}

// The kind a record stands for, for the failure messages: the kind name of
// an object record or an own one, else its group and code.
std::string RecordKind(const TBytes& record) {
  const bool own = record[0] == (kTreeFileOwnRecordFlag & 0xFF) && record[1] == kTreeFileOwnRecordFlag >> 8;
  const bool object = record[6] >= tgPartObject;
  if ((own || object) && record.size() > kDataAt) {
    const auto end = std::find(record.begin() + kDataAt, record.end(), kTreeFileKindNameEnd);
    if (end != record.end()) return std::string(record.begin() + kDataAt, end);
  }
  return "group " + std::to_string(record[6]) + " kind " + std::to_string(record[8] | record[9] << 8);
}

// The values a changed byte takes: a frame or header byte several (each bit
// of a count or flag matters), any other byte its complement.
std::vector<uint8_t> ChangedValues(uint8_t value, bool frame) {
  std::vector<uint8_t> values;
  const std::vector<uint8_t> candidates =
      frame ? std::vector<uint8_t>{0, 0xFF, static_cast<uint8_t>(value ^ 1), static_cast<uint8_t>(value ^ 0x10),
                                   static_cast<uint8_t>(value ^ 0x80)}
            : std::vector<uint8_t>{static_cast<uint8_t>(value ^ 0xFF)};
  for (uint8_t v : candidates)
    if (v != value && std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
  return values;
}

struct TLoad {
  bool Complete = false;
  int32_t Items = 0;
  TBytes Saved;
};

// One record to try: the tree in front of it, the record, and the records
// behind it for the changes of its frame.
struct TTask {
  std::string Where;
  TBytes Front;
  TBytes Record;
  TBytes Behind;
  int32_t Items = 0;
  int32_t Followers = 0;
  // Cuts and changes of its data (the first time this record is seen in
  // this place), changes of its frame (the first time with these followers).
  bool Data = false;
  bool Frame = false;
  // The bytes of the record that this task tries.
  size_t From = 0;
  size_t To = 0;
};

class TreeFileSweepBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterScanForms();
  }
  void SetUp() override {
    settings.AllowFileReset = false;
    settings.AutoLoad = false;
  }

  TLoad Load(const TBytes& file, bool save = false) {
    TAssyForm d;
    d.InitFeatureTree();
    TGlobalMordanaProperty s = settings;
    const TTreeFileReadResult r = ReadTreeFileBytes(d, file, s);
    TLoad load{r.Complete, r.ItemsAdded, {}};
    if (save && r.Complete) load.Saved = BuildTreeFile(d, s);
    // The forms post events as they are made; left in the queue, every
    // form's end would search a queue that grows with each load.
    QCoreApplication::processEvents();
    return load;
  }

  // The shipped trees, made from their listings by the build's tree maker.
  std::vector<std::pair<std::string, TBytes>> ShippedTrees() {
    const std::string maker = testsupport::ToolPath("scanning-tree-maker");
    EXPECT_FALSE(maker.empty());
    std::string listings;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::SourcePath("skins/trees")))
      if (entry.path().extension() == ".txt") listings += " '" + entry.path().string() + "'";
    const std::string made = testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker +
                                                     "'" + listings + " '" + dir.File("trees") + "' && echo made");
    EXPECT_NE(made.find("made"), std::string::npos);
    std::vector<std::pair<std::string, TBytes>> trees;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("trees")))
      if (entry.path().extension() == ".qvm")
        trees.emplace_back(entry.path().filename().string(), ReadWholeFile(entry.path().string()));
    std::sort(trees.begin(), trees.end());
    EXPECT_GE(trees.size(), 7u);
    return trees;
  }

  // A tree with one item of every kind that this build makes and a file
  // stores, each behind the one before. Missed: the kinds that would not go
  // in.
  TBytes EveryKindTree(std::vector<std::string>& kinds, std::vector<std::string>& missed) {
    TAssyForm d;
    d.InitFeatureTree();
    for (int32_t k = 1; k < kAssyFeatureCount; ++k) {
      const auto kind = static_cast<TAssyFeature>(k);
      if (kind == afILogo || !IsFeatureClassRegistered(FeatureClassName(kind))) continue;
      if (!IsFeatureObjectKind(kind) && !GetTreeFileCode(kind) && !IsOwnRecordKind(kind)) continue;
      const int32_t before = d.FeatureTree.Count();
      d.AddFeature(kind, d.FeatureTree.GetLast(), "NONE", /*asChild=*/false, /*ensureOutput=*/false);
      (d.FeatureTree.Count() > before ? kinds : missed).push_back(AssyFeatureName(kind));
    }
    return BuildTreeFile(d, settings);
  }

  // The tasks of every record of the trees, in the trees' order.
  void AddTasks(const std::string& tree, const TBytes& file, std::vector<TTask>& tasks) {
    std::vector<TBytes> records = RecordsOf(file);
    // Names change nothing of what is tried here: without them, records
    // that differ only in their names are tried once.
    for (size_t k = 1; k < records.size(); ++k)
      if (records[k].size() >= kDataAt) std::fill(records[k].begin() + kNameAt, records[k].begin() + kDataAt, 0);
    const TBytes header(file.begin(), file.begin() + kRecordsAt);
    const TLoad whole = Load(file);
    ASSERT_TRUE(whole.Complete) << tree << ": " << sink.LastText();
    ASSERT_EQ(whole.Items + 1, static_cast<int32_t>(records.size())) << tree;
    for (size_t k = 1; k < records.size(); ++k) {
      TTask task;
      task.Where = tree + ", " + RecordKind(records[k]);
      task.Record = records[k];
      // The fewest records before it with which it loads whole.
      for (size_t from = k;; --from) {
        task.Front = Tree(header, records, from, k);
        const TLoad load = Load(Concat(task.Front, task.Record));
        task.Items = static_cast<int32_t>(k - from + 1);
        if (load.Complete && load.Items == task.Items) break;
        ASSERT_GT(from, 1u) << task.Where << " does not load in its own tree";
      }
      for (size_t f = k + 1; f < records.size() && task.Followers < static_cast<int32_t>(kFollowers); ++f) {
        task.Behind.insert(task.Behind.end(), records[f].begin(), records[f].end());
        ++task.Followers;
      }
      const TBytes alone = Concat(task.Front, task.Record);
      const TLoad framed = Load(Concat(alone, task.Behind));
      if (!framed.Complete || framed.Items != task.Items + task.Followers) {
        // The followers need records before them that this tree lacks.
        task.Behind.clear();
        task.Followers = 0;
      }
      task.Data = data_.insert(alone).second;
      task.Frame = frame_.insert(Concat(alone, task.Behind)).second;
      // A large record is tried in pieces, so that the shares stay even.
      const size_t end = task.Data ? task.Record.size() : task.Frame ? kFrameSize : 0;
      for (size_t from = 0; from < end; from += kPiece) {
        tasks.push_back(task);
        tasks.back().From = from;
        tasks.back().To = std::min(end, from + kPiece);
      }
    }
  }

  void Sweep(const TTask& task) {
    SCOPED_TRACE(task.Where);
    const TBytes& record = task.Record;
    const TBytes alone = Concat(task.Front, record);
    const size_t at0 = task.Front.size();
    if (task.Data) {
      const TBytes intact = Load(alone, /*save=*/true).Saved;
      // Cut at its first byte, the tree simply ends with the record before.
      for (size_t at = std::max<size_t>(task.From, 1); at < task.To; ++at) {
        const TLoad load = Load(TBytes(alone.begin(), alone.begin() + static_cast<std::ptrdiff_t>(at0 + at)), true);
        if (!load.Complete) continue;
        if (load.Items != task.Items)
          Fail("cut at byte " + std::to_string(at) + ": complete with " + std::to_string(load.Items) + " of " +
               std::to_string(task.Items) + " items");
        else if (load.Saved != intact)
          Fail("cut at byte " + std::to_string(at) + ": complete, but settings differ from the whole record's");
      }
    }
    // A changed byte of the data acts on this record alone; one of the frame
    // may hide or cut the records behind it.
    const TBytes framed = Concat(alone, task.Behind);
    for (size_t at = task.From; at < task.To; ++at) {
      const bool frame = at < kFrameSize;
      if (!(frame ? task.Frame : task.Data)) continue;
      const TBytes& base = frame ? framed : alone;
      const int32_t expected = task.Items + (frame ? task.Followers : 0);
      for (uint8_t value : ChangedValues(record[at], frame)) {
        TBytes bytes = base;
        bytes[at0 + at] = value;
        const TLoad load = Load(bytes);
        if (load.Complete && load.Items < expected)
          Fail("byte " + std::to_string(at) + " set to " + std::to_string(value) + ": complete with " +
               std::to_string(load.Items) + " of " + std::to_string(expected) + " items");
      }
    }
  }

  // The header, the root and the records From to before Last.
  static TBytes Tree(const TBytes& header, const std::vector<TBytes>& records, size_t from, size_t last) {
    TBytes bytes = Concat(header, records[0]);
    for (size_t i = from; i < last; ++i) bytes.insert(bytes.end(), records[i].begin(), records[i].end());
    return bytes;
  }
  void Fail(const std::string& what) {
    if (++failures_ <= 40) ADD_FAILURE() << what;
  }

  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TGlobalMordanaProperty settings;
  std::set<TBytes> data_, frame_;
  int failures_ = 0;
};

class TreeFileSweep : public TreeFileSweepBase, public ::testing::WithParamInterface<int> {};

// Every record of the shipped trees and of the every-kind tree; this test
// takes its share of them.
TEST_P(TreeFileSweep, RecordsCutAndChanged) {
  std::vector<TTask> tasks;
  for (const auto& [name, file] : ShippedTrees()) {
    AddTasks(name, file, tasks);
    if (HasFatalFailure()) return;
  }
  std::vector<std::string> kinds, missed;
  const TBytes every = EveryKindTree(kinds, missed);
  // Each kind that a file stores goes into a plain tree.
  for (const std::string& kind : missed) ADD_FAILURE() << kind << " does not go into a tree";
  EXPECT_GT(kinds.size(), 80u);
  AddTasks("every kind", every, tasks);
  if (HasFatalFailure()) return;

  // Each share takes every kShards-th piece: the pieces of a large record
  // go to all shares alike.
  size_t mine = 0, bytes = 0;
  for (size_t t = static_cast<size_t>(GetParam()); t < tasks.size(); t += kShards) {
    ++mine;
    bytes += tasks[t].To - tasks[t].From;
    Sweep(tasks[t]);
  }
  std::printf("%zu of %zu pieces, %zu bytes; every kind: %zu kinds\n", mine, tasks.size(), bytes, kinds.size());
}

INSTANTIATE_TEST_SUITE_P(Shares, TreeFileSweep, ::testing::Range(0, kShards));

using TreeFileSweepHeader = TreeFileSweepBase;

// Every byte of the header of the smallest shipped tree, cut and changed.
TEST_F(TreeFileSweepHeader, HeaderCutAndChanged) {
  std::vector<std::pair<std::string, TBytes>> trees = ShippedTrees();
  ASSERT_FALSE(trees.empty());
  const TBytes& file = std::min_element(trees.begin(), trees.end(), [](const auto& a, const auto& b) {
                         return a.second.size() < b.second.size();
                       })->second;
  const int32_t items = static_cast<int32_t>(RecordsOf(file).size()) - 1;
  for (size_t at = 0; at < kRecordsAt; ++at) {
    const TLoad cut = Load(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)));
    if (cut.Complete && cut.Items < items) Fail("header cut at byte " + std::to_string(at));
    const bool field = at >= 256 && at < 272;
    for (uint8_t value : ChangedValues(file[at], field)) {
      TBytes bytes = file;
      bytes[at] = value;
      const TLoad load = Load(bytes);
      if (load.Complete && load.Items < items)
        Fail("header byte " + std::to_string(at) + " set to " + std::to_string(value) + ": complete with " +
             std::to_string(load.Items) + " of " + std::to_string(items) + " items");
    }
  }
}

}  // namespace
