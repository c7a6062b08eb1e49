// The computations of the cavity, loft, scale and append forms: Boolean
// steps over the five slots beside CGAL's corefinement, the watertight
// warnings and the cut-limit plane; both lofts closing a gapped cylinder,
// the reference rules and the track-bar weights; scaling, swapping and
// mirroring (the mirror's orientation by Open3D); appending linked models.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "editing/OAppendOperationUnit.h"
#include "editing/OCavityOperationUnit.h"
#include "editing/OLoftOperationUnit.h"
#include "editing/OScaleOperationUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tools/LoftFixtures.h"

namespace {

// The sphere of 20 mm across that the cavity tests cut.
void MakeBall(TSysModel& m) { holefix::MakeRoundSphere(m, 4, 10.0f); }

// The far corner is lo plus side on each axis, so {3.37, -2.21, -4.13} with side 12 ends at
// {15.37, 9.79, 7.87}. Only facet normals are computed; a test that reads vertex normals has to
// recalculate them itself.
void MakeCube(TSysModel& m, TVector3f lo, float side) {
  geomfix::MakeBox(m, lo, VectorAdd3f(lo, {side, side, side}));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Slots that are not named stay null, because the array is value-initialised, and the tests rely
// on that for free slots. An index must lie in 0 to kSlots - 1, as operator[] does not check it; a
// slot named twice keeps the last model.
std::array<TSysModel*, TOCavityOperation::kSlots> Slots(std::initializer_list<std::pair<int, TSysModel*>> used) {
  std::array<TSysModel*, TOCavityOperation::kSlots> slots{};
  for (const auto& [slot, model] : used) slots[static_cast<size_t>(slot)] = model;
  return slots;
}

// The texts come in the order they were requested, so comparing the whole vector also catches an
// extra, missing or misplaced message.
std::vector<std::string> CavityLoftScaleAppendOperationsTexts(const TRecordingMessageSink& sink) {
  std::vector<std::string> texts;
  for (const TMessageRequest& request : sink.Requests()) texts.push_back(request.Text);
  return texts;
}

// Each coordinate may differ by a few float steps, which is practically no tolerance at 0;
// coordinates with real rounding error need EXPECT_NEAR instead.
void ExpectAt(const TVector3f& p, const TVector3f& q, const std::string& what = "") {
  EXPECT_FLOAT_EQ(p.X, q.X) << what;
  EXPECT_FLOAT_EQ(p.Y, q.Y) << what;
  EXPECT_FLOAT_EQ(p.Z, q.Z) << what;
}

}  // namespace

// The type index counts differently here than in the Boolean feature: 0 is the intersection, 1 the
// union and 2 the difference. The cube starts at x = 3.37 inside the ball of radius 10 and ends
// outside it, so the three volumes differ.
TEST(CavityOperation, EachTypeMatchesCgalAndStaysClosed) {
  TSysModel ball, cube;
  MakeBall(ball);
  MakeCube(cube, {3.37f, -2.21f, -4.13f}, 12.0f);
  const holefix::TCgalVolumes cgal = holefix::CgalVolumes(ball, cube);
  // A NaN in one volume carries through the sum, so a single check covers all three.
  ASSERT_FALSE(std::isnan(cgal.Union + cgal.Difference + cgal.Intersection));
  const std::pair<int32_t, double> cases[] = {{0, cgal.Intersection}, {1, cgal.Union}, {2, cgal.Difference}};
  for (const auto& [type, expected] : cases) {
    TOCavityOperation operation;
    operation.Settings.TypeIndex = type;
    TSysModel output;
    operation.Run(output, &ball, Slots({{0, &cube}}), nullptr);
    EXPECT_NEAR(ModelVolume(&output), expected, 0.01 * expected) << "type " << type;
    meshopsfix::ExpectAdmeshClosed(output);
  }
}

// Every later step reads the result so far, and a free slot is passed over.
TEST(CavityOperation, LaterSlotsCutTheResultSoFar) {
  TSysModel ball, right, left;
  MakeBall(ball);
  MakeCube(right, {6.37f, -3.21f, -2.13f}, 8.0f);
  MakeCube(left, {-14.41f, -2.83f, -3.07f}, 8.0f);
  // The cubes lie on opposite sides, one from x = 6.37 upwards and the other up to x = -6.41. What
  // they take from the ball therefore does not overlap, and the two intersections can simply be
  // subtracted. If the second step started from the input again, the result would be too large by
  // inRight.
  const double inRight = holefix::CgalVolumes(ball, right).Intersection;
  const double inLeft = holefix::CgalVolumes(ball, left).Intersection;
  TOCavityOperation operation;
  operation.Settings.TypeIndex = 2;
  TSysModel output;
  operation.Run(output, &ball, Slots({{0, &right}, {2, &left}}), nullptr);
  const double expected = ModelVolume(&ball) - inRight - inLeft;
  EXPECT_NEAR(ModelVolume(&output), expected, 0.01 * expected);
  meshopsfix::ExpectAdmeshClosed(output);
  // The input stays as it was.
  EXPECT_NEAR(ModelVolume(&ball), ModelVolume(&output) + inRight + inLeft, 0.01 * expected);
}

// Without an input model the run works on the output as it stands. One operation serves all the
// runs because the method is remembered in its component: type -1 after 1 has to leave cmOR, and
// after 2 cmSUB. The very first run, with no type chosen yet, shows that the starting method is
// cmSUB.
TEST(CavityOperation, TheTypeChoosesTheMethodAndNoTypeKeepsTheLast) {
  TOCavityOperation operation;
  TSysModel output;
  MakeBall(output);
  const int32_t facets = output.Facets.Count;
  operation.Settings.TypeIndex = -1;
  operation.Run(output, nullptr, Slots({}), nullptr);
  EXPECT_EQ(operation.Component().CavityMethod, cmSUB);
  const std::pair<int32_t, TCavityMethod> cases[] = {{0, cmAND}, {1, cmOR}, {-1, cmOR}, {2, cmSUB}, {-1, cmSUB}};
  for (const auto& [type, method] : cases) {
    operation.Settings.TypeIndex = type;
    operation.Run(output, nullptr, Slots({}), nullptr);
    EXPECT_EQ(operation.Component().CavityMethod, method) << "type " << type;
  }
  // No slot, no step: the model stays.
  EXPECT_EQ(output.Facets.Count, facets);
}

// "Before" is about the cutting model, "after" about the result: an open
// cutting model that misses the ball leaves a closed result.
TEST(CavityOperation, WatertightWarningsNameTheSlotAndTestTheResultAfterwards) {
  // The sink is declared before the scope that installs it, so it is destroyed after that scope
  // has ended.
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  TSysModel ball, openCube, farCube;
  MakeBall(ball);
  // At 30 and more on every axis the cube is well clear of the ball, so the subtraction takes
  // nothing away. The deleted facet opens the cube, while its vertices stay.
  MakeCube(openCube, {30.3f, 30.1f, 30.2f}, 5.0f);
  openCube.DeleteFacet(openCube.Facets.First, /*DeleteIsolatedVertices=*/false);
  MakeCube(farCube, {-40.3f, 30.1f, 30.2f}, 5.0f);
  TOCavityOperation operation;
  operation.Settings.TypeIndex = 2;
  operation.Settings.CheckWatertight = true;
  TSysModel output;
  operation.Run(output, &ball, Slots({{1, &openCube}}), nullptr);
  EXPECT_EQ(CavityLoftScaleAppendOperationsTexts(messages),
            std::vector<std::string>{"Input model 1 is not watertight before cavity"});
  EXPECT_NEAR(ModelVolume(&output), ModelVolume(&ball), 1e-3 * ModelVolume(&ball));

  // An open input gives an open result, whatever cuts it.
  messages.Clear();
  TSysModel holed;
  holefix::MakeHoledSphere(holed, 1, 0);
  TSysModel result;
  // The cutting cube is closed, so there is no message before the step, although the input itself
  // is open. The warning afterwards carries the number of the slot just worked, 3.
  operation.Run(result, &holed, Slots({{3, &farCube}}), nullptr);
  EXPECT_EQ(CavityLoftScaleAppendOperationsTexts(messages),
            std::vector<std::string>{"Input model 3 is not watertight after cavity"});

  // Without the box nothing is said.
  messages.Clear();
  operation.Settings.CheckWatertight = false;
  // Both causes are present at once, an open cutting model and an open input, so the silence comes
  // from the setting alone.
  operation.Run(result, &holed, Slots({{1, &openCube}}), nullptr);
  EXPECT_EQ(messages.Count(), 0u);
}

// Height is measured along Y. The second and third vertices share the lowest Y of 2, and X = 3 in
// the result shows that the second was taken. The matrix moves Z by 5, so 7 becomes 12, and the
// margin of 0.05 lifts Y to 2.05. The direction is the upward Y axis.
TEST(CavityOperation, CutLimitsLieTheMarginAboveThePlacedTopModelsLowestPoint) {
  TSysModel top;
  top.AddVertex({1, 4, 1});
  top.AddVertex({3, 2, 7});
  top.AddVertex({9, 2, 9});  // as low: the first one wins
  top.AddVertex({0, 3, 0});
  TMatrix4x4f move = IdentityMatrix4x4f;
  move[2].W = 5;
  TVector3f direction, point;
  ASSERT_TRUE(CavityCutLimitPlane(top, move, 0.05f, direction, point));
  EXPECT_NEAR(direction.X, 0, 1e-6);
  EXPECT_NEAR(direction.Y, 1, 1e-6);
  EXPECT_NEAR(direction.Z, 0, 1e-6);
  EXPECT_NEAR(point.X, 3, 1e-5);
  EXPECT_NEAR(point.Y, 2.05, 1e-5);
  EXPECT_NEAR(point.Z, 12, 1e-5);
  EXPECT_FALSE(CavityCutLimitPlane(TSysModel(), move, 0.05f, direction, point));

  // The run hands the plane to the cut only with the box checked and a
  // top model.
  TSysModel ball, farCube, output;
  MakeBall(ball);
  MakeCube(farCube, {30.3f, 30.1f, 30.2f}, 5.0f);
  TOCavityOperation operation;
  operation.Settings.TypeIndex = 2;
  const TCavityTopModel placed{&top, move};
  // The three runs try a top model without the box, the box without a top model, and both
  // together. The limits are off again whenever one of the two is missing.
  operation.Run(output, &ball, Slots({{0, &farCube}}), &placed);
  EXPECT_FALSE(operation.Component().UseCutLimits);
  operation.Settings.EnableCuttingLimits = true;
  operation.Run(output, &ball, Slots({{0, &farCube}}), nullptr);
  EXPECT_FALSE(operation.Component().UseCutLimits);
  operation.Run(output, &ball, Slots({{0, &farCube}}), &placed);
  EXPECT_TRUE(operation.Component().UseCutLimits);
  // One figure is read from each limit point: Y = 2.05 from the upper and Z = 12 from the lower,
  // both belonging to the plane worked out above.
  EXPECT_NEAR(operation.Component().UpperLimitPoint.Y, 2.05, 1e-5);
  EXPECT_NEAR(operation.Component().LowerLimitPoint.Z, 12, 1e-5);
  // A top model without vertices cannot place the plane: no cut everywhere
  // instead.
  TSysModel empty;
  const TCavityTopModel nothing{&empty, move};
  EXPECT_THROW(operation.Run(output, &ball, Slots({{0, &farCube}}), &nothing), Exception);
}

TEST(LoftOperation, BothTypesBridgeTheGapIntoOneClosedSurface) {
  for (const int32_t type : {ltSpline, ltHermite}) {
    SCOPED_TRACE(type);
    TSysModel model;
    loftfix::MakeGappedCylinder(model, 24, 24);
    const int32_t facets = model.Facets.Count;
    TOLoftOperation operation;
    operation.Settings.TypeIndex = type;
    operation.Run(model, 0, nullptr, nullptr);
    // LastResult is also 0 when a run has thrown, as the next test shows, so the added facets and
    // the closed surface are what prove that the loft was built.
    EXPECT_EQ(operation.LastResult, 0);
    EXPECT_GT(model.Facets.Count, facets);
    meshopsfix::ExpectClosedEverywhere(model);
  }
}

// For the spline either box needs a reference, and one reference is not enough for both boxes
// together. For the Hermite type only the ear box counts, so one reference serves even with both
// ticked.
TEST(LoftOperation, AnOptimisationWithoutItsReferenceFails) {
  struct TCase {
    int32_t Type, References;
    bool Ear, FacePlate, Fails;
  };
  // The Hermite surface ignores the faceplate box.
  const TCase cases[] = {{ltSpline, 0, true, false, true},   {ltSpline, 0, false, true, true},
                         {ltSpline, 1, true, true, true},    {ltHermite, 0, true, false, true},
                         {ltHermite, 0, false, true, false}, {ltHermite, 1, true, true, false}};
  TSysModel ear;
  holefix::MakeRoundSphere(ear, 2, 7.0f);
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.Type << ", " << c.References << " references, ear " << c.Ear
                                      << ", faceplate " << c.FacePlate);
    TSysModel model;
    loftfix::MakeGappedCylinder(model, 16, 16);
    const int32_t facets = model.Facets.Count;
    TOLoftOperation operation;
    operation.Settings.TypeIndex = c.Type;
    operation.Settings.OptimizeEar = c.Ear;
    operation.Settings.OptimizeFacePlate = c.FacePlate;
    if (c.Fails) {
      // The missing reference has to be noticed before the mesh is touched: after the exception
      // the facet count is unchanged and LastResult still has its starting value of 0.
      try {
        operation.Run(model, c.References, c.References ? &ear : nullptr, nullptr);
        ADD_FAILURE() << "no failure";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Missing reference object(s)");
      }
      EXPECT_EQ(model.Facets.Count, facets);
      EXPECT_EQ(operation.LastResult, 0);
    } else {
      operation.Run(model, c.References, c.References ? &ear : nullptr, nullptr);
      EXPECT_GT(model.Facets.Count, facets);
    }
  }
}

TEST(LoftOperation, TrackBarPositionsGiveTheirWeights) {
  // The weight runs in two straight pieces that meet at 2.0 in the middle. Below it each of the
  // five steps adds 0.35, so position 3 gives 0.25 + 3 * 0.35 = 1.3; above it each adds 0.4, so
  // position 7 gives 2.0 + 2 * 0.4 = 2.8.
  const float weights[11] = {0.25f, 0.6f, 0.95f, 1.3f, 1.65f, 2.0f, 2.4f, 2.8f, 3.2f, 3.6f, 4.0f};
  for (int32_t p = 0; p <= 10; ++p) EXPECT_NEAR(LoftTrackBarWeight(0, 10, p, -1), weights[p], 1e-6) << p;
  // An odd range has its middle between two positions: 4.5 rounds to the
  // even 4, which gives 2.0, and 5 already lies above the middle.
  EXPECT_NEAR(LoftTrackBarWeight(0, 9, 4, -1), 2.0f, 1e-6);
  // Position 5 is 0.5 above the middle of 4.5, and the upper piece is 4.5 long, so the weight is
  // about 2.222.
  EXPECT_NEAR(LoftTrackBarWeight(0, 9, 5, -1), 2.0f + 2.0f * 0.5f / 4.5f, 1e-6);
}

TEST(ScaleOperation, ScalesAboutTheCentreAndTakesTheCentreByType) {
  TSysModel model;
  TSysVertex* p = model.AddVertex({2, 0, 0});
  TOScaleOperation operation;
  // The point moves to centre + (point - centre) * factor, here 1 + (2 - 1) * 2 = 3. With the
  // factor 1 used next, it stays where it is.
  operation.Settings = {stsManual, 2.0f, {1, 0, 0}};
  operation.Run(model, nullptr);
  ExpectAt(p->Position(), {3, 0, 0});
  operation.Settings = {stsOrigin, 1.0f, {5, 6, 7}};
  operation.Run(model, nullptr);
  ExpectAt(p->Position(), {3, 0, 0});

  TSysModel box;
  geomfix::MakeBox(box, {1, 2, 3}, {3, 6, 11});
  // The centre starts at 9 on each axis, so the zeros expected for the origin must have been
  // written by the call. For the box the result is its middle, (2, 4, 7). The types without a
  // centre of their own return false.
  TVector3f centre{9, 9, 9};
  ASSERT_TRUE(ScaleTypeCentre(stsOrigin, &box, centre));
  ExpectAt(centre, {0, 0, 0});
  ASSERT_TRUE(ScaleTypeCentre(stsCenterOfMass, &box, centre));
  EXPECT_NEAR(centre.X, 2, 1e-5);
  EXPECT_NEAR(centre.Y, 4, 1e-5);
  EXPECT_NEAR(centre.Z, 7, 1e-5);
  for (const int32_t type : {stsManual, stsSwapNormals, stsMirror}) EXPECT_FALSE(ScaleTypeCentre(type, &box, centre));
}

TEST(ScaleOperation, SwapNormalsTurnsTheFacetsAndMovesNoVertex) {
  TSysModel box;
  geomfix::MakeBox(box, {1, 2, 3}, {3, 6, 11});
  // The facet normals must be up to date before they are copied, as they are the reference for the
  // turned ones. Both comparisons go by position in the list, so the operation must keep the order
  // of vertices and facets.
  box.RecalcNormals(nullptr, true, true);
  std::vector<TVector3f> before, normals;
  for (TSysVertex* v : box.Vertices) before.push_back(v->Position());
  for (TSysFacet* f : box.Facets) normals.push_back(f->Normal);
  const double volume = ModelVolume(&box);
  TOScaleOperation operation;
  operation.Settings.TypeIndex = stsSwapNormals;
  operation.Run(box, nullptr);
  size_t i = 0;
  for (TSysVertex* v : box.Vertices) ExpectAt(v->Position(), before[i++]);
  i = 0;
  for (TSysFacet* f : box.Facets) ExpectAt(f->Normal, VectorScale3f(normals[i++], -1.0f));
  EXPECT_NEAR(ModelVolume(&box), -volume, 1e-4);
}

// Open3D's reading of the mirrored box: the volume its triangles enclose
// with their winding, positive when they face outwards.
double Open3dSignedVolume(TSysModel& m) {
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("volume.py");
  meshopsfix::WriteObj(m, obj);
  // The temporary stream is closed at the end of this statement, so the script is completely on
  // disk before Python opens it. It sums a · (b × c) / 6 over the triangles, which depends on the
  // winding and not on stored normals.
  std::ofstream(script) << "import sys, numpy, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "v, t = numpy.asarray(m.vertices), numpy.asarray(m.triangles)\n"
                           "a, b, c = v[t[:, 0]], v[t[:, 1]], v[t[:, 2]]\n"
                           "print(float(numpy.einsum('ij,ij->i', a, numpy.cross(b, c)).sum() / 6))\n";
  // If the command prints no number, stod throws and the calling test fails.
  return std::stod(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
}

// Mirroring alone would turn the box inside out, so the facets have to be reversed as well. The
// volume must stay positive at 2 * 4 * 8 = 64.
TEST(ScaleOperation, MirrorMapsZToMinusZWithOutwardFacets) {
  TSysModel input, output;
  geomfix::MakeBox(input, {1, 2, 3}, {3, 6, 11});
  input.RecalcNormals(nullptr, true, true);
  output.Assign(input);
  TOScaleOperation operation;
  operation.Settings.TypeIndex = stsMirror;
  operation.Run(output, &input);
  auto from = input.Vertices.begin();
  for (TSysVertex* v : output.Vertices) {
    const TVector3f p = (*from)->Position();
    ++from;
    ExpectAt(v->Position(), {p.X, p.Y, -p.Z});
  }
  EXPECT_NEAR(ModelVolume(&output), 64, 1e-3);
  for (TSysFacet* f : output.Facets) {
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    // The mirrored box has its middle at (2, 4, -7). As a box is convex, an outward normal always
    // points the same way as the line from the middle to its facet's centroid.
    EXPECT_GT(VectorDot3f(f->Normal, VectorSub3f(c, {2, 4, -7})), 0) << "the normal faces out";
  }
  if (meshopsfix::HaveOpen3d()) {
    EXPECT_NEAR(Open3dSignedVolume(output), 64, 1e-3);
  }
  // Working in place, the model mirrors its own positions.
  operation.Run(output, nullptr);
  // The second mirroring takes Z back to its first value, and the volume is still +64, so the
  // facets were reversed once more.
  ExpectAt(output.Vertices.First->Position(), input.Vertices.First->Position());
  EXPECT_NEAR(ModelVolume(&output), 64, 1e-3);
}

TEST(AppendOperation, LinkedModelsAddTheirFacets) {
  TSysModel output, a, b;
  MakeBall(output);
  geomfix::MakeBox(a, {20, 0, 0}, {22, 2, 2});
  geomfix::MakeBox(b, {-22, 0, 0}, {-20, 2, 2});
  const int32_t facets = output.Facets.Count;
  // The null entry and the output itself are passed over: only the facets of a and b are added.
  // Both boxes lie beyond x = 20 or x = -20, clear of the ball, which makes three separate parts,
  // and each brings 12 triangles, hence the 24.
  AppendLinkedModels(output, {&a, nullptr, &b, &output}, /*selectedOnly=*/false);
  EXPECT_EQ(output.Facets.Count, facets + a.Facets.Count + b.Facets.Count);
  const std::string report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of facets", false), facets + 24) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of parts", false), 3) << report;
  }
  // Only selected, with nothing selected: no facet comes along.
  AppendLinkedModels(output, {&a}, /*selectedOnly=*/true);
  EXPECT_EQ(output.Facets.Count, facets + 24);
}
