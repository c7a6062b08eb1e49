/*
 * Puts one shared routine, CheckBackend, through a SQLite file and a PostgreSQL server, so that
 * both must store, compare and refuse the same values alike. The routine builds its own table, and
 * its steps lean on each other: the six rows inserted first are what the later counts, failed
 * statements and the rollback are measured against. Around it stand tests of the helpers that
 * write SQL text, of keys drawn by two connections at once, and of the conversion between date
 * values and ISO text. The PostgreSQL test skips itself when no server can be had.
 */
#include "platform/DBConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/DateText.h"
#include "support/PostgreSQLServer.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Row Id i holds element i - 1, so a change in order or number also touches the read loop, the row
// count of 6 and the sqlite3 check that expects element 2 under Id 3.
const char* const kNastyTexts[] = {
    "O'Neil",
    "x'); DROP TABLE Sample;--",
    "Příliš žluťoučký kůň",  // Czech
    "Zażółć gęślą jaźń",     // Polish
    "question? and \"quotes\"",
};

// The same checks on every backend: values go in as parameters and come back
// unchanged, types survive, and a statement is one statement.
void CheckBackend(TDBConnection& db) {
  // A database that outlives the test may still hold the table, and CREATE TABLE would then fail.
  db.Execute("DROP TABLE IF EXISTS Sample", {});
  db.Execute("CREATE TABLE Sample (Id INTEGER PRIMARY KEY, Name TEXT, Amount DOUBLE PRECISION, Stamp TIMESTAMP)", {});
  TDateTime stamp = EncodeDateTime(2005, 3, 1, 14, 5, 9, 250);
  int id = 0;
  // Braced values are evaluated left to right, so 0.1 * id already sees the raised id: the first
  // row gets Id 1 and Amount 0.1, the fifth Id 5 and Amount 0.5.
  for (const char* text : kNastyTexts)
    EXPECT_EQ(
        db.Execute("INSERT INTO Sample (Id, Name, Amount, Stamp) VALUES (?, ?, ?, ?)", {++id, text, 0.1 * id, stamp}),
        1);
  // Covers both ways to a null: Name is passed as one, while Amount and Stamp are left out. Id 99
  // sorts the row last, behind the five texts.
  EXPECT_EQ(db.Execute("INSERT INTO Sample (Id, Name) VALUES (?, ?)", {99, TVariant::Null()}), 1);
  // PostgreSQL folds the unquoted name to lower case and SQLite keeps it as written, so either
  // spelling has to find the table.
  EXPECT_TRUE(db.TableExists("sample"));
  EXPECT_TRUE(db.TableExists("Sample"));

  auto rows = db.Open("SELECT Id, Name AS MixedCase, Amount, Stamp FROM Sample ORDER BY Id", {});
  ASSERT_EQ(rows->RecordCount(), 6);
  rows->First();
  // Five calls of Next leave the cursor on row 99, which the null checks after the loop read.
  for (int i = 1; i <= 5; ++i, rows->Next()) {
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->FieldByName("ID").AsInt64(), i);
    EXPECT_EQ(rows->FieldByName("mixedcase").AsString(), kNastyTexts[i - 1]);
    EXPECT_DOUBLE_EQ(rows->FieldByName("Amount").AsDouble(), 0.1 * i);
    ASSERT_EQ(rows->FieldByName("Stamp").VarType(), TVarType::varDate);
    // The tolerance of 1e-8 day is just under a millisecond (0.000864 s), so losing the 250 ms of
    // the stamp would be noticed.
    EXPECT_NEAR(rows->FieldByName("Stamp").AsDateTime().Value, stamp.Value, 1e-8);
  }
  EXPECT_TRUE(rows->FieldByName("MixedCase").IsNull());
  EXPECT_TRUE(rows->FieldByName("Stamp").IsNull());
  EXPECT_THROW(rows->FieldByName("Missing"), EDatabaseError);
  rows->Next();
  EXPECT_TRUE(rows->Eof());
  // Past the last row there is no field to give, so even a column that the query has yields
  // nullptr here.
  EXPECT_EQ(rows->FindField("Id"), nullptr);

  // The injection text was stored, not run.
  EXPECT_TRUE(db.TableExists("Sample"));
  // The same text that looks like SQL must also work as a search value and match exactly the one
  // row that holds it.
  auto found = db.Open("SELECT Id FROM Sample WHERE Name = ?", {"x'); DROP TABLE Sample;--"});
  ASSERT_EQ(found->RecordCount(), 1);
  // A "?" inside a quoted text is no placeholder.
  EXPECT_EQ(db.Open("SELECT Id FROM Sample WHERE Name = 'question? and \"quotes\"' AND Id > ?", {0})->RecordCount(), 1);

  // Too few and too many values are both refused; the second case must not quietly drop the
  // surplus 2.
  EXPECT_THROW(db.Execute("INSERT INTO Sample (Id) VALUES (?)", {}), EDatabaseError);
  EXPECT_THROW(db.Execute("INSERT INTO Sample (Id) VALUES (?)", {1, 2}), EDatabaseError);
  // Two statements in one text are refused as a whole. The count of 6 below shows that the leading
  // DELETE did not run either.
  EXPECT_THROW(db.Execute("DELETE FROM Sample; DROP TABLE Sample", {}), EDatabaseError);
  EXPECT_TRUE(db.TableExists("Sample"));
  EXPECT_EQ(db.Open("SELECT COUNT(*) AS N FROM Sample", {})->FieldByName("n").AsInt64(), 6);

  // A failed statement says what failed and never quotes the values it had.
  try {
    // Id 1 is taken since the first insert, so the primary key makes this fail while a
    // recognisable value is bound.
    db.Execute("INSERT INTO Sample (Id, Name) VALUES (?, ?)", {1, "secret-zip-password"});
    ADD_FAILURE() << "duplicate key accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret-zip-password"), std::string::npos) << e.what();
  }

  // A NUL in a text, or bytes that are no UTF-8, are refused alike: one
  // backend cut the text at the NUL, the other kept it.
  const struct {
    // The length 12 is needed because a plain literal would end at the NUL: 6 letters, the NUL and
    // 5 more. In the last entry 0xC3 opens a two-byte character, but 0x28 cannot continue one.
    std::string Text;
    const char* Fault;
  } refused[] = {{std::string("before\0after", 12), "holds a NUL character"},
                 {"Stra\xDF"
                  "e",
                  "is not valid UTF-8"},
                 {"\xC3\x28", "is not valid UTF-8"}};
  for (const auto& r : refused) {
    try {
      // Id 50 is unused, so the text alone can be the reason for the refusal. The message counts
      // parameters from 1, which makes Name number 2.
      db.Execute("INSERT INTO Sample (Id, Name) VALUES (?, ?)", {50, r.Text});
      ADD_FAILURE() << r.Fault;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Text parameter 2 of the statement ") + r.Fault + "; the database stores no such text");
    }
  }
  EXPECT_EQ(db.Open("SELECT COUNT(*) AS N FROM Sample", {})->FieldByName("n").AsInt64(), 6);

  // Transactions.
  db.BeginTransaction();
  // The delete is undone by the rollback, so all six rows must be back.
  db.Execute("DELETE FROM Sample", {});
  db.Rollback();
  EXPECT_EQ(db.Open("SELECT Id FROM Sample", {})->RecordCount(), 6);

  // Key sequences start at 1 and count up.
  TSQLParams params;
  // Run twice on purpose: creating a sequence that already exists must raise no error.
  db.Execute(CreateSequenceStatement(db.Dialect(), "SEQ_TESTID"), {});
  db.Execute(CreateSequenceStatement(db.Dialect(), "SEQ_TESTID"), {});
  for (int64_t expected = 1; expected <= 3; ++expected) {
    // The statement and its values belong together, so params goes on to Open with the text. The
    // same vector serves all three rounds, and values piling up in it would upset the parameter
    // count.
    std::string sql = NextKeyStatement(db.Dialect(), "SEQ_TESTID", params);
    EXPECT_EQ(db.Open(sql, params)->FieldByName("IDENTITY").AsInt64(), expected);
  }
}

}  // namespace

TEST(DBConnection, IdentifiersAndPlaceholders) {
  for (const char* good : {"Ear", "Ear1", "_x", "SEQ_EARID"}) EXPECT_TRUE(IsPlainSQLIdentifier(good)) << good;
  // Quoted, dotted and non-ASCII names are refused along with the plainly broken ones, since a
  // name goes into the statement as text and cannot be a parameter.
  for (const char* bad : {"", "1Ear", "Ear 1", "Ear;", "Ear--", "Ear.ID", "\"Ear\"", "Příliš"})
    EXPECT_FALSE(IsPlainSQLIdentifier(bad)) << bad;
  EXPECT_THROW(CheckSQLIdentifier("x; DROP TABLE Ear"), EDatabaseError);

  std::string out;
  // The callback gets a zero-based index, hence i + 1. Only the first and last question marks
  // count; those inside '...', even around a doubled quote, and inside "..." stay, which gives 2.
  size_t n = ReplaceSQLPlaceholders("a = ? AND b = '?''?' AND \"c?\" = ?", out,
                                    [](size_t i) { return "$" + std::to_string(i + 1); });
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(out, "a = $1 AND b = '?''?' AND \"c?\" = $2");

  TSQLParams params;
  EXPECT_EQ(NextKeyStatement(TSQLDialect::sdOracle, "SEQ_EARID", params),
            "SELECT SEQ_EARID.nextval AS IDENTITY FROM dual");
  EXPECT_TRUE(params.empty());
  EXPECT_THROW(NextKeyStatement(TSQLDialect::sdSQLite, "", params), EDatabaseError);
}

TEST(DBConnection, SQLiteFile) {
  TTempDir dir;
  std::string file = dir.File("orders.db");
  {
    auto db = OpenSQLiteConnection(file);
    EXPECT_TRUE(db->Connected());
    CheckBackend(*db);
    db->Close();
    EXPECT_FALSE(db->Connected());
    // A closed connection refuses work instead of opening itself again.
    EXPECT_THROW(db->Execute("SELECT 1", {}), EDatabaseError);
  }
  // Another reader sees the same rows, UTF-8 intact.
  if (testsupport::HaveTool("sqlite3")) {
    std::string out = testsupport::RunCommand("sqlite3 '" + file + "' 'SELECT Name FROM Sample WHERE Id = 3'");
    EXPECT_EQ(out, std::string(kNastyTexts[2]) + "\n");
  }
  // The folder does not exist, and the failure must come from opening, not from the first
  // statement.
  EXPECT_THROW(OpenSQLiteConnection(dir.File("missing/folder/x.db")), EDatabaseError);
}

TEST(DBConnection, SQLiteKeysFromTwoConnectionsAtOnce) {
  TTempDir dir;
  std::string file = dir.File("keys.db");
  // The sequence must exist before the workers start. The temporary connection is gone at the end
  // of this statement.
  OpenSQLiteConnection(file)->Execute(CreateSequenceStatement(TSQLDialect::sdSQLite, "SEQ_EARID"), {});
  // Each worker appends to its own vector, so no lock is needed; they are read only after both
  // joins.
  std::vector<int64_t> keys[2];
  std::thread workers[2];
  for (int w = 0; w < 2; ++w)
    workers[w] = std::thread([&, w] {
      auto db = OpenSQLiteConnection(file);
      TSQLParams params;
      std::string sql = NextKeyStatement(db->Dialect(), "SEQ_EARID", params);
      for (int i = 0; i < 50; ++i) keys[w].push_back(db->Open(sql, params)->FieldByName("IDENTITY").AsInt64());
    });
  for (auto& t : workers) t.join();
  std::vector<int64_t> all(keys[0]);
  all.insert(all.end(), keys[1].begin(), keys[1].end());
  std::sort(all.begin(), all.end());
  // With 100 sorted values, 1 in front, 100 at the end and no duplicates, the keys are exactly 1
  // to 100: none given twice and none skipped.
  ASSERT_EQ(all.size(), 100u);
  EXPECT_EQ(all.front(), 1);
  EXPECT_EQ(all.back(), 100);
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}

TEST(DBConnection, SQLiteNameIsNeverAURI) {
  TTempDir dir;
  std::error_code ec;
  // The name below is relative, so the working folder decides where the file appears.
  std::filesystem::current_path(dir.Path(), ec);
  ASSERT_FALSE(ec);
  // Read as a URI, this name would ask for a database in memory and leave no file behind.
  auto db = OpenSQLiteConnection("file:orders.db?mode=memory");
  db->Execute("CREATE TABLE T (A INTEGER)", {});
  db->Close();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "file:orders.db?mode=memory"));
  // Leaves the folder before TTempDir goes out of scope, so later tests do not run in a removed
  // one.
  std::filesystem::current_path("/", ec);
}

TEST(DBConnection, PostgreSQLServer) {
  auto& server = testsupport::SharedPostgreSQLServer();
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  auto db = OpenPostgreSQLConnection(server.ConnectionText());
  EXPECT_TRUE(db->Connected());
  CheckBackend(*db);

  // Passwords come from the password file, never from the connection text.
  for (std::string text :
       {server.ConnectionText() + " password=" + server.Password(),
        "postgresql://wbtest:" + server.Password() + "@127.0.0.1:" + std::to_string(server.Port()) + "/postgres"}) {
    // Both spellings, key=value and URI, must be refused, and the exception must not repeat the
    // password.
    try {
      OpenPostgreSQLConnection(text);
      ADD_FAILURE() << "password accepted in " << text;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).find(server.Password()), std::string::npos);
    }
  }
  EXPECT_THROW(
      OpenPostgreSQLConnection("host=127.0.0.1 port=" + std::to_string(server.Port()) + " dbname=postgres user=nobody"),
      EDatabaseError);
}

TEST(DBConnection, TimestampTexts) {
  // 2005-03-01 is day 38412 of the system's dates.
  TDateTime stamp = EncodeDateTime(2005, 3, 1, 14, 5, 9, 250);
  // 14:05:09.25 is 50709.25 seconds, so the value is about 38412.58691: whole days in front of the
  // point, the share of the day behind it.
  EXPECT_NEAR(stamp.Value, 38412 + (14 * 3600 + 5 * 60 + 9.25) / 86400.0, 1e-12);
  EXPECT_EQ(DateTimeToISOText(stamp, false), "2005-03-01 14:05:09");
  EXPECT_EQ(DateTimeToISOText(stamp, true), "2005-03-01 14:05:09.250");
  // Lies before day 0, 1899-12-30, where values are negative; the time must still count forward
  // from midnight.
  EXPECT_EQ(DateTimeToISOText(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), false), "1899-12-29 06:00:00");
  struct {
    const char* text;
    bool ok;
    const char* back;
  } cases[] = {
      {"2005-03-01 14:05:09.250", true, "2005-03-01 14:05:09.250"},
      {"2005-03-01T14:05:09.250123", true, "2005-03-01 14:05:09.250"},
      {"2005-03-01 14:05", true, "2005-03-01 14:05:00.000"},
      {"2005-03-01", true, "2005-03-01 00:00:00.000"},
      {"2005-02-30", false, ""},
      {"2005-03-01 24:00:00", false, ""},
      {"2005-03-01 14:05:09.", false, ""},
      {"2005-3-1", false, ""},
      {"", false, ""},
      {"2005-03-01 14:05:09 junk", false, ""},
  };
  for (const auto& c : cases) {
    TDateTime value;
    // Stops the test on a mismatch, so a value that was never set is not turned into text below.
    ASSERT_EQ(ISOTextToDateTime(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(DateTimeToISOText(value, true), c.back) << c.text;
    }
  }
  // 2958466 is the day after 9999-12-31, the first one too late; 2958465.5 below is noon of the
  // last day and still passes.
  for (double bad : {1e300, -1e300, std::nan(""), HUGE_VAL, 2958466.0})
    EXPECT_THROW(DateTimeToISOText(TDateTime{bad}, false), EConvertError) << bad;
  EXPECT_EQ(DateTimeToISOText(TDateTime{2958465.5}, false), "9999-12-31 12:00:00");
  EXPECT_EQ(DateTimeToISOText(TDateTime{-693593.0}, false), "0001-01-01 00:00:00");
  // Two readings of the clock may differ by less than one second, 1/86400 of a day.
  EXPECT_LT(std::fabs(NowDateTime().Value - NowDateTime().Value), 1.0 / 86400);
}
