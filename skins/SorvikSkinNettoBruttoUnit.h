#pragma once
// The skin of the net-to-gross edition (20): a net last opened in a
// template tree and prepared (scaled, its top and bottom curves combined,
// its front and back curves deleted, its top cut unless the batch file says
// CUTTOPPART=NO), turned into a gross last by the last net-to-gross form and
// saved. Run with "-i" and a batch parameter file it opens the last at
// once; a successful save writes the tree back, COMPLETED=YES into the
// batch file and ends the program.
//
// Steps: 0 load tree, 1 save tree, 2 open model, 3 net to gross, 4 save.

#include <cstdint>
#include <string>

#include "skins/LastSkinFrameUnit.h"

class TSorvikSkinNettoBrutto : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinNettoBrutto, TLastSkinFrame)
 public:
  static constexpr int32_t kProcessButtonCount = 5;
  static constexpr int32_t kViewButtonCount = 4;

  TSorvikSkinNettoBrutto();
  ~TSorvikSkinNettoBrutto() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  std::string StepCaption(TObject* form) const override;
  void BindTreeItems() override;

  // After the input model is read: the preparation rebuilt, the original
  // and the modified model shown, the front view.
  void InputModelLoaded();
  // The save form's Yes in a batch run: only after a save that succeeded
  // are the tree, COMPLETED=YES and the program's end done.
  void FinishJob();

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* Copy1 = nullptr;
  TObject* Model1 = nullptr;
  TObject* Model2 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* CombineTopBottom = nullptr;
  TObject* DeleteFrontBack = nullptr;
  TObject* DeleteTop = nullptr;
  TObject* NettoBrutto1 = nullptr;
  TObject* Save = nullptr;
  TSkinButton* btnSorvikViewModified = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewOriginal = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewSplines = nullptr;   // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;   // NOLINT(readability-identifier-naming)

 private:
  // The process toolbar's entry of the separator after the tree buttons.
  int32_t FSeparator = -1;
  void OpenModelStep();
  void ApplyBatchParameters();
  void SetBoundCaptions();
  void RebuildPreparation(bool stepCaptions);
  void ExpandItem(TObject* form, bool expanded);
};
