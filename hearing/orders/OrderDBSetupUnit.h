#pragma once
// Making the order database: its schema from the record classes, and the
// connection that the settings name.
//
// Settings, below SOFTWARE\Quorin\<edition>\OrderDatabase of the per-user
// store: "Backend" ("SQLite", the default, or "PostgreSQL"), "SQLiteFile"
// (default: Orders.db in the user's data folder, created on first use) and
// "PostgreSQLConnection" (a libpq connection text without password; the
// password comes from libpq's password file).

#include <memory>
#include <string>
#include <vector>

#include "platform/DBConnection.h"

class TClassInfo;
class TniDBItem;

// The record classes of the order database's tables.
std::vector<const TClassInfo*> OrderDBTableClasses();
// The CREATE TABLE statement of a record class for a connection's backend.
std::string CreateTableStatement(const TniDBItem& record, const TDBConnection& connection);
// Creates the tables and key sequences that are missing, all or nothing.
void CreateOrderDBSchema(TDBConnection& connection);

// Opens the order database that the edition's settings name and creates its
// schema where it is missing. Raises EDatabaseError.
std::unique_ptr<TDBConnection> OpenOrderDBFromSettings(const std::string& editionKey);
// The same, made the process-wide order connection.
void ConnectOrderDB(const std::string& editionKey);
