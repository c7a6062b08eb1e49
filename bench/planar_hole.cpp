// Capping the planar rim that a plane cut leaves: a 1 M-facet tube wall cut
// at z = 0 with a wavy rim of 10 000 vertices is closed in its plane by the
// planar hole closer (advancing front, sides near MaxEgdeLength), side by
// side with CGAL's 2-D constrained Delaunay mesher (size criterion
// MaxEgdeLength, angle bound 20.7 degrees) on the same polygon: time of the
// capping alone, facets made, smallest angle and the spread of the side
// lengths (mean, standard deviation, longest / MaxEgdeLength).

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesh_vertex_base_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/BenchMeter.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TVb = CGAL::Delaunay_mesh_vertex_base_2<K>;
using TFb = CGAL::Delaunay_mesh_face_base_2<K>;
using TTds = CGAL::Triangulation_data_structure_2<TVb, TFb>;
using TCdt = CGAL::Constrained_Delaunay_triangulation_2<K, TTds>;
using TCriteria = CGAL::Delaunay_mesh_size_criteria_2<TCdt>;

constexpr int kRim = 10000;
// With kRim this fixes the wall at 2 x 10 000 x 50 = 1 000 000 facets.
constexpr int kRows = 50;
// The rim's own sides are roughly 0.021 to 0.032 long, far below this limit, so a cap has to grade
// from short sides at the rim to longer ones inside.
constexpr float kMaxEdge = 0.2f;

// The rim: a wavy closed curve, counter-clockwise.
std::vector<TVector2f> Rim() {
  std::vector<TVector2f> rim;
  for (int i = 0; i < kRim; ++i) {
    const double a = 2 * std::numbers::pi * i / kRim;
    // The radius stays between 34 and 46, so the curve never crosses itself; its five dents make
    // the polygon non-convex.
    const double r = 40 * (1 + 0.15 * std::sin(5 * a));
    rim.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return rim;
}

// The wall below the rim, facing out, open at z = 0 and at the bottom:
// 2 x kRim x kRows facets.
void MakeWall(TSysModel& m, const std::vector<TVector2f>& rim) {
  std::vector<std::vector<TSysVertex*>> rows(kRows + 1);
  // Row 0 gets z = -0.2f * 0, which is -0.0f and compares equal to 0, so the exact z test in Ours
  // accepts rim vertices. The last row lies at z = -10.
  for (int k = 0; k <= kRows; ++k)
    for (const TVector2f& p : rim) rows[k].push_back(m.AddVertex({p.X, p.Y, -0.2f * k}));
  for (int k = 0; k < kRows; ++k)
    for (int i = 0; i < kRim; ++i) {
      // The last column wraps to column 0 (i = 9999 gives j = 0) and reuses its vertices, so the
      // wall has no seam and its only open borders are the top and bottom rims.
      const int j = (i + 1) % kRim;
      m.AddFacet(rows[k][i], rows[k + 1][i], rows[k + 1][j]);
      m.AddFacet(rows[k][i], rows[k + 1][j], rows[k][j]);
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Running totals over a cap's facets. Sides are counted per facet, so a side shared by two facets
// weighs twice in the mean and deviation and a rim side once.
struct TQuality {
  long Facets = 0;
  double MinAngle = 180, Sum = 0, SumSq = 0, Longest = 0;
  long Sides = 0;
  void Add(const TVector2f (&c)[3]) {
    ++Facets;
    double len[3];
    for (int i = 0; i < 3; ++i) {
      const TVector2f& a = c[i];
      const TVector2f& b = c[(i + 1) % 3];
      len[i] = std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
      Sum += len[i];
      SumSq += len[i] * len[i];
      Longest = std::max(Longest, len[i]);
      ++Sides;
    }
    // Law of cosines: side i lies opposite the angle between the other two. Sides 3, 4, 5 with o =
    // 3 give (16 + 25 - 9) / 40 = 0.8, about 36.9 degrees. The clamp keeps rounding from pushing
    // the cosine outside acos's domain.
    for (int i = 0; i < 3; ++i) {
      const double a = len[(i + 1) % 3], b = len[(i + 2) % 3], o = len[i];
      const double cosine = std::clamp((a * a + b * b - o * o) / (2 * a * b), -1.0, 1.0);
      MinAngle = std::min(MinAngle, std::acos(cosine) * 180 / std::numbers::pi);
    }
  }
  double Mean() const { return Sides ? Sum / Sides : 0; }
  // Mean of squares less square of the mean; for nearly equal lengths rounding can make that
  // slightly negative, hence the floor at 0 before the root.
  double Deviation() const { return Sides ? std::sqrt(std::max(0.0, SumSq / Sides - Mean() * Mean())) : 0; }
  void Print(const char* name) const {
    std::printf("    %-22s %7ld facets, smallest angle %5.2f deg, sides %.3f +- %.3f, longest %.2f x MaxEgdeLength\n",
                name, Facets, MinAngle, Mean(), Deviation(), Longest / kMaxEdge);
  }
};

// Builds a fresh wall on each call, because Execute adds the cap to the model itself; only Execute
// is timed. A nonzero result returns -1 and leaves q as it was.
double Ours(const std::vector<TVector2f>& rim, TQuality& q) {
  TSysModel m;
  MakeWall(m, rim);
  const int before = m.Facets.Count;
  TkuClosePlanarHoleComponentA c;
  c.OModel = &m;
  c.PlaneNormal = {0, 0, 1};
  c.PlanePoint = {0, 0, 0};
  c.MaxEgdeLength = kMaxEdge;
  benchmeter::TMeter meter;
  meter.Start();
  const int32_t result = c.Execute();
  meter.Stop();
  if (result != 0) {
    std::fprintf(stderr, "planar hole closer: %s\n", c.MessageText.c_str());
    return -1;
  }
  q = {};
  int n = 0;
  for (TSysFacet* f : m.Facets) {
    // Tells cap from wall by position: facets past the first `before` in list order count as new.
    if (++n <= before) continue;
    // Keeps the figures to the cut plane; a facet touching the bottom rim at z = -10 would be
    // passed over.
    if (f->Vertex[0]->Z != 0 || f->Vertex[1]->Z != 0 || f->Vertex[2]->Z != 0) continue;
    const TVector2f c3[3] = {
        {f->Vertex[0]->X, f->Vertex[0]->Y}, {f->Vertex[1]->X, f->Vertex[1]->Y}, {f->Vertex[2]->X, f->Vertex[2]->Y}};
    q.Add(c3);
  }
  return meter.Seconds;
}

// Times the triangulation of the bare polygon, its constraints and the refinement together; no
// wall is involved.
double Cgal(const std::vector<TVector2f>& rim, TQuality& q) {
  benchmeter::TMeter meter;
  meter.Start();
  TCdt cdt;
  std::vector<TCdt::Vertex_handle> v;
  v.reserve(rim.size());
  for (const TVector2f& p : rim) v.push_back(cdt.insert(TCdt::Point(p.X, p.Y)));
  // The modulo joins the last vertex to the first; the mesher needs this closed loop to tell
  // inside from outside.
  for (size_t i = 0; i < v.size(); ++i) cdt.insert_constraint(v[i], v[(i + 1) % v.size()]);
  // 0.125 bounds the squared sine of the smallest angle: asin(sqrt(0.125)) is about 20.7 degrees.
  CGAL::refine_Delaunay_mesh_2(cdt, TCriteria(0.125, kMaxEdge));
  meter.Stop();
  q = {};
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    // The triangulation covers the convex hull, so faces in the rim's dents lie outside the
    // polygon and must not be counted.
    if (!f->is_in_domain()) continue;
    TVector2f c3[3];
    for (int i = 0; i < 3; ++i) {
      const auto& p = f->vertex(i)->point();
      c3[i] = {static_cast<float>(p.x()), static_cast<float>(p.y())};
    }
    q.Add(c3);
  }
  return meter.Seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  const std::vector<TVector2f> rim = Rim();
  std::printf("plane-cut wall: %d facets, rim of %d vertices, MaxEgdeLength %.2f\n", 2 * kRim * kRows, kRim,
              double(kMaxEdge));
  std::printf("not like with like: CGAL's mesher also refines to keep a 20.7 degree angle bound\n");
  // Each successful run resets its total first, so what is printed at the end describes the last
  // such round, not a sum over rounds.
  TQuality ours, theirs;
  const auto series = benchmeter::Interleave(rounds, {{"close planar hole", [&] { return Ours(rim, ours); }},
                                                      {"CGAL Delaunay mesher", [&] { return Cgal(rim, theirs); }}});
  benchmeter::PrintComparison("capping the 10 k-vertex planar rim of a 1 M-facet cut", series,
                              {{"CGAL Delaunay mesher", "close planar hole"}});
  std::printf("  the caps:\n");
  ours.Print("close planar hole:");
  theirs.Print("CGAL Delaunay mesher:");
  return ours.Facets > 0 ? 0 : 1;
}
