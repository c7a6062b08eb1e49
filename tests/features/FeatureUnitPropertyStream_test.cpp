/*
 * Checks the binary form of a feature's published properties, first byte for byte, then against
 * renamed, mistyped, damaged, cut and oversized input. A stream is a two-byte length that counts
 * itself, followed by records of a zero-ended name, a two-byte size and the value, low bytes
 * first. SaveProperties and LoadProperties wrap such a stream in a block with a length of its own.
 * TStreamBuilder makes streams by hand, so the reader is tested apart from the writer. The last
 * test fills a feature from XML settings instead.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "features/OFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

WB_ENUM(TStreamKind, uint8_t, skOne, skTwo, skThree);

// Has a property for each kind the stream carries, and three it leaves out, to show that those
// neither disturb the others nor come back.
class TStreamFeature : public TOFeature {
  WB_CLASS(TStreamFeature, TOFeature)
 public:
  int32_t Count = 0;
  TStreamKind Kind = skOne;
  bool OnlySelected = false;
  float Width = 0;
  double Depth = 0;
  uint32_t Mask = 0;
  std::string Label;    // 8-bit
  std::string Comment;  // wide
  // Kinds the stream does not carry, and a read-only property.
  int64_t Big = 0;
  TSet<TStreamKind> Kinds;
  int32_t GetVersion() const { return 7; }

  static void DeclareProperties(TPropertyTable<TStreamFeature>& p) {
    WB_FIELD(Count);
    WB_FIELD(Kind);
    WB_FIELD(OnlySelected);
    WB_FIELD(Width);
    WB_FIELD(Depth);
    WB_FIELD(Mask);
    // The 8-bit declaration limits what Label can hold: characters outside its code page turn into
    // "?", while Comment keeps them.
    WB_ANSI_FIELD(Label);
    WB_FIELD(Comment);
    WB_FIELD(Big);
    WB_FIELD(Kinds);
    WB_PROPERTY_RO(Version);
  }
};
WB_REGISTER_CLASS(TStreamFeature);

// The decimate feature's switch and a text, as the stream's description shows them.
class TDecimateLike : public TOFeature {
  WB_CLASS(TDecimateLike, TOFeature)
 public:
  bool OnlySelected = false;
  std::string Text;
  static void DeclareProperties(TPropertyTable<TDecimateLike>& p) {
    WB_FIELD(OnlySelected);
    WB_FIELD(Text);
  }
};
WB_REGISTER_CLASS(TDecimateLike);

// Declares no properties of its own, which gives the shortest stream and block.
class TFeatureUnitPropertyStreamPlainFeature : public TOFeature {
  WB_CLASS(TFeatureUnitPropertyStreamPlainFeature, TOFeature)
};
WB_REGISTER_CLASS(TFeatureUnitPropertyStreamPlainFeature);

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

void Append(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// A hand-made stream of records (name, size, value bytes) with its length.
class TStreamBuilder {
 public:
  // Writes the size as given and does not compare it with the value, so tests can build records
  // that contradict themselves.
  TStreamBuilder& Record(const std::string& name, uint16_t size, const std::vector<uint8_t>& value) {
    Append(body_, name);
    body_.push_back(0);
    body_.push_back(static_cast<uint8_t>(size));
    body_.push_back(static_cast<uint8_t>(size >> 8));
    body_.insert(body_.end(), value.begin(), value.end());
    return *this;
  }
  TStreamBuilder& Int(const std::string& name, int32_t v) {
    // Low byte first: 42 becomes 2A 00 00 00. Masking after the shift gives the two's complement
    // bytes of a negative value.
    return Record(name, 4, Bytes({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF}));
  }
  TStreamBuilder& Text(const std::string& name, const std::string& text) {
    std::vector<uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    // A text's size is its length plus 3, though only length plus 1 bytes follow: "ab" has size 5
    // and three value bytes.
    return Record(name, static_cast<uint16_t>(text.size() + 3), value);
  }
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out;
    // The length includes its own two bytes, so an empty body gives 2.
    size_t length = body_.size() + 2;
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  std::vector<uint8_t> body_;
};

void ReadInto(TFeature& feature, const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  feature.ReadPublishedProperties(stream);
  // The reader must end at the end of the stream even if it gave up on a record earlier.
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(bytes.size()));
}

TEST(FeaturePropertyStreamTest, BytesOfABooleanAndAText) {
  TDecimateLike f;
  f.OnlySelected = true;
  f.Text = "ab";
  TMemoryStream stream;
  f.WritePublishedProperties(stream);
  // Room for the length, which is filled in once all records are there.
  std::vector<uint8_t> expected = Bytes({0, 0});
  Append(expected, "OnlySelected");
  // The end of the name, the size 4, then the Boolean as a four-byte number.
  expected.insert(expected.end(), {0, 4, 0, 1, 0, 0, 0});
  Append(expected, "Text");
  expected.insert(expected.end(), {0, 5, 0, 'a', 'b', 0});
  // 2 + 19 + 10 = 31 bytes, which fits the low byte, so the high one stays 0.
  expected[0] = static_cast<uint8_t>(expected.size());
  EXPECT_EQ(stream.Bytes(), expected);

  TFeatureUnitPropertyStreamPlainFeature plain;
  TMemoryStream empty;
  plain.WritePublishedProperties(empty);
  EXPECT_EQ(empty.Bytes(), Bytes({2, 0}));
  TMemoryStream block;
  plain.SaveProperties(block);
  // The first word counts the whole block of 6 bytes, and the last two bytes are the empty stream
  // seen above.
  EXPECT_EQ(block.Bytes(), Bytes({6, 0, 1, 0, 2, 0}));
  block.SetPosition(0);
  plain.LoadProperties(block);
  EXPECT_EQ(block.GetPosition(), 6);
}

TEST(FeaturePropertyStreamTest, EveryCarriedKindRoundTrips) {
  TStreamFeature out;
  out.Count = -123456;
  out.Kind = skThree;
  out.OnlySelected = true;
  // Neither this value nor the next has an exact binary form, so the comparison for equality below
  // would notice any rounding on the way.
  out.Width = 0.1f;
  out.Depth = -2.5e-7;
  // The top bit is set, so a reader that went through a signed number without converting back
  // would fail.
  out.Mask = 0xFFFFFFF0u;
  // Split in two because a hex escape takes every hex digit after it: "\x9Fe" would be read as one
  // character code.
  out.Label =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  out.Comment = "\xE2\x98\x83 snow";
  // Big and Kinds get values other than their defaults, so the defaults found after loading prove
  // they were not written.
  out.Big = 99;
  out.Kinds.Include(skTwo);
  TMemoryStream stream;
  out.SaveProperties(stream);

  TStreamFeature in;
  stream.SetPosition(0);
  in.LoadProperties(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(in.Count, out.Count);
  EXPECT_EQ(in.Kind, skThree);
  EXPECT_TRUE(in.OnlySelected);
  EXPECT_EQ(in.Width, out.Width);
  EXPECT_EQ(in.Depth, out.Depth);
  EXPECT_EQ(in.Mask, out.Mask);
  EXPECT_EQ(in.Label, out.Label);
  EXPECT_EQ(in.Comment, out.Comment);
  // Not carried.
  EXPECT_EQ(in.Big, 0);
  EXPECT_TRUE(in.Kinds.Empty());

  // An empty text has size 3 and reads back empty.
  TDecimateLike empty;
  TMemoryStream s2;
  empty.WritePublishedProperties(s2);
  const std::vector<uint8_t>& b = s2.Bytes();
  ASSERT_GE(b.size(), 3u);
  // Text is declared last, so the stream ends with its record: the size 3, 0 and the closing zero.
  EXPECT_EQ(Bytes({b[b.size() - 3], b[b.size() - 2], b[b.size() - 1]}), Bytes({3, 0, 0}));
  TDecimateLike back;
  // Set beforehand, so the empty text must really overwrite something.
  back.Text = "x";
  ReadInto(back, b);
  EXPECT_EQ(back.Text, "");
}

// GoneText has size 1 + 3 = 4 like an integer, and GoneLonger 7 + 3 = 10 like a float, yet only 2
// and 8 value bytes follow. If the reader trusted the size, it would miss the start of the next
// name and lose count or LABEL.
TEST(FeaturePropertyStreamTest, NamesThatChangedAreHandled) {
  // A newer file with properties this class does not have, texts among them
  // whose size alone could be taken for a number; names in other letter case.
  std::vector<uint8_t> bytes = TStreamBuilder()
                                   .Int("Removed", 5)
                                   .Text("GoneText", "a")
                                   .Int("count", 42)
                                   .Text("GoneLonger", "abcdefg")
                                   .Record("GoneFloat", 10, std::vector<uint8_t>(10, 0x11))
                                   .Text("LABEL", "kept")
                                   .Build();
  TStreamFeature f;
  ReadInto(f, bytes);
  EXPECT_EQ(f.Count, 42);
  EXPECT_EQ(f.Label, "kept");
}

TEST(FeaturePropertyStreamTest, RecordsOfAnotherKindAreSkippedNotMisread) {
  uint8_t ten[10];
  // Gives the ten bytes a float has in the stream, for a property that is now an integer.
  EncodeExtended80(3.5L, ten);
  std::vector<uint8_t> bytes = TStreamBuilder()
                                   .Record("Count", 10, std::vector<uint8_t>(ten, ten + 10))  // once a float
                                   .Text("Kind", "skTwo")                                     // once a text
                                   .Int("Width", 7)                                           // once an integer
                                   .Int("OnlySelected", 1)
                                   .Build();
  TStreamFeature f;
  // Not the default, so a record that reset the property instead of being skipped would show.
  f.Count = 9;
  ReadInto(f, bytes);
  EXPECT_EQ(f.Count, 9);
  EXPECT_EQ(f.Kind, skOne);
  EXPECT_EQ(f.Width, 0.0f);
  // The last record still arrives, which proves the three before it were skipped at their right
  // lengths.
  EXPECT_TRUE(f.OnlySelected);
}

TEST(FeaturePropertyStreamTest, ValuesFromDamagedFilesStayInBounds) {
  TStreamFeature f;
  // An ordinal the enumeration lacks keeps the old value; a zero inside a
  // text cuts it; an 8-bit property keeps what its code page can hold.
  std::vector<uint8_t> bytes = TStreamBuilder()
                                   .Int("Kind", 200)
                                   .Record("Comment", 6, Bytes({'a', 0, 'b', 0}))
                                   .Text("Label", "\xE2\x98\x83!")
                                   .Int("Count", 3)
                                   .Build();
  ReadInto(f, bytes);
  // The enumeration has the ordinals 0 to 2, so 200 is dropped.
  EXPECT_EQ(f.Kind, skOne);
  // Size 6 means three characters: a, zero, b. The text ends at the zero, but the reader passes
  // over all four bytes, or Label would not be found.
  EXPECT_EQ(f.Comment, "a");
  // The three UTF-8 bytes of the snowman are one character and so give one "?".
  EXPECT_EQ(f.Label, "?!");
  EXPECT_EQ(f.Count, 3);

  // A size that fits no kind ends the stream; nothing after it is guessed.
  std::vector<uint8_t> broken = TStreamBuilder().Record("Unknown", 1, Bytes({7})).Int("Count", 8).Build();
  ReadInto(f, broken);
  // Still 3 from the first stream, as the Count of 8 lies behind the record that stopped the
  // reading.
  EXPECT_EQ(f.Count, 3);
}

TEST(FeaturePropertyStreamTest, TruncatedStreamsAndBlocksReadSafely) {
  TStreamFeature out;
  out.Count = 5;
  out.Label = "label";
  out.Comment = "comment";
  TMemoryStream full;
  out.SaveProperties(full);
  const std::vector<uint8_t>& bytes = full.Bytes();
  // Cuts the block at every length from 0 to one byte short, so the end falls once inside each
  // length, name, size and value.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    TMemoryStream block(part);
    TStreamFeature in;
    in.LoadProperties(block);
    EXPECT_LE(block.GetPosition(), static_cast<int64_t>(cut));
    // The minimum keeps the start inside the part when it has fewer than two bytes.
    TMemoryStream stream(std::vector<uint8_t>(part.begin() + std::min<size_t>(cut, 2), part.end()));
    in.ReadPublishedProperties(stream);
    EXPECT_LE(stream.GetPosition(), stream.GetSize());
  }
  // A block with its own class data after the stream is left at its end,
  // and a property stream never reads into what follows its block.
  std::vector<uint8_t> block = bytes;
  block.insert(block.end(), {0xAA, 0xBB});
  // The block's length is raised by 2 to take in AA BB. CC is appended afterwards and so lies
  // outside the block.
  uint16_t length = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  length = static_cast<uint16_t>(length + 2);
  block[0] = static_cast<uint8_t>(length);
  block[1] = static_cast<uint8_t>(length >> 8);
  block.insert(block.end(), {0xCC});
  TMemoryStream withData(block);
  TStreamFeature in;
  in.LoadProperties(withData);
  // One byte is left, the CC: LoadProperties skipped the unread AA BB but did not go past the
  // block.
  EXPECT_EQ(withData.GetPosition(), static_cast<int64_t>(block.size() - 1));
  EXPECT_EQ(in.Comment, "comment");
}

TEST(FeaturePropertyStreamTest, BlocksPastSixtyFourKilobytesAreRefused) {
  TStreamFeature f;
  // 70000 characters cannot be expressed in a two-byte size, whose limit is 65535.
  f.Comment = std::string(70000, 'x');
  TMemoryStream stream;
  try {
    f.SaveProperties(stream);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_NE(std::string(e.Message()).find("Unknown"), std::string::npos) << e.Message();
  }
  // The error comes before anything is written, so a failed save leaves no partial block.
  EXPECT_EQ(stream.GetSize(), 0);
  // The sizes 65003 and 1003 each fit in two bytes, but together they pass 65535, so the length of
  // the stream itself must be checked as well.
  f.Comment = std::string(65000, 'x');
  f.Label = std::string(1000, 'y');  // each text fits, the stream does not
  EXPECT_THROW(f.WritePublishedProperties(stream), EWriteError);
  EXPECT_EQ(stream.GetSize(), 0);
}

TEST(FeatureTemplateTest, TemplateSettingsAreReadFromTheEventsNode) {
  TDecimateLike source;
  source.OnlySelected = true;
  source.Text = "from template";
  pugi::xml_document settings;
  // The node is a handle into settings, which must live as long as the handler below hands it out.
  pugi::xml_node node = settings.append_child("Settings");
  WritePublishedProperties(&source, node, /*utf8=*/true);

  TDecimateLike f;
  f.ApplyTemplate();  // no event: nothing
  EXPECT_FALSE(f.OnlySelected);
  std::string asked;
  f.FTemplateName = "Standard";
  f.FOnTemplate = [&](const std::string& name, pugi::xml_node& out) {
    asked = name;
    // For other names the node stays empty, which is how the feature learns that there is no such
    // template.
    if (name == "Standard") out = node;
  };
  f.ApplyTemplate();
  EXPECT_EQ(asked, "Standard");
  EXPECT_TRUE(f.OnlySelected);
  EXPECT_EQ(f.Text, "from template");
  f.FTemplateName = "Missing";
  // Taken back from the true applied before, so a template applied by mistake would be noticed.
  f.OnlySelected = false;
  f.ApplyTemplate();
  EXPECT_FALSE(f.OnlySelected);
}

}  // namespace
