#pragma once
// The skin of the heel-and-toe-spring edition (18): a last opened in a
// template tree and scaled, the heel standard that the tree names read, the
// heel height and toe spring changed in the last spring-adjust form and the
// last saved. Run with "-i" and a batch parameter file it opens the last at
// once and goes on to the spring adjustment; a successful save writes the
// tree back, COMPLETED=YES into the batch file and ends the program. The
// edition has no language keys: its texts are the English ones.
//
// Steps: 0 load tree, 1 save tree, 2 open model, 3 spring adjust, 4 save.

#include <cstdint>
#include <string>

#include "skins/LastSkinFrameUnit.h"

class TSorvikSkinModifyShape : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinModifyShape, TLastSkinFrame)
 public:
  static constexpr int32_t kProcessButtonCount = 5;
  static constexpr int32_t kViewButtonCount = 4;

  TSorvikSkinModifyShape();
  ~TSorvikSkinModifyShape() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  std::string StepCaption(TObject* form) const override;
  void BindTreeItems() override;

  // After the input model is read: the scale rebuilt, the original and the
  // modified model shown, the front view.
  void InputModelLoaded();
  // After the heel standard is read: its node hidden, the front view.
  void HeelStandardLoaded();
  // The save form's Yes in a batch run: only after a save that succeeded
  // are the tree, COMPLETED=YES and the program's end done.
  void FinishJob();

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* HeelStandard = nullptr;
  TObject* Model1 = nullptr;
  TObject* Model2 = nullptr;
  TObject* Scale1 = nullptr;
  TObject* SpringAdjust1 = nullptr;
  TObject* SaveModel1 = nullptr;
  TObject* Copy1 = nullptr;
  TObject* Model6 = nullptr;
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
  void ExpandItem(TObject* form, bool expanded);
};
