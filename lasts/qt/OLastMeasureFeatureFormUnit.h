#pragma once
// The last measures on the output for a shoe size: one row per measure the
// definitions switch on, with a check box and its value, and the ticked
// measures drawn into the 3-D view with their values. "Show extra
// measures" draws how the measures are constructed (the output then
// transparent) and "Show calculations" adds the definitions behind them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TPBNumEdit;
class TniLastMeasure;
class TniLastMeasures;
class TniLastMeasurementDefinitions;
class TwyOpenGLWindowComponentA;

class TOLastMeasureFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastMeasureFeatureForm, TOFeatureForm)

 public:
  static constexpr uint8_t kExtraTransparency = 150;

  explicit TOLastMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOLastMeasureFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  void BtnCancelClick() override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  void chboxClick();  // NOLINT(readability-identifier-naming)
  // The measures list made anew from Definitions (nil: the defaults), then
  // the rows.
  void SetDefinitions(const TniLastMeasurementDefinitions* definitions);
  void ApplyMeasurementDefinitions(const TniLastMeasurementDefinitions* definitions) { SetDefinitions(definitions); }
  // The value of the measure of that kind; -1 when the list has none.
  float GetMeasureValue(int32_t kind) const;
  const TniLastMeasures& Measures() const { return *FMeasures; }
  // The rows, indexed like the measures list (empty until the first show).
  const std::vector<QLabel*>& RowLabels() const { return FRowLabels; }
  const std::vector<QCheckBox*>& RowChecks() const { return FRowChecks; }
  void RebuildRows();
  // The text of a measure's overlay label: caption, ": ", "%3.1f mm".
  static std::string OverlayText(const TniLastMeasure& measure);
  // Where a label of a measure at Point goes: 30 pixels of PixelSize from
  // it, away from Centre (straight up when they coincide).
  static TVector3f LeaderLabelPoint(const TVector3f& point, const TVector3f& centre, float pixelSize);

  // The front centre curve's part of the construction overlay: where
  // centreCrv crosses the joint-girth, lower-instep and entrance planes,
  // their arc lengths along it, the tick W beside each crossing and the
  // labels of the two distances; with definitions also the vertical offset
  // from the shank point J up to U and the angle at U between the line
  // toward the toe end and the line to the joint-girth crossing. Valid only
  // with the four girth measures in the list and the curve crossing the
  // joint-girth and lower-instep planes; HasOffset needs the feather ends.
  struct TCentreConstruction {
    bool Valid = false;
    TVector3f Joint{}, LowerInstep{}, Entrance{};
    float ArcJoint = 0, ArcLowerInstep = 0, ArcEntrance = 0;
    TVector3f Tick{};
    std::string JointLowerText, LowerEntranceText;
    bool HasOffset = false;
    TVector3f J{}, U{}, TowardToe{};
    float AngleDegrees = 0;
    std::string AngleText, OffsetText;
  };
  TCentreConstruction CentreConstruction(bool calculations) const;

  QGroupBox* GroupBox1 = nullptr;
  QWidget* panelExtraInfo = nullptr;           // NOLINT(readability-identifier-naming)
  TPBNumEdit* editSize = nullptr;              // NOLINT(readability-identifier-naming)
  QCheckBox* chboxShowExtra = nullptr;         // NOLINT(readability-identifier-naming)
  QCheckBox* chboxShowCalculations = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;

 private:
  void SetTransparency();
  void ShowValues();
  bool Ticked(const TniLastMeasure* measure) const;
  void DrawMeasures(TwyOpenGLWindowComponentA& view, bool normalPass);
  void DrawConstruction(TwyOpenGLWindowComponentA& view);
  void DrawLeader(TwyOpenGLWindowComponentA& view, const TVector3f& point, const TniLastMeasure& measure);
  void ShowEditionLayout();

  std::unique_ptr<TniLastMeasures> FMeasures;
  std::vector<QLabel*> FRowLabels;
  std::vector<QCheckBox*> FRowChecks;
};

// Makes the form known to the document's factory and its record (kind
// afOLastMeasure) to the tree file.
void RegisterLastMeasureForm();
