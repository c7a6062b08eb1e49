/*
 * Turns pick rays into artefact items and has the remove-cracks component run them on a copy of
 * the input. Picks gather as pending points in FPoints until Press or DetectArtefacts makes an
 * item of them in FCracks and empties the list. Bind has to come first, since a press does nothing
 * without an output. FStartIndex links editing to running: StoreSettings and deletions lower it,
 * and Run hands it to the component and moves it to the end after success. FPaint merely points at
 * an item that FCracks holds, so it is reset when items are deleted or cleared.
 */
#include "editing/ORemoveCracksOperationUnit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

TRemoveCrackClosing TRemoveCracksSettings::DefaultClosing(bool LastScan) {
  TRemoveCrackClosing c;
  c.SmoothGrid = true;
  c.WindowSize = 3;
  c.EdgeLength = 100.0f;
  c.RefineClosure = true;
  c.DecimateClosure = true;
  c.Percentage = 20;
  c.Extends = LastScan ? 0 : 2;
  c.DecimateFirst = true;
  return c;
}

float SkinSliderRadius(int32_t Edition, int32_t Position) {
  if (Edition == 4) return static_cast<float>(Position) * 0.1f + 0.1f;
  const float radii[3] = {0.8f, 1.4f, 2.0f};
  return radii[std::clamp(Position, 0, 2)];
}

// The limits lie halfway between the radii 0.8, 1.4 and 2.0, so a radius in between shows as the
// nearest position: 1.0 gives 0 and 1.5 gives 1.
int32_t SkinSliderPosition(float Radius) { return Radius < 1.1f ? 0 : Radius < 1.7f ? 1 : 2; }

// The cast makes the division a floating-point one: position 1 gives 0.5 + 0.7 = 1.2, where an
// integer division would give 0.7.
float LastScanSliderRadius(int32_t Position) { return static_cast<float>(std::clamp(Position, 0, 2)) / 2 + 0.7f; }

TORemoveCracksOperation::TORemoveCracksOperation() {
  FPoints.GridSize = 0.25f;
  FPoints.Selection = false;
  FPoints.SelectBothVerticesAndFacets = false;
  FCracks.Selection = false;
  FCracks.SetSplineScaleFactor(0.1f);
  FCracks.DynamicCubeGridSize = false;
}

TORemoveCracksOperation::~TORemoveCracksOperation() { FPoints.ClearSelections(); }

void TORemoveCracksOperation::Bind(TSysModel* Input, TSysModel* Output) {
  FInput = Input;
  FOutput = Output;
  FCracks.IModel = Input;
  FCracks.OModel = Output;
  // Points are marked straight on the output, so their component gets no input model.
  FPoints.IModel = nullptr;
  FPoints.OModel = Output;
  if (Output) FPoints.UpdateGridSize();
}

TssaClosestSelection* TORemoveCracksOperation::Point(int32_t Index) const {
  TssaSelectionPtr* op = FPoints.GetSelection(Index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

void TORemoveCracksOperation::ClearPoints() { FPoints.ClearSelections(); }

bool TORemoveCracksOperation::AddPoint(const TVector3f& O, const TVector3f& D) {
  if (!FOutput) return false;
  FPoints.MarkClosest(/*Unselect=*/false, O, D, ssaef_Facets);
  // The operation just made for this ray is the last in the list, hence Count - 1.
  TssaClosestSelection* p = Point(FPoints.Count - 1);
  if (p && p->Found && p->HitFacet) {
    p->ControlRef = nullptr;
    return true;
  }
  // A click beside the model leaves no point.
  if (FPoints.Count > 0) FPoints.DeleteLast();
  return false;
}

TRemoveCrackPtr* TORemoveCracksOperation::MakeCurveItem(TRemoveCracksMode Mode, const TRemoveCracksSettings& Settings) {
  TRemoveCrackPtr* item = nullptr;
  if (Mode == TRemoveCracksMode::Spline)
    item = FCracks.AddSplineItem(Settings.Reverse, /*SelectSmallest=*/false, Settings.ExactSelection, kSplineRadius,
                                 kSplineStep, FPoints, kPointSize, Settings.DragParameter, Settings.DragScaleFactor,
                                 kSplinePrecision, Settings.Closing);
  else
    item = FCracks.AddTubeItem(/*SelectSmallest=*/false, Settings.ExactSelection, Settings.Radius, kTubeStep, FPoints,
                               kPointSize, Settings.DragParameter, Settings.DragScaleFactor, kTubePrecision,
                               Settings.Closing);
  if (item && item->SplineSel) item->SplineSel->UpdateLength(FOutput);
  return item;
}

TORemoveCracksOperation::TPress TORemoveCracksOperation::Press(TRemoveCracksMode Mode, const TVector3f& O,
                                                               const TVector3f& D, bool DoubleClick,
                                                               const TRemoveCracksSettings& Settings) {
  if (!FOutput) return TPress::Nothing;
  switch (Mode) {
    case TRemoveCracksMode::Spline:
    case TRemoveCracksMode::Tube:
      // The finishing press adds no point of its own, it only uses those already pending. With
      // fewer than two points a double click is treated as an ordinary pick.
      if ((DoubleClick || FHover) && FPoints.Count >= 2) {
        MakeCurveItem(Mode, Settings);
        FHover = false;
        ClearPoints();
        return TPress::ItemAdded;
      }
      return AddPoint(O, D) ? TPress::PointAdded : TPress::Nothing;
    case TRemoveCracksMode::Paint:
      // The item is in the list from its first stroke on; FPaint remembers it so that PaintMove
      // can add strokes until EndPaint.
      FPaint = FCracks.AddPaintItem(O, D, Settings.Radius, Settings.Closing);
      return FPaint ? TPress::PaintStarted : TPress::Nothing;
    case TRemoveCracksMode::Plane:
      if (!AddPoint(O, D)) return TPress::Nothing;
      if (FPoints.Count != 3) return TPress::PointAdded;
      FCracks.AddPlaneItem(Settings.Reverse, FPoints, Settings.Closing);
      FHover = false;
      ClearPoints();
      return TPress::ItemAdded;
  }
  return TPress::Nothing;
}

bool TORemoveCracksOperation::PaintMove(const TVector3f& O, const TVector3f& D, float Radius) {
  if (!FPaint || !FPaint->PaintSel) return false;
  FPaint->PaintSel->AddStroke(/*Unselect=*/false, O, D, Radius, ssaef_Facets);
  return true;
}

bool TORemoveCracksOperation::EndPaint() {
  const bool had = FPaint != nullptr;
  // Only the pointer is dropped, the painted item stays in the list.
  FPaint = nullptr;
  return had;
}

bool TORemoveCracksOperation::UpdateHover(TRemoveCracksMode Mode, const TVector3f& O, const TVector3f& D) {
  const bool old = FHover;
  if (FPoints.Count >= 2 && (Mode == TRemoveCracksMode::Spline || Mode == TRemoveCracksMode::Tube)) {
    const TssaClosestSelection* end = Point(Mode == TRemoveCracksMode::Spline ? 0 : FPoints.Count - 1);
    // Both sides are squared, so the limit of 0.4 is compared as 0.16.
    FHover = end && PointLineSqrDistance3f(end->HitPoint, O, D) < kPointRadius * kPointRadius;
  } else {
    FHover = false;
  }
  return FHover != old;
}

// The index can only go down here: from 5, changes to item 3 and then to item 4 leave it at 3, so
// the next run covers both.
void TORemoveCracksOperation::LowerStartIndex(int32_t Index) { FStartIndex = std::min(FStartIndex, Index); }

void TORemoveCracksOperation::StoreSettings(const std::vector<int32_t>& Selected,
                                            const TRemoveCracksSettings& Settings) {
  for (int32_t i : Selected) {
    TRemoveCrackPtr* item = FCracks.ItemAt(i);
    if (!item) continue;
    LowerStartIndex(i);
    if (TssaSplineSelection* s = item->SplineSel.get()) {
      // A closed curve keeps the radius it was made with; only an open one, a tube, follows the
      // setting.
      if (!s->Closed) s->SetRadius(Settings.Radius);
      s->CutFacets = Settings.ExactSelection;
    }
    if (item->PaintSel) item->PaintSel->PaintRadius = Settings.Radius;
    item->Reverse = Settings.Reverse;
    item->SetClosing(Settings.Closing);
  }
}

int32_t TORemoveCracksOperation::SetTubeRadius(const std::vector<int32_t>& Selected, float Radius) {
  int32_t changed = 0;
  for (int32_t i : Selected) {
    TRemoveCrackPtr* item = FCracks.ItemAt(i);
    TssaSplineSelection* tube = item ? item->SplineSel.get() : nullptr;
    // Indices without an item, items without a curve and closed curves are passed over and not
    // counted.
    if (!tube || tube->Closed) continue;
    tube->SetRadius(Radius);
    if (FInput) tube->UpdateLength(FInput);
    ++changed;
  }
  return changed;
}

int32_t TORemoveCracksOperation::ShowPaintItem(const TRemoveCrackPtr& Item) {
  if (!FOutput || !Item.PaintSel) return 0;
  // Marks left in bit 0 are cleared first, otherwise their facets would be coloured and counted as
  // well.
  FOutput->Facets.AndFlags(254);
  // The strokes are replayed in a separate component, which keeps the points pending in FPoints
  // out of it.
  TvoSelectionComponentA work;
  work.OModel = FOutput;
  work.UpdateGridSize();
  std::vector<TssaClosestSelection*> strokes;
  int32_t coloured = 0;
  if (TvoRemoveCracksComponentA::ReplayPaintStrokes(work, *Item.PaintSel, strokes))
    for (TSysFacet* f : FOutput->Facets)
      if (f->Flags & 1) {
        f->SetColor(kShownPaintColour);
        ++coloured;
      }
  FOutput->Facets.AndFlags(254);
  return coloured;
}

int32_t TORemoveCracksOperation::Run(bool Apply) {
  if (!FOutput) {
    FCracks.MessageText = "model is nil";
    return -1;
  }
  // Each run starts from a fresh copy of the input, so results do not pile up on the output.
  // Without an input the output is taken as it stands.
  if (FInput) FOutput->Assign(*FInput);
  FOutput->Facets.AndFlags(254);
  // Binding again after the copy updates the picking grid for the output's new content.
  Bind(FInput, FOutput);
  FCracks.SetStartItem(FStartIndex);
  // Without Apply the start index stays where it is, so a later run still knows which items are
  // due.
  if (!Apply) return 0;
  // A failure leaves the start index alone too, and the next run begins at the same item again.
  if (FCracks.Execute() == -1) return -1;
  FStartIndex = FCracks.Count;
  return 0;
}

int32_t TORemoveCracksOperation::DeleteItems(std::vector<int32_t> Selected, TSysModel* Start) {
  ClearPoints();
  FCracks.FreeItemCaches();
  // Items are deleted from the highest index down, since a deletion shifts the ones behind it.
  // Duplicates go as well, or a second deletion would hit a neighbour: 1, 3, 1 becomes 3, 1.
  std::sort(Selected.begin(), Selected.end(), std::greater<>());
  Selected.erase(std::unique(Selected.begin(), Selected.end()), Selected.end());
  for (int32_t i : Selected) FCracks.DeleteItem(i);
  FHover = false;
  // The paint in progress may be among the deleted items, so its pointer cannot be kept.
  FPaint = nullptr;
  // The items before the first deleted one were not touched, but their
  // caches went with the rest: the next run starts from the first item.
  FStartIndex = 0;
  if (FCracks.Count == 0) {
    if (Start && FOutput) FOutput->Assign(*Start);
    FCracks.ClearItems();
  }
  return FCracks.Count;
}

void TORemoveCracksOperation::ClearItems() {
  ClearPoints();
  FCracks.ClearItems();
  FPaint = nullptr;
  FHover = false;
  FStartIndex = 0;
}

// ---- Automatic detection

TCrossingFacets TORemoveCracksOperation::AnalyseCrossingFacets(const TSysModel& Model, const TVector3f& C, float R) {
  TCrossingFacets out;
  const float r2 = R * R;
  std::vector<const TSysFacet*> crossing;
  for (const TSysFacet* f : Model.Facets) {
    float lo = 0, hi = 0;
    for (int k = 0; k < 3; ++k) {
      const float d = VectorSqrDistance3f(f->Vertex[k]->Position(), C);
      lo = k == 0 ? d : std::min(lo, d);
      hi = k == 0 ? d : std::max(hi, d);
    }
    // Only the corners are tested, by squared distance: one must lie strictly inside the sphere
    // and another strictly outside. A facet that merely touches it with a corner does not count.
    if (lo < r2 && hi > r2) crossing.push_back(f);
  }
  if (crossing.empty()) return out;
  TVector3f sum{};
  for (const TSysFacet* f : crossing) sum = VectorAdd3f(sum, VectorNormalize3f(f->Normal));
  // The mean gets shorter as the normals spread, which lowers the agreement further. Two facets at
  // right angles, with normals (1, 0, 0) and (0, 1, 0), give (0.5, 0.5, 0) and an agreement of 0.5
  // for both.
  out.Normal = VectorScale3f(sum, 1.0f / static_cast<float>(crossing.size()));
  out.Count = static_cast<int32_t>(crossing.size());
  for (const TSysFacet* f : crossing) {
    const float dot = VectorDot3f(VectorNormalize3f(f->Normal), out.Normal);
    // The strict comparison keeps the first of equally bad facets. On a flat patch no facet falls
    // below 1 and Worst stays zero.
    if (dot < out.Agreement) {
      out.Agreement = dot;
      out.Worst = VectorScale3f(
          VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
          1.0f / 3.0f);
    }
  }
  return out;
}

TSysEdgeVertexPtrList* TORemoveCracksOperation::LoopCrossesBand(const TSysModel& Model, const TVector3f& C, float Rt,
                                                                float R) {
  for (TSysEdgeVertexPtrList* loop : Model.Boundaries) {
    // A nearest distance of -1 means that no vertex was seen yet; an empty loop keeps it and is
    // skipped by the test below.
    float nearest = -1, farthest = 0;
    for (const TSysVertex* v : *loop) {
      const float d = VectorDistance3f(v->Position(), C);
      if (nearest < 0 || d < nearest) nearest = d;
      farthest = std::max(farthest, d);
    }
    // A loop wholly within R or wholly beyond Rt does not disturb a ring laid between them. With R
    // = 1 and Rt = 1.25, distances of 0.2 to 0.9 pass, while 0.2 to 1.1 are reported.
    if (nearest >= 0 && nearest <= Rt && farthest >= R) return loop;
  }
  return nullptr;
}

bool TORemoveCracksOperation::TryClosingSpline(const TVector3f& C, const TVector3f& N, float R,
                                               const TArtefactDetectionSettings& Detection) {
  // The ring must consist of its own points only, so whatever was pending is dropped.
  ClearPoints();
  Bind(FInput, FOutput);
  if (!FOutput) return false;
  const float pointDist = std::max(Detection.SplinePointDist, 1e-3f);
  // The number of points follows the circumference but never falls below the minimum. With the
  // default settings a radius of 0.9375 would need 3 points and gets 6, and a radius of 7.5 gets
  // 24.
  const int32_t n = std::max(static_cast<int32_t>(std::lround(Detection.MinSplinePoints)),
                             static_cast<int32_t>(std::ceil(2 * std::numbers::pi_v<float> * R / pointDist)));
  const TVector3f spoke = VectorScale3f(VectorPerpendicular3f(N), R);
  const TVector3f down = VectorScale3f(N, -1);
  for (int32_t k = 0; k < n; ++k) {
    const TMatrix4x4f turn = AxisAngleMatrix4x4f(N, -2 * std::numbers::pi_v<float> * static_cast<float>(k) / n);
    // The rays start far out along N and are shot back, so that they meet the surface from its
    // outer side.
    const TVector3f origin = VectorAdd3f(VectorAdd3f(C, VectorScale3f(N, 1000)), PointTransform4x4f(spoke, turn));
    FPoints.MarkClosest(/*Unselect=*/false, origin, down, ssaef_Facets);
    TssaClosestSelection* p = Point(FPoints.Count - 1);
    // With a unit N, the default limit of 0.8 lets a hit facet lean about 37 degrees away from it.
    const bool steep = p && p->Found && p->HitFacet && Detection.ValidSplineDot > VectorDot3f(N, p->HitFacet->Normal);
    if (!p || !p->Found || !p->HitFacet || steep) {
      // One bad ray spoils the whole ring: no partial ring is left for the caller to turn into a
      // curve.
      ClearPoints();
      return false;
    }
    p->ControlRef = nullptr;
  }
  return true;
}

float TORemoveCracksOperation::SplinePathReach(TRemoveCrackPtr& Item, const TVector3f& C) {
  TssaSplineSelection* s = Item.SplineSel.get();
  if (!s) return 0;
  // The path is only projected when the item has no samples yet, onto the item's cache if there is
  // one and otherwise onto the output.
  if (!s->Samples || s->Samples->Count() == 0) s->ProjectPoints(Item.Cache ? Item.Cache.get() : FOutput);
  float reach = 0;
  if (s->Samples)
    for (int32_t i = 0; i < s->Samples->Count(); ++i)
      reach = std::max(reach, VectorDistance3f(s->Samples->Get(i)->Position(), C));
  return reach;
}

int32_t TORemoveCracksOperation::DetectArtefacts(const TArtefactDetectionSettings& Detection,
                                                 const TRemoveCracksSettings& Settings, TGauge* Gauge) {
  ClearItems();
  FBoundaryNormals.clear();
  FBoundaryCentres.clear();
  if (!FOutput) return 0;
  if (FInput) FOutput->Assign(*FInput);
  FOutput->BuildVertexFacetLinks(/*UsePool=*/true);
  // Facet normals have to be current before the tries, which judge the surface by them both round
  // the ring and at each hit.
  FOutput->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  FOutput->Boundaries.Clear();
  FOutput->FindBoundaries();
  Bind(FInput, FOutput);

  // The loops' positions are taken once: the tries below move the centre
  // and test the loops again, but each loop is tried once.
  std::vector<std::vector<TVector3f>> loops;
  for (TSysEdgeVertexPtrList* loop : FOutput->Boundaries) {
    loops.emplace_back();
    for (const TSysVertex* v : *loop) loops.back().push_back(v->Position());
  }
  const int32_t count = static_cast<int32_t>(loops.size());
  if (Gauge) {
    Gauge->SetMinValue(0);
    Gauge->SetMaxValue(count);
    Gauge->SetProgress(0);
  }

  // The closing settings are put back to their defaults for every try; the
  // detected curves never grow their selection.
  TRemoveCracksSettings itemSettings = Settings;
  itemSettings.Closing = TRemoveCracksSettings::DefaultClosing(false);
  itemSettings.Closing.Extends = 0;
  itemSettings.Reverse = false;
  itemSettings.ExactSelection = true;

  const float step = Detection.SplineRadiusStep;
  for (int32_t k = 0; k < count; ++k) {
    const std::vector<TVector3f>& loop = loops[static_cast<size_t>(k)];
    TVector3f c{};
    for (const TVector3f& p : loop) c = VectorAdd3f(c, p);
    if (!loop.empty()) c = VectorScale3f(c, 1.0f / static_cast<float>(loop.size()));
    float r = 0;
    for (const TVector3f& p : loop) r = std::max(r, VectorDistance3f(p, c));
    // Small loops start at the minimum radius, because a ring close round a tiny hole would have
    // little surface to lie on.
    r = std::max(r, Detection.SplineMinRadius);
    TVector3f normal{};
    // A step that does not grow would never reach the maximum radius.
    while (step > 0) {
      // The ring is laid outside the tested sphere: with the default offset of 25 percent, r = 1
      // gives rt = 1.25.
      const float rt = r * (1 + Detection.SplineRadiusOffset / 100);
      const TCrossingFacets crossing = AnalyseCrossingFacets(*FOutput, c, r);
      normal = crossing.Normal;
      // Shifts the centre by half a radius step towards q, after taking off the part along the
      // mean normal so that it slides along the surface. A point straight above or at the centre
      // gives no direction and moves nothing.
      auto moveTowards = [&](const TVector3f& q) {
        const TVector3f v = VectorSub3f(q, c);
        const TVector3f along = VectorSub3f(v, VectorScale3f(normal, VectorDot3f(v, normal)));
        if (VectorLength3f(along) > 0) c = VectorAdd3f(c, VectorScale3f(VectorNormalize3f(along), step / 2));
      };
      bool done = false;
      // The surface at the sphere bends too much for a ring, so the centre moves towards the worst
      // facet, and the larger sphere of the next try can take that spot inside.
      if (Detection.ValidSplineDot > crossing.Agreement) {
        moveTowards(crossing.Worst);
      } else if (TSysEdgeVertexPtrList* other = LoopCrossesBand(*FOutput, c, rt, r)) {
        // The centre moves towards the farthest vertex of the loop in the way. That can be the
        // loop being ringed itself, whose farthest vertex lies at r on the first try. A vertex
        // gets at most half a step farther away while r grows by a whole one, so the loop soon
        // falls inside.
        TVector3f far = c;
        float farthest = -1;
        for (const TSysVertex* v : *other)
          if (const float d = VectorDistance3f(v->Position(), c); d > farthest) {
            farthest = d;
            far = v->Position();
          }
        moveTowards(far);
      } else if (TryClosingSpline(c, normal, rt, Detection)) {
        TRemoveCrackPtr* item = MakeCurveItem(TRemoveCracksMode::Spline, itemSettings);
        ClearPoints();
        // A path that strays more than a fifth beyond the ring has wandered over the surface, and
        // its item is taken out again. It was the last one added, so it sits at Count - 1. The
        // centre stays and only the radius grows for the next try.
        if (item && SplinePathReach(*item, c) <= 1.2f * rt)
          done = true;
        else if (item)
          FCracks.DeleteItem(FCracks.Count - 1);
      }
      // The maximum is checked after the try, so even a loop that starts beyond it gets one. From
      // 0.75 to 6.0 in steps of 0.25 there are at most 22 tries.
      r += step;
      if (done || r > Detection.SplineMaxRadius) break;
    }
    // Both lists get an entry for each loop, ringed or not, so their indices match the order of
    // the loops.
    FBoundaryNormals.push_back(normal);
    FBoundaryCentres.push_back(c);
    if (Gauge) Gauge->SetProgress(k + 1);
  }
  ClearPoints();
  FOutput->Facets.AndFlags(254);
  return count;
}

// ---- The shown plane

TShownPlane::TShownPlane() = default;
// The header only declares TvoSliceLayer, and the unique_ptr needs the full type to delete the
// section, so the destructor is defined here.
TShownPlane::~TShownPlane() = default;

bool DeriveShownPlane(TSysModel& Model, const TRemoveCrackPlaneCut& Plane, TShownPlane& Shown) {
  const TVector3f* rays[3][2] = {{&Plane.pt1, &Plane.vn1}, {&Plane.pt2, &Plane.vn2}, {&Plane.pt3, &Plane.vn3}};
  // The points are collected locally and copied only after the last check, which keeps Shown
  // untouched on failure.
  TVector3f p[3];
  for (int i = 0; i < 3; ++i) {
    const TSysFacet* f = Model.Facets.PickFacet(*rays[i][0], *rays[i][1], /*MarkFlags=*/0, /*ForwardOnly=*/false);
    if (!f || !LineTriangleIntersect3f(*rays[i][0], *rays[i][1], f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                       f->Vertex[2]->Position(), p[i]))
      return false;
  }
  // For picks at (0, 0, 0), (3, 0, 0) and (0, 3, 0) the cross product is (0, 0, 9), so the normal
  // is (0, 0, 1) and the centre (1, 1, 0). The order of the picks decides which way the normal
  // points.
  const TVector3f cross = VectorCross3f(VectorSub3f(p[1], p[0]), VectorSub3f(p[2], p[0]));
  if (VectorLength3f(cross) <= 1e-9f) return false;
  for (int i = 0; i < 3; ++i) Shown.Points[i] = p[i];
  Shown.Centre = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 1.0f / 3.0f);
  Shown.Normal = VectorNormalize3f(cross);
  Shown.Section.reset(SliceModelByPlane(&Model, Shown.Centre, Shown.Normal));
  Shown.Radius = 0;
  // A plane without a section still counts as derived, with a radius of 0.
  if (!Shown.Section) return true;
  // Only the contour at the picks is the plane's; the model may cross the
  // plane elsewhere too.
  TvoSlice* keep = NearestSliceInLayer(*Shown.Section, p[0]);
  // The contours to drop are listed first, because removing them inside the loop would change the
  // layer while it is being walked.
  std::vector<TvoSlice*> others;
  for (TvoSlice* s : *Shown.Section)
    if (s != keep) others.push_back(s);
  for (TvoSlice* s : others) {
    Shown.Section->Remove(s);
    delete s;
  }
  if (keep)
    for (const TvoSliceVertex* v : *keep)
      Shown.Radius = std::max(Shown.Radius, VectorDistance3f(v->Position, Shown.Centre));
  return true;
}
