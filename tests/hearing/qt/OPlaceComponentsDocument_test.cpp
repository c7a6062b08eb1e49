// The place-components feature in a real document: behind an opened shell,
// linked to the shell's model node, with a main electronics (whose plane
// cuts the shell) and a part added across the wall; rebuilt, the tree file
// written and read into a second document, and rebuilt there to the same
// binary STL.

#include <gtest/gtest.h>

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
  if (again->GetFacePlateLink()) again->GetFacePlateLink()->SetState(rsBuilt);
  again->Rebuild();
  ASSERT_TRUE(again->GetRebuildSucceeded()) << messages.LastText();
  auto* reopened = dynamic_cast<TSysModel*>(again->GetOutputModel());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(PlaceDocumentSTL(*reopened), first);
}

}  // namespace
