// The placement geometry of the place-components feature: posing a
// component, the main electronics' plane, the receiver's tube and alignment,
// attachment frames, the collision tests and "Move clear".

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

// Caps the pushes of one MoveClear call, because pushing a part out of one neighbour can push it
// into another and the loop might otherwise never end. A result of 50 therefore does not say
// whether the part came free.
constexpr int32_t kPlaceMoveClearSteps = 50;

TVector3f PlaceOrigin(const TMatrix4x4f& m) { return PointTransform4x4f({0, 0, 0}, m); }

// Subtracting the moved origin cancels the translation, which leaves the direction the matrix
// gives to a local unit vector. With a pure shift by (5, 0, 0) the unit (0, 1, 0) comes back as
// (0, 1, 0). A scaling in the matrix stays in the length of the result.
TVector3f PlaceAxis(const TMatrix4x4f& m, const TVector3f& unit) {
  return VectorSub3f(PointTransform4x4f(unit, m), PlaceOrigin(m));
}

// The direction V turned by the rotation part of M.
TVector3f PlaceTurn(const TMatrix4x4f& m, const TVector3f& v) {
  // The fourth column, which holds the translation, is left out on purpose. The rows are
  // multiplied with a column vector, so in a product of matrices the rightmost one acts first;
  // MoveClearStep relies on that order.
  return {m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z, m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
          m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z};
}

// Area-weighted centre of a model's facets; the origin without area.
TVector3f PlaceAreaCentre(TSysModel* model) {
  // Weighting by area keeps a finely meshed corner from pulling the centre towards itself. Two
  // facets with areas 1 and 3 and centres at x = 0 and x = 4 give (0 + 12) / 4 = 3. The sums are
  // kept in double so that many small facets do not lose digits.
  if (!model) return {0, 0, 0};
  double sx = 0, sy = 0, sz = 0, total = 0;
  for (TSysFacet* f : model->Facets) {
    const TVector3f a = f->Vertex[0]->Position();
    const TVector3f b = f->Vertex[1]->Position();
    const TVector3f c = f->Vertex[2]->Position();
    const double area = 0.5 * VectorLength3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a)));
    sx += area * (double(a.X) + b.X + c.X) / 3;
    sy += area * (double(a.Y) + b.Y + c.Y) / 3;
    sz += area * (double(a.Z) + b.Z + c.Z) / 3;
    total += area;
  }
  // A model without facets, or with facets of zero area alone, would otherwise divide by zero
  // here.
  if (total <= 0) return {0, 0, 0};
  return {float(sx / total), float(sy / total), float(sz / total)};
}

// The largest Y of a model file's vertices; false when it holds none.
bool PlaceFileMaxY(const std::string& fileName, float& maxY) {
  // The file is loaded anew on each call. When it yields no vertex, maxY keeps the caller's value,
  // so the result has to be tested before maxY is used.
  TSysModel model;
  model.LoadFromFile(fileName, nullptr, 0, 100, /*Repair=*/false);
  bool any = false;
  for (TSysVertex* v : model.Vertices) {
    // The first vertex seeds the maximum. Starting from zero would report 0 for a model that lies
    // wholly below y = 0.
    maxY = any ? std::max(maxY, v->Y) : v->Y;
    any = true;
  }
  return any;
}

// The largest distance of a slice's vertices from P.
float PlaceSliceRadius(const TvoSlice& slice, const TVector3f& p) {
  float best = 0;
  // Squared lengths are compared and one root is taken at the end, as the order of the distances
  // is the same. An empty slice gives 0.
  for (TvoSliceVertex* v : slice) best = std::max(best, VectorSqrLength3f(VectorSub3f(v->Position, p)));
  return std::sqrt(best);
}

// The first pick ray of a selection, when it has one.
TssaClosestSelection* PlaceFirstPick(TvoSelectionComponentA* selection) {
  if (!selection || selection->Count == 0) return nullptr;
  TssaSelectionPtr* first = selection->GetSelection(0);
  return first ? first->DataAs<TssaClosestSelection>() : nullptr;
}

// The facet pointer decides whether the ray met the model; when the result is false, hit must not
// be read. Pass null for normal when the facet's direction is not needed.
bool PlaceShootRay(TSysModel& model, const TVector3f& p, const TVector3f& d, TVector3f& hit, TVector3f* normal) {
  if (model.Facets.Count == 0 || VectorSqrLength3f(d) == 0) return false;
  TSysFacet* facet = nullptr;
  model.Facets.GetSearchCube()->IntersectSegment(p, d, facet, hit);
  if (!facet) return false;
  if (normal) *normal = facet->Normal;
  return true;
}

}  // namespace

// ---- Posing

void TOPlaceComponentsFeature::PoseDisplayModel(TSysModel& source, TSysModel& destination, const TMatrix4x4f& m) {
  // Facets and vertices are paired by position in their lists, so the destination has to be a copy
  // of the source with the same order; callers compare the counts and assign again when they
  // differ. Positions and normals are computed from the unposed source, so repeated posing during
  // a drag does not add up rounding errors.
  auto sf = source.Facets.begin();
  for (TSysFacet* f : destination.Facets) {
    if (!(sf != source.Facets.end())) break;
    const TSysFacet* s = *sf;
    f->Normal = PlaceTurn(m, s->Normal);
    for (int k = 0; k < 3; ++k) f->CornerNormals[k] = PlaceTurn(m, s->CornerNormals[k]);
    ++sf;
  }
  auto sv = source.Vertices.begin();
  for (TSysVertex* v : destination.Vertices) {
    if (!(sv != source.Vertices.end())) break;
    v->SetPosition(PointTransform4x4f((*sv)->Position(), m));
    ++sv;
  }
  // The splines are copied afresh before they are transformed. Transforming those already in the
  // destination would apply the new matrix on top of the last one. The nested objects below are
  // handled the same way.
  destination.Splines->Clear();
  for (const TSysSpline* s : *source.Splines) destination.Splines->Add(TSysSpline::CreateCopy(*s, false));
  destination.Splines->Transform(m, true, false);
  if (destination.Sketches) destination.Sketches->Transform(m);
  if (destination.SysObjects) {
    destination.SysObjects->Clear();
    if (source.SysObjects) {
      destination.SysObjects->AddClones(*source.SysObjects);
      destination.SysObjects->Transform(m);
    }
  }
  // The search cubes were built for the old vertex positions and would give wrong hits after the
  // move.
  destination.Facets.FreeSearchCube();
  destination.Vertices.FreeSearchCube();
  destination.RenderInvalid = 1;
}

// Components that do not float have no pose of their own here and answer with the identity, which
// lets callers multiply or compare without a test.
TMatrix4x4f TOPlaceComponentsFeature::GetCurrentMatrix() const {
  if (auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentObject())) return f->GetMatrix();
  return IdentityMatrix4x4f;
}

// The caller receives its own clone and can change it without moving the component. Without a
// floating component or a transform the result is a default-constructed one.
std::unique_ptr<TObjectTransform> TOPlaceComponentsFeature::GetCurrentTransform() const {
  if (auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentObject()); f && f->Transform)
    return std::unique_ptr<TObjectTransform>(f->Transform->Clone());
  return std::make_unique<TObjectTransform>();
}

// An equal matrix is not written again, so whatever SetMatrix sets off happens just for a real
// change of pose. Components that do not float are left alone.
void TOPlaceComponentsFeature::SetCurrentMatrix(const TMatrix4x4f& m) {
  auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentObject());
  if (f && !MatrixEquals4x4f(m, f->GetMatrix())) f->SetMatrix(m);
}

// Bit n of the mask stands for the component type with ordinal n: types = 5 shows the ordinals 0
// and 2 and hides the rest. The indices of the shown components replace the previous content of
// the list, and their number is returned.
int32_t TOPlaceComponentsFeature::ShowComponentTypes(uint16_t types, std::vector<int32_t>& indices) {
  indices.clear();
  for (int32_t i = 0; i < FComponents->Count(); ++i) {
    TdovComponent* c = FComponents->GetComponent(i);
    const auto ordinal = static_cast<uint32_t>(c->GetComponentType());
    // The mask has 16 bits, so a type with a higher ordinal cannot be asked for and is hidden.
    const bool shown = ordinal < 16 && (types >> ordinal) & 1u;
    c->SetVisible(shown);
    if (shown) indices.push_back(i);
  }
  return static_cast<int32_t>(indices.size());
}

// ---- Main electronics

void TOPlaceComponentsFeature::StoreMainElectronicsPlane() {
  // The plane passes through the component's origin with its local Y axis as normal, and
  // AlignMainElectronicsToPlane later holds the component to it. While a file is being read the
  // current index may name another component, hence the fallback to the first one of type
  // ctCUSTOM1.
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(CurrentComponentObject());
  if (!main) {
    const int32_t i = FComponents->IndexOfType(ctCUSTOM1, 0);
    if (i >= 0) main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(FComponents->GetComponent(i));
  }
  if (!main) return;
  const TMatrix4x4f m = main->GetMatrix();
  main->InitialPlanePoint = PlaceOrigin(m);
  main->InitialPlaneNormal = PlaceAxis(m, {0, 1, 0});
}

// Lays the current main electronics back onto the stored plane: its Y axis becomes the plane's
// normal, its X axis keeps its heading as far as the plane allows, and its origin drops onto the
// plane. The plane must have been stored before.
void TOPlaceComponentsFeature::AlignMainElectronicsToPlane() {
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(CurrentComponentObject());
  if (!main) return;
  const TMatrix4x4f m = main->GetMatrix();
  const TVector3f n = main->InitialPlaneNormal;
  const TVector3f q = main->InitialPlanePoint;
  const TVector3f x = PlaceAxis(m, {1, 0, 0});
  const TVector3f o = PlaceOrigin(m);
  // For a unit normal this double cross product equals x - n(n·x), the part of the X axis that
  // lies in the plane. An axis parallel to the normal would leave nothing to align by.
  const TVector3f x1 = VectorCross3f(VectorCross3f(n, x), n);
  const TVector3f z1 = VectorCross3f(x1, n);
  // Takes away the origin's distance from the plane, measured along the normal. With n = (0, 1,
  // 0), q = (0, 2, 0) and o = (3, 5, 1) the distance is 3 and the new origin is (3, 2, 1).
  const TVector3f o1 = VectorSub3f(o, VectorScale3f(n, VectorDot3f(n, VectorSub3f(o, q))));
  TMatrix4x4f aligned{}, inverse{};
  MatrixFromAxes(x1, n, z1, aligned, inverse, o1);
  // The projected X axis is shorter than one when the component was tilted, for example 0.87 after
  // a tilt of 30 degrees, so the axes need their unit length back before they serve as a pose.
  OrthonormalizeMatrix(aligned, 1);
  SetCurrentMatrix(aligned);
}

// ---- Surface components and attachments

void TOPlaceComponentsFeature::SurfaceSectionAxis(TVector3f& axis) {
  // This default survives each early return below, so the caller gets a usable reference direction
  // even when no section can be made.
  axis = {1, 0, 0};
  auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(CurrentComponentObject());
  TSysModel* stage = StageModel(FCurrentComponent);
  if (!surface || !stage || VectorSqrLength3f(surface->Normal) <= 1e-4f) return;
  TVector3f hit{}, n{};
  if (!PlaceShootRay(*stage, surface->Point, surface->Normal, hit, &n)) return;
  // The section plane lies one facet normal below the hit point. A plane in the surface itself
  // would merely graze it and give no dependable loop.
  const TVector3f q = VectorSub3f(hit, n);
  stage->BuildVertexFacetLinks(true);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(stage, q, n));
  if (!layer || layer->Count == 0) return;
  std::unique_ptr<TvoSlice> nearest(TvoSlice::CreateCopy(NearestSliceInLayer(*layer, q)));
  if (nearest && nearest->Count > 0) nearest->MainAxis(axis);
}

void TOPlaceComponentsFeature::GetAttachmentFrame(TAttachmentPoint point, TVector3f& position, TVector3f& z,
                                                  TVector3f& x) {
  // Zero vectors are the sign for no frame. PlaceCurrentComponent tests the length of z before it
  // marks an attachment as applied.
  position = z = x = {0, 0, 0};
  if (!FVent) return;
  TqeSplineModelList* sections = FVent->GetComponent().Sections.get();
  // Both ends are addressed two sections in from the end of the list, which needs at least three.
  // With ten sections the exits use index 7 and the starts index 2; with three they use 0 and 2.
  if (!sections || sections->Count() <= 2) return;
  int32_t index = -1;
  bool start = false;
  switch (point) {
    case at_SoundBoreExit:
    case at_VentExit:
      index = sections->Count() - 3;
      break;
    case at_SoundBoreStart:
    case at_VentStart:
      index = 2;
      start = true;
      break;
    default:
      return;
  }
  TqeSplineModelItem* item = sections->GetItem(index);
  if (!item) return;
  position = item->GetPosition();
  z = item->GetZAxis();
  x = item->GetXAxis();
  // At the start of the run the frame has to face the other way. Negating z and x together is a
  // half turn about the third axis, so the frame does not become mirrored.
  if (start) {
    z = VectorScale3f(z, -1);
    x = VectorScale3f(x, -1);
  }
}

// ---- Receiver

void TOPlaceComponentsFeature::TransducerFromTipFitting() {
  THearingInstrumentTransducerComponent* r = Receiver();
  if (!r || !FTipFitting) return;
  TOTipFittingsFeature& tip = *FTipFitting;
  // The flag tells whether a fitting ray has been set, not whether it hits. PlaceReceiverTube
  // chooses by it between building a tube and estimating a straight length. If the ray misses, the
  // exit values below keep their earlier content.
  r->FittingPlaced = VectorSqrLength3f(tip.FittingRayDirection) > 1e-4f;
  TVector3f hit{}, n{};
  if (!r->FittingPlaced || !tip.IntersectFittingRay(hit, n)) return;
  TVector3f direction{};
  tip.GetFittingDirection(direction);
  r->ExitDirection = VectorScale3f(direction, -1);
  r->ExitPoint = VectorSub3f(hit, VectorScale3f(r->ExitDirection, tip.OffsetHeight));
  // The outer exit model, when its file exists and holds vertices, replaces the tip's depth by its
  // own height. With Depth 4 and a height of 3 the result is 4 if FillTip is set and 3 if not.
  float depth = tip.Depth;
  const std::string& file = tip.OuterTransducerExit;
  float maxY = 0;
  if (!file.empty() && FileExists(file) && PlaceFileMaxY(file, maxY))
    depth = tip.FillTip ? std::max(maxY, tip.Depth) : maxY;
  // ExitDirection opposes the fitting direction, so the tube's end lies inward of the exit point
  // by the depth found above. AutoPlaceTransducer and PlaceReceiverTube both start from this
  // point.
  r->TubeEndPoint = VectorAdd3f(r->ExitPoint, VectorScale3f(r->ExitDirection, depth));
}

void TOPlaceComponentsFeature::DetermineTransducerPlane() {
  THearingInstrumentTransducerComponent* r = Receiver();
  if (!r || !FFillet || !FFillet->TipFittingAlignsToTransducer()) return;
  // Cleared first, so that a return for missing input or too few picks leaves no plane from an
  // earlier run in force.
  r->AlignmentPlaneDefined = false;
  TSysModel* input = FFillet->GetInputModel();
  TvoSelectionComponentA* picks = FFillet->LegacyControlPoints.get();
  if (!input || !picks) return;
  TSysModel copy;
  // The ray and the plane cut below work on a copy, which leaves the fillet's input model as it
  // is.
  copy.Assign(*input);
  std::vector<TVector3f> points;
  // The index advances only past picks that found a surface. Deleting shifts the next pick into
  // slot k, so advancing then would skip one. The deletion changes the fillet's own selection; of
  // the remaining picks the first three define the plane.
  for (int32_t k = 0; k < picks->Count;) {
    TssaSelectionPtr* op = picks->GetSelection(k);
    auto* pick = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (pick && pick->Found) {
      if (points.size() < 3) points.push_back(pick->HitPoint);
      ++k;
    } else {
      picks->Delete(k);
    }
  }
  if (points.size() < 3) return;
  // From here on the plane counts as defined. The centre and the radius are renewed only when the
  // ray hits and the cut yields a loop.
  r->AlignmentPlaneDefined = true;
  // The order of the picks sets the side the normal points to: (0,0,0), (1,0,0), (0,1,0) give
  // (0,0,1), and exchanging the last two gives (0,0,-1). SwapDirection turns it round once more.
  TVector3f normal =
      VectorNormalize3f(VectorCross3f(VectorSub3f(points[1], points[0]), VectorSub3f(points[2], points[0])));
  if (FFillet->SwapDirection) normal = VectorScale3f(normal, -1);
  r->AlignmentPlaneNormal = normal;
  TssaClosestSelection* first = PlaceFirstPick(picks);
  TVector3f hit{};
  if (!first || !PlaceShootRay(copy, first->Point, first->Direction, hit, nullptr)) return;
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&copy, hit, normal));
  TvoSlice* loop = layer ? NearestSliceInLayer(*layer, hit) : nullptr;
  if (!loop) return;
  r->AlignmentPlanePoint = loop->Centroid();
  r->PlaneSectionRadius = PlaceSliceRadius(*loop, r->AlignmentPlanePoint);
}

void TOPlaceComponentsFeature::EvaluateTransducerAlignment() {
  THearingInstrumentTransducerComponent* r = Receiver();
  if (!r) return;
  // State 0 means that no judgement was possible, and it remains whenever the plane, the fillet's
  // input or the first pick is lacking. The other states are 1 for aligned, 2 for tilted and 3 for
  // tilted too far.
  r->AlignmentState = 0;
  if (!r->AlignmentPlaneDefined || !FFillet || !FFillet->TipFittingAlignsToTransducer()) return;
  r->ReceiverAxis = PlaceAxis(r->GetMatrix(), {0, 1, 0});
  // Rounding can lift the product of two unit vectors slightly above 1, for which acos returns
  // NaN; the comparisons below would then all fail.
  const double dot = std::clamp(double(VectorDot3f(r->AlignmentPlaneNormal, r->ReceiverAxis)), -1.0, 1.0);
  // Twice the angle in degrees.
  const double a = std::fabs(std::acos(dot)) / std::numbers::pi * 360.0;
  // The limits apply to the doubled angle, so 3 stands for a tilt of 1.5 degrees and 35 for 17.5
  // degrees. A tilt of 10 degrees gives 20 and goes on to the section below.
  if (a <= 3) {
    r->AlignmentState = 1;
    return;
  }
  if (a >= 35) {
    r->AlignmentState = 3;
    return;
  }
  TSysModel* input = FFillet->GetInputModel();
  TssaClosestSelection* first = PlaceFirstPick(FFillet->LegacyControlPoints.get());
  if (!input || !first) return;
  TSysModel copy;
  copy.Assign(*input);
  TVector3f hit{};
  if (!PlaceShootRay(copy, first->Point, first->Direction, hit, nullptr)) return;
  r->AlignmentState = 2;
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&copy, r->AlignmentPlanePoint, r->ReceiverAxis));
  TvoSlice* loop = layer ? NearestSliceInLayer(*layer, r->AlignmentPlanePoint) : nullptr;
  // An empty slice is stored first, so that state 2 comes with a section object even when the cut
  // finds no loop.
  r->AlignmentSection = std::make_unique<TvoSlice>();
  if (!loop) return;
  // The loop changes owner here. It has to leave the layer before AlignmentSection takes it, or
  // both would delete it.
  layer->Remove(loop);
  r->AlignmentSection.reset(loop);
  r->AlignmentSectionRadius = PlaceSliceRadius(*loop, r->AlignmentPlanePoint);
}

void TOPlaceComponentsFeature::AutoPlaceTransducer() {
  auto* r = dynamic_cast<THearingInstrumentTransducerComponent*>(CurrentComponentObject());
  if (!r) return;
  // The receiver's origin is set beyond the tube's end by its own height plus the wanted tube
  // length: a MaxY of 3 and a length of 5 put it 8 units along ExitDirection.
  // TransducerFromTipFitting must have filled in the end point and the direction.
  const TVector3f p =
      VectorAdd3f(r->TubeEndPoint, VectorScale3f(r->ExitDirection, r->GetMaxY() + r->OptimalTubeLength));
  TMatrix4x4f m{};
  FrameMatrixFromDirection(VectorScale3f(r->ExitDirection, -1), p, m);
  r->SetMatrix(m);
  PlaceCurrentComponent();
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

void TOPlaceComponentsFeature::PlaceReceiverTube(THearingInstrumentTransducerComponent& receiver) {
  const TMatrix4x4f m = receiver.GetMatrix();
  const float h = receiver.GetMaxY();
  // Emptied before the branch, as the two cases without a fitting build no tube and would
  // otherwise leave the old one on show.
  FTubeModel->Clear();
  if (receiver.FittingPlaced && FTipFitting) {
    const TVector3f top = PointTransform4x4f({0, h, 0}, m);
    const float d = VectorLength3f(VectorSub3f(receiver.TubeEndPoint, top));
    // The points come in pairs that make the curve leave the receiver along its Y axis and meet
    // the tip along the exit direction. The leads grow with the gap d: for d = 8 the guide points
    // lie 2 above the receiver's top and 1.5 beyond the tube's end. The first point sits half a
    // unit inside the receiver.
    std::vector<TVector3f> points{
        PointTransform4x4f({0, h - 0.5f, 0}, m),
        top,
        PointTransform4x4f({0, h + d / 4, 0}, m),
        VectorAdd3f(receiver.TubeEndPoint, VectorScale3f(receiver.ExitDirection, d / 4 - 0.5f)),
        receiver.TubeEndPoint,
        receiver.ExitPoint,
    };
    // The tube tool gets plain pointers to these vertices, so they have to live until its control
    // points are cleared after Execute.
    std::vector<std::unique_ptr<TSysVertex>> vertices;
    FTube->ControlPoints.Clear();
    for (const TVector3f& p : points) {
      vertices.push_back(std::make_unique<TSysVertex>(p));
      FTube->ControlPoints.Add(vertices.back().get());
    }
    FTube->IModel = nullptr;
    FTube->OModel = FTubeModel.get();
    FTube->SplineCylinderDiameter = FTipFitting->InnerDiameter;
    FTube->Precision = 0.03f;
    FTube->SplinePointDistance = 0.5f;
    FTube->SplineType = static_cast<TqeSplineType>(1);
    FTube->CloseSplineEnd = false;
    FTube->Execute();
    FTube->ControlPoints.Clear();
    FTubeModel->DisplayFlags = static_cast<uint8_t>(FTubeModel->DisplayFlags | 8u);
    FTubeModel->Color = kPlaceTubeColour;
    FTubeModel->RenderInvalid = 1;
    // The free length leaves out the half unit inside the receiver and the stretch between the
    // tube's end and the exit point. A spline of 15 with a stretch of 4 gives 15 - 0.5 - 4 = 10.5.
    // SplineLength is read after Execute for that reason.
    receiver.TubeLength =
        FTube->SplineLength - 0.5f - VectorLength3f(VectorSub3f(receiver.TubeEndPoint, receiver.ExitPoint));
  } else if (FFillet) {
    // Without a placed tip fitting the length is a straight-line estimate from the fillet's plane,
    // moved by Extend where that is positive, and no tube is modelled.
    TVector3f p = FFillet->PlanePoint;
    TVector3f d = FFillet->PlaneNormal;
    if (FFillet->Extend > 0 && VectorSqrLength3f(d) > 1e-8f) {
      d = VectorNormalize3f(d);
      if (FFillet->SwapDirection) d = VectorScale3f(d, -1);
      p = VectorAdd3f(p, VectorScale3f(d, FFillet->Extend));
    }
    const float depth = FTipFitting ? FTipFitting->Depth : 0.0f;
    // A distance of 10 and a depth of 2 give 10 - 2 - 1.65 = 6.35. The result turns negative when
    // the receiver is closer than the two deductions.
    receiver.TubeLength = VectorLength3f(VectorSub3f(p, PointTransform4x4f({0, 3, 0}, m))) - depth - 1.65f;
  } else {
    receiver.TubeLength = 0;
  }
}

// ---- Placing

void TOPlaceComponentsFeature::PlaceCurrentComponent() {
  // The steps build on one another: the matrix is settled first, then the display models are
  // posed, then collisions are tested on them, and last the component is worked into its stage
  // model. MoveClear, Rebuild and SetCurrentComponent all come through here.
  SyncModelLists();
  TdovComponent* k = CurrentComponentObject();
  if (!k) return;
  // The same clamp as in CurrentComponentObject, so that i and k name the same component.
  const int32_t i = std::clamp(FCurrentComponent, 0, FComponents->Count() - 1);
  // A component without any model file has no geometry to pose or apply, yet it must count as
  // placed or the walk through the list would visit it again. The initial vent is exempt from this
  // shortcut.
  if (!dynamic_cast<THearingInstrumentInitialVentComponent*>(k) && k->GetVisualModel().empty() &&
      k->GetAdditiveModel().empty() && k->GetSubtractiveModel().empty()) {
    k->Placed = true;
    return;
  }
  auto* floating = dynamic_cast<TdovFloatingComponent*>(k);
  if (floating) {
    auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(k);
    // Alignment and the copy of the reference pose below both change the component's matrix, so
    // they have to come before m is read.
    if (main && main->LockToXZPlane) AlignMainElectronicsToPlane();
    if (auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(k)) {
      const int32_t ref = fixed->ReferenceIndex;
      // A fixed component takes over the pose of the component it refers to. That one should have
      // been placed already, which the walk in list order ensures for a reference with a lower
      // index.
      if (ref >= 0 && ref < FComponents->Count()) fixed->SetMatrix(FComponents->GetComponent(ref)->GetMatrix());
    }
    const TMatrix4x4f m = k->GetMatrix();
    if (HasVisual(k)) {
      TSysModel* visual = k->GetVisualSysModel();
      TSysModel* display = FDisplayModels[i].get();
      // PoseDisplayModel pairs elements by position, so a display model whose counts differ from
      // the visual is copied anew first.
      if (display->Facets.Count != visual->Facets.Count || display->Vertices.Count != visual->Vertices.Count)
        display->Assign(*visual);
      PoseDisplayModel(*visual, *display, m);
      // Dependants are shown at this component's pose instead of their own, so that they travel
      // along with it.
      for (int32_t d : k->GetDependants()) {
        if (d < 0 || d >= FComponents->Count()) continue;
        TdovComponent* dependant = FComponents->GetComponent(d);
        if (!HasVisual(dependant)) continue;
        TSysModel* dv = dependant->GetVisualSysModel();
        TSysModel* dd = FDisplayModels[d].get();
        if (dd->Facets.Count != dv->Facets.Count || dd->Vertices.Count != dv->Vertices.Count) dd->Assign(*dv);
        PoseDisplayModel(*dv, *dd, m);
      }
    }
    if (CollisionDetection && IsFormVisible()) CheckCollisions(i);
    if (main && OnMainElectronicsMoved) OnMainElectronicsMoved(this);
    if (auto* receiver = dynamic_cast<THearingInstrumentTransducerComponent*>(k)) PlaceReceiverTube(*receiver);
  }
  // The frame is looked up until it has been found once. Without a vent or with too few sections z
  // stays zero, the component remains unapplied, and the next placing tries again.
  if (auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(k); attached && !attached->GetApplied()) {
    TVector3f position{}, z{}, x{};
    GetAttachmentFrame(attached->AttachmentPoint, position, z, x);
    attached->IntersectionPoint = position;
    attached->TiltDirection = z;
    if (VectorSqrLength3f(attached->TiltDirection) > 0.1f) {
      attached->SetNormal(attached->TiltDirection);
      attached->SetApplied(true);
    }
  }
  if (dynamic_cast<TdovSurfaceComponent*>(k))
    ApplyCurrentComponent();
  else if (floating && ApplyOnPlace && (!k->GetAdditiveModel().empty() || !k->GetSubtractiveModel().empty()))
    ApplyCurrentComponent();
  k->Placed = true;
}

// ---- Collisions

TSysModel* TOPlaceComponentsFeature::BuildCollisionEnvironment(int32_t index, bool tag) {
  // Collects what the component j is tested against: the shell as it stands before j, and the
  // other floating components at their poses. An index of -1 means the current component.
  const int32_t j = index == -1 ? FCurrentComponent : index;
  auto environment = std::make_unique<TSysModel>();
  TdovComponent* current = CurrentComponentObject();
  const bool currentIsMain = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(current) != nullptr;
  if (!OnlyComponentIntersection) {
    TdovComponent* cj = j >= 0 && j < FComponents->Count() ? FComponents->GetComponent(j) : nullptr;
    // The shell is taken from the stage before j, because j's own stage already contains j's
    // additions and the part would collide with itself. The main electronics of an integrated
    // build are tested against the cut model instead.
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(cj) && FCutModel && HandleAsIntegrated) {
      environment->Assign(*FCutModel);
    } else if (j < 1) {
      if (FInputModel) environment->Assign(*FInputModel);
      if (environment->SysObjects) environment->SysObjects->Clear();
    } else if (TSysModel* stage = StageModel(j - 1)) {
      environment->Assign(*stage);
    }
    if (tag)
      for (TSysFacet* f : environment->Facets) f->Index = -1;
  }
  for (int32_t k = 0; k < FComponents->Count(); ++k) {
    if (k == j) continue;
    auto* other = dynamic_cast<TdovFloatingComponent*>(FComponents->GetComponent(k));
    if (!other) continue;
    // While the main electronics are current, fixed components stay out of the test.
    if (currentIsMain && dynamic_cast<THearingInstrumentFixedComponent*>(other)) continue;
    TSysModel* model = other->GetCollisionSysModel();
    if (!model || model->Facets.Count == 0) continue;
    TSysModel placed;
    placed.Assign(*model);
    placed.TransformBy(other->GetMatrix(), true);
    const int32_t before = environment->Facets.Count;
    environment->AppendModel(placed, false);
    // Tags let CheckCollisions tell from a hit facet which component it belongs to; shell facets
    // carry -1. The new facets are those past the old count: with 1000 before and 200 appended,
    // the last 200 get k.
    if (tag) {
      int32_t n = 0;
      for (TSysFacet* f : environment->Facets)
        if (n++ >= before) f->Index = k;
    }
  }
  FCollisionEnvironment = std::move(environment);
  // The collision tool holds a plain pointer, so it has to be pointed at the new model as soon as
  // the old one is gone.
  FCollision->IModel = FCollisionEnvironment.get();
  return FCollisionEnvironment.get();
}

void TOPlaceComponentsFeature::CheckCollisions(int32_t index) {
  if (index < 0 || index >= FComponents->Count()) return;
  auto* f = dynamic_cast<TdovFloatingComponent*>(FComponents->GetComponent(index));
  if (!f) return;
  FitModelLists();
  const bool showing = IsFormVisible();
  // An existing environment is used again, which keeps a drag fast. It leaves out one component,
  // so it has to be dropped before another one is tested or when other parts have moved. Tags
  // serve the colouring and are needed only with a visible form.
  if (!FCollisionEnvironment) BuildCollisionEnvironment(index, showing);
  const TMatrix4x4f m = f->GetMatrix();
  // The parts are tested where the matrix puts them, not moved copies: a
  // drag tests every pose, and copying the models was most of its work.
  std::vector<TpuCollisionDetectionComponentA::TPlacedTestModel> probes;
  // A collision model is stored unposed and goes in with the matrix. The display model has been
  // posed already, so its placement is null; applying the matrix again would move it twice.
  if (!f->GetCollisionModel().empty() || dynamic_cast<THearingInstrumentFixedComponent*>(f)) {
    if (TSysModel* collision = f->GetCollisionSysModel()) probes.push_back({collision, &m});
  } else if (TSysModel* display = DisplayModel(index)) {
    probes.push_back({display, nullptr});
  }
  for (int32_t d : f->GetDependants()) {
    if (d < 0 || d >= FComponents->Count()) continue;
    TdovComponent* dependant = FComponents->GetComponent(d);
    TSysModel* source = nullptr;
    if (auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(dependant))
      source = fixed->GetCollisionSysModel();
    else
      source = dependant->GetVisualSysModel();
    if (!source || source->Facets.Count == 0) continue;
    probes.push_back({source, &m});
  }
  // With no part to test, an empty model still clears the last records.
  std::optional<TSysModel> nothing;
  if (probes.empty()) nothing.emplace();
  FCollision->IModel = FCollisionEnvironment.get();
  FCollision->TestModel = probes.empty() ? &*nothing : probes.front().Model;
  FCollision->TestPlacement = probes.empty() ? nullptr : probes.front().Placement;
  if (!probes.empty()) FCollision->MoreTestModels.assign(probes.begin() + 1, probes.end());
  FCollision->CollisionMethod = cmFacetIntersect;
  FCollision->Execute();
  f->Colliding = FCollision->GetCollisionFound();
  FCollision->BuildSmallCollisionItems();
  // These pointers lead to locals of this method and must not outlive it.
  FCollision->TestModel = nullptr;
  FCollision->TestPlacement = nullptr;
  FCollision->MoreTestModels.clear();
  // With the editor hidden there is nothing to mark, so the part just gets its own colour back.
  if (!showing) {
    if (HasVisual(f)) SetDisplayColour(index, VisualColour(f));
    return;
  }
  auto colourCurrent = [&](uint32_t colour) {
    SetDisplayColour(index, colour);
    for (int32_t d : f->GetDependants()) SetDisplayColour(d, colour);
  };
  if (f->Colliding) {
    std::set<int32_t> tags;
    TpuFacetIntersectList& hits = FCollision->GetIntersections();
    for (int32_t h = 0; h < hits.Count(); ++h) {
      const TpuFacetIntersect* record = hits.Get(h);
      // FacetA lies in the environment. An index of -1 marks the shell, so a collision with the
      // shell alone leaves the set empty.
      if (record && record->FacetA && record->FacetA->Index >= 0) tags.insert(record->FacetA->Index);
    }
    for (int32_t k = 0; k < FComponents->Count(); ++k) {
      if (k == index) continue;
      TdovComponent* other = FComponents->GetComponent(k);
      // With tagged hits, the floating parts that were met turn to the hit colour and the others
      // go back to their own, except those that keep the colour of an earlier hit. With hits on
      // the shell alone, just the parts still in the hit colour are reset.
      if (!tags.empty()) {
        if (tags.count(k) && dynamic_cast<TdovFloatingComponent*>(other))
          SetDisplayColour(k, kPlaceHitColour);
        else if (DisplayColour(k) != kPlaceWasHitColour && HasVisual(other))
          SetDisplayColour(k, VisualColour(other));
      } else if (dynamic_cast<TdovFloatingComponent*>(other) && DisplayColour(k) == kPlaceHitColour) {
        SetDisplayColour(k, VisualColour(other));
      }
    }
    colourCurrent(HighlightCurrent ? kPlaceHitColour : kPlaceCurrentHitMoveColour);
  } else {
    for (int32_t k = 0; k < FComponents->Count(); ++k) {
      if (k == index) continue;
      TdovComponent* other = FComponents->GetComponent(k);
      if (dynamic_cast<TdovFloatingComponent*>(other) && DisplayColour(k) != kPlaceWasHitColour && HasVisual(other))
        SetDisplayColour(k, VisualColour(other));
    }
    colourCurrent(HighlightCurrent && HasVisual(f) ? (VisualColour(f) | kPlaceHighlightOr) : kPlaceMoveColour);
  }
}

bool TOPlaceComponentsFeature::CheckAllCollisions() {
  bool any = false;
  for (int32_t k = 0; k < FComponents->Count(); ++k) {
    auto* f = dynamic_cast<TdovFloatingComponent*>(FComponents->GetComponent(k));
    if (!f) continue;
    // The environment leaves out the tested component, so it cannot serve the next one. After the
    // call it belongs to the last component tested.
    FCollisionEnvironment.reset();
    CheckCollisions(k);
    // The flag is joined after the test, so a hit does not end the loop and each floating
    // component gets its Colliding value renewed.
    any = any || f->Colliding;
  }
  return any;
}

// Pushes the current component step by step until the test finds no collision or the limit is
// reached, and returns the number of pushes. The environment is kept throughout, since only this
// component moves; each pass needs a fresh test, as the next push reads its clusters.
int32_t TOPlaceComponentsFeature::MoveClear() {
  if (!FCollisionEnvironment) BuildCollisionEnvironment(-1, true);
  PlaceCurrentComponent();
  // Outside the editor the placement runs no test; the push needs one.
  if (!(CollisionDetection && IsFormVisible())) CheckCollisions(FCurrentComponent);
  int32_t steps = 0;
  while (steps < kPlaceMoveClearSteps && FCollision->GetCollisionFound()) {
    MoveClearStep();
    PlaceCurrentComponent();
    if (!(CollisionDetection && IsFormVisible())) CheckCollisions(FCurrentComponent);
    ++steps;
    if (steps % 5 == 0)
      if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  }
  return steps;
}

void TOPlaceComponentsFeature::MoveClearStep() { MoveClearStep(FCollision->GetSmallCollisionItems()); }

// Nudges the current component away from each cluster of collisions by a slight turn about its
// centre of area and a small shift. The steps are kept small because the directions hold only near
// the pose that was tested.
void TOPlaceComponentsFeature::MoveClearStep(const TpuSmallCollisionItemList* items) {
  auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentObject());
  if (!f || !items || items->Count() == 0) return;
  const TMatrix4x4f m0 = GetCurrentMatrix();
  TMatrix4x4f m = m0;
  const TVector3f g = HasVisual(f) ? PlaceAreaCentre(f->GetVisualSysModel()) : TVector3f{0, 0, 0};
  const TVector3f gw = PointTransform4x4f(g, m);
  const TMatrix4x4f t1 = TranslationMatrix4x4f(-gw.X, -gw.Y, -gw.Z);
  const TMatrix4x4f t2 = TranslationMatrix4x4f(gw.X, gw.Y, gw.Z);
  const float cosLargestTurn = static_cast<float>(std::cos(20.0 * std::numbers::pi / 180.0));
  const TVector3f probe = VectorNormalize3f({0.5f, 0.6f, 0.7f});
  for (int32_t c = 0; c < items->Count(); ++c) {
    const TpuSmallCollisionItem* item = items->Get(c);
    const TVector3f p = item->MeanPoint;
    // Taking the root of the length tames strong directions: a length of 4 becomes 2, while 0.01
    // becomes 0.1.
    TVector3f d = VectorScale3f(VectorNormalize3f(item->Direction), std::sqrt(VectorLength3f(item->Direction)));
    if (VectorLength3f(d) > 0.04f) {
      const float e = PointLineDistance3f(g, p, VectorNormalize3f(d));
      if (e > 0.2f) {
        const TVector3f q = VectorAdd3f(p, VectorScale3f(d, 0.01f * e));
        TVector3f u = VectorSub3f(p, gw);
        TVector3f v = VectorSub3f(q, gw);
        // Vectors close to zero cannot be normalised, and a turn of 20 degrees or more is skipped
        // as too coarse for one cluster. The product below moves the centre to the origin, turns,
        // and moves it back.
        if (VectorSqrLength3f(u) > 1e-6f && VectorSqrLength3f(v) > 1e-6f &&
            VectorDot3f(VectorNormalize3f(u), VectorNormalize3f(v)) > cosLargestTurn)
          m = MatrixMultiply4x4f(t2, MatrixMultiply4x4f(RotationBetweenVectors4x4f(v, u), MatrixMultiply4x4f(t1, m)));
      }
    }
    // The shift is a twentieth of the damped length, but at least 0.02, so that weak clusters
    // still make progress. A direction of length 4 shifts by 0.1; one of length 0.01 would shift
    // by 0.005 and is raised to 0.02.
    d = VectorScale3f(d, 0.05f);
    if (VectorLength3f(d) < 0.02f) d = VectorScale3f(VectorNormalize3f(d), 0.02f);
    m[0][3] += d.X;
    m[1][3] += d.Y;
    m[2][3] += d.Z;
    SetCurrentMatrix(m);
    // The distance is measured from the start of the step and so limits the sum over the clusters.
    // The turned probe vector has length one as long as the matrix is a pure rotation; a deviation
    // of over one percent shows that it has begun to scale.
    const float shift = VectorLength3f(VectorSub3f(PlaceOrigin(m), PlaceOrigin(m0)));
    const float length = VectorLength3f(PlaceTurn(m, probe));
    // Too far: the component goes back to where the step began, while M
    // itself keeps accumulating over the clusters.
    if (shift > 5.0f || length < 0.99f || length > 1.01f) SetCurrentMatrix(m0);
  }
}

void TOPlaceComponentsFeature::OrderPlanePoints() {
  // Reorders the three picks when the component's axes have turned by more than 90 degrees from
  // the original position, which a negative dot product shows. A component that does not float
  // compares identity with identity and keeps the order.
  if (FPlanePoints->Count != 3) return;
  auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentObject());
  const TMatrix4x4f original = f ? f->OriginalPosition : IdentityMatrix4x4f;
  const TMatrix4x4f current = GetCurrentMatrix();
  const bool yApart = VectorDot3f(PlaceAxis(original, {0, 1, 0}), PlaceAxis(current, {0, 1, 0})) < 0;
  const bool xApart = VectorDot3f(PlaceAxis(original, {1, 0, 0}), PlaceAxis(current, {1, 0, 0})) < 0;
  if (yApart) {
    // [A, B, C] becomes [A, C, B].
    std::unique_ptr<TssaSelectionPtr> c = FPlanePoints->Extract(2);
    std::unique_ptr<TssaSelectionPtr> b = FPlanePoints->Extract(1);
    FPlanePoints->AddCopyOf(c.release(), false);
    FPlanePoints->AddCopyOf(b.release(), false);
  }
  // This acts on the order left by the step above. When both axes are reversed, [A, B, C] becomes
  // [A, C, B] and then [B, A, C]. Extracting from the highest index down keeps the lower indices
  // valid.
  if (xApart) {
    // [A, B, C] becomes [C, A, B].
    std::unique_ptr<TssaSelectionPtr> c = FPlanePoints->Extract(2);
    std::unique_ptr<TssaSelectionPtr> b = FPlanePoints->Extract(1);
    std::unique_ptr<TssaSelectionPtr> a = FPlanePoints->Extract(0);
    FPlanePoints->AddCopyOf(c.release(), false);
    FPlanePoints->AddCopyOf(a.release(), false);
    FPlanePoints->AddCopyOf(b.release(), false);
  }
}
