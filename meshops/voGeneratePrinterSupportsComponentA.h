#pragma once
// Support structures for 3-D printing: the overhanging regions of a model
// standing on the build platform (the plane z = 0, the model above it) get
// vertical strands from points of their underside down to the platform or to
// the model below, with pointed tips where they touch, links to their nearest
// neighbours, a foundation wall between linked strands that both stand on
// the platform, and diagonal braces between linked strands. The output model
// holds the support structure alone; the model itself is not copied into it.
//
// Input: IModel (or, when it is nil, OModel itself), copied into the
// component's working model, which is refined so that strands can stand at
// the configured spacing. Output: OModel, cleared and filled with the
// supports. Lengths in model units (millimetres), angles in degrees.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Reflection.h"

class TGauge;
class TSysFacet;
class TSysModel;
class TSysVertex;

// Which lowest points the first placement pass leaves out: none; those
// within MinStrandSpacing of another strand; those and the ones too close to
// the model; or (drNormal) excluded borders, fragile points and points whose
// strand would land on a steep facet.
WB_ENUM(TvoDiscardRules, uint8_t, drNone, drIfToClose, drReduced, drNormal);

// A strand under a vertex of the working model, from the vertex straight
// down to EndPoint, on Facet of the working model or on the platform (Facet
// nil). While a strand exists the vertex's scratch pointer refers to it.
class TvoStrand {
 public:
  TSysVertex* Vertex = nullptr;
  TSysFacet* Facet = nullptr;
  TVector3f EndPoint{};
  // Its place in the run's strand list.
  int32_t Index = -1;
  // The placement pass that made it: 1 lowest points, 2 region borders, 3
  // model boundaries, 4 region interiors.
  int32_t Pass = 0;
  float Length() const;
  bool OnPlatform() const { return Facet == nullptr; }
};

// Two linked strands; Visited is the gathering mark of the foundation parts.
class TvoStrandLinks {
 public:
  TvoStrand* A = nullptr;
  TvoStrand* B = nullptr;
  uint8_t Visited = 0;
};

// What a run placed, kept for callers and checks once the strands are gone.
struct TvoPlacedStrand {
  TVector3f Top{};
  TVector3f End{};
  bool OnModel = false;
  int32_t Pass = 0;
};

class TvoGeneratePrinterSupportsComponentA : public TOperationComponent {
  WB_CLASS(TvoGeneratePrinterSupportsComponentA, TOperationComponent)
  TvoGeneratePrinterSupportsComponentA();
  ~TvoGeneratePrinterSupportsComponentA() override;

  // -1 with "output model is nil" without OModel; otherwise 0 with the
  // supports in OModel (empty, apart from its colour, when nothing faces
  // down), or -1 with the reason when the work failed or was cancelled.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }
  // From another component of this class: its working model, its gauge and
  // every setting, through the setters. Anything else as the base does.
  void Assign(const TPersistent& Source) override;

  // The progress bar of the forms: the component's gauge (0 to 100).
  void SetProgressBar(TGauge* Gauge);
  TSysModel& GetWorkModel() const { return *WorkModel; }
  // The number of overhang regions and the strands of the last run.
  int32_t GetRegionCount() const { return RegionCount; }
  const std::vector<TvoPlacedStrand>& GetPlacedStrands() const { return PlacedStrands; }
  // The number of links and braces of the last run.
  int32_t GetLinkCount() const { return LinkCount; }
  int32_t GetBraceCount() const { return BraceCount; }
  // The seconds the last run spent on preparing the working model and
  // placing the strands, and on meshing them.
  double GetPlacementSeconds() const { return PlacementSeconds; }
  double GetGeometrySeconds() const { return GeometrySeconds; }

  // The support angle used: SupportAngle, but at least 0.01.
  float EffectiveSupportAngle() const;

  // The published settings; a setter replaces an invalid value by its default.
  float GetSupportAngle() const { return SupportAngle_; }
  void SetSupportAngle(float v);
  bool GetSupportInside() const { return SupportInside_; }
  void SetSupportInside(bool v) { SupportInside_ = v; }
  float GetStrandThickness() const { return StrandThickness_; }
  void SetStrandThickness(float v);
  float GetStrandSpacing() const { return StrandSpacing_; }
  void SetStrandSpacing(float v);
  float GetMinStrandSpacing() const { return MinStrandSpacing_; }
  void SetMinStrandSpacing(float v);
  float GetMinObjectSpacing() const { return MinObjectSpacing_; }
  void SetMinObjectSpacing(float v);
  float GetProjectionThickness() const { return ProjectionThickness_; }
  void SetProjectionThickness(float v);
  float GetProjectionLayerDistance() const { return ProjectionLayerDistance_; }
  void SetProjectionLayerDistance(float v);
  float GetProjectionSteepness() const { return ProjectionSteepness_; }
  void SetProjectionSteepness(float v);
  float GetProjectionLayerHeight() const { return ProjectionLayerHeight_; }
  void SetProjectionLayerHeight(float v);
  float GetTopInterfaceIntersection() const { return TopInterfaceIntersection_; }
  void SetTopInterfaceIntersection(float v) { TopInterfaceIntersection_ = v; }
  float GetBottomInterfaceIntersection() const { return BottomInterfaceIntersection_; }
  void SetBottomInterfaceIntersection(float v) { BottomInterfaceIntersection_ = v; }
  float GetInterfaceHeight() const { return InterfaceHeight_; }
  void SetInterfaceHeight(float v);
  float GetFoundationHeight() const { return FoundationHeight_; }
  void SetFoundationHeight(float v);
  float GetMaxStrandBottomAngle() const { return MaxStrandBottomAngle_; }
  void SetMaxStrandBottomAngle(float v);
  bool GetAllowBorderStrands() const { return AllowBorderStrands_; }
  void SetAllowBorderStrands(bool v) { AllowBorderStrands_ = v; }
  float GetFragileAngle() const { return FragileAngle_; }
  void SetFragileAngle(float v);
  float GetAreaStrandSpacing() const { return AreaStrandSpacing_; }
  void SetAreaStrandSpacing(float v);
  TvoDiscardRules GetDiscardLowestPoints() const { return DiscardLowestPoints_; }
  void SetDiscardLowestPoints(TvoDiscardRules v) { DiscardLowestPoints_ = v; }
  float GetLocalAreaDistance() const { return LocalAreaDistance_; }
  void SetLocalAreaDistance(float v);
  bool GetSplitLongEdges() const { return SplitLongEdges_; }
  void SetSplitLongEdges(bool v) { SplitLongEdges_ = v; }
  float GetTopIntersectionExtra() const { return TopIntersectionExtra_; }
  void SetTopIntersectionExtra(float v) { TopIntersectionExtra_ = v; }
  float GetBottomIntersectionExtra() const { return BottomIntersectionExtra_; }
  void SetBottomIntersectionExtra(float v) { BottomIntersectionExtra_ = v; }
  float GetLowestPointsIntersection() const { return LowestPointsIntersection_; }
  void SetLowestPointsIntersection(float v) { LowestPointsIntersection_ = v; }
  bool GetMergeFoundationParts() const { return MergeFoundationParts_; }
  void SetMergeFoundationParts(bool v) { MergeFoundationParts_ = v; }
  float GetMinimumStrandHeight() const { return MinimumStrandHeight_; }
  void SetMinimumStrandHeight(float v);
  float GetMaximumStrandHeight() const { return MaximumStrandHeight_; }
  void SetMaximumStrandHeight(float v);
  bool GetThreeDimensionalInterfaces() const { return ThreeDimensionalInterfaces_; }
  void SetThreeDimensionalInterfaces(bool v) { ThreeDimensionalInterfaces_ = v; }
  bool GetOnlySupportLowestArea() const { return OnlySupportLowestArea_; }
  void SetOnlySupportLowestArea(bool v) { OnlySupportLowestArea_ = v; }
  bool GetAdaptiveFoundationHeight() const { return AdaptiveFoundationHeight_; }
  void SetAdaptiveFoundationHeight(bool v) { AdaptiveFoundationHeight_ = v; }
  bool GetFoundationBaseInterfaces() const { return FoundationBaseInterfaces_; }
  void SetFoundationBaseInterfaces(bool v) { FoundationBaseInterfaces_ = v; }
  bool GetConstantTipPointLength() const { return ConstantTipPointLength_; }
  void SetConstantTipPointLength(bool v) { ConstantTipPointLength_ = v; }
  float GetTopTipPointLength() const { return TopTipPointLength_; }
  void SetTopTipPointLength(float v);
  float GetLowestPointsTipPointLength() const { return LowestPointsTipPointLength_; }
  void SetLowestPointsTipPointLength(float v);
  float GetBottomTipPointLength() const { return BottomTipPointLength_; }
  void SetBottomTipPointLength(float v);

  static void DeclareProperties(TPropertyTable<TvoGeneratePrinterSupportsComponentA>& p) {
    WB_PROPERTY(SupportAngle);
    WB_PROPERTY(SupportInside);
    WB_PROPERTY(StrandThickness);
    WB_PROPERTY(StrandSpacing);
    WB_PROPERTY(MinStrandSpacing);
    WB_PROPERTY(MinObjectSpacing);
    WB_PROPERTY(ProjectionThickness);
    WB_PROPERTY(ProjectionLayerDistance);
    WB_PROPERTY(ProjectionSteepness);
    WB_PROPERTY(ProjectionLayerHeight);
    WB_PROPERTY(TopInterfaceIntersection);
    WB_PROPERTY(BottomInterfaceIntersection);
    WB_PROPERTY(InterfaceHeight);
    WB_PROPERTY(FoundationHeight);
    WB_PROPERTY(MaxStrandBottomAngle);
    WB_PROPERTY(AllowBorderStrands);
    WB_PROPERTY(FragileAngle);
    WB_PROPERTY(AreaStrandSpacing);
    WB_PROPERTY(DiscardLowestPoints);
    WB_PROPERTY(LocalAreaDistance);
    WB_PROPERTY(SplitLongEdges);
    WB_PROPERTY(TopIntersectionExtra);
    WB_PROPERTY(BottomIntersectionExtra);
    WB_PROPERTY(LowestPointsIntersection);
    WB_PROPERTY(MergeFoundationParts);
    WB_PROPERTY(MinimumStrandHeight);
    WB_PROPERTY(MaximumStrandHeight);
    WB_PROPERTY(ThreeDimensionalInterfaces);
    WB_PROPERTY(OnlySupportLowestArea);
    WB_PROPERTY(AdaptiveFoundationHeight);
    WB_PROPERTY(FoundationBaseInterfaces);
    WB_PROPERTY(ConstantTipPointLength);
    WB_PROPERTY(TopTipPointLength);
    WB_PROPERTY(LowestPointsTipPointLength);
    WB_PROPERTY(BottomTipPointLength);
  }

 private:
  friend class TvoSupportRun;
  // Splits the working model's edges down to the strand spacings, and the
  // flat edges at sharp lowest points.
  void RefineForStrands(TSysModel& Work) const;
  std::unique_ptr<TSysModel> WorkModel;
  int32_t RegionCount = 0;
  int32_t LinkCount = 0;
  int32_t BraceCount = 0;
  double PlacementSeconds = 0;
  double GeometrySeconds = 0;
  std::vector<TvoPlacedStrand> PlacedStrands;

  float SupportAngle_ = 55;
  bool SupportInside_ = false;
  float StrandThickness_ = 0.2f;
  float StrandSpacing_ = 2.0f;
  float MinStrandSpacing_ = 0.6f;
  float MinObjectSpacing_ = 0.6f;
  float ProjectionThickness_ = 0.1f;
  float ProjectionLayerDistance_ = 1.5f;
  float ProjectionSteepness_ = 45;
  float ProjectionLayerHeight_ = 3.5f;
  float TopInterfaceIntersection_ = 0;
  float BottomInterfaceIntersection_ = 0;
  float InterfaceHeight_ = 0.8f;
  float FoundationHeight_ = 1.5f;
  float MaxStrandBottomAngle_ = 75;
  bool AllowBorderStrands_ = false;
  float FragileAngle_ = 20;
  float AreaStrandSpacing_ = 3.0f;
  TvoDiscardRules DiscardLowestPoints_ = drReduced;
  float LocalAreaDistance_ = 2.0f;
  bool SplitLongEdges_ = true;
  float TopIntersectionExtra_ = -0.05f;
  float BottomIntersectionExtra_ = -0.05f;
  float LowestPointsIntersection_ = 0.05f;
  bool MergeFoundationParts_ = true;
  float MinimumStrandHeight_ = 0;
  float MaximumStrandHeight_ = 9999;
  bool ThreeDimensionalInterfaces_ = false;
  bool OnlySupportLowestArea_ = false;
  bool AdaptiveFoundationHeight_ = false;
  bool FoundationBaseInterfaces_ = false;
  bool ConstantTipPointLength_ = false;
  float TopTipPointLength_ = 0.05f;
  float LowestPointsTipPointLength_ = 0.05f;
  float BottomTipPointLength_ = 0.05f;
};
