// A private CUPS scheduler on loopback for the tests of raw printing to a
// CUPS queue: its own configuration, spool and logs in a temporary folder,
// a free port, and queues whose backend ("capture") appends each job's bytes
// to a file, so that a raw job can be compared byte for byte. It needs the
// CUPS scheduler and client (cups-daemon, cups-client) and the rights to run
// the scheduler's backends (the superuser); without them ok() is false and
// reason() says why, for the test to skip.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::test {

class CupsStandIn {
public:
    CupsStandIn() {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin"}).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty()) {
            reason_ = QStringLiteral("CUPS (cups-daemon, cups-client) não está instalado");
            return;
        }
        if (::geteuid() != 0) {
            reason_ = QStringLiteral("o agendador do CUPS precisa do superusuário para rodar os backends");
            return;
        }
        if (!dir_.isValid()) {
            reason_ = QStringLiteral("pasta temporária não criada: ") + dir_.errorString();
            return;
        }
        port_ = freePort();
        if (port_ == 0) {
            reason_ = QStringLiteral("nenhuma porta livre no endereço local");
            return;
        }
        const QString d = dir_.path();
        // The backend runs as the scheduler's user: it must reach the output folder.
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
        for (const char* sub : {"conf", "spool", "cache", "state", "logs", "out", "bin/backend"})
            QDir().mkpath(d + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(d + QStringLiteral("/out"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        // The scheduler starts its backends through its own helpers.
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), d + QStringLiteral("/bin/daemon"));
        QFile::link(QStringLiteral("/usr/lib/cups/filter"), d + QStringLiteral("/bin/filter"));
        write(d + QStringLiteral("/conf/cupsd.conf"),
              QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                             "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(port_));
        write(d + QStringLiteral("/conf/cups-files.conf"),
              QStringLiteral(
                  "ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                  "TempDir %1/spool\nServerBin %1/bin\nDataDir /usr/share/cups\nPrintcap %1/state/printcap\n"
                  "ErrorLog %1/logs/error_log\nAccessLog %1/logs/access_log\nPageLog %1/logs/page_log\n")
                  .arg(d));
        const QString backend = d + QStringLiteral("/bin/backend/capture");
        write(
            backend,
            QStringLiteral(
                "#!/bin/sh\nif [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Captura\"'; exit 0; fi\n"
                "out=\"${DEVICE_URI#capture:}\"\nif [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; "
                "else cat >> \"$out\"; fi\n"));
        QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start(cupsd,
                     {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/conf/cupsd.conf"),
                      QStringLiteral("-s"), d + QStringLiteral("/conf/cups-files.conf")});
        if (!cupsd_.waitForStarted(5000)) {
            reason_ = QStringLiteral("o agendador do CUPS não iniciou");
            return;
        }
        const QDeadlineTimer up(10000);
        while (!up.hasExpired() && !answers()) QThread::msleep(50);
        if (!answers()) reason_ = QStringLiteral("o agendador do CUPS não respondeu: ") + cupsd_.readAll();
    }

    ~CupsStandIn() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(5000)) {
                cupsd_.kill();
                cupsd_.waitForFinished(2000);
            }
        }
    }

    bool ok() const { return reason_.isEmpty(); }
    // Why the scheduler is not there (empty when it is).
    QString reason() const { return reason_; }
    // "127.0.0.1:PORT"
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // A raw queue whose jobs go to the file jobs(name) reads.
    bool addQueue(const QString& name) {
        QProcess p;
        p.start(QStringLiteral("lpadmin"),
                {QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-E"),
                 QStringLiteral("-v"), QStringLiteral("capture:") + outFile(name)});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
    // The bytes of every job of the queue so far, once at least `size` bytes
    // are in (at most `ms`).
    QByteArray jobs(const QString& name, int size, int ms = 10000) const {
        const QDeadlineTimer deadline(ms);
        QByteArray bytes;
        do {
            QFile f(outFile(name));
            if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
            if (bytes.size() >= size) break;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return bytes;
    }

    // The scheduler's log, for a failure's message.
    QString log() const {
        QFile f(dir_.path() + QStringLiteral("/logs/error_log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString outFile(const QString& name) const {
        return dir_.path() + QStringLiteral("/out/") + name + ".prn";
    }

    static void write(const QString& path, const QString& text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }

    static quint16 freePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        quint16 port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    bool answers() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return up;
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    quint16 port_ = 0;
    QString reason_;
};

}  // namespace zv::test
