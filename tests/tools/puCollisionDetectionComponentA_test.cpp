#include "tools/puCollisionDetectionComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "geometry/SectionFixtures.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Two spheres of radius 5, the second moved so that they overlap (off
// axis, so that no corner lies exactly on the other surface).
struct TSpheres {
  TSysModel A, B;
  explicit TSpheres(TVector3f shift = {6.0f, 0.37f, 0.21f}) {
    sectionfix::MakeSphere(A, 5, 24, 48);
    sectionfix::MakeSphere(B, 5, 24, 48);
    for (TSysVertex* v : B.Vertices) v->SetPosition(VectorAdd3f(v->Position(), shift));
    A.RecalcNormals(nullptr, true, true);
    B.RecalcNormals(nullptr, true, true);
  }
};

void Prepare(TpuCollisionDetectionComponentA& c, TSpheres& s, TCollisionMethod method) {
  c.IModel = &s.A;
  c.TestModel = &s.B;
  c.CollisionMethod = method;
}

// The facets of Test (by list index) that CGAL finds meeting Other.
std::set<int> CgalTouching(TSysModel& Test, TSysModel& Other) {
  const std::string tool = testsupport::ToolPath("cgal_touching_facets");
  TTempDir dir;
  holefix::WriteOff(Test, dir.File("a.off"));
  holefix::WriteOff(Other, dir.File("b.off"));
  std::istringstream out(testsupport::RunCommand(tool + " '" + dir.File("a.off") + "' '" + dir.File("b.off") + "'"));
  std::set<int> touching;
  std::string word;
  while (out >> word && word != "end") touching.insert(std::stoi(word));
  EXPECT_EQ(word, "end");
  return touching;
}

// Marking sets the mark bits exactly on the test facets that CGAL finds
// touching the input model and clears them elsewhere; other bits stay.
TEST(CollisionDetection, MarksExactlyTheTouchingFacets) {
  if (!*testsupport::ToolPath("cgal_touching_facets")) GTEST_SKIP() << "CGAL reference not built";
  TSpheres s;
  int i = 0;
  for (TSysFacet* f : s.B.Facets) f->Flags = (i++ % 2 == 0) ? 0x5u : 0x1u;  // half start with the mark
  TpuCollisionDetectionComponentA c;
  Prepare(c, s, cmFacetIntersectAndMark);
  c.MarkType = 4;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_TRUE(c.GetCollisionFound());
  const std::set<int> expected = CgalTouching(s.B, s.A);
  ASSERT_GT(expected.size(), 20u);
  std::set<int> marked;
  i = 0;
  for (TSysFacet* f : s.B.Facets) {
    if (f->Flags & 4u) marked.insert(i);
    EXPECT_TRUE(f->Flags & 1u);
    ++i;
  }
  EXPECT_EQ(marked, expected);
  EXPECT_GE(c.GetIntersections().Count(), int32_t(expected.size()));
}

TEST(CollisionDetection, Methods) {
  TSpheres s;
  TpuCollisionDetectionComponentA c;
  Prepare(c, s, cmFacetIntersect);
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_TRUE(c.GetCollisionFound());
  const int32_t all = c.GetIntersections().Count();
  EXPECT_GT(all, 20);

  // The fast form stops at the first hit.
  c.CollisionSpeed = true;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_TRUE(c.GetCollisionFound());
  EXPECT_EQ(c.GetIntersections().Count(), 1);
  c.CollisionSpeed = false;

  // Collected over runs.
  c.CollisionMethod = cmFacetIntersectMultipleColl;
  c.ClearIntersections();
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(c.GetIntersections().Count(), 2 * all);

  // The corner test finds the test facets' corners in occupied cells.
  c.CollisionMethod = cmCorner;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_TRUE(c.GetCollisionFound());
  EXPECT_GT(c.Candidates1.Count(), 0);
  EXPECT_EQ(c.GetIntersections().Count(), 0);

  c.CollisionMethod = cmUnknown;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_FALSE(c.GetCollisionFound());
  EXPECT_EQ(c.Candidates1.Count(), 0);

  // Far apart: nothing by either test.
  TSpheres apart({30, 0, 0});
  for (TCollisionMethod m : {cmCorner, cmFacetIntersect, cmFacetIntersectAndMark}) {
    TpuCollisionDetectionComponentA d;
    Prepare(d, apart, m);
    ASSERT_EQ(d.Execute(), 0);
    EXPECT_FALSE(d.GetCollisionFound()) << int(m);
    EXPECT_EQ(d.Candidates1.Count(), 0);
  }
}

// A gate model must touch the input model before the test model is
// looked at; without a test model nothing is found.
TEST(CollisionDetection, GateAndMissingTestModel) {
  TSpheres s;
  TSpheres far({40, 0, 0});
  TpuCollisionDetectionComponentA c;
  Prepare(c, s, cmFacetIntersect);
  c.GateModel = &far.B;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_FALSE(c.GetCollisionFound());
  c.GateModel = &s.B;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_TRUE(c.GetCollisionFound());

  c.TestModel = nullptr;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_FALSE(c.GetCollisionFound());
}

// A test model tested where a matrix puts it gives the very records (the
// same segments, bit for bit, and the same input facets, in order) as a
// copy moved by TSysModel::TransformBy, for a shift alone and for a turn;
// further models are tested as if appended to the first. The corner method
// follows the placement too.
TEST(CollisionDetection, PlacedTestModelsMeetWhatMovedCopiesMeet) {
  TSpheres s({0, 0, 0});
  TSysModel small;
  sectionfix::MakeSphere(small, 2, 12, 24);
  small.RecalcNormals(nullptr, true, true);
  TMatrix4x4f shift = IdentityMatrix4x4f, turn = IdentityMatrix4x4f;
  shift[0][3] = 6.0f;
  shift[1][3] = 0.37f;
  shift[2][3] = 0.21f;
  const float a = 0.4f, c = std::cos(a), sn = std::sin(a);
  turn[0][0] = c;
  turn[0][1] = -sn;
  turn[1][0] = sn;
  turn[1][1] = c;
  turn[0][3] = 5.1f;
  turn[1][3] = 1.3f;
  turn[2][3] = -0.4f;
  struct TRecord {
    TVector3d Start, End;
    const TSysFacet* Input;
    bool operator==(const TRecord& o) const {
      return Start.X == o.Start.X && Start.Y == o.Start.Y && Start.Z == o.Start.Z && End.X == o.End.X &&
             End.Y == o.End.Y && End.Z == o.End.Z && Input == o.Input;
    }
  };
  auto records = [](TpuCollisionDetectionComponentA& d) {
    std::vector<TRecord> r;
    for (int32_t i = 0; i < d.GetIntersections().Count(); ++i) {
      const TpuFacetIntersect* x = d.GetIntersections().Get(i);
      r.push_back({x->StartPoint, x->EndPoint, x->FacetA});
    }
    return r;
  };
  for (const TMatrix4x4f& m : {shift, turn}) {
    TSysModel moved;
    moved.Assign(s.B);
    moved.TransformBy(m, false);
    TSysModel movedSmall;
    movedSmall.Assign(small);
    movedSmall.TransformBy(m, false);
    moved.AppendModel(movedSmall, false);
    TpuCollisionDetectionComponentA copy, placed;
    copy.IModel = placed.IModel = &s.A;
    copy.CollisionMethod = placed.CollisionMethod = cmFacetIntersect;
    copy.TestModel = &moved;
    placed.TestModel = &s.B;
    placed.TestPlacement = &m;
    placed.MoreTestModels = {{&small, &m}};
    copy.Execute();
    placed.Execute();
    ASSERT_TRUE(copy.GetCollisionFound());
    EXPECT_TRUE(placed.GetCollisionFound());
    const std::vector<TRecord> expected = records(copy);
    EXPECT_GT(expected.size(), 100u);
    EXPECT_TRUE(records(placed) == expected);

    copy.CollisionMethod = placed.CollisionMethod = cmCorner;
    copy.Execute();
    placed.Execute();
    EXPECT_TRUE(copy.GetCollisionFound());
    EXPECT_TRUE(placed.GetCollisionFound());
    ASSERT_EQ(copy.Candidates1.Count(), placed.Candidates1.Count());
    for (int32_t i = 0; i < copy.Candidates1.Count(); ++i)
      EXPECT_EQ(copy.Candidates1.Get(i), placed.Candidates1.Get(i));
  }
  // Far away, neither finds anything.
  TMatrix4x4f away = IdentityMatrix4x4f;
  away[0][3] = 40.0f;
  TpuCollisionDetectionComponentA placed;
  placed.IModel = &s.A;
  placed.TestModel = &s.B;
  placed.TestPlacement = &away;
  placed.CollisionMethod = cmFacetIntersect;
  placed.Execute();
  EXPECT_FALSE(placed.GetCollisionFound());
  EXPECT_EQ(placed.GetIntersections().Count(), 0);
}

}  // namespace
