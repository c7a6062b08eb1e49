#pragma once
// The test unit of the iterative-closest-point registration: its building
// blocks (closest points, mean errors, mean translation, best rotation) and
// the rotation helpers on the first test model, and in a verbose run four
// registrations compared with stored transforms.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestICP(TUnitTest& collector);
int32_t TestICPCases(bool verbose);
void TestICPName(bool verbose, std::string& name);
