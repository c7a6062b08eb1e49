#include "geometry/CorvanePointCloudUnit.h"

#include <cmath>
#include <limits>
#include <memory>

#include "foundation/util/GaugeUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

constexpr const char* kNoSlice = "Error: Unable to convert to Corvane point cloud (No slice found)";
constexpr const char* kNoClosedSlice = "Error: Unable to convert to Corvane point cloud (No closed slice found)";
constexpr const char* kBadStep = "Error: Unable to convert to Corvane point cloud (step must be positive)";

// A step that does not move x on (zero, negative, NaN, or lost in the
// rounding of x) would slice the same plane for ever.
bool Advances(float X, float Step) { return Step > 0.0f && X + Step > X; }

// The longest closed slice of the layer, the first of equal ones; nil when
// none is closed.
const TvoSlice* LongestClosedSlice(const TvoSliceLayer& Layer) {
  const TvoSlice* best = nullptr;
  float bestLength = 0.0f;
  for (TvoSlice* s : Layer) {
    if (!s->Closed) continue;
    const float length = s->Length();
    if (!best || length > bestLength) {
      best = s;
      bestLength = length;
    }
  }
  return best;
}

// The section as an open polygon running once round it, counter-clockwise
// seen from +x.
std::unique_ptr<TSysSpline> SectionSpline(const TvoSlice& Slice, float& Length) {
  std::unique_ptr<TSysSpline> spline(Slice.ToSpline());
  spline->AddPoint(spline->FirstPoint->Position());
  spline->SetClosed(/*Value=*/false);
  Length = SplineLength(*spline);
  TVector3f m, q;
  spline->GetCenter(m);
  SplinePointAtLength(*spline, q, Length / 4.0f);
  const TVector3f turn = VectorCross3f(VectorSub3f(spline->FirstPoint->Position(), m), VectorSub3f(q, m));
  if (turn.X < 0.0f) spline->Reverse();
  return spline;
}

// The lowest crossing with the plane y = 0; without one, the control point
// nearest to that plane.
TVector3f SeamPoint(const TSysSpline& Spline) {
  TList* crossings = SplinePlaneIntersections(Spline, {0, 0, 0}, {0, 1, 0});
  TVector3f seam{1000, 1000, 1000};
  const int32_t n = crossings->Count();
  for (int32_t i = 0; i < n; ++i) {
    TVector3f p;
    PointListItem(*crossings, i, p);
    if (p.Z < seam.Z) seam = p;
  }
  FreePointList(crossings);
  if (n > 0) return seam;
  seam = {0, 100000, 0};
  for (TSysVertex* v : Spline.Points())
    if (std::fabs(v->Y) < std::fabs(seam.Y)) seam = v->Position();
  return seam;
}

}  // namespace

void ConvertToCorvanePointCloud(TSysModel& Model, TSysModel& Target, int32_t PointsPerSlice, float CoarseStep,
                                float FineZone, float FineStep, TGauge* Gauge, int32_t ProgressFrom,
                                int32_t ProgressTo) {
  float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
  for (TSysVertex* v : Model.Vertices) {
    minX = std::fmin(minX, v->X);
    maxX = std::fmax(maxX, v->X);
  }
  if (Model.Vertices.Count == 0) minX = maxX = 0.0f;
  // Both steps are checked at the largest x they can be added to, before
  // anything changes.
  const float reach = std::fmax(std::fabs(minX), std::fabs(maxX));
  if (!Advances(reach, CoarseStep) || (FineZone > 0.0f && !Advances(reach, FineStep))) throw Exception(kBadStep);

  if (Gauge) Gauge->SetProgress(ProgressFrom);
  Target.Clear();
  TBorrowedVertexFacetLinks links(Model);
  float x = FineZone > 0.0f ? minX + FineStep : minX + CoarseStep;
  while (x < maxX - CoarseStep / 2.0f) {
    SetGaugeFraction(ProgressFrom, ProgressTo, Gauge, (x - minX) / (maxX - minX));
    float length = 0.0f;
    std::unique_ptr<TSysSpline> spline;
    {
      std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&Model, {x, 0, 0}, {1, 0, 0}));
      if (layer->Count == 0) throw Exception(kNoSlice);
      const TvoSlice* slice = LongestClosedSlice(*layer);
      if (!slice) throw Exception(kNoClosedSlice);
      spline = SectionSpline(*slice, length);
    }
    TSysVertex* v;
    float dist, s0;
    TVector3f q;
    ClosestPointOnSplineEx(*spline, SeamPoint(*spline), v, dist, s0, q);
    for (int32_t k = 0; k < PointsPerSlice; ++k) {
      float s = s0 + static_cast<float>(k) / static_cast<float>(PointsPerSlice) * length;
      while (s > length) s -= length;
      TVector3f p;
      SplinePointAtLength(*spline, p, s);
      Target.AddVertex(p);
    }
    x = minX + FineZone > x ? x + FineStep : x + CoarseStep;
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
}
