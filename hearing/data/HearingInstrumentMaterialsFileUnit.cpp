/*
 * Implements the hearing instrument materials catalogue: how its items are copied, how its lists
 * are captioned, copied and stored as XML, and how the root object holds them together. The root
 * owns one list per kind of material and creates them all in its constructor, which also registers
 * the classes once. Copying runs from the top down: the root clears itself and pairs its lists
 * with those of the source, and the lists copy their items through the items' own Assign. That
 * Assign copies the data and, for most kinds, the restriction. Sources of a foreign class are
 * mostly ignored rather than treated as errors.
 */
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"

#include <pugixml.hpp>

#include <iterator>

#include "foundation/language/voMultiLanguageSupportUnit.h"

WB_REGISTER_CLASS(TVent);
WB_REGISTER_CLASS(TSequence);
WB_REGISTER_CLASS(TTipFitting);
WB_REGISTER_CLASS(TStepVent);
WB_REGISTER_CLASS(TWaxGuard);
WB_REGISTER_CLASS(TOverlay);
WB_REGISTER_CLASS(TShellThickness);
WB_REGISTER_CLASS(TLoftParameters);
WB_REGISTER_CLASS(TShape);
WB_REGISTER_CLASS(TTemplateOffset);
WB_REGISTER_CLASS(TFaceplateSystem);
WB_REGISTER_CLASS(THearingInstrumentSize);
WB_REGISTER_CLASS(THearingInstrumentModel);
WB_REGISTER_CLASS(THearingInstrumentCategory);
WB_REGISTER_CLASS(TTransducer);
WB_REGISTER_CLASS(TManufacturer);
WB_REGISTER_CLASS(TOptionalComponent);
WB_REGISTER_CLASS(THearingInstrumentColor);

WB_REGISTER_CLASS(TVentList);
WB_REGISTER_CLASS(TSoundBoreList);
WB_REGISTER_CLASS(TCustomShapesList);
WB_REGISTER_CLASS(TTipFittingsList);
WB_REGISTER_CLASS(TStepVentList);
WB_REGISTER_CLASS(TWaxGuards);
WB_REGISTER_CLASS(TOverlays);
WB_REGISTER_CLASS(TShellThicknessList);
WB_REGISTER_CLASS(TLoftParametersList);
WB_REGISTER_CLASS(TTemplateOffsetList);
WB_REGISTER_CLASS(TShapeList);
WB_REGISTER_CLASS(TFaceplateSystems);
WB_REGISTER_CLASS(THearingInstrumentModels);
WB_REGISTER_CLASS(THearingInstrumentCategoryList);
WB_REGISTER_CLASS(THearingInstrumentSizes);
WB_REGISTER_CLASS(TTransducers);
WB_REGISTER_CLASS(TOptionalComponents);
WB_REGISTER_CLASS(TManufacturers);
WB_REGISTER_CLASS(THearingInstrumentColorList);
WB_REGISTER_CLASS(THearingInstrumentMaterialsFile);

namespace {

// These strings are listed in kLoftCaptions by ordinal, so a caption can be reworded freely, but
// its place in that table must match its loft method.
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOneSplineNormal, "One spline normal");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOneSplineWide, "One spline wide");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsTwoSplines, "Two splines");

// In the order of THearingInstrumentLoftMethod.
const TResourceString* const kLoftCaptions[] = {&rsOneSplineNormal, &rsOneSplineWide, &rsTwoSplines};
// Fails to compile when a method is inserted before hilm_TwoSplines without its caption. It
// compares counts only, not the order of the captions.
static_assert(std::size(kLoftCaptions) == hilm_TwoSplines + 1, "one caption per loft method");

WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsVent, "Vent");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsVents, "Vents");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSoundBore, "Sound bore");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSoundBores, "Sound bores");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSequence, "Sequence");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSequences, "Sequences");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsTipFitting, "Tip fitting");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsTipFittings, "Tip fittings");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsStepVent, "Step vent");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsStepVents, "Step vents");
// The wax guard and transducer texts here are resources separate from those used for
// optional-component types, although the English wording is the same. Changing one set does not
// change the other.
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsHearingInstrumentMaterialsFileWaxGuard, "Wax guard");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsHearingInstrumentMaterialsFileWaxGuards, "Wax guards");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOverlay, "Overlay");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOverlays, "Overlays");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsShellThickness, "Shell thickness");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsLoftParameters, "Loft parameters");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOffsetTemplate, "Offset template");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOffsetTemplates, "Offset templates");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsShape, "Shape");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsShapes, "Shapes");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsFaceplateSystem, "Faceplate system");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsFaceplateSystems, "Faceplate systems");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsModel, "Model");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsModels, "Models");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsCategory, "Category");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsCategories, "Categories");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSize, "Size");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsSizes, "Sizes");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsHearingInstrumentMaterialsFileTransducer, "Transducer");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsHearingInstrumentMaterialsFileTransducers, "Transducers");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOptionalComponent, "Optional component");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOptionalComponents, "Optional components");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsManufacturer, "Manufacturer");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsManufacturers, "Manufacturers");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsColor, "Color");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsColors, "Colors");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsInvalidItemIndex,
                  "Invalid index of hearing instrument material item");

std::string Caption(bool plural, const TResourceString& singular, const TResourceString& pluralText) {
  return LoadTranslatedResString(plural ? pluralText : singular);
}

// The restriction of Source when it is an item of Self's class.
template <class T>
void CopyRestriction(T& self, const TPersistent& source) {
  // AssignSource gives null when the source is Self or is not a T, and the restriction then stays
  // as it was. Otherwise the contents are assigned into the restriction that Self already has, so
  // the two items do not come to share one object.
  if (const T* s = AssignSource<T>(source, &self)) self.GetRestriction()->Assign(*s->GetRestriction());
}

// Setters of sizes that cannot be negative.
float NotNegative(float value) { return value < 0 ? 0.0f : value; }

}  // namespace

// Methods 0 to 2 have captions; any other value, such as -1 or 3, gives an empty string instead of
// reading past the table.
std::string LoftMethodCaption(int32_t method) {
  if (method < 0 || method >= static_cast<int32_t>(std::size(kLoftCaptions))) return std::string();
  return LoadTranslatedResString(*kLoftCaptions[method]);
}

// ---------------------------------------------------------------------------
// Items

TVent::TVent() {
  // Options that start switched off still get a value: LocalSizeChangePct is 10 and
  // StartFilletRadius 0.5 although their switches are false. Turning such an option on later
  // therefore finds a defined number.
  Active = true;
  DistToSurface = 0.6f;
  VentWallThickness = 0.5f;
  AllowLocalSizeChange = false;
  LocalSizeChangePct = 10.0f;
  StartExtendLength = 1.5f;
  EndExtendLength = 1.5f;
  CreateStartFillet = false;
  StartFilletRadius = 0.5f;
  CreateEndFillet = true;
  EndFilletRadius = 0.5f;
}

// The base class copies its part first, then the parts that only a TVent has are added. A source
// that is a TVentItem but not a TVent leaves FollowSurface and the restriction of this vent
// unchanged.
void TVent::Assign(const TPersistent& source) {
  TVentItem::Assign(source);
  // The record's copy leaves FollowSurface out; a copied catalogue must not
  // lose it.
  if (const auto* s = AssignSource<TVent>(source, this)) FollowSurface = s->FollowSurface;
  CopyRestriction(*this, source);
}

// Same pattern as TVent: the base Assign copies the item data and CopyRestriction adds the
// restriction. The item kinds below that have a base record follow it too, so a field added at
// this level needs its own copying step.
void TSequence::Assign(const TPersistent& source) {
  TSeqItem::Assign(source);
  CopyRestriction(*this, source);
}

void TTipFitting::Assign(const TPersistent& source) {
  TTipFittingItem::Assign(source);
  CopyRestriction(*this, source);
}

void TStepVent::Assign(const TPersistent& source) {
  TStepVentItem::Assign(source);
  CopyRestriction(*this, source);
}

void TWaxGuard::Assign(const TPersistent& source) {
  TWaxGuardItem::Assign(source);
  CopyRestriction(*this, source);
  // Copied at this level and only from another TWaxGuard; a plain TWaxGuardItem as source leaves
  // the manufacturer as it was.
  if (const auto* s = AssignSource<TWaxGuard>(source, this)) ManufacturerID = s->ManufacturerID;
}

void TOverlay::Assign(const TPersistent& source) {
  TOverlayItem::Assign(source);
  CopyRestriction(*this, source);
}

// Negative input is stored as 0, so -0.2 becomes 0 while 0.8 stays 0.8. The two thicknesses are
// limited independently: nothing here keeps the minimum at or below the thickness itself.
void TShellThickness::SetShellThickness(float value) { shellThickness_ = NotNegative(value); }
void TShellThickness::SetMinShellThickness(float value) { minShellThickness_ = NotNegative(value); }

// Copies field by field without calling a base Assign, so a field added to this class must be
// added here as well or copies will lose it. A source of another class, or the object itself,
// changes nothing.
void TShellThickness::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TShellThickness>(source, this);
  if (!s) return;
  ID = s->ID;
  Name = s->Name;
  // Written straight to the fields, past the setters, so the source's values arrive exactly as
  // stored.
  shellThickness_ = s->shellThickness_;
  minShellThickness_ = s->minShellThickness_;
  GetRestriction()->Assign(*s->GetRestriction());
}

void TLoftParameters::SetLoftParameterTop(float value) { top_ = NotNegative(value); }
void TLoftParameters::SetLoftParameterBottom(float value) { bottom_ = NotNegative(value); }

// Follows TShellThickness: every field is listed by hand, and the early return keeps the object
// whole when the source does not fit.
void TLoftParameters::Assign(const TPersistent& source) {
  const auto* s = AssignSource<TLoftParameters>(source, this);
  if (!s) return;
  ID = s->ID;
  Name = s->Name;
  top_ = s->top_;
  bottom_ = s->bottom_;
  LoftMethod = s->LoftMethod;
  GetRestriction()->Assign(*s->GetRestriction());
}

void TShape::Assign(const TPersistent& source) {
  TEarmouldTypeItem::Assign(source);
  // ExternalID is taken only from another TShape; with a plain TEarmouldTypeItem as source the
  // present value stays.
  if (const auto* s = AssignSource<TShape>(source, this)) ExternalID = s->ExternalID;
  CopyRestriction(*this, source);
}

// The source may also be a TvoTemplateOffset that is no TTemplateOffset. CopyRestriction then
// finds nothing to copy and this item keeps the restriction it has.
void TTemplateOffset::Assign(const TPersistent& source) {
  TvoTemplateOffset::Assign(source);
  CopyRestriction(*this, source);
}

// Keeps the directory ready for a file name to be appended: "plates" gets a trailing backslash,
// while "plates/" already ends in a separator and stays as it is. An empty value stays empty, so
// that it does not turn into the root directory; testing for it first also keeps back() from being
// called on an empty string.
void TFaceplateSystem::SetSTLDir(std::string value) {
  if (!value.empty() && value.back() != '\\' && value.back() != '/') value += '\\';
  stlDir_ = std::move(value);
}

void TFaceplateSystem::Assign(const TPersistent& source) {
  TBaseMaterialItem::Assign(source);
  CopyRestriction(*this, source);
}

// Has no base call, so the fields listed here are all that is copied; extend the list together
// with the class.
void THearingInstrumentSize::Assign(const TPersistent& source) {
  const auto* s = AssignSource<THearingInstrumentSize>(source, this);
  if (!s) return;
  ID = s->ID;
  Name = s->Name;
  Active = s->Active;
  ExternalID = s->ExternalID;
  InitialPlacement = s->InitialPlacement;
}

void TTransducer::Assign(const TPersistent& source) {
  TBaseMaterialItem::Assign(source);
  CopyRestriction(*this, source);
}

// A negative tilt limit is stored as 0, by the same rule as the thickness setters.
void TOptionalComponent::SetMaxTilt(float value) { maxTilt_ = NotNegative(value); }

void TOptionalComponent::Assign(const TPersistent& source) {
  TBaseMaterialItem::Assign(source);
  CopyRestriction(*this, source);
}

void THearingInstrumentColor::Assign(const TPersistent& source) {
  TBaseMaterialItem::Assign(source);
  CopyRestriction(*this, source);
}

// ---------------------------------------------------------------------------
// Lists

template <class Item>
void TMaterialListOf<Item>::WriteToXML(pugi::xml_node node) const {
  // The element name and the utf8 flag must stay the same as in ReadFromXML below, or written
  // lists will not be found or their texts will be decoded differently.
  XMLWriteObjectList(node, "Items", items_, /*utf8=*/false);
}

template <class Item>
void TMaterialListOf<Item>::ReadFromXML(pugi::xml_node node) {
  // Drops the present items first, so that reading into a used list does not mix old entries with
  // those of the node.
  items_.Clear();
  ReadItemListFromXML(node, "Items", items_, Item::StaticClassInfo(), /*utf8=*/false);
}

// The bodies of WriteToXML and ReadFromXML are defined in this source file, so other units can
// link to them only through these explicit instantiations. A new item type used with
// TMaterialListOf needs a line here. TSequence has none because TCustomShapesList reads and writes
// its two lists itself.
template class TMaterialListOf<TVent>;
template class TMaterialListOf<TTipFitting>;
template class TMaterialListOf<TStepVent>;
template class TMaterialListOf<TWaxGuard>;
template class TMaterialListOf<TOverlay>;
template class TMaterialListOf<TShellThickness>;
template class TMaterialListOf<TLoftParameters>;
template class TMaterialListOf<TTemplateOffset>;
template class TMaterialListOf<TShape>;
template class TMaterialListOf<TFaceplateSystem>;
template class TMaterialListOf<THearingInstrumentModel>;
template class TMaterialListOf<THearingInstrumentCategory>;
template class TMaterialListOf<THearingInstrumentSize>;
template class TMaterialListOf<TTransducer>;
template class TMaterialListOf<TOptionalComponent>;
template class TMaterialListOf<TManufacturer>;
template class TMaterialListOf<THearingInstrumentColor>;

std::string TVentList::GetCaption(bool plural) const { return Caption(plural, rsVent, rsVents); }
std::string TSoundBoreList::GetCaption(bool plural) const { return Caption(plural, rsSoundBore, rsSoundBores); }
std::string TCustomShapesList::GetCaption(bool plural) const { return Caption(plural, rsSequence, rsSequences); }
std::string TTipFittingsList::GetCaption(bool plural) const { return Caption(plural, rsTipFitting, rsTipFittings); }
std::string TStepVentList::GetCaption(bool plural) const { return Caption(plural, rsStepVent, rsStepVents); }
std::string TWaxGuards::GetCaption(bool plural) const {
  return Caption(plural, rsHearingInstrumentMaterialsFileWaxGuard, rsHearingInstrumentMaterialsFileWaxGuards);
}
std::string TOverlays::GetCaption(bool plural) const { return Caption(plural, rsOverlay, rsOverlays); }
// Ignores the plural flag, as does the loft parameters caption below: one text serves for both
// numbers.
std::string TShellThicknessList::GetCaption(bool) const { return LoadTranslatedResString(rsShellThickness); }
std::string TLoftParametersList::GetCaption(bool) const { return LoadTranslatedResString(rsLoftParameters); }
std::string TTemplateOffsetList::GetCaption(bool plural) const {
  return Caption(plural, rsOffsetTemplate, rsOffsetTemplates);
}
std::string TShapeList::GetCaption(bool plural) const { return Caption(plural, rsShape, rsShapes); }
std::string TFaceplateSystems::GetCaption(bool plural) const {
  return Caption(plural, rsFaceplateSystem, rsFaceplateSystems);
}
std::string THearingInstrumentModels::GetCaption(bool plural) const { return Caption(plural, rsModel, rsModels); }
std::string THearingInstrumentCategoryList::GetCaption(bool plural) const {
  return Caption(plural, rsCategory, rsCategories);
}
std::string THearingInstrumentSizes::GetCaption(bool plural) const { return Caption(plural, rsSize, rsSizes); }
std::string TTransducers::GetCaption(bool plural) const {
  return Caption(plural, rsHearingInstrumentMaterialsFileTransducer, rsHearingInstrumentMaterialsFileTransducers);
}
std::string TOptionalComponents::GetCaption(bool plural) const {
  return Caption(plural, rsOptionalComponent, rsOptionalComponents);
}
std::string TManufacturers::GetCaption(bool plural) const { return Caption(plural, rsManufacturer, rsManufacturers); }
std::string THearingInstrumentColorList::GetCaption(bool plural) const { return Caption(plural, rsColor, rsColors); }

// Items of this list are its sequences; the shapes are not reachable by this index. At gives null
// outside the list, which is turned into an exception here, so the caller never receives a null
// item.
TBaseMaterialItem* TCustomShapesList::GetItem(int32_t index) const {
  TSequence* sequence = sequences_.At(index);
  if (!sequence) throw Exception(LoadTranslatedResString(rsInvalidItemIndex));
  return sequence;
}

// Returns the index of the sequence just appended, which is the last one: with two sequences
// present the new one gets index 2. Assign relies on this to fill the new entry.
int32_t TCustomShapesList::AddNew() {
  AddSequence(std::make_unique<TSequence>());
  return Count() - 1;
}

void TCustomShapesList::Clear() {
  shapes_.Clear();
  sequences_.Clear();
}

// AssignSource also rejects the list itself. Without that, Clear would empty the source before
// anything was copied. A source of another class returns before Clear too, so the present contents
// survive.
void TCustomShapesList::Assign(const TPersistent& source) {
  const auto* list = AssignSource<TCustomShapesList>(source, this);
  if (!list) return;
  Clear();
  for (int32_t i = 0; i < list->ShapeCount(); ++i) {
    // Each shape is a new object filled from the source, so the two lists own separate shapes and
    // can be edited or cleared independently.
    auto shape = std::make_unique<TShapeItem>();
    shape->Assign(*list->GetShape(i));
    AddShape(std::move(shape));
  }
  // The target starts empty, so the new sequence gets the same index i as its source and the order
  // is kept.
  for (int32_t i = 0; i < list->Count(); ++i) GetSequence(AddNew())->Assign(*list->GetSequence(i));
}

// Shapes and sequences go to separate elements below the same node, shapes first. The reader uses
// the same names and order.
void TCustomShapesList::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "ShapeList", shapes_, /*utf8=*/false);
  XMLWriteObjectList(node, "SequenceList", sequences_, /*utf8=*/false);
}

void TCustomShapesList::ReadFromXML(pugi::xml_node node) {
  // Both lists are emptied before either is read, so old shapes cannot remain beside newly read
  // sequences.
  Clear();
  ReadItemListFromXML(node, "ShapeList", shapes_, TShapeItem::StaticClassInfo(), /*utf8=*/false);
  ReadItemListFromXML(node, "SequenceList", sequences_, TSequence::StaticClassInfo(), /*utf8=*/false);
}

// Appends to the present items instead of replacing them, unlike TCustomShapesList::Assign; a
// caller that wants an exact copy must call Clear first. It accepts another catalogue list or a
// TvoTemplateOffsetList, and any other source adds nothing.
void TTemplateOffsetList::Assign(const TPersistent& source) {
  if (const auto* list = dynamic_cast<const TTemplateOffsetList*>(&source)) {
    // Counted first: a list may be appended to itself.
    const int32_t count = list->Count();
    // With three items assigned to themselves, count stays 3 and the list ends with six. Testing
    // the live Count instead would never finish, because each pass adds an item. New items go to
    // the end, so indices below count still name the originals.
    for (int32_t i = 0; i < count; ++i) Items(AddNew())->Assign(*list->Items(i));
  } else if (const auto* settings = dynamic_cast<const TvoTemplateOffsetList*>(&source)) {
    for (int32_t i = 0; i < settings->Count(); ++i) Items(AddNew())->Assign(*settings->GetTemplateOffset(i));
  }
}

// ---------------------------------------------------------------------------
// The file

void RegisterHearingInstrumentMaterialsClasses() {
  // Registers material classes together with the data classes for vents, tip fittings, step vents
  // and ID tags. StaticClassInfo returns a reference, so the loop passes on the class infos
  // themselves, not copies.
  for (const TClassInfo* cls : {
           &TSoundBoreList::StaticClassInfo(),
           &THearingInstrumentMaterialsFile::StaticClassInfo(),
           &TStandardVentData::StaticClassInfo(),
           &TTrenchVentData::StaticClassInfo(),
           &THalfVentData::StaticClassInfo(),
           &TCollectionVentData::StaticClassInfo(),
           &TIROSVentData::StaticClassInfo(),
           &TTubeVentData::StaticClassInfo(),
           &TSequence::StaticClassInfo(),
           &TBuildItem::StaticClassInfo(),
           &TShapeItem::StaticClassInfo(),
           &TstGeometryOnShellData::StaticClassInfo(),
           &TstIDTagData::StaticClassInfo(),
           &TstFaceplateFixtureData::StaticClassInfo(),
           &TgtTextData::StaticClassInfo(),
           &TgtFileData::StaticClassInfo(),
           &TptUserPlacementData::StaticClassInfo(),
           &TotFloatData::StaticClassInfo(),
           &TotLockToPlaneCutData::StaticClassInfo(),
           &TIDTagTextItem::StaticClassInfo(),
           &TTipFitting::StaticClassInfo(),
           &TFittingData::StaticClassInfo(),
           &TftNormalData::StaticClassInfo(),
           &TftPlatauData::StaticClassInfo(),
           &TStepVent::StaticClassInfo(),
           &TSVGeometryData::StaticClassInfo(),
           &TsvgtSVGeometryCylinderData::StaticClassInfo(),
           &TsvgtSVGeometryCADFileData::StaticClassInfo(),
           &THearingInstrumentRestrictionForFaceplateSystem::StaticClassInfo(),
           &THearingInstrumentColor::StaticClassInfo(),
       })
    RegisterClassInfo(*cls);
}

// Creates every list up front. Clear and Assign use the lists without testing for null, so a list
// added to the class must be created here too.
THearingInstrumentMaterialsFile::THearingInstrumentMaterialsFile()
    : vents_(std::make_unique<TVentList>()),
      soundBores_(std::make_unique<TSoundBoreList>()),
      customShapes_(std::make_unique<TCustomShapesList>()),
      tipFittings_(std::make_unique<TTipFittingsList>()),
      stepVents_(std::make_unique<TStepVentList>()),
      waxGuards_(std::make_unique<TWaxGuards>()),
      overlays_(std::make_unique<TOverlays>()),
      shellThickness_(std::make_unique<TShellThicknessList>()),
      loftParameters_(std::make_unique<TLoftParametersList>()),
      templateOffset_(std::make_unique<TTemplateOffsetList>()),
      shapes_(std::make_unique<TShapeList>()),
      faceplateSystems_(std::make_unique<TFaceplateSystems>()),
      models_(std::make_unique<THearingInstrumentModels>()),
      categories_(std::make_unique<THearingInstrumentCategoryList>()),
      sizes_(std::make_unique<THearingInstrumentSizes>()),
      transducers_(std::make_unique<TTransducers>()),
      optionalComponents_(std::make_unique<TOptionalComponents>()),
      manufacturers_(std::make_unique<TManufacturers>()),
      colors_(std::make_unique<THearingInstrumentColorList>()) {
  // A function-local static is initialised once, so the classes are registered when the first
  // materials file is built and not again for later ones. The comma expression turns the void call
  // into the bool that the static needs.
  static const bool registered = (RegisterHearingInstrumentMaterialsClasses(), true);
  (void)registered;
}

THearingInstrumentMaterialsFile::~THearingInstrumentMaterialsFile() = default;

// Empties the lists but keeps the list objects, so pointers obtained from Lists stay valid. A new
// list has to be added here as well as in the constructor and in Lists; otherwise old entries
// would survive a Clear.
void THearingInstrumentMaterialsFile::Clear() {
  vents_->Clear();
  soundBores_->Clear();
  customShapes_->Clear();
  tipFittings_->Clear();
  stepVents_->Clear();
  waxGuards_->Clear();
  overlays_->Clear();
  shellThickness_->Clear();
  loftParameters_->Clear();
  templateOffset_->Clear();
  shapes_->Clear();
  faceplateSystems_->Clear();
  models_->Clear();
  categories_->Clear();
  sizes_->Clear();
  transducers_->Clear();
  optionalComponents_->Clear();
  manufacturers_->Clear();
  colors_->Clear();
}

// The pointers do not pass ownership and are valid as long as this object lives. The order is
// fixed because Assign pairs the lists of two files by position: index 9, for instance, is the
// template offsets in both.
std::vector<TBaseMaterialList*> THearingInstrumentMaterialsFile::Lists() const {
  return {vents_.get(),
          soundBores_.get(),
          customShapes_.get(),
          tipFittings_.get(),
          stepVents_.get(),
          waxGuards_.get(),
          overlays_.get(),
          shellThickness_.get(),
          loftParameters_.get(),
          templateOffset_.get(),
          shapes_.get(),
          faceplateSystems_.get(),
          models_.get(),
          categories_.get(),
          sizes_.get(),
          transducers_.get(),
          optionalComponents_.get(),
          manufacturers_.get(),
          colors_.get()};
}

// The source is checked before anything is cleared, so a foreign object or the file itself leaves
// the catalogue untouched.
void THearingInstrumentMaterialsFile::Assign(const TPersistent& source) {
  const auto* s = AssignSource<THearingInstrumentMaterialsFile>(source, this);
  if (!s) return;
  // Needed because TTemplateOffsetList::Assign appends: without it, two present offsets and three
  // in the source would give five instead of three.
  Clear();
  std::vector<TBaseMaterialList*> mine = Lists();
  std::vector<TBaseMaterialList*> theirs = s->Lists();
  // Both vectors come from the same Lists function, so they have equal length and the lists at
  // index i are of the same class. The call goes through the base class pointer and reaches each
  // list's own Assign.
  for (size_t i = 0; i < mine.size(); ++i) mine[i]->Assign(*theirs[i]);
}
