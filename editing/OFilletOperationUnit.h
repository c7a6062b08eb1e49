#pragma once
// The fillet operation form's computation: three points picked on a tube
// (an ear impression) give a cut plane, and the cut edge is rounded, either
// by the loft fillet (one component, or a local plane cut, a planar cap, a
// band selected next to the cut and a loft across it) or by a ball rolled
// along the cut edge; the size presets of the compact panels and the
// points' picking, pruning, dragging and re-finding.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/selection/voSelectionComponentA.h"

class TGauge;
class TkuClosePlanarHoleComponentA;
class TqeCreateLoftComponentA;
class TSysModel;
class TvoFilletComponentA;
class TvoLocalPlaneCutComponentA;
class TvoSlice;
class TvoSliceLayer;

// The fillet types of the type combo, by index.
enum TFilletType : int32_t { ftLoftFillet = 0, ftGeneralFillet = 1 };

struct TFilletSettings {
  int32_t TypeIndex = ftLoftFillet;
  bool SwapDirection = false;
  float PlateauDistance = 1.0f;
  float WallDistance = 0.6f;
  int32_t SubDivisions = 3;
  float BoundaryOffset = 0.2f;
  float OffsetFactorMiddle = 0.4f;
  bool VerticalWallDistance = false;
  bool PostProcessLoft = false;
  float MinLoftEdgeLength = 0.2f;
  bool GenericAlgorithm = true;
  float Extend = 0;
  int32_t GenericVersion = 0;
  float GeneralFilletRadius = 0.5f;
  float GeneralFilletSampleDistance = 0.1f;
  bool RoundFillet = false;
};

// One position of the size track bar.
struct TFilletSizePreset {
  float PlateauDistance;
  float WallDistance;
  float BoundaryOffset;
  float OffsetFactorMiddle;
};
constexpr int32_t kFilletSizePositions = 11;
// Position 0 .. 10 (clamped).
const TFilletSizePreset& FilletSizePreset(int32_t position);
// The four values of a position into the settings.
void ApplyFilletSizePreset(TFilletSettings& settings, int32_t position);
// The position that shows stored values: by the plateau up to 2.3, then by
// the wall distance (0 .. 10); the quick-shell panel's bar (0 .. 6) reads the
// plateau alone.
int32_t FilletSizePosition(float plateau, float wall);
int32_t FilletCompactSizePosition(float plateau);

// A picked point's drag state, hung on its operation.
class TFilletPointData : public TssaSelectionGenericData {
  WB_CLASS(TFilletPointData, TssaSelectionGenericData)
  std::unique_ptr<TssaSelectionGenericData> Clone() const override;
  void Assign(const TPersistent& Source) override;
  bool Dragged = false;
};

// A rebuild's outcome: 0, or the failing step's code and text.
struct TFilletOutcome {
  int32_t Code = 0;
  std::string Text;
};

class TOFilletOperation {
 public:
  TOFilletOperation();
  ~TOFilletOperation();
  TOFilletOperation(const TOFilletOperation&) = delete;
  TOFilletOperation& operator=(const TOFilletOperation&) = delete;

  // The pick model: a copy of the input the points are found on.
  TSysModel& PickModel() { return *FPickModel; }
  TvoSelectionComponentA& Points() { return *FPoints; }
  TssaClosestSelection* Point(int32_t index) const;

  // A left-button press: with fewer than three points a new one where the
  // ray meets the pick model (none when it misses; true when one was
  // added); with three, the point nearest the ray is grabbed for dragging.
  bool MouseDown(const TVector3f& origin, const TVector3f& direction, TSysModel& input);
  // A move with the button held: the grabbed point follows the ray, or with
  // Ctrl the whole plane moves along its normal, the points kept on the
  // surface of Input.
  void MouseMove(const TVector3f& origin, const TVector3f& direction, bool ctrl, TSysModel& input);
  // True when a point had been dragged.
  bool MouseUp();
  // With four or more operations the first that missed goes (one a call).
  void Prune();
  void ClearPoints();
  // The number of points that hit; their hit points in order.
  int32_t HitCount() const;
  std::vector<TVector3f> HitPoints() const;
  // normalize((P1 - P0) x (P2 - P0)), negated with "Swap Direction".
  TVector3f PlaneNormal() const;
  // Whether point Index is being dragged.
  bool PointDragged(int32_t index) const;

  // The cut's preview, built when missing from the three hit points on the
  // pick model: the section through them nearest the first point, its
  // centre (just below the plane) and reach, and a band 18 high through the
  // section, 11 of it below the plane. False while there is none (fewer
  // than three hits, or the plane misses the pick model).
  bool UpdatePreview();
  // Dropped whenever the points move, so that the next drawing builds it
  // again.
  void ClearPreview();
  const TvoSlice* PreviewContour() const { return FPreviewContour; }
  TSysModel& PreviewModel() { return *FPreviewModel; }
  TVector3f PreviewCentre{0, 0, 0};
  // The unswapped plane normal of the preview and its first point.
  TVector3f PreviewNormal{0, 0, 0};
  TVector3f PreviewOrigin{0, 0, 0};
  float PreviewRadius = 0;

  // The points re-found on a fresh copy of Input (of Output without one),
  // then the fillet of the type on Output in place. Apply disabled leaves
  // the loft fillet idle.
  TFilletOutcome Run(TSysModel& output, TSysModel* input, TGauge* gauge);

  TFilletSettings Settings;
  bool ApplyEnabled = true;
  int32_t PointCount = 0;
  TVector3f DragOffset{0, 0, 0};
  // What the rolling ball reported, for the drawing: the edge points and
  // the two rows of contact points.
  std::array<std::vector<TVector3f>, 3> BallPoints;

 private:
  TFilletOutcome LoftFillet(TSysModel& output, TGauge* gauge);
  TFilletOutcome GeneralFillet(TSysModel& output, TGauge* gauge);
  TFilletPointData* DragData(int32_t index) const;

  std::unique_ptr<TSysModel> FPickModel;
  std::unique_ptr<TSysModel> FPreviewModel;
  std::unique_ptr<TvoSliceLayer> FPreviewLayer;
  const TvoSlice* FPreviewContour = nullptr;
  std::unique_ptr<TvoSelectionComponentA> FPoints;
  std::unique_ptr<TvoSelectionComponentA> FBand;
  std::unique_ptr<TqeCreateLoftComponentA> FLoft;
  std::unique_ptr<TkuClosePlanarHoleComponentA> FClose;
  std::unique_ptr<TvoFilletComponentA> FFillet;
  std::unique_ptr<TvoLocalPlaneCutComponentA> FCut;
};
