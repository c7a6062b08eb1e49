/*
 * Collects texts, pictures, view captures, page breaks and difference figures in a list, previews
 * them as a report and keeps them in the tree file. The list is edited through one report
 * component, which calls back for the linked difference map's statistics and for a rendering of
 * the view. The form's own controls are the master: the compact edition panel writes its edits
 * into them, and UpdateButtons copies them back with FMirroring set so that the copy does not
 * echo. A record's map link is first parked as a number and becomes a pointer in the later resolve
 * step.
 */
#include "production/qt/OGenerateReportFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/niQualityReportRecordUnit.h"
#include "inspection/qt/niReportComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "view/qt/ViewRenderingQt.h"

WB_REGISTER_CLASS(TOGenerateReportFeatureForm);

namespace {

// Compared with the application's Edition in ShowEditionPanel; at user level 0 these two get the
// compact panel.
constexpr int32_t kOReportQAEdition = 6, kOReportLastCompareEdition = 12;
constexpr int kOReportOffScreenTop = -1000;
// The record: the 276-byte block at the data offset, items from the 768th
// byte; version 1 kept its image captures in a form no longer read.
constexpr uint16_t kOReportWrittenVersion = 2;
// Passed to both the writer and the reader, so a change here makes records already saved
// unreadable at their old offset.
constexpr int64_t kOReportItemsAt = 768;
constexpr int16_t kOReportMaxItemType = 5;

// Finds the tree item that holds the given object. The pointer is compared but not dereferenced,
// so one left over from an object no longer in the tree simply gives null. The walk ends at the
// first index for which the document has no item.
TFeatureTreeItem* OReportItemOf(TAssemblyForm* document, const TObject* data) {
  if (!data || !document) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = document->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == data) return item;
  }
}

// In the default rounding mode halves go to the even neighbour: 10.5 gives 10 and 11.5 gives 12.
int32_t OReportRounded(const TPBNumEdit* edit) { return static_cast<int32_t>(std::nearbyint(edit->GetValue())); }

// The answer's old text is offered as the starting value and is overwritten on OK; Cancel leaves
// it as it was and returns false.
bool OReportAskText(const std::string& caption, const std::string& prompt, std::string& answer) {
  bool ok = false;
  const QString text = QInputDialog::getText(nullptr, QString::fromStdString(caption), QString::fromStdString(prompt),
                                             QLineEdit::Normal, QString::fromStdString(answer), &ok);
  if (ok) answer = text.toStdString();
  return ok;
}

}  // namespace

// Builds the tabs and the edition panel first, then hands the list and the callbacks to the report
// component, and connects the signals last, so that filling in the start values does not run the
// handlers.
TOGenerateReportFeatureForm::TOGenerateReportFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), niReportComponentA1(std::make_unique<TniReportComponentA>()) {
  setWindowTitle(QStringLiteral("Generate Report"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  // Both hooks are replaceable members, and their callers test them for being empty before the
  // call.
  TextPrompt = OReportAskText;
  ShowPreview = [this](int32_t height, const std::string& title) { niReportComponentA1->PreviewReport(height, title); };

  // ---- Settings
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* contents = new QGroupBox(QStringLiteral("Report contents"), PanelSettings);
  contents->setObjectName(QStringLiteral("GroupBoxReportContents"));
  auto* list = new QVBoxLayout(contents);
  // This list also serves as the component's item list, so a row number here is used as the item
  // index when deleting.
  ListBoxReportItems = new QListWidget(contents);
  ListBoxReportItems->setObjectName(QStringLiteral("ListBoxReportItems"));
  ListBoxReportItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->addWidget(ListBoxReportItems);
  auto* listButtons = new QHBoxLayout();
  BtnClear = NewButton(contents, "BtnClear", "C&lear", nullptr);
  BtnDelete = NewButton(contents, "BtnDelete", "Delete", nullptr);
  listButtons->addWidget(BtnClear);
  listButtons->addWidget(BtnDelete);
  list->addLayout(listButtons);
  settings->addWidget(contents);
  btnPreview = NewButton(PanelSettings, "btnPreview", "Preview", nullptr);
  settings->addWidget(btnPreview);
  auto* insert = new QGroupBox(QStringLiteral("Insert report items"), PanelSettings);
  insert->setObjectName(QStringLiteral("GroupBoxInsertItems"));
  auto* insertRow = new QGridLayout(insert);
  btnInsertText = NewButton(insert, "btnInsertText", "Text", nullptr);
  btnInsertImageCapture = NewButton(insert, "btnInsertImageCapture", "Capture", nullptr);
  btnPageBreak = NewButton(insert, "btnPageBreak", "Page brk", nullptr);
  btnInsertImageFile = NewButton(insert, "btnInsertImageFile", "Image", nullptr);
  btnInsertDistance = NewButton(insert, "btnInsertDistance", "Distance", nullptr);
  insertRow->addWidget(btnInsertText, 0, 0);
  insertRow->addWidget(btnInsertImageCapture, 0, 1);
  insertRow->addWidget(btnPageBreak, 0, 2);
  insertRow->addWidget(btnInsertImageFile, 1, 0);
  insertRow->addWidget(btnInsertDistance, 1, 1);
  settings->addWidget(insert);
  settings->addStretch(1);

  // ---- General
  auto* general = new QGridLayout();
  EditImageHeight = NewRangeEdit<TPBNumEdit>(PanelGeneral, "EditImageHeight", 1, 10000, 200, 0);
  AddRow(general, "LabelImageHeight", "Image height:", EditImageHeight);
  EditFontSize = NewRangeEdit<TPBNumEdit>(PanelGeneral, "EditFontSize", 1, 200, 10, 0);
  AddRow(general, "LabelFontSize", "Font size:", EditFontSize);
  EditReportTitle = new QLineEdit(PanelGeneral);
  EditReportTitle->setObjectName(QStringLiteral("EditReportTitle"));
  AddRow(general, "LabelReportTitle", "Report title:", EditReportTitle);
  // Below the general group, above the stretch.
  qobject_cast<QVBoxLayout*>(PanelGeneral->layout())->insertLayout(1, general);

  // ---- Advanced
  PanelAdvanced = new QWidget;
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  auto* diff = new QGroupBox(QStringLiteral("Difference map"), PanelAdvanced);
  diff->setObjectName(QStringLiteral("GroupBoxDiffMap"));
  auto* diffRows = new QVBoxLayout(diff);
  diffRows->addWidget(NewLabel(diff, "LabelDiffMap", "Difference map component"));
  ListBoxDiffMap = new QListWidget(diff);
  ListBoxDiffMap->setObjectName(QStringLiteral("ListBoxDiffMap"));
  ListBoxDiffMap->setFixedHeight(40);
  diffRows->addWidget(ListBoxDiffMap);
  ChBoxEnableDiffMap = NewCheckBox(diff, "ChBoxEnableDiffMap", "Enable", false);
  ChBoxIncludeSelectionInfo = NewCheckBox(diff, "ChBoxIncludeSelectionInfo", "Include selection info", false);
  diffRows->addWidget(ChBoxEnableDiffMap);
  diffRows->addWidget(ChBoxIncludeSelectionInfo);
  advanced->addWidget(diff);
  advanced->addStretch(1);
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));

  // ---- The edition panel
  PanelEKSkinVerify = new QWidget(this);
  PanelEKSkinVerify->setObjectName(QStringLiteral("PanelEKSkinVerify"));
  PanelEKSkinVerify->setAutoFillBackground(true);
  auto* ek = new QVBoxLayout(PanelEKSkinVerify);
  auto* ekContents = new QGroupBox(QStringLiteral("Report contents"), PanelEKSkinVerify);
  ekContents->setObjectName(QStringLiteral("GroupBoxEKSkinVerifyContents"));
  auto* ekGrid = new QGridLayout(ekContents);
  ListBoxEKSkinVerifyReportItems = new QListWidget(ekContents);
  ListBoxEKSkinVerifyReportItems->setObjectName(QStringLiteral("ListBoxEKSkinVerifyReportItems"));
  ListBoxEKSkinVerifyReportItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ekGrid->addWidget(ListBoxEKSkinVerifyReportItems, 0, 0, 1, 4);
  btnEKSkinVerifyClear = NewButton(ekContents, "btnEKSkinVerifyClear", "C&lear", nullptr);
  btnEKSkinVerifyDelete = NewButton(ekContents, "btnEKSkinVerifyDelete", "Delete", nullptr);
  btnEKSkinVerifyCapture = NewButton(ekContents, "btnEKSkinVerifyCapture", "Capture", nullptr);
  btnEKSkinVerifyImage = NewButton(ekContents, "btnEKSkinVerifyImage", "Image", nullptr);
  btnEKSkinVerifyText = NewButton(ekContents, "btnEKSkinVerifyText", "Text", nullptr);
  btnEKSkinDistance = NewButton(ekContents, "btnEKSkinDistance", "Distance", nullptr);
  btnEKSkinVerifyPageBreak = NewButton(ekContents, "btnEKSkinVerifyPageBreak", "Page brk", nullptr);
  int column = 0;
  for (QPushButton* b : {btnEKSkinVerifyClear, btnEKSkinVerifyDelete, btnEKSkinVerifyCapture, btnEKSkinVerifyImage,
                         btnEKSkinVerifyText, btnEKSkinDistance, btnEKSkinVerifyPageBreak}) {
    // Four buttons to a row, starting below the list in row 0: the fifth button has column 4 and
    // lands in row 1 + 4 / 4 = 2, column 4 % 4 = 0. Seven buttons fill rows 1 and 2, which leaves
    // row 3 for the title.
    ekGrid->addWidget(b, 1 + column / 4, column % 4);
    ++column;
  }
  EditEKSkinVerifyReportTitle = new QLineEdit(ekContents);
  EditEKSkinVerifyReportTitle->setObjectName(QStringLiteral("EditEKSkinVerifyReportTitle"));
  ekGrid->addWidget(NewLabel(ekContents, "LabelEKSkinVerifyTitle", "Report title:"), 3, 0);
  ekGrid->addWidget(EditEKSkinVerifyReportTitle, 3, 1, 1, 3);
  ek->addWidget(ekContents);
  auto* ekSettings = new QGroupBox(QStringLiteral("Settings"), PanelEKSkinVerify);
  ekSettings->setObjectName(QStringLiteral("GroupBoxEKSkinVerifySettings"));
  auto* ekRows = new QGridLayout(ekSettings);
  EditEKSkinVerifyImageHeight = NewRangeEdit<TPBNumEdit>(ekSettings, "EditEKSkinVerifyImageHeight", 1, 10000, 200, 0);
  AddRow(ekRows, "LabelEKSkinVerifyImageHeight", "Image height:", EditEKSkinVerifyImageHeight);
  EditEKSkinVerifyFontSize = NewRangeEdit<TPBNumEdit>(ekSettings, "EditEKSkinVerifyFontSize", 1, 200, 10, 0);
  AddRow(ekRows, "LabelEKSkinVerifyFontSize", "Font size:", EditEKSkinVerifyFontSize);
  ek->addWidget(ekSettings);
  btnEKSkinVerifyPreview = NewButton(PanelEKSkinVerify, "btnEKSkinVerifyPreview", "Preview", nullptr);
  ek->addWidget(btnEKSkinVerifyPreview);
  PanelEKSkinVerify->hide();

  // ---- The report component
  TniReportComponentA& r = *niReportComponentA1;
  r.ItemsListBox = ListBoxReportItems;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // May be null here when the form is created without an assembly document; FormShow fetches the
  // view again.
  r.OpenGLwindow = document ? document->GetView() : nullptr;
  r.RepaintFeatures = [] {};
  // The results are zeroed before the map is looked up, so without a linked map the report gets
  // zeros and not leftover values. The map is looked up at call time, so a link made or lost later
  // is respected.
  r.DifferenceCallback = [this](float& max, float& mean, float& absMean) {
    max = mean = absMean = 0;
    if (TODiffMapFeatureForm* map = LinkedDiffMap()) {
      max = map->DifferenceMap().MaxAbsDistance;
      mean = map->DifferenceMap().MeanDistance;
      absMean = map->DifferenceMap().MeanAbsDistance;
    }
  };
  // As above, but for the figures of the map's selected part.
  r.DifferenceSelectedCallback = [this](float& max, float& mean, float& absMean) {
    max = mean = absMean = 0;
    if (TODiffMapFeatureForm* map = LinkedDiffMap()) {
      max = map->DifferenceMap().SelectedMaxAbsDistance;
      mean = map->DifferenceMap().SelectedMeanDistance;
      absMean = map->DifferenceMap().SelectedMeanAbsDistance;
    }
  };
  // Leaves the bitmap untouched when there is no document or no renderer yet. The document is
  // looked up at each call and not captured when the form is built.
  r.RenderViewCallback = [this](TPicture& bitmap) {
    auto* doc = dynamic_cast<TAssyForm*>(FAssemblyForm);
    if (doc == nullptr || doc->GetRenderer() == nullptr) return;
    RenderViewToBitmap(bitmap, *doc->GetRenderer(), /*SuspendDisplaySwitch=*/false, [doc] { doc->Redraw(); });
  };
  r.IncludeSelectedInfo = ChBoxIncludeSelectionInfo->isChecked();
  r.PreviewParent = this;

  connect(btnInsertText, &QPushButton::clicked, this, [this] { btnInsertTextClick(); });
  connect(btnInsertImageCapture, &QPushButton::clicked, this, [this] { btnInsertImageCaptureClick(); });
  connect(btnPageBreak, &QPushButton::clicked, this, [this] { btnPageBreakClick(); });
  connect(btnInsertImageFile, &QPushButton::clicked, this, [this] { btnInsertImageFileClick(); });
  connect(btnInsertDistance, &QPushButton::clicked, this, [this] { btnInsertDistanceClick(); });
  connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
  // The edition panel's buttons run the same handlers as the form's own, and those read the form's
  // own fields; that works because the panel's edits are copied into these fields as they happen.
  connect(btnEKSkinVerifyText, &QPushButton::clicked, this, [this] { btnInsertTextClick(); });
  connect(btnEKSkinVerifyCapture, &QPushButton::clicked, this, [this] { btnInsertImageCaptureClick(); });
  connect(btnEKSkinVerifyPageBreak, &QPushButton::clicked, this, [this] { btnPageBreakClick(); });
  connect(btnEKSkinVerifyImage, &QPushButton::clicked, this, [this] { btnInsertImageFileClick(); });
  connect(btnEKSkinDistance, &QPushButton::clicked, this, [this] { btnInsertDistanceClick(); });
  connect(btnEKSkinVerifyDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(btnEKSkinVerifyClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(btnEKSkinVerifyPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
  connect(ListBoxReportItems, &QListWidget::itemSelectionChanged, this, [this] { ListBoxReportItemsClick(); });
  connect(ListBoxEKSkinVerifyReportItems, &QListWidget::itemSelectionChanged, this,
          [this] { ListBoxEKSkinVerifyReportItemsClick(); });
  connect(ChBoxIncludeSelectionInfo, &QCheckBox::clicked, this, [this] { ChBoxIncludeSelectionInfoClick(); });
  // textChanged also fires when the program sets the text, so the handler needs the FMirroring
  // test; clicked, used for the check box above, fires for the user's clicks but not for
  // setChecked.
  connect(EditEKSkinVerifyReportTitle, &QLineEdit::textChanged, this, [this] { EditEKSkinVerifyReportTitleChange(); });
  EditEKSkinVerifyImageHeight->OnChangeValue = [this](TObject*) { EditEKSkinVerifyImageHeightChange(); };
  EditEKSkinVerifyFontSize->OnChangeValue = [this](TObject*) { EditEKSkinVerifyFontSizeChange(); };
  // Must come after all widgets of both panels and the component exist, since it touches them
  // without null tests.
  UpdateButtons();
}

// The component is a member and is destroyed after this body but before the base class deletes the
// child widgets. It is cut off from the list, the view and the form first, so that its own
// destruction finds no widget to work on.
TOGenerateReportFeatureForm::~TOGenerateReportFeatureForm() {
  niReportComponentA1->ItemsListBox = nullptr;
  niReportComponentA1->OpenGLwindow = nullptr;
  niReportComponentA1->PreviewParent = nullptr;
}

// Looks the stored pointer up in the tree at every call and casts what the tree item holds, not
// the stored pointer. Once the map's item has left the tree this gives null, so callers must test
// the result and should not keep it.
TODiffMapFeatureForm* TOGenerateReportFeatureForm::LinkedDiffMap() const {
  TFeatureTreeItem* item = OReportItemOf(FAssemblyForm, FDiffMapForm);
  return item ? dynamic_cast<TODiffMapFeatureForm*>(item->GetData()) : nullptr;
}

void TOGenerateReportFeatureForm::ShowDiffMapColorMap(bool shown) {
  TODiffMapFeatureForm* map = LinkedDiffMap();
  if (!map) return;
  if (shown)
    map->ColorMap().show();
  else
    map->ColorMap().hide();
}

// Takes difference map items and ignores null and other kinds. A new map replaces the earlier one,
// so the list box shows a single name.
void TOGenerateReportFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || TAssyForm::KindOf(item) != afODiffMap) return;
  FDiffMapForm = item->GetData();
  ListBoxDiffMap->clear();
  ListBoxDiffMap->addItem(QString::fromStdString(item->GetText()));
  // During file loading the form is normally hidden; the colour scale then waits for FormShow.
  if (isVisible()) ShowDiffMapColorMap(true);
}

// The view is refreshed before Rebuild because the report component works with it there. The
// edition panel comes last, as it resizes and moves the form.
void TOGenerateReportFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) niReportComponentA1->OpenGLwindow = document->GetView();
  Rebuild();
  UpdateButtons();
  ShowDiffMapColorMap(true);
  ShowEditionPanel();
}

void TOGenerateReportFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  ShowDiffMapColorMap(false);
}

// Covers the form with the compact panel, or takes it away again. It runs at every show, so a
// changed edition or user level takes effect the next time the form opens.
void TOGenerateReportFeatureForm::ShowEditionPanel() {
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  const bool shown =
      app.UserLevel == 0 && (app.Edition == kOReportQAEdition || app.Edition == kOReportLastCompareEdition);
  if (!shown) {
    PanelEKSkinVerify->hide();
    // A constraint other than the default means that the panel was up before. The layout gets its
    // say over the size back just then, so in the ordinary case the user's form size is left
    // alone.
    if (layout() && layout()->sizeConstraint() != QLayout::SetDefaultConstraint) {
      layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
      adjustSize();
    }
    return;
  }
  const QSize size = PanelEKSkinVerify->sizeHint();
  // Without this the layout of the covered controls would keep enforcing their minimum size, and
  // the form could not shrink to the panel. The minimum already set on the form is cleared next
  // for the same reason.
  if (layout()) layout()->setSizeConstraint(QLayout::SetNoConstraint);
  setMinimumSize(0, 0);
  resize(size);
  PanelEKSkinVerify->setGeometry(rect());
  PanelEKSkinVerify->show();
  PanelEKSkinVerify->raise();
  UpdateButtons();
  // Has to follow the resize, because the form is placed by its bottom edge and so by its height.
  PlaceFormAtViewBottomLeft(*this, FAssemblyForm);
}

// ---- Items

int32_t TOGenerateReportFeatureForm::SelectedIndex() const {
  int32_t last = -1;
  for (QListWidgetItem* line : ListBoxReportItems->selectedItems())
    last = std::max(last, ListBoxReportItems->row(line));
  return last;
}

// Drops the old selection and makes the last row current, which also selects it. With an empty
// list the row is -1, which means no current row.
void TOGenerateReportFeatureForm::ItemAdded() {
  ListBoxReportItems->clearSelection();
  ListBoxReportItems->setCurrentRow(ListBoxReportItems->count() - 1);
  UpdateButtons();
}

// Cancel or an empty text adds nothing, but ItemAdded still runs and moves the selection to the
// last row.
void TOGenerateReportFeatureForm::btnInsertTextClick() {
  std::string text;
  if (TextPrompt && TextPrompt("Enter text", "Enter text:", text) && !text.empty())
    niReportComponentA1->AddTextItem(text, OReportRounded(EditFontSize));
  ItemAdded();
}

void TOGenerateReportFeatureForm::btnInsertImageCaptureClick() {
  niReportComponentA1->AddImageCaptureItem();
  ItemAdded();
}

void TOGenerateReportFeatureForm::btnPageBreakClick() {
  niReportComponentA1->AddPageBreakItem();
  ItemAdded();
}

// Starts in the folder last used for opening models, a setting shared through GlobalBaseProperty;
// a cancelled dialog adds nothing.
void TOGenerateReportFeatureForm::btnInsertImageFileClick() {
  std::string file;
  if (RunOpenDialog(GlobalBaseProperty().BrowseDirOpenModel, "*.bmp;*.gif;*.jpg", "Pictures|*.bmp;*.gif;*.jpg", file) &&
      !file.empty())
    niReportComponentA1->AddImageItem(file);
  ItemAdded();
}

// Refused without a linked map, since the callbacks would then supply zeros as if they had been
// measured.
void TOGenerateReportFeatureForm::btnInsertDistanceClick() {
  if (!LinkedDiffMap()) {
    ShowMessageWide("Error: Reference to Difference Map component not set.");
    return;
  }
  niReportComponentA1->AddDifferenceItem(OReportRounded(EditFontSize));
  ItemAdded();
}

// Removes one item per click, the lowest selected one in the list; index -1 is filtered out here
// and not passed on.
void TOGenerateReportFeatureForm::BtnDeleteClick() {
  const int32_t index = SelectedIndex();
  if (index >= 0) niReportComponentA1->DeleteItem(index);
  UpdateButtons();
}

void TOGenerateReportFeatureForm::BtnClearClick() {
  niReportComponentA1->ClearItems();
  UpdateButtons();
}

// Runs the report and shows the preview with the form out of the way. FBusy turns away a second
// call while the first is still going, and the UpdateButtons after it greys out the buttons
// meanwhile.
void TOGenerateReportFeatureForm::btnPreviewClick() {
  if (FBusy) return;
  FBusy = true;
  UpdateButtons();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TDocumentSkin* skin = document ? document->GetSkin() : nullptr;
  const QPoint at = pos();
  // Whatever the preview raises, the form, the toolbar and the buttons come
  // back as they were.
  auto finish = [&] {
    move(at);
    if (skin) skin->ShowViewToolbar();
    FBusy = false;
    UpdateButtons();
  };
  try {
    niReportComponentA1->Execute();
    if (skin) skin->HideViewToolbar();
    // The form is moved up and not hidden, keeping its x. It stays visible to Qt, so FormHide does
    // not run and the map's colour scale stays on screen.
    move(at.x(), kOReportOffScreenTop);
    // repaint() draws at once, whereas update() would wait for the event loop and could come after
    // the picture is taken.
    if (TODiffMapFeatureForm* map = LinkedDiffMap()) map->ColorMap().repaint();
    if (ShowPreview) ShowPreview(OReportRounded(EditImageHeight), EditReportTitle->text().toStdString());
  } catch (...) {
    // Restores first and then passes the exception on, so the caller still learns of the failure.
    finish();
    throw;
  }
  finish();
}

void TOGenerateReportFeatureForm::ListBoxReportItemsClick() {
  if (!FMirroring) UpdateButtons();
}

// Carries the panel's selection over to the form's list, which SelectedIndex reads. FMirroring is
// released before UpdateButtons, because that call copies the result back into the panel and would
// otherwise stop halfway.
void TOGenerateReportFeatureForm::ListBoxEKSkinVerifyReportItemsClick() {
  if (FMirroring) return;
  FMirroring = true;
  {
    // Blocks the list's signal, which would otherwise fire for the rows one by one in the middle
    // of the copy.
    const QSignalBlocker block(ListBoxReportItems);
    for (int i = 0; i < ListBoxReportItems->count() && i < ListBoxEKSkinVerifyReportItems->count(); ++i)
      ListBoxReportItems->item(i)->setSelected(ListBoxEKSkinVerifyReportItems->item(i)->isSelected());
  }
  FMirroring = false;
  UpdateButtons();
}

void TOGenerateReportFeatureForm::ChBoxIncludeSelectionInfoClick() {
  niReportComponentA1->IncludeSelectedInfo = ChBoxIncludeSelectionInfo->isChecked();
}

// Writes into the form's own field, the one that the preview and the record read. While
// UpdateButtons is filling the panel the guard keeps the value from being written straight back.
void TOGenerateReportFeatureForm::EditEKSkinVerifyReportTitleChange() {
  if (!FMirroring) EditReportTitle->setText(EditEKSkinVerifyReportTitle->text());
}

void TOGenerateReportFeatureForm::EditEKSkinVerifyImageHeightChange() {
  if (!FMirroring) EditImageHeight->SetValue(EditEKSkinVerifyImageHeight->GetValue());
}

void TOGenerateReportFeatureForm::EditEKSkinVerifyFontSizeChange() {
  if (!FMirroring) EditFontSize->SetValue(EditEKSkinVerifyFontSize->GetValue());
}

// Sets the buttons from the item count, the selection and FBusy, then refreshes the edition panel.
// Call it after each change to the items or to the form's own fields, or the panel shows old
// values.
void TOGenerateReportFeatureForm::UpdateButtons() {
  const bool any = niReportComponentA1->GetCount() > 0;
  // The base form's three buttons may be absent and are tested; the form's own are created in the
  // constructor. Apply needs at least one item, while OK does not.
  if (BtnApply) BtnApply->setEnabled(any && !FBusy);
  if (BtnOK) BtnOK->setEnabled(!FBusy);
  if (BtnCancel) BtnCancel->setEnabled(!FBusy);
  BtnClear->setEnabled(any && !FBusy);
  BtnDelete->setEnabled(SelectedIndex() >= 0);
  btnPreview->setEnabled(!FBusy);
  // The panel mirrors the form.
  if (FMirroring) return;
  FMirroring = true;
  btnEKSkinVerifyClear->setEnabled(BtnClear->isEnabled());
  btnEKSkinVerifyDelete->setEnabled(BtnDelete->isEnabled());
  btnEKSkinVerifyPreview->setEnabled(btnPreview->isEnabled());
  EditEKSkinVerifyReportTitle->setText(EditReportTitle->text());
  EditEKSkinVerifyImageHeight->SetValue(EditImageHeight->GetValue());
  EditEKSkinVerifyFontSize->SetValue(EditFontSize->GetValue());
  {
    // clear() and setSelected() would otherwise report a selection change for a list that is only
    // half filled.
    const QSignalBlocker block(ListBoxEKSkinVerifyReportItems);
    ListBoxEKSkinVerifyReportItems->clear();
    for (int i = 0; i < ListBoxReportItems->count(); ++i) {
      ListBoxEKSkinVerifyReportItems->addItem(ListBoxReportItems->item(i)->text());
      ListBoxEKSkinVerifyReportItems->item(i)->setSelected(ListBoxReportItems->item(i)->isSelected());
    }
  }
  FMirroring = false;
}

// Runs the report component over the output model inside the common rebuild cycle. The component
// is lent the model for the run and gets null back afterwards, since the model belongs to the
// cycle.
void TOGenerateReportFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to generate report (%s)", ""};
  cycle.InputCopyWhenHidden = true;
  // Tells AfterFinish whether Operate was reached; if it was not, there was no output model and
  // the rebuild is made to fail. Both lambdas hold this local by reference, so they must not be
  // kept beyond this call.
  bool operated = false;
  cycle.Operate = [this, &operated](TSysModel& output, TGauge* /*gauge*/) {
    operated = true;
    niReportComponentA1->IModel = nullptr;
    niReportComponentA1->OModel = &output;
    niReportComponentA1->Execute();
    niReportComponentA1->OModel = nullptr;
  };
  cycle.AfterFinish = [&operated] {
    if (!operated) throw Exception("Output model is NIL");
  };
  RunRebuildCycle(cycle);
}

// ---------------------------------------------------------------------------
// The feature-tree record

namespace {

// Writes the settings block and the items. An item without its form gets a bare header of
// kTreeFileDataOffset bytes, and the stream is moved to exactly that length so that the next
// record starts where the header says.
void WriteOReportRecord(TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
  const TTreeFileCode code = *GetTreeFileCode(afOGenerateReport);
  auto* form = dynamic_cast<TOGenerateReportFeatureForm*>(item.GetData());
  if (!form) {
    const int64_t start = stream.GetPosition();
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code.KindCode, code.Group);
    stream.SetPosition(start + kTreeFileDataOffset);
    return;
  }
  int32_t count = 0;
  // The items are turned into bytes first because their count goes into the settings block, which
  // precedes them in the record.
  const std::vector<uint8_t> items = WriteQualityReportItems(form->Report(), /*WithScreenCaptures=*/false, count);
  TQualityReportSettings s;
  s.KeyFeature = form->ChBoxKeyFeature->isChecked();
  s.ShowGauge = form->ChBoxShowGauge->isChecked();
  s.OnlySelected = form->ChBoxOnlySelected->isChecked();
  s.ImageHeight = OReportRounded(form->EditImageHeight);
  s.EnableDiffMap = form->ChBoxEnableDiffMap->isChecked();
  TODiffMapFeatureForm* map = form->LinkedDiffMap();
  // 0 stands for no link, and ResolveOReportRecord reads it that way. The map's tree position is
  // stored, not its name.
  s.DiffMapReference = map ? context.ReferenceOf(map->GetTreeItem()) : 0;
  s.Title = form->EditReportTitle->text().toStdString();
  WriteQualityReportRecord(stream, code.Group, code.KindCode, kOReportWrittenVersion, kOReportItemsAt,
                           WriteQualityReportBlock(s, count), items);
}

// Fills the form from a record. Versions 1 and 2 are accepted; 0, or 3 and above, leave the form
// as it was.
void ReadOReportRecord(TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
  auto* form = dynamic_cast<TOGenerateReportFeatureForm*>(item.GetData());
  if (!form) return;
  const uint16_t version = FixedRecordVersion(record);
  if (version < 1 || version > kOReportWrittenVersion) return;
  int32_t count = 0;
  const TQualityReportSettings s = ReadQualityReportBlock(
      ReadQualityReportSettingsBlock(record, context, kQualityReportBlockSize, kOReportItemsAt), count);
  form->ChBoxKeyFeature->setChecked(s.KeyFeature);
  form->ChBoxShowGauge->setChecked(s.ShowGauge);
  form->ChBoxOnlySelected->setChecked(s.OnlySelected);
  form->EditImageHeight->SetValue(s.ImageHeight);
  form->ChBoxEnableDiffMap->setChecked(s.EnableDiffMap);
  form->EditReportTitle->setText(QString::fromStdString(s.Title));
  // The map may come later in the file than this report, so the number is parked until
  // ResolveOReportRecord can look it up.
  form->StoredDiffMapReference = s.DiffMapReference;
  // Reading replaces the list; without this the items would be added to those already in the form.
  form->Report().ClearItems();
  // Version 1 kept its captures in a form no longer read: they are skipped.
  const int64_t end = ReadQualityReportItems(record, kOReportItemsAt, count, kOReportMaxItemType,
                                             /*RestoreImageCaptures=*/version > 1, item.GetText(), form->Report());
  // Leaves the stream behind the last item, at the position that the item reader returned.
  record.SetPosition(end);
  form->UpdateButtons();
}

// Runs once the items can be looked up by number. The parked number is cleared first, so a second
// call does nothing. AddFeatureLink ignores a null item or one that is not a difference map, so a
// bad reference leaves the report without a link.
void ResolveOReportRecord(TFeatureTreeItem& item, const TTreeFileReadContext& context) {
  auto* form = dynamic_cast<TOGenerateReportFeatureForm*>(item.GetData());
  if (!form) return;
  const int32_t reference = form->StoredDiffMapReference;
  form->StoredDiffMapReference = 0;
  if (reference != 0) form->AddFeatureLink(context.ItemAt(reference));
}

}  // namespace

// Registers the factory that creates the form by its class name, and the three record functions
// under the report's tree-file kind. The class name string is the lookup key and must stay the
// same as the class's name.
void RegisterGenerateReportOperationForm() {
  RegisterFeatureClass("TOGenerateReportFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOGenerateReportFeatureForm>(document); });
  TTreeFileKindHandler h;
  h.Write = WriteOReportRecord;
  h.Read = ReadOReportRecord;
  h.ResolveReferences = ResolveOReportRecord;
  RegisterTreeFileKind(afOGenerateReport, std::move(h));
}

namespace {
// The comma expression runs the registration while static objects are being initialised, before
// main in an ordinary program, and then yields true for the constant.
const bool kOGenerateReportFeatureFormRegistered = (RegisterGenerateReportOperationForm(), true);
}  // namespace
