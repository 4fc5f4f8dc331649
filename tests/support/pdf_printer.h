// A printer for screen tests: every form the program prints or previews is
// written as a PDF in a folder, and the paths are kept in order so a test
// reads back what went to paper (support/pdf_text.h).
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include "platform/report_form.h"

namespace zv::test {

// Installed for its lifetime; the printer it replaced comes back after it.
class PdfPrinter : public ReportPrinter {
public:
    explicit PdfPrinter(QString dir) : dir_(std::move(dir)), previous_(setReportPrinter(this)) {}
    ~PdfPrinter() override { setReportPrinter(previous_); }
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;

    QStringList printerNames() override { return {QStringLiteral("Impressora")}; }
    QString defaultPrinter() override { return QStringLiteral("Impressora"); }
    void print(const ReportForm& form, const QString&) override { keep(form, printed); }
    void preview(const ReportForm& form) override { keep(form, previewed); }
    QStringList printed, previewed;

private:
    void keep(const ReportForm& form, QStringList& list) {
        const QString path = QDir(dir_).filePath(QStringLiteral("impresso-%1.pdf").arg(++count_));
        form.exportPdf(path);
        list << path;
    }
    QString dir_;
    ReportPrinter* previous_;
    int count_ = 0;
};

}  // namespace zv::test
