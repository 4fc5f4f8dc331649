#include "orders/online_orders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlQuery>

#include <optional>

#include "books/money_rules.h"
#include "books/sale_ledger.h"
#include "orders/online_numbers.h"
#include "orders/open_orders.h"
#include "orders/tables.h"
#include "orders/ticket_data.h"
#include "orders/ticket_forms.h"
#include "orders/tickets.h"
#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/core/station_folder.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "stock/quantity_text.h"

namespace zv::orders {

namespace {

const QString kWaiting = QStringLiteral("AGUARDANDO ACEITE");
const QString kAccepted = QStringLiteral("PEDIDO ACEITO");
const QString kConsumer = QStringLiteral("CONSUMIDOR");

// Keys of PedidosImportados: an order by its code in the service, an item
// of a table order by its item code there.
QString orderKey(const QVariant& code) { return QStringLiteral("V") + code.toString().trimmed(); }
QString itemKey(const QVariant& code) { return QStringLiteral("I") + code.toString().trimmed(); }

// A code of the service as a statement's value: the number when it is one.
QVariant remoteCode(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(text.trimmed());
}

QString timeText(const QDateTime& t) { return t.time().toString(QStringLiteral("hh:mm:ss")); }

// The key of an order whose number the service used again for another
// order (another content) after the first was taken in.
QString reusedKey(const QVariant& code, const QString& content) {
    return orderKey(code) + QLatin1Char('#') + content.left(16);
}

// The local sale already holding the service's order `code`, 0: none. With
// its `content` (the fingerprint of the order's own columns), the one taken
// in with that content: a number the service used again for another order
// names no sale until that order is taken in under a key of its own. When
// none, `key` is the key to claim it under: its number's, unless another
// order took that one. One read of the number's row, so that an order
// claimed meanwhile by another station is met at the claim (a key taken).
qint64 importedSale(Database& db, const QVariant& code, const QString& content = {}, QString* key = nullptr) {
    if (key) *key = orderKey(code);
    QSqlQuery q = db.run(QStringLiteral("select Venda, Conteudo from PedidosImportados where Chave = :K"),
                         {{"K", orderKey(code)}});
    if (!q.next()) return 0;
    const QString kept = q.value(1).toString();
    if (content.isEmpty() || kept.isEmpty() || kept == content) return q.value(0).toLongLong();
    if (key) *key = reusedKey(code, content);
    return db
        .scalar(QStringLiteral("select Venda from PedidosImportados where Chave = :K"),
                {{"K", reusedKey(code, content)}})
        .toLongLong();
}

bool itemImported(Database& db, const QVariant& code) {
    return db.scalar(QStringLiteral("select count(*) from PedidosImportados where Chave = :K"),
                     {{"K", itemKey(code)}})
               .toLongLong() > 0;
}

void claim(Database& db, const QString& key, qint64 sale, const QString& kind, const QDateTime& now,
           const QString& content = {}) {
    db.insert(QStringLiteral("PedidosImportados"),
              {{QStringLiteral("Chave"), key},
               {QStringLiteral("Venda"), sale},
               {QStringLiteral("Tipo"), kind},
               {QStringLiteral("Data"), now},
               {QStringLiteral("Conteudo"), content.isEmpty() ? QVariant() : QVariant(content)}});
}

// The Indice of the shop's product whose code (Cad_prod.Codigo) is `code`;
// null when none.
QVariant productWithCode(Database& db, const QString& code) {
    bool ok = false;
    const qint64 n = code.trimmed().toLongLong(&ok);
    if (!ok) return {};
    const QVariant v = db.scalar(
        db.dialect().limitRows(QStringLiteral("select Indice from Cad_prod where Codigo = :C order by Indice"), 1),
        {{"C", n}});
    return v.isValid() && !v.isNull() ? v : QVariant();
}

bool productWithIndex(Database& db, const QString& index) {
    bool ok = false;
    const qint64 n = index.trimmed().toLongLong(&ok);
    return ok && db.scalar(QStringLiteral("select count(*) from Cad_prod where Indice = :I"), {{"I", n}}).toLongLong() > 0;
}

// An order that cannot be taken in, and why (Portuguese).
struct RefusedOrder {
    QString reason;
};

// A text of an order as a reason names it: on one line, not too long.
QString quoted(const QString& text) {
    QString t = text.simplified();
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return QLatin1Char('"') + (t.size() > 60 ? t.left(57) + QStringLiteral("...") : t) + QLatin1Char('"');
}

// The columns an order's values go to, as the shop calls them.
QString columnName(const QString& column) {
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("ClassFiscal"), QStringLiteral("a observação de um item")},
        {QStringLiteral("Descricao"), QStringLiteral("a descrição de um item")},
        {QStringLiteral("Observacao"), QStringLiteral("a observação")},
        {QStringLiteral("Cliente"), QStringLiteral("o nome do cliente")},
        {QStringLiteral("Nome"), QStringLiteral("o nome do cliente")},
        {QStringLiteral("Endereco"), QStringLiteral("o endereço")},
        {QStringLiteral("PontoRef"), QStringLiteral("o ponto de referência")},
        {QStringLiteral("PontoReferencia"), QStringLiteral("o ponto de referência")},
        {QStringLiteral("Quant"), QStringLiteral("a quantidade de um item")},
        {QStringLiteral("ValorUnit"), QStringLiteral("o preço de um item")},
        {QStringLiteral("ValorTotal"), QStringLiteral("o total de um item")},
        {QStringLiteral("TotalGeral"), QStringLiteral("o total do pedido")},
        {QStringLiteral("DescontoReal"), QStringLiteral("o desconto")},
        {QStringLiteral("DescontoCento"), QStringLiteral("o desconto em porcentagem")},
        {QStringLiteral("Troco"), QStringLiteral("o troco")},
        {QStringLiteral("Valor5"), QStringLiteral("o número da mesa")}};
    for (const auto& [col, name] : names)
        if (col.compare(column, Qt::CaseInsensitive) == 0) return name;
    return QStringLiteral("o campo %1").arg(column);
}

}  // namespace

QVariant orderItemProduct(Database& db, const QString& code) {
    if (QVariant found = productWithCode(db, code); found.isValid()) return found;
    // The shop's product for what the catalogue here does not know.
    QFile f(stationPath(QString::fromLatin1(kOnlineProductFile)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return productWithCode(db, QString::fromLatin1(f.read(32)).trimmed());
}

namespace {

// Why an item's values cannot stand: its total is not its quantity times
// its price, to the cent ("tem o total de R$ 49,99, e 10 × R$ 5,00 são
// R$ 50,00"). Empty when it is, or when the service left one of them out.
QString itemTotalFault(const ColumnValues& values) {
    auto value = [&values](const char* column) -> std::optional<Currency> {
        for (const auto& [c, v] : values)
            if (c.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
                const StoredDecimal d = Dialect::readDecimal(v);
                if (d.kind == StoredDecimal::Kind::Amount) return d.amount;
            }
        return std::nullopt;
    };
    const std::optional<Currency> quant = value("Quant"), unit = value("ValorUnit"), total = value("ValorTotal");
    if (!quant || !unit || !total) return {};
    const Currency worked = (*quant * *unit).rounded(2);
    if (total->rounded(2) == worked) return {};
    return QStringLiteral("tem o total de %1, e %2 × %3 são %4").arg(reais(*total), plainQuantity(*quant),
                                                                       reais(*unit), reais(worked));
}

// Copies the remote items `items` (all of them, or those not yet taken in
// when `claimItems`) onto the local sale `sale`, each with the shop's
// product that stands for it (orderItemProduct).
int copyItems(Database& db, Dataset& items, qint64 sale, bool claimItems, const QDateTime& now) {
    int n = 0;
    for (items.first(); !items.eof(); items.next()) {
        const QVariant code = items[QStringLiteral("codigoitem")].value();
        if (claimItems) {
            if (itemImported(db, code)) continue;
            claim(db, itemKey(code), sale, QStringLiteral("Item"), now);
        }
        // The product is the shop's own (below), never the service's code.
        ColumnValues values = copyRecordFields(items, db, QStringLiteral("VendaDados"),
                                               {{QStringLiteral("CodigoVenda"), sale},
                                                {QStringLiteral("CodigoProduto"), QVariant()}});
        const int at = items.fieldIndex(QStringLiteral("codigoproduto"));
        const QString productCode = at < 0 ? QString() : items.field(at).asString().trimmed();
        const QVariant product = orderItemProduct(db, productCode);
        if (!product.isValid()) {
            // Its note could not be made: the order waits for the catalogue.
            const int d = items.fieldIndex(QStringLiteral("descricao"));
            const QString item = quoted(d < 0 ? QString() : items.field(d).asString());
            throw RefusedOrder{
                productCode.isEmpty()
                    ? QStringLiteral("o item %1 não traz o código de um produto da loja e ProdutoZP.txt não indica "
                                     "o produto que o representa")
                          .arg(item)
                    : QStringLiteral("o item %1 tem o código %2, que não é de nenhum produto da loja, e "
                                     "ProdutoZP.txt não indica o produto que o representa")
                          .arg(item, quoted(productCode))};
        }
        for (auto& [column, value] : values)
            if (column == QLatin1String("CodigoProduto")) value = product.toString();
        if (const QString wrong = itemTotalFault(values); !wrong.isEmpty()) {
            const int d = items.fieldIndex(QStringLiteral("descricao"));
            throw RefusedOrder{QStringLiteral("o item %1 %2").arg(quoted(d < 0 ? QString() : items.field(d).asString()),
                                                                    wrong)};
        }
        db.insert(QStringLiteral("VendaDados"), values);
        ++n;
    }
    return n;
}

// Runs the import `work` in one local transaction. A value of the order
// that cannot be kept whole (or that the database refuses as a value)
// refuses the order: nothing of it is written.
void takeIn(Database& db, const std::function<void()>& work) {
    try {
        runTransaction(db, work);
    } catch (const RefusedValue& e) {
        throw RefusedOrder{refusedValueReason(e)};
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Conversion) throw RefusedOrder{e.message()};
        throw;
    }
}

}  // namespace

ConnectionSettings onlineLinkSettings(const QString& clientName, const QString& hostText) {
    // The file holds the login; the database is the shop's client name.
    const QString file = QString::fromLatin1(kOnlineLinkFile);
    QFile f(QDir(QString::fromStdString(stationFolder())).filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("O arquivo de conexão %1 do Zarpo não foi encontrado na pasta da estação.")
                          .arg(file));
    QString client = clientName.trimmed();
    client.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    ConnectionSettings s = ConnectionSettings::parse(
        QString::fromUtf8(f.readAll()) + QStringLiteral("\nDatabase=\"%1\"").arg(client), file);
    // The service runs on SQL Server unless the file names its engine.
    if (s.engine == Engine::SQLite) s.engine = Engine::SqlServer;
    if (s.port == 0 && s.engine == Engine::SqlServer) s.port = 1433;
    const QString host = hostText.trimmed();
    if (!host.isEmpty()) {
        // "host, port" (the port may be left out).
        const QStringList parts = host.split(QLatin1Char(','));
        s.host = parts.value(0).trimmed();
        bool ok = false;
        const int port = parts.value(1).trimmed().toInt(&ok);
        if (parts.size() > 1 && (!ok || port <= 0 || port > 65535))
            throw DbError(DbError::Kind::Connection,
                          QStringLiteral("O servidor do Zarpo \"%1\" não está no formato \"servidor, porta\".")
                              .arg(host));
        if (ok) s.port = port;
    }
    if (s.host.isEmpty())
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("O servidor do Zarpo não está configurado (HostZP.txt ou Zarpo.udl)."));
    s.database = clientName.trimmed();
    s.connectTimeout = kOnlineLinkTimeoutSeconds;
    // The client's own deadline on a statement, past the server's time-out:
    // a link that trickles ends the poll all the same.
    s.commandTimeout = 2 * kOnlineLinkTimeoutSeconds;
    s.source = QString::fromLatin1(kOnlineLinkFile);
    return s;
}

QString refusedValueReason(const RefusedValue& e) {
    const QString what = columnName(e.column);
    if (const auto* t = dynamic_cast<const TextTooLong*>(&e))
        return QStringLiteral("%1 tem %2 caracteres e aqui cabem %3").arg(what).arg(t->length).arg(t->room);
    if (const auto* n = dynamic_cast<const BadNumber*>(&e))
        return QStringLiteral("%1 não é um valor aceito (%2)").arg(what, quoted(n->value));
    return QStringLiteral("%1 contém um caractere nulo, que não pode ser gravado").arg(what);
}

ColumnValues copyRecordFields(Dataset& source, Database& target, const QString& table,
                              const ColumnValues& overrides) {
    const TableInfo& info = target.tableInfo(table);
    ColumnValues out;
    auto overridden = [&](const QString& name) {
        for (const auto& [col, value] : overrides)
            if (col.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (int i = 0; i < source.fieldCount(); ++i) {
        const QString name = source.fieldDef(i).name;
        // Only an order's own columns; the rest of the row is the service's.
        const OnlineColumn* taken = onlineOrderColumn(table, name);
        const ColumnInfo* col = taken ? info.column(name) : nullptr;
        if (!col || col->identity || overridden(col->name)) continue;
        bool done = false;
        for (const auto& [already, v] : out) done = done || already.compare(col->name, Qt::CaseInsensitive) == 0;
        if (done) continue;
        if (auto v = importedOrderValue(source.field(i).value(), col->kind, col->size, taken->rule, table,
                                        col->name))
            out.emplace_back(col->name, std::move(*v));
    }
    for (const auto& o : overrides) out.push_back(o);
    return out;
}

// ------------------------------------------------------------------ link

OnlineLink::OnlineLink(std::shared_ptr<Database> local) : local_(std::move(local)) {}

OnlineLink::~OnlineLink() = default;

void OnlineLink::connectRemote() {
    if (remote_) return;
    std::shared_ptr<Database> db = Database::open(settings_);
    // A statement that hangs on a slow service ends within the bound.
    const int ms = kOnlineLinkTimeoutSeconds * 1000;
    if (db->engine() == Engine::PostgreSQL)
        db->keepForSession(QStringLiteral("SET statement_timeout = %1").arg(ms));
    else if (db->engine() == Engine::SqlServer)
        db->keepForSession(QStringLiteral("SET LOCK_TIMEOUT %1").arg(ms));
    remote_ = std::move(db);
}

void OnlineLink::dropRemote() { remote_.reset(); }

void OnlineLink::setShopStatus(const QString& status) {
    Database& r = *remote_;
    const QVariant first = r.scalar(r.dialect().limitRows(
        QStringLiteral("select codigo from empresa order by codigo"), 1));
    if (first.isValid() && !first.isNull())
        r.execute(QStringLiteral("update empresa set status = :S where codigo = :C"), {{"S", status}, {"C", first}});
}

void OnlineLink::open(const ConnectionSettings& settings) {
    settings_ = settings;
    on_ = true;
    dropRemote();
    try {
        connectRemote();
        setShopStatus(QStringLiteral("Aberto"));
    } catch (...) {
        dropRemote();
        throw;
    }
}

void OnlineLink::close() {
    const bool was = on_;
    on_ = false;
    if (!was) return;
    try {
        connectRemote();
        setShopStatus(QStringLiteral("Fechado"));
    } catch (...) {
        dropRemote();
        throw;
    }
    dropRemote();
}

PollReport OnlineLink::poll(const QDateTime& now) {
    PollReport r;
    if (!on_) return r;
    seen_.clear();
    try {
        connectRemote();
        r.invoiced = retryInvoices();
        if (!passDeliveries(r, now, false)) return r;
        passTables(r, now);
        passDeliveries(r, now, true);
        // An order set aside that the service no longer offers is done with.
        dropSetAsideNotWaiting(*local_, seen_, now);
        r.setAside = setAsideOrders(*local_);
    } catch (const DbError& e) {
        // The service (or the way to it) failed: the next poll connects
        // again and goes on from what is committed.
        r.error = e.message();
        r.failure = e.kind() == DbError::Kind::Connection ? PollReport::Failure::LinkDown
                    : e.isConflict()                       ? PollReport::Failure::Busy
                                                           : PollReport::Failure::Other;
        dropRemote();
    }
    return r;
}

// Pass 1 (deliveries, all of them) or pass 3 (pickups, the first one that
// is not set aside). False when the poll is to end here.
bool OnlineLink::passDeliveries(PollReport& r, const QDateTime& now, bool pickups) {
    Database& rdb = *remote_;
    const QString kind = pickups ? QStringLiteral("Balcão") : QStringLiteral("Entrega");
    Dataset orders(&rdb);
    orders.open(QStringLiteral("select * from venda where observacaocomercial = :W and status2 = :K "
                               "order by codigo"),
                {{"W", kWaiting}, {"K", kind}});
    // A number on more than one waiting order: their items cannot be told
    // apart, and accepting one would accept the others unseen.
    QHash<QString, int> rows;
    for (orders.first(); !orders.eof(); orders.next()) ++rows[orders[QStringLiteral("codigo")].asString().trimmed()];
    QHash<QString, QByteArray> shared;
    bool pickupTaken = false;
    for (orders.first(); !orders.eof(); orders.next()) {
        const QVariant code = orders[QStringLiteral("codigo")].value();
        const QString key = code.toString().trimmed();
        seen_ << key;
        if (pickupTaken) continue;  // one pickup a poll
        RemoteOrder remote;
        const QString unread = readOrderOrWhy(orders, false, false, remote);
        if (rows.value(key) > 1 || shared.contains(key)) {
            shared[key] += remote.fingerprint.toLatin1();
            if (--rows[key] > 0) continue;
            // The last of them: set aside together, under what they all hold.
            const QString all =
                QString::fromLatin1(QCryptographicHash::hash(shared[key], QCryptographicHash::Sha256).toHex());
            if (!stillSetAside(*local_, key, all))
                setAside(r, key,
                         QStringLiteral("o número %1 está em mais de um pedido que aguarda aceite no Zarpo, e os "
                                        "itens de um não se separam dos do outro; dê a cada pedido um número seu "
                                        "no Zarpo")
                             .arg(quoted(key)),
                         all, now);
            continue;
        }
        if (stillSetAside(*local_, key, remote.fingerprint)) continue;
        if (!unread.isEmpty()) {
            setAside(r, key, unread, remote.fingerprint, now);
            continue;
        }
        Imported in;
        try {
            in = importOrder(orders, remote, kind, now);
        } catch (const RefusedOrder& e) {
            // Left waiting, whole, in the service; the next order is taken.
            setAside(r, key, e.reason, remote.fingerprint, now);
            continue;
        }
        r.lastKind = pickups ? QStringLiteral("Retirada") : QStringLiteral("Entrega");
        acceptOrder(code);
        ++r.accepted;
        if (in.fresh) {
            ++r.imported;
            ++r.sounds;
            r.alert = true;
            if (!pickups) {
                r.deliveryToPrint = in.sale;
                r.deliveryCustomer = in.customer;
            }
        }
        pickupTaken = pickups;
    }
    return true;
}

void OnlineLink::passTables(PollReport& r, const QDateTime& now) {
    Database& rdb = *remote_;
    Dataset orders(&rdb);
    orders.open(QStringLiteral("select * from venda where observacaocomercial = :W and valor5 > 0 and "
                               "status2 in (:R, :F) order by codigo"),
                {{"W", kWaiting}, {"R", QStringLiteral("Remoto")}, {"F", QStringLiteral("Remoto - fechar")}});
    for (orders.first(); !orders.eof(); orders.next()) {
        const QVariant code = orders[QStringLiteral("codigo")].value();
        const QString codeText = code.toString().trimmed();
        seen_ << codeText;
        const QString remoteStatus = orders[QStringLiteral("status2")].asString();
        Database& db = *local_;
        qint64 sale = importedSale(db, code);
        if (sale == 0)
            sale = db.scalar(db.dialect().limitRows(
                                 QStringLiteral("select Codigo from Venda where ObservacaoComercial = :C "
                                                "order by Codigo"),
                                 1),
                             {{"C", codeText}})
                       .toLongLong();
        if (sale == 0) {
            // A new table order.
            RemoteOrder remote;
            const QString unread = readOrderOrWhy(orders, true, false, remote);
            if (stillSetAside(db, codeText, remote.fingerprint)) continue;
            Imported in;
            try {
                if (!unread.isEmpty()) throw RefusedOrder{unread};
                if (!onlineTableNumber(orders[QStringLiteral("valor5")].asDouble()))
                    throw RefusedOrder{QStringLiteral("o número da mesa (%1) não é o de uma mesa (1 a %2)")
                                           .arg(quoted(orders[QStringLiteral("valor5")].asString()))
                                           .arg(kMaiorMesaOnline)};
                in = importOrder(orders, remote, QStringLiteral("Mesa"), now);
            } catch (const RefusedOrder& e) {
                setAside(r, codeText, e.reason, remote.fingerprint, now);
                continue;
            }
            r.lastKind = QStringLiteral("Mesa");
            rdb.execute(QStringLiteral("update vendadados set campo = :S where codigovenda = :C and "
                                       "(campo is null or campo = :E)"),
                        {{"S", QStringLiteral("*")}, {"C", code}, {"E", QStringLiteral("")}});
            rdb.execute(QStringLiteral("update venda set observacaocomercial = :A, status2 = :M where codigo = :C"),
                        {{"A", kAccepted}, {"M", QStringLiteral("Mesa")}, {"C", code}});
            ++r.accepted;
            if (in.fresh) {
                ++r.imported;
                ++r.sounds;
            }
            continue;
        }
        // Reopened by the service: its new items, and what it asks for. Read
        // again first: another station may have answered it meanwhile.
        Dataset again(&rdb);
        again.open(QStringLiteral("select status2 from venda where codigo = :C and observacaocomercial = :W"),
                   {{"C", code}, {"W", kWaiting}});
        if (again.isEmpty() || again[QStringLiteral("status2")].asString() != remoteStatus) continue;
        RemoteOrder remote;
        const QString unread = readOrderOrWhy(orders, true, true, remote);
        if (stillSetAside(db, codeText, remote.fingerprint)) continue;
        if (!unread.isEmpty()) {
            setAside(r, codeText, unread, remote.fingerprint, now);
            continue;
        }
        Dataset& items = *remote.items;
        QString localStatus;
        if (remoteStatus == QLatin1String("Remoto"))
            localStatus = QStringLiteral("Remoto");
        else if (remoteStatus == QLatin1String("Remoto - fechar"))
            localStatus = QStringLiteral("Remoto - Fechar");
        try {
            takeIn(db, [&] {
                // Read again under its lock: a sale done with here (paid,
                // cancelled, with its note) is never changed again.
                const std::optional<QString> status = lockSale(db, sale);
                if (status && isFinishedSale(*status))
                    throw RefusedOrder{QStringLiteral("a venda %1 dessa mesa já foi encerrada aqui (%2) e o Zarpo "
                                                      "a reabriu com novos itens; lance-os numa venda nova ou "
                                                      "recuse-os no Zarpo")
                                           .arg(sale)
                                           .arg(quoted(*status))};
                copyItems(db, items, sale, true, now);
                if (!localStatus.isEmpty())
                    db.execute(QStringLiteral("update Venda set Status2 = :S where Codigo = :C"),
                               {{"S", localStatus}, {"C", sale}});
                clearSetAside(db, codeText);
            });
        } catch (const RefusedOrder& e) {
            // None of the new round is taken; the service keeps asking.
            setAside(r, codeText, e.reason, remote.fingerprint, now);
            continue;
        }
        r.lastKind = QStringLiteral("Mesa");
        for (items.first(); !items.eof(); items.next())
            rdb.execute(QStringLiteral("update vendadados set campo = :S where codigoitem = :I"),
                        {{"S", QStringLiteral("*")}, {"I", items[QStringLiteral("codigoitem")].value()}});
        rdb.execute(QStringLiteral("update venda set status2 = :M where codigo = :C"),
                    {{"M", QStringLiteral("Mesa")}, {"C", code}});
        ++r.reopened;
    }
}

void OnlineLink::readOrder(Dataset& order, bool table, bool newItemsOnly, RemoteOrder& out) {
    Database& rdb = *remote_;
    // What the service holds for the order, as a whole, every column as the
    // text of its value: a change there (a text shortened, an item or a
    // price mended) makes another fingerprint. Made as the order is read:
    // an order that cannot be read whole is set aside under what was read.
    // Its content, the order's own columns alone (what a sale takes in), is
    // the same however the service marks the order (accepted, items sent).
    QCryptographicHash h(QCryptographicHash::Sha256), own(QCryptographicHash::Sha256);
    auto row = [&](Dataset& d, const QString& table) {
        for (int i = 0; i < d.fieldCount(); ++i) {
            const QVariant v = d.field(i).value();
            const QString name = d.fieldDef(i).name;
            const QByteArray value = QByteArray(v.isNull() ? "\x01" : "\x02") + onlineValueText(v).toUtf8() + '\x1f';
            h.addData(name.toUtf8());
            h.addData(value);
            if (onlineOrderColumn(table, name)) {
                own.addData(name.toLower().toUtf8());
                own.addData(value);
            }
        }
        h.addData(QByteArrayView("\x1e", 1));
        own.addData(QByteArrayView("\x1e", 1));
        out.fingerprint = QString::fromLatin1(h.result().toHex());
        out.content = QString::fromLatin1(own.result().toHex());
    };
    row(order, QStringLiteral("Venda"));
    const QVariant code = order[QStringLiteral("codigo")].value();
    out.items = std::make_unique<Dataset>(&rdb);
    if (newItemsOnly)
        out.items->open(QStringLiteral("select * from vendadados where codigovenda = :C and (campo is null or "
                                       "campo = :E) order by codigoitem"),
                        {{"C", code}, {"E", QStringLiteral("")}});
    else
        out.items->open(QStringLiteral("select * from vendadados where codigovenda = :C order by codigoitem"),
                        {{"C", code}});
    for (out.items->first(); !out.items->eof(); out.items->next()) row(*out.items, QStringLiteral("VendaDados"));
    const QString name = order[QStringLiteral("cliente")].asString();
    if (!table && !name.trimmed().isEmpty() && name.trimmed().compare(kConsumer, Qt::CaseInsensitive) != 0) {
        // The customer is looked up by values of the order: each is one a
        // statement can take.
        const QVariant id = order[QStringLiteral("codcli")].value();
        if (name.contains(QChar(u'\0'))) throw TextWithNul(QStringLiteral("Venda"), QStringLiteral("Cliente"));
        if (onlineValueText(id).contains(QChar(u'\0')))
            throw TextWithNul(QStringLiteral("Venda"), QStringLiteral("CodCli"));
        out.customer = std::make_unique<Dataset>(&rdb);
        out.customer->open(QStringLiteral("select * from cli_fornec where id = :I"), {{"I", id}});
        if (out.customer->isEmpty())
            out.customer->open(QStringLiteral("select * from cli_fornec where nome = :N order by id"), {{"N", name}});
        if (out.customer->isEmpty())
            out.customer.reset();
        else
            row(*out.customer, QStringLiteral("Cli_fornec"));
    }
}

QString OnlineLink::readOrderOrWhy(Dataset& order, bool table, bool newItemsOnly, RemoteOrder& out) {
    try {
        readOrder(order, table, newItemsOnly, out);
    } catch (const RefusedValue& e) {
        return refusedValueReason(e);
    } catch (const DbError& e) {
        // A value of the order the service's own database refuses back.
        if (e.kind() == DbError::Kind::Conversion) return e.message();
        throw;
    }
    return {};
}

OnlineLink::Imported OnlineLink::importOrder(Dataset& order, RemoteOrder& remote, const QString& kind,
                                             const QDateTime& now) {
    Database& db = *local_;
    const QVariant code = order[QStringLiteral("codigo")].value();
    const QString codeText = code.toString().trimmed();
    const bool table = kind == QLatin1String("Mesa");
    Dataset& items = *remote.items;
    // A table order's number is the table's, opened again by the service
    // with new rounds: it names one order (no content to tell another by).
    const QString content = table ? QString() : remote.content;

    Imported in;
    auto work = [&] {
        in = {};
        QString key;
        if (const qint64 known = importedSale(db, code, content, &key)) {
            in.sale = known;
            return;
        }
        // Claims the order first: a station polling at the same time waits
        // here for this transaction and then finds the order taken. A
        // number the service used again names another order: a new sale.
        claim(db, key, 0, kind, now, content);
        in.customer = takeOverCustomer(remote.customer.get());
        const QString place = table ? QStringLiteral("Remoto") : kind;
        // The sale's own columns are the shop's; the customer is the one
        // taken over here (the service's id names none of the shop's).
        ColumnValues fixed{{QStringLiteral("Status"), QStringLiteral("Aberta")},
                           {QStringLiteral("Data"), now},
                           {QStringLiteral("Status2"), place},
                           {QStringLiteral("StatusEntrega"), QStringLiteral("Em preparo")},
                           {QStringLiteral("ObservacaoComercial"), table ? codeText : QStringLiteral("ZARPO")},
                           {QStringLiteral("FinanceiroLiberado"), QStringLiteral("Sim")},
                           {QStringLiteral("ComercialLiberado"), QStringLiteral("Sim")},
                           {QStringLiteral("CFOP"), QStringLiteral("5102")},
                           {QStringLiteral("HoraEntrada"), timeText(now)},
                           {QStringLiteral("PrevisaoSaida"), timeText(now.addSecs(40 * 60))},
                           {QStringLiteral("CodCli"), in.customer ? QVariant(in.customer) : QVariant()}};
        if (table) {
            // The table number the table screens read (checked by the caller).
            const qint64 mesa = onlineTableNumber(order[QStringLiteral("valor5")].asDouble()).value_or(0);
            const QString number = QString::number(mesa);
            fixed.push_back({QStringLiteral("Valor5"), mesa});
            if (order[QStringLiteral("mesa")].asString().trimmed().isEmpty())
                fixed.push_back({QStringLiteral("Mesa"), number});
            fixed.push_back({QStringLiteral("Comanda"), number});
        }
        in.sale = db.insert(QStringLiteral("Venda"), copyRecordFields(order, db, QStringLiteral("Venda"), fixed))
                      .toLongLong();
        db.execute(QStringLiteral("update PedidosImportados set Venda = :V where Chave = :K"),
                   {{"V", in.sale}, {"K", key}});
        copyItems(db, items, in.sale, table, now);
        clearSetAside(db, codeText);
        in.fresh = true;
    };
    try {
        takeIn(db, work);
    } catch (const DbError& e) {
        // Another station claimed the order between our look and our claim.
        if (e.kind() != DbError::Kind::UniqueViolation) throw;
        in = {};
        in.sale = importedSale(db, code, content);
        if (in.sale == 0) throw;
    }
    return in;
}

qint64 OnlineLink::takeOverCustomer(Dataset* remote) {
    if (!remote) return 0;
    Database& db = *local_;
    const Dialect& d = db.dialect();
    // An empty text, never a null one: a null would be bound as NULL.
    auto text = [&](const char* field) {
        const int i = remote->fieldIndex(QString::fromLatin1(field));
        const QString v = i < 0 ? QString() : remote->field(i).asString();
        return v.isNull() ? QStringLiteral("") : v;
    };
    const QString cpf = d.name(QStringLiteral("CPF-CNPJ"));
    const QVariant found = db.scalar(
        d.limitRows(QStringLiteral("select ID from Cli_fornec where coalesce(Nome, '') = :N and "
                                   "coalesce(Fone1, '') = :F and coalesce(Celular, '') = :C and "
                                   "coalesce(%1, '') = :D order by ID")
                        .arg(cpf),
                    1),
        {{"N", text("nome")}, {"F", text("fone1")}, {"C", text("celular")}, {"D", text("cpf-cnpj")}});
    if (found.isValid() && !found.isNull()) return found.toLongLong();
    return db.insert(QStringLiteral("Cli_fornec"), copyRecordFields(*remote, db, QStringLiteral("Cli_fornec")))
        .toLongLong();
}

void OnlineLink::setAside(PollReport& r, const QString& code, const QString& reason, const QString& fingerprint,
                          const QDateTime& now) {
    const SetAsideOrder o{code, reason, now};
    if (setAsideOrder(*local_, o, fingerprint)) r.setAsideNow.push_back(o);
}

void OnlineLink::acceptOrder(const QVariant& code) {
    // Only an order still waiting is accepted: a second station, or a poll
    // that finds an order it took in before the service went away, changes
    // nothing more.
    remote_->execute(QStringLiteral("update venda set observacaocomercial = :A where codigo = :C and "
                                    "observacaocomercial = :W"),
                     {{"A", kAccepted}, {"C", code}, {"W", kWaiting}});
}

bool namesOnlineOrder(const QString& observacaoComercial) {
    const QString mark = observacaoComercial.trimmed();
    return !mark.isEmpty() && mark != QLatin1String("ZARPO") && mark != QLatin1String("MESA");
}

bool noteInvoiceDue(Database& db, qint64 sale) {
    const QString mark = db.scalar(QStringLiteral("select ObservacaoComercial from Venda where Codigo = :C"),
                                   {{"C", sale}})
                             .toString()
                             .trimmed();
    if (!namesOnlineOrder(mark)) return false;
    // Noted first: whatever happens to the service, the mark is not lost.
    const QString key = QStringLiteral("F") + mark;
    runTransaction(db, [&] {
        if (db.execute(QStringLiteral("update PedidosImportados set Faturar = :P, Venda = :V where Chave = :K"),
                       {{"P", QStringLiteral("Pendente")}, {"V", sale}, {"K", key}}) == 0)
            db.insert(QStringLiteral("PedidosImportados"), {{QStringLiteral("Chave"), key},
                                                            {QStringLiteral("Venda"), sale},
                                                            {QStringLiteral("Tipo"), QStringLiteral("Faturar")},
                                                            {QStringLiteral("Data"), zv::currentDateTime()},
                                                            {QStringLiteral("Faturar"), QStringLiteral("Pendente")}});
    });
    return true;
}

void OnlineLink::markInvoiced(qint64 sale) {
    if (noteInvoiceDue(*local_, sale)) sendInvoices();
}

void OnlineLink::sendInvoices() {
    if (!on_) return;
    try {
        connectRemote();
        retryInvoices();
    } catch (const DbError&) {
        dropRemote();
        throw;
    }
}

int OnlineLink::retryInvoices() {
    Database& db = *local_;
    Dataset pending(local_.get());
    pending.open(QStringLiteral("select Chave from PedidosImportados where Faturar = :P order by Chave"),
                 {{"P", QStringLiteral("Pendente")}});
    int done = 0;
    for (pending.first(); !pending.eof(); pending.next()) {
        const QString key = pending[QStringLiteral("Chave")].asString();
        remote_->execute(QStringLiteral("update venda set status = :S where codigo = :C"),
                         {{"S", QStringLiteral("Faturada")}, {"C", remoteCode(key.mid(1))}});
        db.execute(QStringLiteral("update PedidosImportados set Faturar = :F where Chave = :K"),
                   {{"F", QStringLiteral("Feito")}, {"K", key}});
        ++done;
    }
    return done;
}

// ------------------------------------------------------------- app orders

void giveItemsTheirProducts(Database& db, qint64 sale) {
    std::vector<std::pair<qint64, QString>> items;
    QSqlQuery q = db.run(QStringLiteral("select CodigoItem, CodigoProduto from VendaDados where CodigoVenda = :PAR1 "
                                        "order by CodigoItem"),
                         {{"PAR1", sale}});
    while (q.next()) items.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
    q.finish();
    for (const auto& [item, code] : items) {
        if (productWithIndex(db, code)) continue;
        const QVariant product = orderItemProduct(db, code);
        if (product.isValid())
            db.execute(QStringLiteral("update VendaDados set CodigoProduto = :P where CodigoItem = :I"),
                       {{"P", product.toString()}, {"I", item}});
    }
}

AppOrdersReport appOrdersTick(Database& db, const TicketStation& station, bool printMobile,
                              const std::function<void(qint64 sale)>& printBill) {
    AppOrdersReport out;
    Dataset orders(&db);
    try {
        orders.open(QStringLiteral("select Codigo, Status2, Mesa, Valor5, DescontoReal, DescontoCento, Valor12 "
                                   "from Venda where Status2 in (:R, :F) order by Codigo"),
                    {{"R", QStringLiteral("Remoto")}, {"F", QStringLiteral("Remoto - Fechar")}});
    } catch (const DbError&) {
        return out;
    }
    for (orders.first(); !orders.eof(); orders.next()) {
        const qint64 code = orders[QStringLiteral("Codigo")].asInt64();
        const QString status = orders[QStringLiteral("Status2")].asString();
        try {
            giveItemsTheirProducts(db, code);
            const Currency items =
                Dialect::readDecimal(db.scalar(QStringLiteral("select sum(ValorTotal) from VendaDados "
                                                              "where CodigoVenda = :PAR1"),
                                               {{"PAR1", code}}))
                    .orZero();
            const Currency percent = orders[QStringLiteral("DescontoCento")].asCurrency();
            Currency total = items - orders[QStringLiteral("DescontoReal")].asCurrency() -
                             orders[QStringLiteral("Valor12")].asCurrency() - items * percent / Currency(100);
            total = total.rounded(2) - tabAdvances(db, code);
            db.execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :C"),
                       {{"T", QVariant::fromValue(total)}, {"C", code}});
        } catch (const std::exception&) {
            return out;  // the rest waits for the next tick
        }
        // This station takes the request; another one finds it handled.
        if (db.execute(QStringLiteral("update Venda set Status2 = :M where Codigo = :C and Status2 = :S"),
                       {{"M", QStringLiteral("Mesa")}, {"C", code}, {"S", status}}) != 1)
            continue;
        if (status == QLatin1String("Remoto - Fechar")) {
            try {
                printBill(code);
            } catch (...) {
                db.execute(QStringLiteral("update Venda set Status2 = :S where Codigo = :C and Status2 = :M"),
                           {{"S", status}, {"C", code}, {"M", QStringLiteral("Mesa")}});
                throw;
            }
            ++out.bills;
            continue;
        }
        if (orders[QStringLiteral("Valor5")].asDouble() < 1) {
            bool ok = false;
            const qint64 n = orders[QStringLiteral("Mesa")].asString().trimmed().toLongLong(&ok);
            if (ok)
                try {
                    db.execute(QStringLiteral("update Venda set Valor5 = :N where Codigo = :C"),
                               {{"N", n}, {"C", code}});
                } catch (const DbError&) {
                }
        }
        if (printMobile)
            for (int printer = 1; printer <= 3; ++printer) try {
                    printAppOrderTicket(db, code, printer, station);
                } catch (const std::exception&) {
                    // The items stay unprinted for the reprint; the other printers still print.
                }
        ++out.sent;
    }
    return out;
}

void printOnlineDeliveryCopy(Database& db, qint64 sale, qint64 customer, const TicketStation& station) {
    const TicketSale s = loadTicketSale(db, sale);
    qint64 id = customer;
    if (id == 0)
        id = db.scalar(db.dialect().limitRows(QStringLiteral("select ID from Cli_fornec where Nome = :N or "
                                                             "RazaoSocial = :N order by ID"),
                                              1),
                       {{"N", s.cliente}})
                 .toLongLong();
    const TicketCustomer c = loadTicketCustomer(db, id);
    const std::vector<TicketItem> items = loadTicketItems(db, sale, ItemScope::All);
    selectReportPrinter(station.ticketPrinter);
    printReport(onlineDeliveryForm(loadShopLines(db), s, c, items, station.clock()));
}

// ------------------------------------------------------------- iFood

void loadIfoodOrders(Dataset& list) {
    list.open(QStringLiteral("select * from Venda where Status2 = :I and Status3 is null order by Codigo"),
              {{"I", QStringLiteral("IFOOD")}});
}

bool deleteIfoodOrder(Database& db, qint64 sale, const QString& user) {
    bool deleted = false;
    runTransaction(db, [&] {
        deleted = false;
        // Under the sale's lock: still a listed iFood order nobody paid.
        const std::optional<QString> status = lockSale(db, sale);
        if (!status || isFinishedSale(*status)) return;
        if (db.scalar(QStringLiteral("select count(*) from Venda where Codigo = :PAR1 and Status2 = :I and "
                                     "Status3 is null"),
                      {{"PAR1", sale}, {"I", QStringLiteral("IFOOD")}})
                .toLongLong() != 1)
            return;
        refuseHeldMoney(db, sale, QStringLiteral("O pedido %1").arg(sale));
        removeOrderRows(db, sale, user);
        deleted = true;
    });
    return deleted;
}

}  // namespace zv::orders
