#pragma once
// The skin of the last measurement edition (9): a prepared last opened in a
// fixed template tree, its standard measures computed by the last-measure
// form, a manual measure offered and the model saved. Run with "-i" and a
// batch parameter file it opens the last at once, measures it and, when
// the user saves, writes the tree back, the eleven measures into the batch
// file and ends the program.
//
// Steps: 0 load tree (hidden), 1 save tree, 2 open model, 3 measure, 4
// manual measure, 5 save model.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "skins/LastSkinFrameUnit.h"

class TSorvikSkinMeasurement : public TLastSkinFrame {
  WB_CLASS(TSorvikSkinMeasurement, TLastSkinFrame)
 public:
  static constexpr int32_t kProcessButtonCount = 6;
  static constexpr int32_t kViewButtonCount = 2;
  // The batch file's result names in their order; the measure of entry i
  // is the measure kind i + 1 of the last-measure list.
  static const std::array<const char*, 11> kResultNames;

  TSorvikSkinMeasurement();
  ~TSorvikSkinMeasurement() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  std::string StepCaption(TObject* form) const override;
  void BindTreeItems() override;

  // After the input model is read: its item expanded, the model node
  // hidden, the scale and the spline cut rebuilt, the front view.
  void InputModelLoaded();
  // COMPLETED=YES and the eleven measures of "Last Measure 1" into the
  // batch file (-1 for a measure the list lacks); false when it could not
  // be written (the message shown).
  bool WriteResults();
  // The save form's Yes in a batch run: only after a save that succeeded
  // are the tree, the results and the program's end done.
  void SaveYes();
  void SaveNo();
  std::vector<std::pair<std::string, double>> Results() const;

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel = nullptr;
  TObject* Model1 = nullptr;
  TObject* Measure = nullptr;
  TObject* Scale1 = nullptr;
  TObject* LastSplineCut1 = nullptr;
  TObject* LastMeasure1 = nullptr;
  TObject* SaveModel = nullptr;
  TSkinButton* btnSorvikViewSplines = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;  // NOLINT(readability-identifier-naming)

 private:
  void OpenModelStep();
  void ApplyBatchParameters();
  void SetBoundCaptions();
};
