// The layout tests run offscreen on two screens of their own, the same on
// every machine: a 1024x768 counter screen (the main screen's compact
// layout) and one of 1100x768, the narrowest screen that gets the wide
// layout. The screens' font is DejaVu Sans (scripts/install-deps.sh installs
// it), set here so that no font the machine happens to have changes a
// measure.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include "books/sale_ledger.h"

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        f.write(R"({"screens": [
  {"name": "compacta", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
  {"name": "larga", "x": 1024, "y": 0, "width": 1100, "height": 768, "logicalDpi": 96}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    qputenv("QT_QPA_PLATFORMTHEME", "");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/zovar-test-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QApplication app(argc, argv);
    // As the program starts: the sale ledger checks what every connection writes.
    zv::installSaleLedger();
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    QApplication::setFont(font);
    if (QFontInfo(font).family() != QLatin1String("DejaVu Sans")) {
        std::fprintf(stderr, "The font DejaVu Sans is missing (fonts-dejavu-core).\n");
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
