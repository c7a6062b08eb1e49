/*
 * Feeds small hand-worked samples to the histogram and checks order statistics, bin counts,
 * cumulative shares and density, including a histogram with no values.
 */
#include "scanproc/quality/qeHistogramUtilUnit.h"

#include <gtest/gtest.h>

TEST(Histogram, OrderStatisticsAtRoundedIndices) {
  struct Case {
    std::vector<float> values;
    double median, frac2_5, frac97_5;
  };
  // Four values: round(1.5) = 2 gives 3; 41 values 0..40: indices 20, 1, 39.
  std::vector<float> ramp;
  // Added from 40 down to 0, so insertion order cannot pass for sorted order.
  for (int i = 40; i >= 0; --i) ramp.push_back(float(i));
  // Halves round to the even index: for {2, 1} the median index is round(0.5) = 0, giving 1.
  const Case cases[] = {{{4, 1, 3, 2}, 3, 1, 4}, {ramp, 20, 1, 39}, {{7}, 7, 7, 7}, {{2, 1}, 1, 1, 2}};
  for (const Case& c : cases) {
    TqeHistogram h;
    for (float v : c.values) h.Add(v);
    h.Compute(10, 100, -100);
    EXPECT_EQ(h.Median, c.median);
    EXPECT_EQ(h.Frac2_5, c.frac2_5);
    EXPECT_EQ(h.Frac97_5, c.frac97_5);
  }
}

TEST(Histogram, BinsCumulativeAndDensity) {
  TqeHistogram h;
  for (float v : {-1.0f, -0.5f, 0.0f, 0.0f, 0.9f, 1.0f, 3.0f}) h.Add(v);
  h.Compute(5, 1.0, -1.0);
  // bin = round(min(4, (v + 1) / 2 * 4)); 3.0 lies outside.
  EXPECT_EQ(h.Counts, (std::vector<int32_t>{1, 1, 2, 0, 2}));
  EXPECT_EQ(h.InRange, 6);
  EXPECT_DOUBLE_EQ(h.Cumulative.back(), 1.0);
  EXPECT_DOUBLE_EQ(h.Cumulative[1], 2.0 / 6);
  EXPECT_EQ(h.Smallest, -1.0);
  // The extremes cover values outside the range too: 3.0 is in no bin.
  EXPECT_EQ(h.Largest, 3.0);
  const auto pdf = h.GetPDF();
  ASSERT_TRUE(pdf);
  ASSERT_EQ(pdf->Rows(), 5);
  EXPECT_DOUBLE_EQ(pdf->GetValue(0, 0), -0.8);
  // Density is share over bin width: (2 / 6) / 0.4, about 0.83.
  EXPECT_DOUBLE_EQ(pdf->GetValue(2, 1), 2.0 / 6 / 2 * 5);

  TqeHistogram empty;
  empty.Compute(5, 1, -1);
  EXPECT_FALSE(empty.GetPDF());
  EXPECT_EQ(empty.InRange, 0);
}
