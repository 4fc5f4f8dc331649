// The demo station folder that `zovar --demo` prepares: connection files
// naming SQLite databases inside the folder, then the demo data.
#pragma once

#include <QString>

namespace zv {

// Database files of a demo station, in its folder.
inline constexpr const char* kDemoMainDatabase = "Zovar.db";
inline constexpr const char* kDemoLogDatabase = "Local.db";

// Prepares `dir` as a demo station when it has no Vorna.udl yet; a folder
// already set up is left as it is. Returns false with a Portuguese message
// in `error` when a file cannot be written.
bool prepareDemoStation(const QString& dir, QString* error);

// Writes Vorna.udl and Local.udl naming the SQLite files of a demo station.
bool writeDemoConnectionFiles(const QString& dir, QString* error);

}  // namespace zv
