#pragma once
// The database connection and query layer: one interface over an embedded
// SQLite file and a shared PostgreSQL server. Statements are program text
// with "?" placeholders; every value travels beside it as a bound parameter,
// so no value from outside can change what a statement does. Results are read
// whole into memory: the first, next and row count of a keyset cursor, fields
// by name without regard to letter case, Null for SQL NULL. Texts are UTF-8.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"
#include "platform/Variant.h"

// What the database reports: a failed statement, a lost connection, a file
// or server that cannot be opened. The message never holds a bound value.
WB_DECLARE_EXCEPTION(EDatabaseError, Exception);

using TSQLParams = std::vector<TVariant>;

// How statements are written for a backend. The Oracle form exists only as
// text (the order system's own statements); nothing here connects to it.
enum class TSQLDialect { sdSQLite, sdPostgreSQL, sdOracle };

// True for a plain identifier: a letter or "_", then letters, digits and "_".
bool IsPlainSQLIdentifier(std::string_view name);
// Raises EDatabaseError "Invalid SQL identifier ..." for anything else: table,
// column, alias and sequence names enter statements only after this check.
const std::string& CheckSQLIdentifier(const std::string& name);

// Calls Found for every "?" outside quoted texts and quoted names, in order;
// what it returns replaces the "?". Answers the number of placeholders.
size_t ReplaceSQLPlaceholders(std::string_view text, std::string& out,
                              const std::function<std::string(size_t index)>& found);

// Raises EDatabaseError for a text parameter that holds a NUL character or
// is no valid UTF-8, naming its place: one backend cut such a text at the NUL
// or refused the bytes while the other kept them, so both refuse it here.
void CheckSQLTextParams(const TSQLParams& params);

// The statement that gives the next key of a sequence as the field IDENTITY.
// Raises EDatabaseError when Sequence is no plain identifier.
std::string NextKeyStatement(TSQLDialect dialect, const std::string& sequence, TSQLParams& params);
// Creates the key sequence when it does not exist (the embedded database
// keeps its sequences in one table of its own).
std::string CreateSequenceStatement(TSQLDialect dialect, const std::string& sequence);

// The rows of a SELECT.
class TDBResult {
 public:
  TDBResult(std::vector<std::string> fieldNames, std::vector<std::vector<TVariant>> rows);

  int32_t RecordCount() const { return static_cast<int32_t>(rows_.size()); }
  int32_t FieldCount() const { return static_cast<int32_t>(names_.size()); }
  const std::string& FieldName(int32_t index) const { return names_.at(static_cast<size_t>(index)); }

  void First() { row_ = 0; }
  void Next() {
    if (row_ < rows_.size()) ++row_;
  }
  bool Eof() const { return row_ >= rows_.size(); }

  // The field of the current row, the name compared without regard to letter
  // case; nullptr when there is no such field or no current row.
  const TVariant* FindField(std::string_view name) const;
  // As FindField; EDatabaseError "Field '<name>' not found" otherwise.
  const TVariant& FieldByName(std::string_view name) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<TVariant>> rows_;
  size_t row_ = 0;
};

class TDBConnection : public TObject {
 public:
  virtual TSQLDialect Dialect() const = 0;
  virtual bool Connected() const = 0;
  virtual void Close() = 0;

  // Runs a statement without result; answers the number of rows it changed.
  virtual int64_t Execute(const std::string& sql, const TSQLParams& params) = 0;
  // Runs a statement with result.
  virtual std::unique_ptr<TDBResult> Open(const std::string& sql, const TSQLParams& params) = 0;

  // True when the table exists (the name compared as the database folds it).
  virtual bool TableExists(const std::string& table) = 0;
  // The column type of the schema for a kind of value.
  enum class TColumnKind { ckText, ckInteger, ckInt64, ckFloat, ckDateTime };
  // Both backends take the same standard type names, so one table serves them.
  virtual std::string ColumnType(TColumnKind kind) const;

  // Statements between Begin and Commit take effect together; Rollback
  // undoes them.
  void BeginTransaction() { Execute("BEGIN", {}); }
  void Commit() { Execute("COMMIT", {}); }
  void Rollback() { Execute("ROLLBACK", {}); }
};

// Opens (and creates) an SQLite file. The name is always a file name, never
// a URI. Raises EDatabaseError when the file cannot be opened.
std::unique_ptr<TDBConnection> OpenSQLiteConnection(const std::string& fileName);
// Connects to a PostgreSQL server with a libpq connection text ("host=...
// dbname=..." or a postgresql:// URI). A password in the text is refused:
// the password comes from libpq's password file. Raises EDatabaseError.
std::unique_ptr<TDBConnection> OpenPostgreSQLConnection(const std::string& connectionText);
