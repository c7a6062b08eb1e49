#pragma once
// The test unit of the singular value and eigen decompositions: small
// matrices against values held here, and a larger one against the
// decomposition stored in the test data.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestLaPack(TUnitTest& collector);
int32_t TestLaPackCases(bool verbose);
void TestLaPackName(bool verbose, std::string& name);
