// The order file: a full write and read back, the older file layout, the
// text conversions and the refusals of bad files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hearing/orders/HollinOrderFileUnit.h"
#include "platform/DateText.h"
#include "platform/Exceptions.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Writes hearing aid orders to XML files in a temporary folder, reads them back and checks what
// the records then hold. TOrderFileOrder gathers the records of one order, so a test can fill one
// object, call Write, and compare a second object after Read. Hand-made files go through
// OrderFileWriteText instead, for older layouts and for errors. Read reports trouble either by a
// false result or by an exception, and the tests keep the two apart. The text conversions are also
// called directly, without a file.
struct TOrderFileOrder {
  THNItem_Ear Ear;
  THNItem_Journal Journal;
  THNItemList_EarOptionalComponent Components;
  THNItem_Clinic Clinic;
  THNItem_Person Person;
  std::string OtherSide;
  float Version = 0;

  // The journal comes last here but second in Write. Version is filled from the file's "ver"
  // attribute, and a false result means the file was refused without an exception.
  bool Read(const std::string& file) {
    return ReadOrderFileVersioned(file, Version, &Ear, OtherSide, &Components, &Clinic, &Person, &Journal);
  }
  void Write(const std::string& file) const {
    WriteOrderFile(file, &Ear, &Journal, OtherSide, &Components, &Clinic, &Person);
  }
};

// Binary mode keeps every byte as given, which the encoding tests need. The temporary stream
// closes at the end of the statement, so the text is on disk before a reader opens the file.
void OrderFileWriteText(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}
// Also binary, so comparisons see the exact bytes. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// AddNew returns an index, which GetItem turns into the record. The record's EarID is left alone;
// after a read it is expected to be that of the ear.
void AddComponent(THNItemList_EarOptionalComponent& list, const std::string& id, const std::string& matrix) {
  THNItem_EarOptionalComponent* c = list.GetItem(list.AddNew());
  c->SetItemID(id);
  c->MatrixString = matrix;
}

// The smallest order part the reader accepts. Without an "Order" element it raises, so tests that
// are about the hearing aid part append this one.
const std::string kOrderPart = "<Order><ID>J1</ID></Order>";

}  // namespace

TEST(OrderFile, WrittenOrderReadsBackEveryField) {
  TTempDir dir;
  const std::string file = dir.File("order.xml");
  TOrderFileOrder out;
  out.Ear.EarID = "E7";
  out.Ear.BatchID = "B1";
  out.Ear.BatchLabel = "Shell-1";
  // A new ear is esLeft, so the right side shows that the value really came through the file.
  out.Ear.Side = esRight;
  out.Ear.HAidTypeID = "ITE";
  out.Ear.HAidSizeID = "S2";
  out.Ear.VentID = "V3";
  out.Ear.WaxID = "W4";
  out.Ear.ColorID = "beige";
  out.Ear.ShellType = hist_IntegratedFaceplate;
  out.Ear.ShapeID = "round";
  out.Ear.SoundboreID = "SB1";
  // One path has a backslash and the next a slash; both must come back unchanged.
  out.Ear.ScanTree = "scan\\tree.qvm";
  out.Ear.ScanModel = "scan/model.stl";
  out.Ear.ModelTree = "mt";
  out.Ear.PrintModel = "pm";
  out.Ear.MillTree = "mit";
  out.Ear.MillModel = "mim";
  out.Ear.FaceplateModel = "fp";
  out.Ear.ElectronicsID = "FS12";
  out.Ear.ElectronicsSerNo = "SN-9";
  out.Ear.PhoneID = "R5";
  out.Ear.WaxMatrixString = "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1";
  out.Ear.PhoneMatrixString = "";  // written as the identity
  out.Ear.ElectronicsMatrixString = "2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1";
  // The empty matrix is read back as the identity, as with the phone matrix above.
  AddComponent(out.Components, "EXTRACTCORD", "");
  AddComponent(out.Components, "TELECOIL_FS12", "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1");
  out.OtherSide = "left.xml";
  out.Journal.JournalID = "J1";
  out.Journal.JournalExtID = "SO-1";
  out.Journal.DeliveryDate = EncodeDateTime(2005, 3, 1, 14, 30, 0, 0);
  out.Journal.AllowChanges = hnTrue;
  // Hard text for XML: "]]>" would end a CDATA section early, and "&" and "<tag>" are markup
  // unless protected. The line feed comes back as CR and LF.
  out.Journal.Comments = "first line\nsecond ]]> line & <tag>";
  out.Journal.ShipToPatient = hnFalse;
  out.Journal.ShellOnly = hnTrue;
  out.Journal.Warranty = hnFalse;
  out.Journal.DispenserOrderNo = "D-42";
  out.Person.Name = "Åsa";
  out.Person.LastName = "Lund";
  out.Person.Address1 = "A1";
  out.Person.Address2 = "A2";
  out.Person.Zip = "12345";
  out.Person.City = "Town";
  out.Person.Country = "SE";
  out.Person.SSN = "ref-1";
  out.Clinic.ShortName = "Disp";
  out.Clinic.Name = "The Dispenser";
  out.Clinic.Comments = "a\nb";
  out.Write(file);
  // Runs only where xmllint is installed. It exits with 0 only if the file is well-formed XML,
  // which the project's own reader could not prove on its own.
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "' 2>/dev/null").c_str()), 0);
  }
  // rfind with position 0 looks only at the start of the text, so the root element must be the
  // very first thing in the file.
  EXPECT_EQ(ReadText(file).rfind("<HAParameterFile ver=\"1.4\">", 0), 0u);

  TOrderFileOrder in;
  in.Ear.EarID = "E7";
  // A component left from before the read. The count of 2 further down, not 3, shows that reading
  // replaces the list and does not add to it.
  AddComponent(in.Components, "stale", "");
  ASSERT_TRUE(in.Read(file));
  EXPECT_FLOAT_EQ(in.Version, 1.4f);
  EXPECT_EQ(in.OtherSide, "left.xml");
  const THNItem_Ear& e = in.Ear;
  EXPECT_EQ(e.BatchID, "B1");
  EXPECT_EQ(e.BatchLabel, "Shell-1");
  EXPECT_EQ(e.Side, esRight);
  // Joining the fields checks them in one go; two values stored in each other's fields would
  // change the order of the text.
  EXPECT_EQ(e.HAidTypeID + e.HAidSizeID + e.VentID + e.WaxID + e.ColorID, "ITES2V3W4beige");
  EXPECT_EQ(e.ShellType, hist_IntegratedFaceplate);
  EXPECT_EQ(e.ShapeID + "|" + e.SoundboreID, "round|SB1");
  EXPECT_EQ(e.ScanTree, "scan\\tree.qvm");
  EXPECT_EQ(e.ScanModel + e.ModelTree + e.PrintModel + e.MillTree + e.MillModel + e.FaceplateModel,
            "scan/model.stlmtpmmitmimfp");
  EXPECT_EQ(e.ElectronicsID + "|" + e.ElectronicsSerNo + "|" + e.PhoneID, "FS12|SN-9|R5");
  EXPECT_EQ(e.WaxMatrixString, out.Ear.WaxMatrixString);
  EXPECT_EQ(e.PhoneMatrixString, IdentityMatrixText());
  EXPECT_EQ(e.ElectronicsMatrixString, out.Ear.ElectronicsMatrixString);
  // Must stop the test on failure, since GetItem gives null for an index past the end and the next
  // lines use its result.
  ASSERT_EQ(in.Components.Count(), 2);
  EXPECT_EQ(in.Components.GetItem(0)->GetItemID(), "EXTRACTCORD");
  EXPECT_EQ(in.Components.GetItem(0)->MatrixString, IdentityMatrixText());
  EXPECT_EQ(in.Components.GetItem(1)->GetItemID(), "TELECOIL_FS12");
  EXPECT_EQ(in.Components.GetItem(1)->MatrixString, "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1");
  EXPECT_EQ(in.Components.GetItem(1)->EarID, "E7");
  const THNItem_Journal& j = in.Journal;
  EXPECT_EQ(j.JournalID + "|" + j.JournalExtID + "|" + j.DispenserOrderNo, "J1|SO-1|D-42");
  EXPECT_EQ(j.DeliveryDate, EncodeDateTime(2005, 3, 1, 0, 0, 0, 0));  // without its time of day
  EXPECT_EQ(j.AllowChanges, hnTrue);
  EXPECT_EQ(j.ShipToPatient, hnFalse);
  EXPECT_EQ(j.ShellOnly, hnTrue);
  EXPECT_EQ(j.Warranty, hnFalse);
  EXPECT_EQ(j.Comments, "first line\r\nsecond ]]> line & <tag>");
  const THNItem_Person& p = in.Person;
  EXPECT_EQ(p.Name + "|" + p.LastName + "|" + p.Address1 + "|" + p.Address2 + "|" + p.Zip + "|" + p.City + "|" +
                p.Country + "|" + p.SSN,
            "Åsa|Lund|A1|A2|12345|Town|SE|ref-1");
  EXPECT_EQ(in.Clinic.ShortName + "|" + in.Clinic.Name, "Disp|The Dispenser");
  EXPECT_EQ(in.Clinic.Comments, "a\r\nb");

  // Both ears are not a side of their own in the file's reading.
  out.Ear.Side = esBoth;
  // The receiving ear still holds esRight from the first read, so esLeft can only come from this
  // second file.
  out.Write(file);
  ASSERT_TRUE(in.Read(file));
  EXPECT_EQ(in.Ear.Side, esLeft);
}

// In version 1.3 the optional parts are not a list but single yes or no elements, and the reader
// turns each true one into a component.
TEST(OrderFile, OlderFileLayout) {
  TTempDir dir;
  const std::string file = dir.File("old.xml");
  // Puts the given fragment into a 1.3 file with a valid order part. The file is overwritten at
  // each call, so a test can read several fragments in turn.
  const auto read = [&](const std::string& hearingAid, TOrderFileOrder& order) {
    OrderFileWriteText(file, "<HAParameterFile ver=\"1.3\"><HearingAid>" + hearingAid + "</HearingAid>" + kOrderPart +
                                 "</HAParameterFile>");
    return order.Read(file);
  };
  // The electronics ID becomes the ending of some component IDs: with FS12 a telecoil is read as
  // TELECOIL_FS12, while EXTRACTCORD stays without an ending.
  const std::string electronics = "<SelectedElectronics><ID>FS12</ID></SelectedElectronics>";
  TOrderFileOrder order;
  order.Ear.ShapeID = "kept unless settings are given";
  // The file has no matrix, and unlike the shape above, this value does not survive: the reader
  // sets the identity.
  order.Ear.WaxMatrixString = "1 0 0 0 0 1 0 0 0 0 1 0 9 9 9 1";
  // "yes" and "1" give a component, "no" and "0" give none, so two of the four elements end up in
  // the list.
  ASSERT_TRUE(read(electronics + "<ExtractCord>yes</ExtractCord><NailGrip>no</NailGrip><Telecoil>1</Telecoil>"
                                 "<VolumeControl>0</VolumeControl><ShellType>hist_None</ShellType>",
                   order));
  EXPECT_FLOAT_EQ(order.Version, 1.3f);
  ASSERT_EQ(order.Components.Count(), 2);
  EXPECT_EQ(order.Components.GetItem(0)->GetItemID(), "EXTRACTCORD");
  EXPECT_EQ(order.Components.GetItem(1)->GetItemID(), "TELECOIL_FS12");
  EXPECT_EQ(order.Ear.ShapeID, "kept unless settings are given");
  EXPECT_EQ(order.Ear.ShellType, hist_Faceplate);  // no "ShellType" element in this layout
  EXPECT_EQ(order.Ear.WaxMatrixString, IdentityMatrixText());

  // Missing Booleans read True; the amplifier comes between the nail grip and the telecoil.
  TOrderFileOrder all;
  ASSERT_TRUE(read(electronics + "<SelectedAmplifier><ID>AMP</ID></SelectedAmplifier>", all));
  std::string ids;
  // One string checks both the content and the order of the list. Four missing elements plus the
  // amplifier make five entries.
  for (int32_t i = 0; i < all.Components.Count(); ++i) ids += all.Components.GetItem(i)->GetItemID() + " ";
  EXPECT_EQ(ids, "EXTRACTCORD NAILGRIP AMP TELECOIL_FS12 VOLUMECONTROL_FS12 ");

  TOrderFileOrder settings;
  // This shape is lost because a settings block is present but names no shape; without such a
  // block it would be kept, as in the first case.
  settings.Ear.ShapeID = "gone";
  ASSERT_TRUE(
      read("<HAParameterSettings><P type=\"OTHER\" value=\"ST_FP\"/><P type=\"SHELLTYPE\" value=\"st_ifs\"/>"
           "</HAParameterSettings>",
           settings));
  // Only the entry of type SHELLTYPE counts. The OTHER entry before it has a valid shell value
  // too, and would give hist_Faceplate if it were used.
  EXPECT_EQ(settings.Ear.ShellType, hist_IntegratedFaceplate);
  EXPECT_EQ(settings.Ear.ShapeID, "");
}

// Shows which fields fall back to a default when their element is missing or empty, and which keep
// the value the record had before.
TEST(OrderFile, VersionWithCommaAndMissingElements) {
  TTempDir dir;
  const std::string file = dir.File("o.xml");
  // The element names inside the component list, X and Y, do not matter. An entry with an empty ID
  // is passed over, so one component remains.
  OrderFileWriteText(file,
                     "<HAParameterFile ver=\"1,4\"><HearingAid><Side>RIGHT</Side><WaxMatrix/>"
                     "<SelectedOptionalComponentList><X><ID/></X><Y><ID>VC</ID></Y></SelectedOptionalComponentList>"
                     "</HearingAid><Order><DeliveryDate>2005-3</DeliveryDate></Order></HAParameterFile>");
  TOrderFileOrder order;
  order.Ear.ElectronicsID = "kept";
  order.Ear.WaxMatrixString = "";
  ASSERT_TRUE(order.Read(file));
  EXPECT_FLOAT_EQ(order.Version, 1.4f);
  EXPECT_EQ(order.Ear.Side, esRight);
  // A new ear starts as hist_Faceplate, so the reader itself stores hist_None when a 1.4 file
  // gives no shell type.
  EXPECT_EQ(order.Ear.ShellType, hist_None);
  EXPECT_EQ(order.Ear.WaxMatrixString, IdentityMatrixText());
  // There is no electronics element in the file, so the earlier value stays.
  EXPECT_EQ(order.Ear.ElectronicsID, "kept");
  ASSERT_EQ(order.Components.Count(), 1);
  EXPECT_EQ(order.Components.GetItem(0)->GetItemID(), "VC");
  // "2005-3" has only two parts and gives the zero date without an error. It replaces the current
  // time that a new journal starts with.
  EXPECT_EQ(order.Journal.DeliveryDate, TDateTime{});
  EXPECT_EQ(order.Journal.AllowChanges, hnTrue);
  EXPECT_EQ(order.Journal.Warranty, hnTrue);
}

TEST(OrderFile, RefusedFiles) {
  TTempDir dir;
  const std::string file = dir.File("o.xml");
  TOrderFileOrder order;
  order.Ear.BatchID = "untouched";
  // A missing file and a folder in place of a file are both answered with false.
  EXPECT_FALSE(order.Read(dir.File("missing.xml")));
  EXPECT_FALSE(order.Read(dir.Path().string()));
  // The first text lacks the hearing aid, the second the version. Both are refused before anything
  // is stored, so BatchID must still be "untouched" afterwards.
  for (const char* text : {"<HAParameterFile ver=\"1.4\"><Order/></HAParameterFile>",
                           "<HAParameterFile><HearingAid><BatchID>x</BatchID></HearingAid></HAParameterFile>"}) {
    OrderFileWriteText(file, text);
    EXPECT_FALSE(order.Read(file)) << text;
  }
  EXPECT_EQ(order.Ear.BatchID, "untouched");

  // Raised: after the ear for a missing order, before anything for bad text.
  OrderFileWriteText(file,
                     "<HAParameterFile ver=\"1.4\"><HearingAid><BatchID>B</BatchID></HearingAid></HAParameterFile>");
  EXPECT_EQ(ErrorOf([&] { order.Read(file); }), "Invalid XML file: node 'Order' does not exists.");
  // The ear is filled before the order is looked up, so a caller that catches this exception is
  // left with a partly changed record.
  EXPECT_EQ(order.Ear.BatchID, "B");
  // In turn: XML that breaks off, a version that is no number, a version beyond the range of a
  // float, and a day the calendar does not have.
  for (const char* text : {"<HAParameterFile ver=\"1.4\"><HearingAid>",
                           "<HAParameterFile ver=\"new\"><HearingAid/>"
                           "</HAParameterFile>",
                           "<HAParameterFile ver=\"1e300\"><HearingAid/></HAParameterFile>",
                           "<HAParameterFile ver=\"1.4\"><HearingAid/><Order><DeliveryDate>31.02.2005</DeliveryDate>"
                           "</Order></HAParameterFile>"}) {
    OrderFileWriteText(file, text);
    EXPECT_THROW(order.Read(file), Exception) << text;
  }
  // Bytes that are no UTF-8 in a file without declaration had passed into
  // the records; a declared 8-bit encoding is read as such.
  order.Ear.BatchID = "untouched";
  // The literal is split after \xDF because "e" is a hex digit too and would otherwise be taken
  // into the escape.
  OrderFileWriteText(file,
                     "<HAParameterFile ver=\"1.4\"><HearingAid><BatchID>Stra\xDF"
                     "e</BatchID></HearingAid>" +
                         kOrderPart + "</HAParameterFile>");
  EXPECT_EQ(ErrorOf([&] { order.Read(file); }),
            "Order file \"" + file + "\" holds text that is not valid UTF-8 in the element \"BatchID\"");
  EXPECT_EQ(order.Ear.BatchID, "untouched");
  OrderFileWriteText(
      file,
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><HAParameterFile ver=\"1.4\"><HearingAid><BatchID>Stra\xDF"
      "e</BatchID></HearingAid>" +
          kOrderPart + "</HAParameterFile>");
  ASSERT_TRUE(order.Read(file));
  // In ISO-8859-1 the same byte is a valid letter, and the record receives it as UTF-8.
  EXPECT_EQ(order.Ear.BatchID, "Straße");
  // An external entity is never loaded.
  OrderFileWriteText(file, "<!DOCTYPE HAParameterFile [<!ENTITY x SYSTEM \"" + file +
                               "\">]><HAParameterFile ver=\"1.4\"><HearingAid><BatchID>&x;</BatchID></HearingAid>" +
                               kOrderPart + "</HAParameterFile>");
  ASSERT_TRUE(order.Read(file));
  // The entity points to this very file, whose text contains the word searched for. The read still
  // succeeds.
  EXPECT_EQ(order.Ear.BatchID.find("HAParameterFile"), std::string::npos);

  THNItem_Ear ear;
  THNItem_Journal journal;
  THNItemList_EarOptionalComponent components;
  THNItem_Clinic clinic;
  // The file was read without error just above, so the message comes from the null person alone.
  EXPECT_EQ(ErrorOf([&] { ReadOrderFile(file, &ear, &journal, &components, &clinic, nullptr); }),
            "Missing data in order.");
  EXPECT_EQ(ErrorOf([&] { WriteOrderFile(file, &ear, nullptr, "", &components, &clinic, nullptr); }),
            "Missing data in order.");
}

TEST(OrderFile, FailedSaveKeepsThePreviousOrder) {
  TTempDir dir;
  const std::string file = dir.File("o.xml");
  TOrderFileOrder order;
  order.Ear.BatchID = "first";
  order.Write(file);
  const std::string before = ReadText(file);
  order.Ear.BatchID = "second";
  // The writer does not create missing folders.
  EXPECT_THROW(order.Write(dir.File("no folder/o.xml")), EFCreateError);
  // A folder where the new file would go: the rename fails, nothing is left behind.
  std::filesystem::create_directories(dir.File("taken/inside"));
  EXPECT_THROW(order.Write(dir.File("taken")), EFCreateError);
  // Compares bytes, so neither failed save may have touched the first file.
  EXPECT_EQ(ReadText(file), before);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
  // These are "o.xml" and "taken". The iterator does not descend, so "inside" is not counted, and
  // a leftover temporary file would make it three.
  EXPECT_EQ(entries, 2);
}

TEST(OrderFile, TextConversions) {
  struct TBool {
    const char* Text;
    bool Value;
  };
  // Just "no", "false" and "0" are false here, and case is ignored for "False". Everything else is
  // true, even empty text and "nope". The first entry names its type so that the compiler can
  // deduce the list.
  for (const TBool& c :
       {TBool{"no", false}, {"False", false}, {"0", false}, {"", true}, {"-1", true}, {"yes", true}, {"nope", true}})
    EXPECT_EQ(OrderTextToBool(c.Text), c.Value) << c.Text;

  // The plain word is matched in any case, but the enumeration name only as written: "esRight" is
  // right, while "esright" in the next line falls to the left. Unknown text is left too, not an
  // error.
  for (const char* right : {"Right", "RIGHT", "1", "esRight"}) EXPECT_EQ(OrderSideToEarSide(right), "esRight");
  for (const char* left : {"esBoth", "esright", "", "0", "left"}) EXPECT_EQ(OrderSideToEarSide(left), "esLeft");

  struct TPair {
    const char* Text;
    const char* Name;
  };
  // Both prefixes are accepted in any case, but a prefix is needed: "IFS" alone gives hist_None.
  for (const TPair& c : {TPair{"ST_IFS", "hist_IntegratedFaceplate"},
                         {"HIST_integratedfaceplate", "hist_IntegratedFaceplate"},
                         {"st_fp", "hist_Faceplate"},
                         {"hist_Faceplate", "hist_Faceplate"},
                         {"", "hist_None"},
                         {"IFS", "hist_None"}})
    EXPECT_EQ(OrderShellTypeToEnum(c.Text), c.Name) << c.Text;

  // A CR goes before every LF, whatever stands there already, so "b\r\n" becomes "b\r\r\n". A CR
  // without LF stays as it is.
  EXPECT_EQ(LineFeedsToCRLF("a\nb\r\nc\r"), "a\r\nb\r\r\nc\r");
  // The year is padded to four digits, and a time just before midnight does not round up to the
  // next day.
  EXPECT_EQ(OrderDateToStr(EncodeDateTime(987, 3, 1, 23, 59, 0, 0)), "0987-03-01");
}

TEST(OrderFile, DateLayouts) {
  const TDateTime march1 = EncodeDateTime(2005, 3, 1, 0, 0, 0, 0);
  // The separator and the place of the year decide the layout: with "-" or "." and the year last
  // the day comes first, with "/" the month does. So "03/01/2005" is the first of March as well.
  for (const char* text : {"2005-03-01", "2005-3-1", "01-03-2005", "1.3.2005", "03/01/2005"})
    EXPECT_EQ(OrderStrToDate(text), march1) << text;
  // Any number of parts other than three gives the zero date. The closing "-" in the last text
  // starts a fourth, empty part.
  for (const char* zero : {"", "2005-3", "2005", "1-2-3-4", "2005-03-01-"})
    EXPECT_EQ(OrderStrToDate(zero), TDateTime{});
  // With three parts the text must be a real date, otherwise it raises: no month 13, no mixed
  // separators, no trailing letters, no year 0 and none above 9999.
  for (const char* bad : {"2005-13-01", "30/02/2005", "1.3-2005", "a.b.c", "2005-03-01x", "99999-1-1", "0-1-1"})
    EXPECT_THROW(OrderStrToDate(bad), EConvertError) << bad;
  // What the writer writes reads back, years padded below 1000 included.
  for (int year : {1, 5, 205, 999, 1000, 2005, 9999}) {
    const TDateTime date = EncodeDateTime(year, 3, 1, 0, 0, 0, 0);
    // Year 5, for example, is written as "0005-03-01" and must not come back as 2005.
    EXPECT_EQ(OrderStrToDate(OrderDateToStr(date)), date) << year;
  }
  EXPECT_EQ(OrderStrToDate("1.3.0205"), EncodeDateTime(205, 3, 1, 0, 0, 0, 0));
}
