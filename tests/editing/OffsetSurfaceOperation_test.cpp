// The offset-surface operation on a closed 20 mm ball: when it runs at all,
// the re-triangulated offset (distance, closed, the facet budget), the
// naive offset's facing, the iterative offsets, the template pass's facet
// count and the distance colouring; the program folder's template files and
// the automatic registration of the offset templates onto an impression.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editing/OOffsetSurfaceOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "scanproc/registration/EarReferenceFixtures.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "support/AdmeshReport.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"

namespace {

// Tests the offset operation on a ball around the origin, where a vertex's distance from the
// origin less this radius is its signed offset. The fixture makes output a copy of the ball, and
// Run then turns output into the offset surface by the method that the settings' Type selects. A
// second fixture directs template lookups to a temporary folder through an environment variable.
// The last test writes reference files, registers an impression on them in two steps and carries
// the template's curves back by the inverse of the combined transform.
constexpr float kOffsetSurfaceOperationRadius = 10.0f;

float Radius(const TSysVertex* v) { return std::sqrt(v->X * v->X + v->Y * v->Y + v->Z * v->Z); }

// Counts the open edges' loops; 0 means a closed surface. The vertex-facet links are rebuilt
// before the search because the facets may have changed since, and the count is read before the
// list is cleared.
int BoundaryLoops(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  const int loops = m.Boundaries.Count;
  m.Boundaries.Clear();
  return loops;
}

class OffsetSurfaceOperation : public ::testing::Test {
 protected:
  void SetUp() override {
    meshfix::MakeSphere(ball, 4);
    // Scales the sphere about the origin, so its centre stays put and Radius remains a valid
    // measure of distance.
    for (TSysVertex* v : ball.Vertices)
      v->SetPosition({v->X * kOffsetSurfaceOperationRadius, v->Y * kOffsetSurfaceOperationRadius,
                      v->Z * kOffsetSurfaceOperationRadius});
    // The normals are renewed before the copy, so that ball and output both start with normals
    // that fit the scaled facets.
    ball.RecalcNormals(nullptr, true, true);
    output.Assign(ball);
  }
  // Every vertex of the output lies Offset from the ball's surface (the
  // ball's facets sag below 0.01 mm).
  void ExpectAtDistance(float offset, float tolerance) {
    // An empty output would leave worst at 0 and pass, so a minimum number of vertices is required
    // first.
    ASSERT_GT(output.Vertices.Count, 100);
    float worst = 0;
    for (const TSysVertex* v : output.Vertices)
      worst = std::max(worst, std::fabs(Radius(v) - kOffsetSurfaceOperationRadius - offset));
    EXPECT_LT(worst, tolerance);
  }
  // A new fixture is built for each test, so settings changed in one test do not carry over to the
  // next.
  TSysModel ball, output;
  TOOffsetSurfaceOperation operation;
  TOffsetSurfaceSettings settings;
};

TEST_F(OffsetSurfaceOperation, RunsForATemplateWithoutAnInputOrForANonZeroOffsetOfFacets) {
  TSysModel cloud;
  cloud.AddVertex({1, 2, 3});
  struct TCase {
    int32_t Type;
    float Offset;
    bool Input, Cloud, Runs;
  };
  // With an input, types 0, 1, 3 and 4 need an offset other than zero, while type 2 runs at zero.
  // A model of vertices only is refused even at 0.5, and with no input type 1 runs at zero.
  const TCase cases[] = {{0, 0, true, false, false},   {1, 0, true, false, false}, {3, 0, true, false, false},
                         {4, 0, true, false, false},   {2, 0, true, false, true},  {1, 0.5f, true, true, false},
                         {1, 0.5f, true, false, true}, {1, 0, false, false, true}};
  for (const TCase& c : cases) {
    settings.Type = c.Type;
    settings.Offset = c.Offset;
    const TSysModel* input = c.Input ? (c.Cloud ? &cloud : &ball) : nullptr;
    EXPECT_EQ(TOOffsetSurfaceOperation::Runs(input, settings), c.Runs) << c.Type << " " << c.Offset;
  }
}

TEST_F(OffsetSurfaceOperation, RetriangulatedOffsetIsClosedAtTheDistanceAndWithinTheBudget) {
  settings.Offset = 0.5f;
  settings.Reduce = true;
  // Below the ball's 5120 facets, so that the budget takes effect.
  settings.ReduceTo = 3000;
  TSysSplineList splines;
  // A single named point is enough here: the test checks only that the given spline arrives in the
  // output under its name.
  auto* s = new TSysSpline();
  s->Name = "Ring";
  s->AddPoint({0, 0, kOffsetSurfaceOperationRadius});
  splines.Add(s);
  operation.Run(&ball, output, settings, nullptr, "cannot rebuild", &splines);
  ExpectAtDistance(0.5f, 0.05f);
  EXPECT_LE(output.Facets.Count, 3000);
  // The lower bound catches a reduction that goes far past the budget: 2501 to 3000 facets are
  // accepted.
  EXPECT_GT(output.Facets.Count, 2500);
  EXPECT_EQ(BoundaryLoops(output), 0);
  // The volume is signed by the facets' winding, so a surface turned inside out would come out
  // negative.
  EXPECT_GT(solidfix::Volume(output), 0) << "facing outward";
  const std::string report = meshopsfix::AdmeshReport(output);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of parts", false), 1) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Edges fixed", true), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", true), 0) << report;
  }
  // Asserted rather than expected, because the next line dereferences the first spline.
  ASSERT_EQ(output.Splines->SplineCount, 1);
  EXPECT_EQ(output.Splines->FirstSpline->Name, "Ring");
  // Without splines given, none are left.
  output.Assign(ball);
  operation.Run(&ball, output, settings, nullptr, "cannot rebuild");
  EXPECT_EQ(output.Splines->SplineCount, 0);
}

TEST_F(OffsetSurfaceOperation, NaiveAndIterativeOffsetsFaceOutwardAtTheDistance) {
  settings.Offset = 0.5f;
  for (const int32_t type : {0, 3, 4}) {
    SCOPED_TRACE(type);
    settings.Type = type;
    // Each type starts from the plain ball again, not from the surface that the type before it
    // left in output.
    output.Assign(ball);
    operation.Run(&ball, output, settings, nullptr, "cannot rebuild");
    ExpectAtDistance(0.5f, 0.05f);
    EXPECT_GT(solidfix::Volume(output), 0);
  }
}

TEST_F(OffsetSurfaceOperation, TemplatePassComesBackToAboutTheTargetAndIsColouredByDistance) {
  // For this type the surface to work on is already in output, which is why the test moves
  // output's vertices before the run.
  settings.Type = 2;
  settings.Reduce = true;
  settings.ReduceTo = 4000;
  // The template offset's surface, here the ball pushed out by 0.3 mm.
  for (TSysVertex* v : output.Vertices) {
    const float r = Radius(v);
    // Moves the vertex along its own radius: at r = 10 the factor is 10.3 / 10 = 1.03, so (10, 0,
    // 0) goes to (10.3, 0, 0).
    v->SetPosition({v->X * (r + 0.3f) / r, v->Y * (r + 0.3f) / r, v->Z * (r + 0.3f) / r});
  }
  operation.Run(&ball, output, settings, nullptr, "cannot rebuild");
  EXPECT_LE(output.Facets.Count, 4000);
  // With the check above, this accepts 3501 to 4000 facets.
  EXPECT_GT(output.Facets.Count, 3500);
  TOOffsetSurfaceOperation::ColourByDistance(output, ball);
  // Value holds the signed distance from the ball, about 0.3 here and positive outside. The
  // tolerance must cover the sag of the ball's flat facets, since Radius measures against the
  // ideal sphere.
  for (const TSysVertex* v : output.Vertices) EXPECT_NEAR(v->Value, Radius(v) - kOffsetSurfaceOperationRadius, 0.02);
}

// The program folder holds the templates; nothing outside it is taken.
class OffsetTemplateFiles : public ::testing::Test {
 protected:
  // The variable belongs to the whole process, so TearDown removes it; otherwise later tests would
  // look up templates in this test's folder.
  void SetUp() override { ::setenv("WB_PROGRAM_DIR", dir.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("WB_PROGRAM_DIR"); }
  // Gives the text of the exception that the lookup raises, or an empty string if none is raised,
  // which then fails the comparison with the expected message.
  std::string Message(const char* name) {
    try {
      OffsetTemplateFile(name);
    } catch (const Exception& e) {
      return e.what();
    }
    return {};
  }
  TTempDir dir;
};

TEST_F(OffsetTemplateFiles, AreFoundInTheProgramFolderWithEitherSeparatorAndAMissingOneIsNamed) {
  std::filesystem::create_directories(dir.File("TemplateOffset"));
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the lookup.
  std::ofstream(dir.File("TemplateOffset/TemplateOffset.xml")) << "<x/>";
  for (const char* name : {"TemplateOffset\\TemplateOffset.xml", "TemplateOffset/TemplateOffset.xml"})
    EXPECT_EQ(OffsetTemplateFile(name), dir.File("TemplateOffset/TemplateOffset.xml")) << name;
  // A name that stays inside the folder but has no file gets its own message, distinct from the
  // refusal of names that lead outside it.
  EXPECT_EQ(Message("OffsetTemplate.wrl"), "Template file \"OffsetTemplate.wrl\" was not found in the program folder");
  // A step to the parent folder and an absolute path are both refused, and the message repeats the
  // name as given, backslashes included.
  for (const char* outside : {"..\\TemplateOffset\\TemplateOffset.xml", "/etc/passwd", ""})
    EXPECT_EQ(Message(outside), "Template file \"" + std::string(outside) + "\" is not a file of the program folder");
}

TEST(OffsetTemplateRegistration, CarriesTheTemplateCurvesOntoTheImpression) {
  TTempDir dir;
  const std::string templ = dir.File("OffsetTemplate.wrl"), canal = dir.File("canal.stl");
  eartest::WriteReferences(templ, canal);
  TSysModel canalModel;
  canalModel.LoadFromFile(canal, nullptr, 0, 100, false);
  const std::string canalWrl = dir.File("CanelTemplate.wrl");
  // The canal reference is written as STL, loaded and saved again as VRML, the form in which the
  // refinement is given it below.
  canalModel.SaveToVRML(canalWrl, "Canal", 0, 100, nullptr);
  // A separate copy of the template that is never registered; its ring is the source of the
  // expected positions.
  TSysModel reference;
  reference.LoadFromFile(templ, nullptr, 0, 100, false);
  // A known turn and shift applied to the scan, so that the right answer can be computed for each
  // point.
  const TMatrix4x4f pose = regtest::RigidTransform({0.2f, 0.5f, 1}, 8, {2, -1, 1});
  for (const bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "right ear" : "left ear");
    TSysModel impression;
    eartest::MakeScan(impression, mirror, pose);
    const eartest::TScanCut cut = eartest::ScanCut(mirror, pose);
    TSysSplineList splines;
    TMatrix4x4f m = RegisterOnOffsetTemplate(impression, templ, mirror, &cut.Axis, nullptr, splines);
    // The refinement starts from the first registration's result and is multiplied in on the left,
    // so m covers both steps and one inversion undoes them together.
    m = MatrixMultiply4x4f(RefineOnCanalTemplate(impression, canalWrl, mirror, nullptr), m);
    // Carried back by the inverse, the template's ring lies where the
    // impression has the same ring.
    MatrixInvert4x4f(m);
    splines.Transform(m, true, false);
    const TSysSpline* ring = splines.FindByName("Ring");
    const TSysSpline* expected = reference.Splines->FindByName("Ring");
    // FindByName can come back with null, so the ring is checked before its points are used.
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->PointCount, expected->PointCount);
    // A mirror reverses a curve's sense: each point is matched to the
    // nearest of the impression's.
    float worst = 0;
    for (const TSysVertex* p : ring->Points()) {
      float nearest = 1e9f;
      for (const TSysVertex* e : expected->Points()) {
        TVector3f at = e->Position();
        // The mirror in X comes before the pose. The two do not commute, so swapping them would
        // put the expected points of the right ear in the wrong place.
        if (mirror) at.X = -at.X;
        at = PointTransform4x4f(at, pose);
        nearest = std::min(nearest, VectorLength3f(VectorSub3f(p->Position(), at)));
      }
      // Keeps the largest of the nearest distances, so a single ring point that strays by 0.5 or
      // more fails the test, however well the others fit.
      worst = std::max(worst, nearest);
    }
    EXPECT_LT(worst, 0.5f);
  }
}

}  // namespace
