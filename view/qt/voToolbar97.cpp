/*
 * Puts Unicode captions and hints on Qt toolbars and lets a toolbar answer requests from other
 * programs. The first show tries to open a local channel; a socket notifier then has the event
 * loop serve pending messages, and the handler turns them into lookups among the toolbar's
 * actions. Those actions, not the child widgets, supply the index, so numbering follows toolbar
 * order. Buttons use the same caption parser for shortcut events and for dialog keys.
 */
#include "view/qt/voToolbar97.h"

#include <unistd.h>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include "platform/CodePage.h"
#include "platform/LocalMessageChannel.h"

namespace {

QString Toolbar97Wide(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QChar CaptionAccelerator(const QString& caption) {
  // Stopping one short of the end keeps caption[i + 1] in range, so a trailing '&' marks nothing.
  // In "A && &B" the pair at 2 and 3 is skipped and 'B' is returned.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1];
    ++i;  // "&&" is a plain '&'
  }
  return QChar();
}

// Buttons ---------------------------------------------------------------------

TvoToolbarButton97::TvoToolbarButton97(QWidget* parent) : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAutoRaise(true);
}

std::string TvoToolbarButton97::GetCaption() const { return text().toStdString(); }
void TvoToolbarButton97::SetCaption(const std::string& caption) { setText(Toolbar97Wide(caption)); }
std::string TvoToolbarButton97::GetHint() const { return toolTip().toStdString(); }
void TvoToolbarButton97::SetHint(const std::string& hint) { setToolTip(Toolbar97Wide(hint)); }

void TvoToolbarButton97::SetDisplayMode(TButtonDisplayMode mode) {
  displayMode_ = mode;
  switch (mode) {
    case TButtonDisplayMode::dmBoth:
      setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      break;
    case TButtonDisplayMode::dmGlyphOnly:
      setToolButtonStyle(Qt::ToolButtonIconOnly);
      break;
    case TButtonDisplayMode::dmTextOnly:
      setToolButtonStyle(Qt::ToolButtonTextOnly);
      break;
  }
}

bool TvoToolbarButton97::DialogChar(QChar key) {
  QChar accelerator = CaptionAccelerator(text());
  if (accelerator.isNull() || accelerator.toCaseFolded() != key.toCaseFolded()) return false;
  QWidget* parent = parentWidget();
  if (parent && (!parent->isEnabled() || !parent->isVisible())) return false;
  // A button showing just its glyph has no visible mnemonic, so its accelerator is off even though
  // the caption still holds one.
  if (!isEnabled() || !isVisible() || displayMode_ == TButtonDisplayMode::dmGlyphOnly) return false;
  click();
  return true;
}

bool TvoToolbarButton97::event(QEvent* event) {
  // The caption's mnemonic arrives as a shortcut; a button that shows no
  // caption, or may not act now, lets it pass.
  if (event->type() == QEvent::Shortcut) {
    // The button passes its own accelerator, so the comparison holds and the enabled, visible and
    // display-mode tests decide.
    if (DialogChar(CaptionAccelerator(text()))) return true;
    event->ignore();
    return false;
  }
  return QToolButton::event(event);
}

// Toolbars --------------------------------------------------------------------

TvoToolbar97::TvoToolbar97(QWidget* parent) : QToolBar(parent) {}

// Closing here deletes the notifier while the channel still exists; left to QObject's child
// clean-up, it would outlive channel_.
TvoToolbar97::~TvoToolbar97() { CloseMessageChannel(); }

std::string TvoToolbar97::GetCaption() const { return windowTitle().toStdString(); }
void TvoToolbar97::SetCaption(const std::string& caption) { setWindowTitle(Toolbar97Wide(caption)); }
std::string TvoToolbar97::GetHint() const { return toolTip().toStdString(); }
void TvoToolbar97::SetHint(const std::string& hint) { setToolTip(Toolbar97Wide(hint)); }

int32_t TvoToolbar97::ChildCount() const { return static_cast<int32_t>(actions().size()); }

QWidget* TvoToolbar97::Child(int32_t index) const {
  const QList<QAction*> list = actions();
  if (index < 0 || index >= list.size()) return nullptr;
  return widgetForAction(list[index]);
}

int64_t TvoToolbar97::ChildCenter(int64_t index) const {
  // Checked at 64 bits before narrowing, so a huge index cannot wrap round to a valid child.
  if (index < 0 || index >= ChildCount()) return -1;
  QWidget* child = Child(static_cast<int32_t>(index));
  if (!child) return -1;
  QPoint topLeft = child->mapTo(this, QPoint(0, 0));
  // Right and bottom are the first pixels outside, as window rectangles count.
  int64_t x = (topLeft.x() + topLeft.x() + child->width()) / 2;
  // A child at (10, 4) sized 23 by 22 gives x = 43 / 2 = 21 and y = 30 / 2 = 15, packed as 21 *
  // 65536 + 15 = 1376271.
  int64_t y = (topLeft.y() + topLeft.y() + child->height()) / 2;
  return x * 65536 + y;
}

std::string TvoToolbar97::ChildHintBytes(int32_t index) const {
  QWidget* child = Child(index);
  std::string hint = child ? child->toolTip().toStdString() : std::string();
  if (hint.empty()) return {};
  // A hint that cannot be converted becomes a lone zero byte, whereas a missing child or an empty
  // hint gives no bytes at all.
  std::string bytes = Utf8ToCp1252(NarrowToCodePage(hint)).value_or(std::string());
  bytes.push_back('\0');
  return bytes;
}

bool TvoToolbar97::OpenMessageChannel(const std::string& path) {
  // An earlier channel goes first, so a failed Listen leaves the toolbar without one.
  CloseMessageChannel();
  auto channel = std::make_unique<TLocalMessageServer>();
  bool listening = channel->Listen(path, [this](const TLocalMessage& m, TLocalMessageServer::TReply& reply) {
    switch (m.Message) {
      case kToolbarChildCenter:
        return ChildCenter(m.WParam);
      case kToolbarChildCount:
        return static_cast<int64_t>(ChildCount());
      case kToolbarChildHint:
        return SendChildHint(m.LParam,
                             [&](uint32_t tag, const std::string& data) { return reply.SendCopyData(tag, data); });
      default:
        return int64_t{0};
    }
  });
  if (!listening) return false;
  channel_ = std::move(channel);
  notifier_ = new QSocketNotifier(static_cast<qintptr>(channel_->Handle()), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (channel_) channel_->ServePending();
  });
  return true;
}

void TvoToolbar97::CloseMessageChannel() {
  // The notifier watches the channel's handle, so it has to go before the channel does. With
  // nothing open both steps do nothing.
  delete notifier_;
  notifier_ = nullptr;
  channel_.reset();
}

std::string TvoToolbar97::MessageChannelPath() const { return channel_ ? channel_->Path() : std::string(); }

void TvoToolbar97::showEvent(QShowEvent* event) {
  QToolBar::showEvent(event);
  if (channelTried_) return;
  // Set before the attempts, so a failure is not retried on later shows.
  channelTried_ = true;
  std::string folder = LocalMessageFolder();
  if (folder.empty()) return;
  std::string name;
  for (QChar c : objectName())
    if (c.isLetterOrNumber() && c.unicode() < 128) name.push_back(static_cast<char>(c.unicode()));
  if (name.empty()) name = "Toolbar";
  // For process 4711 and object name "Main Bar_1" the first file name tried is
  // toolbar-4711-MainBar1.sock, then toolbar-4711-MainBar1-2.sock, up to -16.
  std::string base = folder + "toolbar-" + std::to_string(::getpid()) + "-" + name;
  // Two windows may hold toolbars of the same name.
  for (int i = 1; i <= 16; ++i)
    if (OpenMessageChannel(base + (i == 1 ? std::string() : "-" + std::to_string(i)) + ".sock")) return;
}

void SetToolbarButtonVisible(QToolButton* button, bool visible) {
  auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
  if (bar == nullptr) {
    button->setVisible(visible);
    return;
  }
  // The toolbar's layout shows and hides widgets by their actions, so a direct setVisible could be
  // undone by it.
  for (QAction* action : bar->actions())
    if (bar->widgetForAction(action) == button) action->setVisible(visible);
}

bool ToolbarButtonVisible(const QToolButton* button) {
  auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
  if (bar == nullptr) return button->isVisibleTo(button->parentWidget());
  for (QAction* action : bar->actions())
    if (bar->widgetForAction(action) == button) return action->isVisible();
  return false;
}
