// What a PDF file holds, read back with the poppler tools (pdftotext,
// pdfinfo) for checks on exported reports.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zv::test {

// The text of the PDF, or of one page of it (page > 0).
inline QString pdfToText(const QString& path, int page = 0) {
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdfinfo's report (page count, page size ...).
inline QString pdfInfo(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace zv::test
