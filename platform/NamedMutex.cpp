/*
 * Holds a named lock between processes as an flock on a file in the local message folder; Create
 * answers false only when another holder has it, and closing the descriptor releases it.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/LocalMessageChannel.h"

TNamedMutex::~TNamedMutex() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TNamedMutex::FileName(const std::string& name) {
  std::string folder = LocalMessageFolder();
  if (folder.empty()) return {};
  std::string file;
  for (unsigned char c : name) file += std::isalnum(c) || c == ' ' || c == '-' || c == '_' || c == '.' ? char(c) : '_';
  return folder + "mutex-" + file + ".lock";
}

bool TNamedMutex::Create(const std::string& name) {
  if (fd_ >= 0) return true;
  std::string file = FileName(name);
  if (file.empty()) return true;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  int result;
  do result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Read before close, which may overwrite errno. Failures other than a held lock answer true,
    // with fd_ left unset.
    bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  fd_ = fd;
  return true;
}
