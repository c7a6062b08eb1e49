/*
 * Places a cut line round a last, derives two blend lines from it and lowers the part of the last
 * beneath them. PlaceLastCutLine fills the cut line; ApplyLastNetToGross takes it, has
 * UpdateLastBlendLines offset it both ways, then sorts the facets into regions by flags and moves
 * vertices and curve points through LastSoleDisplacement. The facet flags are the state these
 * steps share: bit 0 is reused by two selection passes, so the first result is saved in another
 * bit before the second starts. Regions and curve flags must be settled before any vertex moves,
 * because they are read from the unmoved surface.
 */
#include "lasts/LastNetGrossUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "lasts/LastCurveUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint32_t kNetGrossBelowFlag = 0x10;
constexpr uint32_t kNetGrossSelectedFlag = 0x01;
constexpr uint32_t kNetGrossBlendColour = 13132800;
constexpr float kNetGrossMinBlend = 10.0f;
constexpr float kNetGrossMaxBlend = 40.0f;
// Search radius for the closest facet, large enough that distance does not exclude one.
constexpr float kNetGrossNoLimit = 1e20f;
constexpr const char* kNetGrossPlacementFailed =
    "Unable to place blending area. Please change the location of the cut curve.";
const TVector3f kNetGrossUp{0, 1, 0};

// The first facet the ray meets; nil when it meets none.
TSysFacet* NetGrossRayFacet(TSysModel& Model, const TVector3f& From, const TVector3f& Dir) {
  TSysFacet* f = nullptr;
  TVector3f hit;
  Model.Facets.GetSearchCube()->IntersectSegment(From, Dir, f, hit);
  return f;
}

// Where the vertical rays that tell the regions apart run: X = 0, Z = 0
// when that axis lies well inside the last's bounds (the middle half of
// each), else the middle of the bounds; a last lying with its heel or a
// side on the axis would have the rays graze it.
TVector3f NetGrossRayAxis(const TSysModel& Model) {
  float x0, x1, y0, y1, z0, z1;
  Model.GetBounds(x0, x1, y0, y1, z0, z1);
  const float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  // The middle must lie less than a quarter of the extent from the axis. X from -20 to 30 has its
  // middle at 5, under 12.5, and passes; X from 0 to 50 has it at 25 and the rays go through the
  // middle of the bounds instead. Both X and Z must pass.
  if (std::fabs(cx) < (x1 - x0) / 4 && std::fabs(cz) < (z1 - z0) / 4) return {0, 0, 0};
  return {cx, 0, cz};
}

// A missed ray (nil) counts as not selected, so callers that need to tell a miss from an
// unselected facet test the pointer themselves.
bool NetGrossSelected(const TSysFacet* F) { return F && (F->Flags & kNetGrossSelectedFlag); }

TSysFacet* NetGrossClosestFacet(TSysModel& Model, const TVector3f& P) {
  TSysFacet* f = nullptr;
  TVector3f q;
  Model.Facets.GetSearchCube()->FindClosest(P, f, q, kNetGrossNoLimit);
  return f;
}

// The distance is in model units of 5 mm; callers that compare it with millimetre sizes have to
// convert.
float NetGrossSplineDistance(const TSysSpline& Spline, const TVector3f& P) {
  TSysVertex* v = nullptr;
  float dist = 0, length = 0;
  TVector3f q;
  ClosestPointOnSplineEx(Spline, P, v, dist, length, q);
  return dist;
}

// Clears every facet flag on every way out of the conversion.
class TNetGrossFlagGuard {
 public:
  explicit TNetGrossFlagGuard(TSysModel& Model) : FModel(Model) {}
  // Runs on a throw as well, so a refused placement leaves neither the selection nor the region
  // mark behind. The guard holds a reference, so the model has to outlive it.
  ~TNetGrossFlagGuard() { FModel.Facets.SetFlags(0); }
  TNetGrossFlagGuard(const TNetGrossFlagGuard&) = delete;
  TNetGrossFlagGuard& operator=(const TNetGrossFlagGuard&) = delete;

 private:
  TSysModel& FModel;
};

void NetGrossPlaceMostProminent(TSysModel& Model, TSysSpline& CutLine) {
  TVector3d sum{0, 0, 0};
  for (const TSysVertex* v : Model.Vertices) {
    sum.X += v->X;
    sum.Y += v->Y;
    sum.Z += v->Z;
  }
  // At least 1, so that a model without vertices does not divide by zero.
  const double n = std::max(1, Model.Vertices.Count);
  const TVector3f centre{float(sum.X / n), float(sum.Y / n), float(sum.Z / n)};
  for (int32_t i = 99; i >= 0; --i) {
    const double a = i * 2 * M_PI / 100;
    const TVector3f normal{float(std::sin(a)), 0, float(std::cos(a))};
    // h lies in the cutting plane and is horizontal: for a = 0 the normal is Z and h is +X. Each
    // plane is used for one side only; the opposite side comes 50 steps away, when h points the
    // other way.
    const TVector3f h = VectorNormalize3f(VectorCross3f(kNetGrossUp, normal));
    std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&Model, centre, normal));
    float best = -1000;
    TVector3f point{0, 0, 0};
    if (layer)
      for (const TvoSlice* s : *layer)
        for (const TvoSliceVertex* p : *s) {
          const float d = VectorDot3f(h, VectorSub3f(p->Position, centre));
          if (d > best) {
            best = d;
            point = p->Position;
          }
        }
    CutLine.AddPoint(point);
  }
}

// Casts a horizontal ray both ways from a point raised above each feather point and takes the
// nearer hit on the surface. Points without a usable direction or a hit are left out, so the cut
// line may have fewer points than the feather curve.
void NetGrossPlaceAboveFeather(TSysModel& Model, const TLastNetGrossSettings& S, TSysSpline& CutLine) {
  const TLastFeatherRange range = LastFeatherRange(Model);
  // Not nil here: LastFeatherRange has already raised if the curve is missing.
  const TSysSpline* feather = Model.Splines->FindByName("feathCrv");
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  for (const TSysVertex* v : feather->Points()) {
    const TVector3f p = v->Position();
    TSysFacet* f = NetGrossClosestFacet(Model, p);
    if (!f) continue;
    // The double cross product leaves the horizontal part of the normal: (0.6, 0.8, 0) becomes
    // (0.6, 0, 0).
    TVector3f q = VectorCross3f(VectorCross3f(kNetGrossUp, f->Normal), kNetGrossUp);
    // A flat facet has no side to look along: the point gives no ray.
    if (VectorLength3f(q) < 1e-6f) continue;
    q = VectorNormalize3f(q);
    const float ramp = range.Ramp(p.X);
    const float end = range.ToeSide(p.X) ? S.ToeDist : S.HeelDist;
    // Middle 8 and toe 5 at ramp 0.5 give 6.5 mm, which the factor 0.2 below turns into 1.3 model
    // units.
    const float dist = S.MiddleDist * (1 - ramp) + end * ramp;
    const TVector3f from = VectorAdd3f(p, {0, 0.2f * dist, 0});
    TSysFacet* fa = nullptr;
    TSysFacet* fb = nullptr;
    TVector3f a, b;
    const float da = cube->IntersectSegment(from, q, fa, a);
    const float db = cube->IntersectSegment(from, VectorScale3f(q, -1), fb, b);
    // With hits on both sides the shorter ray wins, and a tie goes to the outward direction of the
    // normal.
    if (fa && (!fb || da <= db))
      CutLine.AddPoint(a);
    else if (fb)
      CutLine.AddPoint(b);
  }
}

}  // namespace

float TLastFeatherRange::Ramp(float X) const {
  // HeelHalf is negative, as is X - Mid on that side, so the quotient runs from 0 to 1 towards
  // either end. A quarter of the whole range away from Mid gives 0.5, hence sin(0) and a ramp of
  // 0.5.
  const float half = ToeSide(X) ? ToeHalf : HeelHalf;
  if (half == 0) return 0;
  return (std::sin(float(M_PI) * (X - Mid) / half - float(M_PI) / 2) + 1) / 2;
}

TLastFeatherRange LastFeatherRange(const TSysModel& Model) {
  const TSysSpline* feather = Model.Splines ? Model.Splines->FindByName("feathCrv") : nullptr;
  if (!feather || feather->PointCount == 0) throw Exception("Unable to place cut line: feathCrv not found");
  float lo = feather->FirstPoint->X, hi = lo;
  for (const TSysVertex* v : feather->Points()) {
    lo = std::min(lo, v->X);
    hi = std::max(hi, v->X);
  }
  TLastFeatherRange r;
  r.Mid = (lo + hi) / 2;
  r.ToeHalf = hi - r.Mid;
  r.HeelHalf = lo - r.Mid;
  return r;
}

void PlaceLastCutLine(TSysModel& Model, const TLastNetGrossSettings& Settings, TSysSpline& CutLine) {
  // Both placements only append, so old points would otherwise stay in the line.
  CutLine.Clear();
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  if (Settings.PlacementMethod == 1)
    NetGrossPlaceAboveFeather(Model, Settings, CutLine);
  else
    NetGrossPlaceMostProminent(Model, CutLine);
  CutLine.SetClosed(true);
  SmoothSpline(CutLine, 30, &Model, 0.1f);
  CutLine.Simplify(10, 0.1f);
  CutLine.Invalidate();
}

void LastAutoBlendSizes(TSysModel& Model, const TSysSpline& CutLine, TLastNetGrossSettings& Settings) {
  const TLastFeatherRange range = LastFeatherRange(Model);
  float toe = kNetGrossMinBlend, middle = kNetGrossMinBlend, heel = kNetGrossMinBlend;
  for (const TSysVertex* v : CutLine.Points()) {
    const TSysFacet* f = NetGrossClosestFacet(Model, v->Position());
    if (!f) continue;
    const float ny = std::fabs(f->Normal.Y), ramp = range.Ramp(v->X);
    // The sizes are running maxima, so one flat spot sets the size for its whole zone. With
    // |Normal.Y| 0.5 and ramp 0.25, the middle is offered 0.5 x 0.75 x 40 = 15 and takes it, while
    // the end is offered 5 and stays at 10.
    middle = std::min(kNetGrossMaxBlend, std::max(middle, ny * (1 - ramp) * kNetGrossMaxBlend));
    float& end = range.ToeSide(v->X) ? toe : heel;
    end = std::min(kNetGrossMaxBlend, std::max(end, ny * ramp * kNetGrossMaxBlend));
  }
  Settings.BlendToe = toe;
  Settings.BlendMiddle = middle;
  Settings.BlendHeel = heel;
}

void UpdateLastBlendLines(TSysModel& Model, const TSysSpline& CutLine, TLastNetGrossSettings& Settings,
                          TSysSpline& Upper, TSysSpline& Lower) {
  const TLastFeatherRange range = LastFeatherRange(Model);
  const TSysSpline& feather = *Model.Splines->FindByName("feathCrv");
  if (Settings.AutoBlend) LastAutoBlendSizes(Model, CutLine, Settings);
  // Copies, taken after the automatic sizes are known: the reduction for the lower line below must
  // not reach Settings.
  float toe = Settings.BlendToe, middle = Settings.BlendMiddle, heel = Settings.BlendHeel;
  const TVector3f above{0, 10000, 0};
  Upper.Assign(CutLine, false);
  // Dividing by 10 halves the size and converts millimetres to model units: 40 mm becomes 4 units,
  // or 20 mm on this side of the cut line.
  OffsetSplineOnLast(Upper, &Model, above, /*Inward=*/true, toe / 10, middle / 10, heel / 10);
  // The lower side never reaches below the feather curve.
  for (const TSysVertex* v : CutLine.Points()) {
    // The factor 10 undoes that division, expressing the distance as a blend size: 2 units to the
    // feather curve correspond to a size of 20.
    const float d = 10 * NetGrossSplineDistance(feather, v->Position());
    const float ramp = range.Ramp(v->X);
    float& end = range.ToeSide(v->X) ? toe : heel;
    const float w = middle * (1 - ramp) + end * ramp - d;
    if (w > 0) {
      // The excess is shared out by the ramp, at Mid wholly to the middle size and at an end
      // wholly to that end. Sizes only shrink and stop at 0, and later points start from the
      // already reduced values.
      middle = std::max(0.0f, middle - (1 - ramp) * w);
      end = std::max(0.0f, end - ramp * w);
    }
  }
  Lower.Assign(CutLine, false);
  OffsetSplineOnLast(Lower, &Model, above, /*Inward=*/false, toe / 10, middle / 10, heel / 10);
  Upper.Color = Lower.Color = kNetGrossBlendColour;
  Upper.UseVertexColor = Lower.UseVertexColor = false;
}

double LastSoleWeight(double D1, double D2) {
  // g / (b + g) = 1 / (1 + 2^e): the powers themselves pass the range of a
  // float (and soon of a double) next to either line, their ratio does not.
  const double e = 1 / (std::max(0.0, D1) + 0.001) - 1 / (std::max(0.0, D2) + 0.001);
  if (e > 1000) return 0;
  if (e < -1000) return 1;
  return 1 / (1 + std::exp2(e));
}

TVector3f LastSoleDisplacement(const TVector3f& P, uint32_t Flags, float SoleHeight, const TSysSpline& Upper,
                               const TSysSpline& Lower) {
  TVector3f q = P;
  // The below mark is tested first, so a vertex touching even one marked facet drops by the full
  // height: a sole of 3 mm is 0.6 units. Selected without that mark means above the upper line and
  // unmoved; neither flag means the band.
  if (Flags & kNetGrossBelowFlag) {
    q.Y -= SoleHeight / 5;
  } else if (!(Flags & kNetGrossSelectedFlag)) {
    const double w = LastSoleWeight(NetGrossSplineDistance(Upper, P), NetGrossSplineDistance(Lower, P));
    q.Y = float(P.Y - SoleHeight * w / 5);
  }
  return q;
}

void ApplyLastNetToGross(TSysModel& Model, const TSysSpline& CutLine, TLastNetGrossSettings& Settings,
                         TSysSpline& Upper, TSysSpline& Lower) {
  UpdateLastBlendLines(Model, CutLine, Settings, Upper, Lower);
  const TNetGrossFlagGuard flags(Model);
  Model.Facets.SetFlags(0);
  TvoSelectionComponentA sel;
  sel.OModel = &Model;
  sel.UpdateGridSize();
  sel.AddAll(/*Unselect=*/true, ssaef_Facets);
  sel.MarkSplineFrom(/*Unselect=*/false, /*SelectSmallest=*/false, /*CutFacets=*/false, Lower, ssaef_Facets);
  const TVector3f down{0, -1, 0};
  const TVector3f axis = NetGrossRayAxis(Model);
  const TVector3f below = VectorAdd3f(axis, {0, -1000, 0}), above = VectorAdd3f(axis, {0, 1000, 0});
  // Marking may have picked either side of the line. The facet met from underneath must belong to
  // the selection; if it does not, the selection is inverted.
  if (TSysFacet* f = NetGrossRayFacet(Model, below, kNetGrossUp); f && !NetGrossSelected(f))
    sel.AddInvert(ssaef_Facets);
  // If the top is selected too, the line does not separate top from bottom. Nothing has moved yet,
  // so raising leaves the shape as it was.
  if (NetGrossSelected(NetGrossRayFacet(Model, above, down))) throw Exception(kNetGrossPlacementFailed);
  // Saves the region in its own bit, because the second pass needs the selection bit for the upper
  // line.
  OrSelectedFacetFlags(Model, kNetGrossBelowFlag);
  sel.ClearSelections();
  sel.AddAll(/*Unselect=*/true, ssaef_Facets);
  sel.MarkSplineFrom(/*Unselect=*/false, /*SelectSmallest=*/false, /*CutFacets=*/false, Upper, ssaef_Facets);
  // The opposite sense of the first pass: here the selection has to be the part above the line, so
  // a selected bottom means inverting.
  if (NetGrossSelected(NetGrossRayFacet(Model, VectorAdd3f(axis, {0, -100, 0}), kNetGrossUp)))
    sel.AddInvert(ssaef_Facets);
  const TSysFacet* top = NetGrossRayFacet(Model, above, down);
  if (top && !NetGrossSelected(top)) throw Exception(kNetGrossPlacementFailed);

  // The curves' flags are read from the facets where they lie on the net
  // last, before any corner moves.
  std::vector<std::vector<uint32_t>> curveFlags;
  for (const TSysSpline* s : *Model.Splines) {
    std::vector<uint32_t>& flagsOf = curveFlags.emplace_back();
    for (const TSysVertex* p : s->Points()) {
      const TSysFacet* g = NetGrossClosestFacet(Model, p->Position());
      // A point with no facet gets 0 and is therefore treated as lying in the band.
      flagsOf.push_back(g ? g->Flags : 0);
    }
  }
  // The loop below reads v->Facets, which these links fill.
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  const float sole = Settings.SoleHeight;
  for (TSysVertex* v : Model.Vertices) {
    uint32_t f = 0;
    for (const TSysFacet* g : v->Facets) f |= g->Flags;
    v->SetPosition(LastSoleDisplacement(v->Position(), f, sole, Upper, Lower));
  }
  // The search structures were built on the old positions and must not answer for the moved last.
  Model.Facets.MarkSearchCubeStale();
  Model.Vertices.FreeSearchCube();
  size_t curve = 0;
  for (TSysSpline* s : *Model.Splines) {
    // Matched by position alone: the model's splines and their points must keep their number and
    // order between the two loops.
    const std::vector<uint32_t>& flagsOf = curveFlags[curve++];
    size_t i = 0;
    for (TSysVertex* p : s->Points())
      p->SetPosition(LastSoleDisplacement(p->Position(), flagsOf[i++], sole, Upper, Lower));
    s->Invalidate();
  }
  Model.Facets.SetFlags(0);
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  Model.RenderInvalid = 1;
  // Cleared only now, since every displacement in the band was measured against both lines.
  Upper.Clear();
  Lower.Clear();
}
