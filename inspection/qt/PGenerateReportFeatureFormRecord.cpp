// The feature-tree record of the report node: the form's component-state
// stream at the data offset, the item count and the items, each behind a
// head of its size and type so that a reader skips types it does not know.
// Page breaks have no type and are not stored.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "inspection/qeRichTextRTF.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/ibCamera.h"

namespace {

// Saves the report form with its items into a feature tree's record and restores it. On writing,
// the form state, the count and the items are gathered in memory, so that the header can state the
// full size; WriteItem encodes each item into a TBytes. On reading, the version decides where the
// count and the items lie, and ReadItems then copies out one item at a time and hands it to
// ReadItem through a bounded TItemReader. RegisterGenerateReportRecord has to run before such
// records can be handled. The writer and reader share the offsets below, so a layout change must
// be made on both sides.
constexpr uint16_t kPGenerateReportFeatureFormRecordWrittenVersion = 3;
constexpr int64_t kPGenerateReportFeatureFormRecordRecordVersionAt = 10;
constexpr int16_t kTypeDifference = 4, kTypeImage = 5, kType3D = 7, kType2D = 8, kTypeText = 9;
// Sizes in bytes. A head is a 4-byte size and a 2-byte type; the view data is 13 floats, a flag
// padded to 4 bytes and 8 more floats, 52 + 4 + 32 = 88.
constexpr int32_t kHead = 6, kViewData = 88, kCaption = 256, kStateText = 100;
// View data, caption and scale come before the count of tree states.
constexpr int32_t kStatesCountAt = kHead + kViewData + kCaption + 4;
// Counted from the item's start: 6 + 88 + 256 + 4 = 354 for the count of states, so the states
// begin at 358.
constexpr int32_t kStatesAt = kStatesCountAt + 4;
// The stored size of a capture counts 4 bytes more than its fields use;
// they are written as zeros and never read.
constexpr int32_t kCaptureSpare = 4;
// Version 1 keeps its count at H + 272 and its items from the record's 1280th byte.
constexpr int64_t kV1CountAt = 272, kV1ItemsAt = 1280;

// A growing buffer for the encoded items. Numbers are copied as they lie in memory, so the file's
// little-endian order rests on the processor's.
class TBytes {
 public:
  void U8(uint8_t v) { data.push_back(v); }
  void I16(int16_t v) { Raw(&v, 2); }
  void I32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
  // Writes a field of exactly size bytes: a length byte, the text and zeros. With size 256 a text
  // of 5 bytes gives 1 + 5 + 250. Longer text is cut to size - 1 bytes; size may be at most 256,
  // or the length would not fit its byte.
  void ShortString(const std::string& text, int32_t size) {
    std::string bytes = ShortStringFieldText(text);
    if (static_cast<int32_t>(bytes.size()) > size - 1) bytes.resize(size - 1);
    U8(static_cast<uint8_t>(bytes.size()));
    Raw(bytes.data(), bytes.size());
    data.resize(data.size() + (size - 1 - bytes.size()), 0);
  }
  // Overwrites four bytes already in the buffer; it does not grow it.
  void PutI32(size_t at, int32_t v) { std::memcpy(data.data() + at, &v, 4); }
  std::vector<uint8_t> data;
};

// Little-endian fields of one item, every read inside it.
class TItemReader {
 public:
  TItemReader(const uint8_t* p, int64_t size) : p_(p), size_(size) {}
  // The getters below do not check their offsets, so callers ask here first. A negative length
  // read from the file is refused too.
  bool Has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && at + n <= size_; }
  int32_t I32(int64_t at) const {
    int32_t v;
    std::memcpy(&v, p_ + at, 4);
    return v;
  }
  float F32(int64_t at) const {
    float v;
    std::memcpy(&v, p_ + at, 4);
    return v;
  }
  // The length byte can claim up to 255, so it is limited to the field: in a 100-byte field at
  // most 99 bytes are taken.
  std::string ShortString(int64_t at, int32_t size) const {
    const int32_t n = std::min<int32_t>(p_[at], size - 1);
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p_ + at + 1), n));
  }
  const uint8_t* At(int64_t at) const { return p_ + at; }
  int64_t Size() const { return size_; }

 private:
  const uint8_t* p_;
  int64_t size_;
};

// Writes the 88 bytes of view data, with default values if the item has no camera or transform.
// The order must match ReadView.
void WriteView(TBytes& out, const TReportItemPointer& item) {
  const TCamera camera = item.Camera ? *item.Camera : TCamera();
  const TObjectTransform transform = item.ObjectTransform ? *item.ObjectTransform : TObjectTransform();
  for (const TVector3f& v : {camera.Eye, camera.Up, camera.Target}) {
    out.F32(v.X);
    out.F32(v.Y);
    out.F32(v.Z);
  }
  out.F32(camera.FieldOfView);
  out.F32(camera.NearPlane);
  out.F32(camera.FarPlane);
  out.F32(camera.Aspect);
  out.U8(camera.Perspective ? 1 : 0);
  // Pads the flag to four bytes, which puts the rotation 56 bytes into the view data.
  out.Raw("\0\0\0", 3);
  out.F32(transform.Rotation.X);
  out.F32(transform.Rotation.Y);
  out.F32(transform.Rotation.Z);
  out.F32(transform.Rotation.W);
  out.F32(transform.Translation.X);
  out.F32(transform.Translation.Y);
  out.F32(transform.Translation.Z);
  // One scale value is stored; ReadView applies it to all three axes.
  out.F32(transform.Scale.X);
}

// Reads without checking bounds; ReadItem has made sure beforehand that the item reaches at least
// to its states.
void ReadView(const TItemReader& in, TReportItemPointer& item) {
  auto camera = std::make_unique<TCamera>();
  auto transform = std::make_unique<TObjectTransform>();
  int64_t at = kHead;
  for (TVector3f* v : {&camera->Eye, &camera->Up, &camera->Target}) {
    v->X = in.F32(at);
    v->Y = in.F32(at + 4);
    v->Z = in.F32(at + 8);
    at += 12;
  }
  camera->FieldOfView = in.F32(at);
  camera->NearPlane = in.F32(at + 4);
  camera->FarPlane = in.F32(at + 8);
  camera->Aspect = in.F32(at + 12);
  camera->Perspective = in.At(at + 16)[0] != 0;
  // Skips the flag's padding: the transform starts at byte 6 + 56 = 62 of the item.
  at = kHead + 56;
  transform->Rotation = {in.F32(at), in.F32(at + 4), in.F32(at + 8), in.F32(at + 12)};
  transform->Translation = {in.F32(at + 16), in.F32(at + 20), in.F32(at + 24)};
  const float scale = in.F32(at + 28);
  transform->Scale = {scale, scale, scale};
  item.Camera = std::move(camera);
  item.ObjectTransform = std::move(transform);
}

// Appends one item, or nothing at all for a kind that is not stored, which the caller detects by
// the unchanged buffer size.
void WriteItem(TBytes& out, const TReportItemPointer& item) {
  const size_t start = out.data.size();
  const auto head = [&](int16_t type) {
    // The size is not known yet, so a zero holds its place until the end of the method.
    out.I32(0);
    out.I16(type);
  };
  switch (item.Kind) {
    case rkText: {
      head(kTypeText);
      const std::vector<uint8_t> empty;
      const std::vector<uint8_t>& bytes = item.RichText ? item.RichText->Bytes() : empty;
      out.I32(static_cast<int32_t>(bytes.size()));
      out.Raw(bytes.data(), bytes.size());
      break;
    }
    case rkDifference:
      head(kTypeDifference);
      break;
    case rkImage:
      head(kTypeImage);
      out.ShortString(item.Text, kCaption);
      break;
    case rk3DCapture:
    case rk2DCapture: {
      head(item.Kind == rk3DCapture ? kType3D : kType2D);
      WriteView(out, item);
      out.ShortString(item.Text, kCaption);
      out.I32(item.Scale);
      // -1 means no tree state, which differs from a tree state with 0 states; ReadTreeState keeps
      // the two apart.
      if (!item.TreeState) {
        out.I32(-1);
      } else {
        out.I32(static_cast<int32_t>(item.TreeState->States.size()));
        for (const auto& state : item.TreeState->States) {
          TMemoryStream stream;
          // No length is stored for a state. The reader finds the next one by where ReadFormState
          // stops.
          WriteFormState(*state, stream);
          out.Raw(stream.Bytes().data(), stream.Bytes().size());
        }
        out.ShortString(item.TreeState->Text.substr(0, kStateText - 1), kStateText);
      }
      out.data.resize(out.data.size() + kCaptureSpare, 0);
      break;
    }
    default:
      // Page breaks and kinds without a stored type are left out.
      return;
  }
  // The size includes the head. An image item gives 6 + 256 = 262, a capture without tree state
  // 358 + 4 = 362.
  out.PutI32(start, static_cast<int32_t>(out.data.size() - start));
}

// The capture's tree state; false when the stored states cannot be read.
bool ReadTreeState(const TItemReader& in, TReportItemPointer& item) {
  const int32_t count = in.I32(kStatesCountAt);
  if (count < 0) {
    item.TreeState.reset();
    return true;
  }
  // Every state stream is at least its 6-byte head.
  if (count > (in.Size() - kStatesAt) / 6) return false;
  // Built aside and given to the item only at the end, so a failure halfway leaves no partial tree
  // state in it.
  auto tree = std::make_unique<TTreeState>();
  int64_t at = kStatesAt;
  for (int32_t i = 0; i < count; ++i) {
    if (!in.Has(at, 6)) return false;
    // Each stream opens with the 16-bit head size 4 and the feature kind.
    if (in.At(at)[0] != 4 || in.At(at)[1] != 0) return false;
    const int32_t kind = in.I32(at + 2);
    // The object is chosen by the stored kind before its fields are read into it.
    std::unique_ptr<TFeatureFormState> state = TPGenerateReportFeatureForm::NewFormState(kind);
    if (kind >= 0 && kind <= 255) state->AssyFeature = static_cast<TAssyFeature>(kind);
    // The stream gets everything from behind the state's head to the item's end, because the
    // state's own length is unknown.
    TMemoryStream stream(std::vector<uint8_t>(in.At(at + 6), in.At(in.Size())));
    try {
      ReadFormState(*state, stream);
    } catch (const Exception&) {
      return false;
    }
    // If a state at 358 uses 40 bytes after its head, the next starts at 358 + 6 + 40 = 404.
    at += 6 + stream.GetPosition();
    tree->States.push_back(std::move(state));
  }
  // An item that ends before this field is still accepted; the text then keeps its initial value.
  if (in.Has(at, kStateText)) tree->Text = in.ShortString(at, kStateText);
  item.TreeState = std::move(tree);
  return true;
}

// Appends the item; false when its payload cannot be read.
bool ReadItem(const TItemReader& in, int16_t type, uint16_t version, TqeReportComponentA& report) {
  const bool v3 = version == 3;
  switch (type) {
    case kTypeText: {
      if (!in.Has(kHead, 4)) return false;
      const int32_t n = in.I32(kHead);
      // Refuses a negative length as well as one running past the item, before the bytes are
      // copied.
      if (!in.Has(kHead + 4, n)) return false;
      TReportItemPointer* item = report.AddRichTextItem(
          std::make_unique<TMemoryStream>(std::vector<uint8_t>(in.At(kHead + 4), in.At(kHead + 4 + n))));
      // A stream that cannot be read keeps its bytes and says so in the list.
      item->Text = RichTextPlainText(
          RichTextOfStream(std::string_view(reinterpret_cast<const char*>(in.At(kHead + 4)), static_cast<size_t>(n))));
      return true;
    }
    case kTypeDifference:
      // In versions 1 and 2 the item is passed over without being added, and still counts as read.
      if (v3) report.AddDifferenceItem();
      return true;
    case kTypeImage:
      if (!in.Has(kHead, kCaption)) return false;
      report.AddImageItem(in.ShortString(kHead, kCaption));
      return true;
    case kType3D:
    case kType2D: {
      if (!in.Has(0, kStatesAt)) return false;
      TReportItemPointer* item = type == kType3D ? report.Add3DCaptureItem() : report.Add2DCaptureItem();
      ReadView(in, *item);
      item->Text = in.ShortString(kHead + kViewData, kCaption);
      item->Scale = in.I32(kHead + kViewData + kCaption);
      // The capture was already appended to the report, so on failure it is taken off the end
      // again.
      if (!ReadTreeState(in, *item)) {
        report.DeleteItem(report.GetCount() - 1);
        return false;
      }
      return true;
    }
    default:
      // An unknown type is no failure: ReadItems steps over it by its size.
      return true;
  }
}

// Reads up to count items starting at itemsAt. At the first damaged one it tells the user and
// stops, since the place of the next item depends on this one's size.
void ReadItems(TStream& record, int64_t itemsAt, int32_t count, uint16_t version, TqeReportComponentA& report) {
  const int64_t end = record.GetSize();
  int64_t at = itemsAt;
  bool all = true;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t head[kHead];
    if (at + kHead > end) {
      ShowMessageWide("The report items of this feature end early; the items read are kept.");
      all = false;
      break;
    }
    record.SetPosition(at);
    record.ReadBuffer(head, kHead);
    int32_t size;
    int16_t type;
    std::memcpy(&size, head, 4);
    std::memcpy(&type, head + 4, 2);
    // A size below 6 could not even hold the head, and 0 would never move forward; a size past the
    // record's end would read beyond it.
    if (size < kHead || size > end - at) {
      ShowMessageWide("A report item of this feature has a damaged size; the items read before it are kept.");
      all = false;
      break;
    }
    // Each item gets a buffer of its own, so bad lengths inside it cannot reach into the next
    // item.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    record.SetPosition(at);
    record.ReadBuffer(bytes.data(), bytes.size());
    if (!ReadItem(TItemReader(bytes.data(), size), type, version, report)) {
      ShowMessageWide("A report item of this feature cannot be read; the items read before it are kept.");
      all = false;
      break;
    }
    // Advances by the stored size, not by what ReadItem used, which also skips the spare bytes of
    // captures.
    at += size;
  }
  // Runs after an early stop too, so the list shows the items that were kept.
  report.RefreshItemsList();
  // Bytes beyond the last item belong to no item: the record's size in its
  // frame is damaged and has taken in the records after it.
  if (all && at != end) throw EReadError("The report record is longer than its items");
  record.SetPosition(end);
}

TTreeFileKindHandler GenerateReportRecord() {
  TTreeFileKindHandler h;
  h.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const TTreeFileCode code = *GetTreeFileCode(afPGenerateReport);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TPGenerateReportFeatureForm*>(item.GetData());
    // Without a form the record is a bare header with version 0 and no data. Read ignores that
    // version.
    if (!form) {
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code.KindCode, code.Group);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    TMemoryStream block;
    WriteComponentState(*form, block);
    TBytes items;
    int32_t count = 0;
    const TqeReportComponentA& report = form->Report();
    for (int32_t i = 0; i < report.GetCount(); ++i) {
      const size_t before = items.data.size();
      WriteItem(items, *report.GetItem(i));
      // Counts only what was written: a text, a page break and an image give 2. The reader would
      // otherwise look for an item that is not there.
      if (items.data.size() != before) ++count;
    }
    block.WriteBuffer(&count, 4);
    block.WriteBuffer(items.data.data(), items.data.size());
    const std::vector<uint8_t>& data = block.Bytes();
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + data.size()),
                      kPGenerateReportFeatureFormRecordWrittenVersion, code.KindCode, code.Group);
    // The data begins at a fixed offset from the record's start, wherever the header's own bytes
    // end.
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(data.data(), data.size());
  };
  h.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TPGenerateReportFeatureForm*>(item.GetData());
    // Without a form or with a record shorter than its header part, nothing is changed.
    if (!form || record.GetSize() < context.DataOffset()) return;
    uint8_t v[2];
    record.SetPosition(kPGenerateReportFeatureFormRecordRecordVersionAt);
    record.ReadBuffer(v, 2);
    const uint16_t version = static_cast<uint16_t>(v[0] | (v[1] << 8));
    if (version < 1 || version > 3) return;
    int32_t count = 0;
    int64_t itemsAt = 0;
    // For version 1 the component state is not read, so the form's controls keep their values. The
    // count lies relative to the data offset, but the items relative to the record's start.
    if (version == 1) {
      if (record.GetSize() < context.DataOffset() + kV1CountAt + 4) return;
      record.SetPosition(context.DataOffset() + kV1CountAt);
      record.ReadBuffer(&count, 4);
      itemsAt = kV1ItemsAt;
    } else {
      record.SetPosition(context.DataOffset());
      // The component state has no fixed length; the count follows where its reading ends.
      ReadComponentState(*form, record);
      if (record.GetPosition() + 4 > record.GetSize()) return;
      record.ReadBuffer(&count, 4);
      itemsAt = record.GetPosition();
    }
    // Items are appended while reading, so the old ones must go first or they would stay in front
    // of the loaded ones. This happens only once a count has been found.
    form->Report().ClearItems();
    ReadItems(record, itemsAt, count, version, form->Report());
  };
  return h;
}

}  // namespace

void RegisterGenerateReportRecord() { RegisterTreeFileKind(afPGenerateReport, GenerateReportRecord()); }
