// The order tables on a real database: SQLite files that the program makes
// and a throwaway PostgreSQL server.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/orders/OrderDBSetupUnit.h"
#include "platform/Registry.h"
#include "support/ErrorText.h"
#include "support/PostgreSQLServer.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Pasted into a statement, this text would end the string and drop the table. It serves as a name,
// a comment and a search value, so both writing and reading have to pass it as a bound parameter.
const std::string kInjection = "x'); DROP TABLE Ear;--";

// Makes the connection the order records use for the scope.
class TOrderConnection {
 public:
  // The schema is made while the connection is still owned here. If that throws, the process-wide
  // connection has not been touched.
  explicit TOrderConnection(std::unique_ptr<TDBConnection> connection) {
    CreateOrderDBSchema(*connection);
    SetOrderDBConnection(std::move(connection));
  }
  // The connection is process-wide, so it is cleared to let the next test start without one.
  ~TOrderConnection() { SetOrderDBConnection(nullptr); }
  TDBConnection& operator*() const { return *OrderDBConnection(); }
};

// Patients, orders and ears written with sequence keys come back as trees.
void CheckOrders(TDBConnection& db) {
  // The clinic brings its own key and is written through its insert statement. Persons, journals
  // and ears below use Insert, which draws the key from a sequence.
  THNItem_Clinic clinic;
  clinic.ClinicID = "C1";
  clinic.Name = "Słoneczna Klinika";
  // A recognisable value that the error messages further down must not contain.
  clinic.ZipPassword = "zip-secret-1";
  clinic.ExecSQL(clinic.InsertStatement());

  THNItem_StatusEar status;
  status.StatusID = 4;
  status.StatusText = "Scanned";
  status.IsActive = hnTrue;
  status.ExecSQL(status.InsertStatement());

  struct {
    const char* name;
    const char* extID;
  } patients[] = {{"Příliš žluťoučký kůň", "A17"}, {"Zażółć O'Neil", "B2"}, {kInjection.c_str(), "C3"}};
  std::vector<std::string> earIDs;
  for (const auto& p : patients) {
    THNItem_Person person;
    person.Name = p.name;
    person.ClinicID = "C1";
    // Insert fills in PersonID, which the journal needs, just as the ears need the journal's key.
    // The records must be written in this order.
    person.Insert();
    EXPECT_FALSE(person.PersonID.empty());
    THNItem_Journal journal;
    journal.PersonID = person.PersonID;
    journal.JournalExtID = p.extID;
    journal.Comments = p.name;
    journal.ShipToPatient = hnTrue;
    journal.Insert();
    for (TEarSide side : {esLeft, esRight}) {
      THNItem_Ear ear;
      ear.JournalID = journal.JournalID;
      ear.SetSide(side);
      // Only the left ears have a status row; the right ones point nowhere.
      ear.StatusID = side == esLeft ? 4 : 0;
      // An empty key is stored as NULL and read back as an empty string.
      ear.VentID = "";
      ear.Insert();
      earIDs.push_back(ear.EarID);
    }
  }
  std::sort(earIDs.begin(), earIDs.end());
  // std::unique only finds neighbours that are equal, hence the sort before it. If it returns the
  // end, the six keys are all different.
  EXPECT_EQ(std::unique(earIDs.begin(), earIDs.end()), earIDs.end());
  EXPECT_TRUE(db.TableExists("Ear"));

  // The list needs the class info to know which records to make, and the derived type supplies the
  // caption.
  struct TEars : THNItemList {
    TEars() : THNItemList(THNItem_Ear::StaticClassInfo()) {}
    std::string GetCaption() const override { return "Ears"; }
  } ears;
  // The first text names the records to fetch along with each ear: a colon leads on to a further
  // record and (+) marks an outer join. The values are bound to the question marks in order.
  ears.SelectText("Journal:Person,StatusEar(+),Vent(+)", "Journal:JournalExtID = ? AND Side = ?", {"A17", "esLeft"},
                  "EarID");
  ASSERT_EQ(ears.Count(), 1);
  auto* left = static_cast<THNItem_Ear*>(ears.Items(0));
  EXPECT_EQ(left->Side, esLeft);
  ASSERT_NE(left->Journal, nullptr);
  ASSERT_NE(left->Journal->Person, nullptr);
  EXPECT_EQ(left->Journal->Person->Name, "Příliš žluťoučký kůň");
  EXPECT_EQ(left->Journal->ShipToPatient, hnTrue);
  EXPECT_EQ(left->Journal->AllowChanges, hnFalse);
  EXPECT_EQ(left->Journal->Person->Clinic, nullptr);  // not asked for
  ASSERT_NE(left->StatusEar, nullptr);
  EXPECT_EQ(left->StatusEar->StatusText, "Scanned");
  EXPECT_EQ(left->Vent, nullptr);  // empty VentID: no joined record
  // This field was never set before Insert, so its default must have been written and read back.
  EXPECT_EQ(left->IntegratedTelecoil, ynb_Both);
  EXPECT_EQ(left->VentID, "");
  EXPECT_EQ(left->WaxMatrixString, THNItem_Ear().WaxMatrixString);
  // The comparison journal is created later than the stored one, so the dates can only be close,
  // not equal.
  EXPECT_NEAR(left->Journal->CreateDate.Value, THNItem_Journal().CreateDate.Value, 1.0);

  // Sides are stored as text, and "esRight" sorts after "esLeft", so descending order puts the
  // right ear first.
  ears.Select({"Journal"}, "Journal:JournalExtID = ?", {"A17"}, {"Side DESC"});
  ASSERT_EQ(ears.Count(), 2);
  EXPECT_EQ(static_cast<THNItem_Ear*>(ears.Items(0))->Side, esRight);
  EXPECT_EQ(static_cast<THNItem_Ear*>(ears.Items(0))->Journal->JournalExtID, "A17");

  // Apostrophes, Polish and the injection text are stored as they are.
  ears.Select({"Journal:Person"}, "Journal:Person:Name = ?", {kInjection}, {});
  ASSERT_EQ(ears.Count(), 2);
  EXPECT_EQ(static_cast<THNItem_Ear*>(ears.Items(0))->Journal->Comments, kInjection);
  ears.Select({"Journal"}, "Journal:Comments = ?", {"Zażółć O'Neil"}, {"EarID"});
  EXPECT_EQ(ears.Count(), 2);
  // The table has now survived the injection text both as stored data and as a search value.
  EXPECT_TRUE(db.TableExists("Ear"));

  // Written back by key.
  left = static_cast<THNItem_Ear*>(ears.Items(1));
  left->LockedBy = "operator 2";
  left->Urgent = hnTrue;
  // The query that follows finds exactly one ear with this lock, so the update reached one row and
  // not the whole table.
  left->Update();
  // The caller gives the statement from FROM onwards and the list adds the columns. No joins are
  // requested, so Journal stays null.
  ears.SelectTail("FROM Ear WHERE Ear.LockedBy = ?", {"operator 2"});
  ASSERT_EQ(ears.Count(), 1);
  EXPECT_EQ(static_cast<THNItem_Ear*>(ears.Items(0))->Urgent, hnTrue);
  EXPECT_EQ(static_cast<THNItem_Ear*>(ears.Items(0))->Journal, nullptr);
  // A query without matches also has to drop the row left from the previous one.
  ears.SelectTail("FROM Ear WHERE Ear.LockedBy = ?", {"nobody"});
  EXPECT_EQ(ears.Count(), 0);

  // A right ear's missing status row: the outer join gives NULL columns.
  EXPECT_EQ(ErrorOf([&] { ears.Select({"StatusEar(+)"}, "Side = ?", {"esRight"}, {}); }).substr(0, 40),
            "Unable to read value of StatusEar.Status");

  // Failing statements name the statement, never the values.
  std::string error = ErrorOf([&] { ears.SelectTail("FROM Ear WHERE Ear.NoSuchColumn = ?", {"zip-secret-1"}); });
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the message.
  EXPECT_EQ(error.rfind("Database error: ", 0), 0u) << error;
  EXPECT_NE(error.find("\n\rwhile executing SQL: \n\rSELECT Ear.EarID AS Ear__EarID"), std::string::npos) << error;
  EXPECT_NE(error.find("NoSuchColumn = ?"), std::string::npos);
  EXPECT_EQ(error.find("zip-secret-1"), std::string::npos) << error;
  // The copy includes the key "C1", so inserting it violates the primary key.
  THNItem_Clinic duplicate;
  duplicate.Assign(clinic);
  error = ErrorOf([&] { duplicate.ExecSQL(duplicate.InsertStatement()); });
  // Makes sure the insert failed at all. Without this line the search for the value below would
  // also pass on "(no error)".
  EXPECT_NE(error, "(no error)");
  EXPECT_EQ(error.find("zip-secret-1"), std::string::npos) << error;

  THNItem_Vent vent;
  // A vent has no sequence to draw its key from. The statement for the next key therefore has
  // nothing in front of ".nextval" and fails, and the error carries that statement.
  EXPECT_EQ(ErrorOf([&] { vent.Insert(); }).substr(0, 16), "Database error: ");
  EXPECT_NE(ErrorOf([&] { vent.Insert(); }).find("SELECT .nextval AS IDENTITY FROM dual"), std::string::npos);
}

}  // namespace

TEST(OrderDatabase, SQLiteFile) {
  TTempDir dir;
  std::string file = dir.File("orders.db");
  {
    // The inner scope closes the connection before the sqlite3 program opens the same file.
    TOrderConnection db(OpenSQLiteConnection(file));
    CheckOrders(*db);
    // The schema is made once; making it again changes nothing.
    CreateOrderDBSchema(*db);
  }
  // Everything up to here has already run, so without the tool only the view from outside the
  // program is skipped.
  if (!testsupport::HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  EXPECT_EQ(
      testsupport::RunCommand("sqlite3 '" + file + "' \"SELECT Name FROM Person ORDER BY CAST(PersonID AS INTEGER)\""),
      "Příliš žluťoučký kůň\nZażółć O'Neil\n" + kInjection + "\n");
  // The keys are text, so the cast is needed to put 2 before 10. The first two ears belong to the
  // first patient, left then right, and the 1 at the end confirms that the empty VentID became
  // NULL.
  EXPECT_EQ(testsupport::RunCommand("sqlite3 '" + file +
                                    "' \"SELECT Side, IsClosed, VentID IS NULL FROM Ear JOIN "
                                    "Journal USING (JournalID) ORDER BY CAST(EarID AS INTEGER) LIMIT 2\""),
            "esLeft|F|1\nesRight|F|1\n");
  // Three patients with two ears each.
  EXPECT_EQ(testsupport::RunCommand("sqlite3 '" + file + "' \"SELECT COUNT(*) FROM Ear\""), "6\n");
}

TEST(OrderDatabase, PostgreSQLServer) {
  auto& server = testsupport::SharedPostgreSQLServer();
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  {
    // CheckOrders writes the clinic with a fixed key, so it can run only once on a given database.
    TOrderConnection db(OpenPostgreSQLConnection(server.ConnectionText()));
    CheckOrders(*db);
  }
  // Two workstations inserting at once get distinct keys.
  std::vector<std::string> keys[2];
  // Each worker writes only to its own key list, and the lists are read after both threads have
  // been joined, so no lock is needed.
  std::thread workers[2];
  for (int w = 0; w < 2; ++w)
    workers[w] = std::thread([&, w] {
      auto db = OpenPostgreSQLConnection(server.ConnectionText());
      for (int i = 0; i < 25; ++i) {
        THNItem_Person person;
        person.Connection = db.get();
        person.Name = "worker " + std::to_string(w);
        // Records of the order tables run on the process-wide connection;
        // a plain record on its own connection stands for another program.
        TSQLStatement next;
        // Drawing the key and inserting the row are separate statements. The keys still cannot
        // clash, because a PostgreSQL sequence never hands the same value to two sessions at once.
        next.Text = NextKeyStatement(db->Dialect(), "SEQ_PERSONID", next.Params);
        auto row = db->Open(next.Text, next.Params);
        row->First();
        person.PersonID = row->FieldByName("IDENTITY").AsString();
        TSQLStatement insert = person.InsertStatement();
        db->Execute(insert.Text, insert.Params);
        keys[w].push_back(person.PersonID);
      }
    });
  for (auto& t : workers) t.join();
  std::vector<std::string> all(keys[0]);
  all.insert(all.end(), keys[1].begin(), keys[1].end());
  std::sort(all.begin(), all.end());
  // Two workers with 25 keys each. The size is checked first, since lost keys would not show as
  // duplicates.
  EXPECT_EQ(all.size(), 50u);
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}

// A workstation in a process of its own: connects, says so on Ready, waits
// until Go is closed, makes the schema and reports "made" or the error on
// Report.
[[noreturn]] void SchemaWorkstation(const std::string& connectionText, int Ready, int Go, int Report) {
  std::string result;
  std::unique_ptr<TDBConnection> db;
  try {
    db = OpenPostgreSQLConnection(connectionText);
  } catch (const std::exception& e) {
    result = e.what();
  }
  // Ready even without a connection, so that the other one is not kept
  // waiting.
  char byte = 'r';
  // _exit is used throughout because this is a forked child: it must not run the parent's exit
  // handlers or flush buffers copied from it. The exit code tells which step failed.
  if (::write(Ready, &byte, 1) != 1) ::_exit(2);
  // Nothing is ever written to Go. The read blocks while a write end is open and returns 0 once
  // the last one is closed, which releases both children together.
  while (::read(Go, &byte, 1) > 0) {
  }
  // Without a connection, result still holds the connection error, and that is what gets reported.
  if (db) {
    try {
      CreateOrderDBSchema(*db);
      result = "made";
    } catch (const std::exception& e) {
      result = e.what();
    }
  }
  const ssize_t written = ::write(Report, result.data(), result.size());
  ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 3);
}

TEST(OrderDatabase, TwoWorkstationsMakeTheSchemaOfAnEmptyServerDatabaseAtOnce) {
  auto& server = testsupport::SharedPostgreSQLServer();
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  auto admin = OpenPostgreSQLConnection(server.ConnectionText());
  // The race exists only while the database is empty, so each round needs a new one.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The server is shared, so the process number and the round keep the names apart.
    const std::string name = "schema_race_" + std::to_string(::getpid()) + "_" + std::to_string(round);
    admin->Execute("CREATE DATABASE " + name, {});
    int ready[2], go[2], report[2][2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
      // The parent closes its write end right after the fork. The second child then does not
      // inherit the first one's pipe, and reading a report ends as soon as its own child has gone.
      ASSERT_EQ(::pipe(report[w]), 0);
      children[w] = ::fork();
      ASSERT_GE(children[w], 0);
      // The child has to close its copy of Go's write end, or it would wait for itself for ever.
      // It never returns from SchemaWorkstation, so it does not carry on with the test or destroy
      // the admin connection it inherited.
      if (children[w] == 0) {
        ::close(go[1]);
        SchemaWorkstation(server.ConnectionText(name), ready[1], go[0], report[w][1]);
      }
      ::close(report[w][1]);
    }
    ::close(ready[1]);
    ::close(go[0]);
    // Both are connected before either may start.
    char byte;
    // Each child sends one byte. The parent has closed its own write end, so if a child dies early
    // the read returns 0 and the loop ends instead of hanging.
    int connected = 0;
    while (connected < 2 && ::read(ready[0], &byte, 1) == 1) ++connected;
    EXPECT_EQ(connected, 2);
    ::close(go[1]);
    // The report is read to its end before waitpid, so a child cannot be stuck on a full pipe
    // while the parent waits for it.
    for (int w = 0; w < 2; ++w) {
      std::string result;
      char buffer[512];
      ssize_t n;
      while ((n = ::read(report[w][0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
      ::close(report[w][0]);
      int status = 0;
      ::waitpid(children[w], &status, 0);
      EXPECT_EQ(result, "made") << "workstation " << w;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "workstation " << w;
    }
    ::close(ready[0]);
    // A new connection confirms that the tables were really committed and are not just visible to
    // the child that made them.
    auto db = OpenPostgreSQLConnection(server.ConnectionText(name));
    EXPECT_TRUE(db->TableExists("EarOptionalComponent"));
  }
}

// Points a variable of the environment elsewhere for the scope.
class TEnvironmentValue {
 public:
  // The old value is copied into a string, because the pointer from getenv may no longer be valid
  // after setenv. The name is kept only as a pointer and must outlive the object; the callers pass
  // literals.
  TEnvironmentValue(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that did not exist before is removed again, not left behind as an empty one.
  ~TEnvironmentValue() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty means the variable was not set, which differs from being set to an empty text.
  std::optional<std::string> old_;
};

TEST(OrderDatabase, ConnectionFromSettings) {
  TTempDir dir;
  // Both folders lie inside the temporary one, so the test does not touch the user's own settings
  // or data. Declared after dir, the variables are restored before the folder goes away.
  TEnvironmentValue config("XDG_CONFIG_HOME", dir.File("config"));
  TEnvironmentValue data("WB_DATA_ROOT", dir.File("data"));
  // Without settings: a file in the user's data folder, made on first use.
  ConnectOrderDB("Scan");
  ASSERT_NE(OrderDBConnection(), nullptr);
  EXPECT_EQ(OrderDBConnection()->Dialect(), TSQLDialect::sdSQLite);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / "Orders.db"));
  EXPECT_TRUE(OrderDBConnection()->TableExists("EarOptionalComponent"));
  SetOrderDBConnection(nullptr);

  TRegistry settings;
  // The name passed to ConnectOrderDB is part of this key's path. The flag lets OpenKey create the
  // key, which does not exist yet.
  ASSERT_TRUE(settings.OpenKey("SOFTWARE\\Quorin\\Scan\\OrderDatabase", true));
  // No backend is set at this point, so a file name alone is enough to select SQLite.
  settings.WriteString("SQLiteFile", dir.File("named.db"));
  ConnectOrderDB("Scan");
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "named.db"));
  SetOrderDBConnection(nullptr);

  settings.WriteString("Backend", "PostgreSQL");
  // The error has to be about the password and not about an unreachable server, so the text must
  // be checked before connecting.
  settings.WriteString("PostgreSQLConnection", "host=127.0.0.1 port=1 dbname=orders password=x");
  EXPECT_NE(ErrorOf([] { ConnectOrderDB("Scan"); }).find("must not hold a password"), std::string::npos);
  settings.WriteString("Backend", "Oracle");
  EXPECT_EQ(ErrorOf([] { ConnectOrderDB("Scan"); }), "Unknown order database backend \"Oracle\"");
  // The connection was cleared before these two attempts, and a failed one must not leave anything
  // in its place.
  EXPECT_EQ(OrderDBConnection(), nullptr);

  auto& server = testsupport::SharedPostgreSQLServer();
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  settings.WriteString("Backend", "PostgreSQL");
  settings.WriteString("PostgreSQLConnection", server.ConnectionText());
  ConnectOrderDB("Scan");
  EXPECT_EQ(OrderDBConnection()->Dialect(), TSQLDialect::sdPostgreSQL);
  EXPECT_TRUE(OrderDBConnection()->TableExists("Ear"));
  // Cleared by hand, since this test does not use TOrderConnection and the connection would
  // otherwise stay for the tests after it.
  SetOrderDBConnection(nullptr);
}
