/*
 * Shows an editable text box above OK and Cancel, which end the dialog as accepted or rejected.
 * Neither button touches the text, so the caller must check the dialog's result to tell the two
 * apart.
 */
#include "skins/qt/ErrorReportFormUnit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TErrorReportForm::TErrorReportForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ErrorReportForm"));
  setWindowTitle(QStringLiteral("Error Report"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  TntMemo1 = new QPlainTextEdit(this);
  TntMemo1->setObjectName(QStringLiteral("TntMemo1"));
  // The stretch of 1 gives the text box the spare height when the dialog grows.
  layout->addWidget(TntMemo1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 300);
}

TErrorReportForm::~TErrorReportForm() = default;

// Reads the box at each call, so it returns the user's latest edits, and needs the form to be
// still alive.
std::string TErrorReportForm::Report() const { return TntMemo1->toPlainText().toStdString(); }
