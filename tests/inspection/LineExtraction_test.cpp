// The line-extraction component: the line of two given planes, and the edge
// of a 20 mm box found from points marked on both faces along it, its
// straightness checked against a numpy principal-axis fit of the same
// points.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecLineExtractionComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TEST(LineExtractionComponent, GivenPlanes) {
  struct TCase {
    const char* Name;
    TVector3f Point1, Normal1, Point2, Normal2;
    const char* Message;  // nullptr: a line
  };
  const TCase cases[] = {
      {"right angle", {1, 2, 3}, {0, 0, 1}, {0, 5, 0}, {1, 0, 0}, nullptr},
      {"slanted", {1, 2, 3}, {0, 0.6f, 0.8f}, {4, -1, 0}, {1, 0, 0}, nullptr},
      {"parallel", {1, 2, 3}, {0, 0, 1}, {0, 5, 0}, {0, 0, -1}, "parallel"},
      {"near parallel", {1, 2, 3}, {0, 0, 1}, {0, 5, 0}, {0, 1e-5f, 1}, "parallel"},
  };
  for (const TCase& k : cases) {
    TSysModel model;
    TecLineExtractionComponentA c;
    c.ExtractionMethod = leTwoPlanesProvided;
    c.OModel = &model;
    c.Plane1Point = k.Point1;
    c.Plane1Normal = k.Normal1;
    c.Plane2Point = k.Point2;
    c.Plane2Normal = k.Normal2;
    if (k.Message) {
      try {
        c.Execute();
        ADD_FAILURE() << k.Name << ": no exception";
      } catch (const ELineExtraction& e) {
        EXPECT_STREQ(e.what(), "Planes are parallel or near parallel - line extraction not possible.") << k.Name;
      }
      continue;
    }
    ASSERT_EQ(c.Execute(), 0) << k.Name;
    const TVector3f dir = VectorSub3f(c.LineEnd, c.LineStart);
    EXPECT_NEAR(VectorLength3f(dir), 1, 1e-5f) << k.Name;
    // The direction is N1 x N2; the start lies on both planes, at the foot
    // of plane 1's point.
    const TVector3f cross = VectorNormalize3f(VectorCross3f(k.Normal1, k.Normal2));
    EXPECT_NEAR(VectorDot3f(dir, cross), 1, 1e-5f) << k.Name;
    EXPECT_NEAR(VectorDot3f(VectorSub3f(c.LineStart, k.Point1), k.Normal1), 0, 1e-5f) << k.Name;
    EXPECT_NEAR(VectorDot3f(VectorSub3f(c.LineStart, k.Point2), k.Normal2), 0, 1e-5f) << k.Name;
    EXPECT_NEAR(VectorDot3f(VectorSub3f(k.Point1, c.LineStart), dir), 0, 1e-5f) << k.Name;
  }
}

// The top (z = 20) and the side (x = 20) of a 20 mm box at 0.5 mm, as points;
// those within 1.5 mm of their common edge are selected.
void MakeBoxEdge(TSysModel& m) {
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      const float a = 0.5f * float(i), y = 0.5f * float(j);
      TSysVertex* top = m.AddVertex({a, y, 20});
      if (20 - a <= 1.5f) top->Flags |= vfSelected;
      if (i == 40) continue;  // the edge once
      TSysVertex* side = m.AddVertex({20, y, a});
      if (20 - a <= 1.5f) side->Flags |= vfSelected;
    }
}

constexpr const char* kStraightnessScript = R"(
n = int(num())
P = np.array([[num(), num(), num()] for _ in range(n)])
c = P.mean(axis=0)
w, v = np.linalg.eigh(np.cov((P - c).T, bias=True))
a = v[:, np.argmax(w)]
r = P - c
d2 = (r * r).sum(axis=1) - (r @ a) ** 2
print(repr(d2.sum() / n))
)";

TEST(LineExtractionComponent, BoxEdgeFromMarkedPointsOnBothFaces) {
  TSysModel model;
  MakeBoxEdge(model);
  TecLineExtractionComponentA c;
  c.OModel = &model;
  ASSERT_EQ(c.Execute(), 0);

  const TVector3f dir = VectorNormalize3f(VectorSub3f(c.LineEnd, c.LineStart));
  const float angle = std::acos(std::fmin(1.0f, std::fabs(dir.Y))) * 180 / std::numbers::pi_v<float>;
  EXPECT_LT(angle, 0.5f);
  // Either end may come first: the direction follows the planes' order.
  const TVector3f lo{20, 0, 20}, hi{20, 20, 20};
  const bool upward = c.LineStart.Y > c.LineEnd.Y;
  EXPECT_LT(VectorDistance3f(upward ? c.LineStart : c.LineEnd, hi), 0.6f);
  EXPECT_LT(VectorDistance3f(upward ? c.LineEnd : c.LineStart, lo), 0.6f);
  // The two planes are the faces.
  EXPECT_NEAR(std::fabs(VectorDot3f(c.Plane1Normal, {0, 0, 1})) + std::fabs(VectorDot3f(c.Plane2Normal, {1, 0, 0})) +
                  std::fabs(VectorDot3f(c.Plane1Normal, {1, 0, 0})) + std::fabs(VectorDot3f(c.Plane2Normal, {0, 0, 1})),
              2, 1e-3f);

  ASSERT_GE(c.LinePoints.size(), 40u);
  std::vector<double> input{double(c.LinePoints.size())};
  for (TSysVertex* v : c.LinePoints) {
    EXPECT_EQ(v->VertexColor, kLinePointColour);
    EXPECT_LT(std::hypot(v->X - 20, v->Z - 20), 0.6f + 1e-4f);
    input.insert(input.end(), {v->X, v->Y, v->Z});
  }
  TTempDir dir1;
  const std::vector<double> py =
      testsupport::RunPythonNumbers(dir1, std::string(testsupport::kPythonNumberReader) + kStraightnessScript, input);
  ASSERT_EQ(py.size(), 1u);
  EXPECT_NEAR(c.GetLineStraightness(), py[0], 1e-6);

  int starts = 0;
  for (TSysVertex* v : model.Vertices) {
    EXPECT_EQ(v->Flags & (wfMark40 | wfMark80), 0u);
    EXPECT_EQ(v->Value, 0);
    starts += v->VertexColor == kFirstStartColour || v->VertexColor == kSecondStartColour;
  }
  EXPECT_EQ(starts, 2);
}

TEST(LineExtractionComponent, MarkedPointsFailures) {
  {
    TSysModel model;
    MakeBoxEdge(model);
    for (TSysVertex* v : model.Vertices) v->Flags = 0;
    TRecordingMessageSink sink;
    TScopedMessageSink scope(sink);
    TecLineExtractionComponentA c;
    c.OModel = &model;
    EXPECT_EQ(c.Execute(), 0);
    EXPECT_EQ(sink.LastText(), "No marked points");
  }
  {
    // Marks on the top face alone hold one plane.
    TSysModel model;
    MakeBoxEdge(model);
    for (TSysVertex* v : model.Vertices) v->Flags = v->Z == 20 && v->X < 5 ? vfSelected : 0;
    TecLineExtractionComponentA c;
    c.OModel = &model;
    try {
      c.Execute();
      ADD_FAILURE() << "no exception";
    } catch (const ELineExtraction& e) {
      EXPECT_STREQ(e.what(), "No second plane found in the marked points");
    }
    for (TSysVertex* v : model.Vertices) EXPECT_EQ(v->Flags & (wfMark40 | wfMark80), 0u);
  }
  TecLineExtractionComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

}  // namespace
