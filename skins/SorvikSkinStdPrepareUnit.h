#pragma once
// The skin of the prepare-standard edition (22): a standard last opened in
// a template tree, scaled, the area that counts chosen with the spline
// select form and the standard saved for the compare-with-standard
// edition. The 3-D view cannot be turned in this edition: its rotation is
// locked and only the front-view button stays enabled. Run with "-i" and a
// batch parameter file it opens the standard at once; the save step asks
// "Save model before closing?", and Yes (after a save that succeeded)
// writes the tree back, COMPLETED=YES into the batch file and ends the
// program, No ends it leaving the batch file as it was. English only.
//
// Steps: 0 load tree (hidden), 1 save tree, 2 open standard, 3 select
// area, 4 save standard.

#include <cstdint>
#include <string>

#include "skins/LastSkinFrameUnit.h"

class TSorvikSkinStdPrepare : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinStdPrepare, TLastSkinFrame)
 public:
  static constexpr int32_t kProcessButtonCount = 5;

  TSorvikSkinStdPrepare();
  ~TSorvikSkinStdPrepare() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  std::string StepCaption(TObject* form) const override;
  void BindTreeItems() override;

  // After the standard is read: its model node hidden, "Scale" rebuilt and
  // the front view applied.
  void StandardLoaded();
  // The details window shows the standard's number alone.
  void ShowStandardDetails();
  // The save form's Yes in a batch run: only after a save that succeeded
  // are the tree, COMPLETED=YES and the program's end done.
  void FinishJob();

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* Model1 = nullptr;
  TObject* Scale = nullptr;
  TObject* SplineSelect = nullptr;
  TObject* SaveModel = nullptr;
  TSkinButton* btnSorvikViewDetails = nullptr;  // NOLINT(readability-identifier-naming)

 private:
  // The process toolbar's entry of the separator after the tree buttons.
  int32_t FSeparator = -1;
  void LockViewRotation();
};
