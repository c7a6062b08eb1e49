/*
 * Drives one of two loft components, chosen by the type index, over a single model that it changes
 * in place. A run copies the settings into the component, checks and hands over the reference
 * models, executes, and recomputes the normals on success. Both components are created once and
 * reused, so a run rewrites the inputs it depends on before executing. Failures leave as
 * exceptions. A separate helper turns track bar positions into weights.
 */
#include "editing/OLoftOperationUnit.h"

#include <cmath>
#include <string>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

namespace {

constexpr const char* kMissingReference = "Missing reference object(s)";

// What both lofts take alike: the fixed settings and those of the form.
void CommonSettings(TqeLoftComponent& loft, const TLoftSettings& s, TSysModel& output) {
  loft.IModel = nullptr;
  loft.OModel = &output;
  loft.ProgressGauge = nullptr;
  // Clears the code a previous run may have left, such as stMissingRefObject, because the
  // component outlives the run.
  loft.LoftOptimizationResult = stOK;
  loft.AverageVector1 = s.Average1;
  loft.AverageVector2 = s.Average2;
  loft.SplinePointS = 1;
  loft.ContractBoundary1 = true;
  loft.ContractBoundary2 = true;
  loft.MinBoundaryEdgeLength = 0.2f;
  loft.UserDefinedClosing = false;
  loft.CheckBoundarySliver1 = true;
  loft.CheckBoundarySliver2 = true;
  loft.SliverThreshold = 0.2f;
  loft.NumDecimateRefine = 1;
  loft.EquiDistantBoundary = s.EquidistantBoundary;
  loft.OffSetEquidistant = s.OffSetEquidistant;
  loft.OffSetMin = s.OffSetMin;
  loft.OffSetMax = s.OffSetMax;
  loft.OffSetFactorBoundary = s.OffsetFactorBoundary;
  loft.OffSetFactorMiddle = s.OffsetFactorMiddle;
  loft.RefineDecimate = s.RefineDecimate;
  loft.DecimatePercentage = static_cast<float>(s.DecimatePercentage);
  loft.NumExtendSelection = s.ExtendSelection;
  loft.PerformMinLoftEdgeLength = s.PostProcess;
  loft.AutomaticEdgeLengthCalculation = s.AutoMinLength;
  loft.MinLoftEdgeLength = s.MinLoftEdgeLength;
}

// The reference rules of both lofts: with one line the ear goes first, the
// faceplate only without it; with two the first is the ear and the second
// the faceplate.
template <class Loft>
void TakeReferences(Loft& loft, bool ear, bool facePlate, int32_t references, TSysModel* first, TSysModel* second) {
  // Checked before any model is handed over. The count is of reference lines: one line with both
  // flags set fails, while one line with a single flag passes.
  if ((references == 0 && (ear || facePlate)) || (references == 1 && ear && facePlate)) {
    loft.LoftOptimizationResult = stMissingRefObject;
    throw Exception(kMissingReference);
  }
  TSysModel* earModel = nullptr;
  TSysModel* plateModel = nullptr;
  // Both flags cannot be set here, since that case has already thrown, so the else-if drops no
  // request.
  if (references == 1) {
    if (ear)
      earModel = first;
    else if (facePlate)
      plateModel = first;
  } else if (references >= 2) {
    if (ear) earModel = first;
    if (facePlate) plateModel = second;
  }
  if (earModel && loft.SetReferenceEar(earModel) != 0) throw Exception(loft.MessageText);
  if (plateModel && loft.SetFacePlate(plateModel) != 0) throw Exception(loft.MessageText);
}

}  // namespace

float LoftTrackBarWeight(int32_t minimum, int32_t maximum, int32_t position, float current) {
  const float h = static_cast<float>(maximum - minimum) / 2.0f;
  // Rounds a half to the even neighbour in the default rounding mode: a range of 0..5 gives h =
  // 2.5 and k = 2, so position 2 already yields 2.0 and position 3 yields 2.4.
  const auto k = static_cast<int32_t>(std::nearbyint(h));
  const auto p = static_cast<float>(position);
  // Tested before the divisions, so an empty range at position 0 returns 2.0 without dividing by
  // zero.
  if (position == k) return 2.0f;
  // For 0..10, position 0 gives 0.25 and position 4 gives 0.25 + 1.75 * 4 / 5 = 1.65.
  if (position < k) return 0.25f + 1.75f * p / h;
  if (p > h) return 2.0f + 2.0f * (p - h) / h;
  return current;
}

TOLoftOperation::TOLoftOperation()
    : FSpline(std::make_unique<TqeCreateLoftComponentA>()), FHermite(std::make_unique<TqeCreateLoftComponentB>()) {
  // Set once here, as no run writes these flags again.
  FSpline->Selection = false;
  FHermite->Selection = false;
  FHermite->FastDecimate = false;
}

TOLoftOperation::~TOLoftOperation() = default;

void TOLoftOperation::Run(TSysModel& output, int32_t references, TSysModel* first, TSysModel* second) {
  const TLoftSettings& s = Settings;
  TqeLoftComponent* loft = nullptr;
  std::string name;
  if (s.TypeIndex == ltSpline) {
    TqeCreateLoftComponentA& spline = *FSpline;
    CommonSettings(spline, s, output);
    spline.ExtraControlPoints = 1;
    spline.SplinePointT = s.SubDivisions;
    spline.SplineType = stUNB;
    spline.OptimizeLoft = s.OptimizeEar;
    spline.OptimizeLoftFacePlate = s.OptimizeFacePlate;
    TakeReferences(spline, s.OptimizeEar, s.OptimizeFacePlate, references, first, second);
    loft = &spline;
    name = "qeCreateLoftComponentA1";
  } else if (s.TypeIndex == ltHermite) {
    TqeCreateLoftComponentB& hermite = *FHermite;
    CommonSettings(hermite, s, output);
    hermite.ExtraControlPoints = 0;
    hermite.SplinePointT = s.HermiteSubDivisions;
    hermite.SplineType = stHermite;
    hermite.OptimizeLoft = s.OptimizeEar;
    hermite.OptimizeLoftFacePlate = false;
    hermite.WeightFactorTop = s.WeightFactorTop;
    hermite.WeightFactorBottom = s.WeightFactorBottom;
    // With the faceplate flag fixed to false, a stored OptimizeFacePlate can neither raise the
    // missing reference error nor claim the single line.
    TakeReferences(hermite, s.OptimizeEar, /*facePlate=*/false, references, first, second);
    hermite.SwapEdges = s.SwapEdges;
    hermite.Smooth = s.Smooth;
    hermite.SmoothIterations = s.Iterations;
    hermite.SmoothLevel = s.Level;
    loft = &hermite;
    name = "qeCreateLoftComponentB1";
  } else {
    // An unknown type leaves both the model and LastResult as they were.
    return;
  }
  // Stored before the check below, so the code stays readable after the exception.
  LastResult = loft->Execute();
  // Released ahead of the throw, so a failing result code does not leave the component pointing at
  // the caller's model.
  loft->OModel = nullptr;
  if (LastResult != 0) throw Exception("cannot rebuild " + name);
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
