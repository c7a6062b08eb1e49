// Sub-scan alignment: sub-scan tables, pairs and groups, the two
// evaluations and the application of the fitted corrections.

#include "scanproc/ewSubscanAlignmentComponentA.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "foundation/math/RigidParamsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/Profiler.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/planning/PlanningScanProcessingUnit.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"

WB_REGISTER_CLASS(TewSubscanAlignmentComponentA);

namespace {

// A closest point on a facet with this flag bit is not trusted as a match: it makes no pair, and
// in the evaluations its residual is 0.
constexpr uint32_t kBoundaryFlag = 0x40;
constexpr float kStereoQuality = 30;
// A sub-scan with fewer stereo points than this takes part with all its points.
constexpr int32_t kMinStereoPoints = 50;
constexpr int32_t kMinLinks = 20;
// The limit is exclusive and serves twice: a sub-scan needs more than 10 vertices to be
// triangulated and more than 10 facets to be searched for pairs.
constexpr int32_t kMinSubscanElements = 10;
constexpr double kAngleTolerance = 0.01744;
constexpr double kLinearTolerance = 1;
// Lower bound of the divisor in the derivatives, for points that lie on the facet.
constexpr double kTinyDistance = 1e-10;
constexpr char kNoScanData[] = "Failed to aligne subscans. No extended scan data assigned to points.";

// The translation sits in the W column. The bottom row is taken as 0 0 0 1, so this fits rigid
// matrices but not projections.
TVector3d Apply(const TMatrix4x4d& m, const TVector3d& p) {
  return {m[0].X * p.X + m[0].Y * p.Y + m[0].Z * p.Z + m[0].W, m[1].X * p.X + m[1].Y * p.Y + m[1].Z * p.Z + m[1].W,
          m[2].X * p.X + m[2].Y * p.Y + m[2].Z * p.Z + m[2].W};
}

TMatrix4x4d Identity4x4d() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// M = Rz * Ry * Rx with the translation; and the six derivatives.
struct TRigidBlock {
  TMatrix4x4d M, Inverse;
  TMatrix4x4d D[6];
};

// The offset at counts single numbers, not blocks, so slot 2 starts at 12. D is filled only on
// request and must not be read otherwise.
TRigidBlock MakeBlock(const TParameterVector& a, size_t at, bool derivatives) {
  TRigidBlock b;
  b.M = RigidParamsToMatrix4x4d(&a[at]);
  b.Inverse = b.M;
  MatrixInvert4x4d(b.Inverse);
  if (derivatives) RigidParamsDerivatives4x4d(&a[at], b.D);
  return b;
}

void ConfigureOptimizer(TijOptimization& opt, int32_t maxIterations) {
  opt.AnalyticDerivatives = true;
  opt.DerivativeMode = 1;
  opt.DerivativeStep = 1e-6;
  opt.InitialLambda = 0.1;
  opt.MaxIterations = maxIterations;
}

// A distance of exactly 0 gives 0, so a point lying on the surface adds neither a residual nor a
// derivative.
double SignOf(double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// The array lets callers keep computed values by index beside the points and write them back in
// the same order.
std::vector<TSysVertex*> VerticesOf(TSysModel& m) {
  std::vector<TSysVertex*> v;
  v.reserve(static_cast<size_t>(m.Vertices.Count));
  for (TSysVertex* p : m.Vertices) v.push_back(p);
  return v;
}

// The facets moved with their corners: new normals and a new search cube.
void RefreshFacets(TSysModel& m) {
  m.RecalcNormals(nullptr, true, false);
  m.Facets.FreeSearchCube();
}

// The motion planner aligns the sub-scans of its prescan with a few
// iterations and a coarse cut-off.
TPlanningSubscanAlignmentPtr NewPlanningAlignment(TkuCalibrationComponentA* calibration) {
  // The deleter travels with the pointer, so the object is destroyed by code compiled here, where
  // its class is fully known.
  TPlanningSubscanAlignmentPtr alignment(new TewSubscanAlignmentComponentA(),
                                         [](TewSubscanAlignmentComponentA* a) { delete a; });
  alignment->MaxIterations = 3;
  alignment->CutOff = 1.0;
  alignment->AxisBasedAlignment = false;
  alignment->Calibration = calibration;
  return alignment;
}

void AlignPlanningScan(TewSubscanAlignmentComponentA& alignment, TSysModel& model,
                       TkuCalibrationComponentA* calibration) {
  // Without an input model Execute skips its copy and works on OModel in place. Its return code is
  // dropped, but the exception for a point without scan data is raised outside its try block and
  // still reaches the caller.
  alignment.IModel = nullptr;
  alignment.OModel = &model;
  alignment.Calibration = calibration;
  // A failed alignment leaves the points where they were.
  alignment.Execute();
}

// The comma expression performs the registration during static initialisation and yields true just
// to have a value to store.
[[maybe_unused]] const bool kPlanningRegistered =
    (RegisterPlanningSubscanAlignment({NewPlanningAlignment, AlignPlanningScan}), true);

}  // namespace

// ---------------------------------------------------------------------------
// Evaluations

TEvalSubscanAlignmentBase::TEvalSubscanAlignmentBase(TSysModelCoreListCustom& ASubscans,
                                                     std::vector<TSubscanPair>& APairs,
                                                     const std::vector<int32_t>& AGroups, int32_t AGroupCount,
                                                     const std::vector<int32_t>& ASlots, double ACutOff)
    : Subscans(ASubscans), Pairs(APairs), Groups(AGroups), GroupCount(AGroupCount), Slots(ASlots), CutOff(ACutOff) {
  // One residual per pair, all weighted alike. The axis based evaluation enlarges both in Prepare.
  DataCount = static_cast<int32_t>(Pairs.size());
  Sigma.assign(Pairs.size(), 1.0);
}

void TEvalSubscanAlignment::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  Evaluate(params, residuals, nullptr);
}

void TEvalSubscanAlignment::ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                                           TdResid_da& derivatives) {
  Evaluate(params, residuals, &derivatives);
}

void TEvalSubscanAlignment::Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives) {
  ProfilerStart(27, "TEvalSubscanAlignment.Eval");
  ++EvaluationCount;
  const int32_t n = Subscans.Count();
  std::vector<TRigidBlock> blocks(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t slot = Slots[static_cast<size_t>(k)];
    // A negative slot marks the reference of a group. It stays at identity, which ties down the
    // group; otherwise all its members could drift together without changing a distance.
    if (slot < 0) {
      blocks[static_cast<size_t>(k)].M = blocks[static_cast<size_t>(k)].Inverse = Identity4x4d();
    } else {
      blocks[static_cast<size_t>(k)] = MakeBlock(params, 6 * static_cast<size_t>(slot), derivatives != nullptr);
    }
  }
  residuals.assign(Pairs.size(), 0.0);
  // The rows are expected to have their size already. They are zeroed because terms are added to
  // them below and skipped pairs must leave a row of zeros.
  if (derivatives)
    for (auto& row : *derivatives) std::fill(row.begin(), row.end(), 0.0);
  for (size_t r = 0; r < Pairs.size(); ++r) {
    TSubscanPair& pair = Pairs[r];
    const TRigidBlock& bi = blocks[static_cast<size_t>(pair.I)];
    const TRigidBlock& bj = blocks[static_cast<size_t>(pair.J)];
    const TVector3d v = Vector3fTo3d(pair.Point);
    const TVector3d mv = Apply(bi.M, v);
    // The point goes into J's unmoved frame instead of J's mesh being moved, so the search cube
    // stays valid for all parameter values.
    const TVector3d w = Apply(bj.Inverse, mv);
    TSysFacet* facet = nullptr;
    TVector3f hf{};
    ProfilerStart(28, "DistToObject");
    const double d = Subscans.GetModel(pair.J)->Facets.GetSearchCube()->FindClosestInRadius(Vector3dTo3f(w), facet, hf,
                                                                                            static_cast<float>(CutOff));
    ProfilerStop(28);
    // Stored before the checks, so it may also be a facet that is rejected next, or null.
    pair.Facet = facet;
    // A rejected pair keeps residual 0 and a zero row. The number of residuals thus stays constant
    // while points pass in and out of the cut-off.
    if (facet == nullptr || std::fabs(d) > CutOff || (facet->Flags & kBoundaryFlag)) continue;
    const double s = SignOf(d);
    // The factor s / ad below turns diff into a signed unit vector. With d = -0.2 and diff of
    // length 0.2 it is -1 / 0.2 = -5, and -5 * diff has length 1.
    const double ad = std::max(std::fabs(d), kTinyDistance);
    const TVector3d h = Vector3fTo3d(hf);
    // Both points are compared in the common frame, where the derivatives of both matrices apply.
    const TVector3d diff = VectorSub3d(mv, Apply(bj.M, h));
    residuals[r] = s * VectorLength3d(diff);
    if (!derivatives) continue;
    std::vector<double>& row = (*derivatives)[r];
    const int32_t si = Slots[static_cast<size_t>(pair.I)], sj = Slots[static_cast<size_t>(pair.J)];
    if (si >= 0)
      for (int k = 0; k < 6; ++k)
        row[6 * static_cast<size_t>(si) + static_cast<size_t>(k)] += s / ad * VectorDot3d(diff, Apply(bi.D[k], v));
    if (sj >= 0)
      for (int k = 0; k < 6; ++k)
        row[6 * static_cast<size_t>(sj) + static_cast<size_t>(k)] -= s / ad * VectorDot3d(diff, Apply(bj.D[k], h));
  }
  ProfilerStop(27);
}

TEvalSubscanAlignmentAxisBased::TEvalSubscanAlignmentAxisBased(
    TSysModelCoreListCustom& ASubscans, std::vector<TSubscanPair>& APairs, const std::vector<int32_t>& AGroups,
    int32_t AGroupCount, const std::vector<int32_t>& ASlots, double ACutOff, TkuCalibrationComponentA& ACalibration,
    uint8_t AAxisSet, const std::vector<float>& ARotations, const TParameterVector& AInitial)
    : TEvalSubscanAlignmentBase(ASubscans, APairs, AGroups, AGroupCount, ASlots, ACutOff),
      Calibration(ACalibration),
      AxisSet(AAxisSet),
      SubscanCount(ASubscans.Count()),
      Rotations(ARotations),
      Initial(AInitial) {}

// A reference sub-scan has no rotation parameter; -1 tells the callers to use its measured
// rotation.
int32_t TEvalSubscanAlignmentAxisBased::RotationIndex(int32_t K) const {
  const int32_t slot = Slots[static_cast<size_t>(K)];
  return slot >= 0 ? 2 * slot : -1;
}

// Swing is free for the references too, and theirs are stored at the end of the vector. With 5
// sub-scans in 2 groups there are 8 parameters: slots 0 to 2 fill 0 to 5, slot -1 maps to 7 and
// slot -2 to 6.
int32_t TEvalSubscanAlignmentAxisBased::SwingIndex(int32_t K) const {
  const int32_t slot = Slots[static_cast<size_t>(K)];
  return slot >= 0 ? 2 * slot + 1 : static_cast<int32_t>(Initial.size()) + slot;
}

// Linear is 0 both on the way into scanner coordinates and on the way back, so the two directions
// agree.
TScanAxisPosition TEvalSubscanAlignmentAxisBased::Pose(const TParameterVector& A, int32_t K) const {
  TScanAxisPosition pos;
  const int32_t r = RotationIndex(K);
  pos.Rotation = r >= 0 ? static_cast<float>(A[static_cast<size_t>(r)]) : Rotations[static_cast<size_t>(K)];
  pos.Linear = 0;
  pos.Swing = static_cast<float>(A[static_cast<size_t>(SwingIndex(K))]);
  pos.AxisSet = AxisSet;
  return pos;
}

// Must run once before the first evaluation, while the sub-scans still have their original
// positions. It expresses every point in scanner coordinates under its starting pose. Later
// evaluations map from these stored values, so rounding does not build up from one iteration to
// the next.
void TEvalSubscanAlignmentAxisBased::Prepare() {
  points_.assign(static_cast<size_t>(SubscanCount), {});
  scanner_.assign(static_cast<size_t>(SubscanCount), {});
  for (int32_t k = 0; k < SubscanCount; ++k) {
    const TScanAxisPosition pose = Pose(Initial, k);
    points_[static_cast<size_t>(k)] = VerticesOf(*Subscans.GetModel(k));
    auto& s = scanner_[static_cast<size_t>(k)];
    s.resize(points_[static_cast<size_t>(k)].size());
    for (size_t i = 0; i < s.size(); ++i)
      Calibration.ObjectToScanner(Vector3fTo3d(points_[static_cast<size_t>(k)][i]->Position()), pose, s[i]);
  }
  pairScanner_.resize(Pairs.size());
  // Marks the parameters that some pair depends on. The others would have a column of zeros in the
  // derivatives and leave the equations without a unique solution.
  std::vector<bool> used(Initial.size(), false);
  for (size_t r = 0; r < Pairs.size(); ++r) {
    const TSubscanPair& pair = Pairs[r];
    Calibration.ObjectToScanner(Vector3fTo3d(pair.Point), Pose(Initial, pair.I), pairScanner_[r]);
    for (int32_t k : {pair.I, pair.J}) {
      if (RotationIndex(k) >= 0) used[static_cast<size_t>(RotationIndex(k))] = true;
      used[static_cast<size_t>(SwingIndex(k))] = true;
    }
  }
  fixedParameters_.clear();
  for (size_t i = 0; i < used.size(); ++i)
    if (!used[i]) fixedParameters_.push_back(static_cast<int32_t>(i));
  // Each unused parameter gets an extra residual that holds it at its start: 100 pairs and 2
  // unused parameters make 102 residuals.
  DataCount = static_cast<int32_t>(Pairs.size() + fixedParameters_.size());
  Sigma.assign(static_cast<size_t>(DataCount), 1.0);
}

// Unlike the rigid evaluation, this one really moves the vertices of the sub-scan copies, because
// a change of axis angles is applied through the calibration and not through one matrix per
// sub-scan.
void TEvalSubscanAlignmentAxisBased::MapSubscans(const TParameterVector& params) {
  for (int32_t k = 0; k < SubscanCount; ++k) {
    const TScanAxisPosition pose = Pose(params, k);
    const auto& s = scanner_[static_cast<size_t>(k)];
    auto& v = points_[static_cast<size_t>(k)];
    for (size_t i = 0; i < v.size(); ++i) {
      TVector3d q;
      Calibration.ScannerToObject(s[i], pose, q);
      v[i]->SetPosition(Vector3dTo3f(q));
    }
    // Has to follow the loop: the closest-point search would otherwise work on the facets of the
    // previous parameters.
    RefreshFacets(*Subscans.GetModel(k));
  }
}

void TEvalSubscanAlignmentAxisBased::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  Evaluate(params, residuals, nullptr);
}

void TEvalSubscanAlignmentAxisBased::ComputeResidualsAndDerivatives(const TParameterVector& params,
                                                                    TResiduals& residuals, TdResid_da& derivatives) {
  Evaluate(params, residuals, &derivatives);
}

// MapSubscans puts all meshes into the common frame first, so a pair's point is compared directly
// with J's mesh. Rows up to the number of pairs hold distances; the rows after them hold the fixed
// parameters.
void TEvalSubscanAlignmentAxisBased::Evaluate(const TParameterVector& params, TResiduals& residuals,
                                              TdResid_da* derivatives) {
  // Catches a missing Prepare, or pairs added or removed since. With no pairs at all both sizes
  // are 0 and the check passes.
  if (pairScanner_.size() != Pairs.size()) throw EInvalidOperation("TEvalSubscanAlignmentAxisBased: not prepared");
  ++EvaluationCount;
  MapSubscans(params);
  residuals.assign(static_cast<size_t>(DataCount), 0.0);
  if (derivatives)
    for (auto& row : *derivatives) std::fill(row.begin(), row.end(), 0.0);
  for (size_t r = 0; r < Pairs.size(); ++r) {
    TSubscanPair& pair = Pairs[r];
    const TScanAxisPosition poseI = Pose(params, pair.I), poseJ = Pose(params, pair.J);
    TVector3d p;
    Calibration.ScannerToObject(pairScanner_[r], poseI, p);
    TSysFacet* facet = nullptr;
    TVector3f hf{};
    const double d = Subscans.GetModel(pair.J)->Facets.GetSearchCube()->FindClosestInRadius(Vector3dTo3f(p), facet, hf,
                                                                                            static_cast<float>(CutOff));
    pair.Facet = facet;
    if (facet == nullptr || (facet->Flags & kBoundaryFlag)) continue;
    const double s = SignOf(d);
    // Beyond the cut-off the residual is held at plus or minus CutOff with a zero row. The pair
    // still counts in the error but does not pull on the parameters. The rigid evaluation uses 0
    // here.
    if (std::fabs(d) > CutOff) {
      residuals[r] = s * CutOff;
      continue;
    }
    const double ad = std::max(std::fabs(d), kTinyDistance);
    const TVector3d h = Vector3fTo3d(hf);
    const TVector3d diff = VectorSub3d(p, h);
    residuals[r] = s * VectorLength3d(diff);
    if (!derivatives) continue;
    // Signed unit direction from the hit point to p. A parameter's derivative is the part of the
    // point's movement that lies along it.
    const TVector3d n = VectorScale3d(diff, s / ad);
    std::vector<double>& row = (*derivatives)[r];
    TVector3d dp;
    if (RotationIndex(pair.I) >= 0) {
      Calibration.RotationDerivative(pairScanner_[r], poseI, dp);
      row[static_cast<size_t>(RotationIndex(pair.I))] += VectorDot3d(n, dp);
    }
    // No index check is needed, since every sub-scan has a swing parameter.
    Calibration.SwingDerivative(pairScanner_[r], poseI, dp);
    row[static_cast<size_t>(SwingIndex(pair.I))] += VectorDot3d(n, dp);
    TVector3d hs;
    // The hit point is known in object coordinates only. It is taken back to the scanner under J's
    // current pose to find how it moves when J's angles change.
    Calibration.ObjectToScanner(h, poseJ, hs);
    if (RotationIndex(pair.J) >= 0) {
      Calibration.RotationDerivative(hs, poseJ, dp);
      row[static_cast<size_t>(RotationIndex(pair.J))] -= VectorDot3d(n, dp);
    }
    Calibration.SwingDerivative(hs, poseJ, dp);
    row[static_cast<size_t>(SwingIndex(pair.J))] -= VectorDot3d(n, dp);
  }
  // Residual and derivative of x - x0: 0 at the start and slope 1, so the optimiser has no reason
  // to move these parameters.
  for (size_t f = 0; f < fixedParameters_.size(); ++f) {
    const size_t i = static_cast<size_t>(fixedParameters_[f]);
    residuals[Pairs.size() + f] = params[i] - Initial[i];
    if (derivatives) (*derivatives)[Pairs.size() + f][i] = 1;
  }
}

// ---------------------------------------------------------------------------
// The component

std::vector<std::vector<int32_t>> GroupSubscansByLinks(std::vector<int64_t> Links, int32_t N) {
  // A negative N is treated as 0 and then needs an empty matrix.
  const size_t sn = static_cast<size_t>(std::max(N, 0));
  if (Links.size() != sn * sn) throw EInvalidArgument("GroupSubscansByLinks: the link matrix is not N x N");
  std::vector<std::vector<int32_t>> members(sn);
  // Every sub-scan begins as a group of its own, so one without enough links still ends up in the
  // result.
  for (size_t k = 0; k < sn; ++k) members[k] = {static_cast<int32_t>(k)};
  auto at = [&](size_t i, size_t j) -> int64_t& { return Links[i * sn + j]; };
  // The search restarts after each merge, because the combined counts can pass the limit where the
  // single ones did not. With 15 links for 0-1, 15 for 0-2 and 30 for 1-2, only 1-2 merges at
  // first; then 0 has 30 links to that group and joins it. A merge empties one member list, so the
  // loop ends.
  for (;;) {
    bool merged = false;
    for (size_t i = 0; i < sn && !merged; ++i)
      for (size_t j = i + 1; j < sn && !merged; ++j) {
        // Links of both directions count together and must exceed the limit: 12 + 8 = 20 stays
        // apart, 12 + 9 = 21 merges.
        if (at(i, j) + at(j, i) <= kMinLinks) continue;
        members[i].insert(members[i].end(), members[j].begin(), members[j].end());
        members[j].clear();
        // Adds row j to row i and column j to column i, so that i now carries the links of the
        // whole group.
        for (size_t k = 0; k < sn; ++k) {
          at(i, k) += at(j, k);
          at(k, i) += at(k, j);
        }
        // With its counts at 0, index j can no longer reach the limit and is not merged again.
        for (size_t k = 0; k < sn; ++k) at(j, k) = at(k, j) = 0;
        at(i, i) = at(j, j) = 0;
        merged = true;
      }
    if (!merged) break;
  }
  std::vector<std::vector<int32_t>> groups;
  // Merging goes into the lower index, so groups come out ordered by their lowest member. The
  // members inside a group need not be sorted.
  for (auto& m : members)
    if (!m.empty()) groups.push_back(std::move(m));
  return groups;
}

TewSubscanAlignmentComponentA::TewSubscanAlignmentComponentA() = default;
TewSubscanAlignmentComponentA::~TewSubscanAlignmentComponentA() = default;

TMatrix4x4d TewSubscanAlignmentComponentA::SubscanTransform(int32_t K) const {
  // Identity also stands for the cases without a rigid correction: axis based runs, an unknown
  // index, a group's reference, and a state with no parameters yet.
  if (AxisBasedAlignment || K < 0 || static_cast<size_t>(K) >= SubscanSlots.size()) return Identity4x4d();
  const int32_t slot = SubscanSlots[static_cast<size_t>(K)];
  // The sign is tested first, as a negative slot would wrap in the size calculation. Slot 2 needs
  // at least 18 parameters.
  if (slot < 0 || Parameters.size() < 6 * static_cast<size_t>(slot) + 6) return Identity4x4d();
  return MakeBlock(Parameters, 6 * static_cast<size_t>(slot), false).M;
}

// Clears the tables and results but not the sub-scan models, which SplitIntoSubscans replaces.
// After this a run with KeepTable has nothing to keep and builds new tables.
void TewSubscanAlignmentComponentA::ResetTables() {
  SubscanCount = 0;
  LargestSubscan = -1;
  SubscanAxisPositions.clear();
  SubscanNumbers.clear();
  SubscanPointCounts.clear();
  SubscanSteps.clear();
  SubscanUseAllPoints.clear();
  SubscanGroups.clear();
  SubscanSlots.clear();
  GroupCount = 0;
  PairCount = 0;
  Parameters.clear();
  InitialRMS = FinalRMS = 0;
}

// Relies on the points being in scan order, because each is compared with the one before it. Every
// point must carry scan data, as the pointer is not checked here.
void TewSubscanAlignmentComponentA::DetectSubscans(TSysModel& Model) {
  // The two axes other than the primary one identify a sub-scan.
  auto value = [](const TScanAxisPosition& p, int32_t axis) -> double {
    return axis == 0 ? p.Rotation : (axis == 1 ? p.Linear : p.Swing);
  };
  auto tolerance = [](int32_t axis) { return axis == 1 ? kLinearTolerance : kAngleTolerance; };
  const int32_t primary = std::clamp(PrimaryAxis, 0, 2);
  // Picks the two remaining axes in ascending order: primary 0 gives 1 and 2, primary 1 gives 0
  // and 2, primary 2 gives 0 and 1.
  const int32_t a = primary == 0 ? 1 : 0, b = primary == 2 ? 1 : 2;
  const double ta = tolerance(a), tb = tolerance(b), tp = tolerance(primary);
  std::vector<TScanAxisPosition> known;
  int32_t current = 0, line = 0;
  TScanAxisPosition previous{};
  bool first = true;
  for (TSysVertex* v : Model.Vertices) {
    TExtendedScanData& d = *ExtendedScanDataOf(v);
    const TScanAxisPosition pos = ScanAxisPositionOf(d);
    if (first) {
      known.push_back(pos);
      first = false;
    } else if (std::fabs(value(pos, a) - value(previous, a)) > ta ||
               std::fabs(value(pos, b) - value(previous, b)) > tb) {
      // After a jump the known positions are searched, so a scanner returning to an earlier
      // position continues that sub-scan instead of opening a new one. The first match wins.
      current = -1;
      for (size_t k = 0; k < known.size(); ++k)
        if (std::fabs(value(pos, a) - value(known[k], a)) < ta && std::fabs(value(pos, b) - value(known[k], b)) < tb) {
          current = static_cast<int32_t>(k);
          break;
        }
      if (current < 0) {
        current = static_cast<int32_t>(known.size());
        known.push_back(pos);
      }
      // Line numbers restart whenever the sub-scan changes, also on a return to a known one.
      line = 0;
    } else if (std::fabs(value(pos, primary) - value(previous, primary)) > tp / 100) {
      // A step of the primary axis above a hundredth of its tolerance begins a new scan line; for
      // the linear axis that is 1 / 100 = 0.01.
      ++line;
    }
    d.AuxWord2 = static_cast<int16_t>(line);
    d.AuxWord1 = static_cast<int16_t>(current);
    previous = pos;
  }
}

// With the filter on, the quality must equal kStereoQuality exactly; a higher value does not
// count.
bool TewSubscanAlignmentComponentA::UsesPoint(const TSysVertex* V) const {
  if (!OnlyUseStereoPoints) return true;
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d != nullptr && d->ScanQuality == kStereoQuality;
}

// Writes a dense sub-scan index into each vertex's Tag; the splitting and the final move of the
// points depend on it. The numbers in the scan data may have gaps, the indices have none.
void TewSubscanAlignmentComponentA::AssignSubscans(TSysModel& Model, bool KeepTable) {
  std::unordered_map<int32_t, int32_t> index;
  if (KeepTable && SubscanCount > 0) {
    // Reusing the old indices keeps the slots and parameters of the earlier run applicable to
    // these points.
    for (int32_t k = 0; k < SubscanCount; ++k) index.emplace(SubscanNumbers[static_cast<size_t>(k)], k);
    // A point of a sub-scan the earlier run did not know goes to sub-scan 0.
    for (TSysVertex* v : Model.Vertices) {
      auto it = index.find(SubscanOf(*ExtendedScanDataOf(v)));
      v->Tag = it == index.end() ? 0 : it->second;
    }
    return;
  }
  ResetTables();
  for (TSysVertex* v : Model.Vertices) {
    const TExtendedScanData& d = *ExtendedScanDataOf(v);
    const int32_t number = SubscanOf(d);
    // A number seen for the first time gets the next free index; for a known number emplace
    // changes nothing and returns the existing entry.
    auto [it, added] = index.emplace(number, SubscanCount);
    if (added) {
      // The first point met stands for the axis position of the whole sub-scan.
      SubscanAxisPositions.push_back(ScanAxisPositionOf(d));
      SubscanNumbers.push_back(number);
      SubscanPointCounts.push_back(0);
      ++SubscanCount;
    }
    v->Tag = it->second;
    if (UsesPoint(v)) ++SubscanPointCounts[static_cast<size_t>(v->Tag)];
  }
  SubscanUseAllPoints.assign(static_cast<size_t>(SubscanCount), !OnlyUseStereoPoints);
  if (OnlyUseStereoPoints) {
    std::vector<int32_t> all(static_cast<size_t>(SubscanCount), 0);
    for (TSysVertex* v : Model.Vertices) ++all[static_cast<size_t>(v->Tag)];
    // A sub-scan with, say, 30 stereo points out of 4000 would be too thin to align, so it
    // switches to all points and its count becomes 4000.
    for (size_t k = 0; k < all.size(); ++k)
      if (SubscanPointCounts[k] < kMinStereoPoints) {
        SubscanUseAllPoints[k] = true;
        SubscanPointCounts[k] = all[k];
      }
  }
  SubscanSteps.assign(static_cast<size_t>(SubscanCount), 1);
  // Integer division makes the sample somewhat larger than asked for: 25000 points with
  // PointsPerSubscan 10000 give step 2 and about 12500 samples.
  for (size_t k = 0; k < SubscanSteps.size(); ++k)
    if (SubscanPointCounts[k] > PointsPerSubscan && !AllPoints && PointsPerSubscan > 0)
      SubscanSteps[k] = std::max(1, SubscanPointCounts[k] / PointsPerSubscan);
  // On equal counts the lowest index stays, because the comparison is strict.
  LargestSubscan = 0;
  for (int32_t k = 1; k < SubscanCount; ++k)
    if (SubscanPointCounts[static_cast<size_t>(k)] > SubscanPointCounts[static_cast<size_t>(LargestSubscan)])
      LargestSubscan = k;
  if (LargestSubscan == 0) return;
  // Index 0 is always the largest sub-scan. Every table entry moves with it,
  // so that each index keeps its own position, number and count.
  const size_t l = static_cast<size_t>(LargestSubscan);
  std::swap(SubscanAxisPositions[0], SubscanAxisPositions[l]);
  std::swap(SubscanNumbers[0], SubscanNumbers[l]);
  std::swap(SubscanPointCounts[0], SubscanPointCounts[l]);
  std::swap(SubscanSteps[0], SubscanSteps[l]);
  const bool flag = SubscanUseAllPoints[0];
  SubscanUseAllPoints[0] = SubscanUseAllPoints[l];
  SubscanUseAllPoints[l] = flag;
  // Exchanges the two tags in a single pass; the else keeps a point that was just set to 0 from
  // being changed back. Groups and slots are built later and need no exchange.
  for (TSysVertex* v : Model.Vertices)
    if (v->Tag == LargestSubscan)
      v->Tag = 0;
    else if (v->Tag == 0)
      v->Tag = LargestSubscan;
}

// The sub-scans receive copies of the vertices, so triangulating and moving them leaves Model
// untouched. Tags must have been assigned before.
void TewSubscanAlignmentComponentA::SplitIntoSubscans(TSysModel& Model, bool StereoFilter) {
  Subscans.Clear();
  for (int32_t k = 0; k < SubscanCount; ++k) Subscans.AddNew();
  for (TSysVertex* v : Model.Vertices) {
    const size_t t = static_cast<size_t>(v->Tag);
    // Points filtered out here take no part in the fit, but Align still moves them with their
    // sub-scan.
    if (StereoFilter && !UsesPoint(v) && !SubscanUseAllPoints[t]) continue;
    Subscans.GetModel(v->Tag)->Vertices.AddCopy(*v);
  }
}

// Pairs sampled points with the closest facets of the other sub-scans, joins well linked sub-scans
// into groups and gives out the parameter slots. The sub-scans must be triangulated and their
// boundary facets marked beforehand.
void TewSubscanAlignmentComponentA::BuildPairsAndGroups(std::vector<TSubscanPair>& Pairs) {
  const int32_t n = SubscanCount;
  const size_t sn = static_cast<size_t>(n);
  for (int32_t k = 0; k < n; ++k) {
    TSysModel& m = *Subscans.GetModel(k);
    // Clears bit 0 alone; kBoundaryFlag is another bit and survives for the checks below.
    m.Vertices.AndFlags(~1u);
    m.Facets.AndFlags(~1u);
  }
  std::vector<int64_t> links(sn * sn, 0);
  int64_t counter = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t step = SubscanSteps[static_cast<size_t>(i)];
    for (TSysVertex* v : Subscans.GetModel(i)->Vertices) {
      // The counter runs on across the sub-scans. If the first has 10 points and the second has
      // step 4, the second is first sampled at count 12, its third point.
      const bool sampled = counter % step == 0;
      ++counter;
      if (!sampled) continue;
      for (int32_t j = 0; j < n; ++j) {
        if (j == i) continue;
        TSysModel& other = *Subscans.GetModel(j);
        // A sub-scan with too little mesh is no target, yet its own points can still be paired
        // with others.
        if (other.Facets.Count <= kMinSubscanElements) continue;
        TSysFacet* facet = nullptr;
        TVector3f h{};
        const float d =
            other.Facets.GetSearchCube()->FindClosestInRadius(v->Position(), facet, h, static_cast<float>(CutOff));
        // Written as a negated comparison so that a distance that is not a number is rejected as
        // well.
        if (facet == nullptr || !(std::fabs(d) <= CutOff) || (facet->Flags & kBoundaryFlag)) continue;
        const TExtendedScanData* data = ExtendedScanDataOf(v);
        Pairs.push_back({v->Position(), data ? ScanAxisPositionOf(*data) : TScanAxisPosition{}, i, j, 0, facet});
        ++links[static_cast<size_t>(i) * sn + static_cast<size_t>(j)];
      }
    }
  }
  const std::vector<std::vector<int32_t>> groups = GroupSubscansByLinks(std::move(links), n);
  SubscanGroups.assign(sn, -1);
  GroupCount = static_cast<int32_t>(groups.size());
  for (size_t g = 0; g < groups.size(); ++g)
    for (int32_t m : groups[g]) SubscanGroups[static_cast<size_t>(m)] = static_cast<int32_t>(g);
  // Pairs between groups have to go: each group has its own fixed reference, and the few links
  // between groups are too weak to tie them together.
  std::erase_if(Pairs, [&](const TSubscanPair& p) {
    return SubscanGroups[static_cast<size_t>(p.I)] != SubscanGroups[static_cast<size_t>(p.J)];
  });
  for (TSubscanPair& p : Pairs) p.Group = SubscanGroups[static_cast<size_t>(p.I)];
  PairCount = static_cast<int32_t>(Pairs.size());
  SubscanSlots.assign(sn, 0);
  int32_t slot = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    // Sorting makes the choice below repeatable: of equally large sub-scans the one with the
    // lowest index becomes the reference.
    std::vector<int32_t> sorted = groups[g];
    std::sort(sorted.begin(), sorted.end());
    int32_t reference = sorted[0];
    for (int32_t k : sorted)
      if (SubscanPointCounts[static_cast<size_t>(k)] > SubscanPointCounts[static_cast<size_t>(reference)])
        reference = k;
    // References get -(g + 1), the others count up from 0 without gaps. Groups {0, 2} and {1, 3}
    // with references 0 and 3 give slots -1 for 0, 0 for 2, 1 for 1 and -2 for 3. Align sizes its
    // parameter vector on this numbering.
    for (int32_t k : sorted)
      SubscanSlots[static_cast<size_t>(k)] = k == reference ? -static_cast<int32_t>(g + 1) : slot++;
  }
}

// Fits the parameters on the sub-scan copies and then applies them to all points of Model through
// their tags. New positions are collected first and written at the end, so an exception on the way
// leaves the points unmoved.
void TewSubscanAlignmentComponentA::Align(TSysModel& Model, std::vector<TSubscanPair>& Pairs) {
  const int32_t corrected = SubscanCount - GroupCount;
  std::vector<TSysVertex*> points = VerticesOf(Model);
  std::vector<TVector3f> positions(points.size());
  std::vector<TScanAxisPosition> axes;
  if (!AxisBasedAlignment) {
    // Zero angles and zero translation mean that every sub-scan starts where it was scanned.
    Parameters.assign(6 * static_cast<size_t>(corrected), 0.0);
    // Without pairs there is nothing to fit, and the mean below would divide by 0. The parameters
    // stay at zero, so the transforms are identities.
    if (Pairs.empty()) {
      SetProgressPercent(95);
      return;
    }
    TEvalSubscanAlignment eval(Subscans, Pairs, SubscanGroups, GroupCount, SubscanSlots, CutOff);
    TijOptimization opt(&eval, Parameters);
    ConfigureOptimizer(opt, MaxIterations);
    if (ProgressGauge) {
      opt.Gauge = ProgressGauge;
      opt.ProgressStart = GetProgress();
      opt.ProgressEnd = ProgressStart + static_cast<int32_t>(std::floor((ProgressEnd - ProgressStart) * 0.98));
    }
    TResiduals r(Pairs.size());
    // One evaluation ahead of the optimiser gives the error before alignment. Pairs beyond the
    // cut-off count in the mean with residual 0.
    eval.ComputeResiduals(Parameters, r);
    double sum = 0;
    for (double x : r) sum += x * x;
    InitialRMS = std::sqrt(sum / static_cast<double>(r.size()));
    const TParameterVector result = opt.Optimize();
    FinalRMS = opt.RMS;
    SetProgressPercent(95);
    std::vector<TMatrix4x4f> m(static_cast<size_t>(SubscanCount));
    for (int32_t k = 0; k < SubscanCount; ++k) {
      const int32_t slot = SubscanSlots[static_cast<size_t>(k)];
      // The max keeps the offset valid for a reference, which takes the identity and does not read
      // it.
      const size_t at = 6 * static_cast<size_t>(std::max(slot, 0));
      m[static_cast<size_t>(k)] =
          slot < 0 ? Matrix4x4dTo4x4f(Identity4x4d()) : EulerToMatrix4x4f(result[at], result[at + 1], result[at + 2]);
      if (slot >= 0)
        for (int r3 = 0; r3 < 3; ++r3) m[static_cast<size_t>(k)][r3].W = static_cast<float>(result[at + 3 + r3]);
    }
    for (size_t i = 0; i < points.size(); ++i) {
      const TMatrix4x4f& mt = m[static_cast<size_t>(points[i]->Tag)];
      const TVector4f q = VectorTransform4x4f({points[i]->X, points[i]->Y, points[i]->Z, 1}, mt);
      positions[i] = {q.X, q.Y, q.Z};
    }
    // Kept so that SubscanTransform can report the correction of each sub-scan afterwards.
    Parameters = result;
  } else {
    // Two parameters for each corrected sub-scan and one for each reference: 5 sub-scans in 2
    // groups need 2 * 5 - 2 = 8.
    const size_t length = 2 * static_cast<size_t>(SubscanCount) - static_cast<size_t>(GroupCount);
    Parameters.assign(length, 0.0);
    // Every sub-scan starts at its own axis position, also one that only
    // other sub-scans' points pair with: a start at 0 would carry it
    // through the wrong axis angles and store them in its points.
    auto start = [&](int32_t k, const TScanAxisPosition& pos) {
      const int32_t slot = SubscanSlots[static_cast<size_t>(k)];
      if (slot >= 0) {
        Parameters[2 * static_cast<size_t>(slot)] = pos.Rotation;
        Parameters[2 * static_cast<size_t>(slot) + 1] = pos.Swing;
      } else {
        // The negative slot wraps when cast to an unsigned type and wraps back in the addition, so
        // 8 + (-1) gives index 7, the same as SwingIndex.
        Parameters[length + static_cast<size_t>(slot)] = pos.Swing;
      }
    };
    for (int32_t k = 0; k < SubscanCount; ++k) start(k, SubscanAxisPositions[static_cast<size_t>(k)]);
    // The axis position of a sampled point replaces the table's value; with several pairs from one
    // sub-scan the last one decides.
    for (const TSubscanPair& p : Pairs) start(p.I, p.Position);
    // The start values are needed again after the fit, to take each point back to the scanner
    // under the pose it started from.
    const TParameterVector initial = Parameters;
    std::vector<float> rotations(static_cast<size_t>(SubscanCount));
    for (size_t k = 0; k < rotations.size(); ++k) rotations[k] = SubscanAxisPositions[k].Rotation;
    // The calibration and the axis set belong to this run's evaluation.
    TEvalSubscanAlignmentAxisBased eval(Subscans, Pairs, SubscanGroups, GroupCount, SubscanSlots, CutOff, *Calibration,
                                        Pairs.empty() ? 0 : Pairs[0].Position.AxisSet, rotations, initial);
    // Comes before the optimiser is set up, because it fixes the final DataCount and Sigma,
    // including the rows for unused parameters.
    eval.Prepare();
    TijOptimization opt(&eval, Parameters);
    ConfigureOptimizer(opt, MaxIterations);
    opt.MinRelativeImprovement = 1e-9;
    if (ProgressGauge) {
      opt.Gauge = ProgressGauge;
      opt.ProgressStart = PercentToProgress(20);
      opt.ProgressEnd = PercentToProgress(98);
    }
    TResiduals r(static_cast<size_t>(eval.DataCount));
    eval.ComputeResiduals(Parameters, r);
    double sum = 0;
    // Only the rows of the pairs are distances; the rows behind them belong to the fixed
    // parameters and stay out of the mean.
    for (size_t i = 0; i < Pairs.size(); ++i) sum += r[i] * r[i];
    InitialRMS = Pairs.empty() ? 0 : std::sqrt(sum / static_cast<double>(Pairs.size()));
    const TParameterVector result = opt.Optimize();
    FinalRMS = opt.RMS;
    SetProgressPercent(95);
    axes.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      TSysVertex* v = points[i];
      const int32_t t = v->Tag;
      const int32_t slot = SubscanSlots[static_cast<size_t>(t)];
      // The linear position and axis set stay the point's own in both poses, as does the rotation
      // of a reference. Just the fitted angles are replaced.
      const TScanAxisPosition own = ScanAxisPositionOf(*ExtendedScanDataOf(v));
      TScanAxisPosition before = own, after = own;
      const size_t swing = slot >= 0 ? 2 * static_cast<size_t>(slot) + 1 : length + static_cast<size_t>(slot);
      if (slot >= 0) {
        before.Rotation = static_cast<float>(initial[2 * static_cast<size_t>(slot)]);
        after.Rotation = static_cast<float>(result[2 * static_cast<size_t>(slot)]);
      }
      before.Swing = static_cast<float>(initial[swing]);
      after.Swing = static_cast<float>(result[swing]);
      // Recorded before the early continue, so that unmoved points get their axis values stored
      // too.
      axes[i] = after;
      positions[i] = v->Position();
      // Skipping the round trip through scanner coordinates leaves such points bit for bit as they
      // were. The comparison is made in single precision, so smaller changes count as none.
      if (before.Rotation == after.Rotation && before.Swing == after.Swing) continue;
      TVector3d s, q;
      // The point goes to the scanner under the old pose and comes back under the new one; that
      // difference is the whole correction.
      Calibration->ObjectToScanner(Vector3fTo3d(v->Position()), before, s);
      Calibration->ScannerToObject(s, after, q);
      positions[i] = Vector3dTo3f(q);
    }
    Parameters = result;
  }
  // Everything is computed: only now are the points moved.
  for (size_t i = 0; i < points.size(); ++i) {
    points[i]->SetPosition(positions[i]);
    // The axes array is empty after a rigid alignment, which leaves the stored vector alone.
    if (!axes.empty()) ExtendedScanDataOf(points[i])->AuxVector = {axes[i].Rotation, axes[i].Linear, axes[i].Swing};
  }
}

// Returns 0 when done or when there is no output model, 1 for an empty model and -1 for a failure
// caught below, with MessageText set in the last two cases. Missing scan data is reported by an
// exception instead.
int32_t TewSubscanAlignmentComponentA::Execute() {
  MessageText.clear();
  if (OModel == nullptr) return 0;
  // A missing or empty input means that the output model already holds the points and is aligned
  // in place.
  if (IModel != nullptr && IModel->Vertices.Count > 0) OModel->Assign(*IModel);
  TSysModel& model = *OModel;
  if (model.Vertices.Count == 0) {
    MessageText = "output model is nil";
    return 1;
  }
  // Every point is checked, not only the first: a later point without scan
  // data would otherwise be read as if it had some.
  for (TSysVertex* v : model.Vertices)
    if (ExtendedScanDataOf(v) == nullptr) throw Exception(kNoScanData);
  SetProgressPercent(0);
  ResetTables();
  std::vector<TSubscanPair> pairs;
  try {
    // The component keeps this calibration, so later runs find the pointer set and reuse it.
    if (Calibration == nullptr) {
      ownedCalibration_ = std::make_unique<TkuCalibrationComponentA>();
      Calibration = ownedCalibration_.get();
    }
    // A calibration that is already valid is not overwritten by the file, and a missing file is
    // passed over silently.
    if (!CalibrationFile.empty() && std::filesystem::is_regular_file(CalibrationFile) && !Calibration->IsValid())
      Calibration->LoadFromFile(CalibrationFile);
    // The first point decides for the whole model: -1 there means the points are not divided yet.
    if (SubscanOf(*ExtendedScanDataOf(model.Vertices.First)) == -1) DetectSubscans(model);
    AssignSubscans(model, false);
    SplitIntoSubscans(model, true);
    SetProgressPercent(5);
    for (int32_t k = 0; k < SubscanCount; ++k) {
      TSysModel& sub = *Subscans.GetModel(k);
      // Smaller sub-scans stay without facets; their points can still be matched against the
      // others.
      if (sub.Vertices.Count > kMinSubscanElements) {
        if (!IsNeighbourhoodTriangualted) {
          TkuTriangulateNeighbourComponentA triangulate;
          triangulate.Calibration = Calibration;
          triangulate.OModel = &sub;
          // Keeps points that end up without a facet, since pairs are sampled from vertices.
          triangulate.DeleteIsolatedPoints = false;
          triangulate.AdaptiveThresholds = true;
          triangulate.DistanceFactor = 4.0;
          if (triangulate.Execute() != 0) throw Exception(triangulate.MessageText);
        }
        // The links are built before the boundary facets are marked, and both must be done before
        // the pairs are searched.
        sub.BuildVertexFacetLinks(true);
        TijPointCloudQualityComponentA quality;
        quality.OModel = &sub;
        quality.MarkBoundaryFacets();
      }
      // Takes the progress from 5 to 65 percent; three sub-scans report 25, 45 and 65.
      SetProgressPercent(5 + 60.0f * static_cast<float>(k + 1) / static_cast<float>(SubscanCount));
    }
    BuildPairsAndGroups(pairs);
    Align(model, pairs);
  } catch (const std::exception& e) {
    // The points have not moved when this is reached, because Align writes them as its last step.
    // The tables may be partly filled.
    MessageText = ExceptionMessage(e);
    return -1;
  }
  SetProgressPercent(100);
  return 0;
}

// Meant to follow Execute, whose sub-scan table it reuses if there is one. Every sub-scan is
// triangulated, cleaned and smoothed separately, and the results are joined in OModel. Failures
// leave as exceptions here, not as a return code.
int32_t TewSubscanAlignmentComponentA::TriangulateSubscans(int32_t SmoothIterations) {
  if (IModel == nullptr) {
    MessageText = "output model is nil";
    SetProgressPercent(100);
    return 1;
  }
  if (OModel == nullptr) throw Exception("OModel = nil");
  OModel->Assign(*IModel);
  TSysModel& model = *OModel;
  for (TSysVertex* v : model.Vertices)
    if (ExtendedScanDataOf(v) == nullptr) throw Exception(kNoScanData);
  AssignSubscans(model, true);
  // No stereo filter this time: every point goes into its sub-scan's copy.
  SplitIntoSubscans(model, false);
  // The sub-scans hold copies by now, so the model can be emptied and refilled from them.
  model.ClearMesh();
  TSysModel scratch;
  int32_t result = 0;
  for (int32_t k = 0; k < SubscanCount; ++k) {
    TSysModel& sub = *Subscans.GetModel(k);
    TkuTriangulateNeighbourComponentA triangulate;
    // The data goes from sub to scratch and, through the edge swapping below, back into sub, so no
    // step reads and writes the same model.
    triangulate.IModel = &sub;
    triangulate.OModel = &scratch;
    // The scan's own calibration: the triangulation cannot order a scan
    // line without one.
    triangulate.Calibration = Calibration;
    triangulate.CalibrationFile = CalibrationFile;
    if (triangulate.Execute() != 0) throw Exception(triangulate.MessageText);
    CleanMesh(&scratch);
    TijEdgeSwapComponentA swap;
    swap.IModel = &scratch;
    swap.OModel = &sub;
    swap.Iterations = SmoothIterations;
    swap.Level = 0.625f;
    swap.KeepBoundary = true;
    swap.OnlyEdgeSwapping = false;
    swap.MeshOptimize = false;
    swap.Selection = false;
    if (swap.Execute() != 0) throw Exception(swap.MessageText);
    // One scratch model serves all rounds and has to be empty before the next.
    scratch.Clear();
    model.AppendModel(sub, false);
    result = sub.Vertices.Count;
    SetProgressPercent(static_cast<float>(k + 1) * 100.0f / static_cast<float>(SubscanCount));
  }
  // The links go before the facets they refer to.
  model.FreeVertexFacetLinks();
  model.Facets.Clear();
  model.Vertices.AndFlags(~1u);
  return result;
}
