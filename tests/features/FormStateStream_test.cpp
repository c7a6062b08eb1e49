#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/FormStateStreamUnit.h"
#include "features/PModelFeatureUnit.h"
#include "platform/ByteIO.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

// A state class that lost its kind property.
class TKindlessState : public TPersistent {
  WB_CLASS(TKindlessState, TPersistent)
 public:
  int32_t Width = 3;
  static void DeclareProperties(TPropertyTable<TKindlessState>& p) { WB_FIELD(Width); }
};

std::vector<uint8_t> Name(const std::string& n) {
  std::vector<uint8_t> b(n.begin(), n.end());
  b.push_back(0xA3);
  return b;
}

void FormStateStreamAppend(std::vector<uint8_t>& to, const std::vector<uint8_t>& b) {
  to.insert(to.end(), b.begin(), b.end());
}

// The names of a state stream in order, read as a reader walks it.
std::vector<std::string> EntryNames(const std::vector<uint8_t>& bytes) {
  TReadOnlyMemoryStream s(bytes);
  s.Seek(6, TSeekOrigin::soBeginning);  // size and kind
  std::vector<std::string> names;
  while (!form_stream::AtEnd(s)) {
    std::string n = form_stream::ReadName(s);
    names.push_back(n);
    if (n.find("END_") == 0) continue;
    uint16_t size = 0;
    form_stream::ReadSize(s, size);
    if (n != "State2D") form_stream::Skip(s, size);
  }
  return names;
}

TP2DSliceFeatureFormState SampleSliceState() {
  TP2DSliceFeatureFormState state;
  state.AssyFeature = static_cast<TAssyFeature>(7);
  state.FeatureVisible = true;
  state.Name = "Slice \xC3\xA9";  // an accented letter survives the code page
  state.Expanded = true;
  state.State2D->ColorScale_Legal = 0.25f;
  state.State2D->ColorScale_Max = 2.5f;
  state.State2D->ColorScale_Bands = 12;
  state.State2D->Scale = 3;
  state.State2D->TranslationX = -1;
  state.State2D->TranslationZ = 4.5f;
  return state;
}

TEST(FormStateStream, SliceStateNestsTheTwoDimensionalStateAndReadsBack) {
  TP2DSliceFeatureFormState state = SampleSliceState();
  TMemoryStream out;
  uint32_t written = WriteFormState(state, out);
  const std::vector<uint8_t>& bytes = out.Bytes();
  ASSERT_EQ(written, bytes.size());
  // Size 4 and the kind lead, so that a reader can pick the class first.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{4, 0, 7, 0, 0, 0}));
  EXPECT_EQ(EntryNames(bytes),
            (std::vector<std::string>{"AssyFeature", "FeatureVisible", "Name", "Expanded", "State2D",
                                      "ColorScale_Legal", "ColorScale_Max", "ColorScale_Bands", "Scale", "TranslationX",
                                      "TranslationY", "TranslationZ", "END_2DPROPERTIES", "END_PROPERTIES"}));

  TReadOnlyMemoryStream in(bytes);
  in.Seek(6, TSeekOrigin::soBeginning);
  TP2DSliceFeatureFormState back;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  ReadFormState(back, in);
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_EQ(back.AssyFeature, state.AssyFeature);
  EXPECT_TRUE(back.FeatureVisible);
  EXPECT_EQ(back.Name, state.Name);
  EXPECT_TRUE(back.Expanded);
  EXPECT_FLOAT_EQ(back.State2D->ColorScale_Legal, 0.25f);
  EXPECT_FLOAT_EQ(back.State2D->ColorScale_Max, 2.5f);
  EXPECT_EQ(back.State2D->ColorScale_Bands, 12);
  EXPECT_FLOAT_EQ(back.State2D->Scale, 3);
  EXPECT_FLOAT_EQ(back.State2D->TranslationX, -1);
  EXPECT_FLOAT_EQ(back.State2D->TranslationZ, 4.5f);
  EXPECT_EQ(in.GetPosition(), in.GetSize());
}

TEST(FormStateStream, ValueFormsAreThoseOfTheFile) {
  TPFacetModelFeatureFormState state;
  state.Name = "abc";
  state.SmoothAngle = 30;
  TMemoryStream out;
  WriteFormState(state, out);
  std::string bytes(out.Bytes().begin(), out.Bytes().end());
  // A text: size length + 1, its characters and 0xA3; a Boolean: size 4.
  EXPECT_NE(bytes.find(std::string("Name\xA3\x04\x00"
                                   "abc\xA3",
                                   10)),
            std::string::npos);
  EXPECT_NE(bytes.find(std::string("Expanded\xA3\x04\x00\x00\x00\x00\x00", 15)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("SmoothAngle\xA3\x04\x00\x1E\x00\x00\x00", 18)), std::string::npos);
}

TEST(FormStateStream, UnknownEntriesAreSkippedWithOneMessageEach) {
  std::vector<uint8_t> b;
  FormStateStreamAppend(b, Name("OldName"));
  FormStateStreamAppend(b, {3, 0, 'x', 'y', 0xA3});
  FormStateStreamAppend(b, Name("SmoothAngle"));
  FormStateStreamAppend(b, {4, 0, 45, 0, 0, 0});
  // A text whose bytes hold 0xA3 is read within its size.
  FormStateStreamAppend(b, Name("Name"));
  FormStateStreamAppend(b, {4, 0, 'a', 0xA3, 'b', 0xA3});
  FormStateStreamAppend(b, Name("Colors"));
  FormStateStreamAppend(b, {4, 0, 2, 0, 0, 0});
  FormStateStreamAppend(b, Name("END_PROPERTIES"));
  TReadOnlyMemoryStream in(b);
  TPFacetModelFeatureFormState state;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  ReadFormState(state, in);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Load error (form state): Unsupported property type - skipping OldName");
  EXPECT_EQ(state.SmoothAngle, 45);
  EXPECT_EQ(state.Name,
            "a\xC2\xA3"
            "b");
  EXPECT_EQ(state.Colors, 2);
}

TEST(FormStateStream, StateWithoutKindWritesMinusOneAndNoProperties) {
  TKindlessState state;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TMemoryStream out;
  WriteFormState(state, out);
  std::vector<uint8_t> expected = {4, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  FormStateStreamAppend(expected, Name("END_PROPERTIES"));
  EXPECT_EQ(out.Bytes(), expected);
  EXPECT_EQ(sink.LastText(), "Save error (form state): Property AssyFeature not detected");
}

TEST(FormStateStream, EveryCutOfAStreamReadsWithoutRunningOver) {
  TMemoryStream out;
  WriteFormState(SampleSliceState(), out);
  const std::vector<uint8_t>& full = out.Bytes();
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  for (size_t cut = 6; cut < full.size(); ++cut) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    TReadOnlyMemoryStream in(part);
    in.Seek(6, TSeekOrigin::soBeginning);
    TP2DSliceFeatureFormState back;
    ReadFormState(back, in);
    EXPECT_EQ(in.GetPosition(), in.GetSize()) << cut;
  }
}

}  // namespace

WB_REGISTER_CLASS(TKindlessState);
