#pragma once
// The custom-shapes feature: its rebuild copies the input model to the
// output and runs one custom-shape sequence of the materials file on it
// with the bool-shapes component, which the feature owns. The hearing-shell
// skin (or the editor) gives the component the materials file, the shell
// tag, the faceplate folder and the plane cut; the editor steps through the
// sequence's builds one at a time while the feature is interactive.
//
// Tree record: u16 record length (patched), u16 version 2, the published
// properties, u32 slot count (21) and per slot its four vectors. Version 1
// held three vectors per slot.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OFeatureUnit.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "hearing/placement/wyCustomBoolShapesXMLComponentA.h"

class THNItem_Ear;
class TSysModel;

class TOBoolShapesFeature : public TOFeature, public IXMLPropertyHooks {
  WB_CLASS(TOBoolShapesFeature, TOFeature)
 public:
  explicit TOBoolShapesFeature(TAssemblyForm* document = nullptr);
  ~TOBoolShapesFeature() override;

  static constexpr uint16_t kRecordVersion = 2;

  // Hands the component the feature's models and SequenceID and runs it;
  // false when it answered -1.
  bool RunComponent();
  // Keeps SequenceID when that sequence exists and is offered for the ear,
  // else takes the first active sequence offered for it (none: unchanged).
  virtual void SelectSequenceForOrder();

  void Rebuild() override;
  std::string FormClass() const override { return "TOBoolShapesFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Bool shape"; }
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  TwyCustomBoolShapesXMLComponentA& GetComponent() const { return *Component; }
  TSysModel* OutputMesh() const;

  const std::string& GetSequenceID() const { return SequenceID; }
  void SetSequenceID(const std::string& value) { SequenceID = value; }
  // Reading takes the component's tag first; writing sets both.
  std::string GetShellTag() const;
  void SetShellTag(const std::string& value);
  std::string GetFacePlateDir() const { return Component->FacePlateDir; }
  void SetFacePlateDir(const std::string& value) { Component->FacePlateDir = value; }
  // Older files stored the sequence by number.
  void SetquenceID(int32_t value);  // NOLINT(readability-identifier-naming)

  static void DeclareProperties(TPropertyTable<TOBoolShapesFeature>& p) {
    WB_PROPERTY(SequenceID);
    WB_PROPERTY(ShellTag);
    WB_PROPERTY(FacePlateDir);
    WB_PROPERTY_WO(quenceID);
  }

  // The order that the sequences are offered for; not owned.
  THNItem_Ear* Ear = nullptr;
  // While the editor steps through a sequence the rebuild only copies.
  bool Interactive = false;

 private:
  std::string SequenceID;
  mutable std::string ShellTagCopy;
  std::unique_ptr<TwyCustomBoolShapesXMLComponentA> Component;
};

void RegisterBoolShapesFeature();
