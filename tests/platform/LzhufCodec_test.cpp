// The LZHUF coder and its container: round trips, refusal of damaged data,
// and extraction of our coded bytes by an outside LHA tool (method -lh1-).

#include "platform/LzhufCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

struct TInput {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

std::vector<TInput> Inputs() {
  std::mt19937 random(7);
  std::vector<uint8_t> noise(300000), text, constant(2500000, 'x'), mixed;
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  const std::string words[] = {"facet ", "vertex ", "normal ", "outer loop\n", "endloop ", "0.125 ", "-3.5E+002 "};
  while (text.size() < 3000000) {
    const std::string& w = words[random() % std::size(words)];
    text.insert(text.end(), w.begin(), w.end());
  }
  // Runs longer than a match, short repeats, noise and far repeats beyond
  // the window, in one stream.
  for (int block = 0; block < 400; ++block) {
    const int kind = block % 4;
    for (int i = 0; i < 1500; ++i)
      mixed.push_back(kind == 0   ? 0
                      : kind == 1 ? static_cast<uint8_t>(random())
                      : kind == 2 ? static_cast<uint8_t>(i % 7)
                                  : mixed[mixed.size() - 4500]);
  }
  return {{"empty", {}},     {"one byte", {'a'}}, {"spaces", std::vector<uint8_t>(5000, ' ')},
          {"random", noise}, {"text", text},      {"constant", constant},
          {"mixed", mixed}};
}

uint16_t Crc16(const std::vector<uint8_t>& data) {
  uint16_t crc = 0;
  for (uint8_t b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A one-member LHA archive (level-0 header) around coded bytes.
std::vector<uint8_t> LhaArchive(const std::string& name, const std::vector<uint8_t>& original,
                                const std::vector<uint8_t>& coded) {
  std::vector<uint8_t> h = {0, 0, '-', 'l', 'h', '1', '-'};
  Put32(h, static_cast<uint32_t>(coded.size()));
  Put32(h, static_cast<uint32_t>(original.size()));
  Put32(h, 0x5A210000);  // a DOS date in 2025
  h.push_back(0x20);
  h.push_back(0);
  h.push_back(static_cast<uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  const uint16_t crc = Crc16(original);
  h.push_back(static_cast<uint8_t>(crc));
  h.push_back(static_cast<uint8_t>(crc >> 8));
  h[0] = static_cast<uint8_t>(h.size() - 2);
  uint8_t sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
  h[1] = sum;
  h.insert(h.end(), coded.begin(), coded.end());
  h.push_back(0);
  return h;
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Lzhuf, RoundTripsAndIsReadByAnLhaTool) {
  const bool haveLha = testsupport::HaveTool("lha");
  TTempDir dir;
  for (const TInput& input : Inputs()) {
    SCOPED_TRACE(input.Name);
    const std::vector<uint8_t> coded = LzhufEncode(input.Bytes);
    EXPECT_EQ(LzhufDecode(coded, input.Bytes.size()), input.Bytes);
    const std::vector<uint8_t> container = LzhContainerPack(input.Bytes);
    EXPECT_EQ(LzhContainerUnpack(container), input.Bytes);
    if (input.Bytes.size() > 100000) {
      EXPECT_LT(coded.size(), input.Bytes.size() + input.Bytes.size() / 50);
    }
    if (!haveLha) continue;
    const std::vector<uint8_t> archive = LhaArchive("member.bin", input.Bytes, coded);
    std::ofstream(dir.File("a.lzh"), std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    std::filesystem::remove(dir.File("member.bin"));
    testsupport::RunCommand("cd '" + dir.Path().string() + "' && lha xq a.lzh");
    EXPECT_EQ(ReadFile(dir.File("member.bin")), input.Bytes);
  }
  if (!haveLha) GTEST_SKIP() << "no lha (lhasa) installed for the outside check";
}

// Read a piece at a time, the decoder gives the same bytes and, where the
// coded bytes end early, fails at the same place.
TEST(Lzhuf, DecodingPieceByPieceGivesTheSameBytes) {
  for (const TInput& input : Inputs()) {
    SCOPED_TRACE(input.Name);
    const std::vector<uint8_t> coded = LzhufEncode(input.Bytes);
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
      TLzhufDecoder decoder(coded, input.Bytes.size());
      std::vector<uint8_t> out;
      std::vector<uint8_t> buffer(piece);
      while (!decoder.AtEnd()) {
        const size_t n = decoder.Read(buffer.data(), piece);
        ASSERT_TRUE(n == piece || decoder.AtEnd());
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      }
      EXPECT_EQ(decoder.Read(buffer.data(), piece), 0u);
      EXPECT_EQ(out, input.Bytes) << "pieces of " << piece;
    }
    if (coded.size() < 2) continue;
    const std::span<const uint8_t> cut(coded.data(), coded.size() / 2);
    std::vector<uint8_t> buffer(97);
    try {
      TLzhufDecoder decoder(cut, input.Bytes.size(), "cut");
      while (!decoder.AtEnd()) decoder.Read(buffer.data(), buffer.size());
      ADD_FAILURE() << "a cut stream was read whole";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "cut");
    }
  }
}

// Files already written must come out byte for byte the same when saved
// again: the coded bytes of every input are held by their digest.
TEST(Lzhuf, CodedBytesStayAsFilesHoldThem) {
  const std::pair<const char*, uint64_t> expected[] = {
      {"empty", 14695981039346656037ull},  {"one byte", 756987400577678411ull}, {"spaces", 12595040629974533371ull},
      {"random", 10931362946127750044ull}, {"text", 16516761458880681365ull},   {"constant", 650983190836241131ull},
      {"mixed", 13171227614700447197ull}};
  const std::vector<TInput> inputs = Inputs();
  ASSERT_EQ(inputs.size(), std::size(expected));
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::vector<uint8_t> coded = LzhufEncode(inputs[i].Bytes);
    uint64_t digest = 14695981039346656037ull;
    for (uint8_t b : coded) digest = (digest ^ b) * 1099511628211ull;
    EXPECT_EQ(digest, expected[i].second) << expected[i].first << ", " << coded.size() << " bytes";
  }
}

TEST(Lzhuf, DamagedContainersAreRefusedWithTheirMessage) {
  std::vector<uint8_t> text;
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<uint8_t>("mesh coder "[i % 11]));
  const std::vector<uint8_t> good = LzhContainerPack(text);
  const std::string noHeader = "Lzrw1 decompression : input stream contains no valid header !";
  const std::string sizes = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";
  auto message = [](std::vector<uint8_t> bytes) -> std::string {
    try {
      LzhContainerUnpack(bytes);
    } catch (const EReadError& e) {
      return e.what();
    }
    return "accepted";
  };
  // Every cut: the header's identifier, its length, then the coded bits.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    const std::string m = message(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_EQ(m, cut < 8 ? noHeader : sizes) << "cut at " << cut;
  }
  std::vector<uint8_t> other = good;
  other[0] = 0x57;  // the block variant's identifier
  other[1] = 0x52;
  EXPECT_EQ(message(other), noHeader);
  // A length the coded bytes cannot hold is refused before anything is made.
  std::vector<uint8_t> huge = good;
  huge[7] = 0x7F;
  EXPECT_EQ(message(huge), sizes);
  // Flipped bits decode to other bytes or run out; never beyond the data.
  std::mt19937 random(3);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<uint8_t> flipped = good;
    flipped[8 + random() % (good.size() - 8)] ^= static_cast<uint8_t>(1u << (random() % 8));
    const std::string m = message(flipped);
    EXPECT_TRUE(m == "accepted" || m == sizes) << m;
  }
}

}  // namespace
