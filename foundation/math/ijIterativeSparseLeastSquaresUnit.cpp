/*
 * Turns sparse observations into normal equations and solves them for several right-hand sides.
 * Solve drives one round: it checks the observations, builds the sparsity pattern if it is marked
 * dirty, sums the products into that pattern and runs conjugate gradients for one right-hand
 * column at a time. The pattern outlives the round, so new observations with the same couplings
 * cost only the summing and the iterations.
 */
#include "foundation/math/ijIterativeSparseLeastSquaresUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/ijIntegerSetUnit.h"
#include "foundation/math/ijConjugateGradientUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

TijIterativeSparseLeastSquares::TijIterativeSparseLeastSquares(int32_t unknownCount, int32_t rhsCount)
    : UnknownCount(unknownCount), RhsCount(rhsCount) {}

TijIterativeSparseLeastSquares::~TijIterativeSparseLeastSquares() = default;

// Observations keeps ownership. The pointer survives later additions, because each observation is
// allocated on its own, but not ClearObservations. A negative count gives an observation without
// terms.
TijObservation* TijIterativeSparseLeastSquares::AddObservation(int32_t count) {
  auto o = std::make_unique<TijObservation>();
  o->Indices.assign(static_cast<size_t>(std::max(0, count)), 0);
  o->Coefficients.assign(static_cast<size_t>(std::max(0, count)), 0.0);
  o->Rhs.assign(static_cast<size_t>(std::max(0, RhsCount)), 0.0);
  Observations.push_back(std::move(o));
  return Observations.back().get();
}

void TijIterativeSparseLeastSquares::ClearObservations() { Observations.clear(); }

// Must run before the pattern and the sums are made, since both use the indices and array lengths
// without a test of their own.
void TijIterativeSparseLeastSquares::CheckObservations() const {
  for (size_t k = 0; k < Observations.size(); ++k) {
    const TijObservation& o = *Observations[k];
    if (o.Coefficients.size() != o.Indices.size() || o.Rhs.size() != static_cast<size_t>(RhsCount))
      throw EInvalidArgument("Observation " + IntToStr(static_cast<int64_t>(k)) + " has arrays of mismatched lengths");
    for (int32_t u : o.Indices)
      if (u < 0 || u >= UnknownCount)
        throw EInvalidArgument("Observation " + IntToStr(static_cast<int64_t>(k)) + " names unknown " + IntToStr(u) +
                               " of " + IntToStr(UnknownCount));
  }
}

void TijIterativeSparseLeastSquares::BuildPattern() {
  const size_t n = static_cast<size_t>(UnknownCount);
  RowSets.clear();
  for (size_t r = 0; r < n; ++r) RowSets.push_back(std::make_unique<TijIntegerSet>());
  // Each pair of unknowns in one observation becomes an entry in both orders, so the pattern is
  // symmetric: an observation on unknowns 2 and 5 puts columns 2 and 5 into row 2 and into row 5.
  for (const auto& o : Observations)
    for (int32_t a : o->Indices)
      for (int32_t b : o->Indices) RowSets[static_cast<size_t>(a)]->Add(b);
  // Running totals of the row lengths: rows of 2, 3 and 1 entries give starts 0, 2, 5, 6.
  RowStarts.assign(n + 1, 0);
  RowLengths.assign(n, 0);
  ColumnIndexes.clear();
  TijSetList columns;
  for (size_t r = 0; r < n; ++r) {
    int32_t count = RowSets[r]->Count();
    RowStarts[r + 1] = RowStarts[r] + count;
    RowSets[r]->ToArray(columns);
    ColumnIndexes.insert(ColumnIndexes.end(), columns.begin(), columns.begin() + count);
    RowLengths[r] = count;
  }
  NormalRhs.assign(n, std::vector<double>(static_cast<size_t>(RhsCount), 0.0));
  NormalValues.assign(static_cast<size_t>(RowStarts[n]), 0.0);
  // Each set keeps room for at least 100 entries; on a mesh of a million
  // unknowns that would hold over a gigabyte for the solver's lifetime, and
  // the sorted columns above answer the same positions.
  RowSets.clear();
  StructureDirty = false;
}

int32_t TijIterativeSparseLeastSquares::EntryIndex(int32_t row, int32_t column) const {
  auto first = ColumnIndexes.begin() + RowStarts[static_cast<size_t>(row)];
  auto last = ColumnIndexes.begin() + RowStarts[static_cast<size_t>(row) + 1];
  // The binary search depends on ascending columns within the row. It stops at the first column
  // not below the wanted one, so equality still has to be tested.
  auto it = std::lower_bound(first, last, column);
  if (it == last || *it != column) return -1;
  return static_cast<int32_t>(it - ColumnIndexes.begin());
}

// A false return leaves NormalValues partly summed, which does no harm because the next call
// starts from zeros again.
bool TijIterativeSparseLeastSquares::Assemble() {
  std::fill(NormalValues.begin(), NormalValues.end(), 0.0);
  for (const auto& o : Observations) {
    const size_t count = o->Indices.size();
    for (size_t a = 0; a < count; ++a) {
      for (size_t b = 0; b < count; ++b) {
        int32_t entry = EntryIndex(o->Indices[a], o->Indices[b]);
        if (entry < 0) return false;
        // The observation 2 x0 - x1 = 3 adds 4, -2, -2 and 1 here, and 6 and -3 to the right-hand
        // side below. An unknown listed twice acts with the sum of its coefficients.
        NormalValues[static_cast<size_t>(entry)] += o->Coefficients[a] * o->Coefficients[b];
      }
    }
  }
  for (auto& row : NormalRhs) std::fill(row.begin(), row.end(), 0.0);
  for (const auto& o : Observations)
    for (size_t a = 0; a < o->Indices.size(); ++a)
      for (size_t m = 0; m < static_cast<size_t>(RhsCount); ++m)
        NormalRhs[static_cast<size_t>(o->Indices[a])][m] += o->Coefficients[a] * o->Rhs[m];
  return true;
}

// Both triangles are stored, so a plain sum over each row suffices. Y must already have
// UnknownCount elements.
void TijIterativeSparseLeastSquares::MultiplyNormal(const std::vector<double>& x, std::vector<double>& y) const {
  for (size_t r = 0; r < static_cast<size_t>(UnknownCount); ++r) {
    double s = 0;
    for (int32_t e = RowStarts[r]; e < RowStarts[r + 1]; ++e)
      s += NormalValues[static_cast<size_t>(e)] * x[static_cast<size_t>(ColumnIndexes[static_cast<size_t>(e)])];
    y[r] = s;
  }
}

void TijIterativeSparseLeastSquares::Solve(const TijSolution& x0, TijSolution& solution) {
  const size_t n = static_cast<size_t>(std::max(0, UnknownCount));
  const size_t k = static_cast<size_t>(std::max(0, RhsCount));
  bool fits = x0.size() == n;
  for (size_t i = 0; fits && i < n; ++i) fits = x0[i].size() == k;
  if (!fits)
    throw EInvalidArgument("The start solution must have " + IntToStr(static_cast<int64_t>(n)) + " rows of " +
                           IntToStr(static_cast<int64_t>(k)) + " values");
  CheckObservations();
  if (StructureDirty) BuildPattern();
  // A coupling that the pattern lacks would be written outside its row:
  // rebuild the pattern from the present observations instead.
  if (!Assemble()) {
    BuildPattern();
    // This pass finds every entry, since the pattern was just built from these same observations.
    Assemble();
  }

  // Solution is cleared before x0 is read below, so the two must be separate objects.
  solution.assign(n, std::vector<double>(k, 0.0));
  std::vector<double> x(n), y(n);
  auto apply = [this](const std::vector<double>& v, std::vector<double>& nv) { MultiplyNormal(v, nv); };
  for (size_t s = 0; s < k; ++s) {
    for (size_t i = 0; i < n; ++i) {
      x[i] = x0[i][s];
      y[i] = NormalRhs[i][s];
    }
    // Only the root mean square of the residual ends a column early.
    ConjugateGradientIterate(apply, y, x, MaxIterations, Tolerance, -1.0);
    for (size_t i = 0; i < n; ++i) solution[i][s] = x[i];
  }
}
