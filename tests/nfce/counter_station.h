// A counter station as the program runs it, offscreen: start-up makes the
// screens and plugs the NFC-e issuing into the finish, "caixa" logs in and
// opens the register with a float of 100,00; the station issues its NFC-e
// against the SEFAZ stand-in and prints on the printer stand-ins.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "app/frm_login.h"
#include "app/login.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "nfce/frm_importa_nfce.h"
#include "payment/frm_troco.h"
#include "sefaz_station.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "support/login_window.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_frm_troco.h"

namespace zv::test {

class CounterStation : public SefazStation {
protected:
    void SetUp() override {
        SefazStation::SetUp();
        loginState().reset();
        loginHooks().showLoginWindow = [] { test::logInThroughTheWindow(QStringLiteral("caixa"), QStringLiteral("1234")); };
        // Start-up makes the screens and plugs the issuing into the finish.
        for (const StartupStep& step : programSteps(DataModuleSteps{}))
            if (step.run) step.run();
        ASSERT_TRUE(FrmMenu && FrmTroco && FrmImportaNFCE);
        FrmMenu->FormShow();
        {
            ScriptedDialogs script;
            script.acknowledgeMessages();
            FrmMenu->FormActivate();  // the login; the register is still closed
            EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Zovar não aberto")});
        }
        {
            ScriptedDialogs script;
            script.answerText(QStringLiteral("100"), DialogButton::Ok, QStringLiteral("início do movimento"))
                .cancel(QStringLiteral("Deseja imprimir a abertura?"));
            FrmMenu->ui->Speedbutton1->click();  // "ABRIR CAIXA"
        }
        FrmMenu->ui->CHNaoImprimir->setChecked(true);  // no kitchen tickets in these sales
    }
    void TearDown() override {
        EXPECT_BOOKS_BALANCE(db);  // every road through the screens ends with the books balanced
        setNfceIssuer({});
        destroyScreens();
        SefazStation::TearDown();
    }

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }

    // Three drinks by barcode (21,50), F7, cash of `cash`, then the finish: `script`
    // answers what the finish and the issuing ask.
    qint64 sell(const QString& cash, const std::function<void(ScriptedDialogs&)>& answers,
                DialogButton document = DialogButton::No) {
        ScriptedDialogs entry;  // nothing is asked while the items go in
        for (int code : {5, 6, 7}) {
            const QString barcode =
                db->scalar(QStringLiteral("select CodBarras from Cad_prod where Codigo = :PAR1"),
                           {{"PAR1", code}})
                    .toString();
            QTest::keyClicks(ui().DBEdit6, barcode);
            QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
            QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        }
        const qint64 sale = DM1->Venda["Codigo"].asInt64();
        EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                        {{"PAR1", sale}}),
                  3);
        bool finished = false;
        QTimer::singleShot(0, [&] {
            struct Fecha {
                ~Fecha() {
                    if (FrmTroco->isVisible()) FrmTroco->reject();
                }
            } fecha;
            ASSERT_TRUE(FrmTroco->isVisible());
            Ui::TFrmTroco& t = *FrmTroco->ui;
            ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
            const QModelIndex cell = t.DBGrid1->model()->index(DM1->TabPagamentos.currentIndex(), 3);
            t.DBGrid1->setCurrentIndex(cell);
            t.DBGrid1->edit(cell);
            QLineEdit* editor = t.DBGrid1->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, cash);
            QTest::keyClick(editor, Qt::Key_Return);
            change = t.Edit3->text();
            ScriptedDialogs script;
            script.answer(document, QStringLiteral("Deseja CPF/CNPJ na nota?"));
            answers(script);
            QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
            finished = !FrmTroco->isVisible();
            shown = script.texts();
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        EXPECT_TRUE(finished) << shown.join(QStringLiteral(" | ")).toStdString();
        return sale;
    }

    QString change;
    QStringList shown;
};

// The sale list of "Gerar NFCE": `act` runs with the sale picked.
inline void onIssuingScreen(qint64 sale, const std::function<void(Ui::TFrmImportaNFCE&)>& act) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        Ui::TFrmImportaNFCE& i = *FrmImportaNFCE->ui;
        struct Fecha {
            ~Fecha() { FrmImportaNFCE->accept(); }
        } fecha;
        ASSERT_TRUE(FrmImportaNFCE->vendas().locate(QStringLiteral("Codigo"), sale));
        const QModelIndex row = i.DBGrid1->model()->index(FrmImportaNFCE->vendas().currentIndex(), 0);
        i.DBGrid1->setCurrentIndex(row);
        QTest::mouseClick(i.DBGrid1->viewport(), Qt::LeftButton, {}, i.DBGrid1->visualRect(row).center());
        act(i);
        ran = true;
    });
    QTest::mouseClick(FrmMenu->ui->But, Qt::LeftButton);  // "Gerar NFCE"
    EXPECT_TRUE(ran);
}

}  // namespace zv::test
