// The extract-ear-channel form in a document: its eight references dropped
// on it (a fourth model ignored, a clicked model list freeing its slot),
// kept in the tree file and restored in their list boxes with the lock
// transform back at the identity; a pick on the bent tube's cap traces the
// channel and the automatic rebuild places the electronics; the form's
// picture.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/OExtractChannelFixtures.h"
#include "hearing/shell/qt/OExtractChannelFeatureFormUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

using TExtractChannelTestForm = TOExtractChannelFeatureForm;

// Builds a document with four small solids, a bent tube and the form inserted on the tube, which
// is its input. The solids serve as reference models; the features to be linked are inserted by
// the tests themselves.
class OExtractChannelForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The tests insert features of all these classes, so each is registered before the document is
    // set up.
    RegisterExtractChannelForm();
    RegisterTransformForm();
    RegisterSplineCutForm();
    RegisterFilletFeature();
    RegisterShapeBoolForm();
    RegisterVentForm();
    TDocumentFormTest::SetUp();
    extractchannelfix::TTube tube;
    tube.Angle = 1.6;
    tube.A = 4;
    tube.B = 2.5;
    extractchannelfix::MakeTube(tube)->SaveToSTLFile(dir.File("tube.stl"), nullptr);
    // Four files for three model slots, so that one model is left over. All hold the same
    // tetrahedron, because the link tests compare nodes and their texts, not shapes.
    for (const char* name : {"electronics.stl", "shell.stl", "ear.stl", "fourth.stl"}) {
      TSysModel box;
      auto* a = box.AddVertex({0, 0, 0});
      auto* b = box.AddVertex({1, 0, 0});
      auto* c = box.AddVertex({0, 1, 0});
      auto* d = box.AddVertex({0, 0, 1});
      // The corners are listed so that the facets face outwards: a, c, b gives a normal along -z,
      // away from d.
      box.AddFacet(a, c, b);
      box.AddFacet(a, b, d);
      box.AddFacet(a, d, c);
      box.AddFacet(b, c, d);
      box.RecalcNormals(nullptr, true, true);
      box.SaveToSTLFile(dir.File(name), nullptr);
      models.push_back(OpenFile(dir.File(name)));
    }
    tubeNode = OpenFile(dir.File("tube.stl"));
    form = Insert<TExtractChannelTestForm>(afOExtractChannel, tubeNode);
  }
  // Passes null through, so that a failed insertion shows up in the caller's check instead of as a
  // crash here.
  TFeatureTreeItem* ItemOf(TObject* feature) { return feature ? GetFeatureInterface(feature)->GetTreeItem() : nullptr; }

  std::vector<TFeatureTreeItem*> models;
  TFeatureTreeItem* tubeNode = nullptr;
  TExtractChannelTestForm* form = nullptr;
};

// Gives the first line alone, which is enough for lists that hold one reference. An empty list
// gives an empty text.
std::string ExtractChannelListText(QListWidget* list) {
  return list->count() ? list->item(0)->text().toStdString() : "";
}

}  // namespace

// Fills all references, changes one, sends the document through the tree file and looks for the
// same links in a second document. The values set on the way are picked so that a lost or wrongly
// kept one shows.
TEST_F(OExtractChannelForm, KeepsItsEightReferencesThroughTheTreeFile) {
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Extract ear channel"));
  ASSERT_EQ(form->TC1->count(), 6);
  EXPECT_EQ(form->TC1->tabText(TExtractChannelTestForm::tabManuelPlacement), QStringLiteral("Manuel placement"));
  TFeatureTreeItem* after = form->GetTreeItem();
  TFeatureTreeItem* transform = ItemOf(doc.InsertFeature(afOTransform, after, "NONE", false, false, true));
  TFeatureTreeItem* splineCut = ItemOf(doc.InsertFeature(afOSplineCut, after, "NONE", false, false, true));
  TFeatureTreeItem* fillet = ItemOf(doc.InsertFeature(afOFilletFeature, after, "NONE", false, false, true));
  TFeatureTreeItem* shapeBool = ItemOf(doc.InsertFeature(afOShapeBool, after, "NONE", false, false, true));
  TFeatureTreeItem* vent = ItemOf(doc.InsertFeature(afOVent, after, "NONE", false, false, true));
  for (TFeatureTreeItem* item : {transform, splineCut, fillet, shapeBool, vent}) ASSERT_NE(item, nullptr);
  // The form has not been shown, so it takes these drops whatever its tab is. Once shown, it
  // refuses them away from the reference tab, as the next test checks.
  for (TFeatureTreeItem* item : {transform, splineCut, fillet, shapeBool, vent}) form->AddFeatureLink(item);
  // Three model slots in order; a fourth model changes nothing.
  for (TFeatureTreeItem* m : models) form->AddFeatureLink(m);
  EXPECT_EQ(form->ReferenceItem(TExtractChannelTestForm::refElectronicModelLink), models[0]);
  EXPECT_EQ(form->ReferenceItem(TExtractChannelTestForm::refInnerShellModelLink), models[1]);
  EXPECT_EQ(form->ReferenceItem(TExtractChannelTestForm::refEarModelLink), models[2]);
  // A click on the inner-shell list frees that slot for the next model.
  form->ModelListClicked(TExtractChannelTestForm::refInnerShellModelLink);
  EXPECT_EQ(form->ListBoxInnerShellModel->count(), 0);
  // The slot is free when both its list is empty and its saved reference is 0.
  EXPECT_EQ(form->refInnerShellModel_SAVEREF, 0);
  // The model refused a moment ago now goes into the freed middle slot, while the electronics and
  // ear models keep theirs.
  form->AddFeatureLink(models[3]);
  EXPECT_EQ(form->ReferenceItem(TExtractChannelTestForm::refInnerShellModelLink), models[3]);
  EXPECT_EQ(form->ReferenceItem(TExtractChannelTestForm::refFilletLink), fillet);
  // Track bars and spin edits mirror each other; a start cannot pass its
  // end, an end cannot fall below its start.
  form->TrackBarEndStepSmooth->setValue(100);
  // A start of 150 would pass the end of 100 and is held at 100. The end of 40 tried next would
  // fall below that start, so it stays at 100 too.
  form->TrackBarStartStepSmooth->setValue(150);
  EXPECT_EQ(form->SpinEditStartStepSmooth->GetValue(), 100);
  form->SpinEditEndStepSmooth->SetValue(40);
  // The change handler is called by hand, so the check does not depend on SetValue calling it.
  form->SpinEditEndStepSmooth->OnChangeValue(nullptr);
  EXPECT_EQ(form->TrackBarEndStepSmooth->value(), 100);
  EXPECT_EQ(form->Channel().GetStartStep(), 100);
  EXPECT_EQ(form->Channel().GetEndStep(), 100);
  // The lock is taken from the transform.
  form->Channel().LockTransform[0].W = 7;
  // This box is stored with the form. After reopening it must also leave the fillet button
  // disabled, so the state has to be applied and not just read.
  form->chkboxBaseTracingOnFillet->setChecked(true);

  // The lock was given a 7 just before. Finding the identity after reopening therefore shows that
  // the lock was not taken from the file.
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TExtractChannelTestForm>(back);
  ASSERT_NE(again, nullptr);
  // The inner shell is expected to be models[3], the replacement, and not models[1], which was
  // dropped there first.
  const std::vector<std::pair<TExtractChannelTestForm::TRef, TFeatureTreeItem*>> want = {
      {TExtractChannelTestForm::refTransform, transform},
      {TExtractChannelTestForm::refSplineCutLink, splineCut},
      {TExtractChannelTestForm::refFilletLink, fillet},
      {TExtractChannelTestForm::refShapeBoolLink, shapeBool},
      {TExtractChannelTestForm::refVentLink, vent},
      {TExtractChannelTestForm::refElectronicModelLink, models[0]},
      {TExtractChannelTestForm::refInnerShellModelLink, models[3]},
      {TExtractChannelTestForm::refEarModelLink, models[2]},
  };
  // The reopened document has nodes of its own, so pointers cannot match and the texts are
  // compared. The list box is checked as well, since it has to be filled again from the link.
  for (const auto& [which, item] : want) {
    ASSERT_NE(again->ReferenceItem(which), nullptr) << which;
    EXPECT_EQ(again->ReferenceItem(which)->GetText(), item->GetText()) << which;
    EXPECT_EQ(ExtractChannelListText(again->ListBoxOf(which)), item->GetText()) << which;
  }
  EXPECT_TRUE(again->chkboxBaseTracingOnFillet->isChecked());
  EXPECT_FALSE(again->btnFillFillet->isEnabled()) << "the fillet is filled from its own points";
  EXPECT_TRUE(MatrixEquals4x4f(again->Channel().LockTransform, IdentityMatrix4x4f)) << "the lock is not stored";
  // Clearing must empty both sides of all references: the line in the list box and the number
  // behind it.
  again->ClearReferences();
  for (int32_t i = 0; i < TExtractChannelTestForm::refCount; ++i) {
    EXPECT_EQ(again->ListBoxOf(static_cast<TExtractChannelTestForm::TRef>(i))->count(), 0);
    EXPECT_EQ(again->Reference(static_cast<TExtractChannelTestForm::TRef>(i)), 0);
  }
}

// Follows one form from pick to trace, placement and fills. The steps build on one another: a fill
// needs the trace and its linked feature, and the last part needs a finished placement to show
// that it is left alone.
TEST_F(OExtractChannelForm, APickOnTheCapTracesAndTheRebuildPlacesTheElectronics) {
  ASSERT_NE(form, nullptr);
  doc.EditItem(form->GetTreeItem());
  // Rebuilt before the first pick, so that the input model is there when a ray is cast.
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_NE(form->GetInputModel(), nullptr);
  // A ray that misses clears the pick.
  EXPECT_FALSE(form->PickStartRay({50, -10, 0}, {0, 1, 0}));
  // The ray at x = 50 passes beside the tube, and a miss must not leave an older point picked.
  EXPECT_FALSE(form->HasPickedPoint());
  // A click on the entry cap, from outside along +y.
  ASSERT_TRUE(form->PickStartRay({0.3f, -10, 0.2f}, {0, 1, 0}));
  EXPECT_TRUE(form->IsTraced());
  EXPECT_EQ(form->Channel().ChannelSamples.size(), 301u);
  // The ray runs along +y, and so must the trace. The cap's outward normal would give -1 here.
  EXPECT_NEAR(form->Channel().TraceStartDirection.Y, 1, 1e-4) << "into the model";
  EXPECT_EQ(form->SpinEditEndStepSmooth->GetValue(), form->Channel().GetEndStep()) << "the spin shows the end";
  TVector3f p, d;
  // Step 0 must be the filtered centre, the same list the placement check below uses for the
  // channel's end.
  form->GetChannelPoint(0, p, d);
  EXPECT_LT(VectorDistance3f(p, form->Channel().FilteredCentres[0]), 1e-6f);

  // With auto place and a transform linked, the rebuild places the
  // electronics at the channel's end.
  auto* transform = dynamic_cast<TOTransformFeatureForm*>(
      doc.InsertFeature(afOTransform, form->GetTreeItem(), "NONE", false, false, true));
  ASSERT_NE(transform, nullptr);
  form->AddFeatureLink(transform->GetTreeItem());
  EXPECT_EQ(form->ReferenceItem(TExtractChannelTestForm::refTransform), nullptr) << "shown on another tab: not taken";
  // The same drop is repeated after the tab switch, which shows that the tab alone decided.
  form->TC1->setCurrentIndex(TExtractChannelTestForm::tabReferences);
  form->AddFeatureLink(transform->GetTreeItem());
  ASSERT_EQ(form->ReferenceItem(TExtractChannelTestForm::refTransform), transform->GetTreeItem());
  form->CheckBoxAutoPlaceEnabled->setChecked(true);
  form->SpinEditAutoPlaceIterations->SetValue(2);
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The end step is brought into the range of the filtered centres before it is used as an index,
  // since the step number may lie outside that list.
  const int32_t end = form->Channel().ClampToFiltered(form->Channel().GetEndStep());
  const TVector3f e = form->Channel().FilteredCentres[size_t(end)];
  // The rows' W components hold the translation, so m[0].W, m[1].W and m[2].W are the point where
  // the electronics were put.
  const TMatrix4x4f& m = transform->CurrentMatrix();
  EXPECT_LT(VectorDistance3f({m[0].W, m[1].W, m[2].W}, e), 0.2f) << "two free drop steps from the end centre";
  EXPECT_EQ(form->GetGauge()->GetProgress(), 100);

  // The fills through the linked features.
  TFeatureTreeItem* after = form->GetTreeItem();
  auto* splineCut =
      dynamic_cast<TOSplineCutFeatureForm*>(doc.InsertFeature(afOSplineCut, after, "NONE", false, false, true));
  auto* fillet = dynamic_cast<TOFilletFeature*>(doc.InsertFeature(afOFilletFeature, after, "NONE", false, false, true));
  auto* shapeBool =
      dynamic_cast<TOShapeBoolFeatureForm*>(doc.InsertFeature(afOShapeBool, after, "NONE", false, false, true));
  ASSERT_TRUE(splineCut && fillet && shapeBool);
  // With a trace but no linked feature the fill reports false and has nothing to write to.
  EXPECT_FALSE(form->AutoFillSplineCut()) << "not linked";
  form->TC1->setCurrentIndex(TExtractChannelTestForm::tabReferences);
  // The form picks the slot from the class of each dropped feature, so the order in this list does
  // not matter.
  for (TObject* f : std::initializer_list<TObject*>{splineCut, fillet, shapeBool}) form->AddFeatureLink(ItemOf(f));
  ASSERT_TRUE(form->AutoFillSplineCut());
  EXPECT_EQ(splineCut->Operation().BallComponent().Count, 11);
  ASSERT_TRUE(form->AutoFillFillet());
  // The point list must exist before its count can be read.
  ASSERT_NE(fillet->LegacyControlPoints, nullptr);
  EXPECT_EQ(fillet->LegacyControlPoints->Count, 3);
  ASSERT_TRUE(form->AutoFillShapeBool());
  EXPECT_EQ(shapeBool->Selection().Count, 1);
  // The vent, with the tube as its reference model: at most 31 walked
  // markers and the last one.
  auto* vent = dynamic_cast<TOVentFeatureForm*>(doc.InsertFeature(afOVent, after, "NONE", false, false, true));
  ASSERT_NE(vent, nullptr);
  form->AddFeatureLink(ItemOf(vent));
  EXPECT_FALSE(form->AutoFillVent()) << "the vent has no reference model";
  // The link to the vent is not enough: the vent needs a model of its own whose wall can be
  // marked. The tube is given to the vent here, not to the form.
  vent->AddFeatureLink(tubeNode);
  ASSERT_EQ(vent->ReferenceModelItem(), tubeNode);
  ASSERT_TRUE(form->AutoFillVent());
  EXPECT_GE(vent->Operation().MarkerCount(), 2) << "the walk marks the wall before the last marker";
  EXPECT_LE(vent->Operation().MarkerCount(), 32);

  // Without "Enable auto place" the rebuild leaves channel and placement.
  form->CheckBoxAutoPlaceEnabled->setChecked(false);
  // The sample count is noted and the transform set back to the identity, so that a new trace or
  // placement in the next rebuild would show in one of them.
  const size_t samples = form->Channel().ChannelSamples.size();
  transform->SetCurrentMatrix(IdentityMatrix4x4f);
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->Channel().ChannelSamples.size(), samples);
  EXPECT_TRUE(MatrixEquals4x4f(transform->CurrentMatrix(), IdentityMatrix4x4f));
  // The form passes the model through: placing and filling change linked features, not the facets
  // of its own output.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, form->GetInputModel()->Facets.Count);
  editfix::SaveShot(*form, "extract-channel-form.png");
}

// A failure inside the automatic placement (here the caller's gauge refusing
// its range) says "Unable to extract auto data." and leaves the input shown.
TEST_F(OExtractChannelForm, AFailedAutoPlaceSaysSoAndShowsTheInput) {
  ASSERT_NE(form, nullptr);
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The trace is made before the refusing gauge is set, so the failure below belongs to the
  // automatic placement.
  ASSERT_TRUE(form->PickStartRay({0.3f, -10, 0.2f}, {0, 1, 0}));
  // Throws as soon as a range is set. The form has to catch this and turn it into its own message;
  // the text "no range" must not reach the user.
  struct TRefusingGauge : TGauge {
    void SetMaxValue(int32_t) override { throw std::runtime_error("no range"); }
  } gauge;
  // The form now points to a gauge on this test's stack. It is taken off again right after the
  // rebuild, before the local object ends.
  form->SetGauge(&gauge);
  form->CheckBoxAutoPlaceEnabled->setChecked(true);
  messages.Clear();
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  form->SetGauge(nullptr);
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to extract auto data.");
  // Although the rebuild failed, an output must be there, with as many facets as the input.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, form->GetInputModel()->Facets.Count);
}
