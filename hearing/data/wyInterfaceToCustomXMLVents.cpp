/*
 * Loads the vent and sound-bore sections of a customisation file into owned records and writes
 * them back. The constructors parse the file and pass it to ReadSection, which fills a record from
 * each element of the "Vent" run and lets ReadVentData build the cross-section object that the
 * "Type" attribute selects. Saving parses the file again, rebuilds only the one section in that
 * document and stores the whole. Both sections share the same list and the same read and write
 * paths, differing in the element name. The kind table and SectionType map names to classes in
 * opposite directions, so they have to agree.
 */
#include "hearing/data/wyInterfaceToCustomXMLVents.h"

#include <pugixml.hpp>

#include "foundation/util/FileUtils.h"
#include "hearing/data/voItemListUnit.h"
#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TVentData);
WB_REGISTER_CLASS(TStandardVentData);
WB_REGISTER_CLASS(TTrenchVentData);
WB_REGISTER_CLASS(THalfVentData);
WB_REGISTER_CLASS(TIROSVentData);
WB_REGISTER_CLASS(TTubeVentData);
WB_REGISTER_CLASS(TVentProfileItem);
WB_REGISTER_CLASS(TCollectionVentData);
WB_REGISTER_CLASS(TVentItem);
WB_REGISTER_CLASS(TCustomVentsXML);
WB_REGISTER_CLASS(TCustomSoundBoresXML);

namespace {

// The "Type" of each kind in the section; tube and base data have none.
struct TVentDataKind {
  const char* Type;
  // Each call gives the caller a new object with its class's defaults, such as a Diameter of 2.0
  // for "Standard" but 0 for "Trench".
  std::unique_ptr<TVentData> (*Make)();
};

template <class T>
std::unique_ptr<TVentData> MakeData() {
  return std::make_unique<T>();
}

// A kind added here needs its line in SectionType as well; otherwise it could be read but would be
// written without its data, and CopyVentData would fall back to the base class.
const TVentDataKind kSectionKinds[] = {
    {"Standard", &MakeData<TStandardVentData>}, {"Trench", &MakeData<TTrenchVentData>},
    {"Half", &MakeData<THalfVentData>},         {"Collection", &MakeData<TCollectionVentData>},
    {"IROS", &MakeData<TIROSVentData>},
};

// The section "Type" of a vent-data object; nullptr for kinds the section
// does not hold.
const char* SectionType(const TVentData& data) {
  // typeid matches the exact class, so an object of a further derived class is not stored under
  // its parent's name.
  if (typeid(data) == typeid(TStandardVentData)) return "Standard";
  if (typeid(data) == typeid(TTrenchVentData)) return "Trench";
  if (typeid(data) == typeid(THalfVentData)) return "Half";
  if (typeid(data) == typeid(TCollectionVentData)) return "Collection";
  if (typeid(data) == typeid(TIROSVentData)) return "IROS";
  return nullptr;
}

// The published values of an object as "Property" elements, without the
// class's own list hooks.
void WriteValues(const TObject& obj, pugi::xml_node node) {
  // Write-only properties have no value to fetch: HollinID is skipped here, and the identifier is
  // stored under ID alone.
  for (const TPropInfo* prop : obj.ClassType()->Properties())
    if (prop->Readable) WritePropertyToXML(obj, *prop, node, /*utf8=*/true);
}

// The profiles of a collection vent in the element form. Points come from
// the vent's profiles file, read once for all its profiles; its message, if
// any, is repeated for every profile that refers to it.
void ReadElementProfiles(TCollectionVentData& data, pugi::xml_node dataNode) {
  pugi::xml_node list = CustomXMLField(dataNode, "ProfileList");
  // Without the element form the profiles of the list form stay.
  if (!list) return;
  // Reading the published values may already have filled the list from the list form; clearing it
  // keeps the two forms from adding up.
  data.ClearProfiles();
  std::unique_ptr<T2DProfilesXML> profiles;
  for (pugi::xml_node element : CustomXMLRun(list, "Profile")) {
    auto item = std::make_unique<TVentProfileItem>();
    ReadPublishedProperties(*item, element, /*utf8=*/true);
    // ProfilesFile must have been read by now. When the file does not exist, the profile is still
    // added, with its values but no points.
    if (FileExists(data.ProfilesFile)) {
      if (!profiles)
        profiles = std::make_unique<T2DProfilesXML>(data.ProfilesFile);
      else if (!profiles->LoadError().empty())
        ShowMessageWide(profiles->LoadError());
      if (const T2DProfileItem* found = profiles->FindProfile(item->RefName))
        for (int32_t i = 0; i < found->PointCount(); ++i) {
          const TVector3fClass* p = found->GetPoint(i);
          // The coordinates are copied because the profiles file object, which holds the
          // originals, is gone when this function returns.
          item->AddPoint({p->X, p->Y, p->Z});
        }
    }
    data.AddProfile(std::move(item));
  }
}

void ReadVentData(TVentItem& vent, pugi::xml_node ventNode) {
  pugi::xml_node dataNode = CustomXMLField(ventNode, "VentData");
  // No "VentData" element means a standard cross-section with the default Diameter of 2.0, whereas
  // an element of unknown "Type" leaves VentData null.
  if (!dataNode) {
    vent.VentData = std::make_unique<TStandardVentData>();
    return;
  }
  std::string type = dataNode.attribute("Type").value();
  std::unique_ptr<TVentData> data;
  for (const TVentDataKind& kind : kSectionKinds)
    if (type == kind.Type) data = kind.Make();
  if (!data) return;
  ReadPublishedProperties(*data, dataNode, /*utf8=*/true);
  // This comes after the published values because the profiles need ProfilesFile to find their
  // points.
  if (auto* collection = dynamic_cast<TCollectionVentData*>(data.get())) ReadElementProfiles(*collection, dataNode);
  vent.VentData = std::move(data);
}

void WriteVent(const TVentItem& vent, pugi::xml_node section) {
  pugi::xml_node ventNode = section.append_child("Vent");
  WriteValues(vent, ventNode);
  if (!vent.VentData) return;
  const char* type = SectionType(*vent.VentData);
  if (!type) return;
  pugi::xml_node dataNode = ventNode.append_child("VentData");
  dataNode.append_attribute("Type") = type;
  WriteValues(*vent.VentData, dataNode);
  // Only the element form: a collection written with both forms would read
  // back with every profile twice.
  if (const auto* collection = dynamic_cast<const TCollectionVentData*>(vent.VentData.get())) {
    pugi::xml_node list = dataNode.append_child("ProfileList");
    for (int32_t i = 0; i < collection->ProfileCount(); ++i)
      WriteValues(*collection->GetProfile(i), list.append_child("Profile"));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Vent data

void TVentData::Assign(const TPersistent& source) {
  // The source has to be of this object's own class or derived from it: a THalfVentData given to a
  // TTrenchVentData changes nothing, although both have a Diameter.
  if (&source != this && source.InheritsFrom(*ClassType())) TVirtualPersistent::Assign(source);
}

TVector3fClass* TVentProfileItem::GetPoint(int32_t index) const {
  return index >= 0 && index < points_.Count() ? points_.GetItem(index) : nullptr;
}

void TVentProfileItem::ClearPoints() { points_.Clear(); }

void TVentProfileItem::AddPoint(std::unique_ptr<TVector3fClass> point) {
  // The list owns its points, so release hands the object over. Null is dropped, which lets the
  // loops over PointCount use GetPoint without a check.
  if (point) points_.Add(point.release());
}

void TVentProfileItem::AddPoint(const TVector3f& point) {
  auto p = std::make_unique<TVector3fClass>();
  p->X = point.X;
  p->Y = point.Y;
  p->Z = point.Z;
  AddPoint(std::move(p));
}

void TVentProfileItem::Assign(const TPersistent& source) {
  // The test has to precede ClearPoints, or assigning a profile to itself would lose its points.
  if (&source == this) return;
  ClearPoints();
  const auto* s = dynamic_cast<const TVentProfileItem*>(&source);
  if (!s) return;
  RefName = s->RefName;
  ProfilePositionType = s->ProfilePositionType;
  Position = s->Position;
  for (int32_t i = 0; i < s->PointCount(); ++i) {
    const TVector3fClass* p = s->GetPoint(i);
    AddPoint({p->X, p->Y, p->Z});
  }
}

TVentProfileItem* TCollectionVentData::GetProfile(int32_t index) const {
  return index >= 0 && index < profiles_.Count() ? profiles_.GetItem(index) : nullptr;
}

// With an empty list the index is -1, which GetProfile turns into null.
TVentProfileItem* TCollectionVentData::LastProfile() const { return GetProfile(profiles_.Count() - 1); }

// Removal goes through the virtual DeleteProfile, so an override of that method must really
// shorten the list or this loop does not end.
void TCollectionVentData::ClearProfiles() {
  while (ProfileCount() > 0) DeleteProfile(0);
}

void TCollectionVentData::AddProfile(std::unique_ptr<TVentProfileItem> item) {
  if (item) profiles_.Add(item.release());
}

void TCollectionVentData::DeleteProfile(int32_t index) {
  if (index >= 0 && index < profiles_.Count()) profiles_.Delete(index);
}

void TCollectionVentData::Assign(const TPersistent& source) {
  if (&source == this) return;
  ClearProfiles();
  const auto* s = dynamic_cast<const TCollectionVentData*>(&source);
  if (!s) return;
  for (int32_t i = 0; i < s->ProfileCount(); ++i) {
    auto copy = std::make_unique<TVentProfileItem>();
    copy->Assign(*s->GetProfile(i));
    AddProfile(std::move(copy));
  }
  ProfilesFile = s->ProfilesFile;
}

void TCollectionVentData::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "ProfileList", profiles_, /*utf8=*/false);
}

void TCollectionVentData::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "ProfileList", profiles_, TVentProfileItem::StaticClassInfo(), /*utf8=*/false);
}

std::unique_ptr<TVentData> CopyVentData(const TVentData& source) {
  std::unique_ptr<TVentData> copy;
  // The tube kind has no section name, so the lookup by name below cannot find it and it is
  // created directly.
  if (typeid(source) == typeid(TTubeVentData)) {
    copy = std::make_unique<TTubeVentData>();
  } else {
    copy = std::make_unique<TVentData>();
    if (const char* type = SectionType(source))
      for (const TVentDataKind& kind : kSectionKinds)
        if (std::string_view(type) == kind.Type) copy = kind.Make();
  }
  // Assign is virtual, so a collection copies its profiles and their points here too.
  copy->Assign(source);
  return copy;
}

// ---------------------------------------------------------------------------
// Vents

void TVentItem::Assign(const TPersistent& source) {
  const auto* s = dynamic_cast<const TVentItem*>(&source);
  if (!s || s == this) return;
  Name = s->Name;
  Description = s->Description;
  Active = s->Active;
  EndExtendLength = s->EndExtendLength;
  AllowLocalSizeChange = s->AllowLocalSizeChange;
  DistToSurface = s->DistToSurface;
  StartExtendLength = s->StartExtendLength;
  VentWallThickness = s->VentWallThickness;
  LocalSizeChangePct = s->LocalSizeChangePct;
  // Dropping the old data first leaves VentData null when the source has none.
  VentData.reset();
  if (s->VentData) VentData = CopyVentData(*s->VentData);
  CreateStartFillet = s->CreateStartFillet;
  CreateEndFillet = s->CreateEndFillet;
  StartFilletRadius = s->StartFilletRadius;
  EndFilletRadius = s->EndFilletRadius;
  ID = s->ID;
  SoundBore = s->SoundBore;
  SmoothOuter = s->SmoothOuter;
  PWLCount = s->PWLCount;
  Applications = s->Applications;
  ShortName = s->ShortName;
  SetInRecycleBin(s->GetInRecycleBin());
  ExternalID = s->ExternalID;
  SmoothOuterRadius = s->SmoothOuterRadius;
  LinearScaling = s->LinearScaling;
}

// ---------------------------------------------------------------------------
// Sections

TCustomVentsXML::TCustomVentsXML(const std::string& fileName) : TCustomXML(fileName), saveFileName_(fileName) {
  // Standing outside the try block, this lets an unreadable file raise to the caller, while a
  // malformed document raises only in ReadSection and ends as a message.
  TCustomXMLDocument file(fileName);
  try {
    ReadSection(file, "VentList");
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

TVentItem* TCustomVentsXML::GetVent(int32_t index) const {
  return index >= 0 && index < vents_.Count() ? vents_.GetItem(index) : nullptr;
}

void TCustomVentsXML::AddVent(std::unique_ptr<TVentItem> vent) {
  if (vent) vents_.Add(vent.release());
}

// The comparison is case-sensitive, and of several vents with the same ID the earliest in the list
// wins.
TVentItem* TCustomVentsXML::FindVent(const std::string& id) const {
  for (int32_t i = 0; i < vents_.Count(); ++i)
    if (vents_.GetItem(i)->ID == id) return vents_.GetItem(i);
  return nullptr;
}

void TCustomVentsXML::ReadSection(const TCustomXMLDocument& file, const char* name) {
  pugi::xml_node section = file.Section(name);
  // With no versions listed, only a present but empty "ver" passes; a missing section, a missing
  // "ver" or one such as "1.0" adds nothing.
  if (SectionLayout(section, {}) != TSectionLayout::slUnversioned) return;
  SelectionVar = CustomXMLFieldText(section, "SelectionVar");
  for (pugi::xml_node element : CustomXMLRun(section, "Vent")) {
    auto vent = std::make_unique<TVentItem>();
    ReadPublishedProperties(*vent, element, /*utf8=*/true);
    ReadVentData(*vent, element);
    // A vent joins the list only once fully read, so an error in the third element leaves the
    // first two and drops the third.
    AddVent(std::move(vent));
  }
}

void TCustomVentsXML::WriteSection(const char* name) {
  // Parsing the file afresh keeps what other sections have gained since this object was loaded.
  TCustomXMLDocument file(saveFileName_);
  pugi::xml_node root = file.Document().document_element();
  pugi::xml_node section = CustomXMLField(root, name);
  if (!section) section = root.append_child(name);
  if (!section.attribute("ver")) section.append_attribute("ver");
  // The empty value marks the unversioned layout, the one ReadSection accepts.
  section.attribute("ver").set_value("");
  section.remove_children();
  // This must precede the vents: every element after the first "Vent" counts as another vent, so a
  // later "SelectionVar" would be read as one.
  section.append_child("SelectionVar").text().set(SelectionVar.c_str());
  for (int32_t i = 0; i < vents_.Count(); ++i) WriteVent(*vents_.GetItem(i), section);
  // Until this call only the document in memory has changed, so an earlier exception leaves the
  // file as it was.
  file.SaveToFile(saveFileName_);
}

void TCustomVentsXML::SaveToFile() { WriteSection("VentList"); }

TCustomSoundBoresXML::TCustomSoundBoresXML(const std::string& fileName) : TCustomVentsXML(fileName) {
  // The vents' selection variable goes with them: written back into a new
  // sound-bore section it would name the vents' variable.
  ClearVents();
  SelectionVar.clear();
  // The base constructor's document no longer exists, so the file is parsed again; if it has no
  // "SoundBoreList", the list stays empty.
  TCustomXMLDocument file(fileName);
  try {
    ReadSection(file, "SoundBoreList");
  } catch (const std::exception&) {
    // The sound bores read before the error stay.
  }
}

// As an override, this sends a save made through a TCustomVentsXML pointer to the sound-bore
// section, leaving "VentList" alone.
void TCustomSoundBoresXML::SaveToFile() { WriteSection("SoundBoreList"); }
