/*
 * Turns an error into a log line and a message box, and a fatal signal into a log line alone.
 * ApplicationHandleException unpacks the exception into a text and an access-violation flag and
 * passes them to the object gHandler points to, which logs the raw text and shows the reworded
 * one. With no handler installed the box still appears but nothing is logged. The signal path is
 * separate: InstallFatalSignalLog fills fixed buffers in advance, and OnFatalSignal works from
 * those with plain system calls.
 */
#include "app/ExceptionHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "foundation/util/FileUtils.h"
#include "platform/CodePage.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"

namespace {

std::atomic<bool> gLogging{false};
// Top of a chain linked through previous_: the newest handler receives the errors, and its
// destructor puts the one before back.
TejExceptionHandler* gHandler = nullptr;

const char kInvalidAccess[] = "Invalid access to memory location";

// Exactly eight digits are required, so the value always fits 32 bits; "0000001F" gives 31, while
// "1F" or "$000001F" gives nothing.
std::optional<uint32_t> Hex32(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// The addresses count as signed 32-bit numbers, so $FFFFFFFF lies next to 0.
int64_t Magnitude(uint32_t value) { return std::abs(static_cast<int64_t>(static_cast<int32_t>(value))); }

std::string ProgramFileName() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // The fallback name keeps the log from being called just ".log" when the link cannot be read.
  return error || exe.filename().empty() ? std::string("workbench") : exe.filename().string();
}

// --- Fatal signals. Everything the signal handler touches is prepared here.

char gSignalLog[4096];
// Four bytes more than gSignalLog, which leaves room for ".old" behind the longest path that fits
// there.
char gSignalOld[4100];
long gUtcOffset = 0;  // seconds east of UTC when the handler was installed
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Appends the decimal digits of Value, at least Width of them.
char* PutNumber(char* out, unsigned long value, int width) {
  // Digits are produced lowest first and copied out in reverse. A 64-bit value has at most 20 of
  // them; 7 with width 2 gives "07".
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < width) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Writes no terminating zero and returns the new end, so calls can be chained; the caller provides
// the room.
char* PutText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

// "YYYY-MM-DD hh.nn.ss" of a local time without the C library's time
// routines, which a signal handler may not call.
char* PutStamp(char* out, long long seconds) {
  long long days = seconds / 86400, rest = seconds % 86400;
  // Division rounds toward zero, so a time before 1970 leaves a negative rest: -1 second becomes
  // day -1 with 86399 seconds, 23.59.59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date of a day count from 1970-01-01 (proleptic Gregorian).
  long long z = days + 719468;
  // An era is 400 years, 146097 days, and years start on 1 March so that the leap day comes last.
  // Day 0 traced: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1,
  // year 1970.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the March-based year before, hence the added 1.
  long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  out = PutNumber(out, static_cast<unsigned long>(year), 4);
  *out++ = '-';
  out = PutNumber(out, static_cast<unsigned long>(month), 2);
  *out++ = '-';
  out = PutNumber(out, static_cast<unsigned long>(day), 2);
  *out++ = ' ';
  out = PutNumber(out, static_cast<unsigned long>(rest / 3600), 2);
  *out++ = '.';
  out = PutNumber(out, static_cast<unsigned long>(rest / 60 % 60), 2);
  *out++ = '.';
  return PutNumber(out, static_cast<unsigned long>(rest % 60), 2);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV (segmentation fault)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (abort)";
    default:
      return "unknown";
  }
}

// The heap may be damaged or locked when this runs, so it uses only its stack, the prepared
// buffers and calls that POSIX permits in a signal handler.
void OnFatalSignal(int signal, siginfo_t* info, void*) {
  char line[256];
  char* out = PutStamp(line, static_cast<long long>(::time(nullptr)) + gUtcOffset);
  out = PutText(out, " - Fatal signal ");
  out = PutText(out, SignalName(signal));
  // An abort has no faulting address to report.
  if (signal != SIGABRT && info) {
    out = PutText(out, " at address $");
    uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    // Highest digit first and at full pointer width, so a 64-bit address takes 16 digits, with
    // shifts from 60 down to 0.
    for (int shift = static_cast<int>(sizeof(address) * 8) - 4; shift >= 0; shift -= 4)
      *out++ = "0123456789ABCDEF"[(address >> shift) & 15];
  }
  out = PutText(out, "; the program ends\r\n");
  struct stat st;
  // Rolling over comes before the append, so the new line opens the fresh file that O_CREAT makes.
  if (::stat(gSignalLog, &st) == 0 && st.st_size > kErrorLogMaxSize) ::rename(gSignalLog, gSignalOld);
  int fd = ::open(gSignalLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, line, static_cast<size_t>(out - line));
    (void)ignored;
    ::close(fd);
  }
  // The handler was installed for one delivery: raising again ends the
  // program the way the signal itself would have.
  ::raise(signal);
}

}  // namespace

void SetErrorLogging(bool on) { gLogging = on; }
bool ErrorLoggingOn() { return gLogging; }

std::string ErrorLogFileName() { return UserSettingsFolder() + ProgramFileName() + ".log"; }

std::string ErrorLogLine(const std::string& stamp, const std::string& message, const std::string& senderClass) {
  std::string line = stamp + " - " + message;
  if (!senderClass.empty()) line += " (caught by: " + senderClass + ")";
  return line;
}

std::string RewordAccessViolation(const std::string& message) {
  // The code address: 8 hexadecimal digits behind "Access violation at address ".
  if (message.size() < 36) return message;
  // The fixed text in front is 28 characters long, so the digits fill positions 28 to 35; that is
  // why 36 characters are the least accepted.
  std::optional<uint32_t> code = Hex32(message.substr(28, 8));
  if (!code) return message;
  std::string module;
  size_t quote = message.find('\'');
  if (quote != std::string::npos) {
    size_t close = message.find('\'', quote + 1);
    // The count close - quote takes in the closing quote; without one, the rest of the message is
    // used.
    module = " in module '" + message.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote);
  }
  // A code address less than 1024 from zero means a call through a null pointer, so the data
  // address is not looked at. $FFFFFFF0 counts as -16 and qualifies.
  if (Magnitude(*code) < 1024) return kInvalidAccess + module + ". NIL function or method call";
  std::optional<uint32_t> data = Hex32(message.substr(message.size() - 8));
  size_t stop = message.rfind('.');
  if (!data || stop == std::string::npos) return message;
  // The last stop is the one before "Read" or "Write"; a stop inside a module name such as 'x.exe'
  // comes earlier. The word begins two characters on, behind the blank.
  size_t start = std::min(stop + 2, message.size());
  std::string word = message.substr(start, message.find(' ', start) - start);
  std::string operation = word == "Read" ? "Read" : "Write";
  // Data address $00000010 gives "Read of NIL pointer"; $00500000 gives only ": Read".
  if (Magnitude(*data) >= 1024) return kInvalidAccess + module + ": " + operation;
  return kInvalidAccess + module + ". " + operation + " of NIL pointer";
}

std::string WithFinalStop(const std::string& message) {
  // The unsigned cast makes bytes from 0x80 up count as coming after "." rather than as negative.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string ErrorDisplayText(const std::string& message, bool accessViolation) {
  std::string text = WithFinalStop(accessViolation ? RewordAccessViolation(message) : message);
  return IsValidUtf8(text) ? text : Cp1252ToUtf8(text);
}

void LogErrorLine(const std::string& message, const std::string& senderClass) {
  if (!ErrorLoggingOn()) return;
  try {
    // On the first run the settings folder may not exist yet.
    std::error_code ignored;
    std::filesystem::create_directories(ExtractFilePath(ErrorLogFileName()), ignored);
    AppendLogLine(ErrorLogFileName(), ErrorLogLine(NowStamp(), message, senderClass), kErrorLogMaxSize);
  } catch (...) {
    // A log that cannot be written must not stop the caller.
  }
}

TejExceptionHandler::TejExceptionHandler() : previous_(gHandler) { gHandler = this; }

TejExceptionHandler::~TejExceptionHandler() {
  // Relies on handlers being destroyed in the reverse order of their creation.
  if (gHandler == this) gHandler = previous_;
}

void TejExceptionHandler::Handler(const std::string& senderClass, const std::string& message, bool accessViolation) {
  // The log holds the message as raised, before any rewording.
  LogErrorLine(message, senderClass);
  MessageDlgWide(ErrorDisplayText(message, accessViolation), TMsgDlgType::mtError, mbOK);
}

void ApplicationHandleException(const std::string& senderClass, std::exception_ptr error) {
  // Rethrowing a null pointer is undefined, so it has to be stopped here.
  if (!error) return;
  std::string message;
  bool accessViolation = false;
  try {
    // Rethrowing is how the stored exception's type is found. The two special types are caught
    // ahead of std::exception, which would otherwise take them if they derive from it.
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;
  } catch (const EAccessViolation& e) {
    message = e.Message();
    accessViolation = true;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  if (gHandler)
    gHandler->Handler(senderClass, message, accessViolation);
  else
    MessageDlgWide(ErrorDisplayText(message, accessViolation), TMsgDlgType::mtError, mbOK);
}

void InstallFatalSignalLog(const std::string& logFile) {
  // A path that does not fit together with its zero leaves the signals' handling as it was.
  if (logFile.size() + 1 > sizeof(gSignalLog)) return;
  std::memcpy(gSignalLog, logFile.c_str(), logFile.size() + 1);
  std::memcpy(gSignalOld, logFile.c_str(), logFile.size());
  std::memcpy(gSignalOld + logFile.size(), ".old", 5);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Looked up now because the signal handler may not call localtime_r; if it fails, the stamps are
  // in UTC.
  if (::localtime_r(&now, &local)) gUtcOffset = local.tm_gmtoff;
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  // SA_RESETHAND restores the default action on entry and SA_NODEFER leaves the signal unblocked,
  // so the closing raise ends the program at once, and so does a repeat of the same signal inside
  // the handler.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  // Comes last, since from here on a signal may read the buffers and the offset.
  for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}
