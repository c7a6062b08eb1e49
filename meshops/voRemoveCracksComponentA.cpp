/*
 * Applies the item list to the output model, starting at the start index or at the nearest earlier
 * item that holds a cache. Each pass copies the model into the item's cache, then marks facets
 * (curve, paint) or cuts along a plane. Marked facets are deleted and one hole closer, shared by
 * the whole run, fills the gap near the point it is handed; the plane branch closes its own cut.
 * An item works on the model its predecessor left, so snapped hits are taken afresh in its pass,
 * and facet pointers are dropped once the model changes.
 */
#include "meshops/voRemoveCracksComponentA.h"

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

// A rim vertex counts as lying in the cutting plane within this height,
// the planar closer's own tolerance.
constexpr double kSeamTolerance = 0.05;

// The progress of one run: a position in gauge units that moves by steps.
class TRunProgress {
 public:
  TRunProgress(TGauge* Gauge, int32_t Start) : gauge_(Gauge), position_(Start) { Show(); }
  void SetStep(double Step) { step_ = Step; }
  void Advance() {
    position_ += step_;
    Show();
  }
  void MoveTo(double Position) {
    position_ = Position;
    Show();
  }

 private:
  // Rounds only what is shown; position_ keeps its fraction, so small steps add up. From 0 to 100
  // with three items the step is 16.67 and the gauge shows 17, 33, 50, 67, 83, 100.
  void Show() const {
    if (gauge_) gauge_->SetProgress(static_cast<int32_t>(std::nearbyint(position_)));
  }
  TGauge* gauge_;
  double position_;
  double step_ = 0;
};

// The boundary loops of the model that lie in the plane, as chains of free
// vertices at their positions: once the planar closer has filled them they
// are the seams between the old surface and the cap. The closer may merge
// rim vertices away, so the chains hold copies, not the model's vertices.
struct TSeam {
  TObjectListOf<TSysVertex> Points{true};
  // The same copies as in Points, in loop order. Declared after Points, so it is destroyed before
  // them.
  TSysEdgeVertexPtrList Chain;
};

// Has to run between the cut and the planar closer: before the cut the loops do not exist, and
// after the closer they are filled. Normal must have unit length, or the tolerance is not a
// distance.
std::vector<std::unique_ptr<TSeam>> SeamsInPlane(TSysModel& Model, const TVector3f& Point, const TVector3f& Normal) {
  std::vector<std::unique_ptr<TSeam>> seams;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  Model.FindBoundaries();
  for (TSysEdgeVertexPtrList* loop : Model.Boundaries) {
    if (loop->Count < 3) continue;
    bool inPlane = true;
    // One vertex off the plane rejects the loop: heights 0, 0.02 and 0.06 fail at the third. The
    // negated <= also rejects a NaN height.
    for (TSysVertex* v : *loop)
      if (!(std::fabs(VectorDot3f(VectorSub3f(v->Position(), Point), Normal)) <= kSeamTolerance)) {
        inPlane = false;
        break;
      }
    if (!inPlane) continue;
    auto seam = std::make_unique<TSeam>();
    for (TSysVertex* v : *loop) {
      auto* copy = new TSysVertex(v->Position());
      seam->Points.Add(copy);
      seam->Chain.Add(copy);
    }
    seam->Chain.SetCircular(true);
    seams.push_back(std::move(seam));
  }
  Model.Boundaries.Clear();
  return seams;
}

}  // namespace

int32_t TvoRemoveCracksComponentA::Execute() {
  TRunProgress progress(ProgressGauge, ProgressStart);
  MessageText.clear();
  if (IModel && OModel && IModel != OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (OModel->IsPointCloud()) {
    MessageText = "voRemoveCracksComponentA does not work on point clouds";
    return -1;
  }
  TSysModel& model = *OModel;

  TvoSelectionComponentA work;
  work.OModel = &model;
  TvoSelectionComponentA picks;
  picks.OModel = &model;
  TqeCloseHolesComponentC closer;
  closer.OModel = &model;
  model.Facets.AndFlags(~wfMark40);

  // The first item to apply, then back to the nearest one with a cache.
  int32_t index = StartItem < Count ? StartItem : 0;
  TRemoveCrackPtr* item = ItemAt(index);
  // With caches on items 0 and 1 and a start index of 3, this walks back to item 1, and items 1,
  // 2, 3 and onwards are applied. Without a cache on the way it stops at the first item and the
  // model is used as it stands.
  while (item && !item->Cache && item->Prev) {
    item = item->Prev;
    --index;
  }
  if (item && item->Cache) model.Assign(*item->Cache);
  const int32_t left = Count - index;
  // Two steps per item, one after marking and one after closing: four items over 0 to 100 give
  // 12.5 each. Plane items take only the second, and MoveTo at the end makes up the difference.
  progress.SetStep(left > 0 ? double(ProgressEnd - ProgressStart) / (2.0 * left) : double(ProgressEnd - ProgressStart));

  for (; item; item = item->Next) {
    item->Cache = std::make_unique<TSysModel>();
    item->Cache->Assign(model);
    item->Cache->FreeVertexFacetLinks();

    // The closer outlives the pass, so every setting is written again; one left out would carry
    // over from the previous item.
    closer.HoleCloseType = stAutomaticSingle;
    closer.SmoothGrid = item->SmoothGrid;
    closer.SmoothGridWindow = item->WindowSize;
    closer.PercentageEdgeLength = item->EdgeLength;
    closer.RefineSelection = item->RefineClosure;
    closer.DecimateSelection = item->DecimateClosure;
    closer.DecimatePercentage = static_cast<float>(item->Percentage);
    closer.NumExtendSelection = item->Extends;
    closer.DecimateBeforeRefine = item->DecimateFirst;

    work.AutoGridSize = DynamicCubeGridSize;
    work.UpdateGridSize();
    work.ClearSelections();

    bool deleted = false;
    if (TssaSplineSelection* curve = item->SplineSel.get()) {
      const int32_t n = curve->PointCount();
      // Reverse has no effect on an open curve. With four points a reversed closed curve is picked
      // in the order 3, 2, 1, 0.
      const bool backwards = curve->Closed && item->Reverse;
      for (int32_t k = 0; k < n; ++k) {
        TssaClosestSelection& point = *curve->Points[static_cast<size_t>(backwards ? n - 1 - k : k)];
        // The drawn ray is shot again at the current model. A ray that misses leaves the point's
        // former HitPoint and Found in place.
        TssaSelectionPtr* pick = picks.StoreClosest(point.Point, point.Direction);
        if (const auto* snapped = pick->DataAs<TssaClosestSelection>(); snapped && snapped->Found) {
          point.HitPoint = snapped->HitPoint;
          point.Found = true;
        }
      }
      TssaSelectionPtr* op =
          work.MarkSpline(/*Unselect=*/false, curve->Closed, /*SelectSmallest=*/false, curve->CutFacets, curve->Radius,
                          curve->SplineParameter, picks, ssaef_Facets, /*RoundEnds=*/false, /*DragParameter=*/0,
                          /*DragScaleFactor=*/0.1f, /*PointSize=*/0.5f, /*Precision=*/0.01f);
      progress.Advance();
      if (auto* made = op->DataAs<TssaSplineSelection>(); made && made->Samples) {
        // A swap, so the item takes the new samples and its former ones go to the work selection,
        // which is cleared for the next item.
        std::swap(curve->Samples, made->Samples);
        // The samples' facets are those of a model that changes next.
        for (int32_t s = 0; s < curve->Samples->Count(); ++s) curve->Samples->Get(s)->LinkTarget = nullptr;
      }
      deleted = DeleteSelectedFacets(model);
      curve->RebuildSpline(IModel);
      // The picks point at facets the deletion may have freed.
      for (const auto& point : curve->Points) point->HitFacet = nullptr;
      if (deleted && n > 0) closer.SetHolePoint(curve->Points[0]->HitPoint);
    } else if (TssaPaintSelection* paint = item->PaintSel.get()) {
      progress.Advance();
      std::vector<TssaClosestSelection*> strokes;
      // The replay adds the strokes in list order, so the k-th made stroke belongs to strokes[k].
      // A non-null result also means strokes is not empty, which strokes[0] below relies on.
      if (TssaPaintSelection* made = ReplayPaintStrokes(work, *paint, strokes)) {
        size_t k = 0;
        for (TssaSelectionPtr* s = made->ClosestSelections->First; s && k < strokes.size(); s = s->Next, ++k)
          if (const auto* snapped = s->DataAs<TssaClosestSelection>()) {
            strokes[k]->HitPoint = snapped->HitPoint;
            strokes[k]->Found = snapped->Found;
            strokes[k]->HitFacet = nullptr;
          }
        deleted = DeleteSelectedFacets(model);
        if (deleted) closer.SetHolePoint(strokes[0]->HitPoint);
      }
    } else if (const TRemoveCrackPlaneCut* plane = item->PlaneCut.get()) {
      const TVector3f* rays[3][2] = {
          {&plane->pt1, &plane->vn1}, {&plane->pt2, &plane->vn2}, {&plane->pt3, &plane->vn3}};
      TVector3f q[3];
      bool found = true;
      // If one of the three rays misses, the item is passed over without a message and the run
      // goes on.
      for (int k = 0; k < 3; ++k) {
        const auto* snapped = picks.StoreClosest(*rays[k][0], *rays[k][1])->DataAs<TssaClosestSelection>();
        if (!snapped || !snapped->Found) {
          found = false;
          break;
        }
        q[k] = snapped->HitPoint;
      }
      if (found) {
        // The order of the picks sets the side that is cut off: (0,0,0), (1,0,0), (0,1,0) give the
        // normal (0,0,1), and Reverse turns it to (0,0,-1).
        TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(q[1], q[0]), VectorSub3f(q[2], q[0])));
        if (item->Reverse) n = VectorScale3f(n, -1);
        const TVector3f centroid = VectorScale3f(VectorAdd3f(VectorAdd3f(q[0], q[1]), q[2]), 1.0f / 3.0f);
        TvoLocalPlaneCutComponentA cut;
        cut.OModel = &model;
        cut.PlaneNormal = n;
        cut.PickPoint = q[0];
        // This ray lies in the plane of the picks. Wherever it hits, a plane through the hit with
        // normal n is therefore the picked plane, as Offset stays 0.
        cut.RayDirection = VectorNormalize3f(VectorSub3f(centroid, q[0]));
        if (cut.Execute() >= 0) {
          const auto seams = SeamsInPlane(model, q[0], n);
          float mean = 0, deviation = 0;
          model.Facets.GetEdgeLengthStats(mean, deviation);
          TkuClosePlanarHoleComponentA cap;
          cap.OModel = &model;
          cap.PlanePoint = q[0];
          cap.PlaneNormal = n;
          cap.EdgeLengthStatistics = elsConstantValues;
          // Measured after the cut: a mean side of 1.0 with a deviation of 0.25 allows cap edges
          // up to 1.5.
          cap.MaxEgdeLength = 2 * deviation + mean;
          if (cap.Execute() == -1) throw Exception(Captions[CaptionPlane]);
          for (const auto& seam : seams) {
            TSmoothEdgeFilletRequest request;
            request.Model = &model;
            request.Edge = &seam->Chain;
            request.Radius = 2.5f;
            MakeSmoothEdgeFillet(request)->Execute();
          }
          TibSubModelSelectionComponentA keep;
          keep.OModel = &model;
          keep.Mode = 1;
          keep.ReferencePoint = q[0];
          if (keep.Execute() == -1) throw Exception(Captions[CaptionPlane]);
        }
      }
    }

    // 62 is 0x3E, so bits 1 to 5 survive, while bit 0 and the marks 0x40 and 0x80 are cleared
    // before the closer runs.
    model.Vertices.AndFlags(62);
    // deleted stays false for plane items and for items that removed nothing, so the closer never
    // looks for a hole that was not made.
    if (deleted && closer.Execute() == -1) {
      MessageText = "could not rebuild qeCloseHolesComponentA";
      break;
    }
    progress.Advance();
    // StoreClosest adds to picks and MarkSpline takes the whole list; picks left here would become
    // control points of the next curve.
    picks.ClearSelections();
  }

  progress.MoveTo(ProgressEnd);
  return MessageText.empty() ? 0 : -1;
}

TssaPaintSelection* TvoRemoveCracksComponentA::ReplayPaintStrokes(TvoSelectionComponentA& Work,
                                                                  const TssaPaintSelection& Paint,
                                                                  std::vector<TssaClosestSelection*>& Strokes) {
  Strokes.clear();
  // An item read from a file may come without its strokes.
  if (Paint.ClosestSelections)
    for (TssaSelectionPtr* op = Paint.ClosestSelections->First; op; op = op->Next)
      if (auto* d = op->DataAs<TssaClosestSelection>()) Strokes.push_back(d);
  if (Strokes.empty()) return nullptr;
  TssaSelectionPtr* op =
      Work.MarkPaint(/*Unselect=*/false, Strokes[0]->Point, Strokes[0]->Direction, Paint.PaintRadius, ssaef_Facets);
  auto* made = op ? op->DataAs<TssaPaintSelection>() : nullptr;
  if (!made) return nullptr;
  // Starts at 1 because MarkPaint has already made stroke 0.
  for (size_t k = 1; k < Strokes.size(); ++k)
    made->AddStroke(/*Unselect=*/false, Strokes[k]->Point, Strokes[k]->Direction, Paint.PaintRadius, ssaef_Facets);
  return made;
}
