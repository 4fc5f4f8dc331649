#include "app/demo_station.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "app/demo_data.h"
#include "platform/clock.h"
#include "platform/report_form.h"
#include "platform/station.h"

namespace zv {
namespace {

class DemoReportPrinter : public ReportPrinter {
public:
    explicit DemoReportPrinter(ReportPrinter& system) : system_(system) {}

    QStringList printerNames() override { return system_.printerNames(); }
    QString defaultPrinter() override { return system_.defaultPrinter(); }

    void print(const ReportForm& form, const QString& name) override {
        // A machine with printers but none chosen, neither the station's
        // nor the system's default, keeps the form as a PDF too.
        if (!system_.printerNames().isEmpty() && !(name.isEmpty() && system_.defaultPrinter().isEmpty())) {
            system_.print(form, name);
            return;
        }
        const QString folder = stationPath(QStringLiteral("Impressoes"));
        if (!QDir().mkpath(folder))
            throw ReportError("Não foi possível criar a pasta " + folder.toStdString() + ".");
        QString base;
        for (const QChar c : form.name()) base += c.isLetterOrNumber() ? c : QLatin1Char('-');
        if (base.isEmpty()) base = QStringLiteral("impresso");
        const QString stamp = zv::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        form.exportPdf(QDir(folder).filePath(base + QLatin1Char('-') + stamp + QStringLiteral(".pdf")));
    }

    void preview(const ReportForm& form) override { system_.preview(form); }

private:
    ReportPrinter& system_;
};

}  // namespace

std::unique_ptr<ReportPrinter> demoReportPrinter(ReportPrinter& system) {
    return std::make_unique<DemoReportPrinter>(system);
}

void installDemoReportPrinter() {
    static const std::unique_ptr<ReportPrinter> printer = [] {
        std::unique_ptr<ReportPrinter> p = demoReportPrinter(reportPrinter());
        setReportPrinter(p.get());
        return p;
    }();
}

bool prepareDemoStation(QString* error) {
    const QString dir = stationDir();
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("Não foi possível criar a pasta %1").arg(dir);
        return false;
    }
    // A station already set up (names compared without regard to case) keeps its files.
    const QString vorna = QStringLiteral("Vorna.udl");
    if (QFile::exists(stationPath(vorna))) return true;
    try {
        prepareDemoStation();
    } catch (const std::exception& e) {
        // Vorna.udl marks a folder as set up: take it back so the next run tries again.
        QFile::remove(stationPath(vorna));
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

}  // namespace zv
