#pragma once
// The scan start dialog of the two-ear workflow ("Scan and send dialog"):
// it collects the order (patient, reference, comments, an attached order
// document, the ears to scan and whether the order is sent after scanning)
// and stores it as the current order and in the order folder. Switched to
// its send mode ("Send dialog") it confirms the stored order before it is
// sent. Its logic runs in methods that tests call without clicking.

#include <QDialog>
#include <memory>
#include <string>

#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TScanInfoPars;

class TScanStartForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TScanStartForm(QWidget* parent = nullptr);
  ~TScanStartForm() override;

  // Begin and Send: stores the order; false (with the reason shown) when a
  // typed or stored name cannot be used as a file name or the current
  // order cannot be read, and the dialog stays open.
  bool StoreScanInfo();
  // The controls into Target: name, reference, comments, attachment, the
  // send choice and the first checked ear; outside send mode also a new
  // entry date, FileName and the status "Entered".
  void FormToScanInfo(TScanInfoPars& target) const;
  void SetSendMode();
  void ApplyLook(const std::string& pictureFile, TColor labelColour, bool boldButtons, TColor formColour);
  // Begin is enabled exactly when name and reference are typed and one ear
  // and one action are checked.
  void UpdateScanBtns();
  void ResetControls();
  void BtnBrowseClick();

  bool GetSendMode() const { return FSendMode; }
  // The FileName of the order stored last.
  const std::string& GetOrderFileName() const { return FOrderFileName; }
  TScanInfoPars& ScanInfo() { return *FScanInfo; }

  QLabel* ImageHeader = nullptr;
  QLabel* LabelName = nullptr;
  QLineEdit* TntEditPatient = nullptr;
  QLabel* LabelReference = nullptr;
  QLineEdit* TntEditRefNumber = nullptr;
  QLabel* LabelComments = nullptr;
  QPlainTextEdit* TntMemoComments = nullptr;
  QLabel* LabelAttach = nullptr;
  QLineEdit* TntEditAttachOrderForm = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QLabel* LabelImpressions = nullptr;
  QCheckBox* TntChBoxImpressionLeft = nullptr;
  QCheckBox* TntChBoxImpressionRight = nullptr;
  QCheckBox* TntChBoxImpressionBoth = nullptr;
  QLabel* LabelAction = nullptr;
  QCheckBox* TntChBoxActionScanOnly = nullptr;
  QCheckBox* TntChBoxActionScanAndSend = nullptr;
  QPushButton* BtnBegin = nullptr;
  QPushButton* BtnSend = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnClear = nullptr;

 private:
  void MakeExclusive(std::initializer_list<QCheckBox*> group);
  void StoreClick();

  std::unique_ptr<TScanInfoPars> FScanInfo;
  std::string FOrderFileName;
  bool FSendMode = false;
};

// The look of a dialog of the scanning edition: its header picture from a
// file, the form colour, the font colour of every label and the weight of
// every button's font.
void ApplyScanDialogLook(QWidget& form, QLabel* header, const std::string& pictureFile, TColor labelColour,
                         bool boldButtons, TColor formColour);
