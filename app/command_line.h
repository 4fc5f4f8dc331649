// The program's command line:
//   zovar [--station DIR] [--demo]
//   zovar --protect-secret        reads a password on standard input and
//                                 prints its protected form (for Vorna.udl)
#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>

namespace zv {

struct CommandLine {
    QString station;             // --station DIR (empty: ZOVAR_HOME or the default folder)
    bool demo = false;           // --demo: prepare a demo station folder when it has none
    bool protectSecret = false;  // --protect-secret
    bool help = false;           // --help / -h
    QString error;               // a Portuguese message when the line is wrong

    // `arguments` without the program name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
};

// Reads one secret from `in` (up to the end of the first line) and writes its
// protected form and a line break to `out`; messages go to `err`. When
// `interactive`, asks for it on `err` with the terminal's echo off.
// Returns the process exit status.
int protectSecretCommand(std::istream& in, std::ostream& out, std::ostream& err, bool interactive);

}  // namespace zv
