/*
 * Rounds off the end of an opening in a mesh: the wall is cut back, a plate or flat plateau is set
 * beyond the cut, and a loft joins the two rims. Run fixes the order of the steps. The reference
 * model copies the wall before it is cut, and the plateau is appended only after the cut. The
 * point where the pick ray meets the wall anchors the slice, the cuts and the search for the rims.
 * A tip plate that cannot be used leaves a note and gives way to the flat plateau, while other
 * failed steps throw.
 */
#include "tools/voFilletComponentA.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/BoundaryPatchUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "meshops/niMorphUnit.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

WB_REGISTER_CLASS(TvoFilletComponentA);

namespace {

// Twice the area the closed slice encloses, signed: positive when it turns
// counter-clockwise seen from N.
double SignedArea(const TvoSlice& slice, const TVector3f& n) {
  // Sums the triangles between the centroid and each edge. For a unit square turning
  // counter-clockwise each of the four edges adds 0.5, which gives 2, twice its area; turning the
  // other way gives -2.
  const TVector3f c = slice.Centroid();
  double sum = 0;
  for (const TvoSliceVertex* v = slice.First; v; v = v->Next) {
    // The last vertex pairs with the first, which adds the closing edge.
    const TvoSliceVertex* w = v->Next ? v->Next : slice.First;
    sum += VectorDot3f(VectorCross3f(VectorSub3f(v->Position, c), VectorSub3f(w->Position, c)), n);
  }
  return sum;
}

// The local-to-world placement whose Y axis is the plane normal and whose
// X axis runs along the section's main axis.
TMatrix4x4f PlateFrame(const TVector3f& n, const TVector3f& across, const TVector3f& origin, TMatrix4x4f* inverse) {
  TMatrix4x4f m, inv;
  // Callers pass across as along x n, so n x across gives back the main axis. With n = (0,1,0) and
  // along = (1,0,0), across is (0,0,1) and the X axis is (1,0,0) again.
  MatrixFromAxes(VectorCross3f(n, across), n, across, m, inv, origin);
  if (inverse) *inverse = inv;
  return m;
}

// Twice the area the closed chain of points encloses, signed about N.
double SplineTurn(const TSysSpline& spline, const TVector3f& n) {
  TVector3f c;
  spline.GetCenter(c);
  double sum = 0;
  // Starting from the last point makes the closing edge the first one summed.
  const TSysVertex* previous = spline.LastPoint;
  for (const TSysVertex* v : spline.Points()) {
    sum += VectorDot3f(VectorCross3f(VectorSub3f(previous->Position(), c), VectorSub3f(v->Position(), c)), n);
    previous = v;
  }
  return sum;
}

// For example, 1.26 becomes 12.6, rounds to 13 and returns 1.3.
float RoundToTenth(float v) { return std::round(10 * v) / 10; }

// The canal-tip rounding that the mesh operations' close-by-plane-cut asks
// for.
std::unique_ptr<TOperationComponent> MakePlaneFilletComponent(const TPlaneFilletRequest& Request) {
  // Only what the request carries is set; the tip plate, the method version and the loft settings
  // keep the component's defaults.
  auto fillet = std::make_unique<TvoFilletComponentA>();
  fillet->OModel = Request.Model;
  fillet->PlaneNormal = Request.PlaneNormal;
  fillet->PlanePoint = Request.PlanePoint;
  fillet->LocalDirection = Request.LocalDirection;
  fillet->SetWallDistance(Request.WallDistance);
  fillet->SetPlateauDistance(Request.PlateauDistance);
  fillet->Extend = Request.Extend;
  return fillet;
}

}  // namespace

WB_LINKED_REGISTRAR(voFilletComponentA, RegisterPlaneFilletMaker(&MakePlaneFilletComponent));

int32_t TvoFilletComponentA::Execute() {
  // Both texts are cleared so that a note from an earlier run does not turn up again. After a
  // failure the plate note is not copied, which leaves the failure's own message in place.
  MessageText.clear();
  PlateNote.clear();
  const int32_t result = RunGuarded([this] {
    TSysModel& model = PrepareOutputModel();
    Run(model);
  });
  // A tip plate that could not be used is no failure, but the caller hears
  // why the flat plateau stands there instead.
  if (result == 0) MessageText = PlateNote;
  return result;
}

void TvoFilletComponentA::Run(TSysModel& model) {
  if (model.Facets.Count == 0 && model.Vertices.Count > 0) throw Exception("cannot work on point clouds");
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  // The facet the ray hits gives the wall point s. The plane is anchored there and not at
  // PlanePoint, which may lie off the wall.
  TSysFacet* wall = model.Facets.PickFacet(PlanePoint, LocalDirection, 0, /*ForwardOnly=*/true);
  TVector3f s;
  if (!wall || !LineTriangleIntersect3f(PlanePoint, LocalDirection, wall->Vertex[0]->Position(),
                                        wall->Vertex[1]->Position(), wall->Vertex[2]->Position(), s))
    throw Exception("cannot locate local area");
  SetProgressPercent(5);

  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&model, s, n));
  // The plane may cut the model in several places; the contour nearest to the wall point is the
  // one to work on.
  TvoSlice* contour = layer ? NearestSliceInLayer(*layer, s) : nullptr;
  // With no closed contour of at least three vertices the run ends without an exception, before
  // anything has been cut or added.
  if (!contour || !contour->Closed || contour->Count < 3) return;
  const TVector3f e = VectorScale3f(n, Extend);
  for (TvoSliceVertex* v : *contour) v->Position = VectorAdd3f(v->Position, e);
  // Kept in the field because the tip plate is later placed on this point. It is taken after the
  // shift by Extend, so it lies in the plateau's plane.
  SliceCentroid = contour->Centroid();
  // Positive offsets go inwards on a contour turning counter-clockwise
  // about the normal.
  if (SignedArea(*contour, n) < 0) contour->Reverse();
  // Copied after the reversal, so both contours turn the same way and a positive offset shrinks
  // both.
  std::unique_ptr<TvoSlice> copy(TvoSlice::CreateCopy(contour));
  // Half the distance from the centroid to the contour caps the inset and keeps it short of the
  // centre. With a distance of 3 and a PlateauDistance of 2 the inset is 1.5: the flat plateau's
  // contour moves in by 1.5, the tip plate's by 0.5.
  const float inset = std::min(SliceDistanceToPoint(*contour, SliceCentroid) / 2, PlateauDistance);
  const TVector3f top = VectorAdd3f(s, e);
  copy->OffsetInPlane(top, n, inset / 3, /*Untangle=*/true);
  contour->OffsetInPlane(top, n, inset, /*Untangle=*/true);
  SetProgressPercent(15);

  std::unique_ptr<TSysModel> plateau(MakePlateau(*contour, *copy, s, e));
  SetProgressPercent(30);
  // Must come before the cut below, as the reference needs the wall that the cut removes.
  std::unique_ptr<TSysModel> reference(MakeReference(model, s));
  SetProgressPercent(45);
  // A negative offset moves the cut back along the normal, away from the plateau. With
  // WallDistance 1 and Extend 2 the loft has 3 units to bridge.
  LocalCut(model, -WallDistance);
  SetProgressPercent(55);
  model.AppendModel(*plateau, /*SelectedOnly=*/false);
  plateau.reset();
  Loft(model, *reference, s, e);
  SetProgressPercent(100);
}

TSysModel* TvoFilletComponentA::MakePlateau(const TvoSlice& contour, const TvoSlice& copy, const TVector3f& s,
                                            const TVector3f& e) {
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  std::error_code error;
  // A path that names no regular file leads to the flat plateau without a note; only a file that
  // was tried and refused leaves one. The error_code overload keeps a failing file query from
  // throwing.
  if (!TipPlate.empty() && std::filesystem::is_regular_file(TipPlate, error)) {
    std::unique_ptr<TSysModel> plate = LoadTipPlate();
    if (plate) {
      PlaceTipPlate(*plate, copy);
      return plate.release();
    }
  }
  // The flat plateau fills the fully inset contour, whereas a plate is fitted to the copy with a
  // third of that inset. Either way the caller owns the result.
  return SliceToPlanarPatch(contour, VectorAdd3f(s, e), n);
}

std::unique_ptr<TSysModel> TvoFilletComponentA::LoadTipPlate() {
  auto plate = std::make_unique<TSysModel>();
  // A load error becomes a note and a null result, so an unreadable plate does not end the run.
  try {
    plate->LoadFromFile(TipPlate, nullptr, 0, 100, /*Repair=*/false);
  } catch (const std::exception& x) {
    PlateNote = "cannot load tip plate: " + std::string(x.what());
    return nullptr;
  }
  if (plate->Facets.Count == 0) {
    PlateNote = "tip plate is empty";
    return nullptr;
  }
  if (AutomaticScaling) {
    // The plate's extents are what the section's widths are divided by.
    float minX, maxX, minY, maxY, minZ, maxZ;
    plate->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
    // Testing for not greater than zero also refuses a NaN extent, which a test for equality with
    // zero would let through.
    if (!(std::fabs(minX) + maxX > 0) || !(std::fabs(minZ) + maxZ > 0)) {
      PlateNote = "tip plate has no extent across its plane";
      return nullptr;
    }
  }
  return plate;
}

void TvoFilletComponentA::PlaceTipPlate(TSysModel& plate, const TvoSlice& copy) {
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  TVector3f along;
  copy.MainAxis(along);
  // Rounding applies to scales set by hand; automatic scaling replaces them with unrounded values.
  // Both are written to the component's own fields, which afterwards hold the scales that were
  // used.
  ScaleAlong = RoundToTenth(ScaleAlong);
  ScaleAcross = RoundToTenth(ScaleAcross);
  if (AutomaticScaling) {
    const TVector3f c = copy.Centroid();
    float minX, maxX, minY, maxY, minZ, maxZ;
    plate.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
    // Section width over plate extent: a width of 6 and a plate from -2 to 2 give 6 / 4 = 1.5.
    ScaleAlong = SliceWidthAlong(copy, c, along) / (std::fabs(minX) + maxX);
    ScaleAcross = SliceWidthAlong(copy, c, VectorCross3f(along, n)) / (std::fabs(minZ) + maxZ);
  }
  // Y is the plate's up axis and is not scaled, so its relief keeps its height.
  for (TSysVertex* v : plate.Vertices) v->SetPosition({v->X * ScaleAlong, v->Y, v->Z * ScaleAcross});
  const TVector3f across = VectorNormalize3f(VectorCross3f(along, n));
  // Unequal scales along X and Z tilt the facets, so the old normals no longer fit.
  plate.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  // The angle is in radians. The plate's plane is local X and Z, so TipPlateCenter.Y shifts along
  // Z. The turn has to come before the placement below, while Y is still the up axis.
  const float c = std::cos(TipPlateRotation), sn = std::sin(TipPlateRotation);
  // Turned about its up axis, then shifted in its own plane.
  const TMatrix4x4f turn{{{c, 0, sn, TipPlateCenter.X}, {0, 1, 0, 0}, {-sn, 0, c, TipPlateCenter.Y}, {0, 0, 0, 1}}};
  plate.TransformBy(turn, /*TransformCornerNormals=*/true);
  plate.TransformBy(PlateFrame(n, across, SliceCentroid, nullptr), /*TransformCornerNormals=*/true);
  if (!Morph) return;
  plate.BuildVertexFacetLinks(/*UsePool=*/true);
  plate.FindBoundaries();
  // The morph maps one rim onto one contour. A plate with no open rim, or with several, stays
  // scaled and placed but is not morphed.
  if (plate.Boundaries.Count == 1) MorphTipPlate(plate, copy, across);
  plate.Boundaries.Clear();
}

void TvoFilletComponentA::MorphTipPlate(TSysModel& plate, const TvoSlice& copy, const TVector3f& across) {
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  std::unique_ptr<TSysSpline> target(copy.ToSpline());
  std::unique_ptr<TSysSpline> source(BoundaryToSpline(*plate.Boundaries.First));
  if (!target || !source || target->PointCount == 0 || source->PointCount == 0) return;
  TVector3f targetCentre, sourceCentre;
  target->GetCenter(targetCentre);
  source->GetCenter(sourceCentre);
  TMatrix4x4f targetToLocal, sourceToLocal;
  // Each rim is brought into a frame about its own centre, so the two lie over each other and
  // differ in shape only. The plate travels with the source rim and returns by that rim's matrix,
  // so it takes on the section's outline but stays about its own centre.
  PlateFrame(n, across, targetCentre, &targetToLocal);
  const TMatrix4x4f sourceToWorld = PlateFrame(n, across, sourceCentre, &sourceToLocal);
  target->Transform(targetToLocal, /*TransformCornerNormals=*/false, /*TransformModel=*/false);
  source->Transform(sourceToLocal, /*TransformCornerNormals=*/false, /*TransformModel=*/false);
  // The pair of rims must run the same way round the normal, or the morph
  // maps the plate's rim onto the section mirrored and folds the plate.
  if ((SplineTurn(*source, {0, 1, 0}) > 0) != (SplineTurn(*target, {0, 1, 0}) > 0)) source->Reverse();
  plate.TransformBy(sourceToLocal, /*TransformCornerNormals=*/true);
  TSysVertex* first = source->FirstPoint;
  TSysVertex* segment = nullptr;
  float distance = 0, length = 0;
  TVector3f nearest;
  // The two rims need a common starting point. The spot on the target nearest to the source's
  // first vertex is made a vertex of its own, and the two are given to the morph as a pair.
  ClosestPointOnSplineEx(*target, first->Position(), segment, distance, length, nearest);
  TSysVertex* start = segment ? target->InsertPointAfter(segment, nearest) : target->AddPoint(nearest);
  TniMorph_SplineToSpline morph;
  morph.SetSourceSpline(source.get());
  morph.SetTargetSpline(target.get());
  // Half the weight a line pair has by its length.
  morph.P = 0.5f;
  morph.AddVertexPair(first, start);
  morph.MorphModel(plate);
  plate.TransformBy(sourceToWorld, /*TransformCornerNormals=*/true);
}

TSysModel* TvoFilletComponentA::MakeReference(TSysModel& model, const TVector3f& s) const {
  auto reference = std::make_unique<TSysModel>();
  reference->Assign(model);
  // Offset 0 cuts at the wall point itself, so the reference keeps the stretch of wall that the
  // model's own cut takes away.
  LocalCut(*reference, 0);
  reference->BuildVertexFacetLinks(/*UsePool=*/true);
  reference->FindBoundaries();
  // A spline of one point is enough to ask for the boundary nearest to s. If there is none, the
  // reference remains the cut wall without a band.
  TSysSpline at;
  at.AddPoint(s);
  float distance = 0;
  if (TSysEdgeVertexPtrList* rim = NearestBoundaryToSpline(reference->Boundaries, at, distance)) {
    // The band continues the wall beyond the plane, towards the tip: the
    // direction the routine derives already points out of the opening (it
    // reads each rim side along its facet's winding), so it is not reversed.
    TVector3f direction;
    // The band reaches 10 units past the plateau's plane: with Extend 2 it is 12 long.
    CreateBoundaryPatch(reference.get(), *rim, /*Flip=*/false, Extend + 10, /*AsNewModel=*/false, direction);
  }
  reference->Boundaries.Clear();
  return reference.release();
}

void TvoFilletComponentA::LocalCut(TSysModel& model, float offset) const {
  TvoLocalPlaneCutComponentA cut;
  cut.OModel = &model;
  cut.PlaneNormal = VectorNormalize3f(PlaneNormal);
  cut.PickPoint = PlanePoint;
  cut.RayDirection = LocalDirection;
  cut.Offset = offset;
  // The cut reports failure by its result; throwing turns that into the end of the whole run.
  if (cut.Execute() == -1) throw Exception("cannot rebuild local plane cut");
}

namespace {

using TFillet = TvoFilletComponentA;
using TLoftB = TqeCreateLoftComponentB;
// A cell sets one loft setting for one method version; an empty cell leaves
// the loft's own default. Cells of the last two columns may set what only
// the second loft has: those versions use it.
using TLoftCell = std::function<void(TqeLoftComponent&, const TFillet&)>;
// Indexed by MethodVersion, which must therefore be 0, 1 or 2.
struct TLoftRow {
  TLoftCell Version[3];
};

// type_identity_t leaves T to be deduced from the field alone. The value then converts to the
// field's type, where deduction from both could conflict.
template <class T>
TLoftCell Set(T TqeLoftComponent::*Field, std::type_identity_t<T> Value) {
  return [=](TqeLoftComponent& l, const TFillet&) { l.*Field = Value; };
}
// The cast is unchecked and holds only for the second loft, so these cells must stay out of the
// first column.
template <class T>
TLoftCell SetB(T TLoftB::*Field, std::type_identity_t<T> Value) {
  return [=](TqeLoftComponent& l, const TFillet&) { static_cast<TLoftB&>(l).*Field = Value; };
}

// The loft settings of the three method versions.
const std::vector<TLoftRow>& LoftTable() {
  // Built once, on first use, and shared by all components. Cells that depend on a component's
  // settings therefore receive it as an argument and do not capture it.
  static const std::vector<TLoftRow> table = [] {
    using L = TqeLoftComponent;
    const TLoftCell none;
    const TLoftCell subDivisions = [](L& l, const TFillet& f) { l.SplinePointT = f.GetSubDivisions(); };
    const TLoftCell loftOffset = [](L& l, const TFillet& f) { l.OffSetEquidistant = f.GetLoftOffset(); };
    const TLoftCell middleOffset = [](L& l, const TFillet& f) { l.OffSetFactorMiddle = f.GetLoftMiddleOffset(); };
    const TLoftCell postProcess = [](L& l, const TFillet& f) {
      l.PerformMinLoftEdgeLength = f.PostProcessLoft;
      l.MinLoftEdgeLength = f.GetLoftEdgeLength();
    };
    const TLoftCell refine = [](L& l, const TFillet& f) { l.RefineDecimate = f.RefineDecimate; };
    const TLoftCell refineTimes = [](L& l, const TFillet& f) {
      l.RefineDecimate = f.RefineDecimate;
      l.NumDecimateRefine = f.NumDecimateRefine;
    };
    const TLoftCell weights = [](L& l, const TFillet& f) {
      static_cast<TLoftB&>(l).WeightFactorTop = f.WeightFactorTop;
      static_cast<TLoftB&>(l).WeightFactorBottom = f.WeightFactorBottom;
    };
    // Both ends get the top weight, so WeightFactorBottom has no effect in the last version.
    const TLoftCell topWeightOnly = [](L& l, const TFillet& f) {
      static_cast<TLoftB&>(l).WeightFactorTop = f.WeightFactorTop;
      static_cast<TLoftB&>(l).WeightFactorBottom = f.WeightFactorTop;
    };
    // Columns stand for method versions 0, 1 and 2. In the row for SmoothIterations, version 0
    // sets nothing, version 1 sets 2 and version 2 sets 4.
    return std::vector<TLoftRow>{
        {{Set(&L::SplineType, stUNB), Set(&L::SplineType, stHermite), Set(&L::SplineType, stHermite)}},
        {{Set(&L::ExtraControlPoints, 1), Set(&L::ExtraControlPoints, 0), none}},
        {{Set(&L::AverageVector1, 3), Set(&L::AverageVector1, 3), none}},
        {{Set(&L::AverageVector2, 3), Set(&L::AverageVector2, 3), none}},
        {{Set(&L::SplinePointS, 1), Set(&L::SplinePointS, 1), none}},
        {{subDivisions, subDivisions, none}},
        {{none, weights, topWeightOnly}},
        {{Set(&L::ContractBoundary1, true), Set(&L::ContractBoundary1, true), none}},
        {{Set(&L::ContractBoundary2, true), Set(&L::ContractBoundary2, true), none}},
        {{Set(&L::MinBoundaryEdgeLength, 0.2f), Set(&L::MinBoundaryEdgeLength, 0.2f), none}},
        {{Set(&L::CheckBoundarySliver1, true), Set(&L::CheckBoundarySliver1, true), none}},
        {{Set(&L::CheckBoundarySliver2, false), Set(&L::CheckBoundarySliver2, true), none}},
        {{Set(&L::SliverThreshold, 0.2f), Set(&L::SliverThreshold, 0.2f), none}},
        {{Set(&L::EquiDistantBoundary, true), Set(&L::EquiDistantBoundary, true), none}},
        {{loftOffset, loftOffset, none}},
        {{none, Set(&L::OffSetMin, 0.4f), none}},
        {{none, Set(&L::OffSetMax, 1.0f), none}},
        {{Set(&L::OffSetFactorBoundary, 0.5f), Set(&L::OffSetFactorBoundary, 0.5f), none}},
        {{middleOffset, middleOffset, none}},
        {{Set(&L::OptimizeLoft, false), Set(&L::OptimizeLoft, false), Set(&L::OptimizeLoft, true)}},
        {{none, Set(&L::OptimizeLoftFacePlate, false), none}},
        {{postProcess, postProcess, none}},
        {{none, Set(&L::AutomaticEdgeLengthCalculation, true), none}},
        {{refineTimes, refineTimes, refine}},
        {{none, Set(&L::DecimatePercentage, 25.0f), none}},
        {{none, Set(&L::NumExtendSelection, 3), Set(&L::NumExtendSelection, 4)}},
        {{none, SetB(&TLoftB::SwapEdges, true), SetB(&TLoftB::SwapEdges, true)}},
        {{none, SetB(&TLoftB::Smooth, true), SetB(&TLoftB::Smooth, true)}},
        {{none, SetB(&TLoftB::SmoothIterations, 2), SetB(&TLoftB::SmoothIterations, 4)}},
        {{none, SetB(&TLoftB::SmoothLevel, 0.625f), SetB(&TLoftB::SmoothLevel, 0.6f)}},
    };
  }();
  return table;
}

}  // namespace

void TvoFilletComponentA::Loft(TSysModel& model, TSysModel& reference, const TVector3f& s, const TVector3f& e) {
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  // Cutting and appending changed the facets, so links and boundaries are built again before the
  // rims are looked up.
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  // The rims are told apart by position: the plateau's lies near s + e, the wall's near s moved
  // back by WallDistance.
  TSysEdgeVertexPtrList* plateauRim = NearestBoundaryToPoint(&model, VectorAdd3f(s, e));
  TSysEdgeVertexPtrList* wallRim = NearestBoundaryToPoint(&model, VectorSub3f(s, VectorScale3f(n, WallDistance)));
  // When the two places are close together, both searches can return the same rim. The plateau
  // keeps it and the wall takes another one.
  if (wallRim == plateauRim) wallRim = NearestOtherBoundary(&model, plateauRim);
  std::unique_ptr<TqeLoftComponent> loft;
  if (MethodVersion == 0) {
    loft = std::make_unique<TqeCreateLoftComponentA>();
  } else {
    auto b = std::make_unique<TqeCreateLoftComponentB>();
    // Only a pointer is handed over here; the reference belongs to Run, which keeps it until the
    // loft has finished.
    b->SetReferenceEar(&reference);
    loft = std::move(b);
  }
  loft->OModel = &model;
  loft->Boundary1 = plateauRim;
  loft->Boundary2 = wallRim;
  loft->UserDefinedClosing = plateauRim != nullptr && wallRim != nullptr;
  // The loft's progress fills the gauge from the 55 percent reached before it up to the end.
  ShareGauge(*loft, 0.55f, 1.0f);
  for (const TLoftRow& row : LoftTable())
    if (const TLoftCell& cell = row.Version[MethodVersion]) cell(*loft, *this);
  // The loft's own message becomes the text of the exception.
  if (loft->Execute() == -1) throw Exception(loft->MessageText);
}
