#include "foundation/persistence/ZipComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <zlib.h>

#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::string ReadEntry(TZipReader& reader, int32_t index, const std::string& password) {
  std::string out;
  reader.Read(index, password, [&](const uint8_t* d, size_t n) { out.append(reinterpret_cast<const char*>(d), n); });
  return out;
}

std::vector<uint8_t> BuildArchive() {
  TMemoryStream stream;
  TZipWriter writer(stream);
  writer.AddBuffer("plain.txt", Bytes(std::string(3000, 'p')), "", DosDateTimeOf(1700000000), 0);
  writer.AddBuffer("dir/secret.txt", Bytes("classified"), "pw", 0, 0);
  writer.AddBuffer("empty.txt", Bytes(""), "", 0, 0);
  writer.Close();
  return stream.TakeBytes();
}

// Reads everything the archive offers; only EZipError may come out.
void ReadAll(std::span<const uint8_t> data) {
  TReadOnlyMemoryStream stream(data);
  try {
    TZipReader reader(stream);
    for (int32_t i = 0; i < reader.Count(); ++i) {
      try {
        if (reader.PasswordOpens(i, "pw")) ReadEntry(reader, i, "pw");
      } catch (const EZipError&) {
      }
    }
  } catch (const EZipError&) {
  }
}

TEST(ZipComponent, EntriesRoundTripWithAndWithoutPassword) {
  std::vector<uint8_t> archive = BuildArchive();
  TReadOnlyMemoryStream stream(archive);
  TZipReader reader(stream);
  ASSERT_EQ(reader.Count(), 3);
  EXPECT_EQ(reader.IndexOf("DIR/Secret.TXT"), 1);
  EXPECT_FALSE(reader.Entries()[0].Encrypted());
  EXPECT_TRUE(reader.Entries()[1].Encrypted());
  EXPECT_EQ(UnixTimeOfDosDateTime(reader.Entries()[0].DosDateTime), 1700000000);
  EXPECT_EQ(ReadEntry(reader, 0, ""), std::string(3000, 'p'));
  EXPECT_EQ(ReadEntry(reader, 1, "pw"), "classified");
  EXPECT_EQ(ReadEntry(reader, 2, ""), "");
  // The header checks a password by one byte, so about one wrong password in 256 passes it (the header is
  // random per archive); such a read must still fail on the data instead of giving garbage.
  int refused = 0;
  for (const char* wrong : {"PW", "wrong", "Pw", "pW", "pw ", "x", "pwpw", "secret"}) {
    if (!reader.PasswordOpens(1, wrong)) {
      ++refused;
      try {
        ReadEntry(reader, 1, wrong);
        ADD_FAILURE() << "read with the wrong password " << wrong;
      } catch (const EZipError& e) {
        EXPECT_EQ(e.Message(), "Wrong password");
      }
    } else {
      EXPECT_THROW(ReadEntry(reader, 1, wrong), EZipError) << wrong;
    }
  }
  EXPECT_GE(refused, 1);
}

TEST(ZipComponent, DamagedArchivesAreErrorsNeverCrashes) {
  std::vector<uint8_t> archive = BuildArchive();
  for (size_t length = 0; length < archive.size(); ++length) ReadAll(std::span<const uint8_t>(archive.data(), length));
  for (size_t at = 0; at < archive.size(); ++at) {
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bent = archive;
      bent[at] ^= mask;
      ReadAll(bent);
    }
  }
  std::string junk = "PK\x05\x06 this is no archive";
  TReadOnlyMemoryStream stream(Bytes(junk));
  EXPECT_THROW(TZipReader{stream}, EZipError);
}

TEST(ZipComponent, OversizedEntriesAreNotReadIntoMemory) {
  TTempDir dir;
  std::vector<uint8_t> archive = BuildArchive();
  // The local header and the central record of the first entry claim 4 GiB.
  for (auto [kind, sizeAt] : {std::pair{3, 22}, std::pair{1, 24}}) {
    for (size_t at = 0; at + 28 < archive.size(); ++at) {
      if (archive[at] == 'P' && archive[at + 1] == 'K' && archive[at + 2] == kind && archive[at + 3] == kind + 1) {
        for (int k = 0; k < 4; ++k) archive[at + sizeAt + k] = 0xFF;
        break;
      }
    }
  }
  WriteWholeFile(dir.File("big.zip"), archive);
  TZipComponent zip;
  zip.ZipFileName = dir.File("big.zip");
  try {
    zip.ExtractFileToStream("plain.txt");
    FAIL() << "an oversized entry was read";
  } catch (const EZipError& e) {
    EXPECT_NE(e.Message().find("too large"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(zip.ZipStream.GetSize(), 0);
}

TEST(ZipComponent, AddingAnEntryKeepsTheOthersAndReplacesItsNamesake) {
  TTempDir dir;
  TZipComponent zip;
  zip.ZipFileName = dir.File("model.zip");
  zip.Password = "pw";
  auto add = [&](const std::string& name, const std::string& text) {
    zip.ZipStream.Clear();
    zip.ZipStream.WriteBuffer(text.data(), text.size());
    zip.AddStreamToFile(name, 0, 0);
  };
  add("a.wrl", "first");
  add("b.wrl", "second");
  add("A.WRL", "third");
  TZipReader reader(zip.ZipFileName);
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(reader.Entries()[0].FileName, "b.wrl");
  EXPECT_EQ(ReadEntry(reader, 0, "pw"), "second");
  EXPECT_EQ(ReadEntry(reader, 1, "pw"), "third");

  // A refused password gives up quietly; another one offered is tried. The header checks a password by one
  // random byte, so the wrong one is picked among those the header refuses.
  zip.Password = "guess";
  for (int k = 0; reader.PasswordOpens(0, zip.Password); ++k) zip.Password = "guess" + std::to_string(k);
  int asked = 0;
  zip.OnPasswordError = [&](const std::string& entry, std::string& next) {
    EXPECT_EQ(entry, "b.wrl");
    ++asked;
    next = "pw";
    return asked == 1 ? mbCancel : mbOK;
  };
  EXPECT_FALSE(zip.ExtractFileToStream("b.wrl"));
  EXPECT_EQ(zip.ZipStream.GetSize(), 0);
  EXPECT_TRUE(zip.ExtractFileToStream("b.wrl"));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(zip.ZipStream.GetSize(), 6);
}

// An entry read into memory takes its room once, from its checked size,
// instead of doubling its way there and holding up to twice as much.
TEST(ZipComponent, AnEntryReadIntoMemoryTakesItsRoomOnce) {
  TTempDir dir;
  TZipComponent zip;
  zip.ZipFileName = dir.File("large.zip");
  std::string text;
  for (int i = 0; text.size() < 300'001; ++i) text += std::to_string(i * 7919 % 100'003) + ' ';
  text.resize(300'001);
  zip.ZipStream.WriteBuffer(text.data(), text.size());
  zip.AddStreamToFile("large.txt", 0, 0);
  zip.ZipStream = TMemoryStream();
  ASSERT_TRUE(zip.ExtractFileToStream("large.txt"));
  EXPECT_EQ(std::string(zip.ZipStream.Bytes().begin(), zip.ZipStream.Bytes().end()), text);
  EXPECT_EQ(zip.ZipStream.Bytes().capacity(), text.size());
}

// Python's zipfile, told that every entry is large, writes the sizes as the
// zip64 mark (0xFFFFFFFF) with the real ones in the extra field, which
// minizip leaves unread: the marks had been taken for the sizes, and such an
// archive was refused as overlapping.
TEST(ZipComponent, Zip64SizesComeFromTheExtraField) {
  TTempDir dir;
  const std::string archive = dir.File("zip64.zip");
  const std::string made = testsupport::RunCommand(
      "/usr/bin/python3 -c \"import sys, zipfile\n"
      "zipfile.ZIP64_LIMIT = 100\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('a.txt', 'zip64 ' * 1000)\n"
      "    z.writestr('b.txt', 'x' * 500, compress_type=zipfile.ZIP_STORED)\n"
      "print('made')\" '" +
      archive + "'");
  ASSERT_NE(made.find("made"), std::string::npos) << "python3 could not write the archive";
  TZipComponent zip;
  zip.ZipFileName = archive;
  const std::vector<TZipEntry> entries = zip.ReadDirectory();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].UncompressedSize, 6000);
  EXPECT_LT(entries[0].CompressedSize, 100);
  EXPECT_EQ(entries[1].UncompressedSize, 500);
  EXPECT_EQ(entries[1].CompressedSize, 500);
  TZipReader reader(archive);
  EXPECT_EQ(ReadEntry(reader, 0, ""), [] {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "zip64 ";
    return text;
  }());
  EXPECT_EQ(ReadEntry(reader, 1, ""), std::string(500, 'x'));
}

// A stored (uncompressed) archive built byte by byte, so that a test can make
// the directory say what it likes about the local entries.
class TRawZip {
 public:
  // A local entry; its offset for the directory records.
  uint32_t Local(const std::string& name, const std::string& data, uint32_t crc) {
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    U32(0x04034b50).U16(20).U16(0).U16(0).U16(0).U16(0x21).U32(crc);
    U32(static_cast<uint32_t>(data.size())).U32(static_cast<uint32_t>(data.size()));
    U16(static_cast<uint16_t>(name.size())).U16(0);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return at;
  }
  uint32_t Local(const std::string& name, const std::string& data) { return Local(name, data, Crc(data)); }
  void Central(const std::string& name, const std::string& data, uint32_t localAt, uint32_t crc) {
    central_.push_back({name, data.size(), localAt, crc});
  }
  void Central(const std::string& name, const std::string& data, uint32_t localAt) {
    Central(name, data, localAt, Crc(data));
  }
  void Entry(const std::string& name, const std::string& data) { Central(name, data, Local(name, data)); }
  // A symbolic link as Unix archivers store one: its target is its data.
  void Link(const std::string& name, const std::string& target) {
    Entry(name, target);
    central_.back().MadeBy = 0x031E;
    central_.back().External = 0xA1FFu << 16;
  }
  // The entries with the directory after them; the builder stays as it is.
  std::vector<uint8_t> Finish() {
    const std::vector<uint8_t> entries = bytes_;
    uint32_t start = static_cast<uint32_t>(bytes_.size());
    for (const TRecord& r : central_) {
      U32(0x02014b50).U16(r.MadeBy).U16(20).U16(0).U16(0).U16(0).U16(0x21).U32(r.Crc);
      U32(static_cast<uint32_t>(r.Size)).U32(static_cast<uint32_t>(r.Size));
      U16(static_cast<uint16_t>(r.Name.size())).U16(0).U16(0).U16(0).U16(0).U32(r.External).U32(r.LocalAt);
      bytes_.insert(bytes_.end(), r.Name.begin(), r.Name.end());
    }
    uint32_t size = static_cast<uint32_t>(bytes_.size()) - start;
    U32(0x06054b50).U16(0).U16(0).U16(static_cast<uint16_t>(central_.size()));
    U16(static_cast<uint16_t>(central_.size())).U32(size).U32(start).U16(0);
    std::vector<uint8_t> archive = std::move(bytes_);
    bytes_ = entries;
    return archive;
  }
  static uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  }

 private:
  struct TRecord {
    std::string Name;
    size_t Size;
    uint32_t LocalAt;
    uint32_t Crc;
    uint16_t MadeBy = 20;
    uint32_t External = 0;
  };
  TRawZip& U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  TRawZip& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  std::vector<uint8_t> bytes_;
  std::vector<TRecord> central_;
};

std::string OpenError(const std::vector<uint8_t>& archive) {
  TReadOnlyMemoryStream stream(archive);
  try {
    TZipReader reader(stream);
  } catch (const EZipError& e) {
    return e.Message();
  }
  return "";
}

// Directory records that share one local entry would unpack it again and
// again; a record whose local header names another file is no record of it.
TEST(ZipComponent, OverlappingEntriesAndForeignLocalHeadersAreRefused) {
  TTempDir dir;
  const std::string data(10000, 'z');
  TRawZip bomb;
  uint32_t at = bomb.Local("a.txt", data);
  for (int i = 0; i < 100; ++i) bomb.Central("a.txt", data, at);
  const std::vector<uint8_t> bombBytes = bomb.Finish();
  EXPECT_NE(OpenError(bombBytes).find("overlap"), std::string::npos) << OpenError(bombBytes);

  // The second entry's record points into the first entry's data.
  TRawZip inside;
  uint32_t first = inside.Local("a.txt", data);
  inside.Central("a.txt", data, first);
  inside.Central("b.txt", data.substr(0, 100), first + 40);
  EXPECT_NE(OpenError(inside.Finish()), "");

  TRawZip foreign;
  foreign.Central("b.txt", data, foreign.Local("a.txt", data));
  EXPECT_NE(OpenError(foreign.Finish()).find("names another file"), std::string::npos);

  TRawZip fine;
  fine.Entry("a.txt", data);
  fine.Entry("b.txt", data);
  EXPECT_EQ(OpenError(fine.Finish()), "");

  // Info-ZIP refuses the overlapping archive too.
  if (testsupport::HaveTool("unzip")) {
    WriteWholeFile(dir.File("bomb.zip"), bombBytes);
    EXPECT_NE(std::system(("unzip -tqq '" + dir.File("bomb.zip") + "' >/dev/null 2>&1").c_str()), 0);
  }
}

class ZipExtraction : public ::testing::Test {
 protected:
  bool Extract(TRawZip& raw) {
    WriteWholeFile(dir_.File("archive.zip"), raw.Finish());
    TZipComponent zip;
    zip.ZipFileName = dir_.File("archive.zip");
    zip.MaxExtractedSize = limit_;
    return zip.ExtractFiles(out_, {}, nullptr, extracted_);
  }
  std::string Error(TRawZip& raw) {
    try {
      Extract(raw);
    } catch (const EZipError& e) {
      return e.Message();
    }
    return "";
  }
  // The files below the target folder, with their text.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(out_)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out_)) {
      std::string name = e.path().lexically_relative(out_).string();
      if (e.is_directory()) {
        files[name + "/"] = "";
      } else {
        std::vector<uint8_t> b = ReadWholeFile(e.path().string());
        files[name] = std::string(b.begin(), b.end());
      }
    }
    return files;
  }
  TTempDir dir_;
  std::string out_ = dir_.File("out");
  int64_t limit_ = kDefaultMaxExtractedSize;
  std::vector<std::string> extracted_;
};

TEST_F(ZipExtraction, AFileAndAFolderOfOneNameAreFoundBeforeAnythingIsWritten) {
  TRawZip fileThenBelow;
  fileThenBelow.Entry("a", "file");
  fileThenBelow.Entry("a/b.txt", "below");
  EXPECT_EQ(Error(fileThenBelow), "The zip archive cannot be extracted: \"a\" is both a file and a folder in it");
  EXPECT_TRUE(Files().empty());

  // A link entry is written as a file, and nothing goes below it.
  TRawZip linkThenBelow;
  linkThenBelow.Link("l", "/etc");
  linkThenBelow.Entry("l/passwd", "below");
  EXPECT_EQ(Error(linkThenBelow), "The zip archive cannot be extracted: \"l\" is both a file and a folder in it");
  EXPECT_TRUE(Files().empty());

  TRawZip folderAndFile;
  folderAndFile.Entry("d/", "");
  folderAndFile.Entry("d", "file");
  EXPECT_NE(Error(folderAndFile), "");
  EXPECT_TRUE(Files().empty());

  // What the target folder already holds counts as well, and stays.
  std::filesystem::create_directories(out_ + "/sub");
  WriteWholeFile(out_ + "/a", std::vector<uint8_t>{'o', 'l', 'd'});
  TRawZip below;
  below.Entry("x.txt", "x");
  below.Entry("a/b.txt", "below");
  EXPECT_EQ(Error(below),
            "The zip archive cannot be extracted: \"a\" is a file in the target folder, but a folder in the archive");
  TRawZip onFolder;
  onFolder.Entry("sub", "file");
  EXPECT_NE(Error(onFolder).find("\"sub\" is a folder in the target folder"), std::string::npos);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a", "old"}, {"sub/", ""}}));
}

TEST_F(ZipExtraction, ADamagedEntryLeavesTheFolderAsItWas) {
  std::filesystem::create_directories(out_);
  WriteWholeFile(out_ + "/good.txt", std::vector<uint8_t>{'o', 'l', 'd'});
  TRawZip raw;
  raw.Entry("good.txt", "new");
  raw.Entry("new/other.txt", "other");
  raw.Central("bad.txt", "damaged", raw.Local("bad.txt", "damaged", 12345));  // wrong checksum
  std::string error = Error(raw);
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"good.txt", "old"}}));
}

// Names that the file system refuses are the archive's fault, reported as
// such, before anything is written.
TEST_F(ZipExtraction, NamesTheFileSystemRefusesAreZipErrors) {
  std::string deep;
  while (deep.size() < 6000) deep += "dd/";
  for (const std::string& name : {std::string(300, 'n') + "/a.txt", std::string(300, 'n'), deep + "a.txt"}) {
    TRawZip raw;
    raw.Entry("first.txt", "first");
    raw.Entry(name, "data");
    const std::string error = Error(raw);
    EXPECT_NE(error, "") << name.size();
    EXPECT_LT(error.size(), 1000u) << error.substr(0, 200);
    EXPECT_TRUE(Files().empty()) << name.size();
  }
}

TEST_F(ZipExtraction, OneExtractionWritesNoMoreThanItsLimit) {
  TRawZip raw;
  raw.Entry("a.txt", std::string(600, 'a'));
  raw.Entry("b.txt", std::string(600, 'b'));
  limit_ = 1000;
  EXPECT_EQ(Error(raw), "The zip archive unpacks to more than 1000 bytes, the limit of one extraction");
  EXPECT_TRUE(Files().empty());
  limit_ = 1200;
  EXPECT_TRUE(Extract(raw));
  EXPECT_EQ(Files().size(), 2u);
  EXPECT_EQ(extracted_.size(), 2u);
}

}  // namespace
