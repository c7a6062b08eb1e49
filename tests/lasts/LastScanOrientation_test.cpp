// The principal-axes step of the last-scan edition (the refined axes) puts a
// scanned last as the last forms take it, however the scanner held it: heel
// at the smaller X, the leg up along +Y, the length along X. The last is the
// shared test last with a higher leg, so that its height spreads more than
// its width; the plain one is about as wide as high and the axes alone
// cannot tell its height from its width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editing/OTransformOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tests/lasts/LastFixtures.h"

namespace {

struct TPose {
  const char* Name;
  TVector3f Axis;
  float Degrees;
};

}  // namespace

TEST(LastScanOrientation, TheRefinedAxesStandATallLastUpWithItsHeelAtTheSmallerX) {
  TSysModel last;
  lastfix::MakeLastPointCloud(last, /*OneSide=*/false, 0, 1);
  for (TSysVertex* v : last.Vertices) v->Y *= 1.3f;
  const TPose poses[] = {{"as made", {0, 0, 1}, 0},
                         {"heel at +X", {0, 1, 0}, 180},
                         {"upside down", {1, 0, 0}, 180},
                         {"lying on its side", {1, 0, 0}, 90},
                         {"turned every way", {0.3f, -0.8f, 0.52f}, 131}};
  for (const TPose& pose : poses) {
    TSysModel input;
    input.Assign(last);
    TMatrix4x4f m = AxisAngleMatrix4x4f(VectorNormalize3f(pose.Axis), pose.Degrees * std::numbers::pi_v<float> / 180);
    m[0][3] = 7, m[1][3] = -3, m[2][3] = 11;
    input.TransformBy(m, /*TransformCornerNormals=*/false);
    TSysModel output;
    output.Assign(input);
    TOTransformOperation op;
    op.TypeIndex = ttExtendedPCA;
    TTransformRebuildInput in;
    in.Visible = true;
    op.Run(output, &input, in);

    TVector3f low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f}, top{0, -1e9f, 0};
    for (const TSysVertex* v : output.Vertices) {
      const TVector3f p = v->Position();
      low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
      high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
      if (p.Y > top.Y) top = p;
    }
    EXPECT_GT(high.X - low.X, 50) << pose.Name << ": the length along X";
    EXPECT_GT(high.Y - low.Y, high.Z - low.Z) << pose.Name << ": the height along Y, the width along Z";
    EXPECT_GT(high.Y, -low.Y) << pose.Name << ": the leg reaches up, the sole stays near the centre";
    EXPECT_LT(top.X, 0) << pose.Name << ": the leg's top over the heel, at the smaller X";
  }
}
