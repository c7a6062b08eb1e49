#pragma once
// The skin of the last combine edition (19): two lasts opened in a template
// tree, parts of the first one's curves selected to register it onto the
// second, the two combined in the last combine form (the first last's body
// with the second's toe) and the result saved. Run with "-i" and a batch
// parameter file it opens last 1 from INPUTMODELPATH2 and last 2 from
// INPUTMODELPATH and goes on to the selection; a successful save writes
// COMPLETED=YES into the batch file and ends the program.
//
// Steps: 0 load tree, 1 save tree, 2 open last 1, 3 open last 2, 4 select
// the registration's curves, 5 combine, 6 save.

#include <cstdint>
#include <string>

#include "skins/BrenmarkSkinUnit.h"

class TSorvikSkinLastCombine : public TBrenmarkSkin {
  WB_CLASS(TSorvikSkinLastCombine, TBrenmarkSkin)
 public:
  static constexpr int32_t kProcessButtonCount = 7;
  static constexpr int32_t kViewButtonCount = 5;
  static constexpr const char* kKeyPrefix = "LastCombine";

  TSorvikSkinLastCombine();
  ~TSorvikSkinLastCombine() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void BindTreeItems() override;
  void GetStepCaption(TObject* form, std::string& text) const override;
  void GetPlainStepCaption(TObject* form, std::string& text) const override;
  int32_t GetProcessButtonCount() const override { return kProcessButtonCount; }
  int32_t GetViewButtonCount() const override { return kViewButtonCount; }
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Last 1 or its copy (at the selection step) shown or hidden, the
  // toggle following; the same for last 2; the combined last.
  void ShowLast1(bool show);
  void ShowLast2(bool show);
  void ShowCombined(bool show);
  // The file forms' model-loaded callbacks.
  void Last1Loaded();
  void Last2Loaded();
  // The save form's Yes: only after a save that succeeded are
  // COMPLETED=YES written and the program ended.
  void FinishJob();
  void TranslateButtons();
  void ExtractLanguageKeys(const std::string& filter);
  bool SelectionPrepared() const { return FSelectionPrepared; }
  bool CombinePrepared() const { return FCombinePrepared; }

  // The twenty bound forms (null when the tree lacks the item).
  TObject* InputModel1 = nullptr;
  TObject* InputModel2 = nullptr;
  TObject* Model1 = nullptr;
  TObject* Model4 = nullptr;
  TObject* Model15 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* Scale2 = nullptr;
  TObject* CutSplines1 = nullptr;
  TObject* CutSplines2 = nullptr;
  TObject* CopyModel1 = nullptr;
  TObject* CopyModel2 = nullptr;
  TObject* CopyModel1B = nullptr;
  TObject* ExtractSpline1 = nullptr;
  TObject* ExtractSpline2 = nullptr;
  TObject* ToPolyline = nullptr;
  TObject* SplineSelect = nullptr;
  TObject* Registration = nullptr;
  TObject* CopyRegistration = nullptr;
  TObject* Combine = nullptr;
  TObject* Save = nullptr;
  TSkinButton* btnSorvikViewModel1 = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewModel2 = nullptr;  // NOLINT(readability-identifier-naming)
  // The combined-model toggle shares its name with the last 2 toggle; the
  // two are told apart by object.
  TSkinButton* btnSorvikViewCombined = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewSplines = nullptr;   // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;   // NOLINT(readability-identifier-naming)

 private:
  void OpenLast(int32_t step, TObject* source, const std::string& batchName);
  void ShowPair(TObject* input, TObject* copy, bool show);
  void RebuildForm(TObject* form);
  bool FSelectionPrepared = false;
  bool FCombinePrepared = false;
  // The process toolbar's entry of the separator after the tree buttons.
  int32_t FSeparator = -1;
};
