// The scan server's settings file and the scanner list: missing elements
// made in memory with their defaults while the file stays as it was, the
// values as they read, the list's round trip (checked with xmllint and
// Python's ElementTree), damaged and hostile files, and the address look-up.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "scanner/settings/ScannerAddressUnit.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanner/settings/qeXMLScanSettingsUnit.h"
#include "scanner/settings/qeXMLScannerListUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Binary mode keeps the comparison exact to the byte. A file that cannot be opened reads as an
// empty string, just like an empty one.
std::string ScanSettingsFilesBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the text
// is on disk when the next call reads it. The folder has to exist already.
void Write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Leaves out comments and text between the elements. A null node has no children and gives an
// empty list, so a missing section fails the comparison instead of crashing.
std::vector<std::string> ChildNames(pugi::xml_node node) {
  std::vector<std::string> names;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) names.push_back(c.name());
  return names;
}

// The first name also becomes the default; with no names the default is empty. Names go in
// unescaped, so they must not contain markup characters such as < or &.
std::string ListText(const std::vector<std::string>& names) {
  std::string text = "<PelvaraPrefScannerList><Scanners><DefaultScannerName>" + (names.empty() ? "" : names[0]) +
                     "</DefaultScannerName><ScannerList>";
  for (const std::string& n : names) text += "<Scanner><ScannerName>" + n + "</ScannerName></Scanner>";
  return text + "</ScannerList></Scanners></PelvaraPrefScannerList>";
}

// Each test gets a new folder and has both the configuration and the program folder pointed into
// it, so no test sees the user's settings or what another test left behind.
class ScanSettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    ::setenv("WB_PROGRAM_DIR", (dir.File("program") + "/").c_str(), 1);
    // The scan server's file is looked up through program/.., a path that the system can only
    // follow if the program folder exists. The folder for Gravik is left to the test that needs
    // it.
    std::filesystem::create_directories(dir.File("program"));
  }
  void TearDown() override {
    ::unsetenv("WB_PROGRAM_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
  }
  TTempDir dir;
};

// The edge cases of the settings file in one table: each a file, what its
// values read as, and the file on disk unchanged by reading.
TEST_F(ScanSettingsFiles, ScanServerSettingsReadWithDefaultsAndLeaveTheFile) {
  // What is more than a label for the trace: the check of the element order picks its case by this
  // text.
  struct Case {
    const char* What;
    const char* Xml;
    const char* ScannerName;
    int32_t Priority;
    float Diameter;
    bool InitHardware;
  };
  // Beyond plain defaults, the rows pin down that a name is lower-cased, that 12,5 with a comma
  // reads as 12.5, that true and false are taken in any case, and that a path in the file gives
  // way to the current folder.
  const Case cases[] = {
      {"no General", "<Gravik><ScanSettings><Hardware/></ScanSettings></Gravik>", "standard", 3, 10, true},
      {"no ScanSettings", "<Gravik/>", "standard", 3, 10, true},
      {"upper-case name",
       "<Gravik><ScanSettings><General><ScannerName>ABC</ScannerName><Priority>7</Priority>"
       "<CylinderDiameter>12,5</CylinderDiameter><InitHardware>false</InitHardware></General></ScanSettings></Gravik>",
       "abc", 7, 12.5f, false},
      {"path ignored",
       "<Gravik><ScanSettings><General><GravikPath>c:\\elsewhere\\</GravikPath><InitHardware>tRuE</InitHardware>"
       "</General></ScanSettings></Gravik>",
       "standard", 3, 10, true},
  };
  // The paths are expected with a closing backslash on this platform too: /work becomes /work\.
  std::string here = std::filesystem::current_path().string() + "\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string file = dir.File("Gravik.xml");
    Write(file, c.Xml);
    // Taken before the file is parsed, for the comparison at the end of the round.
    const std::string before = ScanSettingsFilesBytes(file);
    TXMLHandler handler;
    ASSERT_TRUE(handler.LoadFromFile(file));
    TScanSettingsGeneral general;
    // The version comes as text with a decimal comma and has to read as 1.0.
    general.ReadFromXML(&handler.Document(), "1,0");
    EXPECT_EQ(general.ScannerName, c.ScannerName);
    EXPECT_EQ(general.Priority, c.Priority);
    EXPECT_FLOAT_EQ(general.CylinderDiameter, c.Diameter);
    // No row gives a height, so 45 is the default in every round.
    EXPECT_FLOAT_EQ(general.CylinderHeight, 45);
    EXPECT_EQ(general.InitHardware, c.InitHardware);
    EXPECT_EQ(general.GravikPath, here);
    EXPECT_EQ(general.ScanSavePath, here);
    EXPECT_EQ(general.WorkingPath, here);
    EXPECT_EQ(general.Language, voLanguage_English);
    EXPECT_FLOAT_EQ(general.Version, 1.0f);
    // All twelve elements now stand in the document in memory.
    pugi::xml_node g = handler.Document().document_element().child("ScanSettings").child("General");
    // Only a document without the section shows the order in which reading adds elements; where
    // some stand already, the added ones would mix with them.
    if (std::string(c.What) == "no General") {
      EXPECT_EQ(ChildNames(g),
                (std::vector<std::string>{"ScannerName", "Priority", "SeqFileName", "ScanSavePath", "GravikPath",
                                          "WorkingPath", "SuperUserPW", "CylinderDiameter", "CylinderBottom",
                                          "CylinderHeight", "InitHardware", "Language"}));
      EXPECT_EQ(general.SuperUserPW, ScanServerSuperUserPasswordDefault());
    }
    // Reading added elements to the document in memory, and none of that may reach the disk.
    EXPECT_EQ(ScanSettingsFilesBytes(file), before);
  }
}

TEST_F(ScanSettingsFiles, ScannerNameFromTheScanServersFileBesideTheProgramFolder) {
  // Compared as text, so the .. has to stay in the name unresolved.
  EXPECT_EQ(ScanServerSettingsFileName(), dir.File("program") + "/../Gravik/Gravik.xml");
  // No file is a normal state and gives no value. A file that exists but is empty counts as
  // damaged and throws, as the table below shows.
  EXPECT_FALSE(ReadScanServerScannerName().has_value());
  std::filesystem::create_directories(dir.File("Gravik"));
  const std::string file = dir.File("Gravik/Gravik.xml");
  // The root is called x here: its name does not matter, only the path below it. The name comes
  // back in lower case.
  Write(file, "<x><ScanSettings><General><ScannerName>Lab-3</ScannerName></General></ScanSettings></x>");
  EXPECT_EQ(ReadScanServerScannerName().value_or("?"), "lab-3");
  // An external entity is never fetched.
  Write(file,
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x><ScanSettings><General><ScannerName>&e;"
        "</ScannerName></General></ScanSettings></x>");
  // The reference stays in the name as plain text. Were it expanded, the contents of the named
  // file would stand here.
  EXPECT_EQ(ReadScanServerScannerName().value_or("?"), "&e;");
  // Damaged and hostile files: an error that names the file, no crash.
  const std::pair<const char*, const char*> bad[] = {
      {"<x><ScanSettings><General><Priority>high</Priority></General></ScanSettings></x>", "not a valid integer"},
      {"<x><ScanSettings><General><Language>Klingon</Language></General></ScanSettings></x>",
       "is not a valid language"},
      {"<x><ScanSettings><General><CylinderDiameter>1e999</CylinderDiameter></General></ScanSettings></x>",
       "not a valid floating point"},
      {"<x><ScanSettings><General>", "could not be read"},
      {"", "could not be read"},
  };
  // Each row overwrites the same file. 1e999 is well-formed but beyond even the range of a double,
  // so it has to be refused, not read as infinity.
  for (const auto& [xml, message] : bad) {
    SCOPED_TRACE(xml);
    Write(file, xml);
    try {
      ReadScanServerScannerName();
      // Records the failure without throwing, so the handler below cannot mistake it for the
      // expected error.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // The message needs both parts: the reason, and the file's name so that a user knows which
      // file to mend.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Gravik.xml"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ScanSettingsFiles, GeneralSectionWrittenInItsOrder) {
  TScanSettingsGeneral general;
  general.ScannerName = "abc";
  general.CylinderDiameter = 12.5f;
  general.InitHardware = false;
  general.Language = voLanguage_German;
  TXMLHandler handler;
  // The section is appended below whatever node is passed in.
  pugi::xml_node root = handler.Document().append_child("Gravik");
  general.WriteToXML(&handler.Document(), root);
  pugi::xml_node g = root.child("General");
  // Not quite the order in which reading adds missing elements: here SuperUserPW stands before
  // WorkingPath, there behind it.
  EXPECT_EQ(ChildNames(g), (std::vector<std::string>{"ScannerName", "Priority", "SeqFileName", "ScanSavePath",
                                                     "GravikPath", "SuperUserPW", "WorkingPath", "CylinderDiameter",
                                                     "CylinderBottom", "CylinderHeight", "InitHardware", "Language"}));
  // Written with a decimal point, though reading takes a comma as well.
  EXPECT_STREQ(g.child_value("CylinderDiameter"), "12.5");
  // Never set above, so this is the default, and a whole number is written without decimals.
  EXPECT_STREQ(g.child_value("CylinderBottom"), "10");
  EXPECT_STREQ(g.child_value("InitHardware"), "False");
  EXPECT_STREQ(g.child_value("Language"), "German");
}

// Three names read in order, a fourth added and written, names removed gone
// from the file; the written file read by xmllint and ElementTree.
TEST_F(ScanSettingsFiles, ScannerListRoundTrip) {
  const std::string file = dir.File("PelvaraPrefScannerList.xml");
  Write(file, ListText({"lab-a", "lab-b", "lab-c"}));
  TqeXMLScannerListFile list;
  std::string error;
  ASSERT_TRUE(list.LoadListFile(file, error)) << error;
  // The names are taken from the document by this call, so it follows each load before
  // ScannerNames is looked at.
  list.ReadFromXML("1.0");
  EXPECT_EQ(list.ScannerNames, (std::vector<std::string>{"lab-a", "lab-b", "lab-c"}));
  EXPECT_EQ(list.DefaultScannerName, "lab-a");
  list.ScannerNames.push_back("lab-d");
  list.DefaultScannerName = "lab-d";
  // The changed fields are handed over by the save itself; no separate step puts them into the
  // document first.
  list.SaveListFile(file);

  // A new object, so that only what reached the file can be found in it.
  TqeXMLScannerListFile again;
  ASSERT_TRUE(again.LoadListFile(file, error)) << error;
  again.ReadFromXML("1.0");
  EXPECT_EQ(again.ScannerNames, (std::vector<std::string>{"lab-a", "lab-b", "lab-c", "lab-d"}));
  EXPECT_EQ(again.DefaultScannerName, "lab-d");
  pugi::xml_node scanners = again.Document().document_element().child("Scanners").child("ScannerList");
  int count = 0;
  for (pugi::xml_node s : scanners.children("Scanner")) {
    // Exactly one child: saving an existing entry again must not add a second name to it.
    EXPECT_EQ(ChildNames(s), std::vector<std::string>{"ScannerName"});
    ++count;
  }
  EXPECT_EQ(count, 4);
  // These checks are skipped where xmllint is not installed; the Python check below has no such
  // condition and needs the interpreter at its fixed path.
  if (testsupport::HaveTool("xmllint")) {
    // With --noout a well-formed file prints nothing, so the output is just the ok of the echo.
    // Errors are folded in and show up in the comparison.
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout '" + file + "' 2>&1 && echo ok"), "ok\n");
    EXPECT_EQ(testsupport::RunCommand("xmllint --xpath 'count(//Scanner/ScannerName)' '" + file + "'"), "4\n");
  }
  // The file name is passed as an argument in single quotes, so it must not contain one itself.
  const std::string python =
      "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1])"
      ".getroot(); print(r.tag, r.findtext('Scanners/DefaultScannerName'), ','.join(e.text for "
      "e in r.iter('ScannerName')))\" '" +
      file + "'";
  EXPECT_EQ(testsupport::RunCommand(python), "PelvaraPrefScannerList lab-d lab-a,lab-b,lab-c,lab-d\n");

  // Removed entries disappear.
  again.ScannerNames.erase(again.ScannerNames.begin() + 1, again.ScannerNames.begin() + 3);
  // The erased range is half-open: from index 1 up to but not including 3, which takes out lab-b
  // and lab-c. Saving over the old file has to drop their elements too.
  again.SaveListFile(file);
  TqeXMLScannerListFile third;
  ASSERT_TRUE(third.LoadListFile(file, error));
  third.ReadFromXML("1.0");
  EXPECT_EQ(third.ScannerNames, (std::vector<std::string>{"lab-a", "lab-d"}));
  // Searches the raw bytes, so a leftover anywhere in the file would be found.
  EXPECT_EQ(ScanSettingsFilesBytes(file).find("lab-b"), std::string::npos);
}

TEST_F(ScanSettingsFiles, MissingDamagedAndEmptyListFiles) {
  const std::string file = dir.File("program/PelvaraPrefScannerList.xml");
  EXPECT_EQ(ScannerListFileName(), file);
  // Missing: an empty list whose new document element is named after the file.
  TqeXMLScannerListFile list;
  std::string error;
  // False with an empty error means there is no file; false with a text means the file is damaged.
  // Callers can tell the two apart only by the text.
  EXPECT_FALSE(list.LoadListFile(file, error));
  EXPECT_EQ(error, "");
  // Reading has to work after a failed load too, since it makes the sections that the save below
  // fills.
  list.ReadFromXML("1.0");
  EXPECT_TRUE(list.ScannerNames.empty());
  list.ScannerNames = {"This Computer"};
  list.SaveListFile(file);
  TqeXMLScannerListFile back;
  ASSERT_TRUE(back.LoadListFile(file, error));
  EXPECT_STREQ(back.Document().document_element().name(), "PelvaraPrefScannerList");
  back.ReadFromXML("1.0");
  EXPECT_EQ(back.ScannerNames, std::vector<std::string>{"This Computer"});

  // Damaged: the parser's reason, an empty list, and the file untouched
  // until the owner saves.
  for (const char* text : {"<a><Scanners><ScannerList><Scanner>", "", "\xff\xfe<", "<a></b>"}) {
    SCOPED_TRACE(text);
    Write(file, text);
    TqeXMLScannerListFile damaged;
    EXPECT_FALSE(damaged.LoadListFile(file, error));
    EXPECT_FALSE(error.empty());
    damaged.ReadFromXML("1.0");
    EXPECT_TRUE(damaged.ScannerNames.empty());
    // Neither the failed load nor the reading after it may write to the file.
    EXPECT_EQ(ScanSettingsFilesBytes(file), text);
  }
  // A list with odd children: comments and text pass, a scanner without
  // its name reads as empty.
  Write(file,
        "<a><Scanners><ScannerList>x<!-- c --><Scanner/><Scanner><ScannerName>n</ScannerName></Scanner>"
        "</ScannerList></Scanners></a>");
  TqeXMLScannerListFile odd;
  ASSERT_TRUE(odd.LoadListFile(file, error));
  odd.ReadFromXML("1.0");
  // One entry per scanner element, in file order, so the nameless one keeps its place at the
  // front.
  EXPECT_EQ(odd.ScannerNames, (std::vector<std::string>{"", "n"}));
  // An empty first section: reading starts a fresh one, and what is written
  // there reads back.
  Write(file,
        "<a><Scanners/><Scanners><ScannerList><Scanner><ScannerName>old</ScannerName></Scanner>"
        "</ScannerList></Scanners></a>");
  TqeXMLScannerListFile empty;
  ASSERT_TRUE(empty.LoadListFile(file, error));
  empty.ReadFromXML("1.0");
  // The first section is the one that counts, even when empty; the name in the second must not be
  // picked up.
  EXPECT_TRUE(empty.ScannerNames.empty());
  empty.ScannerNames = {"new"};
  empty.DefaultScannerName = "new";
  // Has to write into the first section, because that is where the next reading looks.
  empty.SaveListFile(file);
  TqeXMLScannerListFile reread;
  ASSERT_TRUE(reread.LoadListFile(file, error));
  reread.ReadFromXML("1.0");
  EXPECT_EQ(reread.ScannerNames, std::vector<std::string>{"new"});
  EXPECT_EQ(reread.DefaultScannerName, "new");
}

TEST_F(ScanSettingsFiles, SavingKeepsThePreviousFileWhenItCannotWrite) {
  const std::string folder = dir.File("locked");
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/PelvaraPrefScannerList.xml";
  Write(file, ListText({"lab-a"}));
  const std::string before = ScanSettingsFilesBytes(file);
  // Without write permission on the folder no entry can be created or renamed in it. The list file
  // itself stays writable, so a save that overwrote it in place would succeed and the expected
  // error would not come.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  TqeXMLScannerListFile list;
  std::string error;
  ASSERT_TRUE(list.LoadListFile(file, error));
  list.ReadFromXML("1.0");
  list.ScannerNames = {"other"};
  // Root is not bound by the permission bits and could save, so the attempt is left out and the
  // file simply stays as it was.
  if (::geteuid() != 0) {
    EXPECT_ANY_THROW(list.SaveListFile(file));
  }
  // Given back before the test ends, since the temporary folder cannot be cleared while this one
  // is locked.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(ScanSettingsFilesBytes(file), before);
}

TEST_F(ScanSettingsFiles, AddressLookUpWithInjectedResolverAndTimeLimit) {
  std::vector<std::string> asked;
  TScannerAddressResolver previous = SetScannerAddressResolver([&](const std::string& host, std::string& address) {
    asked.push_back(host);
    if (host != "lab-a") return false;
    address = "10.0.0.7";
    return true;
  });
  std::string address = "0.0.0.0";
  // Answered with the loopback address without asking the resolver: the name is missing from the
  // list checked below.
  EXPECT_TRUE(ResolveScannerAddress("This Computer (local)", address));
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_TRUE(ResolveScannerAddress("lab-a", address));
  EXPECT_EQ(address, "10.0.0.7");
  // A failed look-up returns false and leaves the address from the call before in place.
  EXPECT_FALSE(ResolveScannerAddress("lab-z", address));
  EXPECT_EQ(address, "10.0.0.7");
  EXPECT_EQ(asked, (std::vector<std::string>{"lab-a", "lab-z"}));
  SetScannerAddressResolver(previous);
  // The system's look-up of a loopback name, within the time limit.
  std::string local;
  // Uses the machine's real look-up, so localhost has to resolve there. Five seconds is the upper
  // limit, not the expected time.
  EXPECT_TRUE(ResolveWithTimeout("localhost", local, std::chrono::milliseconds(5000)));
  EXPECT_EQ(local, "127.0.0.1");
}

TEST_F(ScanSettingsFiles, SecretsAndServiceCodeFromTheSettingsStore) {
  // Nothing is stored yet, as the configuration folder is new, so this is the built-in default.
  EXPECT_EQ(FacetModelServiceCode(), 2718);
  const std::string shipped = ScanSettingsPasswordDefault();
  EXPECT_FALSE(shipped.empty());
  TRegistry store;
  ASSERT_TRUE(store.OpenKey(kScannerSettingsKey, true));
  store.WriteString(kFacetModelServiceCodeValue, "1234");
  store.WriteString(kScanSettingsPasswordValue, "lab-secret");
  store.WriteString(kSuperUserPasswordValue, "su-secret");
  // The new value counts at once, while the store is still open: the code is looked up on each
  // call and not remembered from the first one above.
  EXPECT_EQ(FacetModelServiceCode(), 1234);
  EXPECT_EQ(ScanSettingsPasswordDefault(), "lab-secret");
  // The password is taken from the store when the object is built, so it has to be built after the
  // value was written.
  EXPECT_EQ(TScanSettingsGeneral().SuperUserPW, "su-secret");
  // A stored code that is not accepted falls back to the default instead of being used as 12 or
  // raising an error.
  store.WriteString(kFacetModelServiceCodeValue, "12");
  EXPECT_EQ(FacetModelServiceCode(), 2718);
}

}  // namespace
