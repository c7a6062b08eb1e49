#pragma once
// The error report of the scanning edition ("Error Report"): the operator
// describes what went wrong with a scan; on OK the scan is saved as a point
// file and the text beside it.

#include <QDialog>
#include <string>

#include "platform/ObjectRoot.h"

class QPlainTextEdit;
class QPushButton;

class TErrorReportForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TErrorReportForm(QWidget* parent = nullptr);
  ~TErrorReportForm() override;

  std::string Report() const;

  QPlainTextEdit* TntMemo1 = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
};
