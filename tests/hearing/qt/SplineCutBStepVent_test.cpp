// The intersection cut form's step vent on the full-concha pair: a box
// step vent defined on the concha top by a click, the preview that cuts it
// in (closed, a smaller volume), a failing cut that leaves the output as it
// was, and the placement kept through the tree file.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/shell/StepVentPlacementUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/hearing/features/StepVentFixtures.h"
#include "tests/hearing/placement/ComponentFixtures.h"
#include "tests/hearing/shell/OSplineCutBFixtures.h"
#include "tools/SolidChecks.h"
#include "view/qt/ValueEdits.h"

namespace {

// Builds a full-concha cut form over three models written to and reopened from STL files, then
// drives its step vent through the widgets and pick rays a user would use. SetUp leaves the form
// with its references linked and a vent type chosen but not placed, so a test starts by pressing
// Define and picking a point. A pick places the vent, and a preview then subtracts the placed
// model from the output. The tests compare volumes, facet counts and stored vectors, and share the
// form through the fixture's members.
class SplineCutBStepVentTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSplineCutBForm();
    TDocumentFormTest::SetUp();
    GlobalMordanaProperty().Edition = 0;
    GlobalMordanaProperty().UserLevel = 1;
    // The joined pair with rings across its concha top, so that the step
    // vent's rim is rounded on facets of about its own size.
    std::vector<splinecutbfix::TSplineCutBRing> profile = {{0, -20},
                                                           {splinecutbfix::kSeamRadius, -20},
                                                           {splinecutbfix::kSeamRadius, -12},
                                                           {splinecutbfix::kSeamRadius, -6, 0.3},
                                                           {splinecutbfix::kSeamRadius, -3},
                                                           {splinecutbfix::kSeamRadius, -1.5f, 0.3},
                                                           {splinecutbfix::kSeamRadius, 0},
                                                           {6.5f, 0, 0.3},
                                                           {8, 0},
                                                           {11, 0, 0.3},
                                                           {splinecutbfix::kTopRadius, 0},
                                                           {splinecutbfix::kTopRadius, 10}};
    // The steps are halves, which a float holds exactly, so the rings run 14.5, 14.0 and so on to
    // 1.0. The bound of 0.9 keeps the ring at 1.0 and stops before 0.5; the point on the axis then
    // closes the top.
    for (float r = 14.5f; r > 0.9f; r -= 0.5f) profile.push_back({r, 10, (r * 2) - std::floor(r * 2) > 0 ? 0.5 : 0});
    profile.push_back({0, 10});
    splinecutbfix::SplineCutBRevolve(profile)->SaveToSTLFile(dir.File("joined.stl"), nullptr);
    models.Top->SaveToSTLFile(dir.File("top.stl"), nullptr);
    models.Impression->SaveToSTLFile(dir.File("impression.stl"), nullptr);
    // The box is 3 tall from its base at y = 0, and 2 by 2 across.
    component_test::WriteBox(dir.File("box-vent.stl"), {-1, 0, -1}, {1, 3, 1});
    TStepVent* box = stepventfix::AddCadVent(materials, "SV-BOX", dir.File("box-vent.stl"));
    // The plane 0.5 above the concha top (y = 10): the box sinks 2.5 into it.
    box->PlaneHeight = 10.5f;
    box->FilletRadius = 0.2f;
    // The tilt drag in the first test runs into this range, so its expected 20 changes with
    // MaxTilt.
    box->MinTilt = -20;
    box->MaxTilt = 20;
    box->MinYScale = 0.5f;
    box->MaxYScale = 1.5f;
    joined = OpenFile(dir.File("joined.stl"));
    TFeatureTreeItem* top = OpenFile(dir.File("top.stl"));
    TFeatureTreeItem* impression = OpenFile(dir.File("impression.stl"));
    form = Insert<TOSplineCutBFeatureForm>(afOSplineCutB, joined);
    ASSERT_NE(form, nullptr);
    form->SetFullConga(true);
    // The highlight picks the list box that the next link goes to, so each highlight has to stay
    // directly ahead of its own AddFeatureLink.
    form->HighlightReference(form->ListBoxFullTopReference);
    form->AddFeatureLink(top);
    form->HighlightReference(form->ListBoxExtendedImpressionReference);
    form->AddFeatureLink(impression);
    // The form gets the address of the fixture's member, not a temporary. It has to be set before
    // the type list is filled, as the list's single entry is the vent added to it above.
    form->SetMaterialsFile(&materials);
    form->ChBoxFast->click();
    form->show();
    form->FillStepVentTypes();
    // Called directly so that StepVentID already holds "SV-BOX" when a test begins.
    form->ComboBoxOstravaStepVentTypeChange();
    form->BtnAutoPlace->click();
  }
  // Runs a new preview on each call, so the result reflects the vent's current state. A preview
  // that was not applied gives 0, which no real solid has, and callers can assert on that.
  double PreviewVolume() {
    form->BtnPreview->click();
    return form->Op.PreviewApplied ? solidfix::Volume(*form->GetOutputModel()) : 0;
  }
  splinecutbfix::TSplineCutBModels models;
  THearingInstrumentMaterialsFile materials;
  TFeatureTreeItem* joined = nullptr;
  TOSplineCutBFeatureForm* form = nullptr;
};

TEST_F(SplineCutBStepVentTest, ADefinedStepVentIsCutIntoThePreview) {
  ASSERT_EQ(form->ComboBoxOstravaStepVentType->count(), 1);
  EXPECT_EQ(form->StepVentID, "SV-BOX");
  const double plain = PreviewVolume();
  ASSERT_GT(plain, 0) << "the preview without a step vent";

  form->BtnOstravaStepVentDefine->setChecked(true);
  // At x = z = 30 the downward ray passes about 42 from the axis, well outside the concha top. The
  // pick still returns true, so the return value alone does not tell that a vent was placed.
  EXPECT_TRUE(form->PickStepVentHandle({30, 30, 0}, {0, -1, 0})) << "a miss is taken";
  EXPECT_TRUE(form->BtnOstravaStepVentDefine->isChecked()) << "and Define stays down";
  // A value other than 0 is entered first; without it the reset checked after the pick would pass
  // even if nothing was reset.
  form->EditStepVentRotation->SetValue(5);
  // The ray meets the top at a radius of about 10.24, between the rings at 10 and 10.5.
  ASSERT_TRUE(form->PickStepVentHandle({10.23f, 30, 0.37f}, {0, -1, 0}));
  EXPECT_FALSE(form->BtnOstravaStepVentDefine->isChecked()) << "used: Define pops up";
  EXPECT_EQ(form->EditStepVentRotation->GetValue(), 0) << "the tilt reset";
  ASSERT_TRUE(form->StepVentPlacement().IsPlaced());
  // The ray hits the surface at y = 10, but the position takes its height from the vent's
  // PlaneHeight.
  EXPECT_NEAR(form->StepVentPlacement().Position.Y, 10.5f, 1e-4f);
  EXPECT_GT(form->StepVentPlacement().CollisionCount(), 0) << "the box crosses the concha top";
  ASSERT_NE(form->StepVent().GetPlacedModel(), nullptr);

  const double cut = PreviewVolume();
  ASSERT_TRUE(form->Op.PreviewApplied);
  solidfix::ExpectClosedSolid(*form->GetOutputModel(), 1, "the preview with the step vent");
  // A recess, at most the box's 2 x 2 x 2.5 below the top (the rounding of
  // its rim takes a good part of that back).
  EXPECT_GT(plain - cut, 1.0);
  // The sunk part of the box holds 2 x 2 x 2.5 = 10, so the limit leaves half a unit of slack.
  EXPECT_LT(plain - cut, 10.5);

  // The tilt handle dragged through the form: the value lands in its edit.
  TStepVentPlacement& p = form->StepVentPlacement();
  const TVector3f up{0, 1, 0};
  // Perpendicular to both up and the vent's direction, so a ray along it views the tilt plane face
  // on.
  const TVector3f side = VectorNormalize3f(VectorCross3f(up, p.Direction));
  // A copy, since dragging can move the handles that p refers to.
  const TVector3f h3 = p.Handles[3];
  // The ray starts 10 to the side of handle 3 and points straight back at it, so that handle
  // becomes the active one and the drag below acts on it.
  ASSERT_TRUE(form->PickStepVentHandle(VectorAdd3f(h3, VectorScale3f(side, 10)), VectorScale3f(side, -1)));
  EXPECT_EQ(p.ActiveHandle, 3);
  // Seen from handle 2 this point is 1 up and 10 along, about 84 degrees from upright. That is far
  // past MaxTilt, so the edit must show the limit of 20 and not the dragged angle.
  const TVector3f far = VectorAdd3f(VectorAdd3f(p.Handles[2], up), VectorScale3f(p.Direction, 10));
  ASSERT_TRUE(form->DragStepVentHandle(VectorAdd3f(far, VectorScale3f(side, 10)), VectorScale3f(side, -1)));
  EXPECT_FLOAT_EQ(static_cast<float>(form->EditStepVentRotation->GetValue()), 20.0f);

  form->BtnOstravaStepVentClear->click();
  EXPECT_FALSE(form->StepVentPlacement().IsPlaced());
  EXPECT_EQ(form->StepVent().GetPlacedModel(), nullptr);
  // The tolerance is relative, a millionth of the plain volume, because the solid is cut afresh
  // and not restored from a copy.
  EXPECT_NEAR(PreviewVolume(), plain, 1e-6 * plain) << "cleared: the preview without the vent again";
}

// The vent is placed by a normal pick and damaged afterwards, so the failure arises in the cut
// itself and not in the placement.
TEST_F(SplineCutBStepVentTest, AFailingStepVentCutRestoresTheOutput) {
  form->BtnOstravaStepVentDefine->setChecked(true);
  ASSERT_TRUE(form->PickStepVentHandle({10.23f, 30, 0.37f}, {0, -1, 0}));
  // A vent model that is not closed cannot be subtracted.
  TSysModel* placed = form->StepVent().GetPlacedModel();
  ASSERT_NE(placed, nullptr);
  // This edits the form's own placed model through its pointer. Removing one facet opens the
  // surface, and the next preview works on that damaged model.
  placed->DeleteFacet(*placed->Facets.begin(), /*DeleteIsolatedVertices=*/false);
  form->BtnPreview->click();
  EXPECT_FALSE(form->Op.PreviewApplied);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, form->GetInputModel()->Facets.Count) << "the input copy again";
}

TEST_F(SplineCutBStepVentTest, TheTreeFileKeepsTheStepVentFields) {
  form->BtnOstravaStepVentDefine->setChecked(true);
  ASSERT_TRUE(form->PickStepVentHandle({9.73f, 30, 3.11f}, {0, -1, 0}));
  // A reference into the first form, read again at the end of the test, so that form has to
  // outlive the comparison.
  const TStepVentPlacement& p = form->StepVentPlacement();
  form->BtnOK->click();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  // The second document needs its tree set up before the bytes are read into it.
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOSplineCutBFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->StepVentID, "SV-BOX");
  // The ID is held by the form and by its vent object, and both have to come back.
  EXPECT_EQ(again->StepVent().GetStepVentID(), "SV-BOX");
  // The arrays hold pointers to each form's own vectors, in the same order, so equal indexes
  // compare the same field. The comparison is exact: coordinates such as 9.73 would show any
  // rounding on the way through the file.
  const std::array<TVector3f*, 4> mine = form->StepVentVectors();
  const std::array<TVector3f*, 4> theirs = again->StepVentVectors();
  for (size_t i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ((*theirs[i])[k], (*mine[i])[k]) << i << " " << k;
  EXPECT_TRUE(again->StepVentPlacement().IsPlaced());
  EXPECT_EQ(again->EditStepVentDepthScale->GetValue(), p.DepthScale);
}

}  // namespace
