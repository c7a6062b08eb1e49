// Plane cuts: a sphere, a height field with three bumps and two spheres
// side by side are cut whole and locally; the border lies in the plane, the
// variants remove what they should, the errors come with their texts, and a
// cut that raises half way gives the model back. A scan-like torus cut by
// twenty planes is checked with Open3D, admesh and CGAL's clip.

#include "meshops/wyPlaneCutComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/SmoothFixtures.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/MeshFixtures.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Signed height of the vertex over the plane, positive on the side the normal points to. It is a
// true distance only for a normal of unit length. The coordinates are widened before the
// subtraction, so the sum runs in double.
double Height(const TSysVertex* v, const TVector3f& point, const TVector3f& normal) {
  return (double(v->X) - point.X) * normal.X + (double(v->Y) - point.Y) * normal.Y +
         (double(v->Z) - point.Z) * normal.Z;
}

// An empty model gives -1e30, which passes any upper bound, so a caller that needs something left
// must check that separately. With the normal reversed the result tells how far the model reaches
// below the plane.
double HighestVertex(TSysModel& m, const TVector3f& point = {0, 0, 0}, const TVector3f& normal = {0, 0, 1}) {
  double h = -1e30;
  for (TSysVertex* v : m.Vertices) h = std::max(h, Height(v, point, normal));
  return h;
}

// The largest distance from the plane of a vertex on a one-facet side, and
// the number of such vertices.
std::pair<double, size_t> RimOffPlane(TSysModel& m, const TVector3f& point, const TVector3f& normal) {
  // minmax puts the two ends in one order, so both facets at a side count under the same key.
  // Vertices are told apart by pointer: two at the same position would make separate sides.
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++sides[std::minmax<const TSysVertex*>(f->Vertex[k], f->Vertex[(k + 1) % 3])];
  std::set<const TSysVertex*> rim;
  for (auto& [side, n] : sides)
    if (n == 1) rim.insert(side.first), rim.insert(side.second);
  double worst = 0;
  for (const TSysVertex* v : rim) worst = std::max(worst, std::fabs(Height(v, point, normal)));
  // A closed model gives {0, 0}, so a small distance proves a border in the plane only together
  // with a count above zero.
  return {worst, rim.size()};
}

// The edges with one end strictly on each side of the plane z = 0.
size_t CrossingEdges(TSysModel& m) {
  std::set<std::pair<const TSysVertex*, const TSysVertex*>> edges;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* a = f->Vertex[k];
      const TSysVertex* b = f->Vertex[(k + 1) % 3];
      // A vertex at z = 0 goes with the lower side, matching the z <= 0 counts in the cases below.
      // The set keeps an edge shared by two facets from counting twice.
      if ((a->Z > 0) != (b->Z > 0)) edges.insert(std::minmax(a, b));
    }
  return edges.size();
}

// A height field over [-10, 10] x [-2, 2] at z = -1, with bumps up to
// z = 1 centred at x = -6, 1 and 8 (pieces of the removed side at distances
// 6, 1 and 8 from the z axis).
void MakeBumps(TSysModel& m) {
  const int nx = 80, ny = 16;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      // The step is 0.25 both ways, so each bump's centre falls on a grid vertex (x = -6 at i =
      // 16, y = 0 at j = 8) and its peak reaches -1 + 2 = 1.
      const float x = -10 + 20.0f * i / nx, y = -2 + 4.0f * j / ny;
      float z = -1;
      // A bump crosses z = 0 where the exponential is one half, about 0.83 from its centre. The
      // parts above the plane are therefore three separate pieces inside the field.
      for (float c : {-6.0f, 1.0f, 8.0f}) z += 2 * std::exp(-((x - c) * (x - c) + y * y));
      v.push_back(m.AddVertex({x, y, z}));
    }
  auto at = [&](int i, int j) { return v[size_t(j * (nx + 1) + i)]; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Both facets of a cell wind counterclockwise seen from above, so the field faces +z
      // throughout.
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

// The largest z of the vertices within 2 of X in x.
float TopNear(TSysModel& m, float x) {
  // The window holds one bump at a time, as their centres are 7 apart. With no vertex in it the
  // result is -1e30.
  float top = -1e30f;
  for (TSysVertex* v : m.Vertices)
    if (std::fabs(v->X - x) < 2) top = std::max(top, v->Z);
  return top;
}

// Make builds the input, Set changes the settings of a fresh component, and Check compares the
// result with the input, which stays whole because the cut goes to a separate model.
struct TCutCase {
  const char* Name;
  std::function<void(TSysModel&)> Make;
  std::function<void(TwyPlaneCutComponentA&)> Set;
  std::function<void(TSysModel& input, TSysModel& cut)> Check;
};

TEST(PlaneCut, Cases) {
  const auto sphere = [](TSysModel& m) { meshfix::MakeSphere(m, 3); };
  const std::vector<TCutCase> cases = {
      {"a plane within 0.001 of the top cuts nothing", sphere,
       [](TwyPlaneCutComponentA& c) {
         c.PlanePoint = {0, 0, 0.9995f};
       },
       [](TSysModel& in, TSysModel& out) {
         EXPECT_EQ(out.Facets.Count, in.Facets.Count);
         EXPECT_EQ(out.Vertices.Count, in.Vertices.Count);
       }},
      {"a plane within 0.001 below the bottom cuts nothing", sphere,
       [](TwyPlaneCutComponentA& c) {
         // Nearly the whole sphere is on the side the normal points to, yet all its facets must
         // come back.
         c.PlanePoint = {0, 0, -0.9995f};
       },
       [](TSysModel& in, TSysModel& out) { EXPECT_EQ(out.Facets.Count, in.Facets.Count); }},
      {"the default plane removes z > 0 and leaves the border in z = 0", sphere, [](TwyPlaneCutComponentA&) {},
       [](TSysModel&, TSysModel& out) {
         EXPECT_LE(HighestVertex(out), 1e-6);
         const auto [off, rim] = RimOffPlane(out, {0, 0, 0}, {0, 0, 1});
         EXPECT_GT(rim, 20u);
         EXPECT_LE(off, 1e-6);
         // Looks along -z to show that the lower half is still there; the height check above would
         // also pass on an empty model.
         EXPECT_GT(HighestVertex(out, {0, 0, 0}, {0, 0, -1}), 0.99);
       }},
      {"a rough cut makes no vertex", sphere, [](TwyPlaneCutComponentA& c) { c.PlaneCutType = pct_RoughCut; },
       [](TSysModel& in, TSysModel& out) {
         // The output has vertex objects of its own, so they are matched with the input's by
         // position.
         std::set<std::array<float, 3>> before;
         for (TSysVertex* v : in.Vertices) before.insert(meshopsfix::Key(v));
         for (TSysVertex* v : out.Vertices) EXPECT_TRUE(before.count(meshopsfix::Key(v))) << v->X << ' ' << v->Z;
         EXPECT_LE(HighestVertex(out), 0);
         EXPECT_GT(out.Facets.Count, in.Facets.Count / 3);
       }},
      {"MergeDistance 1e-8 keeps every split vertex", sphere, [](TwyPlaneCutComponentA& c) { c.MergeDistance = 1e-8f; },
       [](TSysModel& in, TSysModel& out) {
         int32_t below = 0;
         for (TSysVertex* v : in.Vertices) below += v->Z <= 0;
         // Each vertex at or below the plane stays and each crossing edge gets one vertex, shared
         // by the facets on both its sides. The sum is exact only while nothing is merged.
         EXPECT_EQ(size_t(out.Vertices.Count), size_t(below) + CrossingEdges(in));
       }},
      {"a large MergeDistance contracts border edges", sphere,
       [](TwyPlaneCutComponentA& c) { c.MergeDistance = 0.05f; },
       [](TSysModel& in, TSysModel& out) {
         int32_t below = 0;
         for (TSysVertex* v : in.Vertices) below += v->Z <= 0;
         EXPECT_LT(size_t(out.Vertices.Count), size_t(below) + CrossingEdges(in));
         EXPECT_LE(RimOffPlane(out, {0, 0, 0}, {0, 0, 1}).first, 1e-6);
       }},
      {"pct_Local removes only the piece farthest from the axis", MakeBumps,
       [](TwyPlaneCutComponentA& c) { c.PlaneCutType = pct_Local; },
       [](TSysModel&, TSysModel& out) {
         EXPECT_GT(TopNear(out, -6), 0.9f);
         EXPECT_GT(TopNear(out, 1), 0.9f);
         EXPECT_LE(TopNear(out, 8), 1e-6f);
         // The two kept bumps still stand above the plane, and their vertices there must carry
         // this colour. The 1e-6 leaves out border vertices lying in the plane.
         for (TSysVertex* v : out.Vertices)
           if (v->Z > 1e-6f) {
             EXPECT_EQ(v->VertexColor, 0x00FFFFu) << v->X << ' ' << v->Y << ' ' << v->Z;
           }
       }},
  };
  for (const TCutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel input, output;
    c.Make(input);
    TwyPlaneCutComponentA cut;
    c.Set(cut);
    cut.IModel = &input;
    cut.OModel = &output;
    // A failure here leaves the whole test, so the cases after it don't run.
    ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;
    meshfix::ExpectConsistent(output);
    c.Check(input, output);
  }
}

// A plane through vertices: the splits fall on them, and the contraction
// takes the doubled vertices and the flat slivers away again.
TEST(PlaneCut, PlaneThroughVertices) {
  TSysModel m;
  const TVector3f p[6] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  TSysVertex* v[6];
  for (int i = 0; i < 6; ++i) v[i] = m.AddVertex(p[i]);
  for (int i = 1; i <= 4; ++i) {
    // Runs round the equator: 1-2, 2-3, 3-4, 4-1. The lower facets take the pair in reverse, so
    // that all eight face outwards.
    const int j = i % 4 + 1;
    m.AddFacet(v[0], v[i], v[j]);
    m.AddFacet(v[5], v[j], v[i]);
  }
  TwyPlaneCutComponentA cut;
  cut.OModel = &m;
  ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;
  meshfix::ExpectConsistent(m);
  // What stays is the lower pyramid: four facets on the bottom vertex and the four equator
  // vertices, which lie in the default plane.
  EXPECT_EQ(m.Facets.Count, 4);
  EXPECT_EQ(m.Vertices.Count, 5);
  EXPECT_LE(HighestVertex(m), 0);
  ASSERT_TRUE(CapBoundaryLoops(&m));
  // The cap closes the base so that the volume is defined: a square with diagonals of 2 has area
  // 2, and with height 1 the pyramid holds 2 / 3.
  EXPECT_NEAR(ModelVolume(&m), 2.0 / 3, 1e-6);
}

TEST(PlaneCut, TipFillKeepsTheOuterCapOfAHollowShell) {
  // A shell of wall 0.2: the outer sphere faces out, the inner one in.
  TSysModel shell, inner;
  meshfix::MakeSphere(shell, 3);
  meshfix::MakeSphere(inner, 3);
  for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.8f));
  inner.FlipNormals();
  shell.AppendModel(inner, /*SelectedOnly=*/false);
  TwyPlaneCutComponentA cut;
  cut.PlaneCutType = pct_HAFillTip;
  cut.PlanePoint = {0, 0, 0.5f};
  cut.OModel = &shell;
  ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;
  EXPECT_GT(HighestVertex(shell), 0.99);
  // The cavity's cap is gone: nothing lies above the plane within the wall.
  for (TSysVertex* v : shell.Vertices)
    if (v->Z > 0.5f + 1e-6f) {
      // 0.9 lies midway between the inner radius 0.8 and the outer 1, so a vertex left from the
      // cavity's cap would fail here.
      EXPECT_GT(VectorLength3f(v->Position()), 0.9f);
    }
}

TEST(PlaneCut, FailureHalfWayGivesTheModelBack) {
  for (bool withInput : {false, true}) {
    SCOPED_TRACE(withInput ? "from IModel" : "in place");
    TSysModel input, output;
    meshfix::MakeSphere(input, 2);
    if (!withInput) output.Assign(input);
    // The first facet deletion raises: the cut is then under way.
    bool raised = false;
    // The hook throws once, so facets removed while the model is being given back don't raise
    // again. The flag also proves that the cut got as far as deleting.
    auto arm = [&](TSysModel& m) {
      m.OnFacetRemoving = [&raised](TSysFacet*) {
        if (!raised) {
          raised = true;
          throw Exception("disk full");
        }
      };
    };
    TwyPlaneCutComponentA cut;
    cut.OModel = &output;
    if (withInput) cut.IModel = &input;
    // Armed after the model is filled, so that the set-up can't set off the hook.
    arm(output);
    EXPECT_EQ(cut.Execute(), -1);
    EXPECT_EQ(cut.MessageText, "disk full");
    EXPECT_TRUE(raised);
    // In place, the output must be as it was. With IModel it started empty and must end as the
    // full input, not as a half-cut copy.
    EXPECT_EQ(output.Facets.Count, input.Facets.Count);
    EXPECT_EQ(output.Vertices.Count, input.Vertices.Count);
    EXPECT_GT(HighestVertex(output), 0.99);
  }
  TwyPlaneCutComponentA cut;
  EXPECT_EQ(cut.Execute(), -1);
  EXPECT_EQ(cut.MessageText, "OModel = nil");
}

// Two spheres side by side, centres (0, 0, 0) and (5, 0, 0).
void MakeTwoSpheres(TSysModel& m) {
  meshfix::MakeSphere(m, 3);
  TSysModel other;
  meshfix::MakeSphere(other, 3);
  // The spheres span x from -1 to 1 and from 4 to 6, so the tests can tell them apart at x = 2.5.
  for (TSysVertex* v : other.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {5, 0, 0}));
  m.AppendModel(other, /*SelectedOnly=*/false);
}

TEST(LocalPlaneCut, RemovesOnlyTheAreaAroundTheHit) {
  TSysModel m;
  MakeTwoSpheres(m);
  TvoLocalPlaneCutComponentA cut;
  cut.OModel = &m;
  // The ray runs along +x at z = 0.5 and meets the first sphere near x = -0.87. It would pass
  // through the second one too, so the nearer hit must decide.
  cut.PickPoint = {-5, 0, 0.5f};
  cut.RayDirection = {1, 0, 0};
  ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;
  EXPECT_EQ(cut.MessageText, "");
  meshfix::ExpectConsistent(m);
  double first = -1e30, second = -1e30;
  for (TSysVertex* v : m.Vertices) {
    (v->X < 2.5f ? first : second) = std::max(v->X < 2.5f ? first : second, double(v->Z));
    // These flag bits must be clear on vertices and facets once the run is over.
    EXPECT_EQ(v->Flags & 0xC0, 0u);
  }
  EXPECT_LE(first, 0.5 + 1e-6);
  EXPECT_GT(second, 0.99);
  // The second sphere stays closed and has no border, so all rim vertices found belong to the cut.
  const auto [off, rim] = RimOffPlane(m, {0, 0, 0.5f}, {0, 0, 1});
  EXPECT_GT(rim, 10u);
  EXPECT_LE(off, 1e-6);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0xC0, 0u);

  // Offset moves the plane along the normal from the hit.
  TSysModel n;
  MakeTwoSpheres(n);
  cut.OModel = &n;
  // The pick point and ray are kept from the first run, so the plane moves from z = 0.5 to 0.25.
  cut.Offset = -0.25f;
  ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;
  for (TSysVertex* v : n.Vertices)
    if (v->X < 2.5f) {
      EXPECT_LE(v->Z, 0.25f + 1e-6f);
    }
  EXPECT_LE(RimOffPlane(n, {0, 0, 0.25f}, {0, 0, 1}).first, 1e-6);
}

TEST(LocalPlaneCut, Failures) {
  TvoLocalPlaneCutComponentA cut;
  EXPECT_EQ(cut.Execute(), -1);
  EXPECT_EQ(cut.MessageText, "OModel = nil");

  TSysModel cloud;
  // A vertex with no facet makes the model a point cloud, which is reported with 1 and not with
  // -1.
  cloud.AddVertex({0, 0, 0});
  cut.OModel = &cloud;
  EXPECT_EQ(cut.Execute(), 1);
  EXPECT_EQ(cut.MessageText, "cannot operate on point clouds");

  TSysModel m;
  MakeTwoSpheres(m);
  cut.OModel = &m;
  // At z = 3 the ray passes above both spheres, so there is no hit to start from; the facet count
  // below shows the model untouched.
  cut.PickPoint = {-5, 0, 3};
  EXPECT_EQ(cut.Execute(), -1);
  EXPECT_EQ(cut.MessageText, "cannot locate local area");
  EXPECT_EQ(m.Facets.Count, 2 * 1280);

  // Zero and negative distances fall back to 0.001 instead of being stored.
  for (float value : {0.0f, -1.0f}) {
    cut.SetMergeDistance(value);
    EXPECT_FLOAT_EQ(cut.GetMergeDistance(), 0.001f);
  }
  cut.SetMergeDistance(0.01f);
  EXPECT_FLOAT_EQ(cut.GetMergeDistance(), 0.01f);
}

// A torus with a little noise on every vertex, like a scan.
void MakeScanTorus(TSysModel& m) {
  smoothfix::MakeTorus(m, 96, 48, 3.0f, 1.0f);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
  // Values in a braced list are evaluated left to right, so the fixed seed gives the same x, y and
  // z shifts in each run.
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {jitter(rng), jitter(rng), jitter(rng)}));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Returns an empty string when the tool isn't configured or its file doesn't exist; the test then
// leaves out the volume comparison and keeps its other checks.
std::string CgalClip() {
  const std::string tool = testsupport::ToolPath("cgal_clip");
  return !tool.empty() && std::filesystem::exists(tool) ? tool : "";
}

TEST(PlaneCut, ScanTorusAgreesWithPeers) {
  TSysModel torus;
  MakeScanTorus(torus);
  const std::string cgal = CgalClip();
  TTempDir dir;
  if (!cgal.empty()) holefix::WriteOff(torus, dir.File("torus.off"));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1, 1);
  // Open3D takes long to load, so it checks all the cuts in one run: each
  // must be edge- and vertex-manifold.
  std::string cutFiles;
  for (int plane = 0; plane < 20; ++plane) {
    // Unit length is needed because Height returns a distance only for such a normal.
    TVector3f normal = VectorNormalize3f({unit(rng), unit(rng), unit(rng)});
    const TVector3f point{2.5f * unit(rng), 2.5f * unit(rng), 0.6f * unit(rng)};
    SCOPED_TRACE(plane);
    TSysModel out;
    TwyPlaneCutComponentA cut;
    cut.IModel = &torus;
    cut.OModel = &out;
    cut.PlanePoint = point;
    cut.PlaneNormal = normal;
    ASSERT_EQ(cut.Execute(), 0) << cut.MessageText;
    // A plane can leave nothing behind. Such a cut is passed over, and the count at the end limits
    // how many may be when Open3D is there.
    if (out.Facets.Count == 0) continue;
    EXPECT_LE(HighestVertex(out, point, normal), 1e-5);
    EXPECT_LE(RimOffPlane(out, point, normal).first, 1e-5);
    if (meshopsfix::HaveOpen3d()) {
      const std::string obj = dir.File("cut" + std::to_string(plane) + ".obj");
      meshopsfix::WriteObj(out, obj);
      cutFiles += " '" + obj + "'";
    }
    // Capping closes the border, so it has to come after the rim check and after the open mesh is
    // written for the manifold check. The volumes below need the closed mesh.
    ASSERT_TRUE(CapBoundaryLoops(&out));
    meshopsfix::ExpectAdmeshClosed(out);
    if (cgal.empty()) continue;
    std::ostringstream command;
    // Nine significant digits are enough to carry a float through text without loss.
    command.precision(9);
    command << "'" << cgal << "' '" << dir.File("torus.off") << "' " << normal.X << ' ' << normal.Y << ' ' << normal.Z
            << ' ' << -VectorDot3f(normal, point);
    // The leading zero turns empty output into 0 instead of an exception from stod, and doesn't
    // change a positive number: "012.5" reads as 12.5.
    const double theirs = std::stod("0" + testsupport::RunCommand(command.str()));
    const double ours = ModelVolume(&out);
    EXPECT_NEAR(ours, theirs, 1e-3 * std::fabs(theirs)) << "ours " << ours << " CGAL " << theirs;
  }
  if (cutFiles.empty()) return;
  const std::string script = dir.File("manifold.py");
  // The stream is a temporary that closes at the end of this statement, so the script is fully
  // written before Python starts. It prints a 1 only for a mesh that passes both manifold tests.
  std::ofstream(script) << "import sys, open3d\n"
                           "for f in sys.argv[1:]:\n"
                           "    m = open3d.io.read_triangle_mesh(f)\n"
                           "    print(int(m.is_edge_manifold(allow_boundary_edges=True)) * "
                           "int(m.is_vertex_manifold()), len(m.triangles))\n";
  std::istringstream verdicts(testsupport::RunCommand("/usr/bin/python3 '" + script + "'" + cutFiles));
  int cuts = 0, manifold = 0, triangles = 0;
  while (verdicts >> manifold >> triangles) {
    ++cuts;
    EXPECT_EQ(manifold, 1) << "cut " << cuts;
    EXPECT_GT(triangles, 0);
  }
  // Also catches a script that fails early, since its missing lines leave the loop with too few
  // cuts.
  EXPECT_GE(cuts, 15);
}

// The published settings, as feature files store them, and the creation by
// class name that drivers use.
TEST(PlaneCut, PublishedSettings) {
  struct TCase {
    const char* Class;
    const TClassInfo& Info;
    std::vector<std::string> Names;
  };
  const TCase cases[] = {
      {"TwyPlaneCutComponentA",
       TwyPlaneCutComponentA::StaticClassInfo(),
       {"Selection", "MergeDistance", "PlaneCutType", "RoughCut"}},
      {"TvoLocalPlaneCutComponentA",
       TvoLocalPlaneCutComponentA::StaticClassInfo(),
       {"Selection", "MergeDistance", "Offset"}},
      {"TwyDifferenceMapComponentA",
       TwyDifferenceMapComponentA::StaticClassInfo(),
       {"Selection", "GridSize", "ColorVertices", "AcceptableDistance", "MaxDistance", "LimitDistance", "Detailed",
        "Bands", "Band"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    // The vectors are compared whole, so a change in the order of the names fails as well as a
    // missing or added one.
    EXPECT_EQ(GetAssignablePropertyNames(c.Info), c.Names);
    auto made = CreateObjectByClassName(c.Class, TOperationComponent::StaticClassInfo());
    // dynamic_cast of a null pointer gives null, so this fails both for a name that creates
    // nothing and for an object of another kind.
    EXPECT_NE(dynamic_cast<TOperationComponent*>(made.get()), nullptr);
  }
}

}  // namespace
