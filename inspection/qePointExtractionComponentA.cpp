/*
 * Finds points on a mesh model, with boundary or surface normals for the methods that yield them,
 * in model and world coordinates. Execute brings OModel up to date from IModel and picks one free
 * function by ExtractionMethod; that function reads its inputs from the component and writes its
 * results straight into the component's public arrays. The methods that need boundaries hold a
 * TBoundaryScope while they run, because the loops and vertex-to-facet links they read exist only
 * during its lifetime. World values come from a TPlacement taken once per run from OModel's
 * Transform. A match that fails throws EPointExtraction, which Execute lets through to its caller.
 */
#include "inspection/qePointExtractionComponentA.h"

#include <cmath>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/wySearchUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TqePointExtractionComponentA);

namespace {

// The reach of the closest surface match.
constexpr int32_t kSurfaceMatchReach = 100;

// OModel's placement: points by the matrix, directions by the rotation.
struct TPlacement {
  // The identity defaults stand when the model has no Transform, so world and model coordinates
  // are then equal and callers need no special case.
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
  TMatrix3x3f Rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  TMatrix3x3f InverseRotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  explicit TPlacement(const TSysModel& m) {
    if (!m.Transform) return;
    m.Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, Matrix);
    m.Transform->GetRotationMatrix(/*Invert=*/false, Rotation);
    m.Transform->GetRotationMatrix(/*Invert=*/true, InverseRotation);
  }
  TVector3f Point(const TVector3f& p) const { return PointTransform4x4f(p, Matrix); }
  TVector3f Direction(const TVector3f& v) const { return VectorTransform3x3f(v, Rotation); }
};

// The links and loops a run builds go again however it ends; links the
// caller had stay.
class TBoundaryScope {
 public:
  // The initialiser list sets up links_ before the body searches for boundaries. On the way out
  // the loops are cleared first and links_ is released after them. Loop and node pointers taken
  // from Boundaries must not outlive the scope.
  explicit TBoundaryScope(TSysModel& m) : model_(m), links_(m) { m.FindBoundaries(); }
  ~TBoundaryScope() { model_.Boundaries.Clear(); }
  TBoundaryScope(const TBoundaryScope&) = delete;
  TBoundaryScope& operator=(const TBoundaryScope&) = delete;

 private:
  TSysModel& model_;
  TBorrowedVertexFacetLinks links_;
};

// Adds the stored normals of the facets around the vertex without weighting by area. It reads
// v->Facets, so the vertex-to-facet links must be in place.
TVector3f MeanFacetNormal(const TSysVertex* v) {
  TVector3f sum{0, 0, 0};
  for (const TSysFacet* f : v->Facets) sum = VectorAdd3f(sum, f->Normal);
  return VectorNormalize3f(sum);
}

// The node reached from Start, walking the loop one way, once the lengths
// of the edges passed sum to more than Limit; the walk ends at a path's end
// and after one round of a ring shorter than Limit.
const TSysVertexPtr* WalkLoop(const TSysEdgeVertexPtrList& loop, const TSysVertexPtr* start, bool forward,
                              float limit) {
  const TSysVertexPtr* at = start;
  double sum = 0;
  // With a limit of 1.0 and edges of 0.4 the sums run 0.4, 0.8, 1.2, and the walk stops on the
  // third node. The step count bounds the walk to one round even when the limit is never passed.
  for (int32_t step = 0; step < loop.Count && sum <= limit; ++step) {
    const TSysVertexPtr* next = forward ? at->Next : at->Prev;
    if (!loop.Circular && (next == nullptr || (forward ? at == loop.LastNode() : at == loop.First))) break;
    // In a ring whose end nodes are not linked to each other, the walk wraps round here by hand.
    if (next == nullptr) next = forward ? loop.First : loop.LastNode();
    if (next == nullptr) break;
    sum += VectorDistance3f(at->Vertex->Position(), next->Vertex->Position());
    at = next;
  }
  return at;
}

// The direction in the surface perpendicular to the boundary at Node's
// vertex, smoothed over about one mean edge length each way.
TVector3f BoundaryNormalAt(const TSysEdgeVertexPtrList& loop, const TSysVertexPtr* node, float meanEdge) {
  const TSysVertex* v = node->Vertex;
  const TSysVertex* f = WalkLoop(loop, node, /*forward=*/true, meanEdge)->Vertex;
  const TSysVertex* b = WalkLoop(loop, node, /*forward=*/false, meanEdge)->Vertex;
  // Both chords run in the loop's forward direction, b to v and then v to f, so the two cross
  // products point to the same side and add up instead of cancelling. A boundary running along +x
  // on a surface facing +z gives (0, -1, 0).
  const TVector3f c1 = VectorCross3f(VectorNormalize3f(VectorSub3f(v->Position(), b->Position())), MeanFacetNormal(b));
  const TVector3f c2 = VectorCross3f(VectorNormalize3f(VectorSub3f(f->Position(), v->Position())), MeanFacetNormal(f));
  return VectorNormalize3f(VectorScale3f(VectorAdd3f(c1, c2), 0.5f));
}

float MeanEdgeLength(const TSysModel& m) {
  float mean = 0, deviation = 0;
  m.Facets.GetEdgeLengthStats(mean, deviation);
  return mean;
}

// Takes the first vertex in list order whose selected flag (bit 0) is set and replaces Points with
// that single position. When none is selected it shows a message and leaves Points as it was.
void FirstSelected(TqePointExtractionComponentA& c, TSysModel& m) {
  for (TSysVertex* v : m.Vertices)
    if (v->Flags & 1) {
      c.Points = {v->Position()};
      return;
    }
  ShowMessageWide("No points selected.");
}

void ClearResults(TqePointExtractionComponentA& c) {
  for (auto* a : {&c.Points, &c.BoundaryNormals, &c.SurfaceNormals, &c.WorldPoints, &c.WorldBoundaryNormals,
                  &c.WorldSurfaceNormals})
    a->clear();
}

// Shoots each ssast_Closest selection's ray at the mesh and pairs the hit with the normal at the
// nearest boundary vertex. Other selections and misses are skipped, so the six result arrays stay
// parallel to each other, but their index is not the selection's index.
void ClosestSurfacePoint(TqePointExtractionComponentA& c, TSysModel& m) {
  TBoundaryScope scope(m);
  ClearResults(c);
  const TPlacement placement(m);
  const float meanEdge = MeanEdgeLength(m);
  const int32_t count = c.SelectionSource ? c.SelectionSource->Count : 0;
  TFacetSearchCubeAbstract* cube = m.Facets.Count > 0 ? m.Facets.GetSearchCube() : nullptr;
  for (int32_t i = 0; i < count && cube; ++i) {
    const TssaSelectionPtr* op = c.SelectionSource->GetSelection(i);
    const auto* ray = op && op->SelType == ssast_Closest ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!ray) continue;
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    cube->IntersectSegment(ray->Point, ray->Direction, facet, hit);
    // A ray that misses gives no point: a zero entry would be taken for a
    // point at the origin by the measures.
    if (!facet) continue;
    // Stays zero when the model has no boundaries; it is still stored, to keep the arrays the same
    // length.
    TVector3f boundary{0, 0, 0};
    const TSysEdgeVertexPtrList* nearestLoop = nullptr;
    const TSysVertexPtr* nearestNode = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const TSysEdgeVertexPtrList* loop : m.Boundaries)
      for (const TSysVertexPtr* node : loop->Nodes()) {
        const float d = VectorDistance3f(node->Vertex->Position(), hit);
        if (d < best) {
          best = d;
          nearestLoop = loop;
          nearestNode = node;
        }
      }
    if (nearestNode) boundary = BoundaryNormalAt(*nearestLoop, nearestNode, meanEdge);
    c.Points.push_back(hit);
    c.SurfaceNormals.push_back(facet->Normal);
    c.BoundaryNormals.push_back(boundary);
    c.WorldPoints.push_back(placement.Point(hit));
    c.WorldSurfaceNormals.push_back(placement.Direction(facet->Normal));
    c.WorldBoundaryNormals.push_back(placement.Direction(boundary));
  }
}

// Gives each reference point the boundary vertex with the lowest score of distance and normal
// agreement, both measured in world coordinates. The results are indexed like ReferencePoints, and
// one vertex may serve several of them.
void BestBoundaryMatch(TqePointExtractionComponentA& c, TSysModel& m) {
  TBoundaryScope scope(m);
  const TPlacement placement(m);
  const float meanEdge = MeanEdgeLength(m);
  const size_t n = c.ReferencePoints.size();
  c.Points.assign(n, {});
  c.BoundaryNormals.assign(n, {});
  c.WorldPoints.assign(n, {});
  c.WorldBoundaryNormals.assign(n, {});
  // Each boundary vertex's normal once, not once per reference point.
  struct TCandidate {
    TVector3f Position, World, Normal, WorldNormal;
  };
  std::vector<TCandidate> candidates;
  for (const TSysEdgeVertexPtrList* loop : m.Boundaries)
    for (const TSysVertexPtr* node : loop->Nodes()) {
      const TVector3f b = BoundaryNormalAt(*loop, node, meanEdge);
      const TVector3f p = node->Vertex->Position();
      candidates.push_back({p, placement.Point(p), b, placement.Direction(b)});
    }
  for (size_t i = 0; i < n; ++i) {
    // Tested per reference point, so an empty reference list ends without an exception even on a
    // closed model.
    if (m.Boundaries.Count == 0) throw EPointExtraction("Model has no boundaries.");
    const TVector3f ref = i < c.ReferenceNormals.size() ? c.ReferenceNormals[i] : TVector3f{0, 0, 0};
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(VectorLength3f(ref) >= 1e-6f)) throw EPointExtraction("Reference boundary normal not defined.");
    double best = std::numeric_limits<double>::infinity();
    for (const TCandidate& k : candidates) {
      const double d = VectorDistance3f(k.World, c.ReferencePoints[i]);
      // For unit normals the first factor runs from 0.05 (same direction) to 2.05 (opposite). The
      // offsets keep either factor from reaching zero and hiding the other. An aligned vertex 0.5
      // away scores 0.05 * 1.0 = 0.05 and beats a perpendicular one at distance 0, which scores
      // 1.05 * 0.5 = 0.525.
      const double score = (1.05 - double(VectorDot3f(k.WorldNormal, ref))) * (d + 0.5);
      if (score < best) {
        best = score;
        c.Points[i] = k.Position;
        c.BoundaryNormals[i] = k.Normal;
        c.WorldPoints[i] = k.World;
        c.WorldBoundaryNormals[i] = k.WorldNormal;
      }
    }
  }
}

// Frees the grid however the match ends.
class TGridScope {
 public:
  explicit TGridScope(std::unique_ptr<TSearch3D>& grid) : grid_(grid) { grid_ = std::make_unique<TSearch3D>(); }
  ~TGridScope() { grid_.reset(); }
  TGridScope(const TGridScope&) = delete;
  TGridScope& operator=(const TGridScope&) = delete;

 private:
  std::unique_ptr<TSearch3D>& grid_;
};

// Searches a copy of the model whose vertices are moved into world space, so reference points can
// be compared directly and OModel's own geometry is not moved.
void ClosestSurfaceMatch(TqePointExtractionComponentA& c, TSysModel& m) {
  const TPlacement placement(m);
  TSysModel world;
  world.Assign(m);
  world.TransformBy(placement.Matrix, /*TransformCornerNormals=*/false);
  // The copy's coordinates already contain the placement, so it gets a fresh Transform.
  world.Transform = std::make_unique<TObjectTransform>();
  // Declared after world, so the grid is freed before the facets it was built from.
  TGridScope grid(c.SearchGrid);
  c.SearchGrid->BuildForFacets(world, /*SelectedOnly=*/false, nullptr, 0, 100);
  const size_t n = c.ReferencePoints.size();
  c.Points.assign(n, {});
  c.WorldPoints.assign(n, {});
  c.SurfaceNormals.assign(n, {});
  c.WorldSurfaceNormals.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    const TVector3f p = c.ReferencePoints[i];
    TSysFacet* f = nullptr;
    c.SearchGrid->FindClosestFacet(p, kSurfaceMatchReach, f);
    if (!f) throw EPointExtraction("No closest surface match found.");
    TVector3f q;
    PointTriangleClosestPoint3f(p, f->Normal, f->Vertex[0]->Position(), float(kSurfaceMatchReach),
                                f->Vertex[1]->Position(), f->Vertex[2]->Position(), q);
    // The grid answers within about its reach in cells; the reach holds.
    if (VectorDistance3f(p, q) > float(kSurfaceMatchReach)) throw EPointExtraction("No closest surface match found.");
    const TVector3f normal = VectorNormalize3f(f->Normal);
    c.WorldPoints[i] = q;
    c.WorldSurfaceNormals[i] = normal;
    // The match was found in world space; the point and the normal are taken back to model space
    // separately, the normal by rotation alone.
    if (m.Transform) {
      m.WorldToModel(q, c.Points[i]);
      c.SurfaceNormals[i] = VectorTransform3x3f(normal, placement.InverseRotation);
    } else {
      c.Points[i] = q;
      c.SurfaceNormals[i] = normal;
    }
  }
}

}  // namespace

TqePointExtractionComponentA::TqePointExtractionComponentA() = default;

TqePointExtractionComponentA::~TqePointExtractionComponentA() = default;

// Returns -1 only when there is no OModel. A run that merely shows a message, for no selection or
// an unknown method, still returns 0. Without an IModel it works on OModel as it stands.
int32_t TqePointExtractionComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  switch (ExtractionMethod) {
    case emUseFirstSelected:
    case emUseAllSelected:
      FirstSelected(*this, *OModel);
      break;
    case emClosestSurfacePoint:
      ClosestSurfacePoint(*this, *OModel);
      break;
    case emBestBoundaryMatch:
      BestBoundaryMatch(*this, *OModel);
      break;
    case emClosestSurfaceMatch:
      ClosestSurfaceMatch(*this, *OModel);
      break;
    default:
      ShowMessageWide("Extraction method not implemented.");
  }
  return 0;
}
