#include "app/demo_station.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zv {
namespace {

bool writeFile(const QString& path, const QString& text, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

}  // namespace

bool writeDemoConnectionFiles(const QString& dir, QString* error) {
    const QDir d(dir);
    return writeFile(d.filePath("Vorna.udl"),
                     QStringLiteral("# Banco de dados principal do posto de demonstração\n"
                                    "Engine=SQLite;File=%1\n")
                         .arg(QString::fromUtf8(kDemoMainDatabase)),
                     error) &&
           writeFile(d.filePath("Local.udl"),
                     QStringLiteral("# Registro de ações do posto de demonstração\n"
                                    "Engine=SQLite;File=%1\n")
                         .arg(QString::fromUtf8(kDemoLogDatabase)),
                     error);
}

bool prepareDemoStation(const QString& dir, QString* error) {
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("Não foi possível criar a pasta %1").arg(dir);
        return false;
    }
    // A station already set up (names compared without regard to case) keeps its files.
    const QStringList entries = d.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(QLatin1String("Vorna.udl"), Qt::CaseInsensitive) == 0) return true;
    if (!writeDemoConnectionFiles(dir, error)) return false;
    // The demo data (schema, rows and station files) joins here once the
    // database layer seeds it.
    return true;
}

}  // namespace zv
