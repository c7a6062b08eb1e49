// The embedded backend of the database layer: one SQLite file.

#include <sqlite3.h>

#include <cstring>

#include "platform/DBConnection.h"
#include "platform/DateText.h"
#include "platform/Reflection.h"

namespace {

// SQLite has no date type of its own, so the declared column type decides whether a text is read
// as a date. It is null for expressions, so a date from max(...) stays text.
bool IsDateTimeType(const char* declared) {
  if (!declared) return false;
  std::string_view type(declared);
  return SameName(type, "TIMESTAMP") || SameName(type, "DATETIME") || SameName(type, "DATE");
}

// Holds one prepared statement for the length of a call: construct, Bind, then Run. The destructor
// finalizes it on each way out, also when Bind or Run throws.
class TSQLiteStatement {
 public:
  TSQLiteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK)
      throw EDatabaseError(sqlite3_errmsg(db));
    // Preparing succeeds with a null statement when the text holds only blanks or a comment.
    if (!stmt_) throw EDatabaseError("Empty statement");
    // One statement per call, as the server backend runs them.
    for (; tail && *tail; ++tail)
      if (*tail != ' ' && *tail != '\n' && *tail != '\r' && *tail != '\t' && *tail != ';') {
        // The destructor does not run when the constructor throws, so the statement is finalized
        // here. "DELETE FROM T; " passes, while any other character after the first statement,
        // even a comment, ends up here.
        sqlite3_finalize(stmt_);
        throw EDatabaseError("More than one statement in one call");
      }
  }
  ~TSQLiteStatement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same statement a second time.
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

  void Bind(const TSQLParams& params) {
    if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt_)) != params.size())
      throw EDatabaseError("The statement takes " + std::to_string(sqlite3_bind_parameter_count(stmt_)) +
                           " parameters, " + std::to_string(params.size()) + " given");
    CheckSQLTextParams(params);
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite counts parameters from 1.
      int index = static_cast<int>(i) + 1;
      const TVariant& v = params[i];
      int rc = SQLITE_OK;
      switch (v.VarType()) {
        case TVarType::varEmpty:
        case TVarType::varNull:
          rc = sqlite3_bind_null(stmt_, index);
          break;
        case TVarType::varBoolean:
          // SQLite has no boolean storage class, so the value is kept as 0 or 1 and Column reads
          // it back as an integer.
          rc = sqlite3_bind_int(stmt_, index, v.AsBoolean() ? 1 : 0);
          break;
        case TVarType::varInteger:
          rc = sqlite3_bind_int64(stmt_, index, v.AsInt64());
          break;
        case TVarType::varDouble:
          rc = sqlite3_bind_double(stmt_, index, v.AsDouble());
          break;
        case TVarType::varDate: {
          std::string text = DateTimeToISOText(v.AsDateTime(), /*withMilliseconds=*/true);
          // SQLITE_TRANSIENT makes SQLite take its own copy, needed because text is gone at the
          // end of this case, before the statement is stepped.
          rc = sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
          break;
        }
        case TVarType::varString: {
          std::string text = v.AsString();
          rc = sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
          break;
        }
      }
      if (rc != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(db_));
    }
  }

  // Steps to the end; rows are kept when Rows is given.
  void Run(std::vector<std::string>* names, std::vector<std::vector<TVariant>>* rows) {
    int columns = sqlite3_column_count(stmt_);
    // The names are taken before the first step, so a query without rows still reports its
    // columns.
    if (names)
      for (int c = 0; c < columns; ++c) names->emplace_back(sqlite3_column_name(stmt_, c));
    for (;;) {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_DONE) return;
      if (rc != SQLITE_ROW) throw EDatabaseError(sqlite3_errmsg(db_));
      // Execute passes no row store, yet the statement is still stepped to the end, so its work
      // completes even if it returns rows.
      if (!rows) continue;
      std::vector<TVariant>& row = rows->emplace_back();
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) row.push_back(Column(c));
    }
  }

 private:
  TVariant Column(int c) {
    // The storage class of each value decides, not the column's type, since SQLite may hold
    // different classes in one column.
    switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_NULL:
        return TVariant::Null();
      case SQLITE_INTEGER:
        return TVariant(static_cast<int64_t>(sqlite3_column_int64(stmt_, c)));
      case SQLITE_FLOAT:
        return TVariant(sqlite3_column_double(stmt_, c));
      default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        // The length is asked for after sqlite3_column_text, because that call may convert the
        // value and change its size. A null pointer, as for an empty blob, becomes an empty
        // string.
        std::string value(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
        TDateTime date;
        // Text in a date column that is not in the ISO form is returned unchanged as text.
        if (IsDateTimeType(sqlite3_column_decltype(stmt_, c)) && ISOTextToDateTime(value, date)) return date;
        return TVariant(std::move(value));
      }
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Owns the database handle. Execute and Open get it through Db(), which raises once the connection
// is closed, and each prepares a fresh statement.
class TSQLiteConnection : public TDBConnection {
 public:
  explicit TSQLiteConnection(const std::string& fileName) {
    // A name that begins with "file:" would be taken as a URI by a library
    // built to allow them everywhere; a path prefix keeps it a file name.
    std::string path = fileName.empty() || fileName[0] == '/' ? fileName : "./" + fileName;
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      // SQLite usually gives a handle even when opening fails. It holds the message, so that is
      // copied before the handle is closed; with no handle the text comes from the code alone.
      std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw EDatabaseError("Unable to open the database file " + fileName + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another workstation program may be writing: wait for it rather than fail.
    sqlite3_busy_timeout(db_, 15000);
  }
  ~TSQLiteConnection() override { Close(); }

  TSQLDialect Dialect() const override { return TSQLDialect::sdSQLite; }
  bool Connected() const override { return db_ != nullptr; }
  void Close() override {
    // Closing a null handle does nothing, so Close may be called repeatedly and again by the
    // destructor.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  int64_t Execute(const std::string& sql, const TSQLParams& params) override {
    TSQLiteStatement stmt(Db(), sql);
    stmt.Bind(params);
    stmt.Run(nullptr, nullptr);
    // Read after Run has finished the statement. For an INSERT, UPDATE or DELETE it counts the
    // rows changed directly, not those changed by triggers.
    return sqlite3_changes64(db_);
  }

  std::unique_ptr<TDBResult> Open(const std::string& sql, const TSQLParams& params) override {
    TSQLiteStatement stmt(Db(), sql);
    stmt.Bind(params);
    std::vector<std::string> names;
    std::vector<std::vector<TVariant>> rows;
    // Rows are copied in full, so the statement can be finalized on return and an unread result
    // holds no lock on the file.
    stmt.Run(&names, &rows);
    return std::make_unique<TDBResult>(std::move(names), std::move(rows));
  }

  bool TableExists(const std::string& table) override {
    // Both sides are lowered, so the case used at creation does not matter. A view of that name
    // does not count.
    return Open("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)", {table})->RecordCount() >
           0;
  }

 private:
  sqlite3* Db() const {
    if (!db_) throw EDatabaseError("The database connection is closed");
    return db_;
  }
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<TDBConnection> OpenSQLiteConnection(const std::string& fileName) {
  return std::make_unique<TSQLiteConnection>(fileName);
}
