// zovar-printer-stand-in: network ticket printers on loopback for the demo
// and for trying the program by hand, one per port given; each job received
// is written to a file of the folder given and announced on the output. The
// files are numbered per port after those already in the folder, so a
// stand-in started again keeps the earlier tickets.
//
//   zovar-printer-stand-in --pasta /tmp/impressoras 9100 9101 9102 9103
//   zovar-printer-stand-in --recusar 9101      (a printer that refuses)
//   zovar-printer-stand-in --travar 9101       (one that takes the connection and never the job)
//
// It runs until it is interrupted (Ctrl+C, SIGTERM).
#include <QDir>
#include <QFile>

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/printer_stand_in.h"

namespace {

// The highest number of the files "impressora-PORT-NNN.prn" in `folder`.
int lastJobNumber(const QString& folder, quint16 port) {
    const QString prefix = QStringLiteral("impressora-%1-").arg(port);
    int last = 0;
    for (const QString& name :
         QDir(folder).entryList({prefix + QStringLiteral("*.prn")}, QDir::Files | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int n = name.mid(prefix.size(), name.size() - prefix.size() - 4).toInt(&ok);
        if (ok && n > last) last = n;
    }
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    QString folder = QDir::currentPath();
    auto mode = zv::test::PrinterStandIn::Mode::Accept;
    std::vector<quint16> ports;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--pasta") && i + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--recusar")) {
            mode = zv::test::PrinterStandIn::Mode::Refuse;
        } else if (a == QLatin1String("--travar")) {
            mode = zv::test::PrinterStandIn::Mode::Stall;
        } else {
            bool ok = false;
            const uint port = a.toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                std::fprintf(stderr,
                             "uso: zovar-printer-stand-in [--pasta PASTA] [--recusar|--travar] PORTA...\n");
                return 2;
            }
            ports.push_back(static_cast<quint16>(port));
        }
    }
    if (ports.empty()) ports.push_back(9100);
    QDir().mkpath(folder);

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the stand-ins' threads inherit it

    std::vector<std::unique_ptr<zv::test::PrinterStandIn>> printers;
    for (quint16 port : ports) {
        auto p = std::make_unique<zv::test::PrinterStandIn>(port, mode);
        if (!p->ok()) {
            std::fprintf(stderr, "Não foi possível escutar em 127.0.0.1:%u\n", port);
            return 1;
        }
        auto count = std::make_shared<int>(lastJobNumber(folder, port));
        p->onJob([folder, port, count](const QByteArray& job) {
            // A file never takes the place of another (one written meanwhile
            // by another stand-in on the same folder included).
            QString name;
            QFile f;
            do {
                name = QDir(folder).filePath(
                    QStringLiteral("impressora-%1-%2.prn").arg(port).arg(++*count, 3, 10, QLatin1Char('0')));
                f.setFileName(name);
            } while (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.exists());
            if (f.isOpen()) f.write(job);
            std::printf("Impressora %u: trabalho de %lld bytes em %s\n", port,
                        static_cast<long long>(job.size()), qPrintable(name));
            std::fflush(stdout);
        });
        std::printf("Impressora de rede em 127.0.0.1:%u\n", port);
        printers.push_back(std::move(p));
    }
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop, &received);
    return 0;
}
