#pragma once
// The materials file: the catalogue from which a hearing-instrument order is
// built (categories, models, sizes, faceplate systems, transducers, optional
// components, manufacturers, colours and the modelling materials of the
// shell), nineteen owned lists in one XML property file, root
// "HearingInstrumentSystemMaterials", version "1.0":
//
//   <Object name="MainObject" type="THearingInstrumentMaterialsFile">
//     <Object name="Vents" type="TVentList"> <List name="Items"> <Object type="TVent"> ... </List> </Object>
//     ...                                   (CustomShapes: "ShapeList" and "SequenceList")
//   </Object>
//
// Items refer to one another, and orders to items, by their ID only,
// compared exactly. Many items carry a restriction that limits them to some
// categories, models, sizes or faceplate systems. The enumerations that only
// the materials file and its users need are declared here; their ordinals
// and identifiers are part of the file format.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hearing/data/ComponentItemEnumeratedTypes.h"
#include "hearing/data/CustomXMLItemList.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
#include "hearing/data/qeBaseMaterialUnit.h"
#include "hearing/data/voTemplateOffsetBUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/data/wyInterfaceToCustomXMLGenerals.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/Color.h"
#include "platform/Reflection.h"

// What the identifiers of a restriction refer to; hircNone is unrestricted.
WB_ENUM(THearingInstrumentRestrictionCategory, uint8_t, hircNone, hircCategory, hircModel, hircSize,
        hircFaceplateSystem);

// How the shell top is lofted. The ordinal is also the item index of the
// loft-method choice of the material selection.
WB_ENUM(THearingInstrumentLoftMethod, uint8_t, hilm_OneSplineNormal, hilm_OneSplineWide, hilm_TwoSplines);

// The application a hearing-instrument category belongs to.
WB_ENUM(THearingInstrumentApplicationType, uint8_t, hiatOstrava, hiatVeradun);

// The translated caption of a loft method; empty for a value outside the type.
std::string LoftMethodCaption(int32_t method);

// ---------------------------------------------------------------------------
// Restrictions

class TBaseMaterialItem;
class THNItem_Ear;
class THearingInstrumentMaterialsFile;

class THearingInstrumentRestriction : public TVirtualPersistent {
  WB_CLASS(THearingInstrumentRestriction, TVirtualPersistent)
  THearingInstrumentRestrictionCategory GetCategory() const { return category_; }
  virtual void SetCategory(THearingInstrumentRestrictionCategory value);

  virtual void ClearIDs();
  // Appends ID unless it is empty or listed already.
  virtual void AddID(const std::string& id);
  virtual void RemoveID(const std::string& id);
  // Raises the list's index error outside 0 .. IDCount - 1.
  virtual void DeleteID(int32_t index);
  // Exact, case-sensitive comparison.
  virtual bool ContainsID(const std::string& id) const;

  // True when unrestricted, else Matches: whether the item is offered for
  // the order.
  virtual bool IsSatisfied(const THNItem_Ear& ear, const THearingInstrumentMaterialsFile& materialsFile) const;
  // True when the category is the item's kind and the item's ID is listed.
  virtual bool AllowsCategory(const TBaseMaterialItem& item) const;
  virtual bool AllowsModel(const TBaseMaterialItem& item) const;
  virtual bool AllowsFaceplateSystem(const TBaseMaterialItem& item) const;
  virtual bool AllowsSize(const TBaseMaterialItem& item) const;
  // Whether the order's value of the category is listed; a category
  // restriction looks the order's model up in the materials file. False
  // when unrestricted.
  virtual bool Matches(const THNItem_Ear& ear, const THearingInstrumentMaterialsFile& materialsFile) const;

  int32_t IDCount() const { return ids_.Count(); }
  // Empty outside 0 .. IDCount - 1.
  std::string GetID(int32_t index) const;
  int32_t IndexOfID(const std::string& id) const;

  // From another restriction: the category through SetCategory, then the
  // source's identifiers through AddID (empty and repeated ones dropped).
  // Other sources are ignored.
  void Assign(const TPersistent& source) override;
  // The identifiers as the list "Items"; reading keeps them exactly as
  // stored, duplicates and empty ones included.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<THearingInstrumentRestriction>& p) { WB_PROPERTY(Category); }

 private:
  bool ListsAs(THearingInstrumentRestrictionCategory category, const std::string& id) const;
  THearingInstrumentRestrictionCategory category_ = hircNone;
  TCustomXMLItemList<TvoWideStringClass> ids_;
};

// The restriction of a faceplate system, which cannot be restricted to
// faceplate systems: that category (and anything above) is ignored, also
// when read from a file or copied.
class THearingInstrumentRestrictionForFaceplateSystem : public THearingInstrumentRestriction {
  WB_CLASS(THearingInstrumentRestrictionForFaceplateSystem, THearingInstrumentRestriction)
  void SetCategory(THearingInstrumentRestrictionCategory value) override;
};

// The restriction that an item owns from its creation to its end: published
// without a setter, so files are read into it in place.
template <class R>
class TRestrictedItem {
 public:
  R* GetRestriction() const { return restriction_.get(); }

 private:
  std::unique_ptr<R> restriction_ = std::make_unique<R>();
};

using TRestricted = TRestrictedItem<THearingInstrumentRestriction>;

// ---------------------------------------------------------------------------
// Modelling materials: the customisation records with a restriction

// A vent or sound bore. Its defaults differ from the customisation record's.
class TVent : public TVentItem, public TRestricted {
  WB_CLASS(TVent, TVentItem)
  TVent();
  // The vent record's copy, then from another catalogue vent FollowSurface
  // and the restriction.
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TVent>& p) {
    WB_PROPERTY_RO(Restriction);
    p.Field("VentData", &TVent::VentData);
  }
};

class TSequence : public TSeqItem, public TRestricted {
  WB_CLASS(TSequence, TSeqItem)
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TSequence>& p) { WB_PROPERTY_RO(Restriction); }
};

class TTipFitting : public TTipFittingItem, public TRestricted {
  WB_CLASS(TTipFitting, TTipFittingItem)
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TTipFitting>& p) { WB_PROPERTY_RO(Restriction); }
};

class TStepVent : public TStepVentItem, public TRestricted {
  WB_CLASS(TStepVent, TStepVentItem)
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TStepVent>& p) { WB_PROPERTY_RO(Restriction); }
};

class TWaxGuard : public TWaxGuardItem, public TRestricted {
  WB_CLASS(TWaxGuard, TWaxGuardItem)
  std::string ManufacturerID;
  // The wax guard's copy, then from another catalogue wax guard the
  // restriction and ManufacturerID.
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TWaxGuard>& p) {
    WB_PROPERTY_RO(Restriction);
    WB_FIELD(ManufacturerID);
  }
};

// Copies every published property.
class TOverlay : public TOverlayItem, public TRestricted {
  WB_CLASS(TOverlay, TOverlayItem)
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TOverlay>& p) { WB_PROPERTY_RO(Restriction); }
};

// The two thicknesses are never negative. A copy takes ID, Name, the
// thicknesses and the restriction only.
class TShellThickness : public TBaseMaterialItem, public TRestricted {
  WB_CLASS(TShellThickness, TBaseMaterialItem)
  float GetShellThickness() const { return shellThickness_; }
  void SetShellThickness(float value);
  float GetMinShellThickness() const { return minShellThickness_; }
  void SetMinShellThickness(float value);
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TShellThickness>& p) {
    WB_PROPERTY(ShellThickness);
    WB_PROPERTY(MinShellThickness);
    WB_PROPERTY_RO(Restriction);
  }

 private:
  float shellThickness_ = 0.6f;
  float minShellThickness_ = 0.4f;
};

// The two parameters are never negative. A copy takes ID, Name, the
// parameters, LoftMethod and the restriction only.
class TLoftParameters : public TBaseMaterialItem, public TRestricted {
  WB_CLASS(TLoftParameters, TBaseMaterialItem)
  float GetLoftParameterTop() const { return top_; }
  void SetLoftParameterTop(float value);
  float GetLoftParameterBottom() const { return bottom_; }
  void SetLoftParameterBottom(float value);
  THearingInstrumentLoftMethod LoftMethod = hilm_TwoSplines;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TLoftParameters>& p) {
    WB_PROPERTY(LoftParameterTop);
    WB_PROPERTY(LoftParameterBottom);
    WB_FIELD(LoftMethod);
    WB_PROPERTY_RO(Restriction);
  }

 private:
  float top_ = 2.0f;
  float bottom_ = 2.0f;
};

// An ear-mould shape.
class TShape : public TEarmouldTypeItem, public TRestricted {
  WB_CLASS(TShape, TEarmouldTypeItem)
  std::string ExternalID;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TShape>& p) {
    WB_FIELD(ExternalID);
    WB_PROPERTY_RO(Restriction);
  }
};

class TTemplateOffset : public TvoTemplateOffset, public TRestricted {
  WB_CLASS(TTemplateOffset, TvoTemplateOffset)
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TTemplateOffset>& p) { WB_PROPERTY_RO(Restriction); }
};

// ---------------------------------------------------------------------------
// Instruments. Unless said otherwise a copy takes every published property.

// An electronics module with its faceplate, top-plate and lock models, which
// lie under fixed names in STLDir.
class TFaceplateSystem : public TBaseMaterialItem,
                         public TRestrictedItem<THearingInstrumentRestrictionForFaceplateSystem> {
  WB_CLASS(TFaceplateSystem, TBaseMaterialItem)
  TConfigBool Mandrel = tcbDefaultTrue;
  std::string ExternalID;
  std::string ManufacturerID;
  std::string ColorID;
  const std::string& GetSTLDir() const { return stlDir_; }
  // A folder that does not end in a separator gets "\".
  void SetSTLDir(std::string value);
  std::string AdditiveModel;
  std::string SubtractiveModel;
  TApplyMethod ApplyMethod = amNormal;
  TEarSide ValidSide = esBoth;
  std::string ReferencedID;
  bool IntegratedTelecoil = false;

  // STLDir followed by the model's fixed file name; whether the file exists
  // is for the user to find out.
  std::string ElectronicFile() const { return stlDir_ + "Electronic.stl"; }
  std::string ElectronicOffsetFile() const { return stlDir_ + "Electronic_offset.stl"; }
  std::string FaceplateFile() const { return stlDir_ + "Faceplate.stl"; }
  std::string FaceplateFullFile() const { return stlDir_ + "FaceplateFull.stl"; }
  std::string FaceplateLogicFile() const { return stlDir_ + "FaceplateLogic.stl"; }
  std::string LockFile() const { return stlDir_ + "Lock.stl"; }
  std::string LockPlateFile() const { return stlDir_ + "LockPlate.stl"; }
  std::string SimplifiedElectronicsFile() const { return stlDir_ + "SimplifiedElectronics.stl"; }
  std::string SimplifiedElectronicsOffsetFile() const { return stlDir_ + "SimplifiedElectronics_offset.stl"; }
  std::string TopFile() const { return stlDir_ + "Top.stl"; }
  std::string TopHalfFile() const { return stlDir_ + "TopHalf.stl"; }

  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TFaceplateSystem>& p) {
    WB_FIELD(Mandrel);
    WB_FIELD(ExternalID);
    WB_FIELD(ManufacturerID);
    WB_FIELD(ColorID);
    WB_PROPERTY_RO(Restriction);
    WB_PROPERTY(STLDir);
    WB_FIELD(AdditiveModel);
    WB_FIELD(SubtractiveModel);
    WB_FIELD(ApplyMethod);
    WB_FIELD(ValidSide);
    WB_FIELD(ReferencedID);
    WB_FIELD(IntegratedTelecoil);
  }

 private:
  std::string stlDir_;
};

// A copy takes ID, Name, Active, ExternalID and InitialPlacement only.
class THearingInstrumentSize : public TBaseMaterialItem {
  WB_CLASS(THearingInstrumentSize, TBaseMaterialItem)
  std::string ExternalID;
  THearingInstrumentInitialPlacement InitialPlacement = ipLow;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<THearingInstrumentSize>& p) {
    WB_FIELD(ExternalID);
    WB_FIELD(InitialPlacement);
  }
};

class THearingInstrumentModel : public TBaseMaterialItem {
  WB_CLASS(THearingInstrumentModel, TBaseMaterialItem)
  std::string ExternalID;
  std::string ManufacturerID;
  std::string HearingInstrumentCategoryID;
  THearingInstrumentShellType DefaultShellType = hist_IntegratedFaceplate;
  TYesNoBoth DefaultIntegratedTelecoil = ynb_Both;
  static void DeclareProperties(TPropertyTable<THearingInstrumentModel>& p) {
    WB_FIELD(ExternalID);
    WB_FIELD(ManufacturerID);
    WB_FIELD(HearingInstrumentCategoryID);
    WB_FIELD(DefaultShellType);
    WB_FIELD(DefaultIntegratedTelecoil);
  }
};

class THearingInstrumentCategory : public TBaseMaterialItem {
  WB_CLASS(THearingInstrumentCategory, TBaseMaterialItem)
  THearingInstrumentApplicationType Application = hiatOstrava;
  std::string ManufacturerID;
  std::string ExternalID;
  static void DeclareProperties(TPropertyTable<THearingInstrumentCategory>& p) {
    WB_FIELD(Application);
    WB_FIELD(ManufacturerID);
    WB_FIELD(ExternalID);
  }
};

class TTransducer : public TBaseMaterialItem, public TRestricted {
  WB_CLASS(TTransducer, TBaseMaterialItem)
  std::string ExternalID;
  std::string ManufacturerID;
  std::string FileName;
  std::string AdditiveModel;
  std::string SubtractiveModel;
  TApplyMethod ApplyMethod = amNormal;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TTransducer>& p) {
    WB_FIELD(ExternalID);
    WB_FIELD(ManufacturerID);
    WB_PROPERTY_RO(Restriction);
    WB_FIELD(FileName);
    WB_FIELD(AdditiveModel);
    WB_FIELD(SubtractiveModel);
    WB_FIELD(ApplyMethod);
  }
};

class TManufacturer : public TBaseMaterialItem {
  WB_CLASS(TManufacturer, TBaseMaterialItem)
};

// MaxTilt is never negative.
class TOptionalComponent : public TBaseMaterialItem, public TRestricted {
  WB_CLASS(TOptionalComponent, TBaseMaterialItem)
  std::string ExternalID;
  TOptionalComponentType ComponentType = oct_Amplifier;
  TOptionalComponentMethod Method = ocm_FreeFloating;
  std::string VisualModel;
  std::string AdditiveModel;
  std::string SubtractiveModel;
  float GetMaxTilt() const { return maxTilt_; }
  void SetMaxTilt(float value);
  TApplyMethod ApplyMethod = amNormal;
  std::string ManufacturerID;
  TComponentState State = csOptionalOff;
  TAttachmentPoint AttachmentPoint = at_SoundBoreStart;
  std::string ReferenceComponent;
  TUpDirection VisualUpDirection = ud_PositiveY;
  TUpDirection AdditiveUpDirection = ud_PositiveY;
  TUpDirection SubtractiveUpDirection = ud_PositiveY;

  // The translated caption of the component's type.
  std::string GetComponentTypeCaption(bool plural) const { return OptionalComponentTypeCaption(ComponentType, plural); }

  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TOptionalComponent>& p) {
    WB_FIELD(ExternalID);
    WB_FIELD(ComponentType);
    WB_FIELD(Method);
    WB_FIELD(VisualModel);
    WB_FIELD(AdditiveModel);
    WB_FIELD(SubtractiveModel);
    WB_PROPERTY(MaxTilt);
    WB_FIELD(ApplyMethod);
    WB_PROPERTY_RO(Restriction);
    WB_FIELD(ManufacturerID);
    WB_FIELD(State);
    WB_FIELD(AttachmentPoint);
    WB_FIELD(ReferenceComponent);
    WB_FIELD(VisualUpDirection);
    WB_FIELD(AdditiveUpDirection);
    WB_FIELD(SubtractiveUpDirection);
  }

 private:
  float maxTilt_ = 10.0f;
};

// The default colour of a shell; also drawn for an entry without colour.
constexpr TColor kDefaultHearingInstrumentColor = 0x7392B5;

// A shell colour ($00BBGGRR). Drawing it as an entry of an owner-drawn list
// is the window side's (hearing/data/qt/).
class THearingInstrumentColor : public TBaseMaterialItem, public TRestricted {
  WB_CLASS(THearingInstrumentColor, TBaseMaterialItem)
  std::string ExternalID;
  TColor Color = kDefaultHearingInstrumentColor;
  uint8_t TransparencyLevel = 0;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<THearingInstrumentColor>& p) {
    WB_FIELD(ExternalID);
    WB_PROPERTY_RO(Restriction);
    WB_FIELD(Color);
    WB_FIELD(TransparencyLevel);
  }
};

// ---------------------------------------------------------------------------
// Lists

// The body that the catalogue lists share: an owning list of Item written
// as the list "Items". Invalid indices are ignored by Delete and Exchange,
// GetItem answers nil for them, and Move raises the list error.
template <class Item>
class TMaterialListOf : public TBaseMaterialList {
 public:
  int32_t Count() const override { return items_.Count(); }
  TBaseMaterialItem* GetItem(int32_t index) const override { return items_.At(index); }
  // The typed item; nil outside 0 .. Count - 1.
  Item* Items(int32_t index) const { return items_.At(index); }
  int32_t AddNew() override {
    items_.Append(std::make_unique<Item>());
    return Count() - 1;
  }
  void Delete(int32_t index) override { items_.DeleteAt(index); }
  void Move(int32_t curIndex, int32_t newIndex) override { items_.Move(curIndex, newIndex); }
  // The list owns the item from now on; nil is ignored.
  virtual void Add(std::unique_ptr<Item> item) { items_.Append(std::move(item)); }
  virtual void Clear() { items_.Clear(); }
  // The first item whose ID equals ID exactly; nil when none.
  Item* Find(const std::string& id) const { return items_.FindID(id); }
  // Nil when the list is empty.
  Item* Last() const { return items_.At(items_.Count() - 1); }

  // From a list of this kind: the items are replaced by new default items
  // assigned from the source's, in order. Other sources are ignored.
  void Assign(const TPersistent& source) override {
    const auto* list = AssignSource<TMaterialListOf>(source, this);
    if (!list) return;
    Clear();
    for (int32_t i = 0; i < list->Count(); ++i) Items(AddNew())->Assign(*list->Items(i));
  }
  void WriteToXML(pugi::xml_node node) const override;
  // Empties the list first: a list without its "Items" stays empty.
  void ReadFromXML(pugi::xml_node node) override;

 protected:
  TCustomXMLItemList<Item> items_;
};

class TVentList : public TMaterialListOf<TVent> {
  WB_CLASS(TVentList, TMaterialListOf<TVent>)
  std::string GetCaption(bool plural) const override;
  // Swaps two vents when both indices are valid.
  virtual void Exchange(int32_t i, int32_t j) { items_.ExchangeAt(i, j); }
  // Fills the profiles of the collection vents with the points of the
  // profiles of the same name in their profiles files, replacing the points
  // they had; a missing file or profile name leaves the points as they are.
  virtual void LoadProfiles();
};

class TSoundBoreList : public TVentList {
  WB_CLASS(TSoundBoreList, TVentList)
  std::string GetCaption(bool plural) const override;
};

// The custom shapes and the shape sequences. The list operations of the
// base work on the sequences.
class TCustomShapesList : public TBaseMaterialList {
  WB_CLASS(TCustomShapesList, TBaseMaterialList)
  std::string GetCaption(bool plural) const override;
  int32_t Count() const override { return sequences_.Count(); }
  // Raises "Invalid index of hearing instrument material item" outside
  // 0 .. Count - 1.
  TBaseMaterialItem* GetItem(int32_t index) const override;
  int32_t AddNew() override;
  void Delete(int32_t index) override { sequences_.DeleteAt(index); }
  void Move(int32_t curIndex, int32_t newIndex) override { sequences_.Move(curIndex, newIndex); }
  TBaseMaterialItem* FindByID(const std::string& id) const override { return sequences_.FindID(id); }

  // Empties both lists.
  virtual void Clear();
  virtual void AddShape(std::unique_ptr<TShapeItem> item) { shapes_.Append(std::move(item)); }
  virtual void DeleteShape(int32_t index) { shapes_.DeleteAt(index); }
  // Swaps two sequences; both indices must be valid (the list error otherwise).
  virtual void Exchange(int32_t i, int32_t j) { sequences_.Exchange(i, j); }
  virtual TShapeItem* FindShape(const std::string& id) const { return shapes_.FindID(id); }
  virtual TSequence* FindSequence(const std::string& id) const { return sequences_.FindID(id); }
  virtual void AddSequence(std::unique_ptr<TSequence> item) { sequences_.Append(std::move(item)); }
  // Swaps two sequences when both indices are valid.
  virtual void ExchangeSequences(int32_t i, int32_t j) { sequences_.ExchangeAt(i, j); }

  int32_t ShapeCount() const { return shapes_.Count(); }
  // Nil outside the lists.
  TShapeItem* GetShape(int32_t index) const { return shapes_.At(index); }
  TSequence* GetSequence(int32_t index) const { return sequences_.At(index); }

  // From another custom-shapes list: copies of all its shapes and sequences
  // replace both lists.
  void Assign(const TPersistent& source) override;
  // "ShapeList", then "SequenceList".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

 private:
  TCustomXMLItemList<TShapeItem> shapes_;
  TCustomXMLItemList<TSequence> sequences_;
};

class TTipFittingsList : public TMaterialListOf<TTipFitting> {
  WB_CLASS(TTipFittingsList, TMaterialListOf<TTipFitting>)
  std::string GetCaption(bool plural) const override;
  virtual void Exchange(int32_t i, int32_t j) { items_.ExchangeAt(i, j); }
};

class TStepVentList : public TMaterialListOf<TStepVent> {
  WB_CLASS(TStepVentList, TMaterialListOf<TStepVent>)
  std::string GetCaption(bool plural) const override;
  virtual void Exchange(int32_t i, int32_t j) { items_.ExchangeAt(i, j); }
};

class TWaxGuards : public TMaterialListOf<TWaxGuard> {
  WB_CLASS(TWaxGuards, TMaterialListOf<TWaxGuard>)
  std::string GetCaption(bool plural) const override;
  // Swaps with the wax guard before (0 < Index < Count) or after
  // (0 <= Index < Count - 1); other indices change nothing.
  virtual void MoveUp(int32_t index) { items_.MoveUp(index); }
  virtual void MoveDown(int32_t index) { items_.MoveDown(index); }
};

class TOverlays : public TMaterialListOf<TOverlay> {
  WB_CLASS(TOverlays, TMaterialListOf<TOverlay>)
  std::string GetCaption(bool plural) const override;
};

// FindForOrder answers the parameter set of an order: the first item, in
// list order, whose restriction matches the order, else the item "DEFAULT",
// else nil. Unrestricted items other than "DEFAULT" are never chosen;
// inactive and binned items are not skipped.
class TShellThicknessList : public TMaterialListOf<TShellThickness> {
  WB_CLASS(TShellThicknessList, TMaterialListOf<TShellThickness>)
  std::string GetCaption(bool plural) const override;
  virtual TShellThickness* FindForOrder(const THNItem_Ear& ear,
                                        const THearingInstrumentMaterialsFile& materialsFile) const;
};

class TLoftParametersList : public TMaterialListOf<TLoftParameters> {
  WB_CLASS(TLoftParametersList, TMaterialListOf<TLoftParameters>)
  std::string GetCaption(bool plural) const override;
  virtual TLoftParameters* FindForOrder(const THNItem_Ear& ear,
                                        const THearingInstrumentMaterialsFile& materialsFile) const;
};

class TTemplateOffsetList : public TMaterialListOf<TTemplateOffset> {
  WB_CLASS(TTemplateOffsetList, TMaterialListOf<TTemplateOffset>)
  std::string GetCaption(bool plural) const override;
  // Unlike the other lists it appends: a copy of every item of another
  // template-offset list of the catalogue or of the offset-template
  // settings (TvoTemplateOffsetList) is added after the items it has.
  void Assign(const TPersistent& source) override;
};

class TShapeList : public TMaterialListOf<TShape> {
  WB_CLASS(TShapeList, TMaterialListOf<TShape>)
  std::string GetCaption(bool plural) const override;
  virtual void Exchange(int32_t i, int32_t j) { items_.ExchangeAt(i, j); }
  TShape* FindShape(const std::string& id) const { return Find(id); }
};

// Name and Item are class names, which cannot stand in parentheses.
#define WB_MATERIAL_LIST(Name, Item)                                                   \
  class Name : public TMaterialListOf<Item> { /* NOLINT(bugprone-macro-parentheses) */ \
    WB_CLASS(Name, TMaterialListOf<Item>)                                              \
    std::string GetCaption(bool plural) const override;                                \
  }
WB_MATERIAL_LIST(TFaceplateSystems, TFaceplateSystem);
WB_MATERIAL_LIST(THearingInstrumentModels, THearingInstrumentModel);
WB_MATERIAL_LIST(THearingInstrumentCategoryList, THearingInstrumentCategory);
WB_MATERIAL_LIST(THearingInstrumentSizes, THearingInstrumentSize);
WB_MATERIAL_LIST(TTransducers, TTransducer);
WB_MATERIAL_LIST(TOptionalComponents, TOptionalComponent);
WB_MATERIAL_LIST(TManufacturers, TManufacturer);
// Drawing an entry of the colours is the window side's (hearing/data/qt/).
WB_MATERIAL_LIST(THearingInstrumentColorList, THearingInstrumentColor);
#undef WB_MATERIAL_LIST

// ---------------------------------------------------------------------------
// The file

// The folders of an import of older customisation files. Each folder ends
// in a separator: file names are joined to it as they are.
struct TCustomXMLImportFolders {
  // The hearing-shell customisation.
  std::string ShellFolder;
  // The ear-mould customisation.
  std::string EarmouldFolder;
  // Starts the identifiers that the import makes.
  std::string IDPrefix;
};

class THearingInstrumentMaterialsFile : public TniProp_XMLFileObject {
  WB_CLASS(THearingInstrumentMaterialsFile, TniProp_XMLFileObject)
  // Makes the nineteen lists, empty; they live as long as the file.
  THearingInstrumentMaterialsFile();
  ~THearingInstrumentMaterialsFile() override;

  std::string GetFileIdentifier() const override { return "HearingInstrumentSystemMaterials"; }
  std::string GetFileVersion() const override { return "1.0"; }

  // Empties every list, freeing the items.
  virtual void Clear();
  // From another materials file: Clear, then each list a copy of the
  // source's. Other sources are ignored.
  void Assign(const TPersistent& source) override;
  // Merges the older customisation files ("Custom.xml") of the two folders
  // into the catalogue: items that are not present yet, with identifiers
  // and restrictions of their own, and the offset templates of the shell
  // folder, whose models move into ProgramFolder's "Settings\TemplateOffset\".
  // The readers' errors propagate; what was imported before stays. Failed
  // moves are reported through the message sink and leave the template as
  // it was.
  virtual void ImportCustomXML(const TCustomXMLImportFolders& folders, const std::string& programFolder);

  TVentList* GetVents() const { return vents_.get(); }
  TSoundBoreList* GetSoundBores() const { return soundBores_.get(); }
  TCustomShapesList* GetCustomShapes() const { return customShapes_.get(); }
  TTipFittingsList* GetTipFittings() const { return tipFittings_.get(); }
  TStepVentList* GetStepVents() const { return stepVents_.get(); }
  TWaxGuards* GetWaxGuards() const { return waxGuards_.get(); }
  TOverlays* GetOverlays() const { return overlays_.get(); }
  TShellThicknessList* GetShellThickness() const { return shellThickness_.get(); }
  TLoftParametersList* GetLoftParameters() const { return loftParameters_.get(); }
  TTemplateOffsetList* GetTemplateOffset() const { return templateOffset_.get(); }
  TShapeList* GetShapes() const { return shapes_.get(); }
  TFaceplateSystems* GetFaceplateSystems() const { return faceplateSystems_.get(); }
  THearingInstrumentModels* GetModels() const { return models_.get(); }
  THearingInstrumentCategoryList* GetCategories() const { return categories_.get(); }
  THearingInstrumentSizes* GetSizes() const { return sizes_.get(); }
  TTransducers* GetTransducers() const { return transducers_.get(); }
  TOptionalComponents* GetOptionalComponents() const { return optionalComponents_.get(); }
  TManufacturers* GetManufacturers() const { return manufacturers_.get(); }
  THearingInstrumentColorList* GetColors() const { return colors_.get(); }

  // The nineteen lists in file order.
  std::vector<TBaseMaterialList*> Lists() const;

  static void DeclareProperties(TPropertyTable<THearingInstrumentMaterialsFile>& p) {
    WB_PROPERTY_RO(Vents);
    WB_PROPERTY_RO(SoundBores);
    WB_PROPERTY_RO(CustomShapes);
    WB_PROPERTY_RO(TipFittings);
    WB_PROPERTY_RO(StepVents);
    WB_PROPERTY_RO(WaxGuards);
    WB_PROPERTY_RO(Overlays);
    WB_PROPERTY_RO(ShellThickness);
    WB_PROPERTY_RO(LoftParameters);
    WB_PROPERTY_RO(TemplateOffset);
    WB_PROPERTY_RO(Shapes);
    WB_PROPERTY_RO(FaceplateSystems);
    WB_PROPERTY_RO(Models);
    WB_PROPERTY_RO(Categories);
    WB_PROPERTY_RO(Sizes);
    WB_PROPERTY_RO(Transducers);
    WB_PROPERTY_RO(OptionalComponents);
    WB_PROPERTY_RO(Manufacturers);
    WB_PROPERTY_RO(Colors);
  }

 private:
  std::unique_ptr<TVentList> vents_;
  std::unique_ptr<TSoundBoreList> soundBores_;
  std::unique_ptr<TCustomShapesList> customShapes_;
  std::unique_ptr<TTipFittingsList> tipFittings_;
  std::unique_ptr<TStepVentList> stepVents_;
  std::unique_ptr<TWaxGuards> waxGuards_;
  std::unique_ptr<TOverlays> overlays_;
  std::unique_ptr<TShellThicknessList> shellThickness_;
  std::unique_ptr<TLoftParametersList> loftParameters_;
  std::unique_ptr<TTemplateOffsetList> templateOffset_;
  std::unique_ptr<TShapeList> shapes_;
  std::unique_ptr<TFaceplateSystems> faceplateSystems_;
  std::unique_ptr<THearingInstrumentModels> models_;
  std::unique_ptr<THearingInstrumentCategoryList> categories_;
  std::unique_ptr<THearingInstrumentSizes> sizes_;
  std::unique_ptr<TTransducers> transducers_;
  std::unique_ptr<TOptionalComponents> optionalComponents_;
  std::unique_ptr<TManufacturers> manufacturers_;
  std::unique_ptr<THearingInstrumentColorList> colors_;
};

// Loads "Settings\Materials.xml" below Folder, as the hearing-shell edition
// does, and then the profiles of its vents (not of the sound bores). False,
// without a message, when there is no such file; loading errors propagate.
bool LoadMaterialsFileFromFolder(THearingInstrumentMaterialsFile& materialsFile, const std::string& folder);

// Registers the classes that the materials file creates by name (data
// objects of vents, shapes, fittings and step vents included). The file's
// constructor calls it; calling it again is harmless.
void RegisterHearingInstrumentMaterialsClasses();

// The list bodies are made once, with the lists (the XML hooks need the
// parser's types, which this header does not include).
extern template class TMaterialListOf<TVent>;
extern template class TMaterialListOf<TTipFitting>;
extern template class TMaterialListOf<TStepVent>;
extern template class TMaterialListOf<TWaxGuard>;
extern template class TMaterialListOf<TOverlay>;
extern template class TMaterialListOf<TShellThickness>;
extern template class TMaterialListOf<TLoftParameters>;
extern template class TMaterialListOf<TTemplateOffset>;
extern template class TMaterialListOf<TShape>;
extern template class TMaterialListOf<TFaceplateSystem>;
extern template class TMaterialListOf<THearingInstrumentModel>;
extern template class TMaterialListOf<THearingInstrumentCategory>;
extern template class TMaterialListOf<THearingInstrumentSize>;
extern template class TMaterialListOf<TTransducer>;
extern template class TMaterialListOf<TOptionalComponent>;
extern template class TMaterialListOf<TManufacturer>;
extern template class TMaterialListOf<THearingInstrumentColor>;
