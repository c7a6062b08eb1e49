#pragma once
// The skin of the compare-with-standard edition (21): one last compared
// with any number of standard lasts. The template tree holds the last's
// block, the report and one standard block; the skin copies that block for
// every further standard (its items' texts followed by "_" and a number),
// or takes the blocks a saved tree already holds. Each standard is opened
// and aligned to the last in a standard compare form, whose 2-D window
// shows the profile against the last's section while the 3-D view moves
// aside; the report is written and the program left. Run with "-i" and a
// batch parameter file it opens the last and the standards MODELARRAY0,
// MODELARRAY1 ... (up to the first empty one) at once and, at the exit,
// writes the tree back to TREEPATH and COMPLETED=YES into the batch file.
//
// Steps (N standards): 0 load tree (hidden), 1 save tree, 2 insert a 2-D
// capture, 3 insert a 3-D capture, 4 insert a text into the report, 5 open
// the last, 6 .. N + 5 open standard k, N + 6 .. 2N + 5 align standard k,
// 2N + 6 report, 2N + 7 exit.

#include <cstdint>
#include <string>
#include <vector>

#include "skins/LastSkinFrameUnit.h"

class TFeatureTreeItem;

class TSorvikSkinStdCompare : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinStdCompare, TLastSkinFrame)
 public:
  static constexpr const char* kKeyPrefix = "Velkor";
  static constexpr const char* kExitQuestion = "Exit application?";
  static constexpr const char* kBatchExitQuestion =
      "The compare with the standards is finished. Leave the program and return to the last management program?";

  TSorvikSkinStdCompare();
  ~TSorvikSkinStdCompare() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  std::string StepCaption(TObject* form) const override;
  void BindTreeItems() override;
  // The frame's button states, then the 2-D capture enabled only on an
  // alignment step.
  void StepButtonsShown(int32_t current) override;

  int32_t StandardCount() const { return FStandardCount; }
  int32_t CurrentStandard() const { return FCurrentStandard; }
  int32_t FirstAlignmentStep() const { return FStandardCount + 6; }
  int32_t ReportStep() const { return 2 * FStandardCount + 6; }
  int32_t ExitStep() const { return 2 * FStandardCount + 7; }
  bool ViewShrunk() const { return FViewShrunk; }
  bool BatchRun() const { return FBatchRun; }

  // Room for one more standard: the next standard block of the tree, or a
  // copy of the first one after it.
  void AddStandard();
  // Item and its children copied after After (or as its first child), each
  // copy's text its source's followed by Suffix; the new top item.
  TFeatureTreeItem* CopySubTree(TFeatureTreeItem* item, TFeatureTreeItem* after, const std::string& suffix,
                                bool asFirstChild);
  // The source form's control values, a spline cut's curve names and a
  // standard compare's reference model given to Target.
  void CopyFeatureSettings(TObject* source, TObject* target);

  void LastModelLoaded();
  void StandardLoaded();
  // The last's and the current standard's items expanded (shown) or
  // collapsed, the toggles following.
  void ShowLastModel(bool show);
  void ShowStandards(bool show);
  // The 3-D view's centre moved to the lower left quarter at half the zoom
  // for an alignment step, and back.
  void ShrinkViewForAlignment();
  void RestoreView();
  void ClearToolbars();
  // The exit step's work after OK: the tree to TREEPATH and COMPLETED=YES
  // in a batch run, then the program ends.
  void FinishJob();
  // Only the last-details window is translated.
  void TranslateButtons();

  // The bound forms (null when the tree lacks the item); the per-standard
  // ones hold N entries.
  TObject* InputModel = nullptr;
  TObject* Model1 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* GenerateReport1 = nullptr;
  std::vector<TObject*> InputStandard;
  std::vector<TObject*> StandardModel;
  std::vector<TObject*> StandardScale;
  std::vector<TObject*> SplineToPolyline;
  std::vector<TObject*> StandardAlign;
  std::string ExitQuestion = kExitQuestion;
  TSkinButton* btnSorvikViewModel1 = nullptr;   // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewModel2 = nullptr;   // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;  // NOLINT(readability-identifier-naming)

 private:
  void SetStandardCaptions(int32_t k);
  void OpenSource(TObject* source, const std::function<void()>& loaded);
  void AddReportItem(int32_t type);
  void ApplyBatchParameters();

  int32_t FStandardCount = 1;
  int32_t FCurrentStandard = 0;
  bool FBatchRun = false;
  bool FViewShrunk = false;
};
