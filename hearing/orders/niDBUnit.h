#pragma once
// The record side of the order database mapper. Each table is a record
// class, each row a record: the class's published properties that are not
// class-typed are the columns, in declaration order; class-typed properties
// named by the class's references hold the joined records, which the record
// owns. Statements carry only the classes' own table and column names and
// "?" placeholders; every value is a bound parameter. The literal form of a
// statement (SQLWithLiterals) is for messages and the text-only dialect.

#include <memory>
#include <string>
#include <vector>

#include "foundation/persistence/niPropertyUnit.h"
#include "platform/DBConnection.h"

// A statement in program text with "?" placeholders, and their values.
struct TSQLStatement {
  std::string Text;
  TSQLParams Params;
};

// The SQL literal of a value: NULL for Null and the empty text, TO_DATE(...)
// for a date, an apostrophe-quoted text with its apostrophes doubled (UTF-8,
// nothing lost), 1/0 for Booleans, the plain number otherwise.
std::string SQLValueLiteral(const TVariant& value);
// The statement with each placeholder replaced by its value's literal.
std::string SQLWithLiterals(const TSQLStatement& statement);
// The empty text for Null when TypeName is "WideString"; Value otherwise.
TVariant NullToEmptyText(const TVariant& value, const std::string& typeName);
std::string JoinTexts(const std::vector<std::string>& list, const std::string& separator);

// Runs a SELECT. A failure raises a plain Exception "Database error: " +
// message + LF CR + "while executing SQL: " + LF CR + the statement's text,
// which holds placeholders but never the values.
std::unique_ptr<TDBResult> OpenSQLQuery(const TSQLStatement& sql, TDBConnection* connection);
// Closes and frees a connection and leaves the holder empty.
void FreeConnection(std::unique_ptr<TDBConnection>& connection);

// One join declared by a record class.
class TniDBReference : public TObject {
 public:
  TniDBReference(std::string ownColumn, std::string refColumn, std::string propName)
      : OwnColumn(std::move(ownColumn)), RefColumn(std::move(refColumn)), PropName(std::move(propName)) {}
  std::string OwnColumn;  // foreign-key column of this record's table
  std::string RefColumn;  // key column of the joined table
  std::string PropName;   // class-typed property that holds the joined record
};

// The references of a class in the order it added them.
class TniDBReferenceList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const TniDBReference& operator[](int32_t index) const { return *items_.at(static_cast<size_t>(index)); }
  void AddReference(std::string ownColumn, std::string refColumn, std::string propName) {
    items_.push_back(std::make_unique<TniDBReference>(std::move(ownColumn), std::move(refColumn), std::move(propName)));
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TniDBReference>> items_;
};

class TniDBItem : public TVirtualPersistent {
  WB_CLASS(TniDBItem, TVirtualPersistent)
  // Table alias of this record's columns in the current SELECT (on the nodes
  // of a SELECT's structure tree only).
  std::string Alias;
  TDBConnection* Connection = nullptr;  // not owned
  // On a structure-tree node: joined to its parent by an outer join.
  bool OuterJoin = false;

  // Class-level operations: answered by the class, whatever the record holds.
  // The literal of a column value of the named property type.
  virtual std::string ValueToSQL(const TVariant& value, const std::string& typeName) const = 0;
  // The value that is bound for a column value; its literal is ValueToSQL's.
  virtual TVariant ValueToParam(const TVariant& value, const std::string& typeName) const = 0;
  // The value to store into a property of the named type from a field.
  virtual TVariant FieldToValue(const TVariant& fieldValue, const std::string& typeName) const = 0;
  virtual void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const = 0;
  // A new list of the class's references; none by default.
  virtual std::unique_ptr<TniDBReferenceList> GetReferences() const;
  virtual void BeforeWrite(bool isUpdate);
  virtual void Insert() = 0;
  virtual TDBConnection* GetConnection() const { return Connection; }
  virtual TVariant GetKeyValue() const { return GetColumnValue(KeyFieldName()); }

  // The column names in column order; without IncludeKey the key is left out.
  std::vector<std::string> ColumnNames(bool includeKey) const;
  std::string TableName() const;
  std::string KeyFieldName() const;

  // Frees the joined records and leaves their properties empty.
  void FreeJoined();
  // The record class of a reference's property.
  const TClassInfo& PropertyClass(const TniDBReference& reference) const;
  // The joined record a reference's property holds, or nullptr.
  TniDBItem* JoinedRecord(const TniDBReference& reference) const;
  // Stores a joined record (or none) in a reference's property, freeing the
  // one held before.
  void SetJoinedRecord(const TniDBReference& reference, std::unique_ptr<TniDBItem> record);

  TVariant GetColumnValue(const std::string& name) const;
  void SetColumnValue(const std::string& name, const TVariant& value);
  std::string ColumnSQL(const std::string& name) const;
  TVariant ColumnParam(const std::string& name) const;

  // From a record of exactly this class: every column, key included; joined
  // records are not copied. Otherwise the persistent object's assignment.
  void Assign(const TPersistent& source) override;

  // UPDATE of every column but the key, by key.
  TSQLStatement UpdateStatement() const;
  void Update();
  // Runs a statement without result on GetConnection; database errors pass
  // unchanged.
  void ExecSQL(const TSQLStatement& statement);

 protected:
  [[noreturn]] void RaiseSetProperty(const std::string& property) const;
};

// The flavour of every record class of the system: empty texts are stored as
// NULL and read back as empty texts; new keys come from a key sequence.
class TniDBItem_Oracle : public TniDBItem {  // NOLINT(readability-identifier-naming)
  WB_CLASS(TniDBItem_Oracle, TniDBItem)
  std::string ValueToSQL(const TVariant& value, const std::string& typeName) const override;
  TVariant ValueToParam(const TVariant& value, const std::string& typeName) const override;
  TVariant FieldToValue(const TVariant& fieldValue, const std::string& typeName) const override;
  // The key sequence; empty for a class without one.
  virtual std::string GetSequenceName() const { return std::string(); }
  // Takes the key from the sequence, then inserts every column.
  void Insert() override;
  TSQLStatement InsertStatement() const;
  // Reads the current row of a joined SELECT into this record and makes its
  // joined records; Node is this record's node of the SELECT's tree.
  void LoadFromRow(const TDBResult& row, const TniDBItem& node);
};
