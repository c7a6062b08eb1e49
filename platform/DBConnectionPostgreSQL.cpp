// The server backend of the database layer: PostgreSQL through libpq.

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "platform/DBConnection.h"
#include "platform/DateText.h"
#include "platform/NumberText.h"

namespace {

// Type identifiers of the server's built-in types.
constexpr Oid kBoolOid = 16, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26, kFloat4Oid = 700,
              kFloat8Oid = 701, kNumericOid = 1700, kDateOid = 1082, kTimestampOid = 1114, kTimestampTzOid = 1184;

// By default libpq prints server notices to stderr; this processor drops them instead.
void IgnoreNotice(void*, const char*) {}

std::string ParamText(const TVariant& v) {
  switch (v.VarType()) {
    case TVarType::varBoolean:
      return v.AsBoolean() ? "1" : "0";
    case TVarType::varDouble: {
      char text[64];
      // Without a given precision, to_chars writes the shortest text that reads back as the same
      // double, with a decimal point whatever the locale: 0.1 goes out as "0.1".
      auto [end, ec] = std::to_chars(text, text + sizeof text, v.AsDouble());
      return ec == std::errc() ? std::string(text, end) : v.AsString();
    }
    case TVarType::varDate:
      return DateTimeToISOText(v.AsDateTime(), /*withMilliseconds=*/true);
    default:
      return v.AsString();
  }
}

// Run asks for results in text form, so the column's type identifier picks the parser here. A
// number or date that does not parse leaves the switch and comes back as plain text rather than
// raising.
TVariant FieldValue(const PGresult* res, int row, int column) {
  // PQgetvalue gives an empty string for NULL as well, so without this test NULL and '' would look
  // alike.
  if (PQgetisnull(res, row, column)) return TVariant::Null();
  std::string text(PQgetvalue(res, row, column), static_cast<size_t>(PQgetlength(res, row, column)));
  switch (PQftype(res, column)) {
    case kBoolOid:
      // In text form the server writes a boolean as "t" or "f".
      return TVariant(text == "t");
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
      if (auto n = ParseInt(text)) return TVariant(*n);
      break;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
      if (auto n = ParseFloat(text)) return TVariant(*n);
      break;
    case kDateOid:
    case kTimestampOid:
    case kTimestampTzOid: {
      TDateTime date;
      // A time zone suffix is not part of the value the program stores.
      std::string plain = text.substr(0, text.find_first_of("+", 10));
      if (ISOTextToDateTime(plain, date)) return date;
      break;
    }
    default:
      break;
  }
  return TVariant(std::move(text));
}

// The primary message only: the detail lines of some errors quote row values.
std::string ResultError(const PGresult* res, PGconn* conn) {
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (primary && *primary) return primary;
  // With no result, or one that carries no primary field, the connection's last message serves.
  // libpq ends it with a line break, which the loop below cuts off.
  const char* message = PQerrorMessage(conn);
  std::string text = message ? message : "Unknown database error";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Frees the result on each way out of Execute and Open, also when converting a row throws.
struct TResultGuard {
  PGresult* res;
  ~TResultGuard() { PQclear(res); }
};

// Owns one libpq connection. Execute and Open both go through Run, which turns failures into
// EDatabaseError; conn_ is null once the connection is closed.
class TPostgreSQLConnection : public TDBConnection {
 public:
  explicit TPostgreSQLConnection(const std::string& connectionText) {
    char* error = nullptr;
    // Parsing contacts no server, so a connection text that holds a password is refused before
    // anything is sent.
    PQconninfoOption* options = PQconninfoParse(connectionText.c_str(), &error);
    if (!options) {
      std::string message = error ? error : "invalid connection text";
      PQfreemem(error);
      throw EDatabaseError("Invalid PostgreSQL connection text: " + message);
    }
    bool hasPassword = false;
    // The array ends with an entry whose keyword is null. Options not given have a null val, and
    // an empty password counts as none.
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) hasPassword = true;
    PQconninfoFree(options);
    if (hasPassword)
      throw EDatabaseError(
          "The PostgreSQL connection text must not hold a password: keep it in the password file (~/.pgpass)");
    conn_ = PQconnectdb(connectionText.c_str());
    // PQconnectdb returns an object even when connecting fails. Its message must be read before
    // Close releases it, and Close is called here because a constructor that throws gets no
    // destructor call.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? ResultError(nullptr, conn_) : "out of memory";
      Close();
      throw EDatabaseError("Unable to connect to the PostgreSQL server: " + message);
    }
    PQsetNoticeProcessor(conn_, &IgnoreNotice, nullptr);
    PQsetErrorVerbosity(conn_, PQERRORS_TERSE);
    if (PQsetClientEncoding(conn_, "UTF8") != 0) {
      Close();
      throw EDatabaseError("The PostgreSQL server does not take UTF-8 texts");
    }
  }
  ~TPostgreSQLConnection() override { Close(); }

  TSQLDialect Dialect() const override { return TSQLDialect::sdPostgreSQL; }
  // PQstatus reports the last state libpq knows and sends nothing, so a lost server shows only
  // after a call has failed.
  bool Connected() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
  void Close() override {
    // Clearing conn_ afterwards lets Close run again, as the destructor does, without finishing
    // the connection twice.
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
  }

  int64_t Execute(const std::string& sql, const TSQLParams& params) override {
    TResultGuard res{Run(sql, params)};
    const char* changed = PQcmdTuples(res.res);
    // PQcmdTuples gives "3" after an UPDATE of three rows but an empty text after a statement such
    // as CREATE TABLE, which counts as 0.
    auto n = changed && *changed ? ParseInt(changed) : std::nullopt;
    return n ? *n : 0;
  }

  std::unique_ptr<TDBResult> Open(const std::string& sql, const TSQLParams& params) override {
    TResultGuard res{Run(sql, params)};
    int columns = PQnfields(res.res), count = PQntuples(res.res);
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) names.emplace_back(PQfname(res.res, c));
    // All rows are copied out before the guard frees the PGresult, so the returned TDBResult does
    // not depend on it or on the connection.
    std::vector<std::vector<TVariant>> rows(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
      rows[static_cast<size_t>(r)].reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) rows[static_cast<size_t>(r)].push_back(FieldValue(res.res, r, c));
    }
    return std::make_unique<TDBResult>(std::move(names), std::move(rows));
  }

  // The server folds unquoted names to lower case, so a table created as Orders is stored as
  // orders and lower(?) finds it. Only the current schema is searched.
  bool TableExists(const std::string& table) override {
    return Open(
               "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND "
               "table_name = lower(?)",
               {table})
               ->RecordCount() > 0;
  }

 private:
  // The caller frees the result; errors raise.
  PGresult* Run(const std::string& sql, const TSQLParams& params) {
    if (!conn_) throw EDatabaseError("The database connection is closed");
    std::string text;
    // libpq numbers parameters from $1, so "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    size_t count = ReplaceSQLPlaceholders(sql, text, [](size_t i) { return "$" + std::to_string(i + 1); });
    if (count != params.size())
      throw EDatabaseError("The statement takes " + std::to_string(count) + " parameters, " +
                           std::to_string(params.size()) + " given");
    CheckSQLTextParams(params);
    // Sized once and never grown: pointers holds addresses inside these strings, which a
    // reallocation could move.
    std::vector<std::string> values(params.size());
    std::vector<const char*> pointers(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      // The pointer stays null, which libpq sends as SQL NULL.
      if (params[i].IsNull() || params[i].IsEmpty()) continue;
      values[i] = ParamText(params[i]);
      pointers[i] = values[i].c_str();
    }
    // Text parameters of unknown type: the server gives each the type its
    // place in the statement asks for.
    PGresult* res = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, pointers.data(),
                                 nullptr, nullptr, 0);
    // PQexecParams can return null, for instance when memory runs out, and that is handled as a
    // fatal error. COMMAND_OK stands for statements without rows, TUPLES_OK for those that return
    // a row set, even an empty one.
    ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      std::string message = ResultError(res, conn_);
      PQclear(res);
      throw EDatabaseError(message);
    }
    return res;
  }

  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<TDBConnection> OpenPostgreSQLConnection(const std::string& connectionText) {
  return std::make_unique<TPostgreSQLConnection>(connectionText);
}
