#include "hearing/data/wyInterfaceToCustomXMLGenerals.h"

#include <pugixml.hpp>

#include <algorithm>

#include "hearing/data/CustomXMLFields.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TShellThicknessItem);
WB_REGISTER_CLASS(TLoftParametersItem);
WB_REGISTER_CLASS(TShowTabsItem);
WB_REGISTER_CLASS(TActivatedFeaturesItem);
WB_REGISTER_CLASS(TIDTagSettings);
WB_REGISTER_CLASS(TCustomGeneralsXML);
WB_REGISTER_CLASS(TEarmouldTypeItem);
WB_REGISTER_CLASS(TCharacPointItem);
WB_REGISTER_CLASS(TCustomEarmouldXML);
WB_REGISTER_CLASS(TOverlayItem);
WB_REGISTER_CLASS(TWaxGuardItem);
WB_REGISTER_CLASS(TOverlayCustomXML);
WB_REGISTER_CLASS(TWaxGuardCustomXML);

namespace {

constexpr float kMinWaxGuardSize = 0.01f;

// One general list: its default entry from the element DefaultName, then
// one new entry per element of the run that starts at ItemName.
template <class T>
void ReadGeneralList(const TCustomXMLDocument& file, const char* section, const char* defaultName, const char* itemName,
                     T& defaultItem, TCustomXMLItemList<T>& list) {
  pugi::xml_node node = file.Section(section);
  std::string version;
  if (SectionLayout(node, {"1.0", "1.1"}, &version) != TSectionLayout::slVersioned) return;
  bool utf8 = version == "1.0";
  if (pugi::xml_node element = CustomXMLField(node, defaultName)) ReadPublishedProperties(defaultItem, element, utf8);
  for (pugi::xml_node element : CustomXMLRun(node, itemName)) {
    auto item = std::make_unique<T>();
    ReadPublishedProperties(*item, element, utf8);
    list.Append(std::move(item));
  }
}

// Moves every FileName of List along with a folder change: collapsed into
// macro form under the old folders, expanded again under the new ones.
template <class List, class Change>
void MoveFileNames(const TCustomXML& reader, const List& list, Change change) {
  for (int32_t i = 0; i < list.Count(); ++i) reader.CollapseMacros(list.GetItem(i)->FileName);
  change();
  for (int32_t i = 0; i < list.Count(); ++i) reader.ExpandMacros(list.GetItem(i)->FileName);
}

// Reads an overlay or wax-guard section, versions "1.0" (Utf8) and "1.1";
// errors end it silently.
void ReadImageSection(TCustomXML& reader, const char* name, const TClassInfo& itemClass, bool& utf8) {
  TCustomXMLDocument file(reader.FileName);
  try {
    ReadCustomXMLSection(reader, file.Section(name), "1.0", "1.1", {&itemClass}, utf8);
  } catch (const std::exception&) {
    // What was read before the error stays.
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// General lists

TCustomGeneralsXML::TCustomGeneralsXML(const std::string& fileName) : TCustomXML(fileName) {
  DefaultShellThickness.ShellThickness = 0.7f;
  DefaultLoftParameters.LoftParameterTop = 1.0f;
  DefaultLoftParameters.LoftParameterBtm = 1.0f;
  TCustomXMLDocument file(fileName);
  try {
    ReadGeneralList(file, "ShellThicknessList", "DefaultShellThickness", "ShellThickness", DefaultShellThickness,
                    ShellThicknessList);
    ReadGeneralList(file, "LoftParametersList", "DefaultLoftParameters", "LoftParameters", DefaultLoftParameters,
                    LoftParametersList);
    ReadGeneralList(file, "ShowTabsList", "DefaultShowTabs", "ShowTabs", DefaultShowTabs, ShowTabsList);
    ReadGeneralList(file, "ActivatedFeaturesList", "DefaultActivatedFeatures", "ActivatedFeatures",
                    DefaultActivatedFeatures, ActivatedFeaturesList);
    pugi::xml_node tags = file.Section("IDTagSettings");
    if (SectionLayout(tags, {"1.0"}) == TSectionLayout::slVersioned)
      ReadPublishedProperties(IDTagSettings, tags, /*utf8=*/false);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

// ---------------------------------------------------------------------------
// Earmoulds

void TEarmouldTypeItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TEarmouldTypeItem>(source, this);
  if (!s) return;
  ID = s->ID;
  Name = s->Name;
  Description = s->Description;
  Active = s->Active;
  SplineCount = s->SplineCount;
  SurfaceOffset = s->SurfaceOffset;
  BoundaryOffsetFactor = s->BoundaryOffsetFactor;
  SetInRecycleBin(s->GetInRecycleBin());
}

TCustomEarmouldXML::TCustomEarmouldXML(const std::string& fileName) : TCustomXML(fileName) {
  TCustomXMLDocument file(fileName);
  try {
    ReadCustomXMLSection(*this, file.Section("Earmould"), "1.10", "1.11",
                         {&TEarmouldTypeItem::StaticClassInfo(), &TCharacPointItem::StaticClassInfo()}, utf8_);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

void TCustomEarmouldXML::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "EarmouldTypeList", EarmouldTypes, /*utf8=*/false);
  XMLWriteObjectList(node, "CharacPointList", CharacPoints, /*utf8=*/false);
}

void TCustomEarmouldXML::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "EarmouldTypeList", EarmouldTypes, TEarmouldTypeItem::StaticClassInfo(), utf8_);
  ReadItemListFromXML(node, "CharacPointList", CharacPoints, TCharacPointItem::StaticClassInfo(), utf8_);
}

// ---------------------------------------------------------------------------
// Wax guards

void TWaxGuardItem::SetHeight(float value) { height_ = std::max(value, kMinWaxGuardSize); }

void TWaxGuardItem::SetInnerDiameter(float value) { innerDiameter_ = std::max(value, kMinWaxGuardSize); }

void TWaxGuardItem::SetOuterDiameter(float value) { outerDiameter_ = std::max(value, kMinWaxGuardSize); }

void TWaxGuardItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TWaxGuardItem>(source, this);
  if (!s) return;
  Name = s->Name;
  Description = s->Description;
  Active = s->Active;
  ID = s->ID;
  SetInRecycleBin(s->GetInRecycleBin());
  FileName = s->FileName;
  InnerModel = s->InnerModel;
  OuterModel = s->OuterModel;
  FillTip = s->FillTip;
  height_ = s->height_;
  innerDiameter_ = s->innerDiameter_;
  outerDiameter_ = s->outerDiameter_;
  MaxTilt = s->MaxTilt;
  ExternalID = s->ExternalID;
}

// ---------------------------------------------------------------------------
// Overlay and wax-guard sections

TOverlayCustomXML::TOverlayCustomXML(const std::string& fileName) : TCustomXML(fileName) {
  ReadImageSection(*this, "Overlay", TOverlayItem::StaticClassInfo(), utf8_);
}

void TOverlayCustomXML::SetStartDir(const std::string& dir) {
  MoveFileNames(*this, items_, [&] { TCustomXML::SetStartDir(dir); });
}

void TOverlayCustomXML::SetFaceplateDir(const std::string& dir) {
  MoveFileNames(*this, items_, [&] { TCustomXML::SetFaceplateDir(dir); });
}

void TOverlayCustomXML::AddOverlay(std::unique_ptr<TOverlayItem> item) { items_.Append(std::move(item)); }

void TOverlayCustomXML::DeleteOverlay(int32_t index) { items_.DeleteAt(index); }

void TOverlayCustomXML::ClearOverlays() { items_.Clear(); }

TOverlayItem* TOverlayCustomXML::FindOverlay(const std::string& id) const { return items_.FindID(id); }

void TOverlayCustomXML::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "OverlayItems", items_, /*utf8=*/false);
}

void TOverlayCustomXML::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "OverlayItems", items_, TOverlayItem::StaticClassInfo(), utf8_);
}

TWaxGuardCustomXML::TWaxGuardCustomXML(const std::string& fileName) : TCustomXML(fileName) {
  ReadImageSection(*this, "WaxGuard", TWaxGuardItem::StaticClassInfo(), utf8_);
}

void TWaxGuardCustomXML::SetStartDir(const std::string& dir) {
  MoveFileNames(*this, items_, [&] { TCustomXML::SetStartDir(dir); });
}

void TWaxGuardCustomXML::SetFaceplateDir(const std::string& dir) {
  MoveFileNames(*this, items_, [&] { TCustomXML::SetFaceplateDir(dir); });
}

void TWaxGuardCustomXML::AddWaxGuard(std::unique_ptr<TWaxGuardItem> item) { items_.Append(std::move(item)); }

void TWaxGuardCustomXML::DeleteWaxGuard(int32_t index) { items_.DeleteAt(index); }

void TWaxGuardCustomXML::ClearWaxGuards() { items_.Clear(); }

TWaxGuardItem* TWaxGuardCustomXML::FindWaxGuard(const std::string& id) const { return items_.FindID(id); }

void TWaxGuardCustomXML::MoveWaxGuardUp(int32_t index) { items_.MoveUp(index); }

void TWaxGuardCustomXML::MoveWaxGuardDown(int32_t index) { items_.MoveDown(index); }

void TWaxGuardCustomXML::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "WaxGuardItems", items_, /*utf8=*/false);
}

void TWaxGuardCustomXML::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "WaxGuardItems", items_, TWaxGuardItem::StaticClassInfo(), utf8_);
}
