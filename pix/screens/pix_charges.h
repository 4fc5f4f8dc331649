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
#include <stdexcept>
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
    // A charge of less than a cent holds no money a sale could count: it is
    // never taken up again, offered or waited for (a sale left with one
    // finishes without it, or gets a charge of its own amount).
    bool holdsMoney() const { return takesPart(valor); }
    static constexpr Currency kMinCharge = kMinPixAmount;
    bool confirmed() const { return pixChargeConfirmed(status, refund); }
};

// A charge the store does not take: its txid is another charge's.
class PixChargeRefused : public std::runtime_error {
public:
    explicit PixChargeRefused(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class PixChargeStore {
public:
    explicit PixChargeStore(Database& db) : db_(db) {}

    // Records a charge the provider has just created; returns its ID. One
    // txid is one charge: a txid recorded already (the provider gave it
    // twice) is refused with PixChargeRefused, so that one payment never
    // confirms two charges.
    qint64 record(const PixCharge& charge);
    // The sale whose charge has `txid`; nothing when no charge has it.
    std::optional<qint64> saleOfTxid(const QString& txid);
    // Why a charge just created with `txid` may not be taken (empty when it may).
    QString txidRefusal(const QString& txid);
    // What the last consultation said of a charge. The payment a charge
    // was first read paid with stays its payment: a later reading that
    // names another one (a second payment of the same txid) does not
    // replace it.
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
