#pragma once
// The test unit of the small utilities: factorials, the elapsed-time clock
// and floating values in the machine-wide settings store.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestUtil(TUnitTest& collector);
int32_t TestUtilCases(bool verbose);
void TestUtilName(bool verbose, std::string& name);
