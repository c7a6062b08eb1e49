/*
 * Two feature editors that move values between edits and a feature: one for a texture's new size,
 * one for the millimetres a pixel covers. GetSettingsFromFeature fills the edits while
 * FLoadingSettings is set, and CopySettingsToFeature does nothing during that time, so a
 * half-filled form does not write back. The size editor also lets the feature derive its new size,
 * either on loading or when Automatic is clicked. Both editors are registered by a static
 * initialiser at the end.
 */
#include "editing/qt/OTextureFeatureBaseFormsUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "editing/OReduceTextureSizeFeatureUnit.h"
#include "editing/OTavorApplyTextureFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr double kLargestSide = 1e6;

// A read-only edit may show 0, for instance before any size is known, while an editable one starts
// its range at 1 so that a side of no pixels cannot be entered.
TPBNumEdit* SizeEdit(QWidget* parent, const char* name, bool readOnly) {
  TPBNumEdit* edit = NewRangeEdit<TPBNumEdit>(parent, name, readOnly ? 0 : 1, kLargestSide, 0, 0);
  edit->setReadOnly(readOnly);
  return edit;
}

}  // namespace

// ---- Reduce texture size

TOReduceTextureSizeFeatureBaseForm::TOReduceTextureSizeFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Reduce texture size"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* grid = new QGridLayout(ClientPanel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(NewLabel(ClientPanel, "lblWidth", "Width"), 0, 1);
  grid->addWidget(NewLabel(ClientPanel, "lblHeight", "Height"), 0, 2);
  // The edits are passed as references to the member pointers, so each call creates a labelled row
  // and also fills in the two members that the other methods use.
  const auto row = [this, grid](int r, const char* labelName, const char* caption, TPBNumEdit*& width,
                                const char* widthName, TPBNumEdit*& height, const char* heightName, bool readOnly) {
    grid->addWidget(NewLabel(ClientPanel, labelName, caption), r, 0);
    width = SizeEdit(ClientPanel, widthName, readOnly);
    height = SizeEdit(ClientPanel, heightName, readOnly);
    grid->addWidget(width, r, 1);
    grid->addWidget(height, r, 2);
  };
  row(1, "lblCurrentSize", "Current size", editCurrentWidth, "editCurrentWidth", editCurrentHeight, "editCurrentHeight",
      true);
  row(2, "lblUsedSize", "Used size", editUsedWidth, "editUsedWidth", editUsedHeight, "editUsedHeight", true);
  row(3, "lblNewSize", "New size", editNewWidth, "editNewWidth", editNewHeight, "editNewHeight", false);
  chboxAutomatic = NewCheckBox(ClientPanel, "chboxAutomatic", "Automatic", true);
  grid->addWidget(chboxAutomatic, 4, 1, 1, 2);
  EnableApplyOnChange(this, {editNewWidth, editNewHeight});
  // QCheckBox emits clicked for the user's action but not for setChecked, so loading the settings
  // neither runs this handler nor enables Apply through it.
  connect(chboxAutomatic, &QCheckBox::clicked, this, [this] {
    chboxAutomaticClick();
    SetApplyEnabled(true);
  });
}

TOReduceTextureSizeFeature* TOReduceTextureSizeFeatureBaseForm::Feature() const {
  // Null when there is no feature or it is of another class; the callers test for that.
  return dynamic_cast<TOReduceTextureSizeFeature*>(GetFeature());
}

void TOReduceTextureSizeFeatureBaseForm::ShowNewSize() {
  TOReduceTextureSizeFeature* f = Feature();
  // The old flag is put back at the end instead of being cleared, because GetSettingsFromFeature
  // calls this in the middle of its own loading and still has edits to fill afterwards.
  const bool loading = FLoadingSettings;
  FLoadingSettings = true;
  if (f) {
    editNewWidth->SetValue(f->NewTextureWidth);
    editNewHeight->SetValue(f->NewTextureHeight);
  }
  EnableEdit(editNewWidth, !chboxAutomatic->isChecked());
  EnableEdit(editNewHeight, !chboxAutomatic->isChecked());
  FLoadingSettings = loading;
}

void TOReduceTextureSizeFeatureBaseForm::chboxAutomaticClick() {
  TOReduceTextureSizeFeature* f = Feature();
  // Clearing the box derives nothing: the edits open for typing with the size the feature already
  // holds.
  if (f && chboxAutomatic->isChecked()) f->AutomaticTextureSize();
  ShowNewSize();
}

void TOReduceTextureSizeFeatureBaseForm::CopySettingsToFeature() {
  TOReduceTextureSizeFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->AutomaticSize = chboxAutomatic->isChecked();
  // Rounds to the nearest whole pixel before the cast, which by itself would cut off the fraction:
  // 511.6 becomes 512, not 511.
  f->NewTextureWidth = static_cast<int32_t>(std::nearbyint(editNewWidth->GetValue()));
  f->NewTextureHeight = static_cast<int32_t>(std::nearbyint(editNewHeight->GetValue()));
}

void TOReduceTextureSizeFeatureBaseForm::GetSettingsFromFeature() {
  TOReduceTextureSizeFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  // The box is set before ShowNewSize, which reads it to decide whether the new-size edits are
  // enabled.
  chboxAutomatic->setChecked(f->AutomaticSize);
  if (f->AutomaticSize) f->AutomaticTextureSize();
  ShowNewSize();
  int32_t w = 0, h = 0;
  f->CurrentTextureSize(w, h);
  editCurrentWidth->SetValue(w);
  editCurrentHeight->SetValue(h);
  f->UsedTextureSize(w, h);
  editUsedWidth->SetValue(w);
  editUsedHeight->SetValue(h);
  FLoadingSettings = false;
}

// ---- Scanner texture

TOTavorApplyTextureFeatureBaseForm::TOTavorApplyTextureFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Apply Tavor scanner texture"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* row = new QHBoxLayout(ClientPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(NewLabel(ClientPanel, "lblMMperPixel", "mm per pixel"));
  editMMperPixel = NewRangeEdit<TPBNumEdit>(ClientPanel, "editMMperPixel", 0, 1e6, 0.25, 4);
  row->addWidget(editMMperPixel, 1);
  EnableApplyOnChange(this, {editMMperPixel});
}

TOTavorApplyTextureFeature* TOTavorApplyTextureFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTavorApplyTextureFeature*>(GetFeature());
}

void TOTavorApplyTextureFeatureBaseForm::CopySettingsToFeature() {
  TOTavorApplyTextureFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->MMperPixel = static_cast<float>(editMMperPixel->GetValue());
}

void TOTavorApplyTextureFeatureBaseForm::GetSettingsFromFeature() {
  TOTavorApplyTextureFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  editMMperPixel->SetValue(f->MMperPixel);
  FLoadingSettings = false;
}

// ---- Registration

void RegisterTextureFeatureEditors() {
  RegisterEditingEditor<TOReduceTextureSizeFeatureBaseForm>("TOReduceTextureSizeFeatureBaseForm");
  RegisterEditingEditor<TOTavorApplyTextureFeatureBaseForm>("TOTavorApplyTextureFeatureBaseForm");
}

namespace {
const bool kOTextureFeatureBaseFormsRegistered = (RegisterTextureFeatureEditors(), true);
}  // namespace
