#pragma once
// The hearing-shell edition's face of the cross-section editor ("Cross
// Section"): a thin stay-on-top strip with the plane offset on a bar of
// 0.2 mm steps and the area, clear-measure and clear buttons. The base's own
// controls stay, hidden; this strip drives them. At its first show the
// section window goes to the lower right of the view.

#include <string>

#include "inspection/qt/I2DSliceFeatureBaseFormUnit.h"

class QLabel;
class QScrollBar;
class QToolButton;
class QWidget;

class TI2DSliceFeatureOstravaForm : public TI2DSliceFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TI2DSliceFeatureOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // (ScrollBarOffset's position - 50) x 0.2 mm, whatever the feature's range.
  float GetOffset() override;
  // Both bars to the nearest step; the label shows the offset the plane now
  // has (the bar's end for one beyond it).
  void SetOffset(float offset) override;

  // The strip's bar moved: the base bar follows and the section with it.
  void ScrollBarOffsetChange();
  void btnAreaClick();
  void btnClearMeasureClick();
  void btnClearClick();

  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // "Plane offset 1.00 mm" in the translated words.
  std::string OffsetText(float offset) const;

  QWidget* Panel = nullptr;
  QLabel* Label1 = nullptr;
  QScrollBar* ScrollBar1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;

 protected:
  void FormShow() override;

 private:
  std::string FPlaneOffsetText = "Plane offset";
  std::string FmmText = "mm";
  std::string FWindowCaption = "2D Cross Section";
};

void RegisterI2DSliceFeatureOstravaEditor();
