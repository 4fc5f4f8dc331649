// Reading of statement text: named parameters (":PAR1"), the row limit
// "SELECT TOP n" and the single table a SELECT reads. Quoted texts, quoted
// names ("x", [x]), comments and "::" are skipped, so a colon inside them is
// never taken for a parameter.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zv::sql {

struct Placeholder {
    int begin = 0;  // position of ':'
    int end = 0;    // one past the name
    QString name;   // without ':'
};

struct Analysis {
    bool isSelect = false;
    std::vector<Placeholder> placeholders;  // in text order; a name may repeat
    // "TOP n" right after SELECT (and DISTINCT/ALL): its span (with the blanks
    // after it) and n; -1 when absent.
    int topBegin = -1;
    int topEnd = -1;
    long long topCount = -1;
    // The one table a plain SELECT reads (no join, union, grouping or
    // DISTINCT), as written; empty otherwise.
    QString baseTable;
};

Analysis analyze(const QString& statement);

// The distinct parameter names of a statement, in order of first use.
QStringList parameterNames(const QString& statement);

// Whether `name` is a plain identifier (letters, digits, '_', not starting
// with a digit) that needs no quoting.
bool isPlainIdentifier(const QString& name);

}  // namespace zv::sql
