#include "app/demo_station.h"

#include <QDir>
#include <QFile>

#include "app/demo_data.h"
#include "platform/station.h"

namespace zv {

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
