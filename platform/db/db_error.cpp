/*
 * Builds the exception so that what() gives the message in UTF-8 and message() the same QString.
 */
#include "platform/db/db_error.h"

namespace zv {

DbError::DbError(Kind kind, const QString& message, const QString& detail, const QString& nativeCode)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      message_(message),
      detail_(detail),
      nativeCode_(nativeCode) {}

}  // namespace zv
