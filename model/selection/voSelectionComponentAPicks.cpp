// The operations that start from one picked point (Closest, Object, Paint,
// Plane) and the four that edit the selection so far (All, Invert, Extend,
// Reduce).

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niGeometryHelpersUnitCore.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/puBoundaryMarkUnit.h"
#include "model/selection/voSelectionComponentA.h"

namespace {

// Only the vfSelected bit changes, so walk marks such as 0x80 held in the same flag word survive.
void SetOrClearPick(uint32_t& Flags, bool Unselect) {
  if (Unselect)
    Flags &= ~vfSelected;
  else
    Flags |= vfSelected;
}

// The vertex nearest to the line through P along the unit direction D, over
// Vertices (the first of equal distances; only distances below 1000000).
template <class Range>
TSysVertex* NearestToRay(const Range& Vertices, const TVector3f& P, const TVector3f& D) {
  TSysVertex* best = nullptr;
  double bestDistance = 1000000.0;
  for (TSysVertex* v : Vertices) {
    // The length of the cross product is the perpendicular distance only while D has length 1.
    // With P at the origin, D = (0,0,1) and a vertex at (3,4,10) the product is (-4,3,0), so the
    // distance is 5 whatever the depth. A vertex behind P counts just as one in front does.
    const double d = VectorLength3f(VectorCross3f(D, VectorSub3f(v->Position(), P)));
    if (d < bestDistance) {
      bestDistance = d;
      best = v;
    }
  }
  return best;
}

// The point of the ray nearest to V.
TVector3f RayPointNearest(const TVector3f& P, const TVector3f& D, const TVector3f& V) {
  // t is signed and, for a unit D, measured in model units: the vertex (3,4,10) seen from the
  // origin along (0,0,1) gives t = 10 and the point (0,0,10). A negative t gives a point behind P.
  const double t = VectorDot3f(D, VectorSub3f(V, P));
  return {static_cast<float>(P.X + t * D.X), static_cast<float>(P.Y + t * D.Y), static_cast<float>(P.Z + t * D.Z)};
}

// Gives bit 0x80 to the vertices within Radius of Centre that are connected
// to Start through vertices within Radius, and answers them; Start is visited
// even when it lies outside. Needs the vertex-facet links.
std::vector<TSysVertex*> MarkVerticesInSphere(TSysVertex* Start, const TVector3f& Centre, float Radius) {
  // Comparing squares avoids a root for each vertex. The test is strict, so a radius of 0 takes in
  // nothing, and the sign of Radius is lost in the square.
  const double r2 = static_cast<double>(Radius) * Radius;
  auto inside = [&](const TSysVertex* v) { return VectorSqrDistance3f(v->Position(), Centre) < r2; };
  std::vector<TSysVertex*> marked;
  // Start is often just a corner of the picked facet and can lie outside the sphere when facets
  // are large. It is then neither marked nor returned, but it still goes on the stack below so
  // that its neighbours inside the sphere are reached.
  if (inside(Start)) {
    Start->Flags |= wfMark80;
    marked.push_back(Start);
  }
  std::vector<TSysVertex*> stack = {Start};
  while (!stack.empty()) {
    TSysVertex* v = stack.back();
    stack.pop_back();
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* c : f->Vertex)
        if (!(c->Flags & wfMark80) && inside(c)) {
          // The bit is set when a vertex is pushed, not when it is popped, so a vertex shared by
          // several facets enters the stack and the result once.
          c->Flags |= wfMark80;
          marked.push_back(c);
          stack.push_back(c);
        }
  }
  return marked;
}

}  // namespace

// ---------------------------------------------------------------------------
// Closest and Object

TssaSelectionPtr* TvoSelectionComponentA::MarkClosest(bool Unselect, const TVector3f& P, const TVector3f& Dir,
                                                      TssaElementFilter Filter) {
  auto data = std::make_unique<TssaClosestSelection>();
  data->Point = P;
  // ApplyClosest measures distances with cross and dot products that hold only for a unit
  // direction, so the length is removed before the data is stored.
  data->Direction = VectorNormalize3f(Dir);
  return Append(ssast_Closest, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, std::move(data),
                /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::StoreClosest(const TVector3f& P, const TVector3f& Dir) {
  auto data = std::make_unique<TssaClosestSelection>();
  data->Point = P;
  data->Direction = VectorNormalize3f(Dir);
  // With MarkSelection false the facet branch of ApplyClosest records the hit but leaves the
  // selection bit alone, so the Unselect value has no effect on the facet.
  return Append(ssast_Closest, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                std::move(data), /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::MarkObject(bool Unselect, const TVector3f& P, const TVector3f& Dir,
                                                     TssaElementFilter Filter) {
  auto data = std::make_unique<TssaClosestSelection>();
  data->Point = P;
  data->Direction = VectorNormalize3f(Dir);
  return Append(ssast_Object, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, std::move(data),
                /*Apply=*/true);
}

// Facets are found by piercing them, while vertices and boundaries are found by least distance to
// the line. The latter two can therefore succeed where the ray passes beside the surface. The hit
// fields written here are what ApplyObject, MarkStroke and ClosestHitNearRay go on from.
void TvoSelectionComponentA::ApplyClosest(TssaSelectionPtr& Operation) {
  auto* d = Operation.DataAs<TssaClosestSelection>();
  if (!d || OModel->Facets.Count == 0) return;  // point clouds and empty models
  const bool mark = Operation.SelMarkSelection;
  switch (Operation.SelFilter) {
    case ssaef_Facets: {
      d->HitVertex = nullptr;
      TSysFacet* f = OModel->Facets.PickFacet(d->Point, d->Direction, 0, /*ForwardOnly=*/true);
      TVector3f hit;
      // The pick supplies the facet and this test supplies the exact point on it. Both must
      // succeed, and the point goes through a local variable so that a miss does not overwrite
      // HitPoint.
      if (!f || !LineTriangleIntersect3f(d->Point, d->Direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                         f->Vertex[2]->Position(), hit)) {
        d->Found = false;
        d->HitFacet = nullptr;
        return;
      }
      d->HitPoint = hit;
      d->HitFacet = f;
      d->Found = true;
      if (mark) SetOrClearPick(f->Flags, Operation.SelUnselect);
      break;
    }
    case ssaef_Vertices: {
      TSysVertex* v = NearestToRay(OModel->Vertices, d->Point, d->Direction);
      if (!v) return;
      if (mark) SetOrClearPick(v->Flags, Operation.SelUnselect);
      d->Found = true;
      d->HitPoint = RayPointNearest(d->Point, d->Direction, v->Position());
      d->HitVertex = v;
      // MarkStroke prefers HitFacet to HitVertex as its start, so a facet left from an earlier
      // pick would move the start of a vertex stroke away from the vertex found here.
      d->HitFacet = nullptr;
      break;
    }
    case ssaef_Boundaries: {
      TSysEdgeVertexPtrList* bestLoop = nullptr;
      TSysVertex* best = nullptr;
      // The measure is the same as in NearestToRay, but the search is written out because the loop
      // that owns the winning vertex is needed too. For a vertex in two loops the first loop wins.
      double bestDistance = 1000000.0;
      for (TSysEdgeVertexPtrList* loop : OModel->Boundaries)
        for (TSysVertex* v : *loop) {
          const double dist = VectorLength3f(VectorCross3f(d->Direction, VectorSub3f(v->Position(), d->Point)));
          if (dist < bestDistance) {
            bestDistance = dist;
            best = v;
            bestLoop = loop;
          }
        }
      if (!bestLoop) {
        d->Found = false;
        return;
      }
      // The nearest vertex only decides which loop is meant; the loop is switched as a whole and
      // the flags of its vertices stay as they are.
      bestLoop->Highlighted = Operation.SelUnselect ? 0 : 1;
      d->Found = true;
      d->HitPoint = RayPointNearest(d->Point, d->Direction, best->Position());
      d->HitFacet = nullptr;
      break;
    }
    case ssaef_Edges:
      break;
  }
}

// The pick runs first and the walk then spreads from a corner of the facet it hit. Vertex and
// boundary picks leave HitFacet null, so for them the work ends with what ApplyClosest did.
void TvoSelectionComponentA::ApplyObject(TssaSelectionPtr& Operation) {
  ApplyClosest(Operation);
  auto* d = Operation.DataAs<TssaClosestSelection>();
  if (!d || !d->Found || !d->HitFacet) return;
  EnsureLinks();
  // The 0x80 bits are how the walk hands its result to ApplyMarks, so bits left by earlier work
  // must go first or they would count as part of the object.
  OModel->Facets.AndFlags(~wfMark80);
  OModel->Vertices.AndFlags(~wfMark80);
  TpuBoundaryMark().MarkFromVertex(d->HitFacet->Vertex[0], wfMark80);
  ApplyMarks();
}

bool ClosestHitNearRay(const TssaClosestSelection& Data, const TVector3f& P, const TVector3f& Dir,
                       float MaxSqrDistance) {
  // Vertex and boundary picks have no facet to face the viewer.
  if (!Data.HitFacet) return false;
  // This is the squared distance of the stored hit from the new ray, provided Dir has length 1; a
  // Dir of length 2 would make it four times as large. MaxSqrDistance is squared too: 4 accepts
  // hits less than 2 units away. A facet normal of (0,0,1) seen along (0,0,-1) gives a dot product
  // of -1 and so faces the viewer.
  const TVector3f c = VectorCross3f(Dir, VectorSub3f(Data.HitPoint, P));
  return VectorSqrLength3f(c) < MaxSqrDistance && VectorDot3f(Data.HitFacet->Normal, Dir) < 0;
}

// ---------------------------------------------------------------------------
// Paint

TssaSelectionPtr* TvoSelectionComponentA::MarkPaint(bool Unselect, const TVector3f& P, const TVector3f& Dir,
                                                    float Radius, TssaElementFilter Filter) {
  auto data = std::make_unique<TssaPaintSelection>(OModel, AutoGridSize);
  // The plain pointer is taken before the data is moved into Append, because the unique_ptr is
  // empty afterwards and the first stroke still has to be added.
  TssaPaintSelection* paint = data.get();
  TssaSelectionPtr* op =
      Append(ssast_Paint, Filter, ssase_FrontFace, Unselect, /*MarkSelection=*/true, std::move(data), /*Apply=*/false);
  Current = op;
  paint->AddStroke(Unselect, P, Dir, Radius, Filter);
  return op;
}

TssaSelectionPtr* TvoSelectionComponentA::StorePaint(const TVector3f& P, const TVector3f& Dir, float Radius) {
  auto data = std::make_unique<TssaPaintSelection>(OModel, AutoGridSize);
  TssaPaintSelection* paint = data.get();
  // A stored paint is recorded with its first stroke point but changes nothing.
  paint->ClosestSelections->OModel = nullptr;
  TssaSelectionPtr* op = Append(ssast_Paint, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                                std::move(data), /*Apply=*/false);
  paint->AddStroke(/*Unselect=*/true, P, Dir, Radius, ssaef_Facets);
  // The model goes back only after AddStroke has returned: while it is null MarkStroke stops at
  // once, and a later Replay can paint only with it set.
  paint->ClosestSelections->OModel = OModel;
  return op;
}

void TssaPaintSelection::MarkStroke(TssaSelectionPtr& Stroke) {
  TvoSelectionComponentA& inner = *ClosestSelections;
  auto* d = Stroke.DataAs<TssaClosestSelection>();
  if (!inner.OModel || !d || !d->Found) return;
  TSysVertex* start = d->HitFacet ? d->HitFacet->Vertex[0] : d->HitVertex;
  if (!start) return;
  TSysModel& model = *inner.OModel;
  // Vertex marks left by other work would stop the walk early; the facets'
  // marks are neither read nor set by a stroke.
  model.Vertices.AndFlags(~(wfMark40 | wfMark80));
  // The walk and the facet branch below both read FacetsOf, so the links must exist before either
  // runs. They are built once and reused by later strokes.
  if (!model.LinksBuilt) model.BuildVertexFacetLinks(/*UsePool=*/true);
  const std::vector<TSysVertex*> marked = MarkVerticesInSphere(start, d->HitPoint, PaintRadius);
  // The list holds exactly the vertices that were given the bit, so clearing these few restores
  // the model on every way out, including an exception. It is declared after the list and so is
  // destroyed before it.
  TClearMarksOnExit clear(marked, wfMark80);
  // Only the marked vertices and their facets can change, so the marks are
  // applied from them rather than over the whole model: a stroke costs what
  // it paints beyond the pick and the clearing.
  inner.Current = &Stroke;
  switch (Stroke.SelFilter) {
    case ssaef_Vertices:
      for (TSysVertex* v : marked) SetOrClearPick(v->Flags, Stroke.SelUnselect);
      break;
    // One corner inside the sphere is enough to paint a facet, so the patch reaches up to one
    // facet beyond the radius. A facet with several marked corners is visited several times, which
    // is harmless for setting or clearing but would not be for toggling.
    case ssaef_Facets:
      for (TSysVertex* v : marked)
        for (TSysFacet* f : FacetsOf(v)) SetOrClearPick(f->Flags, Stroke.SelUnselect);
      break;
    default:
      break;
  }
}

void TssaPaintSelection::AddStroke(bool Unselect, const TVector3f& P, const TVector3f& Dir, float Radius,
                                   TssaElementFilter Filter) {
  TssaSelectionPtr* stroke = ClosestSelections->MarkClosest(Unselect, P, Dir, Filter);
  // MarkStroke reads the radius from this field, so it is set before the call. There is one value
  // for the whole paint, that of the latest stroke, and Replay uses it for all strokes.
  PaintRadius = Radius;
  MarkStroke(*stroke);
}

void TssaPaintSelection::Replay(bool Unselect) {
  TvoSelectionComponentA& inner = *ClosestSelections;
  // The given direction replaces the one each stroke was recorded with, so a replay either selects
  // with all strokes or unselects with all of them.
  for (TssaSelectionPtr* op = inner.First; op; op = op->Next) op->SelUnselect = Unselect;
  inner.IModel = nullptr;
  inner.ProgressGauge = nullptr;
  // The picks run again before any stroke is grown, because MarkStroke works from their Found,
  // HitFacet and HitPoint. A failure is thrown on before the first sphere is walked.
  if (inner.Execute() != 0) throw Exception(inner.MessageText);
  for (TssaSelectionPtr* op = inner.First; op; op = op->Next) MarkStroke(*op);
}

// ---------------------------------------------------------------------------
// Plane

TssaSelectionPtr* TvoSelectionComponentA::MarkPlane(bool Unselect, const TVector3f& P, float Flatness,
                                                    const TVector3f& Dir, TssaElementFilter Filter) {
  auto data = std::make_unique<TssaPlaneSelection>();
  data->Point = P;
  // Unlike in MarkClosest the direction keeps its length, and HitAlongRay passes it on to the
  // search as it stands.
  data->Direction = Dir;
  data->FlatnessParameter = Flatness;
  return Append(ssast_Plane, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, std::move(data),
                /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::StorePlane(const TVector3f& P, const TVector3f& Dir, float Flatness) {
  auto data = std::make_unique<TssaPlaneSelection>();
  data->Point = P;
  data->Direction = Dir;
  data->FlatnessParameter = Flatness;
  return Append(ssast_Plane, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                std::move(data), /*Apply=*/true);
}

TSysFacet* TvoSelectionComponentA::HitAlongRay(const TVector3f& P, const TVector3f& Dir, TVector3f& Point) const {
  TSysFacet* hit = nullptr;
  OModel->Facets.GetSearchCube()->IntersectSegment(P, Dir, hit, Point);
  return hit;
}

void TvoSelectionComponentA::ApplyPlane(TssaSelectionPtr& Operation) {
  auto* d = Operation.DataAs<TssaPlaneSelection>();
  if (!d) return;
  // Found is dropped first and raised only after a hit, so both early exits below report that
  // nothing was found.
  d->Found = false;
  if (OModel->Facets.Count == 0) return;
  TVector3f point;
  TSysFacet* hit = HitAlongRay(d->Point, d->Direction, point);
  d->HitFacet = hit;
  if (!hit) return;
  d->HitPoint = point;
  d->Found = true;
  EnsureLinks();
  MarkRegionFromFacet(*OModel, hit, wfMark80, d->FlatnessParameter, /*CompareWithStart=*/true);
  // The region is held in the facets' 0x80 bits. Vertex bits from other work are cleared so that
  // the region alone reaches ApplyMarks.
  OModel->Vertices.AndFlags(~wfMark80);
  ApplyMarks();
}

// ---------------------------------------------------------------------------
// All, Invert, Extend, Reduce

void TvoSelectionComponentA::ApplyAll(TssaSelectionPtr& Operation) {
  const bool u = Operation.SelUnselect;
  if (OModel->Facets.Count > 0) {
    switch (Operation.SelFilter) {
      case ssaef_Boundaries:
        for (TSysEdgeVertexPtrList* loop : OModel->Boundaries) loop->Highlighted = u ? 0 : 1;
        break;
      case ssaef_Facets:
        for (TSysFacet* f : OModel->Facets) SetOrClearPick(f->Flags, u);
        break;
      default:
        break;
    }
  }
  // This loop stands outside both the facet test and the switch, so the vertices follow for every
  // filter. In a point cloud it is the whole effect.
  for (TSysVertex* v : OModel->Vertices) SetOrClearPick(v->Flags, u);
}

void TvoSelectionComponentA::ApplyInvert(TssaSelectionPtr& Operation) {
  if (OModel->Facets.Count == 0) {
    // Without facets the vertices are the only thing to invert, so the filter is not consulted.
    OModel->Vertices.XorFlags(vfSelected);
    return;
  }
  switch (Operation.SelFilter) {
    case ssaef_Vertices:
      OModel->Vertices.XorFlags(vfSelected);
      break;
    case ssaef_Boundaries:
      // The toggle relies on Highlighted being 0 or 1, the two values that ApplyClosest and
      // ApplyAll write.
      for (TSysEdgeVertexPtrList* loop : OModel->Boundaries) loop->Highlighted ^= 1;
      break;
    case ssaef_Facets:
      OModel->Facets.XorFlags(vfSelected);
      break;
    case ssaef_Edges:
      break;
  }
}

namespace {

// The bit is written both ways, set for selected elements and cleared for the others, so no
// separate clearing of old 0x40 marks is needed.
template <class List>
void CopySelectionIntoMark40(List& Elements) {
  for (auto* e : Elements) e->Flags = (e->Flags & ~wfMark40) | ((e->Flags & vfSelected) ? wfMark40 : 0);
}

}  // namespace

// Neighbours are elements that share a corner or a facet, not just an edge. In a regular mesh with
// six facets at each vertex, one selected vertex grows to 7 and one selected facet to 13. Boundary
// and edge filters change nothing.
void TvoSelectionComponentA::ApplyExtend(TssaSelectionPtr& Operation) {
  if (OModel->Facets.Count == 0) return;
  EnsureLinks();
  // Deciding from the copy in 0x40 moves the border by exactly one ring.
  if (Operation.SelFilter == ssaef_Vertices) {
    CopySelectionIntoMark40(OModel->Vertices);
    for (TSysVertex* v : OModel->Vertices)
      if (v->Flags & wfMark40)
        for (TSysFacet* f : FacetsOf(v))
          for (TSysVertex* c : f->Vertex) c->Flags |= vfSelected;
  } else if (Operation.SelFilter == ssaef_Facets) {
    CopySelectionIntoMark40(OModel->Facets);
    for (TSysFacet* f : OModel->Facets)
      if (f->Flags & wfMark40)
        for (TSysVertex* c : f->Vertex)
          for (TSysFacet* g : FacetsOf(c)) g->Flags |= vfSelected;
  }
}

// An element is dropped when at least one neighbour was unselected at the start, so the 13 facets
// grown from one shrink back to that one. The open edge of a mesh does not count as a border: with
// everything selected nothing is dropped. Reducing does not always undo extending, since a gap
// that was filled can stay filled.
void TvoSelectionComponentA::ApplyReduce(TssaSelectionPtr& Operation) {
  if (OModel->Facets.Count == 0) return;
  EnsureLinks();
  if (Operation.SelFilter == ssaef_Vertices) {
    CopySelectionIntoMark40(OModel->Vertices);
    for (TSysVertex* v : OModel->Vertices) {
      if (!(v->Flags & wfMark40)) continue;
      // The corners visited include v itself, which does no harm because it carries 0x40. A vertex
      // without facets has no neighbours, so it is never a border and stays selected.
      bool border = false;
      for (TSysFacet* f : FacetsOf(v))
        for (TSysVertex* c : f->Vertex) border = border || !(c->Flags & wfMark40);
      if (border) v->Flags &= ~vfSelected;
    }
  } else if (Operation.SelFilter == ssaef_Facets) {
    CopySelectionIntoMark40(OModel->Facets);
    for (TSysFacet* f : OModel->Facets) {
      if (!(f->Flags & wfMark40)) continue;
      bool border = false;
      for (TSysVertex* c : f->Vertex)
        for (TSysFacet* g : FacetsOf(c)) border = border || !(g->Flags & wfMark40);
      // Only the selection bit is cleared. The 0x40 copy stays whole for the facets still to come,
      // so the result does not depend on the order of the list.
      if (border) f->Flags &= ~vfSelected;
    }
  }
}
