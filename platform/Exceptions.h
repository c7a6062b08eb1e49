#pragma once
// The one exception root of the system and the error classes below it.
// Messages are UTF-8 and are shown to the user or written to the error log as
// they stand, so they are plain English sentences.

#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

  // The class name as the error log and messages show it.
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

#define WB_DECLARE_EXCEPTION(Name, Base)                              \
  class Name : public Base { /* NOLINT(bugprone-macro-parentheses) */ \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// The silent cancel: callers stop their work and show nothing.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  explicit EAbort(std::string message) : Exception(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EAbort"; }
};

WB_DECLARE_EXCEPTION(EConvertError, Exception);
WB_DECLARE_EXCEPTION(EClassNotFound, Exception);
WB_DECLARE_EXCEPTION(EInvalidCast, Exception);
WB_DECLARE_EXCEPTION(EListError, Exception);
WB_DECLARE_EXCEPTION(EStringListError, Exception);
WB_DECLARE_EXCEPTION(EInvalidOperation, Exception);
WB_DECLARE_EXCEPTION(EInvalidArgument, Exception);
WB_DECLARE_EXCEPTION(EOutOfMemory, Exception);
WB_DECLARE_EXCEPTION(EExternal, Exception);
WB_DECLARE_EXCEPTION(EMathError, Exception);
WB_DECLARE_EXCEPTION(EZeroDivide, EMathError);
WB_DECLARE_EXCEPTION(EInvalidOp, EMathError);
WB_DECLARE_EXCEPTION(EOverflow, EMathError);
WB_DECLARE_EXCEPTION(EInOutError, Exception);
WB_DECLARE_EXCEPTION(EStreamError, Exception);
WB_DECLARE_EXCEPTION(EReadError, EStreamError);
WB_DECLARE_EXCEPTION(EWriteError, EStreamError);
WB_DECLARE_EXCEPTION(EFOpenError, EStreamError);
WB_DECLARE_EXCEPTION(EFCreateError, EStreamError);

// At most Limit bytes of an offending input, for quoting in a message: a
// longer text is cut (not inside a UTF-8 sequence) and "..." marks the cut,
// so that a damaged file cannot make a message of its own size.
std::string TextExcerpt(std::string_view text, size_t limit = 64);

// The text of any caught exception, for MessageText fields and the error log.
std::string ExceptionMessage(const std::exception& e);
// The class name of any caught exception ("std::bad_alloc" and the like for
// exceptions from outside the system).
std::string ExceptionClassName(const std::exception& e);

// Runs Work, answering 0 when it returns and -1 when it throws, with the
// exception's text in MessageText. The way operation components report failure.
template <class Work>
int RunCatching(Work&& work, std::string& messageText) {
  try {
    work();
    return 0;
  } catch (const std::exception& e) {
    messageText = ExceptionMessage(e);
    return -1;
  }
}
