#pragma once
// The message box with which a mesh component reports its failure text. A
// component may run on the background rebuild thread, which must not wait
// for a dialog: there the text is left for the main thread to show through
// the message sink, and the run goes on at once.

#include <cstdint>
#include <string>

#include "platform/Exceptions.h"

void ShowComponentFailure(const std::string& Text);

// Runs Work; a project exception becomes -1 with its text in MessageText,
// shown as a failure unless it is a cancel (EAbort). Other exceptions pass
// through.
template <class Work>
int32_t RunShowingFailure(Work&& work, std::string& MessageText) {
  try {
    work();
    return 0;
  } catch (const Exception& e) {
    MessageText = e.Message();
    if (dynamic_cast<const EAbort*>(&e) == nullptr) ShowComponentFailure(MessageText);
    return -1;
  }
}
