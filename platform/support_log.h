// The support log: what the operator is not shown but support needs to
// read (a server's own error text, the statement that failed, a driver's
// message). One line per event, with its time, in "Suporte.log" of the
// station folder; past 1 MB the file becomes "Suporte.log.1" (the one
// before is dropped) and a new one begins.
//
//   zv::supportLog(QStringLiteral("banco de dados: ") + serverText);
#pragma once

#include <QString>

namespace zv {

// Appends `what` (control characters turned into blanks, at most 4000
// characters) as one line. A log that cannot be written loses the line:
// logging never stops an operation.
void supportLog(const QString& what);

// The file the lines go to.
QString supportLogFile();

}  // namespace zv
