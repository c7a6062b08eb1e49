/*
 * Finds the open boundary loops of a mesh, chooses some of them by mode and closes them. Close
 * first runs the statistics, which copy the input to the output, build the loops and fill the mode
 * and points that the closing steps read. The grid method then tries its closer on long loops and
 * a corner closer on short or failed ones, while the curvature method passes copies of the chosen
 * loops to one component. Since closing changes the mesh, loops are looked up again by point, ray
 * or rectangle between runs instead of being kept as pointers.
 */
#include "editing/OSplineCloseOperationUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "features/SelectionHandlerBox.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ijCloseHolesComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/MessageSink.h"

namespace {

constexpr uint8_t kOSplineCloseOperationShowBoundaries = 0x10;
constexpr double kOSplineCloseOperationDegree = 3.14159265358979323846 / 180.0;
// A loop is still the one a point was taken from when one of its vertices
// lies this close to the point.
constexpr float kSameLoop = 1e-3f;

// A search for the nearest loop returns some loop even when the wanted one is gone, so callers use
// this test to tell whether the hole still exists. A missing or empty loop never matches.
bool LoopAtPoint(const TSysEdgeVertexPtrList* loop, const TVector3f& p) {
  return loop && loop->Count > 0 && LoopMinDistance(p, loop) <= kSameLoop;
}

// The vertex-facet links are renewed before the loops, the order used throughout this unit. Loop
// pointers fetched before this call should not be used after it.
void RebuildLoops(TSysModel& model) {
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(&model, model.Boundaries);
}

}  // namespace

// Most of these values are overwritten by ConfigureHoleCloser before a grid run. DecimateRefine,
// DecimationType, Extension and Selection are not, so what is set here for them stays in force
// unless a caller changes the public member.
TOSplineCloseOperation::TOSplineCloseOperation() {
  HoleCloser.ColorAddedFacets = false;
  HoleCloser.ConnectBoundaries = true;
  HoleCloser.DecimateBeforeRefine = false;
  HoleCloser.DecimatePercentage = 25;
  HoleCloser.DecimateRefine = false;
  HoleCloser.DecimateSelection = true;
  HoleCloser.DecimationType = dtPercentage;
  HoleCloser.ExtendSelection = true;
  HoleCloser.Extension = 2;
  HoleCloser.HoleCloseType = stAutomaticAll;
  HoleCloser.NumExtendSelection = 2;
  HoleCloser.NumDecimateRefine = 2;
  HoleCloser.PercentageEdgeLength = 100;
  HoleCloser.RefineSelection = true;
  HoleCloser.Selection = false;
  HoleCloser.SkipLargest = false;
  HoleCloser.SmoothGrid = true;
  HoleCloser.SmoothGridWindow = 3;
  HoleCloser.SmoothSelection = false;
  HoleCloser.SmoothSelectionIterations = 10;
  HoleCloser.StrongWeightGrid = true;
  FacetSelection.GridSize = 0.25f;
  FacetSelection.Selection = false;
  FacetSelection.SelectBothVerticesAndFacets = false;
}

// Defined here because the unique_ptr member needs the complete TSysModel, which the header only
// declares.
TOSplineCloseOperation::~TOSplineCloseOperation() = default;

void TOSplineCloseOperation::Tell(const std::string& text) {
  if (OnMessage)
    OnMessage(text);
  else
    ShowMessageWide(text);
}

bool TOSplineCloseOperation::AppendPoint(const TVector3f& point, const TVector3f& direction) {
  if (PointCount >= kHoleCloseMaxPoints) {
    // The flag limits the message to one until AddRay or the next statistics reset it.
    if (!FToldFull) Tell(kHoleCloseTooManyPoints);
    FToldFull = true;
    return false;
  }
  // The arrays grow together but are not shortened when PointCount is reset; old entries are
  // overwritten instead. With 5 entries and a PointCount of 2, the new point goes to index 2 and
  // the size stays 5.
  if (static_cast<int32_t>(BoundaryPoints.size()) <= PointCount) {
    BoundaryPoints.resize(PointCount + 1);
    RayDirections.resize(PointCount + 1);
  }
  BoundaryPoints[PointCount] = point;
  RayDirections[PointCount] = direction;
  ++PointCount;
  return true;
}

bool TOSplineCloseOperation::AddRay(const TVector3f& origin, const TVector3f& direction) {
  if (Settings.Mode != 1 && Settings.Mode != 2) return false;
  FToldFull = false;
  // Resetting the count makes the append land at index 0, which replaces the previous ray.
  if (Settings.Mode == 1) PointCount = 0;
  if (!AppendPoint(origin, direction)) return false;
  // A ray and a rectangle exclude each other. Unsetting P3 also makes the mode 3 test in the
  // statistics fail until a new rectangle is given.
  P1 = P2 = P3 = {kHoleCloseUnset, kHoleCloseUnset, kHoleCloseUnset};
  RaySet = true;
  RectangleSet = false;
  return true;
}

void TOSplineCloseOperation::SetRectangle(const TVector3f& p1, const TVector3f& p2, const TVector3f& p3,
                                          const TVector3f& viewDirection) {
  P1 = p1;
  P2 = p2;
  P3 = p3;
  ViewDirection = viewDirection;
  RectangleSet = true;
  // The rectangle itself is searched by its corners, not by this entry. The arrays must still hold
  // at least PointCount entries, because CloseByCurvature copies that many.
  PointCount = 1;
  if (BoundaryPoints.empty()) {
    BoundaryPoints.resize(1);
    RayDirections.resize(1);
  }
}

TSysEdgeVertexPtrList* TOSplineCloseOperation::LoopNearRay(TSysModel& model, int32_t i) const {
  TSysEdgeVertexPtrList* loop = nullptr;
  // The stored direction may have any length and is normalized here. The result stays null when
  // the search sets no loop, so callers must check it.
  FindBoundaryNearestLine(&model, loop, VectorNormalize3f(RayDirections[i]), BoundaryPoints[i]);
  return loop;
}

TSysEdgeVertexPtrList* TOSplineCloseOperation::LoopNearRectangle(TSysModel& model) const {
  // The search line passes through the mean of the three corners: (0,0,0), (3,0,0) and (0,3,0)
  // give (1,1,0). CloseOne uses the same formula for the closer's frame, so the two must stay
  // equal.
  const TVector3f centre = VectorScale3f(VectorAdd3f(VectorAdd3f(P1, P2), P3), 1.0f / 3.0f);
  TSysEdgeVertexPtrList* loop = nullptr;
  FindBoundaryNearestLine(&model, loop, VectorNormalize3f(ViewDirection), centre);
  return loop;
}

TSysEdgeVertexPtrList* TOSplineCloseOperation::LoopNearPoint(TSysModel& model, int32_t i) const {
  TSysEdgeVertexPtrList* loop = nullptr;
  FindBoundaryNearestPoint(&model, loop, BoundaryPoints[i]);
  return loop;
}

// The limit itself is not short: with a MinBoundaryLength of 5, a loop of length 5 goes to the
// grid closer. A null loop is not short either.
bool TOSplineCloseOperation::IsShort(TSysEdgeVertexPtrList* loop) const {
  return loop && BoundaryLoopLength(*loop) < Settings.MinBoundaryLength;
}

void TOSplineCloseOperation::TakeOverSelection(TSysModel& output) {
  if (SelectionHandler == nullptr) {
    // With every vertex selected, mode 4 chooses the same loops as mode 0.
    output.Vertices.OrFlags(vfSelected);
    Tell(kHoleCloseNoSelection);
    return;
  }
  // The handler receives a plain pointer to this copy, so it is kept in a member and outlives this
  // call.
  FHandlerInput = std::make_unique<TSysModel>();
  FHandlerInput->Assign(output);
  SelectionHandler->SetSelectionIModel(FHandlerInput.get());
  SelectionHandler->SetSelectionOModel(&output);
  // The selection copied from the input is dropped before the replay, so that the result comes
  // from the handler alone.
  output.Facets.AndFlags(static_cast<uint32_t>(~vfSelected));
  SelectionHandler->ClearInteractiveSelection();
  SelectionHandler->RebuildSelection();
  // The choice of loops in mode 4 reads vertex flags, so the facet selection has to be carried
  // over to the vertices.
  SelectVerticesOfSelectedFacets(&output, /*ClearFirst=*/true);
}

TSplineCloseStatistics TOSplineCloseOperation::ShowBoundaryStatistics(TSysModel& output, TSysModel& input) {
  // A caller may pass one model as both input and output; the copy is then skipped.
  if (&output != &input) output.Assign(input);
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  output.Boundaries.Clear();
  output.DisplayFlags &= static_cast<uint8_t>(~kOSplineCloseOperationShowBoundaries);
  FacetSelection.IModel = &input;
  FacetSelection.OModel = &output;
  FToldFull = false;
  TSplineCloseStatistics stats;
  // Out-of-range settings are pulled to the nearest mode: 7 becomes 4 and -1 becomes 0. The
  // closing steps read this member, while AddRay and CanRebuild read the setting.
  Mode = static_cast<uint8_t>(std::clamp(Settings.Mode, 0, 4));
  // The handler replays its list onto a copy it takes over the output: the
  // loops are found on the output as that leaves it.
  if (Mode == 4) {
    TakeOverSelection(output);
    output.BuildVertexFacetLinks(/*UsePool=*/true);
  }
  BuildBoundaryLoops(&output, output.Boundaries);
  stats.Boundaries = output.Boundaries.Count;

  std::vector<TSysEdgeVertexPtrList*> chosen;
  // The loop nearest to a loop's first vertex is that loop: it is taken
  // as it is met, without a search per point over every loop.
  const auto pointPerLoop = [&](bool selectedOnly) {
    int32_t skip = -1;
    // When the search for the longest loop fails, skip goes back to -1, which matches no index,
    // and no loop is left out.
    if (Settings.SkipLargest && FindLongestBoundary(&output, skip) != 0) skip = -1;
    PointCount = 0;
    int32_t index = 0;
    for (TSysEdgeVertexPtrList* loop : output.Boundaries) {
      // The index advances for passed-over loops too, because skip is a position in the full list.
      const int32_t at = index++;
      if (at == skip || loop->First == nullptr) continue;
      TSysVertex* first = loop->First->Vertex;
      if (selectedOnly && (first->Flags & vfSelected) == 0) continue;
      // When the arrays are full, the remaining loops are left out. The direction stays zero,
      // since these points are later searched by position.
      if (!AppendPoint(first->Position(), {})) break;
      chosen.push_back(loop);
    }
  };
  switch (Mode) {
    case 0:
      pointPerLoop(false);
      break;
    case 1:
      if (PointCount > 0) chosen.push_back(LoopNearRay(output, 0));
      break;
    case 2:
      for (int32_t i = 0; i < PointCount; ++i) {
        TSysEdgeVertexPtrList* loop = LoopNearRay(output, i);
        // Loops are compared by pointer, which works because the list is not rebuilt during this
        // pass. Two rays that both find nothing also count as duplicates, since null is stored
        // like a loop.
        if (std::find(chosen.begin(), chosen.end(), loop) == chosen.end()) {
          chosen.push_back(loop);
          continue;
        }
        // The hole was clicked before: the ray gives its place to the next.
        BoundaryPoints.erase(BoundaryPoints.begin() + i);
        RayDirections.erase(RayDirections.begin() + i);
        --PointCount;
        // The next ray has moved into place i, so the index steps back to visit it. For rays on
        // holes A, B, A, C the third is removed, C moves to index 2 and is examined there.
        --i;
      }
      break;
    case 3:
      if (P3.X != kHoleCloseUnset) chosen.push_back(LoopNearRectangle(output));
      break;
    case 4:
      pointPerLoop(true);
      break;
  }
  for (TSysEdgeVertexPtrList* loop : chosen) {
    // A ray or rectangle that met no loop left a null entry, which is neither marked nor counted
    // as selected.
    if (loop == nullptr) continue;
    if (IsShort(loop)) ++stats.Short;
    loop->Highlighted = 1;
  }
  stats.Selected = static_cast<int32_t>(std::count_if(chosen.begin(), chosen.end(), [](auto* l) { return l; }));
  output.DisplayFlags |= kOSplineCloseOperationShowBoundaries;
  output.BoundaryLineWidth = 3;
  return stats;
}

// Modes 0, 2 and 4 need no pick beforehand: 0 and 4 collect their own points, and 2 without rays
// has nothing to loop over.
bool TOSplineCloseOperation::CanRebuild() const {
  if (Settings.Mode == 3 && !RectangleSet) return false;
  if (Settings.Mode == 1 && !RaySet) return false;
  return true;
}

// The negated comparison also sends a NaN area to 0. Areas of 90 before and 100 after give 0.1;
// the share is negative when the surface shrank.
float TOSplineCloseOperation::ClosedShare(double areaBefore, double areaAfter) {
  // An output without facets added nothing: 0, not a division by zero.
  if (!(areaAfter > 0) || !std::isfinite(areaAfter)) return 0;
  return static_cast<float>((areaAfter - areaBefore) / areaAfter);
}

bool TOSplineCloseOperation::CloseSingleHole(TSysModel& model, TSysEdgeVertexPtrList* loop) {
  if (loop == nullptr) return false;
  TwyCloseHolesComponentA closer;
  closer.IModel = nullptr;
  closer.OModel = &model;
  closer.Selection = false;
  closer.ProgressGauge = nullptr;
  // Both limits are given as cosines of angles: about 0.0017 for 89.9 degrees and, with the sign
  // turned, about 0.766 for 140 degrees.
  closer.Dot1Min = static_cast<float>(std::cos(89.9 * kOSplineCloseOperationDegree));
  closer.Dot2Max = static_cast<float>(-std::cos(140.0 * kOSplineCloseOperationDegree));
  closer.LinkToOthers = true;
  return closer.CloseLoop(loop);
}

// Must run before RunGridCloser, which reads the output model from the closer. HoleCloseType is
// left out on purpose, because each closing routine sets its own.
void TOSplineCloseOperation::ConfigureHoleCloser(TSysModel& output) {
  const TSplineCloseSettings& s = Settings;
  TqeCloseHolesComponentC& c = HoleCloser;
  c.IModel = nullptr;
  c.OModel = &output;
  c.ProgressGauge = nullptr;
  c.StrongWeightGrid = s.StrongWeightGrid;
  c.SkipLargest = s.SkipLargest;
  c.SmoothGrid = s.SmoothGrid;
  c.SmoothGridWindow = s.SmoothGridWindow;
  c.ConnectBoundaries = s.ConnectBoundaries;
  c.PercentageEdgeLength = s.PercentageEdgeLength;
  c.ExtendSelection = s.ExtendSelection;
  c.NumExtendSelection = s.NumExtendSelection;
  // Fixed to true for every run, whatever the constructor set; no setting controls it.
  c.DecimateBeforeRefine = true;
  c.NumDecimateRefine = s.NumDecimateRefine;
  c.DecimateSelection = s.DecimateSelection;
  c.DecimatePercentage = static_cast<float>(s.DecimatePercentage);
  c.RefineSelection = s.RefineSelection;
  c.SmoothSelection = s.SmoothSelection;
  c.SmoothSelectionIterations = s.SmoothSelectionIterations;
  c.ColorAddedFacets = s.ColorAddedFacets;
}

bool TOSplineCloseOperation::RunGridCloser() {
  const bool done = HoleCloser.Execute() == 0;
  // The loops are found again after every run, whatever the run left in
  // the list, so that the next hole is looked up on the mesh as it is now.
  RebuildLoops(*HoleCloser.OModel);
  return done;
}

// Works in three passes: the grid closer on long loops, the corner closer on short loops and grid
// failures, then the grid closer on short loops that the corner closer left open. Each pass finds
// its loop again from the stored rim point.
void TOSplineCloseOperation::CloseByPoints(TSysModel& output, const std::function<void(int32_t)>& progress) {
  const int32_t n = PointCount;
  HoleCloser.HoleCloseType = stAutomaticSingle;
  std::vector<bool> corner(n, false), gridFailed(n, false);
  for (int32_t i = 0; i < n; ++i) {
    TSysEdgeVertexPtrList* loop = LoopNearPoint(output, i);
    // An earlier run may have closed this hole as well; the nearest loop is then a different one
    // and must not be closed in its place.
    if (!LoopAtPoint(loop, BoundaryPoints[i])) continue;
    if (IsShort(loop)) {
      corner[i] = true;
      continue;
    }
    HoleCloser.SetHolePoint(BoundaryPoints[i]);
    const bool done = RunGridCloser();
    // For the second of 4 points this reports 2 * 100 / 4 = 50. Holes that are passed over or
    // deferred report nothing, so the values can jump.
    if (progress) progress((i + 1) * 100 / n);
    // Recording the grid failure sends the hole to the corner closer and keeps it out of the retry
    // list, as the grid closer has already had its turn.
    if (!done) corner[i] = gridFailed[i] = true;
  }
  HoleCloser.HoleCloseType = stAutomaticAll;
  std::vector<int32_t> retry;
  for (int32_t i = 0; i < n; ++i) {
    if (!corner[i]) continue;
    TSysEdgeVertexPtrList* loop = LoopNearPoint(output, i);
    // Tested again because the runs since the first pass may have closed this hole.
    if (!LoopAtPoint(loop, BoundaryPoints[i])) continue;
    const bool closed = CloseSingleHole(output, loop);
    RebuildLoops(output);
    if (!closed && !gridFailed[i]) retry.push_back(i);
  }
  // The last attempt: its result is not used, and a hole that resists both closers stays open.
  for (int32_t i : retry) {
    HoleCloser.HoleCloseType = stAutomaticSingle;
    HoleCloser.SetHolePoint(BoundaryPoints[i]);
    RunGridCloser();
    HoleCloser.HoleCloseType = stAutomaticAll;
  }
}

// Works in two passes: the grid closer on long loops, then the corner closer on short loops and
// grid failures. Unlike CloseByPoints, it has no third pass for holes that stay open.
void TOSplineCloseOperation::CloseByRays(TSysModel& output, const std::function<void(int32_t)>& progress) {
  const int32_t n = PointCount;
  HoleCloser.HoleCloseType = stAutomaticSingle;
  // A marked hole is found again by a vertex of its rim: once some holes
  // are closed, the nearest hole to its ray may be another one.
  std::vector<std::pair<bool, TVector3f>> marked(n, {false, {}});
  for (int32_t i = 0; i < n; ++i) {
    TSysEdgeVertexPtrList* loop = LoopNearRay(output, i);
    if (loop == nullptr || loop->First == nullptr) continue;
    // Taken as a value before the grid run, since the loop pointer cannot be relied on once the
    // loops are rebuilt.
    const TVector3f rim = loop->First->Vertex->Position();
    if (IsShort(loop)) {
      marked[i] = {true, rim};
      continue;
    }
    // The closer takes the line as two points: origin (0,0,10) with direction (0,0,-1) gives
    // (0,0,10) and (0,0,9).
    HoleCloser.SetHoleLine(BoundaryPoints[i], VectorAdd3f(BoundaryPoints[i], RayDirections[i]));
    const bool done = RunGridCloser();
    if (progress) progress((i + 1) * 100 / n);
    if (!done) marked[i] = {true, rim};
  }
  HoleCloser.HoleCloseType = stAutomaticMultiple;
  for (int32_t i = 0; i < n; ++i) {
    if (!marked[i].first) continue;
    TSysEdgeVertexPtrList* loop = nullptr;
    FindBoundaryNearestPoint(&output, loop, marked[i].second);
    // Skips a hole that closed in the meantime, when the nearest loop belongs to another hole.
    if (!LoopAtPoint(loop, marked[i].second)) continue;
    CloseSingleHole(output, loop);
    RebuildLoops(output);
  }
}

// Handles the rectangle of mode 3 and a single ray. The hole's length decides which closer goes
// first, and the other one follows only if the first fails.
void TOSplineCloseOperation::CloseOne(TSysModel& output) {
  const bool byRectangle = Mode == 3;
  if (byRectangle) {
    HoleCloser.HoleCloseType = stUserSingle;
    // The closer's fourth point lies on the line through the rectangle's
    // centre along the view direction, behind the centre.
    const TVector3f centre = VectorScale3f(VectorAdd3f(VectorAdd3f(P1, P2), P3), 1.0f / 3.0f);
    // With centre (1,1,0) and view direction (0,0,-1) the fourth point is (1,1,1), one unit back
    // towards the viewer.
    HoleCloser.SetUserFrame(P1, P2, P3, VectorSub3f(centre, VectorNormalize3f(ViewDirection)));
  } else {
    HoleCloser.HoleCloseType = stAutomaticSingle;
    HoleCloser.SetHoleLine(BoundaryPoints[0], VectorAdd3f(BoundaryPoints[0], RayDirections[0]));
  }
  // The lookup is a function because it has to be repeated once the grid closer has rebuilt the
  // loops.
  const auto find = [&] { return byRectangle ? LoopNearRectangle(output) : LoopNearRay(output, 0); };
  TSysEdgeVertexPtrList* loop = find();
  if (loop == nullptr) return;
  if (IsShort(loop)) {
    if (!CloseSingleHole(output, loop)) {
      // The failed attempt may have changed the mesh, so the loops are renewed before the grid
      // closer starts.
      RebuildLoops(output);
      RunGridCloser();
    }
    return;
  }
  // The loop is searched anew after the failed run. If none is found, CloseSingleHole accepts the
  // null and does nothing.
  if (!RunGridCloser()) CloseSingleHole(output, find());
}

void TOSplineCloseOperation::CloseBySpline(TSysModel& output, const std::function<void(int32_t)>& progress) {
  output.Facets.AndFlags(static_cast<uint32_t>(~vfSelected));
  // One ray in mode 2 closes as mode 1 does.
  const uint8_t mode = Mode;
  // The change is temporary: it steers the switch below to CloseOne, and the real mode is put back
  // afterwards.
  if (Mode == 2 && PointCount == 1) Mode = 1;
  ConfigureHoleCloser(output);
  switch (Mode) {
    case 0:
    case 4:
      CloseByPoints(output, progress);
      break;
    case 2:
      CloseByRays(output, progress);
      break;
    default:
      CloseOne(output);
      break;
  }
  Mode = mode;
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  // Cleared a second time to drop whatever selection the closers left on the facets.
  output.Facets.AndFlags(static_cast<uint32_t>(~vfSelected));
  // The boundary display that the statistics turned on is switched off once the closing is done.
  output.DisplayFlags &= static_cast<uint8_t>(~kOSplineCloseOperationShowBoundaries);
}

void TOSplineCloseOperation::ChooseCurvatureLoops(TSysModel& model, TSysBoundaryList& chosen,
                                                  const std::vector<TVector3f>& selectedPoints) const {
  const auto add = [&](TSysEdgeVertexPtrList* loop) {
    if (loop && loop->Count > 0) chosen.AddLoopCopy(*loop);
  };
  switch (Mode) {
    case 0:
    case 4: {
      int32_t skip = -1;
      // When islands are treated separately, the model is one part, so each part keeps its own
      // longest loop open.
      if (Settings.SkipLargest && FindLongestBoundary(&model, skip) != 0) skip = -1;
      int32_t index = 0;
      for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
        const int32_t at = index++;
        // A loop exactly at the limit is still closed. The limit applies to modes 0 and 4 only;
        // loops picked by ray or rectangle are taken at any length.
        if (at == skip || BoundaryLoopLength(*loop) > Settings.MaxBoundaryLength) continue;
        // Mode 4: only the loops the statistics took from the selection.
        if (Mode == 4 && std::none_of(selectedPoints.begin(), selectedPoints.end(),
                                      [&](const TVector3f& p) { return LoopAtPoint(loop, p); }))
          continue;
        add(loop);
      }
      break;
    }
    case 1:
    case 2:
      for (int32_t i = 0; i < PointCount; ++i) add(LoopNearRay(model, i));
      break;
    case 3:
      if (RectangleSet) add(LoopNearRectangle(model));
      break;
  }
}

void TOSplineCloseOperation::CloseByCurvature(TSysModel& output, TGauge* gauge) {
  TijCloseHolesComponentA closer;
  closer.Selection = false;
  // Positions are kept instead of loop pointers, because the loops are built anew below, possibly
  // on separate parts, and have to be recognized by place.
  const std::vector<TVector3f> selected(BoundaryPoints.begin(), BoundaryPoints.begin() + PointCount);
  TSysModelCoreListOwner parts;
  const bool islands = Settings.ConsiderIslands;
  if (islands) {
    // The links are built before the split. The output is then emptied, since the closed parts are
    // appended one by one and the mesh would otherwise be there twice.
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    SplitIntoConnectedParts(&output, &parts);
    output.ClearMesh();
  }
  // Without islands the loop body runs once, directly on the output.
  const int32_t treated = islands ? parts.Count() : 1;
  for (int32_t k = 0; k < treated; ++k) {
    TSysModel& model = islands ? *parts.GetModel(k) : output;
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    model.Boundaries.Clear();
    // Each model gets fresh loops, because the choice below searches the model's own boundary
    // list.
    BuildBoundaryLoops(&model, model.Boundaries);
    closer.IModel = nullptr;
    closer.OModel = &model;
    closer.ProgressGauge = gauge;
    closer.AddVertices = Settings.AddVertices;
    closer.MaxSteps = Settings.Iterations;
    ChooseCurvatureLoops(model, closer.SelectedBoundaries, selected);
    closer.Execute();
    if (islands)
      output.AppendModel(model, /*SelectedOnly=*/false);
    else
      output.Boundaries.Clear();
  }
  // This assigns the whole set of flags, so other display bits of the output are lost.
  output.DisplayFlags = 1 | kOSplineCloseOperationShowBoundaries;
  // Colour is stored per vertex, so old facets that share a rim vertex with a selected facet are
  // tinted there too.
  for (TSysFacet* f : output.Facets)
    if (f->Flags & vfSelected)
      for (TSysVertex* v : f->Vertex) v->VertexColor = 0x0000FF;
}

TSplineCloseStatistics TOSplineCloseOperation::Close(TSysModel& output, TSysModel& input, TGauge* gauge,
                                                     const std::function<void(int32_t)>& progress) {
  if (progress) progress(0);
  // Measured before anything else, because input and output may be the same model.
  const double before = input.Facets.GetArea();
  // Has to come before either closing method, which depend on the copied mesh, the mode and the
  // points it prepares. The counts returned at the end therefore describe the holes before
  // closing.
  const TSplineCloseStatistics stats = ShowBoundaryStatistics(output, input);
  // A single loop is also the longest one, so with SkipLargest nothing is closed, even if it was
  // picked by ray or rectangle.
  if (stats.Boundaries >= 1 && !(stats.Boundaries == 1 && Settings.SkipLargest)) {
    if (Settings.Method == 1)
      CloseByCurvature(output, gauge);
    else
      CloseBySpline(output, progress);
  }
  // Computed even when no closing ran; equal areas then give 0, which replaces the share of an
  // earlier run.
  PercentageClosed = ClosedShare(before, output.Facets.GetArea());
  if (Settings.UnselectAll) {
    // The component keeps no list of earlier runs: one All operation does.
    FacetSelection.ClearSelections();
    FacetSelection.IModel = &input;
    FacetSelection.OModel = &output;
    FacetSelection.AddAll(/*Unselect=*/true, ssaef_Facets);
  }
  return stats;
}
