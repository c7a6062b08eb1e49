/*
 * Builds an O-ring seat into a shell mesh by sweeping tubes along a plane section and combining
 * them with the shell by booleans. Execute prepares the output, checks the settings and runs the
 * interior or exterior fit. Both fits call CutSection, ChooseCurve and BuildTube in that order,
 * because FSectionSketch links them: the first fills it, the second picks a curve inside it and
 * the third reads its plane. The booleans share one cavity component and write to local models,
 * and the output is assigned at the end. Failures are thrown up to Execute, which restores the
 * output but not the reference models.
 */
#include "hearing/shell/qeHAFittingComponentA.h"

#include <cmath>
#include <string>
#include <utility>

#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "tools/ecSketchFromPlaneIntersectionComponentA.h"

namespace {

// A null pointer counts as no mesh, and so does a model with vertices but no facets, so the
// reference pointers can be tested directly.
bool HAFittingHasMesh(const TSysModel* model) { return model && model->Vertices.Count > 0 && model->Facets.Count > 0; }

void HAFittingNormals(TSysModel& model) { model.RecalcNormals(nullptr, true, true); }

// The clean-up every rewritten reference model gets before later steps
// read it.
void HAFittingCleanUp(TSysModel& model) {
  // Cleaning comes first so that the normals are computed on the mesh that is kept.
  CleanMesh(&model);
  HAFittingNormals(model);
  model.RenderInvalid = 1;
}

}  // namespace

WB_REGISTER_CLASS(TqeHAFittingComponentA);

TqeHAFittingComponentA::TqeHAFittingComponentA()
    : FSketchComponent(std::make_unique<TecSketchFromPlaneIntersectionComponentA>()),
      FCavity(std::make_unique<TpuCavityComponentB>()) {}

TqeHAFittingComponentA::~TqeHAFittingComponentA() = default;

int32_t TqeHAFittingComponentA::Execute() {
  if (!OModel) {
    MessageText = "input model is empty";
    return -1;
  }
  // With no input model, or with the same model on both sides, the mesh already in OModel is the
  // input and is worked on in place.
  if (IModel && IModel != OModel) OModel->Assign(*IModel);
  // Taken after the copy above, so a failed run puts back the input's mesh and not what the output
  // held before the call.
  TSysModel backup;
  backup.Assign(*OModel);
  MessageText.clear();
  if (ProgressGauge) SetProgressPercent(0);
  // The checks and both fits throw instead of returning codes, so a failure anywhere ends in the
  // one path below that restores the output.
  const int32_t result = RunGuarded([this] {
    if (FittingMethod == 1 || FittingMethod == 2) {
      if (!HAFittingHasMesh(RefModelNone)) throw Exception("empty refence model (1)");
      if (!HAFittingHasMesh(RefModelInner)) throw Exception("empty refence model (2)");
      // The outer solid is asked for with method 1 only, since FitExterior does not read it.
      if (FittingMethod == 1 && !HAFittingHasMesh(RefModelOuter)) throw Exception("empty refence model (3)");
      // Written as a negated comparison so that a NaN length is refused along with a zero one.
      if (!(VectorLength3f(PlaneNormal) > 0)) throw Exception("plane not defined");
    } else {
      throw Exception("fitting method not yet implemented");
    }
    if (FittingMethod == 1)
      FitInterior(*OModel);
    else
      FitExterior(*OModel);
  });
  if (result != 0) {
    OModel->Assign(backup);
    return -1;
  }
  if (ProgressGauge) SetProgressPercent(100);
  return 0;
}

bool TqeHAFittingComponentA::CutSection() {
  // Cleared first, so a run whose plane misses the model cannot go on with the section or index of
  // the run before.
  FSectionSketch.reset();
  FChosen = -1;
  TSysSketchList& list = *RefModelNone->Sketches;
  // The reference model's own sketches are put back as they were.
  TSysSketchList kept;
  kept.Assign(list);
  // The section is recognised by a growing count: a model that held 2 sketches must hold 3 after
  // the cut, and the third is copied.
  const int32_t before = list.SketchCount;
  TecSketchFromPlaneIntersectionComponentA& cut = *FSketchComponent;
  // With no input model the cut works on RefModelNone itself, which is why its sketch turns up in
  // the list watched here.
  cut.IModel = nullptr;
  cut.OModel = RefModelNone;
  cut.SetPlanePoint(PlaneCenter);
  cut.SetPlaneNormal(PlaneNormal);
  cut.SetXAxis(PlaneDirection);
  cut.MaxDeviation = 0.02f;
  const int32_t result = cut.Execute();
  // The sketch this cut added, which is the last of the list (not the first,
  // which is an older one when the model held sketches already).
  if (result == 0 && list.SketchCount > before && list.LastSketch)
    FSectionSketch.reset(TSysSketch::CreateCopy(*list.LastSketch));
  // The list is put back before the result is tested, so a cut that reports an error also leaves
  // the model its own sketches. The section had to be copied before this, as clearing empties the
  // list.
  list.Clear();
  list.Assign(kept);
  if (result != 0) throw Exception(cut.MessageText);
  return FSectionSketch != nullptr;
}

// The returned pointer is borrowed from FSectionSketch and is valid only until the next CutSection
// resets it.
const T2DPrimitivePolyLine* TqeHAFittingComponentA::ChooseCurve() {
  if (!FSectionSketch || !FSectionSketch->SketchPrimitives) return nullptr;
  TMatrix4x4f m{};
  FSectionSketch->GetPlaneMatrix(m);
  const T2DPrimitivePolyLine* chosen = nullptr;
  float best = 0;
  int32_t index = 0;
  for (T2DPrimitive* p : *FSectionSketch->SketchPrimitives) {
    const auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(p);
    if (line) {
      // Ties keep the earlier curve.
      const float score = PrimitiveSelectionMethod == bpClosestPoint ? line->DistanceTo(ClosestReferencePoint, m)
                                                                     : std::fabs(line->Area());
      // The first polyline is taken without comparison, so the starting 0 in best never competes.
      // After that the smaller distance or the larger area wins. Areas count without sign: of -12
      // and 5 the first is chosen, whichever way its loop runs.
      const bool better = !chosen || (PrimitiveSelectionMethod == bpClosestPoint ? score < best : score > best);
      if (better) {
        chosen = line;
        best = score;
        FChosen = index;
      }
    }
    // Counts primitives of other kinds too: if a non-polyline stands at 0 and the chosen polyline
    // at 1, FChosen is 1.
    ++index;
  }
  return chosen;
}

// Lifts the curve's points from the sketch plane into space, shifts the resulting spline within
// the plane and has it meshed as a tube. The mesh is then turned outwards, optionally decimated
// and refined, and given fresh normals. The spline stays with the caller in world coordinates,
// whichever branch meshes it.
std::unique_ptr<TSysModel> TqeHAFittingComponentA::BuildTube(const T2DPrimitivePolyLine& curve, float offset,
                                                             float radius, bool local,
                                                             std::unique_ptr<TSysSpline>& spline, const char* which) {
  TMatrix4x4f plane{};
  FSectionSketch->GetPlaneMatrix(plane);
  spline = std::make_unique<TSysSpline>();
  spline->ImplicitSurface = ImplicitSurface;
  for (const TVector3f& p : curve.Points()) spline->AddPoint(PointTransform4x4f(p, plane));
  spline->SetClosed(curve.GetClosed());
  // PlaneNormal is a world direction, so the shift has to follow the transform of the points.
  spline->OffsetInPlane(PlaneNormal, offset);
  // A radius of 0 or less falls back to 1: -0.5 gives 1.0, while 0.4 is kept.
  spline->SetRadius(radius > 0 ? radius : 1.0f);
  std::unique_ptr<TSysModel> tube;
  if (local) {
    // Built in the frame at the plane centre whose axes are the sketch's
    // second axis, its normal and its first axis, and moved back.
    const TSysSketch& s = *FSectionSketch;
    const TVector3f normal = VectorCross3f(s.AxisU, s.AxisV);
    TMatrix4x4f toWorld{}, toLocal{};
    MatrixFromAxes(s.AxisV, normal, s.AxisU, toWorld, toLocal, PlaneCenter);
    // The spline goes to the local frame and back again, while the mesh made in between needs only
    // the way back.
    spline->Transform(toLocal, false, false);
    tube.reset(spline->CreateModelCopy());
    spline->Transform(toWorld, false, false);
    if (tube) tube->TransformBy(toWorld, /*TransformCornerNormals=*/true);
  } else {
    tube.reset(spline->CreateModelCopy());
  }
  // An empty model stands in for a missing one, so the steps below can dereference the tube.
  if (!tube) tube = std::make_unique<TSysModel>();
  // The spline winds its tube by the curve's sense, and a section loop may
  // run either way: the booleans need a solid facing outwards.
  if (ModelVolume(tube.get()) < 0) tube->Facets.FlipFacets();
  tube->BuildVertexFacetLinks(/*UsePool=*/true);
  // Decimation runs before refinement, so the refined mesh is built from the reduced one. Each
  // step writes to a new model that replaces the tube only on success; a nonzero result ends the
  // run with the tube's name in the text.
  if (DecimateSurface) {
    auto decimated = std::make_unique<TSysModel>();
    if (DecimateModel(tube.get(), decimated.get(), nullptr, false, dtPercentage, 25) != 0)
      throw Exception(std::string("cannot rebuild kuDecimateComponentB (") + which + ")");
    tube = std::move(decimated);
  }
  if (RefineSurface) {
    auto refined = std::make_unique<TSysModel>();
    if (RefineModel(tube.get(), refined.get(), nullptr, false) != 0)
      throw Exception(std::string("cannot rebuild kuRefineComponentA (") + which + ")");
    tube = std::move(refined);
  }
  // Done last, since either step above may have replaced the mesh.
  HAFittingNormals(*tube);
  return tube;
}

// The operand order matters for cmSUB: a is the body and b is the probe taken away from it.
void TqeHAFittingComponentA::Boolean(TSysModel& a, TSysModel& b, TSysModel& result, uint8_t method,
                                     const char* message) {
  TpuCavityComponentB& cavity = *FCavity;
  cavity.IModel = &a;
  cavity.ProbeModel = &b;
  cavity.OModel = &result;
  cavity.CavityMethod = static_cast<TCavityMethod>(method);
  const int32_t r = cavity.Execute();
  // Cleared before the result is tested, so the long-lived component keeps no pointers to the
  // fits' local models, even when the boolean fails.
  cavity.IModel = cavity.ProbeModel = cavity.OModel = nullptr;
  if (r != 0) throw Exception(message);
  HAFittingNormals(result);
}

void TqeHAFittingComponentA::RewriteReference(TSysModel* target, TSysModel& a, TSysModel& b, uint8_t method,
                                              const char* message) {
  if (!target) return;
  // Built aside first: a failed boolean leaves the reference as it was.
  TSysModel result;
  Boolean(a, b, result, method, message);
  // Going through a local result also allows target to be the same model as a or b, since both
  // have been read by now.
  target->Assign(result);
  HAFittingCleanUp(*target);
}

// The output becomes (output OR (outer tube AND inner solid)) SUB (inner tube AND outer solid).
// The union must come before the subtraction, or the added ring would fill the channel again
// wherever the two overlap.
void TqeHAFittingComponentA::FitInterior(TSysModel& output) {
  // A plane that misses the model, or a section without polylines, is no error: the output stays a
  // copy of the input and the new reference models are not touched.
  if (!CutSection()) return;
  const T2DPrimitivePolyLine* curve = ChooseCurve();
  if (!curve) return;
  std::unique_ptr<TSysModel> outer = BuildTube(*curve, OuterOffset, OuterRadius, true, FOuterSpline, "OuterSpline");
  std::unique_ptr<TSysModel> inner = BuildTube(*curve, InnerOffset, InnerRadius, true, FInnerSpline, "InnerSpline");
  TSysModel outerMark, innerMark, joined, fitted;
  Boolean(*outer, *RefModelInner, outerMark, cmAND, "cannot rebuild cavity (OuterShell AND OuterSpline)");
  Boolean(*inner, *RefModelOuter, innerMark, cmAND, "cannot rebuild cavity (InnerShell AND InnerSpline)");
  Boolean(output, outerMark, joined, cmOR, "cannot rebuild cavity (Shell OR OuterMark)");
  Boolean(joined, innerMark, fitted, cmSUB, "cannot rebuild cavity (InnerShell SUB InnerSpline");
  RewriteReference(RefModelNewNone, *RefModelNone, innerMark, cmSUB,
                   "cannot rebuild cavity (no-offset SUB InnerSpline");
  // The offset tube serves this target alone, so without one the work is skipped. The target
  // becomes the part of the offset tube that lies within the inner solid.
  if (RefModelNewInner) {
    TSysModel offsetTube;
    TkuOffsetSurfaceComponentA offset;
    offset.IModel = inner.get();
    offset.OModel = &offsetTube;
    offset.Offset = 0.1f;
    // The offset is made as the inner wall of a shell, its winding turned
    // over: the boolean below wants it facing outwards.
    if (offset.Execute() != 0 || offsetTube.Facets.Count == 0) throw Exception("cannot offset InnerSpline");
    CleanMesh(&offsetTube);
    if (ModelVolume(&offsetTube) < 0) offsetTube.Facets.FlipFacets();
    HAFittingNormals(offsetTube);
    // Clears the lowest flag bit and keeps the others: flags of 5 become 4.
    for (TSysFacet* f : offsetTube.Facets) f->Flags &= ~1u;
    RewriteReference(RefModelNewInner, offsetTube, *RefModelInner, cmAND,
                     "cannot rebuild cavity (Inner AND InnerSpline(offset)");
  }
  // Assigned last, because the union above still reads the output as it came in.
  output.Assign(fitted);
}

// The output becomes output OR (tube SUB inner solid). There is a single tube, and it takes the
// outer offset and radius.
void TqeHAFittingComponentA::FitExterior(TSysModel& output) {
  if (!CutSection()) return;
  const T2DPrimitivePolyLine* curve = ChooseCurve();
  if (!curve) return;
  // Dropped so that GetInnerSpline does not report a curve left by an earlier interior run.
  FInnerSpline.reset();
  std::unique_ptr<TSysModel> tube = BuildTube(*curve, OuterOffset, OuterRadius, false, FOuterSpline, "Spline");
  TSysModel innerMark, joined;
  Boolean(*tube, *RefModelInner, innerMark, cmSUB, "cannot rebuild cavity (InnerShell SUB Spline)");
  Boolean(output, innerMark, joined, cmOR, "cannot rebuild cavity (Shell OR InnerMark)");
  RewriteReference(RefModelNewNone, *RefModelNone, innerMark, cmOR, "cannot rebuild cavity (no-offset OR InnerMark");
  // This fit leaves the inner solid as it is, so the new inner model is a plain copy.
  if (RefModelNewInner) RefModelNewInner->Assign(*RefModelInner);
  output.Assign(joined);
}
