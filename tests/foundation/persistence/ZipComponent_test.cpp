#include "foundation/persistence/ZipComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  EXPECT_FALSE(reader.PasswordOpens(1, "PW"));
  try {
    ReadEntry(reader, 1, "wrong");
    FAIL() << "read with a wrong password";
  } catch (const EZipError& e) {
    EXPECT_EQ(e.Message(), "Wrong password");
  }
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
  // The central record of the first entry claims 4 GiB.
  for (size_t at = 0; at + 28 < archive.size(); ++at) {
    if (archive[at] == 'P' && archive[at + 1] == 'K' && archive[at + 2] == 1 && archive[at + 3] == 2) {
      for (int k = 0; k < 4; ++k) archive[at + 24 + k] = 0xFF;
      break;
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

  // A refused password gives up quietly; another one offered is tried.
  zip.Password = "guess";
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

}  // namespace
