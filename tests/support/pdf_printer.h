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

    // The machine's printers as a real one has them: `names` installed and
    // `defaultName` the default ("" none). A form then sent to no printer
    // (no name and no default) or to one not installed is refused, as the
    // system refuses it. Until this is called every form is taken.
    void installed(QStringList names, QString defaultName) {
        names_ = std::move(names);
        default_ = std::move(defaultName);
        strict_ = true;
    }

    QStringList printerNames() override { return names_; }
    QString defaultPrinter() override { return default_; }
    void print(const ReportForm& form, const QString& name) override {
        const QString target = name.isEmpty() ? default_ : name;
        if (strict_ && target.isEmpty())
            throw ReportError("Nenhuma impressora padrão definida para imprimir \"" + form.name().toStdString() +
                              "\".");
        if (strict_ && !names_.contains(target))
            throw ReportError("A impressora \"" + target.toStdString() + "\" não está disponível.");
        keep(form, printed);
        printedOn << target;
    }
    void preview(const ReportForm& form) override { keep(form, previewed); }
    QStringList printed, previewed;
    QStringList printedOn;  // the printer each printed form went to

private:
    void keep(const ReportForm& form, QStringList& list) {
        const QString path = QDir(dir_).filePath(QStringLiteral("impresso-%1.pdf").arg(++count_));
        form.exportPdf(path);
        list << path;
    }
    QString dir_;
    ReportPrinter* previous_;
    QStringList names_{QStringLiteral("Impressora")};
    QString default_ = QStringLiteral("Impressora");
    bool strict_ = false;
    int count_ = 0;
};

}  // namespace zv::test
