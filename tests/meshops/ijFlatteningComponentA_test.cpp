// Flattening onto the principal plane, the plane function it pulls towards,
// and the run without vertices.

#include "meshops/ijFlatteningComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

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
  EXPECT_EQ(gradient.X, 0);
  EXPECT_EQ(gradient.Y, 0);
  EXPECT_EQ(gradient.Z, -1);
}

// From numpy, for the vertices of In and Out: the largest distance of Out's
// vertices to In's principal plane and to their own, and the spread of In
// and of Out along the middle axis.
std::vector<double> PlaneFit(TSysModel& in, TSysModel& out) {
  TTempDir dir;
  std::vector<double> numbers{static_cast<double>(in.Vertices.Count)};
  for (TSysModel* m : {&in, &out})
    for (TSysVertex* v : m->Vertices) numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
  return testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
n = int(num())
A = np.array(data[1:]).reshape(-1, 3)
def plane(P):
    c = P.mean(0)
    w, V = np.linalg.eigh((P - c).T @ (P - c))
    return c, V[:, 0], np.sqrt(w[1] / len(P))
I, O = A[:n], A[n:]
ci, ni, si = plane(I)
co, no, so = plane(O)
print(repr(float(np.abs((O - ci) @ ni).max())), repr(float(np.abs((O - co) @ no).max())), repr(float(si)), repr(float(so)))
)",
                                       numbers);
}

TEST(ijFlatteningComponentA, ABentPatchEndsOnItsPrincipalPlane) {
  // The optimisation stops once no vertex moves 0.005 in a round, with the
  // vertices still creeping towards the plane: how far off they stay grows
  // with the bend and shrinks with the spacing of the vertices. At a scan's
  // spacing of 0.25 a moderate bend ends within 0.01; a coarse patch, or a
  // bend as deep as a tenth of the patch, stays further off.
  enum TShape { Trough, Fold, Dome };
  struct TCase {
    const char* Name;
    int Cells;  // across the 10 x 10 patch
    TShape Shape;
    float Depth;
    double Within;
  } const cases[] = {
      {"scan trough", 40, Trough, 0.125f, 0.01},   {"scan fold", 40, Fold, 0.25f, 0.01},
      {"scan dome", 40, Dome, 0.125f, 0.01},       {"deep scan trough", 40, Trough, 1.25f, 0.04},
      {"coarse trough", 10, Trough, 0.125f, 0.02}, {"deep coarse trough", 10, Trough, 1.25f, 0.1},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSysModel in, out;
    smoothfix::MakeGrid(in, k.Cells, 10.0f / static_cast<float>(k.Cells));
    for (TSysVertex* v : in.Vertices) {
      const float x = v->X - 5, y = v->Y - 5;
      // Every shape also leans, so that the plane is not the grid's own.
      const float bend = k.Shape == Trough ? x * x / 25 : k.Shape == Fold ? std::fabs(x) / 5 : (x * x + y * y) / 50;
      v->Z = k.Depth * bend + 0.3f * v->Y;
    }
    in.RecalcNormals(nullptr, true, false);
    TijFlatteningComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_EQ(out.Vertices.Count, in.Vertices.Count);
    const std::vector<double> fit = PlaneFit(in, out);
    ASSERT_EQ(fit.size(), 4u);
    EXPECT_LE(fit[0], k.Within) << "to the input's principal plane";
    EXPECT_LE(fit[1], k.Within) << "to its own principal plane";
    // Flattened, not shrunk.
    EXPECT_GT(fit[3], 0.95 * fit[2]);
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
