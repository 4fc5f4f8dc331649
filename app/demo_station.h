// The demo station folder that `zovar --demo` prepares: connection files
// naming SQLite databases inside the folder, the station files, the tables
// and the demo data.
#pragma once

#include <QString>

namespace zv {

// Prepares the station folder of this process as a demo station when it has
// no Vorna.udl yet; a folder already set up is left as it is. Returns false
// with a Portuguese message in `error` when it cannot be prepared; a
// half-prepared folder is then not taken for a set-up one on the next run.
bool prepareDemoStation(QString* error);

}  // namespace zv
