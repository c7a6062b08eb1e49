#pragma once
// The hearing-shell edition's face of the custom-shapes editor ("Custom
// Shapes"): one sequence walked build by build with Prev and Next, the
// build's caption, "Step n of m", the placement hint, the text of a text
// build and pictures of what the build makes. The base editor's own
// controls stay, hidden; this panel drives them.

#include <cstdint>
#include <string>

#include "hearing/placement/qt/OBoolShapesFeatureBaseFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TOBoolShapesFeatureOstravaForm : public TOBoolShapesFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOBoolShapesFeatureOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void ComboBoxSequenceChange();
  void BtnPrevClick();
  void BtnNextClick();
  void BtnClearClick();
  void EditTextChange();
  // Enter restarts the chosen sequence.
  void EditTextKeyDown(int key);

  void ShowCurrentStep() override;
  void RefreshStep() override;
  void UpdateStepButtons() override;
  void ShowGeometryPicture(const std::string& fileName) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // "Step n of m" (the two words through the language keys).
  std::string StepText(int32_t index, int32_t count) const;

  QWidget* Panel = nullptr;
  QComboBox* ComboBoxSequence = nullptr;
  QLabel* LabelCaption = nullptr;
  QLabel* LabelStep = nullptr;
  QLabel* StaticText = nullptr;
  QLabel* LabelText = nullptr;
  QLineEdit* EditText = nullptr;
  QLabel* ImageText = nullptr;
  QLabel* ImageGeometryText = nullptr;
  QLabel* ImageGeometryCad = nullptr;
  QLabel* ImageFaceplateLock = nullptr;
  QPushButton* BtnPrev = nullptr;
  QPushButton* BtnNext = nullptr;
  QPushButton* BtnClear = nullptr;
  QGroupBox* GroupSettings = nullptr;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // EditText and its label mirror the base's user-input edit.
  void SyncTextEdit();

  bool FFilling = false;
};

void RegisterBoolShapesOstravaEditor();
