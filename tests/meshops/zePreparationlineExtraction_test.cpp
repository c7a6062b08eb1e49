// The preparation line of a revolved profile with a kink at y = 4: one red
// point per slice near the kink circle, the model's own vertices blue; an
// angle step that leaves a slice empty fails before anything is coloured.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "meshops/zePreparationlineExtraction.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// r = 5 up to y = 4, then narrowing by 0.8 per unit: a margin at r 5, y 4.
void MakeRevolvedProfile(TSysModel& m, double fromAngle = 0, double toAngle = 2 * std::numbers::pi) {
  for (int a = 0; a < 180; ++a) {
    const double t = fromAngle + (toAngle - fromAngle) * (a + 0.5) / 180;
    for (int j = 0; j <= 80; ++j) {
      const double y = 0.1 * j, r = y < 4 ? 5 : 5 - 0.8 * (y - 4);
      m.AddVertex({static_cast<float>(r * std::cos(t)), static_cast<float>(y), static_cast<float>(r * std::sin(t))});
    }
  }
}

TEST(PreparationLine, OneRedPointPerSliceOnTheKinkCircle) {
  TSysModel m;
  MakeRevolvedProfile(m);
  const int32_t own = m.Vertices.Count;
  TzePreparationlineExtraction e(m, 0.52f);
  ASSERT_EQ(e.SliceCount(), 12);
  e.Run(1.0f, 1.5f);
  ASSERT_EQ(m.Vertices.Count, own + 12);
  int32_t index = 0;
  for (TSysVertex* v : m.Vertices) {
    if (index++ < own) {
      EXPECT_EQ(v->VertexColor, 0xFF0000u);
      continue;
    }
    EXPECT_EQ(v->VertexColor, 0xFFu);
    EXPECT_NEAR(v->Y, 4, 0.1);
    EXPECT_NEAR(std::hypot(v->X, v->Z), 5, 0.1);
  }
  for (int32_t i = 0; i < 12; ++i) {
    ASSERT_TRUE(e.Slice(i).Found);
    // The slice's point lies at its own angle.
    EXPECT_NEAR(TzePreparationlineExtraction::AngleAboutY(e.Slice(i).Point.X, e.Slice(i).Point.Z), i * 0.52, 1e-4);
  }
}

TEST(PreparationLine, EmptySliceFailsBeforeAnythingIsColouredAndBadStepsAreRefused) {
  TSysModel m;
  MakeRevolvedProfile(m, 0, std::numbers::pi);  // half a turn only
  try {
    TzePreparationlineExtraction e(m, 0.5f);
    FAIL() << "no exception";
  } catch (const Exception& x) {
    EXPECT_STREQ(x.what(), "No points found in one slice. Increase dTheta.");
  }
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->VertexColor, 0u);
  EXPECT_THROW(TzePreparationlineExtraction(m, 0.0f), EInvalidArgument);
  TSysModel full;
  MakeRevolvedProfile(full);
  TzePreparationlineExtraction e(full, 1.0f);
  EXPECT_THROW(e.Run(1.0f, 0.0f), EInvalidArgument);
  // Windows too thin to hold three points are skipped, not divided by.
  e.Run(1.0f, 0.04f);
  for (int32_t i = 0; i < e.SliceCount(); ++i) EXPECT_FALSE(e.Slice(i).Found);
}

TEST(PreparationLine, AnglesCoverTheFourQuadrants) {
  const double pi = std::numbers::pi;
  const struct {
    double x, z, angle;
  } cases[] = {{1, 0, 0},   {1, 1, pi / 4},       {0, 1, pi / 2},      {-1, 1, 3 * pi / 4},
               {-1, 0, pi}, {-1, -1, 5 * pi / 4}, {0, -1, 3 * pi / 2}, {1, -1, 7 * pi / 4}};
  for (const auto& c : cases) EXPECT_NEAR(TzePreparationlineExtraction::AngleAboutY(c.x, c.z), c.angle, 1e-12);
}

}  // namespace
