/*
 * Maps the model node and the file, copy, new-model and shape sources to their feature-tree
 * records, and registers the form classes that the document's factory builds by name. Most
 * builders fill a TFixedRecordLayout with byte offsets plus Get and Set callbacks, and FixedRecord
 * turns it into a handler; ControlField ties an offset to a form control by the control's name.
 * Callbacks find their form or model with dynamic_cast on the tree item's data and do nothing when
 * the type does not match. Offsets, field widths and the order of tail items are the file format,
 * so a change to one side of a read and write pair breaks stored files.
 */
#include "features/qt/PartSourceRecordsUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "features/qt/SShapeFeatureFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

// The block sizes leave room behind the last field of each layout: the model's fields end at byte
// 11 of 224, the file source's at 258 of 288, the copy's at 5 of 480.
constexpr int32_t kModelBlockSize = 224;
constexpr int32_t kFileBlockSize = 288;
constexpr int32_t kCopyBlockSize = 480;
// Longest text a one-byte length can describe. With the length byte the name takes bytes 0 to 255,
// which is why the file record's check boxes start at 256.
constexpr size_t kFileNameField = 255;

// A node can hold its model through the form interface or through the feature object, so both are
// tried in turn. The result is null for other items, and for a node that has no model; callers
// must test it.
TSysModel* ModelOf(TFeatureTreeItem& item) {
  if (auto* node = dynamic_cast<IModelNodeForm*>(item.GetData())) return node->GetNodeModel();
  if (auto* node = dynamic_cast<TPModelFeature*>(item.GetData())) return node->GetModel();
  return nullptr;
}

// A model attribute byte of the record's twelve: written from and read into
// the node's model.
TFixedField ModelByte(int32_t offset, uint8_t TSysModel::*attribute) {
  // The member pointer is captured by value, so one pair of callbacks serves whichever attribute
  // the caller names and stays valid after this function returns.
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Byte;
  field.Get = [attribute](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    // Without a model the value keeps its default and a field is still produced, so the later
    // offsets do not shift.
    if (TSysModel* model = ModelOf(item)) value.Int = model->*attribute;
    return value;
  };
  field.Set = [attribute](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    // Only the low eight bits are kept: a value of 300 would be stored as 44.
    if (TSysModel* model = ModelOf(item)) model->*attribute = static_cast<uint8_t>(value.Int);
  };
  return field;
}

// Shared by the model form's record and the model object's record, so an offset changed here moves
// in both. The colour takes bytes 0 to 3 and the single-byte attributes follow without gaps from 4
// to 10.
std::vector<TFixedField> ModelAttributeFields() {
  TFixedField color;
  color.Offset = 0;
  color.Type = TFixedFieldType::Int32;
  color.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    // The colour passes through a signed 32-bit value with its bits unchanged: 0xFF000000 is
    // written as -16777216, and the cast in Set turns that back into 0xFF000000.
    if (TSysModel* model = ModelOf(item)) value.Int = static_cast<int32_t>(model->Color);
    return value;
  };
  color.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TSysModel* model = ModelOf(item)) model->Color = static_cast<uint32_t>(value.Int);
  };
  return {color,
          ModelByte(4, &TSysModel::ColorFlags),
          ModelByte(5, &TSysModel::SmoothAngle),
          ModelByte(6, &TSysModel::TransparencyLevel),
          ModelByte(7, &TSysModel::EdgeLineWidth),
          ModelByte(8, &TSysModel::BoundaryLineWidth),
          ModelByte(9, &TSysModel::PointSize),
          ModelByte(10, &TSysModel::DisplayFlags)};
}

TTreeFileKindHandler ModelFormRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afPModel;
  layout.BlockSize = kModelBlockSize;
  layout.Fields = ModelAttributeFields();
  // The fields are set straight on the model, past the form's controls. The form therefore has to
  // reload its controls once the whole record is read, or it would go on showing the earlier
  // settings.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (auto* form = dynamic_cast<TPFacetmodelFeatureForm*>(item.GetData())) form->GetSettingsFromModel();
  };
  return FixedRecord(layout);
}

// Holds the same attributes as the form's record but sets no block size and writes version 0. It
// needs no AfterRead step here, because its callbacks work on the model itself.
TTreeFileKindHandler ModelObjectRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afPModelFeature;
  layout.WriteVersion = 0;
  layout.Fields = ModelAttributeFields();
  return FixedRecord(layout);
}

// One layout serves the three file source kinds; only the kind differs. The name callbacks cast to
// TSFileFeatureForm, so a form used with these kinds must derive from it for its name to be
// stored.
TTreeFileKindHandler FileFormRecord(TAssyFeature kind) {
  TFixedRecordLayout layout;
  layout.Kind = kind;
  layout.BlockSize = kFileBlockSize;
  const TFixedField swap = ControlField(256, TFixedFieldType::Bool, "ChBoxSwapNormals");
  const TFixedField centre = ControlField(257, TFixedFieldType::Bool, "ChBoxBringToCenter");
  TFixedField name;
  name.Offset = 0;
  name.Type = TFixedFieldType::Text;
  name.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (auto* form = dynamic_cast<TSFileFeatureForm*>(item.GetData())) value.Text = form->GetFileName();
    return value;
  };
  name.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (auto* form = dynamic_cast<TSFileFeatureForm*>(item.GetData())) form->SetFileName(value.Text);
  };
  // The check boxes go first, then the name.
  layout.Fields = {swap, centre, name};
  // Warns before a name is cut, but does not stop the write. Both tests must hold: a name of
  // exactly 255 bytes fills the field yet fails the second test, and a name whose UTF-8 form
  // exceeds 255 bytes gives no warning if its field text is shorter than that.
  layout.BeforeWrite = [](TFeatureTreeItem& item) {
    auto* form = dynamic_cast<TSFileFeatureForm*>(item.GetData());
    if (form && ShortStringFieldText(form->GetFileName()).size() >= kFileNameField &&
        form->GetFileName().size() > kFileNameField)
      ShowWarning(Format("The file name of \"%s\" is longer than 255 characters and is saved cut: %s",
                         {item.GetText(), form->GetFileName()}));
  };
  return FixedRecord(layout);
}

// Writes version 2 and accepts versions 1 and 2. The link to the base model is stored as a number
// and restored in two steps, first parked on the form and later resolved to a tree item.
TTreeFileKindHandler CopyFormRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afSCopy;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.BlockSize = kCopyBlockSize;
  TFixedField link;
  link.Offset = 0;
  link.Type = TFixedFieldType::Int32;
  link.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (auto* form = dynamic_cast<TSCopyFeatureForm*>(item.GetData()))
      value.Int = context.ReferenceOf(form->LinkedItem());
    return value;
  };
  // Set receives no read context and so cannot turn the number into an item. It parks the number
  // on the form until ResolveReferences runs.
  link.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (auto* form = dynamic_cast<TSCopyFeatureForm*>(item.GetData()))
      form->ParkedReference = static_cast<int32_t>(value.Int);
  };
  const TFixedField clear = ControlField(4, TFixedFieldType::Bool, "ChBoxClearRefModel", 2);
  layout.Fields = {link, clear};
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TSCopyFeatureForm*>(item.GetData());
    if (!form) return;
    const int32_t reference = form->ParkedReference;
    // The parked number is taken and cleared before linking, so a second pass finds 0 and does
    // nothing. Zero stands for no link.
    form->ParkedReference = 0;
    if (reference != 0) form->AddFeatureLink(context.ItemAt(reference));
  };
  return FixedRecord(layout);
}

// The shape source's variable part starts here, behind its fixed fields.
constexpr int64_t kShapeTailOffset = 512;
// One length byte plus 255 bytes of text.
constexpr size_t kShortString = 256;

// Appends one slot of 256 bytes whatever the text's length: "abc" gives 3, the three letters and
// 252 zeros. The field text must not exceed 255 bytes, since a longer one would wrap the length
// byte and run past the slot.
void PutShortString(std::vector<uint8_t>& bytes, const std::string& text) {
  const std::string field = ShortStringFieldText(text);
  const size_t at = bytes.size();
  bytes.resize(at + kShortString, 0);
  bytes[at] = static_cast<uint8_t>(field.size());
  std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

// Consumes the full 256 bytes even for a short text, which keeps the stream aligned on the next
// slot. A length byte is at most 255, so the view cannot leave the buffer; bytes behind the stated
// length are ignored.
std::string TakeShortString(TStream& record) {
  uint8_t field[kShortString];
  record.ReadBuffer(field, kShortString);
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), field[0]));
}

// The fixed fields are packed without alignment: the fillet flag at 20 takes one byte and the
// radius follows at 21. The last one ends at 92, well before the tail at 512. The extension is
// packed the same way, its last field at 34 ending at 38, the size passed to FieldsExtension; a
// field added there has to raise that size.
TTreeFileKindHandler ShapeFormRecord() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.Kind = afSShape;
  layout.Fields = {ControlField(0, T::Int32, "ComboBoxType"),
                   ControlField(4, T::Single, "EditCylinderHeight"),
                   ControlField(8, T::Int32, "EditCylinderSlices"),
                   ControlField(12, T::Single, "EditCylinderTopDiameter"),
                   ControlField(16, T::Single, "EditCylinderBottomDiameter"),
                   ControlField(20, T::Bool, "ChBoxCylinderFillet"),
                   ControlField(21, T::Single, "EditCylinderFilletRadius"),
                   ControlField(25, T::Single, "EditCylinderMaxDeviationCylinder"),
                   ControlField(29, T::Single, "EditSplineCylinderDiameter"),
                   ControlField(33, T::Single, "EditSplinePointDistance"),
                   ControlField(37, T::Single, "EditFigureExtrudeX"),
                   ControlField(41, T::Single, "EditFigureExtrudeY"),
                   ControlField(45, T::Single, "EditFigureExtrudeZ"),
                   ControlField(49, T::Single, "EditFigureOffsetX"),
                   ControlField(53, T::Single, "EditFigureOffsetY"),
                   ControlField(57, T::Single, "EditFigureOffsetZ"),
                   ControlField(61, T::Single, "SpinEditFigureHeight"),
                   ControlField(65, T::Int32, "SpinEditFigureLayers"),
                   ControlField(69, T::Bool, "ChBoxRefineInput"),
                   ControlField(70, T::Int32, "SpinEditRefineNumber"),
                   ControlField(74, T::Bool, "ChBoxCloseTop"),
                   ControlField(75, T::Bool, "ChBoxCloseBottom"),
                   ControlField(76, T::Int32, "SpinEditSubDivisionText"),
                   ControlField(80, T::Single, "SpinEditFontHeight"),
                   ControlField(84, T::Int32, "SpinEditFontLayers"),
                   ControlField(88, T::Single, "SpinEditFontSize")};
  layout.TailOffset = kShapeTailOffset;
  // The memo's line count and lines, then the text and the font's name.
  layout.WriteTail = [](TFeatureTreeItem& item) {
    // Starts with a line count of zero, which is also what is returned when the item holds no
    // shape form.
    std::vector<uint8_t> bytes(4, 0);
    auto* form = dynamic_cast<TSShapeFeatureForm*>(item.GetData());
    if (!form) return bytes;
    const std::vector<std::string> lines = form->PolygonLines();
    const auto count = static_cast<uint32_t>(lines.size());
    // The count goes out lowest byte first, independent of the machine: 300 becomes 44, 1, 0, 0.
    // Three lines make a tail of 4 + 5 * 256 = 1284 bytes, counting the two texts behind them.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = static_cast<uint8_t>(count >> (8 * i));
    for (const std::string& line : lines) PutShortString(bytes, line);
    PutShortString(bytes, form->EditText->text().toStdString());
    PutShortString(bytes, form->ComboBoxFont->currentText().toStdString());
    return bytes;
  };
  layout.ReadTail = [](TStream& record, TFeatureTreeItem& item) {
    auto* form = dynamic_cast<TSShapeFeatureForm*>(item.GetData());
    if (!form) return;
    uint8_t b[4];
    record.ReadBuffer(b, 4);
    // The top byte is widened to unsigned before the shift so that it does not shift into the sign
    // bit of an int. A stored count of 0x80000000 or more comes out negative and is rejected
    // below.
    const auto count = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    // The lines and the two texts behind them must lie inside the record.
    if (count < 0 || (static_cast<int64_t>(count) + 2) * int64_t{kShortString} > record.Remaining())
      throw EReadError(Format("the shape's polygon line count %d does not fit its record", {count}));
    std::vector<std::string> lines;
    for (int32_t i = 0; i < count; ++i) lines.push_back(TakeShortString(record));
    form->SetPolygonLines(lines);
    // The edit text comes before the font name, in the order WriteTail puts them. On a combo box
    // that is not editable, a font name missing from its list leaves the current choice as it is.
    form->EditText->setText(QString::fromStdString(TakeShortString(record)));
    form->ComboBoxFont->setCurrentText(QString::fromStdString(TakeShortString(record)));
  };
  // Version 1 holds neither the tube's self-intersection options nor the
  // implicit shapes' settings: they follow the font's name in an extension,
  // which readers of version 1 step over.
  layout.Extension = FieldsExtension(
      1, 38,
      {ControlField(0, T::Bool, "ChBoxMinimizeSelfIntersection"), ControlField(1, T::Single, "EditMinSearchAngle"),
       ControlField(5, T::Bool, "ChBoxSkipBoundaryFacets"), ControlField(6, T::Single, "EditSphereRadius"),
       ControlField(10, T::Single, "EditSphereSampleDist"), ControlField(14, T::Single, "EditPeakSamplingDist"),
       ControlField(18, T::Single, "EditToruSampleDist"), ControlField(22, T::Single, "EditTorusInnerRadius"),
       ControlField(26, T::Single, "EditTorusOuterRadius"), ControlField(30, T::Single, "EditBlendCylSampleDist"),
       ControlField(34, T::Single, "EditBlendCylFactor")});
  return FixedRecord(layout);
}

// TForm must be constructible from the document alone, its other constructor parameters having
// defaults. The factory hands the new form to its caller through a unique_ptr.
template <class TForm>
void RegisterForm(const char* className) {
  RegisterFeatureClass(className, [](TAssyForm* document) { return std::make_unique<TForm>(document); });
}

}  // namespace

// Pairs form classes with names and feature kinds with record handlers. The kind passed to
// RegisterTreeFileKind repeats the one inside the layout, so the two must be kept equal. The
// new-model source has no fixed layout here and uses a component state record instead.
void RegisterPartAndSourceForms() {
  RegisterForm<TPFacetmodelFeatureForm>("TPFacetmodelFeatureForm");
  RegisterForm<TSFileFeatureForm>("TSFileFeatureForm");
  RegisterForm<TSInputFileFeatureForm>("TSInputFileFeatureForm");
  RegisterForm<TSReferenceFileFeatureForm>("TSReferenceFileFeatureForm");
  RegisterForm<TSCopyFeatureForm>("TSCopyFeatureForm");
  RegisterForm<TSNewModelFeatureForm>("TSNewModelFeatureForm");
  RegisterForm<TSShapeFeatureForm>("TSShapeFeatureForm");
  RegisterTreeFileKind(afPModel, ModelFormRecord());
  RegisterTreeFileKind(afPModelFeature, ModelObjectRecord());
  for (TAssyFeature kind : {afSFile, afSInputFile, afSReferenceFile}) RegisterTreeFileKind(kind, FileFormRecord(kind));
  RegisterTreeFileKind(afSCopy, CopyFormRecord());
  RegisterTreeFileKind(afSNewModel, ComponentStateRecord(afSNewModel, 1));
  RegisterTreeFileKind(afSShape, ShapeFormRecord());
}
