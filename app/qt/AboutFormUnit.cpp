/*
 * Builds the About dialog once, as nested frames and layouts under Qt parent ownership, and
 * refreshes only its version text on every show. The global pointer is not set by the constructor:
 * the code that makes the form assigns it, and the destructor takes it back.
 */
#include "app/qt/AboutFormUnit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt/ServiceWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/niPictureComponents.h"
#include "view/qt/voInternetLinkLabel.h"

TAboutForm* AboutForm = nullptr;

namespace {

// The parent owns the label. Without a keyword no help keyword is set, as for LabelVersion, whose
// text is replaced at run time.
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text, const char* keyword = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (keyword) SetHelpKeyword(label, QString::fromLatin1(keyword));
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_AboutForm_Caption"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  Image = new TniImageComponentA(Panel1);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setAlignment(Qt::AlignCenter);
  Image->setMinimumSize(420, 240);

  LabelNotice = NamedLabel(Panel1, "LabelNotice", QString::fromUtf8(kMakerNotice));
  LabelVersionCaption = NamedLabel(Panel1, "LabelVersionCaption", QStringLiteral("version"), "!Mordana_About_Version");
  LabelVersion = NamedLabel(Panel1, "LabelVersion", QStringLiteral("?.??"));
  LabelWeb = new TvoInternetLinkLabelComponentA(Panel1);
  LabelWeb->setObjectName(QStringLiteral("LabelWeb"));
  LabelWeb->setText(QString::fromUtf8(kMakerWebAddress));
  // The label shows the bare address; the link needs the scheme in front.
  LabelWeb->Link = std::string("https://") + kMakerWebAddress;

  PanelInfo = new QFrame(Panel1);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  ImageQuorinLogo = new TniImageComponentA(PanelInfo);
  ImageQuorinLogo->setObjectName(QStringLiteral("ImageQuorinLogo"));
  ImageQuorinLogo->SetFilename("Images\\logo\\QuorinLogo.bmp");
  LabelName = NamedLabel(PanelInfo, "LabelName", QString::fromUtf8(kMakerName));
  // A changed copy of the label's own font, so family and size stay as they were.
  QFont bold = LabelName->font();
  bold.setBold(true);
  LabelName->setFont(bold);
  LabelAddress = NamedLabel(PanelInfo, "LabelAddress", QString::fromUtf8(kMakerAddress), "!Mordana_About_Address");
  LabelPhone = NamedLabel(PanelInfo, "LabelPhone", QString::fromUtf8(kMakerPhone), "!Mordana_About_Phone");

  auto* contact = new QVBoxLayout();
  contact->setSpacing(2);
  contact->addWidget(LabelName);
  contact->addWidget(LabelAddress);
  contact->addWidget(LabelPhone);
  auto* info = new QHBoxLayout(PanelInfo);
  info->setContentsMargins(0, 6, 0, 0);
  info->addWidget(ImageQuorinLogo, 0, Qt::AlignTop);
  info->addSpacing(10);
  info->addLayout(contact, 1);

  auto* version = new QHBoxLayout();
  version->addWidget(LabelVersionCaption);
  version->addWidget(LabelVersion);
  version->addStretch(1);
  version->addWidget(LabelWeb);
  auto* panel = new QVBoxLayout(Panel1);
  panel->addWidget(Image, 1);
  panel->addLayout(version);
  panel->addWidget(LabelNotice);
  panel->addWidget(PanelInfo);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  // The window follows its layout's size hint and the user cannot resize it, so a longer version
  // text widens the window instead of being cut off.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Centred once, when made: the About command places it before each show.
  adjustSize();
  CenterOnScreen(this);
}

TAboutForm::~TAboutForm() {
  // The comparison keeps the pointer intact when a different TAboutForm is destroyed.
  if (AboutForm == this) AboutForm = nullptr;
}

// The new text can change the size hints, so the layouts are settled at once, the panel's first,
// because the outer layout takes its size from the panel.
void TAboutForm::FormShow() {
  LabelVersion->setText(ProgramVersionText());
  Panel1->layout()->activate();
  layout()->activate();
}

// The text is filled in before the base class handles the event. Qt also sends this event when a
// minimized window is restored; the refresh can be repeated without harm.
void TAboutForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}
