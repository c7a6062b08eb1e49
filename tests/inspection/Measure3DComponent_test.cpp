// The flatness and straightness of selected vertices, against exact cases
// and a numpy SVD fit of a noisy patch.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecMeasure3DComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TSysVertex* AddSelected(TSysModel& m, const TVector3f& p) {
  TSysVertex* v = m.AddVertex(p);
  v->Flags |= vfSelected;
  return v;
}

float Measure(TSysModel& m, TMeasureMethod method) {
  TecMeasure3DComponentA c;
  c.Model = &m;
  c.MeasureMethod = method;
  EXPECT_EQ(c.Execute(), 0);
  return method == mmPlaneFlatnessSelected ? c.GetPlaneFlatness() : c.GetLineStraightness();
}

TEST(Measure3DComponent, WithoutModel) {
  TecMeasure3DComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

TEST(Measure3DComponent, ExactCases) {
  // A tilted 4 x 4 grid at alternately +h and -h off its mean plane; the
  // unselected far vertex must not count.
  const float h = 0.25f;
  const TVector3f n = VectorNormalize3f({0.3f, -0.2f, 1});
  const TVector3f u = VectorNormalize3f(VectorCross3f(n, {1, 0, 0}));
  const TVector3f w = VectorCross3f(n, u);
  TSysModel grid;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float off = (i + j) % 2 ? h : -h;
      AddSelected(grid, VectorAdd3f(VectorAdd3f(VectorScale3f(u, 3.0f * i), VectorScale3f(w, 3.0f * j)),
                                    VectorAdd3f({5, 6, 7}, VectorScale3f(n, off))));
    }
  grid.AddVertex({100, 100, 100});
  EXPECT_NEAR(Measure(grid, mmPlaneFlatnessSelected), h, 1e-5f);

  // Points exactly in a plane, and points exactly on a line.
  TSysModel flat, line;
  for (int i = 0; i < 5; ++i) {
    AddSelected(flat, {float(i), float(i * i % 3), 2});
    AddSelected(line, {1 + 2.0f * i, 2 - 1.0f * i, 3 + 0.5f * i});
  }
  EXPECT_NEAR(Measure(flat, mmPlaneFlatnessSelected), 0, 1e-6f);
  EXPECT_NEAR(Measure(line, mmLineStraightnessSelected), 0, 1e-5f);

  // Pairs of points d to either side of a line: mean squared distance d^2.
  TSysModel zigzag;
  for (int i = 0; i < 8; ++i)
    for (float d : {0.1f, -0.1f}) AddSelected(zigzag, {float(i), d, 0});
  EXPECT_NEAR(Measure(zigzag, mmLineStraightnessSelected), 0.01f, 1e-5f);

  // One selected vertex, none, and concentricity give 0.
  TSysModel one, none;
  AddSelected(one, {1, 2, 3});
  none.AddVertex({1, 2, 3});
  none.AddVertex({4, 2, 3});
  for (TSysModel* m : {&one, &none}) {
    EXPECT_EQ(Measure(*m, mmPlaneFlatnessSelected), 0);
    EXPECT_EQ(Measure(*m, mmLineStraightnessSelected), 0);
  }
  TecMeasure3DComponentA c;
  c.Model = &grid;
  c.MeasureMethod = mmConcentricity;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(c.GetPlaneFlatness(), 0);
  EXPECT_EQ(c.GetLineStraightness(), 0);
}

TEST(Measure3DComponent, NoisyPatchMatchesNumpy) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-10, 10), noise(-0.05f, 0.05f);
  TSysModel m;
  std::vector<double> input;
  for (int i = 0; i < 200; ++i) {
    const float x = pos(rng), y = pos(rng);
    const TVector3f p{x, y, 20 + 0.1f * x - 0.3f * y + noise(rng)};
    AddSelected(m, p);
    input.insert(input.end(), {p.X, p.Y, p.Z});
  }
  const char* script = R"(
p = np.array(data).reshape(-1, 3)
c = p - p.mean(axis=0)
_, _, vt = np.linalg.svd(c)
print(repr(np.mean(np.abs(c @ vt[2]))))
print(repr(np.mean(np.sum(np.cross(vt[0], c) ** 2, axis=1))))
)";
  TTempDir dir;
  const std::vector<double> py =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + script, input);
  ASSERT_EQ(py.size(), 2u);
  EXPECT_NEAR(Measure(m, mmPlaneFlatnessSelected), py[0], 1e-5);
  EXPECT_NEAR(Measure(m, mmLineStraightnessSelected), py[1], 1e-3 * py[1]);
}

}  // namespace
