#pragma once
// The test unit of the native mesh library: the library's search cubes
// against the program's own search (nearest vertex and facet, with timings
// of both), a model's transfer into the library and back, and in a verbose
// run the library's transform routine against the program's, with timings.
// A missing library ends the run with the binding's message.
//
// The grid sizes it checks for the generated models other than the first
// (whose points the data maker gives) are the ones the program's search
// makes of them: 18 x 18 x 20 for "test_fig01.stl" and 34 x 34 x 38 for
// "test_fig06.stl".

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestCppLib(TUnitTest& collector);
int32_t TestCppLibCases(bool verbose);
void TestCppLibName(bool verbose, std::string& name);
