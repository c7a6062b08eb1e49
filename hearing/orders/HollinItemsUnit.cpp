/*
 * Defines the record classes of the order database: the table and key of each, the records it
 * refers to, the name, ID and active flag it offers through the common item interface, and its
 * published properties. The ear record is the center; it points to a journal, which leads to a
 * person and a clinic, and to lookup records such as vent, wax and electronics. Tables, keys and
 * references are named as text, so a renamed field has to be changed in the property list and in
 * these texts together. Matrices of placed parts are kept as text in the records.
 */
#include "hearing/orders/HollinItemsUnit.h"

#include <climits>
#include <optional>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "model/core/ijUtilUnit.h"
#include "platform/DateText.h"
#include "platform/NumberText.h"

WB_RESOURCESTRING(HollinItemsUnit, rsSelectedOptionalComponents, "Selected optional components");
WB_RESOURCESTRING(HollinItemsUnit, rsFaceplateSystem, "Faceplate system");

namespace {

// Parses in 64 bits and checks the range before narrowing: "2147483648" is a readable number but
// one above the largest int32_t, so it is refused instead of wrapping to a negative value. Text
// that is no number raises the same EConvertError, with an excerpt of the text in the message.
int32_t StrToInt(const std::string& text) {
  std::optional<int64_t> value = ParseInt(text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(text) + "' is not a valid integer value");
  return static_cast<int32_t>(*value);
}

}  // namespace

// Uses the same MatrixToString as the matrix setters of the ear records, so an identity matrix has
// the same text however it got into a record.
std::string IdentityMatrixText() {
  std::string text;
  MatrixToString(IdentityMatrix4x4f, text);
  return text;
}

// The record classes of this unit are registered one by one; a new class needs a line here besides
// its table information and property list.
WB_REGISTER_CLASS(THNItem_HAParameterGroup);
WB_REGISTER_CLASS(THNItem_HAParameter);
WB_REGISTER_CLASS(THNItem_Shape);
WB_REGISTER_CLASS(THNItem_Soundbore);
WB_REGISTER_CLASS(THNItem_Clinic);
WB_REGISTER_CLASS(THNItem_Person);
WB_REGISTER_CLASS(THNItem_Journal);
WB_REGISTER_CLASS(THNItem_Vent);
WB_REGISTER_CLASS(THNItem_HAClass);
WB_REGISTER_CLASS(THNItem_Manufacturer);
WB_REGISTER_CLASS(THNItem_HAIDType);
WB_REGISTER_CLASS(THNItem_Colors);
WB_REGISTER_CLASS(THNItem_Phone);
WB_REGISTER_CLASS(THNItem_Wax);
WB_REGISTER_CLASS(THNItem_OptionalComponent);
WB_REGISTER_CLASS(THNItem_Electronics);
WB_REGISTER_CLASS(THNItem_HAidSize);
WB_REGISTER_CLASS(THNItem_Batch);
WB_REGISTER_CLASS(THNItem_StatusEar);
WB_REGISTER_CLASS(THNItem_Ear);
WB_REGISTER_CLASS(THNItem_EarOptionalComponent);

// Answers through its three output parameters. keyField must be spelled like the property declared
// for the key below. hasSequence is true for Person, Journal, Ear and EarOptionalComponent and
// false for the lookup tables.
void THNItem_HAParameterGroup::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "HAParameterGroup";
  keyField = "HAParameterGroupID";
  hasSequence = false;
}
std::string THNItem_HAParameterGroup::GetItemName() const { return Name; }
void THNItem_HAParameterGroup::SetItemName(const std::string& value) { Name = value; }
std::string THNItem_HAParameterGroup::GetItemID() const { return HAParameterGroupID; }
void THNItem_HAParameterGroup::SetItemID(const std::string& value) { HAParameterGroupID = value; }
// Compares with hnTrue, so any other stored value reads as inactive.
bool THNItem_HAParameterGroup::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_HAParameterGroup::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
// Publishes the record's fields by member name. A member left out of this list is not known to
// code that works through the property table.
void THNItem_HAParameterGroup::DeclareProperties(TPropertyTable<THNItem_HAParameterGroup>& p) {
  WB_FIELD(HAParameterGroupID);
  WB_FIELD(Name);
  WB_FIELD(SortID);
  WB_FIELD(OnOrderForm);
  WB_FIELD(ExtID);
  WB_FIELD(IsActive);
  WB_FIELD(KeyPrefix);
  WB_FIELD(Owner);
}

void THNItem_HAParameter::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "HAParameter";
  keyField = "HAParameterID";
  hasSequence = false;
}
// Starts from the inherited list, so references declared by the base class stay in it. The three
// texts name this record's own field, the key field of the other record, and the property that
// stands for that other record.
std::unique_ptr<TniDBReferenceList> THNItem_HAParameter::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("HAParameterGroupID", "HAParameterGroupID", "HAParameterGroup");
  return list;
}
std::string THNItem_HAParameter::GetItemName() const { return Name; }
void THNItem_HAParameter::SetItemName(const std::string& value) { Name = value; }
std::string THNItem_HAParameter::GetItemID() const { return HAParameterID; }
void THNItem_HAParameter::SetItemID(const std::string& value) { HAParameterID = value; }
bool THNItem_HAParameter::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_HAParameter::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_HAParameter::DeclareProperties(TPropertyTable<THNItem_HAParameter>& p) {
  WB_FIELD(HAParameterID);
  WB_FIELD(HAParameterGroupID);
  WB_FIELD(Name);
  WB_FIELD(Value);
  WB_FIELD(SortID);
  WB_FIELD(IsActive);
  WB_FIELD(ExtID);
  // The referred record itself, published under the name given as the third text in GetReferences.
  // HAParameterGroupID above holds just its key.
  WB_FIELD(HAParameterGroup);
}

// A lookup table that the ear refers to through ShapeID. The item interface maps to ShapeName and
// ShapeID, while ShapeExtID is a separate published field that GetItemID does not return.
void THNItem_Shape::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Shape";
  keyField = "ShapeID";
  hasSequence = false;
}
std::string THNItem_Shape::GetItemName() const { return ShapeName; }
void THNItem_Shape::SetItemName(const std::string& value) { ShapeName = value; }
std::string THNItem_Shape::GetItemID() const { return ShapeID; }
void THNItem_Shape::SetItemID(const std::string& value) { ShapeID = value; }
bool THNItem_Shape::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Shape::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Shape::DeclareProperties(TPropertyTable<THNItem_Shape>& p) {
  WB_FIELD(ShapeID);
  WB_FIELD(ShapeName);
  WB_FIELD(ShapeExtID);
  WB_FIELD(SortID);
  WB_FIELD(IsActive);
}

// Built like Shape: the ear points here through SoundboreID, and the name, ID and active flag each
// have a column of their own.
void THNItem_Soundbore::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Soundbore";
  keyField = "SoundboreID";
  hasSequence = false;
}
std::string THNItem_Soundbore::GetItemName() const { return SoundboreName; }
void THNItem_Soundbore::SetItemName(const std::string& value) { SoundboreName = value; }
std::string THNItem_Soundbore::GetItemID() const { return SoundboreID; }
void THNItem_Soundbore::SetItemID(const std::string& value) { SoundboreID = value; }
bool THNItem_Soundbore::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Soundbore::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Soundbore::DeclareProperties(TPropertyTable<THNItem_Soundbore>& p) {
  WB_FIELD(SoundboreID);
  WB_FIELD(SoundboreName);
  WB_FIELD(SoundboreExtID);
  WB_FIELD(SortID);
  WB_FIELD(IsActive);
}

// The record a person refers to through ClinicID. It declares no references itself, so the chain
// from ear to journal to person ends here.
void THNItem_Clinic::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Clinic";
  keyField = "ClinicID";
  hasSequence = false;
}
std::string THNItem_Clinic::GetItemName() const { return Name; }
void THNItem_Clinic::SetItemName(const std::string& value) { Name = value; }
std::string THNItem_Clinic::GetItemID() const { return ClinicID; }
void THNItem_Clinic::SetItemID(const std::string& value) { ClinicID = value; }
bool THNItem_Clinic::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Clinic::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Clinic::DeclareProperties(TPropertyTable<THNItem_Clinic>& p) {
  WB_FIELD(ClinicID);
  WB_FIELD(Name);
  WB_FIELD(Address1);
  WB_FIELD(Address2);
  WB_FIELD(Zip);
  WB_FIELD(City);
  WB_FIELD(Country);
  // No reference is declared for this field; it has nothing to do with the Phone property of the
  // ear, which stands for a record of the Phone table.
  WB_FIELD(Phone);
  WB_FIELD(ClinicExtID);
  WB_FIELD(IsActive);
  WB_FIELD(ContactPerson);
  WB_FIELD(Comments);
  WB_FIELD(SortID);
  WB_FIELD(FTPDir);
  WB_FIELD(ShortName);
  WB_FIELD(ClinicExtID2);
  WB_FIELD(State);
  WB_FIELD(ZipPassword);
}

// Unlike the lookup tables above, this table reports a sequence for its key.
void THNItem_Person::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Person";
  keyField = "PersonID";
  hasSequence = true;
}
std::unique_ptr<TniDBReferenceList> THNItem_Person::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("ClinicID", "ClinicID", "Clinic");
  return list;
}
// The item name is Name alone; LastName is a property of its own and is not joined to it.
std::string THNItem_Person::GetItemName() const { return Name; }
void THNItem_Person::SetItemName(const std::string& value) { Name = value; }
std::string THNItem_Person::GetItemID() const { return PersonID; }
void THNItem_Person::SetItemID(const std::string& value) { PersonID = value; }
// A person has no active flag among its properties, so this is a constant false and the setter
// drops its value. Code that filters records by GetItemActive would leave out every person.
bool THNItem_Person::GetItemActive() const { return false; }
void THNItem_Person::SetItemActive(bool) {}
void THNItem_Person::DeclareProperties(TPropertyTable<THNItem_Person>& p) {
  WB_FIELD(PersonID);
  WB_FIELD(SSN);
  WB_FIELD(Name);
  WB_FIELD(Address1);
  WB_FIELD(Address2);
  WB_FIELD(Zip);
  WB_FIELD(City);
  WB_FIELD(Country);
  WB_FIELD(ClinicID);
  WB_FIELD(LastName);
  WB_FIELD(State);
  WB_FIELD(Clinic);
}

THNItem_Journal::THNItem_Journal() {
  // The clock is read once and copied, so the three dates of a new journal are exactly equal.
  // Three separate readings could differ slightly.
  CreateDate = NowDateTime();
  OrderDate = CreateDate;
  DeliveryDate = CreateDate;
}
void THNItem_Journal::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Journal";
  keyField = "JournalID";
  hasSequence = true;
}
// Two of these references show why field and key are given separately: their field in the journal
// is not spelled like the key in the other table.
std::unique_ptr<TniDBReferenceList> THNItem_Journal::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("PersonID", "PersonID", "Person");
  // A journal may point to another journal: MasterJournalID here is matched with JournalID there,
  // and the record found appears as MasterJournal.
  list->AddReference("MasterJournalID", "JournalID", "MasterJournal");
  // RemakeCode holds the ID of an HAParameter record. The property is called RemakeCodeItem
  // because RemakeCode is already taken by the key text.
  list->AddReference("RemakeCode", "HAParameterID", "RemakeCodeItem");
  return list;
}
// A journal has no name to offer, so the name is empty and setting one has no effect. The same
// holds for the active flag below; IsClosed is a separate property and does not feed it.
std::string THNItem_Journal::GetItemName() const { return std::string(); }
void THNItem_Journal::SetItemName(const std::string&) {}
std::string THNItem_Journal::GetItemID() const { return JournalID; }
void THNItem_Journal::SetItemID(const std::string& value) { JournalID = value; }
bool THNItem_Journal::GetItemActive() const { return false; }
void THNItem_Journal::SetItemActive(bool) {}
void THNItem_Journal::DeclareProperties(TPropertyTable<THNItem_Journal>& p) {
  WB_FIELD(JournalID);
  WB_FIELD(PersonID);
  WB_FIELD(CreateDate);
  WB_FIELD(Comments);
  WB_FIELD(Priority);
  WB_FIELD(CreatedBy);
  WB_FIELD(OrderDate);
  WB_FIELD(DeliveryDate);
  WB_FIELD(OrderedBy);
  WB_FIELD(ShipToPatient);
  WB_FIELD(AllowChanges);
  WB_FIELD(JournalExtID);
  WB_FIELD(IsClosed);
  WB_FIELD(MasterJournalID);
  WB_FIELD(DispenserOrderNo);
  WB_FIELD(Warranty);
  WB_FIELD(ShellOnly);
  WB_FIELD(RemakeCode);
  WB_FIELD(ReUse);
  WB_FIELD(AltBilling);
  // The last three properties are the referred records and match the third texts in GetReferences.
  WB_FIELD(Person);
  WB_FIELD(MasterJournal);
  WB_FIELD(RemakeCodeItem);
}

void THNItem_Vent::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Vent";
  keyField = "VentID";
  hasSequence = false;
}
// The item name is VentName; VentCaption is published as well but plays no part in the item
// interface.
std::string THNItem_Vent::GetItemName() const { return VentName; }
void THNItem_Vent::SetItemName(const std::string& value) { VentName = value; }
std::string THNItem_Vent::GetItemID() const { return VentID; }
void THNItem_Vent::SetItemID(const std::string& value) { VentID = value; }
bool THNItem_Vent::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Vent::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Vent::DeclareProperties(TPropertyTable<THNItem_Vent>& p) {
  WB_FIELD(VentID);
  WB_FIELD(VentName);
  WB_FIELD(VentExtID);
  WB_FIELD(SortID);
  WB_FIELD(IsActive);
  WB_FIELD(VentCaption);
}

// The class record carries a ManufacturerID but declares no reference for it, so here it is a bare
// key without a Manufacturer property beside it.
void THNItem_HAClass::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "HAClass";
  keyField = "HAClassID";
  hasSequence = false;
}
std::string THNItem_HAClass::GetItemName() const { return HAClassName; }
void THNItem_HAClass::SetItemName(const std::string& value) { HAClassName = value; }
std::string THNItem_HAClass::GetItemID() const { return HAClassID; }
void THNItem_HAClass::SetItemID(const std::string& value) { HAClassID = value; }
bool THNItem_HAClass::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_HAClass::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_HAClass::DeclareProperties(TPropertyTable<THNItem_HAClass>& p) {
  WB_FIELD(HAClassID);
  WB_FIELD(HAClassName);
  WB_FIELD(SortID);
  WB_FIELD(IsActive);
  WB_FIELD(ApplicationType);
  WB_FIELD(ManufacturerID);
  WB_FIELD(HAClassExtID);
}

// Five record classes refer to this table: HAIDType, Phone, Wax, OptionalComponent and
// Electronics. Each of them names ManufacturerID both as its own field and as the key here, so a
// change of this key's name touches all of them.
void THNItem_Manufacturer::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Manufacturer";
  keyField = "ManufacturerID";
  hasSequence = false;
}
std::string THNItem_Manufacturer::GetItemName() const { return ManufacturerName; }
void THNItem_Manufacturer::SetItemName(const std::string& value) { ManufacturerName = value; }
std::string THNItem_Manufacturer::GetItemID() const { return ManufacturerID; }
void THNItem_Manufacturer::SetItemID(const std::string& value) { ManufacturerID = value; }
bool THNItem_Manufacturer::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Manufacturer::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Manufacturer::DeclareProperties(TPropertyTable<THNItem_Manufacturer>& p) {
  WB_FIELD(ManufacturerID);
  WB_FIELD(ManufacturerName);
  WB_FIELD(SortID);
  WB_FIELD(IsActive);
}

void THNItem_HAIDType::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "HAIDType";
  keyField = "HAIDTypeID";
  hasSequence = false;
}
// A type hangs on both a class and a manufacturer. The two references are independent: the
// manufacturer found here comes from the type's own ManufacturerID, not from the one in its class.
std::unique_ptr<TniDBReferenceList> THNItem_HAIDType::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("HAClassID", "HAClassID", "HAClass");
  list->AddReference("ManufacturerID", "ManufacturerID", "Manufacturer");
  return list;
}
std::string THNItem_HAIDType::GetItemName() const { return HAIDTypeName; }
void THNItem_HAIDType::SetItemName(const std::string& value) { HAIDTypeName = value; }
std::string THNItem_HAIDType::GetItemID() const { return HAIDTypeID; }
void THNItem_HAIDType::SetItemID(const std::string& value) { HAIDTypeID = value; }
bool THNItem_HAIDType::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_HAIDType::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_HAIDType::DeclareProperties(TPropertyTable<THNItem_HAIDType>& p) {
  WB_FIELD(HAIDTypeID);
  WB_FIELD(HAClassID);
  WB_FIELD(HAIDTypeName);
  WB_FIELD(IsActive);
  WB_FIELD(HAExtID);
  WB_FIELD(SortID);
  WB_FIELD(ManufacturerID);
  WB_FIELD(DefaultShellType);
  WB_FIELD(HAClass);
  WB_FIELD(Manufacturer);
}

// The table name is plural and the key singular. References to it follow the same pattern: the
// field is ColorID, the property Colors.
void THNItem_Colors::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Colors";
  keyField = "ColorID";
  hasSequence = false;
}
std::string THNItem_Colors::GetItemName() const { return ColorName; }
void THNItem_Colors::SetItemName(const std::string& value) { ColorName = value; }
std::string THNItem_Colors::GetItemID() const { return ColorID; }
void THNItem_Colors::SetItemID(const std::string& value) { ColorID = value; }
bool THNItem_Colors::GetItemActive() const { return false; }
void THNItem_Colors::SetItemActive(bool) {}
void THNItem_Colors::DeclareProperties(TPropertyTable<THNItem_Colors>& p) {
  WB_FIELD(ColorID);
  WB_FIELD(ColorName);
  WB_FIELD(SortID);
  WB_FIELD(ColorExtID);
  WB_FIELD(IsActive);
}

// The ear takes its PhoneID from the ID inside the order file's SelectedPhone element, and that
// key leads to a record of this table.
void THNItem_Phone::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Phone";
  keyField = "PhoneID";
  hasSequence = false;
}
// Adds the manufacturer to the inherited references, so the record can be reached through the
// Manufacturer property as well as by its key.
std::unique_ptr<TniDBReferenceList> THNItem_Phone::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("ManufacturerID", "ManufacturerID", "Manufacturer");
  return list;
}
std::string THNItem_Phone::GetItemName() const { return PhoneName; }
void THNItem_Phone::SetItemName(const std::string& value) { PhoneName = value; }
std::string THNItem_Phone::GetItemID() const { return PhoneID; }
void THNItem_Phone::SetItemID(const std::string& value) { PhoneID = value; }
bool THNItem_Phone::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Phone::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Phone::DeclareProperties(TPropertyTable<THNItem_Phone>& p) {
  WB_FIELD(PhoneID);
  WB_FIELD(PhoneName);
  WB_FIELD(PhoneExtID);
  WB_FIELD(ManufacturerID);
  WB_FIELD(IsActive);
  WB_FIELD(SortID);
  WB_FIELD(Manufacturer);
}

// The lookup behind the ear's WaxID. It has the same layout as Phone: name, external ID,
// manufacturer, active flag and sort field.
void THNItem_Wax::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Wax";
  keyField = "WaxID";
  hasSequence = false;
}
std::unique_ptr<TniDBReferenceList> THNItem_Wax::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("ManufacturerID", "ManufacturerID", "Manufacturer");
  return list;
}
std::string THNItem_Wax::GetItemName() const { return WaxName; }
void THNItem_Wax::SetItemName(const std::string& value) { WaxName = value; }
std::string THNItem_Wax::GetItemID() const { return WaxID; }
void THNItem_Wax::SetItemID(const std::string& value) { WaxID = value; }
bool THNItem_Wax::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Wax::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Wax::DeclareProperties(TPropertyTable<THNItem_Wax>& p) {
  WB_FIELD(WaxID);
  WB_FIELD(WaxName);
  WB_FIELD(WaxExtID);
  WB_FIELD(ManufacturerID);
  WB_FIELD(IsActive);
  WB_FIELD(SortID);
  WB_FIELD(Manufacturer);
}

// Describes a kind of component that can be chosen. Which ear has chosen it, and where it sits, is
// kept in THNItem_EarOptionalComponent.
void THNItem_OptionalComponent::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "OptionalComponent";
  keyField = "OptionalComponentID";
  hasSequence = false;
}
std::unique_ptr<TniDBReferenceList> THNItem_OptionalComponent::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("ManufacturerID", "ManufacturerID", "Manufacturer");
  return list;
}
std::string THNItem_OptionalComponent::GetItemName() const { return OptionalComponentName; }
void THNItem_OptionalComponent::SetItemName(const std::string& value) { OptionalComponentName = value; }
std::string THNItem_OptionalComponent::GetItemID() const { return OptionalComponentID; }
void THNItem_OptionalComponent::SetItemID(const std::string& value) { OptionalComponentID = value; }
bool THNItem_OptionalComponent::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_OptionalComponent::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_OptionalComponent::DeclareProperties(TPropertyTable<THNItem_OptionalComponent>& p) {
  WB_FIELD(OptionalComponentID);
  WB_FIELD(OptionalComponentName);
  WB_FIELD(OptionalComponentExtID);
  WB_FIELD(ManufacturerID);
  WB_FIELD(IsActive);
  WB_FIELD(SortID);
  WB_FIELD(State);
  WB_FIELD(ComponentType);
  WB_FIELD(Manufacturer);
}

void THNItem_Electronics::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Electronics";
  keyField = "ElectronicsID";
  hasSequence = false;
}
// Refers to a manufacturer and a color. The color reference uses the key ColorID but the property
// name Colors, as the ear does.
std::unique_ptr<TniDBReferenceList> THNItem_Electronics::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("ManufacturerID", "ManufacturerID", "Manufacturer");
  list->AddReference("ColorID", "ColorID", "Colors");
  return list;
}
std::string THNItem_Electronics::GetItemName() const { return ElectronicsName; }
void THNItem_Electronics::SetItemName(const std::string& value) { ElectronicsName = value; }
std::string THNItem_Electronics::GetItemID() const { return ElectronicsID; }
void THNItem_Electronics::SetItemID(const std::string& value) { ElectronicsID = value; }
bool THNItem_Electronics::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_Electronics::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_Electronics::DeclareProperties(TPropertyTable<THNItem_Electronics>& p) {
  WB_FIELD(ElectronicsID);
  WB_FIELD(ElectronicsName);
  WB_FIELD(ElectronicsExtID);
  WB_FIELD(ManufacturerID);
  WB_FIELD(IsActive);
  WB_FIELD(SortID);
  WB_FIELD(ColorID);
  WB_FIELD(IntegratedTelecoil);
  WB_FIELD(ValidSide);
  // Published without a reference, so code that needs the record with this ID has to look it up
  // itself.
  WB_FIELD(OppositeSideID);
  WB_FIELD(Manufacturer);
  WB_FIELD(Colors);
}

// The external ID of this table is called SizeExtID, without the prefix that the name and the key
// carry.
void THNItem_HAidSize::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "HAidSize";
  keyField = "HAidSizeID";
  hasSequence = false;
}
std::string THNItem_HAidSize::GetItemName() const { return HAidSizeName; }
void THNItem_HAidSize::SetItemName(const std::string& value) { HAidSizeName = value; }
std::string THNItem_HAidSize::GetItemID() const { return HAidSizeID; }
void THNItem_HAidSize::SetItemID(const std::string& value) { HAidSizeID = value; }
bool THNItem_HAidSize::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_HAidSize::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_HAidSize::DeclareProperties(TPropertyTable<THNItem_HAidSize>& p) {
  WB_FIELD(HAidSizeID);
  WB_FIELD(HAidSizeName);
  WB_FIELD(SizeExtID);
  WB_FIELD(IsActive);
  WB_FIELD(SortID);
}

void THNItem_Batch::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Batch";
  keyField = "BatchID";
  hasSequence = false;
}
// A batch offers neither a name nor an active flag through the item interface. IsOpen is a
// separate property: even for an open batch GetItemActive answers false.
std::string THNItem_Batch::GetItemName() const { return std::string(); }
void THNItem_Batch::SetItemName(const std::string&) {}
std::string THNItem_Batch::GetItemID() const { return BatchID; }
void THNItem_Batch::SetItemID(const std::string& value) { BatchID = value; }
bool THNItem_Batch::GetItemActive() const { return false; }
void THNItem_Batch::SetItemActive(bool) {}
void THNItem_Batch::DeclareProperties(TPropertyTable<THNItem_Batch>& p) {
  WB_FIELD(BatchID);
  WB_FIELD(IsOpen);
  WB_FIELD(Comments);
  WB_FIELD(Action);
}

// The key is StatusID, not a name built from the table name. It is also a number, while the item
// interface deals in text, hence the conversions below.
void THNItem_StatusEar::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "StatusEar";
  keyField = "StatusID";
  hasSequence = false;
}
// StatusText is not offered as the item name; code that wants to show the status has to read that
// property directly.
std::string THNItem_StatusEar::GetItemName() const { return std::string(); }
void THNItem_StatusEar::SetItemName(const std::string&) {}
// The number 7 is answered as "7", and SetItemID turns "7" back into 7.
std::string THNItem_StatusEar::GetItemID() const { return IntToStr(StatusID); }
// Text that is no integer, an empty one included, raises EConvertError before the assignment, so
// StatusID keeps its earlier value.
void THNItem_StatusEar::SetItemID(const std::string& value) { StatusID = StrToInt(value); }
bool THNItem_StatusEar::GetItemActive() const { return IsActive == hnTrue; }
void THNItem_StatusEar::SetItemActive(bool value) { IsActive = value ? hnTrue : hnFalse; }
void THNItem_StatusEar::DeclareProperties(TPropertyTable<THNItem_StatusEar>& p) {
  WB_FIELD(StatusID);
  WB_FIELD(StatusText);
  WB_FIELD(IsActive);
  WB_FIELD(Color);
  // The key of another status as a bare number; GetReferences is not extended here, so no record
  // property goes with it.
  WB_FIELD(NextStatusID);
  WB_FIELD(StatusCode);
}

// A new ear counts as changed at the moment it is created. This also applies to the temporary ears
// used for reading an order file.
THNItem_Ear::THNItem_Ear() { LastProcessChange = NowDateTime(); }
void THNItem_Ear::GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const {
  tableName = "Ear";
  keyField = "EarID";
  hasSequence = true;
}
// Twelve references, one for each table the ear draws on. A further one needs three matching
// places: the key field, the line here, and the property for the record in DeclareProperties.
std::unique_ptr<TniDBReferenceList> THNItem_Ear::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("JournalID", "JournalID", "Journal");
  // Field and property differ in more than the ending: the key is StatusID, but the record appears
  // as StatusEar, like its table.
  list->AddReference("StatusID", "StatusID", "StatusEar");
  list->AddReference("HAidTypeID", "HAidTypeID", "HAidType");
  list->AddReference("WaxID", "WaxID", "Wax");
  list->AddReference("VentID", "VentID", "Vent");
  list->AddReference("BatchID", "BatchID", "Batch");
  list->AddReference("HAidSizeID", "HAidSizeID", "HAidSize");
  list->AddReference("ElectronicsID", "ElectronicsID", "Electronics");
  list->AddReference("PhoneID", "PhoneID", "Phone");
  list->AddReference("ColorID", "ColorID", "Colors");
  list->AddReference("ShapeID", "ShapeID", "Shape");
  list->AddReference("SoundboreID", "SoundboreID", "Soundbore");
  return list;
}
// An ear is known by its ID alone. Name and active flag have no column behind them, so they read
// empty and false, and their setters do nothing.
std::string THNItem_Ear::GetItemName() const { return std::string(); }
void THNItem_Ear::SetItemName(const std::string&) {}
std::string THNItem_Ear::GetItemID() const { return EarID; }
void THNItem_Ear::SetItemID(const std::string& value) { EarID = value; }
bool THNItem_Ear::GetItemActive() const { return false; }
void THNItem_Ear::SetItemActive(bool) {}
void THNItem_Ear::DeclareProperties(TPropertyTable<THNItem_Ear>& p) {
  WB_FIELD(EarID);
  WB_FIELD(JournalID);
  WB_FIELD(Side);
  WB_FIELD(StatusID);
  WB_FIELD(HAidTypeID);
  WB_FIELD(WaxID);
  WB_FIELD(VentID);
  WB_FIELD(BatchID);
  WB_FIELD(HAidSizeID);
  WB_FIELD(ElectronicsID);
  WB_FIELD(PhoneID);
  WB_FIELD(ProcessLock);
  WB_FIELD(Urgent);
  // ReadEarFields fills this from the order file's ShellID element, not from BatchID, which has an
  // element of its own.
  WB_FIELD(BatchLabel);
  WB_FIELD(ElectronicsSerNo);
  WB_FIELD(Error);
  WB_FIELD(LockedBy);
  WB_FIELD(LastProcessChange);
  // Read from the order file through the enum's value names, so those names are part of the file
  // format.
  WB_FIELD(ShellType);
  WB_FIELD(ShellExtID);
  WB_FIELD(TagID);
  WB_FIELD(IntegratedTelecoil);
  WB_FIELD(Cancel);
  WB_FIELD(NoFile);
  WB_FIELD(ColorID);
  WB_FIELD(ShapeID);
  WB_FIELD(SoundboreID);
  // The three matrices are published as text. SetWaxMatrix, SetElectronicsMatrix and
  // SetPhoneMatrix write them, so a matrix and its text cannot get out of step.
  WB_FIELD(WaxMatrixString);
  WB_FIELD(ElectronicsMatrixString);
  WB_FIELD(PhoneMatrixString);
  // From here on come the referred records, in the order of GetReferences. The keys above are
  // separate properties: writing a key such as WaxID, as the order file reader does, does not
  // touch the record property Wax.
  WB_FIELD(Journal);
  WB_FIELD(StatusEar);
  WB_FIELD(HAidType);
  WB_FIELD(Wax);
  WB_FIELD(Vent);
  WB_FIELD(Batch);
  WB_FIELD(HAidSize);
  WB_FIELD(Electronics);
  WB_FIELD(Phone);
  WB_FIELD(Colors);
  WB_FIELD(Shape);
  WB_FIELD(Soundbore);
}

// Links one ear to one chosen component. The row has a key of its own, AutoID, so neither EarID
// nor OptionalComponentID has to be unique in the table.
void THNItem_EarOptionalComponent::GetTableInfo(std::string& tableName, std::string& keyField,
                                                bool& hasSequence) const {
  tableName = "EarOptionalComponent";
  keyField = "AutoID";
  hasSequence = true;
}
// Points both ways along the link: to the component that was chosen and back to the ear that
// carries it.
std::unique_ptr<TniDBReferenceList> THNItem_EarOptionalComponent::GetReferences() const {
  auto list = THNItem::GetReferences();
  list->AddReference("OptionalComponentID", "OptionalComponentID", "OptionalComponent");
  list->AddReference("EarID", "EarID", "Ear");
  return list;
}
std::string THNItem_EarOptionalComponent::GetItemName() const { return std::string(); }
void THNItem_EarOptionalComponent::SetItemName(const std::string&) {}
// The item ID is the ID of the chosen component, not the table key AutoID. Two rows of different
// ears with the same component therefore answer the same item ID.
std::string THNItem_EarOptionalComponent::GetItemID() const { return OptionalComponentID; }
void THNItem_EarOptionalComponent::SetItemID(const std::string& value) { OptionalComponentID = value; }
bool THNItem_EarOptionalComponent::GetItemActive() const { return false; }
void THNItem_EarOptionalComponent::SetItemActive(bool) {}
void THNItem_EarOptionalComponent::DeclareProperties(TPropertyTable<THNItem_EarOptionalComponent>& p) {
  WB_FIELD(AutoID);
  WB_FIELD(OptionalComponentID);
  WB_FIELD(EarID);
  // The matrix belongs to the link and not to the component, so the same component can sit
  // differently in each ear.
  WB_FIELD(MatrixString);
  WB_FIELD(OptionalComponent);
  WB_FIELD(Ear);
}
// The matrix is turned into text at once and written straight into the published string; nothing
// else in the record has to be updated. The next two setters work the same way on their own
// strings.
void THNItem_Ear::SetWaxMatrix(const TMatrix4x4f& matrix) { MatrixToString(matrix, WaxMatrixString); }
void THNItem_Ear::SetElectronicsMatrix(const TMatrix4x4f& matrix) { MatrixToString(matrix, ElectronicsMatrixString); }
void THNItem_Ear::SetPhoneMatrix(const TMatrix4x4f& matrix) { MatrixToString(matrix, PhoneMatrixString); }

// The counterpart of the ear's matrix setters for one optional component; the text goes into the
// link record.
void THNItem_EarOptionalComponent::SetComponentMatrix(const TMatrix4x4f& matrix) {
  MatrixToString(matrix, MatrixString);
}

void THNItem_EarOptionalComponent::AssignItem(const THNItem* source) {
  // The cast gives null for a null source and for a record of another class. In both cases the
  // target stays as it is, without an error.
  auto* from = dynamic_cast<const THNItem_EarOptionalComponent*>(source);
  if (!from) return;
  // The table key is copied along, so the copy stands for the same row as its source. The referred
  // records OptionalComponent and Ear are not copied, just their keys.
  AutoID = from->AutoID;
  OptionalComponentID = from->OptionalComponentID;
  EarID = from->EarID;
  MatrixString = from->MatrixString;
}

// Copies the eight columns when the source is of the same class and does nothing otherwise. The
// Manufacturer record is left out, so after the call ManufacturerID may name a different
// manufacturer than the one the target's property holds. A new column has to be added here by
// hand.
void THNItem_OptionalComponent::AssignItem(const THNItem* source) {
  auto* from = dynamic_cast<const THNItem_OptionalComponent*>(source);
  if (!from) return;
  OptionalComponentID = from->OptionalComponentID;
  OptionalComponentName = from->OptionalComponentName;
  OptionalComponentExtID = from->OptionalComponentExtID;
  ManufacturerID = from->ManufacturerID;
  IsActive = from->IsActive;
  SortID = from->SortID;
  State = from->State;
  ComponentType = from->ComponentType;
}

std::string THNItemList_EarOptionalComponent::GetCaption() const {
  // Translated at each call rather than stored, so the text is not fixed when the list is created.
  return LoadTranslatedResString(rsSelectedOptionalComponents);
}

// Makes this list a copy of the source with records of its own. The source has to be another list,
// because this one is cleared before anything is read.
void THNItemList_EarOptionalComponent::AssignItems(const THNItemList_EarOptionalComponent& source) {
  Clear();
  // AddNew answers the index of the new record, and GetItem fetches it back for the copy. Since
  // the list starts empty, source record 0 lands at 0, record 1 at 1, and the order is kept. A
  // source item that GetItem cannot deliver leaves a fresh record in its place, so the counts
  // still agree.
  for (int32_t i = 0; i < source.Count(); ++i) GetItem(AddNew())->AssignItem(source.GetItem(i));
}

std::string THNItemList_Electronics::GetCaption() const { return LoadTranslatedResString(rsFaceplateSystem); }
