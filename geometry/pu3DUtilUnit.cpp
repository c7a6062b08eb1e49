// Neighbourhood gathering, connected parts and local measures.

#include "geometry/pu3DUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

// Gathers vertices and facets around a starting element, splits a mesh into connected parts, and
// computes centroids, curvature, region tops and whether a triangle fits. Gathering spreads
// breadth-first through vertex-to-facet links, with the growing list serving as its own queue and
// flag bits marking what is already listed. Functions that grow a region from a whole model build
// those links first, while those given a vertex or facet rely on the caller for them. Marks are
// cleared on exit through the list, except in the connected-facet walk and the facet selection,
// whose bits stay set.
constexpr uint32_t kVertexMark = wfMark80;
constexpr uint32_t kFacetMark = wfMark40;

// The angle of D in the plane frame (U, W) in [0, 2 pi]: measured from U,
// the far side of U when D's W component is not positive.
double FrameAngle(const TVector3f& d, const TVector3f& u, const TVector3f& w) {
  TVector2d q = VectorNormalize2d(MakeVector2d(VectorDot3f(d, u), VectorDot3f(d, w)));
  // Rounding can push the cosine just past 1, where acos gives NaN. A direction along negative W
  // has cosine 0 and comes out as 3/2 pi; one exactly along U comes out as 2 pi, not 0.
  double a = std::acos(std::clamp(q.X, -1.0, 1.0));
  return q.Y > 0 ? a : 2 * 3.14159265358979323846 - a;
}

}  // namespace

std::unique_ptr<TSysVertexTList> GetVerticesWithinRadius(TSysVertex* Start, uint8_t StopBits, float Radius) {
  auto list = std::make_unique<TSysVertexTList>();
  // Clearing works through the list, so a vertex must be added whenever it is marked. The list
  // object outlives this guard because the returned pointer takes it over.
  TClearMarksOnExit clear(*list, kVertexMark);
  list->Add(Start);
  Start->Flags |= kVertexMark;
  const TVector3f centre = Start->Position();
  const float r2 = Radius * Radius;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TSysVertex* x = list->Get(i);
    // Vertices with a stop bit are listed but not spread from, except for Start itself.
    if (i > 0 && (x->Flags & StopBits)) continue;
    for (TSysFacet* f : FacetsOf(x)) {
      for (TSysVertex* c : f->Vertex) {
        // The distance is a straight line from Start, yet a vertex inside the radius is found only
        // if a path of vertices also inside leads to it.
        if ((c->Flags & kVertexMark) || VectorSqrDistance3f(c->Position(), centre) >= r2) continue;
        c->Flags |= kVertexMark;
        list->Add(c);
      }
    }
  }
  return list;
}

// Each round spreads from the vertices the previous one added. With Rings 2 and six neighbours,
// round one expands entry 0 and round two entries 1 to 6; Rings 0 gives Start alone.
std::unique_ptr<TSysVertexTList> GetVertexRings(TSysVertex* Start, int32_t Rings, uint8_t StopBits) {
  auto list = std::make_unique<TSysVertexTList>();
  TClearMarksOnExit clear(*list, kVertexMark);
  list->Add(Start);
  Start->Flags |= kVertexMark;
  // When Start carries a stop bit itself, the bits no longer hold back the spread.
  const bool expandAll = (Start->Flags & StopBits) != 0;
  int32_t next = 0;
  for (int32_t ring = 0; ring < Rings; ++ring) {
    // Fixed before the loop, so vertices added now wait for the next round.
    const int32_t ringEnd = list->Count();
    for (; next < ringEnd; ++next) {
      TSysVertex* x = list->Get(next);
      if (next > 0 && !expandAll && (x->Flags & StopBits)) continue;
      if (FacetCountOf(x) == 0) return list;
      for (TSysFacet* f : FacetsOf(x))
        for (TSysVertex* c : f->Vertex) {
          if (c->Flags & kVertexMark) continue;
          c->Flags |= kVertexMark;
          list->Add(c);
        }
    }
    // Nothing new was found, so further rounds could add nothing either.
    if (list->Count() == ringEnd) break;
  }
  return list;
}

// Spreads across corners closer to P than Radius, so one near corner is enough to bring in a
// facet. Start is listed however far away it is.
std::unique_ptr<TSysFacetTList> GetFacetsNearPoint(TSysFacet* Start, const TVector3f& P, float Radius) {
  auto list = std::make_unique<TSysFacetTList>();
  TClearMarksOnExit clear(*list, kFacetMark);
  list->Add(Start);
  Start->Flags |= kFacetMark;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TSysFacet* f = list->Get(i);
    for (TSysVertex* c : f->Vertex) {
      if (VectorDistance3f(c->Position(), P) >= Radius) continue;
      for (TSysFacet* g : FacetsOf(c)) {
        if (g->Flags & kFacetMark) continue;
        g->Flags |= kFacetMark;
        list->Add(g);
      }
    }
  }
  return list;
}

// Bits stay set on the vertices and facets reached, which lets repeated calls with the same bits
// pick out one part after another. The caller has to clear them beforehand.
void CollectConnectedFacets(TSysVertex* Start, uint32_t Bits, TSysFacetPtrList& List) {
  List.Clear();
  // Start belongs to a part already collected, so the list stays empty.
  if (Start->Flags & Bits) return;
  auto visit = [&](TSysVertex* v) {
    v->Flags |= Bits;
    for (TSysFacet* f : FacetsOf(v)) {
      if (f->Flags & Bits) continue;
      f->Flags |= Bits;
      List.Add(f);
    }
  };
  visit(Start);
  // The list is the queue: nodes appended while walking are reached too.
  for (TSysFacet* f : List)
    for (TSysVertex* c : f->Vertex)
      if ((c->Flags & Bits) == 0) visit(c);
}

// Every part is what a copy of the whole model keeps once the facets of the
// other parts and the vertices they leave bare are deleted. The parts are
// built from their own elements instead, so that splitting a mesh into many
// parts stays linear in its size.
void SplitIntoConnectedParts(TSysModel* Source, TSysModelCoreListOwner* Owner) {
  // Marks, indices and link targets are written to this working copy, which leaves Source
  // untouched.
  TSysModel work;
  work.Assign(*Source);
  // Bit 0 will mean "already in a part", so any value it brings along has to go first.
  work.Facets.AndFlags(254);
  work.Vertices.AndFlags(254);
  work.BuildVertexFacetLinks(/*UsePool=*/true);
  // What every part shares: attributes, textures, curves, sketches, objects.
  TSysModel shell;
  shell.Assign(work);
  shell.ClearMesh();

  std::vector<TSysVertex*> ring;
  ring.reserve(static_cast<size_t>(work.Vertices.Count));
  // Remembers each vertex's place in the model, so that a part's vertices can be put back in that
  // order after being gathered facet by facet.
  std::unordered_map<const TSysVertex*, size_t> ringIndex;
  ringIndex.reserve(static_cast<size_t>(work.Vertices.Count));
  std::vector<TSysVertex*> bare;
  for (TSysVertex* v : work.Vertices) {
    ringIndex.emplace(v, ring.size());
    ring.push_back(v);
    if (FacetCountOf(v) == 0) bare.push_back(v);
  }
  int32_t facetNumber = 0;
  // The numbering lets each part's facets be sorted back into model order, since collecting them
  // follows connections instead.
  for (TSysFacet* f : work.Facets) f->Index = facetNumber++;

  TSysFacetPtrList part;
  std::vector<TSysVertex*> vertices;
  std::vector<TSysFacet*> facets;
  for (TSysVertex* start : ring) {
    // Earlier parts carry bit 0, so the first vertex with a facet and
    // without the bit starts the next part.
    if ((start->Flags & 1) || FacetCountOf(start) == 0) continue;
    CollectConnectedFacets(start, 1, part);
    // Parts of one or two facets are dropped. Their marks stay, so their other vertices do not
    // start them again.
    if (part.Count <= 2) continue;

    facets.assign(part.begin(), part.end());
    std::sort(facets.begin(), facets.end(), [](TSysFacet* a, TSysFacet* b) { return a->Index < b->Index; });
    // Vertices without facets go into every part that is kept.
    vertices.assign(bare.begin(), bare.end());
    for (TSysFacet* f : facets)
      for (TSysVertex* c : f->Vertex)
        if (c->LinkTarget == nullptr) {
          c->LinkTarget = c;  // listed once
          vertices.push_back(c);
        }
    std::sort(vertices.begin(), vertices.end(),
              [&](TSysVertex* a, TSysVertex* b) { return ringIndex[a] < ringIndex[b]; });

    TSysModel* model = Owner->AddNew();
    model->Assign(shell);
    // From here on LinkTarget leads from a working vertex to its copy in this part, replacing the
    // self-reference used for listing.
    for (TSysVertex* v : vertices) v->LinkTarget = model->AddVertexCopy(*v);
    // Scan-data links between vertices that were both copied.
    for (TSysVertex* v : vertices) {
      // A separate pass, because a link can be made only once both of its ends have copies.
      auto* scan = dynamic_cast<const TScanData*>(v->Data.Get());
      auto* copyScan = dynamic_cast<TScanData*>(static_cast<TSysVertex*>(v->LinkTarget)->Data.Get());
      if (scan == nullptr || scan->LinkedVertices == nullptr || copyScan == nullptr) continue;
      // A linked vertex outside this part has a null target here, so its link is not carried over.
      for (TSysVertex* n : *scan->LinkedVertices)
        if (n->LinkTarget) copyScan->AddLink(static_cast<TSysVertex*>(n->LinkTarget));
    }
    model->Facets.CreatePool(static_cast<int32_t>(facets.size()));
    {
      TStaticMemoryScope pool(*model->Facets.Pool);
      for (TSysFacet* f : facets) {
        TSysFacet* copy = model->AddFacetCopy(*f);
        // The copied facet is pointed at the new model's vertices in place of the working ones.
        for (int k = 0; k < 3; ++k) copy->Vertex[k] = static_cast<TSysVertex*>(f->Vertex[k]->LinkTarget);
        // Takes off the collecting mark that the copy may have brought along.
        copy->Flags &= 254;
      }
    }
    // Must happen before the next part: the bare vertices are used again, and a leftover target
    // would lead links into the wrong model.
    for (TSysVertex* v : vertices) v->LinkTarget = nullptr;
    model->BuildVertexFacetLinks(/*UsePool=*/true);
  }
  for (TSysVertex* v : ring) v->LinkTarget = nullptr;
}

// Moves the vertex halfway to the mean of its distinct neighbours: at height 2 with all neighbours
// at 0, it ends at 1. Without neighbours it stays put.
void SmoothVertexTowardNeighbours(TSysVertex* Vertex) {
  TSysVertexTList neighbours;
  TClearMarksOnExit clear(neighbours, kVertexMark);
  TVector3d sum{};
  for (TSysFacet* f : FacetsOf(Vertex)) {
    for (TSysVertex* c : f->Vertex) {
      // A neighbour usually belongs to two facets around the vertex; the mark keeps it from
      // counting twice in the mean.
      if (c == Vertex || (c->Flags & kVertexMark)) continue;
      c->Flags |= kVertexMark;
      neighbours.Add(c);
      sum = VectorAdd3d(sum, Vector3fTo3d(c->Position()));
    }
  }
  if (neighbours.Count() == 0) return;
  TVector3d mean = VectorScale3d(sum, 1.0 / neighbours.Count());
  Vertex->SetPosition(Vector3dTo3f(VectorScale3d(VectorAdd3d(Vector3fTo3d(Vertex->Position()), mean), 0.5)));
}

void VertexChainCentroid(const TSysVertexCoreList& List, TVector3f& Ctr) {
  int32_t n = List.Count();
  if (n == 0) {
    Ctr = {};
    return;
  }
  // A closed chain repeats its first vertex at the end, which would weigh double: A, B, C, A
  // counts as three. The n > 1 test keeps a single vertex from being reduced to none and dividing
  // by zero.
  if (n > 1 && List.First() == List.Last()) --n;
  TVector3d sum{};
  for (int32_t i = 0; i < n; ++i) sum = VectorAdd3d(sum, Vector3fTo3d(List.GetVertex(i)->Position()));
  Ctr = Vector3dTo3f(VectorScale3d(sum, 1.0 / n));
}

void LoopCentroid(const TSysEdgeVertexPtrList& Loop, TVector3f& Ctr) {
  TVector3d sum{};
  int32_t n = 0;
  for (TSysVertex* v : Loop) {
    sum = VectorAdd3d(sum, Vector3fTo3d(v->Position()));
    ++n;
  }
  Ctr = n > 0 ? Vector3dTo3f(VectorScale3d(sum, 1.0 / n)) : TVector3f{};
}

// Entry 0 is the centre and the rest its neighbours, the layout that GetVertexRings produces for
// one ring.
float VertexCurvatureMeasure(const TSysVertexTList& List) {
  TSysVertex* v = List.First();
  TVector3f n;
  EstimateVertexNormalWeighted(v, vnwAngle, n);
  double sum = 0;
  for (int32_t i = 1; i < List.Count(); ++i) {
    TSysVertex* w = List.Get(i);
    // At an open edge the neighbourhood is incomplete, so this large value stands in for a
    // measure.
    if (EdgeNotInterior(v, w)) return 1000000.0f;
    TVector3f d = VectorSub3f(w->Position(), v->Position());
    // Height along the normal over squared distance: a neighbour 1 across and 0.5 up adds 0.5 /
    // 1.25 = 0.4, and one below the tangent plane subtracts.
    sum += VectorDot3f(d, n) / static_cast<double>(VectorDot3f(d, d));
  }
  return static_cast<float>(sum / List.Count());
}

// An edge is interior when two or more facets share it; a border edge has one, an unconnected pair
// none.
bool EdgeNotInterior(TSysVertex* V1, TSysVertex* V2) {
  return V1 == nullptr || V2 == nullptr || CountCommonFacets(V1, V2) < 2;
}

// Returns null for a model without vertices. Dir need not have unit length, as just the order of
// the products matters; the first vertex wins a tie.
TSysVertex* FarthestVertexAlongDirection(TSysModel* Model, const TVector3f& Dir) {
  TSysVertex* best = nullptr;
  float bestValue = -1e10f;
  for (TSysVertex* v : Model->Vertices) {
    float h = VectorDot3f(Dir, v->Position());
    if (h > bestValue) {
      bestValue = h;
      best = v;
    }
  }
  return best;
}

namespace {

// Lists the vertices reached from Start through facets whose corners pass
// Accept, selecting every facet met; Test sees every corner not yet listed.
// The 0x80 marks are gone when it returns.
template <class Test, class Accept>
std::unique_ptr<TSysVertexTList> GrowRegion(TSysVertex* start, Test test, Accept accept, TVector3d& sum) {
  auto list = std::make_unique<TSysVertexTList>();
  TClearMarksOnExit clear(*list, kVertexMark);
  // Start goes in unconditionally; neither Test nor Accept is asked about it.
  list->Add(start);
  start->Flags |= kVertexMark;
  sum = Vector3fTo3d(start->Position());
  for (int32_t i = 0; i < list->Count(); ++i)
    for (TSysFacet* f : FacetsOf(list->Get(i))) {
      // This selection bit is left set for the caller, unlike the vertex marks.
      f->Flags |= 1;
      for (TSysVertex* a : f->Vertex) {
        if (a->Flags & kVertexMark) continue;
        // Test runs before Accept, so rejected corners are seen too, and more than once if several
        // facets share them.
        test(a);
        if (!accept(a)) continue;
        a->Flags |= kVertexMark;
        list->Add(a);
        sum = VectorAdd3d(sum, Vector3fTo3d(a->Position()));
      }
    }
  return list;
}

// The model point hit first by the ray from P along Dir; false when none.
bool FirstHitAlong(TSysModel* model, const TVector3f& p, const TVector3f& dir, TVector3f& hit) {
  if (model->Facets.Count == 0) return false;
  TSysFacet* facet = nullptr;
  TVector3f x;
  model->Facets.GetSearchCube()->IntersectSegment(p, dir, facet, x);
  if (facet == nullptr) return false;
  hit = x;
  return true;
}

}  // namespace

// Depth is a signed height along N measured from P: with a unit N, -2 admits vertices less than 2
// below P. Returns the highest corner tested, or null if there was none.
TSysVertex* GrowRegionFromPoint(TSysModel* Model, const TVector3f& P, const TVector3f& N, TVector3f& Ctr, float Depth) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // A mark left from elsewhere would make the region skip that vertex.
  Model->Vertices.AndFlags(~kVertexMark);
  if (Model->Vertices.Count == 0) return nullptr;
  TSysVertex* v0 = nullptr;
  Model->Vertices.GetSearchCube()->FindClosest(P, v0, 3.4e38f);
  if (v0 == nullptr) return nullptr;
  TSysVertex* result = nullptr;
  float best = -1e10f;
  auto height = [&](const TSysVertex* a) { return VectorDot3f(N, VectorSub3f(a->Position(), P)); };
  TVector3d sum;
  auto list = GrowRegion(
      v0,
      [&](TSysVertex* a) {
        float h = height(a);
        if (h > best) {
          best = h;
          result = a;
        }
      },
      [&](TSysVertex* a) { return height(a) > Depth; }, sum);
  Ctr = Vector3dTo3f(VectorScale3d(sum, 1.0 / list->Count()));
  return result;
}

void DropPointOntoModel(TSysModel* Model, const TVector3f& P, TSysVertex*& Top, float Depth, TVector3f& X) {
  TVector3f centre = X;
  Top = GrowRegionFromPoint(Model, P, {0, 1, 0}, centre, Depth);
  if (Top == nullptr) return;
  X = centre;
  // Starting just above the highest vertex found puts the downward ray outside that region. If it
  // hits nothing, X keeps this raised position.
  X.Y = Top->Y + 0.01f;
  // X can serve as both start and result because the hit is written after the search has finished.
  FirstHitAlong(Model, X, {0, -1, 0}, X);
}

void TopRegionPoint(TSysModel* Model, const TVector3f& N, TSysVertex*& Top, float Depth, TVector3f& X) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->Vertices.AndFlags(~kVertexMark);
  Top = FarthestVertexAlongDirection(Model, N);
  if (Top == nullptr) return;
  const TVector3f top = Top->Position();
  TVector3d sum;
  // Unlike in GrowRegionFromPoint, Depth counts downward from the top vertex, so 2 admits what
  // lies less than 2 below it.
  auto list = GrowRegion(
      Top, [](TSysVertex*) {}, [&](TSysVertex* a) { return VectorDot3f(N, VectorSub3f(a->Position(), top)) > -Depth; },
      sum);
  TVector3f ctr = Vector3dTo3f(VectorScale3d(sum, 1.0 / list->Count()));
  // Lifts the centroid to just above the top's level: if it lies 1.5 below, it rises by 1.51. This
  // takes N to be of unit length.
  float f = VectorDot3f(N, VectorSub3f(top, ctr));
  ctr = VectorAdd3f(ctr, VectorScale3f(N, f + 0.01f));
  FirstHitAlong(Model, ctr, VectorNegate3f(N), X);
}

// N and Q keep the caller's values when the model has no facets or the search finds none.
void MeanNormalNearPoint(TSysModel* Model, const TVector3f& P, TVector3f& N, TVector3f& Q) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->Facets.AndFlags(~kFacetMark);
  if (Model->Facets.Count == 0) return;
  TSysFacet* facet = nullptr;
  TVector3f q;
  Model->Facets.GetSearchCube()->FindClosest(P, facet, q, 3.4e38f);
  if (facet == nullptr) return;
  Q = q;
  TVector3d sum{};
  auto near = GetFacetsNearPoint(facet, q, 2.0f);
  // Facet normals are added as stored, without weighting by facet area.
  for (TSysFacet* f : *near) sum = VectorAdd3d(sum, Vector3fTo3d(f->Normal));
  N = VectorNormalize3f(Vector3dTo3f(sum));
}

// At each corner the new triangle and the existing facets are laid out as angles in the tangent
// plane. With a new angle of 60 degrees, a nearest existing side at 30 rejects the triangle, while
// one at 90 does not.
bool CanAddTriangle(TSysVertex* V0, TSysVertex* V1, TSysVertex* V2) {
  TSysVertex* const v[3] = {V0, V1, V2};
  for (int i = 0; i < 3; ++i) {
    TSysVertex* vi = v[i];
    // A corner without facets has nothing the triangle could overlap.
    if (FacetCountOf(vi) == 0) continue;
    const TVector3f p = vi->Position();
    TVector3f n;
    EstimateVertexNormalWeighted(vi, vnwAngle, n);
    TVector3f e = VectorSub3f(v[(i + 1) % 3]->Position(), p);
    // Removing the part along the normal lays the side toward the next corner into the tangent
    // plane, where it becomes the zero direction.
    TVector3f u = VectorNormalize3f(VectorSub3f(e, VectorScale3f(n, VectorDot3f(e, n))));
    TVector3f w = VectorCross3f(n, u);
    TVector3f d = VectorSub3f(v[(i + 2) % 3]->Position(), p);
    TVector2d q = VectorNormalize2d(MakeVector2d(VectorDot3f(d, u), VectorDot3f(d, w)));
    const double theta = std::acos(std::clamp(q.X, -1.0, 1.0));
    // Measure the existing sides on the side of the new triangle.
    if (q.Y < 0) w = VectorNegate3f(w);
    for (TSysFacet* f : FacetsOf(vi)) {
      int32_t j = f->IndexOfVertex(vi);
      if (j > 2) continue;
      double a1 = FrameAngle(VectorSub3f(f->Vertex[(j + 1) % 3]->Position(), p), u, w);
      double a2 = FrameAngle(VectorSub3f(f->Vertex[(j + 2) % 3]->Position(), p), u, w);
      double a = std::min(a1, a2);
      // The margins keep a side that coincides with one of the triangle's own sides from counting
      // as inside it.
      if (a > 1e-5 && a < theta - 1e-5) return false;
    }
  }
  return true;
}
