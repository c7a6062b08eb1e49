// Boundary regularisation and the hole-closing helpers.

#include "geometry/BoundaryRegularizeUnit.h"

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr char kNotSupported[] = "not supported in this build";
constexpr char kNoTriangles[] = "Can not split edges if no triangles exists";
constexpr int32_t kSteps = 10;

// The facet improvement along a loop is not part of this build; refusing
// before the model is touched leaves the caller's mesh as it was.
void RefuseSmoothing(bool smoothBefore, bool smoothAfter) {
  if (smoothBefore || smoothAfter) throw Exception(kNotSupported);
}

// The passes walk a loop as a ring; an open chain or one of fewer than
// three nodes has no rim to work on.
bool Worked(const TSysEdgeVertexPtrList& loop) { return loop.Circular && loop.First != nullptr && loop.Count >= 3; }

// The corners of the facet that go with it when it is deleted with its
// isolated vertices: those whose only facet it is.
std::unordered_set<const TSysVertex*> CornersLeftAlone(const TSysFacet* f) {
  std::unordered_set<const TSysVertex*> alone;
  for (TSysVertex* c : f->Vertex) {
    if (c == nullptr || !HasFacetLinks(c)) continue;
    bool other = false;
    for (TSysFacet* g : FacetsOf(c)) other = other || g != f;
    if (!other) alone.insert(c);
  }
  return alone;
}

// Takes out of the loop every node whose vertex is in Gone: Known (the node
// the caller knows went) directly, the others by a walk round the loop,
// which only a vertex that went along with it needs, or Known's vertex when
// it may stand on the loop more than once. Answers the node the
// walk goes on from: Keep when it stays, else the nearest node before it
// that stays (nil when the loop is left empty).
TSysVertexPtr* DropNodes(TSysEdgeVertexPtrList& loop, const std::unordered_set<const TSysVertex*>& gone,
                         TSysVertexPtr* keep, TSysVertexPtr* known, bool knownMayRecur) {
  TSysVertexPtr* from = keep;
  for (int32_t i = 0; i < loop.Count && gone.count(from->Vertex); ++i) from = from->Prev;
  const bool others = knownMayRecur || gone.size() > (gone.count(known->Vertex) ? 1u : 0u);
  std::vector<TSysVertexPtr*> drop;
  if (others) {
    for (TSysVertexPtr* n : loop.Nodes())
      if (gone.count(n->Vertex)) drop.push_back(n);
  } else if (gone.count(known->Vertex)) {
    drop.push_back(known);
  }
  for (TSysVertexPtr* n : drop) {
    loop.Cursor = n;
    loop.Delete(n);
  }
  return loop.First != nullptr && !gone.count(from->Vertex) ? from : loop.First;
}

void CutSpikes(TSysModel& model, TSysEdgeVertexPtrList& loop) {
  TSysVertexPtr* q = loop.First;
  // Every step either moves on or takes nodes out of the loop, so the walk
  // is bounded; the bound guards a loop whose nodes do not form a ring.
  int64_t guard = 4 * static_cast<int64_t>(loop.Count) + 16;
  while (Worked(loop) && guard-- > 0) {
    TSysVertexPtr* n = q->Next;
    TSysVertex* nv = n->Vertex;
    if (FacetCountOf(nv) == 1) {
      TSysFacet* f = FirstFacetOf(nv);
      std::unordered_set<const TSysVertex*> gone = CornersLeftAlone(f);
      gone.insert(nv);
      model.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      q = DropNodes(loop, gone, q, n, /*knownMayRecur=*/false);
      if (!Worked(loop)) return;
    }
    q = q->Next;
    if (q == loop.First) return;
  }
}

// The vertex across X's facets nearest to X, each facet offering the nearer
// of its two other corners; nil when X has no facet.
TSysVertex* NearestFacetNeighbour(TSysVertex* x, float& best) {
  best = 1000000.0f;
  TSysVertex* candidate = nullptr;
  for (TSysFacet* f : FacetsOf(x)) {
    const int32_t i = f->IndexOfVertex(x);
    if (i > 2) continue;
    TSysVertex* o1 = f->Vertex[i == 0 ? 1 : 0];
    TSysVertex* o2 = f->Vertex[i == 2 ? 1 : 2];
    const float d1 = VertexDistance(x, o1);
    const float d2 = VertexDistance(x, o2);
    TSysVertex* c = d2 > d1 ? o1 : o2;
    const float d = d2 > d1 ? d1 : d2;
    if (d < best) {
      best = d;
      candidate = c;
    }
  }
  return candidate;
}

// Where X and N meet: weighted by the lengths of the neighbouring rim edges,
// so the new rim vertex keeps the spacing of its neighbours. Coincident
// neighbours would give no weight (or an infinite one): then the midpoint.
TVector3f CollapsePosition(const TVector3f& xp, const TVector3f& pp, const TVector3f& np, const TVector3f& nnp) {
  const double r = VectorDistance3f(pp, xp) / static_cast<double>(VectorDistance3f(np, nnp));
  TVector3f mid;
  MidPoint(xp, np, mid);
  if (!(r > 0) || !std::isfinite(r)) return mid;
  const double s = r + 1 / r;
  TVector3f p{static_cast<float>((r * xp.X + np.X / r) / s), static_cast<float>((r * xp.Y + np.Y / r) / s),
              static_cast<float>((r * xp.Z + np.Z / r) / s)};
  return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) ? p : mid;
}

// The corners of the facets on side A-B other than A and B that have no
// other facet: a collapse of the side takes them with it.
std::unordered_set<const TSysVertex*> CornersLostByCollapse(TSysVertex* a, TSysVertex* b) {
  std::unordered_set<const TSysVertex*> gone;
  for (TSysFacet* f : FacetsOf(a)) {
    if (!f->HasVertex(b)) continue;
    for (TSysVertex* c : f->Vertex) {
      if (c == a || c == b || c == nullptr || !HasFacetLinks(c)) continue;
      bool other = false;
      for (TSysFacet* g : FacetsOf(c)) other = other || !(g->HasVertex(a) && g->HasVertex(b));
      if (!other) gone.insert(c);
    }
  }
  return gone;
}

// The sides at V that have one facet only; a vertex with more than two
// lies on the rims more than once.
int32_t RimSides(TSysVertex* v) {
  int32_t sides = 0;
  for (TSysFacet* f : FacetsOf(v)) {
    const int32_t i = f->IndexOfVertex(v);
    if (i > 2) continue;
    sides += FindNeighbourFacet(f, v, f->Vertex[(i + 1) % 3]) == nullptr;
    sides += FindNeighbourFacet(f, f->Vertex[(i + 2) % 3], v) == nullptr;
  }
  return sides;
}

// One sweep at threshold T; true when it collapsed an edge.
bool CollapseSweep(TSysModel& model, TSysEdgeVertexPtrList& loop, float t) {
  bool collapsed = false;
  TSysVertexPtr* q = loop.First;
  int64_t guard = 4 * static_cast<int64_t>(loop.Count) + 16;
  while (Worked(loop) && guard-- > 0) {
    TSysVertex* x = q->Vertex;
    TSysVertexPtr* n = q->Next;
    float best;
    TSysVertex* candidate = NearestFacetNeighbour(x, best);
    if (candidate != nullptr && candidate == n->Vertex && candidate != loop.First->Vertex && best < t) {
      const TVector3f p = CollapsePosition(x->Position(), q->Prev->Vertex->Position(), n->Vertex->Position(),
                                           n->Next->Vertex->Position());
      std::unordered_set<const TSysVertex*> gone = CornersLostByCollapse(x, n->Vertex);
      const bool pinched = RimSides(n->Vertex) > 2;
      int32_t result = -1;
      model.ContractEdge(x, n->Vertex, p, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
      if (result == 0) {
        gone.insert(candidate);
        q = DropNodes(loop, gone, q, n, pinched);
        collapsed = true;
        if (!Worked(loop)) break;
      }
    }
    q = q->Next;
    if (q == loop.First) break;
  }
  return collapsed;
}

bool HasLoops(const TSysModel& model) { return model.Boundaries.Count > 0 && model.Boundaries.First != nullptr; }

void RecalcFacetNormals(TSysModel& model) {
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Made, when given, receives every vertex that a split makes.
void SplitLoop(TSysModel& model, TSysEdgeVertexPtrList& loop, bool& changed, float length,
               std::vector<TSysVertex*>* made = nullptr) {
  // Halving never brings an edge to a length that is not positive, so such
  // a limit would split for ever.
  if (!(length > 0) || !Worked(loop)) return;
  // A split keeps P, so the shorter edge P-V is tested next; P moves on only
  // past an edge that needs no split, and one round leaves none.
  TSysVertexPtr* p = loop.First;
  for (;;) {
    TSysVertexPtr* q = p->Next;
    const float d = VertexDistance(p->Vertex, q->Vertex);
    TSysVertex* v = nullptr;
    TSysFacet *f1 = nullptr, *f2 = nullptr;
    TVector3f mid;
    MidPoint(p->Vertex->Position(), q->Vertex->Position(), mid);
    // Ends one float step apart have no point between them: the midpoint
    // falls on an end, and splitting there would go on for ever.
    const bool between =
        VectorSqrDistance3f(mid, p->Vertex->Position()) > 0 && VectorSqrDistance3f(mid, q->Vertex->Position()) > 0;
    if (d > length && std::isfinite(d) && between) {
      model.Facets.GetEdgeFacets(p->Vertex, q->Vertex, f1, f2);
      TSysFacet* rim = f2 ? f2 : f1;
      const TVector3f normal = rim ? rim->Normal : TVector3f{};
      v = model.SplitEdge(p->Vertex, q->Vertex, mid, /*UpdateNormals=*/false);
      if (v != nullptr && rim != nullptr) {
        // The new facets lie in the plane of the facet they replace.
        for (TSysFacet* f : FacetsOf(v)) {
          f->Normal = normal;
          for (TVector3f& c : f->CornerNormals) c = normal;
        }
      }
    }
    if (v != nullptr) {
      if (made) made->push_back(v);
      loop.Cursor = p;
      loop.InsertAfterCursor(v);
      changed = true;
      continue;
    }
    p = q;
    if (p == loop.First) return;
  }
}

void CheckSplittable(const TSysModel& model) {
  if (model.Facets.Count == 0) throw Exception(kNoTriangles);
}

}  // namespace

int32_t CleanBoundaryLoop(TSysModel& Model, TSysEdgeVertexPtrList& Loop, int32_t Steps, bool& Changed, float Length) {
  if (!HasLoops(Model)) return 1;
  if (!Worked(Loop)) return 0;
  CutSpikes(Model, Loop);
  const int32_t steps = Steps < 1 ? 1 : Steps;
  const int32_t stages = Length == 0 ? 1 : steps;
  for (int32_t k = 1; k <= stages && Worked(Loop); ++k) {
    const float t = Length == 0 ? 0.0f : static_cast<float>(static_cast<double>(k) * Length / steps);
    while (Worked(Loop) && CollapseSweep(Model, Loop, t)) Changed = true;
  }
  return 0;
}

namespace {

int32_t SplitLongEdgesOfLoop(TSysModel& Model, TSysEdgeVertexPtrList& Loop, bool& Changed, float Length,
                             std::vector<TSysVertex*>* Made) {
  if (!HasLoops(Model)) return 1;
  // A loop that spike removal emptied has no edge left to split.
  if (!Worked(Loop)) return 0;
  CheckSplittable(Model);
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  SplitLoop(Model, Loop, Changed, Length, Made);
  return 0;
}

}  // namespace

int32_t SplitLongBoundaryEdges(TSysModel& Model, TSysEdgeVertexPtrList& Loop, bool& Changed, float Length) {
  return SplitLongEdgesOfLoop(Model, Loop, Changed, Length, nullptr);
}

void SplitAllLongBoundaryEdges(TSysModel& Model, bool& Changed, float Length) {
  if (!HasLoops(Model)) return;
  CheckSplittable(Model);
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysEdgeVertexPtrList* loop : Model.Boundaries) SplitLoop(Model, *loop, Changed, Length);
}

int32_t RegularizeBoundary(TSysModel& Model, TSysEdgeVertexPtrList& Loop, bool SmoothBefore, float CleanLength,
                           float SplitLength, bool SmoothAfter, float Quality, float FoldA, float FoldB,
                           bool CornerNormals) {
  (void)Quality, (void)FoldA, (void)FoldB;
  TBorrowedVertexFacetLinks links(Model);
  if (!HasLoops(Model)) return 1;
  RefuseSmoothing(SmoothBefore, SmoothAfter);
  // A facet's normal follows from its corners alone. A pass that collapsed
  // nothing moved no corner (spike removal only deletes), so the normals of
  // the recompute before it stand; the first one is made whatever the pass
  // did, since the normals found on entry may be stale.
  bool changed, first = true;
  do {
    changed = false;
    CleanBoundaryLoop(Model, Loop, kSteps, changed, CleanLength);
    if (changed || first) RecalcFacetNormals(Model);
    first = false;
  } while (changed);
  // Every facet that a split changes or makes has a corner that a split
  // made; the other facet normals are those of the last recompute, as no
  // corner has moved since.
  std::vector<TSysVertex*> made;
  do {
    changed = false;
    SplitLongEdgesOfLoop(Model, Loop, changed, SplitLength, &made);
  } while (changed);
  for (TSysVertex* v : made)
    for (TSysFacet* f : FacetsOf(v)) CalcFacetNormalPrecise(f, f->Normal);
  Model.RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/CornerNormals);
  return 0;
}

int32_t RegularizeAllBoundaries(TSysModel& Model, bool SmoothBefore, bool SmoothAfter, float CleanLength,
                                float SplitLength, float Quality, float FoldA, float FoldB) {
  (void)Quality, (void)FoldA, (void)FoldB;
  TBorrowedVertexFacetLinks links(Model);
  if (!HasLoops(Model)) return 1;
  RefuseSmoothing(SmoothBefore, SmoothAfter);
  bool changed;
  do {
    changed = false;
    for (TSysEdgeVertexPtrList* loop : Model.Boundaries) CleanBoundaryLoop(Model, *loop, kSteps, changed, CleanLength);
    RecalcFacetNormals(Model);
  } while (changed);
  RecalcFacetNormals(Model);
  do {
    changed = false;
    SplitAllLongBoundaryEdges(Model, changed, SplitLength);
  } while (changed);
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return 0;
}

namespace {

constinit THoleClosers gHoleClosers;

const THoleClosers& HoleClosers() {
  if (!gHoleClosers.CloseHoleLoop || !gHoleClosers.ExtendHolesModel || !gHoleClosers.CloseHolesModelC)
    throw Exception("Closing holes needs the hole closers of the mesh operations, and none are registered.");
  return gHoleClosers;
}

}  // namespace

void RegisterHoleClosers(const THoleClosers& Closers) { gHoleClosers = Closers; }

bool CloseModelHoles(TSysModel* Model, bool KeepLongest, bool PreserveSplines) {
  if (Model == nullptr || Model->Facets.Count == 0) return true;
  std::unique_ptr<TSysSplineList> splines;
  if (PreserveSplines && Model->Splines) {
    splines = std::make_unique<TSysSplineList>();
    splines->Assign(*Model->Splines, /*CopyModels=*/true);
  }
  std::unique_ptr<TSysObjectList> objects;
  if (Model->SysObjects) {
    objects = std::make_unique<TSysObjectList>();
    objects->Assign(*Model->SysObjects);
  }
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(Model, Model->Boundaries);
  if (Model->Boundaries.Count == 0) return true;
  TSysEdgeVertexPtrList* longest = nullptr;
  if (KeepLongest) LongestBoundaryLoop(Model, longest);
  // Closing may split and append loop records: the loops to close are the
  // ones there were at the start.
  std::vector<TSysEdgeVertexPtrList*> loops;
  for (TSysEdgeVertexPtrList* loop : Model->Boundaries) loops.push_back(loop);
  bool left = false;
  for (TSysEdgeVertexPtrList* loop : loops)
    if (loop != longest && !HoleClosers().CloseHoleLoop(Model, loop)) left = true;
  Model->Facets.AndFlags(254);
  bool result = true;
  if (left) {
    HoleClosers().ExtendHolesModel(Model, 1000000, 1, 0);
    HoleClosers().CloseHolesModelC(Model, KeepLongest);
    Model->BuildVertexFacetLinks(/*UsePool=*/true);
    BuildBoundaryLoops(Model, Model->Boundaries);
    result = KeepLongest ? Model->Boundaries.Count == 1 : Model->Boundaries.Count == 0;
  }
  if (splines) Model->Splines->Assign(*splines, /*CopyModels=*/true);
  if (objects) Model->SysObjects->Assign(*objects);
  return result;
}

bool CloseHoles(TSysModel* Model, bool KeepLongest, bool KeepSplines) {
  if (Model == nullptr) return false;
  CloseModelHoles(Model, KeepLongest, KeepSplines);
  return IsModelClosed(Model);
}

int32_t AppendVertexOnce(TSysModel& Model, TSysVertex* Vertex) {
  if (Vertex->Tag != 0) return -1;
  Model.AppendVertex(Vertex);
  Vertex->Tag = 11;
  return 0;
}

void RemoveSelectedFacets(TSysModel& Model) { RemoveSelectedFacetsLinked(Model, /*DeleteIsolated=*/true); }

void RemoveSelectedFacetsLinked(TSysModel& Model, bool DeleteIsolated) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  DeleteSelectedModelFacets(&Model, DeleteIsolated);
}
