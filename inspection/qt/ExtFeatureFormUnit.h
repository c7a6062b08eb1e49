#pragma once
// The feature form with report tabs, base of the inspection forms and of
// the inspection folders: the Word bookmark names under which the item's
// results go into the instant and the trend report, whether it is included
// in each, and the name/value pairs it hands to the report writers.
//
// Every such form is named after its class without the leading "T"
// ("IDistMeasureFeatureForm"), whatever the instance: its own bookmark is
// "BM_" and that name up to "FeatureForm"; a trend bookmark adds "_" and
// the item's caption without blanks.

#include <cstdint>
#include <string>
#include <vector>

#include "features/qt/FeatureFormUnit.h"
#include "inspection/InspectionReportData.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

class TExtFeatureForm : public TFeatureForm, public IInspectionReportData {
  Q_OBJECT
  WB_CLASS(TExtFeatureForm, TFeatureForm)

 public:
  explicit TExtFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TExtFeatureForm() override;

  // Only for a form on a tree item; the names are left alone otherwise.
  virtual void GetBookmarkNames(int32_t reportType, std::string& parentBookmark, std::string& ownBookmark);
  bool GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                     std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                     std::string& tableCaption) override;
  void UpdateBookmarkNames() override;

  // The form's name up to "FeatureForm" ("IDistMeasure").
  std::string ShortName() const;
  // The form takes its class's name (without "T") when it has none yet.
  void SetTreeItem(TFeatureTreeItem* item) override;

  void ChBoxInstantIncludeInReportClick() {}
  void ChBoxTrendIncludeInReportClick() {}

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheetInstantReport = nullptr;
  QGroupBox* GroupBoxInstantMisc = nullptr;
  QGroupBox* GroupBoxInstantBMnames = nullptr;
  QLabel* LabelBMInstantName = nullptr;
  QLineEdit* EditBMInstantName = nullptr;
  QLabel* LabelBMInstantParentName = nullptr;
  QLineEdit* EditBMInstantParentName = nullptr;
  QWidget* TabSheetTrendReport = nullptr;
  QGroupBox* GroupBoxTrendMisc = nullptr;
  QGroupBox* GroupBoxTrendBMnames = nullptr;
  QLabel* LabelBMTrendName = nullptr;
  QLineEdit* EditBMTrendName = nullptr;
  QLabel* LabelBMTrendParentName = nullptr;
  QLineEdit* EditBMTrendParentName = nullptr;
  QWidget* TabSheetReport = nullptr;
  QGroupBox* GroupBoxReportInclude = nullptr;
  QCheckBox* ChBoxInstantIncludeInReport = nullptr;
  QCheckBox* ChBoxTrendIncludeInReport = nullptr;

 protected:
  // A tab of PageControl1 shown or hidden; its controls keep working.
  void SetTabShown(QWidget* tab, bool shown);
  bool TabShown(QWidget* tab) const;
  // Moves a tab to the last place.
  void MoveTabToEnd(QWidget* tab);
  // Gives every named caption of the form (tabs, groups, labels, buttons)
  // that has none yet the translation key "!Mordana_" + Unit + "_" + its
  // name; each class calls it for the controls it made.
  void KeyNewControls(const char* unit);
  // Below the tabs: the row the inspection forms put their buttons in.
  QHBoxLayout* FButtonRow = nullptr;
};

// The name an inspection form of class ClassName takes ("TNMeasuresFeatureForm"
// -> "NMeasuresFeatureForm").
std::string InspectionFormName(const std::string& className);
