/*
 * Reads the database rows a ticket prints into plain structs. A sale that is gone raises DbError,
 * while a missing shop, company or customer row gives an empty struct. Items come either from a
 * fresh query narrowed by ItemScope or from a dataset the caller already has open. PrinterGroups
 * loads the group table in its constructor, then goes from item to product, from product to group
 * name and from group name to printer flags, keeping product lookups in maps for the life of the
 * object.
 */
#include "orders/ticket_data.h"

#include <QSqlQuery>

#include <cmath>

#include "orders/tables.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"

namespace zv::orders {

namespace {

// TicketItem::hidden() in the header compares with the same text, so the two must change together.
// Both compare the whole value: a row whose text only contains the tag stays visible.
const QString kHiddenTag = QStringLiteral("(IA)");

// The item columns of a reading, found once for all its rows (a missing one
// refused as a field asked by name is).
struct ItemColumns {
    explicit ItemColumns(Dataset& d)
        : codigo(at(d, "CodigoItem")),
          codigoProduto(at(d, "CodigoProduto")),
          descricao(at(d, "Descricao")),
          classFiscal(at(d, "ClassFiscal")),
          local(at(d, "Local")),
          selecionado(at(d, "Selecionado")),
          quant(at(d, "Quant")),
          valorUnit(at(d, "ValorUnit")),
          valorTotal(at(d, "ValorTotal")),
          data(at(d, "Data")) {}

    static int at(Dataset& d, const char* name) {
        const QString column = QString::fromLatin1(name);
        const int i = d.fieldIndex(column);
        if (i < 0) d.field(column);  // refuses it, naming the field
        return i;
    }

    int codigo, codigoProduto, descricao, classFiscal, local, selecionado, quant, valorUnit, valorTotal, data;
};

// Reads the row the dataset stands on. The positions in c hold for one result set, so c must be
// built from this same d. A null Data leaves the default, invalid QDateTime.
TicketItem itemOf(Dataset& d, const ItemColumns& c) {
    TicketItem it;
    it.codigo = d.field(c.codigo).asInt64();
    it.codigoProduto = d.field(c.codigoProduto).asString();
    it.descricao = d.field(c.descricao).asString();
    it.classFiscal = d.field(c.classFiscal).asString();
    it.local = d.field(c.local).asString();
    it.selecionado = d.field(c.selecionado).asString();
    it.quant = d.field(c.quant).asCurrency();
    it.valorUnit = d.field(c.valorUnit).asCurrency();
    it.valorTotal = d.field(c.valorTotal).asCurrency();
    if (!d.field(c.data).isNull()) it.data = d.field(c.data).asDateTime();
    return it;
}

}  // namespace

// Valor5 is held as a double and rounded to a whole number before it becomes text: 12.0 gives "12"
// and 12.5 gives "13", since llround takes halves away from zero.
QString TicketSale::tableNumber() const {
    if (valor5.isNull() || !valor5.isValid()) return {};
    return QString::number(std::llround(valor5.toDouble()));
}

TicketSale loadTicketSale(Database& db, qint64 code) {
    Dataset v(&db, QStringLiteral("select * from Venda where codigo = :PAR1"));
    v.open(v.sql(), {{"PAR1", code}});
    if (v.isEmpty())
        throw DbError(DbError::Kind::RowNotFound, QStringLiteral("A venda %1 não existe mais.").arg(code));
    TicketSale s;
    s.codigo = v["Codigo"].asInt64();
    s.status = v["Status"].asString();
    s.status2 = v["Status2"].asString();
    s.mesa = v["Mesa"].asString();
    s.cliente = v["Cliente"].asString();
    s.vendedor = v["Vendedor"].asString();
    s.observacao = v["Observacao"].asString();
    s.endereco = v["Endereco"].asString();
    s.bairro = v["Bairro"].asString();
    s.cidade = v["Cidade"].asString();
    s.pontoRef = v["PontoRef"].asString();
    s.foneCliente = v["FoneCliente"].asString();
    s.celular = v["Celular"].asString();
    s.formaPgto = v["FormaPGTO"].asString();
    s.vTroco = v["VTroco"].asString();
    // Null is kept apart from zero, because tableNumber() prints nothing for the one and "0" for
    // the other.
    s.valor5 = v["Valor5"].isNull() ? QVariant() : QVariant(v["Valor5"].asDouble());
    s.totalGeral = v["TotalGeral"].asCurrency();
    s.descontoReal = v["DescontoReal"].asCurrency();
    s.troco = v["Troco"].asCurrency();
    s.codCli = v["CodCli"].asInt64();
    s.advances = tabAdvances(db, s.codigo);
    return s;
}

std::vector<TicketItem> loadTicketItems(Database& db, qint64 sale, ItemScope scope) {
    QString sql = QStringLiteral("select * from VendaDados where codigovenda = :PAR1");
    Params p{{"PAR1", sale}};
    switch (scope) {
        case ItemScope::All:
            break;
        case ItemScope::Visible:
            // In SQL a comparison with null is not true, so without the null test the rows that
            // have no text at all would drop out of the list.
            sql += QStringLiteral(" and (ClassFiscal <> :PAR2 or ClassFiscal is null)");
            p.set(QStringLiteral("PAR2"), kHiddenTag);
            break;
        case ItemScope::NotPrinted:
            sql += QStringLiteral(" and (Local <> :PAR2 or Local is null)");
            p.set(QStringLiteral("PAR2"), QStringLiteral("*"));
            break;
    }
    Dataset d(&db, sql + QStringLiteral(" order by CodigoItem"));
    d.open(d.sql(), p);
    std::vector<TicketItem> out;
    if (d.isEmpty()) return out;
    const ItemColumns columns(d);
    out.reserve(static_cast<size_t>(d.recordCount()));
    for (d.first(); !d.eof(); d.next()) out.push_back(itemOf(d, columns));
    return out;
}

// Reads by row index through valueAt, without first() or next(), so the caller's current row stays
// put. It is more lenient than loadTicketItems: a column the dataset lacks gives empty text or
// zero, and a closed dataset gives no items. The data field is not filled here.
std::vector<TicketItem> ticketItemsOf(Dataset& items) {
    std::vector<TicketItem> out;
    if (!items.isOpen()) return out;
    for (int i = 0; i < items.recordCount(); ++i) {
        TicketItem it;
        auto text = [&](const char* f) {
            const int c = items.fieldIndex(QString::fromLatin1(f));
            return c < 0 ? QString() : items.valueAt(i, c).toString();
        };
        auto money = [&](const char* f) {
            const int c = items.fieldIndex(QString::fromLatin1(f));
            if (c < 0) return Currency();
            const QVariant v = items.valueAt(i, c);
            return Dialect::readDecimal(v).orRefuse(QStringLiteral("O campo %1 do item").arg(QLatin1String(f)), v);
        };
        const int code = items.fieldIndex(QStringLiteral("CodigoItem"));
        it.codigo = code < 0 ? 0 : items.valueAt(i, code).toLongLong();
        it.codigoProduto = text("CodigoProduto");
        it.descricao = text("Descricao");
        it.classFiscal = text("ClassFiscal");
        it.local = text("Local");
        it.selecionado = text("Selecionado");
        it.quant = money("Quant");
        it.valorUnit = money("ValorUnit");
        it.valorTotal = money("ValorTotal");
        out.push_back(it);
    }
    return out;
}

ShopLines loadShopLines(Database& db) {
    ShopLines s;
    Dataset d(&db, QStringLiteral("select * from Impresso order by ID"));
    d.open();
    if (d.isEmpty()) return s;
    d.first();
    // The loop index is both the column number and the array slot, so Linha1 lands in lines[1] and
    // slot 0 stays empty. A column the table lacks leaves its text empty.
    for (int i = 1; i <= 17; ++i) {
        const QString name = QStringLiteral("Linha%1").arg(i);
        if (d.hasField(name)) s.lines[static_cast<size_t>(i)] = d[name].asString();
    }
    return s;
}

Company loadCompany(Database& db) {
    Company c;
    Dataset d(&db, QStringLiteral("select * from Empresa order by Codigo"));
    d.open();
    if (d.isEmpty()) return c;
    d.first();
    c.nome = d["Nome"].asString();
    c.endereco = d["Endereco"].asString();
    if (!d["Foto"].isNull()) c.foto.loadFromData(d["Foto"].value().toByteArray());
    return c;
}

TicketCustomer loadTicketCustomer(Database& db, qint64 id) {
    TicketCustomer c;
    Dataset d(&db, QStringLiteral("select * from Cli_fornec where id = :PAR1"));
    d.open(d.sql(), {{"PAR1", id}});
    if (d.isEmpty()) return c;
    c.endereco = d["Endereco"].asString();
    c.numero = d["Numero"].asString();
    c.bairro = d["Bairro"].asString();
    c.cidade = d["Cidade"].asString();
    c.fone1 = d["Fone1"].asString();
    c.celular = d["Celular"].asString();
    c.pontoReferencia = d["PontoReferencia"].asString();
    c.observacao = d["Observacao"].asString();
    return c;
}

// ------------------------------------------------------------ printer groups

PrinterGroups::PrinterGroups(Database& db) : db_(db) {
    // Grupos is read only here, so a later change to a group shows up only in a new object.
    QSqlQuery q =
        db.run(QStringLiteral("select Descricao, Imprimir, Imprimir2, Imprimir3 from Grupos order by "
                              "Descricao"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (groups_.count(name)) continue;  // the first of two equal names, as a locate finds it
        Group g;
        // Columns 1 to 3 fill slots 0 to 2. A null converts to empty text and so counts as no
        // printer.
        for (int i = 0; i < 3; ++i) g.prints[static_cast<size_t>(i)] = !q.value(i + 1).toString().isEmpty();
        groups_.emplace(name, g);
    }
}

// Finds the group name of an item's product. IndexThenDescription tries the product code against
// Indice and turns to the description when the code is not numeric or gives no row. An empty
// optional means no product was found, while a product with a null Grupo gives an empty name.
std::optional<QString> PrinterGroups::productGroup(const TicketItem& item, Lookup how) {
    auto byDescription = [&](bool rawMaterials) -> std::optional<QString> {
        // The two caches must stay apart, since one description can find a raw material in the one
        // search and another product, or none, in the other.
        auto& cache = rawMaterials ? byDescriptionAny_ : byDescription_;
        if (auto it = cache.find(item.descricao); it != cache.end()) return it->second;
        QString sql = QStringLiteral("select Grupo from Cad_prod where ") +
                      db_.dialect().likeFolded(QStringLiteral("Descricao"), QStringLiteral(":PAR1"));
        Params p{{"PAR1", escapeLike(item.descricao)}};
        if (!rawMaterials) {
            sql += QStringLiteral(" and (TipoProduto is null or TipoProduto <> :PAR2)");
            p.set(QStringLiteral("PAR2"), QStringLiteral("Matéria"));
        }
        // Only the first row is read, so of several products with a matching description the
        // lowest Indice wins.
        QSqlQuery q = db_.run(sql + QStringLiteral(" order by Indice"), p);
        std::optional<QString> group;
        if (q.next()) group = q.value(0).toString();
        // A search without a result is stored too, so the same unknown description does not reach
        // the database again.
        cache.emplace(item.descricao, group);
        return group;
    };
    if (how == Lookup::Description) return byDescription(true);
    bool number = false;
    // Conversion fails on empty text, letters or a number too large for 64 bits: " 12 " is
    // searched as 12, while "A12" goes on to the description.
    const qint64 index = item.codigoProduto.trimmed().toLongLong(&number);
    if (number) {
        if (auto it = byIndex_.find(item.codigoProduto); it != byIndex_.end() && it->second)
            return it->second;
        QSqlQuery q =
            db_.run(QStringLiteral("select Grupo from Cad_prod where Indice = :PAR1"), {{"PAR1", index}});
        std::optional<QString> group;
        if (q.next()) group = q.value(0).toString();
        byIndex_[item.codigoProduto] = group;
        if (group) return group;
    }
    return byDescription(false);
}

std::optional<PrinterGroups::Group> PrinterGroups::groupOf(const TicketItem& item, Lookup how) {
    const std::optional<QString> name = productGroup(item, how);
    if (!name) return std::nullopt;
    auto it = groups_.find(*name);
    if (it == groups_.end()) return std::nullopt;
    return it->second;
}

// Slots count from 0 and printers from 1: with prints {true, false, true} the item belongs to
// printers 1 and 3. A printer outside 1 to 3 makes at() throw, though only when the group is
// known.
bool PrinterGroups::belongsTo(const TicketItem& item, int printer, Lookup how) {
    const std::optional<Group> g = groupOf(item, how);
    return !g || g->prints.at(static_cast<size_t>(printer - 1));
}

}  // namespace zv::orders
