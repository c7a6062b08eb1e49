#pragma once
// Where the tests find the source tree, their data and output folders and
// the outside reference programs they run. The folders are compiled into
// one small generated file of the build rather than into every test: no
// test's own compile line or code then names the folder it was built in, so
// a clone in another folder finds every test in the compiler cache and only
// that file is compiled anew.

#include <string>

namespace testsupport {

// The source tree, the tests' data folder and the folder the tests write
// their pictures to, without a trailing separator.
const char* SourceDir();
const char* TestDataDir();
const char* TestOutputDir();

// The reference program that this build makes as target Name (cgal_holes,
// occt_iges), or "" where it makes none.
const char* ToolPath(const char* Name);

inline std::string SourcePath(const std::string& Relative) { return std::string(SourceDir()) + "/" + Relative; }
inline std::string TestDataPath(const std::string& Relative) { return std::string(TestDataDir()) + "/" + Relative; }

}  // namespace testsupport
