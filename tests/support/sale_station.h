// A station for the tests of the sale screens: a station folder of its own
// with the demo station files, a SQLite main database with the demo data
// (users gerente/4321 and caixa/1234, six payment methods), the data module
// on it and the action log in the same database. The login hooks are the
// program's own, except that ending the program only records it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "app/demo_data.h"
#include "app/frm_login.h"
#include "app/login.h"
#include "platform/clock.h"
#include "platform/core/password_hash.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/write_guard.h"
#include "platform/station.h"
#include "sale/frm_menu.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"
#include "support/main_database.h"

// Readable Qt texts in test failures.
#ifndef ZV_TEST_QT_PRINT_TO
#define ZV_TEST_QT_PRINT_TO
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
#endif

namespace zv::test {

class SaleStation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setStationFolder(dir.path().toStdString());
        writeDemoStationFiles();
        const ConnectionSettings settings = databaseSettings();
        // The demo data; every register closed: the tests open the ones they need.
        if (settings.engine == Engine::SQLite) copyMainDatabase(settings.file, MainContent::SchemaAndDemo);
        db = Database::open(settings);
        if (settings.engine != Engine::SQLite) {
            ensureMainSchema(*db);
            seedDemoData(*db);
        }
        actionLog().attach(db);
        actionLog().open();
        TDM1::create(db);
        loginState().reset();
        resetLoginHooks();
        clearProgramEnding();
        programEndHook() = [this] { ++programEnds; };
    }

    void TearDown() override {
        // Screens first: they listen to the data module's datasets.
        delete FrmLogin;
        FrmLogin = nullptr;
        delete FrmMenu;
        FrmMenu = nullptr;
        TDM1::destroy();
        actionLog().detach();
        loginState().reset();
        resetLoginHooks();
        clearProgramEnding();
    }

    // The main database: a SQLite file in the station folder.
    virtual ConnectionSettings databaseSettings() {
        ConnectionSettings settings;
        settings.engine = Engine::SQLite;
        settings.file = dir.filePath(QStringLiteral("Zovar.db"));
        return settings;
    }

    // An open cash register for `user`.
    void openRegister(const QString& user) {
        db->insert(QStringLiteral("AberturaCaixa"), {{"Usuario", user},
                                                     {"Data", currentDateTime()},
                                                     {"Valor", QVariant::fromValue(Currency(100))},
                                                     {"Status", QStringLiteral("Aberto")}});
    }

    // The main screen of the cashier "caixa" (seller "CAIXA 1", branch
    // "MATRIZ"), logged in with an open register, on a fresh sale.
    void openCashierScreen() {
        openRegister(QStringLiteral("caixa"));
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        loginState().branch = QStringLiteral("MATRIZ");
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        FrmMenu->currentSale().startFresh();
    }

    // A user; `hashed`: the password goes into SenhaHash, otherwise into the
    // clear Senha as older back offices wrote it.
    void addUser(const QString& name, const QString& password, bool hashed, const QString& tipo,
                 const QString& excluir = QStringLiteral("Sim"),
                 const QString& indices = QStringLiteral("Não"), Currency desconto = Currency(0),
                 const QString& seller = {}) {
        db->insert(
            QStringLiteral("Cad_usu"),
            {{"Usuario", name},
             {"Senha", hashed ? QVariant() : QVariant(password)},
             {"SenhaHash",
              hashed ? QVariant(QString::fromStdString(hashPassword(password.toStdString()))) : QVariant()},
             {"Tipo", tipo},
             {"Vendedor", seller.isEmpty() ? name.toUpper() : seller},
             {"Filial", QStringLiteral("LOJA 2")},
             {"ExcluirLimpar", excluir},
             {"IndicesParcelas", indices},
             {"DescontoPermitido", QVariant::fromValue(desconto)}});
    }

    // A sale of today (or of `when`) with `status`, opened by this station
    // (or by the station `station`); returns its code.
    qint64 addSale(const QString& status, const QDateTime& when = currentDateTime(),
                   Currency total = Currency(0), const QString& station = stationId()) {
        // The sale's row the test makes (its items and lines come after it):
        // written past the sale ledger's rules, as addItem's.
        const zv::UncheckedWrites straight(*db);
        return db
            ->insert(QStringLiteral("Venda"), {{"Data", when},
                                               {"Status", status.isEmpty() ? QVariant() : QVariant(status)},
                                               {"Cliente", QStringLiteral("CONSUMIDOR")},
                                               {"TotalGeral", QVariant::fromValue(total)},
                                               {"Estacao", station}})
            .toLongLong();
    }

    void addItem(qint64 sale, const QString& description, Currency quant, Currency total,
                 const QString& classFiscal = {}) {
        // An item row of a sale the test made (its other rows come before
        // or after it): written past the sale ledger's rules.
        const zv::UncheckedWrites straight(*db);
        db->insert(QStringLiteral("VendaDados"),
                   {{"CodigoVenda", sale},
                    {"Descricao", description},
                    {"Quant", QVariant::fromValue(quant)},
                    {"ValorUnit", QVariant::fromValue(quant.isZero() ? total : total / quant)},
                    {"ValorTotal", QVariant::fromValue(total)},
                    {"ClassFiscal", classFiscal.isEmpty() ? QVariant() : QVariant(classFiscal)}});
    }

    qint64 count(const QString& statement, const Params& params = {}) {
        return db->scalar(statement, params).toLongLong();
    }

    // A statement standing for what another station or the shop's past
    // wrote straight into the rows (a sale marked received, items set
    // aside), not a road of this program: written past the sale ledger's
    // rules, as another program's rows would be.
    int writeStraight(const QString& statement, const Params& params = {}) {
        const zv::UncheckedWrites straight(*db);
        return db->execute(statement, params);
    }

    // The sentences of the action log, oldest first.
    QStringList actionLogLines() {
        QStringList out;
        Dataset log(db, QStringLiteral("select movimento from TabMovimento order by ID"));
        log.open();
        for (log.first(); !log.eof(); log.next()) out << log["movimento"].asString();
        return out;
    }

    bool stationFile(const QString& name) const { return QFile::exists(dir.filePath(name)); }
    void writeStationFile(const QString& name, const QByteArray& content = "x") const {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    int programEnds = 0;
};

}  // namespace zv::test
