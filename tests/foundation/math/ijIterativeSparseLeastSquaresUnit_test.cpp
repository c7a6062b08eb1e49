/*
 * Checks a least-squares solver that gathers sparse observations, forms their normal equations and
 * iterates from a given start to the solution. The tests read the stored normal matrix and its row
 * layout as well as the result, so they pin the sparse pattern too. Later rounds clear the
 * observations and solve again with the same object, which must keep or rebuild that pattern as
 * the couplings require.
 */
#include "foundation/math/ijIterativeSparseLeastSquaresUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Exceptions.h"

namespace {

void Observe(TijIterativeSparseLeastSquares& s, std::vector<int32_t> indices, std::vector<double> coefficients,
             std::vector<double> rhs) {
  // Rhs takes one value for each right-hand column, while the other two lists run in parallel, one
  // entry for each coefficient.
  TijObservation* o = s.AddObservation(static_cast<int32_t>(indices.size()));
  o->Indices = std::move(indices);
  o->Coefficients = std::move(coefficients);
  o->Rhs = std::move(rhs);
}

TEST(SparseLeastSquares, OneUnknownInOneIteration) {
  TijIterativeSparseLeastSquares s(1, 1);
  Observe(s, {0}, {1}, {2});
  Observe(s, {0}, {1}, {4});
  TijSolution x;
  s.Solve({{0}}, x);
  // 1 + 1 = 2 on the left and 2 + 4 = 6 on the right, so x = 3, the mean.
  EXPECT_EQ(s.NormalValues, (TijATA{2}));
  EXPECT_EQ(s.NormalRhs, (TijATb{{6}}));
  EXPECT_NEAR(x[0][0], 3, 1e-15);
}

// x0 - x1 = 0, x0 = 1, x1 = 3: normal matrix [[2, -1], [-1, 2]], right side
// (1, 3), solution (5/3, 7/3); a second column solves beside it.
TEST(SparseLeastSquares, TwoUnknownsAndTwoColumns) {
  TijIterativeSparseLeastSquares s(2, 2);
  Observe(s, {0, 1}, {1, -1}, {0, 0});
  Observe(s, {0}, {1}, {1, 2});
  Observe(s, {1}, {1}, {3, 2});
  TijSolution x;
  s.Solve({{0, 0}, {0, 0}}, x);
  // Row r begins at RowStarts[r]; the extra last entry is the total number of stored values.
  EXPECT_EQ(s.RowStarts, (TijATAIndex{0, 2, 4}));
  EXPECT_EQ(s.ColumnIndexes, (TijATAIndex{0, 1, 0, 1}));
  EXPECT_EQ(s.RowLengths, (TijATAIndex{2, 2}));
  EXPECT_EQ(s.NormalValues, (TijATA{2, -1, -1, 2}));
  EXPECT_NEAR(x[0][0], 5.0 / 3.0, 1e-12);
  EXPECT_NEAR(x[1][0], 7.0 / 3.0, 1e-12);
  EXPECT_NEAR(x[0][1], 2, 1e-12);
  EXPECT_NEAR(x[1][1], 2, 1e-12);

  // Started at the solution: no iteration, the start comes back unchanged.
  TijSolution exact = {{5.0 / 3.0, 2}, {7.0 / 3.0, 2}};
  // 5/3 and 7/3 are rounded, so the residual need not be exactly zero and a small tolerance is
  // set.
  s.Tolerance = 1e-12;
  s.Solve(exact, x);
  EXPECT_EQ(x, exact);
}

TEST(SparseLeastSquares, RepeatedUnknownAddsToOneEntry) {
  TijIterativeSparseLeastSquares s(1, 1);
  Observe(s, {0, 0}, {1, 2}, {6});  // (1 + 2) x = 6
  TijSolution x;
  s.Solve({{0}}, x);
  // The coefficients are summed before squaring: (1 + 2)^2 = 9, not 1 + 4 = 5.
  EXPECT_EQ(s.NormalValues, (TijATA{9}));
  EXPECT_EQ(s.NormalRhs, (TijATb{{18}}));
  EXPECT_NEAR(x[0][0], 2, 1e-12);
}

TEST(SparseLeastSquares, RoundsReuseOrRebuildThePattern) {
  TijIterativeSparseLeastSquares s(3, 1);
  Observe(s, {0, 1}, {1, -1}, {0});
  Observe(s, {0}, {1}, {1});
  Observe(s, {2}, {1}, {5});
  TijSolution x;
  s.Solve({{0}, {0}, {0}}, x);
  // Copies, since the next Solve may rewrite the solver's own arrays.
  TijATAIndex starts = s.RowStarts, columns = s.ColumnIndexes;

  s.ClearObservations();
  Observe(s, {0, 1}, {2, -2}, {0});
  Observe(s, {0}, {1}, {4});
  Observe(s, {1}, {1}, {4});
  Observe(s, {2}, {1}, {-1});
  s.Solve({{0}, {0}, {0}}, x);
  EXPECT_EQ(s.RowStarts, starts);
  EXPECT_EQ(s.ColumnIndexes, columns);
  EXPECT_NEAR(x[0][0], 4, 1e-9);
  EXPECT_NEAR(x[2][0], -1, 1e-9);

  // A coupling of unknowns 1 and 2, new in this round, used to be written
  // past the end of row 1.
  s.ClearObservations();
  // Unknown 0 loses its coupling, so row 0 shrinks to one entry while rows 1 and 2 hold two each.
  Observe(s, {1, 2}, {1, -1}, {0});
  Observe(s, {0}, {1}, {1});
  Observe(s, {1}, {1}, {2});
  Observe(s, {2}, {1}, {4});
  s.Solve({{0}, {0}, {0}}, x);
  EXPECT_EQ(s.RowStarts, (TijATAIndex{0, 1, 3, 5}));
  EXPECT_EQ(s.ColumnIndexes, (TijATAIndex{0, 1, 2, 1, 2}));
  EXPECT_NEAR(x[0][0], 1, 1e-9);
  EXPECT_NEAR(x[1][0], 8.0 / 3.0, 1e-9);
  EXPECT_NEAR(x[2][0], 10.0 / 3.0, 1e-9);
}

TEST(SparseLeastSquares, BadInputRaises) {
  TijIterativeSparseLeastSquares s(2, 1);
  Observe(s, {0, 2}, {1, 1}, {1});
  TijSolution x;
  EXPECT_THROW(s.Solve({{0}, {0}}, x), EInvalidArgument);
  s.ClearObservations();
  Observe(s, {0, -1}, {1, 1}, {1});
  EXPECT_THROW(s.Solve({{0}, {0}}, x), EInvalidArgument);
  s.ClearObservations();
  Observe(s, {0}, {1}, {1});
  EXPECT_THROW(s.Solve({{0}}, x), EInvalidArgument);
  // Unknown 1 appears in no observation, yet this must not raise.
  EXPECT_NO_THROW(s.Solve({{0}, {0}}, x));
}

}  // namespace
