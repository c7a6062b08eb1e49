// The register feature: each registration kind through the feature (what
// the component is given, what is taken back), the links made by drops and
// kept in the tree file, the auxiliary model, and the failures.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/ImpressionShape.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "scanproc/DieCastFixtures.h"
#include "scanproc/RegisterSceneFixtures.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/registration/CastPairFixtures.h"
#include "scanproc/registration/ICPRegistrationOperation.h"
#include "scanproc/registration/ImplantPostFixtures.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "scanproc/registration/ocCastAutoRegisterComponentA.h"
#include "scanproc/registration/puMixedRegisterComponentA.h"
#include "scanproc/registration/ymCylinderRoughRegistrationComponentA.h"
#include "scanproc/registration/ymRegistrationComponentA.h"

namespace {

using TRegisterScene = registerscene::TScene;

// The largest distance between a model and another moved by M.
double MovedDeviation(TSysModel& moved, TSysModel& original, const TMatrix4x4f& m) {
  // Vertices are paired by position in the list, so this holds only where the moved model keeps
  // the original's vertex order. A nearest-point search would hide a model that slid along itself.
  const std::vector<TVector3f> a = dietest::Positions(moved), b = dietest::Positions(original);
  // Differing vertex counts return a huge distance rather than an error, so every upper limit used
  // by the tests fails on them.
  if (a.size() != b.size()) return 1e30;
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max<double>(worst, VectorDistance3f(a[i], PointTransform4x4f(b[i], m)));
  return worst;
}

// The input a bumpy sphere moved by Pose; the destination where it belongs.
void SpherePair(TRegisterScene& s, const TMatrix4x4f& pose) {
  // Input is copied from Dest before it is moved, which gives both models the same vertices in the
  // same order. The correct registration is therefore known exactly: the inverse of pose.
  regtest::MakeBumpySphere(s.Dest(), 40, 60);
  s.Input.Assign(s.Dest());
  dietest::Move(s.Input, pose);
}

// One row of the table that the first test walks through. Setup runs after the scene is attached
// and the kind is set; Given runs inside OnExecute, once per component, with a zero-based Index;
// Result runs only after a rebuild that succeeded. Setup may change any property of the feature,
// since nothing is set between it and Rebuild.
struct TKindCase {
  const char* Name;
  TRegisterTransformType Kind;
  // Builds the fixture and sets the feature.
  std::function<void(TRegisterScene&, TORegisterFeature&)> Setup;
  // The class of each component run, in order.
  std::vector<std::string> Components;
  // Checks what component number Index of the run was given.
  std::function<void(TRegisterScene&, TORegisterFeature&, TOperationComponent&, int)> Given;
  // Checks the result.
  std::function<void(TRegisterScene&, TORegisterFeature&)> Result;
};

// Shared by the setups and the result checks, so both sides speak of the same move. Its shift is
// about 0.54 long, the root of 0.16 + 0.09 + 0.04, well above the 0.03 to 0.2 that the rigid rows
// allow as leftover.
const TMatrix4x4f kSmallPose = regtest::RigidTransform({0.3f, 1, 0.2f}, 4, {0.4f, -0.3f, 0.2f});

// The input was made by moving the destination with pose, so a good result is pose's inverse, not
// pose itself. Rotation and shift have separate limits, and both are reported even if the first
// one fails.
void ExpectUndoes(const TMatrix4x4f& found, const TMatrix4x4f& pose, double degrees, double shift) {
  const regtest::TPoseError e = regtest::PoseError(found, regtest::RigidInverse(pose));
  EXPECT_LT(e.Degrees, degrees);
  EXPECT_LT(e.Shift, shift);
}

// The rows outlive this function, so the lambdas made here capture its locals (rigidResult, kind,
// radius) by value. A capture by reference would dangle by the time the test calls them.
std::vector<TKindCase> KindCases() {
  std::vector<TKindCase> cases;
  // Makes a result check with its own limits. The first half asks whether the pose found is right,
  // the second whether the output really is the input moved by that pose. A feature that took back
  // a transform other than the one applied to the mesh would pass one and fail the other.
  const auto rigidResult = [](double degrees, double shift) {
    return [degrees, shift](TRegisterScene& s, TORegisterFeature& f) {
      ExpectUndoes(f.LastTransform, kSmallPose, degrees, shift);
      EXPECT_LT(MovedDeviation(s.Output, s.Input, f.LastTransform), 1e-3);
    };
  };
  // The mixed component works in place on the output, against the template.
  const auto mixedGiven = [](TRegisterTransformType kind) {
    // The cast is to a reference, so a component of another class throws std::bad_cast here
    // instead of going on with a null pointer. The same holds for the casts in the other rows.
    return [kind](TRegisterScene& s, TORegisterFeature& f, TOperationComponent& c, int) {
      auto& m = dynamic_cast<TpuMixedRegisterComponentA&>(c);
      EXPECT_EQ(m.IModel, nullptr);
      EXPECT_EQ(m.OModel, &s.Output);
      EXPECT_EQ(m.TemplateModel, &s.Dest());
      EXPECT_EQ(m.TransformType, kind);
      EXPECT_EQ(m.ICPLoops, f.iICPLoops);
      EXPECT_EQ(m.Radius, f.Radius);
      EXPECT_EQ(m.MatchPercentage, f.MatchPercentage);
      // Zero distance is asked for, not a tolerance: the picks must reach the component unchanged,
      // with no transform applied on the way.
      EXPECT_EQ(VectorDistance3f(m.SourcePoint, f.InputMatchPoint), 0);
      EXPECT_EQ(VectorDistance3f(m.DestinationPoint, f.DestMatchPoint), 0);
      EXPECT_EQ(m.DrawSteps, f.DrawSteps);
      EXPECT_TRUE(m.OnStep);
    };
  };
  cases.push_back(
      {"point match",
       trtPointMatch,
       [](TRegisterScene& s, TORegisterFeature& f) {
         regtest::MakeTorus(s.Dest(), 160, 64, true);
         s.Input.Assign(s.Dest());
         dietest::Move(s.Input, kSmallPose);
         TSysVertex* target = s.Dest().Vertices.First;
         // Follows 3000 links from the first vertex to reach a point away from the start of the
         // list. The torus must have more than 3000 vertices, so keep that in mind when making the
         // mesh coarser.
         for (int i = 0; i < 3000; ++i) target = target->Next;
         f.DestMatchPoint = target->Position();
         // Moved by the same pose as the mesh, so the two picks mark the same spot of the surface
         // and the match starts from an exact pair.
         f.InputMatchPoint = PointTransform4x4f(f.DestMatchPoint, kSmallPose);
         f.iICPLoops = 10;
       },
       {"TpuMixedRegisterComponentA"},
       mixedGiven(trtPointMatch),
       [rigidResult](TRegisterScene& s, TORegisterFeature& f) {
         // Calls the check that rigidResult returns, with limits of 0.5 degrees and 0.05 shift,
         // and then adds what is particular to this kind.
         rigidResult(0.5, 0.05)(s, f);
         EXPECT_LT(VectorDistance3f(f.TransformedInputPoint, PointTransform4x4f(f.InputMatchPoint, f.LastTransform)),
                   1e-5);
         EXPECT_GT(f.RegisterError, 0);
       }});
  // The three kinds share one setup and one result check; only the kind expected in TransformType
  // differs. Unlike the rigid rows, they are not asked to undo kSmallPose, only to return a
  // transform that agrees with the output mesh, within 1e-2.
  for (TRegisterTransformType kind : {trtRBFStandard, trtRBFScale, trtRBFWarp})
    cases.push_back({"rbf",
                     kind,
                     [](TRegisterScene& s, TORegisterFeature& f) {
                       benchscan::MakeImpression(s.Dest());
                       s.Input.Assign(s.Dest());
                       dietest::Move(s.Input, kSmallPose);
                       f.iICPLoops = 20;
                       f.Radius = 3;
                       f.MatchPercentage = 60;
                     },
                     {"TpuMixedRegisterComponentA"},
                     mixedGiven(kind),
                     [](TRegisterScene& s, TORegisterFeature& f) {
                       // The output is the input moved by the transform taken back.
                       EXPECT_LT(MovedDeviation(s.Output, s.Input, f.LastTransform), 1e-2);
                       EXPECT_GT(f.RegisterError, 0);
                     }});
  cases.push_back({"icp",
                   trtICP,
                   [](TRegisterScene& s, TORegisterFeature& f) {
                     SpherePair(s, kSmallPose);
                     f.iICPLoops = 60;
                   },
                   {"TICPRegistrationOperation"},
                   [](TRegisterScene& s, TORegisterFeature& f, TOperationComponent& c, int) {
                     auto& m = dynamic_cast<TICPRegistrationOperation&>(c);
                     EXPECT_EQ(m.Iterations, f.iICPLoops);
                     EXPECT_EQ(m.IModel, &s.Input);
                     EXPECT_EQ(m.OModel, &s.Output);
                     EXPECT_EQ(m.ReferenceModel, &s.Dest());
                     // The setup sets neither this value nor Offset, so both are what the feature
                     // gives by itself. A change of either in the feature shows up here.
                     EXPECT_EQ(m.ErrorThreshold, 0.001);
                     EXPECT_EQ(m.Offset, 0);
                   },
                   [rigidResult](TRegisterScene& s, TORegisterFeature& f) {
                     // The sphere's near symmetry leaves plain ICP a little
                     // turned; its own tests hold it to tighter figures.
                     rigidResult(3, 0.2)(s, f);
                     EXPECT_GT(f.RegisterError, 0);
                     EXPECT_LT(f.RegisterError, 0.1);
                   }});
  cases.push_back({"stereo",
                   trtewRegistration,
                   [](TRegisterScene& s, TORegisterFeature& f) {
                     SpherePair(s, kSmallPose);
                     // Loops, radius and percentage are all different (5, 1, 30), so the check
                     // below notices if two of them are crossed on their way to MaxIterations,
                     // CutOff and SamplePercentage.
                     f.iICPLoops = 5;
                     f.Radius = 1;
                     f.MatchPercentage = 30;
                     // The two picks differ only in X, 1 against 1.1, which is why comparing X
                     // alone is enough below to tell them apart.
                     f.InputMatchPoint = {1, 2, 3};
                     f.DestMatchPoint = {1.1f, 2, 3};
                   },
                   {"TewRegistrationComponentA"},
                   [](TRegisterScene& s, TORegisterFeature& f, TOperationComponent& c, int) {
                     auto& m = dynamic_cast<TewRegistrationComponentA&>(c);
                     EXPECT_EQ(m.IModel, &s.Input);
                     EXPECT_EQ(m.Destination, &s.Dest());
                     EXPECT_EQ(m.MaxIterations, f.iICPLoops);
                     EXPECT_EQ(m.CutOff, f.Radius);
                     EXPECT_EQ(m.SamplePercentage, f.MatchPercentage);
                     EXPECT_FALSE(m.OnlySelectedFacets);
                     EXPECT_EQ(m.InputMatchPoint.X, 1);
                     EXPECT_EQ(m.DestMatchPoint.X, 1.1f);
                   },
                   rigidResult(0.3, 0.03)});
  // Picks on the sphere's equator, where the walls face across Y.
  cases.push_back({"impression",
                   trtImpressionRegistration,
                   [](TRegisterScene& s, TORegisterFeature& f) {
                     SpherePair(s, kSmallPose);
                     // Two loops after stage one make the three runs listed in Components. With 0
                     // loops only stage one is left, as ImpressionWithoutLoopsRunsStageOneOnly
                     // checks.
                     f.iICPLoops = 2;
                     f.MatchPercentage = 30;
                     // Finds the vertex whose Y is nearest to 0. The comparison is strict, so of
                     // several equally near the first in the list stays, and the pick is the same
                     // on every run. SpherePair has to come first, as the vertices are read from
                     // the finished destination.
                     TSysVertex* v = s.Dest().Vertices.First;
                     for (TSysVertex* w : s.Dest().Vertices)
                       if (std::fabs(w->Y) < std::fabs(v->Y)) v = w;
                     f.DestMatchPoint = v->Position();
                     f.InputMatchPoint = PointTransform4x4f(v->Position(), kSmallPose);
                   },
                   {"TewRegistrationComponentA", "TewRegistrationComponentA", "TewRegistrationComponentA"},
                   [](TRegisterScene& s, TORegisterFeature&, TOperationComponent& c, int index) {
                     auto& m = dynamic_cast<TewRegistrationComponentA&>(c);
                     EXPECT_EQ(m.Destination, &s.Dest());
                     // One entry per run, so a change of iICPLoops in the setup needs new tables.
                     // From run to run the cut-off falls by 0.4 and the normal check rises by
                     // 0.45: the search narrows while the demand on the normals grows.
                     const double cutOff[] = {1.0, 0.6, 0.2}, normal[] = {0, 0.45, 0.9};
                     EXPECT_NEAR(m.CutOff, cutOff[index], 1e-12);
                     EXPECT_NEAR(m.NormalCheck, normal[index], 1e-12);
                     // The iterations are the stages' own, 5 and then 3; iICPLoops, which is 2
                     // here, sets how many stages follow and not how long each one runs.
                     EXPECT_EQ(m.MaxIterations, index == 0 ? 5 : 3);
                     EXPECT_EQ(m.OnlySelectedFacets, index == 0);
                     EXPECT_EQ(m.RoughRegistrationOn, index == 0);
                     EXPECT_EQ(m.CalculateQC, index == 2);
                     // Stage one alone gets the pick. The later stages must see a zero point, so
                     // the comparison is between two booleans: has a pick, is the first run.
                     EXPECT_EQ(VectorLength3f(m.DestMatchPoint) > 0, index == 0);
                     if (index == 0) {
                       // Stage one sees the side walls around the picks only.
                       int32_t selected = 0;
                       // Bit 0 of Flags marks a selected facet, so each one adds 1. The count must
                       // lie strictly between none and all: either extreme would mean that the
                       // selection restricts nothing useful.
                       for (TSysFacet* facet : s.Dest().Facets) selected += facet->Flags & 1u;
                       EXPECT_GT(selected, 0);
                       EXPECT_LT(selected, s.Dest().Facets.Count);
                     }
                   },
                   [rigidResult](TRegisterScene& s, TORegisterFeature& f) {
                     rigidResult(0.5, 0.05)(s, f);
                     // Only the first 20 characters are compared, exactly the length of the
                     // expected text, so whatever follows in the header does not matter.
                     EXPECT_EQ(std::string(s.Output.HeaderText.data(), 20), "Teeth Impression reg");
                     // The selection made for stage one must be gone from both models afterwards.
                     // ASSERT leaves this lambda at the first marked facet instead of printing a
                     // failure for each of them.
                     for (TSysFacet* facet : s.Dest().Facets) ASSERT_EQ(facet->Flags & 1u, 0u);
                     for (TSysFacet* facet : s.Output.Facets) ASSERT_EQ(facet->Flags & 1u, 0u);
                     // The input point went along with the transform.
                     EXPECT_LT(VectorDistance3f(f.InputMatchPoint, f.DestMatchPoint), 0.1);
                   }});
  cases.push_back({"cast auto",
                   trtCastAutoRegistration,
                   [](TRegisterScene& s, TORegisterFeature& f) {
                     casttest::TCastPair pair(casttest::kBevelled, casttest::kBevelled,
                                              regtest::RigidTransform({0.3f, 1, 0.2f}, 4, {1.5f, 8, -2}));
                     s.Dest().Assign(pair.Lower);
                     s.Input.Assign(pair.UpperScan);
                     s.Aux().Assign(pair.UpperTruth);  // kept to compare with
                     f.MaxPtPlaneDist = 0.4f;
                     f.MinZValue = 0;
                     f.DotProdThresh = 0.4f;
                   },
                   {"TocCastAutoRegisterComponentA"},
                   [](TRegisterScene& s, TORegisterFeature&, TOperationComponent& c, int) {
                     auto& m = dynamic_cast<TocCastAutoRegisterComponentA&>(c);
                     EXPECT_EQ(m.IModel, &s.Input);
                     EXPECT_EQ(m.ReferenceModel, &s.Dest());
                     EXPECT_EQ(m.MaxPtPlaneDist, 0.4f);
                     EXPECT_EQ(m.DotProdThresh, 0.4f);
                     EXPECT_EQ(m.MinZValue, 0);
                   },
                   [](TRegisterScene& s, TORegisterFeature& f) {
                     EXPECT_TRUE(f.CastAligned);
                     EXPECT_EQ(f.BackPlaneOutline->Count, 4);
                     EXPECT_EQ(f.SidePlaneOutline->Count, 4);
                     EXPECT_NEAR(f.ContactPoint.Y, 10, 0.01);
                     // Judges the mesh directly against the true position kept in Aux, vertex by
                     // vertex, so this holds whatever transform the feature reports; the next
                     // check ties the two together.
                     EXPECT_LT(casttest::MaxDeviation(dietest::Positions(s.Output), dietest::Positions(s.Aux())), 0.05);
                     // The transform taken back is the one after the scanner's flip.
                     EXPECT_LT(MovedDeviation(s.Output, s.Input, MatrixMultiply4x4f(f.LastTransform, casttest::Flip())),
                               1e-3);
                   }});
  cases.push_back({"mapping",
                   trtymRegistration,
                   [](TRegisterScene& s, TORegisterFeature& f) {
                     SpherePair(s, kSmallPose);
                     f.Radius = 2;
                     f.MatchPercentage = 20;
                   },
                   {"TymRegistrationComponentA"},
                   [](TRegisterScene& s, TORegisterFeature&, TOperationComponent& c, int) {
                     auto& m = dynamic_cast<TymRegistrationComponentA&>(c);
                     EXPECT_EQ(m.IModel, &s.Input);
                     EXPECT_EQ(m.ReferenceModel, &s.Dest());
                     EXPECT_EQ(m.SearchDistance, 2);
                     EXPECT_EQ(m.SamplePercentage, 20);
                     // This threshold is not set by the setup either; it is the feature's own
                     // choice for this kind.
                     EXPECT_EQ(m.NormalThreshold, 0.8);
                     EXPECT_FALSE(m.Selection);
                     // With no rough stage there is nothing to start from, so the list is empty.
                     // The cylinder rows below expect one entry.
                     EXPECT_TRUE(m.StartTransforms.empty());
                   },
                   rigidResult(0.3, 0.03)});
  // An implant cylinder's CAD model onto its post, from a pick on the wall.
  // With a search distance of 0 the fine stage matches nothing: the rough
  // placement must stand rather than the identity.
  for (const float radius : {1.0f, 0.0f}) {
    // Radius serves as the search distance and also picks the row's name: 1 gives the normal
    // two-stage run, 0 the run whose fine stage finds no partners. Both rows use the same result
    // check, so the second passes only if the rough placement is kept.
    cases.push_back({radius > 0 ? "cylinder then mapping" : "cylinder, mapping matches nothing",
                     trtymRegistration,
                     [radius](TRegisterScene& s, TORegisterFeature& f) {
                       // The result check builds this cast again from the same numbers, because
                       // the lambdas share no state. Change both together, or the axis is compared
                       // with a post that stands elsewhere.
                       posttest::TImplantCast cast(regtest::RigidTransform({0.2f, 0, 1}, 15, {3, 2, -1}));
                       s.Dest().Assign(cast.Cast);
                       posttest::MakePostModel(s.Input);
                       // The model's own facets are the ones registered.
                       for (TSysFacet* facet : s.Input.Facets) facet->Flags |= 1u;
                       f.DestMatchPoint = cast.WallPoint(0, 4, 0.3);
                       f.RoughRegType = trrCylinder;
                       f.CylinderOffset = 1.8;
                       f.OnlySelectedFacets = true;
                       f.Radius = radius;
                       f.MatchPercentage = 20;
                       s.Aux().Assign(cast.Cast);
                     },
                     {"TymCylinderRoughRegistrationComponentA", "TymRegistrationComponentA"},
                     [radius](TRegisterScene& s, TORegisterFeature& f, TOperationComponent& c, int index) {
                       if (index == 0) {
                         auto& m = dynamic_cast<TymCylinderRoughRegistrationComponentA&>(c);
                         // The rough stage has no separate input and moves the output in place.
                         // That is why OModel is checked here, and why the fine stage after it
                         // must be handed a start transform.
                         EXPECT_EQ(m.IModel, nullptr);
                         EXPECT_EQ(m.OModel, &s.Output);
                         EXPECT_EQ(m.ReferenceModel, &s.Dest());
                         EXPECT_EQ(m.Offset, 1.8);
                         EXPECT_TRUE(m.OnlySelectedFacets);
                         EXPECT_EQ(VectorDistance3f(m.DestMatchPoint, f.DestMatchPoint), 0);
                       } else {
                         auto& m = dynamic_cast<TymRegistrationComponentA&>(c);
                         EXPECT_TRUE(m.Selection);
                         EXPECT_EQ(m.SearchDistance, radius);
                         EXPECT_EQ(m.StartTransforms.size(), 1u);
                       }
                     },
                     [](TRegisterScene& s, TORegisterFeature& f) {
                       // The model's axis ends on the picked post's axis.
                       posttest::TImplantCast cast(regtest::RigidTransform({0.2f, 0, 1}, 15, {3, 2, -1}));
                       // LastTransform must cover the rough and the fine stage together, since it
                       // is applied here to the origin of the unmoved model.
                       const TVector3f origin = PointTransform4x4f({0, 0, 0}, f.LastTransform);
                       EXPECT_LT(posttest::LineDistance(origin, cast.PostCentre[0], cast.Up()), 0.1);
                       // The model's axis is its Y axis. For unit vectors a dot product above
                       // 0.9998 means less than about 1.1 degrees of tilt, and being positive it
                       // also rules out an upside-down result. A turn about the axis is not
                       // checked, nor is the height along it by the line distance above.
                       EXPECT_GT(VectorDot3f(VectorRotate4x4f({0, 1, 0}, f.LastTransform), cast.Up()), 0.9998);
                       EXPECT_LT(MovedDeviation(s.Output, s.Input, f.LastTransform), 1e-3);
                     }});
  }
  return cases;
}

}  // namespace

TEST(RegisterFeature, EveryKindRunsItsComponentAndTakesTheResultBack) {
  for (const TKindCase& k : KindCases()) {
    SCOPED_TRACE(testing::Message() << k.Name << " (kind " << int(k.Kind) << ")");
    TRegisterScene s;
    // The scene is declared before the feature, so the feature is destroyed first, while the
    // document and the models it is linked to still exist. Each kind gets a fresh pair, so no
    // transform or selection carries over.
    TORegisterFeature f(&s.Doc);
    s.Attach(f);
    f.TransformType = k.Kind;
    k.Setup(s, f);
    std::vector<std::string> ran;
    f.OnExecute = [&](TOperationComponent& c) {
      // Called before the class name is added, so the size of the list is the number of this run:
      // 0 for the first component, 1 for the second.
      k.Given(s, f, c, static_cast<int>(ran.size()));
      ran.push_back(c.ClassName());
    };
    f.Rebuild();
    // ASSERT returns from the whole test, so a kind that fails to rebuild also ends the kinds
    // after it. Result needs this, as it reads an output that a failed run need not have filled.
    ASSERT_TRUE(f.GetRebuildSucceeded());
    // Comparing the whole list checks class, order and number of runs at once, and fails as well
    // when OnExecute was not called at all.
    EXPECT_EQ(ran, k.Components);
    k.Result(s, f);
  }
}

TEST(RegisterFeature, ImpressionWithoutLoopsRunsStageOneOnly) {
  TRegisterScene s;
  TORegisterFeature f(&s.Doc);
  s.Attach(f);
  SpherePair(s, kSmallPose);
  f.TransformType = trtImpressionRegistration;
  f.iICPLoops = 0;
  int runs = 0;
  f.OnExecute = [&](TOperationComponent&) { ++runs; };
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(runs, 1);
}

TEST(RegisterFeature, WithoutDestinationNothingIsCopiedAndNoSuccess) {
  TRegisterScene s;
  TORegisterFeature f(&s.Doc);
  SpherePair(s, kSmallPose);
  // Input and output are set by hand instead of through Attach, which leaves the feature without a
  // destination. SpherePair has still filled the scene's destination mesh, so it is the lacking
  // link that counts and not an empty model.
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  bool ran = false;
  f.OnExecute = [&](TOperationComponent&) { ran = true; };
  f.Rebuild();
  // A lacking destination is reported by the flag alone: Rebuild returns without throwing, unlike
  // a failure inside a component, which FailureIsWrappedWithoutABlank expects as an exception.
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_FALSE(ran);
  EXPECT_EQ(s.Output.Vertices.Count, 0);
  EXPECT_EQ(f.DestinationModel, nullptr);
}

// The workflow's skip leaves the input where it is, but the auxiliary model
// still moves by the last transform; Reset puts it back.
TEST(RegisterFeature, SkipLeavesTheInputAndStillMovesTheAuxModel) {
  for (TRegisterTransformType kind : {trtewRegistration, trtCastAutoRegistration, trtymRegistration}) {
    SCOPED_TRACE(int(kind));
    TRegisterScene s;
    TORegisterFeature f(&s.Doc);
    s.Attach(f, /*aux=*/true);
    SpherePair(s, kSmallPose);
    regtest::MakeTorus(s.Aux(), 40, 16);
    // An own copy, taken before Rebuild, because the rebuild moves the scene's auxiliary model in
    // place. Without it there would be nothing left to compare with but the feature's own backup.
    TSysModel auxBefore;
    auxBefore.Assign(s.Aux());
    f.TransformType = kind;
    f.SkipRegistration = true;
    // Stands in for the result of an earlier run. As no component runs, nothing may overwrite it
    // before it is applied to the auxiliary model.
    f.LastTransform = regtest::RigidTransform({1, 0, 0}, 30, {1, 2, 3});
    bool ran = false;
    f.OnExecute = [&](TOperationComponent&) { ran = true; };
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_FALSE(ran);
    EXPECT_EQ(MovedDeviation(s.Output, s.Input, IdentityMatrix4x4f), 0);
    EXPECT_LT(MovedDeviation(s.Aux(), auxBefore, f.LastTransform), 1e-4);
    EXPECT_EQ(f.AuxModelBackup->Vertices.Count, auxBefore.Vertices.Count);
    f.InputMatchPoint = {1, 1, 1};
    f.ResetRegistration();
    // An exact match is asked for after the reset, while the moved model above had a tolerance of
    // 1e-4. Restoring from the backup meets this; moving back by the inverse could leave rounding
    // errors.
    EXPECT_EQ(MovedDeviation(s.Aux(), auxBefore, IdentityMatrix4x4f), 0);
    EXPECT_EQ(VectorLength3f(f.InputMatchPoint), 0);
  }
}

TEST(RegisterFeature, DropsSetDestinationThenAuxThenReplaceTheDestination) {
  TRegisterScene s;
  TORegisterFeature f(&s.Doc);
  // The role follows from what is linked already: the first node becomes the destination, the
  // second the auxiliary model, and with both taken a third replaces the destination and leaves
  // the auxiliary one alone.
  f.LinkFeature(s.Nodes[0]);
  f.LinkFeature(s.Nodes[0]);  // linked already: no second role
  EXPECT_EQ(f.GetAuxFeature(), nullptr);
  f.LinkFeature(s.Nodes[1]);
  f.LinkFeature(s.Nodes[2]);
  EXPECT_EQ(f.GetDestinationFeature(), s.Nodes[2]);
  EXPECT_EQ(f.GetAuxFeature(), s.Nodes[1]);
  // The replaced destination no longer lists the feature as dependant.
  EXPECT_LT(s.Nodes[0]->GetDependants()->IndexOf(&f), 0);
  // IndexOf gives a negative number for a node that is not listed, so 0 or more means that the
  // link is still known on the other side. Each change of a link has to keep both sides in step.
  EXPECT_GE(s.Nodes[1]->GetDependants()->IndexOf(&f), 0);
  f.SetAuxFeature(nullptr);
  EXPECT_EQ(f.GetAuxFeature(), nullptr);
  EXPECT_LT(s.Nodes[1]->GetDependants()->IndexOf(&f), 0);
}

namespace {

// Expects an empty stream, since it returns the stream's whole content as the block. It leaves the
// position at the end, so a caller that wants to load from the same stream must set it back to 0
// first.
std::vector<uint8_t> RegisterFeatureBlock(TORegisterFeature& f, TMemoryStream& stream) {
  f.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Reads 16 bits with the low byte first: the bytes 0x34, 0x12 give 0x1234. The caller must make
// sure that at + 1 is still inside the block.
uint16_t Word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

TEST(RegisterFeature, BlockEndsWithBothLinksAndReadsBack) {
  TRegisterScene s;
  {
    TORegisterFeature lone(&s.Doc);
    TMemoryStream stream;
    const std::vector<uint8_t> b = RegisterFeatureBlock(lone, stream);
    // The first word holds the length of the block in bytes, itself included. The last two words
    // are the links, destination before auxiliary, and 0 in either means that there is none.
    ASSERT_EQ(Word(b, 0), b.size());
    EXPECT_EQ(Word(b, 2), 2);
    EXPECT_EQ(Word(b, b.size() - 4), 0);
    EXPECT_EQ(Word(b, b.size() - 2), 0);
  }
  TORegisterFeature f(&s.Doc);
  // Linked in falling order, node 2 as destination and node 1 as auxiliary, so a writer or reader
  // that sorted or swapped the two would be caught.
  f.LinkFeature(s.Nodes[2]);
  f.LinkFeature(s.Nodes[1]);
  f.TransformType = trtymRegistration;
  f.RoughRegType = trrCylinder;
  f.Radius = 2.5f;
  TMemoryStream stream;
  const std::vector<uint8_t> b = RegisterFeatureBlock(f, stream);
  EXPECT_EQ(Word(b, b.size() - 4), s.Nodes[2]->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(Word(b, b.size() - 2), s.Nodes[1]->GetTreeItem()->AbsoluteIndex());
  // Made on the same document, because the saved links are positions in its tree and mean nothing
  // without it.
  TORegisterFeature g(&s.Doc);
  stream.SetPosition(0);
  g.LoadFromStream(stream);
  // Reading must use up the block exactly; a byte too few or too many would put whatever follows
  // it in a file out of step.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  // The block holds only tree indexes, so the links are compared after this call, which turns them
  // back into nodes.
  g.ResolveReferences();
  EXPECT_EQ(g.GetDestinationFeature(), s.Nodes[2]);
  EXPECT_EQ(g.GetAuxFeature(), s.Nodes[1]);
  EXPECT_EQ(g.TransformType, trtymRegistration);
  EXPECT_EQ(g.RoughRegType, trrCylinder);
  EXPECT_EQ(g.Radius, 2.5f);
}

TEST(RegisterFeature, PickTakesTheNearerHitTheInputOnlyWhenStrictlyNearer) {
  // Both points are away from the origin, so a length above 0 afterwards shows that a pick was
  // stored. A new feature for each case keeps an earlier pick from counting.
  const TVector3f in{1, 0, 0}, dest{2, 0, 0};
  struct TCase {
    float In, Dest;
    bool InputSet, DestSet;
  } cases[] = {{5, 6, true, false},    {6, 6, false, true},    {7, 6, false, true},
               {5, 1e8f, true, false}, {1e8f, 5, false, true}, {1e8f, 1e8f, false, false}};
  for (const TCase& c : cases) {
    TORegisterFeature f;
    f.ApplyPick(in, c.In, dest, c.Dest);
    EXPECT_EQ(VectorLength3f(f.InputMatchPoint) > 0, c.InputSet) << c.In << " " << c.Dest;
    EXPECT_EQ(VectorLength3f(f.DestMatchPoint) > 0, c.DestSet) << c.In << " " << c.Dest;
  }
}

TEST(RegisterFeature, FailureIsWrappedWithoutABlank) {
  TRegisterScene s;
  TORegisterFeature f(&s.Doc);
  s.Attach(f);
  SpherePair(s, kSmallPose);
  f.TransformType = trtICP;
  // The hook runs within Rebuild, so throwing here looks to the feature like a failure of the
  // registration itself.
  f.OnExecute = [](TOperationComponent&) { throw Exception("no memory left"); };
  try {
    f.Rebuild();
    // Reached only if Rebuild swallowed the failure; without this line the test would then pass
    // without having compared the message.
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(ExceptionMessage(e), "Register error:no memory left");
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());
}

// The two picks go to XML property files as "Vector" elements; a file
// without one leaves that point as it is.
TEST(RegisterFeature, MatchPointsInXmlAndAMissingOneKept) {
  TORegisterFeature f;
  // All six values have exact binary fractions, which lets the test ask for zero distance after
  // the trip through text.
  f.DestMatchPoint = {1.5f, -2, 3.25f};
  f.InputMatchPoint = {4, 5, -6.5f};
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Object");
  f.WriteToXML(node);
  ASSERT_EQ(std::distance(node.children("Vector").begin(), node.children("Vector").end()), 2);
  TORegisterFeature back;
  back.ReadFromXML(node);
  EXPECT_EQ(VectorDistance3f(back.DestMatchPoint, f.DestMatchPoint), 0);
  EXPECT_EQ(VectorDistance3f(back.InputMatchPoint, f.InputMatchPoint), 0);
  // Removes the destination's element, leaving the input's as the only "Vector". The reader must
  // therefore tell the elements apart by more than their position, or the input's values would
  // land in the destination.
  node.remove_child(node.first_child());
  // Differs from the saved 1.5, so a kept value can be told from one that was read again.
  back.DestMatchPoint = {9, 9, 9};
  back.ReadFromXML(node);
  EXPECT_EQ(back.DestMatchPoint.X, 9);
}
