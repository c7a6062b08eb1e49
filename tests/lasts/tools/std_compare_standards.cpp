// Writes the standards of the compare-with-standard end-to-end test: the
// shared test last's heel-plane profile (tests/lasts/StdCompareFixture.h),
// moved away by a placement of its own in each file, every point selected:
//   standard0.wrl  moved by (1.5, -0.8) and 2 degrees
//   standard1.wrl  moved by (-1.0, 0.6) and -1.5 degrees
// Usage: std_compare_standards <folder>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <numbers>
#include <string>

#include "lasts/LastFixtures.h"
#include "lasts/StdCompareFixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: std_compare_standards <folder>\n");
    return 2;
  }
  constexpr float kDegree = std::numbers::pi_v<float> / 180;
  const struct { float X, Y, Angle; } placements[] = {{1.5f, -0.8f, 2 * kDegree}, {-1.0f, 0.6f, -1.5f * kDegree}};
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (int k = 0; k < 2; ++k) {
      TSysModel last, standard;
      lastfix::MakeLast(last);
      if (!stdcomparefix::MakeStandardProfile(last, placements[k].X, placements[k].Y, placements[k].Angle, standard))
        throw std::runtime_error("the test last has no heel-plane section");
      standard.SaveToVRML((folder / ("standard" + std::to_string(k) + ".wrl")).string(), "standard", 0, 0, nullptr);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "std_compare_standards: %s\n", e.what());
    return 1;
  }
  return 0;
}
