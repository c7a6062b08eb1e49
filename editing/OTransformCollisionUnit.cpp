/*
 * Tests a moved model for collisions with a union of fixed models and nudges its pose to get it
 * clear. Union has to be called before Test, which works on the cached mesh and reports no
 * collision without one. Test leaves the collision clusters in Component, where MoveClearStep
 * reads them, and MoveClear alternates the two, placing the model anew before each test.
 */
#include "editing/OTransformCollisionUnit.h"

#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr float kLeastPush = 0.04f;
constexpr float kLeastOffCentre = 0.2f;
constexpr float kPushShare = 0.05f;
constexpr float kOTransformCollisionSmallestStep = 0.02f;
constexpr float kLargestShift = 5.0f;
constexpr double kLargestTurnDegrees = 20.0;

TVector3f OTransformCollisionTranslation(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

TVector3f Turned(const TMatrix4x4f& m, const TVector3f& v) {
  return VectorSub3f(PointTransform4x4f(v, m), OTransformCollisionTranslation(m));
}

}  // namespace

TTransformCollision::TTransformCollision() { Component.CollisionMethod = cmFacetIntersect; }
TTransformCollision::~TTransformCollision() = default;

void TTransformCollision::Invalidate() { FUnion.reset(); }

TSysModel& TTransformCollision::Union(const std::vector<TSysModel*>& fixed, bool flipFirst, TSysModel* extra) {
  // The cached mesh is returned without a look at the arguments, so changed models or flags take
  // effect only after Invalidate.
  if (FUnion) return *FUnion;
  FUnion = std::make_unique<TSysModel>();
  for (size_t slot = 0; slot < fixed.size(); ++slot) {
    TSysModel* model = fixed[slot];
    if (!model) continue;
    // The slot number counts null entries too: when the first entry is null, nothing is flipped.
    // The flip works on a copy to leave the caller's model as it is.
    if (slot == 0 && flipFirst) {
      TSysModel flipped;
      flipped.Assign(*model);
      flipped.FlipNormals();
      FUnion->AppendModel(flipped, /*SelectedOnly=*/false);
    } else {
      FUnion->AppendModel(*model, /*SelectedOnly=*/false);
    }
  }
  if (extra) FUnion->AppendModel(*extra, /*SelectedOnly=*/false);
  return *FUnion;
}

bool TTransformCollision::Test(TSysModel& moved, float smallCollisionsLength, bool clusters, bool fastExit) {
  // Cleared before the early return, so that no clusters of an earlier test reach MoveClearStep.
  Component.ClearSmallCollisionItems();
  if (!FUnion || FUnion->Facets.Count == 0) {
    // Nothing to collide with.
    Component.ClearIntersections();
    return false;
  }
  Component.IModel = FUnion.get();
  Component.TestModel = &moved;
  Component.SmallCollisionsLength = smallCollisionsLength;
  Component.CollisionSpeed = fastExit;
  Component.Execute();
  if (clusters) Component.BuildSmallCollisionItems();
  return Component.GetCollisionFound();
}

void TTransformCollision::MoveClearStep(TMatrix4x4f& m, const TVector3f& inputCentre, bool backface) const {
  const TpuSmallCollisionItemList* items = Component.GetSmallCollisionItems();
  if (!items || items->Count() == 0) return;
  const TMatrix4x4f m0 = m;
  const TVector3f k = PointTransform4x4f(inputCentre, m);
  const float cosLargestTurn = static_cast<float>(std::cos(kLargestTurnDegrees * std::numbers::pi / 180));
  const TVector3f probe = VectorNormalize3f({0.5f, 0.6f, 0.7f});
  for (int32_t index = 0; index < items->Count(); ++index) {
    const TpuSmallCollisionItem* item = items->Get(index);
    const TVector3f p = item->MeanPoint;
    TVector3f a = item->Direction;
    // The push grows with the root of the colliding length.
    a = VectorScale3f(VectorNormalize3f(a), std::sqrt(VectorLength3f(a)));
    if (VectorLength3f(a) > kLeastPush) {
      const TVector3f q = VectorNormalize3f(a);
      const float e = PointLineDistance3f(inputCentre, p, q);
      if (e > kLeastOffCentre) {
        // A place off the centre turns the model about its centre so that
        // the colliding point follows the push.
        const TVector3f u = VectorSub3f(p, k);
        const TVector3f pushed = VectorAdd3f(p, VectorScale3f(a, (backface ? -0.01f : 0.01f) * e));
        const TVector3f w = VectorSub3f(pushed, k);
        // Vectors near zero have no direction to compare, and a turn of 20 degrees or more is
        // dropped; the shift below still applies.
        if (VectorSqrLength3f(u) > 1e-6f && VectorSqrLength3f(w) > 1e-6f &&
            VectorDot3f(VectorNormalize3f(u), VectorNormalize3f(w)) > cosLargestTurn) {
          const TMatrix4x4f turn = MatrixMultiply4x4f(
              TranslationMatrix4x4f(k.X, k.Y, k.Z),
              MatrixMultiply4x4f(RotationBetweenVectors4x4f(w, u), TranslationMatrix4x4f(-k.X, -k.Y, -k.Z)));
          m = MatrixMultiply4x4f(turn, m);
        }
      }
    }
    a = VectorScale3f(a, kPushShare);
    // Faint contacts still get a step of 0.02. A direction of length 4 has become 2 by the root
    // and moves 0.1; one of length 0.01 has become 0.1, would move 0.005 and is raised to 0.02.
    if (VectorLength3f(a) < kOTransformCollisionSmallestStep)
      a = VectorScale3f(VectorNormalize3f(a), kOTransformCollisionSmallestStep);
    m[0][3] += a.X;
    m[1][3] += a.Y;
    m[2][3] += a.Z;
    const float shift =
        VectorLength3f(VectorSub3f(OTransformCollisionTranslation(m), OTransformCollisionTranslation(m0)));
    const float length = VectorLength3f(Turned(m, probe));
    // The probe is a unit vector, so a length off by more than 1 % shows that the matrix no longer
    // just turns and shifts. Going back to m0 drops the moves of earlier items as well, and the
    // next item starts from there.
    if (shift > kLargestShift || length < 0.99f || length > 1.01f) m = m0;
  }
}

int32_t TTransformCollision::MoveClear(TMatrix4x4f& m, const TVector3f& inputCentre, bool backface,
                                       float smallCollisionsLength,
                                       const std::function<TSysModel&(const TMatrix4x4f&)>& place,
                                       const std::function<void(int32_t)>& afterStep) {
  // The test comes before the step, so a model that is already clear answers 0. An answer of
  // kMoveClearSteps leaves open whether the last step sufficed, as no test follows it.
  int32_t steps = 0;
  // The push reads the clusters, so this test builds them whatever the
  // form shows.
  while (steps < kMoveClearSteps && Test(place(m), smallCollisionsLength, /*clusters=*/true, /*fastExit=*/false)) {
    MoveClearStep(m, inputCentre, backface);
    ++steps;
    if (afterStep) afterStep(steps);
  }
  // When the step limit ends the loop, m has changed since the last placing, so the model is put
  // at its final pose here.
  place(m);
  return steps;
}
