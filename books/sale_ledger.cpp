#include "books/sale_ledger.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>

#include "platform/db/dialect.h"
#include "platform/db/write_guard.h"

namespace zv {

namespace {

const QString kHidden = QStringLiteral("(IA)");
const QString kReceipt = QStringLiteral("RECEBIMENTO DE CONTAS");
const QString kWithdrawal = QStringLiteral("Sangria");
const Currency kTakesPart = Currency::fromRaw(200);  // 0,02: a line the finish counts

// What a written row names (the kinds of the watched columns).
enum Kind : int { SaleRow = 1, SaleItems = 2, SaleMoney = 3, BankEntry = 4, RegisterUser = 5 };

// Beyond the money range: the nearer end of the range; no number: zero.
Currency decimalOf(const QVariant& raw) { return Dialect::readDecimal(raw).amount; }

MoneyCheck first(std::initializer_list<MoneyCheck> checks) {
    for (const MoneyCheck& c : checks)
        if (!c) return c;
    return MoneyCheck::allowed();
}

QString lineName(const LedgerLine& l) { return QStringLiteral("O valor de ") + l.method; }

Currency sumOf(const std::vector<LedgerLine>& lines) {
    Currency s;
    for (const LedgerLine& l : lines) s += l.amount;
    return s;
}

QString methodsHolding(const std::vector<LedgerLine>& lines) {
    QStringList out;
    for (const LedgerLine& l : lines)
        if (!l.amount.isZero()) out << l.method;
    return out.join(QStringLiteral(", "));
}

MoneyCheck checkItems(const SaleBook& b) {
    if (b.items == 0) return MoneyCheck::allowed();
    const QString low = b.lowestTotalItem.isEmpty() ? QStringLiteral("um item") : b.lowestTotalItem;
    if (b.lowestTotal < Currency() || b.lowestUnit < Currency() || b.lowestQuant < Currency())
        return MoneyCheck::refused(QStringLiteral("O item %1 ficou com valor ou quantidade negativa (R$ %2): "
                                                  "um item vale 0 ou mais. Corrija o valor ou exclua o item.")
                                       .arg(low, QString::fromStdString(b.lowestTotal.formatBR(2))));
    const QString high = b.highestItem.isEmpty() ? QStringLiteral("um item") : b.highestItem;
    const Currency highest = std::max({b.highestTotal, b.highestUnit, b.highestProduct});
    if (highest > kMaxAmount)
        return MoneyCheck::refused(QStringLiteral("O item %1 (%2) passa do limite de %3 por item: corrija o "
                                                  "preço ou a quantidade.")
                                       .arg(high, reais(highest), reais(kMaxAmount)));
    return MoneyCheck::allowed();
}

// The discounts of the sale in money: the money discount, Valor12 and the
// percentage on the goods.
Currency discountsOf(const SaleBook& b) { return b.goods - b.net(); }

MoneyCheck checkAmounts(const SaleBook& b, bool finished) {
    // An open tab whose goods went to a receipt by product shows its advance
    // beyond what is left until that receipt is paid.
    const bool waiting = !finished && b.total < Currency() && b.advancesApplied() > Currency();
    if (MoneyCheck c = first({checkStoredAmount(b.descontoReal, QStringLiteral("O desconto")),
                              checkDiscountPercent(b.descontoCento),
                              checkStoredAmount(waiting ? Currency() - b.total : b.total,
                                                QStringLiteral("O total da venda"))});
        !c)
        return c;
    if (b.valor12 < Currency()) return MoneyCheck::refused(QStringLiteral("O desconto não pode ser negativo."));
    for (const LedgerLine& l : b.lines)
        if (MoneyCheck c = checkStoredAmount(l.amount, lineName(l)); !c) return c;
    for (Currency a : b.advancesReceived)
        if (MoneyCheck c = checkStoredAmount(a, QStringLiteral("O adiantamento")); !c) return c;
    for (const LedgerAdvance& a : b.advancesOn)
        if (MoneyCheck c = checkStoredAmount(a.amount, QStringLiteral("O adiantamento")); !c) return c;
    return MoneyCheck::allowed();
}

MoneyCheck checkWithinGoods(const SaleBook& b, bool finished) {
    const Currency applied = b.advancesApplied();
    // Without a visible item (its goods taken to a receipt by product) the
    // discounts and advances wait for the items that come back.
    if (b.visibleItems == 0) return MoneyCheck::allowed();
    const Currency net = b.net();
    if (net < Currency())
        return MoneyCheck::refused(QStringLiteral("Os descontos (%1) passam do valor dos produtos (%2): diminua o "
                                                  "desconto para no máximo %2.")
                                       .arg(reais(discountsOf(b)), reais(b.goods.rounded(2))));
    // An open tab's advance waits for the goods a receipt by product took
    // (it goes with them when that receipt is paid); a finished sale's never.
    if (finished && applied > net)
        return MoneyCheck::refused(QStringLiteral("Os adiantamentos já pagos (%1) passam do que a venda vale agora "
                                                  "(%2): a venda não pode ficar abaixo do que já foi pago. Mantenha "
                                                  "os itens ou estorne o adiantamento.")
                                       .arg(reais(applied), reais(net)));
    return MoneyCheck::allowed();
}

MoneyCheck checkFinished(const SaleBook& b) {
    const Currency owed = b.owed();
    std::vector<MoneyLine> lines;
    Currency vista, pix;
    for (const LedgerLine& l : b.lines) {
        lines.push_back(MoneyLine{l.method, l.amount, isCashMethod(l.method)});
        if (l.amount >= kTakesPart && l.kind == QLatin1String("VISTA")) vista += l.amount;
        if (l.amount >= kTakesPart && isPixCode(l.ecf)) pix += l.amount;
    }
    if (b.visibleItems == 0 && b.items == 0 && !sumOf(b.lines).isZero())
        return MoneyCheck::refused(QStringLiteral("Uma venda finalizada sem itens não recebe dinheiro (%1 em %2): "
                                                  "registre os itens ou zere as formas de pagamento.")
                                       .arg(reais(sumOf(b.lines)), methodsHolding(b.lines)));
    // The finish takes the change off the cash line: the lines of a sale
    // recorded are what it owes, to the cent. Those its note was issued on
    // reach what it owes, only cash beyond it (the change the note declares).
    if (MoneyCheck c = b.state() == SaleState::NoteIssued ? checkTypedLines(lines, owed) : checkSettledLines(lines, owed);
        !c)
        return c;
    // (The total of a note issued is the note's: its record writes it.)
    if (b.state() == SaleState::Finished && b.total != owed)
        return MoneyCheck::refused(QStringLiteral("O total gravado (%1) não confere com os produtos menos descontos "
                                                  "e adiantamentos (%2): receba a venda de novo.")
                                       .arg(reais(b.total), reais(owed)));
    // The receipts the finish wrote follow the cash-side lines (whether it
    // writes them follows the CFOP, which the issuing screen may mend
    // afterwards).
    if (b.receiptRows > 0 && b.receipts != vista)
        return MoneyCheck::refused(QStringLiteral("Os recebimentos da venda (%1) não conferem com as formas de "
                                                  "pagamento à vista (%2): receba a venda de novo.")
                                       .arg(reais(b.receipts), reais(vista)));
    return checkPixConfirmed(b.pixConfirmed, pix);
}

MoneyCheck checkCancelled(const SaleBook& b) {
    if (!b.moneyTouched) return MoneyCheck::allowed();
    const Currency held = sumOf(b.lines);
    if (!held.isZero())
        return MoneyCheck::refused(QStringLiteral("A venda está cancelada e ainda tem %1 em formas de pagamento (%2): "
                                                  "estorne também os pagamentos.")
                                       .arg(reais(held), methodsHolding(b.lines)));
    if (b.receivableRows > 0)
        return MoneyCheck::refused(QStringLiteral("A venda está cancelada e ainda tem %1 em %2 contas a receber: "
                                                  "exclua também o financeiro gerado pela venda.")
                                       .arg(reais(b.receivables))
                                       .arg(b.receivableRows));
    for (const LedgerAdvance& a : b.advancesOn)
        if (!a.payerCancelled && !a.payerHolds.isZero())
            return MoneyCheck::refused(
                QStringLiteral("A venda está cancelada e o adiantamento de %1 (venda %2) pago nela continua "
                               "recebido: cancele e estorne também o adiantamento.")
                    .arg(reais(a.amount))
                    .arg(a.payer));
    return MoneyCheck::allowed();
}

MoneyCheck checkDeleted(const SaleBook& b) {
    for (const LedgerAdvance& a : b.advancesOn)
        return MoneyCheck::refused(QStringLiteral("O adiantamento de %1 (venda %2) foi pago nesta venda: ela não pode "
                                                  "ser excluída. Receba a venda ou estorne o adiantamento antes.")
                                       .arg(reais(a.amount))
                                       .arg(a.payer));
    if (b.receivableRows > 0)
        return MoneyCheck::refused(QStringLiteral("A venda tem %1 em %2 contas a receber: ela não pode ser excluída "
                                                  "antes que o financeiro dela seja estornado.")
                                       .arg(reais(b.receivables))
                                       .arg(b.receivableRows));
    return MoneyCheck::allowed();
}

// The sale a bank entry's text names ("VENDA NÚM.: 12 - ...", "ESTORNO
// VENDA NÚM.: 12 - ..."), 0 when none.
qint64 saleOfBankText(const QString& text) {
    static const QStringList prefixes{QStringLiteral("VENDA NÚM.: "), QStringLiteral("ESTORNO VENDA NÚM.: ")};
    for (const QString& p : prefixes) {
        if (!text.startsWith(p)) continue;
        qsizetype i = p.size(), j = i;
        while (j < text.size() && text.at(j).isDigit()) ++j;
        return text.mid(i, j - i).toLongLong();
    }
    return 0;
}

QString itemDescription(Database& db, qint64 sale, const QString& condition, Params params = {}) {
    params.set(QStringLiteral("PAR1"), sale);
    QSqlQuery q = db.run(QStringLiteral("select Descricao from VendaDados where CodigoVenda = :PAR1 and (%1) "
                                        "order by CodigoItem")
                             .arg(condition),
                         params);
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

class SaleLedgerGuard : public WriteGuard {
public:
    const std::vector<WatchedColumn>& watched() const override { return saleLedgerColumns(); }

    void check(Database& db, const std::vector<Touched>& touched) override {
        // A database without the shop's tables (another program's) keeps
        // nothing of this ledger.
        if (!db.tableExists(QStringLiteral("pagamentos"))) return;
        std::map<qint64, bool> sales;  // code -> its money was written
        std::set<QString> users;
        for (const Touched& t : touched) {
            switch (t.kind) {
                case SaleRow:
                case SaleItems:
                case SaleMoney: {
                    bool number = false;
                    const qint64 code = t.key.trimmed().toLongLong(&number);
                    if (!number || code <= 0) break;
                    sales[code] = sales[code] || t.kind == SaleMoney;
                    break;
                }
                case BankEntry:
                    if (const qint64 code = checkBankEntry(db, t.key); code > 0) sales[code] = true;
                    break;
                case RegisterUser:
                    users.insert(t.key);
                    break;
                default:
                    break;
            }
        }
        for (const auto& [code, money] : sales) {
            SaleBook book = readSaleBook(db, code);
            book.moneyTouched = money;
            if (const MoneyCheck c = checkSaleBook(book); !c)
                throw DbError(DbError::Kind::Refused,
                              QStringLiteral("A venda %1 não foi gravada: %2 Nada foi gravado.").arg(code).arg(c.refusal),
                              QStringLiteral("venda %1").arg(code));
        }
        for (const QString& user : users)
            if (const MoneyCheck c = checkRegisterBook(readRegisterBook(db, user)); !c)
                throw DbError(DbError::Kind::Refused,
                              QStringLiteral("O movimento do caixa de %1 não foi gravado: %2 Nada foi gravado.")
                                  .arg(user, c.refusal),
                              QStringLiteral("caixa de %1").arg(user));
    }

private:
    // A bank entry written: its amount, and the sale it names (0: none).
    static qint64 checkBankEntry(Database& db, const QString& key) {
        QSqlQuery q = db.run(QStringLiteral("select Valor, Historico from LancBancario where Codigo = :PAR1"),
                             {{"PAR1", key.toLongLong()}});
        if (!q.next()) return 0;
        const Currency value = decimalOf(q.value(0));
        const QString text = q.value(1).toString();
        if (const MoneyCheck c = checkStoredAmount(value, QStringLiteral("O lançamento bancário \"%1\"").arg(text)); !c)
            throw DbError(DbError::Kind::Refused,
                          QStringLiteral("O lançamento bancário não foi gravado: %1 Nada foi gravado.").arg(c.refusal),
                          text);
        return saleOfBankText(text);
    }
};

}  // namespace

// ------------------------------------------------------- the sale's state

std::optional<QString> lockSale(Database& db, qint64 sale) {
    if (db.transactionDepth() == 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A trava da venda pede uma transação aberta."));
    QString statement = QStringLiteral("select Status, Codigo from Venda where Codigo = :PAR1");
    if (db.engine() == Engine::PostgreSQL)
        statement += QStringLiteral(" for update");
    else if (db.engine() == Engine::SqlServer)
        statement = QStringLiteral("select Status, Codigo from Venda with (updlock, rowlock) where Codigo = :PAR1");
    QSqlQuery q = db.run(statement, {{"PAR1", sale}});
    if (!q.next()) return std::nullopt;
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

bool isFinishedSale(const QString& status) { return itemsFinal(saleStateOf(status, false)); }

Currency tabAdvances(Database& db, qint64 tab) {
    return decimalOf(db.scalar(QStringLiteral("select sum(Valor) from PagamentoAntecipado where VendaComanda = :PAR1 "
                                              "and Aplicado = :S"),
                               {{"PAR1", tab}, {"S", QStringLiteral("Sim")}}));
}

// ------------------------------------------------------------ the ledger

Currency SaleBook::advancesApplied() const {
    Currency s;
    for (const LedgerAdvance& a : advancesOn) s += a.amount;
    return s;
}

Currency SaleBook::net() const {
    if (visibleItems == 0) return Currency();
    return amountToPay(goods, descontoReal, valor12, descontoCento);
}

// An amount as stored, in reais to its last decimal ("R$ -6,50", "R$ 0,004").
QString storedReais(Currency amount) {
    QString t = QString::fromStdString(amount.formatBR(4));
    while (t.endsWith(QLatin1Char('0')) && t.size() - t.lastIndexOf(QLatin1Char(',')) > 3) t.chop(1);
    return QStringLiteral("R$ ") + t;
}

MoneyCheck checkStoredAmount(Currency amount, const QString& what) {
    // Told in reais; what to change is the road's to say (a computed amount
    // is typed by no one).
    if (amount < Currency())
        return MoneyCheck::refused(what + QStringLiteral(" não pode ser negativo (") + storedReais(amount) +
                                   QStringLiteral(")."));
    if (amount != amount.rounded(2))
        return MoneyCheck::refused(what + QStringLiteral(" (") + storedReais(amount) +
                                   QStringLiteral(") não é um valor em centavos."));
    if (amount > kMaxAmount)
        return MoneyCheck::refused(what + QStringLiteral(" (") + reais(amount) + QStringLiteral(") passa do limite de ") +
                                   reais(kMaxAmount) + QStringLiteral(": digite um valor menor."));
    return MoneyCheck::allowed();
}

MoneyCheck checkSaleBook(const SaleBook& b) {
    const SaleState state = b.state();
    if (state == SaleState::Missing) return checkDeleted(b);
    if (state == SaleState::Cancelled) return checkCancelled(b);
    const bool finished = countsMoney(state);
    if (MoneyCheck c = first({checkItems(b), checkAmounts(b, finished), checkWithinGoods(b, finished)});
        !c)
        return c;
    if (finished) return checkFinished(b);
    if (state == SaleState::Draft)
        if (const Currency held = sumOf(b.lines); !held.isZero())
            return MoneyCheck::refused(QStringLiteral("Um rascunho não recebe pagamento (%1 em %2): zere as "
                                                      "formas de pagamento antes de salvá-lo.")
                                           .arg(reais(held), methodsHolding(b.lines)));
    return MoneyCheck::allowed();
}

SaleBook readSaleBook(Database& db, qint64 sale) {
    SaleBook b;
    b.code = sale;
    const Params code{{"PAR1", sale}};
    // A sale gone may still be named by advances.
    bool oddLines = false, advances = true;
    db.readPrepared(
        QStringLiteral(
            "select v.Status, v.Transmitido, v.TotalGeral, v.DescontoReal, v.DescontoCento, v.Valor12, "
            "(select max(c.Financeiro) from CadCFOP c where c.Codigo = v.CFOP), "
            "i.n, i.visible, i.goods, i.lt, i.ht, i.lu, i.hu, i.lq, i.hp, "
            // Whether it has payment lines that an open sale's rules may
            // refuse (below 0, past the limit, not whole cents: a sale
            // being rung up has only lines of 0), and advances to read,
            // each through its own index.
            "(select count(*) from pagamentos where NumVenda = :PAR3 and "
            "(Valor < 0 or Valor > :LIM or Valor <> round(Valor, 2))), "
            "(select count(*) from PagamentoAntecipado where VendaPagamento = :PAR4) + "
            "(select count(*) from PagamentoAntecipado where VendaComanda = :PAR5) "
            "from Venda v, (select count(*) as n, "
            "sum(case when coalesce(ClassFiscal, '') = :H then 0 else 1 end) as visible, "
            "sum(ValorTotal) as goods, min(ValorTotal) as lt, max(ValorTotal) as ht, "
            "min(ValorUnit) as lu, max(ValorUnit) as hu, min(Quant) as lq, "
            "max(round(Quant * ValorUnit, 2)) as hp from VendaDados where CodigoVenda = :PAR2) i "
            "where v.Codigo = :PAR1"),
        {{"PAR1", sale},
         {"PAR2", sale},
         {"H", kHidden},
         {"PAR3", sale},
         {"LIM", QVariant::fromValue(kMaxAmount)},
         {"PAR4", sale},
         {"PAR5", sale}},
        [&b, &oddLines, &advances](QSqlQuery& q) {
            if (q.next()) {
                b.status = q.value(0).toString();
                b.recorded = !q.value(1).toString().trimmed().isEmpty();
                b.total = decimalOf(q.value(2));
                b.descontoReal = decimalOf(q.value(3));
                b.descontoCento = decimalOf(q.value(4));
                b.valor12 = decimalOf(q.value(5));
                b.financial = q.value(6).toString().trimmed() == QLatin1String("SIM");
                b.items = static_cast<int>(q.value(7).toLongLong());
                b.visibleItems = static_cast<int>(q.value(8).toLongLong());
                b.goods = decimalOf(q.value(9));
                b.lowestTotal = decimalOf(q.value(10));
                b.highestTotal = decimalOf(q.value(11));
                b.lowestUnit = decimalOf(q.value(12));
                b.highestUnit = decimalOf(q.value(13));
                b.lowestQuant = decimalOf(q.value(14));
                b.highestProduct = decimalOf(q.value(15));
                oddLines = q.value(16).toLongLong() > 0;
                advances = q.value(17).toLongLong() > 0;
            } else {
                b.exists = false;
            }
        });
    if (b.exists && b.items > 0) {
        // The item named by a refusal, read only then.
        if (b.lowestTotal < Currency() || b.lowestUnit < Currency() || b.lowestQuant < Currency())
            b.lowestTotalItem =
                itemDescription(db, sale, QStringLiteral("ValorTotal < 0 or ValorUnit < 0 or Quant < 0"));
        if (std::max({b.highestTotal, b.highestUnit, b.highestProduct}) > kMaxAmount)
            b.highestItem = itemDescription(db, sale,
                                            QStringLiteral("ValorTotal > :LIM or ValorUnit > :LIM or "
                                                           "Quant * ValorUnit > :LIM"),
                                            {{"LIM", QVariant::fromValue(kMaxAmount)}});
    }
    const SaleState state = b.state();
    // An open sale's lines are only held to their range, which the read
    // above has seen them within: the other states weigh every line.
    const bool free = isOpen(state) || state == SaleState::Coupon || state == SaleState::NoteBuilt;
    if (b.exists && (!free || oddLines))
        db.readPrepared(
            QStringLiteral("select FormaPGTO, Valor, Tipo, ECF from pagamentos where NumVenda = :PAR1 "
                           "order by ID"),
            code, [&b](QSqlQuery& q) {
                while (q.next())
                    b.lines.push_back({q.value(0).toString(), decimalOf(q.value(1)),
                                       q.value(2).toString().trimmed(), q.value(3).toString().trimmed()});
            });
    if (advances)
        db.readPrepared(
            QStringLiteral("select a.VendaPagamento, a.VendaComanda, a.Valor, a.Aplicado, v.Status, "
                           "(select sum(p.Valor) from pagamentos p where p.NumVenda = a.VendaPagamento) "
                           "from PagamentoAntecipado a left join Venda v on v.Codigo = a.VendaPagamento "
                           "where a.VendaPagamento = :PAR1 or a.VendaComanda = :PAR2 order by a.ID"),
            {{"PAR1", sale}, {"PAR2", sale}}, [&b, sale](QSqlQuery& q) {
                while (q.next()) {
                    const qint64 payer = q.value(0).toLongLong();
                    const Currency value = decimalOf(q.value(2));
                    if (payer == sale) b.advancesReceived.push_back(value);
                    if (q.value(1).toLongLong() == sale && q.value(3).toString() == QLatin1String("Sim")) {
                        b.advancesOn.push_back({payer, value, decimalOf(q.value(5)),
                                                isCancelled(saleStateOf(q.value(4).toString(), false))});
                    }
                }
            });
    if (!b.exists || countsMoney(state) || state == SaleState::Cancelled) {
        const QString number = QString::number(sale);
        db.readPrepared(
            QStringLiteral("select PlanoContas, Valor from ContasReceber where NumDocumento = :PAR1 "
                           "and (Descricao = :PAR2 or Descricao like :PAR3)"),
            {{"PAR1", number},
             {"PAR2", QStringLiteral("REF. VENDA ") + number},
             {"PAR3", QStringLiteral("REF. VENDA ") + number + QStringLiteral(" %")}},
            [&b](QSqlQuery& q) {
                while (q.next()) {
                    const Currency value = decimalOf(q.value(1));
                    ++b.receivableRows;
                    b.receivables += value;
                    if (q.value(0).toString() == kReceipt) {
                        ++b.receiptRows;
                        b.receipts += value;
                    }
                }
            });
    }
    if (b.exists && countsMoney(state)) {
        db.readPrepared(
            QStringLiteral("select Valor, Status, Devolucao from PixCobrancas%1 where NumVenda = :PAR1")
                .arg(db.dialect().indexedBy(QStringLiteral("ix_pixcobrancas_numvenda"))),
            code,
            [&b](QSqlQuery& q) {
                while (q.next()) {
                    if (pixChargeConfirmed(q.value(1).toString(), q.value(2).toString()))
                        b.pixConfirmed += decimalOf(q.value(0));
                }
            });
    }
    return b;
}

Currency cashReceived(Database& db, const QString& user, const QDateTime& from, const QDateTime& to) {
    Params params{{"U", user}, {"F", from}, {"C", QStringLiteral("dinheiro%")}};
    QString until;
    if (to.isValid()) {
        until = QStringLiteral(" and v.Data <= :T");
        params.set(QStringLiteral("T"), to);
    }
    // The sales are found by the date index the closing reads them by.
    return decimalOf(db.scalar(QStringLiteral("select sum(p.Valor) from Venda v join pagamentos p on p.NumVenda = "
                                              "v.Codigo where v.Data >= :F%1 and v.QuemAtende = :U and %2 and "
                                              "lower(p.FormaPGTO) like :C")
                                   .arg(until, finishedSaleCondition(QStringLiteral("v"))),
                               params));
}

MoneyCheck checkRegisterBook(const RegisterBook& b) {
    if (MoneyCheck c = checkStoredAmount(b.openingFloat, QStringLiteral("O valor da abertura do caixa")); !c) return c;
    Currency taken;
    for (Currency w : b.withdrawals) {
        if (MoneyCheck c = checkStoredAmount(w, QStringLiteral("A sangria")); !c) return c;
        taken += w;
    }
    if (b.open && b.drawer < Currency())
        return MoneyCheck::refused(QStringLiteral("As sangrias (%1) passam do dinheiro que o caixa recebeu: no caixa "
                                                  "há %2. Retire no máximo o que há no caixa.")
                                       .arg(reais(taken), reais(b.drawer + b.withdrawals.back())));
    return MoneyCheck::allowed();
}

RegisterBook readRegisterBook(Database& db, const QString& user) {
    RegisterBook b;
    b.user = user;
    QDateTime openedAt;
    {
        QSqlQuery q = db.run(db.dialect().limitRows(
                                 QStringLiteral("select Data, Valor, Status from AberturaCaixa where Usuario = :PAR1 "
                                                "order by ID desc"),
                                 1),
                             {{"PAR1", user}});
        if (!q.next()) return b;
        openedAt = Dialect::normalize(q.value(0), FieldKind::DateTime).toDateTime();
        b.openingFloat = decimalOf(q.value(1));
        b.open = q.value(2).toString() == QLatin1String("Aberto");
    }
    QSqlQuery q = db.run(QStringLiteral("select Sistema from FechamentoCaixa where Operador = :PAR1 and Tipo = :PAR2 "
                                        "and Data >= :PAR3 order by ID"),
                         {{"PAR1", user}, {"PAR2", kWithdrawal}, {"PAR3", openedAt}});
    while (q.next()) b.withdrawals.push_back(Currency() - decimalOf(q.value(0)));
    db.checkFetched(q, QStringLiteral("FechamentoCaixa"));
    if (b.open && !b.withdrawals.empty()) {
        Currency taken;
        for (Currency w : b.withdrawals) taken += w;
        b.drawer = b.openingFloat + cashReceived(db, user, openedAt) - taken;
    }
    return b;
}

const std::vector<WatchedColumn>& saleLedgerColumns() {
    static const std::vector<WatchedColumn> columns{
        // A sale's row counts for its money: a note, a customer, a place
        // written on it move none.
        {QStringLiteral("Venda"),
         QStringLiteral("Codigo"),
         SaleRow,
         {QStringLiteral("Codigo"), QStringLiteral("Status"), QStringLiteral("Transmitido"),
          QStringLiteral("TotalGeral"), QStringLiteral("DescontoReal"), QStringLiteral("DescontoCento"),
          QStringLiteral("Valor12"), QStringLiteral("CFOP")}},
        // An item counts for its sale, its quantity, price and total, and
        // whether it is shown (hidden add-on rows); its fiscal fields, its
        // printing and stock marks move no money.
        {QStringLiteral("VendaDados"),
         QStringLiteral("CodigoVenda"),
         SaleItems,
         {QStringLiteral("CodigoVenda"), QStringLiteral("Quant"), QStringLiteral("ValorUnit"),
          QStringLiteral("ValorTotal"), QStringLiteral("ClassFiscal")},
         QStringLiteral("CodigoItem")},
        {QStringLiteral("pagamentos"), QStringLiteral("NumVenda"), SaleMoney},
        {QStringLiteral("PagamentoAntecipado"), QStringLiteral("VendaPagamento"), SaleMoney},
        {QStringLiteral("PagamentoAntecipado"), QStringLiteral("VendaComanda"), SaleMoney},
        {QStringLiteral("ContasReceber"), QStringLiteral("NumDocumento"), SaleMoney},
        {QStringLiteral("LancBancario"), QStringLiteral("Codigo"), BankEntry},
        {QStringLiteral("AberturaCaixa"), QStringLiteral("Usuario"), RegisterUser},
        // The withdrawals of a register (its closing lines move no cash).
        {QStringLiteral("FechamentoCaixa"), QStringLiteral("Operador"), RegisterUser, {}, {}, QStringLiteral("Tipo"),
         kWithdrawal},
    };
    return columns;
}

void installSaleLedger() { setWriteGuard(std::make_shared<SaleLedgerGuard>()); }

}  // namespace zv
