#include "meshops/VertexTypeDataUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The least score a chord may have: see FindLoopSplit.
constexpr double kMinChordScore = 1e-4;

uint8_t TypeOf(const TSysVertex* V) {
  const TVertexTypeDataVertex* d = VertexTypeData(V);
  return d ? d->VertexType : vtUnset;
}

void SetType(TSysVertex* V, uint8_t Type) {
  if (TVertexTypeDataVertex* d = VertexTypeData(V)) d->VertexType = Type;
}

void MakeComplex(TSysVertex* V) {
  SetType(V, vtComplex);
  V->VertexColor = kVertexColourComplex;
}

// A side's class raises an end's type: boundary and complex win over
// interior, complex over boundary.
void Raise(TSysVertex* V, uint8_t SideClass) {
  TVertexTypeDataVertex* d = VertexTypeData(V);
  if (d == nullptr) return;
  const uint8_t t = d->VertexType;
  if (t == vtUnset || t == vtInterior || (t == vtBoundary && SideClass != ecInterior)) d->VertexType = SideClass;
}

// The facet's corners as 2 x its area along its normal, in double.
TVector3d Cross(const TSysFacet* F) {
  const TVector3d p0 = Vector3fTo3d(F->Vertex[0]->Position());
  return VectorCross3d(VectorSub3d(Vector3fTo3d(F->Vertex[1]->Position()), p0),
                       VectorSub3d(Vector3fTo3d(F->Vertex[2]->Position()), p0));
}

TVector3d AreaNormalSum(const TSysVertex* V) {
  TVector3d s{};
  for (TSysFacet* f : FacetsOf(V)) s = VectorAdd3d(s, Cross(f));
  return s;
}

bool HasFacetOver(TSysVertex* A, TSysVertex* B, TSysVertex* C) {
  if (!HasFacetLinks(A)) return false;
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B) && f->HasVertex(C)) return true;
  return false;
}

// One walk along the rim from Start: Step 1 takes the corner after the
// current vertex in each facet's winding and puts it in front, Step 2 the
// corner before it and appends it.
bool WalkRim(TSysVertex* Start, TSysVertexPtrList& Loop, int Step) {
  std::unordered_set<const TSysVertex*> inLoop{Start};
  TSysVertex* v = Start;
  for (;;) {
    TSysVertex* w = nullptr;
    for (TSysFacet* f : FacetsOf(v)) {
      const int32_t i = f->IndexOfVertex(v);
      TSysVertex* c = f->Vertex[(i + Step) % 3];
      if (i < 3 && TypeOf(c) == vtBoundary && CountCommonFacets(v, c) == 1) {
        w = c;
        break;
      }
    }
    if (w == Start) return true;
    // A walk that meets its own path again (a rim through a pinched
    // vertex) would go round for ever: it ends there as at a dead end.
    if (w == nullptr || !inLoop.insert(w).second) {
      v->VertexColor = kVertexColourDeadEnd;
      return false;
    }
    if (Step == 1)
      Loop.AddFirst(w);
    else
      Loop.Add(w);
    v = w;
  }
}

// A notched loop can leave a piece that no chord splits by a plane, though
// it has diagonals: then the piece loses its best ear, seen along its own
// mean normal (so that the loop runs counter-clockwise). An ear is a corner
// that turns the loop's way with no other loop point in or on its
// triangle; the best has the highest corner for its chord. I < J are the
// chord's ends.
bool FindLoopEar(const std::vector<TSysVertex*>& Loop, const std::vector<TVector3d>& P, size_t& I, size_t& J) {
  const size_t n = P.size();
  TVector3d up{};
  for (size_t k = 0; k < n; ++k) up = VectorAdd3d(up, VectorCross3d(P[k], P[(k + 1) % n]));
  if (VectorLength3d(up) == 0) return false;
  up = VectorNormalize3d(up);
  const auto turn = [&](const TVector3d& a, const TVector3d& b, const TVector3d& c) {
    return VectorDot3d(VectorCross3d(VectorSub3d(b, a), VectorSub3d(c, a)), up);
  };
  double best = kMinChordScore;
  bool found = false;
  for (size_t b = 0; b < n; ++b) {
    const size_t a = (b + n - 1) % n, c = (b + 1) % n;
    if (VerticesShareFacet(Loop[a], Loop[c])) continue;
    const double length = VectorLength3d(VectorSub3d(P[c], P[a]));
    const double twiceArea = turn(P[a], P[b], P[c]);
    if (length <= 0 || twiceArea / (length * length) <= best) continue;
    bool empty = true;
    for (size_t k = 0; empty && k < n; ++k)
      if (k != a && k != b && k != c)
        empty = turn(P[a], P[b], P[k]) < 0 || turn(P[b], P[c], P[k]) < 0 || turn(P[c], P[a], P[k]) < 0;
    if (!empty) continue;
    best = twiceArea / (length * length);
    I = std::min(a, c);
    J = std::max(a, c);
    found = true;
  }
  return found;
}

}  // namespace

TVertexTypeDataVertex* VertexTypeData(const TSysVertex* V) {
  return static_cast<TVertexTypeDataVertex*>(static_cast<TObject*>(V->LinkTarget));
}

void AttachDecimateData(TSysModel* Model) {
  ClearVertexTempPointers(Model);
  for (TSysVertex* v : Model->Vertices) v->LinkTarget = static_cast<TObject*>(new TDecimateDataVertex());
}

void FreeVertexData(TSysModel* Model) {
  for (TSysVertex* v : Model->Vertices) {
    delete static_cast<TObject*>(v->LinkTarget);
    v->LinkTarget = nullptr;
  }
}

void ClassifyFacetVertices(TSysFacet* Facet) {
  for (int k = 0; k < 3; ++k) {
    TSysVertex* a = Facet->Vertex[k];
    TSysVertex* b = Facet->Vertex[(k + 1) % 3];
    const uint8_t c = ClassifyEdge(a, b);
    Raise(a, c);
    Raise(b, c);
  }
}

void ClassifyVertices(TSysModel* Model) {
  for (TSysVertex* v : Model->Vertices) SetType(v, FacetCountOf(v) > 0 ? vtInterior : vtIsolated);
  for (TSysFacet* f : Model->Facets) ClassifyFacetVertices(f);
  for (TSysVertex* v : Model->Vertices) {
    int32_t rimCorners = 0;
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* c : f->Vertex)
        if (c != v && TypeOf(c) == vtBoundary) ++rimCorners;
    if (rimCorners > 2 && rimCorners == 2 * FacetCountOf(v)) MakeComplex(v);
  }
}

int32_t CountBoundaryVertices(TSysModel* Model, bool Reclassify) {
  if (Reclassify) ClassifyVertices(Model);
  int32_t n = 0;
  for (TSysVertex* v : Model->Vertices)
    if (TypeOf(v) == vtBoundary) ++n;
  return n;
}

void ColourVerticesByType(TSysModel* Model) {
  for (TSysVertex* v : Model->Vertices) switch (TypeOf(v)) {
      case vtInterior:
        v->VertexColor = kVertexColourInterior;
        break;
      case vtBoundary:
        v->VertexColor = kVertexColourBoundary;
        break;
      case vtComplex:
        v->VertexColor = kVertexColourComplex;
        break;
      default:
        v->VertexColor = 0;
    }
}

bool CollectBoundaryLoop(TSysVertex* StartVertex, TSysVertexPtrList& Loop) {
  // The second walk starts afresh, so that the loop keeps one direction
  // and holds no vertex twice.
  for (int step : {1, 2}) {
    Loop.Clear();
    Loop.Add(StartVertex);
    if (WalkRim(StartVertex, Loop, step)) return true;
  }
  return false;
}

bool FindLoopSplit(TSysVertex* StartVertex, const std::vector<TSysVertex*>& Loop, int32_t DirectionMode, size_t& I,
                   size_t& J) {
  const size_t n = Loop.size();
  std::vector<TVector3d> p(n), around(n);
  for (size_t k = 0; k < n; ++k) {
    p[k] = Vector3fTo3d(Loop[k]->Position());
    if (DirectionMode == 1) around[k] = AreaNormalSum(Loop[k]);
  }
  TVector3d fixedRef{};
  if (DirectionMode != 1) {
    auto* data = dynamic_cast<TDecimateDataVertex*>(VertexTypeData(StartVertex));
    if (data == nullptr) return false;
    fixedRef = Vector3fTo3d(data->Direction);
  }

  // A chord must score above kMinChordScore. The best chord of a round
  // hole of n points scores about pi / n and its last ears about pi / 2n, so
  // a fixed hundredth would leave every round hole finer than a few hundred
  // points half filled; the floor only refuses chords so near the loop's
  // other points that their facets would be too thin for single-precision
  // normals.
  double best = kMinChordScore;
  bool found = false;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours round the loop
      if (VerticesShareFacet(Loop[j], Loop[i])) continue;
      const TVector3d chord = VectorSub3d(p[i], p[j]);
      const double length = VectorLength3d(chord);
      const TVector3d ref = DirectionMode == 1 ? VectorAdd3d(around[i], around[j]) : fixedRef;
      const TVector3d cut = VectorCross3d(chord, ref);
      if (length <= 0 || VectorLength3d(cut) < 1e-30) continue;
      const TVector3d normal = VectorNormalize3d(cut);

      // One side must lie wholly on the sign of its first vertex, the other
      // on the opposite sign; the best chord keeps both sides farthest from
      // its plane for its length. Measured through Pi and through Pj the
      // distances differ by rounding only, so a vertex is on the wrong side
      // only when both say so, on either side alike: a chord with the other
      // side unchecked could cut through it and its facets overlap.
      bool positive = VectorDot3d(normal, VectorSub3d(p[i + 1], p[i])) >= 0;
      double nearest = std::numeric_limits<double>::max();
      bool ok = true;
      auto wrong = [](double d, bool wantPositive) { return d != 0 && (d > 0) != wantPositive; };
      auto side = [&](size_t k, bool wantPositive) {
        const double d = VectorDot3d(normal, VectorSub3d(p[k], p[i]));
        if (wrong(d, wantPositive) && wrong(VectorDot3d(normal, VectorSub3d(p[k], p[j])), wantPositive)) return false;
        nearest = std::min(nearest, std::fabs(d));
        return nearest / length > best;
      };
      for (size_t k = i + 1; ok && k < j; ++k) ok = side(k, positive);
      for (size_t k = j + 1; ok && k < n + i; ++k) ok = side(k % n, !positive);
      if (!ok) continue;
      best = nearest / length;
      I = i;
      J = j;
      found = true;
    }
  if (found || (DirectionMode != 1 && VectorLength3d(fixedRef) == 0)) return found;
  return FindLoopEar(Loop, p, I, J);
}

bool TriangulateLoop(TSysModel* Model, TSysVertex* StartVertex, TSysVertexPtrList& Loop, int32_t DirectionMode,
                     TSysFacetPtrList& NewFacets) {
  // Pieces still to fill, the next on top: a large hole splits into many,
  // more than a call stack would take.
  std::vector<std::vector<TSysVertex*>> pieces(1);
  for (TSysVertex* v : Loop) pieces[0].push_back(v);
  while (!pieces.empty()) {
    std::vector<TSysVertex*> piece = std::move(pieces.back());
    pieces.pop_back();
    const size_t n = piece.size();
    if (n <= 2) {
      if (FacetCountOf(StartVertex) == 1) continue;
      MakeComplex(StartVertex);
      return false;
    }
    if (n == 3) {
      if (TypeOf(StartVertex) == vtBoundary) {
        if (HasFacetOver(piece[0], piece[1], piece[2])) continue;
        for (TSysVertex* v : piece)
          if (TypeOf(v) == vtComplex) return false;
      }
      NewFacets.Add(Model->AddFacet(piece[0], piece[1], piece[2]));
      continue;
    }
    size_t i = 0, j = 0;
    if (!FindLoopSplit(StartVertex, piece, DirectionMode, i, j)) return false;
    std::vector<TSysVertex*> first(piece.begin() + static_cast<std::ptrdiff_t>(i),
                                   piece.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    std::vector<TSysVertex*> second(piece.begin() + static_cast<std::ptrdiff_t>(j), piece.end());
    second.insert(second.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    pieces.push_back(std::move(second));
    pieces.push_back(std::move(first));
  }
  return true;
}
