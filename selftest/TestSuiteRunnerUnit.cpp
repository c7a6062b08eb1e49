#include "selftest/TestSuiteRunnerUnit.h"

#include <exception>

#include "foundation/math/lyMatrixUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "selftest/lyUnitTestUnit.h"

std::string UnitTestOptionsFileName() { return UserSettingsFolder() + "unittest.ini"; }
std::string UnitTestPrefsFileName() { return UserSettingsFolder() + "unittest_prefs.ini"; }
std::string UnitTestDumpFileName() { return UserSettingsFolder() + "dump.txt"; }

namespace {

std::string TestSuiteFolderSetting(const std::string& name, const std::string& below) {
  std::string folder = ReadInstallationSetting(name);
  if (folder.empty()) return GetDataRootDir() + below;
  return IncludeTrailingSlashW(folder);
}

}  // namespace

std::string TestDataFolder() { return TestSuiteFolderSetting("TestDataFolder", "UnitTest/TestData/"); }
std::string TestModelFolder() { return TestSuiteFolderSetting("TestModelFolder", "UnitTest/TestModels/"); }
std::string CavityTreeFolder() { return TestSuiteFolderSetting("CavityTreeFolder", "UnitTest/CavityTrees/"); }

TTestSuiteRunner::TTestSuiteRunner() : FPrefs(kUnitTestPrefCount, 0.0) {}

void TTestSuiteRunner::RegisterUnitTest(TUnitTestRunProc runProc, TUnitTestCasesFunc casesFunc,
                                        TUnitTestNameProc nameProc) {
  FEntries.push_back(TUnitTestEntry{runProc, casesFunc, nameProc});
}

void TTestSuiteRunner::RegisterAllUnitTests() {
  FEntries.clear();
  RegisterBuiltInUnitTests(*this);
}

bool TTestSuiteRunner::GetUnitEntry(int32_t index, TUnitTestEntry& entry) const {
  entry = TUnitTestEntry{};
  if (index < 0 || index >= UnitCount()) return false;
  entry = FEntries[static_cast<size_t>(index)];
  return true;
}

std::string TTestSuiteRunner::UnitDisplayName(int32_t index, bool verbose) const {
  TUnitTestEntry entry;
  std::string name;
  if (GetUnitEntry(index, entry) && !entry.Empty()) entry.NameProc(verbose, name);
  return name;
}

void TTestSuiteRunner::LoadPrefs(const std::string& fileName) {
  TMatrix m;
  bool loaded = false;
  // A damaged file, or one too short for the vector, is as unreadable as a
  // missing one.
  try {
    loaded = m.LoadFromFile(fileName) && m.Rows() >= 1 && m.Cols() >= 1;
  } catch (const Exception&) {
    loaded = false;
  }
  FPrefs.assign(kUnitTestPrefCount, 0.0);
  if (!loaded) {
    ShowMessageWide("Could not load testsuite preference file <" + fileName + ">");
    return;
  }
  for (int32_t i = 0; i < kUnitTestPrefCount && i < m.Rows(); ++i) FPrefs[static_cast<size_t>(i)] = m.GetValue(i, 0);
}

void TTestSuiteRunner::SavePrefs(const std::string& fileName) const {
  MakeUnitTestFileFolder(fileName);
  TMatrix m(kUnitTestPrefCount, 1);
  for (int32_t i = 0; i < kUnitTestPrefCount; ++i) m.SetValue(i, 0, FPrefs[static_cast<size_t>(i)]);
  m.SaveToFile(fileName, true);
}

double TTestSuiteRunner::GetPref(int32_t index) const {
  if (index < 0 || index >= kUnitTestPrefCount) return 0.0;
  return FPrefs[static_cast<size_t>(index)];
}

void TTestSuiteRunner::SetPref(int32_t index, double value) {
  if (index < 0 || index >= kUnitTestPrefCount) return;
  FPrefs[static_cast<size_t>(index)] = value;
}

bool TTestSuiteRunner::IsActive(int32_t slot) const {
  TUnitTestEntry entry;
  if (!GetUnitEntry(slot, entry) || entry.Empty()) return false;
  return GetPref(0) != 0 || GetPref(slot + 1) != 0;
}

void TTestSuiteRunner::RunActiveUnits(TUnitTest& collector, const std::function<void()>& repaint) {
  try {
    // Only an explicit Yes lets reference files be overwritten: a closed
    // dialog or a batch run's answer ends the run.
    if (collector.CreateRef &&
        MessageDlgWide("Testsuite is set to creating new reference file. Are you sure that you want to overwrite "
                       "existing files?",
                       TMsgDlgType::mtWarning, mbYes | mbCancel) != mrYes)
      return;
    int32_t total = 0;
    for (int32_t slot = 0; slot < UnitCount(); ++slot)
      if (IsActive(slot)) total += FEntries[static_cast<size_t>(slot)].CasesFunc(collector.VerboseTest);
    collector.TotalCases = total;
    bool first = true;
    for (int32_t slot = 0; slot < UnitCount(); ++slot) {
      if (IsActive(slot)) {
        // The memory check at the first unit's start is the units' own:
        // what the run allocated before (the options, the selection, the
        // window's painting) is not theirs.
        if (first) collector.HeapBaseline = static_cast<uint32_t>(AllocatedHeapBytes());
        first = false;
        FEntries[static_cast<size_t>(slot)].RunProc(collector);
      }
      if (repaint) repaint();
    }
  } catch (...) {
    MessageBoxWide("Caught exception...aborting!", "Error", TMsgDlgType::mtError, mbOK);
    collector.AddText("Caught exception...aborting!");
    collector.Check(false);
  }
}
