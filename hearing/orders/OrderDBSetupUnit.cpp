/*
 * Reads the order database settings, opens the SQLite or PostgreSQL connection they name and
 * brings its schema up before handing the connection out. The schema is derived rather than
 * written out: CreateOrderDBSchema makes an empty record of each listed class, and
 * CreateTableStatement turns that record's published properties into columns. A new table
 * therefore starts with its class in OrderDBTableClasses. ConnectOrderDB runs the whole path and
 * installs the result as the order connection.
 */
#include "hearing/orders/OrderDBSetupUnit.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "platform/Reflection.h"
#include "platform/Registry.h"

namespace {

// The server-wide advisory lock that orders schema creation ("ORDERSCH").
constexpr int64_t kSchemaLockKey = 0x4F52444552534348;

TDBConnection::TColumnKind ColumnKind(const TPropInfo& prop) {
  using K = TDBConnection::TColumnKind;
  switch (prop.Kind) {
    case TTypeKind::tkInteger:
      return K::ckInteger;
    case TTypeKind::tkInt64:
      return K::ckInt64;
    case TTypeKind::tkFloat:
      // A date-time is a float property too; only FloatType tells the two apart.
      return prop.FloatType == TFloatType::ftDateTime ? K::ckDateTime : K::ckFloat;
    default:
      // Texts, enumerations by name, Booleans as T or F.
      return K::ckText;
  }
}

}  // namespace

// The order of the classes has no effect on the schema, because CreateTableStatement writes no
// foreign keys that would need another table first.
std::vector<const TClassInfo*> OrderDBTableClasses() {
  return {&THNItem_HAParameterGroup::StaticClassInfo(),
          &THNItem_HAParameter::StaticClassInfo(),
          &THNItem_Shape::StaticClassInfo(),
          &THNItem_Soundbore::StaticClassInfo(),
          &THNItem_Clinic::StaticClassInfo(),
          &THNItem_Person::StaticClassInfo(),
          &THNItem_Journal::StaticClassInfo(),
          &THNItem_Vent::StaticClassInfo(),
          &THNItem_HAClass::StaticClassInfo(),
          &THNItem_Manufacturer::StaticClassInfo(),
          &THNItem_HAIDType::StaticClassInfo(),
          &THNItem_Colors::StaticClassInfo(),
          &THNItem_Phone::StaticClassInfo(),
          &THNItem_Wax::StaticClassInfo(),
          &THNItem_OptionalComponent::StaticClassInfo(),
          &THNItem_Electronics::StaticClassInfo(),
          &THNItem_HAidSize::StaticClassInfo(),
          &THNItem_Batch::StaticClassInfo(),
          &THNItem_StatusEar::StaticClassInfo(),
          &THNItem_Ear::StaticClassInfo(),
          &THNItem_EarOptionalComponent::StaticClassInfo()};
}

// For a table T with key ID and a text column Name this gives CREATE TABLE IF NOT EXISTS T (ID
// type NOT NULL, Name type, PRIMARY KEY (ID)). A table that exists already is left as it is, so a
// property added to its class later gets no column from here.
std::string CreateTableStatement(const TniDBItem& record, const TDBConnection& connection) {
  std::string key = CheckSQLIdentifier(record.KeyFieldName());
  std::string sql = "CREATE TABLE IF NOT EXISTS " + CheckSQLIdentifier(record.TableName()) + " (";
  for (const std::string& column : record.ColumnNames(/*includeKey=*/true))
    sql += CheckSQLIdentifier(column) + " " +
           connection.ColumnType(ColumnKind(*record.ClassType()->FindProperty(column))) +
           (column == key ? " NOT NULL" : "") + ", ";
  return sql + "PRIMARY KEY (" + key + "))";
}

void CreateOrderDBSchema(TDBConnection& connection) {
  connection.BeginTransaction();
  try {
    // Workstations that find an empty server database at the same moment
    // would each create the tables, and the server refuses all but the first
    // with a unique violation in its catalog. The lock, held until the
    // transaction ends, lets one make them and the others find them made.
    if (connection.Dialect() == TSQLDialect::sdPostgreSQL)
      connection.Execute("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")", {});
    for (const TClassInfo* cls : OrderDBTableClasses()) {
      std::unique_ptr<TObject> made = cls->Create();
      // A listed class that is not a THNItem raises std::bad_cast here, and the handler below
      // rolls everything back.
      auto& record = dynamic_cast<THNItem&>(*made);
      connection.Execute(CreateTableStatement(record, connection), {});
      std::string sequence = record.GetSequenceName();
      if (!sequence.empty()) connection.Execute(CreateSequenceStatement(connection.Dialect(), sequence), {});
    }
    connection.Commit();
  } catch (...) {
    try {
      connection.Rollback();
    } catch (const std::exception&) {
      // The first error is the one to report.
    }
    // The inner handler has ended by now, so this rethrows the error that stopped the creation,
    // not one from Rollback.
    throw;
  }
}

std::unique_ptr<TDBConnection> OpenOrderDBFromSettings(const std::string& editionKey) {
  // These stay empty when the settings key cannot be opened, which leads to SQLite with the
  // default file.
  std::string backend, file, connectionText;
  TRegistry settings;
  if (settings.OpenKeyReadOnly("SOFTWARE\\Quorin\\" + editionKey + "\\OrderDatabase")) {
    backend = settings.ReadString("Backend");
    file = settings.ReadString("SQLiteFile");
    connectionText = settings.ReadString("PostgreSQLConnection");
  }
  std::unique_ptr<TDBConnection> connection;
  if (SameName(backend, "PostgreSQL")) {
    connection = OpenPostgreSQLConnection(connectionText);
  } else if (backend.empty() || SameName(backend, "SQLite")) {
    if (file.empty()) {
      // With an error code the call does not raise for a folder it cannot create; opening the file
      // comes next either way.
      std::error_code ec;
      std::filesystem::create_directories(GetDataRootDir(), ec);
      // The folder text must end in a separator for this to name a file inside it.
      file = GetDataRootDir() + "Orders.db";
    }
    connection = OpenSQLiteConnection(NativePath(file));
  } else {
    // A misspelt backend stops here instead of falling back to SQLite and a different database.
    throw EDatabaseError("Unknown order database backend \"" + TextExcerpt(backend) + "\"");
  }
  CreateOrderDBSchema(*connection);
  return connection;
}

// The argument is complete before the call, so a failed opening or schema creation leaves the
// current order connection in place.
void ConnectOrderDB(const std::string& editionKey) { SetOrderDBConnection(OpenOrderDBFromSettings(editionKey)); }
