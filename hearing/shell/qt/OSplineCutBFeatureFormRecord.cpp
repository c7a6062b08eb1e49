// The intersection cut form's feature-tree record. Version 6, back to back
// from the data offset: the form's component-state stream; the two cut
// splines as spline records when the fast mode is on, else the selection
// stream of the cut selection; the step-vent ID as a 32-bit count of UTF-16
// characters and the characters; the four step-vent placement vectors.
// Version 5 holds the ID as an integer, version 4 ends after the splines or
// the selection. Versions 1 to 3 hold a small block and the selection
// stream 480 bytes into the data.

#include <QCheckBox>
#include <QSlider>
#include <cmath>
#include <string>
#include <vector>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/SplineRecordUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "skins/qt/SkinFormsQt.h"
#include "view/qt/ValueEdits.h"

namespace {

// Saves and restores the intersection cut form as a versioned record and registers the form, its
// record handler and its skin access at program start. Writing gathers the content in memory and
// then emits header and content. Reading chooses the layout by version; versions above this
// constant are skipped. References from old records wait as tree positions in the _SAVEREF members
// until ResolveReferences turns them into items, so that step has to follow the reading.
constexpr uint16_t kOSplineCutBRecordVersion = 6;
// The spline records hold the head and the points, no name.
constexpr int32_t kOSplineCutBSplineVersion = 1;
// Four vectors of three 32-bit floats: 4 * 3 * 4 = 48 bytes.
constexpr size_t kOSplineCutBVectorsSize = 48;
constexpr int64_t kOSplineCutBOldSelectionAt = 480;
// Two flag bytes, two skipped bytes, two floats and three integers: 2 + 2 + 8 + 12 = 24 bytes.
constexpr int64_t kOSplineCutBOldBlockSize = 24;

TOSplineCutBFeatureForm* OSplineCutBRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOSplineCutBFeatureForm*>(item.GetData());
}

// The count is checked against what is left in the stream before memory is taken, so a damaged
// length ends in a read error and not in a huge allocation. A count of zero gives an empty result.
std::vector<uint8_t> OSplineCutBReadBytes(TStream& record, int64_t count, const char* what) {
  if (count < 0 || record.GetSize() - record.GetPosition() < count)
    throw EReadError(std::string("the intersection cut record ends before its ") + what);
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  if (count > 0) record.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void OSplineCutBReadSelection(TOSplineCutBFeatureForm& form, TStream& record) {
  TvoSelectionComponentA& selection = form.CutSelection();
  // The old selections and both model pointers are dropped first, so the loaded selection does not
  // mix with what the form held before.
  selection.ClearSelections();
  selection.IModel = nullptr;
  selection.OModel = nullptr;
  selection.LoadFromStream(record);
}

void OSplineCutBReadVectors(TOSplineCutBFeatureForm& form, TStream& record) {
  // All 48 bytes are fetched before the first vector changes; a record that is too short leaves
  // the vectors as they were. Their order must match the one used for writing.
  const std::vector<uint8_t> bytes = OSplineCutBReadBytes(record, kOSplineCutBVectorsSize, "placement vectors");
  TByteReader r(bytes);
  for (TVector3f* v : form.StepVentVectors())
    for (int k = 0; k < 3; ++k) (*v)[k] = r.ReadF32();
}

// The parts carry no offsets: each starts where the one before it ended, so the order of reads is
// the format itself.
void OSplineCutBReadCurrent(TOSplineCutBFeatureForm& form, TStream& record, uint16_t version, int64_t data) {
  record.SetPosition(data);
  // Comes first because it restores ChBoxFast, which decides whether splines or a selection
  // follow.
  ReadComponentState(form, record);
  if (form.ChBoxFast->isChecked()) {
    form.Op.BottomSpline().Clear();
    form.Op.TopSpline().Clear();
    ReadSplineFromStream(form.Op.BottomSpline(), record, kOSplineCutBSplineVersion);
    ReadSplineFromStream(form.Op.TopSpline(), record, kOSplineCutBSplineVersion);
    // A record in fast mode holds the splines but no selection, so the box is locked once they are
    // loaded.
    form.ChBoxFast->setEnabled(false);
  } else {
    OSplineCutBReadSelection(form, record);
  }
  if (version == 4) return;
  const std::vector<uint8_t> head = OSplineCutBReadBytes(record, 4, "step-vent ID");
  TByteReader h(head);
  // The same four bytes mean different things: 17 is the ID "17" in version 5, but in version 6 it
  // announces 17 UTF-16 units, or 34 bytes.
  const int32_t n = h.ReadI32();
  if (version == 5) {
    form.StepVentID = std::to_string(n);
  } else {
    if (n < 0) throw EReadError("the intersection cut record holds a negative step-vent ID length");
    // Widened before doubling, since 2 * 1,500,000,000 does not fit in 32 bits.
    const std::vector<uint8_t> units = OSplineCutBReadBytes(record, 2 * static_cast<int64_t>(n), "step-vent ID");
    std::u16string id(static_cast<size_t>(n), u'\0');
    // Low byte first: the bytes 0x41 0x00 give the letter A.
    for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    form.StepVentID = Utf16ToUtf8(id);
  }
  form.StepVent().SetStepVentID(form.StepVentID);
  // Read after the ID is set, so the vectors end up with the values from the record.
  OSplineCutBReadVectors(form, record);
}

void OSplineCutBReadOld(TOSplineCutBFeatureForm& form, TStream& record, uint16_t version, int64_t data) {
  record.SetPosition(data);
  const std::vector<uint8_t> block = OSplineCutBReadBytes(record, kOSplineCutBOldBlockSize, "settings");
  TByteReader r(block);
  form.ChBoxKeyFeature->setChecked(r.ReadU8() != 0);
  form.ChBoxShowGauge->setChecked(r.ReadU8() != 0);
  // Steps over two bytes so that the floats start at offset 4 of the block.
  r.ReadU16();
  const float drag = r.ReadF32();
  const float scale = r.ReadF32();
  const int32_t top = r.ReadI32();
  const int32_t impression = r.ReadI32();
  const int32_t keep = r.ReadI32();
  // The drag value is a fraction of the bar's maximum: 0.5 on a bar up to 100 gives 50. NaN and
  // infinity are skipped, because casting them to int is undefined.
  if (std::isfinite(drag))
    form.TBSplineDragParameter->setValue(
        static_cast<int>(std::nearbyint(static_cast<double>(drag) * form.TBSplineDragParameter->maximum())));
  if (std::isfinite(scale)) form.EditDragScaleFactor->SetValue(scale);
  // The fields are present in the block whatever the version, but count only from version 2, and
  // the keep area only from version 3. Zero means no link.
  form.refFullTopModel_SAVEREF = version >= 2 ? top : 0;
  form.refExtendedImpressionModel_SAVEREF = version >= 2 ? impression : 0;
  form.refKeepAreaTransform_SAVEREF = version >= 3 ? keep : 0;
  // Checked before the jump, so a short record fails with a clear message instead of a seek past
  // its end.
  if (record.GetSize() < data + kOSplineCutBOldSelectionAt)
    throw EReadError("the intersection cut record ends before its selection");
  record.SetPosition(data + kOSplineCutBOldSelectionAt);
  OSplineCutBReadSelection(form, record);
}

}  // namespace

void RegisterSplineCutBRecord() {
  TTreeFileKindHandler record;
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOSplineCutB);
    // Kept because the stream may already hold other records; the data position below is relative
    // to this one.
    const int64_t start = stream.GetPosition();
    TOSplineCutBFeatureForm* form = OSplineCutBRecordFormOf(item);
    // Every part goes to memory first, so that a refused entry leaves
    // nothing half written.
    TMemoryStream block;
    // An item without this form still gets a record, with version 0 and no content, which the
    // reader passes over.
    if (form) {
      try {
        WriteComponentState(*form, block);
      } catch (const EWriteError& e) {
        // Adds the item's text to the message, so the user can tell which entry of the tree
        // stopped the saving.
        throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
      }
      if (form->ChBoxFast->isChecked()) {
        WriteSplineToStream(form->Op.BottomSpline(), block, kOSplineCutBSplineVersion);
        WriteSplineToStream(form->Op.TopSpline(), block, kOSplineCutBSplineVersion);
      } else {
        form->CutSelection().SaveToStream(block);
      }
      std::vector<uint8_t> tail;
      TByteWriter w(tail);
      const std::u16string id = Utf8ToUtf16(form->StepVentID);
      // Counts UTF-16 units, not visible characters: one outside the basic plane counts as two.
      // The ID "AB" makes a tail of 4 + 4 + 48 = 56 bytes.
      w.WriteI32(static_cast<int32_t>(id.size()));
      for (char16_t c : id) w.WriteU16(static_cast<uint16_t>(c));
      for (const TVector3f* v : form->StepVentVectors())
        for (int k = 0; k < 3; ++k) w.WriteF32((*v)[k]);
      block.WriteBuffer(tail.data(), tail.size());
    }
    // The length includes the space before the data offset as well as the content.
    const auto length = static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize());
    WriteRecordHeader(stream, length, form ? kOSplineCutBRecordVersion : 0, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    stream.SetPosition(start + kTreeFileDataOffset);
    if (block.GetSize() > 0) stream.WriteBuffer(block.Memory(), block.Bytes().size());
  };
  record.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOSplineCutBFeatureForm* form = OSplineCutBRecordFormOf(item);
    const uint16_t version = FixedRecordVersion(record);
    // An unknown version or a record that is too short is no error here; the form simply keeps its
    // present settings.
    if (!form || version < 1 || version > kOSplineCutBRecordVersion || record.GetSize() < context.DataOffset()) return;
    ReadWithFormLoading(form, [&] {
      if (version >= 4)
        OSplineCutBReadCurrent(*form, record, version, context.DataOffset());
      else
        OSplineCutBReadOld(*form, record, version, context.DataOffset());
    });
  };
  record.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOSplineCutBFeatureForm* form = OSplineCutBRecordFormOf(item);
    if (!form) return;
    // Read back as tree positions.
    const int64_t refs[3] = {form->refFullTopModel_SAVEREF, form->refExtendedImpressionModel_SAVEREF,
                             form->refKeepAreaTransform_SAVEREF};
    TFeatureTreeItem* items[3] = {};
    for (int i = 0; i < 3; ++i)
      if (refs[i] > 0 && refs[i] <= INT32_MAX) items[i] = context.ItemAt(static_cast<int32_t>(refs[i]));
    form->SetReferenceLinks(items[0], items[1], items[2]);
  };
  RegisterTreeFileKind(afOSplineCutB, record);
}

void RegisterSplineCutBForm() {
  RegisterFeatureClass("TOSplineCutBFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSplineCutBFeatureForm>(document); });
  RegisterSplineCutBRecord();
  TSkinFormAccess access;
  access.Operation = [](TObject* form, const std::string& operation) {
    auto* cut = dynamic_cast<TOSplineCutBFeatureForm*>(form);
    // Just this one operation is known; false tells the caller that nothing was done.
    if (!cut || operation != "ReleaseKeepAreaTransform") return false;
    cut->ReleaseKeepAreaTransform();
    return true;
  };
  access.Placement = [](TObject* form, const TMatrix4x4f& placement) {
    auto* cut = dynamic_cast<TOSplineCutBFeatureForm*>(form);
    if (!cut) return false;
    cut->Op.PlacementTransform = placement;
    // The step vent's placement is worked out again after the new transform is in place; the other
    // order would use the old one.
    cut->RecomputeStepVentPlacement();
    return true;
  };
  SetSkinFormAccess("TOSplineCutBFeatureForm", std::move(access));
}

namespace {
const bool kOSplineCutBFeatureFormRegistered = (RegisterSplineCutBForm(), true);
}  // namespace
