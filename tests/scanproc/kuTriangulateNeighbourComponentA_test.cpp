// Neighbourhood triangulation of synthetic scan lines: regular strips, gaps,
// orientation, the clean-up of end points, the zipping limit, rotary
// sub-scans split at the rotation axis, and the failures.

#include "scanproc/kuTriangulateNeighbourComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ScanLineFixtures.h"
#include "platform/Exceptions.h"
#include "scanproc/ymUtilUnit.h"

namespace {

using scantest::AddLinearSweep;
using scantest::MakeCalibration;

struct TTriangulation {
  std::unique_ptr<TkuCalibrationComponentA> Calibration = MakeCalibration();
  TSysModel Model;
  TkuTriangulateNeighbourComponentA Component;
  TTriangulation() {
    Component.Calibration = Calibration.get();
    Component.OModel = &Model;
  }
  int32_t Run() { return Component.Execute(); }
};

int32_t LineOf(const TSysVertex* v) { return ScanLineOf(*ExtendedScanDataOf(v)); }

double Side2(const TSysVertex* a, const TSysVertex* b) {
  return VectorSqrLength3d(VectorSub3d(Vector3fTo3d(a->Position()), Vector3fTo3d(b->Position())));
}

// Each facet joins two neighbouring lines, faces its scan direction and has
// no side above Limit2.
void ExpectScanFacets(TSysModel& m, double limit2) {
  for (TSysFacet* f = m.Facets.First; f != nullptr; f = f->Next) {
    int32_t lo = 1 << 20, hi = -1;
    double facing = 0;
    for (int32_t k = 0; k < 3; ++k) {
      lo = std::min(lo, LineOf(f->Vertex[k]));
      hi = std::max(hi, LineOf(f->Vertex[k]));
      facing += VectorDot3d(Vector3fTo3d(ExtendedScanDataOf(f->Vertex[k])->ScanDirection), Vector3fTo3d(f->Normal));
      EXPECT_LE(Side2(f->Vertex[k], f->Vertex[(k + 1) % 3]), limit2);
    }
    EXPECT_EQ(hi - lo, 1);
    EXPECT_GT(facing, 0);
  }
}

TEST(TriangulateNeighbour, EvenStripsGiveTwoTrianglesPerPointPair) {
  TVector3f firstNormal[2];
  for (bool reversed : {false, true}) {
    TTriangulation t;
    AddLinearSweep(t.Model, *t.Calibration, 10, 60, 0, 0.5, reversed);
    ASSERT_EQ(t.Run(), 0) << t.Component.MessageText;
    EXPECT_EQ(t.Model.Facets.Count, 2 * 59 * 9);
    EXPECT_EQ(t.Model.Vertices.Count, 600);
    // The adaptive limit is the factor squared times the squared spacing.
    EXPECT_NEAR(t.Component.MaxRungLength2, 16 * 0.25, 1e-4);
    // A strip built facing away from the scan directions is flipped.
    ExpectScanFacets(t.Model, 4.0);
    firstNormal[reversed] = t.Model.Facets.First->Normal;
  }
  EXPECT_LT(VectorDot3d(Vector3fTo3d(firstNormal[0]), Vector3fTo3d(firstNormal[1])), -0.99);
}

TEST(TriangulateNeighbour, GapLeavesAHole) {
  TTriangulation t;
  // Line 4 misses points 20..29: 5 mm, far beyond the limit of 2 mm.
  AddLinearSweep(t.Model, *t.Calibration, 10, 60, 0, 0.5, false,
                 [](int32_t l, int32_t k) { return l != 4 || k < 20 || k >= 30; });
  ASSERT_EQ(t.Run(), 0);
  EXPECT_LT(t.Model.Facets.Count, 2 * 59 * 9);
  EXPECT_GT(t.Model.Facets.Count, 2 * 59 * 7);
  ExpectScanFacets(t.Model, t.Component.MaxRungLength2);
  // Fixed thresholds: a limit below the point spacing makes nothing.
  TTriangulation fixed;
  AddLinearSweep(fixed.Model, *fixed.Calibration, 4, 20, 0);
  fixed.Component.AdaptiveThresholds = false;
  fixed.Component.MaxRungLength2 = 0.2;
  ASSERT_EQ(fixed.Run(), 0);
  EXPECT_EQ(fixed.Model.Facets.Count, 0);
  EXPECT_EQ(fixed.Model.Vertices.Count, 0);
}

TEST(TriangulateNeighbour, SubscansAreZippedApart) {
  TTriangulation t;
  AddLinearSweep(t.Model, *t.Calibration, 8, 30, 0);
  AddLinearSweep(t.Model, *t.Calibration, 8, 30, 1, 0.6);
  ASSERT_EQ(t.Run(), 0);
  EXPECT_EQ(t.Model.Facets.Count, 2 * 2 * 29 * 7);
  for (TSysFacet* f = t.Model.Facets.First; f != nullptr; f = f->Next) {
    const int32_t s = SubscanOf(*ExtendedScanDataOf(f->Vertex[0]));
    EXPECT_EQ(SubscanOf(*ExtendedScanDataOf(f->Vertex[1])), s);
    EXPECT_EQ(SubscanOf(*ExtendedScanDataOf(f->Vertex[2])), s);
  }
}

TEST(TriangulateNeighbour, OneCameraEndPointsAreRemoved) {
  TTriangulation t;
  AddLinearSweep(t.Model, *t.Calibration, 3, 10, 0);
  int32_t k = 0;
  for (TSysVertex* v = t.Model.Vertices.First; k < t.Model.Vertices.Count; v = v->Next, ++k) {
    auto* d = ExtendedScanDataOf(v);
    if (k == 3) d->ScanQuality = 5, d->AuxByte2 = 1;  // one camera: removed
    if (k == 4) d->ScanQuality = 5, d->AuxByte2 = 2;  // one camera: removed
    if (k == 5) d->ScanQuality = 5;                   // both cameras: kept
  }
  t.Component.DeleteIsolatedPoints = false;
  ASSERT_EQ(t.Run(), 0);
  EXPECT_EQ(t.Model.Vertices.Count, 28);
}

TEST(TriangulateNeighbour, ZipStepsAreCountedOverTheWholeRun) {
  TTriangulation t;
  AddLinearSweep(t.Model, *t.Calibration, 5, 20, 0);
  AddLinearSweep(t.Model, *t.Calibration, 5, 20, 1);
  t.Component.MaxZipSteps = 30;
  t.Component.DeleteIsolatedPoints = false;
  ASSERT_EQ(t.Run(), 0);
  // Each step of a regular strip makes one facet; the second sub-scan gets
  // what the first left of the budget: nothing.
  EXPECT_EQ(t.Model.Facets.Count, 30);
  for (TSysFacet* f = t.Model.Facets.First; f != nullptr; f = f->Next)
    EXPECT_EQ(SubscanOf(*ExtendedScanDataOf(f->Vertex[0])), 0);
}

TEST(TriangulateNeighbour, Failures) {
  TTriangulation t;
  t.Component.OModel = nullptr;
  EXPECT_NE(t.Run(), 0);
  EXPECT_EQ(t.Component.MessageText, "output model is nil");

  TTriangulation plain;
  plain.Model.AddVertex({1, 2, 3});
  try {
    plain.Run();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Failed to triangulate points. No extended scan data assigned to points.");
  }

  TymLookupTable table(
      1000, [](double x) { return std::acos(x); }, 1, 0);
  try {
    TNeighbourCounter counter(nullptr, table, nullptr, nullptr, false);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No calibration file is assigned.");
  }

  // Without a calibration the file is loaded, and its failure reaches the caller.
  TTriangulation unloaded;
  AddLinearSweep(unloaded.Model, *unloaded.Calibration, 3, 10, 0);
  unloaded.Component.Calibration = nullptr;
  unloaded.Component.CalibrationFile = "missing.txt";
  EXPECT_THROW(unloaded.Run(), Exception);
}

}  // namespace
