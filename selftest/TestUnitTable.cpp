// The suite's units in their registration slots. A slot's number is stored
// in the users' selection files, so a unit keeps its slot for good; a unit
// not in this build keeps its slot empty.

#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyTestFileFormatUnit.h"
#include "selftest/lyTestUtilUnit.h"

void RegisterBuiltInUnitTests(TTestSuiteRunner& runner) {
  runner.RegisterEmptySlot();  // 0: "lyTestMatrixUnit", TMatrix
  runner.RegisterEmptySlot();  // 1: "lyTestLaPackUnit", LaPack
  runner.RegisterUnitTest(RunTestUtil, TestUtilCases, TestUtilName);
  runner.RegisterEmptySlot();  // 3: "lyTestPCAUnit", lyPCAUnit
  runner.RegisterEmptySlot();  // 4: "lyICPUnit", lyICPUnit
  runner.RegisterEmptySlot();  // 5: "puCollisionDetectionComponentA", puCollision
  runner.RegisterUnitTest(RunTestFileFormat, TestFileFormatCases, TestFileFormatName);
  runner.RegisterEmptySlot();  // 7: "lyCavityTrees", CavityTrees
  runner.RegisterEmptySlot();  // 8: "lyTestCppLibUnit", zeVarOdiUnit
}
