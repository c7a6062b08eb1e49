#pragma once
// The tables of the order database as record classes: dispensers (clinics),
// patients (persons), orders (journals), ears with their chosen components,
// the optional components of an ear, and the look-up tables they point to.
// A record's default values are those of a new row; joined records are
// filled only by a SELECT that asks for them.

#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
#include "hearing/orders/HollinConnectionUnit.h"

// The text of the identity matrix, the matrix columns' default.
std::string IdentityMatrixText();

class THNItem_HAParameterGroup : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_HAParameterGroup, THNItem)
  std::string HAParameterGroupID;
  std::string Name;
  int32_t SortID = 0;
  THNDBBoolean OnOrderForm = hnFalse;
  std::string ExtID;
  THNDBBoolean IsActive = hnTrue;
  std::string KeyPrefix;
  std::string Owner;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_HAParameterGroup>& p);
};

class THNItem_HAParameter : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_HAParameter, THNItem)
  std::string HAParameterID;
  std::string HAParameterGroupID;
  std::string Name;
  std::string Value;
  int32_t SortID = 0;
  THNDBBoolean IsActive = hnTrue;
  std::string ExtID;
  std::unique_ptr<THNItem_HAParameterGroup> HAParameterGroup;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_HAParameter>& p);
};

class THNItem_Shape : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Shape, THNItem)
  std::string ShapeID;
  std::string ShapeName;
  std::string ShapeExtID;
  int32_t SortID = 0;
  THNDBBoolean IsActive = hnTrue;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Shape>& p);
};

class THNItem_Soundbore : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Soundbore, THNItem)
  std::string SoundboreID;
  std::string SoundboreName;
  std::string SoundboreExtID;
  int32_t SortID = 0;
  THNDBBoolean IsActive = hnTrue;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Soundbore>& p);
};

// A dispenser.
class THNItem_Clinic : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Clinic, THNItem)
  std::string ClinicID;
  std::string Name;
  std::string Address1;
  std::string Address2;
  std::string Zip;
  std::string City;
  std::string Country;
  std::string Phone;
  std::string ClinicExtID;
  THNDBBoolean IsActive = hnTrue;
  std::string ContactPerson;
  std::string Comments;
  int32_t SortID = 0;
  std::string FTPDir;
  std::string ShortName;
  std::string ClinicExtID2;
  std::string State;
  std::string ZipPassword;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Clinic>& p);
};

// A patient.
class THNItem_Person : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Person, THNItem)
  std::string PersonID;
  std::string SSN;
  std::string Name;
  std::string Address1;
  std::string Address2;
  std::string Zip;
  std::string City;
  std::string Country;
  std::string ClinicID;
  std::string LastName;
  std::string State;
  std::unique_ptr<THNItem_Clinic> Clinic;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetSequenceName() const override { return "SEQ_PERSONID"; }
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Person>& p);
};

// An order.
class THNItem_Journal : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Journal, THNItem)
  THNItem_Journal();
  std::string JournalID;
  std::string PersonID;
  TDateTime CreateDate;
  std::string Comments;
  std::string Priority;
  std::string CreatedBy;
  TDateTime OrderDate;
  TDateTime DeliveryDate;
  std::string OrderedBy;
  THNDBBoolean ShipToPatient = hnFalse;
  THNDBBoolean AllowChanges = hnFalse;
  std::string JournalExtID;
  THNDBBoolean IsClosed = hnFalse;
  std::string MasterJournalID;
  std::string DispenserOrderNo;
  THNDBBoolean Warranty = hnFalse;
  THNDBBoolean ShellOnly = hnFalse;
  std::string RemakeCode;
  THNDBBoolean ReUse = hnFalse;
  THNDBBoolean AltBilling = hnFalse;
  std::unique_ptr<THNItem_Person> Person;
  std::unique_ptr<THNItem_Journal> MasterJournal;
  std::unique_ptr<THNItem_HAParameter> RemakeCodeItem;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetSequenceName() const override { return "SEQ_JOURNALID"; }
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Journal>& p);
};

class THNItem_Vent : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Vent, THNItem)
  std::string VentID;
  std::string VentName;
  std::string VentExtID;
  int32_t SortID = 0;
  THNDBBoolean IsActive = hnTrue;
  std::string VentCaption;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Vent>& p);
};

class THNItem_HAClass : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_HAClass, THNItem)
  std::string HAClassID;
  std::string HAClassName;
  int32_t SortID = 0;
  THNDBBoolean IsActive = hnTrue;
  HearingInstrumentMaterialsEnumeratedTypesUnit::TApplicationType ApplicationType = atOstrava;
  std::string ManufacturerID;
  std::string HAClassExtID;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_HAClass>& p);
};

class THNItem_Manufacturer : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Manufacturer, THNItem)
  std::string ManufacturerID;
  std::string ManufacturerName;
  int32_t SortID = 0;
  THNDBBoolean IsActive = hnTrue;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Manufacturer>& p);
};

// A hearing-instrument model.
class THNItem_HAIDType : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_HAIDType, THNItem)
  std::string HAIDTypeID;
  std::string HAClassID;
  std::string HAIDTypeName;
  THNDBBoolean IsActive = hnTrue;
  std::string HAExtID;
  int32_t SortID = 0;
  std::string ManufacturerID;
  THearingInstrumentShellType DefaultShellType = hist_None;
  std::unique_ptr<THNItem_HAClass> HAClass;
  std::unique_ptr<THNItem_Manufacturer> Manufacturer;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_HAIDType>& p);
};

class THNItem_Colors : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Colors, THNItem)
  std::string ColorID;
  std::string ColorName;
  int32_t SortID = 0;
  std::string ColorExtID;
  THNDBBoolean IsActive = hnTrue;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Colors>& p);
};

// A receiver.
class THNItem_Phone : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Phone, THNItem)
  std::string PhoneID;
  std::string PhoneName;
  std::string PhoneExtID;
  std::string ManufacturerID;
  THNDBBoolean IsActive = hnTrue;
  int32_t SortID = 0;
  std::unique_ptr<THNItem_Manufacturer> Manufacturer;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Phone>& p);
};

// A wax guard.
class THNItem_Wax : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Wax, THNItem)
  std::string WaxID;
  std::string WaxName;
  std::string WaxExtID;
  std::string ManufacturerID;
  THNDBBoolean IsActive = hnTrue;
  int32_t SortID = 0;
  std::unique_ptr<THNItem_Manufacturer> Manufacturer;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Wax>& p);
};

class THNItem_OptionalComponent : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_OptionalComponent, THNItem)
  std::string OptionalComponentID;
  std::string OptionalComponentName;
  std::string OptionalComponentExtID;
  std::string ManufacturerID;
  THNDBBoolean IsActive = hnTrue;
  int32_t SortID = 0;
  TComponentState State = csOptionalOff;
  TOptionalComponentType ComponentType = oct_Amplifier;
  std::unique_ptr<THNItem_Manufacturer> Manufacturer;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  // From a record of this class: the eight columns; joined records are not taken over.
  virtual void AssignItem(const THNItem* source);
  static void DeclareProperties(TPropertyTable<THNItem_OptionalComponent>& p);
};

// A faceplate system.
class THNItem_Electronics : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Electronics, THNItem)
  std::string ElectronicsID;
  std::string ElectronicsName;
  std::string ElectronicsExtID;
  std::string ManufacturerID;
  THNDBBoolean IsActive = hnTrue;
  int32_t SortID = 0;
  std::string ColorID;
  THNDBBoolean IntegratedTelecoil = hnFalse;
  TEarSide ValidSide = esBoth;
  std::string OppositeSideID;
  std::unique_ptr<THNItem_Manufacturer> Manufacturer;
  std::unique_ptr<THNItem_Colors> Colors;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Electronics>& p);
};

class THNItem_HAidSize : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_HAidSize, THNItem)
  std::string HAidSizeID;
  std::string HAidSizeName;
  std::string SizeExtID;
  THNDBBoolean IsActive = hnTrue;
  int32_t SortID = 0;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_HAidSize>& p);
};

class THNItem_Batch : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Batch, THNItem)
  std::string BatchID;
  THNDBBoolean IsOpen = hnTrue;
  std::string Comments;
  std::string Action;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_Batch>& p);
};

class THNItem_StatusEar : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_StatusEar, THNItem)
  int32_t StatusID = 0;
  std::string StatusText;
  THNDBBoolean IsActive = hnFalse;
  std::string Color;
  int32_t NextStatusID = 0;
  std::string StatusCode;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  static void DeclareProperties(TPropertyTable<THNItem_StatusEar>& p);
};

// One ear's hearing-instrument order.
class THNItem_Ear : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_Ear, THNItem)
  THNItem_Ear();
  std::string EarID;
  std::string JournalID;
  TEarSide Side = esLeft;
  int32_t StatusID = 0;
  std::string HAidTypeID;
  std::string WaxID;
  std::string VentID;
  std::string BatchID;
  std::string HAidSizeID;
  std::string ElectronicsID;
  std::string PhoneID;
  THNDBBoolean ProcessLock = hnFalse;
  THNDBBoolean Urgent = hnFalse;
  std::string BatchLabel;
  std::string ElectronicsSerNo;
  THNDBBoolean Error = hnFalse;
  std::string LockedBy;
  TDateTime LastProcessChange;
  THearingInstrumentShellType ShellType = hist_Faceplate;
  std::string ShellExtID;
  std::string TagID;
  TYesNoBoth IntegratedTelecoil = ynb_Both;
  THNDBBoolean Cancel = hnFalse;
  THNDBBoolean NoFile = hnFalse;
  std::string ColorID;
  std::string ShapeID;
  std::string SoundboreID;
  std::string WaxMatrixString = IdentityMatrixText();
  std::string ElectronicsMatrixString = IdentityMatrixText();
  std::string PhoneMatrixString = IdentityMatrixText();
  std::unique_ptr<THNItem_Journal> Journal;
  std::unique_ptr<THNItem_StatusEar> StatusEar;
  std::unique_ptr<THNItem_HAIDType> HAidType;
  std::unique_ptr<THNItem_Wax> Wax;
  std::unique_ptr<THNItem_Vent> Vent;
  std::unique_ptr<THNItem_Batch> Batch;
  std::unique_ptr<THNItem_HAidSize> HAidSize;
  std::unique_ptr<THNItem_Electronics> Electronics;
  std::unique_ptr<THNItem_Phone> Phone;
  std::unique_ptr<THNItem_Colors> Colors;
  std::unique_ptr<THNItem_Shape> Shape;
  std::unique_ptr<THNItem_Soundbore> Soundbore;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetSequenceName() const override { return "SEQ_EARID"; }
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  // Texts of the order file that are no columns.
  std::string ScanTree, ScanModel, ModelTree, PrintModel, MillTree, MillModel, FaceplateModel;
  void SetSide(TEarSide value) { Side = value; }
  void SetWaxMatrix(const TMatrix4x4f& matrix);
  void SetElectronicsMatrix(const TMatrix4x4f& matrix);
  void SetPhoneMatrix(const TMatrix4x4f& matrix);
  static void DeclareProperties(TPropertyTable<THNItem_Ear>& p);
};

// One optional component chosen for an ear.
class THNItem_EarOptionalComponent : public THNItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(THNItem_EarOptionalComponent, THNItem)
  int32_t AutoID = 0;
  std::string OptionalComponentID;
  std::string EarID;
  std::string MatrixString = IdentityMatrixText();
  std::unique_ptr<THNItem_OptionalComponent> OptionalComponent;
  std::unique_ptr<THNItem_Ear> Ear;

  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override;
  std::unique_ptr<TniDBReferenceList> GetReferences() const override;
  std::string GetSequenceName() const override { return "SEQ_AUTOID"; }
  std::string GetItemName() const override;
  std::string GetItemID() const override;
  bool GetItemActive() const override;
  void SetItemName(const std::string& value) override;
  void SetItemID(const std::string& value) override;
  void SetItemActive(bool value) override;
  void SetComponentMatrix(const TMatrix4x4f& matrix);
  // From a record of this class: the four columns; joined records are not taken over.
  virtual void AssignItem(const THNItem* source);
  static void DeclareProperties(TPropertyTable<THNItem_EarOptionalComponent>& p);
};
class THNItemList_EarOptionalComponent : public THNItemList {  // NOLINT(readability-identifier-naming)
 public:
  THNItemList_EarOptionalComponent() : THNItemList(THNItem_EarOptionalComponent::StaticClassInfo()) {}
  std::string GetCaption() const override;
  // Empties the list and appends a copy of every source record (columns only).
  virtual void AssignItems(const THNItemList_EarOptionalComponent& source);
  THNItem_EarOptionalComponent* GetItem(int32_t index) const {
    return static_cast<THNItem_EarOptionalComponent*>(THNItemList::GetItem(index));
  }
  THNItem_EarOptionalComponent* Last() const { return static_cast<THNItem_EarOptionalComponent*>(THNItemList::Last()); }
};

class THNItemList_Electronics : public THNItemList {  // NOLINT(readability-identifier-naming)
 public:
  THNItemList_Electronics() : THNItemList(THNItem_Electronics::StaticClassInfo()) {}
  std::string GetCaption() const override;
  THNItem_Electronics* GetItem(int32_t index) const {
    return static_cast<THNItem_Electronics*>(THNItemList::GetItem(index));
  }
};
