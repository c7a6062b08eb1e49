#pragma once
// The 2-D cross-section inspection feature: the models the document shows
// cut by a plane through three points picked on them, shifted along its
// normal by an offset. The sections are drawn as polylines in a 2-D window
// inside the 3-D view, where the user measures a distance or reads the area
// of a region; the plane is drawn as a translucent disc.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "inspection/IFeatureSharedUnit.h"

class Tni2DWindow;
class TniUserControlledPoint;
class TSysModel;
class TSysSketch;

class TI2DSliceFeature : public TIMarkerFeature, public IXMLPropertyHooks {
  WB_CLASS(TI2DSliceFeature, TIMarkerFeature)
 public:
  explicit TI2DSliceFeature(TAssemblyForm* document = nullptr);
  ~TI2DSliceFeature() override;

  // Gathers the shown models and recomputes plane and section; a failure is
  // reported as "Unable to build 2D cross section".
  void Rebuild() override;
  // While the editor is shown: the 2-D window in both passes, the markers in
  // the opaque one, the plane's disc in the transparent one and, when
  // ShowMeasurePointsIn3D, the window's measuring points in space.
  void OpenGLDraw(int32_t mode) override;
  void GetTypeName(std::string& name) override { name = "2D cross section"; }
  std::string FormClass() const override { return "TI2DSliceFeatureBaseForm"; }
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The property block: length, version 1 and the published properties.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The three points as the object list "PointList"; reading replaces them.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  void GatherModels() { GatherShownModels(); }
  // With all three points set: the plane through their centroid moved by
  // PlaneOffset along the normal of the three (1, 0, 0 when they are on a
  // line).
  void UpdatePlane();
  // The shown models' sections with the plane as polylines of the window's
  // sketch, in plane coordinates; the plane point then moves to the middle
  // of the section.
  void ComputeSection();
  void Refresh();
  // The window at the view's bottom right, 0.35 of its width and 0.8 of its
  // height, anchored there; nothing without a view.
  void PlaceWindow();
  void ClearPoints();
  void ClearMeasure();
  bool AllPointsSet() const;
  // Null outside 0 .. 2.
  TniUserControlledPoint* GetPoint(int32_t index) const;
  TIFeatureMarkers Markers() const override;

  // A point that takes the event recomputes plane and section.
  bool MarkerMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool MarkerMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  bool MarkerMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  Tni2DWindow& Window() const { return *FWindow; }
  TSysSketch& Sketch() const;
  TIFeatureTreePoll& Poll() const { return *FPoll; }
  void TimerCheck() { FPoll->TimerCheck(); }

  // ---- Published settings
  float PlaneOffset = 0;
  bool GetShowArea() const { return FShowArea; }
  // Also switches the window's area mode.
  void SetShowArea(bool value);
  float PlaneOffsetMax = 100;
  bool ZoomToWindow = true;
  bool ShowMeasurePointsIn3D = true;

  static void DeclareProperties(TPropertyTable<TI2DSliceFeature>& p) {
    WB_FIELD(PlaneOffset);
    WB_PROPERTY(ShowArea);
    WB_FIELD(PlaneOffsetMax);
    WB_FIELD(ZoomToWindow);
    WB_FIELD(ShowMeasurePointsIn3D);
  }

  // ---- The plane and the section
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{1, 0, 0};
  float DiscHalfSize = 1;
  // Plane coordinates (u, v, n) about the plane point to world ones.
  TMatrix4x4f PlaneToWorld;
  TVector3f ExtentMin{0, 0, 0};
  TVector3f ExtentMax{0, 0, 0};
  bool HasExtent = false;

 private:
  std::unique_ptr<Tni2DWindow> FWindow;
  std::unique_ptr<TSysModel> FWindowModel;
  bool FShowArea = false;
  TObjectListOf<TniUserControlledPoint> FPoints{true};
  std::unique_ptr<TIFeatureTreePoll> FPoll;
};

void RegisterI2DSliceFeature();
