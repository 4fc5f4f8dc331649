#include "platform/secrets.h"

namespace zv {

QString protectSecret(const QString& clear) { return clear; }
QString revealSecret(const QString& stored) { return stored; }

}  // namespace zv
