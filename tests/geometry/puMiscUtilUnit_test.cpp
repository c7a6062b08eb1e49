// Clock, random transforms, comparisons, matrix packing, model numbering,
// machine-wide settings, the file hand-shake and the native library
// transfer.

#include "geometry/puMiscUtilUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/math/VectorExpect.h"
#include "foundation/util/FileUtils.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/zeVarOdiUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace {

TEST(MiscUtil, ClockAndNumbers) {
  // Passing 0 returns the clock's reading, and passing an earlier reading returns the seconds
  // since it, so the nested call measures next to nothing.
  const double first = HighResElapsed(HighResElapsed(0));
  EXPECT_LT(std::fabs(first), 0.01);
  const double t = HighResElapsed(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(HighResElapsed(t), 0.015);

  // The bound is inclusive. In doubles 1.1 - 1.0 comes out slightly above 0.1, so a comparison of
  // the bare difference with the tolerance would fail the first of these.
  EXPECT_TRUE(WithinTolerance(0.1, 1.0, 1.1));
  EXPECT_FALSE(WithinTolerance(0.1, 1.0, 1.1000001));
  EXPECT_TRUE(WithinTolerance(0.1, 1.0, 0.9));
  // No tolerance here: even -1e-300 counts as nonzero.
  EXPECT_TRUE(IsNonZero(-1e-300));
  EXPECT_FALSE(IsNonZero(0));
  EXPECT_EQ(BoolToFloat(true), 1);
  EXPECT_EQ(BoolToFloat(false), 0);
  EXPECT_EQ(CompareSingles(2, 1), 1);
  EXPECT_EQ(CompareSingles(1, 1), 0);
  EXPECT_EQ(CompareSingles(0, 1), -1);

  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(5), 120);
  // 170! is the largest factorial a double can hold. It is compared as a ratio because an absolute
  // tolerance means nothing near 1e307.
  EXPECT_NEAR(Factorial(170) / 7.257415615307994e306, 1, 1e-12);
  for (int32_t bad : {171, -1}) try {
      Factorial(bad);
      FAIL() << bad;
    } catch (const EMathError& e) {
      EXPECT_EQ(e.Message(), std::to_string(bad) + " is not within the valid range of 0..170");
    }

  // The range is half open: -2 may come up, 3 may not.
  for (int i = 0; i < 1000; ++i) {
    const double r = RandomRange(-2, 3);
    ASSERT_GE(r, -2);
    ASSERT_LT(r, 3);
  }
}

TEST(MiscUtil, MatrixComparisonsAndRotations) {
  TMatrix a(2, 3), b(2, 3), c(3, 2);
  a.Fill(1);
  b.Fill(1.05);
  // The entries differ by 0.05, which passes at 0.1 and fails at 0.01. Matrices of different shape
  // are unequal however wide the tolerance, as with 2 x 3 against 3 x 2 at 10.
  EXPECT_TRUE(MatricesEqual(a, b, 0.1));
  EXPECT_FALSE(MatricesEqual(a, b, 0.01));
  EXPECT_FALSE(MatricesEqual(a, c, 10));
  TMatrix row(2, 4);
  const double values[4] = {3, -1, 2.5, 0};
  for (int32_t i = 0; i < 4; ++i) row.SetValue(0, i, values[i]), row.SetValue(1, i, 7);
  // Row 0 goes from 3, -1, 2.5, 0 to -1, 0, 2.5, 3, while row 1 keeps its 7s.
  SortMatrixRow0(row);
  EXPECT_EQ(row.GetValue(0, 0), -1);
  EXPECT_EQ(row.GetValue(0, 3), 3);
  EXPECT_EQ(row.GetValue(1, 0), 7);

  TMatrix m;
  // Turns about one axis at a time pin down the signs. They are the transpose of the usual
  // counter-clockwise matrices for column vectors, so +sin stands above the diagonal for X and Z
  // and -sin for Y.
  RotationMatrixXYZ(m, 0.3, 0, 0);
  ASSERT_EQ(m.Rows(), 4);
  EXPECT_NEAR(m.GetValue(1, 2), std::sin(0.3), 1e-15);
  EXPECT_NEAR(m.GetValue(2, 1), -std::sin(0.3), 1e-15);
  RotationMatrixXYZ(m, 0, 0.3, 0);
  EXPECT_NEAR(m.GetValue(0, 2), -std::sin(0.3), 1e-15);
  RotationMatrixXYZ(m, 0, 0, 0.3);
  EXPECT_NEAR(m.GetValue(0, 1), std::sin(0.3), 1e-15);
  // X Y Z: applied to a vector, Z first.
  RotationMatrixXYZ(m, 0.2, -0.4, 1.1);
  TMatrix x, y, z;
  RotationMatrixXYZ(x, 0.2, 0, 0);
  RotationMatrixXYZ(y, 0, -0.4, 0);
  RotationMatrixXYZ(z, 0, 0, 1.1);
  // Multiply leaves the product in x, so the two calls build up the whole chain and their order
  // matters.
  x.Multiply(y);
  x.Multiply(z);
  EXPECT_TRUE(MatricesEqual(m, x, 1e-15));

  // The box measures 10 x 4 x 1. The offsets are limited by these sizes in either direction and
  // not by where the box lies: z stays within 1 although the box spans 5 to 6.
  TpuBoundBox3f box(0, 10, -2, 2, 5, 6);
  TMatrix t, r;
  for (int k = 0; k < 50; ++k) {
    RandomTransform(box, t, r);
    EXPECT_LE(std::fabs(t.GetValue(0, 3)), 10);
    EXPECT_LE(std::fabs(t.GetValue(1, 3)), 4);
    EXPECT_LE(std::fabs(t.GetValue(2, 3)), 1);
    // T only shifts, with the offsets in column 3; the turn is in R alone.
    EXPECT_EQ(t.GetValue(0, 0), 1);
    // R is a rotation: R R^T = I.
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) {
        double s = 0;
        for (int32_t q = 0; q < 3; ++q) s += r.GetValue(i, q) * r.GetValue(j, q);
        EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
      }
  }
}

TEST(MiscUtil, Rot3DTurnsTheModelByTheMatrixItReturns) {
  TMatrix expected;
  RotationMatrixXYZ(expected, 0.2, 0.1, -0.15);
  // Without a model the matrix is still computed and returned.
  EXPECT_TRUE(Rot3D(nullptr, 0.2, 0.1, -0.15).Equals(expected));

  TSysModel model;
  // One vertex on each axis, so each picks out one column of the matrix: a ends at column 0, b at
  // twice column 1 and c at three times column 2.
  TSysVertex* a = model.AddVertex({1, 0, 0});
  TSysVertex* b = model.AddVertex({0, 2, 0});
  TSysVertex* c = model.AddVertex({0, 0, 3});
  TSysFacet* f = model.AddFacet(a, b, c);
  // Set by hand in place of the facet's own normal, so that the turned normal must equal column 2
  // of the matrix.
  f->Normal = {0, 0, 1};
  const TMatrix r = Rot3D(&model, 0.2, 0.1, -0.15);
  EXPECT_TRUE(r.Equals(expected));
  // Each vertex moves to R p, and the facet normal turns with it.
  const TVector3f before[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  // The model is turned in place, so these pointers now lead to the moved vertices and the old
  // coordinates have to come from the table above.
  const TSysVertex* after[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double p[3] = {before[i].X, before[i].Y, before[i].Z};
    const float got[3] = {after[i]->X, after[i]->Y, after[i]->Z};
    for (int row = 0; row < 3; ++row)
      EXPECT_NEAR(got[row], r.GetValue(row, 0) * p[0] + r.GetValue(row, 1) * p[1] + r.GetValue(row, 2) * p[2], 1e-6);
  }
  EXPECT_NEAR(f->Normal.X, r.GetValue(0, 2), 1e-6);
  EXPECT_NEAR(f->Normal.Y, r.GetValue(1, 2), 1e-6);
  EXPECT_NEAR(f->Normal.Z, r.GetValue(2, 2), 1e-6);
}

TEST(MiscUtil, PackingVerticesAndFacets) {
  TSysModel model;
  for (int i = 0; i < 10; ++i) model.AddVertex({float(i), float(2 * i), float(-i)});
  TMatrix m;
  // Every third vertex, starting with the first: 0, 3, 6 and 9 of the ten make four columns. X
  // equals the vertex number, so row 0 reads 0, 3, 6, 9.
  VerticesToMatrix(m, model.Vertices, 3, /*SelectedOnly=*/false);
  ASSERT_EQ(m.Rows(), 3);
  ASSERT_EQ(m.Cols(), 4);
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(m.GetValue(0, c), 3 * c);
  // Only the selected (1, 4, 5, 8): numbered among themselves, cut to what
  // was filled.
  for (TSysVertex* v : model.Vertices)
    if (v->X == 1 || v->X == 4 || v->X == 5 || v->X == 8) v->Flags |= vfSelected;
  EXPECT_EQ(CountSelectedVertices(model.Vertices), 4);
  VerticesToMatrix(m, model.Vertices, 2, /*SelectedOnly=*/true);
  ASSERT_EQ(m.Cols(), 2);
  EXPECT_EQ(m.GetValue(0, 0), 1);
  EXPECT_EQ(m.GetValue(0, 1), 5);  // the selected 1 and 5 of 1, 4, 5, 8
  // A step of 0 takes every vertex. The selection flags are still set and must not matter here.
  VerticesToMatrix(m, model.Vertices, 0, /*SelectedOnly=*/false);
  EXPECT_EQ(m.Cols(), 10);

  const TMatrix rows = VertexListToMatrix(model.Vertices, /*RowPerPoint=*/true),
                cols = VertexListToMatrix(model.Vertices, /*RowPerPoint=*/false);
  ASSERT_EQ(rows.Rows(), 10);
  ASSERT_EQ(cols.Cols(), 10);
  // Vertex 4 is (4, 8, -4); its Y sits at (4, 1) with a row per point and at (1, 4) with a column
  // per point.
  EXPECT_EQ(rows.GetValue(4, 1), 8);
  EXPECT_EQ(cols.GetValue(1, 4), 8);
  TVector3d v;
  MatrixColumnToVector(4, cols, v);
  EXPECT_TRUE(Near3(v, {4, 8, -4}));

  TSysModel tet;
  geomfix::MakeUnitTetrahedron(tet);
  tet.Facets.First->Next->Flags |= vfSelected;
  EXPECT_EQ(CountSelectedFacets(tet.Facets), 1);
  // Without normals a column holds the facet's centre, here (1/3, 0, 1/3) for the side in the
  // plane y = 0.
  FacetsToMatrix(m, tet.Facets, 1, /*SelectedOnly=*/true, /*UseNormals=*/false);
  ASSERT_EQ(m.Cols(), 1);
  EXPECT_NEAR(m.GetValue(0, 0), 1.0 / 3, 1e-7);
  EXPECT_NEAR(m.GetValue(1, 0), 0, 1e-7);
  EXPECT_NEAR(m.GetValue(2, 0), 1.0 / 3, 1e-7);
  // A step of 2 over the four facets gives two columns, the first being the normal of the first
  // facet, which points down.
  FacetsToMatrix(m, tet.Facets, 2, /*SelectedOnly=*/false, /*UseNormals=*/true);
  ASSERT_EQ(m.Cols(), 2);
  EXPECT_NEAR(m.GetValue(2, 0), -1, 1e-6);
}

TEST(MiscUtil, NumberingAndComparingModels) {
  TSysModel a, b;
  geomfix::MakeGrid(a, 3, 2);
  geomfix::MakeGrid(b, 3, 2);
  NumberVertices(a, 5);
  EXPECT_EQ(a.Vertices.First->Tag, 5);
  // The vertex list is a ring, so Prev of the first vertex is the last one.
  EXPECT_EQ(a.Vertices.First->Prev->Tag, 5 + a.Vertices.Count - 1);
  NumberFacets(a, 0);
  // Facets carry their number in Spare1, vertices in Tag.
  EXPECT_EQ(a.Facets.Last->GetSpare1(), uint32_t(a.Facets.Count - 1));
  const auto list = ModelVerticesToList(a);
  ASSERT_EQ(list->Count(), a.Vertices.Count);
  EXPECT_EQ(list->Get(1), a.Vertices.First->Next);

  TGauge gauge;
  EXPECT_TRUE(ModelsEqual(a, b, &gauge, 0.01f));
  EXPECT_EQ(gauge.GetProgress(), 100);
  // One facet's corners moved by twice the tolerance.
  TSysModel c;
  geomfix::MakeGrid(c, 3, 2);
  // A shift of 0.02 lies between the two tolerances tried below, 0.01 and 0.03.
  for (TSysVertex* corner : c.Facets.Last->Vertex) corner->Z += 0.02f;
  EXPECT_FALSE(ModelsEqual(a, c, nullptr, 0.01f));
  EXPECT_TRUE(ModelsEqual(a, c, nullptr, 0.03f));
  // The same vertices, one facet's corners in another order.
  TSysModel d;
  geomfix::MakeGrid(d, 3, 2);
  TSysRef<TSysVertex>* corners = d.Facets.Last->Vertex;
  // One step round keeps the same triangle and the same winding, yet the models differ: corners
  // are compared index by index.
  std::rotate(corners, corners + 1, corners + 3);
  EXPECT_FALSE(ModelsEqual(a, d, nullptr, 0.01f));
  TSysModel fewer;
  geomfix::MakeGrid(fewer, 2, 2);
  // Even a tolerance of a whole cell does not make up for 9 vertices against 12.
  EXPECT_FALSE(ModelsEqual(a, fewer, nullptr, 1));

  // Twins by exact position, in B's order.
  TSysModel cloud, shuffled;
  const TVector3f pts[] = {{0, 0, 0}, {0.5f, 0, 0}, {3, 1, 2}, {0, 0.25f, 0}};
  for (const TVector3f& p : pts) cloud.AddVertex(p);
  for (int i : {2, 0, 3, 1}) shuffled.AddVertex(pts[i]);
  ASSERT_TRUE(NumberMatchingVertices(cloud, shuffled));
  for (TSysVertex* w : shuffled.Vertices) {
    TSysVertex* twin = cloud.Vertices.FindNear(w->Position(), 1e-9f);
    ASSERT_NE(twin, nullptr);
    // Twins get the same number, which is above 0, whatever their places in the two lists.
    EXPECT_EQ(twin->Tag, w->Tag);
    EXPECT_GT(w->Tag, 0);
  }
  // No vertex of cloud lies at exactly this position, and the counts now differ as well.
  shuffled.AddVertex({0.5f, 0, 1e-4f});
  EXPECT_FALSE(NumberMatchingVertices(cloud, shuffled));

  // The unordered match leaves the tags alone; each vertex of A serves once.
  for (TSysVertex* v : cloud.Vertices) v->Tag = 7;
  TSysModel reordered, doubled;
  for (int i : {3, 1, 0, 2}) reordered.AddVertex(pts[i]);
  EXPECT_TRUE(ModelsMatchUnordered(cloud, reordered));
  EXPECT_EQ(cloud.Vertices.First->Tag, 7);
  EXPECT_FALSE(ModelsMatchUnordered(cloud, shuffled)) << "a vertex 1e-4 off its twin";
  // The first copy uses up the only vertex of cloud at the origin, which leaves none for the
  // second.
  for (int i : {0, 0}) doubled.AddVertex(pts[i]);
  EXPECT_FALSE(ModelsMatchUnordered(cloud, doubled)) << "two vertices of B on one of A";
  // Three vertices against four still match: each vertex of the second model needs a twin in the
  // first, but not the other way round.
  reordered.Vertices.Delete(reordered.Vertices.First);
  EXPECT_TRUE(ModelsMatchUnordered(cloud, reordered)) << "counts are not looked at";

  const auto facets = BuildModelSearchCube(a, /*Facets=*/true, 1);
  TList found;
  EXPECT_TRUE(facets->CollectInRadius({1.5f, 1.5f, 0}, found, 0.5f));
  EXPECT_TRUE(a.LinksBuilt);
  const auto vertices = BuildModelSearchCube(a, /*Facets=*/false, 1);
  // Emptied so that the first entry read below comes from this query. The point (3, 2, 0) is the
  // far corner of the grid, its last vertex.
  found.Clear();
  EXPECT_TRUE(vertices->CollectPointCell({3, 2, 0}, found, false));
  EXPECT_EQ(found.Get(0), a.Vertices.First->Prev);
}

// Points the machine-wide settings at a temporary folder, new for each test, so no test sees
// another's values or the real ones. TearDown runs before dir_ is destroyed, so the setting does
// not outlast the folder.
class MachineSettings : public ::testing::Test {
 protected:
  void SetUp() override { SetMachineRegistryFolder(dir_.File("machine")); }
  void TearDown() override { SetMachineRegistryFolder(""); }
  TTempDir dir_;
};

TEST_F(MachineSettings, FloatsRoundTrip) {
  float v = 0;
  // A failed read overwrites the variable with -1 instead of leaving it as it was, so a caller's
  // default must be put in after the call.
  EXPECT_FALSE(ReadMachineRegistryFloat(v, "SOFTWARE\\Quorin\\Mill", "Feed"));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(WriteMachineRegistryFloat("SOFTWARE\\Quorin\\Mill", "Feed", 0.1f));
  ASSERT_TRUE(ReadMachineRegistryFloat(v, "SOFTWARE\\Quorin\\Mill", "Feed"));
  // Exact equality on purpose: 0.1 has no exact binary form, and the stored value must still come
  // back as the same float.
  EXPECT_EQ(v, 0.1f);
  EXPECT_FALSE(ReadMachineRegistryFloat(v, "SOFTWARE\\Quorin\\Mill", "Speed"));
  EXPECT_EQ(v, -1);
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Mill", false));
  // A value that exists but is not a number fails like a missing one.
  reg.WriteString("Feed", "fast");
  EXPECT_FALSE(ReadMachineRegistryFloat(v, "SOFTWARE\\Quorin\\Mill", "Feed"));
}

TEST(MiscUtil, TriggerHandshakeWaitsWithALimit) {
  TTempDir dir;
  const std::string trigger = dir.File("go.txt"), answer = dir.File("done.txt");
  std::ofstream(answer) << "stale";
  // Plays the other program: it answers after 300 ms, well within the 5000 ms limit. It is joined
  // before the answer file is written again below, so the two writes cannot overlap.
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(answer) << "ok";
  });
  EXPECT_TRUE(WriteTriggerAndWait(trigger, answer, 5000));
  peer.join();
  std::ifstream in(trigger);
  std::string line;
  std::getline(in, line);
  // The line ends in CR LF and getline strips only the LF, hence the \r.
  EXPECT_EQ(line, "% dummy sync text\r");
  // Nobody answers: false once the time is up, the stale answer removed.
  std::ofstream(answer) << "stale";
  EXPECT_FALSE(WriteTriggerAndWait(trigger, answer, 300));
  EXPECT_FALSE(std::filesystem::exists(answer));
  // The trigger itself cannot be written into a folder that does not exist, and that too is
  // reported as false.
  EXPECT_FALSE(WriteTriggerAndWait(dir.File("no/such/folder/go.txt"), answer, 100));
}

TEST(MiscUtil, ModelThroughTheNativeLibrary) {
  TSysModel model, back;
  geomfix::MakeGrid(model, 4, 3, [](float x, float y) { return x * y * 0.1f; });
  PushModelToNativeLibrary(model, /*VerticesOnly=*/false);
  // Pushing numbers the vertices from 0 in their tags, so earlier tags are lost.
  EXPECT_EQ(model.Vertices.First->Prev->Tag, model.Vertices.Count - 1);
  // A stray vertex that the pull must clear away; were the mesh added to it, the comparison at
  // tolerance 0 would fail.
  back.AddVertex({9, 9, 9});
  PullModelFromNativeLibrary(back);
  EXPECT_TRUE(ModelsEqual(model, back, nullptr, 0));
  PushModelToNativeLibrary(model, /*VerticesOnly=*/true);
  // The library holds what was pushed last, so the facets of the first push must not come back,
  // and those already in the model must go.
  PullModelFromNativeLibrary(back);
  EXPECT_EQ(back.Vertices.Count, model.Vertices.Count);
  EXPECT_EQ(back.Facets.Count, 0);
  // The next test names another program folder before its first push, so the library is not left
  // loaded here.
  UnloadNativeMeshLibrary();
}

// A library that names a corner outside its vertex list is refused before
// the model is touched.
TEST(MiscUtil, NativeFacetsNamingNoVertexAreRefused) {
  ::setenv("WB_PROGRAM_DIR", (GetApplicationDir() + "testmodules/faults").c_str(), 1);
  TSysModel model, back;
  geomfix::MakeGrid(model, 2, 2, [](float, float) { return 0.0f; });
  // Shaped unlike the pushed model, 8 vertices against 9, so that even a partial overwrite shows
  // in the counts.
  geomfix::MakeGrid(back, 3, 1, [](float, float) { return 1.0f; });
  const int32_t vertices = back.Vertices.Count, facets = back.Facets.Count;
  PushModelToNativeLibrary(model, /*VerticesOnly=*/false);
  // The pushed grid has vertices 0 to 8, so 9 is the first index past the end. 2147483647 is the
  // largest int32_t, where a check that adds 1 to the index would overflow.
  for (const char* corner : {"-1", "9", "2147483647"}) {
    ::setenv("ZEVARODI_TEST_FACET_CORNER", corner, 1);
    EXPECT_THROW(PullModelFromNativeLibrary(back), EExternal) << corner;
    EXPECT_EQ(back.Vertices.Count, vertices);
    EXPECT_EQ(back.Facets.Count, facets);
  }
  ::unsetenv("ZEVARODI_TEST_FACET_CORNER");
  UnloadNativeMeshLibrary();
  ::unsetenv("WB_PROGRAM_DIR");
}

}  // namespace
