#include "sale/stock.h"

#include <QSqlQuery>

#include <algorithm>
#include <vector>

#include "app/dm1.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"

namespace zv {

namespace {

const QString kTaken = QStringLiteral("*");
const QString kOut = QStringLiteral("Saida");
const QString kIn = QStringLiteral("Entrada");

// A product's stock taken by a relative update of its row: the location
// column goes down by `quant` and QtdEstoque becomes the sum of the
// locations, both in one statement, so that two stations taking the same
// product at once both count.
struct Take {
    qint64 product = 0;  // Cad_prod.Indice
    Currency quant;
};

// The values of the product's row now (the row is locked by the caller).
struct Levels {
    Currency total;     // QtdEstoque
    Currency location;  // the location column
};

Levels levelsOf(Database& db, qint64 product, const QString& column) {
    QSqlQuery q = db.run(QStringLiteral("select QtdEstoque, %1 from Cad_prod where Indice = :PAR1")
                             .arg(db.dialect().name(column)),
                         {{"PAR1", product}});
    Levels l;
    if (!q.next()) return l;
    auto money = [](const QVariant& raw) {
        const QVariant v = Dialect::normalize(raw, FieldKind::Decimal);
        return v.isValid() && v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>()
                                                                              : Currency();
    };
    l.total = money(q.value(0));
    l.location = money(q.value(1));
    return l;
}

void take(Database& db, const Take& t, const QString& column) {
    const Dialect& d = db.dialect();
    QStringList terms;
    for (const QString& c : stockLocationColumns()) {
        const QString term = QStringLiteral("COALESCE(%1, 0)").arg(d.name(c));
        terms << (c == column ? QStringLiteral("(%1 - :PAR1)").arg(term) : term);
    }
    db.execute(QStringLiteral("update Cad_prod set %1 = COALESCE(%1, 0) - :PAR1, QtdEstoque = %2 "
                              "where Indice = :PAR2")
                   .arg(d.name(column), terms.join(QStringLiteral(" + "))),
               {{"PAR1", QVariant::fromValue(t.quant)}, {"PAR2", t.product}});
}

// Locks the product rows, in the order of their Indice: every stock-out
// takes its rows in this one order (before the movement table's lock), so
// two stations meeting the same products never wait for each other in a
// circle. SQLite holds the whole file for the transaction already.
void lockProducts(Database& db, std::vector<qint64> products) {
    std::sort(products.begin(), products.end());
    products.erase(std::unique(products.begin(), products.end()), products.end());
    if (products.empty() || db.engine() == Engine::SQLite) return;
    for (qint64 p : products) {
        if (db.engine() == Engine::PostgreSQL)
            db.scalar(QStringLiteral("select Indice from Cad_prod where Indice = :PAR1 for update"),
                      {{"PAR1", p}});
        else
            db.scalar(
                QStringLiteral("select Indice from Cad_prod with (updlock, rowlock) where Indice = :PAR1"),
                {{"PAR1", p}});
    }
}

// The stock books a movement writes to, opened empty to append to: the
// products' history (HistoricoEstoques) and the movement list
// (LancamentosEstoques). Before they open, the rows of every product of
// `work` are locked, its own and its raw materials', with lockProducts: the
// stock-out and the take-back both come through here, so the rows are taken
// in the one order, before the movement table.
struct StockBooks {
    template <class Work>
    StockBooks(Database& db, const std::vector<Work>& work)
        : history(&db, QStringLiteral("Select TOP 0* from HistoricoEstoques"),
                  QStringLiteral("HistoricoEstoques")),
          movement(&db, QStringLiteral("Select TOP 0* from LancamentosEstoques"),
                   QStringLiteral("LancamentosEstoques")) {
        std::vector<qint64> touched;
        for (const Work& w : work) {
            touched.push_back(w.product.product);
            for (const Take& m : w.materials) touched.push_back(m.product);
        }
        lockProducts(db, std::move(touched));
        history.open();
        movement.open();
    }

    Dataset history;
    Dataset movement;
};

// The Indice of the product whose code (its Indice as text) is `code`;
// invalid when there is none.
QVariant productOfCode(Database& db, const QString& code) {
    return db.scalar(QStringLiteral("Select Indice from Cad_prod where %1 = :PAR1")
                         .arg(db.dialect().asText(QStringLiteral("indice"))),
                     {{"PAR1", code}});
}

// One item to take, with the raw materials of its product's composition.
struct ItemTake {
    int row = 0;   // in the item list
    QString code;  // VendaDados.CodigoProduto
    QString description;
    Take product;
    std::vector<Take> materials;
};

// The raw materials of the product `indice`, each taken `itemQuant` times
// its quantity per unit. A raw material is found by its description (the
// first product of that description); one not found is skipped.
std::vector<Take> rawMaterials(Database& db, qint64 indice, Currency itemQuant) {
    const Dialect& d = db.dialect();
    Dataset composition(&db,
                        QStringLiteral("Select * from CadAtacadoDados where codigoitem = :PAR1 and %1 = %2 "
                                       "order by Codigo")
                            .arg(d.fold(QStringLiteral("tipo")), d.fold(QStringLiteral(":PAR2"))),
                        QStringLiteral("CadAtacadoDados"));
    composition.setParam(QStringLiteral("PAR1"), indice);
    composition.setParam(QStringLiteral("PAR2"), QStringLiteral("Matéria"));
    composition.open();
    std::vector<Take> out;
    for (composition.first(); !composition.eof(); composition.next()) {
        const QVariant material = db.scalar(
            d.limitRows(QStringLiteral("Select Indice from Cad_prod where descricao = :PAR1 order by Indice"),
                        1),
            {{"PAR1", composition[QStringLiteral("Descricao")].asString()}});
        if (!material.isValid()) continue;
        out.push_back({material.toLongLong(), composition[QStringLiteral("Quant")].asCurrency() * itemQuant});
    }
    return out;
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

int returnStock(Database& db, qint64 saleCode, const QString& user, const QDateTime& now) {
    const QString back = QStringLiteral("ESTORNO DA VENDA NÚMERO: \"%1\"").arg(saleCode);
    if (db.scalar(QStringLiteral("select count(*) from LancamentosEstoques where Justificativa = :PAR1"),
                  {{"PAR1", back}})
            .toLongLong() > 0)
        return 0;
    struct Back {
        QString column, code, description;
        Take product;
        std::vector<Take> materials;
    };
    std::vector<Back> work;
    QSqlQuery q = db.run(QStringLiteral("select Estoque, Referencia, Produto, Quant from LancamentosEstoques "
                                        "where Justificativa = :PAR1 and Tipo = :PAR2 order by Codigo"),
                         {{"PAR1", stockJustification(saleCode)}, {"PAR2", kOut}});
    while (q.next()) {
        Back b;
        b.column = stockLocationColumn(q.value(0).toString());
        if (b.column.isEmpty()) continue;
        b.code = q.value(1).toString().trimmed();
        b.description = q.value(2).toString();
        const QVariant indice = productOfCode(db, b.code);
        if (!indice.isValid()) continue;
        const Currency quant = Currency::fromDouble(q.value(3).toDouble());
        b.product = {indice.toLongLong(), quant};
        b.materials = rawMaterials(db, b.product.product, quant);
        work.push_back(std::move(b));
    }
    StockBooks books(db, work);
    Dataset& history = books.history;
    Dataset& movement = books.movement;
    for (const Back& b : work) {
        const Levels before = levelsOf(db, b.product.product, b.column);
        take(db, {b.product.product, Currency() - b.product.quant}, b.column);
        for (const Take& m : b.materials) take(db, {m.product, Currency() - m.quant}, b.column);
        history.append();
        history[QStringLiteral("Codigo")].setInt(b.product.product);
        history[QStringLiteral("Referencia")].setInt(b.product.product);
        history[QStringLiteral("Produto")].setString(b.description);
        history[QStringLiteral("EstAnterior")].setDouble(before.total.toDouble());
        history[QStringLiteral("Quant")].setDouble(b.product.quant.toDouble());
        history[QStringLiteral("Tipo")].setString(kIn);
        history[QStringLiteral("Data")].setDateTime(now);
        history[QStringLiteral("EstAtual")].setDouble((before.location + b.product.quant).toDouble());
        history.post();
        movement.append();
        movement[QStringLiteral("Data")].setDateTime(now);
        movement[QStringLiteral("Estoque")].setString(b.column);
        movement[QStringLiteral("Tipo")].setString(kIn);
        movement[QStringLiteral("Quant")].setDouble(b.product.quant.toDouble());
        movement[QStringLiteral("Referencia")].setString(b.code);
        movement[QStringLiteral("Produto")].setString(b.description);
        movement[QStringLiteral("Justificativa")].setString(back);
        movement[QStringLiteral("Usuario")].setString(user);
        movement.postNextCode(QStringLiteral("Codigo"));
    }
    db.execute(
        QStringLiteral("update VendaDados set Estoque = :PAR1 where CodigoVenda = :PAR2 and Estoque = :PAR3"),
        {{"PAR1", QString()}, {"PAR2", saleCode}, {"PAR3", kTaken}});
    return static_cast<int>(work.size());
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
    int attempt = 0;
    try {
        runTransaction(db, [&] {
            // A second run (another station held a product) starts from the
            // list as the database holds it.
            if (++attempt > 1 && items.isOpen()) items.requery();
            taken = 0;
            // What is to be taken, before any row is locked.
            std::vector<ItemTake> work;
            for (items.first(); !items.eof(); items.next()) {
                if (items[QStringLiteral("Estoque")].asString() == kTaken) continue;
                const QString code = items[QStringLiteral("CodigoProduto")].asString().trimmed();
                if (code.isEmpty()) continue;
                const QVariant indice = productOfCode(db, code);
                if (!indice.isValid()) continue;
                ItemTake it;
                it.row = items.currentIndex();
                it.code = code;
                it.description = items[QStringLiteral("Descricao")].asString();
                it.product = {indice.toLongLong(), items[QStringLiteral("Quant")].asCurrency()};
                it.materials = rawMaterials(db, it.product.product, it.product.quant);
                work.push_back(std::move(it));
            }

            StockBooks books(db, work);
            Dataset& history = books.history;
            Dataset& movement = books.movement;
            for (const ItemTake& it : work) {
                const Levels before = levelsOf(db, it.product.product, column);
                take(db, it.product, column);
                history.append();
                history[QStringLiteral("Codigo")].setInt(it.product.product);
                history[QStringLiteral("Referencia")].setInt(it.product.product);
                history[QStringLiteral("Produto")].setString(it.description);
                history[QStringLiteral("EstAnterior")].setDouble(before.total.toDouble());
                history[QStringLiteral("Quant")].setDouble(it.product.quant.toDouble());
                history[QStringLiteral("Tipo")].setString(kOut);
                history[QStringLiteral("Data")].setDateTime(out.now);
                history[QStringLiteral("EstAtual")].setDouble(
                    (before.location - it.product.quant).toDouble());
                history.post();

                for (const Take& m : it.materials) take(db, m, column);

                items.moveTo(it.row);
                items.edit();
                if (items[QStringLiteral("Data")].isNull())
                    items[QStringLiteral("Data")].setDateTime(out.now);
                items[QStringLiteral("Estoque")].setString(kTaken);
                items.post();

                movement.append();
                movement[QStringLiteral("Data")].setDateTime(out.now);
                movement[QStringLiteral("Estoque")].setString(column);
                movement[QStringLiteral("Tipo")].setString(kOut);
                movement[QStringLiteral("Quant")].setDouble(it.product.quant.toDouble());
                movement[QStringLiteral("Referencia")].setString(it.code);
                movement[QStringLiteral("Produto")].setString(it.description);
                movement[QStringLiteral("Justificativa")].setString(stockJustification(out.saleCode));
                movement[QStringLiteral("Usuario")].setString(out.user);
                movement.postNextCode(QStringLiteral("Codigo"));
                ++taken;
            }
        });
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
