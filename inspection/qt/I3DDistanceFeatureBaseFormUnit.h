#pragma once
// The editor of the 3-D distance: the distance between the two markers as
// text, and Clear. Clicks in the view place and drag the markers.

#include <string>

#include "inspection/qt/IFeatureBaseFormUnit.h"

class QLabel;
class QPushButton;
class TI3DDistanceFeature;
class TvoGroup;

class TI3DDistanceFeatureBaseForm : public TIFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TI3DDistanceFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // "Please define two points." until both points are set, then
  // "Distance 12.35 mm"; the document redraws.
  virtual void UpdateDistanceLabel();
  void BtnClearClick();
  void GroupSettingsClick();

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  TvoGroup* GroupSettings = nullptr;
  QLabel* LabelDistance = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;
  TI3DDistanceFeature* DistanceFeature() const;

  std::string FNoDistanceText;
  std::string FDistanceText;
  std::string FUnitText;
};

void RegisterI3DDistanceFeatureEditor();
