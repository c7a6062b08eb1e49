// The ID tag form's feature-tree record. Version 3 is a fixed block of the
// settings, the ID text, the figure component's two placement vectors, the
// font and the locking link from the data offset H, then at the absolute
// offset 1024 the size S of the selection stream and the stream itself from
// 1028. The two placement vectors keep the view direction and the surface
// normal of the last pick. Version 2 lacks the locking link; version 1 also the font, and its
// selection stream follows its size at 768.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <string>
#include <vector>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr uint16_t kOIDTagRecordVersion = 3;
constexpr int64_t kOIDTagSelectionSizeAt = 1024;
constexpr int64_t kOIDTagVersion1SelectionSizeAt = 768;
// A text field takes one length byte and 255 characters, 256 bytes whatever the text holds, so the
// fields behind it keep fixed places.
constexpr size_t kOIDTagShortString = 256;

TOIDTagFeatureForm* OIDTagRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOIDTagFeatureForm*>(item.GetData());
}

// The text may take at most 255 bytes here: the padding is 255 minus its size, unsigned, and would
// wrap to a huge count for a longer one. "AB12" gives the byte 4, four characters and 251 zeros.
void WriteOIDTagShortString(TByteWriter& w, const std::string& text) {
  const std::string bytes = ShortStringFieldText(text);
  w.WriteU8(static_cast<uint8_t>(bytes.size()));
  w.WriteString(bytes);
  w.WriteZeros(kOIDTagShortString - 1 - bytes.size());
}

// Takes all 256 bytes whatever the length byte says, so the reader stands at the next field
// afterwards. The text is cut to its length before the conversion, since one Cp1252 byte can
// become several UTF-8 bytes.
std::string ReadOIDTagShortString(TByteReader& r) {
  const uint8_t length = r.ReadU8();
  std::string bytes(kOIDTagShortString - 1, '\0');
  for (char& c : bytes) c = static_cast<char>(r.ReadU8());
  return Cp1252ToUtf8(std::string_view(bytes).substr(0, length));
}

// The fields from H, in table order, up to the locking link.
std::vector<uint8_t> OIDTagFields(TOIDTagFeatureForm& form, const TTreeFileWriteContext& context) {
  // ReadOIDTagFields takes the values back in this same order and width, with nothing between them
  // to tell them apart, so a change here needs the same change there. The fields through the
  // placement vectors take 332 bytes, the font 278 and the locking link 4: 614 in all, which must
  // fit between H and 1024.
  std::vector<uint8_t> block;
  TByteWriter w(block);
  for (QCheckBox* b : {form.ChBoxKeyFeature, form.ChBoxShowGauge, form.ChBoxOnlySelected})
    w.WriteU8(b->isChecked() ? 1 : 0);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           form.RadioBtnTrough, form.RadioBtnPositiveStamp, form.RadioBtnNegativeStamp, form.ChBoxSurfaceNormal})
    w.WriteU8(b->isChecked() ? 1 : 0);
  for (TPBSuperSpin* e : {form.PBSSExtraLength, form.PBSSThickness, form.PBSSStickHeight, form.PBSSPlateHeight,
                          form.PBSSTransitionLength})
    w.WriteF32(static_cast<float>(e->GetValue()));
  w.WriteI32(form.SpinEditSubDivisionText->GetValue());
  w.WriteF32(static_cast<float>(form.SpinEditTextDepth->GetValue()));
  w.WriteI32(form.SpinEditFontLayers->GetValue());
  w.WriteU8(form.ChBoxTransformation->isChecked() ? 1 : 0);
  w.WriteF32(static_cast<float>(form.PBSSRotation->GetValue()));
  w.WriteF32(static_cast<float>(form.PBSSOffset->GetValue()));
  // A link is stored as the number the context gives its tree item; on reading, ResolveParkedLinks
  // takes 0 and below as no link.
  w.WriteI32(context.ReferenceOf(form.TemplateItem()));
  WriteOIDTagShortString(w, form.EditText->text().toStdString());
  // The two placement vectors: the view direction and the surface normal
  // of the last pick, from which the tag's up direction is taken, so that a
  // reopened tree builds the same tag.
  for (const TVector3f& v : {form.ViewDirection, form.SurfaceNormal})
    for (int k = 0; k < 3; ++k) w.WriteF32(v[k]);
  const TIDTagFont& font = form.GetTagFont();
  w.WriteI16(font.Charset);
  w.WriteI32(font.Color);
  w.WriteI32(font.Height);
  WriteOIDTagShortString(w, font.Name);
  w.WriteI32(font.PixelsPerInch);
  for (bool style : {font.Bold, font.Italic, font.Underline, font.StrikeOut}) w.WriteU8(style ? 1 : 0);
  w.WriteI32(font.Size);
  w.WriteI32(context.ReferenceOf(form.LockingItem()));
  return block;
}

void ReadOIDTagFields(TOIDTagFeatureForm& form, TByteReader& r, uint16_t version) {
  for (QCheckBox* b : {form.ChBoxKeyFeature, form.ChBoxShowGauge, form.ChBoxOnlySelected}) b->setChecked(r.ReadU8());
  // The three radio buttons exclude each other, and Qt ignores setChecked(false) on the checked
  // one. So the stored 1 moves the mark: with 0, 1, 0 Trough stays checked at the first byte and
  // is cleared when the second checks Positive Stamp.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           form.RadioBtnTrough, form.RadioBtnPositiveStamp, form.RadioBtnNegativeStamp, form.ChBoxSurfaceNormal})
    b->setChecked(r.ReadU8() != 0);
  for (TPBSuperSpin* e : {form.PBSSExtraLength, form.PBSSThickness, form.PBSSStickHeight, form.PBSSPlateHeight,
                          form.PBSSTransitionLength})
    e->SetValue(r.ReadF32());
  form.SpinEditSubDivisionText->SetValue(r.ReadI32());
  form.SpinEditTextDepth->SetValue(r.ReadF32());
  form.SpinEditFontLayers->SetValue(r.ReadI32());
  form.ChBoxTransformation->setChecked(r.ReadU8() != 0);
  form.PBSSRotation->SetValue(r.ReadF32());
  form.PBSSOffset->SetValue(r.ReadF32());
  // setChecked does not emit clicked, so FieldChangeAndRebuild does not run here and the three
  // controls that depend on the check box are switched by hand.
  const bool automatic = form.ChBoxTransformation->isChecked();
  form.ListBoxTransformationReference->setEnabled(automatic);
  form.PBSSRotation->setEnabled(automatic);
  form.PBSSOffset->setEnabled(automatic);
  // The number is parked, not linked: ResolveParkedLinks looks up the tree item in a later step.
  form.ParkedTemplate = r.ReadI32();
  form.EditText->setText(QString::fromStdString(ReadOIDTagShortString(r)));
  for (TVector3f* v : {&form.ViewDirection, &form.SurfaceNormal})
    for (int k = 0; k < 3; ++k) (*v)[k] = r.ReadF32();
  // A version 1 record leaves the form with the font it already has.
  if (version < 2) return;
  TIDTagFont font;
  font.Charset = r.ReadI16();
  font.Color = r.ReadI32();
  font.Height = r.ReadI32();
  font.Name = ReadOIDTagShortString(r);
  font.PixelsPerInch = r.ReadI32();
  // Style 0, then each set byte adds its style.
  bool* styles[4] = {&font.Bold, &font.Italic, &font.Underline, &font.StrikeOut};
  for (bool* style : styles) *style = r.ReadU8() != 0;
  font.Size = r.ReadI32();
  form.SetTagFont(font);
  if (version >= 3) form.ParkedLocking = r.ReadI32();
}

void ReadOIDTagSelection(TOIDTagFeatureForm& form, TStream& record, int64_t sizeAt) {
  // The old picks go first, so a record that fails a check below leaves the form with none.
  form.Selection().ClearSelections();
  if (record.GetSize() < sizeAt + 4) throw EReadError("the ID tag record ends before its selection");
  record.SetPosition(sizeAt);
  uint8_t sizeBytes[4] = {};
  record.ReadBuffer(sizeBytes, 4);
  // Lowest byte first: 2C 01 00 00 is 300. The step through uint32_t keeps a set top bit from
  // making the size negative, so FF FF FF FF becomes 4294967295 and fails the check below before
  // any memory is taken for it.
  const int64_t size = static_cast<int64_t>(
      static_cast<uint32_t>(sizeBytes[0] | sizeBytes[1] << 8 | sizeBytes[2] << 16 | sizeBytes[3] << 24));
  if (size > record.GetSize() - record.GetPosition())
    throw EReadError("the ID tag record's selection of " + std::to_string(size) + " bytes does not fit the record");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) record.ReadBuffer(bytes.data(), bytes.size());
  TMemoryStream stream(std::move(bytes));
  form.Selection().IModel = nullptr;
  form.Selection().OModel = &form.PickModel();
  if (size > 0) form.Selection().LoadFromStream(stream);
  form.BtnClear->setEnabled(form.PickCount() > 0);
}

}  // namespace

void RegisterIDTagRecord() {
  TTreeFileKindHandler record;
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOIDTag);
    const int64_t start = stream.GetPosition();
    TOIDTagFeatureForm* form = OIDTagRecordFormOf(item);
    // An item without this form still gets a record: a bare header with version 0, which Read
    // passes over. The stream is left at the record's stated end.
    if (!form) {
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code ? code->KindCode : 0,
                        code ? code->Group : 0);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    const std::vector<uint8_t> fields = OIDTagFields(*form, context);
    TMemoryStream selection;
    form->Selection().SaveToStream(selection);
    const std::vector<uint8_t>& stored = selection.Bytes();
    std::vector<uint8_t> tail;
    TByteWriter w(tail);
    w.WriteU32(static_cast<uint32_t>(stored.size()));
    w.WriteBytes(stored.data(), stored.size());
    // The length counts from the record's start. A selection of 500 bytes gives 1024 + 4 + 500 =
    // 1528.
    const auto length = static_cast<uint32_t>(kOIDTagSelectionSizeAt + tail.size());
    WriteRecordHeader(stream, length, kOIDTagRecordVersion, code ? code->KindCode : 0, code ? code->Group : 0);
    // Zeros fill the space from the last field up to 1024. The copy below checks no bound, so the
    // fields must not outgrow this block.
    std::vector<uint8_t> block(static_cast<size_t>(kOIDTagSelectionSizeAt - kTreeFileDataOffset), 0);
    std::copy(fields.begin(), fields.end(), block.begin());
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(block.data(), block.size());
    stream.WriteBuffer(tail.data(), tail.size());
  };
  record.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOIDTagFeatureForm* form = OIDTagRecordFormOf(item);
    const uint16_t version = FixedRecordVersion(record);
    // Version 0 and versions above the current one leave the form as it is.
    if (!form || version < 1 || version > kOIDTagRecordVersion) return;
    const int64_t h = context.DataOffset();
    const int64_t sizeAt = version == 1 ? kOIDTagVersion1SelectionSizeAt : kOIDTagSelectionSizeAt;
    if (record.GetSize() < sizeAt) throw EReadError("the ID tag record is too short for its version");
    std::vector<uint8_t> fields(static_cast<size_t>(sizeAt - h));
    record.SetPosition(h);
    record.ReadBuffer(fields.data(), fields.size());
    ReadWithFormLoading(form, [&] {
      TByteReader r(fields);
      ReadOIDTagFields(*form, r, version);
      ReadOIDTagSelection(*form, record, sizeAt);
    });
  };
  // Runs apart from Read because a link may point to an item that is read later than this one.
  record.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOIDTagFeatureForm* form = OIDTagRecordFormOf(item)) form->ResolveParkedLinks(context);
  };
  RegisterTreeFileKind(afOIDTag, record);
}

void RegisterIDTagForm() {
  RegisterFeatureClass("TOIDTagFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOIDTagFeatureForm>(document); });
  RegisterIDTagRecord();
}

namespace {
// The comma expression lets a void call initialise a constant, so the registration runs during
// static initialisation. The language sets no order between source files there, so nothing called
// here may count on another file's statics.
const bool kOIDTagFeatureFormRegistered = (RegisterIDTagForm(), true);
}  // namespace
