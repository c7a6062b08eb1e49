/*
 * Gives a base item list its copying, clearing and XML form. TvoItemList owns its items: Add takes
 * them over and Clear frees them. Its XML reading goes through ReadItemListFromXML, a free
 * function so that lists of other item classes can share it.
 */
#include "hearing/data/voItemListUnit.h"

#include <pugixml.hpp>

WB_REGISTER_CLASS(TvoItem);
WB_REGISTER_CLASS(TvoItemList);

void TvoItem::Assign(const TPersistent& source) {
  const auto* item = dynamic_cast<const TvoItem*>(&source);
  if (!item || item == this) return;
  Name = item->Name;
  Description = item->Description;
  Active = item->Active;
  ID = item->ID;
}

void TvoItemList::Clear() { Items.Clear(); }

TvoItem* TvoItemList::GetItem(int32_t index) const {
  return index >= 0 && index < Items.Count() ? Items.GetItem(index) : nullptr;
}

int32_t TvoItemList::Add(std::unique_ptr<TvoItem> item) { return Items.Add(item.release()); }

void TvoItemList::Assign(const TPersistent& source) {
  const auto* list = dynamic_cast<const TvoItemList*>(&source);
  // Copying a list to itself must stop here, since Clear would free the items before the loop
  // could copy them.
  if (!list || list == this) return;
  Clear();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto copy = std::make_unique<TvoItem>();
    copy->Assign(*list->GetItem(i));
    Add(std::move(copy));
  }
}

void TvoItemList::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "TemplateList", Items, /*utf8=*/true);
}

void TvoItemList::ReadFromXML(pugi::xml_node node) {
  ReadItemListFromXML(node, "TemplateList", Items, TvoItem::StaticClassInfo(), /*utf8=*/true);
}

void ReadItemListFromXML(pugi::xml_node node, const std::string& name, TCustomObjectList& list,
                         const TClassInfo& baseClass, bool utf8) {
  try {
    XMLReadObjectList(node, name, list, baseClass, utf8);
  } catch (...) {
    // Loops such as the one in Assign dereference each entry unchecked, so a nil entry must not
    // survive a failed read either. The bare throw passes the same exception on.
    list.Pack();
    throw;
  }
  list.Pack();
}
