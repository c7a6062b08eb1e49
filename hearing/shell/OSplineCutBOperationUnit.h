#pragma once
// The intersection cut: a band of surface around the seam where an ear
// impression and its concha top were joined is removed between a bottom and
// a top closed cut spline, and the loft that follows in the tree bridges
// the gap with a smooth surface. The splines are placed from the rolling
// ball contacts along the seam, entered with balls, or dragged.
//
// This is the computing side of the intersection-cut form in fast mode (the
// two splines cut directly): the seam loop, the automatic placement and its
// clean-up, the orientation of the splines, the preview with its loft and
// the rebuild. No window: the form owns one and drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

class TOStepVentFeature;

struct TOSplineCutBSettings {
  // The rolling-ball radius R of the automatic placement (mm).
  float FilletRadius = 1.0f;
  bool RemoveLoops = true;
  bool FullConga = false;
  // Loft weight factors; the hearing-shell skin passes its loft settings.
  float LoftWeightTop = 2.0f;
  float LoftWeightBottom = 2.0f;
};

class TOSplineCutBOperation {
 public:
  // The threshold of IsSplinePlacementOff (mm).
  static constexpr float kPlacementOffDistance = 2.5f;
  // Crease angle of the traced seam when the intersection points do not lie
  // on vertices of the joined model (degrees).
  static constexpr float kCreaseAngle = 15.0f;

  TOSplineCutBOperation();
  ~TOSplineCutBOperation();
  TOSplineCutBOperation(const TOSplineCutBOperation&) = delete;
  TOSplineCutBOperation& operator=(const TOSplineCutBOperation&) = delete;

  // The sample spacing of the placement for a seam of the given length.
  static float PlacementSpacing(float loopLength) { return loopLength / 150.0f + 0.8f; }
  // The skin panel's transparency bar: position x 15, and back by integer
  // division.
  static int32_t TransparencyFromSkinPosition(int32_t position) { return position * 15; }
  static int32_t SkinPositionFromTransparency(int32_t transparency) { return transparency / 15; }

  // The seam loop of the input copy: the crossings of the two references
  // mapped onto its vertices, or, when they do not lie on vertices, the
  // crease traced from the vertex nearest to the first crossing. Kept while
  // not empty; false when the references do not cross (the loop then is
  // empty).
  bool ComputeIntersectionLoop(TSysModel* fullTop, TSysModel* impression);
  // The seam loop traced along the crease (edges sharper than 15 degrees)
  // from P: with Q zero the vertex nearest to P, else the facet the segment
  // P-Q crosses.
  bool TraceIntersectionLoop(const TVector3f& p, const TVector3f& q);
  void ClearIntersectionLoop();
  TSysEdgeVertexPtrList& IntersectionLoop() { return *FLoop; }
  float IntersectionLoopLength() const { return FLoopLength; }
  // The loop length along the open chain (the closing edge not counted).
  void MeasureIntersectionLoop();

  // Both splines from the rolling-ball contacts along the seam (bottom: the
  // first side, top: the second), cleaned when RemoveLoops is set, styled
  // and projected; both set flags on. A seam of 3 vertices or fewer leaves
  // the splines as they were. False when nothing was placed.
  bool PlaceCutSplines(TSysModel* fullTop, TSysModel* impression);
  // Swaps the splines when the bottom one lies nearer to the up point
  // (origin of the placement plus its Y axis) and turns each so that it runs
  // counter-clockwise about the up direction. Needs 3 points on both.
  void OrientCutSplines();
  void StyleCutSplines();
  // Onto the input copy (closest surface point), re-measured.
  void ProjectCutSplines();
  int32_t GetPlacedSplineCount() const;
  // Some control point of a spline would move more than 2.5 mm when
  // projected onto the input copy.
  bool IsSplinePlacementOff() const;
  static bool IsSplineOff(const TSysSpline& spline, TSysModel& model);

  // The top spline from the outline of the faceplate system's top part in
  // Folder: with InitialPlacement 1 "Top.stl", else "TopHalf.stl"; with 2
  // the other way round. The outline is closed, simplified (0.8), moved by
  // the placement and projected onto the output. False when neither file
  // exists, cannot be read or has no outline; the top spline then stays.
  bool PlaceInitialTopSpline(const std::string& folder, int32_t initialPlacement);

  // "Clear Last Spline": both splines go (top first); the output is the
  // input copy again.
  void ClearLastSpline();
  // The output back to the input copy; the preview no longer applied.
  void ResetModel();
  // The preview into the output: both cuts (or the bottom cut with the full
  // top model when full concha is off), two rims lofted, the step vent cut.
  // Any failure resets the output; answers the failure text ("" on
  // success, also when nothing was to build).
  std::string Preview(TSysModel* fullTop);
  // The rebuild's cut (fast mode): places the splines when the bottom one is
  // empty and cuts with both, or with the bottom one alone. Raises on a
  // failed cut.
  void RebuildCut(TSysModel* fullTop, TSysModel* impression, bool hearingShellEdition);

  TSysSpline& BottomSpline() { return *FBottom; }
  TSysSpline& TopSpline() { return *FTop; }
  const TSysSpline& BottomSpline() const { return *FBottom; }
  const TSysSpline& TopSpline() const { return *FTop; }

  TOSplineCutBSettings Settings;
  // Not owned. The input copy is the form's private copy of its input.
  TSysModel* InputCopy = nullptr;
  TSysModel* Output = nullptr;
  // Not owned; nil without a step vent.
  TOStepVentFeature* StepVent = nullptr;
  // Written by the skin; its Y axis is up, its translation the origin.
  TMatrix4x4f PlacementTransform{};
  bool BottomSet = false;
  bool TopSet = false;
  bool Hover = false;
  bool ShowSplines = true;
  bool PreviewApplied = false;
  bool BottomPreviewOutOfDate = true;
  bool TopPreviewOutOfDate = true;
  bool StepVentPreviewOutOfDate = true;
  // Counted up whenever the splines move on the surface (the document's
  // tree-state counter).
  std::function<void()> TreeStateChanged;

 private:
  // Cuts Model with one spline (closed), keeping the side of Method.
  static bool CutWithSpline(TSysModel& model, const TSysSpline& spline, uint8_t method);
  void CleanSpline(TSysSpline& spline) const;
  // The output below the bottom spline joined with a copy above the top one.
  void CutWithBothSplines();

  std::unique_ptr<TSysSpline> FBottom;
  std::unique_ptr<TSysSpline> FTop;
  std::unique_ptr<TSysEdgeVertexPtrList> FLoop;
  float FLoopLength = 0;
};
