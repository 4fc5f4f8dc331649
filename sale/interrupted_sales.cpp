// The sales a station left open with items or payments, offered back at
// login and at a new sale, and what this run of the program remembers of
// the sales it worked on to say what happened to each.
#include "sale/interrupted_sales.h"

#include <QSqlQuery>

#include <algorithm>
#include <set>

#include "books/sale_ledger.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/station.h"
#include "sale/current_sale.h"
#include "station/schema.h"

namespace zv {

std::vector<InterruptedSale> interruptedSales(Database& db) {
    std::vector<InterruptedSale> out;
    if (!db.tableInfo(QStringLiteral("Venda")).column(QStringLiteral("Estacao"))) return out;
    // A sale whose note the authority answered for and whose record its
    // finish never wrote (the station stopped on the way) is one too: its
    // payment form completes it. Each kind is read from its own index (a
    // station's few unsettled sales, never its history), the two lists
    // joined.
    const QString rest = QStringLiteral(
        " and (Mesa is null or Mesa = '') and "
        "(exists (select 1 from VendaDados d where d.CodigoVenda = v.Codigo) or "
        "exists (select 1 from pagamentos p where p.NumVenda = v.Codigo and p.Valor <> 0))");
    QSqlQuery q = db.run(QStringLiteral("select Codigo, TotalGeral, Data from Venda v where Estacao = :PAR1 and %1%3 "
                                        "union all "
                                        "select Codigo, TotalGeral, Data from Venda v where Estacao = :PAR2 and %2%3 "
                                        "order by 1 desc")
                             .arg(QLatin1String(kOpenCounterSale), QLatin1String(kIssuedUnrecordedSale), rest),
                         {{"PAR1", stationId()}, {"PAR2", stationId()}});
    while (q.next()) {
        InterruptedSale s;
        s.code = q.value(0).toLongLong();
        s.total = Dialect::readDecimal(q.value(1)).orZero();
        s.date = Dialect::normalize(q.value(2), FieldKind::DateTime).toDateTime();
        out.push_back(s);
    }
    return out;
}

namespace {

// What this run of the program knows of the sales it worked on: the ones it
// had current (reloaded), and the ones current when a connection was found
// lost (station/sale_reread.h). A sale left open that it never had is one an
// earlier run left.
// Only a sale not yet done with may be offered back: once the ones had here
// reach `pruneAt`, those the database has finished or no longer holds are
// forgotten, so that a day of sales keeps a handful of codes, not one each.
struct SalesHadHere {
    static constexpr std::size_t kPruneFrom = 64;
    std::set<qint64> codes;
    std::size_t pruneAt = kPruneFrom;
};
SalesHadHere& salesHad() {
    static SalesHadHere had;
    return had;
}
std::set<qint64>& salesHadHere() { return salesHad().codes; }

}  // namespace

QString deleteAllChoice() { return QStringLiteral("Excluir todas"); }
QString deleteOneChoice(qint64 code) { return QStringLiteral("Excluir a venda Nº %1").arg(code); }
QString continueChoice(qint64 code) { return QStringLiteral("Continuar a venda Nº %1").arg(code); }

void forgetSalesHadHere() {
    salesHad() = {};
    forgetSalesLostWithConnection();
}

std::size_t salesRememberedHere() { return salesHadHere().size(); }

QString whatHappenedTo(qint64 code) {
    if (saleLostWithConnection(code))
        return QStringLiteral("a conexão com o banco de dados caiu enquanto ela estava aberta");
    if (salesHadHere().count(code)) return QStringLiteral("ela ficou aberta nesta estação sem ser finalizada");
    return QStringLiteral("ela ficou aberta quando o programa foi encerrado da última vez");
}

QString interruptedPrompt(const std::vector<InterruptedSale>& sales) {
    QString text = sales.size() == 1
                       ? QStringLiteral("Esta estação tem uma venda não finalizada, com itens ou pagamentos:\n")
                       : QStringLiteral("Esta estação tem %1 vendas não finalizadas, com itens ou pagamentos:\n")
                             .arg(sales.size());
    for (const InterruptedSale& sale : sales)
        text += QStringLiteral("\nNº %1 (%2, R$ %3): %4.")
                    .arg(sale.code)
                    .arg(sale.date.toString(QStringLiteral("dd/MM/yyyy hh:mm")))
                    .arg(QString::fromStdString(sale.total.formatBR(2)))
                    .arg(whatHappenedTo(sale.code));
    text += sales.size() == 1
                ? QStringLiteral("\n\nContinuar: ela volta a ser a venda atual, para ser recebida. Excluir: ela é "
                                 "excluída com seus itens e pagamentos. Cancelar: ela fica guardada e é oferecida "
                                 "de novo na próxima venda nova.")
                : QStringLiteral("\n\nEscolha a venda que volta a ser a venda atual, para ser recebida (as outras "
                                 "ficam guardadas), ou \"%1\" para excluí-las com seus itens e pagamentos. "
                                 "Cancelar: elas ficam guardadas e são oferecidas de novo na próxima venda nova.")
                      .arg(deleteAllChoice());
    return text;
}

QStringList interruptedChoices(const std::vector<InterruptedSale>& sales) {
    QStringList out;
    for (const InterruptedSale& sale : sales) out << continueChoice(sale.code);
    out << (sales.size() == 1 ? deleteOneChoice(sales.front().code) : deleteAllChoice());
    return out;
}

// `codigo` is current: remembered as had here. Past the bound, the codes
// of sales finished or gone meanwhile are dropped (the current one stays);
// when the database cannot tell, they all stay until the next time.
void noteSaleHadHere(Database& db, qint64 codigo) {
    SalesHadHere& had = salesHad();
    had.codes.insert(codigo);
    // Inside a transaction a failed read would undo the transaction's work.
    if (had.codes.size() < had.pruneAt || db.transactionDepth() > 0) return;
    QStringList names;
    Params params;
    for (const qint64 code : had.codes) {
        names << QStringLiteral(":C%1").arg(names.size());
        params.add(names.back().mid(1), code);
    }
    std::set<qint64> kept{codigo};
    try {
        QSqlQuery q = db.run(QStringLiteral("select Codigo, Status from Venda where Codigo in (%1)").arg(names.join(u',')),
                             params);
        while (q.next())
            if (!isFinishedSale(q.value(1).toString().trimmed())) kept.insert(q.value(0).toLongLong());
    } catch (const DbError&) {
        return;
    }
    had.codes = std::move(kept);
    had.pruneAt = std::max(SalesHadHere::kPruneFrom, had.codes.size() * 2);
}

}  // namespace zv
