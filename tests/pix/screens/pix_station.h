// A counter station that takes PIX: the demo station (SQLite, operator
// "caixa" with an open register), the main screen and the payment form, the
// PIX settings pointing at the provider stand-in, which runs as a program of
// its own (scripts/psp-stand-in.sh), printers that write every printed form
// as a PDF, and the PIX timers shortened.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/demo_data.h"
#include "app/frm_login.h"
#include "app/login.h"
#include "payment/frm_troco.h"
#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_charges.h"
#include "pix/screens/pix_providers.h"
#include "pix/screens/pix_settings.h"
#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/report_form.h"
#include "sale/frm_menu.h"
#include "station/action_log.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"
#include "support/dialog_script.h"
#include "support/login_window.h"
#include "support/main_database.h"
#include "support/pdf_printer.h"
#include "support/pdf_text.h"
#include "support/psp_stand_in_process.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_frm_pix.h"

#ifndef ZV_TEST_QT_PRINT_TO
#define ZV_TEST_QT_PRINT_TO
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
#endif

namespace zv::test {

// The text of a printed form, every run of blanks made one blank.
inline QString pdfTextOf(const QString& path) { return pdfToText(path).simplified(); }

class PixStation : public ::testing::Test {
protected:
    // The station folder: a fresh one, or `folder` (a program started again
    // on the same station).
    void setUpStation(const QString& folder = {}) {
        if (folder.isEmpty()) {
            own_ = std::make_unique<QTemporaryDir>();
            dir = own_->path();
        } else {
            dir = folder;
        }
        setStationFolder(dir.toStdString());
        secret::setKeyFile(QDir(dir).filePath(QStringLiteral("secret.key")).toStdString());
        pix::setPixSettingsFile(QDir(dir).filePath(QStringLiteral("zovar.ini")));
        const QString dbFile = QDir(dir).filePath(QStringLiteral("Zovar.db"));
        const bool fresh = !QFile::exists(dbFile);
        if (fresh) writeDemoStationFiles();
        ConnectionSettings settings;
        settings.engine = Engine::SQLite;
        settings.file = dbFile;
        if (fresh) copyMainDatabase(dbFile, MainContent::SchemaAndDemo);
        db = Database::open(settings);
        ensureMainSchema(*db);
        if (fresh) {
            db->insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                         {"Data", QDateTime::currentDateTime()},
                                                         {"Valor", QVariant::fromValue(Currency(100))},
                                                         {"Status", QStringLiteral("Aberto")}});
        }
        actionLog().attach(db);
        actionLog().open();
        TDM1::create(db);
        loginState().reset();
        resetLoginHooks();
        clearProgramEnding();
        programEndHook() = [] {};
        loginHooks().showLoginWindow = [] {
            logInThroughTheWindow(QStringLiteral("caixa"), QStringLiteral("1234"));
        };
        printer = std::make_unique<PdfPrinter>(dir);
        TFrmPix::timing() = {80, 80, 40, 0};
    }

    void TearDown() override {
        // Deleting a PIX form deletes its QR window: each is checked alive.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w && qobject_cast<TFrmPix*>(w.data())) delete w.data();
        delete FrmTroco;
        FrmTroco = nullptr;
        delete FrmLogin;
        FrmLogin = nullptr;
        delete FrmMenu;
        FrmMenu = nullptr;
        TDM1::destroy();
        actionLog().detach();
        loginState().reset();
        resetLoginHooks();
        clearProgramEnding();
        printer.reset();
        TFrmPix::timing() = {};
        pix::setPixSettingsFile({});
        secret::setKeyFile({});
    }

    // The station's PIX settings: the receiver, `provider`, the stand-in.
    void writeSettings(const PspStandInProcess& psp, int provider, int timeoutMs = 3000) {
        writePixStandInSettings(psp, provider, timeoutMs);
    }

    // The main screen shown with "caixa" logged in and a new counter sale.
    void startCounter() {
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        FrmMenu->FormActivate();
        ASSERT_TRUE(loginState().loggedIn());
    }

    // One item of `total` on the current sale, totalled.
    qint64 ringUp(Currency total) {
        const qint64 code = DM1->Venda["Codigo"].asInt64();
        db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", code},
                                                  {"CodigoProduto", QStringLiteral("1")},
                                                  {"Descricao", QStringLiteral("PRODUTO DE TESTE")},
                                                  {"Quant", QVariant::fromValue(Currency(1))},
                                                  {"ValorUnit", QVariant::fromValue(total)},
                                                  {"ValorTotal", QVariant::fromValue(total)},
                                                  {"Local", QStringLiteral("P2")}});
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        return code;
    }

    // "[F7] Receber": `inside` runs while the payment form is open; the form
    // is closed afterwards if it still is.
    void receive(const std::function<void()>& inside) {
        QTimer::singleShot(0, [inside] {
            inside();
            if (FrmTroco && FrmTroco->isVisible()) FrmTroco->reject();
        });
        FrmMenu->SalvarClick();
    }

    // The finish's own questions once the sale is paid: no document on the
    // note, no tickets.
    static void scriptFinish(ScriptedDialogs& script) {
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"))
            .cancel(QStringLiteral("Imprimir a ficha do cliente?"));
    }

    // On the payment form: `amount` typed on the PIX line and Enter.
    void payByPix(const QString& amount) {
        Dataset& lines = DM1->TabPagamentos;
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("PIX")));
        lines.edit();
        lines["Valor"].setCurrency(*Currency::parseBR(amount.toStdString()));
        lines.post();
        ASSERT_TRUE(lines.locate(QStringLiteral("FormaPGTO"), QStringLiteral("PIX")));
        FrmTroco->DBGrid1KeyDown(Qt::Key_Return);
    }

    // "[F7] Receber" with `amount` by PIX, the provider paying the charge
    // once its QR code is shown, until the payment finishes the sale `code`.
    void receivePaidByPix(PspStandInProcess& psp, qint64 code, const QString& amount) {
        receive([this, &psp, code, amount] {
            payByPix(amount);
            ASSERT_TRUE(waitPanel(QStringLiteral("AGUARDANDO PAGAMENTO")));
            ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
            EXPECT_TRUE(waitFinished(code)) << panel().toStdString();
        });
    }

    TFrmPix* pixForm() const { return FrmPix.data(); }
    QString panel() const { return FrmPix ? FrmPix->ui->pnFluxoStatus->text() : QString(); }
    // The waits end as soon as the screen gets there; their bounds leave
    // room for a loaded machine.
    bool waitPanel(const QString& caption, int ms = 20000) {
        return QTest::qWaitFor([&] { return panel() == caption; }, ms);
    }
    bool waitFinished(qint64 code, int ms = 20000) {
        return QTest::qWaitFor([&] { return saleStatus(code) == QLatin1String("Faturada"); }, ms);
    }
    QString saleStatus(qint64 code) {
        return db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", code}})
            .toString();
    }
    qint64 count(const QString& statement, const Params& params = {}) {
        return db->scalar(statement, params).toLongLong();
    }
    qint64 pixReceipts(qint64 code) {
        return count(
            QStringLiteral(
                "select count(*) from ContasReceber where NumDocumento = :PAR1 and Portador = 'PIX'"),
            {{"PAR1", QString::number(code)}});
    }
    std::vector<pix::PixCharge> charges(qint64 code) { return pix::PixChargeStore(*db).ofSale(code); }

    QString dir;
    std::shared_ptr<Database> db;
    std::unique_ptr<PdfPrinter> printer;

private:
    std::unique_ptr<QTemporaryDir> own_;
};

}  // namespace zv::test
