// The decimate operation: the classic method to a share or a count of a
// scan-like sphere (admesh's facet count, Open3D's manifold check), the new
// method's facet centroids within its deviation of the original (CGAL), and
// what the types that run nothing leave.

#include <gtest/gtest.h>

#include <string>

#include "editing/ODecimateOperationUnit.h"
#include "editing/OperationFixtures.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/AdmeshReport.h"
#include "support/TempDir.h"

namespace {

void Copy(TSysModel& from, TSysModel& to) {
  to.Assign(from);
  to.BuildVertexFacetLinks(/*UsePool=*/true);
}

}  // namespace

TEST(DecimateOperation, ClassicShareOfAScanSphereIsExactAndManifold) {
  TSysModel input, output;
  opfix::MakeScanSphere(input, 250, 201);
  ASSERT_EQ(input.Facets.Count, 100000);
  Copy(input, output);
  TODecimateOperation op;
  op.Settings.Type = 0;
  op.Settings.PercentageOfOriginal = 25;
  op.Run(output, &input, nullptr, 0, 100, /*HandOverOriginal=*/true, /*ReleaseInput=*/false);
  EXPECT_EQ(output.Facets.Count, 25000);
  const std::string report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of facets", false), 25000) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Degenerate facets", true), 0) << report;
  }
  meshopsfix::ExpectOpen3dManifold(output, "the decimated sphere");
}

TEST(DecimateOperation, ClassicCountAndTheTypesThatRunNothing) {
  TSysModel input, output;
  opfix::MakeScanSphere(input, 60, 41);
  Copy(input, output);
  TODecimateOperation op;
  op.Settings.Type = 1;
  op.Settings.TrianglesAfterCount = 1000;
  op.Run(output, &input, nullptr, 0, 100, true, false);
  EXPECT_EQ(output.Facets.Count, 1000);
  meshopsfix::ExpectAdmeshClosed(output);

  // Type 2 belongs to the new method: the classic one leaves the mesh, the
  // normals apart.
  Copy(input, output);
  for (TSysFacet* f : output.Facets) f->Normal = {0, 0, 0};
  op.Settings.Type = 2;
  op.Run(output, &input, nullptr, 0, 100, true, false);
  ASSERT_EQ(output.Facets.Count, input.Facets.Count);
  for (TSysFacet *f = output.Facets.First, *g = input.Facets.First; f; f = f->Next, g = g->Next) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(f->Vertex[k]->X, g->Vertex[k]->X);
      EXPECT_EQ(f->Vertex[k]->Z, g->Vertex[k]->Z);
    }
    EXPECT_NEAR(f->Normal.X, g->Normal.X, 1e-5f);
  }
  // Released input: the classic method runs even when the new one is asked.
  op.Settings.NewMethod = true;
  op.Settings.Type = 0;
  op.Settings.PercentageOfOriginal = 50;
  Copy(input, output);
  op.Run(output, nullptr, nullptr, 0, 100, true, /*ReleaseInput=*/true);
  EXPECT_EQ(output.Facets.Count, input.Facets.Count / 2);
}

TEST(DecimateOperation, NewMethodKeepsEveryFacetCentroidWithinTheDeviation) {
  TSysModel input, output;
  opfix::MakeScanSphere(input, 120, 81);
  Copy(input, output);
  TODecimateOperation op;
  op.Settings.NewMethod = true;
  op.Settings.Type = 2;
  op.Settings.DistFromOriginalThreshold = 0.01f;
  op.Run(output, &input, nullptr, 0, 100, true, false);
  EXPECT_LT(output.Facets.Count, input.Facets.Count * 3 / 4) << "the flat parts of a fine mesh go";
  const double far = holefix::CgalLargestDistance(input, output, /*centroids=*/false);
  const double farCentroid = holefix::CgalLargestDistance(input, output, /*centroids=*/true);
  // The collapse guard holds every changed facet's centroid within the
  // distance, which is what the method promises; a corner is not measured
  // itself and stands up to about twice as far off (0.0186 here).
  if (far >= 0) {
    RecordProperty("largest_vertex_distance", std::to_string(far));
    RecordProperty("largest_centroid_distance", std::to_string(farCentroid));
    EXPECT_LE(farCentroid, 0.01 + 1e-6);
    EXPECT_LE(far, 2 * 0.01);
  }
  const std::string holes = holefix::CgalHoles();
  if (!holes.empty()) {
    TTempDir dir;
    holefix::WriteOff(input, dir.File("in.off"));
    holefix::WriteOff(output, dir.File("out.off"));
    RecordProperty("hausdorff", std::to_string(holefix::CgalDistance(holes, dir.File("out.off"), dir.File("in.off"))));
  }
  meshopsfix::ExpectOpen3dManifold(output, "the new method's result");

  // A second run with the same original and no hand-over reuses it; without
  // an input a copy of the output stands in and is not kept.
  TSysModel again;
  Copy(input, again);
  op.Run(again, &input, nullptr, 0, 100, /*HandOverOriginal=*/false, false);
  EXPECT_EQ(again.Facets.Count, output.Facets.Count);
  Copy(input, again);
  op.Run(again, nullptr, nullptr, 0, 100, false, false);
  EXPECT_EQ(op.wyDecimateComponentA1.Search, nullptr);
}

TEST(DecimateOperation, CountAndPercentageFollowEachOther) {
  EXPECT_EQ(TODecimateOperation::CountForPercentage(50, 10000), 5000);
  EXPECT_EQ(TODecimateOperation::PercentageForCount(2500, 10000), 25);
  EXPECT_EQ(TODecimateOperation::PercentageForCount(2500, 0), 0);
}
