// Finding, removing and extracting the top part of a last, and trimming
// curves at the surface.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niGeometryHelpersUnitCore.h"
#include "model/operations/puFacetCutComponentA.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"

namespace {

// Tells a last's top part from the rest by facet flags, or cuts it off along the top curve, and
// shortens curves where they near the surface. Detection leaves its answer in this flag, and the
// deletion reads it straight afterwards, so nothing may clear flags in between. Removal deletes
// the marked facets of the model itself, while extraction deletes the unmarked ones of a copy.
// Mode 2 skips the flags and cuts by the curve instead. Both routes first make sure that a curve
// named topCrv exists.
constexpr uint32_t kTopFlag = 0x40;
constexpr uint32_t kRegionFlag = 0x80;
const TVector3f kDown{0, -1, 0};

// The first facet below P + 100 Y, straight down.
TSysFacet* FacetBelow(TSysModel& Model, const TVector3f& P) {
  TSysFacet* f = nullptr;
  TVector3f hit;
  Model.Facets.GetSearchCube()->IntersectSegment(VectorAdd3f(P, {0, 100, 0}), kDown, f, hit);
  return f;
}

bool DetectByRays(TSysModel& Model) {
  const TSysSpline* top = FindTopCurve(&Model);
  if (!top || top->PointCount < 2) return false;
  TVector3f lo = top->FirstPoint->Position(), hi = lo;
  for (const TSysVertex* v : top->Points()) {
    const TVector3f p = v->Position();
    if (p.X < lo.X) lo = p;
    if (p.X > hi.X) hi = p;
  }
  // Clears both this unit's flags, since marks left from an earlier run would count as top part.
  for (TSysFacet* f : Model.Facets) f->Flags &= 0x3F;
  const TVector3f d = VectorNormalize3f(VectorSub3f(hi, lo));
  bool found = false;
  // The probes sit 0.1 inside the curve's two X extremes, so the rays do not fall on the curve
  // itself. For ends at X = -40 and 40 on a level line they go down at -39.9 and 39.9. One hit is
  // enough for success.
  for (const TVector3f& probe : {VectorAdd3f(lo, VectorScale3f(d, 0.1f)), VectorSub3f(hi, VectorScale3f(d, 0.1f))}) {
    TSysFacet* f = FacetBelow(Model, probe);
    if (!f) continue;
    found = true;
    MarkRegionFromFacet(Model, f, kRegionFlag, 0.96f, true);
    // Moves the region mark over to kTopFlag at once, so the second probe starts with no scratch
    // marks left.
    for (TSysFacet* g : Model.Facets)
      if (g->Flags & kRegionFlag) g->Flags = (g->Flags & ~kRegionFlag) | kTopFlag;
  }
  return found;
}

// A null facet counts as not selected, so a ray that misses fails the test in the caller.
bool IsSelected(const TSysFacet* F) { return F && (F->Flags & 1); }

bool DetectBySelection(TSysModel& Model) {
  try {
    const TSysSpline* top = Model.Splines ? Model.Splines->FindByName("topCrv") : nullptr;
    if (!top || !top->GetClosed() || top->PointCount < 3) throw Exception("Unable to detect last top part");
    TvoSelectionComponentA sel;
    sel.OModel = &Model;
    sel.AddAll(/*Unselect=*/true, ssaef_Facets);
    sel.MarkSplineFrom(/*Unselect=*/false, /*SelectSmallest=*/false, /*CutFacets=*/false, *top, ssaef_Facets);
    TVector3f c;
    top->GetCenter(c);
    TSysFacet* f = FacetBelow(Model, c);
    if (!f) throw Exception("Unable to detect last top part");
    // The marking may have taken either side of the curve. The facet under the curve's centre must
    // belong to the top, so the selection is inverted when that facet is outside it.
    if (!IsSelected(f)) sel.AddInvert(ssaef_Facets);
    if (!IsSelected(FacetBelow(Model, c))) throw Exception("Unable to detect last top part");
    // Turns the selection bit into kTopFlag and drops both old marks from the other facets.
    for (TSysFacet* g : Model.Facets) g->Flags = IsSelected(g) ? (g->Flags & ~1u) | kTopFlag : g->Flags & ~kTopFlag;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Deletes the top part when Marked is true and everything else when it is false. The facets are
// collected first because deleting changes the list being walked.
void DeleteFacets(TSysModel& Model, bool Marked) {
  std::vector<TSysFacet*> doomed;
  for (TSysFacet* f : Model.Facets)
    if (bool(f->Flags & kTopFlag) == Marked) doomed.push_back(f);
  Model.BuildVertexFacetLinks(true);
  for (TSysFacet* f : doomed) Model.DeleteFacet(f, true);
}

// Every point of the list moved by one vector of length Length in a
// direction drawn from Rng.
void NudgeSplines(TSysSplineList& List, float Length, std::mt19937& Rng) {
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  TVector3f d{u(Rng), u(Rng), u(Rng)};
  // A zero vector has no direction to normalize.
  if (d.X == 0 && d.Y == 0 && d.Z == 0) d = {1, 0, 0};
  d = VectorScale3f(VectorNormalize3f(d), Length);
  for (TSysSpline* s : List) {
    for (TSysVertex* v : s->Points()) v->SetPosition(VectorAdd3f(v->Position(), d));
    s->Invalidate();
  }
}

float SurfaceDistance(TFacetSearchCubeAbstract& Cube, const TVector3f& P) {
  TSysFacet* f = nullptr;
  TVector3f q;
  const float d = Cube.FindClosest(P, f, q, 1e9f);
  // With no facet found the point counts as very far away, so it never passes as near the surface.
  return f ? std::fabs(d) : 1e20f;
}

void TrimSpline(TSysSpline& S, TFacetSearchCubeAbstract& Cube, float Distance, float Tolerance) {
  // The curve is turned so that its end nearer the surface comes last, and turned back at the end,
  // which keeps the caller's direction.
  const bool reversed =
      SurfaceDistance(Cube, S.LastPoint->Position()) > SurfaceDistance(Cube, S.FirstPoint->Position());
  if (reversed) S.Reverse();
  TSysVertex* hit = nullptr;
  // The search starts at the second point, so at least the first one survives the deletions below.
  for (TSysVertex* v = S.FirstPoint->Next; v && !hit; v = v == S.LastPoint ? nullptr : v->Next)
    if (SurfaceDistance(Cube, v->Position()) <= Distance) hit = v;
  if (hit) {
    TVector3f p = hit->Position();
    while (S.LastPoint != hit) S.DeleteVertex(S.LastPoint);
    S.DeleteVertex(hit);
    TVector3f q = S.LastPoint->Position();
    // p lies within Distance, q beyond it; halve until the midpoint is close
    // enough, bounded so that a tolerance below float resolution still ends.
    TVector3f m = VectorScale3f(VectorAdd3f(p, q), 0.5f);
    for (int i = 0; i < 60; ++i) {
      m = VectorScale3f(VectorAdd3f(p, q), 0.5f);
      const float d = SurfaceDistance(Cube, m);
      if (std::fabs(d - Distance) <= Tolerance) break;
      // On a flat surface with Distance 1, p at 0.2 and q at 3, the midpoint lies at 1.6 and
      // replaces q; the next, at 0.9, replaces p; then 1.25 replaces q, closing in on 1.
      if (d <= Distance)
        p = m;
      else
        q = m;
    }
    S.AddPoint(m);
    S.Invalidate();
  }
  if (reversed) S.Reverse();
}

}  // namespace

bool DetectTopPart(TSysModel* Model, int32_t Mode) {
  if (!Model || Model->Facets.Count == 0) return false;
  return Mode == 0 ? DetectByRays(*Model) : DetectBySelection(*Model);
}

bool CutTopPartBySpline(TSysModel* Model, bool KeepFlag) {
  if (!Model || !EnsureTopCurve(Model)) return false;
  const TSysSpline* top = FindTopCurve(Model);
  if (!top) return false;
  TSysSplineList list;
  // A copy is projected and nudged, so the model's own curve keeps its points.
  list.Add(TSysSpline::CreateCopy(*top, false));
  auto backup = std::make_unique<TSysModel>();
  backup->Assign(*Model);
  // A fixed seed: the same model is cut the same way on every run.
  std::mt19937 rng(0x5EED);
  bool done = false;
  for (int attempt = 0; attempt < 6 && !done; ++attempt) {
    if (attempt > 0) NudgeSplines(list, 0.0001f, rng);
    // Each attempt cuts the uncut model again. The curve is not reset, so its nudges and
    // projections add up from one attempt to the next.
    Model->Assign(*backup);
    ProjectSplinesOntoModel(list, *Model);
    list.CutModel(Model, KeepFlag ? cmRsideUp : cmLsideUp, false);
    Model->BuildVertexFacetLinks(true);
    Model->FindBoundaries();
    // One boundary loop means that the cut left a single opening; none or several count as
    // failure.
    done = Model->Boundaries.Count == 1;
  }
  if (!done) Model->Assign(*backup);
  backup.reset();
  // Runs after success and failure alike, so marks and selections set before the call are lost.
  Model->Facets.AndFlags(0);
  Model->Vertices.AndFlags(0);
  Model->RecalcNormals(nullptr, true, true);
  return done;
}

bool RemoveTopPart(TSysModel* Model, int32_t Mode) {
  if (!Model) return false;
  if (Mode == 2) return CutTopPartBySpline(Model, true);
  // The curve is ensured first because detection by selection looks for the name topCrv alone.
  if (!EnsureTopCurve(Model) || !DetectTopPart(Model, Mode)) return false;
  DeleteFacets(*Model, true);
  Model->BuildVertexFacetLinks(true);
  Model->FindBoundaries();
  return true;
}

TSysModel* ExtractTopPart(TSysModel* Model, int32_t Mode) {
  if (!Model) return nullptr;
  auto copy = std::make_unique<TSysModel>();
  // Cutting and marking happen on the copy, so Model keeps its facets and flags.
  copy->Assign(*Model);
  if (Mode == 2) {
    if (!CutTopPartBySpline(copy.get(), false)) return nullptr;
  } else {
    if (!EnsureTopCurve(copy.get()) || !DetectTopPart(copy.get(), Mode)) return nullptr;
    DeleteFacets(*copy, false);
  }
  if (copy->Splines) copy->Splines->Clear();
  copy->BuildVertexFacetLinks(true);
  copy->FindBoundaries();
  TSysSpline* old = FindTopCurve(Model);
  if (copy->Boundaries.Count == 1 && old) {
    auto* s = new TSysSpline();
    // The old curve's properties are read before it is freed below; name and closed state are set
    // afterwards so that they prevail.
    s->AssignProperties(*old);
    for (TSysVertex* v : *copy->Boundaries.First) s->AddPoint(v->Position());
    s->Name = "topCrv";
    s->SetClosed(true);
    Model->Splines->Remove(old);
    TSysSpline::FreeSpline(old);
    Model->Splines->Add(s);
  }
  return copy.release();
}

void TrimCurvesToSurface(TSysSplineList& Splines, TSysModel* Model, float Distance, float Tolerance) {
  if (!Model || Model->Facets.Count == 0) return;
  // Fetched once for all curves, as trimming changes the curves and not the model.
  TFacetSearchCubeAbstract* cube = Model->Facets.GetSearchCube();
  for (TSysSpline* s : Splines)
    if (!s->GetClosed() && s->PointCount >= 2) TrimSpline(*s, *cube, Distance, Tolerance);
}
