#pragma once
// Point sets and meshes for the search-cube tests, the query points thrown at
// them, and brute-force answers to compare with.

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"

namespace searchfix {

enum class TShape { Random, ScanSphere, Plane, OnePoint, Duplicates };

inline const char* ShapeName(TShape s) {
  switch (s) {
    case TShape::Random:
      return "random points";
    case TShape::ScanSphere:
      return "scan-like sphere";
    case TShape::Plane:
      return "all points on a plane";
    case TShape::OnePoint:
      return "one point";
    case TShape::Duplicates:
      return "duplicates";
  }
  return "?";
}

// About N points of the shape, inside [-10, 10]^3.
inline std::vector<TVector3f> MakePoints(TShape shape, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-10, 10);
  std::normal_distribution<float> noise(0, 0.02f);
  std::vector<TVector3f> p;
  switch (shape) {
    case TShape::Random:
      for (int i = 0; i < n; ++i) p.push_back({u(rng), u(rng), u(rng)});
      break;
    case TShape::ScanSphere: {
      // Rows of a scan over a sphere of radius 8, with sensor noise.
      const int rows = std::max(2, int(std::sqrt(n / 2.0)));
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2 * rows; ++c) {
          const double th = 3.14159265 * (r + 0.5) / rows, ph = 3.14159265 * c / rows;
          const double rad = 8 + noise(rng);
          p.push_back({float(rad * std::sin(th) * std::cos(ph)), float(rad * std::sin(th) * std::sin(ph)),
                       float(rad * std::cos(th))});
        }
      break;
    }
    case TShape::Plane:
      for (int i = 0; i < n; ++i) p.push_back({u(rng), u(rng), 2.5f});
      break;
    case TShape::OnePoint:
      p.push_back({1.5f, -2.25f, 3});
      break;
    case TShape::Duplicates:
      for (int i = 0; i < n / 4; ++i) {
        const TVector3f q{u(rng), u(rng), u(rng)};
        for (int k = 0; k < 4; ++k) p.push_back(q);
      }
      break;
  }
  return p;
}

// Query points: near the data, far outside it, and at data points.
inline std::vector<TVector3f> MakeQueries(const std::vector<TVector3f>& data, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-12, 12);
  std::uniform_int_distribution<size_t> pick(0, data.size() - 1);
  std::normal_distribution<float> jitter(0, 0.3f);
  std::vector<TVector3f> q;
  for (int i = 0; i < n; ++i) {
    switch (i % 4) {
      case 0:
        q.push_back({u(rng), u(rng), u(rng)});
        break;
      case 1: {
        const TVector3f& d = data[pick(rng)];
        q.push_back({d.X + jitter(rng), d.Y + jitter(rng), d.Z + jitter(rng)});
        break;
      }
      case 2:
        q.push_back(data[pick(rng)]);
        break;
      default:
        q.push_back({u(rng) * 5, u(rng) * 5, u(rng) * 5});
        break;
    }
  }
  return q;
}

inline double SqrDist(const TVector3f& a, const TVector3f& b) {
  const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return dx * dx + dy * dy + dz * dz;
}

// A mesh of the shape: a triangulated height field over a square (plane), a
// UV sphere (scan-like, with noise), a soup of random triangles, one facet,
// and every facet twice (duplicates).
inline void MakeMesh(TSysModel& m, TShape shape, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-10, 10);
  std::uniform_real_distribution<float> small(-1.5f, 1.5f);
  std::normal_distribution<float> noise(0, 0.02f);
  auto grid = [&](int cols, int rows, auto&& point) {
    std::vector<TSysVertex*> v;
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c <= cols; ++c) v.push_back(m.AddVertex(point(c, r)));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TSysVertex* a = v[size_t(r * (cols + 1) + c)];
        TSysVertex* b = v[size_t(r * (cols + 1) + c + 1)];
        TSysVertex* d = v[size_t((r + 1) * (cols + 1) + c)];
        TSysVertex* e = v[size_t((r + 1) * (cols + 1) + c + 1)];
        m.AddFacet(a, b, e);
        m.AddFacet(a, e, d);
      }
  };
  const int side = std::max(2, int(std::sqrt(n / 2.0)));
  switch (shape) {
    case TShape::Plane:
      grid(side, side, [&](int c, int r) { return TVector3f{-10 + 20.0f * c / side, -10 + 20.0f * r / side, 2.5f}; });
      break;
    case TShape::ScanSphere:
      grid(2 * side, side, [&](int c, int r) {
        const double th = 3.14159265 * (r + 0.5) / (side + 1), ph = 3.14159265 * c / side;
        const double rad = 8 + noise(rng);
        return TVector3f{float(rad * std::sin(th) * std::cos(ph)), float(rad * std::sin(th) * std::sin(ph)),
                         float(rad * std::cos(th))};
      });
      break;
    case TShape::Random:
      for (int i = 0; i < n; ++i) {
        const TVector3f c{u(rng), u(rng), u(rng)};
        TSysVertex* a = m.AddVertex({c.X + small(rng), c.Y + small(rng), c.Z + small(rng)});
        TSysVertex* b = m.AddVertex({c.X + small(rng), c.Y + small(rng), c.Z + small(rng)});
        // Every tenth triangle is a sliver.
        TSysVertex* d = i % 10 ? m.AddVertex({c.X + small(rng), c.Y + small(rng), c.Z + small(rng)})
                               : m.AddVertex(VectorMidpoint3f(a->Position(), b->Position()));
        m.AddFacet(a, b, d);
      }
      break;
    case TShape::OnePoint:
      m.AddFacet(m.AddVertex({1, 1, 1}), m.AddVertex({3, 1.5f, 1}), m.AddVertex({1.5f, 4, 2}));
      break;
    case TShape::Duplicates:
      for (int i = 0; i < n / 2; ++i) {
        TSysVertex* a = m.AddVertex({u(rng), u(rng), u(rng)});
        TSysVertex* b = m.AddVertex({a->X + small(rng), a->Y + small(rng), a->Z + small(rng)});
        TSysVertex* d = m.AddVertex({a->X + small(rng), a->Y + small(rng), a->Z + small(rng)});
        m.AddFacet(a, b, d);
        m.AddFacet(a, b, d);
      }
      break;
  }
}

// Deletes the facets without a plane of their own (the slivers of the random
// soup): their distance by the stored normal is no distance a search can
// bound.
inline void DropSlivers(TSysModel& m) {
  for (TSysFacet *f = m.Facets.First, *next; f; f = next) {
    next = f->Next;
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), d = f->Vertex[2]->Position();
    if (VectorLength3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(d, a))) < 1e-4f)
      m.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
  }
}

// A folded height field on the integer lattice (x, y in 0 ... 15, z in
// steps of 0.5) where many facets tie at their shared corners and edges,
// with stored normals spoiled on a share of the facets (halved, doubled,
// rotated, zero, turned over), and queries on the half-integer lattice
// (which tie between cells of size 1 or 0.5) and at random.
inline std::vector<TVector3f> MakeTieField(TSysModel& m) {
  const int n = 16;
  std::vector<TSysVertex*> v;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v.push_back(m.AddVertex({float(i), float(j), 0.5f * float((i * 7 + j * 3) % 5)}));
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n; ++j) {
      TSysVertex *a = v[size_t(i * n + j)], *b = v[size_t(i * n + j + 1)], *c = v[size_t((i + 1) * n + j)],
                 *d = v[size_t((i + 1) * n + j + 1)];
      m.AddFacet(a, c, d);
      m.AddFacet(a, d, b);
    }
  int k = 0;
  for (TSysFacet* f = m.Facets.First; f; f = f->Next, ++k) {
    const TVector3f u = f->Normal;
    if (k % 7 == 0) f->Normal = VectorScale3f(u, 0.5f);
    if (k % 9 == 0) f->Normal = VectorScale3f(u, 2);
    if (k % 11 == 0) f->Normal = {u.Z, u.X, u.Y};
    if (k % 13 == 0) f->Normal = {0, 0, 0};
    if (k % 17 == 0) f->Normal = VectorScale3f(u, -1);
  }
  std::vector<TVector3f> q;
  for (int i = -2; i <= 2 * n; i += 3)
    for (int j = -2; j <= 2 * n; j += 2)
      for (int z = -2; z <= 6; z += 3) q.push_back({0.5f * i, 0.5f * j, 0.5f * z});
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> w(-1, 16), h(-1, 3);
  for (int i = 0; i < 300; ++i) q.push_back({w(rng), w(rng), h(rng)});
  return q;
}

inline std::vector<TVector3f> Positions(const TSysVertexList& list) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : list) p.push_back(v->Position());
  return p;
}

// The smallest |PointFacetDistance| over all facets.
inline float BruteClosestFacet(TSysModel& m, const TVector3f& p) {
  float best = std::numeric_limits<float>::infinity();
  for (TSysFacet* f : m.Facets) {
    TVector3f q;
    best = std::min(best, std::fabs(PointFacetDistance(p, f, q)));
  }
  return best;
}

// Every fifth facet of the model out of the cube, and every other one of
// those back in.
template <class Cube>
void RemoveAndReinsert(TSysModel& m, Cube& cube) {
  std::vector<TSysFacet*> gone;
  int k = 0;
  for (TSysFacet* f : m.Facets)
    if (k++ % 5 == 0) gone.push_back(f);
  for (TSysFacet* f : gone) cube.Remove(f);
  for (size_t i = 0; i < gone.size(); i += 2) cube.Insert(gone[i]);
}

// How many facets share the least |PointFacetDistance| from P.
inline int TiedFacets(TSysModel& m, const TVector3f& p) {
  const float best = BruteClosestFacet(m, p);
  int n = 0;
  for (TSysFacet* f : m.Facets) {
    TVector3f q;
    n += std::fabs(PointFacetDistance(p, f, q)) == best;
  }
  return n;
}

// The squared distance from Ref of the nearest crossing of segment A-B.
inline double BruteCrossing(TSysModel& m, const TVector3f& a, const TVector3f& b, const TVector3f& ref) {
  double best = std::numeric_limits<double>::infinity();
  for (TSysFacet* f : m.Facets) {
    TVector3d x;
    if (SegmentFacetIntersection(a, b, f, 1e-5, x) != 1) continue;
    const double dx = x.X - ref.X, dy = x.Y - ref.Y, dz = x.Z - ref.Z;
    best = std::min(best, dx * dx + dy * dy + dz * dz);
  }
  return best;
}

// The facets that segment A-B crosses.
inline std::set<void*> BruteCrossedFacets(TSysModel& m, const TVector3f& a, const TVector3f& b) {
  std::set<void*> crossed;
  for (TSysFacet* f : m.Facets) {
    TVector3d x;
    if (SegmentFacetIntersection(a, b, f, 1e-5, x) == 1) crossed.insert(f);
  }
  return crossed;
}

}  // namespace searchfix
