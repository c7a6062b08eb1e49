/*
 * Builds a modal dialog that collects a library folder, a tooth number and a mirror choice and
 * hands them back through public fields. The caller sets LibraryFolder and Notation before showing
 * it, and showEvent copies them into the widgets. OK passes the raw entries through ValidateInput,
 * which fills the result fields only when no error comes back. Cancel leaves those fields as they
 * were.
 */
#include "skins/qt/PonticSaveScanFormUnit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "skins/ymToothNumberingUnit.h"

TPonticSaveScanForm::TPonticSaveScanForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PonticSaveScanForm"));
  setWindowTitle(QStringLiteral("Add to Library"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* libraryLabel = new QLabel(QStringLiteral("Library"), this);
  EditLibrary = new QLineEdit(this);
  EditLibrary->setObjectName(QStringLiteral("EditLibrary"));
  EditLibrary->setMinimumWidth(300);
  ButtonBrowse = new QPushButton(QStringLiteral("..."), this);
  ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
  ButtonBrowse->setFixedWidth(30);
  grid->addWidget(libraryLabel, 0, 0);
  grid->addWidget(EditLibrary, 0, 1);
  grid->addWidget(ButtonBrowse, 0, 2);
  LabelToothNumber = new QLabel(QStringLiteral("Tooth number (UNN notation)"), this);
  LabelToothNumber->setObjectName(QStringLiteral("LabelToothNumber"));
  EditToothNumber = new QLineEdit(this);
  EditToothNumber->setObjectName(QStringLiteral("EditToothNumber"));
  EditToothNumber->setMaximumWidth(60);
  grid->addWidget(LabelToothNumber, 1, 0, 1, 2);
  grid->addWidget(EditToothNumber, 1, 2);
  CheckBoxMirrorPontic = new QCheckBox(QStringLiteral("Mirror pontic"), this);
  CheckBoxMirrorPontic->setObjectName(QStringLiteral("CheckBoxMirrorPontic"));
  grid->addWidget(CheckBoxMirrorPontic, 2, 0, 1, 3);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  // BrowseClick calls this through the member at click time, so a replacement assigned after
  // construction takes effect without reconnecting anything.
  BrowseFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start, QFileDialog::DontUseNativeDialog);
  };
  connect(ButtonBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  // OK is not wired to accept directly, because OKClick must be able to keep the dialog open when
  // an entry fails.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TPonticSaveScanForm::~TPonticSaveScanForm() = default;

void TPonticSaveScanForm::showEvent(QShowEvent* event) {
  // Each show overwrites the folder edit with LibraryFolder, while the tooth number and the mirror
  // box keep what they held.
  EditLibrary->setText(QString::fromStdString(LibraryFolder));
  // Every notation other than tnFDI is labelled UNN.
  LabelToothNumber->setText(Notation == tnFDI ? QStringLiteral("Tooth number (FDI notation)")
                                              : QStringLiteral("Tooth number (UNN notation)"));
  QDialog::showEvent(event);
}

void TPonticSaveScanForm::BrowseClick() {
  const QString start = QString::fromStdString(NativePath(EditLibrary->text().toStdString()));
  QString chosen = BrowseFolder(QStringLiteral("Select library folder"), start);
  // A cancelled browse leaves the typed folder untouched.
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith('\\') && !chosen.endsWith('/')) chosen += '\\';
  EditLibrary->setText(chosen);
}

bool TPonticSaveScanForm::ValidateInput() {
  TPonticSaveInput input;
  input.LibraryFolder = EditLibrary->text().toStdString();
  input.ToothText = EditToothNumber->text().toStdString();
  input.Notation = Notation;
  input.Mirror = CheckBoxMirrorPontic->isChecked();
  // The check takes the whole input structure, and the folder and both tooth numbers are read back
  // from it afterwards.
  const TPonticInputError error = ValidatePonticSaveInput(input);
  // The folder is shown as the check left it, even if the tooth number then fails; an empty one
  // does not wipe the edit.
  if (!input.LibraryFolder.empty()) EditLibrary->setText(QString::fromStdString(input.LibraryFolder));
  if (error != pieNone) {
    // The message comes first and the focus moves afterwards, to the folder edit for the two
    // library errors and to the tooth number for the rest.
    ShowMessageWide(PonticInputErrorText(error));
    (error == pieNoLibrary || error == pieNoSuchLibrary ? EditLibrary : EditToothNumber)->setFocus();
    return false;
  }
  // Reached only without an error, so a failed attempt never leaves half-updated results for the
  // caller.
  LibraryFolder = input.LibraryFolder;
  ToothNumber = input.ToothNumber;
  MirrorToothNumber = input.MirrorToothNumber;
  return true;
}

void TPonticSaveScanForm::OKClick() {
  if (ValidateInput()) accept();
}
