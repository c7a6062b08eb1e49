// The ear-order helpers: the ear fields and paths read from order files, and
// the patch of a milling tree file built byte by byte here.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "hearing/orders/HollinEarOrderUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line reads it. An existing file is replaced, which lets tests rewrite the same path.
void WriteText(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Stream buffer iterators deliver every byte, including those that formatted input would skip as
// white space. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, whatever the byte order of the machine: 6 becomes 06 00.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The cast to unsigned comes before the shift so that negative lengths are cut into bytes by plain
// bit patterns: -600 becomes A8 FD FF FF.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// A length byte followed by the characters, without a terminator. Bytes behind the text keep what
// they held, and the vector must already be large enough because nothing is grown here.
void PutShort(std::vector<uint8_t>& b, size_t at, const std::string& text) {
  b[at] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

// Length is what the record claims about itself and may be negative or too small on purpose. With
// an empty Path no path is written, and that part of the record keeps its fill byte.
struct TRecord {
  TRecord(std::string name, int32_t length, std::string path = {})
      : Name(std::move(name)), Length(length), Path(std::move(path)) {}
  std::string Name;
  int32_t Length;
  std::string Path;
};

// A header with the rebuild flag on, then the records, each filled with a
// byte of its own so that a stray write shows.
std::vector<uint8_t> TreeFile(uint16_t revision, const std::vector<TRecord>& records) {
  std::vector<uint8_t> b(512, 0);
  PutShort(b, 0, "QUORINTREEFILE");
  PutU16(b, 256, revision);
  PutU16(b, 258, 1);
  // This is the rebuild flag. It starts at 1 so that the tests can see a successful patch clear
  // it.
  b[262] = 1;
  // Revision 7 moves the name back by four bytes, while the path stays at 288 in each revision.
  const size_t nameAt = revision == 7 ? 36 : 32;
  uint8_t fill = 0x40;
  for (const TRecord& r : records) {
    // A record starts where the previous one ended, so its length counts the whole record from its
    // first byte. After a first record of 300 bytes the second starts at 512 + 300 = 812.
    const size_t at = b.size();
    // A length that makes no record still gets room for its name.
    b.resize(at + static_cast<size_t>(r.Length >= 288 ? r.Length : 600), fill++);
    PutU16(b, at, 1);
    PutI32(b, at + 2, r.Length);
    PutShort(b, at + nameAt, r.Name);
    // The path field follows the 288 bytes of the frame. With its length byte it spans 256 bytes,
    // so a record needs 544 bytes to hold all of it.
    if (!r.Path.empty()) PutShort(b, at + 288, r.Path);
  }
  return b;
}

// The first setting has no type attribute, and the shell type the test expects belongs to the
// second one. The literal has no root of its own around it, so that a test can put it next to
// further elements.
const std::string kHearingAid =
    "<HearingAid><EarID>E1</EarID><JournalID>J1</JournalID><Side>Right</Side><HAType>ITE</HAType>"
    "<Wax>W1</Wax><Vent>V1</Vent><BatchID>B1</BatchID><Size>S</Size><ShellID>SH1</ShellID><Color>beige</Color>"
    "<SelectedElectronics><ID>FS12</ID><SerialNo>123</SerialNo></SelectedElectronics>"
    "<SelectedPhone><ID>R5</ID></SelectedPhone><Error>Yes</Error><HAClass>custom</HAClass>"
    "<HAParameterSettings><HAParameterSetting value=\"st_fp\"/>"
    "<HAParameterSetting type=\"SHELLTYPE\" value=\"ST_IFS\"/></HAParameterSettings>"
    "<SelectedAmplifier><ID>AMP</ID></SelectedAmplifier></HearingAid>";

}  // namespace

TEST(EarOrder, FileNamesAndYesNo) {
  // The ending counts in any case, but only at the very end of the last path component: ".xml"
  // alone passes, while "a.xml/order" does not.
  for (const char* yes : {"order.xml", "ORDER.Xml", "a.b/c.XML", ".xml"}) EXPECT_TRUE(IsXMLFileName(yes)) << yes;
  for (const char* no : {"order.xml.bak", "order", "xml", "a.xml/order", ""}) EXPECT_FALSE(IsXMLFileName(no)) << no;
  // The second argument is the result for a text that is neither "Yes" nor "No". The first two
  // calls pass the opposite of the expected answer, so the default cannot produce it. Lower-case
  // "yes" is unknown and just returns the default.
  EXPECT_TRUE(YesNoToBool("Yes", false));
  EXPECT_FALSE(YesNoToBool("No", true));
  EXPECT_TRUE(YesNoToBool("yes", true));
  EXPECT_FALSE(YesNoToBool("yes", false));
}

TEST(EarOrder, EarFieldsFromEveryHearingAid) {
  TTempDir dir;
  const std::string file = dir.File("order.xml");
  // The second element, deeper down, wins where both have the element.
  WriteText(file, "<HAParameterFile ver=\"1.4\">" + kHearingAid +
                      "<Jobs><Job><HearingAid><Vent>V2</Vent><Side>right</Side><Error>yes</Error>"
                      "<SelectedElectronics><SerialNo>456</SerialNo></SelectedElectronics></HearingAid></Job></Jobs>"
                      "</HAParameterFile>");
  THNItem_Ear ear;
  std::string haClass;
  // HearingAid elements are read at any depth and in document order into the same ear. A later
  // element replaces only the fields it contains, so VentID ends as "V2" while EarID stays "E1".
  ReadEarFromOrderFile(file, ear, haClass);
  EXPECT_EQ(ear.EarID, "E1");
  EXPECT_EQ(ear.JournalID, "J1");
  EXPECT_EQ(ear.Side, esRight);  // "right" in lower case leaves it
  EXPECT_EQ(ear.HAidTypeID, "ITE");
  EXPECT_EQ(ear.WaxID, "W1");
  EXPECT_EQ(ear.VentID, "V2");
  EXPECT_EQ(ear.BatchID, "B1");
  EXPECT_EQ(ear.HAidSizeID, "S");
  // The names differ here: BatchLabel is filled from ShellID, while BatchID has an element of its
  // own.
  EXPECT_EQ(ear.BatchLabel, "SH1");
  EXPECT_EQ(ear.ColorID, "beige");
  EXPECT_EQ(ear.ElectronicsID, "FS12");
  // The merge works inside nested elements too. The second SelectedElectronics has only a serial
  // number, so 456 replaces 123 and the ID "FS12" stays.
  EXPECT_EQ(ear.ElectronicsSerNo, "456");
  EXPECT_EQ(ear.PhoneID, "R5");
  // Side keeps its value on an unknown text, but Error does not: "Yes" followed by "yes" ends as
  // hnFalse.
  EXPECT_EQ(ear.Error, hnFalse);  // "yes" is no "Yes"
  EXPECT_EQ(ear.ShellType, hist_IntegratedFaceplate);
  EXPECT_EQ(haClass, "custom");
  EXPECT_TRUE(IsRightEarOrderFile(file));

  struct TSide {
    const char* Text;
    TEarSide Before, After;
  };
  // Where the text is known, Before is the opposite of After, so the reading must have changed it.
  // Where the text is unknown or empty, both are equal. "RIGHT" and "1" start from esLeft, which
  // would expose a comparison that ignores case or a number taken as a side.
  for (const TSide& c : {TSide{"Left", esRight, esLeft},
                         {"esLeft", esRight, esLeft},
                         {"esRight", esLeft, esRight},
                         {"RIGHT", esLeft, esLeft},
                         {"1", esLeft, esLeft},
                         {"", esRight, esRight}}) {
    WriteText(file, std::string("<HearingAid><Side>") + c.Text + "</Side></HearingAid>");
    // The ear is shared by all rows, so its side has to be set again before each read.
    ear.Side = c.Before;
    ReadEarFromOrderFile(file, ear, haClass);
    EXPECT_EQ(ear.Side, c.After) << c.Text;
  }
}

// A missing file is reported to the user, while a file that does not parse is passed over in
// silence. In both cases the caller's variables keep their values.
TEST(EarOrder, MissingAndMalformedFiles) {
  TRecordingMessageSink sink;
  // The sink is declared first so that it outlives the scope object that refers to it.
  TScopedMessageSink scoped(sink);
  TTempDir dir;
  const std::string missing = dir.File("none.xml");
  THNItem_Ear ear;
  ear.BatchID = "kept";
  std::string haClass = "kept", tree = "t", model = "m";
  ReadEarFromOrderFile(missing, ear, haClass);
  EXPECT_EQ(sink.LastText(), "File does not exist (" + missing + ") !");
  EXPECT_EQ(sink.Requests().back().Buttons, mbOK);
  EXPECT_FALSE(IsRightEarOrderFile(missing));
  EXPECT_EQ(LookUpOrderElectronics(missing), "");
  ReadOrderFileScanPaths(missing, tree, model);
  // One message for each of the four calls above. GetMillTreeFromOrderFile comes after the count,
  // so the test does not settle whether it reports as well.
  EXPECT_EQ(sink.Count(), 4u);
  EXPECT_EQ(GetMillTreeFromOrderFile(missing, true), "");
  // The four variables joined give their starting values again, so no call has written to them.
  EXPECT_EQ(tree + model + ear.BatchID + haClass, "tmkeptkept");

  const std::string bad = dir.File("bad.xml");
  // BatchID is complete, but the outer elements are never closed. One error rejects the whole
  // file, so "x" must not reach the ear.
  WriteText(bad, "<HAParameterFile><HearingAid><BatchID>x</BatchID>");
  // The messages about the missing file are dropped here, so the later count of zero speaks for
  // the malformed file alone.
  sink.Clear();
  ReadEarFromOrderFile(bad, ear, haClass);
  ReadOrderFileScanPaths(bad, tree, model);
  EXPECT_EQ(ear.BatchID, "kept");
  EXPECT_EQ(tree, "t");
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(EarOrder, PathsRelativeToTheOrderFolder) {
  TTempDir dir;
  const std::string file = dir.File("order.xml");
  const std::string folder = dir.Path().string();
  WriteText(file,
            "<HAParameterFile><HearingAid><ScanTree>scan\\s.qvm</ScanTree><ModelTree/>"
            "<MillModel>m1.stl</MillModel></HearingAid><HearingAid><MillModel>mill/m2.stl</MillModel>"
            "</HearingAid></HAParameterFile>");
  // "given" marks variables that have to stay untouched because the file has no element for them.
  // The other two start empty and have to be filled.
  std::string scanTree, scanModel = "given", millTree = "given", millModel;
  ReadOrderFileScanPaths(file, scanTree, scanModel);
  // Backslashes in the order become slashes, and the folder of the order file is put in front.
  EXPECT_EQ(scanTree, folder + "/scan/s.qvm");
  EXPECT_EQ(scanModel, "given");
  ReadOrderFileTreePaths(file, millTree, millModel);
  EXPECT_EQ(millTree, "given");
  // Both HearingAid elements name a mill model, and the later one wins.
  EXPECT_EQ(millModel, folder + "/mill/m2.stl");
  EXPECT_EQ(GetModelTreeFromOrderFile(file), folder + "/");  // present but empty
  // A missing element gives an empty string, unlike the empty ModelTree above, which gives the
  // bare folder. Callers can tell the two apart.
  EXPECT_EQ(GetScanModelFromOrderFile(file), "");
}

// Whole files are compared byte for byte, so a write outside the flag and the path field fails the
// test.
TEST(EarOrder, TreeFilePatch) {
  TTempDir dir;
  const std::string tree = dir.File("mill.qvm");
  // "File 10" stands before "File 1" so that a search by prefix would patch the wrong record. The
  // records around the target show that their neighbours are left alone.
  const std::vector<uint8_t> original =
      TreeFile(6, {{"Root", 300}, {"File 10", 600, "other"}, {"File 1", 600, "c:\\old\\model.stl"}, {"Cut", 600}});
  WriteBytes(tree, original);
  ASSERT_TRUE(SetTreeFileInputPath(tree, "/data/orders/Ä.stl"));
  std::vector<uint8_t> expected = original;
  expected[262] = 0;
  // Header, "Root", "File 10" and the frame of "File 1" add up to offset 1700.
  const size_t field = 512 + 300 + 600 + 288;
  // The length byte and 254 characters are cleared, so nothing of the longer old path remains
  // behind the new one. The 256th byte of the field keeps its fill value.
  std::fill(expected.begin() + field, expected.begin() + field + 255, 0);
  PutShort(expected, field, "/data/orders/\xC4.stl");  // in the 8-bit code page
  EXPECT_EQ(ReadBytes(tree), expected);

  // A long path is cut to 254 characters and the field's last byte is kept.
  WriteBytes(tree, original);
  ASSERT_TRUE(SetTreeFileInputPath(tree, std::string(300, 'p')));
  const std::vector<uint8_t> cut = ReadBytes(tree);
  // The length byte sits at the start of the field, so the last of the 254 characters is at field
  // + 254.
  EXPECT_EQ(cut[field], 254);
  EXPECT_EQ(cut[field + 254], 'p');
  EXPECT_EQ(cut[field + 255], original[field + 255]);

  // Revision 7 keeps the item's child count in front of the name.
  const std::vector<uint8_t> seven = TreeFile(7, {{"File 1", 600, "old"}});
  WriteBytes(tree, seven);
  ASSERT_TRUE(SetTreeFileInputPath(tree, "new"));
  // Offset 288 holds the length and 289 the first character, so 'n' of "new" stands where 'o' of
  // "old" was.
  EXPECT_EQ(ReadBytes(tree)[512 + 289], 'n');
}

// Refused content returns false with the file unchanged, and a file that cannot be opened throws.
// A recognised file without a usable path field returns true.
TEST(EarOrder, TreeFilesLeftAsTheyAre) {
  TTempDir dir;
  const std::string tree = dir.File("mill.qvm");
  // The revision begins at byte 256, so this file ends just before it.
  std::vector<uint8_t> shortFile(256, 1);
  std::vector<uint8_t> noMagic = TreeFile(6, {{"File 1", 600, "old"}});
  noMagic[3] = 'X';
  std::vector<uint8_t> truncatedHeader = TreeFile(6, {});
  // Magic, revision and flag are all present in 400 bytes, but the header needs 512.
  truncatedHeader.resize(400);
  // A bad length after the record to patch stops before anything is written.
  const std::vector<uint8_t> negative = TreeFile(6, {{"File 1", 600, "old"}, {"Bad", -600}});
  const std::vector<uint8_t> tiny = TreeFile(6, {{"File 1", 600, "old"}, {"Bad", 4}});
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  for (const TCase& c : {TCase{"256 bytes", shortFile},
                         {"no magic", noMagic},
                         {"short header", truncatedHeader},
                         {"revision 3", TreeFile(3, {{"File 1", 600, "old"}})},
                         {"revision 8", TreeFile(8, {{"File 1", 600, "old"}})},
                         {"negative length", negative},
                         {"length below the frame", tiny}}) {
    WriteBytes(tree, c.Bytes);
    EXPECT_FALSE(SetTreeFileInputPath(tree, "new")) << c.Name;
    // The comparison includes byte 262, so a refused file also keeps its rebuild flag.
    EXPECT_EQ(ReadBytes(tree), c.Bytes) << c.Name;
  }

  // A "File 1" record too short for the whole path field, or one that the
  // file ends inside, keeps its bytes; the rebuild flag is still cleared.
  for (const std::vector<uint8_t>& bytes : {TreeFile(6, {{"File 1", 500, "old"}}), [] {
                                              std::vector<uint8_t> b = TreeFile(6, {{"File 1", 600, "old"}});
                                              // The record claims 600 bytes but only 400 are
                                              // there, so the file ends 112 bytes into the path
                                              // field. The other case, a length of 500, is short
                                              // of the 544 bytes the field needs.
                                              b.resize(512 + 400);
                                              return b;
                                            }()}) {
    WriteBytes(tree, bytes);
    // True therefore means that the tree was recognised and processed, not that a path was
    // written.
    EXPECT_TRUE(SetTreeFileInputPath(tree, "new"));
    std::vector<uint8_t> expected = bytes;
    expected[262] = 0;
    EXPECT_EQ(ReadBytes(tree), expected);
  }

  EXPECT_THROW(SetTreeFileInputPath(dir.File("none.qvm"), "new"), EFOpenError);
  EXPECT_THROW(SetTreeFileInputPath(dir.Path().string(), "new"), EFOpenError);
  // Another holder of the file keeps it from being patched.
  WriteBytes(tree, negative);
  // A lock made with flock belongs to the open file, not to the process, so this second descriptor
  // blocks the patch even from within the same test. Read access is enough to take the exclusive
  // lock.
  const int holder = ::open(tree.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // The content is one for which the patch returns false, so the exception shows that the lock is
  // tested before the records are judged. The call fails at once instead of waiting for the
  // holder.
  EXPECT_THROW(SetTreeFileInputPath(tree, "new"), EFOpenError);
  ::close(holder);
}

TEST(EarOrder, MillTreeOfAnOrder) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TTempDir dir;
  const std::string folder = dir.Path().string();
  std::filesystem::create_directories(dir.Path() / "trees");
  std::filesystem::create_directories(dir.Path() / "job");
  const std::string order = dir.File("job/order.xml");
  const std::vector<uint8_t> original = TreeFile(6, {{"File 1", 600, "old"}});
  WriteBytes(dir.File("job/mill.qvm"), original);
  WriteBytes(dir.File("trees/mill.qvm"), original);

  // Rewrites the order with another MillTree element. MillModel stays the same, and it is the path
  // that a patch puts into the tree.
  const auto orderWith = [&](const std::string& millTree) {
    WriteText(order, "<HAParameterFile><HearingAid>" + millTree +
                         "<MillModel>out\\m.stl</MillModel></HearingAid></HAParameterFile>");
  };
  orderWith("<MillTree>mill.qvm</MillTree>");
  // With false as the second argument the tree is only looked up, as the unchanged bytes confirm.
  // The same call with true also patches it.
  EXPECT_EQ(GetMillTreeFromOrderFile(order, false), folder + "/job/mill.qvm");
  EXPECT_EQ(ReadBytes(dir.File("job/mill.qvm")), original);
  EXPECT_EQ(GetMillTreeFromOrderFile(order, true), folder + "/job/mill.qvm");
  const std::vector<uint8_t> patched = ReadBytes(dir.File("job/mill.qvm"));
  const std::string path = folder + "/job/out/m.stl";
  // 801 is the header of 512, the frame of 288 and the length byte, so the path's characters start
  // there.
  EXPECT_EQ(std::string(patched.begin() + 801, patched.begin() + 801 + static_cast<std::ptrdiff_t>(path.size())), path);
  EXPECT_EQ(sink.Count(), 0u);

  // A tree outside the order's folder is opened but never written.
  orderWith("<MillTree>..\\trees\\mill.qvm</MillTree>");
  // The path still comes back, with its ".." left in, although the patch was refused. The refusal
  // shows only in the one message counted below.
  EXPECT_EQ(GetMillTreeFromOrderFile(order, true), folder + "/job/../trees/mill.qvm");
  EXPECT_EQ(ReadBytes(dir.File("trees/mill.qvm")), original);
  EXPECT_EQ(sink.Count(), 1u);

  // No element, a tree that does not exist and an empty element all give an empty result.
  for (const char* none : {"", "<MillTree>missing.qvm</MillTree>", "<MillTree/>"}) {
    orderWith(none);
    EXPECT_EQ(GetMillTreeFromOrderFile(order, true), "") << none;
  }
}
