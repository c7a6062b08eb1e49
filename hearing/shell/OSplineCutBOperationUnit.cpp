// The intersection cut's seam loop, spline placement, preview and cut.

#include "hearing/shell/OSplineCutBOperationUnit.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/BoundarySplineUnit.h"
#include "geometry/CreaseChainUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/Exceptions.h"
#include "platform/PointerList.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

namespace {

// Clears bit 6 of a facet's flags and, as the mask is 32 bits wide, whatever they hold above bit
// 7; bits 0 to 5 and bit 7 survive.
constexpr uint32_t kSplineCutBFlagMask = 0xBF;
constexpr float kSplineCutBTangentFactor = 5.0f;
// In force only from the filling of a spline through its clean-up: StyleCutSplines afterwards sets
// the parameter to 1.0.
constexpr float kSplineCutBSampling = 1.5f;

// Point lists of the crease routines own their points here.
struct TSplineCutBPointList {
  // Holds untyped pointers and frees nothing it points to, so the struct's destructor does that.
  // Whatever a routine adds here must be a TVector3fClass made with new.
  TList List;
  TSplineCutBPointList() = default;
  // A copied list would delete the same points twice.
  TSplineCutBPointList(const TSplineCutBPointList&) = delete;
  TSplineCutBPointList& operator=(const TSplineCutBPointList&) = delete;
  ~TSplineCutBPointList() {
    for (void* p : List) delete static_cast<TVector3fClass*>(p);
  }
  void Add(const TVector3f& p) {
    auto* c = new TVector3fClass();
    c->X = p.X;
    c->Y = p.Y;
    c->Z = p.Z;
    List.Add(c);
  }
};

// Replaces the spline's points by the list's. Coordinates are copied, so the point list may be
// freed while the spline lives on.
void SplineCutBFillSpline(TSysSpline& spline, const TList& points) {
  spline.Clear();
  for (void* item : points) {
    const auto* p = static_cast<const TVector3fClass*>(item);
    spline.AddPoint({p->X, p->Y, p->Z});
  }
  spline.SetClosed(true);
  spline.SetSplineParameter(kSplineCutBSampling);
}

TVector3f SplineCutBCenter(const TSysSpline& spline) {
  TVector3f c{};
  spline.GetCenter(c);
  return c;
}

// The normal of a spline's first two points about its centre.
TVector3f SplineCutBTurn(const TSysSpline& spline) {
  // The cross product gives the running direction. With the centre at the origin, a first point
  // (1, 0, 0) and a second (0, 1, 0) give (0, 0, 1): counter-clockwise seen from +Z. The spline
  // needs at least two points, which OrientCutSplines checks before it calls.
  const TVector3f c = SplineCutBCenter(spline);
  const TSysVertex* first = spline.FirstPoint;
  const TSysVertex* second = spline.NextPoint(first);
  return VectorNormalize3f(VectorCross3f(VectorSub3f(first->Position(), c), VectorSub3f(second->Position(), c)));
}

void SplineCutBMaskFacetFlags(TSysModel& model, uint32_t mask) {
  for (TSysFacet* f : model.Facets) f->Flags &= mask;
}

}  // namespace

TOSplineCutBOperation::TOSplineCutBOperation()
    : PlacementTransform(IdentityMatrix4x4f),
      FBottom(std::make_unique<TSysSpline>()),
      FTop(std::make_unique<TSysSpline>()),
      FLoop(std::make_unique<TSysEdgeVertexPtrList>()) {
  FBottom->SetClosed(true);
  FTop->SetClosed(true);
  StyleCutSplines();
}

TOSplineCutBOperation::~TOSplineCutBOperation() = default;

// The length belongs to the loop and goes with it, since PlaceCutSplines derives its sample
// spacing from it.
void TOSplineCutBOperation::ClearIntersectionLoop() {
  FLoop->Clear();
  FLoopLength = 0;
}

// Sums the steps between neighbours in list order. A square seam of side 10 with four vertices
// measures 30, not 40.
void TOSplineCutBOperation::MeasureIntersectionLoop() {
  FLoopLength = 0;
  const TSysVertex* prev = nullptr;
  for (TSysVertex* v : *FLoop) {
    if (prev) FLoopLength += VectorDistance3f(prev->Position(), v->Position());
    prev = v;
  }
}

bool TOSplineCutBOperation::ComputeIntersectionLoop(TSysModel* fullTop, TSysModel* impression) {
  // A loop once found is answered without looking at the references, even when they are nil. After
  // a change of the models, ClearIntersectionLoop must run first or the old seam stays in use.
  if (FLoop->Count > 0) return true;
  if (!InputCopy || !fullTop || !impression || InputCopy->Facets.Count == 0) return false;
  TpuCollisionDetectionComponentA collision;
  collision.IModel = fullTop;
  collision.TestModel = impression;
  collision.CollisionMethod = cmFacetIntersect;
  if (collision.Execute() == -1 || !collision.GetCollisionFound()) return false;
  // Must come before the records are read: the start points are taken in record order, and only
  // sorted chains make them follow one another along the seam.
  collision.SortIntersectionsIntoChains();
  TSplineCutBPointList points;
  TpuFacetIntersectList& records = collision.GetIntersections();
  for (int32_t i = 0; i < records.Count(); ++i) {
    const TVector3d& p = records.GetItem(i)->StartPoint;
    points.Add({static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)});
  }
  collision.ClearIntersections();
  if (points.List.Count() == 0) return false;
  InputCopy->BuildVertexFacetLinks(/*UsePool=*/true);
  FLoop->SetCircular(true);
  // When the crossings do not map onto vertices, the first one alone seeds the crease trace. The
  // trace clears the loop first, so nothing a failed mapping left in it remains, and it measures
  // the result itself.
  if (!MapPointsToVertexChain(*InputCopy, points.List, *FLoop)) {
    const auto* first = static_cast<const TVector3fClass*>(points.List.First());
    return TraceIntersectionLoop(TVector3f{first->X, first->Y, first->Z}, TVector3f{0, 0, 0});
  }
  MeasureIntersectionLoop();
  return FLoop->Count > 0;
}

bool TOSplineCutBOperation::TraceIntersectionLoop(const TVector3f& p, const TVector3f& q) {
  // Cleared before the model is checked, so a call without an input copy also leaves an empty
  // loop.
  ClearIntersectionLoop();
  if (!InputCopy) return false;
  TraceCreaseChain(*InputCopy, p, q, *FLoop, kCreaseAngle);
  // The traced chain ends with its start once more; as a ring it holds it
  // once, or the rolling ball would meet a step of no length.
  if (FLoop->Count > 1 && FLoop->LastNode()->Vertex == FLoop->First->Vertex) FLoop->Delete(FLoop->LastNode());
  MeasureIntersectionLoop();
  return FLoop->Count > 0;
}

// Spikes are removed twice, the second time after the kinks are gone and with a larger limit. The
// last simplification depends on the fillet radius: 1 mm passes 0.33, 3 mm passes 1.0. Points may
// leave the surface here; PlaceCutSplines projects them afterwards.
void TOSplineCutBOperation::CleanSpline(TSysSpline& spline) const {
  spline.RemoveLoops(1.0f);
  spline.Simplify(5.0f, 0.2f);
  spline.RemoveSpikes(/*Remove=*/true, 20.0f);
  spline.RemoveKinks(0.2f);
  spline.RemoveSpikes(/*Remove=*/true, 30.0f);
  spline.Simplify(8.0f, Settings.FilletRadius / 3.0f);
}

bool TOSplineCutBOperation::PlaceCutSplines(TSysModel* fullTop, TSysModel* impression) {
  bool placed = false;
  // The answer is not needed, as the vertex count below decides. A seam traced earlier through
  // TraceIntersectionLoop is kept and used here.
  ComputeIntersectionLoop(fullTop, impression);
  if (FLoop->Count > 3 && InputCopy) {
    // The contacts are sorted by their side of the loop's direction, which
    // the cut's kept side follows: the first list's side becomes the bottom.
    TSplineCutBPointList edge, side1, side2;
    // The spacing grows with the seam: a length of 30 gives 30 / 150 + 0.8 = 1.0, a length of 60
    // gives 1.2.
    SampleRoundingContacts(*InputCopy, *FLoop, edge.List, Settings.FilletRadius, PlacementSpacing(FLoopLength),
                           side1.List, side2.List, kSplineCutBTangentFactor);
    if (side1.List.Count() > 0) {
      SplineCutBFillSpline(*FBottom, side1.List);
      SplineCutBFillSpline(*FTop, side2.List);
      if (Settings.RemoveLoops) {
        CleanSpline(*FBottom);
        CleanSpline(*FTop);
      }
      // Must be set before ProjectCutSplines, which leaves hidden splines unprojected.
      ShowSplines = true;
      StyleCutSplines();
      ProjectCutSplines();
      BottomSet = true;
      TopSet = true;
      Hover = false;
      BottomPreviewOutOfDate = true;
      TopPreviewOutOfDate = true;
      placed = true;
    }
  }
  // Runs even when nothing was placed, so a preview cut from the earlier splines does not stay in
  // the output.
  if (PreviewApplied) ResetModel();
  return placed;
}

void TOSplineCutBOperation::OrientCutSplines() {
  if (FBottom->PointCount < 3 || FTop->PointCount < 3) return;
  const TMatrix4x4f& m = PlacementTransform;
  // The matrix is row-major: the Y column is the up axis and the W column the translation.
  const TVector3f yAxis{m[0].Y, m[1].Y, m[2].Y};
  const TVector3f origin{m[0].W, m[1].W, m[2].W};
  const TVector3f up = VectorAdd3f(origin, yAxis);
  // With the origin at 0 and Y up, the up point is (0, 1, 0). A bottom centre at y = 5 and a top
  // centre at y = -5 give squared distances 16 and 36, so they swap. The swap exchanges the
  // objects, so a reference taken from BottomSpline() before it now names the top one.
  if (VectorSqrDistance3f(SplineCutBCenter(*FBottom), up) < VectorSqrDistance3f(SplineCutBCenter(*FTop), up))
    std::swap(FBottom, FTop);
  // Both must run the same way round, because the side a cut keeps follows the spline's direction
  // and the two cuts keep opposite sides. This comes after the swap but treats both alike.
  for (TSysSpline* s : {FBottom.get(), FTop.get()})
    if (VectorDot3f(SplineCutBTurn(*s), yAxis) < 0) s->Reverse();
}

void TOSplineCutBOperation::StyleCutSplines() {
  for (TSysSpline* s : {FBottom.get(), FTop.get()}) {
    s->Color = 0x8000;
    s->PointColor = 0xFF0000;
    s->SetRadius(0.1f);
    s->PointSize = 0.3f;
    s->SetSplineParameter(1.0f);
  }
}

// Moves the control points to the closest surface points, then invalidates and re-measures each
// spline because its old length no longer holds.
void TOSplineCutBOperation::ProjectCutSplines() {
  if (ShowSplines && InputCopy && InputCopy->Facets.Count > 0) {
    SplineCutBMaskFacetFlags(*InputCopy, kSplineCutBFlagMask);
    for (TSysSpline* s : {FBottom.get(), FTop.get()}) {
      if (s->PointCount == 0) continue;
      s->ProjectPoints(InputCopy, /*UseRays=*/false, /*StoreFacets=*/false);
      s->Invalidate();
      s->UpdateLength(InputCopy);
    }
  }
  // Called even when nothing was projected, for instance with hidden splines or no input copy.
  if (TreeStateChanged) TreeStateChanged();
}

// A placed top spline answers 2 without a look at the bottom one, so a top set by
// PlaceInitialTopSpline alone also gives 2.
int32_t TOSplineCutBOperation::GetPlacedSplineCount() const {
  if (FTop->PointCount > 0) return 2;
  return FBottom->PointCount > 0 ? 1 : 0;
}

// Projects a copy, so the tested spline does not move, and compares the points pairwise in order.
// The first one beyond the limit ends the test; a move of exactly 2.5 mm is not off. An empty
// spline or model is never off.
bool TOSplineCutBOperation::IsSplineOff(const TSysSpline& spline, TSysModel& model) {
  if (spline.PointCount == 0 || model.Facets.Count == 0) return false;
  std::unique_ptr<TSysSpline> copy(TSysSpline::CreateCopy(spline, /*CopyModel=*/false));
  copy->ProjectPoints(&model, /*UseRays=*/false, /*StoreFacets=*/false);
  const TSysVertex* a = spline.FirstPoint;
  const TSysVertex* b = copy->FirstPoint;
  for (int32_t i = 0; i < spline.PointCount && a && b; ++i, a = a->Next, b = b->Next)
    if (VectorDistance3f(a->Position(), b->Position()) > kPlacementOffDistance) return true;
  return false;
}

bool TOSplineCutBOperation::IsSplinePlacementOff() const {
  if (!InputCopy) return false;
  return IsSplineOff(*FBottom, *InputCopy) || IsSplineOff(*FTop, *InputCopy);
}

bool TOSplineCutBOperation::PlaceInitialTopSpline(const std::string& folder, int32_t initialPlacement) {
  if (initialPlacement != 1 && initialPlacement != 2) return false;
  const char* order[2] = {"Top.stl", "TopHalf.stl"};
  // Placement 2 tries "TopHalf.stl" first and falls back to "Top.stl".
  if (initialPlacement == 2) std::swap(order[0], order[1]);
  std::error_code ec;
  std::string file;
  for (const char* name : order) {
    const std::filesystem::path p = std::filesystem::path(folder) / name;
    // The error-code overload answers false for a missing or unreadable folder instead of
    // throwing.
    if (std::filesystem::is_regular_file(p, ec)) {
      file = p.string();
      break;
    }
  }
  if (file.empty()) return false;
  TSysModel part;
  try {
    part.LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
  } catch (const std::exception&) {
    // An unreadable part places nothing; the splines stay as they were.
    return false;
  }
  TSysSpline outline;
  BoundarySpline(part, outline);
  if (outline.PointCount == 0) return false;
  outline.SetClosed(true);
  // Simplified before the transform, so the tolerance applies in the part's own coordinates.
  outline.SimplifyTolerance(0.8f);
  outline.Transform(PlacementTransform, /*TransformCornerNormals=*/false, /*TransformModel=*/false);
  // The top spline is first touched here, so each earlier return leaves it as it was.
  FTop->Assign(outline, /*CopyModel=*/false);
  if (Output && Output->Facets.Count > 0) FTop->ProjectPoints(Output, /*UseRays=*/false, /*StoreFacets=*/false);
  TopSet = true;
  TopPreviewOutOfDate = true;
  StyleCutSplines();
  return true;
}

void TOSplineCutBOperation::ClearLastSpline() {
  if (FTop->PointCount > 0) {
    FTop->Clear();
    TopSet = false;
  }
  if (FBottom->PointCount > 0) {
    FBottom->Clear();
    BottomSet = false;
    Hover = false;
  }
  BottomPreviewOutOfDate = true;
  TopPreviewOutOfDate = true;
  ResetModel();
}

void TOSplineCutBOperation::ResetModel() {
  // When both pointers name one model there is no separate original to copy back, so only the flag
  // is cleared.
  if (Output && InputCopy && Output != InputCopy) Output->Assign(*InputCopy);
  PreviewApplied = false;
}

// Works on a closed copy, so the caller's spline keeps its points and state. A failed cut is only
// answered as false; the callers turn it into an exception.
bool TOSplineCutBOperation::CutWithSpline(TSysModel& model, const TSysSpline& spline, uint8_t method) {
  TSysSplineList list;
  list.Add(TSysSpline::CreateCopy(spline, /*CopyModel=*/false));
  list.FirstSpline->SetClosed(true);
  return list.CutModel(&model, static_cast<TCutMethod>(method), /*SnapEnds=*/false);
}

void TOSplineCutBOperation::CutWithBothSplines() {
  TSysModel copy;
  // Taken before the first cut, since that cut changes the output and the top piece needs the
  // whole surface. The bottom cut keeps one side in the output, the top cut the other side in the
  // copy, and the band between them drops out. If the top cut fails, the output is already cut:
  // Preview resets it, RebuildCut does not.
  copy.Assign(*Output);
  if (!CutWithSpline(*Output, *FBottom, cmRsideUp)) throw Exception("Could not cut with bottom spline");
  if (!CutWithSpline(copy, *FTop, cmLsideUp)) throw Exception("Could not cut with top spline");
  Output->AppendModel(copy, /*SelectedOnly=*/false);
  Output->RecalcNormals(nullptr, true, true);
}

std::string TOSplineCutBOperation::Preview(TSysModel* fullTop) {
  if (!Output || !InputCopy) return "no model";
  // Each preview starts from the uncut shell; otherwise cuts and lofts would pile up.
  ResetModel();
  try {
    bool built = false;
    if (FBottom->PointCount >= 3 && FTop->PointCount >= 3) {
      CutWithBothSplines();
      built = true;
    } else if (!Settings.FullConga && fullTop && fullTop->Facets.Count > 0 && FBottom->PointCount >= 3) {
      // The full top model takes the place of the upper piece, so only the bottom cut is needed.
      if (!CutWithSpline(*Output, *FBottom, cmRsideUp)) throw Exception("Could not cut with bottom spline");
      Output->AppendModel(*fullTop, /*SelectedOnly=*/false);
      built = true;
    }
    if (built) {
      // Comes before the links and boundaries are built, because cleaning can change the facets
      // they describe.
      CleanMesh(Output);
      Output->BuildVertexFacetLinks(/*UsePool=*/true);
      Output->FindBoundaries();
      // The loft bridges exactly one pair of rims. A further opening in the shell would make three
      // boundaries and end the preview here.
      if (Output->Boundaries.Count != 2) throw Exception("Not two boundaries");
      TqeCreateLoftComponentB loft;
      loft.IModel = nullptr;
      loft.OModel = Output;
      loft.RefineDecimate = false;
      loft.NumExtendSelection = 1;
      loft.Smooth = true;
      loft.SmoothIterations = 2;
      loft.SmoothLevel = 0.6f;
      loft.SplineType = stHermite;
      loft.OptimizeLoft = true;
      loft.WeightFactorTop = Settings.LoftWeightTop;
      loft.WeightFactorBottom = Settings.LoftWeightBottom;
      if (loft.Execute() != 0) throw Exception(loft.MessageText.empty() ? "the loft failed" : loft.MessageText);
      loft.OModel = nullptr;
      // Cut after the loft, so the vent can also pass through the bridging surface.
      if (StepVent && StepVent->GetPlacedModel()) StepVent->CutStepVent(*Output);
      Output->SysObjects->Assign(*InputCopy->SysObjects);
      // Set only after each step has succeeded. When nothing was to build it stays false although
      // the answer is "", so the flag tells the two cases apart.
      PreviewApplied = true;
    }
  } catch (const std::exception& e) {
    // A step may have failed with the output half cut or lofted, so the input copy is restored
    // before the text is answered.
    ResetModel();
    return ExceptionMessage(e);
  }
  return "";
}

// Cuts the output as it stands and does not reset it, except through PlaceCutSplines when a
// preview was applied. The caller must supply an uncut output.
void TOSplineCutBOperation::RebuildCut(TSysModel* fullTop, TSysModel* impression, bool hearingShellEdition) {
  if (!Output || !InputCopy) return;
  if (hearingShellEdition && !Settings.FullConga) {
    // Without a top spline the code below takes the branch that cuts with the bottom one alone.
    // Nothing is placed automatically in this case.
    if (FTop->PointCount > 0) FTop->Clear();
  } else if (FBottom->PointCount == 0) {
    // If nothing can be placed, the bottom spline stays empty, neither branch below runs and the
    // output is left unchanged without an exception.
    PlaceCutSplines(fullTop, impression);
  }
  if (FBottom->PointCount >= 3 && FTop->PointCount > 2) {
    // The cut uses the splines as they are; projection and measuring follow it and affect only
    // later use.
    CutWithBothSplines();
    SplineCutBMaskFacetFlags(*InputCopy, kSplineCutBFlagMask);
    for (TSysSpline* s : {FBottom.get(), FTop.get()}) {
      // Only the bottom spline is moved onto the input copy; the top one keeps its points and is
      // just re-measured.
      if (s == FBottom.get()) s->ProjectPoints(InputCopy, /*UseRays=*/false, /*StoreFacets=*/false);
      s->Invalidate();
      s->UpdateLength(InputCopy);
    }
  } else if (FBottom->PointCount >= 3) {
    if (!CutWithSpline(*Output, *FBottom, cmRsideUp)) throw Exception("Could not cut with bottom spline");
    Output->RecalcNormals(nullptr, true, true);
    // Clears bit 6 alone; unlike kSplineCutBFlagMask, this mask keeps the bits above bit 7.
    SplineCutBMaskFacetFlags(*InputCopy, 0xFFFFFFBFu);
    FBottom->ProjectPoints(InputCopy, /*UseRays=*/false, /*StoreFacets=*/false);
    FBottom->Invalidate();
    FBottom->UpdateLength(InputCopy);
  }
}
