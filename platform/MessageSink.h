#pragma once
// Messages and prompts raised from computing code. Computing code never opens
// a window: it calls these routines, which hand the request to the installed
// sink. The GUI installs one that shows dialogs; tests and batch runs install
// a TRecordingMessageSink with scripted answers.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a prompt, combined as a bit set.
enum TMsgDlgBtn : uint32_t {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
  mbHelp = 1u << 10,
};
using TMsgDlgButtons = uint32_t;

// The answer of a prompt: the button pressed.
enum TModalResult : int32_t {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

struct TMessageRequest {
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  std::string Text;
  TMsgDlgButtons Buttons = mbOK;
  int32_t HelpContext = 0;
  // The window caption; empty for the program's title.
  std::string Caption;
  // The dialog's left edge and top on the screen; -1 centres it.
  int32_t X = -1;
  int32_t Y = -1;
};

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  // Shows the request and answers the button pressed.
  virtual int32_t Show(const TMessageRequest& request) = 0;
};

// The answer a sink gives when nobody can be asked: the most cautious button
// offered (Cancel, then No, Abort, Ignore, OK).
int32_t CautiousAnswer(TMsgDlgButtons buttons);

// Without a GUI: writes the message to standard error and answers cautiously.
class TConsoleMessageSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override;
};

// Records every request; answers from a script, then cautiously.
class TRecordingMessageSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override;

  void ScriptAnswer(int32_t answer);
  std::vector<TMessageRequest> Requests() const;
  size_t Count() const;
  // The text of the last request, empty when none was made.
  std::string LastText() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  std::vector<TMessageRequest> requests_;
  std::deque<int32_t> answers_;
};

// The installed sink (a console sink until one is installed).
IMessageSink& GetMessageSink();
// Installs a sink (nullptr restores the console sink); answers the previous one.
IMessageSink* SetMessageSink(IMessageSink* sink);

// Installs a sink for the lifetime of the guard.
class TScopedMessageSink {
 public:
  explicit TScopedMessageSink(IMessageSink& sink) : previous_(SetMessageSink(&sink)) {}
  ~TScopedMessageSink() { SetMessageSink(previous_); }
  TScopedMessageSink(const TScopedMessageSink&) = delete;
  TScopedMessageSink& operator=(const TScopedMessageSink&) = delete;

 private:
  IMessageSink* previous_;
};

// A modal message with the given type and buttons; answers the button pressed.
int32_t MessageDlgWide(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpContext = 0);
// A message box with its own caption; answers the button pressed.
int32_t MessageBoxWide(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons);
// A modal message with its left edge at X and its top at Y (-1 centres).
int32_t MessageDlgAtWide(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int32_t x, int32_t y);
// A message with an OK button alone.
void ShowMessageWide(const std::string& text);
// Shorthands.
void ShowWarning(const std::string& text);
void ShowError(const std::string& text);
bool AskYesNo(const std::string& text);
int32_t AskYesNoCancel(const std::string& text);
