/*
 * Walks a folder tree, checks the STL meshes in it, repairs the faulty ones in memory and can
 * write the repaired ones back. Run resets the counters and starts ScanFolder, which recurses into
 * subfolders and hands files to AnalyseFile; that adds to the shared counters, which Run prints
 * last. An exception from a load or save passes up through the whole recursion, so the remaining
 * files and the totals are then skipped.
 */
#include "production/OSimpleOperationRepairBatchUnit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"

namespace {

// Found comes before fixed: five faults with three repaired read as "MultVertexUse: 5-3".
std::string RepairBatchPair(const char* label, int32_t found, int32_t fixed) {
  return Format(",  %s: %d-%d", {label, found, fixed});
}

std::string RepairBatchTotal(const char* label, int32_t value) { return Format("%s = %d", {label, value}); }

std::string RepairBatchUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The repaired model replaces the file only once it is completely written
// beside it: a failure halfway leaves the user's file as it was.
void RepairBatchSaveOver(TSysModel& model, const std::string& fileName) {
  namespace fs = std::filesystem;
  const fs::path target(fileName);
  // The temporary file sits in the target's own folder so that the rename stays on one volume. For
  // part.stl it is .part.repair-tmp.stl.
  const fs::path temporary = target.parent_path() / ("." + target.stem().string() + ".repair-tmp.stl");
  try {
    model.SaveToSTLFile(temporary.string(), nullptr);
  } catch (...) {
    // A failing removal must not hide the save error, which is rethrown for the caller.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
  std::error_code ec;
  // The error-code form is used so that the temporary file can be removed before the exception is
  // raised.
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw EInOutError("Cannot replace \"" + fileName + "\": " + ec.message());
  }
}

// A file without any write permission counts as read-only (checked on the
// bits: a privileged user could write to it anyway).
bool RepairBatchReadOnly(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::perms p = fs::status(fileName, ec).permissions();
  // A file whose status cannot be read counts as read-only and is therefore not overwritten.
  if (ec) return true;
  return (p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
}

}  // namespace

void TSimpleOpRepairBatch::Emit(const std::string& line) {
  if (OnLine) OnLine(line);
}

void TSimpleOpRepairBatch::Run(const std::string& Folder) {
  FilesOK = FilesFixed = FilesError = 0;
  TotalMultVertexUse = TotalBadConfigs = TotalEqualCoords = TotalLineTriangles = 0;
  ScanFolder(NativePath(Folder));
  Emit(std::string(34, '-'));
  Emit(RepairBatchTotal("Total OK   ", FilesOK));
  Emit(RepairBatchTotal("Total Fix  ", FilesFixed));
  Emit(RepairBatchTotal("Total Error", FilesError));
  Emit(RepairBatchTotal("Total MultVertexUse", TotalMultVertexUse));
  Emit(RepairBatchTotal("Total BadConfigs   ", TotalBadConfigs));
  Emit(RepairBatchTotal("Total EqualCoords  ", TotalEqualCoords));
  Emit(RepairBatchTotal("Total LineTriangles", TotalLineTriangles));
}

void TSimpleOpRepairBatch::ScanFolder(const std::string& Folder) {
  namespace fs = std::filesystem;
  // The listing is completed before any file is handled, because saving creates and renames files
  // in this same folder. Directory order is unspecified, hence the sort. A folder that cannot be
  // read yields no error, just the entries gathered so far.
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& entry : entries) {
    std::error_code typeError;
    // is_directory follows links, so linked folders have to be dropped before the recursion test.
    // Links to files go on to AnalyseFile.
    if (entry.is_symlink(typeError) && fs::is_directory(entry.path(), typeError)) continue;
    if (entry.is_directory(typeError))
      ScanFolder(entry.path().string());
    else
      AnalyseFile(entry.path().string());
  }
}

void TSimpleOpRepairBatch::AnalyseFile(const std::string& FileName) {
  if (RepairBatchUpper(std::filesystem::path(FileName).extension().string()) != ".STL") return;
  std::string line = FileName;
  TSysModel model;
  model.LoadFromFile(FileName, Gauge, 0, 100, false);
  model.BuildVertexFacetLinks(true);
  if (!MeshNeedsCleaning(&model)) {
    line = "OK   : " + line;
    ++FilesOK;
  } else {
    int32_t multFound = 0, multFixed = 0;
    // The four passes run in turn on the same model, so each one sees the mesh as the previous one
    // left it.
    RemoveFacetsWithRepeatedVertex(&model, false, true, multFound, multFixed);
    line += RepairBatchPair("MultVertexUse", multFound, multFixed);
    // The totals hold the faults that remain, not those found: 5 found and 3 fixed add 2.
    TotalMultVertexUse += multFound - multFixed;
    int32_t badFound = 0, badFixed = 0;
    FixFacetOrientation(&model, false, true, badFound, badFixed);
    line += RepairBatchPair("BadConfigs", badFound, badFixed);
    TotalBadConfigs += badFound - badFixed;
    int32_t equalFound = 0, equalFixed = 0;
    CollapseShortEdges(&model, false, true, 0.0015f, equalFound, equalFixed, false, 180);
    line += RepairBatchPair("EqualCoords", equalFound, equalFixed);
    TotalEqualCoords += equalFound - equalFixed;
    int32_t lineFound = 0, lineFixed = 0;
    RemoveSliverFacets(&model, false, true, 0.001f, lineFound, lineFixed, false, 180);
    line += RepairBatchPair("LineTriangles", lineFound, lineFixed);
    TotalLineTriangles += lineFound - lineFixed;
    // Three of the four passes decide the outcome; EqualCoords faults left over are reported and
    // totalled but do not make the file an error.
    if (multFound == multFixed && badFound == badFixed && lineFound == lineFixed) {
      line = "Fix  : " + line;
      ++FilesFixed;
      // The file already counts as fixed here, so "Fix" also covers repairs that stay in memory
      // because Overwrite is off or the file is read-only.
      if (Overwrite && !RepairBatchReadOnly(FileName)) {
        model.RecalcNormals(nullptr, true, true);
        RepairBatchSaveOver(model, FileName);
      }
    } else {
      line = "Error: " + line;
      ++FilesError;
    }
  }
  // The line goes out after the save, so a file whose save raises has no line in the report.
  Emit(line);
}
