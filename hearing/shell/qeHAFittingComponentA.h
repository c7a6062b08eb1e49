#pragma once
// The seat of an O-ring in a hearing-instrument shell. The shell without
// offset (RefModelNone) is cut by the fitting plane; one closed section
// curve of the cut is swept into one or two tubes of circular cross-section
// (offset sideways within the plane), and the tubes are combined with the
// shell and its inner and outer solids by mesh booleans: an exterior seat is
// a groove, an interior one a ring between inner and outer wall. The run
// also rewrites the new no-offset and inner models that later steps use.
//
// The reference models belong to the caller; they are read and written in
// place. The component owns its sketch and boolean components and the last
// run's section sketch and tube splines.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TSysSketch;
class TSysSpline;
class T2DPrimitivePolyLine;
class TecSketchFromPlaneIntersectionComponentA;
class TpuCavityComponentB;

WB_ENUM(THAPrimitiveSelectionMethod, uint8_t, bpClosestPoint, bpLargestArea);

class TqeHAFittingComponentA : public TOperationComponent {
  WB_CLASS(TqeHAFittingComponentA, TOperationComponent)
  TqeHAFittingComponentA();
  ~TqeHAFittingComponentA() override;

  // 0 on success (also when the plane misses the no-offset model: the
  // output is then a copy of the input); -1 with the reason in MessageText,
  // the output put back to the input's copy.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  THAPrimitiveSelectionMethod PrimitiveSelectionMethod = bpLargestArea;
  float OuterOffset = 0.0f;
  float OuterRadius = 1.0f;
  float InnerOffset = 0.0f;
  float InnerRadius = 1.0f;
  bool ImplicitSurface = true;
  bool RefineSurface = true;
  bool DecimateSurface = true;

  // The run's settings, set by the caller before each run.
  // 0 none (not built), 1 interior O-ring, 2 exterior O-ring.
  uint8_t FittingMethod = 0;
  TSysModel* RefModelNone = nullptr;
  TSysModel* RefModelInner = nullptr;
  TSysModel* RefModelOuter = nullptr;
  TSysModel* RefModelNewNone = nullptr;
  TSysModel* RefModelNewInner = nullptr;
  TVector3f PlaneCenter{0, 0, 0};
  // (0, 0, 0): no plane.
  TVector3f PlaneNormal{0, 0, 0};
  TVector3f PlaneDirection{1, 0, 0};
  TVector3f ClosestReferencePoint{0, 0, 0};

  // The last run's section and tube curves; null before a run that cut.
  const TSysSketch* GetSectionSketch() const { return FSectionSketch.get(); }
  const TSysSpline* GetOuterSpline() const { return FOuterSpline.get(); }
  const TSysSpline* GetInnerSpline() const { return FInnerSpline.get(); }
  // The index of the chosen section polyline, -1 when none.
  int32_t GetChosenPolyline() const { return FChosen; }

  static void DeclareProperties(TPropertyTable<TqeHAFittingComponentA>& p) {
    WB_FIELD(PrimitiveSelectionMethod);
    WB_FIELD(OuterOffset);
    WB_FIELD(OuterRadius);
    WB_FIELD(InnerOffset);
    WB_FIELD(InnerRadius);
    WB_FIELD(ImplicitSurface);
    WB_FIELD(RefineSurface);
    WB_FIELD(DecimateSurface);
  }

 private:
  // The section of RefModelNone; false when the plane cuts nothing. The
  // model's own sketch list is left as it was.
  bool CutSection();
  // The section polyline chosen by PrimitiveSelectionMethod; null when the
  // section holds none.
  const T2DPrimitivePolyLine* ChooseCurve();
  // The tube about the chosen curve, offset by Offset and of Radius; Spline
  // keeps its curve. Which names the tube in the failure texts.
  std::unique_ptr<TSysModel> BuildTube(const T2DPrimitivePolyLine& curve, float offset, float radius, bool local,
                                       std::unique_ptr<TSysSpline>& spline, const char* which);
  // Result := A op B, or raises Message.
  void Boolean(TSysModel& a, TSysModel& b, TSysModel& result, uint8_t method, const char* message);
  // Target := A op B, cleaned up; nothing without a target.
  void RewriteReference(TSysModel* target, TSysModel& a, TSysModel& b, uint8_t method, const char* message);
  void FitInterior(TSysModel& output);
  void FitExterior(TSysModel& output);

  std::unique_ptr<TecSketchFromPlaneIntersectionComponentA> FSketchComponent;
  std::unique_ptr<TpuCavityComponentB> FCavity;
  std::unique_ptr<TSysSketch> FSectionSketch;
  std::unique_ptr<TSysSpline> FOuterSpline;
  std::unique_ptr<TSysSpline> FInnerSpline;
  int32_t FChosen = -1;
};
