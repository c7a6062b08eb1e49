/*
 * Edits one rich text in a modal dialog. Edit drives the whole round: FormShow decodes the RTF of
 * the caller's stream into the editor's document, the user works on that document, and BtnOKClick
 * encodes it back once the dialog was accepted. The stream is therefore only read while the dialog
 * is open. The three alignment buttons both show and set the alignment of the paragraph at the
 * caret, through one exclusive group.
 */
#include "inspection/qt/qeReportTextFormUnit.h"

#include <QButtonGroup>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>

#include "inspection/qeRichTextRTF.h"
#include "inspection/qt/RichTextDocumentUnit.h"
#include "platform/Streams.h"

TReportTextForm::TReportTextForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReportTextForm"));
  setWindowTitle(QStringLiteral("Text"));
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout();
  auto* group = new QButtonGroup(this);
  // Exclusive, so clicking the checked button cannot uncheck it and one alignment stays chosen for
  // btnLeftJustifyClick to read.
  group->setExclusive(true);
  const auto justify = [&](const char* name, const char* text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    b->setCheckable(true);
    group->addButton(b);
    tools->addWidget(b);
    // All three buttons share this handler. Qt emits clicked for a user's click but not for
    // setChecked, so SyncJustifyButtons can move the check mark without changing the paragraph's
    // alignment.
    connect(b, &QToolButton::clicked, this, [this] { btnLeftJustifyClick(); });
    return b;
  };
  btnLeftJustify = justify("btnLeftJustify", "Left");
  btnCenterJustify = justify("btnCenterJustify", "Centre");
  btnRightJustify = justify("btnRightJustify", "Right");
  btnLeftJustify->setChecked(true);
  BtnFont = new QPushButton(QStringLiteral("Font..."), this);
  BtnFont->setObjectName(QStringLiteral("BtnFont"));
  tools->addWidget(BtnFont);
  tools->addStretch(1);
  layout->addLayout(tools);
  PanelTextForm = new QWidget(this);
  PanelTextForm->setObjectName(QStringLiteral("PanelTextForm"));
  auto* panel = new QVBoxLayout(PanelTextForm);
  panel->setContentsMargins(0, 0, 0, 0);
  RichEdit = new QTextEdit(PanelTextForm);
  RichEdit->setObjectName(QStringLiteral("RichEdit"));
  panel->addWidget(RichEdit);
  layout->addWidget(PanelTextForm, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  BtnOK = new QPushButton(QStringLiteral("&OK"), this);
  BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons);
  resize(480, 320);
  connect(BtnFont, &QPushButton::clicked, this, [this] { BtnFontClick(); });
  // Accepting only ends exec; the text is stored by the BtnOKClick call in Edit.
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(RichEdit, &QTextEdit::cursorPositionChanged, this, [this] { SyncJustifyButtons(); });
}

void TReportTextForm::FormShow(const TMemoryStream* Stream) {
  // The form can be shown repeatedly, so the previous text goes first.
  RichEdit->clear();
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(10);
  RichEdit->document()->setDefaultFont(font);
  RichEdit->setCurrentFont(font);
  if (Stream != nullptr && !Stream->Bytes().empty()) {
    // A view into the stream's own bytes, not a copy.
    const std::string_view rtf(reinterpret_cast<const char*>(Stream->Memory()), Stream->Bytes().size());
    FillDocument(*RichEdit->document(), RichTextOfStream(rtf));
  }
  SyncJustifyButtons();
}

void TReportTextForm::SyncJustifyButtons() {
  const Qt::Alignment a = RichEdit->textCursor().blockFormat().alignment();
  // Alignment is a set of flags, hence the bit tests. A justified paragraph matches neither and
  // shows as Left, but keeps its alignment until a button is clicked.
  if (a & Qt::AlignHCenter)
    btnCenterJustify->setChecked(true);
  else if (a & Qt::AlignRight)
    btnRightJustify->setChecked(true);
  else
    btnLeftJustify->setChecked(true);
}

void TReportTextForm::btnLeftJustifyClick() {
  const Qt::Alignment a = btnCenterJustify->isChecked()  ? Qt::AlignHCenter
                          : btnRightJustify->isChecked() ? Qt::AlignRight
                                                         : Qt::AlignLeft;
  RichEdit->setAlignment(a);
}

void TReportTextForm::BtnFontClick() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, RichEdit->currentFont(), this, QStringLiteral("Font"));
  // A cancelled dialog leaves the text as it was.
  if (ok) RichEdit->setCurrentFont(font);
}

void TReportTextForm::BtnOKClick(TMemoryStream& Stream) {
  const TRichText text = DocumentToRichText(*RichEdit->document());
  const std::string rtf = WriteRichTextRTF(text);
  // Without the clearing, an RTF shorter than the old one would leave the old tail behind it.
  Stream.Clear();
  Stream.WriteBuffer(rtf.data(), rtf.size());
  // Taken from the same rich text as the RTF, so both describe the same content.
  PlainText = RichTextPlainText(text);
}

bool TReportTextForm::Edit(TMemoryStream& Stream) {
  FormShow(&Stream);
  // On Cancel PlainText also keeps its earlier value, so read it only after true.
  if (exec() != QDialog::Accepted) return false;
  BtnOKClick(Stream);
  return true;
}

TRichText TReportTextForm::MakeTitledRichEdit(const std::vector<std::string>& Lines) {
  return MakeTitledRichText(Lines);
}
