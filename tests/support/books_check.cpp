/*
 * Reads a whole database and gathers one line of text for each accounting rule found broken.
 * Books::run goes through its checks in a fixed order: checkLedger alone fills sales_, the map of
 * sales by code on which the later checks rely, except checkStock, which works from its own
 * queries. A check appends to faults_ and carries on, so one call can report several faults, even
 * for the same sale. booksBalance turns the list into a gtest result, and a std::exception thrown
 * while reading into a failure.
 */
#include "support/books_check.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "books/sale_ledger.h"
#include "books/sale_state.h"
#include "platform/core/currency.h"
#include "platform/db/dialect.h"

using zv::Database;
using zv::SaleBook;
using zv::SaleState;
using zv::Dialect;
using zv::FieldKind;

namespace zvtest {

namespace {

// Any stored amount (decimal, float, text) in cents.
Currency cents(const QVariant& raw) {
    // A null amount counts as zero. A value that normalize does not turn into Currency goes
    // through double, and the rounding then removes the binary noise: 0.30000000000000004 ends as
    // 0.30.
    if (raw.isNull() || !raw.isValid()) return Currency();
    const QVariant v = Dialect::normalize(raw, FieldKind::Decimal);
    if (v.isValid() && v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>().rounded(2);
    return Currency::fromDouble(raw.toDouble()).rounded(2);
}

// An unusable value gives an invalid QDateTime instead of an error, so the callers test isValid()
// on the ends of a period.
QDateTime moment(const QVariant& raw) {
    const QVariant v = Dialect::normalize(raw, FieldKind::DateTime);
    return v.isValid() ? v.toDateTime() : QDateTime();
}

QString money(Currency c) { return QString::fromStdString(c.formatBR(2)); }

QString mapText(const std::map<QString, Currency>& v) {
    QStringList out;
    for (const auto& [m, c] : v) out << m + QLatin1Char(' ') + money(c);
    return QLatin1Char('[') + out.join(QStringLiteral("; ")) + QLatin1Char(']');
}

// A sale as the whole-database rules read it (its money from its book).
struct Sale {
    qint64 code = 0;
    QString status;
    SaleState state = SaleState::Open;
    Currency total;
    QString user;  // QuemAtende
    QDateTime date;
    // Stays 0 for a sale without a note number; checkNumbers skips those when it compares notes
    // with sales.
    qint64 nfce = 0;
    int items = 0;
    // Lines that cancel out (+10 and -10 by one method) leave their key with a zero sum, so
    // empty() means that no line had money, not that the sum is zero.
    std::map<QString, Currency> byMethod;  // every line with money
    Currency paid;
    Currency owed;      // its goods less discounts less the advances taken off it
    Currency advances;  // the advances taken off it
};

// Where a sale stands (books/sale_state.h): its money counts once it is
// finished or its note issued.
bool finished(const Sale& s) { return countsMoney(s.state); }
bool cancelled(const Sale& s) { return isCancelled(s.state); }

QString describe(qint64 code, const QString& status, Currency total) {
    return QStringLiteral("Venda %1 (%2, %3)")
        .arg(code)
        .arg(status.isEmpty() ? QStringLiteral("sem situação") : status, money(total.rounded(2)));
}
QString describe(const Sale& s) { return describe(s.code, s.status, s.total); }


// The code that follows `prefix` in `text` ("VENDA NÚM.: 12 - ..."); 0 when none.
qint64 codeAfter(const QString& text, const QString& prefix) {
    const int at = text.indexOf(prefix);
    if (at < 0) return 0;
    int i = at + static_cast<int>(prefix.size());
    int j = i;
    while (j < text.size() && text.at(j).isDigit()) ++j;
    // With no digit right after the prefix, i equals j and the empty text converts to 0, as does a
    // run of digits too long for qint64. Callers can therefore take 0 as no code.
    return text.mid(i, j - i).toLongLong();
}

// A value of the note's XML: every <tag>…</tag> in order.
std::vector<Currency> xmlValues(const QString& xml, const QString& tag) {
    std::vector<Currency> out;
    // Matches only a bare tag around digits, dots and minus signs: <vPag>10.00</vPag> gives 10.00,
    // while a tag written with attributes is passed over.
    QRegularExpression re(QStringLiteral("<%1>([-0-9.]+)</%1>").arg(tag));
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto v = Currency::parse(it.next().captured(1).toStdString());
        // A match that parse refuses counts as zero instead of being dropped, so the vector keeps
        // one entry for each matched tag, in order.
        out.push_back(v ? v->rounded(2) : Currency());
    }
    return out;
}


// Serves a single run over one database: faults_ is not cleared, so a second run() on the same
// object would add to the first list. The database is held by reference and must outlive the
// object.
class Books {
public:
    explicit Books(Database& db) : db_(db) {}

    QStringList run() {
        // Must stay first. Until it has run sales_ is empty, and checkHistory, for one, would
        // report each finished code as a sale that no longer exists.
        checkLedger();
        checkEmptySales();
        checkRegisterPeriods();
        checkStock();
        checkHistory();
        checkNumbers();
        checkClosings();
        return faults_;
    }

private:
    void fault(const QString& text) { faults_ << text; }

    QSqlQuery run(const QString& statement, const zv::Params& params = {}) {
        return db_.run(statement, params);
    }

    // The ledger's rules (books/sale_ledger.h), the same the data layer
    // holds every commit to, over every sale, register and card; the sales
    // kept for the rules of the whole database below.
    void checkLedger() {
        for (const SaleBook& b : zv::readAllSaleBooks(db_)) {
            if (const zv::MoneyCheck c = zv::checkSaleBook(b); !c)
                fault(describe(b.code, b.exists ? b.status : QStringLiteral("excluída"), b.total) +
                      QStringLiteral(": ") + c.refusal);
            // A book whose rows name a code with no sale is judged above but kept out of sales_,
            // so a failed lookup there means that the sale does not exist.
            if (!b.exists) continue;
            Sale s;
            s.code = b.code;
            s.status = b.status;
            s.state = b.state();
            s.total = b.total;
            s.user = b.user;
            s.date = b.date;
            s.items = b.items;
            for (const zv::LedgerLine& l : b.lines) {
                // Each line is rounded before it is added, here and in byMethod, so paid always
                // equals the sum of byMethod to the cent.
                s.paid += l.amount.rounded(2);
                if (!l.amount.rounded(2).isZero()) s.byMethod[l.method] += l.amount.rounded(2);
            }
            s.advances = b.advancesApplied();
            // A sale without items is given nothing owed, whatever its payments; checkNumbers then
            // goes by paid instead.
            s.owed = b.items == 0 ? Currency() : b.owed();
            sales_[s.code] = s;
        }
        // The note number is attached afterwards to the sales already in the map; a row whose code
        // is not there is ignored.
        QSqlQuery q = run(QStringLiteral("select Codigo, NumNFCE from Venda where NumNFCE is not null"));
        while (q.next())
            if (const auto it = sales_.find(q.value(0).toLongLong()); it != sales_.end())
                it->second.nfce = q.value(1).toLongLong();
        for (const zv::RegisterBook& r : zv::readAllRegisterBooks(db_))
            if (const zv::MoneyCheck c = zv::checkRegisterBook(r); !c)
                fault(QStringLiteral("Caixa %1 de %2: ").arg(r.id).arg(r.user) + c.refusal);
        for (const zv::CardBook& card : zv::readAllCardBooks(db_))
            if (const zv::MoneyCheck c = zv::checkCardBook(card); !c)
                fault(QStringLiteral("Cartão pré-pago %1: ").arg(card.number) + c.refusal);
    }

    // Each station keeps its one current sale; a start, a login or a new
    // sale leaves no other empty one behind.
    void checkEmptySales() {
        std::map<QString, QStringList> emptyByStation;
        QSqlQuery q = run(QStringLiteral("select Codigo, Estacao from Venda where Estacao is not null and "
                                         "Estacao <> '' order by Codigo"));
        while (q.next()) {
            const auto it = sales_.find(q.value(0).toLongLong());
            if (it == sales_.end()) continue;
            const Sale& s = it->second;
            // Tests byMethod and not paid, because a sale with lines of +10 and -10 has paid at
            // zero and yet has been used.
            if (s.state == SaleState::Open && s.items == 0 && s.byMethod.empty())
                emptyByStation[q.value(1).toString()] << QString::number(s.code);
        }
        // One empty sale is the station's current one and passes. From two on the fault lists all
        // their codes, since nothing read here tells which one is current.
        for (const auto& [station, codes] : emptyByStation)
            if (codes.size() > 1)
                fault(QStringLiteral("Estação %1: %2 vendas vazias em aberto (%3)")
                          .arg(station)
                          .arg(codes.size())
                          .arg(codes.join(QStringLiteral(", "))));
    }


    // Every finished sale was made inside one opening of its user's
    // register (from its opening to its closing, or still open).
    void checkRegisterPeriods() {
        struct Period {
            QString user;
            QDateTime from, to;
        };
        std::vector<Period> periods;
        QSqlQuery q = run(QStringLiteral("select Usuario, Data, DataFechamento, Status from AberturaCaixa order by ID"));
        while (q.next()) {
            // Any status other than "Fechado" counts as still open. Its end is left invalid, which
            // the comparison below takes as no upper limit.
            const bool open = q.value(3).toString() != QLatin1String("Fechado");
            periods.push_back({q.value(0).toString(), moment(q.value(1)), open ? QDateTime() : moment(q.value(2))});
        }
        // Books with no opening at all come from stations driven below the
        // screens (no one logged in, no register): there is no period to
        // hold their sales to.
        if (periods.empty()) return;
        for (const auto& [code, s] : sales_) {
            // A finished sale with no items and payments that come to zero has nothing to place in
            // a register, so it is left out.
            if (!finished(s) || (s.items == 0 && s.paid.isZero())) continue;
            int inside = 0;
            // Both ends of a period count as inside. With one opening closed at 12:00 and the same
            // user's next one begun at 12:00, a sale stamped 12:00 is counted twice.
            for (const Period& p : periods)
                if (p.user == s.user && p.from.isValid() && s.date >= p.from && (!p.to.isValid() || s.date <= p.to))
                    ++inside;
            // Zero means that the sale was made outside the user's openings, two or more that the
            // openings overlap at its time; both are faults.
            if (inside != 1)
                fault(describe(s) + QStringLiteral(": finalizada em %1 aberturas do caixa de %2")
                                        .arg(inside)
                                        .arg(s.user.isEmpty() ? QStringLiteral("(sem usuário)") : s.user));
        }
    }


    // If sales took out 3 of a product and a reversal put 1 back, moved holds 2 and the marked
    // items must add up to 2. The item query needs coalesce because in SQL a null Descricao tested
    // with "not in" gives null, and that marked item would drop out of the sum.
    void checkStock() {
        // By product: the quantities of the items marked taken, wherever
        // they are now (an item moves between a table and its receipts),
        // against what the movements of the sales took out less what their
        // reversals put back.
        std::map<QString, Currency> marked, moved;
        // The service charge and an advance's item are marked so that no
        // stock is ever taken for them: they are no goods.
        QSqlQuery items = run(QStringLiteral("select CodigoProduto, Quant from VendaDados where Estoque = '*' and "
                                             "coalesce(Descricao, '') not in (:T, :A)"),
                              {{"T", QStringLiteral("TAXA DE SERVICOS")}, {"A", QStringLiteral("Pagamento adiantado")}});
        while (items.next()) marked[items.value(0).toString().trimmed()] += cents(items.value(1));
        // A movement counts only when its text starts with one of these prefixes and its Tipo
        // agrees with it, so stock moved for other reasons stays out of the comparison.
        const QString out = QStringLiteral("VENDA EFETUADA NÚMERO: \"");
        const QString back = QStringLiteral("ESTORNO DA VENDA NÚMERO: \"");
        QSqlQuery q =
            run(QStringLiteral("select Justificativa, Referencia, Quant, Tipo from LancamentosEstoques"));
        while (q.next()) {
            const QString text = q.value(0).toString();
            // Quantities pass through cents() on both sides, so each row is rounded to two
            // decimals before it is summed and the totals stay comparable.
            const Currency quant = cents(q.value(2));
            const QString product = q.value(1).toString().trimmed();
            if (text.startsWith(out) && q.value(3).toString() == QLatin1String("Saida"))
                moved[product] += quant;
            else if (text.startsWith(back) && q.value(3).toString() == QLatin1String("Entrada"))
                moved[product] -= quant;
        }
        // The union of both maps is needed because a product may appear on one side only: 2 marked
        // with no movement at all compares 2 with 0 and is reported.
        std::set<QString> keys;
        for (const auto& [k, v] : marked) keys.insert(k);
        for (const auto& [k, v] : moved) keys.insert(k);
        for (const QString& k : keys) {
            const Currency m = marked.count(k) ? marked[k] : Currency();
            const Currency o = moved.count(k) ? moved[k] : Currency();
            if (m != o)
                fault(QStringLiteral(
                          "Produto %1: %2 baixados no estoque pelas vendas e %3 nos itens marcados como "
                          "baixados")
                          .arg(k, money(o), money(m)));
        }
    }

    void checkHistory() {
        // The query's pattern stops at the N, before the "º", and is only a first sieve. This
        // exact text, leading space included, decides which rows are counted.
        const QString prefix = QStringLiteral(" INSERIU A VENDA Nº: ");
        std::map<qint64, int> times;
        QSqlQuery q =
            run(QStringLiteral("select Historico from HistoricoSistema where Historico like :P order by ID"),
                {{"P", QStringLiteral("%INSERIU A VENDA N%")}});
        while (q.next()) {
            const qint64 code = codeAfter(q.value(0).toString(), prefix);
            if (code > 0) ++times[code];
        }
        for (const auto& [code, n] : times) {
            auto it = sales_.find(code);
            if (it == sales_.end()) {
                fault(QStringLiteral("Venda %1 finalizada no histórico, que não existe mais").arg(code));
                // Nothing more can be said of a missing sale, and the iterator must not be read
                // past this point.
                continue;
            }
            const Sale& s = it->second;
            // A cancelled sale passes, because cancelling it does not take away the history line
            // written when it was finished.
            if (!finished(s) && !cancelled(s))
                fault(describe(s) + QStringLiteral(": finalizada no histórico e não mais finalizada"));
            if (n > 1) fault(describe(s) + QStringLiteral(": finalizada %1 vezes").arg(n));
        }
    }

    // Works in both directions: first from the note rows to the sales they name, then from the
    // finished sales to the XML they carry.
    void checkNumbers() {
        QSqlQuery q =
            run(QStringLiteral("select Numero, NF, Situacao from NFCEletr where Situacao in (:A, :C, :X) "
                               "order by ID"),
                {{"A", QStringLiteral("AUTORIZADA")},
                 {"C", QStringLiteral("CONTINGENCIA")},
                 {"X", QStringLiteral("CANCELADA")}});
        while (q.next()) {
            const qint64 number = q.value(0).toLongLong();
            // NF is read as text and trimmed; text that is no number converts to 0 and is looked
            // up as that code.
            const qint64 code = q.value(1).toString().trimmed().toLongLong();
            auto it = sales_.find(code);
            // The test for end() has to come first, since the others read the sale through the
            // iterator.
            if (it == sales_.end() || it->second.nfce != number ||
                !(finished(it->second) || cancelled(it->second)))
                fault(QStringLiteral("NFC-e nº %1 (%2) da venda %3: a venda %4")
                          .arg(number)
                          .arg(q.value(2).toString(), q.value(1).toString(),
                               it == sales_.end() ? QStringLiteral("não existe")
                                                  : QStringLiteral("não a carrega finalizada (%1, nº %2)")
                                                        .arg(it->second.status)
                                                        .arg(it->second.nfce)));
        }
        // The note each sale carries.
        for (const auto& [code, s] : sales_) {
            if (s.nfce <= 0 || !finished(s)) continue;
            const QString xml =
                db_.scalar(QStringLiteral("select NotaCompleta from Venda where Codigo = :PAR1"),
                           {{"PAR1", code}})
                    .toString();
            const std::vector<Currency> vnf = xmlValues(xml, QStringLiteral("vNF"));
            // Without a vNF there is nothing to compare, and the front() calls below need at least
            // one entry.
            if (vnf.empty()) continue;
            // A tab's note declares its items at full value, the advances
            // paid before among its payments.
            if (vnf.front() != s.total && vnf.front() != s.total + s.advances)
                fault(describe(s) +
                      QStringLiteral(": a NFC-e nº %1 tem vNF %2").arg(s.nfce).arg(money(vnf.front())));
            // The note declares the money received: its own and the
            // advances paid on it before.
            const Currency received = (s.items == 0 ? s.paid : s.owed) + s.advances;
            // For goods of 100.00 with 30.00 paid in advance, owed is 70.00 and received is 70.00
            // + 30.00, so vNF must be 100.00. For a sale without items its payments stand in for
            // owed.
            if (vnf.front() != received)
                fault(describe(s) + QStringLiteral(": a NFC-e nº %1 declara %2 para %3 recebidos")
                                        .arg(s.nfce)
                                        .arg(money(vnf.front()), money(received)));
            // vPag holds what was handed over, change included: payments of 50.00 and 60.00 with a
            // vTroco of 10.00 come to 100.00, which must equal vNF.
            Currency groups;
            for (Currency v : xmlValues(xml, QStringLiteral("vPag"))) groups += v;
            const std::vector<Currency> change = xmlValues(xml, QStringLiteral("vTroco"));
            if (!change.empty()) groups -= change.front();
            if (groups != vnf.front())
                fault(describe(s) + QStringLiteral(": os pagamentos da NFC-e nº %1 somam %2 sem o troco")
                                        .arg(s.nfce)
                                        .arg(money(groups)));
        }
    }

    // For each closed opening it builds two maps by payment method, one from the closing lines and
    // one from the finished sales of the same user and period, and compares them whole, so a
    // method missing on either side is a fault too.
    void checkClosings() {
        QSqlQuery q = run(
            QStringLiteral("select ID, Usuario, Data, DataFechamento from AberturaCaixa where Status = :S "
                           "order by ID"),
            {{"S", QStringLiteral("Fechado")}});
        struct Register {
            qint64 id;
            QString user;
            QDateTime from, to;
        };
        std::vector<Register> registers;
        while (q.next())
            registers.push_back(
                {q.value(0).toLongLong(), q.value(1).toString(), moment(q.value(2)), moment(q.value(3))});
        for (const Register& r : registers) {
            // Without both dates there is no period from which to pick lines and sales.
            if (!r.from.isValid() || !r.to.isValid()) continue;
            std::map<QString, Currency> lines;
            QSqlQuery c =
                run(QStringLiteral("select FormaPGTO, Sistema, Tipo, Data from FechamentoCaixa where "
                                   "Operador = :U order by ID"),
                    {{"U", r.user}});
            bool any = false;
            while (c.next()) {
                if (!c.value(2).toString().startsWith(QLatin1String("Fecham"))) continue;
                const QDateTime at = moment(c.value(3));
                if (at < r.from || at > r.to) continue;
                // Set before the amount is looked at: a closing made only of zero lines is still a
                // closing and must match what was received.
                any = true;
                const Currency v = cents(c.value(1));
                // Method names are cut to 50 characters here and in received, so that long names
                // still meet under one key; methods alike in their first 50 are added together.
                if (!v.isZero()) lines[c.value(0).toString().left(50)] += v;
            }
            std::map<QString, Currency> received;
            for (const auto& [code, s] : sales_) {
                if (!finished(s) || s.user != r.user || s.date < r.from || s.date > r.to) continue;
                for (const auto& [method, value] : s.byMethod) received[method.left(50)] += value;
            }
            // A method whose payments cancel out (+20 and -20) would otherwise stay as a zero
            // entry and make the maps differ, as zero closing lines are not entered. erase returns
            // the next iterator, so the loop does not advance by itself.
            for (auto it = received.begin(); it != received.end();)
                it = it->second.isZero() ? received.erase(it) : std::next(it);
            // Skipped only when both sides are empty. Money received with no closing line at all
            // goes on to the comparison and is reported.
            if (!any && received.empty()) continue;
            if (lines != received)
                fault(
                    QStringLiteral("Fechamento do caixa %1 de %2: sistema %3 para os pagamentos recebidos %4")
                        .arg(r.id)
                        .arg(r.user, mapText(lines), mapText(received)));
        }
    }

    Database& db_;
    // Ordered by code, so the faults found by walking it come out in the same order on each run.
    std::map<qint64, Sale> sales_;
    QStringList faults_;
};

}  // namespace

QStringList booksFaults(Database& db) { return Books(db).run(); }

::testing::AssertionResult booksBalance(const char* expression, Database& db) {
    QStringList faults;
    try {
        // The checks query the database directly, so an exception from a read is caught here and
        // fails the assertion with its message instead of leaving the test.
        faults = booksFaults(db);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure()
               << "the books of " << expression << " could not be read: " << e.what();
    }
    if (faults.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the books of " << expression << " do not balance (" << faults.size() << "):\n  "
           << faults.join(QStringLiteral("\n  ")).toStdString();
}

Currency salePaid(zv::Database& db, qint64 sale) {
    // In SQL a sum over no rows is null, not zero; a result that is not valid after normalize is
    // returned as zero. Unlike cents(), this does not round the sum.
    const QVariant v = zv::Dialect::normalize(
        db.scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}),
        zv::FieldKind::Decimal);
    return v.isValid() ? v.value<Currency>() : Currency();
}

}  // namespace zvtest
