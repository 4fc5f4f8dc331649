// Station folder access for the Qt side of the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zv {

// Chooses the station folder at start-up: `--station DIR` when given, else
// the environment variable ZOVAR_HOME, else the user's application-data
// folder. Creates it when missing and records it for the whole process.
QString resolveStationFolder(const QStringList& arguments);

// The station folder (no trailing separator).
QString stationDir();
// Path of a file in the station folder. When a file whose name matches
// `name` without regard to case exists there, its real name is used.
QString stationPath(const QString& name);

// The name under which this station's open counter sales are recorded
// (Venda.Estacao): the computer's host name and a short digest of the
// station folder, e.g. "CAIXA01-3fa92c1d". Two stations on one computer
// (two folders) and two computers running a copied folder are told apart.
QString stationId();

// Writes `content` as the whole file `name` of the station folder (at
// stationPath(name)), replacing it in one step: a reader finds the old file
// or the new one, never a part. False, with the system's reason in `reason`,
// when it cannot be written.
bool writeStationFile(const QString& name, const QByteArray& content, QString* reason = nullptr);

}  // namespace zv
