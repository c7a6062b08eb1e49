#pragma once
// The skin of the last-compare edition (12): a reference last and a
// scanned or modelled last opened in a template tree, aligned by hand and
// automatically, their 2-D profiles and a difference map compared and a
// report written; the exit step leaves the program. Run with "-i" and a
// batch parameter file it opens both models at once and reports the job
// completed as soon as the file is read (the calling program waits for
// that before it goes on).
//
// Steps: 0 load tree (hidden), 1 save tree, 2 open reference model, 3 open
// model, 4 manual alignment, 5 selection, 6 automatic alignment, 7 2-D
// profile comparison, 8 difference map, 9 report, 10 exit.

#include <cstdint>
#include <functional>
#include <string>

#include "skins/LastSkinFrameUnit.h"

class TSorvikSkinCompare : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinCompare, TLastSkinFrame)
 public:
  static constexpr int32_t kProcessButtonCount = 11;
  static constexpr const char* kKeyPrefix = "Tamsel";
  static constexpr const char* kExitQuestion =
      "The last compare is finished. Leave the program and return to the last management program?";
  // The report's title in older trees' repair: a centred "Last compare
  // report".
  static const char* const kReportTitleText;

  TSorvikSkinCompare();
  ~TSorvikSkinCompare() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  std::string StepCaption(TObject* form) const override;
  void BindTreeItems() override;

  // The model-loaded callbacks of "Model file 1" and "Model file 2".
  void ReferenceLoaded();
  void ModelLoaded();
  // The item of the file form expanded (shown) or collapsed, the toggle's
  // Down state following.
  void ShowReferenceModel(bool show);
  void ShowInputModel(bool show);
  // Upgrades an older tree: the 2-D slice item added after "Origin1" when
  // missing; "Generate Report 1" and the item after it replaced by a
  // "Report" item after the 2-D slice with its Skip box ticked and the
  // title text as its first item, and the difference map's bands ticked;
  // the models reassigned.
  void RepairTree();
  // COMPLETED=YES alone into the batch file; false (the message shown)
  // when it could not be written.
  bool WriteCompleted();

  // The bound forms (null when the tree lacks the item).
  TObject* ModelFile1 = nullptr;
  TObject* ModelFile2 = nullptr;
  TObject* Transform1 = nullptr;
  TObject* Transform2 = nullptr;
  TObject* Transform3 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* Scale2 = nullptr;
  TObject* Splinecut1 = nullptr;
  TObject* Splinecut2 = nullptr;
  TObject* Selection1 = nullptr;
  TObject* Selection2 = nullptr;
  TObject* RegisterTransform = nullptr;
  TObject* DifferenceMap1 = nullptr;
  TObject* Model1 = nullptr;
  TObject* Model2 = nullptr;
  TObject* Slice2D = nullptr;
  TObject* Origin1 = nullptr;
  TObject* Report = nullptr;
  TObject* GenerateReport1 = nullptr;
  TSkinButton* btnReport2DCapture = nullptr;    // NOLINT(readability-identifier-naming)
  TSkinButton* btnReport3DCapture = nullptr;    // NOLINT(readability-identifier-naming)
  TSkinButton* btnReportText = nullptr;         // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewModel1 = nullptr;   // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewModel2 = nullptr;   // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;  // NOLINT(readability-identifier-naming)

 private:
  void OpenFileStep(TObject* fileForm, const std::function<void()>& loaded, const std::string& batchName);
  void ApplyBatchParameters();
  void SetBoundCaptions();
  // Ticks a check box of Form as a click does (its handler runs).
  void ClickCheckBox(TObject* form, const std::string& control);
};
