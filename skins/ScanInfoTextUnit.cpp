/*
 * Formats the figures of a scan as dialog text and as a semicolon-separated log line, and derives
 * the file names of the scanning workflow. The functions work on their arguments alone and touch
 * no file.
 */
#include "skins/ScanInfoTextUnit.h"

#include <cmath>

#include "foundation/util/FileUtils.h"
#include "platform/FormatText.h"

// In the default rounding mode halves go to the even number: 12.5 gives 12 and 13.5 gives 14.
int64_t RoundedSeconds(double seconds) { return static_cast<int64_t>(std::nearbyint(seconds)); }

std::string BuildScanInfoLines(const TScanInfoFigures& figures, const TLanguageLookup& text) {
  const std::string crlf = "\r\n";
  std::string lines = text("Pelvara_strScanTime", "Scan time :") + " " +
                      std::to_string(RoundedSeconds(figures.ScanSeconds)) + " secs" + crlf;
  lines += text("Pelvara_strTotalTime", "Total time :") + " " + std::to_string(RoundedSeconds(figures.TotalSeconds)) +
           " secs" + crlf;
  if (figures.ScanPoints)
    lines += text("Pelvara_strNumberOfScanPoints", "Number of scan points:") + " " +
             std::to_string(*figures.ScanPoints) + crlf;
  if (figures.FinalTriangles)
    lines += text("Pelvara_strFinalNumberOfTriangles", "Final number of triangles:") + " " +
             std::to_string(*figures.FinalTriangles) + crlf;
  // The date line ends without a line break; the optional lines below put one in front of
  // themselves, so the text does not end in an empty line.
  lines += text("Pelvara_strAcquisitionDate", "Acquisition date:") + " " + figures.Date;
  if (figures.ShowPointQuality) {
    // Both deviations are scaled by the same factor: factor 2 with deviations 0.0125 and 0.02
    // gives "PtQ.: 0.0250 (0.0400);".
    const double q = figures.QualityFactor;
    lines += crlf + (figures.RawDeviation
                         ? Format("PtQ.: %4.4f (%4.4f);", {q * figures.ScanDeviation, q * *figures.RawDeviation})
                         : Format("PtQ.: %4.4f;", {q * figures.ScanDeviation}));
  }
  if (figures.HoleClosedRatio) lines += crlf + Format("Hole closed ratio: %4.4f;", {*figures.HoleClosedRatio});
  return lines;
}

std::string ScanInfoFileLine(const std::string& fileName, const TScanInfoFigures& figures) {
  // An unset count is written as 0 here, whereas the dialog text leaves its line out.
  auto count = [](const std::optional<int32_t>& value) { return std::to_string(value.value_or(0)); };
  std::string line = "File name;" + fileName + ";Scan time;" + std::to_string(RoundedSeconds(figures.ScanSeconds)) +
                     ";Total time;" + std::to_string(RoundedSeconds(figures.TotalSeconds)) + ";";
  // This optional pair shifts the fields after it, so a reader has to go by the labels and not by
  // position.
  if (figures.HoleClosedRatio) line += Format("HCl ; %4.4f ;", {*figures.HoleClosedRatio});
  line += "Number of scan points;" + count(figures.ScanPoints) + ";Final number of points;" +
          count(figures.FinalPoints) + ";Final number of triangles;" + count(figures.FinalTriangles) +
          ";Acquisition date;" + figures.Date;
  return line;
}

// No separator is put between the two parts, so WorkFolder must already end in one.
std::string MultipleScanFolder(const std::string& workFolder, const std::string& date) {
  return workFolder + date + "\\";
}

std::string MultipleScanFileName(const std::string& folder, int32_t counter, const std::string& extension) {
  return folder + "MultipleScanNo" + std::to_string(counter) + (extension.empty() ? ".stl" : "." + extension);
}

// "ear.stl" gives "ear_L.stl" and "ear_R.stl". The length test keeps the unsigned subtraction from
// wrapping; a name of four characters or fewer gives an empty base.
std::pair<std::string, std::string> TwoEarFileNames(const std::string& name) {
  const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  return {base + "_L.stl", base + "_R.stl"};
}

// The part of Name behind the base is its extension with the dot: "jaw.stl" with "_BITE" becomes
// "jaw_BITE.stl".
std::string SideFileName(const std::string& name, const std::string& suffix) {
  const std::string base = RemoveFileExt(name);
  return base + suffix + name.substr(base.size());
}
