#pragma once
// Large sparse linear least squares for several right-hand sides at once:
// the normal equations A^T A x = A^T b are formed in a compressed row format
// whose pattern comes from the observations, and solved column by column by
// conjugate gradients from a start solution.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ObjectRoot.h"

class TijIntegerSet;

// One equation: sum of Coefficients[a] * x[Indices[a]] = Rhs[m] for each
// right-hand column m.
struct TijObservation {
  std::vector<int32_t> Indices;
  std::vector<double> Coefficients;
  std::vector<double> Rhs;
};

using TijSolution = std::vector<std::vector<double>>;
using TijATA = std::vector<double>;
using TijATAIndex = std::vector<int32_t>;
using TijATb = std::vector<std::vector<double>>;

class TijIterativeSparseLeastSquares : public TObject {
 public:
  TijIterativeSparseLeastSquares(int32_t unknownCount, int32_t rhsCount);
  ~TijIterativeSparseLeastSquares() override;

  std::vector<std::unique_ptr<TijObservation>> Observations;
  int32_t UnknownCount;
  int32_t RhsCount;
  // The stored entries of A^T A, row after row, and the column of each
  // (ascending within a row).
  TijATA NormalValues;
  TijATAIndex ColumnIndexes;
  TijATAIndex RowLengths;
  TijATb NormalRhs;
  // Position of each row's first entry; RowStarts[n] is the entry count.
  TijATAIndex RowStarts;
  bool StructureDirty = true;
  // The columns of each row while the pattern is built; released afterwards.
  std::vector<std::unique_ptr<TijIntegerSet>> RowSets;
  // Stop when the root mean square of the residual reaches it.
  double Tolerance = 1e-5;
  // Iteration limit per right-hand column.
  int32_t MaxIterations = 20;

  // A new observation with Count index and coefficient slots and RhsCount
  // right-hand values, all 0; the caller fills it.
  TijObservation* AddObservation(int32_t count);
  // Frees the observations; the pattern stays for the next round.
  void ClearObservations();
  // Solution := the least-squares solution started from X0 (UnknownCount rows
  // of RhsCount values). The pattern is built on the first call and rebuilt
  // when an observation couples unknowns that it does not hold. Raises
  // EInvalidArgument for an index outside 0 .. UnknownCount - 1, an
  // observation whose arrays do not match, or an X0 of the wrong size.
  void Solve(const TijSolution& x0, TijSolution& solution);

 private:
  void CheckObservations() const;
  void BuildPattern();
  // False when an observation needs an entry the pattern lacks.
  bool Assemble();
  // The position of (Row, Column) in NormalValues, -1 when the pattern lacks it.
  int32_t EntryIndex(int32_t row, int32_t column) const;
  void MultiplyNormal(const std::vector<double>& x, std::vector<double>& y) const;
};
