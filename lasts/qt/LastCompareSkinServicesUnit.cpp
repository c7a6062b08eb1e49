/*
 * Gives the skin functions that work inspection forms from code. Each casts the plain TObject it
 * receives to the form or widget it needs and returns false, changing nothing, when that fails.
 * Initialising the constant at the end enters them in the service table.
 */
#include "lasts/qt/LastCompareSkinServicesUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "inspection/P2DSliceSectionUnit.h"
#include "inspection/qeRichTextRTF.h"
#include "inspection/qt/P2DSliceFeatureFormUnit.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/Streams.h"

namespace {

bool CompareAddReportItem(TObject* form, int32_t type, bool editText) {
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(form);
  // A combo box with 5 entries accepts types 0 to 4; anything else returns before an item is
  // added.
  if (!report || type < 0 || type >= report->ComboBoxReportItemType->count()) return false;
  report->ComboBoxReportItemType->setCurrentIndex(type);
  report->BtnAddReportItemClick();
  if (editText) report->BtnEditTextClick();
  // An item added from the toolbar means the report is wanted.
  report->chboxSorvikSkinSkip->setChecked(false);
  report->chboxSorvikSkinSkipClick();
  return true;
}

bool CompareAddReportRichText(TObject* form, const std::string& rtf) {
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(form);
  if (!report) return false;
  TqeReportComponentA& component = report->Report();
  TReportItemPointer* item =
      component.AddRichTextItem(std::make_unique<TMemoryStream>(std::vector<uint8_t>(rtf.begin(), rtf.end())));
  // The list shows a text item by its plain text.
  TRichText text;
  std::string error;
  // If the RTF cannot be read, the item is still added and keeps the Text it was created with; the
  // error message is dropped.
  if (ReadRichTextRTF(rtf, text, error)) item->Text = RichTextPlainText(text);
  component.RefreshItemsList();
  report->UpdateButtons();
  report->ReportUpToDate = false;
  return true;
}

bool CompareClickCheckBox(TObject* form, const std::string& control, bool checked) {
  auto* widget = dynamic_cast<QWidget*>(form);
  auto* box = widget ? widget->findChild<QCheckBox*>(QString::fromStdString(control)) : nullptr;
  if (!box) return false;
  box->setChecked(checked);
  // QCheckBox emits clicked only for user action or click(), not for setChecked, so it is emitted
  // here for slots that listen to it. They run even if the box already had this state.
  emit box->clicked(checked);
  return true;
}

bool CompareDefaultProfileWhenEmpty(TObject* form) {
  auto* slice = dynamic_cast<TP2DSliceFeatureForm*>(form);
  // A profile that already has points is left alone, and the result is then false as for a wrong
  // form.
  if (!slice || slice->Section().ProfilePointCount() > 0) return false;
  slice->btnDefaultClick();
  return true;
}

}  // namespace

void RegisterLastCompareSkinServices() {
  TLastSkinServices& s = LastSkinServices();
  s.AddReportItem = CompareAddReportItem;
  s.AddReportRichText = CompareAddReportRichText;
  s.ClickCheckBox = CompareClickCheckBox;
  s.DefaultProfileWhenEmpty = CompareDefaultProfileWhenEmpty;
}

namespace {
const bool kLastCompareSkinServicesRegistered = (RegisterLastCompareSkinServices(), true);
}  // namespace
