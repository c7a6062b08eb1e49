/*
 * Reads, copies and writes the shapes to be put on a shell and the sequences that build them.
 * TCustomBoolShapesXML owns both lists; a sequence's builds name their shapes by ID and hold no
 * pointer to them. A shape owns a tree of data objects whose classes tell its kind, its geometry,
 * its placement and its orientation. The constructor fills the lists either through the
 * persistence layer or, for plain elements, through ReadUnversioned and the Read functions near
 * the end. The Assign methods make deep copies, so a copied shape or sequence shares no object
 * with its source.
 */
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"

#include <pugixml.hpp>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "hearing/data/CustomXMLFields.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TOrientationData);
WB_REGISTER_CLASS(TotFloatData);
WB_REGISTER_CLASS(TotLockToPlaneCutData);
WB_REGISTER_CLASS(TPlacementData);
WB_REGISTER_CLASS(TptUserPlacementData);
WB_REGISTER_CLASS(TGeometryData);
WB_REGISTER_CLASS(TgtTextData);
WB_REGISTER_CLASS(TgtFileData);
WB_REGISTER_CLASS(TShapeData);
WB_REGISTER_CLASS(TstGeometryOnShellData);
WB_REGISTER_CLASS(TIDTagTextItem);
WB_REGISTER_CLASS(TstIDTagData);
WB_REGISTER_CLASS(TstFaceplateFixtureData);
WB_REGISTER_CLASS(TShapeItem);
WB_REGISTER_CLASS(TOnlyForSelectedElectronicsItem);
WB_REGISTER_CLASS(TBuildItem);
WB_REGISTER_CLASS(TSeqItem);
WB_REGISTER_CLASS(TCustomBoolShapesXML);

namespace {

WB_RESOURCESTRING(wyInterfaceToCustomXMLUnit, rsBoolShapesSyntaxError,
                  "Unable to open/read XML file, syntax error: %s, Error string = %s");

std::unique_ptr<TOrientationData> CopyOrientation(const TOrientationData* source) {
  // The pointer has the base type, so the classes to copy as are listed here. A new orientation
  // class has to be added to this list as well as to ReadOrientation.
  return NewCopyOfKind<TOrientationData, TotLockToPlaneCutData, TotFloatData>(source);
}

}  // namespace

// ---------------------------------------------------------------------------
// Orientation, placement and geometry

void TOrientationData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TOrientationData>(source, this);
  if (!s) return;
  BoolNormal = s->BoolNormal;
  BoolConstHeight = s->BoolConstHeight;
  BoolCutDepth = s->BoolCutDepth;
  BoolHeight = s->BoolHeight;
}

void TotLockToPlaneCutData::Assign(const TPersistent& source) {
  // The base part goes first, so an orientation of another kind still hands over the four shared
  // values while the two plane-cut values stay as they are.
  inherited::Assign(source);
  const auto* s = AssignSource<TotLockToPlaneCutData>(source, this);
  if (!s) return;
  DistToPlaneCut = s->DistToPlaneCut;
  AngleToPlaneCut = s->AngleToPlaneCut;
}

// Nothing is copied at this level, which is why the Assign of TptUserPlacementData does not call
// it. The same holds for TGeometryData and TShapeData and their descendants.
void TPlacementData::Assign(const TPersistent&) {}

void TptUserPlacementData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TptUserPlacementData>(source, this);
  if (!s) return;
  // The placement owns its orientation, so it gets a copy of its own and the orientation it had
  // before is freed.
  OrientationData = CopyOrientation(s->OrientationData.get());
  PlacementHint = s->PlacementHint;
  PlacementVar = s->PlacementVar;
  MultiLanguageID = s->MultiLanguageID;
}

void TGeometryData::Assign(const TPersistent&) {}

void TgtTextData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TgtTextData>(source, this);
  if (!s) return;
  Caption = s->Caption;
  IsReadOnly = s->IsReadOnly;
  FontType = s->FontType;
  FontSize = s->FontSize;
  Depth = s->Depth;
  Subdivisions = s->Subdivisions;
  ExtraSpaceBetweenChars = s->ExtraSpaceBetweenChars;
  Mirror = s->Mirror;
  UpsideDown = s->UpsideDown;
}

void TgtFileData::Assign(const TPersistent& source) {
  if (const auto* s = AssignSource<TgtFileData>(source, this)) FileName = s->FileName;
}

// ---------------------------------------------------------------------------
// Shape kinds

void TShapeData::Assign(const TPersistent&) {}

void TstGeometryOnShellData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TstGeometryOnShellData>(source, this);
  if (!s) return;
  // Geometry and placement are independent choices, each copied as its real class. A new geometry
  // or placement class must be listed here, and also in ReadGeometry or ReadPlacement if it is to
  // be read from plain elements.
  GeometryData = NewCopyOfKind<TGeometryData, TgtTextData, TgtFileData>(s->GeometryData.get());
  PlacementData = NewCopyOfKind<TPlacementData, TptUserPlacementData>(s->PlacementData.get());
}

void TIDTagTextItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TIDTagTextItem>(source, this);
  if (!s) return;
  Text = s->Text;
  FontType = s->FontType;
  FontSize = s->FontSize;
  Subdivisions = s->Subdivisions;
  ExtraSpaceBetweenChars = s->ExtraSpaceBetweenChars;
  IsReadOnly = s->IsReadOnly;
  TextHeight = s->TextHeight;
  TextOrigin = s->TextOrigin;
  TextUpVector = s->TextUpVector;
  TextRightVector = s->TextRightVector;
}

void TIDTagTextItem::WriteToXML(pugi::xml_node node) const {
  // The vectors are stored as separate named elements. The names must stay the same as those in
  // ReadFromXML below.
  XMLWriteVector3f(node, "TextOrigin", TextOrigin);
  XMLWriteVector3f(node, "TextUpVector", TextUpVector);
  XMLWriteVector3f(node, "TextRightVector", TextRightVector);
}

void TIDTagTextItem::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "TextOrigin", TextOrigin);
  XMLReadVector3f(node, "TextUpVector", TextUpVector);
  XMLReadVector3f(node, "TextRightVector", TextRightVector);
}

void TstIDTagData::ClearTexts() { texts_.Clear(); }

void TstIDTagData::AddText(std::unique_ptr<TIDTagTextItem> item) { texts_.Append(std::move(item)); }

void TstIDTagData::DeleteText(int32_t index) { texts_.DeleteAt(index); }

void TstIDTagData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TstIDTagData>(source, this);
  if (!s) return;
  TagFile = s->TagFile;
  OffsetFromPlaneCut = s->OffsetFromPlaneCut;
  // The old texts go first, so the tag ends with exactly the source's texts in the source's order
  // and is not extended by them.
  ClearTexts();
  for (int32_t i = 0; i < s->TextCount(); ++i) {
    auto text = std::make_unique<TIDTagTextItem>();
    text->Assign(*s->GetText(i));
    AddText(std::move(text));
  }
  PlacementType = s->PlacementType;
  SelectionVar = s->SelectionVar;
}

void TstIDTagData::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "TextList", texts_, /*utf8=*/true);
}

void TstIDTagData::ReadFromXML(pugi::xml_node node) {
  // Giving TIDTagTextItem as the base class matters because Assign and the other users of the list
  // treat each entry as a text item. Empty entries are dropped by the shared reader.
  ReadItemListFromXML(node, "TextList", texts_, TIDTagTextItem::StaticClassInfo(), /*utf8=*/true);
}

void TstFaceplateFixtureData::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TstFaceplateFixtureData>(source, this);
  if (!s) return;
  FixtureFile = s->FixtureFile;
  DistToPlaneCut = s->DistToPlaneCut;
}

// ---------------------------------------------------------------------------
// Shapes and sequences

void TShapeItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TShapeItem>(source, this);
  if (!s) return;
  ID = s->ID;
  // The copy gets the same shape kind as the source. The kinds listed here match those that
  // ReadShapeData can create, and a new one belongs in both places.
  ShapeData =
      NewCopyOfKind<TShapeData, TstGeometryOnShellData, TstIDTagData, TstFaceplateFixtureData>(s->ShapeData.get());
  Description = s->Description;
  Name = s->Name;
  Active = s->Active;
  SetInRecycleBin(s->GetInRecycleBin());
}

void TOnlyForSelectedElectronicsItem::AddElectronics(const std::string& id) {
  // An ID is held once: adding "A" twice leaves one entry. The comparison is exact, so "A" and "a"
  // are two entries.
  if (!HasElectronics(id)) electronics_.Append(std::make_unique<TvoWideStringClass>(id));
}

bool TOnlyForSelectedElectronicsItem::HasElectronics(const std::string& id) const {
  return IndexOfElectronics(id) >= 0;
}

void TOnlyForSelectedElectronicsItem::RemoveElectronics(const std::string& id) {
  electronics_.DeleteAt(IndexOfElectronics(id));
}

int32_t TOnlyForSelectedElectronicsItem::IndexOfElectronics(const std::string& id) const {
  for (int32_t i = 0; i < electronics_.Count(); ++i)
    if (electronics_.GetItem(i)->Value == id) return i;
  // HasElectronics relies on this negative result to tell a missing ID from one at position 0.
  return -1;
}

std::string TOnlyForSelectedElectronicsItem::GetElectronics(int32_t index) const {
  const TvoWideStringClass* entry = electronics_.At(index);
  // No entry at the index gives an empty text, so a caller that must tell this from a stored empty
  // ID has to check the index against ElectronicsCount first.
  return entry ? entry->Value : std::string();
}

void TOnlyForSelectedElectronicsItem::Assign(const TPersistent& source) {
  // The list is cleared further down, so copying an item to itself would lose its electronics
  // without this test.
  if (&source == this) return;
  const auto* s = dynamic_cast<const TOnlyForSelectedElectronicsItem*>(&source);
  if (!s) {
    // A source of another class is left to the base class; the electronics and their flag are not
    // touched in that case.
    inherited::Assign(source);
    return;
  }
  ID = s->ID;
  Name = s->Name;
  Active = s->Active;
  // Copied as it stands, not worked out from the list: the flag and the stored IDs are independent
  // of each other.
  onlyForSelectedElectronics_ = s->onlyForSelectedElectronics_;
  electronics_.Clear();
  for (int32_t i = 0; i < s->ElectronicsCount(); ++i)
    electronics_.Append(std::make_unique<TvoWideStringClass>(s->GetElectronics(i)));
}

void TOnlyForSelectedElectronicsItem::WriteToXML(pugi::xml_node) const {}

void TOnlyForSelectedElectronicsItem::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "SelectedElectronics", electronics_, TvoWideStringClass::StaticClassInfo(), /*utf8=*/true);
}

void TBuildItem::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TBuildItem>(source, this);
  if (!s) return;
  DoBuild = s->DoBuild;
  // The ID is all that ties a build to its shape. The copy therefore names the same shape, and
  // changing a shape's ID means changing it in the builds too.
  ShapeID = s->ShapeID;
}

// Builds are kept in the order they are added and are addressed by position. DeleteBuild and
// ExchangeBuilds change positions, so an index kept from before either call may mean another
// build.
void TSeqItem::AddBuild(std::unique_ptr<TBuildItem> build) { builds_.Append(std::move(build)); }

void TSeqItem::DeleteBuild(int32_t index) { builds_.DeleteAt(index); }

void TSeqItem::ExchangeBuilds(int32_t i, int32_t j) { builds_.ExchangeAt(i, j); }

void TSeqItem::Assign(const TPersistent& source) {
  // Without this test builds_.Clear below would free the source's own builds before they are
  // copied.
  if (&source == this) return;
  inherited::Assign(source);
  const auto* s = dynamic_cast<const TSeqItem*>(&source);
  // A source that is no sequence stops here, after the base part; the builds already in this
  // sequence stay.
  if (!s) return;
  ID = s->ID;
  Name = s->Name;
  builds_.Clear();
  for (int32_t i = 0; i < s->BuildCount(); ++i) {
    auto build = std::make_unique<TBuildItem>();
    build->Assign(*s->GetBuild(i));
    AddBuild(std::move(build));
  }
  Active = s->Active;
  SetInRecycleBin(s->GetInRecycleBin());
}

void TSeqItem::WriteToXML(pugi::xml_node node) const {
  // The base class writes its part first and ReadFromXML calls it likewise, so anything added to
  // the base class's XML form reaches sequences too.
  inherited::WriteToXML(node);
  XMLWriteObjectList(node, "Builds", builds_, /*utf8=*/true);
}

void TSeqItem::ReadFromXML(pugi::xml_node node) {
  inherited::ReadFromXML(node);
  ReadItemListFromXML(node, "Builds", builds_, TBuildItem::StaticClassInfo(), /*utf8=*/true);
}

// ---------------------------------------------------------------------------
// The section

TCustomBoolShapesXML::TCustomBoolShapesXML(const std::string& fileName) : TCustomXML(fileName) {
  // The document has to live until reading ends, because pugixml nodes are only handles into it.
  // The Read functions copy what they need into objects of their own. It is opened before the try
  // block, so a file that cannot be opened raises from the constructor.
  TCustomXMLDocument file(fileName);
  try {
    // The classes named here are those that can occur nested inside the two lists, down to the
    // orientation of a placement, so a new data class belongs here as well. The callback reads the
    // form made of plain elements.
    ReadCustomXMLSection(
        *this, file.Section("BoolShapesList"), "1.10", "1.11",
        {&TSeqItem::StaticClassInfo(), &TBuildItem::StaticClassInfo(), &TShapeItem::StaticClassInfo(),
         &TstGeometryOnShellData::StaticClassInfo(), &TstIDTagData::StaticClassInfo(),
         &TstFaceplateFixtureData::StaticClassInfo(), &TgtTextData::StaticClassInfo(), &TgtFileData::StaticClassInfo(),
         &TptUserPlacementData::StaticClassInfo(), &TotFloatData::StaticClassInfo(),
         &TotLockToPlaneCutData::StaticClassInfo(), &TIDTagTextItem::StaticClassInfo()},
        utf8_, [this](pugi::xml_node section) { ReadUnversioned(section); });
  } catch (const std::exception& e) {
    // The error is shown and not passed on, so the object is still created, with whatever shapes
    // and sequences were read before the failure. Callers can't take a finished constructor as
    // proof of a complete file.
    ShowMessageWide(ExceptionMessage(e));
  }
}

void TCustomBoolShapesXML::AddShape(std::unique_ptr<TShapeItem> shape) { shapes_.Append(std::move(shape)); }

void TCustomBoolShapesXML::AddSequence(std::unique_ptr<TSeqItem> sequence) { sequences_.Append(std::move(sequence)); }

void TCustomBoolShapesXML::DeleteShape(int32_t index) { shapes_.DeleteAt(index); }

void TCustomBoolShapesXML::DeleteSequence(int32_t index) { sequences_.DeleteAt(index); }

void TCustomBoolShapesXML::ExchangeSequences(int32_t i, int32_t j) { sequences_.ExchangeAt(i, j); }

void TCustomBoolShapesXML::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "ShapeList", shapes_, /*utf8=*/false);
  XMLWriteObjectList(node, "SequenceList", sequences_, /*utf8=*/false);
}

void TCustomBoolShapesXML::ReadFromXML(pugi::xml_node node) {
  // The shapes are read first. If that raises, the sequences are not reached and sequences_ keeps
  // what it held.
  ReadItemListFromXML(node, "ShapeList", shapes_, TShapeItem::StaticClassInfo(), utf8_);
  ReadItemListFromXML(node, "SequenceList", sequences_, TSeqItem::StaticClassInfo(), utf8_);
}

namespace {

std::unique_ptr<TOrientationData> ReadOrientation(const TCustomXMLFields& placement) {
  std::unique_ptr<TOrientationData> orientation;
  // The type text decides both the class to create and the child element to read: "LockToPlaneCut"
  // is compared as "LOCKTOPLANECUT" and leads to the child "LockToPlaneCutData". Any other text,
  // or none, gives no orientation.
  std::string type = placement.UpperText("OrientationType");
  const char* child = nullptr;
  if (type == "FLOAT") {
    orientation = std::make_unique<TotFloatData>();
    child = "FloatData";
  } else if (type == "LOCKTOPLANECUT") {
    orientation = std::make_unique<TotLockToPlaneCutData>();
    child = "LockToPlaneCutData";
  } else {
    return nullptr;
  }
  TCustomXMLFields f(placement, placement.Child(child));
  orientation->BoolNormal = f.BoolNormal("BoolNormal");
  orientation->BoolConstHeight = f.YesNo("BoolConstHeight");
  orientation->BoolCutDepth = f.Number("BoolCutDepth");
  orientation->BoolHeight = f.Number("BoolHeight");
  // Both kinds share the four values above; only the plane-cut kind has two more, taken from the
  // same child element.
  if (auto* lock = dynamic_cast<TotLockToPlaneCutData*>(orientation.get())) {
    lock->DistToPlaneCut = f.Number("DistToPlaneCut");
    lock->AngleToPlaneCut = f.Number("AngleToPlaneCut");
  }
  return orientation;
}

std::unique_ptr<TGeometryData> ReadGeometry(const TCustomXMLFields& shell) {
  // The result is nil for a type that is neither text nor file, so a shape can exist without
  // geometry and users of GeometryData must allow for that.
  std::string type = shell.UpperText("GeometryType");
  if (type == "TEXT") {
    TCustomXMLFields f(shell, shell.Child("TextData"));
    auto text = std::make_unique<TgtTextData>();
    text->Caption = f.Text("Caption");
    text->IsReadOnly = f.YesNo("IsReadOnly");
    text->FontType = f.Text("FontType");
    text->FontSize = f.Number("FontSize");
    text->Depth = f.Number("Depth");
    text->Subdivisions = f.Integer("Subdivisions");
    text->ExtraSpaceBetweenChars = f.Number("ExtraSpaceBetweenChars");
    text->Mirror = f.YesNo("Mirror");
    text->UpsideDown = f.YesNo("UpsideDown");
    return text;
  }
  if (type == "FILE") {
    TCustomXMLFields f(shell, shell.Child("FileData"));
    auto file = std::make_unique<TgtFileData>();
    file->FileName = f.Text("FileName");
    return file;
  }
  return nullptr;
}

std::unique_ptr<TPlacementData> ReadPlacement(const TCustomXMLFields& shell) {
  // User placement is the only kind read here; any other type leaves the shape without placement
  // data.
  if (shell.UpperText("PlacementType") != "USERPLACEMENT") return nullptr;
  TCustomXMLFields f(shell, shell.Child("UserPlacementData"));
  // MultiLanguageID is not read from this form, so it keeps the value a new object has.
  auto placement = std::make_unique<TptUserPlacementData>();
  placement->PlacementHint = f.Text("PlacementHint");
  placement->PlacementVar = f.Text("PlacementVar");
  // The orientation is described inside the user placement element, so it is read with f and not
  // with the shell's reader.
  placement->OrientationData = ReadOrientation(f);
  return placement;
}

std::unique_ptr<TShapeData> ReadShapeData(const TCustomXMLFields& shape) {
  // For example, "GeometryOnShell" is compared in upper case, selects the child
  // "GeometryOnShellData", and both ReadGeometry and ReadPlacement then read from that child. An
  // unknown type gives nil, and the shape is still added, without data.
  std::string type = shape.UpperText("ShapeType");
  if (type == "GEOMETRYONSHELL") {
    TCustomXMLFields f(shape, shape.Child("GeometryOnShellData"));
    auto data = std::make_unique<TstGeometryOnShellData>();
    data->GeometryData = ReadGeometry(f);
    data->PlacementData = ReadPlacement(f);
    return data;
  }
  if (type == "IDTAG") {
    TCustomXMLFields f(shape, shape.Child("IDTagData"));
    // Only the tag file comes from this form. The texts, the offset from the plane cut, the
    // placement type and the selection variable keep the values of a new object.
    auto data = std::make_unique<TstIDTagData>();
    data->TagFile = f.Text("TagFile");
    return data;
  }
  if (type == "FACEPLATEFIXTURE") {
    TCustomXMLFields f(shape, shape.Child("FaceplateFixtureData"));
    auto data = std::make_unique<TstFaceplateFixtureData>();
    data->FixtureFile = f.Text("FixtureFile");
    data->DistToPlaneCut = f.Number("DistToPlaneCut");
    return data;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TShapeItem> TCustomBoolShapesXML::ReadShape(pugi::xml_node element) {
  TCustomXMLFields f(*this, element);
  auto shape = std::make_unique<TShapeItem>();
  shape->ID = f.Text("ID");
  shape->Name = f.Utf8Text("Name");
  shape->Description = f.Utf8Text("Description");
  // The element states the opposite of the field: an Obsolete value of yes makes the shape
  // inactive.
  shape->Active = !f.YesNo("Obsolete");
  shape->ShapeData = ReadShapeData(f);
  return shape;
}

std::unique_ptr<TSeqItem> TCustomBoolShapesXML::ReadSequence(pugi::xml_node element) {
  TCustomXMLFields f(*this, element);
  auto sequence = std::make_unique<TSeqItem>();
  sequence->ID = f.Text("ID");
  sequence->Name = f.Utf8Text("Name");
  // The builds are added in document order, and an empty shape ID or one that names no shape is
  // not rejected here.
  for (pugi::xml_node buildElement : CustomXMLRequiredRun(element, "Build")) {
    TCustomXMLFields b(*this, buildElement);
    auto build = std::make_unique<TBuildItem>();
    // Read with the same Text call as the ID in ReadShape, so that the two can be compared
    // directly. Names go through Utf8Text instead; changing the call for only one of the IDs could
    // break the match.
    build->ShapeID = b.Text("ShapeID");
    build->DoBuild = b.Optional("DoBuild");
    sequence->AddBuild(std::move(build));
  }
  return sequence;
}

void TCustomBoolShapesXML::ReadUnversioned(pugi::xml_node section) {
  try {
    // A shape joins the list only once it has been read completely. If the third of five fails,
    // two stay, the half-read one is freed and the sequences are not read.
    for (pugi::xml_node element : CustomXMLRequiredRun(section, "BoolShape")) AddShape(ReadShape(element));
    pugi::xml_node list = TCustomXMLFields(*this, section).Child("BuildSeqList");
    for (pugi::xml_node element : CustomXMLRequiredRun(list, "BuildSeq")) AddSequence(ReadSequence(element));
  } catch (const std::exception& e) {
    // Caught here and not left to the constructor, so that the message can carry the reader's
    // ErrorText beside the exception's own text. The first %s takes the exception message, the
    // second ErrorText.
    ShowMessageWide(FormatTranslatedResString(rsBoolShapesSyntaxError, {ExceptionMessage(e), ErrorText}));
  }
}
