// The intersection cut on a generated full-concha pair: a tube (the
// impression, radius 5 about the y axis) joined with a wide disc (the
// concha top, radius 15, from y = 0 up) so that the seam is the circle of
// radius 5 at y = 0, a concave right-angled crease.

#include "hearing/shell/OSplineCutBOperationUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tests/hearing/shell/OSplineCutBFixtures.h"

namespace {

// The models are built in the base class, so Joined exists by the time the constructor body runs.
// Op holds plain pointers to Joined and to this object's own Output and owns neither, so a pair
// has to stay where it was built: a copy's Op would still point into the first pair. Output starts
// as a copy of Joined, and the tests compare against Joined to tell whether a preview changed or
// restored it.
struct TSplineCutBPair : splinecutbfix::TSplineCutBModels {
  TSysModel Output;
  TOSplineCutBOperation Op;

  TSplineCutBPair() {
    Output.Assign(*Joined);
    Op.InputCopy = Joined.get();
    Op.Output = &Output;
    Op.Settings.FullConga = true;
  }
};

float SplineCutBRadial(const TVector3f& p) { return std::hypot(p.X, p.Z); }

// Where a point lies: 0 on the tube below the seam, 1 on the disc's
// underside, -1 elsewhere (within Tolerance of the surfaces).
int SplineCutBSide(const TVector3f& p, float tolerance) {
  // Both comparisons with the seam are strict, so a point exactly on it, such as (5, 0, 0), lies
  // on neither side and gives -1. Just below the seam both bands overlap, and there the tube wins
  // because it is asked first.
  if (std::abs(SplineCutBRadial(p) - splinecutbfix::kSeamRadius) < tolerance && p.Y < 0) return 0;
  if (std::abs(p.Y) < tolerance && SplineCutBRadial(p) > splinecutbfix::kSeamRadius) return 1;
  return -1;
}

// The distance from the seam along the point's own surface.
float SplineCutBFromCrease(const TVector3f& p, int side) {
  // Expects a side of 0 or 1, since -1 would be measured as if it lay on the disc. On the tube (5,
  // -2, 0) gives 2, and on the disc (7, 0, 0) gives 2 as well.
  return side == 0 ? -p.Y : SplineCutBRadial(p) - splinecutbfix::kSeamRadius;
}

std::vector<TVector3f> SplineCutBPoints(const TSysSpline& s) {
  std::vector<TVector3f> points;
  for (TSysVertex* v : s.Points()) points.push_back(v->Position());
  return points;
}

TEST(OSplineCutBOperation, SeamLoopRunsAroundTheIntersection) {
  TSplineCutBPair pair;
  ASSERT_TRUE(pair.Op.ComputeIntersectionLoop(pair.Top.get(), pair.Impression.get()));
  TSysEdgeVertexPtrList& loop = pair.Op.IntersectionLoop();
  // One loop vertex per segment. The middle of a seam chord lies 5 x (1 - cos(pi / 96)), about
  // 0.0027, nearer the axis than its ends, so the radius check at 1e-4 takes seam vertices and
  // refuses points in the middle of a chord.
  EXPECT_EQ(loop.Count, splinecutbfix::kSplineCutBSegments);
  for (TSysVertex* v : loop) {
    EXPECT_NEAR(v->Y, 0, 1e-4);
    EXPECT_NEAR(SplineCutBRadial(v->Position()), splinecutbfix::kSeamRadius, 1e-4);
  }
  // One chord is about 0.3272 long. The 95 counted edges make 31.083 and all 96 would make 31.410,
  // so the tolerance of 1e-3 clearly separates the two.
  const double chord = 2 * splinecutbfix::kSeamRadius * std::sin(M_PI / splinecutbfix::kSplineCutBSegments);
  EXPECT_NEAR(pair.Op.IntersectionLoopLength(), chord * (splinecutbfix::kSplineCutBSegments - 1), 1e-3)
      << "the closing edge is not counted";

  // Traced along the crease from a seam vertex: the same ring, its start
  // held once.
  TSplineCutBPair traced;
  ASSERT_TRUE(traced.Op.TraceIntersectionLoop({splinecutbfix::kSeamRadius, 0, 0}, {0, 0, 0}));
  EXPECT_EQ(traced.Op.IntersectionLoop().Count, splinecutbfix::kSplineCutBSegments);
  EXPECT_NEAR(traced.Op.IntersectionLoopLength(), chord * (splinecutbfix::kSplineCutBSegments - 1), 1e-3);
}

TEST(OSplineCutBOperation, PlacedSplinesTouchTheRollingBallOnTheirOwnSide) {
  for (float radius : {1.0f, 2.0f}) {
    SCOPED_TRACE(radius);
    TSplineCutBPair pair;
    pair.Op.Settings.RemoveLoops = false;
    pair.Op.Settings.FilletRadius = radius;
    ASSERT_TRUE(pair.Op.PlaceCutSplines(pair.Top.get(), pair.Impression.get()));
    EXPECT_TRUE(pair.Op.BottomSet && pair.Op.TopSet);
    const auto bottom = SplineCutBPoints(pair.Op.BottomSpline());
    const auto top = SplineCutBPoints(pair.Op.TopSpline());
    ASSERT_GT(bottom.size(), 20u);
    ASSERT_EQ(bottom.size(), top.size()) << "one contact pair per sample";
    // Which spline lies on which surface is left open here; they only have to lie on opposite
    // ones. The -1 has to be ruled out first, because 1 - side exchanges only 0 and 1.
    const int bottomSide = SplineCutBSide(bottom[0], 0.01f);
    ASSERT_NE(bottomSide, -1);
    // A right-angled crease: R / tan(45 degrees) = R from the crease.
    for (const TVector3f& p : bottom) {
      ASSERT_EQ(SplineCutBSide(p, 0.01f), bottomSide);
      // For radius 2 the ball's centre runs 7 from the axis at y = -2. It touches the tube at y =
      // -2 and the disc 7 from the axis, both 2 away from the seam.
      EXPECT_NEAR(SplineCutBFromCrease(p, bottomSide), radius, 0.05f * radius);
    }
    for (const TVector3f& p : top) {
      ASSERT_EQ(SplineCutBSide(p, 0.01f), 1 - bottomSide);
      EXPECT_NEAR(SplineCutBFromCrease(p, 1 - bottomSide), radius, 0.05f * radius);
    }
  }
}

TEST(OSplineCutBOperation, SpacingFollowsTheLoopLength) {
  // These values fit 0.8 + length / 150. The fixture's counted length of 31.08 then gives a
  // spacing of 1.007, and 31.08 / 1.007 is about 31 samples.
  EXPECT_FLOAT_EQ(TOSplineCutBOperation::PlacementSpacing(60), 1.2f);
  EXPECT_FLOAT_EQ(TOSplineCutBOperation::PlacementSpacing(0), 0.8f);
  // On the fixture (loop about 31.4 mm) the samples lie about 1.01 mm apart
  // along the seam, so about 31 of them.
  TSplineCutBPair pair;
  pair.Op.Settings.RemoveLoops = false;
  ASSERT_TRUE(pair.Op.PlaceCutSplines(pair.Top.get(), pair.Impression.get()));
  EXPECT_NEAR(pair.Op.BottomSpline().PointCount, 31, 2);
}

TEST(OSplineCutBOperation, PairWithoutIntersectionKeepsTheSplines) {
  TSplineCutBPair pair;
  // A marker point: if the failed placement cleared or replaced the spline, the count or the Y of
  // 2 below would change.
  pair.Op.BottomSpline().AddPoint({1, 2, 3});
  TSysModel farTop;
  farTop.Assign(*pair.Top);
  TMatrix4x4f away = IdentityMatrix4x4f;
  // Row 1's W is the shift along y. The top then spans y = 100 to 110, while the impression ends
  // at y = 5, so the two cannot meet.
  away[1].W = 100;
  farTop.TransformBy(away, true);
  EXPECT_FALSE(pair.Op.PlaceCutSplines(&farTop, pair.Impression.get()));
  EXPECT_EQ(pair.Op.IntersectionLoop().Count, 0);
  ASSERT_EQ(pair.Op.BottomSpline().PointCount, 1);
  EXPECT_FLOAT_EQ(pair.Op.BottomSpline().FirstPoint->Y, 2);
  EXPECT_EQ(pair.Op.TopSpline().PointCount, 0);
}

// Boundaries of a model, counted afresh.
int32_t SplineCutBOpenLoops(TSysModel& m) {
  // Rebuilds the links before looking for boundaries, so that the count describes the facets as
  // they are now. This writes to the model's links and Boundaries list, so it is no read-only
  // check.
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  return m.Boundaries.Count;
}

TEST(OSplineCutBOperation, PreviewLoftsTheBandClosed) {
  TSplineCutBPair pair;
  ASSERT_TRUE(pair.Op.PlaceCutSplines(pair.Top.get(), pair.Impression.get()));
  const std::string failure = pair.Op.Preview(pair.Top.get());
  ASSERT_EQ(failure, "");
  // An empty failure text is not enough, because Preview also returns one when it builds nothing.
  ASSERT_TRUE(pair.Op.PreviewApplied);
  // Joined is closed itself, so an untouched copy would pass the open loop check below. The
  // changed facet count and the search for seam vertices rule that out.
  EXPECT_NE(pair.Output.Facets.Count, pair.Joined->Facets.Count);
  EXPECT_EQ(SplineCutBOpenLoops(pair.Output), 0) << "the loft closed both rims";
  // Nothing of the band between the splines is left but the loft: no
  // vertex lies on the sharp seam any more.
  for (TSysVertex* v : pair.Output.Vertices)
    EXPECT_FALSE(std::abs(v->Y) < 1e-4 && std::abs(SplineCutBRadial(v->Position()) - splinecutbfix::kSeamRadius) < 1e-3)
        << v->X << ' ' << v->Y << ' ' << v->Z;

  TTempDir dir;
  if (testsupport::HaveTool("admesh")) {
    const std::string stl = dir.File("preview.stl");
    pair.Output.SaveToSTLFile(stl, nullptr);
    const std::string r = testsupport::RunCommand("admesh '" + stl + "'");
    // admesh repairs what it reads and reports how much, so zeros in the repair figures mean the
    // saved mesh needed none. A single part means the loft connects the tube with the disc.
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 1) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Edges fixed", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  }
  // The echo runs only if the import succeeds, so an empty answer skips this check.
  if (!testsupport::RunCommand("/usr/bin/python3 -c 'import open3d' && echo yes").empty()) {
    const std::string obj = dir.File("preview.obj"), script = dir.File("check.py");
    {
      // The inner block closes the file, so that it is completely written before Python reads it.
      // Unlike STL, OBJ keeps shared vertices, so this checks the model's own connections.
      std::ofstream out(obj);
      std::unordered_map<const TSysVertex*, int> index;
      for (TSysVertex* v : pair.Output.Vertices) {
        // OBJ counts vertices from 1. The right side is evaluated before index[v] inserts its
        // entry (guaranteed since C++17), so the first vertex gets 0 + 1 = 1.
        index[v] = static_cast<int>(index.size()) + 1;
        out << "v " << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
      }
      for (TSysFacet* f : pair.Output.Facets)
        out << "f " << index[f->Vertex[0]] << ' ' << index[f->Vertex[1]] << ' ' << index[f->Vertex[2]] << '\n';
    }
    std::ofstream(script) << "import sys, open3d\n"
                             "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                             "print(int(m.is_edge_manifold(allow_boundary_edges=False)), len(m.triangles))\n";
    std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
    // An empty answer leaves both at -1, and text that is no number stores 0 in the first, so
    // neither passes for the expected 1.
    int edgeManifold = -1, triangles = -1;
    answer >> edgeManifold >> triangles;
    EXPECT_EQ(edgeManifold, 1);
    // Equal counts show that Open3D judged the whole mesh, with no facet lost in reading.
    EXPECT_EQ(triangles, pair.Output.Facets.Count);
  }

  pair.Op.ResetModel();
  EXPECT_FALSE(pair.Op.PreviewApplied);
  EXPECT_EQ(pair.Output.Facets.Count, pair.Joined->Facets.Count);
}

TEST(OSplineCutBOperation, CasesOfTheFastMode) {
  {
    SCOPED_TRACE("Clear Last Spline with both splines clears both");
    TSplineCutBPair pair;
    ASSERT_TRUE(pair.Op.PlaceCutSplines(pair.Top.get(), pair.Impression.get()));
    ASSERT_EQ(pair.Op.GetPlacedSplineCount(), 2);
    // The preview is applied first, so that clearing has a changed output to undo as well as the
    // splines.
    ASSERT_EQ(pair.Op.Preview(pair.Top.get()), "");
    pair.Op.ClearLastSpline();
    EXPECT_EQ(pair.Op.GetPlacedSplineCount(), 0);
    EXPECT_FALSE(pair.Op.BottomSet || pair.Op.TopSet || pair.Op.Hover);
    EXPECT_EQ(pair.Output.Facets.Count, pair.Joined->Facets.Count) << "the output is the input copy again";
  }
  {
    SCOPED_TRACE("a preview with too few points and full concha on builds nothing");
    TSplineCutBPair pair;
    pair.Op.BottomSpline().AddPoint({splinecutbfix::kSeamRadius, -1, 0});
    pair.Op.BottomSpline().AddPoint({0, -1, splinecutbfix::kSeamRadius});
    EXPECT_EQ(pair.Op.Preview(pair.Top.get()), "");
    EXPECT_FALSE(pair.Op.PreviewApplied);
    EXPECT_EQ(pair.Output.Facets.Count, pair.Joined->Facets.Count);
    EXPECT_EQ(pair.Output.Vertices.Count, pair.Joined->Vertices.Count);
    // The spline that was too short for a preview is kept and still counts as placed.
    EXPECT_EQ(pair.Op.GetPlacedSplineCount(), 1);
  }
  {
    SCOPED_TRACE("the skin transparency bar");
    EXPECT_EQ(TOSplineCutBOperation::TransparencyFromSkinPosition(3), 45);
    EXPECT_EQ(TOSplineCutBOperation::SkinPositionFromTransparency(45), 3);
    // The values fit steps of 15 rounded down: 59 / 15 gives 3, so going back from there yields
    // 45, not 59.
    EXPECT_EQ(TOSplineCutBOperation::SkinPositionFromTransparency(59), 3);
  }
}

TEST(OSplineCutBOperation, PlacementIsOffAboveTwoAndAHalfMillimetres) {
  // A flat square at y = 0; a control point at height h moves h on projection.
  TSysModel plane;
  TSysVertex* a = plane.AddVertex({-50, 0, -50});
  TSysVertex* b = plane.AddVertex({50, 0, -50});
  TSysVertex* c = plane.AddVertex({50, 0, 50});
  TSysVertex* d = plane.AddVertex({-50, 0, 50});
  // Both facets are wound to face +y: (c - a) x (b - a) = (0, 10000, 0).
  plane.AddFacet(a, c, b);
  plane.AddFacet(a, d, c);
  plane.RecalcNormals(nullptr, true, true);
  const struct {
    float Height;
    // Exactly 2.5 still allows placement, and -3 shows that the size of the move counts, whichever
    // side the point is on.
    bool Off;
  } cases[] = {{0.0f, false}, {2.5f, false}, {2.51f, true}, {-3.0f, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Height);
    TOSplineCutBOperation op;
    op.InputCopy = &plane;
    op.BottomSpline().AddPoint({0, 0, 0});
    op.BottomSpline().AddPoint({5, 0, 0});
    // The bottom points already lie on the plane and move by 0, so this one point decides. At 2.51
    // the average over all three would be only about 0.84, so one far point must be enough.
    op.TopSpline().AddPoint({1, k.Height, 1});
    EXPECT_EQ(op.IsSplinePlacementOff(), k.Off);
  }
}

TEST(OSplineCutBOperation, OrientationPutsTheBottomSplineLowAndCounterClockwise) {
  TSplineCutBPair pair;
  pair.Op.Settings.RemoveLoops = false;
  ASSERT_TRUE(pair.Op.PlaceCutSplines(pair.Top.get(), pair.Impression.get()));
  // The second pass starts from both roles exchanged and both turned round.
  for (int pass = 0; pass < 2; ++pass) {
    pair.Op.OrientCutSplines();
    TVector3f bottom{}, top{};
    pair.Op.BottomSpline().GetCenter(bottom);
    pair.Op.TopSpline().GetCenter(top);
    EXPECT_LT(bottom.Y, top.Y) << "the spline farther from the up point is the bottom one";
    for (TSysSpline* s : {&pair.Op.BottomSpline(), &pair.Op.TopSpline()}) {
      TVector3f c{};
      s->GetCenter(c);
      const TVector3f p0 = s->FirstPoint->Position(), p1 = s->FirstPoint->Next->Position();
      // The y component of (p0 - c) x (p1 - c), positive when the first step turns from +z towards
      // +x. Judging by one step is enough because both splines run round the axis without doubling
      // back.
      const float turn = (p0.Z - c.Z) * (p1.X - c.X) - (p0.X - c.X) * (p1.Z - c.Z);
      EXPECT_GT(turn, 0) << "counter-clockwise about +y";
    }
    // Without this exchange the second pass would succeed even if OrientCutSplines left splines
    // that are already in order alone, and so would prove nothing about swapping or reversing.
    TSysSpline was;
    was.Assign(pair.Op.BottomSpline(), false);
    pair.Op.BottomSpline().Assign(pair.Op.TopSpline(), false);
    pair.Op.TopSpline().Assign(was, false);
    pair.Op.BottomSpline().Reverse();
    pair.Op.TopSpline().Reverse();
  }
}

// An open disc of Radius at height Y (a fan round its centre): one boundary
// loop, its rim.
void SplineCutBSaveDisc(const std::string& file, float radius, float y) {
  TSysModel disc;
  TSysVertex* centre = disc.AddVertex({0, y, 0});
  std::vector<TSysVertex*> rim;
  for (int k = 0; k < 24; ++k) {
    const double a = 2 * M_PI * k / 24;
    rim.push_back(disc.AddVertex({float(radius * std::cos(a)), y, float(radius * std::sin(a))}));
  }
  // The modulo joins the last rim vertex to the first. Without it the fan would have a gap and its
  // boundary would run through the centre. The winding makes the facets face +y.
  for (size_t k = 0; k < rim.size(); ++k) disc.AddFacet(centre, rim[(k + 1) % rim.size()], rim[k]);
  disc.RecalcNormals(nullptr, true, true);
  disc.SaveToSTLFile(file, nullptr);
}

TEST(OSplineCutBOperation, InitialTopSplineFromTheFaceplatePart) {
  TTempDir both, halfOnly, none;
  SplineCutBSaveDisc(both.File("Top.stl"), 6, -3);
  SplineCutBSaveDisc(both.File("TopHalf.stl"), 9, -3);
  SplineCutBSaveDisc(halfOnly.File("TopHalf.stl"), 9, -3);
  // The radius tells which file was used: 6 is Top.stl and 9 is TopHalf.stl. Placement 1 takes
  // Top.stl and falls back to TopHalf.stl, 2 takes TopHalf.stl, and 0 places nothing even though
  // both files are there.
  const struct {
    const TTempDir* Folder;
    int32_t Placement;
    bool Placed;
    float Radius;
  } cases[] = {
      {&both, 1, true, 6}, {&both, 2, true, 9}, {&halfOnly, 1, true, 9}, {&none, 1, false, 0}, {&both, 0, false, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Placement);
    TSplineCutBPair pair;
    // The part is moved up by 3 onto the disc's underside.
    pair.Op.PlacementTransform[1].W = 3;
    ASSERT_EQ(pair.Op.PlaceInitialTopSpline(k.Folder->Path(), k.Placement), k.Placed);
    if (!k.Placed) {
      EXPECT_EQ(pair.Op.TopSpline().PointCount, 0);
      EXPECT_FALSE(pair.Op.TopSet);
      continue;
    }
    EXPECT_TRUE(pair.Op.TopSet);
    EXPECT_TRUE(pair.Op.TopSpline().GetClosed());
    ASSERT_GE(pair.Op.TopSpline().PointCount, 3);
    EXPECT_LE(pair.Op.TopSpline().PointCount, 24) << "simplified";
    for (TSysVertex* v : pair.Op.TopSpline().Points()) {
      // The part was saved at y = -3, so the shift of 3 brings it to 0.
      EXPECT_NEAR(v->Y, 0, 1e-3);
      // Simplifying may drop rim vertices but not move them inward: the middle of a rim chord at
      // radius 6 lies about 0.05 inside the circle, far beyond this tolerance.
      EXPECT_NEAR(SplineCutBRadial(v->Position()), k.Radius, 1e-3);
    }
  }
}

}  // namespace
