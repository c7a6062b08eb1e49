/*
 * Collects three file names and the choice of merge; it loads and merges nothing itself. The owner
 * sets the progress flags before showing the dialog, and showEvent turns them into enabled or
 * disabled radio buttons. Each browse button writes into the edit of its own row, and OK merely
 * accepts, leaving the edits and radio buttons to be read through the public members.
 */
#include "scanproc/qt/MergeImplantByLoadingFilesFormUnit.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kStlFilter = QStringLiteral("Stl files (*.stl)|*.stl|All files (*.*)|*.*");

// The filter in Qt's form: "Text (patterns);;Text (patterns)".
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  // Texts and patterns alternate, and the texts already carry their patterns in brackets, so only
  // parts 0, 2 and so on are kept: kStlFilter becomes "Stl files (*.stl);;All files (*.*)". A last
  // text without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i];
  return out.join(QStringLiteral(";;"));
}

}  // namespace

TMergeImplantByLoadingFilesForm::TMergeImplantByLoadingFilesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MergeImplantByLoadingFilesForm"));
  setWindowTitle(QStringLiteral("Load Parts From Files"));
  auto* layout = new QVBoxLayout(this);
  auto* files = new QGridLayout;
  // The edit and button parameters are references to the form's member pointers, which each call
  // fills in.
  const auto row = [&](int r, const char* caption, const char* editName, const char* buttonName, QLineEdit*& edit,
                       QPushButton*& button) {
    files->addWidget(new QLabel(QString::fromLatin1(caption), this), r, 0);
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setMinimumWidth(260);
    files->addWidget(edit, r, 1);
    button = new QPushButton(QStringLiteral("..."), this);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setFixedWidth(28);
    files->addWidget(button, r, 2);
    // The click handler outlives this call, so it captures a copy of the pointer and not the
    // reference parameter.
    QLineEdit* target = edit;
    connect(button, &QPushButton::clicked, this, [this, target] { BrowseInto(target); });
  };
  row(0, "Cast+cylinders", "EditCastCylinders", "BtnCastCylinders", EditCastCylinders, BtnCastCylinders);
  row(1, "Cast+superstructure", "EditCastSuperstructure", "BtnCastSuperstructure", EditCastSuperstructure,
      BtnCastSuperstructure);
  row(2, "Superstructure", "EditSuperstructure", "BtnSuperstructure", EditSuperstructure, BtnSuperstructure);
  layout->addLayout(files);

  auto* operation = new QGroupBox(QStringLiteral("Operation"), this);
  operation->setObjectName(QStringLiteral("GroupOperation"));
  auto* radios = new QVBoxLayout(operation);
  RadioMergeCylinders = new QRadioButton(QStringLiteral("Merge cylinders"), operation);
  RadioMergeCasts = new QRadioButton(QStringLiteral("Merge casts"), operation);
  RadioMergeSuperstructure = new QRadioButton(QStringLiteral("Merge superstructure"), operation);
  RadioMergeCylinders->setObjectName(QStringLiteral("RadioMergeCylinders"));
  RadioMergeCasts->setObjectName(QStringLiteral("RadioMergeCasts"));
  RadioMergeSuperstructure->setObjectName(QStringLiteral("RadioMergeSuperstructure"));
  // Radio buttons with the same parent exclude each other, so exactly one is checked from the
  // start.
  RadioMergeCylinders->setChecked(true);
  for (QRadioButton* r : {RadioMergeCylinders, RadioMergeCasts, RadioMergeSuperstructure}) radios->addWidget(r);
  layout->addWidget(operation);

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
}

void TMergeImplantByLoadingFilesForm::FormActivate() {
  RadioMergeCylinders->setEnabled(true);
  // With only the cylinders merged, the first two choices are open; with the casts merged as well,
  // all three are. CylindersOnly overrides both flags and also moves the check back to the one
  // choice left.
  RadioMergeCasts->setEnabled(CylindersMerged && !CylindersOnly);
  RadioMergeSuperstructure->setEnabled(CylindersMerged && CastsMerged && !CylindersOnly);
  if (CylindersOnly) RadioMergeCylinders->setChecked(true);
}

void TMergeImplantByLoadingFilesForm::showEvent(QShowEvent* event) {
  // Runs before the base handler, so flags changed since construction or since the last showing
  // take effect.
  FormActivate();
  QDialog::showEvent(event);
}

void TMergeImplantByLoadingFilesForm::BrowseInto(QLineEdit* Edit) {
  std::string name;
  if (OpenDialog)
    name = OpenDialog(kStlFilter);
  else
    name = QFileDialog::getOpenFileName(this, QString(), Edit->text(), QtFilter(kStlFilter)).toStdString();
  // An empty name means the user chose nothing, and the old entry stays. The conversion reads the
  // name as UTF-8, so OpenDialog must return that.
  if (!name.empty()) Edit->setText(QString::fromStdString(name));
}
