// The scan containers on small synthetic scans: which steps run for which
// switches, the gauge ranges they get, what the output model holds
// afterwards, and the failures (restored output, wrapped message, cancel).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ScanLineFixtures.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "scanproc/features/OHoleCloseContainerFeatureUnit.h"
#include "scanproc/features/OTriangulateContainerFeatureUnit.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "support/RecordingGauge.h"

namespace {

// Two overlapping sub-scans of a gently curved patch (a cylinder of radius
// 200 about the linear axis, with one bump so that no motion slides the
// patch onto itself), each line a fan of points 0.5 apart, lines 0.5
// apart; the second sub-scan lies half a spacing off the first.
double PatchRadius(double theta, double x) {
  // Arc length along the radius-200 cylinder, measured from the bump's centre at theta 0.25, and
  // distance along the axis from x = -4. The default sweep runs theta from 0.2 to just under 0.3
  // (u from -10 to about 9.5) and x from 0 to -7.75, so the bump sits near the middle of the
  // patch.
  const double u = (theta - 0.25) * 200, w = x + 4;
  // The bump is a dent towards the axis: the radius is 198 at its centre, about 199.55 at a
  // distance of 3 and practically 200 at the patch's edge.
  return 200 - 2.0 * std::exp(-(u * u + w * w) / 6);
}

// Fills m with two sub-scans of lines * points points each, 1280 in all with the defaults. Points
// are appended in scanning order, and sub-scan and line numbers both start at 0.
void MakeSweepScan(TSysModel& m, TkuCalibrationComponentA& c, int32_t lines = 16, int32_t points = 40) {
  const scantest::TLaserFrame f = scantest::LaserFrameOf(c);
  for (int16_t subscan = 0; subscan < 2; ++subscan)
    for (int32_t l = 0; l < lines; ++l)
      for (int32_t k = 0; k < points; ++k) {
        // The offset of 0.25 is half the line spacing. Below, 0.0025 rad on radius 200 is the 0.5
        // point spacing and 0.00125 rad is half of it, so the points of sub-scan 1 fall in the
        // middle of the grid squares of sub-scan 0.
        const double linear = 0.25 * subscan + 0.5 * l;
        const double theta = 0.2 + 0.00125 * subscan + 0.0025 * k;
        const TScanAxisPosition pos{0, static_cast<float>(linear), 0, 0};
        // The object's x runs against the linear axis, so the radius is looked up at -linear. The
        // alignment test looks it up by a vertex's X and relies on this sign.
        scantest::AddScanPoint(m, c, scantest::FanPoint(f, theta, PatchRadius(theta, -linear)), pos,
                               static_cast<int16_t>(l), subscan, 30, 3);
      }
}

// The feature keeps plain pointers to the calibration and to both models, so these are declared
// before it: members are destroyed in reverse order, and the feature goes first.
struct TContainerRun {
  std::unique_ptr<TkuCalibrationComponentA> Calibration = scantest::MakeCalibration();
  TSysModel Input, Output;
  TOTriangulateContainerFeature Feature;
  // Only a view of the gauge that the feature owns. It is valid until FThreadGauge is assigned
  // again, as the cancel test does; after that it must not be read.
  TRecordingGauge* Gauge = nullptr;

  TContainerRun() {
    MakeSweepScan(Input, *Calibration);
    Feature.Calibration = Calibration.get();
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    auto gauge = std::make_unique<TRecordingGauge>();
    // The pointer has to be taken before the move, which leaves the local unique_ptr null.
    Gauge = gauge.get();
    Feature.FThreadGauge = std::move(gauge);
    // The sweep is coarse (0.5): the projection triangulation needs a
    // wider reach than a scan's 0.5.
    Feature.MaxTriangulateRadius = 1.2;
    // Cells of 0.1 are finer than the 0.35 or so between neighbouring points of the two sub-scans,
    // so a cell holds hardly more than one point. That is why a cluster of one must be enough
    // here.
    Feature.ReducePointDist = 0.1f;
    Feature.ReduceMinClusterSize = 1;
    Feature.HoleCloseMaxBoundaryLength = 0;
    // Nothing to align or average on a synthetic patch the tests check
    // separately; each case switches on what it looks at.
    Feature.IsAlignSubscans = false;
  }
  // Sets all six step switches in one call, so a case never depends on the feature's defaults. The
  // arguments are plain bools in the order the steps have in the progress test below; swapping two
  // of them still compiles.
  void Switches(bool neighbourhood, bool align, bool occlusion, bool swap, bool triangulate, bool average) {
    Feature.IsTriangulateNeighbourhood = neighbourhood;
    Feature.IsAlignSubscans = align;
    Feature.IsCheckOcclusion = occlusion;
    Feature.IsSwapEdges = swap;
    Feature.IsTriangulate = triangulate;
    Feature.IsAverageSubscans = average;
  }
};

// Counts the facets with the lowest flag bit set, which marks a selected facet. The comparison
// gives 0 or 1, so other flag bits do not distort the sum.
int32_t SelectedFacets(const TSysModel& m) {
  int32_t n = 0;
  for (const TSysFacet* f : m.Facets) n += (f->Flags & 1) != 0;
  return n;
}

// Pins the number and the order of the published properties by sampling both ends and two
// neighbours in between. Adding or moving a property means changing these numbers. Calibration has
// to stay out of the list because that list decides what a tree file stores.
TEST(TriangulateContainer, PublishedPropertiesInOrderWithoutTheCalibration) {
  TOTriangulateContainerFeature f;
  std::vector<std::string> names;
  for (const TPropInfo* p : f.ClassType()->Properties()) names.push_back(p->Name);
  ASSERT_EQ(names.size(), 51u);
  EXPECT_EQ(names.front(), "IsTriangulateNeighbourhood");
  EXPECT_EQ(names[8], "CalibFile");
  EXPECT_EQ(names[9], "NeighbourhoodFactor");
  EXPECT_EQ(names.back(), "DecimatePercent");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Calibration"), 0);
  EXPECT_EQ(FeatureClassName(afOTriangulateContainer), "TOTriangulateContainerFeature");
  EXPECT_EQ(FeatureClassName(afOHoleCloseContainer), "TOHoleCloseContainerFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOTriangulateContainerFeature"));
  EXPECT_TRUE(IsFeatureClassRegistered("TOHoleCloseContainerFeature"));
  EXPECT_EQ(f.FormClass(), "TOTriangulateContainerFeatureBaseForm");
}

// The gauge is split by the number of switches that are on, with the bounds cut to whole numbers:
// three steps end at 33, 66 and 100, six at 16, 33, 50, 66, 83 and 100. The last range ends at
// exactly 100 in each case.
TEST(TriangulateContainer, ProgressIsSharedEvenlyAndResetAfterEveryRun) {
  struct TCase {
    bool switches[6];
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  const TCase cases[] = {
      {{true, false, true, false, true, false}, {{0, 33}, {33, 66}, {66, 100}}},
      {{true, true, true, true, true, true}, {{0, 16}, {16, 33}, {33, 50}, {50, 66}, {66, 83}, {83, 100}}},
      {{false, false, false, false, true, false}, {{0, 100}}},
  };
  for (const TCase& c : cases) {
    TOTriangulateContainerFeature f;
    f.IsTriangulateNeighbourhood = c.switches[0];
    f.IsAlignSubscans = c.switches[1];
    f.IsCheckOcclusion = c.switches[2];
    f.IsSwapEdges = c.switches[3];
    f.IsTriangulate = c.switches[4];
    f.IsAverageSubscans = c.switches[5];
    // One slot for each enabled step. Each call to NextProgressRange hands out one range and moves
    // on to the next, so the number of calls has to match the number of steps.
    std::vector<std::pair<int32_t, int32_t>> got(c.ranges.size());
    for (auto& [from, to] : got) f.NextProgressRange(from, to);
    EXPECT_EQ(got, c.ranges);
    f.ResetProgress();
    // Starting from -1 shows that the call really wrote a 0 and did not just leave the variable
    // alone.
    int32_t from = -1, to = -1;
    f.NextProgressRange(from, to);
    EXPECT_EQ(from, 0) << "a reset starts counting at 0 again";
  }
}

// Runs complete rebuilds and tells the possible outputs apart by their vertex and facet counts.
// Alignment and occlusion stay off in all cases, so they are not part of the table.
TEST(TriangulateContainer, SwitchesDecideWhatTheOutputHolds) {
  // Each case: the switches, then what the output must be.
  enum TExpect { kInputCopy, kScanMesh, kWorkMesh, kEmpty };
  struct TCase {
    const char* name;
    bool neighbourhood, swap, triangulate, average;
    int32_t iterations, reduceType, refine;
    TExpect expect;
  };
  // The two debug rows differ only in averaging: with 40 iterations and averaging on, the output
  // is the scan's own mesh; with averaging off it is the work mesh. The iteration count of -1 in
  // the other rows leaves this choice to the switches.
  const TCase cases[] = {
      {"all off", false, false, false, false, -1, 0, 2, kInputCopy},
      {"triangulate off", true, true, false, true, -1, 0, 2, kScanMesh},
      {"averaging off", true, false, true, false, -1, 0, 2, kWorkMesh},
      {"averaging on", true, false, true, true, -1, 0, 2, kWorkMesh},
      {"debug iterations with averaging", true, false, true, true, 40, 0, 2, kScanMesh},
      {"debug iterations alone", true, false, true, false, 40, 0, 2, kWorkMesh},
      {"reduce type 2", true, false, true, false, -1, 2, 2, kEmpty},
      {"reduce type 1", true, false, true, false, -1, 1, 0, kWorkMesh},
      {"no refinement", true, false, true, false, -1, 0, 0, kWorkMesh},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TContainerRun run;
    run.Switches(c.neighbourhood, false, false, c.swap, c.triangulate, c.average);
    run.Feature.TriangulateIterations = c.iterations;
    run.Feature.ReduceType = c.reduceType;
    run.Feature.RefineIterations = c.refine;
    run.Feature.Rebuild();
    EXPECT_TRUE(run.Feature.GetRebuildSucceeded());
    TSysModel& out = run.Output;
    switch (c.expect) {
      case kInputCopy:
        EXPECT_EQ(out.Vertices.Count, run.Input.Vertices.Count);
        EXPECT_EQ(out.Facets.Count, 0);
        break;
      case kScanMesh:
        // Steps 1 to 4 only: every scan point is still there, joined by
        // the neighbourhood triangulation's strips.
        EXPECT_EQ(out.Vertices.Count, run.Input.Vertices.Count);
        EXPECT_GT(out.Facets.Count, run.Input.Vertices.Count);
        break;
      case kWorkMesh:
        EXPECT_GT(out.Facets.Count, 0);
        // The work mesh has points of its own, so a count equal to the scan's would mean that the
        // scan mesh was shown instead.
        EXPECT_NE(out.Vertices.Count, run.Input.Vertices.Count);
        EXPECT_EQ(SelectedFacets(out), 0) << "the facets' selection is cleared";
        break;
      case kEmpty:
        EXPECT_EQ(out.Vertices.Count, 0);
        break;
    }
    ASSERT_FALSE(run.Gauge->positions.empty());
    EXPECT_EQ(run.Gauge->positions.back(), 0) << "the gauge is reset at the end";
    // With all switches off no step takes a progress range, so the gauge need not reach 100. In
    // the other cases 100 must occur somewhere before the final reset to 0.
    if (c.expect != kInputCopy) {
      EXPECT_NE(std::find(run.Gauge->positions.begin(), run.Gauge->positions.end(), 100), run.Gauge->positions.end());
    }
  }
}

// The decimation keeps the same share of the facets in each run, so the factor of four per pass
// survives it: 200 facets without refinement would become about 800 with one pass and 3200 with
// two.
TEST(TriangulateContainer, RefinementAndDecimationShapeTheWorkMesh) {
  // The same scan with 0, 1 and 2 refinement passes before the decimation
  // to 25 %: every pass quadruples the facets.
  int32_t facets[3] = {};
  for (int32_t refine = 0; refine < 3; ++refine) {
    TContainerRun run;
    run.Switches(true, false, false, false, true, false);
    run.Feature.RefineIterations = refine;
    run.Feature.Rebuild();
    facets[refine] = run.Output.Facets.Count;
  }
  // A floor for the comparison: with only a handful of facets, rounding in the decimation could
  // exceed the 5 % allowed below.
  ASSERT_GT(facets[0], 100);
  // The tolerance is 5 % of the measured count. With facets[0] = 200, anything from 762 to 842
  // would pass for one refinement pass.
  EXPECT_NEAR(facets[1], 4.0 * facets[0], 0.05 * facets[1]);
  EXPECT_NEAR(facets[2], 16.0 * facets[0], 0.05 * facets[2]);
}

// Neighbourhood, swap and triangulate are the three steps switched on, which gives the ranges 0 to
// 33, 33 to 66 and 66 to 100.
TEST(TriangulateContainer, ThreeStepsFillTheGaugeInThirds) {
  TContainerRun run;
  run.Switches(true, false, false, true, true, false);
  run.Feature.Rebuild();
  const std::vector<int32_t>& p = run.Gauge->positions;
  for (int32_t mark : {33, 66, 100}) EXPECT_NE(std::find(p.begin(), p.end(), mark), p.end()) << mark;
  // The steps do not go back past the start of their range.
  const auto at66 = std::find(p.begin(), p.end(), 66);
  // The last recorded position is the reset to 0 at the end of the rebuild, so it is left out of
  // the check.
  EXPECT_TRUE(std::all_of(at66, p.end() - 1, [](int32_t v) { return v >= 66; }));
}

TEST(TriangulateContainer, FailuresRestoreTheInputAndAreWrapped) {
  // A point without extended scan data makes the sub-scan alignment raise.
  TContainerRun run;
  // Alignment has to be on here, because it is the step that trips over the point added below.
  run.Switches(true, true, false, false, false, false);
  run.Input.AddVertex({0, 0, 0});
  try {
    run.Feature.Rebuild();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // rfind with start position 0 can only match at the beginning, so this tests for the prefix
    // and leaves the wrapped inner message open.
    EXPECT_EQ(std::string(e.what()).rfind("Unable to rebuild triangulate container: ", 0), 0u) << e.what();
  }
  EXPECT_FALSE(run.Feature.GetRebuildSucceeded());
  // Both counts include the added point, 1281 in all, so the output is a copy of the input as it
  // stood when the rebuild failed.
  EXPECT_EQ(run.Output.Vertices.Count, run.Input.Vertices.Count);
  EXPECT_EQ(run.Output.Facets.Count, 0) << "the output shows the unprocessed scan";
  EXPECT_EQ(run.Gauge->positions.back(), 0);
  // The progress counter is state of the feature that outlives a rebuild. If a failed run left it
  // standing, the next one would begin in the middle of the gauge.
  int32_t from = -1, to = -1;
  run.Feature.NextProgressRange(from, to);
  EXPECT_EQ(from, 0) << "the next rebuild counts from 0";
}

TEST(TriangulateContainer, AScanTooCoarseToTriangulateFailsSayingWhy) {
  // Points too sparse for the reduction's clusters, or further apart than
  // the triangulation reaches, would leave an empty mesh in the scan's
  // place.
  struct TCase {
    const char* Name;
    int32_t MinClusterSize;
    double Radius;
    std::string Says;
  };
  // The expected texts carry the settings of the run: 0.10 is ReducePointDist from the fixture, 50
  // and 0.05 come from the row itself. The second row fails because even the nearest points of the
  // two sub-scans are about 0.35 apart.
  const TCase cases[] = {
      {"no cluster big enough", 50, 1.2, "no cell of 0.10 mm holds the 50 points the reduction keeps"},
      {"radius below the spacing", 1, 0.05, "too far apart to be joined within the triangulation radius of 0.05 mm"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TContainerRun run;
    run.Switches(true, false, false, false, true, false);
    run.Feature.ReduceMinClusterSize = c.MinClusterSize;
    run.Feature.MaxTriangulateRadius = c.Radius;
    // Stays empty if nothing is thrown, and then the prefix check fails, so no separate FAIL is
    // needed.
    std::string message;
    try {
      run.Feature.Rebuild();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message.rfind("Unable to rebuild triangulate container: The scan is too coarse to triangulate: ", 0), 0u)
        << message;
    EXPECT_NE(message.find(c.Says), std::string::npos) << message;
    EXPECT_FALSE(run.Feature.GetRebuildSucceeded());
    EXPECT_EQ(run.Output.Vertices.Count, run.Input.Vertices.Count) << "the scan's points are shown";
  }
}

// A cancel travels as EAbort thrown out of the gauge. It must reach the caller as that type,
// without the "Unable to rebuild" wrapping that other failures get, while the output is restored
// in the same way.
TEST(TriangulateContainer, CancelStaysSilentAndRestoresTheInput) {
  class TCancellingGauge : public TGauge {
   public:
    void SetProgress(int32_t value) override {
      // The first of the three steps covers 0 to 33, so the throw comes at the latest when that
      // step reports its end, before the output is complete.
      if (value > 20) throw EAbort();
      TGauge::SetProgress(value);
    }
  };
  TContainerRun run;
  run.Switches(true, false, false, true, true, false);
  // This destroys the recording gauge of the fixture, so run.Gauge is dangling from here on and
  // the test does not touch it.
  run.Feature.FThreadGauge = std::make_unique<TCancellingGauge>();
  EXPECT_THROW(run.Feature.Rebuild(), EAbort);
  EXPECT_EQ(run.Output.Facets.Count, 0);
  EXPECT_EQ(run.Output.Vertices.Count, run.Input.Vertices.Count);
}

// Two ways to build nothing. Without an output model the feature still ends in the state rsBuilt,
// though not as succeeded. When the check refuses, the output is left as it was, here empty,
// whereas a failed rebuild puts the input's points there.
TEST(TriangulateContainer, WithoutOutputOrWhenRefusedNothingIsBuilt) {
  TContainerRun run;
  run.Feature.SetOutputModel(nullptr);
  run.Feature.Rebuild();
  EXPECT_FALSE(run.Feature.GetRebuildSucceeded());
  EXPECT_EQ(run.Feature.GetState(), rsBuilt);

  TContainerRun refused;
  refused.Feature.FOnCheck = [](TObject*) { return false; };
  refused.Feature.Rebuild();
  EXPECT_FALSE(refused.Feature.GetRebuildSucceeded());
  EXPECT_EQ(refused.Output.Vertices.Count, 0);
}

TEST(TriangulateContainer, SubscansAreAlignedThroughTheAssignedCalibration) {
  // Sub-scan 1 lies 0.05 off the patch along the scan directions; there is
  // no calibration file, only the assigned calibration object.
  TContainerRun run;
  run.Switches(true, true, false, false, false, false);
  // With the file name empty, the assigned Calibration object is the only source the alignment can
  // use.
  run.Feature.CalibFile.clear();
  for (TSysVertex* v : run.Input.Vertices)
    if (SubscanOf(*ExtendedScanDataOf(v)) == 1)
      v->SetPosition(VectorAdd3f(v->Position(), VectorScale3f(ExtendedScanDataOf(v)->ScanDirection, 0.05f)));
  // How far sub-scan 1 lies inside the patch, on average.
  const scantest::TLaserFrame frame = scantest::LaserFrameOf(*run.Calibration);
  // A point on the cylinder's axis in object coordinates: the origin of the laser fan, mapped with
  // all scanner axes at 0. Only its Y and Z are used, since the axis runs along X.
  TVector3d axis;
  run.Calibration->ScannerToObject(frame.Origin, TScanAxisPosition{0, 0, 0, 0}, axis);
  // Mean of the ideal radius minus the actual one over sub-scan 1; positive means inside the
  // patch. If a model held no point of sub-scan 1, the result would be NaN and the checks below
  // would fail.
  const auto gap = [&axis, &frame](TSysModel& m) {
    double sum = 0;
    int32_t n = 0;
    for (TSysVertex* v : m.Vertices) {
      if (SubscanOf(*ExtendedScanDataOf(v)) != 1) continue;
      const TVector3d d{0, v->Y - axis.Y, v->Z - axis.Z};
      // The angle is measured in the same E1/E2 frame that the points were made from, so it gives
      // back the theta that PatchRadius expects, bump included.
      const double theta = std::atan2(VectorDot3d(d, frame.E2), VectorDot3d(d, frame.E1));
      sum += PatchRadius(theta, v->X) - std::sqrt(VectorDot3d(d, d));
      ++n;
    }
    return sum / n;
  };
  // Checks the setup first: the shift along the scan directions must really show as 0.05 towards
  // the axis. Otherwise the small gap after the rebuild would prove nothing.
  ASSERT_NEAR(gap(run.Input), 0.05, 0.005);
  run.Feature.Rebuild();
  EXPECT_LT(std::fabs(gap(run.Output)), 0.01);
}

// With only the neighbourhood step on, the output keeps the scan's vertices in their order, so
// input and output can be walked side by side to see how each scan direction changed.
TEST(TriangulateContainer, ScanVectorsBecomeTheMeshNormals) {
  TContainerRun run;
  run.Switches(true, false, false, false, false, false);
  run.Feature.Rebuild();
  ASSERT_GT(run.Output.Facets.Count, 0);
  run.Output.RecalcNormals(nullptr, true, true);
  int32_t checked = 0, turned = 0;
  auto input = run.Input.Vertices.begin();
  for (TSysVertex* v : run.Output.Vertices) {
    const TVector3f was = ExtendedScanDataOf(*input)->ScanDirection;
    // The input iterator has to move on before the continue below; otherwise the pairs would be
    // out of step after the first vertex without facets.
    ++input;
    // A vertex that belongs to no facet has no surface normal to take over, so it is not judged.
    if (FacetCountOf(v) == 0) continue;
    const TVector3f d = ExtendedScanDataOf(v)->ScanDirection;
    EXPECT_NEAR(VectorDot3f(d, d), 1.0f, 1e-4f);
    // The laser's direction and the surface normal part on the bump.
    if (VectorDot3f(d, was) < 0.999f) ++turned;
    // A dot product of 0.9 allows about 26 degrees between the vertex direction and each adjoining
    // facet. The 0.999 above counts a direction as turned from about 2.6 degrees on.
    for (const TSysFacet* f : FacetsOf(v)) EXPECT_GT(VectorDot3f(d, f->Normal), 0.9f);
    ++checked;
  }
  EXPECT_GT(checked, run.Input.Vertices.Count / 2);
  EXPECT_GT(turned, 20);
}

// ---- Hole-close container

struct THoleRun {
  TSysModel Input, Output;
  TOHoleCloseContainerFeature Feature;
  TRecordingGauge* Gauge = nullptr;
  THoleRun() {
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    auto gauge = std::make_unique<TRecordingGauge>();
    Gauge = gauge.get();
    Feature.FThreadGauge = std::move(gauge);
  }
  // The input: a sphere with a large rim (the "scan's open side") and one
  // or two small holes.
  void HoledSphere(bool thirdHole) {
    // A sphere of radius 10 about the origin, with the large hole at the z pole and the small ones
    // where the x and y axes leave it. The input therefore has two boundary loops, or three with
    // thirdHole.
    holefix::MakeRoundSphere(Input, 4, 10.0f);
    Input.BuildVertexFacetLinks(true);
    holefix::CutHole(Input, {0, 0, 10}, 6.0f);
    holefix::CutHole(Input, {10, 0, 0}, 2.0f);
    if (thirdHole) holefix::CutHole(Input, {0, 10, 0}, 2.0f);
  }
  // Counts the open boundary loops of the output, 0 for a closed mesh. The vertex-facet links are
  // rebuilt first, since the loops are searched through them and the rebuild has changed the
  // facets.
  int32_t Loops() {
    Output.BuildVertexFacetLinks(true);
    TSysBoundaryList loops;
    BuildBoundaryLoops(&Output, loops);
    return loops.Count;
  }
};

// An iteration takes two ranges, one to extend and one to close, and a last range up to 100
// follows. The table does not grow beyond two iterations: with three, the sixth call already gets
// the empty range 100 to 100.
TEST(HoleCloseContainer, ProgressTableAndItsLastEntryRepeated) {
  struct TCase {
    int32_t iterations;
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  const TCase cases[] = {
      {0, {{0, 100}, {100, 100}}},
      {1, {{0, 45}, {45, 90}, {90, 100}, {100, 100}}},
      {2, {{0, 40}, {40, 80}, {80, 85}, {85, 90}, {90, 100}, {100, 100}, {100, 100}}},
      {3, {{0, 40}, {40, 80}, {80, 85}, {85, 90}, {90, 100}, {100, 100}}},
  };
  for (const TCase& c : cases) {
    TOHoleCloseContainerFeature f;
    f.Iterations = c.iterations;
    std::vector<std::pair<int32_t, int32_t>> got(c.ranges.size());
    for (auto& [from, to] : got) f.NextProgressRange(from, to);
    EXPECT_EQ(got, c.ranges) << c.iterations;
  }
}

TEST(HoleCloseContainer, IterationsAndSwitchesDecideWhatCloses) {
  struct TCase {
    const char* name;
    int32_t iterations;
    bool extend, close, skipLargest, unselect;
    double closeMax;
    int32_t loopsLeft;
  };
  // The input has three loops. One left means that the small holes closed and the largest was
  // spared, none that the largest closed as well, and three that nothing closed. The last row
  // shows that extending alone closes no hole.
  const TCase cases[] = {
      {"two iterations", 2, true, true, true, false, 100, 1},
      {"one iteration", 1, true, true, true, true, 100, 1},
      {"close only", 1, false, true, true, false, 100, 1},
      {"largest closed too", 1, false, true, false, false, 1000, 0},
      {"limit below every loop", 1, false, true, true, false, 0.01, 3},
      {"no iterations", 0, true, true, true, false, 100, 3},
      {"close off", 2, true, false, true, false, 100, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    THoleRun run;
    run.HoledSphere(true);
    run.Feature.Iterations = c.iterations;
    run.Feature.IsExtendHoles = c.extend;
    run.Feature.IsCloseHoles = c.close;
    run.Feature.IsSkipLargest = c.skipLargest;
    run.Feature.IsUnselectNewFacets = c.unselect;
    run.Feature.HoleCloseMaxBoundaryLength = c.closeMax;
    run.Feature.Rebuild();
    EXPECT_TRUE(run.Feature.GetRebuildSucceeded());
    EXPECT_EQ(run.Loops(), c.loopsLeft);
    const int32_t selected = SelectedFacets(run.Output);
    // No selected facets are expected if the selection is cleared, if closing is off or never
    // runs, or if all three loops remain and so no facet was added. In the other rows the new
    // facets must still be selected.
    if (c.unselect || !c.close || c.iterations == 0 || c.loopsLeft == 3)
      EXPECT_EQ(selected, 0);
    else
      EXPECT_GT(selected, 0) << "the new facets stay selected";
    ASSERT_FALSE(run.Gauge->positions.empty());
    EXPECT_EQ(run.Gauge->positions.back(), 100);
  }
}

TEST(HoleCloseContainer, RebuildWalksTheProgressTableInOrder) {
  // Both operations in every iteration: each extension and each closing
  // takes the next range of the table, so the gauge passes every entry in
  // order and never runs back into a range already done. (The fairing
  // after the iterations runs its own passes over the whole gauge.)
  struct TCase {
    int32_t iterations;
    std::vector<int32_t> entries;
  };
  // The upper ends of the ranges in the progress table for the same iteration counts.
  const TCase cases[] = {{0, {100}}, {1, {45, 90, 100}}, {2, {40, 80, 85, 90, 100}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.iterations);
    THoleRun run;
    run.HoledSphere(false);
    run.Feature.Iterations = c.iterations;
    // Leaves out the fairing, whose own passes over the whole gauge would take it back below
    // entries already reached.
    run.Feature.IsAddVertices = false;
    run.Feature.Rebuild();
    ASSERT_TRUE(run.Feature.GetRebuildSucceeded());
    const std::vector<int32_t>& p = run.Gauge->positions;
    auto at = p.begin();
    for (int32_t entry : c.entries) {
      // The search goes on from the previous hit, so the entries have to turn up in this order.
      // With two iterations, for example, 80 must come after 40, and nothing below 80 may follow
      // it.
      at = std::find(at, p.end(), entry);
      ASSERT_NE(at, p.end()) << "the gauge never reached " << entry;
      EXPECT_TRUE(std::all_of(at, p.end(), [entry](int32_t v) { return v >= entry; })) << "back below " << entry;
    }
    EXPECT_EQ(p.back(), 100);
    int32_t from = -1, to = -1;
    run.Feature.NextProgressRange(from, to);
    EXPECT_EQ(from, 0) << "the table starts again after the rebuild";
  }
}

TEST(HoleCloseContainer, FacetsOfEveryIterationEndSelected) {
  // The second iteration finds nothing more to close; what the first made
  // must still be selected after it (the extension copies the mesh).
  int32_t selected[2] = {};
  for (int32_t iterations : {1, 2}) {
    THoleRun run;
    run.HoledSphere(false);
    run.Feature.Iterations = iterations;
    run.Feature.IsAddVertices = false;
    run.Feature.Rebuild();
    selected[iterations - 1] = SelectedFacets(run.Output);
  }
  // Without this, two runs that selected nothing would satisfy the comparison below.
  EXPECT_GT(selected[0], 0);
  EXPECT_EQ(selected[1], selected[0]);
}

TEST(HoleCloseContainer, PointCloudFailsWrappedWithTheInputRestored) {
  THoleRun run;
  // Points without any facet are what makes the model a point cloud; the extension is the
  // operation that refuses it.
  for (int i = 0; i < 10; ++i) run.Input.AddVertex({float(i), 0, 0});
  // A leftover from before the rebuild. The count of 10 further down shows that restoring replaces
  // the old content: appending would give 11, and leaving the output alone would give 1.
  run.Output.AddVertex({5, 5, 5});
  try {
    run.Feature.Rebuild();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unable to rebuild hold close container: Model is a point cloud");
  }
  EXPECT_FALSE(run.Feature.GetRebuildSucceeded());
  EXPECT_EQ(run.Output.Vertices.Count, 10);
  // Without extension nothing fails on a point cloud.
  run.Feature.IsExtendHoles = false;
  // The same feature is used again after its failure, so this also shows that a failed rebuild
  // does not block the next one.
  run.Feature.Rebuild();
  EXPECT_TRUE(run.Feature.GetRebuildSucceeded());
}

TEST(HoleCloseContainer, IslandsAreClosedOneByOneAndTinyPartsGo) {
  THoleRun run;
  // The spheres span x from -10 to 10 and from 20 to 40, so they do not touch and count as
  // separate islands.
  for (float shift : {0.0f, 30.0f}) {
    TSysModel part;
    holefix::MakeRoundSphere(part, 3, 10.0f);
    part.BuildVertexFacetLinks(true);
    holefix::CutHole(part, {0, 0, 10}, 5.0f);
    holefix::CutHole(part, {10, 0, 0}, 2.5f);
    // Shifted only after the cutting, because the hole positions refer to a sphere about the
    // origin.
    for (TSysVertex* v : part.Vertices) v->X += shift;
    run.Input.AppendModel(part, false);
  }
  TSysVertex* a = run.Input.AddVertex({100, 0, 0});
  TSysVertex* b = run.Input.AddVertex({101, 0, 0});
  TSysVertex* c = run.Input.AddVertex({100, 1, 0});
  TSysVertex* d = run.Input.AddVertex({101, 1, 0});
  run.Input.AddFacet(a, b, c);
  // Walks the shared edge from c to b, against the b to c of the first facet, so both facets face
  // the same way.
  run.Input.AddFacet(b, d, c);
  run.Input.RecalcNormals(nullptr, true, true);
  run.Feature.IsConsiderIslands = true;
  run.Feature.Iterations = 1;
  run.Feature.IsExtendHoles = false;
  run.Feature.Rebuild();
  ASSERT_TRUE(run.Feature.GetRebuildSucceeded());
  // Each sphere keeps its own largest loop; the two-facet part is gone.
  EXPECT_EQ(run.Loops(), 2);
  // The spheres end at x = 40 and the small part starts at 100, so 90 separates the two.
  for (const TSysVertex* v : run.Output.Vertices) EXPECT_LT(v->X, 90);
  EXPECT_GT(SelectedFacets(run.Output), 0);
  EXPECT_EQ(run.Output.DisplayFlags, 16);
}

TEST(HoleCloseContainer, PreviewShowsTheBoundariesShortEnoughToExtend) {
  THoleRun run;
  run.HoledSphere(true);
  run.Feature.HoleExtendMaxBoundaryLength = 30;
  // Copies the input to the output and collects its boundary loops, but extends nothing: the facet
  // count stays the same. The calls to UpdateSelectedBoundaries below only judge the collected
  // loops again by the new limit, so the total remains 3 while the selected number goes from 2 to
  // 3 and then to 0.
  run.Feature.ReloadHoleExtension();
  EXPECT_EQ(run.Feature.GetBoundaryCount(), 3);
  EXPECT_EQ(run.Feature.GetBoundarySelected(), 2);
  EXPECT_EQ(run.Output.Facets.Count, run.Input.Facets.Count);
  EXPECT_EQ(run.Output.BoundaryLineWidth, 3);
  EXPECT_TRUE(run.Output.DisplayFlags & 16);
  int32_t highlighted = 0;
  for (TSysEdgeVertexPtrList* loop : run.Output.Boundaries) highlighted += loop->Highlighted;
  // The loops drawn highlighted must agree in number with GetBoundarySelected, since the preview
  // shows the same choice in both places.
  EXPECT_EQ(highlighted, 2);
  run.Feature.HoleExtendMaxBoundaryLength = 1000;
  run.Feature.UpdateSelectedBoundaries();
  EXPECT_EQ(run.Feature.GetBoundarySelected(), 3);
  run.Feature.HoleExtendMaxBoundaryLength = 1;
  run.Feature.UpdateSelectedBoundaries();
  EXPECT_EQ(run.Feature.GetBoundarySelected(), 0);
  EXPECT_EQ(run.Feature.GetBoundaryCount(), 3);
}

// Every published read-write property gets a value other than its default.
void ChangeEveryProperty(TObject& feature) {
  for (const TPropInfo* p : feature.ClassType()->Properties()) {
    // Inherited properties are passed over; only those declared by the feature's own class are
    // changed.
    if (!p->Readable || !p->Writable || p->DeclaringClass != feature.ClassType()) continue;
    // An enumeration is switched between 0 and 1 because adding 7, as for other ordinals, could
    // leave its range.
    if (p->GetOrd && p->Kind == TTypeKind::tkEnumeration)
      p->SetOrd(feature, p->GetOrd(feature) == 0 ? 1 : 0);
    else if (p->GetOrd)
      p->SetOrd(feature, p->GetOrd(feature) + 7);
    else if (p->GetFloat)
      p->SetFloat(feature, p->GetFloat(feature) + 0.25L);
    else if (p->GetStr)
      p->SetStr(feature, "calib/" + p->Name + ".xml");
  }
}

// Renders each readable property as name=value, inherited ones included, so that two features can
// be compared as lists. Floats are written with six decimals, so smaller differences go unnoticed;
// a property with none of the three getters shows as "?" and is compared by name only.
std::vector<std::string> PropertyTexts(const TObject& feature) {
  std::vector<std::string> texts;
  for (const TPropInfo* p : feature.ClassType()->Properties()) {
    if (!p->Readable) continue;
    std::string value = p->GetOrd     ? std::to_string(p->GetOrd(feature))
                        : p->GetFloat ? std::to_string(static_cast<double>(p->GetFloat(feature)))
                        : p->GetStr   ? p->GetStr(feature)
                                      : std::string("?");
    texts.push_back(p->Name + "=" + value);
  }
  return texts;
}

TEST(ScanContainers, TreeFileKeepsEveryPropertyButNotTheCalibration) {
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TAssyForm doc, target;
  doc.InitFeatureTree();
  target.InitFeatureTree();
  TObject* triangulate = doc.InsertFeature(afOTriangulateContainer, doc.GetRootItem(), "NONE", false, false, false);
  // The hole-close container goes below the triangulate container in the tree, so the file also
  // has to keep the nesting.
  TObject* holes = doc.InsertFeature(afOHoleCloseContainer, GetFeatureInterface(triangulate)->GetTreeItem(), "NONE",
                                     false, false, false);
  ASSERT_NE(dynamic_cast<TOTriangulateContainerFeature*>(triangulate), nullptr);
  ASSERT_NE(dynamic_cast<TOHoleCloseContainerFeature*>(holes), nullptr);
  const std::vector<std::string> defaults = PropertyTexts(*triangulate);
  ChangeEveryProperty(*triangulate);
  ChangeEveryProperty(*holes);
  // Makes sure that the values really changed. With defaults on both sides, the comparison after
  // reading would also pass for properties the file had lost.
  ASSERT_NE(PropertyTexts(*triangulate), defaults);
  auto calibration = scantest::MakeCalibration();
  dynamic_cast<TOTriangulateContainerFeature*>(triangulate)->Calibration = calibration.get();

  TGlobalMordanaProperty settings;
  const std::vector<uint8_t> bytes = BuildTreeFile(doc, settings);
  // Looks for the text as raw bytes, with case. "Calibration" can therefore serve as a probe:
  // neither the property name CalibFile nor the value calib/CalibFile.xml contains it.
  const auto holds = [&bytes](const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  };
  // Properties go by name, so a written calibration would show its name.
  EXPECT_TRUE(holds("IsTriangulateNeighbourhood"));
  EXPECT_TRUE(holds("calib/CalibFile.xml"));
  EXPECT_FALSE(holds("Calibration")) << "the assigned calibration is never written";
  TGlobalMordanaProperty readSettings;
  const TTreeFileReadResult result = ReadTreeFileBytes(target, bytes, readSettings);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(result.ItemsAdded, 2);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  // GetNext walks the tree depth first: from the root to the triangulate container, and from there
  // to its child.
  TFeatureTreeItem* item = target.GetRootItem()->GetNext();
  ASSERT_NE(item, nullptr);
  auto* triangulate2 = dynamic_cast<TOTriangulateContainerFeature*>(item->GetData());
  ASSERT_NE(triangulate2, nullptr);
  auto* holes2 = dynamic_cast<TOHoleCloseContainerFeature*>(item->GetNext()->GetData());
  ASSERT_NE(holes2, nullptr);
  EXPECT_EQ(PropertyTexts(*triangulate2), PropertyTexts(*triangulate));
  EXPECT_EQ(PropertyTexts(*holes2), PropertyTexts(*holes));
  EXPECT_EQ(triangulate2->Calibration, nullptr);
  // Edition and Build are carried over from the settings used for the first write, so the byte
  // comparison below does not turn on them.
  readSettings.Edition = settings.Edition;
  readSettings.Build = settings.Build;
  // Writing the tree again must give the same bytes, which also covers what the property lists do
  // not show, such as the structure of the tree.
  EXPECT_EQ(BuildTreeFile(target, readSettings), bytes);
}

}  // namespace
