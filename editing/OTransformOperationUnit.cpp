#include "editing/OTransformOperationUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "editing/FeatureMatrixUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/lyPCAUnit.h"
#include "meshops/RegistrationProgressUnit.h"
#include "meshops/qeRegisterComponentA.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/ICPRegistrationOperation.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "scanproc/registration/ijRegisterComponentA.h"
#include "scanproc/registration/lyICPUnit.h"
#include "scanproc/registration/wyRegisterComponentA.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

TVector3f OTransformOperationTranslation(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

void SetTranslation(TMatrix4x4f& m, const TVector3f& t) {
  m[0][3] = t.X;
  m[1][3] = t.Y;
  m[2][3] = t.Z;
}

// The rotation part of M turned onto V, in double and stored in single
// precision: what every normal of the fast path goes through.
struct TRotation {
  double R[3][3];
  explicit TRotation(const TMatrix4x4f& m) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) R[i][j] = m[i][j];
  }
  TVector3f operator()(const TVector3f& v) const {
    return {static_cast<float>(R[0][0] * v.X + R[0][1] * v.Y + R[0][2] * v.Z),
            static_cast<float>(R[1][0] * v.X + R[1][1] * v.Y + R[1][2] * v.Z),
            static_cast<float>(R[2][0] * v.X + R[2][1] * v.Y + R[2][2] * v.Z)};
  }
};

// Where a walk over the input's and the output's list ended: the last
// nodes it handed to its body; nil when it stopped early.
template <class N>
struct TStepEnd {
  const N* In = nullptr;
  N* Out = nullptr;
};

// Count nodes of the input's and the output's list walked in step from In
// and Out, forwards along Next or backwards along Prev. A backward step is
// taken only where the forward link agrees (Prev->Next is the node left),
// so a back chain that does not mirror the forward one stops the walk.
template <class N, class Body>
TStepEnd<N> WalkInStep(const N* in, N* out, int32_t count, bool backward, const Body& body) {
  for (int32_t i = 0; i < count; ++i) {
    body(*in, *out);
    if (i + 1 == count) break;
    if (!backward) {
      in = in->Next;
      out = out->Next;
      continue;
    }
    const N* p = in->Prev;
    N* q = out->Prev;
    if (!p || !q || p->Next != in || q->Next != out) return {};
    in = p;
    out = q;
  }
  return {in, out};
}

// The element loops of the fast path wait on memory, at the rate one core
// can fetch it (both models' records, some 500 bytes a facet); more cores
// fetch more. A linked list can be started only at its two ends, so each of
// the two lists is walked from the front and from the back, meeting in the
// middle: at most four threads.
constexpr int32_t kMostWorkers = 4;
// Below this many facets and vertices, starting threads costs more than
// they save.
constexpr int32_t kParallelElements = 1 << 15;

int32_t Workers(int64_t elements) {
#ifdef _OPENMP
  if (elements < kParallelElements || omp_in_parallel()) return 1;
  return std::clamp(omp_get_max_threads(), 1, kMostWorkers);
#else
  (void)elements;
  return 1;
#endif
}

// Input's list and Output's, front part and back part: the back part's
// walk must end just behind the front part's.
template <class N>
bool HalvesMeet(const TStepEnd<N>& front, const TStepEnd<N>& back, int32_t backCount) {
  if (backCount == 0) return true;
  return back.In && front.In && front.In->Next == back.In && front.Out->Next == back.Out;
}

// Output's facet normals and corner normals turned, its vertices moved,
// each element from the input's element at the same place in its list.
// Every element is computed alike on whichever thread takes it, so the
// result does not depend on the thread count.
void MoveFacetsAndVertices(const TSysModel& input, TSysModel& output, const TRotation& rotate, const TMatrix4x4f& m) {
  const auto facet = [&rotate](const TSysFacet& s, TSysFacet& f) {
    f.Normal = rotate(s.Normal);
    for (int k = 0; k < 3; ++k) f.CornerNormals[k] = rotate(s.CornerNormals[k]);
  };
  // The turned position is rounded to single precision before the shift is
  // added, in single precision (the sum of two floats taken in double and
  // rounded is the same number).
  const float t0 = m[0][3], t1 = m[1][3], t2 = m[2][3];
  const auto vertex = [&rotate, t0, t1, t2](const TSysVertex& s, TSysVertex& v) {
    const TVector3f p = rotate({s.X, s.Y, s.Z});
    v.X = p.X + t0;
    v.Y = p.Y + t1;
    v.Z = p.Z + t2;
  };
  const int32_t facets = output.Facets.Count, vertices = output.Vertices.Count;
  const auto inOrder = [&] {
    WalkInStep<TSysFacet>(input.Facets.First, output.Facets.First, facets, false, facet);
    WalkInStep<TSysVertex>(input.Vertices.First, output.Vertices.First, vertices, false, vertex);
  };
  const int32_t workers = Workers(int64_t(facets) + vertices);
  if (workers == 1) {
    inOrder();
    return;
  }
  const int32_t backFacets = facets / 2, backVertices = vertices / 2;
  TStepEnd<TSysFacet> facetEnds[2];
  TStepEnd<TSysVertex> vertexEnds[2];
#pragma omp parallel for num_threads(workers) schedule(dynamic, 1)
  for (int32_t part = 0; part < 4; ++part) {
    switch (part) {
      case 0:
        facetEnds[0] =
            WalkInStep<TSysFacet>(input.Facets.First, output.Facets.First, facets - backFacets, false, facet);
        break;
      case 1:
        facetEnds[1] = WalkInStep<TSysFacet>(input.Facets.Last, output.Facets.Last, backFacets, true, facet);
        break;
      case 2:
        vertexEnds[0] =
            WalkInStep<TSysVertex>(input.Vertices.First, output.Vertices.First, vertices - backVertices, false, vertex);
        break;
      default:
        vertexEnds[1] = WalkInStep<TSysVertex>(input.Vertices.LastVertex(), output.Vertices.LastVertex(), backVertices,
                                               true, vertex);
        break;
    }
  }
  // Lists whose back links do not mirror the forward ones: the forward walk
  // alone decides, as with one thread.
  if (!HalvesMeet(facetEnds[0], facetEnds[1], backFacets) || !HalvesMeet(vertexEnds[0], vertexEnds[1], backVertices))
    inOrder();
}

bool SplinesMatch(const TSysSplineList& a, const TSysSplineList& b) {
  if (a.SplineCount != b.SplineCount) return false;
  auto other = b.begin();
  for (TSysSpline* s : a) {
    if (!(other != b.end()) || (*other)->PointCount != s->PointCount) return false;
    ++other;
  }
  return !(other != b.end());
}

}  // namespace

bool IsRegistrationTransformType(uint8_t type) {
  return type == ttRegister || type == ttRegisterICP || type == ttRegisterRBF || type == ttSplineICP ||
         type == ttRegistrationPenalized || type == ttewRegistration;
}

TMatrix4x4f MatrixOfEdits(const TTransformEdits& edits) {
  TMatrix4x4f m = EulerToMatrix4x4f(edits.ARot * kDegToRad, edits.BRot * kDegToRad, edits.CRot * kDegToRad);
  SetTranslation(m, {edits.XTrans, edits.YTrans, edits.ZTrans});
  return m;
}

TTransformEdits EditsOfMatrix(const TMatrix4x4f& m) {
  TTransformEdits edits;
  edits.XTrans = m[0][3];
  edits.YTrans = m[1][3];
  edits.ZTrans = m[2][3];
  float x = 0, y = 0, z = 0;
  MatrixToEuler4x4f(m, x, y, z);
  edits.ARot = static_cast<float>(x * kRadToDeg);
  edits.BRot = static_cast<float>(y * kRadToDeg);
  edits.CRot = static_cast<float>(z * kRadToDeg);
  return edits;
}

TOTransformOperation::TOTransformOperation()
    : CurrentMatrix(IdentityMatrix4x4f), PreviousMatrix(IdentityMatrix4x4f), AlignFrame(IdentityMatrix4x4f) {}

void TOTransformOperation::MatrixFromEdits(const TTransformEdits& edits) {
  if (TypeIndex == ttFree || TypeIndex == ttLastAlignment) return;
  CurrentMatrix = MatrixOfEdits(edits);
}

bool TOTransformOperation::Run(TSysModel& output, TSysModel* input, const TTransformRebuildInput& in) {
  if (input == &output) input = nullptr;
  if ((TypeIndex == ttFixed || TypeIndex == ttFree) && input) {
    if (!in.Visible) input->Facets.GetCenter();
    if (TypeIndex == ttFixed && in.TakeEdits) {
      PreviousMatrix = CurrentMatrix;
      MatrixFromEdits(in.Edits);
    }
    FastTransform(*input, output, CurrentMatrix, in.Visible);
    return true;
  }
  if (input) {
    // The copy takes the spline models along; they are built anew from the
    // input's splines, which may have changed.
    for (TSysSpline* spline : *input->Splines) spline->CurveModel.reset();
    output.Assign(*input, 0, /*CopySplineModels=*/true);
  }
  ComputeTypeMatrix(output, input, in);
  ApplyMatrixToOutput(output, CurrentMatrix);
  return false;
}

void TOTransformOperation::ComputeTypeMatrix(TSysModel& output, TSysModel* input, const TTransformRebuildInput& in) {
  switch (TypeIndex) {
    case ttCenterOfMass:
      CurrentMatrix = CenterOfMassMatrix(output);
      break;
    case ttTemplate:
      if (in.Template) {
        TMatrix4x4f m{};
        in.Template->GetMatrix(m);
        if (in.Invert) {
          // By the closed form: the Gauss-Jordan inversion takes no largest
          // pivot, and the rounding of a quarter turn leaves a pivot near
          // 1e-17 that wrecks the translation. A singular matrix raises.
          TMatrix general(4, 4);
          general.FromMatrix4x4f(m);
          general.Invert();
          general.ToMatrix4x4f(m);
        }
        CurrentMatrix = m;
      }
      break;
    case ttPCA:
    case ttExtendedPCA: {
      CurrentMatrix = IdentityMatrix4x4f;
      PCA.IModel = input ? input : &output;
      PCA.OModel = &output;
      if (PCA.Execute() != 0) throw Exception(PCA.MessageText);
      TMatrix4x4f m = PCA.GetAlignMatrix();
      if (TypeIndex == ttExtendedPCA) {
        TMatrix4x4f refined{};
        OrientAlignedFrame(output, m, refined);
        m = refined;
      }
      CurrentMatrix = m;
      break;
    }
    case ttFromFile:
      if (!in.FileName.empty()) CurrentMatrix = MatrixFromVRMLFile(in.FileName, in.Gauge);
      break;
    case ttPointToPoint:
      CurrentMatrix =
          TranslationMatrix4x4f(in.Point2.X - in.Point1.X, in.Point2.Y - in.Point1.Y, in.Point2.Z - in.Point1.Z);
      break;
    case ttRegister:
    case ttRegisterICP:
    case ttRegisterRBF:
    case ttSplineICP:
    case ttRegistrationPenalized:
    case ttewRegistration:
      if (input) Register(output, *input, in.Registration);
      break;
    case ttLastAlignment: {
      const std::vector<TVector3f> picks =
          in.AlignmentSelection ? RefreshAlignmentPicks(*in.AlignmentSelection, output) : in.AlignmentPicks;
      CurrentMatrix = LastAlignmentMatrix(input ? *input : output, picks, LastAlignment);
      AlignFrame = CurrentMatrix;
      AlignPoints.clear();
      for (const TVector3f& p : picks) AlignPoints.push_back(PointTransform4x4f(p, AlignFrame));
      if (AlignPoints.size() == 2)
        HeelFrame = ComputeHeelFrame(AlignPoints[0], AlignPoints[1], LastAlignment.ShoeSize, LastAlignment.HeelAngle);
      break;
    }
    case ttLandmarkCorrelation: {
      const std::vector<TVector3f> picks =
          in.AlignmentSelection ? RefreshAlignmentPicks(*in.AlignmentSelection, output) : in.AlignmentPicks;
      // Until all six landmarks are marked the model stays where it is.
      if (picks.size() >= 6) {
        std::array<TVector3f, 6> landmarks{};
        std::copy_n(picks.begin(), 6, landmarks.begin());
        if (ILastSystemServices* services = LastSystemServices()) services->RecordLandmarks(in.ParentText, landmarks);
        CurrentMatrix = LandmarkFrameMatrix(landmarks);
      }
      break;
    }
    case ttDimensionsLastAlignment:
      CurrentMatrix = IdentityMatrix4x4f;
      CurrentMatrix = DimensionsLastAlignmentMatrix(input ? *input : output);
      break;
    case ttAutomaticLastAlignment:
      if (ILastSystemServices* services = LastSystemServices())
        CurrentMatrix = services->AutomaticLastAlignment(output, LastAlignment.ShoeSize);
      break;
    default:
      // Fixed and Free keep their matrix; the alignment types of later
      // tools leave it as it is.
      break;
  }
}

void TOTransformOperation::Register(TSysModel& output, TSysModel& input, const TTransformRegistration& r) {
  const uint8_t type = TypeIndex;
  if (r.Skip && type != ttSplineICP && type != ttewRegistration) {
    CurrentMatrix = IdentityMatrix4x4f;
    return;
  }
  TSysModel* reference = r.Reference;
  if (!reference) return;
  const auto restore = [&] { output.Assign(input); };
  switch (type) {
    case ttRegister: {
      TwyRegisterComponentA grid;
      grid.IModel = &input;
      grid.OModel = &output;
      grid.ProgressWindow = GetRegistrationProgress();
      grid.GridSize = 1.0f;
      grid.InitialStep = 1.0f;
      grid.StopStep = static_cast<float>(r.StopStepDist);
      grid.Offset = static_cast<float>(r.OffsetDist);
      grid.UpdatePeriod = 1;
      grid.MaxIterations = r.MaxIterations;
      // The result code is not read: a failed run leaves its matrix.
      grid.BuildReferenceSearch(*reference);
      grid.Execute();
      CurrentMatrix = grid.Matrix;
      restore();
      break;
    }
    case ttRegisterICP: {
      const TMatrix4x4f start = r.Start.value_or(IdentityMatrix4x4f);
      CurrentMatrix = IdentityMatrix4x4f;
      // The input where the last result put it; the step found goes on top.
      TSysModel placed;
      if (r.Start) {
        placed.Assign(input);
        placed.TransformBy(start, false);
      }
      TICPRegistrationOperation icp;
      icp.IModel = r.Start ? &placed : &input;
      icp.OModel = &output;
      icp.Iterations = r.MaxIterations;
      icp.ErrorThreshold = r.StopStepDist;
      icp.ReferenceModel = reference;
      icp.Offset = r.OffsetDist;
      icp.ShowProgressChart = r.ShowProgressChart;
      icp.ShowProgress = r.ShowProgress;
      icp.CallBackUpdateGraphics = r.UpdateGraphics;
      icp.Execute();
      CurrentMatrix = MatrixMultiply4x4f(icp.Matrix, start);
      // The operation moves the output for display and back, which leaves
      // rounding behind: the result must not depend on how often it drew.
      restore();
      break;
    }
    case ttRegisterRBF: {
      CurrentMatrix = IdentityMatrix4x4f;
      TijRegisterComponentA rbf;
      rbf.IModel = &input;
      rbf.OModel = &output;
      rbf.ReferenceModel = reference;
      rbf.HighPrecision = r.HighPrecision;
      rbf.TransformType = trtRBFScale;
      rbf.Execute();
      CurrentMatrix = rbf.Matrix;
      break;
    }
    case ttSplineICP: {
      // From the last result on, so that rebuilding again refines it: the
      // splines are registered where CurrentMatrix puts them, and the step
      // found goes on top of it.
      TSysSplineList placed;
      placed.Assign(*input.Splines, /*CopyModels=*/false);
      placed.Transform(CurrentMatrix, /*TransformCornerNormals=*/false, /*TransformModels=*/false);
      TMatrix4x4f step = IdentityMatrix4x4f;
      RegisterSplinesICP(placed, *reference->Splines, r.MaxIterations, r.StopStepDist, step, {});
      CurrentMatrix = MatrixMultiply4x4f(step, CurrentMatrix);
      break;
    }
    case ttRegistrationPenalized: {
      CurrentMatrix = IdentityMatrix4x4f;
      TqeRegisterComponentA search;
      search.IModel = &input;
      search.OModel = &output;
      search.MaxIterations = r.MaxIterations;
      search.ErrorThreshold = r.StopStepDist;
      search.ReductionStart = static_cast<int32_t>(std::nearbyint(r.ReduceStart));
      search.ReductionEnd = static_cast<int32_t>(std::nearbyint(r.ReduceEnd));
      search.ReferenceModel = reference;
      search.CallBackUpdateGraphics = r.UpdateGraphics;
      // A search that could not start (the model behind the reference) is
      // a failed registration, not an unmoved success.
      if (search.Execute() != 0) throw Exception(search.MessageText);
      CurrentMatrix = search.Transform;
      restore();
      break;
    }
    case ttewRegistration: {
      TewRegistrationComponentA ew;
      ew.IModel = &input;
      ew.OModel = &output;
      ew.Destination = reference;
      ew.Execute();
      RegistrationResult = {true, ew.Mean, ew.Std};
      break;
    }
    default:
      break;
  }
}

bool TOTransformOperation::FastPathNeedsCopy(const TSysModel& input, const TSysModel& output, bool visible) {
  // The element-by-element write walks the output's lists beside the
  // input's: any list of another length would be overrun.
  return !visible || input.Facets.Count != output.Facets.Count || input.Vertices.Count != output.Vertices.Count ||
         !SplinesMatch(*input.Splines, *output.Splines) || output.TransparencyLevel != 0 ||
         output.Sketches->SketchCount > 0;
}

void TOTransformOperation::FastTransform(TSysModel& input, TSysModel& output, const TMatrix4x4f& m, bool visible) {
  if (FastPathNeedsCopy(input, output, visible)) output.Assign(input);
  const TRotation rotate(m);
  MoveFacetsAndVertices(input, output, rotate, m);
  auto spline = input.Splines->begin();
  for (TSysSpline* target : *output.Splines) {
    auto point = (*spline)->Points().begin();
    for (TSysVertex* q : target->Points()) {
      q->SetPosition((*point)->Position());
      ++point;
    }
    ++spline;
  }
  output.Splines->Transform(m, /*TransformCornerNormals=*/true, /*TransformModels=*/false);
  output.SysObjects->Assign(*input.SysObjects);
  output.SysObjects->Transform(m);
  output.Sketches->Transform(m);
  output.Facets.Center = PointTransform4x4f(input.Facets.Center, m);
}

void TOTransformOperation::ApplyMatrixToOutput(TSysModel& output, const TMatrix4x4f& m) {
  // Positions, scan directions, normals, splines, sketches and objects.
  output.TransformBy(m, /*TransformCornerNormals=*/true);
  for (TSysFacet* f : output.Facets) {
    f->Normal = VectorNormalize3f(f->Normal);
    for (TVector3f& n : f->CornerNormals) n = VectorNormalize3f(n);
  }
  for (TSysSpline* spline : *output.Splines)
    if (TSysModel* built = spline->GetModel()) built->TransformBy(m, /*TransformCornerNormals=*/true);
}

TMatrix4x4f TOTransformOperation::CenterOfMassMatrix(TSysModel& model) {
  TVector3f centre{};
  if (model.Facets.Count > 0)
    centre = model.Facets.GetCenter();
  else if (model.Vertices.Count > 0)
    centre = model.Vertices.GetCenter();
  return TranslationMatrix4x4f(-centre.X, -centre.Y, -centre.Z);
}

TMatrix4x4f TOTransformOperation::MatrixFromVRMLFile(const std::string& fileName, TGauge* gauge) {
  TniVRMLfile file;
  file.LoadFromFile(fileName, gauge, 0, 100);
  TMatrix4x4f m = IdentityMatrix4x4f;
  file.GetTransformMatrix(m);
  return m;
}

void TOTransformOperation::TakeLockPlane() {
  LockPoint = OTransformOperationTranslation(CurrentMatrix);
  LockNormal = VectorSub3f(PointTransform4x4f({0, 1, 0}, CurrentMatrix), LockPoint);
}

void TOTransformOperation::ConstrainToLockPlane(bool keepTranslation) {
  ConstrainMatrixToPlane(CurrentMatrix, LockPoint, LockNormal, keepTranslation);
}

bool NearestVertexToRay(const TSysModel& model, const TVector3f& origin, const TVector3f& direction, float& best,
                        TVector3f& point) {
  bool found = false;
  for (const TSysVertex* v : model.Vertices) {
    const float d = PointLineSqrDistance3f(v->Position(), origin, direction);
    if (d < best) {
      best = d;
      point = v->Position();
      found = true;
    }
  }
  return found;
}

void ConstrainMatrixToPlane(TMatrix4x4f& m, const TVector3f& point, const TVector3f& normal, bool keepTranslation) {
  const TVector3f t = OTransformOperationTranslation(m);
  const TVector3f x = VectorSub3f(PointTransform4x4f({1, 0, 0}, m), t);
  const TVector3f& n = normal;
  const TVector3f u = VectorCross3f(n, x);
  const TVector3f v = VectorCross3f(u, n);
  const TVector3f z = VectorCross3f(v, n);
  TVector3f moved = t;
  if (!keepTranslation) moved = VectorSub3f(t, VectorScale3f(n, VectorDot3f(n, VectorSub3f(t, point))));
  const TVector3f columns[3] = {v, n, z};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[r][c] = columns[c][r];
  SetTranslation(m, moved);
  OrthonormalizeMatrix(m, 1);
}
