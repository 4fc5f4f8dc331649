// What the benchmark programs that drive screens share: the offscreen
// window system (with a private runtime folder, as the screen tests use),
// the sale ledger installed as the program installs it, and the run of the
// benchmarks once the application object exists.
#pragma once

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include "books/sale_ledger.h"

// Before the application object is made.
inline void useOffscreenScreens() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + "/zovar-bench-runtime";
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
    }
}

// As the program starts: the sale ledger checks what every connection
// writes. ZV_BENCH_LEDGER=off leaves it out, to measure what it costs.
inline void installSaleLedgerAsTheProgram() {
    if (qEnvironmentVariable("ZV_BENCH_LEDGER") != QLatin1String("off")) zv::installSaleLedger();
}

inline int runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
