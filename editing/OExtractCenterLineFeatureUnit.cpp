#include "editing/OExtractCenterLineFeatureUnit.h"

#include <algorithm>
#include <pugixml.hpp>

#include "features/AssyFormUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"
#include "tools/puExtractCenterLineComponentB.h"

WB_REGISTER_CLASS(TOExtractCenterLineFeature);

namespace {

constexpr uint16_t kBlockVersion = 1;

void WriteVector(TByteWriter& out, const TVector3f& v) {
  out.WriteF32(v.X);
  out.WriteF32(v.Y);
  out.WriteF32(v.Z);
}

TVector3f ReadVector(TByteReader& in) {
  const float x = in.ReadF32(), y = in.ReadF32(), z = in.ReadF32();
  return {x, y, z};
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
    component.SetStartPoint(ptEndGuess);
    component.SetStartDirection(vnEndGuess);
    component.Auto = bAuto;
    component.SetStopRadiusFactor(fStopRadiusFactor);
    component.SetStepLength(fStepLength);
    component.StopLength = fStopLength;
    component.IModel = FInputModel;
    component.OModel = output;
    SetRebuildSucceeded(component.Execute() != -1);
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
  SavePropertyBlock(stream, kBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    WriteVector(out, ptEndGuess);
    WriteVector(out, vnEndGuess);
    out.Flush();
  });
}

void TOExtractCenterLineFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    if (in.Remaining() < 24) return;
    ptEndGuess = ReadVector(in);
    vnEndGuess = ReadVector(in);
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
const bool kRegistered = (RegisterExtractCenterLineFeature(), true);
}  // namespace
