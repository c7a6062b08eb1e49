// The place-components feature in a real document: behind an opened shell,
// linked to the shell's model node, with a main electronics (whose plane
// cuts the shell) and a part added across the wall; rebuilt, the tree file
// written and read into a second document, and rebuilt there to the same
// binary STL (a fillet link naming a model node resolving to none). A tree
// file whose component list is damaged reads the components before the
// damage, names it in the problem list and goes on with the next record.
// The output node shown and hidden for the editor.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "tests/hearing/qt/ShellFormFixtures.h"

namespace {

std::vector<uint8_t> PlaceDocumentSTL(TSysModel& model) {
  TMemoryStream s;
  model.SaveToSTLStream(s, nullptr);
  std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

class PlaceComponentsDocument : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override { RegisterPlaceComponentsFeature(); }
};

TEST_F(PlaceComponentsDocument, ReopenedTreeRebuildsToTheSameModel) {
  auto* f = dynamic_cast<TOPlaceComponentsFeature*>(
      doc.InsertFeature(afOPlaceComponentsFeature, model, "NONE", false, false, true));
  ASSERT_NE(f, nullptr);
  // The opened file's node is a form: the links take the model feature of a
  // node of their own, last in the tree.
  EXPECT_FALSE(f->LinkInnerShell(dynamic_cast<TFeature*>(model->GetData())));
  auto* node = dynamic_cast<TPModelFeature*>(
      doc.AddFeature(afPModelFeature, doc.GetRootItem(), "Faceplate", /*asChild=*/true, /*ensureOutput=*/false));
  ASSERT_NE(node, nullptr);
  component_test::WriteBox(dir.File("plate.stl"), {-7, 3.5f, -4}, {7, 5, 4});
  node->GetModel()->LoadFromFile(dir.File("plate.stl"), nullptr, 0, 100, false);
  node->SetState(rsBuilt);
  EXPECT_TRUE(f->LinkInnerShell(node));
  EXPECT_TRUE(f->LinkFacePlate(node));

  const std::string mainFile = dir.File("main.stl");
  component_test::WriteBox(mainFile, {-2, -1, -2}, {2, 1, 2});
  auto* main = new THearingInstrumentMainElectronicsComponent();
  main->SetVisualModel(mainFile);
  f->Components().Add(main);
  // Across the wall at x = 6 .. 7, below the electronics' plane.
  const std::string partFile = dir.File("part.stl");
  component_test::WriteBox(partFile, {5, -2.5f, -1}, {9, -1.5f, 1});
  auto* part = new THearingInstrumentFreeFloatingComponent();
  part->SetAdditiveModel(partFile);
  f->Components().Add(part);

  f->Rebuild();
  ASSERT_TRUE(f->GetRebuildSucceeded()) << messages.LastText();
  auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel());
  ASSERT_NE(output, nullptr);
  ASSERT_GT(output->Facets.Count, 0);
  float maxX = -1e30f, maxY = -1e30f;
  for (TSysVertex* v : output->Vertices) {
    maxX = std::max(maxX, v->X);
    maxY = std::max(maxY, v->Y);
  }
  EXPECT_NEAR(maxX, 9, 1e-4) << "the part was added";
  EXPECT_LT(maxY, 1e-3f) << "the shell was cut at the electronics' plane";
  const std::vector<uint8_t> first = PlaceDocumentSTL(*output);

  // A fillet link that the file names by the index of a model node.
  f->SetFeatureLinkFillet(static_cast<uint16_t>(doc.GetFeatureIndex(node)));
  ASSERT_NE(f->GetFeatureLinkFillet(), 0);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOPlaceComponentsFeature>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->Components().Count(), 2);
  EXPECT_NE(dynamic_cast<THearingInstrumentMainElectronicsComponent*>(again->Components().GetComponent(0)), nullptr);
  EXPECT_EQ(again->Components().GetComponent(1)->GetAdditiveModel(), partFile);
  EXPECT_NE(again->GetInnerShellLink(), nullptr);
  EXPECT_EQ(again->GetInnerShellLink(), again->GetFacePlateLink());
  EXPECT_EQ(again->GetOuterShellLink(), nullptr);
  EXPECT_EQ(again->GetFilletLink(), nullptr) << "a model node is no fillet";
  if (again->GetFacePlateLink()) again->GetFacePlateLink()->SetState(rsBuilt);
  again->Rebuild();
  ASSERT_TRUE(again->GetRebuildSucceeded()) << messages.LastText();
  auto* reopened = dynamic_cast<TSysModel*>(again->GetOutputModel());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(PlaceDocumentSTL(*reopened), first);
}

// A damaged component list in a tree file: a code that no version knows
// stops the list there, a count that the bytes cannot hold reads no
// component; the file's problem list names the damage, and the output node
// behind the feature is still read.
TEST_F(PlaceComponentsDocument, ADamagedComponentListIsNamedInTheTreeFilesProblems) {
  auto* f = dynamic_cast<TOPlaceComponentsFeature*>(
      doc.InsertFeature(afOPlaceComponentsFeature, model, "NONE", false, false, true));
  ASSERT_NE(f, nullptr);
  auto* main = new THearingInstrumentMainElectronicsComponent();
  f->Components().Add(main);
  auto* part = new THearingInstrumentFreeFloatingComponent();
  part->SetAdditiveModel(dir.File("part.stl"));
  f->Components().Add(part);

  // The feature's record as the file holds it; the part's own record ends
  // it, the main electronics' record and the two codes come before, the
  // count before them.
  TMemoryStream ownMain, ownPart, whole;
  main->SaveToStream(ownMain);
  part->SaveToStream(ownPart);
  f->SaveToStream(whole);
  std::vector<uint8_t> record(static_cast<size_t>(whole.GetSize()));
  whole.SetPosition(0);
  whole.ReadBuffer(record.data(), record.size());
  const size_t tail = static_cast<size_t>(ownMain.GetSize() + ownPart.GetSize()) + 12;
  ASSERT_GT(record.size(), tail);
  const size_t countAt = record.size() - tail;
  const size_t partCodeAt = record.size() - static_cast<size_t>(ownPart.GetSize()) - 4;
  ASSERT_EQ(record[countAt], 2);
  ASSERT_EQ(record[partCodeAt], static_cast<uint8_t>(part->GetComponentType()));
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const auto texts = [](TAssyForm& d) {
    std::vector<std::string> all;
    for (int32_t i = 0; TFeatureTreeItem* item = d.GetItemByIndex(i); ++i) all.push_back(item->GetText());
    return all;
  };

  struct TCase {
    size_t at;
    uint8_t value;
    const char* problem;
    int32_t kept;
  };
  const TCase cases[] = {
      {partCodeAt, 9, "component 2 has the unknown code 9", 1},
      {countAt + 3, 0x10, "more than its bytes can hold", 0},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> damaged = file;
    const auto at = std::search(damaged.begin(), damaged.end(), record.begin(), record.end());
    ASSERT_NE(at, damaged.end());
    at[static_cast<std::ptrdiff_t>(c.at)] = c.value;
    TAssyForm back;
    back.InitFeatureTree();
    const TTreeFileReadResult result = ReadTreeFileBytes(back, damaged, GlobalMordanaProperty(), "damaged.qvm");
    EXPECT_TRUE(result.Accepted);
    EXPECT_FALSE(result.Complete);
    ASSERT_EQ(result.Problems.size(), 1u) << c.problem;
    EXPECT_NE(result.Problems[0].find(c.problem), std::string::npos) << result.Problems[0];
    auto* again = editfix::FirstFormOf<TOPlaceComponentsFeature>(back);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Components().Count(), c.kept) << c.problem;
    if (c.kept > 0) {
      EXPECT_NE(dynamic_cast<THearingInstrumentMainElectronicsComponent*>(again->Components().GetComponent(0)),
                nullptr);
    }
    EXPECT_EQ(again->DisplayModels().size(), static_cast<size_t>(c.kept)) << "the model lists follow the components";
    EXPECT_EQ(texts(back), texts(doc)) << "the records behind the damaged one are read";
  }
}

// The editor hides the feature's output node while it is open: the first
// model node after the feature, neither one before it nor a later one.
TEST_F(PlaceComponentsDocument, TheOutputNodeIsShownAndHidden) {
  auto* f = dynamic_cast<TOPlaceComponentsFeature*>(
      doc.InsertFeature(afOPlaceComponentsFeature, model, "NONE", false, false, true));
  ASSERT_NE(f, nullptr);
  const int32_t own = doc.GetFeatureIndex(f);
  ASSERT_GE(own, 0);
  std::vector<TPModelFeature*> before, after;
  for (int32_t i = 0; TFeatureTreeItem* item = doc.GetItemByIndex(i); ++i)
    if (auto* node = dynamic_cast<TPModelFeature*>(item->GetData())) (i < own ? before : after).push_back(node);
  ASSERT_EQ(after.size(), 1u);
  TPModelFeature* output = after.front();
  EXPECT_EQ(static_cast<TSysModelAbstract*>(output->GetModel()), f->GetOutputModel())
      << "the first node after it is its output";
  // A model node first in the tree and one behind the output.
  auto* first = dynamic_cast<TPModelFeature*>(
      doc.AddFeature(afPModelFeature, doc.GetRootItem(), "First", /*asChild=*/true, /*ensureOutput=*/false));
  auto* later = dynamic_cast<TPModelFeature*>(
      doc.AddFeature(afPModelFeature, output->GetTreeItem(), "Later", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(later, nullptr);
  ASSERT_LT(doc.GetFeatureIndex(first), doc.GetFeatureIndex(f));
  ASSERT_GT(doc.GetFeatureIndex(later), doc.GetFeatureIndex(output));
  before.push_back(first);
  for (TPModelFeature* node : before) node->SetVisible(true);
  later->SetVisible(true);
  ASSERT_TRUE(later->GetVisible());

  for (bool visible : {false, true, false}) {
    f->SetOutputNodeVisible(visible);
    EXPECT_EQ(output->GetVisible(), visible);
    EXPECT_TRUE(later->GetVisible());
    for (TPModelFeature* node : before) EXPECT_TRUE(node->GetVisible());
  }

  // A feature outside any document has no node to change.
  TOPlaceComponentsFeature alone;
  alone.SetOutputNodeVisible(false);
  EXPECT_FALSE(output->GetVisible());
}

}  // namespace
