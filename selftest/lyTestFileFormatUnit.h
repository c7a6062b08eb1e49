#pragma once
// The test unit of the PLY reader and writer: three stored files load, and
// a model saved and loaded again keeps every vertex exactly.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestFileFormat(TUnitTest& collector);
int32_t TestFileFormatCases(bool verbose);
void TestFileFormatName(bool verbose, std::string& name);

// The PLY subfolder of the test-data folder, ending in "/".
std::string TestPlyFolder();
