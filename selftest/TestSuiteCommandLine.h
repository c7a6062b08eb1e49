#pragma once
// The built-in test suite run from the command line:
//   workbench --test-suite [--verbose] [--units LIST] [--expected-failures FILE]
// runs the chosen units (all that this build has when LIST is not given;
// LIST holds display names or slot numbers, comma-separated; --verbose runs
// their long parts as the runner window's "Verbose test" does) with the result
// lines on standard output, answers every question of the suite with the
// most cautious button, and prints the status line and "N passed, N
// failed". The option and selection files of the runner window are neither
// read nor written.
//
// The expected-failures file names the failed result lines that are known,
// one a line as the run prints them without their indent, each followed by
// " # " and the reason; blank lines and lines starting with "#" are
// comments. The run succeeds (0) only when the failed lines are exactly the
// listed ones: a new failure and a listed line that no longer fails both
// make it fail (1). Bad options or an unreadable file give 2.

#include <iosfwd>
#include <string>
#include <vector>

// "--test-suite" among the arguments (those behind the program name).
bool AsksForTestSuite(const std::vector<std::string>& arguments);

int RunTestSuiteCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The listed lines of an expected-failures file's text.
std::vector<std::string> ParseExpectedFailures(const std::string& text);
