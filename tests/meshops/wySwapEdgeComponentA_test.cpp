// The edge swap by angle, and what the three stepwise repair components
// share: their published defaults, models of zero or one facet passing
// through, and Reset and Step reaching the mesh that Execute makes.

#include "meshops/wySwapEdgeComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "HoleFixtures.h"
#include "SliverFixtures.h"
#include "meshops/wyOptimiseMeshComponentA.h"
#include "meshops/wyRemoveSliversComponentA.h"
#include "platform/Reflection.h"

namespace {

TEST(wySwapEdgeComponentA, PublishesTheSettingsOfTheThreeComponents) {
  struct TCase {
    const char* Class;
    const TClassInfo& Info;
    std::vector<std::string> Names;
  } const cases[] = {
      {"TwySwapEdgeComponentA",
       TwySwapEdgeComponentA::StaticClassInfo(),
       {"Selection", "MaxNormalChange", "MaxGeometryChange"}},
      {"TwyRemoveSliversComponentA",
       TwyRemoveSliversComponentA::StaticClassInfo(),
       {"Selection", "Iterations", "TypeOfRemoval", "MaxNormalChange", "MaxOneFacetAngle", "MaxTwoFacetAngle"}},
      // Neither a sliver threshold nor the optimiser's distance limit is
      // offered: no step would read them.
      {"TwyOptimiseMeshComponentA",
       TwyOptimiseMeshComponentA::StaticClassInfo(),
       {"Selection", "Method", "MaxNormalChange"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    // The whole list is compared, so an added, missing or reordered property fails, not just a
    // renamed one.
    EXPECT_EQ(GetAssignablePropertyNames(c.Info), c.Names);
    auto made = CreateObjectByClassName(c.Class, TOperationComponent::StaticClassInfo());
    ASSERT_NE(dynamic_cast<TOperationComponent*>(made.get()), nullptr);
    // A new component reports that it can execute before a model is set; the missing output model
    // shows up as a failure of Execute instead.
    EXPECT_TRUE(dynamic_cast<TOperationComponent*>(made.get())->CanExecute());
  }
  TwySwapEdgeComponentA s;
  EXPECT_EQ(s.MaxNormalChange, 90.0f);
  EXPECT_EQ(s.MaxGeometryChange, 0.01f);
  TwyRemoveSliversComponentA r;
  EXPECT_EQ(r.Iterations, 1);
  EXPECT_EQ(r.TypeOfRemoval, 4);
  EXPECT_EQ(r.MaxNormalChange, 1.0f);
  EXPECT_EQ(r.MaxOneFacetAngle, 5.0f);
  EXPECT_EQ(r.MaxTwoFacetAngle, 15.0f);
  TwyOptimiseMeshComponentA o;
  EXPECT_EQ(o.Method, omm_OptimiseA);
  EXPECT_EQ(o.MaxNormalChange, 90.0f);
}

// Each component made with settings that repair the planted defects, and
// its run by steps as an editor drives it.
struct TStepCase {
  const char* Name;
  // Each call makes a new component, so the run by Execute and the run by steps share no state.
  std::function<std::unique_ptr<TOperationComponent>()> Make;
  // Expects OModel to be set and already filled, because the steps work on it in place and copy
  // nothing from IModel.
  std::function<void(TOperationComponent&)> Steps;
};

std::vector<TStepCase> StepCases() {
  return {
      {"swap edge", [] { return std::make_unique<TwySwapEdgeComponentA>(); },
       [](TOperationComponent& c) {
         // The cast to a reference throws std::bad_cast if a row pairs Steps with another
         // component than its Make creates.
         auto& s = dynamic_cast<TwySwapEdgeComponentA&>(c);
         s.PrepareLinks();
         s.Restart();
         while (s.Step() == 0) {
         }
       }},
      {"remove slivers",
       [] {
         auto c = std::make_unique<TwyRemoveSliversComponentA>();
         // The defaults would not do here: type 4 repairs nothing, and a normal limit of 1 degree
         // is far tighter than the 30 used on this sphere elsewhere.
         c->TypeOfRemoval = 3;
         c->MaxNormalChange = 30;
         c->Iterations = 2;
         return c;
       },
       [](TOperationComponent& c) {
         auto& s = dynamic_cast<TwyRemoveSliversComponentA&>(c);
         s.Prepare();
         // StartIteration returns 0 while a pass is left and Step returns 0 while the pass has
         // work, so with Iterations at 2 the outer loop runs twice.
         while (s.StartIteration() == 0)
           while (s.Step() == 0) {
           }
         // Execute brings the normals up to date itself; a run by steps asks for it once after the
         // last pass.
         c.OModel->RecalcNormals(nullptr, true, true);
       }},
      {"optimise mesh", [] { return std::make_unique<TwyOptimiseMeshComponentA>(); },
       [](TOperationComponent& c) {
         auto& s = dynamic_cast<TwyOptimiseMeshComponentA&>(c);
         s.Prepare();
         // Restart follows Prepare and comes before the first step, the same order as for the edge
         // swap above.
         s.Restart();
         // An editor's step count of 7.
         while (s.Step(7) == 0) {
         }
       }},
  };
}

TEST(wySwapEdgeComponentA, ModelsOfZeroOrOneFacetAreCopiedUnchanged) {
  for (const TStepCase& k : StepCases())
    for (int facets : {0, 1}) {
      SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(facets));
      TSysModel in, out;
      // The facet is a needle of about 0.6 degrees, below the sliver limit of 5, but it has no
      // neighbour to be repaired with. C++ leaves the order of the three AddVertex calls open; the
      // comparison does not mind, as it sets the copy against this same input.
      if (facets == 1) in.AddFacet(in.AddVertex({0, 0, 0}), in.AddVertex({10, 0, 0}), in.AddVertex({10, 0.1f, 0}));
      auto c = k.Make();
      c->IModel = &in;
      c->OModel = &out;
      ASSERT_EQ(c->Execute(), 0) << c->MessageText;
      EXPECT_EQ(sliverfix::Snapshot(out), sliverfix::Snapshot(in));
      EXPECT_EQ(out.Vertices.Count, in.Vertices.Count);
    }
}

TEST(wySwapEdgeComponentA, StepsReachTheMeshOfExecute) {
  TSysModel in;
  sliverfix::MakeNeedledSphere(in);
  for (const TStepCase& k : StepCases()) {
    SCOPED_TRACE(k.Name);
    TSysModel whole, stepped;
    auto c = k.Make();
    c->IModel = &in;
    c->OModel = &whole;
    ASSERT_EQ(c->Execute(), 0) << c->MessageText;
    // Guards against an empty comparison: two runs that both did nothing would also agree.
    EXPECT_NE(sliverfix::Snapshot(whole), sliverfix::Snapshot(in));
    stepped.Assign(in);
    auto d = k.Make();
    d->OModel = &stepped;
    k.Steps(*d);
    EXPECT_EQ(sliverfix::Snapshot(stepped), sliverfix::Snapshot(whole));
  }
}

TEST(wySwapEdgeComponentA, AFacetOverARepeatedCornerIsLeftAlone) {
  TSysModel in;
  sliverfix::MakeNeedledSphere(in);
  TSysVertex* v = in.Vertices.First;
  // Picks a corner of the first facet that differs from v, so the facet added below repeats
  // exactly one corner.
  TSysVertex* w = in.Facets.First->Vertex[1] == v ? in.Facets.First->Vertex[2] : in.Facets.First->Vertex[1];
  in.AddFacet(v, v, w);
  for (const TStepCase& k : StepCases()) {
    SCOPED_TRACE(k.Name);
    TSysModel out;
    auto c = k.Make();
    c->IModel = &in;
    c->OModel = &out;
    ASSERT_EQ(c->Execute(), 0) << c->MessageText;
    // A facet with a repeated corner has no area, and dividing by its zero-length normal would
    // give NaN. Such a value must not reach a vertex position.
    for (TSysVertex* x : out.Vertices) ASSERT_TRUE(std::isfinite(x->X) && std::isfinite(x->Y) && std::isfinite(x->Z));
    int repeated = 0;
    for (TSysFacet* f : out.Facets)
      if (f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[2] == f->Vertex[0]) ++repeated;
    // Exactly one means the facet was neither dropped nor multiplied by a split, and that no
    // repair made another like it.
    EXPECT_EQ(repeated, 1);
  }
}

TEST(wySwapEdgeComponentA, WithoutAnOutputModelTheRunFails) {
  for (const TStepCase& k : StepCases()) {
    auto c = k.Make();
    EXPECT_EQ(c->Execute(), -1) << k.Name;
    EXPECT_EQ(c->MessageText, "OModel = nil") << k.Name;
  }
}

TEST(wySwapEdgeComponentA, FlipsAwaySliversWithinTheGeometryLimit) {
  TSysModel in, out;
  sliverfix::MakeNeedledSphere(in);
  TwySwapEdgeComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  // A flip replaces two facets by two others, so the count stays the same, unlike with the
  // splitting repairs.
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);
  sliverfix::ExpectBetter(in, out);
  sliverfix::ExpectSoundResult(in, out);
  const std::string cgal = holefix::CgalHoles();
  // Without the external distance tool the test ends here and passes on the checks above.
  if (cgal.empty()) return;
  TTempDir dir;
  holefix::WriteOff(in, dir.File("in.off"));
  holefix::WriteOff(out, dir.File("out.off"));
  const double there = holefix::CgalDistance(cgal, dir.File("in.off"), dir.File("out.off"));
  const double back = holefix::CgalDistance(cgal, dir.File("out.off"), dir.File("in.off"));
  EXPECT_GE(there, 0);
  // The distance is measured both ways because a one-sided distance misses parts of the other
  // surface that stand off; the larger one has to keep the limit.
  EXPECT_LE(std::max(there, back), c.MaxGeometryChange);
}

TEST(wySwapEdgeComponentA, ASwapNeverJoinsVerticesThatAreJoinedAlready) {
  // A flat closed pillow of four facets: flipping the long edge of the top
  // pair passes the angle and distance tests, but its new diagonal is the
  // edge of the bottom pair, and the flip would lay two facets over them.
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({10, 0, 0});
  TSysVertex* c = m.AddVertex({5, 1, 0});
  TSysVertex* d = m.AddVertex({5, -1, 0.01f});
  m.AddFacet(a, b, c);
  m.AddFacet(b, a, d);
  m.AddFacet(a, c, d);
  m.AddFacet(b, d, c);
  const std::vector<float> before = sliverfix::Snapshot(m);
  TwySwapEdgeComponentA s;
  s.OModel = &m;
  ASSERT_EQ(s.Execute(), 0);
  EXPECT_EQ(sliverfix::Snapshot(m), before);
  meshopsfix::ExpectOpen3dManifold(m);
}

TEST(wySwapEdgeComponentA, TheNormalLimitOfNinetyDegreesTakesPairsLessThanARightAngleApart) {
  // A thin quad folded about its long diagonal by Fold degrees.
  for (float fold : {80.0f, 100.0f}) {
    SCOPED_TRACE(fold);
    const double r = fold * M_PI / 180;
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({10, 0, 0});
    TSysVertex* c = m.AddVertex({5, 1, 0});
    // At fold 0 this is (5, -1, 0), level with the other facet. Turning it about the x axis makes
    // the angle between the two facet normals equal to fold.
    TSysVertex* d = m.AddVertex({5, static_cast<float>(-std::cos(r)), static_cast<float>(-std::sin(r))});
    m.AddFacet(a, b, c);
    m.AddFacet(b, a, d);
    TwySwapEdgeComponentA s;
    s.OModel = &m;
    // The default of 0.01 would get in the way: the new diagonal passes the old one at about 0.64
    // for 80 degrees and 0.77 for 100. With 1 the normal limit decides.
    s.MaxGeometryChange = 1;
    ASSERT_EQ(s.Execute(), 0);
    // The two facets are the whole mesh, so a swap joins c and d and parts a and b, and a refusal
    // leaves both as they were.
    EXPECT_EQ(VerticesShareFacet(d, c), fold < 90);
    EXPECT_EQ(VerticesShareFacet(b, a), fold > 90);
  }
}

}  // namespace
