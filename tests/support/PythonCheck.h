#pragma once
// Cross-checks against Debian's own python3 and its numpy, scipy and shapely
// packages (the python3 first on PATH may be another installation without
// them). The script reads whitespace-separated numbers from the file named
// by sys.argv[1] and prints numbers; the test gets them back in order.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace testsupport {

constexpr const char* kSystemPython = "/usr/bin/python3";

// A script prelude: num() answers the input's numbers one after the other.
constexpr const char* kPythonNumberReader = R"(
import sys
import numpy as np
data = list(np.loadtxt(sys.argv[1]).reshape(-1))
pos = 0
def num():
    global pos
    pos += 1
    return data[pos - 1]
)";

// The numbers Script prints for Input. Fails the test (and answers nothing)
// when the script cannot run or prints no number.
inline std::vector<double> RunPythonNumbers(const TTempDir& dir, const std::string& script,
                                            const std::vector<double>& input) {
  const std::string scriptFile = dir.File("check.py"), inputFile = dir.File("input.txt");
  std::ofstream(scriptFile) << script;
  {
    std::ofstream in(inputFile);
    in << std::setprecision(17);
    for (double v : input) in << v << '\n';
  }
  const std::string out = RunCommand(std::string(kSystemPython) + " '" + scriptFile + "' '" + inputFile + "'");
  std::istringstream text(out);
  std::vector<double> numbers;
  for (std::string word; text >> word;) numbers.push_back(std::stod(word));
  EXPECT_FALSE(numbers.empty()) << "the python check printed nothing:\n" << script;
  return numbers;
}

}  // namespace testsupport
