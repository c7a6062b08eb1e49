/*
 * Packs report settings, views and items into fixed byte layouts and unpacks them again. When
 * writing, WriteQualityReportItems comes first, because it finds the item count that
 * WriteQualityReportBlock stores; WriteQualityReportRecord then puts both parts behind a record
 * header. When reading, the settings block gives the count that ReadQualityReportItems needs.
 * Writer and reader use the same literal offsets, so a change to a layout has to be made in both.
 */
#include "inspection/qt/niQualityReportRecordUnit.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/niReportComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/ibCamera.h"

namespace {

constexpr int32_t kQRItemHead = 6;
constexpr int32_t kQRShortString = 256;
// The sizes include the 6-byte head: text is 6 + 4 + 256 = 266, an image file 6 + 256 = 262, a
// difference 6 + 4 = 10.
constexpr int32_t kQRTextSize = 266, kQRCaptureSize = 292, kQRDifferenceSize = 10, kQRImageSize = 262;
// 6 + 88 = 94, the first byte behind the view data, where a screen capture keeps its two flag
// lists.
constexpr int32_t kQRArraysAt = kQRItemHead + kQualityReportViewDataSize;
constexpr int16_t kQRTypeText = 1, kQRTypeCapture = 2, kQRTypePageBreak = 3, kQRTypeDifference = 4, kQRTypeImage = 5,
                  kQRTypeScreen = 6;

// These four helpers copy bytes because fields sit at unaligned offsets such as 6 and 10. The
// values keep the byte order of the machine.
void QRPutI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void QRPutF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
int32_t QRGetI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float QRGetF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// A short string of Size bytes: length byte, 8-bit characters, zeros.
void QRPutShortString(uint8_t* p, const std::string& text, int32_t size) {
  std::string bytes = ShortStringFieldText(text);
  // The length byte takes one place, so a 256-byte field holds at most 255 characters and longer
  // text is cut. The bytes behind the text are not touched; the callers pass buffers already
  // filled with zeros.
  if (static_cast<int32_t>(bytes.size()) > size - 1) bytes.resize(static_cast<size_t>(size - 1));
  p[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(p + 1, bytes.data(), bytes.size());
}

std::string QRGetShortString(const uint8_t* p, int32_t size) {
  // The stored length is capped at the field size, so a wrong length byte cannot lead the read
  // into the next field.
  const int32_t n = std::min<int32_t>(p[0], size - 1);
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n)));
}

}  // namespace

std::vector<uint8_t> WriteQualityReportBlock(const TQualityReportSettings& Settings, int32_t ItemCount) {
  // Starting from zeros settles the gaps at 3 and 9 to 11 and the tail of the title. The title
  // fills 16 to 271, directly before the count at 272.
  std::vector<uint8_t> b(kQualityReportBlockSize, 0);
  b[0] = Settings.KeyFeature ? 1 : 0;
  b[1] = Settings.ShowGauge ? 1 : 0;
  b[2] = Settings.OnlySelected ? 1 : 0;
  QRPutI32(&b[4], Settings.ImageHeight);
  b[8] = Settings.EnableDiffMap ? 1 : 0;
  QRPutI32(&b[12], Settings.DiffMapReference);
  QRPutShortString(&b[16], Settings.Title, kQRShortString);
  QRPutI32(&b[kQualityReportCountAt], ItemCount);
  return b;
}

TQualityReportSettings ReadQualityReportBlock(std::span<const uint8_t> Block, int32_t& ItemCount) {
  TQualityReportSettings s;
  ItemCount = 0;
  // A short block gives default settings and a count of 0, so a caller that goes on reads no
  // items.
  if (Block.size() < static_cast<size_t>(kQualityReportBlockSize)) return s;
  s.KeyFeature = Block[0] != 0;
  s.ShowGauge = Block[1] != 0;
  s.OnlySelected = Block[2] != 0;
  s.ImageHeight = QRGetI32(&Block[4]);
  s.EnableDiffMap = Block[8] != 0;
  s.DiffMapReference = QRGetI32(&Block[12]);
  s.Title = QRGetShortString(&Block[16], kQRShortString);
  ItemCount = QRGetI32(&Block[kQualityReportCountAt]);
  return s;
}

void WriteQualityReportView(uint8_t* Out, const TCamera* Camera, const TObjectTransform* Transform) {
  // Working on copies lets a null pointer stand for a default-constructed camera or placement.
  const TCamera camera = Camera ? *Camera : TCamera();
  const TObjectTransform transform = Transform ? *Transform : TObjectTransform();
  uint8_t* p = Out;
  // Three vectors of three floats take bytes 0 to 35; the single camera values follow from 36.
  for (const TVector3f& v : {camera.Eye, camera.Up, camera.Target})
    for (const float c : {v.X, v.Y, v.Z}) {
      QRPutF32(p, c);
      p += 4;
    }
  QRPutF32(Out + 36, camera.FieldOfView);
  QRPutF32(Out + 40, camera.NearPlane);
  QRPutF32(Out + 44, camera.FarPlane);
  QRPutF32(Out + 48, camera.Aspect);
  Out[52] = camera.Perspective ? 1 : 0;
  Out[53] = Out[54] = Out[55] = 0;
  // Eight floats from 56 end at 88, the full view size. Only the X scale is stored, which is why
  // the reader sets all three axes from one number.
  const float rest[] = {transform.Rotation.X,    transform.Rotation.Y,    transform.Rotation.Z,    transform.Rotation.W,
                        transform.Translation.X, transform.Translation.Y, transform.Translation.Z, transform.Scale.X};
  for (int i = 0; i < 8; ++i) QRPutF32(Out + 56 + 4 * i, rest[i]);
}

void ReadQualityReportView(const uint8_t* In, TCamera& Camera, TObjectTransform& Transform) {
  const uint8_t* p = In;
  for (TVector3f* v : {&Camera.Eye, &Camera.Up, &Camera.Target}) {
    v->X = QRGetF32(p);
    v->Y = QRGetF32(p + 4);
    v->Z = QRGetF32(p + 8);
    p += 12;
  }
  Camera.FieldOfView = QRGetF32(In + 36);
  Camera.NearPlane = QRGetF32(In + 40);
  Camera.FarPlane = QRGetF32(In + 44);
  Camera.Aspect = QRGetF32(In + 48);
  Camera.Perspective = In[52] != 0;
  Transform.Rotation = {QRGetF32(In + 56), QRGetF32(In + 60), QRGetF32(In + 64), QRGetF32(In + 68)};
  Transform.Translation = {QRGetF32(In + 72), QRGetF32(In + 76), QRGetF32(In + 80)};
  const float scale = QRGetF32(In + 84);
  Transform.Scale = {scale, scale, scale};
}

std::vector<uint8_t> WriteQualityReportItems(const TniReportComponentA& Report, bool WithScreenCaptures,
                                             int32_t& Count) {
  std::vector<uint8_t> out;
  Count = 0;
  for (int32_t i = 0; i < Report.GetCount(); ++i) {
    const TReportItemPtr& item = *Report.GetItem(i);
    int32_t size = 0;
    switch (item.Kind) {
      case niText:
        size = kQRTextSize;
        break;
      case niImageCapture:
        size = kQRCaptureSize;
        break;
      case niPageBreak:
        size = kQRItemHead;
        break;
      case niDifference:
        size = kQRDifferenceSize;
        break;
      case niImageFile:
        size = kQRImageSize;
        break;
      case niScreenCapture:
        // Leaving the loop pass here skips both the bytes and the count, so Count matches what is
        // in the buffer.
        if (!WithScreenCaptures) continue;
        // The flags are added to the full capture size. With 5 flags in each list the item takes
        // 302 bytes; the lists end at 94 + 4 + 5 + 4 + 5 = 112 and the rest stays zero.
        size = kQRCaptureSize +
               static_cast<int32_t>(item.TreeRecord->ParentExpanded.size() + item.TreeRecord->Visible.size());
        break;
      default:
        continue;
    }
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(size), 0);
    // The pointer is taken after the resize and holds only for this pass, since the next resize
    // may move the buffer.
    uint8_t* p = out.data() + start;
    QRPutI32(p, size);
    // The file type is the item kind plus one, so reordering the kinds would change the meaning of
    // stored records.
    const int16_t type = static_cast<int16_t>(item.Kind + 1);
    std::memcpy(p + 4, &type, 2);
    switch (item.Kind) {
      case niText:
        QRPutI32(p + 6, item.Value);
        QRPutShortString(p + 10, item.Text, kQRShortString);
        break;
      case niDifference:
        QRPutI32(p + 6, item.Value);
        break;
      case niImageFile:
        QRPutShortString(p + 6, item.Text, kQRShortString);
        break;
      case niImageCapture:
        WriteQualityReportView(p + 6, item.Camera.get(), item.ObjectTransform.get());
        break;
      case niScreenCapture: {
        WriteQualityReportView(p + 6, item.Camera.get(), item.ObjectTransform.get());
        uint8_t* a = p + kQRArraysAt;
        // Each list is its count in 4 bytes followed by one byte per flag. The reader expects
        // ParentExpanded first, then Visible.
        for (const std::vector<bool>* list : {&item.TreeRecord->ParentExpanded, &item.TreeRecord->Visible}) {
          QRPutI32(a, static_cast<int32_t>(list->size()));
          a += 4;
          for (const bool v : *list) *a++ = v ? 1 : 0;
        }
        break;
      }
      default:
        break;
    }
    ++Count;
  }
  return out;
}

// Walks the items by their stored sizes: the head is checked, the whole item is loaded, and its
// type decides what is added to Report. A Count of 0 or less adds nothing.
int64_t ReadQualityReportItems(TStream& Record, int64_t ItemsAt, int32_t Count, int16_t MaxType,
                               bool RestoreImageCaptures, const std::string& RecordName, TniReportComponentA& Report) {
  const int64_t end = Record.GetSize();
  int64_t at = ItemsAt;
  // The rest of the record is given up with the message, rather than
  // reported again as bytes no reader took.
  const auto stop = [&](const char* why) {
    at = end;
    ShowMessageWide(Format("The report items of \"%s\" end at a damaged item (%s); the items before it are kept.",
                           {RecordName, why}));
  };
  for (int32_t i = 0; i < Count; ++i) {
    if (at + kQRItemHead > end) {
      stop("the record ends");
      break;
    }
    uint8_t head[kQRItemHead];
    Record.SetPosition(at);
    Record.ReadBuffer(head, kQRItemHead);
    const int32_t size = QRGetI32(head);
    int16_t type;
    std::memcpy(&type, head + 4, 2);
    // A size below 6, zero and negative values included, would keep the walk from moving on
    // properly. The upper limit is tested before the buffer is allocated, so a damaged size cannot
    // ask for more than the record holds.
    if (size < kQRItemHead || size > end - at) {
      stop(size < kQRItemHead ? "size below its head" : "size past the record's end");
      break;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Going back to the item's start loads the head again, so the offsets from p equal those of
    // the writer.
    Record.SetPosition(at);
    Record.ReadBuffer(bytes.data(), bytes.size());
    const uint8_t* p = bytes.data();
    const auto needs = [&](int32_t n) { return size >= n; };
    bool damaged = false;
    // Other types fall through to the step by size below. With a MaxType of 5, for example, screen
    // captures are passed over.
    if (type >= 1 && type <= MaxType) {
      switch (type) {
        case kQRTypeText:
          if (!needs(kQRTextSize)) {
            damaged = true;
            break;
          }
          Report.AddTextItem(QRGetShortString(p + 10, kQRShortString), QRGetI32(p + 6));
          break;
        case kQRTypeCapture:
          // Only the 94 bytes in use are required, not the 292 that the writer reserves. The check
          // also applies when captures are not restored.
          if (!needs(kQRArraysAt)) {
            damaged = true;
            break;
          }
          if (RestoreImageCaptures) {
            auto camera = std::make_unique<TCamera>();
            auto transform = std::make_unique<TObjectTransform>();
            ReadQualityReportView(p + 6, *camera, *transform);
            Report.AddImageCaptureItemWithView(std::move(camera), std::move(transform));
          }
          break;
        case kQRTypePageBreak:
          Report.AddPageBreakItem();
          break;
        case kQRTypeDifference:
          if (!needs(kQRDifferenceSize)) {
            damaged = true;
            break;
          }
          Report.AddDifferenceItem(QRGetI32(p + 6));
          break;
        case kQRTypeImage:
          if (!needs(kQRImageSize)) {
            damaged = true;
            break;
          }
          Report.AddImageItem(QRGetShortString(p + 6, kQRShortString));
          break;
        case kQRTypeScreen: {
          // Both counts and their arrays inside the item.
          int64_t a = kQRArraysAt;
          std::vector<bool> lists[2];
          for (std::vector<bool>& list : lists) {
            // The count itself has to lie inside the item: the first one needs 98 bytes.
            if (!needs(static_cast<int32_t>(a + 4))) {
              damaged = true;
              break;
            }
            const int32_t n = QRGetI32(p + a);
            a += 4;
            // Comparing with the bytes left avoids a sum that could overflow. In a 300-byte item
            // the first count may be at most 300 - 98 = 202.
            if (n < 0 || n > size - a) {
              damaged = true;
              break;
            }
            for (int32_t k = 0; k < n; ++k) list.push_back(p[a + k] != 0);
            a += n;
          }
          // The breaks above leave only the loop over the lists; this one leaves the switch. The
          // item is added after both lists have passed, so a damaged one leaves nothing half
          // filled in the report.
          if (damaged) break;
          TReportItemPtr* item = Report.AddScreenCaptureItem();
          item->Camera = std::make_unique<TCamera>();
          item->ObjectTransform = std::make_unique<TObjectTransform>();
          ReadQualityReportView(p + 6, *item->Camera, *item->ObjectTransform);
          item->TreeRecord->ParentExpanded = std::move(lists[0]);
          item->TreeRecord->Visible = std::move(lists[1]);
          break;
        }
        default:
          break;
      }
    }
    if (damaged) {
      stop("too short for its type");
      break;
    }
    // The step uses the stored size, not the size known for the type, so longer items are passed
    // correctly.
    at += size;
  }
  // The list is refreshed once for all items, also after a damaged one has ended the loop.
  Report.RefreshItemsList();
  return at;
}

void WriteQualityReportRecord(TStream& Stream, uint16_t Group, uint16_t KindCode, uint16_t Version, int64_t ItemsAt,
                              const std::vector<uint8_t>& Data, const std::vector<uint8_t>& Items) {
  const int64_t start = Stream.GetPosition();
  std::vector<uint8_t> data = Data;
  // ItemsAt counts from the record's start and Data begins at the data offset, so the gap to fill
  // is their difference. The items land on ItemsAt only if Data is no longer than that gap.
  if (static_cast<int64_t>(data.size()) < ItemsAt - kTreeFileDataOffset)
    data.resize(static_cast<size_t>(ItemsAt - kTreeFileDataOffset), 0);
  // The length is not known yet, so ItemsAt goes in as a first value and is overwritten at start +
  // 2 below.
  WriteRecordHeader(Stream, static_cast<uint32_t>(ItemsAt), Version, KindCode, Group);
  Stream.SetPosition(start + kTreeFileDataOffset);
  Stream.WriteBuffer(data.data(), data.size());
  if (!Items.empty()) Stream.WriteBuffer(Items.data(), Items.size());
  const int64_t end = Stream.GetPosition();
  uint8_t length[4];
  QRPutI32(length, static_cast<int32_t>(end - start));
  Stream.SetPosition(start + 2);
  Stream.WriteBuffer(length, 4);
  // The stream is left behind the record, ready for whatever is written next.
  Stream.SetPosition(end);
}

std::vector<uint8_t> ReadQualityReportSettingsBlock(TStream& Record, const TTreeFileReadContext& Context,
                                                    int32_t BlockSize, int64_t ItemsAt) {
  const int64_t h = Context.DataOffset();
  // Both ends are tested, since the block may reach past ItemsAt or stop before it.
  if (Record.GetSize() < std::max<int64_t>(h + BlockSize, ItemsAt))
    throw EReadError("The report record ends before its items");
  std::vector<uint8_t> block(static_cast<size_t>(BlockSize));
  Record.SetPosition(h);
  Record.ReadBuffer(block.data(), block.size());
  return block;
}
