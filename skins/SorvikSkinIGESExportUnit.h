#pragma once
// The skin of the IGES export edition (23): a prepared last opened in a
// template tree, scaled, turned into four or nine trimmed NURBS surfaces by
// the NURBS extraction form and saved as an IGES file scaled back to the
// size of the opened model. Run with "-i" and a batch parameter file it
// opens the last at once; the user converts and saves, and a successful
// save writes COMPLETED=YES into the batch file and ends the program.
//
// Steps: 0 load tree (hidden), 1 save tree, 2 open model, 3 convert to
// nurbs, 4 save model.

#include <cstdint>
#include <string>

#include "lasts/NurbsExportSkinUnit.h"
#include "skins/BrenmarkSkinUnit.h"

class TSorvikSkinIGESExport : public TBrenmarkSkin, public INurbsExportSkin {
  WB_CLASS(TSorvikSkinIGESExport, TBrenmarkSkin)
 public:
  static constexpr int32_t kProcessButtonCount = 5;
  static constexpr int32_t kViewButtonCount = 3;

  TSorvikSkinIGESExport();
  ~TSorvikSkinIGESExport() override;

  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  void BindTreeItems() override;
  void GetStepCaption(TObject* form, std::string& text) const override;
  void GetPlainStepCaption(TObject* form, std::string& text) const override;
  int32_t GetProcessButtonCount() const override { return kProcessButtonCount; }
  int32_t GetViewButtonCount() const override { return kViewButtonCount; }
  // Accepting and cancelling take whichever form is open.
  bool AcceptActiveForm() override;
  void CancelActiveForm() override;
  // INurbsExportSkin: the progress label names the form's step.
  void ShowFormStepCaption(TObject* form) override;

  // The scaled input and the NURBS model shown or hidden (the saved model
  // always hidden), the toggles following.
  void ShowModels(bool showInput, bool showNurbs);
  // After the input model is read: "Scale 1" rebuilt and the view zoomed
  // to its result.
  void InputModelLoaded();
  // After each Apply of the NURBS form.
  void NurbsConverted();
  // The save form's Yes in a batch run: only after a save that succeeded
  // are COMPLETED=YES written and the program ended.
  void FinishJob();
  // The save step's "Scale model" from "Scale 1"'s factor.
  void ScaleSaveBack();

  // The bound forms (null when the tree lacks the item).
  TObject* InputModel1 = nullptr;
  TObject* ModelInput = nullptr;
  TObject* ModelScaled = nullptr;
  TObject* ModelNurbs = nullptr;
  TObject* ModelSaved = nullptr;
  TObject* Scale1 = nullptr;
  TObject* ExtractNurbs1 = nullptr;
  TObject* SaveModel1 = nullptr;
  TSkinButton* btnSorvikViewInputModel = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewNurbsModel = nullptr;  // NOLINT(readability-identifier-naming)
  TSkinButton* btnSorvikViewDetails = nullptr;     // NOLINT(readability-identifier-naming)

 private:
  int32_t StepOf(const TSkinButton& button) const;
  void OpenModelStep();
  void SetNodeVisible(TObject* node, bool visible);
};
