// Writes the nine heel-standard model files of the spring adjustment into a
// folder: each holds one spline, the heel profile of a standard last in its
// side view (heel at the smaller X, height along Y, model units of 5 mm):
// the seat rising from the tread to the heel-seat height of its file, a
// sharp heel corner, then the back of the heel. Run by the build.

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "lasts/LastSpringAdjustUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

void WriteHeelStandard(const std::string& file, float heelHeight) {
  TSysModel m;
  auto* s = new TSysSpline();
  s->Name = "heelProfile";
  // The seat from the tread (y = 0 at x = 4) back to the corner, eased.
  for (int i = 0; i <= 30; ++i) {
    const float t = float(i) / 30;
    const float x = 4 - 30 * t;
    const float y = heelHeight * t * t * (3 - 2 * t);
    s->AddPoint({x, y, 0});
  }
  s->AddPoint({-26.5f, heelHeight, 0});
  // The back leans a little backwards as it rises.
  for (int i = 1; i <= 14; ++i) s->AddPoint({-26.8f - 0.06f * float(i), heelHeight + float(i), 0});
  m.Splines->Add(s);
  m.SaveToVRML(file, "heelstandard", 0, 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    for (int32_t i = 0; i < kLastHeelStandardCount; ++i) {
      std::string name = LastHeelStandardFileName(folder + "/", i);
      WriteHeelStandard(name, float(kLastHeelStandards[size_t(i)].FileHeight) / 5.0f);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
