#include <QApplication>
#include <QDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/password_hash.h"
#ifdef ZV_TEST_PROGRAM_GUARDS
#include "books/sale_ledger.h"
#endif

int main(int argc, char** argv) {
    // Screens are tested without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString dir = QDir::tempPath() + "/zovar-test-runtime";
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
    }
    // The users the tests make and log in are hashed cheaply: the suite
    // checks the logic of passwords, the benchmark their cost.
    zv::setPasswordHashCost({10, 8, 1});
#ifdef ZV_TEST_PROGRAM_GUARDS
    // As the program starts: the sale ledger checks what every connection writes.
    zv::installSaleLedger();
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
