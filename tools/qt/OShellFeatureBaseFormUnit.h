#pragma once
// The editor of the shell feature ("Shell"): the global and the minimum
// wall thickness, and strokes painted on the input model with the left
// button, each point adding a bump of the amplitude and radius set here.
// While it shows, the output is the outer surface coloured by the extra
// thickness, with its colour scale docked at the view's right; Undo takes
// back the last stroke, Clear all of them. The hearing-shell edition's
// thickness editor derives from it.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TniColorMap;
class TOShellFeature;
class TOShellFeatureUserPointSequence;
class TPBNumEdit;
class TvoGroup;

class TOShellFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOShellFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOShellFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void RebuildFeature() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Either thickness edit changed: the preview follows.
  void EditMinimumThicknessChange();
  // Converts the amplitude so that the painted thickness stays.
  void ChBoxRelativeAmplitudeClick();
  void UpdateAmplitudeMinimum();
  void BtnUndoClick();
  void BtnClearClick();
  void GroupSettingsCollapse();
  virtual void UpdateUndoButton();
  // The output in per-vertex colours of the extra thickness, through the
  // colour scale.
  virtual void ShowThickness();
  virtual void ColourScaleChanged();
  virtual void ComputeDifferenceMap();

  // A left-button drag over the input model paints a stroke; the colour
  // scale gets every event first.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  TniColorMap* ColorMap() const { return FColorMap.get(); }
  int32_t UndoCount() const { return FUndoCount; }
  const TOShellFeatureUserPointSequence* StrokeInProgress() const { return FStroke.get(); }

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* EditGlobalThickness = nullptr;
  TPBNumEdit* EditMinimumThickness = nullptr;
  TPBNumEdit* EditAmplitude = nullptr;
  TPBNumEdit* EditRadius = nullptr;
  QCheckBox* ChBoxRelativeAmplitude = nullptr;
  QToolButton* BtnUndo = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOShellFeature* Feature() const;

 private:
  void Redraw();
  // Adds the point under the pixel to the stroke, starting one when none is
  // in progress; false when the ray misses the input model.
  bool AddStrokePoint(int32_t x, int32_t y);
  void StrokeChanged();
  void ShowModelColour();

  std::unique_ptr<TniColorMap> FColorMap;
  std::unique_ptr<TOShellFeatureUserPointSequence> FStroke;
  int32_t FUndoCount = 0;
  bool FRelative = true;
  std::string FScaleCaption = "Extra Thickness";
};

void RegisterShellEditor();
