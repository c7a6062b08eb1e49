// Advancing-front meshing of point clouds.

#include "scanproc/wyTriangulateComponentB.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuStartVertexUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TwyTriangulateComponentB);

namespace {

constexpr char kInvalidPoint[] = "The point cloud holds a point with an invalid coordinate.";
// Points closer than this are one point for the tests below.
constexpr double kCoincident = 1e-9;

TVector3d P3(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

// Unit vector, or zero for a vector too short to have a direction.
TVector3d Unit(const TVector3d& V) {
  const double len = VectorLength3d(V);
  // Written as a negation so that a length that is not a number gives zero too.
  if (!(len > kCoincident)) return {0, 0, 0};
  return VectorScale3d(V, 1 / len);
}

// Taken from the corner positions, not from the stored Normal; zero for a facet whose corners lie
// on one line.
TVector3d FacetNormal(const TSysFacet* F) {
  return Unit(
      VectorCross3d(VectorSub3d(P3(F->Vertex[1]), P3(F->Vertex[0])), VectorSub3d(P3(F->Vertex[2]), P3(F->Vertex[0]))));
}

// The facets of the edge A-B (counted over A's facet links), and the first.
int32_t EdgeFacets(const TSysVertex* A, const TSysVertex* B, TSysFacet** First = nullptr) {
  // 0 means a free edge, 1 an open one and 2 a full one. The count relies on A's facet links,
  // which Prepare builds.
  int32_t n = 0;
  if (First) *First = nullptr;
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B)) {
      if (n == 0 && First) *First = f;
      ++n;
    }
  return n;
}

// Unit V without its component along Axis, zero when nothing is left.
TVector3d ProjectedUnit(const TVector3d& V, const TVector3d& Axis) {
  return Unit(VectorSub3d(V, VectorScale3d(Axis, VectorDot3d(V, Axis))));
}

bool Finite(const TSysVertex* V) { return std::isfinite(V->X) && std::isfinite(V->Y) && std::isfinite(V->Z); }

}  // namespace

// In a ring Next and Prev run on across the ends, which Step relies on when it follows them
// without a test.
TwyTriangulateComponentB::TwyTriangulateComponentB() { Front.SetCircular(true); }

TwyTriangulateComponentB::~TwyTriangulateComponentB() = default;

void TwyTriangulateComponentB::DeclareProperties(TPropertyTable<TwyTriangulateComponentB>& p) {
  WB_FIELD(MaxVertexDist);
  WB_FIELD(UseScanNormals);
  WB_FIELD(ScanNormalDotThreshold);
}

// Null for vertices that Prepare found closed, as they get no neighbour list; callers must test
// for it.
TwyVertexTriangulateData* TwyTriangulateComponentB::DataOf(const TSysVertex* V) const {
  auto it = data_.find(V);
  return it == data_.end() ? nullptr : it->second.get();
}

// A node stands for the front edge from its vertex to the next node's vertex, and its Tag belongs
// to that edge. A vertex may have several nodes, so nodes are added and removed only through these
// helpers, which keep FrontNodes in step with the ring.
TSysVertexPtr* TwyTriangulateComponentB::AppendNode(TSysVertex* V) {
  TSysVertexPtr* node = Front.Add(V);
  if (TwyVertexTriangulateData* d = DataOf(V)) d->FrontNodes.push_back(node);
  return node;
}

TSysVertexPtr* TwyTriangulateComponentB::InsertNode(TSysVertexPtr* After, TSysVertex* V) {
  Front.Cursor = After;
  Front.InsertAfterCursor(V);
  TSysVertexPtr* node = After->Next;
  if (TwyVertexTriangulateData* d = DataOf(V)) d->FrontNodes.push_back(node);
  return node;
}

void TwyTriangulateComponentB::DeleteNode(TSysVertexPtr* Node) {
  if (TwyVertexTriangulateData* d = DataOf(Node->Vertex))
    d->FrontNodes.erase(std::remove(d->FrontNodes.begin(), d->FrontNodes.end(), Node), d->FrontNodes.end());
  // Current must leave the node before it is deleted; it moves on to the next one, or to null when
  // the ring becomes empty.
  if (Current == Node) Current = Front.Count > 1 ? Node->Next : nullptr;
  Front.Delete(Node);
}

void TwyTriangulateComponentB::CloseVertex(TSysVertex* V) {
  V->Flags |= kClosed;
  const TwyVertexTriangulateData* d = DataOf(V);
  // A vertex where the front touches itself can still have another node, and then it keeps
  // kOnFront.
  if (d == nullptr || d->FrontNodes.empty()) V->Flags &= ~kOnFront;
}

// The front runs A to B as the facet behind it does; the corner order A, Apex, B runs that edge
// backwards, so both facets face the same way. The new edges A to Apex and Apex to B again run
// with their facet.
TSysFacet* TwyTriangulateComponentB::AddFrontFacet(TSysModel& Model, TSysVertex* A, TSysVertex* Apex, TSysVertex* B) {
  TSysFacet* f = Model.AddFacet(A, Apex, B);
  const TVector3f n = Vector3dTo3f(FacetNormal(f));
  f->Normal = n;
  for (TVector3f& c : f->CornerNormals) c = n;
  Apex->Flags |= kOnFront;
  return f;
}

void TwyTriangulateComponentB::Prepare(TSysModel& Model, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  // Checked before anything is cleared, so a bad point leaves the earlier front and the model's
  // flags as they were.
  for (TSysVertex* v : Model.Vertices)
    if (!Finite(v)) throw Exception(kInvalidPoint);
  Front.Clear();
  data_.clear();
  Current = nullptr;
  seed_ = nullptr;
  StallCounter = 0;

  // The links must come first: the flags below and EdgeFacets walk the facets of a vertex.
  Model.BuildVertexFacetLinks(true);
  Model.FindBoundaries();
  for (TSysVertex* v : Model.Vertices) {
    v->Flags &= ~(kOnFront | kClosed | kClassified);
    if (FacetCountOf(v) == 0) continue;
    // A fan corner met in only one facet lies on an open edge.
    std::vector<std::pair<const TSysVertex*, int32_t>> corners;
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* c : f->Vertex) {
        if (c == v) continue;
        auto it = std::find_if(corners.begin(), corners.end(), [c](const auto& e) { return e.first == c; });
        if (it == corners.end())
          corners.emplace_back(c, 1);
        else
          ++it->second;
      }
    // In a closed fan of six facets each of the six outer corners is met twice; with one facet
    // taken out, two corners are met once and the vertex is open.
    const bool open = std::any_of(corners.begin(), corners.end(), [](const auto& e) { return e.second == 1; });
    v->Flags |= open ? kOnFront : kClosed;
  }

  // Neighbour lists of every point that is not closed.
  TSearch3D search;
  const int32_t total = std::max<int32_t>(1, Model.Vertices.Count);
  if (search.BuildForVertices(Model, false) == 0) {
    TList list;
    int32_t done = 0;
    for (TSysVertex* v : Model.Vertices) {
      if (Gauge && done % 100 == 0)
        Gauge->SetProgress(ProgressFrom + int32_t(int64_t(ProgressTo - ProgressFrom) * done / total));
      ++done;
      // A closed vertex takes no new facet and needs no list. It can still appear in the lists of
      // others, where BestThirdPoint passes over it.
      if (v->Flags & kClosed) continue;
      auto d = std::make_unique<TwyVertexTriangulateData>();
      search.FindNeighbours(v->Position(), MaxVertexDist, list, v, true, 60);
      for (void* item : list) d->Neighbours.push_back(static_cast<TSysVertex*>(item));
      data_[v] = std::move(d);
    }
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);

  // The front: the boundary loops one after the other, each run so that its
  // edges have their facet's orientation (the new facets then agree).
  int32_t loops = 0;
  for (TSysEdgeVertexPtrList* l = Model.Boundaries.First; l; l = l->NextLoop) ++loops;
  for (TSysEdgeVertexPtrList* l = Model.Boundaries.First; l; l = l->NextLoop) {
    if (l->Count < 2) continue;
    std::vector<TSysVertex*> pts;
    for (TSysVertex* v : *l) pts.push_back(v);
    TSysFacet* f = nullptr;
    if (EdgeFacets(pts[0], pts[1], &f) > 0) {
      const int32_t i = f->IndexOfVertex(pts[0]);
      // The first edge decides for the whole loop: if its facet runs from pts[1] to pts[0], the
      // loop was listed against the facets.
      if (f->Vertex[(i + 1) % 3] != pts[1]) std::reverse(pts.begin(), pts.end());
    }
    for (TSysVertex* v : pts) AppendNode(v);
    // All loops share one ring, so each repeats its first vertex to get its last edge: A B C and D
    // E F become A B C A D E F D. The repeated nodes are closed, because the steps from A to D and
    // from D to A are no edges of the mesh.
    if (loops > 1) AppendNode(pts[0])->Tag = kNodeClosed;
  }
}

bool TwyTriangulateComponentB::Start(TSysModel& Model) {
  StallCounter = 0;
  // An existing boundary is continued; a seed facet is made only for a cloud without one.
  if (Front.Count > 0) {
    Current = Front.LastNode();
    return true;
  }
  TSysVertex* seed = FindStartVertex(Model, EyePoint, ViewDirection, 100);
  const TwyVertexTriangulateData* d = seed ? DataOf(seed) : nullptr;
  // The second corner is the first neighbour off the line through the seed
  // and the first one: the nearest two may lie on one line (a regular grid).
  TSysVertex* v1 = nullptr;
  TSysVertex* v2 = nullptr;
  if (d && d->Neighbours.size() >= 2) {
    const TVector3d s = P3(seed);
    for (TSysVertex* n : d->Neighbours) {
      const TVector3d u = Unit(VectorSub3d(P3(n), s));
      if (VectorLength3d(u) == 0) continue;
      if (v1 == nullptr) {
        v1 = n;
        continue;
      }
      const TVector3d u1 = Unit(VectorSub3d(P3(v1), s));
      // The length is the sine of the angle between the two directions, so neighbours within about
      // 6 degrees of the line, on either side of the seed, are passed over.
      if (VectorLength3d(VectorCross3d(u1, u)) > 0.1) {
        v2 = n;
        break;
      }
    }
  }
  if (v2 == nullptr) {
    if (ShowStartFailure) MessageDlgWide(kNoStartText, TMsgDlgType::mtError, mbOK);
    return false;
  }
  const TVector3d n = VectorCross3d(VectorSub3d(P3(v1), P3(seed)), VectorSub3d(P3(v2), P3(seed)));
  // Swapping turns the seed facet so that its normal points against ViewDirection; the facets
  // added later take over this side.
  if (VectorDot3d(n, Vector3fTo3d(ViewDirection)) > 0) std::swap(v1, v2);
  // Kept as the stand-by facet from which BestThirdPoint takes its plane when an edge has none.
  seed_ = AddFrontFacet(Model, seed, v1, v2);
  for (TSysVertex* v : {seed, v1, v2}) {
    v->Flags |= kOnFront;
    AppendNode(v);
  }
  Current = Front.LastNode();
  return true;
}

// Handles one front edge per call and returns false when there is nothing left to do. A new facet
// or a removed node resets StallCounter, so the work ends after a full round of the ring without a
// change.
bool TwyTriangulateComponentB::Step(TSysModel& Model) {
  if (Front.Count < 3 || StallCounter >= Front.Count) return false;
  ++StallCounter;
  TSysVertexPtr* N = Current ? Current : Front.LastNode();
  TSysVertexPtr* next = nullptr;
  TSysVertex* a = N->Vertex;
  TSysVertex* b = N->Next->Vertex;
  TSysFacet* F = nullptr;
  const int32_t facets = EdgeFacets(a, b, &F);
  if (facets < 2 && N->Tag != kNodeClosed && VectorLength3d(VectorSub3d(P3(b), P3(a))) <= MaxVertexDist) {
    TSysVertex* apex = nullptr;
    float score = 0;
    // In a ring of three nodes Prev->Prev is Next itself, so this test would hold every time and
    // cover a lone seed facet with a second one on the same points. That is why the count is
    // tested first.
    if (Front.Count > 3 && N->Prev->Prev->Vertex == b)
      apex = N->Prev->Vertex;  // an ear: the last facet of a three-edge hole
    else if (Front.Count < 4)
      apex = BestThirdPoint(N, F, score);
    else if (N->Next->Next->Next->Vertex == a)
      apex = N->Next->Next->Vertex;
    else
      apex = BestThirdPoint(N, F, score);

    bool accepted = apex != nullptr;
    // A third facet on an edge would make the mesh branch there; only a point already on the front
    // can have such full edges.
    if (accepted && (apex->Flags & kOnFront) && (EdgeFacets(a, apex) >= 2 || EdgeFacets(b, apex) >= 2))
      accepted = false;
    if (accepted) {
      TSysVertexPtr* succ = N->Next;
      if (apex == N->Prev->Vertex) {
        TSysVertexPtr* pred = N->Prev;
        // The facet fills the corner at a: the edges from pred to a and from a to b become one
        // from pred to b. Node N goes, and pred starts afresh because its edge is new.
        AddFrontFacet(Model, a, apex, b);
        DeleteNode(N);
        CloseVertex(a);
        pred->Tag = 0;
        next = succ;
      } else if (apex == succ->Next->Vertex) {
        // The mirror case: b is filled in, its node goes, and N now stands for the edge from a to
        // apex.
        AddFrontFacet(Model, a, apex, b);
        DeleteNode(succ);
        CloseVertex(b);
        N->Tag = 0;
        next = N->Next;
      } else if (apex->Flags & kClosed) {
        accepted = false;
      } else {
        AddFrontFacet(Model, a, apex, b);
        // N keeps the edge from a to apex and the new node gets apex to b, where the work goes on.
        // An apex already on the front gets one more node, so the front touches itself there.
        next = InsertNode(N, apex);
      }
    }
    if (accepted) {
      StallCounter = 0;
    } else {
      // A failed edge is tried again in later rounds, as new facets nearby can change the answer.
      // From 0 the tenth failure brings Tag to 20 and closes the edge.
      N->Tag += 2;
      if (N->Tag > 19) N->Tag = kNodeClosed;
      next = N->Next;
    }
  } else {
    // The edge is full, too long or closed before, so it is given up for good.
    N->Tag = kNodeClosed;
    TSysVertexPtr* pred = N->Prev;
    TSysVertexPtr* succ = N->Next;
    next = succ;
    if (pred->Vertex == succ->Vertex && pred != succ) {
      // A spike of the front: out and back along one edge.
      DeleteNode(N);
      // With the nodes b, a, b, c both the first b and a go, which leaves b, c. The test pred !=
      // succ keeps a ring of two nodes out of this.
      DeleteNode(pred);
      StallCounter = 0;
    } else if (pred->Tag == kNodeClosed) {
      if (facets >= 2) CloseVertex(a);
      DeleteNode(N);
      StallCounter = 0;
    }
  }
  Current = Front.Count > 0 ? next : nullptr;
  return true;
}

// The lowest score wins. Each candidate's Value keeps its score or a negative number for the test
// that dropped it, so the choice can be looked up on the vertices afterwards.
TSysVertex* TwyTriangulateComponentB::BestThirdPoint(TSysVertexPtr* FrontNode, TSysFacet* Facet, float& Score) {
  Score = 0;
  if (FrontNode == nullptr || FrontNode->Tag == kNodeClosed) return nullptr;
  TSysFacet* F = Facet ? Facet : seed_;
  if (F == nullptr) return nullptr;
  TSysVertex* a = FrontNode->Vertex;
  TSysVertex* b = FrontNode->Next->Vertex;
  const TVector3d pa = P3(a), pb = P3(b);
  const TVector3d ab = VectorSub3d(pb, pa);
  const double abLen = VectorLength3d(ab);
  const TVector3d fn = FacetNormal(F);
  const TVector3d e = Unit(ab);
  // Lies in the facet's plane and points away from it, provided the facet runs from a to b: for a
  // = (0,0), b = (1,0), a third corner (0,1) and a normal along +Z, it is (0,-1).
  const TVector3d o = Unit(VectorCross3d(ab, fn));
  if (!(abLen > kCoincident) || VectorLength3d(o) == 0) return nullptr;
  const TVector3d m = VectorScale3d(VectorAdd3d(pa, pb), 0.5);
  const TVector3d view = Unit(Vector3fTo3d(ViewDirection));
  const TwyVertexTriangulateData* da = DataOf(a);
  const TwyVertexTriangulateData* db = DataOf(b);

  std::vector<TSysVertex*> candidates;
  for (const TwyVertexTriangulateData* d : {da, db})
    if (d)
      for (TSysVertex* k : d->Neighbours)
        if (k != a && k != b && std::find(candidates.begin(), candidates.end(), k) == candidates.end())
          candidates.push_back(k);

  // The facet at corner C that holds P, else F.
  auto sideNormal = [&](TSysVertex* C, TSysVertex* P) {
    TSysFacet* g = nullptr;
    EdgeFacets(C, P, &g);
    return g ? FacetNormal(g) : fn;
  };

  // True when K, seen from the edge end C along Along, lies beyond a front
  // edge that leaves C on the open side: the predecessor's edge at a (AtStart),
  // the successor's at b. Only front nodes whose edge there is not closed count.
  auto beyondNeighbourEdge = [&](TSysVertex* C, const TVector3d& pc, const TVector3d& kc, const TVector3d& Along,
                                 const TSysVertex* K, bool AtStart) {
    const TwyVertexTriangulateData* dc = DataOf(C);
    if (dc == nullptr) return false;
    for (TSysVertexPtr* node : dc->FrontNodes) {
      const TSysVertexPtr* other = AtStart ? node->Prev : node->Next;
      // The edge that reaches C belongs to the node before it and the edge that leaves C to C's
      // own node, hence the two places for the Tag.
      if ((AtStart ? other->Tag : node->Tag) == kNodeClosed || other->Vertex == K) continue;
      const TVector3d u = Unit(VectorSub3d(P3(other->Vertex), pc));
      if (!(VectorDot3d(o, u) > 0.01)) continue;
      const TVector3d gn = sideNormal(C, other->Vertex);
      if (!(VectorDot3d(view, gn) > 0.3)) continue;
      // A smaller cosine is a wider angle from the edge: with the neighbouring front edge at 60
      // degrees (0.5) and K at 120 (-0.5), a facet to K would cross that edge.
      if (VectorDot3d(ProjectedUnit(kc, gn), Along) < VectorDot3d(u, Along)) return true;
    }
    return false;
  };

  TSysVertex* best = nullptr;
  double bestScore = 1000;
  for (TSysVertex* k : candidates) {
    if (k->Flags & kClosed) {
      k->Value = -1;
      continue;
    }
    const TVector3d pk = P3(k);
    const TVector3d ka = Unit(VectorSub3d(pk, pa));
    const TVector3d kb = Unit(VectorSub3d(pk, pb));
    const TVector3d km = Unit(VectorSub3d(pk, m));
    // 1. the scan normal agrees with the new facet
    k->Value = -2;
    if (UseScanNormals) {
      const auto* scan = dynamic_cast<const TScanData*>(k->Data.Get());
      if (scan) {
        const TVector3d s = Vector3fTo3d(scan->ScanDirection);
        // A direction that is not close to unit length, such as one left at zero, is not tested.
        // The cross product is the normal the facet a, k, b would get.
        if (std::fabs(VectorDot3d(s, s) - 1) <= 0.01 &&
            !(VectorDot3d(s, Unit(VectorCross3d(ka, e))) > ScanNormalDotThreshold))
          continue;
      }
    }
    // 2. in front of the edge, away from its facet
    k->Value = -3;
    const TVector3d w = ProjectedUnit(km, e);
    // Seen along the edge, 1 is straight on, 0 is at right angles to the facet and -1 is folded
    // back onto it; only the last 26 degrees or so before a full fold are refused.
    if (VectorLength3d(w) == 0 || !(VectorDot3d(o, w) > -0.9)) continue;
    // 3. not on the edge's line beyond its ends (nor on an end)
    k->Value = -4;
    if (VectorLength3d(ka) == 0 || VectorLength3d(kb) == 0) continue;
    // Drops points within about 26 degrees of the edge's extension at either end, which would give
    // a sliver.
    if (!(VectorDot3d(VectorScale3d(e, -1), ka) < 0.9 && VectorDot3d(e, kb) < 0.9)) continue;
    // 4. not beyond the neighbouring front edges at a and at b
    k->Value = -5;
    if (beyondNeighbourEdge(a, pa, ka, e, k, true)) continue;
    k->Value = -6;
    if (beyondNeighbourEdge(b, pb, kb, VectorScale3d(e, -1), k, false)) continue;
    // 5. a front point must lie clearly ahead of the edge
    k->Value = -7;
    const double ahead = VectorDot3d(o, km);
    // A front point must lie within about 84 degrees of straight ahead, while a free point may
    // also lie beside or behind the edge's midpoint.
    if ((k->Flags & kOnFront) && ahead <= 0.1) continue;
    // 6. short, ahead and well-shaped
    const double ow = VectorDot3d(o, w) + 1;
    if (!(ahead + 1 > 1e-12)) {
      k->Value = -8;
      continue;
    }
    // For an edge of length 1 and a point 0.87 from its midpoint, straight ahead gives 0.87 / (2 *
    // 1 * 4), about 0.11; at right angles to the facet it gives 0.87. Folding thus costs far more
    // than distance.
    const double score = VectorLength3d(VectorSub3d(m, pk)) / ((ahead + 1) * abLen * ow * ow);
    if (!(score < 1000)) {
      k->Value = -8;
      continue;
    }
    k->Value = float(score);
    // On a tie the earlier candidate stays, and the neighbours of a come before those of b.
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  if (best) Score = float(bestScore);
  return best;
}
