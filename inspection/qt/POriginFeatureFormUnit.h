#pragma once
// The origin node: the settings with which the document draws the
// coordinate axes at the origin. The fields are the values in force; the
// controls are edited freely and take effect on OK.

#include <string>

#include "features/DocumentViewHooks.h"
#include "features/qt/PFeatureFormUnit.h"

class QCheckBox;
class TPBNumEdit;

class TPOriginFeatureForm : public TPFeatureForm, public IOriginAxes {
  Q_OBJECT
  WB_CLASS(TPOriginFeatureForm, TPFeatureForm)

 public:
  explicit TPOriginFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);

  bool GetColoredArrows() const { return FColoredArrows; }
  bool GetShowText() const { return FShowText; }
  float GetArrowLength() const { return FArrowLength; }
  float GetHeadLength() const { return FHeadLength; }
  float GetHeadWidth() const { return FHeadWidth; }
  // Each stores Value and shows it in its control only when it differs from
  // the value in force, so an unapplied edit survives a setter that changes
  // nothing.
  void SetColoredArrows(bool value);
  void SetShowText(bool value);
  void SetArrowLength(float value);
  void SetHeadLength(float value);
  void SetHeadWidth(float value);

  void Rebuild() override {}
  void BtnOKClick();
  void BtnCancelClick();
  // All five fields from their controls, then a redraw.
  void BtnApplyClick();

  // ---- IOriginAxes
  bool OriginVisible() const override { return GetFeatureVisible(); }
  float ArrowLength() const override { return FArrowLength; }
  float HeadLength() const override { return FHeadLength; }
  float HeadWidth() const override { return FHeadWidth; }
  bool ColouredArrows() const override { return FColoredArrows; }
  bool ShowText() const override { return FShowText; }

  QCheckBox* ChBoxColoredArrows = nullptr;
  QCheckBox* ChBoxShowText = nullptr;
  TPBNumEdit* EditArrowLength = nullptr;
  TPBNumEdit* EditHeadLength = nullptr;
  TPBNumEdit* EditHeadWidth = nullptr;

 private:
  void TakeControls();
  void Redraw();

  bool FColoredArrows = true;
  bool FShowText = true;
  float FArrowLength = 10;
  float FHeadLength = 1.6f;
  float FHeadWidth = 0.5f;
};

// The class and its tree-file record (registered at start).
void RegisterOriginForm();
