/*
 * Keeps PIX charges as table rows and tells which charges a sale has, which one to take up again
 * and how much is confirmed. A new charge enters through record, which first asks txidRefusal
 * whether its txid is taken; later provider readings reach the row through update, keyed by that
 * txid. Questions about a sale go through ofSale, whose ID order pendingOfSale relies on. Nothing
 * is cached here, so each question reads the table again.
 */
#include "pix/screens/pix_charges.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dialect.h"

namespace zv::pix {

namespace {

// readCharge takes these columns by position, so one added, dropped or moved here needs the same
// change in its indexes.
const char* const kColumns =
    "ID, NumVenda, TxID, E2E, IdPagamento, Valor, Status, Devolucao, PSP, CopiaECola, Criacao, Atualizacao, "
    "Usuario";

PixCharge readCharge(const QSqlQuery& q) {
    PixCharge c;
    c.id = q.value(0).toLongLong();
    c.sale = q.value(1).toLongLong();
    c.txid = q.value(2).toString();
    c.e2e = q.value(3).toString();
    c.paymentKey = q.value(4).toString();
    c.valor = Dialect::readDecimal(q.value(5)).orZero();
    c.status = q.value(6).toString();
    c.refund = q.value(7).toString();
    c.provider = q.value(8).toInt();
    c.copiaECola = q.value(9).toString();
    c.created = Dialect::normalize(q.value(10), FieldKind::DateTime).toDateTime();
    c.updated = Dialect::normalize(q.value(11), FieldKind::DateTime).toDateTime();
    c.user = q.value(12).toString();
    return c;
}

}  // namespace

std::optional<qint64> PixChargeStore::saleOfTxid(const QString& txid) {
    // Ordering by ID before taking one row makes the oldest charge the owner, should several rows
    // share the txid.
    QSqlQuery q = db_.run(db_.dialect().limitRows(
                              QStringLiteral("select NumVenda from PixCobrancas where TxID = :PAR1 order by ID"), 1),
                          {{"PAR1", txid}});
    if (!q.next()) return std::nullopt;
    return q.value(0).toLongLong();
}

QString PixChargeStore::txidRefusal(const QString& txid) {
    const std::optional<qint64> owner = saleOfTxid(txid);
    // An empty text is what record takes as leave to insert.
    if (!owner) return {};
    return QStringLiteral("O provedor PIX deu à nova cobrança o txid %1, que já é de uma cobrança da venda %2: "
                          "um pagamento só confirma uma cobrança, e esta não foi aceita. Gere a cobrança de novo.")
        .arg(txid)
        .arg(*owner);
}

qint64 PixChargeStore::record(const PixCharge& c) {
    // Has to come before the insert: a txid already in the table ends here with the exception and
    // no row is written.
    if (const QString refusal = txidRefusal(c.txid); !refusal.isEmpty()) throw PixChargeRefused(refusal);
    // One reading of the clock serves both stamps, so a charge not updated since has Atualizacao
    // equal to Criacao. The id, created and updated of the given charge are not used.
    const QDateTime now = zv::currentDateTime();
    return db_
        .insert(QStringLiteral("PixCobrancas"), {{QStringLiteral("NumVenda"), c.sale},
                                                 {QStringLiteral("TxID"), c.txid},
                                                 {QStringLiteral("E2E"), c.e2e},
                                                 {QStringLiteral("IdPagamento"), c.paymentKey},
                                                 {QStringLiteral("Valor"), QVariant::fromValue(c.valor)},
                                                 {QStringLiteral("Status"), c.status},
                                                 {QStringLiteral("Devolucao"), c.refund},
                                                 {QStringLiteral("PSP"), c.provider},
                                                 {QStringLiteral("CopiaECola"), c.copiaECola},
                                                 {QStringLiteral("Criacao"), now},
                                                 {QStringLiteral("Atualizacao"), now},
                                                 {QStringLiteral("Usuario"), c.user}})
        .toLongLong();
}

void PixChargeStore::update(const QString& txid, const QString& status, const QString& e2e,
                            const QString& paymentKey, const QString& refund) {
    // A reading that knows of no refund leaves the one recorded: a refund
    // asked for stays on the charge, whatever became of it.
    const QString refundColumn = refund.isEmpty() ? QString() : QStringLiteral("Devolucao = :PAR4, ");
    // The payment first read stays the charge's own.
    Params params{{"PAR1", status},
                  {"PAR2", e2e},
                  {"PAR3", paymentKey},
                  {"PAR5", zv::currentDateTime()},
                  {"PAR6", txid}};
    // PAR4 stands in the statement only when the refund clause was put in, so its value is bound
    // under the same condition.
    if (!refund.isEmpty()) params.set(QStringLiteral("PAR4"), refund);
    // Status is overwritten on each call, while E2E and IdPagamento are filled only as long as
    // they are null or empty: with E2E already 'A', a reading that brings 'B' leaves 'A'.
    db_.execute(QStringLiteral("update PixCobrancas set Status = :PAR1, "
                               "E2E = case when E2E is null or E2E = '' then :PAR2 else E2E end, "
                               "IdPagamento = case when IdPagamento is null or IdPagamento = '' then :PAR3 "
                               "else IdPagamento end, %1Atualizacao = :PAR5 where TxID = :PAR6")
                    .arg(refundColumn),
                params);
}

std::vector<PixCharge> PixChargeStore::ofSale(qint64 sale) {
    std::vector<PixCharge> out;
    QSqlQuery q = db_.run(QStringLiteral("select %1 from PixCobrancas where NumVenda = :PAR1 order by ID")
                              .arg(QString::fromLatin1(kColumns)),
                          {{"PAR1", sale}});
    while (q.next()) out.push_back(readCharge(q));
    return out;
}

std::optional<PixCharge> PixChargeStore::pendingOfSale(qint64 sale) {
    const std::vector<PixCharge> all = ofSale(sale);
    // ofSale gives the oldest first, so walking backwards meets the newest charge first and the
    // first fit is the answer.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((it->open() || it->confirmed()) && it->holdsMoney()) return *it;
    return std::nullopt;
}

Currency PixChargeStore::confirmedOfSale(qint64 sale) {
    Currency sum;
    // Open and cancelled charges add nothing: 50,00 confirmed and 30,00 still open give 50,00, and
    // a sale without charges gives zero.
    for (const PixCharge& c : ofSale(sale))
        if (c.confirmed()) sum += c.valor;
    return sum;
}

}  // namespace zv::pix
