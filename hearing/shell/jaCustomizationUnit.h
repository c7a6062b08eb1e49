#pragma once
// The hearing-shell edition's customization ("OstravaCustomization.xml" in
// the program folder, root "Customization", version "1.0"): named step lists
// (workflows), each with one settings object per process step and a
// restriction that says which orders it serves, chosen per order with
// "DEFAULT" as the fallback; the folders, the ID-tag settings and the
// printer-model rotations beside them. The program only reads the file;
// SaveToFile writes the same layout for tests and the catalogue tools.
//
// The published properties are listed in file order: the element order of
// the file is the declaration order. Settings with a range go through a
// setter that silently keeps the old value for anything outside it, values
// read from the file included. Properties are applied in file order, so a
// step's RelativeAmplitude is set before its Amplitude is judged.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
// The step lists publish their restriction, which the property table must
// see whole.
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "platform/Reflection.h"

class THNItem_Ear;

// How the printer models of the save step are turned.
WB_ENUM(TjaPrinterModelsRotation, uint8_t, pmrHorizontalFaceplate, pmrVerticalTransducerExit);

// ---------------------------------------------------------------------------
// Bases

class TjaCustomizationStep : public TVirtualPersistent {
  WB_CLASS(TjaCustomizationStep, TVirtualPersistent)
};

class TjaCustomizationStepList : public TVirtualPersistent {
  WB_CLASS(TjaCustomizationStepList, TVirtualPersistent)
};

class TjaCustomizationStepListList : public TVirtualPersistent {
  WB_CLASS(TjaCustomizationStepListList, TVirtualPersistent)
};

class TjaCustomization : public TniProp_XMLFileObject {
  WB_CLASS(TjaCustomization, TniProp_XMLFileObject)
};

// ---------------------------------------------------------------------------
// The fifteen steps

// The default input model of the open-impression step: a stored Windows path.
extern const char* const kDefaultScannedModelFile;

class TjaOstravaCustomizationStepFileFeature : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepFileFeature, TjaCustomizationStep)
  bool ShowAdvanced = false;
  std::string FileName = kDefaultScannedModelFile;
  bool SwapNormals = false;
  bool LookForZ3File = true;
  bool RepairModel = false;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepFileFeature>& p) {
    WB_FIELD(ShowAdvanced);
    WB_FIELD(FileName);
    WB_FIELD(SwapNormals);
    WB_FIELD(LookForZ3File);
    WB_FIELD(RepairModel);
  }
};

class TjaOstravaCustomizationStepPlaneCutEarOffsetSurface : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepPlaneCutEarOffsetSurface, TjaCustomizationStep)
  bool ShowAdvanced = false;
  bool SwapCuttingDirection = false;
  float Offset = 0;
  std::string Template;
  float GetOffsetDistance() const { return offsetDistance_; }
  void SetOffsetDistance(float value);  // 0 .. 1
  // Index of the triangle budget: 0 none, 1 = 5000, 2 = 7500, 3 = 10000,
  // 4 = 15000, 5 = 20000, 6 = 25000.
  int32_t ReduceTriangles = 2;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepPlaneCutEarOffsetSurface>& p) {
    WB_FIELD(ShowAdvanced);
    WB_FIELD(SwapCuttingDirection);
    WB_FIELD(Offset);
    WB_FIELD(Template);
    WB_PROPERTY(OffsetDistance);
    WB_FIELD(ReduceTriangles);
  }

 private:
  float offsetDistance_ = 0.1f;
};

class TjaOstravaCustomizationStepRemoveArtefacts : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepRemoveArtefacts, TjaCustomizationStep)
  bool Hidden = false;
  bool ShowAdvanced = false;
  int32_t GetAddSelection() const { return addSelection_; }
  void SetAddSelection(int32_t value);  // 0 .. 3
  bool ReverseDirection = false;
  // 0 = 0.8, 1 = 1.4, 2 = 2.0 (the brush radius).
  int32_t GetSelectionRadius() const { return selectionRadius_; }
  void SetSelectionRadius(int32_t value);  // 0 .. 2
  int32_t GetPointDragging() const { return pointDragging_; }
  void SetPointDragging(int32_t value);  // 0 .. 10

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepRemoveArtefacts>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(ShowAdvanced);
    WB_PROPERTY(AddSelection);
    WB_FIELD(ReverseDirection);
    WB_PROPERTY(SelectionRadius);
    WB_PROPERTY(PointDragging);
  }

 private:
  int32_t addSelection_ = 0;
  int32_t selectionRadius_ = 2;
  int32_t pointDragging_ = 5;
};

class TjaOstravaCustomizationStepFillet : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepFillet, TjaCustomizationStep)
  bool ShowAdvanced = false;
  std::string TipFitting;
  float GetSlideDist() const { return slideDist_; }
  void SetSlideDist(float value);  // 0.5 .. 10.5
  int32_t GetSize() const { return size_; }
  void SetSize(int32_t value);  // -4 .. 10
  float GetExtend() const { return extend_; }
  void SetExtend(float value);  // at least 0
  bool SwapDirection = false;
  bool Morph = false;
  bool AutoScale = false;
  float ScaleAlong = 1.0f;
  float ScaleAcross = 1.0f;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepFillet>& p) {
    WB_FIELD(ShowAdvanced);
    WB_FIELD(TipFitting);
    WB_PROPERTY(SlideDist);
    WB_PROPERTY(Size);
    WB_PROPERTY(Extend);
    WB_FIELD(SwapDirection);
    WB_FIELD(Morph);
    WB_FIELD(AutoScale);
    WB_FIELD(ScaleAlong);
    WB_FIELD(ScaleAcross);
  }

 private:
  float slideDist_ = 4.5f;
  int32_t size_ = 2;
  float extend_ = 0;
};

class TjaOstravaCustomizationStepStepVent : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepStepVent, TjaCustomizationStep)
  bool Hidden = false;
  std::string StepVentID;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepStepVent>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(StepVentID);
  }
};

// An add/remove amplitude is taken when its hundredths, rounded halves to
// even, lie in 8 .. 20 or -12 .. 0.
bool AddRemoveAmplitudeAccepted(float value);

// The settings that the two add/remove-material steps share; only the
// amplitude's default differs.
class TjaAddRemoveMaterialSettings {
 public:
  explicit TjaAddRemoveMaterialSettings(float amplitude) : amplitude_(amplitude) {}

  bool Hidden = false;
  bool ShowAdvanced = true;
  // 1 adds material (positive amplitude), anything else removes it.
  int32_t AddMaterial = 0;
  int32_t GetRadius() const { return radius_; }
  void SetRadius(int32_t value);  // 0 .. 10
  float GetAmplitude() const { return amplitude_; }
  void SetAmplitude(float value);  // AddRemoveAmplitudeAccepted
  int32_t Transparent = 5;

  template <class T>
  static void DeclareSettings(TPropertyTable<T>& p) {
    p.Field("Hidden", &T::Hidden);
    p.Field("ShowAdvanced", &T::ShowAdvanced);
    p.Field("AddMaterial", &T::AddMaterial);
    p.Property("Radius", &T::GetRadius, &T::SetRadius);
    p.Property("Amplitude", &T::GetAmplitude, &T::SetAmplitude);
    p.Field("Transparent", &T::Transparent);
  }

 private:
  int32_t radius_ = 5;
  float amplitude_;
};

class TjaOstravaCustomizationStepAddRemoveMaterial : public TjaCustomizationStep, public TjaAddRemoveMaterialSettings {
  WB_CLASS(TjaOstravaCustomizationStepAddRemoveMaterial, TjaCustomizationStep)
  TjaOstravaCustomizationStepAddRemoveMaterial() : TjaAddRemoveMaterialSettings(0.1f) {}
  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepAddRemoveMaterial>& p) { DeclareSettings(p); }
};

class TjaOstravaCustomizationStepAddRemoveMaterial2 : public TjaCustomizationStep, public TjaAddRemoveMaterialSettings {
  WB_CLASS(TjaOstravaCustomizationStepAddRemoveMaterial2, TjaCustomizationStep)
  TjaOstravaCustomizationStepAddRemoveMaterial2() : TjaAddRemoveMaterialSettings(0) {}
  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepAddRemoveMaterial2>& p) {
    DeclareSettings(p);
  }
};

class TjaOstravaCustomizationStepElectronicsPlacement : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepElectronicsPlacement, TjaCustomizationStep)
  bool Hidden = false;
  bool ShowAdvanced = true;
  bool LockToInitialPlaneCut = false;
  int32_t GetMaxTilt() const { return maxTilt_; }
  void SetMaxTilt(int32_t value);  // 5 .. 90
  bool CenterElectronicsInPlane = true;
  int32_t GetAlongCenterLine() const { return alongCenterLine_; }
  void SetAlongCenterLine(int32_t value);  // 0 .. 25
  int32_t GetPointDragging() const { return pointDragging_; }
  void SetPointDragging(int32_t value);  // 0 .. 10
  bool PlaceInitialVentFirst = false;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepElectronicsPlacement>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(ShowAdvanced);
    WB_FIELD(LockToInitialPlaneCut);
    WB_PROPERTY(MaxTilt);
    WB_FIELD(CenterElectronicsInPlane);
    WB_PROPERTY(AlongCenterLine);
    WB_PROPERTY(PointDragging);
    WB_FIELD(PlaceInitialVentFirst);
  }

 private:
  int32_t maxTilt_ = 5;
  int32_t alongCenterLine_ = 0;
  int32_t pointDragging_ = 5;
};

class TjaOstravaCustomizationStepSplineCut : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepSplineCut, TjaCustomizationStep)
  bool Hidden = false;
  bool ShowAdvanced = false;
  int32_t GetAutoPlace() const { return autoPlace_; }
  void SetAutoPlace(int32_t value);  // 5 .. 25
  int32_t GetPointDragging() const { return pointDragging_; }
  void SetPointDragging(int32_t value);  // 0 .. 10
  // 0 .. 10, in steps of 15 of the model transparency.
  int32_t GetTransparency() const { return transparency_; }
  void SetTransparency(int32_t value);
  std::string StepVent;
  float Depth = 1.0f;
  int32_t Rotation = 0;
  TSplineApplicationMethod InitialPlacement = sam_None;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepSplineCut>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(ShowAdvanced);
    WB_PROPERTY(AutoPlace);
    WB_PROPERTY(PointDragging);
    WB_PROPERTY(Transparency);
    WB_FIELD(StepVent);
    WB_FIELD(Depth);
    WB_FIELD(Rotation);
    WB_FIELD(InitialPlacement);
  }

 private:
  int32_t autoPlace_ = 12;
  int32_t pointDragging_ = 5;
  int32_t transparency_ = 0;
};

class TjaOstravaCustomizationStepShellThickness : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepShellThickness, TjaCustomizationStep)
  bool Hidden = false;
  bool RelativeAmplitude = true;
  // 40 .. 250, or -5 .. 5 while RelativeAmplitude.
  int32_t GetAmplitude() const { return amplitude_; }
  void SetAmplitude(int32_t value);
  int32_t GetRadius() const { return radius_; }
  void SetRadius(int32_t value);  // 1 .. 50

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepShellThickness>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(RelativeAmplitude);
    WB_PROPERTY(Amplitude);
    WB_PROPERTY(Radius);
  }

 private:
  int32_t amplitude_ = 1;
  int32_t radius_ = 15;
};

class TjaOstravaCustomizationStepVent : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepVent, TjaCustomizationStep)
  bool Hidden = false;
  bool ShowAdvanced = true;
  bool FilletStart = false;
  bool FilletEnd = true;
  bool Start3D = false;
  bool End3D = false;
  int32_t GetPointDragging() const { return pointDragging_; }
  void SetPointDragging(int32_t value);  // 0 .. 10
  int32_t GetTransparency() const { return transparency_; }
  void SetTransparency(int32_t value);  // 0 .. 10
  bool AutoPreview = false;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepVent>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(ShowAdvanced);
    WB_FIELD(FilletStart);
    WB_FIELD(FilletEnd);
    WB_FIELD(Start3D);
    WB_FIELD(End3D);
    WB_PROPERTY(PointDragging);
    WB_PROPERTY(Transparency);
    WB_FIELD(AutoPreview);
  }

 private:
  int32_t pointDragging_ = 5;
  int32_t transparency_ = 0;
};

class TjaOstravaCustomizationStepTransducerExit : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepTransducerExit, TjaCustomizationStep)
  bool Hidden = false;
  bool ShowAdvanced = true;
  int32_t GetTransparency() const { return transparency_; }
  void SetTransparency(int32_t value);  // 0 .. 10

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepTransducerExit>& p) {
    WB_FIELD(Hidden);
    WB_FIELD(ShowAdvanced);
    WB_PROPERTY(Transparency);
  }

 private:
  int32_t transparency_ = 0;
};

class TjaOstravaCustomizationStepElectronicsPlacement2 : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepElectronicsPlacement2, TjaCustomizationStep)
  bool ShowAdvanced = true;
  // Millimetres.
  float GetOptimalTubeLength() const { return optimalTubeLength_; }
  void SetOptimalTubeLength(float value);  // at least 0

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepElectronicsPlacement2>& p) {
    WB_FIELD(ShowAdvanced);
    WB_PROPERTY(OptimalTubeLength);
  }

 private:
  float optimalTubeLength_ = 4.0f;
};

class TjaOstravaCustomizationStepCustomShapes : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepCustomShapes, TjaCustomizationStep)
  std::string Sequence;
  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepCustomShapes>& p) { WB_FIELD(Sequence); }
};

class TjaOstravaCustomizationStepSave : public TjaCustomizationStep {
  WB_CLASS(TjaOstravaCustomizationStepSave, TjaCustomizationStep)
  // The program ends after the final save.
  bool AutoExit = true;
  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepSave>& p) { WB_FIELD(AutoExit); }
};

// ---------------------------------------------------------------------------
// Step lists

// One workflow: fifteen step settings and the restriction that says which
// orders it serves (a new one: category, no items, so it matches nothing).
class TjaOstravaCustomizationStepList : public TjaCustomizationStepList {
  WB_CLASS(TjaOstravaCustomizationStepList, TjaCustomizationStepList)
  TjaOstravaCustomizationStepList();
  ~TjaOstravaCustomizationStepList() override;

  std::string Name;
  // "DEFAULT" marks the fallback list.
  std::string ID;
  // Never chosen for an order.
  bool InRecycleBin = false;

  TjaOstravaCustomizationStepFileFeature* GetFileFeatureStep() const { return fileFeature_.get(); }
  TjaOstravaCustomizationStepPlaneCutEarOffsetSurface* GetPlaneCutEarOffsetSurfaceStep() const {
    return planeCut_.get();
  }
  TjaOstravaCustomizationStepRemoveArtefacts* GetRemoveArtefactsStep() const { return removeArtefacts_.get(); }
  TjaOstravaCustomizationStepFillet* GetFilletStep() const { return fillet_.get(); }
  TjaOstravaCustomizationStepStepVent* GetStepVentStep() const { return stepVent_.get(); }
  TjaOstravaCustomizationStepAddRemoveMaterial* GetAddRemoveMaterialStep() const { return addRemove_.get(); }
  TjaOstravaCustomizationStepElectronicsPlacement* GetElectronicsPlacementStep() const { return electronics_.get(); }
  TjaOstravaCustomizationStepAddRemoveMaterial2* GetAddRemoveMaterial2Step() const { return addRemove2_.get(); }
  TjaOstravaCustomizationStepSplineCut* GetSplineCutStep() const { return splineCut_.get(); }
  TjaOstravaCustomizationStepShellThickness* GetShellThicknessStep() const { return shellThickness_.get(); }
  TjaOstravaCustomizationStepVent* GetVentStep() const { return vent_.get(); }
  TjaOstravaCustomizationStepTransducerExit* GetTransducerExitStep() const { return transducerExit_.get(); }
  TjaOstravaCustomizationStepElectronicsPlacement2* GetElectronicsPlacement2Step() const { return electronics2_.get(); }
  TjaOstravaCustomizationStepCustomShapes* GetCustomShapesStep() const { return customShapes_.get(); }
  TjaOstravaCustomizationStepSave* GetSaveStep() const { return save_.get(); }
  THearingInstrumentRestriction* GetRestriction() const { return restriction_.get(); }

  // From another step list: ID, Name and every step setting (ranged ones
  // through their setters); InRecycleBin and Restriction stay. Other
  // sources are ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationStepList>& p) {
    WB_FIELD(Name);
    WB_FIELD(ID);
    WB_FIELD(InRecycleBin);
    WB_PROPERTY_RO(FileFeatureStep);
    WB_PROPERTY_RO(PlaneCutEarOffsetSurfaceStep);
    WB_PROPERTY_RO(RemoveArtefactsStep);
    WB_PROPERTY_RO(FilletStep);
    WB_PROPERTY_RO(StepVentStep);
    WB_PROPERTY_RO(AddRemoveMaterialStep);
    WB_PROPERTY_RO(ElectronicsPlacementStep);
    WB_PROPERTY_RO(AddRemoveMaterial2Step);
    WB_PROPERTY_RO(SplineCutStep);
    WB_PROPERTY_RO(ShellThicknessStep);
    WB_PROPERTY_RO(VentStep);
    WB_PROPERTY_RO(TransducerExitStep);
    WB_PROPERTY_RO(ElectronicsPlacement2Step);
    WB_PROPERTY_RO(CustomShapesStep);
    WB_PROPERTY_RO(SaveStep);
    WB_PROPERTY_RO(Restriction);
  }

 private:
  std::unique_ptr<TjaOstravaCustomizationStepFileFeature> fileFeature_;
  std::unique_ptr<TjaOstravaCustomizationStepPlaneCutEarOffsetSurface> planeCut_;
  std::unique_ptr<TjaOstravaCustomizationStepRemoveArtefacts> removeArtefacts_;
  std::unique_ptr<TjaOstravaCustomizationStepFillet> fillet_;
  std::unique_ptr<TjaOstravaCustomizationStepStepVent> stepVent_;
  std::unique_ptr<TjaOstravaCustomizationStepAddRemoveMaterial> addRemove_;
  std::unique_ptr<TjaOstravaCustomizationStepElectronicsPlacement> electronics_;
  std::unique_ptr<TjaOstravaCustomizationStepAddRemoveMaterial2> addRemove2_;
  std::unique_ptr<TjaOstravaCustomizationStepSplineCut> splineCut_;
  std::unique_ptr<TjaOstravaCustomizationStepShellThickness> shellThickness_;
  std::unique_ptr<TjaOstravaCustomizationStepVent> vent_;
  std::unique_ptr<TjaOstravaCustomizationStepTransducerExit> transducerExit_;
  std::unique_ptr<TjaOstravaCustomizationStepElectronicsPlacement2> electronics2_;
  std::unique_ptr<TjaOstravaCustomizationStepCustomShapes> customShapes_;
  std::unique_ptr<TjaOstravaCustomizationStepSave> save_;
  std::unique_ptr<THearingInstrumentRestriction> restriction_;
};

// The step lists in file order, owned; stored as the list "StepListList".
class TjaOstravaCustomizationStepListList : public TjaCustomizationStepListList {
  WB_CLASS(TjaOstravaCustomizationStepListList, TjaCustomizationStepListList)
  // Appends and answers the index; nil is ignored (-1).
  int32_t Add(std::unique_ptr<TjaOstravaCustomizationStepList> list);
  int32_t Count() const { return lists_.Count(); }
  // Nil outside 0 .. Count - 1.
  TjaOstravaCustomizationStepList* Items(int32_t index) const;
  void Clear() { lists_.Clear(); }
  // The first list whose ID is Id exactly (letter case counts); nil when none.
  TjaOstravaCustomizationStepList* FindByID(const std::string& id) const;
  // The first list not in the recycle bin whose restriction matches the
  // order, else the list "DEFAULT"; nil only when neither exists.
  TjaOstravaCustomizationStepList* FindForOrder(const THNItem_Ear& ear,
                                                const THearingInstrumentMaterialsFile& materialsFile) const;

  void WriteToXML(pugi::xml_node node) const override;
  // Frees the lists, then reads those of the file.
  void ReadFromXML(pugi::xml_node node) override;

 private:
  TObjectListOf<TjaOstravaCustomizationStepList> lists_{true};
};

class TjaOstravaCustomizationFolders : public TVirtualPersistent {
  WB_CLASS(TjaOstravaCustomizationFolders, TVirtualPersistent)
  // The control-panel settings (the materials file is ControlPanel +
  // "Settings\Materials.xml").
  std::string ControlPanel;
  // Empty: the registry's or the program's save folder.
  std::string Save;
  std::string SavePrinterModel;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationFolders>& p) {
    WB_FIELD(ControlPanel);
    WB_FIELD(Save);
    WB_FIELD(SavePrinterModel);
  }
};

class TjaOstravaCustomizationIDTagSettings : public TVirtualPersistent {
  WB_CLASS(TjaOstravaCustomizationIDTagSettings, TVirtualPersistent)
  int32_t GetNOCharFromEOFileName() const { return noCharFromEOFileName_; }
  // Stores max(0, Value).
  void SetNOCharFromEOFileName(int32_t value);
  // The last NOCharFromEOFileName characters of the order file's name
  // without folder and extension (the whole name when it is shorter);
  // DefaultText while the count is below 1.
  std::string GetIDTagText(const std::string& orderFileName, const std::string& defaultText) const;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationIDTagSettings>& p) {
    WB_PROPERTY(NOCharFromEOFileName);
  }

 private:
  int32_t noCharFromEOFileName_ = 0;
};

class TjaOstravaCustomizationPrinterModels : public TVirtualPersistent {
  WB_CLASS(TjaOstravaCustomizationPrinterModels, TVirtualPersistent)
  TjaPrinterModelsRotation SLARotation = pmrHorizontalFaceplate;
  TjaPrinterModelsRotation SLSRotation = pmrHorizontalFaceplate;

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomizationPrinterModels>& p) {
    WB_FIELD(SLARotation);
    WB_FIELD(SLSRotation);
  }
};

// ---------------------------------------------------------------------------
// The file

class TjaOstravaCustomization : public TjaCustomization {
  WB_CLASS(TjaOstravaCustomization, TjaCustomization)
  // Empty: no step lists, empty folders, no ID-tag characters, both
  // rotations horizontal faceplate.
  TjaOstravaCustomization();
  ~TjaOstravaCustomization() override;

  std::string GetFileIdentifier() const override { return "Customization"; }
  std::string GetFileVersion() const override { return "1.0"; }

  TjaOstravaCustomizationStepListList* GetStepListList() const { return stepListList_.get(); }
  TjaOstravaCustomizationFolders* GetFolders() const { return folders_.get(); }
  TjaOstravaCustomizationIDTagSettings* GetIDTagSettings() const { return idTagSettings_.get(); }
  TjaOstravaCustomizationPrinterModels* GetPrinterModels() const { return printerModels_.get(); }

  // Appends a fresh list "DEFAULT" (empty name) unless one exists.
  void EnsureDefaultStepList();
  // Builds step lists from the older per-folder "Custom.xml" in
  // Source.ShellFolder (a path ending in a separator), their new IDs
  // Source.IDPrefix + "_CustomizeSteps_" + n, the first n unused; takes
  // its ID-tag setting, folders and printer rotations, and ControlPanel.
  // Without the file only a missing "DEFAULT" list is added.
  void ImportCustomXML(const TCustomXMLImportFolders& source, const std::string& controlPanelFolder);

  static void DeclareProperties(TPropertyTable<TjaOstravaCustomization>& p) {
    WB_PROPERTY_RO(StepListList);
    WB_PROPERTY_RO(Folders);
    WB_PROPERTY_RO(IDTagSettings);
    WB_PROPERTY_RO(PrinterModels);
  }

 private:
  std::string NewStepListID(const std::string& prefix) const;

  std::unique_ptr<TjaOstravaCustomizationStepListList> stepListList_;
  std::unique_ptr<TjaOstravaCustomizationFolders> folders_;
  std::unique_ptr<TjaOstravaCustomizationIDTagSettings> idTagSettings_;
  std::unique_ptr<TjaOstravaCustomizationPrinterModels> printerModels_;
};
