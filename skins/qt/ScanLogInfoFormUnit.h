#pragma once
// The scan log of the two-ear workflow ("Scan Log"): the orders of the
// order folder that were saved, sent or answered, in a table that sorts by
// date, name or reference (the combo box or a click on a header), from
// which the operator reopens an order's scans, opens any scan file, or
// fetches the manufacturer's modelling data for an order from the FTP
// server. The sort order is shared by every scan log of the program.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class ISkinHost;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class TScanInfoPars;
class TekSkinScanning;

// The sort keys: 0 date and time, 1 name, 2 reference.
struct TScanLogSortState {
  int32_t Key = 0;
  bool Ascending[3] = {false, true, true};
};
TScanLogSortState& ScanLogSortState();

// Below zero when A comes before B for Key, ascending; the descending
// order is the negated answer.
int32_t CompareOrders(const TScanInfoPars& a, const TScanInfoPars& b, int32_t key);

class TScanLogInfoForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TScanLogInfoForm(QWidget* parent = nullptr);
  ~TScanLogInfoForm() override;

  // Where Get Shell finds the FTP settings (the scan settings of Settings)
  // and the main window's gauge (Host). Without them Get Shell says so.
  void SetTransferSource(ISkinHost* host, TekSkinScanning* settings);

  // Lists the orders of the order folder; run when the form is made.
  void LoadOrders();
  void ApplyLook(const std::string& pictureFile, TColor labelColour, bool boldButtons, TColor formColour);
  // The file chosen for a side (0 left, 1 right), stored form; empty when
  // none.
  std::string GetScanFileName(int32_t side) const;
  TScanInfoPars* GetSelectedOrder() const { return FSelectedOrder; }
  const std::vector<std::unique_ptr<TScanInfoPars>>& Orders() const { return FOrders; }

  // The commands, callable without clicking.
  // OK: the current row's scans; closes when one of them exists.
  void OpenOrder();
  void Browse();
  void GetShell();
  // The combo box's choice.
  void SortBy(int32_t key);
  // A released click on a header cell.
  void HeaderClicked(int32_t column);
  void AutoSizeColumn(int32_t column);
  void AutoSizeGrid();

  // How Browse asks for a file; an empty answer is Cancel. The form's own
  // open dialog unless a test puts another.
  std::function<std::string()> ChooseScanFile;

  QLabel* ImageHeader = nullptr;
  QTableWidget* stringGridScanLog = nullptr;
  QLabel* LabelSortBy = nullptr;
  QComboBox* ComboSortItem = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnGetShell = nullptr;
  QMenu* PopupMenuOrder = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Sort();
  void FillRows();
  TScanInfoPars* CurrentOrder() const;
  void ClearFiles();

  std::vector<std::unique_ptr<TScanInfoPars>> FOrders;
  TScanInfoPars* FSelectedOrder = nullptr;
  std::string FLeftScanFile;
  std::string FRightScanFile;
  ISkinHost* FHost = nullptr;
  TekSkinScanning* FSettings = nullptr;
  int32_t FRightPressRow = -1;
};
