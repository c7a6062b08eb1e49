// Selection transforms and surface-relative vertex operations.

#include "geometry/SurfaceSnapUnit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/TextureCoordUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/wySearchUnit.h"

namespace {

// Marks a vertex that the current pass has moved or protected. The passes skip marked vertices,
// and MarkVerticesWithinPath does not walk through them.
constexpr uint32_t kSettled = wfMark40;
// A step of at least 0.02 reaches any limit from within the search reach in
// far fewer steps; the cap only keeps a surface whose normals point the
// wrong way from holding a vertex for ever.
constexpr int32_t kMaxSteps = 100000;

bool Counted(uint32_t flags, bool selectedOnly) { return !selectedOnly || (flags & vfSelected) != 0; }

// The normal is brought to unit length first, so step is a true distance.
TVector3f Against(const TVector3f& p, const TSysFacet* f, float step) {
  return VectorSub3f(p, VectorScale3f(VectorNormalize3f(f->Normal), step));
}

// Steps V against the normal of its closest facet until it lies at Limit or
// behind (or no facet is in reach). D is the distance V starts at.
void StepBehind(TSysModel& model, TSysVertex* v, float d, TSysFacet* f, float limit, float factor,
                const auto& closest) {
  // The closest facet is looked up again after each step, since the vertex may have come over
  // another one. With limit 0, factor 0.1 and d = 0.05 the least step of 0.02 applies: about 0.03,
  // 0.01, -0.01, then it stops. The vertex can thus end up to about a step behind limit.
  for (int32_t i = 0; i < kMaxSteps && f != nullptr && d > limit; ++i) {
    const float step = std::max(0.02f, factor * d);
    model.MoveVertex(v, Against(v->Position(), f, step));
    d = closest(v, f);
  }
}

}  // namespace

void TransformSelection(TSysModel& Model, const TMatrix4x4f& M, bool CornerNormals) {
  // Compares the 3x3 part exactly; only a true identity there takes the pure translation path,
  // which leaves the normals untouched.
  bool identity = true;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) identity = identity && M[r][c] == (r == c ? 1.0f : 0.0f);
  const TVector3f t{M[0].W, M[1].W, M[2].W};
  if (identity && t.X == 0 && t.Y == 0 && t.Z == 0) return;
  bool moved = false;
  for (TSysVertex* v : Model.Vertices) {
    if (!(v->Flags & vfSelected)) continue;
    // The cube files a vertex by its position, so it has to come out before the position changes
    // and go back in afterwards.
    Model.Vertices.SearchCubeRemove(v);
    v->SetPosition(identity ? VectorAdd3f(v->Position(), t) : PointTransform4x4f(v->Position(), M));
    Model.Vertices.SearchCubeInsert(v);
    moved = true;
  }
  // The facet cube files facets by their corners; it is made again on
  // demand.
  if (moved) Model.Facets.FreeSearchCube();
  if (identity) return;
  for (TSysFacet* f : Model.Facets) {
    // Goes by the facet's own selection flag, not that of its corners: a facet can have moved
    // corners and keep its normal.
    if (!(f->Flags & vfSelected)) continue;
    f->Normal = VectorRotate4x4f(f->Normal, M);
    if (CornerNormals)
      for (TVector3f& n : f->CornerNormals) n = VectorRotate4x4f(n, M);
  }
}

void SnapFacetCornersToSurface(TSysModel* Model, TSearch3D* Search, bool SelectedOnly, int32_t MaxDist, float Limit,
                               float Factor) {
  if (Model == nullptr || Search == nullptr) return;
  auto closest = [&](TSysVertex* v, TSysFacet*& f) { return Search->FindClosestFacet(v->Position(), MaxDist, f); };
  for (TSysFacet* facet : Model->Facets) {
    if (!Counted(facet->Flags, SelectedOnly)) continue;
    for (TSysVertex* v : facet->Vertex) {
      if (v == nullptr) continue;
      TSysFacet* f = nullptr;
      const float d = closest(v, f);
      // A corner already brought to Limit through an earlier facet stops here on later visits.
      if (f == nullptr || d <= Limit || d >= 0.999f * MaxDist) continue;
      StepBehind(*Model, v, d, f, Limit, Factor, closest);
    }
  }
}

// Both per-vertex passes ask this of the closest facet, so a vertex whose closest facet has a
// border or irregular side is not moved.
bool FacetSidesInterior(const TSysFacet* Facet) {
  for (int32_t i = 0; i < 3; ++i)
    if (ClassifyEdge(Facet->Vertex[i], Facet->Vertex[(i + 1) % 3]) != ecInterior) return false;
  return true;
}

// The walk starts from Dist, not from 0, so a vertex deeper behind the surface protects a wider
// area: Dist = -0.5 with Limit = -0.1 reaches neighbours over a path shorter than 0.4. The path
// length is the one along the walk, which need not be the shortest. Vertex itself is marked
// whatever its distance or selection.
void MarkVerticesWithinPath(TSysVertex* Vertex, float Dist, float Limit, bool SelectedOnly) {
  // Depth first without recursion, so that a long path cannot exhaust the
  // stack: each frame holds a vertex, its path length and the neighbours
  // still to try.
  struct TFrame {
    TSysVertex* V;
    float Dist;
    std::vector<TSysVertex*> Next;
    size_t At = 0;
  };
  // Marks on entry rather than on leaving, so that a ring of neighbours cannot lead back to a
  // vertex still on the stack.
  auto enter = [&](TSysVertex* v, float dist) {
    v->Flags |= kSettled;
    TFrame frame{v, dist, {}};
    TSysVertexPtrList around;
    if (HasFacetLinks(v)) GetNeighbourVertices(v, around);
    for (TSysVertex* s : around)
      if (!(s->Flags & kSettled) && Counted(s->Flags, SelectedOnly)) frame.Next.push_back(s);
    return frame;
  };
  std::vector<TFrame> stack;
  stack.push_back(enter(Vertex, Dist));
  while (!stack.empty()) {
    // This reference becomes invalid when the push_back below makes the stack grow, so the push
    // must stay the last use of top in the round.
    TFrame& top = stack.back();
    if (top.At >= top.Next.size()) {
      stack.pop_back();
      continue;
    }
    TSysVertex* s = top.Next[top.At++];
    // Asked again because another branch may have marked s since the list of neighbours was made.
    if (s->Flags & kSettled) continue;
    const float b = VectorDistance3f(top.V->Position(), s->Position()) + top.Dist;
    // A neighbour too far along this path stays unmarked and can still be reached by another one.
    if (b < Limit) stack.push_back(enter(s, b));
  }
}

// Every pass clears the marks, then visits the vertices in list order. A mark holds back only
// vertices that come later in the pass, so the order of the list affects the result. The marks of
// the last pass stay set.
void SnapVerticesToSurface(TSysModel* Model, TSysModel* Reference, TSearch3D* Search, bool SelectedOnly,
                           int32_t MaxDist, float Limit, float Factor, int32_t MaxPasses) {
  if (Model == nullptr || Reference == nullptr || Search == nullptr) return;
  TBorrowedVertexFacetLinks links(*Model);
  TBorrowedVertexFacetLinks referenceLinks(*Reference);
  int32_t k = 0;
  bool moved;
  do {
    Model->Vertices.AndFlags(~kSettled);
    moved = false;
    for (TSysVertex* v : Model->Vertices) {
      if ((v->Flags & kSettled) || !Counted(v->Flags, SelectedOnly)) continue;
      TSysFacet* f = nullptr;
      const float d = Search->FindClosestFacet(v->Position(), MaxDist, f);
      if (f == nullptr) continue;
      if (d > Limit && d < 0.999f * MaxDist && FacetSidesInterior(f)) {
        // A negative Limit also gives the least step. Limit = -0.1 and Factor = 0.5 give 0.25 at d
        // = 0.5, a move of 0.125; at d = 0.1 the step is 0.1 instead of 0.05, so the vertex does
        // not creep ever more slowly towards the surface.
        const float step = std::max(-Limit, Factor * d);
        TVector3f n{1, 0, 0};
        if (FacetCountOf(v) > 0) EstimateVertexNormalWeighted(v, vnwAngle, n);
        const TVector3f dir = VectorNormalize3f(VectorAdd3f(f->Normal, n));
        Model->MoveVertex(v, VectorSub3f(v->Position(), VectorScale3f(dir, 0.5f * step)));
        // Marked so that a later vertex behind Limit does not extend its protection through this
        // one.
        v->Flags |= kSettled;
        moved = true;
      } else if (d <= Limit) {
        MarkVerticesWithinPath(v, d, Limit, SelectedOnly);
      }
    }
    // The facet normals follow the moved vertices after each pass. The vertex normals can wait
    // until the end, as the loop estimates its own from the facets.
    Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    // The loop ends with the first pass that moves nothing. The test comes last, so one pass runs
    // even with MaxPasses 0.
    ++k;
  } while (moved && k < MaxPasses);
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void PushVerticesToOwnSurface(TSysModel* Model, bool SelectedOnly, int32_t MaxDist, float Limit, float Factor) {
  if (Model == nullptr || Model->Facets.Count == 0) return;
  TBorrowedVertexFacetLinks links(*Model);
  TFacetSearchCubeAbstract* cube = Model->Facets.GetSearchCube();
  auto closest = [&](TSysVertex* v, TSysFacet*& f) {
    TVector3f q;
    // Cleared before each search, so that StepBehind ends when nothing is found and does not go on
    // with the previous facet.
    f = nullptr;
    // The search radius is practically unlimited; MaxDist is applied to the result by the loop
    // below.
    return cube->FindClosest(v->Position(), f, q, 3.4e38f);
  };
  Model->Vertices.AndFlags(~kSettled);
  for (TSysVertex* v : Model->Vertices) {
    if ((v->Flags & kSettled) || !Counted(v->Flags, SelectedOnly)) continue;
    TSysFacet* f = nullptr;
    const float e = closest(v, f);
    if (f == nullptr) continue;
    if (e > Limit && e < 0.999f * MaxDist && FacetSidesInterior(f))
      StepBehind(*Model, v, e, f, Limit, Factor, closest);
    else if (e <= Limit)
      MarkVerticesWithinPath(v, e, Limit, SelectedOnly);
  }
}

void SelectOrDeleteFarVertices(TSysModel& Surface, TSysModel& Points, bool Select, float Limit, bool Delete,
                               bool SelectedOnly) {
  if (Surface.Facets.Count == 0 || Points.Vertices.Count == 0 || !(Select || Delete)) return;
  TSearch3D search;
  if (search.BuildForFacets(Surface, /*SelectedOnly=*/false, nullptr, 0, 100) != 0) return;
  Points.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Points.Vertices) {
    if (!Counted(v->Flags, SelectedOnly)) continue;
    TSysFacet* f = nullptr;
    const float d = search.FindClosestFacet(v->Position(), 10000000, f);
    // The distance is signed, hence fabs: with Limit 2 a point 3 behind the surface is as far off
    // as one 3 in front. A point for which no facet is found counts as near and is deselected.
    if (f != nullptr && std::fabs(d) > Limit) {
      if (Select)
        v->Flags |= vfSelected;
      else if (Delete)
        // Neighbours left without facets stay, so the walk's next vertex
        // does.
        Points.DeleteVertex(v, /*DeleteIsolated=*/false);
    } else {
      v->Flags &= ~vfSelected;
    }
  }
}

void TransferTexture(TSysModel& Source, TSysModel& Dest) {
  // Empties Dest's texture list first, so that the images appended at the end stand at the same
  // indices as in Source and the copied TextureIndex values fit.
  Dest.ClearTextures(/*KeepFacetTexCoords=*/false);
  if (Source.Facets.Count > 0) {
    TFacetSearchCubeAbstract* cube = Source.Facets.GetSearchCube();
    for (TSysFacet* facet : Dest.Facets)
      for (int32_t i = 0; i < 3; ++i) {
        if (facet->Vertex[i] == nullptr) continue;
        TSysFacet* f = nullptr;
        TVector3f q;
        cube->FindClosest(facet->Vertex[i]->Position(), f, q, 3.4e38f);
        if (f == nullptr || f->GetTexCoords() == nullptr) continue;
        // The record is made only once a textured source facet is found, so a facet that finds
        // none at any corner stays without one.
        if (facet->GetTexCoords() == nullptr) facet->SetTexCoords(new TSysTexture());
        TextureCoordAtPoint(f, q, facet->GetTexCoords()->UV[i]);
        // There is one index per facet but three corners, so the last corner that finds a textured
        // facet decides.
        facet->GetTexCoords()->TextureIndex = f->GetTexCoords()->TextureIndex;
      }
  }
  Dest.RenderInvalid = 1;
  // The handler has to be in place before the images are added, because it makes the references;
  // without one no image is taken over.
  Dest.TextureFlags = Source.TextureFlags;
  Dest.TextureHandler = Source.TextureHandler;
  if (Dest.TextureHandler)
    for (TTextureImage* image : Source.Textures) Dest.Textures.push_back(Dest.TextureHandler->AddImageRef(image));
}

void SampleFacetsByStep(const TSysFacetList& Facets, TSysModel& Dest, int32_t N, bool SelectedOnly) {
  if (N < 1) return;
  int32_t count = 0;
  for (TSysFacet* f : Facets) {
    if (!Counted(f->Flags, SelectedOnly)) continue;
    // Only counted facets advance the count: with N = 3 the counted facets 0, 3, 6 are copied,
    // however many others lie between them.
    if (count++ % N != 0) continue;
    TSysFacet* copy = Dest.AddFacetCopy(*f);
    copy->SetCentroid(f->GetCentroid());
  }
}

// Counts as SampleFacetsByStep does, so the first counted vertex is always copied.
void SampleVerticesByStep(const TSysVertexList& Vertices, TSysModel& Dest, int32_t N, bool SelectedOnly) {
  if (N < 1) return;
  int32_t count = 0;
  for (TSysVertex* v : Vertices) {
    if (!Counted(v->Flags, SelectedOnly)) continue;
    if (count++ % N == 0) Dest.AddVertexCopy(*v);
  }
}
