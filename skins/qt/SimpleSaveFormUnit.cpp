/*
 * Asks for the few entries a simple save needs and turns them into a scan file name and an order
 * description. SetSaveType chooses the order info before the dialog is used, and PrepareShow
 * adapts title, theme and entries to it at each show event. SaveClick fills the order info, builds
 * the scan file name from it and remembers the entries for the next dialog. SaveOrderInfo is a
 * separate step after a successful SaveClick and writes the description beside the scan.
 */
#include "skins/qt/SimpleSaveFormUnit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "skins/kuSimpleSaveUnit.h"

namespace {

// A null edit stands for the lab name field, which is made only when the constructor is asked for
// it.
std::string Text(const QLineEdit* edit) { return edit ? edit->text().toStdString() : std::string(); }

}  // namespace

TSimpleSaveFormBase::TSimpleSaveFormBase(bool withLabName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(withLabName ? QStringLiteral("SimpleSaveFormEx") : QStringLiteral("SimpleSaveForm"));
  setWindowTitle(QStringLiteral("Save"));
  ImageHeader = new QLabel(this);
  ImageHeader->setObjectName(QStringLiteral("ImageHeader"));
  ImageHeader->setFixedSize(360, 70);
  ImageHeader->setScaledContents(true);
  // Shown once a picture is loaded.
  ImageHeader->setVisible(false);
  auto* form = new QFormLayout();
  auto row = [&](QLabel*& label, const char* labelName, const char* text, QWidget* field) {
    label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::fromLatin1(labelName));
    form->addRow(label, field);
  };
  EditPatientName = new QLineEdit(this);
  EditPatientName->setObjectName(QStringLiteral("EditPatientName"));
  row(LabelPatient, "LabelPatient", "Patient name", EditPatientName);
  EditLabOrderNumber = new QLineEdit(this);
  EditLabOrderNumber->setObjectName(QStringLiteral("EditLabOrderNumber"));
  row(LabelLabOrder, "LabelLabOrder", "Lab order number", EditLabOrderNumber);
  ComboBoxOperator = new QComboBox(this);
  ComboBoxOperator->setObjectName(QStringLiteral("ComboBoxOperator"));
  ComboBoxOperator->setEditable(true);
  ComboBoxOperator->setInsertPolicy(QComboBox::NoInsert);
  row(LabelOperator, "LabelOperator", "Operator", ComboBoxOperator);
  if (withLabName) {
    EditLabName = new QLineEdit(this);
    EditLabName->setObjectName(QStringLiteral("EditLabName"));
    row(LabelLabName, "LabelLabName", "Lab name", EditLabName);
  }
  BtnSave = new QPushButton(QStringLiteral("Save"), this);
  BtnSave->setObjectName(QStringLiteral("BtnSave"));
  BtnSave->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(BtnSave);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ImageHeader, 0, Qt::AlignHCenter);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setMinimumWidth(384);

  for (QLineEdit* edit : {EditPatientName, EditLabOrderNumber, EditLabName})
    if (edit) connect(edit, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
  connect(ComboBoxOperator, &QComboBox::currentTextChanged, this, [this] { UpdateSaveButton(); });
  connect(BtnSave, &QPushButton::clicked, this, [this] {
    if (SaveClick()) accept();
  });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The entries of the last save are offered again.
  const std::string remembered = SimpleSaveParsFileName();
  if (FileExists(remembered)) {
    TSimpleSaveOrderPars pars;
    try {
      pars.LoadFromFile(remembered);
      for (int32_t i = 0; i < pars.OperatorCount(); ++i)
        ComboBoxOperator->addItem(QString::fromStdString(pars.GetOperator(i)));
      // The first item added to an empty combo box becomes current by itself, so the remembered
      // operator is selected explicitly. A negative index means that it is not in the list, and
      // the box is then left blank.
      const int32_t selected = pars.IndexOfOperator(pars.Operator);
      ComboBoxOperator->setCurrentIndex(selected);
      if (selected < 0) ComboBoxOperator->setEditText(QString());
      EditPatientName->setText(QString::fromStdString(pars.PatientName));
      EditLabOrderNumber->setText(QString::fromStdString(pars.LabOrderNumber));
      if (EditLabName) EditLabName->setText(QString::fromStdString(pars.LabName));
    } catch (const std::exception&) {
      // Damaged remembered entries: the dialog starts empty.
    }
  }
  // Without remembered entries no text has changed and no handler has run, so Save would still be
  // enabled over empty fields.
  UpdateSaveButton();
}

TSimpleSaveFormBase::~TSimpleSaveFormBase() = default;

void TSimpleSaveFormBase::SetSaveType(int32_t saveType) {
  // Dropped first, so that a refused type leaves no order info behind: SaveClick then returns
  // false and SaveOrderInfo does nothing. Type 0 goes to NewSimpleSaveOrderInfo without passing
  // AcceptsSaveType.
  FOrderInfo.reset();
  if (saveType != 0 && !AcceptsSaveType(saveType)) throw Exception("Unknow windows save type");
  FOrderInfo = NewSimpleSaveOrderInfo(saveType);
}

void TSimpleSaveFormBase::showEvent(QShowEvent* event) {
  PrepareShow();
  QDialog::showEvent(event);
}

void TSimpleSaveFormBase::PrepareShow() {
  if (FOrderInfo) setWindowTitle(QString::fromStdString(FOrderInfo->CompanyName + " Save"));
  if (Document) Document->ApplyTheme(this);
  UpdateSaveButton();
}

void TSimpleSaveFormBase::UpdateSaveButton() {
  bool typed = !EditPatientName->text().isEmpty() && !EditLabOrderNumber->text().isEmpty() &&
               !ComboBoxOperator->currentText().isEmpty();
  if (EditLabName) typed = typed && !EditLabName->text().isEmpty();
  BtnSave->setEnabled(typed);
}

bool TSimpleSaveFormBase::SaveClick() {
  if (!FOrderInfo) return false;
  try {
    TSimpleSaveOrderInfoBase& info = *FOrderInfo;
    info.ScanID = TSimpleSaveOrderInfoBase::FormatOrderNumber(/*withPrefix=*/true);
    info.PatientName = Text(EditPatientName);
    info.LabOrderNumber = Text(EditLabOrderNumber);
    info.Operator = ComboBoxOperator->currentText().toStdString();
    if (auto* kelmar = dynamic_cast<TSimpleSaveOrderInfo3Kelmar*>(&info)) kelmar->LabName = Text(EditLabName);
    // The path is made from info, so the fields above have to be filled before this call.
    FScanFileName = MakeSimpleSavePath(info) + "." + info.ScanFileExtension();

    TSimpleSaveOrderPars pars;
    pars.PatientName = info.PatientName;
    pars.LabOrderNumber = info.LabOrderNumber;
    pars.Operator = info.Operator;
    pars.LabName = Text(EditLabName);
    for (int i = 0; i < ComboBoxOperator->count(); ++i) pars.AddOperator(ComboBoxOperator->itemText(i).toStdString());
    // NoInsert keeps a newly typed operator out of the box's items, so the current one is added
    // apart from them; otherwise it would be missing from the next dialog's list.
    pars.AddOperator(info.Operator);
    pars.SaveToFile(SimpleSaveParsFileName());
    // Comes last, so an exception while the path is built or the entries are saved skips it.
    pars.CommitOrderNumber();
    return true;
  } catch (const std::exception& e) {
    // An empty name keeps SaveOrderInfo from writing a description for a save that failed.
    FScanFileName.clear();
    ShowError(ExceptionMessage(e));
    return false;
  }
}

void TSimpleSaveFormBase::SaveOrderInfo() {
  // The description takes the scan's path with another extension: a scan name ending in "7.stl"
  // gives one ending in "7.xml".
  if (FOrderInfo && !FScanFileName.empty()) FOrderInfo->SaveToFile(NativePath(ChangeFileExt(FScanFileName, ".xml")));
}

TSimpleSaveForm::TSimpleSaveForm(QWidget* parent) : TSimpleSaveFormBase(/*withLabName=*/false, parent) {}

void TSimpleSaveForm::PrepareShow() {
  if (FOrderInfo) {
    QPixmap picture(QString::fromStdString(GetApplicationDir() + NativePath(FOrderInfo->ImageFile)));
    if (!picture.isNull()) ImageHeader->setPixmap(picture);
    ImageHeader->setVisible(!picture.isNull());
    try {
      std::string number = TSimpleSaveOrderInfoBase::FormatOrderNumber(/*withPrefix=*/false);
      // Pads to five digits: "42" lacks three and becomes "00042", while "123456" stays whole. The
      // size test also keeps the unsigned subtraction from wrapping. The result replaces the
      // remembered lab order number that the constructor put in the field; if FormatOrderNumber
      // throws, that one stays.
      if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
      EditLabOrderNumber->setText(QString::fromStdString(number));
    } catch (const std::exception& e) {
      ShowError(ExceptionMessage(e));
    }
  }
  TSimpleSaveFormBase::PrepareShow();
}

// The extra lab name field makes Save wait for four entries instead of three.
TSimpleSaveFormEx::TSimpleSaveFormEx(QWidget* parent) : TSimpleSaveFormBase(/*withLabName=*/true, parent) {}
