#pragma once
// What the two quality-control editions share with the outside job that
// drives them with "-i": the job file's keys, the model files its paths
// name (given without their extension), the answer written back into the
// job file, and the instant and trend XML reports of a macro.

#include <string>

class TFeatureTreeItem;
class TniLookup;

// The one existing file named Path + "." + any extension. Path is taken as
// it stands: "*" or "?" in it are part of the name, never a pattern. Raises
// "File <path>.* does not exist" for none and "Multiple files <path>.*
// having different extensions" for more than one.
std::string FindQCModelFile(const std::string& path);

// The job answer: the job file replaced by a name/value file holding
// "COMPLETED" = "YES" and, when ScanKey is set, "SCANINCLUDEDINMACRO" =
// "YES" or "NO" by HasScan.
void AnswerQCJob(const std::string& jobFile, bool scanKey, bool hasScan);

// The reports' version attribute: 1 in scientific notation 23 characters
// wide (" 1.00000000000000E+0000").
std::string QCReportVersionText();

// The instant report ("type" = "instant") to InstantFile and the trend
// report ("trend") to TrendFile, each with root "QCReport" and written from
// First on; an empty name stands for "XMLInstantCreated.xml" or
// "XMLTrendCreated.xml" in the user's copy of the program folder (the
// program folder itself is never written). SampleId names the sample's
// measures in the trend report.
void WriteQCReports(TFeatureTreeItem* first, const std::string& instantFile, const std::string& trendFile,
                    const std::string& sampleId = std::string());
