#pragma once
// The texts and names of the scanning workflow that follow from a few
// figures alone: the scan information an operator reads after a scan, the
// line each save appends to "ScanInfo.txt", the rules of the four save modes,
// the file names of multiple scanning, of the two ears and of the dental
// side files, and the one-line lookup that ends a "-i" run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// The four save modes: 0 and 1 choose the file by dialog or order form, 2
// and 3 save silently under the save form's current name; 1 and 3 end the
// program afterwards.
enum : int32_t { smDialog = 0, smDialogAndExit = 1, smSilent = 2, smSilentAndExit = 3 };

inline bool SaveModeIsSilent(int32_t mode) { return mode == smSilent || mode == smSilentAndExit; }
inline bool SaveModeEndsProgram(int32_t mode) { return mode == smDialogAndExit || mode == smSilentAndExit; }
// A silent save refused at an existing file opens the dialog instead and
// keeps whether the program ends.
inline int32_t SaveModeAfterRefusedOverwrite(int32_t mode) {
  return mode == smSilent ? smDialog : mode == smSilentAndExit ? smDialogAndExit : mode;
}

// What the scan information and the ScanInfo.txt line report. Missing models
// are unset counts.
struct TScanInfoFigures {
  double ScanSeconds = 0;
  double TotalSeconds = 0;
  std::optional<int32_t> ScanPoints;
  std::optional<int32_t> FinalPoints;
  std::optional<int32_t> FinalTriangles;
  std::string Date;
  // The point-quality line: the setting's factor and the two standard
  // deviations (the raw one only when the scan form has raw points).
  bool ShowPointQuality = false;
  double QualityFactor = 0;
  double ScanDeviation = 0;
  std::optional<double> RawDeviation;
  // The hole-closed ratio, when it is to be shown.
  std::optional<double> HoleClosedRatio;
};

// The language text of a key with its English default.
using TLanguageLookup = std::function<std::string(const std::string& key, const std::string& defaultText)>;

// The scan information dialog's text, lines joined by CR LF; every label is
// its language text followed by a blank.
std::string BuildScanInfoLines(const TScanInfoFigures& figures, const TLanguageLookup& text);
// The line appended to "ScanInfo.txt" for a save under FileName.
std::string ScanInfoFileLine(const std::string& fileName, const TScanInfoFigures& figures);

// Seconds as the scan information shows them: rounded to whole seconds.
int64_t RoundedSeconds(double seconds);

// The dated folder of multiple scanning below the work folder ("...\" +
// "yyyy-mm-dd" + "\"), and a scan's file in it: "MultipleScanNo" + the
// counter + ".stl", or "." + Extension when the default save type names one.
std::string MultipleScanFolder(const std::string& workFolder, const std::string& date);
std::string MultipleScanFileName(const std::string& folder, int32_t counter, const std::string& extension);
// The two ears' files of a two-ear save under Name: Name without its last
// four characters (its ".stl") followed by "_L.stl" and "_R.stl".
std::pair<std::string, std::string> TwoEarFileNames(const std::string& name);
// Name without its extension, followed by Suffix and the extension ("_BITE").
std::string SideFileName(const std::string& name, const std::string& suffix);

// The lookup that a "-i" run leaves in its job file.
inline constexpr char kCompletionLookup[] = "COMPLETED=YES";
