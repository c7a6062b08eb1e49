// The facet checks of the mesh checks: the shared passes over the facet list
// and what each check does to one facet, with the contractions they repair
// by.

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckRun.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MessageSink.h"

namespace meshcheck {

namespace {

// Finds and repairs bad facets by running one check function over the facet list, again and again
// while a removing pass still changes something. An entry function builds a TCheckRun, sets its
// thresholds and hands a check to FacetPasses. Repairs go through DeleteFacet or Contract, which
// move the shared Cursor off facets about to vanish so that the list walk survives them. A check
// that repairs must also set Changed, or the next pass does not happen. Vertices that go are
// reported to the run, which lets RepairChain fix an attached chain.
constexpr int32_t kSmallPatchSides = 100;
// The feature limits of a small facet's contractions, given as cosines.
constexpr float kContractFacetCos = 0.99f;

// Two common corners amount to a common side, so this also holds for the triangle A, B, C itself.
bool SharesSide(const TSysFacet* F, TSysVertex* A, TSysVertex* B, TSysVertex* C) {
  return (F->HasVertex(A) + F->HasVertex(B) + F->HasVertex(C)) >= 2;
}

bool AllSidesInterior(const TSysFacet* F) {
  for (int k = 0; k < 3; ++k)
    if (ClassifyEdge(F->Vertex[k], F->Vertex[(k + 1) % 3]) != ecInterior) return false;
  return true;
}

}  // namespace

// Cursor is a reference into FacetWalk and the callback captures this, so a copied run would still
// act on the original; keep a run where it was built.
TCheckRun::TCheckRun(TSysModel* AModel, bool ARemove, bool AColour)
    : Model(AModel),
      Scratch(AModel),
      Remove(ARemove),
      Colour(AColour),
      FacetWalk(AModel->Facets),
      Cursor(FacetWalk.Next) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Scratch.OnVertexRemoving([this](TSysVertex* v) {
    RemovedVertices.push_back(v);
    // The successor is read from v itself, so this has to happen while v is still in the vertex
    // list.
    if (VertexWalkNext && *VertexWalkNext == v) *VertexWalkNext = syslist::NextIn(Model->Vertices, v);
  });
}

void TCheckRun::DeleteFacet(TSysFacet* F) {
  // F->Next cannot be read once F is deleted. If the new cursor is deleted later, that call moves
  // it on again.
  if (F == Cursor) Cursor = F->Next;
  Model->DeleteFacet(F, /*DeleteIsolatedVertices=*/true);
}

// Keep survives at position P. The parameter Remove hides the member of the same name here.
bool TCheckRun::Contract(TSysVertex* Keep, TSysVertex* Remove, const TVector3f& P) {
  TSysFacet *f1, *f2;
  GetCommonFacets(Keep, Remove, f1, f2);
  TSysFacet* const cursor = Cursor;
  // Up to two facets vanish with the edge, and they may follow each other in the list, so the
  // cursor has to pass both before the contraction.
  Cursor = FirstFacetNotIn(Cursor, f1, f2);
  int32_t result = -1;
  // The removal callback fills this list during ContractEdge; old entries would make RepairChain
  // act on vertices of an earlier contraction.
  RemovedVertices.clear();
  Model->ContractEdge(Keep, Remove, P, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
  if (result != 0) {
    // Nothing was contracted, so the skipped facets are still there and the walk must visit them.
    Cursor = cursor;
    return false;
  }
  LastKeep = Keep;
  RepairChain();
  return true;
}

void TCheckRun::CollectPatch(TSysFacet* F, int32_t Limit, std::vector<TSysFacet*>& Patch, bool& Complete) {
  // A deleting flood marks with its own bit, so that a counting flood's
  // marks are never mistaken for it.
  TScopedMarks<TSysFacet> reached(Remove ? wfMark80 : wfMark40);
  reached.Mark(F);
  std::vector<TSysFacet*> open{F};
  int32_t sides = 0;
  Complete = true;
  while (!open.empty() && Complete) {
    TSysFacet* f = open.back();
    open.pop_back();
    for (int k = 0; k < 3 && Complete; ++k) {
      TSysVertex *a = f->Vertex[k], *b = f->Vertex[(k + 1) % 3];
      if (ClassifyEdge(a, b) != ecInterior) continue;
      // A side between two reached facets is counted once from each. With a limit of 100, a patch
      // with 49 inner sides counts 98 and completes, while one with 50 reaches 100 and stops.
      if (++sides >= Limit) Complete = false;
      auto* across = FindNeighbourFacet(f, a, b);
      // MarkOnce lets a facet in just once, which ends the flood on closed surfaces and keeps
      // duplicates out of Patch.
      if (across && reached.MarkOnce(across->Facet)) open.push_back(across->Facet);
    }
  }
  // When Complete is false this is only part of the patch, so callers must not delete it.
  Patch = reached.Items;
}

void TCheckRun::RepairChain() {
  if (Chain == nullptr || RemovedVertices.empty()) return;
  auto removed = [&](const TSysVertex* v) {
    return std::find(RemovedVertices.begin(), RemovedVertices.end(), v) != RemovedVertices.end();
  };
  // With no survivor, the nodes of removed vertices are dropped from the chain.
  TSysVertex* survivor = LastKeep && !removed(LastKeep) ? LastKeep : nullptr;
  for (TSysVertexPtr* node : Chain->Nodes()) {
    if (!removed(node->Vertex)) continue;
    node->Vertex = survivor;
    // The kept vertex may already stand next to it in the chain.
    TSysVertexPtr* prev = node == Chain->First ? (Chain->Circular ? node->Prev : nullptr) : node->Prev;
    // In a chain P, K, R, Q where R was contracted into K, R's node now stands on K right after
    // K's own node, so it is dropped and P, K, Q remains. The test against node covers a closed
    // chain of one node, which is its own predecessor.
    if (survivor && !(prev && prev != node && prev->Vertex == survivor)) continue;
    // The walk's node moves on before its node is deleted, and becomes null when that was the last
    // one. CleanSliverFacetsAlongChain notices the change and stops using the old node.
    if (node == ChainNode) ChainNode = Chain->Count > 1 ? syslist::NextIn(*Chain, node) : nullptr;
    Chain->Delete(node);
  }
}

void TCheckRun::DeletePatch(TSysFacet* F) {
  std::vector<TSysFacet*> patch;
  bool complete;
  // The whole patch is gathered before the first deletion, because the flood needs the links
  // between its facets.
  CollectPatch(F, INT32_MAX, patch, complete);
  for (TSysFacet* f : patch) DeleteFacet(f);
}

void TCheckRun::FacetPasses(void (TCheckRun::*Check)(TSysFacet*)) {
  Counter = 0;
  Changed = false;
  do {
    Changed = false;
    for (TSysFacet* f : FacetWalk) {
      // This deletion does not set Changed, so by itself it causes no further pass.
      if (HasCoincidentCorners(f))
        DeleteFacet(f);
      else if (Filter == 0 || (Filter & f->Flags))
        (this->*Check)(f);
    }
  } while (Remove && Changed);
  // Contractions can bring corners together on facets the last pass had already gone by, so they
  // are swept up here.
  if (Remove)
    for (TSysFacet* f : FacetWalk)
      if (HasCoincidentCorners(f)) DeleteFacet(f);
}

void TCheckRun::CheckComplex(TSysFacet* F) {
  for (int k = 0; k < 3; ++k) {
    if (ClassifyEdge(F->Vertex[k], F->Vertex[(k + 1) % 3]) != ecNonManifold) continue;
    std::vector<TSysFacet*> patch;
    bool small;
    CollectPatch(F, kSmallPatchSides, patch, small);
    // The flood does not cross the side shared by three facets, so each sheet is judged alone: a
    // flap of ten facets goes while the large surfaces it touches stay.
    if (!small) continue;
    if (Remove) {
      for (TSysFacet* f : patch) DeleteFacet(f);
      Changed = true;
      // F was in the patch and no longer exists, so its other sides must not be looked at.
      return;
    }
    ++Counter;
    if (Colour) F->SetColor(kCheckColourComplex);
  }
}

void TCheckRun::CheckHanging(TSysFacet* F) {
  const TSysRef<TSysVertex>* c = F->Vertex;
  const bool lone = FacetCountOf(c[0]) == 1 && FacetCountOf(c[1]) == 1 && FacetCountOf(c[2]) == 1;
  for (int k = 0; k < 3; ++k) {
    TSysVertex *a = c[k], *b = c[(k + 1) % 3], *p = c[(k + 2) % 3];
    if (lone || ClassifyEdge(a, b) != ecBoundary) continue;
    // When this lets one side through, all three sides are open, so a counted facet adds 3 to
    // Counter.
    if (CountCommonFacets(a, p) > 1 || CountCommonFacets(b, p) > 1) continue;
    if (Remove) {
      DeletePatch(F);
      Changed = true;
      return;
    }
    ++Counter;
    if (Colour) F->SetColor(kCheckColourHanging);
  }
}

void TCheckRun::CheckSliver(TSysFacet* F) {
  const TSysRef<TSysVertex>* c = F->Vertex;
  float len2[3];
  for (int k = 0; k < 3; ++k) len2[k] = VectorSqrLength3f(VectorSub3f(c[(k + 1) % 3]->Position(), c[k]->Position()));
  const float sum = len2[0] + len2[1] + len2[2];
  // Squared sides summing to 1e-5 or less count as quality 0 without calling FacetQuality.
  const float quality = sum <= 1e-5f ? 0.0f : FacetQuality(F);
  if (quality > Ratio) return;
  if (!Remove) {
    ++Counter;
    if (Colour) F->SetColor(kCheckColourSliver);
    return;
  }
  // Side k runs from corner k to corner k + 1, and ties keep the lower index. Squared lengths 100,
  // 98 and 1 give k = 2, the side from c[2] to c[0].
  int k = 0;
  if (len2[1] < len2[k]) k = 1;
  if (len2[2] < len2[k]) k = 2;
  TSysVertex *a = c[k], *b = c[(k + 1) % 3];
  // The end that moves is the one tested: b onto a first, then a onto b. If features hold both,
  // the sliver stays.
  if (CanMoveVertexAlongFeatures(b, a, LineCos, CreaseCos))
    ContractVertexPair(a, b);
  else if (CanMoveVertexAlongFeatures(a, b, LineCos, CreaseCos))
    ContractVertexPair(b, a);
}

void TCheckRun::CheckSmall(TSysFacet* F) {
  if (FacetArea(F) >= SmallArea) return;
  if (Remove) {
    // The first contraction takes the shortest side: a small facet may be a
    // needle, whose long side no contraction is allowed to close.
    const TSysRef<TSysVertex>* c = F->Vertex;
    int k = 0;
    float shortest = VectorSqrLength3f(VectorSub3f(c[1]->Position(), c[0]->Position()));
    for (int i = 1; i < 3; ++i) {
      const float l = VectorSqrLength3f(VectorSub3f(c[(i + 1) % 3]->Position(), c[i]->Position()));
      if (l < shortest) shortest = l, k = i;
    }
    ContractFacet(c[k], c[(k + 1) % 3], c[(k + 2) % 3]);
    return;
  }
  ++Counter;
  if (Colour) F->SetColor(kCheckColourSmall);
}

void TCheckRun::CheckPlanarSliver(TSysFacet* F) {
  TSysVertex *a, *b;
  if (LongestEdge(F, a, b) <= LongSide || !AllSidesInterior(F)) return;
  const TVector3d normal = FacetCross(F);
  TSysVertex* flat = nullptr;
  for (TSysVertex* corner : F->Vertex) {
    bool passes = true;
    for (TSysFacet* g : FacetsOf(corner)) {
      // One open or non-manifold side near any corner rules out the whole facet, not just that
      // corner.
      if (!AllSidesInterior(g)) return;
      // Rounding can push the dot past 1, where acos gives NaN; the comparison would then be false
      // and the corner would pass unchecked.
      if (std::acos(std::clamp(UnitDot(FacetCross(g), normal), -1.0, 1.0)) > AngleLimit) passes = false;
    }
    // If several corners pass, the last one is taken.
    if (passes) flat = corner;
  }
  if (flat == nullptr) return;

  // The partner lies farthest from all the corners around the flat one.
  std::vector<TSysVertex*> around;
  for (TSysFacet* g : FacetsOf(flat))
    for (TSysVertex* c : g->Vertex)
      if (std::find(around.begin(), around.end(), c) == around.end()) around.push_back(c);
  TSysVertex* partner = nullptr;
  double farthest = -1;
  for (TSysVertex* c : around) {
    double sum = 0;
    for (TSysVertex* d : around) sum += VertexDistance(c, d);
    if (sum > farthest) {
      farthest = sum;
      partner = c;
    }
  }
  // The flat vertex is among the candidates itself, so it can come out as its own partner.
  if (partner == nullptr || SameVertexPosition(partner, flat)) return;
  if (!Remove) {
    ++Counter;
    if (Colour) F->SetColor(kCheckColourPlanarSliver);
    return;
  }
  // The flat vertex is the one kept, but it takes the partner's position, so the surface loses the
  // flat point and keeps the far one.
  if (Contract(flat, partner, partner->Position())) Changed = true;
}

// The first try is not tested against the features here; CheckSliver asks before calling. The
// second try moves Keep instead, so it has its own test.
bool TCheckRun::ContractVertexPair(TSysVertex* Keep, TSysVertex* Remove) {
  const bool before = Changed;
  Changed = true;
  if (!Contract(Keep, Remove, Keep->Position()) &&
      !(CanMoveVertexAlongFeatures(Keep, Remove, LineCos, CreaseCos) && Contract(Keep, Remove, Remove->Position()))) {
    // Putting the old value back keeps an earlier repair's true from being lost.
    Changed = before;
    return false;
  }
  Model->CalcVertexCornerNormals(Keep, CreaseCosine(*Model));
  return true;
}

bool TCheckRun::ContractFacet(TSysVertex* V0, TSysVertex* V1, TSysVertex* V2) {
  if (SameVertexPosition(V0, V1)) {
    MessageDlgWide("Check ContractFacet", TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  while (Cursor && SharesSide(Cursor, V0, V1, V2)) Cursor = Cursor->Next;
  bool contracted = false;
  TVector3f mid;
  VertexMidPoint(V0, V1, mid);
  // Both ends shift to the midpoint, so both must be free to move. The limit 0.99 allows a turn of
  // about 8 degrees.
  if (CanMoveVertexAlongFeatures(V0, V1, kContractFacetCos, kContractFacetCos) &&
      CanMoveVertexAlongFeatures(V1, V0, kContractFacetCos, kContractFacetCos) && Contract(V0, V1, mid))
    contracted = true;
  TSysVertex* w = nullptr;
  // The vertex is searched for by position among V2's neighbours. With V0 at (0,0,0) and V1 at
  // (2,0,0) it is the one at (1,0,0); normally none is there if the first contraction was refused,
  // and the second step is skipped.
  for (TSysFacet* f : FacetsOf(V2))
    for (TSysVertex* c : f->Vertex)
      if (!w && SamePosition(c->Position(), mid)) w = c;
  if (w && !SameVertexPosition(w, V2) && CanMoveVertexAlongFeatures(w, V2, kContractFacetCos, kContractFacetCos) &&
      Contract(V2, w, V2->Position()))
    contracted = true;
  if (contracted) Changed = true;
  return contracted;
}

void TCheckRun::SetSliverThresholds(float ARatio, float LineParam, float CreaseParam) {
  Ratio = ClampUnitParam(ARatio, 0.3f);
  // Maps 0 to 1 onto the cosines -1 to 1: 0.99 becomes 0.98, 0.5 becomes 0.
  LineCos = (ClampUnitParam(LineParam, 0.99f) - 0.5f) * 2;
  CreaseCos = (ClampUnitParam(CreaseParam, 0.99f) - 0.5f) * 2;
}

}  // namespace meshcheck

using namespace meshcheck;

int32_t CheckComplexFacets(TSysModel* Model, bool Remove, bool Colour) {
  TCheckRun run(Model, Remove, Colour);
  run.FacetPasses(&TCheckRun::CheckComplex);
  return Remove ? 0 : run.Counter;
}

int32_t CheckInvalidBoundaryEdges(TSysModel* Model, bool Remove, bool Colour) {
  TCheckRun run(Model, Remove, Colour);
  run.FacetPasses(&TCheckRun::CheckHanging);
  return Remove ? 0 : run.Counter;
}

int32_t CleanSliverFacets(TSysModel* Model, bool Remove, bool Colour, const TSliverParams& Params) {
  TCheckRun run(Model, Remove, Colour);
  run.SetSliverThresholds(Params.Ratio, Params.LineParam, Params.CreaseParam);
  run.Filter = Params.Filter;
  run.FacetPasses(&TCheckRun::CheckSliver);
  return Remove ? 0 : run.Counter;
}

int32_t CheckSmallFacets(TSysModel* Model, bool Remove, bool Colour, float SizeParam) {
  TCheckRun run(Model, Remove, Colour);
  // At 1 the divisor would vanish and every facet would count as small.
  const float size = std::min(ClampUnitParam(SizeParam, 0.5f), 0.99f);
  float mean, deviation;
  // The lengths are measured once, so the threshold stays put while removing passes change the
  // mesh.
  Model->Facets.GetEdgeLengthStats(mean, deviation);
  // Mean 3, deviation 1 and size 0.5 give 0.5 * 4 / 500 = 0.004; size 0.99 raises that to 0.2.
  // Equal mean and deviation give 0, and then no facet counts as small.
  run.SmallArea = 0.5f * (mean - deviation) * (mean - deviation) / (1000 * (1 - size));
  run.FacetPasses(&TCheckRun::CheckSmall);
  return Remove ? 0 : run.Counter;
}

int32_t CheckPlanarSlivers(TSysModel* Model, bool Remove, bool Colour, float AngleParam) {
  TCheckRun run(Model, Remove, Colour);
  // The angle is in radians and capped at 1, about 57 degrees.
  run.AngleLimit = ClampUnitParam(AngleParam, 0.1f);
  float mean;
  Model->Facets.GetMeanEdgeLength(mean);
  run.LongSide = 2 * mean;
  run.FacetPasses(&TCheckRun::CheckPlanarSliver);
  return Remove ? 0 : run.Counter;
}

bool ContractVertexPair(TSysModel* Model, TSysVertex* Keep, TSysVertex* Remove, float LineCos, float CreaseCos) {
  TCheckRun run(Model, /*ARemove=*/true, /*AColour=*/false);
  // These limits are cosines already and do not go through the mapping in SetSliverThresholds.
  run.LineCos = LineCos;
  run.CreaseCos = CreaseCos;
  return run.ContractVertexPair(Keep, Remove);
}

bool ContractFacet(TSysModel* Model, TSysVertex* V0, TSysVertex* V1, TSysVertex* V2) {
  TCheckRun run(Model, /*ARemove=*/true, /*AColour=*/false);
  return run.ContractFacet(V0, V1, V2);
}
