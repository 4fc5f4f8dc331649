// Readable Qt texts in test failures.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

#ifndef ZV_TEST_QT_PRINT_TO
#define ZV_TEST_QT_PRINT_TO
// GoogleTest finds these overloads by argument-dependent lookup, so they stand in the global
// namespace beside the Qt types.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
#endif
