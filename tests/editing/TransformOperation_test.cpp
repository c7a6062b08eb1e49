// The transform form's computation without a window: the matrix of the
// edits, the types' matrices beside numpy and an outside VRML writer, the
// fast path against the full one (and its lists of another length), the
// fast path on one thread and on several, the
// plane lock, the free and 3-D mouse motions driven by recorded deltas, and
// the undo list with a scripted clock, and the registration types with
// their skip and their missing reference.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "editing/OTransformMotionUnit.h"
#include "editing/OTransformOperationUnit.h"
#include "editing/OTransformUndoUnit.h"
#include "editing/OperationFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

constexpr double kPi = std::numbers::pi;

TVector3f Moved(const TMatrix4x4f& m, const TVector3f& p) { return PointTransform4x4f(p, m); }

// The angle of M's rotation in degrees.
double TurnDegrees(const TMatrix4x4f& m) {
  const double c = std::clamp((double(m[0][0]) + m[1][1] + m[2][2] - 1) / 2, -1.0, 1.0);
  return std::acos(c) * 180 / kPi;
}

TVector3f TranslationOf(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

void ExpectNear(const TVector3f& a, const TVector3f& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.X, b.X, tolerance) << what;
  EXPECT_NEAR(a.Y, b.Y, tolerance) << what;
  EXPECT_NEAR(a.Z, b.Z, tolerance) << what;
}

// Runs the operation of Type on a copy of Model (the input) into Output.
TSysModel& RunType(TOTransformOperation& op, uint8_t type, TSysModel& input, TSysModel& output,
                   TTransformRebuildInput in = {}) {
  op.TypeIndex = type;
  in.Visible = true;
  op.Run(output, &input, in);
  return output;
}

class FixedMatrix : public IFeatureMatrix {
 public:
  void GetMatrix(TMatrix4x4f& M) const override { M = Matrix; }
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};

}  // namespace

TEST(TransformOperation, FixedTakesTheEditsAndFreeIgnoresThem) {
  TSysModel input, output;
  input.AddVertex({0, 1, 0});
  output.Assign(input);
  TTransformRebuildInput in;
  in.Edits.ARot = 90;
  in.Edits.XTrans = 10;
  TOTransformOperation op;
  RunType(op, ttFixed, input, output, in);
  ExpectNear(output.Vertices.First->Position(), {10, 0, 1}, 1e-5f, "turned about x, then moved");

  TOTransformOperation free;
  RunType(free, ttFree, input, output, in);
  ExpectNear(output.Vertices.First->Position(), {0, 1, 0}, 0, "Free keeps its identity");
  EXPECT_TRUE(MatrixEquals4x4f(free.CurrentMatrix, IdentityMatrix4x4f));

  // The edits read back from the pose give the same matrix.
  const TTransformEdits e = EditsOfMatrix(op.CurrentMatrix);
  EXPECT_NEAR(e.ARot, 90, 1e-4);
  EXPECT_NEAR(e.XTrans, 10, 1e-6);
  const TMatrix4x4f again = MatrixOfEdits(e);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(again[i][j], op.CurrentMatrix[i][j], 1e-6);
}

TEST(TransformOperation, CenterOfMassMatchesNumpyOnMeshesAndPointClouds) {
  TTempDir dir;
  TSysModel mesh, output;
  opfix::MakeScanSphere(mesh, 24, 13);
  // Off centre and uneven, so that the area weights matter.
  for (TSysVertex* v : mesh.Vertices) v->SetPosition({v->X * (v->X > 0 ? 1.8f : 1.0f) + 3, v->Y - 2, v->Z * 0.5f + 7});
  mesh.RecalcNormals(nullptr, true, true);
  std::vector<double> corners;
  for (TSysFacet* f : mesh.Facets)
    for (TSysVertex* v : f->Vertex) corners.insert(corners.end(), {v->X, v->Y, v->Z});
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
t = np.array(data).reshape(-1, 3, 3)
a = 0.5 * np.linalg.norm(np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0]), axis=1)
c = (a[:, None] * t.mean(axis=1)).sum(axis=0) / a.sum()
print(*c)
)",
                                    corners);
  ASSERT_EQ(numpy.size(), 3u);
  TOTransformOperation op;
  RunType(op, ttCenterOfMass, mesh, output);
  ExpectNear(TranslationOf(op.CurrentMatrix), {float(-numpy[0]), float(-numpy[1]), float(-numpy[2])}, 1e-4f,
             "minus the area-weighted centroid");
  ExpectNear(output.Facets.GetCenter(), {0, 0, 0}, 1e-4f, "the output's centre lies at the origin");

  TSysModel cloud, cloudOut;
  std::vector<double> points;
  for (int i = 0; i < 50; ++i) {
    const TVector3f p{float(i % 7) * 1.5f, float(i * i % 11), -float(i) * 0.3f};
    cloud.AddVertex(p);
    points.insert(points.end(), {p.X, p.Y, p.Z});
  }
  const std::vector<double> mean = testsupport::RunPythonNumbers(
      dir, std::string(testsupport::kPythonNumberReader) + "print(*np.array(data).reshape(-1, 3).mean(axis=0))\n",
      points);
  ASSERT_EQ(mean.size(), 3u);
  RunType(op, ttCenterOfMass, cloud, cloudOut);
  ExpectNear(TranslationOf(op.CurrentMatrix), {float(-mean[0]), float(-mean[1]), float(-mean[2])}, 1e-4f,
             "a point cloud takes the vertex mean");

  TSysModel empty, emptyOut;
  RunType(op, ttCenterOfMass, empty, emptyOut);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, IdentityMatrix4x4f)) << "an empty model stays at zero";
}

TEST(TransformOperation, PrincipalAxesMatchNumpyUpToSign) {
  TTempDir dir;
  TSysModel body, output;
  opfix::MakeScanSphere(body, 24, 13);
  // An ellipsoid with distinct axes, turned and moved.
  const TMatrix4x4f pose = MatrixOfEdits({4, -3, 9, 20, -35, 50});
  std::vector<double> points;
  for (TSysVertex* v : body.Vertices) {
    v->SetPosition(Moved(pose, {v->X * 3.0f, v->Y * 1.6f, v->Z * 0.7f}));
    points.insert(points.end(), {v->X, v->Y, v->Z});
  }
  body.RecalcNormals(nullptr, true, true);
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(-1, 3)
w, v = np.linalg.eigh(np.cov(p.T))
order = np.argsort(w)[::-1]
print(*p.mean(axis=0), *v[:, order].T.reshape(-1))
)",
                                    points);
  ASSERT_EQ(numpy.size(), 12u);
  TOTransformOperation op;
  RunType(op, ttPCA, body, output);
  const TMatrix4x4f& m = op.CurrentMatrix;
  for (int axis = 0; axis < 3; ++axis) {
    const double dot =
        m[axis][0] * numpy[3 + 3 * axis] + m[axis][1] * numpy[4 + 3 * axis] + m[axis][2] * numpy[5 + 3 * axis];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4) << "axis " << axis << " turns onto coordinate axis " << axis;
  }
  ExpectNear(Moved(m, {float(numpy[0]), float(numpy[1]), float(numpy[2])}), {0, 0, 0}, 1e-3f,
             "the centre goes to the origin");
  // The refined type keeps the axes and turns at most half turns.
  TOTransformOperation refined;
  RunType(refined, ttExtendedPCA, body, output);
  for (int axis = 0; axis < 3; ++axis) {
    const double dot = refined.CurrentMatrix[axis][0] * m[axis][0] + refined.CurrentMatrix[axis][1] * m[axis][1] +
                       refined.CurrentMatrix[axis][2] * m[axis][2];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5);
  }
}

TEST(TransformOperation, FromFileReadsTheFirstTransformOfAnOutsideWritersFile) {
  if (!testsupport::HaveTool("tovrmlx3d")) GTEST_SKIP() << "tovrmlx3d is not installed";
  TTempDir dir;
  // The rotation field is an axis and an angle, as VRML defines it: a
  // quarter turn about z here.
  std::ofstream(dir.File("in.wrl")) << "#VRML V2.0 utf8\n"
                                       "Transform { translation 4 -2 7 scale 2 2 2 rotation 0 0 1 1.5707963\n"
                                       "  children [ Shape { geometry Box { } } ] }\n"
                                       "Transform { translation 100 100 100 }\n";
  const std::string rewritten = dir.File("out.wrl");
  testsupport::RunCommand("tovrmlx3d '" + dir.File("in.wrl") + "' --encoding classic > '" + rewritten + "'");
  std::ifstream check(rewritten);
  ASSERT_TRUE(check.good() && check.peek() != EOF) << "tovrmlx3d wrote nothing";

  TSysModel input, output;
  input.AddVertex({1, 0, 0});
  output.Assign(input);
  TTransformRebuildInput in;
  in.FileName = rewritten;
  TOTransformOperation op;
  RunType(op, ttFromFile, input, output, in);
  ExpectNear(output.Vertices.First->Position(), {4, 0, 7}, 1e-5f, "turned a quarter about z, scaled, moved");

  // A file that cannot be read fails and leaves the matrix as it was.
  std::ofstream(dir.File("bad.wrl")) << "#VRML V2.0 utf8\nTransform { translation 1 2";
  const TMatrix4x4f before = op.CurrentMatrix;
  in.FileName = dir.File("bad.wrl");
  EXPECT_ANY_THROW(RunType(op, ttFromFile, input, output, in));
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, before)) << "no half-read matrix";
  // An empty name leaves it too.
  in.FileName.clear();
  RunType(op, ttFromFile, input, output, in);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, before));
}

TEST(TransformOperation, PointToPointAndTemplate) {
  TSysModel input, output;
  input.AddVertex({1, 1, 1});
  output.Assign(input);
  TOTransformOperation op;
  TTransformRebuildInput in;
  in.Point1 = in.Point2 = {3, 4, 5};
  RunType(op, ttPointToPoint, input, output, in);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, IdentityMatrix4x4f)) << "equal points give the identity";
  in.Point2 = {4, 2, 5};
  RunType(op, ttPointToPoint, input, output, in);
  ExpectNear(output.Vertices.First->Position(), {2, -1, 1}, 1e-6f, "moved from the first to the second point");

  FixedMatrix other;
  other.Matrix = MatrixOfEdits({1, 2, 3, 0, 0, 90});
  in.Template = &other;
  RunType(op, ttTemplate, input, output, in);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, other.Matrix));
  in.Invert = true;
  RunType(op, ttTemplate, input, output, in);
  // A quarter turn: the inversion keeps the translation.
  ExpectNear(Moved(other.Matrix, output.Vertices.First->Position()), {1, 1, 1}, 1e-5f, "inverted");
  in.Template = nullptr;
  const TMatrix4x4f kept = op.CurrentMatrix;
  RunType(op, ttTemplate, input, output, in);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, kept)) << "without a template the matrix stays";
}

TEST(TransformOperation, FastPathWritesWhatTheFullPathWrites) {
  TSysModel input, fast, full;
  opfix::MakeScanSphere(input, 16, 9);
  auto* spline = new TSysSpline();
  for (int i = 0; i < 4; ++i) spline->AddPoint({float(i), 1, 2});
  input.Splines->Add(spline);
  fast.Assign(input);
  const TMatrix4x4f m = MatrixOfEdits({1.5f, -2, 3, 10, 20, 30});
  TOTransformOperation::FastTransform(input, fast, m, /*visible=*/true);
  full.Assign(input);
  TOTransformOperation::ApplyMatrixToOutput(full, m);
  ASSERT_EQ(fast.Vertices.Count, full.Vertices.Count);
  auto b = full.Vertices.begin();
  for (TSysVertex* v : fast.Vertices) {
    ExpectNear(v->Position(), (*b)->Position(), 1e-5f, "position");
    ++b;
  }
  auto g = full.Facets.begin();
  for (TSysFacet* f : fast.Facets) {
    ExpectNear(f->Normal, (*g)->Normal, 1e-5f, "normal");
    ++g;
  }
  ExpectNear(fast.Splines->FirstSpline->FirstPoint->Position(), Moved(m, {0, 1, 2}), 1e-5f, "spline point");
  // A second run starts from the input again, not from the moved output.
  TOTransformOperation::FastTransform(input, fast, m, /*visible=*/true);
  ExpectNear(fast.Splines->FirstSpline->FirstPoint->Position(), Moved(m, {0, 1, 2}), 1e-5f, "not moved twice");
}

// A model large enough for the fast path's threads, odd counts so that the
// two halves of each list differ: on four threads every normal, corner
// normal and position has the bits of the one-thread run, also when an
// output's back links do not mirror its forward ones (the threads walk the
// lists from both ends).
TEST(TransformOperation, FastPathGivesTheOneThreadBitsOnSeveral) {
  TSysModel input;
  opfix::MakeScanSphere(input, 151, 81);
  input.AddVertex({9, 9, 9});
  input.AddFacet(input.Vertices.First, input.Vertices.First->Next, input.Vertices.First->Next->Next);
  ASSERT_EQ(input.Facets.Count % 2, 1);
  ASSERT_EQ(input.Vertices.Count % 2, 1);
  ASSERT_GT(input.Facets.Count + input.Vertices.Count, 1 << 15);
  const TMatrix4x4f m = MatrixOfEdits({1.5f, -2, 3, 10, 20, 30});
  const int before = omp_get_max_threads();
  auto run = [&](TSysModel& out, int threads) {
    omp_set_num_threads(threads);
    TOTransformOperation::FastTransform(input, out, m, /*visible=*/true);
  };
  auto sameBits = [](TSysModel& a, TSysModel& b, const char* what) {
    auto g = b.Facets.begin();
    int32_t differing = 0;
    for (TSysFacet* f : a.Facets) {
      differing += std::memcmp(&f->Normal, &(*g)->Normal, sizeof f->Normal) != 0 ||
                   std::memcmp(f->CornerNormals, (*g)->CornerNormals, sizeof f->CornerNormals) != 0;
      ++g;
    }
    auto w = b.Vertices.begin();
    for (TSysVertex* v : a.Vertices) {
      const TVector3f p = v->Position(), q = (*w)->Position();
      differing += std::memcmp(&p, &q, sizeof p) != 0;
      ++w;
    }
    EXPECT_EQ(differing, 0) << what;
  };
  TSysModel one, four;
  one.Assign(input);
  four.Assign(input);
  run(one, 1);
  run(four, 4);
  ExpectNear(one.Vertices.LastVertex()->Position(), Moved(m, {9, 9, 9}), 1e-5f, "moved");
  sameBits(one, four, "four threads");
  // A back link that skips a facet and one that is missing.
  TSysModel skewed;
  skewed.Assign(input);
  TSysFacet* late = skewed.Facets.Last->Prev->Prev;
  TSysFacet* const keptPrev = late->Prev;
  late->Prev = keptPrev->Prev;
  TSysVertex* lateVertex = skewed.Vertices.LastVertex()->Prev;
  TSysVertex* const keptVertexPrev = lateVertex->Prev;
  lateVertex->Prev = nullptr;
  run(skewed, 4);
  late->Prev = keptPrev;
  lateVertex->Prev = keptVertexPrev;
  omp_set_num_threads(before);
  sameBits(one, skewed, "skewed back links");
}

// The output's lists must take the input's elements one for one; any
// other length takes the full copy (a write past the end shows under the
// address sanitizer).
TEST(TransformOperation, FastPathCopiesWhenTheOutputsListsDiffer) {
  struct TCase {
    const char* What;
    void (*Change)(TSysModel& output);
  };
  const TCase cases[] = {
      {"fewer vertices", [](TSysModel& o) { o.DeleteVertex(o.Vertices.LastVertex(), false); }},
      {"more vertices",
       [](TSysModel& o) {
         o.AddVertex({50, 50, 50});
       }},
      {"another spline count", [](TSysModel& o) { o.Splines->Clear(); }},
      {"a shorter spline",
       [](TSysModel& o) { o.Splines->FirstSpline->DeleteVertex(o.Splines->FirstSpline->FirstPoint); }},
      {"transparent", [](TSysModel& o) { o.TransparencyLevel = 50; }},
  };
  TSysModel input;
  opfix::MakeScanSphere(input, 12, 7);
  input.AddVertex({9, 9, 9});  // an isolated vertex, so deleting one leaves the facets alone
  auto* spline = new TSysSpline();
  for (int i = 0; i < 3; ++i) spline->AddPoint({float(i), 0, 0});
  input.Splines->Add(spline);
  const TMatrix4x4f m = MatrixOfEdits({1, 2, 3, 0, 45, 0});
  for (const TCase& c : cases) {
    TSysModel output;
    output.Assign(input);
    c.Change(output);
    ASSERT_EQ(output.Facets.Count, input.Facets.Count) << c.What;
    EXPECT_TRUE(TOTransformOperation::FastPathNeedsCopy(input, output, /*visible=*/true)) << c.What;
    TOTransformOperation::FastTransform(input, output, m, /*visible=*/true);
    EXPECT_EQ(output.Vertices.Count, input.Vertices.Count) << c.What;
    EXPECT_EQ(output.Splines->FirstSpline->PointCount, 3) << c.What;
    ExpectNear(output.Vertices.LastVertex()->Position(), Moved(m, {9, 9, 9}), 1e-5f, c.What);
  }
  TSysModel same;
  same.Assign(input);
  EXPECT_FALSE(TOTransformOperation::FastPathNeedsCopy(input, same, /*visible=*/true));
  EXPECT_TRUE(TOTransformOperation::FastPathNeedsCopy(input, same, /*visible=*/false)) << "hidden copies";
}

TEST(TransformOperation, PlaneLockKeepsThePoseInItsXzPlane) {
  TOTransformOperation op;
  op.CurrentMatrix = MatrixOfEdits({2, 3, 4, 0, 30, 0});
  op.TakeLockPlane();
  // A move along the model's own y axis and a turn about its x axis.
  TMatrix4x4f moved = MatrixMultiply4x4f(op.CurrentMatrix, MatrixOfEdits({0.5f, 2, 0, 25, 0, 0}));
  op.CurrentMatrix = moved;
  op.ConstrainToLockPlane();
  const TVector3f t = TranslationOf(op.CurrentMatrix);
  EXPECT_NEAR(VectorDot3f(VectorSub3f(t, op.LockPoint), op.LockNormal), 0, 1e-5) << "y motion removed";
  const TVector3f y = VectorSub3f(Moved(op.CurrentMatrix, {0, 1, 0}), t);
  ExpectNear(y, op.LockNormal, 1e-5f, "the turn about x is undone");
  // A turn about the locked axis stays.
  op.CurrentMatrix = MatrixMultiply4x4f(op.CurrentMatrix, MatrixOfEdits({0, 0, 0, 0, 40, 0}));
  const TMatrix4x4f turned = op.CurrentMatrix;
  op.ConstrainToLockPlane();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(op.CurrentMatrix[i][j], turned[i][j], 1e-5);
}

namespace {

// An orthographic view, turned, whose window points map linearly into the
// model at 0.05 units per pixel.
TFreeMotionView TurnedView() {
  TFreeMotionView view;
  view.Height = 400;
  const TMatrix4x4f frame = MatrixOfEdits({0, 0, 0, 30, -20, 10});
  view.WindowToModel = [frame](const TVector3f& w) { return Moved(frame, {w.X * 0.05f, w.Y * 0.05f, -w.Z}); };
  view.SightDirection = VectorNormalize3f(VectorRotate4x4f({0, 0, -1}, frame));
  return view;
}

TMatrix4x4f Drag(TMatrix4x4f m, TShiftState keys, int moves, int dX, int dY, float step) {
  const TFreeMotionView view = TurnedView();
  int x = 200, y = 200;
  for (int i = 0; i < moves; ++i) {
    x += dX;
    y += dY;
    m = FreeMotionStep(m, FreeMotionOf(keys), x, y, dX, dY, step, view);
  }
  return m;
}

}  // namespace

TEST(TransformMotion, CtrlDragTurnsByTheStepSize) {
  const TShiftState ctrl{ssCtrl, ssLeft};
  // 100 pixels as recorded: ten moves of 6 right and 8 down.
  EXPECT_NEAR(TurnDegrees(Drag(IdentityMatrix4x4f, ctrl, 10, 6, 8, 0.01f)), 5.0, 1e-3);
  EXPECT_NEAR(TurnDegrees(Drag(IdentityMatrix4x4f, ctrl, 10, 6, 8, 1.0f)), 50.0, 1e-3);
  // The axis lies across the drag on the screen: a horizontal drag turns
  // about the screen's vertical.
  const TMatrix4x4f turned = Drag(IdentityMatrix4x4f, ctrl, 10, 10, 0, 1.0f);
  const TFreeMotionView view = TurnedView();
  const TVector3f screenUp =
      VectorNormalize3f(VectorSub3f(view.WindowToModel({0, 1, 0}), view.WindowToModel({0, 0, 0})));
  ExpectNear(VectorRotate4x4f(screenUp, turned), screenUp, 1e-4f, "the screen's vertical stays");
}

TEST(TransformMotion, ModifiersChooseTheMotion) {
  struct TCase {
    TShiftState Keys;
    TFreeMotion Motion;
  };
  const TCase cases[] = {
      {{ssShift, ssLeft}, TFreeMotion::fmPush},
      {{ssShift, ssCtrl, ssRight}, TFreeMotion::fmPush},
      {{ssAlt, ssCtrl, ssLeft}, TFreeMotion::fmTranslate},
      {{ssCtrl, ssLeft}, TFreeMotion::fmRotate},
      {{ssCtrl}, TFreeMotion::fmNone},
      {{ssLeft}, TFreeMotion::fmNone},
  };
  for (const TCase& c : cases) EXPECT_EQ(FreeMotionOf(c.Keys), c.Motion);
  EXPECT_FALSE(HasMotionModifier({ssLeft})) << "a plain drag navigates the view";

  const TFreeMotionView view = TurnedView();
  // Shift: 20 pixels down push the model along the line of sight, by
  // sqrt(step) / 5 per pixel.
  const TMatrix4x4f pushed = Drag(IdentityMatrix4x4f, {ssShift, ssLeft}, 4, 3, 5, 4.0f);
  const TVector3f t = TranslationOf(pushed);
  ExpectNear(t, VectorScale3f(view.SightDirection, 20 * 2.0f / 5), 1e-4f, "along the line of sight");
  EXPECT_NEAR(TurnDegrees(pushed), 0, 1e-3);
  // Alt: the model follows the mouse at sqrt(step) / 10 per pixel.
  const TMatrix4x4f moved = Drag(IdentityMatrix4x4f, {ssAlt, ssLeft}, 5, 6, -8, 1.0f);
  EXPECT_NEAR(VectorLength3f(TranslationOf(moved)), 50 / 10.0, 1e-4);
  EXPECT_NEAR(VectorDot3f(TranslationOf(moved), view.SightDirection), 0, 1e-5) << "within the screen plane";
}

TEST(TransformMotion, SpaceMouseWithoutZMotionKeepsTheDistance) {
  const TMatrix4x4f frame = MatrixOfEdits({0, 0, 0, -40, 15, 70});
  TMatrix3x3f eyeToModel{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) eyeToModel[i][j] = frame[i][j];
  const TVector3f sight = VectorRotate4x4f({0, 0, 1}, frame);
  TMatrix4x4f m = MatrixOfEdits({1, 2, 3, 10, 0, 0});
  const float before = VectorDot3f(TranslationOf(m), sight);
  for (int i = 0; i < 20; ++i) m = SpaceMouseStep(m, eyeToModel, 120, -80, 300, 40, 10, -25, false, true);
  EXPECT_NEAR(VectorDot3f(TranslationOf(m), sight), before, 1e-4) << "no push along the view axis";
  EXPECT_GT(VectorLength3f(VectorSub3f(TranslationOf(m), {1, 2, 3})), 1.0f) << "but it moved across";
  TMatrix4x4f z = IdentityMatrix4x4f;
  z = SpaceMouseStep(z, eyeToModel, 0, 0, 100, 0, 0, 0, true, false);
  TMatrix4x4f damped = SpaceMouseStep(IdentityMatrix4x4f, eyeToModel, 0, 0, 100, 0, 0, 0, true, true);
  EXPECT_NEAR(VectorDot3f(TranslationOf(z), sight), -0.6, 1e-5);
  EXPECT_NEAR(VectorDot3f(TranslationOf(damped), sight), -0.06, 1e-5) << "damped: a tenth";
}

namespace {

// A clock the test moves by hand, in milliseconds.
struct TScriptedClock {
  int64_t Now = 0;
  TTransformUndoList::TCounter Counter() {
    return [this] { return Now; };
  }
};

TMatrix4x4f Pose(float x) { return TranslationMatrix4x4f(x, 0, 0); }

}  // namespace

TEST(TransformUndo, RecordsAtMostFourTimesASecondAndKeepsTheNewest100) {
  TScriptedClock clock;
  TTransformUndoList list(clock.Counter(), 1000);
  clock.Now = 300;
  EXPECT_TRUE(list.Snapshot(Pose(1), 0));
  clock.Now = 500;
  EXPECT_FALSE(list.Snapshot(Pose(2), 0)) << "within 250 ms of the last check";
  clock.Now = 560;
  EXPECT_TRUE(list.Snapshot(Pose(2), 0)) << "the skipped check did not restart the period";
  clock.Now = 900;
  EXPECT_FALSE(list.Snapshot(Pose(2), 1)) << "an unchanged matrix is not recorded twice";
  EXPECT_EQ(list.Count(), 2);
  // A minute of dragging.
  for (int i = 0; i < 240; ++i) {
    clock.Now += 260;
    list.Snapshot(Pose(float(10 + i)), list.Count() - 1);
  }
  ASSERT_EQ(list.Count(), TTransformUndoList::kMaxItems);
  EXPECT_TRUE(MatrixEquals4x4f(list.Item(99).Matrix, Pose(249)));
  EXPECT_TRUE(MatrixEquals4x4f(list.Item(0).Matrix, Pose(150)));
}

TEST(TransformUndo, SteppingBackAndDraggingDropsTheTail) {
  TScriptedClock clock;
  TTransformUndoList list(clock.Counter(), 1000);
  for (int i = 0; i < 5; ++i) {
    clock.Now += 300;
    list.Snapshot(Pose(float(i)), list.Count() - 1);
  }
  // Back two: the rebuild of the item itself records nothing.
  clock.Now += 300;
  EXPECT_FALSE(list.Snapshot(Pose(2), 2));
  EXPECT_EQ(list.Count(), 5);
  clock.Now += 300;
  EXPECT_TRUE(list.Snapshot(Pose(7), 2));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_TRUE(MatrixEquals4x4f(list.Item(2).Matrix, Pose(2)));
  EXPECT_TRUE(MatrixEquals4x4f(list.Item(3).Matrix, Pose(7)));
}

TEST(TransformUndo, APauseMakesARestingPointThatUndoReturnsTo) {
  TScriptedClock clock;
  TTransformUndoList list(clock.Counter(), 1000);
  // A drag, a pause of a second, a second drag.
  int64_t steps[] = {300, 300, 300, 1000, 300, 300, 300};
  for (int i = 0; i < 7; ++i) {
    clock.Now += steps[i];
    list.Snapshot(Pose(float(i)), list.Count() - 1);
  }
  ASSERT_EQ(list.Count(), 7);
  EXPECT_TRUE(list.Item(2).Resting) << "where the model stood before the second drag";
  EXPECT_FALSE(list.Item(3).Resting);
  EXPECT_EQ(list.BackToRestingPoint(6), 2);
  EXPECT_EQ(list.BackToRestingPoint(2), 0) << "no earlier rest: the first item";
  EXPECT_EQ(list.BackToRestingPoint(1), -1) << "nothing below position 2";
  EXPECT_EQ(list.ForwardToRestingPoint(0, 6), 2);
  EXPECT_EQ(list.ForwardToRestingPoint(2, 6), 6) << "no later rest: the last item";
  EXPECT_EQ(list.ForwardToRestingPoint(5, 6), -1);
}

// ---- Registration types

namespace {

// A bumpy sphere and a copy of it moved by 3 degrees and about 0.7 mm;
// with Cap only its part below y = 5, moved 2 mm down and so in front of
// the reference, where the pattern search can start (it refuses a model
// that lies behind the reference on average).
struct TRegistrationCase {
  TSysModel Reference, Moved;
  explicit TRegistrationCase(bool cap = false) {
    regtest::MakeBumpySphere(Reference, 20, 30);
    if (cap) {
      Reference.BuildVertexFacetLinks(true);
      for (TSysFacet* f : Reference.Facets)
        if (f->Vertex[0]->Y > 5 || f->Vertex[1]->Y > 5 || f->Vertex[2]->Y > 5) Reference.DeleteFacet(f, true);
      Reference.FreeVertexFacetLinks();
    }
    Moved.Assign(Reference);
    const TVector3f shift = cap ? TVector3f{0.4f, -1.918f, 0.4f} : TVector3f{0.4f, -0.3f, 0.5f};
    regtest::MoveWithNoise(Moved, regtest::RigidTransform({1, 2, -1}, 3, shift), 0);
  }
};

double RmsToReference(TSysModel& output, TSysModel& reference) {
  double sum = 0;
  auto other = reference.Vertices.begin();
  for (TSysVertex* v : output.Vertices) {
    sum += VectorSqrLength3f(VectorSub3f(v->Position(), (*other)->Position()));
    ++other;
  }
  return std::sqrt(sum / output.Vertices.Count);
}

}  // namespace

TEST(TransformOperation, RegistrationTypesMoveADisplacedCopyBack) {
  struct TRow {
    uint8_t Type;
    int32_t Iterations;
    double Tolerance;
    bool Cap;
  };
  // The tolerances are those of each component's own tests: the radial
  // basis field fits the surface only to about 0.1 to 0.3 mm.
  const TRow rows[] = {{ttRegister, 200, 0.05, false},
                       {ttRegisterICP, 1500, 0.05, false},
                       {ttRegisterRBF, 10, 0.3, false},
                       {ttRegistrationPenalized, 400, 0.05, true},
                       {ttewRegistration, 10, 0.05, false}};
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  for (const TRow& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Type));
    TRegistrationCase c(row.Cap);
    TOTransformOperation op;
    TTransformRebuildInput in;
    in.Registration.Reference = &c.Reference;
    in.Registration.MaxIterations = row.Iterations;
    in.Registration.StopStepDist = 1e-5;
    in.Registration.HighPrecision = true;
    in.Registration.ShowProgress = in.Registration.ShowProgressChart = false;
    TSysModel output;
    RunType(op, row.Type, c.Moved, output, in);
    EXPECT_LT(RmsToReference(output, c.Reference), row.Tolerance);
    EXPECT_EQ(output.Vertices.Count, c.Moved.Vertices.Count);
    // Only type 17 moves the output itself; the others carry it by the matrix.
    if (row.Type != ttewRegistration) {
      EXPECT_FALSE(MatrixEquals4x4f(op.CurrentMatrix, IdentityMatrix4x4f));
    } else {
      EXPECT_TRUE(op.RegistrationResult.HasStatistics);
      EXPECT_LT(std::fabs(op.RegistrationResult.Mean), 0.05);
    }
  }
}

TEST(TransformOperation, RegistrationSkipAndMissingReference) {
  TRegistrationCase c;
  const TMatrix4x4f before = TranslationMatrix4x4f(1, 2, 3);
  for (const uint8_t type :
       {ttRegister, ttRegisterICP, ttRegisterRBF, ttSplineICP, ttRegistrationPenalized, ttewRegistration}) {
    SCOPED_TRACE(static_cast<int>(type));
    TOTransformOperation op;
    TSysModel output;
    // No reference: the matrix stays and nothing runs.
    op.CurrentMatrix = before;
    TTransformRebuildInput in;
    RunType(op, type, c.Moved, output, in);
    EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, before));
    EXPECT_FALSE(op.RegistrationResult.HasStatistics);
    // Skip: the identity, even with a reference; types 15 and 17 have no skip.
    in.Registration.Skip = true;
    in.Registration.Reference = &c.Reference;
    in.Registration.MaxIterations = 1;
    if (type == ttSplineICP || type == ttewRegistration) continue;
    RunType(op, type, c.Moved, output, in);
    EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, IdentityMatrix4x4f));
    EXPECT_LT(RmsToReference(output, c.Moved), 1e-6);
  }
}

TEST(TransformOperation, SplineRegistrationContinuesFromItsLastResult) {
  TSysModel reference, moving;
  const TMatrix4x4f pose = regtest::RigidTransform({0, 0, 1}, 5, {1.0f, -0.7f, 0});
  const TMatrix4x4f back = regtest::RigidInverse(pose);
  auto* r = new TSysSpline();
  auto* s = new TSysSpline();
  for (int i = 0; i < 200; ++i) {
    const double a = 2 * kPi * i / 200;
    const double rad = 20 + 3 * std::sin(3 * a) + std::cos(5 * a);
    const TVector3f p{static_cast<float>(rad * std::cos(a) * 1.4), static_cast<float>(rad * std::sin(a)), 0};
    r->AddPoint(p);
    if (i % 5 == 0) s->AddPoint(PointTransform4x4f(p, back))->Flags |= 1;
  }
  reference.Splines->Add(r);
  moving.Splines->Add(s);
  TOTransformOperation op;
  TTransformRebuildInput in;
  in.Registration.Reference = &reference;
  in.Registration.MaxIterations = 2;
  in.Registration.StopStepDist = 1e-6;
  TSysModel output;
  RunType(op, ttSplineICP, moving, output, in);
  const double first = regtest::PoseError(op.CurrentMatrix, pose).Degrees;
  RunType(op, ttSplineICP, moving, output, in);
  const double second = regtest::PoseError(op.CurrentMatrix, pose).Degrees;
  EXPECT_LT(second, first);
  in.Registration.MaxIterations = 400;
  RunType(op, ttSplineICP, moving, output, in);
  EXPECT_LT(regtest::PoseError(op.CurrentMatrix, pose).Degrees, 0.05);
}

TEST(TransformOperation, ICPRegistrationGoesOnFromItsLastResultOnlyWhenAsked) {
  TRegistrationCase c;
  TOTransformOperation op;
  TTransformRebuildInput in;
  in.Registration.Reference = &c.Reference;
  in.Registration.MaxIterations = 40;
  in.Registration.StopStepDist = 1e-6;
  in.Registration.ShowProgress = in.Registration.ShowProgressChart = false;
  TSysModel output;
  RunType(op, ttRegisterICP, c.Moved, output, in);
  const TMatrix4x4f first = op.CurrentMatrix;
  const double firstRms = RmsToReference(output, c.Reference);
  // Run again as a rebuild does: from the input, the same result.
  RunType(op, ttRegisterICP, c.Moved, output, in);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, first));
  in.Registration.Start = op.CurrentMatrix;
  RunType(op, ttRegisterICP, c.Moved, output, in);
  const double secondRms = RmsToReference(output, c.Reference);
  // About what twice the passes from the input reach.
  EXPECT_LT(secondRms, 0.8 * firstRms) << "the second run refines the first";
  EXPECT_EQ(output.Vertices.Count, c.Moved.Vertices.Count);
  // Skip still gives the identity.
  in.Registration.Skip = true;
  RunType(op, ttRegisterICP, c.Moved, output, in);
  EXPECT_TRUE(MatrixEquals4x4f(op.CurrentMatrix, IdentityMatrix4x4f));
}
