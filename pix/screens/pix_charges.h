// The PIX charges of the sales, kept in the database (table PixCobrancas) the
// moment a provider has created one, before its QR code is shown: a closed
// PIX window, a crash or a lost connection never loses a charge the customer
// may pay, and the next attempt on the same sale consults it first.
//
// A charge counts as confirmed only once a consultation of the provider read
// it as paid ("CONCLUIDA") with no refund under way or done.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "books/money_rules.h"
#include "platform/core/currency.h"

namespace zv {
class Database;
}

namespace zv::pix {

struct PixCharge {
    qint64 id = 0;
    qint64 sale = 0;  // Venda.Codigo
    QString txid;
    QString e2e;         // endToEndId of the payment, once paid
    QString paymentKey;  // what the provider's refunds name the payment by
    Currency valor;
    QString status;      // the charge status text: ATIVA, CONCLUIDA, REMOVIDA_PELO_...
    QString refund;      // refund status text: EM_PROCESSAMENTO, DEVOLVIDO, NAO_REALIZADO
    int provider = 0;    // index of the provider list
    QString copiaECola;  // the BR Code payload shown to the customer
    QDateTime created;
    QDateTime updated;
    QString user;

    bool open() const { return pixChargeOpen(status); }
    // A charge of less than 0,02 holds no money a sale could count: it is
    // never taken up again, offered or waited for (a sale left with one
    // finishes without it, or gets a charge of its own amount).
    bool holdsMoney() const { return valor >= kMinCharge; }
    static constexpr Currency kMinCharge = Currency::fromRaw(200);
    bool confirmed() const { return pixChargeConfirmed(status, refund); }
};

class PixChargeStore {
public:
    explicit PixChargeStore(Database& db) : db_(db) {}

    // Records a charge the provider has just created; returns its ID.
    qint64 record(const PixCharge& charge);
    // What the last consultation said of a charge.
    void update(const QString& txid, const QString& status, const QString& e2e, const QString& paymentKey,
                const QString& refund);
    // The charges of a sale, oldest first.
    std::vector<PixCharge> ofSale(qint64 sale);
    // The newest charge of a sale that is open or confirmed and holds money:
    // the one the next attempt takes up again.
    std::optional<PixCharge> pendingOfSale(qint64 sale);
    // The sum of the sale's confirmed charges.
    Currency confirmedOfSale(qint64 sale);

private:
    Database& db_;
};

}  // namespace zv::pix
