#pragma once
// The dockable toolbar of the main window and the skins and its buttons,
// with Unicode captions and hints. A toolbar also answers three requests of
// other programs (the centre of a child, the number of children, a child's
// hint) on a local message channel of its own.

#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ObjectRoot.h"

class QSocketNotifier;
class TLocalMessageServer;

// Requests a toolbar answers: the first user message number and the three
// after it.
inline constexpr uint32_t kUserMessage = 0x0400;
inline constexpr uint32_t kToolbarChildCenter = kUserMessage + 1;
inline constexpr uint32_t kToolbarChildCount = kUserMessage + 2;
inline constexpr uint32_t kToolbarChildHint = kUserMessage + 3;

enum class TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };

// A widget on a toolbar shows and hides through its toolbar action; a
// button elsewhere directly.
void SetToolbarButtonVisible(QToolButton* button, bool visible);
bool ToolbarButtonVisible(const QToolButton* button);

// The accelerator of a caption: the character after a single '&'; a null
// character when there is none.
QChar CaptionAccelerator(const QString& caption);

class TvoToolbarButton97 : public QToolButton, public TObject {
  Q_OBJECT
 public:
  explicit TvoToolbarButton97(QWidget* parent = nullptr);

  std::string GetCaption() const;
  void SetCaption(const std::string& caption);
  std::string GetHint() const;
  void SetHint(const std::string& hint);
  TButtonDisplayMode GetDisplayMode() const { return displayMode_; }
  void SetDisplayMode(TButtonDisplayMode mode);

  // A key pressed for a dialog character: when it is the caption's
  // accelerator (compared without regard to case), the parent can take the
  // focus and the button is enabled, visible and shows its caption, the
  // button clicks itself and the key counts as handled.
  bool DialogChar(QChar key);

 protected:
  bool event(QEvent* event) override;

 private:
  TButtonDisplayMode displayMode_ = TButtonDisplayMode::dmBoth;
};

class TvoToolbar97 : public QToolBar, public TObject {
  Q_OBJECT
 public:
  explicit TvoToolbar97(QWidget* parent = nullptr);
  ~TvoToolbar97() override;

  std::string GetCaption() const;
  void SetCaption(const std::string& caption);
  std::string GetHint() const;
  void SetHint(const std::string& hint);

  // The child controls in toolbar order, separators included.
  int32_t ChildCount() const;
  QWidget* Child(int32_t index) const;

  // The answers to other programs: the centre of child WParam in client
  // coordinates (x in the high word, y in the low word; -1 for a bad index);
  // the number of children; and, for child LParam, its hint handed to the
  // asker as a zero-terminated single-byte text tagged with the index (1
  // when the asker accepted it, else 0).
  int64_t ChildCenter(int64_t index) const;
  // Through Send, which hands the record to the asker and answers its reply.
  template <class TSend>
  int64_t SendChildHint(int64_t index, TSend&& send) const;

  // Listens for the requests of other programs on Path; the toolbar does so
  // on a path of its own in the user's message folder when it is first shown.
  bool OpenMessageChannel(const std::string& path);
  void CloseMessageChannel();
  // Empty while no channel is open.
  std::string MessageChannelPath() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string ChildHintBytes(int32_t index) const;

  std::unique_ptr<TLocalMessageServer> channel_;
  QSocketNotifier* notifier_ = nullptr;
  bool channelTried_ = false;
};

template <class TSend>
int64_t TvoToolbar97::SendChildHint(int64_t index, TSend&& send) const {
  if (index < 0 || index >= ChildCount()) return 0;
  return send(static_cast<uint32_t>(index), ChildHintBytes(static_cast<int32_t>(index))) > 0 ? 1 : 0;
}
