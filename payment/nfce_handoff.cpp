// The hand-off of a finished sale's NFC-e to the issuing plugged in at
// start-up, and what the last hand-off gave.
#include "payment/finish_sale.h"

namespace zv {

namespace {

NfceIssuer& issuer() {
    static NfceIssuer hook;
    return hook;
}

NfceIssue& nfceIssue() {
    static NfceIssue last;
    return last;
}

}  // namespace

void setNfceIssuer(NfceIssuer hook) { issuer() = std::move(hook); }

bool nfceIssuerPlugged() { return static_cast<bool>(issuer()); }

NfceOutcome issueSaleNfce(qint64 saleCode) {
    resetNfceIssue();
    nfceIssue().outcome = issuer() ? issuer()(saleCode) : NfceOutcome::NotSent;
    return nfceIssue().outcome;
}

const NfceIssue& lastNfceIssue() { return nfceIssue(); }

void resetNfceIssue() { nfceIssue() = {}; }

void reportDanfcePrinted(bool printed) { nfceIssue().danfcePrinted = printed; }

void reportNfceRefused(const QString& reason) { nfceIssue().refused = reason; }

QString nfceObservation(const QString& ticketNumber, const QString& change) {
    return QStringLiteral(" ** SENHA ATEND.: ") + ticketNumber + QStringLiteral(" ** Troco: ") + change;
}

}  // namespace zv
