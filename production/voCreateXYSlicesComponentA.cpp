#include "production/voCreateXYSlicesComponentA.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/wyOffsetComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/search/FacetRayTreeUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TvoSliceLayerList);
WB_REGISTER_CLASS(TvoCreateXYSlicesComponentA);

TvoSliceLayerList::TvoSliceLayerList() = default;
TvoSliceLayerList::~TvoSliceLayerList() = default;

void TvoSliceLayerList::Add(std::unique_ptr<TvoSliceLayer> Layer) { Items.push_back(std::move(Layer)); }

void TvoSliceLayerList::Clear() { Items.clear(); }

namespace {

// A run that ends early with a result of -1 and its text, as opposed to
// the exceptions of the called routines, which pass through.
struct TXYSlicesFailure {
  std::string Text;
};

// In every outcome the gauge ends at 0 and a failed run leaves no layers.
class TXYSlicesRunGuard {
 public:
  TXYSlicesRunGuard(TGauge* Gauge, TvoCreateXYSlicesComponentA& Component) : gauge_(Gauge), component_(Component) {}
  ~TXYSlicesRunGuard() {
    if (gauge_) gauge_->SetProgress(0);
    if (!succeeded_) component_.ClearSlices();
  }
  TXYSlicesRunGuard(const TXYSlicesRunGuard&) = delete;
  TXYSlicesRunGuard& operator=(const TXYSlicesRunGuard&) = delete;
  void Succeeded() { succeeded_ = true; }

 private:
  TGauge* gauge_;
  TvoCreateXYSlicesComponentA& component_;
  bool succeeded_ = false;
};

void StepXYSlicesGauge(TGauge* Gauge) {
  if (Gauge) Gauge->SetProgress(Gauge->GetProgress() + 1);
}

// Cuts Model in place, removing the side the normal points to.
void CutOffsetByPlane(TSysModel& Model, const TVector3f& Point, const TVector3f& Normal) {
  TwyPlaneCutComponentA cut;
  cut.IModel = nullptr;
  cut.OModel = &Model;
  cut.MergeDistance = 0;
  cut.PlanePoint = Point;
  cut.PlaneNormal = Normal;
  cut.Execute();
}

// Six times the enclosed volume, summed in double: positive when the
// facets face outward.
double SignedVolume6(const TSysModel& Model) {
  double sum = 0;
  for (const TSysFacet* f : Model.Facets) {
    const TVector3d a = Vector3fTo3d(f->Vertex[0]->Position()), b = Vector3fTo3d(f->Vertex[1]->Position()),
                    c = Vector3fTo3d(f->Vertex[2]->Position());
    sum += a.X * (b.Y * c.Z - b.Z * c.Y) - a.Y * (b.X * c.Z - b.Z * c.X) + a.Z * (b.X * c.Y - b.Y * c.X);
  }
  return sum;
}

// A height as a message shows it: up to four decimals, '.' whatever the
// locale.
std::string FormatXYSlicesHeight(float Z) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, double(Z), std::chars_format::fixed, 4).ptr;
  std::string out(text, end);
  while (out.size() > 1 && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

TvoCreateXYSlicesComponentA::TvoCreateXYSlicesComponentA()
    : OffsetModel_(std::make_unique<TSysModel>()),
      Slices_(std::make_unique<TvoSliceLayerList>()),
      CorrectedSlices_(std::make_unique<TvoSliceLayerList>()) {}

TvoCreateXYSlicesComponentA::~TvoCreateXYSlicesComponentA() = default;

void TvoCreateXYSlicesComponentA::ClearSlices() {
  Slices_->Clear();
  CorrectedSlices_->Clear();
}

int32_t TvoCreateXYSlicesComponentA::Execute() {
  ObjectCorrected_ = false;
  LargestCorrection_ = 0;
  if (ProgressGauge) {
    ProgressGauge->SetMinValue(0);
    ProgressGauge->SetProgress(0);
  }
  TXYSlicesRunGuard guard(ProgressGauge, *this);
  try {
    Run();
  } catch (const TXYSlicesFailure& failure) {
    MessageText = failure.Text;
    return -1;
  }
  MessageText.clear();
  guard.Succeeded();
  return 0;
}

void TvoCreateXYSlicesComponentA::Run() {
  ClearSlices();
  OffsetModel_->Clear();
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) throw TXYSlicesFailure{"OModel = nil"};
  const float firstExpected = FirstHeightWithinModel(*OModel);

  {
    TwyOffsetComponentA offset;
    offset.IModel = OModel;
    offset.OModel = OffsetModel_.get();
    offset.Offset = HeadRadius_;
    if (offset.Execute() == -1) throw TXYSlicesFailure{"failed to rebuild offset surface component"};
  }
  TSysModel& model = *OffsetModel_;

  HighestZ_ = -100000;
  LowestZ_ = 100000;
  float reach = 0;
  if (model.Facets.Count > 0)
    for (const TSysVertex* v : model.Vertices) {
      HighestZ_ = std::max(HighestZ_, v->Z);
      LowestZ_ = std::min(LowestZ_, v->Z);
      reach = std::max(reach, VectorLength3f(v->Position()));
    }
  float top = HighestZ_;
  bool capped = false;
  if (MaxHeight >= 0 && MaxHeight < HighestZ_) {
    top = MaxHeight;
    capped = true;
  }

  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  model.Facets.FlipFacets();
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.Facets.AndFlags(~1u);
  // A ray that starts on the surface is cast again from just outside it.
  // The offset chain's facets face outward, so after the flip their
  // normals point into the solid, and stepping along them would start the
  // second ray inside, so that points the tool reaches were "corrected";
  // the outside is taken from the offset's orientation instead.
  OutsideSign_ = SignedVolume6(model) < 0 ? -1.0f : 1.0f;

  const float r = std::max(ArmRadius_, std::max(ProbeRadius_, HeadRadius_));
  // Beyond the offset's bounding sphere and the widest tool part no ray
  // meets the offset, so a correction still stepping out there has met
  // bad data and would step for ever.
  CorrectionReach_ = reach + r;
  const float angle = std::fabs(AttackAngle_);
  if (angle <= 90 && -r > LowestZ_) CutOffsetByPlane(model, {0, 0, -r}, {0, 0, -1});
  if (angle >= 90 && capped && top + r < HighestZ_) CutOffsetByPlane(model, {0, 0, top + r}, {0, 0, 1});

  if (SliceDistance_ > 1e-4f && ProgressGauge)
    ProgressGauge->SetMaxValue(static_cast<int32_t>(std::clamp(std::ceil(2.0 * top / SliceDistance_), -2.0e9, 2.0e9)));

  // Each height's section is the plane cut's, taken from the facets near
  // that height only.
  const TParallelPlaneSlicer slicer(model, {0, 0, 1});
  for (float z = 0; z <= top;) {
    if (z > LowestZ_) {
      std::unique_ptr<TvoSliceLayer> layer(slicer.Slice({0, 0, z}));
      if (!AllowMultipleSlices) KeepLargestSlice(*layer);
      if (RemoveSelfIntersections) UntangleLayer(*layer);
      Slices_->Add(std::move(layer));
    }
    StepXYSlicesGauge(ProgressGauge);
    const float next = z + SliceDistance_;
    // A spacing lost in the height's rounding would slice the same height
    // for ever.
    if (next == z) throw TXYSlicesFailure{"slice distance too small for the height of the model"};
    z = next;
  }

  // Freed on every way out: it is only of use while the layers are corrected.
  struct TRayTreeRelease {
    std::unique_ptr<TFacetRayTree>& Tree;
    ~TRayTreeRelease() { Tree.reset(); }
  } release{RayTree_};
  if (CorrectSlices) RayTree_ = std::make_unique<TFacetRayTree>(model.Facets);
  for (const std::unique_ptr<TvoSliceLayer>& layer : Slices_->Items) {
    CorrectLayer(*layer);
    StepXYSlicesGauge(ProgressGauge);
  }
  // A broken offset surface (the offset chain can answer with a few stray
  // facets) gives no layer at all; milling nothing would be reported as
  // done.
  if (CorrectedSlices_->Count() == 0 && !std::isnan(firstExpected))
    throw TXYSlicesFailure{"no milling layer was made, although the model reaches through the height " +
                           FormatXYSlicesHeight(firstExpected) + " (the offset surface has " +
                           std::to_string(model.Facets.Count) + " facets)"};
}

float TvoCreateXYSlicesComponentA::FirstHeightWithinModel(const TSysModel& Model) const {
  float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
  if (Model.Facets.Count > 0)
    for (const TSysVertex* v : Model.Vertices) {
      lowest = std::min(lowest, v->Z);
      highest = std::max(highest, v->Z);
    }
  const float limit = MaxHeight >= 0 ? std::min(MaxHeight, highest) : highest;
  // The heights of the slicing loop, formed the same way.
  for (float z = 0; z <= limit;) {
    if (z > lowest && z < highest) return z;
    const float next = z + SliceDistance_;
    if (next == z) break;
    z = next;
  }
  return std::numeric_limits<float>::quiet_NaN();
}

void TvoCreateXYSlicesComponentA::CleanSlice(TvoSlice& Slice) const {
  if (SmoothSlices || SimplifySlices) {
    std::unique_ptr<TssaSplineSelection> points = TssaSplineSelection::Create();
    points->Closed = true;
    points->CutFacets = true;
    for (const TvoSliceVertex* v : Slice) {
      auto point = std::make_unique<TssaClosestSelection>();
      point->Point = v->Position;
      point->HitPoint = v->Position;
      point->Found = true;
      points->Points.push_back(std::move(point));
    }
    syslist::DeleteAll(Slice);
    if (SimplifySlices) points->SimplifyClosed(SimplifyDistance_);
    // The curve needs two points and a closed one three to enclose
    // anything; fewer stay as they are.
    if (SmoothSlices && points->PointCount() >= 3) {
      TqeCatmullRomSpline curve;
      for (const auto& point : points->Points) curve.AddControlPoint(point->HitPoint);
      curve.SetClosed(true);
      TSysVertexObjectList samples{true};
      float length = 0;
      curve.Evaluate(length, samples, SmoothDistance_);
      for (int32_t i = 0; i < samples.Count(); ++i) Slice.Append(new TvoSliceVertex(samples.Get(i)->Position()));
    } else {
      for (const auto& point : points->Points) Slice.Append(new TvoSliceVertex(point->HitPoint));
    }
  }
  RemoveZigzags(Slice);
  SoftenSharpCorners(Slice, RemoveSharpEdges_);
  RemoveZigzags(Slice);
}

TVector3f TvoCreateXYSlicesComponentA::AttackDirection(const TVector3f& Radial) const {
  const double t = (90 - std::fabs(double(AttackAngle_))) * 2 * std::numbers::pi / 360;
  if (std::fabs(std::cos(t)) < 1e-4) return VectorNormalize3f({0, 0, static_cast<float>(std::sin(t))});
  const float length = VectorLength3f(Radial);
  return VectorNormalize3f({Radial.X, Radial.Y, static_cast<float>(std::tan(t) * length)});
}

TVector3f TvoCreateXYSlicesComponentA::OutsideNormal(const TSysFacet* F) const {
  return VectorScale3f(VectorNormalize3f(F->Normal), OutsideSign_);
}

TSysFacet* TvoCreateXYSlicesComponentA::CastRay(const TVector3f& P, const TVector3f& D, TVector3f& Hit) const {
  TSysFacet* facet = nullptr;
  RayTree_->IntersectSegment(P, D, facet, Hit);
  return facet;
}

namespace {

// True exactly when the line through Q along +x crosses the slice on both
// sides, an even number of times on each. (An odd count, a point inside a
// single contour, answers False: the rule is kept as the milling paths
// were made with it.)
bool IsEnclosedBySlice(const TVector3f& Q, const TvoSlice& Slice, std::vector<float>& Scratch) {
  Scratch.clear();
  LineCrossingsOfSlice2D(Q, {1, 0, 0}, Slice, Scratch);
  int32_t before = 0, after = 0;
  for (float t : Scratch) (t < 0 ? before : after) += 1;
  return before > 0 && after > 0 && before % 2 == 0 && after % 2 == 0;
}

}  // namespace

bool TvoCreateXYSlicesComponentA::IsEnclosedByCorrectedLayers(const TVector3f& Q, const TVector3f& D) const {
  if (std::fabs(D.Z) <= 1e-4f) return false;
  const float step = SliceDistance_ / std::fabs(D.Z);
  std::vector<float> scratch;
  int32_t j = 0;
  for (auto layer = CorrectedSlices_->Items.rbegin(); layer != CorrectedSlices_->Items.rend(); ++layer, ++j) {
    const TVector3f q = VectorAdd3f(Q, VectorScale3f(D, static_cast<float>(j) * step));
    for (const TvoSlice* slice : **layer)
      if (IsEnclosedBySlice(q, *slice, scratch)) return true;
  }
  return false;
}

TVector3f TvoCreateXYSlicesComponentA::CorrectPoint(const TVector3f& P, const TVector3f& Radial, const TVector3f& D) {
  ObjectCorrected_ = true;
  LayerCorrected_ = true;

  std::vector<float> candidates;
  if (std::fabs(D.Z) > 1e-4f) {
    const float step = SliceDistance_ / std::fabs(D.Z);
    std::vector<float> crossings;
    int32_t j = 0;
    for (auto layer = CorrectedSlices_->Items.rbegin(); layer != CorrectedSlices_->Items.rend(); ++layer, ++j) {
      const TVector3f q = VectorAdd3f(P, VectorScale3f(D, static_cast<float>(j) * step));
      for (const TvoSlice* slice : **layer) {
        crossings.clear();
        LineCrossingsOfSlice2D(q, Radial, *slice, crossings);
        for (float t : crossings)
          if (t >= 0) candidates.insert(std::upper_bound(candidates.begin(), candidates.end(), t), t);
      }
    }
  }

  float s = 0;
  size_t i = 0;
  TVector3f u = P, hit;
  for (;;) {
    // The last candidate is never tried: from it on, or from 0 without
    // candidates, the position steps outward.
    if (int64_t(i) >= int64_t(candidates.size()) - 1) {
      const float next = s + CorrectionStep_;
      // Past the reach nothing can be hit; a step lost in the rounding of s
      // would never get there.
      if (next > CorrectionReach_ || next == s)
        throw TXYSlicesFailure{"the tool-attack correction found no free position for the contour point (" +
                               std::to_string(P.X) + ", " + std::to_string(P.Y) + ", " + std::to_string(P.Z) +
                               ") within the reach of the offset surface"};
      s = next;
      u = VectorAdd3f(P, VectorScale3f(Radial, s));
      if (!CastRay(u, D, hit) && !IsEnclosedByCorrectedLayers(u, D)) break;
    } else {
      s = candidates[i++];
      u = VectorAdd3f(P, VectorScale3f(Radial, s));
      const TSysFacet* f = CastRay(u, D, hit);
      if (!f) break;
      if (!CastRay(VectorAdd3f(u, VectorScale3f(OutsideNormal(f), 0.01f)), D, hit)) break;
      if (!IsEnclosedByCorrectedLayers(u, D)) break;
    }
  }
  LargestCorrection_ = std::max(LargestCorrection_, VectorLength3f(VectorSub3f(u, P)));
  return u;
}

void TvoCreateXYSlicesComponentA::CorrectLayer(TvoSliceLayer& Layer) {
  for (TvoSlice* slice : Layer) CleanSlice(*slice);

  auto corrected = std::make_unique<TvoSliceLayer>();
  LayerCorrected_ = false;
  for (const TvoSlice* slice : Layer) {
    auto out = std::make_unique<TvoSlice>();
    out->Closed = slice->Closed;
    for (const TvoSliceVertex* v : *slice) {
      const TVector3f p = v->Position;
      const TVector3f flat{p.X, p.Y, 0};
      const TVector3f radial = VectorLength3f(flat) < 1e-8f ? TVector3f{1, 0, 0} : VectorNormalize3f(flat);
      const TVector3f d = AttackDirection(radial);
      // Without the correction the ray's answer changes nothing.
      if (!CorrectSlices) {
        out->Append(new TvoSliceVertex(p));
        continue;
      }
      TVector3f hit;
      TSysFacet* f = CastRay(p, d, hit);
      // A ray that starts on the surface it hits is cast again from just
      // off that surface.
      if (f && VectorSqrDistance3f(p, hit) < 1e-5f)
        f = CastRay(VectorAdd3f(p, VectorScale3f(OutsideNormal(f), 0.01f)), d, hit);
      out->Append(new TvoSliceVertex(f || IsEnclosedByCorrectedLayers(p, d) ? CorrectPoint(p, radial, d) : p));
    }
    if (out->Count > 0) corrected->Add(out.release());
  }
  if (LayerCorrected_ && RemoveSelfIntersections) UntangleLayer(*corrected);
  AddAxisCrossings(*corrected);
  if (corrected->First && corrected->First->First) CorrectedSlices_->Add(std::move(corrected));
}
