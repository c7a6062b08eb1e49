/*
 * Checks the factorial, the elapsed-time clock and the float registry helpers, and reports each
 * result to the collector. The unit is opened with its declared count before the first check, and
 * the registry part writes each value before reading it back.
 */
#include "selftest/lyTestUtilUnit.h"

#include "geometry/puMiscUtilUnit.h"
#include "selftest/lyUnitTestUnit.h"

// Five factorial checks, one more for 170, one for the clock and three for each of two registry
// rows: 5 + 1 + 1 + 2 * 3 = 13. A new check or row changes this number.
int32_t TestUtilCases(bool /*verbose*/) { return 13; }

void TestUtilName(bool /*verbose*/, std::string& name) { name = "lyUtilUnit"; }

void RunTestUtil(TUnitTest& collector) {
  collector.BeginUnit("lyTestUtilUnit", TestUtilCases(collector.VerboseTest));
  collector.SetCase("lyUtilUnit");

  collector.SetSubCase("Faculty");
  collector.Check(Factorial(0) == 1);
  collector.Check(Factorial(1) == 1);
  collector.Check(Factorial(2) == 2);
  collector.Check(Factorial(10) == 3.6288e6);
  collector.Check(WithinTolerance(1e15, 1.2165e17, Factorial(19)));

  collector.SetSubCase("Faculty invalid ranges");
  // 171! exceeds the range of a double, so 170 is the largest argument with a finite result.
  collector.Check(WithinTolerance(1e300, 7.257415e306, Factorial(170)));

  collector.SetSubCase("Elapsed");
  const double t0 = HighResElapsed(0);
  // Volatile, so that an optimising build still makes every pass.
  volatile double sum = 0;
  for (int i = 0; i < 1001; ++i)
    for (int j = 0; j < 1001; ++j) sum = sum + 1.0;
  collector.Check(HighResElapsed(t0) > 0.001);

  collector.SetSubCase("Registry");
  const struct {
    const char* Key;
    float Value;
  } kUtilRegistryCases[] = {{"SOFTWARE", 42.0f}, {"SOFTWARE\\Test", 43.0f}};
  for (const auto& c : kUtilRegistryCases) {
    collector.Check(WriteMachineRegistryFloat(c.Key, "val", c.Value));
    float read = 0;
    collector.Check(ReadMachineRegistryFloat(read, c.Key, "val"));
    collector.Check(read == c.Value);
  }
}
