// Makes the data the built-in test suite reads below a data root, at build
// time:
//   selftest-data-maker <data root>
// writes <data root>/UnitTest/TestData, TestModels and CavityTrees.

#include <cstdio>
#include <exception>

#include "selftest/TestSuiteDataUnit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: selftest-data-maker <data root>\n", stderr);
    return 2;
  }
  try {
    WriteTestSuiteData(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "selftest-data-maker: %s\n", e.what());
    return 1;
  }
  return 0;
}
