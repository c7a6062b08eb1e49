/*
 * Builds joined SELECT statements from record classes and fills lists of records with their rows.
 * BuildTree first makes a tree of empty records, one node for each joined table, with its alias
 * and kind of join; BuildSQL then walks that tree to collect fields, tables, conditions and sort
 * entries; GetSQL finally puts them together for one dialect. The same tree is handed to
 * LoadFromRow, which finds each field by its node's alias, so it has to be the one the statement
 * was built from. Expressions name columns by property, with a colon leading into a joined record,
 * and are translated against the tree.
 */
#include "hearing/orders/niSelectSQLUnit.h"

#include <optional>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "platform/WideException.h"

WB_RESOURCESTRING(niSelectSQLUnit, rsConnectionNotSet, "Connection has not been set");

namespace {

// The colon counts as part of an identifier, so a path such as Person:Name is a single token.
// Digits count too, so a number passes through the column lookup and stays as it is when nothing
// matches.
bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '@' || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// The next token from Pos on; empty at the end of the text.
std::string NextToken(const std::string& text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size()) return std::string();
  size_t start = pos;
  char c = text[pos];
  if (IsIdentifierChar(c)) {
    while (pos < text.size() && IsIdentifierChar(text[pos])) ++pos;
    return text.substr(start, pos - start);
  }
  if (c == '\'') {
    ++pos;
    // In 'a''b' the first search stops at index 2, finds another apostrophe at 3 and goes on; the
    // next stops at 5, and all six characters form one token.
    for (;;) {
      size_t close = text.find('\'', pos);
      if (close == std::string::npos) {
        pos = text.size();
        // An unclosed literal takes the rest of the text and gets its closing apostrophe here, so
        // nothing added after it can fall inside the literal.
        return text.substr(start) + "'";
      }
      pos = close + 1;
      if (pos < text.size() && text[pos] == '\'') {
        ++pos;  // a doubled apostrophe belongs to the literal
        continue;
      }
      return text.substr(start, pos - start);
    }
  }
  while (pos < text.size() && !IsIdentifierChar(text[pos]) && !IsBlank(text[pos]) && text[pos] != '\'') ++pos;
  // A run of other characters is one token, such as <= or =?. The first character fits neither
  // test above, so pos moves on by at least one and callers' loops come to an end.
  return text.substr(start, pos - start);
}

// What the join paths say about one property: the paths that continue below it, and whether it is
// joined by an outer join.
struct TSubJoins {
  std::vector<std::string> Rests;
  bool Outer = false;
};

// The rests of the join paths whose head is PropName; none when no path has it.
std::optional<TSubJoins> SubJoins(const std::string& propName, const std::vector<std::string>* joins) {
  // No value means that the property is not joined; a value with empty Rests means that it is
  // joined and nothing below it is.
  if (!joins) return std::nullopt;
  std::optional<TSubJoins> result;
  for (const std::string& path : *joins) {
    size_t colon = path.find(':');
    // For property A, the paths A:B(+) and A:C give the rests B(+) and C with Outer false. The
    // mark belongs to the step it follows, so an outer join of A itself is written A(+):B.
    std::string head = path.substr(0, colon);
    bool outer = head.size() >= 3 && head.compare(head.size() - 3, 3, "(+)") == 0;
    if (outer) head.resize(head.size() - 3);
    if (head != propName) continue;
    if (!result) {
      result.emplace();
      result->Outer = outer;
    } else if (result->Outer != outer) {
      throw WideException("Invalid outer join for \"" + propName +
                          "\". Outer join must be specified for all joins for this property.");
    }
    if (colon != std::string::npos) {
      std::string rest = path.substr(colon + 1);
      if (rest.empty()) throw WideException("Invalid join item");
      result->Rests.push_back(std::move(rest));
    }
  }
  return result;
}

std::unique_ptr<TniDBItem> NewRecord(const TClassInfo& cls) {
  std::unique_ptr<TObject> made = cls.Create();
  auto* record = dynamic_cast<TniDBItem*>(made.get());
  if (!record) throw WideException("Class " + cls.Name() + " must inherit from TniDBItem");
  // The cast has succeeded, so giving up ownership here cannot lose the object.
  static_cast<void>(made.release());  // handed over as record
  return std::unique_ptr<TniDBItem>(record);
}

bool SameValue(const TVariant& a, const TVariant& b) {
  // Null and empty values match only their own kind, never a zero or an empty text.
  if (a.IsNull() || b.IsNull() || a.IsEmpty() || b.IsEmpty()) return a.VarType() == b.VarType();
  auto numeric = [](const TVariant& v) {
    return v.VarType() == TVarType::varInteger || v.VarType() == TVarType::varDouble ||
           v.VarType() == TVarType::varBoolean || v.VarType() == TVarType::varDate;
  };
  try {
    // One numeric side is enough for a comparison by number, so an integer 5 equals a double 5.0.
    // Values that cannot be converted count as different through the handler below.
    if (numeric(a) || numeric(b)) return a.AsDouble() == b.AsDouble();
    return a.AsString() == b.AsString();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Empty pieces are dropped but blanks are kept: "A,,B" gives A and B, while "A, B" gives A and a B
// with a leading blank. Sort entries tolerate that blank because NextToken skips it; names in join
// paths are compared exactly.
std::vector<std::string> SplitCommaText(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return pieces;
}

// ---------------------------------------------------------------------------
// TniSelectSQL

TniSelectSQL::TniSelectSQL(const TClassInfo& itemClass, const std::vector<std::string>* joins, bool uniqueAliases) {
  BuildTree(itemClass, joins, uniqueAliases);
}

std::unique_ptr<TniSelectSQL> TniSelectSQL::CreateQuery(const TClassInfo& itemClass,
                                                        const std::vector<std::string>* joins, const std::string& where,
                                                        const TSQLParams& whereParams,
                                                        const std::vector<std::string>* order, bool uniqueAliases) {
  auto builder = std::make_unique<TniSelectSQL>(itemClass, joins, uniqueAliases);
  builder->BuildSQL(where, whereParams, order);
  return builder;
}

TniDBItem* TniSelectSQL::BuildTree(const TClassInfo& itemClass, const std::vector<std::string>* joins,
                                   bool uniqueAliases) {
  Root.reset();
  // Forgetting the old aliases lets a rebuilt tree number its tables from 1 again.
  aliases_.clear();
  Root = BuildNode(itemClass, joins, uniqueAliases);
  return Root.get();
}

std::unique_ptr<TniDBItem> TniSelectSQL::BuildNode(const TClassInfo& cls, const std::vector<std::string>* joins,
                                                   bool uniqueAliases) {
  std::unique_ptr<TniDBItem> node = NewRecord(cls);
  std::string table = node->TableName();
  std::string alias = table;
  // A table Person gets Pers1, and Pers2 if it is joined a second time, which keeps the two apart
  // in the statement. The number also rises when another table shares the first four letters.
  // Without unique aliases the table name itself serves, for trees in which a table occurs once.
  if (uniqueAliases) {
    std::string prefix = table.substr(0, 4);
    for (int n = 1;; ++n) {
      alias = prefix + std::to_string(n);
      bool taken = false;
      for (const std::string& used : aliases_) taken = taken || SameName(used, alias);
      if (!taken) break;
    }
  }
  node->Alias = alias;
  // Recorded before the children are built, so that none of them can take the same alias.
  aliases_.push_back(alias);
  std::unique_ptr<TniDBReferenceList> references = node->GetReferences();
  for (const auto& reference : *references) {
    std::optional<TSubJoins> sub = SubJoins(reference->PropName, joins);
    if (!sub) continue;
    // The child sees only the rests of the paths through this property, so each level of the
    // recursion uses up one step of every path.
    std::unique_ptr<TniDBItem> child = BuildNode(node->PropertyClass(*reference), &sub->Rests, uniqueAliases);
    child->OuterJoin = sub->Outer;
    node->SetJoinedRecord(*reference, std::move(child));
  }
  return node;
}

void TniSelectSQL::BuildSQL(const std::string& where, const TSQLParams& whereParams,
                            const std::vector<std::string>* order) {
  if (!Root) throw WideException("Structure tree must be created before SQL can be created");
  Fields.clear();
  Tables.clear();
  Conditions.clear();
  OrderBy.clear();
  joins_.clear();
  // The values belong to the placeholders of the where text. Fields, joins and sort entries add
  // none, so their order can be taken over unchanged.
  Params = whereParams;
  // The tree has to go before the where text: GetSQL counts on the join conditions standing at the
  // front of Conditions.
  AddNode(*Root);
  AddWhere(where);
  if (order) AddOrderList(*order);
}

// Adds the node's table and fields, then descends into its joined records. Each join is recorded
// just before its child's table, so the table at index i belongs to the join at index i - 1, and a
// parent's table stands ahead of its children's.
void TniSelectSQL::AddNode(const TniDBItem& node) {
  const std::string& alias = CheckSQLIdentifier(node.Alias);
  AddTable(CheckSQLIdentifier(node.TableName()) + " " + alias);
  for (const std::string& column : node.ColumnNames(/*includeKey=*/true))
    AddField(alias + "." + CheckSQLIdentifier(column) + " AS " + alias + "__" + column);
  std::unique_ptr<TniDBReferenceList> references = node.GetReferences();
  for (const auto& reference : *references) {
    const TniDBItem* child = node.JoinedRecord(*reference);
    if (!child) continue;
    std::string condition = alias + "." + CheckSQLIdentifier(reference->OwnColumn) + " = " +
                            CheckSQLIdentifier(child->Alias) + "." + CheckSQLIdentifier(reference->RefColumn);
    // Conditions gets the Oracle form, in which (+) marks the joined side, and joins_ the plain
    // form for an ON clause. Both need an entry for each join, or GetSQL would skip the wrong
    // number of conditions.
    AddCondition(child->OuterJoin ? condition + " (+)" : condition);
    joins_.push_back({condition, child->OuterJoin});
    AddNode(*child);
  }
}

void TniSelectSQL::AddWhere(const std::string& where) {
  std::string condition = TranslateExpression(where);
  // A where text that is empty or blank translates to nothing and must not leave an empty
  // condition behind the AND.
  if (!condition.empty()) AddCondition(condition);
}

void TniSelectSQL::AddOrderList(const std::vector<std::string>& order) {
  for (const std::string& entry : order) {
    // A column of the tree, optionally with its direction; nothing else.
    size_t pos = 0;
    std::string column = NextToken(entry, pos);
    std::string direction = NextToken(entry, pos);
    // Sort entries become statement text and cannot be bound, so only this form is let through.
    // "Name DESC" passes; "Name DESC, Code" fails because a third token is left.
    bool valid = !column.empty() && IsIdentifierChar(column[0]) && !ResolveIdentifier(*Root, column).empty() &&
                 (direction.empty() || SameName(direction, "ASC") || SameName(direction, "DESC")) &&
                 NextToken(entry, pos).empty();
    if (!valid)
      throw WideException("Sort entry \"" + TextExcerpt(entry) + "\" does not name a column of item " +
                          Root->TableName());
    AddOrder(TranslateExpression(entry));
  }
}

// With aliases Pers1 and Clin1, the text Name = ? AND Clinic:Code = 'Name' becomes Pers1.Name = ?
// AND Clin1.Code = 'Name'. Literals, keywords and placeholders stay as they are. Each token is
// followed by a blank, so the result ends in one.
std::string TniSelectSQL::TranslateExpression(const std::string& text) const {
  std::string out;
  size_t pos = 0;
  bool afterDot = false;
  for (std::string token = NextToken(text, pos); !token.empty(); token = NextToken(text, pos)) {
    if (token == ".") {
      afterDot = true;
    } else {
      // A name after a dot is already qualified and would otherwise get a second alias.
      if (IsIdentifierChar(token[0]) && !afterDot && Root) {
        std::string resolved = ResolveIdentifier(*Root, token);
        if (!resolved.empty()) token = resolved;
      }
      afterDot = false;
    }
    out += token;
    out += ' ';
  }
  return out;
}

// Follows a path one step at a time: the part before the first colon selects a joined record,
// which resolves the rest. A plain name that is no column gives an empty text, since it may be a
// keyword or a number, but a path that leads nowhere raises an error.
std::string TniSelectSQL::ResolveIdentifier(const TniDBItem& node, const std::string& token) const {
  size_t colon = token.find(':');
  std::string table = node.TableName();
  if (colon != std::string::npos) {
    std::string head = token.substr(0, colon), rest = token.substr(colon + 1);
    std::unique_ptr<TniDBReferenceList> references = node.GetReferences();
    for (const auto& reference : *references) {
      if (reference->PropName != head) continue;
      const TniDBItem* joined = node.JoinedRecord(*reference);
      if (!joined) throw WideException("Referenced item " + head + " not joined for item " + table);
      std::string resolved = ResolveIdentifier(*joined, rest);
      if (resolved.empty()) throw WideException("Unable to resolve identifier " + rest + " for item " + table);
      return resolved;
    }
    throw WideException("Item " + head + " not referenced from item " + table);
  }
  for (const std::string& column : node.ColumnNames(/*includeKey=*/true))
    if (SameName(column, token)) return node.Alias + "." + token;
  return std::string();
}

// For tables A and B with one join, Oracle gets FROM A, B and the join condition under WHERE;
// other dialects get FROM A INNER JOIN B ON followed by the condition. Their WHERE starts after
// the first joins_.size() conditions, which the ON clauses have used already.
TSQLStatement TniSelectSQL::GetSQL(TSQLDialect dialect) const {
  TSQLStatement sql;
  sql.Params = Params;
  sql.Text = "SELECT " + JoinTexts(Fields, ", ") + " FROM ";
  std::vector<std::string> where;
  if (dialect == TSQLDialect::sdOracle) {
    sql.Text += JoinTexts(Tables, ", ");
    where = Conditions;
  } else {
    for (size_t i = 0; i < Tables.size(); ++i) {
      if (i == 0)
        sql.Text += Tables[i];
      else if (i <= joins_.size())
        sql.Text +=
            (joins_[i - 1].Outer ? " LEFT JOIN " : " INNER JOIN ") + Tables[i] + " ON " + joins_[i - 1].Condition;
      else
        sql.Text += ", " + Tables[i];
    }
    where.assign(Conditions.begin() + static_cast<std::ptrdiff_t>(std::min(joins_.size(), Conditions.size())),
                 Conditions.end());
  }
  if (!where.empty()) sql.Text += " WHERE " + JoinTexts(where, " AND ");
  if (!OrderBy.empty()) sql.Text += " ORDER BY " + JoinTexts(OrderBy, ", ");
  return sql;
}

// The tail supplies everything from FROM on, and its table must be visible there under the alias
// that the fields carry.
TSQLStatement TniSelectSQL::GetSQLWithTail(const std::string& tail, const TSQLParams& params) const {
  return {"SELECT " + JoinTexts(Fields, ", ") + " " + tail, params};
}

// ---------------------------------------------------------------------------
// TniDBItemList

TDBConnection& TniDBItemList::CheckedConnection() const {
  TDBConnection* connection = GetConnection();
  if (!connection) throw WideException(rsConnectionNotSet);
  return *connection;
}

std::unique_ptr<TniDBItem> TniDBItemList::NewItem() const { return NewRecord(*ItemClass); }

int32_t TniDBItemList::Add(std::unique_ptr<TniDBItem> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TniDBItemList::Fill(const TniSelectSQL& builder, const TSQLStatement& sql, TDBConnection& connection) {
  std::unique_ptr<TDBResult> rows = OpenSQLQuery(sql, &connection);
  rows->First();
  for (int32_t i = 0; i < rows->RecordCount(); ++i, rows->Next()) {
    // The item joins the list only after its row is loaded; if loading raises, it is freed and the
    // list keeps the complete ones before it.
    std::unique_ptr<TniDBItem> item = NewItem();
    auto* record = dynamic_cast<TniDBItem_Oracle*>(item.get());
    if (!record) throw WideException("Class " + ItemClass->Name() + " must inherit from TniDBItem_Oracle");
    if (!record->Connection) record->Connection = &connection;
    record->LoadFromRow(*rows, *builder.Root);
    Add(std::move(item));
  }
}

void TniDBItemList::Select(const std::vector<std::string>& joins, const std::string& where,
                           const TSQLParams& whereParams, const std::vector<std::string>& order) {
  // Checked before Clear, so a missing connection leaves the present items alone. A query that
  // fails later leaves the list empty.
  TDBConnection& connection = CheckedConnection();
  Clear();
  auto builder = TniSelectSQL::CreateQuery(*ItemClass, &joins, where, whereParams, &order, /*uniqueAliases=*/true);
  Fill(*builder, builder->GetSQL(connection.Dialect()), connection);
}

void TniDBItemList::SelectText(const std::string& joinsText, const std::string& where, const TSQLParams& whereParams,
                               const std::string& orderText) {
  Select(SplitCommaText(joinsText), where, whereParams, SplitCommaText(orderText));
}

void TniDBItemList::SelectTail(const std::string& tail, const TSQLParams& params) {
  TDBConnection& connection = CheckedConnection();
  Clear();
  // Without unique aliases the fields read Table.Column, so the caller's tail can use the plain
  // table name. No joins are passed, so the records come back without joined ones.
  TniSelectSQL builder(*ItemClass, nullptr, /*uniqueAliases=*/false);
  builder.BuildSQL(std::string(), {}, nullptr);
  Fill(builder, builder.GetSQLWithTail(tail, params), connection);
}

void TniDBItemList::UpdateAll() {
  // Each record is written by its own statement; an error ends the loop, with the earlier records
  // already sent.
  for (const auto& item : items_) item->Update();
}

// Gives the first match in list order, by the rules of SameValue, or -1 when there is none or the
// list is empty.
int32_t TniDBItemList::IndexOfValue(const TVariant& value, const std::string& propName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameValue(Items(i)->GetColumnValue(propName), value)) return i;
  return -1;
}
