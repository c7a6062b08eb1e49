/*
 * Seals and opens short texts with a key that is read from its file again for each call that needs
 * it; nothing is cached between calls. ProtectText and UnprotectText both get the key through
 * LoadKey, which reads the file, creates it if it is absent and then reads it again. The key stays
 * in a TKeyGuard for the length of the call. UnprotectText hands back a value without the prefix
 * before it touches libsodium or the key.
 */
#include "platform/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Registry.h"

namespace {

using TKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory on every path out.
struct TKeyGuard {
  TKey Key{};
  ~TKeyGuard() { sodium_memzero(Key.data(), Key.size()); }
};

// Must run before other libsodium calls. Repeating it is harmless: sodium_init returns 1 when the
// library is already started, and only a negative result is a failure.
void InitSodium() {
  if (sodium_init() < 0) throw EDataProtection("The encryption library could not be started");
}

// Returns false only when the file does not exist, which lets LoadKey create one. Other failures
// raise, because a new key could not open values sealed with the old one.
bool ReadKey(const std::string& file, TKey& key) {
  // With O_NOFOLLOW a symbolic link in place of the key file makes open fail, and the error is
  // raised.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw EDataProtection("The protection key " + file + " cannot be opened (" + std::strerror(errno) + ")");
  }
  struct stat info {};
  const bool statted = ::fstat(fd, &info) == 0;
  ssize_t got = -1;
  // The checks use the open descriptor, so they apply to the very file that is read. Mode 0600
  // passes the mask; 0640 leaves 040 and is refused. If a check fails, nothing is read and got
  // stays -1.
  if (statted && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 &&
      info.st_size == static_cast<off_t>(key.size()))
    got = ::read(fd, key.data(), key.size());
  ::close(fd);
  if (!statted || !S_ISREG(info.st_mode)) throw EDataProtection("The protection key " + file + " is no file");
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    throw EDataProtection("The protection key " + file + " is not the user's own or others may read it");
  if (got != static_cast<ssize_t>(key.size()))
    throw EDataProtection("The protection key " + file + " is damaged (it must hold 32 bytes)");
  return true;
}

// A new key, written beside the final name and linked into place, so that
// two programs starting together end up with the same key.
void CreateKey(const std::string& file) {
  // The error is dropped here because mkostemp below fails and reports it if the folder is not
  // there.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  TKeyGuard fresh;
  randombytes_buf(fresh.Key.data(), fresh.Key.size());
  std::string temp = file + ".XXXXXX";
  // mkostemp replaces the X characters in place, so it needs a writable buffer with a terminating
  // zero.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw EDataProtection("The protection key " + file + " cannot be made (" + std::strerror(errno) + ")");
  // fchmod gives the mode that ReadKey insists on, and fsync comes before the link so that the
  // final name never points at a key not yet written out.
  const bool written = ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, fresh.Key.data(), fresh.Key.size()) == static_cast<ssize_t>(fresh.Key.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  // Unlike a rename, link fails with EEXIST instead of replacing an existing file. The first
  // program's key therefore stays, and that outcome counts as success below.
  const int linked = written ? ::link(name.data(), file.c_str()) : -1;
  // Saved at once, since the unlink that follows may change errno.
  const int error = errno;
  ::unlink(name.data());
  if (!written || (linked != 0 && error != EEXIST))
    throw EDataProtection("The protection key " + file + " cannot be written");
}

void LoadKey(TKey& key) {
  InitSodium();
  const std::string file = DataProtectionKeyFile();
  if (ReadKey(file, key)) return;
  CreateKey(file);
  // Read back from the file rather than taken from CreateKey, since another program's key may have
  // won.
  if (!ReadKey(file, key)) throw EDataProtection("The protection key " + file + " cannot be read");
}

}  // namespace

std::string DataProtectionKeyFile() { return UserSettingsFolder() + "DataProtection.key"; }

bool IsProtectedText(std::string_view value) { return value.starts_with(kProtectedPrefix); }

std::string ProtectText(std::string_view text) {
  if (text.empty()) return std::string();
  TKeyGuard key;
  LoadKey(key.Key);
  // Layout: nonce, then authentication tag, then the encrypted text. With 24 and 16 bytes in
  // front, a text of 5 bytes takes 45.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size());
  unsigned char* nonce = sealed.data();
  // A fresh nonce for each call, so sealing the same text twice gives different values.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(text.data()), text.size(), nonce, key.Key.data());
  std::string out(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes the terminating zero, which is cut here: 45 bytes need 61
  // characters and leave 60.
  out.resize(std::strlen(out.c_str()));
  return std::string(kProtectedPrefix) + out;
}

std::string UnprotectText(std::string_view value) {
  if (!IsProtectedText(value)) return std::string(value);
  value.remove_prefix(kProtectedPrefix.size());
  InitSodium();
  // Decoded Base64 is never longer than its text, so this size is enough.
  std::vector<unsigned char> sealed(value.size());
  size_t length = 0;
  // With no end pointer given, characters left over after the Base64 count as an error. The length
  // test keeps the subtraction for clearLength from wrapping below zero.
  if (sodium_base642bin(sealed.data(), sealed.size(), value.data(), value.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    throw EDataProtection("A protected value is damaged");
  TKeyGuard key;
  LoadKey(key.Key);
  const size_t clearLength = length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  std::string clear(clearLength, '\0');
  // The tag is verified first, so a wrong key or altered bytes give an error rather than garbled
  // text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                 sealed.data() + crypto_secretbox_NONCEBYTES, length - crypto_secretbox_NONCEBYTES,
                                 sealed.data(), key.Key.data()) != 0)
    throw EDataProtection(
        "A protected value cannot be read: it was protected for another user or with another key file");
  return clear;
}
