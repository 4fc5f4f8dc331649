// The main screen of a station whose register "caixa" is open, shown and
// activated with "caixa" logged in, and the receive of its current sale
// through F7 and the payment form (tests of the counter's roads).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "payment/frm_troco.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"
#include "support/login_window.h"
#include "ui_frm_login.h"
#include "ui_frm_menu.h"

namespace zv::test {

class CounterStation : public SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        openRegister(QStringLiteral("caixa"));
        addUser(QStringLiteral("supervisor"), QStringLiteral("7777"), true, QStringLiteral("Administrador"),
                QStringLiteral("Não"));
    }

    // The screen shown and activated with `drawer` as the drawer's port and
    // `ticket` as the ticket printer's.
    void start(const QString& drawer, const QString& ticket) {
        writeStationFile(QStringLiteral("ComandoAbreFecha.txt"), drawer.toUtf8());
        writeStationFile(QStringLiteral("Print1.txt"), ticket.toUtf8());
        loginHooks().showLoginWindow = [] {  // the operator "caixa" logs in
            logInThroughTheWindow(QStringLiteral("caixa"), QStringLiteral("1234"));
        };
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        FrmMenu->FormActivate();
    }
    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }

    // The current sale with an item of 25,00 more (none with `newItem`
    // false), received with F7; `onForm` works the payment form while it is
    // open (it closes it if still open).
    qint64 receive(const std::function<void(TFrmTroco&)>& onForm, bool newItem = true) {
        const qint64 code = DM1->Venda["Codigo"].asInt64();
        if (newItem) {
            addItem(code, QStringLiteral("X-BURGER"), Currency(1), Currency(25));
            FrmMenu->SQL();
        }
        QTimer::singleShot(0, [&] {
            TFrmTroco* form = FrmMenu->paymentForm();
            ASSERT_TRUE(form && form->isVisible());
            onForm(*form);
            if (form->isVisible()) form->reject();
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        return code;
    }
    // Received and finished, paid in cash (no document on the NFC-e).
    // `after`: the answers to the finish's later questions; `draft`: the
    // finish asks nothing.
    qint64 sell(test::ScriptedDialogs& script, const std::function<void()>& after = {}, bool draft = false) {
        if (!draft) script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        if (after) after();
        return receive([this](TFrmTroco& form) {
            db->execute(QStringLiteral("update pagamentos set Valor = 25 where NumVenda = :PAR1 and "
                                       "FormaPGTO = 'DINHEIRO'"),
                        {{"PAR1", DM1->Venda["Codigo"].asInt64()}});
            DM1->TabPagamentos.requery();
            form.ConfirmaNovoClick();
            EXPECT_FALSE(form.isVisible());
        });
    }
    // The next modal window of type W: `work` runs on it once it is up,
    // and the window is closed afterwards when still open.
    template <class W>
    static void whenModal(std::function<void(W&)> work) {
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, work] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w) return;
            poll->stop();
            poll->deleteLater();
            work(*w);
            if (w->isVisible()) w->close();
        });
        poll->start();
    }
    QString saleField(qint64 code, const char* column) {
        return db
            ->scalar(
                QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(column)),
                {{"PAR1", code}})
            .toString();
    }
};

}  // namespace zv::test
