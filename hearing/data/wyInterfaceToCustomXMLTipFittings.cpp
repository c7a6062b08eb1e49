/*
 * Reads the tip fittings and step vents of a customisation file into owned item lists and copies
 * such items deeply. Each section constructor opens the file and lets ReadCustomXMLSection choose
 * by the version text: the persistence layer fills the object for the two versioned forms, while
 * ReadUnversioned walks the older layout field by field. In that older path an item joins the list
 * after its fields have been read, so an exception drops the item in progress and leaves the
 * earlier ones. Wrongly spelt choice values do not throw; they gather in ErrorText while the
 * reading goes on.
 */
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"

#include <pugixml.hpp>

#include <optional>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "hearing/data/CustomXMLFields.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TTransducerPlacementData);
WB_REGISTER_CLASS(TAmpPlacementData);
WB_REGISTER_CLASS(TFaceplatePlacementData);
WB_REGISTER_CLASS(TTelecoilPlacementData);
WB_REGISTER_CLASS(TCompPlacementItem);
WB_REGISTER_CLASS(TFittingData);
WB_REGISTER_CLASS(TftNormalData);
WB_REGISTER_CLASS(TftPlatauData);
WB_REGISTER_CLASS(TTipFittingItem);
WB_REGISTER_CLASS(TSVGeometryData);
WB_REGISTER_CLASS(TsvgtSVGeometryCylinderData);
WB_REGISTER_CLASS(TsvgtSVGeometryCADFileData);
WB_REGISTER_CLASS(TStepVentItem);
WB_REGISTER_CLASS(TCustomTipFittingsXML);
WB_REGISTER_CLASS(TCustomStepVentsXML);

namespace {

WB_RESOURCESTRING(wyInterfaceToCustomXMLUnit, rsFailedToLoadXMLFile, "Failed to load XML file: %s");

// The value stored for a clearance or position whose element is missing.
constexpr float kMissingValue = -101.0f;

template <class T>
std::unique_ptr<T> CopyPart(const T* source) {
  return NewCopyOfKind<T>(source);
}

// A number field that may be missing (Missing) or, when Empty is set, empty.
float OptionalNumber(const TCustomXMLFields& f, const char* name, float missing, std::optional<float> empty) {
  // Three cases are kept apart. With kMissingValue and 0.0f as the last arguments, no element
  // gives -101, an empty element gives 0 and "1.5" gives 1.5. When the last argument is
  // std::nullopt, empty text goes on to the number conversion like any other text.
  if (!CustomXMLField(f.Element(), name)) return missing;
  std::string text = f.Text(name);
  if (text.empty() && empty) return *empty;
  return static_cast<float>(CustomXMLNumber(text));
}

// These four fields stand inside NormalData or PlatauData, not directly under TipFitting, so f
// must already be placed on that inner element.
void ReadFittingHead(const TCustomXMLFields& f, TFittingData& data) {
  data.LoftMethod = f.Integer("LoftMethod");
  data.RefineDecimate = f.YesNo("RefineDecimate");
  data.WeightFactorTop = f.Number("WeightFactorTop");
  data.WeightFactorBottom = f.Number("WeightFactorBottom");
}

// The type text is folded to upper case, so "Normal" selects the NORMAL branch. Child throws when
// the matching data element is absent, and that exception leaves ReadUnversioned too, which ends
// the reading of the whole section.
std::unique_ptr<TFittingData> ReadFittingData(const TCustomXMLFields& fitting) {
  std::string type = fitting.UpperText("FittingType");
  if (type == "NORMAL") {
    TCustomXMLFields f(fitting, fitting.Child("NormalData"));
    auto data = std::make_unique<TftNormalData>();
    ReadFittingHead(f, *data);
    // A missing VentDown counts as true without a look at its text. An element that is present but
    // empty also gives true, since YesNoValue takes empty text as yes.
    data->VentDown = CustomXMLField(f.Element(), "VentDown") ? f.YesNo("VentDown") : true;
    data->SoundExitClearance = OptionalNumber(f, "SoundExitClearance", kMissingValue, 0.0f);
    data->VentExitClearance = OptionalNumber(f, "VentExitClearance", kMissingValue, 0.0f);
    return data;
  }
  if (type == "PLATAU") {
    TCustomXMLFields f(fitting, fitting.Child("PlatauData"));
    auto data = std::make_unique<TftPlatauData>();
    ReadFittingHead(f, *data);
    data->FileName = f.Utf8Text("FileName");
    // A missing correction means 0 here, not kMissingValue, because 0 is a correction that changes
    // nothing.
    data->YFillCorrection = OptionalNumber(f, "YFillCorrection", 0.0f, std::nullopt);
    data->SoundExitPositionX = OptionalNumber(f, "SoundExitPositionX", kMissingValue, std::nullopt);
    data->VentExitPositionX = OptionalNumber(f, "VentExitPositionX", kMissingValue, 0.0f);
    return data;
  }
  // An unknown type is no error: the caller still adds the fitting, with a null FittingData.
  return nullptr;
}

// The item head shared by both older layouts.
template <class T>
std::unique_ptr<T> ReadItemHead(const TCustomXMLFields& f) {
  auto item = std::make_unique<T>();
  item->ID = f.Text("ID");
  item->Name = f.Utf8Text("Name");
  item->Description = f.Utf8Text("Description");
  // The file stores the opposite of Active. "No" gives an active item and "Yes" an inactive one;
  // an empty element counts as yes and so gives an inactive item as well.
  item->Active = !f.YesNo("Obsolete");
  return item;
}

std::string RequiredAttribute(pugi::xml_node element, const char* name) {
  pugi::xml_attribute attribute = element.attribute(name);
  // Tests the attribute itself, not its text: an attribute that is present but empty passes and
  // returns an empty string.
  if (!attribute) throw ECustomXMLError(std::string("cannot find ") + name);
  return attribute.value();
}

float AttributeNumber(pugi::xml_node element, const char* name) {
  return static_cast<float>(CustomXMLNumber(RequiredAttribute(element, name)));
}

// One element carries both parts: its text names the kind and its attributes hold the values. An
// unknown kind returns null, and the step vent is then added without a geometry.
std::unique_ptr<TSVGeometryData> ReadStepVentGeometry(const TCustomXMLFields& f) {
  std::string type = f.UpperText("GeometryType");
  pugi::xml_node element = f.Child("GeometryType");
  if (type == "CYLINDER") {
    auto cylinder = std::make_unique<TsvgtSVGeometryCylinderData>();
    // All four attributes are required. If one is missing, the exception discards the half-filled
    // cylinder and ends the section.
    cylinder->TopDiameter = AttributeNumber(element, "TopDiameter");
    cylinder->BtmDiameter = AttributeNumber(element, "BtmDiameter");
    cylinder->Height = AttributeNumber(element, "Height");
    cylinder->BtmFillet = AttributeNumber(element, "BtmFillet");
    return cylinder;
  }
  if (type == "CADFILE") {
    auto file = std::make_unique<TsvgtSVGeometryCADFileData>();
    file->FileName = CustomXMLUtf8Text(RequiredAttribute(element, "FileName"));
    return file;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Component placement

void TTransducerPlacementData::Assign(const TPersistent& source) {
  if (const auto* s = AssignSource<TTransducerPlacementData>(source, this)) Values = s->Values;
}

// The next three parts have no fields of their own, so there is nothing to copy; what a placement
// item carries over is whether it has such a part.
void TAmpPlacementData::Assign(const TPersistent&) {}
void TFaceplatePlacementData::Assign(const TPersistent&) {}
void TTelecoilPlacementData::Assign(const TPersistent&) {}

void TCompPlacementItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TCompPlacementItem>(source, this);
  if (!s) return;
  Texts = s->Texts;
  Flag = s->Flag;
  // Each part belongs to exactly one placement item. Copying the object instead of sharing it lets
  // either item change or be destroyed without touching the other; the part held before is freed
  // by the assignment.
  Transducer = CopyPart(s->Transducer.get());
  Amp = CopyPart(s->Amp.get());
  Faceplate = CopyPart(s->Faceplate.get());
  Telecoil = CopyPart(s->Telecoil.get());
}

// ---------------------------------------------------------------------------
// Tip fittings

void TFittingData::Assign(const TPersistent& source) {
  // Accepts any kind of fitting data as the source, which is what lets the derived classes call it
  // before they check for their own kind.
  const auto* s = AssignSource<TFittingData>(source, this);
  if (!s) return;
  LoftMethod = s->LoftMethod;
  RefineDecimate = s->RefineDecimate;
  WeightFactorTop = s->WeightFactorTop;
  WeightFactorBottom = s->WeightFactorBottom;
}

void TftNormalData::Assign(const TPersistent& source) {
  // Runs before the check below, so the shared values arrive even from the other kind. Assigning a
  // new TftPlatauData to a new TftNormalData changes both weight factors from 2 to 1 and leaves
  // the clearances at 1.
  inherited::Assign(source);
  const auto* s = AssignSource<TftNormalData>(source, this);
  if (!s) return;
  VentDown = s->VentDown;
  SoundExitClearance = s->SoundExitClearance;
  VentExitClearance = s->VentExitClearance;
}

void TftPlatauData::Assign(const TPersistent& source) {
  inherited::Assign(source);
  const auto* s = AssignSource<TftPlatauData>(source, this);
  if (!s) return;
  FileName = s->FileName;
  YFillCorrection = s->YFillCorrection;
  SoundExitPositionX = s->SoundExitPositionX;
  VentExitPositionX = s->VentExitPositionX;
}

void TTipFittingItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TTipFittingItem>(source, this);
  if (!s) return;
  FillTip = s->FillTip;
  Active = s->Active;
  AlignToTransducer = s->AlignToTransducer;
  ID = s->ID;
  Name = s->Name;
  Description = s->Description;
  CompPlacement = CopyPart(s->CompPlacement.get());
  // The pointer's type is just the base class, so the concrete kinds are named for the copy to
  // keep the source's kind and its own values.
  FittingData = NewCopyOfKind<TFittingData, TftNormalData, TftPlatauData>(s->FittingData.get());
  SetInRecycleBin(s->GetInRecycleBin());
}

// ---------------------------------------------------------------------------
// Step vents

void TSVGeometryData::Assign(const TPersistent&) {}

void TsvgtSVGeometryCylinderData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TsvgtSVGeometryCylinderData>(source, this);
  if (!s) return;
  TopDiameter = s->TopDiameter;
  BtmDiameter = s->BtmDiameter;
  Height = s->Height;
  BtmFillet = s->BtmFillet;
}

void TsvgtSVGeometryCADFileData::Assign(const TPersistent& source) {
  if (const auto* s = AssignSource<TsvgtSVGeometryCADFileData>(source, this)) FileName = s->FileName;
}

void TStepVentItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TStepVentItem>(source, this);
  if (!s) return;
  ID = s->ID;
  Name = s->Name;
  Description = s->Description;
  Active = s->Active;
  // As with FittingData, the kinds are listed so that a cylinder stays a cylinder and a CAD file
  // stays a CAD file in the copy.
  Geometry = NewCopyOfKind<TSVGeometryData, TsvgtSVGeometryCylinderData, TsvgtSVGeometryCADFileData>(s->Geometry.get());
  PlaneHeight = s->PlaneHeight;
  FilletRadius = s->FilletRadius;
  SetInRecycleBin(s->GetInRecycleBin());
  MinTilt = s->MinTilt;
  MaxTilt = s->MaxTilt;
}

// ---------------------------------------------------------------------------
// Sections

TCustomTipFittingsXML::TCustomTipFittingsXML(const std::string& fileName) : TCustomXML(fileName) {
  // Stands outside the try block on purpose of the error rules: a file that cannot be read raises
  // to the creator of this object. Malformed XML does not raise here; the document keeps that
  // error until Section is called inside the block, where it is swallowed and the list stays
  // empty.
  TCustomXMLDocument file(fileName);
  try {
    // The Utf8 version comes first and the plain one second; swapping them would decode the texts
    // the wrong way round. utf8_ is passed by reference and set before the properties are read,
    // because ReadFromXML depends on it.
    ReadCustomXMLSection(*this, file.Section("TipFittingsList"), "1.10", "1.11",
                         {&TTipFittingItem::StaticClassInfo(), &TFittingData::StaticClassInfo(),
                          &TftNormalData::StaticClassInfo(), &TftPlatauData::StaticClassInfo()},
                         utf8_, [this](pugi::xml_node section) { ReadUnversioned(section); });
  } catch (const std::exception&) {
    // The fittings read before the error stay.
  }
}

void TCustomTipFittingsXML::AddTipFitting(std::unique_ptr<TTipFittingItem> item) { items_.Append(std::move(item)); }

void TCustomTipFittingsXML::DeleteTipFitting(int32_t index) { items_.DeleteAt(index); }

void TCustomTipFittingsXML::ExchangeTipFittings(int32_t i, int32_t j) { items_.ExchangeAt(i, j); }

void TCustomTipFittingsXML::WriteToXML(pugi::xml_node node) const {
  // Passing false writes the texts in the form that "1.11" is read with, even if the list came
  // from a "1.10" section.
  XMLWriteObjectList(node, "TipList", items_, /*utf8=*/false);
}

void TCustomTipFittingsXML::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "TipList", items_, TTipFittingItem::StaticClassInfo(), utf8_);
}

void TCustomTipFittingsXML::ReadUnversioned(pugi::xml_node section) {
  // The older layout has no selection variable, so it is left empty.
  SelectionVar.clear();
  // A section without a single TipFitting throws here, which the constructor turns into an empty
  // list.
  for (pugi::xml_node element : CustomXMLRequiredRun(section, "TipFitting")) {
    TCustomXMLFields f(*this, element);
    auto item = ReadItemHead<TTipFittingItem>(f);
    item->FillTip = f.Optional("FillTip");
    item->AlignToTransducer = f.Optional("AlignToTransducer");
    item->FittingData = ReadFittingData(f);
    // ReadUnversioned is called while the constructor runs, so this virtual call reaches the
    // version of this class even if a derived class overrides it.
    AddTipFitting(std::move(item));
  }
  // Reached when the loop has ended without an exception. The message carries all syntax errors at
  // once instead of one message for each field.
  if (!ErrorText.empty()) ShowMessageWide(FormatTranslatedResString(rsFailedToLoadXMLFile, {ErrorText}));
}

TCustomStepVentsXML::TCustomStepVentsXML(const std::string& fileName) : TCustomXML(fileName) {
  // The same split of errors as for the tip fittings: an unreadable file raises, while malformed
  // XML or a bad field ends inside the try block.
  TCustomXMLDocument file(fileName);
  try {
    ReadCustomXMLSection(
        *this, file.Section("StepVentList"), "1.10", "1.11",
        {&TStepVentItem::StaticClassInfo(), &TSVGeometryData::StaticClassInfo(),
         &TsvgtSVGeometryCylinderData::StaticClassInfo(), &TsvgtSVGeometryCADFileData::StaticClassInfo()},
        utf8_, [this](pugi::xml_node section) { ReadUnversioned(section); });
  } catch (const std::exception&) {
    // The step vents read before the error stay.
  }
}

void TCustomStepVentsXML::AddStepVent(std::unique_ptr<TStepVentItem> item) { items_.Append(std::move(item)); }

void TCustomStepVentsXML::DeleteStepVent(int32_t index) { items_.DeleteAt(index); }

void TCustomStepVentsXML::ExchangeStepVents(int32_t i, int32_t j) { items_.ExchangeAt(i, j); }

void TCustomStepVentsXML::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "StepVents", items_, /*utf8=*/false);
}

void TCustomStepVentsXML::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "StepVents", items_, TStepVentItem::StaticClassInfo(), utf8_);
}

void TCustomStepVentsXML::ReadUnversioned(pugi::xml_node section) {
  SelectionVar.clear();
  for (pugi::xml_node element : CustomXMLRequiredRun(section, "StepVent")) {
    TCustomXMLFields f(*this, element);
    auto item = ReadItemHead<TStepVentItem>(f);
    // May be null for an unknown kind. The tilt limits have no element in this layout, so a vent
    // read here keeps the defaults of -40 and 20 and the scale limits 0.5 and 1.5.
    item->Geometry = ReadStepVentGeometry(f);
    item->PlaneHeight = f.Number("PlaneHeight");
    item->FilletRadius = f.Number("FilletRadius");
    AddStepVent(std::move(item));
  }
}
