#pragma once
// Offset templates: template models with their own axes, and the
// template-offset models that give the offset a shell surface follows. Both
// are listed in the settings file "TemplateOffset\TemplateOffset.xml" below
// the program folder, root "TemplateOffsets", version "1.0":
//
//   <TemplateOffsets version="1.0">
//     <Object name="MainObject" type="TvoTemplateOffsetSettings">
//       <Object name="Templates" type="TvoTemplateList">
//         <List name="TemplateList"> <Object type="TvoTemplate"> ... <Vector name="AxisX" .../> </Object> </List>
//       </Object>
//       <Object name="TemplateOffsets" type="TvoTemplateOffsetList"> <List name="TemplateList"> ... </Object>
//     </Object>
//   </TemplateOffsets>
//
// The items' texts are UTF-8 coded.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/CustomXMLItemList.h"
#include "hearing/data/qeBaseMaterialUnit.h"
#include "hearing/data/voItemListUnit.h"

// A template model with its own axes, which are stored as the "Vector"
// elements "AxisX" and "AxisY".
class TvoTemplate : public TvoItem {
  WB_CLASS(TvoTemplate, TvoItem)
  std::string FileName;
  TVector3f AxisX{1, 0, 0};
  TVector3f AxisY{0, 1, 0};

  // The item's copy; from another template also the axes and FileName.
  void Assign(const TPersistent& source) override;
  void WriteToXML(pugi::xml_node node) const override;
  // A vector that is missing keeps its value.
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TvoTemplate>& p) { WB_FIELD(FileName); }
};

class TvoTemplateList : public TvoItemList {
  WB_CLASS(TvoTemplateList, TvoItemList)
  virtual void AddTemplate(std::unique_ptr<TvoTemplate> item);
  // Nil outside the list or for an item that is no template.
  TvoTemplate* GetTemplate(int32_t index) const { return dynamic_cast<TvoTemplate*>(GetItem(index)); }
  // From another template list: a new template copied from each source
  // template, the old ones freed first.
  void Assign(const TPersistent& source) override;
};

// An offset model.
class TvoTemplateOffset : public TBaseMaterialItem {
  WB_CLASS(TvoTemplateOffset, TBaseMaterialItem)
  std::string FileName;

  // The generic material-item copy, then from another template offset
  // FileName and InRecycleBin through its setter.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TvoTemplateOffset>& p) { WB_FIELD(FileName); }
};

class TvoTemplateOffsetList : public TBaseMaterialList {
  WB_CLASS(TvoTemplateOffsetList, TBaseMaterialList)
  // "Offset template" or "Offset templates", translated.
  std::string GetCaption(bool plural) const override;
  int32_t Count() const override { return items_.Count(); }
  // Both nil outside 0 .. Count - 1.
  TBaseMaterialItem* GetItem(int32_t index) const override { return items_.At(index); }
  TvoTemplateOffset* GetTemplateOffset(int32_t index) const { return items_.At(index); }
  int32_t AddNew() override;
  void Delete(int32_t index) override { items_.DeleteAt(index); }
  // Moves one item; an index outside the list raises the list error.
  void Move(int32_t curIndex, int32_t newIndex) override { items_.Move(curIndex, newIndex); }
  TBaseMaterialItem* FindByID(const std::string& id) const override { return items_.FindID(id); }
  virtual void Clear() { items_.Clear(); }

  virtual void AddTemplateOffset(std::unique_ptr<TvoTemplateOffset> item);
  virtual void MoveTemplateOffsetUp(int32_t index) { items_.MoveUp(index); }
  virtual void MoveTemplateOffsetDown(int32_t index) { items_.MoveDown(index); }
  virtual TvoTemplateOffset* FindTemplateOffset(const std::string& id) const { return items_.FindID(id); }

  // From another template-offset list: a new item copied from each source
  // item, the old ones freed first.
  void Assign(const TPersistent& source) override;
  // The items as the list "TemplateList", UTF-8 coded. Reading frees the old
  // items first and leaves them when the node has no such list; an object
  // that is no template offset raises "Invalid class type <class>", the
  // items before it staying.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

 private:
  TCustomXMLItemList<TvoTemplateOffset> items_;
};

// The settings file. Loading raises the file errors of the persistence
// layer ("Invalid XML file identifier", "Invalid XML file version", ...).
class TvoTemplateOffsetSettings : public TniProp_XMLFileObject {
  WB_CLASS(TvoTemplateOffsetSettings, TniProp_XMLFileObject)
  std::string GetFileIdentifier() const override { return "TemplateOffsets"; }
  std::string GetFileVersion() const override { return "1.0"; }

  TvoTemplateList* GetTemplates() const { return templates_.get(); }
  TvoTemplateOffsetList* GetTemplateOffsets() const { return templateOffsets_.get(); }

  static void DeclareProperties(TPropertyTable<TvoTemplateOffsetSettings>& p) {
    WB_PROPERTY_RO(Templates);
    WB_PROPERTY_RO(TemplateOffsets);
  }

 private:
  std::unique_ptr<TvoTemplateList> templates_ = std::make_unique<TvoTemplateList>();
  std::unique_ptr<TvoTemplateOffsetList> templateOffsets_ = std::make_unique<TvoTemplateOffsetList>();
};
