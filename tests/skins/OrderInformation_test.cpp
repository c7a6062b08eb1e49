/*
 * Checks how scan orders are named, numbered and stored. Names typed by a user become parts of
 * file names, so they are tested first, and a name that could lead out of the folder is refused
 * with an exception. Order files go to folders that the fixture provides, and the running order
 * number is kept in the registry. Paths are built in Windows form with backslashes and pass
 * through NativePath before the file system sees them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/util/FileUtils.h"
#include "platform/Registry.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/SafeNameUnit.h"
#include "skins/kuSimpleSaveUnit.h"
#include "support/ErrorText.h"
#include "tests/skins/OrderTestSupport.h"

namespace {

using ordertest::ReadAll;
using ordertest::WriteFile;

// A colon is refused only where it makes a drive: "c:" and "C:x" fail, while "Ref:2" passes. Two
// dots are refused even inside a name, as in "x..y". An empty name passes, and so do letters
// outside ASCII.
TEST(SafeNames, RefusesWhatWouldLeaveTheFolder) {
  struct {
    const char* Name;
    bool Safe;
  } cases[] = {{"Ref 12-A", true}, {"Müller", true}, {"", true},      {"a/b", false},  {"a\\b", false},
               {"..", false},      {".", false},     {"x..y", false}, {"a\tb", false}, {"a\nb", false},
               {"c:", false},      {"C:x", false},   {"Ref:2", true}};
  for (const auto& c : cases) EXPECT_EQ(IsSafeNamePart(c.Name), c.Safe) << c.Name;
  // The second argument only words the message, so the user learns which entry was refused.
  EXPECT_EQ(ErrorOf([] { CheckNamePart("../x", "reference"); }),
            "The reference \"../x\" cannot be used in a file name: it must not contain \"/\", \"\\\", \"..\", a "
            "drive or control characters.");
}

class OrderInformationTest : public ::testing::Test {
 protected:
  ordertest::TOrderFolders folders;
};

TEST_F(OrderInformationTest, ScanInfoDefaultsClearAndBothPlaces) {
  TScanInfoPars order;
  EXPECT_EQ(order.ScanOrderStatus, "Empty");
  EXPECT_EQ(order.HistoryIndex, 1);
  EXPECT_EQ(order.Action, "Both");
  EXPECT_FALSE(order.SendAfterScan);
  // These are set to values other than the defaults where a default is known, so that a value kept
  // by Clear can be told from one that was reset.
  order.DateTime = "2024-01-02 10.11.12";
  order.AttachedDocument = "c:\\orders\\form.pdf";
  order.Action = "Left";
  order.SendAfterScan = true;
  order.Name = "Patient";
  order.HistoryIndex = 4;
  // Clear empties the name and puts the history index from 4 back to 1, but keeps the date, the
  // attached document, the action and the send flag.
  order.Clear();
  EXPECT_EQ(order.Name, "");
  EXPECT_EQ(order.HistoryIndex, 1);
  EXPECT_EQ(order.DateTime, "2024-01-02 10.11.12");
  EXPECT_EQ(order.AttachedDocument, "c:\\orders\\form.pdf");
  EXPECT_EQ(order.Action, "Left");
  EXPECT_TRUE(order.SendAfterScan);

  order.FileName = "R7-2024-01-02";
  order.ScanOrderStatus = kScanOrderSaved;
  // One call writes two files: the order under its own name in the order folder, and the current
  // scan information. Both are read back below.
  order.SaveToBothPlaces();
  TScanInfoPars read;
  read.LoadFromFile(folders.Orders() + "R7-2024-01-02.xml");
  EXPECT_EQ(read.ScanOrderStatus, "Saved");
  EXPECT_EQ(read.Action, "Left");
  TScanInfoPars current;
  current.LoadFromFile(ScanInfoFileName());
  EXPECT_EQ(current.FileName, "R7-2024-01-02");
  EXPECT_NE(ReadAll(ScanInfoFileName()).find("<TScanInfoPars version=\"1.0\">"), std::string::npos);
}

TEST_F(OrderInformationTest, StoredFileNamesThatLeaveTheOrderFolderAreRefused) {
  TScanInfoPars order;
  order.FileName = "../../escaped";
  EXPECT_THROW(order.SaveToOrderFolder(), EUnsafeName);
  // The refusal has to come before anything is written, so no file may appear outside the order
  // folder.
  EXPECT_FALSE(std::filesystem::exists(folders.data + "escaped.xml"));
  EXPECT_THROW(OrderFolderFile("a/b", "-Left.hps"), EUnsafeName);
  // The suffix is joined to the name without a separator, so the caller's suffix brings its own
  // dash and extension.
  EXPECT_EQ(OrderFolderFile("R-2024-01-02", "-Left.hps"), "c:\\Quorin\\R-2024-01-02-Left.hps");
}

TEST_F(OrderInformationTest, OrderCounterStartsAtOneAndPrefixesTheScannerType) {
  // Nothing is stored yet, so the number shown is 1. Showing it does not use it up; the commit
  // below moves the stored value on to 2.
  EXPECT_EQ(TSimpleSaveOrderInfoBase::FormatOrderNumber(/*withPrefix=*/false), "1");
  TSimpleSaveOrderPars pars;
  pars.CommitOrderNumber();
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(kOrderNumberKey));
  EXPECT_EQ(registry.ReadInteger(kOrderNumberValue), 2);
  EXPECT_EQ(TSimpleSaveOrderInfoBase::FormatOrderNumber(/*withPrefix=*/true), std::string(kDefaultScannerType) + "-2");

  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey(kOrderNumberKey, /*canCreate=*/true));
  // Text in place of the number does not throw: the count starts again at 1, even though an
  // increment is asked for.
  writer.WriteString(kOrderNumberValue, "not a number");
  EXPECT_EQ(TSimpleSaveOrderInfoBase::NextOrderNumber(/*increment=*/true), 1);
  writer.WriteInteger(kOrderNumberValue, 16);
  // The scan server's settings beside the program folder name the type.
  WriteFile(folders.dir.File("Gravik/Gravik.xml"),
            "<?xml version=\"1.0\"?>\n<ScanSettingsFile><ScanSettings><General><ScannerName>S</ScannerName>"
            "</General></ScanSettings></ScanSettingsFile>\n");
  // The increment is stored as well as returned: 16 becomes 17, and the formatted number below
  // shows 17 again.
  EXPECT_EQ(TSimpleSaveOrderInfoBase::NextOrderNumber(/*increment=*/true), 17);
  // The prefix is the scanner's name in lower case, "S" giving "s". Without the settings file, the
  // default type was used above.
  EXPECT_EQ(TSimpleSaveOrderInfoBase::FormatOrderNumber(/*withPrefix=*/true), "s-17");
}

TEST_F(OrderInformationTest, SimpleSavePathsNumberTheScansOfADay) {
  TSimpleSaveOrderInfo info;
  info.PatientName = "Smith";
  // The order number is text, so its leading zeros reach the file name.
  info.LabOrderNumber = "00007";
  info.Operator = "Ann";
  // The first ten characters of the stamp are the date, which names the day's folder.
  const std::string day = NowStamp().substr(0, 10);
  const std::string first = MakeSimpleSavePath(info);
  EXPECT_EQ(first, "c:\\Varnholt\\" + day + "\\Ann\\Smith-00007_1");
  // Making the path also creates the folder, so the caller can save at once.
  EXPECT_TRUE(std::filesystem::is_directory(folders.data + "Varnholt/" + day + "/Ann"));
  info.SaveToFile(NativePath(first + ".xml"));
  // The number comes from the files already there: once the file ending in _1 is saved, the same
  // order gets _2.
  EXPECT_EQ(MakeSimpleSavePath(info), "c:\\Varnholt\\" + day + "\\Ann\\Smith-00007_2");
  EXPECT_NE(ReadAll(NativePath(first + ".xml")).find("<VarnholtOrderInfo version=\"1.0\">"), std::string::npos);

  // Each row spoils one of the three parts and leaves the other two usable, so the patient, the
  // order and the operator are each shown to be checked.
  struct {
    const char* Patient;
    const char* Order;
    const char* Operator;
  } unsafe[] = {{"Smith", "7", "../.."}, {"../x", "7", "Ann"}, {"Smith", "7/..", "Ann"}, {"Smith", "7", "a\\b"}};
  for (const auto& u : unsafe) {
    info.PatientName = u.Patient;
    info.LabOrderNumber = u.Order;
    info.Operator = u.Operator;
    EXPECT_THROW(MakeSimpleSavePath(info), EUnsafeName) << u.Patient << " " << u.Order << " " << u.Operator;
  }
}

TEST_F(OrderInformationTest, SaveTypesRootsAndOperatorList) {
  struct {
    int32_t Type;
    const char* Root;
    const char* Extension;
  } types[] = {{1, "VarnholtOrderInfo", "stl"}, {2, "OrderInfo", "stl"}, {3, "KelmarOrderInfo", "pts"}};
  for (const auto& t : types) {
    std::unique_ptr<TSimpleSaveOrderInfoBase> info = NewSimpleSaveOrderInfo(t.Type);
    EXPECT_EQ(info->GetFileIdentifier(), t.Root);
    EXPECT_EQ(info->ScanFileExtension(), t.Extension);
  }
  // Types 0 and 4 both throw but with different texts, which are compared letter by letter.
  EXPECT_EQ(ErrorOf([] { NewSimpleSaveOrderInfo(0); }), "Windows save type not supported");
  EXPECT_EQ(ErrorOf([] { NewSimpleSaveOrderInfo(4); }), "Unknow windows save type");

  TSimpleSaveOrderPars pars;
  // Four calls leave two operators, as the empty name and the second "Ann" are dropped.
  pars.AddOperator("Ann");
  pars.AddOperator("");
  pars.AddOperator("Bob");
  pars.AddOperator("Ann");
  EXPECT_EQ(pars.OperatorCount(), 2);
  // The search minds upper and lower case, so "bob" does not find "Bob". An index past the end
  // gives an empty name and no exception.
  EXPECT_EQ(pars.IndexOfOperator("bob"), -1);
  EXPECT_EQ(pars.GetOperator(5), "");
  pars.Operator = "Bob";
  pars.LabName = "North lab";
  pars.SaveToFile(SimpleSaveParsFileName());
  TSimpleSaveOrderPars read;
  read.LoadFromFile(SimpleSaveParsFileName());
  EXPECT_EQ(read.OperatorCount(), 2);
  // The order of the list survives saving and loading, with "Bob" still at index 1.
  EXPECT_EQ(read.GetOperator(1), "Bob");
  EXPECT_EQ(read.Operator, "Bob");
  EXPECT_EQ(read.LabName, "North lab");
  EXPECT_NE(ReadAll(SimpleSaveParsFileName()).find("<SimpleSaveOrderPars"), std::string::npos);
}

}  // namespace
