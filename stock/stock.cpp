#include "stock/stock.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/core/currency.h"
#include "platform/db/codes.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station/dm1.h"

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
    l.total = Dialect::readDecimal(q.value(0)).orZero();
    l.location = Dialect::readDecimal(q.value(1)).orZero();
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
constexpr size_t kLockChunk = 300;

void lockProducts(Database& db, std::vector<qint64> products) {
    std::sort(products.begin(), products.end());
    products.erase(std::unique(products.begin(), products.end()), products.end());
    if (products.empty() || db.engine() == Engine::SQLite) return;
    if (db.engine() == Engine::PostgreSQL) {
        // Many rows to a statement: PostgreSQL locks them as it hands them
        // out, in the order asked for.
        for (size_t at = 0; at < products.size(); at += kLockChunk) {
            Params params;
            QStringList marks;
            for (size_t i = at; i < std::min(products.size(), at + kLockChunk); ++i) {
                marks << QStringLiteral(":K%1").arg(i - at);
                params.add(QStringLiteral("K%1").arg(i - at), products[i]);
            }
            QSqlQuery q = db.run(QStringLiteral("select Indice from Cad_prod where Indice in (%1) order by Indice "
                                                "for update")
                                     .arg(marks.join(QStringLiteral(", "))),
                                 params);
            while (q.next()) {
            }
            db.checkFetched(q, QStringLiteral("bloqueio dos produtos"));
        }
        return;
    }
    for (qint64 p : products)
        db.scalar(QStringLiteral("select Indice from Cad_prod with (updlock, rowlock) where Indice = :PAR1"),
                  {{"PAR1", p}});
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

// Values at most a statement binds for a list (under every engine's limit).
constexpr size_t kListChunk = 300;

// The `keys` as ":<prefix>0, :<prefix>1, ..." with their values in `params`.
QString keyList(const std::vector<qint64>& keys, size_t begin, size_t end, const QString& prefix, Params& params) {
    QStringList marks;
    for (size_t i = begin; i < end; ++i) {
        const QString name = prefix + QString::number(i - begin);
        marks << u':' + name;
        params.add(name, keys[i]);
    }
    return marks.join(QStringLiteral(", "));
}

std::vector<qint64> distinct(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The products whose code (their Indice as text, as productOfCode finds
// them) is among `codes`, by code, read by their key. A code that is not
// an Indice written out in digits names no product.
std::map<QString, qint64> productsOfCodes(Database& db, const QStringList& codes) {
    std::map<QString, qint64> wanted;
    for (const QString& code : codes) {
        bool ok = false;
        const qint64 n = code.toLongLong(&ok);
        if (ok && QString::number(n) == code) wanted[code] = n;
    }
    std::vector<qint64> keys;
    for (const auto& [code, n] : wanted) keys.push_back(n);
    keys = distinct(std::move(keys));
    std::set<qint64> present;
    for (size_t at = 0; at < keys.size(); at += kListChunk) {
        Params params;
        const QString list = keyList(keys, at, std::min(keys.size(), at + kListChunk), QStringLiteral("K"), params);
        QSqlQuery q =
            db.run(QStringLiteral("select Indice from Cad_prod where Indice in (%1)").arg(list), params);
        while (q.next()) present.insert(q.value(0).toLongLong());
        db.checkFetched(q, QStringLiteral("produtos dos itens"));
    }
    std::map<QString, qint64> out;
    for (const auto& [code, n] : wanted)
        if (present.count(n)) out[code] = n;
    return out;
}

// The raw-material rows of the compositions of `products`, read for all of
// them at once; materials() gives one product's as rawMaterials() would.
class Compositions {
public:
    Compositions(Database& db, const std::vector<qint64>& products) : db_(db) {
        const std::vector<qint64> keys = distinct(products);
        const Dialect& d = db.dialect();
        for (size_t at = 0; at < keys.size(); at += kListChunk) {
            Params params;
            const QString list =
                keyList(keys, at, std::min(keys.size(), at + kListChunk), QStringLiteral("K"), params);
            params.set(QStringLiteral("T"), QStringLiteral("Matéria"));
            Dataset rows(&db, {}, QStringLiteral("CadAtacadoDados"));
            rows.open(QStringLiteral("Select * from CadAtacadoDados where codigoitem in (%1) and %2 = %3 "
                                     "order by codigoitem, Codigo")
                          .arg(list, d.fold(QStringLiteral("tipo")), d.fold(QStringLiteral(":T"))),
                      params);
            for (rows.first(); !rows.eof(); rows.next())
                rows_[rows[QStringLiteral("CodigoItem")].asInt64()].push_back(
                    {rows[QStringLiteral("Descricao")].asString(), rows[QStringLiteral("Quant")].asCurrency()});
        }
    }

    // The raw materials of `product`, each taken `itemQuant` times its
    // quantity per unit; a material is found by its description (the first
    // product of that description), one not found is skipped.
    std::vector<Take> materials(qint64 product, Currency itemQuant) const {
        std::vector<Take> out;
        const auto it = rows_.find(product);
        if (it == rows_.end()) return out;
        for (const Row& r : it->second) {
            const QVariant material = materialOf(r.description);
            if (!material.isValid()) continue;
            out.push_back({material.toLongLong(), r.quant * itemQuant});
        }
        return out;
    }

private:
    struct Row {
        QString description;
        Currency quant;
    };

    QVariant materialOf(const QString& description) const {
        const auto known = materials_.find(description);
        if (known != materials_.end()) return known->second;
        const QVariant material = db_.scalar(
            db_.dialect().limitRows(
                QStringLiteral("Select Indice from Cad_prod where descricao = :PAR1 order by Indice"), 1),
            {{"PAR1", description}});
        materials_[description] = material;
        return material;
    }

    Database& db_;
    std::map<qint64, std::vector<Row>> rows_;
    mutable std::map<QString, QVariant> materials_;
};

// The stock of the products a stock-out touches, locked (lockProducts) and
// read once, then carried forward in memory as the items take from it: the
// history line of each item gives the levels a reading of the row at that
// point would find. write() sends what was taken, one relative update per
// location column for all the products (column = column - quantity, the
// total summed again), the rows still locked.
class StockLevels {
public:
    StockLevels(Database& db, std::vector<qint64> products) {
        products = distinct(std::move(products));
        lockProducts(db, products);
        const QStringList& columns = stockLocationColumns();
        const Dialect& d = db.dialect();
        QStringList names{d.name(QStringLiteral("QtdEstoque"))};
        for (const QString& c : columns) names << d.name(c);
        for (size_t at = 0; at < products.size(); at += kListChunk) {
            Params params;
            const QString list =
                keyList(products, at, std::min(products.size(), at + kListChunk), QStringLiteral("K"), params);
            QSqlQuery q = db.run(QStringLiteral("select Indice, %1 from Cad_prod where Indice in (%2)")
                                     .arg(names.join(QStringLiteral(", ")), list),
                                 params);
            while (q.next()) {
                Stock& s = stock_[q.value(0).toLongLong()];
                s.total = Dialect::readDecimal(q.value(1)).orZero();
                for (int i = 0; i < columns.size(); ++i)
                    s.locations.push_back(Dialect::readDecimal(q.value(i + 2)).orZero());
            }
            db.checkFetched(q, QStringLiteral("estoque dos produtos"));
        }
    }

    // What a reading of the row would give now (zero for a product that is
    // not there).
    Levels levels(qint64 product, int column) const {
        const auto it = stock_.find(product);
        if (it == stock_.end()) return {};
        return {it->second.total, it->second.locations[static_cast<size_t>(column)]};
    }

    void take(qint64 product, int column, Currency quant) {
        const auto it = stock_.find(product);
        if (it == stock_.end()) return;
        Stock& s = it->second;
        s.locations[static_cast<size_t>(column)] -= quant;
        s.total = Currency();
        for (const Currency& l : s.locations) s.total += l;
        taken_[column][product] += quant;
    }

    void write(Database& db) const {
        const QStringList& columns = stockLocationColumns();
        const Dialect& d = db.dialect();
        for (const auto& [column, byProduct] : taken_) {
            std::vector<qint64> products;
            for (const auto& [p, q] : byProduct) products.push_back(p);
            for (size_t at = 0; at < products.size(); at += kListChunk / 2) {
                const size_t end = std::min(products.size(), at + kListChunk / 2);
                Params params;
                const QString list = keyList(products, at, end, QStringLiteral("K"), params);
                QString cases = QStringLiteral("CASE Indice");
                for (size_t i = at; i < end; ++i) {
                    const QString n = QString::number(i - at);
                    cases += QStringLiteral(" WHEN :K%1 THEN CAST(:Q%1 AS DECIMAL(19,4))").arg(n);
                    params.add(QStringLiteral("Q") + n, QVariant::fromValue(byProduct.at(products[i])));
                }
                cases += QStringLiteral(" END");
                const QString target = d.name(columns[column]);
                const QString after = QStringLiteral("(COALESCE(%1, 0) - %2)").arg(target, cases);
                QStringList terms;
                for (int c = 0; c < columns.size(); ++c)
                    terms << (c == column ? after : QStringLiteral("COALESCE(%1, 0)").arg(d.name(columns[c])));
                db.execute(QStringLiteral("update Cad_prod set %1 = %2, QtdEstoque = %3 where Indice in (%4)")
                               .arg(target, after, terms.join(QStringLiteral(" + ")), list),
                           params);
            }
        }
    }

private:
    struct Stock {
        Currency total;
        std::vector<Currency> locations;  // as stockLocationColumns()
    };

    std::map<qint64, Stock> stock_;
    std::map<int, std::map<qint64, Currency>> taken_;
};

// The items of `keys` (VendaDados.CodigoItem) marked taken, the date of
// those without one set to `now`. RowNotFound when one of them is gone (another
// station removed it), as the post of the row would.
void markTaken(Database& db, const std::vector<QVariant>& keys, const QDateTime& now) {
    std::vector<qint64> codes;
    for (const QVariant& k : keys) codes.push_back(k.toLongLong());
    codes = distinct(std::move(codes));
    for (size_t at = 0; at < codes.size(); at += kListChunk) {
        const size_t end = std::min(codes.size(), at + kListChunk);
        Params params;
        const QString list = keyList(codes, at, end, QStringLiteral("K"), params);
        params.set(QStringLiteral("E"), kTaken);
        params.set(QStringLiteral("N"), now);
        const int changed = db.execute(
            QStringLiteral("update VendaDados set Estoque = :E, Data = COALESCE(Data, :N) where CodigoItem in (%1)")
                .arg(list),
            params);
        if (changed != static_cast<int>(end - at))
            throw DbError(DbError::Kind::RowNotFound,
                          QStringLiteral("O registro de VendaDados não foi encontrado para gravar: outra estação "
                                         "pode tê-lo alterado ou excluído."));
    }
}

// The movement entries (Data, Estoque, Tipo, Quant, Referencia, Produto,
// Justificativa, Usuario), numbered as Dataset::postNextCode numbers one
// (codes.h: the table's sequence, never a wait for another station's finish).
void appendMovements(Database& db, const std::vector<QVariantList>& rows) {
    if (rows.empty()) return;
    const QString table = QStringLiteral("LancamentosEstoques");
    const QString column = QStringLiteral("Codigo");
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(db);
            const std::vector<qint64> codes = takeCodes(db, table, column, static_cast<int>(rows.size()));
            std::vector<QVariantList> numbered;
            numbered.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                QVariantList row{codes[i]};
                row += rows[i];
                numbered.push_back(std::move(row));
            }
            db.insertRows(table,
                          {column, QStringLiteral("Data"), QStringLiteral("Estoque"), QStringLiteral("Tipo"),
                           QStringLiteral("Quant"), QStringLiteral("Referencia"), QStringLiteral("Produto"),
                           QStringLiteral("Justificativa"), QStringLiteral("Usuario")},
                          numbered);
            tx.commit();
            return;
        } catch (const DbError& e) {
            // A writer that numbers without our lock (another program) took the same code: read again.
            if (!e.isUniqueViolation() || attempt >= 5) throw;
            catchUpCodes(db, table, column);
        }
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
            // What is to be taken, before any row is locked: the products
            // of the items' codes and their compositions, each read for all
            // the items at once.
            struct Pending {
                int row;
                QString code;
                qint64 product = 0;
                bool found = false;
            };
            // A row being typed is posted first (and a closed list refused),
            // as a move would; the rows are read where they are (moving
            // through them would move the sale's item grids row by row).
            if (!items.isOpen() || items.isEditing()) items.first();
            std::vector<Pending> pending;
            QStringList codes;
            for (int row = 0; row < items.recordCount(); ++row) {
                if (items.fieldAt(row, QStringLiteral("Estoque")).asString() == kTaken) continue;
                const QString code = items.fieldAt(row, QStringLiteral("CodigoProduto")).asString().trimmed();
                if (code.isEmpty()) continue;
                pending.push_back({row, code});
                codes << code;
            }
            const std::map<QString, qint64> products = productsOfCodes(db, codes);
            std::vector<qint64> found;
            for (Pending& p : pending) {
                const auto it = products.find(p.code);
                if (it == products.end()) continue;
                p.product = it->second;
                p.found = true;
                found.push_back(p.product);
            }
            const Compositions compositions(db, found);
            std::vector<ItemTake> work;
            std::vector<QVariant> keys;
            for (const Pending& p : pending) {
                if (!p.found) continue;
                ItemTake it;
                it.row = p.row;
                it.code = p.code;
                it.description = items.fieldAt(p.row, QStringLiteral("Descricao")).asString();
                it.product = {p.product, items.fieldAt(p.row, QStringLiteral("Quant")).asCurrency()};
                it.materials = compositions.materials(p.product, it.product.quant);
                keys.push_back(items.fieldAt(p.row, QStringLiteral("CodigoItem")).value());
                work.push_back(std::move(it));
            }
            if (work.empty()) return;

            // The rows locked and read once; each item's history line
            // gives the stock as the takes before it left it.
            std::vector<qint64> touched;
            for (const ItemTake& it : work) {
                touched.push_back(it.product.product);
                for (const Take& m : it.materials) touched.push_back(m.product);
            }
            StockLevels levels(db, std::move(touched));
            const int col = static_cast<int>(stockLocationColumns().indexOf(column));
            std::vector<QVariantList> history, movement;
            for (const ItemTake& it : work) {
                const Levels before = levels.levels(it.product.product, col);
                levels.take(it.product.product, col, it.product.quant);
                history.push_back({it.product.product, it.product.product, it.description,
                                   before.total.toDouble(), it.product.quant.toDouble(), kOut, out.now,
                                   (before.location - it.product.quant).toDouble()});
                for (const Take& m : it.materials) levels.take(m.product, col, m.quant);
                movement.push_back({out.now, column, kOut, it.product.quant.toDouble(), it.code, it.description,
                                    stockJustification(out.saleCode), out.user});
            }
            levels.write(db);
            db.insertRows(QStringLiteral("HistoricoEstoques"),
                          {QStringLiteral("Codigo"), QStringLiteral("Referencia"), QStringLiteral("Produto"),
                           QStringLiteral("EstAnterior"), QStringLiteral("Quant"), QStringLiteral("Tipo"),
                           QStringLiteral("Data"), QStringLiteral("EstAtual")},
                          history);
            markTaken(db, keys, out.now);
            appendMovements(db, movement);
            taken = static_cast<int>(work.size());
            // The list as the database holds it now, the items marked.
            items.requery();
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
