/*
 * Grows bands of facets from open rims, repairs vertices whose facets are split into separate
 * fans, and cuts models along splines. WalkFan steps round a vertex, VertexFanSize joins up to two
 * walks into a count, and KeepLargestVertexFans uses those counts and marks to choose what to
 * delete. The walks need current vertex-facet links, and the marks live in the shared Flags
 * fields. CutModelBySplineChain only assembles a spline; the retry loop then cuts a scratch model
 * and copies it back on success.
 */
#include "geometry/BoundaryPatchUnit.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "geometry/qe2DGridUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/MeshCheckService.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint32_t kFanMeasured = wfMark40;
constexpr uint32_t kFanKept = wfMark80;
// Shares its bit with kFanMeasured without a clash, because this mark goes on vertices and the fan
// marks go on facets.
constexpr uint32_t kRepairVertex = wfMark40;
constexpr int32_t kFanStepLimit = 1001;
constexpr int32_t kPolylineSpline = 3;

// Gives nullptr when the facet has no corner besides A and B, as when a vertex is repeated.
TSysVertex* ThirdCorner(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B) {
  for (TSysVertex* v : F->Vertex)
    if (v != A && v != B) return v;
  return nullptr;
}

// Turns round Vertex from Facet across the side to Far; true when the walk
// came back to Facet (or ran into the step limit), false at an open side.
bool WalkFan(TSysFacet* Facet, TSysVertex* Vertex, TSysVertex* Far, uint8_t Mark, int32_t& Count) {
  // Count leaves out the starting facet, so callers add 1 for it.
  Count = 0;
  TSysFacet* current = Facet;
  for (int32_t step = 0; step < kFanStepLimit; ++step) {
    const auto* n = TSysFacetList::FindNeighbour(current, Vertex, Far);
    if (!n) return false;
    TSysFacet* f = n->Facet;
    if (f == Facet) return true;
    f->Flags |= Mark;
    ++Count;
    // The side just crossed is Vertex-Far; the facet's remaining corner gives the next side to
    // cross. Without this step the walk would look back across the side it came through.
    Far = ThirdCorner(f, Vertex, Far);
    if (!Far) return false;
    current = f;
  }
  return true;
}

// A copy of V's facets, for walks whose body deletes some of them.
std::vector<TSysFacet*> CopyFacetsOf(const TSysVertex* V) {
  std::vector<TSysFacet*> out;
  for (TSysFacet* f : FacetsOf(V)) out.push_back(f);
  return out;
}

void ClearFlags(TSysModel& Model) {
  for (TSysFacet* f : Model.Facets) f->Flags = 0;
  for (TSysVertex* v : Model.Vertices) v->Flags = 0;
}

}  // namespace

// Returns Model itself when nothing is built, even with AsNewModel, so a caller must compare the
// result with Model before treating it as a new model to own.
TSysModel* CreateBoundaryPatch(TSysModel* Model, const TSysEdgeVertexPtrList& Loop, bool Flip, float Height,
                               bool AsNewModel, TVector3f& Direction) {
  if (!Model || Loop.Count < 3 || !Loop.First) return Model;
  std::vector<TSysVertex*> loop;
  for (TSysVertex* v : Loop) loop.push_back(v);
  if (int32_t(loop.size()) != Loop.Count) return Model;

  // Each rim side's vector is taken along its facet's winding, so that its
  // cross product with the facet normal points away from the facet, out of
  // the opening, whichever corners of the facet the side joins.
  TVector3d n{0, 0, 0};
  double perimeter = 0;
  const size_t count = loop.size();
  for (size_t i = 0; i < count; ++i) {
    TSysVertex* p = loop[(i + count - 1) % count];
    TSysVertex* q = loop[i];
    perimeter += VectorDistance3f(p->Position(), q->Position());
    // A side without a facet adds nothing to the direction, though its length still counts towards
    // the mean edge length.
    const auto* shared = TSysFacetList::FindNeighbour(nullptr, p, q);
    if (!shared) continue;
    const TSysFacet* f = shared->Facet;
    // The modulo handles the wrap: with p at corner 2 and q at corner 0, (2 + 1) % 3 is 0, so the
    // winding runs from p to q.
    const bool pFirst = (f->IndexOfVertex(p) + 1) % 3 == f->IndexOfVertex(q);
    const TVector3f e = pFirst ? VectorSub3f(q->Position(), p->Position()) : VectorSub3f(p->Position(), q->Position());
    n = VectorAdd3d(n, Vector3fTo3d(VectorCross3f(e, f->Normal)));
  }
  // The rim of a hole in a flat sheet ends here: its side vectors all lie in the sheet's plane and
  // cancel round the loop, leaving no direction to extrude along.
  if (VectorLength3d(n) < 1e-6) return Model;
  TVector3f d = Vector3dTo3f(VectorScale3d(n, 1.0 / VectorLength3d(n)));
  if (Flip) d = VectorScale3f(d, -1.0f);
  Direction = d;

  TSysModel* target = AsNewModel ? new TSysModel() : Model;
  const double mean = perimeter / double(count);
  const double rounded = std::nearbyint(double(Height) / mean / 6.0);
  // Height 60 with a mean edge of 1 rounds to 10 and gives 11 rows of nodes, the rim included. A
  // small or negative height, a quotient of 100000 or more, or a NaN from a zero mean falls back
  // to 2; the range test comes before the cast so that no unrepresentable value is converted.
  const int32_t rows = rounded >= 1 && rounded < 100000 ? int32_t(rounded) + 1 : 2;
  T2DBaseGrid grid(target, rows, int32_t(count), /*CreateVertices=*/false);
  grid.Closed = true;
  int32_t err = 0;
  // Backwards from the first node, so the band's facets wind like the rim's.
  for (size_t col = 0; col < count; ++col) {
    // With four nodes the columns take loop entries 0, 3, 2, 1.
    TSysVertex* v = loop[(count - col) % count];
    const TVector3f p = v->Position();
    // In the same model row 0 reuses the rim's own vertices, which joins the band to the mesh; a
    // new model gets copies of them.
    grid.SetNode(0, int32_t(col), err, AsNewModel ? target->AddVertex(p) : v);
    for (int32_t r = 1; r < rows; ++r)
      grid.SetNode(r, int32_t(col), err,
                   target->AddVertex(VectorAdd3f(p, VectorScale3f(d, Height * float(r) / float(rows)))));
  }
  grid.Triangulate(target);
  target->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return target;
}

int32_t VertexFanSize(TSysFacet* Facet, TSysVertex* Vertex, bool& Closed, uint8_t Mark) {
  Closed = false;
  if (!Facet || !Vertex) return 0;
  const int32_t k = Facet->IndexOfVertex(Vertex);
  if (k > 2) return 0;
  if (Mark) Facet->Flags |= Mark;
  int32_t first = 0, second = 0;
  // An open fan needs both directions. In a fan of five facets entered at the second, one walk
  // counts 3 and the other 1, and the starting facet makes 5. A closed fan is complete after the
  // first walk, and a second would count it twice.
  if (WalkFan(Facet, Vertex, Facet->Vertex[(k + 1) % 3], Mark, first)) {
    Closed = true;
    return first + 1;
  }
  if (WalkFan(Facet, Vertex, Facet->Vertex[(k + 2) % 3], Mark, second)) return 0;
  return first + second + 1;
}

void KeepLargestVertexFans(TSysModel* Model, bool CountOnly, int32_t& Found, int32_t& Fixed) {
  Found = Fixed = 0;
  if (!Model || Model->Vertices.Count == 0) return;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // Deleting facets at one vertex can split the fan of a neighbour, so the search starts again
  // after a pass that deleted something. Found and Fixed add up over the passes and may count a
  // vertex more than once.
  for (;;) {
    int32_t found = 0;
    for (TSysVertex* v : Model->Vertices) {
      v->Flags &= ~kRepairVertex;
      if (FacetCountOf(v) == 0) continue;
      bool closed;
      // The fan holding the first facet must contain all of the vertex's facets; a smaller count
      // means that others lie in a separate fan.
      if (VertexFanSize(FirstFacetOf(v), v, closed, 0) != FacetCountOf(v)) {
        v->Flags |= kRepairVertex;
        ++found;
      }
    }
    Found += found;
    if (CountOnly || found == 0) return;
    // A fan that the step limit misjudges is found again every pass; a pass
    // that deletes nothing would only repeat itself.
    int32_t deleted = 0;
    // Next is read after the body because deletions may remove other vertices from the list. The
    // current vertex stays, since at least the facet in best is kept.
    for (TSysVertex* v = Model->Vertices.First; v; v = v->Next == Model->Vertices.First ? nullptr : v->Next) {
      if (!(v->Flags & kRepairVertex)) continue;
      const std::vector<TSysFacet*> facets = CopyFacetsOf(v);
      for (TSysFacet* f : facets) f->Flags &= ~(kFanMeasured | kFanKept);
      TSysFacet* best = nullptr;
      int32_t bestSize = -1;
      for (TSysFacet* f : facets) {
        // Facets marked by an earlier measurement belong to a fan already counted, so only one
        // facet per fan starts a walk.
        if (f->Flags & kFanMeasured) continue;
        bool closed;
        const int32_t size = VertexFanSize(f, v, closed, kFanMeasured);
        // The strict comparison lets the first fan measured win a tie.
        if (size > bestSize) {
          bestSize = size;
          best = f;
        }
      }
      bool closed;
      VertexFanSize(best, v, closed, kFanKept);
      // With six facets in fans of 4 and 2, the 2 go. A vertex flagged at the start of the pass
      // may already be down to one fan through deletions at a neighbour; then nothing is deleted
      // here.
      if (bestSize < int32_t(facets.size()))
        for (TSysFacet* f : facets)
          if (!(f->Flags & kFanKept)) {
            Model->DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
            ++deleted;
          }
      for (TSysFacet* f : FacetsOf(v)) f->Flags &= ~(kFanMeasured | kFanKept);
      v->Flags &= ~kRepairVertex;
      ++Fixed;
    }
    if (deleted == 0) return;
  }
}

// The counts in found and removed are discarded. Flags set before the call, facet selection
// included, are lost, and a caller that still needs the vertex-facet links must rebuild them.
void QuickCleanMesh(TSysModel* Model, bool RepairFans, bool CollapseEdges) {
  if (!Model) return;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found = 0, removed = 0;
  RemoveFacetsWithRepeatedVertex(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  RemoveNonManifoldEdgeFacets(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  FixFacetOrientation(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  RemoveNonManifoldVertexFans(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  if (CollapseEdges)
    CollapseShortEdges(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, 0.0015f, found, removed,
                       /*SelectedOnly=*/false, 180);
  RemoveSliverFacets(Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, 0.001f, found, removed,
                     /*SelectedOnly=*/false, 180);
  for (TSysFacet* f : Model->Facets) f->Flags = 0;
  MeshCheckService().CheckInvalidBoundaryEdges(Model, /*Remove=*/true, /*Colour=*/false);
  if (RepairFans) KeepLargestVertexFans(Model, /*CountOnly=*/false, found, removed);
  ClearFlags(*Model);
  Model->FreeVertexFacetLinks();
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

bool CutModelBySplineChain(TSysModel* Model, const TSysSplineList& Splines, int32_t CutMethod) {
  TSysSpline chain;
  chain.SetSplineType(kPolylineSpline);
  for (TSysSpline* s : Splines) {
    // Converted on a copy: the caller's splines keep their curve type.
    std::unique_ptr<TSysSpline> copy(TSysSpline::CreateCopy(*s, /*CopyModel=*/false));
    if (copy->GetSplineType() != kPolylineSpline) copy->ConvertToPolyline();
    // The next spline's first point takes the place of the chain's last one, so the list must run
    // head to tail. Polylines of 4 and 3 points join into 6.
    if (chain.PointCount > 0 && copy->PointCount > 0) chain.DeleteVertex(chain.LastPoint);
    AppendSplineVertices(chain, *copy, /*Move=*/false);
  }
  // Points A, B, C, A become the closed chain A, B, C; keeping the second A would add a side of no
  // length. The three points left still meet the minimum for a cut.
  if (chain.PointCount > 1 && VectorDistance3f(chain.FirstPoint->Position(), chain.LastPoint->Position()) < 1e-7f) {
    chain.DeleteVertex(chain.LastPoint);
    chain.SetClosed(/*Value=*/true);
  }
  return CutModelBySplineWithRetry(Model, chain, CutMethod);
}

bool CutModelBySplineWithRetry(TSysModel* Model, const TSysSpline& Spline, int32_t CutMethod) {
  if (!Model || Spline.PointCount < 3) return false;
  const auto method = static_cast<TCutMethod>(CutMethod);
  TSysSplineList list;
  list.Add(TSysSpline::CreateCopy(Spline, /*CopyModel=*/false));
  TSysModel scratch;
  float step = 0.0001f;
  int32_t attempt = -1;
  bool done = false;
  // The first try uses the spline as given. Failures then shift it by 0.0001 along X, Y, Z, -X and
  // -Y; the sixth doubles the step before shifting along -Z, by 0.0002. After ten doublings the
  // step is 0.1024 and the loop ends, 60 tries in all.
  while (!done && step < 0.1f) {
    TSysSpline* s = list.FirstSpline;
    // An Exception from the projection or the cut counts as a failed try and leads to the next
    // nudge; exceptions of other types leave the function.
    try {
      s->ProjectPoints(Model, /*UseRays=*/false, /*StoreFacets=*/false);
      s->ConvertToSurfacePath(Model, /*ProjectSamples=*/true);
      // Refilled for every try, so that nothing a failed cut did to the scratch model carries
      // over.
      scratch.Assign(*Model);
      done = list.CutModel(&scratch, method, !s->GetClosed());
    } catch (const Exception&) {
      done = false;
    }
    if (done) break;
    ++attempt;
    TVector3f nudge{0, 0, 0};
    switch (attempt % 6) {
      case 0:
        nudge.X = 1;
        break;
      case 1:
        nudge.Y = 1;
        break;
      case 2:
        nudge.Z = 1;
        break;
      case 3:
        nudge.X = -1;
        break;
      case 4:
        nudge.Y = -1;
        break;
      default:
        step *= 2;
        nudge.Z = -1;
        break;
    }
    // Starts from the caller's spline and not from the last try, so nudges do not add up and
    // earlier projections leave no trace.
    TSysSpline* fresh = TSysSpline::CreateCopy(Spline, /*CopyModel=*/false);
    fresh->Transform(TranslationMatrix4x4f(nudge.X * step, nudge.Y * step, nudge.Z * step),
                     /*TransformCornerNormals=*/false, /*TransformModel=*/false);
    list.Clear();
    list.Add(fresh);
  }
  if (!done) return false;
  Model->Assign(scratch);
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return true;
}
