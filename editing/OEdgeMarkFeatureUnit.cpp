/*
 * Marks creases on the node's output mesh and keeps its two settings in a versioned property
 * block. Rebuild copies the input over the output, lets MarkSharpEdgeChains work on that copy, and
 * then turns crease bits into selection bits. The constant at the end registers the class during
 * static initialisation.
 */
#include "editing/OEdgeMarkFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "geometry/VertexEdgeDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOEdgeMarkFeature);

namespace {

constexpr uint16_t kOEdgeMarkFeatureBlockVersion = 1;
constexpr uint32_t kOEdgeMarkFeatureSelectedBit = 1;
constexpr uint32_t kCreaseBit = 2;

}  // namespace

TOEdgeMarkFeature::TOEdgeMarkFeature(TAssemblyForm* document) : TOModelOperationFeature(document) {}

void TOEdgeMarkFeature::Rebuild() {
  RebuildOrRaise("EdgeMark error:", [this] {
    TSysModel* output = OutputMesh();
    if (!output) {
      SetRebuildSucceeded(/*value=*/false);
      return;
    }
    // Skipped when input and output are the same mesh or no input is set; the marking then works
    // on what the output already holds.
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    MarkSharpEdgeChains(*output, EdgeLength, EdgeValue);
    for (TSysVertex* v : output->Vertices)
      if (v->Flags & kCreaseBit) v->Flags |= kOEdgeMarkFeatureSelectedBit;
    SetRebuildSucceeded(/*value=*/true);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

void TOEdgeMarkFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOEdgeMarkFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    // The loader reads in this same order, float first, and takes neither value when fewer than
    // these eight bytes remain.
    out.WriteF32(EdgeValue);
    out.WriteI32(EdgeLength);
    out.Flush();
  });
}

void TOEdgeMarkFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    // A block cut short keeps what it lacks at the defaults.
    if (in.Remaining() < 8) return;
    EdgeValue = in.ReadF32();
    EdgeLength = in.ReadI32();
  });
}

void RegisterEdgeMarkFeature() {
  RegisterFeatureClass("TOEdgeMarkFeature", [](TAssyForm* d) { return std::make_unique<TOEdgeMarkFeature>(d); });
}

namespace {
const bool kOEdgeMarkFeatureRegistered = (RegisterEdgeMarkFeature(), true);
}  // namespace
