// Splines followed across a mesh: the sampled curve walked from facet to
// facet, each stretch inside one facet recorded on that facet, and the
// surface paths made from those records.

#include <cmath>
#include <vector>

#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/operations/puFacetCutComponentA.h"

namespace {

// A step that crosses more facets than this has lost its way.
constexpr int32_t kMaxFacetsPerStep = 500;
// Below this a direction or a crossing denominator counts as none.
constexpr double kTiny = 1e-6;

double Axis(const TVector3d& V, int32_t I) { return I == 0 ? V.X : I == 1 ? V.Y : V.Z; }

TVector3d CornerD(const TSysFacet* F, int32_t K) { return Vector3fTo3d(F->Vertex[K]->Position()); }

// The side of F (0: corners 0-1, 1: 1-2, 2: 2-0) that joins A and B; -1 when
// they are not both corners.
int32_t SideJoining(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B) {
  for (int32_t k = 0; k < 3; ++k) {
    const TSysVertex* p = F->Vertex[k];
    const TSysVertex* q = F->Vertex[(k + 1) % 3];
    if ((p == A && q == B) || (p == B && q == A)) return k;
  }
  return -1;
}

// One trace over consecutive samples. Records go to the facets' lists (made
// on first use and entered in Path) and, in the order they are made, to
// Order.
class TTraceWalk {
 public:
  TTraceWalk(TList& Path, TSysVertex*& StartVertex) : path_(Path), start_(StartVertex) {}

  std::vector<TpuFacetIntersect*> Order;

  // From A on F0 to B on FB; answers the facet reached, nil when the step
  // failed (its last record then ends at B on the facet where it stopped).
  TSysFacet* Step(TSysFacet* F0, const TVector3f& A, TSysFacet* FB, const TVector3f& B) {
    TVector3d x = Vector3fTo3d(A);
    const TVector3d b = Vector3fTo3d(B);
    TSysFacet* f = F0;
    int32_t entry = -1;
    int32_t crossed = 0;
    bool failed = false;
    while (f != FB) {
      if (++crossed > kMaxFacetsPerStep) {
        failed = true;
        break;
      }
      f->Flags |= wfMark80;
      const TVector3d n = Vector3fTo3d(f->Normal);
      TVector3d N = VectorCross3d(n, VectorCross3d(VectorSub3d(b, x), n));
      TVector3d c[3];
      int32_t s[3];
      double reach[3];
      for (int32_t k = 0; k < 3; ++k) {
        c[k] = VectorNormalize3d(VectorSub3d(CornerD(f, k), x));
        s[k] = VectorDot3d(n, VectorCross3d(N, c[k])) >= 0 ? 1 : -1;
        reach[k] = VectorDot3d(N, c[k]);
      }
      int32_t r = -1, q = -1;
      for (int32_t k = 0; k < 3 && r < 0; ++k) {
        const int32_t k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        if (s[k] == s[k1] || s[k] == s[k2]) continue;
        // Corner k alone on its side: the path leaves by side k or by side
        // k + 2, whichever is not where it came in, towards the farther corner.
        if (k != entry && reach[k1] >= reach[k2]) {
          r = k;
          q = k1;
        } else if (k2 != entry) {
          r = k;
          q = k2;
        }
      }
      if (r < 0) {
        // The path runs through a corner.
        if (entry < 0) {
          N = c[0];
          r = 0;
          q = 1;
        } else {
          const int32_t e1 = (entry + 1) % 3, e2 = (entry + 2) % 3;
          if (VectorSqrDistance3d(CornerD(f, e1), b) > VectorSqrDistance3d(CornerD(f, entry), b)) {
            N = c[entry];
            r = entry;
            q = e2;
          } else {
            N = c[e1];
            r = e1;
            q = e2;
          }
        }
      }
      if (!start_) start_ = f->Vertex[r];
      const int32_t exitSide = q == (r + 1) % 3 ? r : q;
      auto* across = FindNeighbourFacet(f, f->Vertex[r], f->Vertex[q]);
      TSysFacet* g = across ? across->Facet : nullptr;
      if (!g) {
        // The border of an open mesh.
        failed = true;
        break;
      }
      const TVector3d vr = CornerD(f, r);
      const TVector3d E = VectorSub3d(CornerD(f, q), vr);
      const double L = Crossing(x, N, vr, E, CornerD(f, q));
      TVector3d exitPoint = VectorAdd3d(vr, VectorScale3d(E, L));
      const bool onEdge = PointLineSqrDistance3d(x, vr, VectorNormalize3d(E)) <= kTiny * kTiny;
      if (onEdge) exitPoint = x;
      AddRecord(f, x, exitPoint, entry, exitSide);
      x = exitPoint;
      entry = SideJoining(g, f->Vertex[r], f->Vertex[q]);
      f = g;
    }
    f->Flags |= wfMark80;
    AddRecord(f, x, b, entry, -1);
    return failed ? nullptr : f;
  }

 private:
  TList& path_;
  TSysVertex*& start_;

  // The parameter along E from Vr where the line X + t N crosses the edge,
  // solved in the two coordinates that see the crossing best; from the
  // corners' distances to X + N where that is ill-conditioned.
  static double Crossing(const TVector3d& X, const TVector3d& N, const TVector3d& Vr, const TVector3d& E,
                         const TVector3d& Vq) {
    int32_t a = 0;
    for (int32_t i = 1; i < 3; ++i)
      if (std::fabs(Axis(N, i)) > std::fabs(Axis(N, a))) a = i;
    const int32_t o1 = (a + 1) % 3 < (a + 2) % 3 ? (a + 1) % 3 : (a + 2) % 3;
    const int32_t o2 = 3 - a - o1;
    auto det = [&](int32_t k) { return Axis(E, k) * Axis(N, a) - Axis(E, a) * Axis(N, k); };
    const int32_t k = std::fabs(det(o1)) > std::fabs(det(o2)) ? o1 : o2;
    const double denominator = Axis(E, a) * Axis(N, k) - Axis(E, k) * Axis(N, a);
    double L;
    if (std::fabs(Axis(N, a)) <= kTiny || std::fabs(denominator) <= kTiny || !std::isfinite(denominator)) {
      const TVector3d ahead = VectorAdd3d(X, N);
      const double dr = VectorDistance3d(Vr, ahead), dq = VectorDistance3d(Vq, ahead);
      L = dr + dq > 0 ? dr / (dr + dq) : 0.5;
    } else {
      L = (Axis(N, k) * (Axis(X, a) - Axis(Vr, a)) - Axis(N, a) * (Axis(X, k) - Axis(Vr, k))) / denominator;
    }
    if (!(L >= 0.001)) L = 0.001;
    if (L > 0.999) L = 0.999;
    return L;
  }

  void AddRecord(TSysFacet* F, const TVector3d& Entry, const TVector3d& Exit, int32_t EntrySide, int32_t ExitSide) {
    TpuFacetIntersectList* list = FacetIntersections(F);
    if (!list) {
      list = new TpuFacetIntersectList(/*OwnsRecords=*/false);
      F->SetTraceData(list);
      path_.Add(list);
    }
    auto* record = new TpuFacetIntersect();
    record->FacetA = F;
    record->FacetB = F;
    record->StartPoint = Entry;
    record->EndPoint = Exit;
    record->StartEdge = EntrySide;
    record->EndEdge = ExitSide;
    list->Add(record);
    Order.push_back(record);
  }
};

// The trace itself; Order, when given, receives the records in path order.
TSysFacet* Trace(TSysSpline& Spline, TSysModel* Model, TList& Path, bool SnapFirst, bool SnapLast,
                 TSysVertex*& StartVertex, TSysVertexObjectList* Samples, std::vector<TpuFacetIntersect*>* Order) {
  StartVertex = nullptr;
  if (!Model || Model->Facets.Count == 0) return nullptr;
  TSysVertexObjectList own(true);
  if (!Samples) {
    Samples = &own;
    Spline.BuildOnSurface(Model, own, SnapFirst, SnapLast, /*PointsOnly=*/true);
  }
  // A sample that reached no facet does not lie on the surface; the path
  // goes on from the samples around it.
  std::vector<TSysVertex*> onSurface;
  for (int32_t i = 0; i < Samples->Count(); ++i)
    if (Samples->Get(i)->LinkTarget) onSurface.push_back(Samples->Get(i));
  if (onSurface.size() < 2) return nullptr;
  Model->Facets.AndFlags(0x3F);
  Model->Vertices.AndFlags(0x3F);
  Model->BuildVertexFacetLinks(/*UsePool=*/true);

  TTraceWalk walk(Path, StartVertex);
  const size_t steps = Spline.GetClosed() ? onSurface.size() : onSurface.size() - 1;
  TSysFacet* reached = nullptr;
  for (size_t i = 0; i < steps; ++i) {
    const TSysVertex* a = onSurface[i];
    const TSysVertex* b = onSurface[(i + 1) % onSurface.size()];
    reached = walk.Step(static_cast<TSysFacet*>(a->LinkTarget), a->Position(), static_cast<TSysFacet*>(b->LinkTarget),
                        b->Position());
    if (!reached) break;
  }
  if (Order) *Order = std::move(walk.Order);
  return reached;
}

// The facets' record lists of Path, with their records, freed and taken off
// the facets.
void FreePath(TList& Path) {
  for (int32_t i = 0; i < Path.Count(); ++i) {
    auto* list = static_cast<TpuFacetIntersectList*>(Path.Get(i));
    for (int32_t k = 0; k < list->Count(); ++k) {
      TpuFacetIntersect* r = list->GetItem(k);
      if (r->FacetA && r->FacetA->GetTraceData() == list) r->FacetA->SetTraceData(nullptr);
    }
    list->OwnsObjects = true;
    delete list;
  }
  Path.Clear();
}

}  // namespace

TSysFacet* TSysSpline::TraceOnModel(TSysModel* Model, TList& Path, bool SnapFirst, bool SnapLast,
                                    TSysVertex*& StartVertex, TSysVertexObjectList* Samples) {
  return Trace(*this, Model, Path, SnapFirst, SnapLast, StartVertex, Samples, nullptr);
}

// The surface points of the spline gathered in a new spline; nil when the
// trace failed.
static TSysSpline* GatherSurfacePath(TSysSpline& Spline, TSysModel* Model, bool ProjectSamples, bool& Traced) {
  auto gathered = new TSysSpline();
  Traced = true;
  if (ProjectSamples) {
    TSysVertexObjectList samples(true);
    Spline.BuildOnSurface(Model, samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/true);
    for (int32_t i = 0; i < samples.Count(); ++i) gathered->AddPoint(samples.Get(i)->Position());
    return gathered;
  }
  if (Model) Model->Facets.ClearTraceData();
  TList path;
  TSysVertex* start = nullptr;
  std::vector<TpuFacetIntersect*> order;
  Traced = Trace(Spline, Model, path, /*SnapFirst=*/false, /*SnapLast=*/false, start, nullptr, &order) != nullptr;
  // The records in path order: a facet the path crosses twice holds two
  // stretches of it, which must not be joined out of turn.
  if (!order.empty()) gathered->AddPoint(Vector3dTo3f(order.front()->StartPoint));
  for (TpuFacetIntersect* r : order) gathered->AddPoint(Vector3dTo3f(r->EndPoint));
  FreePath(path);
  return gathered;
}

bool TSysSpline::ConvertToSurfacePath(TSysModel* Model, bool ProjectSamples) {
  bool traced = false;
  std::unique_ptr<TSysSpline> gathered(GatherSurfacePath(*this, Model, ProjectSamples, traced));
  Clear();
  AppendSplineVertices(*this, *gathered, /*Move=*/true);
  SetSplineType(3);
  return traced;
}

TSysSpline* TSysSpline::CreateSurfacePathCopy(TSysModel* Model, bool ProjectSamples) {
  bool traced = false;
  TSysSpline* copy = GatherSurfacePath(*this, Model, ProjectSamples, traced);
  copy->AssignProperties(*this);
  copy->SetSplineType(3);
  return copy;
}

void TSysSplineList::ConvertToSurfacePaths(TSysModel* Model, bool ProjectSamples) {
  for (TSysSpline* s : *this) s->ConvertToSurfacePath(Model, ProjectSamples);
}

bool TSysSplineList::TraceOnModel(TSysModel* Model, TList& Path, bool SnapEnds) {
  Path.Clear();
  if (!Model || !FirstSpline) return false;
  // Lists an earlier trace left on the facets would be lost otherwise.
  FreeFacetIntersectLists(*Model);
  TSysVertexObjectList samples(true);
  for (TSysSpline* s : *this)
    s->BuildOnSurface(Model, samples, SnapEnds && s == FirstSpline, SnapEnds && s == LastSpline, /*PointsOnly=*/true);
  TSysVertex* start = nullptr;
  return FirstSpline->TraceOnModel(Model, Path, /*SnapFirst=*/false, /*SnapLast=*/false, start, &samples) != nullptr;
}

namespace {

// The model's mesh replaced by Source's; its splines, sketches, objects and
// settings stay (the splines cutting it may be its own). The facets cut into
// pieces hand the trace's mark on to their pieces: it goes here.
void ReplaceMesh(TSysModel& Model, TSysModel& Source) {
  Model.ClearMesh();
  Model.AppendModel(Source, /*SelectedOnly=*/false);
  Model.Facets.AndFlags(~wfMark80);
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

}  // namespace

// The traced pieces readied for the cut: in chain order, gaps closed, tiny
// pieces (a path grazing a mesh vertex leaves some) merged away.
bool TSysSpline::CutModel(TSysModel* Model) {
  if (!Model || Model->Facets.Count == 0) return false;
  TSysModel copy;
  copy.Assign(*Model);
  ProjectPoints(&copy, /*UseRays=*/false, /*StoreFacets=*/false);
  UpdateLength(&copy);
  TList path;
  TSysVertex* start = nullptr;
  const bool traced = TraceOnModel(&copy, path, /*SnapFirst=*/false, /*SnapLast=*/false, start, nullptr) != nullptr;
  if (traced) PrepareFacetCurveSegments(&copy);
  TSysModel cut;
  TpuFacetCutComponentA component;
  component.IModel = &copy;
  component.OModel = &cut;
  component.CutMethod = cmLsideUp;
  component.CreateCutBoundaries = false;
  component.DeallocIModelDataPtr = dpdAll;
  // A failed trace or cut leaves the mesh alone.
  const bool done = traced && component.Execute() == 0;
  FreeFacetIntersectLists(copy);
  if (done) ReplaceMesh(*Model, cut);
  return done;
}

bool TSysSplineList::CutModel(TSysModel* Model, TCutMethod CutMethod, bool SnapEnds) {
  if (!Model) return false;
  TList path;
  if (!TraceOnModel(Model, path, SnapEnds)) {
    // The records would outlive the model's facets otherwise; the trace's
    // marks are this cut's to clear.
    FreeFacetIntersectLists(*Model);
    Model->Facets.AndFlags(~wfMark80);
    return false;
  }
  PrepareFacetCurveSegments(Model);
  TSysModel output;
  TpuFacetCutComponentA component;
  component.IModel = Model;
  component.OModel = &output;
  component.CreateCutBoundaries = false;
  bool done;
  if (CutMethod != cmSplitFacets) {
    component.CutMethod = CutMethod;
    component.DeallocIModelDataPtr = dpdAll;
    done = component.Execute() == 0;
  } else {
    component.CutMethod = cmLsideUp;
    component.DeallocIModelDataPtr = dpdNone;
    done = component.Execute() == 0;
    if (done) {
      component.CutMethod = cmRsideUp;
      component.DeallocIModelDataPtr = dpdAll;
      done = component.Execute() == 0;
    }
  }
  // Whatever the runs left on the facets goes with them.
  FreeFacetIntersectLists(*Model);
  if (done)
    ReplaceMesh(*Model, output);
  else
    Model->Facets.AndFlags(~wfMark80);
  return done;
}
