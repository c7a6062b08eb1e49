/*
 * Runs FTP steps over one libcurl handle that keeps its login from step to step. A step calls
 * Reset, sets its own options and then calls Perform, which turns the outcome into an exception or
 * a plain return. The current folder is remembered here as a list of names and written into the
 * URL of the next step. Callbacks cannot throw through curl, so they record why they stopped, and
 * the calling method reads that afterwards. Connecting without a login uses a bare socket instead
 * and goes no further than the server's greeting.
 */
#include "platform/FtpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace {

// A listing is text the server makes up; beyond this it is no listing.
constexpr size_t kMaxListingSize = size_t{16} << 20;
// Limits everything received while waiting, not one line, so a greeting that never finishes is
// given up.
constexpr size_t kMaxGreetingSize = 8192;

// curl's global setup has to run once before handles are made, also when several threads create
// clients at the same time.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// FTP commands end at a line break, so a CR or LF in a name would begin a second command. Bytes
// above 0x7F pass, which lets UTF-8 names through.
bool HasControlCharacter(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The digit test comes first because from_chars would take a '-'. A number beyond int64_t, such as
// 9223372036854775808, is refused and not cut down.
bool ParseSize(std::string_view s, int64_t& size) {
  if (!IsDigits(s)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), size);
  return ec == std::errc() && end == s.data() + s.size();
}

// A URL path segment: unreserved characters stay, everything else is
// percent-encoded, and the dot segments keep their dots encoded so that the
// URL parser does not fold them away.
std::string EscapeSegment(std::string_view segment) {
  static const char kHex[] = "0123456789ABCDEF";
  // Only a segment that is nothing but dots needs this; "a.b" keeps its dot.
  const bool dots = segment == "." || segment == "..";
  std::string out;
  for (unsigned char c : segment) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '~' || (c == '.' && !dots);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      // A '/' becomes %2F and cannot split the segment. UTF-8 is encoded byte by byte: "é" gives
      // %C3%A9.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Empty parts and "." are dropped, so "/a//./b/" gives "a" and "b". The leading '/' is lost, so
// callers must look for it first. A ".." is kept and left for the server to resolve.
std::vector<std::string> SplitFolder(std::string_view folder) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    std::string_view part = folder.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// The result has no '/' at either end, and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

void CheckFolderText(const std::string& folder) {
  if (HasControlCharacter(folder)) throw EFtpError("The folder name holds control characters");
}

// A name inside the current folder, nothing that reaches another one.
void CheckRemoteName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
      HasControlCharacter(name))
    throw EFtpError("\"" + TextExcerpt(name) + "\" is no file name of the current folder");
}

// Text is a view into the line and lives no longer than it. Offset lets Rest find the file name
// behind a token with its inner blanks intact.
struct TToken {
  std::string_view Text;
  size_t Offset;
};

// Stops after the given number of tokens, since a file name with blanks must not be taken from
// here.
std::vector<TToken> Tokens(std::string_view line, size_t most) {
  std::vector<TToken> tokens;
  size_t i = 0;
  while (i < line.size() && tokens.size() < most) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    tokens.push_back({line.substr(start, i - start), start});
  }
  return tokens;
}

// Only the English short names match, in upper or lower case.
bool IsMonth(std::string_view s) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() != 3) return false;
  for (const char* m : kMonths) {
    bool same = true;
    for (size_t k = 0; k < 3; ++k)
      if ((s[k] | 0x20) != m[k]) same = false;
    if (same) return true;
  }
  return false;
}

// Takes "2024" or "13:45", the two forms a Unix listing has in that column. The numbers' ranges
// are not tested.
bool IsClockOrYear(std::string_view s) {
  if (IsDigits(s)) return s.size() == 4;
  const size_t colon = s.find(':');
  return colon != std::string_view::npos && IsDigits(s.substr(0, colon)) && IsDigits(s.substr(colon + 1));
}

// What follows the token at Index and the blanks after it.
std::string_view Rest(std::string_view line, const TToken& token) {
  size_t i = token.Offset + token.Text.size();
  // One blank separates the name from the time, so further blanks belong to the name.
  if (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

// In "-rw-r--r-- 1 own grp 1024 Jan 5 13:45 my file.txt" the month is token 5, so the size is
// token 4 and the name is what follows token 7: "my file.txt", 1024 bytes.
bool ParseUnixLine(std::string_view line, TFtpListEntry& entry) {
  const std::vector<TToken> tokens = Tokens(line, 9);
  // Eight tokens are a line without owner or group and with a one-word name.
  if (tokens.size() < 8) return false;
  const std::string_view mode = tokens[0].Text;
  // Plain files and links pass; folders start with 'd' and do not. A mode may be longer than ten
  // characters, as some servers append a mark.
  if (mode.size() < 10 || std::string_view("-l").find(mode[0]) == std::string_view::npos) return false;
  // The size stands before the month; owner or group may be missing.
  for (size_t i = 3; i + 2 < tokens.size(); ++i) {
    // All three tokens must fit, so a group called "may" is not taken for the month.
    if (!IsMonth(tokens[i].Text) || !IsDigits(tokens[i + 1].Text) || !IsClockOrYear(tokens[i + 2].Text)) continue;
    int64_t size = 0;
    if (!ParseSize(tokens[i - 1].Text, size)) return false;
    std::string_view name = Rest(line, tokens[i + 2]);
    // A link is listed as "name -> target". Without the arrow, find gives npos and the whole name
    // stays.
    if (mode[0] == 'l') name = name.substr(0, name.find(" -> "));
    if (name.empty() || name == "." || name == "..") return false;
    entry.FileName = std::string(name);
    entry.Size = size;
    return true;
  }
  return false;
}

// Reads lines like "01-31-24  09:05AM  1234 a b.txt", giving "a b.txt" with 1234 bytes.
bool ParseDosLine(std::string_view line, TFtpListEntry& entry) {
  const std::vector<TToken> tokens = Tokens(line, 3);
  if (tokens.size() < 3) return false;
  const std::string_view date = tokens[0].Text;
  // The length is tested first, which keeps the two index reads inside the token. Ten characters
  // are a date with a four-digit year.
  if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-') return false;
  const std::string_view clock = tokens[1].Text;
  if (clock.size() < 5 || clock[2] != ':') return false;
  int64_t size = 0;
  if (!ParseSize(tokens[2].Text, size)) return false;  // "<DIR>" too
  std::string_view name = Rest(line, tokens[2]);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  if (name.empty()) return false;
  entry.FileName = std::string(name);
  entry.Size = size;
  return true;
}

// The last refusal (a 4xx or 5xx reply line) among the server's lines.
void NoteRefusal(std::string& refusal, std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // "550 No such file" fits, while "5500 files" does not because its fourth character is a
    // digit. A later match replaces an earlier one.
    if (line.size() >= 4 && (line[0] == '4' || line[0] == '5') && IsDigits(line.substr(0, 3)) &&
        (line[3] == ' ' || line[3] == '-') && !HasControlCharacter(line))
      refusal = TextExcerpt(line, 200);
    start = end + 1;
  }
}

void CloseQuietly(int& fd) {
  if (fd < 0) return;
  static const char kQuit[] = "QUIT\r\n";
  // The farewell is a courtesy: it does not wait, raises no SIGPIPE if the server has gone, and
  // its result does not matter.
  [[maybe_unused]] ssize_t sent = ::send(fd, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
  // Marks the socket as closed, so a second call does nothing.
  fd = -1;
}

// Tries the host's addresses in turn and gives the first connected socket, which the caller must
// close, or -1. The error text is preset before the first attempt, so it has a meaning only with
// -1. The timeout applies to one address at a time.
int ConnectSocket(const std::string& name, int32_t port, int32_t timeoutMs, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int lookup = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
  if (lookup != 0) {
    error = "Could not resolve host: " + name + " (" + ::gai_strerror(lookup) + ")";
    return -1;
  }
  int fd = -1;
  error = "Could not connect to " + name + " port " + service;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    // Non-blocking, so that connect returns at once and poll can limit the wait. The socket stays
    // that way for ReadGreeting.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    // An address family the machine lacks is passed over, and the next address gets its turn.
    if (fd < 0) continue;
    int result = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      result = ::poll(&p, 1, timeoutMs) == 1 ? 0 : -1;
      // Poll reports that the attempt has ended, not that it worked; SO_ERROR tells which. Without
      // an event in time the reason is set to a timeout.
      int soError = result == 0 ? 0 : ETIMEDOUT;
      socklen_t len = sizeof soError;
      if (result == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
      if (soError != 0) {
        // The message below is built from errno.
        errno = soError;
        result = -1;
      }
    }
    if (result != 0) {
      error = "Could not connect to " + name + " port " + service + ": " + std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// Reads the server's greeting up to its last line; the reply must be 220.
void ReadGreeting(int fd, int32_t timeoutMs) {
  std::string received;
  // One deadline covers all reads, so a server that sends a byte now and then cannot stretch the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Start of the first line not yet examined; an incomplete line waits here for more bytes.
  size_t lineStart = 0;
  for (;;) {
    size_t end;
    while ((end = received.find('\n', lineStart)) != std::string::npos) {
      std::string line = received.substr(lineStart, end - lineStart);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lineStart = end + 1;
      if (line.size() < 4 || !IsDigits(std::string_view(line).substr(0, 3))) continue;  // inside a multi-line reply
      // "220-Welcome" announces more lines, and "220 Ready" with a blank is the last one.
      if (line[3] != ' ') continue;
      if (line.compare(0, 3, "220") == 0) return;
      if (line[0] == '1') continue;  // "120 ready in a while"
      throw EFtpError("The server is not ready: " + TextExcerpt(line, 120));
    }
    if (received.size() > kMaxGreetingSize) throw EFtpError("The server's greeting is too long");
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // The remaining time is tested before poll, for which a negative timeout would mean waiting
    // forever.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1)
      throw EFtpError("The server did not greet within " + std::to_string(timeoutMs / 1000) + " s");
    char buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) throw EFtpError("The server closed the connection");
    if (n < 0) {
      // Neither is an error of the connection; the loop goes back and checks the deadline again.
      if (errno == EINTR || errno == EAGAIN) continue;
      throw EFtpError(std::string("Could not read the server's greeting: ") + std::strerror(errno));
    }
    received.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

// Parses into a local entry, so the caller's stays as it was when the line is no file. Folders and
// lines like "total 12" give false.
bool ParseFtpListLine(std::string_view line, TFtpListEntry& entry) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return false;
  TFtpListEntry parsed;
  if (!ParseUnixLine(line, parsed) && !ParseDosLine(line, parsed)) return false;
  entry = std::move(parsed);
  return true;
}

// "h:2121" gives port 2121 and "h" gives 21, while "h:" is refused. IPv6 addresses need brackets,
// which stay in the name because a URL needs them too: "[::1]:2121" gives "[::1]". Name and port
// are written only on success.
bool SplitFtpHost(std::string_view text, std::string& name, int32_t& port) {
  std::string_view host = text;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(0, close + 1);
    std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      portText = after.substr(1);
      if (portText.empty()) return false;
    }
    for (char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    // "[::]" is the shortest address possible.
    if (host.size() < 4) return false;
  } else {
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      if (portText.empty()) return false;
    }
    if (host.empty()) return false;
    // The name goes into URLs unescaped, so characters with a meaning there, such as '/', '@' and
    // '%', must be kept out.
    for (char c : host)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  }
  int32_t value = 21;
  if (!portText.empty()) {
    // Five digits reach at most 99999, so the conversion below cannot overflow and its result
    // needs no test.
    if (!IsDigits(portText) || portText.size() > 5) return false;
    std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (value < 1 || value > 65535) return false;
  }
  name = std::string(host);
  port = value;
  return true;
}

// ---------------------------------------------------------------------------

struct TFtpClient::TSession {
  CURL* Curl = nullptr;
  // curl writes here during a step, so the buffer has to live as long as the handle uses it.
  char Error[CURL_ERROR_SIZE] = {};
  // Tells the progress callback whether to report bytes sent or received.
  TFtpWorkMode Mode = TFtpWorkMode::wmRead;
  // Starts at -1 so that a first count of 0 is reported too.
  int64_t Reported = -1;
  // An exception of OnWork, held until curl has returned and Perform can throw it again.
  std::exception_ptr Failure;
  bool Cancelled = false;
  // The server's last refusal (a 4xx or 5xx reply) of the step: its own
  // reason, which curl's error text leaves out.
  std::string Refusal;
  // Cleaning up closes the connection and may call the close callback with this session, whose
  // members still exist while this body runs.
  ~TSession() {
    if (Curl) curl_easy_cleanup(Curl);
  }
};

TFtpClient::TFtpClient() { GlobalInit(); }

TFtpClient::~TFtpClient() { Disconnect(); }

// Tells what was opened, without asking the server whether the connection still lives.
bool TFtpClient::Connected() const { return probe_ >= 0 || session_ != nullptr; }

// Can be called in any state. The folder is forgotten as well, since a new login starts in the
// server's own.
void TFtpClient::Disconnect() {
  CloseQuietly(probe_);
  session_.reset();
  dirs_.clear();
  absolute_ = false;
}

// Host is read and checked anew for each URL, not kept from Connect. The port is written out even
// when it is the default: "h" gives "h:21".
std::string TFtpClient::HostPort() const {
  std::string name;
  int32_t port = 21;
  if (!SplitFtpHost(Host, name, port)) throw EFtpError("\"" + TextExcerpt(Host) + "\" is no host name");
  return name + ":" + std::to_string(port);
}

// An existing connection is dropped first. Without a login session_ stays empty, so Connected is
// true but steps that call Require still refuse to run.
void TFtpClient::Connect(bool login) {
  Disconnect();
  std::string name;
  int32_t port = 21;
  if (!SplitFtpHost(Host, name, port)) throw EFtpError("\"" + TextExcerpt(Host) + "\" is no host name");
  if (!login) {
    std::string error;
    // The resolver wants an IPv6 address without the brackets that SplitFtpHost keeps.
    int fd = ConnectSocket(name[0] == '[' ? name.substr(1, name.size() - 2) : name, port, TimeoutMs, error);
    if (fd < 0) throw EFtpError(Scrub(error));
    try {
      ReadGreeting(fd, TimeoutMs);
    } catch (...) {
      ::close(fd);
      // The socket is not yet in probe_, so Disconnect would not close it.
      throw;
    }
    probe_ = fd;
    return;
  }
  session_ = std::make_unique<TSession>();
  session_->Curl = curl_easy_init();
  if (!session_->Curl) {
    session_.reset();
    throw EFtpError("The FTP library could not start a session");
  }
  try {
    Reset();
    // No transfer is wanted: reaching the login folder is enough to prove host, name and password.
    curl_easy_setopt(session_->Curl, CURLOPT_NOBODY, 1L);
    Perform(DirUrl({}, /*absolute=*/false));
  } catch (...) {
    // After a failed login Connected must be false again.
    session_.reset();
    throw;
  }
}

void TFtpClient::Require() const {
  if (!session_) throw EFtpError("Not connected to the FTP server");
}

std::string TFtpClient::DirUrl(const std::vector<std::string>& dirs, bool absolute) const {
  std::string url = "ftp://" + HostPort() + "/";
  // A URL path starts in the login folder; the encoded '/' makes curl change to the server's root
  // first.
  if (absolute) url += "%2F/";
  for (const std::string& d : dirs) url += EscapeSegment(d) + "/";
  return url;
}

// Comes from the remembered names. Without a leading '/' it counts from the login folder, and it
// is empty right after Connect.
std::string TFtpClient::CurrentDir() const { return (absolute_ ? "/" : "") + Join(dirs_); }

// Has to come before a step's own options, because it wipes them. That also drops pointers to the
// previous step's local variables, such as its file or text buffer.
void TFtpClient::Reset() {
  CURL* c = session_->Curl;
  // Options go back to their defaults; the connection stays.
  curl_easy_reset(c);
  session_->Error[0] = '\0';
  session_->Reported = -1;
  session_->Failure = nullptr;
  session_->Cancelled = false;
  session_->Refusal.clear();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, session_->Error);
  // Timeouts must not use signals, which would disturb a program with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, Username.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, Password.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeoutMs));
  // This option takes whole seconds, so the time is rounded up: 1500 ms gives 2, and a short
  // timeout does not become 0.
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((TimeoutMs + 999) / 1000));
  // The limit in bytes per second works together with the time the speed may stay below it, so
  // both are needed.
  if (LowSpeedLimit > 0 && LowSpeedTime > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(LowSpeedLimit));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(LowSpeedTime));
  }
  if (TimeLimit > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(TimeLimit));
  // A server that refuses an upload half way (a full disk) may cut the data
  // connection before curl reads its reply: the reply still waits on the
  // control connection when curl closes it.
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, session_.get());
  curl_easy_setopt(
      c, CURLOPT_CLOSESOCKETFUNCTION, +[](void* p, curl_socket_t socket) -> int {
        auto& s = *static_cast<TSession*>(p);
        char pending[2048];
        const ssize_t got = ::recv(socket, pending, sizeof pending, MSG_DONTWAIT);
        // A refusal that came in the normal way is kept; these bytes are a last resort.
        if (got > 0 && s.Refusal.empty()) NoteRefusal(s.Refusal, std::string_view(pending, static_cast<size_t>(got)));
        // curl leaves closing to this callback once it is set.
        return ::close(socket);
      });
  // The server's replies, for its reason when it refuses a step.
  curl_easy_setopt(c, CURLOPT_HEADERDATA, session_.get());
  curl_easy_setopt(
      c, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* p) -> size_t {
        auto& s = *static_cast<TSession*>(p);
        const size_t bytes = size * count;
        NoteRefusal(s.Refusal, std::string_view(data, bytes));
        // Any other count would make curl stop the step.
        return bytes;
      });
  if (OnWork || Cancel) {
    // curl calls the progress function only when this is turned off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(
        c, CURLOPT_XFERINFOFUNCTION, +[](void* p, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) -> int {
          auto* self = static_cast<TFtpClient*>(p);
          TSession& s = *self->session_;
          // A result other than 0 makes curl abort the step. The flag lets Perform tell a cancel
          // from an error.
          if (self->Cancel && self->Cancel->load()) {
            s.Cancelled = true;
            return 1;
          }
          const int64_t count = s.Mode == TFtpWorkMode::wmWrite ? ulnow : dlnow;
          // curl also calls when nothing has moved, and an unchanged count is not passed on.
          if (count == s.Reported || !self->OnWork) return 0;
          s.Reported = count;
          try {
            self->OnWork(s.Mode, count);
          } catch (...) {
            s.Failure = std::current_exception();
            return 1;
          }
          return 0;
        });
  }
}

// The order of the tests matters. An exception from OnWork goes first and keeps its own type.
// Success comes before the cancel flag, so a finished step counts as done. The remaining failures
// carry the text of ErrorText.
void TFtpClient::Perform(const std::string& url) {
  CURL* c = session_->Curl;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  if (Cancel && Cancel->load()) throw EFtpCancelled("The transfer was cancelled");
  const CURLcode code = curl_easy_perform(c);
  if (session_->Failure) std::rethrow_exception(session_->Failure);
  if (code == CURLE_OK) return;
  if (session_->Cancelled) throw EFtpCancelled("The transfer was cancelled");
  if (code == CURLE_LOGIN_DENIED) throw EFtpLoginError(ErrorText(code));
  throw EFtpError(ErrorText(code));
}

std::string TFtpClient::ErrorText(int code) const {
  // curl's own buffer has the details; the general text for the code serves when it is empty.
  std::string text = session_ && session_->Error[0] ? std::string(session_->Error)
                                                    : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // Stalled or too slow: which limit it was stands in curl's text.
    text = "The transfer stalled or took too long (" + text + ")";
  }
  if (session_ && !session_->Refusal.empty() && text.find(session_->Refusal) == std::string::npos)
    text += " - the server answered \"" + session_->Refusal + "\"";
  // Cleaned at the very end, since the server's answer may repeat the password too.
  return Scrub(std::move(text));
}

// Sends the commands in order ahead of the folder change, and curl stops at the first one the
// server refuses. The transfer itself is left out.
void TFtpClient::Commands(const std::vector<std::string>& commands) {
  curl_slist* list = nullptr;
  for (const std::string& command : commands) list = curl_slist_append(list, command.c_str());
  Reset();
  curl_easy_setopt(session_->Curl, CURLOPT_QUOTE, list);
  curl_easy_setopt(session_->Curl, CURLOPT_NOBODY, 1L);
  try {
    Perform(DirUrl(dirs_, absolute_));
  } catch (...) {
    // curl keeps the list by pointer, so it is detached before it is freed.
    curl_easy_setopt(session_->Curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    throw;
  }
  curl_easy_setopt(session_->Curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
}

void TFtpClient::Rename(const std::string& remoteName, const std::string& newName) {
  Require();
  CheckRemoteName(remoteName);
  CheckRemoteName(newName);
  // The server accepts RNTO only straight after RNFR, so both go in one list.
  Commands({"RNFR " + PathFromRoot(remoteName), "RNTO " + PathFromRoot(newName)});
}

void TFtpClient::Delete(const std::string& remoteName) {
  Require();
  CheckRemoteName(remoteName);
  Commands({"DELE " + PathFromRoot(remoteName)});
}

std::string TFtpClient::Scrub(std::string text) const {
  if (Password.empty()) return text;
  // The search goes on behind the six stars just written; a password of "*" would otherwise be
  // found in them again without end.
  for (size_t at = text.find(Password); at != std::string::npos; at = text.find(Password, at + 6))
    text.replace(at, Password.size(), "******");
  return text;
}

// "/pub" replaces the folder and "sub" is added to it. The server has to accept the new folder
// before it is remembered, so after an exception the old one still holds.
void TFtpClient::ChangeDir(const std::string& folder) {
  Require();
  CheckFolderText(folder);
  const bool absolute = !folder.empty() && folder.front() == '/';
  std::vector<std::string> dirs = absolute ? std::vector<std::string>() : dirs_;
  for (std::string& part : SplitFolder(folder)) dirs.push_back(std::move(part));
  Reset();
  curl_easy_setopt(session_->Curl, CURLOPT_NOBODY, 1L);
  // Once a path from the root was used, later relative ones also count from the root.
  Perform(DirUrl(dirs, absolute || absolute_));
  dirs_ = std::move(dirs);
  absolute_ = absolute || absolute_;
}

// With the entry path "/home/u", the folder "a" and the name "x.txt" the result is
// "/home/u/a/x.txt"; "/pub/" becomes "/pub". If no entry path is known, the result stays relative
// to the login folder.
std::string TFtpClient::PathFromRoot(const std::string& relative) const {
  if (!relative.empty() && relative.front() == '/') return "/" + Join(SplitFolder(relative));
  // Commands run before the session walks to the URL's folder, so they name
  // their file or folder from the root.
  std::string base = absolute_ ? "/" : std::string();
  if (!absolute_) {
    char* entry = nullptr;
    // The text belongs to the handle and is copied at once.
    if (curl_easy_getinfo(session_->Curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) base = entry;
  }
  if (!base.empty() && base.back() != '/') base += '/';
  std::vector<std::string> parts = dirs_;
  for (std::string& part : SplitFolder(relative)) parts.push_back(std::move(part));
  return base + Join(parts);
}

void TFtpClient::MakeDir(const std::string& folder) {
  Require();
  CheckFolderText(folder);
  const std::string path = PathFromRoot(folder);
  // Tested again because the path now also contains the entry path, which came from the server.
  if (HasControlCharacter(path)) throw EFtpError("The folder name holds control characters");
  Commands({"MKD " + path});
}

void TFtpClient::Put(const std::string& localFile, const std::string& remoteName) {
  Require();
  CheckRemoteName(remoteName);
  std::FILE* in = std::fopen(localFile.c_str(), "rb");
  if (!in) throw EFtpError("Cannot read the file \"" + localFile + "\"");
  struct stat st {};
  // With -1 the size is unknown and curl is not told one; given a size, it can notice an upload
  // that ends short.
  const int64_t size = ::fstat(::fileno(in), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  Reset();
  session_->Mode = TFtpWorkMode::wmWrite;
  CURL* c = session_->Curl;
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_APPEND, 0L);
  curl_easy_setopt(c, CURLOPT_READDATA, in);
  curl_easy_setopt(
      c, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t count, void* file) -> size_t {
        // A count of 0 tells curl that the file has ended.
        return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
      });
  if (size >= 0) curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  try {
    Perform(DirUrl(dirs_, absolute_) + EscapeSegment(remoteName));
  } catch (...) {
    std::fclose(in);
    throw;
  }
  std::fclose(in);
}

namespace {

// Shared by Get and its write callback. curl reports any short write as the same error, so the two
// flags keep the real reason.
struct TDownload {
  int Fd = -1;
  int64_t Written = 0;
  int64_t MaxSize = -1;
  bool TooLarge = false;
  bool WriteFailed = false;
};

}  // namespace

// The local file is opened before the server is asked, and after a failure it stays with what had
// arrived. A negative maxSize means no limit.
void TFtpClient::Get(const std::string& remoteName, const std::string& localFile, bool overwrite, int64_t maxSize) {
  Require();
  CheckRemoteName(remoteName);
  struct stat st {};
  if (!overwrite && ::stat(localFile.c_str(), &st) == 0)
    throw EFtpError("The file \"" + localFile + "\" exists already");
  TDownload download;
  download.MaxSize = maxSize;
  // An existing file is emptied; a new one is readable and writable by its owner alone.
  download.Fd = ::open(localFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (download.Fd < 0) throw EFtpError("Cannot write the file \"" + localFile + "\"");
  Reset();
  session_->Mode = TFtpWorkMode::wmRead;
  CURL* c = session_->Curl;
  curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
  // Stops a file whose size the server announces. The callback counts as well, for servers that do
  // not.
  if (maxSize >= 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxSize));
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(
      c, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* p) -> size_t {
        auto& d = *static_cast<TDownload*>(p);
        const size_t bytes = size * count;
        // Exactly MaxSize bytes are allowed: with 90 of 100 written, 10 more pass and 11 do not.
        if (d.MaxSize >= 0 && d.Written + static_cast<int64_t>(bytes) > d.MaxSize) {
          d.TooLarge = true;
          return 0;
        }
        for (size_t done = 0; done < bytes;) {
          // write may take fewer bytes than offered, so the loop continues with the rest.
          const ssize_t n = ::write(d.Fd, data + done, bytes - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            d.WriteFailed = true;
            return 0;
          }
          done += static_cast<size_t>(n);
        }
        d.Written += static_cast<int64_t>(bytes);
        return bytes;
      });
  try {
    Perform(DirUrl(dirs_, absolute_) + EscapeSegment(remoteName));
  } catch (...) {
    ::close(download.Fd);
    // These reasons replace curl's general write error; anything else is passed on as it is.
    if (download.TooLarge)
      throw EFtpError("\"" + remoteName + "\" is larger than " + std::to_string(maxSize) + " bytes");
    if (download.WriteFailed) throw EFtpError("Cannot write the file \"" + localFile + "\"");
    throw;
  }
  // Some file systems report a failed write only on closing, so success is known after this.
  if (::close(download.Fd) != 0) throw EFtpError("Cannot write the file \"" + localFile + "\"");
}

std::vector<TFtpListEntry> TFtpClient::List(const std::string& specifier) {
  Require();
  // The specifier goes into the command as it stands, so a line break must not get in.
  if (HasControlCharacter(specifier)) throw EFtpError("The listing's name holds control characters");
  std::string text;
  Reset();
  session_->Mode = TFtpWorkMode::wmRead;
  CURL* c = session_->Curl;
  const std::string command = specifier.empty() ? std::string("LIST") : "LIST " + specifier;
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &text);
  curl_easy_setopt(
      c, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* p) -> size_t {
        auto& out = *static_cast<std::string*>(p);
        const size_t bytes = size * count;
        // Taking 0 bytes makes curl fail the step, so an oversized listing gives an exception and
        // not a shortened list.
        if (out.size() + bytes > kMaxListingSize) return 0;
        out.append(data, bytes);
        return bytes;
      });
  Perform(DirUrl(dirs_, absolute_));
  std::vector<TFtpListEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    TFtpListEntry entry;
    // Lines that are no files are skipped silently. A last line without a line break is read too.
    if (ParseFtpListLine(std::string_view(text).substr(start, end - start), entry)) entries.push_back(entry);
    start = end + 1;
  }
  return entries;
}
