#include <gtest/gtest.h>

#include <string>

#include "inspection/voTeethSetupComponentA.h"
#include "skins/ymToothNumberingUnit.h"

namespace {

// The teeth setup's FDI and universal labels of every tooth agree with the
// pontic library's conversion, written apart from them.
TEST(TeethSetupNotations, FdiAndUniversalAgreeWithThePonticLibrary) {
  TvoTeethSetupComponentA setup;
  for (const bool upper : {true, false}) {
    setup.SetJaw(upper);
    for (uint32_t side = 0; side < 2; ++side)
      for (uint32_t tooth = 1; tooth <= 8; ++tooth) {
        setup.SetNamingSystem(1);
        const int32_t fdi = std::stoi(setup.ToothName(side, tooth, /*isShort=*/true));
        setup.SetNamingSystem(3);
        const int32_t universal = std::stoi(setup.ToothName(side, tooth, /*isShort=*/true));
        EXPECT_EQ(FDIToUniversal(fdi), universal) << "FDI " << fdi;
      }
  }
}

}  // namespace
