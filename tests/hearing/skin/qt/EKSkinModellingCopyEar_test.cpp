// Copying a step from the other ear: two skins on two loaded copies of the
// shipped template, the right ear's impression the mirror image in X of the
// left one and its template transform mirrored the same way, so that the
// mapping between the ears is the plain mirror and every copied value can
// be checked against the left value with X negated.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/StepVentPlacementUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "skins/SkinTestSupport.h"
#include "support/QtTestApp.h"
#include "tools/OFilletFeatureUnit.h"

namespace {

// Exercises CopyStepFromOtherEar for one modelling step at a time. The fixture loads a document
// per ear and puts both into the slots of a recording host, through which a skin finds its
// counterpart. A test fills features of the left ear, calls CopyToRightAt with a step number and
// reads the right ear's features: 4 is the fillet, 5 the step vent, 7 and 14 the component
// placements, 9 the intersection cut, 12 the vent spline and 13 the transducer exit. The left
// values and the current component have to be set before the copy runs. A derived fixture prepares
// the two cuts for step 9.
TVector3f MirrorX(const TVector3f& v) { return {-v.X, v.Y, v.Z}; }

// Coordinates are compared one by one, so the tolerance bounds a box and not a distance. A
// tolerance of 0 passes for equal values and is used where a vector must not have been touched.
void ExpectNear(const TVector3f& actual, const TVector3f& expected, float tolerance) {
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
  EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// Conjugation with the mirror S, which is its own inverse: S M S takes the mirror image of a point
// to the mirror image of where M takes the point. A move by (4, -7, 12) becomes (-4, -7, 12), and
// a rotation stays a rotation because the two reflections cancel in the determinant.
TMatrix4x4f MirroredInX(const TMatrix4x4f& m) {
  TMatrix4x4f mirror = IdentityMatrix4x4f;
  mirror[0].X = -1;
  return MatrixMultiply4x4f(mirror, MatrixMultiply4x4f(m, mirror));
}

// A tilted plate, z = 0.3 x, or its mirror image in X with its facets
// turned so that both face up.
void MakePlate(TSysModel& m, bool mirrored) {
  // Only X changes sign; the heights keep the values of the plain plate. Corner a goes from (-10,
  // -10, -3) to (10, -10, -3), so the mirrored plate is z = -0.3 x and its upward normal is (0.3,
  // 0, 1) normalised.
  const float s = mirrored ? -1.0f : 1.0f;
  TSysVertex* a = m.AddVertex({s * -10, -10, 0.3f * -10});
  TSysVertex* b = m.AddVertex({s * 10, -10, 0.3f * 10});
  TSysVertex* c = m.AddVertex({s * 10, 10, 0.3f * 10});
  TSysVertex* d = m.AddVertex({s * -10, 10, 0.3f * -10});
  // A mirror reverses the winding. Seen from above, a, b, c run anticlockwise on the plain plate
  // and clockwise on the mirrored one, so the last two corners are swapped there.
  if (mirrored) {
    m.AddFacet(a, c, b);
    m.AddFacet(a, d, c);
  } else {
    m.AddFacet(a, b, c);
    m.AddFacet(a, c, d);
  }
}

// Document owns the skin. Skin is a plain pointer to that same object and is valid just as long as
// Document holds it.
struct TEar {
  std::unique_ptr<TAssyForm> Document;
  TekSkinModelling* Skin = nullptr;
};

class CopyStepFromOtherEar : public ::testing::Test {
 protected:
  // The forms are registered before a tree is loaded. Within the loop the skin goes into its
  // document first, then the tree is loaded, then BindTreeItems connects the skin's fields with
  // the loaded items; before that call the feature pointers that the helpers below cast are not
  // there to use.
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterSimpleOperationForm();
    RegisterDiffMapOperationForm();
    // This setting is global to the process, so it outlives the fixture unless TearDown puts the
    // earlier value back.
    GlobalMordanaProperty().AutoRebuild = false;
    const std::string tree = GetApplicationDir() + "app/ModellingTree.qvm";
    ASSERT_TRUE(std::filesystem::exists(tree)) << tree << " is made by the build";
    for (TEar* ear : {&left, &right}) {
      ear->Document = std::make_unique<TAssyForm>();
      ear->Document->SetSkin(std::make_unique<TekSkinModelling>());
      ear->Skin = dynamic_cast<TekSkinModelling*>(ear->Document->GetSkin());
      ear->Document->LoadTreeFile(tree);
      ear->Skin->BindTreeItems();
      // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an unbound
      // skin. The recorded message is printed because loading reports its trouble through the
      // message sink.
      ASSERT_NE(ear->Skin->FPlaneCutAndOffset, nullptr) << messages.LastText();
      ear->Skin->SetHost(&host);
    }
    left.Skin->FPlaneCutAndOffset->HearingAidSide = haSide_Left;
    right.Skin->FPlaneCutAndOffset->HearingAidSide = haSide_Right;
    // A template transform that turns, scales and moves; the right ear's is
    // its mirror image, as a mirrored impression registers to it.
    TMatrix4x4f turn = AxisAngleMatrix4x4f(VectorNormalize3f({0.3f, 1, 0.2f}), 0.7f);
    TMatrix4x4f move = TranslationMatrix4x4f(4, -7, 12);
    // The rotation and the move are kept in one factor and the scale in the other, so a mapping
    // that left out either part of the registration would miss the plain mirror.
    TMatrix4x4f first = MatrixMultiply4x4f(move, turn);
    TMatrix4x4f second = MatrixScale4x4f(IdentityMatrix4x4f, 1.1f);
    // The corner element is set to 1 so that the matrix is a plain scale by 1.1. If it were scaled
    // along with the rest, a division by W would cancel the scale again.
    second[3].W = 1;
    left.Skin->FPlaneCutAndOffset->TemplateRegistration[0] = first;
    left.Skin->FPlaneCutAndOffset->TemplateRegistration[1] = second;
    // Mirroring the two factors separately is enough: S A S times S B S equals S A B S, so their
    // product is the mirror image of the left ear's product too.
    right.Skin->FPlaneCutAndOffset->TemplateRegistration[0] = MirroredInX(first);
    right.Skin->FPlaneCutAndOffset->TemplateRegistration[1] = MirroredInX(second);
    // The slots are filled after both documents are complete. OtherEarSkin looks here, so a test
    // can close an ear simply by setting its slot to null.
    host.Ears[0] = left.Document.get();
    host.Ears[1] = right.Document.get();
  }
  void TearDown() override { GlobalMordanaProperty().AutoRebuild = autoRebuild; }

  // Runs the copy from the left ear into the right one at Step.
  void CopyToRightAt(uint8_t step) {
    // Both skins are put on the same step, and the call is made on the receiving ear: the right
    // skin pulls the values, the left one is the source.
    left.Skin->FCurrentStep = step;
    right.Skin->FCurrentStep = step;
    right.Skin->CopyStepFromOtherEar();
  }
  // The skin keeps this feature under a more general type, hence the cast. The helpers return the
  // live feature and not a copy, so a test writes its input and reads its result through the same
  // reference. They rely on the template having a feature of that type in this field.
  TOFilletFeature& Fillet(TEar& ear) { return *dynamic_cast<TOFilletFeature*>(ear.Skin->FNewFilletTip); }
  TOStepVentFeature& StepVent(TEar& ear) { return *dynamic_cast<TOStepVentFeature*>(ear.Skin->FStepVent1); }
  TOPlaceComponentsFeature& Place(TEar& ear) {
    return *dynamic_cast<TOPlaceComponentsFeature*>(ear.Skin->FPlaceComponents);
  }
  TOInitialPlacementFeature& Initial(TEar& ear) {
    return *dynamic_cast<TOInitialPlacementFeature*>(ear.Skin->FInitialPlacement);
  }
  // The same kinds of component in both ears' lists, in the same order, as
  // the material selection makes them; both placement features share them.
  template <class T>
  std::pair<T*, T*> AddToBothEars(const std::string& materialsId) {
    std::pair<T*, T*> added;
    for (TEar* ear : {&left, &right}) {
      auto* c = new T();
      c->MaterialsID = materialsId;
      Place(*ear).Components().Add(c);
      // The pointers are copied again after the new component is added, so both placement features
      // hold the very same objects. A matrix set on the component is therefore seen from either
      // list, and the order of the AddToBothEars calls gives the indices for MakeCurrent.
      Initial(*ear).GetComponents().CopyPointersFrom(Place(*ear).Components());
      (ear == &left ? added.first : added.second) = c;
    }
    return added;
  }
  // Both ears' placements work on the component at Index.
  void MakeCurrent(int32_t index) {
    // The index is set in both features of both ears, so a test need not know which of the two
    // lists a step reads.
    for (TEar* ear : {&left, &right}) {
      Initial(*ear).SetCurrentComponent(index);
      Place(*ear).SetCurrentComponent(index);
    }
  }

  // Initialised when the fixture is constructed, before SetUp switches the setting off, so it
  // holds the value to restore.
  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  // Declared ahead of the ears. Members are destroyed in reverse order, so the two documents go
  // first, while the host and the message sink they may still use are alive.
  TRecordingSkinHost host;
  TEar left;
  TEar right;
};

TEST_F(CopyStepFromOtherEar, TheOtherEarIsTheOtherSlotAndNothingWithOneEarOpen) {
  EXPECT_EQ(left.Skin->OtherEarSkin(), right.Skin);
  EXPECT_EQ(right.Skin->OtherEarSkin(), left.Skin);
  // The mapping of mirrored ears is the mirror itself.
  const TMatrix4x4f k = right.Skin->EarMappingFrom(*left.Skin);
  // Both registrations turn, scale and move, yet between mirrored ears this cancels out: (3, -2,
  // 5) has to come out as (-3, -2, 5).
  ExpectNear(PointTransform4x4f({3, -2, 5}, k), {-3, -2, 5}, 1e-4f);

  // Just the host's slot is emptied; the left document stays loaded and its fillet still gets a
  // new value. The copy must go by the slot, so the right fillet keeps the distance read before
  // it.
  host.Ears[0] = nullptr;
  EXPECT_EQ(right.Skin->OtherEarSkin(), nullptr);
  Fillet(left).SlideDist = 7.5f;
  const float before = Fillet(right).SlideDist;
  CopyToRightAt(4);
  EXPECT_EQ(Fillet(right).SlideDist, before);
}

TEST_F(CopyStepFromOtherEar, FilletSettingsAndPlaneAreMirrored) {
  // The numbers differ from one another, so a value copied into the wrong field shows up as a
  // mismatch.
  TOFilletFeature& source = Fillet(left);
  source.SlideDist = 7.5f;
  source.WallDistance = 0.8f;
  source.PlateauDistance = 1.7f;
  source.Subdivisions = 5;
  source.Extend = 0.4f;
  source.SwapDirection = true;
  source.ScaleAlong = 1.2f;
  source.ScaleAcross = 0.9f;
  source.WeightFactorTop = 2.5f;
  source.SetLoftMethod(2);
  source.TipPlateCenter = {1.5f, -0.25f};
  source.PlanePoint = {6, 3, -2};
  source.PlaneNormal = VectorNormalize3f({0.6f, 0.8f, 0.1f});
  // Set to the opposite of what is expected afterwards, so the false found below must have been
  // written by the copy.
  Fillet(right).UseCenterLine = true;

  CopyToRightAt(4);

  const TOFilletFeature& copy = Fillet(right);
  EXPECT_FALSE(copy.UseCenterLine);
  EXPECT_FLOAT_EQ(copy.SlideDist, 7.5f);
  EXPECT_FLOAT_EQ(copy.WallDistance, 0.8f);
  EXPECT_FLOAT_EQ(copy.PlateauDistance, 1.7f);
  EXPECT_EQ(copy.Subdivisions, 5);
  EXPECT_FLOAT_EQ(copy.Extend, 0.4f);
  EXPECT_TRUE(copy.SwapDirection);
  EXPECT_FLOAT_EQ(copy.ScaleAlong, 1.2f);
  EXPECT_FLOAT_EQ(copy.ScaleAcross, 0.9f);
  EXPECT_FLOAT_EQ(copy.WeightFactorTop, 2.5f);
  EXPECT_EQ(copy.GetLoftMethod(), 2);
  // The plate centre is a 2D value in the plate's own plane. Its X changes sign and its Y stays:
  // (1.5, -0.25) becomes (-1.5, -0.25).
  EXPECT_FLOAT_EQ(copy.TipPlateCenter.X, -1.5f);
  EXPECT_FLOAT_EQ(copy.TipPlateCenter.Y, -0.25f);
  // No input model is set on the right fillet in this test, so the plane point is expected at the
  // plain mirror image, (6, 3, -2) going to (-6, 3, -2). The test on the canal's centre covers the
  // other case.
  ExpectNear(copy.PlanePoint, MirrorX(source.PlanePoint), 0.1f);
  ExpectNear(copy.PlaneNormal, MirrorX(source.PlaneNormal), 1e-4f);
}

// An open tube along Y, 10 long, around the line x = X, z = 0: a canal.
void MakeCanal(TSysModel& m, float x, float radius) {
  // Two rings of 24 vertices, at y = 0 and y = 10, without caps. The section is thus a closed
  // circle wherever a plane across Y cuts the tube between them.
  constexpr int32_t n = 24;
  std::vector<TSysVertex*> low, high;
  for (int32_t i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / n;
    low.push_back(m.AddVertex({x + radius * std::cos(a), 0, radius * std::sin(a)}));
    high.push_back(m.AddVertex({x + radius * std::cos(a), 10, radius * std::sin(a)}));
  }
  // Two facets fill the quad between neighbouring angles, 48 in all, and they face away from the
  // axis. The index j wraps around, so the last quad, i = 23, is closed with vertex 0.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    m.AddFacet(low[i], high[i], high[j]);
    m.AddFacet(low[i], high[j], low[j]);
  }
}

TEST_F(CopyStepFromOtherEar, FilletPlaneGoesThroughTheCentreOfThisCanal) {
  // The right canal is not quite the mirror image of the left one: it lies
  // half a millimetre further out.
  TSysModel rightCanal;
  MakeCanal(rightCanal, -3.5f, 2);
  // The fillet refers to a model that is local to this test, so the link is taken off again on the
  // last line, before the model is destroyed; the fixture's skins live longer.
  Fillet(right).SetInputModel(&rightCanal);
  Fillet(left).PlanePoint = {3.2f, 5, 0.3f};
  Fillet(left).PlaneNormal = {0, 1, 0};

  CopyToRightAt(4);

  // The plain mirror of the left point is (-3.2, 5, 0.3). The section of the canal at y = 5 is
  // centred on (-3.5, 5, 0), so the point has to move by 0.3 in both X and Z. The tolerance of
  // 0.05 rejects a copy that stops at the mirror image.
  ExpectNear(Fillet(right).PlanePoint, {-3.5f, 5, 0}, 0.05f);
  ExpectNear(Fillet(right).PlaneNormal, {0, 1, 0}, 1e-4f);
  Fillet(right).SetInputModel(nullptr);
}

TEST_F(CopyStepFromOtherEar, TipPlateRotationIsMirroredIntoOneTurn) {
  const float pi = std::numbers::pi_v<float>;
  // Mirroring in X turns the direction (cos r, sin r) into (-cos r, sin r), which is the angle pi
  // - r. The copy then brings it into the range from 0 up to but not including 2 pi.
  struct TCase {
    float Other;
    float Expected;
  };
  // The cases reach both ends of the range: 4.0 gives pi - 4.0 = -0.858, which is lifted by a turn
  // to 5.425; -4.0 gives 7.142, which is lowered to 0.858; -pi gives exactly one full turn and
  // must come out as 0, not as 2 pi.
  for (const TCase c : {TCase{0.5f, pi - 0.5f}, TCase{0, pi}, TCase{4.0f, 3 * pi - 4.0f}, TCase{-pi, 0},
                        TCase{-4.0f, pi + 4.0f - 2 * pi}}) {
    Fillet(left).TipPlateRotation = c.Other;
    CopyToRightAt(4);
    const float r = Fillet(right).TipPlateRotation;
    EXPECT_NEAR(r, c.Expected, 1e-5f) << "from " << c.Other;
    EXPECT_GE(r, 0) << "from " << c.Other;
    EXPECT_LT(r, 2 * pi) << "from " << c.Other;
  }
}

TEST_F(CopyStepFromOtherEar, PlacedStepVentIsMirroredAndKeepsAcrossItsFilletNormal) {
  // Both fillets' planes are already mirrored, as step 4 leaves them, and
  // each step vent sits on its ear's fillet.
  Fillet(left).PlaneNormal = VectorNormalize3f({0.3f, 1, 0.2f});
  Fillet(right).PlaneNormal = MirrorX(Fillet(left).PlaneNormal);
  // The fillet link gives a step vent the normal that its direction has to stay perpendicular to.
  // The right vent is linked to the right fillet, so it is judged by its own ear's normal.
  StepVent(left).SetFilletLink(&Fillet(left));
  StepVent(right).SetFilletLink(&Fillet(right));
  TOStepVentFeature& source = StepVent(left);
  source.SetStepVentID("SV2");
  source.SetTilt(12);
  source.SetYScale(1.4f);
  source.Position = {2, 5, -1};
  source.ptStepVentSel = {2.5f, 6, -1};
  source.vnStepVentSel = VectorNormalize3f({0.1f, -1, 0.3f});
  // Across the left fillet's normal, as the editor keeps it.
  source.Direction = VectorNormalize3f(VectorCross3f(Fillet(left).PlaneNormal, {0, 0, 1}));
  // Guards the test's own input: an unplaced step vent hands over nothing but its ID, and the
  // comparisons below would then fail for a misleading reason.
  ASSERT_TRUE(source.IsPlaced());

  CopyToRightAt(5);

  TOStepVentFeature& copy = StepVent(right);
  EXPECT_EQ(copy.GetStepVentID(), "SV2");
  EXPECT_FLOAT_EQ(copy.GetTilt(), 12);
  EXPECT_FLOAT_EQ(copy.GetYScale(), 1.4f);
  ExpectNear(copy.Position, MirrorX(source.Position), 0.1f);
  ExpectNear(copy.ptStepVentSel, MirrorX(source.ptStepVentSel), 0.1f);
  ExpectNear(copy.vnStepVentSel, MirrorX(source.vnStepVentSel), 1e-4f);
  ExpectNear(copy.Direction, MirrorX(source.Direction), 1e-4f);
  // Mirroring two vectors keeps their dot product. The left direction is (1, -0.3, 0) and the left
  // normal (0.3, 1, 0.2) before normalising; mirrored they are (-1, -0.3, 0) and (-0.3, 1, 0.2),
  // and the product is still 0.
  EXPECT_NEAR(VectorDot3f(copy.Direction, Fillet(right).PlaneNormal), 0, 1e-4f);
  EXPECT_TRUE(copy.IsPlaced());
}

TEST_F(CopyStepFromOtherEar, UnplacedStepVentCopiesOnlyItsID) {
  StepVent(left).SetStepVentID("SV7");
  StepVent(left).SetTilt(30);
  // With an ID and a tilt alone the source does not count as placed. The right vent then gets
  // values of its own, and a tilt of 5 against the source's 30, so that anything carried over
  // beyond the ID is noticed.
  ASSERT_FALSE(StepVent(left).IsPlaced());
  TOStepVentFeature& copy = StepVent(right);
  copy.Position = {1, 2, 3};
  copy.vnStepVentSel = {0, -1, 0};
  copy.SetTilt(5);

  CopyToRightAt(5);

  EXPECT_EQ(copy.GetStepVentID(), "SV7");
  EXPECT_FLOAT_EQ(copy.GetTilt(), 5);
  ExpectNear(copy.Position, {1, 2, 3}, 0);
  ExpectNear(copy.vnStepVentSel, {0, -1, 0}, 0);
}

TEST_F(CopyStepFromOtherEar, VentSplineIsMirroredPointByPoint) {
  TSysSpline* spline = left.Skin->FVentFeature->GetSpline();
  ASSERT_NE(spline, nullptr);
  const TVector3f points[] = {{1, 2, 3}, {2, 4, 3.5f}, {2.5f, 7, 5}};
  for (const TVector3f& p : points) spline->AddPoint(p);

  CopyToRightAt(12);

  TSysSpline* copy = right.Skin->FVentFeature->GetSpline();
  // A fatal check, because the loop below uses the count as its bound on the three-element array
  // of expected points.
  ASSERT_EQ(copy->PointCount, 3);
  EXPECT_TRUE(copy->AllSet);
  int32_t i = 0;
  for (TSysVertex* v : copy->Points()) ExpectNear(v->Position(), MirrorX(points[i++]), 0.1f);
}

TEST_F(CopyStepFromOtherEar, TransducerExitIsFoundAgainOnThisEarOrMirroredWithoutAHit) {
  TSysModel leftPlate;
  TSysModel rightPlate;
  MakePlate(leftPlate, false);
  MakePlate(rightPlate, true);
  TOTipFittingsFeature& source = *left.Skin->FNewTransducerExit;
  TOTipFittingsFeature& copy = *right.Skin->FNewTransducerExit;
  // Both plates are locals of this test, and the features are detached from them at its end,
  // before the plates are destroyed.
  source.SetInputModel(&leftPlate);
  copy.SetInputModel(&rightPlate);

  // A pick that meets the left plate at (2, 1, 0.6), where its normal is
  // (-0.3, 0, 1) normalised.
  source.FittingRayOrigin = {2, 1, 8};
  source.FittingRayDirection = {0, 0, -1};
  CopyToRightAt(13);
  const TVector3f n = VectorNormalize3f({0.3f, 0, 1});
  // With a hit the ray is rebuilt from this ear's surface, not mirrored. It starts 5 along the
  // normal from the mirrored hit (-2, 1, 0.6), at about (-0.563, 1, 5.389), and points back
  // against the normal. A plain mirror would give the origin (-2, 1, 8) and the direction (0, 0,
  // -1).
  ExpectNear(copy.FittingRayOrigin, VectorAdd3f({-2, 1, 0.6f}, VectorScale3f(n, 5)), 0.1f);
  ExpectNear(copy.FittingRayDirection, VectorNegate3f(n), 1e-4f);

  // A pick beside the plate: the ray itself is mirrored.
  source.FittingRayOrigin = {30, 1, 8};
  source.FittingRayDirection = {0.6f, 0, -0.8f};
  // The ray starts at x = 30, beyond the plate's edge at 10, and runs further outwards, so it
  // cannot meet the plate.
  CopyToRightAt(13);
  ExpectNear(copy.FittingRayOrigin, {-30, 1, 8}, 0.1f);
  ExpectNear(copy.FittingRayDirection, {-0.6f, 0, -0.8f}, 1e-4f);
  source.SetInputModel(nullptr);
  copy.SetInputModel(nullptr);
}

TEST_F(CopyStepFromOtherEar, OtherStepsCopyNothing) {
  // Gives the left ear something to copy for steps 4, 5 and 12, so that an empty source is not the
  // reason why nothing arrives on the right.
  Fillet(left).SlideDist = 7.5f;
  Fillet(left).TipPlateRotation = 0.5f;
  StepVent(left).SetStepVentID("SV2");
  left.Skin->FVentFeature->GetSpline()->AddPoint({1, 2, 3});
  left.Skin->FVentFeature->GetSpline()->AddPoint({2, 3, 4});
  const float slide = Fillet(right).SlideDist;
  const float rotation = Fillet(right).TipPlateRotation;
  const std::string id = StepVent(right).GetStepVentID();
  // The step is printed as an int because a stream would write a uint8_t as a character.
  for (const uint8_t step : {0, 3, 6, 10, 11, 15, 17}) {
    CopyToRightAt(step);
    EXPECT_EQ(Fillet(right).SlideDist, slide) << int(step);
    EXPECT_EQ(Fillet(right).TipPlateRotation, rotation) << int(step);
    EXPECT_EQ(StepVent(right).GetStepVentID(), id) << int(step);
    EXPECT_EQ(right.Skin->FVentFeature->GetSpline()->PointCount, 0) << int(step);
  }
}

// Component placements are checked by what the matrices do to the origin and
// the axes: the mirror keeps the first two axes mirrored, the third one is
// their cross product, so the frame is a rotation again.
void ExpectMirroredFrame(const TMatrix4x4f& copy, const TMatrix4x4f& source) {
  // Mirroring all three axes would leave a left-handed frame, which is no rotation. For an
  // identity source the copy has X = (-1, 0, 0) and Y = (0, 1, 0), and Z must be their cross
  // product (0, 0, -1), not the mirrored (0, 0, 1).
  ExpectNear(PointTransform4x4f({0, 0, 0}, copy), MirrorX(PointTransform4x4f({0, 0, 0}, source)), 1e-3f);
  const TVector3f x = VectorRotate4x4f({1, 0, 0}, copy);
  const TVector3f y = VectorRotate4x4f({0, 1, 0}, copy);
  ExpectNear(x, MirrorX(VectorRotate4x4f({1, 0, 0}, source)), 1e-5f);
  ExpectNear(y, MirrorX(VectorRotate4x4f({0, 1, 0}, source)), 1e-5f);
  ExpectNear(VectorRotate4x4f({0, 0, 1}, copy), VectorCross3f(x, y), 1e-5f);
}

TEST_F(CopyStepFromOtherEar, FloatingComponentsAreMirroredAsRotationsAtBothPlacementSteps) {
  auto [leftElectronics, rightElectronics] = AddToBothEars<THearingInstrumentMainElectronicsComponent>("E1");
  auto [leftReceiver, rightReceiver] = AddToBothEars<THearingInstrumentTransducerComponent>("R1");
  // The two matrices differ in axis, angle and move, so a copy taken from the wrong component
  // cannot pass for the right one. The electronics have index 0 and the receiver index 1.
  leftElectronics->SetMatrix(
      MatrixMultiply4x4f(TranslationMatrix4x4f(3, -4, 9), AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 0.5f}), 0.8f)));
  leftReceiver->SetMatrix(
      MatrixMultiply4x4f(TranslationMatrix4x4f(-2, 6, 1), AxisAngleMatrix4x4f(VectorNormalize3f({0, 1, 1}), -0.4f)));

  MakeCurrent(0);
  CopyToRightAt(7);
  ExpectMirroredFrame(rightElectronics->GetMatrix(), leftElectronics->GetMatrix());
  EXPECT_TRUE(MatrixEquals4x4f(rightReceiver->GetMatrix(), IdentityMatrix4x4f))
      << "only the current component is copied";

  MakeCurrent(1);
  CopyToRightAt(14);
  ExpectMirroredFrame(rightReceiver->GetMatrix(), leftReceiver->GetMatrix());
}

TEST_F(CopyStepFromOtherEar, ExtraElectronicsTurnHalfAboutTheirBoxCentre) {
  // A model whose box runs over 0..4, 0..2 and -3..3: its centre is (2, 1, 0).
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("copy-ear-extra-" + std::to_string(getpid()) + ".stl");
  {
    // Written to disk because the component takes its visual model by file name. The process ID in
    // that name keeps test runs going on at the same time from sharing a file.
    TSysModel model;
    TSysVertex* a = model.AddVertex({0, 0, -3});
    TSysVertex* b = model.AddVertex({4, 0, 3});
    TSysVertex* c = model.AddVertex({0, 2, 0});
    TSysVertex* d = model.AddVertex({4, 2, 0});
    model.AddFacet(a, b, c);
    model.AddFacet(b, d, c);
    model.SaveToSTLFile(file.string(), nullptr);
  }
  auto [leftExtra, rightExtra] = AddToBothEars<THearingInstrumentExtraElectronicsComponent>("X1");
  // The right component alone gets the visual model, so the box whose centre is used has to come
  // from the receiving ear.
  rightExtra->SetVisualModel(file.string());
  ASSERT_NE(rightExtra->GetVisualSysModel(), nullptr);
  const TMatrix4x4f source =
      MatrixMultiply4x4f(TranslationMatrix4x4f(3, -4, 9), AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 0.5f}), 0.8f));
  leftExtra->SetMatrix(source);

  MakeCurrent(0);
  CopyToRightAt(7);

  // The centre stays at the mirror image of the left one; the module faces
  // the other way: its X and Y axes are the mirrored ones reversed.
  const TMatrix4x4f copy = rightExtra->GetMatrix();
  ExpectNear(PointTransform4x4f({2, 1, 0}, copy), MirrorX(PointTransform4x4f({2, 1, 0}, source)), 1e-3f);
  const TVector3f x = VectorRotate4x4f({1, 0, 0}, copy);
  const TVector3f y = VectorRotate4x4f({0, 1, 0}, copy);
  // Reversing both X and Y is a half turn about the module's own Z axis, and it leaves their cross
  // product as it was. The turn goes through the box centre (2, 1, 0), so the local origin lands
  // where the local point (4, 2, 0) of a plainly mirrored frame would be.
  ExpectNear(x, VectorNegate3f(MirrorX(VectorRotate4x4f({1, 0, 0}, source))), 1e-5f);
  ExpectNear(y, VectorNegate3f(MirrorX(VectorRotate4x4f({0, 1, 0}, source))), 1e-5f);
  ExpectNear(VectorRotate4x4f({0, 0, 1}, copy), VectorCross3f(x, y), 1e-5f);
  std::filesystem::remove(file);
}

TEST_F(CopyStepFromOtherEar, ComponentMissingInTheOtherEarCopiesNothing) {
  auto [leftElectronics, rightElectronics] = AddToBothEars<THearingInstrumentMainElectronicsComponent>("E1");
  // The right ear's receiver has no match on the left: neither by its ID nor
  // by its kind.
  auto* receiver = new THearingInstrumentTransducerComponent();
  receiver->MaterialsID = "R1";
  Place(right).Components().Add(receiver);
  Initial(right).GetComponents().CopyPointersFrom(Place(right).Components());
  leftElectronics->SetMatrix(TranslationMatrix4x4f(3, -4, 9));
  receiver->SetMatrix(TranslationMatrix4x4f(1, 1, 1));
  // The left ear has one component and the right one now works on index 1. The copy must not fall
  // back to another entry: the receiver stays at (1, 1, 1), and the right electronics stay at the
  // identity although their left match has moved.
  Initial(right).SetCurrentComponent(1);
  Place(right).SetCurrentComponent(1);
  for (const uint8_t step : {7, 14}) {
    CopyToRightAt(step);
    ExpectNear(PointTransform4x4f({0, 0, 0}, receiver->GetMatrix()), {1, 1, 1}, 0);
    EXPECT_TRUE(MatrixEquals4x4f(rightElectronics->GetMatrix(), IdentityMatrix4x4f));
  }
}

TEST_F(CopyStepFromOtherEar, InitialVentSplineIsMirroredAndTheVentFeatureTakesIt) {
  auto [leftVent, rightVent] = AddToBothEars<THearingInstrumentInitialVentComponent>("V1");
  const TVector3f points[] = {{1, 2, 3}, {2, 4, 3.5f}, {2.5f, 7, 5}};
  for (const TVector3f& p : points) leftVent->Spline->AddPoint(p);
  // A leftover point that the copy has to replace. If the points were appended, the count checked
  // below would be 4 and not 3.
  rightVent->Spline->AddPoint({9, 9, 9});
  for (const uint8_t step : {7, 14}) {
    // Filled anew for each step, so the null pointer checked at the end of the pass was set by
    // that pass. The feature's spline is cleared for the same reason.
    right.Skin->FLegacyVentPoints = std::make_unique<std::vector<std::unique_ptr<TssaClosestSelection>>>();
    right.Skin->FVentFeature->ClearSpline();
    MakeCurrent(0);
    CopyToRightAt(step);
    for (TSysSpline* spline : {rightVent->Spline.get(), right.Skin->FVentFeature->GetSpline()}) {
      ASSERT_EQ(spline->PointCount, 3) << int(step);
      EXPECT_TRUE(spline->AllSet);
      int32_t i = 0;
      for (TSysVertex* v : spline->Points()) ExpectNear(v->Position(), MirrorX(points[i++]), 0.1f);
    }
    EXPECT_EQ(right.Skin->FLegacyVentPoints, nullptr) << int(step);
  }
}

// A stored pick of a surface component: the ray from Point and the surface
// point it met.
void StorePick(TdovGenericSurfaceComponent& c, const TVector3f& from, const TVector3f& hit) {
  // The direction is the whole way from the start to the hit and is not normalised. The hit point
  // is then written in by hand, since there is no model for the ray to meet.
  TssaSelectionPtr* op = c.Selection->StoreClosest(from, VectorSub3f(hit, from));
  op->DataAs<TssaClosestSelection>()->HitPoint = hit;
}

TEST_F(CopyStepFromOtherEar, SurfaceComponentsTakeTheOtherEarsPlacementMirrored) {
  auto [leftFaceplate, rightFaceplate] = AddToBothEars<THearingInstrumentFaceplateComponent>("F1");
  auto [leftPart, rightPart] = AddToBothEars<THearingInstrumentGenericSurfaceComponent>("G1");
  for (TdovGenericSurfaceComponent* c : {static_cast<TdovGenericSurfaceComponent*>(leftFaceplate),
                                         static_cast<TdovGenericSurfaceComponent*>(leftPart)}) {
    c->Point = {4, 10, 2};
    c->IntersectionPoint = {3, 2, 1};
    // Runs from the viewing point to the surface point: (-1, -8, -1) divided by its length of
    // about 8.12.
    c->Normal = VectorNormalize3f(VectorSub3f(c->IntersectionPoint, c->Point));
    c->TiltDirection = VectorNormalize3f({0.2f, 1, 0.1f});
    StorePick(*c, c->Point, c->IntersectionPoint);
  }
  leftFaceplate->Offset = 0.7f;
  leftFaceplate->Rotation = 25;
  // This ear's own placement, which the copy must not carry to the mirrored
  // side.
  for (TdovGenericSurfaceComponent* c : {static_cast<TdovGenericSurfaceComponent*>(rightFaceplate),
                                         static_cast<TdovGenericSurfaceComponent*>(rightPart)}) {
    c->Point = {-8, 1, 1};
    c->IntersectionPoint = {-8, 0, 1};
    c->Normal = {0, -1, 0};
  }

  // The faceplate, at index 0, goes through step 7 and the generic part, at index 1, through step
  // 14, so both steps and both kinds are covered by one set of checks.
  MakeCurrent(0);
  CopyToRightAt(7);
  MakeCurrent(1);
  CopyToRightAt(14);

  for (auto [copy, source] :
       {std::pair<TdovGenericSurfaceComponent*, TdovGenericSurfaceComponent*>{rightFaceplate, leftFaceplate},
        {rightPart, leftPart}}) {
    SCOPED_TRACE(copy->MaterialsID);
    ExpectNear(copy->Point, MirrorX(source->Point), 0.1f);
    ExpectNear(copy->IntersectionPoint, MirrorX(source->IntersectionPoint), 0.1f);
    ExpectNear(copy->Normal, MirrorX(source->Normal), 1e-4f);
    ExpectNear(copy->TiltDirection, MirrorX(source->TiltDirection), 1e-4f);
    // Exactly one pick must be left, so the loop may read entry 0 below.
    ASSERT_EQ(copy->Selection->Count, 1);
    auto* pick = copy->Selection->GetSelection(0)->DataAs<TssaClosestSelection>();
    ASSERT_NE(pick, nullptr);
    ExpectNear(pick->Point, MirrorX(source->Point), 0.1f);
    ExpectNear(pick->HitPoint, MirrorX(source->IntersectionPoint), 0.1f);
    // Expected at unit length, like the normal, although StorePick passed in a vector about 8.12
    // long.
    ExpectNear(pick->Direction, MirrorX(source->Normal), 1e-4f);
    // The other ear's selection itself stays where it was.
    ExpectNear(source->Selection->GetSelection(0)->DataAs<TssaClosestSelection>()->Point, source->Point, 0);
  }
  // These two are single numbers and come across without a change of sign, unlike the points and
  // directions.
  EXPECT_FLOAT_EQ(rightFaceplate->Offset, 0.7f);
  EXPECT_FLOAT_EQ(rightFaceplate->Rotation, 25);
}

TEST_F(CopyStepFromOtherEar, UnplacedSurfaceComponentIsLeftAloneAtTheFinalPlacement) {
  auto [leftPart, rightPart] = AddToBothEars<THearingInstrumentGenericSurfaceComponent>("G1");
  // The left part has its two points but is given neither a normal nor a stored pick, and that is
  // not enough for the copy at step 14 to take it over.
  leftPart->Point = {4, 10, 2};
  leftPart->IntersectionPoint = {3, 2, 1};
  rightPart->Point = {1, 1, 1};
  MakeCurrent(0);
  CopyToRightAt(14);
  ExpectNear(rightPart->Point, {1, 1, 1}, 0);
}

TEST_F(CopyStepFromOtherEar, AnOpenEditorIsCancelledSoThatItDoesNotWriteOverTheCopy) {
  auto* document = right.Document.get();
  // Opens the fillet's editor, which is filled with the values from before the copy. Those are
  // what it would write back if it stayed open unchanged.
  right.Skin->EditField(right.Skin->FNewFilletTip);
  IFeatureEditor* before = document->GetActiveFeatureForm();
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->GetFeature(), right.Skin->FNewFilletTip);
  Fillet(left).SlideDist = 7.5f;
  Fillet(left).WallDistance = 0.8f;

  CopyToRightAt(4);

  // The fillet is edited again, its editor filled from the copied values.
  IFeatureEditor* editor = document->GetActiveFeatureForm();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetFeature(), right.Skin->FNewFilletTip);
  EXPECT_TRUE(editor->GetVisible());
  // Writes the editor's values into the feature. If the editor still held the old ones, 7.5 and
  // 0.8 would be lost here.
  editor->CopySettingsToFeature();
  EXPECT_FLOAT_EQ(Fillet(right).SlideDist, 7.5f);
  EXPECT_FLOAT_EQ(Fillet(right).WallDistance, 0.8f);
  editor->CancelForm();
}

// A closed ring of control points around the canal, 12 points 8 mm from
// its axis: far enough apart for the clean-up to keep every one.
std::vector<TVector3f> Ring(float height) {
  std::vector<TVector3f> points;
  // Steps of 30 degrees, so neighbours are about 4.1 apart, and the first point is not repeated at
  // the end. The height swings by 1 either way: Ring(0) lies between y = -1 and 1, Ring(6) between
  // 5 and 7, so the two rings cannot be taken for each other.
  for (int32_t i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 6;
    points.push_back({2 + 8 * std::cos(a), height + std::sin(a), 1 + 8 * std::sin(a)});
  }
  return points;
}

void ExpectOnMirroredRing(const TSysSpline& copy, const std::vector<TVector3f>& ring, float tolerance) {
  ASSERT_GT(copy.PointCount, 2);
  // Checks one direction: a point of the copy has to lie near some mirrored ring point. Order,
  // starting point and missing points are not noticed here, which is why a caller may also check
  // the count.
  for (TSysVertex* v : copy.Points()) {
    float nearest = 1e9f;
    for (const TVector3f& p : ring) nearest = std::min(nearest, VectorLength3f(VectorSub3f(v->Position(), MirrorX(p))));
    EXPECT_LT(nearest, tolerance) << v->Position().X << " " << v->Position().Y << " " << v->Position().Z;
  }
}

class CopyIntersectionCutFromOtherEar : public CopyStepFromOtherEar {
 protected:
  void SetUp() override {
    // The base has to run first, since the casts below read fields that it binds.
    CopyStepFromOtherEar::SetUp();
    leftCut = dynamic_cast<TOSplineCutBFeatureForm*>(left.Skin->FSplineCutFull);
    rightCut = dynamic_cast<TOSplineCutBFeatureForm*>(right.Skin->FSplineCutFull);
    ASSERT_TRUE(leftCut && rightCut) << "the template's intersection cut";
    // The right ear's electronics are the left ones mirrored, their own Z
    // axis turned so that the frame stays a rotation.
    TMatrix4x4f mirrorX = IdentityMatrix4x4f;
    mirrorX[0].X = -1;
    TMatrix4x4f mirrorZ = IdentityMatrix4x4f;
    mirrorZ[2].Z = -1;
    const TMatrix4x4f electronics =
        MatrixMultiply4x4f(TranslationMatrix4x4f(1, 6, -2), AxisAngleMatrix4x4f(VectorNormalize3f({0.2f, 1, 0}), 0.5f));
    left.Skin->FPlacementMatrix = electronics;
    // Two reflections make a rotation again. The frame's X and Y axes become the mirror images of
    // the left ones, and its Z axis is the mirror image reversed.
    right.Skin->FPlacementMatrix = MatrixMultiply4x4f(mirrorX, MatrixMultiply4x4f(electronics, mirrorZ));
    leftCut->StepVentPlacement().PlacementTransform = left.Skin->FPlacementMatrix;
    rightCut->StepVentPlacement().PlacementTransform = right.Skin->FPlacementMatrix;
    for (const TVector3f& p : bottom) leftCut->Op.BottomSpline().AddPoint(p);
    for (const TVector3f& p : top) leftCut->Op.TopSpline().AddPoint(p);
    // One stray point in each right spline, which a full copy has to remove.
    rightCut->Op.TopSpline().AddPoint({-9, 9, 9});
    rightCut->Op.BottomSpline().AddPoint({-9, 8, 9});
    leftCut->StepVentID = "SV3";
  }
  TOSplineCutBFeatureForm* leftCut = nullptr;
  TOSplineCutBFeatureForm* rightCut = nullptr;
  // Member initialisers run before SetUp, so the rings are ready when SetUp feeds them into the
  // left cut. The tests compare with these same points.
  const std::vector<TVector3f> bottom = Ring(0);
  const std::vector<TVector3f> top = Ring(6);
};

TEST_F(CopyIntersectionCutFromOtherEar, BothSplinesAreMirroredWhenBothEarsCutAlike) {
  CopyToRightAt(9);
  ExpectOnMirroredRing(rightCut->Op.BottomSpline(), bottom, 0.2f);
  ExpectOnMirroredRing(rightCut->Op.TopSpline(), top, 0.2f);
  EXPECT_EQ(rightCut->Op.TopSpline().PointCount, 12);
  EXPECT_TRUE(rightCut->GetSplineSet());
  // The ID comes across although no step vent is placed on the left, and copying it must not make
  // the right one count as placed.
  EXPECT_EQ(rightCut->StepVentID, "SV3");
  EXPECT_FALSE(rightCut->StepVentPlacement().IsPlaced());
}

TEST_F(CopyIntersectionCutFromOtherEar, AnotherConchaStyleTakesOnlyTheBottomSpline) {
  struct TCase {
    bool ThisFullConcha;
    int32_t TopPointsKept;
  };
  // A full-concha cut keeps its own top; a plain one loses it.
  for (const TCase c : {TCase{true, 1}, TCase{false, 0}}) {
    // The top is reset for each case, because the copy has replaced or emptied it before. One
    // stray point is enough to tell keeping (1) from clearing (0).
    rightCut->Op.TopSpline().Clear();
    rightCut->Op.TopSpline().AddPoint({-9, 9, 9});
    rightCut->SetFullConga(c.ThisFullConcha);
    leftCut->SetFullConga(!c.ThisFullConcha);
    CopyToRightAt(9);
    EXPECT_EQ(rightCut->Op.TopSpline().PointCount, c.TopPointsKept) << c.ThisFullConcha;
    ExpectOnMirroredRing(rightCut->Op.BottomSpline(), bottom, 0.2f);
  }
}

TEST_F(CopyIntersectionCutFromOtherEar, PlacedStepVentIsMirroredInThisEarsElectronicsPlane) {
  TStepVentPlacement& source = leftCut->StepVentPlacement();
  source.Position = {2, 5, -1};
  source.TopPoint = {2.5f, 6, -1};
  source.DownVector = VectorNormalize3f({0.1f, -1, 0.3f});
  const TVector3f leftUp = VectorNormalize3f(VectorRotate4x4f({0, 1, 0}, left.Skin->FPlacementMatrix));
  // A cross product with the frame's Y axis, so the direction lies in the electronics plane as the
  // placement expects.
  source.Direction = VectorNormalize3f(VectorCross3f(leftUp, {0, 0, 1}));

  CopyToRightAt(9);

  const TStepVentPlacement& copy = rightCut->StepVentPlacement();
  ExpectNear(copy.Position, MirrorX(source.Position), 0.1f);
  ExpectNear(copy.TopPoint, MirrorX(source.TopPoint), 0.1f);
  ExpectNear(copy.DownVector, MirrorX(source.DownVector), 1e-4f);
  ExpectNear(copy.Direction, MirrorX(source.Direction), 1e-4f);
  // The right frame was built so that its Y axis is the mirror image of the left one. The mirrored
  // direction is therefore perpendicular to it as well, and the copy needs no correction here.
  const TVector3f rightUp = VectorNormalize3f(VectorRotate4x4f({0, 1, 0}, right.Skin->FPlacementMatrix));
  EXPECT_NEAR(VectorDot3f(copy.Direction, rightUp), 0, 1e-4f);
}

}  // namespace
