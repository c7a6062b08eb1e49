// The alignment forms offscreen: chaining from the previous sibling, the
// device steering and its pause, the N-points lists with their labels, the
// hide-points rule and the limit of 20 points, the feature alignment's
// slots and methods, and their tree-file records (byte layout, round trip,
// the restored lists, slots and hand increment).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "inspection/AlignmentFitUnit.h"
#include "inspection/FeatureAlignUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/I3PointsAlignFeatureFormUnit.h"
#include "inspection/qt/IBestFitAlignFeatureFormUnit.h"
#include "inspection/qt/IFeatureAlignFeatureFormUnit.h"
#include "inspection/qt/IFreeAlignFeatureFormUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/INPointsAlignFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TestPaths.h"

namespace {

// Records what the form hands the fit; answers Answer.
struct TAlignFitRecorder {
  // The fit receives spans, so the points are copied here to stay readable after the call has
  // returned.
  std::vector<TVector3f> Reference;
  std::vector<TVector3f> Moving;
  int32_t Iterations = 0;
  // Stays 0 when a rebuild skips the fit, which tells "no fit was asked for" from "the fit
  // answered the identity".
  int32_t Calls = 0;
  // With the identity left in place, a fit adds nothing to the placement the form started from.
  TMatrix4x4f Answer = IdentityMatrix4x4f;
};

// Installs a recording fit for the test's lifetime.
class TAlignFitGuard {
 public:
  // The initializer saves the current fit before the body replaces it. The lambda holds the
  // recorder by reference, so the recorder must be declared before the guard and outlive it.
  explicit TAlignFitGuard(TAlignFitRecorder& recorder) : saved_(GetAlignmentPointFit()) {
    SetAlignmentPointFit([&recorder](std::span<const TVector3f> reference, std::span<const TVector3f> moving,
                                     int32_t iterations, TMatrix4x4f& m) {
      recorder.Reference.assign(reference.begin(), reference.end());
      recorder.Moving.assign(moving.begin(), moving.end());
      recorder.Iterations = iterations;
      ++recorder.Calls;
      // The form gets this prepared matrix whatever points it passes, so a test can work out the
      // resulting placement by hand.
      m = recorder.Answer;
    });
  }
  // The fit is global to the process; without this, later tests would write into a recorder that
  // no longer exists.
  ~TAlignFitGuard() { SetAlignmentPointFit(saved_); }
  // A copy would hold the same saved fit and put it back a second time, possibly over a newer one.
  TAlignFitGuard(const TAlignFitGuard&) = delete;
  TAlignFitGuard& operator=(const TAlignFitGuard&) = delete;

 private:
  TAlignmentPointFit saved_;
};

// The records of a tree file: start offset, length, group and kind code.
struct TAlignRecordAt {
  size_t Start;
  uint32_t Length;
  uint16_t Group;
  uint16_t KindCode;
};

// Walks the records from offset 512. Numbers are little-endian: length at +2, group at +6, kind
// code at +8. The length counts from the record's own start, so a record at 512 of length 300 is
// followed by one at 812. The walk ends at a zero length or when fewer than 12 bytes remain.
std::vector<TAlignRecordAt> AlignRecordsOf(const std::vector<uint8_t>& file) {
  std::vector<TAlignRecordAt> records;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | (file[at + 1] << 8)); };
  // The upper half is widened to unsigned before the shift; as a promoted int, a value of 0x8000
  // or more would overflow when moved up 16 bits.
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (uint32_t(u16(at + 2)) << 16)); };
  for (size_t at = 512; at + 12 <= file.size();) {
    const uint32_t length = u32(at + 2);
    // Besides ending the list, this keeps the loop finite: a zero length would leave the offset
    // where it is.
    if (length == 0) break;
    records.push_back({at, length, u16(at + 6), u16(at + 8)});
    at += length;
  }
  return records;
}

// The last record of group 4 and that kind code; null when none.
const TAlignRecordAt* AlignRecordOfKind(const std::vector<TAlignRecordAt>& records, uint16_t kindCode) {
  // The answer points into the caller's vector, which must stay alive and unchanged while it is
  // used. There is no early exit, so a later match replaces an earlier one.
  const TAlignRecordAt* found = nullptr;
  for (const TAlignRecordAt& r : records)
    if (r.Group == 4 && r.KindCode == kindCode) found = &r;
  return found;
}

// File read into Copy, which writes it again byte for byte; answers the
// last form of class F in Copy.
template <class F>
F* AlignReadBack(const std::vector<uint8_t>& file, TAssyForm& copy) {
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // Compared before a test touches the copy. Links are written as tree indices, so equal bytes
  // also mean that the items came back in the same order.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);
  // Stays null when the tree holds no form of class F, so callers assert on it before use.
  F* read = nullptr;
  for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<F*>(copy.FeatureTree.GetItem(i)->GetData())) read = f;
  return read;
}

// Copies the bytes because the offset need not be aligned for an int32_t. The value is taken in
// the host's byte order and the offset is not checked: four bytes must exist from there on.
int32_t AlignI32At(const std::vector<uint8_t>& file, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, file.data() + at, 4);
  return v;
}

// Two model nodes with the same box geometry and two folders, one for extractions and one for
// alignments. Which node an extraction is linked to decides whether an alignment treats it as its
// own or as a reference, since the shapes do not differ.
class AlignmentForms : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<extfix::TExtractionDocument>();
    TSysModel box;
    extfix::MakeFineBox(box, 2, 5.0f);
    reference = extfix::AddModel(*doc, box, dir.Path().string(), "reference.stl");
    moved = extfix::AddModel(*doc, box, dir.Path().string(), "moved.stl");
    ASSERT_NE(moved, nullptr);
    geometric = Folder(afNGeometricFeatures);
    alignments = Folder(afNAlignOperations);
    // Built folders, as after a rebuild of the tree: an alignment waits for
    // an input still to be rebuilt.
    for (TFeatureTreeItem* folder : {geometric, alignments}) GetItemFeatureInterface(folder)->Rebuild();
  }
  // Drops the document while the temporary folder and the setting still exist. The raw tree
  // pointers below are not valid after this.
  void TearDown() override { doc.reset(); }

  TFeatureTreeItem* Folder(TAssyFeature kind) {
    return GetFeatureInterface(doc->AddFeature(kind, doc->FeatureTree.GetLast(), "NONE", false, false))->GetTreeItem();
  }
  // A point extraction on Node whose first point is P, built; the last
  // child of the geometric features folder.
  TIPointExtractFeatureForm* Point(TFeatureTreeItem* node, const TVector3f& p) {
    // The point and its normal are set directly, one normal for the one point, so a test knows the
    // exact coordinates and no extraction has to run.
    auto* form = Extraction<TIPointExtractFeatureForm>(afIPointExtract, node);
    form->ExtractedPoints = {p};
    form->ExtractedNormals = {{0, 0, 1}};
    return form;
  }
  // A built extraction of class F and kind on Node, the last child of the
  // geometric features folder.
  template <class F>
  F* Extraction(TAssyFeature kind, TFeatureTreeItem* node) {
    // The first extraction has to be added as a child of the folder; later ones go in as siblings
    // behind the last child. So the tree order is the order of creation.
    TFeatureTreeItem* last = geometric->GetLastChild();
    auto* form = last ? extfix::AddInspection<F>(*doc, kind, "NONE", last, false)
                      : extfix::AddInspection<F>(*doc, kind, "NONE", geometric, /*asChild=*/true);
    form->LinkModelNode(node);
    // Set by hand instead of through a rebuild: an alignment waits for an input that is not built,
    // and the values a test writes into the form remain as they are.
    form->SetState(rsBuilt);
    return form;
  }
  // Works like Point: the geometry is written in directly after the form has been marked built.
  TIPlaneExtractFeatureForm* Plane(TFeatureTreeItem* node, const TVector3f& p, const TVector3f& n) {
    auto* form = Extraction<TIPlaneExtractFeatureForm>(afIPlaneExtract, node);
    form->PlanePoint = p;
    form->PlaneNormal = n;
    return form;
  }
  template <class F>
  F* Align(TAssyFeature kind) {
    // Each new alignment goes behind the folder's last child, whatever kind that is, so the order
    // of the Align calls is the order in which placements chain.
    TFeatureTreeItem* last = alignments->GetLastChild();
    auto* form = last ? extfix::AddInspection<F>(*doc, kind, "NONE", last, false)
                      : extfix::AddInspection<F>(*doc, kind, "NONE", alignments, true);
    // Every alignment made here is linked to the same node, so after several rebuilds the model
    // carries the placement of the one rebuilt last.
    if (form) form->LinkModelNode(moved);
    return form;
  }
  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc;
  // These four point into the tree of doc and are valid only as long as it exists.
  TFeatureTreeItem* reference = nullptr;
  TFeatureTreeItem* moved = nullptr;
  TFeatureTreeItem* geometric = nullptr;
  TFeatureTreeItem* alignments = nullptr;
};

TEST_F(AlignmentForms, AFreeAlignmentStartsWhereThePreviousSiblingAlignmentEnded) {
  auto* first = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  auto* second = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  ASSERT_NE(second, nullptr);
  // The chaining goes by the previous sibling, so the order in the tree is checked before anything
  // is rebuilt.
  ASSERT_EQ(second->GetTreeItem()->GetPrevSibling(), first->GetTreeItem());
  first->OwnTransform->Translation = {1, 2, 3};
  first->OwnTransform->Rotation = QuaternionFromAxisAngle({0, 0, 1}, 0.5f);
  first->OwnTransform->Scale = {2, 1, 1};
  // The first form has to be rebuilt before the second, which takes its base from this result.
  first->Rebuild();
  second->OwnTransform->Translation = {0, 0, 1};
  second->OwnTransform->Scale = {3, 1, 1};
  second->Rebuild();
  EXPECT_TRUE(second->GetRebuildSucceeded());
  EXPECT_TRUE(second->BaseTransform->Equals(*first->ResultTransform));
  const TObjectTransform& r = *second->ResultTransform;
  // The first result has Z 3 and the second step adds 1, giving 4; a turn about Z and a scale
  // along X leave a shift along Z alone. The X scales multiply: 2 x 3 = 6.
  EXPECT_FLOAT_EQ(r.Translation.Z, 4);
  EXPECT_FLOAT_EQ(r.Scale.X, 6);
  // A quaternion holds the sine of half the angle, so the first form's turn of 0.5 gives
  // sin(0.25). The second form adds no turn of its own.
  EXPECT_NEAR(r.Rotation.Z, std::sin(0.25), 1e-6);
  // The linked model takes the result.
  TSysModel* model = second->LinkedModel();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->Transform->Equals(r));

  // After an item of another kind the base is the identity; a form
  // without a previous sibling keeps its base.
  auto* point =
      extfix::AddInspection<TIPointExtractFeatureForm>(*doc, afIPointExtract, "Point", second->GetTreeItem(), false);
  ASSERT_NE(point, nullptr);
  // The point was added behind the second alignment and is now the last child, so this form lands
  // directly after it.
  auto* third = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  ASSERT_EQ(third->GetTreeItem()->GetPrevSibling(), point->GetTreeItem());
  // A stale base is planted here so that its reset to the identity can be seen.
  third->BaseTransform->Translation = {9, 9, 9};
  third->Rebuild();
  EXPECT_TRUE(third->BaseTransform->Equals(TObjectTransform()));
  // The first form has no previous sibling to take a base from, so the 5 set by hand has to
  // survive the rebuild.
  first->BaseTransform->Translation = {5, 0, 0};
  first->Rebuild();
  EXPECT_FLOAT_EQ(first->BaseTransform->Translation.X, 5);
}

TEST_F(AlignmentForms, TheDeviceStepsOwnTransformByTheFormulasAndARightClickPausesIt) {
  auto* form = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  ASSERT_NE(form, nullptr);
  // Without a view the eye frame is the model frame.
  ASSERT_EQ(doc->GetView(), nullptr);
  // The first three values shift and the next three turn. With the factors checked below, 10, 20
  // and 30 become 0.06, 0.08 and -0.18, and the rotation value 100 becomes -0.1 radians.
  EXPECT_TRUE(form->SpaceBallMotion(10, 20, 30, 100, 0, 0, 1));
  // A reference, not a copy: the later checks read the transform as it is after each further step.
  const TObjectTransform& own = *form->OwnTransform;
  EXPECT_NEAR(own.Translation.X, 0.2 * 0.03 * 10, 1e-6);
  EXPECT_NEAR(own.Translation.Y, 0.2 * 0.02 * 20, 1e-6);
  EXPECT_NEAR(own.Translation.Z, -0.2 * 0.03 * 30, 1e-6);
  // A turn of -0.1 radians about X.
  EXPECT_NEAR(own.Rotation.X, std::sin(-0.05), 1e-6);
  EXPECT_NEAR(own.Rotation.W, std::cos(-0.05), 1e-6);
  // The result follows without a rebuild. The form has no previous sibling and its base is still
  // the identity, so the result equals the own transform.
  EXPECT_TRUE(form->ResultTransform->Equals(own));

  form->MouseDown(mbRight, {}, 0, 0);
  EXPECT_TRUE(form->MotionPaused);
  // A real copy, needed because own changes along with the form.
  const TObjectTransform before = own;
  // False tells the caller that the motion was not used; the same values were accepted before the
  // pause.
  EXPECT_FALSE(form->SpaceBallMotion(10, 20, 30, 100, 0, 0, 1));
  EXPECT_TRUE(own.Equals(before));
  form->MouseDown(mbLeft, {}, 0, 0);
  // Only the right button switches the pause; a left click in between must not end it.
  EXPECT_TRUE(form->MotionPaused);
  form->MouseDown(mbRight, {}, 0, 0);
  EXPECT_FALSE(form->MotionPaused);
  // The turn about -Z of the third rotation value adds up.
  EXPECT_TRUE(form->SpaceBallMotion(0, 0, 0, 0, 0, 50, 1));
  EXPECT_NEAR(own.Translation.X, 0.06, 1e-6);
  // The value 50 gives -0.05 radians, the same 0.001 per unit as before. The new turn is
  // multiplied on the right of the old one; the shift values are zero, so X stays at 0.06.
  const TQuaternion expected = QuaternionMultiply(before.Rotation, QuaternionFromAxisAngle({0, 0, -1}, -0.05f));
  EXPECT_NEAR(own.Rotation.Z, expected.Z, 1e-6);
  EXPECT_NEAR(own.Rotation.X, expected.X, 1e-6);
}

TEST_F(AlignmentForms, AlignmentsOfferNoVisibleEntryAndTheThreePointFormOnlyChains) {
  auto* free = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  auto* three = Align<TI3PointsAlignFeatureForm>(afI3PointsAlign);
  ASSERT_NE(three, nullptr);
  for (TIAlignFeatureForm* form : {static_cast<TIAlignFeatureForm*>(free), static_cast<TIAlignFeatureForm*>(three)}) {
    // The entry must still be found in the menu; it is disabled and hidden, not taken out.
    TFeatureMenuItem* visible = form->GetPopupMenu().Find("PopupMenuMR_Visible");
    ASSERT_NE(visible, nullptr);
    EXPECT_FALSE(visible->Enabled);
    EXPECT_FALSE(visible->Visible);
  }
  // Not stored: the kind has no file code.
  EXPECT_FALSE(GetTreeFileCode(afI3PointsAlign).has_value());
}

TEST_F(AlignmentForms, PointsGoToTheirListsByModelAndOfferedAgainAreRemoved) {
  auto* form = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  ASSERT_NE(form, nullptr);
  auto* own = Point(moved, {1, 0, 0});
  auto* other = Point(reference, {2, 0, 0});
  // The form is linked to the moved node, so a point on that node is an input point and a point on
  // another node is a reference point.
  form->AddFeatureLink(own->GetTreeItem());
  form->AddFeatureLink(other->GetTreeItem());
  EXPECT_EQ(form->InputPointForms(), std::vector<TIPointExtractFeatureForm*>{own});
  EXPECT_EQ(form->ReferencePointForms(), std::vector<TIPointExtractFeatureForm*>{other});
  // The run of blanks before the number belongs to the label text and is compared with it.
  EXPECT_EQ(form->LabelInputPoints->text().toStdString(), "Number of input points:      1");
  EXPECT_EQ(form->LabelRefPoints->text().toStdString(), "Number of reference points: 1");
  EXPECT_EQ(form->m_nInputPoints_SAVE, 1);
  // An index of 0 or more means the alignment is registered as a dependant of the point; a
  // negative one, as checked after the removal, means it is not.
  EXPECT_GE(own->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  EXPECT_EQ(own->HighLight_SAVE, hlt_selected_medium);
  // Other kinds are ignored.
  form->AddFeatureLink(form->GetTreeItem());
  // Neither the form itself nor a model node is a point extraction, so the two counters together
  // stay at 2.
  form->AddFeatureLink(moved);
  EXPECT_EQ(form->m_nInputPoints_SAVE + form->m_nReferencePoints_SAVE, 2);

  // Offering the same point again undoes everything the first offer did: list entry, label,
  // counter, dependant and highlight.
  form->AddFeatureLink(own->GetTreeItem());
  EXPECT_TRUE(form->InputPointForms().empty());
  EXPECT_EQ(form->LabelInputPoints->text().toStdString(), "Number of input points:      0");
  EXPECT_EQ(form->m_nInputPoints_SAVE, 0);
  EXPECT_LT(own->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  EXPECT_EQ(own->HighLight_SAVE, hlt_none);
}

TEST_F(AlignmentForms, ANPointsRebuildFitsTheMovedInputPointsOntoTheStoredReferencePoints) {
  // Declared before the guard, so the guard is destroyed first and the recorder outlives the
  // installed lambda.
  TAlignFitRecorder fit;
  TAlignFitGuard installed(fit);
  auto* free = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  free->OwnTransform->Translation = {0, 0, 10};
  free->Rebuild();
  auto* form = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  ASSERT_NE(form, nullptr);

  // Without points no fit: the placement is M0, here the base.
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(fit.Calls, 0);
  EXPECT_TRUE(form->ResultTransform->Equals(*free->ResultTransform));

  auto* own = Point(moved, {1, 2, 3});
  auto* other = Point(reference, {4, 5, 6});
  // An extra point that must not reach the fit: only the first point of each extraction is used,
  // hence the size of 1 checked for the reference list.
  other->ExtractedPoints.push_back({7, 7, 7});
  form->AddFeatureLink(own->GetTreeItem());
  form->AddFeatureLink(other->GetTreeItem());
  fit.Answer = TranslationMatrix4x4f(1, 0, 0);
  form->ChBoxHidePoints->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  ASSERT_EQ(fit.Calls, 1);
  EXPECT_EQ(fit.Iterations, 500);
  ASSERT_EQ(fit.Moving.size(), 1u);
  // The input point goes through M0 before it is handed over: Z 3 plus the free alignment's shift
  // of 10 makes 13. The reference point is passed on as stored.
  EXPECT_FLOAT_EQ(fit.Moving[0].Z, 13);
  ASSERT_EQ(fit.Reference.size(), 1u);
  EXPECT_FLOAT_EQ(fit.Reference[0].X, 4);
  // A x M0.
  EXPECT_FLOAT_EQ(form->ResultTransform->Translation.X, 1);
  EXPECT_FLOAT_EQ(form->ResultTransform->Translation.Z, 10);
  EXPECT_TRUE(form->LinkedModel()->Transform->Equals(*form->ResultTransform));
  // Hidden after the rebuild, and shown again by the check.
  EXPECT_FALSE(own->GetFeatureVisible());
  EXPECT_FALSE(other->GetFeatureVisible());
  // The box is checked at this point, so the first click clears it and shows the points, and the
  // second sets it and hides them again.
  form->ChBoxHidePoints->click();
  EXPECT_TRUE(own->GetFeatureVisible());
  form->ChBoxHidePoints->click();
  EXPECT_FALSE(other->GetFeatureVisible());
  // Shown by hand while the box stays checked; the next rebuild has to hide the point again.
  own->SetVisible(true);
  form->Rebuild();
  EXPECT_FALSE(own->GetFeatureVisible());
}

TEST_F(AlignmentForms, WithoutAnInstalledFitTheNPointsRebuildFailsAndKeepsThePlacement) {
  const TAlignmentPointFit saved = GetAlignmentPointFit();
  // A null fit stands for "none installed". It is global, so the old one is put back straight
  // after the rebuild, before the results are checked.
  SetAlignmentPointFit(nullptr);
  auto* form = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  form->AddFeatureLink(Point(moved, {1, 2, 3})->GetTreeItem());
  // With both lists filled the rebuild does need a fit; with empty lists it would succeed without
  // one.
  form->AddFeatureLink(Point(reference, {4, 5, 6})->GetTreeItem());
  // A placement that is not the identity, so a failed rebuild that reset it would be noticed.
  form->LinkedModel()->Transform->Translation = {3, 3, 3};
  form->Rebuild();
  SetAlignmentPointFit(saved);
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to rebuild feature alignment (no point-set registration is installed)");
  EXPECT_FLOAT_EQ(form->LinkedModel()->Transform->Translation.X, 3);
}

TEST_F(AlignmentForms, ATwentyFirstPointOfAListIsRefused) {
  auto* form = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  Point(reference, {0, 0, 0});
  // Together with the point above, 22 points are offered: 20 are taken and 2 refused.
  for (int i = 1; i <= 21; ++i) Point(reference, {float(i), 0, 0});
  // The geometric folder holds nothing but reference points in this test, so all its children can
  // be offered in tree order.
  for (TFeatureTreeItem* it = geometric->GetFirstChild(); it; it = it->GetNextSibling()) form->AddFeatureLink(it);
  EXPECT_EQ(form->m_nReferencePoints_SAVE, 20);
  EXPECT_EQ(form->ReferencePointForms().size(), 20u);
  EXPECT_EQ(doc->Messages.LastText(), "At most 20 reference points can be used.");
  EXPECT_EQ(form->LabelRefPoints->text().toStdString(), "Number of reference points: 20");
}

TEST_F(AlignmentForms, AnNPointsRecordKeepsItsLinksInTwentySlotsEachAndReadsBackItsLists) {
  auto* form = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  std::vector<TIPointExtractFeatureForm*> inputs, references;
  inputs.push_back(Point(moved, {0, 0, 0}));
  for (int i = 1; i < 3; ++i) inputs.push_back(Point(moved, {float(i), 0, 0}));
  for (int i = 0; i < 5; ++i) references.push_back(Point(reference, {float(i), 1, 0}));
  // Reference points first, so the order in the lists is not the tree's.
  for (auto* p : references) form->AddFeatureLink(p->GetTreeItem());
  for (auto* p : inputs) form->AddFeatureLink(p->GetTreeItem());
  form->ChBoxHidePoints->setChecked(true);

  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const std::vector<TAlignRecordAt> records = AlignRecordsOf(file);
  // Kind code 11 is the N-points alignment.
  const TAlignRecordAt* record = AlignRecordOfKind(records, 11);
  ASSERT_NE(record, nullptr);
  // The form's own data is the last 224 bytes of its record.
  const size_t block = record->Start + record->Length - 224;
  for (int list = 0; list < 2; ++list) {
    const int used = list == 0 ? 3 : 5;
    for (int i = 0; i < 20; ++i) {
      // Two lists of 20 slots with 4 bytes each start 4 bytes into the block, inputs first. The
      // fifth reference link (list 1, i 4) is therefore at 4 + 80 + 16 = 100. Used slots are
      // filled from the front and the others hold 0.
      const int32_t link = AlignI32At(file, block + 4 + 80 * list + 4 * i);
      if (i < used)
        EXPECT_NE(link, 0) << list << " " << i;
      else
        EXPECT_EQ(link, 0) << list << " " << i;
    }
  }
  // The lists end at 4 + 2 x 80 = 164; the remaining 60 bytes of the block must be zero.
  for (size_t at = block + 164; at < record->Start + record->Length; ++at) EXPECT_EQ(file[at], 0);

  extfix::TExtractionDocument copy;
  auto* read = AlignReadBack<TINPointsAlignFeatureForm>(file, copy);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->InputPointForms().size(), 3u);
  ASSERT_EQ(read->ReferencePointForms().size(), 5u);
  // The link comes back, but the extracted geometry does not: the point form just read holds no
  // points.
  EXPECT_EQ(read->ReferencePointForms()[0]->ExtractedPoints.size(), 0u);
  // Compared by tree index, since the two documents hold different objects. Checking the last
  // reference and the first input shows that the order of the lists is kept.
  EXPECT_EQ(read->ReferencePointForms()[4]->GetTreeItem()->AbsoluteIndex(),
            references[4]->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(read->InputPointForms()[0]->GetTreeItem()->AbsoluteIndex(), inputs[0]->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(read->LabelRefPoints->text().toStdString(), "Number of reference points: 5");
  EXPECT_TRUE(read->ChBoxHidePoints->isChecked());
  EXPECT_NE(read->LinkedModelItem(), nullptr);
}

TEST_F(AlignmentForms, AFreeAlignmentRecordKeepsTheHandIncrementWithTheXScaleForAllAxes) {
  auto* form = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  form->OwnTransform->Rotation = QuaternionFromAxisAngle({0, 1, 0}, 0.3f);
  form->OwnTransform->Translation = {1.5f, -2, 0.25f};
  // Only X differs from 1, so reading back 2 on all three axes shows that a single scale is
  // stored.
  form->OwnTransform->Scale = {2, 1, 1};
  form->Rebuild();
  const TObjectTransform placed = *form->ResultTransform;

  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const std::vector<TAlignRecordAt> records = AlignRecordsOf(file);
  // Kind code 9 is the free alignment.
  const TAlignRecordAt* record = AlignRecordOfKind(records, 9);
  ASSERT_NE(record, nullptr);
  const size_t block = record->Start + record->Length - 224;
  // Eight floats open the block: the rotation with W at index 3, the translation from index 4 and
  // the one scale at index 7.
  float values[8];
  std::memcpy(values, file.data() + block, sizeof values);
  EXPECT_FLOAT_EQ(values[3], form->OwnTransform->Rotation.W);
  EXPECT_FLOAT_EQ(values[4], 1.5f);
  EXPECT_FLOAT_EQ(values[7], 2);

  extfix::TExtractionDocument copy;
  auto* read = AlignReadBack<TIFreeAlignFeatureForm>(file, copy);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->OwnTransform->Scale.X, 2);
  EXPECT_EQ(read->OwnTransform->Scale.Y, 2);
  EXPECT_EQ(read->OwnTransform->Scale.Z, 2);
  EXPECT_FLOAT_EQ(read->OwnTransform->Translation.Y, -2);
  // Linked to the model node without becoming its dependant.
  ASSERT_NE(read->LinkedModelItem(), nullptr);
  IFeatureInterface* node = GetItemFeatureInterface(read->LinkedModelItem());
  ASSERT_NE(node, nullptr);
  // A negative index: the node does not list the alignment among its dependants.
  EXPECT_LT(node->GetDependants()->IndexOf(read->GetTreeItem()), 0);
  read->Rebuild();
  // Rotation and shift are compared exactly, because the stored floats come back unchanged. The
  // whole transforms could not be equal: the scale was (2, 1, 1) and is now (2, 2, 2).
  EXPECT_TRUE(read->ResultTransform->Rotation.W == placed.Rotation.W);
  EXPECT_EQ(read->ResultTransform->Translation.X, placed.Translation.X);
  EXPECT_TRUE(read->LinkedModel()->Transform->Equals(*read->ResultTransform));
}

TEST_F(AlignmentForms, AShortAlignmentBlockIsAReadProblemNotACrash) {
  auto* form = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  ASSERT_NE(form, nullptr);
  std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const std::vector<TAlignRecordAt> records = AlignRecordsOf(file);
  // The alignment has to be the last record, so that cutting the end of the file damages no other
  // one.
  ASSERT_EQ(records.back().KindCode, 11);
  // The record cut to end 100 bytes into its block.
  const TAlignRecordAt last = records.back();
  // Keeps everything before the block plus 100 of its 224 bytes; a record of 300 bytes would
  // shrink to 176.
  const uint32_t cut = last.Length - 224 + 100;
  file.resize(last.Start + cut);
  // The length field is changed to match, so the record still ends exactly at the end of the file
  // and only its block is too short.
  std::memcpy(file.data() + last.Start + 2, &cut, 4);
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_FALSE(result.Complete);
}

// ---- Feature alignment

// A corner of three perpendicular planes at C, moved by M.
void AlignCornerPlanes(const TVector3f& c, const TMatrix4x4f& m, TAlignFeature (&planes)[3]) {
  const TVector3f normals[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  for (int k = 0; k < 3; ++k) planes[k] = {PointTransform4x4f(c, m), VectorRotate4x4f(normals[k], m)};
}

TEST_F(AlignmentForms, AFeatureAlignmentOfThreePlanePairsPutsTheOwnCornerOnTheTargetCorner) {
  auto* form = Align<TIFeatureAlignFeatureForm>(afIFeatureAlign);
  ASSERT_NE(form, nullptr);
  // A turn of 0.4 radians followed by a shift. The own planes are made with it and the target
  // planes without it, so the alignment has to undo it.
  const TMatrix4x4f motion = MatrixMultiply4x4f(
      TranslationMatrix4x4f(4, -1, 2), Matrix4x4dTo4x4f(AxisAngleMatrix4x4d(VectorNormalize3d({2, 1, -1}), 0.4)));
  TAlignFeature own[3], target[3];
  AlignCornerPlanes({1, 2, 3}, motion, own);
  AlignCornerPlanes({1, 2, 3}, IdentityMatrix4x4f, target);
  // Pairs offered one after the other, own then target.
  for (int k = 0; k < 3; ++k) {
    // The model node sorts the features: those on the moved node go to slots 0 to 2, the others to
    // slots 3 to 5. Slot k and slot k + 3 form a pair.
    form->AddFeatureLink(Plane(moved, own[k].Point, own[k].Direction)->GetTreeItem());
    // The target normals reversed: directions are made to agree.
    form->AddFeatureLink(
        Plane(reference, target[k].Point, VectorScale3f(target[k].Direction, k == 1 ? -1.0f : 1.0f))->GetTreeItem());
  }
  for (int i = 0; i < 6; ++i) ASSERT_NE(form->Slot(i), nullptr) << i;
  EXPECT_EQ(form->Slot(0)->IFacetModelFeatureForm_SAVELINK, moved->GetData());
  EXPECT_EQ(form->Slot(3)->IFacetModelFeatureForm_SAVELINK, reference->GetData());
  EXPECT_EQ(form->ListBoxFeatureAlignmentRefForm->count(), 6);

  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  TMatrix4x4f result{};
  form->ResultTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, result);
  // The inner call gives the place of the own corner before the alignment, the outer one applies
  // the found placement; the outcome has to be (1, 2, 3) again.
  const TVector3f corner = PointTransform4x4f(PointTransform4x4f({1, 2, 3}, motion), result);
  EXPECT_NEAR(corner.X, 1, 1e-4);
  EXPECT_NEAR(corner.Y, 2, 1e-4);
  EXPECT_NEAR(corner.Z, 3, 1e-4);
  EXPECT_TRUE(form->LinkedModel()->Transform->Equals(*form->ResultTransform));
}

TEST_F(AlignmentForms, AFourthOwnFeatureIsIgnoredAndASetOneOfferedAgainIsRemoved) {
  auto* form = Align<TIFeatureAlignFeatureForm>(afIFeatureAlign);
  std::vector<TIPlaneExtractFeatureForm*> planes;
  // Four features for the three own slots, all on the moved node.
  for (int k = 0; k < 4; ++k) planes.push_back(Plane(moved, {0, 0, float(k)}, {0, 0, 1}));
  for (auto* p : planes) form->AddFeatureLink(p->GetTreeItem());
  EXPECT_EQ(form->Slot(2), planes[2]);
  // The fourth does not spill over into the target slots, and it does not become linked to the
  // form either.
  EXPECT_EQ(form->Slot(3), nullptr);
  EXPECT_EQ(form->ListBoxFeatureAlignmentRefForm->count(), 3);
  EXPECT_LT(planes[3]->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  // A point extraction counts as a feature; other kinds do not.
  form->AddFeatureLink(planes[1]->GetTreeItem());
  // Removing a feature leaves a gap instead of moving the later ones up, which would break the
  // pairing with the target slots.
  EXPECT_EQ(form->Slot(1), nullptr);
  EXPECT_EQ(planes[1]->HighLight_SAVE, hlt_none);
  form->AddFeatureLink(moved);
  EXPECT_EQ(form->Slot(1), nullptr);
  form->AddFeatureLink(planes[3]->GetTreeItem());
  // The next own feature fills the gap in slot 1, so the plane refused before is accepted now.
  EXPECT_EQ(form->Slot(1), planes[3]);
  // Clearing empties both sides and also takes the form off the dependants of the features.
  form->BtnClearFeatureAlignmentRef->click();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(form->Slot(i), nullptr);
  EXPECT_EQ(form->ListBoxFeatureAlignmentRefForm->count(), 0);
  EXPECT_LT(planes[0]->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  // The plane-plane box shows for its method only.
  form->ComboBoxFeatureAlignmentMethod->setCurrentIndex(1);
  // The form has not been shown, so isVisible would be false for any child; isHidden tells whether
  // the box itself was hidden.
  EXPECT_TRUE(form->GroupBoxPlanePlane->isHidden());
}

TEST_F(AlignmentForms, TheAxisMethodWithContoursThatAreNoSplinesSaysSoAndKeepsM0) {
  auto* free = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  // Gives an M0 other than the identity, so that falling back to M0 differs from having no
  // placement at all.
  free->OwnTransform->Translation = {0, 5, 0};
  free->Rebuild();
  auto* form = Align<TIFeatureAlignFeatureForm>(afIFeatureAlign);
  // Index 1 selects the axis method.
  form->ComboBoxFeatureAlignmentMethod->setCurrentIndex(1);
  auto* ownLine = Extraction<TILineExtractFeatureForm>(afILineExtract, moved);
  ownLine->LineStart = {1, 0, 0};
  ownLine->LineVector = {0, 0, 1};
  auto* targetLine = Extraction<TILineExtractFeatureForm>(afILineExtract, reference);
  targetLine->LineStart = {0, 0, 0};
  targetLine->LineVector = {0, 0, 1};
  form->AddFeatureLink(ownLine->GetTreeItem());
  form->AddFeatureLink(targetLine->GetTreeItem());
  // Planes where the contours belong.
  form->AddFeatureLink(Plane(reference, {0, 0, 0}, {0, 0, 1})->GetTreeItem());
  form->AddFeatureLink(Plane(reference, {0, 0, 0}, {1, 0, 0})->GetTreeItem());
  form->Rebuild();
  EXPECT_EQ(doc->Messages.LastText(), "Features not chosen correctly.");
  EXPECT_TRUE(form->ResultTransform->Equals(*free->ResultTransform));

  // With one target line only the line goes onto the line.
  form->BtnClearFeatureAlignmentRef->click();
  // M0 brings the own line's start from (1, 0, 0) to (1, 5, 0). Getting it onto the Z axis takes
  // -1 in X and -5 in Y, so with M0's 5 the total is (-1, 0). Z is not checked, because both lines
  // run along it.
  form->AddFeatureLink(ownLine->GetTreeItem());
  form->AddFeatureLink(targetLine->GetTreeItem());
  form->Rebuild();
  EXPECT_NEAR(form->ResultTransform->Translation.X, -1, 1e-6);
  EXPECT_NEAR(form->ResultTransform->Translation.Y, 0, 1e-6);
}

TEST_F(AlignmentForms, AFeatureAlignmentRecordKeepsItsSixSlotsAndReadsThemBackPairByPair) {
  auto* form = Align<TIFeatureAlignFeatureForm>(afIFeatureAlign);
  auto* own = Plane(moved, {0, 0, 1}, {0, 0, 1});
  auto* target = Plane(reference, {0, 0, 2}, {0, 0, 1});
  // The target is offered first on purpose: the slot depends on the model node, not on the order
  // of the offers.
  form->AddFeatureLink(target->GetTreeItem());
  form->AddFeatureLink(own->GetTreeItem());
  form->ComboBoxFeatureAlignmentMethod->setCurrentIndex(1);

  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const std::vector<TAlignRecordAt> records = AlignRecordsOf(file);
  // Kind code 6 is the feature alignment.
  const TAlignRecordAt* record = AlignRecordOfKind(records, 6);
  ASSERT_NE(record, nullptr);
  const size_t block = record->Start + record->Length - 224;
  // The block opens with six 4-byte tree indices, one per slot. The own plane in slot 0 is at
  // offset 0, the target in slot 3 at 3 x 4 = 12, and empty slots hold 0.
  EXPECT_EQ(AlignI32At(file, block), own->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(AlignI32At(file, block + 12), target->GetTreeItem()->AbsoluteIndex());
  for (size_t at : {4u, 8u, 16u, 20u}) EXPECT_EQ(AlignI32At(file, block + at), 0) << at;
  // Nothing but zeros follows the six slots, so the chosen method, index 1, is not found in these
  // bytes.
  for (size_t at = block + 24; at < record->Start + record->Length; ++at) EXPECT_EQ(file[at], 0);

  extfix::TExtractionDocument copy;
  auto* read = AlignReadBack<TIFeatureAlignFeatureForm>(file, copy);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->Slot(0), nullptr);
  ASSERT_NE(read->Slot(3), nullptr);
  EXPECT_EQ(read->Slot(0)->GetTreeItem()->AbsoluteIndex(), own->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(read->Slot(3)->GetTreeItem()->AbsoluteIndex(), target->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(read->ListBoxFeatureAlignmentRefForm->count(), 2);
  EXPECT_EQ(read->ComboBoxFeatureAlignmentMethod->currentIndex(), 1);
  EXPECT_NE(read->LinkedModelItem(), nullptr);
}

TEST_F(AlignmentForms, TheFormsShowTheirSettingsTab) {
  // Saving a picture does not create folders, so the output folder has to exist first.
  QDir().mkpath(testsupport::TestOutputDir());
  auto* free = Align<TIFreeAlignFeatureForm>(afIFreeAlign);
  auto* points = Align<TINPointsAlignFeatureForm>(afINPointsAlign);
  auto* features = Align<TIFeatureAlignFeatureForm>(afIFeatureAlign);
  auto* best = Align<TIBestFitAlignFeatureForm>(afIBestFitAlign);
  points->AddFeatureLink(Point(moved, {1, 2, 3})->GetTreeItem());
  features->AddFeatureLink(Plane(moved, {0, 0, 1}, {0, 0, 1})->GetTreeItem());
  features->AddFeatureLink(Plane(reference, {0, 0, 2}, {0, 0, 1})->GetTreeItem());
  const std::pair<TIAlignFeatureForm*, const char*> shots[] = {
      {free, "free"}, {points, "n-points"}, {features, "feature"}, {best, "best-fit"}};
  for (const auto& [form, name] : shots) {
    form->show();
    // Taken while the form is shown; grab paints the widget into a pixmap, so no window has to be
    // visible on a screen.
    const QImage shot = form->grab().toImage();
    form->hide();
    EXPECT_GT(shot.width(), 100) << name;
    shot.save(QString(testsupport::TestOutputDir()) + "/inspection-" + name + "-alignment-form.png");
  }
  // Still a valid check after the form was hidden: hiding a parent does not mark its children as
  // hidden.
  EXPECT_FALSE(points->LabelInputPoints->isHidden());
  EXPECT_EQ(features->ListBoxFeatureAlignmentRefForm->count(), 2);
}

TEST_F(AlignmentForms, ABestFitShowsItsWorkingCopyInPlaceOfTheNodeAndKeepsItsReference) {
  auto* form = Align<TIBestFitAlignFeatureForm>(afIBestFitAlign);
  ASSERT_NE(form, nullptr);
  EXPECT_GE(form->PageControl1->indexOf(form->TabSheetGeneral), 0);
  EXPECT_FALSE(form->CheckBoxRemoveSelection->isChecked());
  // A model node is what this form takes as its reference, while the N-points and feature
  // alignments ignore one.
  form->AddFeatureLink(reference);
  EXPECT_EQ(form->ReferenceItem(), reference);
  EXPECT_GE(GetItemFeatureInterface(reference)->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  IFeatureInterface* node = GetItemFeatureInterface(moved);
  // Made visible beforehand, so that its disappearance can only come from showing the form.
  node->SetVisible(true);
  form->show();
  EXPECT_FALSE(node->GetVisible());
  EXPECT_NE(form->GetSelectionModel(), nullptr);
  // Hiding the form gives the node its visibility back, and the file below is written in that
  // state.
  form->hide();
  EXPECT_TRUE(node->GetVisible());

  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const std::vector<TAlignRecordAt> records = AlignRecordsOf(file);
  // Kind code 5 is the best-fit alignment.
  const TAlignRecordAt* record = AlignRecordOfKind(records, 5);
  ASSERT_NE(record, nullptr);
  extfix::TExtractionDocument copy;
  auto* read = AlignReadBack<TIBestFitAlignFeatureForm>(file, copy);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->ReferenceItem(), nullptr);
  EXPECT_EQ(read->ReferenceItem()->AbsoluteIndex(), reference->AbsoluteIndex());
  EXPECT_NE(read->LinkedModelItem(), nullptr);
}

}  // namespace
