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

// Every field of a record, for comparing searches bit for bit.
struct TFullRecord {
  const TSysFacet *A, *B;
  TVector3d Start, End;
  int32_t StartEdge, EndEdge;
  const TSysVertex *StartVertex, *EndVertex;
  uint8_t Flags;
  int32_t Cluster;
  bool operator==(const TFullRecord& o) const {
    return A == o.A && B == o.B && Start.X == o.Start.X && Start.Y == o.Start.Y && Start.Z == o.Start.Z &&
           End.X == o.End.X && End.Y == o.End.Y && End.Z == o.End.Z && StartEdge == o.StartEdge &&
           EndEdge == o.EndEdge && StartVertex == o.StartVertex && EndVertex == o.EndVertex && Flags == o.Flags &&
           Cluster == o.Cluster;
  }
};

std::vector<TFullRecord> FullRecords(TpuCollisionBaseComponentA& c) {
  std::vector<TFullRecord> r;
  for (int32_t i = 0; i < c.GetIntersections().Count(); ++i) {
    const TpuFacetIntersect* x = c.GetIntersections().Get(i);
    r.push_back({x->FacetA, x->FacetB, x->StartPoint, x->EndPoint, x->StartEdge, x->EndEdge, x->StartVertex,
                 x->EndVertex, x->Flags, x->Cluster});
  }
  return r;
}

TMatrix4x4f TurnAboutZ(float angle, TVector3f shift) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0][0] = m[1][1] = std::cos(angle);
  m[0][1] = -std::sin(angle);
  m[1][0] = std::sin(angle);
  m[0][3] = shift.X;
  m[1][3] = shift.Y;
  m[2][3] = shift.Z;
  return m;
}

// A part tested at pose after pose against the same input model (as a drag
// does) gets, search after search, the very records that testing it facet
// by facet through the input model's cube gives: the same pairs in the same
// order with every field equal. Cases where the tested part's boxes cannot
// be trusted (normals that do not fit their facets, on either side), facets
// lying in one plane, the part lying exactly on the input model, the early
// stop, and an input model changed between searches.
TEST(CollisionDetection, RepeatedSearchesKeepTheFacetByFacetRecords) {
  TSysModel sphere, ball, tube, tubeCopy;
  sectionfix::MakeSphere(sphere, 5, 24, 48);
  sectionfix::MakeSphere(ball, 2, 12, 24);
  sectionfix::MakeCylinder(tube, 2, 4, 6, 24, /*capped=*/true);
  for (TSysModel* m : {&sphere, &ball, &tube}) m->RecalcNormals(nullptr, true, true);
  tubeCopy.Assign(tube);
  tubeCopy.RecalcNormals(nullptr, true, true);
  // Normals off their facets by far more than any tolerance: tilted, and
  // lying in the facet's plane.
  auto spoil = [](TSysModel& m, int every) {
    int n = 0;
    for (TSysFacet* f : m.Facets) {
      if (n % every == 0) f->Normal = VectorNormalize3f(VectorAdd3f(f->Normal, {0.3f, -0.2f, 0.1f}));
      if (n % every == 1)
        f->Normal = VectorNormalize3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()));
      ++n;
    }
  };
  TSysModel spoiledBall, spoiledSphere;
  spoiledBall.Assign(ball);
  spoil(spoiledBall, 7);
  spoiledSphere.Assign(sphere);
  spoil(spoiledSphere, 11);

  std::vector<TMatrix4x4f> drag;
  for (int k = 0; k < 12; ++k)
    drag.push_back(TurnAboutZ(0.13f * float(k), {2.5f + 0.2f * float(k), 0.37f, 0.21f - 0.05f * float(k)}));
  drag.push_back(TurnAboutZ(0, {40, 0, 0}));
  // The tube's top cap in the plane of the other's bottom, then exactly on it.
  const std::vector<TMatrix4x4f> stacked = {TurnAboutZ(0, {0, 0, 4}), TurnAboutZ(0.1f, {0.5f, 0, 4}),
                                            IdentityMatrix4x4f};

  struct TCase {
    const char* Name;
    TSysModel* Input;
    TSysModel* Part;
    TSysModel* Second;  // tested after Part with the same matrix
    std::vector<TMatrix4x4f> Poses;
    bool Placed;  // by TestPlacement, else on a moved copy
    bool Speed;
  };
  const TCase cases[] = {
      {"drag", &sphere, &sphere, &ball, drag, true, false},
      {"drag of moved copies", &sphere, &ball, nullptr, drag, false, false},
      {"part normals off", &sphere, &spoiledBall, nullptr, drag, true, false},
      {"input normals off", &spoiledSphere, &ball, nullptr, drag, true, false},
      {"caps in one plane", &tube, &tubeCopy, nullptr, stacked, true, false},
      {"first hit only", &sphere, &ball, &sphere, drag, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TpuCollisionDetectionComponentA search;
    search.IModel = c.Input;
    search.CollisionMethod = cmFacetIntersect;
    // One copy posed in place from pose to pose, as a display model is.
    TSysModel moved;
    moved.Assign(*c.Part);
    int64_t records = 0;
    for (const TMatrix4x4f& m : c.Poses) {
      TSysModel* part = c.Placed ? c.Part : &moved;
      if (!c.Placed) {
        TSysModel posed;
        posed.Assign(*c.Part);
        posed.TransformBy(m, false);
        auto to = moved.Vertices.begin();
        for (TSysVertex* v : posed.Vertices) {
          (*to)->SetPosition(v->Position());
          ++to;
        }
        auto facet = moved.Facets.begin();
        for (TSysFacet* f : posed.Facets) {
          (*facet)->Normal = f->Normal;
          ++facet;
        }
      }
      const TMatrix4x4f* placement = c.Placed ? &m : nullptr;
      search.TestModel = part;
      search.TestPlacement = placement;
      search.MoreTestModels.clear();
      if (c.Second) search.MoreTestModels.push_back({c.Second, &m});
      // Twice at each pose: once to the end (these searches soon make the
      // trees), then with the case's early stop or to the end again.
      for (const bool speed : {false, c.Speed}) {
        TpuCollisionDetectionComponentA reference;
        reference.IModel = c.Input;
        reference.CollisionSpeed = speed;
        bool found = false;
        for (TSysModel* model : {part, c.Second}) {
          if (!model || (found && speed)) continue;
          for (TSysFacet* f : model->Facets)
            if (reference.FindFacetIntersections(f, /*IgnoreNeighbours=*/false, model == part ? placement : &m)) {
              found = true;
              if (speed) break;
            }
        }
        search.CollisionSpeed = speed;
        search.Execute();
        EXPECT_EQ(search.GetCollisionFound(), found);
        EXPECT_TRUE(FullRecords(search) == FullRecords(reference));
        records += reference.GetIntersections().Count();
      }
    }
    EXPECT_GT(records, 100);
  }

  // The input model changed between searches: a vertex moved with its cube
  // marked stale, then facets added.
  TSysModel input;
  input.Assign(sphere);
  input.RecalcNormals(nullptr, true, true);
  TpuCollisionDetectionComponentA search;
  search.IModel = &input;
  search.TestModel = &sphere;
  search.CollisionMethod = cmFacetIntersect;
  const TMatrix4x4f m = TurnAboutZ(0.2f, {1.5f, 0.3f, 0.1f});
  search.TestPlacement = &m;
  auto expectReference = [&] {
    search.Execute();
    TpuCollisionDetectionComponentA reference;
    reference.IModel = &input;
    for (TSysFacet* f : sphere.Facets) reference.FindFacetIntersections(f, /*IgnoreNeighbours=*/false, &m);
    EXPECT_GT(reference.GetIntersections().Count(), 0);
    EXPECT_TRUE(FullRecords(search) == FullRecords(reference));
  };
  for (int k = 0; k < 4; ++k) expectReference();
  for (TSysVertex* v : input.Vertices)
    if (v->Position().X > 4.5f) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
  input.RecalcNormals(nullptr, true, true);
  input.Facets.MarkSearchCubeStale();
  for (int k = 0; k < 4; ++k) expectReference();
  TSysModel extra;
  sectionfix::MakeSphere(extra, 1, 8, 16);
  for (TSysVertex* v : extra.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {3.6f, 0.3f, 0.1f}));
  extra.RecalcNormals(nullptr, true, true);
  input.AppendModel(extra, false);
  for (int k = 0; k < 4; ++k) expectReference();
}

}  // namespace
