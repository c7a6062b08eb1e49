#pragma once
// The transform form's collision tools without a window: the union of the
// fixed reference models that the moved model is tested against, the test
// itself by exact facet intersections, and "Move clear", which pushes the
// moved model out of the references a small step at a time along the
// intersections' summed normals (turning it where one place collides off
// its centre) until nothing collides or 50 steps are done.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "tools/puCollisionDetectionComponentA.h"

class TSysModel;

class TTransformCollision {
 public:
  static constexpr int32_t kMoveClearSteps = 50;
  // Colours of a colliding model: while the 3-D mouse moves the view, and
  // while it moves the model.
  static constexpr uint32_t kCollidedColour = 0x0000A0;
  static constexpr uint32_t kCollidedViewColour = 0x4040A0;

  TTransformCollision();
  ~TTransformCollision();

  // The union of the fixed models' facets, in slot order (nil slots are
  // skipped), with the first slot's normals flipped when FlipFirst; Extra
  // goes last when given. Built when missing, kept until Invalidate.
  TSysModel& Union(const std::vector<TSysModel*>& fixed, bool flipFirst, TSysModel* extra = nullptr);
  TSysModel* UnionModel() const { return FUnion.get(); }
  void Invalidate();

  // Whether Moved crosses the union (built beforehand). With Clusters the
  // small-collision clusters are built for the move-clear step.
  bool Test(TSysModel& moved, float smallCollisionsLength, bool clusters, bool fastExit);

  // One push on M by the clusters of the last test; nothing without
  // clusters. InputCentre is the moved model's facet centre in its own
  // coordinates. A push that would carry the origin more than 5 away or
  // distort the rotation is undone.
  void MoveClearStep(TMatrix4x4f& M, const TVector3f& inputCentre, bool backface) const;

  // Pushes M until the test finds no collision, at most kMoveClearSteps
  // times. Place(M) puts the moved model where M says (the form rebuilds),
  // AfterStep(k) runs after step k. Answers the steps taken.
  int32_t MoveClear(TMatrix4x4f& M, const TVector3f& inputCentre, bool backface, float smallCollisionsLength,
                    const std::function<TSysModel&(const TMatrix4x4f&)>& place,
                    const std::function<void(int32_t)>& afterStep = {});

  TpuCollisionDetectionComponentA Component;

 private:
  std::unique_ptr<TSysModel> FUnion;
};
