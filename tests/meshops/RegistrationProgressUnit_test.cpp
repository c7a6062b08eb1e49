/*
 * Checks that histogram lists reject outside indices and flag recomputation per list, and that
 * elapsed seconds format as clock text.
 */
#include "meshops/RegistrationProgressUnit.h"

#include <gtest/gtest.h>

namespace {

TEST(TRegistrationHistogram, TenListsMarkedOnAdd) {
  TRegistrationHistogram h;
  EXPECT_TRUE(h.AddObservation(0, 2.0f, 0.5f));
  EXPECT_TRUE(h.AddObservation(9, 1.0f, 0.25f));
  // Indices 0 to 9 are valid; both neighbours are refused.
  EXPECT_FALSE(h.AddObservation(10, 1.0f, 1.0f));
  EXPECT_FALSE(h.AddObservation(-1, 1.0f, 1.0f));
  ASSERT_EQ(h.Observations(0).size(), 1u);
  EXPECT_EQ(h.Observations(0)[0].Weight, 2.0f);
  EXPECT_EQ(h.Observations(0)[0].Value, 0.5f);
  EXPECT_TRUE(h.NeedsRecompute(9));
  EXPECT_FALSE(h.NeedsRecompute(5));
  h.MarkComputed(9);
  EXPECT_FALSE(h.NeedsRecompute(9));
}

TEST(FormatElapsedTime, HoursMinutesSeconds) {
  EXPECT_EQ(FormatElapsedTime(0), "00:00:00");
  // 3600 + 2 * 60 + 5.9: the fraction is dropped, not rounded up to 06.
  EXPECT_EQ(FormatElapsedTime(3725.9), "01:02:05");
  EXPECT_EQ(FormatElapsedTime(-3), "00:00:00");
}

}  // namespace
