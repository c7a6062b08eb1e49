#pragma once
// The small window that lists the last measures of a model for a shoe size:
// one row per measure the definitions switch on, its caption and its value
// in millimetres. The callers set the model, the shoe size and the
// definitions and call ShowMeasures; the window measures a copy of the
// model, so the caller's model gains no curves.

#include <QLabel>
#include <memory>

#include "features/qt/ejStayOnTopForm.h"

class QGroupBox;
class TSysModel;
class TniLastMeasures;
class TniLastMeasurementDefinitions;

class TLastMeasureForm : public TStayOnTopForm {
  Q_OBJECT
 public:
  explicit TLastMeasureForm(QWidget* window = nullptr);
  ~TLastMeasureForm() override;

  // Measures the model (none: every measure that needs one shows "-") and
  // rebuilds the rows of the group "Measures". Errors of the definitions
  // (a missing GIRTHANGLE, an expression that cannot be evaluated) are
  // raised; the rows then stay as they were.
  void ShowMeasures();
  // The measures of the last ShowMeasures; nil before the first.
  const TniLastMeasures* Measures() const { return FMeasures.get(); }

  TSysModel* Model = nullptr;
  float ShoeSize = -1;
  // Nil: the default definitions.
  const TniLastMeasurementDefinitions* Definitions = nullptr;

  QGroupBox* GroupBoxMeasures = nullptr;
  // The hidden templates the rows are placed after.
  QLabel* lblMeasureName = nullptr;
  QLabel* lblMeasureValue = nullptr;

 private:
  std::unique_ptr<TniLastMeasures> FMeasures;
};
