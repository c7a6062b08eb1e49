#pragma once
// The folder items of the inspection tree: measures, geometric features,
// alignments and difference maps. A folder holds nothing to build; it
// rebuilds its branch on request ("Rebuild Branch": every item of the
// branch not built, in tree order; "Rebuild Recursive": the same with the
// program's auto rebuild on, so each rebuilt item also rebuilds its
// dependants) and hands its bookmark names to the items below it.

#include <cstdint>
#include <string>
#include <vector>

#include "inspection/qt/ExtFeatureFormUnit.h"

class QTabWidget;

class TNFeatureForm : public TExtFeatureForm {
  Q_OBJECT
  WB_CLASS(TNFeatureForm, TExtFeatureForm)

 public:
  explicit TNFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TNFeatureForm() override;

  // Nothing to build: the folder is built at once.
  void Rebuild() override;

  void PopupMenuMR_RebuildBranchClick(TObject* sender);     // NOLINT(readability-identifier-naming)
  void PopupMenuMR_RebuildRecursiveClick(TObject* sender);  // NOLINT(readability-identifier-naming)

  QTabWidget* TntPageControl1 = nullptr;
  TFeatureMenuItem* PopupMenuMR_RebuildBranch = nullptr;     // NOLINT(readability-identifier-naming)
  TFeatureMenuItem* PopupMenuMR_RebuildRecursive = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  // A disabled popup entry with disabled sub-entries; no entry acts.
  void AddDisabledMenu(const char* name, const char* caption, const std::vector<const char*>& entries);
};

class TNMeasuresFeatureForm : public TNFeatureForm {
  Q_OBJECT
  WB_CLASS(TNMeasuresFeatureForm, TNFeatureForm)

 public:
  explicit TNMeasuresFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  // The base's answer with one empty name and value behind.
  bool GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                     std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                     std::string& tableCaption) override;
};

class TNGeometricFeaturesFeatureForm : public TNFeatureForm {
  Q_OBJECT
  WB_CLASS(TNGeometricFeaturesFeatureForm, TNFeatureForm)

 public:
  explicit TNGeometricFeaturesFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                          QWidget* window = nullptr);
};

class TNAlignOperationsFeatureForm : public TNFeatureForm {
  Q_OBJECT
  WB_CLASS(TNAlignOperationsFeatureForm, TNFeatureForm)

 public:
  explicit TNAlignOperationsFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
};

class TNDifferenceMapsFeatureForm : public TNFeatureForm {
  Q_OBJECT
  WB_CLASS(TNDifferenceMapsFeatureForm, TNFeatureForm)

 public:
  explicit TNDifferenceMapsFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
};

// The four folder classes with the feature factory and their tree-file
// records. Safe to call again.
void RegisterInspectionFolderForms();
