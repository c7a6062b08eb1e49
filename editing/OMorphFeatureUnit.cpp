/*
 * Rebuilds the morph in stages on private copies: the input is copied, the destination is
 * decimated into a second copy, and registration moves the input copy. The registration error then
 * decides whether the kept morph component writes the output or the registered copy is handed on
 * as it is. Each stage starts its progress where the last one stopped. Optional last steps bring
 * splines over from the destination and write texture values back into it, so a rebuild can also
 * change the linked node's model.
 */
#include "editing/OMorphFeatureUnit.h"

#include <pugixml.hpp>

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssyFormUnit.h"
#include "features/OModelOperationFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "meshops/puFastDecimateComponentA.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/ByteIO.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "scanproc/registration/puMixedRegisterComponentA.h"

WB_REGISTER_CLASS(TOMorphFeature);

namespace {

constexpr uint16_t kOMorphFeatureBlockVersion = 1;

// The exact origin is the unset mark, so a point picked there counts as not picked.
bool IsSet(const TVector3f& p) { return VectorLength3f(p) > 0; }

}  // namespace

TOMorphFeature::TOMorphFeature(TAssemblyForm* document)
    : TOModelLinkFeature(document), FMorphComponent(std::make_unique<TpuMorphComponentA>()) {}

// Defined here because the header only forward-declares the component, and unique_ptr needs the
// complete type to delete it.
TOMorphFeature::~TOMorphFeature() = default;

void TOMorphFeature::DeclareProperties(TPropertyTable<TOMorphFeature>& p) {
  WB_FIELD(PreRegister);
  WB_FIELD(CopySplines);
  WB_FIELD(CopyfMisc);
  WB_FIELD(ErrorAngle);
  WB_FIELD(MaxTextureValue);
  WB_FIELD(fScalePos);
  WB_FIELD(fScaleNor);
  WB_FIELD(fScaleCur);
  p.Property("FeatureLink", &Self::GetFeatureLink, &Self::SetFeatureLink);
}

void TOMorphFeature::Rebuild() {
  RebuildFeatureOrRaise(*this, "Morph error:", [this] {
    // Starts as failed, so the early return below and the branch without a morph need not report
    // it themselves.
    SetRebuildSucceeded(/*value=*/false);
    TSysModel* output = OutputMesh();
    TSysModel* destination = DestinationModel();
    if (!output || !destination) return;
    MorphDone = false;
    TGauge* gauge = GetGauge();
    if (gauge) gauge->SetVisible(/*value=*/true);
    SetProgress(0);
    TpuStopWatch watch;
    // The output's morph data refers to the old copy's vertices.
    FMorphComponent->MorphReady = false;
    output->Vertices.FreeVertexData();
    // Without an input model the output serves as its own input; it is copied before the morph
    // writes to it.
    TSysModel* input = FInputModel ? FInputModel : output;
    if (!InputCopy) InputCopy = std::make_unique<TSysModel>();
    if (input != InputCopy.get()) InputCopy->Assign(*input);
    if (!DestinationCopy) DestinationCopy = std::make_unique<TSysModel>();
    DestinationCopy->Clear();
    {
      TpuFastDecimateComponentA decimate;
      decimate.IModel = destination;
      decimate.OModel = DestinationCopy.get();
      // Asks for as many facets as the input has, so that both meshes have a similar density.
      decimate.EndCount = InputCopy->Facets.Count;
      decimate.ProgressGauge = gauge;
      decimate.ProgressStart = GetProgressPosition();
      decimate.ProgressEnd = MapProgress(5);
      decimate.Execute();
    }
    // Stays zero without pre-registration, so the test further down then passes for any
    // destination with a positive diagonal.
    float error = 0;
    if (PreRegister) {
      TpuMixedRegisterComponentA reg;
      // Registration moves the copy, so the input feature's own model keeps its place.
      reg.OModel = InputCopy.get();
      reg.TemplateModel = DestinationCopy.get();
      // Both points are needed to seed the match; a single one is ignored and the general
      // registration runs.
      if (IsSet(InputMatchPoint) && IsSet(DestMatchPoint)) {
        reg.TransformType = trtPointMatch;
        reg.SourcePoint = InputMatchPoint;
        reg.DestinationPoint = DestMatchPoint;
        reg.ICPLoops = 5;
        reg.MatchPercentage = 85;
      } else {
        reg.TransformType = trtRBFStandard;
      }
      reg.ProgressGauge = gauge;
      reg.ProgressStart = GetProgressPosition();
      reg.ProgressEnd = MapProgress(20);
      reg.Execute();
      error = reg.Error;
    }
    // The limit grows with the model: a diagonal of 50 allows errors below 5, and an error of
    // exactly 5 already takes the other branch.
    if (FacetCubeDiagonal(*DestinationCopy) / 10 > error) {
      TpuMorphComponentA& morph = *FMorphComponent;
      morph.IModel = InputCopy.get();
      morph.OModel = output;
      morph.TargetModel = DestinationCopy.get();
      morph.TextureSource = destination->Textures.empty() ? nullptr : destination;
      morph.FoldAngle = ErrorAngle;
      morph.PositionWeight = fScalePos;
      morph.NormalWeight = fScaleNor;
      morph.CurvatureWeight = fScaleCur;
      morph.ProgressGauge = gauge;
      morph.ProgressStart = GetProgressPosition();
      morph.ProgressEnd = MapProgress(90);
      // Its warnings (a point cloud, folds left) still count as success.
      SetRebuildSucceeded(morph.Execute() != -1);
      MorphDone = GetRebuildSucceeded();
      // Both spline lists must exist. The copied splines are snapped to the full destination, not
      // to its decimated copy.
      if (CopySplines && destination->Splines && output->Splines) {
        output->Splines->Assign(*destination->Splines, /*CopyModels=*/true);
        output->Splines->SnapToModel(destination, 0.001f);
      }
      SetProgress(91);
      if (CopyfMisc) CopyTextureValues(GetProgressPosition(), MapProgress(100));
    } else {
      // Registered but not morphed: nothing for the editor's blend.
      FMorphComponent->MorphReady = false;
      // The success flag is still false here, so the registered input is visible but the rebuild
      // counts as failed.
      output->Assign(*InputCopy);
    }
    RebuildTime = watch.Stop();
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

void TOMorphFeature::CopyTextureValues(int32_t ProgressFrom, int32_t ProgressTo) {
  TSysModel* output = OutputMesh();
  TSysModel* destination = DestinationModel();
  if (!output || !destination || output->Facets.Count == 0) return;
  TGauge* gauge = GetGauge();
  const int32_t count = destination->Vertices.Count;
  int32_t done = 0;
  for (TSysVertex* v : destination->Vertices) {
    TSysFacet* facet = nullptr;
    TVector3f nearest{};
    // The search radius is practically unlimited. The facet starts as null, and if it stays so the
    // vertex gets 0.
    output->Facets.GetSearchCube()->FindClosest(v->Position(), facet, nearest, 1e20f);
    const TSysTexture* uv = facet ? facet->GetTexCoords() : nullptr;
    float value = 0;
    if (uv) {
      float w[3];
      FacetBarycentric(facet, nearest, w);
      // Blends the three corners by their barycentric weights. With MaxTextureValue 2, a V of 0.75
      // gives (0.75 - 0.5) * 2 * 2 = 1, and V from 0 to 1 spans -2 to 2.
      for (int k = 0; k < 3; ++k) value += (uv->UV[k].Y - 0.5f) * 2 * MaxTextureValue * w[k];
    }
    v->Value = value;
    ++done;
    // Multiplied before the integer division, which would otherwise give 0 until the last vertex:
    // from 91 to 100, vertex 100 of 200 shows 91 + 900 / 200 = 95.
    if (gauge && count > 0) gauge->SetProgress(ProgressFrom + (ProgressTo - ProgressFrom) * done / count);
  }
}

void TOMorphFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOMorphFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    // The destination point comes first; LoadFromStream relies on this order.
    WriteStreamVector(out, DestMatchPoint);
    WriteStreamVector(out, InputMatchPoint);
    out.Flush();
  });
}

void TOMorphFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    // Two vectors of three 4-byte floats make 24 bytes. Checking for both at once keeps a short
    // block from setting one point without the other.
    if (in.Remaining() < 24) return;
    DestMatchPoint = ReadStreamVector(in);
    InputMatchPoint = ReadStreamVector(in);
  });
}

void TOMorphFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "DestMatchPoint", DestMatchPoint);
  XMLWriteVector3f(node, "InputMatchPoint", InputMatchPoint);
}

void TOMorphFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "DestMatchPoint", DestMatchPoint);
  XMLReadVector3f(node, "InputMatchPoint", InputMatchPoint);
}

void RegisterMorphFeature() {
  RegisterFeatureClass("TOMorphFeature", [](TAssyForm* d) { return std::make_unique<TOMorphFeature>(d); });
}

namespace {
// Registers the feature class during static initialisation.
const bool kOMorphFeatureRegistered = (RegisterMorphFeature(), true);
}  // namespace
