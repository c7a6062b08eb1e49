// The suite's units in their registration slots. A slot's number is stored
// in the users' selection files, so a unit keeps its slot for good; a unit
// not in this build keeps its slot empty.

#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyTestCppLibUnit.h"
#include "selftest/lyTestFileFormatUnit.h"
#include "selftest/lyTestUtilUnit.h"
#include "selftest/puCollisionTestUnit.h"

void RegisterBuiltInUnitTests(TTestSuiteRunner& runner) {
  runner.RegisterEmptySlot();  // 0: "lyTestMatrixUnit", TMatrix
  runner.RegisterEmptySlot();  // 1: "lyTestLaPackUnit", LaPack
  runner.RegisterUnitTest(RunTestUtil, TestUtilCases, TestUtilName);
  runner.RegisterEmptySlot();  // 3: "lyTestPCAUnit", lyPCAUnit
  runner.RegisterEmptySlot();  // 4: "lyICPUnit", lyICPUnit
  runner.RegisterUnitTest(RunTestCollision, TestCollisionCases, TestCollisionName);
  runner.RegisterUnitTest(RunTestFileFormat, TestFileFormatCases, TestFileFormatName);
  runner.RegisterEmptySlot();  // 7: "lyCavityTrees", CavityTrees
  runner.RegisterUnitTest(RunTestCppLib, TestCppLibCases, TestCppLibName);
}
