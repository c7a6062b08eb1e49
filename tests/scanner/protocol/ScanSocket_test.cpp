/*
 * Checks how the scan socket cuts a byte stream into messages, reads their fields, refuses bad
 * headers and sends its own messages. The tests build messages byte by byte, queue them in a fake
 * channel and call Receive until the bytes run out. Receive answers 2 when it needs more bytes, 0
 * or 1 for a message still in progress, 3 for an unknown type, and otherwise the message's first
 * byte. Fields must be read before the next Receive, which starts on the following message. A
 * changed connection number makes the socket drop what it held and start afresh.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "scanner/protocol/puScanSocketUnit.h"

namespace {

// A channel that hands the bytes out in the pieces given and takes sends in
// pieces of at most WriteLimit bytes.
class TFakeChannel : public TByteChannel {
 public:
  void Arrive(const std::vector<uint8_t>& Bytes) { pending.insert(pending.end(), Bytes.begin(), Bytes.end()); }
  // Hands out at most ReadLimit bytes, and 0 when nothing is pending, which stands for no data yet
  // and not for a closed connection.
  size_t ReadBytes(uint8_t* Target, size_t Count) override {
    size_t n = std::min({Count, pending.size(), ReadLimit});
    for (size_t i = 0; i < n; ++i) {
      Target[i] = pending.front();
      pending.pop_front();
    }
    return n;
  }
  int64_t WriteBytes(const uint8_t* Data, size_t Count) override {
    // The limit is compared with what earlier calls wrote, so a failure falls between two writes
    // and never cuts one short. With WriteLimit 3 and FailAfter 9, three writes succeed and the
    // fourth fails.
    if (FailAfter >= 0 && static_cast<int64_t>(written.size()) >= FailAfter) return -1;
    size_t n = std::min(Count, WriteLimit);
    if (StallOnce) {
      StallOnce = false;
      return 0;
    }
    written.insert(written.end(), Data, Data + n);
    return static_cast<int64_t>(n);
  }
  // Answers at once, so a send that stalled is tried again without a real wait.
  bool WaitWritable(int) override { return true; }
  uint64_t ConnectionNumber() const override { return connection; }

  std::deque<uint8_t> pending;
  std::vector<uint8_t> written;
  size_t ReadLimit = SIZE_MAX;
  size_t WriteLimit = SIZE_MAX;
  // Number of written bytes from which writes fail; negative means they never do.
  int64_t FailAfter = -1;
  bool StallOnce = false;
  // Tests raise this to play a reconnect on the same channel object.
  uint64_t connection = 1;
};

// Lowest byte first, whatever the byte order of the machine running the test.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}

// Four bytes of message word, four of length, then the text without a closing zero; the length
// counts the text alone.
std::vector<uint8_t> TextMessage(uint8_t First, const std::string& Text) {
  std::vector<uint8_t> b = {First, 0, 0, 0};
  PutU32(b, static_cast<uint32_t>(Text.size()));
  b.insert(b.end(), Text.begin(), Text.end());
  return b;
}

// A type-26 batch of Count records whose quality is 30 + i.
std::vector<uint8_t> PointMessage(uint8_t First, int32_t Count) {
  // Offsets that the tests rely on: progress at 4, point total at 8, record count at 16, rotation,
  // linear and swing from 21, head position from 33. A basic header ends at 45; the extended one
  // adds counter and step and ends at 54. Records take 16 bytes in both kinds.
  std::vector<uint8_t> b = {First, 0, 0, 0};
  PutF32(b, 50.0f);
  PutU32(b, 1234);
  PutU32(b, 0);
  PutU32(b, static_cast<uint32_t>(Count));
  b.push_back(0);
  PutF32(b, 0.5f);
  PutF32(b, 12.0f);
  PutF32(b, 0.25f);
  PutF32(b, 1.0f);
  PutF32(b, 2.0f);
  PutF32(b, 3.0f);
  // Bit 7 is masked off, so 132 (128 + 4) is built with the basic layout.
  if ((First & 127) == 26) {
    b.push_back(7);  // counter 7
    b.push_back(0);
    b.push_back(2);  // step 2
    b.push_back(0);
    b.insert(b.end(), 5, 0);
  }
  for (int32_t i = 0; i < Count; ++i) {
    PutF32(b, static_cast<float>(i));
    PutF32(b, 1.0f);
    PutF32(b, -1.0f);
    if ((First & 127) == 26) {
      b.push_back(static_cast<uint8_t>(30 + i));
      b.push_back(0);
      // Acquisition numbers run from 1, so record 1 carries 2.
      b.push_back(static_cast<uint8_t>(i + 1));
      b.push_back(0);
    } else {
      PutF32(b, static_cast<float>(30 + i));
    }
  }
  return b;
}

std::vector<uint8_t> FixedMessage(uint8_t First, size_t Size) {
  std::vector<uint8_t> b(Size, 0);
  b[0] = First;
  return b;
}

// The results of the dispatch loop (Receive until 2) over all that arrived,
// leaving out the partial results 0 and 1.
std::vector<int> Drain(TpuScanSocket& Socket, TFakeChannel& Channel) {
  std::vector<int> results;
  // The guard ends the loop if the socket stops making progress, so the test fails instead of
  // hanging.
  for (int guard = 0; guard < 100000; ++guard) {
    uint8_t r = Socket.Receive(&Channel);
    if (r == 2) {
      // A 2 may only mean that the last piece was short, so the loop ends only once the channel is
      // empty too.
      if (Channel.pending.empty()) break;
      continue;
    }
    if (r != 0 && r != 1) results.push_back(r);
  }
  return results;
}

// The next complete message, as the dispatcher sees it (its fields are read
// before Receive is called again, which starts the next message); 2 when
// the bytes that arrived hold none.
int ReceiveNext(TpuScanSocket& Socket, TFakeChannel& Channel) {
  for (int guard = 0; guard < 100000; ++guard) {
    uint8_t r = Socket.Receive(&Channel);
    if (r == 2 && Channel.pending.empty()) return 2;
    if (r != 0 && r != 1 && r != 2) return r;
  }
  return 2;
}

// Results lists what Drain must answer for Stream, in order.
struct TFramingCase {
  const char* Name;
  std::vector<uint8_t> Stream;
  std::vector<int> Results;
};

}  // namespace

// Every case is fed whole, and again in pieces of every size from one byte
// up, which splits it at every byte boundary, inside the message word too.
TEST(ScanSocketFraming, TableOfStreamsInEverySplit) {
  auto concat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Unknown types, 0 among them, come back as 3, while bit 7 stays in the result: 128 + 21 gives
  // 149. Refused kinds are still skipped by their announced length, otherwise the message behind
  // them would be read from the wrong byte.
  const std::vector<TFramingCase> cases = {
      {"text message", TextMessage(20, "<Calibrations/>"), {20}},
      {"L = 0", TextMessage(21, ""), {21}},
      {"n = 0 basic", PointMessage(4, 0), {4}},
      {"n = 0 extended", PointMessage(26, 0), {26}},
      {"points", PointMessage(26, 3), {26}},
      {"type 7 from the server", FixedMessage(7, 4), {7}},
      {"unknown 2 and 40", concat({FixedMessage(2, 4), FixedMessage(40, 4)}), {3, 3}},
      {"bit 7 set", PointMessage(132, 1), {132}},
      {"bit 7 on a text", TextMessage(128 + 21, "x"), {149}},
      {"fixed sizes",
       concat({FixedMessage(6, 32), FixedMessage(28, 48), FixedMessage(22, 48), FixedMessage(25, 72)}),
       {6, 28, 22, 25}},
      {"several in one read",
       concat(
           {TextMessage(21, "err"), PointMessage(4, 2), FixedMessage(7, 4), FixedMessage(0, 4), TextMessage(20, "")}),
       {21, 4, 7, 3, 20}},
      {"refused length-prefixed kinds",
       concat({TextMessage(5, "ab"), TextMessage(8, ""), TextMessage(27, "z")}),
       {5, 8, 27}},
  };
  for (const auto& c : cases) {
    // Piece 0 stands for no limit; the last size again delivers the stream whole.
    for (size_t piece = 0; piece <= c.Stream.size(); ++piece) {
      SCOPED_TRACE(std::string(c.Name) + " in pieces of " + std::to_string(piece));
      TpuScanSocket socket;
      TFakeChannel channel;
      channel.ReadLimit = piece == 0 ? SIZE_MAX : piece;
      channel.Arrive(c.Stream);
      EXPECT_EQ(Drain(socket, channel), c.Results);
      // Back at the start and waiting for a four-byte message word: no byte was left over or taken
      // too many.
      EXPECT_EQ(socket.GetState(), 0);
      EXPECT_EQ(socket.GetBytesNeeded(), 4);
    }
  }
}

TEST(ScanSocketFraming, PartialResultsAndOneMessagePerCall) {
  TpuScanSocket socket;
  TFakeChannel channel;
  // This message is 54 + 2 * 16 = 86 bytes long. Two bytes do not fill the message word (2), ten
  // leave the header unfinished (0), and sixty complete the header but not the records (1).
  auto points = PointMessage(26, 2);
  channel.Arrive({points.begin(), points.begin() + 2});
  EXPECT_EQ(socket.Receive(&channel), 2);
  channel.Arrive({points.begin() + 2, points.begin() + 10});
  EXPECT_EQ(socket.Receive(&channel), 0);
  channel.Arrive({points.begin() + 10, points.begin() + 60});
  EXPECT_EQ(socket.Receive(&channel), 1);
  channel.Arrive({points.begin() + 60, points.end()});
  auto text = TextMessage(21, "two");
  channel.Arrive(text);
  // The text has already arrived as well, but one call answers one message and leaves the next for
  // the following call.
  EXPECT_EQ(socket.Receive(&channel), 26);
  EXPECT_EQ(socket.Receive(&channel), 21);
  EXPECT_EQ(socket.GetText(), "two");
  EXPECT_EQ(socket.Receive(&channel), 2);
}

TEST(ScanSocketReaders, PointFieldsFromTheBytesReceived) {
  for (uint8_t kind : {uint8_t{4}, uint8_t{26}}) {
    SCOPED_TRACE(kind);
    TpuScanSocket socket;
    TFakeChannel channel;
    channel.Arrive(PointMessage(kind, 3));
    ASSERT_EQ(ReceiveNext(socket, channel), kind);
    // The caller must set where the records start before reading points. Record 2 of a basic
    // message then lies at 45 + 2 * 16 = 77, that of an extended one at 86.
    socket.SetRecordOffset(kind == 4 ? 45 : 54);
    EXPECT_FLOAT_EQ(socket.GetProgress(), 50.0f);
    EXPECT_EQ(socket.GetPointTotal(), 1234);
    EXPECT_FLOAT_EQ(socket.GetBatchRotation(), 0.5f);
    EXPECT_FLOAT_EQ(socket.GetBatchLinear(), 12.0f);
    EXPECT_FLOAT_EQ(socket.GetBatchSwing(), 0.25f);
    float x, y, z;
    socket.GetHeadPosition(x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1, 2, 3}));
    ASSERT_EQ(socket.GetRecordCount(), 3);
    socket.GetPoint(2, x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({2, 1, -1}));
    // Quality is a float in a basic record and a small integer in an extended one; both must read
    // as 30 + 2.
    EXPECT_FLOAT_EQ(socket.GetQuality(2), 32.0f);
    if (kind == 26) {
      EXPECT_EQ(socket.GetBatchCounter(), 7);
      EXPECT_EQ(socket.GetStepIndex(), 2);
      EXPECT_EQ(socket.GetAcquisition(1), 2);
    } else {
      // A basic message has no counters: the readers stop at its end when it
      // holds no records, and never read beyond the records otherwise.
      EXPECT_THROW(socket.GetPoint(3, x, y, z), EScanProtocolError);
    }
    EXPECT_THROW(socket.GetPoint(-1, x, y, z), EScanProtocolError);
  }
  TpuScanSocket empty;
  TFakeChannel channel;
  channel.Arrive(PointMessage(4, 0));
  ReceiveNext(empty, channel);
  EXPECT_EQ(empty.GetRecordCount(), 0);
  // The message ends at byte 45, just where an extended header would hold its counter.
  EXPECT_THROW(empty.GetBatchCounter(), EScanProtocolError);
}

TEST(ScanSocketReaders, TextUpToItsFirstZero) {
  TpuScanSocket socket;
  TFakeChannel channel;
  // The length 7 is passed because a plain literal would end at its own zero. The framing still
  // takes all seven bytes; only GetText stops early.
  channel.Arrive(TextMessage(20, std::string("abc\0def", 7)));
  ReceiveNext(socket, channel);
  EXPECT_EQ(socket.GetText(), "abc");
  channel.Arrive(TextMessage(21, "no zero"));
  ReceiveNext(socket, channel);
  EXPECT_EQ(socket.GetText(), "no zero");
}

TEST(ScanSocketReaders, ScannerInformationAndFinished) {
  std::vector<uint8_t> info = {25, 0, 0, 0, 4, 0, 0, 0};
  PutU32(info, 5);  // more axes than the message holds
  // Three groups of three floats: speeds 1 to 3, lower limits 4 to 6, upper limits 7 to 9.
  for (int g = 0; g < 9; ++g) PutF32(info, static_cast<float>(g + 1));
  PutU32(info, 1000);
  std::string version(20, 'v');  // no zero: ends after 20 bytes
  info.insert(info.end(), version.begin(), version.end());
  TpuScanSocket socket;
  TFakeChannel channel;
  channel.Arrive(info);
  ASSERT_EQ(ReceiveNext(socket, channel), 25);
  EXPECT_EQ(socket.GetScannerType(), 4);
  EXPECT_EQ(socket.GetAxisCount(), 5);
  EXPECT_FLOAT_EQ(socket.GetAxisMaxSpeed(2), 3.0f);
  EXPECT_FLOAT_EQ(socket.GetAxisLowerLimit(0), 4.0f);
  EXPECT_FLOAT_EQ(socket.GetAxisUpperLimit(2), 9.0f);
  // The message announces five axes but has room for three. Without the refusal, axis 3 would read
  // 4, the first lower limit.
  EXPECT_THROW(socket.GetAxisMaxSpeed(3), EScanProtocolError);
  EXPECT_EQ(socket.GetVersionMarker(), 1000);
  EXPECT_EQ(socket.GetVersionText(), version);

  std::vector<uint8_t> finished = FixedMessage(28, 48);
  std::vector<uint8_t> at;
  PutF32(at, 1.5f);
  // In a 48-byte message the end rotation lies at 8 and the start rotation at 32.
  std::copy(at.begin(), at.end(), finished.begin() + 8);
  PutF32(at, -0.5f);
  std::copy(at.begin() + 4, at.end(), finished.begin() + 32);
  channel.Arrive(finished);
  ASSERT_EQ(ReceiveNext(socket, channel), 28);
  EXPECT_FLOAT_EQ(socket.GetEndRotation(), 1.5f);
  EXPECT_FLOAT_EQ(socket.GetStartRotation(), -0.5f);
  finished.resize(32);
  finished[0] = 6;
  channel.Arrive(finished);
  ASSERT_EQ(ReceiveNext(socket, channel), 6);
  // In the 32-byte kind the start rotation is at 8, so the same getter must choose its offset by
  // message type.
  EXPECT_FLOAT_EQ(socket.GetStartRotation(), 1.5f);
  // A 32-byte message holds no version.
  EXPECT_THROW(socket.GetVersionMarker(), EScanProtocolError);
}

// A header announcing more than the buffer holds, or a negative count,
// refuses the rest of the connection; the next connection starts afresh.
TEST(ScanSocketFaults, OversizedAndNegativeHeadersAreRefused) {
  std::vector<std::vector<uint8_t>> headers;
  {
    std::vector<uint8_t> b = {20, 0, 0, 0};
    PutU32(b, TpuScanSocket::BufferSize - 8);  // no room for the text's zero
    headers.push_back(b);
    b = {21, 0, 0, 0};
    // As a signed length this is -1.
    PutU32(b, 0xFFFFFFFFu);
    headers.push_back(b);
    b = PointMessage(26, 0);
    std::vector<uint8_t> n;
    // So many records would need 54 + 624997 * 16 = 10000006 bytes. The count is then written over
    // the one at offset 16.
    PutU32(n, 624997);
    std::copy(n.begin(), n.end(), b.begin() + 16);
    headers.push_back(b);
    b = PointMessage(4, 0);
    PutU32(n, 0x80000000u);
    // The second PutU32 appended to n, so its bytes start at 4.
    std::copy(n.begin() + 4, n.end(), b.begin() + 16);
    headers.push_back(b);
  }
  for (const auto& header : headers) {
    TpuScanSocket socket;
    TFakeChannel channel;
    channel.Arrive(header);
    channel.Arrive(TextMessage(21, "after"));
    EXPECT_THROW(Drain(socket, channel), EScanProtocolError);
    // After the refusal Receive answers 2 without reading on; the text behind the bad header stays
    // in the channel.
    EXPECT_EQ(socket.Receive(&channel), 2);
    EXPECT_FALSE(channel.pending.empty());
    // Bytes of the old connection would not arrive on a new one, so the test removes them before
    // changing the number.
    channel.pending.clear();
    channel.connection = 2;
    channel.Arrive(TextMessage(21, "fresh"));
    EXPECT_EQ(ReceiveNext(socket, channel), 21);
    EXPECT_EQ(socket.GetText(), "fresh");
  }
  // The largest messages that fit are framed.
  TpuScanSocket socket;
  TFakeChannel channel;
  // 8 header bytes, BufferSize - 9 of text and the closing zero fill the buffer exactly.
  channel.Arrive(TextMessage(20, std::string(TpuScanSocket::BufferSize - 9, 'x')));
  EXPECT_EQ(ReceiveNext(socket, channel), 20);
  EXPECT_EQ(socket.GetText().size(), static_cast<size_t>(TpuScanSocket::BufferSize - 9));
}

TEST(ScanSocketFaults, NewConnectionDropsAHalfMessage) {
  TpuScanSocket socket;
  TFakeChannel channel;
  auto cut = TextMessage(20, "cut off here");
  // Eleven bytes are the header and "cut", leaving nine of the text owed. If the socket kept that
  // state, it would swallow the start of the next connection's message as text.
  channel.Arrive({cut.begin(), cut.begin() + 11});
  EXPECT_EQ(Drain(socket, channel), std::vector<int>{});
  channel.connection = 2;
  channel.Arrive(TextMessage(21, "new"));
  EXPECT_EQ(ReceiveNext(socket, channel), 21);
  EXPECT_EQ(socket.GetText(), "new");
}

TEST(ScanSocketSend, OutgoingKindsAndSplitSends) {
  TFakeChannel channel;
  TpuPollCalibSettings poll;
  EXPECT_TRUE(poll.Send(&channel));
  EXPECT_EQ(channel.written, std::vector<uint8_t>({19, 0, 0, 0, 0}));
  channel.written.clear();
  TpuScanStop stop;
  EXPECT_TRUE(stop.Send(&channel));
  EXPECT_EQ(channel.written, std::vector<uint8_t>({7, 0, 0, 0}));
  // Without a channel the send reports failure instead of throwing.
  EXPECT_FALSE(stop.Send(nullptr));

  // A socket that takes three bytes at a time, and once none, still gets
  // the whole script.
  channel.written.clear();
  channel.WriteLimit = 3;
  // The 14 bytes then take six writes: one that accepts nothing, four of three bytes and one of
  // two. Taking the 0 for an error would lose the script.
  channel.StallOnce = true;
  TpuStartScan start;
  start.SetText("A\r\nB\r\n");
  EXPECT_TRUE(start.Send(&channel));
  EXPECT_EQ(channel.written, std::vector<uint8_t>({5, 0, 0, 0, 6, 0, 0, 0, 'A', '\r', '\n', 'B', '\r', '\n'}));

  // A socket that fails half way: False, and the unsent rest at the start.
  channel.written.clear();
  channel.FailAfter = 9;
  TpuStartScan failing;
  failing.SetText("A\r\nB\r\n");
  EXPECT_FALSE(failing.Send(&channel));
  // Nine of 14 bytes went out, which leaves five. The first unsent byte is the one after 'A', so a
  // later send could go on from there without repeating anything.
  EXPECT_EQ(failing.GetFill(), 5);
  EXPECT_EQ(failing.Data()[0], '\r');
}
