// The initial-placement feature in a real document beside a place-components
// feature that owns and stores the components: given that feature's list as
// the edition gives it, linked to the inner shell, the fillet, the plane cut
// and the faceplate, rebuilt, the tree file written and read into a second
// document and given the list again there: the links name the same items
// and the components stand where they stood. Without a list the reopened
// feature rebuilds to a plain copy of its input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "tools/OFilletFeatureUnit.h"

namespace {

// The facets of a model's binary STL, without the 80-byte header (which
// holds the model's colour and transparency).
std::vector<uint8_t> InitialDocumentSTL(TSysModel& model) {
  TMemoryStream s;
  model.SaveToSTLStream(s, nullptr);
  std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSize()));
  // Saving leaves the position behind the last byte, so it goes back to 0 before the read.
  s.SetPosition(0);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
  // What stays is the 4-byte facet count and 50 bytes a facet: a box of 12 facets gives 4 + 12 *
  // 50 = 604 bytes. Two models then compare equal when their facets match byte for byte and in
  // order. Output shorter than a header is kept whole.
  if (bytes.size() >= 80) bytes.erase(bytes.begin(), bytes.begin() + 80);
  return bytes;
}

// Every linked feature counts as built, so that the rebuild may run.
void InitialDocumentLinksBuilt(TOInitialPlacementFeature& f) {
  // The links have different types, so the casts give the list one common type. A link that is not
  // set stays null through the cast and is skipped.
  for (TFeature* linked : {static_cast<TFeature*>(f.GetInnerShellLink()), static_cast<TFeature*>(f.GetFilletLink()),
                           static_cast<TFeature*>(f.GetPlaneCutLink()), static_cast<TFeature*>(f.GetFaceplateLink())})
    if (linked) linked->SetState(rsBuilt);
}

class InitialPlacementDocument : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterPlaceComponentsFeature();
    RegisterInitialPlacementFeature();
  }
  // Makes a ready-to-link model item: the box goes to a file, from there into the item's model,
  // and the state is set by hand, as nothing rebuilds the item. The name is also the file name, so
  // two items need two names.
  TPModelFeature* Node(const std::string& name, const TVector3f& lo, const TVector3f& hi) {
    auto* node = dynamic_cast<TPModelFeature*>(
        doc.AddFeature(afPModelFeature, doc.GetRootItem(), name, /*asChild=*/true, /*ensureOutput=*/false));
    // A function that returns a value cannot use ASSERT, so null goes back and the caller's
    // ASSERT_TRUE ends the test.
    if (!node) return nullptr;
    component_test::WriteBox(dir.File(name + ".stl"), lo, hi);
    node->GetModel()->LoadFromFile(dir.File(name + ".stl"), nullptr, 0, 100, false);
    node->SetState(rsBuilt);
    return node;
  }
};

TEST_F(InitialPlacementDocument, ReopenedLinksAndPlacementsStayAndWithoutAListTheInputPassesThrough) {
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(
      doc.InsertFeature(afOPlaceComponentsFeature, model, "NONE", false, false, true));
  ASSERT_NE(place, nullptr);
  auto* f = dynamic_cast<TOInitialPlacementFeature*>(
      doc.InsertFeature(afOInitialPlacementFeature, model, "NONE", false, false, true));
  ASSERT_NE(f, nullptr);
  TPModelFeature* inner = Node("Inner", {-6, -3, -3}, {6, 3, 3});
  TPModelFeature* plate = Node("Faceplate", {-7, 3.5f, -4}, {7, 5, 4});
  // The fillet and the cut get no geometry here; the test needs them as link targets, and their
  // state is set just before the rebuild.
  auto* fillet = dynamic_cast<TOFilletFeature*>(
      doc.AddFeature(afOFilletFeature, doc.GetRootItem(), "Fillet", /*asChild=*/true, /*ensureOutput=*/false));
  auto* cut = dynamic_cast<TOPlaneCutAndOffsetFeature*>(
      doc.AddFeature(afOPlaneCutAndOffset, doc.GetRootItem(), "Cut", /*asChild=*/true, /*ensureOutput=*/false));
  ASSERT_TRUE(inner && plate && fillet && cut);
  EXPECT_TRUE(f->AddFeatureLinkInnerShell(inner));
  EXPECT_TRUE(f->AddFeatureLinkFaceplate(plate));
  EXPECT_TRUE(f->AddFeatureLinkFillet(fillet));
  EXPECT_TRUE(f->AddFeatureLinkPlaneCut(cut));

  const std::string mainFile = dir.File("main.stl");
  component_test::WriteBox(mainFile, {-2, -1, -2}, {2, 1, 2});
  auto* main = new THearingInstrumentMainElectronicsComponent();
  main->SetVisualModel(mainFile);
  // 0.36 + 0.64 = 1, so this is a pure rotation, followed by a shift. With both parts in the
  // matrix, the loss of either shows in the comparison at the end.
  main->SetMatrix(MatrixMultiply4x4f(TranslationMatrix4x4f(0.5f, -1, 0.25f), RotationMatrixY4x4f(0.6f, 0.8f)));
  place->Components().Add(main);
  auto* part = new THearingInstrumentFreeFloatingComponent();
  part->SetVisualModel(mainFile);
  part->SetMatrix(TranslationMatrix4x4f(-3, 0, 0));
  place->Components().Add(part);
  // Copies by value, so that a later move of the live components cannot change what the reopened
  // ones are compared with.
  const std::vector<TMatrix4x4f> placed{main->GetMatrix(), part->GetMatrix()};
  // Both lists now point at the same two objects, so a matrix set through one is seen through the
  // other.
  f->GetComponents().CopyPointersFrom(place->Components());

  InitialDocumentLinksBuilt(*f);
  f->Rebuild();
  ASSERT_TRUE(f->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(f->DisplayModels.size(), 2u);
  EXPECT_EQ(f->DisplayModels[0]->Facets.Count, 12);
  ASSERT_NE(f->FaceplateDisplayModel, nullptr);
  const std::vector<int32_t> links{f->GetFeatureLinkInnerShell(), f->GetFeatureLinkFillet(),
                                   f->GetFeatureLinkPlaneCut(), f->GetFeatureLinkFaceplate()};
  // An unset link on both sides would also compare equal after reading, so the four must be set
  // before the file is written.
  for (int32_t index : links) EXPECT_GT(index, 0);

  // One file serves both passes, and each pass reads it into its own document, so the list given
  // in the first cannot reach the second.
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  for (bool withList : {true, false}) {
    SCOPED_TRACE(withList ? "given the list" : "without a list");
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    auto* again = editfix::FirstFormOf<TOInitialPlacementFeature>(back);
    auto* placeAgain = editfix::FirstFormOf<TOPlaceComponentsFeature>(back);
    ASSERT_TRUE(again && placeAgain);
    ASSERT_EQ(placeAgain->Components().Count(), 2);
    EXPECT_EQ(again->GetComponents().Count(), 0) << "the components are not in its record";
    ASSERT_NE(again->GetInnerShellLink(), nullptr);
    ASSERT_NE(again->GetFilletLink(), nullptr);
    ASSERT_NE(again->GetPlaneCutLink(), nullptr);
    ASSERT_NE(again->GetFaceplateLink(), nullptr);
    EXPECT_EQ(again->GetFeatureLinkInnerShell(), links[0]);
    EXPECT_EQ(again->GetFeatureLinkFillet(), links[1]);
    EXPECT_EQ(again->GetFeatureLinkPlaneCut(), links[2]);
    EXPECT_EQ(again->GetFeatureLinkFaceplate(), links[3]);
    if (withList) again->GetComponents().CopyPointersFrom(placeAgain->Components());
    InitialDocumentLinksBuilt(*again);
    again->Rebuild();
    ASSERT_TRUE(again->GetRebuildSucceeded()) << messages.LastText();
    auto* output = dynamic_cast<TSysModel*>(again->GetOutputModel());
    ASSERT_NE(output, nullptr);
    ASSERT_NE(again->GetInputModel(), nullptr);
    EXPECT_GT(output->Facets.Count, 0);
    // Both passes expect the input's facets unchanged: the components are shown in display models
    // and do not enter the output. The transparency checked next may differ from the input's,
    // which is why the header is left out of the bytes.
    EXPECT_EQ(InitialDocumentSTL(*output), InitialDocumentSTL(*again->GetInputModel()));
    EXPECT_EQ(output->TransparencyLevel, 70);
    if (withList) {
      ASSERT_EQ(again->DisplayModels.size(), 2u);
      // Read after the rebuild and through the owning feature: both the file and the rebuild have
      // to leave the two matrices alone.
      for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(MatrixEquals4x4f(placeAgain->Components().GetComponent(i)->GetMatrix(), placed[size_t(i)])) << i;
    } else {
      EXPECT_TRUE(again->DisplayModels.empty());
    }
  }
}

}  // namespace
