/*
 * A help window with a header, a picture, a description and a button for a movie. The constructor
 * builds the widgets once, and SetContent fills them for each help item. The movie itself is
 * played by the THelpForm handed to the constructor, which gets the file name when the button is
 * clicked.
 */
#include "features/qt/HelpOnFormUnit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/HelpFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"

// The window flags ask for a title bar without a close button, so BtnOK is the visible way out.
THelpOnForm::THelpOnForm(THelpForm* movie, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), movie_(movie) {
  setObjectName(QStringLiteral("HelpOnForm"));
  setWindowTitle(QStringLiteral("Help"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_HelpOnForm_Caption"));

  LabelTop = NewHeader(this, "LabelTop", "Help Label");

  PanelImageOuter = new QGroupBox(this);
  PanelImageOuter->setObjectName(QStringLiteral("PanelImageOuter"));
  ImageHelp = NewPicture(PanelImageOuter, 320, 240);

  GroupBox1 = new QGroupBox(QStringLiteral("Description"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  SetHelpKeyword(GroupBox1, QStringLiteral("!Mordana_HelpOnForm_Description"));
  LabelDescription = NewLabel(GroupBox1, "LabelDescription", "Help description");
  LabelDescription->setWordWrap(true);
  LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* descriptionLayout = new QVBoxLayout(GroupBox1);
  descriptionLayout->addWidget(LabelDescription);

  BtnOK = NewButton(this, "BtnOK", "&Close", "!Mordana_HelpOnForm_BtnOK");
  BtnOK->setDefault(true);
  BtnAVI = NewButton(this, "BtnAVI", "Watch movie", "!Mordana_HelpOnForm_BtnAVI");
  connect(BtnOK, &QPushButton::clicked, this, &THelpOnForm::BtnOKClick);
  connect(BtnAVI, &QPushButton::clicked, this, &THelpOnForm::BtnAVIClick);

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(BtnAVI);
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelTop);
  layout->addWidget(PanelImageOuter);
  layout->addWidget(GroupBox1, 1);
  layout->addLayout(buttons);
  // With the width fixed, a long description wraps and the window grows in height only.
  setFixedWidth(360);
}

void THelpOnForm::SetContent(const std::string& header, const std::string& description, const uint8_t* picture,
                             size_t pictureSize, const std::string& movie) {
  LabelTop->setText(QString::fromStdString(header));
  LabelDescription->setText(QString::fromStdString(description));
  ShowPicture(ImageHelp, picture, pictureSize);
  FAviFileName = movie;
  BtnAVI->setVisible(!FAviFileName.empty());
  // Has to come last, since the fitting size depends on the texts, the picture and whether the
  // movie button shows.
  adjustSize();
}

void THelpOnForm::showEvent(QShowEvent* event) {
  // Set again at each showing, so the button follows the file name as it then stands.
  BtnAVI->setVisible(!FAviFileName.empty());
  QDialog::showEvent(event);
}

// Hiding keeps the window and its widgets for the next SetContent.
void THelpOnForm::BtnOKClick() { hide(); }

void THelpOnForm::BtnAVIClick() {
  if (!movie_) return;
  // The name must be set before PlayAvi, which looks for the file under it. Without a movie form
  // the click does nothing.
  movie_->FAviFileName = FAviFileName;
  movie_->PlayAvi();
}
