#pragma once
// Small generated meshes and a consistency check of the model's derived
// structures (links, edges, search-cube entries) against its facets.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

namespace meshfix {

// A closed tetrahedron, facets counter-clockwise seen from outside.
inline std::vector<TSysVertex*> MakeTetrahedron(TSysModel& m) {
  std::vector<TSysVertex*> v = {m.AddVertex({1, 1, 1}), m.AddVertex({1, -1, -1}), m.AddVertex({-1, 1, -1}),
                                m.AddVertex({-1, -1, 1})};
  m.AddFacet(v[0], v[1], v[2]);
  m.AddFacet(v[0], v[3], v[1]);
  m.AddFacet(v[0], v[2], v[3]);
  m.AddFacet(v[1], v[3], v[2]);
  return v;
}

// A fan of N facets around a centre vertex (returned first), open at its rim.
inline std::vector<TSysVertex*> MakeFan(TSysModel& m, int n, bool closed) {
  std::vector<TSysVertex*> v = {m.AddVertex({0, 0, 0})};
  int rim = closed ? n : n + 1;
  for (int i = 0; i < rim; ++i) {
    double a = 2 * 3.14159265358979 * i / n;
    v.push_back(m.AddVertex({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.1f}));
  }
  for (int i = 0; i < n; ++i) m.AddFacet(v[0], v[1 + i], v[1 + (i + 1) % rim]);
  return v;
}

// An icosphere of radius 1, subdivided Levels times.
inline void MakeSphere(TSysModel& m, int levels) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<TVector3f> p = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int l = 0; l < levels; ++l) {
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      p.push_back(VectorMidpoint3f(p[a], p[b]));
      return mid[key] = static_cast<int>(p.size()) - 1;
    };
    std::vector<std::array<int, 3>> next;
    for (auto& tri : f) {
      int a = midpoint(tri[0], tri[1]), b = midpoint(tri[1], tri[2]), c = midpoint(tri[2], tri[0]);
      next.push_back({tri[0], a, c});
      next.push_back({tri[1], b, a});
      next.push_back({tri[2], c, b});
      next.push_back({a, b, c});
    }
    f = std::move(next);
  }
  std::vector<TSysVertex*> v;
  for (auto& q : p) v.push_back(m.AddVertex(VectorNormalize3f(q)));
  for (auto& tri : f) m.AddFacet(v[tri[0]], v[tri[1]], v[tri[2]]);
}

inline TSysFacet* FacetAt(TSysModel& m, int index) {
  TSysFacet* f = m.Facets.First;
  while (index-- > 0 && f) f = f->Next;
  return f;
}

// A facet search cube that remembers where each facet was entered, so that
// a removal at other positions than the entry (a stale cell) shows.
class TRecordingFacetCube : public TFacetSearchCubeAbstract {
 public:
  void Insert(TSysFacet* f) override {
    if (entries.count(f)) faults.push_back("facet inserted twice");
    entries[f] = Corners(f);
  }
  void Remove(TSysFacet* f) override {
    auto it = entries.find(f);
    if (it == entries.end()) {
      faults.push_back("facet removed that was not inserted");
      return;
    }
    if (it->second != Corners(f)) faults.push_back("facet removed at other positions than it was entered at");
    entries.erase(it);
  }
  // The queries are not what this double is for.
  bool CollectCell(int32_t, int32_t, int32_t, TList&) override { return false; }
  void UnmarkList(TList&) override {}
  float FindClosest(const TVector3f&, TSysFacet*& f, TVector3f&, float) override { return f = nullptr, 1e20f; }
  float FindClosestInRadius(const TVector3f&, TSysFacet*& f, TVector3f&, float) override { return f = nullptr, 1e20f; }
  float IntersectSegment(const TVector3f&, const TVector3f&, TSysFacet*& f, TVector3f&) override {
    return f = nullptr, 1e20f;
  }
  int32_t FindInRadius(const TVector3f&, TList& l, float, bool) override { return l.Count(); }
  float IntersectLine(const TVector3f&, const TVector3f&, float, float, TSysFacet*& f, TVector3f&) override {
    return f = nullptr, 1e10f;
  }
  int32_t CollectAlongLine(const TVector3f&, const TVector3f&, float, float, TList& l, bool) override {
    return l.Count();
  }
  float IntersectLineNearest(const TVector3f&, const TVector3f&, const TVector3f&, float, float, TSysFacet*& f,
                             TVector3f&) override {
    return f = nullptr, 1e10f;
  }
  static std::array<float, 9> Corners(const TSysFacet* f) {
    std::array<float, 9> c{};
    for (int i = 0; i < 3; ++i) {
      c[3 * i] = f->Vertex[i]->X;
      c[3 * i + 1] = f->Vertex[i]->Y;
      c[3 * i + 2] = f->Vertex[i]->Z;
    }
    return c;
  }
  std::unordered_map<const TSysFacet*, std::array<float, 9>> entries;
  std::vector<std::string> faults;
};

// Gives the model's facet list a recording cube holding every facet.
inline TRecordingFacetCube* AttachRecordingCube(TSysModel& m) {
  auto* cube = new TRecordingFacetCube();
  for (TSysFacet* g : m.Facets) cube->Insert(g);
  m.Facets.SearchCube.reset(cube);
  return cube;
}

// Checks that the lists are well linked and that links, edges and (when
// given) the recording cube agree with the facets. Reports through gtest.
inline void ExpectConsistent(TSysModel& m, const TRecordingFacetCube* cube = nullptr) {
  // Facet list.
  int32_t n = 0;
  std::unordered_set<const TSysFacet*> facets;
  for (TSysFacet *f = m.Facets.First, *prev = nullptr; f; prev = f, f = f->Next, ++n) {
    ASSERT_EQ(f->Prev, prev);
    facets.insert(f);
  }
  ASSERT_EQ(n, m.Facets.Count);
  // Vertex ring.
  std::unordered_set<const TSysVertex*> vertices;
  TSysVertex* v = m.Vertices.First;
  for (int32_t i = 0; i < m.Vertices.Count; ++i, v = v->Next) {
    ASSERT_EQ(v->Next->Prev, v);
    vertices.insert(v);
  }
  ASSERT_EQ(v, m.Vertices.First) << "the ring does not close after Count vertices";
  for (const TSysFacet* f : facets)
    for (TSysVertex* c : f->Vertex) ASSERT_TRUE(vertices.count(c)) << "a facet corner is not in the ring";

  if (m.LinksBuilt) {
    std::unordered_map<const TSysVertex*, std::unordered_map<const TSysFacet*, int>> expected;
    for (const TSysFacet* f : facets)
      for (TSysVertex* c : f->Vertex) ++expected[c][f];
    for (const TSysVertex* w : vertices) {
      ASSERT_TRUE(HasFacetLinks(w)) << "linked model with a vertex without facet list";
      std::unordered_map<const TSysFacet*, int> got;
      int32_t count = 0;
      for (TSysFacet* f : FacetsOf(w)) ++got[f], ++count;
      EXPECT_EQ(count, FacetCountOf(w));
      EXPECT_EQ(got, expected[w]) << "facet list of a vertex disagrees with the facets";
    }
  }

  if (m.EdgeList) {
    std::unordered_set<const TSysEdge*> edges;
    std::set<std::pair<const TSysVertex*, const TSysVertex*>> ends;
    int32_t ne = 0;
    for (TSysEdge* e = m.EdgeList->First; e; e = e->Next, ++ne) {
      edges.insert(e);
      ASSERT_NE(e->Vertex[0], e->Vertex[1]);
      EXPECT_TRUE(ends.insert(std::minmax<const TSysVertex*>(e->Vertex[0], e->Vertex[1])).second)
          << "two edges over one side";
      EXPECT_GT(e->FacetCount(), 0) << "an edge without facets stayed";
      for (int k = 0; k < 2; ++k) {
        TSysFacet* f = e->Facet[k];
        if (!f) continue;
        ASSERT_TRUE(facets.count(f)) << "edge holds a deleted facet";
        int j = f->IndexOfVertex(e->Vertex[k]);
        ASSERT_LT(j, 3);
        EXPECT_EQ(f->Vertex[(j + 2) % 3], e->Vertex[1 - k]) << "edge slot disagrees with the side's direction";
        EXPECT_EQ(EdgeOfSide(f, j), e);
      }
      for (TSysVertex* w : e->Vertex) {
        int found = 0;
        for (TSysEdge* x : EdgesOf(w)) found += x == e;
        EXPECT_EQ(found, 1) << "edge not listed once at its end vertex";
      }
    }
    ASSERT_EQ(ne, m.EdgeList->Count);
    for (const TSysFacet* f : facets)
      for (int j = 0; j < 3; ++j) {
        TSysEdge* e = EdgeOfSide(f, j);
        ASSERT_TRUE(e && edges.count(e)) << "facet side without a live edge";
        EXPECT_EQ(e->GetFacetAt(f->Vertex[j]), f);
      }
    for (const TSysVertex* w : vertices) {
      for (TSysEdge* x : EdgesOf(w)) EXPECT_TRUE(edges.count(x) && (x->Vertex[0] == w || x->Vertex[1] == w));
    }
  }

  if (cube) {
    for (const std::string& fault : cube->faults) ADD_FAILURE() << fault;
    EXPECT_EQ(cube->entries.size(), facets.size());
    for (const TSysFacet* f : facets) {
      auto it = cube->entries.find(f);
      ASSERT_TRUE(it != cube->entries.end()) << "facet missing from the search cube";
      EXPECT_EQ(it->second, TRecordingFacetCube::Corners(f)) << "facet sits in stale search-cube cells";
    }
  }
}

}  // namespace meshfix
