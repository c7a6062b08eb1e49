// The cavity, loft, scale and append forms in a document: their links by
// tab with the dependencies they register, the Delete key and the unlink
// operations, rebuilds through the shared cycle with their failure texts,
// their tree-file records (older versions too) with the links restored, and
// pictures of the four forms.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editing/OTransformationFeatureUnit.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OAppendFeatureFormUnit.h"
#include "editing/qt/OCavityFeatureFormUnit.h"
#include "editing/qt/OLoftFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/LoftFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Distance from the start of a record to its data block. The field offsets in the tests are
// counted from there: at + kData + 4 is the fifth byte of the data.
constexpr int64_t kData = kTreeFileDataOffset;

// Copies the bytes out, as a record's fields need not be aligned for T. There is no range check:
// the caller must know that the file reaches beyond At by the size of T.
template <class T>
T Get(const std::vector<uint8_t>& file, int64_t at) {
  T v{};
  std::memcpy(&v, &file[static_cast<size_t>(at)], sizeof v);
  return v;
}

// A document with one ball of radius 10, under which the tests insert their forms. The helpers
// write the tree to bytes, read it back and look into single records.
class Forms : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // All the kinds that the tests insert or find again in a tree they read are registered here,
    // before the base set-up.
    RegisterCavityForm();
    RegisterLoftForm();
    RegisterScaleForm();
    RegisterAppendForm();
    RegisterTransformForm();
    RegisterTransformationFeatures();
    TDocumentFormTest::SetUp();
    holefix::MakeRoundSphere(ballModel, 4, 10.0f);
    ball = Open(ballModel, "ball.stl");
  }
  // The model goes through an STL file, like one the user opens. Names must differ within a test,
  // since a second file of the same name would overwrite the first.
  TFeatureTreeItem* Open(TSysModel& m, const std::string& name) {
    m.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
  // A small box at X along the x axis, as a model node of its own.
  TFeatureTreeItem* OpenBox(int x, const std::string& name) {
    TSysModel box;
    // Two units wide in each direction. The tests place their boxes at least 3 apart in x, so no
    // two of them touch.
    geomfix::MakeBox(box, {float(x), 30, 0}, {float(x) + 2, 32, 2});
    return Open(box, name);
  }
  // A link has two sides: the linked item lists the form among its dependants, and the form lists
  // the item among its inputs. True needs both, so a link made on one side only counts as missing.
  static bool Depends(TFeatureTreeItem* linked, TObject* form) {
    IFeatureInterface* f = GetFeatureInterface(form);
    return GetItemFeatureInterface(linked)->GetDependants()->IndexOf(f->GetTreeItem()) >= 0 &&
           f->GetInputs()->IndexOf(linked) >= 0;
  }
  static std::vector<std::string> Lines(QListWidget* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
  }
  // A tree file written and read back into Back.
  std::vector<uint8_t> RoundTrip(TAssyForm& back) {
    // Returns the bytes as well, so that a test can check fields in them or turn them into an
    // older record. Back must be new, as its tree is set up here.
    const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
    back.InitFeatureTree();
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    return file;
  }

  // Bytes read into a fresh Into; answers its first form of class T.
  template <class T>
  static T* ReadBack(TAssyForm& into, const std::vector<uint8_t>& bytes) {
    // The tree is the caller's, because the form handed back lives in it.
    into.InitFeatureTree();
    EXPECT_TRUE(ReadTreeFileBytes(into, bytes, GlobalMordanaProperty(), "test").Complete);
    return editfix::FirstFormOf<T>(into);
  }
  // The rebuilt model nodes above a record write their state anew; the
  // record itself at At comes out the same from Back.
  static void ExpectSameRecord(TAssyForm& back, const std::vector<uint8_t>& file, int64_t at) {
    const std::vector<uint8_t> second = BuildTreeFile(back, GlobalMordanaProperty());
    // The sizes must agree first: the same offset is used in both files, and a shorter second one
    // would be read past its end.
    ASSERT_EQ(second.size(), file.size());
    // The length counts from the start of the record, header included, so a record of 768 bytes is
    // compared over all of them.
    const uint32_t length = Get<uint32_t>(file, at + 2);
    EXPECT_TRUE(std::equal(second.begin() + at, second.begin() + at + length, file.begin() + at));
  }

  // Kept in memory beside the opened file, for comparing volumes and facet counts with a form's
  // output.
  TSysModel ballModel;
  TFeatureTreeItem* ball = nullptr;
};

// The start of the first record of Group and Code; -1 when none.
int64_t RecordAt(const std::vector<uint8_t>& file, uint16_t group, uint16_t code) {
  // Records start at byte 512 and follow one another. Each has its length at offset 2, its group
  // at 6 and its code at 8, so ten bytes must be left to read them. A record of 768 bytes at 512
  // puts the next one at 1280.
  for (size_t at = 512; at + 10 <= file.size();) {
    uint32_t length = 0;
    uint16_t g = 0, c = 0;
    std::memcpy(&length, &file[at + 2], 4);
    std::memcpy(&g, &file[at + 6], 2);
    std::memcpy(&c, &file[at + 8], 2);
    if (g == group && c == code) return static_cast<int64_t>(at);
    // A length of zero would keep the loop at the same place for ever.
    if (length == 0) break;
    at += length;
  }
  return -1;
}

// The operation record of Code, its length and version checked; -1 when
// there is none.
int64_t ExpectRecord(const std::vector<uint8_t>& file, uint16_t code, uint32_t length, uint16_t version) {
  // The operations tested here all lie in group 3 and differ by their code.
  const int64_t at = RecordAt(file, 3, code);
  EXPECT_GT(at, 0) << code;
  if (at < 0) return at;
  // A length of 0 means that the caller does not check it, as for the scale record.
  if (length) {
    EXPECT_EQ(Get<uint32_t>(file, at + 2), length) << code;
  }
  EXPECT_EQ(Get<uint16_t>(file, at + 10), version) << code;
  return at;
}

// Overwrites bytes in place and never makes the file longer. The callers name T, because it
// decides how many bytes are written: a plain 1 would be an int and spill over the fields beside a
// one-byte flag.
template <class T>
void Put(std::vector<uint8_t>& file, int64_t at, T v) {
  std::memcpy(&file[static_cast<size_t>(at)], &v, sizeof v);
}

// Where two files first differ; -1 when they are equal.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  // When one file is the beginning of the other, the difference is where the shorter one ends:
  // sizes 100 and 120 give 100.
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

// Sends a real key event through Qt, which is handled before sendEvent returns, so the lists can
// be checked right after.
void PressDelete(QListWidget* list) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(list, &press);
}

}  // namespace

// ---- Cavity

TEST_F(Forms, CavityTakesModelsOnTheSettingsTabOnceAndAtMostFive) {
  auto* form = Insert<TOCavityFeatureForm>(afOCavity, ball);
  std::vector<TFeatureTreeItem*> boxes;
  // One box more than there are places, to show that the last is refused.
  for (int i = 0; i < 6; ++i) boxes.push_back(OpenBox(4 * i, "box" + std::to_string(i) + ".stl"));
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabGeneral);
  form->AddFeatureLink(boxes[0]);
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabHA1);
  form->AddFeatureLink(boxes[0]);
  EXPECT_EQ(form->ListBoxCavityModels->count(), 0) << "a model goes in on the Settings tab only";
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabSettings);
  form->AddFeatureLink(boxes[0]);
  form->AddFeatureLink(boxes[0]);
  // Box 0 has been dropped twice but takes one place, so boxes 1 to 4 fill the other four and box
  // 5 finds none.
  for (int i = 1; i < 6; ++i) form->AddFeatureLink(boxes[static_cast<size_t>(i)]);
  ASSERT_EQ(form->ListBoxCavityModels->count(), 5);
  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_EQ(form->CavityModelItem(slot), boxes[static_cast<size_t>(slot)]);
    EXPECT_TRUE(Depends(boxes[static_cast<size_t>(slot)], form)) << slot;
  }
  EXPECT_FALSE(Depends(boxes[5], form)) << "a sixth model is ignored";
  // A changed model marks the cavity for rebuilding.
  form->SetState(rsBuilt);
  GetItemFeatureInterface(boxes[2])->InvalidateDependants();
  EXPECT_EQ(form->GetState(), rsNeedsRebuild);

  // Delete removes the two selected lines and their links.
  form->ListBoxCavityModels->item(1)->setSelected(true);
  form->ListBoxCavityModels->item(3)->setSelected(true);
  PressDelete(form->ListBoxCavityModels);
  EXPECT_EQ(Lines(form->ListBoxCavityModels),
            (std::vector<std::string>{boxes[0]->GetText(), boxes[2]->GetText(), boxes[4]->GetText()}));
  // The list has closed up to three lines, but the slots have not: 0, 2 and 4 keep their models
  // while 1 and 3 are empty. Line and slot numbers differ from here on.
  EXPECT_EQ(form->CavityModelItem(1), nullptr);
  EXPECT_EQ(form->CavityModelItem(3), nullptr);
  EXPECT_FALSE(Depends(boxes[1], form));
  EXPECT_FALSE(Depends(boxes[3], form));
  // A new model closes the first gap.
  form->AddFeatureLink(boxes[5]);
  EXPECT_EQ(form->CavityModelItem(1), boxes[5]);

  // The skin's clearing stops at the first free slot; unlinking all does not.
  form->ListBoxCavityModels->item(0)->setSelected(true);
  form->ListBoxCavityModels->item(1)->setSelected(false);
  form->ListBoxCavityModels->item(2)->setSelected(false);
  form->ListBoxCavityModels->item(3)->setSelected(false);
  form->ListBoxCavityModelsKeyDown(46);
  ASSERT_EQ(form->CavityModelItem(0), nullptr);
  // Slot 0 is empty now, so the clearing stops before it reaches any link. The lines are gone, yet
  // slots 2 and 4 still hold their models and their dependencies.
  form->ClearCavityModelList();
  EXPECT_EQ(form->ListBoxCavityModels->count(), 0);
  EXPECT_EQ(form->CavityModelItem(2), boxes[2]);
  EXPECT_TRUE(Depends(boxes[4], form));
  // Goes past the gaps, so that none of the six boxes stays linked, including the one that was
  // added late.
  form->UnlinkAllCavityModels();
  for (TFeatureTreeItem* box : boxes) EXPECT_FALSE(Depends(box, form));
}

// A file opened into the tree may hold its model in a model feature rather
// than a model node; the forms that take reference models take both.
TEST_F(Forms, ModelFeaturesAreTakenAsReferencesLikeModelNodes) {
  TFeatureTreeItem* box = OpenBox(0, "box.stl");
  TObject* node = box->GetData();
  auto* feature = doc.ConvertModelFormToFeature(node);
  ASSERT_NE(feature, nullptr);
  // The item is taken from the new feature and its kind checked, so that the drops below are known
  // to use a model feature and not the model node.
  TFeatureTreeItem* item = GetFeatureInterface(feature)->GetTreeItem();
  ASSERT_EQ(TAssyForm::KindOf(item), afPModelFeature);

  auto* cavity = Insert<TOCavityFeatureForm>(afOCavity, ball);
  cavity->TC1->setCurrentIndex(TOCavityFeatureForm::tabSettings);
  cavity->AddFeatureLink(item);
  EXPECT_EQ(cavity->CavityModelItem(0), item);

  auto* loft = Insert<TOLoftFeatureForm>(afOLoft, ball);
  // The loft form has not been shown, so it takes the reference without its tab being chosen.
  loft->AddFeatureLink(item);
  EXPECT_EQ(loft->FirstReferenceItem(), item);

  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, ball);
  doc.EditItem(transform->GetTreeItem());
  // The transform form files a dropped model by the tab in front. The same item goes in on three
  // tabs and must turn up in three different places.
  transform->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  transform->AddFeatureLink(item);
  EXPECT_EQ(transform->FixedModelItem(0), item);
  transform->TC1->setCurrentIndex(TOTransformFeatureForm::tabSimplifiedCollision);
  transform->AddFeatureLink(item);
  EXPECT_EQ(transform->SimplifiedModelItem(), item);
  // Linking on this tab also has to provide the model used for the simplified collision, not just
  // remember the item.
  EXPECT_NE(transform->SimplifiedCutModel(), nullptr);
  transform->TC1->setCurrentIndex(TOTransformFeatureForm::tab2DViews);
  transform->AddFeatureLink(item);
  EXPECT_EQ(transform->ViewModelItem(0), item);
}

// A transform dropped over an earlier one unlinks it, so that the cavity
// no longer waits for it.
TEST_F(Forms, CavityKeepsOneTopModelTransformOfEitherKind) {
  // Two transform forms and one transformation feature compete for the single place of the top
  // model's transform.
  auto* form = Insert<TOCavityFeatureForm>(afOCavity, ball);
  auto* first = Insert<TOTransformFeatureForm>(afOTransform, ball);
  auto* second = Insert<TOTransformFeatureForm>(afOTransform, ball);
  auto* placement = Insert<TOTransformationFeature>(afOTransformation, ball);
  TFeatureTreeItem* firstItem = first->GetTreeItem();
  TFeatureTreeItem* secondItem = second->GetTreeItem();
  TFeatureTreeItem* placementItem = placement->GetTreeItem();
  form->AddFeatureLink(firstItem);
  EXPECT_EQ(form->TopModelTransformItem(), nullptr) << "a transform form goes in on the tab HA1 only";
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabHA1);
  form->AddFeatureLink(firstItem);
  EXPECT_EQ(form->TopModelTransformItem(), firstItem);
  EXPECT_TRUE(Depends(firstItem, form));
  form->AddFeatureLink(secondItem);
  EXPECT_EQ(form->TopModelTransformItem(), secondItem);
  EXPECT_FALSE(Depends(firstItem, form)) << "the earlier transform is unlinked";
  EXPECT_EQ(Lines(form->ListBoxTopModelTransformRef), std::vector<std::string>{secondItem->GetText()});
  // A transformation feature on any tab replaces the transform form.
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabSettings);
  // The two kinds are held apart but exclude each other: taking the feature empties the form's
  // place and removes its dependency.
  form->AddFeatureLink(placementItem);
  EXPECT_EQ(form->TopModelTransformItem(), nullptr);
  EXPECT_EQ(form->TopModelTransformationItem(), placementItem);
  EXPECT_FALSE(Depends(secondItem, form));
  EXPECT_TRUE(Depends(placementItem, form));
  form->UnlinkTopModelTransform();
  EXPECT_EQ(form->TopModelTransformationItem(), nullptr);
  EXPECT_FALSE(Depends(placementItem, form));
  // Unlinking removes the item and the dependency; the line in the list stays.
  EXPECT_EQ(Lines(form->ListBoxTopModelTransformRef), std::vector<std::string>{placementItem->GetText()});
}

TEST_F(Forms, CavityRebuildCutsTheLinkedModelBelowThePlacedTopModel) {
  TSysModel cubeModel;
  // A cube with edges of 12 that reaches into the ball, so the cut has to take something away.
  geomfix::MakeBox(cubeModel, {3.37f, -2.21f, -4.13f}, {15.37f, 9.79f, 7.87f});
  TFeatureTreeItem* cube = Open(cubeModel, "cube.stl");
  auto* placement = Insert<TOTransformationFeature>(afOTransformation, cube);
  TMatrix4x4f move = IdentityMatrix4x4f;
  // The fourth component of the third row is the shift along z. It moves the cube from -4.13 ..
  // 7.87 to 0.87 .. 12.87.
  move[2].W = 5;
  placement->SetMatrix(move);
  auto* form = Insert<TOCavityFeatureForm>(afOCavity, ball);
  form->SetTypeIndex(2);
  form->AddFeatureLink(cube);
  form->AddFeatureLink(placement->GetTreeItem());
  // The placement must be built before the cavity, which waits for the items it is linked to.
  doc.RebuildItem(placement->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const double cut = ModelVolume(form->GetOutputModel());
  // At least a twentieth of the ball must be gone, far more than rounding could explain.
  EXPECT_LT(cut, 0.95 * ModelVolume(&ballModel));
  EXPECT_FALSE(form->Operation().Component().UseCutLimits);
  // The cube's lowest corner, moved 5 along z and raised by the margin.
  form->ChBoxEnableCuttingLimits->setChecked(true);
  form->EditExtraMargin->SetValue(0.25);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TpuCavityComponentB& component = form->Operation().Component();
  EXPECT_TRUE(component.UseCutLimits);
  // The margin goes into y only and the placement into z only: -2.21 + 0.25 = -1.96, and -4.13 + 5
  // = 0.87.
  EXPECT_NEAR(component.UpperLimitPoint.Y, -2.21 + 0.25, 1e-4);
  EXPECT_NEAR(component.UpperLimitPoint.Z, -4.13 + 5, 1e-4);
}

TEST_F(Forms, CavityRecordKeepsItsSettingsAndLinks) {
  TFeatureTreeItem* box = OpenBox(0, "box.stl");
  TFeatureTreeItem* other = OpenBox(6, "other.stl");
  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, box);
  auto* form = Insert<TOCavityFeatureForm>(afOCavity, ball);
  form->SetTypeIndex(1);
  form->AddFeatureLink(box);
  form->AddFeatureLink(other);
  form->ChBoxEnableCuttingLimits->setChecked(true);
  form->EditExtraMargin->SetValue(0.75);
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabHA1);
  form->AddFeatureLink(transform->GetTreeItem());
  // Opened for the pictures only. The settings and links were made before, so Cancel does not take
  // them back and they reach the record.
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "cavity-form-ha1.png");
  form->TC1->setCurrentIndex(TOCavityFeatureForm::tabSettings);
  editfix::SaveShot(*form, "cavity-form.png");
  form->BtnCancel->click();

  TAssyForm back;
  std::vector<uint8_t> file = RoundTrip(back);
  const int64_t at = ExpectRecord(file, 17, 768, 2);
  // ExpectRecord answers -1 when the record is missing, and the offsets below would then point
  // outside the file.
  ASSERT_GT(at, 0);
  auto* again = editfix::FirstFormOf<TOCavityFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetTypeIndex(), 1);
  EXPECT_TRUE(again->ChBoxEnableCuttingLimits->isChecked());
  EXPECT_NEAR(again->EditExtraMargin->GetValue(), 0.75, 1e-6);
  ASSERT_NE(again->CavityModelItem(1), nullptr);
  // Compared by text, because the tree that was read has items of its own and the pointers can
  // never be equal.
  EXPECT_EQ(again->CavityModelItem(1)->GetText(), other->GetText());
  EXPECT_TRUE(Depends(again->CavityModelItem(0), again));
  ASSERT_NE(again->TopModelTransformItem(), nullptr);
  EXPECT_EQ(again->TopModelTransformItem()->GetText(), transform->GetTreeItem()->GetText());
  EXPECT_EQ(again->TC1->currentIndex(), TOCavityFeatureForm::tabSettings);
  ExpectSameRecord(back, file, at);

  // Version 1 knows neither the cut limits nor the transform.
  Put<uint16_t>(file, at + 10, 1);
  TAssyForm old;
  auto* older = ReadBack<TOCavityFeatureForm>(old, file);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->GetTypeIndex(), 1);
  EXPECT_NE(older->CavityModelItem(1), nullptr);
  EXPECT_FALSE(older->ChBoxEnableCuttingLimits->isChecked());
  EXPECT_NEAR(older->EditExtraMargin->GetValue(), 0.05, 1e-6);
  EXPECT_EQ(older->TopModelTransformItem(), nullptr);
}

// ---- Loft

TEST_F(Forms, LoftTakesTwoReferencesOnItsTabOrWhileHidden) {
  // Three boxes for two places, so that one drop too many can be tried in both states of the form.
  auto* form = Insert<TOLoftFeatureForm>(afOLoft, ball);
  TFeatureTreeItem* ear = OpenBox(0, "ear.stl");
  TFeatureTreeItem* plate = OpenBox(6, "plate.stl");
  TFeatureTreeItem* third = OpenBox(12, "third.stl");
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->AddFeatureLink(ear);
  EXPECT_EQ(form->ListBoxRefModel->count(), 0) << "a shown form takes references on their tab only";
  form->TC1->setCurrentIndex(TOLoftFeatureForm::tabReference);
  form->AddFeatureLink(ear);
  form->AddFeatureLink(ear);
  // The ear has taken both places, so the plate is ignored and gets no dependency either.
  form->AddFeatureLink(plate);
  EXPECT_EQ(form->ListBoxRefModel->count(), 2);
  EXPECT_EQ(form->FirstReferenceItem(), ear);
  EXPECT_EQ(form->SecondReferenceItem(), ear) << "the same node may be dropped twice";
  EXPECT_FALSE(Depends(plate, form));
  editfix::SaveShot(*form, "loft-form-references.png");
  form->BtnClear->click();
  EXPECT_EQ(form->ListBoxRefModel->count(), 0);
  EXPECT_FALSE(Depends(ear, form));
  form->BtnCancel->click();
  form->AddFeatureLink(ear);
  form->AddFeatureLink(plate);
  form->AddFeatureLink(third);
  EXPECT_EQ(Lines(form->ListBoxRefModel), (std::vector<std::string>{ear->GetText(), plate->GetText()}));
  EXPECT_TRUE(Depends(plate, form));
}

TEST_F(Forms, LoftWeightsFollowTheTrackBarsOfTheHermiteSurface) {
  auto* form = Insert<TOLoftFeatureForm>(afOLoft, ball);
  // The bar moves, but under the spline type the factor stays at 2.
  form->EditTopWeightTrackBar->setValue(3);
  EXPECT_FLOAT_EQ(form->WeightFactorTop(), 2.0f) << "the spline loft ignores the track bars";
  form->ComboBoxLoftType->setCurrentIndex(ltHermite);
  EXPECT_TRUE(form->EditTopWeightTrackBar->isEnabled());
  EXPECT_FALSE(form->EditSubDivisions->isEnabled());
  // The bottom bar runs the other way.
  const std::tuple<int, float, float> cases[] = {{0, 0.25f, 4.0f}, {5, 2.0f, 2.0f}, {10, 4.0f, 0.25f}};
  for (const auto& [position, top, bottom] : cases) {
    // Position 0 puts the top bar at 0 and the bottom bar at 10, which gives 0.25 and 4. The same
    // value gives the same factor on either bar, and the middle position 5 gives exactly 2, not
    // the mean of the two ends.
    form->EditTopWeightTrackBar->setValue(position);
    form->EditBottomWeightTrackBar->setValue(10 - position);
    EXPECT_FLOAT_EQ(form->WeightFactorTop(), top) << position;
    EXPECT_FLOAT_EQ(form->WeightFactorBottom(), bottom) << position;
  }
  form->ChBoxSmooth->setChecked(true);
  // Refining is switched off, so the controls checked next can only be enabled by smoothing.
  form->ChBoxRefineDecimate->setChecked(false);
  EXPECT_TRUE(form->EditIterations->isEnabled());
  EXPECT_TRUE(form->EditExtendSelection->isEnabled()) << "smoothing extends the selection too";
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "loft-form.png");
  form->BtnCancel->click();
}

TEST_F(Forms, LoftRebuildsTheGapAndReportsAMissingReference) {
  TSysModel gapped;
  // The cylinder is open where the gap is, so a closed output proves that the loft filled it.
  loftfix::MakeGappedCylinder(gapped, 16, 16);
  TFeatureTreeItem* tube = Open(gapped, "tube.stl");
  auto* form = Insert<TOLoftFeatureForm>(afOLoft, tube);
  // The Hermite surface takes no faceplate: the box is cleared.
  form->ComboBoxLoftType->setCurrentIndex(ltHermite);
  // Checked on purpose: the rebuild has to clear it and still succeed.
  form->ChBoxOptimizeFacePlate->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FALSE(form->ChBoxOptimizeFacePlate->isChecked());
  EXPECT_TRUE(IsModelClosed(form->GetOutputModel()));

  GlobalMordanaProperty().UserLevel = 1;
  form->ComboBoxLoftType->setCurrentIndex(ltSpline);
  form->ChBoxOptimize->setChecked(true);
  form->ChBoxOptimizeFacePlate->setChecked(true);
  // Only the first of the two references is given, and the rebuild ends with the message about
  // missing ones.
  form->AddFeatureLink(ball);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to perform loft (Missing reference object(s)), try to change parameters");
  // The first rebuild left a closed tube in the output. The same facet count as the gapped input
  // shows that the failed one replaced it by the input and kept nothing half done.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, gapped.Facets.Count) << "the output is the input again";
}

TEST_F(Forms, LoftRecordsOfEveryVersionSetTheirFields) {
  TFeatureTreeItem* ear = OpenBox(0, "ear.stl");
  TFeatureTreeItem* plate = OpenBox(6, "plate.stl");
  auto* form = Insert<TOLoftFeatureForm>(afOLoft, ball);
  // The values set from here on differ from those of a new form where the older record is checked
  // below: 14 against 10 subdivisions, and 2 against 5 on the top bar.
  form->ComboBoxLoftType->setCurrentIndex(ltHermite);
  form->EditTopWeightTrackBar->setValue(2);
  form->EditBottomWeightTrackBar->setValue(8);
  form->EditHermiteSubDivisions->SetValue(14);
  form->ChBoxSmooth->setChecked(true);
  form->EditLevel->SetValue(0.5);
  form->ChBoxOptimizeFacePlate->setChecked(true);
  form->AddFeatureLink(ear);
  form->AddFeatureLink(plate);
  TAssyForm back;
  std::vector<uint8_t> file = RoundTrip(back);
  const int64_t at = ExpectRecord(file, 21, 768, 5);
  ASSERT_GT(at, 0);
  auto* again = editfix::FirstFormOf<TOLoftFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ComboBoxLoftType->currentIndex(), ltHermite);
  EXPECT_EQ(again->EditTopWeightTrackBar->value(), 2);
  EXPECT_EQ(again->EditBottomWeightTrackBar->value(), 8);
  EXPECT_EQ(again->EditHermiteSubDivisions->GetValue(), 14);
  EXPECT_TRUE(again->ChBoxSmooth->isChecked());
  EXPECT_NEAR(again->EditLevel->GetValue(), 0.5, 1e-6);
  // Reading must also switch the controls on and off for the stored type, not just fill in their
  // values.
  EXPECT_TRUE(again->EditLevel->isEnabled()) << "the controls of the stored type";
  ASSERT_NE(again->SecondReferenceItem(), nullptr);
  EXPECT_EQ(again->SecondReferenceItem()->GetText(), plate->GetText());
  // Stricter than the cavity's check: here the whole file has to match, not only the one record.
  EXPECT_EQ(FirstDifference(BuildTreeFile(back, GlobalMordanaProperty()), file), -1) << "written again byte for byte";

  // Version 3: both boxes from H+8, the references at H+60 and H+64; the
  // type, the Hermite settings and the track bars stay as they are.
  const int32_t first = Get<int32_t>(file, at + kData + 76), second = Get<int32_t>(file, at + kData + 80);
  // Clears the version 5 fields, so that none of them can pass for a version 3 value at the same
  // offset.
  std::fill(file.begin() + at + kData, file.begin() + at + kData + 96, 0);
  Put<uint8_t>(file, at + kData + 1, 1);
  // The numbers written from here come back below: 7 as the subdivisions, 0.9 as the equidistant
  // offset and 40 as the decimate percentage. Of the two boxes only the second is set, so Optimize
  // must read as cleared.
  Put<int32_t>(file, at + kData + 4, 7);
  Put<uint8_t>(file, at + kData + 9, 1);
  Put<float>(file, at + kData + 12, 0.9f);
  Put<int32_t>(file, at + kData + 48, 40);
  Put<int32_t>(file, at + kData + 60, first);
  Put<int32_t>(file, at + kData + 64, second);
  Put<uint16_t>(file, at + 10, 3);
  TAssyForm old;
  auto* older = ReadBack<TOLoftFeatureForm>(old, file);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->EditSubDivisions->GetValue(), 7);
  EXPECT_FALSE(older->ChBoxOptimize->isChecked());
  EXPECT_TRUE(older->ChBoxOptimizeFacePlate->isChecked());
  EXPECT_FALSE(older->ChBoxEquidistantBoundary->isChecked());
  EXPECT_NEAR(older->EditOffSetEquidistant->GetValue(), 0.9, 1e-6);
  EXPECT_EQ(older->EditDecimatePercentage->GetValue(), 40);
  // Version 3 says nothing about these. The form keeps its starting values (spline, 10 and 5)
  // instead of taking the zeros in the block.
  EXPECT_EQ(older->ComboBoxLoftType->currentIndex(), ltSpline);
  EXPECT_EQ(older->EditHermiteSubDivisions->GetValue(), 10);
  EXPECT_EQ(older->EditTopWeightTrackBar->value(), 5);
  ASSERT_NE(older->SecondReferenceItem(), nullptr);
  EXPECT_EQ(older->FirstReferenceItem()->GetText(), ear->GetText());
}

// ---- Scale

TEST_F(Forms, ScaleTakesTheCentreWhenTheTypeIsChosen) {
  TSysModel boxModel;
  // Sides of 2, 4 and 8 give a volume of 64 and the centre (2, 4, 7), on which the expected values
  // below rest.
  geomfix::MakeBox(boxModel, {1, 2, 3}, {3, 6, 11});
  TFeatureTreeItem* box = Open(boxModel, "box.stl");
  auto* form = Insert<TOScaleFeatureForm>(afOScale, box);
  EXPECT_EQ(form->ComboBoxType->currentIndex(), stsOrigin);
  form->ComboBoxType->setCurrentIndex(stsCenterOfMass);
  EXPECT_NEAR(form->EditOriginZ->GetValue(), 7, 1e-5);
  form->ComboBoxType->setCurrentIndex(stsManual);
  EXPECT_NEAR(form->EditOriginY->GetValue(), 4, 1e-5) << "Manual keeps the computed centre";
  form->EditScaleFactor->SetValue(2);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // A factor of 2 in all three directions multiplies the volume by 8, to 512.
  EXPECT_NEAR(ModelVolume(form->GetOutputModel()), 8 * 64, 1e-2);
  float minX, maxX, minY, maxY, minZ, maxZ;
  form->GetOutputModel()->Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // Scaled about z 7, the half height of 4 becomes 8, so z runs from -1 to 15. About the origin it
  // would run from 6 to 22.
  EXPECT_NEAR(minZ, -1, 1e-5);
  EXPECT_NEAR(maxZ, 15, 1e-5);
  form->ComboBoxType->setCurrentIndex(stsMirror);
  form->Rebuild();
  form->GetOutputModel()->Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // Mirrored through the origin, z 3 .. 11 becomes -11 .. -3. The volume is 64 again, so the
  // factor of 2 still in the control is not applied.
  EXPECT_NEAR(minZ, -11, 1e-5);
  EXPECT_NEAR(ModelVolume(form->GetOutputModel()), 64, 1e-3);
  form->ComboBoxType->setCurrentIndex(stsOrigin);
  EXPECT_EQ(form->EditOriginY->GetValue(), 0);
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "scale-form.png");
  form->BtnCancel->click();
}

TEST_F(Forms, ScaleRecordsKeepTheTypedCentre) {
  auto* form = Insert<TOScaleFeatureForm>(afOScale, ball);
  // Chosen before the typing, because choosing this type writes the computed centre over the
  // fields. Reading the record back must likewise end with the typed 7 and 8.
  form->ComboBoxType->setCurrentIndex(stsCenterOfMass);
  // Typed over the computed centre: the record keeps what was typed.
  form->EditOriginX->SetValue(7);
  form->EditOriginY->SetValue(8);
  form->EditScaleFactor->SetValue(1.5);
  TAssyForm back;
  std::vector<uint8_t> file = RoundTrip(back);
  auto* again = editfix::FirstFormOf<TOScaleFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ComboBoxType->currentIndex(), stsCenterOfMass);
  EXPECT_NEAR(again->EditOriginX->GetValue(), 7, 1e-6);
  EXPECT_NEAR(again->EditOriginY->GetValue(), 8, 1e-6);
  EXPECT_NEAR(again->EditScaleFactor->GetValue(), 1.5, 1e-6);
  const int64_t at = ExpectRecord(file, 36, 0, 2);
  ASSERT_GT(at, 0);

  // Version 1, the last record: a 24-byte block whose types count from 1.
  for (const auto& [stored, index] : {std::pair{3, stsManual}, std::pair{4, stsOrigin}}) {
    // Cuts the file off right behind the shortened block. This works only because the scale record
    // is the last one; anything after it would be lost.
    std::vector<uint8_t> old(file.begin(), file.begin() + at + kData + 24);
    std::fill(old.begin() + at + kData, old.end(), 0);
    // The stored length has to match the cut, header included, or the reader would expect bytes
    // that are no longer there.
    Put<uint32_t>(old, at + 2, kData + 24);
    Put<uint16_t>(old, at + 10, 1);
    Put<uint8_t>(old, at + kData + 1, 1);
    // In this layout the type is a 16-bit number at offset 4, the factor a float at 8 and the
    // centre's z a float at 20.
    Put<int16_t>(old, at + kData + 4, static_cast<int16_t>(stored));
    Put<float>(old, at + kData + 8, 2.5f);
    Put<float>(old, at + kData + 20, -3.0f);
    TAssyForm older;
    auto* read = ReadBack<TOScaleFeatureForm>(older, old);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ComboBoxType->currentIndex(), index) << stored;
    EXPECT_NEAR(read->EditScaleFactor->GetValue(), 2.5, 1e-6);
    EXPECT_NEAR(read->EditOriginZ->GetValue(), -3, 1e-6);
  }
}

// ---- Append

namespace {

// Its rebuild fails at the start, as a failing append would.
class TFailingAppendForm : public TOAppendFeatureForm {
 public:
  using TOAppendFeatureForm::TOAppendFeatureForm;
  // Rebuild catches this exception itself, and its text ends up in the message to the user.
  void BeginRebuild(uint8_t) override { throw Exception("no room for the copies"); }
};

}  // namespace

TEST_F(Forms, AppendLinksFortyModelNodesOnTheSettingsTab) {
  auto* form = Insert<TOAppendFeatureForm>(afOAppend, ball);
  std::vector<TFeatureTreeItem*> boxes;
  // One box more than the 40 places. They are 2 wide and 3 apart, so they stay separate.
  for (int i = 0; i < 41; ++i) boxes.push_back(OpenBox(3 * i, "box" + std::to_string(i) + ".stl"));
  form->TC1->setCurrentIndex(1);
  form->AddFeatureLink(boxes[0]);
  EXPECT_EQ(form->ListBoxAppendModels->count(), 0) << "a drop on the General tab does nothing";
  form->TC1->setCurrentIndex(0);
  form->AddFeatureLink(boxes[0]);
  form->AddFeatureLink(boxes[0]);
  EXPECT_EQ(form->ListBoxAppendModels->count(), 1) << "the same node twice";
  // Offers box 0 again, which is ignored as already linked; boxes 1 to 39 fill the remaining
  // places and box 40 finds none.
  for (TFeatureTreeItem* box : boxes) form->AddFeatureLink(box);
  EXPECT_EQ(form->ListBoxAppendModels->count(), 40);
  EXPECT_EQ(form->LinkedItem(true, 39), boxes[39]);
  EXPECT_FALSE(Depends(boxes[40], form)) << "a 41st node is ignored";
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // A box has 12 triangles, so the forty add 480 facets to those of the ball.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ballModel.Facets.Count + 40 * 12);
  form->ClearLinks();
  EXPECT_EQ(form->ListBoxAppendModels->count(), 0);
  for (TFeatureTreeItem* box : boxes) EXPECT_FALSE(Depends(box, form));
}

TEST_F(Forms, AppendWaitsForItsLinksUnlessToldToIgnoreTheirState) {
  TFeatureTreeItem* a = OpenBox(20, "a.stl");
  TFeatureTreeItem* b = OpenBox(-20, "b.stl");
  auto* form = Insert<TOAppendFeatureForm>(afOAppend, ball);
  form->AddFeatureLink(a);
  form->AddFeatureLink(b);
  GetItemFeatureInterface(b)->SetState(rsNeedsRebuild);
  // Cleared first, so that only a rebuild that really runs can set it.
  form->SetRebuildSucceeded(false);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded()) << "waits for the linked node";
  form->ChBoxIgnoreRebuildState->setChecked(true);
  form->Rebuild();
  EXPECT_TRUE(form->GetIgnoreRebuildState());
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // Two boxes of 12 facets each: the one marked for rebuilding is appended as well.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ballModel.Facets.Count + 24);
  doc.EditItem(form->GetTreeItem());
  editfix::SaveShot(*form, "append-form.png");
  form->BtnCancel->click();

  TAssyForm back;
  const std::vector<uint8_t> file = RoundTrip(back);
  const int64_t at = ExpectRecord(file, 20, 768, 3);
  ASSERT_GT(at, 0);
  // The links are 4-byte references from offset 4 on. Two are in use, and the zero in the third
  // marks an empty place.
  EXPECT_NE(Get<int32_t>(file, at + kData + 4), 0);
  EXPECT_NE(Get<int32_t>(file, at + kData + 8), 0);
  EXPECT_EQ(Get<int32_t>(file, at + kData + 12), 0);
  EXPECT_EQ(Get<uint8_t>(file, at + kData + 324), 1);
  auto* again = editfix::FirstFormOf<TOAppendFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->GetIgnoreRebuildState());
  EXPECT_EQ(Lines(again->ListBoxAppendModels), (std::vector<std::string>{a->GetText(), b->GetText()}));
  EXPECT_TRUE(Depends(again->LinkedItem(true, 1), again));
  ExpectSameRecord(back, file, at);

  // Version 2 ends before the flag, version 1 after the form links.
  std::vector<uint8_t> older = file;
  // The same copy is patched twice, down to version 2 and then to 1. The flag's byte still holds 1
  // in both, so the reader must go by the version and leave the box cleared, while the model links
  // come through.
  for (const uint16_t version : {2, 1}) {
    Put<uint16_t>(older, at + 10, version);
    TAssyForm old;
    auto* read = ReadBack<TOAppendFeatureForm>(old, older);
    ASSERT_NE(read, nullptr) << version;
    EXPECT_FALSE(read->GetIgnoreRebuildState()) << version;
    EXPECT_EQ(Lines(read->ListBoxAppendModels), (std::vector<std::string>{a->GetText(), b->GetText()})) << version;
  }
}

TEST_F(Forms, AppendFailureShowsItsCause) {
  // Made directly and given no models, as the rebuild fails before it could use any.
  TFailingAppendForm form(&doc);
  form.Rebuild();
  EXPECT_FALSE(form.GetRebuildSucceeded());
  // The exception's text stands in brackets behind the form's own sentence, so the user sees the
  // cause.
  EXPECT_EQ(messages.LastText(), "Unable to append models (no room for the copies)");
}
