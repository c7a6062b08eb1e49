#pragma once
// The pontic's transformation editor of the scanning edition ("Transform
// Pontic"): the operator turns the scanned pontic into place in whole
// degrees. The translation is not offered, each rotation edit has an
// up-down button that applies at once, so the pontic turns with every
// click, and Cancel is off: the turn is kept as it is.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "editing/qt/OTransformationFeatureBaseFormUnit.h"

class QToolButton;
class TPBNumEdit;

// Two arrow buttons that step an edit by 1 within Min..Max; OnStep runs
// after each step.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(QWidget* parent, const char* name, TPBNumEdit* associate, int32_t min, int32_t max);

  // Steps the edit's value by Delta (+1 up, -1 down), clamped to the range.
  void Step(int32_t delta);
  int32_t GetMin() const { return FMin; }
  int32_t GetMax() const { return FMax; }

  QToolButton* BtnUp = nullptr;
  QToolButton* BtnDown = nullptr;
  std::function<void()> OnStep;

 private:
  TPBNumEdit* FAssociate;
  int32_t FMin, FMax;
};

class TOPonticTransformationFeatureForm : public TOTransformationFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPonticTransformationFeatureForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  TUpDown* UpDownRotX = nullptr;
  TUpDown* UpDownRotY = nullptr;
  TUpDown* UpDownRotZ = nullptr;

 protected:
  void FormShow() override;
};

void RegisterPonticTransformationEditor();
