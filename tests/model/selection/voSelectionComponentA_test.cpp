/*
 * Exercises a selection component that records picks, strokes and whole-model operations in a
 * linked chain and can replay them. A rig couples the component with an input and an output model:
 * adding an operation marks the output at once, and Execute rebuilds the output from the input and
 * applies the chain again. Most tests therefore compare marks taken after adding with marks taken
 * after a replay. The others cover chain links, copying, list box lines, language texts, boundary
 * loops and a failure in the middle of a replay.
 */
#include "model/selection/voSelectionComponentA.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/SelectionFixtures.h"
#include "platform/Gauge.h"

using selfix::CountSelected;
using selfix::MarksOf;

namespace {

// Keeps the list box in two plain vectors that a test can read or preset. Selected may be shorter
// than Lines, and indexes passed to DeleteLine and LineText must be valid because neither checks
// them.
class TRecordingListBox : public ISelectionListBox {
 public:
  void AppendLine(const std::string& Text) override { Lines.push_back(Text); }
  void DeleteLine(int32_t Index) override {
    Lines.erase(Lines.begin() + Index);
    if (static_cast<size_t>(Index) < Selected.size()) Selected.erase(Selected.begin() + Index);
  }
  void ClearLines() override { Lines.clear(); }
  int32_t LineCount() const override { return static_cast<int32_t>(Lines.size()); }
  std::string LineText(int32_t Index) const override { return Lines[Index]; }
  bool IsLineSelected(int32_t Index) const override {
    // Lines beyond the end of Selected count as not selected, so a test that presets no flags
    // needs no setup.
    return static_cast<size_t>(Index) < Selected.size() && Selected[Index];
  }
  std::vector<std::string> Lines;
  std::vector<bool> Selected;
};

using selfix::kDown;

using selfix::TSelectionRig;

TEST(SelectionComponent, NewComponentAndItsList) {
  TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 4, 1); });
  TvoSelectionComponentA& s = rig.Sel;
  EXPECT_EQ(s.Count, 0);
  EXPECT_FLOAT_EQ(s.GridSize, 0.25f);
  EXPECT_FALSE(s.SelectBothVerticesAndFacets);
  // Four by four cells with two facets each give 32 facets, which shows that the output already
  // holds the model before any operation.
  EXPECT_EQ(rig.Output.Facets.Count, 32);
  EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), 0);

  // Three operations take the indexes 0 to 2, so -1 and 3 are the nearest invalid ones on either
  // side.
  for (int i = 0; i < 3; ++i) s.AddAll(/*Unselect=*/false, ssaef_Facets);
  EXPECT_EQ(s.GetSelection(-1), nullptr);
  EXPECT_EQ(s.GetSelection(3), nullptr);
  TssaSelectionPtr* middle = s.GetSelection(1);
  // Removing the head must move First and also clear the new head's Prev; DeleteLast below checks
  // the same at the tail.
  s.Delete(0);
  EXPECT_EQ(s.First, middle);
  EXPECT_EQ(middle->Prev, nullptr);
  s.DeleteLast();
  EXPECT_EQ(s.Last, middle);
  EXPECT_EQ(middle->Next, nullptr);
  // Out of range is refused, not followed off the end of the chain.
  EXPECT_THROW(s.Delete(1), EListError);
  EXPECT_THROW(s.Extract(-1), EListError);
  // Extract passes ownership to the caller, so the node is still alive when it is compared with
  // middle, while the chain is left empty at both ends.
  std::unique_ptr<TssaSelectionPtr> taken = s.Extract(0);
  EXPECT_EQ(taken.get(), middle);
  EXPECT_EQ(s.First, nullptr);
  EXPECT_EQ(s.Last, nullptr);
  EXPECT_EQ(s.Count, 0);
}

// Each case adds operations on a freshly copied output model; what the user
// saw then must come back from every replay, on the same and on a fresh copy.
struct TReplayCase {
  const char* Name;
  // Handed to the rig, which uses it to fill the model that the case starts from.
  std::function<void(TSysModel&)> Build;
  std::function<void(TvoSelectionComponentA&)> Add;
  // Runs twice, once after Add and once after the first replay, so it must hold for both and may
  // not depend on how the marks came about.
  std::function<void(const TSysModel&, const TvoSelectionComponentA&)> Check;
};

// Facets 0 to 11 belong to the first box and 12 to 23 to the second. The checks rely on this
// order, and the gap from x = 1 to x = 3 keeps the shells apart.
void TwoBoxes(TSysModel& m) {
  selfix::AddBox(m, {0, 0, 0}, {1, 1, 1});
  selfix::AddBox(m, {3, 0, 0}, {4, 1, 1});
}

// Vertices without facets, for the operations that treat such a model differently.
void PointCloud(TSysModel& m) {
  for (int i = 0; i < 5; ++i) m.AddVertex({float(i), 0, 0});
}

std::vector<TReplayCase> ReplayCases() {
  return {
      {"StoredClosestChangesNoBit", [](TSysModel& m) { selfix::AddGrid(m, 10, 1); },
       [](TvoSelectionComponentA& s) {
         // The direction has length 2 on purpose: the check expects Z = -1, so the operation has
         // to store it normalized.
         s.StoreClosest({2.3f, 4.6f, 5}, {0, 0, -2});
       },
       [](const TSysModel& m, const TvoSelectionComponentA& s) {
         // The Store variants record the hit but select nothing, unlike the Mark variants.
         EXPECT_EQ(CountSelected(MarksOf(m).Facets), 0);
         auto* d = s.First->DataAs<TssaClosestSelection>();
         EXPECT_TRUE(d->Found);
         EXPECT_NE(d->HitFacet, nullptr);
         EXPECT_FLOAT_EQ(d->Direction.Z, -1);
         EXPECT_NEAR(d->HitPoint.X, 2.3f, 1e-5f);
         EXPECT_NEAR(d->HitPoint.Z, 0, 1e-6f);
       }},
      {"MarkedClosestUnselectClearsThePickedFacetOnly", [](TSysModel& m) { selfix::AddGrid(m, 4, 1); },
       [](TvoSelectionComponentA& s) {
         s.AddAll(/*Unselect=*/false, ssaef_Facets);
         // One of 32 facets is cleared, leaving 31. All 25 vertices stay marked, and no corner of
         // that facet belongs to it alone.
         s.MarkClosest(/*Unselect=*/true, {1.2f, 0.5f, 3}, kDown, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         EXPECT_EQ(CountSelected(MarksOf(m).Facets), 31);
         EXPECT_EQ(selfix::CountSelected(MarksOf(m).Vertices), 25);
       }},
      {"ClosestBehindTheModelFindsNothing", [](TSysModel& m) { selfix::AddGrid(m, 4, 1); },
       [](TvoSelectionComponentA& s) {
         // The ray starts below the sheet and points down, so the sheet lies behind its origin.
         // The operation is still added to the chain, with Found false.
         s.MarkClosest(/*Unselect=*/false, {1.2f, 0.5f, -3}, kDown, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA& s) {
         EXPECT_EQ(CountSelected(MarksOf(m).Facets), 0);
         EXPECT_FALSE(s.First->DataAs<TssaClosestSelection>()->Found);
       }},
      {"ClosestVertexTieTakesTheEarlierVertex", [](TSysModel& m) { selfix::AddGrid(m, 2, 1); },
       [](TvoSelectionComponentA& s) {
         // The ray passes midway between (0, 0) and (1, 0), at 0.5 from both, so only the tie rule
         // decides and vertex 0 has to win.
         s.MarkClosest(/*Unselect=*/false, {0.5f, 0, 3}, kDown, ssaef_Vertices);
       },
       [](const TSysModel& m, const TvoSelectionComponentA& s) {
         const auto v = MarksOf(m).Vertices;
         EXPECT_EQ(CountSelected(v), 1);
         EXPECT_EQ(v[0], 1u);
         // The hit is the ray's point nearest to the vertex.
         const auto* d = s.First->DataAs<TssaClosestSelection>();
         EXPECT_NEAR(d->HitPoint.X, 0.5f, 1e-6f);
         EXPECT_NEAR(d->HitPoint.Z, 0, 1e-6f);
       }},
      {"ExtendThenReduceGivesBackTheDisc", [](TSysModel& m) { selfix::AddGrid(m, 20, 1); },
       [](TvoSelectionComponentA& s) {
         // The disc spans 6.5 to 13.5 on a grid from 0 to 20, so one extended ring stays clear of
         // the border and the reduction can undo it exactly.
         s.MarkCircle(/*Unselect=*/false, {10, 10, 5}, kDown, 3.5f, 0, {}, ssase_ThroughAll, ssaef_Facets);
         s.AddExtend(ssaef_Facets);
         s.AddReduce(ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         TSysModel disc;
         selfix::AddGrid(disc, 20, 1);
         TvoSelectionComponentA only;
         // Setting OModel is enough here, because the circle is marked directly on the output and
         // nothing is replayed.
         only.OModel = &disc;
         only.MarkCircle(/*Unselect=*/false, {10, 10, 5}, kDown, 3.5f, 0, {}, ssase_ThroughAll, ssaef_Facets);
         // Guards the comparison below against passing with two empty selections. The disc's area
         // is about 38.5, or some 77 facets of area 0.5.
         EXPECT_GT(CountSelected(MarksOf(disc).Facets), 40);
         EXPECT_EQ(MarksOf(m).Facets, MarksOf(disc).Facets);
       }},
      {"ExtendOfOneVertexTakesItsRing", [](TSysModel& m) { selfix::AddGrid(m, 4, 1); },
       [](TvoSelectionComponentA& s) {
         s.MarkClosest(/*Unselect=*/false, {2, 2, 3}, kDown, ssaef_Vertices);
         s.AddExtend(ssaef_Vertices);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) { EXPECT_EQ(CountSelected(MarksOf(m).Vertices), 7); }},
      {"ReduceOfOneFacetClearsIt", [](TSysModel& m) { selfix::AddGrid(m, 4, 1); },
       [](TvoSelectionComponentA& s) {
         s.MarkClosest(/*Unselect=*/false, {2.7f, 2.2f, 3}, kDown, ssaef_Facets);
         // The single facet has no selected neighbour, so it lies on the edge of the selection and
         // goes.
         s.AddReduce(ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) { EXPECT_EQ(CountSelected(MarksOf(m).Facets), 0); }},
      {"AllThenInvert", [](TSysModel& m) { selfix::AddGrid(m, 3, 1); },
       [](TvoSelectionComponentA& s) {
         s.AddAll(/*Unselect=*/false, ssaef_Facets);
         // With facets present, the facet filter inverts facets only: the 18 facets go off while
         // the 16 vertices marked by AddAll stay on.
         s.AddInvert(ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         EXPECT_EQ(CountSelected(MarksOf(m).Facets), 0);
         EXPECT_EQ(CountSelected(MarksOf(m).Vertices), 16);
       }},
      {"AllUnselectClearsFacetsAndVertices", [](TSysModel& m) { selfix::AddGrid(m, 3, 1); },
       [](TvoSelectionComponentA& s) {
         s.AddAll(/*Unselect=*/false, ssaef_Facets);
         // Unselecting under the facet filter clears the vertex marks too, so it undoes all that
         // the first AddAll set.
         s.AddAll(/*Unselect=*/true, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         EXPECT_EQ(CountSelected(MarksOf(m).Facets), 0);
         EXPECT_EQ(CountSelected(MarksOf(m).Vertices), 0);
       }},
      {"InvertOnAPointCloudTogglesEveryPoint", PointCloud,
       [](TvoSelectionComponentA& s) {
         s.MarkClosest(/*Unselect=*/false, {0, 0, 3}, kDown, ssaef_Vertices);  // nothing: a point cloud
         // Without facets, the facet filter falls to the points: all five go from off to on, since
         // the pick before it marked none.
         s.AddInvert(ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) { EXPECT_EQ(CountSelected(MarksOf(m).Vertices), 5); }},
      {"AllOnAPointCloud", PointCloud,
       [](TvoSelectionComponentA& s) {
         // The facet filter selects the five points here, and the two inversions then cancel out:
         // 5, 0, 5.
         s.AddAll(/*Unselect=*/false, ssaef_Facets);
         s.AddInvert(ssaef_Vertices);
         s.AddInvert(ssaef_Vertices);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) { EXPECT_EQ(CountSelected(MarksOf(m).Vertices), 5); }},
      {"ObjectTakesTheShellUnderTheRay", TwoBoxes,
       [](TvoSelectionComponentA& s) {
         // x = 3.3 lies over the second box only, so its 12 facets are expected and none of the
         // first box.
         s.MarkObject(/*Unselect=*/false, {3.3f, 0.6f, 5}, kDown, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         const auto f = MarksOf(m).Facets;
         for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i], i < 12 ? 0u : 1u) << "facet " << i;
       }},
      {"PlaneWithFlatnessOneTakesTheHitFacet", TwoBoxes,
       [](TvoSelectionComponentA& s) {
         // MarkPlane takes the flatness before the direction, whereas StorePlane takes it after.
         // At flatness 1 even the other triangle of the same box top is left out.
         s.MarkPlane(/*Unselect=*/false, {0.7f, 0.2f, 5}, 1, kDown, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA& s) {
         EXPECT_EQ(CountSelected(MarksOf(m).Facets), 1);
         EXPECT_TRUE(s.First->DataAs<TssaPlaneSelection>()->Found);
       }},
      {"PlaneWithFlatnessMinusTwoTakesThePart", TwoBoxes,
       [](TvoSelectionComponentA& s) {
         // The same ray with flatness -2 spreads over all 12 facets of the box it hits, sides and
         // bottom included, but not to the other box.
         s.MarkPlane(/*Unselect=*/false, {0.7f, 0.2f, 5}, -2, kDown, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         const auto f = MarksOf(m).Facets;
         for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i], i < 12 ? 1u : 0u) << "facet " << i;
       }},
      {"PlaneWithTheVertexFilterSelectsNothing", TwoBoxes,
       [](TvoSelectionComponentA& s) {
         // Ray and flatness equal those of the previous case, so the empty result comes from the
         // filter alone.
         s.MarkPlane(/*Unselect=*/false, {0.7f, 0.2f, 5}, -2, kDown, ssaef_Vertices);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) { EXPECT_EQ(CountSelected(MarksOf(m).Vertices), 0); }},
      {"PaintOfRadiusZeroTakesThePickedFacet", [](TSysModel& m) { selfix::AddGrid(m, 6, 1); },
       [](TvoSelectionComponentA& s) {
         s.MarkPaint(/*Unselect=*/false, {2.7f, 2.2f, 5}, kDown, 0, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) { EXPECT_EQ(CountSelected(MarksOf(m).Facets), 1); }},
      {"PaintDoesNotJumpAGap",
       [](TSysModel& m) {
         selfix::AddGrid(m, 4, 1);
         // This grid starts at x = 4.5, leaving a gap of 0.5 after the first one, and its facets
         // are numbered from 32.
         selfix::AddGrid(m, 4, 1, 4.5f, 0);
       },
       [](TvoSelectionComponentA& s) {
         // At x = 3.6 a radius of 2.2 reaches x = 5.8, well over the second grid. Distance alone
         // would select facets there; the stroke has to spread through connected facets.
         TssaSelectionPtr* op = s.MarkPaint(/*Unselect=*/false, {3.6f, 1.5f, 5}, kDown, 2.2f, ssaef_Facets);
         // The second stroke joins the same operation, so a replay has to repeat both strokes from
         // one chain entry.
         op->DataAs<TssaPaintSelection>()->AddStroke(/*Unselect=*/false, {3.6f, 2.5f, 5}, kDown, 2.2f, ssaef_Facets);
       },
       [](const TSysModel& m, const TvoSelectionComponentA&) {
         const auto f = MarksOf(m).Facets;
         int left = 0, right = 0;
         for (size_t i = 0; i < f.size(); ++i) (i < 32 ? left : right) += f[i] ? 1 : 0;
         EXPECT_GT(left, 8);
         EXPECT_EQ(right, 0);
       }},
  };
}

TEST(SelectionComponent, ReplayGivesWhatTheUserSaw) {
  for (const TReplayCase& c : ReplayCases()) {
    SCOPED_TRACE(c.Name);
    TSelectionRig rig(c.Build);
    c.Add(rig.Sel);
    // Taken before any replay, this is the reference for both replays below.
    const selfix::TMarks seen = MarksOf(rig.Output);
    EXPECT_FALSE(selfix::ScratchLeft(rig.Output));
    c.Check(rig.Output, rig.Sel);

    // Replaying onto an output that is already marked must start afresh. Otherwise the point cloud
    // inversion would turn its five selected points off again.
    ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
    EXPECT_EQ(MarksOf(rig.Output), seen);
    c.Check(rig.Output, rig.Sel);
    EXPECT_FALSE(selfix::ScratchLeft(rig.Output));

    // An empty model: Execute has to fill it from the input before it applies the operations.
    TSysModel fresh;
    rig.Sel.OModel = &fresh;
    ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
    EXPECT_EQ(MarksOf(fresh), seen);
  }
}

// Hits are found anew on each replay rather than kept from the first pick, so they follow a model
// that has changed in between.
TEST(SelectionComponent, StoredPointFollowsTheRebuiltModel) {
  TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 4, 1); });
  rig.Sel.StoreClosest({1.4f, 1.7f, 9}, kDown);
  rig.Sel.StorePlane({1.5f, 1.5f, 9}, kDown, -2);
  rig.Sel.StoreCircle({1.5f, 1.5f, 9}, kDown, 5, 0, {});
  // Moves the input only; the output follows when Execute rebuilds it, and the hit is then
  // expected at Z = 2 instead of 0.
  rig.Input.Vertices.Translate({0, 0, 2});
  ASSERT_EQ(rig.Sel.Execute(), 0);
  const auto* d = rig.Sel.First->DataAs<TssaClosestSelection>();
  EXPECT_NEAR(d->HitPoint.Z, 2, 1e-6f);
  EXPECT_TRUE(d->Found);
  // None of the three stored operations may select anything during a replay either.
  EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), 0);
}

// Working marks that other work left on the model do not stop a stroke.
TEST(SelectionComponent, PaintIgnoresMarksLeftOnTheModel) {
  // Runs the same stroke with or without stale marks and returns the resulting selection, so the
  // two runs can be compared.
  auto paint = [](bool stale) {
    TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 8, 1); });
    if (stale) {
      rig.Output.Vertices.OrFlags(wfMark40 | wfMark80);
      rig.Output.Facets.OrFlags(wfMark80);
    }
    rig.Sel.MarkPaint(/*Unselect=*/false, {4.2f, 4.3f, 5}, kDown, 2.5f, ssaef_Facets);
    // The facets' marks are the stroke's to ignore, not to clear.
    for (TSysVertex* v : rig.Output.Vertices) EXPECT_EQ(v->Flags & (wfMark40 | wfMark80), 0u);
    // In the stale run the facets may keep the wfMark80 set above, so only the unmarked run can
    // demand that no working mark is left.
    if (!stale) {
      EXPECT_FALSE(selfix::ScratchLeft(rig.Output));
    }
    return MarksOf(rig.Output);
  };
  const selfix::TMarks clean = paint(false);
  // A radius of 2.5 covers about 19.6 units of area, or some 39 of the 128 facets. The loose
  // bounds rule out a stroke that stops at once or floods the sheet.
  EXPECT_GT(CountSelected(clean.Facets), 20);
  EXPECT_LT(CountSelected(clean.Facets), 100);
  EXPECT_EQ(paint(true), clean);
}

// Boundary picks highlight the loop that holds the vertex nearest to the ray.
TEST(SelectionComponent, BoundaryLoops) {
  TSelectionRig rig([](TSysModel& m) {
    selfix::AddGrid(m, 3, 1);
    selfix::AddGrid(m, 3, 1, 5, 0);
  });
  TSysModel& out = rig.Output;
  // The vertex-facet links are built before the boundaries are searched, and the box at the end
  // repeats both steps in this order.
  out.BuildVertexFacetLinks(/*UsePool=*/true);
  out.FindBoundaries();
  ASSERT_EQ(out.Boundaries.Count, 2);
  auto loops = [&] { return MarksOf(out).Loops; };
  // The loop of the grid on the right.
  size_t second = 0, index = 0;
  for (TSysEdgeVertexPtrList* loop : out.Boundaries) {
    for (TSysVertex* v : *loop)
      if (v->X > 4) second = index;
    ++index;
  }
  // The nearest vertex is (5, 0), on the right loop. The hit point still keeps the ray's x of 5.2.
  TssaSelectionPtr* pick = rig.Sel.MarkClosest(/*Unselect=*/false, {5.2f, 0.1f, 4}, kDown, ssaef_Boundaries);
  std::vector<uint8_t> want(2, 0);
  want[second] = 1;
  EXPECT_EQ(loops(), want);
  const auto* d = pick->DataAs<TssaClosestSelection>();
  EXPECT_TRUE(d->Found);
  EXPECT_EQ(d->HitFacet, nullptr);
  EXPECT_NEAR(d->HitPoint.X, 5.2f, 1e-6f);  // on the ray, level with the vertex
  EXPECT_NEAR(d->HitPoint.Z, 0, 1e-6f);
  rig.Sel.AddInvert(ssaef_Boundaries);
  want = {1, 1};
  want[second] = 0;
  EXPECT_EQ(loops(), want);
  rig.Sel.AddAll(/*Unselect=*/false, ssaef_Boundaries);
  EXPECT_EQ(loops(), (std::vector<uint8_t>{1, 1}));
  // Each grid has 16 vertices but only 12 on its border, so 32 means that the inner vertices are
  // selected as well.
  EXPECT_EQ(CountSelected(MarksOf(out).Vertices), 32);
  // The nearest vertex is now (0, 3) on the left loop, so only that loop goes off; with two loops
  // its index is 1 - second.
  rig.Sel.MarkClosest(/*Unselect=*/true, {0.2f, 2.9f, 4}, kDown, ssaef_Boundaries);
  EXPECT_EQ(loops()[second], 1);
  EXPECT_EQ(loops()[1 - second], 0);

  // A closed box has no loop: nothing is found.
  TSelectionRig box([](TSysModel& m) { selfix::AddBox(m, {0, 0, 0}, {1, 1, 1}); });
  box.Output.BuildVertexFacetLinks(/*UsePool=*/true);
  box.Output.FindBoundaries();
  // A pick that finds nothing still returns an operation, so its data can be read for Found.
  EXPECT_FALSE(
      box.Sel.MarkClosest(false, {0.5f, 0.5f, 4}, kDown, ssaef_Boundaries)->DataAs<TssaClosestSelection>()->Found);
}

TEST(SelectionComponent, ClosestHitNearRay) {
  TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 4, 1); });
  TssaClosestSelection& facet = *rig.Sel.StoreClosest({1.4f, 1.7f, 9}, kDown)->DataAs<TssaClosestSelection>();
  TssaClosestSelection& vertex =
      *rig.Sel.MarkClosest(/*Unselect=*/false, {1, 1, 9}, kDown, ssaef_Vertices)->DataAs<TssaClosestSelection>();
  // The hit is at (1.4, 1.7, 0). A ray 0.1 beside it passes with 0.02 and one 0.2 beside it fails,
  // so the last argument is not a plain distance.
  EXPECT_TRUE(ClosestHitNearRay(facet, {1.5f, 1.7f, 5}, kDown, 0.02f));
  EXPECT_FALSE(ClosestHitNearRay(facet, {1.6f, 1.7f, 5}, kDown, 0.02f));
  // From below the sheet the facet faces away, however close the ray.
  EXPECT_FALSE(ClosestHitNearRay(facet, {1.4f, 1.7f, -5}, {0, 0, 1}, 0.02f));
  // A vertex pick has no facet.
  ASSERT_TRUE(vertex.Found);
  EXPECT_FALSE(ClosestHitNearRay(vertex, {1, 1, 5}, kDown, 0.02f));
}

// A facet pick that lands exactly on a side or a vertex finds one of the
// facets there, straight down and tilted, and selects only that facet.
TEST(SelectionComponent, ClosestFacetPickOnASideOrVertexFindsAFacet) {
  const struct {
    const char* Name;
    TVector3f Target;
  } cases[] = {{"inside a facet", {1.3f, 0.4f, 0}},
               {"on a side", {1.5f, 1, 0}},
               {"on a diagonal side", {2.5f, 2.5f, 0}},
               {"on a vertex", {2, 2, 0}},
               {"on a border vertex", {4, 1, 0}}};
  for (const auto& c : cases)
    for (const TVector3f dir : {kDown, VectorNormalize3f({0.3f, -0.2f, -1})}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", direction z " << dir.Z);
      TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 4, 1); });
      // Starts five units back along the direction, so straight and tilted rays both pass through
      // the target itself.
      const TVector3f from = VectorSub3f(c.Target, VectorScale3f(dir, 5));
      const auto* d = rig.Sel.MarkClosest(/*Unselect=*/false, from, dir, ssaef_Facets)->DataAs<TssaClosestSelection>();
      ASSERT_TRUE(d->Found);
      ASSERT_NE(d->HitFacet, nullptr);
      EXPECT_LT(VectorDistance3f(d->HitPoint, c.Target), 1e-5f);
      // Compares a squared distance, so 1e-10 stands for 1e-5, the same tolerance as for the hit
      // point above.
      EXPECT_LT(PointTriangleSqrDistance3f(c.Target, d->HitFacet->Normal, d->HitFacet->Vertex[0]->Position(), 1,
                                           d->HitFacet->Vertex[1]->Position(), d->HitFacet->Vertex[2]->Position()),
                1e-10f)
          << "the facet holds the point";
      // Six facets meet at the vertex (2, 2), yet exactly one may be selected.
      EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), 1);
    }
}

// Fails the first time progress reaches 1 and behaves like a normal gauge afterwards.
class TFailingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    if (value == 1 && !broken_) {
      // Set before the throw, so that a later call with the value 1 goes through to the base
      // class.
      broken_ = true;
      throw EInvalidOperation("the gauge broke");
    }
    TGauge::SetProgress(value);
  }

 private:
  bool broken_ = false;
};

// Execute has to catch the exception, return -1, keep its text in MessageText and give the gauge
// its old range back.
TEST(SelectionComponent, ExecuteKeepsTheReasonOfAFailure) {
  TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 2, 1); });
  rig.Sel.AddAll(/*Unselect=*/false, ssaef_Facets);
  rig.Sel.AddInvert(ssaef_Facets);
  TFailingGauge gauge;
  // A range of 5 to 50 is unlike what two operations would need, so a range that is not restored
  // shows up below.
  gauge.SetMinValue(5);
  gauge.SetMaxValue(50);
  rig.Sel.ProgressGauge = &gauge;
  EXPECT_EQ(rig.Sel.Execute(), -1);
  EXPECT_EQ(rig.Sel.MessageText, "Failed to rebuild selection: Unknown error. the gauge broke");
  EXPECT_EQ(gauge.GetMinValue(), 5);
  EXPECT_EQ(gauge.GetMaxValue(), 50);
}

TEST(SelectionComponent, CopiesKeepKindsAttributesAndData) {
  TSelectionRig rig(TwoBoxes);
  TvoSelectionComponentA& s = rig.Sel;
  s.MarkObject(/*Unselect=*/true, {3.3f, 0.6f, 5}, {0, 0, -3}, ssaef_Facets);
  s.MarkPlane(/*Unselect=*/false, {0.5f, 0.5f, 5}, 0.5f, kDown, ssaef_Facets);
  s.MarkPaint(/*Unselect=*/false, {0.5f, 0.5f, 5}, kDown, 0.3f, ssaef_Facets);
  s.GridSize = 0.5f;
  TRecordingListBox box;
  TvoSelectionComponentA copy;
  // The box is attached before Assign to show that copying writes no lines; they appear only with
  // RefreshListBox.
  copy.ListBox = &box;
  copy.Assign(s);
  ASSERT_EQ(copy.Count, 3);
  EXPECT_TRUE(box.Lines.empty());
  EXPECT_FLOAT_EQ(copy.GridSize, 0.5f);
  for (int i = 0; i < 3; ++i) {
    const TssaSelectionPtr* a = s.GetSelection(i);
    const TssaSelectionPtr* b = copy.GetSelection(i);
    EXPECT_EQ(a->SelType, b->SelType);
    EXPECT_EQ(a->SelUnselect, b->SelUnselect);
    EXPECT_EQ(a->SelFilter, b->SelFilter);
    EXPECT_EQ(a->SelEffect, b->SelEffect);
    ASSERT_NE(b->SelData, nullptr);
    EXPECT_EQ(a->SelData->ClassType(), b->SelData->ClassType());
    // Same class but a different object: each copied operation owns its data, so changing one
    // chain cannot alter the other.
    EXPECT_NE(a->SelData.get(), b->SelData.get());
  }
  // The object pick was given a direction of length 3, and the copy has to hold the normalized
  // one.
  EXPECT_FLOAT_EQ(copy.First->DataAs<TssaClosestSelection>()->Direction.Z, -1);
  EXPECT_FLOAT_EQ(copy.GetSelection(1)->DataAs<TssaPlaneSelection>()->FlatnessParameter, 0.5f);
  EXPECT_EQ(copy.Last->DataAs<TssaPaintSelection>()->ClosestSelections->Count, 1);
  copy.RefreshListBox();
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Object Off", "Plane On", "Paint On"}));

  // The copy replays to the same marks as the original.
  TSysModel out;
  copy.IModel = &rig.Input;
  copy.OModel = &out;
  ASSERT_EQ(copy.Execute(), 0);
  // The original is replayed too, so both outputs are rebuilt from the same input before they are
  // compared.
  ASSERT_EQ(s.Execute(), 0);
  EXPECT_EQ(MarksOf(out), MarksOf(rig.Output));
}

TEST(SelectionComponent, ListLinesFollowTheOperationsAndTheLanguage) {
  TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 2, 1); });
  TvoSelectionComponentA& s = rig.Sel;
  TRecordingListBox box;
  s.ListBox = &box;
  s.MarkClosest(/*Unselect=*/true, {0.5f, 0.5f, 3}, kDown, ssaef_Facets);
  s.MarkCircle(/*Unselect=*/false, {1, 1, 3}, kDown, 0.5f, 0, {}, ssase_ThroughAll, ssaef_Facets);
  s.AddAll(/*Unselect=*/true, ssaef_Facets);
  s.AddInvert(ssaef_Facets);
  s.AddExtend(ssaef_Facets);
  s.AddReduce(ssaef_Facets);
  // Each added operation appends its line at once. Only operations that can select or unselect
  // carry On or Off; the last three have the name alone.
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Closest Off", "Circle On", "All Off", "Invert", "Extend", "Reduce"}));

  TvoMultiLanguageSupport store;
  s.RegisterLanguageKeys(store, "");
  EXPECT_EQ(store.Translate("Mordana_SelectionComponent_strReduce", ""), "Reduce");
  store.SetDisplayLanguage(voLanguage_German);
  ASSERT_NE(store.FindKey("Mordana_SelectionComponent_strOff"), nullptr);
  // Only this one text is translated, so the updated lines mix both languages, as in "Closest
  // Aus".
  store.FindKey("Mordana_SelectionComponent_strOff")->SetText(voLanguage_German, "Aus");
  s.UpdateLanguage(store);
  EXPECT_EQ(box.Lines[0], "Closest Aus");
  EXPECT_EQ(box.Lines[2], "All Aus");

  box.Selected = {true, false, true, true, false, false};
  s.DeleteListBoxSelected();
  EXPECT_EQ(s.Count, 3);
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Circle On", "Extend", "Reduce"}));
  s.ClearSelections();
  EXPECT_TRUE(box.Lines.empty());
}

}  // namespace
