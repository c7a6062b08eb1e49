#pragma once
// The data the built-in test suite's units read, made rather than shipped:
// the test-data folder with its PLY files, the test-model folder and the
// cavity-tree folder, in the layout the suite's folder settings name by
// default below a data root. The build runs it into its own tree; tests run
// it into a folder of their own.

#include <string>

// Writes DataRoot + "UnitTest/TestData/", "UnitTest/TestModels/" and
// "UnitTest/CavityTrees/" (files there are replaced). Raises the file
// layer's error when a file cannot be written.
void WriteTestSuiteData(const std::string& dataRoot);

// The points of the first test model, "test_fig00.stl", in its vertex order.
inline constexpr float kTestFig00Points[17][3] = {
    {0, 0, 0}, {5, 0, 0},  {10, 0, 0}, {0, 10, 0},  {10, 10, 0},      {0, 20, 0}, {5, 20, 0}, {10, 20, 0}, {0, 0, 2},
    {5, 0, 2}, {10, 0, 2}, {0, 10, 2}, {10, 10, 2}, {6.8885f, 15, 2}, {0, 20, 2}, {5, 20, 2}, {10, 20, 2}};
