// The facet side lengths of the mean-side walks: two sides are taken side by
// side, which must give each the bits of VectorDistance3f.

#include "model/core/SysFacetSides.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace {

// Corners over many magnitudes and far from the origin, where the
// differences cancel and each rounding shows; every seventh facet has its
// first two corners the same.
class TRandomFacets {
 public:
  explicit TRandomFacets(TSysModel& M) : m_(M) {}
  TSysFacet* Next(int I) {
    TSysVertex* a = Corner();
    return m_.AddFacet(a, I % 7 == 0 ? a : Corner(), Corner());
  }

 private:
  TSysVertex* Corner() {
    const float offset = std::ldexp(unit_(rng_), exponent_(rng_));
    return m_.AddVertex({offset + std::ldexp(unit_(rng_), exponent_(rng_)),
                         offset + std::ldexp(unit_(rng_), exponent_(rng_)),
                         offset + std::ldexp(unit_(rng_), exponent_(rng_))});
  }
  TSysModel& m_;
  std::mt19937 rng_{7};
  std::uniform_real_distribution<float> unit_{-1, 1};
  std::uniform_int_distribution<int> exponent_{-20, 20};
};

TEST(SysFacetSides, EverySideHasTheBitsOfTheVectorDistance) {
  TSysModel m;
  TRandomFacets facets(m);
  for (int i = 0; i < 2000; ++i) {
    TSysFacet* f = facets.Next(i);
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

TEST(SysFacetSides, TwoFacetsAtOnceAddTheBitsOfOneAfterTheOther) {
  TSysModel m;
  TRandomFacets facets(m);
  std::vector<TSysFacet*> list;
  for (int i = 0; i < 2000; ++i) list.push_back(facets.Next(i));
  // Sides are singles, so their sums in double are mostly exact: each pair
  // starts from a sum of the same order as its terms whose low bits are set
  // (a third of the facet before), so that the additions round and their
  // order shows.
  for (size_t i = 1; i + 1 < list.size(); i += 2) {
    double pairs = FacetSideSum(list[i - 1]) / 3, single = pairs;
    AddFacetSideSums(list[i], list[i + 1], pairs);
    single += FacetSideSum(list[i]);
    single += FacetSideSum(list[i + 1]);
    ASSERT_EQ(std::bit_cast<uint64_t>(pairs), std::bit_cast<uint64_t>(single)) << "facets " << i << ", " << i + 1;
  }
}

}  // namespace
