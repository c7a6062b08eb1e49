// The order records, the mapper's statements and the SELECT builder,
// without a database.

#include <gtest/gtest.h>

#include "foundation/math/wyMath3DTypes.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "platform/DateText.h"
#include "platform/Reflection.h"
#include "platform/WideException.h"
#include "support/ErrorText.h"

namespace {

// Checks the record classes, their SQL statements and the SELECT builder by comparing text, bound
// values and error messages; rows to be read are built in memory. EarQuery starts a query at the
// ear class with the given joins, condition and sorting, and returns a builder whose tables,
// fields and sort entries can be inspected. Statements keep "?" in their text and carry the values
// in Params, in the same order, until SQLWithLiterals merges the two for comparison. Aliases tie
// the parts together: the builder names columns by alias, and LoadFromRow finds them again by that
// name.
std::unique_ptr<TniSelectSQL> EarQuery(const std::vector<std::string>& joins, const std::string& where = "",
                                       const TSQLParams& params = {}, const std::vector<std::string>& order = {}) {
  // Unique aliases carry a number, such as Ear1, so the same table can appear twice in one
  // statement. Without them the alias is the bare table name, as JoinPaths shows.
  return TniSelectSQL::CreateQuery(THNItem_Ear::StaticClassInfo(), &joins, where, params, &order,
                                   /*uniqueAliases=*/true);
}

// A record class whose references are wrong in every way the mapper checks.
class TBadRecord : public TniDBItem_Oracle {
  WB_CLASS(TBadRecord, TniDBItem_Oracle)
  std::string Name;
  // An object, but not a TniDBItem, so it passes the test for an object type and fails the one for
  // the class.
  std::unique_ptr<TVirtualPersistent> Other;
  // The key is a text column and there is no sequence to draw it from.
  void GetTableInfo(std::string& tableName, std::string& keyField, bool& hasSequence) const override {
    tableName = "Bad";
    keyField = "Name";
    hasSequence = false;
  }
  // Adds three references to the inherited list. The test picks them by index 0, 1 and 2, which
  // works because the inherited list has no entries of its own.
  std::unique_ptr<TniDBReferenceList> GetReferences() const override {
    auto list = TniDBItem_Oracle::GetReferences();
    // No property of this name is declared below, so looking up its type and reading its value
    // both fail.
    list->AddReference("Name", "Name", "Missing");
    list->AddReference("Name", "Name", "Other");
    // Name is declared, but as text, so it can never hold a joined record.
    list->AddReference("Name", "Name", "Name");
    return list;
  }
  static void DeclareProperties(TPropertyTable<TBadRecord>& p) {
    WB_FIELD(Name);
    WB_FIELD(Other);
  }
};
WB_REGISTER_CLASS(TBadRecord);

}  // namespace

TEST(OrderRecords, BadReferences) {
  TBadRecord bad;
  // With a real object in place, JoinedRecord has an instance to reject for its class.
  bad.Other = std::make_unique<TVirtualPersistent>();
  // The list owns its references, and the three names below refer into it, so it must outlive
  // them.
  auto refs = bad.GetReferences();
  const TniDBReference &missing = (*refs)[0], &other = (*refs)[1], &plain = (*refs)[2];
  // PropertyClass works on the declared type and JoinedRecord on the value held, so the same bad
  // reference gives different messages.
  EXPECT_EQ(ErrorOf([&] { bad.PropertyClass(missing); }),
            "Unable to find type for property \"Missing\" of class +\"TBadRecord\"");
  EXPECT_EQ(ErrorOf([&] { bad.PropertyClass(other); }),
            "Type of property \"Other\" of class +\"TBadRecord\" must inherit from TniDBItem");
  EXPECT_EQ(ErrorOf([&] { bad.PropertyClass(plain); }), "Property Name is not of object type");
  EXPECT_EQ(ErrorOf([&] { bad.JoinedRecord(missing); }),
            "Unable to read property \"Missing\" for class \"TBadRecord\"");
  EXPECT_EQ(ErrorOf([&] { bad.JoinedRecord(plain); }), "Unable to read property \"Name\" for class \"TBadRecord\"");
  EXPECT_EQ(ErrorOf([&] { bad.JoinedRecord(other); }), "Type of property \"Other\" must inherit from TniDBItem");
  // Setting null is refused as well: the property is checked whatever the new value is.
  EXPECT_EQ(ErrorOf([&] { bad.SetJoinedRecord(plain, nullptr); }),
            "Unable to set property \"Name\" for class \"TBadRecord\"");
  // FreeJoined goes through all references and stops at the first bad one, here "Missing" at index
  // 0.
  EXPECT_EQ(ErrorOf([&] { bad.FreeJoined(); }), "Unable to read property \"Missing\" for class \"TBadRecord\"");
  std::vector<std::string> joins{"Other"};
  // The builder raises the same message as PropertyClass above, already on construction, before
  // any SQL is made.
  EXPECT_EQ(ErrorOf([&] { TniSelectSQL(TBadRecord::StaticClassInfo(), &joins, true); }),
            "Type of property \"Other\" of class +\"TBadRecord\" must inherit from TniDBItem");
}

TEST(OrderRecords, VentUpdateBindsEveryValue) {
  THNItem_Vent vent;
  vent.VentID = "7";
  vent.VentName = "Open";
  vent.SortID = 3;
  vent.IsActive = hnTrue;
  // The key is not among the columns being set. Its value is bound last, to match the "?" in the
  // WHERE clause: five columns and one key give six values.
  TSQLStatement sql = vent.UpdateStatement();
  EXPECT_EQ(sql.Text,
            "UPDATE Vent SET VentName = ?, VentExtID = ?, SortID = ?, IsActive = ?, VentCaption = ? "
            "WHERE VentID = ?");
  ASSERT_EQ(sql.Params.size(), 6u);
  EXPECT_EQ(sql.Params[0], TVariant("Open"));
  // VentExtID was never filled, and empty text is bound as NULL.
  EXPECT_TRUE(sql.Params[1].IsNull());
  EXPECT_EQ(sql.Params[2], TVariant(3));
  // Flags of this type are stored as the letters T and F, unlike a plain bool, which becomes 1 or
  // 0 in the literals test.
  EXPECT_EQ(sql.Params[3], TVariant("T"));
  EXPECT_TRUE(sql.Params[4].IsNull());
  EXPECT_EQ(sql.Params[5], TVariant("7"));
  EXPECT_EQ(SQLWithLiterals(sql),
            "UPDATE Vent SET VentName = 'Open', VentExtID = NULL, SortID = 3, IsActive = 'T', VentCaption = NULL "
            "WHERE VentID = '7'");
  EXPECT_EQ(vent.ColumnSQL("IsActive"), "'T'");
  vent.IsActive = hnFalse;
  EXPECT_EQ(vent.ColumnSQL("IsActive"), "'F'");
}

TEST(OrderRecords, Literals) {
  struct {
    TVariant value;
    const char* literal;
  } cases[] = {
      {TVariant::Null(), "NULL"},
      {"", "NULL"},
      {"O'Neil", "'O''Neil'"},
      {"Příliš žluťoučký kůň", "'Příliš žluťoučký kůň'"},  // nothing lost to a code page
      {true, "1"},
      {false, "0"},
      {42, "42"},
      {2.5, "2.5"},
      {EncodeDateTime(2005, 3, 1, 14, 5, 9, 0), "TO_DATE('2005-03-01 14:05:09','YYYY-MM-DD HH24:MI:SS')"},
  };
  // Empty text and null give the same literal. A quote inside text is doubled, so O'Neil becomes
  // 'O''Neil', and a date keeps its time down to the second.
  for (const auto& c : cases) EXPECT_EQ(SQLValueLiteral(c.value), c.literal);
  // The type name decides: a null for a text property turns into empty text, while a null integer
  // stays null, so that reading it can fail.
  EXPECT_EQ(NullToEmptyText(TVariant::Null(), "WideString"), TVariant(""));
  EXPECT_TRUE(NullToEmptyText(TVariant::Null(), "Integer").IsNull());
  // Two placeholders but one value: the mismatch raises instead of leaving a "?" in the text.
  EXPECT_THROW(SQLWithLiterals({"a = ? AND b = ?", {1}}), EDatabaseError);
}

TEST(OrderRecords, ColumnsKeysAndReferences) {
  THNItem_EarOptionalComponent part;
  // The argument tells whether the key column is included; with false AutoID drops out and the
  // order of the rest stays.
  EXPECT_EQ(part.ColumnNames(true),
            (std::vector<std::string>{"AutoID", "OptionalComponentID", "EarID", "MatrixString"}));
  EXPECT_EQ(part.ColumnNames(false), (std::vector<std::string>{"OptionalComponentID", "EarID", "MatrixString"}));
  EXPECT_EQ(part.TableName(), "EarOptionalComponent");
  EXPECT_EQ(part.GetSequenceName(), "SEQ_AUTOID");
  part.AutoID = 12;
  part.OptionalComponentID = "OC1";
  // This record has two identities: the item ID is the component it stands for, while the key that
  // finds its row is AutoID. Mixing them up would address the wrong row.
  EXPECT_EQ(part.GetItemID(), "OC1");
  EXPECT_EQ(part.GetKeyValue(), TVariant(12));
  THNItem_Ear ear;
  EXPECT_EQ(ear.ColumnNames(true).size(), 30u);
  EXPECT_EQ(ear.GetReferences()->Count(), 12);
  // Each call hands over a new list. The temporary lives to the end of the statement, long enough
  // for the comparison.
  EXPECT_EQ((*ear.GetReferences())[1].PropName, "StatusEar");
  // Compares addresses: there is one class description per class, so identity is enough.
  EXPECT_EQ(&ear.PropertyClass((*ear.GetReferences())[2]), &THNItem_HAIDType::StaticClassInfo());
  // Unlike the update, the insert lists the key column, so its value must be known when the
  // statement is made.
  TSQLStatement insert = part.InsertStatement();
  EXPECT_EQ(insert.Text,
            "INSERT INTO EarOptionalComponent (AutoID, OptionalComponentID, EarID, MatrixString) "
            "VALUES (?, ?, ?, ?)");
}

TEST(OrderRecords, NewRecordDefaults) {
  // The constructors stamp the records with the current time, so the dates can only be checked to
  // lie between two readings of the clock.
  TDateTime before = NowDateTime();
  THNItem_Journal journal;
  THNItem_Ear ear;
  TDateTime after = NowDateTime();
  for (TDateTime d : {journal.CreateDate, journal.OrderDate, journal.DeliveryDate, ear.LastProcessChange}) {
    EXPECT_GE(d.Value, before.Value);
    EXPECT_LE(d.Value, after.Value);
  }
  EXPECT_EQ(ear.Side, esLeft);
  EXPECT_EQ(ear.ShellType, hist_Faceplate);
  EXPECT_EQ(ear.IntegratedTelecoil, ynb_Both);
  // A new record separates the numbers with semicolons and has one after the last number as well.
  const std::string identity = "1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;";
  EXPECT_EQ(ear.WaxMatrixString, identity);
  EXPECT_EQ(ear.ElectronicsMatrixString, identity);
  EXPECT_EQ(ear.PhoneMatrixString, identity);
  EXPECT_EQ(THNItem_EarOptionalComponent().MatrixString, identity);
  // The default differs by class: a status starts inactive, a vent active.
  EXPECT_EQ(THNItem_StatusEar().IsActive, hnFalse);
  EXPECT_EQ(THNItem_Vent().IsActive, hnTrue);
  EXPECT_EQ(THNItem_Electronics().ValidSide, esBoth);
  EXPECT_EQ(THNItem_HAIDType().DefaultShellType, hist_None);
  EXPECT_EQ(THNItem_OptionalComponent().State, csOptionalOff);
  EXPECT_EQ(ear.GetConnection(), OrderDBConnection());

  TMatrix4x4f m = IdentityMatrix4x4f;
  // Row 0, column 3 ends up as the fourth number, so the text holds the matrix row by row.
  m[0][3] = 2.5f;
  ear.SetWaxMatrix(m);
  EXPECT_EQ(ear.WaxMatrixString, "1; 0; 0; 2.5; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;");

  THNItem_StatusEar status;
  // The key is an integer here, so the text is converted, and text that is no number raises
  // instead of becoming 0.
  status.SetItemID("17");
  EXPECT_EQ(status.StatusID, 17);
  EXPECT_EQ(status.GetItemID(), "17");
  EXPECT_THROW(status.SetItemID("x17"), EConvertError);
  THNItem_Colors colour;
  // For colours the setter has no effect: the item still reports itself as inactive.
  colour.SetItemActive(/*value=*/true);
  EXPECT_FALSE(colour.GetItemActive());
}

TEST(OrderRecords, AssignCopiesColumnsNotJoinedRecords) {
  THNItem_Person source;
  source.PersonID = "5";
  source.Name = "O'Neil";
  // The source owns its clinic through a unique_ptr. The copy gets only the columns and has to
  // load its own joined record.
  source.Clinic = std::make_unique<THNItem_Clinic>();
  THNItem_Person copy;
  copy.Assign(source);
  EXPECT_EQ(copy.PersonID, "5");
  EXPECT_EQ(copy.Name, "O'Neil");
  EXPECT_EQ(copy.Clinic, nullptr);

  THNItem_EarOptionalComponent part;
  part.AutoID = 3;
  part.OptionalComponentID = "OC";
  part.Ear = std::make_unique<THNItem_Ear>();
  part.OptionalComponent = std::make_unique<THNItem_OptionalComponent>();
  THNItemList_EarOptionalComponent list, copies;
  list.Add(std::make_unique<THNItem_EarOptionalComponent>());
  // The same rule holds through the list's items: the key and other columns are copied, both
  // joined records stay behind.
  list.GetItem(0)->AssignItem(&part);
  EXPECT_EQ(list.GetItem(0)->AutoID, 3);
  EXPECT_EQ(list.GetItem(0)->Ear, nullptr);
  EXPECT_EQ(list.GetItem(0)->OptionalComponent, nullptr);
  copies.AssignItems(list);
  ASSERT_EQ(copies.Count(), 1);
  // The copied list has records of its own, so changing one list does not change the other.
  EXPECT_NE(copies.GetItem(0), list.GetItem(0));
  EXPECT_EQ(copies.Last()->OptionalComponentID, "OC");
  // An index outside the list gives null at either end, not an exception, so callers must check
  // the result.
  EXPECT_EQ(copies.GetItem(1), nullptr);
  EXPECT_EQ(copies.GetItem(-1), nullptr);
  EXPECT_EQ(copies.GetCaption(), "Selected optional components");
  // The second argument names the property to search. A value that is not found gives -1.
  EXPECT_EQ(copies.IndexOfValue("OC", "OptionalComponentID"), 0);
  EXPECT_EQ(copies.IndexOfValue(3, "AutoID"), 0);
  EXPECT_EQ(copies.IndexOfValue("none", "OptionalComponentID"), -1);

  THNItem_OptionalComponent component;
  component.OptionalComponentName = "Coil";
  component.Manufacturer = std::make_unique<THNItem_Manufacturer>();
  THNItem_OptionalComponent other;
  other.AssignItem(&component);
  other.AssignItem(&part);  // another class: nothing
  // Still "Coil": an item of a foreign class neither raises nor clears what was assigned before.
  EXPECT_EQ(other.GetItemName(), "Coil");
  EXPECT_EQ(other.Manufacturer, nullptr);
}

TEST(OrderRecords, SelectExampleInEveryDialect) {
  // The path "Journal:Person" joins both tables on the way, and "(+)" marks an outer join. The
  // value for the "?" is handed over separately.
  auto query = EarQuery({"Journal:Person", "StatusEar(+)"}, "Journal:JournalExtID = ?", {"A17"}, {"EarID"});
  EXPECT_EQ(query->Root->Alias, "Ear1");
  // Building the query creates the joined records under the root, and they form the tree that the
  // aliases belong to.
  ASSERT_NE(query->Root->JoinedRecord((*query->Root->GetReferences())[0]), nullptr);
  // An alias is up to four letters of the table name plus a number. The tables stand in the order
  // in which the joins are followed.
  EXPECT_EQ(query->Tables, (std::vector<std::string>{"Ear Ear1", "Journal Jour1", "Person Pers1", "StatusEar Stat1"}));
  // The fields come table by table: 30 of the ear, 20 of the journal, 11 of the person and 6 of
  // the status. That is why index 30 below is the journal's first column.
  EXPECT_EQ(query->Fields.size(), 30u + 20u + 11u + 6u);
  EXPECT_EQ(query->Fields.front(), "Ear1.EarID AS Ear1__EarID");
  EXPECT_EQ(query->Fields[30], "Jour1.JournalID AS Jour1__JournalID");
  EXPECT_EQ(query->Fields.back(), "Stat1.StatusCode AS Stat1__StatusCode");
  std::string fields;
  for (const std::string& f : query->Fields) fields += (fields.empty() ? "" : ", ") + f;

  // For Oracle the joins are conditions in the WHERE clause, ahead of the caller's own, and "(+)"
  // follows the column of the table that may have no match.
  EXPECT_EQ(SQLWithLiterals(query->GetSQL(TSQLDialect::sdOracle)),
            "SELECT " + fields +
                " FROM Ear Ear1, Journal Jour1, Person Pers1, StatusEar Stat1 WHERE Ear1.JournalID = Jour1.JournalID "
                "AND Jour1.PersonID = Pers1.PersonID AND Ear1.StatusID = Stat1.StatusID (+) AND "
                "Jour1.JournalExtID = 'A17'  ORDER BY Ear1.EarID ");
  // The same query in the other dialect moves the joins into the FROM clause, with LEFT JOIN for
  // the outer one. Only the caller's condition stays in WHERE, and its value stays bound.
  TSQLStatement ansi = query->GetSQL(TSQLDialect::sdSQLite);
  EXPECT_EQ(ansi.Text, "SELECT " + fields +
                           " FROM Ear Ear1 INNER JOIN Journal Jour1 ON Ear1.JournalID = Jour1.JournalID INNER JOIN "
                           "Person Pers1 ON Jour1.PersonID = Pers1.PersonID LEFT JOIN StatusEar Stat1 ON "
                           "Ear1.StatusID = Stat1.StatusID WHERE Jour1.JournalExtID = ?  ORDER BY Ear1.EarID ");
  EXPECT_EQ(ansi.Params, (TSQLParams{"A17"}));
}

TEST(OrderRecords, JoinPaths) {
  auto tables = [](const std::vector<std::string>& joins) { return EarQuery(joins)->Tables; };
  EXPECT_EQ(tables({"Journal"}), (std::vector<std::string>{"Ear Ear1", "Journal Jour1"}));
  // An unknown name, a leading blank or extra text after "(+)" makes an entry match nothing. It is
  // passed over without an error, so a misspelt join shows up only later, when a condition needs
  // it.
  EXPECT_EQ(tables({"Nothing", " Journal", "Journal(+)x"}), (std::vector<std::string>{"Ear Ear1"}));
  // Same class on two levels, names alike in their first four letters.
  EXPECT_EQ(
      tables({"Journal:MasterJournal", "HAidType", "HAidSize"}),
      (std::vector<std::string>{"Ear Ear1", "Journal Jour1", "Journal Jour2", "HAIDType HAID1", "HAidSize HAid2"}));
  // The first entry makes the join an outer one and the second asks for the same join as an inner
  // one; the contradiction is refused.
  EXPECT_EQ(ErrorOf([&] {
              tables({"StatusEar(+)", "StatusEar"});
            }),
            "Invalid outer join for \"StatusEar\". Outer join must be specified for all joins for this property.");
  EXPECT_EQ(ErrorOf([&] { tables({"Journal:"}); }), "Invalid join item");
  // Empty entries are dropped but blanks are kept, so " Vent" would not match as a join.
  EXPECT_EQ(SplitCommaText("Journal:Person,,StatusEar(+), Vent,a"),
            (std::vector<std::string>{"Journal:Person", "StatusEar(+)", " Vent", "a"}));
  EXPECT_TRUE(SplitCommaText("").empty());
  TniSelectSQL plain(THNItem_Ear::StaticClassInfo(), nullptr, /*uniqueAliases=*/false);
  plain.BuildSQL("", {}, nullptr);
  EXPECT_EQ(plain.Tables, (std::vector<std::string>{"Ear Ear"}));
  // The caller supplies everything from FROM on, and the builder only the column list. The 33
  // characters reach just into the second column.
  EXPECT_EQ(plain.GetSQLWithTail("FROM Ear WHERE Ear.EarID = ?", {"5"}).Text.substr(0, 33),
            "SELECT Ear.EarID AS Ear__EarID, E");
}

TEST(OrderRecords, ConditionsAndSortEntries) {
  auto query = EarQuery({"Journal"});
  struct {
    const char* text;
    const char* translated;
  } cases[] = {
      {"Side = ? AND Journal:isclosed <> 'T'", "Ear1.Side = ? AND Jour1.isclosed <> 'T' "},
      {"EarID IS NULL AND 5 < SYSDATE", "Ear1.EarID IS NULL AND 5 < SYSDATE "},
      {"x.EarID", "x . EarID "},
      {"Journal:Comments = 'O''Neil''s EarID'", "Jour1.Comments = 'O''Neil''s EarID' "},
      {"LockedBy = 'open", "Ear1.LockedBy = 'open' "},
      {"(Urgent='T')OR(Cancel='T')", "( Ear1.Urgent = 'T' ) OR ( Ear1.Cancel = 'T' ) "},
      {"", ""},
  };
  // Each part is written back with one blank after it. Known columns get their alias, while text
  // in quotes, SYSDATE and a name after a foreign "x." stay as they are. An unclosed quote is
  // closed.
  for (const auto& c : cases) EXPECT_EQ(query->TranslateExpression(c.text), c.translated) << c.text;
  // Three separate failures: a reference that exists but was not joined, a name that is no
  // reference, and a column the joined record does not have.
  EXPECT_EQ(ErrorOf([&] { query->TranslateExpression("Vent:VentName = ?"); }),
            "Referenced item Vent not joined for item Ear");
  EXPECT_EQ(ErrorOf([&] { query->TranslateExpression("Nothing:VentName = ?"); }),
            "Item Nothing not referenced from item Ear");
  EXPECT_EQ(ErrorOf([&] { query->TranslateExpression("Journal:Nothing = ?"); }),
            "Unable to resolve identifier Nothing for item Ear");

  EXPECT_EQ(EarQuery({"Journal"}, "", {}, {"Journal:JournalID DESC", "EarID"})->OrderBy,
            (std::vector<std::string>{"Jour1.JournalID DESC ", "Ear1.EarID "}));
  // A sort entry must be a single column with at most a direction after it. Constants, lists,
  // brackets and further statements are refused, since this text goes into the SQL and cannot be
  // bound.
  for (const char* bad : {"EarID; DROP TABLE Ear", "1", "SYSDATE", "EarID, LockedBy", "EarID DESC x", "(EarID)"})
    EXPECT_THROW(EarQuery({}, "", {}, {bad}), WideException) << bad;

  TniSelectSQL empty(THNItem_Ear::StaticClassInfo(), nullptr, /*uniqueAliases=*/true);
  // Takes away the record tree that the constructor set up, the only source for tables and
  // columns.
  empty.Root.reset();
  EXPECT_EQ(ErrorOf([&] { empty.BuildSQL("", {}, nullptr); }),
            "Structure tree must be created before SQL can be created");
}

TEST(OrderRecords, ReadingFields) {
  // One row as the SELECT of a vent gives it, with one field changed per case.
  auto row = [](const char* field, TVariant value) {
    // The names have the form alias, two underscores, column, as the SELECT gives them. They match
    // the values below by position.
    std::vector<std::string> names{"V__VentID", "V__VentName", "V__VentExtID",
                                   "V__SortID", "V__IsActive", "V__VentCaption"};
    std::vector<TVariant> values{"7", "Open", TVariant::Null(), 3, "T", TVariant::Null()};
    // An empty field name matches no column, so row("", 0) returns the row unchanged.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == field) values[i] = value;
    auto result = std::make_unique<TDBResult>(names, std::vector<std::vector<TVariant>>{values});
    result->First();
    return result;
  };
  THNItem_Vent node;
  // The node only lends its alias for the column names; the values go into the other vent.
  node.Alias = "V";
  THNItem_Vent vent;
  // Must be overwritten: a null in the row empties the text and does not leave the old value.
  vent.VentExtID = "old";
  vent.LoadFromRow(*row("", 0), node);
  EXPECT_EQ(vent.VentName, "Open");
  EXPECT_EQ(vent.VentExtID, "");
  EXPECT_EQ(vent.SortID, 3);
  EXPECT_EQ(vent.IsActive, hnTrue);
  // Only the exact text "T" means true. Everything else, null included, is read as false without
  // an error.
  for (TVariant notTrue : {TVariant("t"), TVariant("TRUE"), TVariant::Null(), TVariant("1"), TVariant(1)}) {
    vent.LoadFromRow(*row("V__IsActive", notTrue), node);
    EXPECT_EQ(vent.IsActive, hnFalse);
  }
  // An integer has no empty state, so null fails here, where text would become empty. Only the
  // fixed start of the message is compared.
  EXPECT_EQ(ErrorOf([&] { vent.LoadFromRow(*row("V__SortID", TVariant::Null()), node); }).substr(0, 40),
            "Unable to read value of Vent.SortID (Una");
  EXPECT_EQ(ErrorOf([&] { vent.LoadFromRow(*row("V__SortID", "many"), node); }).substr(0, 36),
            "Unable to read value of Vent.SortID ");
  // The row has no columns for this alias, and the message names the first one looked for, the
  // key.
  node.Alias = "W";
  EXPECT_EQ(ErrorOf([&] { vent.LoadFromRow(*row("", 0), node); }),
            "Unable to read value of Vent.VentID (Field 'W__VentID' not found)");

  // Enumerations by value name; anything else fails.
  THNItem_Electronics electronics;
  EXPECT_EQ(electronics.ColumnSQL("ValidSide"), "'esBoth'");
  // Reading takes the name of the value, the same form ColumnSQL writes.
  electronics.SetColumnValue("ValidSide", "esRight");
  EXPECT_EQ(electronics.ValidSide, esRight);
  EXPECT_EQ(ErrorOf([&] { electronics.SetColumnValue("ValidSide", "middle"); }),
            "Unable to set value for property \"ValidSide\" of class \"THNItem_Electronics\"");
  EXPECT_EQ(ErrorOf([&] { electronics.SetColumnValue("SortID", TVariant::Null()); }),
            "Unable to set value for property \"SortID\" of class \"THNItem_Electronics\"");
  // Only columns can be read this way, and "Colors" is not one of them.
  EXPECT_EQ(ErrorOf([&] { electronics.GetColumnValue("Colors"); }),
            "Unable to get value for property \"Colors\" of class \"THNItem_Electronics\"");
}

TEST(OrderRecords, WithoutConnection) {
  // The rest of the test relies on there being no connection, so it stops here if one is set.
  ASSERT_EQ(OrderDBConnection(), nullptr);
  THNItemList_Electronics list;
  list.AddNew();
  EXPECT_EQ(ErrorOf([&] { list.SelectText("Colors", "", {}, ""); }), "Connection has not been set");
  // The connection is checked before the list is emptied, so a failed load keeps the items already
  // there.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(list.GetItem(0)->Update(), EDatabaseError);
  THNItem_Vent vent;
  EXPECT_THROW(vent.Insert(), Exception);
}
