/*
 * Turns the items of a sale into token tickets and follows those tokens until they are redeemed.
 * One VendaDados row is one token, whatever its quantity; Tipo marks it as a token, NumFicha holds
 * its number and StatusFicha goes from "Ativo" to "Concluido". Registering and plain printing
 * share ticketsOf(), which writes to the database only when it is given a random source. Redeeming
 * works by item code, while the check for a redeemed token goes by its number.
 */
#include "orders/tokens.h"

#include <QVariant>

#include <algorithm>

namespace zv::orders {

namespace {

const QString kFicha = QStringLiteral("Ficha");
const QString kAtivo = QStringLiteral("Ativo");
const QString kConcluido = QStringLiteral("Concluido");

std::vector<TokenTicket> ticketsOf(Database& db, qint64 sale, const TRandomBelow* random) {
    Dataset header(&db, QStringLiteral("select * from Venda where codigo = :PAR1"));
    header.open(header.sql(), {{"PAR1", sale}});
    // The null test is needed because a comparison with null is not true in SQL: without it, items
    // with no ClassFiscal would drop out along with the "(IA)" rows.
    Dataset items(&db, QStringLiteral("select * from VendaDados where codigovenda = :PAR1 and "
                                      "(ClassFiscal <> :PAR2 or ClassFiscal is null) order by CodigoItem"));
    items.open(items.sql(), {{"PAR1", sale}, {"PAR2", QStringLiteral("(IA)")}});
    std::vector<TokenTicket> out;
    for (items.first(); !items.eof(); items.next()) {
        TokenTicket t;
        t.sale = sale;
        t.units = tokenCopies(items["Quant"].asCurrency());
        t.description = items["Descricao"].asString();
        t.unitPrice = items["ValorUnit"].asCurrency();
        // When the sale's row is not found, the tickets are still made, with seller and customer
        // empty.
        if (!header.isEmpty()) {
            t.seller = header["Vendedor"].asString();
            t.customer = header["Cliente"].asString();
        }
        // Without a random source the number stays empty and the row is left untouched.
        if (random) {
            t.number = QString::number((*random)(99999));
            db.execute(
                QStringLiteral("update VendaDados set Tipo = :T, NumFicha = :N, StatusFicha = :S "
                               "where CodigoItem = :ID"),
                {{"T", kFicha}, {"N", t.number}, {"S", kAtivo}, {"ID", items["CodigoItem"].asInt64()}});
        }
        out.push_back(t);
    }
    return out;
}

}  // namespace

// raw() counts ten-thousandths, so a quantity of 3 is 30000 and gives 3; 0.4 rounds to 0.
int tokenCopies(Currency quantity) { return static_cast<int>(quantity.rounded(0).raw() / 10000); }

// An empty `random` falls back to SecureRandomBelow. The commit follows the last update, so one
// transaction covers the numbers of the whole sale.
std::vector<TokenTicket> registerTokens(Database& db, qint64 sale, const TRandomBelow& random) {
    const TRandomBelow draw = random ? random : TRandomBelow(SecureRandomBelow);
    Transaction tx(db);
    std::vector<TokenTicket> out = ticketsOf(db, sale, &draw);
    tx.commit();
    return out;
}

std::vector<TokenTicket> tokenTickets(Database& db, qint64 sale) { return ticketsOf(db, sale, nullptr); }

// `print` runs once per token, not once per unit; a quantity that rounds to 0 prints nothing.
void printTokenTickets(const std::vector<TokenTicket>& tickets, const TokenPrinter& print) {
    if (!print) return;
    for (const TokenTicket& t : tickets)
        if (t.units > 0) print(t);
}

bool loadTokens(Dataset& list, bool active, const QString& number) {
    QString sql = QStringLiteral(
        "select CodigoItem, Tipo, NumFicha, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal, Estoque, "
        "StatusFicha, FichasBaixadas from VendaDados where Tipo = :T and StatusFicha = :S");
    Params p{{"T", kFicha}, {"S", active ? kAtivo : kConcluido}};
    // Only a null string lists all numbers; an empty but non-null one still filters, by an empty
    // number.
    if (!number.isNull()) {
        sql += QStringLiteral(" and NumFicha = :N");
        p.set(QStringLiteral("N"), number.trimmed());
    }
    list.open(sql + QStringLiteral(" order by CodigoItem"), p);
    return !list.isEmpty();
}

// At least one unit, so a token for 0.4 is redeemed as 1 although tokenCopies() gives 0.
int tokenUnits(Currency quantity) { return std::max(1, tokenCopies(quantity)); }

bool redeemToken(Database& db, qint64 item) {
    // The quantity of a registered token item does not change; the count and
    // the status move together, under the row's lock.
    Dataset row(&db, QStringLiteral("select Quant from VendaDados where CodigoItem = :ID"));
    row.open(row.sql(), {{"ID", item}});
    if (row.isEmpty()) return false;
    const int units = tokenUnits(row["Quant"].asCurrency());
    // The status in the where clause lets a token be redeemed once: a second call finds no "Ativo"
    // row, changes nothing and returns false, as for an unknown item. A quantity of 3 stores 3 in
    // FichasBaixadas at once.
    return db.execute(QStringLiteral("update VendaDados set FichasBaixadas = :N, StatusFicha = :C "
                                     "where CodigoItem = :ID and StatusFicha = :A"),
                      {{"N", units}, {"C", kConcluido}, {"ID", item}, {"A", kAtivo}}) > 0;
}

// The number is trimmed as in loadTokens(), so both find the same token for the same typed text.
bool tokenRedeemed(Database& db, const QString& number) {
    return db.scalar(QStringLiteral("select count(*) from VendaDados where Tipo = :T and StatusFicha = :S and "
                                    "NumFicha = :N"),
                     {{"T", kFicha}, {"S", kConcluido}, {"N", number.trimmed()}})
               .toLongLong() > 0;
}

QString tokenRedeemedMessage() { return QStringLiteral("Esta ficha já foi baixada."); }

}  // namespace zv::orders
