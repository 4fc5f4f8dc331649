/*
 * Turns a map of message fields into an argument list and runs xdg-email with it, blocking the
 * caller until the program ends or a wait runs out. Options go first and the address last. Each
 * failure goes through one helper that shows the error box, so the caller has only the return code
 * to look at.
 */
#include "platform/mail_program.h"

#include <QProcess>
#include <QStringList>

#include "platform/dialogs.h"

namespace zv {

namespace {

constexpr int kEsperaMs = 30000;
constexpr int kNaoIniciou = -1;

int falhou() {
    dialogs::error(QStringLiteral("Error while trying to send email"), QStringLiteral("Error"));
    return kNaoIniciou;
}

// A value that the program would take for one of its options.
bool pareceOpcao(const QString& valor) { return valor.trimmed().startsWith(QLatin1Char('-')); }

}  // namespace

int EnviarEmailPeloProgramaPadrao(const QMap<QString, QString>& p) {
    QStringList argumentos{QStringLiteral("--utf8")};
    if (p.contains(QStringLiteral("subject")))
        argumentos << QStringLiteral("--subject") << p.value(QStringLiteral("subject"));
    if (p.contains(QStringLiteral("body")))
        argumentos << QStringLiteral("--body") << p.value(QStringLiteral("body"));
    // Stops at the first missing number: with "attachment0" and "attachment2" only the first is
    // handed over.
    for (int n = 0; p.contains(QStringLiteral("attachment%1").arg(n)); ++n) {
        const QString anexo = p.value(QStringLiteral("attachment%1").arg(n));
        if (pareceOpcao(anexo)) return falhou();
        argumentos << QStringLiteral("--attach") << anexo;
    }
    if (p.contains(QStringLiteral("to"))) {
        const QString para = p.value(QStringLiteral("to")).trimmed();
        if (pareceOpcao(para)) return falhou();
        argumentos << para;
    }
    QProcess programa;
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programa.start(QStringLiteral("xdg-email"), argumentos);
    if (!programa.waitForStarted(kEsperaMs)) return falhou();
    if (!programa.waitForFinished(kEsperaMs)) {
        // After kill() a short second wait lets the process end before `programa` is destroyed.
        programa.kill();
        programa.waitForFinished(1000);
        return falhou();
    }
    if (programa.exitStatus() != QProcess::NormalExit) return falhou();
    // No mail program set up on the desktop, or it refused the message.
    if (programa.exitCode() != 0) {
        // Called for the box only; its -1 is dropped so the caller gets the program's own code.
        falhou();
        return programa.exitCode();
    }
    return 0;
}

}  // namespace zv
