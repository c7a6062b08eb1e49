#pragma once
// The base of the order database's record classes and lists, and the
// process-wide connection they run on. The same records carry one ear's
// order in memory without any database (the order file, the material
// selection).

#include <memory>
#include <string>

#include "hearing/orders/niSelectSQLUnit.h"

// The type of every Boolean column: stored as the text T or F. The value
// names are "False" and "True".
enum THNDBBoolean : uint8_t { hnFalse, hnTrue };
WB_ENUM_NAMES(THNDBBoolean, 0, "False", "True");

// The connection of every order record and list; empty when the program
// starts. Setting a new one closes and frees the one before.
TDBConnection* OrderDBConnection();
void SetOrderDBConnection(std::unique_ptr<TDBConnection> connection);

class THNItem : public TniDBItem_Oracle {
  WB_CLASS(THNItem, TniDBItem_Oracle)
  THNItem() { Connection = OrderDBConnection(); }

  // THNDBBoolean columns bind 'T' or 'F' and read True only from T.
  TVariant ValueToParam(const TVariant& value, const std::string& typeName) const override;
  TVariant FieldToValue(const TVariant& fieldValue, const std::string& typeName) const override;
  TDBConnection* GetConnection() const override { return OrderDBConnection(); }

  // The record's name, identifier and active flag, whichever columns carry
  // them for the table (or nothing).
  virtual std::string GetItemName() const = 0;
  virtual std::string GetItemID() const = 0;
  virtual bool GetItemActive() const = 0;
  virtual void SetItemName(const std::string& value) = 0;
  virtual void SetItemID(const std::string& value) = 0;
  virtual void SetItemActive(bool value) = 0;
};

class THNItemList : public TniDBItemList {
 public:
  explicit THNItemList(const TClassInfo& itemClass) : TniDBItemList(itemClass) { Connection = OrderDBConnection(); }
  TDBConnection* GetConnection() const override { return OrderDBConnection(); }

  // Appends a new record of ItemClass; answers its index.
  virtual int32_t AddNew() { return Add(NewItem()); }
  // The translated caption of the list's kind.
  virtual std::string GetCaption() const = 0;
  // nullptr outside the list.
  THNItem* GetItem(int32_t index) const {
    return index < 0 || index >= Count() ? nullptr : dynamic_cast<THNItem*>(Items(index));
  }
};
