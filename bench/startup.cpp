// Start-up to the login window: the program's own start-up steps behind the
// splash (the data module connecting to the demo station's database, the
// main screen and every long-lived screen), the main window shown, and the
// message loop run until the login window shows; then the login is
// cancelled and everything is taken down again for the next round.
//
// Screens nothing reaches before the login are made once the login window
// shows; the reference (argument 1) makes them all before the main window
// shows, as start-up did before, in the same run.
//
// The program runs in this process on the offscreen window system, so the
// figures leave out what a new process pays once (loading the libraries and
// the window system); the first round also pays what the process pays once
// for fonts and styles ("primeira_ms").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "app/application.h"
#include "app/demo_station.h"
#include "app/frm_login.h"
#include "app/login.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "bench_screens.h"
#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/print/nfe_txt_layout.h"
#include "platform/core/station_folder.h"
#include "station/action_log.h"
#include "station/dm1.h"

namespace {

// Notes when the login window shows, and cancels it.
class LoginWatch : public QObject {
public:
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && FrmLogin && watched == FrmLogin && !shown) {
            shown = true;
            QTimer::singleShot(0, [] {
                if (FrmLogin) FrmLogin->CancelarClick();
            });
        }
        return false;
    }
};

void BM_InicioAteOLogin(benchmark::State& state) {
    QTemporaryDir station;
    zv::setStationFolder(station.path().toStdString());
    QString error;
    if (!zv::prepareDemoStation(&error)) {
        const std::string why = error.toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    LoginWatch watch;
    qApp->installEventFilter(&watch);
    const bool allBefore = state.range(0) == 1;
    int stillPutOff = 0;  // screens not made yet when the login window showed
    // One round: start-up until the login window shows; then everything is
    // taken down again (not counted). Empty when the round failed.
    auto round = [&](bool counted) -> std::optional<double> {
        QElapsedTimer clock;
        clock.start();
        zv::programEndHook() = [] {};  // the cancelled login ends nothing here
        watch.shown = false;
        zv::StartupRunner startup(zv::programSteps());
        if (!startup.run()) {
            state.SkipWithError("o início falhou");
            return std::nullopt;
        }
        if (allBefore)
            while (zv::makeNextPutOffScreen()) {
            }
        zv::mainWindow()->show();
        while (!watch.shown && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        stillPutOff = zv::putOffScreenCount();
        if (counted) state.PauseTiming();
        QCoreApplication::processEvents();
        zv::destroyScreens();
        zv::actionLog().detach();
        TDM1::destroy();
        zv::clearProgramEnding();
        zv::resetLoginHooks();
        if (counted) state.ResumeTiming();
        if (!watch.shown) {
            state.SkipWithError("a janela de login não apareceu");
            return std::nullopt;
        }
        return ms;
    };
    // The first round of each case pays what the process pays once (fonts,
    // styles, the first query plans) and is left out of the figures.
    double first = -1;
    for (auto _ : state) {
        if (first < 0) {
            state.PauseTiming();
            const std::optional<double> ms = round(false);
            state.ResumeTiming();
            if (!ms) break;
            first = *ms;
        }
        if (!round(true)) break;
    }
    qApp->removeEventFilter(&watch);
    state.counters["primeira_ms"] = first;
    state.counters["telas_depois"] = stillPutOff;
}
BENCHMARK(BM_InicioAteOLogin)->ArgName("todas_antes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    useOffscreenScreens();
    zv::Application app(argc, argv);
    installSaleLedgerAsTheProgram();
    QApplication::setApplicationName(QStringLiteral("Zovar"));
    QApplication::setQuitOnLastWindowClosed(false);
    InitNFeEventRegistry();
    zv::RegistrarLayoutTXTNFe();
    const int status = runBenchmarks(argc, argv);
    ClearTpEventoRegistry();
    return status;
}
