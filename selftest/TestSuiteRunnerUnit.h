#pragma once
// The built-in test suite's registration table and run: the test units in
// their fixed slots, the selection vector that says which of them run (kept
// in a matrix text file), and the run over the selected units with one
// result collector. The runner window and the command-line run both drive
// it; it shows no window itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TUnitTest;

// A test unit's three routines. RunProc opens its unit on the collector and
// records its results; CasesFunc gives the number of results it declares
// (more in a verbose run); NameProc gives its display name.
using TUnitTestRunProc = void (*)(TUnitTest& collector);
using TUnitTestCasesFunc = int32_t (*)(bool verbose);
using TUnitTestNameProc = void (*)(bool verbose, std::string& name);

struct TUnitTestEntry {
  TUnitTestRunProc RunProc = nullptr;
  TUnitTestCasesFunc CasesFunc = nullptr;
  TUnitTestNameProc NameProc = nullptr;
  // A slot whose unit this build lacks: neither listed nor run.
  bool Empty() const { return RunProc == nullptr || CasesFunc == nullptr || NameProc == nullptr; }
};

// The selection vector: element 0 "Run all tests", element Slot + 1 the
// unit in that registration slot.
inline constexpr int32_t kUnitTestPrefCount = 1024;

// The files of the suite in the user's settings folder.
std::string UnitTestOptionsFileName();  // "unittest.ini"
std::string UnitTestPrefsFileName();    // "unittest_prefs.ini"
std::string UnitTestDumpFileName();     // "dump.txt"

// The folders the units read their data from: the installation settings
// "TestDataFolder", "TestModelFolder" and "CavityTreeFolder", by default
// "UnitTest/TestData/", "UnitTest/TestModels/" and "UnitTest/CavityTrees/"
// below the data root; each ends in "/".
std::string TestDataFolder();
std::string TestModelFolder();
std::string CavityTreeFolder();

class TTestSuiteRunner {
 public:
  TTestSuiteRunner();

  // Appends an entry: its slot is the number of entries before it.
  void RegisterUnitTest(TUnitTestRunProc runProc, TUnitTestCasesFunc casesFunc, TUnitTestNameProc nameProc);
  // Keeps a slot for a unit that this build does not have.
  void RegisterEmptySlot() { RegisterUnitTest(nullptr, nullptr, nullptr); }
  // Empties the table and registers the suite's units in their slots.
  void RegisterAllUnitTests();
  // The number of slots registered (empty ones included).
  int32_t UnitCount() const { return static_cast<int32_t>(FEntries.size()); }
  // False outside the table; an empty slot gives an empty entry.
  bool GetUnitEntry(int32_t index, TUnitTestEntry& entry) const;
  // The display name of a registered unit (empty for an empty slot).
  std::string UnitDisplayName(int32_t index, bool verbose) const;

  // A missing or unreadable file gives a message and an all-zero vector.
  void LoadPrefs(const std::string& fileName);
  // Raises the file layer's error when the file cannot be written.
  void SavePrefs(const std::string& fileName) const;
  // Outside the vector: 0 (read) or nothing (write).
  double GetPref(int32_t index) const;
  void SetPref(int32_t index, double value);
  // Registered, not empty, and chosen by element 0 or its own element.
  bool IsActive(int32_t slot) const;

  // Runs the active units in slot order on Collector. An exception ends the
  // run with a message and one failed result. Repaint is called after every
  // slot, active or not.
  void RunActiveUnits(TUnitTest& collector, const std::function<void()>& repaint = {});

 private:
  std::vector<TUnitTestEntry> FEntries;
  std::vector<double> FPrefs;
};

// The suite's slots in the order their numbers are stored in the selection
// vector (selftest/TestUnitTable.cpp).
void RegisterBuiltInUnitTests(TTestSuiteRunner& runner);
