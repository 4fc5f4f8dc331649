#include "sale/stock.h"

#include "app/dm1.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"

namespace zv {

namespace {

const QString kTaken = QStringLiteral("*");
const QString kOut = QStringLiteral("Saida");

// QtdEstoque is the sum of the location columns.
void sumLocations(Dataset& product) {
    Currency total;
    for (const QString& column : stockLocationColumns()) total += product[column].asCurrency();
    product[QStringLiteral("QtdEstoque")].setCurrency(total);
}

// Takes `quant` from the location column of the product's current row and
// posts it; the column's new value.
Currency takeFrom(Dataset& product, const QString& column, Currency quant) {
    product.edit();
    const Currency left = product[column].asCurrency() - quant;
    product[column].setCurrency(left);
    sumLocations(product);
    return left;
}

// The raw materials of the product `indice`, each taken `itemQuant` times
// its quantity per unit. A raw material not found by its description is
// skipped; raw materials get no history or movement entry.
void takeRawMaterials(Database& db, const QVariant& indice, Currency itemQuant, const QString& column) {
    const Dialect& d = db.dialect();
    Dataset composition(&db,
                        QStringLiteral("Select * from CadAtacadoDados where codigoitem = :PAR1 and %1 = %2 "
                                       "order by Codigo")
                            .arg(d.fold(QStringLiteral("tipo")), d.fold(QStringLiteral(":PAR2"))),
                        QStringLiteral("CadAtacadoDados"));
    composition.setParam(QStringLiteral("PAR1"), indice);
    composition.setParam(QStringLiteral("PAR2"), QStringLiteral("Matéria"));
    composition.open();
    Dataset material(&db, {}, QStringLiteral("Cad_prod"));
    for (composition.first(); !composition.eof(); composition.next()) {
        material.open(QStringLiteral("Select * from Cad_prod where descricao = :PAR1 order by Indice"),
                      {{"PAR1", composition[QStringLiteral("Descricao")].asString()}});
        if (material.isEmpty()) continue;
        const Currency perUnit = composition[QStringLiteral("Quant")].asCurrency();
        takeFrom(material, column, perUnit * itemQuant);
        material.post();
    }
}

}  // namespace

const QStringList& stockLocationColumns() {
    static const QStringList columns = [] {
        QStringList c;
        for (int i = 1; i <= 10; ++i) c << QStringLiteral("QuantFilial%1").arg(i, 2, 10, QLatin1Char('0'));
        c << QStringLiteral("QuantCD");
        return c;
    }();
    return columns;
}

QString stockLocationColumn(const QString& name) {
    for (const QString& column : stockLocationColumns())
        if (column.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return column;
    return {};
}

QString stockJustification(qint64 saleCode) {
    return QStringLiteral("VENDA EFETUADA NÚMERO: \"%1\"").arg(saleCode);
}

int takeStock(const StockOut& out) {
    // The location is a column name from the user's row: only the stock
    // columns are accepted, and nothing is taken when it names none.
    const QString column = stockLocationColumn(out.location);
    if (column.isEmpty())
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("O local de estoque do usuário \"%1\" não é uma coluna de estoque dos "
                                     "produtos.")
                          .arg(out.location));

    Database& db = out.db;
    Dataset& items = out.items;
    int taken = 0;
    try {
        Transaction tx(db);
        Dataset product(&db,
                        QStringLiteral("Select * from Cad_prod where %1 = :PAR1")
                            .arg(db.dialect().asText(QStringLiteral("indice"))),
                        QStringLiteral("Cad_prod"));
        Dataset history(&db, QStringLiteral("Select TOP 0* from HistoricoEstoques"),
                        QStringLiteral("HistoricoEstoques"));
        Dataset movement(&db, QStringLiteral("Select TOP 0* from LancamentosEstoques"),
                         QStringLiteral("LancamentosEstoques"));
        history.open();
        movement.open();
        for (items.first(); !items.eof(); items.next()) {
            if (items[QStringLiteral("Estoque")].asString() == kTaken) continue;
            const QString code = items[QStringLiteral("CodigoProduto")].asString().trimmed();
            product.setParam(QStringLiteral("PAR1"), code);
            product.open();
            if (code.isEmpty() || product.isEmpty()) continue;

            const QString description = items[QStringLiteral("Descricao")].asString();
            const Currency quant = items[QStringLiteral("Quant")].asCurrency();
            const qint64 reference = product[QStringLiteral("Indice")].asInt64();

            history.append();
            history[QStringLiteral("Codigo")].setInt(reference);
            history[QStringLiteral("Referencia")].setInt(reference);
            history[QStringLiteral("Produto")].setString(description);
            history[QStringLiteral("EstAnterior")].setDouble(
                product[QStringLiteral("QtdEstoque")].asCurrency().toDouble());
            history[QStringLiteral("Quant")].setDouble(quant.toDouble());
            history[QStringLiteral("Tipo")].setString(kOut);
            history[QStringLiteral("Data")].setDateTime(out.now);
            const Currency left = takeFrom(product, column, quant);
            history[QStringLiteral("EstAtual")].setDouble(left.toDouble());
            history.post();
            product.post();

            takeRawMaterials(db, product[QStringLiteral("Indice")].value(), quant, column);

            items.edit();
            if (items[QStringLiteral("Data")].isNull()) items[QStringLiteral("Data")].setDateTime(out.now);
            items[QStringLiteral("Estoque")].setString(kTaken);
            items.post();

            movement.append();
            movement[QStringLiteral("Data")].setDateTime(out.now);
            movement[QStringLiteral("Estoque")].setString(column);
            movement[QStringLiteral("Tipo")].setString(kOut);
            movement[QStringLiteral("Quant")].setDouble(quant.toDouble());
            movement[QStringLiteral("Referencia")].setString(code);
            movement[QStringLiteral("Produto")].setString(description);
            movement[QStringLiteral("Justificativa")].setString(stockJustification(out.saleCode));
            movement[QStringLiteral("Usuario")].setString(out.user);
            movement.postNextCode(QStringLiteral("Codigo"));
            ++taken;
        }
        tx.commit();
    } catch (...) {
        // The marks set in the list were undone with the rest: read it again.
        try {
            if (items.isOpen()) items.requery();
        } catch (const DbError&) {
        }
        throw;
    }
    return taken;
}

int takeSaleStock(const QString& user) {
    Dataset& users = DM1->Usuario;
    if (!users.isOpen()) users.open();
    const QString location = users.locate(QStringLiteral("Usuario"), user)
                                 ? users[QStringLiteral("Estoque")].asString()
                                 : QString();
    const qint64 sale =
        DM1->Venda.isOpen() && !DM1->Venda.isEmpty() ? DM1->Venda[QStringLiteral("Codigo")].asInt64() : 0;
    return takeStock({*DM1->Database, DM1->VendaDados, sale, user, location});
}

}  // namespace zv
