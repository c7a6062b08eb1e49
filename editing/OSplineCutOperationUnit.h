#pragma once
// The spline-cut operation: the user places balls on the mesh, closes them
// into a curve, may drag the curve's control points, and the region the
// curve marks off (which one follows the curve's direction) is cut away.
// The cut itself is a curve operation of a selection component that splits
// the facets along the curve and marks one region; the marked facets are
// deleted when the form hides and in every rebuild of the hidden form. The
// balls are pending Closest operations of a second component, shot at a
// private copy of the input so that they never mark the output.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"

class TSysModel;

class TOSplineCutOperation {
 public:
  // The curve made from the balls.
  static constexpr float kRadius = 0.2f;
  static constexpr float kSplineParameter = 0.25f;
  static constexpr float kPrecision = 0.01f;
  static constexpr float kPointSize = 0.5f;
  static constexpr float kDragScaleFactor = 0.1f;
  // The squared distance from the first ball to the mouse ray that offers
  // to close the loop.
  static constexpr float kHoverSqrDistance = 0.5f;

  TOSplineCutOperation();
  ~TOSplineCutOperation();
  TOSplineCutOperation(const TOSplineCutOperation&) = delete;
  TOSplineCutOperation& operator=(const TOSplineCutOperation&) = delete;

  // The cut reads Input and writes Output; the balls read Input and are
  // found on the ball model.
  void BindSelectionModels(TSysModel* input, TSysModel* output);
  // Replays both: Output becomes a copy of the input, cut along the curve
  // with one region marked; the ball model a copy with the balls' hits.
  // Without balls but with a curve, the balls are made from its control
  // points. Output's normals are recomputed. Answers the cut's replay
  // result (0, or -1 with the component's MessageText).
  int32_t ApplySelections(TSysModel* output);

  // A ball where the ray meets the ball model; false, and no ball, when it
  // misses.
  bool AddBall(const TVector3f& origin, const TVector3f& direction);
  // The curve from the balls (two or more), applied at once: the facets are
  // cut and the region marked; the balls become the curve's control points.
  // False with fewer than two balls or a curve already made.
  bool CloseLoop(float dragParameter);
  // A left click before the curve exists: closes the loop on a double click
  // or a click on the hovered first ball (two or more balls), else adds a
  // ball. True when something changed.
  bool Click(const TVector3f& origin, const TVector3f& direction, bool doubleClick, float dragParameter);
  // The curve from the balls for a skin, not applied: the next replay cuts
  // and marks.
  void MakeCutSpline();
  // Both components' operations deleted.
  void ClearBalls();
  // The hover flag for a mouse ray: at least two balls, no curve, the first
  // ball's hit near the ray and facing the viewer. True when it changed.
  bool UpdateHover(const TVector3f& origin, const TVector3f& direction);

  // Dragging the curve's control points over Model (the input).
  bool BeginDrag(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction,
                 TSysModel* model);
  bool Drag(TShiftState shift, int32_t x, int32_t y, TSysModel* model, const TSplineUnprojectMethod& unproject);
  // The balls follow the dragged curve and the display copy is taken.
  void EndDrag(TMouseButton button, TShiftState shift, int32_t x, int32_t y, TSysModel* model);

  // Output a copy of Input, the balls reversed and the curve made again
  // from them (drag parameter 0): the other region is marked.
  void Swap(TSysModel& input, TSysModel& output);
  // No balls, no curve; Output a copy of Input.
  void Clear(TSysModel& input, TSysModel& output);
  // The marked facets deleted and the selection bit of the vertices cleared.
  static void DeleteMarkedFacets(TSysModel& output);

  void SetDragParameter(float value);
  void SetDragScaleFactor(float value);

  // The curve operation and its data; nil before the loop is closed.
  TssaSelectionPtr* CutOperation() const { return FCut.First; }
  TssaSplineSelection* CutSpline() const;
  int32_t BallCount() const { return FBalls.Count; }
  // Nil outside 0 .. BallCount() - 1.
  TssaClosestSelection* Ball(int32_t index) const;
  bool Hover() const { return FHover; }
  void SetHover(bool value) { FHover = value; }
  TSysModel& BallModel() { return *FBallModel; }
  // The copy of the dragged curve shown until the cut follows; nil before
  // the first drag.
  TSysSpline* DisplaySpline() const { return FDisplaySpline.get(); }

  TvoSelectionComponentA& CutComponent() { return FCut; }
  TvoSelectionComponentA& BallComponent() { return FBalls; }

 private:
  // The curve's control points become the balls.
  void BallsFromSpline();
  void TakeDisplayCopy();

  TvoSelectionComponentA FCut;
  TvoSelectionComponentA FBalls;
  std::unique_ptr<TSysModel> FBallModel;
  std::unique_ptr<TSysSpline> FDisplaySpline;
  bool FHover = false;
};
