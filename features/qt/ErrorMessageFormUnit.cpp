/*
 * Builds a fixed-width warning dialog with a header, a help picture, a scrolling description and
 * one close button. The constructor creates the controls, and the three setters fill them in any
 * order before or after the dialog is shown.
 */
#include "features/qt/ErrorMessageFormUnit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"

TErrorMessageForm::TErrorMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ErrorMessageForm"));
  setWindowTitle(QStringLiteral("Warning"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_ErrorMessageForm_Caption"));

  LabelHeader = NewHeader(this, "LabelHeader", "LabelHeader");

  PanelOuter = new QGroupBox(this);
  PanelOuter->setObjectName(QStringLiteral("PanelOuter"));
  ImageHelp = NewPicture(PanelOuter, 240, 180);

  Description = new QGroupBox(QStringLiteral("Description"), this);
  Description->setObjectName(QStringLiteral("Description"));
  SetHelpKeyword(Description, QStringLiteral("!Mordana_ErrorMessageForm_Description"));
  ScrollBoxDescription = new QScrollArea(Description);
  ScrollBoxDescription->setObjectName(QStringLiteral("ScrollBoxDescription"));
  ScrollBoxDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBoxDescription->setFrameShape(QFrame::NoFrame);
  // The label is created without a parent because the scroll area takes ownership of it in
  // setWidget.
  LabelDescription = NewLabel(nullptr, "LabelDescription", "");
  LabelDescription->setWordWrap(true);
  // The width is fixed so that long text wraps and grows downwards. This matters because the
  // horizontal scroll bar is switched off.
  LabelDescription->setFixedWidth(225);
  LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBoxDescription->setWidget(LabelDescription);
  // The scroll area leaves the label's size alone, so the label can be taller than the visible
  // part and be scrolled.
  ScrollBoxDescription->setWidgetResizable(false);
  ScrollBoxDescription->setMinimumHeight(90);
  auto* descriptionLayout = new QVBoxLayout(Description);
  descriptionLayout->addWidget(ScrollBoxDescription);

  BtnOk = NewButton(this, "BtnOk", "&Close", "!Mordana_ErrorMessageForm_BtnOK");
  BtnOk->setDefault(true);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(BtnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelHeader);
  layout->addWidget(PanelOuter);
  // The description has the only stretch, so it gains any extra height while the header and
  // picture keep theirs.
  layout->addWidget(Description, 1);
  layout->addLayout(buttons);
  setFixedWidth(280);
}

void TErrorMessageForm::SetHeader(const std::string& text) { LabelHeader->setText(QString::fromStdString(text)); }

void TErrorMessageForm::SetDescription(const std::string& text) {
  LabelDescription->setText(QString::fromStdString(text));
  // Nothing else resizes the label after its text changes. Without this call it would keep the
  // height of the former text, and a longer one would be cut off.
  LabelDescription->adjustSize();
}

void TErrorMessageForm::SetImageFile(const std::string& fileName) { ShowPictureFile(ImageHelp, fileName); }
