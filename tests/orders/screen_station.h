// A station for the tests that go through the real screens to the printers:
// the sale station of the sale tests, a network printer stand-in on loopback
// for each printer of the station (ticket printer, kitchen, bar, oven and
// courier, named in its station files as an operator would), report printers
// that keep what they were given, the cashier logged in with the register
// open and the main screen shown on a fresh counter sale.
#pragma once

#include <QPushButton>

#include "app/login.h"
#include "orders/ticket_fixture.h"
#include "support/printer_stand_in.h"
#include "support/sale_station.h"
#include "ui_frm_menu.h"

namespace zv::test {

class ScreenStation : public SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        for (auto* p : {&ticket, &kitchen, &bar, &oven, &courier}) ASSERT_TRUE(p->ok());
        writeStationFile(QStringLiteral("Print1.txt"), ticket.address().toLatin1());
        writeStationFile(QStringLiteral("Localcomanda2.txt"), kitchen.address().toLatin1());
        writeStationFile(QStringLiteral("Localcomanda3.txt"), bar.address().toLatin1());
        writeStationFile(QStringLiteral("Localcomanda4.txt"), oven.address().toLatin1());
        writeStationFile(QStringLiteral("Localcomanda6.txt"), courier.address().toLatin1());
        writeStationFile(QStringLiteral("TempoImpressao.txt"), "1");
        openRegister(QStringLiteral("caixa"));
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA");
        loginState().branch = QStringLiteral("LOJA 2");
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        FrmMenu->FormActivate();  // reads the printers' station files
        FrmMenu->currentSale().startFresh();
    }

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }
    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }

    // A product of the demo catalogue on the current sale; its item's code.
    qint64 ring(const QString& description, int quantity = 1) {
        const QVariant index = db->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :D"),
                                          {{"D", description}});
        const Currency price = Currency::fromDouble(
            db->scalar(QStringLiteral("select PrecoVendaVarR from Cad_prod where Descricao = :D"),
                       {{"D", description}})
                .toDouble());
        const qint64 item =
            db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", current()},
                                                      {"CodigoProduto", index.toString()},
                                                      {"Descricao", description},
                                                      {"Quant", QVariant::fromValue(Currency(quantity))},
                                                      {"ValorUnit", QVariant::fromValue(price)},
                                                      {"ValorTotal", QVariant::fromValue(price * quantity)},
                                                      {"Local", QStringLiteral("P1")}})
                .toLongLong();
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        return item;
    }

    // The plain messages shown, in order.
    static QStringList messages(const ScriptedDialogs& script) {
        QStringList out;
        for (const ShownDialog& d : script.shown())
            if (d.request.buttons == DialogButtons::Ok) out << d.request.text;
        return out;
    }

    PrinterStandIn ticket, kitchen, bar, oven, courier;
    TicketFormPrinter forms;  // previews are kept, not shown
};

}  // namespace zv::test
