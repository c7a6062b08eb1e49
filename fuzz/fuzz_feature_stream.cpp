// Fuzz target of the feature property stream: the input is read as a
// feature's property block and, from its start, as a bare property stream,
// into a feature with a property of every kind the stream carries (and some
// it does not). Reading must stay within the input and leave the position
// inside it; whatever was read is written again. The same input is read as
// a tree node's state stream with a nested 2-D state too.

#include <cstdint>
#include <string>
#include <vector>

#include "features/FormStateStreamUnit.h"
#include "features/OFeatureUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

WB_ENUM(TFuzzKind, uint8_t, fkOne, fkTwo, fkThree);

class TFuzzFeature : public TOFeature {
  WB_CLASS(TFuzzFeature, TOFeature)
 public:
  int32_t Count = 0;
  uint8_t Small = 0;
  TFuzzKind Kind = fkOne;
  bool OnlySelected = false;
  float Width = 0;
  double Depth = 0;
  std::string Label;
  std::string Comment;
  int64_t Big = 0;
  TSet<TFuzzKind> Kinds;

  static void DeclareProperties(TPropertyTable<TFuzzFeature>& p) {
    WB_FIELD(Count);
    WB_FIELD(Small);
    WB_FIELD(Kind);
    WB_FIELD(OnlySelected);
    WB_FIELD(Width);
    WB_FIELD(Depth);
    WB_ANSI_FIELD(Label);
    WB_FIELD(Comment);
    WB_FIELD(Big);
    WB_FIELD(Kinds);
  }
};
WB_REGISTER_CLASS(TFuzzFeature);

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The readers' messages about unknown entries are expected here.
class TQuietSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override { return CautiousAnswer(request.Buttons); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  for (int bare = 0; bare < 2; ++bare) {
    TMemoryStream stream(bytes);
    TFuzzFeature feature;
    if (bare)
      feature.ReadPublishedProperties(stream);
    else
      feature.LoadProperties(stream);
    Check(stream.GetPosition() <= static_cast<int64_t>(size));
    Check(feature.Kind <= fkThree);
    TMemoryStream out;
    try {
      feature.SaveProperties(out);
    } catch (const Exception&) {
      // Texts that make the block too long are refused, as they should be.
    }
  }
  static TQuietSink quiet;
  TScopedMessageSink scope(quiet);
  TMemoryStream stream(bytes);
  TP2DSliceFeatureFormState state;
  TParkedLinks links;
  ReadFormState(state, stream, &links);
  Check(stream.GetPosition() <= static_cast<int64_t>(size));
  TMemoryStream out;
  WriteFormState(state, out);
  return 0;
}
