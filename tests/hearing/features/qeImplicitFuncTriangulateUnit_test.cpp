/*
 * Tests surface offsetting from a single point up to a whole mesh. PushPointBelowSurface walks a
 * point out of the band around a model. TqeImplicitFuncTriangulate turns the signed distance to a
 * model, less the Value stored on its vertices, into a scalar field. TriangulateOffsetSurface
 * meshes the surface such a field describes, so Value acts as the local offset and must be set on
 * the vertices beforehand.
 */
#include "hearing/features/qeImplicitFuncTriangulateUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hearing/features/FeatureFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TEST(PushPointBelowSurface, StepsThroughTheBandBelowAPlate) {
  TSysModel plate;
  featurefix::MakePlate(plate, 10);
  struct TCase {
    float StartZ;
    int32_t MaxSteps;
    bool Result;
    float EndZ;
  };
  // True means the point ended outside the band, not that it is below: at 5 above it is already
  // outside and stays put. With one step allowed, the point still moves from 0.1 to 0.1 - 1.21 =
  // -1.11, but the steps are used up and the result is false.
  const std::vector<TCase> cases = {
      // 0.1 above: one step of (1 + 0.1) x 1.1 down, then outside the band.
      {0.1f, 10, true, -1.11f}, {0.1f, 1, false, -1.11f}, {0.1f, 0, false, 0.1f}, {-5, 10, true, -5}, {5, 10, true, 5},
  };
  for (const TCase& c : cases) {
    TVector3f p{1, 2, c.StartZ};
    EXPECT_EQ(PushPointBelowSurface(p, &plate, c.MaxSteps, 1), c.Result) << c.StartZ << " " << c.MaxSteps;
    EXPECT_NEAR(p.Z, c.EndZ, 1e-5f) << c.StartZ << " " << c.MaxSteps;
    EXPECT_FLOAT_EQ(p.X, 1);
    EXPECT_FLOAT_EQ(p.Y, 2);
  }
  TVector3f p{0, 0, 0};
  EXPECT_EQ(ErrorOf([&] { PushPointBelowSurface(p, nullptr, 5, 1); }),
            "Surface model not initialized for offset procedure");
}

TEST(ImplicitFuncTriangulate, SignedDistanceLessTheCornerValues) {
  TqeImplicitFuncTriangulate f;
  for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{100, -3, 7}}) EXPECT_EQ(f.Value(p), -0.5);
  // Without a model there is nothing to enclose, so the box becomes practically unlimited.
  f.SetBounds();
  EXPECT_EQ(f.BoxMin.X, -1e20f);
  EXPECT_EQ(f.BoxMax.Z, 1e20f);
  TSysModel plate;
  featurefix::MakePlate(plate, 10);
  for (TSysVertex* v : plate.Vertices) v->Value = 0.25f;
  f.SetModel(&plate);
  // Bounds are taken again after the model changes. The plate is flat, so the z range from -10 to
  // 10 is pure margin.
  f.SetBounds();
  EXPECT_FLOAT_EQ(f.BoxMin.X, -20);
  EXPECT_FLOAT_EQ(f.BoxMin.Z, -10);
  EXPECT_FLOAT_EQ(f.BoxMax.Y, 20);
  EXPECT_FLOAT_EQ(f.BoxMax.Z, 10);
  // All corners hold 0.25, so the interpolated value is 0.25 everywhere: 3 - 0.25 = 2.75 above the
  // plate and -3 - 0.25 = -3.25 below it.
  EXPECT_NEAR(f.Value({1, 2, 3}), 2.75, 1e-6);
  EXPECT_NEAR(f.Value({1, 2, -3}), -3.25, 1e-6);
  float value = 0;
  TVector3f gradient{};
  f.ValueAndGradient({1, 2, -3}, value, gradient);
  EXPECT_NEAR(value, -3.25f, 1e-6f);
  EXPECT_NEAR(gradient.Z, -1, 1e-6f);
  f.SetModel(nullptr);
  EXPECT_EQ(f.Value({1, 2, 3}), -0.5);
}

// The mean and the largest deviation of the vertices' distances from the
// origin, by numpy.
std::vector<double> RadiusFigures(TSysModel& m, double radius) {
  // The radius goes first because the script takes data[0] as the reference and reads the rest as
  // rows of three coordinates.
  std::vector<double> input = {radius};
  for (TSysVertex* v : m.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  return testsupport::RunPythonNumbers(dir,
                                       std::string(testsupport::kPythonNumberReader) +
                                           "r0 = data[0]\n"
                                           "r = np.linalg.norm(np.array(data[1:]).reshape(-1, 3), axis=1)\n"
                                           "print(r.mean(), np.abs(r - r0).max())\n",
                                       input);
}

TEST(TriangulateOffsetSurface, OffsetsASphereByItsVertexValues) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 5);
  for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10));
  // Scaling moved the vertices, so the normals are recomputed before the offset uses the mesh.
  sphere.RecalcNormals(nullptr, true, true);
  ASSERT_GT(sphere.Facets.Count, 20000);
  // Offset 0 must give back the sphere itself, and it also runs the call with CloseHoles off. The
  // tolerances follow the cell size of 0.2: half a cell for the mean radius, one cell for the
  // worst vertex.
  for (const float offset : {0.5f, 0.0f}) {
    for (TSysVertex* v : sphere.Vertices) v->Value = offset;
    TSysModel out;
    EXPECT_TRUE(TriangulateOffsetSurface(&out, &sphere, /*CloseHoles=*/offset > 0, /*KeepLargest=*/true, 0.2f));
    ASSERT_GT(out.Facets.Count, 0);
    meshopsfix::ExpectAdmeshClosed(out);
    const std::vector<double> figures = RadiusFigures(out, 10 + offset);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_NEAR(figures[0], 10 + offset, 0.1) << offset;
    EXPECT_LT(figures[1], 0.2) << offset;
  }
}

// An empty model, a null output and a null input each return false without an error; only the cell
// size that is too fine raises one.
TEST(TriangulateOffsetSurface, NothingToOffset) {
  TSysModel empty, out, sphere;
  EXPECT_FALSE(TriangulateOffsetSurface(&out, &empty, true, true, 1));
  meshfix::MakeSphere(sphere, 1);
  EXPECT_FALSE(TriangulateOffsetSurface(nullptr, &sphere, true, true, 1));
  EXPECT_FALSE(TriangulateOffsetSurface(&out, nullptr, true, true, 1));
  // A cell far too fine for the box is refused with the triangulation's
  // reason, and the function lets go of the model.
  EXPECT_NE(ErrorOf([&] { TriangulateOffsetSurface(&out, &sphere, true, true, 1e-6f); }), "(no error)");
}

}  // namespace
