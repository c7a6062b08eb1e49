#pragma once
// A lab's own boolean shapes (texts and models placed on the shell and added
// or cut, ID tags, faceplate fixtures) and the build sequences that combine
// them, with the customisation file's section "BoolShapesList".
//
// The older layout (empty "ver"), one element per field:
//
//   <BoolShapesList ver="">
//     <BuildSeqList>
//       <BuildSeq> <ID/> <Name/> <Build> <ShapeID/> <DoBuild/> </Build> ... </BuildSeq> ...
//     </BuildSeqList>
//     <BoolShape> <ID/> <Name/> <Description/> <Obsolete/> <ShapeType>GeometryOnShell</ShapeType>
//       <GeometryOnShellData> <GeometryType>Text</GeometryType> <TextData>..</TextData>
//         <PlacementType>UserPlacement</PlacementType> <UserPlacementData>..</UserPlacementData>
//       </GeometryOnShellData>
//     </BoolShape> ...
//   </BoolShapesList>
//
// "BoolShape", "BuildSeq" and "Build" are runs (every element after the first
// counts as one more), so "BuildSeqList" must stand before the shapes.
// Versions "1.10" (Utf8) and "1.11" hold the persistence layer's form: the
// lists "ShapeList" and "SequenceList" of the classes below.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/CustomXMLItemList.h"
#include "hearing/data/qeBaseMaterialUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"
#include "model/curves/voUtilPrivate.h"

// Where an ID tag is placed.
WB_ENUM(TIDTagPlacementType, uint8_t, idtpt_OffsetFromPlaneCut, idtpt_OffsetFromSelection);

// ---------------------------------------------------------------------------
// Orientation, placement and geometry. Each class copies its values from a
// source of its own kind (the orientation values from any orientation) and
// ignores other sources; the bases carry nothing.

class TOrientationData : public TVirtualPersistent {
  WB_CLASS(TOrientationData, TVirtualPersistent)
  TBoolNormalType BoolNormal = bnt_Surface;
  bool BoolConstHeight = true;
  float BoolCutDepth = 1.9f;
  float BoolHeight = -0.1f;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TOrientationData>& p) {
    WB_FIELD(BoolNormal);
    WB_FIELD(BoolConstHeight);
    WB_FIELD(BoolCutDepth);
    WB_FIELD(BoolHeight);
  }
};

// The shape floats on the surface.
class TotFloatData : public TOrientationData {
  WB_CLASS(TotFloatData, TOrientationData)
  TotFloatData() {
    BoolCutDepth = 2.0f;
    BoolHeight = -0.2f;
  }
};

// The shape is locked to the plane cut.
class TotLockToPlaneCutData : public TOrientationData {
  WB_CLASS(TotLockToPlaneCutData, TOrientationData)
  float DistToPlaneCut = 1.4f;
  float AngleToPlaneCut = 0.0f;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TotLockToPlaneCutData>& p) {
    WB_FIELD(DistToPlaneCut);
    WB_FIELD(AngleToPlaneCut);
  }
};

class TPlacementData : public TVirtualPersistent {
  WB_CLASS(TPlacementData, TVirtualPersistent)
  void Assign(const TPersistent& source) override;
};

// Placed by the user, who is shown PlacementHint; PlacementVar names the
// selection variable ("#SELECTION_<n>") that the custom-shapes feature
// resolves; MultiLanguageID is the hint's key in the translation store.
class TptUserPlacementData : public TPlacementData {
  WB_CLASS(TptUserPlacementData, TPlacementData)
  std::string PlacementHint;
  std::string PlacementVar;
  std::unique_ptr<TOrientationData> OrientationData;
  std::string MultiLanguageID;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TptUserPlacementData>& p) {
    WB_FIELD(PlacementHint);
    WB_ANSI_FIELD(PlacementVar);
    WB_FIELD(OrientationData);
    WB_ANSI_FIELD(MultiLanguageID);
  }
};

class TGeometryData : public TVirtualPersistent {
  WB_CLASS(TGeometryData, TVirtualPersistent)
  void Assign(const TPersistent& source) override;
};

class TgtTextData : public TGeometryData {
  WB_CLASS(TgtTextData, TGeometryData)
  std::string Caption = "1234";
  bool IsReadOnly = false;
  std::string FontType = "ARIAL.TTF";
  float FontSize = 7.0f;
  float Depth = 4.0f;
  int32_t Subdivisions = 1;
  float ExtraSpaceBetweenChars = 0.1f;
  bool Mirror = false;
  bool UpsideDown = false;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TgtTextData>& p) {
    WB_FIELD(Caption);
    WB_FIELD(IsReadOnly);
    WB_ANSI_FIELD(FontType);
    WB_FIELD(FontSize);
    WB_FIELD(Depth);
    WB_FIELD(Subdivisions);
    WB_FIELD(ExtraSpaceBetweenChars);
    WB_FIELD(Mirror);
    WB_FIELD(UpsideDown);
  }
};

class TgtFileData : public TGeometryData {
  WB_CLASS(TgtFileData, TGeometryData)
  std::string FileName;
  void Assign(const TPersistent& source) override;
  static void DeclareProperties(TPropertyTable<TgtFileData>& p) { WB_FIELD(FileName); }
};

// ---------------------------------------------------------------------------
// Shape kinds

class TShapeData : public TVirtualPersistent {
  WB_CLASS(TShapeData, TVirtualPersistent)
  void Assign(const TPersistent& source) override;
};

class TstGeometryOnShellData : public TShapeData {
  WB_CLASS(TstGeometryOnShellData, TShapeData)
  std::unique_ptr<TGeometryData> GeometryData;
  std::unique_ptr<TPlacementData> PlacementData;

  // New geometry and placement objects of the source's kinds.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TstGeometryOnShellData>& p) {
    WB_FIELD(GeometryData);
    WB_FIELD(PlacementData);
  }
};

// One line of an ID tag. Its origin and its up and right directions are no
// properties; they are stored as the "Vector" elements "TextOrigin",
// "TextUpVector" and "TextRightVector".
class TIDTagTextItem : public TVirtualPersistent {
  WB_CLASS(TIDTagTextItem, TVirtualPersistent)
  std::string Text = "1234";
  std::string FontType = "ARIAL.TTF";
  float FontSize = 7.0f;
  int32_t Subdivisions = 1;
  float ExtraSpaceBetweenChars = 0.1f;
  bool IsReadOnly = false;
  float TextHeight = -0.1f;
  TVector3f TextOrigin{0, 0, 0};
  TVector3f TextUpVector{0, 1, 0};
  TVector3f TextRightVector{1, 0, 0};

  void Assign(const TPersistent& source) override;
  void WriteToXML(pugi::xml_node node) const override;
  // A vector that is missing keeps its value.
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TIDTagTextItem>& p) {
    WB_FIELD(Text);
    WB_ANSI_FIELD(FontType);
    WB_FIELD(FontSize);
    WB_FIELD(Subdivisions);
    WB_FIELD(ExtraSpaceBetweenChars);
    WB_FIELD(IsReadOnly);
    WB_FIELD(TextHeight);
  }
};

class TstIDTagData : public TShapeData {
  WB_CLASS(TstIDTagData, TShapeData)
  std::string TagFile;
  float OffsetFromPlaneCut = 0;
  TIDTagPlacementType PlacementType = idtpt_OffsetFromPlaneCut;
  std::string SelectionVar;

  int32_t TextCount() const { return texts_.Count(); }
  // Nil outside 0 .. TextCount - 1.
  TIDTagTextItem* GetText(int32_t index) const { return texts_.At(index); }
  TIDTagTextItem* LastText() const { return texts_.At(texts_.Count() - 1); }
  virtual void ClearTexts();
  virtual void AddText(std::unique_ptr<TIDTagTextItem> item);
  // Frees the text; an index outside the list is ignored.
  virtual void DeleteText(int32_t index);

  // Copies the values and a new text item per source text.
  void Assign(const TPersistent& source) override;
  // The texts as the list "TextList", always UTF-8 coded.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TstIDTagData>& p) {
    WB_FIELD(TagFile);
    WB_FIELD(OffsetFromPlaneCut);
    WB_FIELD(PlacementType);
    WB_ANSI_FIELD(SelectionVar);
  }

 private:
  TCustomXMLItemList<TIDTagTextItem> texts_;
};

class TstFaceplateFixtureData : public TShapeData {
  WB_CLASS(TstFaceplateFixtureData, TShapeData)
  std::string FixtureFile;
  float DistToPlaneCut = 0;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TstFaceplateFixtureData>& p) {
    WB_FIELD(FixtureFile);
    WB_FIELD(DistToPlaneCut);
  }
};

// ---------------------------------------------------------------------------
// Shapes and sequences

class TShapeItem : public TBaseMaterialItem {
  WB_CLASS(TShapeItem, TBaseMaterialItem)
  std::unique_ptr<TShapeData> ShapeData;

  // From another shape: ID, a new shape-data object of the source's kind,
  // Description, Name, Active and InRecycleBin. Other sources are ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TShapeItem>& p) { WB_FIELD(ShapeData); }
};

// A material item that may be meant for some electronics only. Older files
// set the flag and list the electronics ("SelectedElectronics"); neither is
// written back.
class TOnlyForSelectedElectronicsItem : public TBaseMaterialItem {
  WB_CLASS(TOnlyForSelectedElectronicsItem, TBaseMaterialItem)
  bool GetOnlyForSelectededElectronics() const { return onlyForSelectedElectronics_; }
  void SetOnlyForSelectededElectronics(bool value) { onlyForSelectedElectronics_ = value; }

  // Appends ID unless it is listed already (exact comparison).
  virtual void AddElectronics(const std::string& id);
  virtual bool HasElectronics(const std::string& id) const;
  virtual void RemoveElectronics(const std::string& id);
  int32_t IndexOfElectronics(const std::string& id) const;
  int32_t ElectronicsCount() const { return electronics_.Count(); }
  // Empty outside 0 .. ElectronicsCount - 1.
  std::string GetElectronics(int32_t index) const;

  // From an item of this class or a descendant: ID, Name, Active, the flag
  // and the electronics, not Description or InRecycleBin. Other sources go
  // to the generic copy.
  void Assign(const TPersistent& source) override;
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TOnlyForSelectedElectronicsItem>& p) {
    WB_PROPERTY_WO(OnlyForSelectededElectronics);
  }

 private:
  bool onlyForSelectedElectronics_ = false;
  TCustomXMLItemList<TvoWideStringClass> electronics_;
};

// One step of a sequence: the shape to build and whether it is built always,
// never, or offered to the user switched on or off.
class TBuildItem : public TVirtualPersistent {
  WB_CLASS(TBuildItem, TVirtualPersistent)
  std::string ShapeID;
  TOptionalType DoBuild = ot_Yes;

  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TBuildItem>& p) {
    WB_FIELD(ShapeID);
    WB_FIELD(DoBuild);
  }
};

class TSeqItem : public TOnlyForSelectedElectronicsItem {
  WB_CLASS(TSeqItem, TOnlyForSelectedElectronicsItem)
  int32_t BuildCount() const { return builds_.Count(); }
  // Nil outside 0 .. BuildCount - 1.
  TBuildItem* GetBuild(int32_t index) const { return builds_.At(index); }
  virtual void AddBuild(std::unique_ptr<TBuildItem> build);
  // Frees the build; an index outside the list is ignored.
  virtual void DeleteBuild(int32_t index);
  // Swaps two builds when both indices are valid.
  virtual void ExchangeBuilds(int32_t i, int32_t j);

  // The inherited copy, then from another sequence ID, Name, new copies of
  // its builds, Active and InRecycleBin; Description stays.
  void Assign(const TPersistent& source) override;
  // The builds as the list "Builds", always UTF-8 coded.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

 private:
  TCustomXMLItemList<TBuildItem> builds_;
};

// The "BoolShapesList" section.
class TCustomBoolShapesXML : public TCustomXML {
  WB_CLASS(TCustomBoolShapesXML, TCustomXML)
  // Reads the section. A file that cannot be read raises; a reading error
  // ends the section with a message through the message sink, the shapes
  // and sequences read before it staying.
  explicit TCustomBoolShapesXML(const std::string& fileName);

  // The selection variable that the custom-shapes feature resolves.
  std::string BuildSelectionVar;

  int32_t ShapeCount() const { return shapes_.Count(); }
  TShapeItem* GetShape(int32_t index) const { return shapes_.At(index); }
  int32_t SequenceCount() const { return sequences_.Count(); }
  TSeqItem* GetSequence(int32_t index) const { return sequences_.At(index); }
  virtual void AddShape(std::unique_ptr<TShapeItem> shape);
  virtual void AddSequence(std::unique_ptr<TSeqItem> sequence);
  virtual void DeleteShape(int32_t index);
  virtual void DeleteSequence(int32_t index);
  virtual void ExchangeSequences(int32_t i, int32_t j);
  // Whether the section was read in Utf8 mode ("1.10").
  bool IsUtf8() const { return utf8_; }

  // "ShapeList" then "SequenceList"; reading uses the section's Utf8 mode,
  // writing never does.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TCustomBoolShapesXML>& p) { WB_ANSI_FIELD(BuildSelectionVar); }

 private:
  void ReadUnversioned(pugi::xml_node section);
  std::unique_ptr<TShapeItem> ReadShape(pugi::xml_node element);
  std::unique_ptr<TSeqItem> ReadSequence(pugi::xml_node element);

  bool utf8_ = false;
  TCustomXMLItemList<TShapeItem> shapes_;
  TCustomXMLItemList<TSeqItem> sequences_;
};
