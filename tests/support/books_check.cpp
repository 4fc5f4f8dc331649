#include "support/books_check.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "books/sale_state.h"
#include "platform/core/currency.h"
#include "platform/db/dialect.h"

using zv::Database;
using zv::SaleState;
using zv::Dialect;
using zv::FieldKind;

namespace zvtest {

namespace {

// Any stored amount (decimal, float, text) in cents.
Currency cents(const QVariant& raw) {
    if (raw.isNull() || !raw.isValid()) return Currency();
    const QVariant v = Dialect::normalize(raw, FieldKind::Decimal);
    if (v.isValid() && v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>().rounded(2);
    return Currency::fromDouble(raw.toDouble()).rounded(2);
}

// Any stored amount as it is, to the ten-thousandth.
Currency exact(const QVariant& raw) {
    if (raw.isNull() || !raw.isValid()) return Currency();
    const QVariant v = Dialect::normalize(raw, FieldKind::Decimal);
    if (v.isValid() && v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>();
    return Currency::fromDouble(raw.toDouble());
}

QDateTime moment(const QVariant& raw) {
    const QVariant v = Dialect::normalize(raw, FieldKind::DateTime);
    return v.isValid() ? v.toDateTime() : QDateTime();
}

QString money(Currency c) { return QString::fromStdString(c.formatBR(2)); }

struct Sale {
    qint64 code = 0;
    QString status;
    SaleState state = SaleState::Open;
    Currency total;
    QString cfop;
    QString user;  // QuemAtende
    QString station;
    QDateTime date;
    qint64 nfce = 0;
    int items = 0;
    Currency goods;                 // every item's value, unrounded
    Currency descontoReal, descontoCento, valor12;
    bool negativeItem = false;
    bool negativeLine = false;
    bool fractionLine = false;  // a line of a fraction of a cent
    std::vector<std::pair<QString, Currency>> cashLines;   // VISTA, 0,02 and more
    std::vector<std::pair<QString, QString>> creditPlans;  // PRAZO: method, plan
    std::vector<Currency> creditValues;
    std::map<QString, Currency> byMethod;  // every line with money
    Currency paid;
    Currency cashPaid;  // the cash lines holding money
    Currency pixLines;  // the PIX lines (ECF "04") the finish counts
    bool cashHoldsMoney = false;
};

// Where a sale stands (books/sale_state.h): its money counts once it is
// finished or its note issued.
bool finished(const Sale& s) { return countsMoney(s.state); }
bool cancelled(const Sale& s) { return isCancelled(s.state); }
bool openSale(const Sale& s) { return isOpen(s.state); }

struct Receivable {
    QString document, plan, bearer, status;
    Currency value;
};

struct Advance {
    qint64 sale = 0;  // the sale that received it
    qint64 tab = 0;   // the sale whose bill it pays
    Currency value;
    bool applied = false;
};

struct BankEntry {
    QString operation, kind, text;
    Currency value;
};

const Currency kTakesPart = Currency::fromRaw(200);  // 0,02: a line that counts

QString describe(const Sale& s) {
    return QStringLiteral("Venda %1 (%2, %3)")
        .arg(s.code)
        .arg(s.status.isEmpty() ? QStringLiteral("sem situação") : s.status, money(s.total));
}

// The code that follows `prefix` in `text` ("VENDA NÚM.: 12 - ..."); 0 when none.
qint64 codeAfter(const QString& text, const QString& prefix) {
    const int at = text.indexOf(prefix);
    if (at < 0) return 0;
    int i = at + static_cast<int>(prefix.size());
    int j = i;
    while (j < text.size() && text.at(j).isDigit()) ++j;
    return text.mid(i, j - i).toLongLong();
}

// A value of the note's XML: every <tag>…</tag> in order.
std::vector<Currency> xmlValues(const QString& xml, const QString& tag) {
    std::vector<Currency> out;
    QRegularExpression re(QStringLiteral("<%1>([-0-9.]+)</%1>").arg(tag));
    for (auto it = re.globalMatch(xml); it.hasNext();) {
        const auto v = Currency::parse(it.next().captured(1).toStdString());
        out.push_back(v ? v->rounded(2) : Currency());
    }
    return out;
}

class Books {
public:
    explicit Books(Database& db) : db_(db) {}

    QStringList run() {
        readSales();
        readAdvances();
        readFinancialCfops();
        checkSales();
        checkMoneyAgainstGoods();
        checkAdvances();
        checkRegisterPeriods();
        checkPrepaidCards();
        checkOrphanItems();
        checkReceivables();
        checkBank();
        checkStock();
        checkHistory();
        checkNumbers();
        checkClosings();
        checkWithdrawals();
        checkPixCharges();
        return faults_;
    }

private:
    void fault(const QString& text) { faults_ << text; }

    QSqlQuery run(const QString& statement, const zv::Params& params = {}) {
        return db_.run(statement, params);
    }

    void readSales() {
        QSqlQuery q =
            run(QStringLiteral("select Codigo, Status, TotalGeral, CFOP, QuemAtende, Data, NumNFCE, "
                               "Estacao, DescontoReal, DescontoCento, Valor12, Transmitido from Venda order by "
                               "Codigo"));
        while (q.next()) {
            Sale s;
            s.code = q.value(0).toLongLong();
            s.status = q.value(1).toString();
            s.state = zv::saleStateOfRow(s.status, q.value(11).toString());
            s.total = cents(q.value(2));
            s.cfop = q.value(3).toString().trimmed();
            s.user = q.value(4).toString();
            s.date = moment(q.value(5));
            s.nfce = q.value(6).toLongLong();
            s.station = q.value(7).toString();
            s.descontoReal = exact(q.value(8));
            s.descontoCento = exact(q.value(9));
            s.valor12 = q.value(10).isNull() ? Currency() : Currency::fromDouble(q.value(10).toDouble()).rounded(2);
            sales_[s.code] = s;
        }
        QSqlQuery items = run(QStringLiteral(
            "select CodigoVenda, count(*), sum(ValorTotal), min(ValorTotal) from VendaDados group by CodigoVenda"));
        while (items.next()) {
            auto it = sales_.find(items.value(0).toLongLong());
            if (it == sales_.end()) continue;
            it->second.items = items.value(1).toInt();
            it->second.goods = exact(items.value(2));
            it->second.negativeItem = exact(items.value(3)) < Currency();
        }
        QSqlQuery p =
            run(QStringLiteral("select NumVenda, FormaPGTO, Valor, Tipo, Parcelas, ECF from pagamentos "
                               "order by NumVenda, ID"));
        while (p.next()) {
            auto it = sales_.find(p.value(0).toLongLong());
            if (it == sales_.end()) continue;
            Sale& s = it->second;
            const QString method = p.value(1).toString();
            const Currency value = cents(p.value(2));
            const QString kind = p.value(3).toString();
            s.paid += value;
            // The sign as stored, before any rounding: -0,004 is negative.
            const Currency stored = exact(p.value(2));
            if (stored < Currency()) s.negativeLine = true;
            if (stored != stored.rounded(2)) s.fractionLine = true;
            if (!value.isZero()) s.byMethod[method] += value;
            if (method.startsWith(QLatin1String("Dinheiro"), Qt::CaseInsensitive) && value > Currency()) {
                s.cashHoldsMoney = true;
                s.cashPaid += value;
            }
            if (p.value(5).toString().trimmed() == QLatin1String("04") && value >= kTakesPart) s.pixLines += value;
            if (value < kTakesPart) continue;
            if (kind == QLatin1String("VISTA")) s.cashLines.emplace_back(method, value);
            if (kind == QLatin1String("PRAZO")) {
                s.creditPlans.emplace_back(method, p.value(4).toString());
                s.creditValues.push_back(value);
            }
        }
    }

    void readFinancialCfops() {
        QSqlQuery q = run(QStringLiteral("select Codigo, Financeiro from CadCFOP"));
        while (q.next())
            if (q.value(1).toString().trimmed() == QLatin1String("SIM"))
                financialCfops_.insert(q.value(0).toString().trimmed());
    }

    bool financial(const Sale& s) const { return financialCfops_.count(s.cfop) > 0; }

    void checkSales() {
        std::map<QString, QStringList> emptyByStation;
        for (const auto& [code, s] : sales_) {
            if (finished(s)) {
                if (s.items == 0 && (!s.total.isZero() || !s.paid.isZero()))
                    fault(describe(s) + QStringLiteral(": venda finalizada com valor e sem itens"));
                // The finish takes the change off the cash line: money beyond
                // the total is never change (cards, credit, a second copy).
                if (s.paid != s.total)
                    fault(describe(s) +
                          QStringLiteral(": as linhas de pagamento somam %1").arg(money(s.paid)));
            } else if (cancelled(s)) {
                if (!s.byMethod.empty())
                    fault(describe(s) +
                          QStringLiteral(": cancelada, ainda com pagamentos de %1").arg(money(s.paid)));
            } else if (s.state == SaleState::Draft) {
                if (!s.byMethod.empty())
                    fault(describe(s) + QStringLiteral(": rascunho com pagamento de %1").arg(money(s.paid)));
            } else if (openSale(s)) {
                if (s.items == 0 && !s.total.isZero())
                    fault(describe(s) + QStringLiteral(": venda em aberto com valor e sem itens"));
                const bool counter = s.state == SaleState::Open;
                if (counter && s.items == 0 && s.byMethod.empty() && !s.station.isEmpty())
                    emptyByStation[s.station] << QString::number(code);
            }
        }
        // Each station keeps its one current sale; a start, a login or a new
        // sale leaves no other empty one behind.
        for (const auto& [station, codes] : emptyByStation)
            if (codes.size() > 1)
                fault(QStringLiteral("Estação %1: %2 vendas vazias em aberto (%3)")
                          .arg(station)
                          .arg(codes.size())
                          .arg(codes.join(QStringLiteral(", "))));
    }

    // What a sale's goods come to, as an accountant works it out: the
    // items less the money discount, the amount of Valor12 and the
    // percentage on the items, rounded once to the cent (half to even).
    static Currency goodsLessDiscounts(const Sale& s) {
        const __int128 goods = s.goods.raw();
        const __int128 net = (goods - s.descontoReal.raw() - s.valor12.raw()) * 1'000'000 - goods * s.descontoCento.raw();
        const __int128 unit = 100'000'000;
        __int128 q = net / unit;
        const __int128 r = net - q * unit;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        if (twice > unit || (twice == unit && (q % 2) != 0)) q += r < 0 ? -1 : 1;
        return Currency::fromRaw(static_cast<std::int64_t>(q * 100));
    }

    // What the customer owed for the sale: its goods less discounts less
    // what was paid in advance on it (a tab).
    Currency owed(const Sale& s) const {
        if (s.items == 0) return Currency();
        const auto a = advanceOn_.find(s.code);
        return goodsLessDiscounts(s) - (a == advanceOn_.end() ? Currency() : a->second);
    }

    void checkMoneyAgainstGoods() {
        for (const auto& [code, s] : sales_) {
            if (s.total < Currency())
                fault(describe(s) + QStringLiteral(": total negativo"));
            if (s.negativeItem) fault(describe(s) + QStringLiteral(": item com valor negativo"));
            if (s.negativeLine) fault(describe(s) + QStringLiteral(": linha de pagamento negativa"));
            if (s.fractionLine) fault(describe(s) + QStringLiteral(": linha de pagamento com fração de centavo"));
            if (s.descontoReal < Currency() || s.descontoCento < Currency() || s.valor12 < Currency())
                fault(describe(s) + QStringLiteral(": desconto negativo"));
            if (s.items > 0 && !cancelled(s) &&
                (s.descontoCento > Currency(100) || goodsLessDiscounts(s) < Currency()))
                fault(describe(s) + QStringLiteral(": desconto maior que as mercadorias (%1)").arg(money(s.goods.rounded(2))));
            if (!finished(s) || s.items == 0) continue;
            const Currency due = owed(s);
            if (s.paid != due)
                fault(describe(s) + QStringLiteral(": dinheiro recebido %1 para mercadorias menos descontos e "
                                                   "adiantamentos de %2")
                                        .arg(money(s.paid), money(due)));
            else if (s.total != due)
                fault(describe(s) + QStringLiteral(": o total gravado não confere com as mercadorias menos "
                                                   "descontos e adiantamentos (%1)")
                                        .arg(money(due)));
        }
    }

    void readAdvances() {
        QSqlQuery q = run(QStringLiteral("select VendaPagamento, VendaComanda, Valor, Aplicado from PagamentoAntecipado "
                                         "order by ID"));
        while (q.next()) {
            Advance a{q.value(0).toLongLong(), q.value(1).toLongLong(), cents(q.value(2)),
                      q.value(3).toString() == QLatin1String("Sim")};
            advances_.push_back(a);
            if (a.applied) advanceOn_[a.tab] += a.value;
        }
    }

    // An advance is money received once, by its own sale, and taken off
    // the bill of one sale of its tab (the tab, or the receipts by product
    // that took its goods), never beyond what that sale still owed.
    void checkAdvances() {
        std::map<qint64, Currency> applied;
        for (const Advance& a : advances_) {
            const auto paying = sales_.find(a.sale);
            if (a.value < Currency())
                fault(QStringLiteral("Adiantamento negativo de %1 da venda %2").arg(money(a.value)).arg(a.sale));
            if (!a.applied) continue;
            applied[a.sale] += a.value;
            if (paying == sales_.end() || !finished(paying->second))
                fault(QStringLiteral("Adiantamento de %1 descontado da comanda %2 sem a venda %3 recebida")
                          .arg(money(a.value))
                          .arg(a.tab)
                          .arg(a.sale));
            if (sales_.count(a.tab) == 0)
                fault(QStringLiteral("Adiantamento de %1 da venda %2 numa comanda %3 que não existe mais")
                          .arg(money(a.value))
                          .arg(a.sale)
                          .arg(a.tab));
        }
        for (const auto& [sale, value] : applied) {
            const auto it = sales_.find(sale);
            if (it == sales_.end() || !finished(it->second)) continue;
            if (value != it->second.paid)
                fault(describe(it->second) + QStringLiteral(": adiantamento recebido de %1 descontado %2 nas comandas")
                                                 .arg(money(it->second.paid), money(value)));
        }
        for (const auto& [tab, value] : advanceOn_) {
            const auto it = sales_.find(tab);
            if (it == sales_.end() || cancelled(it->second) || it->second.items == 0) continue;
            if (value > goodsLessDiscounts(it->second))
                fault(describe(it->second) + QStringLiteral(": adiantamentos de %1 além do que a comanda deve (%2)")
                                                 .arg(money(value), money(goodsLessDiscounts(it->second))));
        }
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
            const bool open = q.value(3).toString() != QLatin1String("Fechado");
            periods.push_back({q.value(0).toString(), moment(q.value(1)), open ? QDateTime() : moment(q.value(2))});
        }
        // Books with no opening at all come from stations driven below the
        // screens (no one logged in, no register): there is no period to
        // hold their sales to.
        if (periods.empty()) return;
        for (const auto& [code, s] : sales_) {
            if (!finished(s) || (s.items == 0 && s.paid.isZero())) continue;
            int inside = 0;
            for (const Period& p : periods)
                if (p.user == s.user && p.from.isValid() && s.date >= p.from && (!p.to.isValid() || s.date <= p.to))
                    ++inside;
            if (inside != 1)
                fault(describe(s) + QStringLiteral(": finalizada em %1 aberturas do caixa de %2")
                                        .arg(inside)
                                        .arg(s.user.isEmpty() ? QStringLiteral("(sem usuário)") : s.user));
        }
    }

    void checkPrepaidCards() {
        QSqlQuery q = run(QStringLiteral("select NumeroCartao, Valor from CartoesPDV where Valor < 0 order by ID"));
        while (q.next())
            fault(QStringLiteral("Cartão pré-pago %1 com crédito negativo de %2")
                      .arg(q.value(0).toString(), money(cents(q.value(1)))));
    }

    void checkOrphanItems() {
        QSqlQuery q =
            run(QStringLiteral("select d.CodigoVenda, count(*) from VendaDados d left join Venda v on "
                               "v.Codigo = d.CodigoVenda where v.Codigo is null group by d.CodigoVenda "
                               "order by d.CodigoVenda"));
        while (q.next())
            fault(QStringLiteral("%1 itens da venda %2, que não existe")
                      .arg(q.value(1).toInt())
                      .arg(q.value(0).toLongLong()));
        QSqlQuery p =
            run(QStringLiteral("select p.NumVenda, sum(p.Valor) from pagamentos p left join Venda v on "
                               "v.Codigo = p.NumVenda where v.Codigo is null group by p.NumVenda "
                               "order by p.NumVenda"));
        while (p.next())
            if (!cents(p.value(1)).isZero())
                fault(QStringLiteral("Pagamentos de %1 da venda %2, que não existe")
                          .arg(money(cents(p.value(1))))
                          .arg(p.value(0).toLongLong()));
    }

    void checkReceivables() {
        std::map<qint64, std::vector<Receivable>> bySale;
        QSqlQuery q =
            run(QStringLiteral("select NumDocumento, PlanoContas, Portador, Valor, Status, Descricao "
                               "from ContasReceber order by Codigo"));
        while (q.next()) {
            const QString description = q.value(5).toString();
            if (!description.startsWith(QLatin1String("REF. VENDA "))) continue;
            Receivable r{q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(),
                         q.value(4).toString(), cents(q.value(3))};
            const qint64 code = r.document.toLongLong();
            if (sales_.count(code) == 0) {
                fault(QStringLiteral("Conta a receber de %1 (%2) da venda %3, que não existe")
                          .arg(money(r.value), r.bearer, r.document));
                continue;
            }
            bySale[code].push_back(r);
        }
        std::map<QString, double> interest;
        QSqlQuery plans = run(QStringLiteral("select Indice, Juros from IndiceParcelas"));
        while (plans.next()) interest[plans.value(0).toString()] = plans.value(1).toDouble();

        for (const auto& [code, s] : sales_) {
            const std::vector<Receivable>& rs = bySale[code];
            std::vector<std::pair<QString, Currency>> receipts;
            std::map<QString, Currency> instalments;
            for (const Receivable& r : rs) {
                if (r.plan == QLatin1String("RECEBIMENTO DE CONTAS")) {
                    receipts.emplace_back(r.bearer, r.value);
                    if (finished(s) && !r.status.startsWith(QLatin1String("Recebida")))
                        fault(describe(s) + QStringLiteral(": recebimento de %1 (%2) em aberto")
                                                .arg(money(r.value), r.bearer));
                }
                else
                    instalments[r.bearer] += r.value;
            }
            if (cancelled(s) || !finished(s) || !financial(s)) {
                if (!rs.empty())
                    fault(describe(s) +
                          QStringLiteral(": %1 contas a receber que não deviam existir").arg(rs.size()));
                continue;
            }
            std::vector<std::pair<QString, Currency>> expected;
            for (const auto& [method, value] : s.cashLines) expected.emplace_back(method.left(30), value);
            std::sort(expected.begin(), expected.end());
            std::sort(receipts.begin(), receipts.end());
            if (expected != receipts)
                fault(describe(s) + QStringLiteral(": recebimentos %1 para as linhas à vista %2")
                                        .arg(pairsText(receipts), pairsText(expected)));
            std::map<QString, Currency> due;
            for (size_t i = 0; i < s.creditPlans.size(); ++i) {
                const double juros =
                    interest.count(s.creditPlans[i].second) ? interest[s.creditPlans[i].second] : 0.0;
                const Currency value = s.creditValues[i];
                due[s.creditPlans[i].first.left(30)] +=
                    (value + Currency::fromDouble(value.toDouble() * juros / 100.0)).rounded(2);
            }
            if (due != instalments)
                fault(describe(s) + QStringLiteral(": parcelas %1 para as linhas a prazo %2")
                                        .arg(mapText(instalments), mapText(due)));
        }
    }

    static QString pairsText(const std::vector<std::pair<QString, Currency>>& v) {
        QStringList out;
        for (const auto& [m, c] : v) out << m + QLatin1Char(' ') + money(c);
        return QLatin1Char('[') + out.join(QStringLiteral("; ")) + QLatin1Char(']');
    }
    static QString mapText(const std::map<QString, Currency>& v) {
        QStringList out;
        for (const auto& [m, c] : v) out << m + QLatin1Char(' ') + money(c);
        return QLatin1Char('[') + out.join(QStringLiteral("; ")) + QLatin1Char(']');
    }

    void checkBank() {
        std::map<qint64, std::vector<std::pair<QString, Currency>>> credits;
        std::map<qint64, Currency> net;
        const QString sold = QStringLiteral("VENDA NÚM.: ");
        const QString reversed = QStringLiteral("ESTORNO VENDA NÚM.: ");
        QSqlQuery q = run(
            QStringLiteral("select Operacao, Especie, Valor, Historico from LancBancario order by Codigo"));
        while (q.next()) {
            const QString text = q.value(3).toString();
            const Currency value = cents(q.value(2));
            if (text.startsWith(sold)) {
                const qint64 code = codeAfter(text, sold);
                if (sales_.count(code) == 0) {
                    fault(QStringLiteral("Lançamento bancário \"%1\" de %2: a venda não existe")
                              .arg(text, money(value)));
                    continue;
                }
                credits[code].emplace_back(q.value(1).toString().left(30), value);
                net[code] += q.value(0).toString() == QStringLiteral("Débito") ? Currency() - value : value;
            } else if (text.startsWith(reversed)) {
                const qint64 code = codeAfter(text, reversed);
                net[code] += q.value(0).toString() == QStringLiteral("Débito") ? Currency() - value : value;
            }
        }
        for (const auto& [code, s] : sales_) {
            if (cancelled(s) || !finished(s) || !financial(s)) {
                if (!net[code].isZero())
                    fault(describe(s) +
                          QStringLiteral(": lançamentos bancários somam %1").arg(money(net[code])));
                continue;
            }
            std::vector<std::pair<QString, Currency>> expected;
            for (const auto& [method, value] : s.cashLines) expected.emplace_back(method.left(30), value);
            std::vector<std::pair<QString, Currency>> got = credits[code];
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            if (expected != got)
                fault(describe(s) + QStringLiteral(": lançamentos bancários %1 para as linhas à vista %2")
                                        .arg(pairsText(got), pairsText(expected)));
        }
    }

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
        const QString out = QStringLiteral("VENDA EFETUADA NÚMERO: \"");
        const QString back = QStringLiteral("ESTORNO DA VENDA NÚMERO: \"");
        QSqlQuery q =
            run(QStringLiteral("select Justificativa, Referencia, Quant, Tipo from LancamentosEstoques"));
        while (q.next()) {
            const QString text = q.value(0).toString();
            const Currency quant = cents(q.value(2));
            const QString product = q.value(1).toString().trimmed();
            if (text.startsWith(out) && q.value(3).toString() == QLatin1String("Saida"))
                moved[product] += quant;
            else if (text.startsWith(back) && q.value(3).toString() == QLatin1String("Entrada"))
                moved[product] -= quant;
        }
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
                continue;
            }
            const Sale& s = it->second;
            if (!finished(s) && !cancelled(s))
                fault(describe(s) + QStringLiteral(": finalizada no histórico e não mais finalizada"));
            if (n > 1) fault(describe(s) + QStringLiteral(": finalizada %1 vezes").arg(n));
        }
    }

    void checkNumbers() {
        QSqlQuery q =
            run(QStringLiteral("select Numero, NF, Situacao from NFCEletr where Situacao in (:A, :C, :X) "
                               "order by ID"),
                {{"A", QStringLiteral("AUTORIZADA")},
                 {"C", QStringLiteral("CONTINGENCIA")},
                 {"X", QStringLiteral("CANCELADA")}});
        while (q.next()) {
            const qint64 number = q.value(0).toLongLong();
            const qint64 code = q.value(1).toString().trimmed().toLongLong();
            auto it = sales_.find(code);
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
            if (vnf.empty()) continue;
            // A tab's note declares its items at full value, the advances
            // paid before among its payments.
            if (vnf.front() != s.total && vnf.front() != s.total + advances(code))
                fault(describe(s) +
                      QStringLiteral(": a NFC-e nº %1 tem vNF %2").arg(s.nfce).arg(money(vnf.front())));
            // The note declares the money received: its own and the
            // advances paid on it before.
            const Currency received = (s.items == 0 ? s.paid : owed(s)) + advances(code);
            if (vnf.front() != received)
                fault(describe(s) + QStringLiteral(": a NFC-e nº %1 declara %2 para %3 recebidos")
                                        .arg(s.nfce)
                                        .arg(money(vnf.front()), money(received)));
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

    Currency advances(qint64 tab) {
        return cents(db_.scalar(QStringLiteral("select sum(Valor) from PagamentoAntecipado where VendaComanda = :PAR1 "
                                               "and Aplicado = :S"),
                                {{"PAR1", tab}, {"S", QStringLiteral("Sim")}}));
    }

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
                any = true;
                const Currency v = cents(c.value(1));
                if (!v.isZero()) lines[c.value(0).toString().left(50)] += v;
            }
            std::map<QString, Currency> received;
            for (const auto& [code, s] : sales_) {
                if (!finished(s) || s.user != r.user || s.date < r.from || s.date > r.to) continue;
                for (const auto& [method, value] : s.byMethod) received[method.left(50)] += value;
            }
            for (auto it = received.begin(); it != received.end();)
                it = it->second.isZero() ? received.erase(it) : std::next(it);
            if (!any && received.empty()) continue;
            if (lines != received)
                fault(
                    QStringLiteral("Fechamento do caixa %1 de %2: sistema %3 para os pagamentos recebidos %4")
                        .arg(r.id)
                        .arg(r.user, mapText(lines), mapText(received)));
        }
    }

    // A register's withdrawals never pass the cash its drawer held: the
    // float and the cash its user's finished sales received in its period.
    void checkWithdrawals() {
        QSqlQuery q = run(QStringLiteral("select ID, Usuario, Data, DataFechamento, Valor, Status from AberturaCaixa "
                                         "order by ID"));
        struct Register {
            qint64 id;
            QString user;
            QDateTime from, to;
            Currency opening;
        };
        std::vector<Register> registers;
        while (q.next()) {
            const bool open = q.value(5).toString() != QLatin1String("Fechado");
            registers.push_back({q.value(0).toLongLong(), q.value(1).toString(), moment(q.value(2)),
                                 open ? QDateTime() : moment(q.value(3)), exact(q.value(4))});
        }
        for (const Register& r : registers) {
            if (!r.from.isValid()) continue;
            auto inside = [&](const QDateTime& at) { return at >= r.from && (!r.to.isValid() || at <= r.to); };
            Currency taken;
            QSqlQuery w = run(QStringLiteral("select Sistema, Data from FechamentoCaixa where Operador = :U and "
                                             "Tipo = :T order by ID"),
                              {{"U", r.user}, {"T", QStringLiteral("Sangria")}});
            while (w.next()) {
                if (!inside(moment(w.value(1)))) continue;
                const Currency amount = Currency() - exact(w.value(0));
                if (amount < Currency())
                    fault(QStringLiteral("Sangria negativa de %1 do caixa %2 de %3").arg(money(amount)).arg(r.id).arg(r.user));
                taken += amount;
            }
            if (taken.isZero()) continue;
            Currency cash;
            // The cash a sale left in the drawer: its cash lines less the
            // change they gave back.
            for (const auto& [code, s] : sales_) {
                if (!finished(s) || s.user != r.user || !inside(s.date)) continue;
                const Currency due = owed(s);
                const Currency change = s.paid > due ? s.paid - due : Currency();
                cash += s.cashPaid > change ? s.cashPaid - change : Currency();
            }
            if (taken > r.opening + cash)
                fault(QStringLiteral("Sangrias de %1 do caixa %2 de %3 passam do dinheiro que ele recebeu (abertura "
                                     "%4 e %5 em dinheiro)")
                          .arg(money(taken))
                          .arg(r.id)
                          .arg(r.user, money(r.opening), money(cash)));
        }
    }

    // A PIX charge paid is money received once: by the PIX lines of its
    // finished sale, never besides them.
    void checkPixCharges() {
        std::map<qint64, Currency> paid;
        QSqlQuery q = run(QStringLiteral("select NumVenda, Valor, Status, Devolucao from PixCobrancas order by ID"));
        while (q.next()) {
            const QString refund = q.value(3).toString();
            if (q.value(2).toString() == QLatin1String("CONCLUIDA") && refund != QLatin1String("EM_PROCESSAMENTO") &&
                refund != QLatin1String("DEVOLVIDO"))
                paid[q.value(0).toLongLong()] += cents(q.value(1));
        }
        for (const auto& [code, s] : sales_) {
            if (!finished(s)) continue;
            const Currency charges = paid.count(code) ? paid[code] : Currency();
            if (charges != s.pixLines)
                fault(describe(s) + QStringLiteral(": cobranças PIX pagas de %1 para linhas PIX de %2")
                                        .arg(money(charges), money(s.pixLines)));
        }
    }

    Database& db_;
    std::map<qint64, Sale> sales_;
    std::vector<Advance> advances_;
    std::map<qint64, Currency> advanceOn_;  // applied advances by the sale they pay
    std::set<QString> financialCfops_;
    QStringList faults_;
};

}  // namespace

QStringList booksFaults(Database& db) { return Books(db).run(); }

::testing::AssertionResult booksBalance(const char* expression, Database& db) {
    QStringList faults;
    try {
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

}  // namespace zvtest
