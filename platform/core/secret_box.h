// Protected secrets: passwords and keys kept in connection and settings files
// are stored encrypted with a key that belongs to this installation.
//
// Stored form:  "zv1:" + base64( nonce[12] | ciphertext | tag[16] )
//   AES-256-GCM, a fresh random nonce per value, the text "zv1:" as
//   additional authenticated data. Any value that does not begin with "zv1:"
//   is a value stored in clear and is read back unchanged.
//
// Key file: one line holding the base64 of 32 random bytes, mode 0600,
// created on first protection. Location, first found:
//   1. the file set with setKeyFile() (tests, tools);
//   2. the environment variable ZOVAR_KEY_FILE;
//   3. $XDG_CONFIG_HOME/zovar/secret.key;
//   4. $HOME/.config/zovar/secret.key.
// The key lives outside the station folder on purpose: a copy of the station
// folder (backup, shared drive) does not carry what opens its secrets. A key
// file that other users could read is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/exceptions.h"

namespace zv::secret {

// A secret that cannot be protected or read back (no key, altered value,
// key of another installation). Its message is Portuguese, for the user.
class Error : public EZvException {
public:
    using EZvException::EZvException;
};

inline constexpr std::string_view kPrefix = "zv1:";

// True when `stored` is in protected form (begins with the prefix).
bool isProtected(std::string_view stored);

// The protected form of `clear`; an empty value stays empty. Creates the key
// file when it does not exist yet. Throws Error when the key cannot be made.
std::string protect(std::string_view clear);

// The clear text of a stored value. A value without the prefix comes back as
// is. Throws Error when the value was altered, is not well formed, or was
// protected with another key: never returns garbage.
std::string reveal(std::string_view stored);

// The key file in use (see the list above).
std::string keyFile();
// Uses `path` as the key file from now on; an empty path restores the default.
void setKeyFile(std::string path);

}  // namespace zv::secret
