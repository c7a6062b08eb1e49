/*
 * Holds what the database backends share: checks on names and text parameters, rewriting of
 * placeholders, the statements for key sequences, and the cursor over a result. Names cannot be
 * bound as parameters where they are part of the statement's syntax, so they pass the identifier
 * check before they are joined into SQL. On SQLite, the statement from CreateSequenceStatement
 * must have run before the one from NextKeyStatement can work.
 */
#include "platform/DBConnection.h"

#include "platform/CodePage.h"
#include "platform/Reflection.h"

bool IsPlainSQLIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    // A digit is refused only in first place: "a1" passes, "1a" does not.
    if (!letter && (i == 0 || c < '0' || c > '9')) return false;
  }
  return true;
}

const std::string& CheckSQLIdentifier(const std::string& name) {
  if (!IsPlainSQLIdentifier(name)) throw EDatabaseError("Invalid SQL identifier \"" + TextExcerpt(name) + "\"");
  return name;
}

size_t ReplaceSQLPlaceholders(std::string_view text, std::string& out,
                              const std::function<std::string(size_t index)>& found) {
  out.clear();
  out.reserve(text.size());
  size_t count = 0;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      // A doubled quote inside a quoted text closes and reopens it: same result.
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      // For "a = ? AND b = '?' AND c = ?" found is called with 0 and 1, the quoted mark stays, and
      // the answer is 2.
      out += found(count++);
    } else {
      out += c;
    }
  }
  return count;
}

void CheckSQLTextParams(const TSQLParams& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i].VarType() != TVarType::varString) continue;
    const std::string text = params[i].AsString();
    const char* fault = text.find('\0') != std::string::npos ? "holds a NUL character"
                        : !IsValidUtf8(text)                 ? "is not valid UTF-8"
                                                             : nullptr;
    // The message gives the parameter's place, counted from 1, and leaves out its value.
    if (fault)
      throw EDatabaseError("Text parameter " + std::to_string(i + 1) + " of the statement " + fault +
                           "; the database stores no such text");
  }
}

std::string NextKeyStatement(TSQLDialect dialect, const std::string& sequence, TSQLParams& params) {
  // The Oracle statement binds nothing, so values from an earlier use of the list must not remain.
  params.clear();
  if (!IsPlainSQLIdentifier(sequence))
    throw EDatabaseError("No key sequence \"" + TextExcerpt(sequence) + "\" for a new key");
  switch (dialect) {
    case TSQLDialect::sdSQLite:
      params.emplace_back(sequence);
      // The first call for a name inserts 1; later ones hit the existing row and add 1, giving 2,
      // 3 and so on. The conflict clause relies on Name being the table's primary key.
      return "INSERT INTO KeySequence (Name, Value) VALUES (?, 1) "
             "ON CONFLICT (Name) DO UPDATE SET Value = Value + 1 RETURNING Value AS IDENTITY";
    case TSQLDialect::sdPostgreSQL:
      params.emplace_back(sequence);
      return "SELECT nextval(?) AS IDENTITY";
    case TSQLDialect::sdOracle:
      break;
  }
  // The name stands in the text itself here, which the check at the top allows.
  return "SELECT " + sequence + ".nextval AS IDENTITY FROM dual";
}

std::string CreateSequenceStatement(TSQLDialect dialect, const std::string& sequence) {
  CheckSQLIdentifier(sequence);
  switch (dialect) {
    case TSQLDialect::sdSQLite:
      return "CREATE TABLE IF NOT EXISTS KeySequence (Name TEXT PRIMARY KEY, Value INTEGER NOT NULL)";
    case TSQLDialect::sdPostgreSQL:
      return "CREATE SEQUENCE IF NOT EXISTS " + sequence;
    case TSQLDialect::sdOracle:
      break;
  }
  return "CREATE SEQUENCE " + sequence;
}

// Each row must hold one value per field name, in the same order, because FindField uses a name's
// index in the row.
TDBResult::TDBResult(std::vector<std::string> fieldNames, std::vector<std::vector<TVariant>> rows)
    : names_(std::move(fieldNames)), rows_(std::move(rows)) {}

const TVariant* TDBResult::FindField(std::string_view name) const {
  if (row_ >= rows_.size()) return nullptr;
  // With repeated names the first one wins. The pointer leads into rows_, so it lasts no longer
  // than this result.
  for (size_t i = 0; i < names_.size(); ++i)
    if (SameName(names_[i], name)) return &rows_[row_][i];
  return nullptr;
}

const TVariant& TDBResult::FieldByName(std::string_view name) const {
  const TVariant* value = FindField(name);
  if (!value) throw EDatabaseError("Field '" + TextExcerpt(name) + "' not found");
  return *value;
}

std::string TDBConnection::ColumnType(TColumnKind kind) const {
  switch (kind) {
    case TColumnKind::ckInteger:
      return "INTEGER";
    case TColumnKind::ckInt64:
      return "BIGINT";
    case TColumnKind::ckFloat:
      return "DOUBLE PRECISION";
    case TColumnKind::ckDateTime:
      return "TIMESTAMP";
    // Text leaves the switch, so the final return covers it.
    case TColumnKind::ckText:
      break;
  }
  return "TEXT";
}
