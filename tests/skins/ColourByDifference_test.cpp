// Colouring a model by its distance to a reference: the distances against
// Open3D's, their sign, and the limits outside which a distance counts as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/math/ColorScaleUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/ColourByDifferenceUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// The expected colours are built from these two, so they have to match the end colours that
// DifferenceColour uses.
constexpr uint32_t kAbove = 79, kBelow = 6225983;

// The expected value comes from the colour scale itself, so the cases test which distance is
// coloured and not the scale. The scale takes the tolerance before the range, the reverse of this
// helper.
uint32_t ScaleColour(float value, float range, float tolerance) {
  return ColorScaleContinuous(0, kAbove, kBelow, value, tolerance, range, 0.3f);
}

// The limits themselves count as outside: 100 with an upper limit of 100 is coloured as 0, and so
// is 1 with an upper limit of 1.
TEST(ColourByDifference, DistancesOutsideTheOpenLimitsAreColouredAsZero) {
  struct TCase {
    float Distance, Range, Tolerance, Upper, Lower, ColouredAs;
  };
  const TCase cases[] = {
      {150, 0.2f, 0.02f, 100, -100, 0},
      {-150, 0.2f, 0.02f, 100, -100, 0},
      {100, 0.2f, 0.02f, 100, -100, 0},
      {0.1f, 0.2f, 0.02f, 100, -100, 0.1f},
      {-0.15f, 0.3f, 0.03f, 100, -100, -0.15f},
      // Contacts: only what lies within 1 above the other model.
      {0.5f, 1, 0.02f, 1, 0, 0.5f},
      {-0.5f, 1, 0.02f, 1, 0, 0},
      {1, 1, 0.02f, 1, 0, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DifferenceColour(c.Distance, c.Range, c.Tolerance, c.Upper, c.Lower),
              ScaleColour(c.ColouredAs, c.Range, c.Tolerance))
        << c.Distance << " in " << c.Lower << ".." << c.Upper;
  // If the scale gave 0.1 and 0 the same colour, the cases above would pass without showing
  // anything.
  EXPECT_NE(ScaleColour(0.1f, 0.2f, 0.02f), ScaleColour(0, 0.2f, 0.02f)) << "the cases tell the two apart";
}

TEST(ColourByDifference, VertexDistancesAgreeWithOpen3D) {
  TSysModel reference, target;
  meshfix::MakeSphere(reference, 3);
  // A fixed seed keeps the points the same from run to run, so a failing index can be found again.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1), radius(0.3f, 1.8f);
  std::vector<float> radii;
  while (radii.size() < 200) {
    TVector3f d{unit(random), unit(random), unit(random)};
    const float n = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
    // Very short vectors would give a poor direction when divided by their length, and dropping
    // those longer than 1 cuts the corners off the cube, which leaves the directions evenly
    // spread.
    if (n < 0.1f || n > 1) continue;
    const float r = radius(random);
    target.AddVertex({d.X / n * r, d.Y / n * r, d.Z / n * r});
    radii.push_back(r);
  }
  ColourByDifference(reference, target, 0.2f, 0.02f, 100, -100, nullptr);
  EXPECT_EQ(target.ColorFlags, 4) << "the target shows its vertex colours";

  // The script reads the numbers in this order: three counts, reference corners, facet indices,
  // target points. A change here needs the same change there.
  std::vector<double> input = {static_cast<double>(reference.Vertices.Count),
                               static_cast<double>(reference.Facets.Count), static_cast<double>(target.Vertices.Count)};
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : reference.Vertices) {
    // The right side is evaluated before the new entry is made, as C++17 orders an assignment, so
    // the first vertex gets 0 and the indices match the order of the coordinates.
    index[v] = static_cast<int>(index.size());
    input.insert(input.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : reference.Facets)
    for (int k = 0; k < 3; ++k) input.push_back(index[f->Vertex[k]]);
  for (TSysVertex* v : target.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> open3d =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv, nt, nq = int(num()), int(num()), int(num())
v = np.array([num() for _ in range(3 * nv)], dtype=np.float32).reshape(nv, 3)
t = np.array([num() for _ in range(3 * nt)], dtype=np.uint32).reshape(nt, 3)
q = np.array([num() for _ in range(3 * nq)], dtype=np.float32).reshape(nq, 3)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(t))
for d in scene.compute_distance(o3d.core.Tensor(q)).numpy():
    print("%.9g" % d)
)",
                                    input);
  ASSERT_EQ(open3d.size(), radii.size());
  size_t i = 0;
  for (TSysVertex* v : target.Vertices) {
    // Open3D's compute_distance has no sign, so only the size is compared here.
    EXPECT_NEAR(std::fabs(v->Value), open3d[i], 1e-4) << i;
    // Outside the sphere the distance is positive, inside negative.
    if (std::fabs(radii[i] - 1) > 0.05f) {
      // Radii within 0.05 of 1 are left out, because flat facets only approximate the sphere and
      // the radius does not settle the side there.
      EXPECT_EQ(v->Value > 0, radii[i] > 1) << i << " at radius " << radii[i];
    }
    EXPECT_EQ(v->VertexColor, DifferenceColour(v->Value, 0.2f, 0.02f, 100, -100)) << i;
    ++i;
  }
}

TEST(ColourByDifference, AReferenceWithoutFacetsLeavesTheTargetAsItWas) {
  TSysModel reference, target;
  reference.AddVertex({0, 0, 0});
  TSysVertex* v = target.AddVertex({1, 2, 3});
  v->VertexColor = 0x123456;
  ColourByDifference(reference, target, 0.2f, 0.02f, 100, -100, nullptr);
  // Without facets there is no surface to measure to, so both the colour and the flag stay, where
  // a coloured target would show 4.
  EXPECT_EQ(v->VertexColor, 0x123456u);
  EXPECT_EQ(target.ColorFlags, 1);
}

}  // namespace
