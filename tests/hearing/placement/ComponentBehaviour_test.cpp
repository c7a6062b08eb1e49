// What the placement components do beyond their records: fixed types, the
// model caches and their file rule, up directions, tilting on the surface,
// the main electronics' mandrel variants and cut collision models, the
// initial vent's spline, moving surface components and the lists.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/dovComponentUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Picture.h"
#include "support/TempDir.h"

using component_test::WriteBox;

namespace {

// The extents of a model, held as floats so a test can name one side.
struct TBounds {
  float MinX, MaxX, MinY, MaxY, MinZ, MaxZ;
};

// Collects the six values GetBounds returns through its arguments, so a check can read one side
// inline.
TBounds BoundsOf(const TSysModel& m) {
  TBounds b{};
  m.GetBounds(b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ);
  return b;
}

// Compares component by component, so two points may lie up to about 1.7 times tol apart and still
// pass.
void ExpectNear(const TVector3f& a, const TVector3f& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

// Both vectors are normalised first, so callers may pass any non-zero length.
float DegreesBetween(const TVector3f& a, const TVector3f& b) {
  const double c = VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b));
  // Rounding can push the dot product of two parallel unit vectors just past 1, where acos gives
  // NaN, so it is clamped to -1..1 first.
  return static_cast<float>(std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / 3.14159265358979323846);
}

// A floor at y = 0 whose facets face up.
void AddFloor(TSysModel& m) {
  TSysVertex* a = m.AddVertex({-10, 0, -10});
  TSysVertex* b = m.AddVertex({10, 0, -10});
  TSysVertex* c = m.AddVertex({10, 0, 10});
  TSysVertex* d = m.AddVertex({-10, 0, 10});
  // The order a, c, b gives the normal (20, 0, 20) x (20, 0, 0) = (0, 400, 0), which points along
  // +Y. Swapping two vertices would turn the facet down, and the tilt tests would then measure
  // from the wrong side.
  m.AddFacet(a, c, b);
  m.AddFacet(a, d, c);
}

// GoogleTest builds a new fixture for each test, so the model files of one test are gone before
// the next and short names can be reused.
class ComponentFiles : public ::testing::Test {
 protected:
  // Returns the full path of the file it has just written, so a call can stand directly inside a
  // setter.
  std::string Box(const std::string& name, const TVector3f& lo, const TVector3f& hi) {
    const std::string file = dir_.File(name);
    WriteBox(file, lo, hi);
    return file;
  }
  TTempDir dir_;
};

}  // namespace

TEST(ComponentTypes, AreFixedByTheClassAndAssigningChangesNothing) {
  // Pairs a registered class name with the type its instances must report; several classes may
  // share one type.
  const std::pair<const char*, TComponentType> expected[] = {
      {"TdovFreeFloatingComponent", ctFreeFloating},
      {"TdovGenericSurfaceComponent", ctGenericOnSurface},
      {"TdovAttachedComponent", ctAttached},
      {"THearingInstrumentMainElectronicsComponent", ctCUSTOM1},
      {"THearingInstrumentTransducerComponent", ctCUSTOM2},
      {"THearingInstrumentInitialVentComponent", ctCUSTOM3},
      {"THearingInstrumentFreeFloatingComponent", ctFreeFloating},
      {"THearingInstrumentExtraElectronicsComponent", ctCUSTOM4},
      {"THearingInstrumentGenericSurfaceComponent", ctGenericOnSurface},
      {"THearingInstrumentFaceplateComponent", ctCUSTOM5},
      {"THearingInstrumentAttachedComponent", ctAttached},
      {"THearingInstrumentFixedComponent", ctCUSTOM6},
  };
  for (const auto& [name, type] : expected) {
    SCOPED_TRACE(name);
    auto c = component_test::NewComponent(name);
    EXPECT_EQ(c->GetComponentType(), type);
    // The type is assigned twice, through the setter and by property name as a text. Neither
    // ctCUSTOM9 nor ctCUSTOM8 is an expected value in the table, so an assignment that took effect
    // would show in the check that follows.
    c->SetComponentType(ctCUSTOM9);
    SetPropertyValue(*c, "ComponentType", TVariant(std::string("ctCUSTOM8")));
    EXPECT_EQ(c->GetComponentType(), type);
  }
}

TEST_F(ComponentFiles, SettingTheVisualModelEmptiesTheCollisionModelWhichThenCopiesTheVisual) {
  TdovFreeFloatingComponent c;
  // The collision model has to be set first: the test is about the later SetVisualModel clearing
  // it.
  c.SetCollisionModel(Box("col.stl", {0, 0, 0}, {1, 1, 1}));
  c.SetVisualModel(Box("vis.stl", {0, 0, 0}, {2, 3, 4}));
  EXPECT_EQ(c.GetCollisionModel(), "");
  TSysModel* collision = c.GetCollisionSysModel();
  ASSERT_NE(collision, nullptr);
  // A box has six faces of two facets each. The upper Z of 4 then tells the visual's box from the
  // collision file's, which ends at 1.
  EXPECT_EQ(collision->Facets.Count, 12);
  EXPECT_FLOAT_EQ(BoundsOf(*collision).MaxZ, 4);
  EXPECT_FLOAT_EQ(c.GetMaxX(), 2);
  EXPECT_FLOAT_EQ(c.GetMaxY(), 3);
  EXPECT_FLOAT_EQ(c.GetMaxZ(), 4);
}

TEST_F(ComponentFiles, AModelFileTurnsItsUpAxisOntoY) {
  // The box is longest along Z: with Z up that length lies along +Y.
  TdovFreeFloatingComponent c;
  // Z up turns the model a quarter about X: (x, y, z) becomes (x, z, -y). The extents 1, 2, 3
  // therefore give Y from 0 to 3 and Z from -2 to 0, while X stays.
  c.VisualUpDirection = ud_PositiveZ;
  c.SetVisualModel(Box("tall.stl", {0, 0, 0}, {1, 2, 3}));
  TBounds b = BoundsOf(*c.GetVisualSysModel());
  EXPECT_NEAR(b.MinY, 0, 1e-6);
  EXPECT_NEAR(b.MaxY, 3, 1e-6);
  EXPECT_NEAR(b.MinZ, -2, 1e-6);
  EXPECT_NEAR(b.MaxZ, 0, 1e-6);
  EXPECT_NEAR(b.MaxX, 1, 1e-6);
  // The up matrix turns the same way.
  ExpectNear(PointTransform4x4f({0, 0, 3}, c.GetUpMatrix()), {0, 3, 0});
  const std::pair<TUpDirection, TVector3f> axes[] = {{ud_PositiveX, {1, 0, 0}},  {ud_NegativeX, {-1, 0, 0}},
                                                     {ud_NegativeY, {0, -1, 0}}, {ud_PositiveZ, {0, 0, 1}},
                                                     {ud_NegativeZ, {0, 0, -1}}, {ud_PositiveY, {0, 1, 0}}};
  // Whichever axis is called up must land on +Y. For ud_PositiveY that means the point stays where
  // it is.
  for (const auto& [up, axis] : axes) ExpectNear(PointTransform4x4f(axis, UpDirectionMatrix(up)), {0, 1, 0});
}

TEST_F(ComponentFiles, NamesWithoutADriveAreFoundBelowTheProgramFolderWithEitherSeparator) {
  std::filesystem::create_directories(dir_.Path() / "Models");
  WriteBox(dir_.File("Models/part.stl"), {0, 0, 0}, {1, 1, 1});
  ::setenv("WB_PROGRAM_DIR", (dir_.Path().string() + "/").c_str(), 1);
  TdovFreeFloatingComponent c;
  // Counts the load events of the visual model over all the calls below, including those for the
  // other models.
  int loaded = 0;
  c.OnVisualModelLoaded = [&](TdovComponent* sender) {
    EXPECT_EQ(sender, &c);
    ++loaded;
  };
  // The file was written with a forward slash; the backslash in this name must lead to the same
  // place.
  c.SetVisualModel("Models\\part.stl");
  EXPECT_EQ(c.GetVisualSysModel()->Facets.Count, 12);
  c.SetAdditiveModel("Models/missing.stl");
  TSysModel* missing = c.GetAdditiveSysModel();
  // A name whose file does not exist gives an empty model, while a model without a name, such as
  // the subtractive one below, gives null. Callers have to handle both.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->Facets.Count, 0);
  EXPECT_EQ(c.GetAdditiveSysModel(), missing);  // kept, not tried again
  EXPECT_EQ(c.GetSubtractiveSysModel(), nullptr);
  // Asking again uses the model already loaded, and loading the additive model does not raise the
  // visual's event, so the count stays at 1.
  c.GetVisualSysModel();
  EXPECT_EQ(loaded, 1);
  ::unsetenv("WB_PROGRAM_DIR");

  // A drive stands for the data root, whatever the program folder.
  std::filesystem::create_directories(dir_.Path() / "data" / "Quorin");
  WriteBox(dir_.File("data/Quorin/drive.stl"), {0, 0, 0}, {1, 1, 1});
  ::setenv("WB_DATA_ROOT", (dir_.Path().string() + "/data/").c_str(), 1);
  TdovFreeFloatingComponent d;
  // The drive letter and its separator give way to WB_DATA_ROOT, so this name resolves to
  // data/Quorin/drive.stl below the temporary folder.
  d.SetSubtractiveModel("c:\\Quorin\\drive.stl");
  EXPECT_EQ(d.GetSubtractiveSysModel()->Facets.Count, 12);
  ::unsetenv("WB_DATA_ROOT");
}

TEST_F(ComponentFiles, WithoutARendererTheThumbnailIsBlank) {
  TdovFreeFloatingComponent c;
  c.SetVisualModel(Box("part.stl", {0, 0, 0}, {1, 1, 1}));
  TPicture* picture = c.GetThumbnail();
  ASSERT_NE(picture, nullptr);
  // The thumbnail is 24 by 24 pixels of three bytes, so a row holds 72 bytes, and 255 in all of
  // them is white.
  EXPECT_EQ(picture->Width(), 24);
  EXPECT_EQ(picture->Height(), 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24 * 3; ++x) ASSERT_EQ(picture->ScanLine(y)[x], 255);
  // The same pointer comes back on the second call, so the picture is kept and belongs to the
  // component.
  EXPECT_EQ(c.GetThumbnail(), picture);
}

TEST(ComponentPlacement, MatrixAndVisibility) {
  TdovFreeFloatingComponent c;
  // The arguments 1 and 0 are the sine and cosine of a quarter turn. The rotation applies first:
  // (1, 0, 0) turns to (0, 1, 0) and then moves by (1, 2, 3) to (1, 3, 3).
  TMatrix4x4f m = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 3), RotationMatrixZ4x4f(1, 0));
  // A scale left over from before must not survive SetMatrix. If it did, the point below would end
  // at (1, 4, 3).
  c.Transform->Scale = {2, 2, 2};
  c.SetMatrix(m);
  ExpectNear(PointTransform4x4f({1, 0, 0}, c.GetMatrix()), {1, 3, 3});
  EXPECT_FLOAT_EQ(c.Transform->Scale.X, 1);
  c.SetVisible(/*Value=*/true);
  EXPECT_TRUE(c.GetVisible());

  TdovGenericSurfaceComponent s;
  s.SetVisible(/*Value=*/true);
  // A surface component without a normal has not been placed, so the request to show it is
  // ignored. A normal of length 0.02 is already enough.
  EXPECT_FALSE(s.GetVisible());
  s.SetNormal({0, 0.02f, 0});
  s.SetVisible(/*Value=*/true);
  EXPECT_TRUE(s.GetVisible());
  EXPECT_TRUE(s.GetDependants().empty());
  // GetDependants hands out the component's own list, so an entry pushed through it is still there
  // on the next call.
  s.GetDependants().push_back(3);
  EXPECT_EQ(s.GetDependants().size(), 1u);
}

TEST(ComponentPlacement, TiltTowardsKeepsTheAxisWithinTheLimitOfTheSurfaceNormal) {
  TSysModel floor;
  AddFloor(floor);
  const TVector3f wish60{0.81379768f, 0.5f, 0.29619813f};  // 60 degrees from +Y
  // Makes (r, 0, r) and (0, r, r) unit vectors.
  const float r = 1.0f / std::sqrt(2.0f);
  // One call of TiltTowards: the limit in degrees, the axis, the direction wished for and the
  // direction that must come out.
  struct TCase {
    const char* Name;
    float MaxTilt;
    TVector3f Axis;
    TVector3f Wish;
    TVector3f Expected;
  };
  // The expected directions were found with numpy by sampling the plane
  // perpendicular to the axis.
  const TCase cases[] = {
      {"no tilt takes the facet normal", 0, {1, 0, 0}, wish60, {0, 1, 0}},
      {"a wish within the limit is kept", 70, {1, 0, 0}, wish60, wish60},
      {"the limit, perpendicular to the axis, nearest the wish",
       30,
       {r, 0, r},
       wish60,
       {0.35356301f, 0.86601755f, -0.35356301f}},
      {"no direction at the limit: the one nearest the normal", 30, {0, r, r}, wish60, {0, r, -r}},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TdovGenericSurfaceComponent c;
    // The ray down from here meets the floor at (1, 0, 1), on the diagonal the two facets share.
    // Both have the normal +Y, so it does not matter which one is hit.
    c.Point = {1, 5, 1};
    c.Normal = {0, -1, 0};
    c.MaxTilt = tc.MaxTilt;
    c.TiltTowards(tc.Wish, tc.Axis, &floor);
    ExpectNear(c.TiltDirection, tc.Expected);
  }
  TdovGenericSurfaceComponent c;
  c.Point = {1, 5, 1};
  c.Normal = {0, -1, 0};
  c.MaxTilt = 30;
  c.TiltTowards(wish60, {r, 0, r}, &floor);
  // Repeats the third case but checks the rule itself, the angle to +Y and the right angle to the
  // axis, independently of the tabulated numbers.
  EXPECT_NEAR(DegreesBetween(c.TiltDirection, {0, 1, 0}), 30, 1e-3);
  EXPECT_NEAR(VectorDot3f(c.TiltDirection, {r, 0, r}), 0, 1e-5);

  // A ray that misses leaves the wish normalised; an attached component
  // tilts against its own normal without a model.
  TdovGenericSurfaceComponent miss;
  // The floor ends at 10 in X and Z, so a ray down from (50, 5, 50) meets nothing.
  miss.Point = {50, 5, 50};
  miss.Normal = {0, -1, 0};
  miss.TiltTowards({0, 2, 0}, {1, 0, 0}, &floor);
  ExpectNear(miss.TiltDirection, {0, 1, 0});
  TdovAttachedComponent attached;
  attached.Normal = {0, 0, 1};
  attached.TiltTowards({0, 1, 0}, {1, 0, 0}, nullptr);
  // The wish is 90 degrees from the normal; with MaxTilt left at its default, the normal itself
  // comes out.
  ExpectNear(attached.TiltDirection, {0, 0, 1});
}

TEST_F(ComponentFiles, SwitchingMandrelModeDropsBothModelsAndLoadsTheOtherFiles) {
  THearingInstrumentMainElectronicsComponent m;
  // The four boxes reach down to -1, -2, -3 and -4, so the lowest Y tells which file a model came
  // from.
  m.SetVisualModel(Box("v.stl", {0, -1, 0}, {1, 0, 1}));
  m.SetCollisionModel(Box("c.stl", {0, -2, 0}, {1, 0, 1}));
  m.SetVisualModelWithMandrel(Box("vm.stl", {0, -3, 0}, {1, 0, 1}));
  m.SetCollisionModelWithMandrel(Box("cm.stl", {0, -4, 0}, {1, 0, 1}));
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetVisualSysModel()).MinY, -1);
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetCollisionSysModel()).MinY, -2);
  // Cutting takes material away at the top, so the cut and the uncut model share their lowest Y.
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetUncutCollisionSysModel()).MinY, -2);
  // All models of the first mode have been loaded by now, so one kept across the switch would
  // still show -1 or -2.
  m.SetMandrelMode(/*Value=*/true);
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetVisualSysModel()).MinY, -3);
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetCollisionSysModel()).MinY, -4);
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetUncutCollisionSysModel()).MinY, -4);
  m.SetMandrelMode(/*Value=*/false);
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetVisualSysModel()).MinY, -1);
  EXPECT_FLOAT_EQ(BoundsOf(*m.GetCollisionSysModel()).MinY, -2);
}

TEST_F(ComponentFiles, CollisionModelsAreCutAtTheLowPlane) {
  // The cut lies at y = -0.05. One box lies wholly above it, one reaches across and one lies
  // wholly below.
  const std::string above = Box("above.stl", {0, 0, 0}, {1, 1, 1});
  const std::string across = Box("across.stl", {0, -1, 0}, {1, 1, 1});
  const std::string below = Box("below.stl", {0, -2, 0}, {1, -1, 1});

  THearingInstrumentMainElectronicsComponent m;
  m.SetCollisionModel(above);
  // Everything above the plane is removed, so this box leaves an empty model rather than null,
  // while the uncut model keeps its 12 facets.
  EXPECT_EQ(m.GetCollisionSysModel()->Facets.Count, 0);
  EXPECT_EQ(m.GetUncutCollisionSysModel()->Facets.Count, 12);
  // With no collision file, the copy taken from the visual model is cut as well.
  THearingInstrumentMainElectronicsComponent fromVisual;
  fromVisual.SetVisualModel(across);
  EXPECT_NEAR(BoundsOf(*fromVisual.GetCollisionSysModel()).MaxY, -0.05f, 1e-5);

  // The facet count after a cut through a box depends on how the facets are split, so that case
  // asks for some facets and checks the height instead.
  struct TCase {
    std::string File;
    int Facets;  // -1: cut, some facets left
    float MaxY;
  };
  const TCase fixed[] = {{above, 0, 0}, {across, -1, -0.05f}, {below, 12, -1}};
  for (const TCase& tc : fixed) {
    SCOPED_TRACE(tc.File);
    THearingInstrumentFixedComponent f;
    f.SetCollisionModel(tc.File);
    TSysModel* model = f.GetCollisionSysModel();
    if (tc.Facets >= 0) {
      EXPECT_EQ(model->Facets.Count, tc.Facets);
    } else {
      EXPECT_GT(model->Facets.Count, 0);
    }
    // An empty model has no upper bound worth comparing.
    if (tc.Facets != 0) {
      EXPECT_NEAR(BoundsOf(*model).MaxY, tc.MaxY, 1e-5);
    }
  }
}

TEST(MainElectronics, TiltLimitsAreAtLeastFiveDegrees) {
  THearingInstrumentMainElectronicsComponent m;
  // The default is 35. Values under 5, negative ones included, are raised to 5, and 40 passes
  // unchanged.
  EXPECT_EQ(m.GetTiltLimitZ(), 35);
  m.SetTiltLimitZ(2);
  EXPECT_EQ(m.GetTiltLimitZ(), 5);
  m.SetTiltLimitX(-10);
  EXPECT_EQ(m.GetTiltLimitX(), 5);
  m.SetTiltLimitX(40);
  EXPECT_EQ(m.GetTiltLimitX(), 40);
}

TEST(InitialVent, UpdateSplineProjectsVentsButNotSoundBores) {
  THearingInstrumentMaterialsFile materials;
  auto vent = std::make_unique<TVent>();
  vent->ID = "VENT";
  materials.GetVents()->Add(std::move(vent));
  auto bore = std::make_unique<TVent>();
  bore->ID = "BORE";
  // This flag is the sole difference between the two entries apart from their IDs, so it alone
  // decides whether the spline is projected.
  bore->SoundBore = true;
  materials.GetVents()->Add(std::move(bore));
  TSysModel floor;
  AddFloor(floor);

  for (const char* id : {"VENT", "BORE"}) {
    SCOPED_TRACE(id);
    THearingInstrumentInitialVentComponent v;
    // The component looks its VentID up in this file to learn which kind of vent it is.
    v.VentSource = &materials;
    v.VentID = id;
    v.Spline->AddPoint({0, 2, 0});
    v.Spline->AddPoint({1, 2, 0});
    v.Spline->AddPoint({2, 2, 0});
    // Cleared beforehand so that the check below shows UpdateSpline setting it.
    v.Spline->AllSet = false;
    v.UpdateSpline(/*Highlight=*/true, &floor);
    const bool projected = std::string(id) == "VENT";
    // The points start at y = 2 above a floor at y = 0: the vent's first point drops to 0, the
    // sound bore's stays at 2.
    EXPECT_NEAR(v.Spline->FirstPoint->Y, projected ? 0 : 2, 1e-5);
    // With highlighting on, the two end points get one colour and the point between them another.
    EXPECT_EQ(v.Spline->FirstPoint->VertexColor, 0x808000u);
    EXPECT_EQ(v.Spline->FirstPoint->Next->VertexColor, 0xFF0000u);
    EXPECT_EQ(v.Spline->LastPoint->VertexColor, 0x808000u);
    EXPECT_TRUE(v.Spline->AllSet);
  }
  // Without a source and a VentID the update leaves the end point's colour alone.
  THearingInstrumentInitialVentComponent noSource;
  noSource.Spline->AddPoint({0, 2, 0});
  noSource.UpdateSpline(/*Highlight=*/true, &floor);
  EXPECT_NE(noSource.Spline->FirstPoint->VertexColor, 0x808000u);
}

TEST(InitialVent, VisualModelEndPointAndThumbnail) {
  THearingInstrumentInitialVentComponent v;
  EXPECT_FALSE(v.Spline->AllSet) << "a new vent's first clicks enter its points";
  // The model exists before the spline has points; it is empty but already has its colour, and
  // later calls return the same object.
  TSysModel* model = v.GetVisualSysModel();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Color, 0xFF0000u);
  EXPECT_EQ(model->Facets.Count, 0);
  EXPECT_EQ(v.GetVisualSysModel(), model);
  EXPECT_EQ(v.GetThumbnail(), nullptr);
  TTempDir dir;
  TPicture(4, 3, 24).SaveToFile(dir.File("icon.bmp"));
  // The earlier null was not kept: once a file is named, the next call loads the picture.
  v.IconFilename = dir.File("icon.bmp");
  ASSERT_NE(v.GetThumbnail(), nullptr);
  EXPECT_EQ(v.GetThumbnail()->Width(), 4);

  // With no points there is no end to hit.
  EXPECT_FALSE(v.HitsEndPoint({0, 0, 0}, {0, 1, 0}));
  v.Spline->AddPoint({0, 0, 0});
  v.Spline->AddPoint({1, 5, 0});
  v.Spline->PointSize = 0.5f;
  // The line runs along Y. At x = 1.4 it passes 0.4 from the last point (1, 5, 0) and 1.4 from the
  // first, so the last point is the one hit. PointSize acts as a radius: 0.4 is within 0.5, while
  // 0.6 misses.
  EXPECT_TRUE(v.HitsEndPoint({1.4f, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(v.HitsEndPoint({1.6f, 0, 0}, {0, 1, 0}));
}

TEST(SurfaceComponents, TransformSurfaceComponentMovesRigidlyUnlessUnplaced) {
  TdovGenericSurfaceComponent c;
  c.Point = {0, 5, 0};
  c.Normal = {0, -1, 0};
  c.IntersectionPoint = {0, 0, 0};
  c.TiltDirection = {0, 1, 0};
  c.Selection->StoreClosest({0, 5, 0}, {0, -1, 0});
  // A quarter turn about Z followed by a shift of 1 in X sends (x, y, z) to (1 - y, x, z), so (0,
  // 5, 0) goes to (-4, 0, 0).
  const TMatrix4x4f m = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 0, 0), RotationMatrixZ4x4f(1, 0));
  TransformSurfaceComponent(&c, m);
  ExpectNear(c.Point, {-4, 0, 0});
  ExpectNear(c.IntersectionPoint, {1, 0, 0});
  // Directions are turned without the shift; with it, this normal would end at (2, 0, 0).
  ExpectNear(c.Normal, {1, 0, 0});
  ExpectNear(c.TiltDirection, {-1, 0, 0});
  // The stored pick has to move along with the component, or the selection would point at the old
  // place.
  auto* pick = c.Selection->GetSelection(0)->DataAs<TssaClosestSelection>();
  ASSERT_NE(pick, nullptr);
  ExpectNear(pick->Point, {-4, 0, 0});

  TdovGenericSurfaceComponent unplaced;
  unplaced.Point = {0, 5, 0};
  // A normal of length 0.3 counts as unplaced here, although a shorter one is enough for
  // SetVisible, so the point stays where it was.
  unplaced.Normal = {0, 0.3f, 0};
  TransformSurfaceComponent(&unplaced, m);
  ExpectNear(unplaced.Point, {0, 5, 0});
}

TEST(ComponentLists, FindAddAndShow) {
  // The list owns what is added to it and frees it, so the raw pointers below are not deleted by
  // the test.
  THearingInstrumentComponentList list(/*OwnsObjects=*/true);
  int changes = 0;
  list.OnChange = [&](TdovComponentList* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  auto* main = new THearingInstrumentMainElectronicsComponent;
  main->MaterialsID = "ME-1";
  auto* faceplate = new THearingInstrumentFaceplateComponent;
  faceplate->MaterialsID = "FP-1";
  // Without a normal the faceplate would refuse to become visible in the checks further down.
  faceplate->Normal = {0, 1, 0};
  auto* extra = new THearingInstrumentExtraElectronicsComponent;
  extra->MaterialsID = "fp-1";
  EXPECT_EQ(list.Add(main), 0);
  EXPECT_EQ(list.Add(faceplate), 1);
  EXPECT_EQ(list.Add(extra), 2);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(list.LastComponent(), extra);
  EXPECT_EQ(list.GetComponent(1), faceplate);
  EXPECT_EQ(list.IndexOfType(ctCUSTOM5, 0), 1);
  // The search starts at the given index: the faceplate at 1 lies before 2 and is missed. A start
  // past the end, as with 7, gives -1 as well.
  EXPECT_EQ(list.IndexOfType(ctCUSTOM5, 2), -1);
  EXPECT_EQ(list.IndexOfType(ctCUSTOM1, 7), -1);
  EXPECT_EQ(list.IndexOfMaterialsID("fp-1", 0), 2);  // letter case counts
  THearingInstrumentMainElectronicsComponent other;
  other.MaterialsID = "ME-2";
  EXPECT_EQ(list.IndexOfComponent(&other), 0);  // no such ID: the first of its type
  // IndexOfObject compares the object itself, so it has no fallback by type.
  EXPECT_EQ(list.IndexOfObject(&other), -1);
  EXPECT_EQ(list.IndexOfObject(extra), 2);
  list.SetVisibleForType(ctCUSTOM5, /*Value=*/true);
  EXPECT_TRUE(faceplate->GetVisible());
  EXPECT_FALSE(main->GetVisible());
  list.SetVisibleForAll(/*Value=*/true);
  EXPECT_TRUE(main->GetVisible() && extra->GetVisible());

  // This list shares the pointers without owning them. If it owned them too, the components would
  // be freed twice.
  TdovComponentList view(/*OwnsObjects=*/false);
  view.CopyPointersFrom(list);
  EXPECT_EQ(view.Count(), 3);
  EXPECT_EQ(view.GetComponent(2), extra);

  TdovMatrixList stack;
  stack.Push(TranslationMatrix4x4f(1, 2, 3));
  stack.Push(TranslationMatrix4x4f(4, 5, 6));
  // The Y translation stands in W of row 1; 5 belongs to the matrix pushed last.
  EXPECT_FLOAT_EQ(stack.Last()[1].W, 5);
  TBitmapList bitmaps;
  EXPECT_EQ(bitmaps.AddBitmap(std::make_unique<TPicture>(24, 24, 24)), 0);
  EXPECT_EQ(bitmaps.GetBitmap(0)->Width(), 24);
}
