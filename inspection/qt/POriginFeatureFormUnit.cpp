/*
 * Holds the display settings of the coordinate axes at the origin twice: as controls the user
 * edits, and as fields that the document reads through IOriginAxes. TakeControls copies controls
 * to fields, in the constructor and through BtnApplyClick on OK. The setters go the other way,
 * changing a field and then its control, and the tree-file record restores a saved node through
 * them. The class and its record are registered during static initialisation.
 */
#include "inspection/qt/POriginFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "inspection/qt/PresentationFormFieldsUnit.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TPOriginFeatureForm);

namespace {}  // namespace

TPOriginFeatureForm::TPOriginFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Origin feature"));
  auto* layout = new QVBoxLayout(PanelSettings);
  auto* type = new QGroupBox(QStringLiteral(" Type "), PanelSettings);
  auto* typeRows = new QVBoxLayout(type);
  ChBoxColoredArrows = NewCheckBox(type, "ChBoxColoredArrows", "Coloured arrows", true);
  ChBoxShowText = NewCheckBox(type, "ChBoxShowText", "Show text", true);
  typeRows->addWidget(ChBoxColoredArrows);
  typeRows->addWidget(ChBoxShowText);
  layout->addWidget(type);
  auto* size = new QGroupBox(QStringLiteral(" Size "), PanelSettings);
  auto* sizeRows = new QGridLayout(size);
  EditArrowLength = NewLimitedNumEdit(size, "EditArrowLength", 10, 50, 1);
  EditHeadLength = NewLimitedNumEdit(size, "EditHeadLength", 1.6, 20, 1);
  EditHeadWidth = NewLimitedNumEdit(size, "EditHeadWidth", 0.5, 10, -1);
  const std::pair<const char*, TPBNumEdit*> rows[] = {
      {"Arrow length", EditArrowLength}, {"Head length", EditHeadLength}, {"Head width", EditHeadWidth}};
  int row = 0;
  for (const auto& [caption, edit] : rows) {
    sizeRows->addWidget(new QLabel(QString::fromLatin1(caption), size), row, 0);
    sizeRows->addWidget(edit, row, 1);
    ++row;
  }
  layout->addWidget(size);
  layout->addStretch(1);
  // Must come after all five controls exist, since it reads each of them. From here on the fields
  // equal what the form shows, for example 1.6 as a float for the head length.
  TakeControls();
  // Apply is bound to nothing: only OK takes the edits.
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TPOriginFeatureForm::TakeControls() {
  FColoredArrows = ChBoxColoredArrows->isChecked();
  FShowText = ChBoxShowText->isChecked();
  FArrowLength = static_cast<float>(EditArrowLength->GetValue());
  FHeadLength = static_cast<float>(EditHeadLength->GetValue());
  FHeadWidth = static_cast<float>(EditHeadWidth->GetValue());
}

// The setters only store and show; none of them redraws, so a caller that wants the change on
// screen must ask for it.
void TPOriginFeatureForm::SetColoredArrows(bool value) {
  if (value == FColoredArrows) return;
  FColoredArrows = value;
  ChBoxColoredArrows->setChecked(value);
}

void TPOriginFeatureForm::SetShowText(bool value) {
  if (value == FShowText) return;
  FShowText = value;
  ChBoxShowText->setChecked(value);
}

// The comparison is exact. The field keeps the value as passed until the next TakeControls reads
// the control back.
void TPOriginFeatureForm::SetArrowLength(float value) {
  if (value == FArrowLength) return;
  FArrowLength = value;
  EditArrowLength->SetValue(value);
}

void TPOriginFeatureForm::SetHeadLength(float value) {
  if (value == FHeadLength) return;
  FHeadLength = value;
  EditHeadLength->SetValue(value);
}

void TPOriginFeatureForm::SetHeadWidth(float value) {
  if (value == FHeadWidth) return;
  FHeadWidth = value;
  EditHeadWidth->SetValue(value);
}

// The fields are taken before the redraw because the document draws from the fields, not from the
// controls.
void TPOriginFeatureForm::BtnApplyClick() {
  TakeControls();
  Redraw();
}

void TPOriginFeatureForm::BtnOKClick() {
  BtnApplyClick();
  hide();
}

// Skips TakeControls, so the values in force and the drawn axes stay as they were.
void TPOriginFeatureForm::BtnCancelClick() { hide(); }

void TPOriginFeatureForm::Redraw() {
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

// ---- Tree-file record

namespace {

// Size of the whole record in bytes. The fields below use offsets 0 to 15 of it.
constexpr int32_t kOriginBlockSize = 96;

// Describes the record by byte offset: three flags at 0, 1 and 2, then three four-byte floats at
// 4, 8 and 12, with byte 3 assigned to no field. Values travel as doubles, so flags become 1.0 or
// 0.0 and any non-zero value reads as true. The offsets are the file format; moving one would
// misread trees already saved.
TTreeFileKindHandler OriginFormRecord() {
  using T = TFixedFieldType;
  using F = TPOriginFeatureForm;
  TFixedRecordLayout layout;
  layout.Kind = afPOrigin;
  layout.BlockSize = kOriginBlockSize;
  layout.Fields = {
      SetterField<F>(
          0, T::Bool, [](F& f) { return f.GetFeatureVisible() ? 1.0 : 0.0; },
          [](F& f, double v) { f.SetVisible(v != 0); }),
      SetterField<F>(
          1, T::Bool, [](F& f) { return f.GetColoredArrows() ? 1.0 : 0.0; },
          [](F& f, double v) { f.SetColoredArrows(v != 0); }),
      SetterField<F>(
          2, T::Bool, [](F& f) { return f.GetShowText() ? 1.0 : 0.0; }, [](F& f, double v) { f.SetShowText(v != 0); }),
      SetterField<F>(
          4, T::Single, [](F& f) { return f.GetArrowLength(); }, [](F& f, double v) { f.SetArrowLength(float(v)); }),
      SetterField<F>(
          8, T::Single, [](F& f) { return f.GetHeadLength(); }, [](F& f, double v) { f.SetHeadLength(float(v)); }),
      SetterField<F>(
          12, T::Single, [](F& f) { return f.GetHeadWidth(); }, [](F& f, double v) { f.SetHeadWidth(float(v)); })};
  return FixedRecord(layout);
}

}  // namespace

void RegisterOriginForm() {
  RegisterFeatureClass("TPOriginFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPOriginFeatureForm>(document); });
  RegisterTreeFileKind(afPOrigin, OriginFormRecord());
}

namespace {
// The comma expression runs the registration while statics are initialised and yields true just to
// have a value to store.
const bool kOriginRegistered = (RegisterOriginForm(), true);
}  // namespace
