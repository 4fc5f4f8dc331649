#include "payment/cash_closing.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <utility>

#include "books/sale_ledger.h"
#include "payment/cash_register.h"
#include "platform/clock.h"
#include "platform/core/date_words.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/fit_to_column.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"
#include "station/station_settings.h"

namespace zv {

namespace {

// The closing asks the password of the operator whose register it closes.
const QString kOwnPassword = QStringLiteral("Sua senha (do operador deste caixa) para fechar o caixa");

// "Fechamento" as its seven-character column has always held it.
const QString kClosingLine = QStringLiteral("Fechame");
const QString kPix = QStringLiteral("04");

// The marker files of a closing and the opening files it removes.
const QString kClosingFile = QStringLiteral("Fechamento.txt");
const QStringList kOpeningFiles = {QStringLiteral("Abertura.txt"), QStringLiteral("AberturaData.txt")};

// The user names whose closing is the administrative one (the period's
// sales as they are, announced as such).
bool administrativeName(const QString& user) {
    static const QStringList names = {QStringLiteral("Administrador"), QStringLiteral("administrador"),
                                      QStringLiteral("ADMINISTRADOR"), QStringLiteral("aDMINISTRADOR")};
    return names.contains(user);
}

// "v.CFOP in ('5101', ...)": the codes are the program's own constants.
// The finished-sale condition of a query that finds the sales by their date:
// on SQLite the "+" keeps the planner off the status index, through which
// it would visit every finished sale the shop ever made.
QString finishedByDate(const Dialect& d, const QString& alias) {
    const QString condition = finishedSaleCondition(alias);
    return d.engine() == Engine::SQLite ? QLatin1Char('+') + condition : condition;
}

QString cfopList(const QString& column) {
    return column + QStringLiteral(" in ('") + closingCfops().join(QStringLiteral("', '")) +
           QStringLiteral("')");
}

// Writes a one-line station file; a failure is reported with `warning` and
// the run goes on.
void writeMarker(const QString& name, const QString& warning) {
    try {
        station::writeValue(name, shortDate(zv::currentDate()) + QLatin1Char('\n'));
    } catch (const station::StationFileError&) {
        dialogs::warning(warning);
    }
}

void removeOpeningFiles() {
    for (const QString& f : kOpeningFiles) station::removeFlag(f);
}

// Whose password `typed` is, for closing `user`'s register: the operator's
// own, else the first administrator's (by user name). Another operator's
// password closes nothing.
std::optional<UserRecord> closingApprover(Database& db, const QString& user, const QString& typed) {
    if (typed.isEmpty()) return std::nullopt;
    Dataset users(&db, QStringLiteral("Usuarios"));
    users.open(QStringLiteral("select * from Cad_usu order by Usuario"));
    if (users.locate(QStringLiteral("Usuario"), user) &&
        passwordMatches(typed, users["SenhaHash"].asString(), users["Senha"].asString()))
        return userRecordOf(users);
    for (users.first(); !users.eof(); users.next())
        if (users["Tipo"].asString() == QStringLiteral("Administrador") &&
            passwordMatches(typed, users["SenhaHash"].asString(), users["Senha"].asString()))
            return userRecordOf(users);
    return std::nullopt;
}

// The float left in the drawer for the next day, asked in "Valor do saldo"
// until the text is an amount (Cancel keeps the box's "0,00").
Currency askNextFloat() {
    return dialogs::amount(QStringLiteral("Valor do saldo"),
                           QStringLiteral("Digite o valor final para lastro no próximo dia"), QStringLiteral("0,00"),
                           QStringLiteral("O lastro para o próximo dia"))
        .value_or(Currency());
}

// Closes the register row with the float left for the next day. A failure
// to save it is reported with `failure` and leaves the row as it was.
bool closeRegisterRow(const QString& failure) {
    const Currency next = askNextFloat();
    Dataset& reg = DM1->TabAberturaCaixa;
    try {
        reg.edit();
        reg["DataFechamento"].setDateTime(zv::currentDateTime());
        reg["Status"].setString(QStringLiteral("Fechado"));
        reg["SaldoFinal"].setCurrency(next);
        reg.post();
        return true;
    } catch (const DbError& e) {
        if (reg.isEditing()) reg.cancel();
        // A close the books refuse says why, for the operator to mend it.
        dialogs::warning(e.kind() == DbError::Kind::Refused ? failure + QLatin1Char('\n') + e.message() : failure);
        return false;
    } catch (const std::exception&) {
        if (reg.isEditing()) reg.cancel();
        dialogs::warning(failure);
        return false;
    }
}

Currency decimalOf(const QVariant& raw) { return Dialect::readDecimal(raw).orZero(); }

}  // namespace

std::optional<int> cashLineOf(Dataset& lines) {
    int row = 0;
    for (lines.first(); !lines.eof(); lines.next(), ++row)
        if (isCashMethod(lines["FormaPGTO"].asString())) return row;
    return std::nullopt;
}

Currency expectedOnLine(Currency recorded, bool drawer, Currency openingFloat, Currency withdrawals) {
    return drawer ? recorded + openingFloat - withdrawals : recorded;
}

const QStringList& closingCfops() {
    static const QStringList codes = [] {
        const char* const tails[] = {"101", "102", "103", "104", "105", "106", "109", "110", "111",
                                     "112", "113", "114", "115", "116", "117", "118", "119", "120",
                                     "122", "123", "401", "402", "403", "404", "405", "551"};
        QStringList out;
        for (const char* first : {"5", "6"})
            for (const char* tail : tails) out << QString::fromLatin1(first) + QString::fromLatin1(tail);
        return out;
    }();
    return codes;
}

QString closingSalesFilter(const Dialect& d, Params& params, const QString& user,
                           const ClosingPeriod& period) {
    params.set(QStringLiteral("cfUser"), escapeLike(user));  // the whole name, taken literally
    params.set(QStringLiteral("cfStart"), period.start);
    params.set(QStringLiteral("cfEnd"), period.end);
    return QStringLiteral("%1 and %2 and v.Data >= :cfStart and v.Data <= :cfEnd and %3")
        .arg(finishedByDate(d, QStringLiteral("v")),
             d.likeFolded(QStringLiteral("v.QuemAtende"), QStringLiteral(":cfUser")),
             cfopList(QStringLiteral("v.CFOP")));
}

QString shortDate(const QDate& day) { return day.toString(QStringLiteral("dd/MM/yyyy")); }

QString fileNamePart(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && !QStringLiteral("/\\:*?\"<>|").contains(c)) out += c;
    // Nothing that reads as the folder itself or its parent.
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    return out;
}

QString dayMarkerName(const QDate& day, const QString& user) {
    return QString::fromStdString(DataPorExtenso(day.year(), day.month(), day.day())) + fileNamePart(user) +
           QStringLiteral("fe.txt");
}

QString closingReportPath(const QDate& day, const QString& user, bool simplified) {
    const QString date = shortDate(day);
    QString digits = date;
    digits.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    return QDir(stationDir())
        .filePath(QStringLiteral("Fechamentos/Fechamento") + date.left(2) + QLatin1Char('(') + digits +
                  QLatin1Char('-') + fileNamePart(user) +
                  (simplified ? QStringLiteral(")SIMPLIFICADO.pdf") : QStringLiteral(").pdf")));
}

// ---------------------------------------------------------- closing period

QStringList openOrders(Database& db) {
    QStringList out;
    QSqlQuery q =
        db.run(QStringLiteral("select Codigo, Status, Status2, Mesa, Cliente, TotalGeral from Venda "
                              "where Status in (:A, :E) order by Codigo"),
               {{"A", QStringLiteral("Aberta")}, {"E", QStringLiteral("Enviada")}});
    while (q.next()) {
        const QString place = q.value(2).toString();
        const QString table = q.value(3).toString().trimmed();
        QString what = place.isEmpty() ? QStringLiteral("Pedido") : place;
        if (!table.isEmpty()) what += QLatin1Char(' ') + table;
        out << QStringLiteral("%1 - venda %2 - %3 - %4 (%5)")
                   .arg(what)
                   .arg(q.value(0).toLongLong())
                   .arg(q.value(4).toString().trimmed(), moneyText(decimalOf(q.value(5))),
                        q.value(1).toString());
    }
    db.checkFetched(q, QStringLiteral("pedidos em aberto"));
    return out;
}

QString openOrdersWarning(const QStringList& orders) {
    constexpr int kShown = 20;
    QStringList lines = orders.mid(0, kShown);
    if (orders.size() > kShown) lines << QStringLiteral("... e mais %1").arg(orders.size() - kShown);
    return QStringLiteral(
               "Atenção: há %1 ainda em aberto. %2 neste fechamento, pois ainda não %3 recebid%4; "
               "receba-%5 ou exclua-%5 antes de fechar o caixa se %6 deste turno.\n\n")
               .arg(orders.size() == 1 ? QStringLiteral("um pedido") : QStringLiteral("%1 pedidos").arg(orders.size()),
                    orders.size() == 1 ? QStringLiteral("Ele não entra") : QStringLiteral("Eles não entram"),
                    orders.size() == 1 ? QStringLiteral("foi") : QStringLiteral("foram"),
                    orders.size() == 1 ? QStringLiteral("o") : QStringLiteral("os"),
                    orders.size() == 1 ? QStringLiteral("o") : QStringLiteral("os"),
                    orders.size() == 1 ? QStringLiteral("for") : QStringLiteral("forem")) +
           lines.join(QLatin1Char('\n'));
}

namespace {

// On PostgreSQL a step of the closing reads the period's payment rows or
// items as ranges of the index on the sale's code: the period's sales are
// found through their date, their codes taken in runs of consecutive codes
// (a table expression `r`: each run's first and last code), and each run's
// rows are read as one range (a lateral read the planner cannot turn into a
// join). A day's sales are mostly one run; a sale of another day received
// in the period (a tab opened long ago) is a run of its own, so that no
// range spans the codes between them, and no row of a sale the step does not
// count is read. Joined, the planner weighs a day of many sales against its
// statistics and may read every row ever sold in a hash join, or the range
// from the period's first to its last code; read by each sale's code, a day
// of 50,000 sales is 50,000 walks down the index.
//
// The runs are handed on as two arrays unnested side by side: the planner,
// which cannot weigh how many runs a grouping makes, reckons 200 of them
// and so tens of thousands of rows read 200 times over, a cost at which the
// server compiles the statement's expressions to machine code before it
// runs it (its JIT, tens of milliseconds a statement); of an unnested array
// it reckons a few, as a day has.
QString runsOf(const QString& codes) {
    return QStringLiteral("select unnest(array_agg(t.Primeira)) as Primeira, unnest(array_agg(t.Ultima)) as Ultima "
                          "from (select min(s.Codigo) as Primeira, max(s.Codigo) as Ultima from (select c.Codigo, "
                          "c.Codigo - row_number() over (order by c.Codigo) as Trecho from (%1) c) s "
                          "group by s.Trecho) t")
        .arg(codes);
}

// The rows of `table` (alias `alias`, sale's code `key`) within the runs `r`.
QString rowsOfRuns(const QString& table, const QString& alias, const QString& key, const QString& columns,
                   const QString& condition) {
    return QStringLiteral("r cross join lateral (select %4 from %1 %2 where %2.%3 between r.Primeira and "
                          "r.Ultima%5 offset 0) %2")
        .arg(table, alias, key, columns, condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition);
}

// The payment rows that hold money within the runs `r` (alias p), from the
// index of those rows alone (its key, kMoneyRowCode, is in no other index).
QString moneyRowsOfRuns(const QString& columns, const QString& condition = {}) {
    return QStringLiteral("r cross join lateral (select %1 from pagamentos p where %2 between r.Primeira and "
                          "r.Ultima and p.Valor <> 0%3 offset 0) p")
        .arg(columns,
             QString::fromLatin1(kMoneyRowCode).replace(QStringLiteral("NumVenda"), QStringLiteral("p.NumVenda")),
             condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition);
}

// The closing's sales of the period on PostgreSQL, as the first table
// expressions of a statement: `d` the period's sales, whoever made them;
// `g` the operator's names as those sales hold them, with how many and
// their discounts; `r` the runs of their codes.
//
// The folded comparison of the operator's name costs more than all the rest
// of a sale's conditions, and the planner, which cannot weigh it, reckons it
// picks a handful of a day's 50,000 sales (and sorts their 350,000 payment
// rows on disk): the period's sales are grouped by name and each name is
// compared once (`offset 0` keeps the comparison out of the grouped rows),
// and the sales are then picked by the names found. The period's sales are
// read once a statement (`materialized`).
QString closingSalesWith(const Dialect& d, Params& params, const QString& user, const ClosingPeriod& period,
                         bool recursive = false);

// The closing's sales of the period as a step of the closing finds them:
// how many and their discounts, and, when asked with them, what they
// received (the payment rows that hold money), so that the step compares
// the period's sales once, not once for their count and again for their
// payments. On SQLite, where the fold is a function of the program's and
// costs little, every statement compares each sale's name.
struct ClosingSales {
    int count = 0;
    Currency discounts;
    std::optional<Currency> received;  // when asked with them
};

// The period's sales the closing counts, whoever made them (on Venda v).
QString periodSalesFilter(const Dialect& d, Params& params, const ClosingPeriod& period) {
    params.set(QStringLiteral("cfStart"), period.start);
    params.set(QStringLiteral("cfEnd"), period.end);
    return QStringLiteral("%1 and v.Data >= :cfStart and v.Data <= :cfEnd and %2")
        .arg(finishedByDate(d, QStringLiteral("v")), cfopList(QStringLiteral("v.CFOP")));
}

QString closingSalesWith(const Dialect& d, Params& params, const QString& user, const ClosingPeriod& period,
                         bool recursive) {
    const QString filter = periodSalesFilter(d, params, period);
    params.set(QStringLiteral("cfUser"), escapeLike(user));  // the whole name, taken literally
    return (recursive ? QStringLiteral("with recursive ") : QStringLiteral("with ")) +
           QStringLiteral("d as materialized (select v.Codigo, v.QuemAtende, v.DescontoReal from Venda v "
                          "where %1), "
                          "g as materialized (select g.QuemAtende, g.Vendas, g.Descontos from (select d.QuemAtende, "
                          "count(*) as Vendas, sum(d.DescontoReal) as Descontos from d group by d.QuemAtende "
                          "offset 0) g where %2), "
                          "r as (%3) ")
        .arg(filter, d.likeFolded(QStringLiteral("g.QuemAtende"), QStringLiteral(":cfUser")),
             runsOf(QStringLiteral("select d.Codigo from d where d.QuemAtende in (select g.QuemAtende from g)")));
}

ClosingSales closingSales(Database& db, const QString& user, const ClosingPeriod& period, bool received = false) {
    ClosingSales out;
    Params params;
    QString statement;
    if (db.engine() == Engine::PostgreSQL) {
        statement = closingSalesWith(db.dialect(), params, user, period) +
                    QStringLiteral("select (select sum(g.Vendas) from g), (select sum(g.Descontos) from g)");
        if (received)
            statement +=
                QStringLiteral(", (select sum(p.Valor) from %1)").arg(moneyRowsOfRuns(QStringLiteral("p.Valor")));
    } else {
        const QString filter = closingSalesFilter(db.dialect(), params, user, period);
        statement = QStringLiteral("select count(*), sum(v.DescontoReal)%2 from Venda v where %1")
                        .arg(filter, received ? QStringLiteral(", sum((select sum(p.Valor) from pagamentos p where "
                                                               "p.NumVenda = v.Codigo and p.Valor <> 0))")
                                              : QString());
    }
    QSqlQuery q = db.run(statement, params);
    if (q.next()) {
        out.count = static_cast<int>(q.value(0).toLongLong());
        out.discounts = decimalOf(q.value(1));
        if (received) out.received = decimalOf(q.value(2));
    }
    db.checkFetched(q, QStringLiteral("vendas do período"));
    return out;
}

// What the sales `found` received, all methods together (the sum of
// paymentSums' totals, read without grouping them; the rows of 0 add
// nothing, and most of a sale's rows are 0).
Currency paymentTotal(Database& db, const ClosingSales& found, const QString& user, const ClosingPeriod& period) {
    if (found.received) return *found.received;
    if (found.count == 0) return Currency();
    Params params;
    const QString filter = closingSalesFilter(db.dialect(), params, user, period);
    return decimalOf(db.scalar(QStringLiteral("select sum(p.Valor) from pagamentos p join Venda v on "
                                              "p.NumVenda = v.Codigo where %1 and p.Valor <> 0")
                                   .arg(filter),
                               params));
}

// SQLite: the groups of the statement's zv_group_sums(...), each its keys
// and its sum as values read from the database (text, number or null).
std::vector<QVariantList> groupSums(Database& db, const QString& statement, const Params& params,
                                    const QString& what) {
    const QByteArray text = db.scalar(statement, params).toString().toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isArray())
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("A leitura %1 falhou: o banco de dados deu uma resposta que não se lê. "
                                     "Tente de novo; se continuar, chame o suporte.")
                          .arg(what),
                      statement + QStringLiteral(": ") + error.errorString());
    std::vector<QVariantList> out;
    for (const QJsonValue& row : doc.array()) {
        QVariantList values;
        // A number as the database gave it: an integer (qint64) or a real.
        for (const QJsonValue& v : row.toArray())
            values << (v.isString() || v.isDouble() ? v.toVariant() : QVariant());
        out.push_back(values);
    }
    return out;
}

// SQLite's order of two values of a column (its BINARY collation): null
// first, then numbers by their value, then texts by their bytes. Below 0
// when `a` comes first, 0 when they are equal.
int sqliteCompare(const QVariant& a, const QVariant& b) {
    const auto kind = [](const QVariant& v) {
        return v.isNull() ? 0 : v.typeId() == QMetaType::QString ? 2 : 1;
    };
    const int ka = kind(a), kb = kind(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    if (ka == 0) return 0;
    if (ka == 2) return a.toString().toUtf8().compare(b.toString().toUtf8());
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

// The order of groups by their first `keys` values, as GROUP BY gives them.
bool byKeys(const QVariantList& a, const QVariantList& b, int keys) {
    for (int i = 0; i < keys; ++i)
        if (const int c = sqliteCompare(a[i], b[i])) return c < 0;
    return false;
}

// The sums by method and code of the closing's sales of the period on
// PostgreSQL, as the grouping of their every payment row gives them (each
// method and code the rows hold, in their order, with their total), read
// without the rows of 0: a sale has a payment row for every method and most
// of them are 0, so that the day's rows that hold money are a sixth of its
// rows, read in the runs of sale codes from the index that holds them alone
// (ix_pagamentos_numvenda_valor). A method and code whose rows in the period
// are all 0 (or hold no value) is listed with a total of 0 as before, found
// apart: every method and code the payment rows hold, from the index that
// begins with them (ix_pagamentos_forma_ecf_numvenda), one step of it each
// (`f`, a handful), and each one the rows of money did not list looked for in
// each run of the period's codes, one seek of the same index; so is each
// method's rows of no code (`fm`: a null code sorts after the codes, and the
// steps pass over it). The rows of no method, which no step reaches, are
// read as they are, from the same index (the last part).
QString paymentSumsOnPostgres(const Dialect& d, Params& params, const QString& user, const ClosingPeriod& period) {
    const QString money =
        moneyRowsOfRuns(QStringLiteral("p.FormaPGTO, p.ECF, p.Valor"), QStringLiteral("p.FormaPGTO is not null"));
    const QString noMethod = rowsOfRuns(QStringLiteral("pagamentos"), QStringLiteral("p"), QStringLiteral("NumVenda"),
                                        QStringLiteral("p.FormaPGTO, p.ECF, p.Valor"),
                                        QStringLiteral("p.FormaPGTO is null"));
    // A row of the method and code in some run of the period's codes: the
    // run's range of the index of the method and code, its bounds written
    // as rows of the three, which no other index of the payment rows can
    // take (the planner, reckoning a method's row found at once whichever
    // index it walks, may otherwise walk the run's every row through the
    // index of the sale's code). A method's rows of no code: the same range
    // written column by column, as a null code cannot be compared in a row.
    const QString inRuns = QStringLiteral(
        "exists (select 1 from r where exists (select 1 from pagamentos p where p.FormaPGTO = f.FormaPGTO and "
        "p.ECF = f.ECF and (p.FormaPGTO, p.ECF, p.NumVenda) >= (f.FormaPGTO, f.ECF, r.Primeira) and "
        "(p.FormaPGTO, p.ECF, p.NumVenda) <= (f.FormaPGTO, f.ECF, r.Ultima)))");
    const QString noCodeInRuns = QStringLiteral(
        "exists (select 1 from r where exists (select 1 from pagamentos p where p.FormaPGTO = f.FormaPGTO and "
        "p.ECF is null and p.NumVenda between r.Primeira and r.Ultima))");
    return closingSalesWith(d, params, user, period, true) +
           QStringLiteral(
               ", s as materialized (select p.FormaPGTO, p.ECF, sum(p.Valor) as vtot from %1 group by p.FormaPGTO, "
               "p.ECF), "
               "f (FormaPGTO, ECF) as ((select p.FormaPGTO, p.ECF from pagamentos p where p.FormaPGTO is not null "
               "order by p.FormaPGTO, p.ECF limit 1) union all select x.FormaPGTO, x.ECF from f cross join lateral "
               "(select p.FormaPGTO, p.ECF from pagamentos p where (p.FormaPGTO, p.ECF) > (f.FormaPGTO, f.ECF) "
               "order by p.FormaPGTO, p.ECF limit 1) x), "
               "fm as (select distinct f.FormaPGTO from f) "
               "select s.FormaPGTO, s.ECF, s.vtot from s "
               "union all select f.FormaPGTO, f.ECF, cast(0 as numeric) from f where f.ECF is not null and not "
               "exists (select 1 from s where s.FormaPGTO = f.FormaPGTO and s.ECF = f.ECF) and %3 "
               "union all select f.FormaPGTO, null, cast(0 as numeric) from fm f where not exists (select 1 from s "
               "where s.FormaPGTO = f.FormaPGTO and s.ECF is null) and %4 "
               "union all select p.FormaPGTO, p.ECF, sum(p.Valor) from %2 group by p.FormaPGTO, p.ECF "
               "order by 1, 2")
               .arg(money, noMethod, inRuns, noCodeInRuns);
}

}  // namespace

std::vector<MethodSum> paymentSums(Database& db, const QString& user, const ClosingPeriod& period) {
    Params params;
    std::vector<MethodSum> out;
    if (db.engine() == Engine::SQLite) {
        // A sale has a payment row for every method, most of them 0, and
        // SQLite groups by sorting every row: the rows are summed by method
        // in one pass over the period's sales (zv_group_sums), and only the
        // methods found are put in order. A period without sales gives none.
        const QString filter = closingSalesFilter(db.dialect(), params, user, period);
        std::vector<QVariantList> groups =
            groupSums(db,
                      QStringLiteral("select zv_group_sums(p.Valor, p.FormaPGTO, p.ECF) from pagamentos p "
                                     "join Venda v on p.NumVenda = v.Codigo where %1")
                          .arg(filter),
                      params, QStringLiteral("das somas por forma de pagamento"));
        std::sort(groups.begin(), groups.end(),
                  [](const QVariantList& a, const QVariantList& b) { return byKeys(a, b, 2); });
        for (const QVariantList& g : groups) out.push_back({g[0].toString(), g[1].toString(), decimalOf(g[2])});
        return out;
    }
    // On PostgreSQL the period's sales and their payment rows in one
    // statement (closingSalesWith, paymentSumsOnPostgres).
    const QString statement =
        db.engine() == Engine::PostgreSQL
            ? paymentSumsOnPostgres(db.dialect(), params, user, period)
            : QStringLiteral("select p.FormaPGTO, p.ECF, sum(p.Valor) as vtot from pagamentos p join Venda v on "
                             "p.NumVenda = v.Codigo where %1 group by p.FormaPGTO, p.ECF order by p.FormaPGTO, p.ECF")
                  .arg(closingSalesFilter(db.dialect(), params, user, period));
    Dataset sums(&db, QStringLiteral("Somas"));
    sums.open(statement, params);
    for (sums.first(); !sums.eof(); sums.next())
        out.push_back(
            {sums["FormaPGTO"].asString(), sums["ECF"].asString(), decimalOf(sums["vtot"].value())});
    return out;
}

PeriodSales periodSales(Database& db, const QString& user, const ClosingPeriod& period) {
    const ClosingSales found = closingSales(db, user, period);
    return {found.count, found.discounts};
}

void loadClosingLines(const QString& user, const ClosingPeriod& period) {
    Params p{{"PAR1", user}, {"PAR3", period.start}, {"PAR4", period.end}};
    const QString lines = withdrawalCondition(p, false);
    DM1->FechaCaixa.open(QStringLiteral("select * from FechamentoCaixa where Operador = :PAR1 and %1 and Data >= :PAR3 "
                                        "and Data <= :PAR4 order by ID")
                             .arg(lines),
                         p);
}

void writeClosingLines(const std::vector<MethodSum>& sums, const QString& user,
                       const std::function<void()>& step) {
    Dataset& lines = DM1->FechaCaixa;
    Database& db = *DM1->Database;
    try {
        Transaction tx(db);
        for (lines.first(); !lines.eof(); lines.next()) {
            lines.edit();
            lines["Sistema"].setCurrency(Currency(0));
            lines.post();
        }
        for (const MethodSum& s : sums) {
            if (lines.locate(QStringLiteral("FormaPGTO"), s.method)) {
                lines.edit();
                lines["Sistema"].setCurrency(lines["Sistema"].asCurrency() + s.total);
            } else {
                lines.append();
                lines["FormaPGTO"].setString(s.method);
                lines["Sistema"].setCurrency(s.total);
                lines["Operador"].setString(user);
                lines["Tipo"].setString(kClosingLine);
                lines["Data"].setDateTime(zv::currentDateTime());
            }
            // The PIX amounts are taken as counted: the line's count holds at
            // least the method's PIX amount of the period. A line of an
            // earlier closing of the period already holds that run's PIX
            // amount, so the count is raised to the amount, never increased
            // by it a second time. (There is one PIX group per method.)
            if (s.code == kPix && (lines["Digitado"].isNull() || lines["Digitado"].asCurrency() < s.total))
                lines["Digitado"].setCurrency(s.total);
            lines.post();
            if (step) step();
        }
        tx.commit();
    } catch (...) {
        // The lines as the database still holds them.
        if (lines.isEditing()) lines.cancel();
        lines.requery();
        throw;
    }
    lines.first();
}

bool prepareClosing(const ClosingPeriod& period, const std::function<void()>& gaugeStep) {
    const QString user = loginState().user;
    Database& db = *DM1->Database;
    try {
        const QStringList open = openOrders(db);
        if (!open.isEmpty()) dialogs::warning(openOrdersWarning(open));

        // The operator's own password: another user's closes nothing.
        const DialogAnswer pw = dialogs::password(kOwnPassword);
        if (pw.button != DialogButton::Ok || pw.text.isEmpty()) return false;
        const std::optional<UserRecord> owner = closingApprover(db, user, pw.text);
        const std::optional<UserRecord> anyone = owner ? owner : findApprover(pw.text, db);
        if (!anyone) return false;
        if (anyone->usuario != user) {
            dialogs::error(QStringLiteral("Você deve indicar a senha do usuário da abertura do caixa"));
            return false;
        }

        // The lines of an earlier closing of this period are found by the
        // name they were written with, and recomputed rather than doubled.
        loadClosingLines(user, period);
        if (!DM1->TabFormas.isOpen()) DM1->TabFormas.open();
        if (!dialogs::confirm(
                QStringLiteral("Atenção! ESTA AÇÃO É IRREVERSÍVEL. O SISTEMA NÃO ACEITARÁ VENDAS FUTURAS "
                               "APÓS ESSA AÇÃO. VOCÊ TEM CERTEZA QUE DESEJA CONTINUAR?"))) {
            dialogs::information(QStringLiteral("Processo cancelado"));
            return false;
        }

        writeMarker(kClosingFile,
                    QStringLiteral("O Windows está impedindo o sistema de gravar o arquivo de finalização"));
        Dataset& venda = DM1->Venda;
        if (venda.isOpen() && (!venda.isEmpty() || venda.isEditing())) {
            venda.edit();
            venda["Observacao"].setString(venda["Observacao"].asString() + QLatin1Char(' ') + user +
                                          QStringLiteral(" fechou o caixa"));
            venda.post();
        }
        writeMarker(dayMarkerName(zv::currentDate(), user),
                    QStringLiteral("O Windows está impedindo o sistema de gravar o arquivo de datas"));

        // The sums go straight into the closing screen: how many sales the
        // closing counts is said once, by the run ("Vendas detectadas").
        writeClosingLines(paymentSums(db, user, period), user, gaugeStep);
    } catch (const DbError& e) {
        dialogs::error(e.message());
        return false;
    }
    return true;
}

// ------------------------------------------------------------ closing run

bool rebuildRanking(Database& db, const QString& user, const ClosingPeriod& period) {
    try {
        Transaction tx(db);
        db.execute(QStringLiteral("delete from RankingProd"));
        // The items grouped by description, quantity and total, largest
        // quantity first: one row per group, whatever the number of sales.
        struct Row {
            QVariant description;  // null stays null
            double quantity = 0;
            Currency value;  // the total of the description's first group
        };
        std::vector<Row> rows;
        try {
            QString sales = QStringLiteral("%1 and v.Data >= :PAR1 and v.Data <= :PAR2 and %2 "
                                           "and v.QuemAtende = :PAR3")
                                .arg(cfopList(QStringLiteral("v.CFOP")),
                                     finishedByDate(db.dialect(), QStringLiteral("v")));
            Params params{{"PAR1", period.start}, {"PAR2", period.end}, {"PAR3", user}};
            // The groups, largest quantity first: description, total, quantity.
            std::vector<QVariantList> groups;
            if (db.engine() == Engine::SQLite) {
                // SQLite would sort the period's every item to group them:
                // they are summed in one pass (zv_group_sums) and the groups
                // put in the order the grouped statement gives them, by
                // their keys, then the largest quantity first.
                groups = groupSums(db,
                                   QStringLiteral("select zv_group_sums(d.Quant, d.Descricao, d.Quant, d.ValorTotal) "
                                                  "from VendaDados d join Venda v on d.CodigoVenda = v.Codigo "
                                                  "where %1 and d.ValorTotal > 0")
                                       .arg(sales),
                                   params, QStringLiteral("da soma dos produtos"));
                std::sort(groups.begin(), groups.end(),
                          [](const QVariantList& a, const QVariantList& b) { return byKeys(a, b, 3); });
                std::stable_sort(groups.begin(), groups.end(), [](const QVariantList& a, const QVariantList& b) {
                    return sqliteCompare(a[3], b[3]) > 0;
                });
                for (QVariantList& g : groups) g = {g[0], g[2], g[3]};
            } else {
                // On PostgreSQL the items read in runs of the sales' codes
                // (runsOf).
                const QString rows =
                    db.engine() == Engine::PostgreSQL
                        ? QStringLiteral("with r as (%1) select d.Descricao, d.ValorTotal, sum(d.Quant) as QtdTot "
                                         "from %2 ")
                              .arg(runsOf(QStringLiteral("select v.Codigo from Venda v where %1").arg(sales)),
                                   rowsOfRuns(QStringLiteral("VendaDados"), QStringLiteral("d"),
                                              QStringLiteral("CodigoVenda"),
                                              QStringLiteral("d.Descricao, d.Quant, d.ValorTotal"),
                                              QStringLiteral("d.ValorTotal > 0")))
                        : QStringLiteral("select d.Descricao, d.ValorTotal, sum(d.Quant) as QtdTot from VendaDados d "
                                         "join Venda v on d.CodigoVenda = v.Codigo where %1 and d.ValorTotal > 0 ")
                              .arg(sales);
                QSqlQuery q = db.run(
                    rows + QStringLiteral("group by d.Descricao, d.Quant, d.ValorTotal order by QtdTot desc"), params);
                while (q.next()) groups.push_back({q.value(0), q.value(1), q.value(2)});
                db.checkFetched(q, QStringLiteral("soma dos produtos"));
            }
            // A description's groups add up on its first row.
            QHash<QString, size_t> byDescription;
            std::optional<size_t> nullDescription;
            for (const QVariantList& g : groups) {
                const QVariant& description = g[0];
                const double quantity = g[2].toDouble();
                std::optional<size_t> at;
                if (description.isNull()) {
                    at = nullDescription;
                    if (!at) nullDescription = rows.size();
                } else {
                    const auto it = byDescription.constFind(description.toString());
                    if (it != byDescription.constEnd())
                        at = *it;
                    else
                        byDescription.insert(description.toString(), rows.size());
                }
                if (at) {
                    rows[*at].quantity += quantity;
                } else {
                    rows.push_back({description, quantity, decimalOf(g[1])});
                }
            }
        } catch (const DbError&) {
            dialogs::warning(QStringLiteral("Busca da soma e agrupamento dos produtos falhou."));
            return false;
        }
        std::vector<QVariantList> values;
        values.reserve(rows.size());
        // The ranking's column is shorter than an item's description.
        for (const Row& r : rows)
            values.push_back({r.description.isNull()
                                  ? QVariant()
                                  : fitToColumn(db, QStringLiteral("RankingProd"),
                                                QStringLiteral("Descricao"), r.description.toString()),
                              r.quantity, QVariant::fromValue(r.value)});
        db.insertRows(QStringLiteral("RankingProd"),
                      {QStringLiteral("Descricao"), QStringLiteral("Quant"), QStringLiteral("Valor")},
                      values);
        tx.commit();
    } catch (const DbError&) {
        dialogs::warning(QStringLiteral("Deletar do ranckink produtos falhou."));
        return false;
    }
    return true;
}

std::optional<ClosingResult> runClosing(const ClosingPeriod& period, const QString& mainPrinter,
                                        const ClosingScreenHooks& hooks) {
    const QString user = loginState().user;
    Database& db = *DM1->Database;
    Dataset& lines = DM1->FechaCaixa;
    Dataset& reg = DM1->TabAberturaCaixa;
    ClosingResult r;
    ClosingTotals& t = r.totals;

    if (!lines.isOpen()) lines.open();
    lines.first();
    selectReportPrinter(mainPrinter);
    r.inForce = operatorRecord();
    if (!(r.inForce.isAdministrator() && r.inForce.vendas == QStringLiteral("Sim")) && hooks.cover)
        hooks.cover();

    // The withdrawals of the shift.
    try {
        Dataset rows(&db, QStringLiteral("FechaCaixa"));
        t.withdrawals = -openWithdrawals(rows, user, period.start, period.end.addDays(1));
        for (rows.first(); !rows.eof(); rows.next())
            r.withdrawalRows.emplace_back(rows["FormaPGTO"].asString(), rows["Sistema"].asCurrency());
    } catch (const DbError&) {
        dialogs::warning(QStringLiteral("Seleção do Fecha Caixa falhou."));
        r.withdrawalRows.clear();
        t.withdrawals = Currency();
    }

    if (reg.isOpen() && !reg.isEmpty()) t.openingFloat = reg["Valor"].asCurrency();

    // The differences of every line, all or none: what was counted against
    // what the line expects (expectedOnLine), a line left uncounted short
    // of all it expects, so that the lines' differences add up to the
    // closing's. The drawer's cash is counted with the float in it and
    // without what was withdrawn.
    try {
        Transaction tx(db);
        const std::optional<int> cash = cashLineOf(lines);
        int row = 0;
        for (lines.first(); !lines.eof(); lines.next(), ++row) {
            const Currency expected =
                expectedOnLine(lines["Sistema"].asCurrency(), cash == row, t.openingFloat, t.withdrawals);
            lines.edit();
            lines["Diferenca"].setCurrency(lines["Digitado"].asCurrency() - expected);
            lines.post();
        }
        tx.commit();
    } catch (const DbError&) {
        if (lines.isEditing()) lines.cancel();
        try {
            lines.requery();
        } catch (const DbError&) {
        }
        dialogs::warning(QStringLiteral("Indicação da diferença falhou."));
    }
    // Every line's count, also when the differences could not be saved.
    Currency typed;
    for (lines.first(); !lines.eof(); lines.next()) typed += lines["Digitado"].asCurrency();
    lines.first();
    t.breakdown = QStringLiteral("Dig.: ") + moneyText(typed) + QStringLiteral(" + Sangrias: ") +
                  moneyText(t.withdrawals) + QStringLiteral(" = ") + moneyText(typed + t.withdrawals);
    t.typed = typed + t.withdrawals;

    writeMarker(kClosingFile,
                QStringLiteral("O Windows está impedindo o sistema de gravar o arquivo de finalização"));
    removeOpeningFiles();

    // The sales of the period: what they received (the payments, as the
    // closing lines count them), their discounts and their number, over the
    // closing's own period.
    const bool administrative = administrativeName(user);
    try {
        const ClosingSales found = closingSales(db, user, period, true);
        t.sales = paymentTotal(db, found, user, period);
        t.salesFound = found.count;
        t.discounts = found.discounts;
        if (administrative)
            dialogs::message(QStringLiteral("Fechamento administrativo"));
        else if (t.salesFound > 0)
            dialogs::message(QStringLiteral("Vendas detectadas: ") + QString::number(t.salesFound));
    } catch (const DbError&) {
        dialogs::warning(administrative ? QStringLiteral("Seleção da venda no período falhou.")
                                        : QStringLiteral("Seleção da venda (2) no período falhou."));
    }
    // The register row, first chance: an operator closes it with the own
    // password; an administrator's password leaves it to the second chance.
    if (!r.inForce.isAdministrator()) {
        for (;;) {
            const DialogAnswer pw = dialogs::password(kOwnPassword);
            if (pw.button != DialogButton::Ok)
                return std::nullopt;  // the closing is left; the register stays open
            std::optional<UserRecord> who;
            try {
                who = closingApprover(db, user, pw.text);
            } catch (const DbError& e) {
                dialogs::error(e.message());
                return std::nullopt;
            }
            if (!who) {
                dialogs::error(QStringLiteral("Senha incorreta"));
                continue;
            }
            r.inForce = *who;
            // The register that could not be closed stays open, and the run
            // stops before the reports and the end of the program: the
            // operator may run the closing again.
            if (!who->isAdministrator()) {
                r.registerClosed = closeRegisterRow(
                    QStringLiteral("Edição da Abertura para indicação de saldo final falhou."));
                if (!r.registerClosed) return std::nullopt;
            }
            break;
        }
    }

    if (hooks.show) hooks.show(t);
    removeOpeningFiles();

    if (r.inForce.isAdministrator()) {
        if (dialogs::confirm(QStringLiteral("Deseja buscar os produtos na comanda de fechamento?")))
            r.rankingBuilt = rebuildRanking(db, user, period);
        r.registerClosed = closeRegisterRow(QStringLiteral("Indicação do valor do lastro inicial falhou."));
        if (!r.registerClosed) return std::nullopt;  // as above: open, and the program goes on
    }
    if (reg.isOpen() && !reg.isEmpty()) r.nextFloat = reg["SaldoFinal"].asCurrency();

    try {
        if (hooks.reports) hooks.reports(r);
    } catch (const std::exception&) {
        dialogs::warning(QStringLiteral("Impressão falhou."));
    }
    removeOpeningFiles();
    if (hooks.close) hooks.close();
    return r;
}

}  // namespace zv
