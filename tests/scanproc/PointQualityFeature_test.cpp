// The point-quality feature on a generated gauge block: the plane pairs and
// the measured pair, ten slots for eleven links, the log in the user's data
// folder, a rebuild without links, a link whose node went, the links
// through XML settings and the legacy tree-file record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <regex>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "scanproc/PointQualityFixtures.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"

namespace {

using pqtest::Lines;
using pqtest::TDataRoot;
using pqtest::TQualityScene;

int CountLines(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  int n = 0;
  for (const std::string& l : lines) n += std::regex_match(l, re) ? 1 : 0;
  return n;
}

std::vector<std::string> FileLines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

const char kStatistics[] = R"(Mean         : +-?\d+\.\d{4}, Std          : +\d+\.\d{4}, MeanAbs      : +\d+\.\d{4})";

// The block's faces are 10 apart along x and 16 along z.
struct TPairCase {
  float ReferenceDistance;
  int Pairs;
  // |Mean| of the pair measured; 0 for no pair, when plane 0 is measured
  // twice (against its opposite face, as every plane is).
  double PairDistance;
};

TEST(PointQualityFeature, PlanePairsAndTheMeasuredPair) {
  const TPairCase cases[] = {
      // Outside 8.2 .. 9.8 both pairs qualify; the faces at right angles
      // (8 and 5 from each other's centre) face no opposite way.
      {-1, 2, 0},
      {10, 1, 10},
      {16.5f, 1, 16},
      {0, 0, 0},
  };
  for (const TPairCase& c : cases) {
    TDataRoot root;
    TQualityScene s;
    s.LinkBlock();
    s.Feature->ReferenceDistance = c.ReferenceDistance;
    s.Feature->Rebuild();
    ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
    const std::vector<std::string> lines = Lines(s.Feature->ResultLines);
    SCOPED_TRACE(testing::PrintToString(lines));
    EXPECT_EQ(CountLines(lines, R"(Angle between plane \d and \d :  )"), c.Pairs);
    // Opposite within a small fraction of a degree.
    EXPECT_EQ(CountLines(lines, R"(Angle                                      : -?0\.0\d{5} )"), c.Pairs);
    EXPECT_EQ(CountLines(lines, R"(Angle around rotation axis      : -?\d+\.\d{6} )"), c.Pairs);
    EXPECT_EQ(CountLines(lines, R"(Angle around swing axis         : -?\d+\.\d{6} )"), c.Pairs);
    ASSERT_EQ(lines.size(), 4u * c.Pairs + 6) << "the pairs, the name, two planes and the dashes";
    EXPECT_EQ(lines[4 * c.Pairs], "Scan 1");
    EXPECT_TRUE(std::regex_match(lines[4 * c.Pairs + 1], std::regex(R"(Plane \d \(# \d+\):)")));
    EXPECT_TRUE(std::regex_match(lines[4 * c.Pairs + 2], std::regex(kStatistics)));
    EXPECT_TRUE(std::regex_match(lines[4 * c.Pairs + 4], std::regex(kStatistics)));
    EXPECT_EQ(lines.back(), std::string(28, '-'));
    const TijPointCloudQualityComponentA& q = *s.Feature->Slot(0).Component;
    if (c.PairDistance > 0) {
      EXPECT_NEAR(std::fabs(q.GetMean()), c.PairDistance, 0.01);
    }
    if (c.Pairs == 0) {
      EXPECT_EQ(s.Feature->PairPlaneA(), 0);
      EXPECT_EQ(s.Feature->PairPlaneB(), 0);
      EXPECT_EQ(lines[2], lines[4]);
    }
    EXPECT_GT(std::fabs(q.GetMean()), 9.9);
    EXPECT_LT(q.Std, 0.05);
    EXPECT_GT(s.Feature->MaxDistanceFound, 0);
    // The last line with a mean beyond 9.5 goes to the log.
    const std::vector<std::string> log = FileLines(root.LogFile());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(std::regex_match(log[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d; (.*))")));
    EXPECT_EQ(log[0].substr(21), lines[4 * c.Pairs + 4]) << log[0];
  }
}

TEST(PointQualityFeature, AllPlanesWithoutBoxFitting) {
  TDataRoot root;
  TQualityScene s;
  s.LinkBlock(0.02f);
  s.Feature->BoxFitting = false;
  s.Feature->Rebuild();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  const std::vector<std::string> lines = Lines(s.Feature->ResultLines);
  SCOPED_TRACE(testing::PrintToString(lines));
  // The name, all planes with its line twice, four planes, the dashes.
  ASSERT_EQ(lines.size(), 1u + 3 + 4 * 2 + 1);
  EXPECT_EQ(CountLines(lines, R"(Angle.*)"), 0);
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(All planes \(# \d+\):)")));
  EXPECT_EQ(lines[2], lines[3]);
  EXPECT_EQ(CountLines(lines, R"(Plane [0-3] \(# \d+\):)"), 4);
  // Each point against its own plane: the noise.
  const TijPointCloudQualityComponentA& q = *s.Feature->Slot(0).Component;
  EXPECT_LT(std::fabs(q.GetMean()), 0.01);
  EXPECT_NEAR(q.Std, 0.02, 0.005);
}

TEST(PointQualityFeature, LowQualityPointsLeaveTheOutputFirst) {
  TDataRoot root;
  TQualityScene s;
  s.LinkBlock();
  // Every other point seen by one camera only.
  int i = 0;
  for (TSysVertex* v : s.Input.Vertices)
    v->SetExtendedScanData({0, 0, 1}, {0, 0, 0}, 0, 0, 1, 0, i++ % 2 ? 20.0f : 30.0f);
  s.Feature->RemoveLowQuality = true;
  s.Feature->LowQualityLimit = 30;
  s.Feature->Rebuild();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  EXPECT_EQ(s.Output.Vertices.Count, (s.Input.Vertices.Count + 1) / 2);
  s.Feature->LowQualityLimit = 20;
  s.Feature->Rebuild();
  EXPECT_EQ(s.Output.Vertices.Count, s.Input.Vertices.Count);
}

TEST(PointQualityFeature, ElevenLinksMeasureTen) {
  TDataRoot root;
  TQualityScene s;
  pqtest::MakeGaugeBlock(s.Input, 10, 16, 0);
  std::vector<TPModelFeature*> nodes;
  for (int i = 1; i <= 11; ++i) {
    nodes.push_back(s.AddNode("Scan " + std::to_string(i)));
    // Each scan a little larger than the one before.
    pqtest::MakeGaugeBlock(*nodes.back()->GetModel(), 10 + 0.02f * i, 16 + 0.02f * i, 0);
    s.Feature->LinkFeature(nodes.back());
  }
  ASSERT_EQ(s.Feature->GetLinks().size(), 11u);
  EXPECT_EQ(s.Feature->GetInputs()->Count(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.Feature->Slot(i).Link, nodes[size_t(i)]);
  s.Feature->BoxFitting = false;
  s.Feature->Rebuild();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  const std::vector<std::string> lines = Lines(s.Feature->ResultLines);
  EXPECT_EQ(CountLines(lines, "-{28}"), 10);
  EXPECT_EQ(CountLines(lines, "Scan 11"), 0);
  EXPECT_EQ(CountLines(lines, "Scan 10"), 1);
  // The largest of the ten measured sets the largest distance found: each
  // face of the tenth scan lies 0.1 outside the input's.
  EXPECT_NEAR(s.Feature->MaxDistanceFound, 0.1, 0.002);
}

TEST(PointQualityFeature, EachRebuildAppendsToTheLogLoadedAtCreation) {
  TDataRoot root;
  std::filesystem::create_directories(std::filesystem::path(root.LogFile()).parent_path());
  {
    std::ofstream old(root.LogFile());
    old << "2020-01-02 03.04.05; an older test\r\n";
  }
  TQualityScene s;
  EXPECT_EQ(s.Feature->LogLines.Count(), 1);
  s.LinkBlock();
  s.Feature->ReferenceDistance = 10;
  s.Feature->Rebuild();
  s.Feature->Rebuild();
  const std::vector<std::string> log = FileLines(root.LogFile());
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "2020-01-02 03.04.05; an older test");
  EXPECT_NE(log[1].find("; Mean         : "), std::string::npos) << log[1];
  EXPECT_EQ(log[2].substr(19), log[1].substr(19));
  EXPECT_EQ(s.Feature->LogLines.Count(), 3);
  s.Feature->WriteLog = false;
  s.Feature->Rebuild();
  EXPECT_EQ(FileLines(root.LogFile()).size(), 3u);
}

TEST(PointQualityFeature, TheLogFolderIsMadeInTheDataFolder) {
  TDataRoot root;
  ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(root.LogFile()).parent_path()));
  EXPECT_EQ(TOPointQualityFeature::LogFileName(), root.LogFile());
  TQualityScene s;
  EXPECT_EQ(s.Feature->LogLines.Count(), 0);
  s.LinkBlock();
  s.Feature->Rebuild();
  EXPECT_EQ(FileLines(root.LogFile()).size(), 1u);
}

TEST(PointQualityFeature, WithoutLinksOnlyTheCopyIsMade) {
  TDataRoot root;
  TQualityScene s;
  pqtest::MakeGaugeBlock(s.Input, 10, 16, 0.01f);
  s.Feature->ResultLines.Add("from before");
  s.Feature->Rebuild();
  EXPECT_TRUE(s.Feature->GetRebuildSucceeded());
  EXPECT_EQ(s.Output.Vertices.Count, s.Input.Vertices.Count);
  EXPECT_EQ(Lines(s.Feature->ResultLines), std::vector<std::string>{"from before"});
  EXPECT_FALSE(std::filesystem::exists(root.LogFile()));
}

// The plane gauge is measured as the estimated planes are; the AU gauge has
// nothing to fit and is refused with the reason, nothing measured or logged.
TEST(PointQualityFeature, GaugeReferencesMeasureOrRefuse) {
  std::vector<std::string> planeLines;
  for (const uint8_t type : {qrEstimatedPlanes, qrMitutoyoGauge, qrAUGauge}) {
    TDataRoot root;
    TQualityScene s;
    s.LinkBlock();
    s.Feature->ReferenceType = type;
    s.Feature->ReferenceDistance = 10;
    s.Feature->Rebuild();
    SCOPED_TRACE(static_cast<int>(type));
    if (type == qrAUGauge) {
      EXPECT_FALSE(s.Feature->GetRebuildSucceeded());
      EXPECT_EQ(s.Errors, std::vector<std::string>{"Unable to calculate point quality: The AU Gauge reference cannot "
                                                   "be measured; choose another reference."});
      EXPECT_FALSE(std::filesystem::exists(root.LogFile()));
      continue;
    }
    ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
    EXPECT_NEAR(std::fabs(s.Feature->Slot(0).Component->GetMean()), 10, 0.01);
    const std::vector<std::string> lines = Lines(s.Feature->ResultLines);
    if (planeLines.empty())
      planeLines = lines;
    else
      EXPECT_EQ(lines, planeLines);
  }
}

// The scanner test measures the top 25 mm of the input, cut from a copy:
// the user's scan stays whole, and every rebuild measures the cut until the
// links are cleared.
TEST(PointQualityFeature, TheScannerTestCutsACopyOfTheInput) {
  TDataRoot root;
  TQualityScene s;
  TSysModel top, low;
  pqtest::MakeBlockMesh(top, 10);
  pqtest::MakeBlockMesh(low, 10);
  low.Vertices.TranslateXYZ(0, -30, 0);
  s.Input.AppendModel(top, /*SelectedOnly=*/false);
  s.Input.AppendModel(low, /*SelectedOnly=*/false);
  const int32_t facets = s.Input.Facets.Count;
  s.Feature->PostRebuildPtQc();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  EXPECT_EQ(s.Input.Facets.Count, facets) << "the input is not cut";
  EXPECT_EQ(s.Output.Facets.Count, top.Facets.Count) << "the top block is measured";
  EXPECT_GT(s.Feature->Slot(0).Component->GetPointsInHist(), 0);
  EXPECT_EQ(s.Feature->Slot(0).Component->PointCloudReference->Vertices.Count, top.Vertices.Count);
  s.Feature->Rebuild();
  EXPECT_EQ(s.Output.Facets.Count, top.Facets.Count);
  s.Feature->ClearLinks();
  s.Feature->Rebuild();
  EXPECT_EQ(s.Output.Facets.Count, facets) << "without the test the whole input again";
}

TEST(PointQualityFeature, ALinkWhoseNodeWentFailsTheMeasurement) {
  TDataRoot root;
  TQualityScene s;
  TPModelFeature* scan = s.LinkBlock();
  TFeatureTreeItem* item = scan->GetTreeItem();
  item->SetData(nullptr);
  delete scan;
  ASSERT_EQ(s.Feature->GetLinks().size(), 1u);
  EXPECT_EQ(s.Feature->GetLinks()[0], nullptr);
  EXPECT_EQ(s.Feature->Slot(0).Component->PointCloudReference, nullptr);
  s.Feature->Rebuild();
  EXPECT_FALSE(s.Feature->GetRebuildSucceeded());
  ASSERT_EQ(s.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "Unable to calculate point quality: No points in the planes.");
  EXPECT_FALSE(std::filesystem::exists(root.LogFile()));
  s.Feature->ClearLinks();
  EXPECT_TRUE(s.Feature->GetLinks().empty());
  EXPECT_EQ(s.Feature->Slot(0).Component, nullptr);
}

TEST(PointQualityFeature, LinksGoThroughXmlSettings) {
  TDataRoot root;
  TQualityScene s;
  TPModelFeature* a = s.AddNode("Scan 1");
  TPModelFeature* b = s.AddNode("Scan 2");
  s.Feature->LinkFeature(b);
  s.Feature->LinkFeature(a);
  s.Feature->MaxDistance = 0.25;
  pugi::xml_document doc;
  pugi::xml_node node = XMLWriteObject(doc, "", s.Feature, /*utf8=*/false);
  EXPECT_STREQ(XMLFindNamedChild(node, "FeatureLinks:").attribute("value").value(), "2");
  EXPECT_STREQ(XMLFindNamedChild(node, "FeatureLink 0: ").attribute("value").value(),
               std::to_string(s.Doc.GetFeatureIndex(b)).c_str());

  // A second feature of the same document reads them and, once the tree is
  // read, links the same nodes.
  TFeatureTreeItem* item = s.Doc.FeatureTree.Add(nullptr, "Point quality 2");
  auto* copy = new TOPointQualityFeature(&s.Doc);
  item->SetData(copy);
  copy->SetTreeItem(item);
  XMLReadExistingObject(node, copy, TOPointQualityFeature::StaticClassInfo(), /*utf8=*/false);
  EXPECT_EQ(copy->MaxDistance, 0.25);
  EXPECT_TRUE(copy->GetLinks().empty());
  copy->ResolveReferences();
  ASSERT_EQ(copy->GetLinks().size(), 2u);
  EXPECT_EQ(copy->GetLinks()[0], b);
  EXPECT_EQ(copy->GetLinks()[1], a);
  EXPECT_EQ(copy->Slot(1).Name, "Scan 1");
  EXPECT_GE(copy->GetInputs()->IndexOf(a), 0);

  // An index that names no model node, or none, gives an empty link; a
  // count beyond the stored links is refused.
  XMLFindNamedChild(node, "FeatureLink 0: ").attribute("value") = "0";
  XMLFindNamedChild(node, "FeatureLink 1: ").attribute("value") = std::to_string(s.Doc.GetFeatureIndex(copy)).c_str();
  XMLReadExistingObject(node, copy, TOPointQualityFeature::StaticClassInfo(), /*utf8=*/false);
  copy->ResolveReferences();
  EXPECT_EQ(copy->GetLinks(), (std::vector<TPModelFeature*>{nullptr, nullptr}));
  XMLFindNamedChild(node, "FeatureLinks:").attribute("value") = "9999999";
  EXPECT_ANY_THROW(XMLReadExistingObject(node, copy, TOPointQualityFeature::StaticClassInfo(), /*utf8=*/false));
}

// A document of two model nodes and the feature behind them, messages
// recorded.
struct TTwoScansAndTheFeature {
  TTwoScansAndTheFeature() {
    doc.InitFeatureTree();
    a = doc.InsertFeature(afPModelFeature, doc.GetRootItem(), "Scan 1", false, false, false);
    b = doc.InsertFeature(afPModelFeature, GetFeatureInterface(a)->GetTreeItem(), "Scan 2", false, false, false);
    f = dynamic_cast<TOPointQualityFeature*>(
        doc.InsertFeature(afOPointCloudQuality, GetFeatureInterface(b)->GetTreeItem(), "NONE", false, false, false));
  }
  TDataRoot root;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  TObject* a = nullptr;
  TObject* b = nullptr;
  TOPointQualityFeature* f = nullptr;
};

// A file read into Into (fresh): the feature at the fourth item, nil when
// the read failed or the item holds none.
TOPointQualityFeature* ReadBack(TAssyForm& into, const std::vector<uint8_t>& file, TGlobalMordanaProperty& settings) {
  into.InitFeatureTree();
  if (!ReadTreeFileBytes(into, file, settings).Complete || into.FeatureTree.Count() < 4) return nullptr;
  return dynamic_cast<TOPointQualityFeature*>(into.FeatureTree.GetItem(3)->GetData());
}

// The feature's block in the tree file: the published properties, the
// settings the editor sets and the links; saved again byte for byte. The
// object record of earlier writers holds nothing behind the kind's name and
// reads as the defaults.
TEST(PointQualityFeature, TheTreeFileKeepsTheSettingsAndTheLinks) {
  TTwoScansAndTheFeature scene;
  TAssyForm& doc = scene.doc;
  TOPointQualityFeature* f = scene.f;
  ASSERT_NE(f, nullptr);
  f->LinkFeature(dynamic_cast<TFeature*>(scene.b));
  f->LinkFeature(dynamic_cast<TFeature*>(scene.a));
  f->MaxDistance = 0.3;
  f->MaxNumberPlanes = 6;
  f->UseScanlineMarks = true;
  f->ReferenceType = qrSphere;
  f->BoxFitting = false;
  f->ReferenceDistance = 9.0f;
  f->TestThreshold = 0.05f;
  f->RemoveLowQuality = true;
  f->LowQualityLimit = 0.4f;
  f->WriteLog = false;
  TGlobalMordanaProperty settings;
  const std::vector<uint8_t> file = BuildTreeFile(doc, settings);

  TAssyForm target;
  TOPointQualityFeature* read = ReadBack(target, file, settings);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->MaxDistance, 0.3);
  EXPECT_EQ(read->MaxNumberPlanes, 6);
  EXPECT_TRUE(read->UseScanlineMarks);
  EXPECT_EQ(read->ReferenceType, qrSphere);
  EXPECT_FALSE(read->BoxFitting);
  EXPECT_EQ(read->ReferenceDistance, 9.0f);
  EXPECT_EQ(read->TestThreshold, 0.05f);
  EXPECT_TRUE(read->RemoveLowQuality);
  EXPECT_EQ(read->LowQualityLimit, 0.4f);
  EXPECT_FALSE(read->WriteLog);
  auto* b2 = dynamic_cast<TPModelFeature*>(target.FeatureTree.GetItem(2)->GetData());
  auto* a2 = dynamic_cast<TPModelFeature*>(target.FeatureTree.GetItem(1)->GetData());
  EXPECT_EQ(read->GetLinks(), (std::vector<TPModelFeature*>{b2, a2}));
  EXPECT_GE(read->GetInputs()->IndexOf(a2), 0);
  EXPECT_EQ(read->Slot(0).Name, target.FeatureTree.GetItem(2)->GetText());
  EXPECT_EQ(BuildTreeFile(target, settings), file) << "saved again byte for byte";

  // The record as earlier writers wrote it: the kind's name and nothing.
  const std::string kind = "OPointCloudQuality\xA3";
  const std::vector<uint8_t> name(kind.begin(), kind.end());
  const auto at = std::search(file.begin(), file.end(), name.begin(), name.end());
  ASSERT_NE(at, file.end());
  const size_t start = static_cast<size_t>(at - file.begin()) - kTreeFileDataOffset;
  std::vector<uint8_t> older(file.begin(), at + static_cast<std::ptrdiff_t>(name.size()));
  const auto length = static_cast<uint32_t>(older.size() - start);
  for (int k = 0; k < 4; ++k) older[start + 2 + size_t(k)] = static_cast<uint8_t>(length >> (8 * k));
  TAssyForm old;
  TOPointQualityFeature* plain = ReadBack(old, older, settings);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->MaxDistance, 0.5);
  EXPECT_EQ(plain->ReferenceType, qrEstimatedPlanes);
  EXPECT_TRUE(plain->GetLinks().empty());
}

// The tree of a model node pair and the feature, its feature record
// replaced by one of the time when the feature was an edit form.
std::vector<uint8_t> WithLegacyRecord(std::vector<uint8_t> file, size_t recordIndex,
                                      const std::vector<int32_t>& links) {
  size_t at = kTreeFileRecordsStart;
  for (size_t i = 0; i < recordIndex; ++i) at += TByteReader(std::span(file).subspan(at + 2)).ReadU32();
  const size_t length = TByteReader(std::span(file).subspan(at + 2)).ReadU32();
  std::vector<uint8_t> record(kTreeFileDataOffset + 480, 0);
  std::copy(file.begin() + static_cast<std::ptrdiff_t>(at + kTreeFileNameOffset),
            file.begin() + static_cast<std::ptrdiff_t>(at + kTreeFileNameOffset + 256),
            record.begin() + kTreeFileNameOffset);
  std::vector<uint8_t> head;
  TByteWriter frame(head);
  frame.WriteU16(1);
  frame.WriteU32(static_cast<uint32_t>(record.size()));
  frame.WriteU16(tgOperationForm);
  frame.WriteU16(54);
  frame.WriteU16(1);
  frame.Flush();
  std::copy(head.begin(), head.end(), record.begin());
  std::vector<uint8_t> block;
  TByteWriter data(block);
  for (uint8_t b : {0, 1, 1, 0}) data.WriteU8(b);  // key feature, gauge, only selected
  data.WriteF32(0.75f);
  for (int i = 0; i < 10; ++i) data.WriteI32(i < static_cast<int>(links.size()) ? links[size_t(i)] : 0);
  data.Flush();
  std::copy(block.begin(), block.end(), record.begin() + kTreeFileDataOffset);
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + length));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), record.begin(), record.end());
  return file;
}

TEST(PointQualityFeature, LegacyRecordGivesSettingsAndLinks) {
  TTwoScansAndTheFeature scene;
  TAssyForm& doc = scene.doc;
  ASSERT_NE(scene.f, nullptr);
  ASSERT_EQ(doc.FeatureTree.Count(), 4);
  TGlobalMordanaProperty settings;
  const std::vector<uint8_t> legacy = WithLegacyRecord(BuildTreeFile(doc, settings), 3, {2, 1, 3});

  TAssyForm target;
  target.InitFeatureTree();
  TGlobalMordanaProperty readSettings;
  const TTreeFileReadResult result = ReadTreeFileBytes(target, legacy, readSettings);
  EXPECT_TRUE(result.Complete) << testing::PrintToString(result.Problems);
  ASSERT_EQ(target.FeatureTree.Count(), 4);
  auto* read = dynamic_cast<TOPointQualityFeature*>(target.FeatureTree.GetItem(3)->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(target.FeatureTree.GetItem(3)->GetText(), "Point Cloud Quality 1");
  EXPECT_TRUE(read->OnlySelected);
  EXPECT_EQ(read->MaxDistance, 0.75);
  // Index 3 is the feature itself, no model node.
  EXPECT_EQ(read->GetLinks(), (std::vector<TPModelFeature*>{
                                  dynamic_cast<TPModelFeature*>(target.FeatureTree.GetItem(2)->GetData()),
                                  dynamic_cast<TPModelFeature*>(target.FeatureTree.GetItem(1)->GetData()), nullptr}));

  // Saved again, the feature is a feature object record that keeps its
  // kind, its settings and its links.
  const std::vector<uint8_t> again = BuildTreeFile(target, readSettings);
  TAssyForm third;
  TOPointQualityFeature* reread = ReadBack(third, again, readSettings);
  ASSERT_NE(reread, nullptr);
  EXPECT_TRUE(reread->OnlySelected);
  EXPECT_EQ(reread->MaxDistance, 0.75);
  EXPECT_EQ(reread->GetLinks(), (std::vector<TPModelFeature*>{
                                    dynamic_cast<TPModelFeature*>(third.FeatureTree.GetItem(2)->GetData()),
                                    dynamic_cast<TPModelFeature*>(third.FeatureTree.GetItem(1)->GetData()), nullptr}));
  EXPECT_EQ(BuildTreeFile(third, readSettings), again);

  // A record cut short anywhere in its block keeps its item and the
  // defaults.
  size_t start = kTreeFileRecordsStart;
  for (int i = 0; i < 3; ++i) start += TByteReader(std::span(legacy).subspan(start + 2)).ReadU32();
  for (const size_t keep : {size_t(0), size_t(3), size_t(6), size_t(20), size_t(47)}) {
    std::vector<uint8_t> cut(legacy.begin(),
                             legacy.begin() + static_cast<std::ptrdiff_t>(start + kTreeFileDataOffset + keep));
    const uint32_t length = static_cast<uint32_t>(kTreeFileDataOffset + keep);
    for (int k = 0; k < 4; ++k) cut[start + 2 + size_t(k)] = static_cast<uint8_t>(length >> (8 * k));
    TAssyForm short_;
    short_.InitFeatureTree();
    ReadTreeFileBytes(short_, cut, readSettings);
    ASSERT_EQ(short_.FeatureTree.Count(), 4) << keep;
    auto* kept = dynamic_cast<TOPointQualityFeature*>(short_.FeatureTree.GetItem(3)->GetData());
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->OnlySelected);
    EXPECT_TRUE(kept->GetLinks().empty());
  }

  // A version the reader does not know leaves the defaults.
  std::vector<uint8_t> unknown = legacy;
  size_t at = kTreeFileRecordsStart;
  for (int i = 0; i < 3; ++i) at += TByteReader(std::span(unknown).subspan(at + 2)).ReadU32();
  unknown[at + 10] = 2;
  TAssyForm fourth;
  fourth.InitFeatureTree();
  ReadTreeFileBytes(fourth, unknown, readSettings);
  auto* other = dynamic_cast<TOPointQualityFeature*>(fourth.FeatureTree.GetItem(3)->GetData());
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->OnlySelected);
  EXPECT_TRUE(other->GetLinks().empty());
}

}  // namespace
