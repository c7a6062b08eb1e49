// The transform form's point-based alignment types without a window: the
// landmark frame and the centre-curve frame beside numpy, their failures,
// the last alignment's hand-over to the last system (a recording stand-in),
// the heel turn's damping and the pick tolerance round the two points.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "editing/OTransformLastAlignmentUnit.h"
#include "editing/OTransformOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// A small closed body standing in for the impression or the last: a box
// with splines added by the tests.
void MakeLastAlignmentBody(TSysModel& m) {
  // Corners 0 to 3 go round the bottom at z = -3 and 4 to 7 stand above them at z = 4. No side is
  // centred on the origin (x runs from -4 to 5, y from -6 to 7), so mixed-up axes or signs change
  // the vertex positions.
  const TVector3f c[8] = {{-4, -6, -3}, {5, -6, -3}, {5, 7, -3}, {-4, 7, -3},
                          {-4, -6, 4},  {5, -6, 4},  {5, 7, 4},  {-4, 7, 4}};
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = m.AddVertex(c[i]);
  // Two facets per side, wound so that the normals point outwards: {0, 2, 1} faces down and {4, 5,
  // 6} faces up. Keep that winding when changing a row, as the normals are calculated from it.
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  for (const auto& t : f) m.AddFacet(v[t[0]], v[t[1]], v[t[2]]);
  m.RecalcNormals(nullptr, true, true);
}

// The name must match what the operation looks up, and the order of the points matters because the
// tests rely on which end comes first. The spline is handed to the model's list and not deleted
// here.
void AddLastAlignmentCurve(TSysModel& m, const char* name, const std::vector<TVector3f>& points) {
  auto* s = new TSysSpline();
  s->Name = name;
  for (const TVector3f& p : points) s->AddPoint(p);
  m.Splines->Add(s);
}

// Row by row, with the translation at entries 3, 7 and 11, the same order in which the Python
// scripts print their frames. The bottom row is left out.
std::vector<double> LastAlignmentMatrixNumbers(const TMatrix4x4f& m) {
  std::vector<double> out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out.push_back(m[r][c]);
  return out;
}

void ExpectLastAlignmentMatrixNear(const TMatrix4x4f& m, const std::vector<double>& expected, double tolerance) {
  // Stops the loop from reading past a short list, for example when Python printed nothing. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(expected.size(), 12u);
  const std::vector<double> got = LastAlignmentMatrixNumbers(m);
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "entry " << i;
}

std::vector<float> LastAlignmentVertexPositions(const TSysModel& m) {
  std::vector<float> out;
  for (const TSysVertex* v : m.Vertices) out.insert(out.end(), {v->X, v->Y, v->Z});
  return out;
}

// Records what the last system was asked and answers a fixed matrix.
struct TRecordingLastSystem final : ILastSystemServices {
  std::vector<TLastAlignmentRequest> Requests;
  std::string LandmarkParent;
  std::array<TVector3f, 6> Landmarks{};
  int LandmarkCalls = 0;
  // A different shift on each axis, so a moved point shows which component went where.
  TMatrix4x4f Answer = TranslationMatrix4x4f(1, 2, 3);
  TLastAlignmentAnswer AlignLast(const TLastAlignmentRequest& r) override {
    Requests.push_back(r);
    // A negative toe spring and an angle above 1000 count as "not known" and get the fixed finds
    // 2.5 and 0.25; other values are echoed. A later request therefore shows whether the operation
    // kept what it was told.
    return {Answer, r.ToeSpring < 0 ? 2.5f : r.ToeSpring, r.Angle > 1000 ? 0.25f : r.Angle};
  }
  TMatrix4x4f AutomaticLastAlignment(TSysModel&, float shoeSize) override {
    // Puts the shoe size into the x translation, where the test can read back which size was
    // passed.
    return TranslationMatrix4x4f(shoeSize, 0, 0);
  }
  bool DefaultAlignmentPoints(TSysModel&, TLastDefaultPoints&) override { return false; }
  void RecordLandmarks(const std::string& parent, const std::array<TVector3f, 6>& l) override {
    LandmarkParent = parent;
    Landmarks = l;
    ++LandmarkCalls;
  }
};

// The registered pointer is shared by the whole program, so it is cleared even when an ASSERT
// leaves the test early. Declare the scope after the service it registers: it is then destroyed
// first and no dangling pointer stays registered.
struct TLastSystemScope {
  explicit TLastSystemScope(ILastSystemServices* s) { RegisterLastSystemServices(s); }
  ~TLastSystemScope() { RegisterLastSystemServices(nullptr); }
};

}  // namespace

TEST(TransformLandmarks, SixLandmarksGiveNumpysFrameWithTheTragusAtTheOriginFiveLeaveTheModel) {
  TSysModel input, output;
  MakeLastAlignmentBody(input);
  const std::vector<TVector3f> landmarks = {{4.5f, 6.2f, 1}, {-3.1f, 5.8f, 2.5f}, {0.5f, -5.5f, 0.3f},
                                            {-2, -4, 3.9f},  {3, -4.2f, 3.8f},    {1.2f, -2.5f, -2.9f}};
  TRecordingLastSystem lastSystem;
  const TLastSystemScope scope(&lastSystem);
  TOTransformOperation op;
  op.TypeIndex = ttLandmarkCorrelation;
  TTransformRebuildInput in;
  in.Visible = true;
  in.ParentText = "Impression";
  // Drops the sixth landmark. The count alone must stop the alignment, and nothing may be
  // recorded.
  in.AlignmentPicks.assign(landmarks.begin(), landmarks.begin() + 5);
  op.Run(output, &input, in);
  EXPECT_EQ(LastAlignmentVertexPositions(output), LastAlignmentVertexPositions(input)) << "five landmarks move nothing";
  EXPECT_EQ(lastSystem.LandmarkCalls, 0);

  in.AlignmentPicks = landmarks;
  op.Run(output, &input, in);
  std::vector<double> numbers;
  for (const TVector3f& p : landmarks) numbers.insert(numbers.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  // The y axis runs from landmark 2 to the midpoint of 0 and 1; z is perpendicular to y and to the
  // direction from 2 to 5. Landmarks 3 and 4 do not enter the frame, though they must be present.
  // The axes are the rows of r, so the translation -(r @ p[2]) brings landmark 2 to the origin.
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(6, 3)
y = (p[0] + p[1]) / 2 - p[2]; y /= np.linalg.norm(y)
z = np.cross(p[5] - p[2], y); z /= np.linalg.norm(z)
x = np.cross(y, z)
r = np.array([x, y, z])
print(*np.hstack([r, -(r @ p[2])[:, None]]).reshape(-1))
)",
                                    numbers);
  ExpectLastAlignmentMatrixNear(op.CurrentMatrix, numpy, 1e-5);
  const TVector3f tragus = PointTransform4x4f(landmarks[2], op.CurrentMatrix);
  EXPECT_NEAR(VectorLength3f(tragus), 0, 1e-5f);
  EXPECT_EQ(lastSystem.LandmarkCalls, 1);
  EXPECT_EQ(lastSystem.LandmarkParent, "Impression");
  EXPECT_EQ(lastSystem.Landmarks[5].Z, landmarks[5].Z);
  // The output is the input moved by that frame.
  const TSysVertex* after = output.Vertices.First;
  // Walks both vertex lists in step, which relies on the output keeping the input's vertex order.
  for (const TSysVertex* v : input.Vertices) {
    EXPECT_NEAR(VectorDistance3f(PointTransform4x4f(v->Position(), op.CurrentMatrix), after->Position()), 0, 1e-5f);
    after = after->Next;
  }
}

TEST(TransformDimensionsLastAlignment, CentreAndHeelCurvesGiveNumpysFrameMissingCurvesFail) {
  TSysModel input, output;
  MakeLastAlignmentBody(input);
  // The centre curve from its back (L) to its front (P, larger y); the heel
  // curve runs downwards, so it is reversed first.
  const std::vector<TVector3f> centre = {{0.2f, -1, 3.5f}, {0.5f, 2, 3.9f}, {0.1f, 6.5f, 2.2f}};
  const std::vector<TVector3f> heel = {{-0.3f, -5.5f, 3}, {0.1f, -5.9f, 1}, {0.4f, -6.1f, -1.5f}, {0.3f, -5.2f, -2.8f}};
  AddLastAlignmentCurve(input, "centreCrv", centre);
  AddLastAlignmentCurve(input, "heelCrv", heel);
  TOTransformOperation op;
  op.TypeIndex = ttDimensionsLastAlignment;
  TTransformRebuildInput in;
  in.Visible = true;
  op.Run(output, &input, in);
  std::vector<double> numbers;
  for (const TVector3f& p : centre) numbers.insert(numbers.end(), {p.X, p.Y, p.Z});
  for (const TVector3f& p : heel) numbers.insert(numbers.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  // H lies a third of the way along the heel curve: the segments measure about 2.08, 2.53 and
  // 1.58, so 2.06 of 6.19 falls just inside the first. O is the foot of the perpendicular from P
  // onto the line through L and H, which makes y and z perpendicular, and it becomes the origin.
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
q = np.array(data).reshape(-1, 3)
c, h = q[:3], q[3:]
P, L = (c[0], c[-1]) if c[0][1] > c[-1][1] else (c[-1], c[0])
if h[0][1] > h[-1][1]: h = h[::-1]
seg = np.linalg.norm(np.diff(h, axis=0), axis=1)
s = seg.sum() / 3; i = np.searchsorted(np.cumsum(seg), s)
H = h[i] + (h[i + 1] - h[i]) * (s - (np.cumsum(seg)[i] - seg[i])) / seg[i]
d = H - L
O = L + d * np.dot(P - L, d) / np.dot(d, d)
y = d / np.linalg.norm(d); z = (P - O) / np.linalg.norm(P - O)
x = np.cross(y, z); x /= np.linalg.norm(x)
r = np.array([x, y, z])
print(*np.hstack([r, -(r @ O)[:, None]]).reshape(-1))
)",
                                    numbers);
  ExpectLastAlignmentMatrixNear(op.CurrentMatrix, numpy, 1e-4);

  struct TCase {
    const char* Drop;
    const char* Message;
  };
  for (const TCase& c : {TCase{"heelCrv", "Back spline not found"}, TCase{"centreCrv", "Front spline not found"}}) {
    TSysModel partial, out;
    MakeLastAlignmentBody(partial);
    // The other curve is added whole, so the message can only come from the one dropped.
    if (std::string(c.Drop) != "centreCrv") AddLastAlignmentCurve(partial, "centreCrv", centre);
    if (std::string(c.Drop) != "heelCrv") AddLastAlignmentCurve(partial, "heelCrv", heel);
    // A curve of one point counts as missing too.
    AddLastAlignmentCurve(partial, c.Drop, {{0, 0, 0}});
    TOTransformOperation failing;
    failing.TypeIndex = ttDimensionsLastAlignment;
    try {
      failing.Run(out, &partial, in);
      // Reached only when Run returns normally. The failure is not fatal, so the remaining case
      // still runs.
      ADD_FAILURE() << "no failure without " << c.Drop;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    // The output started empty, so equality shows that Run fills it with the input even though it
    // throws.
    EXPECT_EQ(LastAlignmentVertexPositions(out), LastAlignmentVertexPositions(partial)) << "the output stays the input";
  }
}

TEST(TransformLastAlignment, TwoPicksGoToTheLastSystemOthersGiveTheIdentity) {
  TSysModel input, output;
  MakeLastAlignmentBody(input);
  TRecordingLastSystem lastSystem;
  const TLastSystemScope scope(&lastSystem);
  TOTransformOperation op;
  op.TypeIndex = ttLastAlignment;
  op.LastAlignment.ShoeSize = 41;
  op.LastAlignment.ToeSpringUnknown = true;
  TTransformRebuildInput in;
  in.Visible = true;
  in.AlignmentPicks = {{4, 0, -3}};
  op.Run(output, &input, in);
  EXPECT_EQ(LastAlignmentMatrixNumbers(op.CurrentMatrix), LastAlignmentMatrixNumbers(IdentityMatrix4x4f))
      << "one point";
  EXPECT_TRUE(lastSystem.Requests.empty());

  // With a machine centre line its ends stand for the toe and the heel,
  // the end nearer the picked toe being the toe.
  AddLastAlignmentCurve(input, "machineCentreCrv", {{-3.5f, 0, -3}, {4.5f, 0.5f, -3}});
  // The toe is picked first, then the heel. The line's first point lies at the heel end, so the
  // operation has to swap the ends: (4.5, 0.5, -3) is about 0.7 from the picked toe, the other end
  // 7.5.
  in.AlignmentPicks = {{4, 0, -3}, {-3, 0.2f, -3}};
  op.Run(output, &input, in);
  ASSERT_EQ(lastSystem.Requests.size(), 1u);
  // A reference into the vector: the next Run appends a request and may move the elements, so do
  // not use it after that.
  const TLastAlignmentRequest& first = lastSystem.Requests[0];
  EXPECT_EQ(first.Toe.X, 4);
  EXPECT_EQ(first.Heel.X, -3);
  EXPECT_EQ(first.MachineToe.X, 4.5f);
  EXPECT_EQ(first.MachineHeel.X, -3.5f);
  EXPECT_EQ(first.ShoeSize, 41);
  EXPECT_EQ(first.Angle, kLastAngleUnset);
  EXPECT_EQ(first.ToeSpring, -1) << "unknown toe spring is found after a change";
  // Springs are divided by 5 for the request and multiplied by 5 on return: the heel spring of 35,
  // not set by this test, goes out as 7, and the answered 2.5 comes back as 12.5.
  EXPECT_FLOAT_EQ(first.HeelSpring, 35.0f / 5);
  EXPECT_EQ(LastAlignmentMatrixNumbers(op.CurrentMatrix), LastAlignmentMatrixNumbers(lastSystem.Answer));
  EXPECT_FLOAT_EQ(op.LastAlignment.ToeSpringMM, 2.5f * 5);
  EXPECT_FALSE(op.LastAlignment.RecomputeToe);
  EXPECT_EQ(op.LastAlignment.LastAngle, 0.25f);
  EXPECT_NEAR(output.Vertices.First->X, input.Vertices.First->X + 1, 1e-6f);

  // Until the next change the found toe spring and angle are kept.
  op.Run(output, &input, in);
  ASSERT_EQ(lastSystem.Requests.size(), 2u);
  EXPECT_FLOAT_EQ(lastSystem.Requests[1].ToeSpring, 2.5f);
  EXPECT_EQ(lastSystem.Requests[1].Angle, 0.25f);

  in.AlignmentPicks.push_back({0, 0, 4});
  op.Run(output, &input, in);
  EXPECT_EQ(LastAlignmentMatrixNumbers(op.CurrentMatrix), LastAlignmentMatrixNumbers(IdentityMatrix4x4f))
      << "three points";

  op.TypeIndex = ttAutomaticLastAlignment;
  op.Run(output, &input, in);
  EXPECT_EQ(op.CurrentMatrix[0][3], 41) << "the automatic alignment gets the shoe size";
}

TEST(TransformLastAlignment, HeelTurnIsHalfTheMouseAngleAndPicksNeedToBeNear) {
  const TVector3f toe{10, 0, 0}, heel{-10, 0, 0};
  const float shoeSize = 40;
  const THeelFrame frame = ComputeHeelFrame(toe, heel, shoeSize, 0);
  // With shoe size 40 the distance is 40 / 5 + 2 = 10 beyond the heel, so x = -20.
  EXPECT_NEAR(VectorDistance3f(frame.K, {-10 - (shoeSize / 5 + 2), 0, 0}), 0, 1e-5f);
  EXPECT_NEAR(VectorDistance3f(frame.G, frame.K), 10, 1e-5f);
  // The handle can be taken from a ray through it, not 0.6 beside it.
  TVector3f spot{};
  EXPECT_TRUE(HitsHeelHandle(frame, VectorAdd3f(frame.G, {30, 0.2f, 0}), {-1, 0, 0}, spot));
  EXPECT_FALSE(HitsHeelHandle(frame, VectorAdd3f(frame.G, {30, 0.6f, 0}), {-1, 0, 0}, spot));

  for (const double degrees : {30.0, -50.0, 120.0}) {
    const float mouse = static_cast<float>(degrees * M_PI / 180);
    const THeelFrame turned = ComputeHeelFrame(toe, heel, shoeSize, mouse);
    float angle = 0;
    // The ray passes through the handle as turned by the mouse angle, while the frame passed in is
    // still the unturned one. From a start of 0.2, a mouse angle of 30 degrees (0.5236) gives 0.2
    // + 0.3236 / 2 = 0.3618.
    ASSERT_TRUE(HeelTurnAngle(frame, VectorAdd3f(turned.G, {25, 0, 0}), {-1, 0, 0}, 0.2f, angle));
    EXPECT_NEAR(angle, 0.2f + (mouse - 0.2f) / 2, 1e-5f) << degrees;
  }

  const std::vector<TVector3f> points = {toe, heel};
  EXPECT_EQ(NearestPointToRay(points, {10, 0.6f, 20}, {0, 0, -1}), -1) << "0.6 from both points";
  // The rays run straight down, so only x and y count: 0.4 beside the toe gives index 0, and 0.3
  // beside the heel gives index 1.
  EXPECT_EQ(NearestPointToRay(points, {10, 0.4f, 20}, {0, 0, -1}), 0);
  EXPECT_EQ(NearestPointToRay(points, {-10.3f, 0, 20}, {0, 0, -1}), 1);
}

TEST(TransformLastAlignment, PicksReplayOnTheInputMissesAreDroppedAndThePointsFollowTheFrame) {
  TSysModel input, output;
  MakeLastAlignmentBody(input);
  TRecordingLastSystem lastSystem;
  const TLastSystemScope scope(&lastSystem);
  TvoSelectionComponentA selection;
  // Toe and heel from above onto the box's top (z = 4); the middle ray
  // passes beside the box.
  selection.StoreClosest({4, 1, 20}, {0, 0, -1});
  selection.StoreClosest({40, 1, 20}, {0, 0, -1});
  selection.StoreClosest({-3, 2, 20}, {0, 0, -1});
  TOTransformOperation op;
  op.TypeIndex = ttLastAlignment;
  TTransformRebuildInput in;
  in.Visible = true;
  // The picks come from the selection here and AlignmentPicks stays empty. Run changes the
  // selection, since it removes the rays that hit nothing.
  in.AlignmentSelection = &selection;
  op.Run(output, &input, in);
  EXPECT_EQ(selection.Count, 2) << "the miss is deleted";
  ASSERT_EQ(lastSystem.Requests.size(), 1u);
  EXPECT_NEAR(VectorDistance3f(lastSystem.Requests[0].Toe, {4, 1, 4}), 0, 1e-4f);
  EXPECT_NEAR(VectorDistance3f(lastSystem.Requests[0].Heel, {-3, 2, 4}), 0, 1e-4f);
  ASSERT_EQ(op.AlignPoints.size(), 2u);
  // The heel hit (-3, 2, 4) plus the recorded answer's shift (1, 2, 3).
  EXPECT_NEAR(VectorDistance3f(op.AlignPoints[1], {-2, 4, 7}), 0, 1e-4f) << "moved by the frame";
  // The heel frame is built from the moved points, not from the hits on the input. The shoe size
  // is not set in this test, so 38 is the operation's default.
  EXPECT_NEAR(VectorDistance3f(op.HeelFrame.K, ComputeHeelFrame(op.AlignPoints[0], op.AlignPoints[1], 38, 0).K), 0,
              1e-5f);
}
