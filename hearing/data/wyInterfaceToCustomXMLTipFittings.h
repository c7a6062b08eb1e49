#pragma once
// Tip fittings (how the canal tip around the sound exit is shaped) and step
// vents (short stepped vent openings), with the customisation file's
// sections "TipFittingsList" and "StepVentList".
//
// The older layout (empty "ver"), one element per field, the items a run:
//
//   <TipFittingsList ver="">
//     <TipFitting> <ID/> <Name/> <Description/> <Obsolete/> <FillTip/> <AlignToTransducer/>
//       <FittingType>Normal</FittingType> <NormalData> <LoftMethod/> ... </NormalData>
//     </TipFitting> ...
//   <StepVentList ver="">
//     <StepVent> <ID/> <Name/> <Description/> <Obsolete/>
//       <GeometryType TopDiameter=".." BtmDiameter=".." Height=".." BtmFillet="..">Cylinder</GeometryType>
//       <PlaneHeight/> <FilletRadius/>
//     </StepVent> ...
//
// Versions "1.10" (Utf8) and "1.11" hold the persistence layer's form: the
// property "SelectionVar" and the list "TipList" or "StepVents".

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "hearing/data/CustomXMLItemList.h"
#include "hearing/data/qeBaseMaterialUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"

// ---------------------------------------------------------------------------
// Component placement of a fitting. Nothing in the system fills it, and it is
// no persistence-layer object: a fitting always stores it as the nil object.

class TTransducerPlacementData : public TPersistent {
  WB_CLASS(TTransducerPlacementData, TPersistent)
  std::array<int32_t, 5> Values{};
  void Assign(const TPersistent& source) override;
};

class TAmpPlacementData : public TPersistent {
  WB_CLASS(TAmpPlacementData, TPersistent)
  void Assign(const TPersistent& source) override;
};

class TFaceplatePlacementData : public TPersistent {
  WB_CLASS(TFaceplatePlacementData, TPersistent)
  void Assign(const TPersistent& source) override;
};

class TTelecoilPlacementData : public TPersistent {
  WB_CLASS(TTelecoilPlacementData, TPersistent)
  void Assign(const TPersistent& source) override;
};

class TCompPlacementItem : public TPersistent {
  WB_CLASS(TCompPlacementItem, TPersistent)
  std::array<std::string, 3> Texts;
  uint8_t Flag = 0;
  std::unique_ptr<TTransducerPlacementData> Transducer;
  std::unique_ptr<TAmpPlacementData> Amp;
  std::unique_ptr<TFaceplatePlacementData> Faceplate;
  std::unique_ptr<TTelecoilPlacementData> Telecoil;

  // From another placement item: the texts, the flag and a new copy of each
  // part the source has.
  void Assign(const TPersistent& source) override;
};

// ---------------------------------------------------------------------------
// Tip fittings

// The loft of the tip and the weights of its top and bottom. The fitting
// kinds copy these from any fitting data and their own values from a source
// of their own kind.
class TFittingData : public TVirtualPersistent {
  WB_CLASS(TFittingData, TVirtualPersistent)
  int32_t LoftMethod = 2;
  bool RefineDecimate = false;
  float WeightFactorTop = 1.0f;
  float WeightFactorBottom = 1.0f;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TFittingData>& p) {
    WB_FIELD(LoftMethod);
    WB_FIELD(RefineDecimate);
    WB_FIELD(WeightFactorTop);
    WB_FIELD(WeightFactorBottom);
  }
};

// A lofted tip ("NORMAL").
class TftNormalData : public TFittingData {
  WB_CLASS(TftNormalData, TFittingData)
  TftNormalData() {
    WeightFactorTop = 2.0f;
    WeightFactorBottom = 2.0f;
  }
  bool VentDown = true;
  float SoundExitClearance = 1.0f;
  float VentExitClearance = 1.0f;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TftNormalData>& p) {
    WB_FIELD(VentDown);
    WB_FIELD(SoundExitClearance);
    WB_FIELD(VentExitClearance);
  }
};

// A tip fitted to a plateau model ("PLATAU").
class TftPlatauData : public TFittingData {
  WB_CLASS(TftPlatauData, TFittingData)
  std::string FileName;
  float YFillCorrection = 0;
  float SoundExitPositionX = 0;
  float VentExitPositionX = 0;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TftPlatauData>& p) {
    WB_FIELD(FileName);
    WB_FIELD(YFillCorrection);
    WB_FIELD(SoundExitPositionX);
    WB_FIELD(VentExitPositionX);
  }
};

class TTipFittingItem : public TBaseMaterialItem {
  WB_CLASS(TTipFittingItem, TBaseMaterialItem)
  // Unlike the other material items a new fitting is inactive.
  TTipFittingItem() { Active = false; }

  TOptionalType FillTip = ot_Yes;
  TOptionalType AlignToTransducer = ot_No;
  std::unique_ptr<TCompPlacementItem> CompPlacement;
  std::unique_ptr<TFittingData> FittingData;

  // From another fitting: its values and new copies of its parts. Other
  // sources are ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TTipFittingItem>& p) {
    WB_FIELD(FillTip);
    WB_FIELD(AlignToTransducer);
    WB_FIELD(CompPlacement);
    WB_FIELD(FittingData);
  }
};

// ---------------------------------------------------------------------------
// Step vents

class TSVGeometryData : public TVirtualPersistent {
  WB_CLASS(TSVGeometryData, TVirtualPersistent)
  void Assign(const TPersistent& source) override;
};

class TsvgtSVGeometryCylinderData : public TSVGeometryData {
  WB_CLASS(TsvgtSVGeometryCylinderData, TSVGeometryData)
  float TopDiameter = 5.0f;
  float BtmDiameter = 4.0f;
  float Height = 5.0f;
  float BtmFillet = 2.0f;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TsvgtSVGeometryCylinderData>& p) {
    WB_FIELD(TopDiameter);
    WB_FIELD(BtmDiameter);
    WB_FIELD(Height);
    WB_FIELD(BtmFillet);
  }
};

class TsvgtSVGeometryCADFileData : public TSVGeometryData {
  WB_CLASS(TsvgtSVGeometryCADFileData, TSVGeometryData)
  std::string FileName;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TsvgtSVGeometryCADFileData>& p) { WB_FIELD(FileName); }
};

class TStepVentItem : public TBaseMaterialItem {
  WB_CLASS(TStepVentItem, TBaseMaterialItem)
  std::unique_ptr<TSVGeometryData> Geometry;
  float PlaneHeight = 0;
  float FilletRadius = 2.0f;
  float MinTilt = -40.0f;
  float MaxTilt = 20.0f;
  // Limits of the scale along the step vent's own Y axis (its height).
  float MinYScale = 0.5f;
  float MaxYScale = 1.5f;

  // From another step vent: everything but the scale limits, with a new
  // geometry object. Other sources are ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TStepVentItem>& p) {
    WB_FIELD(Geometry);
    WB_FIELD(PlaneHeight);
    WB_FIELD(FilletRadius);
    WB_FIELD(MinTilt);
    WB_FIELD(MaxTilt);
    WB_FIELD(MinYScale);
    WB_FIELD(MaxYScale);
  }
};

// ---------------------------------------------------------------------------
// Sections. A file that cannot be read raises from the constructor; reading
// errors end the section silently, the items read before staying.

// "TipFittingsList". The older layout's collected syntax errors are shown
// through the message sink once all fittings are read.
class TCustomTipFittingsXML : public TCustomXML {
  WB_CLASS(TCustomTipFittingsXML, TCustomXML)
  explicit TCustomTipFittingsXML(const std::string& fileName);

  // The selection variable that the tip-fitting feature resolves.
  std::string SelectionVar;

  int32_t TipFittingCount() const { return items_.Count(); }
  TTipFittingItem* GetTipFitting(int32_t index) const { return items_.At(index); }
  virtual void AddTipFitting(std::unique_ptr<TTipFittingItem> item);
  virtual void DeleteTipFitting(int32_t index);
  virtual void ExchangeTipFittings(int32_t i, int32_t j);
  bool IsUtf8() const { return utf8_; }

  // The list "TipList"; reading uses the section's Utf8 mode, writing never does.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TCustomTipFittingsXML>& p) { WB_ANSI_FIELD(SelectionVar); }

 private:
  void ReadUnversioned(pugi::xml_node section);
  bool utf8_ = false;
  TCustomXMLItemList<TTipFittingItem> items_;
};

// "StepVentList".
class TCustomStepVentsXML : public TCustomXML {
  WB_CLASS(TCustomStepVentsXML, TCustomXML)
  explicit TCustomStepVentsXML(const std::string& fileName);

  // The selection variable that the step-vent feature resolves.
  std::string SelectionVar;

  int32_t StepVentCount() const { return items_.Count(); }
  TStepVentItem* GetStepVent(int32_t index) const { return items_.At(index); }
  virtual void AddStepVent(std::unique_ptr<TStepVentItem> item);
  virtual void DeleteStepVent(int32_t index);
  virtual void ExchangeStepVents(int32_t i, int32_t j);
  bool IsUtf8() const { return utf8_; }

  // The list "StepVents"; reading uses the section's Utf8 mode, writing never does.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TCustomStepVentsXML>& p) { WB_ANSI_FIELD(SelectionVar); }

 private:
  void ReadUnversioned(pugi::xml_node section);
  bool utf8_ = false;
  TCustomXMLItemList<TStepVentItem> items_;
};
