/*
 * Routes messages and prompts from computing code to one replaceable sink. The helper functions at
 * the end build a TMessageRequest and pass it to whatever GetMessageSink answers: the installed
 * sink or, while the pointer is null, the console sink. The console and recording sinks ask
 * nobody, so they fall back on CautiousAnswer.
 */
#include "platform/MessageSink.h"

#include <atomic>
#include <cstdio>

// The order of the tests is the ranking: mbYes | mbNo gives mrNo, and adding mbCancel gives
// mrCancel. A set with none of the tested buttons, such as mbRetry alone, gives mrNone.
int32_t CautiousAnswer(TMsgDlgButtons buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbAbort) return mrAbort;
  if (buttons & mbIgnore) return mrIgnore;
  if (buttons & mbOK) return mrOk;
  if (buttons & mbYes) return mrYes;
  return mrNone;
}

int32_t TConsoleMessageSink::Show(const TMessageRequest& request) {
  // Indexed by TMsgDlgType, so the order must follow that enumeration.
  static const char* const kinds[] = {"Warning", "Error", "Information", "Confirmation", "Message"};
  std::fprintf(stderr, "%s: %s\n", kinds[static_cast<int>(request.Type)], request.Text.c_str());
  return CautiousAnswer(request.Buttons);
}

int32_t TRecordingMessageSink::Show(const TMessageRequest& request) {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.push_back(request);
  // Each request uses up one scripted answer, first in, first out, whether or not the request
  // offers that button.
  if (!answers_.empty()) {
    int32_t answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return CautiousAnswer(request.Buttons);
}

void TRecordingMessageSink::ScriptAnswer(int32_t answer) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.push_back(answer);
}

std::vector<TMessageRequest> TRecordingMessageSink::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

size_t TRecordingMessageSink::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_.size();
}

std::string TRecordingMessageSink::LastText() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_.empty() ? std::string() : requests_.back().Text;
}

void TRecordingMessageSink::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.clear();
  answers_.clear();
}

namespace {
TConsoleMessageSink& ConsoleSink() {
  static TConsoleMessageSink sink;
  return sink;
}
// Not owned: an installed sink must stay alive until another replaces it.
std::atomic<IMessageSink*> installed{nullptr};
}  // namespace

IMessageSink& GetMessageSink() {
  IMessageSink* sink = installed.load();
  return sink ? *sink : ConsoleSink();
}

// The answer is null when the console sink was in effect; passing it back restores that state,
// which lets scoped sinks nest.
IMessageSink* SetMessageSink(IMessageSink* sink) { return installed.exchange(sink); }

int32_t MessageDlgWide(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpContext) {
  return GetMessageSink().Show(TMessageRequest{type, text, buttons, helpContext, {}});
}

int32_t MessageBoxWide(const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons) {
  return GetMessageSink().Show(TMessageRequest{type, text, buttons, 0, caption});
}

int32_t MessageDlgAtWide(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int32_t x, int32_t y) {
  return GetMessageSink().Show(TMessageRequest{type, text, buttons, 0, {}, x, y});
}

void ShowMessageWide(const std::string& text) { MessageDlgWide(text, TMsgDlgType::mtCustom, mbOK); }
void ShowWarning(const std::string& text) { MessageDlgWide(text, TMsgDlgType::mtWarning, mbOK); }
void ShowError(const std::string& text) { MessageDlgWide(text, TMsgDlgType::mtError, mbOK); }

bool AskYesNo(const std::string& text) {
  // Any answer but mrYes counts as no, including the cautious one.
  return MessageDlgWide(text, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

int32_t AskYesNoCancel(const std::string& text) {
  return MessageDlgWide(text, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
}
