// The batch parameter file of the shoe-last editions.

#include "lasts/BrenmarkBatchFileUnit.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "geometry/niUtilUnitLookup.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

// The bytes C3 A9 in the file reach the table as two characters, turn back into C3 A9 here and are
// answered as one accented letter. A lone byte E9 is no complete UTF-8 sequence, so the table's
// own reading of it is answered.
std::string BatchUtf8Value(const TniLookup& table, std::string_view name) {
  const std::string value = table.Lookup(name);
  // Every byte of the file became one code-page character, so the way back
  // gives the file's bytes again.
  const std::optional<std::string> bytes = Utf8ToCp1252(value);
  if (!bytes || !IsValidUtf8(*bytes)) return value;
  return *bytes;
}

void WriteBatchFile(const std::string& fileName, const TniLookup& table) {
  // Process id and counter together keep two processes, or two threads of one process, from
  // writing the same temporary file.
  static std::atomic<int> batchWriteCounter{0};
  const std::string temporary =
      fileName + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++batchWriteCounter);
  try {
    SaveLookupToFile(temporary, table);
  } catch (...) {
    // The error code form of remove does not throw, so a failed clean-up cannot replace the
    // exception that is passed on.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
  std::error_code error;
  std::filesystem::rename(temporary, fileName, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw EInOutError("Unable to replace the batch file " + fileName + ": " + error.message());
  }
}

void WriteBatchResults(const std::string& fileName, const std::vector<std::pair<std::string, double>>& results) {
  TniLookup table;
  table.SetValue("COMPLETED", "YES");
  for (const auto& [name, value] : results) table.SetValue(name, FormatGeneral(value));
  WriteBatchFile(fileName, table);
}

void WriteBatchCompleted(const std::string& fileName) { WriteBatchResults(fileName, {}); }
