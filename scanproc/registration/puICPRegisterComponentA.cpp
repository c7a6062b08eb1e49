/*
 * Fits a moving mesh onto a destination mesh by repeated point-to-plane matching. Each ICPPass
 * samples vertices, lets ValidateMatch shoot a ray both ways along the vertex normal into the
 * destination, keeps the closest hits and has TijOptimization minimise their distances to the hit
 * planes through TpuICPOptimize. The moving vertices stay where they are during the passes: only
 * Matrix changes, is handed from pass to pass, and is applied once at the end of Execute. Links
 * and boundary marks must be in place before the first pass.
 */
#include "scanproc/registration/puICPRegisterComponentA.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TpuICPRegisterComponentA);

namespace {
constexpr uint32_t kBorderBit = 0x01;    // destination corners on an open boundary
constexpr uint32_t kNoSampleBit = 0x02;  // moving vertices on an open boundary
constexpr uint32_t kICPRegisterComponentAClearMarks = 0xFC;
constexpr double kClampPenalty = 1000000.0;
}  // namespace

// ---------------------------------------------------------------------------
// TMatch

TMatch::TMatch(const TVector3f& Position) : Vertex(std::make_unique<TSysVertex>(Position)) {}
TMatch::~TMatch() = default;

// ---------------------------------------------------------------------------
// TpuICPOptimize

void TpuICPOptimize::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  const TMatrix4x4f m = ParamsToMatrix(params);
  residuals.resize(Matches.size());
  for (size_t i = 0; i < Matches.size(); ++i) {
    const TMatch& match = *Matches[i];
    const TVector3f p = PointTransform4x4f(match.Vertex->Position(), m);
    // The residual is the signed distance from the plane at the hit, not from the hit point.
    // Sliding along that plane costs nothing, so the surfaces can glide into place within a pass.
    residuals[i] = static_cast<float>(VectorDot3f(VectorSub3f(p, match.HitPoint), match.HitNormal));
  }
}

void TpuICPOptimize::ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                                    TdResid_da& derivatives) {
  ComputeResiduals(params, residuals);
  // M = T * Rz(c) * Ry(b) * Rx(a): each angle's derivative replaces its
  // elementary rotation by that rotation's derivative.
  const double a = params[0], b = params[1], c = params[2];
  // With d set, these builders return the derivative element by element: sine becomes cosine,
  // cosine becomes minus sine, and the constant ones become 0.
  auto rx = [](double s, double co, bool d) {
    TMatrix4x4d m{};
    m[0].X = d ? 0 : 1;
    m[1].Y = d ? -s : co;
    m[1].Z = d ? -co : -s;
    m[2].Y = d ? co : s;
    m[2].Z = d ? -s : co;
    m[3].W = d ? 0 : 1;
    return m;
  };
  auto ry = [](double s, double co, bool d) {
    TMatrix4x4d m{};
    m[0].X = d ? -s : co;
    m[0].Z = d ? co : s;
    m[1].Y = d ? 0 : 1;
    m[2].X = d ? -co : -s;
    m[2].Z = d ? -s : co;
    m[3].W = d ? 0 : 1;
    return m;
  };
  auto rz = [](double s, double co, bool d) {
    TMatrix4x4d m{};
    m[0].X = d ? -s : co;
    m[0].Y = d ? -co : -s;
    m[1].X = d ? co : s;
    m[1].Y = d ? -s : co;
    m[2].Z = d ? 0 : 1;
    m[3].W = d ? 0 : 1;
    return m;
  };
  const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
               cc = std::cos(c);
  const TMatrix4x4d dm[3] = {
      MatrixMultiply4x4d(rz(sc, cc, false), MatrixMultiply4x4d(ry(sb, cb, false), rx(sa, ca, true))),
      MatrixMultiply4x4d(rz(sc, cc, false), MatrixMultiply4x4d(ry(sb, cb, true), rx(sa, ca, false))),
      MatrixMultiply4x4d(rz(sc, cc, true), MatrixMultiply4x4d(ry(sb, cb, false), rx(sa, ca, false)))};
  derivatives.assign(Matches.size(), std::vector<double>(6, 0.0));
  for (size_t i = 0; i < Matches.size(); ++i) {
    const TMatch& match = *Matches[i];
    const TVector3d p = Vector3fTo3d(match.Vertex->Position());
    const TVector3d n = Vector3fTo3d(match.HitNormal);
    // The rotated vector is the speed of the point for that angle, and its part along the hit
    // normal is the change of the residual. Hit point and normal are held fixed, so they add no
    // term.
    for (int k = 0; k < 3; ++k) derivatives[i][k] = VectorDot3d(VectorRotate4x4d(p, dm[k]), n);
    derivatives[i][3] = n.X;
    derivatives[i][4] = n.Y;
    derivatives[i][5] = n.Z;
  }
}

// Matches and Sigma run in parallel and DataCount mirrors their length; a method that adds or
// removes matches has to update all three.
void TpuICPOptimize::ClearMatches() {
  Matches.clear();
  Sigma.clear();
  DataCount = 0;
}

void TpuICPOptimize::AddMatch(std::unique_ptr<TMatch> Match, float ASigma) {
  Matches.push_back(std::move(Match));
  Sigma.push_back(ASigma);
  DataCount = static_cast<int32_t>(Matches.size());
}

void TpuICPOptimize::DeleteMatch(int32_t Index) {
  Matches.erase(Matches.begin() + Index);
  Sigma.erase(Sigma.begin() + Index);
  DataCount = static_cast<int32_t>(Matches.size());
}

// Keeps the matches with the smallest distances, in ascending order: with Keep = 2, distances of
// 0.5, 0.1 and 0.3 leave 0.1 and 0.3. A negative Keep empties the list; one above the count only
// sorts it.
void TpuICPOptimize::TrimMatches(int32_t Keep) {
  std::sort(Matches.begin(), Matches.end(), [](const std::unique_ptr<TMatch>& a, const std::unique_ptr<TMatch>& b) {
    return a->Distance < b->Distance;
  });
  if (Keep < 0) Keep = 0;
  if (static_cast<size_t>(Keep) < Matches.size()) Matches.resize(static_cast<size_t>(Keep));
  // Every match carries the same deviation, so the order change needs none.
  Sigma.resize(Matches.size(), 1.0);
  DataCount = static_cast<int32_t>(Matches.size());
}

// Indices 0 to 2 hold the angles about X, Y and Z in radians, 3 to 5 the shift. ParamsToMatrix,
// ClampParams and the derivatives rely on this order.
TParameterVector TpuICPOptimize::MatrixToParams(const TMatrix4x4f& M) {
  float ax = 0, ay = 0, az = 0;
  MatrixToEuler4x4f(M, ax, ay, az);
  return {ax, ay, az, M[0].W, M[1].W, M[2].W};
}

TMatrix4x4f TpuICPOptimize::ParamsToMatrix(const TParameterVector& Params) {
  TMatrix4x4f m = EulerToMatrix4x4f(Params[0], Params[1], Params[2]);
  m[0].W = static_cast<float>(Params[3]);
  m[1].W = static_cast<float>(Params[4]);
  m[2].W = static_cast<float>(Params[5]);
  return m;
}

double TpuICPOptimize::RotationAngle(const TParameterVector& Params) {
  const TMatrix4x4f m = EulerToMatrix4x4f(Params[0], Params[1], Params[2]);
  // The image of (1, 0, 0) is the first column; its dot with the axis is M[0][0].
  return std::acos(std::clamp(static_cast<double>(m[0].X), -1.0, 1.0));
}

// Halves all three angles together until the turn is within its limit: a turn of 0.8 about Z alone
// with a limit of 0.3 goes to 0.4 and 0.2, two steps. Shifts are cut to the limit of their axis
// and count one each. The answer is the number of corrections, 0 when nothing was changed.
int32_t TpuICPOptimize::ClampParams(TParameterVector& Params) const {
  int32_t k = 0;
  while (RotationAngle(Params) > MaxRotation) {
    for (int i = 0; i < 3; ++i) Params[i] *= 0.5;
    ++k;
  }
  const float limits[3] = {MaxTranslationX, MaxTranslationY, MaxTranslationZ};
  for (int i = 0; i < 3; ++i) {
    double& t = Params[3 + i];
    if (t > limits[i]) {
      t = limits[i];
      ++k;
    } else if (t < -limits[i]) {
      t = -limits[i];
      ++k;
    }
  }
  return k;
}

// ---------------------------------------------------------------------------
// TpuICPRegisterComponentA

TpuICPRegisterComponentA::TpuICPRegisterComponentA() : Optimizer(std::make_unique<TpuICPOptimize>()) {}
TpuICPRegisterComponentA::~TpuICPRegisterComponentA() = default;

void TpuICPRegisterComponentA::SetMaxRotation(float Angle) {
  // RotationAngle comes from acos and cannot exceed pi, so a limit of pi switches the rotation
  // check off.
  Optimizer->MaxRotation = std::min(std::fabs(Angle), 3.1415927f);
}

void TpuICPRegisterComponentA::SetMaxTranslation(float Distance) {
  const float d = std::fabs(Distance);
  Optimizer->MaxTranslationX = d;
  Optimizer->MaxTranslationY = d;
  Optimizer->MaxTranslationZ = d;
}

void TpuICPRegisterComponentA::PrepareModels(TSysModel& Model) {
  Model.BuildVertexFacetLinks(true);
  DestinationModel->BuildVertexFacetLinks(true);
  SourceBoundaryCount = Model.MarkBoundaryVertices(kBorderBit);
  DestinationModel->MarkBoundaryVertices(kBorderBit);
}

void TpuICPRegisterComponentA::PrepareModelsForPasses(TSysModel& Model) {
  TSysModel& destination = *DestinationModel;
  // The first ray of a pass builds the destination's facet cube, the
  // longest step of a run; it only reads positions and writes facet flags,
  // while the links and boundary marks write vertex fields, so the cube is
  // built beside them (on as many threads as OpenMP may use, at most
  // three). A small destination, or one that is also the moving model,
  // goes one step after the other.
  int32_t workers = 1;
#ifdef _OPENMP
  workers = omp_get_max_threads();
#endif
  if (workers < 2 || &Model == &destination || destination.Facets.Count < kOverlapFacets) {
    PrepareModels(Model);
    destination.Facets.GetSearchCube();
    return;
  }
  auto prepareDestination = [&destination] {
    destination.BuildVertexFacetLinks(true);
    destination.MarkBoundaryVertices(kBorderBit);
  };
  // An exception leaving a thread function would end the program, so each thread parks its own
  // here to be rethrown by the calling thread.
  std::exception_ptr cubeFailure, destinationFailure, failure;
  std::thread cube([&] {
    try {
      destination.Facets.GetSearchCube();
    } catch (...) {
      cubeFailure = std::current_exception();
    }
  });
  std::thread marks;
  if (workers >= 3)
    marks = std::thread([&] {
      try {
        prepareDestination();
      } catch (...) {
        destinationFailure = std::current_exception();
      }
    });
  try {
    Model.BuildVertexFacetLinks(true);
    SourceBoundaryCount = Model.MarkBoundaryVertices(kBorderBit);
    if (!marks.joinable()) prepareDestination();
  } catch (...) {
    failure = std::current_exception();
  }
  // The threads use locals of this method by reference, so they are joined before anything is
  // rethrown. If several steps failed, the moving model's exception wins, then the destination's,
  // then the cube's.
  cube.join();
  if (marks.joinable()) marks.join();
  for (const std::exception_ptr& e : {failure, destinationFailure, cubeFailure})
    if (e) std::rethrow_exception(e);
}

// Answers 0 to go on and otherwise a code that Execute returns as it is. The nil test must come
// first, because Execute passes OModel as Work and Work is read further down.
int32_t TpuICPRegisterComponentA::CheckModels(const TSysModel* Work) {
  if (OModel == nullptr || DestinationModel == nullptr) {
    MessageText = "OModel = nil, OR DModel=nil";
    return -1;
  }
  if (OModel->IsPointCloud() || DestinationModel->Vertices.Count == 0) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  // Without vertices a pass has nothing to step through.
  if (Work->Vertices.Count == 0) {
    MessageText = "The model to register has no vertices";
    return -1;
  }
  return 0;
}

int32_t TpuICPRegisterComponentA::Execute() {
  if (IModel != nullptr && OModel != nullptr) OModel->Assign(*IModel);
  if (int32_t r = CheckModels(OModel); r != 0) return r;
  try {
    SetProgressPercent(0);
    FirstPass = false;
    if (Iterations > 0)
      PrepareModelsForPasses(*OModel);
    else
      PrepareModels(*OModel);
    Matrix = IdentityMatrix4x4f;
    for (int32_t b = 0; b < Iterations; ++b) {
      // Matrix goes in as the start and comes out as the result, so each pass continues from the
      // one before. With zero Iterations it stays the identity and LastError keeps its old value.
      LastError = static_cast<float>(ICPPass(*OModel, 5, Matrix));
      SetProgressPercent(static_cast<float>((b + 1) * 95.0 / Iterations));
    }
    // The cubes were built for the positions before the move and would no longer fit them after
    // TransformBy.
    OModel->Vertices.FreeSearchCube();
    OModel->Facets.FreeSearchCube();
    SetProgressPercent(96);
    OModel->TransformBy(Matrix, true);
    OModel->Vertices.AndFlags(kICPRegisterComponentAClearMarks);
    DestinationModel->Vertices.AndFlags(kICPRegisterComponentAClearMarks);
    SetProgressPercent(98);
    OModel->RecalcNormals(nullptr, true, true);
    SetProgressPercent(100);
  } catch (const Exception& e) {
    // The reason goes to the caller, who reports it (an empty one tells
    // nobody anything).
    MessageText = e.what();
    return -1;
  }
  MessageText.clear();
  return 0;
}

// Answers nil when the vertex has no usable partner. The match stores the position without M,
// because the solver applies the whole matrix again from its parameters; only the rays start from
// the moved position and follow the turned normal.
std::unique_ptr<TMatch> TpuICPRegisterComponentA::ValidateMatch(TSysVertex& V, const TMatrix4x4f& M) {
  auto match = std::make_unique<TMatch>(V.Position());
  EstimateVertexNormalWeighted(&V, vnwAngle, match->Normal);
  const TVector3f p = PointTransform4x4f(V.Position(), M);
  const TVector3f n = VectorRotate4x4f(match->Normal, M);
  TFacetSearchCubeAbstract* cube = DestinationModel->Facets.GetSearchCube();
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  float dist = std::fabs(cube->IntersectSegment(p, n, facet, hit));
  TSysFacet* back = nullptr;
  TVector3f backHit{};
  const float backDist = std::fabs(cube->IntersectSegment(p, VectorNegate3f(n), back, backHit));
  // The destination may lie on either side of the vertex, so the nearer of the two hits is taken.
  if (back != nullptr && backDist < dist) {
    facet = back;
    hit = backHit;
    dist = backDist;
  }
  if (facet == nullptr) return nullptr;
  if (!AllowColoured)
    for (const TSysVertex* c : facet->Vertex)
      if (c->VertexColor != 0) return nullptr;
  // Hits near an open border are refused, since vertices beyond the destination's rim would
  // otherwise be drawn onto it. Where two neighbouring corners are marked, the distance to the
  // edge between them counts; where only the first is, the distance to that corner.
  for (int i = 0; i < 3; ++i) {
    const TSysVertex* a = facet->Vertex[i];
    const TSysVertex* b = facet->Vertex[(i + 1) % 3];
    if ((a->Flags & kBorderBit) == 0) continue;
    if ((b->Flags & kBorderBit) != 0) {
      if (PointSegmentDistance(hit, a->Position(), b->Position()) < BorderDistance) return nullptr;
    } else if (VectorDistance3f(hit, a->Position()) < BorderDistance) {
      return nullptr;
    }
  }
  match->HitPoint = hit;
  match->HitNormal = facet->Normal;
  match->Distance = dist;
  // For unit normals 0.5 is the cosine of 60 degrees: surfaces that differ by that angle or more,
  // or face opposite ways, are not paired.
  if (VectorDot3f(match->HitNormal, n) <= 0.5f) return nullptr;
  return match;
}

double TpuICPRegisterComponentA::ICPPass(TSysModel& Model, int32_t LMIterations, TMatrix4x4f& M) {
  TpuICPOptimize& opt = *Optimizer;
  // More matches are gathered than will be used: 100 points at 50 percent ask for 200 candidates,
  // of which TrimMatches keeps the closest 100.
  const int32_t candidates = static_cast<int32_t>(std::nearbyint(NumPoints * 100.0 / MatchPercentage));
  const int32_t available = Model.Vertices.Count - SourceBoundaryCount;
  const int32_t target = std::min(candidates, available);
  opt.ClearMatches();
  Model.BuildVertexFacetLinks(true);
  if (target > 0) {
    const double f = FirstPass ? 0.8 : 0.5;
    // With 2000 available vertices and a target of 200, 2000 * 0.5 / 200 takes every fifth vertex,
    // or every eighth with FirstPass. A step of 10 would need every sample to match; the factor
    // leaves room for refused ones.
    const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(available * f / target)));
    opt.Matches.reserve(static_cast<size_t>(target));
    opt.Sigma.reserve(static_cast<size_t>(target));
    const int64_t count = Model.Vertices.Count;
    TSysVertex* v = Model.Vertices.First;
    int64_t d = 1;
    int64_t n = step;
    while (static_cast<int32_t>(opt.Matches.size()) < target) {
      if (d % n == 0 && (v->Flags & kNoSampleBit) == 0 && (AllowColoured || v->VertexColor == 0))
        if (std::unique_ptr<TMatch> match = ValidateMatch(*v, M)) opt.AddMatch(std::move(match), 1.0f);
      ++d;
      // d keeps counting across rounds. A full round without enough matches makes the step one
      // smaller, and the walk ends when the step reaches 0, so the loop is bounded even if nothing
      // matches. A vertex can be taken again in a later round.
      if (d % count == 0) {
        if (FirstPass) break;
        if (--n == 0) break;
      }
      // The vertices form a ring for the walk, whether or not the list is circular.
      v = (v->Next != nullptr && v->Next != Model.Vertices.First) ? v->Next : Model.Vertices.First;
    }
  }
  opt.TrimMatches(NumPoints);
  // With so few matches the pass gives up: the matrix found so far is dropped for the identity,
  // and a following pass starts from there.
  if (opt.Matches.size() < 4) {
    M = IdentityMatrix4x4f;
    return kFailedPassError;
  }
  TParameterVector params = TpuICPOptimize::MatrixToParams(M);
  TijOptimization lm(&opt, params);
  lm.MaxIterations = LMIterations;
  lm.MinRelativeImprovement = 1e-5;
  lm.InitialLambda = 1e-4;
  lm.DerivativeMode = 1;
  params = lm.Optimize();
  // Read before clamping, so it describes the unclamped solution. Each correction then adds a
  // million: an RMS of 0.05 with two corrections answers 2000000.05, which marks the pass as
  // having hit its limits.
  const double e = lm.RMS;
  const int32_t k = opt.ClampParams(params);
  M = TpuICPOptimize::ParamsToMatrix(params);
  return e + k * kClampPenalty;
}

// The matches are those left by the last pass and hold positions from before the move, so applying
// Matrix puts the start points on the moved model even after Execute has transformed it.
void TpuICPRegisterComponentA::MatchesToVectors(std::vector<std::unique_ptr<TpuVector>>& List) const {
  List.clear();
  for (const auto& m : Optimizer->Matches)
    List.push_back(std::make_unique<TpuVector>(PointTransform4x4f(m->Vertex->Position(), Matrix), m->HitPoint));
}
