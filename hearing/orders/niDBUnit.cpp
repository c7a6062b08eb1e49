/*
 * Maps records to SQL and back through the published properties of their classes. ColumnNames
 * supplies the column list that the INSERT, the UPDATE, the copying in Assign and the reading in
 * LoadFromRow share, so text, parameters and fields stay in step. On the way out, ColumnParam
 * passes a property value through the class's ValueToParam; on the way in, LoadFromRow passes a
 * field through FieldToValue and then builds the joined records, guided by a tree of nodes that
 * carry the aliases of the SELECT. A record owns its joined records but only borrows its
 * connection.
 */
#include "hearing/orders/niDBUnit.h"

#include "platform/DateText.h"
#include "platform/WideException.h"

WB_REGISTER_CLASS(TniDBItem);
WB_REGISTER_CLASS(TniDBItem_Oracle);

namespace {

std::string Q(const std::string& text) { return "\"" + text + "\""; }

std::string DatabaseErrorText(const std::string& message, const std::string& sql) {
  return "Database error: " + message + "\n\r" + "while executing SQL: " + "\n\r" + sql;
}

// Turns a missing connection into an EDatabaseError, so callers can use the result without a check
// of their own.
TDBConnection& Connected(TDBConnection* connection) {
  if (!connection) throw EDatabaseError("No database connection");
  return *connection;
}

// This choice reaches beyond reading and writing: the table definitions take their columns from
// ColumnNames as well, so a change here changes the schema.
bool IsColumn(const TPropInfo& prop) {
  return prop.Readable && prop.Kind != TTypeKind::tkClass && prop.Kind != TTypeKind::tkMethod;
}

}  // namespace

std::string SQLValueLiteral(const TVariant& value) {
  switch (value.VarType()) {
    case TVarType::varEmpty:
    case TVarType::varNull:
      return "NULL";
    case TVarType::varDate:
      // The format mask stops at seconds, so the milliseconds have to be left out of the text.
      return "TO_DATE('" + DateTimeToISOText(value.AsDateTime(), /*withMilliseconds=*/false) +
             "','YYYY-MM-DD HH24:MI:SS')";
    case TVarType::varString: {
      std::string text = value.AsString();
      if (text.empty()) return "NULL";
      std::string quoted = "'";
      for (char c : text) {
        quoted += c;
        // The apostrophe just copied is written a second time, so that it does not end the
        // literal: it's becomes 'it''s'.
        if (c == '\'') quoted += '\'';
      }
      return quoted + "'";
    }
    case TVarType::varBoolean:
      return value.AsBoolean() ? "1" : "0";
    default:
      return value.AsString();
  }
}

std::string SQLWithLiterals(const TSQLStatement& statement) {
  std::string out;
  size_t count = ReplaceSQLPlaceholders(statement.Text, out, [&](size_t i) {
    // A placeholder without a value stays a question mark, so the replacement runs to the end and
    // count holds the true number of placeholders. Two placeholders with one value give count 2
    // against size 1 and raise the error below, as do surplus values.
    return i < statement.Params.size() ? SQLValueLiteral(statement.Params[i]) : std::string("?");
  });
  if (count != statement.Params.size())
    throw EDatabaseError("The statement takes " + std::to_string(count) + " parameters, " +
                         std::to_string(statement.Params.size()) + " given");
  return out;
}

TVariant NullToEmptyText(const TVariant& value, const std::string& typeName) {
  if (value.IsNull() && typeName == "WideString") return TVariant(std::string());
  return value;
}

std::string JoinTexts(const std::vector<std::string>& list, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += separator;
    out += list[i];
  }
  return out;
}

std::unique_ptr<TDBResult> OpenSQLQuery(const TSQLStatement& sql, TDBConnection* connection) {
  try {
    // Connected is called inside the try, so a missing connection is reported in the same form as
    // a failed query, together with the statement.
    return Connected(connection).Open(sql.Text, sql.Params);
  } catch (const std::exception& e) {
    throw Exception(DatabaseErrorText(ExceptionMessage(e), sql.Text));
  }
}

void FreeConnection(std::unique_ptr<TDBConnection>& connection) {
  if (!connection) return;
  if (connection->Connected()) connection->Close();
  connection.reset();
}

// ---------------------------------------------------------------------------
// TniDBItem

std::unique_ptr<TniDBReferenceList> TniDBItem::GetReferences() const { return std::make_unique<TniDBReferenceList>(); }

void TniDBItem::BeforeWrite(bool) {}

std::vector<std::string> TniDBItem::ColumnNames(bool includeKey) const {
  // The key name is looked up only when it has to be left out. The comparison below is exact, so
  // GetTableInfo must spell the key just as the property is spelled; otherwise the key would stay
  // in the list.
  std::string key = includeKey ? std::string() : KeyFieldName();
  std::vector<std::string> names;
  for (const TPropInfo* prop : ClassType()->Properties())
    if (IsColumn(*prop) && (includeKey || prop->Name != key)) names.push_back(prop->Name);
  return names;
}

std::string TniDBItem::TableName() const {
  std::string table, key;
  bool sequence = false;
  GetTableInfo(table, key, sequence);
  return table;
}

std::string TniDBItem::KeyFieldName() const {
  std::string table, key;
  bool sequence = false;
  GetTableInfo(table, key, sequence);
  return key;
}

void TniDBItem::RaiseSetProperty(const std::string& property) const {
  throw WideException("Unable to set property " + Q(property) + " for class " + Q(ClassName()));
}

void TniDBItem::SetJoinedRecord(const TniDBReference& reference, std::unique_ptr<TniDBItem> record) {
  const TPropInfo* prop = ClassType()->FindProperty(reference.PropName);
  // RaiseSetProperty does not return, so prop is valid from here on. Both checks come before the
  // move; when one fails, the property keeps what it held and the record passed in is freed with
  // the parameter.
  if (!prop || prop->Kind != TTypeKind::tkClass || !prop->SetObj) RaiseSetProperty(reference.PropName);
  if (record && !record->InheritsFrom(*prop->ClassType)) RaiseSetProperty(reference.PropName);
  prop->SetObj(*this, std::move(record));
}

void TniDBItem::FreeJoined() {
  std::unique_ptr<TniDBReferenceList> references = GetReferences();
  for (const auto& reference : *references) {
    // The result is not used. The call raises if the property cannot be read or holds an object
    // that is not a TniDBItem, before anything in it is cleared.
    JoinedRecord(*reference);
    SetJoinedRecord(*reference, nullptr);
  }
}

// Gives the declared class of the property, not that of an object in it, so it answers while the
// property is still empty. LoadFromRow and the builder of the SELECT tree create their records
// from it.
const TClassInfo& TniDBItem::PropertyClass(const TniDBReference& reference) const {
  const TPropInfo* prop = ClassType()->FindProperty(reference.PropName);
  if (!prop)
    throw WideException("Unable to find type for property " + Q(reference.PropName) + " of class +" + Q(ClassName()));
  const TClassInfo& cls = GetPropClassType(*prop);
  if (!cls.InheritsFrom(TniDBItem::StaticClassInfo()))
    throw WideException("Type of property " + Q(reference.PropName) + " of class +" + Q(ClassName()) +
                        " must inherit from TniDBItem");
  return cls;
}

TniDBItem* TniDBItem::JoinedRecord(const TniDBReference& reference) const {
  TObject* obj = nullptr;
  const TPropInfo* prop = ClassType()->FindProperty(reference.PropName);
  if (!prop || !GetObjectPropValue(*this, *prop, obj))
    throw WideException("Unable to read property " + Q(reference.PropName) + " for class " + Q(ClassName()));
  if (!obj) return nullptr;
  auto* record = dynamic_cast<TniDBItem*>(obj);
  if (!record) throw WideException("Type of property " + Q(reference.PropName) + " must inherit from TniDBItem");
  return record;
}

TVariant TniDBItem::GetColumnValue(const std::string& name) const { return GetPropertyValue(*this, name); }

void TniDBItem::SetColumnValue(const std::string& name, const TVariant& value) { SetPropertyValue(*this, name, value); }

std::string TniDBItem::ColumnSQL(const std::string& name) const {
  // Read outside the try, so an error in reading the property passes unchanged and only a failed
  // conversion gets the message below.
  TVariant value = GetColumnValue(name);
  const TPropInfo* prop = ClassType()->FindProperty(name);
  try {
    return ValueToSQL(value, prop->TypeName);
  } catch (const std::exception&) {
    throw WideException("Unable to create SQL expression for value for property " + Q(name) + " of class " +
                        Q(ClassName()));
  }
}

// The counterpart of ColumnSQL for bound values. UpdateStatement and InsertStatement call it once
// for each placeholder they write, in the same order.
TVariant TniDBItem::ColumnParam(const std::string& name) const {
  TVariant value = GetColumnValue(name);
  const TPropInfo* prop = ClassType()->FindProperty(name);
  try {
    return ValueToParam(value, prop->TypeName);
  } catch (const std::exception&) {
    throw WideException("Unable to create SQL expression for value for property " + Q(name) + " of class " +
                        Q(ClassName()));
  }
}

void TniDBItem::Assign(const TPersistent& source) {
  // The class must be identical, not merely related: a descendant or ancestor as source goes to
  // the inherited assignment. Equal classes also make the cast and the shared column list valid.
  if (source.ClassType() == ClassType()) {
    const auto& from = static_cast<const TniDBItem&>(source);
    for (const std::string& column : ColumnNames(/*includeKey=*/true))
      SetColumnValue(column, from.GetColumnValue(column));
    return;
  }
  TVirtualPersistent::Assign(source);
}

// For key ID and columns Name and Code the text is UPDATE T SET Name = ?, Code = ? WHERE ID = ?,
// with the values of Name, Code and ID. Parameters are bound by position, so the key's value has
// to come last.
TSQLStatement TniDBItem::UpdateStatement() const {
  TSQLStatement sql;
  std::string key = CheckSQLIdentifier(KeyFieldName());
  std::vector<std::string> assignments;
  for (const std::string& column : ColumnNames(/*includeKey=*/false)) {
    assignments.push_back(CheckSQLIdentifier(column) + " = ?");
    sql.Params.push_back(ColumnParam(column));
  }
  sql.Text =
      "UPDATE " + CheckSQLIdentifier(TableName()) + " SET " + JoinTexts(assignments, ", ") + " WHERE " + key + " = ?";
  sql.Params.push_back(ColumnParam(key));
  return sql;
}

void TniDBItem::Update() {
  // Runs before the statement is built, so that column values an override changes are the ones
  // written.
  BeforeWrite(/*isUpdate=*/true);
  ExecSQL(UpdateStatement());
}

void TniDBItem::ExecSQL(const TSQLStatement& statement) {
  Connected(GetConnection()).Execute(statement.Text, statement.Params);
}

// ---------------------------------------------------------------------------
// TniDBItem_Oracle

std::string TniDBItem_Oracle::ValueToSQL(const TVariant& value, const std::string& typeName) const {
  // Goes through ValueToParam first, so the literal form and the bound form of a value cannot
  // drift apart.
  return SQLValueLiteral(ValueToParam(value, typeName));
}

TVariant TniDBItem_Oracle::ValueToParam(const TVariant& value, const std::string&) const {
  // Empty texts are stored as NULL, as their literal says.
  if (value.VarType() == TVarType::varString && value.AsString().empty()) return TVariant::Null();
  return value;
}

TVariant TniDBItem_Oracle::FieldToValue(const TVariant& fieldValue, const std::string& typeName) const {
  // Reverses ValueToParam for texts: an empty WideString property is stored as NULL and comes back
  // as the empty text rather than as Null.
  return NullToEmptyText(fieldValue, typeName);
}

TSQLStatement TniDBItem_Oracle::InsertStatement() const {
  TSQLStatement sql;
  std::vector<std::string> columns = ColumnNames(/*includeKey=*/true);
  std::vector<std::string> marks;
  for (const std::string& column : columns) {
    // Called for its check alone; the names enter the statement through the joined list below.
    CheckSQLIdentifier(column);
    marks.emplace_back("?");
    sql.Params.push_back(ColumnParam(column));
  }
  sql.Text = "INSERT INTO " + CheckSQLIdentifier(TableName()) + " (" + JoinTexts(columns, ", ") + ") VALUES (" +
             JoinTexts(marks, ", ") + ")";
  return sql;
}

void TniDBItem_Oracle::Insert() {
  TDBConnection* connection = GetConnection();
  TSQLStatement next;
  std::string sequence = GetSequenceName();
  try {
    next.Text = NextKeyStatement(Connected(connection).Dialect(), sequence, next.Params);
  } catch (const std::exception& e) {
    // What the order system's own database would have been sent.
    throw Exception(DatabaseErrorText(ExceptionMessage(e), "SELECT " + sequence + ".nextval AS IDENTITY FROM dual"));
  }
  {
    // The block frees the key query's result before the INSERT is run. A failure in here already
    // carries the database error text from OpenSQLQuery, which is why the query stands outside the
    // try above.
    std::unique_ptr<TDBResult> key = OpenSQLQuery(next, connection);
    key->First();
    // The key has to be in the record before InsertStatement, which reads it like any other
    // column. A key value set by the caller is overwritten.
    SetColumnValue(KeyFieldName(), key->FieldByName("IDENTITY"));
  }
  ExecSQL(InsertStatement());
}

void TniDBItem_Oracle::LoadFromRow(const TDBResult& row, const TniDBItem& node) {
  std::string table = TableName();
  for (const std::string& column : ColumnNames(/*includeKey=*/true)) {
    try {
      const TPropInfo* prop = ClassType()->FindProperty(column);
      // The field name repeats the one the SELECT builder gives each column: alias Pers1 and
      // column ID are read from Pers1__ID. Both sides must change together.
      SetColumnValue(column, FieldToValue(row.FieldByName(node.Alias + "__" + column), prop->TypeName));
    } catch (const std::exception& e) {
      throw WideException("Unable to read value of " + table + "." + column + " (" + ExceptionMessage(e) + ")");
    }
  }
  std::unique_ptr<TniDBReferenceList> references = GetReferences();
  for (const auto& reference : *references) {
    const TClassInfo& cls = PropertyClass(*reference);
    const TniDBItem* joinedNode = node.JoinedRecord(*reference);
    bool make = joinedNode != nullptr;
    if (make && joinedNode->OuterJoin) {
      // For an outer join, an empty foreign key means there is no partner row, and the property is
      // left empty. The own columns were loaded above, so the key is current; a text key may have
      // turned from NULL into the empty text, hence the second test.
      TVariant own = GetColumnValue(reference->OwnColumn);
      make = !own.IsNull() && !(own.VarType() == TVarType::varString && own.AsString().empty());
    }
    std::unique_ptr<TniDBItem> record;
    if (make) {
      std::unique_ptr<TObject> made = cls.Create();
      auto* typed = dynamic_cast<TniDBItem_Oracle*>(made.get());
      if (!typed)
        throw WideException("Type of property " + Q(reference->PropName) + " of class +" + Q(ClassName()) +
                            " must inherit from TniDBItem");
      // Released only after the cast has succeeded; until then made still frees the object if the
      // error is raised.
      static_cast<void>(made.release());  // record takes it over
      record.reset(typed);
      if (!record->Connection) record->Connection = Connection;
      typed->LoadFromRow(row, *joinedNode);
    }
    // Also runs with an empty record, so that a joined record left from an earlier load does not
    // survive.
    SetJoinedRecord(*reference, std::move(record));
  }
}
