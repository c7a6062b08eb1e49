#include "editing/OExtractCenterLineFeatureUnit.h"

#include <algorithm>
#include <pugixml.hpp>

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"
#include "tools/puExtractCenterLineComponentB.h"

WB_REGISTER_CLASS(TOExtractCenterLineFeature);

namespace {
constexpr uint16_t kOExtractCenterLineFeatureBlockVersion = 1;

// The point the top is looked for from. The tip is sought among the
// vertices beyond the guess along its direction; a model lying wholly on
// the near side of it (below y = 15 for the default guess) would give no
// tip, so the guess is then taken from the model: a step short of its
// farthest vertex along the direction.
TVector3f EndGuessFor(const TSysModel& model, const TVector3f& guess, const TVector3f& direction, float step) {
  const TSysVertex* far = nullptr;
  float farthest = 0;
  for (const TSysVertex* v : model.Vertices) {
    const float h = VectorDot3f(VectorSub3f(v->Position(), guess), direction);
    if (!far || h > farthest) far = v, farthest = h;
  }
  if (!far || farthest > 0) return guess;
  const float back = step > 0 ? step : 1.0f;
  return VectorSub3f(far->Position(), VectorScale3f(VectorNormalize3f(direction), back));
}

}  // namespace

TOExtractCenterLineFeature::TOExtractCenterLineFeature(TAssemblyForm* document) : TOModelOperationFeature(document) {}

void TOExtractCenterLineFeature::Rebuild() {
  RebuildOrRaise("Extract Center Line error:", [this] {
    TSysModel* output = OutputMesh();
    if (!output) {
      SetRebuildSucceeded(/*value=*/false);
      return;
    }
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    TpuExtractCenterLineComponentB component;
    const TSysModel& traced = FInputModel ? *FInputModel : *output;
    component.SetStartPoint(bAuto ? EndGuessFor(traced, ptEndGuess, vnEndGuess, fStepLength) : ptEndGuess);
    component.SetStartDirection(vnEndGuess);
    component.Auto = bAuto;
    component.SetStopRadiusFactor(fStopRadiusFactor);
    component.SetStepLength(fStepLength);
    component.StopLength = fStopLength;
    component.IModel = FInputModel;
    component.OModel = output;
    if (component.Execute() == -1) {
      // The results of the last good trace stay for drawing; the reason
      // reaches the user.
      SetRebuildSucceeded(/*value=*/false);
      throw Exception(
          Format("%s (end guess %.2f, %.2f, %.2f)", {component.MessageText, ptEndGuess.X, ptEndGuess.Y, ptEndGuess.Z}));
    }
    SetRebuildSucceeded(/*value=*/true);
    AxisStart = component.AxisEnd2;
    AxisEnd = component.AxisEnd1;
    CentreCount = component.CentreCount;
    // The stop point too, where the component has one.
    const auto kept = static_cast<size_t>(std::max(CentreCount + 1, 0));
    const auto take = [kept](const auto& from, auto& into) {
      into.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(kept, from.size())));
    };
    take(component.CentrePoints, CentrePoints);
    take(component.Directions, Directions);
    take(component.Radii, Radii);
    CentreCount = std::min<int32_t>(CentreCount, static_cast<int32_t>(CentrePoints.size()));
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

void TOExtractCenterLineFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOExtractCenterLineFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    WriteStreamVector(out, ptEndGuess);
    WriteStreamVector(out, vnEndGuess);
    out.Flush();
  });
}

void TOExtractCenterLineFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    if (in.Remaining() < 24) return;
    ptEndGuess = ReadStreamVector(in);
    vnEndGuess = ReadStreamVector(in);
  });
}

void TOExtractCenterLineFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "ptEndGuess", ptEndGuess);
  XMLWriteVector3f(node, "vnEndGuess", vnEndGuess);
}

void TOExtractCenterLineFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "ptEndGuess", ptEndGuess);
  XMLReadVector3f(node, "vnEndGuess", vnEndGuess);
}

void RegisterExtractCenterLineFeature() {
  RegisterFeatureClass("TOExtractCenterLineFeature",
                       [](TAssyForm* d) { return std::make_unique<TOExtractCenterLineFeature>(d); });
}

namespace {
const bool kOExtractCenterLineFeatureRegistered = (RegisterExtractCenterLineFeature(), true);
}  // namespace
