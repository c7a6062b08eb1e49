/*
 * Replays stored mouse drags as point-to-point morphs of the output model. For each item the
 * outline is computed afresh, the point nearest to the start ray is grabbed, and MorphFor turns
 * the end ray into a target. Since every morph changes the model that the next outline is taken
 * from, the order of Items is part of the result. The preview methods use the same MorphFor but
 * take the grabbed point from the caller and read from a separate source. Items are saved in the
 * property block and in XML.
 */
#include "editing/OModifySilhouetteFeatureUnit.h"

#include <cmath>
#include <pugixml.hpp>

#include "editing/FeatureStreamDataUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyLineUnit.h"
#include "geometry/niUtilUnit.h"
#include "meshops/niMorphUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/ByteIO.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TModifySilhouetteItem);
WB_REGISTER_CLASS(TOModifySilhouetteFeature);

namespace {

constexpr uint16_t kOModifySilhouetteFeatureBlockVersion = 1;
// Bytes of one stored item: the radius and five vectors.
constexpr uint64_t kItemBytes = 4 + 5 * 12;

}  // namespace

// ---- Item

void TModifySilhouetteItem::WriteToXML(pugi::xml_node node) const {
  // Just the vectors are written here; Radius is a declared property of the item.
  XMLWriteVector3f(node, "ViewDir", ViewDir);
  XMLWriteVector3f(node, "ptMouseStart", ptMouseStart);
  XMLWriteVector3f(node, "vMouseStart", vMouseStart);
  XMLWriteVector3f(node, "ptMouseEnd", ptMouseEnd);
  XMLWriteVector3f(node, "vMouseEnd", vMouseEnd);
}

void TModifySilhouetteItem::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "ViewDir", ViewDir);
  XMLReadVector3f(node, "ptMouseStart", ptMouseStart);
  XMLReadVector3f(node, "vMouseStart", vMouseStart);
  XMLReadVector3f(node, "ptMouseEnd", ptMouseEnd);
  XMLReadVector3f(node, "vMouseEnd", vMouseEnd);
}

std::unique_ptr<TniMorph_PointToPoint> TModifySilhouetteItem::MorphFor(const TVector3f& grabbed) const {
  // The end ray taken as a whole line: the mouse may have left the model.
  TVector3f target{};
  // With grabbed (10,0,0), ViewDir (0,0,1) and an end ray from (13,2,50) along (0,0,-1), the
  // target is (13,2,0), so the grabbed point moves by (3,2,0) and keeps its depth.
  if (!LinePlaneIntersect3f(ptMouseEnd, vMouseEnd, grabbed, ViewDir, target)) return nullptr;
  auto morph = std::make_unique<TniMorph_PointToPoint>();
  morph->SourcePoint = grabbed;
  morph->DestinationPoint = target;
  morph->SetRadius(Radius);
  return morph;
}

// ---- Feature

TOModifySilhouetteFeature::TOModifySilhouetteFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OModifySilhouette_str_Error1", "Unable to modify silhouette") {}

TOModifySilhouetteFeature::~TOModifySilhouetteFeature() = default;

std::unique_ptr<TSysSplineList> TOModifySilhouetteFeature::GetSilhouettes(TSysModel& model, const TVector3f& viewDir) {
  return std::unique_ptr<TSysSplineList>(
      SilhouetteEdges(model, viewDir, /*IncludeOpenEdges=*/false, nullptr, nullptr, 0, 100));
}

void TOModifySilhouetteFeature::ApplyItem(const TModifySilhouetteItem& item) {
  TSysModel* output = OutputMesh();
  if (!output) return;
  // Taken from the output as it stands now, with the earlier items already applied, not from the
  // input.
  std::unique_ptr<TSysSplineList> outline = GetSilhouettes(*output, item.ViewDir);
  if (!outline) return;
  TVector3f grabbed{};
  // A distance of a million or more counts as no hit, and the item is dropped without touching the
  // model.
  if (NearestSplinePointToRay(*outline, item.ptMouseStart, item.vMouseStart, grabbed) >= 1e6f) return;
  std::unique_ptr<TniMorph_PointToPoint> morph = item.MorphFor(grabbed);
  if (!morph) return;
  morph->MorphModel(*output);
  // Reached only after a morph has run, so a skipped item leaves the tree state unchanged.
  if (TAssemblyForm* document = GetAssemblyForm()) document->IncTreeStateCounter();
}

void TOModifySilhouetteFeature::PreviewModel(const TModifySilhouetteItem& item, TSysModel& source,
                                             const TVector3f& grabbed) {
  TSysModel* output = OutputMesh();
  std::unique_ptr<TniMorph_PointToPoint> morph = item.MorphFor(grabbed);
  if (!output || !morph) return;
  // Reads from the source and writes to the output, so repeated previews of one drag do not add up
  // as long as the two are different models.
  morph->MorphModelInto(source, *output);
  output->RenderInvalid = 1;
  if (TAssemblyForm* document = GetAssemblyForm()) document->IncTreeStateCounter();
}

void TOModifySilhouetteFeature::PreviewSplines(const TModifySilhouetteItem& item, const TSysSplineList& splines,
                                               const TVector3f& grabbed, TSysSplineList& target) {
  std::unique_ptr<TniMorph_PointToPoint> morph = item.MorphFor(grabbed);
  if (!morph) return;
  // Source and target are walked in step and the shorter one ends the walk, for splines as for
  // points; target points beyond that keep their positions.
  TSysSpline* out = target.FirstSpline;
  for (const TSysSpline* s : splines) {
    if (!out) return;
    TSysVertex* q = out->FirstPoint;
    for (TSysVertex* p : s->Points()) {
      if (!q) break;
      // Apply changes its argument, so it gets a copy and the source spline stays as it was.
      TVector3f moved = p->Position();
      morph->Apply(moved);
      q->SetPosition(moved);
      q = q->Next;
    }
    // Comes after the points are set, so that nothing derived from the old positions is kept.
    out->Invalidate();
    out = out->NextSpline;
  }
}

void TOModifySilhouetteFeature::AddItem(std::unique_ptr<TModifySilhouetteItem> item) {
  // A null item is dropped here because ApplyItems and SaveToStream dereference every entry
  // unchecked.
  if (item) Items.push_back(std::move(item));
}

void TOModifySilhouetteFeature::ApplyItems() {
  TGauge* gauge = GetGauge();
  const int32_t low = GetProgressMin(), high = GetProgressMax();
  if (gauge) gauge->SetProgress(low);
  const size_t n = Items.size();
  for (size_t k = 1; k <= n; ++k) {
    // Progress moves before the item is applied: three items over 0 to 100 show 33, 67 and 100.
    // With no items the loop is not entered, so there is no division by zero.
    if (gauge) gauge->SetProgress(low + static_cast<int32_t>(std::lround(static_cast<double>(high - low) * k / n)));
    ApplyItem(*Items[k - 1]);
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  }
  if (gauge) gauge->SetProgress(high);
}

void TOModifySilhouetteFeature::Rebuild() {
  // The parameter is unused because ApplyItem fetches the same model through OutputMesh.
  RebuildOutput([this](TSysModel& /*output*/) { ApplyItems(); });
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

// ---- Persistence

void TOModifySilhouetteFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kOModifySilhouetteFeatureBlockVersion, [this](TStream& data) {
    TByteWriter out(data);
    // The count precedes the items so that the loader can check the size: three items take 4 + 3 *
    // 64 = 196 bytes. The field order must match LoadFromStream.
    out.WriteU32(static_cast<uint32_t>(Items.size()));
    for (const auto& item : Items) {
      out.WriteF32(item->Radius);
      WriteStreamVector(out, item->ViewDir);
      WriteStreamVector(out, item->ptMouseStart);
      WriteStreamVector(out, item->vMouseStart);
      WriteStreamVector(out, item->ptMouseEnd);
      WriteStreamVector(out, item->vMouseEnd);
    }
    out.Flush();
  });
}

void TOModifySilhouetteFeature::LoadFromStream(TStream& stream) {
  // Cleared before the block is looked for, so a record without one leaves no items.
  ClearItems();
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader in(data);
    if (in.Remaining() < 4) return;
    // The size check below multiplies in 64 bits, so even the largest count cannot wrap round and
    // pass as a small one.
    const uint32_t count = in.ReadU32();
    // A count the block cannot hold is damage: no item is taken.
    if (in.Remaining() < count * kItemBytes) return;
    for (uint32_t i = 0; i < count; ++i) {
      auto item = std::make_unique<TModifySilhouetteItem>();
      item->Radius = in.ReadF32();
      item->ViewDir = ReadStreamVector(in);
      item->ptMouseStart = ReadStreamVector(in);
      item->vMouseStart = ReadStreamVector(in);
      item->ptMouseEnd = ReadStreamVector(in);
      item->vMouseEnd = ReadStreamVector(in);
      Items.push_back(std::move(item));
    }
  });
}

void TOModifySilhouetteFeature::WriteToXML(pugi::xml_node node) const {
  pugi::xml_node list = node.append_child("Property");
  list.append_attribute("name") = "ModifySilhouetteItems";
  for (const auto& item : Items) XMLWriteObject(list, "ModifySilhouetteItem", item.get(), /*utf8=*/true);
}

void TOModifySilhouetteFeature::ReadFromXML(pugi::xml_node node) {
  ClearItems();
  const pugi::xml_node list = XMLFindNamedChild(node, "ModifySilhouetteItems");
  if (!list) return;
  for (pugi::xml_node child : list.children()) {
    // Skips text and comment nodes; an element is read as an item whatever its name.
    if (child.type() != pugi::node_element) continue;
    auto item = std::make_unique<TModifySilhouetteItem>();
    XMLReadExistingObject(child, item.get(), TModifySilhouetteItem::StaticClassInfo(), /*utf8=*/true);
    Items.push_back(std::move(item));
  }
}

void RegisterModifySilhouetteFeature() {
  RegisterFeatureClass("TOModifySilhouetteFeature",
                       [](TAssyForm* d) { return std::make_unique<TOModifySilhouetteFeature>(d); });
}

namespace {
// Registers the class with the feature factory during static initialisation.
const bool kOModifySilhouetteFeatureRegistered = (RegisterModifySilhouetteFeature(), true);
}  // namespace
