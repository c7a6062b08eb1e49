// The fixed structured-light model: the one-parameter minimiser, the lit
// point of plain and curved lines, and the model's items.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"
#include "scanner/calibration/CalibrationTestSupport.h"
#include "scanner/calibration/FixedStructuredLightModel.h"

namespace {

using calibtest::ParseItems;
using calibtest::WriteItems;

// Counts the evaluations of the function it minimises.
struct TCounted {
  // Tests set it back to 0 between searches, so a count belongs to a single Minimize call.
  int Calls = 0;
  double (*F)(double) = nullptr;
  // The minimiser takes a plain function pointer and hands back the untyped pointer given next to
  // it; here that pointer is the TCounted itself, which carries both the counter and the function.
  static double Call(void* self, double x) {
    auto* c = static_cast<TCounted*>(self);
    ++c->Calls;
    return c->F(x);
  }
};

TEST(OneParamMinimization, ParabolaStepsAndTheBudget) {
  TOneParamNumericMinimization m;
  EXPECT_TRUE(std::isnan(m.MinValue));
  EXPECT_EQ(m.MaxEvaluations, 15);
  EXPECT_EQ(m.Step, 1.0);
  TCounted square{0, [](double x) { return (x - 2) * (x - 2); }};
  // Exact comparison works because the curve is itself a parabola: one fitted through three of its
  // points has its vertex at 2, where the value is 0.
  EXPECT_EQ(m.Minimize(&TCounted::Call, &square, 0), 2);
  EXPECT_EQ(m.MinValue, 0);
  EXPECT_LE(square.Calls, 15);

  square.Calls = 0;
  m.MaxEvaluations = 2;
  // A budget of 2 leaves room for the start alone: one call, the start 0.5 as the answer and (0.5
  // - 2)^2 = 2.25 as its value.
  EXPECT_EQ(m.Minimize(&TCounted::Call, &square, 0.5), 0.5);
  EXPECT_EQ(square.Calls, 1);
  EXPECT_EQ(m.MinValue, 2.25);

  // Downhill without curvature the steps grow: from 0 along a falling line
  // the search runs far beyond the first step, within its budget.
  TCounted falling{0, [](double x) { return -x; }};
  m.MaxEvaluations = 15;
  const double x = m.Minimize(&TCounted::Call, &falling, 0);
  // Fifteen evaluations at a constant step of 1 would get no further than 14, so passing 20 proves
  // that the steps grow.
  EXPECT_GT(x, 20);
  // MinValue must be the function's value at the returned position, not that of a later or earlier
  // trial.
  EXPECT_EQ(m.MinValue, -x);
  EXPECT_LE(falling.Calls, 15);

  // A value at or below the tolerance ends the search at once.
  m.Tolerance = 5;
  square.Calls = 0;
  // The start already gives (0 - 2)^2 = 4, which is below 5, so 0 is returned although the minimum
  // lies at 2.
  EXPECT_EQ(m.Minimize(&TCounted::Call, &square, 0), 0);
  EXPECT_EQ(square.Calls, 1);
}

TEST(OneParamMinimization, TheDefaultFunction) {
  struct TCosine : TOneParamNumericMinimization {
    // A null function pointer makes Minimize call this virtual instead, so a derived class can be
    // its own target.
    double DefaultFunction(double x) override { return -std::cos(x); }
  } cosine;
  cosine.Step = 0.25;
  cosine.MaxEvaluations = 40;
  // From 0.4 with steps of 0.25 the search stays in the valley around 0; the neighbouring minima
  // of -cos lie a full turn away.
  EXPECT_NEAR(cosine.Minimize(nullptr, nullptr, 0.4), 0, 1e-6);
  TOneParamNumericMinimization plain;
  // Without an override there is nothing to minimise: the start comes back unchanged and MinValue
  // is NaN, which callers can test for.
  EXPECT_EQ(plain.Minimize(nullptr, nullptr, 3), 3);
  EXPECT_TRUE(std::isnan(plain.MinValue));
}

// Two lines; line 1 is curved when Degree is 2.
TFixedStructuredLightModel Projector(int32_t degree) {
  // Number of lines and degree are set first because they give Lines and their Coefficients the
  // sizes that the assignments below index into. Coefficient 0 is the base angle of a line;
  // coefficients 1 and 2 may be written only at degree 2.
  TFixedStructuredLightModel m;
  m.SetNumberOfLines(2);
  m.SetLinePolyDegree(degree);
  m.ProjectorFocalPoint = {10, -5, 2};
  m.SetProjectorFocalLine({2, 0, 0});
  m.SetCenterAnglePlaneNormal({0, 1, 0.1});
  m.Lines[0].Coefficients[0] = 0;
  m.Lines[1].Coefficients[0] = 0.3;
  if (degree == 2) {
    m.Lines[1].Coefficients[1] = 0.05;
    m.Lines[1].Coefficients[2] = -0.02;
  }
  return m;
}

TEST(StructuredLight, PlainLinesMeetTheirBasePlane) {
  TFixedStructuredLightModel m = Projector(0);
  // The setter stores a direction of unit length: (2, 0, 0) was passed in and X reads 1.
  EXPECT_EQ(m.ProjectorFocalLine.X, 1);
  EXPECT_NEAR(VectorLength3d(m.ThirdAxis()), 1, 1e-15);
  for (int32_t line : {0, 1}) {
    TVector3d p;
    m.Triangulate(line, {0.1, -1, 0.2}, {30, 40, -20}, p);
    // The light plane of a line is the centre plane turned about the focal line by the base angle.
    // The test builds that normal on its own, so it does not lean on Triangulate's result.
    const TVector3d n =
        VectorTransform3x3d(m.CenterAnglePlaneNormal, AxisAngleMatrix3x3d(m.ProjectorFocalLine, m.LineBaseAngle(line)));
    EXPECT_NEAR(VectorDot3d(VectorSub3d(p, m.ProjectorFocalPoint), n), 0, 1e-10) << line;
    // The second half of the check: the point must also lie on the camera's ray, so its offset
    // from the ray's origin has no part across the direction.
    const TVector3d fromOrigin = VectorSub3d(p, {30, 40, -20});
    EXPECT_NEAR(VectorLength3d(VectorCross3d(fromOrigin, {0.1, -1, 0.2})), 0, 1e-10);
  }
  TVector3d p;
  EXPECT_EQ(ErrorOf([&] {
              // Each light plane contains the direction of the focal line, here X, so a ray along
              // X runs parallel to it and has no single meeting point.
              m.Triangulate(0, {1, 0, 0}, {30, 40, -20}, p);
            }),
            "TFixedStructuredLightModel: Ray does not intersect with light plane");
  // With two lines the valid indices are 0 and 1; index 2 is refused before any geometry matters,
  // since this ray would meet the planes.
  EXPECT_THROW(m.Triangulate(2, {0, 1, 0}, {0, 0, 0}, p), EInvalidArgument);
}

TEST(StructuredLight, CurvedLinesFindTheClosestProjectorRay) {
  TFixedStructuredLightModel m = Projector(2);
  for (double along : {0.4, 0.7, 1.1}) {
    TVector3d d;
    // The expected point is made backwards: take a projector ray of the curved line, go 60 along
    // it, then aim the camera ray at that spot. Triangulate gets only the camera ray and must
    // recover the spot.
    m.LineRayDirection(1, d, along);
    const TVector3d lit = VectorAdd3d(m.ProjectorFocalPoint, VectorScale3d(d, 60));
    const TVector3d origin{30, 40, -20};
    TVector3d p;
    m.Triangulate(1, VectorSub3d(lit, origin), origin, p);
    // The tolerance is far wider than for plain lines because the point comes from a numeric
    // search, not from a closed plane intersection.
    EXPECT_LT(VectorDistance3d(p, lit), 1e-3) << along;
    EXPECT_LE(m.Minimizer().MinValue, 1e-8);
  }
}

// The model is not const because writing can shorten the coefficients of its lines.
std::string ModelItems(TFixedStructuredLightModel& m) {
  return WriteItems("FixedStructuredLightModel", [&](TXMLHandler& h, pugi::xml_node node) { m.WriteToXML(h, node); });
}

TEST(StructuredLightItems, WrittenItemsReadBack) {
  TTempDir dir;
  TFixedStructuredLightModel written = Projector(2);
  written.Lines[0].Loaded = false;  // cut to its base angle when written
  written.Lines[1].Loaded = true;
  written.ImageWarp = {{{1, 0.5, 0}, {0, 2, 0}, {0.25, 0, 1}}};
  const std::string text = ModelItems(written);
  // Must follow ModelItems: the cut from three coefficients to one happens in the written model
  // itself, not only in the text.
  EXPECT_EQ(written.Lines[0].Coefficients.size(), 1u);
  EXPECT_EQ(calibtest::XmllintErrors(dir, text), "");
  for (const std::string& variant : {text, calibtest::WithCommaDecimals(text)}) {
    // Keep doc alive while its Node is used; the node points into the document that the handler
    // owns.
    auto doc = ParseItems(variant, "FixedStructuredLightModel");
    TFixedStructuredLightModel read;
    read.ReadFromXML(*doc.Handler, doc.Node);
    EXPECT_EQ(read.NumberOfLines, 2);
    EXPECT_EQ(read.LinePolyDegree, 2);
    ASSERT_EQ(read.Lines.size(), 2u);
    EXPECT_EQ(read.Lines[0].Coefficients, std::vector<double>{0});
    // Compared exactly, so the text has to carry enough digits to restore these doubles.
    EXPECT_EQ(read.Lines[1].Coefficients, written.Lines[1].Coefficients);
    EXPECT_TRUE(read.Lines[0].Loaded);
    EXPECT_EQ(read.ProjectorFocalPoint.Y, -5);
    EXPECT_NEAR(read.CenterAnglePlaneNormal.Z, written.CenterAnglePlaneNormal.Z, 1e-14);
    EXPECT_EQ(read.ImageWarp[2][0], 0.25);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(read.ThirdAxis()[i], written.ThirdAxis()[i], 1e-14);
  }
}

// The written items of the two-line model with one element removed or replaced.
std::string Edited(const std::string& name, const char* text) {
  TFixedStructuredLightModel m = Projector(2);
  // A null text removes the element; any other text replaces its content.
  return calibtest::EditItems(ModelItems(m), "FixedStructuredLightModel", name, text);
}

TEST(StructuredLightItems, BadItemsRaiseAndChangeNothing) {
  struct TCase {
    std::string Text, Error;
  };
  // Elements LinePoly_0 and LinePoly_1 exist, so a count of 3 fails at LinePoly_2, and two billion
  // must fail at that same element. A negative count has its own message.
  const TCase cases[] = {
      {Edited("NumberOfLines", nullptr),
       "The XML-field Calibrations/FixedStructuredLightModel/NumberOfLines does not exist."},
      {Edited("NumberOfLines", "3"), "The XML-field LinePoly_2 does not exist."},
      {Edited("NumberOfLines", "2000000000"), "The XML-field LinePoly_2 does not exist."},
      {Edited("NumberOfLines", "-1"), "TFixedStructuredLightModel: -1 lines of degree 2 cannot be"},
      {Edited("LinePolyDegree", "two"), "'two' is not a valid integer value"},
      {Edited("ProjectorFocalLine", nullptr), "The XML-field ProjectorFocalLine does not exist."},
      {Edited("ImageWarp", nullptr), "The XML-field ImageWarp does not exist."},
  };
  for (const TCase& t : cases) {
    // Degree 0 differs from the 2 in the documents, so a read that stored the degree before
    // failing would show below.
    TFixedStructuredLightModel m = Projector(0);
    auto doc = ParseItems(t.Text, "FixedStructuredLightModel");
    EXPECT_EQ(ErrorOf([&] { m.ReadFromXML(*doc.Handler, doc.Node); }), t.Error);
    EXPECT_EQ(m.LinePolyDegree, 0);
    EXPECT_EQ(m.Lines.size(), 2u);
    EXPECT_EQ(m.ProjectorFocalPoint.X, 10);
  }
}

}  // namespace
