// zovar: the point-of-sale program. See app/command_line.h for the options.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstring>
#include <iostream>

#include "app/application.h"
#include "app/command_line.h"
#include "app/demo_station.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "books/sale_ledger.h"
#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/print/nfe_txt_layout.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "station/action_log.h"
#include "station/dm1.h"

namespace {

// Registries filled once for the whole run and emptied when it ends.
struct Registries {
    Registries() {
        // Event codes of fiscal documents are read per document kind.
        InitNFeEventRegistry();
        // The NF-e writer produces the TXT form with these definitions.
        zv::RegistrarLayoutTXTNFe();
    }
    ~Registries() { ClearTpEventoRegistry(); }
};

QStringList argumentsOf(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Options that need no window are handled before the window system is
    // touched, so that they work on a machine without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--protect-secret") == 0)
            return zv::protectSecretCommand(std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) != 0);
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << zv::CommandLine::usage().toStdString();
            return 0;
        }
    }

    zv::Application app(argc, argv);  // takes the window system's own options out of argv
    QApplication::setApplicationName(QStringLiteral("Zovar"));
    QApplication::setQuitOnLastWindowClosed(false);  // the main window's closing ends the program

    const Registries registries;
    // What a transaction writes of a sale's or a register's money is checked
    // by the data layer before it is kept, on every connection.
    zv::installSaleLedger();

    const zv::CommandLine line = zv::CommandLine::parse(argumentsOf(argc, argv));
    if (!line.error.isEmpty()) {
        std::cerr << line.error.toStdString() << "\n\n" << zv::CommandLine::usage().toStdString();
        return 2;
    }

    QStringList stationArgs;
    if (!line.station.isEmpty()) stationArgs << QStringLiteral("--station") << line.station;
    const QString station = zv::resolveStationFolder(stationArgs);
    if (!QDir(station).exists()) {
        zv::dialogs::error(QStringLiteral("Não foi possível criar a pasta do posto %1").arg(station));
        return 1;
    }
    if (line.demo) {
        QString error;
        if (!zv::prepareDemoStation(&error)) {
            zv::dialogs::error(error);
            return 1;
        }
        zv::installDemoReportPrinter();
    }

    zv::StartupRunner startup(zv::programSteps());
    if (!startup.run()) return 1;

    zv::mainWindow()->show();
    const int status = QApplication::exec();
    zv::destroyScreens();
    zv::actionLog().detach();
    TDM1::destroy();
    return status;
}
