/*
 * Collects one scan order in a fixed-layout dialog and writes it twice, into the order folder and
 * into the current order file. The constructor builds and connects the controls and restores the
 * previous order's ear and action; from then on, changes to the required entries and check boxes
 * decide whether Begin can be pressed. Begin and Send share one path: the controls are copied into
 * the order, its names are checked, it is saved, and the dialog closes if that worked. SetSendMode
 * turns a built dialog into the confirming one, after which a stored order keeps its date, file
 * name and status.
 */
#include "skins/qt/ScanStartFormUnit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/SafeNameUnit.h"

namespace {

QColor QtColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

template <class W>
W* Place(W* widget, const char* name, int x, int y, int w, int h) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

// "Reference #", "Name" ...: the row labels of the dialog.
QLabel* RowLabel(QWidget* parent, const char* name, const char* text, int y) {
  return Place(new QLabel(QString::fromUtf8(text), parent), name, 12, y, 124, 20);
}

// The current order, when there is one.
std::unique_ptr<TScanInfoPars> StoredOrder() {
  // A null result means only that the file does not exist. An exception from LoadFromFile passes
  // through, and each of the three callers catches and shows it.
  const std::string file = ScanInfoFileName();
  if (!FileExists(file)) return nullptr;
  auto order = std::make_unique<TScanInfoPars>();
  order->LoadFromFile(file);
  return order;
}

}  // namespace

void ApplyScanDialogLook(QWidget& form, QLabel* header, const std::string& pictureFile, TColor labelColour,
                         bool boldButtons, TColor formColour) {
  // A null header, an empty path or a picture that cannot be loaded leaves the header as it was;
  // the colours and fonts below are applied all the same.
  if (header && !pictureFile.empty()) {
    QPixmap picture(QString::fromStdString(NativePath(pictureFile)));
    if (!picture.isNull()) header->setPixmap(picture.scaled(header->size(), Qt::IgnoreAspectRatio));
  }
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, QtColor(formColour));
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  // findChildren goes through all levels but finds only widgets that exist at this moment, so the
  // look has to be applied after the dialog has made its controls.
  for (QLabel* label : form.findChildren<QLabel*>()) {
    if (label == header) continue;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QtColor(labelColour));
    label->setPalette(p);
  }
  // Check boxes carry their own captions; they take the label colour too.
  for (QCheckBox* box : form.findChildren<QCheckBox*>()) {
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, QtColor(labelColour));
    box->setPalette(p);
  }
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    QFont font = button->font();
    font.setBold(boldButtons);
    button->setFont(font);
  }
}

TScanStartForm::TScanStartForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FScanInfo(std::make_unique<TScanInfoPars>()) {
  setObjectName(QStringLiteral("ScanStartForm"));
  setWindowTitle(QStringLiteral("Scan and send dialog"));
  ImageHeader = Place(new QLabel(this), "ImageHeader", 0, 0, 430, 60);
  ImageHeader->setScaledContents(true);

  LabelName = RowLabel(this, "LabelName", "Name", 72);
  TntEditPatient = Place(new QLineEdit(this), "TntEditPatient", 138, 70, 280, 24);
  LabelReference = RowLabel(this, "LabelReference", "Reference #", 102);
  TntEditRefNumber = Place(new QLineEdit(this), "TntEditRefNumber", 138, 100, 280, 24);
  LabelComments = RowLabel(this, "LabelComments", "Comments", 132);
  TntMemoComments = Place(new QPlainTextEdit(this), "TntMemoComments", 138, 130, 280, 62);
  LabelAttach = RowLabel(this, "LabelAttach", "Attach Order Form", 204);
  TntEditAttachOrderForm = Place(new QLineEdit(this), "TntEditAttachOrderForm", 138, 202, 198, 24);
  BtnBrowse = Place(new QPushButton(QStringLiteral("Browse"), this), "BtnBrowse", 342, 201, 76, 26);

  LabelAction = RowLabel(this, "LabelAction", "Action", 238);
  TntChBoxActionScanOnly =
      Place(new QCheckBox(QStringLiteral("Scan Only"), this), "TntChBoxActionScanOnly", 138, 236, 110, 24);
  TntChBoxActionScanAndSend =
      Place(new QCheckBox(QStringLiteral("Scan && Send"), this), "TntChBoxActionScanAndSend", 254, 236, 120, 24);
  LabelImpressions = RowLabel(this, "LabelImpressions", "Impression(s)", 268);
  TntChBoxImpressionLeft =
      Place(new QCheckBox(QStringLiteral("Left"), this), "TntChBoxImpressionLeft", 138, 266, 70, 24);
  TntChBoxImpressionRight =
      Place(new QCheckBox(QStringLiteral("Right"), this), "TntChBoxImpressionRight", 214, 266, 70, 24);
  TntChBoxImpressionBoth =
      Place(new QCheckBox(QStringLiteral("Both"), this), "TntChBoxImpressionBoth", 290, 266, 70, 24);

  // Send sits above the row of Begin, Cancel and Clear: the send mode's
  // smaller client area shows Send and Cancel alone.
  BtnSend = Place(new QPushButton(QStringLiteral("Send"), this), "BtnSend", 166, 296, 80, 28);
  BtnSend->setVisible(false);
  BtnClear = Place(new QPushButton(QStringLiteral("Clear"), this), "BtnClear", 12, 338, 80, 28);
  BtnBegin = Place(new QPushButton(QStringLiteral("Begin"), this), "BtnBegin", 252, 338, 80, 28);
  BtnBegin->setDefault(true);
  BtnCancel = Place(new QPushButton(QStringLiteral("Cancel"), this), "BtnCancel", 338, 338, 80, 28);
  setFixedSize(430, 376);

  // The groups are connected before any box is set, so ResetControls and the restored choices
  // below already run under the one-per-group rule: checking Left here clears the Both that
  // ResetControls has set.
  MakeExclusive({TntChBoxImpressionLeft, TntChBoxImpressionRight, TntChBoxImpressionBoth});
  MakeExclusive({TntChBoxActionScanOnly, TntChBoxActionScanAndSend});
  connect(TntEditPatient, &QLineEdit::textChanged, this, [this] { UpdateScanBtns(); });
  connect(TntEditRefNumber, &QLineEdit::textChanged, this, [this] { UpdateScanBtns(); });
  connect(BtnBegin, &QPushButton::clicked, this, [this] { StoreClick(); });
  connect(BtnSend, &QPushButton::clicked, this, [this] { StoreClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // ResetControls leaves Begin enabled although it has just emptied name and reference, so
  // UpdateScanBtns has to follow it.
  connect(BtnClear, &QPushButton::clicked, this, [this] {
    ResetControls();
    UpdateScanBtns();
  });
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });

  ResetControls();
  BtnBegin->setEnabled(false);
  // Only the choices of the previous order are offered again.
  try {
    if (std::unique_ptr<TScanInfoPars> previous = StoredOrder()) {
      // An Action other than "Left" or "Right", an empty one included, selects Both.
      QCheckBox* ear = previous->Action == "Left"    ? TntChBoxImpressionLeft
                       : previous->Action == "Right" ? TntChBoxImpressionRight
                                                     : TntChBoxImpressionBoth;
      ear->setChecked(true);
      (previous->SendAfterScan ? TntChBoxActionScanAndSend : TntChBoxActionScanOnly)->setChecked(true);
    }
  } catch (const std::exception& e) {
    ShowError(ExceptionMessage(e));
  }
  UpdateScanBtns();
}

// The header only declares TScanInfoPars, and unique_ptr needs the complete type to delete it, so
// the destructor is defined here.
TScanStartForm::~TScanStartForm() = default;

void TScanStartForm::MakeExclusive(std::initializer_list<QCheckBox*> group) {
  // The handlers run long after this call, when the array behind the initializer_list is gone, so
  // each lambda holds its own copy of the vector.
  const std::vector<QCheckBox*> boxes(group);
  for (QCheckBox* box : boxes)
    connect(box, &QCheckBox::toggled, this, [this, box, boxes](bool checked) {
      // Unchecking another box fires that box's handler with checked false, which goes no further
      // than UpdateScanBtns, so the chain ends there. A checked box can also be clicked off, which
      // leaves its group empty and Begin disabled.
      if (checked)
        for (QCheckBox* other : boxes)
          if (other != box) other->setChecked(false);
      UpdateScanBtns();
    });
}

void TScanStartForm::UpdateScanBtns() {
  const bool ear = TntChBoxImpressionLeft->isChecked() || TntChBoxImpressionRight->isChecked() ||
                   TntChBoxImpressionBoth->isChecked();
  const bool action = TntChBoxActionScanOnly->isChecked() || TntChBoxActionScanAndSend->isChecked();
  BtnBegin->setEnabled(!TntEditPatient->text().isEmpty() && !TntEditRefNumber->text().isEmpty() && ear && action);
}

void TScanStartForm::ResetControls() {
  TntEditPatient->clear();
  TntEditRefNumber->clear();
  TntMemoComments->clear();
  TntEditAttachOrderForm->clear();
  TntChBoxImpressionBoth->setChecked(true);
  TntChBoxActionScanOnly->setChecked(true);
  TntChBoxImpressionLeft->setChecked(false);
  TntChBoxImpressionRight->setChecked(false);
  TntChBoxActionScanAndSend->setChecked(false);
  BtnBegin->setEnabled(true);
}

void TScanStartForm::FormToScanInfo(TScanInfoPars& target) const {
  target.Name = TntEditPatient->text().toStdString();
  target.Reference = TntEditRefNumber->text().toStdString();
  target.Comments = TntMemoComments->toPlainText().toStdString();
  target.AttachedDocument = TntEditAttachOrderForm->text().toStdString();
  target.SendAfterScan = TntChBoxActionScanAndSend->isChecked();
  // With no ear checked, Action keeps the value that target came with.
  if (TntChBoxImpressionLeft->isChecked())
    target.Action = "Left";
  else if (TntChBoxImpressionRight->isChecked())
    target.Action = "Right";
  else if (TntChBoxImpressionBoth->isChecked())
    target.Action = "Both";
  // The file name joins the reference, a hyphen and the first ten characters of the stamp:
  // reference "A12" gives "A12-" and those ten. Send mode skips this block, so a stored order is
  // saved again under the name it already has.
  if (!FSendMode) {
    const std::string now = NowStamp();
    target.DateTime = now;
    target.FileName = target.Reference + "-" + now.substr(0, 10);
    target.ScanOrderStatus = kScanOrderEntered;
  }
}

bool TScanStartForm::StoreScanInfo() {
  try {
    FormToScanInfo(*FScanInfo);
    // The previous order's values that the dialog does not set stay, its
    // history index among them.
    std::unique_ptr<TScanInfoPars> order = StoredOrder();
    if (!order) order = std::make_unique<TScanInfoPars>();
    FormToScanInfo(*order);
    // The reference becomes part of the file name only outside send mode, so only there must it
    // pass this check; FileName is checked in both modes. Both checks come before the first save,
    // so a refused name leaves the order folder and the current order untouched.
    if (!FSendMode) CheckNamePart(order->Reference, "reference");
    CheckNamePart(order->FileName, "order file name");
    order->SaveToOrderFolder();
    order->SaveToFile(ScanInfoFileName());
    // Set only after both saves have succeeded; after a failure GetOrderFileName still names the
    // order stored before.
    FOrderFileName = order->FileName;
    return true;
  } catch (const std::exception& e) {
    ShowError(ExceptionMessage(e));
    return false;
  }
}

void TScanStartForm::StoreClick() {
  if (StoreScanInfo()) accept();
}

void TScanStartForm::SetSendMode() {
  FSendMode = true;
  BtnSend->setVisible(true);
  BtnSend->setDefault(true);
  BtnBegin->setDefault(false);
  LabelImpressions->setVisible(false);
  // Hiding a box does not uncheck it, so FormToScanInfo still writes the ear that the constructor
  // restored.
  TntChBoxImpressionLeft->setVisible(false);
  TntChBoxImpressionRight->setVisible(false);
  // Cancel moves up to y 296 beside Send and ends at 324, inside the new height of 330. Begin and
  // Clear start at 338, below the new edge, and so disappear without being hidden.
  BtnCancel->move(BtnCancel->x(), BtnSend->y());
  setFixedSize(width(), 330);
  setWindowTitle(QStringLiteral("Send dialog"));
  try {
    // The constructor restored only the ear and the action; the text entries follow here. With no
    // stored order they stay as they are.
    if (std::unique_ptr<TScanInfoPars> stored = StoredOrder()) {
      TntEditPatient->setText(QString::fromStdString(stored->Name));
      TntEditRefNumber->setText(QString::fromStdString(stored->Reference));
      TntMemoComments->setPlainText(QString::fromStdString(stored->Comments));
      TntEditAttachOrderForm->setText(QString::fromStdString(stored->AttachedDocument));
    }
  } catch (const std::exception& e) {
    ShowError(ExceptionMessage(e));
  }
}

void TScanStartForm::ApplyLook(const std::string& pictureFile, TColor labelColour, bool boldButtons,
                               TColor formColour) {
  ApplyScanDialogLook(*this, ImageHeader, pictureFile, labelColour, boldButtons, formColour);
}

void TScanStartForm::BtnBrowseClick() {
  QFileDialog dialog(this, QStringLiteral("Attach order form"));
  dialog.setNameFilters({QStringLiteral("Adobe PDF Files (*.pdf)"), QStringLiteral("All Files (*)")});
  dialog.setFileMode(QFileDialog::ExistingFile);
  const std::string current = TntEditAttachOrderForm->text().toStdString();
  // The dialog starts in the first of these that is set: the folder of the file already attached,
  // the BrowseDirOpenModel setting, the root of drive C.
  if (!current.empty()) {
    dialog.setDirectory(QString::fromStdString(NativePath(ExtractFilePath(current))));
    dialog.selectFile(QString::fromStdString(NativePath(current)));
  } else if (!GlobalBaseProperty().BrowseDirOpenModel.empty()) {
    dialog.setDirectory(QString::fromStdString(NativePath(GlobalBaseProperty().BrowseDirOpenModel)));
  } else {
    dialog.setDirectory(QString::fromStdString(NativePath("c:\\")));
  }
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    TntEditAttachOrderForm->setText(dialog.selectedFiles().first());
}
