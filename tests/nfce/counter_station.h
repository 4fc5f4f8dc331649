// A counter station as the program runs it, offscreen: start-up makes the
// screens and plugs the NFC-e issuing into the finish, "caixa" logs in and
// opens the register with a float of 100,00; the station issues its NFC-e
// against the SEFAZ stand-in and prints on the printer stand-ins.
#pragma once

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <vector>

#include "app/frm_login.h"
#include "app/login.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "orders/table_screens.h"
#include "payment/frm_troco.h"
#include "sefaz_station.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "support/login_window.h"
#include "ui_frm_composicao.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"
#include "ui_frm_nfce.h"
#include "ui_frm_troco.h"

namespace zv::test {

inline const QString kMotivo = QStringLiteral("Cliente desistiu da compra no caixa");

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
            EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Caixa não aberto")});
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
        return sellPaying({{QStringLiteral("DINHEIRO"), cash}}, answers, {}, document);
    }

    // A payment line typed on the payment form: its method, the amount and,
    // for a term method, the instalment plan.
    struct Line {
        QString method;
        QString amount;
        QString plan = {};
    };
    // The three drinks (21,50) rung up by barcode on the current sale; its code.
    qint64 ringDrinks() {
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
        return sale;
    }

    // The three drinks, F7, then payOnForm.
    qint64 sellPaying(const std::vector<Line>& paid, const std::function<void(ScriptedDialogs&)>& answers,
                      const std::function<void(ScriptedDialogs&)>& credit = {},
                      DialogButton document = DialogButton::No) {
        const qint64 sale = ringDrinks();
        bool finished = false;
        QTimer::singleShot(0, [&] { finished = payOnForm(paid, answers, credit, document); });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        EXPECT_TRUE(finished) << shown.join(QStringLiteral(" | ")).toStdString();
        return sale;
    }

    // On the open payment form: the lines typed in its grid, the NFC-e box
    // ticked when the methods do not tick it, then the finish: `credit`
    // answers what a term line asks before the consumer's document,
    // `answers` what the finish and the issuing ask after it. Whether the
    // form closed on the finished sale.
    bool payOnForm(const std::vector<Line>& paid, const std::function<void(ScriptedDialogs&)>& answers,
                   const std::function<void(ScriptedDialogs&)>& credit = {},
                   DialogButton document = DialogButton::No) {
        struct Fecha {
            ~Fecha() {
                if (FrmTroco->isVisible()) FrmTroco->reject();
            }
        } fecha;
        EXPECT_TRUE(FrmTroco->isVisible());
        if (!FrmTroco->isVisible()) return false;
        Ui::TFrmTroco& t = *FrmTroco->ui;
        ScriptedDialogs script;
        for (const Line& line : paid) {
            if (!DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), line.method)) {
                ADD_FAILURE() << line.method.toStdString();
                return false;
            }
            const int row = DM1->TabPagamentos.currentIndex();
            if (!line.plan.isEmpty())
                t.DBGrid1->model()->setData(t.DBGrid1->model()->index(row, 6), line.plan);
            if (line.method == QLatin1String("PIX")) script.cancel(QStringLiteral("Deseja gerar o QRCode?"));
            const QModelIndex cell = t.DBGrid1->model()->index(row, 3);
            t.DBGrid1->setCurrentIndex(cell);
            t.DBGrid1->edit(cell);
            // The editor open on this line: the one of a line typed before
            // is closed but may not be gone yet.
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : t.DBGrid1->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) editor = e;
            if (!editor) {
                ADD_FAILURE() << "no editor on the payment line";
                return false;
            }
            editor->selectAll();
            QTest::keyClicks(editor, line.amount);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        change = t.Edit3->text();
        if (!t.CheckEmissao->isChecked())
            QTest::mouseClick(t.CheckEmissao, Qt::LeftButton, {}, QPoint(6, t.CheckEmissao->height() / 2));
        EXPECT_TRUE(t.CheckEmissao->isChecked()) << "NFC-e box";
        if (credit) credit(script);
        script.answer(document, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        answers(script);
        QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
        shown = script.texts();
        return !FrmTroco->isVisible();
    }

    // "Gerar NFCE": the sale's note cancelled with a motive, the sale
    // reversed with its receivables; what the operator was told.
    QStringList cancelReversing(qint64 sale);

    // The three drinks registered as table `number` of `customer`; its code.
    qint64 drinksTab(const char* number, const char* customer) {
        const qint64 tab = ringDrinks();
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como mesa?"))
            .answerText(QString::fromLatin1(number), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
            .answerText(QString::fromLatin1(customer), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
        FrmMenu->findChild<QAction*>(QStringLiteral("RegistrarMesa1"))->trigger();
        return tab;
    }
    // The table `tab` chosen on the tables page: the current sale.
    void chooseTab(qint64 tab) {
        ui().PageControl2->setCurrentWidget(ui().TabSheet7);
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), tab));
        FrmMenu->mesas->DBCtrlGrid7Click(DM1->Venda2.currentIndex());
        ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), tab);
    }
    // `amount` of `method` paid in advance on the tab through its payment
    // composition ("Recebimento parcial da comanda"); `onForm` runs on the
    // advance's payment form before its finish. The advance sale's code;
    // `script` has heard what was said.
    qint64 payTabInAdvance(qint64 tab, const char* amount, const char* method, ScriptedDialogs& script,
                           const std::function<void(Ui::TFrmTroco&)>& onForm = {}) {
        chooseTab(tab);
        qint64 advance = 0;
        ModalOperator op;
        script.acknowledgeMessages();
        op.expect("TFrmComposicao", [&](QWidget* w) {
            auto* dialog = static_cast<TFrmComposicao*>(w);
            dialog->ui->Edit1->setText(QString::fromLatin1(amount));
            dialog->ui->ComboBox1->setCurrentText(QString::fromLatin1(method));
            dialog->Button1Click();
            script.answer(DialogButton::Ok, QStringLiteral("Essa ação não terá retorno."));
            dialog->SpeedButton1Click();
        });
        op.expect("TFrmTroco", [&](QWidget*) {
            advance = DM1->Venda["Codigo"].asInt64();
            Ui::TFrmTroco& t = *FrmTroco->ui;
            if (onForm) onForm(t);
            QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
            if (FrmTroco->isVisible()) {
                ADD_FAILURE() << "the advance was not finished";
                FrmTroco->reject();
            }
        });
        FrmMenu->mesas->findChild<QPushButton*>(QStringLiteral("SpeedComporMesa"))->click();
        return advance;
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

// The console "Config. NFCE": `act` runs while it is open; `opening`
// scripts what the console says as it opens.
inline void onConsole(const std::function<void(Ui::TFormNFCE&)>& act,
                      const std::function<void(ScriptedDialogs&)>& opening = {}) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        struct Fecha {
            ~Fecha() { FormNFCE->accept(); }
        } fecha;
        act(*FormNFCE->ui);
        ran = true;
    });
    // The console holds the certificate's password: the cashier opens it
    // with an administrator's.
    ScriptedDialogs admin;
    admin.answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("configurações da NFC-e"));
    if (opening) opening(admin);
    QTest::mouseClick(FrmMenu->ui->SpeedButton9, Qt::LeftButton);
    EXPECT_TRUE(ran);
}

inline QStringList CounterStation::cancelReversing(qint64 sale) {
    QStringList told;
    onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(kMotivo, DialogButton::Ok, QStringLiteral("motivo do cancelamento"))
            .answer(DialogButton::Ok, QStringLiteral("estorno dessa venda"));
        QTest::mouseClick(i.Button2, Qt::LeftButton);
        told = script.texts();
    });
    return told;
}

}  // namespace zv::test
