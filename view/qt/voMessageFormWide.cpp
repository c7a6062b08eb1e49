#include "view/qt/voMessageFormWide.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <array>
#include <cstdio>
#include <mutex>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "platform/Exceptions.h"
#include "platform/Rounding.h"

WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgWarning, "Warning");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgError, "Error");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgInformation, "Information");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgConfirm, "Confirm");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgYes, "&Yes");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgNo, "&No");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgOK, "OK");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgCancel, "Cancel");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgAbort, "&Abort");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgRetry, "&Retry");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgIgnore, "&Ignore");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgAll, "&All");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgNoToAll, "N&o to All");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgYesToAll, "Yes to &All");
WB_RESOURCESTRING(voMessageFormWide, rsMsgDlgHelp, "&Help");
WB_RESOURCESTRING(voMessageFormWide, rsCannotOpenClipboard, "Cannot open clipboard");

namespace {

struct TButtonInfo {
  const char* Name;
  const TResourceString* Caption;
  int32_t Result;
};

// In layout order; bit i of a button set is entry i.
const std::array<TButtonInfo, 11> kButtons{{
    {"Yes", &rsMsgDlgYes, mrYes},
    {"No", &rsMsgDlgNo, mrNo},
    {"OK", &rsMsgDlgOK, mrOk},
    {"Cancel", &rsMsgDlgCancel, mrCancel},
    {"Abort", &rsMsgDlgAbort, mrAbort},
    {"Retry", &rsMsgDlgRetry, mrRetry},
    {"Ignore", &rsMsgDlgIgnore, mrIgnore},
    {"All", &rsMsgDlgAll, mrAll},
    {"NoToAll", &rsMsgDlgNoToAll, mrNoToAll},
    {"YesToAll", &rsMsgDlgYesToAll, mrYesToAll},
    {"Help", &rsMsgDlgHelp, mrNone},
}};

constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;
const QString kDashes = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");

QString Wide(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int32_t MulDivRounded(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(a) * b / c));
}

QRect ScreenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

std::mutex& HelpLock() {
  static std::mutex lock;
  return lock;
}
TApplicationHelpHandler& HelpHandler() {
  static TApplicationHelpHandler handler;
  return handler;
}

void ShowHelpFor(const TvoMessageFormWide& form) {
  TApplicationHelpHandler handler;
  {
    std::lock_guard<std::mutex> guard(HelpLock());
    handler = HelpHandler();
  }
  if (handler) handler(form.HelpContext, form.HelpFile);
}

QStyle::StandardPixmap IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError:
      return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation:
      return QStyle::SP_MessageBoxInformation;
    default:
      return QStyle::SP_MessageBoxQuestion;
  }
}

QString CaptionOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return Wide(LoadTranslatedResString(rsMsgDlgWarning));
    case TMsgDlgType::mtError:
      return Wide(LoadTranslatedResString(rsMsgDlgError));
    case TMsgDlgType::mtInformation:
      return Wide(LoadTranslatedResString(rsMsgDlgInformation));
    case TMsgDlgType::mtConfirmation:
      return Wide(LoadTranslatedResString(rsMsgDlgConfirm));
    case TMsgDlgType::mtCustom:
      break;
  }
  return QGuiApplication::applicationDisplayName();
}

// The last resort when not even the dialog can be made: a program started
// from a network drive that went away cannot load its resources.
[[noreturn]] void EndAfterCreateFailure(const std::exception& error) {
  std::string text = std::string(
                         "The application has encountered a problem and needs to close.\r"
                         "This could be caused by a disconnected network drive.\r\r(") +
                     error.what() + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
  QCoreApplication::quit();
  throw EAbort();
}

int32_t CountButtons(TMsgDlgButtons buttons) {
  int32_t n = 0;
  for (size_t i = 0; i < kButtons.size(); ++i)
    if (buttons & (1u << i)) ++n;
  return n;
}

}  // namespace

void TvoMessageLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  int align = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
  painter.drawText(rect(), kTextFlags | align | Qt::AlignTop, text());
}

TvoMessageFormWide::TvoMessageFormWide(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Message"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QString TvoMessageFormWide::CopyText() const {
  QString buttonsLine;
  for (const QPushButton* button : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
    buttonsLine += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
  auto* message = findChild<QLabel*>(QStringLiteral("Message"));
  return kDashes + windowTitle() + QStringLiteral("\r\n") + kDashes + (message ? message->text() : QString()) +
         QStringLiteral("\r\n") + kDashes + buttonsLine + QStringLiteral("\r\n") + kDashes;
}

void TvoMessageFormWide::CopyToClipboard() {
  QApplication::beep();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw Exception(LoadTranslatedResString(rsCannotOpenClipboard));
  clipboard->setText(CopyText());
}

void TvoMessageFormWide::keyPressEvent(QKeyEvent* event) {
  Qt::KeyboardModifiers shifts = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (shifts == Qt::ControlModifier && event->key() == Qt::Key_C) {
    CopyToClipboard();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape && shifts == Qt::NoModifier) {
    if (CancelResult != mrNone) done(CancelResult);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TvoMessageFormWide::reject() { done(CancelResult != mrNone ? CancelResult : mrCancel); }

std::unique_ptr<TvoMessageFormWide> CreateMessageDialogWide(const std::string& text, TMsgDlgType dlgType,
                                                            TMsgDlgButtons buttons, bool explicitDefaults,
                                                            TMsgDlgBtn defaultButton, TMsgDlgBtn cancelButton) {
  std::unique_ptr<TvoMessageFormWide> form;
  try {
    form = std::make_unique<TvoMessageFormWide>(QApplication::activeWindow());
  } catch (const std::exception& error) {
    EndAfterCreateFailure(error);
  }
  form->setLayoutDirection(QGuiApplication::layoutDirection());
  const bool rightToLeft = form->layoutDirection() == Qt::RightToLeft;

  QFontMetrics metrics(form->font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int32_t cx = metrics.horizontalAdvance(letters) / 52;
  const int32_t cy = metrics.height();
  const int32_t hMargin = MulDivRounded(8, cx, 4);
  const int32_t vMargin = MulDivRounded(8, cy, 8);
  const int32_t hSpacing = MulDivRounded(10, cx, 4);
  const int32_t vSpacing = MulDivRounded(10, cy, 8);
  const int32_t buttonSpacing = MulDivRounded(4, cx, 4);
  const int32_t buttonHeight = MulDivRounded(14, cy, 8);
  int32_t buttonWidth = MulDivRounded(50, cx, 4);
  for (size_t i = 0; i < kButtons.size(); ++i)
    if (buttons & (1u << i)) {
      QString caption = Wide(LoadTranslatedResString(*kButtons[i].Caption));
      buttonWidth = std::max(buttonWidth, metrics.size(Qt::TextShowMnemonic, caption).width() + 8);
    }

  const QString message = Wide(text);
  const QRect screen = ScreenRect();
  QRect textRect =
      message.isEmpty() ? QRect() : metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0), kTextFlags, message);
  const bool hasIcon = dlgType != TMsgDlgType::mtCustom;
  int32_t iconTextWidth = textRect.width();
  int32_t iconTextHeight = textRect.height();
  if (hasIcon) {
    iconTextWidth += hSpacing + 32;
    iconTextHeight = std::max(iconTextHeight, 32);
  }
  const int32_t n = CountButtons(buttons);
  const int32_t groupWidth = n * buttonWidth + std::max(0, n - 1) * buttonSpacing;
  const int32_t clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
  const int32_t clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
  form->setFixedSize(clientWidth, clientHeight);
  form->move(screen.left() + (screen.width() - clientWidth) / 2, screen.top() + (screen.height() - clientHeight) / 2);

  form->setWindowTitle(CaptionOf(dlgType));
  if (hasIcon) {
    auto* image = new QLabel(form.get());
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(hMargin, vMargin, 32, 32);
    image->setPixmap(form->style()->standardIcon(IconOf(dlgType), nullptr, form.get()).pixmap(32, 32));
  }
  auto* label = new TvoMessageLabel(message, form.get());
  label->setObjectName(QStringLiteral("Message"));
  label->setTextFormat(Qt::PlainText);
  int32_t labelLeft = iconTextWidth - textRect.width() + hMargin;
  if (rightToLeft) labelLeft = clientWidth - labelLeft - textRect.width();
  label->setGeometry(labelLeft, vMargin, textRect.width(), textRect.height());

  if (!explicitDefaults) {
    defaultButton = (buttons & mbOK) ? mbOK : (buttons & mbYes) ? mbYes : mbRetry;
    cancelButton = (buttons & mbCancel) ? mbCancel : (buttons & mbNo) ? mbNo : mbOK;
  }
  int32_t left = (clientWidth - groupWidth) / 2;
  const int32_t top = iconTextHeight + vMargin + vSpacing;
  QPushButton* first = nullptr;
  std::vector<QPushButton*> created;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    const uint32_t bit = 1u << i;
    if (!(buttons & bit)) continue;
    auto* button = new QPushButton(Wide(LoadTranslatedResString(*kButtons[i].Caption)), form.get());
    button->setObjectName(QString::fromLatin1(kButtons[i].Name));
    button->setGeometry(left, top, buttonWidth, buttonHeight);
    button->setAutoDefault(false);
    const int32_t result = kButtons[i].Result;
    TvoMessageFormWide* dialog = form.get();
    if (result == mrNone)
      QObject::connect(button, &QPushButton::clicked, dialog, [dialog] { ShowHelpFor(*dialog); });
    else
      QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    if (bit == static_cast<uint32_t>(defaultButton)) {
      button->setDefault(true);
      first = button;
    }
    if (bit == static_cast<uint32_t>(cancelButton)) form->CancelResult = result;
    created.push_back(button);
    left += buttonWidth + buttonSpacing;
  }
  // The default button comes first in the tab order, the others follow in
  // creation order.
  QWidget* previous = first;
  for (QPushButton* button : created) {
    if (button == first) continue;
    if (previous) QWidget::setTabOrder(previous, button);
    previous = button;
  }
  if (first) first->setFocus();
  return form;
}

int32_t MessageDlgPosHelpWide(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpContext,
                              int32_t x, int32_t y, const std::string& helpFile) {
  std::unique_ptr<TvoMessageFormWide> form = CreateMessageDialogWide(text, dlgType, buttons);
  form->HelpContext = helpContext;
  form->HelpFile = helpFile;
  QPoint position = form->pos();
  if (x >= 0) position.setX(x);
  if (y >= 0) position.setY(y);
  form->move(position);
  return form->exec();
}

int32_t MessageDlgPosWide(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpContext,
                          int32_t x, int32_t y) {
  return MessageDlgPosHelpWide(text, dlgType, buttons, helpContext, x, y, std::string());
}

void ShowMessagePosWide(const std::string& text, int32_t x, int32_t y) {
  MessageDlgPosWide(text, TMsgDlgType::mtCustom, mbOK, 0, x, y);
}

int32_t MessageDlgWide(const TResourceString& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpContext) {
  return MessageDlgWide(LoadTranslatedResString(text), dlgType, buttons, helpContext);
}

void ShowMessageWide(const TResourceString& text) { ShowMessageWide(LoadTranslatedResString(text)); }

TApplicationHelpHandler SetApplicationHelpHandler(TApplicationHelpHandler handler) {
  std::lock_guard<std::mutex> guard(HelpLock());
  TApplicationHelpHandler previous = std::move(HelpHandler());
  HelpHandler() = std::move(handler);
  return previous;
}

std::string IncludeTrailingSeparator(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + '/';
}

bool SelectDirectoryWide(const std::string& caption, uint32_t /*flags*/, const std::string& initialDirectory,
                         std::string& directory) {
  directory = initialDirectory;
  QFileDialog dialog(QApplication::activeWindow(), Wide(caption));
  // Qt's own dialog, so that it behaves alike on every desktop.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  if (!initialDirectory.empty()) {
    dialog.setDirectory(Wide(initialDirectory));
    dialog.selectFile(Wide(initialDirectory));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  directory = IncludeTrailingSeparator(chosen.front().toStdString());
  return true;
}

int32_t TvoMessageDialogSink::Show(const TMessageRequest& request) {
  auto show = [&request] {
    std::unique_ptr<TvoMessageFormWide> form = CreateMessageDialogWide(request.Text, request.Type, request.Buttons);
    form->HelpContext = request.HelpContext;
    if (!request.Caption.empty()) form->setWindowTitle(Wide(request.Caption));
    if (request.X >= 0 || request.Y >= 0)
      form->move(request.X >= 0 ? request.X : form->x(), request.Y >= 0 ? request.Y : form->y());
    return static_cast<int32_t>(form->exec());
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) return TConsoleMessageSink().Show(request);
  if (QThread::currentThread() == app->thread()) return show();
  // A worker's message waits for the dialog on the window thread.
  int32_t result = CautiousAnswer(request.Buttons);
  QMetaObject::invokeMethod(
      app, [&] { result = show(); }, Qt::BlockingQueuedConnection);
  return result;
}
