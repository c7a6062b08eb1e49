/*
 * Traces an ear channel through a model as a row of slice centres, smooths it into a centre line
 * and finds the steps where the channel starts and ends. TraceFromStart runs the passes in order:
 * TraceChannel fills the raw samples, FilterChannel averages them into FilteredCentres and
 * FilteredDirections, and FindChannelEnds slices along that line to set StartStep and EndStep.
 * ComputeUpVector then needs EndStep. The filtered directions point back to the start, against the
 * tracing direction, and the lookup methods work on the filtered line.
 */
#include "hearing/shell/OExtractChannelUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/shell/OExtractChannelGeometry.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/PointerList.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace extractchannel_detail {

// The next vertex of V's contour; a closed slice's last vertex goes on to its
// first.
const TvoSliceVertex* NextOnContour(const TvoSlice& Slice, const TvoSliceVertex* V) {
  if (V->Next) return V->Next;
  // A lone vertex would be its own neighbour at distance 0, so it gets none and WeightedCentre
  // gives it the weight 1.
  return Slice.Closed && Slice.Count > 1 ? Slice.First : nullptr;
}

// The weighted contour centre over the vertices that Keep accepts: each
// weighted by the length of its edge to the next contour vertex (1 without
// one), divided by the weight sum only when that exceeds 1; the origin when
// no vertex is accepted. Found tells whether one was.
template <class Keep>
TVector3f WeightedCentre(const TvoSlice& Slice, Keep&& keep, bool& Found) {
  double sx = 0, sy = 0, sz = 0, w = 0;
  Found = false;
  for (const TvoSliceVertex* v : Slice) {
    if (!keep(v)) continue;
    Found = true;
    // The edge counts in full even when keep rejects the vertex at its far end. With weight 3 at x
    // = 0 and weight 1 at x = 3 the centre lies at 3 / 4 = 0.75, so unevenly spaced vertices do
    // not pull it towards the denser side.
    const TvoSliceVertex* next = NextOnContour(Slice, v);
    const double weight = next ? double(VectorDistance3f(v->Position, next->Position)) : 1.0;
    sx += weight * v->Position.X;
    sy += weight * v->Position.Y;
    sz += weight * v->Position.Z;
    w += weight;
  }
  if (w > 1) {
    sx /= w;
    sy /= w;
    sz /= w;
  }
  return {float(sx), float(sy), float(sz)};
}

}  // namespace extractchannel_detail

TOExtractChannel::TOExtractChannel() : LockTransform(IdentityMatrix4x4f) {
  for (auto& c : Collisions) {
    c = std::make_unique<TpuCollisionDetectionComponentA>();
    c->Selection = false;
    c->CollisionSpeed = false;
    c->ShowSmallCollisions = false;
    // InitialPlacement and PrepareCollision set the method that is really used, one detector each.
    c->CollisionMethod = cmUnknown;
  }
  // The models exist from the start, so the collision methods can use them without a null check.
  for (auto& m : CollisionModels) m = std::make_unique<TSysModel>();
}

TOExtractChannel::~TOExtractChannel() = default;

void TOExtractChannel::SetStartStep(int32_t Value) {
  // The step is not held against the traced length or the other end here; readers clamp it to the
  // filtered centres themselves.
  Value = std::clamp(Value, 0, kMaxStep);
  if (Value == StartStep) return;
  StartStep = Value;
  if (OnStepsChanged) OnStepsChanged();
}

void TOExtractChannel::SetEndStep(int32_t Value) {
  Value = std::clamp(Value, 0, kMaxStep);
  if (Value == EndStep) return;
  EndStep = Value;
  if (OnStepsChanged) OnStepsChanged();
}

int32_t TOExtractChannel::ClampToFiltered(int32_t I) const {
  const int32_t last = int32_t(FilteredCentres.size()) - 1;
  // With no centres this returns 0, which is not a valid index, so callers must test for an empty
  // list first.
  return std::clamp(I, 0, std::max(last, 0));
}

TVector3f TOExtractChannel::DirectionAt(int32_t I) const {
  if (FilteredDirections.empty()) return {0, 1, 0};
  // The clamp also serves short channels, for which FilterChannel stores one direction that then
  // answers for every step.
  return FilteredDirections[size_t(std::clamp(I, 0, int32_t(FilteredDirections.size()) - 1))];
}

float TOExtractChannel::GaugeProgress() const { return Gauge ? float(Gauge->GetProgress()) : 0.0f; }

void TOExtractChannel::SetGaugeProgress(float Value) const {
  if (Gauge) Gauge->SetProgress(int32_t(std::nearbyint(Value)));
}

void TOExtractChannel::Advance(float Start, float& Done, float Step) const {
  // The sum is kept as a float and the gauge set from it, so rounding does not build up: steps of
  // 0.4 from 0 show 0, 1, 1 for 0.4, 0.8 and 1.2.
  Done += Step;
  SetGaugeProgress(Start + Done);
}

// ---------------------------------------------------------------------------
// Tracing

void TOExtractChannel::TraceChannel(TSysModel& Model, float Share) {
  using namespace extractchannel_detail;
  ChannelSamples.clear();
  SampleDirections.clear();
  const int32_t n = std::max(Settings.NumberSteps, 0);
  const int32_t k = std::max(Settings.NumSamplesDirectionTracing, 1);
  const float start = GaugeProgress();
  float done = 0;
  const float step = n > 0 ? Share / float(n) : 0.0f;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  // p moves the slice plane along d, while cp is the last accepted centre that the contours are
  // judged by. The two are kept apart, so a sideways shift of the centre does not move the plane.
  TVector3f p = TraceStartPoint, d = TraceStartDirection, cp = TraceStartPoint;
  const float radius = Settings.SliceRadius;
  // Every step slices the same model.
  TPlaneSlicer slicer(Model);
  // The test allows one sample more than NumberSteps; a missing slice ends the trace earlier.
  while (int32_t(ChannelSamples.size()) <= n) {
    Advance(start, done, step);
    p = VectorAdd3f(p, VectorScale3f(d, Settings.StepLength));
    const std::unique_ptr<TvoSliceLayer> layer(slicer.Slice(p, d));
    if (!layer || layer->Count == 0) break;
    float best = kFarAway;
    TVector3f candidate{};
    for (const TvoSlice* slice : *layer) {
      bool found = false;
      // Only vertices near the last centre count, so far parts of a large contour, such as the
      // outer shell's, do not draw the centre away.
      const TVector3f c = WeightedCentre(
          *slice, [&](const TvoSliceVertex* v) { return VectorDistance3f(v->Position, cp) < radius; }, found);
      const float dist = VectorDistance3f(c, cp);
      if (dist < best) {
        best = dist;
        candidate = c;
      }
    }
    TVector3f centre = candidate;
    // Limits a jump: the centre then moves just 1 towards the candidate. With a limit of 2, a last
    // centre at the origin and a candidate at (5, 0, 0), the sample becomes (1, 0, 0).
    if (VectorDistance3f(cp, candidate) > float(Settings.MaxSampleDistance))
      centre = VectorAdd3f(cp, VectorNormalize3f(VectorSub3f(candidate, cp)));
    ChannelSamples.push_back(centre);
    SampleDirections.push_back(d);
    const size_t count = ChannelSamples.size();
    // Until more than k samples exist, the start direction is kept. With k = 3 and 4 samples, the
    // direction runs from sample 1 to the midpoint of samples 2 and 3, which damps the noise of
    // single slices.
    if (count > size_t(k)) {
      const TVector3f m = VectorMidpoint3f(ChannelSamples[count - 2], ChannelSamples[count - 1]);
      d = VectorNormalize3f(VectorSub3f(m, ChannelSamples[count - size_t(k)]));
    }
    cp = centre;
  }
  FilterChannel();
  SetGaugeProgress(start + Share);
}

// Moving average over w samples: 10 samples with w = 3 give 8 centres, where centre i covers
// samples i to i + 2. Fewer samples than w give no centres and no directions.
void TOExtractChannel::FilterChannel() {
  FilteredCentres.clear();
  FilteredDirections.clear();
  const int32_t w = std::max(Settings.FilterWidth, 1);
  const int32_t n = int32_t(ChannelSamples.size());
  for (int32_t i = 0; i + w <= n; ++i) {
    double sx = 0, sy = 0, sz = 0;
    for (int32_t j = i; j < i + w; ++j) {
      sx += ChannelSamples[size_t(j)].X;
      sy += ChannelSamples[size_t(j)].Y;
      sz += ChannelSamples[size_t(j)].Z;
    }
    FilteredCentres.push_back({float(sx / w), float(sy / w), float(sz / w)});
  }
  const int32_t m = int32_t(FilteredCentres.size());
  if (m == 0) return;
  const int32_t k = std::max(Settings.NumSamplesDirectionRefine, 1);
  if (m <= k) {
    // Too short for the refined directions: one direction for the whole
    // channel, from its last filtered centre back to its first, in the sense
    // of the refined ones; a single centre takes the reverse of the last
    // tracing direction.
    TVector3f d;
    if (m > 1)
      d = VectorNormalize3f(VectorSub3f(FilteredCentres.front(), FilteredCentres.back()));
    else if (!SampleDirections.empty())
      d = VectorNormalize3f(VectorNegate3f(SampleDirections.back()));
    else
      d = VectorNormalize3f(VectorNegate3f(TraceStartDirection));
    FilteredDirections.push_back(d);
    return;
  }
  for (int32_t i = k; i < m; ++i) {
    const TVector3f d = VectorNormalize3f(VectorSub3f(FilteredCentres[size_t(i - k)], FilteredCentres[size_t(i)]));
    // The first direction also stands for the k centres before it, which have no centre k steps
    // back. With 8 centres and k = 3 it is stored 4 times, and the other four centres add one
    // each.
    const int32_t times = i == k ? k + 1 : 1;
    for (int32_t t = 0; t < times; ++t) FilteredDirections.push_back(d);
  }
  // Leaves the list one entry longer than the centres.
  FilteredDirections.push_back(FilteredDirections.back());
}

// Walks the filtered line and ends the channel one step before the first missing slice or the
// first slice whose nearest contour is open. StartStep becomes the first step whose walls run
// nearly along the channel; if there is none, it keeps its value.
void TOExtractChannel::FindChannelEnds(TSysModel& Model, float Share) {
  using namespace extractchannel_detail;
  const int32_t m = int32_t(FilteredCentres.size());
  const float start = GaugeProgress();
  float done = 0;
  const float step = m > 0 ? Share / float(m) : 0.0f;
  // Used when no slice ends the channel. It counts raw samples and can exceed the last filtered
  // centre, which is why readers clamp EndStep.
  int32_t end = int32_t(ChannelSamples.size()) - 1;
  bool startSet = false;
  const float maxRadius = Settings.ChannelMaxRadius;
  TPlaneSlicer slicer(Model);
  for (int32_t i = 0; i < m; ++i) {
    Advance(start, done, step);
    const TVector3f f = FilteredCentres[size_t(i)];
    const TVector3f d = VectorNormalize3f(DirectionAt(i));
    const std::unique_ptr<TvoSliceLayer> layer(slicer.Slice(f, d));
    if (!layer || layer->Count == 0) {
      end = i - 1;
      break;
    }
    float best = kFarAway;
    bool takenOpen = false;
    double takenAngle = 0;
    for (const TvoSlice* slice : *layer) {
      bool open = false;
      double angle = 0;
      bool found = false;
      const TVector3f c = WeightedCentre(
          *slice,
          [&](const TvoSliceVertex* v) {
            // One vertex at or beyond the radius marks the contour as open and is left out of its
            // centre.
            if (VectorDistance3f(v->Position, f) >= maxRadius) {
              open = true;
              return false;
            }
            const double cosine = std::clamp(double(VectorDot3f(VectorNormalize3f(v->Normal), d)), -1.0, 1.0);
            // Measures how far the wall's normal leans out of the slice plane: 0 when it is square
            // to the channel, 30 degrees when it stands at 60 degrees to it. The worst vertex
            // decides for the contour.
            angle = std::max(angle, std::fabs(90.0 - std::acos(cosine) * 180.0 / kPi));
            return true;
          },
          found);
      const float dist = VectorDistance3f(c, f);
      if (dist < best) {
        best = dist;
        takenOpen = open;
        takenAngle = angle;
      }
    }
    // Only the contour nearest to the centre line is judged, so an open contour elsewhere in the
    // slice does not end the channel. An end at i = 0 gives -1, which SetEndStep raises to 0.
    if (takenOpen) {
      end = i - 1;
      break;
    }
    if (takenAngle < double(Settings.MaxSliceChannelAngle) && !startSet) {
      SetStartStep(i);
      startSet = true;
    }
  }
  SetEndStep(end);
  ComputeUpVector(Model);
  SetGaugeProgress(start + Share);
}

void TOExtractChannel::ComputeUpVector(TSysModel& Model) {
  using namespace extractchannel_detail;
  if (FilteredCentres.empty() || FilteredDirections.empty()) return;
  const int32_t i = ClampToFiltered(EndStep);
  const TVector3f e = FilteredCentres[size_t(i)];
  const TVector3f dir = VectorNormalize3f(DirectionAt(i));
  {
    const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&Model, e, dir));
    TVector3f axis;
    // Without a contour at the end step the earlier up vector stays.
    if (layer && NearestContourAxis(*layer, e, axis)) ChannelUpVector = axis;
  }
  // A principal axis has no preferred sense, so the sign is taken from the model. The cut removes
  // the side towards the channel start, and the vector is made to point to the mean vertex of what
  // remains.
  const std::unique_ptr<TSysModel> work = CutByPlane(Model, e, dir);
  if (work->Vertices.Count > 0 && VectorDot3f(VectorSub3f(VertexCentre(*work), e), ChannelUpVector) < 0)
    ChannelUpVector = VectorNegate3f(ChannelUpVector);
  // Applied after the sign is settled, so that the setting reverses the result instead of being
  // undone by the test above.
  if (Settings.FlipUpDownVector) ChannelUpVector = VectorNegate3f(ChannelUpVector);
}

// Replaces the raw samples by the full contour centres at the filtered planes, with no radius
// limit. Sample i then belongs to filtered centre i, but the list is shorter when a slice is
// missing. The filtered lists stay as they are.
void TOExtractChannel::ResliceChannel(TSysModel& Model) {
  using namespace extractchannel_detail;
  ChannelSamples.clear();
  SampleDirections.clear();
  TPlaneSlicer slicer(Model);
  for (size_t i = 0; i < FilteredCentres.size(); ++i) {
    const TVector3f f = FilteredCentres[i];
    const TVector3f d = VectorNormalize3f(DirectionAt(int32_t(i)));
    const std::unique_ptr<TvoSliceLayer> layer(slicer.Slice(f, d));
    if (!layer || layer->Count == 0) break;
    float best = kFarAway;
    TVector3f nearest{};
    for (const TvoSlice* slice : *layer) {
      bool found = false;
      const TVector3f c = WeightedCentre(
          *slice, [](const TvoSliceVertex*) { return true; }, found);
      const float dist = VectorDistance3f(c, f);
      if (dist < best) {
        best = dist;
        nearest = c;
      }
    }
    ChannelSamples.push_back(nearest);
    SampleDirections.push_back(d);
  }
}

void TOExtractChannel::TraceFromStart(TSysModel& Model, const TVector3f& Point, const TVector3f& InwardDirection,
                                      float TraceShare, float EndsShare) {
  TraceStartPoint = Point;
  TraceStartDirection = InwardDirection;
  HasPickedPoint = true;
  TraceChannel(Model, TraceShare);
  FilterChannel();
  FindChannelEnds(Model, EndsShare);
  ComputeUpVector(Model);
  // Set last, as the placement and fill methods refuse to work until it is true.
  Traced = true;
}

void TOExtractChannel::GetChannelPoint(float Percent, TVector3f& Point, TVector3f& Direction) const {
  Point = {0, 0, 0};
  Direction = {0, 1, 0};
  const int32_t m = int32_t(FilteredCentres.size());
  // Written as a negated range so that NaN is refused too. On refusal the caller gets the origin
  // and (0, 1, 0).
  if (!(Percent >= 0 && Percent <= 100) || !HasPickedPoint || !Traced || m == 0) return;
  const int32_t e = std::min(m - 1, EndStep);
  if (StartStep >= e - 1) return;
  // Stops one short of the end because the direction below also reads index + 1. With StartStep 2
  // and e = 12, 100 percent gives 9 + 2 = 11, and 50 percent gives 4.5, rounded to the even 4, so
  // 6.
  const int32_t index = int32_t(std::nearbyint(float(e - StartStep - 1) * Percent / 100.0f)) + StartStep;
  Point = FilteredCentres[size_t(index)];
  Direction = VectorNormalize3f(VectorSub3f(FilteredCentres[size_t(index)], FilteredCentres[size_t(index + 1)]));
}

// Searches the steps from StartStep to EndStep alone. Equal distances keep the earlier step, and 0
// is returned when there is no channel.
int32_t TOExtractChannel::NearestChannelStep(const TVector3f& Point) const {
  if (EndStep < StartStep || FilteredCentres.empty()) return 0;
  float best = extractchannel_detail::kFarAway;
  int32_t result = 0;
  const int32_t last = ClampToFiltered(EndStep);
  for (int32_t i = ClampToFiltered(StartStep); i <= last; ++i) {
    const float d = VectorDistance3f(FilteredCentres[size_t(i)], Point);
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}
