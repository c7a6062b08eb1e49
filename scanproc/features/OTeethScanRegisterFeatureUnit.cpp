/*
 * Aligns the input die with the linked cast in two stages: one rough run around a pair of match
 * points, then iICPLoops refining runs of the same component, with the transforms accumulated in
 * LastTransform. Rebuild prepares the output and tests the preconditions, and Register drives the
 * component after its points and facet selection are worked out. ApplyPick sets the points between
 * rebuilds; the cast point is kept, in XML too, whereas the die point is cleared after a
 * successful registration.
 */
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <pugixml.hpp>
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/WideException.h"
#include "scanproc/registration/ewRegistrationComponentA.h"

WB_REGISTER_CLASS(TOTeethScanRegisterFeature);

namespace {

// Clears bit 0 and leaves the other facet flags alone. Both models are cleared before regions are
// selected and again after the last run, so marks do not carry over into the next registration.
void ClearFacetBit0(TSysModel& m) {
  for (TSysFacet* f : m.Facets) f->Flags &= ~1u;
}

void OTeethScanRegisterFeatureSetHeader(TSysModel& m, const char* text) {
  // The zero fill pads a shorter text; a text longer than the header is cut off at its size.
  m.HeaderText.fill(0);
  std::memcpy(m.HeaderText.data(), text, std::min(std::strlen(text), m.HeaderText.size()));
}

bool IsSet(const TVector3f& p) { return VectorLength3f(p) > 0; }

// The distance along a pick ray that stands for a model the ray missed.
constexpr float kMissed = 1e8f;

}  // namespace

void TOTeethScanRegisterFeature::DeclareProperties(TPropertyTable<TOTeethScanRegisterFeature>& p) {
  WB_FIELD(iICPLoops);
  WB_FIELD(MatchProcentage);
  p.Property("FeatureLink", &Self::GetFeatureLink, &Self::SetFeatureLink);
}

void TOTeethScanRegisterFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "DestMatchPoint", DestMatchPoint);
}

void TOTeethScanRegisterFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "DestMatchPoint", DestMatchPoint);
}

void TOTeethScanRegisterFeature::ApplyPick(const TVector3f& DieHit, float DieDistance, const TVector3f& CastHit,
                                           float CastDistance) {
  const bool die = DieDistance < kMissed, cast = CastDistance < kMissed;
  // With the die point unset, distances 40 for the die and 55 for the cast set the die point; 55
  // and 40 fall through to the cast. A cast that was missed counts as 1e8, so a die hit then wins.
  if (die && !IsSet(InputMatchPoint) && DieDistance < CastDistance) {
    InputMatchPoint = DieHit;
  } else if (cast && !IsSet(DestMatchPoint)) {
    DestMatchPoint = CastHit;
  } else if (die && cast) {
    // If the cast hit lies 6 from its present point and the die hit 2 from its own, 6 > 2 moves
    // the die point. A tie moves the cast point.
    const float toDest = VectorLength3f(VectorSub3f(CastHit, DestMatchPoint));
    const float toInput = VectorLength3f(VectorSub3f(DieHit, InputMatchPoint));
    if (toDest > toInput)
      InputMatchPoint = DieHit;
    else
      DestMatchPoint = CastHit;
  } else if (cast) {
    DestMatchPoint = CastHit;
  }
}

void TOTeethScanRegisterFeature::Rebuild() {
  TOModelLinkFeature::Rebuild();
  SetRebuildSucceeded(/*value=*/false);
  try {
    if (!BeginRebuild(3)) return;
    DestinationModel = LinkedModel();
    TSysModel* output = OutputMesh();
    if (output && FInputModel && FInputModel != output) output->Assign(*FInputModel);
    // The output already holds the input here, so a precondition that fails leaves the die
    // unregistered but visible in its original place.
    if (output && output->Facets.Count > 0 && DestinationModel && DestinationModel->Facets.Count > 0 &&
        IsSet(DestMatchPoint))
      Register(*output);
    else
      SetRebuildSucceeded(/*value=*/false);
    EndRebuild(3);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw WideException("Failed to register" + ExceptionMessage(e));
  }
}

void TOTeethScanRegisterFeature::FindMatchPoints(TSysModel& Output, TVector3f& InputPoint, TVector3f& DestPoint) {
  // A picked die point settles both points as they are; the search below runs only without one.
  if (IsSet(InputMatchPoint)) {
    InputPoint = InputMatchPoint;
    DestPoint = DestMatchPoint;
    return;
  }
  TVector3f n{};
  ModelMeanNormal(&Output, n);
  TSysVertex* top = nullptr;
  DestPoint = DestMatchPoint;
  DropPointOntoModel(DestinationModel, DestMatchPoint, top, 0, DestPoint);
  if (top == nullptr) throw Exception("No surface rises around the cast point.");
  // Height in Y from the pick to the vertex found: 12.5 over a pick at 9 gives d = 3.5, and the
  // die's region is then taken with the same 3.5. Exactly 2 still takes this first branch.
  const float d = top->Y - DestMatchPoint.Y;
  TSysVertex* start = nullptr;
  TVector3f c{};
  if (d >= 2) {
    RegionCentroidNearPoint(&Output, n, start, c, d);
  } else {
    // The cast barely rises above the pick: take the top 2 of the stump
    // the pick climbed to, on the cast and on the die alike.
    TSysVertex* top2 = nullptr;
    const TVector3f from = top->Position();
    // Starts from the vertex already reached, not from the pick, and overwrites the DestPoint of
    // the first drop.
    DropPointOntoModel(DestinationModel, from, top2, -2, DestPoint);
    RegionCentroidNearPoint(&Output, n, start, c, 2);
  }
  InputPoint = c;
}

void TOTeethScanRegisterFeature::SelectRegions(TSysModel& Output, const TVector3f& DestPoint) {
  TVector3f n{};
  ModelMeanNormal(&Output, n);
  ClearFacetBit0(Output);
  ClearFacetBit0(*DestinationModel);
  TSysVertex* unused = nullptr;
  TVector3f dropped = DestPoint;
  // Both calls are made for the facets they select, to the same depth on cast and die; the vertex
  // and the point they return are dropped.
  DropPointOntoModel(DestinationModel, DestPoint, unused, -SelectionDepth, dropped);
  RegionCentroidNearPoint(&Output, n, unused, dropped, SelectionDepth);
}

void TOTeethScanRegisterFeature::Register(TSysModel& Output) {
  TGauge* gauge = GetGauge();
  if (gauge) gauge->SetVisible(/*value=*/true);
  SetProgress(0);
  auto reg = std::make_unique<TewRegistrationComponentA>();
  reg->IModel = FInputModel;
  reg->OModel = &Output;
  reg->Destination = DestinationModel;
  reg->MaxIterations = 3;
  reg->CutOff = 1.0;
  reg->RoughRegistrationOn = true;
  reg->SamplePercentage = MatchProcentage;
  reg->ProgressStart = GetProgressMin();
  reg->ProgressEnd = GetProgressMax();
  reg->ProgressGauge = gauge;
  reg->CalculateQC = false;
  reg->OnlySelectedFacets = SelectionDepth > 0;
  // Has to come before SelectRegions, which needs the cast point found here and clears the facet
  // bits before it selects.
  FindMatchPoints(Output, reg->InputMatchPoint, reg->DestMatchPoint);
  if (SelectionDepth > 0) SelectRegions(Output, reg->DestMatchPoint);

  reg->Execute();
  LastTransform = reg->Transform;
  reg->RoughRegistrationOn = false;
  reg->MaxIterations = 3;
  // The match points serve the rough run alone; the refining runs continue from the pose it
  // reached.
  reg->InputMatchPoint = reg->DestMatchPoint = TVector3f{0, 0, 0};
  for (int32_t i = 1; i <= iICPLoops; ++i) {
    // With iICPLoops = 3, f is 1/3, 2/3 and 1, so CutOff goes 0.7, 0.4, 0.1 while NormalCheck
    // rises through about 0.32 and 0.63 to 0.95.
    const double f = static_cast<double>(i) / iICPLoops;
    reg->CutOff = 1 - 0.9 * f;
    reg->NormalCheck = 0.95 * f;
    // Quality figures are computed in the last pass only, so the MeanAbs read after the loop
    // belongs to the final pose.
    if (i == iICPLoops) {
      reg->CalculateQC = true;
      Output.Vertices.AndFlags(~1u);
    }
    reg->Execute();
    // Accumulates the passes, so LastTransform ends up covering the rough run and the refining
    // runs together.
    LastTransform = MatrixMultiply4x4f(reg->Transform, LastTransform);
  }
  RegisterError = static_cast<float>(std::fabs(reg->MeanAbs));
  ClearFacetBit0(Output);
  ClearFacetBit0(*DestinationModel);
  OTeethScanRegisterFeatureSetHeader(Output, "Teeth reg");
  InputMatchPoint = PointTransform4x4f(InputMatchPoint, LastTransform);
  reg.reset();

  Output.RecalcNormals(nullptr, true, true);
  SetProgress(100);
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  Output.RenderInvalid = 1;
  SetRebuildSucceeded(/*value=*/true);
  // The next rebuild finds the die's top again unless the user picks anew.
  InputMatchPoint = TVector3f{0, 0, 0};
}

void RegisterTeethScanRegisterFeature() {
  RegisterFeatureClass("TOTeethScanRegisterFeature",
                       [](TAssyForm* document) { return std::make_unique<TOTeethScanRegisterFeature>(document); });
}

namespace {
// Initialising this constant registers the class as a side effect; its value is always true.
const bool kOTeethScanRegisterFeatureRegistered = (RegisterTeethScanRegisterFeature(), true);
}  // namespace
