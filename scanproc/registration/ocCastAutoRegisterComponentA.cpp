/*
 * Aligns the upper cast to the lower one by matching flat faces instead of whole surfaces. Execute
 * runs the same two steps on each cast: CollectCandidates filters vertices by height and facet
 * normal, then FitAndStorePlanes lets TPlaneFitCast pick a back and a side plane and appends them
 * to shared arrays. The lower cast must go first, since it fills slots 0 and 1 and its side sign
 * steers the choice for slots 2 and 3. Align builds the transform from these four planes, and
 * BuildOutlines reads the planes and points that Align has moved.
 */
#include "scanproc/registration/ocCastAutoRegisterComponentA.h"

#include <cmath>
#include <limits>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "scanproc/quality/ijPointQualityUtilUnit.h"

WB_REGISTER_CLASS(TocCastAutoRegisterComponentA);

namespace {

constexpr TVector3f kXAxis{1, 0, 0};
constexpr float kBackFacing = 0.75f;
constexpr float kSideReach = 200.0f;
constexpr long double kNoContact = 100000;
// The scanner holds the upper cast upside down, this far beside the lower.
constexpr float kFlipShiftY = 120.0f;
constexpr uint32_t kCandidateColour = 0xFF0000;

TMatrix4x4f CastAutoRegisterComponentATranslation(const TVector3f& v) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0].W = v.X;
  m[1].W = v.Y;
  m[2].W = v.Z;
  return m;
}

TVector3f ProjectOntoPlane(const TVector3f& p, const TVector3f& planePoint, const TVector3f& normal) {
  return VectorSub3f(p, VectorScale3f(normal, VectorDot3f(VectorSub3f(p, planePoint), normal)));
}

// The component of V across the plane with the unit normal N removed.
TVector3f InPlane(const TVector3f& v, const TVector3f& n) {
  return VectorSub3f(v, VectorScale3f(n, VectorDot3f(v, n)));
}

}  // namespace

// ---------------------------------------------------------------------------
// TPlaneFitCast

TPlaneFitCast::TPlaneFitCast(TSysModel* AModel, float AMaxDist)
    : Extraction(std::make_unique<TecPlaneExtractionComponentA>()), Model(AModel), MaxDist(AMaxDist) {
  Extraction->SetMinPointsInPlane(60);
}

TPlaneFitCast::~TPlaneFitCast() = default;

const std::vector<TSysVertex*>& TPlaneFitCast::PlanePoints(int32_t Index) const {
  static const std::vector<TSysVertex*> kNone;
  const auto& lists = Extraction->PlanePointLists;
  return Index >= 0 && static_cast<size_t>(Index) < lists.size() ? lists[static_cast<size_t>(Index)] : kNone;
}

void TPlaneFitCast::FitPlanes(int32_t S) {
  // Cleared first so that a throw below leaves no pick pointing into the plane list of an earlier
  // extraction.
  BackPlane = SidePlane = nullptr;
  BackIndex = SideIndex = -1;
  if (!Model || Model->Vertices.Count == 0)
    throw Exception("Cannot find the cast planes: there are no points in the reduced model");
  ExtractQualityPlanes(*Extraction, Model, static_cast<double>(MaxPlanes), MaxDist);
  const std::vector<TecPlane>& planes = Extraction->Planes;
  if (planes.empty()) throw Exception("No planes could be fitted to the cast");
  const int32_t count = static_cast<int32_t>(planes.size());
  auto points = [&](int32_t i) { return PlanePoints(i).size(); };

  int32_t back = -1;
  for (int32_t i = 0; i < count; ++i)
    if (points(i) > 0 && (back < 0 || points(i) > points(back))) back = i;
  if (back < 0) throw Exception("The back plane could not be found.");
  auto facing = [&](int32_t i) { return VectorDot3f(VectorNormalize3f(planes[size_t(i)].Normal), kXAxis); };
  // Size alone can pick a wrong face, so a winner turned too far from +X gives way to the plane
  // that faces +X best. With 0.2 for the largest plane and 0.9 for a smaller one, the smaller is
  // taken without a warning.
  if (facing(back) < kBackFacing) {
    for (int32_t i = 0; i < count; ++i)
      if (points(i) > 0 && facing(i) > facing(back)) back = i;
    if (facing(back) < kBackFacing) TocCastAutoRegisterComponentA::Warning = true;
  }
  BackIndex = back;
  BackPlane = &planes[size_t(back)];

  const TVector3f backNormal = VectorNormalize3f(BackPlane->Normal);
  int32_t side = -1;
  double bestScore = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (i == back || points(i) == 0) continue;
    const TecPlane& p = planes[size_t(i)];
    if (S != 0 && !(S * p.Point.X > 0)) continue;
    if (!(VectorDot3f(VectorNormalize3f(p.Normal), backNormal) > 0)) continue;
    // The normal must point away from X = 0 on the side where the plane lies. The chosen point
    // therefore never has X = 0, and SideSign answers 1 or -1 after a successful fit.
    if (!(p.Normal.X * p.Point.X > 0)) continue;
    // Rms per point favours flat, well-covered planes: 0.2 over 400 points scores 0.0005 and beats
    // 0.1 over 100 points with 0.001. A score of 1 or more is never taken.
    const double score = static_cast<double>(p.Rms) / static_cast<double>(points(i));
    if (score < bestScore) {
      bestScore = score;
      side = i;
    }
  }
  if (side < 0) throw Exception("The side plane could not be found.");
  SideIndex = side;
  SidePlane = &planes[size_t(side)];
}

int32_t TPlaneFitCast::SideSign() const {
  if (!SidePlane) return 0;
  return SidePlane->Point.X >= 0 ? 1 : -1;
}

// ---------------------------------------------------------------------------
// TocCastAutoRegisterComponentA

TocCastAutoRegisterComponentA::TocCastAutoRegisterComponentA() {
  for (auto& set : PlanePointSets) set = std::make_unique<TSysVertexList>();
  for (auto& outline : Outlines) outline = std::make_unique<TSysVertexList>();
  Warning = false;
}

TocCastAutoRegisterComponentA::~TocCastAutoRegisterComponentA() = default;

void TocCastAutoRegisterComponentA::CollectCandidates(TSysModel& Cast) {
  CandidateModel = std::make_unique<TSysModel>();
  if (!Cast.LinksBuilt) Cast.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Cast.Vertices) {
    if (!(v->Z > MinZValue)) continue;
    // One facet, the first linked, speaks for the vertex; a vertex without facets has no normal to
    // test and is skipped.
    const TSysFacet* f = FirstFacetOf(v);
    if (!f) continue;
    const TVector3f n = VectorNormalize3f(f->Normal);
    // With the default 0.4 a normal of (0.8, 0, 0.6) passes, while (0.6, 0.8, 0) fails because it
    // leans too far along Y.
    if (std::fabs(n.Y) < DotProdThresh && n.X > 0) {
      CandidateModel->AddVertexCopy(*v);
      v->VertexColor = kCandidateColour;
    }
  }
}

// Appends at the running counts, back plane before side plane, and the arrays hold four entries,
// so Execute must zero both counts before the first of its two calls. The points are copied
// because Execute drops PlaneFit and CandidateModel after each fit, while Align and BuildOutlines
// still need them.
void TocCastAutoRegisterComponentA::FitAndStorePlanes(int32_t S) {
  PlaneFit = std::make_unique<TPlaneFitCast>(CandidateModel.get(), MaxPtPlaneDist);
  PlaneFit->FitPlanes(S);
  for (int32_t index : {PlaneFit->BackIndex, PlaneFit->SideIndex}) {
    const TecPlane& plane = PlaneFit->Extraction->Planes[size_t(index)];
    PlaneNormals[size_t(PlaneCount)] = VectorNormalize3f(plane.Normal);
    PlanePoints[size_t(PlaneCount)] = plane.Point;
    ++PlaneCount;
    TSysVertexList& set = *PlanePointSets[size_t(PointSetCount)];
    set.Clear();
    for (TSysVertex* v : PlaneFit->PlanePoints(index)) set.AddCopy(*v);
    ++PointSetCount;
  }
}

void TocCastAutoRegisterComponentA::Align(TSysModel& Output) {
  const TVector3f lbn = PlaneNormals[0], lbp = PlanePoints[0], lsn = PlaneNormals[1], lsp = PlanePoints[1];
  TVector3f ubp = PlanePoints[2], usn = PlaneNormals[3], usp = PlanePoints[3];

  // The upper back face turned parallel to the lower one.
  TMatrix4x4f w = RotationBetweenVectors4x4f(lbn, PlaneNormals[2]);
  // The matrix turns about the origin, so the points have to follow each turn together with the
  // normals; otherwise the shifts below would be measured from stale positions.
  ubp = VectorRotate4x4f(ubp, w);
  usn = VectorRotate4x4f(usn, w);
  usp = VectorRotate4x4f(usp, w);
  // Then turned about the back normal until the side faces are parallel.
  const TMatrix4x4f r = RotationBetweenVectors4x4f(InPlane(lsn, lbn), InPlane(usn, lbn));
  // Both vectors given to this turn lie across lbn, so it runs about the back normal and the back
  // faces stay parallel.
  usn = VectorRotate4x4f(usn, r);
  usp = VectorRotate4x4f(usp, r);
  ubp = VectorRotate4x4f(ubp, r);
  w = MatrixMultiply4x4f(r, w);

  // Into the lower back plane.
  const TVector3f q = VectorSub3f(ProjectOntoPlane(ubp, lbp, lbn), ubp);
  ubp = VectorAdd3f(ubp, q);
  usp = VectorAdd3f(usp, q);
  Transform = MatrixMultiply4x4f(CastAutoRegisterComponentATranslation(q), w);

  // Along the edge of the back and the side face, towards the lower cast.
  PushDirection = VectorNormalize3f(VectorCross3f(lbn, lsn));
  // The cross product gives the line of the edge but not which way along it; the sign is chosen so
  // that the push leads from the upper back point towards the lower one.
  if (VectorDot3f(PushDirection, VectorNormalize3f(VectorSub3f(lbp, ubp))) < 0)
    PushDirection = VectorScale3f(PushDirection, -1.0f);
  // s is perpendicular to the back normal and to the push, so a shift along it leaves the upper
  // cast in the back plane.
  const TVector3f s = VectorNormalize3f(VectorCross3f(lbn, PushDirection));

  // Within the back plane into the lower side plane.
  TVector3f hit = usp;
  // The lower side plane may lie to either side, so both directions are probed, each as far as
  // kSideReach. If neither meets it, hit stays at usp and the side shift is zero.
  if (!SegmentPlaneIntersect3f(usp, VectorAdd3f(usp, VectorScale3f(s, kSideReach)), lsp, usn, hit) &&
      !SegmentPlaneIntersect3f(usp, VectorSub3f(usp, VectorScale3f(s, kSideReach)), lsp, usn, hit))
    hit = usp;
  const TVector3f t = VectorSub3f(hit, usp);
  Transform = MatrixMultiply4x4f(CastAutoRegisterComponentATranslation(t), Transform);
  Output.TransformBy(Transform, /*TransformCornerNormals=*/true);

  // The push until the first output vertex meets the lower cast.
  ContactDistance = kNoContact;
  TFacetSearchCubeAbstract* cube = ReferenceModel->Facets.GetSearchCube();
  // Rays start at the vertices as moved so far. The smallest hit distance is the free travel: with
  // hits at 12.5, 9.3 and 14 the push is 9.3, and a longer one would drive that vertex through the
  // surface.
  for (TSysVertex* v : Output.Vertices) {
    TSysFacet* facet = nullptr;
    TVector3f point{};
    const float d = cube->IntersectSegment(v->Position(), PushDirection, facet, point);
    if (facet && d < ContactDistance) {
      ContactDistance = d;
      ContactPoint = point;
      ContactNormal = facet->Normal;
    }
  }
  TVector3f m{};
  if (ContactDistance < kNoContact)
    m = VectorScale3f(PushDirection, static_cast<float>(ContactDistance));
  else
    // A push of the start value would throw the cast far away.
    ShowMessageWide("The upper cast does not meet the lower cast along the push direction; it was not pushed.");
  Output.TransformBy(CastAutoRegisterComponentATranslation(m), /*TransformCornerNormals=*/true);
  Transform = MatrixMultiply4x4f(CastAutoRegisterComponentATranslation(m), Transform);

  // The three shifts all follow the turn, so they can simply be added up: Rotation and then
  // TotalTranslation moves a point as Transform does.
  Rotation = w;
  TotalTranslation = VectorAdd3f(VectorAdd3f(q, t), m);
  for (size_t k : {size_t(2), size_t(3)}) {
    PlaneNormals[k] = VectorRotate4x4f(PlaneNormals[k], Rotation);
    PlanePoints[k] = VectorAdd3f(VectorRotate4x4f(PlanePoints[k], Rotation), TotalTranslation);
    for (TSysVertex* v : *PlanePointSets[k])
      v->SetPosition(VectorAdd3f(VectorRotate4x4f(v->Position(), Rotation), TotalTranslation));
  }
}

// Each outline goes round its face in the order upper, lower, lower, upper corner. An empty point
// set adds no corner, so an outline can end with fewer than four.
void TocCastAutoRegisterComponentA::BuildOutlines() {
  // The vertex of Set with the smallest I u + J Y (u is X, or Z), moved onto
  // the plane of its set; nil for an empty set.
  auto extreme = [](TSysVertexList& set, int i, int j, bool useZ, size_t plane, const auto& normals,
                    const auto& points) -> TSysVertex* {
    TSysVertex* best = nullptr;
    double bestValue = std::numeric_limits<double>::infinity();
    for (TSysVertex* v : set) {
      // The signs select a corner by its smallest weighted sum: with -1, -1 the points (10, 5) and
      // (2, 9) give -15 and -11, so the first wins as the one furthest towards large u and large
      // Y.
      const double value = double(i) * (useZ ? v->Z : v->X) + double(j) * v->Y;
      if (value < bestValue) {
        bestValue = value;
        best = v;
      }
    }
    if (best) best->SetPosition(ProjectOntoPlane(best->Position(), points[plane], normals[plane]));
    return best;
  };
  auto build = [&](TSysVertexList& outline, size_t lower, size_t upper, bool useZ) {
    outline.Clear();
    const TVector3f ln = PlaneNormals[lower], lp = PlanePoints[lower];
    if (TSysVertex* v = extreme(*PlanePointSets[upper], -1, -1, useZ, upper, PlaneNormals, PlanePoints))
      outline.Add(ProjectOntoPlane(v->Position(), lp, ln));
    if (TSysVertex* v = extreme(*PlanePointSets[lower], -1, 1, useZ, lower, PlaneNormals, PlanePoints))
      outline.Add(v->Position());
    if (TSysVertex* v = extreme(*PlanePointSets[lower], 1, 1, useZ, lower, PlaneNormals, PlanePoints))
      outline.Add(v->Position());
    if (TSysVertex* v = extreme(*PlanePointSets[upper], 1, -1, useZ, upper, PlaneNormals, PlanePoints))
      outline.Add(ProjectOntoPlane(v->Position(), lp, ln));
  };
  build(*Outlines[0], 0, 2, false);
  const TVector3f n = PlaneNormals[1];
  build(*Outlines[1], 1, 3, std::fabs(n.Z) > std::fabs(n.X));
}

int32_t TocCastAutoRegisterComponentA::Execute() {
  Done = false;
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!ReferenceModel) ShowMessageWide("There is no reference model");
  if (!OModel || !ReferenceModel) {
    MessageText = ReferenceModel ? "OModel = nil" : "RefModel = nil";
    return -1;
  }
  PlaneCount = PointSetCount = 0;
  Backup.reset();
  try {
    SetProgressPercent(0);
    CollectCandidates(*ReferenceModel);
    FitAndStorePlanes(0);
    // Read before PlaneFit is dropped; after the flip the upper cast's side plane has to lie on
    // this same X side.
    ReferenceSideSign = PlaneFit->SideSign();
    PlaneFit.reset();
    CandidateModel.reset();
    SetProgressPercent(40);

    Backup = std::make_unique<TSysModel>();
    Backup->Assign(*OModel);
    TMatrix4x4f flip = IdentityMatrix4x4f;
    // Negating X and Y is a half turn about Z, not a mirror: with the shift, (10, 20, 5) goes to
    // (-10, 100, 5).
    flip[0].X = -1;
    flip[1].Y = -1;
    flip[1].W = kFlipShiftY;
    OModel->TransformBy(flip, /*TransformCornerNormals=*/true);

    CollectCandidates(*OModel);
    FitAndStorePlanes(ReferenceSideSign);
    SetProgressPercent(80);
    Align(*OModel);
    BuildOutlines();
    PlaneFit.reset();
    CandidateModel.reset();
    if (Warning)
      ShowMessageWide(
          "The alignment may not work well. It is likely that the upper or lower cast (or both) were not placed "
          "correctly in the scanner.");
    Done = true;
    SetProgressPercent(100);
    return 0;
  } catch (...) {
    PlaneFit.reset();
    CandidateModel.reset();
    if (Backup) OModel->Assign(*Backup);
    throw;
  }
}
