#include "tools/lyPCAComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"

namespace {

// An ellipsoidal cloud of spreads 5, 2 and 1, turned and moved off the
// origin, as vertices of a model.
void MakeCloud(TSysModel& m) {
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0, 1);
  const float c = std::cos(0.6f), s = std::sin(0.6f);
  for (int i = 0; i < 2000; ++i) {
    const float x = 5 * n(rng), y = 2 * n(rng), z = n(rng);
    m.AddVertex({c * x - s * y + 3, s * c * x + c * c * y - s * z - 2, s * s * x + s * c * y + c * z + 7});
  }
}

// Centre, axes and variances agree with numpy's eigen-decomposition of the
// covariance; the align matrix takes the centre to the origin and the axes
// onto X, Y and Z.
TEST(PCAComponent, AgreesWithNumpy) {
  TSysModel in, out;
  MakeCloud(in);
  TlyPCAComponentA pca;
  pca.IModel = &in;
  pca.OModel = &out;
  ASSERT_EQ(pca.Execute(), 0) << pca.MessageText;
  EXPECT_TRUE(pca.MessageText.empty());
  EXPECT_EQ(out.Vertices.Count, in.Vertices.Count);

  std::vector<double> input;
  for (TSysVertex* v : in.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(-1, 3)
c = p.mean(0)
w, v = np.linalg.eigh(np.cov(p.T))
o = np.argsort(-w)
print(*c, *w[o], *v[:, o].T.reshape(-1))
)";
  TTempDir dir;
  const std::vector<double> r = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(r.size(), 15u);
  const TVector3f centre = pca.GetCentre();
  EXPECT_NEAR(centre.X, r[0], 1e-5);
  EXPECT_NEAR(centre.Y, r[1], 1e-5);
  EXPECT_NEAR(centre.Z, r[2], 1e-5);
  const TVector3f eig = pca.GetEigenValues();
  EXPECT_NEAR(eig.X, r[3], 1e-5 * r[3]);
  EXPECT_NEAR(eig.Y, r[4], 1e-5 * r[3]);
  EXPECT_NEAR(std::fabs(eig.Z), r[5], 1e-5 * r[3]);
  for (int k = 0; k < 3; ++k) {
    const TVector3f a = pca.GetAxes()[size_t(k)];
    const double dot = a.X * r[6 + 3 * k] + a.Y * r[7 + 3 * k] + a.Z * r[8 + 3 * k];
    const double sign = dot < 0 ? -1 : 1;
    EXPECT_NEAR(a.X, sign * r[6 + 3 * k], 1e-5) << "axis " << k;
    EXPECT_NEAR(a.Y, sign * r[7 + 3 * k], 1e-5) << "axis " << k;
    EXPECT_NEAR(a.Z, sign * r[8 + 3 * k], 1e-5) << "axis " << k;
  }

  out.TransformBy(pca.GetAlignMatrix(), false);
  TlyPCAComponentA again;
  again.IModel = &out;
  TSysModel aligned;
  again.OModel = &aligned;
  ASSERT_EQ(again.Execute(), 0);
  const TVector3f moved = again.GetCentre();
  EXPECT_NEAR(moved.X, 0, 1e-4);
  EXPECT_NEAR(moved.Y, 0, 1e-4);
  EXPECT_NEAR(moved.Z, 0, 1e-4);
  EXPECT_NEAR(std::fabs(again.GetAxes()[0].X), 1, 1e-5);
  EXPECT_NEAR(std::fabs(again.GetAxes()[1].Y), 1, 1e-5);
  EXPECT_NEAR(std::fabs(again.GetAxes()[2].Z), 1, 1e-5);
}

TEST(PCAComponent, Refusals) {
  TSysModel in, out;
  MakeCloud(in);
  TlyPCAComponentA pca;
  EXPECT_FALSE(pca.CanExecute());
  // No output model.
  pca.IModel = &in;
  EXPECT_EQ(pca.Execute(), -1);
  EXPECT_EQ(pca.MessageText, "OModel = nil");
  // An output without an input: nothing is computed.
  pca.IModel = nullptr;
  pca.OModel = &out;
  EXPECT_EQ(pca.Execute(), 0);
  EXPECT_TRUE(pca.MessageText.empty());
  EXPECT_EQ(pca.GetCentre().X, 0);
  EXPECT_EQ(pca.GetEigenValues().X, 0);
  // An empty model is a failed run with the analysis' text, not an
  // exception out of Execute.
  TSysModel empty;
  pca.IModel = &empty;
  EXPECT_EQ(pca.Execute(), -1);
  EXPECT_NE(pca.MessageText.find("3D model is empty"), std::string::npos) << pca.MessageText;
}

}  // namespace
