#pragma once
// The Remove Artefacts operation without its window: the artefact items
// (closed curve, tube, paint, local plane) picked on the surface one click
// at a time, the hover that offers to finish a curve, the re-run start
// index that lets Apply re-apply only the changed and the later items,
// deletion, and the automatic detection that rings every open boundary of
// the model with a closed curve.
//
// The pending points are Closest operations of the operation's own
// selection component; they become an item on the finishing click. The
// items themselves live in the remove-cracks component, which cuts each
// region away and closes the hole when the operation runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "meshops/voRemoveCracksComponentA.h"
#include "model/selection/voSelectionComponentA.h"

class TSysModel;
class TSysEdgeVertexPtrList;
class TGauge;
class TvoSliceLayer;

// The add modes, in the numbering the form keeps.
enum class TRemoveCracksMode : int32_t { Spline = 0, Tube = 1, Paint = 2, Plane = 3 };

// What the form's controls hand to a new item and to the selected ones.
struct TRemoveCracksSettings {
  TRemoveCrackClosing Closing = DefaultClosing(/*LastScan=*/false);
  bool Reverse = false;
  bool ExactSelection = true;
  // Tube and paint radius.
  float Radius = 1.0f;
  float DragParameter = 0.5f;
  float DragScaleFactor = 0.1f;

  // The closing settings a reset puts back; the last-scan edition does not
  // grow the selection round the hole.
  static TRemoveCrackClosing DefaultClosing(bool LastScan);
};

// The automatic detection's settings, with the form's defaults.
struct TArtefactDetectionSettings {
  float SplinePointDist = 2.0f;
  float SplineRadiusOffset = 25.0f;  // percent
  float SplineRadiusStep = 0.25f;
  float SplineMaxRadius = 6.0f;
  float ValidSplineDot = 0.8f;
  float MinSplinePoints = 6.0f;
  float SplineMinRadius = 0.75f;
};

// The facets that straddle a sphere: their mean unit normal (not
// normalised again), the smallest agreement of one of them with it and
// that facet's centroid. Without such facets: zero normal, agreement 1.
struct TCrossingFacets {
  TVector3f Normal{};
  float Agreement = 1.0f;
  TVector3f Worst{};
  int32_t Count = 0;
};

// A plane item as it is shown: its three picks' points on the model, the
// plane through them, and the model's section by it nearest to the first.
struct TShownPlane {
  TShownPlane();
  ~TShownPlane();
  TShownPlane(const TShownPlane&) = delete;
  TShownPlane& operator=(const TShownPlane&) = delete;
  TVector3f Points[3]{};
  TVector3f Centre{};
  // Unit normal; the arrows drawn along it are turned by the item's Reverse.
  TVector3f Normal{};
  // The largest distance from the centre to the kept section.
  float Radius = 0;
  std::unique_ptr<TvoSliceLayer> Section;
};

// False, and Shown untouched, when a pick's line misses Model or the
// three points are in line.
bool DeriveShownPlane(TSysModel& Model, const TRemoveCrackPlaneCut& Plane, TShownPlane& Shown);

// The size slider of the skin panels: its position as a radius, and the
// position that shows a radius. The scanning edition offers fine paint
// radii 0.1 to 0.7; the others small, medium and large (0.8, 1.4, 2.0).
float SkinSliderRadius(int32_t Edition, int32_t Position);
int32_t SkinSliderPosition(float Radius);
// The last-scan edition's radius slider: 0.7, 1.2 and 1.7.
float LastScanSliderRadius(int32_t Position);

class TORemoveCracksOperation {
 public:
  // The mouse ray must pass this near a point to hover or grab it.
  static constexpr float kPointRadius = 0.4f;

  // The curve settings of a new closed curve and of a new tube.
  static constexpr float kSplineRadius = 0.2f;
  static constexpr float kSplineStep = 0.1f;
  static constexpr float kSplinePrecision = 0.01f;
  static constexpr float kTubeStep = 1.0f;
  static constexpr float kTubePrecision = 0.1f;
  static constexpr float kPointSize = 0.4f;

  enum class TPress { Nothing, PointAdded, ItemAdded, PaintStarted };

  TORemoveCracksOperation();
  ~TORemoveCracksOperation();
  TORemoveCracksOperation(const TORemoveCracksOperation&) = delete;
  TORemoveCracksOperation& operator=(const TORemoveCracksOperation&) = delete;

  // The items run on Output from Input; the pending points are picked on
  // Output.
  void Bind(TSysModel* Input, TSysModel* Output);

  // A left press outside edit mode with the pick ray (O, D). A curve is
  // finished by a double click or a press while hovering, once two points
  // are pending; a plane item is made by its third point; paint makes an
  // item with its first stroke at once. A ray that misses adds nothing.
  TPress Press(TRemoveCracksMode Mode, const TVector3f& O, const TVector3f& D, bool DoubleClick,
               const TRemoveCracksSettings& Settings);
  // A further stroke of the paint in progress; false without one.
  bool PaintMove(const TVector3f& O, const TVector3f& D, float Radius);
  // Ends the paint in progress; true when there was one.
  bool EndPaint();
  TRemoveCrackPtr* PaintInProgress() const { return FPaint; }

  // The hover flag for a mouse ray: the first pending point of a closed
  // curve or the last of a tube near the ray, two points pending. True when
  // the flag changed.
  bool UpdateHover(TRemoveCracksMode Mode, const TVector3f& O, const TVector3f& D);
  bool Hover() const { return FHover; }
  void SetHover(bool Value) { FHover = Value; }

  void ClearPoints();
  int32_t PointCount() const { return FPoints.Count; }
  // Nil outside 0 .. PointCount() - 1.
  TssaClosestSelection* Point(int32_t Index) const;

  // The settings written into the items at Selected (list indices): the
  // start index drops to the first of them so that the next run applies
  // them again.
  void StoreSettings(const std::vector<int32_t>& Selected, const TRemoveCracksSettings& Settings);
  // "Radius" changed: each tube among Selected takes it and measures its
  // length again on the input. Answers the tubes changed.
  int32_t SetTubeRadius(const std::vector<int32_t>& Selected, float Radius);
  // A selected paint item shown on the output: its strokes are marked
  // again and those facets coloured green, the marks cleared afterwards.
  // Answers the facets coloured.
  int32_t ShowPaintItem(const TRemoveCrackPtr& Item);
  static constexpr uint32_t kShownPaintColour = 0x008000;
  void LowerStartIndex(int32_t Index);
  int32_t StartIndex() const { return FStartIndex; }
  void SetStartIndex(int32_t Value) { FStartIndex = Value; }

  // Output a copy of Input with no selection marks; with Apply the items
  // run from the start index, and after success the start index moves past
  // the last item. Answers 0, or -1 with the component's MessageText.
  int32_t Run(bool Apply);

  // Deletes the items at Selected. With none left, Output becomes a copy of
  // Start (when given). Answers the items left.
  int32_t DeleteItems(std::vector<int32_t> Selected, TSysModel* Start);
  void ClearItems();

  // The automatic detection (see the file comment): Output becomes a copy
  // of Input with its boundary loops found; every loop is tried with
  // growing rings until one closes on the surface round it. Answers the
  // number of loops; BoundaryNormals/Centres hold each loop's last try.
  int32_t DetectArtefacts(const TArtefactDetectionSettings& Detection, const TRemoveCracksSettings& Settings,
                          TGauge* Gauge = nullptr);
  const std::vector<TVector3f>& BoundaryNormals() const { return FBoundaryNormals; }
  const std::vector<TVector3f>& BoundaryCentres() const { return FBoundaryCentres; }

  static TCrossingFacets AnalyseCrossingFacets(const TSysModel& Model, const TVector3f& C, float R);
  // The first loop whose nearest vertex lies within Rt of C and whose
  // farthest lies at least R from it; nil for none.
  static TSysEdgeVertexPtrList* LoopCrossesBand(const TSysModel& Model, const TVector3f& C, float Rt, float R);
  // A ring of pending points at radius R round C, shot along -N onto
  // Output; false (and no points) when a ray misses or meets a facet
  // turned too far from N.
  bool TryClosingSpline(const TVector3f& C, const TVector3f& N, float R, const TArtefactDetectionSettings& Detection);
  // The farthest point of the item's surface path from C.
  float SplinePathReach(TRemoveCrackPtr& Item, const TVector3f& C);

  TvoRemoveCracksComponentA& Component() { return FCracks; }
  const TvoRemoveCracksComponentA& Component() const { return FCracks; }
  TvoSelectionComponentA& PointSelection() { return FPoints; }
  TSysModel* Input() const { return FInput; }
  TSysModel* Output() const { return FOutput; }

 private:
  TRemoveCrackPtr* MakeCurveItem(TRemoveCracksMode Mode, const TRemoveCracksSettings& Settings);
  bool AddPoint(const TVector3f& O, const TVector3f& D);

  TvoRemoveCracksComponentA FCracks;
  TvoSelectionComponentA FPoints;
  TSysModel* FInput = nullptr;
  TSysModel* FOutput = nullptr;
  TRemoveCrackPtr* FPaint = nullptr;
  bool FHover = false;
  int32_t FStartIndex = 0;
  std::vector<TVector3f> FBoundaryNormals;
  std::vector<TVector3f> FBoundaryCentres;
};
