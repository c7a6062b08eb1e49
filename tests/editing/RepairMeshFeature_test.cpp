// The repair-mesh feature as a tool: the chain repairs one planted fault of
// each kind, the step count limits the chain, progress moves in equal steps
// and the chosen count is kept through the tree's stream block.

#include <gtest/gtest.h>

#include <vector>

#include "RepairMeshFixtures.h"
#include "editing/ORepairMeshFeatureUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "support/AdmeshReport.h"
#include "support/RecordingGauge.h"

namespace {

// The gauge a document would give.
class TGaugedRepairMesh : public TORepairMeshFeature {
 public:
  TGauge* GetGauge() override { return &Gauge; }
  TRecordingGauge Gauge;
};

std::vector<int32_t> Counts(TSysModel& m) {
  std::vector<int32_t> counts;
  for (int step = 1; step <= TORepairMeshFeature::kStepCount; ++step)
    counts.push_back(TORepairMeshFeature::CountRepairStep(step, m));
  return counts;
}

}  // namespace

TEST(RepairMeshFeature, TheWholeChainRemovesOneFaultOfEachKind) {
  TSysModel input, output;
  repairfix::MakeFaultyScan(input);
  const int32_t facets = input.Facets.Count, vertices = input.Vertices.Count;
  const bool links = input.LinksBuilt;
  const std::vector<int32_t> before = Counts(input);
  for (int step = 0; step < TORepairMeshFeature::kStepCount; ++step)
    EXPECT_GT(before[step], 0) << "step " << step + 1 << " finds its planted fault";
  // Counting changes no mesh and leaves the links as they were.
  EXPECT_EQ(input.Facets.Count, facets);
  EXPECT_EQ(input.Vertices.Count, vertices);
  EXPECT_EQ(input.LinksBuilt, links);
  EXPECT_EQ(TORepairMeshFeature::CountRepairStep(0, input), 0);
  EXPECT_EQ(TORepairMeshFeature::CountRepairStep(10, input), 0);

  TORepairMeshFeature f;
  EXPECT_EQ(f.RepairSteps, 9);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(Counts(output), std::vector<int32_t>(9, 0));
  const std::string r = meshopsfix::AdmeshReport(output);
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Degenerate facets", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets removed", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  }
}

TEST(RepairMeshFeature, RepairStepsLimitsTheChain) {
  TSysModel input;
  repairfix::MakeFaultyScan(input);
  const std::vector<int32_t> before = Counts(input);
  struct TCase {
    int32_t steps;
    int32_t repairedUpTo;
  };
  for (const TCase c : {TCase{0, 0}, TCase{-3, 0}, TCase{1, 1}, TCase{4, 4}}) {
    SCOPED_TRACE(c.steps);
    TSysModel output;
    TORepairMeshFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.RepairSteps = c.steps;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    if (c.repairedUpTo == 0) {
      // A plain copy, with its normals recomputed.
      EXPECT_EQ(output.Facets.Count, input.Facets.Count);
      EXPECT_EQ(Counts(output), before);
      continue;
    }
    const std::vector<int32_t> after = Counts(output);
    for (int step = 0; step < c.repairedUpTo; ++step) EXPECT_EQ(after[step], 0) << "step " << step + 1;
    // The blade is a step beyond every limit here.
    EXPECT_GT(after[8], 0);
  }
}

TEST(RepairMeshFeature, ProgressMovesInEqualStepsOverTheRange) {
  TSysModel input, output;
  meshfix::MakeSphere(input, 1);
  TGaugedRepairMesh f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.SetProgressMin(10);
  f.SetProgressMax(40);
  f.RepairSteps = 3;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(f.Gauge.positions, (std::vector<int32_t>{10, 20, 30, 40, 40}));
  // Without an output model the gauge still runs from end to end.
  TGaugedRepairMesh none;
  none.Rebuild();
  EXPECT_TRUE(none.GetRebuildSucceeded());
  EXPECT_EQ(none.Gauge.positions, (std::vector<int32_t>{0, 100}));
}

TEST(RepairMeshFeature, TheStepCountIsKeptInTheStreamBlock) {
  TORepairMeshFeature f;
  f.RepairSteps = 4;
  TMemoryStream stream;
  f.SaveToStream(stream);
  stream.SetPosition(0);
  TORepairMeshFeature g;
  g.LoadFromStream(stream);
  EXPECT_EQ(g.RepairSteps, 4);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  // A record without a block, as older trees wrote it: all nine steps.
  TMemoryStream empty;
  TORepairMeshFeature h;
  h.LoadFromStream(empty);
  EXPECT_EQ(h.RepairSteps, 9);
  int32_t result = 0;
  EXPECT_FLOAT_EQ(f.EstimateCost(2500, result), 2.5e6f);
  EXPECT_EQ(result, 2500);
}
