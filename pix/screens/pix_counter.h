// Where the PIX screens meet the counter: the sale a PIX form charges for,
// the openers the payment form ("PIX") and the main screen ("Config. PIX")
// call, the finish's check that a sale's PIX lines are paid, and the offer
// to take up a sale left with a PIX charge pending (after a crash, say).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/currency.h"

class QWidget;
class TFrmPix;

namespace zv {
class Database;
}

namespace zv::pix {

// The sale a PIX form charges for, as the payment form hands it over.
struct PixSale {
    qint64 code = 0;                // Venda.Codigo; 0: no sale (the settings' own charges)
    std::shared_ptr<Database> db;   // where the sale's charges are kept
    QString user;                   // the operator, recorded with each charge
    QString seller, customer;       // Venda.Vendedor and Venda.Cliente
    QString shopName, shopAddress;  // Empresa.Nome and Empresa.Endereco
    // The station's main printer (station file Impressora.txt), where the
    // receipt goes as the station's other receipts do; "" keeps the printer
    // selected for the reports.
    QString printer;
    // The payment form's PIX amount (LbPix), as its caption shows it.
    std::function<QString()> amountText;
    // The payment form's finish of the sale ("[F9] Fechar/Receb. venda").
    std::function<void()> finish;
    // Whether the payment form still stands on this sale.
    std::function<bool()> stillCurrent;

    bool hasSale() const { return code != 0 && db != nullptr; }
};

// The payment form's PIX: a new PIX form for the sale, shown (not modal),
// "Indicar Valor" and then "Gerar cobrança".
TFrmPix* openPixCharge(QWidget* parent, PixSale sale);
// "Config. PIX": a new PIX form on its first page, with no sale.
TFrmPix* openPixSettings(QWidget* parent);

// The finish's check of the PIX lines of a sale (their settled sum): empty
// when charges confirmed paid by the provider cover it, otherwise the
// message that stops the finish. An open charge is consulted first, so a
// payment made since the PIX form was closed is found.
QString checkSalePixPayment(Database& db, qint64 sale, Currency pixAmount);

class PixProviders;

// The refunds of the sale's PIX payments still in process
// ("EM_PROCESSAMENTO") are consulted again with the provider each charge
// was made with, and what they became is recorded. Returns what those
// still in process afterwards add up to: while it is not zero the payment
// may yet stand (a refund not made), so no new charge is made for the sale
// and it is not finished. The bound provider is left as it was.
Currency refundsInProcess(PixProviders& providers, Database& db, qint64 sale);
// The same with the station's PIX settings.
Currency refundsInProcess(Database& db, qint64 sale);
// What the operator is told while a refund is in process.
QString refundInProcessMessage(Currency amount);

// Unfinished sales of `user` with a PIX charge open or paid, newest first:
// tables and tabs of any station, counter sales of this station only.
std::vector<qint64> salesWithPendingPix(Database& db, const QString& user);
// After a login: offers to take up the newest such sale of the operator;
// `makeCurrent` puts it on the main screen. False when nothing was taken up.
bool offerPendingPixSale(Database& db, const QString& user, const std::function<void(qint64)>& makeCurrent);

}  // namespace zv::pix
