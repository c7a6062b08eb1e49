/*
 * Measures how deep each object reaches through the mesh and pushes the mesh back there until
 * nothing remains or the passes run out. Prepare takes the first measure; Execute reuses it or
 * makes it, then Carve alternates pushes with new measures. Measuring runs from collision segments
 * through closed curves and cut-out pieces to one record per curve in details_, which Carve and
 * RefineAround read. The segment lists and mark bits that measuring hangs on the facets are
 * temporary and must be gone before the next curve is imprinted. Measure appends to details_, so
 * its callers empty that list first.
 */
#include "meshops/ivAutoCarvingComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "meshops/ivAddRemoveMaterialComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/puFacetCutComponentA.h"

WB_REGISTER_CLASS(TivAutoCarvingComponentA);

namespace {

constexpr uint32_t kKeptFacetFlags = 62;  // bits 0, 6, 7 and above cleared
constexpr uint32_t kImprinted = 0x80;
constexpr double kChainGap = 1e-5;
constexpr int32_t kMaxPasses = 10;

// Facets without edges, flags kept to bits 1 to 5, vertices without their
// temporary pointers: how a model enters the collision search and the cuts.
void ResetModel(TSysModel& M) {
  M.FreeEdgeList();
  // A search cube from before a carve knows the facets where they were.
  M.Facets.FreeSearchCube();
  // Bit 0 goes too, so a facet selection on the mesh or on an object does not survive a measure.
  for (TSysFacet* f : M.Facets) f->Flags &= kKeptFacetFlags;
  for (TSysVertex* v : M.Vertices) v->LinkTarget = nullptr;
}

double Distance(const TVector3d& A, const TVector3d& B) {
  const double x = A.X - B.X, y = A.Y - B.Y, z = A.Z - B.Z;
  return std::sqrt(x * x + y * y + z * z);
}

// Chains the segments into closed curves: each curve goes on from its end
// to the nearest end of a segment not yet used (reversing it when met at
// its far end), and closes when it comes back to its first point. False
// when a gap is wider than 1e-5 or a curve has fewer than three segments.
bool ChainCurves(std::vector<TpuFacetIntersect*> Segments, std::vector<std::vector<TpuFacetIntersect*>>& Curves) {
  // A segment shorter than the chaining gap is a touch at one point (a
  // corner on a side, say): it joins nothing and would close on itself.
  std::erase_if(Segments, [](const TpuFacetIntersect* s) { return Distance(s->StartPoint, s->EndPoint) < kChainGap; });
  std::vector<bool> used(Segments.size(), false);
  size_t left = Segments.size();
  while (left > 0) {
    size_t start = 0;
    while (used[start]) ++start;
    used[start] = true;
    --left;
    std::vector<TpuFacetIntersect*> curve{Segments[start]};
    const TVector3d first = Segments[start]->StartPoint;
    bool closed = Distance(Segments[start]->EndPoint, first) < kChainGap;
    while (!closed) {
      const TVector3d end = curve.back()->EndPoint;
      // With no unused segment left, best keeps this value and the gap test below rejects the open
      // curve.
      double best = 1e300;
      size_t bestIndex = 0;
      bool bestReversed = false;
      for (size_t i = 0; i < Segments.size(); ++i) {
        if (used[i]) continue;
        const double ds = Distance(Segments[i]->StartPoint, end), de = Distance(Segments[i]->EndPoint, end);
        if (ds < best) best = ds, bestIndex = i, bestReversed = false;
        if (de < best) best = de, bestIndex = i, bestReversed = true;
      }
      if (best > kChainGap) return false;
      used[bestIndex] = true;
      --left;
      if (bestReversed) Segments[bestIndex]->Reverse();
      curve.push_back(Segments[bestIndex]);
      closed = Distance(curve.back()->EndPoint, first) < kChainGap;
    }
    if (curve.size() < 3) return false;
    // Orient the curve by the normals of the segments' first facets.
    TVector3d m{};
    for (const TpuFacetIntersect* s : curve) m = VectorAdd3d(m, VectorAdd3d(s->StartPoint, s->EndPoint));
    m = VectorScale3d(m, 1.0 / (2.0 * curve.size()));
    double sum = 0;
    // A term is positive when the curve's centre lies to the left of the segment, seen with the
    // normal pointing at the viewer. For normal (0,0,1) and a segment along +X the cross product
    // is +Y, so a centre at larger Y counts positive. A positive sum thus means counter-clockwise,
    // and all curves end up turning that way.
    for (const TpuFacetIntersect* s : curve) {
      const TVector3d n = Vector3fTo3d(s->FacetA->Normal);
      sum += VectorDot3d(VectorCross3d(n, VectorSub3d(s->EndPoint, s->StartPoint)), VectorSub3d(m, s->StartPoint));
    }
    // The segments are turned but keep their places in the list, so afterwards each one starts
    // where its successor ends. Later steps treat the segments singly or sum them up and do not
    // depend on the order.
    if (sum < 0)
      for (TpuFacetIntersect* s : curve) s->Reverse();
    Curves.push_back(std::move(curve));
  }
  return true;
}

// A copy of each segment in the record list of the facet it crosses in
// Model (FacetA for the mesh, FacetB for the object), the facet marked.
void Imprint(const std::vector<TpuFacetIntersect*>& Curve, bool OnObject) {
  // Clones are stored because the same curve is imprinted on mesh and object and is read again by
  // MeasurePieces once both have been cleaned and cut. A facet crossed several times collects its
  // segments in one list.
  for (const TpuFacetIntersect* s : Curve) {
    TSysFacet* f = OnObject ? s->FacetB : s->FacetA;
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) {
      list = new TpuFacetIntersectList(/*OwnsRecords=*/false);
      f->SetTraceData(list);
    }
    list->Add(s->Clone());
    f->Flags |= kImprinted;
  }
}

void CleanCurves(TSysModel& M) {
  CheckFacetCurveSegments(&M);
  SnapFacetCurveEnds(&M);
  JoinFacetCurveSegments(&M);
  MergeShortFacetCurveSegments(&M);
}

void ClearCutVertices(TSysModel* M) {
  // CutAlongAllCurves cuts without a second model and passes null here.
  if (!M) return;
  for (TSysFacet* f : M->Facets)
    if (TpuFacetIntersectList* list = FacetIntersections(f))
      for (int32_t i = 0; i < list->Count(); ++i) list->GetItem(i)->StartVertex = list->GetItem(i)->EndVertex = nullptr;
}

// The side of the imprinted curves that Method keeps, into Piece; a failing
// cut leaves the piece empty (false). The cut looks across the other
// model's facets too (where a curve crosses their sides), so the records of
// both start without cut vertices.
bool CutSide(TSysModel& M, TSysModel* Other, TSysModel& Piece, TCutMethod Method) {
  Piece.Clear();
  ClearCutVertices(&M);
  ClearCutVertices(Other);
  TpuFacetCutComponentA cutter;
  cutter.IModel = &M;
  cutter.OModel = &Piece;
  cutter.CutMethod = Method;
  cutter.DeallocIModelDataPtr = dpdNone;
  int32_t result = -1;
  // An exception counts as a failed cut, so one bad curve adds to failedCuts_ instead of ending
  // the whole run.
  try {
    result = cutter.Execute();
  } catch (const Exception&) {
    result = -1;
  }
  if (result < 0) {
    Piece.Clear();
    return false;
  }
  return true;
}

TCutMethod Other(TCutMethod M) { return M == cmLsideUp ? cmRsideUp : cmLsideUp; }

TVector3f FacetPoint(const TSysFacet* f, const TVector3f& p, float limit) {
  TVector3f closest;
  PointTriangleClosestPoint3f(p, f->Normal, f->Vertex[0]->Position(), limit, f->Vertex[1]->Position(),
                              f->Vertex[2]->Position(), closest);
  return closest;
}

// Where the line from P along the facet's negated normal meets it.
bool AlongNormal(const TSysFacet* f, const TVector3f& p, TVector3f& hit) {
  return LineTriangleIntersect3f(p, VectorScale3f(f->Normal, -1), f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                 f->Vertex[2]->Position(), hit);
}

}  // namespace

// Defined here because the header only forward-declares TSysModel, while destroying the unique_ptr
// members needs the complete type.
TivAutoCarvingComponentA::TivAutoCarvingComponentA() = default;
TivAutoCarvingComponentA::~TivAutoCarvingComponentA() = default;

// May be called ahead of Execute to read the depth first; prepared_ then makes Execute reuse this
// measure, so a mesh or ObjectList changed in between is not noticed. Without an output model
// nothing is measured and the earlier results stay, which is why Execute tests for that case
// before it looks at them.
void TivAutoCarvingComponentA::Prepare() {
  details_.clear();
  if (DebugKeepPieces) {
    debugObjects_ = std::make_unique<TSysModel>();
    debugMesh_ = std::make_unique<TSysModel>();
    debugDetails_.clear();
  }
  SetProgressPercent(0);
  if (IModel && OModel && IModel != OModel) OModel->Assign(*IModel);
  if (OModel) maxRemove_ = Measure(*OModel);
  prepared_ = true;
}

// Answers the largest depth over all objects. One curve that cannot be closed stops the search and
// drops every record; the 9999 is then a marker, not a distance, and being above zero it still
// reads as an intersection in Carve.
float TivAutoCarvingComponentA::Measure(TSysModel& Mesh) {
  allClosed_ = true;
  failedCuts_ = 0;
  float depth = 0;
  for (TSysModel* object : ObjectList) {
    if (object == nullptr || object == &Mesh) continue;
    const size_t before = details_.size();
    MeasureObject(Mesh, *object);
    if (!allClosed_) break;
    for (size_t i = before; i < details_.size(); ++i) depth = std::max(depth, details_[i].Depth);
  }
  if (!allClosed_) {
    details_.clear();
    return 9999.0f;
  }
  return depth;
}

void TivAutoCarvingComponentA::MeasureObject(TSysModel& Mesh, TSysModel& Object) {
  ResetModel(Object);
  const std::unique_ptr<TpuCollisionBaseComponentA> detection = DetectFacetCollisions(Mesh, Object);
  if (!detection->GetCollisionFound()) return;
  std::vector<TpuFacetIntersect*> segments;
  TpuFacetIntersectList& found = detection->GetIntersections();
  // These pointers refer to records held by detection, which therefore has to outlive the curves
  // built from them.
  for (int32_t i = 0; i < found.Count(); ++i) segments.push_back(found.GetItem(i));
  std::vector<TCurve> curves;
  if (!ChainCurves(segments, curves)) {
    allClosed_ = false;
    return;
  }
  for (const TCurve& curve : curves) MeasureCurve(Mesh, Object, curve);
  // Has to come last: it may replace the mesh's facets, and the segments still point at the old
  // ones. The next object runs its own collision search and so meets the split mesh.
  if (CutFacets) CutAlongAllCurves(Mesh, curves);
}

void TivAutoCarvingComponentA::MeasureCurve(TSysModel& Mesh, TSysModel& Object, const TCurve& Curve) {
  ResetModel(Mesh);
  Imprint(Curve, /*OnObject=*/false);
  Imprint(Curve, /*OnObject=*/true);
  CleanCurves(Mesh);
  TSysModel meshPiece, objectPiece;
  TCutMethod meshSide = cmLsideUp;
  bool cut = CutSide(Mesh, &Object, meshPiece, meshSide);
  // The piece is the small side of the curve.
  if (cut && meshPiece.Facets.GetArea() > Mesh.Facets.GetArea() - meshPiece.Facets.GetArea()) {
    // With a mesh of area 100 and a left piece of 90, the remaining 10 is smaller and the right
    // side is cut instead. The object is then cut on the side opposite to the one chosen here.
    meshSide = cmRsideUp;
    cut = CutSide(Mesh, &Object, meshPiece, meshSide);
  }
  CleanCurves(Object);
  const bool objectCut = CutSide(Object, &Mesh, objectPiece, Other(meshSide));
  // A piece whose cut failed measures nothing; the message counts them.
  failedCuts_ += (cut ? 0 : 1) + (objectCut ? 0 : 1);
  MeasurePieces(meshPiece, objectPiece, Curve);
  // MeasurePieces adds exactly one record per call, even for empty pieces, so back() belongs to
  // this curve. The holders are null when DebugKeepPieces was switched on after Prepare.
  if (DebugKeepPieces && debugMesh_) {
    debugDetails_.push_back(details_.back());
    debugMesh_->AppendModel(meshPiece, false);
    debugObjects_->AppendModel(objectPiece, false);
  }
  // Imprint adds to a list it finds on a facet, so leftovers would mix this curve into the next
  // one's cut.
  FreeFacetIntersectLists(Mesh);
  FreeFacetIntersectLists(Object);
  for (TSysFacet* f : Mesh.Facets) f->Flags &= ~kImprinted;
  for (TSysFacet* f : Object.Facets) f->Flags &= ~kImprinted;
}

// Each method gives the vertices of the object piece a distance to the mesh piece, and take keeps
// the largest with its two points. The start value -1 lets a depth of 0 count as measured.
void TivAutoCarvingComponentA::MeasurePieces(const TSysModel& MeshPiece, const TSysModel& ObjectPiece,
                                             const TCurve& Curve) {
  TIntersectionDetails d;
  d.Method = method_;
  float best = -1;
  auto take = [&](float depth, const TVector3f& target, const TVector3f& deepest) {
    if (depth > best) {
      best = depth;
      d.TargetPoint = target;
      d.DeepestPoint = deepest;
    }
  };
  switch (method_) {
    case 0:  // closest vertex
      for (const TSysVertex* v : ObjectPiece.Vertices) {
        float nearest = 1e30f;
        TVector3f w{};
        for (const TSysVertex* m : MeshPiece.Vertices) {
          const float dist = VectorDistance3f(v->Position(), m->Position());
          if (dist < nearest) nearest = dist, w = m->Position();
        }
        // An empty mesh piece leaves nearest at 1e30, which this limit drops.
        if (nearest <= 10000) take(nearest, w, v->Position());
      }
      break;
    case 1:  // closest facet
      for (const TSysVertex* v : ObjectPiece.Vertices) {
        float nearest = 1e30f;
        const TSysFacet* g = nullptr;
        for (const TSysFacet* f : MeshPiece.Facets) {
          const float dist = VectorDistance3f(v->Position(), FacetPoint(f, v->Position(), 1e20f));
          if (dist < nearest) nearest = dist, g = f;
        }
        if (!g) continue;
        TVector3f target;
        // The facet is chosen by its closest point, but the depth is measured along its normal;
        // the closest point serves only when that line misses the triangle.
        if (!AlongNormal(g, v->Position(), target)) target = FacetPoint(g, v->Position(), 1e20f);
        take(VectorDistance3f(target, v->Position()), target, v->Position());
      }
      break;
    case 2: {  // point projected to facet
      auto& facets = const_cast<TSysFacetList&>(MeshPiece.Facets);
      for (const TSysVertex* v : ObjectPiece.Vertices) {
        bool foundForVertex = false;
        // Every facet of the mesh piece lends its direction to a pick from the vertex, and the
        // largest distance over all directions wins. The closest point of a picked facet is used
        // only while the vertex has no result yet. The cost is one pick per vertex and facet pair.
        for (const TSysFacet* f : MeshPiece.Facets) {
          TSysFacet* picked = facets.PickFacet(v->Position(), VectorScale3f(f->Normal, -1), 0, false);
          if (!picked) continue;
          TVector3f hit;
          if (AlongNormal(picked, v->Position(), hit)) {
            take(VectorDistance3f(hit, v->Position()), hit, v->Position());
            foundForVertex = true;
          } else if (!foundForVertex) {
            const TVector3f near = FacetPoint(picked, v->Position(), 10000);
            take(VectorDistance3f(near, v->Position()), near, v->Position());
            foundForVertex = true;
          }
        }
      }
      break;
    }
    default: {  // intersection midpoint
      // Depth is counted from the plane through the curve's mean point m, across h, the reversed
      // mean normal of the mesh piece. With m at the origin and h = (0,0,-1), a vertex at (1,0,-2)
      // has depth 2 and target (1,0,0). Vertices on the other side come out negative.
      TVector3f h{};
      for (const TSysFacet* f : MeshPiece.Facets) h = VectorAdd3f(h, f->Normal);
      h = VectorScale3f(VectorNormalize3f(h), -1);
      TVector3d sum{};
      for (const TpuFacetIntersect* s : Curve) sum = VectorAdd3d(sum, VectorAdd3d(s->StartPoint, s->EndPoint));
      const TVector3f m = Vector3dTo3f(VectorScale3d(sum, 1.0 / (2.0 * Curve.size())));
      for (const TSysVertex* v : ObjectPiece.Vertices) {
        const float signedDepth = VectorDot3f(VectorSub3f(v->Position(), m), h);
        take(signedDepth, VectorSub3f(v->Position(), VectorScale3f(h, signedDepth)), v->Position());
      }
      break;
    }
  }
  d.Depth = best < 0 ? 0 : VectorDistance3f(d.TargetPoint, d.DeepestPoint);
  for (const TpuFacetIntersect* s : Curve)
    for (int k = 0; k < 2; ++k)
      d.CurveRadius = std::max(d.CurveRadius, VectorDistance3f(d.TargetPoint, s->GetEndPoint(k)));
  details_.push_back(d);
}

void TivAutoCarvingComponentA::CutAlongAllCurves(TSysModel& Mesh, const std::vector<TCurve>& Curves) {
  ResetModel(Mesh);
  // All curves are imprinted before one pair of cuts, so that left and right together cover the
  // mesh, split along each curve.
  for (const TCurve& curve : Curves) Imprint(curve, /*OnObject=*/false);
  CleanCurves(Mesh);
  TSysModel left, right;
  const bool a = CutSide(Mesh, nullptr, left, cmLsideUp);
  const bool b = CutSide(Mesh, nullptr, right, cmRsideUp);
  FreeFacetIntersectLists(Mesh);
  for (TSysFacet* f : Mesh.Facets) f->Flags &= ~kImprinted;
  // Only a complete split replaces the mesh: half of it would lose the rest.
  if (!a || !b) return;
  Mesh.Clear();
  Mesh.AppendModel(left, false);
  Mesh.AppendModel(right, false);
}

// Selects the facets around each measured place with bit 0 and has just those refined. Bit 6 marks
// corners and facets already reached; it stays set from one place to the next, so overlapping
// places form one selection.
void TivAutoCarvingComponentA::RefineAround(TSysModel& Mesh) {
  const float cosMax = std::cos(MaxFacetAngle);
  Mesh.BuildVertexFacetLinks(true);
  for (const TIntersectionDetails& d : details_) {
    if (d.Depth < 1e-5f) continue;
    const TVector3f dir = VectorNormalize3f(VectorSub3f(d.TargetPoint, d.DeepestPoint));
    const float radius = AutoRadius ? d.CurveRadius : Radius;
    // The pick starts 0.1 before the target so that the surface lies ahead of it: with dir (0,0,1)
    // and a target at Z = 5 it starts at Z = 4.9.
    TSysFacet* start = Mesh.Facets.PickFacet(VectorSub3f(d.TargetPoint, VectorScale3f(dir, 0.1f)), dir, 0, false);
    if (!start) continue;
    // Grows the selection over facets that face the direction, through the
    // corners within the radius of the target point.
    std::vector<TSysFacet*> stack{start};
    start->Flags |= 0xC1;
    while (!stack.empty()) {
      TSysFacet* f = stack.back();
      stack.pop_back();
      if (!(VectorDot3f(f->Normal, dir) > cosMax)) continue;
      for (TSysVertex* v : f->Vertex) {
        if (v->Flags & 0x40) continue;
        v->Value = VectorDistance3f(v->Position(), d.TargetPoint);
        if (!(v->Value < radius)) continue;
        v->Flags |= 0x40;
        for (TSysFacet* g : FacetsOf(v)) {
          if (!(VectorDot3f(g->Normal, dir) > cosMax)) continue;
          g->Flags |= 1;
          if (!(g->Flags & 0x40)) {
            g->Flags |= 0x40;
            stack.push_back(g);
          }
        }
      }
    }
  }
  TkuRefineComponentA refine;
  refine.Selection = true;
  refine.OModel = &Mesh;
  refine.Execute();
  Mesh.RecalcNormals(nullptr, true, true);
  for (TSysFacet* f : Mesh.Facets) f->Flags &= kKeptFacetFlags;
  // ResetModel does not touch vertex flags, so the mark is taken off here.
  for (TSysVertex* v : Mesh.Vertices) v->Flags &= ~0x40u;
}

// Pushes the mesh in place and answers 0, 2 when a push failed, or 5 when some depth remains.
// MaxFacetAngle is in radians while the material component compares cosines, hence the conversion;
// the default of a right angle gives about 0.
int32_t TivAutoCarvingComponentA::Carve(TSysModel& Mesh) {
  if (ObjectList.empty()) return 0;
  TivAddRemoveMaterialComponentA material;
  material.OModel = &Mesh;
  material.Radius = Radius;
  material.SplitTriangles = true;
  material.MoveRelative = false;
  material.Smooth = false;
  material.CosMaxAngle = std::cos(MaxFacetAngle);
  // Eight tenths of the range go to the pushes, in equal steps.
  const float step = 0.8f / std::max<float>(1, static_cast<float>(details_.size() * ObjectList.size() * 2));
  float progress = 0;
  float depth = maxRemove_;
  if (RefineMesh) {
    RefineAround(Mesh);
    // Refining has changed the mesh the old records were measured on.
    details_.clear();
    depth = Measure(Mesh);
  }
  for (int32_t pass = 1; pass <= kMaxPasses && depth > 0; ++pass) {
    for (size_t i = 0; i < details_.size(); ++i) {
      TIntersectionDetails& d = details_[i];
      if (d.Depth < 1e-5f) continue;
      // A place whose target lies within the CurveRadius of an earlier record is left to that
      // record's push: with radius 3 there, a target 2 away is skipped. The radius may already
      // have been widened below in this pass.
      bool covered = false;
      for (size_t j = 0; j < i && !covered; ++j)
        covered = VectorDistance3f(d.TargetPoint, details_[j].TargetPoint) < details_[j].CurveRadius;
      if (covered) continue;
      // Shallow places left after a pass get a stronger, wider push.
      if (pass > 1 && d.Depth < 0.04f) {
        // In pass 2 a depth of 0.03 becomes 0.06 and a curve radius of 1.5 becomes 6. With a fixed
        // Radius the wider value affects only the covered test.
        d.Depth *= static_cast<float>(pass);
        d.CurveRadius *= static_cast<float>(pass * pass);
      }
      if (AutoRadius) material.Radius = AutoRadiusFactor * d.CurveRadius;
      TSysFacet* nearest = nullptr;
      float best = 1e30f;
      // Searched afresh for each place, because the previous push may have split facets and
      // StartFacet has to belong to the current mesh.
      for (TSysFacet* f : Mesh.Facets) {
        const TVector3f c = VectorScale3f(
            VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
            1.0f / 3);
        const float dist = VectorDistance3f(c, d.TargetPoint);
        if (dist < best) best = dist, nearest = f;
      }
      if (!nearest) continue;
      material.Center = d.TargetPoint;
      material.Direction = material.Normal = nearest->Normal;
      material.StartFacet = nearest;
      // Direction is the facet's normal, so the minus sign pushes the surface inwards. A factor of
      // 1.1 turns depth 0.5 into -0.55, a little more than measured.
      material.Amplitude = -AmplitudeFactor * d.Depth;
      if (material.Execute() == -1) return 2;
      progress = std::min(progress + step, 0.8f);
      SetProgressPercent(100 * progress);
    }
    details_.clear();
    depth = Measure(Mesh);
    if (!Iterate) break;
  }
  // maxRemove_ is updated only when something remains; after a full success it still holds the
  // depth found by Prepare.
  if (depth > 0) {
    maxRemove_ = depth;
    return 5;
  }
  return 0;
}

int32_t TivAutoCarvingComponentA::Execute() {
  int32_t code = 0;
  MessageText.clear();
  try {
    if (!prepared_) Prepare();
    if (OModel == nullptr)
      code = 1;
    else if (!allClosed_)
      code = 4;
    else if (maxRemove_ > 0)
      code = Carve(*OModel);
  } catch (const Exception& e) {
    // The measure is dropped on failure as well, so the next run starts with a new one.
    prepared_ = false;
    details_.clear();
    MessageText = e.what();
    return -1;
  }
  switch (code) {
    case 1:
      MessageText = "OModel = nil";
      break;
    case 2:
      MessageText = "Unable to remove material in ivAddRemoveMaterialComponentA";
      break;
    case 4:
      MessageText = "Unable to determine closed intersections. Try to replace objects.";
      break;
    case 5: {
      std::ostringstream text;
      text << "Unable to remove all intersections between objects. Max intersection distance = " << maxRemove_
           << " mm.";
      MessageText = text.str();
      break;
    }
    default:
      break;
  }
  // Without an output model no measure took place and the count would be an older one. Failed cuts
  // only extend the message: a run that otherwise succeeded still answers 0 with text in
  // MessageText.
  if (failedCuts_ > 0 && code != 1) {
    MessageText += (MessageText.empty() ? "" : " ") + std::to_string(failedCuts_) +
                   (failedCuts_ == 1 ? " piece could not be cut out and measured nothing."
                                     : " pieces could not be cut out and measured nothing.");
  }
  SetProgressPercent(100);
  prepared_ = false;
  details_.clear();
  return code == 0 ? 0 : code == 5 ? 1 : -1;
}
