/*
 * Keeps a vent path drawn by the user, two linked model nodes and a choice from a vent list, and
 * turns them into the output model. LinkFeature fills the two slots; FinishPath colours, projects
 * and closes the path, and AutoGeneratePoints resamples it only once it is closed. Rebuild hands
 * path, vent and both models to a temporary vent component and copies the body it returns into the
 * output. The vent list is loaded on demand and shared by these steps. Loading a stream yields
 * only document indices for the links, so ResolveReferences has to run before the slots hold nodes
 * again.
 */
#include "hearing/shell/SPlaceVentFeatureUnit.h"

#include <GL/gl.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/SplineRecordUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/qeVentComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"
#include "tools/PlaneControl.h"

WB_REGISTER_CLASS(TSPlaceVentFeature);

namespace {

constexpr uint16_t kPlaceVentLinkCount = 2;

// The lists the vent component fills while it builds; the feature keeps
// none of them.
struct TPlaceVentWork {
  TPlaneControlList Controls;
  TSysSpline PlanePoints;
  TSysSplineList Display;
  TSysSplineList Start3D;
  TSysSplineList End3D;

  // The component receives the addresses of these members, so the work object must stay in place
  // while the component builds.
  void Attach(TqeVentComponentB& c) {
    c.PlaneControls = &Controls;
    c.PlanePoints = &PlanePoints;
    c.SectionDisplay = &Display;
    c.StartSplines3D = &Start3D;
    c.EndSplines3D = &End3D;
  }
};

// Low byte first: bytes 02 00 give 2, and FF FF gives 0xFFFF, which ReadClassData turns into link
// index -1.
uint16_t PlaceVentReadU16(TStream& s) {
  if (s.Remaining() < 2) throw EReadError("The place-vent block ends inside its links");
  uint8_t b[2];
  s.ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void PlaceVentWriteU16(TStream& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
  s.WriteBuffer(b, 2);
}

}  // namespace

void TSPlaceVentFeature::DeclareProperties(TPropertyTable<TSPlaceVentFeature>& p) {
  WB_PROPERTY(SelectedVentID);
  WB_PROPERTY(VentXMLFileName);
  WB_PROPERTY_RO(Spline);
}

// FPath must exist before the body runs, because Initialize dereferences it.
TSPlaceVentFeature::TSPlaceVentFeature(TAssemblyForm* document)
    : TSFeature(document), FPath(std::make_unique<TSysSpline>()) {
  Initialize();
}

// The base unlinks both slots' nodes.
TSPlaceVentFeature::~TSPlaceVentFeature() = default;

void TSPlaceVentFeature::Initialize() {
  TSysSpline& p = *FPath;
  p.SetSplineParameter(0.25f);
  p.SetRadius(0.1f);
  p.PointSize = 0.25f;
  p.UseVertexColor = true;
  p.DragStartPointFixed = true;
  p.DragEndPointFixed = true;
  // The path starts open: AutoGeneratePoints leaves it alone until FinishPath(true) sets this
  // flag.
  p.AllSet = false;
  SolidModel = false;
  FHasVent = false;
}

// ---- The vent list

void TSPlaceVentFeature::SetVentXMLFileName(std::string value) {
  VentXMLFileName = std::move(value);
  // LoadVentList returns at once while a list exists, so the old one has to go first. An empty
  // name or a missing file then leaves no list at all.
  FVentList.reset();
  LoadVentList();
}

// Rebuild, AutoGeneratePoints and FinishPath call this before SelectedVent, so a file that turns
// up after its name was set is still picked up. A loaded list is kept even if the file changes;
// setting the name again rereads it.
void TSPlaceVentFeature::LoadVentList() {
  if (FVentList || VentXMLFileName.empty()) return;
  std::error_code error;
  // With the error argument, a path that cannot be examined counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(VentXMLFileName, error)) return;
  try {
    FVentList = std::make_unique<TCustomVentsXML>(VentXMLFileName);
  } catch (const std::exception&) {
    // A file that cannot be read gives no list: the vent stays empty.
    FVentList.reset();
  }
}

TVentItem* TSPlaceVentFeature::SelectedVent() const {
  return FVentList ? FVentList->FindVent(SelectedVentID) : nullptr;
}

// ---- Links

TSysModel* TSPlaceVentFeature::SlotModel(size_t slot) const {
  return FLinks[slot] ? FLinks[slot]->GetModel() : nullptr;
}

void TSPlaceVentFeature::SetSlot(size_t slot, TPModelFeature* node) {
  // The old node is released before the new one is accepted, so a refused link leaves the slot
  // empty rather than back on the old node. A null node just clears the slot.
  if (TPModelFeature* old = FLinks[slot]; old && old != node) old->RemoveDependantFeature(this);
  // A link that would close a cycle is not made.
  FLinks[slot] = node && node->AddDependantFeature(this) != 0 ? node : nullptr;
}

void TSPlaceVentFeature::LinkFeature(TFeature* feature) {
  auto* node = dynamic_cast<TPModelFeature*>(feature);
  if (!node) return;
  // With A and B linked, linking C gives A and C. If slot 0 was emptied meanwhile, C goes there
  // and B stays.
  SetSlot(FLinks[0] ? 1 : 0, node);
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TSPlaceVentFeature::UnlinkFeature(TFeature* feature) {
  TSFeature::UnlinkFeature(feature);
  // Both slots are checked because the same node may fill both.
  for (TPModelFeature*& link : FLinks)
    if (link && link == feature) link = nullptr;
}

// An empty slot answers its pending index, so saving between loading and ResolveReferences writes
// the stored links back unchanged. A linked node without a document, or with an index outside 0 to
// 0x7FFF, gives -1, saved as 0xFFFF.
int16_t TSPlaceVentFeature::LinkIndex(size_t slot) const {
  TAssemblyForm* document = GetAssemblyForm();
  if (!FLinks[slot] || !document) return FLinks[slot] ? -1 : FPendingLinks[slot];
  const int32_t index = document->GetFeatureIndex(FLinks[slot]);
  return index < 0 || index > 0x7FFF ? int16_t(-1) : static_cast<int16_t>(index);
}

void TSPlaceVentFeature::ResolveReferences() {
  TSFeature::ResolveReferences();
  TAssemblyForm* document = GetAssemblyForm();
  // The pending indices survive here, so a later call with a document can still resolve them.
  if (!document) return;
  for (size_t slot = 0; slot < FLinks.size(); ++slot) {
    const int16_t index = FPendingLinks[slot];
    // Cleared once used: a second call does not link again, and a slot emptied later is saved as
    // none instead of with its old index.
    FPendingLinks[slot] = -1;
    if (index < 0) continue;
    if (auto* node = dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index))) SetSlot(slot, node);
  }
}

// ---- The stream

void TSPlaceVentFeature::SaveToStream(TStream& stream) {
  TSFeature::SaveToStream(stream);
  SavePropertyBlock(stream, kBlockVersion, [this](TStream& data) {
    // ReadClassData relies on this order: spline, link count, then the indices.
    WriteSplineToStream(*FPath, data, kSplineRecordVersion);
    PlaceVentWriteU16(data, kPlaceVentLinkCount);
    for (size_t slot = 0; slot < FLinks.size(); ++slot) PlaceVentWriteU16(data, static_cast<uint16_t>(LinkIndex(slot)));
  });
}

void TSPlaceVentFeature::LoadFromStream(TStream& stream) {
  TSFeature::LoadFromStream(stream);
  LoadPropertyBlock(stream, [this](uint16_t, TStream& data) { ReadClassData(data); });
}

void TSPlaceVentFeature::ReadClassData(TStream& data) {
  // Read into a fresh path so that a damaged block leaves the old one.
  auto path = std::make_unique<TSysSpline>();
  std::array<int16_t, 2> links{-1, -1};
  // A block that ends after the properties skips this part, which leaves an empty path and both
  // links at -1 to replace the current state.
  if (data.Remaining() > 0) {
    ReadSplineFromStream(*path, data, kSplineRecordVersion);
    const uint16_t count = PlaceVentReadU16(data);
    if (data.Remaining() < 2 * static_cast<int64_t>(count))
      throw EReadError("The place-vent block holds fewer links than it counts");
    for (uint16_t i = 0; i < count; ++i) {
      const auto index = static_cast<int16_t>(PlaceVentReadU16(data));
      // Links beyond the second are read and dropped; with a count of 1 the second stays -1.
      if (i < links.size()) links[i] = index;
    }
  }
  while (FPath->PointCount > 0) FPath->DeleteVertex(FPath->FirstPoint);
  // Points are copied into the existing spline, so references from GetPath stay valid and the
  // settings made by Initialize remain. Only positions, colours and AllSet are taken from the
  // record.
  for (TSysVertex* v : path->Points()) FPath->AddPoint(v->Position())->VertexColor = v->VertexColor;
  FPath->AllSet = path->AllSet && FPath->PointCount > 0;
  FPendingLinks = links;
}

// ---- Rebuild

void TSPlaceVentFeature::Rebuild() {
  TSFeature::Rebuild();
  BeginRebuild(1);
  // Failure is the default, so a missing output, document or linked model needs no branch of its
  // own.
  SetRebuildSucceeded(false);
  TAssemblyForm* document = GetAssemblyForm();
  if (FOutputModel) {
    FOutputModel->Clear();
    TSysModel* outer = SlotModel(0);
    TSysModel* second = SlotModel(1);
    if (document && outer && second) {
      try {
        LoadVentList();
        for (TSysModel* m : {outer, second}) {
          m->BuildVertexFacetLinks(true);
          m->FindBoundaries();
        }
        TqeVentComponentB component;
        TPlaceVentWork work;
        work.Attach(component);
        component.IModel = outer;
        component.OModel = FOutputModel;
        component.SolidModel = SolidModel;
        component.VentSpline = FPath.get();
        component.ApplyStartFillet = false;
        component.ApplyEndFillet = false;
        component.Vent = SelectedVent();
        FHasVent = component.Vent != nullptr;
        if (FHasVent) {
          component.ReferenceModel = outer;
          TSysModel* built = nullptr;
          component.BuildVent(built, second);
          // Takes ownership of the returned body, so it is freed even if Assign throws. With no
          // body the output stays empty, yet the rebuild counts as succeeded.
          std::unique_ptr<TSysModel> body(built);
          FOutputModel->Clear();
          if (body) FOutputModel->Assign(*body);
          FOutputModel->Color = kBodyColour;
        } else {
          FOutputModel->Clear();
        }
        SetRebuildSucceeded(true);
      } catch (const EAbort&) {
        // An abort is passed on to the caller instead of being recorded as a failed build like
        // other exceptions.
        throw;
      } catch (const std::exception&) {
        // The failure marks the rebuild; the source has no message of its own.
        SetRebuildSucceeded(false);
      }
    }
    // Set after failures too, because the Clear above has already changed the model.
    FOutputModel->RenderInvalid = 1;
  }
  // The model node below shows the body.
  if (TFeatureTreeItem* item = GetTreeItem())
    if (TFeatureTreeItem* child = item->GetFirstChild())
      if (auto* node = dynamic_cast<TPModelFeature*>(child->GetData())) node->SetVisible(true);
  if (document) document->InvalidateView();
  EndRebuild(1);
}

// ---- The path

void TSPlaceVentFeature::AutoGeneratePoints() {
  LoadVentList();
  TqeVentComponentB component;
  TPlaceVentWork work;
  work.Attach(component);
  component.IModel = SlotModel(0);
  component.OModel = FOutputModel;
  component.SolidModel = SolidModel;
  component.VentSpline = FPath.get();
  component.Vent = SelectedVent();
  component.ReferenceModel = SlotModel(0);
  // Resampling needs a closed path of at least two points. It works on FPath itself, so the new
  // points replace the drawn ones; no rebuild is started here.
  if (component.ReferenceModel && FPath->AllSet && FPath->PointCount > 1)
    component.AutoGeneratePoints(kAutoPointSpacing);
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

void TSPlaceVentFeature::FinishPath(bool closing) {
  LoadVentList();
  TSysModel* surface = SlotModel(0);
  if (!surface || !FVentList) return;
  // Repainting all points first removes the end colour from earlier ends when the path has grown
  // since it was last closed.
  for (TSysVertex* v : FPath->Points()) v->VertexColor = kPathPointColour;
  const TVentItem* vent = SelectedVent();
  // An unknown vent ID skips only the projection; the path is still coloured and can still be
  // closed.
  if (vent && !vent->SoundBore && FPath->PointCount > 0) {
    FPath->ProjectPoints(surface, false, false);
    FPath->UpdateLength(surface);
  }
  // A single point is both first and last and can be closed, though AutoGeneratePoints still
  // refuses it.
  if (closing && FPath->PointCount > 0) {
    FPath->FirstPoint->VertexColor = kPathEndColour;
    FPath->LastPoint->VertexColor = kPathEndColour;
    FPath->AllSet = true;
  }
}

std::unique_ptr<TSysSpline> TSPlaceVentFeature::CopyOfPath() const {
  if (FPath->PointCount == 0) return nullptr;
  return std::unique_ptr<TSysSpline>(TSysSpline::CreateCopy(*FPath, /*CopyModel=*/false));
}

// ---- Drawing and language

void TSPlaceVentFeature::OpenGLDraw(int32_t mode) {
  TSFeature::OpenGLDraw(mode);
  if (mode != 0 || FPath->PointCount == 0) return;
  TVector3f view{0, 0, -1};
  TAssemblyForm* document = GetAssemblyForm();
  if (document) document->GetViewDirection(view);
  FPath->Draw(view, 0, false, 1, 0, nullptr);
  FPath->DrawPoints();
}

void TSPlaceVentFeature::RegisterLanguageKeys(const std::string& filter) {
  TSFeature::RegisterLanguageKeys(filter);
  // Without an open editor one is made only to register its texts.
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || GetForm()) return;
  // The temporary editor lives only until the end of this statement.
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), document))
    editor->RegisterLanguageKeys(filter);
}

void RegisterPlaceVentFeature() {
  RegisterFeatureClass("TSPlaceVentFeature", [](TAssyForm* d) { return std::make_unique<TSPlaceVentFeature>(d); });
}

WB_LINKED_REGISTRAR(SPlaceVentFeatureUnit, RegisterPlaceVentFeature());
