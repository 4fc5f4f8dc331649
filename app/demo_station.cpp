#include "app/demo_station.h"

#include <QDir>
#include <QFile>

#include "app/demo_data.h"
#include "platform/db/db_error.h"
#include "platform/station.h"

namespace zv {

bool prepareDemoStation(QString* error) {
    const QString dir = stationDir();
    QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("Não foi possível criar a pasta %1").arg(dir);
        return false;
    }
    // A station already set up (names compared without regard to case) keeps its files.
    const QStringList entries = d.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(QLatin1String("Vorna.udl"), Qt::CaseInsensitive) == 0) return true;
    try {
        prepareDemoStation();
    } catch (const DbError& e) {
        // Vorna.udl marks a folder as set up: take it back so the next run tries again.
        QFile::remove(d.filePath(QStringLiteral("Vorna.udl")));
        if (error) *error = e.message();
        return false;
    }
    return true;
}

}  // namespace zv
