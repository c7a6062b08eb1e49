#pragma once
// The editor of the custom-shapes feature: the user chooses a sequence and
// walks through its builds one at a time, clicking on the shell where a
// shape goes and typing the text of a text shape. Restart makes the feature
// interactive (its rebuild then only copies) and runs the first step on a
// working copy of the input; Continue keeps what the step built and runs
// the next; past the last build the feature is no longer interactive.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TOBoolShapesFeature;
class TSequence;
class TShapeItem;
class TSysModel;

class TOBoolShapesFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOBoolShapesFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOBoolShapesFeatureBaseForm() override;

  void ComboBoxSeqSelectionChange();
  void BtnContinueClick();
  void EditUserInputChange();
  void BtnOK2Click();
  void BtnClearMarkClick();

  // The current step's hint, user input and run; editors derived from this
  // one show more.
  virtual void ShowCurrentStep();
  // Runs the current step again on the working model and redraws.
  virtual void RefreshStep();
  // The picture of a geometry file; nothing in this editor.
  virtual void ShowGeometryPicture(const std::string& fileName);
  // The step button's caption and state.
  virtual void UpdateStepButtons();

  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  TSequence* CurrentSequence() const { return FSequence; }
  int32_t CurrentStep() const { return FStep; }
  const std::string& SelectionVariable() const { return FSelectionVar; }
  TSysModel& WorkingModel() const { return *FWorkingModel; }

  QTabWidget* PageControl = nullptr;
  QListWidget* ListBoxBoolShapes = nullptr;
  QComboBox* ComboBoxSeqSelection = nullptr;
  QPushButton* BtnContinue = nullptr;
  QPlainTextEdit* MemoStatus = nullptr;
  QLabel* LabelUserInput = nullptr;
  QLineEdit* EditUserInput = nullptr;
  QPushButton* BtnOK2 = nullptr;
  QPushButton* BtnClearMark = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOBoolShapesFeature* Feature() const;
  TShapeItem* CurrentShape() const;
  TSequence* SelectedSequence() const;
  bool Stepping() const { return FSequence != nullptr; }
  // For an editor that steps back: the sequence and the step it is at.
  void SetStepping(TSequence* sequence, int32_t step) {
    FSequence = sequence;
    FStep = step;
  }

 private:
  void ListBuilds(TSequence* sequence);
  void Restart();
  void Continue();
  void Redraw();

  TSequence* FSequence = nullptr;
  int32_t FStep = 0;
  std::unique_ptr<TSysModel> FWorkingModel;
  std::string FSelectionVar;
  std::string FPlacementHint;
  bool FShowingInput = false;
};

void RegisterBoolShapesEditor();
