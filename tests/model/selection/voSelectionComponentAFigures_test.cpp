// Circle and square selections, checked against shapely's overlap of each
// projected triangle with the figure and a brute-force ray cast for what
// the viewer sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/selection/SelectionFixtures.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

using selfix::CountSelected;
using selfix::kDown;
using selfix::MarksOf;
using selfix::TSelectionRig;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

bool HavePythonModule(const char* name) {
  return !testsupport::RunCommand(std::string(kPython) + " -c 'import " + name + "' && echo yes").empty();
}

struct TDir3 {
  double X, Y, Z;
};

TDir3 Of(const TVector3f& v) { return {v.X, v.Y, v.Z}; }
double Dot(const TDir3& a, const TDir3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TDir3 Cross(const TDir3& a, const TDir3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
TDir3 Unit(const TDir3& a) {
  const double l = std::sqrt(Dot(a, a));
  return {a.X / l, a.Y / l, a.Z / l};
}
TVector3f At(const TDir3& o, const TDir3& u, const TDir3& v, double a, double b) {
  return {static_cast<float>(o.X + a * u.X + b * v.X), static_cast<float>(o.Y + a * u.Y + b * v.Y),
          static_cast<float>(o.Z + a * u.Z + b * v.Z)};
}

// The test's own screen frame for a viewing direction.
struct TScreen {
  TDir3 D, U, V;
  explicit TScreen(const TVector3f& dir) : D(Unit(Of(dir))) {
    U = Unit(Cross(D, std::fabs(D.X) < 0.9 ? TDir3{1, 0, 0} : TDir3{0, 1, 0}));
    V = Cross(D, U);
  }
  double X(const TVector3f& p) const { return Dot(Of(p), U); }
  double Y(const TVector3f& p) const { return Dot(Of(p), V); }
};

// Vertex count, facet count, the vertices, then the facets' corner indexes.
void WriteMesh(const TSysModel& m, std::ostream& out) {
  out << m.Vertices.Count << ' ' << m.Facets.Count << '\n';
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : m.Vertices) {
    index.emplace(v, static_cast<int>(index.size()));
    out << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
  }
  for (TSysFacet* f : m.Facets) {
    for (TSysVertex* v : f->Vertex) out << index[v] << ' ';
    out << '\n';
  }
}

TVector3f FourthCorner(const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  return {a.X + b.X - c.X, a.Y + b.Y - c.Y, a.Z + b.Z - c.Z};
}

// The figure in screen coordinates: a circle as "c X Y R", a rectangle as
// "r" and its four corners in order.
struct TFigureCheck {
  std::string Figure;
  bool FrontFaceOnly = false;
};

// Bit 0 of every facet as the checking script decides it: overlap of the
// projected triangle with the figure (shapely), and with FrontFaceOnly also a
// normal facing the viewer and a corner that a ray towards the viewer leaves
// unobstructed.
std::vector<uint32_t> Expected(const TSysModel& m, const TScreen& s, const TFigureCheck& c) {
  TTempDir dir;
  const std::string script = dir.File("check.py"), input = dir.File("input.txt");
  {
    std::ofstream in(input);
    in.precision(17);
    in << s.D.X << ' ' << s.D.Y << ' ' << s.D.Z << ' ' << s.U.X << ' ' << s.U.Y << ' ' << s.U.Z << ' ' << s.V.X << ' '
       << s.V.Y << ' ' << s.V.Z << '\n'
       << (c.FrontFaceOnly ? 1 : 0) << '\n'
       << c.Figure << '\n';
    WriteMesh(m, in);
  }
  std::ofstream(script) << R"(import sys
import numpy as np
from shapely.geometry import Point, Polygon
words = open(sys.argv[1]).read().split()
d, u, v = (np.array([float(w) for w in words[i:i + 3]]) for i in (0, 3, 6))
front_only = words[9] == '1'
kind = words[10]
at = 14 if kind == 'c' else 19
nums = [float(w) for w in words[11:at]]
nv, nf = int(words[at]), int(words[at + 1])
at += 2
pts = np.array([float(w) for w in words[at:at + 3 * nv]]).reshape(nv, 3)
tris = np.array([int(w) for w in words[at + 3 * nv:at + 3 * nv + 3 * nf]], dtype=np.int64).reshape(nf, 3)
xy = np.stack([pts @ u, pts @ v], axis=1)
if kind == 'c':
    centre, radius = Point(nums[0], nums[1]), nums[2]
    overlap = [Polygon(xy[t]).distance(centre) < radius for t in tris]
else:
    box = Polygon([(nums[i], nums[i + 1]) for i in range(0, 8, 2)])
    overlap = [Polygon(xy[t]).intersects(box) for t in tris]
keep = np.array(overlap)
if front_only:
    # Moller-Trumbore over every triangle: is a ray from each vertex towards
    # the viewer blocked?
    a, b, c = pts[tris[:, 0]], pts[tris[:, 1]], pts[tris[:, 2]]
    e1, e2, w = b - a, c - a, -d
    p = np.cross(w, e2)
    det = np.einsum('ij,ij->i', e1, p)
    ok = np.abs(det) > 1e-12
    inv = np.where(ok, 1 / np.where(ok, det, 1), 0)
    s = pts[:, None, :] - d * 1e-4 - a[None, :, :]
    bu = np.einsum('vtj,tj->vt', s, p) * inv
    q = np.cross(s, e1[None, :, :])
    bv = (q @ w) * inv
    t = np.einsum('vtj,tj->vt', q, e2) * inv
    hit = ok & (bu >= 0) & (bv >= 0) & (bu + bv <= 1) & (t > 0)
    visible = ~hit.any(axis=1)
    facing = np.cross(b - a, c - a) @ d < 0
    keep &= facing & visible[tris].any(axis=1)
print(' '.join(str(int(k)) for k in keep))
)";
  std::istringstream answer(testsupport::RunCommand(std::string(kPython) + " '" + script + "' '" + input + "'"));
  std::vector<uint32_t> bits;
  for (uint32_t b; answer >> b;) bits.push_back(b);
  EXPECT_EQ(bits.size(), static_cast<size_t>(m.Facets.Count)) << "the python check failed";
  return bits;
}

std::string CircleFigure(double x, double y, double r) {
  std::ostringstream f;
  f.precision(17);
  f << "c " << x << ' ' << y << ' ' << r;
  return f.str();
}

TEST(SelectionFigures, CircleAndSquareTakeTheOverlappingFacets) {
  if (!HavePythonModule("shapely")) GTEST_SKIP() << "needs Debian's python3-shapely";
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  const TssaSelectionEffect effects[] = {ssase_ThroughAll, ssase_Volume, ssase_FrontFaceVolume};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    TSelectionRig rig([&](TSysModel& m) { selfix::AddRandomSheet(m, 14, seed); });
    // Looking down, tilted by up to about 35 degrees.
    const TVector3f dir{static_cast<float>(unit(rng) - 0.5), static_cast<float>(unit(rng) - 0.5), -1};
    const TScreen s(dir);
    const TDir3 above{7 - 10 * s.D.X, 7 - 10 * s.D.Y, -10 * s.D.Z};
    const double cx = 4 * unit(rng) - 2, cy = 4 * unit(rng) - 2, r = 0.4 + 3 * unit(rng);
    const TssaSelectionEffect effect = effects[seed % 3];
    const float depth = 100;  // the whole model is inside the band

    TvoSelectionComponentA& sel = rig.Sel;
    sel.MarkCircle(/*Unselect=*/false, At(above, s.U, s.V, cx, cy), dir, static_cast<float>(r), depth, {}, effect,
                   ssaef_Facets);
    const TSysModel& out = rig.Output;
    const TVector3f c = sel.Last->DataAs<TssaCircleSelection>()->Centre;
    const std::vector<uint32_t> circle = MarksOf(out).Facets;
    EXPECT_GT(CountSelected(circle), 0);
    EXPECT_EQ(circle, Expected(out, s, {CircleFigure(s.X(c), s.Y(c), r)}));

    // A rectangle at an angle, its corners given as diagonal ends and a neighbour.
    const double angle = unit(rng) * 3, hx = 0.3 + 2 * unit(rng), hy = 0.3 + 2 * unit(rng);
    const double ca = std::cos(angle), sa = std::sin(angle);
    auto corner = [&](double a, double b) { return At(above, s.U, s.V, cx + a * ca - b * sa, cy + a * sa + b * ca); };
    sel.AddAll(/*Unselect=*/true, ssaef_Facets);
    sel.MarkSquare(/*Unselect=*/false, corner(hx, hy), corner(-hx, -hy), corner(hx, -hy), dir, depth, {}, effect,
                   ssaef_Facets);
    const auto* sq = sel.Last->DataAs<TssaSquareSelection>();
    const TVector3f q[4] = {sq->Corner1, sq->Corner3, sq->Corner2, FourthCorner(sq->Corner1, sq->Corner2, sq->Corner3)};
    std::ostringstream rect;
    rect.precision(17);
    rect << "r";
    for (const TVector3f& p : q) rect << ' ' << s.X(p) << ' ' << s.Y(p);
    const std::vector<uint32_t> square = MarksOf(out).Facets;
    EXPECT_GT(CountSelected(square), 0);
    EXPECT_EQ(square, Expected(out, s, {rect.str()}));

    // Replaying fits the moved figures again and finds the same facets.
    ASSERT_EQ(sel.Execute(), 0) << sel.MessageText;
    EXPECT_EQ(MarksOf(out).Facets, square);
    EXPECT_FALSE(selfix::ScratchLeft(out));
  }
}

// Two spheres, one partly behind the other: the front face effect keeps what
// a ray towards the viewer reaches.
TEST(SelectionFigures, FrontFaceIsWhatTheViewerSees) {
  if (!HavePythonModule("shapely")) GTEST_SKIP() << "needs Debian's python3-shapely";
  TSelectionRig rig([](TSysModel& m) {
    selfix::AddSphere(m, {0, 0, 0}, 2, 18, 24);
    selfix::AddSphere(m, {1.3f, 0.4f, -3.5f}, 2.2f, 18, 24);
  });
  const TVector3f dirs[] = {kDown, {0.3f, -0.2f, -1}};
  for (const TVector3f& dir : dirs) {
    const TScreen s(dir);
    const TDir3 above{-10 * s.D.X, -10 * s.D.Y, -10 * s.D.Z};
    TvoSelectionComponentA& sel = rig.Sel;
    sel.ClearSelections();
    ASSERT_EQ(sel.Execute(), 0);
    sel.MarkCircle(/*Unselect=*/false, At(above, s.U, s.V, 0.6, 0.1), dir, 2.6f, 0, {}, ssase_FrontFace, ssaef_Facets);
    const TVector3f c = sel.Last->DataAs<TssaCircleSelection>()->Centre;
    const std::vector<uint32_t> seen = MarksOf(rig.Output).Facets;
    const std::vector<uint32_t> want = Expected(rig.Output, s, {CircleFigure(s.X(c), s.Y(c), 2.6), true});
    EXPECT_EQ(seen, want);
    // Part of the sphere behind is seen past the front one.
    EXPECT_GT(std::count(seen.begin() + 816, seen.end(), 1u), 0);
    // Through all takes the far sides and the hidden sphere too.
    sel.MarkCircle(/*Unselect=*/false, At(above, s.U, s.V, 0.6, 0.1), dir, 2.6f, 0, {}, ssase_ThroughAll, ssaef_Facets);
    EXPECT_GT(CountSelected(MarksOf(rig.Output).Facets), 2 * CountSelected(seen));
  }
}

// Three stacked sheets at depths 0, 0.5 and 3 below the nearest point.
void Steps(TSysModel& m) {
  selfix::AddGrid(m, 6, 1, 0, 0, 0);
  selfix::AddGrid(m, 6, 1, 0.5f, 0.5f, -0.5f);
  selfix::AddGrid(m, 6, 1, 0.25f, 0.25f, -3);
}

TEST(SelectionFigures, DepthBandAndVertexPass) {
  struct TCase {
    const char* Name;
    TssaSelectionEffect Effect;
    float Depth;
    float KeptDepth;
    std::vector<int> SheetsSelected;
  };
  const TCase cases[] = {
      {"volume of depth 1", ssase_Volume, 1, 1, {72, 72, 0}},
      {"volume deeper than the model", ssase_Volume, 100, 3, {72, 72, 72}},
      {"through all keeps the model's depth", ssase_ThroughAll, 1, 3, {72, 72, 72}},
      {"front face volume of depth 1", ssase_FrontFaceVolume, 1, 1, {72, 72, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSelectionRig rig(Steps);
    TssaSelectionPtr* op = rig.Sel.MarkSquare(/*Unselect=*/false, {-1, -1, 9}, {8, 8, 9}, {-1, 8, 9}, kDown, c.Depth,
                                              {}, c.Effect, ssaef_Facets);
    const auto* d = op->DataAs<TssaSquareSelection>();
    EXPECT_FLOAT_EQ(d->Depth, c.KeptDepth);
    EXPECT_FLOAT_EQ(d->Corner1.Z, 0);
    const selfix::TMarks first = MarksOf(rig.Output);
    std::vector<int> sheets(3, 0);
    for (size_t i = 0; i < first.Facets.size(); ++i) sheets[i / 72] += first.Facets[i] ? 1 : 0;
    EXPECT_EQ(sheets, c.SheetsSelected);
    // No vertex bit changes while facets are there and only facets are asked for.
    EXPECT_EQ(CountSelected(first.Vertices), 0);
    ASSERT_EQ(rig.Sel.Execute(), 0);
    EXPECT_EQ(MarksOf(rig.Output), first);
  }

  // A point cloud: the vertex pass alone, within the band.
  TSelectionRig cloud([](TSysModel& m) {
    for (int i = 0; i < 10; ++i) m.AddVertex({static_cast<float>(i), 0, -0.25f * i});
  });
  cloud.Sel.MarkCircle(/*Unselect=*/false, {0, 0, 5}, kDown, 6.5f, 1, {}, ssase_Volume, ssaef_Vertices);
  // Strictly inside the band: depths 0.25 .. 0.75 below the nearest point.
  EXPECT_EQ(MarksOf(cloud.Output).Vertices, (std::vector<uint32_t>{0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  cloud.Sel.MarkSquare(/*Unselect=*/false, {-0.5f, -1, 5}, {9.5f, 1, 5}, {-0.5f, 1, 5}, kDown, 0, {}, ssase_ThroughAll,
                       ssaef_Vertices);
  EXPECT_EQ(CountSelected(MarksOf(cloud.Output).Vertices), 10);
}

// The overlap tests of a facet that has no corner inside the figure.
TEST(SelectionFigures, FacetsWithoutACornerInside) {
  struct TCase {
    const char* Name;
    bool Circle;
    TVector3f A, B, C;  // figure: circle centre and radius in A; rectangle corners
    float Radius;
    int Selected;
  };
  const TCase cases[] = {
      {"centre inside a large facet", true, {1, 1, 5}, {}, {}, 0.5f, 1},
      {"circle crossing an edge", true, {5, 3.5f, 5}, {}, {}, 1.2f, 1},
      {"circle beyond the end of an edge", true, {11.5f, -0.5f, 5}, {}, {}, 0.6f, 0},
      {"rectangle inside a large facet", false, {1, 1, 5}, {2, 2, 5}, {1, 2, 5}, 0, 1},
      {"rectangle across an edge", false, {6, 1.5f, 5}, {8, 2.5f, 5}, {6, 2.5f, 5}, 0, 1},
      {"collinear rectangle", false, {1, 1, 5}, {2, 2, 5}, {1.5f, 1.5f, 5}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSelectionRig rig([](TSysModel& m) {
      m.AddFacet(m.AddVertex({-10, -10, 0}), m.AddVertex({10, 0, 0}), m.AddVertex({-10, 10, 0}));
    });
    if (c.Circle)
      rig.Sel.MarkCircle(/*Unselect=*/false, c.A, kDown, c.Radius, 0, {}, ssase_ThroughAll, ssaef_Facets);
    else
      rig.Sel.MarkSquare(/*Unselect=*/false, c.A, c.B, c.C, kDown, 0, {}, ssase_ThroughAll, ssaef_Facets);
    EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), c.Selected);
  }
}

}  // namespace
