#include "scanproc/registration/ewRegistrationComponentA.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/math/RigidParamsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/Profiler.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"

WB_REGISTER_CLASS(TewRegistrationComponentA);

namespace {

constexpr uint32_t kRegistrationComponentABoundaryFlag = 0x40;
constexpr float kRegistrationComponentAStereoQuality = 30;
constexpr double kRegistrationComponentATinyDistance = 1e-10;
// Start distances up to this (mm) count as a model lying on the destination.
constexpr double kRestDistance = 1e-6;

// The profiler slots that time the steps of a run.
enum : int32_t { kTimeTotal = 40, kTimeStart, kTimeRough, kTimeNeighbours, kTimeOptimise, kTimeQuality };

// Times its scope in a profiler slot, however the scope is left.
struct TTimedStep {
  int32_t Slot;
  TTimedStep(int32_t slot, const char* caption) : Slot(slot) { ProfilerStart(slot, caption); }
  ~TTimedStep() { ProfilerStop(Slot); }
  TTimedStep(const TTimedStep&) = delete;
  TTimedStep& operator=(const TTimedStep&) = delete;
};

double RegistrationComponentASignOf(double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// Deletes the facets carrying flag $40 with the vertices they leave alone.
void DeleteFlaggedFacets(TSysModel& m) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> flagged;
  for (TSysFacet* f : m.Facets)
    if (f->Flags & kRegistrationComponentABoundaryFlag) flagged.push_back(f);
  for (TSysFacet* f : flagged) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
}

bool AnySelected(const TSysModel& m) {
  for (const TSysFacet* f : m.Facets)
    if (f->Flags & 1) return true;
  return false;
}

void CopyModel(TSysModel& source, TSysModel& copy, bool selectedOnly) {
  if (selectedOnly && AnySelected(source))
    copy.AssignSelected(source, 0, /*ClearVertexMarks=*/false);
  else
    copy.Assign(source);
}

}  // namespace

// While the destination itself is searched, its vertex flags as they were
// (the boundary test rewrites several bits); on destruction they are put
// back, the facets' boundary marks taken off and the search cube freed, so
// that the destination is left as it was found, also by a failing run.
class TewRegistrationComponentA::TDestinationState {
 public:
  explicit TDestinationState(TSysModel& Model) : model_(Model) {
    flags_.reserve(static_cast<size_t>(Model.Vertices.Count));
    for (const TSysVertex* v : Model.Vertices) flags_.push_back(v->Flags);
  }
  ~TDestinationState() {
    // The marked facets are those with a marked corner; with the links
    // still built they are found from the corners.
    const bool links = model_.LinksBuilt;
    size_t i = 0;
    for (TSysVertex* v : model_.Vertices) {
      if (links && (v->Flags & kRegistrationComponentABoundaryFlag))
        for (TSysFacet* f : v->Facets) f->Flags &= ~kRegistrationComponentABoundaryFlag;
      if (v->Flags != flags_[i]) v->Flags = flags_[i];
      ++i;
    }
    if (!links)
      for (TSysFacet* f : model_.Facets) f->Flags &= ~kRegistrationComponentABoundaryFlag;
    model_.Facets.FreeSearchCube();
  }
  TDestinationState(const TDestinationState&) = delete;
  TDestinationState& operator=(const TDestinationState&) = delete;

 private:
  TSysModel& model_;
  std::vector<uint32_t> flags_;
};

// ---------------------------------------------------------------------------

TEvalRegistration::TEvalRegistration(TSysModel& AMoving, int32_t ActiveCount, TSysModel& ADestination)
    : Destination(ADestination) {
  for (TSysVertex* v : AMoving.Vertices) {
    if (static_cast<int32_t>(Samples_.size()) >= ActiveCount) break;
    if (v->Tag == 0) Samples_.push_back(v->Position());
  }
  DataCount = ActiveCount;
  Sigma.assign(static_cast<size_t>(std::max(ActiveCount, 0)), 1.0);
}

TEvalRegistration::TEvalRegistration(std::vector<TVector3f> ASamples, TSysModel& ADestination)
    : Destination(ADestination), Samples_(std::move(ASamples)) {
  DataCount = static_cast<int32_t>(Samples_.size());
  Sigma.assign(Samples_.size(), 1.0);
}

void TEvalRegistration::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  Evaluate(params, residuals, nullptr);
}

void TEvalRegistration::ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                                       TdResid_da& derivatives) {
  Evaluate(params, residuals, &derivatives);
}

void TEvalRegistration::Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives) {
  std::fill(residuals.begin(), residuals.end(), NoHitValue);
  if (derivatives)
    for (auto& row : *derivatives) std::fill(row.begin(), row.end(), 0.0);
  const TMatrix4x4d m = RigidParamsToMatrix4x4d(params.data());
  TMatrix4x4d dm[6];
  if (derivatives) RigidParamsDerivatives4x4d(params.data(), dm);
  TFacetSearchCubeAbstract* cube = Destination.Facets.GetSearchCube();
  const bool atStart =
      StartHits != nullptr && std::all_of(params.begin(), params.end(), [](double a) { return a == 0; });
  const size_t count = std::min(Samples_.size(), residuals.size());
  for (size_t i = 0; i < count; ++i) {
    const TVector3d p = Vector3fTo3d(Samples_[i]);
    const TVector3d q = PointTransform4x4d(p, m);
    TSysFacet* facet = nullptr;
    TVector3f cf{};
    double d = 0;
    if (atStart && i < StartHits->size()) {
      const TRegistrationHit& hit = (*StartHits)[i];
      facet = hit.Facet, cf = hit.Point, d = hit.Distance;
    } else {
      d = cube->FindClosestInRadius(Vector3dTo3f(q), facet, cf, static_cast<float>(CutOff));
    }
    if (facet != nullptr && (facet->Flags & kRegistrationComponentABoundaryFlag) == 0) {
      const double s = RegistrationComponentASignOf(d);
      const TVector3d diff = VectorSub3d(q, Vector3fTo3d(cf));
      residuals[i] = VectorLength3d(diff) * s;
      if (derivatives) {
        if (std::fabs(d) < kRegistrationComponentATinyDistance) d = kRegistrationComponentATinyDistance;
        std::vector<double>& row = (*derivatives)[i];
        for (int j = 0; j < 6; ++j)
          row[static_cast<size_t>(j)] = s / std::fabs(d) * VectorDot3d(diff, PointTransform4x4d(p, dm[j]));
      }
    }
  }
}

// ---------------------------------------------------------------------------

void TewRegistrationComponentA::DeclareProperties(TPropertyTable<TewRegistrationComponentA>& p) {
  WB_FIELD(Mean);
  WB_FIELD(Std);
  WB_FIELD(MeanAbs);
  WB_FIELD(MaxIterations);
  WB_FIELD(CutOff);
  WB_FIELD(SamplePercentage);
  p.Field("RoughRegistration", &Self::RoughRegistrationOn);
  WB_FIELD(OnlyStereoPoints);
  WB_FIELD(OnlySelectedFacets);
  WB_FIELD(OnlySelectedFacetsOrAll);
  WB_FIELD(CalculateQC);
  WB_FIELD(NormalCheck);
}

TewRegistrationComponentA::TewRegistrationComponentA() = default;
TewRegistrationComponentA::~TewRegistrationComponentA() = default;

void TewRegistrationComponentA::MarkStereoFacets(TSysModel& Model) {
  if (Model.Vertices.Count == 0) throw Exception("Failed to register models.");
  Model.Vertices.AndFlags(~1u);
  for (TSysFacet* f : Model.Facets) f->Flags &= ~1u;
  for (TSysVertex* v : Model.Vertices) {
    const auto* d = dynamic_cast<const TScanData*>(v->Data.Get());
    if (d == nullptr) throw Exception("No extended scan data present.");
    if (d->ScanQuality == kRegistrationComponentAStereoQuality) v->Flags |= 1;
  }
  int32_t marked = 0;
  for (TSysFacet* f : Model.Facets)
    if ((f->Vertex[0]->Flags & 1) && (f->Vertex[1]->Flags & 1) && (f->Vertex[2]->Flags & 1)) {
      f->Flags |= 1;
      ++marked;
    }
  if (marked == 0) throw Exception("No facets with stereo points.");
}

bool TewRegistrationComponentA::NeedsMovingCopy() const {
  const bool rough = RoughRegistrationOn && VectorLength3f(InputMatchPoint) > 0 && VectorLength3f(DestMatchPoint) > 0;
  if (rough || CalculateQC || NormalCheck >= -1) return true;
  // A copy of only the selected facets, or one without the flagged facets,
  // holds other vertices than the output model.
  const bool selected = OnlySelectedFacets || OnlySelectedFacetsOrAll;
  for (const TSysFacet* f : OModel->Facets)
    if ((f->Flags & kRegistrationComponentABoundaryFlag) || (selected && (f->Flags & 1))) return true;
  return false;
}

bool TewRegistrationComponentA::CanSearchDestination() const {
  // A copy would hold every facet where it lies: a whole copy (no stereo
  // restriction, no selection), nothing to delete, and a shift that adds -0
  // (+0 would turn a coordinate's -0 into +0). A facet carrying the search
  // mark, which the cube clears, is left to a copy too.
  const bool selected = OnlySelectedFacets || OnlySelectedFacetsOrAll;
  if (OnlyStereoPoints || (selected && AnySelected(*Destination)) || OModel == Destination) return false;
  for (const float a : {DestMatchPoint.X, DestMatchPoint.Y, DestMatchPoint.Z})
    if (a != 0 || std::signbit(a)) return false;
  // A cube the caller built stays theirs: it may have other cells than the
  // one the search builds.
  if (Destination->Facets.SearchCube) return false;
  for (const TSysFacet* f : Destination->Facets)
    if (f->Flags & (kRegistrationComponentABoundaryFlag | vfSearchCubeMark)) return false;
  return true;
}

void TewRegistrationComponentA::PrepareWorkCopies(bool CopyMoving) {
  BoundaryMarked_ = false;
  const bool selected = OnlySelectedFacets || OnlySelectedFacetsOrAll;
  MovingCopy_.reset();
  MovingPoints_.clear();
  DestCopy_.reset();
  DestinationState_.reset();
  if (CopyMoving) {
    MovingCopy_ = std::make_unique<TSysModel>();
    CopyModel(*OModel, *MovingCopy_, selected);
  }
  if (CanSearchDestination()) {
    DestinationState_ = std::make_unique<TDestinationState>(*Destination);
    Dest_ = Destination;
  } else {
    DestCopy_ = std::make_unique<TSysModel>();
    Dest_ = DestCopy_.get();
    CopyDestination(selected);
  }
  if (MovingCopy_) {
    DeleteFlaggedFacets(*MovingCopy_);
    MovingCopy_->BuildVertexFacetLinks(/*UsePool=*/true);
  }
}

void TewRegistrationComponentA::CopyDestination(bool Selected) {
  if (!OnlyStereoPoints) {
    CopyModel(*Destination, *DestCopy_, Selected);
  } else if (Selected) {
    // The stereo copy below takes the place of a copy of the selection; the
    // corners of the selected facets keep the mark that copy leaves on them.
    for (TSysFacet* f : Destination->Facets)
      if (f->Flags & 1)
        for (TSysVertex* c : f->Vertex) c->Flags |= 1;
  }
  if (OnlyStereoPoints) {
    TSysVertex* first = Destination->Vertices.First;
    if (!ScanDataOf(first)) {
      DestCopy_->Assign(*Destination);
    } else {
      TSysModel stereo;
      stereo.Assign(*Destination);
      MarkStereoFacets(stereo);
      DestCopy_->AssignSelected(stereo, 0, /*ClearVertexMarks=*/false);
    }
  }
  DeleteFlaggedFacets(*DestCopy_);
}

void TewRegistrationComponentA::MarkDestinationBoundary() {
  TijPointCloudQualityComponentA marker;
  marker.OModel = Dest_;
  marker.MarkBoundaryFacets();
}

void TewRegistrationComponentA::CreateNeighborList(int32_t Step, double ACutOff) {
  TSysModel* m = MovingCopy_.get();
  if (m) {
    m->Vertices.AndFlags(~1u);
    for (TSysFacet* f : m->Facets) f->Flags &= ~1u;
    for (TSysVertex* v : m->Vertices) v->Tag = 1;
  }
  ActiveCount = 0;
  StartHits_.clear();
  Samples_.clear();
  if (OnlyStereoPoints && !ScanDataOf(m ? m->Vertices.First : OModel->Vertices.First))
    throw Exception("No extended data present in input model.");
  if (!BoundaryMarked_) MarkDestinationBoundary();
  if (m) m->BuildVertexFacetLinks(/*UsePool=*/true);
  TFacetSearchCubeAbstract* cube = Dest_->Facets.GetSearchCube();
  // V is the copy's vertex at P, or null without a copy (and so without
  // the normal test).
  auto trySample = [&](const TVector3f& p, TSysVertex* v) {
    TSysFacet* facet = nullptr;
    TVector3f c{};
    const double d = cube->FindClosestInRadius(p, facet, c, static_cast<float>(ACutOff));
    if (facet == nullptr || std::fabs(d) > std::fabs(ACutOff) || (facet->Flags & kRegistrationComponentABoundaryFlag))
      return;
    if (v && NormalCheck >= -1) {
      TVector3f n{};
      EstimateVertexNormalWeighted(v, 2, n);
      if (!(VectorDot3f(n, facet->Normal) > NormalCheck)) return;
    }
    if (v) v->Tag = 0;
    ++ActiveCount;
    StartHits_.push_back({facet, c, d});
    Samples_.push_back(p);
  };
  int64_t k = 0;
  if (m) {
    for (TSysVertex* v : m->Vertices)
      if (k++ % Step == 0) trySample(v->Position(), v);
  } else {
    for (const TVector3f& p : MovingPoints_)
      if (k++ % Step == 0) trySample(p, nullptr);
  }
}

TParameterVector TewRegistrationComponentA::DoOptimization() {
  TEvalRegistration eval(Samples_, *Dest_);
  eval.CutOff = CutOff;
  eval.StartHits = &StartHits_;
  TijOptimization opt(&eval, TParameterVector(6, 0.0));
  opt.MaxIterations = MaxIterations;
  opt.InitialLambda = 0.1;
  opt.MinRelativeImprovement = 0;
  opt.AnalyticDerivatives = true;
  opt.DerivativeStep = 0.001;
  opt.Gauge = ProgressGauge;
  opt.ProgressStart = 20;
  opt.ProgressEnd = 98;
  try {
    TParameterVector result = opt.Optimize();
    Std = opt.RMS;
    return result;
  } catch (const EOptimizationError&) {
    // Normal equations without full rank. Samples lying on the destination
    // already have zero residuals and zero derivatives: the model is at
    // rest and stays where it is. Anything else (a flat or round patch that
    // leaves a motion free) has no answer, and the identity handed back as
    // a fit would pass for a registration.
    const bool atRest = std::all_of(StartHits_.begin(), StartHits_.end(),
                                    [](const TRegistrationHit& h) { return std::fabs(h.Distance) <= kRestDistance; });
    if (!atRest)
      throw Exception(
          "The registration is undetermined: the sampled points do not fix every motion (a flat or "
          "rotationally symmetric region).");
    Std = 0;
    return TParameterVector(6, 0.0);
  }
}

void TewRegistrationComponentA::ApplyParams(const TParameterVector& Params) {
  const TMatrix4x4f t = Matrix4x4dTo4x4f(RigidParamsToMatrix4x4d(Params.data()));
  // After the fit only the quality check measures the moved copy again.
  if (CalculateQC) MovingCopy_->TransformBy(t, /*TransformCornerNormals=*/true);
  Transform = MatrixMultiply4x4f(t, Transform);
}

void TewRegistrationComponentA::CalcQC() {
  // The check marks the caller's destination itself (its boundary marks on
  // vertices and facets); a later registration onto it would take those
  // marks for its own and drop the marked facets, so every flag goes back.
  struct TFlagsKept {
    TSysModel& Model;
    std::vector<uint32_t> Vertices, Facets;
    explicit TFlagsKept(TSysModel& m) : Model(m) {
      for (const TSysVertex* v : m.Vertices) Vertices.push_back(v->Flags);
      for (const TSysFacet* f : m.Facets) Facets.push_back(f->Flags);
    }
    ~TFlagsKept() {
      size_t i = 0;
      for (TSysVertex* v : Model.Vertices)
        if (i < Vertices.size()) v->Flags = Vertices[i++];
      i = 0;
      for (TSysFacet* f : Model.Facets)
        if (i < Facets.size()) f->Flags = Facets[i++];
    }
    TFlagsKept(const TFlagsKept&) = delete;
    TFlagsKept& operator=(const TFlagsKept&) = delete;
  } kept(*Destination);
  TijPointCloudQualityComponentA quality;
  quality.Mode = 0;
  quality.PointCloudReference = MovingCopy_.get();
  quality.OModel = Destination;
  quality.MaxDistance = 0.5;
  quality.Selection = false;
  quality.Execute();
  Mean = quality.GetMean();
  Std = quality.Std;
  MeanAbs = quality.GetMeanAbs();
}

int32_t TewRegistrationComponentA::Execute() {
  if (OModel == nullptr) {
    MessageText = "output model is nil";
    SetProgressPercent(100);
    return 1;
  }
  if (Destination == nullptr) throw Exception("Failed to register models.");
  // One vertex in every 100 / SamplePercentage is tried: a share of 0 (or
  // one that is not a number) gives no step at all. Refused before any work,
  // so the output model stays as it is.
  if (SamplePercentage == 0 || std::isnan(SamplePercentage))
    throw Exception("The sample percentage must not be 0: no vertex would be sampled.");
  const TTimedStep total(kTimeTotal, "Total");
  // A failure puts the destination's flags back at once.
  struct TRestoreDestination {
    std::unique_ptr<TDestinationState>& State;
    ~TRestoreDestination() { State.reset(); }
  } restore{DestinationState_};
  SetProgressPercent(0);
  std::optional<TTimedStep> start(std::in_place, kTimeStart, "Opstart");
  PrepareWorkCopies(NeedsMovingCopy());
  Transform = TranslationMatrix4x4f(-InputMatchPoint.X, -InputMatchPoint.Y, -InputMatchPoint.Z);
  if (MovingCopy_) {
    MovingCopy_->TransformBy(Transform, /*TransformCornerNormals=*/true);
  } else {
    // The positions the copy's translation would give, to the bit.
    const bool moves = InputMatchPoint.X != 0 || InputMatchPoint.Y != 0 || InputMatchPoint.Z != 0;
    const TVector3f t{Transform[0][3], Transform[1][3], Transform[2][3]};
    MovingPoints_.reserve(static_cast<size_t>(OModel->Vertices.Count));
    for (const TSysVertex* v : OModel->Vertices)
      MovingPoints_.push_back(moves ? VectorAdd3f(v->Position(), t) : v->Position());
  }
  if (DestCopy_) {
    DestCopy_->Vertices.TranslateXYZ(-DestMatchPoint.X, -DestMatchPoint.Y, -DestMatchPoint.Z);
    DestCopy_->Facets.FreeSearchCube();
  }
  MarkDestinationBoundary();
  BoundaryMarked_ = true;
  start.reset();
  if (RoughRegistrationOn && VectorLength3f(InputMatchPoint) > 0 && VectorLength3f(DestMatchPoint) > 0) {
    const TTimedStep rough(kTimeRough, "RegisterRoughB");
    BoundaryMarked_ = false;
    DestinationModel = Dest_;
    SourcePoint = DestinationPoint = TVector3f{0, 0, 0};
    TSysModel region;
    region.Assign(*MovingCopy_);
    WorkModel = &region;
    Radius = 5.0f;
    CutToRegion(region);
    RoughRegistration();
    WorkModel = nullptr;
    MovingCopy_->TransformBy(Matrix, /*TransformCornerNormals=*/true);
    Transform = MatrixMultiply4x4f(Matrix, Transform);
    // The rough stage's passes leave their marks on the destination copy.
    Dest_->Vertices.AndFlags(0xFC);
    DestinationModel = nullptr;
  }
  // Every vertex is tried for 100 % or more and for a negative share; a tiny
  // share gives a step beyond any vertex count, which samples the first.
  const int32_t step = SamplePercentage > 0 && SamplePercentage < 100
                           ? static_cast<int32_t>(std::min(std::floor(100.0 / SamplePercentage), 2147483647.0))
                           : 1;
  {
    const TTimedStep neighbours(kTimeNeighbours, "CreateNeighborList");
    CreateNeighborList(step, CutOff);
  }
  // Refused here: without residuals the optimiser would hand back its start
  // as if it were a fit.
  if (ActiveCount == 0) throw Exception("No points to register within the cut-off distance.");
  {
    const TTimedStep optimise(kTimeOptimise, "DoOptimization");
    ApplyParams(DoOptimization());
  }
  if (CalculateQC)
    MovingCopy_->TransformBy(TranslationMatrix4x4f(DestMatchPoint.X, DestMatchPoint.Y, DestMatchPoint.Z), true);
  Transform =
      MatrixMultiply4x4f(TranslationMatrix4x4f(DestMatchPoint.X, DestMatchPoint.Y, DestMatchPoint.Z), Transform);
  // The quality check marks the destination in its own way.
  DestinationState_.reset();
  if (CalculateQC) {
    const TTimedStep quality(kTimeQuality, "CalcRMSError");
    CalcQC();
  } else {
    Mean = 0;
    MeanAbs = 0;
  }
  OModel->TransformBy(Transform, /*TransformCornerNormals=*/true);
  MovingCopy_.reset();
  DestCopy_.reset();
  Dest_ = nullptr;
  MovingPoints_ = {};
  SetProgressPercent(100);
  return 0;
}
