/*
 * Converts text between QString and UTF-8 std::string around the secret functions; an exception
 * they throw passes through to the caller.
 */
#include "platform/secrets.h"

namespace zv {

QString protectSecret(const QString& clear) {
    return QString::fromStdString(secret::protect(clear.toStdString()));
}

QString revealSecret(const QString& stored) {
    return QString::fromStdString(secret::reveal(stored.toStdString()));
}

bool isProtectedSecret(const QString& stored) { return secret::isProtected(stored.toStdString()); }

}  // namespace zv
