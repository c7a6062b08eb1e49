/*
 * Tests Base64 coding, colour helpers, small number and list helpers, and the gauge with its
 * progress bar wrapper. Base64 is checked with fixed samples, with bad text and against the base64
 * command, so the tests need that program and a shell. Encode and Decode put the stream routines
 * into string form for these cases. For the wrapper, TFakeBar takes the place of a real bar and
 * records what is written to it.
 */
#include "foundation/util/voBasicUtilUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "foundation/util/GaugeUtils.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

std::string Encode(const std::string& bytes) {
  TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  stream.SetPosition(stream.GetSize());  // encoding starts at 0 whatever the position
  std::string text;
  Base64EncodeStream(stream, text);
  return text;
}

std::string Decode(const std::string& text) {
  TMemoryStream stream(std::vector<uint8_t>{9, 9, 9});  // cleared first
  Base64DecodeToStream(text, stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// Runs coreutils base64 on a file and answers its output.
std::string Coreutils(const std::string& arguments, const std::string& input, const TTempDir& dir) {
  std::string in = dir.File("in");
  std::ofstream(in, std::ios::binary) << input;
  // popen gives a pipe in one direction only, so the input comes from a file and the pipe carries
  // the output. The quotes keep a folder name with blanks in one piece.
  std::string command = "base64 " + arguments + " < '" + in + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

TEST(Base64, GroupsAndPadding) {
  EXPECT_EQ(Encode("ABC"), "QUJD");
  // One or two bytes left over still make a full group of four characters, filled up with '='.
  EXPECT_EQ(Encode("AB"), "QUI=");
  EXPECT_EQ(Encode("A"), "QQ==");
  EXPECT_EQ(Encode(""), "");
  EXPECT_EQ(Decode("QUJD"), "ABC");
  EXPECT_EQ(Decode("QUI="), "AB");
  EXPECT_EQ(Decode("QQ=="), "A");
  EXPECT_EQ(Decode("QUJDx"), "ABC");  // a fifth character after a full group is ignored
  EXPECT_EQ(Decode(""), "");
  EXPECT_EQ(Base64CharOf(0), 'A');
  EXPECT_EQ(Base64CharOf(63), '/');
  // Values run from 0 to 63; 255 marks a character that has none, and the padding sign is one of
  // these.
  EXPECT_EQ(Base64CharValue('='), 255);
  EXPECT_EQ(Base64CharValue('+'), 62);
}

TEST(Base64, BadTextRaisesAndShortGroupsStayWithinTheText) {
  // The samples hold a foreign character, a line feed within a group, and last groups of two or
  // three characters without their padding. A single left-over character is ignored instead, as
  // "QUJDx" shows.
  for (const char* bad : {"QUJ*", "QU\nJ", "QUJDQQ", "QUJDQUI", "QQ", "QUI"}) {
    TMemoryStream stream;
    try {
      Base64DecodeToStream(bad, stream);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unknown base 64 caracter") << bad;
    }
  }
  // What came before the bad group stays written.
  TMemoryStream stream;
  EXPECT_THROW(Base64DecodeToStream("QUJDQQ", stream), Exception);
  EXPECT_EQ(stream.GetSize(), 3);
  // The text alone is read: a short last group in a buffer that is followed
  // by valid characters must not borrow them.
  std::string whole = "QUJDQUJD";
  std::string cut = whole.substr(0, 6);
  EXPECT_THROW(Decode(cut), Exception);
}

TEST(Base64, EqualsCoreutilsBothWays) {
  TTempDir dir;
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  // Both runs of three neighbouring lengths cover each remainder of a division by 3, and with it
  // each form of padding.
  lengths.insert(lengths.end(), {255, 256, 257, 3000, 3001, 3002});
  for (size_t n : lengths) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::string ours = Encode(bytes);
    // The option -w 0 turns off the line breaks that base64 otherwise puts into its output.
    ASSERT_EQ(ours, Coreutils("-w 0", bytes, dir)) << n;
    ASSERT_EQ(Decode(ours), bytes) << n;
    ASSERT_EQ(Coreutils("-d", ours, dir), bytes) << n;
  }
}

TEST(Base64, WideStringsTravelAsUtf16) {
  // The emoji lies beyond 16 bits and takes a surrogate pair in UTF-16. The empty name checks that
  // decoding replaces the "junk" already in the target.
  const std::string names[] = {"plain.stl", "Größe.xml", "日本語のファイル.stl", "\U0001F600 emoji", ""};
  for (const std::string& name : names) {
    std::string text, back = "junk";
    Base64EncodeWide(name, text);
    Base64DecodeWide(text, back);
    EXPECT_EQ(back, name);
  }
  std::string text;
  Base64EncodeWide("AB", text);
  EXPECT_EQ(text, "QQBCAA==");  // 'A' 0 'B' 0
  std::string s;
  Base64DecodeWide("QQBCAEM=", s);  // five bytes: the odd one is dropped
  EXPECT_EQ(s, "AB");
}

TEST(BasicUtil, ColourTestsAndBlending) {
  // Colours one step apart mark both limits: with channel sums of 509 and 510 only the first is
  // dark, with 702 and 701 only the first is light.
  EXPECT_TRUE(IsDarkColor(RGBColor(255, 254, 0)));
  EXPECT_FALSE(IsDarkColor(RGBColor(255, 255, 0)));
  EXPECT_TRUE(IsLightColor(RGBColor(255, 255, 192)));
  EXPECT_FALSE(IsLightColor(RGBColor(255, 255, 191)));
  TColor a = RGBColor(10, 20, 30), b = RGBColor(200, 100, 0);
  // A percentage above 100 or below 0 gives the nearer end colour unchanged.
  EXPECT_EQ(BlendColors(a, b, 150), b);
  EXPECT_EQ(BlendColors(a, b, -5), a);
  EXPECT_EQ(BlendColors(RGBColor(0, 0, 0), RGBColor(255, 255, 255), 50), RGBColor(128, 128, 128));
  EXPECT_EQ(BlendColors(RGBColor(0, 0, 0), RGBColor(5, 7, 9), 50), RGBColor(2, 4, 4));  // halves to even
  // Red is 10 + 190 / 4 = 57.5 and becomes 58, green is 40, and blue is 30 - 7.5 = 22.5 and
  // becomes 22.
  EXPECT_EQ(BlendColors(a, b, 25), RGBColor(58, 40, 22));
  EXPECT_EQ(BlendColors(a, b, 50), 0x0F3C69);  // R + 256 G + 65536 B
}

TEST(BasicUtil, NumbersListAndFolder) {
  std::string s;
  IntToStrPadded(42, 5, s);
  EXPECT_EQ(s, "00042");
  // The width is a minimum; a longer number is not cut.
  IntToStrPadded(123456, 5, s);
  EXPECT_EQ(s, "123456");
  IntToStrPadded(7, 0, s);
  EXPECT_EQ(s, "7");
  EXPECT_EQ(PositiveIntToWideStr(0), "");
  EXPECT_EQ(PositiveIntToWideStr(-3), "");
  EXPECT_EQ(PositiveIntToWideStr(12), "12");

  TIndexIDList list;
  // An index outside the list, or Last on an empty list, gives null and does not raise, so the
  // result must be tested before use.
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  list.Add(4, "four");
  list.Add(9, "neun ä");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0)->ID, "four");
  EXPECT_EQ(list.Last()->Index, 9);
  EXPECT_EQ(list.GetItem(2), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);

  std::string dir;
  GetExeDir(dir);
  EXPECT_EQ(dir.back(), '/');
}

TEST(BasicUtil, GaugeFractionRoundsHalvesToEvenAndDoesNotClamp) {
  // The gauge may be null; the position is still worked out and returned.
  EXPECT_EQ(SetGaugeFraction(0, 100, nullptr, 0.5f), 50);
  TGauge gauge;
  EXPECT_EQ(SetGaugeFraction(10, 20, &gauge, 0.25f), 12);
  EXPECT_EQ(gauge.GetProgress(), 12);
  EXPECT_EQ(SetGaugeFraction(0, 100, nullptr, 1.2f), 120);
  // The range may run downwards: halfway from 30 to 10 is 20.
  EXPECT_EQ(SetGaugeFraction(30, 10, &gauge, 0.5f), 20);
  // 2.5 becomes 2 and 3.5 becomes 4, the even neighbour each time.
  EXPECT_EQ(SetGaugeFraction(0, 5, nullptr, 0.5f), 2);
  EXPECT_EQ(SetGaugeFraction(0, 7, nullptr, 0.5f), 4);
}

// A bar that counts how often its position is written.
class TFakeBar : public TProgressBar {
 public:
  int32_t GetMin() const override { return min; }
  int32_t GetMax() const override { return max; }
  int32_t GetPosition() const override { return position; }
  bool GetVisible() const override { return visible; }
  void SetMin(int32_t v) override { min = v; }
  void SetMax(int32_t v) override { max = v; }
  void SetPosition(int32_t v) override {
    position = v;
    // Counts each write, even one that changes nothing, so the test can tell a repaint that writes
    // from one that does not.
    ++positionWrites;
  }
  void SetVisible(bool v) override { visible = v; }
  // The three numbers differ from each other, so values swapped while being taken over would show.
  int32_t min = 5, max = 50, position = 7;
  bool visible = false;
  int positionWrites = 0;
};

TEST(GaugeWrapper, MirrorsIntoTheAttachedBar) {
  TvoGaugeWrapper wrapper;
  wrapper.SetProgress(3);  // no bar: only the gauge changes
  EXPECT_EQ(wrapper.GetProgress(), 3);

  TFakeBar bar;
  wrapper.SetProgressBar(&bar);  // the bar's values come over
  EXPECT_EQ(wrapper.GetMinValue(), 5);
  EXPECT_EQ(wrapper.GetMaxValue(), 50);
  EXPECT_EQ(wrapper.GetProgress(), 7);
  EXPECT_FALSE(wrapper.GetVisible());

  // Calls through the base class reach the bar only if the setters are virtual.
  TGauge& plain = wrapper;  // code that knows only the plain gauge
  plain.SetProgress(30);
  EXPECT_EQ(bar.position, 30);
  plain.SetMaxValue(60);
  plain.SetVisible(/*value=*/true);
  EXPECT_EQ(bar.max, 60);
  EXPECT_TRUE(bar.visible);

  bar.position = 1;  // a bar that lags behind catches up at the next repaint
  // The line above set the field directly and was not counted, so one more write is expected from
  // the two repaints.
  int writes = bar.positionWrites;
  wrapper.Repaint();
  EXPECT_EQ(bar.position, 30);
  wrapper.Repaint();  // in step: nothing written
  EXPECT_EQ(bar.positionWrites, writes + 1);

  // Once detached, the bar keeps its last position while the wrapper goes on alone.
  wrapper.SetProgressBar(nullptr);
  wrapper.SetProgress(40);
  EXPECT_EQ(bar.position, 30);
  // The range is now 5 to 60, so 35 of 55 steps give 3500 / 55 = 63 in whole numbers.
  EXPECT_EQ(wrapper.GetPercentDone(), (40 - 5) * 100 / 55);
}

}  // namespace
