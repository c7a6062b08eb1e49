// The O-ring form on a capped tube-like shell (outer radius 6, wall 0.8)
// with its inner and outer solids: the links (five models in order, a
// sixth ignored, one top transform), three points picked by rays across
// the axis and the plane and section they give, the rebuilds that only
// copy the input (four references, "Bell bore"), an exterior seat cut, the
// edition's size bar, and the record: version 2 against a byte image,
// version 1 with three references, and the form back after reopening.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/shell/qeHAFittingComponentA.h"
#include "hearing/shell/qt/OHAFittingsFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"
#include "tools/OShellFeatureUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr float kHAFormRadius = 6.0f, kHAFormWall = 0.8f, kHAFormHeight = 20.0f;
// Between two rings of the cylinders' mesh.
constexpr float kHAFormPlaneZ = kHAFormHeight / 2 + 0.13f;

void HAFormCylinder(TSysModel& m, float radius, float z0, float z1) {
  sectionfix::MakeCylinder(m, radius, z1 - z0, 41, 120, /*capped=*/true);
  m.TransformBy(TranslationMatrix4x4f(0, 0, z0), true);
  if (ModelVolume(&m) < 0) m.Facets.FlipFacets();
  m.RecalcNormals(nullptr, true, true);
}

int32_t HAFormI32At(const std::vector<uint8_t>& file, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, &file[at], 4);
  return v;
}

class HAFittingsForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterHAFittingsForm();
    RegisterTransformForm();
    TDocumentFormTest::SetUp();
    TSysModel outer, hollow, inner, outerSolid;
    HAFormCylinder(outer, kHAFormRadius, 0, kHAFormHeight);
    HAFormCylinder(hollow, kHAFormRadius - kHAFormWall, kHAFormWall, kHAFormHeight - kHAFormWall);
    // The solids a little apart from the shell's walls, as from a scan.
    HAFormCylinder(inner, kHAFormRadius - kHAFormWall + 0.05f, kHAFormWall - 0.05f,
                   kHAFormHeight - kHAFormWall + 0.05f);
    HAFormCylinder(outerSolid, kHAFormRadius + 0.05f, -0.05f, kHAFormHeight + 0.05f);
    hollow.Facets.FlipFacets();
    shell.Assign(outer);
    shell.AppendModel(hollow, false);
    shell.RecalcNormals(nullptr, true, true);
    shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    inner.SaveToSTLFile(dir.File("inner.stl"), nullptr);
    outerSolid.SaveToSTLFile(dir.File("outer.stl"), nullptr);
    // The none model is the shell itself here.
    none = OpenFile(dir.File("shell.stl"));
    innerNode = OpenFile(dir.File("inner.stl"));
    outerNode = OpenFile(dir.File("outer.stl"));
    newNone = OpenFile(dir.File("shell.stl"));
    newInner = OpenFile(dir.File("inner.stl"));
    shellNode = OpenFile(dir.File("shell.stl"));
    form = Insert<TOHAFittingsFeatureForm>(afOHAFittings, shellNode);
  }
  void LinkFive() {
    for (TFeatureTreeItem* node : {none, innerNode, outerNode, newNone, newInner}) form->AddFeatureLink(node);
  }
  // A ray from outside at Degrees about the axis, at the plane's height.
  bool PickAt(float degrees, float z = kHAFormPlaneZ) {
    const float a = degrees * 3.14159265f / 180.0f;
    const TVector3f d{std::cos(a), std::sin(a), 0};
    return form->PickDown(VectorScale3f({d.X, d.Y, z / 20.0f}, 20.0f), VectorScale3f(d, -1));
  }
  void PickThree() {
    ASSERT_TRUE(PickAt(0));
    form->PickUp();
    ASSERT_TRUE(PickAt(120));
    form->PickUp();
    ASSERT_TRUE(PickAt(240));
    form->PickUp();
  }
  // The exterior seat of the component's own test: a ring beside the outer
  // wall, neither refined nor decimated.
  void ExteriorSettings() {
    form->ComboBoxApplication->setCurrentIndex(1);
    form->PBSuperSpinOffsetExterior->SetValue(0.15);
    form->PBSuperSpinRadiusExterior->SetValue(0.6);
    form->ChBoxRefineSpline->setChecked(false);
    form->ChBoxDecimateSpline->setChecked(false);
  }
  TSysModel* Model(TFeatureTreeItem* node) { return doc.GetItemModel(node); }

  TSysModel shell;
  TFeatureTreeItem *none = nullptr, *innerNode = nullptr, *outerNode = nullptr, *newNone = nullptr, *newInner = nullptr,
                   *shellNode = nullptr;
  TOHAFittingsFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(HAFittingsForm, RegisteredWithItsControlsAndLinks) {
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("O-Ring"));
  EXPECT_TRUE(IsFeatureClassRegistered(FeatureClassName(afOHAFittings)));
  EXPECT_EQ(form->ComboBoxApplication->count(), 3);
  EXPECT_EQ(form->ComboBoxApplication->itemText(2), QStringLiteral("Bell bore"));
  EXPECT_EQ(form->PBSuperSpinOuterRadiusInterior->GetValue(), 1.4);
  EXPECT_EQ(form->PBSuperSpinOuterOffsetInterior->GetValue(), 0.2);
  EXPECT_EQ(form->PBSuperSpinInnerRadiusInterior->GetValue(), 1.0);
  EXPECT_EQ(form->PBSuperSpinRadiusExterior->GetValue(), 1.4);
  EXPECT_EQ(form->Fitting().FittingMethod, 1);
  EXPECT_EQ(form->Fitting().PrimitiveSelectionMethod, bpLargestArea);
  EXPECT_EQ(form->TrackBarOstravaSize->minimum(), 3);
  EXPECT_EQ(form->TrackBarOstravaSize->maximum(), 15);
  EXPECT_EQ(form->TrackBarOstravaSize->value(), 10);
  EXPECT_FALSE(form->OstravaORingSkinPanel->isVisibleTo(form));
  EXPECT_EQ(form->TC1->count(), 3);

  // Five models in order; a sixth is ignored.
  LinkFive();
  form->AddFeatureLink(shellNode);
  EXPECT_EQ(form->ReferenceCount(), 5);
  EXPECT_EQ(form->ListBoxRefModel->count(), 5);
  const TFeatureTreeItem* order[] = {none, innerNode, outerNode, newNone, newInner};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(form->ReferenceItem(i), order[i]) << i;
  // A second transform replaces the first.
  auto* t1 = Insert<TOTransformFeatureForm>(afOTransform, none);
  auto* t2 = Insert<TOTransformFeatureForm>(afOTransform, innerNode);
  ASSERT_TRUE(t1 && t2);
  form->AddFeatureLink(t1->GetTreeItem());
  form->AddFeatureLink(t2->GetTreeItem());
  EXPECT_EQ(form->TopTransformItem(), t2->GetTreeItem());
  ASSERT_EQ(form->ListBoxTopTransform->count(), 1);
  EXPECT_EQ(form->ListBoxTopTransform->item(0)->text().toStdString(), t2->GetTreeItem()->GetText());
  form->BtnClearRefModelsClick();
  EXPECT_EQ(form->ReferenceCount(), 0);
  EXPECT_EQ(form->ListBoxRefModel->count(), 0);
}

// Picks need the none model; one or two give no plane, three a plane across
// the axis and its section, the none model keeping its sketches. A press
// near a picked point grabs it and a move takes it along.
TEST_F(HAFittingsForm, ThreePicksGiveThePlaneAndItsSection) {
  EXPECT_FALSE(PickAt(0)) << "no none model linked";
  LinkFive();
  const int32_t sketches = Model(none)->Sketches->SketchCount;
  ASSERT_TRUE(PickAt(0));
  form->PickUp();
  EXPECT_FALSE(PickAt(60, 30)) << "a ray above the shell misses";
  EXPECT_EQ(form->PickCount(), 1);
  ASSERT_TRUE(PickAt(120));
  form->PickUp();
  for (const TVector3f& v : {form->PlaneCenter, form->PlaneNormal, form->PlaneDirection})
    EXPECT_EQ(VectorSqrLength3f(v), 0.0f) << "two points";
  EXPECT_EQ(form->PreviewSketch(), nullptr);
  ASSERT_TRUE(PickAt(240));
  form->PickUp();
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 3);
  EXPECT_NEAR(std::fabs(form->PlaneNormal.Z), 1.0f, 1e-4f);
  EXPECT_NEAR(form->PlaneCenter.Z, kHAFormPlaneZ, 1e-4f);
  EXPECT_NEAR(VectorLength3f(form->PlaneDirection), 1.0f, 1e-5f);
  ASSERT_NE(form->PreviewSketch(), nullptr);
  EXPECT_EQ(Model(none)->Sketches->SketchCount, sketches) << "the section is the form's";
  // A fourth press on the first point grabs it (no fourth point); the move
  // takes it up the wall, tilting the plane.
  const TVector3f first = form->Pick(0)->HitPoint;
  EXPECT_TRUE(form->PickDown({20, 0, first.Z + 0.2f}, {-1, 0, 0})) << "within 0.25 of the line";
  EXPECT_TRUE(form->IsGrabbed(0));
  EXPECT_EQ(form->PickCount(), 3);
  EXPECT_TRUE(form->PickMove({20, 0, 14}, {-1, 0, 0}));
  EXPECT_NEAR(form->Pick(0)->HitPoint.Z, 14.0f, 1e-4f);
  EXPECT_GT(std::fabs(form->PlaneNormal.X), 0.1f);
  form->PickUp();
  EXPECT_FALSE(form->IsGrabbed(0));
  form->BtnClearSelectionsClick();
  EXPECT_EQ(form->PickCount(), 0);
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 0);
  EXPECT_EQ(form->PreviewSketch(), nullptr);
}

// Without all five references, and for "Bell bore", the rebuild copies its
// input (a hidden "Bell bore" says nothing); with them, the exterior seat
// is cut and the new none model rewritten, a failure putting everything
// back.
TEST_F(HAFittingsForm, RebuildCopiesOrCutsTheSeat) {
  for (TFeatureTreeItem* node : {none, innerNode, outerNode, newNone}) form->AddFeatureLink(node);
  ExteriorSettings();
  PickThree();
  const float volume = ModelVolume(&shell);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count) << "four references: a copy";
  form->AddFeatureLink(newInner);

  form->ComboBoxApplication->setCurrentIndex(2);
  messages.Clear();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->Fitting().FittingMethod, 0);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count) << "Bell bore: a copy";
  EXPECT_EQ(messages.Count(), 0u) << "no message on a hidden rebuild";

  ExteriorSettings();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_GT(ModelVolume(form->GetOutputModel()), volume + 1) << "the ring stands out";
  EXPECT_NEAR(ModelVolume(Model(newNone)), ModelVolume(form->GetOutputModel()),
              0.01 * ModelVolume(form->GetOutputModel()));
  EXPECT_EQ(form->Fitting().PrimitiveSelectionMethod, bpClosestPoint);

  // Three picks up one line span no plane: the component fails, the
  // output and the new none model go back to their sources and the
  // administrator is told.
  GlobalMordanaProperty().UserLevel = 1;
  form->BtnClearSelectionsClick();
  for (float z : {8.0f, 10.0f, 12.0f}) {
    ASSERT_TRUE(PickAt(0, z));
    form->PickUp();
  }
  messages.Clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to rebuild HA Fittings (cannot rebuild qeHAFittingComponentA1)");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
  EXPECT_EQ(Model(newNone)->Facets.Count, Model(none)->Facets.Count) << "new none copied from none";
  EXPECT_NEAR(ModelVolume(Model(newNone)), volume, 1e-3);
}

// The user's choice of "Bell bore" on the open form is answered once.
TEST_F(HAFittingsForm, BellBoreChosenOnTheOpenFormIsReported) {
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->GroupBoxInterior->isVisible());
  editfix::SaveShot(*form, "ha-fittings-form.png");
  messages.Clear();
  form->ComboBoxApplication->setCurrentIndex(2);
  emit form->ComboBoxApplication->activated(2);
  EXPECT_EQ(messages.LastText(), "Method not implemented yet.");
  EXPECT_FALSE(form->GroupBoxInterior->isVisible());
  EXPECT_FALSE(form->GroupBoxExterior->isVisible());
  messages.Clear();
  form->Rebuild();
  EXPECT_EQ(messages.Count(), 0u) << "not again at the rebuild";
  form->ComboBoxApplication->setCurrentIndex(1);
  emit form->ComboBoxApplication->activated(1);
  EXPECT_TRUE(form->GroupBoxExterior->isVisible());
  EXPECT_EQ(form->Fitting().FittingMethod, 2);
  form->BtnCancel->click();
}

// The hearing-shell edition's panel for a normal user: the size bar sets
// the inner radius and the outer one from the shell feature's thickness.
TEST_F(HAFittingsForm, EditionSizeBarFollowsTheShellThickness) {
  auto* shellFeature =
      dynamic_cast<TOShellFeature*>(doc.InsertFeature(afOShellFeature, newInner, "Shell Feature", false, false, true));
  ASSERT_NE(shellFeature, nullptr);
  shellFeature->SetGlobalThickness(0.8f);
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->Items["Shell Feature"] = shellFeature->GetTreeItem();
  doc.SetSkin(std::move(standIn));
  GlobalMordanaProperty().Edition = 1;
  GlobalMordanaProperty().UserLevel = 0;
  form->PBSuperSpinOuterOffsetInterior->SetValue(0.2);
  form->PBSuperSpinInnerOffsetInterior->SetValue(0.1);
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->OstravaORingSkinPanel->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_EQ(form->TrackBarOstravaSize->value(), 10) << "round(inner radius x 10)";
  struct TCase {
    int Position;
    double Inner;
  };
  for (const TCase& c : {TCase{3, 0.3}, TCase{15, 1.5}}) {
    form->TrackBarOstravaSize->setValue(c.Position);
    EXPECT_NEAR(form->PBSuperSpinInnerRadiusInterior->GetValue(), c.Inner, 1e-6);
    EXPECT_NEAR(form->PBSuperSpinOuterRadiusInterior->GetValue(), c.Inner + 0.8 - 0.2 + 0.1, 1e-5);
    EXPECT_EQ(form->LabelOstravaRadius->text(), QString::number(c.Inner, 'f', 1));
  }
  form->TrackBarOstravaTransparancy->setValue(3);
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 30);
  editfix::SaveShot(*form, "ha-fittings-edition-panel.png");
  form->BtnCancel->click();
}

// Version 2: the component-state stream, the five links, the selection's
// stream, the length over all; version 1 holds three links. Both read back
// with the links resolved and the picks kept.
TEST_F(HAFittingsForm, RecordVersionsByteForByte) {
  LinkFive();
  ExteriorSettings();
  PickThree();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const TTreeFileCode code = *GetTreeFileCode(afOHAFittings);
  EXPECT_EQ(code.Group, 3);
  EXPECT_EQ(code.KindCode, 66);
  const size_t record = editfix::RecordAt(file, 3, 66);
  ASSERT_NE(record, 0u);
  const size_t h = record + size_t(kTreeFileDataOffset);
  uint16_t version = 0;
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 2);

  TMemoryStream state;
  WriteComponentState(*form, state);
  const std::vector<uint8_t> stream = state.TakeBytes();
  TMemoryStream picks;
  form->Selection().SaveToStream(picks);
  const std::vector<uint8_t> selection = picks.TakeBytes();
  EXPECT_EQ(size_t(HAFormI32At(file, record + 2)), size_t(kTreeFileDataOffset) + stream.size() + 20 + selection.size());
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), file.begin() + long(h)));
  // The links: the five models' tree positions (every item is stored, so
  // the stored index is the absolute one).
  const TFeatureTreeItem* linked[] = {none, innerNode, outerNode, newNone, newInner};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_GT(HAFormI32At(file, h + stream.size() + 4 * i), 0) << i;
    EXPECT_EQ(HAFormI32At(file, h + stream.size() + 4 * i), linked[i]->AbsoluteIndex()) << i;
  }
  EXPECT_TRUE(std::equal(selection.begin(), selection.end(), file.begin() + long(h + stream.size() + 20)));

  const TFeatureTreeItem* order[] = {none, innerNode, outerNode, newNone, newInner};
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOHAFittingsFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->ReferenceCount(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(again->ReferenceItem(i)->GetText(), order[i]->GetText()) << i;
  EXPECT_EQ(again->ComboBoxApplication->currentIndex(), 1);
  EXPECT_FLOAT_EQ(float(again->PBSuperSpinOffsetExterior->GetValue()), 0.15f) << "stored as a single";
  EXPECT_FALSE(again->ChBoxRefineSpline->isChecked());
  ASSERT_EQ(again->PickCount(), 3);
  EXPECT_EQ(again->ListBoxSelectionItems->count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again->Pick(i)->Point.X, form->Pick(i)->Point.X);
    EXPECT_EQ(again->Pick(i)->Direction.Y, form->Pick(i)->Direction.Y);
  }

  // Version 1: the first three links only.
  std::vector<uint8_t> old = file;
  const size_t twoLinks = h + stream.size() + 12;
  old.erase(old.begin() + long(twoLinks), old.begin() + long(twoLinks + 8));
  const uint16_t one = 1;
  std::memcpy(&old[record + 10], &one, 2);
  const auto length = static_cast<uint32_t>(HAFormI32At(file, record + 2) - 8);
  std::memcpy(&old[record + 2], &length, 4);
  TAssyForm older;
  older.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(older, old, GlobalMordanaProperty(), "test").Complete);
  auto* first = editfix::FirstFormOf<TOHAFittingsFeatureForm>(older);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->ReferenceCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(first->ReferenceItem(i)->GetText(), order[i]->GetText()) << i;
  EXPECT_EQ(first->PickCount(), 3) << "the picks follow the three links";

  // A record that ends inside its links, or before its picks, was cut: the
  // read says so and reads nothing past the record's end.
  for (const size_t keep : {stream.size() + 6, stream.size() + 20}) {
    SCOPED_TRACE(keep);
    std::vector<uint8_t> cut = file;
    const auto shortLength = static_cast<uint32_t>(kTreeFileDataOffset + keep);
    std::memcpy(&cut[record + 2], &shortLength, 4);
    cut.erase(cut.begin() + long(record + shortLength), cut.begin() + long(record + HAFormI32At(file, record + 2)));
    TAssyForm broken;
    broken.InitFeatureTree();
    EXPECT_FALSE(ReadTreeFileBytes(broken, cut, GlobalMordanaProperty(), "test").Complete);
  }
}

// Saved and reopened, the form cuts the same seat.
TEST_F(HAFittingsForm, ReopenedFormRebuildsTheSameSeat) {
  LinkFive();
  ExteriorSettings();
  PickThree();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const int32_t facets = form->GetOutputModel()->Facets.Count, vertices = form->GetOutputModel()->Vertices.Count;
  ASSERT_NE(facets, shell.Facets.Count);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOHAFittingsFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  back.RebuildItem(again->GetTreeItem());
  ASSERT_TRUE(again->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(again->GetOutputModel()->Facets.Count, facets);
  EXPECT_EQ(again->GetOutputModel()->Vertices.Count, vertices);
}

// The interior method takes the four interior values and rewrites both new
// models.
TEST_F(HAFittingsForm, InteriorSeatRewritesBothNewModels) {
  LinkFive();
  form->ComboBoxApplication->setCurrentIndex(0);
  form->PBSuperSpinOuterOffsetInterior->SetValue(1.0);
  form->PBSuperSpinOuterRadiusInterior->SetValue(0.4);
  form->PBSuperSpinInnerOffsetInterior->SetValue(0.4);
  form->PBSuperSpinInnerRadiusInterior->SetValue(0.5);
  PickThree();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->Fitting().FittingMethod, 1);
  EXPECT_FLOAT_EQ(form->Fitting().OuterOffset, 1.0f);
  EXPECT_FLOAT_EQ(form->Fitting().InnerRadius, 0.5f);
  EXPECT_EQ(form->Fitting().RefModelOuter, Model(outerNode));
  EXPECT_GT(std::fabs(ModelVolume(form->GetOutputModel()) - ModelVolume(&shell)), 1);
  EXPECT_GT(std::fabs(ModelVolume(Model(newInner)) - ModelVolume(Model(innerNode))), 0.1)
      << "the new inner model rewritten";
  EXPECT_LT(ModelVolume(Model(newNone)), ModelVolume(Model(none)) - 0.1) << "the new none model rewritten";
}

// A linked top transform gives a preview of the output cut at its plane
// and hides the model node after the form; the preview goes at hide.
TEST_F(HAFittingsForm, TopTransformCutsAPreview) {
  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, none);
  ASSERT_NE(transform, nullptr);
  transform->Rebuild();
  TMatrix4x4f& m = transform->Operation().CurrentMatrix;
  m = IdentityMatrix4x4f;
  // Its y axis along z, at height 12.
  m[1] = {0, 0, -1, 0};
  m[2] = {0, 1, 0, 12};
  form->AddFeatureLink(transform->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  ASSERT_NE(form->TopCutPreview(), nullptr);
  EXPECT_GT(form->TopCutPreview()->Facets.Count, 0);
  EXPECT_LT(ModelVolume(form->TopCutPreview()), 0.9 * ModelVolume(form->GetOutputModel()));
  TFeatureTreeItem* after = NearestModelNode(form->GetTreeItem(), +1);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(GetItemFeatureInterface(after)->GetVisible());
  form->BtnCancel->click();
  EXPECT_EQ(form->TopCutPreview(), nullptr);
}
