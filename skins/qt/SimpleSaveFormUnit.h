#pragma once
// The simple-save dialogs of the scanning edition: TSimpleSaveForm for the
// save types 1 and 2, TSimpleSaveFormEx (with the laboratory name) for
// type 3. The operator types patient, laboratory order number and operator;
// Save chooses the scan's file name (skins/kuSimpleSaveUnit.h), remembers
// the entries in "SaveOrderPars.xml" and raises the order counter. After
// the scan was written, SaveOrderInfo writes the order information beside
// it. The logic runs in methods that tests call without clicking.

#include <QDialog>
#include <memory>
#include <string>

#include "platform/ObjectRoot.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAssyForm;
class TSimpleSaveOrderInfoBase;

class TSimpleSaveFormBase : public QDialog, public TObject {
  Q_OBJECT
 public:
  ~TSimpleSaveFormBase() override;

  // Makes the order information of the save type; see
  // NewSimpleSaveOrderInfo for the texts of the types refused.
  void SetSaveType(int32_t saveType);
  // What showing does: caption, picture and number as the dialog wants,
  // the theme of Document, the Save button.
  virtual void PrepareShow();
  // Save is enabled exactly when every entry is typed.
  void UpdateSaveButton();
  // Save: the order information and the scan's file name from the entries,
  // the entries remembered and the counter raised; false, with the reason
  // shown, when an entry cannot be used as a file or folder name or the
  // counter cannot be had.
  bool SaveClick();
  // The scan's full path as Save chose it (stored form, "c:\..." ).
  const std::string& ScanFileName() const { return FScanFileName; }
  // Writes the order information to the scan's name with ".xml".
  void SaveOrderInfo();
  TSimpleSaveOrderInfoBase* OrderInfo() const { return FOrderInfo.get(); }

  // The document window whose theme the dialog takes; may be null.
  TAssyForm* Document = nullptr;

  QLabel* ImageHeader = nullptr;
  QLabel* LabelPatient = nullptr;
  QLineEdit* EditPatientName = nullptr;
  QLabel* LabelLabOrder = nullptr;
  QLineEdit* EditLabOrderNumber = nullptr;
  QLabel* LabelOperator = nullptr;
  QComboBox* ComboBoxOperator = nullptr;
  QLabel* LabelLabName = nullptr;
  QLineEdit* EditLabName = nullptr;  // TSimpleSaveFormEx only
  QPushButton* BtnSave = nullptr;
  QPushButton* BtnCancel = nullptr;

 protected:
  TSimpleSaveFormBase(bool withLabName, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  virtual bool AcceptsSaveType(int32_t saveType) const = 0;

  std::unique_ptr<TSimpleSaveOrderInfoBase> FOrderInfo;
  std::string FScanFileName;
};

class TSimpleSaveForm : public TSimpleSaveFormBase {
  Q_OBJECT
 public:
  explicit TSimpleSaveForm(QWidget* parent = nullptr);
  // Also the picture of the save type and the current order number, "0"
  // padded to five characters.
  void PrepareShow() override;

 protected:
  bool AcceptsSaveType(int32_t saveType) const override { return saveType == 1 || saveType == 2; }
};

class TSimpleSaveFormEx : public TSimpleSaveFormBase {
  Q_OBJECT
 public:
  explicit TSimpleSaveFormEx(QWidget* parent = nullptr);

 protected:
  bool AcceptsSaveType(int32_t saveType) const override { return saveType == 3; }
};
