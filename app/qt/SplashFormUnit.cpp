/*
 * Builds the start-up window and runs its one-way life: constructed, shown, closed by its timer,
 * freed. The constructor registers the window in the global SplashForm, and the timer's handler
 * clears that reference before the object is gone. WaitForSplash relies on this, processing events
 * until the reference, the visibility or the timer tells it that the splash has ended.
 */
#include "app/qt/SplashFormUnit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/qt/ServiceWindowsQt.h"
#include "features/qt/ejStayOnTopForm.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/niPictureComponents.h"

TSplashForm* SplashForm = nullptr;

namespace {

QLabel* SmallLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowTitle(QStringLiteral("SplashForm"));
  // Closing the window only hides it; the object is freed by CloseTimerTimer or by its owner.
  setAttribute(Qt::WA_DeleteOnClose, false);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAutoFillBackground(true);
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(white);

  // The frame drawn around the content.
  Shape1 = new QFrame(Panel1);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Shape1->setLineWidth(1);

  Image = new TniImageComponentA(Shape1);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setAlignment(Qt::AlignCenter);
  Image->setMinimumSize(420, 240);
  ImageQuorinLogo = new TniImageComponentA(Shape1);
  ImageQuorinLogo->setObjectName(QStringLiteral("ImageQuorinLogo"));
  ImageQuorinLogo->SetFilename("Images\\logo\\QuorinLogo.bmp");

  LabelWeb = SmallLabel(Shape1, "LabelWeb", QString::fromUtf8(kMakerWebAddress));
  LabelNotice = SmallLabel(Shape1, "LabelNotice", QString::fromUtf8(kMakerNotice));
  QFont small = LabelNotice->font();
  // A 10 point font becomes 8.5 points.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  LabelNotice->setFont(small);
  LabelVersionCaption = SmallLabel(Shape1, "LabelVersionCaption", QStringLiteral("version"));
  SetHelpKeyword(LabelVersionCaption, QStringLiteral("!Mordana_Splash_Version"));
  // A placeholder that FormShow replaces with the real version at every show.
  LabelVersion = SmallLabel(Shape1, "LabelVersion", QStringLiteral("?.??"));
  LabelVersion->setAutoFillBackground(true);

  auto* texts = new QVBoxLayout();
  texts->addWidget(LabelWeb);
  texts->addWidget(LabelNotice);
  auto* version = new QHBoxLayout();
  version->addWidget(LabelVersionCaption);
  version->addWidget(LabelVersion);
  version->addStretch(1);
  texts->addLayout(version);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(ImageQuorinLogo, 0, Qt::AlignTop);
  bottom->addLayout(texts, 1);
  auto* inner = new QVBoxLayout(Shape1);
  inner->setContentsMargins(8, 8, 8, 8);
  inner->addWidget(Image, 1);
  inner->addLayout(bottom);
  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(4, 4, 4, 4);
  panel->addWidget(Shape1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1);

  CloseTimer = new QTimer(this);
  CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
  // Neither an interval nor a start is given here, so the splash stays until other code starts the
  // timer.
  CloseTimer->setSingleShot(true);
  connect(CloseTimer, &QTimer::timeout, this, &TSplashForm::CloseTimerTimer);
  SplashForm = this;
}

TSplashForm::~TSplashForm() {
  // After CloseTimerTimer the reference is already null or belongs to another splash, which must
  // keep it.
  if (SplashForm == this) SplashForm = nullptr;
}

void TSplashForm::FormShow() { LabelVersion->setText(ProgramVersionText()); }

void TSplashForm::showEvent(QShowEvent* event) {
  // The order matters: the version text affects the size, and centring needs the final size.
  FormShow();
  adjustSize();
  CenterOnScreen(this);
  QWidget::showEvent(event);
}

void TSplashForm::CloseTimerTimer() {
  CloseTimer->stop();
  hide();
  // The object lives on until the event loop deletes it, so the reference is cleared now and a
  // loop in WaitForSplash ends without touching it.
  if (SplashForm == this) SplashForm = nullptr;
  // This runs inside a signal of the window's own child timer, so deleting at once would destroy
  // the sender during its call.
  deleteLater();
}

void TSplashForm::WaitUntilClosed(QWidget* mainWindow) { WaitForSplash(mainWindow); }

void WaitForSplash(QWidget* mainWindow) {
  // The null test has to come first. A splash whose timer is not running is not waited for,
  // because nothing would end the wait.
  if (SplashForm == nullptr || !SplashForm->isVisible() || !SplashForm->CloseTimer->isActive()) return;
  // Events processed below may destroy the window; the QPointer then turns null and the last step
  // is skipped.
  QPointer<QWidget> window = mainWindow ? mainWindow : FeatureMainWindow();
  // Keeps user input away from the main window while its events are being processed here.
  if (window) window->setEnabled(false);
  // A stopped timer would never hide the splash: waiting ends with it too.
  while (SplashForm != nullptr && SplashForm->isVisible() && SplashForm->CloseTimer->isActive())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (window) window->setEnabled(true);
}
