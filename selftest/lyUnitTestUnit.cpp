#include "selftest/lyUnitTestUnit.h"

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <exception>
#include <filesystem>

#include "foundation/math/lyMatrixUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator serves every allocation; its own count is the
// one that moves.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

void MakeUnitTestFileFolder(const std::string& fileName) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

uint64_t AllocatedHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#endif
}

namespace {

// The heap count as the collector keeps it: growth is an unsigned 32-bit
// difference, so a shrinking heap wraps to a large number.
uint32_t UnitTestHeapNow() { return static_cast<uint32_t>(AllocatedHeapBytes()); }

// The flags in the order of the options file's rows.
constexpr bool TUnitTest::*kUnitTestFlagRows[TUnitTest::kFlagCount] = {
    &TUnitTest::FailAtOnce,   &TUnitTest::ShowFiles,          &TUnitTest::ShowCases,
    &TUnitTest::ShowSubCases, &TUnitTest::ShowFailedOnly,     &TUnitTest::VerboseTest,
    &TUnitTest::CreateRef,    &TUnitTest::PauseAfterTreeLoad, &TUnitTest::AnswerYesAll};

}  // namespace

TUnitTest::TUnitTest(IUnitTestOutput* output) : Output(output) { Reset(); }

TUnitTest::~TUnitTest() {
  // Closing warnings only: a destructor must not throw, and an output that
  // fails at the end of a run has nothing left to lose.
  try {
    CheckUnitCases();
    CheckMemory();
    if (ShowCases && CaseCount != TotalCases)
      Add("    Warning: Total cases " + std::to_string(CaseCount) + "<>" + std::to_string(TotalCases));
    Repaint();
  } catch (...) {
  }
}

void TUnitTest::Add(const std::string& line) {
  if (Output != nullptr) Output->AddLine(line);
}

void TUnitTest::Repaint() {
  if (Output != nullptr) Output->RepaintLines();
}

void TUnitTest::BeginUnit(const std::string& name, int32_t cases) {
  CheckUnitCases();
  CheckMemory();
  UnitStart = CaseCount;
  UnitName = name;
  CaseText.clear();
  SubCaseText.clear();
  UnitCases = cases;
  if (ShowFiles) Add("File: <" + name + ">");
  Repaint();
}

void TUnitTest::SetCase(const std::string& text) {
  CaseText = text;
  SubCaseText.clear();
  if (ShowCases) Add("    " + text);
  Repaint();
}

void TUnitTest::SetSubCase(const std::string& text) {
  SubCaseText = text;
  if (ShowSubCases) Add("        " + text);
}

void TUnitTest::Check(bool passed) {
  ++CaseCount;
  std::string line = passed ? "OK    " : "FAILED";
  line += ": " + CaseText;
  if (!SubCaseText.empty()) line += " [" + SubCaseText + "]";
  if ((!passed || !ShowFailedOnly) && !CreateRef) {
    const int32_t indent = 4 * ((ShowFiles ? 1 : 0) + (ShowCases ? 1 : 0) + (ShowSubCases ? 1 : 0));
    Add(std::string(static_cast<size_t>(indent), ' ') + line);
    Repaint();
  }
  // Before the runner has set the total (a failure recorded after an
  // exception that came before any unit ran) the bar stays where it is.
  if (TotalCases > 0) {
    progress_ = static_cast<int32_t>(std::nearbyint(static_cast<double>(CaseCount) * 101.0 / TotalCases));
    if (Output != nullptr) Output->SetProgress(progress_);
  }
  if (passed || CreateRef) {
    ++PassCount;
  } else {
    ++FailCount;
    // The answer is read, but the run goes on after either button.
    if (FailAtOnce) MessageBoxWide(line, "UnitTest Test case failure", TMsgDlgType::mtError, mbOK | mbCancel);
  }
}

void TUnitTest::AddText(const std::string& text) {
  const std::string indent(12, ' ');
  std::string gathered;
  for (char c : text) {
    if (c == '\r') {
      Add(indent + gathered);
      gathered.clear();
    } else {
      gathered.push_back(c);
    }
  }
  if (!gathered.empty()) Add(indent + gathered);
}

void TUnitTest::CheckUnitCases() {
  if (!ShowCases) return;
  const int32_t n = CaseCount - UnitStart;
  if (n != UnitCases) Add("    Warning: Cases " + std::to_string(n) + "<>" + std::to_string(UnitCases));
}

void TUnitTest::CheckMemory() {
  const uint32_t grow = UnitTestHeapNow() - HeapBaseline;
  if (grow > 256 && grow < 10000000) Add("    Warning: memleak of " + std::to_string(grow) + " [bytes]");
  HeapBaseline = UnitTestHeapNow();
}

void TUnitTest::Reset() {
  progress_ = 0;
  if (Output != nullptr) {
    Output->SetProgress(0);
    Output->Clear();
  }
  HeapBaseline = UnitTestHeapNow();
  CaseCount = 0;
  PassCount = 0;
  FailCount = 0;
  TotalCases = -1;
  CaseText = "Empty";
  SubCaseText = "Empty";
  FailAtOnce = false;
  ShowFiles = true;
  ShowCases = false;
  ShowSubCases = false;
  ShowFailedOnly = true;
  VerboseTest = true;
  CreateRef = false;
  PauseAfterTreeLoad = false;
  AnswerYesAll = false;
}

std::string TUnitTest::StatusWord() const { return FailCount <= 0 ? "OK" : "FAILED"; }

bool TUnitTest::LoadOptions(const std::string& fileName) {
  TMatrix m;
  bool loaded = false;
  // A damaged file or one of another size is as unreadable as a missing
  // one: the flags stay and the run goes on.
  try {
    loaded = m.LoadFromFile(fileName) && m.Rows() >= kFlagCount && m.Cols() >= 1;
  } catch (const Exception&) {
    loaded = false;
  }
  if (!loaded) {
    MessageBoxWide("TestUnit: could not load file<" + fileName + ">", "Error", TMsgDlgType::mtError, mbOK);
    return false;
  }
  for (int32_t row = 0; row < kFlagCount; ++row) this->*kUnitTestFlagRows[row] = m.GetValue(row, 0) != 0;
  return true;
}

bool TUnitTest::SaveOptions(const std::string& fileName) const {
  MakeUnitTestFileFolder(fileName);
  TMatrix m(kOptionRows, 1);
  for (int32_t row = 0; row < kFlagCount; ++row) m.SetValue(row, 0, this->*kUnitTestFlagRows[row] ? 1.0 : 0.0);
  return m.SaveToFile(fileName, true);
}
