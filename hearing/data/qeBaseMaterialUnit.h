#pragma once
// Material items that can sit in a recycle bin, and the interface that every
// list of material items implements, so that editors and the materials file
// handle any kind of material list the same way.

#include <cstdint>
#include <string>

#include "hearing/data/voItemListUnit.h"

class TBaseMaterialItem : public TvoItem {
  WB_CLASS(TBaseMaterialItem, TvoItem)
  bool GetInRecycleBin() const { return inRecycleBin_; }
  // Putting an item into the bin deactivates it; taking it out leaves Active
  // as it is.
  void SetInRecycleBin(bool value);

  // Name, or ID when the name is empty.
  virtual std::string GetDisplayName() const;
  // Makes Dest a copy of this item under a new identity: assigned from this
  // item, then ID = NewID, out of the bin and active, in this order.
  virtual void CopyTo(TBaseMaterialItem& dest, const std::string& newID) const;

  // A copy by published properties (simple kinds only): this class's when
  // Source is of it or a descendant, Source's class's when this item descends
  // from it; EConvertError "Cannot assign a <source class> to a <this class>"
  // between unrelated classes, before anything is copied. Items that hold
  // objects override this.
  void Assign(const TPersistent& source) override;

  static void DeclareProperties(TPropertyTable<TBaseMaterialItem>& p) { WB_PROPERTY(InRecycleBin); }

 private:
  bool inRecycleBin_ = false;
};

class TBaseMaterialList : public TVirtualPersistent {
  WB_CLASS(TBaseMaterialList, TVirtualPersistent)
  // The translated name of the list's item kind, singular or plural.
  virtual std::string GetCaption(bool plural) const = 0;
  virtual int32_t Count() const = 0;
  virtual TBaseMaterialItem* GetItem(int32_t index) const = 0;
  // Appends a new item of the list's item class with its defaults; answers
  // its index.
  virtual int32_t AddNew() = 0;
  // Removes and frees the item; an index outside the list is ignored.
  virtual void Delete(int32_t index) = 0;
  // Moves one item, the items between shifting by one.
  virtual void Move(int32_t curIndex, int32_t newIndex) = 0;

  // The first item whose ID equals ID exactly (letter case counts); nil when none.
  virtual TBaseMaterialItem* FindByID(const std::string& id) const;
  // The index of that item, -1 when none.
  int32_t IndexOfID(const std::string& id) const;
};
