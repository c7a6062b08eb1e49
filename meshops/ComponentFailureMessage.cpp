/*
 * Shows a failure text in an error box, at once on the main thread or queued from another thread.
 */
#include "meshops/ComponentFailureMessage.h"

#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"

void ShowComponentFailure(const std::string& Text) {
  if (TMainThreadDispatcher::Instance().IsMainThread()) {
    MessageDlgWide(Text, TMsgDlgType::mtError, mbOK);
    return;
  }
  QueueForMainThread([Text] { MessageDlgWide(Text, TMsgDlgType::mtError, mbOK); });
}
