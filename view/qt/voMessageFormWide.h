#pragma once
// The program's message boxes: a dialog built at run time from a text, a
// dialog type and a set of buttons, sized to its text from the font's
// average character width, with translated titles and button captions.
// Installed as the message sink, it shows every message that computing code
// raises through platform/MessageSink.h.

#include <QDialog>
#include <QLabel>
#include <functional>
#include <memory>
#include <string>

#include "platform/MessageSink.h"
#include "platform/ObjectRoot.h"

struct TResourceString;
class QPushButton;

// The message label: word-wrapped with tabs expanded, drawn exactly as it
// was measured.
class TvoMessageLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TvoMessageFormWide : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TvoMessageFormWide(QWidget* parent = nullptr);

  // Ctrl+C puts this text on the clipboard: caption, message and button
  // captions between lines of dashes.
  QString CopyText() const;
  // Raises Exception "Cannot open clipboard" when there is none.
  void CopyToClipboard();

  // The answer of Escape and of closing the window; mrNone when the dialog
  // has no cancel button, so Escape does nothing and closing answers Cancel.
  int32_t CancelResult = mrNone;
  int32_t HelpContext = 0;
  std::string HelpFile;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
};

// A new dialog (the caller owns it), placed at the centre of the screen. With
// ExplicitDefaults the default and cancel buttons are the ones given; else
// OK, Yes or Retry is the default and Cancel, No or OK the cancel button.
// When the form cannot be made, a last-resort message is shown, the
// application is told to quit and EAbort is raised.
std::unique_ptr<TvoMessageFormWide> CreateMessageDialogWide(const std::string& text, TMsgDlgType dlgType,
                                                            TMsgDlgButtons buttons, bool explicitDefaults = false,
                                                            TMsgDlgBtn defaultButton = mbOK,
                                                            TMsgDlgBtn cancelButton = mbCancel);

// Shows the dialog modally with its left edge at X when X >= 0 and its top at
// Y when Y >= 0 (centred otherwise); answers the button pressed.
int32_t MessageDlgPosHelpWide(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpContext,
                              int32_t x, int32_t y, const std::string& helpFile);
int32_t MessageDlgPosWide(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpContext,
                          int32_t x, int32_t y);
// A message with one OK button at X, Y (-1, -1 centres it).
void ShowMessagePosWide(const std::string& text, int32_t x, int32_t y);
// The resource string translated first.
int32_t MessageDlgWide(const TResourceString& text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                       int32_t helpContext = 0);
void ShowMessageWide(const TResourceString& text);

// The Help button asks the application to show help for a context.
using TApplicationHelpHandler = std::function<void(int32_t helpContext, const std::string& helpFile)>;
TApplicationHelpHandler SetApplicationHelpHandler(TApplicationHelpHandler handler);

// The folder dialog: Directory starts as InitialDirectory, which the dialog
// shows selected. A chosen folder is returned with one trailing '/' and true;
// otherwise Directory keeps the initial value and the answer is false. The
// dialog offers folders of the file system only, whatever Flags ask.
bool SelectDirectoryWide(const std::string& caption, uint32_t flags, const std::string& initialDirectory,
                         std::string& directory);
// Path with a '/' added when it does not end in one.
std::string IncludeTrailingSeparator(const std::string& path);

// The message sink of the windowed program: every request becomes a dialog
// centred on the screen.
class TvoMessageDialogSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override;
};
