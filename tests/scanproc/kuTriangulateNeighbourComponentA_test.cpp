// Neighbourhood triangulation of synthetic scan lines: regular strips, gaps,
// orientation, the clean-up of end points, the zipping limit, rotary
// sub-scans split at the rotation axis, and the failures.

#include "scanproc/kuTriangulateNeighbourComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ScanLineFixtures.h"
#include "meshops/ymUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "platform/Exceptions.h"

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

bool HasQualityForTest(const TSysVertex* v, float q) { return ExtendedScanDataOf(v)->ScanQuality == q; }
uint8_t MaskOfForTest(const TSysVertex* v) { return CameraMaskOf(*ExtendedScanDataOf(v)); }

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

TEST(TriangulateNeighbour, FanAcrossTheReferenceDirectionStaysInOrder) {
  TTriangulation t;
  AddLinearSweep(t.Model, *t.Calibration, 6, 60, 0, 0.5, false, {}, -0.075);
  ASSERT_EQ(t.Run(), 0);
  EXPECT_EQ(t.Model.Facets.Count, 2 * 59 * 5);
  ExpectScanFacets(t.Model, 4.0);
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
    // Bit 4 of the acquisition byte names the laser, not a camera.
    if (k == 6) d->ScanQuality = 5, d->AuxByte2 = 0x13;  // both cameras: kept
    if (k == 7) d->ScanQuality = 5, d->AuxByte2 = 0x11;  // one camera: removed
  }
  t.Component.DeleteIsolatedPoints = false;
  ASSERT_EQ(t.Run(), 0);
  EXPECT_EQ(t.Model.Vertices.Count, 27);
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
  // An empty scan has nothing to map: no calibration is asked for.
  TTriangulation empty;
  empty.Component.Calibration = nullptr;
  EXPECT_EQ(empty.Run(), 0) << empty.Component.MessageText;
  EXPECT_EQ(empty.Model.Facets.Count, 0);
}

}  // namespace

namespace {

TEST(TriangulateNeighbour, RotarySubscanIsZippedInFrontOfAndBehindTheAxis) {
  TTriangulation t;
  const scantest::TLaserFrame f = scantest::LaserFrameOf(*t.Calibration);
  // Rays of the fan cross the rotation axis (the Y axis, in the laser plane
  // Z = 0 of this calibration) at distance T; each carries a point 5 in front
  // of it, one on it and one 5 behind it.
  for (int16_t l = 0; l < 8; ++l)
    for (int32_t k = 0; k < 20; ++k) {
      const double theta = 2.7 + 0.005 * k;
      const TVector3d u = VectorSub3d(scantest::FanPoint(f, theta, 1), f.Origin);
      const double crossing = -f.Origin.Z / u.Z;
      for (int32_t side = 0; side < 3; ++side) {
        TSysVertex* v =
            scantest::AddScanPoint(t.Model, *t.Calibration, scantest::FanPoint(f, theta, crossing + 5.0 * (side - 1)),
                                   {0.01f * l, 0, 0, 0}, l, 0, 30, 3);
        v->Tag = side;
      }
    }
  t.Component.DeleteIsolatedPoints = false;
  ASSERT_EQ(t.Run(), 0);
  int32_t green = 0;
  for (TSysVertex* v = t.Model.Vertices.First; green < 1000 && v != nullptr; v = v->Next) {
    if (v->Tag == 1) {
      EXPECT_EQ(v->VertexColor, 0x00FF00u);
      EXPECT_EQ(FacetCountOf(v), 0);
      ++green;
    }
    if (v->Next == t.Model.Vertices.First) break;
  }
  EXPECT_EQ(green, 8 * 20);
  EXPECT_EQ(t.Model.Facets.Count, 2 * 2 * 19 * 7);
  for (TSysFacet* facet = t.Model.Facets.First; facet != nullptr; facet = facet->Next) {
    EXPECT_EQ(facet->Vertex[1]->Tag, facet->Vertex[0]->Tag);
    EXPECT_EQ(facet->Vertex[2]->Tag, facet->Vertex[0]->Tag);
  }
}

// A stereo strip of 6 lines of 30 points in which point K of line 3 is
// replaced by a pair of disagreeing measurements, one per camera, 0.1 apart.
void AddStripWithPair(TTriangulation& t, int32_t k) {
  const scantest::TLaserFrame f = scantest::LaserFrameOf(*t.Calibration);
  for (int16_t l = 0; l < 6; ++l)
    for (int32_t i = 0; i < 30; ++i) {
      const TScanAxisPosition pos{0, 0.5f * l, 0, 0};
      const double theta = 0.2 + 0.0025 * i;
      if (l == 3 && i == k) {
        scantest::AddScanPoint(t.Model, *t.Calibration, scantest::FanPoint(f, theta, 200), pos, l, 0, 10, 1);
        scantest::AddScanPoint(t.Model, *t.Calibration, scantest::FanPoint(f, theta, 200.1), pos, l, 0, 10, 2);
      } else {
        scantest::AddScanPoint(t.Model, *t.Calibration, scantest::FanPoint(f, theta, 200), pos, l, 0, 30, 3);
      }
    }
}

TSysVertex* VertexNear(TSysModel& m, const TVector3f& p, double tolerance) {
  TSysVertex* v = m.Vertices.First;
  for (int32_t k = 0; k < m.Vertices.Count; ++k, v = v->Next)
    if (VectorSqrLength3d(VectorSub3d(Vector3fTo3d(v->Position()), Vector3fTo3d(p))) <= tolerance * tolerance) return v;
  return nullptr;
}

void PairPositions(TSysModel& m, TVector3f& p0, TVector3f& p1) {
  TSysVertex* v = m.Vertices.First;
  for (int32_t k = 0; k < m.Vertices.Count; ++k, v = v->Next)
    if (HasQualityForTest(v, 10)) (MaskOfForTest(v) == 1 ? p0 : p1) = v->Position();
}

TEST(TriangulateNeighbour, CameraPairsAreSettledByTheirCameraMeshes) {
  // Inside both camera meshes: merged into camera 0's point at the midpoint.
  TTriangulation inside;
  AddStripWithPair(inside, 15);
  TVector3f p0{}, p1{};
  PairPositions(inside.Model, p0, p1);
  ASSERT_EQ(inside.Run(), 0);
  EXPECT_EQ(inside.Model.Vertices.Count, 180);
  EXPECT_EQ(inside.Model.Facets.Count, 2 * 29 * 5);
  const TVector3f mid{(p0.X + p1.X) / 2, (p0.Y + p1.Y) / 2, (p0.Z + p1.Z) / 2};
  TSysVertex* merged = VertexNear(inside.Model, mid, 1e-4);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(MaskOfForTest(merged), 1);

  // On the boundary of both: both points go; the stereo points around stop
  // the spreading.
  TTriangulation border;
  AddStripWithPair(border, 0);
  PairPositions(border.Model, p0, p1);
  ASSERT_EQ(border.Run(), 0);
  EXPECT_EQ(border.Model.Vertices.Count, 179);
  EXPECT_EQ(VertexNear(border.Model, p0, 0.05), nullptr);
  EXPECT_EQ(VertexNear(border.Model, p1, 0.05), nullptr);

  // Without stereo points the two camera meshes replace the sub-scan.
  TTriangulation cameras;
  AddLinearSweep(cameras.Model, *cameras.Calibration, 4, 20, 0);
  int32_t k = 0;
  for (TSysVertex* v = cameras.Model.Vertices.First; k < cameras.Model.Vertices.Count; v = v->Next, ++k) {
    ExtendedScanDataOf(v)->ScanQuality = k == 12 ? 10 : 20;
    ExtendedScanDataOf(v)->AuxByte2 = k % 40 < 20 ? 1 : 2;  // lines 0, 2 camera 0; lines 1, 3 camera 1
  }
  ASSERT_EQ(cameras.Run(), 0);
  // Each camera's two lines are adjacent in its own mesh: one strip each.
  EXPECT_EQ(cameras.Model.Facets.Count, 2 * 2 * 19);
  EXPECT_EQ(cameras.Model.Vertices.Count, 80);
}

TEST(TriangulateNeighbour, StereoBordersAndSmoothing) {
  TTriangulation t;
  AddLinearSweep(t.Model, *t.Calibration, 6, 30, 0);
  ASSERT_EQ(t.Run(), 0);
  t.Model.BuildVertexFacetLinks(true);
  // The inner point of line 2, index 10 (ring order: line by line).
  TSysVertex* inner = t.Model.Vertices.First;
  for (int32_t k = 0; k < 2 * 30 + 10; ++k) inner = inner->Next;
  std::vector<TSysVertex*> around;
  for (TSysFacet* f : FacetsOf(inner))
    for (TSysVertex* c : f->Vertex)
      if (c != inner && std::find(around.begin(), around.end(), c) == around.end()) around.push_back(c);
  ASSERT_EQ(around.size(), 6u);
  for (size_t k = 0; k < 4; ++k) ExtendedScanDataOf(around[k])->ScanQuality = 10;
  MarkStereoBorderPoints(t.Model);
  EXPECT_EQ(inner->VertexColor, 0xFFFF00u);
  EXPECT_FLOAT_EQ(ExtendedScanDataOf(inner)->ScanQuality, 20);
  int32_t rim = 0;
  TSysVertex* v = t.Model.Vertices.First;
  for (int32_t k = 0; k < t.Model.Vertices.Count; ++k, v = v->Next)
    if (v->VertexColor == 0x000080u) {
      EXPECT_FLOAT_EQ(ExtendedScanDataOf(v)->ScanQuality, 20);
      ++rim;
    }
  EXPECT_EQ(rim, 2 * 30 + 2 * 4);

  // Smoothing: a non-stereo point moves by its weight towards the mean of
  // its neighbours, all computed from the old positions.
  TSysVertex* lifted = inner->Next->Next->Next;
  std::vector<TSysVertex*> ring;
  for (TSysFacet* f : FacetsOf(lifted))
    for (TSysVertex* c : f->Vertex)
      if (c != lifted && std::find(ring.begin(), ring.end(), c) == ring.end()) ring.push_back(c);
  lifted->X += 1;
  ExtendedScanDataOf(lifted)->ScanQuality = 20;
  TVector3d mean{0, 0, 0};
  for (TSysVertex* n : ring) mean = VectorAdd3d(mean, Vector3fTo3d(n->Position()));
  mean = VectorScale3d(mean, 1.0 / static_cast<double>(ring.size()));
  const TVector3f before = lifted->Position();
  SmoothScanPoints(t.Model, 0.25f, 0.0f);
  EXPECT_NEAR(lifted->X, 0.25 * mean.X + 0.75 * before.X, 1e-4);
  EXPECT_NEAR(lifted->Z, 0.25 * mean.Z + 0.75 * before.Z, 1e-4);
}

}  // namespace
