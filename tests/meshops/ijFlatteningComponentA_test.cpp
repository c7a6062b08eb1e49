// Flattening onto the principal plane, the plane function it pulls towards,
// and the run without vertices.

#include "meshops/ijFlatteningComponentA.h"

#include <gtest/gtest.h>

#include "SliverFixtures.h"

namespace {

TEST(ijFlatteningComponentA, ThePlaneFunctionIsTheSignedDistance) {
  TijFlatSurface plane;
  plane.Centre = {1, 2, 3};
  plane.Normal = {0, 0, 1};
  EXPECT_DOUBLE_EQ(plane.Value({5, -7, 4.5f}), 1.5);
  float value = 0;
  TVector3f gradient{};
  plane.ValueAndGradient({0, 0, 1}, value, gradient);
  EXPECT_FLOAT_EQ(value, -2);
  EXPECT_EQ(gradient.Z, 1);
}

// The largest distance of the vertices to their principal plane and the
// spread along the middle axis, from numpy.
std::vector<double> PlaneFit(TSysModel& m) {
  TTempDir dir;
  std::vector<double> numbers;
  for (TSysVertex* v : m.Vertices) numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
  return testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
P = np.array(data).reshape(-1, 3)
C = P - P.mean(0)
w, V = np.linalg.eigh(C.T @ C)
print(repr(float(np.abs(C @ V[:, 0]).max())), repr(float(np.sqrt(w[1] / len(P)))))
)",
                                       numbers);
}

TEST(ijFlatteningComponentA, ABentPatchEndsOnItsPrincipalPlane) {
  struct TCase {
    float Depth;  // of the trough across the 10 x 10 patch
    double Within;
  } const cases[] = {{0.125f, 0.02}, {1.25f, 0.1}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Depth);
    TSysModel in, out;
    smoothfix::MakeGrid(in, 10);
    for (TSysVertex* v : in.Vertices) v->Z = k.Depth / 25 * (v->X - 5) * (v->X - 5) + 0.3f * v->Y;
    in.RecalcNormals(nullptr, true, false);
    TijFlatteningComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_EQ(out.Vertices.Count, in.Vertices.Count);
    const std::vector<double> before = PlaneFit(in), after = PlaneFit(out);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_LE(after[0], k.Within);
    EXPECT_LT(after[0], before[0] / 4);
    // Flattened, not shrunk.
    EXPECT_GT(after[1], 0.95 * before[1]);
  }
}

TEST(ijFlatteningComponentA, WithoutVerticesThePrincipalAxesFail) {
  TSysModel empty;
  TijFlatteningComponentA c;
  c.OModel = &empty;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "lyTPCA.CalcPCA(): 3D model is empty");
  TijFlatteningComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
}

}  // namespace
