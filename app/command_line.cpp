/*
 * Reads the program's options and offers the command that turns a typed password into its
 * protected form. parse() stops at the first bad argument and leaves a message in error, so a
 * caller has to look at that before using the other fields. protectSecretCommand() puts only the
 * result on out and sends prompts and messages to err, so out can be redirected to a file.
 */
#include "app/command_line.h"

#include <openssl/crypto.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/core/secret_box.h"

namespace zv {

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--station")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                c.error = QStringLiteral("A opção --station precisa de uma pasta.");
                return c;
            }
            // ++i steps over the folder, which the next pass would otherwise read as an option.
            c.station = arguments.at(++i);
        } else if (a.startsWith(QLatin1String("--station="))) {
            // "--station=" is ten characters long, so "--station=/pdv" leaves "/pdv".
            c.station = a.mid(10);
            if (c.station.isEmpty()) {
                c.error = QStringLiteral("A opção --station precisa de uma pasta.");
                return c;
            }
        } else if (a == QLatin1String("--demo")) {
            c.demo = true;
        } else if (a == QLatin1String("--protect-secret")) {
            c.protectSecret = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else {
            c.error = QStringLiteral("Opção desconhecida: %1").arg(a);
            return c;
        }
    }
    return c;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Uso: zovar [--station PASTA] [--demo]\n"
        "     zovar --protect-secret\n"
        "\n"
        "  --station PASTA    pasta do posto (padrão: $ZOVAR_HOME, senão a pasta de dados do usuário)\n"
        "  --demo             prepara uma pasta de demonstração quando ela ainda não tem Vorna.udl\n"
        "  --protect-secret   lê uma senha na entrada padrão e escreve a forma protegida,\n"
        "                     para usar em Vorna.udl ou Local.udl\n");
}

namespace {

// Turns the terminal's echo off while it lives.
class NoEcho {
public:
    NoEcho() {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            // The destructor restores the terminal only if both calls succeeded; with input from a
            // pipe tcgetattr fails and nothing is changed.
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

int protectSecretCommand(std::istream& in, std::ostream& out, std::ostream& err, bool interactive) {
    std::string line;
    if (interactive) {
        err << "Senha: " << std::flush;
        // Lives to the end of this block, so echo comes back once the line is read, on an
        // exception too.
        NoEcho quiet;
        std::getline(in, line);
        err << "\n";
    } else {
        std::getline(in, line);
    }
    // A line ended by CRLF leaves its carriage return behind, which would become part of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        err << "Nenhuma senha informada.\n";
        return 1;
    }
    try {
        out << secret::protect(line) << "\n";
        // A plain memset on a string that is not read again may be optimised away; OPENSSL_cleanse
        // is not.
        OPENSSL_cleanse(line.data(), line.size());
    } catch (const secret::Error& e) {
        OPENSSL_cleanse(line.data(), line.size());
        err << e.what() << "\n";
        return 1;
    }
    err << "Senha protegida com a chave " << secret::keyFile()
        << ".\nUse-a na mesma conta de usuário que executa o Zovar.\n";
    return 0;
}

}  // namespace zv
