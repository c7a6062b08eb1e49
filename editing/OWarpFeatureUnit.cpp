/*
 * Bends a copy of the input mesh by pairs of picked points and stores those pairs with the
 * feature. Picks alternate between source and target: iSelect says which half the next pick fills,
 * and iGuide grows once the target has arrived. A rebuild copies the input into the output, hands
 * the complete pairs to the warp component and runs it on the models set by AttachModels. The
 * stream and XML code handle complete pairs and need iGuide restored before the points are read.
 */
#include "editing/OWarpFeatureUnit.h"

#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssyFormUnit.h"
#include "features/OModelOperationFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/puWarpComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOWarpFeature);

namespace {

constexpr uint16_t kOWarpFeatureBlockVersion = 1;
// A right click removes a pair only this close to its source.
constexpr float kRemoveDistance = 1.0f;

// The name ties a stored vector to its role and index, so writing and reading both go through
// here: GuideName(1, 4) gives "ptGuide1-4".
std::string GuideName(int32_t end, int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "ptGuide%d-%d", end, index);
  return name;
}

}  // namespace

TOWarpFeature::TOWarpFeature(TAssemblyForm* document)
    : TOModelLinkFeature(document), FWarpComponent(std::make_unique<TpuWarpComponentA>()) {}

TOWarpFeature::~TOWarpFeature() = default;

void TOWarpFeature::DeclareProperties(TPropertyTable<TOWarpFeature>& p) {
  WB_FIELD(fWarpValue);
  WB_FIELD(iSelect);
  WB_FIELD(iGuide);
  p.Property("FeatureLink", &Self::GetFeatureLink, &Self::SetFeatureLink);
}

// iGuide is a public, stored property and can hold any number, so loops over the fixed arrays use
// this count: -3 gives 0 and 500 gives 101.
int32_t TOWarpFeature::GuideCount() const { return std::clamp(iGuide, 0, kMaxGuides); }

void TOWarpFeature::AttachModels() {
  TpuWarpComponentA& warp = *FWarpComponent;
  warp.IModel = FInputModel;
  warp.OModel = OutputMesh();
  warp.TargetModel = DestinationModel();
}

IFeatureEditor* TOWarpFeature::ShowForm() {
  AttachModels();
  return TOModelLinkFeature::ShowForm();
}

void TOWarpFeature::Rebuild() {
  RebuildFeatureOrRaise(*this, "Warp error:", [this] {
    // Cleared first, so that the early return below and any exception leave the rebuild marked as
    // failed.
    SetRebuildSucceeded(/*value=*/false);
    TSysModel* output = OutputMesh();
    TSysModel* destination = DestinationModel();
    if (!output || !destination) return;
    if (FInputModel && FInputModel != output) {
      // The marks the user set on the output survive the copy.
      CopyVertexSelection(output, FInputModel);
      output->Assign(*FInputModel);
    }
    TpuWarpComponentA& warp = *FWarpComponent;
    AttachModels();
    warp.MorphReady = false;
    const int32_t count = GuideCount();
    // Points beyond count stay in the component's arrays from earlier runs; GuideCount is what
    // keeps them out of the warp.
    warp.GuideCount = count;
    std::copy_n(SourceGuides.begin(), count, warp.SourcePoints.begin());
    std::copy_n(TargetGuides.begin(), count, warp.TargetPoints.begin());
    const int32_t result = warp.Execute();
    // A warp that could not be computed is passed on with its reason.
    if (result == -1) throw Exception(warp.MessageText);
    SetRebuildSucceeded(/*value=*/true);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
    output->RenderInvalid = 1;
  });
}

bool TOWarpFeature::AddGuidePoint(const TVector3f& Point) {
  if (iGuide < 0) iGuide = 0;
  if (iGuide >= kMaxGuides) return false;
  // Both halves go to the same index. With iGuide 2 the first pick fills SourceGuides[2], the
  // second fills TargetGuides[2] and raises iGuide to 3.
  if (iSelect == 1) {
    TargetGuides[static_cast<size_t>(iGuide)] = Point;
    iSelect = 0;
    ++iGuide;
  } else {
    SourceGuides[static_cast<size_t>(iGuide)] = Point;
    iSelect = 1;
  }
  return true;
}

bool TOWarpFeature::RemoveGuideNear(const TVector3f& Point) {
  const int32_t count = GuideCount();
  int32_t nearest = -1;
  float best = 1e6f;
  for (int32_t i = 0; i < count; ++i) {
    const float d = VectorDistance3f(Point, SourceGuides[static_cast<size_t>(i)]);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  // A distance of exactly 1.0 does not remove the pair.
  if (nearest < 0 || !(best < kRemoveDistance)) return false;
  // The later pairs move down, and a source waiting for its target with
  // them.
  const int32_t last = std::min(count + (iSelect == 1 ? 1 : 0), kMaxGuides);
  // With 4 pairs, a waiting source and nearest 1, last is 5: sources 2 to 4 move to 1 to 3, and
  // the waiting one lands at index 3, the new iGuide, where its target will go. Copying forward is
  // allowed here because the destination starts before the source range.
  std::copy(SourceGuides.begin() + nearest + 1, SourceGuides.begin() + last, SourceGuides.begin() + nearest);
  std::copy(TargetGuides.begin() + nearest + 1, TargetGuides.begin() + last, TargetGuides.begin() + nearest);
  iGuide = count - 1;
  return true;
}

void TOWarpFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOWarpFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    for (int32_t i = 0; i < GuideCount(); ++i) {
      WriteStreamVector(out, SourceGuides[static_cast<size_t>(i)]);
      WriteStreamVector(out, TargetGuides[static_cast<size_t>(i)]);
    }
    out.Flush();
  });
}

void TOWarpFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    int32_t read = 0;
    // Two vectors of three 4-byte floats make 24 bytes, so a short block ends at its last whole
    // pair.
    while (read < GuideCount() && in.Remaining() >= 24) {
      SourceGuides[static_cast<size_t>(read)] = ReadStreamVector(in);
      TargetGuides[static_cast<size_t>(read)] = ReadStreamVector(in);
      ++read;
    }
    iGuide = read;
  });
  // A source that waited for its target is not stored: the next pick
  // starts a pair.
  iSelect = 0;
}

void TOWarpFeature::WriteToXML(pugi::xml_node node) const {
  for (int32_t i = 0; i < GuideCount(); ++i) {
    XMLWriteVector3f(node, GuideName(0, i), SourceGuides[static_cast<size_t>(i)]);
    XMLWriteVector3f(node, GuideName(1, i), TargetGuides[static_cast<size_t>(i)]);
  }
}

void TOWarpFeature::ReadFromXML(pugi::xml_node node) {
  // Clamped before the loop, since the value comes from the file and indexes the arrays.
  iGuide = GuideCount();
  for (int32_t i = 0; i < iGuide; ++i) {
    XMLReadVector3f(node, GuideName(0, i), SourceGuides[static_cast<size_t>(i)]);
    XMLReadVector3f(node, GuideName(1, i), TargetGuides[static_cast<size_t>(i)]);
  }
}

void RegisterWarpFeature() {
  RegisterFeatureClass("TOWarpFeature", [](TAssyForm* d) { return std::make_unique<TOWarpFeature>(d); });
}

namespace {
// The constant exists for its initializer, which registers the class during static initialisation.
const bool kOWarpFeatureRegistered = (RegisterWarpFeature(), true);
}  // namespace
