/*
 * Lists the scan orders saved as XML files in the order folder and lets the user open one, fetch
 * its modelling data by FTP or browse for a scan file instead. LoadOrders reads the files into
 * FOrders, Sort arranges them and FillRows copies them to the grid, so a grid row number is also
 * the index into FOrders; the two must change together. The result is the left and right scan file
 * names and the selected order, which the caller reads after the dialog was accepted. Changing the
 * current row clears the file names. The sort state is shared by all instances but reset at each
 * load.
 */
#include "skins/qt/ScanLogInfoFormUnit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "foundation/util/FileUtils.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/StringList.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/SafeNameUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/TransferOrderFilesUnit.h"
#include "skins/qt/ScanStartFormUnit.h"

namespace {

constexpr int kRowHeight = 21;
constexpr int kGridLine = 1;
// Indexed by sort key, which is also the column number: dates start with the latest, names and
// references run from A to Z. SortBy returns to these directions; HeaderClicked departs from them.
constexpr bool kDefaultAscending[3] = {false, true, true};

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as
// they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int32_t Compare(const std::string& a, const std::string& b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

TScanLogSortState& ScanLogSortState() {
  static TScanLogSortState state;
  return state;
}

// Dates are compared as text. Date and name break each other's ties; equal references compare as
// 0, and the stable sort then keeps the order they had before.
int32_t CompareOrders(const TScanInfoPars& a, const TScanInfoPars& b, int32_t key) {
  switch (key) {
    case 0: {
      const int32_t c = Compare(a.DateTime, b.DateTime);
      return c != 0 ? c : Compare(Upper(a.Name), Upper(b.Name));
    }
    case 1: {
      const int32_t c = Compare(Upper(a.Name), Upper(b.Name));
      return c != 0 ? c : Compare(a.DateTime, b.DateTime);
    }
    default:
      return Compare(Upper(a.Reference), Upper(b.Reference));
  }
}

TScanLogInfoForm::TScanLogInfoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ScanLogInfoForm"));
  setWindowTitle(QStringLiteral("Scan Log"));
  ImageHeader = new QLabel(this);
  ImageHeader->setObjectName(QStringLiteral("ImageHeader"));
  ImageHeader->setScaledContents(true);

  stringGridScanLog = new QTableWidget(0, 6, this);
  stringGridScanLog->setObjectName(QStringLiteral("stringGridScanLog"));
  stringGridScanLog->setHorizontalHeaderLabels({QStringLiteral("Date and Time"), QStringLiteral("Name"),
                                                QStringLiteral("Reference"), QStringLiteral("Action"),
                                                QStringLiteral("Status"), QStringLiteral("Version")});
  stringGridScanLog->verticalHeader()->setVisible(false);
  stringGridScanLog->verticalHeader()->setDefaultSectionSize(kRowHeight);
  stringGridScanLog->verticalHeader()->setMinimumSectionSize(kRowHeight);
  stringGridScanLog->horizontalHeader()->setDefaultSectionSize(70);
  stringGridScanLog->horizontalHeader()->setFixedHeight(kRowHeight);
  stringGridScanLog->horizontalHeader()->setSectionsClickable(true);
  stringGridScanLog->horizontalHeader()->setHighlightSections(false);
  stringGridScanLog->horizontalHeader()->setStretchLastSection(false);
  stringGridScanLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  stringGridScanLog->setSelectionMode(QAbstractItemView::SingleSelection);
  stringGridScanLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stringGridScanLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A table's mouse events arrive at its viewport, so the filter for the right button has to sit
  // there and not on the table.
  stringGridScanLog->viewport()->installEventFilter(this);

  PopupMenuOrder = new QMenu(this);
  PopupMenuOrder->setObjectName(QStringLiteral("PopupMenuOrder"));
  connect(PopupMenuOrder->addAction(QStringLiteral("&Open")), &QAction::triggered, this, [this] { OpenOrder(); });
  connect(PopupMenuOrder->addAction(QStringLiteral("&Get shell")), &QAction::triggered, this, [this] { GetShell(); });

  LabelSortBy = new QLabel(QStringLiteral("Sort by"), this);
  LabelSortBy->setObjectName(QStringLiteral("LabelSortBy"));
  ComboSortItem = new QComboBox(this);
  ComboSortItem->setObjectName(QStringLiteral("ComboSortItem"));
  ComboSortItem->addItems({QStringLiteral("Date and Time"), QStringLiteral("Name"), QStringLiteral("Reference")});
  auto button = [this](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
  };
  BtnBrowse = button("BtnBrowse", "Browse", nullptr);
  BtnGetShell = button("BtnGetShell", "Get Shell", "Get virtual shell");
  BtnOK = button("BtnOK", "OK", "Open an order");
  BtnCancel = button("BtnCancel", "Cancel", nullptr);

  connect(BtnOK, &QPushButton::clicked, this, [this] { OpenOrder(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { Browse(); });
  connect(BtnGetShell, &QPushButton::clicked, this, [this] { GetShell(); });
  // Connected after the box was filled, since adding the first entry changes the current index and
  // would start a sort before any order is loaded.
  connect(ComboSortItem, &QComboBox::currentIndexChanged, this, [this](int index) { SortBy(index); });
  connect(stringGridScanLog->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { HeaderClicked(section); });
  connect(stringGridScanLog, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OpenOrder(); });
  connect(stringGridScanLog, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { ClearFiles(); });

  // Comes last, because loading fills and sizes widgets made above.
  LoadOrders();
}

TScanLogInfoForm::~TScanLogInfoForm() = default;

// Both pointers are borrowed and may be null: GetShell then works without a gauge, or leaves the
// connection fields as they were constructed.
void TScanLogInfoForm::SetTransferSource(ISkinHost* host, TekSkinScanning* settings) {
  FHost = host;
  FSettings = settings;
}

void TScanLogInfoForm::LoadOrders() {
  FOrders.clear();
  FSelectedOrder = nullptr;
  TStringList files;
  ListFilesW(OrderFolderPath() + "*.xml", files, /*recurse=*/false, /*filesOnly=*/true);
  for (int32_t i = 0; i < files.Count(); ++i) {
    auto order = std::make_unique<TScanInfoPars>();
    try {
      order->LoadFromFile(files[i]);
    } catch (const std::exception&) {
      continue;
    }
    const std::string status = Upper(order->ScanOrderStatus);
    // Orders in any other state do not appear in the log. The comparison ignores case.
    if (status == "SAVED" || status == "TRANSFERRED" || status == "DOWNLOADED") FOrders.push_back(std::move(order));
  }
  ScanLogSortState() = TScanLogSortState();
  Sort();
  FillRows();
  AutoSizeGrid();
}

void TScanLogInfoForm::Sort() {
  const TScanLogSortState& state = ScanLogSortState();
  const int32_t key = std::clamp(state.Key, 0, 2);
  const bool ascending = state.Ascending[key];
  // Descending order tests c > 0 rather than negating c < 0: equal orders must answer false both
  // ways, or the comparison would break the rule std::stable_sort depends on.
  std::stable_sort(FOrders.begin(), FOrders.end(), [&](const auto& a, const auto& b) {
    const int32_t c = CompareOrders(*a, *b, key);
    return ascending ? c < 0 : c > 0;
  });
}

void TScanLogInfoForm::FillRows() {
  // Filling would otherwise emit currentCellChanged. The file names are therefore cleared by the
  // direct call at the end, also when the list is empty.
  QSignalBlocker blocker(stringGridScanLog);
  stringGridScanLog->setRowCount(static_cast<int>(FOrders.size()));
  for (int row = 0; row < static_cast<int>(FOrders.size()); ++row) {
    const TScanInfoPars& o = *FOrders[static_cast<size_t>(row)];
    const std::string cells[6] = {
        o.DateTime, o.Name, o.Reference, o.Action, o.ScanOrderStatus, std::to_string(o.HistoryIndex)};
    for (int column = 0; column < 6; ++column)
      stringGridScanLog->setItem(row, column, new QTableWidgetItem(QString::fromStdString(cells[column])));
  }
  if (!FOrders.empty()) stringGridScanLog->setCurrentCell(0, 0);
  ClearFiles();
}

// The widest of the header and all cells decides, held between 82 and 500 pixels before 6 are
// added for the grid line and spare room. A column of short texts becomes 82 + 1 + 5 = 88 wide,
// and one text over 500 ends the search at 506.
void TScanLogInfoForm::AutoSizeColumn(int32_t column) {
  const QFontMetrics metrics = stringGridScanLog->fontMetrics();
  std::vector<QString> texts;
  if (QTableWidgetItem* header = stringGridScanLog->horizontalHeaderItem(column)) texts.push_back(header->text());
  for (int row = 0; row < stringGridScanLog->rowCount(); ++row)
    if (QTableWidgetItem* item = stringGridScanLog->item(row, column)) texts.push_back(item->text());
  // A cell draws its text inside the style's focus margins.
  const int inset =
      2 * (stringGridScanLog->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, stringGridScanLog) + 1);
  int width = 0;
  for (const QString& text : texts) {
    const int w = metrics.horizontalAdvance(text) + inset;
    if (w > 500) {
      width = 500;
      break;
    }
    width = std::max(width, w);
  }
  stringGridScanLog->setColumnWidth(column, std::max(width, 82) + kGridLine + 5);
}

void TScanLogInfoForm::AutoSizeGrid() {
  for (int column = 0; column < stringGridScanLog->columnCount(); ++column) AutoSizeColumn(column);
  // With rows of 21 pixels, ten orders need 21 + 1 + 4 + 10 * 22 = 246. Seventeen give exactly 400
  // and are not capped; eighteen give 422, are cut to 400 and scroll. An empty log still gets 92.
  int height = stringGridScanLog->horizontalHeader()->height() + kGridLine + 4;
  for (int row = 0; row < stringGridScanLog->rowCount(); ++row) height += stringGridScanLog->rowHeight(row) + kGridLine;
  const bool capped = height > 400;
  height = std::clamp(height, 92, 400);
  int width = 9;
  for (int column = 0; column < stringGridScanLog->columnCount(); ++column)
    width += stringGridScanLog->columnWidth(column);
  // Room for the vertical scroll bar, needed only when the rows no longer fit.
  if (capped) width += 20;
  width = std::clamp(width, 360, 1000);
  // The picture above the grid, the sort box and the buttons below it.
  const int formWidth = width + 24;
  ImageHeader->setGeometry(0, 0, formWidth, 58);
  stringGridScanLog->setGeometry(12, 68, width, height);
  const int y = 68 + height + 10;
  LabelSortBy->setGeometry(12, y + 3, 56, 20);
  ComboSortItem->setGeometry(72, y, 150, 24);
  const int buttons = y + 42;
  BtnBrowse->setGeometry(12, buttons, 80, 28);
  BtnGetShell->setGeometry(98, buttons, 90, 28);
  BtnOK->setGeometry(formWidth - 184, buttons, 80, 28);
  BtnCancel->setGeometry(formWidth - 96, buttons, 80, 28);
  setFixedSize(formWidth, height + 170);
}

void TScanLogInfoForm::ApplyLook(const std::string& pictureFile, TColor labelColour, bool boldButtons,
                                 TColor formColour) {
  ApplyScanDialogLook(*this, ImageHeader, pictureFile, labelColour, boldButtons, formColour);
}

// 0 is left and 1 is right; any other side gives an empty name, as does a side the order has no
// scan for.
std::string TScanLogInfoForm::GetScanFileName(int32_t side) const {
  return side == 0 ? FLeftScanFile : (side == 1 ? FRightScanFile : std::string());
}

void TScanLogInfoForm::ClearFiles() {
  FLeftScanFile.clear();
  FRightScanFile.clear();
}

// The pointer belongs to FOrders and is valid until the next LoadOrders. Null when no row is
// current.
TScanInfoPars* TScanLogInfoForm::CurrentOrder() const {
  const int row = stringGridScanLog->currentRow();
  return row >= 0 && row < static_cast<int>(FOrders.size()) ? FOrders[static_cast<size_t>(row)].get() : nullptr;
}

// Choosing from the box gives the default direction of that key, even after a header click had
// turned it round. Nothing is refilled when that order is already in force, so the current row is
// kept.
void TScanLogInfoForm::SortBy(int32_t key) {
  if (key < 0 || key > 2) return;
  TScanLogSortState& state = ScanLogSortState();
  if (state.Key == key && state.Ascending[key] == kDefaultAscending[key]) return;
  state.Key = key;
  state.Ascending[key] = kDefaultAscending[key];
  Sort();
  FillRows();
}

// A click flips the direction of its column even if another column was the sort key. If names were
// last ascending, a click on Name shows them descending.
void TScanLogInfoForm::HeaderClicked(int32_t column) {
  if (column < 0 || column > 2) return;
  TScanLogSortState& state = ScanLogSortState();
  state.Ascending[column] = !state.Ascending[column];
  state.Key = column;
  Sort();
  FillRows();
  // Without the blocker the new index would call SortBy, which would put the default direction
  // back and undo the flip.
  QSignalBlocker blocker(ComboSortItem);
  ComboSortItem->setCurrentIndex(column);
}

// The Action text decides which names are built, and its case matters here: "Both" sets two,
// "Left" or "Right" one, anything else none. The order is also written to the current scan
// information file before the data files are looked for.
void TScanLogInfoForm::OpenOrder() {
  ClearFiles();
  TScanInfoPars* order = CurrentOrder();
  if (!order) return;
  try {
    if (order->Action == "Left" || order->Action == "Both")
      FLeftScanFile = OrderFolderFile(order->FileName, "-Left.hps");
    if (order->Action == "Right" || order->Action == "Both")
      FRightScanFile = OrderFolderFile(order->FileName, "-Right.hps");
    order->SaveToFile(ScanInfoFileName());
    FSelectedOrder = order;
  } catch (const std::exception& e) {
    ClearFiles();
    ShowError(ExceptionMessage(e));
    return;
  }
  // One existing file is enough, also for an order with both sides. If none is found the dialog
  // stays open, so that another order can be chosen.
  const bool found = (!FLeftScanFile.empty() && FileExists(NativePath(FLeftScanFile))) ||
                     (!FRightScanFile.empty() && FileExists(NativePath(FRightScanFile)));
  if (found)
    accept();
  else
    ShowMessageWide("Data files not found for order.");
}

void TScanLogInfoForm::Browse() {
  // This dialog is hidden first, which is why the file dialog below takes the parent widget as its
  // owner.
  hide();
  std::string chosen;
  if (ChooseScanFile) {
    chosen = ChooseScanFile();
  } else {
    chosen = QFileDialog::getOpenFileName(parentWidget(), QString(), QString(),
                                          QStringLiteral("hps files (*.hps);;stl files (*.stl)"))
                 .toStdString();
  }
  // Cancelling the file choice ends the whole dialog as rejected; it does not come back to the
  // list.
  if (chosen.empty()) {
    reject();
    return;
  }
  // A browsed file always goes to the left side, and a null selected order tells the caller that
  // it came from no order.
  FLeftScanFile = chosen;
  FRightScanFile.clear();
  FSelectedOrder = nullptr;
  accept();
}

void TScanLogInfoForm::GetShell() {
  TScanInfoPars* order = CurrentOrder();
  if (!order) return;
  // Remembered now, because the status cell of this same row is rewritten once the transfer has
  // ended.
  const int row = stringGridScanLog->currentRow();
  TGauge* gauge = FHost ? FHost->MainGauge() : nullptr;
  TGetOrderFiles get;
  if (FSettings) {
    get.Host = FSettings->Setting("EditFtpHost");
    get.UserName = FSettings->Setting("EditFtpUserName");
    get.Password = FSettings->Setting("EditFtpPassword");
    get.RemoteFolder = FSettings->Setting("EditFtpDefaultOrderDir");
  }
  // The gauge counts in thousands of bytes, which keeps large transfers within 32 bits: 2,500,000
  // bytes show as 2500.
  get.OnWork = [gauge](TFtpWorkMode, int64_t count) {
    if (gauge) gauge->SetProgress(static_cast<int32_t>(count / 1000));
  };
  try {
    // The name is checked before it becomes part of the local folder and the archive name.
    CheckNamePart(order->FileName, "order file name");
    get.UnzipFolder = std::string(kOrderFolder) + "ModellingData\\" + order->FileName;
    std::string name;
    // Returns the size and puts the archive's name into the second argument; an empty name means
    // that nothing was found.
    const int32_t size = get.FindNewest(ManufacturerArchiveName(order->FileName, order->HistoryIndex), name);
    if (name.empty()) {
      ShowMessageWide("Modelling data not found on Ftp server.");
    } else {
      if (gauge) {
        gauge->SetMinValue(0);
        gauge->SetProgress(0);
        gauge->SetVisible(/*value=*/true);
        gauge->SetMaxValue(TransferGaugeMaximum(size));
      }
      get.RemoteFileName = name;
      get.Download(/*get=*/true);
      if (gauge) gauge->SetProgress(gauge->GetMaxValue());
      get.Unzip();
      ShowMessageWide("Modelling data downloaded successfully.");
      // The status changes only after the unpacking, so a failed transfer leaves the order as it
      // was. If only saving the status fails, the user is told, but the data is there and the row
      // still shows "Downloaded".
      order->ScanOrderStatus = kScanOrderDownloaded;
      try {
        order->SaveToOrderFolder();
      } catch (const std::exception& e) {
        ShowMessageWide("Scan information cannot be saved.(" + ExceptionMessage(e) + ")");
      }
      if (QTableWidgetItem* status = stringGridScanLog->item(row, 4)) status->setText(QStringLiteral("Downloaded"));
    }
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
  // Reached after success, a missing archive and a reported error alike, so the local archive is
  // removed and the main window's gauge is cleared in each case.
  get.DeleteLocalFile();
  if (FHost) FHost->SetGaugeLabel(std::string());
  if (gauge) {
    gauge->SetProgress(0);
    gauge->SetVisible(/*value=*/false);
    gauge->SetMaxValue(100);
  }
}

bool TScanLogInfoForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stringGridScanLog->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      const int row = stringGridScanLog->rowAt(mouse->position().toPoint().y());
      if (event->type() == QEvent::MouseButtonPress) {
        // A press below the last row gives -1 and selects nothing. On a row it becomes the current
        // one, so that the menu's Open and Get shell, which work on the current order, act on the
        // row under the cursor.
        FRightPressRow = row;
        if (row >= 0) stringGridScanLog->setCurrentCell(row, 0);
      } else {
        // The menu opens only if the button is released on the row where it was pressed; dragging
        // to another row cancels it.
        if (row >= 0 && row == FRightPressRow) PopupMenuOrder->popup(mouse->globalPosition().toPoint());
        FRightPressRow = -1;
      }
      // Right clicks end here, so the table does not handle them a second time; all other events
      // go on to the base class.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
