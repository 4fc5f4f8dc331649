// Secrets kept in settings and connection files (database, certificate and
// provider passwords) are stored in protected form.
#pragma once

#include <QString>

namespace zv {

// The protected form of `clear`, to be written to a file.
QString protectSecret(const QString& clear);
// The clear text of a stored value; a value that was stored in clear comes
// back unchanged.
QString revealSecret(const QString& stored);

}  // namespace zv
