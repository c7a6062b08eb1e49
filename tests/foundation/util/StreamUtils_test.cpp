/*
 * Tests reading and writing helpers on memory and file streams, then the timing slots of the
 * profiler. The token reader works with one character of lookahead: the caller fetches the first
 * with ReadStreamChar and passes the same variable to each ReadStreamToken or SkipToLineEnd call,
 * which leaves the next unused character in it, or kStreamEnd when the stream is finished.
 */
#include "foundation/util/StreamUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/util/Profiler.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

TMemoryStream StreamOf(const std::string& text) {
  return TMemoryStream(std::vector<uint8_t>(text.begin(), text.end()));
}

// Collects tokens until an empty one comes, the sign that the stream is finished. lastCh, if
// given, receives the lookahead character left over.
std::vector<std::string> Tokens(const std::string& text, char* lastCh = nullptr) {
  TMemoryStream stream = StreamOf(text);
  char ch;
  ReadStreamChar(stream, ch);
  std::vector<std::string> tokens;
  std::string token;
  for (;;) {
    ReadStreamToken(stream, ch, token);
    if (token.empty()) break;
    tokens.push_back(token);
  }
  if (lastCh) *lastCh = ch;
  return tokens;
}

TEST(StreamUtils, TokensOfBracketedText) {
  EXPECT_EQ(Tokens("Transform { children [ Shape{ } ] }"),
            (std::vector<std::string>{"Transform", "{", "children", "[", "Shape", "{", "}", "]", "}"}));
  EXPECT_EQ(Tokens("\"x y\" z"), (std::vector<std::string>{"\"x y\"", "z"}));
  char ch = 0;
  // Without a closing quote the token runs to the end of the stream, and its text is kept.
  EXPECT_EQ(Tokens("a \"open end", &ch), (std::vector<std::string>{"a", "\"open end"}));
  EXPECT_EQ(ch, kStreamEnd);
  // Brackets, parentheses and commas are tokens of their own and end the word before them without
  // a blank.
  EXPECT_EQ(Tokens("point[1.5,-2 3]\r\n\t(x)"),
            (std::vector<std::string>{"point", "[", "1.5", ",", "-2", "3", "]", "(", "x", ")"}));
  // The length is passed because the zero byte would end the literal; the reader treats that byte
  // as a separator.
  EXPECT_EQ(Tokens(std::string("a\0b", 3)), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(Tokens("").empty());
  EXPECT_TRUE(Tokens(" \r\n ").empty());
}

TEST(StreamUtils, SkipToLineEndKeepsALineEndAlreadyThere) {
  TMemoryStream stream = StreamOf("# comment\nnext");
  char ch;
  ReadStreamChar(stream, ch);
  SkipToLineEnd(stream, ch);
  EXPECT_EQ(ch, '\n');
  SkipToLineEnd(stream, ch);
  EXPECT_EQ(ch, '\n');
  // The second call read nothing: 9 characters of comment and the line feed make 10.
  EXPECT_EQ(stream.GetPosition(), 10);
  TMemoryStream noEnd = StreamOf("abc");
  ReadStreamChar(noEnd, ch);
  SkipToLineEnd(noEnd, ch);
  EXPECT_EQ(ch, kStreamEnd);
}

TEST(StreamUtils, ZeroTerminatedUtf8Strings) {
  TMemoryStream stream;
  WriteUTF8ZString("Größe", stream);
  WriteUTF8ZString("", stream);
  EXPECT_EQ(stream.GetSize(), 9);  // 7 bytes of UTF-8 and a zero, then a zero alone
  stream.SetPosition(0);
  std::string s = "x";
  ReadUTF8ZString(stream, s);
  EXPECT_EQ(s, "Größe");
  ReadUTF8ZString(stream, s);
  EXPECT_EQ(s, "");
  ReadUTF8ZString(stream, s);  // at the end
  EXPECT_EQ(s, "");
  TMemoryStream bad = StreamOf("a\xFF");  // no terminator, malformed byte
  ReadUTF8ZString(bad, s);
  // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD, which is EF BF BD.
  EXPECT_EQ(s, "a\xEF\xBF\xBD");
}

TEST(StreamUtils, LinesGrowAMemoryStreamByDoubling) {
  TMemoryStream stream;
  std::string line(100, 'v');
  for (int i = 0; i < 3; ++i) WriteStreamLine(stream, line);
  EXPECT_EQ(stream.GetPosition(), 306);
  // A stream that grows by doubling can be larger than what was written, so the position tells the
  // length, 3 * 102 = 306. SetSize cuts the surplus before the bytes are compared.
  EXPECT_GE(stream.GetSize(), 306);
  stream.SetSize(stream.GetPosition());
  std::string all(stream.Bytes().begin(), stream.Bytes().end());
  EXPECT_EQ(all, line + "\r\n" + line + "\r\n" + line + "\r\n");

  TTempDir dir;
  {
    TFileStream file(dir.File("lines.txt"), TFileMode::fmCreate);
    WriteStreamLine(file, "one");
    WriteStreamString(file, "two");
  }
  EXPECT_EQ(ReadWholeFile(dir.File("lines.txt")).size(), 8u);  // files are written as they are
}

TEST(Profiler, SlotsAccumulateTheirTimings) {
  ProfilerStart(5, "phase");
  ProfilerStop(5);
  const TProfilerItem* item = ProfilerItem(5);
  ASSERT_NE(item, nullptr);
  // item points at the live slot, whose Start and Stop the second run overwrites, so the first
  // duration is saved now.
  int64_t first = item->Stop - item->Start;
  EXPECT_GE(first, 0);
  ProfilerStart(5, "renamed");
  // volatile keeps the compiler from removing the loop.
  volatile int spin = 0;
  for (int i = 0; i < 10000; ++i) spin = spin + i;
  ProfilerStop(5);
  EXPECT_EQ(item->Count, 2);
  EXPECT_EQ(item->Total, first + (item->Stop - item->Start));
  EXPECT_EQ(item->Name, "phase");
  EXPECT_EQ(ProfilerItem(6), nullptr);
  ProfilerStop(6);  // never started: nothing
  ProfilerStart(100, "outside");
  EXPECT_EQ(ProfilerItem(100), nullptr);
  EXPECT_EQ(ProfilerTicksPerSecond(), 1000000000);
}

}  // namespace
