#pragma once
// SELECT statements over a record class and lists of records. The builder
// turns the class and the requested join paths ("Journal:Person",
// "StatusEar(+)") into a tree of records, one node per joined table with its
// own alias, and the tree into the column list, the tables and their joins,
// the caller's condition with property names turned into aliased columns, and
// the sort order. Conditions and tails are program text with "?"
// placeholders; their values go beside them as parameters. Sort entries must
// name columns: anything else is refused, never pasted.

#include <memory>
#include <string>
#include <vector>

#include "hearing/orders/niDBUnit.h"

// The pieces of Text between commas, untrimmed; empty pieces are skipped.
std::vector<std::string> SplitCommaText(const std::string& text);

class TniSelectSQL : public TObject {
 public:
  // Builds the tree (the four lists stay empty). Joins may be nullptr.
  TniSelectSQL(const TClassInfo& itemClass, const std::vector<std::string>* joins, bool uniqueAliases);
  // The builder with its statement built.
  static std::unique_ptr<TniSelectSQL> CreateQuery(const TClassInfo& itemClass, const std::vector<std::string>* joins,
                                                   const std::string& where, const TSQLParams& whereParams,
                                                   const std::vector<std::string>* order, bool uniqueAliases);

  // Frees the previous tree and builds a new one; answers its root.
  TniDBItem* BuildTree(const TClassInfo& itemClass, const std::vector<std::string>* joins, bool uniqueAliases);
  void BuildSQL(const std::string& where, const TSQLParams& whereParams, const std::vector<std::string>* order);

  // The statement: ANSI joins for the databases the program connects to, the
  // comma list with "(+)" marks in the text-only Oracle form.
  TSQLStatement GetSQL(TSQLDialect dialect) const;
  // "SELECT " + the fields + " " + Tail; Tail is program text written for the
  // class's table name as alias.
  TSQLStatement GetSQLWithTail(const std::string& tail, const TSQLParams& params) const;

  void AddField(const std::string& text) { Fields.push_back(text); }
  void AddTable(const std::string& text) { Tables.push_back(text); }
  void AddCondition(const std::string& text) { Conditions.push_back(text); }
  void AddOrder(const std::string& text) { OrderBy.push_back(text); }
  // The text with the identifiers that name columns of the tree replaced by
  // aliased column names; every token is followed by one blank.
  std::string TranslateExpression(const std::string& text) const;

  std::vector<std::string> Fields;
  std::vector<std::string> Tables;
  // The join conditions (with " (+)" on outer joins) and then the condition.
  std::vector<std::string> Conditions;
  std::vector<std::string> OrderBy;
  TSQLParams Params;
  std::unique_ptr<TniDBItem> Root;

 private:
  std::unique_ptr<TniDBItem> BuildNode(const TClassInfo& cls, const std::vector<std::string>* joins,
                                       bool uniqueAliases);
  void AddNode(const TniDBItem& node);
  void AddWhere(const std::string& where);
  void AddOrderList(const std::vector<std::string>& order);
  std::string ResolveIdentifier(const TniDBItem& node, const std::string& token) const;

  // Per joined table (Tables[1] on): its join condition and kind.
  struct TJoin {
    std::string Condition;
    bool Outer;
  };
  std::vector<TJoin> joins_;
  std::vector<std::string> aliases_;
};

// An owning list of records of one class, filled by one SELECT.
class TniDBItemList : public TObject {
 public:
  explicit TniDBItemList(const TClassInfo& itemClass) : ItemClass(&itemClass) {}

  virtual TDBConnection* GetConnection() const { return Connection; }

  // Selects the records of ItemClass with their joined records. Where and
  // Order name properties; Where takes WhereParams for its placeholders.
  // Raises "Connection has not been set" without a connection.
  virtual void Select(const std::vector<std::string>& joins, const std::string& where, const TSQLParams& whereParams,
                      const std::vector<std::string>& order);
  // The same with comma-separated join paths and sort entries.
  virtual void SelectText(const std::string& joinsText, const std::string& where, const TSQLParams& whereParams,
                          const std::string& orderText);
  // Selects with a caller-written remainder after the column list ("FROM
  // Ear WHERE Ear.EarID = ?"), the table name qualifying the columns.
  virtual void SelectTail(const std::string& tail, const TSQLParams& params);
  virtual void UpdateAll();

  // The first record whose property equals Value; -1 when none does.
  int32_t IndexOfValue(const TVariant& value, const std::string& propName) const;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TniDBItem* Items(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
  TniDBItem* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  int32_t Add(std::unique_ptr<TniDBItem> item);
  void Clear() { items_.clear(); }
  // A new record of ItemClass.
  std::unique_ptr<TniDBItem> NewItem() const;

  const TClassInfo* ItemClass;
  TDBConnection* Connection = nullptr;  // not owned

 private:
  void Fill(const TniSelectSQL& builder, const TSQLStatement& sql, TDBConnection& connection);
  TDBConnection& CheckedConnection() const;
  std::vector<std::unique_ptr<TniDBItem>> items_;
};
