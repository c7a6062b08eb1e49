/*
 * Copies, fills and stores two owning lists: templates with their axes, and template offsets. The
 * template list builds on TvoItemList and inherits its XML form, while the offset list keeps its
 * own container and reads it through ReadItemListFromXML. Both lists copy by clearing themselves
 * and then creating a new item for each source item, so no item is shared between two lists.
 */
#include "hearing/data/voTemplateOffsetBUnit.h"

#include <pugixml.hpp>

#include "foundation/language/voMultiLanguageSupportUnit.h"

WB_REGISTER_CLASS(TvoTemplate);
WB_REGISTER_CLASS(TvoTemplateList);
WB_REGISTER_CLASS(TvoTemplateOffset);
WB_REGISTER_CLASS(TvoTemplateOffsetList);
WB_REGISTER_CLASS(TvoTemplateOffsetSettings);

namespace {

WB_RESOURCESTRING(voTemplateOffsetBUnit, rsTemplateOffsetBOffsetTemplate, "Offset template");
WB_RESOURCESTRING(voTemplateOffsetBUnit, rsTemplateOffsetBOffsetTemplates, "Offset templates");

}  // namespace

void TvoTemplate::Assign(const TPersistent& source) {
  // The base copy comes before the class check, so a plain TvoItem as source still hands over its
  // four values and leaves the axes and FileName as they are.
  TvoItem::Assign(source);
  const auto* s = AssignSource<TvoTemplate>(source, this);
  if (!s) return;
  AxisX = s->AxisX;
  AxisY = s->AxisY;
  FileName = s->FileName;
}

void TvoTemplate::WriteToXML(pugi::xml_node node) const {
  // Only the axes are written by hand; FileName is a declared property. The names here must match
  // those in ReadFromXML, because a vector that is not found is silently left at its old value.
  XMLWriteVector3f(node, "AxisX", AxisX);
  XMLWriteVector3f(node, "AxisY", AxisY);
}

void TvoTemplate::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "AxisX", AxisX);
  XMLReadVector3f(node, "AxisY", AxisY);
}

void TvoTemplateList::AddTemplate(std::unique_ptr<TvoTemplate> item) {
  if (item) Add(std::move(item));
}

void TvoTemplateList::Assign(const TPersistent& source) {
  const auto* list = AssignSource<TvoTemplateList>(source, this);
  if (!list) return;
  Clear();
  for (int32_t i = 0; i < list->Count(); ++i) {
    // The inherited Assign would create plain TvoItem objects, for which GetTemplate answers nil,
    // so this list has to create templates itself.
    auto copy = std::make_unique<TvoTemplate>();
    copy->Assign(*list->GetItem(i));
    AddTemplate(std::move(copy));
  }
}

void TvoTemplateOffset::Assign(const TPersistent& source) {
  if (&source == this) return;
  TBaseMaterialItem::Assign(source);
  const auto* s = dynamic_cast<const TvoTemplateOffset*>(&source);
  if (!s) return;
  FileName = s->FileName;
  SetInRecycleBin(s->GetInRecycleBin());
}

std::string TvoTemplateOffsetList::GetCaption(bool plural) const {
  return LoadTranslatedResString(plural ? rsTemplateOffsetBOffsetTemplates : rsTemplateOffsetBOffsetTemplate);
}

int32_t TvoTemplateOffsetList::AddNew() {
  AddTemplateOffset(std::make_unique<TvoTemplateOffset>());
  // AddTemplateOffset appends, so the new item is the last one: with three items before the call
  // the result is 3. An override that inserts elsewhere would break this index.
  return Count() - 1;
}

void TvoTemplateOffsetList::AddTemplateOffset(std::unique_ptr<TvoTemplateOffset> item) {
  items_.Append(std::move(item));
}

void TvoTemplateOffsetList::Assign(const TPersistent& source) {
  const auto* list = AssignSource<TvoTemplateOffsetList>(source, this);
  if (!list) return;
  Clear();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto copy = std::make_unique<TvoTemplateOffset>();
    copy->Assign(*list->GetTemplateOffset(i));
    AddTemplateOffset(std::move(copy));
  }
}

void TvoTemplateOffsetList::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "TemplateList", items_, /*utf8=*/true);
}

void TvoTemplateOffsetList::ReadFromXML(pugi::xml_node node) {
  // Every item must be a template offset: an item of another class would be
  // taken for one by every user of the list.
  ReadItemListFromXML(node, "TemplateList", items_, TvoTemplateOffset::StaticClassInfo(), /*utf8=*/true);
}
