// Whole-model helpers: mirroring and scaling with the splines, line hits on
// the surface, and the clipping of the surface by a sphere.

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/qeModelSizeUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/Gauge.h"

// Applies operations to a whole model: mirroring and scaling move its vertices and splines in
// step, picking finds line and ray hits, and the rest derives contours, clipped triangles,
// imprinted cuts or silhouette edges from the facets. The sections and the silhouette rely on
// vertex-facet links; the sections borrow them through TLinksForCall, which restores the earlier
// state, while SilhouetteEdges leaves them built. Results go out as splines, through reference
// parameters or to callbacks called facet by facet.
void MirrorModelX(TSysModel& Model) {
  if (Model.Vertices.Count > 0) {
    for (TSysVertex* v : Model.Vertices) v->SetPosition({-v->X, v->Y, v->Z});
    // Negating X turns the vertex order of each facet round, so the facets are flipped back before
    // the normals are recalculated; otherwise the surface would face inwards.
    Model.Facets.FlipFacets();
    Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  }
  // Reversed whether or not there is a mesh: a mirror turns every curve's
  // sense round, and a second mirror must give the splines back as they were.
  Model.Splines->ReverseAll();
  MirrorSplinesX(*Model.Splines);
}

void ScaleVertexList(TSysVertexList& List, float F) {
  for (TSysVertex* v : List) v->SetPosition(VectorScale3f(v->Position(), F));
}

void ScaleVertexListXYZ(TSysVertexList& List, float SX, float SY, float SZ) {
  for (TSysVertex* v : List) v->SetPosition({v->X * SX, v->Y * SY, v->Z * SZ});
}

void ScaleModelAndSplinesXYZ(TSysModel& Model, float SX, float SY, float SZ) {
  ScaleVertexListXYZ(Model.Vertices, SX, SY, SZ);
  ScaleSplinesXYZ(*Model.Splines, SX, SY, SZ);
}

void FitSplineDisplayToModel(TSysSpline& Spline, const TSysModel& Model) {
  const float s = ModelSizeOnePercent(Model);
  Spline.PointSize = s;
  Spline.SetRadius(0.3f * s);
  Spline.SetSplineParameter(s);
  // Must follow SetRadius, as it reads the radius back: s = 2 sets the radius to 0.6 and, from
  // that, a precision of 0.06.
  Spline.SetPrecision(0.1f * Spline.GetRadius());
}

namespace {

// The hit of the line on the facet the model picks for it.
bool PickedHit(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit, bool ForwardOnly = false) {
  TSysFacet* f = Model.Facets.PickFacet(P, Dir, 0, ForwardOnly);
  if (f == nullptr) return false;
  // A facet met at P itself is picked but has no line parameter to offer.
  if (!LineTriangleIntersect3f(P, Dir, f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(),
                               Hit))
    Hit = P;
  return true;
}

}  // namespace

bool IntersectLineWithModel(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit) {
  return PickedHit(Model, P, Dir, Hit);
}

bool IntersectRayWithModel(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit) {
  return PickedHit(Model, P, Dir, Hit, /*ForwardOnly=*/true);
}

void OffsetToRayHit(TSysModel& Model, const TVector3f& A, const TVector3f& P, const TVector3f& Dir, TVector3f& V) {
  TVector3f hit;
  // Uses the whole line, so a hit behind P counts as well. With A at (5,0,0) and the hit at
  // (2,0,0), V is (3,0,0); a miss gives the zero vector.
  V = PickedHit(Model, P, Dir, hit) ? VectorSub3f(A, hit) : TVector3f{0, 0, 0};
}

void OrSelectedFacetFlags(TSysModel& Model, uint8_t Mask) {
  for (TSysFacet* f : Model.Facets)
    if (f->Flags & 1) f->Flags |= Mask;
}

void ForEachFacetInSphere(const TVector3f& Centre, const TSysModel& Model, float Radius,
                          const TTriangleEvent& OnTriangle, const TSegmentEvent& OnSegment) {
  auto triangle = [&](const TVector3f& a, const TVector3f& b, const TVector3f& c) {
    if (OnTriangle) OnTriangle(a, b, c);
  };
  auto segment = [&](const TVector3f& a, const TVector3f& b) {
    if (OnSegment) OnSegment(a, b);
  };
  // P moved toward Q until the interpolated distance reaches the radius.
  auto along = [](const TVector3f& p, const TVector3f& q, double t) {
    return VectorAdd3f(p, VectorScale3f(VectorSub3f(q, p), static_cast<float>(t)));
  };
  const double r = Radius, rr = r * r;
  for (const TSysFacet* f : Model.Facets) {
    TVector3f v[3];
    double d[3];
    bool in[3];
    int inside = 0;
    for (int k = 0; k < 3; ++k) {
      v[k] = f->Vertex[k]->Position();
      const double sq = VectorSqrDistance3f(v[k], Centre);
      d[k] = std::sqrt(sq);
      // A vertex exactly on the sphere counts as outside. Facets are sorted by their vertices
      // alone, so one without a vertex inside yields nothing, even where the sphere reaches into
      // its middle.
      in[k] = sq < rr;
      inside += in[k] ? 1 : 0;
    }
    if (inside == 3) {
      triangle(v[0], v[1], v[2]);
    } else if (inside == 1) {
      const int i = in[0] ? 0 : in[1] ? 1 : 2, j = (i + 1) % 3, k = (i + 2) % 3;
      // Both differences are divisors below; a facet whose inside and outside vertices are almost
      // equally far from the centre is passed over.
      if (d[j] - d[i] <= 1e-8 || d[k] - d[i] <= 1e-8) continue;
      // The distance is taken as linear along the edge, so the cut point is approximate: with r =
      // 2, d[i] = 1 and d[j] = 3 it lies halfway.
      const TVector3f a = along(v[i], v[j], (r - d[i]) / (d[j] - d[i]));
      const TVector3f b = along(v[i], v[k], (r - d[i]) / (d[k] - d[i]));
      triangle(v[i], a, b);
      segment(a, b);
    } else if (inside == 2) {
      const int i = !in[0] ? 0 : !in[1] ? 1 : 2, j = (i + 1) % 3, k = (i + 2) % 3;
      if (d[i] - d[j] <= 1e-8 || d[i] - d[k] <= 1e-8) continue;
      const TVector3f a = along(v[i], v[j], (d[i] - r) / (d[i] - d[j]));
      const TVector3f b = along(v[i], v[k], (d[i] - r) / (d[i] - d[k]));
      // The part kept is the quad a, v[j], v[k], b, split along a to v[k]. Both triangles keep the
      // facet's vertex order, and the segment runs from b to a so that, as in the case above, it
      // follows the kept part's outline.
      triangle(a, v[j], v[k]);
      triangle(b, a, v[k]);
      segment(b, a);
    }
  }
}

namespace {

// Builds the vertex-facet links for one call when they are missing, and
// frees them again afterwards in that case.
class TLinksForCall {
 public:
  // built_ records whether this object made the links, so that the destructor leaves links that
  // were there before alone. It also runs on early returns and exceptions.
  explicit TLinksForCall(TSysModel& Model) : model_(Model), built_(!Model.LinksBuilt) {
    if (built_) model_.BuildVertexFacetLinks(/*UsePool=*/false);
  }
  ~TLinksForCall() {
    if (built_) model_.FreeVertexFacetLinks();
  }
  TLinksForCall(const TLinksForCall&) = delete;
  TLinksForCall& operator=(const TLinksForCall&) = delete;

 private:
  TSysModel& model_;
  bool built_;
};

constexpr uint32_t kVisited = wfMark40;

}  // namespace

bool PlaneSectionSpline(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                        TSysSpline*& Spline, bool UseCut) {
  Spline = nullptr;
  TLinksForCall links(Model);
  const std::unique_ptr<TvoSliceLayer> layer(UseCut ? SliceModelByPlaneCut(&Model, PlanePoint, PlaneNormal)
                                                    : SliceModelByPlane(&Model, PlanePoint, PlaneNormal));
  // One contour is required: a plane that misses the model or cuts it into several loops gives
  // false, with Spline still null.
  if (!layer || layer->Count != 1) return false;
  Spline = layer->First->ToSpline();
  return true;
}

TSysSplineList* PlaneSectionSplines(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  TLinksForCall links(Model);
  const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&Model, PlanePoint, PlaneNormal));
  return SliceLayerToSplineList(*layer);
}

bool PlaneSectionNearestContour(const TVector3f& Point, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                TSysModel* Model, TVector3f& Centre, TVector3f& NearestVertex) {
  if (!Model || Model->Facets.Count == 0) return false;
  TLinksForCall links(*Model);
  const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(Model, PlanePoint, PlaneNormal));
  const TvoSlice* best = nullptr;
  TVector3f nearest{};
  float bestDistance = 0;
  for (TvoSlice* slice : *layer)
    for (TvoSliceVertex* v : *slice) {
      const float d = VectorDistance3f(v->Position, Point);
      // Distance is measured to contour vertices, not to the edges between them. The first vertex
      // is taken unconditionally, and on a tie the earlier one stays.
      if (!best || d < bestDistance) {
        best = slice;
        bestDistance = d;
        nearest = v->Position;
      }
    }
  if (!best) return false;
  Centre = best->Centroid();
  NearestVertex = nearest;
  return true;
}

bool ImprintSplineOnModel(TSysModel& Model, const TSysSpline& Spline, int32_t Mode) {
  if (Spline.PointCount < 3 || Model.Facets.Count == 0) return false;
  const TVector3f directions[6] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  auto attempt = [&](const TVector3f& Shift) {
    TSysSplineList list;
    // Each attempt starts from a fresh copy of the caller's spline, so shifts do not add up and
    // the original is never moved. The shift comes before the projection, which then works from
    // the displaced points.
    TSysSpline* copy = TSysSpline::CreateCopy(Spline, /*CopyModel=*/false);
    list.Add(copy);
    for (TSysVertex* v : copy->Points()) v->SetPosition(VectorAdd3f(v->Position(), Shift));
    copy->ProjectPoints(&Model, /*UseRays=*/false, /*StoreFacets=*/false);
    copy->UpdateLength(&Model);
    return list.CutModel(&Model, static_cast<TCutMethod>(Mode), copy->GetClosed());
  };
  bool done = attempt({0, 0, 0});
  // A failed cut is tried again slightly displaced, along both senses of each axis. The shift
  // doubles from 0.0001 to 0.0512, ten sizes in six directions, so at most 61 attempts are made,
  // the unshifted one included; the first success ends both loops.
  for (float shift = 0.0001f; !done && shift < 0.1f; shift *= 2)
    for (const TVector3f& d : directions)
      if (!done) done = attempt(VectorScale3f(d, shift));
  if (done) {
    // The cut has changed the facets, so links and normals are made anew; unlike in the section
    // functions, the links stay built for the caller.
    Model.BuildVertexFacetLinks(/*UsePool=*/true);
    Model.RecalcNormals(nullptr, true, true);
  }
  return done;
}

TSysSplineList* SilhouetteEdges(TSysModel& Model, const TVector3f& Direction, bool IncludeOpenEdges,
                                const TSegmentEvent& OnEdge, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  (void)ProgressFrom;
  auto progress = [&](double value) {
    if (Gauge) Gauge->SetProgress(static_cast<int32_t>(std::nearbyint(value)));
  };
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/false);
  // The mark must be clear on every facet before the walk, since a leftover one would suppress
  // that facet's edges with its neighbours. It is cleared again at the end.
  for (TSysFacet* f : Model.Facets) f->Flags &= ~kVisited;
  progress(0.1 * ProgressTo);
  // Reads the stored facet normals, so they must be current. A facet seen exactly edge-on counts
  // as side 1.
  auto side = [&](const TSysFacet* f) { return VectorDot3f(f->Normal, Direction) >= 0 ? 1 : -1; };
  const double base = std::nearbyint(0.2 * ProgressTo);
  progress(base);

  // With a callback no list is made and the function returns null; without one the caller receives
  // the list and owns it.
  std::unique_ptr<TSysSplineList> result(OnEdge ? nullptr : new TSysSplineList());
  const int32_t count = Model.Facets.Count;
  // About twenty progress steps: 1000 facets report every 50. The lower bound of 1 keeps the
  // modulo below from dividing by zero on small models, where 7 / 20 rounds to 0.
  const int32_t every = std::max(1, static_cast<int32_t>(std::nearbyint(count / 20.0)));
  int32_t visited = 0;
  for (TSysFacet* f : Model.Facets) {
    const int s = side(f);
    for (int i = 0; i < 3; ++i) {
      TSysVertex* a = f->Vertex[i];
      TSysVertex* b = f->Vertex[(i + 1) % 3];
      const auto* node = TSysFacetList::FindNeighbour(f, a, b);
      const TSysFacet* n = node ? node->Facet : nullptr;
      // A shared edge is met from both its facets; testing that the neighbour is not yet visited
      // emits it just once, from whichever facet comes first. An open edge has a single facet and
      // is emitted only if that facet is on side -1.
      const bool emit = n ? !(n->Flags & kVisited) && side(n) != s : IncludeOpenEdges && s == -1;
      if (!emit) continue;
      if (OnEdge) {
        OnEdge(a->Position(), b->Position());
      } else {
        auto* edge = new TSysSpline();
        edge->AddPoint(a->Position());
        edge->AddPoint(b->Position());
        edge->Color = 0;
        result->Add(edge);
      }
    }
    f->Flags |= kVisited;
    // The walk fills the span from base to ProgressTo: with ProgressTo = 100, base is 20 and half
    // the facets give 60.
    if (++visited % every == 0) progress(base + std::nearbyint((ProgressTo - base) * visited / count));
  }
  for (TSysFacet* f : Model.Facets) f->Flags &= ~kVisited;
  return result.release();
}
