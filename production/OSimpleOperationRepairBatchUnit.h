#pragma once
// The batch analysis and repair of the simple-operation form: every binary
// or text STL file below a folder is loaded, checked and, when it needs it,
// run through four clean-up passes; one line per file tells the outcome and
// the faults found and fixed, and the totals close the report.

#include <cstdint>
#include <functional>
#include <string>

class TGauge;

class TSimpleOpRepairBatch {
 public:
  // The report lines as they are made (the form's memo).
  std::function<void(const std::string& line)> OnLine;
  TGauge* Gauge = nullptr;
  // Saves each repaired model over its file.
  bool Overwrite = false;

  // Clears the counters, scans Folder depth first (entries in name order;
  // symbolic links to folders are not followed, so a link back to a parent
  // cannot make the scan run for ever) and writes the totals. A file that
  // cannot be loaded or saved raises; the lines before it stay written.
  void Run(const std::string& Folder);

  int32_t FilesOK = 0;
  int32_t FilesFixed = 0;
  int32_t FilesError = 0;
  int32_t TotalMultVertexUse = 0;
  int32_t TotalBadConfigs = 0;
  int32_t TotalEqualCoords = 0;
  int32_t TotalLineTriangles = 0;

 private:
  void ScanFolder(const std::string& Folder);
  void AnalyseFile(const std::string& FileName);
  void Emit(const std::string& line);
};
