// Demo data for the embedded SQLite database: a small snack bar with users,
// payment methods, products in groups and subgroups, banks, the company row
// and the station files that point the tickets at a print folder. The demo
// passwords are listed in docs/demo.md; only their hashes are stored.
#pragma once

#include <QString>

namespace zv {

class Database;

// Fills an empty main database (its tables already created) with the demo
// data, in one transaction. Returns false and changes nothing when the
// database already has users or payment methods.
bool seedDemoData(Database& db);

// Writes the demo station files into the station folder (zv::stationDir()):
// Vorna.udl and Local.udl (SQLite files Zovar.db and Local.db beside them),
// Cli.txt ("CONSUMIDOR"), Print1.txt and Localcomanda2/3/4/6.txt naming files
// in the folder's "Impressoes" subfolder (which is created). Files that exist
// are kept. Throws DbError or station::StationFileError when a file cannot be
// written.
void writeDemoStationFiles();

// Prepares the station folder as a demo station: the files above, the main
// and action-log databases with their tables, and the demo data when the
// main database is empty. Throws as writeDemoStationFiles() does.
void prepareDemoStation();

}  // namespace zv
