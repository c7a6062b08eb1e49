// The Hole Close form's feature-tree record. The version written holds the
// form's component-state stream and, right behind it, a block of the picks:
// the rectangle's three corners and view direction, at most five rays, the
// two set flags and the mode. Older versions are fixed blocks of the closing
// settings with the picks at places of their own, read only.

#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editing/qt/OSplineCloseFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

// Read takes the component-stream path only for exactly this number and the fixed-block path for 1
// to 4. A record with another version leaves the form as it was.
constexpr uint16_t kOSplineCloseFeatureFormRecordVersion = 5;
// The picks' block behind the stream.
constexpr size_t kPickBlock = 560;
// Rays the record keeps; the form may hold many more.
constexpr int32_t kStoredRays = 5;
// Each of the two ray lists takes 21 vectors in the file though at most five are filled. One list
// is therefore 21 * 12 = 252 bytes, and the size of the picks' block and the older offsets both
// depend on that.
constexpr int32_t kSlots = 21;

// Gives null when the item holds no form or a form of another class, and the callers test for
// that.
TOSplineCloseFeatureForm* OSplineCloseFeatureFormRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOSplineCloseFeatureForm*>(item.GetData());
}

// The view state: P1, P2, P3, then the view direction.
TVector3f* ViewStateVector(TOSplineCloseOperation& o, int32_t i) {
  TVector3f* v[4] = {&o.P1, &o.P2, &o.P3, &o.ViewDirection};
  return v[i];
}

// Clamps a count from the file to 0 to 5, so 21 becomes 5 and -3 becomes 0. Both lists are then
// grown to at least five entries, so the readers can index slots 0 to 4 whatever the count is.
// Longer lists are not shortened.
void SetStoredCount(TOSplineCloseOperation& o, int64_t count) {
  o.PointCount = static_cast<int32_t>(std::clamp<int64_t>(count, 0, kStoredRays));
  if (static_cast<int32_t>(o.BoundaryPoints.size()) < kStoredRays) {
    o.BoundaryPoints.resize(kStoredRays);
    o.RayDirections.resize(kStoredRays);
  }
}

// Writes exactly kPickBlock bytes: 48 for the four view vectors, 4 for the count, 2 * 252 for the
// lists, 2 for the flags and 2 for the mode, 560 in all. ReadPickBlock must take the values in the
// same order.
std::vector<uint8_t> PickBlock(const TOSplineCloseOperation& o) {
  std::vector<uint8_t> block;
  TByteWriter w(block);
  for (const TVector3f* v : {&o.P1, &o.P2, &o.P3, &o.ViewDirection})
    for (int k = 0; k < 3; ++k) w.WriteF32((*v)[k]);
  // With eight rays in the form the count written is 5 and the later ones are dropped. Slots from
  // n up to 21 are filled with zeros so that the block keeps its size.
  const int32_t n = std::min(o.PointCount, kStoredRays);
  w.WriteI32(n);
  for (const std::vector<TVector3f>* list : {&o.BoundaryPoints, &o.RayDirections})
    for (int32_t i = 0; i < kSlots; ++i)
      for (int k = 0; k < 3; ++k) w.WriteF32(i < n ? (*list)[i][k] : 0.0f);
  w.WriteU8(o.RaySet ? 1 : 0);
  w.WriteU8(o.RectangleSet ? 1 : 0);
  w.WriteU16(o.Mode);
  return block;
}

void ReadPickBlock(TOSplineCloseOperation& o, std::span<const uint8_t> data) {
  TByteReader r(data);
  for (int32_t i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) (*ViewStateVector(o, i))[k] = r.ReadF32();
  // The count has to be applied before the lists are read, because this call also gives them the
  // five entries written to below.
  SetStoredCount(o, r.ReadI32());
  for (std::vector<TVector3f>* list : {&o.BoundaryPoints, &o.RayDirections})
    for (int32_t i = 0; i < kSlots; ++i)
      for (int k = 0; k < 3; ++k) {
        // Slots past the fifth are read and thrown away; skipping the read would shift the second
        // list, the flags and the mode.
        const float value = r.ReadF32();
        if (i < kStoredRays) (*list)[i][k] = value;
      }
  o.RaySet = r.ReadU8() != 0;
  o.RectangleSet = r.ReadU8() != 0;
  // The mode is stored in two bytes, and a value above 4, the last entry of the form's type list,
  // is brought down to 4.
  o.Mode = static_cast<uint8_t>(std::min<uint16_t>(r.ReadU16(), 4));
}

// Tells the user, once per save, that rays beyond the record's five stay
// with the open form only.
void WarnUnstoredRays(TFeatureTreeItem& item, const TOSplineCloseOperation& o) {
  // Only modes 1 and 2 collect rays by clicking, so in other modes there is nothing to lose. With
  // seven clicked holes the message speaks of 2 of the 7.
  if (!o.RaySet || o.PointCount <= kStoredRays || (o.Mode != 1 && o.Mode != 2)) return;
  ShowMessageWide("\"" + item.GetText() + "\": " + std::to_string(o.PointCount - kStoredRays) + " of the " +
                  std::to_string(o.PointCount) + " clicked holes are not stored with the tree (it keeps " +
                  std::to_string(kStoredRays) + ").");
}

// Describes a field whose value goes through a function instead of into a named control. The
// offset counts for versions first to last inclusive, and the setter is skipped when the item does
// not hold this form.
TFixedField Accessor(int32_t offset, TFixedFieldType type, uint16_t first, uint16_t last,
                     std::function<void(TOSplineCloseFeatureForm&, const TFixedFieldValue&)> set) {
  TFixedField field;
  field.Offset = offset;
  field.Type = type;
  field.FirstVersion = first;
  field.LastVersion = last;
  field.Set = [set](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOSplineCloseFeatureForm* form = OSplineCloseFeatureFormRecordFormOf(item)) set(*form, value);
  };
  return field;
}

// Ties an offset to the control of that name for versions first to last, since the same offset can
// mean another control in a later version.
TFixedField Control(int32_t offset, TFixedFieldType type, const char* name, uint16_t first, uint16_t last) {
  TFixedField field = ControlField(offset, type, name, first);
  field.LastVersion = last;
  return field;
}

// The picks of an older version: the view state at View, the state bytes
// at State, and (from version 2) the count and the two lists.
void AddOlderPicks(std::vector<TFixedField>& f, uint16_t version, int32_t view, int32_t count, int32_t lists,
                   int32_t state) {
  using T = TFixedFieldType;
  // Twelve singles in a row fill the four vectors: i / 3 picks the vector and i % 3 the component.
  // For i = 7, at view + 28, that is component 1 of P3.
  for (int32_t i = 0; i < 12; ++i)
    f.push_back(Accessor(view + 4 * i, T::Single, version, version, [i](auto& form, const TFixedFieldValue& v) {
      (*ViewStateVector(form.Operation(), i / 3))[i % 3] = static_cast<float>(v.Float);
    }));
  // A negative count offset marks a layout without stored rays, as in version 1.
  if (count >= 0) {
    f.push_back(Accessor(count, T::Int32, version, version,
                         [](auto& form, const TFixedFieldValue& v) { SetStoredCount(form.Operation(), v.Int); }));
    for (int32_t list = 0; list < 2; ++list)
      for (int32_t i = 0; i < kStoredRays * 3; ++i)
        f.push_back(Accessor(lists + list * kSlots * 12 + 4 * i, T::Single, version, version,
                             [list, i](auto& form, const TFixedFieldValue& v) {
                               TOSplineCloseOperation& o = form.Operation();
                               // Sizes the lists before the element is written, so a list field
                               // does not depend on the count field having been applied first. The
                               // count itself is kept, within 0 to 5.
                               SetStoredCount(o, o.PointCount);
                               (list == 0 ? o.BoundaryPoints : o.RayDirections)[i / 3][i % 3] =
                                   static_cast<float>(v.Float);
                             }));
  }
  f.push_back(Accessor(state, T::Byte, version, version,
                       [](auto& form, const TFixedFieldValue& v) { form.Operation().RaySet = v.Int != 0; }));
  f.push_back(Accessor(state + 1, T::Byte, version, version,
                       [](auto& form, const TFixedFieldValue& v) { form.Operation().RectangleSet = v.Int != 0; }));
  f.push_back(Accessor(state + 2, T::Byte, version, version, [](auto& form, const TFixedFieldValue& v) {
    form.Operation().Mode = static_cast<uint8_t>(std::min<int64_t>(v.Int, 4));
  }));
}

// Describes versions 1 to 4 by byte offset. From version 3 the boundary length takes offset 40,
// which moves the weighting flag to 44 and the view state from 44 to 48, so fields are bound to
// version ranges. Offsets must stay as they are, because they describe trees already saved.
TFixedRecordLayout OlderRecords() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.Kind = afOSplineClose;
  layout.WriteVersion = 0;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 4;
  std::vector<TFixedField>& f = layout.Fields;
  const std::pair<int32_t, const char*> bools[] = {
      {0, "ChBoxKeyFeature"}, {1, "ChBoxShowGauge"},      {2, "ChBoxOnlySelected"},          {3, "ChBoxSmooth"},
      {4, "ChBoxCloseGap"},   {5, "ChBoxSmoothGap"},      {12, "ChBoxDecimateBeforeRefine"}, {13, "ChBoxRefine"},
      {14, "ChBoxDecimate"},  {28, "CheckBoxSkipLargest"}};
  for (const auto& [at, name] : bools) f.push_back(Control(at, T::Bool, name, 1, 4));
  f.push_back(Control(8, T::Int32, "EditSmoothSelectionIterations", 1, 4));
  f.push_back(Control(16, T::Int32, "EditDecimatePercentage", 1, 4));
  // Offset 20 holds whether the extension edit was enabled, not a check box. Read therefore passes
  // true to ApplyReadEnabling, which then leaves this state alone.
  f.push_back(Accessor(20, T::Bool, 1, 4, [](auto& form, const TFixedFieldValue& v) {
    EnableEdit(form.EditExtendSelection, v.Int != 0);
  }));
  f.push_back(Control(24, T::Int32, "EditExtendSelection", 1, 4));
  f.push_back(Control(32, T::Int32, "EditSmoothWindow", 1, 4));
  f.push_back(Control(36, T::Int32, "EditEdgeLength", 1, 4));
  f.push_back(Control(40, T::Bool, "ChBoxStrongWeighting", 1, 2));
  AddOlderPicks(f, 1, 44, -1, 0, 92);
  // In version 2 the view state ends at 44 + 48 = 92, where the count stands; the lists start at
  // 96 and end at 96 + 504 = 600, where the state bytes begin.
  AddOlderPicks(f, 2, 44, 92, 96, 600);
  f.push_back(Control(604, T::Int32, "ComboBoxType", 2, 2));
  f.push_back(Control(40, T::Single, "EditMinBoundaryLength", 3, 4));
  f.push_back(Control(44, T::Bool, "ChBoxStrongWeighting", 3, 4));
  for (uint16_t v : {3, 4}) AddOlderPicks(f, v, 48, 96, 100, 604);
  f.push_back(Control(608, T::Int32, "ComboBoxType", 3, 4));
  f.push_back(Control(612, T::Int32, "EditDecimateRefineIterations", 4, 4));
  return layout;
}

}  // namespace

void RegisterSplineCloseRecord() {
  const TTreeFileKindHandler older = FixedRecord(OlderRecords());
  TTreeFileKindHandler record;
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOSplineClose);
    const int64_t start = stream.GetPosition();
    TOSplineCloseFeatureForm* form = OSplineCloseFeatureFormRecordFormOf(item);
    if (!form) {
      // Without the form the record is a bare header with version 0, which Read matches to neither
      // branch. The stream is still moved to the end of the header area so that the next record
      // starts in the right place.
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code ? code->KindCode : 0,
                        code ? code->Group : 0);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    // The state goes to memory first because the header needs the full length. If it fails,
    // nothing of this record has reached the tree stream yet.
    TMemoryStream block;
    try {
      WriteComponentState(*form, block);
    } catch (const EWriteError& e) {
      throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
    }
    const std::vector<uint8_t> picks = PickBlock(form->Operation());
    WarnUnstoredRays(item, form->Operation());
    const auto length = static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize() + picks.size());
    WriteRecordHeader(stream, length, kOSplineCloseFeatureFormRecordVersion, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(block.Memory(), block.Bytes().size());
    stream.WriteBuffer(picks.data(), picks.size());
  };
  // The older handler is captured by value, as this function's local is gone by the time a tree is
  // read.
  record.Read = [older](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOSplineCloseFeatureForm* form = OSplineCloseFeatureFormRecordFormOf(item);
    if (!form || record.GetSize() < context.DataOffset()) return;
    const uint16_t version = FixedRecordVersion(record);
    if (version >= 1 && version <= 4) {
      ReadWithFormLoading(form, [&] { older.Read(record, item, context); });
      form->ApplyReadEnabling(/*extendSelectionStored=*/true);
    } else if (version == kOSplineCloseFeatureFormRecordVersion) {
      ReadWithFormLoading(form, [&] {
        record.SetPosition(context.DataOffset());
        ReadComponentState(*form, record);
        // The picks follow the stream; a record cut short keeps the form's.
        const int64_t at = record.GetPosition();
        // The position after ReadComponentState is where the picks start, so no separate offset is
        // stored for them.
        if (record.GetSize() - at >= static_cast<int64_t>(kPickBlock)) {
          std::vector<uint8_t> picks(kPickBlock);
          record.ReadBuffer(picks.data(), picks.size());
          ReadPickBlock(form->Operation(), picks);
        }
      });
      form->ApplyReadEnabling(/*extendSelectionStored=*/false);
    }
  };
  RegisterTreeFileKind(afOSplineClose, record);
}

void RegisterSplineCloseForm() {
  RegisterFeatureClass("TOSplineCloseFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSplineCloseFeatureForm>(document); });
  RegisterSplineCloseRecord();
}

namespace {
// Initialising this constant runs the registration during the program's static initialisation, so
// it needs no call from elsewhere.
const bool kOSplineCloseFeatureFormRecordRegistered = (RegisterSplineCloseForm(), true);
}  // namespace
