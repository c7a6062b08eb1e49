#include "features/wySaveqvmFileUnit.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <unordered_map>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "features/IFeatureUnit.h"
#include "features/OFeatureUnit.h"
#include "features/PFeatureUnit.h"
#include "features/SFeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

constexpr const char* kMagic = kTreeFileMagic.data();
constexpr size_t kMagicLength = kTreeFileMagic.size();
constexpr int64_t kHeaderAt = kTreeFileHeaderAt;
// Valid flag, record length, group, kind code and record version.
constexpr int64_t kFrameSize = 12;
constexpr size_t kNameFieldSize = 256;
constexpr size_t kBuildStampSize = 6;

// ---- File codes

const std::map<TAssyFeature, TTreeFileCode>& CodeTable() {
  static const std::map<TAssyFeature, TTreeFileCode> table = {
      {afPModel, {1, 1, 1, false}},
      {afPOrigin, {1, 4, 1, false}},
      {afPTeethSetup, {1, 6, 1, false}},
      {afPMeasure, {1, 9, 2, false}},
      {afPSkinScanPref, {1, 10, 1, false}},
      {afPGenerateReport, {1, 11, 3, false}},
      {afPModelFeature, {1, 12, 0, true}},
      {afP2DSlice, {1, 60, 3, false}},
      {afSFile, {2, 1, 1, false}},
      {afSScan, {2, 2, 8, false}},
      {afSCopy, {2, 4, 2, false}},
      {afSShape, {2, 5, 1, false}},
      {afSInputFile, {2, 6, 1, false}},
      {afSReferenceFile, {2, 7, 1, false}},
      {afSNewModel, {2, 8, 1, false}},
      {afOReduce, {3, 1, 2, false}},
      {afOTriangulate, {3, 2, 7, false}},
      {afOCleanup, {3, 3, 2, false}},
      {afORefine, {3, 4, 2, false}},
      {afODecimate, {3, 5, 3, false}},
      {afOTransform, {3, 7, 17, false}},
      {afOPlaneCut, {3, 9, 5, false}},
      {afODiffMap, {3, 10, 4, false}},
      {afOSelection, {3, 11, 1, false}},
      {afODelete, {3, 12, 1, false}},
      {afOShell, {3, 13, 2, false}},
      {afOOffsetVe, {3, 14, 1, false}},
      {afOSmooth, {3, 15, 3, false}},
      {afOCavity, {3, 17, 2, false}},
      {afOFillet, {3, 18, 3, false}},
      {afOShapeBool, {3, 19, 3, false}},
      {afOAppend, {3, 20, 3, false}},
      {afOLoft, {3, 21, 5, false}},
      {afOVent, {3, 22, 6, false}},
      {afOSplineCut, {3, 23, 1, false}},
      {afOAddMaterial, {3, 24, 5, false}},
      {afOStop, {3, 25, 1, false}},
      {afOSaveModel, {3, 26, 4, false}},
      {afOSplineClose, {3, 27, 5, false}},
      {afORemoveCracks, {3, 28, 3, false}},
      {afOMillPreview, {3, 29, 1, false}},
      {afOMilling, {3, 30, 2, false}},
      {afOOffsetFa, {3, 31, 4, false}},
      {afOExtendHoles, {3, 32, 2, false}},
      {afOIDTag, {3, 33, 3, false}},
      {afOGenerateReport, {3, 34, 2, false}},
      {afOMotionPlanning, {3, 35, 1, false}},
      {afOScale, {3, 36, 2, false}},
      {afONoiseReduct, {3, 37, 1, false}},
      {afOSplineExtract, {3, 38, 3, false}},
      {afOCalibrateLow, {3, 39, 1, false}},
      {afOLastSplineCut, {3, 40, 3, false}},
      {afOLastSplineAdjust, {3, 41, 2, false}},
      {afOLastPlaneCut, {3, 42, 2, false}},
      {afOCompare, {3, 43, 1, false}},
      {afOSplineCutB, {3, 44, 6, false}},
      {afOLastMeasure, {3, 45, 1, false}},
      {afOAutoFillTrigger, {3, 46, 1, false}},
      {afOExtractChannel, {3, 47, 1, false}},
      {afOSetTexture, {3, 48, 1, false}},
      {afOAutoCarving, {3, 49, 1, false}},
      {afOLastTopCut, {3, 50, 1, false}},
      {afOTwist, {3, 51, 1, false}},
      {afOCloseModelByPlaneCut, {3, 52, 1, false}},
      {afOSimpleOperation, {3, 53, 1, false}},
      {afOPointCloudQuality, {3, 54, 0, true}},
      {afOPlaneSketch, {3, 55, 1, false}},
      {afOLastSpringAdjust, {3, 56, 1, false}},
      {afOLastCombine, {3, 57, 3, false}},
      {afOPlaneExtraction, {3, 58, 1, false}},
      {afOLastNettoBrutto, {3, 59, 1, false}},
      {afOLastCentreLine, {3, 61, 1, false}},
      {afOLastSplineAdjust2, {3, 62, 1, false}},
      {afOSplineSelect, {3, 63, 2, false}},
      {afOLastStandardAlignment, {3, 64, 2, false}},
      {afOTextLogo, {3, 65, 1, false}},
      {afOHAFittings, {3, 66, 2, false}},
      {afOSurfaceToolSquareSelection, {3, 67, 1, false}},
      {afONurbsExtraction, {3, 68, 1, false}},
      {afOSilhouetteMorph, {3, 69, 1, false}},
      {afILogo, {4, 1, 1, false}},
      {afIBestFitAlign, {4, 5, 1, false}},
      {afIFeatureAlign, {4, 6, 1, false}},
      {afIPlaneExtract, {4, 7, 1, false}},
      {afIFreeAlign, {4, 9, 1, false}},
      {afIPointExtract, {4, 10, 1, false}},
      {afINPointsAlign, {4, 11, 1, false}},
      {afIDifferenceMap, {4, 12, 1, false}},
      {afIDistMeasure, {4, 13, 1, false}},
      {afIGenerateReport, {4, 14, 3, false}},
      {afILineExtract, {4, 15, 1, false}},
      {afISplineExtract, {4, 16, 1, false}},
      {afIAngleMeasure, {4, 17, 1, false}},
      {afI2DSliceExtract, {4, 18, 1, false}},
      {afICylinderExtract, {4, 19, 1, false}},
      {afNGeometricFeatures, {5, 2, 1, false}},
      {afNAlignOperations, {5, 3, 1, false}},
      {afNDifferenceMaps, {5, 4, 1, false}},
      {afNMeasures, {5, 5, 1, false}},
  };
  return table;
}

const std::map<uint32_t, TAssyFeature>& KindByCode() {
  static const std::map<uint32_t, TAssyFeature> table = [] {
    std::map<uint32_t, TAssyFeature> byCode;
    for (const auto& [kind, code] : CodeTable()) byCode[(uint32_t{code.Group} << 16) | code.KindCode] = kind;
    return byCode;
  }();
  return table;
}

// The edition code of the header for the running edition.
uint16_t EditionCode(uint8_t edition) {
  static const std::map<uint8_t, uint16_t> table = {{0, 1}, {1, 2}, {2, 5}, {3, 6},   {4, 3},  {5, 4},
                                                    {6, 7}, {7, 8}, {8, 9}, {16, 10}, {17, 11}};
  auto it = table.find(edition);
  // An edition the table does not list writes the plain document's code;
  // no reader acts on it.
  return it == table.end() ? 1 : it->second;
}

}  // namespace

std::string_view TreeFileEditionName(uint8_t edition) {
  // The quick-shell edition opens only trees that carry its name.
  return edition == 15 ? "Kestrel" : std::string_view();
}

namespace {

bool IsObjectGroup(uint16_t group) {
  return group == tgPartObject || group == tgSourceObject || group == tgOperationObject || group == tgInspectionObject;
}

// ---- Form handlers

std::map<TAssyFeature, TTreeFileKindHandler>& Handlers() {
  static std::map<TAssyFeature, TTreeFileKindHandler> handlers;
  return handlers;
}

const TTreeFileKindHandler* HandlerOf(TAssyFeature kind) {
  auto it = Handlers().find(kind);
  return it == Handlers().end() ? nullptr : &it->second;
}

// An older file's form record of a kind that is a feature object now: the
// item takes the form that the kind's handler makes, the object goes.
void UseRecordForm(TAssyForm& document, TFeatureTreeItem& item, TAssyFeature kind) {
  const TTreeFileKindHandler* handler = HandlerOf(kind);
  if (!handler || !handler->MakeRecordForm) return;
  std::unique_ptr<TObject> form = handler->MakeRecordForm(document);
  IFeatureInterface* f = GetFeatureInterface(form.get());
  if (!f) return;
  std::unique_ptr<TObject> object(item.GetData());
  item.SetData(nullptr);
  if (IFeatureInterface* old = GetFeatureInterface(object.get())) {
    old->SetTreeItem(nullptr);
    old->SetAssemblyForm(nullptr);
  }
  object.reset();
  item.SetData(form.get());
  f->SetAssemblyForm(&document);
  f->SetTreeItem(&item);
  form.release();
}

uint16_t U16At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t U32At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// ---- Writing

// The links of the file being written, by stored index; null between writes.
thread_local const std::unordered_map<const TFeatureTreeItem*, int32_t>* gStoredIndex = nullptr;

class TStoredIndexScope {
 public:
  explicit TStoredIndexScope(const std::unordered_map<const TFeatureTreeItem*, int32_t>& map)
      : previous_(gStoredIndex) {
    gStoredIndex = &map;
  }
  ~TStoredIndexScope() { gStoredIndex = previous_; }
  TStoredIndexScope(const TStoredIndexScope&) = delete;
  TStoredIndexScope& operator=(const TStoredIndexScope&) = delete;

 private:
  const std::unordered_map<const TFeatureTreeItem*, int32_t>* previous_;
};

// A record of a kind this build has no reader for, in the layout this
// writer writes (name field at 32, data block at 288), as the file held it:
// saving writes it back unchanged, so that a tree from a fuller build loses
// nothing here.
class TUnreadTreeRecord : public TObject {
 public:
  TUnreadTreeRecord(std::vector<uint8_t> bytes, std::string name) : Bytes(std::move(bytes)), Name(std::move(name)) {}
  // The whole record; its length field may say more when the file ended
  // inside a fixed-size record, whose tail is then written as zeros.
  std::vector<uint8_t> Bytes;
  // The item text the name field gave; another text is written over it.
  std::string Name;
};

const TUnreadTreeRecord* UnreadRecordOf(const TFeatureTreeItem& item) {
  return dynamic_cast<const TUnreadTreeRecord*>(item.GetUnreadRecord());
}

enum class TRecordKind { None, Root, Object, Form, Own, Unread };

// How an item is stored, decided before anything is written so that links
// can count the stored items.
TRecordKind RecordKindOf(const TFeatureTreeItem& item) {
  const TAssyFeature kind = TAssyForm::KindOf(&item);
  if (kind == afILogo) return TRecordKind::Root;
  if (UnreadRecordOf(item)) return TRecordKind::Unread;
  if (dynamic_cast<TFeature*>(item.GetData())) return TRecordKind::Object;
  // An object kind whose class this build lacks keeps its item.
  if (!item.GetData() && IsFeatureObjectKind(kind)) return TRecordKind::Object;
  std::optional<TTreeFileCode> code = GetTreeFileCode(kind);
  if (code && !code->ReadOnly) return TRecordKind::Form;
  if (IsOwnRecordKind(kind)) return TRecordKind::Own;
  return TRecordKind::None;
}

// The form group of a kind's family, which an own record carries for those
// who look at the file.
uint16_t OwnRecordGroup(TAssyFeature kind) {
  switch (AssyFeatureFamily(kind)) {
    case 'P':
      return tgPartForm;
    case 'S':
      return tgSourceForm;
    case 'O':
      return tgOperationForm;
    case 'I':
      return tgInspectionForm;
    default:
      return tgFolder;
  }
}

// The group of an object record: by the feature's class, else by the kind's
// family; 0 when neither tells.
uint16_t ObjectGroup(const TFeatureTreeItem& item) {
  TObject* data = item.GetData();
  if (dynamic_cast<TPFeature*>(data)) return tgPartObject;
  if (dynamic_cast<TOFeature*>(data)) return tgOperationObject;
  if (dynamic_cast<TSFeature*>(data)) return tgSourceObject;
  if (dynamic_cast<TIFeature*>(data)) return tgInspectionObject;
  switch (AssyFeatureFamily(TAssyForm::KindOf(&item))) {
    case 'P':
      return tgPartObject;
    case 'O':
      return tgOperationObject;
    case 'S':
      return tgSourceObject;
    case 'I':
      return tgInspectionObject;
    default:
      return 0;
  }
}

std::string NameFieldText(const std::string& text) { return ShortStringFieldText(text); }

void WriteAt(TStream& stream, int64_t position, const void* data, size_t count) {
  stream.SetPosition(position);
  stream.WriteBuffer(data, count);
}

void WriteNameField(TStream& stream, int64_t recordStart, const std::string& text) {
  uint8_t field[kNameFieldSize] = {};
  const std::string name = NameFieldText(text);
  field[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), field + 1);
  WriteAt(stream, recordStart + kTreeFileNameOffset, field, sizeof field);
  stream.SetPosition(recordStart);
}

class TWriteContext : public TTreeFileWriteContext {
 public:
  TWriteContext(TAssyForm& document, const std::unordered_map<const TFeatureTreeItem*, int32_t>& stored)
      : document_(document), stored_(stored) {}
  TAssyForm& Document() const override { return document_; }
  int32_t ReferenceOf(const TFeatureTreeItem* item) const override {
    auto it = stored_.find(item);
    return it == stored_.end() ? 0 : it->second;
  }

 private:
  TAssyForm& document_;
  const std::unordered_map<const TFeatureTreeItem*, int32_t>& stored_;
};

void WriteObjectRecord(TStream& stream, const TFeatureTreeItem& item) {
  const int64_t start = stream.GetPosition();
  stream.SetPosition(start + kTreeFileDataOffset);
  const std::string name = GetKindFileName(TAssyForm::KindOf(&item));
  stream.WriteBuffer(name.data(), name.size());
  const uint8_t separator = kTreeFileKindNameEnd;
  stream.WriteBuffer(&separator, 1);
  if (auto* feature = dynamic_cast<TFeature*>(item.GetData())) feature->SaveToStream(stream);
  const int64_t end = stream.GetPosition();
  stream.SetPosition(start);
  WriteRecordHeader(stream, static_cast<uint32_t>(end - start), 2, 0, ObjectGroup(item));
  stream.SetPosition(end);
}

// The frame with the own valid flag, the kind's name and what the kind's
// handler writes behind it.
void WriteOwnRecord(TStream& stream, TFeatureTreeItem& item, const TWriteContext& context) {
  const TAssyFeature kind = TAssyForm::KindOf(&item);
  const int64_t start = stream.GetPosition();
  stream.SetPosition(start + kTreeFileDataOffset);
  const std::string name = GetKindFileName(kind);
  stream.WriteBuffer(name.data(), name.size());
  const uint8_t separator = kTreeFileKindNameEnd;
  stream.WriteBuffer(&separator, 1);
  const int64_t dataAt = stream.GetPosition();
  if (const TTreeFileKindHandler* handler = HandlerOf(kind); handler && handler->Write)
    handler->Write(stream, item, context);
  const int64_t end = std::max(stream.GetPosition(), dataAt);
  stream.SetPosition(start);
  WriteRecordHeader(stream, static_cast<uint32_t>(end - start), kTreeFileOwnRecordVersion, 0, OwnRecordGroup(kind));
  std::vector<uint8_t> flag;
  TByteWriter out(flag);
  out.WriteU16(kTreeFileOwnRecordFlag);
  out.Flush();
  WriteAt(stream, start, flag.data(), flag.size());
  stream.SetPosition(end);
}

void WriteUnreadRecord(TStream& stream, const TFeatureTreeItem& item, const TUnreadTreeRecord& record) {
  const int64_t start = stream.GetPosition();
  stream.WriteBuffer(record.Bytes.data(), record.Bytes.size());
  if (item.GetText() != record.Name) WriteNameField(stream, start, item.GetText());
  stream.SetPosition(start + static_cast<int64_t>(U32At(record.Bytes, 2)));
}

void WriteFormRecord(TStream& stream, TFeatureTreeItem& item, const TWriteContext& context) {
  const TAssyFeature kind = TAssyForm::KindOf(&item);
  const TTreeFileCode code = *GetTreeFileCode(kind);
  const int64_t start = stream.GetPosition();
  const TTreeFileKindHandler* handler = HandlerOf(kind);
  if (handler && handler->Write) {
    handler->Write(stream, item, context);
    if (stream.GetPosition() >= start + kFrameSize) return;
    stream.SetPosition(start);
  }
  // The root, and a form kind whose data block this build cannot write: the
  // frame and the name. Version 0 is no data-block layout, so every reader
  // leaves the feature's defaults.
  const uint16_t version = kind == afILogo ? code.Version : 0;
  WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), version, code.KindCode, code.Group);
  stream.SetPosition(start + kTreeFileDataOffset);
}

// ---- Reading

// The bytes of a short string of a record, kept inside the record.
std::string ReadShortString(std::span<const uint8_t> record, int64_t at) {
  if (at >= static_cast<int64_t>(record.size())) return std::string();
  const size_t available = record.size() - static_cast<size_t>(at) - 1;
  const size_t length = std::min<size_t>(record[static_cast<size_t>(at)], available);
  const auto* first = reinterpret_cast<const char*>(record.data() + at + 1);
  return std::string(first, length);
}

class TReadContext : public TTreeFileReadContext {
 public:
  TReadContext(TAssyForm& document, uint16_t revision) : document_(document), revision_(revision) {}
  TAssyForm& Document() const override { return document_; }
  uint16_t Revision() const override { return revision_; }
  int64_t DataOffset() const override { return revision_ == 3 ? kTreeFileDataOffsetRevision3 : kTreeFileDataOffset; }
  TFeatureTreeItem* ItemAt(int32_t reference) const override {
    return reference > 0 ? document_.FeatureTree.GetItem(reference) : nullptr;
  }
  bool Names() const { return revision_ != 3; }

 private:
  TAssyForm& document_;
  uint16_t revision_;
};

bool IsSourceItem(const TFeatureTreeItem* item) { return item && AssyFeatureFamily(TAssyForm::KindOf(item)) == 'S'; }

// An inspection feature object, or an item whose kind would make one in a
// build that has its class.
bool IsInspectionObjectItem(const TFeatureTreeItem* item) {
  if (dynamic_cast<TIFeature*>(item->GetData())) return true;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  return !item->GetData() && IsFeatureObjectKind(kind) && AssyFeatureFamily(kind) == 'I';
}

// The file ended this many bytes or fewer before a record's length says: a
// fixed-size last record whose unused tail was not written. A kept record is
// completed with zeros to its length then; a length further out is damage,
// and the record is kept as far as the file holds it.
constexpr uint64_t kMaxUnwrittenTail = 64 * 1024;
// Where fixed-offset parts of a record start, whatever its data offset.
constexpr uint32_t kFixedPartsAt = 512;

// Whether the bytes behind a record's own data are what a writer puts
// there: zeros, or record extensions (of a later version, which a reader of
// this one steps over). Anything else is data that no reader took, as the
// records that a length grown by damage hides.
bool OnlyExtensionsBehind(std::span<const uint8_t> rest) {
  constexpr size_t kExtensionFrame = 6;
  size_t at = 0;
  while (at < rest.size() && rest.size() - at >= kExtensionFrame) {
    const uint32_t length = U32At(rest, at);
    if (length == 0) break;
    if (length < kExtensionFrame || length > rest.size() - at) return false;
    at += length;
  }
  return std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end(), [](uint8_t b) { return b == 0; });
}

// An unread record in the layout this writer writes, or nothing when it has
// no data block. Record is what the file holds of it; Length is its length
// field. A revision-3 form record that reaches a fixed-offset part is the
// caller's to refuse: its data block cannot be moved by itself.
std::optional<std::vector<uint8_t>> UnreadRecordBytes(std::span<const uint8_t> record, uint32_t length,
                                                      uint16_t revision) {
  std::vector<uint8_t> bytes(record.begin(), record.end());
  uint64_t full = length;
  if (revision == 3) {
    // No name field: one goes in at 32, and the data block moves to 288.
    const size_t at = std::min<size_t>(bytes.size(), static_cast<size_t>(kTreeFileNameOffset));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), kNameFieldSize, 0);
    full += kNameFieldSize;
  } else if (revision == 7 && bytes.size() >= static_cast<size_t>(kTreeFileDataOffset)) {
    // The child count at 32 and the name at 36 give way to the name field
    // at 32; the data block stays at 288.
    const std::string name = ReadShortString(record, kTreeFileNameOffset + 4);
    const size_t kept = std::min(name.size(), kNameFieldSize - 1);
    std::fill(bytes.begin() + kTreeFileNameOffset, bytes.begin() + kTreeFileDataOffset, uint8_t{0});
    bytes[kTreeFileNameOffset] = static_cast<uint8_t>(kept);
    std::copy_n(name.begin(), kept, bytes.begin() + kTreeFileNameOffset + 1);
  }
  if (full < static_cast<uint64_t>(kTreeFileDataOffset) || bytes.size() < static_cast<size_t>(kTreeFileDataOffset) ||
      full > UINT32_MAX)
    return std::nullopt;
  if (full > bytes.size() && full - bytes.size() > kMaxUnwrittenTail) full = bytes.size();
  for (size_t i = 0; i < 4; ++i) bytes[2 + i] = static_cast<uint8_t>(full >> (8 * i));
  return bytes;
}

void AddOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

std::string JoinedList(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& entry : list) text += (text.empty() ? "" : ", ") + entry;
  return text;
}

constexpr const char* kKeptUnreadKey = "Mordana_TreeFile_KeptUnread";
constexpr const char* kKeptUnreadText =
    "This program cannot edit items of these kinds: %s. They keep their place in the tree, and saving writes their "
    "settings back unchanged.";
constexpr const char* kNotKeptKey = "Mordana_TreeFile_UnreadNotKept";
constexpr const char* kNotKeptText =
    "This older file holds items of kinds this program cannot edit whose settings cannot be kept: %s. Saving writes "
    "these items without their settings.";

// The folder whose inspections become its children when they follow it.
TAssyFeature FolderOfInspection(TAssyFeature kind) {
  switch (kind) {
    case afIDistMeasure:
    case afIAngleMeasure:
      return afNMeasures;
    case afIPlaneExtract:
    case afIPointExtract:
    case afILineExtract:
    case afISplineExtract:
    case afICylinderExtract:
    case afI2DSliceExtract:
      return afNGeometricFeatures;
    case afIFreeAlign:
    case afINPointsAlign:
    case afIFeatureAlign:
    case afIBestFitAlign:
      return afNAlignOperations;
    case afIDifferenceMap:
    case afIGenerateReport:
      return afNDifferenceMaps;
    default:
      return afNone;
  }
}

// Reads the records of one file into one document.
class TTreeFileLoader {
 public:
  TTreeFileLoader(TAssyForm& document, std::span<const uint8_t> bytes, TGlobalMordanaProperty& settings,
                  const std::string& source)
      : document_(document), bytes_(bytes), settings_(settings), source_(source) {}

  TTreeFileReadResult Run();

 private:
  bool ReadHeader();
  void ReadRecords(const TReadContext& context);
  // How far a record's reader went: up to where into the record it took
  // bytes (the whole record when nothing here reads it), and whether what
  // lies behind is to be judged (not for a reader that failed and was named,
  // or that knew no layout of the record's version).
  struct TReadReach {
    size_t Taken = 0;
    bool Check = false;
  };
  TFeatureTreeItem* ReadFormRecord(std::span<const uint8_t> record, uint16_t group, uint16_t kindCode,
                                   const TReadContext& context, const std::optional<std::string>& name, int64_t offset,
                                   TReadReach& reach);
  TFeatureTreeItem* ReadObjectRecord(std::span<const uint8_t> record, uint16_t group, uint16_t kindCode,
                                     const TReadContext& context, const std::optional<std::string>& name,
                                     int64_t offset, TReadReach& reach);
  TFeatureTreeItem* ReadOwnRecord(std::span<const uint8_t> record, const TReadContext& context,
                                  const std::optional<std::string>& name, int64_t offset, TReadReach& reach);
  TFeatureTreeItem* PlaceItem(TAssyFeature kind, bool objectRecord, uint16_t objectVersion,
                              const std::optional<std::string>& name);
  // PlaceItem, or the record said lost when the item has no place.
  TFeatureTreeItem* PlaceRecordItem(TAssyFeature kind, bool objectRecord, uint16_t objectVersion,
                                    const std::optional<std::string>& name, int64_t offset);
  // Keeps the bytes of a record that nothing in this build read.
  void KeepUnread(TFeatureTreeItem& item, std::span<const uint8_t> record, bool objectRecord,
                  const TReadContext& context, const std::optional<std::string>& name);
  void ResolveReferences(const TReadContext& context);
  void PostPass();
  void Problem(const std::string& text) { result_.Problems.push_back(text); }
  // A record that gave no item: where, its text and why.
  void Lost(int64_t offset, const std::optional<std::string>& name, const std::string& why);
  // " ("text")" of a record's item, else of its name field; empty without.
  static std::string Which(const TFeatureTreeItem* item, const std::optional<std::string>& name);
  void RecordProblem(int64_t offset, const TFeatureTreeItem* item, const std::exception& error);
  void Report();

  TAssyForm& document_;
  std::span<const uint8_t> bytes_;
  TGlobalMordanaProperty& settings_;
  std::string source_;
  TFeatureTreeItem* current_ = nullptr;
  // The items go in behind the last one, and the models are assigned once
  // after the last record.
  bool appending_ = false;
  TTreeFileReadResult result_;
};

std::string gLastBuildStamp;

}  // namespace

// ---------------------------------------------------------------------------
// Codes and names

std::optional<TTreeFileCode> GetTreeFileCode(TAssyFeature kind) {
  auto it = CodeTable().find(kind);
  if (it == CodeTable().end()) return std::nullopt;
  return it->second;
}

TAssyFeature GetKindFromTreeFileCode(uint16_t group, uint16_t kindCode) {
  auto it = KindByCode().find((uint32_t{group} << 16) | kindCode);
  return it == KindByCode().end() ? afNone : it->second;
}

std::string GetKindFileName(TAssyFeature kind) { return AssyFeatureName(kind); }

bool IsOwnRecordKind(TAssyFeature kind) {
  return kind != afNone && !GetTreeFileCode(kind) && !IsFeatureObjectKind(kind) && !FeatureClassName(kind).empty();
}

TAssyFeature GetKindFromFileName(std::string_view name) { return AssyFeatureFromName(name); }

void WriteRecordHeader(TStream& stream, uint32_t recordLength, uint16_t recordVersion, uint16_t kindCode,
                       uint16_t group) {
  std::vector<uint8_t> frame;
  frame.reserve(kFrameSize);
  TByteWriter out(frame);
  out.WriteU16(1);
  out.WriteU32(recordLength);
  out.WriteU16(group);
  out.WriteU16(kindCode);
  out.WriteU16(recordVersion);
  out.Flush();
  stream.WriteBuffer(frame.data(), frame.size());
}

void WriteRecordExtension(TStream& stream, const TTreeFileRecordExtension& extension) {
  constexpr size_t kFrame = 6;
  if (extension.Data.size() > UINT32_MAX - kFrame) throw EWriteError("A record extension is too large to be saved");
  std::vector<uint8_t> bytes;
  bytes.reserve(kFrame + extension.Data.size());
  TByteWriter out(bytes);
  out.WriteU32(static_cast<uint32_t>(kFrame + extension.Data.size()));
  out.WriteU16(extension.Version);
  out.Flush();
  bytes.insert(bytes.end(), extension.Data.begin(), extension.Data.end());
  stream.WriteBuffer(bytes.data(), bytes.size());
}

std::optional<TTreeFileRecordExtension> ReadRecordExtension(TStream& record) {
  constexpr int64_t kFrame = 6;
  const int64_t at = record.GetPosition();
  const int64_t left = record.GetSize() - at;
  if (left <= 0) return std::nullopt;
  std::vector<uint8_t> rest(static_cast<size_t>(left));
  record.ReadBuffer(rest.data(), rest.size());
  // A writer that fills a record to its length with zeros adds nothing.
  if (std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;
  if (left < kFrame) throw EReadError(Format("%d bytes behind the record's data hold no extension", {left}));
  const int64_t length = U32At(rest, 0);
  if (length < kFrame || length > left)
    throw EReadError(Format("the record's extension claims %d bytes where %d are left", {length, left}));
  TTreeFileRecordExtension extension;
  extension.Version = U16At(rest, 4);
  extension.Data.assign(rest.begin() + kFrame, rest.begin() + static_cast<std::ptrdiff_t>(length));
  record.SetPosition(at + length);
  return extension;
}

std::string ShortStringFieldText(const std::string& text) {
  std::optional<std::string> bytes = Utf8ToCp1252(text);
  if (!bytes) bytes = Utf8ToCp1252(NarrowToCodePage(text));
  std::string name = bytes.value_or(std::string());
  if (name.size() > kNameFieldSize - 1) name.resize(kNameFieldSize - 1);
  return name;
}

void RegisterTreeFileKind(TAssyFeature kind, TTreeFileKindHandler handler) { Handlers()[kind] = std::move(handler); }

void UnregisterTreeFileKind(TAssyFeature kind) { Handlers().erase(kind); }

int32_t TreeItemReference(const TFeatureTreeItem* item) {
  if (!item) return 0;
  if (!gStoredIndex) return item->AbsoluteIndex();
  auto it = gStoredIndex->find(item);
  return it == gStoredIndex->end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Writing

std::vector<uint8_t> BuildTreeFile(TAssyForm& document, const TGlobalMordanaProperty& settings,
                                   std::vector<std::string>* unsaved, std::vector<std::string>* ownRecords) {
  TMemoryStream stream;
  // The reserved bytes of the header block stay zero.
  stream.SetSize(kTreeFileRecordsStart);
  uint8_t magic[1 + kMagicLength];
  magic[0] = static_cast<uint8_t>(kMagicLength);
  std::copy(kMagic, kMagic + kMagicLength, magic + 1);
  WriteAt(stream, 0, magic, sizeof magic);
  if (const std::string_view name = TreeFileEditionName(settings.Edition); !name.empty()) {
    std::vector<uint8_t> field{static_cast<uint8_t>(name.size())};
    field.insert(field.end(), name.begin(), name.end());
    WriteAt(stream, kTreeFileEditionNameAt, field.data(), field.size());
  }

  std::vector<uint8_t> header;
  TByteWriter out(header);
  out.WriteU16(kTreeFileRevision);
  out.WriteU16(1);
  out.WriteU16(EditionCode(settings.Edition));
  out.WriteU8(settings.AutoRebuild ? 1 : 0);
  std::string stamp = settings.Build.substr(0, kBuildStampSize);
  stamp.resize(kBuildStampSize, '0');
  out.WriteString(stamp);
  out.WriteU8(settings.AutoLoad ? 1 : 0);
  out.WriteU8(settings.ExpansionState);
  out.Flush();
  WriteAt(stream, kHeaderAt, header.data(), header.size());

  // Links count the stored records, so that they still point at the right
  // item once the items that cannot be stored are gone.
  std::vector<std::pair<TFeatureTreeItem*, TRecordKind>> records;
  std::unordered_map<const TFeatureTreeItem*, int32_t> stored;
  const TFeatureTree& tree = document.FeatureTree;
  const bool rootFirst = tree.Count() > 0 && RecordKindOf(*tree.GetItem(0)) == TRecordKind::Root;
  for (int32_t i = 0; i < tree.Count(); ++i) {
    TFeatureTreeItem* item = tree.GetItem(i);
    TRecordKind kind = RecordKindOf(*item);
    if (kind == TRecordKind::Object && ObjectGroup(*item) == 0) kind = TRecordKind::None;
    if (kind == TRecordKind::None) {
      if (unsaved) unsaved->push_back(item->GetText());
      continue;
    }
    if (kind == TRecordKind::Own && ownRecords) ownRecords->push_back(item->GetText());
    // A reader adds its own root in front of a file that has none.
    stored[item] = static_cast<int32_t>(records.size()) + (rootFirst ? 0 : 1);
    records.emplace_back(item, kind);
  }

  TStoredIndexScope scope(stored);
  TWriteContext context(document, stored);
  stream.SetPosition(kTreeFileRecordsStart);
  for (const auto& [item, kind] : records) {
    WriteNameField(stream, stream.GetPosition(), item->GetText());
    if (kind == TRecordKind::Unread)
      WriteUnreadRecord(stream, *item, *UnreadRecordOf(*item));
    else if (kind == TRecordKind::Own)
      WriteOwnRecord(stream, *item, context);
    else if (kind == TRecordKind::Object)
      WriteObjectRecord(stream, *item);
    else
      WriteFormRecord(stream, *item, context);
  }
  // A fixed-size last record is written whole, its tail zero.
  if (stream.GetPosition() > stream.GetSize()) stream.SetSize(stream.GetPosition());
  return stream.TakeBytes();
}

void WriteTreeFile(TAssyForm& document, const std::string& fileName) {
  WriteTreeFile(document, fileName, GlobalMordanaProperty());
}

void WriteTreeFile(TAssyForm& document, const std::string& fileName, const TGlobalMordanaProperty& settings) {
  std::vector<std::string> unsaved, ownRecords;
  const std::vector<uint8_t> bytes = BuildTreeFile(document, settings, &unsaved, &ownRecords);
  WriteWholeFile(fileName, bytes);
  const auto quoted = [](const std::vector<std::string>& texts) {
    std::string names;
    for (const std::string& name : texts) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    return names;
  };
  std::string warning;
  if (!unsaved.empty())
    warning = "These items cannot be kept in a feature-tree file and were not saved: " + quoted(unsaved) + ".";
  // This version reads them back; a reader of an earlier version skips
  // their records and opens the tree without them.
  if (!ownRecords.empty())
    warning += std::string(warning.empty() ? "" : "\n") +
               "These items were saved, but earlier versions of this program cannot keep them and open the tree "
               "without them: " +
               quoted(ownRecords) + ".";
  if (!warning.empty()) ShowWarning(warning);
}

// ---------------------------------------------------------------------------
// Reading

TTreeFileReadResult ReadTreeFile(TAssyForm& document, const std::string& fileName) {
  return ReadTreeFile(document, fileName, GlobalMordanaProperty());
}

TTreeFileReadResult ReadTreeFile(TAssyForm& document, const std::string& fileName, TGlobalMordanaProperty& settings) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  return ReadTreeFileBytes(document, bytes, settings, fileName.substr(ExtractFilePath(fileName).size()));
}

TTreeFileReadResult ReadTreeFileBytes(TAssyForm& document, std::span<const uint8_t> bytes,
                                      TGlobalMordanaProperty& settings, const std::string& source) {
  return TTreeFileLoader(document, bytes, settings, source).Run();
}

std::string GetLastTreeFileBuildStamp() { return gLastBuildStamp; }

void RegisterTreeFileTexts(TAssyForm& document, const std::string& filter) {
  document.RegisterText(kKeptUnreadKey, kKeptUnreadText, filter);
  document.RegisterText(kNotKeptKey, kNotKeptText, filter);
}

void ConnectTreeFile(TAssyForm& document) {
  document.TreeFileWriter = [](const std::string& fileName, TAssyForm& doc) { WriteTreeFile(doc, fileName); };
  document.TreeFileReader = [](const std::string& fileName, TAssyForm& doc) { ReadTreeFile(doc, fileName); };
}

namespace {

TTreeFileReadResult TTreeFileLoader::Run() {
  if (!ReadHeader()) return result_;
  if (U16At(bytes_, kHeaderAt + 2) != 1) {
    // No records follow: only the settings are taken. A file that holds
    // records all the same has its content flag damaged.
    const auto records = bytes_.subspan(static_cast<size_t>(kTreeFileRecordsStart));
    if (std::any_of(records.begin(), records.end(), [](uint8_t b) { return b != 0; }))
      Problem(
          Format("The header says that no records follow, yet the file holds %d bytes of records; they were not "
                 "read.",
                 {static_cast<int64_t>(records.size())}));
    result_.Complete = result_.Problems.empty();
    Report();
    return result_;
  }
  TReadContext context(document_, result_.Revision);
  ReadRecords(context);
  // Whatever was read is wired, also when the file was damaged.
  document_.AssignModels();
  ResolveReferences(context);
  PostPass();
  result_.Complete = result_.Problems.empty();
  Report();
  return result_;
}

bool TTreeFileLoader::ReadHeader() {
  const bool magic = bytes_.size() >= static_cast<size_t>(kTreeFileRecordsStart) && bytes_[0] == kMagicLength &&
                     std::equal(kMagic, kMagic + kMagicLength, bytes_.begin() + 1);
  if (!magic) {
    MessageDlgWide("Unable to load file (not a feature-tree file).", TMsgDlgType::mtError, mbOK);
    return false;
  }
  const uint16_t revision = U16At(bytes_, kHeaderAt);
  if (revision < 3 || revision > 7) {
    MessageDlgWide("Unable to load file (unknown revision).", TMsgDlgType::mtError, mbOK);
    return false;
  }
  result_.Accepted = true;
  result_.Revision = revision;
  const auto* stamp = reinterpret_cast<const char*>(bytes_.data() + kHeaderAt + 7);
  gLastBuildStamp = Cp1252ToUtf8(std::string_view(stamp, kBuildStampSize));
  if (settings_.AllowFileReset) {
    // A byte that the revision lacks leaves the setting as it is.
    settings_.AutoRebuild = bytes_[kHeaderAt + 6] != 0;
    if (revision >= 5) settings_.AutoLoad = bytes_[kHeaderAt + 13] != 0;
    if (revision >= 6) settings_.ExpansionState = bytes_[kHeaderAt + 14];
  }
  return true;
}

void TTreeFileLoader::ReadRecords(const TReadContext& context) {
  current_ = document_.GetRootItem();
  if (!current_) {
    document_.InitFeatureTree();
    current_ = document_.GetRootItem();
  }
  TFeatureTreeItem* const root = current_;
  struct TAppending {
    TAssyForm& Document;
    ~TAppending() { Document.EndAppendingItems(); }
  } appending{document_};
  appending_ = document_.BeginAppendingItems();
  const size_t size = bytes_.size();
  const auto zerosFrom = [this](size_t from) {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end(), [](uint8_t b) { return !b; });
  };
  size_t pos = kTreeFileRecordsStart;
  while (pos < size) {
    const size_t left = size - pos;
    if (left < 6 || U32At(bytes_, pos + 2) == 0) {
      // A zero length ends the list, and so do zeros up to the file's end
      // (the zero tail of the last record). Anything else is a record cut
      // short, or records behind the zero length that are lost.
      if (!zerosFrom(pos)) {
        if (left >= 6)
          Problem(Format("The record at offset %d has no length; the %d bytes after it were not read.",
                         {static_cast<int64_t>(pos), static_cast<int64_t>(left)}));
        else
          Problem(Format("The file ends inside the record at offset %d.", {static_cast<int64_t>(pos)}));
      }
      return;
    }
    if (left < static_cast<size_t>(kFrameSize)) {
      Problem(Format("The file ends inside the record at offset %d.", {static_cast<int64_t>(pos)}));
      return;
    }
    const uint16_t valid = U16At(bytes_, pos);
    const uint32_t length = U32At(bytes_, pos + 2);
    const uint16_t group = U16At(bytes_, pos + 6);
    const uint16_t kindCode = U16At(bytes_, pos + 8);
    if (length < kFrameSize) {
      Problem(Format("The record at offset %d is too short to hold its frame.", {static_cast<int64_t>(pos)}));
      return;
    }
    const uint64_t end = uint64_t{pos} + length;
    const bool cut = end > size;
    // The record's reader sees this record alone; a fixed-size last record
    // may end before its length says.
    const std::span<const uint8_t> record =
        bytes_.subspan(pos, static_cast<size_t>(std::min<uint64_t>(end, size)) - pos);
    std::optional<std::string> name;
    if (context.Names())
      name = Cp1252ToUtf8(ReadShortString(record, kTreeFileNameOffset + (context.Revision() == 7 ? 4 : 0)));
    const auto offset = static_cast<int64_t>(pos);
    const bool own = valid == kTreeFileOwnRecordFlag;
    if (valid != 1 && !own) {
      // Every reader skips a record of another valid flag by its length. A
      // later writer may mark records so that this program leaves them
      // alone, and damage marks them too: either way the item is not read.
      Lost(offset, name, Format("carries the valid flag %d, which this program does not read", {valid}));
    } else {
      // Every writer writes the name field whole (revision 3 has none).
      const auto dataOffset = static_cast<uint64_t>(context.DataOffset());
      if (length < dataOffset)
        Problem(Format("The record at offset %d%s claims %d bytes, too few for its frame and name.",
                       {offset, Which(nullptr, name), static_cast<int64_t>(length)}));
      TFeatureTreeItem* added = nullptr;
      TReadReach reach;
      // Object records and own records are always written whole; only
      // fixed-size form records may end early.
      const bool whole = own || IsObjectGroup(group);
      if (own) {
        added = ReadOwnRecord(record, context, name, offset, reach);
      } else if (group == tgInspectionForm && kindCode == 1) {
        if (name) root->SetText(*name);
        reach.Taken = std::min(record.size(), static_cast<size_t>(dataOffset));
        reach.Check = true;
      } else if (IsObjectGroup(group)) {
        added = ReadObjectRecord(record, group, kindCode, context, name, offset, reach);
      } else {
        added = ReadFormRecord(record, group, kindCode, context, name, offset, reach);
      }
      const std::span<const uint8_t> behind = record.subspan(std::min(reach.Taken, record.size()));
      if (cut && (whole || record.size() < dataOffset)) {
        Problem(Format("The file ends inside the record at offset %d%s.", {offset, Which(added, name)}));
      } else if (cut && (end - size > kMaxUnwrittenTail || !OnlyExtensionsBehind(behind))) {
        Problem(
            Format("The record at offset %d%s claims %d bytes, %d more than the file holds; what lies in it "
                   "behind its own data was not read.",
                   {offset, Which(added, name), static_cast<int64_t>(length), static_cast<int64_t>(end - size)}));
      } else if (!cut && reach.Check && !OnlyExtensionsBehind(behind)) {
        // A length grown by damage hides the records behind it here.
        Problem(
            Format("The record at offset %d%s holds %d bytes that its reader did not take; settings or items "
                   "stored there are missing.",
                   {offset, Which(added, name), static_cast<int64_t>(behind.size())}));
      }
      if (added) {
        current_ = added;
        ++result_.ItemsAdded;
      }
    }
    if (end >= size) return;
    pos = static_cast<size_t>(end);
  }
}

TFeatureTreeItem* TTreeFileLoader::ReadFormRecord(std::span<const uint8_t> record, uint16_t group, uint16_t kindCode,
                                                  const TReadContext& context, const std::optional<std::string>& name,
                                                  int64_t offset, TReadReach& reach) {
  const size_t blockAt = std::min(record.size(), static_cast<size_t>(context.DataOffset()));
  reach.Taken = record.size();
  const TAssyFeature kind = GetKindFromTreeFileCode(group, kindCode);
  if (kind == afNone) {
    Lost(offset, name, Format("group %d, kind %d, is of no kind this program knows", {group, kindCode}));
    return nullptr;
  }
  TFeatureTreeItem* item = PlaceRecordItem(kind, /*objectRecord=*/false, 0, name, offset);
  if (!item) return nullptr;
  const TTreeFileKindHandler* handler = HandlerOf(kind);
  if (!handler || !handler->Read) {
    KeepUnread(*item, record, /*objectRecord=*/false, context, name);
    return item;
  }
  TReadOnlyMemoryStream stream(record);
  try {
    handler->Read(stream, *item, context);
  } catch (const std::exception& e) {
    RecordProblem(offset, item, e);
    return item;
  }
  if (handler->MakeRecordForm)
    if (std::optional<std::vector<uint8_t>> bytes = UnreadRecordBytes(record, U32At(record, 2), context.Revision()))
      item->SetUnreadRecord(std::make_unique<TUnreadTreeRecord>(std::move(*bytes), name.value_or(std::string())));
  // Readers leave the stream behind the last byte they took.
  const auto taken = static_cast<size_t>(std::max<int64_t>(stream.GetPosition(), 0));
  reach.Taken = std::max(blockAt, taken);
  // A reader that took nothing of the data block knows no layout of its
  // version: the item keeps its defaults, and what follows is not its to
  // judge.
  reach.Check = taken > blockAt;
  return item;
}

TFeatureTreeItem* TTreeFileLoader::ReadObjectRecord(std::span<const uint8_t> record, uint16_t group, uint16_t kindCode,
                                                    const TReadContext& context, const std::optional<std::string>& name,
                                                    int64_t offset, TReadReach& reach) {
  const uint16_t version = U16At(record, 10);
  const size_t blockAt = std::min(record.size(), static_cast<size_t>(context.DataOffset()));
  size_t dataAt = blockAt;
  reach.Taken = record.size();
  TAssyFeature kind = afNone;
  std::string kindName;
  if (version == 1) {
    // The kind's ordinal, less 3 in the operation group.
    const int32_t ordinal = kindCode + (group == tgOperationObject ? 3 : 0);
    if (ordinal > 0 && ordinal < kAssyFeatureCount) kind = static_cast<TAssyFeature>(ordinal);
  } else if (version == 2) {
    auto first = record.begin() + static_cast<std::ptrdiff_t>(blockAt);
    auto separator = std::find(first, record.end(), kTreeFileKindNameEnd);
    kindName =
        std::string(reinterpret_cast<const char*>(record.data() + blockAt), static_cast<size_t>(separator - first));
    kind = GetKindFromFileName(kindName);
    dataAt = std::min(record.size(), static_cast<size_t>(separator - record.begin()) + 1);
  }
  if (kind == afNone) {
    Lost(offset, name,
         version == 2
             ? Format("is of the kind \"%s\", which this program does not know", {Cp1252ToUtf8(kindName.substr(0, 64))})
             : Format("group %d, kind %d, version %d, is of no kind this program knows", {group, kindCode, version}));
    return nullptr;
  }
  TFeatureTreeItem* item = PlaceRecordItem(kind, /*objectRecord=*/true, version, name, offset);
  if (!item) return nullptr;
  if (auto* feature = dynamic_cast<TFeature*>(item->GetData())) {
    TReadOnlyMemoryStream stream(record.subspan(dataAt));
    try {
      feature->LoadFromStream(stream);
    } catch (const std::exception& e) {
      RecordProblem(offset, item, e);
      return item;
    }
    reach.Taken = dataAt + static_cast<size_t>(std::max<int64_t>(stream.GetPosition(), 0));
    reach.Check = true;
  } else {
    KeepUnread(*item, record, /*objectRecord=*/true, context, name);
  }
  return item;
}

TFeatureTreeItem* TTreeFileLoader::ReadOwnRecord(std::span<const uint8_t> record, const TReadContext& context,
                                                 const std::optional<std::string>& name, int64_t offset,
                                                 TReadReach& reach) {
  const size_t blockAt = std::min(record.size(), static_cast<size_t>(context.DataOffset()));
  reach.Taken = record.size();
  auto first = record.begin() + static_cast<std::ptrdiff_t>(blockAt);
  auto separator = std::find(first, record.end(), kTreeFileKindNameEnd);
  const std::string kindName(reinterpret_cast<const char*>(record.data() + blockAt),
                             static_cast<size_t>(separator - first));
  const TAssyFeature kind = separator == record.end() ? afNone : GetKindFromFileName(kindName);
  if (kind == afNone || !IsOwnRecordKind(kind)) {
    Lost(offset, name,
         Format("is of the kind \"%s\", which this program does not keep in a record of its own",
                {Cp1252ToUtf8(kindName.substr(0, 64))}));
    return nullptr;
  }
  TFeatureTreeItem* item = PlaceRecordItem(kind, /*objectRecord=*/false, 0, name, offset);
  if (!item) return nullptr;
  const TTreeFileKindHandler* handler = HandlerOf(kind);
  if (!handler || !handler->Read || !item->GetData() || U16At(record, 10) != kTreeFileOwnRecordVersion) {
    // Laid out as an object record: the name field at 32, the data behind
    // the kind's name. A later layout is kept as it is, the form keeps its
    // defaults.
    KeepUnread(*item, record, /*objectRecord=*/true, context, name);
    return item;
  }
  const size_t dataAt = static_cast<size_t>(separator - record.begin()) + 1;
  TReadOnlyMemoryStream stream(record.subspan(dataAt));
  try {
    handler->Read(stream, *item, context);
  } catch (const std::exception& e) {
    RecordProblem(offset, item, e);
    return item;
  }
  reach.Taken = dataAt + static_cast<size_t>(std::max<int64_t>(stream.GetPosition(), 0));
  reach.Check = true;
  return item;
}

void TTreeFileLoader::KeepUnread(TFeatureTreeItem& item, std::span<const uint8_t> record, bool objectRecord,
                                 const TReadContext& context, const std::optional<std::string>& name) {
  const std::string kind = GetKindFileName(TAssyForm::KindOf(&item));
  const uint32_t length = U32At(record, 2);
  // Object records are data-offset relative throughout; a form record may
  // have parts at 512 and beyond, which stay where they are in every
  // revision while the data block moves.
  if (context.Revision() == 3 && !objectRecord && length > kFixedPartsAt) {
    AddOnce(result_.NotKept, kind);
    return;
  }
  std::optional<std::vector<uint8_t>> bytes = UnreadRecordBytes(record, length, context.Revision());
  if (!bytes) return;
  item.SetUnreadRecord(std::make_unique<TUnreadTreeRecord>(std::move(*bytes), name.value_or(std::string())));
  AddOnce(result_.KeptUnread, kind);
}

TFeatureTreeItem* TTreeFileLoader::PlaceRecordItem(TAssyFeature kind, bool objectRecord, uint16_t objectVersion,
                                                   const std::optional<std::string>& name, int64_t offset) {
  TFeatureTreeItem* item = PlaceItem(kind, objectRecord, objectVersion, name);
  if (!item) Lost(offset, name, "has no place in the tree behind the item before it");
  return item;
}

TFeatureTreeItem* TTreeFileLoader::PlaceItem(TAssyFeature kind, bool objectRecord, uint16_t objectVersion,
                                             const std::optional<std::string>& name) {
  TAssyForm& doc = document_;
  TFeatureTreeItem* at = current_;
  const int32_t before = doc.FeatureTree.Count();
  TObject* feature = nullptr;
  if (objectRecord) {
    const bool asChild =
        kind == afPModelFeature && (IsSourceItem(at) || (objectVersion == 2 && IsInspectionObjectItem(at)));
    feature = doc.InsertFeature(kind, at, "NONE", asChild, /*insertBefore=*/false, /*ensureOutput=*/false);
  } else {
    switch (kind) {
      case afPOrigin:
        feature = doc.InsertOriginFeature(at);
        break;
      case afPMeasure:
        feature = doc.InsertMeasureFeature(at);
        break;
      case afPTeethSetup:
        feature = doc.InsertTeethSetupFeature(at);
        break;
      case afPSkinScanPref:
        feature = doc.InsertScanPreferencesFeature(at);
        break;
      case afP2DSlice:
        feature = doc.InsertView2DSliceFeature(at);
        break;
      case afPGenerateReport:
        feature = doc.InsertGenerateReportFeature(at);
        break;
      case afPModel:
        feature = doc.AddFeature(kind, at, "NONE", IsSourceItem(at), /*ensureOutput=*/false);
        break;
      case afPModelFeature:
        feature = doc.InsertFeature(kind, at, "NONE", IsSourceItem(at), /*insertBefore=*/false, /*ensureOutput=*/false);
        break;
      default:
        switch (AssyFeatureFamily(kind)) {
          case 'S':
          case 'N':
            feature = doc.AddFeature(kind, at, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
            if (!appending_) doc.AssignModels();
            break;
          case 'O':
            feature = doc.AddFeature(kind, at, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
            break;
          case 'I': {
            const TAssyFeature folder = FolderOfInspection(kind);
            feature = doc.AddFeature(kind, at, "NONE", folder != afNone && TAssyForm::KindOf(at) == folder,
                                     /*ensureOutput=*/false);
            break;
          }
          default:
            return nullptr;
        }
    }
  }
  if (doc.FeatureTree.Count() <= before) return nullptr;
  IFeatureInterface* f = GetFeatureInterface(feature);
  // Items go in behind the current one, so without a feature the new item is
  // the next in tree order.
  TFeatureTreeItem* item = f && f->GetTreeItem() ? f->GetTreeItem() : at->GetNext();
  if (item && !objectRecord) UseRecordForm(doc, *item, kind);
  if (item && name) item->SetText(*name);
  return item;
}

void TTreeFileLoader::ResolveReferences(const TReadContext& context) {
  TFeatureTree& tree = document_.FeatureTree;
  for (int32_t i = 0; i < tree.Count(); ++i) {
    TFeatureTreeItem* item = tree.GetItem(i);
    try {
      if (auto* feature = dynamic_cast<TFeature*>(item->GetData())) {
        feature->ResolveReferences();
      } else if (const TTreeFileKindHandler* handler = HandlerOf(TAssyForm::KindOf(item));
                 handler && handler->ResolveReferences) {
        handler->ResolveReferences(*item, context);
      }
    } catch (const std::exception& e) {
      Problem(Format("The links of \"%s\" could not be restored: %s", {item->GetText(), ExceptionMessage(e)}));
    }
  }
}

void TTreeFileLoader::PostPass() {
  TFeatureTree& tree = document_.FeatureTree;
  for (int32_t i = 0; i < tree.Count(); ++i) {
    TFeatureTreeItem* item = tree.GetItem(i);
    const TAssyFeature kind = TAssyForm::KindOf(item);
    const bool reloads = kind == afSFile || kind == afSInputFile || kind == afSReferenceFile || kind == afSShape ||
                         kind == afSFileFeature;
    if (!reloads && kind != afSCopy) continue;
    if (settings_.ExpansionState == 1) item->SetExpanded(/*value=*/true);
    if (!reloads || !settings_.AutoLoad) continue;
    IFeatureInterface* feature = GetItemFeatureInterface(item);
    if (!feature) continue;
    try {
      feature->Rebuild();
    } catch (const std::exception& e) {
      Problem(Format("\"%s\" could not be rebuilt: %s", {item->GetText(), ExceptionMessage(e)}));
    }
  }
}

void TTreeFileLoader::Lost(int64_t offset, const std::optional<std::string>& name, const std::string& why) {
  Problem(Format("The record at offset %d%s %s; it was left out.", {offset, Which(nullptr, name), why}));
}

std::string TTreeFileLoader::Which(const TFeatureTreeItem* item, const std::optional<std::string>& name) {
  const std::string text = item ? item->GetText() : name.value_or(std::string());
  return text.empty() ? std::string() : " (\"" + text + "\")";
}

void TTreeFileLoader::RecordProblem(int64_t offset, const TFeatureTreeItem* item, const std::exception& error) {
  Problem(Format("The settings of \"%s\" (record at offset %d) could not be read completely: %s",
                 {item->GetText(), offset, ExceptionMessage(error)}));
}

void TTreeFileLoader::Report() {
  // One message for the whole load.
  std::string unread;
  if (!result_.KeptUnread.empty())
    unread = Format(document_.Text(kKeptUnreadKey, kKeptUnreadText), {JoinedList(result_.KeptUnread)});
  if (!result_.NotKept.empty())
    unread +=
        (unread.empty() ? "" : "\n") + Format(document_.Text(kNotKeptKey, kNotKeptText), {JoinedList(result_.NotKept)});
  if (result_.Problems.empty()) {
    if (!unread.empty()) MessageDlgWide(unread, TMsgDlgType::mtInformation, mbOK);
    return;
  }
  std::string text = source_.empty() ? std::string("The feature-tree file is damaged.")
                                     : Format("The feature-tree file \"%s\" is damaged.", {source_});
  text += " What could be read was loaded.";
  for (const std::string& problem : result_.Problems) text += "\n" + problem;
  if (!unread.empty()) text += "\n\n" + unread;
  MessageDlgWide(text, TMsgDlgType::mtError, mbOK);
}

}  // namespace
