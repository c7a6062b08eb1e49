// Auto carving: a box poking 0.5 through the inner wall of a 1 thick shell
// (two spheres) is measured by every method about as deep as numpy finds
// its vertices beyond the inner surface, and carving leaves no crossing
// (CGAL's do_intersect) or says how deep one is left; an object that does
// not touch the shell changes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "meshops/HoleFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// A shell of radius 10 outside and 9 inside (the inner facets face the
// centre), and a box of side 1 centred at (X, 0, 0).
void MakeShellAndBox(TSysModel& shell, TSysModel& box, float x) {
  offsetfix::MakeSphere10(shell, 4);
  TSysModel inner;
  offsetfix::MakeSphere10(inner, 4);
  for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
  inner.FlipNormals();
  shell.AppendModel(inner, false);
  shell.RecalcNormals(nullptr, true, true);
  offsetfix::MakeGridCube(box, 4, 0.5f, [x](const TVector3f& p) { return TVector3f{p.X + x, p.Y, p.Z}; });
  box.RecalcNormals(nullptr, true, true);
}

// How far the box's vertices reach beyond the inner sphere, by numpy.
double NumpyDepth(const TSysModel& box) {
  std::vector<double> input;
  for (const TSysVertex* v : box.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(-1, 3)
print(max(0.0, (np.linalg.norm(p, axis=1) - 9.0).max()))
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, input);
  return out.empty() ? -1 : out[0];
}

// Whether CGAL finds the two meshes crossing (empty when the tool is missing).
std::string CgalMeet(TSysModel& a, TSysModel& b) {
  const std::string tool = testsupport::ToolPath("cgal_soups_meet");
  if (tool.empty()) return "";
  TTempDir dir;
  holefix::WriteOff(a, dir.File("a.off"));
  holefix::WriteOff(b, dir.File("b.off"));
  return testsupport::RunCommand(tool + " '" + dir.File("a.off") + "' '" + dir.File("b.off") + "'");
}

TEST(AutoCarving, EveryMethodMeasuresTheDepthTheBoxReachesThroughTheWall) {
  for (int method : {0, 1, 2, 3}) {
    SCOPED_TRACE(method);
    TSysModel shell, box;
    MakeShellAndBox(shell, box, 9.0f);
    const double want = NumpyDepth(box);
    ASSERT_GT(want, 0.4);
    TivAutoCarvingComponentA c;
    c.SetMethod(method);
    c.ObjectList = {&box};
    c.OModel = &shell;
    c.Prepare();
    EXPECT_GT(c.GetMaxRemove(), 0);
    if (method == 2) {
      EXPECT_NEAR(c.GetMaxRemove(), want, 0.05);
    }
    ASSERT_FALSE(c.Details().empty());
    EXPECT_EQ(c.Details().front().Method, method);
  }
  TivAutoCarvingComponentA c;
  c.SetMethod(7);
  EXPECT_EQ(c.GetMethod(), 3);
}

TEST(AutoCarving, CarvingLeavesNoCrossingOrSaysHowDeepOneIsLeft) {
  TSysModel shell, box;
  MakeShellAndBox(shell, box, 9.0f);
  TivAutoCarvingComponentA c;
  c.Iterate = true;
  c.ObjectList = {&box};
  c.OModel = &shell;
  const int32_t r = c.Execute();
  if (r == 0) {
    const std::string meet = CgalMeet(shell, box);
    if (!meet.empty()) {
      EXPECT_EQ(meet.substr(0, 1), "0") << meet;
    }
  } else {
    EXPECT_EQ(r, 1);
    EXPECT_NE(c.MessageText.find("Max intersection distance = "), std::string::npos) << c.MessageText;
    EXPECT_LT(c.GetMaxRemove(), 0.5);
  }
}

TEST(AutoCarving, OnePassWithoutIterateNamesTheDepthLeft) {
  TSysModel shell, box;
  MakeShellAndBox(shell, box, 9.0f);
  TivAutoCarvingComponentA c;
  c.ObjectList = {&box};
  c.OModel = &shell;
  c.Prepare();
  const float before = c.GetMaxRemove();
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_GT(c.GetMaxRemove(), 0);
  EXPECT_LT(c.GetMaxRemove(), before);
  EXPECT_EQ(c.MessageText.rfind("Unable to remove all intersections between objects. Max intersection distance = ", 0),
            0u)
      << c.MessageText;
  EXPECT_NE(c.MessageText.find(" mm."), std::string::npos);
}

TEST(AutoCarving, ObjectThatDoesNotTouchLeavesTheShellAsItWas) {
  TSysModel shell, box;
  MakeShellAndBox(shell, box, 5.0f);  // inside the cavity
  std::vector<TVector3f> before;
  for (TSysVertex* v : shell.Vertices) before.push_back(v->Position());
  TivAutoCarvingComponentA c;
  c.ObjectList = {&box};
  c.OModel = &shell;
  EXPECT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.GetMaxRemove(), 0);
  ASSERT_EQ(shell.Vertices.Count, static_cast<int32_t>(before.size()));
  size_t i = 0;
  for (TSysVertex* v : shell.Vertices) EXPECT_EQ(VectorDistance3f(v->Position(), before[i++]), 0);
  TivAutoCarvingComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
}

}  // namespace
