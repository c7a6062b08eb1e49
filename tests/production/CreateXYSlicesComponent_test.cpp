// The milling layers: the offset of a closed shape of revolution cut into
// layers at the slice spacing, cleaned and aligned to the axes, the
// tool-attack correction pushing the layers under an overhang outward, and
// the edge cases of the heights, the cuts and the clean-up; the layers'
// radii, areas and first angles are read by numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/Reflection.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "support/PythonCheck.h"
#include "tests/production/MillingFixtures.h"

namespace {

struct TLayerStats {
  double Z, MinR, MaxR, Area, FirstAngle, Count;
};

std::vector<TLayerStats> NumpyLayerStats(const TvoSliceLayerList& layers) {
  TTempDir dir;
  const std::vector<double> n = testsupport::RunPythonNumbers(dir, millfix::LayerScript(millfix::kLayerStatsScript),
                                                              millfix::LayerNumbers(layers));
  std::vector<TLayerStats> out;
  for (size_t i = 0; i + 5 < n.size(); i += 6) out.push_back({n[i], n[i + 1], n[i + 2], n[i + 3], n[i + 4], n[i + 5]});
  EXPECT_EQ(out.size(), size_t(layers.Count()));
  return out;
}

// Whether the slice has vertices exactly on the +y, -x and -y half-axes.
bool HasHalfAxisVertices(const TvoSlice& s) {
  bool py = false, nx = false, ny = false;
  for (const TvoSliceVertex* v : s) {
    py = py || (v->Position.X == 0 && v->Position.Y > 0);
    nx = nx || (v->Position.Y == 0 && v->Position.X < 0);
    ny = ny || (v->Position.X == 0 && v->Position.Y < 0);
  }
  return py && nx && ny;
}

}  // namespace

TEST(CreateXYSlicesComponentTest, CylinderLayersAroundTheOffset) {
  TSysModel cylinder, out;
  millfix::MakeCylinder(cylinder, 10, 0, 4);
  TvoCreateXYSlicesComponentA slices;
  slices.IModel = &cylinder;
  slices.OModel = &out;
  slices.MaxHeight = -1;
  TGauge gauge;
  slices.ProgressGauge = &gauge;
  ASSERT_EQ(slices.Execute(), 0) << slices.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 0);
  // Attack 0 and no cap: no cut above, the offset keeps its top.
  float highest = -1e9f;
  for (const TSysVertex* v : slices.GetOffsetModel()->Vertices) highest = std::max(highest, v->Z);
  EXPECT_EQ(gauge.GetMaxValue(), int32_t(std::ceil(2 * highest / 0.5f)));
  EXPECT_EQ(out.Facets.Count, cylinder.Facets.Count);
  EXPECT_FALSE(slices.GetObjectCorrected());
  EXPECT_EQ(slices.GetLargestCorrection(), 0);

  const TvoSliceLayerList& layers = *slices.GetCorrectedSlices();
  ASSERT_GE(layers.Count(), 11);
  EXPECT_EQ(slices.GetSlices()->Count(), layers.Count());
  const std::vector<TLayerStats> stats = NumpyLayerStats(layers);
  ASSERT_EQ(stats.size(), size_t(layers.Count()));
  float z = 0;
  for (size_t k = 0; k < stats.size(); ++k, z += 0.5f) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(stats[k].Z, z, 1e-5);
    EXPECT_GT(stats[k].Area, 0) << "counter-clockwise";
    EXPECT_NEAR(stats[k].FirstAngle, 0, 1e-6);
    const TvoSlice& first = *layers.Get(int32_t(k))->First;
    EXPECT_EQ(first.First->Position.Y, 0);
    EXPECT_GT(first.First->Position.X, 0);
    EXPECT_TRUE(HasHalfAxisVertices(first));
    if (z >= 0.5f && z <= 3.5f) {
      EXPECT_NEAR(stats[k].MinR, 11.5, 0.1);
      EXPECT_NEAR(stats[k].MaxR, 11.5, 0.1);
    }
  }
  EXPECT_NEAR(z - 0.5f, 5.5f, 0.51f) << "the top layer lies under the offset's top";
}

// Straight up, the tool would hit the disc's offset from below wherever
// the offset rim overhangs: the layers under the disc and beside the lower
// half of the rim's rounding move out to the rim's widest radius (within a
// correction step); above that height the layers keep the points where the
// tool reaches them as cut.
TEST(CreateXYSlicesComponentTest, MushroomLayersUnderTheDiscMoveOut) {
  TSysModel mushroom, out;
  millfix::MakeMushroom(mushroom);
  TvoCreateXYSlicesComponentA slices;
  slices.IModel = &mushroom;
  slices.OModel = &out;
  slices.MaxHeight = -1;
  slices.CorrectSlices = true;
  slices.SetAttackAngle(0);
  ASSERT_EQ(slices.Execute(), 0) << slices.MessageText;
  EXPECT_TRUE(slices.GetObjectCorrected());
  const std::vector<TLayerStats> stats = NumpyLayerStats(*slices.GetCorrectedSlices());
  const std::vector<TLayerStats> raw = NumpyLayerStats(*slices.GetSlices());
  ASSERT_GE(stats.size(), 11u);
  ASSERT_EQ(raw.size(), stats.size());
  // The rim's offset: radius 7.6 + 0.4 + 1.5, widest from z 3.4 to 3.6.
  const double rim = 9.5, tolerance = 0.05;
  for (size_t k = 0; k < stats.size(); ++k) {
    const TLayerStats& s = stats[k];
    SCOPED_TRACE(s.Z);
    EXPECT_NEAR(s.Z, raw[k].Z, 1e-6);
    EXPECT_LT(s.MaxR, rim + tolerance);
    if (s.Z <= 3.5) {
      EXPECT_NEAR(s.MinR, rim, tolerance);
      EXPECT_GT(s.Area, 0);
      EXPECT_NEAR(s.FirstAngle, 0, 1e-6);
    } else {
      EXPECT_NEAR(s.MinR, raw[k].MinR, 0.03);
    }
  }
  // The stem's offset (radius 6.5) moved out to the rim.
  EXPECT_NEAR(raw[0].MinR, 6.5, 0.15);
  EXPECT_NEAR(slices.GetLargestCorrection(), rim - raw[0].MinR, tolerance);
}

// The published settings in their order, with the setters' rules.
TEST(CreateXYSlicesComponentTest, PropertiesAndSetterRules) {
  const TClassInfo& info = TvoCreateXYSlicesComponentA::StaticClassInfo();
  const char* names[] = {"HeadRadius",      "ProbeRadius",         "ProbeLength",
                         "ShoulderLength",  "ArmRadius",           "Slices",
                         "OffsetModel",     "SliceDistance",       "AttackAngle",
                         "CorrectedSlices", "ObjectCorrected",     "RemoveSelfIntersections",
                         "MaxHeight",       "AllowMultipleSlices", "LargestCorrection",
                         "CorrectionStep",  "SimplifySlices",      "SimplifyDistance",
                         "SmoothSlices",    "SmoothDistance",      "RemoveSharpEdges",
                         "CorrectSlices"};
  const size_t inherited = TOperationComponent::StaticClassInfo().PropertyCount();
  ASSERT_EQ(info.PropertyCount(), inherited + 22);
  for (size_t i = 0; i < 22; ++i) EXPECT_EQ(info.Properties()[inherited + i]->Name, names[i]);
  EXPECT_FALSE(info.FindProperty("CorrectedSlices")->Writable);
  EXPECT_FALSE(info.FindProperty("LargestCorrection")->Writable);

  TvoCreateXYSlicesComponentA c;
  EXPECT_EQ(c.MaxHeight, 4);
  EXPECT_FALSE(c.CorrectSlices);
  EXPECT_TRUE(c.SimplifySlices && c.SmoothSlices);
  struct TCase {
    void (TvoCreateXYSlicesComponentA::*Set)(float);
    float (TvoCreateXYSlicesComponentA::*Get)() const;
    float Value, Expected;
  };
  using C = TvoCreateXYSlicesComponentA;
  const TCase cases[] = {
      {&C::SetHeadRadius, &C::GetHeadRadius, 0, 1.5f},
      {&C::SetHeadRadius, &C::GetHeadRadius, 2, 2},
      {&C::SetProbeRadius, &C::GetProbeRadius, -1, 1.5f},
      {&C::SetProbeLength, &C::GetProbeLength, 0, 20},
      {&C::SetShoulderLength, &C::GetShoulderLength, 0, 10},
      {&C::SetArmRadius, &C::GetArmRadius, -3, 1.5f},
      {&C::SetSliceDistance, &C::GetSliceDistance, 0, 0.5f},
      {&C::SetSliceDistance, &C::GetSliceDistance, 0.2f, 0.2f},
      {&C::SetAttackAngle, &C::GetAttackAngle, -180, -180},
      {&C::SetAttackAngle, &C::GetAttackAngle, 180.5f, 0},
      {&C::SetAttackAngle, &C::GetAttackAngle, -30, -30},
      {&C::SetCorrectionStep, &C::GetCorrectionStep, 0, 0.005f},
      {&C::SetSimplifyDistance, &C::GetSimplifyDistance, 0, 0.02f},
      {&C::SetSmoothDistance, &C::GetSmoothDistance, -1, 0.1f},
      {&C::SetRemoveSharpEdges, &C::GetRemoveSharpEdges, 0, 0},
      {&C::SetRemoveSharpEdges, &C::GetRemoveSharpEdges, 1, 0.99f},
      {&C::SetRemoveSharpEdges, &C::GetRemoveSharpEdges, -0.1f, 0.99f},
      {&C::SetRemoveSharpEdges, &C::GetRemoveSharpEdges, 0.5f, 0.5f},
  };
  for (const TCase& t : cases) {
    (c.*t.Set)(t.Value);
    EXPECT_EQ((c.*t.Get)(), t.Expected) << t.Value;
  }
}

// The edge cases of the heights, the plane cuts and the clean-up, on the
// cylinder of radius 10 from z 0 to 4.
TEST(CreateXYSlicesComponentTest, EdgeCases) {
  TSysModel cylinder;
  millfix::MakeCylinder(cylinder, 10, 0, 4);
  auto run = [&](TSysModel& in, TvoCreateXYSlicesComponentA& c) {
    TSysModel out;
    c.IModel = &in;
    c.OModel = &out;
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    c.IModel = c.OModel = nullptr;
  };
  auto zRange = [](const TSysModel& m, float& lo, float& hi) {
    lo = 1e9f;
    hi = -1e9f;
    for (const TSysVertex* v : m.Vertices) {
      lo = std::min(lo, v->Z);
      hi = std::max(hi, v->Z);
    }
  };

  {
    SCOPED_TRACE("an empty model: the offset chain finds nothing to offset");
    TSysModel empty;
    TvoCreateXYSlicesComponentA c;
    TSysModel out;
    c.IModel = &empty;
    c.OModel = &out;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "failed to rebuild offset surface component");
    EXPECT_EQ(c.GetSlices()->Count(), 0);
    EXPECT_EQ(c.GetCorrectedSlices()->Count(), 0);
    c.OModel = nullptr;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "OModel = nil");
  }
  {
    SCOPED_TRACE("below z = 0: no layer");
    TSysModel low;
    millfix::MakeCylinder(low, 10, -10, -6);
    TvoCreateXYSlicesComponentA c;
    c.MaxHeight = -1;
    run(low, c);
    EXPECT_GT(c.GetOffsetModel()->Facets.Count, 0);
    EXPECT_EQ(c.GetSlices()->Count(), 0);
  }
  {
    SCOPED_TRACE("capped at 2, attack 0: layers 0 to 2, only the cut below");
    TvoCreateXYSlicesComponentA c;
    c.MaxHeight = 2;
    run(cylinder, c);
    ASSERT_EQ(c.GetCorrectedSlices()->Count(), 5);
    EXPECT_FLOAT_EQ(c.GetCorrectedSlices()->Get(4)->First->First->Position.Z, 2);
    float lo, hi;
    zRange(*c.GetOffsetModel(), lo, hi);
    EXPECT_GE(lo, -1.5f - 1e-4f);
    EXPECT_NEAR(hi, 5.5f, 0.05f);
  }
  {
    SCOPED_TRACE("capped at 2, attack 90: both cuts");
    TvoCreateXYSlicesComponentA c;
    c.MaxHeight = 2;
    c.SetAttackAngle(90);
    run(cylinder, c);
    float lo, hi;
    zRange(*c.GetOffsetModel(), lo, hi);
    EXPECT_GE(lo, -1.5f - 1e-4f);
    EXPECT_NEAR(hi, 3.5f, 1e-3f);
    EXPECT_EQ(c.GetCorrectedSlices()->Count(), 5);
  }
  {
    SCOPED_TRACE("-30 corrects as 30");
    std::vector<double> layers[2];
    for (int i = 0; i < 2; ++i) {
      TvoCreateXYSlicesComponentA c;
      c.CorrectSlices = true;
      c.SetAttackAngle(i == 0 ? -30.0f : 30.0f);
      run(cylinder, c);
      layers[i] = millfix::LayerNumbers(*c.GetCorrectedSlices());
    }
    EXPECT_GT(layers[0].size(), 100u);
    EXPECT_EQ(layers[0], layers[1]);
  }
  {
    SCOPED_TRACE("clean-up flags: smoothing resamples, both off keeps the cut points");
    TvoCreateXYSlicesComponentA smoothed, plain;
    plain.SimplifySlices = plain.SmoothSlices = false;
    run(cylinder, smoothed);
    run(cylinder, plain);
    ASSERT_EQ(plain.GetCorrectedSlices()->Count(), plain.GetSlices()->Count());
    ASSERT_EQ(smoothed.GetCorrectedSlices()->Count(), plain.GetCorrectedSlices()->Count());
    for (int32_t k = 0; k < plain.GetSlices()->Count(); ++k) {
      SCOPED_TRACE(k);
      const int32_t cut = plain.GetSlices()->Get(k)->First->Count;
      const int32_t kept = plain.GetCorrectedSlices()->Get(k)->First->Count;
      // At most the four axis vertices more; the clean-up of a fine circle
      // drops hardly any.
      EXPECT_LE(kept, cut + 4);
      EXPECT_GE(kept, cut - 4);
      // Resampled at the smoothing distance (0.1) along about 2 pi 11.5;
      // the cut's points lie farther apart.
      const double perimeter = 2 * 3.14159265 * 11.5;
      EXPECT_NEAR(perimeter / smoothed.GetCorrectedSlices()->Get(k)->First->Count, 0.1, 0.01);
      EXPECT_GT(perimeter / kept, 0.15);
    }
  }
  {
    SCOPED_TRACE("short slices are left unaligned");
    TvoCreateXYSlicesComponentA c;
    // Thinned to the three sharpest turns, one in each third.
    c.SetSimplifyDistance(100);
    c.SmoothSlices = false;
    run(cylinder, c);
    ASSERT_GT(c.GetCorrectedSlices()->Count(), 0);
    for (const auto& layer : c.GetCorrectedSlices()->Items)
      for (const TvoSlice* s : *layer) {
        EXPECT_EQ(s->Count, 3);
        for (const TvoSliceVertex* v : *s) EXPECT_TRUE(v->Position.X != 0 && v->Position.Y != 0);
      }
  }
}

// A model that reaches through the slicing heights never gives a
// successful run without layers: a sharp-edged cylinder, whose offset the
// offset chain does not close (it answers with a few stray facets), fails
// with the reason; should the chain close it one day, the layers are there.
TEST(CreateXYSlicesComponentTest, NoLayerFromAModelThroughTheHeightsFails) {
  TSysModel sharpEdged, out;
  millfix::MakeRevolved(sharpEdged, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 64, 4.0f);
  TGauge gauge;
  TvoCreateXYSlicesComponentA c;
  c.ProgressGauge = &gauge;
  c.IModel = &sharpEdged;
  c.OModel = &out;
  const int32_t result = c.Execute();
  EXPECT_EQ(gauge.GetProgress(), 0);
  if (result == 0) {
    EXPECT_GT(c.GetCorrectedSlices()->Count(), 0);
    return;
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(c.MessageText.rfind("no milling layer was made, although the model reaches through the height 0.5 (the "
                                "offset surface has ",
                                0),
            0u)
      << c.MessageText;
  EXPECT_EQ(c.GetSlices()->Count(), 0);
  EXPECT_EQ(c.GetCorrectedSlices()->Count(), 0);
}
