// The motion planner without the scan processing: it has no sub-scan
// alignment and no quality reduction, and a pass that needs the alignment,
// the reduction or the meshing of its points fails with the reason.

#include <gtest/gtest.h>

#include <string>

#include "model/core/kuSysCoreUnit.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/planning/PlanningScanProcessingUnit.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"

namespace {

TEST(PlanningWithoutScanProcessing, PassesThatNeedItFailSayingSo) {
  const TPlanningSubscanAlignment alignment = PlanningSubscanAlignment();
  const TPlanningPointProcessing points = PlanningPointProcessing();
  RegisterPlanningSubscanAlignment({});
  RegisterPlanningPointProcessing({});
  {
    TkuMotionPlanningComponentA planner;
    EXPECT_EQ(planner.SubscanAlignment, nullptr);
    EXPECT_EQ(planner.QualityReducer, nullptr);
    planner.Calibration().LoadFromFile(plantest::SharedSimulatorCalibrationFile());
    ASSERT_TRUE(planner.GetValidCalibration());
    struct TCase {
      bool Align, Quality;
      const char* Message;
    };
    for (const TCase c :
         {TCase{true, false, "No sub-scan alignment is built in: the prescan cannot be aligned"},
          TCase{false, true, "No quality reduction is built in: the prescan cannot be thinned by its quality"},
          TCase{false, false, "No point triangulation is built in: the prescan cannot be meshed"}}) {
      SCOPED_TRACE(c.Message);
      // Points without facets: the pass meshes them first.
      TSysModel cloud;
      for (int i = 0; i < 50; ++i) cloud.AddVertex({float(i % 7), float(i / 7), 0});
      planner.OModel = &cloud;
      planner.UseSubscanAlignment = c.Align;
      planner.ReduceWithQuality = c.Quality;
      EXPECT_EQ(planner.Execute(), -1);
      EXPECT_EQ(planner.MessageText, c.Message);
    }
  }
  RegisterPlanningSubscanAlignment(alignment);
  RegisterPlanningPointProcessing(points);
}

}  // namespace
