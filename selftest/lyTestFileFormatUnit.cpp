/*
 * Runs the PLY load and save routines on files in the suite's data folder and reports one result
 * for each load and save, plus one for the vertex comparison.
 */
#include "selftest/lyTestFileFormatUnit.h"

#include "formats/lyFileFormatUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

std::string TestPlyFolder() { return TestDataFolder() + "ply/"; }

// Three loads, one save, one reload and one comparison; change it together with the checks.
int32_t TestFileFormatCases(bool /*verbose*/) { return 6; }

void TestFileFormatName(bool /*verbose*/, std::string& name) { name = "FileFormat"; }

void RunTestFileFormat(TUnitTest& collector) {
  collector.BeginUnit("lyTestFileFormatUnit", TestFileFormatCases(collector.VerboseTest));
  collector.SetCase("lyFileFormatUnit Ply files");
  const std::string folder = TestPlyFolder();
  TSysModel a;
  TSysModel b;

  collector.SetSubCase("Load");
  for (const char* name : {"test.ply", "skin0.ply", "bun_zipper_res3.ply"})
    collector.Check(LoadPLY(folder + name, &a, nullptr) == 1);

  collector.SetSubCase("Save");
  // Each run overwrites temp.ply and leaves it in the folder.
  const std::string saved = folder + "temp.ply";
  collector.Check(SavePLY(saved, &a, nullptr) == 1);
  collector.Check(LoadPLY(saved, &b, nullptr) == 1);
  collector.Check(VertexListToMatrix(a.Vertices, false).Equals(VertexListToMatrix(b.Vertices, false)));
}
