// Visual styles of the program's windows, chosen by name ("Light" at
// start-up; a station may pick another one).
#pragma once

#include <QString>
#include <QStringList>

namespace zv {

// Names of the styles the program offers.
QStringList availableStyles();
// Applies the style `name` to the whole application; false (nothing
// changed) when there is no such style.
bool applyStyle(const QString& name);
// The style applied last; empty before any.
QString activeStyle();

}  // namespace zv
