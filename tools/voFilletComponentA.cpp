#include "tools/voFilletComponentA.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/BoundaryPatchUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/ijUtilUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/niMorphUnit.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

WB_REGISTER_CLASS(TvoFilletComponentA);

namespace {

// Twice the area the closed slice encloses, signed: positive when it turns
// counter-clockwise seen from N.
double SignedArea(const TvoSlice& slice, const TVector3f& n) {
  const TVector3f c = slice.Centroid();
  double sum = 0;
  for (const TvoSliceVertex* v = slice.First; v; v = v->Next) {
    const TvoSliceVertex* w = v->Next ? v->Next : slice.First;
    sum += VectorDot3f(VectorCross3f(VectorSub3f(v->Position, c), VectorSub3f(w->Position, c)), n);
  }
  return sum;
}

// The local-to-world placement whose Y axis is the plane normal and whose
// X axis runs along the section's main axis.
TMatrix4x4f PlateFrame(const TVector3f& n, const TVector3f& across, const TVector3f& origin, TMatrix4x4f* inverse) {
  TMatrix4x4f m, inv;
  MatrixFromAxes(VectorCross3f(n, across), n, across, m, inv, origin);
  if (inverse) *inverse = inv;
  return m;
}

float RoundToTenth(float v) { return std::round(10 * v) / 10; }

}  // namespace

int32_t TvoFilletComponentA::Execute() {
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
  TSysFacet* wall = model.Facets.PickFacet(PlanePoint, LocalDirection, 0, /*ForwardOnly=*/true);
  TVector3f s;
  if (!wall || !LineTriangleIntersect3f(PlanePoint, LocalDirection, wall->Vertex[0]->Position(),
                                        wall->Vertex[1]->Position(), wall->Vertex[2]->Position(), s))
    throw Exception("cannot locate local area");
  SetProgressPercent(5);

  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&model, s, n));
  TvoSlice* contour = layer ? NearestSliceInLayer(*layer, s) : nullptr;
  if (!contour || !contour->Closed || contour->Count < 3) return;
  const TVector3f e = VectorScale3f(n, Extend);
  for (TvoSliceVertex* v : *contour) v->Position = VectorAdd3f(v->Position, e);
  SliceCentroid = contour->Centroid();
  // Positive offsets go inwards on a contour turning counter-clockwise
  // about the normal.
  if (SignedArea(*contour, n) < 0) contour->Reverse();
  std::unique_ptr<TvoSlice> copy(TvoSlice::CreateCopy(contour));
  const float inset = std::min(SliceDistanceToPoint(*contour, SliceCentroid) / 2, PlateauDistance);
  const TVector3f top = VectorAdd3f(s, e);
  copy->OffsetInPlane(top, n, inset / 3, /*Untangle=*/true);
  contour->OffsetInPlane(top, n, inset, /*Untangle=*/true);
  SetProgressPercent(15);

  std::unique_ptr<TSysModel> plateau(MakePlateau(*contour, *copy, s, e));
  SetProgressPercent(30);
  std::unique_ptr<TSysModel> reference(MakeReference(model, s));
  SetProgressPercent(45);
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
  if (!TipPlate.empty() && std::filesystem::is_regular_file(TipPlate, error)) {
    std::unique_ptr<TSysModel> plate = LoadTipPlate();
    if (plate) {
      PlaceTipPlate(*plate, copy);
      return plate.release();
    }
  }
  return SliceToPlanarPatch(contour, VectorAdd3f(s, e), n);
}

std::unique_ptr<TSysModel> TvoFilletComponentA::LoadTipPlate() {
  auto plate = std::make_unique<TSysModel>();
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
  ScaleAlong = RoundToTenth(ScaleAlong);
  ScaleAcross = RoundToTenth(ScaleAcross);
  if (AutomaticScaling) {
    const TVector3f c = copy.Centroid();
    float minX, maxX, minY, maxY, minZ, maxZ;
    plate.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
    ScaleAlong = SliceWidthAlong(copy, c, along) / (std::fabs(minX) + maxX);
    ScaleAcross = SliceWidthAlong(copy, c, VectorCross3f(along, n)) / (std::fabs(minZ) + maxZ);
  }
  for (TSysVertex* v : plate.Vertices) v->SetPosition({v->X * ScaleAlong, v->Y, v->Z * ScaleAcross});
  const TVector3f across = VectorNormalize3f(VectorCross3f(along, n));
  plate.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  const float c = std::cos(TipPlateRotation), sn = std::sin(TipPlateRotation);
  // Turned about its up axis, then shifted in its own plane.
  const TMatrix4x4f turn{{{c, 0, sn, TipPlateCenter.X}, {0, 1, 0, 0}, {-sn, 0, c, TipPlateCenter.Y}, {0, 0, 0, 1}}};
  plate.TransformBy(turn, /*TransformCornerNormals=*/true);
  plate.TransformBy(PlateFrame(n, across, SliceCentroid, nullptr), /*TransformCornerNormals=*/true);
  if (!Morph) return;
  plate.BuildVertexFacetLinks(/*UsePool=*/true);
  plate.FindBoundaries();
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
  PlateFrame(n, across, targetCentre, &targetToLocal);
  const TMatrix4x4f sourceToWorld = PlateFrame(n, across, sourceCentre, &sourceToLocal);
  target->Transform(targetToLocal, /*TransformCornerNormals=*/false, /*TransformModel=*/false);
  source->Transform(sourceToLocal, /*TransformCornerNormals=*/false, /*TransformModel=*/false);
  source->Reverse();
  plate.TransformBy(sourceToLocal, /*TransformCornerNormals=*/true);
  TSysVertex* first = source->FirstPoint;
  TSysVertex* segment = nullptr;
  float distance = 0, length = 0;
  TVector3f nearest;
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
  LocalCut(*reference, 0);
  reference->BuildVertexFacetLinks(/*UsePool=*/true);
  reference->FindBoundaries();
  TSysSpline at;
  at.AddPoint(s);
  float distance = 0;
  if (TSysEdgeVertexPtrList* rim = NearestBoundaryToSpline(reference->Boundaries, at, distance)) {
    TVector3f direction;
    CreateBoundaryPatch(reference.get(), *rim, /*Flip=*/true, Extend + 10, /*AsNewModel=*/false, direction);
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
  if (cut.Execute() == -1) throw Exception("cannot rebuild local plane cut");
}

void TvoFilletComponentA::Loft(TSysModel& model, TSysModel& reference, const TVector3f& s, const TVector3f& e) {
  const TVector3f n = VectorNormalize3f(PlaneNormal);
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  TSysEdgeVertexPtrList* plateauRim = NearestBoundaryToPoint(&model, VectorAdd3f(s, e));
  TSysEdgeVertexPtrList* wallRim = NearestBoundaryToPoint(&model, VectorSub3f(s, VectorScale3f(n, WallDistance)));
  if (wallRim == plateauRim) wallRim = NearestOtherBoundary(&model, plateauRim);
  const auto common = [&](TqeLoftComponent& loft) {
    loft.OModel = &model;
    loft.Boundary1 = plateauRim;
    loft.Boundary2 = wallRim;
    loft.UserDefinedClosing = plateauRim != nullptr && wallRim != nullptr;
    loft.RefineDecimate = RefineDecimate;
    ShareGauge(loft, 0.55f, 1.0f);
  };
  // The first two versions share the rim handling and the offsets.
  const auto rims = [&](TqeLoftComponent& loft) {
    loft.ExtraControlPoints = MethodVersion == 0 ? 1 : 0;
    loft.AverageVector1 = 3;
    loft.AverageVector2 = 3;
    loft.SplinePointS = 1;
    loft.SplinePointT = SubDivisions;
    loft.ContractBoundary1 = true;
    loft.ContractBoundary2 = true;
    loft.MinBoundaryEdgeLength = 0.2f;
    loft.CheckBoundarySliver1 = true;
    loft.CheckBoundarySliver2 = MethodVersion != 0;
    loft.SliverThreshold = 0.2f;
    loft.EquiDistantBoundary = true;
    loft.OffSetEquidistant = LoftOffset;
    loft.OffSetFactorBoundary = 0.5f;
    loft.OffSetFactorMiddle = LoftMiddleOffset;
    loft.OptimizeLoft = false;
    loft.PerformMinLoftEdgeLength = PostProcessLoft;
    loft.MinLoftEdgeLength = LoftEdgeLength;
    loft.NumDecimateRefine = NumDecimateRefine;
  };
  if (MethodVersion == 0) {
    TqeCreateLoftComponentA loft;
    common(loft);
    rims(loft);
    loft.SplineType = stUNB;
    if (loft.Execute() == -1) throw Exception(loft.MessageText);
    return;
  }
  TqeCreateLoftComponentB loft;
  common(loft);
  loft.SplineType = stHermite;
  loft.SetReferenceEar(&reference);
  if (MethodVersion == 1) {
    rims(loft);
    loft.OffSetMin = 0.4f;
    loft.OffSetMax = 1.0f;
    loft.OptimizeLoftFacePlate = false;
    loft.AutomaticEdgeLengthCalculation = true;
    loft.WeightFactorTop = WeightFactorTop;
    loft.WeightFactorBottom = WeightFactorBottom;
    loft.DecimatePercentage = 25;
    loft.NumExtendSelection = 3;
    loft.SwapEdges = true;
    loft.Smooth = true;
    loft.SmoothIterations = 2;
    loft.SmoothLevel = 0.625f;
  } else {
    loft.OptimizeLoft = true;
    loft.WeightFactorTop = WeightFactorTop;
    loft.WeightFactorBottom = WeightFactorTop;
    loft.NumExtendSelection = 4;
    loft.SwapEdges = true;
    loft.Smooth = true;
    loft.SmoothIterations = 4;
    loft.SmoothLevel = 0.6f;
  }
  if (loft.Execute() == -1) throw Exception(loft.MessageText);
}
