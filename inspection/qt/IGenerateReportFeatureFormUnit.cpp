/*
 * Keeps the list of report items, lets the user add, view, delete and clear them, and runs the
 * report in Rebuild. Adding a screen capture walks the document's tree and stores two flags for
 * each tree index; viewing it walks the same indices and puts the flags back, so both walks must
 * agree on the kinds they handle. The linked difference map is held as a bare pointer and looked
 * up among the tree's items before use. The tree-file functions store settings and items at fixed
 * offsets and link the difference map in a separate step after reading.
 */
#include "inspection/qt/IGenerateReportFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureMenu.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"
#include "inspection/qt/niQualityReportRecordUnit.h"
#include "inspection/qt/niReportComponentA.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "view/qt/ViewRenderingQt.h"

WB_REGISTER_CLASS(TIGenerateReportFeatureForm);

namespace {

constexpr uint8_t kIReportRebuildMode = 4;
constexpr const char* kIReportScreenCapture = "Screen capture";
// The record: a 536-byte block at the data offset, items from the 1280th
// byte (version 1: the 276-byte block, items from the 768th).
constexpr uint16_t kIReportWrittenVersion = 3;
// Counted from the start of the record. The reader takes two bytes here, the low byte first.
constexpr int64_t kIReportVersionAt = 10;
constexpr int32_t kIReportBlockSize = 536;
constexpr int64_t kIReportItemsAt = 1280, kIReportV1ItemsAt = 768;
// The name field is one length byte and up to 255 characters, bytes 276 to 531 of the block, so
// the flag at 532 follows it directly.
constexpr int32_t kIReportFileNameAt = 276, kIReportClearFileAt = 532;

// Kinds whose visibility a screen capture keeps: the measures, the
// extractions and the difference map (beside model nodes).
bool IReportInspectionKind(TAssyFeature kind) {
  const int k = static_cast<int>(kind);
  // Relies on the order of the enumerators: a kind inserted between the ends of either range
  // becomes part of the captures without a change here.
  return (k >= static_cast<int>(afIDistMeasure) && k <= static_cast<int>(afIFlatnessMeasure)) ||
         (k >= static_cast<int>(afIPlaneExtract) && k <= static_cast<int>(afIDifferenceMap));
}

bool IReportParentExpanded(const TFeatureTreeItem& item) {
  // An item at the top level has no parent that could be collapsed, so it counts as expanded.
  return item.GetParent() == nullptr || item.GetParent()->GetExpanded();
}

// Gives null when the data is not a base feature form, so callers must test the result before they
// use its check.
TFeatureMenuItem* IReportVisibleEntry(TObject* data) {
  auto* form = dynamic_cast<TvoBaseFeatureForm*>(data);
  return form ? form->GetPopupMenu().Find("PopupMenuMR_Visible") : nullptr;
}

// A linear search by address that ends at the first index without an item. The data is only
// compared, so it may point to a form that no longer exists.
TFeatureTreeItem* IReportItemOf(TAssemblyForm* document, const TObject* data) {
  if (!data || !document) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = document->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == data) return item;
  }
}

// Zero for a null document or one of another class. The loops over the tree then do not run, which
// keeps them from calling through a null FAssemblyForm.
int32_t IReportTreeCount(TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  return assy ? assy->FeatureTree.Count() : 0;
}

}  // namespace

TIGenerateReportFeatureForm::TIGenerateReportFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window), niReportComponentA1(std::make_unique<TniReportComponentA>()) {
  setWindowTitle(QStringLiteral("Generate Report"));
  auto* settings = new QVBoxLayout(TabSheetSettings);

  GroupBoxReportContents = new QGroupBox(QStringLiteral("Report contents"), TabSheetSettings);
  GroupBoxReportContents->setObjectName(QStringLiteral("GroupBoxReportContents"));
  auto* contents = new QVBoxLayout(GroupBoxReportContents);
  ListBoxReportItems = new QListWidget(GroupBoxReportContents);
  ListBoxReportItems->setObjectName(QStringLiteral("ListBoxReportItems"));
  contents->addWidget(ListBoxReportItems);
  auto* buttons = new QHBoxLayout();
  BtnClear = NewButton(GroupBoxReportContents, "BtnClear", "C&lear", nullptr);
  BtnDelete = NewButton(GroupBoxReportContents, "BtnDelete", "Delete", nullptr);
  BtnViewScreenCaptureSettings = NewButton(GroupBoxReportContents, "BtnViewScreenCaptureSettings", "View", nullptr);
  buttons->addWidget(BtnClear);
  buttons->addWidget(BtnDelete);
  buttons->addWidget(BtnViewScreenCaptureSettings);
  contents->addLayout(buttons);
  settings->addWidget(GroupBoxReportContents);

  GroupBoxReportItemTypes = new QGroupBox(QStringLiteral("Report item types"), TabSheetSettings);
  GroupBoxReportItemTypes->setObjectName(QStringLiteral("GroupBoxReportItemTypes"));
  auto* types = new QHBoxLayout(GroupBoxReportItemTypes);
  ComboBoxReportItemType =
      NewComboBox(GroupBoxReportItemTypes, "ComboBoxReportItemType", {QString::fromLatin1(kIReportScreenCapture)}, 0);
  BtnAddReportItem = NewButton(GroupBoxReportItemTypes, "BtnAddReportItem", "Add", nullptr);
  types->addWidget(ComboBoxReportItemType, 1);
  types->addWidget(BtnAddReportItem);
  settings->addWidget(GroupBoxReportItemTypes);
  settings->addStretch(1);

  TabSheetAdvanced = new QWidget(PageControl1);
  TabSheetAdvanced->setObjectName(QStringLiteral("TabSheetAdvanced"));
  PageControl1->insertTab(PageControl1->indexOf(TabSheetSettings) + 1, TabSheetAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QVBoxLayout(TabSheetAdvanced);
  GroupBoxDiffMap = new QGroupBox(QStringLiteral("Difference map"), TabSheetAdvanced);
  GroupBoxDiffMap->setObjectName(QStringLiteral("GroupBoxDiffMap"));
  auto* diff = new QVBoxLayout(GroupBoxDiffMap);
  ListBoxDiffMap = new QListWidget(GroupBoxDiffMap);
  ListBoxDiffMap->setObjectName(QStringLiteral("ListBoxDiffMap"));
  ListBoxDiffMap->setFixedHeight(40);
  ChBoxEnableDiffMap = NewCheckBox(GroupBoxDiffMap, "ChBoxEnableDiffMap", "Enable", false);
  diff->addWidget(ListBoxDiffMap);
  diff->addWidget(ChBoxEnableDiffMap);
  advanced->addWidget(GroupBoxDiffMap);
  // Kept, never shown: no action of the form writes the file.
  GroupBoxMeasurementFile = new QGroupBox(QStringLiteral("Output measurement file"), TabSheetAdvanced);
  GroupBoxMeasurementFile->setObjectName(QStringLiteral("GroupBoxMeasurementFile"));
  auto* file = new QGridLayout(GroupBoxMeasurementFile);
  EditMeasurementFile = new QLineEdit(GroupBoxMeasurementFile);
  EditMeasurementFile->setObjectName(QStringLiteral("EditMeasurementFile"));
  BtnSelectMeasurementFilename = NewButton(GroupBoxMeasurementFile, "BtnSelectMeasurementFilename", "...", nullptr);
  CheckBoxClearMeasurementFile =
      NewCheckBox(GroupBoxMeasurementFile, "CheckBoxClearMeasurementFile", "Clear measurement file", false);
  file->addWidget(EditMeasurementFile, 0, 0);
  file->addWidget(BtnSelectMeasurementFilename, 0, 1);
  file->addWidget(CheckBoxClearMeasurementFile, 1, 0, 1, 2);
  advanced->addWidget(GroupBoxMeasurementFile);
  // Although hidden, these controls carry the file name and the flag of a tree file from reading
  // to the next writing.
  GroupBoxMeasurementFile->setVisible(false);
  advanced->addStretch(1);

  TniReportComponentA& r = *niReportComponentA1;
  // The component works directly on the form's list box and on the document's view through bare
  // pointers; the destructor takes both away again.
  r.ItemsListBox = ListBoxReportItems;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  r.OpenGLwindow = document ? document->GetView() : nullptr;
  r.RepaintFeatures = [] {};
  // The results are zeroed first, so a report without a linked map gets 0 for all three. The map
  // is looked up at each call, so linking another one or removing it from the tree needs no new
  // callback.
  r.DifferenceCallback = [this](float& max, float& mean, float& absMean) {
    max = mean = absMean = 0;
    if (TIDifferenceMapFeatureForm* map = LinkedDiffMap()) map->GetDifferenceValues(max, mean, absMean);
  };
  r.DifferenceSelectedCallback = [this](float& max, float& mean, float& absMean) {
    max = mean = absMean = 0;
    if (TIDifferenceMapFeatureForm* map = LinkedDiffMap()) map->GetSelectedDifferenceValues(max, mean, absMean);
  };
  // The document is looked up when the picture is needed. Without a document or renderer the
  // bitmap is left as it came in.
  r.RenderViewCallback = [this](TPicture& bitmap) {
    auto* doc = dynamic_cast<TAssyForm*>(FAssemblyForm);
    if (doc == nullptr || doc->GetRenderer() == nullptr) return;
    RenderViewToBitmap(bitmap, *doc->GetRenderer(), /*SuspendDisplaySwitch=*/false, [doc] { doc->Redraw(); });
  };

  connect(BtnAddReportItem, &QPushButton::clicked, this, [this] { BtnAddReportItemClick(); });
  connect(BtnViewScreenCaptureSettings, &QPushButton::clicked, this, [this] { BtnViewScreenCaptureSettingsClick(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(ListBoxReportItems, &QListWidget::itemClicked, this, [this] { ListBoxReportItemsClick(); });
  // The current row also changes by keyboard or by setCurrentRow, neither of which sends a click,
  // so this signal is needed beside itemClicked.
  connect(ListBoxReportItems, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Uses clicked because setChecked does not send it: reading the check from a tree file leaves
  // the colour map window alone.
  connect(ChBoxEnableDiffMap, &QCheckBox::clicked, this, [this] { ChBoxEnableDiffMapClick(); });
  connect(ComboBoxReportItemType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxReportItemTypeChange(); });
  connect(BtnSelectMeasurementFilename, &QPushButton::clicked, this, [this] { BtnSelectMeasurementFilenameClick(); });
  // Must come after the controls are made, since it uses the list and the Clear and Delete buttons
  // without null tests.
  UpdateButtons();
}

TIGenerateReportFeatureForm::~TIGenerateReportFeatureForm() {
  // The component is destroyed as a member after this body. Clearing the pointers first means its
  // teardown finds neither a list nor a view to work on.
  niReportComponentA1->ItemsListBox = nullptr;
  niReportComponentA1->OpenGLwindow = nullptr;
}

// FDiffMapForm serves only as a search key, and the form returned comes from the item that was
// found. The result is null when nothing was linked, when the item has left the tree, or when its
// data is of another class, so each caller tests it.
TIDifferenceMapFeatureForm* TIGenerateReportFeatureForm::LinkedDiffMap() const {
  TFeatureTreeItem* item = IReportItemOf(FAssemblyForm, FDiffMapForm);
  return item ? dynamic_cast<TIDifferenceMapFeatureForm*>(item->GetData()) : nullptr;
}

void TIGenerateReportFeatureForm::ShowDiffMapColorMap(bool shown) {
  TIDifferenceMapFeatureForm* map = LinkedDiffMap();
  if (!map) return;
  if (shown)
    map->ColorMap().show();
  else
    map->ColorMap().hide();
}

void TIGenerateReportFeatureForm::FormShow() {
  TIFeatureForm::FormShow();
  // Taken again at each show, before Rebuild runs the component, because the pointer from the
  // constructor may be null or out of date.
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) niReportComponentA1->OpenGLwindow = document->GetView();
  Rebuild();
  UpdateButtons();
  // Shows the scale again after FormHide has hidden it. The check box keeps the user's choice in
  // between.
  if (ChBoxEnableDiffMap->isChecked()) ShowDiffMapColorMap(true);
}

void TIGenerateReportFeatureForm::FormHide() {
  TIFeatureForm::FormHide();
  if (ChBoxEnableDiffMap->isChecked()) ShowDiffMapColorMap(false);
}

void TIGenerateReportFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  // ResolveIReportRecord passes on what ItemAt gives without a test, so a null item has to be
  // dropped here.
  if (!item || TAssyForm::KindOf(item) != afIDifferenceMap) return;
  FDiffMapForm = item->GetData();
  ListBoxDiffMap->clear();
  ListBoxDiffMap->addItem(QString::fromStdString(item->GetText()));
  // A hidden form opens no window: a link restored from a tree file waits for FormShow to show the
  // colours.
  if (isVisible() && ChBoxEnableDiffMap->isChecked()) ShowDiffMapColorMap(true);
}

void TIGenerateReportFeatureForm::ChBoxEnableDiffMapClick() { ShowDiffMapColorMap(ChBoxEnableDiffMap->isChecked()); }

void TIGenerateReportFeatureForm::BtnAddReportItemClick() {
  if (ComboBoxReportItemType->currentText() != QString::fromLatin1(kIReportScreenCapture)) return;
  TReportItemPtr* capture = niReportComponentA1->AddScreenCaptureItem();
  TrcTreeState& record = *capture->TreeRecord;
  const int32_t count = IReportTreeCount(FAssemblyForm);
  // The flags belong to tree indices. With a model at 0, an item of an uncaptured kind at 1 and a
  // difference map at 2, both shown, Visible becomes true, false, true. The false at 1 hides
  // nothing, because RestoreScreenCapture passes over such kinds.
  record.ParentExpanded.assign(static_cast<size_t>(count), false);
  record.Visible.assign(static_cast<size_t>(count), false);
  for (int32_t i = 0; i < count; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) break;
    record.ParentExpanded[static_cast<size_t>(i)] = IReportParentExpanded(*item);
    const TAssyFeature kind = TAssyForm::KindOf(item);
    IFeatureInterface* f = GetFeatureInterface(item->GetData());
    if (kind == afPModel) {
      record.Visible[static_cast<size_t>(i)] = f && f->GetVisible();
    } else if (IReportInspectionKind(kind)) {
      TFeatureMenuItem* entry = IReportVisibleEntry(item->GetData());
      // The menu check comes before the feature's own state because the two can differ:
      // RestoreScreenCapture leaves a difference map under a collapsed parent checked but without
      // its colours. Without a menu entry the feature's own state is used.
      record.Visible[static_cast<size_t>(i)] = entry ? entry->Checked : (f && f->GetVisible());
    }
  }
  // Selects the last line, so that View and Delete act on it without another click.
  ListBoxReportItems->setCurrentRow(ListBoxReportItems->count() - 1);
  UpdateButtons();
}

void TIGenerateReportFeatureForm::RestoreScreenCapture(int32_t Index) {
  TReportItemPtr* capture = niReportComponentA1->GetItem(Index);
  // Leaves the view and the tree as they are when there is no item or it is of another kind.
  if (!capture || capture->Kind != niScreenCapture) return;
  niReportComponentA1->ShowItemView(Index);
  TrcTreeState& record = *capture->TreeRecord;
  const int32_t count = IReportTreeCount(FAssemblyForm);
  // Items added to the tree since the capture are not shown.
  record.ParentExpanded.resize(static_cast<size_t>(count), false);
  // The stored record itself changes length. With 3 flags and a tree of 5 items, indices 3 and 4
  // become false; with a tree of 2 items the third flag is dropped for good. Without this the loop
  // could read past the end.
  record.Visible.resize(static_cast<size_t>(count), false);
  // Becomes true once a difference map has been switched on, not when one has merely been met. If
  // the first map was hidden and the second visible, the first is set hidden, the second is shown,
  // and a third only gets its check.
  bool diffMapShown = false;
  for (int32_t i = 0; i < count; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) break;
    const bool expanded = record.ParentExpanded[static_cast<size_t>(i)];
    const bool visible = record.Visible[static_cast<size_t>(i)];
    const TAssyFeature kind = TAssyForm::KindOf(item);
    const bool model = kind == afPModel;
    if (!model && !IReportInspectionKind(kind)) continue;
    // Only the direct parent is expanded or collapsed; ancestors further up keep their state.
    if (item->GetParent()) item->GetParent()->SetExpanded(expanded);
    IFeatureInterface* f = GetFeatureInterface(item->GetData());
    if (model) {
      if (f) f->SetVisible(visible);
      continue;
    }
    auto* map = dynamic_cast<TIDifferenceMapFeatureForm*>(item->GetData());
    TFeatureMenuItem* entry = IReportVisibleEntry(item->GetData());
    if (map && !diffMapShown) {
      // The first difference map shows its colours only when its parent is
      // expanded; its check keeps the stored value.
      map->SetVisible(visible && expanded);
      // Set after SetVisible, so the stored check stands whatever that call did to it. The next
      // capture reads this check.
      if (entry) entry->Checked = visible;
      diffMapShown = visible && expanded;
    } else if (map) {
      // Later difference maps keep their colours as they are.
      if (entry) entry->Checked = visible;
    } else if (f) {
      f->SetVisible(visible);
    }
  }
  // One redraw at the end covers the camera and all the visibility changes.
  Redraw();
}

// Takes the highest selected row, since selectedItems promises no order: rows 3 and 1 give 3, and
// an empty selection leaves -1.
int32_t TIGenerateReportFeatureForm::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = ListBoxReportItems->selectedItems();
  int32_t last = -1;
  for (QListWidgetItem* line : selected) last = std::max(last, ListBoxReportItems->row(line));
  return last;
}

void TIGenerateReportFeatureForm::BtnViewScreenCaptureSettingsClick() { RestoreScreenCapture(SelectedIndex()); }

void TIGenerateReportFeatureForm::ListBoxReportItemsClick() { UpdateButtons(); }

void TIGenerateReportFeatureForm::BtnDeleteClick() {
  niReportComponentA1->DeleteItem(SelectedIndex());
  UpdateButtons();
}

void TIGenerateReportFeatureForm::BtnClearClick() {
  niReportComponentA1->ClearItems();
  UpdateButtons();
}

void TIGenerateReportFeatureForm::BtnSelectMeasurementFilenameClick() {
  const QString name =
      QFileDialog::getSaveFileName(this, QString(), EditMeasurementFile->text(), QStringLiteral("Text file (*.txt)"));
  // A cancelled dialog returns an empty name, and the old text then stays.
  if (!name.isEmpty()) EditMeasurementFile->setText(name);
}

// Has to run after each change of the items or of the selection. Apply and Clear need at least one
// item and Delete needs a selected line, while OK and Cancel stay on so that an empty report can
// still be closed. The inherited buttons are tested for null; the form's own are made in its
// constructor.
void TIGenerateReportFeatureForm::UpdateButtons() {
  const bool any = niReportComponentA1->GetCount() > 0;
  if (BtnApply) BtnApply->setEnabled(any);
  BtnClear->setEnabled(any);
  if (BtnOK) BtnOK->setEnabled(true);
  if (BtnCancel) BtnCancel->setEnabled(true);
  BtnDelete->setEnabled(SelectedIndex() >= 0);
}

void TIGenerateReportFeatureForm::Rebuild() {
  // While an input is waiting for its own rebuild, the report is not run and the success flag is
  // not touched.
  if (AnInputNeedsRebuild()) return;
  try {
    BeginRebuild(kIReportRebuildMode);
    // An Exception thrown here skips EndRebuild and goes to the handler, which marks the rebuild
    // as failed and shows the text.
    niReportComponentA1->Execute();
    EndRebuild(kIReportRebuildMode);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(e.what());
  }
}

// ---------------------------------------------------------------------------
// The feature-tree record

namespace {

void WriteIReportRecord(TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
  const TTreeFileCode code = *GetTreeFileCode(afIGenerateReport);
  // The stream may already hold other records, so positions below are taken from this start.
  const int64_t start = stream.GetPosition();
  auto* form = dynamic_cast<TIGenerateReportFeatureForm*>(item.GetData());
  if (!form) {
    // An item without its form still gets a header, with the data offset as its size and version
    // 0, which the reader passes over. The stream then stands at the end of that empty record.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code.KindCode, code.Group);
    stream.SetPosition(start + kTreeFileDataOffset);
    return;
  }
  int32_t count = 0;
  // The items are serialised before the block because the block stores their count, which this
  // call fills in.
  const std::vector<uint8_t> items = WriteQualityReportItems(form->Report(), /*WithScreenCaptures=*/true, count);
  // The image height and the title have no control here: zeros.
  TQualityReportSettings s;
  s.KeyFeature = form->ChBoxKeyFeature && form->ChBoxKeyFeature->isChecked();
  s.ShowGauge = form->ChBoxShowGauge && form->ChBoxShowGauge->isChecked();
  s.OnlySelected = form->ChBoxOnlySelected && form->ChBoxOnlySelected->isChecked();
  s.EnableDiffMap = form->ChBoxEnableDiffMap->isChecked();
  TIDifferenceMapFeatureForm* map = form->LinkedDiffMap();
  // 0 stands for no linked map; ResolveIReportRecord tests for it before it looks up an item.
  s.DiffMapReference = map ? context.ReferenceOf(map->GetTreeItem()) : 0;
  // Index i of this buffer is byte kTreeFileDataOffset + i of the record. The buffer ends just
  // before byte 1280, so the items appended below start exactly where the reader looks for them,
  // and the gap after the block is zeros.
  std::vector<uint8_t> data(static_cast<size_t>(kIReportItemsAt - kTreeFileDataOffset), 0);
  const std::vector<uint8_t> block = WriteQualityReportBlock(s, count);
  std::memcpy(data.data(), block.data(), block.size());
  std::string file = ShortStringFieldText(form->EditMeasurementFile->text().toStdString());
  // The length has to fit in one byte: a text of 300 characters is cut to its first 255.
  if (file.size() > 255) file.resize(255);
  data[kIReportFileNameAt] = static_cast<uint8_t>(file.size());
  std::memcpy(&data[kIReportFileNameAt + 1], file.data(), file.size());
  data[kIReportClearFileAt] = form->CheckBoxClearMeasurementFile->isChecked() ? 1 : 0;
  data.insert(data.end(), items.begin(), items.end());
  // The size counts from the start of the record, so it includes the bytes before the data offset.
  // It is known only once the items are appended, hence the header comes this late.
  WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + data.size()), kIReportWrittenVersion,
                    code.KindCode, code.Group);
  stream.SetPosition(start + kTreeFileDataOffset);
  stream.WriteBuffer(data.data(), data.size());
}

void ReadIReportRecord(TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
  auto* form = dynamic_cast<TIGenerateReportFeatureForm*>(item.GetData());
  const int64_t h = context.DataOffset();
  // A record of fewer than 12 bytes cannot hold the version, and the form then keeps its present
  // state.
  if (!form || record.GetSize() < kIReportVersionAt + 2) return;
  uint8_t v[2];
  record.SetPosition(kIReportVersionAt);
  record.ReadBuffer(v, 2);
  const uint16_t version = static_cast<uint16_t>(v[0] | (v[1] << 8));
  // An unknown version is passed over before any control is changed.
  if (version < 1 || version > 3) return;
  const int32_t blockSize = version == 1 ? kQualityReportBlockSize : kIReportBlockSize;
  const int64_t itemsAt = version == 1 ? kIReportV1ItemsAt : kIReportItemsAt;
  // Both the whole block and the start of the items must lie inside the record. For versions 2 and
  // 3, 1280 is the larger bound as long as h is at most 744, since 744 + 536 = 1280.
  if (record.GetSize() < std::max<int64_t>(h + blockSize, itemsAt))
    throw EReadError("The report record ends before its items");
  std::vector<uint8_t> block(static_cast<size_t>(blockSize));
  record.SetPosition(h);
  record.ReadBuffer(block.data(), block.size());
  int32_t count = 0;
  const TQualityReportSettings s = ReadQualityReportBlock(block, count);
  if (form->ChBoxKeyFeature) form->ChBoxKeyFeature->setChecked(s.KeyFeature);
  if (form->ChBoxShowGauge) form->ChBoxShowGauge->setChecked(s.ShowGauge);
  if (form->ChBoxOnlySelected) form->ChBoxOnlySelected->setChecked(s.OnlySelected);
  form->ChBoxEnableDiffMap->setChecked(s.EnableDiffMap);
  form->StoredDiffMapReference = s.DiffMapReference;
  // The block of version 1 ends before the file name, so indexing it there would run past the
  // vector.
  if (version > 1) {
    // A length byte of 3 takes the three bytes at 277 to 279, which are then converted from code
    // page 1252.
    const int32_t n = std::min<int32_t>(block[kIReportFileNameAt], 255);
    form->EditMeasurementFile->setText(QString::fromStdString(
        Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&block[kIReportFileNameAt + 1]), n))));
    form->CheckBoxClearMeasurementFile->setChecked(block[kIReportClearFileAt] != 0);
  }
  // Old items go first, so reading into a form that already has some does not mix the two lists.
  form->Report().ClearItems();
  const int64_t end = ReadQualityReportItems(record, itemsAt, count, version == 3 ? 6 : 5,
                                             /*RestoreImageCaptures=*/true, item.GetText(), form->Report());
  record.SetPosition(end);
  // The number of items may have changed, and Apply and Clear depend on it.
  form->UpdateButtons();
}

void ResolveIReportRecord(TFeatureTreeItem& item, const TTreeFileReadContext& context) {
  auto* form = dynamic_cast<TIGenerateReportFeatureForm*>(item.GetData());
  if (!form) return;
  const int32_t reference = form->StoredDiffMapReference;
  // Cleared before linking, so a second call does not link the same reference again.
  form->StoredDiffMapReference = 0;
  if (reference != 0) form->AddFeatureLink(context.ItemAt(reference));
}

}  // namespace

void RegisterGenerateReportInspectionForm() {
  const std::string name = "TIGenerateReportFeatureForm";
  // The name is captured by value because the factory is called after this function has returned.
  RegisterFeatureClass(name, [name](TAssyForm* document) -> std::unique_ptr<TObject> {
    auto form = std::make_unique<TIGenerateReportFeatureForm>(document);
    form->setObjectName(QString::fromStdString(InspectionFormName(name)));
    return form;
  });
  TTreeFileKindHandler h;
  h.Write = WriteIReportRecord;
  h.Read = ReadIReportRecord;
  h.ResolveReferences = ResolveIReportRecord;
  RegisterTreeFileKind(afIGenerateReport, std::move(h));
}
