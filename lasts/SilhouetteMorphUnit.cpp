/*
 * Extracts a model's outline into a sketch and later deforms the model by the difference between
 * two such outlines. Extraction stores a subdivided polyline together with the plane it was drawn
 * in. The morph takes the first such polyline of each sketch, turns its smoothed copy into a space
 * curve, and pairs short pieces of both curves by their fraction of the length. Both curves pass
 * through one plane matrix, so just their 2-D shapes are compared.
 */
#include "lasts/SilhouetteMorphUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/ecSplineExtractorComponentA.h"
#include "meshops/niMorphUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

constexpr float kSilhouettePairStep = 0.5f;

T2DPrimitiveSubdividedPolyline* SilhouetteFirstOutline(const TSysSketch& sketch) {
  for (T2DPrimitive* p : *sketch.SketchPrimitives)
    if (auto* l = dynamic_cast<T2DPrimitiveSubdividedPolyline*>(p)) return l;
  return nullptr;
}

// The smooth copy as a spline in space through the plane matrix.
std::unique_ptr<TSysSpline> SilhouetteSpaceCurve(T2DPrimitiveSubdividedPolyline& line, const TMatrix4x4f& m) {
  // The smoothed copy is built only when absent, so whoever changes the spacing has to refresh it,
  // as SetSilhouetteSmoothing does.
  if (!line.Smoothed) line.UpdateSmoothed();
  std::unique_ptr<TSysSpline> s = PolyLineToSpline(*line.Smoothed);
  for (TSysVertex* v : s->Points()) v->SetPosition(PointTransform4x4f(v->Position(), m));
  return s;
}

}  // namespace

void ExtractSilhouetteInto(TSysModel& Model, const TVector3f& Direction, TSysSketch& Source, TGauge* Gauge,
                           int32_t ProgressFrom, int32_t ProgressTo) {
  TecSplineExtractorComponentA extractor;
  extractor.OModel = &Model;
  extractor.ProgressGauge = Gauge;
  extractor.ProgressStart = ProgressFrom;
  extractor.ProgressEnd = ProgressTo;
  extractor.TraceRadius = 0.5f;
  extractor.EdgeRadius = 0.5f;
  extractor.KeepPointCloud = true;
  extractor.ContourDirection = Direction;
  extractor.SplineType = sptContour;
  extractor.CreateSketch = true;
  extractor.PolylineMaxDeviation = 0.04f;
  extractor.Execute();
  // Source has not been touched yet, so without a result it keeps its previous outline and plane.
  if (!extractor.Polyline || !extractor.Sketch) return;
  auto line = std::make_unique<T2DPrimitiveSubdividedPolyline>();
  line->SetAreaWidth(Source.GetWidth());
  line->SetAreaHeight(Source.GetHeight());
  // The extractor is local to this call, so the sketch receives its own copy of the polyline.
  line->Assign(*extractor.Polyline);
  line->SetDrawLineWidth(2);
  line->SetThinLine(true);
  Source.SketchPrimitives->Clear();
  Source.SketchPrimitives->Add(std::move(line));
  CopySilhouettePlane(*extractor.Sketch, Source);
}

void CopySilhouettePlane(const TSysSketch& From, TSysSketch& To) {
  To.PlaneOrigin = From.PlaneOrigin;
  To.AxisU = From.AxisU;
  To.AxisV = From.AxisV;
}

void SetSilhouetteSmoothing(TSysSketch& Sketch, float Spacing) {
  for (T2DPrimitive* p : *Sketch.SketchPrimitives)
    if (auto* l = dynamic_cast<T2DPrimitiveSubdividedPolyline*>(p)) {
      l->SmoothSpacing = Spacing;
      l->UpdateSmoothed();
    }
}

int32_t MorphModelToSilhouette(TSysModel& Model, TSysSketch& Source, TSysSketch& Target) {
  TniMorph_LinePairs morph;
  morph.Planar = true;
  const TVector3f n = VectorNormalize3f(VectorCross3f(Source.AxisU, Source.AxisV));
  morph.PlaneNormal = n;
  T2DPrimitiveSubdividedPolyline* from = SilhouetteFirstOutline(Source);
  T2DPrimitiveSubdividedPolyline* to = SilhouetteFirstOutline(Target);
  if (from && to) {
    // The morph projects onto the plane through the world origin: the lines
    // are laid into that plane (Source's origin moved along n).
    const TVector3f origin = Source.PlaneOrigin;
    // With n = (0, 0, 1) an origin of (3, 4, 7) becomes (3, 4, 0). The matrix must be read while
    // this shifted origin is set.
    Source.PlaneOrigin = VectorSub3f(origin, VectorScale3f(n, VectorDot3f(origin, n)));
    TMatrix4x4f m;
    Source.GetPlaneMatrix(m);
    Source.PlaneOrigin = Target.PlaneOrigin;
    const std::unique_ptr<TSysSpline> a = SilhouetteSpaceCurve(*from, m);
    const std::unique_ptr<TSysSpline> b = SilhouetteSpaceCurve(*to, m);
    const float la = SplineLength(*a), lb = SplineLength(*b);
    // The longer outline sets the count: lengths 20 and 30 give 60 steps, of 0.333 on one and 0.5
    // on the other, which keeps k at the same fraction of both.
    const int32_t count = static_cast<int32_t>(std::max(la / kSilhouettePairStep, lb / kSilhouettePairStep));
    if (a->FirstPoint && b->FirstPoint) {
      TVector3f a0 = a->FirstPoint->Position(), b0 = b->FirstPoint->Position();
      // Each pair starts where the previous one ended, so the pairs form an unbroken chain; 60
      // steps add 59 pairs.
      for (int32_t k = 1; k < count; ++k) {
        TVector3f pa{}, pb{};
        SplinePointAtLength(*a, pa, la * float(k) / float(count));
        SplinePointAtLength(*b, pb, lb * float(k) / float(count));
        morph.AddPair(a0, pa, b0, pb);
        a0 = pa;
        b0 = pb;
      }
    }
  }
  // This runs even when no pair was added, and the returned count lets the caller tell that case
  // apart.
  morph.MorphModel(Model);
  return morph.Count;
}
