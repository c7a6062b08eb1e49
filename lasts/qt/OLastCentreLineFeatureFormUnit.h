#pragma once
// The last's centre lines from its top and feather curves: the symmetric
// and machine centre curves, the bottom (optical) centre curve, the front
// centre curve "centreCrv" and the back curve "heelCrv", and the top and
// feather curves split into inner and outer halves. Four draggable markers
// (two on the feather curve, two on the top curve) move the centre curves'
// ends; each shows how far it was moved from its computed place. The named
// results go into the output only when the form is closed with OK or
// rebuilt while hidden.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/kuSysCoreUnitSplines.h"

class QLabel;
class QPushButton;
class TPBNumEdit;
class TSysModel;
class TniLastMeasurementDefinitions;

class TOLastCentreLineFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastCentreLineFeatureForm, TOFeatureForm)

 public:
  // The markers in their order: heel bottom and toe bottom (on feathCrv),
  // back top and front top (on topCrv).
  enum TMarker : int32_t { mkHeelBottom = 0, mkToeBottom = 1, mkBackTop = 2, mkFrontTop = 3 };
  static constexpr TColor kDisplayCurveColour = 13132800;

  explicit TOLastCentreLineFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOLastCentreLineFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  void btnDefaultClick();  // NOLINT(readability-identifier-naming)
  // A copy of Definitions (none for nil) for the optical centre.
  void SetMeasurementDefinitions(const TniLastMeasurementDefinitions* definitions);
  void ApplyMeasurementDefinitions(const TniLastMeasurementDefinitions* definitions) {
    SetMeasurementDefinitions(definitions);
  }
  const TniLastMeasurementDefinitions* MeasurementDefinitions() const { return FDefinitions.get(); }

  // On the output: the top and feather curves made sure of, centreCrv and
  // heelCrv removed.
  static void PrepareCurves(TSysModel& model);
  // The computed points, symmetricCentreCrv and machineCentreCrv on Model;
  // the markers take the points unless they were placed.
  void ComputeCentrePoints(TSysModel& model);
  void UpdateDisplayCurves(TSysModel& model);

  TniUserControlledPoint& Marker(int32_t i) { return FMarkers[static_cast<size_t>(i)]; }
  // The computed place of marker I.
  const TVector3f& ComputedPoint(int32_t i) const { return FComputed[static_cast<size_t>(i)]; }
  // The distance of marker I from its computed place times 5, "%3.1f mm".
  std::string MarkerLabel(int32_t i) const;
  // The optical (P to Q), front (Q to A) and back (P to B) curves.
  const TSysSpline& DisplayCurve(int32_t i) const { return FDisplay[static_cast<size_t>(i)]; }
  bool MarkersPlaced() const { return FMarkersPlaced; }
  void SetMarkersPlaced(bool placed) { FMarkersPlaced = placed; }
  // The marker whose drag runs; -1 when none.
  int32_t DraggedMarker() const;
  // The press, move and release with a view ray (the mouse handlers' work).
  bool PressAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction);
  bool DragToRay(const TVector3f& origin, const TVector3f& direction);
  bool ReleaseMarker();

  TPBNumEdit* editShoeSize = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* editSymDist = nullptr;   // NOLINT(readability-identifier-naming)
  QPushButton* btnDefault = nullptr;   // NOLINT(readability-identifier-naming)
  QWidget* PanelSorvikModellingSkin = nullptr;
  QLabel* ImageCentreLine = nullptr;
  QPushButton* btnSkinDefault = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;

 private:
  void Operate(TSysModel& output);
  void SplitAndNameHalves(TSysModel& output);
  void ShowEditionPanel();
  void RedrawView();
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  std::array<TniUserControlledPoint, 4> FMarkers;
  std::array<TVector3f, 4> FComputed{};
  std::array<TSysSpline, 3> FDisplay;
  std::unique_ptr<TniLastMeasurementDefinitions> FDefinitions;
  bool FMarkersPlaced = false;
  bool FOkPressed = false;
};

// Makes the form known to the document's factory and its record (kind
// afOLastCentreLine) to the tree file.
void RegisterLastCentreLineForm();
