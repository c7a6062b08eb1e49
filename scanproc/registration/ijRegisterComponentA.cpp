/*
 * Finds the transform that lays a model onto a reference by fitting its vertices to a distance
 * field built from the reference. Execute checks the models, copies the input model into the
 * output model and stores the result in Matrix; the output model's vertices stay unmoved.
 * RegisterByRBF drives the stages in order: fill and build the field, search many start poses with
 * a few thinned points, refine with all points, and for two transform types refine again with 12
 * free matrix entries. Each fit evaluates the one criterion, which borrows the field by pointer,
 * so the field must outlive it.
 */
#include "scanproc/registration/ijRegisterComponentA.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "foundation/math/NearPointGrid.h"
#include "foundation/math/ijRBFModelUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/NearestFacetBlocks.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/Rounding.h"

WB_REGISTER_CLASS(TijRegisterComponentA);

namespace {

constexpr double kRadToDeg = 57.295779513082320876;

using TRows = std::array<std::array<double, 4>, 3>;

TRows Multiply(const TRows& A, const TRows& B) {
  // The 3 x 4 parts of two rotations (no translation), product A * B.
  TRows r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
  return r;
}

// With Derivative set, each entry is differentiated by the angle, so the 1 on the fixed axis
// becomes 0. RotX, RotY and RotZ must keep the sign convention of the matrices ParamsToMatrix
// uses; otherwise the derivatives would belong to another rotation than the residuals.
TRows RotX(double a, bool Derivative) {
  const double s = std::sin(a), c = std::cos(a);
  if (Derivative) return {{{0, 0, 0, 0}, {0, -s, -c, 0}, {0, c, -s, 0}}};
  return {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}}};
}

TRows RotY(double a, bool Derivative) {
  const double s = std::sin(a), c = std::cos(a);
  if (Derivative) return {{{-s, 0, c, 0}, {0, 0, 0, 0}, {-c, 0, -s, 0}}};
  return {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}}};
}

TRows RotZ(double a, bool Derivative) {
  const double s = std::sin(a), c = std::cos(a);
  if (Derivative) return {{{-s, -c, 0, 0}, {c, -s, 0, 0}, {0, 0, 0, 0}}};
  return {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}}};
}

// Sums in double so that many float coordinates lose little precision. A model without vertices
// gives the origin.
TVector3f VertexCentroid(const TSysModel& Model) {
  double x = 0, y = 0, z = 0;
  int64_t n = 0;
  for (const TSysVertex* v : Model.Vertices) {
    x += v->X, y += v->Y, z += v->Z;
    ++n;
  }
  if (n == 0) return {0, 0, 0};
  return {static_cast<float>(x / double(n)), static_cast<float>(y / double(n)), static_cast<float>(z / double(n))};
}

void AddModelPoints(TijRegistrationCriterion& Criterion, const TSysModel& Model) {
  // Room for all at once: the criterion's own steps of 5,000 would copy
  // the points gathered so far forty times over for a scan.
  const size_t count = Criterion.Points.size() + size_t(std::max(0, Model.Vertices.Count));
  Criterion.Points.reserve(count);
  Criterion.Sigma.reserve(count);
  for (const TSysVertex* v : Model.Vertices) Criterion.AddPoint(v->Position());
}

// Whether V lies on an open boundary: another corner of its facets belongs
// to only one of them (the boundary marking's test, made without marks).
bool OnOpenBoundary(const TSysVertex* V) {
  std::vector<const TSysVertex*> corners;
  for (const TSysFacet* f : FacetsOf(V))
    for (int c = 0; c < 3; ++c) {
      const TSysVertex* q = f->Vertex[c];
      // Each facet counts once for a corner it holds twice.
      if (q != V && (c == 0 || f->Vertex[0] != q) && (c < 2 || f->Vertex[1] != q)) corners.push_back(q);
    }
  // Sorting brings equal corners together, so the length of a run is the number of facets sharing
  // the edge from V to that corner. A fan with the corner pairs (a,b), (b,c), (c,d) holds a and d
  // once and is open; adding (d,a) makes every run two long and closes it. A vertex without facets
  // counts as not open.
  std::sort(corners.begin(), corners.end());
  for (size_t i = 0; i < corners.size();) {
    size_t j = i + 1;
    while (j < corners.size() && corners[j] == corners[i]) ++j;
    if (j - i == 1) return true;
    i = j;
  }
  return false;
}

// The generator of the field's off-surface distances: the linear
// congruential one, restarted from 0 for every field, so that equal models
// give equal fields and equal registrations.
class TCongruentialRandom {
 public:
  double Next() {
    // The unsigned product wraps at 2^32, which is part of the generator. From seed 0 the first
    // draw is 1/2^32 and the second 134775814/2^32, about 0.031; results lie in [0, 1).
    seed_ = seed_ * 134775813u + 1u;
    return double(seed_) / 4294967296.0;
  }

 private:
  uint32_t seed_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TijRegistrationCriterion

TijRegistrationCriterion::TijRegistrationCriterion() { ResetPoints(); }

// Points, Sigma and DataCount describe the same list and must change together. Clearing keeps the
// capacity already reserved, so refilling after a reset need not allocate the points again.
void TijRegistrationCriterion::ResetPoints() {
  Points.clear();
  Points.reserve(5000);
  Sigma.clear();
  DataCount = 0;
}

void TijRegistrationCriterion::AddPoint(const TVector3f& P) {
  if (Points.size() == Points.capacity()) Points.reserve(Points.size() + 5000);
  Points.push_back(P);
  // Equal sigmas give every point the same weight in the fit.
  Sigma.push_back(1.0);
  DataCount = PointCount();
}

// Greedy thinning: a point is kept only if the grid reports no kept point nearer, so the result
// depends on the order of Points. The survivors are gathered apart because ResetPoints empties
// Points before they are added back.
void TijRegistrationCriterion::ThinPoints(int32_t MaxCount, float MinSpacing) {
  std::vector<TVector3f> kept;
  TNearPointGrid grid(MinSpacing);
  for (const TVector3f& p : Points) {
    // The query must come before Enter, or the point would meet itself in the grid.
    if (grid.AnyNearer(p)) continue;
    grid.Enter(p);
    kept.push_back(p);
  }
  const int32_t i = static_cast<int32_t>(kept.size());
  ResetPoints();
  if (i < MaxCount) {
    for (const TVector3f& p : kept) AddPoint(p);
    return;
  }
  // Too many survivors are sampled evenly over their order. With 120 kept and MaxCount 50 the
  // share is 2.4, so j = 1 takes index 2 and j = 49 takes 118. The cap at i - 1 keeps a rounded
  // index inside the list.
  const float share = static_cast<float>(double(i) / double(MaxCount));
  for (int32_t j = 0; j < MaxCount; ++j) {
    const int64_t at = std::min<int64_t>(RoundHalfEven(double(share) * j), i - 1);
    AddPoint(kept[size_t(at)]);
  }
}

// Twelve parameters are the upper three matrix rows, row by row, with the translation as each
// row's fourth entry. Six are the angles about X, Y and Z in radians, then the translation. Any
// other count raises.
TMatrix4x4f TijRegistrationCriterion::ParamsToMatrix(const TParameterVector& Params) {
  if (Params.size() == 12) {
    TMatrix4x4f m = IdentityMatrix4x4f;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) m[r][c] = static_cast<float>(Params[size_t(r * 4 + c)]);
    return m;
  }
  if (Params.size() != 6)
    throw EInvalidArgument("A registration transform takes 6 or 12 parameters, not " + std::to_string(Params.size()));
  auto rot = [](double a, TMatrix4x4f (*make)(float, float)) {
    return make(static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)));
  };
  // The product is X * Y * Z, so a point is turned about Z first, then Y, then X, and shifted
  // last. Evaluate builds its derivatives in the same order; change both together.
  TMatrix4x4f m =
      MatrixMultiply4x4f(rot(Params[0], RotationMatrixX4x4f),
                         MatrixMultiply4x4f(rot(Params[1], RotationMatrixY4x4f), rot(Params[2], RotationMatrixZ4x4f)));
  m[0].W = static_cast<float>(Params[3]);
  m[1].W = static_cast<float>(Params[4]);
  m[2].W = static_cast<float>(Params[5]);
  return m;
}

void TijRegistrationCriterion::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  Evaluate(params, residuals, nullptr);
}

void TijRegistrationCriterion::ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                                              TdResid_da& derivatives) {
  Evaluate(params, residuals, &derivatives);
}

// Serves both entry points; derivatives is null when only residuals are wanted. The residuals are
// resized here but the derivative rows are not: they must arrive with one row per point and 6 or
// 12 columns.
void TijRegistrationCriterion::Evaluate(const TParameterVector& params, TResiduals& residuals,
                                        TdResid_da* derivatives) {
  if (RBFModel == nullptr) throw EInvalidOperation("The registration criterion has no distance field");
  const TMatrix4x4f m = ParamsToMatrix(params);
  const bool rigid = params.size() == 6;
  // The rotation's derivatives by the three angles (3 x 3 parts).
  std::array<TRows, 3> dRot{};
  if (derivatives && rigid) {
    const TRows x = RotX(params[0], false), y = RotY(params[1], false), z = RotZ(params[2], false);
    // Product rule: each angle occurs in one factor only, so its derivative replaces just that
    // factor and leaves the other two as they are.
    dRot[0] = Multiply(RotX(params[0], true), Multiply(y, z));
    dRot[1] = Multiply(x, Multiply(RotY(params[1], true), z));
    dRot[2] = Multiply(x, Multiply(y, RotZ(params[2], true)));
  }
  const size_t n = Points.size();
  residuals.resize(n);
  const double clamp = ClampValue;
  // All points are moved first, into a flat x, y, z array, so that the field can evaluate them in
  // one call.
  moved_.resize(3 * n);
  values_.resize(n);
  gradients_.resize(derivatives ? 3 * n : 0);
  for (size_t i = 0; i < n; ++i) {
    const TVector3f q = PointTransform4x4f(Points[i], m);
    moved_[3 * i] = q.X, moved_[3 * i + 1] = q.Y, moved_[3 * i + 2] = q.Z;
  }
  RBFModel->EvaluateMany(moved_.data(), n, values_.data(), derivatives ? gradients_.data() : nullptr);
  for (size_t i = 0; i < n; ++i) {
    const TVector3f& p = Points[i];
    const float value = values_[i];
    const TVector3f g =
        derivatives ? TVector3f{gradients_[3 * i], gradients_[3 * i + 1], gradients_[3 * i + 2]} : TVector3f{};
    // The negated comparison also catches NaN, which becomes +clamp. A clamped residual is
    // constant, so its derivatives are zero and the point does not steer the step.
    const bool clamped = !(std::fabs(double(value)) <= clamp);
    residuals[i] = clamped ? (value < 0 ? -clamp : clamp) : double(value);
    if (!derivatives) continue;
    std::vector<double>& row = (*derivatives)[i];
    if (clamped) {
      std::fill(row.begin(), row.end(), 0.0);
      continue;
    }
    const double gx = g.X, gy = g.Y, gz = g.Z;
    if (rigid) {
      // Chain rule: the residual changes by the field's gradient times the movement of the point.
      // For an angle that movement is the differentiated rotation applied to the unmoved point p;
      // for a translation it is the unit axis, which leaves the gradient component itself.
      for (int j = 0; j < 3; ++j) {
        const TRows& d = dRot[size_t(j)];
        const double ux = d[0][0] * p.X + d[0][1] * p.Y + d[0][2] * p.Z;
        const double uy = d[1][0] * p.X + d[1][1] * p.Y + d[1][2] * p.Z;
        const double uz = d[2][0] * p.X + d[2][1] * p.Y + d[2][2] * p.Z;
        row[size_t(j)] = gx * ux + gy * uy + gz * uz;
      }
      row[3] = gx, row[4] = gy, row[5] = gz;
    } else {
      // Parameter r * 4 + c moves coordinate r by the point's coordinate c
      // (1 for the translation column).
      const double pc[4] = {p.X, p.Y, p.Z, 1.0};
      const double gr[3] = {gx, gy, gz};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) row[size_t(r * 4 + c)] = gr[r] * pc[c];
    }
  }
}

// ---------------------------------------------------------------------------
// TijRegisterComponentA

int32_t TijRegisterComponentA::Execute() {
  // Reset before the checks, so that an early return leaves the identity and not the matrix of an
  // earlier run.
  Matrix = IdentityMatrix4x4f;
  if (OModel == nullptr || IModel == nullptr || ReferenceModel == nullptr) {
    MessageText = "input Model = nil";
    return -1;
  }
  if (IModel->Vertices.Count == 0) {
    MessageText = "IModel is empty";
    return -1;
  }
  // A failure inside comes back as a nonzero result. The output model may then already hold the
  // copy of the input, while Matrix is put back to the identity.
  const int32_t result = RunGuarded([&] {
    if (OModel != IModel) OModel->Assign(*IModel);
    Matrix = RegisterByRBF();
  });
  if (result != 0) {
    Matrix = IdentityMatrix4x4f;
    return result;
  }
  MessageText.clear();
  return 0;
}

TMatrix4x4f TijRegisterComponentA::RegisterByRBF() {
  if (OModel == nullptr || ReferenceModel == nullptr) throw EInvalidOperation("input Model = nil");
  TSysModel& model = *OModel;
  auto position = [&](double Fraction) {
    return ProgressStart + static_cast<int32_t>(RoundHalfEven(double(ProgressEnd - ProgressStart) * Fraction));
  };
  SetProgressPercent(0);
  // The difference of the centroids is the translation every start of the global search begins
  // with.
  const TVector3f t0 = VectorSub3f(VertexCentroid(*ReferenceModel), VertexCentroid(model));
  SetProgressPercent(10);

  TijRBFModel rbf;
  FillRBFModel(rbf);
  SetProgressPercent(20);
  rbf.MinCentreSpacing = 3.0f;
  rbf.MaxCentres = 1500;
  // HighPrecision asks for a closer fit of the field to its data: a residual tolerance of 0.1 and
  // weaker smoothing, 0.05 instead of 0.4.
  rbf.ResidualTolerance = HighPrecision ? 0.1f : -1.0f;
  rbf.Smoothing = HighPrecision ? 0.05f : 0.4f;
  rbf.Build();
  SetProgressPercent(30);

  TijRegistrationCriterion criterion;
  criterion.RBFModel = &rbf;
  criterion.ClampValue = 10000.0f;
  AddModelPoints(criterion, model);
  // The search runs hundreds of fits, so it gets at most 50 points; one field evaluation per point
  // and fit step is what it costs.
  criterion.ThinPoints(50, 5.0f);
  TParameterVector params = GlobalSearch(criterion, 9, t0);

  // The search's few points found the basin; all points fix the pose.
  criterion.ResetPoints();
  AddModelPoints(criterion, model);
  params = Refine(criterion, params, 3, position(0.8));
  TMatrix4x4f m = TijRegistrationCriterion::ParamsToMatrix(params);

  if (TransformType == trtRBFScale || TransformType == trtRBFWarp) {
    // The affine fit starts from the rigid result, copied entry by entry in the row order
    // ParamsToMatrix reads. Its twelve entries are free, so the result may scale and shear.
    TParameterVector affine(12);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) affine[size_t(r * 4 + c)] = m[r][c];
    affine = Refine(criterion, affine, 10, position(0.99));
    m = TijRegistrationCriterion::ParamsToMatrix(affine);
  }
  return m;
}

TParameterVector TijRegisterComponentA::Refine(TijRegistrationCriterion& Criterion, const TParameterVector& Start,
                                               int32_t Iterations, int32_t ToProgress) {
  TijOptimization fit(&Criterion, Start);
  fit.MaxIterations = Iterations;
  fit.AnalyticDerivatives = true;
  fit.Gauge = ProgressGauge;
  // Continues the gauge where the previous stage left it, so the stages must run in the order of
  // their end positions.
  fit.ProgressStart = GetProgress();
  fit.ProgressEnd = ToProgress;
  TParameterVector result = fit.Optimize();
  // Each call overwrites both errors, so after an affine stage they describe that fit and not the
  // rigid one.
  icpError = static_cast<float>(std::sqrt(fit.ChiSquare));
  StdError = static_cast<float>(fit.RMS);
  return result;
}

// Gives the field a zero at every reference vertex that has facets, plus points off the surface on
// both sides of about 70 of them, with their absolute distance to the surface. The first pass
// makes the off-surface points, the second measures them, the third hands everything over.
void TijRegisterComponentA::FillRBFModel(TijRBFModel& Model) {
  if (ReferenceModel == nullptr) throw EInvalidOperation("input Model = nil");
  TSysModel& ref = *ReferenceModel;
  // The normals, the facet counts and the rim test all walk from vertices to facets, so the links
  // must exist until the last pass is done.
  TBorrowedVertexFacetLinks links(ref);
  // A point off the surface whose nearest facet touches an open boundary
  // may lie beyond the rim, where its distance is no distance to the
  // surface. Only the few nearest facets are asked about, so their corners
  // are tested one by one rather than the whole reference marked.
  std::unordered_map<const TSysVertex*, bool> open;
  auto atRim = [&](const TSysFacet* F) {
    for (const TSysVertex* c : F->Vertex) {
      // Neighbouring facets share corners, so each corner's answer is kept and worked out once.
      auto [at, fresh] = open.try_emplace(c, false);
      if (fresh) at->second = OnOpenBoundary(c);
      if (at->second) return true;
    }
    return false;
  };

  // The off-surface points first, so that their nearest facets are found
  // all together; the points then go to the field in the order of the
  // vertices as before.
  struct TOffPoint {
    TVector3f At, From;
    int32_t MaxDist;
  };
  std::vector<TOffPoint> off;
  TCongruentialRandom random;
  // For 7,000 vertices the step is 100, giving 70 sampled vertices and 140 off-surface points. For
  // 30 vertices the quotient rounds to 0 and the step becomes 1, so every vertex is sampled.
  const int64_t step = std::max<int64_t>(1, RoundHalfEven(double(ref.Vertices.Count) / 70.0));
  int64_t count = 0;
  for (TSysVertex* v : ref.Vertices) {
    if (FacetCountOf(v) > 0 && count % step == 0) {
      const TVector3f p = v->Position();
      TVector3f n;
      EstimateVertexNormal(v, true, n);
      // Outer points lie up to 10 along the normal, inner ones up to 5 against it. Both draws are
      // made in this fixed order, which keeps the field repeatable. MaxDist exceeds the offset by
      // at least a half: 7.3 gives 8.
      const double outer = 10 * random.Next();
      const double inner = -5 * random.Next();
      for (const double r : {outer, inner})
        off.push_back({VectorAdd3f(p, VectorScale3f(n, static_cast<float>(r))), p,
                       static_cast<int32_t>(RoundHalfEven(std::fabs(r))) + 1});
    }
    ++count;
  }
  // A facet grid over the whole reference would cost many times these
  // few searches. The vertex an off-surface point starts from lies on its
  // own facets, so the nearest facet lies no farther than that vertex. Only
  // where equally near facets would give different points, or no facet has
  // a normal that can be trusted near the vertex, does the grid decide.
  TNearestFacetBlocks blocks(ref);
  TSearch3D measure, grid;
  bool gridBuilt = false;
  std::vector<TSysFacet*> nearest;
  std::vector<float> distances(off.size(), 0);
  std::vector<char> kept(off.size(), 0);
  for (size_t k = 0; k < off.size(); ++k) {
    const TOffPoint& o = off[k];
    // The slight excess absorbs float rounding, so that the facets of the starting vertex stay
    // within reach even for an offset near zero.
    const float reach = static_cast<float>(std::sqrt(DistanceSqrD(o.At, o.From)) * 1.001 + 1e-6);
    blocks.FindNearest(o.At, reach, nearest);
    bool decided = !nearest.empty();
    float d = 0;
    bool rim = false;
    for (size_t t = 0; t < nearest.size() && decided; ++t) {
      const float dt = std::fabs(measure.DistanceToFacet(o.At, nearest[t], static_cast<float>(o.MaxDist)));
      const bool rt = atRim(nearest[t]);
      if (t == 0) d = dt, rim = rt;
      // All equally near facets must agree on both distance and rim; one that differs sends the
      // point to the grid.
      decided = dt == d && rt == rim;
    }
    if (!decided) {
      if (!gridBuilt) grid.BuildForFacets(ref, false, nullptr, 0, 0);
      gridBuilt = true;
      TSysFacet* f = nullptr;
      d = std::fabs(grid.FindClosestFacet(o.At, o.MaxDist, f));
      // A point for which the grid finds no facet is treated like one at the rim and left out.
      rim = f == nullptr || atRim(f);
    }
    distances[k] = d;
    kept[k] = !rim;
  }
  count = 0;
  size_t next = 0;
  for (TSysVertex* v : ref.Vertices) {
    // The conditions and the counting must match the first pass exactly, as next pairs each vertex
    // with its two off-surface points. It advances for dropped points too.
    if (FacetCountOf(v) > 0) {
      Model.AddDataPoint(v->Position(), 0);
      if (count % step == 0)
        for (int side = 0; side < 2; ++side, ++next)
          if (kept[next]) Model.AddDataPoint(off[next].At, distances[next]);
    }
    ++count;
  }
}

// Angle in degrees between the turned model axis and the reference axis. A zero axis gives 0,
// meaning no tilt. Only the three angles are used, since a translation does not turn an axis.
double TijRegisterComponentA::TiltAngle(const TParameterVector& Params) const {
  if (VectorLength3f(ModelAxis) == 0 || VectorLength3f(ReferenceAxis) == 0) return 0;
  TParameterVector rotation(6, 0.0);
  for (size_t i = 0; i < 3 && i < Params.size(); ++i) rotation[i] = static_cast<float>(Params[i]);
  const TMatrix4x4f r = TijRegistrationCriterion::ParamsToMatrix(rotation);
  const TVector3f a = VectorNormalize3f(VectorRotate4x4f(VectorNormalize3f(ModelAxis), r));
  const TVector3f b = VectorNormalize3f(ReferenceAxis);
  // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
  const double dot = std::clamp(double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z, -1.0, 1.0);
  return std::acos(dot) * kRadToDeg;
}

TParameterVector TijRegisterComponentA::GlobalSearch(TijRegistrationCriterion& Criterion, int32_t N,
                                                     const TVector3f& T0) {
  const double step = 2 * 3.14159265358979323846 / N;
  // Half a turn about Z is enough: the angles (a + 180, 180 - b, c + 180) give the same rotation
  // as (a, b, c). For N = 9 the step is 40 degrees and 4.5 rounds to 4 spins, so 9 * 9 * 4 = 324
  // starts are tried.
  const int32_t spins = static_cast<int32_t>(RoundHalfEven(N / 2.0));
  // Divides the progress range among the fits. For N = 9 this is 364 shares for at most 324 runs,
  // so the gauge stays below its end.
  const int32_t shares = std::max<int32_t>(1, static_cast<int32_t>(RoundHalfEven(double(N) * N * N / 2.0)));
  const int32_t from = GetProgress();
  const int32_t to = ProgressStart + static_cast<int32_t>(RoundHalfEven(double(ProgressEnd - ProgressStart) * 0.7));
  const double share = double(to - from) / shares;
  TParameterVector best(6, 0.0);
  bool haveBest = false;
  double bestChi = -1;
  int32_t run = 0;
  for (int32_t a = 0; a < N; ++a)
    for (int32_t b = 0; b < N; ++b)
      for (int32_t k = 0; k < spins; ++k) {
        const TParameterVector start = {
            static_cast<float>(a * step), static_cast<float>(b * step), static_cast<float>(k * step), T0.X, T0.Y, T0.Z};
        if (!(TiltAngle(start) < MaxTilt)) continue;
        // The first admitted start is the fallback if no fit ends within the tilt limit. If no
        // start is admitted, six zeros are returned, the identity.
        if (!haveBest) {
          best = start;
          haveBest = true;
        }
        TijOptimization fit(&Criterion, start);
        fit.MaxIterations = 4;
        fit.AnalyticDerivatives = true;
        fit.Gauge = ProgressGauge;
        fit.ProgressStart = from + static_cast<int32_t>(RoundHalfEven(share * run));
        fit.ProgressEnd = from + static_cast<int32_t>(RoundHalfEven(share * (run + 1)));
        ++run;
        const TParameterVector result = fit.Optimize();
        // The tilt is tested again because a fit can turn the model past the limit. A negative
        // bestChi means that no result has been accepted yet; on equal errors the earlier one
        // stays.
        if (TiltAngle(result) < MaxTilt && (bestChi < 0 || fit.ChiSquare < bestChi)) {
          best = result;
          bestChi = fit.ChiSquare;
        }
      }
  return best;
}
