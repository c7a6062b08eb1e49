// The initial-placement operations on a funnel-shaped canal with box-shaped
// modules: dropping down (free fall, into the canal beside Open3D's
// distances, the tilt limits by numpy), "Move clear", the picked plane, the
// transducer's tip and centre line, and the initial vent (closed by admesh,
// its length by numpy; on a hollow box only where the wall can hold it).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/placement/InitialPlacementFixtures.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "scanner/planning/PlanningFixtures.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puCenterSplineComponentA.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

// Points are treated as column vectors, so column c of the upper 3x3 is where the pose sends axis
// c: 0 for X, 1 for Y, 2 for Z. The row is the first index.
TVector3f InitialTestColumn(const TMatrix4x4f& m, int c) { return {m[0][c], m[1][c], m[2][c]}; }
// The translation sits in column 3, which is also where the pose puts the module's own origin.
TVector3f InitialTestOrigin(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

// RotationMatrixZ4x4f takes the sine before the cosine; swapping the two would silently give
// another angle. The trigonometry is done in double and narrowed to float only at the end.
TMatrix4x4f InitialTestTurnZ(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return RotationMatrixZ4x4f(float(std::sin(a)), float(std::cos(a)));
}

// numpy: the tilts of the X and Z axes out of the plane normal to N0, in
// degrees.
std::vector<double> NumpyTilts(const TMatrix4x4f& m, const TVector3f& n0) {
  // The numbers go over as one flat stream, and the script reads them back in this same order: X
  // axis, Z axis, then the normal. Changing the order here means changing the three reads there.
  std::vector<double> input;
  for (int c : {0, 2})
    for (int r = 0; r < 3; ++r) input.push_back(m[r][c]);
  input.insert(input.end(), {n0.X, n0.Y, n0.Z});
  TTempDir dir;
  // The arcsine of the absolute dot product is the angle between an axis and the plane: an axis
  // lying in the plane gives 0, one along the normal gives 90. The sign is dropped, so tilts
  // either way compare against the same limit. Element 0 of the result is X, element 1 is Z.
  return testsupport::RunPythonNumbers(dir,
                                       std::string(testsupport::kPythonNumberReader) +
                                           "x = np.array([num() for _ in range(3)])\n"
                                           "z = np.array([num() for _ in range(3)])\n"
                                           "n = np.array([num() for _ in range(3)])\n"
                                           "n /= np.linalg.norm(n)\n"
                                           "for a in (x, z):\n"
                                           "    a = a / np.linalg.norm(a)\n"
                                           "    print(np.degrees(np.arcsin(abs(np.dot(a, n)))))\n",
                                       input);
}

// Open3D: the smallest distance of the module's surface (sampled densely)
// to the shell.
double Open3dSmallestDistance(TSysModel& module, TSysModel& shell) {
  std::vector<TVector3f> points;
  for (TSysFacet* f : module.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    // With i + j kept at or below 24 the points stay inside the triangle, edges and corners
    // included: 25 + 24 + ... + 1 = 325 points a facet. As the samples lie on the surface, their
    // smallest distance can only be equal to or larger than the true one, so an upper bound that
    // holds for it holds for the surface too.
    const int n = 24;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; i + j <= n; ++j) {
        const float u = float(i) / n, v = float(j) / n;
        points.push_back(
            VectorAdd3f(a, VectorAdd3f(VectorScale3f(VectorSub3f(b, a), u), VectorScale3f(VectorSub3f(c, a), v))));
      }
  }
  const std::vector<double> d = ventfix::Open3dDistances(shell, points);
  // A module without facets leaves this start value as the result, so a check for a small distance
  // fails instead of passing on nothing.
  double best = 1e30;
  for (double x : d) best = std::min(best, x);
  return best;
}

// TInitialFixture brings the feature, the shell, the input and output models and the helpers such
// as Add; gtest builds a new fixture for each test, so no placement carries over from one test to
// the next.
class InitialPlacementOps : public ::testing::Test, public initial_test::TInitialFixture {};

TEST_F(InitialPlacementOps, DropDownWithNothingBelowFallsTwoAndAHalfAlongItsOwnY) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>(Box("main", {-2, -1, -2}, {2, 1, 2}));
  // The turn is applied first and the shift second, so the module's Y axis leans 30 degrees from
  // the world's. A drop of 2.5 along it goes 2.5 x cos 30 = 2.165 down and 2.5 x sin 30 = 1.25
  // sideways, which tells it from a drop along the world's Y.
  const TMatrix4x4f start = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 3), InitialTestTurnZ(30));
  main->SetMatrix(start);
  feature.RefreshDisplayModels();
  feature.SetCurrentComponent(0);
  // Switched off beforehand so that the check after the drop shows the caller's setting coming
  // back, not one left on by the drop.
  feature.CollisionDetection = false;
  feature.DropDown();
  EXPECT_FALSE(feature.CollisionDetection) << "restored";
  const TMatrix4x4f m = main->GetMatrix();
  const TVector3f moved = VectorSub3f(InitialTestOrigin(m), InitialTestOrigin(start));
  const TVector3f expected = VectorScale3f(InitialTestColumn(start, 1), -2.5f);
  EXPECT_NEAR(moved.X, expected.X, 1e-4);
  EXPECT_NEAR(moved.Y, expected.Y, 1e-4);
  EXPECT_NEAR(moved.Z, expected.Z, 1e-4);
  // The free fall may only translate: the upper 3x3 must come out as it went in.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], start[r][c], 1e-5) << r << c;
}

TEST_F(InitialPlacementOps, DropDownIntoTheCanalEndsTouchingWithinTheTiltLimits) {
  LinkFunnelShell();
  auto* main = Add<THearingInstrumentMainElectronicsComponent>(Box("main", {-2, -1, -2}, {2, 1, 2}));
  main->SetTiltLimitZ(5);
  main->SetTiltLimitX(5);
  // Off the axis, so that one side touches first and the module turns.
  const TMatrix4x4f start = TranslationMatrix4x4f(0.6f, -10.8f, 0.3f);
  main->SetMatrix(start);
  feature.RefreshDisplayModels();
  feature.SetCurrentComponent(0);
  ShowEditor();
  feature.DropDown();
  const TMatrix4x4f m = main->GetMatrix();
  EXPECT_LT(InitialTestOrigin(m).Y, -10.8f) << "it fell";
  // The component's visual model stays in its own coordinates, so a copy is moved by the final
  // pose before it is measured against the shell. Transforming the original would change the
  // component itself.
  TSysModel posed;
  posed.Assign(*main->GetVisualSysModel());
  posed.TransformBy(m, true);
  EXPECT_LT(Open3dSmallestDistance(posed, *shell.GetModel()), 0.1);
  // The start pose is a pure shift, so its Y column is (0, 1, 0) and the tilts are measured from
  // the level position the module fell from.
  const std::vector<double> tilts = NumpyTilts(m, InitialTestColumn(start, 1));
  ASSERT_EQ(tilts.size(), 2u);
  // Half a degree of slack is granted on top of the limit of 5; the same 5.5 serves as the
  // dividing line in the test of the limits below.
  EXPECT_LE(tilts[0], 5.0 + 0.5);
  EXPECT_LE(tilts[1], 5.0 + 0.5);
}

// A long bar hanging 6 below its origin falls onto the floor of a cavity
// turned by 30 degrees: one end meets the floor first and the bar turns far
// about its origin; the limits of 5 keep it
// nearly level, limits of 90 never correct it.
TEST_F(InitialPlacementOps, TiltLimitsOfNinetyNeverCorrect) {
  TSysModel& cavity = *shell.GetModel();
  component_test::WriteBox(dir.File("cavity.stl"), {-10, -10, -10}, {10, 10, 10});
  cavity.LoadFromFile(dir.File("cavity.stl"), nullptr, 0, 100, false);
  // The vertices are turned first and the normals computed afterwards, since normals of the
  // unturned box would no longer fit its walls.
  cavity.TransformBy(InitialTestTurnZ(30), true);
  cavity.RecalcNormals(nullptr, true, true);
  shell.SetState(rsBuilt);
  ASSERT_TRUE(feature.AddFeatureLinkInnerShell(&shell));
  // The bar is centred at y = -6 in its own coordinates while the pose turns about the origin, so
  // any turn also swings it sideways.
  auto* main = Add<THearingInstrumentMainElectronicsComponent>(Box("bar", {-5.5f, -6.3f, -0.5f}, {5.5f, -5.7f, 0.5f}));
  feature.SetCurrentComponent(0);
  ShowEditor();
  std::vector<double> largest;
  // The same component runs through both limits. Each pass puts the start pose back and refreshes
  // the display models before dropping, or the second drop would begin where the first one ended.
  for (int limit : {5, 90}) {
    main->SetTiltLimitZ(limit);
    main->SetTiltLimitX(limit);
    const TMatrix4x4f start = TranslationMatrix4x4f(0, -1, 0);
    main->SetMatrix(start);
    feature.RefreshDisplayModels();
    feature.DropDown();
    const std::vector<double> tilts = NumpyTilts(main->GetMatrix(), InitialTestColumn(start, 1));
    ASSERT_EQ(tilts.size(), 2u);
    // A turn about Z tilts only the X axis and one about X only the Z axis, so the larger of the
    // two catches either. Index 0 holds the result for the limit 5, index 1 the one for 90.
    largest.push_back(std::max(tilts[0], tilts[1]));
  }
  EXPECT_LE(largest[0], 5.5);
  EXPECT_GT(largest[1], 5.5) << "uncorrected, the bar turns further";
}

TEST_F(InitialPlacementOps, MoveClearLeavesAFreeComponentAndPushesBySmallClustersToo) {
  auto* c = Add<THearingInstrumentFreeFloatingComponent>(Box("c", {-1, -1, -1}, {1, 1, 1}));
  const TMatrix4x4f start = TranslationMatrix4x4f(0, -30, 0);
  c->SetMatrix(start);
  feature.RefreshDisplayModels();
  feature.SetCurrentComponent(0);
  // No shell is linked here, so nothing can be hit: the pose must stay exactly as set and the
  // component must not be marked as colliding.
  feature.MoveClear();
  EXPECT_FALSE(c->Colliding);
  EXPECT_TRUE(MatrixEquals4x4f(c->GetMatrix(), start));
  EXPECT_EQ(feature.DisplayModels[0]->Color, kInitialMoveColour) << "the one test ran and coloured it";

  // A cluster of summed length 0.001: its direction grows to 0.0316, short
  // of turning, and the push is raised to 0.02.
  TpuSmallCollisionItemList clusters;
  // The cluster is made by hand and handed straight to the step, so the result depends on its
  // values alone and not on a collision search. The mean point lies on the module's +X face: the
  // box reaches from -1 to 1 around (0, -30, 0).
  auto* item = new TpuSmallCollisionItem();
  item->MeanPoint = {1, -30, 0};
  item->Direction = {0.001f, 0, 0};
  clusters.Add(item);
  feature.MoveClearStep(&clusters);
  const TVector3f o = InitialTestOrigin(c->GetMatrix());
  // The square root of 0.001 is 0.0316, and the push along the direction ends at 0.02. The start
  // was at x = 0, so x becomes 0.02 while y and z stay.
  EXPECT_NEAR(o.X, 0.02f, 1e-6);
  EXPECT_NEAR(o.Y, -30, 1e-6);
  EXPECT_NEAR(o.Z, 0, 1e-6);
}

TEST_F(InitialPlacementOps, ThePickedPlaneNeedsThreePointsAndTheirOrderGivesItsSide) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>(Box("main", {-2, -1, -2}, {2, 1, 2}));
  const TMatrix4x4f start = TranslationMatrix4x4f(5, 5, 5);
  main->SetMatrix(start);
  // StoreClosest gets a ray starting 10 above the point and going straight down. The hit point is
  // then written directly, so the picks have exact coordinates whatever the ray would have met.
  auto pick = [this](const TVector3f& p) {
    TssaSelectionPtr* op = feature.PickedPoints->StoreClosest({p.X, p.Y + 10, p.Z}, {0, -1, 0});
    op->DataAs<TssaClosestSelection>()->HitPoint = p;
  };
  pick({2, 0, 0});
  pick({0, 0, 0});
  feature.AlignToPickedPlane();
  EXPECT_TRUE(MatrixEquals4x4f(main->GetMatrix(), start)) << "two picks";
  // The third pick completes the plane. From (2, 0, 0) the edges to the other two are (-2, 0, 0)
  // and (-1, 0, 2), whose cross product is (0, 4, 0): the normal is +Y. The mean of the three
  // points is (1, 0, 2/3), where the origin is expected.
  pick({1, 0, 2});
  feature.AlignToPickedPlane();
  TMatrix4x4f m = main->GetMatrix();
  EXPECT_NEAR(m[1][1], 1, 1e-5) << "the plane's normal is +Y";
  EXPECT_NEAR(InitialTestOrigin(m).Z, 2.0f / 3, 1e-5);
  // Only picks 2 and 3 change places, so the mean point stays while the cross product changes its
  // sign.
  feature.SwapLastPickedPoints();
  feature.AlignToPickedPlane();
  m = main->GetMatrix();
  EXPECT_NEAR(m[1][1], -1, 1e-5) << "in the order 1, 3, 2 the normal turns round";
  // Placing by the picks reorders them until the module stands as its
  // original position does.
  feature.SetCurrentComponent(0);
  // The picks enter in the order that gave -Y, so this passes only if they are reordered on the
  // way. The X axis is checked too, as the Y axis alone would leave a half turn about it
  // unnoticed.
  feature.PlaceByPickedPoints();
  m = main->GetMatrix();
  EXPECT_GT(m[1][1], 0.99f);
  EXPECT_GT(m[0][0], 0.0f);
}

// The module locked to its plane: moved and turned, it comes back into the
// plane, and a faceplate follows it.
TEST_F(InitialPlacementOps, TheXZPlaneLockHoldsTheModuleAndTheFaceplateFollows) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>(Box("main", {-2, -1, -2}, {2, 1, 2}));
  auto* plate = Add<THearingInstrumentFaceplateComponent>();
  plate->Point = {0, 10, 0};
  plate->Normal = {0, -1, 0};
  main->SetMatrix(TranslationMatrix4x4f(0, 2, 0));
  // The plane is taken from the current pose: its point from the origin (0, 2, 0) and its normal
  // from the Y axis. It therefore has to be stored before the module is moved away below.
  feature.StoreXZPlane();
  EXPECT_NEAR(main->InitialPlanePoint.Y, 2, 1e-6);
  EXPECT_NEAR(main->InitialPlaneNormal.Y, 1, 1e-6);
  main->LockToXZPlane = true;
  const double a = 20 * std::numbers::pi / 180;
  const TMatrix4x4f old =
      MatrixMultiply4x4f(TranslationMatrix4x4f(1, 5, 1), RotationMatrixX4x4f(float(std::sin(a)), float(std::cos(a))));
  // This pose is 3 above the stored plane and tilted by 20 degrees. The lock has to take out both,
  // while the shift by 1 in x and z lies within the plane and survives.
  main->SetMatrix(old);
  feature.SetCurrentComponent(0);
  feature.UpdateCurrentComponent();
  const TMatrix4x4f m = main->GetMatrix();
  EXPECT_NEAR(m[0][3], 1, 1e-5);
  EXPECT_NEAR(m[1][3], 2, 1e-5) << "the origin projected onto the plane";
  EXPECT_NEAR(m[2][3], 1, 1e-5);
  EXPECT_NEAR(m[1][1], 1, 1e-5) << "its Y axis is the plane's normal";
  // The faceplate's pick moved as the module did: by new x old^-1.
  TMatrix4x4f inverse = old;
  // MatrixInvert4x4f works in place, so it gets a copy. The inverse takes the pick into the
  // module's own coordinates and the new pose brings it out again, which keeps the pick fixed
  // relative to the module.
  ASSERT_TRUE(MatrixInvert4x4f(inverse));
  const TVector3f expected = PointTransform4x4f({0, 10, 0}, MatrixMultiply4x4f(m, inverse));
  EXPECT_NEAR(plate->Point.X, expected.X, 1e-4);
  EXPECT_NEAR(plate->Point.Y, expected.Y, 1e-4);
  EXPECT_NEAR(plate->Point.Z, expected.Z, 1e-4);
}

// The first rebuild lays a module that asks for it onto the plane cut's
// three points, raised by its offset, once.
TEST_F(InitialPlacementOps, TheFirstRebuildAlignsToThePlaneCutOnce) {
  TOPlaneCutAndOffsetFeature cut;
  for (const TVector3f& p : {TVector3f{2, 1, 0}, TVector3f{0, 1, 0}, TVector3f{1, 1, 2}}) {
    TssaSelectionPtr* op = cut.ControlPoints->StoreClosest({p.X, p.Y + 10, p.Z}, {0, -1, 0});
    op->DataAs<TssaClosestSelection>()->HitPoint = p;
  }
  // The three points lie at y = 1, so the offset of 0.5 along the normal puts the plane at y =
  // 1.5. The mean of their x values 2, 0 and 1 is 1, where the module's x is expected.
  cut.PlaneOffset = 0.5f;
  cut.PlaneNormal = {0, 1, 0};
  cut.SetState(rsBuilt);
  ASSERT_TRUE(feature.AddFeatureLinkPlaneCut(&cut));
  auto* main = Add<THearingInstrumentMainElectronicsComponent>(Box("main", {-2, -1, -2}, {2, 1, 2}));
  main->LockToInitialPlane = true;
  // Started as false so that finding it true afterwards shows that the rebuild has set it.
  main->CenterInPlane = false;
  main->SetMatrix(TranslationMatrix4x4f(4, -3, 4));
  feature.Rebuild();
  ASSERT_TRUE(feature.GetRebuildSucceeded());
  // This flag records that the alignment has been done; it is already set when the second rebuild
  // runs, which must leave the pose alone.
  EXPECT_TRUE(main->AlreadyAligned);
  EXPECT_TRUE(main->CenterInPlane);
  EXPECT_EQ(feature.PickedPoints->Count, 3);
  TMatrix4x4f m = main->GetMatrix();
  EXPECT_NEAR(m[1][3], 1.5f, 1e-5) << "the plane and its offset";
  EXPECT_NEAR(m[0][3], 1, 1e-5);
  EXPECT_NEAR(m[1][1], 1, 1e-5);
  EXPECT_NEAR(main->InitialPlanePoint.Y, 1.5f, 1e-5) << "stored as the XZ plane";
  // Not again on a later rebuild.
  main->SetMatrix(TranslationMatrix4x4f(4, -3, 4));
  feature.Rebuild();
  m = main->GetMatrix();
  EXPECT_NEAR(m[1][3], -3, 1e-5);
}

TEST_F(InitialPlacementOps, FilterComponentsShowsTheTypesOfTheSet) {
  Add<THearingInstrumentFreeFloatingComponent>();
  Add<THearingInstrumentGenericSurfaceComponent>();
  Add<THearingInstrumentMainElectronicsComponent>();
  Add<THearingInstrumentTransducerComponent>();
  Add<THearingInstrumentFixedComponent>();
  // The stray 99 shows that the list is replaced and not appended to.
  std::vector<int32_t> shown{99};
  // ctFreeFloating 0, ctCUSTOM1 3, ctCUSTOM2 4.
  EXPECT_EQ(feature.FilterComponents(1 | 8 | 16, shown), 3);
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 2, 3}));
  for (int i = 0; i < feature.GetComponents().Count(); ++i)
    EXPECT_EQ(feature.GetComponents().GetComponent(i)->GetVisible(), i != 1 && i != 4) << i;
}

// A faceplate component sits on the faceplate model carried by the module.
TEST_F(InitialPlacementOps, AFaceplateSitsWhereItsPickMeetsTheFaceplate) {
  TPModelFeature plateModel;
  // The plate's upper face lies at y = 0. The pick's ray goes down from (1, 10, 1) and so meets it
  // at (1, 0, 1); the offset of 0.25 along +Y then gives the expected origin (1, 0.25, 1).
  component_test::WriteBox(dir.File("plate.stl"), {-5, -1, -5}, {5, 0, 5});
  plateModel.GetModel()->LoadFromFile(dir.File("plate.stl"), nullptr, 0, 100, false);
  plateModel.GetModel()->RecalcNormals(nullptr, true, true);
  plateModel.SetState(rsBuilt);
  ASSERT_TRUE(feature.AddFeatureLinkFaceplate(&plateModel));
  Add<THearingInstrumentMainElectronicsComponent>(Box("main", {-2, -1, -2}, {2, 1, 2}));
  auto* plate = Add<THearingInstrumentFaceplateComponent>(Box("face", {-1, 0, -1}, {1, 0.5f, 1}));
  plate->Selection->StoreClosest({1, 10, 1}, {0, -1, 0});
  plate->TiltDirection = {0, 1, 0};
  plate->Offset = 0.25f;
  feature.BuildFaceplateDisplayModel();
  ASSERT_NE(feature.FaceplateDisplayModel, nullptr);
  EXPECT_EQ(feature.FaceplateDisplayModel->Color, kInitialFaceplateColour);
  EXPECT_EQ(feature.FaceplateDisplayModel->TransparencyLevel, 120);
  // The argument is the component's index: the main module was added first as 0, the faceplate
  // component second as 1.
  feature.PlaceSurfaceComponent(1);
  const TMatrix4x4f m = plate->GetMatrix();
  EXPECT_NEAR(plate->IntersectionPoint.Y, 0, 1e-5);
  EXPECT_NEAR(m[0][3], 1, 1e-5);
  EXPECT_NEAR(m[1][3], 0.25f, 1e-5) << "the hit and the offset along the tilt";
  EXPECT_NEAR(m[2][3], 1, 1e-5);
  EXPECT_NEAR(m[1][1], 1, 1e-5);
  // The component's box reaches from y = 0 to 0.5, so its centre at 0.25 rises by 0.25 to 0.5. The
  // display model thus holds facets already moved into place, unlike the component's own model.
  EXPECT_NEAR(feature.DisplayModels[1]->Facets.GetCenter().Y, 0.5f, 1e-4);
}

TEST_F(InitialPlacementOps, TheTransducerTipIsClassifiedByTwiceItsAngle) {
  THearingInstrumentMaterialsFile materials;
  auto fitting = std::make_unique<TTipFitting>();
  fitting->ID = "A";
  fitting->Active = true;
  fitting->AlignToTransducer = ot_Yes;
  fitting->FittingData = std::make_unique<TftNormalData>();
  materials.GetTipFittings()->Add(std::move(fitting));
  TOFilletFeature fillet;
  fillet.TipFittings = &materials;
  fillet.SetTipFitting_ID("A");
  TSysModel canal;
  // The radius falls evenly from 6 at y = 0 to 1 at y = -20. At y = -16 that is 6 - 5 x 16 / 20 =
  // 2, the section radius expected below.
  initial_test::MakeFunnel(canal, 0, 6, -20, 1, 32);
  fillet.SetInputModel(&canal);
  fillet.TipPoint = {0, -16, 0};
  fillet.PlaneNormal = {0, 1, 0};
  fillet.SetState(rsBuilt);
  ASSERT_TRUE(feature.AddFeatureLinkFillet(&fillet));
  auto* r = Add<THearingInstrumentTransducerComponent>(Box("receiver", {-1, 0, -1}, {1, 2, 1}));
  feature.SetCurrentComponent(0);
  // The tip plane has to be computed before the classification, which yields 0 while no plane is
  // defined.
  feature.ComputeTransducerTip();
  ASSERT_TRUE(r->AlignmentPlaneDefined);
  EXPECT_NEAR(r->AlignmentPlanePoint.Y, -16, 1e-4);
  EXPECT_NEAR(r->AlignmentPlanePoint.X, 0, 0.05);
  // The funnel's radius at y = -16 is 2.
  EXPECT_NEAR(r->PlaneSectionRadius, 2, 0.05);
  // Doubled, the angles are 0, 40 and 20 degrees, for the states 1, 3 and 2. With 10 coming after
  // 20 the state has to go back from 3 to 2, so it must follow from the current pose and not from
  // the largest tilt seen.
  for (const auto& [degrees, state] : {std::pair{0.0, 1}, std::pair{20.0, 3}, std::pair{10.0, 2}}) {
    r->SetMatrix(MatrixMultiply4x4f(TranslationMatrix4x4f(0, -12, 0), InitialTestTurnZ(degrees)));
    feature.ClassifyTransducerTip();
    EXPECT_EQ(r->AlignmentState, state) << degrees;
  }
  EXPECT_GT(r->AlignmentSection->Count, 0);
  // The state is 2 from the last pose, so the 0 shows that it is reset and not merely left alone.
  r->AlignmentPlaneDefined = false;
  feature.ClassifyTransducerTip();
  EXPECT_EQ(r->AlignmentState, 0);
}

TEST_F(InitialPlacementOps, TheTransducerStaysWithoutAUsableCentreLine) {
  initial_test::MakeFunnel(input, 0, 6, -20, 1, 32);
  auto* r = Add<THearingInstrumentTransducerComponent>(Box("receiver", {-1, 0, -1}, {1, 2, 1}));
  const TMatrix4x4f start = TranslationMatrix4x4f(0, -5, 0);
  r->SetMatrix(start);
  feature.SetCurrentComponent(0);
  feature.PlaceTransducerOnCenterLine(0.5f);
  EXPECT_TRUE(MatrixEquals4x4f(r->GetMatrix(), start)) << "neither CenterLineDot nor Canaltip";
  EXPECT_EQ(feature.CenterLine, nullptr);
  // A centre line without samples counts as none; its query would raise.
  feature.CenterLine = std::make_unique<TpuCenterSplineComponentA>();
  EXPECT_NO_THROW(feature.PlaceTransducerOnCenterLine(0.5f));
  EXPECT_TRUE(MatrixEquals4x4f(r->GetMatrix(), start));
  EXPECT_EQ(feature.CenterLine, nullptr);

  // With the tip marked (the canal narrowing upwards to its tip at y = 0)
  // the transducer goes onto the line, its Y axis against the line's way
  // from the tip inwards.
  input.Clear();
  initial_test::MakeFunnel(input, 0, 1.5f, -30, 6, 32);
  auto* tip = new TSysSpline();
  // The marker is found by this name among the input's splines; without it the calls above built
  // no line.
  tip->Name = "Canaltip";
  tip->AddPoint({0, -3, 0});
  input.Splines->Add(tip);
  feature.PlaceTransducerOnCenterLine(0.25f);
  // The pointer was null before this call, so the line has been built by it from the marked canal.
  ASSERT_NE(feature.CenterLine, nullptr);
  const TMatrix4x4f m = r->GetMatrix();
  EXPECT_NEAR(InitialTestOrigin(m).X, 0, 0.2);
  EXPECT_NEAR(InitialTestOrigin(m).Z, 0, 0.2);
  EXPECT_LT(InitialTestOrigin(m).Y, -1);
  // A cosine of 0.95 allows the Y axis to lean about 18 degrees from straight up, where the tip
  // lies.
  EXPECT_GT(m[1][1], 0.95f) << "pointing at the tip";
  // The triple product is +1 for a proper rotation and -1 for a mirrored frame, which could pass
  // the checks on position and on the Y axis.
  EXPECT_GT(VectorDot3f(VectorCross3f(InitialTestColumn(m, 0), InitialTestColumn(m, 1)), InitialTestColumn(m, 2)),
            0.99f)
      << "a right-handed frame";
}

TEST_F(InitialPlacementOps, TheInitialVentIsAClosedBlueTubeOfThePathsLength) {
  std::unique_ptr<TSysModel> impression = ventfix::Impression();
  input.Assign(*impression);
  output.Assign(*impression);
  TPModelFeature inner;
  inner.GetModel()->Assign(*impression);
  inner.SetState(rsBuilt);
  ASSERT_TRUE(feature.AddFeatureLinkInnerShell(&inner));
  THearingInstrumentMaterialsFile materials;
  auto item = std::make_unique<TVent>();
  item->ID = "V1";
  item->VentData = std::make_unique<TStandardVentData>();
  materials.GetVents()->Add(std::move(item));
  auto* vent = Add<THearingInstrumentInitialVentComponent>();
  vent->VentSource = &materials;
  vent->VentID = "V1";
  std::unique_ptr<TSysSpline> path = ventfix::VentSpline(output, -8, 8);
  std::vector<TVector3f> points;
  int k = 0;
  // Every second point of the ready-made path is taken, numbers 0, 2 and 4, which leaves three
  // points lying on the impression, as a user would set them.
  for (TSysVertex* v : path->Points())
    if (k++ % 2 == 0) points.push_back(v->Position());
  ASSERT_EQ(points.size(), 3u);
  for (const TVector3f& p : points) vent->Spline->AddPoint(p);
  vent->Spline->AllSet = false;

  // Incomplete, the spline is not resampled.
  feature.AutoGenerateVentPoints(5);
  EXPECT_EQ(vent->Spline->PointCount, 3);

  vent->Spline->AllSet = true;
  vent->VentDirty = true;
  feature.SetCurrentComponent(0);
  feature.BuildInitialVent();
  EXPECT_FALSE(vent->VentDirty);
  EXPECT_TRUE(vent->VentChanged);
  TSysModel& tube = *feature.DisplayModels[0];
  ASSERT_GT(tube.Facets.Count, 0);
  EXPECT_EQ(tube.Color, kInitialVentColour);
  const std::string report = meshopsfix::AdmeshReport(tube);
  // With no report from admesh these four checks are skipped and the rest of the test still runs.
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Total disconnected facets", false), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Facets added", true), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", true), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of parts", false), 1) << report;
  }
  // numpy: the polygon of the vent path, points 0 to count - 4, of the
  // same spline built again.
  TSysModel scratch;
  // The path is built a second time into a scratch model, from the same spline and vent, so the
  // display model under test is not touched. Prepare comes before BuildSections, and only then can
  // the path curve be read.
  TqeVentComponentB again;
  again.IModel = &output;
  again.OModel = &scratch;
  again.ReferenceModel = &output;
  again.VentSpline = vent->Spline.get();
  again.Vent = materials.GetVents()->Find("V1");
  again.Prepare(false, false);
  again.BuildSections();
  const TqeCatmullRomSpline& curve = *again.Sections->PathCurve;
  ASSERT_GT(curve.ControlPointCount(), 4);
  std::vector<double> input3;
  // The last index is count - 4, so the final three control points are left out: of 10 points, 0
  // to 6 are used, giving 6 segments. The check for more than 4 points ensures at least two points
  // and one segment.
  for (int32_t i = 0; i <= curve.ControlPointCount() - 4; ++i) {
    const TVector3f p = curve.ControlPoints.Get(i)->Position();
    input3.insert(input3.end(), {p.X, p.Y, p.Z});
  }
  TTempDir tmp;
  const std::vector<double> length = testsupport::RunPythonNumbers(
      tmp,
      std::string(testsupport::kPythonNumberReader) +
          "p = np.array(data).reshape(-1, 3)\nprint(np.linalg.norm(np.diff(p, axis=0), axis=1).sum())\n",
      input3);
  ASSERT_EQ(length.size(), 1u);
  // The tolerance is relative, 5 percent of the measured length.
  EXPECT_NEAR(feature.VentLength, length[0], 0.05 * length[0]);

  // Complete, it is resampled every 5 on the shell, the points red, its
  // own parameter kept.
  const float parameter = vent->Spline->GetSplineParameter();
  feature.AutoGenerateVentPoints(5);
  // The spline had 3 points while incomplete; at least 4 now show that the resampling took place.
  EXPECT_GE(vent->Spline->PointCount, 4);
  for (TSysVertex* v : vent->Spline->Points()) EXPECT_EQ(v->VertexColor, kInitialVentColour);
  EXPECT_EQ(vent->Spline->GetSplineParameter(), parameter);

  feature.ClearInitialVent();
  EXPECT_EQ(vent->Spline->PointCount, 0);
  EXPECT_FALSE(vent->Spline->AllSet);
  EXPECT_EQ(feature.DisplayModels[0]->Facets.Count, 0);
}

// A hollow box 14 x 8 x 8 whose cavity reaches HalfHeight above and below
// z = 0, so that the front wall (z = 4) is 4 - HalfHeight thick.
std::unique_ptr<TSysModel> InitialTestHollowBox(float halfHeight, float cell) {
  auto box = std::make_unique<TSysModel>();
  plantest::AddBox(*box, {-7, -4, -4}, {7, 4, 4}, cell);
  TSysModel cavity;
  // The cavity leaves walls of 1 in x and y whatever the argument; only the z walls vary.
  plantest::AddBox(cavity, {-6, -3, -halfHeight}, {6, 3, halfHeight}, cell);
  // The cavity's facets are turned round so that their normals point into the hollow, out of the
  // material. The links between vertices and facets are rebuilt after the models are joined,
  // before the normals are computed from them.
  cavity.Facets.FlipFacets();
  box->AppendModel(cavity, false);
  box->BuildVertexFacetLinks(true);
  box->RecalcNormals(nullptr, true, true);
  return box;
}

TEST_F(InitialPlacementOps, TheInitialVentLiesInsideTheWallOrIsNotBuilt) {
  // A standard vent of diameter 1 kept 0.7 below the surface: its path lies
  // 0.7 + 1.05 x 0.5 = 1.225 deep and needs a wall of twice that.
  THearingInstrumentMaterialsFile materials;
  auto item = std::make_unique<TVent>();
  item->ID = "STD-10";
  auto data = std::make_unique<TStandardVentData>();
  data->Diameter = 1;
  item->VentData = std::move(data);
  materials.GetVents()->Add(std::move(item));
  auto* vent = Add<THearingInstrumentInitialVentComponent>();
  vent->VentSource = &materials;
  vent->VentID = "STD-10";
  feature.SetCurrentComponent(0);
  TPModelFeature inner;
  inner.SetState(rsBuilt);
  ASSERT_TRUE(feature.AddFeatureLinkInnerShell(&inner));
  struct Row {
    const char* name;
    float halfHeight;
    bool built;
  };
  // The path needs 2 x 1.225 = 2.45 of wall. A cavity reaching 3 leaves 4 - 3 = 1, too little; one
  // reaching 1.2 leaves 2.8, enough.
  for (const Row& row : {Row{"a wall of 1", 3, false}, Row{"a wall of 2.8", 1.2f, true}}) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<TSysModel> box = InitialTestHollowBox(row.halfHeight, 0.5f);
    input.Assign(*box);
    output.Assign(*box);
    inner.GetModel()->Assign(*box);
    // The spline, the input, the output and the linked inner shell are all refilled for each row,
    // as the same component and feature serve both.
    vent->Spline->Clear();
    // Across the front, as three clicks put them.
    for (const TVector3f& p : {TVector3f{1, -3, 4}, TVector3f{5.5f, 0, 4}, TVector3f{1, 3, 4}})
      vent->Spline->AddPoint(p);
    vent->Spline->AllSet = true;
    feature.BuildInitialVent();
    TSysModel& tube = *feature.DisplayModels[0];
    // The change is reported in both rows, also when no tube could be built.
    EXPECT_TRUE(vent->VentChanged);
    EXPECT_EQ(vent->Spline->PointCount, 3) << "the points stay for the user to move";
    if (!row.built) {
      EXPECT_EQ(tube.Facets.Count, 0);
      EXPECT_EQ(feature.VentLength, 0);
      continue;
    }
    ASSERT_GT(tube.Facets.Count, 0);
    EXPECT_EQ(tube.Color, kInitialVentColour);
    EXPECT_TRUE(IsModelClosed(&tube));
    float x0, x1, y0, y1, z0, z1;
    tube.GetBounds(x0, x1, y0, y1, z0, z1);
    EXPECT_LE(z1, 4.01f) << "clipped to the shell";
    // The path lies about 1.225 below z = 4, at 2.775, and the tube's radius of 0.5 takes it down
    // to about 2.3, well above the cavity's end at 1.2.
    EXPECT_GT(z0, 1.2f) << "inside the wall, clear of the cavity";
    // The path at the wall's depth, its ends cut where they leave it.
    EXPECT_GT(feature.VentLength, 5);
    // The clicked points are sqrt(4.5 x 4.5 + 3 x 3) = 5.41 apart, so the line on the surface
    // measures at least about 10.8. The path inside may be shorter than that line because its ends
    // are cut, but not longer.
    EXPECT_LT(feature.VentLength, vent->Spline->GetLength() + 0.05f);
  }
}

}  // namespace
