/*
 * Checks the point-pair fit against SciPy and the facet selection on a mesh of four facets. In the
 * first test the evaluator holds the point pairs and the optimiser drives it to six parameters,
 * three angles followed by a shift; the same pairs go to a Python script that minimises the same
 * residuals. The selection tests start every facet with known flag bits and read from the flags
 * afterwards which facets joined and which bits were cleared.
 */
#include "scanproc/registration/EvalPointRegisterUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TEST(TEvalPointRegister, OptimiserReachesScipyLeastSquares) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-20, 20);
  std::normal_distribution<float> noise(0, 0.05f);
  // The noise added to the targets moves the least-squares optimum away from this pose, so the
  // result is compared with SciPy's optimum and not with the pose itself.
  const TMatrix4x4f m = [] {
    TMatrix4x4f r = EulerToMatrix4x4f(0.1, -0.2, 0.3);
    r[0].W = 2;
    r[1].W = -1;
    r[2].W = 0.5;
    return r;
  }();
  // Owns the vertices for the whole test, as the evaluator is given raw pointers. Being declared
  // first, it is destroyed after the evaluator.
  std::vector<std::unique_ptr<TSysVertex>> owned;
  TEvalPointRegister eval;
  std::vector<double> input;
  for (int i = 0; i < 4; ++i) {
    const TVector3f s{u(rng), u(rng), u(rng)};
    TVector3f t = PointTransform4x4f(s, m);
    t = {t.X + noise(rng), t.Y + noise(rng), t.Z + noise(rng)};
    owned.push_back(std::make_unique<TSysVertex>(s));
    eval.SourcePoints.push_back(owned.back().get());
    owned.push_back(std::make_unique<TSysVertex>(t));
    eval.TargetPoints.push_back(owned.back().get());
    // Six numbers per pair, source before target, in the order the script reads them.
    for (float v : {s.X, s.Y, s.Z, t.X, t.Y, t.Z}) input.push_back(v);
  }
  // Four pairs with three coordinates each give 12 residuals. Equal sigmas of 1 leave them
  // unweighted, as they are in the script.
  eval.DataCount = 12;
  eval.Sigma.assign(12, 1.0);
  TijOptimization lm(&eval, TParameterVector(6, 0.0));
  lm.MaxIterations = 100;
  lm.DerivativeStep = 0.001;
  lm.InitialLambda = 0.1;
  const TParameterVector ours = lm.Optimize();

  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.optimize import least_squares
from scipy.spatial.transform import Rotation
pairs = [[num() for _ in range(6)] for _ in range(4)]
s = np.array([p[:3] for p in pairs]); t = np.array([p[3:] for p in pairs])
def res(q):
    r = Rotation.from_euler('xyz', q[:3]).as_matrix()
    return (t - (s @ r.T + q[3:])).reshape(-1)
for v in least_squares(res, np.zeros(6), xtol=1e-15, ftol=1e-15, gtol=1e-15).x:
    print(repr(float(v)))
)";
  const std::vector<double> theirs = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(theirs.size(), 6u);
  // The first three values are angles in radians, the others shifts, which get the wider
  // tolerance.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(ours[k], theirs[k], k < 3 ? 1e-5 : 1e-4) << k;

  // A source point without a partner is refused, not read past the list.
  eval.TargetPoints.pop_back();
  TResiduals r;
  EXPECT_THROW(eval.ComputeResiduals(ours, r), EInvalidArgument);
}

// A wall across X (two facets, normals along -X) standing on a floor (two
// facets, normals along -Y) that shares the wall's bottom edge.
struct TWallAndFloor {
  TSysModel Model;
  TSysFacet *W1, *W2, *F1, *F2;
  explicit TWallAndFloor(bool withWall = true) {
    TSysVertex* a = Model.AddVertex({0, 0, 0});
    TSysVertex* b = Model.AddVertex({0, 0, 2});
    TSysVertex* e = Model.AddVertex({2, 0, 0});
    TSysVertex* f = Model.AddVertex({2, 0, 2});
    F1 = Model.AddFacet(a, e, f);
    F2 = Model.AddFacet(a, f, b);
    W1 = W2 = nullptr;
    if (withWall) {
      TSysVertex* c = Model.AddVertex({0, 2, 2});
      TSysVertex* d = Model.AddVertex({0, 2, 0});
      // The winding decides the normal: (b - a) x (c - a) = (0, 0, 2) x (0, 2, 2) = (-4, 0, 0), so
      // along -X.
      W1 = Model.AddFacet(a, b, c);
      W2 = Model.AddFacet(a, c, d);
    }
    // Bit 0 must survive a selection while bits 7 and 8 must not: 0x181 becomes 0x01 on a facet
    // that does not join.
    for (TSysFacet* x : Model.Facets) x->Flags = 0x180 | 0x01;
  }
};

TEST(SelectSideFacetsNearPoint, GrowsOverFacetsAcrossY) {
  TWallAndFloor m;
  // The point is 0.1 off the wall and 1.5 above the floor, so growth starts on the wall. The mask
  // 0x84 is bits 2 and 7; with bit 7 cleared again, 0x01 | 0x04 = 0x05 remains.
  SelectSideFacetsNearPoint(m.Model, {0.1f, 1.5f, 1.0f}, 0x84);
  // The wall facets joined with the mask (its bit 7 gone again); the floor
  // did not; every facet lost the bits above bit 6.
  EXPECT_EQ(m.W1->Flags, 0x05u);
  EXPECT_EQ(m.W2->Flags, 0x05u);
  EXPECT_EQ(m.F1->Flags, 0x01u);
  EXPECT_EQ(m.F2->Flags, 0x01u);
}

TEST(SelectSideFacetsNearPoint, StartFacetAloneAndNothingInReach) {
  TWallAndFloor floor(false);
  // Z is below X here, which puts the point over F1. F1 is taken as the start facet although its
  // normal lies along Y, but F2 with the same normal is not grown into.
  SelectSideFacetsNearPoint(floor.Model, {1.5f, 0.5f, 0.3f}, 0x04);
  EXPECT_EQ(floor.F1->Flags, 0x05u);
  EXPECT_EQ(floor.F2->Flags, 0x01u);

  TWallAndFloor far;
  // Even with no facet in reach, the bits above bit 6 are cleared.
  SelectSideFacetsNearPoint(far.Model, {10, 10, 10}, 0x04);
  for (const TSysFacet* f : far.Model.Facets) EXPECT_EQ(f->Flags, 0x01u);
}

}  // namespace
