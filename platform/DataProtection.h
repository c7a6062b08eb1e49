#pragma once
// Secrets that settings files keep (passwords of the order transfer and its
// archives) are stored encrypted for the user who runs the program: the
// value "protected:" followed by the Base64 of a nonce and the sealed text
// (libsodium's secretbox). The key is 32 random bytes in a file of the
// user's configuration folder that only the user may read; it is made on
// first use. A value without the prefix (written by an older version) is
// taken as it stands.
//
// Error texts never hold the secret nor the stored value.

#include <string>
#include <string_view>

#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EDataProtection, Exception);

inline constexpr std::string_view kProtectedPrefix = "protected:";

// True when Value carries the prefix of a protected value.
bool IsProtectedText(std::string_view value);
// The protected form of Text; an empty text stays empty (nothing to hide).
// Raises EDataProtection when the key cannot be had.
std::string ProtectText(std::string_view text);
// The clear text of a protected value; any other value as it stands. Raises
// EDataProtection when the value was sealed with another key or is damaged.
std::string UnprotectText(std::string_view value);
// The key file: UserSettingsFolder() + "DataProtection.key".
std::string DataProtectionKeyFile();
