#pragma once
// The test unit of the dense matrix class: creation and element access,
// resizing, arithmetic, determinants, minors, cofactors, adjugate and
// inverse, sub-matrices, sums, means, covariance, predicates and the matrix
// files. It records the same number of results in every mode.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestMatrix(TUnitTest& collector);
int32_t TestMatrixCases(bool verbose);
void TestMatrixName(bool verbose, std::string& name);
