// The transform form's feature-tree record: a fixed block of the form's
// settings, its current matrix and its references, with the landmark picks
// of type 9 at a fixed place near the record's end; always 911 bytes.

#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

constexpr uint16_t kOTransformFeatureFormRecordVersion = 17;
constexpr int32_t kRecordLength = 911;
// Field offsets count from the start of the data, so the block is the whole record less the
// kTreeFileDataOffset bytes in front of it.
constexpr int32_t kOTransformFeatureFormRecordBlockSize = kRecordLength - static_cast<int32_t>(kTreeFileDataOffset);
// The landmark picks lie at this record offset whatever the data offset.
constexpr int64_t kPickListAt = 767;
// Six singles of 4 bytes each. Six picks take 144 bytes, and 767 + 144 = 911, so the list ends
// exactly where the record does; a larger kMaxPicks would run past it.
constexpr int32_t kPickSize = 24;
constexpr int32_t kMaxPicks = 6;

// Gives null when the item has no data or holds another kind of feature, so each caller tests the
// result.
TOTransformFeatureForm* OTransformFeatureFormRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOTransformFeatureForm*>(item.GetData());
}

TFixedField Accessor(int32_t offset, TFixedFieldType type, uint16_t first, uint16_t last,
                     std::function<TFixedFieldValue(TOTransformFeatureForm&, const TTreeFileWriteContext&)> get,
                     std::function<void(TOTransformFeatureForm&, const TFixedFieldValue&)> set) {
  // Builds a field from two functions that work on the form itself. The versions first and last
  // both belong to the range. A null get writes a default value and a null set ignores what was
  // read; the pick fields have no set because ReadPicks handles them.
  TFixedField field;
  field.Offset = offset;
  field.Type = type;
  field.FirstVersion = first;
  field.LastVersion = last;
  field.Get = [get](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TOTransformFeatureForm* form = OTransformFeatureFormRecordFormOf(item);
    return form && get ? get(*form, context) : TFixedFieldValue{};
  };
  field.Set = [set](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOTransformFeatureForm* form = OTransformFeatureFormRecordFormOf(item); form && set) set(*form, value);
  };
  return field;
}

// For a control found by its name. The default last version, 0xFFFF, leaves the field open to
// later versions.
TFixedField Control(int32_t offset, TFixedFieldType type, const char* name, uint16_t first, uint16_t last = 0xFFFF) {
  TFixedField field = ControlField(offset, type, name, first);
  field.LastVersion = last;
  return field;
}

TFixedFieldValue IntValue(int64_t v) {
  TFixedFieldValue value;
  value.Int = v;
  return value;
}

TFixedFieldValue FloatValue(double v) {
  TFixedFieldValue value;
  value.Float = v;
  return value;
}

// A reference field: Item gives the linked item, Park takes the stored one.
TFixedField Reference(int32_t offset, uint16_t first, uint16_t last,
                      std::function<TFeatureTreeItem*(TOTransformFeatureForm&)> item,
                      std::function<int32_t&(TOTransformFeatureForm&)> park) {
  // Writing asks the context for the number of the linked item. Reading only parks the stored
  // number in the form, and ResolveParkedReferences turns it into a link later.
  return Accessor(
      offset, TFixedFieldType::Int32, first, last,
      [item](TOTransformFeatureForm& form, const TTreeFileWriteContext& context) {
        return IntValue(context.ReferenceOf(item(form)));
      },
      [park](TOTransformFeatureForm& form, const TFixedFieldValue& value) {
        park(form) = static_cast<int32_t>(value.Int);
      });
}

// Capped at the room in the record, so a form with 8 picks writes a count of 6, which agrees with
// the picks stored.
int32_t PickCount(TOTransformFeatureForm& form) { return std::min(form.AlignmentSelection().Count, kMaxPicks); }

// Component K (point x, y, z, then direction x, y, z) of pick I.
float PickValue(TOTransformFeatureForm& form, int32_t i, int32_t k) {
  // Places beyond the count, and picks without closest-point data, give 0, so unused room in the
  // record is written as zeros.
  if (i >= PickCount(form)) return 0;
  TssaSelectionPtr* pick = form.AlignmentSelection().GetSelection(i);
  auto* closest = pick ? pick->DataAs<TssaClosestSelection>() : nullptr;
  if (!closest) return 0;
  return k < 3 ? closest->Point[k] : closest->Direction[k - 3];
}

// Adds six fields for each pick, for writing only and for the current version alone. With at = 204
// and first = 0, component 4 of pick 1, its direction y, goes to 204 + 24 + 16 = 244.
void AddPickFields(std::vector<TFixedField>& fields, int32_t at, int32_t first, int32_t count, bool onlyType9) {
  for (int32_t i = first; i < first + count; ++i)
    for (int32_t k = 0; k < 6; ++k)
      fields.push_back(Accessor(
          at + kPickSize * (i - first) + 4 * k, TFixedFieldType::Single, kOTransformFeatureFormRecordVersion,
          kOTransformFeatureFormRecordVersion,
          [i, k, onlyType9](TOTransformFeatureForm& form, const TTreeFileWriteContext&) {
            // For other types the landmark list is written as zeros; their first two picks are
            // stored in the inline copies at 204.
            if (onlyType9 && form.GetTypeIndex() != ttLandmarkCorrelation) return FloatValue(0);
            return FloatValue(PickValue(form, i, k));
          },
          nullptr));
}

// One table describes the block for every version. An offset may appear more than once with
// different meanings, kept apart by the version ranges: 116 is the template reference in versions
// 1 and 2, and "EditRegisterStopStepDist" from version 3. Ranges that share bytes must not
// overlap. A moved field needs a new entry beside the old one, or older files would be misread.
std::vector<TFixedField> TransformFields() {
  using F = TFixedFieldType;
  std::vector<TFixedField> f;
  f.push_back(Control(0, F::Bool, "ChBoxKeyFeature", 1));
  f.push_back(Control(1, F::Bool, "ChBoxShowGauge", 1));
  f.push_back(Accessor(
      4, F::Single, 1, 0xFFFF,
      [](TOTransformFeatureForm& form, const TTreeFileWriteContext&) { return FloatValue(form.GetStepSize()); },
      [](TOTransformFeatureForm& form, const TFixedFieldValue& v) { form.SetStepSize(static_cast<float>(v.Float)); }));
  // Older versions knew no "Fixed" at index 0: it meant "Free".
  f.push_back(Accessor(8, F::Byte, 1, 8, nullptr, [](TOTransformFeatureForm& form, const TFixedFieldValue& v) {
    // This entry has no getter, because records are written only in the current version, which
    // uses the entry below.
    form.SelectTransformType(v.Int == ttFixed ? ttFree : static_cast<int32_t>(v.Int));
  }));
  f.push_back(Accessor(
      8, F::Byte, 9, 0xFFFF,
      [](TOTransformFeatureForm& form, const TTreeFileWriteContext&) { return IntValue(form.GetTypeIndex()); },
      [](TOTransformFeatureForm& form, const TFixedFieldValue& v) {
        form.SelectTransformType(static_cast<int32_t>(v.Int));
      }));
  // Sixteen singles, row by row: e = 6 is row 1, column 2, at offset 36. The last one ends at 76,
  // where the edits begin.
  for (int32_t e = 0; e < 16; ++e)
    f.push_back(Accessor(
        12 + 4 * e, F::Single, 1, 0xFFFF,
        [e](TOTransformFeatureForm& form, const TTreeFileWriteContext&) {
          return FloatValue(form.CurrentMatrix()[e / 4][e % 4]);
        },
        [e](TOTransformFeatureForm& form, const TFixedFieldValue& v) {
          // Changes one element and puts the matrix back, so the other fifteen keep their values
          // while the fields come in one at a time.
          TMatrix4x4f m = form.CurrentMatrix();
          m[e / 4][e % 4] = static_cast<float>(v.Float);
          form.SetCurrentMatrix(m);
        }));
  // The order of the names is the order in the file, 4 bytes each from 76 to 99.
  const char* edits[6] = {"EditXTrans", "EditYTrans", "EditZTrans", "EditARot", "EditBRot", "EditCRot"};
  for (int32_t i = 0; i < 6; ++i) f.push_back(Control(76 + 4 * i, F::Single, edits[i], 1));
  // Version 1 had no "Invert" and kept "Reset plane cut" among these boxes.
  const char* boxesV1[10] = {
      "ChBoxEnableSpaceBall",       "ChBoxEnableZMotion", "ChBoxZMotionDamped", "ChBoxStopOnCollision",
      "ChBoxEnableCollisionDetect", "ChBoxShowCubes",     "ChBoxShowLines",     "ChBoxFastExit",
      "ChBoxEnableSpline",          "ChBoxResetPlaneCut"};
  // First and last version are both 1. From version 2 "ChBoxInvert" takes offset 100 and the other
  // boxes lie one byte later, so "ChBoxEnableSpaceBall" moves from 100 to 101.
  for (int32_t i = 0; i < 10; ++i) f.push_back(Control(100 + i, F::Bool, boxesV1[i], 1, 1));
  const char* boxes[10] = {"ChBoxInvert",        "ChBoxEnableSpaceBall", "ChBoxEnableZMotion",
                           "ChBoxZMotionDamped", "ChBoxStopOnCollision", "ChBoxEnableCollisionDetect",
                           "ChBoxShowCubes",     "ChBoxShowLines",       "ChBoxFastExit",
                           "ChBoxEnableSpline"};
  for (int32_t i = 0; i < 10; ++i) f.push_back(Control(100 + i, F::Bool, boxes[i], 2));
  // This box moved twice: it is at 109 in version 1, at 110 in version 2 and at 120 from version
  // 3.
  f.push_back(Control(110, F::Bool, "ChBoxResetPlaneCut", 2, 2));
  f.push_back(Control(112, F::Int32, "EditRegisterMaxIterations", 3));
  f.push_back(Control(116, F::Single, "EditRegisterStopStepDist", 3));
  f.push_back(Control(120, F::Bool, "ChBoxResetPlaneCut", 3));
  using Form = TOTransformFeatureForm;
  const auto templ = [](Form& form) { return form.TemplateTransformItem(); };
  const auto templPark = [](Form& form) -> int32_t& { return form.Parked.Template; };
  const auto cut = [](Form& form) { return form.PlaneCutItem(); };
  const auto cutPark = [](Form& form) -> int32_t& { return form.Parked.PlaneCut; };
  // The first two versions kept the references 12 bytes earlier.
  f.push_back(Reference(116, 1, 2, templ, templPark));
  f.push_back(Reference(120, 1, 2, cut, cutPark));
  f.push_back(Reference(128, 3, 0xFFFF, templ, templPark));
  f.push_back(Reference(132, 3, 0xFFFF, cut, cutPark));
  f.push_back(Reference(
      136, 3, 0xFFFF, [](Form& form) { return form.RegisterModelItem(); },
      [](Form& form) -> int32_t& { return form.Parked.RegisterModel; }));
  // The fixed models moved by 16 bytes and not by 12, because version 3 put the registration model
  // at 136, ahead of them. At 4 bytes a slot from 140, five slots fit before the field at 160.
  for (int32_t slot = 0; slot < Form::kFixedModelSlots; ++slot) {
    const auto item = [slot](Form& form) { return form.FixedModelItem(slot); };
    const auto park = [slot](Form& form) -> int32_t& { return form.Parked.Fixed[static_cast<size_t>(slot)]; };
    f.push_back(Reference(124 + 4 * slot, 1, 2, item, park));
    f.push_back(Reference(140 + 4 * slot, 3, 0xFFFF, item, park));
  }
  f.push_back(Control(160, F::Single, "EditExitMinDist", 3));
  f.push_back(Control(164, F::Bool, "ChBoxSimplifiedCollision", 4));
  f.push_back(Reference(
      168, 4, 0xFFFF, [](Form& form) { return form.SimplifiedModelItem(); },
      [](Form& form) -> int32_t& { return form.Parked.Simplified; }));
  f.push_back(Control(172, F::Bool, "CheckBoxSmallCollisions", 5));
  f.push_back(Control(176, F::Single, "EditSmallCollisions", 5));
  f.push_back(Control(180, F::Bool, "ChBoxSpecialDraw", 6));
  // The same count is written at 184 and at 200. ReadPicks takes the first for the landmark list
  // and the second for the inline copies.
  const auto count = [](Form& form, const TTreeFileWriteContext&) { return IntValue(PickCount(form)); };
  // The counts are taken when the picks are read.
  f.push_back(Accessor(184, F::Int32, kOTransformFeatureFormRecordVersion, kOTransformFeatureFormRecordVersion, count,
                       nullptr));
  f.push_back(Control(188, F::Bool, "chboxToeSpringUnknown", 8));
  f.push_back(Control(192, F::Single, "EditToeHeight", 8));
  f.push_back(Control(196, F::Single, "EditHeelHeight", 8));
  f.push_back(Accessor(200, F::Int32, kOTransformFeatureFormRecordVersion, kOTransformFeatureFormRecordVersion, count,
                       nullptr));
  // Two picks of 24 bytes fill 204 to 251, right up to the field at 252.
  AddPickFields(f, 204, 0, 2, /*onlyType9=*/false);
  f.push_back(Control(252, F::Single, "EditShoeSize", 8));
  // Held in the form between reading and writing, so a value that came in with a record can go out
  // again with the next one.
  f.push_back(Accessor(
      256, F::Int32, 8, 0xFFFF, [](Form& form, const TTreeFileWriteContext&) { return IntValue(form.RecordKeptValue); },
      [](Form& form, const TFixedFieldValue& v) { form.RecordKeptValue = static_cast<int32_t>(v.Int); }));
  f.push_back(Control(260, F::Single, "EditRegisterOffsetDist", 16));
  f.push_back(Control(264, F::Single, "EditPhoneDist", 17));
  // kPickListAt counts from the start of the record but field offsets count from the data, hence
  // the subtraction.
  AddPickFields(f, static_cast<int32_t>(kPickListAt - kTreeFileDataOffset), 0, kMaxPicks, /*onlyType9=*/true);
  return f;
}

// Puts the value together byte by byte, lowest first, so the result does not depend on the
// machine's byte order: the bytes 2C 01 00 00 give 300. The stream is left behind the value, and
// the Read handler restores its position afterwards.
int32_t ReadI32(TStream& record, int64_t at) {
  uint8_t b[4];
  record.SetPosition(at);
  record.ReadBuffer(b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// The bits are copied with memcpy, because reading an integer through a float pointer would be
// undefined behaviour.
float ReadSingle(TStream& record, int64_t at) {
  const auto bits = static_cast<uint32_t>(ReadI32(record, at));
  float v = 0;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The point lies in bytes 0 to 11 and the direction in bytes 12 to 23, the same order that
// PickValue gives when writing.
void StorePick(TOTransformFeatureForm& form, TStream& record, int64_t at) {
  TVector3f point{}, direction{};
  for (int k = 0; k < 3; ++k) point[k] = ReadSingle(record, at + 4 * k);
  for (int k = 0; k < 3; ++k) direction[k] = ReadSingle(record, at + 12 + 4 * k);
  form.AlignmentSelection().StoreClosest(point, direction);
}

// Each stored pick is appended once: the landmark list of type 9, else the
// two inline copies.
void ReadPicks(TOTransformFeatureForm& form, TStream& record, uint16_t version, int64_t data) {
  // Tests the type the form has now, so the fields must have been read first. The landmark list is
  // addressed from the start of the record, the counts and inline copies from the start of the
  // data.
  if (version >= 7 && form.GetTypeIndex() == ttLandmarkCorrelation) {
    // A stored count of 9 becomes 6 and one of -1 becomes 0, so the loop stays inside the list.
    const int32_t count = std::clamp(ReadI32(record, data + 184), 0, kMaxPicks);
    for (int32_t i = 0; i < count; ++i) StorePick(form, record, kPickListAt + kPickSize * i);
  } else if (version >= 8) {
    // Needs no clamp: the two tests read at most two picks, and a count of zero or less reads
    // none.
    const int32_t count = ReadI32(record, data + 200);
    if (count >= 1) StorePick(form, record, data + 204);
    if (count >= 2) StorePick(form, record, data + 228);
  }
}

}  // namespace

// Makes a handler from the field table, then wraps its Read and Write to add what the table does
// not do: appending the stored picks and warning about landmarks left out. Registration comes
// last, when the handler is complete.
void RegisterTransformRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOTransform;
  layout.WriteVersion = kOTransformFeatureFormRecordVersion;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = kOTransformFeatureFormRecordVersion;
  layout.BlockSize = kOTransformFeatureFormRecordBlockSize;
  layout.Fields = TransformFields();
  // After the fields are read, the form holds only the numbers of its references; this step passes
  // on a context that can map them to tree items.
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOTransformFeatureForm* form = OTransformFeatureFormRecordFormOf(item)) form->ResolveParkedReferences(context);
  };
  TTreeFileKindHandler handler = FixedRecord(layout);
  // The capture copies the table's reader before the assignment replaces it, so the wrapper calls
  // that reader and not itself. Write is wrapped in the same way.
  handler.Read = [read = handler.Read](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    const uint16_t version = FixedRecordVersion(record);
    // Versions 10 to 15 are not read: the form keeps its defaults.
    if (version >= 10 && version <= 15) return;
    TOTransformFeatureForm* form = OTransformFeatureFormRecordFormOf(item);
    // Fields and picks are read within the same loading step. The form can be null here, which the
    // pick step tests before it uses it.
    ReadWithFormLoading(form, [&] {
      read(record, item, context);
      // The picks lie inside the block: the stream stays behind the record's
      // data, where the fields left it.
      const int64_t end = record.GetPosition();
      if (form && version >= 1 && version <= kOTransformFeatureFormRecordVersion)
        ReadPicks(*form, record, version, context.DataOffset());
      record.SetPosition(end);
    });
  };
  // The record has room for six landmarks; the form may hold more. Those
  // are said to be left out rather than dropped in silence.
  handler.Write = [write = handler.Write](TStream& stream, TFeatureTreeItem& item,
                                          const TTreeFileWriteContext& context) {
    // The record is written first and the warning does not hold it back. With 8 landmarks the
    // first 6 are stored and the message says that 2 were left out.
    write(stream, item, context);
    TOTransformFeatureForm* form = OTransformFeatureFormRecordFormOf(item);
    if (form && form->GetTypeIndex() == ttLandmarkCorrelation && form->AlignmentSelection().Count > kMaxPicks)
      ShowWarning("Only the first " + std::to_string(kMaxPicks) + " landmarks of \"" + item.GetText() +
                  "\" are stored in the tree file (left out: " +
                  std::to_string(form->AlignmentSelection().Count - kMaxPicks) + ")");
  };
  RegisterTreeFileKind(afOTransform, handler);
}
