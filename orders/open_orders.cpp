#include "orders/open_orders.h"

#include <QDateTime>

#include <vector>

#include "app/approval.h"
#include "orders/tables.h"
#include "platform/core/currency.h"
#include "sale/current_sale.h"

namespace zv::orders {

void loadPlaceList(Dataset& list, PlaceList which) {
    list.open(QStringLiteral("select * from Venda where status = :S and status2 = :P order by data"),
              {{"S", QStringLiteral("Aberta")},
               {"P", which == PlaceList::Deliveries ? QStringLiteral("Entrega") : QStringLiteral("Balcão")}});
}

bool unlocksSalesGrid(Database& db, const QString& typed) {
    const std::optional<UserRecord> u = findApprover(typed, db);
    return u && u->isAdministrator() && u->indicesParcelas == QStringLiteral("Sim");
}

bool mayDeleteOrders(const UserRecord& user) { return user.excluirLimpar != QStringLiteral("Não"); }

bool approvesDeletion(Database& db, const QString& typed) {
    const std::optional<UserRecord> u = findApprover(typed, db);
    return u && mayDeleteOrders(*u);
}

void deleteOrder(Database& db, qint64 sale) {
    runTransaction(db, [&] {
        lockTableNumbers(db);
        requireSale(db, sale, true);
        db.execute(QStringLiteral("delete from Venda where codigo = :PAR1"), {{"PAR1", sale}});
    });
}

FinishOutcome finishAll(Database& db, PlaceList which, const QString& user) {
    FinishOutcome out;
    Transaction tx(db);
    Dataset list(&db);
    loadPlaceList(list, which);
    std::vector<std::pair<qint64, Currency>> orders;
    for (list.first(); !list.eof(); list.next())
        orders.emplace_back(list["Codigo"].asInt64(), list["TotalGeral"].asCurrency());
    list.close();
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [code, total] : orders) {
        const Params byCode{{"PAR1", code}};
        if (db.scalar(QStringLiteral("select count(*) from pagamentos where numvenda = :PAR1"), byCode)
                .toLongLong() == 0)
            createPaymentRows(db, code);
        db.insert(QStringLiteral("HistoricoSistema"),
                  {{QStringLiteral("Data"), now},
                   {QStringLiteral("Historico"),
                    QStringLiteral("O USUÁRIO: ") + user + QStringLiteral(" SALVOU UMA VENDA")}});
        Dataset pay(&db, QStringLiteral("select * from pagamentos where numvenda = :PAR1 order by ID"));
        pay.open(pay.sql(), byCode);
        bool found = false;
        for (pay.first(); !pay.eof(); pay.next())
            if (pay["FormaPGTO"].asString().startsWith(QStringLiteral("Dinheiro"), Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        if (!found || pay["Valor"].asCurrency() > Currency(0)) {
            ++out.skipped;
            continue;
        }
        pay.edit();
        pay["Valor"].setCurrency(total);
        pay.post();
        db.execute(QStringLiteral(
                       "update Venda set FormaPGTO = :F, Status = :S, Status2 = NULL where codigo = :PAR1"),
                   {{"F", QStringLiteral("DINHEIRO")}, {"S", QStringLiteral("Faturada")}, {"PAR1", code}});
        ++out.finished;
    }
    tx.commit();
    return out;
}

}  // namespace zv::orders
