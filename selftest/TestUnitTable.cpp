// The suite's units in their registration slots. A slot's number is stored
// in the users' selection files, so a unit keeps its slot for good; a unit
// not in this build keeps its slot empty.

#include "selftest/TestSuiteDocumentHost.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyTestCppLibUnit.h"
#include "selftest/lyTestFileFormatUnit.h"
#include "selftest/lyTestICPUnit.h"
#include "selftest/lyTestLaPackUnit.h"
#include "selftest/lyTestMatrixUnit.h"
#include "selftest/lyTestPCAUnit.h"
#include "selftest/lyTestUtilUnit.h"
#include "selftest/puCollisionTestUnit.h"

void RegisterBuiltInUnitTests(TTestSuiteRunner& runner) {
  runner.RegisterUnitTest(RunTestMatrix, TestMatrixCases, TestMatrixName);
  runner.RegisterUnitTest(RunTestLaPack, TestLaPackCases, TestLaPackName);
  runner.RegisterUnitTest(RunTestUtil, TestUtilCases, TestUtilName);
  runner.RegisterUnitTest(RunTestPCA, TestPCACases, TestPCAName);
  runner.RegisterUnitTest(RunTestICP, TestICPCases, TestICPName);
  runner.RegisterUnitTest(RunTestCollision, TestCollisionCases, TestCollisionName);
  runner.RegisterUnitTest(RunTestFileFormat, TestFileFormatCases, TestFileFormatName);
  // 7: the tree unit needs document windows; the windowed part fills it.
  if (const TUnitTestEntry& trees = CavityTreesUnitEntry(); !trees.Empty())
    runner.RegisterUnitTest(trees.RunProc, trees.CasesFunc, trees.NameProc);
  else
    runner.RegisterEmptySlot();
  runner.RegisterUnitTest(RunTestCppLib, TestCppLibCases, TestCppLibName);
}
