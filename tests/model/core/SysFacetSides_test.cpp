// The facet side lengths of the mean-side walks: two sides are taken side by
// side, which must give each the bits of VectorDistance3f.

#include "model/core/SysFacetSides.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "model/core/kuSysCoreUnit.h"

namespace {

TEST(SysFacetSides, EverySideHasTheBitsOfTheVectorDistance) {
  // Corners over many magnitudes and far from the origin, where the
  // differences cancel and each rounding shows.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-20, 20);
  TSysModel m;
  const auto corner = [&] {
    const float offset = std::ldexp(unit(rng), exponent(rng));
    return m.AddVertex({offset + std::ldexp(unit(rng), exponent(rng)), offset + std::ldexp(unit(rng), exponent(rng)),
                        offset + std::ldexp(unit(rng), exponent(rng))});
  };
  for (int i = 0; i < 2000; ++i) {
    TSysVertex* a = corner();
    TSysFacet* f = m.AddFacet(a, i % 7 == 0 ? a : corner(), corner());
    float side[3];
    FacetSideLengths(f, side);
    for (int k = 0; k < 3; ++k) {
      const float expected = VectorDistance3f(f->Vertex[k]->Position(), f->Vertex[(k + 1) % 3]->Position());
      ASSERT_EQ(std::bit_cast<uint32_t>(side[k]), std::bit_cast<uint32_t>(expected)) << "facet " << i << " side " << k;
    }
    const double expectedSum = double(side[0]) + side[1] + side[2];
    ASSERT_EQ(std::bit_cast<uint64_t>(FacetSideSum(f)), std::bit_cast<uint64_t>(expectedSum)) << "facet " << i;
  }
}

}  // namespace
