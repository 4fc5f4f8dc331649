// What a PDF file holds, read back with the poppler tools (pdftotext,
// pdfinfo) for checks on exported reports.
#pragma once

#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zv::test {

// A text in Unicode NFKC, the form PDF texts are compared in: a ligature the
// font drew ("\uFB01" for "fi") reads back as its letters, and "Nº" as "No",
// so the text looked for goes through it too.
inline QString nfkc(const QString& text) { return text.normalized(QString::NormalizationForm_KC); }

// The text of the PDF, or of one page of it (page > 0), in NFKC.
inline QString pdfToText(const QString& path, int page = 0) {
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    p.waitForFinished(30000);
    return nfkc(QString::fromUtf8(p.readAllStandardOutput()));
}

// pdfinfo's report (page count, page size ...).
inline QString pdfInfo(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A line of pdfinfo's report ("Pages", "Title" ...), without its name.
inline QString pdfInfoField(const QString& path, const QString& field) {
    for (const QString& l : pdfInfo(path).split(QLatin1Char('\n')))
        if (l.startsWith(field + QLatin1Char(':'))) return l.mid(field.size() + 1).trimmed();
    return {};
}

// The number of pages, -1 when the file cannot be read.
inline int pdfPageCount(const QString& path) {
    bool ok = false;
    const int n = pdfInfoField(path, QStringLiteral("Pages")).toInt(&ok);
    return ok ? n : -1;
}

// The size of the first page in mm (pdfinfo's "Page size: W x H pts");
// empty when the file cannot be read.
inline QSizeF pdfPageSizeMm(const QString& path) {
    const QStringList parts = pdfInfoField(path, QStringLiteral("Page size")).split(QLatin1Char(' '));
    if (parts.size() < 3) return {};
    constexpr double kMmPerPoint = 25.4 / 72;
    return {parts[0].toDouble() * kMmPerPoint, parts[2].toDouble() * kMmPerPoint};
}

}  // namespace zv::test
