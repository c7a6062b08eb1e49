#pragma once
// The remaining sections of the customisation file: the general lists of
// per-size or per-electronics workflow defaults (shell thickness, loft
// parameters, which steps show their advanced settings, which steps are
// switched on) with the ID-tag settings; the earmould types and
// characteristic points ("Earmould"); the overlays ("Overlay"); and the wax
// guards ("WaxGuard"). All of them exist only in the persistence layer's
// form.
//
// A general list, versions "1.0" (Utf8) and "1.1":
//
//   <ShellThicknessList ver="1.1">
//     <DefaultShellThickness> <Property name="ShellThickness" value="0.8"/> </DefaultShellThickness>
//     <ShellThickness> <Property name="IDReferenceType" value="idrt_HASize"/> ... </ShellThickness> ...
//   </ShellThicknessList>
//
// The items are a run (every element after the first counts as one more),
// so the default element stands before them.

#include <cstdint>
#include <memory>
#include <string>

#include "hearing/data/CustomXMLItemList.h"
#include "hearing/data/qeBaseMaterialUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"

// What a general entry applies to: every instrument, the instrument size or
// the electronics whose identifier is RefID.
WB_ENUM(TIDReferenceType, uint8_t, idrt_default, idrt_HASize, idrt_Electronics);

// The head that the general entries share.
struct TGeneralItemHead {
  TIDReferenceType IDReferenceType = idrt_default;
  std::string RefID;

  template <class T>
  static void DeclareHead(TPropertyTable<T>& p) {
    p.Field("IDReferenceType", &T::IDReferenceType);
    p.Field("RefID", &T::RefID);
  }
};

class TShellThicknessItem : public TVirtualPersistent, public TGeneralItemHead {
  WB_CLASS(TShellThicknessItem, TVirtualPersistent)
  float ShellThickness = 0.6f;
  float MinShellThickness = 0.4f;

  static void DeclareProperties(TPropertyTable<TShellThicknessItem>& p) {
    DeclareHead(p);
    WB_FIELD(ShellThickness);
    WB_FIELD(MinShellThickness);
  }
};

class TLoftParametersItem : public TVirtualPersistent, public TGeneralItemHead {
  WB_CLASS(TLoftParametersItem, TVirtualPersistent)
  float LoftParameterTop = 0;
  float LoftParameterBtm = 0;

  static void DeclareProperties(TPropertyTable<TLoftParametersItem>& p) {
    DeclareHead(p);
    WB_FIELD(LoftParameterTop);
    WB_FIELD(LoftParameterBtm);
  }
};

// Which workflow steps show their advanced settings.
class TShowTabsItem : public TVirtualPersistent, public TGeneralItemHead {
  WB_CLASS(TShowTabsItem, TVirtualPersistent)
  bool ShowAdvInOpenScannedModel = false;
  bool ShowAdvInRemoveArtefacts = false;
  bool ShowAdvInCanalFillet = false;
  bool ShowAdvInFirstAddRemoveMaterial = false;
  bool ShowAdvInInitialElecPlacement = false;
  bool ShowAdvInInitialAmpPlacement = false;
  bool ShowAdvInInitialTransPlacement = false;
  bool ShowAdvInInitialTeleCoilPlacement = false;
  bool ShowAdvInSecondAddRemoveMaterial = false;
  bool ShowAdvInSplinePlace = false;
  bool ShowStepVentInSplinePlace = false;
  bool ShowAdvInVent = false;
  bool ShowAdvInTransducerExitPlacement = false;
  bool ShowAdvInFinalElecPlacement = false;
  bool ShowAdvInFinalAmpPlacement = false;
  bool ShowAdvInFinalTransPlacement = false;
  bool ShowAdvInFinalTeleCoilPlacement = false;

  static void DeclareProperties(TPropertyTable<TShowTabsItem>& p) {
    DeclareHead(p);
    WB_FIELD(ShowAdvInOpenScannedModel);
    WB_FIELD(ShowAdvInRemoveArtefacts);
    WB_FIELD(ShowAdvInCanalFillet);
    WB_FIELD(ShowAdvInFirstAddRemoveMaterial);
    WB_FIELD(ShowAdvInInitialElecPlacement);
    WB_FIELD(ShowAdvInInitialAmpPlacement);
    WB_FIELD(ShowAdvInInitialTransPlacement);
    WB_FIELD(ShowAdvInInitialTeleCoilPlacement);
    WB_FIELD(ShowAdvInSecondAddRemoveMaterial);
    WB_FIELD(ShowAdvInSplinePlace);
    WB_FIELD(ShowStepVentInSplinePlace);
    WB_FIELD(ShowAdvInVent);
    WB_FIELD(ShowAdvInTransducerExitPlacement);
    WB_FIELD(ShowAdvInFinalElecPlacement);
    WB_FIELD(ShowAdvInFinalAmpPlacement);
    WB_FIELD(ShowAdvInFinalTransPlacement);
    WB_FIELD(ShowAdvInFinalTeleCoilPlacement);
  }
};

// Which workflow steps are switched on or hidden.
class TActivatedFeaturesItem : public TVirtualPersistent, public TGeneralItemHead {
  WB_CLASS(TActivatedFeaturesItem, TVirtualPersistent)
  bool EnableInitialVentPlacement = false;
  bool HideOffsetForm = false;
  bool DisableRemoveArtefacts = false;
  bool DisableFirstAddRemoveMaterial = false;
  bool DisableInitialElectronicsPlacement = false;
  bool DisableSecondAddRemoveMaterial = false;
  bool DisableSplineCut = false;
  bool DisableTransducerPlacement = false;
  bool DisableAmplifierPlacement = false;
  bool DisableTelecoilPlacement = false;
  bool DisableCanalAdjustment = false;
  bool HideVentilationOnNoVent = false;
  bool DisableShell = false;

  static void DeclareProperties(TPropertyTable<TActivatedFeaturesItem>& p) {
    DeclareHead(p);
    WB_FIELD(EnableInitialVentPlacement);
    WB_FIELD(HideOffsetForm);
    WB_FIELD(DisableRemoveArtefacts);
    WB_FIELD(DisableFirstAddRemoveMaterial);
    WB_FIELD(DisableInitialElectronicsPlacement);
    WB_FIELD(DisableSecondAddRemoveMaterial);
    WB_FIELD(DisableSplineCut);
    WB_FIELD(DisableTransducerPlacement);
    WB_FIELD(DisableAmplifierPlacement);
    WB_FIELD(DisableTelecoilPlacement);
    WB_FIELD(DisableCanalAdjustment);
    WB_FIELD(HideVentilationOnNoVent);
    WB_FIELD(DisableShell);
  }
};

class TIDTagSettings : public TVirtualPersistent {
  WB_CLASS(TIDTagSettings, TVirtualPersistent)
  int32_t NOCharFromEOFilename = 0;
  static void DeclareProperties(TPropertyTable<TIDTagSettings>& p) { WB_FIELD(NOCharFromEOFilename); }
};

// The general lists: "ShellThicknessList", "LoftParametersList",
// "ShowTabsList" and "ActivatedFeaturesList" (each judged on its own,
// versions "1.0" and "1.1") and "IDTagSettings" (version "1.0" only, never
// Utf8). A file that cannot be read raises; a reading error ends the reading
// with its message through the message sink, what was read staying.
class TCustomGeneralsXML : public TCustomXML {
  WB_CLASS(TCustomGeneralsXML, TCustomXML)
  explicit TCustomGeneralsXML(const std::string& fileName);

  // The default entries are not those of a new item: the shell thickness
  // defaults to 0.7 and the loft parameters to 1.0.
  TShellThicknessItem DefaultShellThickness;
  TCustomXMLItemList<TShellThicknessItem> ShellThicknessList;
  TLoftParametersItem DefaultLoftParameters;
  TCustomXMLItemList<TLoftParametersItem> LoftParametersList;
  TShowTabsItem DefaultShowTabs;
  TCustomXMLItemList<TShowTabsItem> ShowTabsList;
  TActivatedFeaturesItem DefaultActivatedFeatures;
  TCustomXMLItemList<TActivatedFeaturesItem> ActivatedFeaturesList;
  TIDTagSettings IDTagSettings;
};

// ---------------------------------------------------------------------------
// Earmoulds

class TEarmouldTypeItem : public TBaseMaterialItem {
  WB_CLASS(TEarmouldTypeItem, TBaseMaterialItem)
  int32_t SplineCount = 1;
  float SurfaceOffset = 2.0f;
  float BoundaryOffsetFactor = 0.4f;

  // From another earmould type: its values, InRecycleBin through the setter
  // (an item in the bin becomes inactive). Other sources are ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TEarmouldTypeItem>& p) {
    WB_FIELD(SplineCount);
    WB_FIELD(SurfaceOffset);
    WB_FIELD(BoundaryOffsetFactor);
  }
};

// A named characteristic point of an earmould.
class TCharacPointItem : public TVirtualPersistent {
  WB_CLASS(TCharacPointItem, TVirtualPersistent)
  std::string ID;
  std::string Name;
  std::string Description;
  bool Active = false;

  static void DeclareProperties(TPropertyTable<TCharacPointItem>& p) {
    WB_FIELD(ID);
    WB_FIELD(Name);
    WB_FIELD(Description);
    WB_FIELD(Active);
  }
};

// "Earmould", versions "1.10" (Utf8) and "1.11". Errors are shown through
// the message sink; what was read stays.
class TCustomEarmouldXML : public TCustomXML {
  WB_CLASS(TCustomEarmouldXML, TCustomXML)
  explicit TCustomEarmouldXML(const std::string& fileName);

  int32_t EarmouldTypeCount() const { return EarmouldTypes.Count(); }
  TEarmouldTypeItem* GetEarmouldType(int32_t index) const { return EarmouldTypes.At(index); }
  int32_t CharacPointCount() const { return CharacPoints.Count(); }
  TCharacPointItem* GetCharacPoint(int32_t index) const { return CharacPoints.At(index); }
  bool IsUtf8() const { return utf8_; }

  // "EarmouldTypeList" and "CharacPointList"; reading uses the section's
  // Utf8 mode, writing never does.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  TCustomXMLItemList<TEarmouldTypeItem> EarmouldTypes;
  TCustomXMLItemList<TCharacPointItem> CharacPoints;

 private:
  bool utf8_ = false;
};

// ---------------------------------------------------------------------------
// Overlays and wax guards

WB_ENUM(TvoAlignment, uint8_t, alignTopLeft, alignTopCenter, alignTopRight, alignMiddleLeft, alignMiddleCenter,
        alignMiddleRight, alignBottomLeft, alignBottomCenter, alignBottomRight);

// An image laid over the view. Copies by published properties.
class TOverlayItem : public TBaseMaterialItem {
  WB_CLASS(TOverlayItem, TBaseMaterialItem)
  std::string FileName;
  bool Default = false;
  TvoAlignment Align = alignMiddleCenter;
  int32_t TransparentColor = 0xFFFFFF;
  uint8_t TransparencyLevel = 0;

  static void DeclareProperties(TPropertyTable<TOverlayItem>& p) {
    WB_FIELD(FileName);
    WB_FIELD(Default);
    WB_FIELD(Align);
    WB_FIELD(TransparentColor);
    WB_FIELD(TransparencyLevel);
  }
};

class TWaxGuardItem : public TBaseMaterialItem {
  WB_CLASS(TWaxGuardItem, TBaseMaterialItem)
  std::string FileName;
  std::string InnerModel;
  std::string OuterModel;
  bool FillTip = false;
  // The three sizes are never below 0.01.
  float GetHeight() const { return height_; }
  void SetHeight(float value);
  float GetInnerDiameter() const { return innerDiameter_; }
  void SetInnerDiameter(float value);
  float GetOuterDiameter() const { return outerDiameter_; }
  void SetOuterDiameter(float value);
  int32_t MaxTilt = 0;
  std::string ExternalID;

  // From another wax guard: every property, the sizes as they are. Other
  // sources are ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TWaxGuardItem>& p) {
    WB_FIELD(FileName);
    WB_FIELD(InnerModel);
    WB_FIELD(OuterModel);
    WB_FIELD(FillTip);
    WB_PROPERTY(Height);
    WB_PROPERTY(InnerDiameter);
    WB_PROPERTY(OuterDiameter);
    WB_FIELD(MaxTilt);
    WB_FIELD(ExternalID);
  }

 private:
  float height_ = 2.0f;
  float innerDiameter_ = 2.2f;
  float outerDiameter_ = 3.2f;
};

// "Overlay", versions "1.0" (Utf8) and "1.1"; errors end the reading
// silently. Changing a folder keeps each overlay's FileName pointing below
// the folder it was below.
class TOverlayCustomXML : public TCustomXML {
  WB_CLASS(TOverlayCustomXML, TCustomXML)
  explicit TOverlayCustomXML(const std::string& fileName);

  void SetStartDir(const std::string& dir) override;
  void SetFaceplateDir(const std::string& dir) override;

  int32_t OverlayCount() const { return items_.Count(); }
  TOverlayItem* GetOverlay(int32_t index) const { return items_.At(index); }
  // Appends; nil is ignored.
  virtual void AddOverlay(std::unique_ptr<TOverlayItem> item);
  virtual void DeleteOverlay(int32_t index);
  virtual void ClearOverlays();
  // The first overlay whose ID equals ID exactly; nil when none.
  virtual TOverlayItem* FindOverlay(const std::string& id) const;
  bool IsUtf8() const { return utf8_; }

  // The list "OverlayItems"; reading uses the section's Utf8 mode, writing
  // never does.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

 private:
  bool utf8_ = false;
  TCustomXMLItemList<TOverlayItem> items_;
};

// "WaxGuard", versions "1.0" (Utf8) and "1.1"; errors end the reading
// silently. Folder changes move FileName only, not the two models.
class TWaxGuardCustomXML : public TCustomXML {
  WB_CLASS(TWaxGuardCustomXML, TCustomXML)
  explicit TWaxGuardCustomXML(const std::string& fileName);

  void SetStartDir(const std::string& dir) override;
  void SetFaceplateDir(const std::string& dir) override;

  int32_t WaxGuardCount() const { return items_.Count(); }
  TWaxGuardItem* GetWaxGuard(int32_t index) const { return items_.At(index); }
  virtual void AddWaxGuard(std::unique_ptr<TWaxGuardItem> item);
  virtual void DeleteWaxGuard(int32_t index);
  virtual void ClearWaxGuards();
  virtual TWaxGuardItem* FindWaxGuard(const std::string& id) const;
  // Swaps with the neighbour before (0 < Index < Count) or after
  // (0 <= Index < Count - 1); other indices are ignored.
  virtual void MoveWaxGuardUp(int32_t index);
  virtual void MoveWaxGuardDown(int32_t index);
  bool IsUtf8() const { return utf8_; }

  // The list "WaxGuardItems"; reading uses the section's Utf8 mode, writing
  // never does.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

 private:
  bool utf8_ = false;
  TCustomXMLItemList<TWaxGuardItem> items_;
};
