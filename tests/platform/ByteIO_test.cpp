/*
 * Checks the binary writer and reader, over memory and over a stream, against one sample of mixed
 * values. The sample is written and read back in the same fixed order, then cut at every length to
 * show that short data raises EReadError. Further tests cover item counts, long streams and the
 * 80-bit float format.
 */
#include "platform/ByteIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::vector<uint8_t> Sample() {
  std::vector<uint8_t> bytes;
  TByteWriter w(bytes);
  w.WriteU8(0xAB);
  w.WriteI16(-2);
  w.WriteU32(0x01020304);
  w.WriteI64(-1234567890123LL);
  w.WriteF32(1.5f);
  w.WriteF64(-2.25);
  // Only the five characters are written, with no length, so the reader has to be told to read 5.
  w.WriteString("solid");
  return bytes;
}

void CheckSample(TByteReader& r) {
  EXPECT_EQ(r.ReadU8(), 0xAB);
  EXPECT_EQ(r.ReadI16(), -2);
  EXPECT_EQ(r.ReadU32(), 0x01020304u);
  EXPECT_EQ(r.ReadI64(), -1234567890123LL);
  EXPECT_EQ(r.ReadF32(), 1.5f);
  EXPECT_EQ(r.ReadF64(), -2.25);
  EXPECT_EQ(r.ReadString(5), "solid");
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteIO, LittleEndianLayoutIsExact) {
  auto bytes = Sample();
  ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 4 + 8 + 5);
  // -2 is 0xFFFE, stored as FE FF. The 32-bit value follows at offsets 3 to 6.
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0x04);  // low byte first
  EXPECT_EQ(bytes[6], 0x01);
}

TEST(ByteIO, MemoryAndStreamReadersAgree) {
  auto bytes = Sample();
  TByteReader span(bytes);
  CheckSample(span);
  TMemoryStream stream(bytes);
  {
    // The inner scope ends the reader before the stream position is checked.
    TByteReader fromStream(stream);
    CheckSample(fromStream);
  }
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(bytes.size()));
}

TEST(ByteIO, EveryTruncationIsAnErrorNotGarbage) {
  auto bytes = Sample();
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
    TByteReader r(cut);
    // The values before the cut still read correctly, so the throw is the only difference from a
    // full read.
    EXPECT_THROW(CheckSample(r), EReadError) << "length " << length;
    TMemoryStream s(cut);
    TByteReader rs(s);
    EXPECT_THROW(CheckSample(rs), EReadError) << "stream length " << length;
  }
}

TEST(ByteIO, CountsFromTheDataAreCheckedBeforeUse) {
  std::vector<uint8_t> bytes(100);
  TByteReader r(bytes);
  // Two items of 50 bytes fit the 100 exactly; three would need 150.
  EXPECT_NO_THROW(r.RequireItems(2, 50));
  EXPECT_THROW(r.RequireItems(3, 50), EReadError);
  EXPECT_THROW(r.RequireItems(0xFFFFFFFFull, 50), EReadError);
  EXPECT_THROW(r.Skip(101), EReadError);
  // Succeeds only because the refused Skip(101) left the position at 0.
  r.Skip(100);
  EXPECT_THROW(r.ReadU8(), EReadError);
}

TEST(ByteIO, StreamReaderCrossesBufferBoundaries) {
  std::vector<uint8_t> bytes;
  TByteWriter w(bytes);
  // The product wraps modulo 2^32, and the odd factor keeps all 70000 values distinct, so a slip
  // in position cannot go unnoticed.
  for (uint32_t i = 0; i < 70000; ++i) w.WriteU32(i * 2654435761u);
  TMemoryStream stream(bytes);
  stream.SetPosition(3);  // misaligned start
  TByteReader r(stream);
  // Moves from byte 3 to byte 4, where value 1 begins, hence the loop from 1.
  r.Skip(1);
  for (uint32_t i = 1; i < 70000; ++i) ASSERT_EQ(r.ReadU32(), i * 2654435761u);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteIO, Extended80RoundTripsAndMatchesKnownBytes) {
  uint8_t one[10];
  EncodeExtended80(1.0L, one);
  // The top mantissa byte 0x80 holds the explicit leading one, and the exponent 0x3FFF, the bias,
  // follows low byte first.
  const uint8_t expected[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(one[i], expected[i]) << i;
  for (long double v : {0.0L, -0.0L, 1.0L, -2.5L, 1e-300L, 3.14159265358979323846L, 1e4000L,
                        std::numeric_limits<long double>::denorm_min(), std::numeric_limits<long double>::infinity()}) {
    uint8_t b[10];
    EncodeExtended80(v, b);
    long double back = DecodeExtended80(b);
    EXPECT_EQ(back, v);
    // Needed for -0.0, which compares equal to 0.0.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  uint8_t nan[10];
  EncodeExtended80(std::numeric_limits<long double>::quiet_NaN(), nan);
  // NaN is unequal even to itself, so it cannot go through the loop above.
  EXPECT_TRUE(std::isnan(DecodeExtended80(nan)));
}

}  // namespace
