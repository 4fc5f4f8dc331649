// Secrets kept in settings and connection files (database, certificate and
// provider passwords) are stored in protected form; see
// platform/core/secret_box.h for the stored form and where the key lives.
#pragma once

#include <QString>

#include "platform/core/secret_box.h"

namespace zv {

// The protected form of `clear`, to be written to a file. Throws
// zv::secret::Error when the installation key cannot be created.
QString protectSecret(const QString& clear);
// The clear text of a stored value; a value that was stored in clear comes
// back unchanged. Throws zv::secret::Error (Portuguese message) when a
// protected value was altered or belongs to another installation.
QString revealSecret(const QString& stored);
// True when `stored` is in protected form.
bool isProtectedSecret(const QString& stored);

}  // namespace zv
