/*
 * Checks point morphs against positions worked out by hand. Morph returns the fully moved point,
 * while Apply changes a point in place and blends by Amount; the model-level calls carry the same
 * mapping to vertices, spline points and normals. The cases go from a plain matrix through point
 * pairs and line pairs to splines, whose morph builds its own line pairs on demand and drops them
 * when an input changes. Most tests therefore set the inputs first and call Morph afterwards.
 */
#include "meshops/niMorphUnit.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

// Compares each coordinate on its own, so tol is not a bound on the distance. A failure is
// reported at these lines, not at the caller's, but the test carries on.
void MorphExpectNear(const TVector3f& a, const TVector3f& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

TEST(TniMorphBase, AmountBlendsTowardsTheMorph) {
  TniMorph_Matrix m;
  m.Matrix = TranslationMatrix4x4f(2, -4, 6);
  struct TCase {
    float Amount;
    TVector3f Expected;
  };
  // At Amount 0.5 half of the translation (2, -4, 6) is added to (1, 1, 1), which gives (2, -1,
  // 4).
  for (const TCase& c : {TCase{0, {1, 1, 1}}, TCase{0.5f, {2, -1, 4}}, TCase{1, {3, -3, 7}}}) {
    m.Amount = c.Amount;
    TVector3f p{1, 1, 1};
    m.Apply(p);
    MorphExpectNear(p, c.Expected);
  }

  // A whole model: vertices and spline points move, normals follow.
  TSysModel model;
  TSysVertex* a = model.AddVertex({0, 0, 0});
  model.AddFacet(a, model.AddVertex({1, 0, 0}), model.AddVertex({0, 1, 0}));
  auto* s = new TSysSpline();
  s->AddPoint({5, 5, 5});
  model.Splines->Add(s);
  m.Amount = 1;
  m.MorphModel(model);
  MorphExpectNear(a->Position(), {2, -4, 6});
  MorphExpectNear(s->FirstPoint->Position(), {7, 1, 11});
  // A normal is a direction, so the translation must leave it alone; moved like a point it would
  // end at (2, -4, 7).
  MorphExpectNear(model.Facets.First->Normal, {0, 0, 1});
}

TEST(TniMorph_PointToPoint, MovesTheSourceOntoTheDestinationWithinTheRadius) {
  TniMorph_PointToPoint m;
  m.SourcePoint = {1, 2, 3};
  m.DestinationPoint = {4, 2, 3};
  // The default radius 20 holds without SetRadius.
  MorphExpectNear(m.Morph({1, 2, 3}), {4, 2, 3});
  // The distance is 10 of 20, so half of the displacement 3 is added to X: 1 + 1.5 = 2.5.
  MorphExpectNear(m.Morph({1, 12, 3}), {2.5f, 12, 3});  // half way out: half the pull
  MorphExpectNear(m.Morph({1, 22, 3}), {1, 22, 3});
  m.SetRadius(5);
  EXPECT_EQ(m.SqrRadius, 25);
  MorphExpectNear(m.Morph({1, 7, 3}), {1, 7, 3});  // at the radius
  MorphExpectNear(m.Morph({1, 9, 3}), {1, 9, 3});
  // The distance is 4.95 of 5. A linear falloff would give X = 1.03, so the upper bound of 1.01
  // demands a pull that flattens out towards the radius.
  const TVector3f inside = m.Morph({1, 6.95f, 3});
  EXPECT_GT(inside.X, 1);
  EXPECT_LT(inside.X, 1.01f);

  TSysModel source, target;
  source.AddVertex({1, 2, 3});
  source.AddVertex({50, 50, 50});
  // The target starts with as many vertices as the source, all at the origin, so the positions
  // checked below must come from the source's vertices in list order.
  target.AddVertex({0, 0, 0});
  target.AddVertex({0, 0, 0});
  m.MorphModelInto(source, target);
  MorphExpectNear(target.Vertices.First->Position(), {4, 2, 3});
  MorphExpectNear(target.Vertices.LastVertex()->Position(), {50, 50, 50});
}

TEST(TniMorph_PointToPointSet, OnePairTranslatesAndPairsBlendByDistance) {
  TniMorph_PointToPointSet m;
  m.AddPair({0, 0, 0}, {1, 2, 3});
  for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{10, -5, 2}, TVector3f{-100, 3, 7}})
    MorphExpectNear(m.Morph(p), VectorAdd3f(p, {1, 2, 3}));
  m.Clear();
  m.AddPair({0, 0, 0}, {1, 0, 0});
  // At the first source point this pair weighs about 0.01 against 10000 for the first, an error
  // near 1e-6 that fits the tighter tolerance.
  m.AddPair({10, 0, 0}, {10, 1, 0});
  // At a source point its own pair dominates (weights (0.01 + d)^-2).
  MorphExpectNear(m.Morph({0, 0, 0}), {1, 0, 0}, 1e-5f);
  // Both sources are 5 away, so the weights are equal and the displacements (1, 0, 0) and (0, 1,
  // 0) average to (0.5, 0.5, 0).
  MorphExpectNear(m.Morph({5, 0, 0}), {5.5f, 0.5f, 0});

  TniMorph_PointToPointSet planar;
  planar.Planar = true;
  planar.PlaneNormal = {0, 0, 1};
  // The raw displacement (0, 1, 4) loses its part along the plane normal. Planar and PlaneNormal
  // are set beforehand because the stored Displacement is checked right after the pair is added.
  planar.AddPair({0, 0, 5}, {0, 1, 9});
  EXPECT_EQ(planar.Pairs[0]->Displacement.Z, 0);
  MorphExpectNear(planar.Morph({3, 3, 3}), {3, 4, 3});
}

TEST(TniMorph_LinePairs, IdentityPairAndSegmentMapping) {
  TniMorph_LinePairs same;
  same.Planar = false;
  same.AddPair({0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {4, 0, 0});
  for (const TVector3f& p : {TVector3f{1, 2, 3}, TVector3f{-7, 0.5f, 9}}) MorphExpectNear(same.Morph(p), p);

  // One pair carries its segment onto the destination segment, turned and
  // stretched.
  TniMorphLinePair pair;
  pair.SourceStart = {1, 1, 0};
  pair.SourceEnd = {3, 1, 0};
  pair.DestinationStart = {0, 0, 2};
  pair.DestinationEnd = {0, 0, 6};
  // The ends are written straight into the fields, so the transform has to be updated after each
  // change. Here length 2 becomes 4, and the midpoint goes to (0, 0, 4).
  pair.UpdateTransform();
  MorphExpectNear(PointTransform4x4f(pair.SourceStart, pair.Transform), pair.DestinationStart);
  MorphExpectNear(PointTransform4x4f(pair.SourceEnd, pair.Transform), pair.DestinationEnd);
  MorphExpectNear(PointTransform4x4f({2, 1, 0}, pair.Transform), {0, 0, 4});
  // Reversed along X: the half turn about Z.
  pair.DestinationStart = {3, 1, 0};
  pair.DestinationEnd = {1, 1, 0};
  pair.UpdateTransform();
  MorphExpectNear(PointTransform4x4f({1, 1, 0}, pair.Transform), {3, 1, 0});
  // Opposite directions leave the turning axis open, and this point off the segment settles it: a
  // half turn about Y would give (3, 2, 0).
  MorphExpectNear(PointTransform4x4f({1, 2, 0}, pair.Transform), {3, 0, 0});
  // Both segments off the axes.
  pair.SourceStart = {1, 2, 3};
  pair.SourceEnd = {2, 4, 1};
  pair.DestinationStart = {-1, 0, 5};
  pair.DestinationEnd = {3, 3, 4};
  pair.UpdateTransform();
  MorphExpectNear(PointTransform4x4f(pair.SourceStart, pair.Transform), pair.DestinationStart);
  MorphExpectNear(PointTransform4x4f(pair.SourceEnd, pair.Transform), pair.DestinationEnd);

  TniMorph_LinePairs shift;
  shift.Planar = false;
  shift.AddPair({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0});
  MorphExpectNear(shift.Morph({1, 0, 0}), {1, 1, 0});
  MorphExpectNear(shift.Morph({30, 40, 0}), {30, 41, 0});
  EXPECT_EQ(shift.Count, 1);
}

TEST(TniMorph_LinePairs, FalloffRadiusLimitsTheReach) {
  TniMorph_LinePairs m;
  m.Planar = false;
  m.FalloffRadius = 3;
  m.AddPair({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1});
  MorphExpectNear(m.Morph({1, 0, 0}), {1, 0, 1});
  MorphExpectNear(m.Morph({1, 3, 0}), {1, 3, 0});    // at the radius
  // The nearest point of the segment is its start, 5 away. Measured to the endless line the
  // distance would be 0 and the point would rise to Z = 1.
  MorphExpectNear(m.Morph({-5, 0, 0}), {-5, 0, 0});  // beyond, off the segment's end
  const TVector3f half = m.Morph({1, 1.5f, 0});
  EXPECT_NEAR(half.Z, 0.5f, 1e-4f);
}

// The caller owns the returned spline; an empty list gives one without points.
TSysSpline* MorphMakeSpline(std::initializer_list<TVector3f> points, bool closed) {
  auto* s = new TSysSpline();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}

TEST(TniMorph_SplineToSpline, MapsTheSourceSplineOntoTheTarget) {
  std::unique_ptr<TSysSpline> source(MorphMakeSpline({{0, 0, 0}, {10, 0, 0}}, false));
  std::unique_ptr<TSysSpline> target(MorphMakeSpline({{0, 2, 0}, {20, 2, 0}}, false));
  TniMorph_SplineToSpline m;
  m.SetSourceSpline(source.get());
  m.SetTargetSpline(target.get());
  m.SetStep(1);
  MorphExpectNear(m.Morph({5, 0, 0}), {10, 2, 0}, 1e-3f);
  MorphExpectNear(m.Morph({0, 0, 0}), {0, 2, 0}, 1e-3f);
  ASSERT_TRUE(m.LinePairs);
  // The source length 10 divided by the step 1 gives the count; the target of length 20 is cut
  // into as many pieces.
  EXPECT_EQ(m.LinePairs->Count, 10);
  m.SetStep(2);
  EXPECT_FALSE(m.LinePairs);  // dropped with a changed input
  MorphExpectNear(m.Morph({10, 0, 0}), {20, 2, 0}, 1e-3f);
  m.Amount = 0.5f;
  TVector3f p{5, 0, 0};
  // Half way from (5, 0, 0) to its full image (10, 2, 0).
  m.Apply(p);
  MorphExpectNear(p, {7.5f, 1, 0}, 1e-3f);
}

TEST(TniMorph_SplineToSpline, RefusesMismatchedSplines) {
  std::unique_ptr<TSysSpline> open(MorphMakeSpline({{0, 0, 0}, {10, 0, 0}}, false));
  std::unique_ptr<TSysSpline> closed(MorphMakeSpline({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}, true));
  std::unique_ptr<TSysSpline> empty(MorphMakeSpline({}, false));
  struct TCase {
    TSysSpline* Source;
    TSysSpline* Target;
    const char* Text;
  };
  for (const TCase& c : {TCase{closed.get(), open.get(), "Cannot morph open spline into closed spline"},
                         TCase{open.get(), closed.get(), "Cannot morph open spline into closed spline"},
                         TCase{open.get(), empty.get(), "Cannot morph into empty spline"}}) {
    TniMorph_SplineToSpline m;
    // The setters stay outside the try block, so they must accept a mismatched pair; the refusal
    // has to come from Morph.
    m.SetSourceSpline(c.Source);
    m.SetTargetSpline(c.Target);
    try {
      m.Morph({0, 0, 0});
      ADD_FAILURE() << c.Text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Text);
    }
  }
}

TEST(TniMorph_SplineToSpline, ClosedSplinesFollowTheirVertexPairs) {
  std::unique_ptr<TSysSpline> source(MorphMakeSpline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true));
  std::unique_ptr<TSysSpline> target(MorphMakeSpline({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}}, true));
  TniMorph_SplineToSpline m;
  m.SetSourceSpline(source.get());
  m.SetTargetSpline(target.get());
  // Once round without pairs: the corners go to the corners.
  MorphExpectNear(m.Morph({4, 4, 0}), {8, 8, 0}, 1e-3f);
  MorphExpectNear(m.Morph({2, 0, 0}), {4, 0, 0}, 1e-3f);
  // Pairs that turn the square by a quarter.
  TSysVertex* s = source->FirstPoint;
  TSysVertex* t = target->FirstPoint;
  for (int i = 0; i < 4; ++i, s = source->NextPoint(s)) {
    // Stepping before pairing joins source corner i to target corner i + 1. The last step relies
    // on NextPoint wrapping round to the first point of the closed spline.
    t = target->NextPoint(t);
    m.AddVertexPair(s, t);
  }
  EXPECT_FALSE(m.LinePairs);
  MorphExpectNear(m.Morph({0, 0, 0}), {8, 0, 0}, 1e-3f);
  MorphExpectNear(m.Morph({4, 4, 0}), {0, 8, 0}, 1e-3f);
  // This is the middle of the source's closing edge, whose ends now go to (0, 0, 0) and (8, 0, 0).
  MorphExpectNear(m.Morph({0, 2, 0}), {4, 0, 0}, 1e-3f);
}

}  // namespace
