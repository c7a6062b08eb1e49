// The job file, model files and XML reports of the quality-control editions.

#include "skins/QCJobFileUnit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "inspection/QCReportUnit.h"
#include "platform/Exceptions.h"

namespace fs = std::filesystem;

// Walks the folder once and collects the regular files whose name starts with the last part of
// Path plus a dot. For "jobs/part" the stem is "part.", so "part.stl" and "part.old.stl" both
// match and together count as two files.
std::string FindQCModelFile(const std::string& path) {
  const std::string native = NativePath(path);
  const fs::path whole(native);
  fs::path folder = whole.parent_path();
  // A bare name such as "part" has no parent path, and an empty path cannot be iterated, so the
  // current folder is searched.
  if (folder.empty()) folder = ".";
  const std::string stem = whole.filename().string() + ".";
  std::vector<std::string> found;
  std::error_code ec;
  // A literal prefix compare, not a pattern: a job path with "*" or "?"
  // must not pick up other models of the folder.
  if (!stem.empty() && stem != ".")
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // The name must be longer than the stem, so a file called just "part." does not match.
      if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 && it->is_regular_file(ec))
        found.push_back(it->path().string());
    }
  // A folder that cannot be opened leaves the list empty too and ends in this same message.
  if (found.empty()) throw Exception("File " + path + ".* does not exist");
  if (found.size() > 1) throw Exception("Multiple files " + path + ".* having different extensions");
  return found.front();
}

// The answer starts empty, so the keys the job file came with are gone afterwards; whatever is
// still needed from them must be read before this call.
void AnswerQCJob(const std::string& jobFile, bool scanKey, bool hasScan) {
  TniLookup answer;
  answer.SetValue("COMPLETED", "YES");
  if (scanKey) answer.SetValue("SCANINCLUDEDINMACRO", hasScan ? "YES" : "NO");
  SaveLookupToFile(NativePath(jobFile), answer);
}

std::string QCReportVersionText() { return " 1.00000000000000E+0000"; }

namespace {

void WriteQCReport(TFeatureTreeItem* first, uint8_t type, const std::string& file, const std::string& fallback,
                   const std::string& sampleId) {
  TQCXMLReport report;
  report.RootElementName = "QCReport";
  report.ReportType = type;
  report.TrendName = sampleId;
  pugi::xml_node root = report.GetRootElement();
  root.append_attribute("type") = type == 0 ? "instant" : "trend";
  root.append_attribute("ver") = QCReportVersionText().c_str();
  // A null First adds no items, yet the report is still saved with its root.
  if (first) report.WriteTreeItems(first);
  std::string target = NativePath(file);
  if (file.empty()) {
    // The user's folder may not be there yet on a first run.
    target = UserProgramFileName(fallback);
    std::error_code ignored;
    fs::create_directories(fs::path(target).parent_path(), ignored);
  }
  report.SaveToFile(target);
}

}  // namespace

void WriteQCReports(TFeatureTreeItem* first, const std::string& instantFile, const std::string& trendFile,
                    const std::string& sampleId) {
  WriteQCReport(first, 0, instantFile, "XMLInstantCreated.xml", sampleId);
  WriteQCReport(first, 1, trendFile, "XMLTrendCreated.xml", sampleId);
}
