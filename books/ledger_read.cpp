// The ledger's readers: the books of sales, registers and cards as the
// database holds them. Every table is read by a set of rows at a time, the
// codes of the set one bound value (SQLite: a JSON list, PostgreSQL: an
// array, SQL Server: a JSON list), each statement through the index of the
// column the codes are in: a commit that touched one sale reads as many
// statements as one that touched thousands.
#include <QSqlQuery>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "books/sale_ledger.h"
#include "platform/db/dialect.h"

namespace zv {

namespace {

// Item rows whose ClassFiscal equals this mark are the hidden ones. It is bound as :H, so
// itemFigures counts such a row in `items` and `goods` but not in `visibleItems`, and
// readBesideGoods leaves it out of its sum.
const QString kHidden = QStringLiteral("(IA)");
// Both prefixes are matched at the very start of a text, so a reversal never passes for a sale: it
// begins with ESTORNO. readBank relies on this when it chooses which of the two to strip.
const QString kSoldPrefix = QStringLiteral("VENDA NÚM.: ");
const QString kReversedPrefix = QStringLiteral("ESTORNO VENDA NÚM.: ");
// A prepaid card's movement that gives credit back (the reversal of a sale).
const QString kCardReturn = QStringLiteral("Estorno");

// Beyond the money range: the nearer end of the range; no number: zero.
Currency storedDecimal(const QVariant& raw) { return Dialect::readDecimal(raw).amount; }

// A null or unreadable moment comes back as an invalid QDateTime. Callers depend on that: holds()
// takes an invalid closing as no end, and withdrawalsOf takes an invalid start as no lower bound.
QDateTime momentOf(const QVariant& raw) {
    const QVariant v = Dialect::normalize(raw, FieldKind::DateTime);
    return v.isValid() ? v.toDateTime() : QDateTime();
}

// The code that follows `prefix` at the start of `text`; 0 when none.
qint64 codeAfter(const QString& text, const QString& prefix) {
    // The match is exact and case-sensitive, which makes it stricter than an SQL "like" on engines
    // that ignore case.
    if (!text.startsWith(prefix)) return 0;
    qsizetype i = prefix.size(), j = i;
    while (j < text.size() && text.at(j).isDigit()) ++j;
    // "REF. VENDA 120 PIX" after the prefix "REF. VENDA " gives 120. With no digit after the
    // prefix, or more digits than a qint64 holds, toLongLong gives 0, which callers take as no
    // sale named.
    return text.mid(i, j - i).toLongLong();
}

// A set of codes as the condition of a statement: `column` among the codes
// bound as :`name` (empty codes: every row).
class CodeSet {
public:
    // `all` wins over `codes`: the set then means every row and the list is ignored. The database
    // is kept by reference, so a set must not outlive it; here each one is built for a read and
    // dropped after it.
    CodeSet(const Database& db, std::vector<qint64> codes, bool all) : db_(db), codes_(std::move(codes)), all_(all) {}

    bool all() const { return all_; }
    // A set of every row is not empty even though it carries no codes. The readers return early on
    // an empty set, so a part that no sale calls for costs no statement.
    bool empty() const { return !all_ && codes_.empty(); }
    const std::vector<qint64>& codes() const { return codes_; }

    // "<column> in ..." (or "1 = 1" for every row), its value added to `params`.
    QString in(const QString& column, const QString& name, Params& params, bool text = false) const {
        // Nothing is added to `params` here, because the condition has no placeholder that would
        // take the value.
        if (all_) return QStringLiteral("1 = 1");
        QStringList items;
        // With `text` each code is quoted, for a column that stores codes as text, such as
        // NumDocumento. The elements then have the column's type and are compared as text, not as
        // numbers.
        for (qint64 c : codes_) items << (text ? QStringLiteral("\"%1\"").arg(c) : QString::number(c));
        switch (db_.engine()) {
            case Engine::PostgreSQL:
                // Codes 12 and 15 for v.Codigo under the name S bind the one value {12,15}, and
                // the condition is v.Codigo = any(cast(:S as bigint[])). The statement's text
                // stays the same however many codes there are.
                params.set(name, QLatin1Char('{') + items.join(u',') + QLatin1Char('}'));
                return QStringLiteral("%1 = any(cast(:%2 as %3[]))").arg(column, name, text ? QStringLiteral("text")
                                                                                            : QStringLiteral("bigint"));
            case Engine::SqlServer:
                params.set(name, QLatin1Char('[') + items.join(u',') + QLatin1Char(']'));
                // openjson gives its values as text, so numeric codes are cast back to bigint
                // before they meet a numeric column; text codes are used as they come.
                return QStringLiteral("%1 in (select %3 from openjson(:%2))")
                    .arg(column, name, text ? QStringLiteral("value") : QStringLiteral("cast(value as bigint)"));
            case Engine::SQLite:
                break;
        }
        // SQLite reaches this point by leaving the switch. json_each yields integers for bare
        // elements and text for quoted ones, so no cast is needed.
        params.set(name, QLatin1Char('[') + items.join(u',') + QLatin1Char(']'));
        return QStringLiteral("%1 in (select value from json_each(:%2))").arg(column, name);
    }

private:
    const Database& db_;
    std::vector<qint64> codes_;
    bool all_ = false;
};

// Reads the books of a set of sales into `books_`, part by part.
class SaleBooksReader {
public:
    // With `all` the reader ignores any narrowing and reads every table whole; otherwise it reads
    // just the codes of the scope. A reader serves one call of read(), which moves the books out
    // of it at the end.
    SaleBooksReader(Database& db, bool all) : db_(db), all_(all) {}

    std::vector<SaleBook> read(const std::vector<SaleScope>& scope) {
        // A code given twice becomes one entry with the bits of both, for example PartLines from
        // one and PartBank from the other, so no sale is read or returned twice.
        for (const SaleScope& s : scope) written_[s.code] |= s.written;
        std::vector<qint64> codes;
        for (const auto& [code, bits] : written_) codes.push_back(code);
        // The sales come first because the choice of parts below needs each one's state, and
        // because this read fills oddLines_ and withAdvances_.
        readSales(CodeSet(db_, codes, all_));
        // The codes with no sale must have their books before the loop below, which sets the flags
        // and picks the parts for the books it finds.
        if (all_) addOrphans();
        // The parts each sale calls for.
        std::vector<qint64> lines, advances, receivables, bank, prepaid, pix, missing;
        // Each list gathers the sales for which one table has to be read. What was written always
        // brings in its own part; the state adds the parts that must agree with it even if this
        // transaction did not touch them. In a whole read the lists do not narrow anything, since
        // set() then stands for every row.
        for (auto& [code, b] : books_) {
            const SaleState state = b.state();
            const unsigned w = writtenOf(code);
            // Read whole, every cancelled sale is held to it.
            b.moneyTouched = all_ || w != 0;
            b.wholeBooks = all_;
            // In these states the payment lines are normally left unread; the exceptions are a
            // draft, lines found out of range, and lines just written.
            const bool free = isOpen(state) || state == SaleState::Coupon || state == SaleState::NoteBuilt ||
                              state == SaleState::Draft;
            // A settled sale and a missing one both have their receivables read even when none was
            // written: receivables left behind by a deleted sale are found this way.
            const bool closed = isSettled(state) || state == SaleState::Missing;
            // An open sale's lines are only held to their range, which the
            // sale's read has seen them within; a draft holds none.
            if (all_ || !free || state == SaleState::Draft || oddLines_.count(code) || (w & PartLines))
                lines.push_back(code);
            // A sale gone may leave the advances paid on it.
            if (all_ || !b.exists || withAdvances_.count(code) || (w & PartAdvances)) advances.push_back(code);
            if (all_ || closed || (w & PartReceivables)) receivables.push_back(code);
            // A finished sale needs its bank entries only when its CFOP is financial; a cancelled
            // or missing one needs them whatever its CFOP.
            if (all_ || (state == SaleState::Finished && b.financial) || state == SaleState::Cancelled ||
                state == SaleState::Missing || (w & PartBank))
                bank.push_back(code);
            // For a finished sale the card movements are read when its lines were written, since a
            // change in the lines can leave the movements behind without any card row being
            // touched.
            if (all_ || state == SaleState::Cancelled || state == SaleState::Missing || (w & PartCard) ||
                (state == SaleState::Finished && (w & PartLines)))
                prepaid.push_back(code);
            if (all_ || countsMoney(state) || (w & PartPix)) pix.push_back(code);
            if (!b.exists) missing.push_back(code);
        }
        // readSales reaches the items through Venda, so the items of a code with no sale were not
        // seen there. A whole read has already taken them in addOrphans.
        if (!all_ && !missing.empty()) readItems(CodeSet(db_, missing, false));
        // The order matters from here on: readInterest collects its plans from the lines that
        // readLines stored, and readBesideGoods compares the applied advances with the net of each
        // sale, so both run after those reads.
        readLines(set(lines));
        readAdvances(set(advances));
        readReceivables(set(receivables));
        readBank(set(bank));
        readPrepaid(set(prepaid));
        readPix(set(pix));
        readInterest();
        readBesideGoods();
        std::vector<SaleBook> out;
        out.reserve(books_.size());
        // The map is ordered by code, so the books come out in ascending code. Each is described
        // before it is moved, as the description goes into the book itself.
        for (auto& [code, b] : books_) {
            describeItems(b);
            out.push_back(std::move(b));
        }
        return out;
    }

private:
    unsigned writtenOf(qint64 code) const {
        // A lookup with find, not [], so that asking about a code outside the scope, such as an
        // orphan of a whole read, gives 0 and adds no entry to written_.
        const auto it = written_.find(code);
        return it == written_.end() ? 0 : it->second;
    }
    // Passing all_ along is what turns every list into "every row" in a whole read, whatever codes
    // the list holds.
    CodeSet set(const std::vector<qint64>& codes) const { return CodeSet(db_, codes, all_); }
    // A set of sales read through the index of their code, whatever the
    // statistics say (read whole: no index).
    QString byIndex(const CodeSet& codes, const QString& index) const {
        return codes.all() ? QString() : db_.dialect().indexedBy(index);
    }
    // Finds the book of a code or starts one. A new book counts as having no sale until readSales
    // meets its row in Venda and sets `exists`, so a code that only other tables name stays marked
    // as missing.
    SaleBook& book(qint64 code) {
        auto [it, added] = books_.try_emplace(code);
        if (added) {
            it->second.code = code;
            it->second.exists = false;
        }
        return it->second;
    }

    // The sales and their items' figures, in one statement; whether each
    // has lines out of their range and advances to read, each through its
    // own index.
    void readSales(const CodeSet& codes) {
        if (codes.empty()) return;
        // :LIM is bound only when the range test that uses it is in the statement; a whole read
        // replaces that test with constants.
        Params p{{"H", kHidden}};
        if (!all_) p.set(QStringLiteral("LIM"), QVariant::fromValue(kMaxAmount));
        // The first figure counts payment lines that are negative, above the limit or finer than a
        // cent: 10.005 differs from its rounding and is counted. The second adds advances paid by
        // the sale and advances paid on it; a row that is both counts twice, which is harmless
        // because only "more than zero" is asked. A whole read needs neither, as it reads every
        // line and advance anyway.
        const QString flags =
            all_ ? QStringLiteral("0, 0")
                 : QStringLiteral("(select count(*) from pagamentos p where p.NumVenda = v.Codigo and "
                                  "(p.Valor < 0 or p.Valor > :LIM or p.Valor <> round(p.Valor, 2))), "
                                  "(select count(*) from PagamentoAntecipado a where a.VendaPagamento = v.Codigo) + "
                                  "(select count(*) from PagamentoAntecipado a where a.VendaComanda = v.Codigo)");
        const QString sales = codes.in(QStringLiteral("v.Codigo"), QStringLiteral("S"), p);
        const QString items = codes.in(QStringLiteral("CodigoVenda"), QStringLiteral("I"), p);
        db_.readPrepared(
            QStringLiteral("select v.Codigo, v.Status, v.Transmitido, v.TotalGeral, v.DescontoReal, v.DescontoCento, "
                           "v.Valor12, (select max(c.Financeiro) from CadCFOP c where c.Codigo = v.CFOP), "
                           "v.QuemAtende, v.Data, %1, "
                           "i.n, i.visible, i.goods, i.lt, i.ht, i.lu, i.hu, i.lq, i.hp "
                           "from Venda v left join (%2) i on i.CodigoVenda = v.Codigo where %3")
                .arg(flags, itemFigures(items), sales),
            p, [this](QSqlQuery& q) {
                while (q.next()) {
                    // Values are taken by position: 0 to 9 are the sale, 10 and 11 the two flags,
                    // and the item figures start at 12. A column added to the select shifts
                    // everything after it. A sale without items gets nulls from the left join,
                    // which read as zero.
                    SaleBook& b = book(q.value(0).toLongLong());
                    b.exists = true;
                    b.status = q.value(1).toString();
                    b.recorded = !q.value(2).toString().trimmed().isEmpty();
                    b.total = storedDecimal(q.value(3));
                    b.descontoReal = storedDecimal(q.value(4));
                    b.descontoCento = storedDecimal(q.value(5));
                    b.valor12 = storedDecimal(q.value(6));
                    // The subselect takes max() so that a CFOP registered more than once still
                    // gives one value. A CFOP that is not registered gives null, and the sale is
                    // then not financial.
                    b.financial = q.value(7).toString().trimmed() == QLatin1String("SIM");
                    b.user = q.value(8).toString();
                    b.date = momentOf(q.value(9));
                    if (q.value(10).toLongLong() > 0) oddLines_.insert(b.code);
                    if (q.value(11).toLongLong() > 0) withAdvances_.insert(b.code);
                    takeItemFigures(b, q, 12);
                }
            });
        // A code of the set with no sale reads as deleted.
        for (const auto& [code, bits] : written_) book(code);
    }

    // One row per sale is enough to judge all its items: if the lowest value is not negative and
    // the highest is within the limit, so is every item between them. The product is rounded to
    // cents per item before the maximum is taken: 2 at 1.234 gives 2.468, then 2.47.
    static QString itemFigures(const QString& condition) {
        return QStringLiteral("select CodigoVenda, count(*) as n, "
                              "sum(case when coalesce(ClassFiscal, '') = :H then 0 else 1 end) as visible, "
                              "sum(ValorTotal) as goods, min(ValorTotal) as lt, max(ValorTotal) as ht, "
                              "min(ValorUnit) as lu, max(ValorUnit) as hu, min(Quant) as lq, "
                              "max(round(Quant * ValorUnit, 2)) as hp from VendaDados where %1 group by CodigoVenda")
            .arg(condition);
    }

    // `at` is the position of the item count; the other figures must follow in the order
    // itemFigures selects them. readSales passes 12, and readItems passes 1 because the sale's
    // code comes first there.
    static void takeItemFigures(SaleBook& b, QSqlQuery& q, int at) {
        b.items = static_cast<int>(q.value(at).toLongLong());
        b.visibleItems = static_cast<int>(q.value(at + 1).toLongLong());
        b.goods = storedDecimal(q.value(at + 2));
        b.lowestTotal = storedDecimal(q.value(at + 3));
        b.highestTotal = storedDecimal(q.value(at + 4));
        b.lowestUnit = storedDecimal(q.value(at + 5));
        b.highestUnit = storedDecimal(q.value(at + 6));
        b.lowestQuant = storedDecimal(q.value(at + 7));
        b.highestProduct = storedDecimal(q.value(at + 8));
    }

    // The items of codes with no sale (or, read whole, of every code).
    void readItems(const CodeSet& codes) {
        Params p{{"H", kHidden}};
        QSqlQuery q = db_.run(itemFigures(codes.in(QStringLiteral("CodigoVenda"), QStringLiteral("I"), p)), p);
        while (q.next()) {
            const qint64 code = q.value(0).toLongLong();
            // In a whole read this statement returns the items of every sale, but those with a row
            // in Venda already have their figures from readSales. The count() comes before [] so
            // that the test itself creates no book.
            if (all_ && books_.count(code) && books_[code].exists) continue;
            takeItemFigures(book(code), q, 1);
        }
        // next() returns false at the end of the rows and also when a fetch fails, so the loop
        // alone cannot tell a complete read from a broken one.
        db_.checkFetched(q, QStringLiteral("VendaDados"));
    }

    // Read whole: every code the money rows name with no sale of its own.
    void addOrphans() {
        // An empty list with `all` set is every item row: the codes found there without a sale get
        // their books now.
        readItems(CodeSet(db_, {}, true));
        for (const char* sql : {"select distinct p.NumVenda from pagamentos p left join Venda v on v.Codigo = "
                                "p.NumVenda where v.Codigo is null",
                                "select distinct a.VendaComanda from PagamentoAntecipado a left join Venda v on "
                                "v.Codigo = a.VendaComanda where v.Codigo is null"}) {
            QSqlQuery q = db_.run(QString::fromLatin1(sql));
            while (q.next()) book(q.value(0).toLongLong());
            db_.checkFetched(q, QStringLiteral("pagamentos"));
        }
    }

    void readLines(const CodeSet& codes) {
        // With no set to read, the part is also left unmarked, so a book never claims lines that
        // were not looked for.
        if (codes.empty()) return;
        Params p;
        db_.readPrepared(
            QStringLiteral("select NumVenda, FormaPGTO, Valor, Tipo, ECF, Parcelas from pagamentos where %1 "
                           "order by NumVenda, ID")
                .arg(codes.in(QStringLiteral("NumVenda"), QStringLiteral("S"), p)),
            p, [this](QSqlQuery& q) {
                while (q.next()) {
                    // Uses find and not book(), so a line creates no book. In a whole read, codes
                    // with lines but no sale already have one from addOrphans.
                    const auto it = books_.find(q.value(0).toLongLong());
                    if (it == books_.end()) continue;
                    it->second.lines.push_back({q.value(1).toString(), storedDecimal(q.value(2)),
                                                q.value(3).toString().trimmed(), q.value(4).toString().trimmed(),
                                                q.value(5).toString().trimmed()});
                }
            });
        // Also marks the sales for which no row came back. That separates "read, and there are
        // none" from "not read", which an empty list cannot tell.
        markRead(codes, &SaleBook::linesRead);
    }

    void readAdvances(const CodeSet& codes) {
        if (codes.empty()) return;
        Params p;
        const QString paying = codes.in(QStringLiteral("a.VendaPagamento"), QStringLiteral("P"), p);
        const QString paid = codes.in(QStringLiteral("a.VendaComanda"), QStringLiteral("C"), p);
        // One row can serve two books. If sale 50 paid 30.00 in advance on sale 40, the row is
        // found from either code, and when both are in the set it is entered in both. The
        // subselect adds up the payment lines of the paying sale, and the join brings its state
        // without needing a book for it.
        db_.readPrepared(
            QStringLiteral("select a.VendaPagamento, a.VendaComanda, a.Valor, a.Aplicado, v.Status, v.Transmitido, "
                           "(select sum(x.Valor) from pagamentos x where x.NumVenda = a.VendaPagamento) "
                           "from PagamentoAntecipado a left join Venda v on v.Codigo = a.VendaPagamento "
                           "where %1 or %2 order by a.ID")
                .arg(paying, paid),
            p, [this](QSqlQuery& q) {
                while (q.next()) {
                    const qint64 payer = q.value(0).toLongLong(), tab = q.value(1).toLongLong();
                    const Currency value = storedDecimal(q.value(2));
                    const bool applied = q.value(3).toString() == QLatin1String("Sim");
                    // The paying sale gets every advance it received, applied or not, while a
                    // separate sum holds only the applied ones.
                    if (const auto it = books_.find(payer); it != books_.end()) {
                        it->second.advancesReceived.push_back(value);
                        if (applied) it->second.advancesReceivedApplied += value;
                    }
                    const auto it = books_.find(tab);
                    // The sale the advance was paid on gets it only once applied; a pending
                    // advance is left out of its advancesOn.
                    if (it == books_.end() || !applied) continue;
                    // When the join finds no paying sale, both columns are null, and the advance
                    // is recorded as paid by a missing sale instead of having a state worked out
                    // from empty words.
                    const SaleState payerState = q.value(4).isNull() && q.value(5).isNull()
                                                     ? SaleState::Missing
                                                     : saleStateOfRow(q.value(4).toString(), q.value(5).toString());
                    it->second.advancesOn.push_back(
                        {payer, value, storedDecimal(q.value(6)), isCancelled(payerState), countsMoney(payerState)});
                }
            });
        markRead(codes, &SaleBook::advancesRead);
    }

    void readReceivables(const CodeSet& codes) {
        if (codes.empty()) return;
        // NumDocumento may also hold documents that are not sales, so the description must name a
        // sale as well; the pattern narrows the rows and the code is checked again on each row.
        Params p{{"R", QStringLiteral("REF. VENDA %")}};
        db_.readPrepared(
            QStringLiteral("select NumDocumento, Descricao, PlanoContas, Portador, Valor, Status from ContasReceber%1 "
                           "where %2 and Descricao like :R order by Codigo")
                .arg(byIndex(codes, QStringLiteral("ix_contasreceber_numdocumento")),
                     codes.in(QStringLiteral("NumDocumento"), QStringLiteral("S"), p, true)),
            p, [this](QSqlQuery& q) {
                while (q.next()) {
                    // "REF. VENDA <code>", the method after it.
                    const qint64 code = q.value(0).toString().trimmed().toLongLong();
                    // The document and the text must name the same sale. Document 12 with "REF.
                    // VENDA 12 PIX" is kept; document 12 with "REF. VENDA 120" matches the pattern
                    // but gives 120 and is skipped.
                    if (code <= 0 || codeAfter(q.value(1).toString(), QStringLiteral("REF. VENDA ")) != code) continue;
                    book(code).receivables.push_back({q.value(2).toString(), q.value(3).toString(),
                                                      storedDecimal(q.value(4)), q.value(5).toString()});
                }
            });
        markRead(codes, &SaleBook::receivablesRead);
    }

    void readBank(const CodeSet& codes) {
        if (codes.empty()) return;
        // Shared by both branches below, which must therefore select Operacao, Especie and Valor
        // at positions 1 to 3; only the first column, the source of the code, differs. Entries
        // that name no sale give 0 and are dropped.
        const auto take = [this](qint64 code, const QSqlQuery& q) {
            if (code <= 0) return;
            book(code).bank.push_back({q.value(2).toString(), storedDecimal(q.value(3)),
                                       q.value(1).toString() == QStringLiteral("Débito")});
        };
        if (all_) {
            // Read whole, as an accountant reads them: by the sale their text names.
            QSqlQuery q = db_.run(QStringLiteral("select Historico, Operacao, Especie, Valor from LancBancario where "
                                                 "Historico like :A or Historico like :B order by Codigo"),
                                  {{"A", kSoldPrefix + u'%'}, {"B", kReversedPrefix + u'%'}});
            while (q.next()) {
                const QString text = q.value(0).toString();
                take(text.startsWith(kSoldPrefix) ? codeAfter(text, kSoldPrefix) : codeAfter(text, kReversedPrefix), q);
            }
            db_.checkFetched(q, QStringLiteral("LancBancario"));
        } else {
            Params p;
            // Compared as sets: in no order, so that the index of the
            // sale serves the read.
            db_.readPrepared(QStringLiteral("select NumVenda, Operacao, Especie, Valor from LancBancario%1 where %2")
                                 .arg(byIndex(codes, QStringLiteral("ix_lancbancario_numvenda")),
                                      codes.in(QStringLiteral("NumVenda"), QStringLiteral("S"), p)),
                             p, [&](QSqlQuery& q) {
                                 while (q.next()) take(q.value(0).toLongLong(), q);
                             });
        }
        markRead(codes, &SaleBook::bankRead);
    }

    void readPrepaid(const CodeSet& codes) {
        if (codes.empty()) return;
        Params p;
        // The null test matters in a whole read, where the condition is true for every row: a
        // movement tied to no sale would otherwise read as code 0 and get a book.
        db_.readPrepared(QStringLiteral("select NumVenda, Valor, FormaPGTO from LancamentosCreditos where %1 and "
                                        "NumVenda is not null")
                             .arg(codes.in(QStringLiteral("NumVenda"), QStringLiteral("S"), p)),
                         p, [this](QSqlQuery& q) {
                             while (q.next()) {
                                 const Currency value = storedDecimal(q.value(1));
                                 SaleBook& b = book(q.value(0).toLongLong());
                                 // The result is what the card still gives to the sale. A use of
                                 // 50.00 followed by its return of 50.00 leaves 0.00, and a return
                                 // with no use leaves a negative amount.
                                 b.prepaidTaken += q.value(2).toString() == kCardReturn ? Currency() - value : value;
                             }
                         });
        markRead(codes, &SaleBook::prepaidRead);
    }

    void readPix(const CodeSet& codes) {
        if (codes.empty()) return;
        Params p;
        // Through the index of the sale, whatever the statistics say.
        const QString index = byIndex(codes, QStringLiteral("ix_pixcobrancas_numvenda"));
        db_.readPrepared(QStringLiteral("select NumVenda, Valor, Status, Devolucao from PixCobrancas%1 where %2")
                             .arg(index, codes.in(QStringLiteral("NumVenda"), QStringLiteral("S"), p)),
                         p, [this](QSqlQuery& q) {
                             while (q.next()) {
                                 // Only confirmed charges are added up, judged from both the
                                 // status and the refund column. A charge whose sale has no book
                                 // is passed over.
                                 const auto it = books_.find(q.value(0).toLongLong());
                                 if (it != books_.end() &&
                                     pixChargeConfirmed(q.value(2).toString(), q.value(3).toString()))
                                     it->second.pixConfirmed += storedDecimal(q.value(1));
                             }
                         });
        markRead(codes, &SaleBook::pixRead);
    }

    // The interest of the plans the credit lines name.
    void readInterest() {
        std::set<QString> plans;
        // Only credit lines with a plan call for the table of plans; when there are none, it is
        // not read at all.
        for (const auto& [code, b] : books_)
            for (const LedgerLine& l : b.lines)
                if (l.kind == QLatin1String("PRAZO") && !l.plan.isEmpty()) plans.insert(l.plan);
        if (plans.empty()) return;
        std::map<QString, double> interest;
        QSqlQuery q = db_.run(QStringLiteral("select Indice, Juros from IndiceParcelas"));
        while (q.next()) interest[q.value(0).toString().trimmed()] = q.value(1).toDouble();
        db_.checkFetched(q, QStringLiteral("IndiceParcelas"));
        // The keys match because both sides are trimmed, the plan in readLines and Indice above. A
        // plan the table does not have gets no entry in b.interest, which keeps it distinct from a
        // plan with zero interest.
        for (auto& [code, b] : books_)
            for (const LedgerLine& l : b.lines)
                if (const auto it = interest.find(l.plan); it != interest.end()) b.interest[l.plan] = it->second;
    }

    // An open sale whose advances pass its goods: the goods of the other
    // open sales of its table.
    void readBesideGoods() {
        QStringList done;
        // The words come from the program's own lists of statuses and are written into the
        // statement as quoted literals, so a word added to those lists must not contain a quote.
        for (const QString& w : moneyStatuses() + cancelledStatuses()) done << QLatin1Char('\'') + w + QLatin1Char('\'');
        const QString stillToPay = QStringLiteral("coalesce(o.Status, '') not in (%1)").arg(done.join(u','));
        for (auto& [code, b] : books_) {
            // Each sale that passes this test costs a statement of its own, so the test keeps to
            // open sales with visible items whose applied advances exceed their net.
            if (!b.exists || !isOpen(b.state()) || b.visibleItems == 0 || b.advancesApplied() <= b.net()) continue;
            // Joins the sale to the others with the same Mesa that are still to be paid and adds
            // up their visible items. A null or empty Mesa is excluded, as otherwise all sales
            // without a table would count as sharing one. No other sale gives a null sum, read as
            // zero.
            b.besideGoods = storedDecimal(db_.scalar(
                QStringLiteral("select sum(i.ValorTotal) from Venda t join Venda o on o.Mesa = t.Mesa and o.Codigo <> "
                               "t.Codigo join VendaDados i on i.CodigoVenda = o.Codigo where t.Codigo = :PAR1 and "
                               "t.Mesa is not null and t.Mesa <> '' and %1 and coalesce(i.ClassFiscal, '') <> :H")
                    .arg(stillToPay),
                {{"PAR1", code}, {"H", kHidden}}));
        }
    }

    // `part` is a pointer to the flag to set, so one method serves every part. For a set of codes
    // the flag goes only on the books asked for, leaving the others marked as not read.
    void markRead(const CodeSet& codes, bool SaleBook::*part) {
        if (codes.all())
            for (auto& [code, b] : books_) b.*part = true;
        else
            for (qint64 code : codes.codes()) book(code).*part = true;
    }

    // The items a refusal names, read only then.
    void describeItems(SaleBook& b) {
        if (!b.exists || b.items == 0) return;
        // The figures already tell whether some item is out of range; the extra statement runs
        // only then, to find its name.
        if (b.lowestTotal < Currency() || b.lowestUnit < Currency() || b.lowestQuant < Currency())
            b.lowestTotalItem = itemDescription(b.code, QStringLiteral("ValorTotal < 0 or ValorUnit < 0 or Quant < 0"));
        if (std::max({b.highestTotal, b.highestUnit, b.highestProduct}) > kMaxAmount)
            b.highestItem = itemDescription(
                b.code, QStringLiteral("ValorTotal > :LIM or ValorUnit > :LIM or Quant * ValorUnit > :LIM"),
                {{"LIM", QVariant::fromValue(kMaxAmount)}});
    }

    QString itemDescription(qint64 sale, const QString& condition, Params params = {}) {
        // The caller's condition goes in parentheses because it is a chain of "or": without them,
        // only its first term would be tied to the sale. The first offending item by CodigoItem is
        // the one named.
        params.set(QStringLiteral("PAR1"), sale);
        QSqlQuery q = db_.run(QStringLiteral("select Descricao from VendaDados where CodigoVenda = :PAR1 and (%1) "
                                             "order by CodigoItem")
                                  .arg(condition),
                              params);
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }

    Database& db_;
    bool all_;
    // SalePart bits written per code, filled from the scope at the start of read() and empty in a
    // whole read.
    std::map<qint64, unsigned> written_;
    std::map<qint64, SaleBook> books_;
    // Codes noted by readSales and used once when choosing the parts: sales with lines out of
    // range, and sales that paid or received advances.
    std::set<qint64> oddLines_, withAdvances_;
};

}  // namespace

// Returns a book for every code of the scope, in ascending order. A code with no sale is returned
// too, with `exists` false, so that a deletion can be checked like any other write.
std::vector<SaleBook> readSaleBooks(Database& db, const std::vector<SaleScope>& scope) {
    return SaleBooksReader(db, false).read(scope);
}

// The scope is empty because the reader finds the codes itself: every sale, plus the codes without
// a sale that other tables name.
std::vector<SaleBook> readAllSaleBooks(Database& db) { return SaleBooksReader(db, true).read({}); }

// `written` takes SalePart bits and decides which parts are read beyond those the state calls for;
// with 0, the parts left out have their read flags unset.
SaleBook readSaleBook(Database& db, qint64 sale, unsigned written) {
    std::vector<SaleBook> books = readSaleBooks(db, {{sale, written}});
    return books.empty() ? SaleBook{} : std::move(books.front());
}

// Both ends of the period are included. Each sale is grouped first, because the change is a matter
// of the whole sale: total 100, card 70 and cash 50 make 120 paid, so 20 is change and 30 of the
// cash counts. With card 110 and cash 10 the excess of 20 is more than the cash, and 0 counts.
Currency cashReceived(Database& db, const QString& user, const QDateTime& from, const QDateTime& to) {
    // Together with lower() in the statement, this takes any payment method that begins with the
    // word, in any case, as cash.
    Params params{{"U", user}, {"F", from}, {"C", QStringLiteral("dinheiro%")}};
    QString until;
    // An invalid `to` means a register still open: the condition and its value are both left out.
    if (to.isValid()) {
        until = QStringLiteral(" and v.Data <= :T");
        params.set(QStringLiteral("T"), to);
    }
    // The sales are found by the date index the closing reads them by; the
    // change a sale's lines hold beyond its total (the finish takes it off
    // the cash line) comes off its cash.
    return storedDecimal(db.scalar(
        QStringLiteral("select sum(case when c.paid <= c.total then c.cash when c.cash > c.paid - c.total then c.cash - "
                       "(c.paid - c.total) else 0 end) from (select v.Codigo, max(v.TotalGeral) as "
                       "total, sum(p.Valor) as paid, sum(case when lower(p.FormaPGTO) like :C then p.Valor else 0 "
                       "end) as cash from Venda v join pagamentos p on p.NumVenda = v.Codigo where v.Data >= :F%1 "
                       "and v.QuemAtende = :U and %2 group by v.Codigo) c")
            .arg(until, finishedSaleCondition(QStringLiteral("v"))),
        params));
}

namespace {

// Reads by position the columns listed in kRegisterColumns, so the two must change together.
RegisterBook registerOf(const QSqlQuery& q) {
    RegisterBook b;
    b.id = q.value(0).toLongLong();
    b.user = q.value(1).toString();
    b.opened = momentOf(q.value(2));
    b.openingFloat = storedDecimal(q.value(3));
    // Only the exact word closes a register; any other, an empty or a null one, reads as open. The
    // closing moment is then left invalid even if the row has one.
    b.open = q.value(4).toString() != QLatin1String("Fechado");
    if (!b.open) b.closed = momentOf(q.value(5));
    return b;
}

// Both ends belong to the period. A closed register without a readable closing moment holds
// everything after its opening, and one without an opening moment holds nothing.
bool holds(const RegisterBook& r, const QDateTime& at) {
    return r.opened.isValid() && at >= r.opened && (r.open || !r.closed.isValid() || at <= r.closed);
}

// The withdrawals of `user` from `from` on (every one, when it is invalid).
std::vector<LedgerWithdrawal> withdrawalsOf(Database& db, const QString& user, const QDateTime& from) {
    Params p{{"U", user}};
    // The condition is built with its values added to `p`, so the statement must run with this
    // same `p`.
    const QString withdrawals = withdrawalCondition(p);
    QString since;
    if (from.isValid()) {
        since = QStringLiteral(" and Data >= :F");
        p.set(QStringLiteral("F"), from);
    }
    std::vector<LedgerWithdrawal> out;
    // Withdrawals are stored as negative amounts and turned around here: -50.00 in Sistema becomes
    // a withdrawal of 50.00.
    QSqlQuery q = db.run(
        QStringLiteral("select Sistema, Data from FechamentoCaixa where Operador = :U and %1%2 order by ID")
            .arg(withdrawals, since),
        p);
    while (q.next()) out.push_back({Currency() - storedDecimal(q.value(0)), momentOf(q.value(1))});
    db.checkFetched(q, QStringLiteral("FechamentoCaixa"));
    return out;
}

// The order here is the order registerOf reads in.
const QString kRegisterColumns = QStringLiteral("ID, Usuario, Data, Valor, Status, DataFechamento");

// Each withdrawal in the opening that holds it, the rest in one book of
// the user's withdrawals outside any; the cash of each opening that has
// withdrawals.
std::vector<RegisterBook> sortWithdrawals(Database& db, const QString& user, std::vector<RegisterBook> openings,
                                          const std::vector<LedgerWithdrawal>& withdrawals) {
    // Collects the withdrawals that no opening holds. Its book has a user but no opening moment,
    // and it is added to the result only when there is something in it.
    RegisterBook outside;
    outside.user = user;
    for (const LedgerWithdrawal& w : withdrawals) {
        // The first opening that holds the moment takes the withdrawal, so one made exactly when a
        // register closed and the next opened is counted once. Both branches of the choice are the
        // books themselves, not copies, so the push reaches the right one.
        auto it = std::find_if(openings.begin(), openings.end(), [&](const RegisterBook& r) { return holds(r, w.at); });
        (it == openings.end() ? outside : *it).withdrawals.push_back(w);
    }
    // The cash is an aggregate over the sales of the period, so it is asked for only where there
    // are withdrawals to set against it.
    for (RegisterBook& r : openings)
        if (!r.withdrawals.empty()) r.cash = cashReceived(db, r.user, r.opened, r.open ? QDateTime() : r.closed);
    if (!outside.withdrawals.empty()) openings.push_back(outside);
    return openings;
}

}  // namespace

// Starts with the user's last opening and adds, for each moment, the opening it falls in. With no
// moments the last opening alone is read, plus any withdrawals from its start onwards that it does
// not hold.
std::vector<RegisterBook> readRegisterBooks(Database& db, const QString& user, const std::vector<QDateTime>& at) {
    std::vector<RegisterBook> openings;
    const auto add = [&](QSqlQuery& q) {
        if (!q.next()) return;
        RegisterBook r = registerOf(q);
        // Two moments can lead to the same opening; entering it twice would make one of the copies
        // appear to have no withdrawals.
        if (std::none_of(openings.begin(), openings.end(), [&](const RegisterBook& o) { return o.id == r.id; }))
            openings.push_back(r);
    };
    {
        QSqlQuery q = db.run(db.dialect().limitRows(
                                 QStringLiteral("select %1 from AberturaCaixa where Usuario = :PAR1 order by ID desc")
                                     .arg(kRegisterColumns),
                                 1),
                             {{"PAR1", user}});
        add(q);
    }
    for (const QDateTime& moment : at) {
        // A moment inside an opening already read needs no statement, so many sales in the same
        // period cost one.
        if (!moment.isValid() ||
            std::any_of(openings.begin(), openings.end(), [&](const RegisterBook& r) { return holds(r, moment); }))
            continue;
        // Takes the last opening at or before the moment. It may have been closed before then, and
        // is still added.
        QSqlQuery q = db.run(db.dialect().limitRows(QStringLiteral("select %1 from AberturaCaixa where Usuario = :PAR1 "
                                                                   "and Data <= :PAR2 order by ID desc")
                                                        .arg(kRegisterColumns),
                                                    1),
                             {{"PAR1", user}, {"PAR2", moment}});
        add(q);
    }
    // The earliest opening sets where the withdrawals start. With no opening it stays invalid, and
    // all the user's withdrawals are read and end up in the outside book.
    QDateTime from;
    for (const RegisterBook& r : openings)
        if (!from.isValid() || r.opened < from) from = r.opened;
    return sortWithdrawals(db, user, openings, withdrawalsOf(db, user, from));
}

// Gives the last opening as it would stand if never closed, whatever its row says now. The guard
// compares it with the registers as written, to judge a close by what the close itself changes.
// Gives nothing when the user has no opening.
std::optional<RegisterBook> readRegisterAsOpen(Database& db, const QString& user) {
    QSqlQuery q = db.run(
        db.dialect().limitRows(
            QStringLiteral("select %1 from AberturaCaixa where Usuario = :PAR1 order by ID desc").arg(kRegisterColumns), 1),
        {{"PAR1", user}});
    if (!q.next()) return std::nullopt;
    RegisterBook r = registerOf(q);
    // Releases the statement before the next reads on the same connection.
    q.finish();
    r.open = true;
    r.closed = QDateTime();
    r.withdrawals = withdrawalsOf(db, user, r.opened);
    // With no end given, the cash runs from the opening onwards, in line with the register being
    // treated as open.
    if (!r.withdrawals.empty()) r.cash = cashReceived(db, user, r.opened);
    return r;
}

std::vector<RegisterBook> readAllRegisterBooks(Database& db) {
    std::map<QString, std::vector<RegisterBook>> byUser;
    {
        QSqlQuery q = db.run(QStringLiteral("select %1 from AberturaCaixa order by ID").arg(kRegisterColumns));
        while (q.next()) {
            RegisterBook r = registerOf(q);
            byUser[r.user].push_back(r);
        }
        db.checkFetched(q, QStringLiteral("AberturaCaixa"));
    }
    {
        Params p;
        const QString withdrawals = withdrawalCondition(p);
        // Adds the users who have withdrawals but never opened a register. Indexing the map is
        // enough to enter them with no openings, and sortWithdrawals then puts all their
        // withdrawals in one outside book.
        QSqlQuery q = db.run(QStringLiteral("select distinct Operador from FechamentoCaixa where %1").arg(withdrawals), p);
        while (q.next()) byUser[q.value(0).toString()];
        db.checkFetched(q, QStringLiteral("FechamentoCaixa"));
    }
    std::vector<RegisterBook> out;
    // No start is given, so each user's withdrawals are read from the first, including those older
    // than any opening.
    for (auto& [user, openings] : byUser)
        for (RegisterBook& r : sortWithdrawals(db, user, openings, withdrawalsOf(db, user, {})))
            out.push_back(std::move(r));
    return out;
}

std::vector<ClosingLineBook> readClosingLines(Database& db, const std::vector<qint64>& ids) {
    struct Column {
        const char* name;
        const char* what;
        int sign;  // a withdrawal's Sistema: 0 or less
    };
    // Sistema must stay first, because the sign of a withdrawal is applied to index 0 below. The
    // differences carry 0, as they have no fixed sign.
    static const Column columns[] = {{"Sistema", "O valor do sistema", 1},
                                     {"Digitado", "O valor digitado", 1},
                                     {"Diferenca", "A diferença", 0},
                                     {"TotalSistema", "O total do sistema", 1},
                                     {"TotalDigitado", "O total digitado", 1},
                                     {"TotalDiferenca", "A diferença total", 0}};
    std::vector<ClosingLineBook> out;
    if (ids.empty()) return out;
    QStringList names;
    // The select is built from the same table as the loop below, so entry c is always column c +
    // 4, after the four fixed ones.
    for (const Column& c : columns) names << QLatin1String(c.name);
    Params p;
    const QString condition = CodeSet(db, ids, false).in(QStringLiteral("ID"), QStringLiteral("S"), p);
    QSqlQuery q = db.run(QStringLiteral("select ID, FormaPGTO, Operador, Tipo, %1 from FechamentoCaixa where %2 order by ID")
                             .arg(names.join(QStringLiteral(", ")), condition),
                         p);
    while (q.next()) {
        ClosingLineBook l;
        l.id = q.value(0).toLongLong();
        l.method = q.value(1).toString();
        l.user = q.value(2).toString();
        l.withdrawal = isWithdrawalWord(q.value(3).toString());
        for (int c = 0; c < static_cast<int>(std::size(columns)); ++c) {
            const StoredDecimal v = Dialect::readDecimal(q.value(c + 4));
            // A column never filled in is not an amount of zero: it is left out, so a line may
            // carry fewer amounts than there are columns.
            if (v.kind == StoredDecimal::Kind::Null) continue;
            // A withdrawal is stored negative in Sistema, so -50.00 is right there, while on an
            // ordinary line the same column expects the opposite sign. The other columns keep
            // theirs for both.
            const int sign = l.withdrawal && c == 0 ? -1 : columns[c].sign;
            l.amounts.push_back({QString::fromUtf8(columns[c].what), v.amount, sign});
        }
        out.push_back(std::move(l));
    }
    db.checkFetched(q, QStringLiteral("FechamentoCaixa"));
    return out;
}

// An id with no row gives no book, and an id given twice gives one, since the codes only act as a
// condition on the rows.
std::vector<CardBook> readCardBooks(Database& db, const std::vector<qint64>& ids) {
    std::vector<CardBook> out;
    if (ids.empty()) return out;
    Params p;
    const QString condition = CodeSet(db, ids, false).in(QStringLiteral("ID"), QStringLiteral("S"), p);
    QSqlQuery q = db.run(QStringLiteral("select ID, NumeroCartao, Valor from CartoesPDV where %1 order by ID").arg(condition), p);
    while (q.next()) out.push_back({q.value(0).toLongLong(), q.value(1).toString(), storedDecimal(q.value(2))});
    db.checkFetched(q, QStringLiteral("CartoesPDV"));
    return out;
}

std::vector<CardBook> readAllCardBooks(Database& db) {
    std::vector<CardBook> out;
    QSqlQuery q = db.run(QStringLiteral("select ID, NumeroCartao, Valor from CartoesPDV order by ID"));
    while (q.next()) out.push_back({q.value(0).toLongLong(), q.value(1).toString(), storedDecimal(q.value(2))});
    db.checkFetched(q, QStringLiteral("CartoesPDV"));
    return out;
}

}  // namespace zv
