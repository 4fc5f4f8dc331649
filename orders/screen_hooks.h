// What the screens of tables, tabs, tokens and the sales list need of the
// sale screen: its operations on the current sale (DM1->Venda), its options
// and pages. The sale screen fills them in when it creates those screens;
// the screens never see its class.
#pragma once

#include <QString>

#include <functional>

namespace zv::orders {

struct OrderScreenHooks {
    // The login guard: the login window when nobody is logged in; true when
    // somebody is afterwards.
    std::function<bool()> requireLogin;
    // Runs an operation with the screen's values pulled before and pushed
    // after; a database or program error is shown.
    std::function<void(const std::function<void()>&)> run;
    // "TFrmMenu.SQL": the current sale's visible items and payments reloaded.
    std::function<void()> reload;
    // "[F9] CALCULAR": the current sale totalled, posted and reloaded.
    std::function<void()> calculate;
    // The current sale's items and payments reloaded and its figures shown,
    // writing nothing (a sale that is not this operation's to total).
    std::function<void()> showTotals;
    // "[F7] Receber": the ordinary receive and the payment form.
    std::function<void()> receive;
    // "NOVA VENDA": asks, then a new counter sale.
    std::function<void()> newSale;
    // A new counter sale without question (after a registration).
    std::function<void()> startFresh;
    // "[F11] Clientes...": the customer of the current sale.
    std::function<void()> chooseCustomer;
    // "Atualizar Estoque": the stock of the current sale's loaded items.
    std::function<void()> takeStock;
    // LbAncoraMesa: "1" keeps the payment amounts prepared for the receive.
    std::function<void(bool)> anchorPayments;
    // Whether an option of the screen is ticked ("CHAgrupMesa", "CHEstMesa",
    // "RadioCodigo", "ChAtualizaAuto", "CH1") and ticking it.
    std::function<bool(const QString&)> option;
    std::function<void(const QString&, bool)> setOption;
    // Brings a page of the screen to the front ("TabSheet3", "TabSheet7").
    std::function<void(const QString&)> showPage;
    // The page at the front.
    std::function<QString()> currentPage;
    // CodigoVendaGuardada.
    std::function<QString()> storedSale;
    std::function<void(const QString&)> storeSale;
    // The automatic refresh stopped for a tile's half minute (Timer4).
    std::function<void()> pauseAutoRefresh;
    // The screen's discount label (Desc) shows `text`.
    std::function<void(const QString&)> showDiscount;
    // "IMPRIMIR EXTRATO": the statement of the current sale.
    std::function<void()> statement;
    // The station's production and customer tickets of the current sale
    // ("Print2Click" .. "Print4Click", "PrintClick", "RePrintClick").
    std::function<void()> productionTickets;
    std::function<void()> customerTicket;
    std::function<void()> reprintTicket;
};

}  // namespace zv::orders
