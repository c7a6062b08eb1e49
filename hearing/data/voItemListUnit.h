#pragma once
// The persistent item that every hearing-instrument record stands on (a
// name, a description, an active flag and the identifier that lists look it
// up by) and an owning list of such items with an XML list form.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/persistence/niPropertyUnit.h"

class TvoItem : public TVirtualPersistent {
  WB_CLASS(TvoItem, TVirtualPersistent)
  std::string Name;
  std::string Description;
  bool Active = true;
  std::string ID;

  // Copies Name, Description, Active and ID from another item; a source of
  // another class is ignored.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TvoItem>& p) {
    WB_FIELD(Name);
    WB_FIELD(Description);
    WB_FIELD(Active);
    WB_FIELD(ID);
  }
};

class TvoItemList : public TVirtualPersistent {
  WB_CLASS(TvoItemList, TVirtualPersistent)
  // Frees every item and empties the list.
  virtual void Clear();
  int32_t Count() const { return Items.Count(); }
  // Nil outside 0 .. Count - 1.
  TvoItem* GetItem(int32_t index) const;
  int32_t Add(std::unique_ptr<TvoItem> item);

  // From another item list: the items are replaced by plain TvoItem copies
  // of the source's, carrying the four base values only. A list of another
  // class is ignored.
  void Assign(const TPersistent& source) override;

  // The items as the list "TemplateList", texts UTF-8 coded. Reading frees
  // the old items first and leaves them when the node has no such list.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // Owned items; descendants that hold another item class fill it themselves.
  TObjectListOf<TvoItem> Items{true};
};

// Reads the named persistence-layer list into an owning list and drops the
// empty ("nil") entries, which no item list may hold, also when reading
// fails part way.
void ReadItemListFromXML(pugi::xml_node node, const std::string& name, TCustomObjectList& list,
                         const TClassInfo& baseClass, bool utf8);
