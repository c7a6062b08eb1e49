#pragma once
// What the report writers ask of an inspection item without knowing its
// window: the Word bookmark names its results go under, whether it takes
// part in the instant (0) or the trend (1) report, and its name/value pairs.
// The inspection forms answer it; the QC report walks the tree through it.

#include <cstdint>
#include <string>
#include <vector>

// The report types.
constexpr int32_t kInstantReport = 0;
constexpr int32_t kTrendReport = 1;

class IInspectionReportData {
 public:
  // Puts the bookmark names of both report types into the item's report
  // settings.
  virtual void UpdateBookmarkNames() = 0;
  // Caption, the parent's and the item's own bookmark, the pairs and the
  // table caption of one report type; answers whether the item is
  // included. A type other than 0 or 1 is refused with a message: false,
  // lists empty.
  virtual bool GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                             std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                             std::string& tableCaption) = 0;

 protected:
  ~IInspectionReportData() = default;
};
