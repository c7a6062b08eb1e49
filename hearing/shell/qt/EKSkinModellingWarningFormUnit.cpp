/*
 * Builds the common frame of modal warnings and looks up their pictures on disk. The constructor
 * stacks a picture row, the text lines and a button row; AddLine and AddButton fill the last two
 * and can be called again later by a derived dialog. Texts carry their language key as a help
 * keyword, and ShowWarningFormModal hands the form to the document for translation before it is
 * displayed.
 */
#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"

namespace {

// "Common_OK" becomes "!Ostrava_Common_OK"; callers pass the key without the prefix.
QString Keyword(const char* key) { return QStringLiteral("!Ostrava_") + QString::fromLatin1(key); }

}  // namespace

// Walks down from the program folder one name part at a time, so "images\Ostrava\A.bmp" also finds
// "Images/OSTRAVA/a.BMP" on a case-sensitive disk. A part without a match ends the search with an
// empty answer.
std::string OstravaPictureFile(const std::string& stored) {
  if (stored.empty()) return {};
  QDir at(QString::fromStdString(GetApplicationDir()));
  const QStringList parts = QString::fromStdString(NativePath(stored)).split('/', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    QString found;
    // Inner parts must be folders and the last one a file. There is no early exit, so of several
    // names that differ only in case the last one listed wins.
    for (const QString& entry : at.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot))
      if (entry.compare(parts[i], Qt::CaseInsensitive) == 0) found = entry;
    if (found.isEmpty()) return {};
    if (last) return at.filePath(found).toStdString();
    at.cd(found);
  }
  return {};
}

TEKSkinModellingWarningForm::TEKSkinModellingWarningForm(const char* name, const char* captionKey,
                                                         std::initializer_list<TWarningText> lines,
                                                         std::initializer_list<const char*> pictures, bool okButton,
                                                         QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QStringLiteral("Warning"));
  SetHelpKeyword(this, Keyword(captionKey));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  // The dialog follows its layout's size hint, so it grows with longer translated lines and cannot
  // be resized by hand.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  auto* pictureRow = new QHBoxLayout;
  pictureRow->addStretch(1);
  int index = 0;
  for (const char* stored : pictures) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image%1").arg(++index));
    QPixmap picture;
    const std::string file = OstravaPictureFile(stored);
    if (!file.empty() && picture.load(QString::fromStdString(file))) image->setPixmap(picture);
    pictureRow->addWidget(image);
    Images.push_back(image);
  }
  pictureRow->addStretch(1);
  outer->addLayout(pictureRow);
  // Must exist before the first AddLine call, which adds to it.
  lines_ = new QVBoxLayout;
  lines_->setSpacing(2);
  index = 0;
  for (const TWarningText& line : lines) {
    QLabel* label = AddLine(QStringLiteral("Label%1").arg(++index).toLatin1().constData());
    label->setText(QString::fromUtf8(line.Text));
    SetHelpKeyword(label, Keyword(line.Key));
  }
  outer->addLayout(lines_);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->addStretch(1);
  outer->addLayout(buttonRow_);
  if (okButton) {
    BtnOK = AddButton("BtnOK", {"Common_OK", "&OK"}, mrOk);
    BtnOK->setDefault(true);
  }
}

// Labels, Images and BtnOK only borrow their widgets; Qt deletes those as children of the dialog.
TEKSkinModellingWarningForm::~TEKSkinModellingWarningForm() = default;

QLabel* TEKSkinModellingWarningForm::AddLine(const char* name) {
  auto* label = new QLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  lines_->addWidget(label);
  Labels.push_back(label);
  return label;
}

QPushButton* TEKSkinModellingWarningForm::AddButton(const char* name, const TWarningText& text, int result) {
  auto* button = new QPushButton(QString::fromUtf8(text.Text), this);
  button->setObjectName(QString::fromLatin1(name));
  button->setMinimumWidth(75);
  SetHelpKeyword(button, Keyword(text.Key));
  // The result is captured by value and becomes what exec returns. A result equal to
  // QDialog::Rejected would reach the caller as mrCancel.
  connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  buttonRow_->addWidget(button);
  return button;
}

int ShowWarningFormModal(TEKSkinModellingWarningForm& form, TAssemblyForm* document) {
  if (document) document->TranslateForm(&form);
  // Closing by the window's own button (or Escape) rejects, which is Cancel.
  const int result = form.exec();
  return result == QDialog::Rejected ? mrCancel : result;
}
