#pragma once
// The application's idle event: work that runs when the event loop has
// nothing else to do. Handlers form a chain, so installing one never removes
// another and removing one leaves the rest in place.
//
// Whoever runs the event loop calls ApplicationIdle each time its queue has
// run empty (the GUI from its dispatcher; tests and batch runs by hand). A
// sleeping loop learns of new work through the wake-up hook, which is called
// whenever a handler is installed.
//
// Main thread only: nothing here is locked.

#include <cstdint>
#include <functional>

class TObject;

// Done starts true; a handler that sets it false asks to be called again
// without waiting for the next event.
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TIdleHandlerId = uint64_t;

// Appends Handler to the chain; the answer removes it again.
TIdleHandlerId AddApplicationIdleHandler(TIdleEvent handler);
// Unknown or already removed ids are ignored.
void RemoveApplicationIdleHandler(TIdleHandlerId id);
int32_t ApplicationIdleHandlerCount();

// Calls every handler that was installed when the pass began and is still
// installed when its turn comes, oldest first, with Sender. Answers Done.
bool ApplicationIdle(TObject* sender = nullptr);

// The event loop's hook; empty for none.
void SetApplicationIdleWakeUp(std::function<void()> wakeUp);
