/*
 * Rebuilds, stores and reloads one custom-shape step of the feature tree. A rebuild starts from a
 * fresh copy of the input model in the output mesh, and the component then works on that copy in
 * place. The component holds the pick slots and the live shell tag, so the stream and XML code
 * here reads and writes its data directly. The shell tag also has a copy in the feature, which the
 * getter, the setter, saving and loading bring back in line with the component.
 */
#include "hearing/placement/OBoolShapesFeatureUnit.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOBoolShapesFeature);

namespace {

constexpr const char* kErrorKey = "OBoolShapesFeature_str_Error1";
constexpr const char* kErrorText = "Unable to perform BoolShapes:";
constexpr int32_t kSlots = TwyCustomBoolShapesXMLComponentA::SelectionCount;
constexpr int32_t kVectorBytes = 12;

// The order of these cases is the storage order of a slot in both the tree record and the XML
// list, so changing it would misread existing files.
TVector3f* SlotVector(TBoolShapeSelection& s, int32_t k) {
  switch (k) {
    case 0:
      return &s.RayOrigin;
    case 1:
      return &s.RayDirection;
    case 2:
      return &s.PickedPoint;
    default:
      return &s.RightDirection;
  }
}

}  // namespace

TOBoolShapesFeature::TOBoolShapesFeature(TAssemblyForm* document)
    : TOFeature(document), Component(std::make_unique<TwyCustomBoolShapesXMLComponentA>()) {
  ShellTagCopy = Component->ShellTag;
}

TOBoolShapesFeature::~TOBoolShapesFeature() = default;

// Null when there is no output model or it is of another class; Rebuild then reports failure
// instead of running.
TSysModel* TOBoolShapesFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

std::string TOBoolShapesFeature::GetShellTag() const {
  ShellTagCopy = Component->ShellTag;
  return ShellTagCopy;
}

void TOBoolShapesFeature::SetShellTag(const std::string& value) {
  ShellTagCopy = value;
  Component->ShellTag = value;
}

void TOBoolShapesFeature::SetquenceID(int32_t value) { SequenceID = std::to_string(value); }

bool TOBoolShapesFeature::RunComponent() {
  Component->IModel = FInputModel;
  Component->OModel = OutputMesh();
  Component->SequenceID = SequenceID;
  return Component->Execute() != -1;
}

// Without an order the restrictions are tested against an empty ear record. The current sequence
// is kept even when it is not active; the Active flag counts only in the search for a replacement,
// where list order decides.
void TOBoolShapesFeature::SelectSequenceForOrder() {
  THearingInstrumentMaterialsFile* materials = Component->GetMaterialsFile();
  if (materials == nullptr || materials->GetCustomShapes() == nullptr) return;
  const THNItem_Ear noOrder;
  const THNItem_Ear& ear = Ear != nullptr ? *Ear : noOrder;
  TCustomShapesList& list = *materials->GetCustomShapes();
  auto offered = [&](const TSequence& s) { return s.GetRestriction()->IsSatisfied(ear, *materials); };
  if (const TSequence* current = list.FindSequence(SequenceID); current != nullptr && offered(*current)) return;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TSequence* s = list.GetSequence(i);
    if (s->Active && offered(*s)) {
      SequenceID = s->ID;
      return;
    }
  }
}

void TOBoolShapesFeature::Rebuild() {
  TOFeature::Rebuild();
  TSysModel* output = OutputMesh();
  TAssemblyForm* document = GetAssemblyForm();
  try {
    if (!BeginRebuildSync(3)) return;
    if (output != nullptr) {
      // Starting again from the input keeps shapes of an earlier run from piling up. When both are
      // the same object there is nothing to copy.
      if (FInputModel != nullptr && FInputModel != output) output->Assign(*FInputModel);
      if (!Interactive) SetRebuildSucceeded(RunComponent());
      output->RenderInvalid = 1;
    } else {
      SetRebuildSucceeded(false);
    }
    if (document != nullptr) document->InvalidateView();
    // Reached only when nothing was thrown.
    EndRebuildSync(3);
  } catch (const EAbort&) {
    SetRebuildSucceeded(false);
    throw;
  } catch (const std::exception& e) {
    SetRebuildSucceeded(false);
    // The component may have stopped halfway, so the output goes back to the plain input.
    if (output != nullptr && FInputModel != nullptr && FInputModel != output) output->Assign(*FInputModel);
    std::string prefix = "Unable to perform BoolShapes: ";
    if (document != nullptr) {
      document->GetText(kErrorKey, kErrorText, prefix);
      // The registered text ends at its colon, so the space before the exception's message is
      // added here.
      prefix += " ";
    }
    throw Exception(prefix + e.what());
  }
}

void TOBoolShapesFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) document->RegisterText(kErrorKey, kErrorText, filter);
}

// ---- Tree file and XML

void TOBoolShapesFeature::SaveToStream(TStream& stream) {
  ShellTagCopy = Component->ShellTag;
  const int64_t start = stream.GetPosition();
  {
    TByteWriter w(stream);
    // Holds the place of the length, which is known only once the rest is written.
    w.WriteU16(0);
    w.WriteU16(kRecordVersion);
    // The properties go straight to the stream, so the header has to be there before them.
    w.Flush();
  }
  WritePublishedProperties(stream);
  {
    // All 21 slots: the last one is a pick slot like the others.
    TByteWriter w(stream);
    w.WriteU32(kSlots);
    for (TBoolShapeSelection& s : Component->Selections)
      for (int32_t k = 0; k < 4; ++k) WriteVector3f(w, *SlotVector(s, k));
    w.Flush();
  }
  const int64_t end = stream.GetPosition();
  // The length counts its own two bytes and must fit 16 bits. The slots alone take 4 + 21 * 4 * 12
  // = 1012 bytes; the strings make up the variable part.
  if (end - start > 0xFFFF) throw EWriteError("The bool-shape feature's record is too long to be saved");
  stream.SetPosition(start);
  TByteWriter w(stream);
  w.WriteU16(static_cast<uint16_t>(end - start));
  w.Flush();
  // Back to the end, so that whatever is saved next follows the record.
  stream.SetPosition(end);
}

void TOBoolShapesFeature::LoadFromStream(TStream& stream) {
  const int64_t start = stream.GetPosition();
  uint16_t length = 0;
  {
    TByteReader r(stream);
    length = r.ReadU16();
  }
  if (length > stream.GetSize() - start) throw EReadError("The bool-shape feature's record passes the end of its data");
  const int64_t end = start + length;
  if (length > 2) {
    uint16_t version = 0;
    {
      TByteReader r(stream);
      version = r.ReadU16();
    }
    if (version == 1 || version == 2) {
      ReadPublishedProperties(stream, end);
      const int32_t vectors = version == 1 ? 3 : 4;
      const int64_t slotsAt = stream.GetPosition() + 4;
      TByteReader r(stream);
      const uint32_t count = r.ReadU32();
      // Multiplied in 64 bits so that a huge count cannot wrap round and pass. 21 slots need 1008
      // bytes in version 2 and 756 in version 1. A negative remainder is raised to 0 before the
      // unsigned cast.
      if (static_cast<uint64_t>(count) * vectors * kVectorBytes >
          static_cast<uint64_t>(std::max<int64_t>(end - slotsAt, 0)))
        throw EReadError("The bool-shape feature's selections pass the end of its record");
      for (uint32_t i = 0; i < count; ++i) {
        TBoolShapeSelection read;
        // Stands for the fourth vector, which version 1 lacks.
        read.RightDirection = {0, 1, 0};
        for (int32_t k = 0; k < vectors; ++k) *SlotVector(read, k) = ReadVector3f(r);
        // Slots beyond the 21 are read and dropped; with fewer stored, the remaining ones keep
        // their values.
        if (i < static_cast<uint32_t>(kSlots)) Component->Selections[i] = read;
      }
    }
  }
  // Skips what was not read, including the whole body of a record with another version number.
  stream.SetPosition(end);
  Component->ShellTag = ShellTagCopy;
}

void TOBoolShapesFeature::WriteToXML(pugi::xml_node node) const {
  pugi::xml_node list = node.append_child("List");
  list.append_attribute("name") = "Selections";
  for (TBoolShapeSelection& s : Component->Selections)
    for (int32_t k = 0; k < 4; ++k) XMLWriteVector3f(list, "", *SlotVector(s, k));
}

// Vectors are matched by position alone: element 6 is slot 6 / 4 = 1, vector 6 % 4 = 2, its
// PickedPoint. Without the list the selections stay as they are.
void TOBoolShapesFeature::ReadFromXML(pugi::xml_node node) {
  pugi::xml_node list = XMLFindNamedChild(node, "Selections");
  if (!list || std::string(list.name()) != "List") return;
  int32_t k = 0;
  for (pugi::xml_node child : list.children()) {
    if (child.type() != pugi::node_element) continue;
    const int32_t slot = k / 4;
    if (std::string(child.name()) == "Vector" && slot < kSlots) {
      TVector3f v{0, 0, 0};
      float c[3] = {0, 0, 0};
      const char* names[3] = {"x", "y", "z"};
      // A coordinate that does not parse becomes 0 and the others are kept.
      for (int i = 0; i < 3; ++i)
        if (!XMLStrToSingle(child.attribute(names[i]).value(), c[i])) c[i] = 0;
      v = {c[0], c[1], c[2]};
      *SlotVector(Component->Selections[static_cast<size_t>(slot)], k % 4) = v;
    }
    // Elements with another name count too, so those after them keep their slots.
    ++k;
  }
}

void RegisterBoolShapesFeature() {
  RegisterFeatureClass("TOBoolShapesFeature", [](TAssyForm* d) { return std::make_unique<TOBoolShapesFeature>(d); });
}

WB_LINKED_REGISTRAR(OBoolShapesFeatureUnit, RegisterBoolShapesFeature());
