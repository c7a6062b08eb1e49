#pragma once
// The result collector of the built-in test suite: the test units report
// their cases and results to it, and it counts them, writes the result lines
// to an output (the runner window's list, or standard output in a
// command-line run), moves the progress and warns when a unit records
// another number of results than it declared or leaves the heap grown. Its
// nine option flags persist in a small matrix text file.

#include <cstdint>
#include <string>

// Where the collector's lines and progress go. The runner window shows them
// in its list and progress bar; a command-line run prints them.
class IUnitTestOutput {
 public:
  virtual ~IUnitTestOutput() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& line) = 0;
  // Makes the lines added so far visible while the run holds the thread.
  virtual void RepaintLines() = 0;
  virtual void SetProgress(int32_t position) = 0;
  // Asked between the steps of a long part of a unit (the verbose stress
  // poses): true ends that part early.
  virtual bool StopRequested() { return false; }
};

// Makes the folder of FileName when it is missing (the user's settings
// folder on a first run); a failure shows when the file is written.
void MakeUnitTestFileFolder(const std::string& fileName);

// Bytes the program has allocated on the heap now (the sanitizer's count in
// sanitized builds, whose allocator the C library's statistics do not see).
uint64_t AllocatedHeapBytes();

class TUnitTest {
 public:
  // Output may be null: the results are then only counted.
  explicit TUnitTest(IUnitTestOutput* output);
  // Writes the closing warnings of the run.
  ~TUnitTest();
  TUnitTest(const TUnitTest&) = delete;
  TUnitTest& operator=(const TUnitTest&) = delete;

  IUnitTestOutput* Output = nullptr;
  std::string CaseText;
  std::string SubCaseText;
  std::string UnitName;
  int32_t UnitStart = 0;
  int32_t UnitCases = 0;
  uint32_t HeapBaseline = 0;
  // The declared cases of the units of this run; -1 until the runner sets it.
  int32_t TotalCases = -1;
  int32_t CaseCount = 0;
  int32_t PassCount = 0;
  int32_t FailCount = 0;
  // The option flags, in the order of the options file's rows.
  bool FailAtOnce = false;
  bool ShowFiles = true;
  bool ShowCases = false;
  bool ShowSubCases = false;
  bool ShowFailedOnly = true;
  bool VerboseTest = true;
  bool CreateRef = false;
  bool PauseAfterTreeLoad = false;
  bool AnswerYesAll = false;

  static constexpr int32_t kOptionRows = 20;
  static constexpr int32_t kFlagCount = 9;

  // Closes the unit before (case-count and memory checks) and opens the next.
  void BeginUnit(const std::string& name, int32_t cases);
  void SetCase(const std::string& text);
  void SetSubCase(const std::string& text);
  // Records one result.
  void Check(bool passed);
  // Each carriage return ends a line; line feeds are kept as characters.
  void AddText(const std::string& text);
  void CheckUnitCases();
  void CheckMemory();
  void Reset();
  // "OK" when nothing failed, else "FAILED".
  std::string StatusWord() const;
  // False, with a message and the flags kept, when the file cannot be read.
  bool LoadOptions(const std::string& fileName);
  // Raises the file layer's error when the file cannot be written.
  bool SaveOptions(const std::string& fileName) const;

  // The progress position of the last result (the bar clamps what it shows).
  int32_t Progress() const { return progress_; }

 private:
  void Add(const std::string& line);
  void Repaint();

  int32_t progress_ = 0;
};
