#pragma once
// The data of the suite's numeric units: the matrices, models and point
// matrices they read, and the reference results stored beside them (values
// computed once by independent tools, held in TestSuiteNumericRefs.h).

#include <string>

// Writes the inputs and the stored references below the test-data and the
// test-model folder (both end in "/"); raises the file layer's error when a
// file cannot be written.
void WriteNumericTestSuiteData(const std::string& testDataFolder, const std::string& testModelFolder);
